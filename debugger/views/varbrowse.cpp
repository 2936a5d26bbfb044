// The variables browsers: one window each for the variables of the current
// function (630), of the current file (631) and of the whole application
// (632), as trees of variable items (varitems.h) whose texts read location,
// declaration and value. They follow the program after every command and
// stop unless frozen.
#include <cstring>
#include <string>

#include "frame/childmenu.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "command/messages.h"
#include "model/hooks.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"
#include "views/varitems.h"
#include "views/varviews.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

namespace {

// Each scope has at most one host window, recorded in varbrowse, and a host holds one pane per
// core. Window words lead from the host to its panes and from a pane to its state, and a null word
// means there is none. Opening builds the host, panes, trees and states, then fills them and shows
// them; each later update either refills a pane whose context has changed or refreshes its items
// in place. Destroying a pane frees its state and clears the scope's slot. The window classes and
// the popup menu must be registered before a browser is opened.
enum { PANEID = 1100, FIRSTSCOPE = 630, NSCOPES = 3 };

struct BrowserWindows {
  HWND host[NSCOPES];       // per scope its open browser, or null (once only)
  int checkedid;            // the item BrowseFunctionVariables checked
  int registered;
  HMENU popupmenu;          // DATAPOPUP as loaded; its first submenu is shown
} varbrowse;

const char *const titles[NSCOPES] = {"Current Function Variables Browser", "Current File Variables Browser",
                                     "Application Variables Browser"};

// 632 gives 2, and a scope out of range such as 700 gives 0, so the result can always index the
// arrays.
int slot(int scope) { return scope >= FIRSTSCOPE && scope < FIRSTSCOPE + NSCOPES ? scope - FIRSTSCOPE : 0; }
bool twocores() { return (tgtstate.corefeat & 0x80) && tgthascore(1); }
HWND hostpane(HWND host, int core) { return (HWND)GetWindowLongPtr(host, core ? WW_HOST_PANE1 : WW_HOST_PANE0); }

void fillapplication(VarPaneState *s) {
  for (FileRecord *file = dbgmodel.filechain; file; file = file->next)
    if (filecore(file) == s->core)
      InsertFileScopeVariables(s, TVI_ROOT, file, [](const VarRecord *v) { return v->cls == DT_SC_EXTERN; });
}

void fillfile(VarPaneState *s) {
  // validflag is taken before the early return, so it is set even when there is no frame. Without
  // a frame, function or file nothing is inserted and s->file is left alone.
  CallFrame *f = dbgmodel.curframe[s->core];
  s->validflag = f ? f->locals : 0;
  if (!f || !f->func || !f->func->file) return;
  s->file = f->func->file;
  // Externs pass this filter as well as the application browser's, so one variable can appear in
  // both windows.
  InsertFileScopeVariables(s, s->parent, s->file, [](const VarRecord *v) {
    return v->cls != DT_SC_TYPEDEF && v->cls != DT_SC_LOCAL && v->cls != DT_SC_GLOBAL;
  });
}

void fillpane(VarPaneState *s) {
  if (s->scope == 632)
    fillapplication(s);
  else if (s->scope == 631)
    fillfile(s);
  else
    FillLocalsPane(s);
}

void rebuild(VarPaneState *s) { RefillVariablePane(s, fillpane); }

// The refresh rule of one pane.
void refreshpane(VarPaneState *s) {
  // A frozen pane skips even the test for a changed context; after a thaw it catches up at the
  // next update, since setrefresh only sets the flag.
  if (!s || !s->autorefresh) return;
  CallFrame *f = dbgmodel.curframe[s->core];
  bool stale = false;
  // Comparing the frame pointer alone is not enough: the same record may now describe another
  // function or other locals. Scope 632 has no such test and is only refreshed in place.
  if (s->scope == 630)
    stale = f != s->frame || (f && (f->func != s->func || f->locals != s->validflag));
  else if (s->scope == 631)
    stale = shownfile[s->core] != s->file;
  if (stale)
    rebuild(s);
  else
    RefreshVariableItems(s, 0, TVI_ROOT);
}

void setrefresh(HWND pane, VarPaneState *s, int on) {
  s->autorefresh = (uint8_t)on;
  if (HWND bar = (HWND)GetWindowLongPtr(pane, WW_PANE_MENUBAR)) SetChildMenuText(bar, on ? "Auto Refresh" : "Frozen");
}

LRESULT CALLBACK VarsPaneProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  VarPaneState *s = VariablePaneOf(pane);
  // Handled ahead of the shared pane messages, so those cannot take the two commands first.
  if (msg == WM_COMMAND && s && (LOWORD(wp) == 147 || LOWORD(wp) == 148)) {
    setrefresh(pane, s, LOWORD(wp) == 147);
    return 0;
  }
  LRESULT r;
  if (VariablePaneMessage(pane, s, msg, wp, lp, &r)) return r;
  switch (msg) {
  case WM_DESTROY:
    if (s) {
      int i = slot(s->scope);
      // With two cores, the core 1 pane leaves the slot alone while the host still names a core 0
      // pane. The second test covers CloseVariablesWindows, which empties the slot first: a null
      // host has no pane, so the menu check is still removed.
      if (hostpane(varbrowse.host[i], 0) == pane || !hostpane(varbrowse.host[i], 0)) {
        varbrowse.host[i] = nullptr;
        if (s->scope == 630 && varbrowse.checkedid) {
          if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
            CheckMenuItem(bar, (UINT)varbrowse.checkedid, MF_BYCOMMAND | MF_UNCHECKED);
          varbrowse.checkedid = 0;
        }
      }
    }
    // The word is cleared before the state is freed, because the pane still gets messages while
    // its children are destroyed, and these must find null rather than freed memory.
    SetWindowLongPtr(pane, WW_PANE_STATE, 0);
    FreeVariablePane(s);
    return 0;
  }
  return DefWindowProc(pane, msg, wp, lp);
}

