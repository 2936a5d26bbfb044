// The report panes XREFWIN and VUSEWIN: one text each, painted, scrolled and
// measured by the shared core; they differ in the messages of their table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "panes.h"

namespace {

// Runs both report windows through one message procedure, PaneProc. XrefWndProc and UsageWndProc
// look up the window's record and pass its view, or null while there is no record, with a constant
// style table on which PaneProc branches where the panes differ. Window messages are handled
// first; the VM_ messages after them need a view. A text has to be measured by VM_LAYOUT or
// VM_RELAYOUT before scroll bars can be laid out from its lines and widest. The handler and
// decoration pointers are shared by all windows of a kind and may be null.
PaneHandler xrefhandler, usagehandler;
XrefDecorate xrefdecorate;

// The lower bound of 1 matters because the line walks divide by the tab width.
int debuggertab() { return tev.GetTevTabWidth ? std::max(1, tev.GetTevTabWidth()) : 8; }

// BeginPaint and EndPaint run even without a text; otherwise the update region would stay invalid
// and WM_PAINT would keep coming.
void paint(HWND pane, PaneView *v, const PaneStyle &style) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  if (v && v->buf.text) {
    if (!v->charw) PaneMetrics(pane, v);
    if (style.paint) style.paint(pane, dc, v, ps.rcPaint);
    else PaneDrawText(pane, dc, v, ps.rcPaint, style.tab ? style.tab : debuggertab(), style.xref);
    // PaneSetTop and VM_CENTERLINE change top without touching the bar, so the bar catches up
    // here.
    SetScrollPos(pane, SB_HORZ, v->hoff, TRUE);
    SetScrollPos(pane, SB_VERT, v->top, TRUE);
  }
  EndPaint(pane, &ps);
}

void xrefpaint(HWND pane, HDC dc, PaneView *v, const RECT &update) {
  PaneDrawText(pane, dc, v, update, debuggertab(), true);
  XrefPane *xp = XrefRecord(pane);
  xp->flags |= 1;
  if (xrefdecorate) xrefdecorate(pane, dc, xp);
}

LRESULT xrefcommand(HWND pane, UINT msg, WPARAM wp, LPARAM lp) { return xrefhandler ? xrefhandler(pane, msg, wp, lp) : 0; }
LRESULT usagecommand(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  return usagehandler ? usagehandler(pane, msg, wp, lp) : 0;
}
const PaneStyle xrefstyle = {true, 0, false, xrefcommand, xrefpaint};
const PaneStyle usagestyle = {false, 0, true, usagecommand, nullptr};

// The usage report's measure: each line's columns plus the digits of its
// number and a blank.
void measurenumbered(PaneView *v, int tab) {
  int widest = 0, n = 0;
  PaneMeasure(v->buf, tab, false, &widest, &v->lines);
  widest = 0;
  for (int line = 1; line <= v->lines; line++) {
    n = PaneLineColumns(v->buf, line, tab, false);
    int digits = (int)std::to_string(line).size();
    widest = std::max(widest, n + digits + 1);
  }
  v->widest = widest;
}

}  // namespace

