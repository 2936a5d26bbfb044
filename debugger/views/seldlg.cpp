// The selection dialogs and the combo-box fillers of files, functions,
// variables and engine symbols.
#include "views/seldlg.h"

#include <cstring>
#include <vector>

#include "command/engine.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "model/valfmt.h"
#include "views/viewsvc.h"

// Runs modal dialogs that let the user pick a source file, a function or an engine symbol, and
// fills combo boxes from the program model. RunSelectionDialog registers the templates, chooses a
// dialog procedure by the template name's prefix and waits for the dialog to end. While the dialog
// is open, the combo box notifications write the current name into the shared buffer selectedname,
// and the dialog's result only says whether that name counts. Callers therefore check the result
// first and then read the buffer, before another dialog overwrites it. ChooseAddress goes one step
// further and looks the name up to get an address.
char selectedname[SELNAME_SIZE];

namespace {

// Help contexts of the dialogs.
enum { HELP_FILE = 1, HELP_FUNCTION = 2, HELP_SYMBOL = 16 };

// Cuts the name to 1023 bytes so that the terminator always fits: a name of 2000 bytes keeps bytes
// 0 to 1022 and gets its 0 at index 1023.
void setselected(const std::string &name) {
  size_t n = std::min(name.size(), (size_t)SELNAME_SIZE - 1);
  memcpy(selectedname, name.data(), n);
  selectedname[n] = 0;
}

bool allfiles(const char *file) { return !file || strcmp(file, "*.*") == 0; }

void add(HWND dialog, int control, const char *text) {
  SendDlgItemMessage(dialog, control, CB_ADDSTRING, 0, (LPARAM)text);
}

// The entry under the combo box's selection, or empty.
std::string selectedentry(HWND dialog, int control) {
  // CB_GETCURSEL answers a negative value when nothing is selected, for instance while the field
  // holds typed text that was not picked from the list.
  LRESULT at = SendDlgItemMessage(dialog, control, CB_GETCURSEL, 0, 0);
  if (at < 0) return "";
  LRESULT len = SendDlgItemMessage(dialog, control, CB_GETLBTEXTLEN, (WPARAM)at, 0);
  if (len < 0) return "";
  // The extra byte holds the terminator that CB_GETLBTEXT writes; the resize below cuts the string
  // at it again.
  std::string s((size_t)len + 1, '\0');
  SendDlgItemMessage(dialog, control, CB_GETLBTEXT, (WPARAM)at, (LPARAM)s.data());
  s.resize(strlen(s.c_str()));
  return s;
}

// Selects the entry equal to name with its whole edit text; answers whether
// it is listed.
bool selectexact(HWND dialog, int control, const char *name) {
  LRESULT at = SendDlgItemMessage(dialog, control, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
  if (at < 0) return false;
  SendDlgItemMessage(dialog, control, CB_SETCURSEL, (WPARAM)at, 0);
  // The range 0 to -1 marks the whole edit text, so that the next key typed replaces the name
  // instead of adding to it.
  SendDlgItemMessage(dialog, control, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  return true;
}

// The variables of a file's scope record that the lists show: classes 17,
// 18 and 19 are left out.
template <class F>
bool eachvar(const char *file, F visit) {
  // Calls visit for one variable after the other until it answers false, and answers false itself
  // only in that case. BrowserListVars and FileVariableAt both go through here, which keeps a
  // position in the list and the variable found for it in step.
  bool all = allfiles(file);
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    // Duplicates are passed over before the name is compared; otherwise a flagged copy could match
    // first and the break below would end the walk at the wrong record.
    if (f->flags & 1) continue;
    if (!all && (!f->name || strcmp(f->name, file) != 0)) continue;
    FunctionRecord *scope = f->functions;
    while (scope && scope->next) scope = scope->next;
    if (scope && scope->vars)
      for (VarRecord *v = scope->vars; v < scope->varsend; v++) {
        // Nameless variables are dropped here too, so visit may use v->name without a null test.
        if (v->cls == 17 || v->cls == 18 || v->cls == 19 || !v->name) continue;
        if (!visit(v)) return false;
      }
    if (!all) break;
  }
  return true;
}

// What one dialog run must remember. It lives on the stack of RunSelectionDialog and reaches the
// dialog as the lparam of WM_INITDIALOG, so nested dialogs each restore their own help context.
struct DialogRun {
  WORD savedhelp;
};

// Answers a reference, so begin stores through it and finish reads through it. A dialog started
// with a zero lparam has no DialogRun and uses the one static fallback, which all such dialogs
// share.
WORD &savedhelp(HWND dlg) {
  static WORD fallback;
  DialogRun *r = (DialogRun *)GetWindowLongPtr(dlg, DWLP_USER);
  return r ? r->savedhelp : fallback;
}

// The pointer must be stored first, because savedhelp finds its slot through DWLP_USER. Each begin
// needs its finish, which gives the previous help context back.
void begin(HWND dlg, LPARAM lp, WORD help) {
  SetWindowLongPtr(dlg, DWLP_USER, lp);
  savedhelp(dlg) = EnterDialogHelp(help);
}

// The common way out of the three dialogs. With forget set the name is emptied as well; without it
// the name stays in the buffer even when result is 0. The TRUE lets a dialog procedure return this
// call directly.
INT_PTR finish(HWND dlg, int result, bool forget) {
  if (forget) selectedname[0] = 0;
  LeaveDialogHelp(savedhelp(dlg));
  EndDialog(dlg, result);
  return TRUE;
}

// A list of names: a selection takes the entry (a double click also
// chooses it and ends the dialog), typing takes the field's text.
INT_PTR pickname(HWND dlg, int id, WPARAM wp) {
  if (HIWORD(wp) == CBN_SELCHANGE || HIWORD(wp) == CBN_DBLCLK) {
    // At CBN_SELCHANGE the edit field may still show the old text, so the name comes from the list
    // entry. At CBN_EDITCHANGE the field is already up to date and is read itself.
    setselected(selectedentry(dlg, id));
    if (HIWORD(wp) == CBN_DBLCLK) return finish(dlg, 1, false);
  } else if (HIWORD(wp) == CBN_EDITCHANGE) {
    setselected(DialogItemText(dlg, id));
  }
  return TRUE;
}

// The function list of combo box 611 for the file (all files for "*.*").
void refillfunctions(HWND dlg, const char *file) {
  // The filler only appends, so without the reset the functions of the previously chosen file
  // would stay in the list.
  SendDlgItemMessage(dlg, SEL_FUNCTION, CB_RESETCONTENT, 0, 0);
  BrowserListFuncs(dlg, SEL_FUNCTION, file);
}

// The value field of the symbol dialogs follows the selected name.
void showsymbol(HWND dlg) {
  // Runs on each change of the name; a half-typed name that matches no symbol blanks the value
  // rather than leaving the last symbol's value beside it.
  EngineSymbol *sym = rensym(selectedname);
  SetDlgItemText(dlg, SEL_VALUE, sym ? hexstr(sym->value) : "");
}

// ---- The templates.
const DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
const DWORD kCombo = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kDefButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
const DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;

// Works on true arrays only; given a pointer it would yield a wrong item count.
#define COUNT(items) (int)(sizeof items / sizeof *items)

// The order of the items is the tab order, and each label stands directly before its combo box so
// that the label's Alt key leads to that box.
const DLGITEMTEMPLATE kFileItems[] = {
    {"STATIC", "&File", -1, 12, 10, 60, 8, kLabel, 0},
    {"COMBOBOX", "", SEL_FILE, 12, 20, 176, 90, kCombo, 0},
    {"BUTTON", "&Ok", SEL_OK, 12, 44, 50, 14, kDefButton, 0},
    {"BUTTON", "&Cancel", SEL_CANCEL, 75, 44, 50, 14, kButton, 0},
    {"BUTTON", "&Default", SEL_DEFAULT, 138, 44, 50, 14, kButton, 0},
};
const DLGTEMPLATE kFileBrowser = {kStyle, 0, 0, 0, 200, 66, "Source File Browser", nullptr, nullptr,
                                  "MS Sans Serif", 8, COUNT(kFileItems), kFileItems};

#define FUNCTIONFIELDS                                               \
  {"STATIC", "&File", -1, 12, 10, 60, 8, kLabel, 0},                 \
  {"COMBOBOX", "", SEL_FILE, 12, 20, 176, 90, kCombo, 0},            \
  {"STATIC", "F&unction", -1, 12, 40, 60, 8, kLabel, 0},             \
  {"COMBOBOX", "", SEL_FUNCTION, 12, 50, 176, 90, kCombo, 0}

const DLGITEMTEMPLATE kFuncItems[] = {
    FUNCTIONFIELDS,
    {"BUTTON", "&Ok", SEL_OK, 12, 74, 50, 14, kDefButton, 0},
    {"BUTTON", "&Cancel", SEL_CANCEL, 75, 74, 50, 14, kButton, 0},
    {"BUTTON", "&Default", SEL_DEFAULT, 138, 74, 50, 14, kButton, 0},
};
// Differs from kFuncItems in the first button only. The presence of SEL_SELECT is also how the
// shared procedure tells the two dialogs apart on Enter.
const DLGITEMTEMPLATE kFuncSelectItems[] = {
    FUNCTIONFIELDS,
    {"BUTTON", "&Select", SEL_SELECT, 12, 74, 50, 14, kDefButton, 0},
    {"BUTTON", "&Cancel", SEL_CANCEL, 75, 74, 50, 14, kButton, 0},
    {"BUTTON", "&Default", SEL_DEFAULT, 138, 74, 50, 14, kButton, 0},
};
const DLGTEMPLATE kFuncBrowser = {kStyle, 0, 0, 0, 200, 96, "Function Browser", nullptr, nullptr,
                                  "MS Sans Serif", 8, COUNT(kFuncItems), kFuncItems};
const DLGTEMPLATE kFuncSelect = {kStyle, 0, 0, 0, 200, 96, "Function Selection", nullptr, nullptr,
                                 "MS Sans Serif", 8, COUNT(kFuncSelectItems), kFuncSelectItems};

#define SYMBOLFIELDS                                                                              \
  {"STATIC", "S&ymbol", -1, 12, 10, 60, 8, kLabel, 0},                                            \
  {"COMBOBOX", "", SEL_SYMBOL, 12, 20, 176, 90, kCombo, 0},                                       \
  {"STATIC", "Value", -1, 12, 40, 60, 8, kLabel, 0},                                              \
  {"EDIT", "", SEL_VALUE, 12, 50, 90, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 0}

const DLGITEMTEMPLATE kSymbItems[] = {
    SYMBOLFIELDS,
    {"BUTTON", "&Close", SEL_OK, 138, 74, 50, 14, kDefButton, 0},
};
// SEL_SYMSELECT marks the choosing variant for SymbolBrowserDialogProc. Close carries SEL_OK here
// as in the browser, and there it ends the dialog without a choice.
const DLGITEMTEMPLATE kSymbSelectItems[] = {
    SYMBOLFIELDS,
    {"BUTTON", "&Select", SEL_SYMSELECT, 75, 74, 50, 14, kDefButton, 0},
    {"BUTTON", "&Close", SEL_OK, 138, 74, 50, 14, kButton, 0},
};
const DLGTEMPLATE kSymbBrowser = {kStyle, 0, 0, 0, 200, 96, "Symbol Browser", nullptr, nullptr,
                                  "MS Sans Serif", 8, COUNT(kSymbItems), kSymbItems};
const DLGTEMPLATE kSymbSelect = {kStyle, 0, 0, 0, 200, 96, "Symbol Selection", nullptr, nullptr,
                                 "MS Sans Serif", 8, COUNT(kSymbSelectItems), kSymbSelectItems};

}  // namespace

// ---------------------------------------------------------------- fillers
extern "C" void BrowserListFiles(HWND dialog, int control, int all) {
  bool any = false;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if ((f->flags & 1) || !f->name) continue;
    add(dialog, control, f->name);
    any = true;
  }
  // With no file listed there is nothing to choose from, so neither "*.*" is added nor the PC's
  // file selected.
  if (!any) return;
  if (all) add(dialog, control, "*.*");
  else if (pcfile[0] && pcfile[0]->name) SelectFileInList(dialog, pcfile[0]->name);
}

