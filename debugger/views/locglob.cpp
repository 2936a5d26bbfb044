// The locals and globals windows: per core a pane with a tree of variable
// items (varitems.h) under its in-window bar. The locals show the variables
// of the function of the selected frame, the globals the static and extern
// variables of each source file; after every command and stop their values
// are rewritten in place, and the locals are rebuilt when the frame (or its
// locals-valid flag) changed.
#include <cstring>

#include "frame/childmenu.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "command/messages.h"
#include "model/hooks.h"
#include "frame/links.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"
#include "views/varitems.h"
#include "views/varviews.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

namespace {

// One of the two windows.
struct ScopeWindow {
  const char *hostclass, *paneclass, *treeclass, *title;
  int id;             // its menu item and bar button
  uint32_t corebit;   // the second-core bit of corefeat
  RECT *rect;
  // The core-0 handle lives in guiwnds and is reached through this pointer, while the core-1
  // handle is held here; paneof hides the difference.
  HWND *pane0;        // guiwnds' handle of the core-0 pane
  HWND pane1;         // the core-1 pane
  int *open;
  HWND host;
};

struct ScopeState {
  ScopeWindow locals, globals;
  int registered;
  HMENU popupmenu;    // GDATAPOPUP as loaded; its first submenu is shown
  int refill;         // the program model went: the globals fill again at the next refresh
};
// The initialisers go by position, so a new field in ScopeWindow must be matched in both rows. The
// locals use menu id 335 and bit 0x04, the globals 336 and bit 0x02.
ScopeState scopewin = {
    {"TEVOHOST", "TEVLOCS", "LOCSTREE", "Locals", 335, 0x04, &lookcfg.locrect, &guiwnds.locwnd, nullptr,
     &guiwnds.locopen, nullptr},
    {"TEVGHOST", "TEVGLOBS", "GLOBSTREE", "Globals", 336, 0x02, &lookcfg.globrect, &guiwnds.globwnd, nullptr,
     &guiwnds.globopen, nullptr},
    0, nullptr, 0};

// Child id of the core-0 pane; makepane adds the core number, so core 1 gets 1101.
enum { PANEID = 1100 };

// Tests the feature bit alone. Code that wants a second pane must also ask tgthascore(1), as
// openwindow does.
bool twocores(const ScopeWindow &w) { return (tgtstate.corefeat & w.corebit) != 0; }
HWND paneof(const ScopeWindow &w, int core) { return core ? w.pane1 : *w.pane0; }
// Both windows share ScopePaneProc, so the class name tells which one a pane belongs to. A class
// other than TEVLOCS counts as the globals.
ScopeWindow &windowof(HWND pane) {
  char name[32] = "";
  GetClassName(pane, name, sizeof name);
  return strcmp(name, "TEVLOCS") ? scopewin.globals : scopewin.locals;
}

// Null when that core has no current frame, which callers must test.
CallFrame *frameof(int core) { return dbgmodel.curframe[core ? 1 : 0]; }

// Walks every file of the program but takes only those whose core is the pane's, so with two panes
// each shows its own core's variables.
void fillglobals(VarPaneState *s) {
  CallFrame *f = frameof(s->core);
  s->validflag = f ? f->locals : 0;
  for (FileRecord *file = dbgmodel.filechain; file; file = file->next)
    if (filecore(file) == s->core)
      InsertFileScopeVariables(s, TVI_ROOT, file,
                               [](const VarRecord *v) { return v->cls == DT_SC_STATIC || v->cls == DT_SC_EXTERN; });
}

// The shared variable-pane handler sees each message first; what it does not take ends here, where
// just the teardown is specific to these windows.
LRESULT CALLBACK ScopePaneProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  VarPaneState *s = VariablePaneOf(pane);
  LRESULT r;
  if (VariablePaneMessage(pane, s, msg, wp, lp, &r)) return r;
  switch (msg) {
  case WM_DESTROY: {
    ScopeWindow &w = windowof(pane);
    // The pointer is cleared before the record is freed, so a message handled in between cannot
    // pick up freed memory.
    SetWindowLongPtr(pane, WW_PANE_STATE, 0);
    FreeVariablePane(s);
    if (pane == w.pane1) w.pane1 = nullptr;
    // Only the core-0 pane stands for the whole window. A core-1 pane leaves here with its own
    // handle cleared, and the tick, the button and the open flag are reset once, by the other one.
    if (pane != *w.pane0) return 0;
    *w.pane0 = nullptr;
    if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
      CheckMenuItem(bar, (UINT)w.id, MF_BYCOMMAND | MF_UNCHECKED);
    mainlink.checkbutton(w.id, 0);
    *w.open = 0;
    // Needs the host's handle, so it has to run before the next line forgets it.
    KeepHostRect(w.host, w.rect);
    w.host = nullptr;
    MDIUpdate();
    return 0;
  }
  }
  return DefWindowProc(pane, msg, wp, lp);
}

