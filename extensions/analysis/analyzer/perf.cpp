// Performance: call counts and cycle totals per function as a window with
// two bar graphs per function (also the chronology's pane) or a report file
// (*.prf).
#include <algorithm>
#include <cstring>

#include "analyzer.h"

namespace {

// The one sorted list, threaded through the function records' spare link.
FunctionRecord *sorted;

// Every sort other than PM_CALLSORT compares cycles.
uint32_t key(const FunctionRecord *fn, int sort) { return sort == PM_CALLSORT ? fn->calls : fn->cycles; }

// Descending by the key; equal keys keep the order of the walk.
void buildsorted(const FileRecord *only, int sort) {
  // The list has no storage of its own: a new build relinks the same records, so a list is good
  // only until the next call. Walk it right after building.
  sorted = nullptr;
  FunctionRecord *last = nullptr;
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
    if (!FileTakenForFunctions(f) || (only && f != only)) continue;
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
      if (!FunctionTaken(fn)) continue;
      uint32_t k = key(fn, sort);
      // The search starts behind the last inserted record when that one's key is at least k, since
      // all before it are then at least k too; otherwise it starts at the head. Keys 5, 9, 5 give
      // first 5, then 9 5, and the second 5 passes its equal and lands at the end.
      FunctionRecord **at = last && key(last, sort) >= k ? &last->nameless : &sorted;
      while (*at && key(*at, sort) >= k) at = &(*at)->nameless;
      fn->nameless = *at;
      *at = fn;
      last = fn;
    }
  }
}

// Finds only files that FileTakenForFunctions accepts, by their exact name.
FileRecord *filenamed(const char *name) {
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next)
    if (FileTakenForFunctions(f) && strcmp(f->name, name) == 0) return f;
  return nullptr;
}

// Appends six bytes: the mark, the kind letter and the value with its high byte first, so 258
// becomes 00 00 01 02.
void bar(std::string &s, char kind, uint32_t v) {
  s += (char)PB_BAR;
  s += kind;
  for (int sh = 24; sh >= 0; sh -= 8) s += (char)(v >> sh);
}

uint32_t be32(const char *p) {
  // Read as unsigned because a plain char may be signed, and a byte from 0x80 up would then spoil
  // the higher bits.
  const unsigned char *u = (const unsigned char *)p;
  return (uint32_t)u[0] << 24 | u[1] << 16 | u[2] << 8 | u[3];
}

// Mark and letter take two bytes, followed by one value (6 in all) or the two stamps of an H bar
// (10). p must point at the mark.
int barsize(const char *p) { return p[1] == 'H' ? 10 : 6; }

void functionline(std::string &s, const FunctionRecord *fn) {
  // The bytes 15 and E open a link of kind E around the name, which linkat finds again under the
  // mouse. The literal is split because E is a hex digit and would otherwise join the escape.
  s += "    \x01\x03\x15" "E";
  s += fn->name;
  s += "\x1a\x01\x01() ";
  bar(s, 'C', fn->calls);
  s += "   ";
  bar(s, 'Y', fn->cycles);
  s += " \n";
}

void buildperftext(PerfPane *p) {
  const FileRecord *only = p->kind == PK_FILE ? p->file : nullptr;
  uint64_t calls = 0, cycles = 0;
  size_t longest = 0;
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
    if (!FileTakenForFunctions(f) || (only && f != only)) continue;
    // File names take part in the width only when the text has file lines, which is the whole
    // program sorted by file.
    if (!only && p->sort == PM_FILESORT) longest = std::max(longest, strlen(f->name));
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
      if (FunctionTaken(fn)) {
        calls += fn->calls;
        cycles += fn->cycles;
        longest = std::max(longest, strlen(fn->name));
      }
  }
  // Kept in the record because the painter scales each bar against these totals; they must come
  // from the same pass as the text.
  p->totalcalls = calls;
  p->totalcycles = cycles;
  // Four blanks before the name and "() " after it make 7 columns, so the first bar starts just
  // behind the longest name.
  p->namecol = (int)longest + 7;
  std::string s = "\n" + std::string((size_t)p->namecol, ' ') + "Total Calls: \x01\x02" + std::to_string(calls);
  // Puts "Total Cycles" above the second bar column, 3 characters after the first bar's end. With
  // bars of 30 characters and 1234 calls the pad is 30 - 19 = 11, and 13 + 4 + 11 + 5 = 33 = 30 +
  // 3. If the number is too wide, the pad is dropped and the heading moves right.
  int pad = p->barw / std::max(1, p->view.charw) - ((int)std::to_string(calls).size() + 15);
  if (pad > 0) s += std::string((size_t)pad, ' ');
  s += "\x01\x01     Total Cycles: \x01\x02" + std::to_string(cycles) + "\n\n\n";
  if (p->sort == PM_FILESORT) {
    for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
      if (!FileTakenForFunctions(f) || (only && f != only)) continue;
      if (!only) s += std::string("\x01\x02 File: \x01\x04\x15" "F") + f->name + "\x1a\n";
      for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
        if (FunctionTaken(fn)) functionline(s, fn);
    }
  } else {
    buildsorted(only, p->sort);
    for (FunctionRecord *fn = sorted; fn; fn = fn->nameless) functionline(s, fn);
  }
  AppendBytes(&p->view.buf, (uint32_t)s.size(), s.data());
}

