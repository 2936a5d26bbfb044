// The aggregate windows: the structure, union or array result of an
// evaluation as a tree of its members and elements, in the variable trees'
// item engine with the location-first layout. Each member item owns its
// record copy, so that a format chosen here stays with that item. The run
// loop's event check expires the windows after every instruction.
#include "views/aggwin.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "command/expr.h"
#include "command/messages.h"
#include "frame/childmenu.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "model/hooks.h"
#include "model/program.h"
#include "model/valfmt.h"
#include "views/varitems.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

namespace {

enum { PANEID = 1100, AW_EXPIRE = WM_APP + 0x43 };
enum : uint8_t { AGG_AUTOREMOVE = 0x80, AGG_FROZEN = 0x40 };

// A member, element or the value itself as one item shows it: a copy of the
// record head with its own name, derivation words and format.
struct MemberRecord {
  VarRecord rec{};
  std::string name;               // the name, its NUL and the byte after it
  std::vector<DerivWord> deriv;   // the root's own words (members share their type's)
  ~MemberRecord() { free(rec.format); }
};

}  // namespace

// One aggregate window, held in the item engine's pane record (its user
// word); the pane's WW_PANE_STATE is that pane record.
struct AggregateViewState {
  uint8_t flags;               // AGG_AUTOREMOVE, AGG_FROZEN
  VarPaneState *items;         // labels, values, formats, popup and update
  HTREEITEM root;              // where the value's item goes
  HWND tree;
  std::unordered_map<const VarItem *, std::unique_ptr<MemberRecord>> records;
};

namespace {

// What all aggregate windows share.
struct AggregateWindows {
  int registered;              // STRUCTWIN
  int treeregistered;          // STRUCTTREE
  HMENU datapopup;             // DATAPOPUP as loaded: its "Data" popup
  DWORD guithread;
  int count;                   // windows open
  // Windows that the next instruction removes or freezes: the run loop's
  // check returns at once while there are none.
  std::atomic<int> fresh{0};
  std::atomic<int> due{0};     // the worker thread asked for an expiry
  std::atomic<HWND> anchor{nullptr};   // a pane that takes the worker's request
};
AggregateWindows aggwindows;

AggregateViewState *aggstate(HWND pane) {
  VarPaneState *s = VariablePaneOf(pane);
  return s ? (AggregateViewState *)s->user : nullptr;
}

bool isaggpane(HWND h) {
  char cls[16] = "";
  return h && GetClassName(h, cls, sizeof cls) && !strcmp(cls, "STRUCTWIN");
}

std::vector<HWND> aggregatepanes(HWND except = nullptr) {
  std::vector<HWND> panes;
  if (!guiwnds.mdiclient) return panes;
  for (HWND h = GetWindow(guiwnds.mdiclient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    HWND p = (HWND)GetWindowLongPtr(h, WW_HOST_PANE0);
    if (p != except && isaggpane(p) && aggstate(p)) panes.push_back(p);
  }
  return panes;
}

void setbartext(HWND pane, const char *text) {
  if (HWND bar = (HWND)GetWindowLongPtr(pane, WW_PANE_MENUBAR)) SetChildMenuText(bar, text);
}

const char *letterformat(int letter) {
  switch (letter) {
  case 'c': case 'C': return "%ac";
  case 'b': return "0b%z";
  case 'o': return "0%ol";
  case 'd': return "%l";
  case 'u': return "%ul";
  case 'x': case 'h': return "0x%hl";
  case 's': case 'S': return "%p";
  }
  return nullptr;
}

// The item of a record copy at an address, read with a class; the window
// keeps the copy while the item lives.
HTREEITEM insertmember(AggregateViewState *a, HTREEITEM parent, std::unique_ptr<MemberRecord> m, uint32_t addr,
                       int32_t cls) {
  HTREEITEM item = InsertVariableRecord(a->items, parent, &m->rec, addr, cls, TVI_SORT);
  if (VarItem *it = item ? VariableItemData(a->tree, item) : nullptr) a->records[it] = std::move(m);
  return item;
}

void setname(MemberRecord *m, const std::string &name, uint8_t after) {
  m->name = name;
  m->name.push_back('\0');
  m->name.push_back((char)after);
  m->rec.name = &m->name[0];
}

// The members of an opened structure or union, each a copy of its record
// with the parent's format.
void expandstructure(AggregateViewState *a, HTREEITEM item, VarItem *it) {
  DeleteVariableChildren(a->tree, item);
  TypeDesc *d = typedescof(it->rec);
  for (const VarRecord *mem = d ? d->members : nullptr; mem && mem->name; mem++) {
    std::unique_ptr<MemberRecord> m(new (std::nothrow) MemberRecord);
    if (!m) return;
    m->rec = *mem;
    m->rec.format = nullptr;
    SetVariableFormat(&m->rec, it->rec->format);
    setname(m.get(), mem->name, mem->cls);
    insertmember(a, item, std::move(m), it->addr + (uint32_t)mem->value, DT_SC_MEMBER);
  }
}

LRESULT notify(HWND pane, NMHDR *hdr) {
  VarPaneState *s = VariablePaneOf(pane);
  AggregateViewState *a = aggstate(pane);
  if (!s || !a || !hdr || hdr->hwndFrom != a->tree) return 0;
  NMTREEVIEW *nm = (NMTREEVIEW *)hdr;
  if (hdr->code == TVN_DELETEITEM) a->records.erase((const VarItem *)nm->itemOld.lParam);
  if (hdr->code == TVN_ITEMEXPANDING && nm->action == TVE_EXPAND) {
    VarItem *it = (VarItem *)nm->itemNew.lParam;
    uint32_t type = it ? it->rec->type : 0;
    if (type == DT_TC_STRUCT || type == DT_TC_UNION) {
      expandstructure(a, nm->itemNew.hItem, it);
      return 0;
    }
  }
  LRESULT result = 0;
  VariableTreeNotify(s, hdr, &result);
  return result;
}

void command(HWND pane, int id) {
  VarPaneState *s = VariablePaneOf(pane);
  AggregateViewState *a = aggstate(pane);
  if (!s || !a) return;
  if (id == 147) {
    a->flags |= AGG_AUTOREMOVE;
    if (a->flags & AGG_FROZEN) {
      a->flags &= (uint8_t)~AGG_FROZEN;
      aggwindows.fresh++;
    }
    setbartext(pane, "Auto Remove");
    return;
  }
  if (id == 148) {
    a->flags &= (uint8_t)~AGG_AUTOREMOVE;
    setbartext(pane, "Manual Remove (Frozen)");
    return;
  }
  VariablePaneCommand(pane, s, id);
}

// Removes the windows in Auto Remove and freezes the others, on the GUI
// thread.
void expirenow(void) {
  aggwindows.due = 0;
  bool removed = false;
  for (HWND pane : aggregatepanes()) {
    AggregateViewState *a = aggstate(pane);
    if (a->flags & AGG_AUTOREMOVE) {
      SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)GetParent(pane), 0);
      removed = true;
    } else if (!(a->flags & AGG_FROZEN)) {
      a->flags |= AGG_FROZEN;
      aggwindows.fresh--;
      setbartext(pane, "Frozen - Manual Remove");
    }
  }
  if (removed) MDIUpdate();
}

