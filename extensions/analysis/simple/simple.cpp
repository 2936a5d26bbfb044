// cover and perf: one MDI window with a tree of the program's files and
// functions beside a percentage column and a bar column, the share of lines
// that ran (cover) or of the program's cycles (perf), and a text report of
// the same figures. Built twice from this code; SIMPLE_PERF selects perf.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frame/childmenu.h"
#include "kit.h"

#ifndef SIMPLE_PERF
// Without a definition from the build, this is cover.
#define SIMPLE_PERF 0
#endif

namespace {

// What differs between the two libraries.
struct Variant {
  const char *host, *pane, *tree, *bar;
  const char *menu, *popup;
  const char *title;
  // The filter literals hold pairs separated by null characters. The null that ends the literal
  // itself follows a last explicit one, which gives the double null that ends the dialog's list.
  const char *filter, *ext, *savetitle;
  const char *treefail;
};
#if SIMPLE_PERF
const Variant var = {"STIMEHOST", "STIMEWIN", "STTREE", "STCHILDMENU", "SPERFMENU", "SPERFPOPUP",
                     "Performance Information", "Performance Files(*.prf)\0*.prf\0All Files(*.*)\0*.*\0", "prf",
                     "Save Performance", " CANT REGITER STTREE "};
#else
const Variant var = {"SCOVERHOST", "SCOVERWIN", "SCTREE", "SCCHILDMENU", "SCOVERMENU", "SCOVERPOPUP",
                     "Coverage Information", "Coverage Files(*.cvg)\0*.cvg\0All Files(*.*)\0*.*\0", "cvg",
                     "Save Coverage", " CANT REGITER SCTREE "};
#endif

// ID_SAVE is used by both the bar and the popup, so either one reaches the same WM_COMMAND case.
// ID_PERCENT and ID_BARS tell apart two panes that share one window class.
enum { ID_SAVE = 100, ID_HEADER = 2100, ID_PERCENT = 2208, ID_BARS = 2212 };
// Host words: its record, and itself (where its bar sends commands).
enum { WW_SHOST_RECORD = WINWORD(0), WW_SHOST_SELF = WINWORD(1), WW_SHOST_WORDS = WINWORD(2) };

// The item stays null when the function has no row: its name is missing or starts with a dot, or
// its file is not shown.
struct FuncEntry {
  FunctionRecord *func;
  uint32_t lines, executed;   // cover
  uint64_t cycles;            // perf
  HTREEITEM item;
};
// The tree keeps the address of each shown entry as item data, so the vector that holds these must
// not grow or be reordered once the tree is filled.
struct FileEntry {
  FileRecord *file;
  uint32_t lines, executed;   // cover
  uint64_t cycles;            // perf: the sum of its functions
  int expanded;
  HTREEITEM item;
  std::vector<FuncEntry> funcs;
};
// Belongs to one host window, which frees it in WM_DESTROY; if the host can't be created, open()
// frees it.
struct HostRecord {
  int itemh;
  HFONT treefont;
  HWND header, tree, percent, bars, menubar;
  std::vector<FileEntry> files;
  uint64_t total;             // perf: the grand total of cycles
};

// State of the whole library, set up on attach and shared by its windows.
struct {
  HINSTANCE self;
  HWND mainwnd, mdi;
  int menuh;
  HBRUSH red;
  HMENU popup;
  // The stock tree view's own procedure, to which TreeProc passes its messages.
  WNDPROC treeproc;
  int treeclass, hostclass, paneclass;
  ChildMenuClass bar;
  void *loadcb;
} simple;

// Gives null for messages that arrive while the host is being created, since the extra window
// words start as zero. Callers have to test for it.
HostRecord *recordof(HWND host) { return host ? (HostRecord *)GetWindowLongPtr(host, WW_SHOST_RECORD) : nullptr; }

// A whole of zero gives 0 instead of a division by zero, as for perf before any run. Example: 15
// of 16 gives 93.75.
double share(uint64_t part, uint64_t whole) { return whole ? (double)part * 100.0 / (double)whole : 0.0; }
#if SIMPLE_PERF
// Files and functions are divided by the same grand total, so a file's share is the sum of its
// functions' shares.
double fileshare(const HostRecord *r, const FileEntry &f) { return share(f.cycles, r->total); }
double funcshare(const HostRecord *r, const FuncEntry &f) { return share(f.cycles, r->total); }
bool shown(const FileEntry &f) { return !f.funcs.empty(); }
#else
// Each share is taken of the entry's own lines, so a file's figure is not the sum of its
// functions'. With 10 of 10 lines run in two functions and 5 of 6 in a third, the file has 15 of
// 16, or 93.75%, and the third function 83.33%.
double fileshare(const HostRecord *, const FileEntry &f) { return share(f.executed, f.lines); }
double funcshare(const HostRecord *, const FuncEntry &f) { return share(f.executed, f.lines); }
bool shown(const FileEntry &f) { return f.lines != 0; }
#endif

// Copies the counters once, when the window is opened, so a later run does not change the figures
// of an open window. The names are still read through the record pointers.
void build(HostRecord *r) {
  for (FileRecord *file = tev.GetFileChain(); file; file = file->next) {
    FileEntry fe{file, 0, 0, 0, 0, nullptr, {}};
    // Stops at the record that has no successor, so the last record of the chain is not entered
    // and a chain of one gives no functions.
    for (FunctionRecord *fn = file->functions; fn && fn->next; fn = fn->next) {
      FuncEntry e{fn, 0, 0, fn->cycles, nullptr};
      // Lines with code: source lines and the function start, up to its end.
      for (LineRecord *l = fn->start; l && l != fn->end; l = l->next)
        if (l->kind == 0x08 || l->kind == 0x20) {
          e.lines++;
          // Only whether the line ran matters: a loop body that ran ten times still adds 1.
          if (l->count) e.executed++;
        }
      fe.lines += e.lines;
      fe.executed += e.executed;
      fe.cycles += e.cycles;
      fe.funcs.push_back(e);
    }
    // The total is complete only after the last file, so shares can't be worked out inside this
    // loop.
    r->total += fe.cycles;
    r->files.push_back(std::move(fe));
  }
}

// Erasing the background matters, because the text is drawn transparently and would otherwise pile
// up on the old figures.
void repaintpanes(HostRecord *r) {
  InvalidateRect(r->percent, nullptr, TRUE);
  InvalidateRect(r->bars, nullptr, TRUE);
}

int headerwidth(HWND header, int i) {
  HDITEM it = {};
  it.mask = HDI_WIDTH;
  SendMessage(header, HDM_GETITEM, i, (LPARAM)&it);
  return it.cxy;
}

// Lays out the tree and the panes from the header's current widths. Widths of 200, 100 and 300 put
// the tree at 0, the percentages at 200 and the bars at 300. All three get the same top, which
// lets the panes use the tree's row positions unchanged.
void columns(HWND host, HostRecord *r) {
  RECT rc, hr;
  GetClientRect(host, &rc);
  GetWindowRect(r->header, &hr);
  int top = simple.menuh + (hr.bottom - hr.top), height = rc.bottom - top + 1;
  int w0 = headerwidth(r->header, 0), w1 = headerwidth(r->header, 1), w2 = headerwidth(r->header, 2);
  MoveWindow(r->tree, 0, top, w0, height, TRUE);
  MoveWindow(r->percent, w0, top, w1, height, TRUE);
  MoveWindow(r->bars, w0 + w1, top, w2, height, TRUE);
}

void popupmenu(HWND host, HWND from, LPARAM lp) {
  // The casts to short keep negative coordinates negative.
  POINT pt = {(short)LOWORD(lp), (short)HIWORD(lp)};
  ClientToScreen(from, &pt);
  // The choice comes back to the host as WM_COMMAND, just as from the bar.
  if (simple.popup) TrackPopupMenu(simple.popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, host, nullptr);
}

void save(HWND host, HostRecord *r) {
  char name[512] = "";
  OPENFILENAME of = {};
  of.lStructSize = sizeof of;
  of.hwndOwner = host;
  of.lpstrFilter = var.filter;
  of.nFilterIndex = 1;
  of.lpstrFile = name;
  of.nMaxFile = 510;
  of.lpstrTitle = var.savetitle;
  of.lpstrDefExt = var.ext;
  // OFN_NOCHANGEDIR keeps the dialog from changing the current folder of the whole process.
  of.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetSaveFileName(&of)) return;
  FILE *fp = fopen(name, "w+");
  if (!fp) {
    MessageBox(nullptr, "Can't write ", name, MB_OK);
    return;
  }
  tev.CursorWait();
  for (const FileEntry &f : r->files) {
    // Files without a row in the tree are left out; whether a file is expanded makes no difference
    // here.
    if (!f.item) continue;
    // The width of 6 counts the point and both decimals, so 93.75 is written as 093.75 and 100 as
    // 100.00.
    fprintf(fp, "  %s   %06.2f%%\n", f.file->name, fileshare(r, f));
    for (const FuncEntry &e : f.funcs) fprintf(fp, "     %s()   %06.2f%%\n", e.func->name, funcshare(r, e));
  }
  fclose(fp);
  tev.CursorStd();
}

