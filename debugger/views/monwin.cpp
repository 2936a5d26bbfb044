// The monitor window: a tree of the monitors, refreshed after every command
// and stop, whose structures and arrays open into expansion copies, with a
// popup that formats, updates and deletes them and a Save of the tree.
#include "views/monwin.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "command/dispatch.h"
#include "command/expr.h"
#include "command/messages.h"
#include "command/montext.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"
#include "model/monitors.h"
#include "model/target.h"
#include "model/values.h"
#include "views/popups.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

namespace {

enum { PANEID = 1100, MW_REFRESH = WM_APP + 0x42, REFRESHTIMER = 1, TREEPAINTTIMER = 2, FULLGAP = 500 };

// The window's globals: one monitor window at most.
struct MonitorWindow {
  HWND host, pane, tree;
  int shown;
  int registered;       // MONWIN
  int treeregistered;   // MONTREE
  WNDPROC treeproc;     // the common tree view's own procedure
  HMENU popupmenu;      // MONPOPUP as loaded
  DWORD guithread;      // refreshes asked on another thread are posted here
  // The item of the last right click, its screen point, and what the
  // evaluation then found out of it (for Address of).
  HTREEITEM picked;
  POINT point;
  int pickerror;
  uint8_t pickstorage;
  uint32_t picktype, pickreg, pickreg2;
  // While a command file runs, a refresh is owed and follows on a timer:
  // the monitors with a row on the page within PAINTGAP ms, all of them at
  // most once per gap (four times what the last one took, at least
  // FULLGAP ms) and when the file ends. A file that adds or steps past many
  // monitors then spends next to nothing on rows nobody sees, instead of a
  // time that grows with the square of their number.
  DWORD lastrefresh, gap;
  bool owed;        // every item
  bool owedshown;   // the items on the page (the timer is due in PAINTGAP)
  // A file that adds many monitors moves the tree's scroll bars at every
  // one: the tree is painted at most every PAINTGAP ms while it runs.
  PaintGate paintgate;
};
MonitorWindow monwindow;

HTREEITEM treeinsert(HTREEITEM parent, const char *text, MonitorEntry *m, HTREEITEM after) {
  TVINSERTSTRUCT is{};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = (LPSTR)text;
  is.item.lParam = (LPARAM)m;
  return (HTREEITEM)SendMessage(monwindow.tree, TVM_INSERTITEM, 0, (LPARAM)&is);
}

void adddummy(HTREEITEM item) { treeinsert(item, "Dummy", nullptr, TVI_SORT); }

void settext(HTREEITEM item, const std::string &text) {
  TVITEM it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = (LPSTR)text.c_str();
  SendMessage(monwindow.tree, TVM_SETITEM, 0, (LPARAM)&it);
}

HTREEITEM child(HTREEITEM item) {
  return (HTREEITEM)SendMessage(monwindow.tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item);
}
HTREEITEM nextsibling(HTREEITEM item) {
  return (HTREEITEM)SendMessage(monwindow.tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item);
}

MonitorEntry *entryof(HTREEITEM item) {
  TVITEM it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  if (!item || !SendMessage(monwindow.tree, TVM_GETITEM, 0, (LPARAM)&it)) return nullptr;
  return (MonitorEntry *)it.lParam;
}

bool expanded(HTREEITEM item) {
  TVITEM it{};
  it.mask = TVIF_STATE;
  it.hItem = item;
  it.stateMask = TVIS_EXPANDED;
  return SendMessage(monwindow.tree, TVM_GETITEM, 0, (LPARAM)&it) && (it.state & TVIS_EXPANDED);
}

// The copies of an entry leave the tree with their items; the copies go too.
void deletechildren(HTREEITEM item, MonitorEntry *m) {
  while (HTREEITEM c = child(item)) SendMessage(monwindow.tree, TVM_DELETEITEM, 0, (LPARAM)c);
  if (m) freemoncopies(m);
}

void insertitem(MonitorEntry *m, HTREEITEM parent) {
  MonitorValue e;
  evalmonitor(m, e, 1);
  std::string text = monitortext(m, e, false);
  bool opens = !e.error && (monstructure(e.type) || monarray(e.type)) && !(monletter(m) == 'S' && monchararray(e.type));
  HTREEITEM item = treeinsert(parent, text.c_str(), m, TVI_LAST);
  m->item = item;
  if (item && opens) {
    adddummy(item);
    SendMessage(monwindow.tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)item);
  }
}

