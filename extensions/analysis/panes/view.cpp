// The scrolling core of the text panes: metrics, the scroll-bar layout,
// scroll steps and keys, and the line walks over a display text.
#include <algorithm>
#include <cstring>

#include "panes.h"

namespace {

// Bytes a bar mark takes: 0x16, its letter and one or two 32-bit values.
inline int barsize(const char *p) { return p[1] == 'H' ? 10 : 6; }

// Has to be called again after a scroll bar appears, because the bar takes its strip from the
// client area.
void clientsize(HWND pane, PaneView *v) {
  RECT rc;
  GetClientRect(pane, &rc);
  v->clientw = rc.right - rc.left;
  v->clienth = rc.bottom - rc.top;
}

// Counts whole lines only: 100 pixels at 15 a line make 6, less the header rows. Before the
// metrics are known the result is 0.
int visiblelines(const PaneView *v) { return v->lineh > 0 ? std::max(0, v->clienth / v->lineh - v->header) : 0; }
int visiblecols(const PaneView *v) { return v->charw > 0 ? v->clientw / v->charw : 0; }

void repaint(HWND pane) { InvalidateRect(pane, nullptr, FALSE); }

// Moves the image by whole lines (dy) or columns (dx) below the header.
void shift(HWND pane, const PaneView *v, int dx, int dy) {
  RECT rc;
  GetClientRect(pane, &rc);
  // The same rectangle is scrolled and clipped to, which keeps the header in place; ScrollWindow
  // itself marks the uncovered part for painting.
  rc.top += v->header * v->lineh;
  ScrollWindow(pane, dx * v->charw, dy * v->lineh, &rc, &rc);
}

}  // namespace

void PaneMetrics(HWND pane, PaneView *v) {
  HDC dc = GetDC(pane);
  // The DC does not come with the pane's font, so it is selected for measuring and the old one put
  // back before the release.
  HGDIOBJ old = v->font ? SelectObject(dc, v->font) : nullptr;
  TEXTMETRIC tm = {};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(pane, dc);
  v->charw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
  v->lineh = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 15;
}

void PaneLayoutScroll(HWND pane, PaneView *v) {
  // Changing a scroll range can resize the client and send WM_SIZE, which leads back into this
  // function. The flag makes that inner call return at once, so each way out below has to clear
  // it.
  if (v->busy) return;
  v->busy = 1;
  // Both bars are taken away first, so that the fit is judged against the full client area.
  SetScrollRange(pane, SB_HORZ, 0, 0, TRUE);
  SetScrollRange(pane, SB_VERT, 0, 0, TRUE);
  if (!v->buf.text) {
    v->busy = 0;
    return;
  }
  PaneMetrics(pane, v);
  clientsize(pane, v);
  v->vislines = visiblelines(v);
  v->viscols = visiblecols(v);
  if (v->widest <= v->viscols && v->lines <= v->vislines) {
    v->top = v->hoff = 0;
    repaint(pane);
    v->busy = 0;
    return;
  }
  if (v->lines > v->vislines) {
    // The range 0 to 1 only makes the bar appear; the real range is set at the end. The bar
    // narrows the client, so the columns are counted again.
    SetScrollRange(pane, SB_VERT, 0, 1, TRUE);
    clientsize(pane, v);
    v->viscols = visiblecols(v);
  }
  // Tested after the vertical bar is in place: a text of 80 columns that just fitted may now need
  // a horizontal bar, which in turn costs visible lines.
  if (v->widest > v->viscols) {
    SetScrollRange(pane, SB_HORZ, 0, 1, TRUE);
    clientsize(pane, v);
    v->vislines = visiblelines(v);
  }
  if (v->lines && v->widest) {
    // Pulls the view back when the text got shorter or the window taller: with 100 lines, 30
    // visible and top 90, top becomes 70.
    if (v->lines - v->top < v->vislines) {
      int t = std::max(0, v->lines - v->vislines);
      if (t != v->top) {
        v->top = t;
        repaint(pane);
      }
    }
    if (v->widest - v->hoff < v->viscols) {
      int h = std::max(0, v->widest - v->viscols);
      if (h != v->hoff) {
        v->hoff = h;
        repaint(pane);
      }
    }
  }
  SetScrollRange(pane, SB_HORZ, 0, std::max(0, v->widest - v->viscols), TRUE);
  SetScrollRange(pane, SB_VERT, 0, std::max(0, v->lines - v->vislines), TRUE);
  SetScrollPos(pane, SB_HORZ, v->hoff, TRUE);
  SetScrollPos(pane, SB_VERT, v->top, TRUE);
  v->busy = 0;
}

