// The step and go editors: Go Till (202), Step Until (206), Go To and Step
// To Function Entry (212, 213). Each dialog checks what was entered and
// builds one "go", "step" or "istep" command that runs after the dialog has
// closed, as if it had been typed.
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "model/util.h"
#include "views/viewsvc.h"

namespace {

// Collects a target for a go or step command in a modal dialog and runs the command once the
// dialog has closed. ShowExecutionEditor clears the shared execedit state, opens the dialog for
// the command id, and on result 1 passes the text from ExecutionEditorCommand to docmd. The dialog
// procedures fill the state: they save the help id on opening, keep the assembler flag current on
// each click, and copy the entered texts only when OK is accepted. The templates at the end must
// be registered before a dialog can be opened by name.
enum {
  ID_FILEBOX = 610, ID_FUNCBOX = 611, ID_LINE = 109, ID_ADDRESS = 113, ID_COUNT = 107,
  ID_ASM = 110, ID_OK = 120, ID_CANCEL = 121,
};

// What the dialog confirmed; each run starts afresh.
struct ExecEditorState {
  int assembler;
  std::string address, file, function, count, line;
  // The help id in force before the dialog opened; end() hands it back on OK and on Cancel alike.
  WORD savedhelp;
  int step;   // the dialog is STEPEDIT
};
// One object serves all three dialogs, which works because they are modal and each run resets it.
ExecEditorState execedit;

// A control that the dialog lacks reads as empty text. The buffer has one character more than the
// text for the terminating null, and the final resize cuts it to the length actually copied.
std::string itemtext(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return std::string();
  int n = GetWindowTextLength(c);
  std::string t((size_t)n + 1, '\0');
  t.resize((size_t)GetWindowText(c, t.data(), n + 1));
  return t;
}

void paintframes(HWND dlg) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  RECT r;
  GetClientRect(dlg, &r);
  RECT outer{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  RECT inner{r.left + 7, r.top + 7, r.right - 7, r.bottom - 7};
  DrawFrame3D(dc, &outer, 0);
  DrawFrame3D(dc, &inner, 1);
  EndPaint(dlg, &ps);
}

// The null file name lists the functions of all files, matching a file box with nothing chosen
// yet.
void fillboxes(HWND dlg) {
  BrowserListFiles(dlg, ID_FILEBOX, 1);
  BrowserListFuncs(dlg, ID_FUNCBOX, nullptr);
}

// The function box follows the file chosen ("*.*": all functions).
void filechosen(HWND dlg) {
  // The list entry is read rather than the box's own text, because at CBN_SELCHANGE the edit field
  // does not yet show the new choice.
  HWND box = GetDlgItem(dlg, ID_FILEBOX);
  LRESULT at = SendMessage(box, CB_GETCURSEL, 0, 0);
  std::string file;
  if (at >= 0) {
    LRESULT n = SendMessage(box, CB_GETLBTEXTLEN, (WPARAM)at, 0);
    file.resize(n > 0 ? (size_t)n + 1 : 1);
    // CB_GETLBTEXT returns a negative value on failure; max turns that into an empty name, which
    // lists all functions.
    file.resize((size_t)std::max<LRESULT>(0, SendMessage(box, CB_GETLBTEXT, (WPARAM)at, (LPARAM)file.data())));
  }
  // The reset also clears the edit field, so a function chosen for the previous file does not
  // linger.
  SendDlgItemMessage(dlg, ID_FUNCBOX, CB_RESETCONTENT, 0, 0);
  BrowserListFuncs(dlg, ID_FUNCBOX, file.empty() || file == "*.*" ? nullptr : file.c_str());
}

// The check box carries the assembler flag.
void toggleassembler(HWND dlg) {
  // The button is a BS_CHECKBOX, which does not change its own mark when clicked, so the flag is
  // flipped here and the mark set from it.
  execedit.assembler = !execedit.assembler;
  CheckDlgButton(dlg, ID_ASM, execedit.assembler ? BST_CHECKED : BST_UNCHECKED);
}

// Typing into one of two fields that exclude each other empties the other.
void excludeother(HWND dlg, int id) {
  // Emptying the other field sends its own EN_CHANGE and re-enters this function. That field has
  // no focus, so the nested call stops here; without the test it would empty the field being typed
  // into.
  if (GetFocus() != GetDlgItem(dlg, id)) return;
  int other = 0;
  // The Step Editor pairs the line with a count, the Go Editor with an address.
  if (id == ID_LINE) other = execedit.step ? ID_COUNT : ID_ADDRESS;
  if (id == ID_ADDRESS || id == ID_COUNT) other = ID_LINE;
  if (other && GetDlgItem(dlg, other) && GetWindowTextLength(GetDlgItem(dlg, other)) > 0)
    SetDlgItemText(dlg, other, "");
}

INT_PTR end(HWND dlg, int result) {
  LeaveDialogHelp(execedit.savedhelp);
  EndDialog(dlg, result);
  return TRUE;
}

// Each failed check reports its error and returns with the dialog still open, so the entries can
// be corrected. Only the last line closes it, with result 1.
INT_PTR confirm(HWND dlg) {
  std::string file = itemtext(dlg, ID_FILEBOX), function = itemtext(dlg, ID_FUNCBOX), line = itemtext(dlg, ID_LINE);
  std::string address = execedit.step ? std::string() : itemtext(dlg, ID_ADDRESS);
  std::string count = execedit.step ? itemtext(dlg, ID_COUNT) : std::string();
  if (!address.empty() && (!file.empty() || !function.empty() || !line.empty())) {
    ErrorBoxFor(dlg, "Conflicting Specification", nullptr);
    return TRUE;
  }
  if (!address.empty()) {
    int32_t v;
    // The parse must consume the whole text, so trailing characters are refused. The value is
    // dropped: the command carries the address as typed.
    if (parselong(address.c_str(), (int)address.size(), &v, 1) != (int)address.size()) {
      ErrorBoxFor(dlg, "Wrong Address Specification", nullptr);
      return TRUE;
    }
  }
  if (file.empty() && function.empty() && line.empty() && address.empty() && count.empty()) {
    ErrorBoxFor(dlg, "Missing Specification", nullptr);
    return TRUE;
  }
  // The state is written only after every check has passed.
  execedit.address = address;
  execedit.file = file;
  execedit.function = function;
  execedit.line = line;
  execedit.count = count;
  return end(dlg, 1);
}

}  // namespace