HWND makepane(HWND host, int core) {
  HWND pane = CreateWindowEx(0, "TEVVARS", nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)(PANEID + core), FrameInstance(), nullptr);
  if (!pane) return nullptr;
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), "VAR_MENU"), core);
  if (bar) SetChildMenuText(bar, "Auto Refresh");
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, core ? WW_HOST_PANE1 : WW_HOST_PANE0, (LONG_PTR)pane);
  return pane;
}

HWND createwindow(int scope, int showvalues, int showlocations) {
  HWND host = CreateViewHost("TEVVHOST", titles[slot(scope)], nullptr);
  if (!host) return nullptr;
  MDIUpdate();
  // With one core the host's second pane word stays null, and the loops over the cores skip it.
  bool ok = (!twocores() || makepane(host, 1)) && makepane(host, 0);
  LayoutHost(host);
  for (int core = 0; ok && core < 2; core++) {
    HWND p = hostpane(host, core);
    if (!p) continue;
    HWND tree = CreateVariableTree(p, "VARTREE", twocores());
    VarPaneState *s = tree ? NewVariablePane(core, tree, VT_LOCATIONFIRST, GetSubMenu(varbrowse.popupmenu, 0)) : nullptr;
    if (!s) {
      ok = false;
      break;
    }
    // The scope is set before the state is attached, because WM_DESTROY uses it to find the slot.
    s->scope = scope;
    s->showvalue = showvalues;
    s->showloc = showlocations;
    SetWindowLongPtr(p, WW_PANE_STATE, (LONG_PTR)s);
  }
  // Destroying the host takes its panes along, and a pane that already has its state frees it in
  // WM_DESTROY.
  if (!ok) {
    if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    return nullptr;
  }
  return host;
}

// Applies f to every pane of every open browser.
template <class F> void eachpane(F f) {
  for (int i = 0; i < NSCOPES; i++)
    for (int core = 0; core < 2; core++)
      if (HWND host = varbrowse.host[i])
        if (HWND p = hostpane(host, core)) f(p, VariablePaneOf(p));
}

}  // namespace

void OpenVariablesBrowser(int scope, int showvalues, int showlocations) {
  int i = slot(scope);
  scope = FIRSTSCOPE + i;
  // A browser that is already open is left as it is: it is not activated, and the new display
  // flags are ignored.
  if (varbrowse.host[i]) return;
  HWND host = createwindow(scope, showvalues, showlocations);
  if (!host) {
    puterr("Can't create Variable window for BROWSING", nullptr);
    return;
  }
  varbrowse.host[i] = host;
  for (int core = 0; core < 2; core++)
    if (HWND p = hostpane(host, core)) {
      // The panes are filled while still hidden and shown only afterwards.
      fillpane(VariablePaneOf(p));
      ShowWindow(p, SW_SHOW);
    }
  ShowWindow(host, SW_SHOW);
  if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
}

void BrowseFunctionVariables(int id) {
  if (varbrowse.host[0]) return;
  // 382 shows neither values nor locations, 384 shows both, and any other id shows values only.
  OpenVariablesBrowser(630, id != 382, id == 384);
  // The open call returns nothing, so the slot tells whether it worked; after a failure no menu
  // item is checked.
  if (!varbrowse.host[0]) return;
  varbrowse.checkedid = id;
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
    CheckMenuItem(bar, (UINT)id, MF_BYCOMMAND | MF_CHECKED);
}

void CloseVariablesWindows(void) {
  for (int i = 0; i < NSCOPES; i++) {
    HWND host = varbrowse.host[i];
    if (!host) continue;
    varbrowse.host[i] = nullptr;
    // An MDI child has to be closed through its client window, which keeps track of its children;
    // DestroyWindow serves only when there is no client.
    if (guiwnds.mdiclient)
      SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    else
      DestroyWindow(host);
  }
}

void UpdateVariableWindows(void) {
  eachpane([](HWND, VarPaneState *s) { refreshpane(s); });
  RefreshGlobalsValues();
  RefreshLocalsValues();
}

int RegisterVariablesWindowClass(void) {
  if (RegisterVariableTreeClass("VARTREE") != 1 || !RegisterVariablePaneClass("TEVVARS", VarsPaneProc)) return 0;
  // Loaded only when not yet held, so a repeated registration does not load a second menu.
  if (!varbrowse.popupmenu) varbrowse.popupmenu = LoadMenu(FrameInstance(), "DATAPOPUP");
  varbrowse.registered = 1;
  return 1;
}

void UnregisterVariablesWindowClass(void) {
  if (!varbrowse.registered) return;
  // The windows go first: Windows refuses to unregister a class that still has windows, and the
  // panes were given a submenu of the popup destroyed below.
  CloseVariablesWindows();
  UnregisterClass("TEVVARS", FrameInstance());
  UnregisterClass("VARTREE", FrameInstance());
  if (varbrowse.popupmenu) DestroyMenu(varbrowse.popupmenu);
  varbrowse.popupmenu = nullptr;
  varbrowse.registered = 0;
}