void panegone(HWND pane) {
  VarPaneState *s = VariablePaneOf(pane);
  AggregateViewState *a = s ? (AggregateViewState *)s->user : nullptr;
  if (!a) return;
  // The items go first: they tell the window of each record they drop.
  FreeVariablePane(s);
  SetWindowLongPtr(pane, WW_PANE_STATE, 0);
  if (!(a->flags & AGG_FROZEN)) aggwindows.fresh--;
  delete a;
  aggwindows.count--;
  if (aggwindows.anchor == pane) {
    std::vector<HWND> rest = aggregatepanes(pane);
    aggwindows.anchor = rest.empty() ? nullptr : rest.front();
    if (aggwindows.due && aggwindows.anchor) PostMessage(aggwindows.anchor, AW_EXPIRE, 0, 0);
  }
}

LRESULT CALLBACK AggregateWindowProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_NOTIFY: return notify(pane, (NMHDR *)lp);
  case WM_COMMAND: command(pane, LOWORD(wp)); return 0;
  case WM_SIZE:
    if (AggregateViewState *a = aggstate(pane)) MoveWindow(a->tree, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    return 0;
  case AW_EXPIRE:
    if (aggwindows.due) expirenow();
    return 0;
  case WM_DESTROY: panegone(pane); break;
  }
  return DefWindowProc(pane, msg, wp, lp);
}

