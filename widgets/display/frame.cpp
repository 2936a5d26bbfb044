// The display widgets' frame: entries, the command, the address dialog, the
// display list and windows, and the memory hook.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/contract/hookmask.h"
#include "widget.h"

namespace {

enum { ID_SYMBOL = 1000, ID_ADDRESS = 1001, ID_FIELD = 10, ID_SYMBOLS = 11 };

// One display ever opened. Nodes are never removed, and only the GUI thread
// adds them (at the head); a hook on the debugger's worker thread may walk
// the list meanwhile, so the head and each node's window are atomic.
struct WidgetNode {
  WidgetNode *next;
  uint32_t address;      // the first byte watched; the range is hooklength bytes
  void *hook;
  std::atomic<HWND> window;   // null once the window is destroyed
};

struct WidgetState {
  HWND mainwnd;
  HINSTANCE tevmodule, self;
  int bound;
  int initialised;
  int cascadex = 100, cascadey = 100;
  std::string name;   // the symbol of the display being opened; empty for a bare address
  HICON icon;
  std::atomic<WidgetNode *> nodes{nullptr};
  void *update;   // the data views' refresh callback, while a display is open
};
WidgetState widgetstate;

// Whether a store of size bytes at addr changes a byte the display watches:
// a word stored over the watched byte changes it as a byte store would.
bool watches(const WidgetNode *n, uint32_t addr, int size) {
  uint64_t start = addr, end = start + (uint32_t)(size > 0 ? size : 1);
  return start < (uint64_t)n->address + widgetkind.hooklength && n->address < end;
}

// At once on the window's own thread; from another one (a run on the
// debugger's worker thread) the layer wakes the window's thread to paint.
void repaint(HWND h) {
  InvalidateRect(h, nullptr, widgetkind.erase);
  if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) UpdateWindow(h);
}

// Every display's hook sees each store that reaches its bytes, whatever the
// store's width, and each call serves every display of the stored bytes.
void WidgetHook(uint32_t addr, int size, int, uintptr_t) {
  for (WidgetNode *n = widgetstate.nodes.load(std::memory_order_acquire); n; n = n->next) {
    HWND h = n->window.load(std::memory_order_acquire);
    if (!h || !watches(n, addr, size)) continue;
    if (widgetkind.alarm) widgetkind.alarm(n->address);
    repaint(h);
  }
}

// The debugger's own writes (mm, fill, an assignment, a memory window's
// edit) call no memory hook: every display shows memory again when the data
// views are refreshed.
void WidgetUpdate(int) {
  for (WidgetNode *n = widgetstate.nodes.load(std::memory_order_acquire); n; n = n->next)
    if (HWND h = n->window.load(std::memory_order_acquire)) repaint(h);
}

bool anyopen(void) {
  for (WidgetNode *n = widgetstate.nodes.load(std::memory_order_acquire); n; n = n->next)
    if (n->window.load(std::memory_order_acquire)) return true;
  return false;
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  for (WidgetNode *n = widgetstate.nodes.load(std::memory_order_acquire); n; n = n->next)
    if (n->window.load(std::memory_order_acquire) == h) {
      widgetkind.paint(dc, rc.right, rc.bottom, n->address);
      break;
    }
  EndPaint(h, &ps);
}

LRESULT CALLBACK WidgetWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      // The node is made before its window.
      if (WidgetNode *n = widgetstate.nodes.load(std::memory_order_acquire)) n->window.store(h);
      break;
    case WM_DESTROY:
      // Its updates end at once; the node stays.
      for (WidgetNode *n = widgetstate.nodes.load(std::memory_order_acquire); n; n = n->next)
        if (n->window.load() == h) {
          n->window.store(nullptr);
          if (n->hook) tev.UnRegisterMemHook(n->hook);
          n->hook = nullptr;
        }
      if (widgetstate.update && !anyopen()) {
        tev.UnRegisterUpdateFunction(widgetstate.update);
        widgetstate.update = nullptr;
      }
      break;
    case WM_SIZE: repaint(h); break;
    case WM_PAINT: paint(h); return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// The module's icon, resource 102: a lamp of the widget's colour on a dark