// One row of a pane: the share as text, or its bar in a frame.
void paintrow(HWND pane, HDC dc, const RECT &client, const RECT &row, int itemh, double pct) {
  // A row whose top edge is outside the pane is skipped whole, even if its lower part would show.
  if (row.top < client.top || row.top >= client.bottom) return;
  if (GetDlgCtrlID(pane) == ID_PERCENT) {
    char text[32];
    int n = snprintf(text, sizeof text, "   %06.2f%%", pct);
    TextOut(dc, 0, row.top, text, n);
    return;
  }
  // With a client width of 300, a row top of 16 and a row height of 16, the frame runs from 2 to
  // 296 and from 18 to 30. The inner width is 292, so 50% gives a bar 146 wide, from 3 to 149.
  int left = 2, right = client.right - 4, top = row.top + 2, bottom = row.top + itemh - 2;
  // The null brush makes Rectangle draw only the outline.
  HGDIOBJ oldbrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, oldbrush);
  if (pct > 0 && right - left > 2) {
    int inner = right - left - 2;
    int len = (int)(inner * (pct > 100 ? 100 : pct) / 100.0);
    RECT bar = {left + 1, top + 1, left + 1 + len, bottom - 1};
    FillRect(dc, &bar, simple.red);
  }
}

// Asks the tree where each row is instead of working it out, so the panes follow its scrolling and
// expansion. BeginPaint and EndPaint run even without a record; otherwise the area would stay
// invalid and WM_PAINT would keep coming.
void paintpane(HWND pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  HostRecord *r = recordof(GetParent(pane));
  if (r && r->tree) {
    RECT client;
    GetClientRect(pane, &client);
    SelectObject(dc, r->treefont ? r->treefont : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    auto rowof = [&](HTREEITEM item, RECT *rc) {
      // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it then
      // fills in. It returns zero for an item that is not visible, and that row is skipped.
      memcpy(rc, &item, sizeof item);
      return item && SendMessage(r->tree, TVM_GETITEMRECT, FALSE, (LPARAM)rc);
    };
    for (const FileEntry &f : r->files) {
      RECT rc;
      if (!f.item || !rowof(f.item, &rc)) continue;
      paintrow(pane, dc, client, rc, r->itemh, fileshare(r, f));
      if (!f.expanded) continue;
      for (const FuncEntry &e : f.funcs)
        if (e.item && rowof(e.item, &rc)) paintrow(pane, dc, client, rc, r->itemh, funcshare(r, e));
    }
  }
  EndPaint(pane, &ps);
}

LRESULT CALLBACK PaneProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: paintpane(pane); return 0;
    case WM_RBUTTONDOWN: popupmenu(GetParent(pane), pane, lp); return 0;
  }
  return DefWindowProc(pane, msg, wp, lp);
}