// A member or element names its parent in parentheses when the parent's
// expression starts with '*': (*p).a, (*pa)[0].
std::string parentexpr(const MonitorEntry *m) {
  return m->expr[0] == '*' ? "(" + std::string(m->expr) + ")" : std::string(m->expr);
}

void expand(HTREEITEM item, MonitorEntry *m) {
  if (HTREEITEM dummy = child(item)) SendMessage(monwindow.tree, TVM_DELETEITEM, 0, (LPARAM)dummy);
  MonitorValue e;
  evalmonitor(m, e, 1);
  if (e.error || !e.node) return;
  VarRecord v{};
  v.type = e.node->type;
  v.deriv = e.node->deriv;
  std::string base = parentexpr(m);
  if (monstructure(v.type)) {
    TypeDesc *d = typedescof(&v);
    for (const VarRecord *mem = d ? d->members : nullptr; mem && mem->name; mem++)
      insertitem(copymonitor(m, (base + "." + mem->name).c_str()), item);
  } else if (monarray(v.type)) {
    uint32_t n = derivword(&v, derivbase(&v));
    for (uint32_t i = 0; i < n; i++)
      insertitem(copymonitor(m, (base + "[" + std::to_string(i) + "]").c_str()), item);
  }
}

void updateitem(MonitorEntry *m);

void updatechildren(HTREEITEM item) {
  for (HTREEITEM c = child(item); c; c = nextsibling(c))
    if (MonitorEntry *cm = entryof(c)) updateitem(cm);
}

void updateitem(MonitorEntry *m) {
  HTREEITEM item = (HTREEITEM)m->item;
  if (!monwindow.shown || !item) return;
  MonitorValue e;
  evalmonitor(m, e, 1);
  std::string text = monitortext(m, e, false);
  uint32_t type = e.type;
  if (e.error) {
    // The members or elements shown below go out of scope with it: none
    // may keep showing a value of before.
    settext(item, text);
    updatechildren(item);
  } else if (monchararray(type)) {
    if (monletter(m) == 'S') {
      SendMessage(monwindow.tree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)item);
      deletechildren(item, m);
      settext(item, text);
    } else if (!expanded(item)) {
      deletechildren(item, m);
      settext(item, m->expr);
      adddummy(item);
    } else {
      settext(item, m->expr);
      updatechildren(item);
    }
  } else if (monstructure(type) || monarray(type)) {
    settext(item, m->expr);
    if (!child(item)) adddummy(item);   // it was a string or out of scope before
    if (expanded(item)) updatechildren(item);
  } else {
    settext(item, text);
  }
}

void refreshall() {
  if (monwindow.owed) KillTimer(monwindow.pane, REFRESHTIMER);
  monwindow.owed = monwindow.owedshown = false;
  DWORD now = GetTickCount();
  for (MonitorEntry *m = monstate.list; m; m = m->next) updateitem(m);
  monwindow.lastrefresh = GetTickCount();
  DWORD took = monwindow.lastrefresh - now;
  monwindow.gap = took * 4 > (DWORD)FULLGAP ? took * 4 : (DWORD)FULLGAP;
}

