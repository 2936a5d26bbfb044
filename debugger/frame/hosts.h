// The debugger's host frames: the MDI children that hold a view's pane (two
// with the second core shown) and, above each pane, its CHILDMENU bar. The
// host lays them out, hands keys, scrolling and the wheel to the pane, turns
// the function keys into key bindings, shows the wait cursor while the
// target runs and destroys pane and bar with itself. Also the debugger's
// CHILDMENU class itself (the control is childmenu.h).
//
// Window words (tevapi.h): a host keeps its panes in WW_HOST_PANE0 and
// WW_HOST_PANE1; every pane keeps its bar in WW_PANE_MENUBAR. The creators of
// the views create the host (MDI child), the pane(s) as its children and a
// bar per pane with CreateChildMenuBar, and store the handles there.
#pragma once
#include "winapi.h"

// ------------------------------------------------- the debugger's CHILDMENU
// Registers "CHILDMENU": the stock default GUI font (this counts as an NT-class
// system) with an underlined copy, the light grey background, the
// active-caption highlight and the menu bar height of the settings. 0 when it
// fails (start-up reports "Can't Register HOSTMENU Class ").
int RegisterChildMenuClass(void);
void UnregisterChildMenuClass(void);
// The bar of pane 0 (at the top of the host) or pane 1 (at half its height)
// showing the menu's top-level items; the bar owns the menu. Null without a
// menu.
HWND CreateChildMenuBar(HWND host, HMENU menu, int pane);
// The message-filter hook of the main frame calls this for the mouse moves
// of a menu loop; 1 when it turned the message into a button press that the
// hook sends on to the bar (see ChildMenuFilter).
int ChildMenuMouseFilter(MSG *msg);

// ------------------------------------------------------------ host frames
// Registers the fifteen host classes (and their icons) in a fixed order; 0
// at the first failure, with none left registered (start-up reports "Can't
// Register HOST Class "). UnregisterHostClasses undoes it.
int RegisterHostClasses(void);
void UnregisterHostClasses(void);
// The icons the host classes show, registered as resources of the module.
void RegisterHostIcons(HINSTANCE instance);

LRESULT CALLBACK HostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK DualHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK StackHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK RegHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK SrcHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK GlobHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK LocHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK VarHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);

// Lays the host's bars and panes out in its client area (done on every size
// change).
void LayoutHost(HWND host);

// Where a host hands the function keys: the key bindings' FunctionKey for F1
// to F12, and for the system key F10 a question whether its binding took it
// (null: nothing, never). The application sets both at start; tests replace
// both.
struct HostKeyHandlers {
  void (*functionkey)(int vkey);
  int (*f10)(void);
};
extern HostKeyHandlers hostkeys;

// What the registers host asks of its register panes, answered by the
// registers view: whether a pane is the selected one of two (typed
// characters go to the other pane when pane 0 is not), and the size of the
// register text in pixels (0 when unknown). Null members: selected, unknown.
struct RegisterPaneQueries {
  int (*selected)(HWND pane);
  int (*textsize)(HWND pane, SIZE *size);
};
extern RegisterPaneQueries regpanes;
