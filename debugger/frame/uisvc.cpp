// Interface services that many parts use: the switch between running and
// stopped, the menus after a load, cursors, the beep, the popups of labels
// and assembler symbols, the 3D frame, the web page and the dialog help.
#include <string>

#include "command/runstate.h"
#include "model/callbacks.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"

int programloaded;
const EngineSymbol *popupsymbol;
WORD dlghelpid;

namespace {

// Menu-bar positions of the main menu.
enum { M_FILE = 0, M_EVENTS = 1, M_BROWSE = 2, M_DEBUG = 3, M_SETUP = 4, M_SHOW = 6, M_WINDOWS = 7 };

HCURSOR waitcursor() { return lookcfg.wait ? lookcfg.wait : LoadCursor(nullptr, IDC_APPSTARTING); }
HCURSOR arrowcursor() { return lookcfg.arrow ? lookcfg.arrow : LoadCursor(nullptr, IDC_ARROW); }

void enablepos(HMENU menu, int pos, UINT how) {
  if (menu) EnableMenuItem(menu, pos, MF_BYPOSITION | how);
}

HCURSOR savedcursor;

}  // namespace

int SetRunState(int running, int flag) {
  (void)flag;
  CallStatusFunctions(running);
  // On the thread of the run, as the status callbacks.
  if (running)
    mainlink.animationrunning();
  else
    mainlink.animationstopped();
  // The worker thread of "start" changes no window: the frame's own thread
  // greys and restores the interface when it takes the message.
  HWND main = guiwnds.mainwnd;
  if (main && GetWindowThreadProcessId(main, nullptr) != GetCurrentThreadId()) {
    PostMessage(main, MAINMSG_RUNSTATE, running, 0);
    return 0;
  }
  ApplyRunState(running);
  return viewlinks.pump();
}

void ApplyRunState(int running) {
  HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr;
  UINT how = running ? MF_GRAYED : MF_ENABLED;
  if (bar) {
    enablepos(bar, M_DEBUG, how);
    enablepos(bar, M_FILE, how);
    // The command window's item stays usable while that window is open.
    if (!running || !guiwnds.cmdwnd) EnableMenuItem(bar, 300, MF_BYCOMMAND | how);
    HMENU setup = GetSubMenu(bar, M_SETUP);
    for (int pos : {7, 0}) enablepos(setup, pos, how);
    HMENU events = GetSubMenu(bar, M_EVENTS);
    for (int pos : {2, 3}) enablepos(events, pos, how);
    HMENU browse = GetSubMenu(bar, M_BROWSE);
    for (int pos : {10, 12}) enablepos(browse, pos, how);
    HMENU show = GetSubMenu(bar, M_SHOW);
    for (int pos : {7, 3, 2}) enablepos(show, pos, how);
  }
  for (int pos : {1, 2, 3}) enablepos(guiwnds.varpopup, pos, how);
  mainlink.runbuttons(running);
  viewlinks.memoryrunning(running);
  SetCursor(running ? waitcursor() : arrowcursor());
  if (bar) DrawMenuBar(guiwnds.mainwnd);
}

void EnableProgramMenus(int loaded) {
  programloaded = loaded;
  HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr;
  if (!bar) return;
  UINT how = loaded ? MF_ENABLED : MF_GRAYED;
  enablepos(bar, M_BROWSE, how);
  enablepos(bar, M_SHOW, how);
  enablepos(bar, M_WINDOWS, MF_ENABLED);
  DrawMenuBar(guiwnds.mainwnd);
}

extern "C" HCURSOR CursorWait(void) {
  HCURSOR wait = waitcursor();
  HCURSOR cur = GetCursor();
  if (cur == wait) return wait;
  savedcursor = cur;
  SetCursor(wait);
  return wait;
}

extern "C" HCURSOR CursorStd(void) {
  HCURSOR back = savedcursor ? savedcursor : arrowcursor();
  savedcursor = nullptr;
  return SetCursor(back);
}