// The line is the count of lines above the pane, limited so that the last page stays full: 95 of
// 100 lines with 30 visible becomes 70. Before the first paint there is nothing to invalidate.
void PaneSetTop(HWND pane, PaneView *v, int line) {
  v->top = std::max(0, line);
  if (v->lines - v->top < v->vislines) v->top = std::max(0, v->lines - v->vislines);
  if (v->painted) repaint(pane);
}

namespace {

// One scroll step along either axis: the first visible column or the top
// line. The request codes of both axes share their numbers (line, page,
// thumb, end).
void scrollaxis(HWND pane, PaneView *v, bool across, int code, int pos, bool scroll) {
  // A reference, so the assignment further down writes the view's own hoff or top.
  int &at = across ? v->hoff : v->top;
  int last = std::max(0, across ? v->widest - v->viscols : v->lines - v->vislines);
  // At least 1, so that paging still moves in a window smaller than one line or column.
  int page = std::max(1, across ? visiblecols(v) : visiblelines(v));
  int to = at;
  switch (code) {
    case SB_LINEUP: if (to > 0) to--; break;
    case SB_LINEDOWN: if (to < last) to++; break;
    case SB_PAGEUP: to -= std::min(to, page); break;
    // The position may already lie beyond last, since VM_LAYOUT sets top without a limit; the
    // lower bound 0 then keeps page down from moving backwards.
    case SB_PAGEDOWN: to += std::max(0, std::min(page, last - to)); break;
    case SB_THUMBPOSITION: to = std::clamp(pos, 0, last); break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: if (to < last) to = last; break;
    case SB_ENDSCROLL: UpdateWindow(pane); return;
    // SB_THUMBTRACK ends up here, so the text does not follow the thumb until it is released.
    default: return;
  }
  if (to == at) return;
  // The image moves against the position: going from top 10 to 13 gives -3, three lines up.
  int d = at - to;
  at = to;
  SetScrollPos(pane, across ? SB_HORZ : SB_VERT, at, TRUE);
  // Codes above SB_PAGEDOWN are the jumps to the thumb, the top and the bottom, which repaint the
  // whole client.
  if (!scroll || code > SB_PAGEDOWN) {
    repaint(pane);
    return;
  }
  shift(pane, v, across ? d : 0, across ? 0 : d);
  // A client not a whole number of columns wide: its last part column
  // comes from no scroll.
  if (across && d < 0 && v->charw > 0 && v->clientw % v->charw) {
    RECT strip;
    GetClientRect(pane, &strip);
    // At 100 pixels and 8 a column the strip starts at 88, one whole column before the part column
    // at 96.
    strip.left = (LONG)std::max(0, (v->clientw / v->charw - 1) * v->charw);
    InvalidateRect(pane, &strip, FALSE);
  }
}

}  // namespace

void PaneHScroll(HWND pane, PaneView *v, int code, int pos, bool scroll) { scrollaxis(pane, v, true, code, pos, scroll); }
void PaneVScroll(HWND pane, PaneView *v, int code, int pos, bool scroll) { scrollaxis(pane, v, false, code, pos, scroll); }

// Keys become scroll messages to the pane itself, so they take the same path as the bars. The
// SB_ENDSCROLL after a vertical step paints it at once.
void PaneKey(HWND pane, int vk) {
  int vcode = -1;
  switch (vk) {
    case VK_PRIOR: vcode = SB_PAGEUP; break;
    case VK_NEXT: vcode = SB_PAGEDOWN; break;
    case VK_HOME: vcode = SB_TOP; break;
    case VK_END: vcode = SB_BOTTOM; break;
    case VK_UP: vcode = SB_LINEUP; break;
    case VK_DOWN: vcode = SB_LINEDOWN; break;
    case VK_LEFT:
      SendMessage(pane, WM_HSCROLL, SB_LINELEFT, 0);
      SendMessage(pane, WM_VSCROLL, SB_ENDSCROLL, 0);
      return;
    case VK_RIGHT:
      SendMessage(pane, WM_VSCROLL, SB_ENDSCROLL, 0);
      SendMessage(pane, WM_HSCROLL, SB_LINERIGHT, 0);
      return;
    default: return;
  }
  SendMessage(pane, WM_VSCROLL, vcode, 0);
  SendMessage(pane, WM_VSCROLL, SB_ENDSCROLL, 0);
}