// Appends to the box without clearing it. Names beginning with '.' and nameless functions are left
// out, and a file name that matches nothing adds nothing.
extern "C" void BrowserListFuncs(HWND dialog, int control, const char *file) {
  bool all = allfiles(file);
  // A file loaded twice would list its functions twice: the copy flagged
  // duplicate is passed over, as in the file list.
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (f->flags & 1) continue;
    if (!all && (!f->name || strcmp(f->name, file) != 0)) continue;
    // The last record of a file is its file scope.
    for (FunctionRecord *fn = f->functions; fn && fn->next; fn = fn->next)
      if (fn->name && fn->name[0] != '.') add(dialog, control, fn->name);
    if (!all) break;
  }
}

extern "C" void BrowserListVars(HWND dialog, int control, const char *file) {
  eachvar(file, [&](VarRecord *v) {
    add(dialog, control, v->name);
    return true;
  });
}

// Counts n down while variables pass: for n = 2 the first two visits lower it to 1 and 0, and the
// third is taken. The position fits a combo box only if the box is unsorted and was empty before
// BrowserListVars filled it.
VarRecord *FileVariableAt(int n, const char *file) {
  VarRecord *found = nullptr;
  // A negative n, such as the -1 of a box without a selection, would otherwise fail the countdown
  // test at once and yield the first variable.
  if (n < 0) return nullptr;
  eachvar(file, [&](VarRecord *v) {
    if (n-- > 0) return true;
    found = v;
    return false;
  });
  return found;
}