// panel.
void registericon(HINSTANCE self) {
  enum { N = 32 };
  static DWORD pixels[N * N];
  COLORREF c = widgetkind.iconcolour;
  DWORD lamp = 0xff000000u | (DWORD)GetRValue(c) << 16 | (DWORD)GetGValue(c) << 8 | GetBValue(c);
  for (int y = 0; y < N; y++)
    for (int x = 0; x < N; x++) {
      int dx = 2 * x - (N - 1), dy = 2 * y - (N - 1);
      DWORD p = 0xff303030;
      if (dx * dx + dy * dy <= 20 * 20) p = lamp;
      if (x == 0 || y == 0 || x == N - 1 || y == N - 1) p = 0xff101010;
      pixels[y * N + x] = p;
    }
  RegisterIconResource(self, MAKEINTRESOURCE(102), N, N, pixels);
}

const DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The dialog's controls are placed in proportion to its size, which the
// widgets give.
void registerdialog(HINSTANCE self) {
  short cx = widgetkind.dlgcx, cy = widgetkind.dlgcy;
  static DLGITEMTEMPLATE items[] = {
      {"BUTTON", "Symbol", ID_SYMBOL, 10, 10, 60, 10, kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0},
      {"BUTTON", "Address", ID_ADDRESS, 10, 24, 60, 10, kChild | BS_AUTORADIOBUTTON, 0},
      {"EDIT", "", ID_FIELD, 10, 42, 0, 12, kChild | WS_BORDER | ES_AUTOHSCROLL, 0},
      {"COMBOBOX", "", ID_SYMBOLS, 10, 42, 0, 0, kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 0},
      {"BUTTON", "&Ok", IDOK, 0, 0, 40, 14, kChild | BS_DEFPUSHBUTTON, 0},
  };
  items[2].cx = items[3].cx = (short)(cx - 20);
  items[3].cy = (short)(cy - 52);
  items[4].x = (short)((cx - 40) / 2);
  items[4].y = (short)(cy - 20);
  static DLGTEMPLATE dialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 40, 40, 0, 0, "Extensions",
                               nullptr, nullptr, "MS Sans Serif", 8, (int)(sizeof items / sizeof *items), items};
  dialog.cx = cx;
  dialog.cy = cy;
  RegisterDialogResource(self, widgetkind.dialog, &dialog);
}

std::string itemtext(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  std::string s((size_t)GetWindowTextLength(c) + 1, '\0');
  s.resize(GetWindowText(c, s.data(), (int)s.size()));
  return s;
}

void showfield(HWND dlg, bool address) {
  ShowWindow(GetDlgItem(dlg, ID_FIELD), address ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dlg, ID_SYMBOLS), address ? SW_HIDE : SW_SHOW);
}

INT_PTR CALLBACK WidgetDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dlg, DWLP_USER, lp);
      CheckRadioButton(dlg, ID_SYMBOL, ID_ADDRESS, ID_SYMBOL);
      if (char *list = tev.GetVarList(nullptr)) {
        for (const char *p = list; *p; p += strlen(p) + 1) SendDlgItemMessage(dlg, ID_SYMBOLS, CB_ADDSTRING, 0, (LPARAM)p);
        free(list);   // the debugger's lists are the caller's, freed with free()
      }
      SendDlgItemMessage(dlg, ID_FIELD, EM_LIMITTEXT, (WPARAM)widgetkind.addrlimit, 0);
      SetDlgItemText(dlg, ID_FIELD, widgetkind.addrinit);
      showfield(dlg, false);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case ID_SYMBOL:
        case ID_ADDRESS:
          if (HIWORD(wp) == BN_CLICKED) showfield(dlg, IsDlgButtonChecked(dlg, ID_ADDRESS) == BST_CHECKED);
          return TRUE;
        case IDOK: {
          uint32_t *address = (uint32_t *)GetWindowLongPtr(dlg, DWLP_USER);
          if (IsDlgButtonChecked(dlg, ID_ADDRESS) == BST_CHECKED) {
            std::string text = itemtext(dlg, ID_FIELD);
            if (text.empty()) return TRUE;
            *address = ParseWidgetNumber(text.c_str());
            widgetstate.name.clear();
          } else {
            HWND list = GetDlgItem(dlg, ID_SYMBOLS);
            int sel = (int)SendMessage(list, CB_GETCURSEL, 0, 0);
            if (sel < 0) return TRUE;
            std::string name((size_t)SendMessage(list, CB_GETLBTEXTLEN, (WPARAM)sel, 0) + 1, '\0');
            SendMessage(list, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)name.data());
            name.resize(strlen(name.c_str()));
            widgetstate.name = name;
            // An unknown name leaves the address the command started with.
            tev.GetVarAddress(name.c_str(), nullptr, address);
          }
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      break;
  }
  return FALSE;
}

