// The code trace views (Raw, Disassembly, Source, Mixed) and the trace
// file. A view formats the recording a block of 100 steps at a time, only
// when painting reaches the end of what it has formatted, so that opening a
// view of millions of steps costs nothing up front.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "panes.h"
#include "vindar.h"

namespace {

// The lines a view has formatted: one text, each line ending in '\n' with
// its colour pairs, and where each begins.
struct TraceText {
  std::string bytes;
  // Byte offsets into bytes, not pointers, because the string may move as it grows. Lines "ab\n"
  // and "c\n" give 0 and 3.
  std::vector<uint32_t> starts;
};

// The TRACEWIN pane's record (pane word 0).
struct TracePane {
  uint32_t stepno;            // raw views: steps numbered so far
  int hoff;                   // first visible column
  int top;                    // top line
  int lasttop;                // top line of the last paint
  int widest;                 // widest line formatted, in columns
  int nlines;                 // lines the view will have
  int kind;                   // TK_*
  uint32_t total, source;     // the recording's counters when opened
  int done;                   // every block formatted
  int marked;                 // the title says so
  // Owned by the pane: OpenTraceView allocates it after the window exists, and WM_DESTROY deletes
  // it.
  TraceText *text;
  // Points into the live recording, so views must close before its blocks are freed or its line
  // symbols dropped.
  CodeTraceBlock *nextblock;  // the next block to format
};

const char *title(int kind) {
  switch (kind) {
    case TK_RAW: return "Raw Software Trace";
    case TK_DISA: return "Disassembly Software Trace";
    case TK_SOURCE: return "Source Software Trace";
    default: return "Mixed Software Trace";
  }
}

// Appends a two-byte pair, \x01 and the raw colour number. Colour 10 cannot be used: its byte is
// '\n', and formatblock would split the line there.
void color(std::string &s, int n) {
  s += '\x01';
  s += (char)n;
}

std::string hexpc(const char *fmt, uint32_t pc) {
  char b[16];
  snprintf(b, sizeof b, fmt, pc);
  return b;
}

// The source line of a step: "file:line | text".
const char *sourceline(const LineRecord *line) {
  // Without a source line the result is empty, but formatblock still adds the '\n', so the step
  // keeps its line and the count in nlines stays right.
  const char *s = tev.GetSrcLine ? tev.GetSrcLine(line->text, line->line1, 1) : nullptr;
  return s ? s : "";
}

// pc as "0x%04x", five blanks, the mnemonic in colour 11, the rest in 1.
void disaline(std::string &s, uint32_t pc) {
  char dis[TEV_DISASMSIZE] = "";
  tev.Disassemble(pc, dis);
  // Splits at the first white space: "bl 0x1000" gives cut 2, so "bl" takes colour 11 and "
  // 0x1000" colour 1. With no operands the second part is empty.
  size_t cut = strcspn(dis, " \t\r\n\v\f");
  s += hexpc("0x%04x", pc);
  s += "     ";
  color(s, 11);
  s.append(dis, cut);
  color(s, 1);
  s += dis + cut;
  s += '\n';
}

// Columns of a formatted line: colour pairs and '\r' take none.
int columns(const char *p, const char *end) {
  int n = 0;
  for (; p < end && *p != '\n'; p++) {
    if (*p == '\x01') {
      // Steps over the colour number too, so that it is not counted as a column.
      if (++p >= end) break;
    } else if (*p != '\r') {
      n++;
    }
  }
  return n;
}

// Formats one whole block and moves nextblock on; the block without a successor sets done. A
// recording of 250 steps takes three calls, for 100, 100 and 50 steps. In a source view a call may
// add no line at all, so paint calls it in a loop.
void formatblock(TracePane *p) {
  CodeTraceBlock *b = p->nextblock;
  TraceText &t = *p->text;
  std::string s;
  for (uint32_t i = 0; b && i < b->used; i++) {
    uint32_t pc = tev.ReadSavedPC(b->regs[i]);
    const LineRecord *line = b->lines[i];
    s.clear();
    switch (p->kind) {
      case TK_RAW: {
        char num[16], cyc[16];
        // stepno lives in the pane record, so numbering runs on from block to block. Five digits
        // is a minimum width; step 100000 prints in full.
        snprintf(num, sizeof num, "%05u", ++p->stepno);
        snprintf(cyc, sizeof cyc, "%u", b->cycles[i]);
        s += "     ";
        color(s, 1);
        s += "Entry ";
        color(s, 2);
        s += num;
        color(s, 1);
        s += ":     ";
        color(s, 3);
        s += hexpc("0x%04x", pc) + "      ";
        color(s, 1);
        s += "Cycles: ";
        color(s, 4);
        s += cyc;
        s += '\n';
        break;
      }
      case TK_DISA: disaline(s, pc); break;
      case TK_SOURCE:
        // A step without a line symbol adds nothing here, which matches nlines being taken from
        // the count of steps that have one.
        if (!line) continue;
        s += sourceline(line);
        s += '\n';
        break;
      default:
        // In the view the source line stands above its disassembly; fileline writes them the other
        // way round.
        if (line) {
          color(s, 3);
          s += sourceline(line);
          color(s, 1);
          s += '\n';
        }
        disaline(s, pc);
        break;
    }
    // Each piece is one line, or a source line and a disassembly line.
    for (size_t at = 0; at < s.size();) {
      size_t nl = s.find('\n', at);
      size_t end = nl == std::string::npos ? s.size() : nl + 1;
      t.starts.push_back((uint32_t)t.bytes.size());
      t.bytes.append(s, at, end - at);
      p->widest = std::max(p->widest, columns(s.data() + at, s.data() + end));
      at = end;
    }
  }
  p->nextblock = b ? b->next : nullptr;
  if (!p->nextblock) p->done = 1;
}

TracePane *record(HWND pane) { return pane ? (TracePane *)PaneRecord(pane) : nullptr; }

// Measures with the debugger's font and puts the old one back before the DC is released. The
// fallbacks 8 and 15 keep both sizes above zero, since the scroll handlers divide by them. charw
// may be null.
int lineheight(HWND pane, int *charw) {
  HDC dc = GetDC(pane);
  HGDIOBJ old = SelectObject(dc, tev.GetTevFontObject());
  TEXTMETRIC tm = {};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(pane, dc);
  if (charw) *charw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
  return tm.tmHeight > 0 ? tm.tmHeight : 15;
}

// Gathers characters of one colour into a run and draws each run with one TextOut. With hoff 3 and
// cw 8, a raw line's five leading blanks are cut to two drawn at x 0, and "Entry" from column 5
// lands at x 16.
void drawline(HDC dc, const TracePane *p, const char *at, const char *end, int y, int lh, int cw, int right,
              COLORREF base) {
  COLORREF c = base;
  int col = 0, runcol = 0;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    SetTextColor(dc, c);
    TextOut(dc, (runcol - p->hoff) * cw, y, run.data(), (int)run.size());
    run.clear();
  };
  for (; at < end && *at != '\n'; at++) {
    if (*at == '\x01') {
      if (at + 1 >= end) break;
      flush();
      c = PaneColor((unsigned char)*++at);
      continue;
    }
    if (*at == '\r') continue;
    // Colour pairs are handled before this test, so a colour set left of the visible part still
    // applies to the text that shows.
    if (col++ < p->hoff) continue;
    if (run.empty()) runcol = col - 1;
    run += *at;
  }
  flush();
  // Scrolling invalidates without erasing, so the rest of the row is whitened here, or remains of
  // a longer line would stay visible.
  RECT rest = {std::max(0, (col - p->hoff) * cw), y, right, y + lh};
  if (rest.left < rest.right) FillRect(dc, &rest, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

// The view is formatted to its end: the title says so (raw views excepted),
// the top line stays inside the view, and empty ranges lose their bars.
void finished(HWND pane, TracePane *p) {
  // Set so that paint calls this once only; a second call would append " (done)" to the title
  // again.
  p->marked = 1;
  if (p->kind != TK_RAW) {
    HWND host = GetParent(pane);
    int n = GetWindowTextLength(host);
    std::string t((size_t)n + 1, '\0');
    GetWindowText(host, t.data(), n + 1);
    t.resize((size_t)n);
    SetWindowText(host, (t + " (done)").c_str());
  }
  if (p->top > p->nlines) p->top = p->nlines;
  if (!p->nlines) SetScrollRange(pane, SB_VERT, 0, 0, TRUE);
  if (!p->widest) SetScrollRange(pane, SB_HORZ, 0, 0, TRUE);
}

void paint(HWND pane, TracePane *p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  // The window exists before OpenTraceView gives it a text, so a paint that early just fills with
  // white.
  if (!p || !p->text) {
    FillRect(dc, &ps.rcPaint, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EndPaint(pane, &ps);
    return;
  }
  HGDIOBJ old = SelectObject(dc, tev.GetTevFontObject());
  COLORREF base = tev.GetTevTextColor();
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  int cw, lh = lineheight(pane, &cw);
  const TraceText &t = *p->text;
  int y = 0;
  size_t index = (size_t)std::max(0, p->top);
  // Formatting is driven from here: with top at 120 a raw view formats two blocks before its first
  // line can be drawn. A request for the bottom formats everything before it in the same way.
  while (y < ps.rcPaint.bottom) {
    while (index >= t.starts.size() && !p->done) formatblock(p);
    if (p->done && !p->marked) finished(pane, p);
    if (index >= t.starts.size()) break;
    // Lines above the update area are not drawn, but they still advance y and index.
    if (y + lh > ps.rcPaint.top) {
      const char *at = t.bytes.data() + t.starts[index];
      drawline(dc, p, at, t.bytes.data() + t.bytes.size(), y, lh, cw, ps.rcPaint.right, base);
    }
    y += lh;
    index++;
  }
  RECT below = ps.rcPaint;
  below.top = std::max(y, (int)ps.rcPaint.top);
  if (below.top < below.bottom) FillRect(dc, &below, (HBRUSH)GetStockObject(WHITE_BRUSH));
  SelectObject(dc, old);
  EndPaint(pane, &ps);
  p->lasttop = p->top;
  SetScrollPos(pane, SB_VERT, p->top, TRUE);
  // widest grows as blocks are formatted, so the horizontal range is renewed after each paint.
  if (p->widest) {
    SetScrollRange(pane, SB_HORZ, 0, p->widest, FALSE);
    SetScrollPos(pane, SB_HORZ, p->hoff, TRUE);
  }
}

void vscroll(HWND pane, TracePane *p, int code, int pos) {
  RECT rc;
  GetClientRect(pane, &rc);
  int lh = lineheight(pane, nullptr);
  int whole = (rc.bottom - rc.top) / lh;
  // One line less than fits, so that a line of the old page stays in sight: 300 pixels at 15 a
  // line hold 20 lines and page by 19.
  int page = std::max(1, whole - 1);
  int top = p->top;
  switch (code) {
    case SB_LINEUP:
      if (top > 0) top--;
      break;
    case SB_LINEDOWN:
      if (!p->done || top < p->nlines) top++;
      break;
    case SB_PAGEUP: top -= std::min(top, page); break;
    case SB_PAGEDOWN: top += p->done ? std::max(0, std::min(page, p->nlines - top)) : page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = pos; break;
    case SB_TOP: top = 0; break;
    // The last page of the view; painting formats the blocks up to it.
    case SB_BOTTOM: top = std::max(0, p->nlines - whole); break;
    case SB_ENDSCROLL: UpdateWindow(pane); return;
    default: return;
  }
  // nlines is known from the start, so this limit holds even while blocks are unformatted. A page
  // down from 240 of 250 lines stops at 250.
  top = std::clamp(top, 0, p->nlines);
  if (top == p->top) return;
  p->top = top;
  InvalidateRect(pane, nullptr, FALSE);
}

void hscroll(HWND pane, TracePane *p, int code, int pos) {
  RECT rc;
  GetClientRect(pane, &rc);
  int cw;
  lineheight(pane, &cw);
  int cols = std::max(1, (rc.right - rc.left) / cw);
  int h = p->hoff;
  switch (code) {
    case SB_LINELEFT:
      if (h > 0) h--;
      break;
    case SB_LINERIGHT:
      if (h < p->widest) h++;
      break;
    case SB_PAGELEFT: h -= std::min(h, cols); break;
    case SB_PAGERIGHT: h += std::max(0, std::min(cols, p->widest - h)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: h = pos; break;
    case SB_LEFT: h = 0; break;
    case SB_RIGHT: h = p->widest; break;
    case SB_ENDSCROLL: UpdateWindow(pane); return;
    default: return;
  }
  // widest covers only the lines formatted so far, so the reachable columns can grow as the view
  // is scrolled down.
  h = std::clamp(h, 0, std::max(0, p->widest));
  if (h == p->hoff) return;
  p->hoff = h;
  InvalidateRect(pane, nullptr, FALSE);
}

// The file's form of a step ("0x%4x" pc, no colours).
void fileline(FILE *f, int kind, uint32_t stepno, uint32_t pc, uint32_t cycles, const LineRecord *line) {
  char dis[TEV_DISASMSIZE] = "";
  switch (kind) {
    case TK_RAW: fprintf(f, "     Entry %05u:     0x%04x      Cycles: %u\n", stepno, pc, cycles); break;
    case TK_DISA:
      tev.Disassemble(pc, dis);
      // The width pads with blanks, not zeros: pc 0x20 prints as "0x  20", where the raw form has
      // "0x0020".
      fprintf(f, "0x%4x    %s\n", pc, dis);
      break;
    case TK_SOURCE:
      if (line) fprintf(f, "0x%4x    %s\n", pc, sourceline(line));
      break;
    default:
      tev.Disassemble(pc, dis);
      fprintf(f, "0x%4x    %s\n", pc, dis);
      if (line) fprintf(f, "0x%4x    %s\n", pc, sourceline(line));
      break;
  }
}

}  // namespace

const ExtWindowKind tracekind = {"TRACEWIN", "TRACEHOST", TraceWndProc, MAKEINTRESOURCE(106), sizeof(TracePane)};

LRESULT CALLBACK TraceWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  TracePane *p = record(pane);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_PAINT: paint(pane, p); return 0;
    case WM_VSCROLL:
      if (p && p->text) vscroll(pane, p, LOWORD(wp), (short)HIWORD(wp));
      return 0;
    case WM_HSCROLL:
      if (p && p->text) hscroll(pane, p, LOWORD(wp), (short)HIWORD(wp));
      return 0;
    case WM_KEYDOWN: PaneKey(pane, (int)wp); return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == 40002 && p && p->kind) SaveTrace(pane, p->kind);
      return 0;
    case WM_LBUTTONDBLCLK: return 0;
    case WM_DESTROY:
      // The text holds a string and a vector, so it needs a real delete here; nulling it makes
      // later messages skip painting and scrolling.
      if (p) {
        delete p->text;
        p->text = nullptr;
      }
      break;
  }
  return DefWindowProc(pane, msg, wp, lp);
}