void ListEngineSymbols(HWND dialog) {
  for (EngineSymbol *s = engstate.symlist; s; s = s->next)
    if (s->name[0] != '.') add(dialog, SEL_SYMBOL, s->name);
}

void SelectFileInList(HWND dialog, const char *name) {
  if (!name) return;
  selectexact(dialog, SEL_FILE, name);
  // A selection made by the program sends no CBN_SELCHANGE, so the name is stored here by hand;
  // this happens even if the list lacks it.
  setselected(name);
  SetFocus(GetDlgItem(dialog, SEL_FILE));
}

void SelectFunctionInList(HWND dialog, const char *name) {
  if (!name) return;
  // The list may hold the functions of one file only, so it is refilled from all files first and
  // the file box set to "*.*" to agree. Selecting before the refill would lose the selection.
  refillfunctions(dialog, nullptr);
  selectexact(dialog, SEL_FILE, "*.*");
  selectexact(dialog, SEL_FUNCTION, name);
  setselected(name);
  SetFocus(GetDlgItem(dialog, SEL_FUNCTION));
}

// ---------------------------------------------------------------- dialogs
void PaintDialogFrames(HWND dlg) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  RECT rc;
  GetClientRect(dlg, &rc);
  // A client area of 200 by 100 gives an outer frame from (3, 3) to (197, 97) and an inner one
  // from (7, 7) to (192, 92).
  InflateRect(&rc, -3, -3);
  DrawFrame3D(dc, &rc, 1);
  rc.left += 4, rc.top += 4, rc.right -= 5, rc.bottom -= 5;
  DrawFrame3D(dc, &rc, 0);
  EndPaint(dlg, &ps);
}