// Lines and widest line, stepping over the bars' values.
void measure(PerfPane *p) {
  // The lines are counted here because a bar's value may hold a newline byte (a count of 10 does),
  // which a plain scan would take for a line end.
  PaneView *v = &p->view;
  v->lines = 0;
  v->widest = 0;
  const char *s = v->buf.text, *end = s ? s + v->buf.length : s;
  int col = 0;
  for (; s && s < end; s++) {
    unsigned char c = (unsigned char)*s;
    // A colour mark and its colour byte take no column on the screen; the loop's own step passes
    // the second byte.
    if (c == PB_COLOR) s++;
    else if (c == PB_BAR) s += barsize(s) - 1;
    else if (c == PB_LINK) s++;
    else if (c == '\n') {
      v->lines++;
      v->widest = std::max(v->widest, col);
      col = 0;
    } else if (c != '\r' && c != PB_LINKEND) col++;
  }
  // A last line without a newline still counts for the width.
  v->widest = std::max(v->widest, col);
  v->lines = std::max(v->lines, 1);
  int cw = std::max(1, v->charw);
  // Makes room for the graphs, which the column count left out. With a screen of 1920 pixels and
  // characters of 8, the time axis is 960 pixels or 120 characters, plus 1. Two bars of 480 pixels
  // are 60 characters each, plus 3 for the gap and 2 to spare.
  int least = p->kind == PK_CHRONO ? p->namecol + (analyzer.screenw / 2 + cw - 1) / cw + 1
                                   : p->namecol + 2 * (p->barw / cw) + 5;
  v->widest = std::max(v->widest, least);
}

// Line n's bytes with the colour pairs, without the bars (counted in the
// answer), at most 1023 copied.
int getline(PerfPane *p, int n, char *out) {
  const char *s = PaneLineStart(p->view.buf, n, true);
  if (!s) return 0;
  const char *end = p->view.buf.text + p->view.buf.length;
  int len = 0, copied = 0;
  for (; s < end && *s != '\n' && *s != '\r'; s++) {
    if (*s == PB_BAR) {
      int size = barsize(s);
      // A bar counts with its bytes in the text, not with its width on the screen.
      len += size;
      s += size - 1;
      continue;
    }
    if (copied < 1023) out[copied++] = *s;
    len++;
  }
  return len;
}

void fill(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
  // Empty or inverted rectangles, such as a bar of zero length, are dropped here so that callers
  // need not test for them.
  if (l >= r || t >= b) return;
  RECT rc = {l, t, r, b};
  FillRect(dc, &rc, brush);
}