// Lines count from 1. Nothing is indexed, so each call walks from the start of the text.
const char *PaneLineStart(const DisplayBuffer &b, int n, bool bars) {
  if (!b.text || n < 1) return nullptr;
  const char *p = b.text, *end = b.text + b.length;
  for (int line = 1; line < n; p++) {
    if (p >= end) return nullptr;
    // The byte after a colour mark is a colour number and may have the value of a line end, so it
    // must be skipped unseen.
    if (*p == PB_COLOR && p + 1 < end) p++;
    else if (bars && *p == PB_BAR && p + 1 < end) p += barsize(p) - 1;
    else if (*p == '\n') line++;
  }
  // After a final line end, the empty line that follows is found at the end of the text and is not
  // null.
  return p <= end ? p : nullptr;
}

int PaneLineBytes(const DisplayBuffer &b, int n) {
  const char *p = PaneLineStart(b, n);
  if (!p) return 0;
  const char *end = b.text + b.length, *s = p;
  while (p < end && *p != '\r' && *p != '\n') p += (*p == PB_COLOR && p + 1 < end) ? 2 : 1;
  return (int)(std::min(p, end) - s);
}

// Writes no terminating zero and checks no room. With tab 0 the result is as long as PaneLineBytes
// says; with a tab width, out must hold the blanks too.
int PaneCopyLine(const DisplayBuffer &b, int n, char *out, int tab) {
  const char *p = PaneLineStart(b, n);
  if (!p) return 0;
  const char *end = b.text + b.length;
  int len = 0, col = 0;
  while (p < end && *p != '\r' && *p != '\n') {
    if (*p == PB_COLOR && p + 1 < end) {
      out[len++] = *p++;
      out[len++] = *p++;
    } else if (*p == '\t' && tab > 0) {
      // Writes at least one blank and stops at the next multiple of tab: from column 5 at width 8,
      // three blanks.
      do out[len++] = ' ';
      while (++col % tab);
      p++;
    } else {
      out[len++] = *p++;
      col++;
    }
  }
  return len;
}

namespace {
// Leaves p on the line end or at the end of the text, from where PaneMeasure carries on.
int columns(const char *&p, const char *end, int tab, bool links) {
  int col = 0;
  for (; p < end && *p != '\n'; p++) {
    unsigned char c = (unsigned char)*p;
    if (c == PB_COLOR) {
      if (p + 1 < end) p++;
    } else if (c == '\r') {
    } else if (links && ((c >= 0x13 && c <= 0x1a) || c == 0x0e || c == 0x0f)) {
      // A line end is never taken for the kind letter, or two lines would be measured as one.
      if (c == PB_LINK && p + 1 < end && p[1] != '\n') p++;   // the kind letter
    } else if (c == '\t' && tab > 0) {
      col = (col / tab + 1) * tab;
    } else {
      col++;
    }
  }
  return col;
}
}  // namespace

int PaneLineColumns(const DisplayBuffer &b, int n, int tab, bool links) {
  const char *p = PaneLineStart(b, n);
  return p ? columns(p, b.text + b.length, tab, links) : 0;
}

void PaneMeasure(const DisplayBuffer &b, int tab, bool links, int *widest, int *lines) {
  *widest = 0;
  *lines = 0;
  if (!b.text) {
    *lines = 1;
    return;
  }
  const char *p = b.text, *end = b.text + b.length;
  while (p < end) {
    *widest = std::max(*widest, columns(p, end, tab, links));
    // Stopping short of the end means that p is on a line end; it has to be stepped over here, or
    // the loop would not advance.
    if (p < end) {
      ++*lines;
      p++;
    }
  }
  *lines = std::max(*lines, 1);
}