// The monitors with a row on the page, in order: the top-level entries of
// the rows shown (a member's row stands for its monitor).
std::vector<MonitorEntry *> shownentries() {
  std::vector<MonitorEntry *> out;
  HTREEITEM row = (HTREEITEM)SendMessage(monwindow.tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0);
  // One more than the whole rows: the part of a row at the bottom.
  int rows = (int)SendMessage(monwindow.tree, TVM_GETVISIBLECOUNT, 0, 0) + 1;
  for (int i = 0; row && i < rows; i++) {
    HTREEITEM top = row;
    while (HTREEITEM up = (HTREEITEM)SendMessage(monwindow.tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)top)) top = up;
    MonitorEntry *m = entryof(top);
    if (m && (out.empty() || out.back() != m)) out.push_back(m);
    row = (HTREEITEM)SendMessage(monwindow.tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)row);
  }
  return out;
}

// The timer of an owed refresh: everything when the gap has passed or the
// file has ended, else the page now and the rest when the gap is over.
void refreshowed() {
  DWORD since = GetTickCount() - monwindow.lastrefresh;
  if (!monwindow.owed) {
    KillTimer(monwindow.pane, REFRESHTIMER);
  } else if (cmdstate.incmdfile <= 0 || since >= monwindow.gap) {
    refreshall();
  } else {
    if (monwindow.owedshown)
      for (MonitorEntry *m : shownentries()) updateitem(m);
    monwindow.owedshown = false;
    SetTimer(monwindow.pane, REFRESHTIMER, monwindow.gap - since, nullptr);
  }
}

void setformat(MonitorEntry *m, char letter) {
  m->format = letter;
  for (MonitorEntry *c = m->expand; c; c = c->sibling) setformat(c, letter);
}

// Depth first, a tab per level, "Dummy" items left out with what is below.
void savelines(HTREEITEM item, int depth, std::string &out) {
  for (; item; item = nextsibling(item)) {
    std::vector<char> buf(256);
    TVITEM it{};
    for (;;) {
      it.mask = TVIF_TEXT;
      it.hItem = item;
      it.pszText = buf.data();
      it.cchTextMax = (int)buf.size();
      buf[0] = 0;
      SendMessage(monwindow.tree, TVM_GETITEM, 0, (LPARAM)&it);
      if (strlen(buf.data()) + 1 < buf.size()) break;
      buf.resize(buf.size() * 2);
    }
    if (!strcmp(buf.data(), "Dummy")) continue;
    out.append((size_t)depth, '\t');
    out += buf.data();
    out += '\n';
    savelines(child(item), depth + 1, out);
  }
}

void save(HWND pane) {
  if (monwindow.owed) refreshall();   // the rows off the page too
  std::string text = "\n\t\tMonitors\n\n";
  savelines(child(TVI_ROOT), 0, text);
  SaveViewText(pane, "Usage Files(*.mon)\0*.mon\0All Files(*.*)\0*.*\0", "Save Monitors", text, "mon");
}