std::string DialogItemText(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return "";
  std::string s((size_t)GetWindowTextLength(c) + 1, '\0');
  GetWindowText(c, s.data(), (int)s.size());
  // GetWindowTextLength may report more than the text really has; cutting at the terminator drops
  // the surplus zeros.
  s.resize(strlen(s.c_str()));
  return s;
}

INT_PTR CALLBACK FileBrowserDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG:
    begin(dlg, lp, HELP_FILE);
    BrowserListFiles(dlg, SEL_FILE, 0);
    return TRUE;
  case WM_PAINT: PaintDialogFrames(dlg); return TRUE;
  case WM_COMMAND:
    switch (LOWORD(wp)) {
    case SEL_DEFAULT:
      if (pcfile[0] && pcfile[0]->name) SelectFileInList(dlg, pcfile[0]->name);
      return TRUE;
    case SEL_FILE: return pickname(dlg, SEL_FILE, wp);
    case IDOK:
    case SEL_OK: return finish(dlg, 1, false);
    case IDCANCEL:
    case SEL_CANCEL: return finish(dlg, 0, true);
    }
    break;
  }
  return FALSE;
}

INT_PTR CALLBACK FunctionBrowserDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG:
    begin(dlg, lp, HELP_FUNCTION);
    BrowserListFiles(dlg, SEL_FILE, 1);
    BrowserListFuncs(dlg, SEL_FUNCTION, nullptr);
    if (pcfunction[0] && pcfunction[0]->name) SelectFunctionInList(dlg, pcfunction[0]->name);
    return TRUE;
  case WM_PAINT: PaintDialogFrames(dlg); return TRUE;
  case WM_COMMAND:
    switch (LOWORD(wp)) {
    case SEL_DEFAULT:
      if (pcfunction[0] && pcfunction[0]->name) SelectFunctionInList(dlg, pcfunction[0]->name);
      return TRUE;
    case SEL_FILE:
      // Only an entry picked from the list refills the functions; typing a file name just stores
      // the text.
      if (HIWORD(wp) == CBN_SELCHANGE) {
        std::string file = selectedentry(dlg, SEL_FILE);
        setselected(file);
        refillfunctions(dlg, file.c_str());
      } else if (HIWORD(wp) == CBN_EDITCHANGE) {
        setselected(DialogItemText(dlg, SEL_FILE));
      }
      return TRUE;
    case SEL_FUNCTION: return pickname(dlg, SEL_FUNCTION, wp);
    case SEL_SELECT: {
      // Reads the field afresh, since selectedname may still hold a file name stored by the file
      // box. An empty field beeps and the dialog stays open.
      std::string name = DialogItemText(dlg, SEL_FUNCTION);
      if (name.empty()) {
        ErrorBeep();
        return TRUE;
      }
      setselected(name);
      return finish(dlg, 1, false);
    }
    case IDOK:
      // Enter in FUNCSELECT chooses as Select does.
      if (GetDlgItem(dlg, SEL_SELECT)) return FunctionBrowserDialogProc(dlg, msg, SEL_SELECT, lp);
      return finish(dlg, 1, false);
    case SEL_OK: return finish(dlg, 1, false);
    case IDCANCEL:
    case SEL_CANCEL: return finish(dlg, 0, true);
    }
    break;
  }
  return FALSE;
}