void paintperf(HWND pane, HDC dc, PaneView *v, const RECT &update) {
  PerfPane *p = (PerfPane *)PaneRecord(pane);
  HBRUSH paper = (HBRUSH)GetStockObject(WHITE_BRUSH);
  HGDIOBJ oldfont = v->font ? SelectObject(dc, v->font) : nullptr;
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  int cw = std::max(1, v->charw), lh = std::max(1, v->lineh);
  // The bars scroll sideways with the text, so barx may be negative.
  int barx = (p->namecol - v->hoff) * cw, axisw = analyzer.screenw / 2;
  // Starts at the whole row that the update touches: top 35 with rows of 16 gives row 2 at y 32.
  int first = std::max(0, (int)update.top / lh), y = first * lh;
  // PaneLineStart counts lines from 1 while v->top counts those scrolled away, hence the 1 added.
  const char *s = PaneLineStart(v->buf, v->top + first + 1, true);
  const char *end = v->buf.text + v->buf.length;
  std::string run;
  run.reserve(256);
  while (s && s < end && y < update.bottom) {
    fill(dc, update.left, y, update.right, y + lh, paper);
    COLORREF color = v->color;
    int col = 0, x = 0, runx = 0;
    bool timeline = false;
    // Draws the collected characters in one go. It must run before the colour changes or a bar
    // moves x, since it uses the colour and the start of the run.
    auto flush = [&] {
      if (run.empty()) return;
      SetTextColor(dc, color);
      TextOut(dc, runx, y, run.data(), (int)run.size());
      run.clear();
    };
    for (; s < end && *s != '\n'; s++) {
      unsigned char c = (unsigned char)*s;
      if (c == PB_COLOR) {
        // A mark cut off by the end of the text ends the line instead of reading past the buffer.
        if (s + 1 >= end) break;
        flush();
        color = PaneColor((unsigned char)*++s);
      } else if (c == PB_BAR) {
        if (s + barsize(s) > end) break;
        flush();
        uint32_t a = be32(s + 2);
        if (s[1] == 'H') {
          timeline = true;
          uint32_t b = be32(s + 6), lo = p->minstamp, hi = p->endstamp;
          // The limits are raised where needed because clamp demands that the low one is not above
          // the high one. Afterwards a lies on the axis and b is not before a, so the subtractions
          // below cannot wrap.
          a = std::clamp(a, lo, std::max(lo, hi));
          b = std::clamp(b, a, std::max(a, hi));
          // An axis without length would divide by zero; the interval then shows as one pixel at
          // the left edge.
          uint64_t span = hi > lo ? (uint64_t)hi - lo : 0;
          int bx = barx, len = 1;
          if (span) {
            // Scaled in 64 bits because a stamp times the width can exceed 32. With an axis from
            // 1000 to 5000 over 800 pixels, the interval 2000 to 3000 starts at pixel 200 and is
            // 200 wide.
            bx += (int)((uint64_t)(a - lo) * (uint64_t)axisw / span);
            // At least one pixel, so that a very short interval stays visible.
            len = std::max(1, (int)((uint64_t)(b - a) * (uint64_t)axisw / span));
          }
          fill(dc, bx, y + 1, bx + len, y + lh - 1, analyzer.red);
          // All intervals of a function share one axis, so x is set to the axis end rather than
          // moved on with each bar.
          x = barx + axisw;
        } else {
          // The cycles bar stands one bar width and three characters to the right of the calls
          // bar.
          int bx = barx + (s[1] == 'Y' ? 3 * cw + p->barw : 0);
          uint64_t total = s[1] == 'Y' ? p->totalcycles : p->totalcalls;
          // Without any calls or cycles there is nothing to divide by and no bar. Otherwise 250 of
          // 1000 fills 120 of 480 pixels.
          if (total) {
            int len = (int)std::min<uint64_t>((uint64_t)a * (uint64_t)p->barw / total, (uint64_t)p->barw);
            fill(dc, bx, y + 1, bx + len, y + lh - 1, analyzer.red);
          }
          x = bx + p->barw;
        }
        // Jumps to the bar's last byte; the loop's own step leaves it.
        s += barsize(s) - 1;
      } else if (c == PB_LINK) {
        if (s + 1 < end) s++;
      } else if (c != '\r' && c != PB_LINKEND) {
        // Characters scrolled off to the left are counted but do not move x, so the first visible
        // one lands at pixel 0.
        if (col++ < v->hoff) continue;
        if (run.empty()) runx = x;
        run += (char)c;
        x += cw;
      }
    }
    flush();
    // The axis lines come after the bars, so they stay visible over the red.
    if (timeline) {
      HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
      MoveToEx(dc, barx, y + 1, nullptr);
      LineTo(dc, barx + axisw, y + 1);
      MoveToEx(dc, barx, y + lh - 2, nullptr);
      LineTo(dc, barx + axisw, y + lh - 2);
      SelectObject(dc, pen);
    }
    if (s < end) s++;
    y += lh;
  }
  // Clears what lies below the last line, where no row was painted.
  fill(dc, update.left, y, update.right, update.bottom, paper);
  if (p->kind != PK_CHRONO) {
    // The grid: a line at each bar column's left edge, then dotted red tenths.
    RECT rc;
    GetClientRect(pane, &rc);
    // The text's heading takes four lines, so the grid begins below it: scrolled by 2, it starts
    // at row 2, and from 4 on at the top edge.
    int top = v->top <= 4 ? (4 - v->top) * lh : 0;
    int bottom = std::min((int)rc.bottom, (v->lines - v->top) * lh);
    if (bottom > top) {
      for (int column = 0; column < 2; column++) {
        int x0 = barx + column * (3 * cw + p->barw);
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, x0, top, nullptr);
        LineTo(dc, x0, bottom);
        SelectObject(dc, analyzer.dotted);
        // With an opaque background the gaps of the dotted pen would be filled with white over the
        // red bars.
        SetBkMode(dc, TRANSPARENT);
        for (int k = 1; k <= 10; k++) {
          // Multiplied before dividing, so rounding does not add up and the tenth line falls
          // exactly on the bar's right edge.
          int xk = x0 + k * p->barw / 10;
          MoveToEx(dc, xk, top, nullptr);
          LineTo(dc, xk, bottom);
        }
        SetBkMode(dc, OPAQUE);
        SelectObject(dc, old);
      }
    }
  }
  if (oldfont) SelectObject(dc, oldfont);
}