void addressof(MonitorEntry *m) {
  if (monregister(monwindow.pickstorage)) {
    std::string text = std::string("&") + m->expr + " = " +
                       regvarname((int)monwindow.pickreg, (int)monwindow.pickreg2, basecode(monwindow.picktype),
                                  monwindow.pickstorage);
    MessageBox(guiwnds.mainwnd, text.c_str(), "Address of", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return;
  }
  std::string line = std::string("eval &") + m->expr;
  char *buf = WinitFakeIo();
  docmd(line.c_str(), 1);
  std::string out = buf ? buf : "";
  WinStopFakeIo();
  if (!out.empty()) MessageBox(guiwnds.mainwnd, out.c_str(), "Address of", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

void panecommand(HWND pane, int id) {
  if (id == 118) return save(pane);
  if (id == 353) {
    delmonitor(-1);
    return;
  }
  MonitorEntry *m = findmonitem(monwindow.picked);
  if (!m) return;
  static const struct {
    int id;
    char letter;
  } formats[] = {{344, 'c'}, {345, 'o'}, {346, 'd'}, {347, 'u'}, {348, 'x'}, {349, 'S'}, {352, 'b'}};
  for (const auto &f : formats)
    if (f.id == id) {
      setformat(m, f.letter);
      updateitem(m);
      return;
    }
  switch (id) {
  case 341: addressof(m); return;
  case 342: delmonitor(m->number); return;
  case 343:
    // The expression grows by one character at each use.
    setmonexpr(m, (std::string("&") + m->expr).c_str());
    updateitem(m);
    return;
  case 350: {
    std::string text = m->expr;
    POINT saved = popuppoint;
    popuppoint = monwindow.point;
    ShowVariableUpdateDialog(pane, text.c_str());
    popuppoint = saved;
    return;
  }
  }
}

void greyif(HMENU menu, int id, bool grey) {
  EnableMenuItem(menu, (UINT)id, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
}

void rightbutton(HWND tree, LPARAM lp, WPARAM keys) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  TVHITTESTINFO hit{};
  hit.pt = p;
  ClientToScreen(tree, &p);
  monwindow.point = p;
  HTREEITEM item = (HTREEITEM)SendMessage(tree, TVM_HITTEST, 0, (LPARAM)&hit);
  MonitorEntry *m = entryof(item);
  if (!m) return;
  monwindow.picked = item;
  if (keys & MK_SHIFT) {
    delmonitor(m->number);
    return;
  }
  MonitorValue e;
  evalmonitor(m, e, 0);
  ValueNode *node = e.node ? e.node : &e.cell;
  monwindow.pickerror = e.error;
  monwindow.pickstorage = node->storage;
  monwindow.picktype = node->type;
  monwindow.pickreg = node->address;
  monwindow.pickreg2 = node->value2;
  HMENU menu = monwindow.popupmenu ? GetSubMenu(monwindow.popupmenu, 0) : nullptr;
  if (!menu) return;
  bool none = e.error || !node->storage;
  bool aggregate = monstructure(e.type) || monarray(e.type);
  greyif(menu, 353, !monstate.list);
  greyif(menu, 350, none || aggregate);
  greyif(menu, 343, none || aggregate);
  greyif(menu, 341, none);
  greyif(menu, 342, m->number == 0);
  greyif(menu, 349, m->unit || !isderived(e.type) || basecode(e.type) > 10);
  EnableMenuItem(menu, 2, MF_BYPOSITION | (monstructure(e.type) ? MF_GRAYED : MF_ENABLED));
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, monwindow.pane, nullptr);
}

LRESULT CALLBACK MonitorTreeProc(HWND tree, UINT msg, WPARAM wp, LPARAM lp) {
  // A quick second press is a double click: the right button all the same.
  if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) {
    rightbutton(tree, lp, wp);
    return 0;
  }
  if ((msg == WM_PAINT || msg == WM_NCPAINT) &&
      PutOffPaint(monwindow.paintgate, tree, msg, cmdstate.incmdfile > 0, TREEPAINTTIMER))
    return 0;
  if (msg == WM_TIMER && wp == TREEPAINTTIMER) {
    RepaintOwed(monwindow.paintgate, tree, TREEPAINTTIMER, 0);
    return 0;
  }
  return CallWindowProc(monwindow.treeproc, tree, msg, wp, lp);
}

void panegone(HWND pane) {
  // The copies go with their items, whatever was open; the items go all at
  // once (one by one from the first would move all the others each time).
  for (MonitorEntry *m = monstate.list; m; m = m->next) {
    freemoncopies(m);
    m->item = nullptr;
  }
  if (monwindow.tree) SendMessage(monwindow.tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  KeepHostRect(GetParent(pane), &lookcfg.monrect);
  monwindow.host = monwindow.pane = monwindow.tree = nullptr;
  monwindow.shown = 0;
  monwindow.owed = monwindow.owedshown = false;
  monwindow.picked = nullptr;
  guiwnds.monwnd = nullptr;
  mainlink.checkbutton(340, 0);
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr) CheckMenuItem(bar, 340, MF_BYCOMMAND | MF_UNCHECKED);
}

LRESULT CALLBACK MonitorWindowProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_SIZE:
    if (monwindow.tree && pane == monwindow.pane) MoveWindow(monwindow.tree, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    return 0;
  case WM_NOTIFY: {
    NMHDR *hdr = (NMHDR *)lp;
    if (hdr && hdr->hwndFrom == monwindow.tree && hdr->code == TVN_ITEMEXPANDING) {
      NMTREEVIEW *nm = (NMTREEVIEW *)lp;
      HTREEITEM item = nm->itemNew.hItem;
      MonitorEntry *m = (MonitorEntry *)nm->itemNew.lParam;
      if (!m) return 0;
      if (nm->action == TVE_COLLAPSE) {
        deletechildren(item, m);
        adddummy(item);
      } else if (nm->action == TVE_EXPAND) {
        expand(item, m);
      }
      return 0;
    }
    break;
  }
  case WM_COMMAND:
    panecommand(pane, LOWORD(wp));
    return 0;
  case MW_REFRESH:
    UpdateMonitorItems();
    return 0;
  case WM_TIMER:
    if (wp != REFRESHTIMER) break;
    refreshowed();
    return 0;
  case WM_DESTROY:
    if (pane == monwindow.pane) panegone(pane);
    break;
  }
  return DefWindowProc(pane, msg, wp, lp);
}

