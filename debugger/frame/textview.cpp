// The text-view core: line lookup, widths, copies, measuring and the
// top-line rules of the view messages, over a view's display buffer.
#include "frame/textview.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "frame/config.h"
#include "api/contract/tevapi.h"

namespace {

// Counts are kept in 64 bits and stored in 32. A value too large stays at the limit instead of
// turning negative: 3000000000 becomes 2147483647.
inline int32_t clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// The tab width the views draw with; anything below 1 counts as 1.
inline int tabof(int tabwidth) { return tabwidth < 1 ? 1 : tabwidth; }
// Moves on by at least one column: with stops every 4, column 2 goes to 4 and column 4 to 8. The
// tab must be at least 1, which tabof sees to.
inline int64_t nextstop(int64_t col, int tab) { return (col / tab + 1) * tab; }

// Selects the view's font just for the measurement and puts the old one back before the DC is
// released. The result is at least 1 because VM_CENTERLINE divides by it.
int lineheight(HWND pane, HFONT font) {
  HDC dc = GetDC(pane);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(pane, dc);
  return tm.tmHeight > 0 ? tm.tmHeight : 1;
}

// Before the first paint there is nothing on the screen to refresh, so a view that is only being
// positioned causes no painting.
void repaint(HWND pane, const TextViewState *v) {
  if (pane && (v->flags & VIEW_PAINTED)) InvalidateRect(pane, nullptr, TRUE);
}

// Refreshes the counts that the top-line rules rely on, so it has to run after each change of
// text. The column choice comes first because ExtraColumns depends on it.
void measure(HWND pane, TextViewState *v, int traits) {
  (void)pane;
  if ((traits & TV_LINENUMBERS) && !v->addrcol && !v->colmode) {
    v->colmode = lookcfg.coverage;
    v->addrcol = lookcfg.addrcol != 0;
  }
  TextMeasure m = MeasureText(v->text.text, lookcfg.tabwidth, traits & TV_LINENUMBERS);
  v->linecount = clamp32(m.lines);
  v->widest = clamp32(m.widest);
  // The sum is made in 64 bits and limited once, so a very wide text cannot overflow when the
  // columns are added.
  v->totalcols = clamp32(m.widest + ((traits & TV_LINENUMBERS) ? ExtraColumns(v) : 0));
}

void settop(HWND pane, TextViewState *v, int64_t line) {
  v->topline = FitTopLine(line, v->linecount, v->vislines);
  repaint(pane, v);
}

// The line as a message argument: out-of-range values stay out of range.
inline int64_t lineof(WPARAM wp) { return (int64_t)(intptr_t)wp; }

}  // namespace

const char *FindTextLine(const char *text, int64_t line) {
  if (!text || line < 1) return nullptr;
  const unsigned char *p = (const unsigned char *)text;
  for (int64_t n = 1; n < line; n++) {
    for (;;) {
      unsigned c = *p;
      if (!c) return nullptr;
      p++;
      if (c == '\n') break;
      if (c == DB_COLOR) {
        // A pair cut short by the NUL ends the walk; stepping over it would read past the text.
        if (!*p) return nullptr;
        p++;
      }
    }
  }
  return *p ? (const char *)p : nullptr;
}

// Returns the length of the line in the chosen form and writes it if there is a buffer. It writes
// no NUL and knows no buffer size, so callers ask for the length first.
int64_t CopyTextLine(const char *text, int64_t line, int form, int tabwidth, char *buf) {
  const unsigned char *p = (const unsigned char *)FindTextLine(text, line);
  if (!p) return 0;
  int tab = tabof(tabwidth);
  int64_t n = 0;
  for (;;) {
    unsigned c = *p;
    if (!c || c == '\n' || c == '\r') break;
    if (c == DB_COLOR && p[1]) {
      // A kept pair advances the count by 2, and the TAB stops below are taken from that count, so
      // colour shifts them in the expanded form but not in the plain one.
      if (form != LINE_PLAIN) {
        if (buf) buf[n] = (char)c, buf[n + 1] = (char)p[1];
        n += 2;
      }
      p += 2;
      continue;
    }
    p++;
    if (c == '\t' && form != LINE_RAW) {
      int64_t stop = nextstop(n, tab);
      if (buf) memset(buf + n, ' ', (size_t)(stop - n));
      n = stop;
      continue;
    }
    if (buf) buf[n] = (char)c;
    n++;
  }
  return n;
}