LRESULT CALLBACK TreeProc(HWND tree, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_RBUTTONDOWN) popupmenu(GetParent(tree), tree, lp);
  // The tree scrolls first; the panes are marked for repainting afterwards and then read the new
  // row positions.
  LRESULT result = CallWindowProc(simple.treeproc, tree, msg, wp, lp);
  if (msg == WM_VSCROLL || msg == WM_MOUSEWHEEL)
    if (HostRecord *r = recordof(GetParent(tree))) repaintpanes(r);
  return result;
}

LRESULT CALLBACK HostProc(HWND host, UINT msg, WPARAM wp, LPARAM lp) {
  HostRecord *r = recordof(host);
  switch (msg) {
    case WM_KEYDOWN:
      if (wp >= VK_F1 && wp <= VK_F12) tev.FunctionKey((int)wp);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == ID_SAVE && r) save(host, r);
      return 0;
    case WM_NOTIFY: {
      const NMHDR *n = (const NMHDR *)lp;
      if (!r || !n) break;
      if (n->hwndFrom == r->tree && n->code == TVN_ITEMEXPANDED) {
        const NMTREEVIEW *tv = (const NMTREEVIEW *)lp;
        // Only file rows carry a pointer; function rows were inserted with 0 and are passed over.
        if (FileEntry *f = (FileEntry *)tv->itemNew.lParam) f->expanded = tv->action != TVE_COLLAPSE;
        repaintpanes(r);
      } else if (n->hwndFrom == r->header && n->code == HDN_ITEMCHANGED) {
        columns(host, r);
        repaintpanes(r);
      }
      break;
    }
    case WM_SIZE:
      // Sizes also arrive during creation, before there is a record or a header.
      if (r && r->header) {
        RECT rc, hr;
        GetClientRect(host, &rc);
        GetWindowRect(r->header, &hr);
        // The header moves before columns(), which measures its height. The message then still
        // goes on to DefMDIChildProc, which needs WM_SIZE to handle maximized children.
        MoveWindow(r->header, 0, simple.menuh, rc.right, hr.bottom - hr.top, TRUE);
        if (r->menubar) MoveWindow(r->menubar, 0, 0, rc.right, simple.menuh, TRUE);
        columns(host, r);
        repaintpanes(r);
      }
      break;
    case WM_SETCURSOR:
      // Over the borders the default handling goes on, so the sizing cursors still appear. TRUE
      // stops that handling from putting the arrow back.
      if (tev.IsTargetRunning() && (LOWORD(lp) == HTCLIENT || LOWORD(lp) == HTCAPTION)) {
        tev.CursorWait();
        return TRUE;
      }
      break;
    case WM_DESTROY:
      tev.MDIUpdate();
      if (r) {
        // The panes read the record while they live: they go first.
        for (HWND child : {r->tree, r->percent, r->bars, r->header, r->menubar})
          if (child && IsWindow(child)) DestroyWindow(child);
        // The slot is cleared before the delete because the host still gets messages after
        // WM_DESTROY, and recordof() must then give null.
        SetWindowLongPtr(host, WW_SHOST_RECORD, 0);
        delete r;
      }
      break;
  }
  return DefMDIChildProc(host, msg, wp, lp);
}