void OpenTraceView(int kind) {
  HWND host = OpenExtensionWindow(kitext.self, &tracekind, title(kind));
  HWND pane = host ? (HWND)GetWindowLongPtr(host, WW_EXTHOST_PANE) : nullptr;
  TracePane *p = record(pane);
  if (!p) return;
  p->text = new (std::nothrow) TraceText;
  if (!p->text) {
    MessageBox(nullptr, "Not enough memory to Create Window", "Error", MB_OK);
    // The host is an MDI child, so it is destroyed through the MDI client window.
    SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)host, 0);
    return;
  }
  // stepno, top, hoff, widest, done and marked are not set here: the record must come zeroed.
  p->kind = kind;
  p->total = vindar.total;
  p->source = vindar.source;
  // Of 250 steps, 40 with a line symbol, the raw and disassembly views have 250 lines, the source
  // view 40 and the mixed view 290. The sum is made in 64 bits so it cannot wrap, then capped
  // because scroll ranges are int.
  uint64_t lines = kind == TK_RAW || kind == TK_DISA ? vindar.total
                   : kind == TK_SOURCE             ? vindar.source
                                                   : (uint64_t)vindar.total + vindar.source;
  p->nlines = (int)std::min<uint64_t>(lines, INT_MAX);
  p->nextblock = &vindar.first;
  SetScrollRange(pane, SB_VERT, 0, p->nlines, FALSE);
  // A placeholder until a paint has formatted lines and knows widest.
  SetScrollRange(pane, SB_HORZ, 0, 1, FALSE);
  InvalidateRect(pane, nullptr, TRUE);
  UpdateWindow(pane);
}

