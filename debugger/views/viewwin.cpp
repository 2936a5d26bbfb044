// Hosts, places, saving and printing of the single-instance views.
#include "views/viewwin.h"

#include <cstdio>

#include "command/messages.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"

namespace {

// Gives the single-instance views their common window and output work. CreateViewHost and
// KeepHostRect are a pair: one stores a host's place relative to the MDI client, the other opens a
// host there again. Panes and menu bars are found through window words, which RegisterPaneClass
// reserves for the panes. Text goes out either through a file dialog into WriteViewText or line by
// line through a callback to the printer.
const DWORD HOSTSTYLE = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

struct PrintSource {
  const std::vector<std::string> *lines;
  size_t next;
};

// With two lines the calls answer the first, the second, then null for as long as first is 0. The
// pointer belongs to the caller's vector, which must not change while printing.
const char *nextline(int first, void *arg, void *) {
  PrintSource *p = (PrintSource *)arg;
  if (first) p->next = 0;
  if (p->next >= p->lines->size()) return nullptr;
  return (*p->lines)[p->next++].c_str();
}

}  // namespace

HWND CreateViewHost(const char *cls, const char *title, const RECT *saved) {
  if (!guiwnds.mdiclient) return nullptr;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
  // A saved place counts only in free tiling, when it is set and has a positive size; otherwise
  // all four values stay at the default. A rectangle 10, 20, 310, 220 gives a host of 300 by 200
  // at 10, 20.
  if (saved && lookcfg.tilestyle == TILE_FREE && saved->left != RECT_UNSET && saved->right > saved->left &&
      saved->bottom > saved->top)
    x = saved->left, y = saved->top, cx = saved->right - saved->left, cy = saved->bottom - saved->top;
  MDICREATESTRUCT mc{cls, title, FrameInstance(), x, y, cx, cy, HOSTSTYLE, 0};
  return (HWND)SendMessage(guiwnds.mdiclient, WM_MDICREATE, 0, (LPARAM)&mc);
}

void DestroyHostPanes(HWND host) {
  for (int i = 0; i < 2; i++) {
    HWND p = (HWND)GetWindowLongPtr(host, i ? WW_HOST_PANE1 : WW_HOST_PANE0);
    if (!p) continue;
    // The menu bar goes first, because its handle can be read only while the pane exists. Clearing
    // the host's word afterwards lets a second call skip the pane.
    if (HWND bar = (HWND)GetWindowLongPtr(p, WW_PANE_MENUBAR)) DestroyWindow(bar);
    DestroyWindow(p);
    SetWindowLongPtr(host, i ? WW_HOST_PANE1 : WW_HOST_PANE0, 0);
  }
}

void KeepHostRect(HWND host, RECT *saved) {
  if (!host || !guiwnds.mdiclient || !saved) return;
  RECT r, c;
  // Both rectangles are in screen coordinates. With the client at 100, 50, a host at 111, 71, 411,
  // 271 is kept as 10, 20, 310, 220; the 1 comes off every edge, so the size stays.
  GetWindowRect(host, &r);
  GetWindowRect(guiwnds.mdiclient, &c);
  *saved = RECT{r.left - c.left - 1, r.top - c.top - 1, r.right - c.left - 1, r.bottom - c.top - 1};
}

int SaveViewText(HWND owner, const char *filter, const char *title, const std::string &text, const char *defext) {
  char name[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = 510;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defext;
  // Without OFN_NOCHANGEDIR, browsing in the dialog could change the current directory, and
  // relative paths would then lead elsewhere.
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetSaveFileName(&ofn)) return 0;
  WriteViewText(name, text);
  // 1 means that a name was chosen; a failed write is reported by WriteViewText itself.
  return 1;
}

int WriteViewText(const char *name, const std::string &text) {
  FILE *f = fopen(name, "w");
  if (!f) {
    puterr("Can't write ", name, nullptr);
    return 0;
  }
  CursorWait();
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered data may reach the disk only at the close, so a full disk can show up here after
  // fwrite has succeeded.
  if (fclose(f) != 0) ok = false;
  CursorStd();
  // A file cut short is no saved text.
  if (!ok) {
    remove(name);
    puterr("Can't write ", name, nullptr);
  }
  return ok;
}

void PrintViewLines(const char *title, const std::vector<std::string> &lines) {
  PrintSource source{&lines, 0};
  TevPrintFile(title, nextline, &source, nullptr);
}

ATOM RegisterPaneClass(const char *name, WNDPROC proc, const char *icon, UINT style) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS | style;
  wc.lpfnWndProc = proc;
  // Without these extra bytes the pane's window words could be neither set nor read.
  wc.cbWndExtra = WW_PANE_WORDS;
  wc.hInstance = FrameInstance();
  wc.hIcon = LoadIcon(FrameInstance(), icon);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = name;
  return RegisterClass(&wc);
}

void ViewClassFatal(const char *text, int code) {
  // The box has no owner window, so it also works before the main window exists.
  MessageBox(nullptr, text, "Error", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND);
  ExitDebugger(code);
}