INT_PTR CALLBACK ExecEditorDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG:
    execedit.savedhelp = dlghelpid;
    execedit.assembler = 0;
    // The creation parameter is 1 for STEPEDIT and 0 for GOEDIT.
    execedit.step = lp != 0;
    fillboxes(dlg);
    return TRUE;
  case WM_PAINT: paintframes(dlg); return TRUE;
  case WM_COMMAND: {
    int id = LOWORD(wp), code = HIWORD(wp);
    if (id == ID_FILEBOX && code == CBN_SELCHANGE) filechosen(dlg);
    else if (id == ID_ASM && code == BN_CLICKED) toggleassembler(dlg);
    else if ((id == ID_LINE || id == ID_ADDRESS || id == ID_COUNT) && code == EN_CHANGE) excludeother(dlg, id);
    else if (id == ID_OK) return confirm(dlg);
    else if (id == ID_CANCEL || id == IDCANCEL) return end(dlg, 0);
    return TRUE;
  }
  }
  return FALSE;
}

// Only the function is required here. Address, count and line stay empty from the reset, so the
// command always takes the function branch.
INT_PTR CALLBACK StepToFunctionDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG:
    execedit = ExecEditorState{};
    execedit.savedhelp = dlghelpid;
    fillboxes(dlg);
    return TRUE;
  case WM_PAINT: paintframes(dlg); return TRUE;
  case WM_COMMAND: {
    int id = LOWORD(wp), code = HIWORD(wp);
    if (id == ID_FILEBOX && code == CBN_SELCHANGE) {
      filechosen(dlg);
    } else if (id == ID_ASM && code == BN_CLICKED) {
      toggleassembler(dlg);
    } else if (id == ID_OK) {
      std::string function = itemtext(dlg, ID_FUNCBOX);
      if (function.empty()) {
        ErrorBoxFor(dlg, "Missing Specification", nullptr);
        return TRUE;
      }
      execedit.file = itemtext(dlg, ID_FILEBOX);
      execedit.function = function;
      return end(dlg, 1);
    } else if (id == ID_CANCEL || id == IDCANCEL) {
      return end(dlg, 0);
    }
    return TRUE;
  }
  }
  return FALSE;
}

std::string ExecutionEditorCommand(int id) {
  const ExecEditorState &e = execedit;
  bool step = id == 206 || id == 213;
  std::string cmd = step ? (e.assembler ? "istep " : "step ") : "go ";
  if (!e.address.empty()) return cmd + "@" + e.address;
  if (!e.count.empty()) return cmd + e.count;
  if (!e.function.empty()) {
    cmd += e.function + "():";
    if (id == 212 || id == 213)
      if (FunctionRecord *f = findfunc(e.function.c_str(), nullptr)) cmd += std::to_string(f->firstline);
  } else if (!e.file.empty()) {
    cmd += e.file + ":";
  }
  // Function and file already end in a colon, so one is added only when the line stands alone
  // after the verb.
  if (!e.line.empty()) cmd += (cmd.back() == ':' ? "" : ":") + e.line;
  return cmd;
}

void ShowExecutionEditor(int id) {
  execedit = ExecEditorState{};
  INT_PTR r;
  if (id == 212 || id == 213)
    r = DialogBoxParam(FrameInstance(), "STEPTOFN", guiwnds.mainwnd, StepToFunctionDlgProc, 0);
  else
    r = DialogBoxParam(FrameInstance(), id == 206 ? "STEPEDIT" : "GOEDIT", guiwnds.mainwnd, ExecEditorDlgProc,
                       id == 206 ? 1 : 0);
  // DialogBoxParam returns only after the dialog is gone. Cancel gives 0, so nothing runs, and the
  // command must be built before the state is cleared below.
  if (r == 1) docmd(ExecutionEditorCommand(id).c_str(), 1);
  execedit = ExecEditorState{};
}

