// The project browser: a panel docked at the left of the main window
// (class PHOSTWIN, title "Project") with a close button and a tab control
// of three trees (class TEVTREE): the source files with their functions and
// file-scope variables, all functions, and all extern variables, with
// popups on the items and double clicks that browse, monitor or break.
//
// The panel's window and its hidden flag are guiwnds.projwnd and
// guiwnds.projhidden, which LayoutMainWindow reads.
#pragma once
#include <string>

#include "winapi.h"

struct FileRecord;
struct VarRecord;

// Start-up: the image lists, the popup menus and the two classes; 0 when an
// image list or PHOSTWIN fails (after its box). A tree view class that
// cannot be had or copied ends the process with exit code 2 or 3.
int RegisterProjectWindowClass(void);
void UnregisterProjectWindowClass(void);
// The panel with its close button and its three tabs (no trees), once,
// after the main window is shown.
void CreateProjectWindow(void);
// Command 301 and the close button.
void ToggleProjectWindow(void);
// Shows (non-zero) or hides (0) the panel when its state differs.
void ShowProjectWindow(int show);
// BuildProjectTrees and DestroyProjectTrees are declared in viewsvc.h: the
// load command and the loader call them.

// The panel's parts, for the layout and for tests: the tab control and the
// tree of a tab (0 files, 1 functions, 2 variables), null when absent.
HWND ProjectTabControl(void);
HWND ProjectTree(int tab);

// The texts the trees show, exposed for their tests: a function's item
// ("name(params)"), a variable's item ("a[3][4]"), a core folder's label.
std::string ProjectFunctionText(const char *name, const char *params);
std::string ProjectVariableText(const VarRecord *rec);
std::string corefolderlabel(int core, const char *word);

// Resources of the panel (bitmaps, icons, TFUNCPOPUP and TVARPOPUP), under
// the frame's instance.
void RegisterProjectResources(HINSTANCE inst);
