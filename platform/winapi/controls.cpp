// The standard controls as window classes: BUTTON, STATIC and EDIT, and
// the colours controls take from their parents. Scroll bars live in
// scrollbar.cpp, list boxes and combo boxes in listbox.cpp.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace wa {
ATOM registersystem(const char *name, WNDPROC proc, int extra, UINT style);
LRESULT CALLBACK listboxproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK comboproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK mdiclientproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK scrollbarproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK editproc(HWND, UINT, WPARAM, LPARAM);

static DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }

// --------------------------------------------------------------- BUTTON
static void setcheck(HWND h, int check) {
  std::lock_guard<std::recursive_mutex> g(mx);
  if (WndRec *w = wndl(h)) w->button = (w->button & ~3) | (check & 3);
}
static int getbutton(HWND h) {
  std::lock_guard<std::recursive_mutex> g(mx);
  WndRec *w = wndl(h);
  return w ? w->button : 0;
}

static void buttonclick(HWND h) {
  DWORD type = styleof(h) & BS_TYPEMASK;
  int st = getbutton(h);
  switch (type) {
  case BS_AUTOCHECKBOX: setcheck(h, (st & 3) ? 0 : 1); break;
  case BS_AUTO3STATE: setcheck(h, ((st & 3) + 1) % 3); break;
  case BS_AUTORADIOBUTTON: {
    // Checking a radio button unchecks the other auto radio buttons of its group.
    HWND parent = GetParent(h);
    std::vector<HWND> kids = children(parent);
    auto at = std::find(kids.begin(), kids.end(), h);
    size_t first = at - kids.begin();
    while (first > 0 && !(styleof(kids[first]) & WS_GROUP)) first--;
    for (size_t i = first; i < kids.size(); i++) {
      if (i > first && (styleof(kids[i]) & WS_GROUP)) break;
      if ((styleof(kids[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) setcheck(kids[i], kids[i] == h);
    }
    break;
  }
  }
  notifyparent(h, BN_CLICKED);
}

LRESULT CALLBACK buttonproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD type = styleof(h) & BS_TYPEMASK;
  switch (msg) {
  case BM_GETCHECK: return getbutton(h) & 3;
  case BM_SETCHECK:
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX) setcheck(h, (int)wp);
    InvalidateRect(h, nullptr, FALSE);
    return 0;
  case BM_GETSTATE: return getbutton(h);
  case BM_SETSTATE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (WndRec *w = wndl(h)) w->button = wp ? (w->button | BST_PUSHED) : (w->button & ~BST_PUSHED);
    return 0;
  }
  case BM_SETSTYLE:
    SetWindowLongPtr(h, GWL_STYLE, (styleof(h) & ~0xFFFF) | (wp & 0xFFFF));
    if (lp) InvalidateRect(h, nullptr, TRUE);
    return 0;
  case BM_CLICK:
    if (IsWindowEnabled(h) && type != BS_GROUPBOX) buttonclick(h);
    return 0;
  case BM_GETIMAGE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    return w ? (LRESULT)w->image : 0;
  }
  case BM_SETIMAGE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    HANDLE old = w ? w->image : nullptr;
    if (w) w->image = (HANDLE)lp;
    return (LRESULT)old;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (type == BS_GROUPBOX) return 0;
    SetFocus(h);
    SetCapture(h);
    buttonproc(h, BM_SETSTATE, TRUE, 0);
    return 0;
  case WM_LBUTTONUP: {
    bool pushed = getbutton(h) & BST_PUSHED;
    ReleaseCapture();
    buttonproc(h, BM_SETSTATE, FALSE, 0);
    if (pushed && IsWindow(h)) buttonclick(h);
    return 0;
  }
  case WM_KEYDOWN:
    if (wp == VK_SPACE) buttonproc(h, BM_SETSTATE, TRUE, 0);
    return 0;
  case WM_KEYUP:
    if (wp == VK_SPACE && (getbutton(h) & BST_PUSHED)) {
      buttonproc(h, BM_SETSTATE, FALSE, 0);
      buttonclick(h);
    }
    return 0;
  case WM_SETFOCUS: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (WndRec *w = wndl(h)) w->button |= BST_FOCUS;
    return 0;
  }
  case WM_KILLFOCUS: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (WndRec *w = wndl(h)) w->button &= ~(BST_FOCUS | BST_PUSHED);
    return 0;
  }
  case WM_GETDLGCODE:
    switch (type) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    }
    return DLGC_BUTTON;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// --------------------------------------------------------------- STATIC
LRESULT CALLBACK staticproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case STM_SETICON:
  case STM_SETIMAGE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return 0;
    HANDLE old = w->image;
    w->image = (HANDLE)(msg == STM_SETICON ? wp : lp);
    return (LRESULT)old;
  }
  case STM_GETICON:
  case STM_GETIMAGE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    return w ? (LRESULT)w->image : 0;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (styleof(h) & SS_NOTIFY) notifyparent(h, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
    return 0;
  case WM_GETDLGCODE:
    return DLGC_STATIC;
  case WM_NCHITTEST:
    return (styleof(h) & SS_NOTIFY) ? HTCLIENT : -1;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// ----------------------------------------------------- control colours
HBRUSH defctlcolor(UINT msg, HDC dc) {
  // Edits and list boxes are white with window text; the rest face-coloured.
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
  if (msg == WM_CTLCOLORSCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE);
}

HBRUSH ctlcolor(HWND ctl, HDC dc, UINT msg) {
  HBRUSH b = defctlcolor(msg, dc);
  HWND parent = GetParent(ctl);
  if (!parent) return b;
  HBRUSH got = (HBRUSH)SendMessage(parent, msg, (WPARAM)dc, (LPARAM)ctl);
  return got ? got : b;
}

void registersystemclasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    registersystem("BUTTON", buttonproc, 0, CS_DBLCLKS);
    registersystem("STATIC", staticproc, 0, 0);
    registersystem("SCROLLBAR", scrollbarproc, 0, CS_DBLCLKS);
    registersystem("EDIT", editproc, 0, CS_DBLCLKS);
    registersystem("LISTBOX", listboxproc, 0, CS_DBLCLKS);
    registersystem("COMBOBOX", comboproc, 0, CS_DBLCLKS);
    registersystem("MDICLIENT", mdiclientproc, 0, 0);
    registersystem("#32770", dialogproc(), DLGWINDOWEXTRA, CS_DBLCLKS | CS_SAVEBITS);
    registercommoncontrols();
  });
}

}  // namespace wa
