// Extension API: the frame's windows and their arrangement, the single-
// instance views, the memory windows' refresh, removing views, and buttons
// added to the button bar.
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "views/viewsvc.h"

namespace {

// The host frame of a view, or null.
HWND hostof(HWND view) { return view && IsWindow(view) ? GetParent(view) : nullptr; }

LRESULT syscommand(HWND h, int cmd) { return h ? SendMessage(h, WM_SYSCOMMAND, (WPARAM)cmd, 0) : 0; }

// A single-instance view shown or closed as asked, when its flag differs.
void display(int *flag, int show, void (*showview)(int)) {
  if (show && !*flag) {
    *flag = 1;
    showview(1);
  } else if (!show && *flag) {
    *flag = 0;
    showview(0);
  }
}

void deleteview(HWND view) {
  HWND host = hostof(view);
  if (!host) return;
  DestroyWindow(view);
  if (guiwnds.mdiclient)
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
  else
    DestroyWindow(host);
  MDIUpdate();
}

}  // namespace

extern "C" {

HWND GetTevMainWindow(void) { return guiwnds.mainwnd; }
HWND GetTevMDIWindow(void) { return guiwnds.mdiclient; }
HWND GetTevBtnBarWindow(void) { return bars.buttonbar; }
LRESULT SetTevWindow(int cmd) { return syscommand(guiwnds.mainwnd, cmd); }
LRESULT SetTevSubWindow(HWND view, int cmd) { return syscommand(hostof(view), cmd); }

int GetTevWindowsStyle(void) {
  switch (lookcfg.tilestyle) {
    case TILE_FREE: return 1;
    case TILE_CASCADE: return 2;
    case TILE_HORIZONTAL: return 3;
    case TILE_VERTICAL: return 4;
  }
  return 0;
}

void SetTevWindowsStyle(int style) {
  static const int ids[] = {TILE_FREE, TILE_CASCADE, TILE_HORIZONTAL, TILE_VERTICAL};
  if (style < 1 || style > 4) return;
  int id = ids[style - 1];
  // The Windows menu's own items do the arranging.
  if (guiwnds.mainwnd)
    SendMessage(guiwnds.mainwnd, WM_COMMAND, (WPARAM)id, 0);
  else
    lookcfg.tilestyle = id;
  HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr;
  if (!bar) return;
  for (int item = TILE_CASCADE; item <= TILE_FREE; item++)
    CheckMenuItem(bar, (UINT)item, MF_BYCOMMAND | (item == id ? MF_CHECKED : MF_UNCHECKED));
}

void DeleteSourceBrowser(HWND view) { deleteview(view); }
void DeleteFileBrowser(HWND view) { deleteview(view); }
void DeleteFunctionBrowser(HWND view) { deleteview(view); }
void DeleteMemoryBrowser(HWND view) { deleteview(view); }


void AssemblerDisplay(int show) { display(&viewflags.asmwinon, show, ShowDisassemblyWindow); }

void SetAssemblerWindow(int cmd) {
  if (viewflags.asmwinon) syscommand(hostof(guiwnds.asmwnd), cmd);
}

void RegistersDisplay(int show) {
  display(&viewflags.regwinon, show, ShowRegistersWindow);
  HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr;
  if (bar) CheckMenuItem(bar, 310, MF_BYCOMMAND | (viewflags.regwinon ? MF_CHECKED : MF_UNCHECKED));
}

void SetRegistersWindow(int cmd) {
  if (viewflags.regwinon) syscommand(hostof(guiwnds.regwnd), cmd);
}

void StackDisplay(int show) {
  if (!show != !StackWindowShown()) ShowStackWindow(show);
  UpdateStackWindow(0);
}

void SetStackWindow(int cmd) {
  if (StackWindowShown()) syscommand(hostof(guiwnds.stackwnd), cmd);
}

// Every added button sends command 1000: the frame gives it no meaning of
// its own, and an extension that adds one watches for it.
LRESULT AddButtonToBar(HINSTANCE module, const char *bitmap) {
  HWND bar = bars.buttonbar;
  if (!bar) return 0;
  HBITMAP bmp = (HBITMAP)LoadImage(module, bitmap, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT);
  if (!bmp) return 0;
  TBADDBITMAP ab{nullptr, (UINT_PTR)bmp};
  int image = (int)SendMessage(bar, TB_ADDBITMAP, 1, (LPARAM)&ab);
  if (image < 0) return 0;
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = 1000;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = TBSTYLE_CHECK;
  return SendMessage(bar, TB_ADDBUTTONS, 1, (LPARAM)&b);
}

}  // extern "C"
