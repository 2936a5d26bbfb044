// The common controls: their classes, which exist from the start, and what
// they share (notifications, fonts, resets).
#include "internal.h"

namespace wa {
LRESULT CALLBACK statusbarproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK toolbarproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK tooltipproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK tabproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listviewproc(HWND, UINT, WPARAM, LPARAM);
void resetstatusbars();

void registercommoncontrols() {
  registersystem(STATUSCLASSNAME, statusbarproc, 0, CS_DBLCLKS);
  registersystem(TOOLBARCLASSNAME, toolbarproc, 0, CS_DBLCLKS);
  registersystem(TOOLTIPS_CLASS, tooltipproc, 0, 0);
  registersystem(WC_TABCONTROL, tabproc, 0, CS_DBLCLKS);
  registersystem(WC_LISTVIEW, listviewproc, 0, CS_DBLCLKS);
  registertreeview();
  registertrackbar();
  registerupdown();
  registerheader();
}

void resetcommoncontrols() {
  resetimagelists();
  resetstatusbars();
  resettooltips();
  resettoolbars();
  resettabs();
  resetlistviews();
}

// Fills the common header itself, so callers set just the fields behind it. With no receiver given
// the parent is told; without a parent nothing is sent and the answer is 0.
LRESULT notifycontrol(HWND h, HWND to, int code, NMHDR *hdr) {
  hdr->hwndFrom = h;
  hdr->idFrom = (UINT_PTR)GetDlgCtrlID(h);
  hdr->code = (UINT)code;
  if (!to) to = GetParent(h);
  return to ? SendMessage(to, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr) : 0;
}

HFONT controlfont(HFONT set) { return set ? set : (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

int fontheightof(HWND h, HFONT f) {
  HDC dc = GetDC(h);
  // The font must be in the DC before it is measured, and the old one goes back before the DC is
  // released.
  HGDIOBJ old = SelectObject(dc, controlfont(f));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return tm.tmHeight;
}

void placebar(HWND h, int height, bool topbydefault) {
  DWORD st = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
  HWND parent = GetParent(h);
  if (!parent || (st & CCS_NORESIZE)) return;
  RECT pc;
  GetClientRect(parent, &pc);
  int y;
  // The bar keeps its own y here; GetWindowRect answers in screen coordinates, so the corner is
  // mapped into the parent first.
  if (st & CCS_NOPARENTALIGN) {
    RECT wr;
    GetWindowRect(h, &wr);
    POINT p{wr.left, wr.top};
    ScreenToClient(parent, &p);
    y = p.y;
  } else {
    // With both low style bits clear, topbydefault decides. At the bottom of a client area 200
    // high, a bar of height 20 gets y = 180.
    bool top = (st & 3) == CCS_TOP || ((st & 3) == 0 && topbydefault);
    y = top ? 0 : pc.bottom - height;
  }
  SetWindowPos(h, nullptr, 0, y, pc.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void relaytotip(HWND tip, HWND from, UINT msg, WPARAM wp, LPARAM lp) {
  if (!tip) return;
  // The message can live on the stack because SendMessage returns after the tip has handled it.
  MSG m{};
  m.hwnd = from;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  SendMessage(tip, TTM_RELAYEVENT, 0, (LPARAM)&m);
}
}  // namespace wa

void InitCommonControls() {}
// Nothing is registered here; the answer depends on the structure's size alone.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *icc) {
  return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
