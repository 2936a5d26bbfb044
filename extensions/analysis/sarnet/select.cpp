// The "Select Variable" dialog: choose a file and a variable, or every
// variable of a file, to trace; remove a traced one.
#include <cstring>
#include <string>

#include "sarnet.h"

namespace {

// Runs a modal dialog, built from an in-memory template, over the global list of traces. The file
// box decides which variables the variable box offers, and the three action buttons start hidden
// and appear as a selection makes them usable. Adding looks the chosen variable up, passes over
// one already traced, then lists it and starts its trace; removing goes back from a list row's
// text and stored file to the variable and its trace. RegisterSelectDialog has to run before
// RunSelectDialog, which finds the template by resource number 112.
enum { IDC_VARS = 113, IDC_FILES = 114, IDC_LIST = 1000, IDC_ADD = 1001, IDC_REMOVE = 1002, IDC_ADDFILE = 1004 };

const DWORD child = WS_CHILD | WS_VISIBLE;
// Order matters: the mnemonic of a label, as in "Fi&le ", moves the focus to the next control that
// can take it, so each label stands just before its box.
const DLGITEMTEMPLATE items[] = {
    {"STATIC", "Fi&le ", -1, 8, 10, 36, 8, child | SS_LEFT, 0},
    {"COMBOBOX", "", IDC_FILES, 48, 8, 150, 90, child | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {"STATIC", "&Variable ", -1, 8, 28, 36, 8, child | SS_LEFT, 0},
    {"COMBOBOX", "", IDC_VARS, 48, 26, 150, 90, child | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {"STATIC", "Current Selction", -1, 8, 46, 100, 8, child | SS_LEFT, 0},
    {"LISTBOX", "", IDC_LIST, 8, 56, 190, 60, child | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 0},
    {"BUTTON", "Add Variable", IDC_ADD, 206, 8, 70, 14, child | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "Remove", IDC_REMOVE, 206, 56, 70, 14, child | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "Add File Variables", IDC_ADDFILE, 206, 26, 70, 14, child | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "&Done", IDOK, 206, 102, 70, 14, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const DLGTEMPLATE dialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 30, 30, 284, 124,
                            "Select Variable", nullptr, nullptr, "MS Sans Serif", 8,
                            (int)(sizeof items / sizeof *items), items};

// A negative index means the current selection. No selection and a failed length query both give
// "", which callers take as nothing chosen.
std::string combotext(HWND dlg, int id, int index) {
  HWND c = GetDlgItem(dlg, id);
  if (index < 0) index = (int)SendMessage(c, CB_GETCURSEL, 0, 0);
  if (index < 0) return "";
  int n = (int)SendMessage(c, CB_GETLBTEXTLEN, index, 0);
  if (n < 0) return "";
  // One character more than the text, for the terminator that CB_GETLBTEXT writes; the resize
  // below cuts it off again.
  std::string s((size_t)n + 1, '\0');
  SendMessage(c, CB_GETLBTEXT, index, (LPARAM)s.data());
  s.resize(strlen(s.c_str()));
  return s;
}

void show(HWND dlg, int id, bool on) { ShowWindow(GetDlgItem(dlg, id), on ? SW_SHOW : SW_HIDE); }

// The file chosen, or null for every file ("*.*").
const char *chosenfile(const std::string &file) { return file.empty() || file == "*.*" ? nullptr : file.c_str(); }

void addvariable(HWND dlg) {
  std::string file = combotext(dlg, IDC_FILES, -1), name = combotext(dlg, IDC_VARS, -1);
  if (name.empty()) return;
  VarRecord *v = tev.GetGlobalVariable(name.c_str(), chosenfile(file));
  // The file compared is that of the record found, not the one chosen, so a variable picked under
  // "*.*" is still recognised as already traced.
  if (!v || FindTrace(v->name, VarFile(v))) return;
  ListTrace(GetDlgItem(dlg, IDC_LIST), name.c_str(), VarFile(v));
  StartTrace(v);
}

void removeselected(HWND dlg) {
  HWND list = GetDlgItem(dlg, IDC_LIST);
  int at = (int)SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at < 0) return;
  int n = (int)SendMessage(list, LB_GETTEXTLEN, at, 0);
  std::string name((size_t)(n > 0 ? n : 0) + 1, '\0');
  SendMessage(list, LB_GETTEXT, at, (LPARAM)name.data());
  name.resize(strlen(name.c_str()));
  const char *file = (const char *)SendMessage(list, LB_GETITEMDATA, at, 0);
  // LB_ERR is -1, which as a pointer would look like a real file name; null makes the lookup go by
  // name alone.
  if (file == (const char *)(intptr_t)LB_ERR) file = nullptr;
  if (VarRecord *v = tev.GetGlobalVariable(name.c_str(), file))
    if (VarTrace *t = TraceOf(v)) StopTrace(t);
  // The row goes even when no variable or trace was found for it, and "Remove" hides until another
  // row is selected.
  SendMessage(list, LB_DELETESTRING, at, 0);
  show(dlg, IDC_REMOVE, false);
}

INT_PTR CALLBACK SelectProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      tev.BrowserListFiles(dlg, IDC_FILES, 1);
      // Selecting by message sends no CBN_SELCHANGE, so the variable box has to be filled
      // separately on the next line.
      SendDlgItemMessage(dlg, IDC_FILES, CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "*.*");
      tev.BrowserListVars(dlg, IDC_VARS, nullptr);
      for (int id : {IDC_ADD, IDC_REMOVE, IDC_ADDFILE}) show(dlg, id, false);
      // Each listed trace carries its file, so that "Remove" finds the very
      // variable and not a namesake of another file.
      for (VarTrace *t = sarnet.traces; t; t = t->next) ListTrace(GetDlgItem(dlg, IDC_LIST), t->var->name, TraceFile(t));
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      if (id == IDC_VARS && code == CBN_SELCHANGE) {
        show(dlg, IDC_ADD, SendDlgItemMessage(dlg, IDC_VARS, CB_GETCURSEL, 0, 0) >= 0);
      } else if (id == IDC_FILES && code == CBN_SELCHANGE) {
        std::string file = combotext(dlg, IDC_FILES, -1);
        SendDlgItemMessage(dlg, IDC_VARS, CB_RESETCONTENT, 0, 0);
        tev.BrowserListVars(dlg, IDC_VARS, file.c_str());
        // Emptying the variable box dropped its selection, so there is nothing to add until a
        // variable is picked again.
        show(dlg, IDC_ADD, false);
        show(dlg, IDC_ADDFILE, !file.empty() && file != "*.*");
      } else if (id == IDC_LIST && code == LBN_SELCHANGE) {
        show(dlg, IDC_REMOVE, SendDlgItemMessage(dlg, IDC_LIST, LB_GETCURSEL, 0, 0) >= 0);
      } else if (id == IDC_ADD && code == BN_CLICKED) {
        addvariable(dlg);
      } else if (id == IDC_ADDFILE && code == BN_CLICKED) {
        std::string file = combotext(dlg, IDC_FILES, -1);
        if (chosenfile(file)) TraceFileVariables(file.c_str(), GetDlgItem(dlg, IDC_LIST));
      } else if (id == IDC_REMOVE && code == BN_CLICKED) {
        removeselected(dlg);
      } else if (id == IDOK || id == IDCANCEL) {
        // Adding and removing took effect at each click, so leaving by either id only closes the
        // dialog and undoes nothing.
        EndDialog(dlg, id);
      }
      return TRUE;
    }
    case WM_CLOSE: EndDialog(dlg, IDCANCEL); return TRUE;
  }
  return FALSE;
}

}  // namespace

void RegisterSelectDialog(HINSTANCE self) { RegisterDialogResource(self, MAKEINTRESOURCE(112), &dialog); }

void RunSelectDialog(void) { DialogBox(kitext.self, MAKEINTRESOURCE(112), kitext.mainwnd, SelectProc); }