extern "C" int MDIUpdate(void) {
  if (!guiwnds.mdiclient) return 0;
  if (lookcfg.tilestyle == TILE_HORIZONTAL)
    return (int)SendMessage(guiwnds.mdiclient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
  if (lookcfg.tilestyle == TILE_VERTICAL) return (int)SendMessage(guiwnds.mdiclient, WM_MDITILE, MDITILE_VERTICAL, 0);
  return 0;
}

void ErrorBeep(void) { MessageBeep((UINT)-1); }

namespace {

void trackpopup(HMENU menu, UINT item, HWND window, int x, int y, const char *name) {
  if (!menu) return;
  std::string text = std::string("Address &of ") + (name ? name : "");
  ModifyMenu(menu, item, MF_BYCOMMAND | MF_STRING, item, text.c_str());
  POINT p{x, y};
  ClientToScreen(window, &p);
  TrackPopupMenu(menu, TPM_LEFTBUTTON, p.x, p.y, 0, window, nullptr);
}

// The default value of HKEY_CLASSES_ROOT http\shell\open\command, or "".
std::string browsercommand() {
  static const char *const keys[] = {"http", "shell", "open", "command"};
  HKEY key = HKEY_CLASSES_ROOT;
  for (const char *k : keys) {
    HKEY sub;
    LONG r = RegOpenKeyEx(key, k, 0, KEY_ALL_ACCESS, &sub);
    if (key != HKEY_CLASSES_ROOT) RegCloseKey(key);
    if (r != ERROR_SUCCESS) return "";
    key = sub;
  }
  char cmd[1024] = "";
  DWORD size = sizeof cmd - 1;
  LONG r = RegQueryValueEx(key, nullptr, nullptr, nullptr, (LPBYTE)cmd, &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return "";
  cmd[sizeof cmd - 1] = 0;
  return cmd;
}

}  // namespace

void ShowLabelPopup(HWND window, int x, int y, const char *label) {
  trackpopup(guiwnds.lblpopup, 960, window, x, y, label);
}

void ShowAsmPopup(HWND window, int x, int y, const EngineSymbol *symbol) {
  popupsymbol = symbol;
  trackpopup(guiwnds.asmpopup, 920, window, x, y, symbol ? symbol->name : "");
}

void DrawFrame3D(HDC dc, const RECT *r, int sunken) {
  // Made for each frame: pens kept across calls would outlive a reset of the layer.
  HPEN grey = CreatePen(PS_SOLID, 1, 0x606060);
  HPEN white = CreatePen(PS_SOLID, 1, 0xffffff);
  HPEN lefttop = sunken ? grey : white, rightbottom = sunken ? white : grey;
  HGDIOBJ old = SelectObject(dc, lefttop);
  MoveToEx(dc, r->left - 1, r->bottom, nullptr);
  LineTo(dc, r->left - 1, r->top - 1);
  LineTo(dc, r->right, r->top - 1);
  SelectObject(dc, rightbottom);
  LineTo(dc, r->right, r->bottom);
  LineTo(dc, r->left - 1, r->bottom);
  SelectObject(dc, old);
  DeleteObject(grey);
  DeleteObject(white);
}

void ShowWebPage(void) {
  static const char *const pages[] = {"https://tqsuite.example/", "https://tqsuite.example/fr/",
                                      "https://tqsuite.example/de/"};
  int country = (int)GetProfileInt("intl", "iCountry", -1);
  const char *page = pages[country == 33 ? 1 : country == 49 ? 2 : 0];
  // The browser command is the one the system registers for "http"; without
  // one the address is shown, so that a person can still go there.
  std::string command = browsercommand();
  if (!command.empty()) {
    size_t dash = command.rfind('-');
    if (dash != std::string::npos) command.erase(dash);
    command += page;
    if (WinExec(command.c_str(), SW_SHOWNORMAL) > 31) return;
  }
  std::string text = std::string("No web browser was found. The web site is at\n") + page;
  MessageBox(guiwnds.mainwnd, text.c_str(), "Web Site", MB_OK | MB_ICONINFORMATION);
}

WORD EnterDialogHelp(WORD id) {
  WORD saved = dlghelpid;
  dlghelpid = id;
  return saved;
}

void LeaveDialogHelp(WORD saved) { dlghelpid = saved; }