// Starting, resetting, loading and closing all call this first, because open views hold pointers
// into the blocks and line counts fixed when they opened.
void CloseTraceViews(void) { CloseExtensionWindows("TRACEWIN"); }

// Formats straight from the recording, not from a view's text, so it works with no view open and
// writes steps that no view has formatted yet. It must not run while recording, when the blocks
// still grow.
void SaveTrace(HWND owner, int kind) {
  char name[512] = "";
  OPENFILENAME of = {};
  of.lStructSize = sizeof of;
  of.hwndOwner = owner;
  // Pairs of label and pattern, each ended by a zero byte; the literal's own terminator supplies
  // the second zero that ends the list.
  of.lpstrFilter = "Trace Files(*.trc)\0*.trc\0All Files(*.*)\0*.*\0";
  of.nFilterIndex = 1;
  of.lpstrFile = name;
  of.nMaxFile = 510;
  of.lpstrTitle = "Save Trace";
  of.lpstrDefExt = "trc";
  of.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetSaveFileName(&of)) return;
  FILE *f = fopen(name, "w+");
  if (!f) {
    MessageBox(owner, name, "Can't write TRACE file", MB_OK);
    return;
  }
  tev.CursorWait();
  // Counts each step, even one that fileline writes nothing for.
  uint32_t stepno = 0;
  for (CodeTraceBlock *b = &vindar.first; b; b = b->next)
    for (uint32_t i = 0; i < b->used; i++)
      fileline(f, kind, ++stepno, tev.ReadSavedPC(b->regs[i]), b->cycles[i], b->lines[i]);
  fclose(f);
  tev.CursorStd();
}