HWND hostof(HWND pane) { return GetParent(pane); }

// The pane goes down with its host, so callers return without touching the pane or its record
// again.
void closewindow(HWND pane) { SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)hostof(pane), 0); }

// A new text for the window's kind and sort; false (window closed when
// closing is set) when memory ran out.
bool rebuild(HWND pane, PerfPane *p, bool closing) {
  // The old text is given up before the new one is built, so after a failure the pane has none.
  FreeDisplayBuffer(&p->view.buf);
  const char *nomem = p->kind == PK_CHRONO ? "Not Enough memory for Function Chronology" : "Not Enough memory for Perf Analysis";
  if (!InitDisplayBuffer(&p->view.buf, 1024)) {
    MessageBox(nullptr, nomem, "Error", MB_OK);
    if (closing) closewindow(pane);
    return false;
  }
  if (p->kind == PK_CHRONO) BuildChronologyText(pane, p);
  else buildperftext(p);
  // The buffer can also run out while text is being appended; that shows only here, as a null
  // text.
  if (!p->view.buf.text) {
    if (closing) closewindow(pane);
    return false;
  }
  return true;
}

// The link under x, y: its kind letter and name; 0 when none.
char linkat(PerfPane *p, int x, int y, std::string &name) {
  PaneView *v = &p->view;
  int cw = std::max(1, v->charw), lh = std::max(1, v->lineh);
  const char *s = PaneLineStart(v->buf, v->top + y / lh + 1, true);
  if (!s) return 0;
  const char *end = v->buf.text + v->buf.length;
  // Holds the right edge in pixels of the character last passed. It starts left of the window by
  // the part scrolled away.
  int width = -v->hoff * cw;
  const char *link = nullptr;
  for (; s < end && *s != '\n'; s++) {
    unsigned char c = (unsigned char)*s;
    if (c == PB_COLOR) {
      s++;
      continue;
    }
    if (c == PB_BAR) break;   // links lie before the bars
    if (c == PB_LINK) {
      // Remembers the position of the kind letter and steps over it, because it takes no column.
      if (s + 1 < end) link = ++s;
      continue;
    }
    if (c == PB_LINKEND || c == ' ') link = nullptr;
    if (c == PB_LINKEND) continue;
    width += cw;
    // The first character whose right edge lies beyond x is the one under the mouse. With
    // characters of 8, x 37 stops at the fifth, covering 32 to 39, which is the first letter of a
    // function's name.
    if (width > x) break;
  }
  // A width still not beyond x means the point lies to the right of the text.
  if (!link || width <= x) return 0;
  const char *e = link + 1;
  while (e < end && *e != (char)PB_LINKEND && *e != ' ' && *e != '\n') e++;
  name.assign(link + 1, e);
  return *link;
}