// One pass over the text for the number of lines and the widest one in columns. Marks, CRs and
// colour pairs take no column, though a line made of them alone still counts as a line.
TextMeasure MeasureText(const char *text, int tabwidth, int linenumbers) {
  TextMeasure m{0, 0};
  if (!text || !*text) return m;
  int tab = tabof(tabwidth);
  const unsigned char *p = (const unsigned char *)text;
  int64_t col = 0;
  bool open = false;   // the current line has bytes
  for (;;) {
    unsigned c = *p++;
    if (!c) break;
    open = true;
    switch (c) {
    case '\n':
      m.widest = std::max(m.widest, col);
      m.lines++;
      col = 0;
      open = false;
      continue;
    case '\t': col = nextstop(col, tab); continue;
    case '\r':
    case DB_EVENTOFF:
    case DB_EVENTON: continue;
    case DB_COLOR:
      // This break leaves just the switch and then meets the one behind it, which ends the loop;
      // the other cases continue with the next byte.
      if (!*p) break;
      p++;
      continue;
    default:
      if (c >= DB_MARKFIRST && c <= DB_MARKLAST) continue;
      col++;
      continue;
    }
    break;
  }
  // A last line without LF is a line too, so that it can be scrolled to.
  if (open) {
    m.widest = std::max(m.widest, col);
    m.lines++;
  }
  // Each line gets the width of the largest number and a blank: ten lines add 2 + 1 = 3 columns.
  if (linenumbers && m.lines) m.widest += DecimalDigits(m.lines) + 1;
  return m;
}

int64_t PatchTextLine(char *text, int64_t line, const char *bytes, uint32_t count) {
  char *p = (char *)FindTextLine(text, line);
  if (!p || !bytes) return 0;
  int64_t room = CopyTextLine(p, 1, LINE_RAW, 1, nullptr);
  int64_t n = std::min<int64_t>(room, count);
  memcpy(p, bytes, (size_t)n);
  return n;
}

// Keeps the last page full: 40 lines with 10 visible hold a request for 99 at 30. A text shorter
// than the view gives a negative value and ends at 0.
int32_t FitTopLine(int64_t line, int32_t linecount, int32_t vislines) {
  int64_t top = line;
  if ((int64_t)linecount - top < vislines) top = (int64_t)linecount - vislines;
  return clamp32(std::max<int64_t>(top, 0));
}

// Zero has one digit too, since the count starts at 1.
int DecimalDigits(int64_t n) {
  int d = 1;
  while (n >= 10) n /= 10, d++;
  return d;
}

// Uses the stored line count, so the view must have been measured first.
int32_t GutterDigits(const TextViewState *v) { return DecimalDigits(v->linecount); }

// Nine columns for addresses, and for timing or executions the count width plus one: both with a
// width of 5 give 15.
int32_t ExtraColumns(const TextViewState *v) {
  int32_t extra = v->addrcol ? 9 : 0;
  if (v->colmode == COLS_TIMING || v->colmode == COLS_EXECUTIONS) extra += v->countwidth + 1;
  return extra;
}