// The host, its pane, bar and tree: the window's state, or null (after
// its message when the tree could not be made).
AggregateViewState *createwindow(const char *text, uint32_t addr, bool *reported) {
  if (!guiwnds.mdiclient) return nullptr;
  std::unique_ptr<AggregateViewState> a(new (std::nothrow) AggregateViewState());
  if (!a) return nullptr;
  std::string title = std::string(text ? text : "") + "  [" + hexstr(addr) + "]" + " (Time: " +
                      std::to_string(cyclecount(0, 0)) + ")";
  HWND host = CreateViewHost("MONHOST", title.c_str(), nullptr);
  if (!host) return nullptr;
  MDIUpdate();
  HWND pane = CreateWindowEx(0, "STRUCTWIN", nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)PANEID, FrameInstance(), nullptr);
  HWND bar = pane ? CreateChildMenuBar(host, LoadMenu(FrameInstance(), "STRUCT_MENU"), 0) : nullptr;
  if (pane) {
    SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
    SetWindowLongPtr(host, WW_HOST_PANE0, (LONG_PTR)pane);
    SetWindowLongPtr(host, WW_HOST_PANE1, 0);
    LayoutHost(host);
    ShowWindow(pane, SW_SHOW);
  }
  RECT rc{};
  if (pane) GetClientRect(pane, &rc);
  HWND tree = pane ? CreateWindowEx(0, "STRUCTTREE", "Tree View",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | TVS_HASBUTTONS | TVS_HASLINES |
                                        TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                    0, 0, rc.right, rc.bottom, pane, nullptr, FrameInstance(), nullptr)
                   : nullptr;
  VarPaneState *items = tree ? NewVariablePane(0, tree, VT_LOCATIONFIRST,
                                               aggwindows.datapopup ? GetSubMenu(aggwindows.datapopup, 0) : nullptr)
                             : nullptr;
  if (!items) {
    if (pane && !tree) {
      puterr("CAN'T CREATE AGGREGATE TREE WINDOW ", nullptr);
      *reported = true;
    }
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    return nullptr;
  }
  items->showvalue = items->showloc = 1;
  a->flags = AGG_AUTOREMOVE;
  a->items = items;
  a->root = TVI_ROOT;
  a->tree = tree;
  items->user = a.get();
  SetWindowLongPtr(pane, WW_PANE_STATE, (LONG_PTR)items);
  setbartext(pane, "Auto Remove");
  aggwindows.count++;
  aggwindows.fresh++;
  aggwindows.anchor = pane;
  ShowWindow(host, SW_SHOW);
  SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
  return a.release();
}

}  // namespace

void OpenAggregateWindow(ValueNode *value, const char *text, int format) {
  if (!value) return;
  const char *name = text ? text : "";
  if (!value->address) {
    puterr("Object ", name, " has NULL address", nullptr);
    return;
  }
  bool reported = false;
  AggregateViewState *a = createwindow(name, value->address, &reported);
  if (!a) {
    if (!reported) puterr("Can't create window for Aggregate Evaluation", nullptr);
    return;
  }
  std::unique_ptr<MemberRecord> m(new (std::nothrow) MemberRecord);
  if (!m) return;
  VarRecord &r = m->rec;
  r.cls = value->storage;
  r.core = value->core;
  r.attr = (uint16_t)value->ptrclass;
  r.type = value->type;
  r.value = (int32_t)value->address;
  r.value2 = value->value2;
  r.size = value->size;
  // The node's derivation words go with the node: the record keeps its own.
  if (value->deriv) {
    VarRecord v{};
    v.type = value->type;
    int words = derivbase(&v) + typelevels(&v) + (dt_hasdesc(basecode(value->type)) ? 1 : 0);
    m->deriv.assign(value->deriv, value->deriv + words);
    r.deriv = m->deriv.empty() ? nullptr : m->deriv.data();
  }
  SetVariableFormat(&r, letterformat(format));
  setname(m.get(), name, value->storage);
  HTREEITEM root = insertmember(a, a->root, std::move(m), value->address, value->storage);
  if (root) SendMessage(a->tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)root);
}

void CloseAggregateWindows(void) {
  for (HWND pane : aggregatepanes()) SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)GetParent(pane), 0);
  if (aggwindows.count) MDIUpdate();
}

void ExpireAggregateWindows(void) {
  if (!aggwindows.fresh.load(std::memory_order_relaxed)) return;
  if (GetCurrentThreadId() != aggwindows.guithread) {
    // The worker thread only asks: the GUI thread removes and freezes.
    if (!aggwindows.due.exchange(1))
      if (HWND p = aggwindows.anchor) PostMessage(p, AW_EXPIRE, 0, 0);
    return;
  }
  expirenow();
}

int AggregateWindowCount(void) { return aggwindows.count; }

int RegisterAggregateWindowClass(void) {
  HINSTANCE inst = FrameInstance();
  int tree = RegisterVariableTreeClass("STRUCTTREE");
  if (tree < 0) {
    ViewClassFatal(" CANT GET TREEVIEW ", 2);
    return 0;
  }
  if (tree == 0) {
    ViewClassFatal(" CANT REGISTER STRUCTTREE ", 3);
    return 0;
  }
  aggwindows.treeregistered = 1;
  if (!RegisterPaneClass("STRUCTWIN", AggregateWindowProc, "VIEWIcon")) return 0;
  aggwindows.registered = 1;
  aggwindows.guithread = GetCurrentThreadId();
  aggwindows.datapopup = LoadMenu(inst, "DATAPOPUP");
  return 1;
}

void UnregisterAggregateWindowClass(void) {
  CloseAggregateWindows();
  if (aggwindows.datapopup) DestroyMenu(aggwindows.datapopup);
  aggwindows.datapopup = nullptr;
  if (aggwindows.registered) UnregisterClass("STRUCTWIN", FrameInstance());
  if (aggwindows.treeregistered) UnregisterClass("STRUCTTREE", FrameInstance());
  aggwindows.registered = aggwindows.treeregistered = 0;
}