// 1 with the address chosen (and the name buffer set), 0 when cancelled.
int WidgetAddressDialog(uint32_t *address) {
  return DialogBoxParam(widgetstate.self, widgetkind.dialog, widgetstate.mainwnd, WidgetDialogProc,
                        (LPARAM)address) == IDOK;
}

std::string format(const char *fmt, const char *name, uint32_t address) {
  int n = name ? snprintf(nullptr, 0, fmt, name, address) : snprintf(nullptr, 0, fmt, address);
  std::string s((size_t)(n > 0 ? n : 0) + 1, '\0');
  if (name) snprintf(s.data(), s.size(), fmt, name, address);
  else snprintf(s.data(), s.size(), fmt, address);
  s.resize(s.size() - 1);
  return s;
}

HWND CreateWidgetWindow(uint32_t address) {
  widgetstate.cascadex += 20;
  widgetstate.cascadey += 20;
  std::string title = widgetstate.name.empty() ? format(widgetkind.titlebare, nullptr, address)
                                               : format(widgetkind.titlesym, widgetstate.name.c_str(), address);
  HWND h = CreateWindowEx(0, widgetkind.wclass, title.c_str(), WS_OVERLAPPEDWINDOW, widgetstate.cascadex,
                          widgetstate.cascadey, widgetkind.width, widgetkind.height, nullptr, nullptr, widgetstate.self,
                          nullptr);
  if (h) ShowWindow(h, SW_SHOW);
  return h;
}

}  // namespace

HINSTANCE WidgetInstance(void) { return widgetstate.self; }

uint32_t ParseWidgetNumber(const char *text) {
  char *end;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return (uint32_t)strtoul(text + 2, &end, 16);
  if (text[0] == '0') return (uint32_t)strtoul(text, &end, 8);
  return (uint32_t)strtol(text, &end, 10);
}

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  widgetstate.mainwnd = mainwnd;
  widgetstate.tevmodule = tevmodule;
  widgetstate.self = self;
  if (widgetkind.once && widgetstate.initialised) return 1;
  if (!(widgetkind.fullbind ? BindTevFuncs(tevmodule) : BindTevFuncsShort(tevmodule))) return 0;
  if (tev.GetExecutionType() != 1) {
    MessageBox(nullptr, "Extension Requires a SIMULATION TEV", widgetkind.simcaption, MB_OK);
    return 0;
  }
  widgetstate.bound = 1;
  if (!widgetstate.initialised) {
    // Brushes, icon and dialog are the module's for its whole life.
    widgetkind.brushes();
    registericon(self);
    registerdialog(self);
  }
  WNDCLASS wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WidgetWndProc;
  wc.hInstance = self;
  wc.hIcon = LoadIcon(self, MAKEINTRESOURCE(102));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = widgetkind.wclass;
  RegisterClass(&wc);   // already there after a first start: nothing lost
  widgetstate.initialised = 1;
  return 1;
}

KIT_EXPORT int CheckExtension(const char *, int exectype) { return exectype == 1; }
KIT_EXPORT const char *GetExtensionDescription(void) { return widgetkind.description; }
KIT_EXPORT const char *GetExtensionHelp(void) { return widgetkind.help; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetCommandName(void) { return widgetkind.command; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.0a (11-JUL-2002)"; }

KIT_EXPORT int CallExtension(const char *line) {
  if (!widgetstate.bound || !line) return 0;
  widgetstate.name.clear();
  const char *p = line + strnlen(line, strlen(widgetkind.command));
  while (*p == ' ' || *p == '\t') p++;
  std::string arg(p, strcspn(p, "\r\n"));
  while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.pop_back();
  uint32_t address = 0;
  if (!arg.empty()) {
    if (tev.GetVarAddress(arg.c_str(), nullptr, &address)) widgetstate.name = arg;
    else address = ParseWidgetNumber(arg.c_str());
  } else if (!WidgetAddressDialog(&address)) {
    return 0;
  }
  WidgetNode *n = new WidgetNode{widgetstate.nodes.load(), address, nullptr, {nullptr}};
  widgetstate.nodes.store(n, std::memory_order_release);
  HWND h = CreateWidgetWindow(address);
  if (!h) return 0;   // no display, so nothing to hook
  n->window.store(h);
  n->hook = tev.RegisterMemHook(address, widgetkind.hooklength, HOOK_WRITE | HOOK_OVERLAP, 0, WidgetHook);
  if (!widgetstate.update) widgetstate.update = tev.RegisterUpdateFunction(WidgetUpdate);
  return 1;
}
