// The selection dialogs: pick a source file (FILEBROWSER), a function
// (FUNCBROWSER, FUNCSELECT) or an engine symbol (SYMBBROWSER, SYMBSELECT) by
// name. Each leaves the chosen name in the selected-name buffer, which the
// callers read after the dialog closed. Also the combo-box fillers the event
// editors and extensions fill their own dialogs with.
#pragma once
#include <cstdint>
#include <string>

#include "winapi.h"

struct VarRecord;

// Controls of the selection dialogs.
enum {
  SEL_OK = 601, SEL_CANCEL = 602, SEL_DEFAULT = 603, SEL_SELECT = 609,
  SEL_FILE = 610, SEL_FUNCTION = 611, SEL_SYMBOL = 612, SEL_VALUE = 613, SEL_SYMSELECT = 614,
};

// The name the last selection dialog chose (empty after a cancel), shared
// with the memory Address dialog and the register update dialog.
enum { SELNAME_SIZE = 1024 };
extern char selectedname[SELNAME_SIZE];

INT_PTR CALLBACK FileBrowserDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK FunctionBrowserDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK SymbolBrowserDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Registers the templates of the selection dialogs with the module (tev's);
// again replaces them.
void RegisterSelectionDialogs(HINSTANCE inst);

// Runs the dialog of that template name (one of the five above) owned by the
// window (null: the main window) with its procedure; answers its result (1
// when a name was chosen) and leaves the name in selectedname.
int RunSelectionDialog(const char *name, HWND owner);

// Fillers of combo box `control` of a dialog. Files: every source file not
// flagged duplicate, then "*.*" with all set, else the PC's file selected.
// Functions and variables: of the named file, or of every file for null or
// "*.*".
extern "C" {
void BrowserListFiles(HWND dialog, int control, int all);
void BrowserListFuncs(HWND dialog, int control, const char *file);
void BrowserListVars(HWND dialog, int control, const char *file);
}
// The variable at position n (from 0) of the list BrowserListVars builds
// for that file name, or null when the list is shorter.
VarRecord *FileVariableAt(int n, const char *file);
// Every engine symbol not beginning with '.' into combo box 612.
void ListEngineSymbols(HWND dialog);
// Select the entry in combo box 610 (files) or, after listing all
// functions, in 611 (functions); the name becomes the selected name.
void SelectFileInList(HWND dialog, const char *name);
void SelectFunctionInList(HWND dialog, const char *name);

// Runs SYMBSELECT (function 0) or FUNCSELECT (1) owned by the window;
// answers 1 with the chosen engine symbol's value or the chosen function's
// start address, 0 when nothing known was chosen.
int ChooseAddress(HWND owner, int function, uint32_t *address);

// The double three-dimensional frame the debugger's dialogs paint.
void PaintDialogFrames(HWND dlg);
// The text of a dialog control (any length).
std::string DialogItemText(HWND dlg, int id);