namespace {

const DWORD kVis = WS_CHILD | WS_VISIBLE;
// CBS_DROPDOWN keeps the edit field writable, so a name that is not in the list can be typed.
const DWORD kCombo = kVis | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL;
const DWORD kField = kVis | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
const DWORD kButton = kVis | WS_TABSTOP | BS_PUSHBUTTON;

const DLGITEMTEMPLATE kGoItems[] = {
    {"STATIC", "&Function ", 100, 14, 14, 40, 9, kVis | SS_LEFT, 0},
    {"COMBOBOX", "", ID_FUNCBOX, 56, 12, 110, 80, kCombo, 0},
    {"STATIC", "Fi&le ", 101, 14, 30, 40, 9, kVis | SS_LEFT, 0},
    {"COMBOBOX", "", ID_FILEBOX, 56, 28, 110, 80, kCombo, 0},
    {"STATIC", "L&ine", 108, 14, 46, 40, 9, kVis | SS_LEFT, 0},
    {"NUMEDIT", "", ID_LINE, 56, 44, 40, 12, kField, 0},
    {"STATIC", "&Address", 112, 14, 62, 40, 9, kVis | SS_LEFT, 0},
    {"EDIT", "", ID_ADDRESS, 56, 60, 70, 12, kField, 0},
    {"BUTTON", "&Ok", ID_OK, 30, 82, 50, 14, kVis | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", ID_CANCEL, 100, 82, 50, 14, kButton, 0},
};
// The layout matches the Go Editor, with the count in place of the address and a check box for
// assembler steps.
const DLGITEMTEMPLATE kStepItems[] = {
    {"STATIC", "&Function ", 100, 14, 14, 40, 9, kVis | SS_LEFT, 0},
    {"COMBOBOX", "", ID_FUNCBOX, 56, 12, 110, 80, kCombo, 0},
    {"STATIC", "Fi&le ", 101, 14, 30, 40, 9, kVis | SS_LEFT, 0},
    {"COMBOBOX", "", ID_FILEBOX, 56, 28, 110, 80, kCombo, 0},
    {"STATIC", "L&ine", 108, 14, 46, 40, 9, kVis | SS_LEFT, 0},
    {"NUMEDIT", "", ID_LINE, 56, 44, 40, 12, kField, 0},
    {"STATIC", "Cou&nt", 106, 14, 62, 40, 9, kVis | SS_LEFT, 0},
    {"NUMEDIT", "", ID_COUNT, 56, 60, 40, 12, kField, 0},
    {"STATIC", "Assembler", 111, 118, 62, 40, 9, kVis | SS_LEFT, 0},
    {"BUTTON", "", ID_ASM, 106, 61, 10, 10, kVis | WS_TABSTOP | BS_CHECKBOX, 0},
    {"BUTTON", "&Ok", ID_OK, 30, 82, 50, 14, kVis | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", ID_CANCEL, 100, 82, 50, 14, kButton, 0},
};
const DLGITEMTEMPLATE kToFnItems[] = {
    {"STATIC", "&Function ", 100, 14, 14, 40, 9, kVis | SS_LEFT, 0},
    {"COMBOBOX", "", ID_FUNCBOX, 56, 12, 110, 80, kCombo, 0},
    {"STATIC", "Fi&le ", 101, 14, 30, 40, 9, kVis | SS_LEFT, 0},
    {"COMBOBOX", "", ID_FILEBOX, 56, 28, 110, 80, kCombo, 0},
    {"STATIC", "Assembler", 111, 70, 46, 40, 9, kVis | SS_LEFT, 0},
    {"BUTTON", "", ID_ASM, 56, 45, 10, 10, kVis | WS_TABSTOP | BS_CHECKBOX, 0},
    {"BUTTON", "&Ok", ID_OK, 30, 66, 50, 14, kVis | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", ID_CANCEL, 100, 66, 50, 14, kButton, 0},
};
const DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
// The item count is computed from the array, so adding an item needs no second change.
const DLGTEMPLATE kGo = {kStyle, 0, 0, 0, 180, 104, "Go Editor", nullptr, nullptr, "MS Sans Serif", 8,
                         (int)(sizeof kGoItems / sizeof *kGoItems), kGoItems};
const DLGTEMPLATE kStep = {kStyle, 0, 0, 0, 180, 104, "Step Editor", nullptr, nullptr, "MS Sans Serif", 8,
                           (int)(sizeof kStepItems / sizeof *kStepItems), kStepItems};
const DLGTEMPLATE kToFn = {kStyle, 0, 0, 0, 180, 88, "Step Editor", nullptr, nullptr, "MS Sans Serif", 8,
                           (int)(sizeof kToFnItems / sizeof *kToFnItems), kToFnItems};

}  // namespace

// These names must match the ones ShowExecutionEditor passes to DialogBoxParam.
void RegisterExecutionEditors(HINSTANCE inst) {
  RegisterDialogResource(inst, "GOEDIT", &kGo);
  RegisterDialogResource(inst, "STEPEDIT", &kStep);
  RegisterDialogResource(inst, "STEPTOFN", &kToFn);
}
