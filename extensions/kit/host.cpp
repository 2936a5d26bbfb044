// Host windows of an extension: the host frame routes keys, lays out its bar
// and pane and cleans up; the library's own CHILDMENU class serves the bar.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit.h"

// Opens, serves and closes MDI child windows that stack a menu bar over a content pane.
// RegisterExtensionClasses has to run first: it registers the window classes and sets this height,
// which layout and OpenExtensionWindow both use. OpenExtensionWindow creates host, pane and bar in
// that order and stores the two child handles in the host's window words, where
// ExtensionHostWndProc reads them again for each message. The record belongs to the pane's window
// word and is freed when the host is destroyed.
int kitbarheight;

namespace {

ChildMenuClass kitbar;

// A window procedure receives no class state, so this adapter passes kitbar on to the shared bar
// code.
LRESULT CALLBACK KitChildMenuProc(HWND bar, UINT msg, WPARAM wp, LPARAM lp) {
  return ChildMenuProc(&kitbar, bar, msg, wp, lp);
}

HWND slot(HWND h, int word) { return h ? (HWND)GetWindowLongPtr(h, word) : nullptr; }

// A client area is measured from 0,0, so rc.bottom is its height: with 200 rows and a bar of 20,
// the pane starts at 20 and is 180 high. During creation both handles are still null and nothing
// moves.
void layout(HWND host) {
  RECT rc;
  GetClientRect(host, &rc);
  HWND bar = slot(host, WW_EXTHOST_BAR), pane = slot(host, WW_EXTHOST_PANE);
  if (bar) MoveWindow(bar, rc.left, rc.top, rc.right - rc.left, kitbarheight, TRUE);
  if (pane) MoveWindow(pane, rc.left, rc.top + kitbarheight, rc.right - rc.left, rc.bottom - kitbarheight, TRUE);
}

}  // namespace

LRESULT CALLBACK ExtensionHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp) {
  // Read once before the switch, so WM_DESTROY can clear the words and still use both handles.
  HWND bar = slot(host, WW_EXTHOST_BAR), pane = slot(host, WW_EXTHOST_PANE);
  switch (msg) {
    case WM_SETCURSOR: {
      int hit = LOWORD(lp);
      if (tev.IsTargetRunning && tev.IsTargetRunning() && (hit == HTCLIENT || hit == HTCAPTION)) {
        if (tev.CursorWait) tev.CursorWait();
        // TRUE ends the cursor handling here; the default procedure would put the class arrow
        // back.
        return TRUE;
      }
      break;
    }
    case WM_KEYDOWN:
      if (wp >= VK_F1 && wp <= VK_F12) {
        if (tev.FunctionKey) tev.FunctionKey((int)wp);
      } else if (pane) {
        SendMessage(pane, msg, wp, lp);
      }
      return 0;
    case WM_CHAR:
      if (wp == 27) {
        if (bar) SendMessage(bar, msg, wp, lp);
      } else if (pane) {
        SendMessage(pane, msg, wp, lp);
      }
      break;
    case WM_SIZE: {
      // The default MDI handling goes first, so that layout measures the client area it leaves.
      LRESULT r = DefMDIChildProc(host, msg, wp, lp);
      layout(host);
      return r;
    }
    case WM_KILLFOCUS:
      if (bar) SendMessage(bar, msg, wp, lp);
      break;
    case WM_DESTROY: {
      if (tev.MDIUpdate) tev.MDIUpdate();
      // Cleared before the children go, so a message reaching the host meanwhile finds null
      // instead of a dying window.
      SetWindowLongPtr(host, WW_EXTHOST_BAR, 0);
      SetWindowLongPtr(host, WW_EXTHOST_PANE, 0);
      if (bar) DestroyWindow(bar);
      if (pane) {
        // Fetched while the pane still exists, and freed only after DestroyWindow, so the pane's
        // own WM_DESTROY can still use the record.
        void *record = PaneRecord(pane);
        DestroyWindow(pane);
        free(record);
      }
      break;
    }
  }
  return DefMDIChildProc(host, msg, wp, lp);
}

int RegisterChildMenuClass(HINSTANCE self) {
  ChildMenuConfig cfg;
  ExtensionChildMenuConfig(&cfg, self);
  return RegisterChildMenu(&kitbar, &cfg, KitChildMenuProc);
}

void UnregisterChildMenuClass(void) { UnregisterChildMenu(&kitbar); }

HWND CreateChildMenuBar(HWND host, HMENU menu) { return CreateChildMenu(&kitbar, host, menu, 0); }