// The pane is created with no size; LayoutHost places it later. Its handle is stored both in the
// host's window words and in the ScopeWindow, and the pane remembers its menu bar.
HWND makepane(ScopeWindow &w, HWND host, int core) {
  HWND pane = CreateWindowEx(0, w.paneclass, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)(PANEID + core), FrameInstance(), nullptr);
  if (!pane) return nullptr;
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), "LOCS_MENU"), core);
  if (bar) SetChildMenuText(bar, "Auto Refresh");
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, core ? WW_HOST_PANE1 : WW_HOST_PANE0, (LONG_PTR)pane);
  if (core) w.pane1 = pane;
  else *w.pane0 = pane;
  return pane;
}

// The tree and the record of a laid-out pane.
bool maketree(ScopeWindow &w, HWND pane, int core) {
  HWND tree = CreateVariableTree(pane, w.treeclass, twocores(w));
  if (!tree) return false;
  // Takes the submenu of GDATAPOPUP, so RegisterLocalsGlobalsClasses must have loaded that menu
  // before a window opens.
  VarPaneState *s = NewVariablePane(core, tree, VT_NAMEFIRST, GetSubMenu(scopewin.popupmenu, 0));
  if (!s) return false;
  s->scope = w.id;
  s->showvalue = s->showloc = 1;
  SetWindowLongPtr(pane, WW_PANE_STATE, (LONG_PTR)s);
  return true;
}

// Tells the windows apart by address, which works because the two objects in scopewin are passed
// by reference and never copied.
void fill(ScopeWindow &w, VarPaneState *s) {
  if (&w == &scopewin.locals)
    FillLocalsPane(s);
  else
    fillglobals(s);
}

// An MDI child has to be closed through its client, hence the message instead of DestroyWindow.
// For an open window the handles and flags are reset by ScopePaneProc while this call runs, not
// here.
void closewindow(ScopeWindow &w) {
  HWND host = w.host;
  if (!host) return;
  if (guiwnds.mdiclient)
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
  else
    DestroyWindow(host);
}

// Builds in a fixed order: host, panes, layout, trees, contents. The open flag is set only once
// all trees exist, so a failure on the way never leaves the window marked as open.
void openwindow(ScopeWindow &w) {
  HWND host = CreateViewHost(w.hostclass, w.title, w.rect);
  bool ok = host != nullptr;
  if (ok) {
    w.host = host;
    MDIUpdate();
    if (twocores(w) && tgthascore(1)) ok = makepane(w, host, 1) != nullptr;
    ok = ok && makepane(w, host, 0);
    LayoutHost(host);
    for (int core = 0; ok && core < 2; core++)
      if (HWND p = paneof(w, core)) ok = maketree(w, p, core);
  }
  if (!ok) {
    if (host) closewindow(w);
    puterr("Can't create Variable window for BROWSING", nullptr);
    return;
  }
  *w.open = 1;
  // The window is about to be filled from the current model, so a refill still pending would only
  // repeat the work.
  if (&w == &scopewin.globals) scopewin.refill = 0;
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
    CheckMenuItem(bar, (UINT)w.id, MF_BYCOMMAND | MF_CHECKED);
  mainlink.checkbutton(w.id, 1);
  for (int core = 0; core < 2; core++)
    if (HWND p = paneof(w, core)) {
      // Filled before it is shown, so the pane first appears with its variables already in place.
      fill(w, VariablePaneOf(p));
      ShowWindow(p, SW_SHOWNA);
      UpdateWindow(p);
    }
  ShowWindow(host, SW_SHOWNA);
  if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
}

void toggle(ScopeWindow &w) {
  if (*w.open && w.host)
    closewindow(w);
  else
    openwindow(w);
}

// A window whose second-core bit is set and has no core-1 pane is opened
// again with it.
void reopenfortwocores(ScopeWindow &w) {
  // The first toggle destroys the window at once and clears its open flag, so the second one opens
  // it anew. Once the core-1 pane exists the test fails, and later refreshes leave the window
  // alone.
  if (*w.open && twocores(w) && tgthascore(1) && !w.pane1) {
    toggle(w);
    toggle(w);
  }
}

}  // namespace