void follow(HWND pane, PerfPane *p, int x, int y) {
  std::string name;
  char kind = linkat(p, x, y, name);
  if (kind == 'E') {
    // The figures come from the function's record at this moment, so they may be newer than the
    // bars in the window.
    FunctionRecord *fn = tev.GetFunctionInfo(name.c_str(), nullptr);
    if (!fn) return;
    std::string calls = std::to_string(fn->calls), cycles = std::to_string(fn->cycles);
    tev.MyMultMessShow(pane, 0, 0, name.c_str(), "\x01\x02", calls.c_str(), "\x01\x01", " Call(s) ", "\x01\x03",
                       cycles.c_str(), "\x01\x01", " Cycle(s)", nullptr);
  } else if (kind == 'F') {
    if (FileRecord *f = tev.GetFileInfo(name.c_str())) OpenPerformance(PK_FILE, f);
  }
}

LRESULT perfcommand(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  PerfPane *p = (PerfPane *)PaneRecord(pane);
  if (!p) return 0;
  if (msg == WM_RBUTTONDOWN) {
    // The casts to short keep the sign of the mouse coordinates.
    follow(pane, p, (short)LOWORD(lp), (short)HIWORD(lp));
    return 1;
  }
  if (msg != WM_COMMAND) return 1;
  int id = LOWORD(wp);
  switch (id) {
    case PM_FILESORT:
    case PM_CALLSORT:
    case PM_TIMESORT:
      // The chronology has no sort order, so its window ignores these commands.
      if (p->kind == PK_CHRONO) return 1;
      p->sort = id;
      [[fallthrough]];
    case PM_REFRESH:
      // A failed new sort closes the window, while a failed refresh leaves it open without text.
      // Either way nothing more is sent to the pane, which may be gone.
      if (!rebuild(pane, p, id != PM_REFRESH)) return 1;
      // The new text is measured first, then the scroll bars and the picture follow.
      SendMessage(pane, VM_RELAYOUT, 0, 0);
      SendMessage(pane, VM_UPDATESCROLL, 0, 0);
      InvalidateRect(pane, nullptr, TRUE);
      UpdateWindow(pane);
      return 1;
    case PM_SAVE:
      if (p->kind == PK_CHRONO) WriteChronologyReport(1, nullptr);
      else WritePerformanceReport(p->kind == PK_FILE && p->file ? p->file->name : nullptr, p->sort);
      return 1;
  }
  return 0;
}

const PaneStyle perfstyle = {false, 0, false, perfcommand, paintperf};
// The chronology uses the same pane class and procedure as the performance windows, but a host
// class of its own.
const ExtWindowKind chronokind = {"PERFWIN", "PERFHOST", PerfWndProc, MAKEINTRESOURCE(103), sizeof(PerfPane)};

std::string share(const char *fmt, uint32_t v, uint64_t total) {
  // A total of zero gives 0 percent instead of a division by zero; 50 of 200 gives 25.00.
  return Format(fmt, (long)v, total ? (double)v * 100.0 / (double)total : 0.0);
}

}  // namespace

LRESULT CALLBACK PerfWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  PerfPane *p = (PerfPane *)PaneRecord(pane);
  if (p) switch (msg) {
      case VM_LAYOUT:
      case VM_RELAYOUT:
        measure(p);
        // lp is the line to bring into view, with three lines kept above it: 10 gives top 7, and
        // up to 3 the text starts at its beginning.
        p->view.top = lp > 3 ? (int)lp - 3 : 0;
        return 0;
      case VM_LINEWIDTH: {
        // getline needs somewhere to copy to; only its answer is used here.
        char line[1024];
        return getline(p, (int)wp, line);
      }
      case VM_GETLINE: return lp ? getline(p, (int)wp, (char *)lp) : 0;
      // Answered here so that PaneProc does not treat these for a text with bars in it.
      case VM_LINEWIDTHTABS:
      case VM_GETLINETABS:
      case VM_CENTERLINE:
      case VM_SHOWLINE:
      case VM_KEY: return 0;
      case VM_REPAINT:
        InvalidateRect(pane, nullptr, FALSE);
        UpdateWindow(pane);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: return 0;
      case WM_CHAR: MessageBeep(0); return 0;
    }
  return PaneProc(pane, msg, wp, lp, p ? &p->view : nullptr, perfstyle);
}