int windowopen(void) { return monwindow.shown; }
void createwindow(void) { ShowMonitorWindow(1); }

}  // namespace

std::string MonitorText(MonitorEntry *entry) {
  MonitorValue e;
  evalmonitor(entry, e, 1);
  return monitortext(entry, e, false);
}

HWND ShowMonitorWindow(int show) {
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
    CheckMenuItem(bar, 340, MF_BYCOMMAND | (show ? MF_CHECKED : MF_UNCHECKED));
  if (!show) {
    CloseMonitorWindow();
    mainlink.checkbutton(340, 0);
    return nullptr;
  }
  if (monwindow.pane) return monwindow.pane;
  HWND host = CreateViewHost("MONHOST", "Monitors", &lookcfg.monrect);
  if (!host) return nullptr;
  MDIUpdate();
  HWND pane = CreateWindowEx(0, "MONWIN", nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)PANEID, FrameInstance(), nullptr);
  if (!pane) {
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    return nullptr;
  }
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), "MON_MENU"), 0);
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, WW_HOST_PANE0, (LONG_PTR)pane);
  SetWindowLongPtr(host, WW_HOST_PANE1, 0);
  monwindow.host = host;
  monwindow.pane = guiwnds.monwnd = pane;
  monwindow.guithread = GetCurrentThreadId();
  monwindow.paintgate = PaintGate{};
  LayoutHost(host);
  ShowWindow(pane, SW_SHOW);
  mainlink.checkbutton(340, 1);
  monwindow.shown = 1;
  RECT rc{};
  GetClientRect(pane, &rc);
  monwindow.tree = CreateWindowEx(0, "MONTREE", "Tree View",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | TVS_HASBUTTONS | TVS_LINESATROOT |
                                      TVS_SHOWSELALWAYS,
                                  0, 0, rc.right, rc.bottom, pane, nullptr, FrameInstance(), nullptr);
  ShowWindow(host, SW_SHOW);
  SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
  if (!monwindow.tree) {
    puterr("CAN'T CREATE VARIABLE TREE WINDOW ", nullptr);
    return nullptr;
  }
  SetMonitorFont();
  InsertMonitorItems(nullptr);
  UpdateWindow(pane);
  return pane;
}

void InsertMonitorItems(MonitorEntry *entry) {
  if (!monwindow.tree) return;
  if (entry) return insertitem(entry, TVI_ROOT);
  for (MonitorEntry *m = monstate.list; m; m = m->next) insertitem(m, TVI_ROOT);
}