INT_PTR CALLBACK SymbolBrowserDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG:
    begin(dlg, lp, HELP_SYMBOL);
    ListEngineSymbols(dlg);
    return TRUE;
  case WM_PAINT: PaintDialogFrames(dlg); return TRUE;
  case WM_COMMAND:
    switch (LOWORD(wp)) {
    case SEL_SYMBOL:
      if (HIWORD(wp) == CBN_SELCHANGE) {
        setselected(selectedentry(dlg, SEL_SYMBOL));
        showsymbol(dlg);
      } else if (HIWORD(wp) == CBN_EDITCHANGE) {
        setselected(DialogItemText(dlg, SEL_SYMBOL));
        showsymbol(dlg);
      }
      return TRUE;
    case IDOK:
      // In SYMBBROWSER Enter merely closes, with result 0; only SYMBSELECT goes on to choose.
      if (!GetDlgItem(dlg, SEL_SYMSELECT)) return finish(dlg, 0, false);
      [[fallthrough]];
    case SEL_SYMSELECT:
      // The field's text is the name, however it got there.
      setselected(DialogItemText(dlg, SEL_SYMBOL));
      showsymbol(dlg);
      // An unknown name keeps the dialog open, so result 1 means that the engine knew the symbol
      // at that moment.
      if (rensym(selectedname)) return finish(dlg, 1, false);
      ErrorBeep();
      return TRUE;
    case SEL_OK: return finish(dlg, 0, false);
    case IDCANCEL: return finish(dlg, 0, true);
    }
    break;
  }
  return FALSE;
}