HTREEITEM insert(HWND tree, HTREEITEM parent, const char *text, LPARAM data) {
  TVINSERTSTRUCT ins = {};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = (LPSTR)text;
  ins.item.lParam = data;
  return (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&ins);
}

// Takes over the record: on failure it is deleted here, otherwise the host owns it, so the caller
// must not use it afterwards.
HWND open(HostRecord *r) {
  MDICREATESTRUCT mc = {};
  mc.szClass = var.host;
  mc.szTitle = var.title;
  mc.hOwner = simple.self;
  mc.x = mc.y = mc.cx = mc.cy = CW_USEDEFAULT;
  HWND host = (HWND)SendMessage(simple.mdi, WM_MDICREATE, 0, (LPARAM)&mc);
  if (!host) {
    delete r;
    return nullptr;
  }
  // Stored before any child is created, because the children's notifications and painting look the
  // record up through the host.
  SetWindowLongPtr(host, WW_SHOST_RECORD, (LONG_PTR)r);
  SetWindowLongPtr(host, WW_SHOST_SELF, (LONG_PTR)host);
  tev.MDIUpdate();
  RECT rc;
  GetClientRect(host, &rc);
  int w = rc.right - rc.left;
  // The header: "Object", "Percent", "Graphics" over a third, a sixth, a half.
  r->header = CreateWindowEx(0, "SysHeader32", "", WS_CHILD | WS_VISIBLE | WS_BORDER | HDS_BUTTONS, 0, simple.menuh, w,
                             20, host, (HMENU)(INT_PTR)ID_HEADER, simple.self, nullptr);
  SendMessage(r->header, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
  const char *names[3] = {"Object", "Percent", "Graphics"};
  int widths[3] = {w / 3, w / 6, w / 2};
  for (int i = 0; i < 3; i++) {
    HDITEM it = {};
    it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    it.pszText = (LPSTR)names[i];
    it.cxy = widths[i];
    it.fmt = HDF_LEFT | HDF_STRING;
    SendMessage(r->header, HDM_INSERTITEM, i, (LPARAM)&it);
  }
  RECT area = {0, simple.menuh, w, rc.bottom};
  WINDOWPOS wpos;
  HDLAYOUT layout = {&area, &wpos};
  // The header control proposes its own height; 20 stands in if it doesn't answer. The 5 pixels
  // added below must match the top used for the tree and panes.
  int hh = SendMessage(r->header, HDM_LAYOUT, 0, (LPARAM)&layout) ? wpos.cy : 20;
  MoveWindow(r->header, 0, simple.menuh, w, hh + 5, TRUE);
  HMENU menu = LoadMenu(simple.self, var.menu);
  if (!menu) MessageBox(nullptr, "CANT LOAD MENU ", "CANT LOAD MENU ", MB_OK);
  else r->menubar = CreateChildMenu(&simple.bar, host, menu, 0);
  int top = simple.menuh + hh + 5;
  r->tree = CreateWindowEx(0, var.tree, "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | TVS_HASBUTTONS | TVS_HASLINES |
                               TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                           0, top, w / 3, rc.bottom - top, host, nullptr, simple.self, nullptr);
  // The font stays the tree's, so it is not deleted with the record. Null means that none was set,
  // and paintpane() then takes the default GUI font.
  r->treefont = r->tree ? (HFONT)SendMessage(r->tree, WM_GETFONT, 0, 0) : nullptr;
  r->percent = CreateWindowEx(0, var.pane, "", WS_CHILD | WS_VISIBLE | WS_BORDER, w / 3, top, w / 6, rc.bottom - top,
                              host, (HMENU)(INT_PTR)ID_PERCENT, simple.self, nullptr);
  r->bars = CreateWindowEx(0, var.pane, "", WS_CHILD | WS_VISIBLE, w / 2, top, w / 2, rc.bottom - top, host,
                           (HMENU)(INT_PTR)ID_BARS, simple.self, nullptr);
  if (r->tree) {
    // A temporary row, there only to measure the height of a row, and removed before the real ones
    // go in.
    HTREEITEM dummy = insert(r->tree, TVI_ROOT, " ", 0);
    RECT ir;
    memcpy(&ir, &dummy, sizeof dummy);
    r->itemh = SendMessage(r->tree, TVM_GETITEMRECT, FALSE, (LPARAM)&ir) ? ir.bottom - ir.top : 16;
    SendMessage(r->tree, TVM_DELETEITEM, 0, (LPARAM)dummy);
    for (FileEntry &f : r->files) {
      if (!shown(f)) continue;
      // The loop runs by reference, so this is the address of the entry in the record and not of a
      // copy.
      f.item = insert(r->tree, TVI_ROOT, f.file->name, (LPARAM)&f);
      for (FuncEntry &e : f.funcs)
        if (e.func->name && e.func->name[0] != '.') e.item = insert(r->tree, f.item, e.func->name, 0);
    }
  }
  // Replaces the rough sizes given at creation with ones taken from the header.
  columns(host, r);
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
  return host;
}

BOOL CALLBACK findhost(HWND w, LPARAM lp) {
  // Longer class names are cut to 11 characters, which can't equal the host names of 10 and 9.
  char name[12];
  int n = GetClassName(w, name, sizeof name);
  if (n == (int)strlen(var.host) && strcmp(name, var.host) == 0) ((std::vector<HWND> *)lp)->push_back(w);
  return TRUE;
}

// Every window of this library in the calling thread.
std::vector<HWND> hosts() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), findhost, (LPARAM)&found);
  // The thread enumeration lists only top-level windows; MDI children have to be looked up under
  // the MDI client. The handles are collected first, so that callers don't destroy windows during
  // an enumeration.
  if (simple.mdi) EnumChildWindows(simple.mdi, findhost, (LPARAM)&found);
  return found;
}