// Opens a window of the kind: the whole program (file null), one file, or
// the chronology.
void OpenPerformance(int kind, FileRecord *file) {
  // The file must not be null for PK_FILE, since its name makes the title.
  std::string title = kind == PK_CHRONO ? "Function Chronology"
                      : kind == PK_FILE  ? std::string(file->name) + " Performance Analysis "
                                         : "Performance Analysis";
  HWND host = OpenExtensionWindow(kitext.self, kind == PK_CHRONO ? &chronokind : &analyzerkinds[0], title.c_str());
  HWND pane = host ? (HWND)GetWindowLongPtr(host, WW_EXTHOST_PANE) : nullptr;
  PerfPane *p = pane ? (PerfPane *)PaneRecord(pane) : nullptr;
  if (!p) {
    if (host) SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)host, 0);
    return;
  }
  p->kind = kind;
  p->sort = kind == PK_CHRONO ? 0 : analyzer.defsort;
  p->file = file;
  // The character width has to be known before the bar width is worked out from it, and both
  // before the text is built.
  PaneMetrics(pane, &p->view);
  int cw = std::max(1, p->view.charw);
  // Rounded down to whole characters so that the heading can be aligned with blanks: a screen of
  // 1366 and characters of 8 give 341, then 42 characters, then 336 pixels.
  p->barw = analyzer.screenw / 4 / cw * cw;
  // On failure rebuild has already closed the window.
  if (!rebuild(pane, p, true)) return;
  ShowBuiltText(host, pane, VM_LAYOUT);
}

void OpenChronology(void) { OpenPerformance(PK_CHRONO, nullptr); }

void ZeroPerformance(void) {
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next)
    for (FunctionRecord *fn = f->functions; fn && fn->next; fn = fn->next) fn->calls = fn->cycles = 0;
}

namespace {

std::string performancereport(const char *file, int sort) {
  // The totals are summed before any row is written because each row's percentages refer to them.
  // For one file they are that file's totals, not the program's.
  uint64_t calls = 0, cycles = 0;
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
    if (!FileTakenForFunctions(f) || (file && strcmp(f->name, file) != 0)) continue;
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
      if (FunctionTaken(fn)) {
        calls += fn->calls;
        cycles += fn->cycles;
      }
  }
  std::string s = std::string("\n\r        Performance for: ") + (file ? file : " WHOLE Application ") + "\n\r\n\r" +
                  Format("          Total Calls:%llui          Total Cycles:%llui\n\r", (unsigned long long)calls,
                         (unsigned long long)cycles);
  const char *columns = "                 Calls                 Cycles   \n\r";
  auto row = [&](const FunctionRecord *fn, bool withfile) {
    s += share("     %.10li(%-6.2f%%)", fn->calls, calls);
    s += share("    %.10li(%-6.2f%%)", fn->cycles, cycles);
    s += std::string("    ") + fn->name;
    // The sorted lists mix functions of several files, so each row names its file; the list by
    // file has it in the heading.
    if (withfile) s += std::string(" (") + fn->file->name + ")";
    s += "\n\r";
  };
  if (sort == PM_FILESORT) {
    for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
      if (!FileTakenForFunctions(f) || (file && strcmp(f->name, file) != 0)) continue;
      s += Format("\n\r     Source File: %s\n\r", f->name);
      s += columns;
      for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
        if (FunctionTaken(fn)) row(fn, false);
    }
  } else {
    s += sort == PM_CALLSORT ? "\n\r                         Sorted by Calls\n\r\n\r"
                             : "\n\r                         Sorted by Time\n\r\n\r";
    s += columns;
    FileRecord *only = file ? filenamed(file) : nullptr;
    // A name that is not found must stop here, because a null file would make buildsorted take the
    // whole program.
    if (!file || only) {
      buildsorted(only, sort);
      for (FunctionRecord *fn = sorted; fn; fn = fn->nameless) row(fn, true);
    }
  }
  return s;
}

}  // namespace

void WritePerformanceReport(const char *file, int sort) {
  static const ReportFile prf = {"Perf Files(*.prf)\0*.prf\0All Files(*.*)\0*.*\0", "prf", "Save Performance Data", true};
  WriteReport(prf, [&] { return performancereport(file, sort); });
}