void RegisterSelectionDialogs(HINSTANCE inst) {
  RegisterDialogResource(inst, "FILEBROWSER", &kFileBrowser);
  RegisterDialogResource(inst, "FUNCBROWSER", &kFuncBrowser);
  RegisterDialogResource(inst, "FUNCSELECT", &kFuncSelect);
  RegisterDialogResource(inst, "SYMBBROWSER", &kSymbBrowser);
  RegisterDialogResource(inst, "SYMBSELECT", &kSymbSelect);
}

int RunSelectionDialog(const char *name, HWND owner) {
  // Only the first four letters count, so FUNCBROWSER and FUNCSELECT share a procedure; any name
  // with another prefix gets the symbol procedure.
  DLGPROC proc = strncmp(name, "FILE", 4) == 0   ? FileBrowserDialogProc
                 : strncmp(name, "FUNC", 4) == 0 ? FunctionBrowserDialogProc
                                                 : SymbolBrowserDialogProc;
  RegisterSelectionDialogs(FrameInstance());
  // A local is enough, because DialogBoxParam returns only after the dialog has ended.
  DialogRun run{};
  INT_PTR r = DialogBoxParam(FrameInstance(), name, owner ? owner : guiwnds.mainwnd, proc, (LPARAM)&run);
  // Compared with 1 rather than tested for nonzero: a dialog that could not be created yields -1,
  // which must not pass for a choice.
  return r == 1;
}

// Writes *address only when it answers 1; after a 0 the caller's value is untouched.
int ChooseAddress(HWND owner, int function, uint32_t *address) {
  if (!function) {
    if (!RunSelectionDialog("SYMBSELECT", owner)) return 0;
    EngineSymbol *sym = rensym(selectedname);
    if (!sym) return 0;
    *address = sym->value;
    return 1;
  }
  if (!RunSelectionDialog("FUNCSELECT", owner)) return 0;
  FunctionRecord *fn = findfunc(selectedname, nullptr);
  // The function name may have been typed freely, and FUNCSELECT accepts any text that is not
  // empty, so an unknown function or one without a start is turned down here.
  if (!fn || !fn->start) return 0;
  *address = fn->start->addr;
  return 1;
}

// ---- The exports that run the choosers for extensions.
extern "C" const char *SelectSourceFile(void) {
  // The copy keeps the returned pointer usable after another dialog overwrites selectedname; it
  // holds until the next successful call of this function.
  static std::string chosen;
  if (!RunSelectionDialog("FILEBROWSER", nullptr) || !selectedname[0]) return nullptr;
  chosen = selectedname;
  return chosen.c_str();
}

extern "C" const char *SelectSourceFunction(void) {
  // A string separate from the one in SelectSourceFile, so a caller can hold a file and a function
  // name at the same time.
  static std::string chosen;
  if (!RunSelectionDialog("FUNCBROWSER", nullptr) || !selectedname[0]) return nullptr;
  chosen = selectedname;
  return chosen.c_str();
}