// Returns 1 if the message was handled here, with the answer in result, and 0 if the pane's
// procedure has to deal with it. Without a pane the state still changes, but nothing is painted or
// sent.
int TextViewMessage(HWND pane, TextViewState *v, UINT msg, WPARAM wp, LPARAM lp, int traits, LRESULT *result) {
  const char *text = v->text.text;
  int tab = lookcfg.tabwidth;
  *result = 0;
  switch (msg) {
  case VM_CENTERLINE: {
    int64_t visible = (int64_t)v->clienth / (pane ? lineheight(pane, v->font) : 1) + 1;
    v->topline = v->linecount < visible ? 0 : clamp32(std::max<int64_t>(lineof(lp) - visible / 2, 0));
    repaint(pane, v);
    return 1;
  }
  case VM_LINEWIDTH: *result = CopyTextLine(text, lineof(wp), LINE_RAW, tab, nullptr); return 1;
  case VM_LINEWIDTHTABS: *result = CopyTextLine(text, lineof(wp), LINE_TABS, tab, nullptr); return 1;
  case VM_GETLINE:
  case VM_GETLINETABS:
  case VM_GETPLAINLINE: {
    int form = msg == VM_GETLINE ? LINE_RAW : msg == VM_GETLINETABS ? LINE_TABS : LINE_PLAIN;
    // The buffer must hold the whole line. VM_LINEWIDTH tells the raw size and VM_LINEWIDTHTABS
    // the expanded one, which is enough for the plain form too.
    if (lp) *result = CopyTextLine(text, lineof(wp), form, tab, (char *)lp);
    return 1;
  }
  case VM_LAYOUT:
  case VM_RELAYOUT: {
    measure(pane, v, traits);
    int64_t line = lineof(lp);
    v->topline = line > 3 ? clamp32(line - 3) : 0;
    if (msg == VM_LAYOUT && pane && !(traits & TV_KEEPPLACE)) {
      // Moving the window to its own place repaints it.
      RECT r;
      GetWindowRect(pane, &r);
      HWND parent = GetParent(pane);
      // MoveWindow expects a child's position relative to its parent, but GetWindowRect gives
      // screen coordinates.
      if (parent) MapWindowPoints(nullptr, parent, (POINT *)&r, 2);
      MoveWindow(pane, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      SendMessage(pane, VM_UPDATESCROLL, 0, 0);
    }
    return 1;
  }
  case VM_SETTOPLINE: settop(pane, v, lineof(lp)); return 1;
  case VM_SELECTLINE: {
    v->selline = clamp32(lineof(wp));
    v->selcol = LOWORD(lp);
    // Added to the stored end and not assigned, so a caller that wants a fresh value has to reset
    // selend itself.
    v->selend += HIWORD(lp);
    int64_t row = (int64_t)v->selline - 1 - v->topline;
    // The row equal to vislines is included, as a line partly visible at the bottom edge may need
    // painting too.
    if (pane && (v->flags & VIEW_PAINTED) && row >= 0 && row <= v->vislines) {
      int h = lineheight(pane, v->font);
      RECT strip;
      GetClientRect(pane, &strip);
      strip.top = (LONG)(row * h);
      strip.bottom = strip.top + h;
      InvalidateRect(pane, &strip, TRUE);
    }
    return 1;
  }
  case VM_SETFONT:
    // Setting the same font and colour again costs no repaint. A change goes to the scroll bars as
    // well.
    if ((HFONT)wp != v->font || (COLORREF)lp != v->textcolor) {
      v->font = (HFONT)wp;
      v->textcolor = (COLORREF)lp;
      if (pane) {
        SendMessage(pane, VM_UPDATESCROLL, 0, 0);
        InvalidateRect(pane, nullptr, TRUE);
      }
    }
    return 1;
  case VM_SHOWLINE: {
    int64_t line = lineof(lp);
    // Lines at least three away from both edges stay put: with top 5 and 10 visible these are 8 to
    // 12. Any other line is placed in the third row.
    if (line < (int64_t)v->topline + 3 || line > (int64_t)v->topline + v->vislines - 3) {
      int64_t top = line > 3 ? line - 3 : 0;
      // Sent through the window so that the pane's procedure sees the change of top line; without
      // a window it is set directly.
      if (pane) SendMessage(pane, VM_SETTOPLINE, 0, (LPARAM)top);
      else settop(pane, v, top);
    }
    return 1;
  }
  case VM_REPAINT:
    if (pane) {
      InvalidateRect(pane, nullptr, TRUE);
      // Paints before returning instead of waiting for the message loop.
      UpdateWindow(pane);
    }
    return 1;
  // Changes the bytes alone, with no measuring and no repaint, so a caller that wants the change
  // on screen sends VM_REPAINT.
  case VM_PATCHLINE:
    if (lp) {
      const PatchLine *patch = (const PatchLine *)lp;
      PatchTextLine(v->text.text, lineof(wp), patch->bytes, patch->count);
    }
    return 1;
  // The stored count can outlive a freed buffer, so the text is checked first.
  case VM_GETLINECOUNT: *result = text ? v->linecount : 0; return 1;
  }
  return 0;
}