LRESULT PaneProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp, PaneView *v, const PaneStyle &style) {
  bool xref = style.xref;
  int tab = style.tab ? style.tab : debuggertab();
  switch (msg) {
    case WM_CREATE:
      SetScrollRange(pane, SB_HORZ, 0, 0, FALSE);
      SetScrollRange(pane, SB_VERT, 0, 0, FALSE);
      return 0;
    case WM_SIZE:
      if (v) {
        PaneLayoutScroll(pane, v);
        if (!xref) {
          // PaneLayoutScroll returns before reading the client size when there is no text, so the
          // usage pane takes it from the message.
          v->clientw = LOWORD(lp);
          v->clienth = HIWORD(lp);
        }
      }
      return 0;
    case WM_PAINT: paint(pane, v, style); return 0;
    case WM_HSCROLL:
      if (v) PaneHScroll(pane, v, LOWORD(wp), (short)HIWORD(wp), true);
      return 0;
    case WM_VSCROLL:
      // The usage pane passes false and is repainted whole on a vertical step instead of having
      // its image shifted.
      if (v) PaneVScroll(pane, v, LOWORD(wp), (short)HIWORD(wp), xref);
      return 0;
    case WM_KEYDOWN: PaneKey(pane, (int)wp); return 0;
    case WM_CHAR:
      if (xref) break;
      MessageBeep(0);
      return 0;
    case WM_COMMAND:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      if (!xref && msg == WM_LBUTTONDBLCLK) return 0;
      if (style.handler && style.handler(pane, msg, wp, lp)) return 0;
      break;
    }
    case WM_DESTROY:
      if (v) FreeDisplayBuffer(&v->buf);
      break;
  }
  if (!v || msg < WM_USER) return DefWindowProc(pane, msg, wp, lp);
  switch (msg) {
    case VM_CENTERLINE:
      if (xref) break;
      v->top = v->lines <= v->vislines ? 0 : std::max(0, (int)lp - (v->vislines + 1) / 2);
      if (v->painted) InvalidateRect(pane, nullptr, FALSE);
      return 0;
    case VM_LINEWIDTH: return PaneLineBytes(v->buf, (int)wp);
    case VM_LINEWIDTHTABS:
    case VM_GETLINETABS: {
      if (xref) break;
      int bytes = PaneLineBytes(v->buf, (int)wp);
      // The worst case is a line of nothing but tabs, each growing to tab blanks: 10 bytes at
      // width 8 reserve 82.
      std::string line((size_t)bytes * (size_t)tab + 2, '\0');
      int n = PaneCopyLine(v->buf, (int)wp, line.data(), tab);
      if (msg == VM_GETLINETABS && lp) memcpy((char *)lp, line.data(), n);
      return n;
    }
    case VM_GETLINE: return lp ? PaneCopyLine(v->buf, (int)wp, (char *)lp, 0) : 0;
    case VM_LAYOUT:
    case VM_RELAYOUT:
      if (!style.numbered) PaneMeasure(v->buf, tab, xref, &v->widest, &v->lines);
      else measurenumbered(v, tab);
      v->top = lp > 3 ? (int)lp - 3 : 0;
      if (!xref && msg == VM_LAYOUT) PaneLayoutScroll(pane, v);
      return 0;
    case VM_SETTOPLINE: PaneSetTop(pane, v, (int)lp); return 0;
    case VM_SETFONT:
      if ((HFONT)wp != v->font || (COLORREF)lp != v->color) {
        v->font = (HFONT)wp;
        v->color = (COLORREF)lp;
        PaneMetrics(pane, v);
        PaneLayoutScroll(pane, v);
        InvalidateRect(pane, nullptr, FALSE);
      }
      return 0;
    case VM_SHOWLINE:
      if (xref) break;
      if (lp < v->top + 3 || lp > v->top + v->vislines - 3) PaneSetTop(pane, v, lp < 4 ? 0 : (int)lp - 3);
      return 0;
    case VM_REPAINT:
      if (!xref) break;
      InvalidateRect(pane, nullptr, FALSE);
      UpdateWindow(pane);
      return 0;
    case VM_UPDATESCROLL: PaneLayoutScroll(pane, v); return 0;
    case VM_KEY:
      if (xref) break;
      MessageBeep(0);
      return 0;
    case VM_PATCHLINE: {
      if (!xref || !lp) break;
      const PatchLine *patch = (const PatchLine *)lp;
      char *at = (char *)PaneLineStart(v->buf, (int)wp);
      if (!at || !patch->bytes) return 0;
      // The patch overwrites bytes in place and is cut at the end of the whole text, not of the
      // line.
      uint32_t room = (uint32_t)(v->buf.text + v->buf.length - at);
      memcpy(at, patch->bytes, std::min<uint32_t>(patch->count, room));
      return 0;
    }
  }
  return DefWindowProc(pane, msg, wp, lp);
}

XrefPane *XrefRecord(HWND pane) { return (XrefPane *)PaneRecord(pane); }
UsagePane *UsageRecord(HWND pane) { return (UsagePane *)PaneRecord(pane); }
void SetXrefHandler(PaneHandler h) { xrefhandler = h; }
void SetUsageHandler(PaneHandler h) { usagehandler = h; }
void SetXrefDecorate(XrefDecorate fn) { xrefdecorate = fn; }

LRESULT CALLBACK XrefWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  XrefPane *p = XrefRecord(pane);
  if (msg == WM_DESTROY && p) {
    free(p->name);
    p->name = nullptr;
  }
  return PaneProc(pane, msg, wp, lp, p ? &p->view : nullptr, xrefstyle);
}

LRESULT CALLBACK UsageWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  UsagePane *p = UsageRecord(pane);
  if (msg == WM_DESTROY && p) {
    free(p->name);
    p->name = nullptr;
  }
  return PaneProc(pane, msg, wp, lp, p ? &p->view : nullptr, usagestyle);
}
