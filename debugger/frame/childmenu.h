// CHILDMENU: the menu bar drawn inside a host window, one line of a menu's
// top-level items over the pane it serves. It opens their popups, hands the
// chosen command to that pane and can show a caption text and a core tag at
// its right end. The control depends on the platform layer only: what
// differs between the debugger's bar and the reduced one of the extensions
// (fonts, colours, bar height, words, placement) comes in a ChildMenuConfig,
// so both are built from this code.
#pragma once
#include "api/contract/tevapi.h"
#include "winapi.h"

struct ChildMenuConfig {
  const char *classname;   // "CHILDMENU"
  HINSTANCE instance;      // the module that registers the class
  int words;               // bytes of window words: 5 slots, or 3 without pane index and caption
  int twopanes;            // a bar of pane 1 sits at half the host's height; else always at the top
  int paneslot;            // the host's window word that holds pane 0 (pane 1 follows it)
  int caption;             // a caption text and the core tag are drawn at the right end
  int mousefilter;         // popups are tracked for ChildMenuFilter (moving along the bar switches them)
  int focuspane;           // a command from a popup moves the focus to the pane, else to the host
  HFONT font;              // the normal font; the underline font is made from it
  HBRUSH background;       // the class background
  COLORREF text, hightext; // item text, normal and highlighted
  COLORREF highlight;      // the box under the highlighted item
  int barh;                // the bar's height
  // 1 when the core tag is to be drawn for this host (second core in use);
  // null: never.
  int (*secondcore)(HWND host);
  // Frames the caption and the core tag: one pixel outside the rectangle.
  void (*frame)(HDC dc, const RECT *rect, int sunken);
};

// One registered CHILDMENU class: its configuration and the state its bars
// share.
struct ChildMenuClass {
  ChildMenuConfig cfg;
  HFONT underline;
  HBRUSH highbrush;
  int registered;
  HWND tracking;             // the bar whose popup is open, or null
  int itemleft, itemright;   // x range of the item whose popup is open
  int intrack;               // inside TrackPopupMenu of one of these bars
};

// The window words of every bar are tevapi.h's WW_CM_* (five) or, reduced,
// WW_EXTCM_* (three: no pane index, no caption).

// Makes the underline font and the highlight brush and registers the class
// with proc, which calls ChildMenuProc with this record. Answers 0 when the
// class cannot be registered (nothing is kept then).
int RegisterChildMenu(ChildMenuClass *cls, const ChildMenuConfig *cfg, WNDPROC proc);
// Deletes the underline font and the brush; unregisters the class when it
// was registered.
void UnregisterChildMenu(ChildMenuClass *cls);
// A visible bar with a border over the host's client width, one bar height
// high: at the top for pane 0, at half the client height for pane 1 (when
// the configuration has two panes). Null without a menu or when the window
// cannot be made; the menu then stays the caller's.
HWND CreateChildMenu(ChildMenuClass *cls, HWND host, HMENU menu, int pane);
LRESULT ChildMenuProc(ChildMenuClass *cls, HWND bar, UINT msg, WPARAM wp, LPARAM lp);
// A mouse move seen in the menu loop while a popup of a bar is tracked: when
// it lies on the bar outside the item whose popup is open, the message
// becomes a left-button press there and the answer is 1 (the message-filter
// hook then lets the popup close and sends the bar that press).
int ChildMenuFilter(ChildMenuClass *cls, MSG *msg);
// The item under x, selected and repainted, or -1 (none: the mouse is past
// the last item; or the item was already selected).
int SelectChildMenuItem(ChildMenuClass *cls, HWND bar, int x);
// Replaces the caption text with a copy of text (null: none) and repaints at
// once.
void SetChildMenuText(HWND bar, const char *text);

// The reduced bar of an extension's windows: three words, always at the top
// of its host, commands to the host's one pane (its second word), no caption
// or core tag, no mouse filter; the platform's default GUI font, menu height
// and colours.
void ExtensionChildMenuConfig(ChildMenuConfig *cfg, HINSTANCE instance);
