// The common controls: their classes, which exist from the start, and what
// they share (notifications, fonts, resets).
#include "internal.h"

namespace wa {
LRESULT CALLBACK statusbarproc(HWND, UINT, WPARAM, LPARAM);
void resetstatusbars();

void registercommoncontrols() {
  registersystem(STATUSCLASSNAME, statusbarproc, 0, CS_DBLCLKS);
  registertreeview();
  registertrackbar();
  registerupdown();
  registerheader();
}

void resetcommoncontrols() {
  resetimagelists();
  resetstatusbars();
}

LRESULT notifycontrol(HWND h, HWND to, int code, NMHDR *hdr) {
  hdr->hwndFrom = h;
  hdr->idFrom = (UINT_PTR)GetDlgCtrlID(h);
  hdr->code = (UINT)code;
  if (!to) to = GetParent(h);
  return to ? SendMessage(to, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr) : 0;
}

HFONT controlfont(HFONT set) { return set ? set : (HFONT)GetStockObject(DEFAULT_GUI_FONT); }
}  // namespace wa

void InitCommonControls() {}
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *icc) {
  return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