// The windows point into the program model: they close before it goes.
void loaded(const char *, int phase) {
  if (phase != 0) return;
  for (HWND h : hosts())
    if (IsWindow(h)) SendMessage(simple.mdi, WM_MDIDESTROY, (WPARAM)h, 0);
}

const MENUITEMDEF barmenu[] = {{MF_END, ID_SAVE, "&Save"}};
// The outer entry only wraps the popup; registerclasses() takes its first submenu, since
// TrackPopupMenu needs that one.
const MENUITEMDEF popupres[] = {{MF_POPUP | MF_END, 0, "Popup"}, {MF_END, ID_SAVE, "&Save"}};

// May return false with only some of the classes registered; the caller then runs
// unregisterclasses() to undo the rest.
bool registerclasses() {
  simple.menuh = GetSystemMetrics(SM_CYMENU);
  simple.red = CreateSolidBrush(RGB(255, 0, 0));
  RegisterMenuResource(simple.self, var.menu, barmenu);
  RegisterMenuResource(simple.self, var.popup, popupres);
  if (HMENU pm = LoadMenu(simple.self, var.popup)) simple.popup = GetSubMenu(pm, 0);
  WNDCLASS tv = {};
  if (!GetClassInfo(nullptr, "SysTreeView32", &tv)) {
    MessageBox(nullptr, " CANT GET TREEVIEW ", "Error", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND);
    return false;
  }
  // Saved before the next line replaces it; otherwise TreeProc would call itself without end.
  simple.treeproc = tv.lpfnWndProc;
  tv.lpfnWndProc = TreeProc;
  tv.hInstance = simple.self;
  tv.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  tv.lpszClassName = var.tree;
  if (!(simple.treeclass = RegisterClass(&tv))) {
    MessageBox(nullptr, var.treefail, "Error", MB_OK);
    return false;
  }
  WNDCLASS wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = HostProc;
  // Room for the record and the host's own handle, zeroed by the system in each new window.
  wc.cbWndExtra = WW_SHOST_WORDS;
  wc.hInstance = simple.self;
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = var.host;
  if (!(simple.hostclass = RegisterClass(&wc))) return false;
  // The panes reuse the host's class settings, such as cursor and white background, but have no
  // extra words.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = PaneProc;
  wc.cbWndExtra = 0;
  wc.lpszClassName = var.pane;
  if (!(simple.paneclass = RegisterClass(&wc))) return false;
  ChildMenuConfig cfg;
  ExtensionChildMenuConfig(&cfg, simple.self);
  cfg.classname = var.bar;
  cfg.paneslot = WW_SHOST_SELF;
  cfg.focuspane = 0;
  // Without captures the lambda converts to a plain window procedure, which hands this library's
  // bar to the shared code.
  return RegisterChildMenu(&simple.bar, &cfg, [](HWND b, UINT m, WPARAM w, LPARAM l) {
    return ChildMenuProc(&simple.bar, b, m, w, l);
  }) != 0;
}