int RegisterExtensionClasses(HINSTANCE self, const ExtWindowKind *kinds, int count) {
  kitbarheight = GetSystemMetrics(SM_CYMENU);
  HICON icon = LoadIcon(self, "ICON");
  if (!icon) icon = LoadIcon(nullptr, IDI_APPLICATION);
  for (int i = 0; i < count; i++) {
    WNDCLASS pane = {};
    pane.style = CS_DBLCLKS;
    pane.lpfnWndProc = kinds[i].paneproc;
    pane.cbWndExtra = WW_EXTPANE_WORDS;
    pane.hInstance = self;
    pane.hIcon = icon;
    pane.hCursor = LoadCursor(nullptr, IDC_ARROW);
    pane.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    pane.lpszClassName = kinds[i].paneclass;
    if (!RegisterClass(&pane)) return 0;
    WNDCLASS host = pane;
    host.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    host.lpfnWndProc = ExtensionHostWndProc;
    host.cbWndExtra = WW_EXTHOST_WORDS;
    host.lpszClassName = kinds[i].hostclass;
    if (!RegisterClass(&host)) return 0;
  }
  return RegisterChildMenuClass(self);
}

void UnregisterExtensionClasses(HINSTANCE self, const ExtWindowKind *kinds, int count) {
  for (int i = 0; i < count; i++) {
    UnregisterClass(kinds[i].paneclass, self);
    UnregisterClass(kinds[i].hostclass, self);
  }
}

void *PaneRecord(HWND pane) { return (void *)GetWindowLongPtr(pane, WW_EXTPANE_RECORD); }

HWND OpenExtensionWindow(HINSTANCE self, const ExtWindowKind *kind, const char *title) {
  // A size of 0 becomes 1, because calloc may answer null for an empty block and null here has to
  // mean out of memory.
  void *record = calloc(1, kind->recordsize ? kind->recordsize : 1);
  if (!record) {
    MessageBox(nullptr, "Not enough memory to Create Window", "Error", MB_OK);
    return nullptr;
  }
  HWND mdi = tev.GetTevMDIWindow();
  MDICREATESTRUCT mc = {};
  mc.szClass = kind->hostclass;
  mc.szTitle = title;
  mc.hOwner = self;
  mc.x = mc.y = mc.cx = mc.cy = CW_USEDEFAULT;
  HWND host = (HWND)SendMessage(mdi, WM_MDICREATE, 0, (LPARAM)&mc);
  if (!host) {
    free(record);
    return nullptr;
  }
  if (tev.MDIUpdate) tev.MDIUpdate();
  RECT rc;
  GetClientRect(host, &rc);
  HWND pane = CreateWindowEx(0, kind->paneclass, "", WS_CHILD | WS_BORDER | WS_VSCROLL, rc.left,
                             rc.top + kitbarheight, rc.right - rc.left, rc.bottom - kitbarheight, host,
                             (HMENU)(INT_PTR)10000, self, nullptr);
  // The pane's creation messages arrive before this point, when PaneRecord still answers null.
  if (pane) {
    SetWindowLongPtr(pane, WW_EXTPANE_RECORD, (LONG_PTR)record);
    ShowWindow(pane, SW_SHOWNOACTIVATE);
  } else {
    // The host stays open without a pane; later uses of the handle test it for null.
    free(record);
  }
  HWND bar = CreateChildMenuBar(host, LoadMenu(self, kind->menu));
  SetWindowLongPtr(host, WW_EXTHOST_BAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, WW_EXTHOST_PANE, (LONG_PTR)pane);
  if (pane) SendMessage(pane, VM_SETFONT, (WPARAM)tev.GetTevFontObject(), (LPARAM)tev.GetTevTextColor());
  ShowWindow(host, SW_SHOWNOACTIVATE);
  UpdateWindow(host);
  SendMessage(mdi, WM_MDIACTIVATE, (WPARAM)host, 0);
  return host;
}

namespace {

struct Closing {
  const char *paneclass;
  std::vector<HWND> hosts;
};

// EnumChildWindows also visits grandchildren of the MDI client, which is how it reaches the panes;
// the parent of a pane is the host to close.
BOOL CALLBACK findone(HWND child, LPARAM lp) {
  Closing *c = (Closing *)lp;
  // Whole class names: a kind whose name begins another's is not taken.
  char name[64];
  int n = GetClassName(child, name, sizeof name);
  // A name of 63 characters fills the buffer and may have been cut, so it is not compared.
  if (n > 0 && n < (int)sizeof name - 1 && strcmp(name, c->paneclass) == 0) c->hosts.push_back(GetParent(child));
  return TRUE;
}

}  // namespace

// The host destroys its pane and bar itself (WM_DESTROY above).
void CloseExtensionWindows(const char *paneclass) {
  HWND mdi = tev.GetTevMDIWindow();
  if (!mdi) return;
  // Collected first: destroying while enumerating would skip siblings.
  Closing c{paneclass, {}};
  EnumChildWindows(mdi, findone, (LPARAM)&c);
  for (HWND host : c.hosts)
    if (IsWindow(host)) SendMessage(mdi, WM_MDIDESTROY, (WPARAM)host, 0);
}