void UpdateMonitorItems(void) {
  if (!monwindow.shown || !monwindow.tree) return;
  // The end of a run on the worker thread: the GUI thread refreshes.
  if (monwindow.guithread && GetCurrentThreadId() != monwindow.guithread) {
    PostMessage(monwindow.pane, MW_REFRESH, 0, 0);
    return;
  }
  if (cmdstate.incmdfile > 0) {
    // A timer already due for the page is left alone: set again at every
    // command it would never come.
    if (!monwindow.owedshown) SetTimer(monwindow.pane, REFRESHTIMER, PAINTGAP, nullptr);
    monwindow.owed = monwindow.owedshown = true;
    return;
  }
  refreshall();
}

void FlushMonitorItems(void) {
  if (monwindow.tree && (monwindow.paintgate.owed || monwindow.paintgate.owedframe))
    RepaintOwed(monwindow.paintgate, monwindow.tree, TREEPAINTTIMER, RDW_UPDATENOW);
  if (monwindow.owed) refreshall();
}

void DeleteMonitorItem(MonitorEntry *entry) {
  if (!entry || !monwindow.tree || !entry->item) return;
  HTREEITEM item = (HTREEITEM)entry->item;
  deletechildren(item, entry);
  SendMessage(monwindow.tree, TVM_DELETEITEM, 0, (LPARAM)item);
  entry->item = nullptr;
}

void SetMonitorFont(void) {
  if (viewprobe) viewprobe("font", "monitor");
  if (!monwindow.tree) return;
  SendMessage(monwindow.tree, WM_SETFONT, (WPARAM)lookcfg.fonts[FONT_MON].font, TRUE);
  InvalidateRect(monwindow.tree, nullptr, TRUE);
}

void CloseMonitorWindow(void) {
  HWND host = monwindow.host;
  if (!host || !IsWindow(host)) return;
  if (guiwnds.mdiclient)
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
  else
    DestroyWindow(host);
  monwindow.pane = monwindow.host = monwindow.tree = nullptr;
  monwindow.shown = 0;
  guiwnds.monwnd = nullptr;
}

int AddMonitorWindowClass(void) {
  HINSTANCE inst = FrameInstance();
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, WC_TREEVIEW, &wc)) {
    ViewClassFatal(" CANT GET TREEVIEW ", 2);
    return 0;
  }
  monwindow.treeproc = wc.lpfnWndProc;
  wc.hInstance = inst;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = "MONTREE";
  wc.lpfnWndProc = MonitorTreeProc;
  if (!RegisterClass(&wc)) {
    ViewClassFatal(" CANT REGISTER MONTREE ", 3);
    return 0;
  }
  monwindow.treeregistered = 1;
  if (!RegisterPaneClass("MONWIN", MonitorWindowProc, "MONIcon", CS_HREDRAW | CS_VREDRAW)) return 0;
  monwindow.registered = 1;
  monwindow.popupmenu = LoadMenu(inst, "MONPOPUP");
  monviews.windowopen = windowopen;
  monviews.createwindow = createwindow;
  monviews.insertitems = InsertMonitorItems;
  monviews.removeitem = DeleteMonitorItem;
  monviews.updateitems = UpdateMonitorItems;
  monviews.flushitems = FlushMonitorItems;
  return 1;
}

void RemoveMonitorWindowClass(void) {
  CloseMonitorWindow();
  monviews.windowopen = nullptr;
  monviews.createwindow = nullptr;
  monviews.insertitems = nullptr;
  monviews.removeitem = nullptr;
  monviews.updateitems = nullptr;
  monviews.flushitems = nullptr;
  if (monwindow.popupmenu) DestroyMenu(monwindow.popupmenu);
  monwindow.popupmenu = nullptr;
  if (monwindow.registered) UnregisterClass("MONWIN", FrameInstance());
  if (monwindow.treeregistered) UnregisterClass("MONTREE", FrameInstance());
  monwindow.registered = monwindow.treeregistered = 0;
}