// Windows go before their classes, since a class in use can't be unregistered. The tests let it
// run after a registration that stopped halfway.
void unregisterclasses() {
  for (HWND h : hosts())
    if (IsWindow(h)) DestroyWindow(h);
  UnregisterChildMenu(&simple.bar);
  if (simple.paneclass) UnregisterClass(var.pane, simple.self);
  if (simple.hostclass) UnregisterClass(var.host, simple.self);
  if (simple.treeclass) UnregisterClass(var.tree, simple.self);
  // Cleared because a failed attach is followed by a detach, which runs this function again.
  simple.paneclass = simple.hostclass = simple.treeclass = 0;
  if (simple.red) DeleteObject(simple.red);
  simple.red = nullptr;
}

// Each call opens another window with fresh figures. Returns 1 if it opened, 0 if memory or the
// window was refused.
int show() {
  HostRecord *r = new (std::nothrow) HostRecord{};
  if (!r) return 0;
  build(r);
  return open(r) != nullptr;
}

}  // namespace

KIT_EXPORT BOOL DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    simple.self = self;
    HINSTANCE tevmodule = GetModuleHandle(nullptr);
    // The tev functions must be bound before the calls below. FALSE makes the load of the library
    // fail.
    if (!BindTevFuncs(tevmodule) || !BindTevDebugFuncs(tevmodule)) return FALSE;
    simple.mainwnd = tev.GetTevMainWindow();
    simple.mdi = tev.GetTevMDIWindow();
    if (!registerclasses()) {
      unregisterclasses();
      return FALSE;
    }
    simple.loadcb = tev.RegisterLoadFunction(loaded);
    return TRUE;
  }
  if (reason == DLL_PROCESS_DETACH && simple.self) {
    // Removed first, so that a load can't call into a library that is going away.
    if (simple.loadcb) tev.UnRegisterLoadFunction(simple.loadcb);
    simple.loadcb = nullptr;
    unregisterclasses();
  }
  return TRUE;
}

#if SIMPLE_PERF
KIT_EXPORT int ShowSimplePerformance(void) { return show(); }
#else
KIT_EXPORT int ShowSimpleCoverage(void) { return show(); }
#endif