// Records the frame, function and flag it filled for; RefreshLocalsValues compares them to choose
// between rewriting and rebuilding. Without a frame nothing is recorded, so the next refresh fills
// again.
void FillLocalsPane(VarPaneState *s) {
  CallFrame *f = frameof(s->core);
  if (!f) return;
  s->frame = f;
  s->func = f->func;
  s->validflag = f->locals;
  FunctionRecord *func = f->func;
  if (!func || !func->name || !func->vars) return;
  // While the locals are not yet valid, only the records before firstlocal are shown. With five
  // records and firstlocal at the third, two appear at first and all five once the flag is set.
  VarRecord *end = f->locals ? func->varsend : func->firstlocal;
  HTREEITEM header = nullptr;
  for (VarRecord *v = func->vars; v && v < end; v++) {
    if (v->cls == DT_SC_TYPEDEF) continue;
    // The header is made with the first variable that is not a typedef, so a function without any
    // gets no empty heading.
    if (!header) header = InsertHeaderItem(s, s->parent, (std::string(func->name) + "()").c_str());
    if (!header) return;
    uint32_t addr;
    int32_t cls;
    LocateVariable(v, &addr, &cls);
    InsertVariableRecord(s, header, v, addr, cls, TVI_LAST);
  }
  if (!header) return;
  // Sorting and expanding wait until the children are in: a tree view does not expand an item that
  // has none.
  SortVariableChildren(s->tree, header);
  SendMessage(s->tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)header);
}

// Returns 0 at the first class that fails. The popup menu is loaded once and kept if this is
// called again.
int RegisterLocalsGlobalsClasses(void) {
  for (ScopeWindow *w : {&scopewin.locals, &scopewin.globals})
    if (RegisterVariableTreeClass(w->treeclass) != 1 || !RegisterVariablePaneClass(w->paneclass, ScopePaneProc)) return 0;
  if (!scopewin.popupmenu) scopewin.popupmenu = LoadMenu(FrameInstance(), "GDATAPOPUP");
  scopewin.registered = 1;
  return 1;
}

void UnregisterLocalsGlobalsClasses(void) {
  if (!scopewin.registered) return;
  // Windows go first, since UnregisterClass fails while a window of the class exists; the menu
  // follows, because the panes hold its submenu.
  for (ScopeWindow *w : {&scopewin.locals, &scopewin.globals}) {
    closewindow(*w);
    UnregisterClass(w->paneclass, FrameInstance());
    UnregisterClass(w->treeclass, FrameInstance());
  }
  if (scopewin.popupmenu) DestroyMenu(scopewin.popupmenu);
  scopewin.popupmenu = nullptr;
  scopewin.registered = 0;
}

void ToggleLocalsWindow(void) { toggle(scopewin.locals); }
void ToggleGlobalsWindow(void) { toggle(scopewin.globals); }

int RefreshLocalsValues(void) {
  ScopeWindow &w = scopewin.locals;
  if (!*w.open) return 0;
  reopenfortwocores(w);
  for (int core = 0; core < 2; core++) {
    VarPaneState *s = VariablePaneOf(paneof(w, core));
    if (!s) continue;
    CallFrame *f = frameof(core);
    int valid = f ? f->locals : 0;
    // The function is compared as well as the frame pointer, as the same record may describe
    // another call. A changed flag also forces a refill, since it changes which variables are
    // listed.
    if (f && f == s->frame && f->func == s->func && valid == s->validflag)
      RefreshVariableItems(s, 0, TVI_ROOT);
    else
      RefillVariablePane(s, FillLocalsPane);
  }
  return 1;
}

int RefreshGlobalsValues(void) {
  ScopeWindow &w = scopewin.globals;
  if (!*w.open) return 0;
  // A model change or a missing core-1 pane needs new items, not just new values, so the whole
  // window is rebuilt.
  if (scopewin.refill || (twocores(w) && tgthascore(1) && !w.pane1)) {
    RebuildGlobalsWindow(1);
    return 1;
  }
  for (int core = 0; core < 2; core++)
    if (VarPaneState *s = VariablePaneOf(paneof(w, core))) RefreshVariableItems(s, 0, TVI_ROOT);
  return 1;
}

// With fillnow 0 the panes get a filler that inserts nothing. The locals are also reopened here if
// they now need a second pane.
int RebuildGlobalsWindow(int fillnow) {
  scopewin.refill = 0;
  reopenfortwocores(scopewin.globals);
  for (int core = 0; core < 2; core++)
    if (VarPaneState *s = VariablePaneOf(paneof(scopewin.globals, core)))
      RefillVariablePane(s, fillnow ? fillglobals : [](VarPaneState *) {});
  reopenfortwocores(scopewin.locals);
  return 1;
}

// The items were built from records of the program model, so they are cleared here and refill
// makes the next globals refresh build new ones.
void ForgetScopeVariables(void) {
  for (ScopeWindow *w : {&scopewin.locals, &scopewin.globals})
    for (int core = 0; core < 2; core++)
      if (VarPaneState *s = VariablePaneOf(paneof(*w, core))) ClearVariablePane(s);
  scopewin.refill = 1;
}
