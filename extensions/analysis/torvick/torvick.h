// torvick: cross references. For a function of the loaded program it shows
// which functions it calls and which call it, for a variable which functions
// use it, as diagrams with links in XREFWIN panes, and writes them as plain
// reports (*.xrf) or prints them.
#pragma once
#include <cstdint>
#include <string>

#include "panes.h"

// Diagram kinds (XrefPane::kind).
enum { XK_FUNCTION = 1, XK_VARIABLE = 2 };
// The pane menu's ids (menu 104), sent to the pane unchanged.
enum { XP_SAVE = 40002, XP_PRINT = 65535 };
// Command offsets from the id base.
enum { XC_FUNCDLG = 0, XC_VARDLG = 1, XC_FUNCPOPUP = 2, XC_VARPOPUP = 3, XC_COUNT = 4 };

struct TorvickState {
  HWND mainwnd, mdi;
  HINSTANCE tevmodule, self;
  int initialised;
  FileRecord *files;       // the program's file chain, null while none is loaded
  int xrefflag;            // the program carries cross-reference information
  int base;                // first of the XC_COUNT ids
  int browsepos;           // the Browse menu's position in the main menu
  int browsecount;         // its items before ours
  HMENU funcpopup, varpopup;
  int funcitem, varitem;   // positions of the "Cross Ref..." items
  std::string name;        // the dialogs' name buffer
  HHOOK msghook, filterhook, callhook;
  void *statuscb, *loadcb;
  int noref;               // the last diagram found no references (its box shown)
};
extern TorvickState torvick;

// Where an enumeration of callers or users stands: the file, the function
// record and the next entry of its list. Zeroed at the start.
struct XrefWalk {
  FileRecord *file;
  FunctionRecord *fn;
  const uint8_t *at;
};

// A record that is one of the program's functions: not a file's scope record
// (the last of the file), not a compiler-made name.
bool IsProgramFunction(const FunctionRecord *fn);
// Callers of a function name: their count and the longest caller name.
int CountCallers(const char *name, uint32_t *longest);
// The next caller's name (its file is walk->file), or null at the end.
const char *NextCaller(const char *name, XrefWalk *walk);
// Users of a variable: their count and the longest function name + file
// name + 1.
int CountUsers(const char *name, uint32_t *longest);
const char *NextUser(const char *name, XrefWalk *walk);
// A function record's caller count, counted into its cache on first use.
int CachedCallers(FunctionRecord *fn, uint32_t *longest);

// The diagram windows: an XREFWIN pane under an XREFHOST frame.
extern const ExtWindowKind XrefWindowKind;
void OpenFunctionDiagram(const char *name);
void OpenVariableDiagram(const char *name);
void CloseXrefWindows(void);
// Builds a diagram into a pane's text; null when the name has no references
// (torvick.noref set, the box shown) or the text could not be had.
const char *BuildFunctionDiagram(XrefPane *p, const char *name);
const char *BuildVariableDiagram(XrefPane *p, const char *name);
// The pane's commands and clicks; the connector lines after each paint.
LRESULT XrefPaneHandler(HWND pane, UINT msg, WPARAM wp, LPARAM lp);
void DrawConnectors(HWND pane, HDC dc, XrefPane *p);

// The reports.
std::string FunctionReport(const char *name);
std::string VariableReport(const char *name);
void SaveReport(int kind, const char *name);
void PrintReport(int kind, const char *name);
