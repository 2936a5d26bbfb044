// The event editors: the Code, Data and Time Event Editors. They never
// touch the event list themselves: Ok builds an event command and runs it
// as if it had been typed.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/events.h"
#include "command/expr.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "model/util.h"
#include "views/eventviews.h"
#include "views/seldlg.h"
#include "views/viewsvc.h"

namespace {

// Runs three modal event editors from dialog templates held in memory. EditEvent picks the
// template and procedure and passes an EditorRun on its own stack, which the dialog keeps in
// DWLP_USER. editorproc serves all three editors through an EditorKind of open, ok and field
// functions. Ok in the code and data editors turns the fields into command text for runcommand,
// while On/off switches the record directly. editstate outlives the dialogs and carries the range
// choice and the in-place flag.
enum {
  EV_WHOLE = 101, EV_ONENTRY = 102, EV_COUNT = 109, EV_START = 111, EV_END = 113, EV_STATUS = 115, EV_ACTION = 117,
  EV_ADDRESS = 119, EV_BREAK = 140, EV_WATCH = 141, EV_OK = 150, EV_CANCEL = 151, EV_READ = 160, EV_WRITE = 161,
  EV_ACCESS = 162, EV_ONOFF = 801, EV_VARIABLE = 615,
};
enum { HELP_CODE = 20, HELP_DATA = 21, HELP_TIME = 22 };

// These strings are also compared: runcommand takes the status as active when the box's text
// equals kActive. fillstatus adds them in this order, so index 0 is active and index 1 suspended.
const char kActive[] = "Active";
const char kSuspended[] = "Suspended";

// What one editor keeps while it is open.
struct EditorRun {
  // The record can leave the event list while the dialog is open, so On/off and Ok pass this
  // through liveevent before using it.
  EventRecord *event;   // null for a new event
  // What EnterDialogHelp returned; finish hands it back to LeaveDialogHelp.
  WORD savedhelp;
  std::string file;     // the data editor: the file whose variables are listed
};

struct EditorState {
  int range = EV_ONENTRY;   // Whole or On Entry, kept across the dialogs
  int inplace;              // the popups' Edit: Ok replaces the edited event
};
EditorState editstate;

// Null until WM_INITDIALOG has stored the pointer.
EditorRun *runof(HWND dlg) { return (EditorRun *)GetWindowLongPtr(dlg, DWLP_USER); }

// The event, while it still exists.
EventRecord *liveevent(EventRecord *e) {
  // Only pointer values are compared, so a record that has left the list is not read through e. A
  // null e matches nothing and gives null.
  for (EventRecord *x = evstate.eventlist; x; x = x->next)
    if (x == e) return e;
  return nullptr;
}

// Takes 1 for Ok and 0 for Cancel, which becomes the result of DialogBoxParam. It returns TRUE so
// that handlers can return its value as their own.
INT_PTR finish(HWND dlg, int result) {
  if (EditorRun *r = runof(dlg)) LeaveDialogHelp(r->savedhelp);
  EndDialog(dlg, result);
  return TRUE;
}

// Zero shows as an empty field, which codeok reads as "not given".
void setnumber(HWND dlg, int id, uint32_t n) { SetDlgItemText(dlg, id, n ? std::to_string(n).c_str() : ""); }

void fillstatus(HWND dlg, EventRecord *e) {
  SendDlgItemMessage(dlg, EV_STATUS, CB_ADDSTRING, 0, (LPARAM)kActive);
  SendDlgItemMessage(dlg, EV_STATUS, CB_ADDSTRING, 0, (LPARAM)kSuspended);
  // A new event, with no record yet, starts as active.
  SendDlgItemMessage(dlg, EV_STATUS, CB_SETCURSEL, !e || e->enabled ? 0 : 1, 0);
}

// Count, status and action of an event, as both editors show them.
void showcommon(HWND dlg, EventRecord *e) {
  fillstatus(dlg, e);
  CheckRadioButton(dlg, EV_BREAK, EV_WATCH, e && e->watch ? EV_WATCH : EV_BREAK);
  if (!e) return;
  SetDlgItemText(dlg, EV_COUNT, std::to_string(e->count).c_str());
  if (e->action && *e->action) SetDlgItemText(dlg, EV_ACTION, e->action);
}

// Start and End from the function of the function field: its first line,
// and its last (Whole) or first (On Entry) again; both empty without one.
void fillrange(HWND dlg) {
  std::string name = DialogItemText(dlg, SEL_FUNCTION);
  FunctionRecord *fn = name.empty() ? nullptr : findfunc(name.c_str(), nullptr);
  if (!fn) {
    SetDlgItemText(dlg, EV_START, "");
    SetDlgItemText(dlg, EV_END, "");
    return;
  }
  setnumber(dlg, EV_START, fn->firstline);
  setnumber(dlg, EV_END, editstate.range == EV_WHOLE ? fn->lastline : fn->firstline);
}

void selectentry(HWND dlg, int id, const char *text) {
  // The -1 searches the list from its beginning. A text that is not in the list goes into the edit
  // field instead, which needs a combo box that can be typed in.
  LRESULT at = SendDlgItemMessage(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  if (at >= 0) SendDlgItemMessage(dlg, id, CB_SETCURSEL, (WPARAM)at, 0);
  else SetDlgItemText(dlg, id, text);
}

// The entry under a combo box's selection.
std::string chosen(HWND dlg, int id) {
  LRESULT at = SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0);
  if (at < 0) return "";
  char buf[SELNAME_SIZE] = "";
  // CB_GETLBTEXT is not told the buffer's size, so the length is checked first. It excludes the
  // terminator, so an entry of exactly SELNAME_SIZE characters is already too long and gives an
  // empty string.
  if (SendDlgItemMessage(dlg, id, CB_GETLBTEXTLEN, (WPARAM)at, 0) >= (LRESULT)sizeof buf) return "";
  SendDlgItemMessage(dlg, id, CB_GETLBTEXT, (WPARAM)at, (LPARAM)buf);
  return buf;
}

// On/off: the status flips, and an existing event switches at once.
void onoff(HWND dlg) {
  int suspended = (int)SendDlgItemMessage(dlg, EV_STATUS, CB_GETCURSEL, 0, 0) == 1;
  SendDlgItemMessage(dlg, EV_STATUS, CB_SETCURSEL, suspended ? 0 : 1, 0);
  // This takes effect before Ok, and Cancel does not take it back. For a new event only the status
  // box changes, and runcommand applies it later.
  if (EventRecord *e = liveevent(runof(dlg)->event)) {
    e->enabled = !e->enabled;
    UpdateEventMarks(e);
  }
}

// " {action}" of the command.
std::string actionblock(HWND dlg) { return " {" + DialogItemText(dlg, EV_ACTION) + "}"; }

// The end of Ok for both editors: the edited event gives way in place, the
// command runs, and the status applies to what it made. An in-place edit
// that the event commands refuse gets its event back.
INT_PTR runcommand(HWND dlg, const std::string &command, const char *suspend) {
  EditorRun *r = runof(dlg);
  EventRecord *e = liveevent(r->event);
  std::string kept;
  if (editstate.inplace && e) {
    // The command that recreates the event is built before rmevent, while the record can still be
    // read. Clearing e makes the steps below treat the outcome as a new event.
    kept = eventcommand(e);
    rmevent(e->number, 0);
    e = nullptr;
  }
  bool made = EventCommandChanged(command.c_str());
  if (!kept.empty() && !made) {
    docmd(kept.c_str(), 1);   // a user's event again, not an internal one
    return finish(dlg, 1);
  }
  bool active = DialogItemText(dlg, EV_STATUS) == kActive;
  if (!e) {
    // A new event is reached through its number: with lastbkptnum 7 the code editor runs "break /s
    // 7". Nothing is sent for an active status or when the command made no event.
    if (!active && made) docmd((suspend + std::to_string(evstate.lastbkptnum)).c_str(), 0);
  } else if (e->enabled != (uint8_t)active) {
    // An event still in the list takes the status directly, and its marks are updated only when
    // the switch really changes.
    e->enabled = active;
    UpdateEventMarks(e);
  }
  return finish(dlg, 1);
}

// ---- The code editor.
void opencode(HWND dlg, EventRecord *e) {
  BrowserListFiles(dlg, SEL_FILE, 1);
  BrowserListFuncs(dlg, SEL_FUNCTION, nullptr);
  showcommon(dlg, e);
  if (e && e->cls != 'D') {
    if (e->kind == 't') {
      FileRecord *f = (FileRecord *)e->object;
      if (f && f->name) selectentry(dlg, SEL_FILE, f->name);
      if (e->func && e->func->name) {
        // codeok leaves the file out of the command once a function is named, so the file field
        // can show "*.*" for such an event.
        selectentry(dlg, SEL_FILE, "*.*");
        selectentry(dlg, SEL_FUNCTION, e->func->name);
        // Whole is recognised by the last line alone, so an event on a one-line function also
        // shows as Whole.
        editstate.range = e->last == e->func->lastline ? EV_WHOLE : EV_ONENTRY;
      }
      setnumber(dlg, EV_START, e->first);
      setnumber(dlg, EV_END, e->last);
    } else if (e->kind == 'a') {
      char text[16];
      snprintf(text, sizeof text, "0x%x", e->address);
      SetDlgItemText(dlg, EV_ADDRESS, text);
    } else if (e->kind == 's' && e->object) {
      SetDlgItemText(dlg, EV_ADDRESS, (const char *)e->object);
    }
  }
  // Set last because the event above may have changed the range; without one, the choice of the
  // previous dialog stands.
  CheckRadioButton(dlg, EV_WHOLE, EV_ONENTRY, editstate.range);
}

// The first fault in what the fields name (the message the box shows), or null.
const char *codeerror(const std::string &file, const std::string &func, const std::string &addr,
                      const std::string &start, const std::string &end) {
  // The order of the tests decides which message appears. Once all pass, the fields hold either an
  // address alone, or a file or function with an optional Start and an End only beside a Start.
  bool place = !file.empty() || !func.empty();
  if (!place && addr.empty()) return "Missing Specification";
  if (!addr.empty() && place) return "Illegal Address AND File/Func Specification";
  if (!addr.empty() && (!start.empty() || !end.empty())) return "Illegal Address AND Start/End Specification";
  if (!end.empty() && start.empty()) return "Missing START specification";
  if (!start.empty() && !place) return "Missing File/Func Specification";
  return nullptr;
}

INT_PTR codeok(HWND dlg) {
  std::string file = DialogItemText(dlg, SEL_FILE), func = DialogItemText(dlg, SEL_FUNCTION);
  std::string addr = DialogItemText(dlg, EV_ADDRESS), start = DialogItemText(dlg, EV_START);
  std::string end = DialogItemText(dlg, EV_END), count = DialogItemText(dlg, EV_COUNT);
  // Stored before the checks, so the choice is remembered even when the fields are refused.
  editstate.range = IsDlgButtonChecked(dlg, EV_WHOLE) == BST_CHECKED ? EV_WHOLE : EV_ONENTRY;
  if (const char *why = codeerror(file, func, addr, start, end)) {
    ErrorBoxFor(dlg, why, nullptr);
    // Returning without finish keeps the dialog open, so the fields can be corrected.
    return TRUE;
  }
  std::string cmd = IsDlgButtonChecked(dlg, EV_BREAK) == BST_CHECKED ? "break " : "watch ";
  if (!count.empty()) cmd += "/C:" + count;
  cmd += " ";
  if (!func.empty() || !file.empty()) {
    cmd += func.empty() ? file : func + "()";
    // The colon is written even without a Start, so a file a.c alone becomes "a.c:".
    cmd += ":" + start;
    if (!end.empty()) cmd += ":" + end;
  } else if (rensym(addr.c_str())) {
    cmd += " " + addr;
  } else {
    int32_t value = 0;
    // parselong has to use up the whole text, so a number with other characters after it is
    // refused. The command carries the address as typed, after an "@".
    if (parselong(addr.c_str(), (int)addr.size(), &value, 1) != (int)addr.size()) {
      ErrorBoxFor(dlg, "Incorrect Address Specification", nullptr);
      return TRUE;
    }
    cmd += "@" + addr;
  }
  return runcommand(dlg, cmd + actionblock(dlg), "break /s ");
}

// The code editor's own fields.
INT_PTR codefield(HWND dlg, WPARAM wp) {
  switch (LOWORD(wp)) {
  case SEL_FILE:
    if (HIWORD(wp) == CBN_SELCHANGE) {
      std::string file = chosen(dlg, SEL_FILE);
      // A new file makes the listed functions and the line numbers stale. CB_RESETCONTENT also
      // empties the edit field of the function box.
      SendDlgItemMessage(dlg, SEL_FUNCTION, CB_RESETCONTENT, 0, 0);
      BrowserListFuncs(dlg, SEL_FUNCTION, file.c_str());
      SetDlgItemText(dlg, EV_START, "");
      SetDlgItemText(dlg, EV_END, "");
    }
    return TRUE;
  case SEL_FUNCTION:
    if (HIWORD(wp) == CBN_SELCHANGE) {
      // At CBN_SELCHANGE the edit field still holds the old text. fillrange reads that field, so
      // the new entry is written there first.
      SetDlgItemText(dlg, SEL_FUNCTION, chosen(dlg, SEL_FUNCTION).c_str());
      fillrange(dlg);
    }
    return TRUE;
  case EV_WHOLE:
  case EV_ONENTRY:
    editstate.range = LOWORD(wp);
    // Without a function, line numbers typed by hand stay; with one, they are replaced by its
    // range.
    if (!DialogItemText(dlg, SEL_FUNCTION).empty()) fillrange(dlg);
    return TRUE;
  }
  return FALSE;
}

// ---- The data editor.
// The file of a data event's variable, when its node names a variable of
// the program (the node's first word is then the variable's owner).
const char *variablefile(const EventRecord *e) {
  const ValueNode *node = (const ValueNode *)e->object;
  if (!node || !node->first) return nullptr;
  // The node's first word is only compared with the address of each function and not followed, so
  // a word that is no function in the model ends in null.
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
      if (fn == node->first) return f->name;
  return nullptr;
}

void listvariables(HWND dlg, const char *file) {
  // Emptying the list first keeps the positions in the box counted from the new file's first
  // variable, which dataok depends on.
  SendDlgItemMessage(dlg, EV_VARIABLE, CB_RESETCONTENT, 0, 0);
  BrowserListVars(dlg, EV_VARIABLE, file);
}

void opendata(HWND dlg, EditorRun *r) {
  // An event of another class is treated as none for the variable fields, though showcommon below
  // still shows its count, status and action.
  EventRecord *e = r->event && r->event->cls == 'D' ? r->event : nullptr;
  BrowserListFiles(dlg, SEL_FILE, 1);
  SetDlgItemText(dlg, SEL_FILE, "*.*");
  r->file = "*.*";
  listvariables(dlg, nullptr);
  showcommon(dlg, r->event);
  // The access buttons exist in the template but stay hidden, since dataok takes the access kind
  // from the event and not from them.
  for (int id : {EV_READ, EV_WRITE, EV_ACCESS}) ShowWindow(GetDlgItem(dlg, id), SW_HIDE);
  if (!e) return;
  if (const char *file = variablefile(e)) {
    r->file = file;
    selectentry(dlg, SEL_FILE, file);
    listvariables(dlg, file);
  }
  // Done after the list is filled for the variable's file, because selectentry looks the name up
  // in that list.
  selectentry(dlg, EV_VARIABLE, nodetext((const ValueNode *)e->object));
}

INT_PTR dataok(HWND dlg) {
  EditorRun *r = runof(dlg);
  LRESULT at = SendDlgItemMessage(dlg, EV_VARIABLE, CB_GETCURSEL, 0, 0);
  // The selected position is resolved against the file the list was made for. Without a selected
  // entry var is null, and Ok leaves the dialog open.
  VarRecord *var = at >= 0 ? FileVariableAt((int)at, r->file.c_str()) : nullptr;
  if (!var) return TRUE;
  std::string count = DialogItemText(dlg, EV_COUNT);
  std::string cmd = IsDlgButtonChecked(dlg, EV_BREAK) == BST_CHECKED ? "dbreak " : "dwatch ";
  // The access kind cannot be chosen here: an edited event keeps its own.
  EventRecord *e = liveevent(r->event);
  char kind = e && e->cls == 'D' && (e->kind == 'R' || e->kind == 'W') ? (char)e->kind : 'A';
  // A new breakpoint on counter with count 5 and no action gives "dbreak /T:A /C:5 counter {}".
  cmd += std::string("/T:") + kind + " ";
  if (!count.empty()) cmd += "/C:" + count;
  cmd += " ";
  cmd += var->name;
  return runcommand(dlg, cmd + actionblock(dlg), "dbreak /s ");
}

// The data editor's own field: a file chosen lists its variables.
INT_PTR datafield(HWND dlg, WPARAM wp) {
  if (LOWORD(wp) != SEL_FILE) return FALSE;
  if (HIWORD(wp) == CBN_SELCHANGE) {
    EditorRun *r = runof(dlg);
    // The file and the list change together; otherwise dataok would look up the position in the
    // wrong file.
    r->file = chosen(dlg, SEL_FILE);
    listvariables(dlg, r->file.c_str());
  }
  return TRUE;
}

// ---- The time editor: it opens and closes.
void opentime(HWND dlg, EditorRun *) { SetWindowText(dlg, "Time Event Editor"); }
INT_PTR timeok(HWND dlg) { return finish(dlg, 1); }

// ---- What the three editors share: help, frames, On/off, Ok and Cancel.
struct EditorKind {
  int help;
  // Called from WM_INITDIALOG once the run is stored, so it may use runof.
  void (*open)(HWND dlg, EditorRun *run);
  // Ends the dialog through finish, or returns TRUE with the dialog still open when the fields do
  // not do.
  INT_PTR (*ok)(HWND dlg);
  INT_PTR (*field)(HWND dlg, WPARAM wp);   // the editor's own fields, or null
  bool onoff;                              // the On/off button acts
};
// The lambda adapts opencode, which takes the event, to the common signature that passes the run.
const EditorKind codekind = {HELP_CODE, [](HWND d, EditorRun *r) { opencode(d, r->event); }, codeok, codefield, true};
const EditorKind datakind = {HELP_DATA, opendata, dataok, datafield, true};
const EditorKind timekind = {HELP_TIME, opentime, timeok, nullptr, false};

INT_PTR editorproc(const EditorKind &k, HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG: {
    EditorRun *r = (EditorRun *)lp;
    // Stored before k.open, since later messages, and finish with them, reach the run only through
    // this window word.
    SetWindowLongPtr(dlg, DWLP_USER, lp);
    r->savedhelp = EnterDialogHelp(k.help);
    k.open(dlg, r);
    return TRUE;
  }
  case WM_PAINT: PaintDialogFrames(dlg); return TRUE;
  case WM_COMMAND:
    switch (LOWORD(wp)) {
    case EV_ONOFF:
      // The break leaves the inner switch only, so the button goes on to the field handler, or to
      // FALSE where there is none.
      if (!k.onoff) break;
      onoff(dlg);
      return TRUE;
    case IDOK:
    case EV_OK: return k.ok(dlg);
    // Escape and the caption's close box arrive as IDCANCEL, the template's own button as
    // EV_CANCEL.
    case IDCANCEL:
    case EV_CANCEL: return finish(dlg, 0);
    }
    return k.field ? k.field(dlg, wp) : FALSE;
  }
  return FALSE;
}

// A dialog procedure has no parameter for the editor kind, so each editor gets a small procedure
// that supplies it.
INT_PTR CALLBACK CodeEventDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return editorproc(codekind, dlg, msg, wp, lp);
}
INT_PTR CALLBACK DataEventDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return editorproc(datakind, dlg, msg, wp, lp);
}
INT_PTR CALLBACK TimeEventDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return editorproc(timekind, dlg, msg, wp, lp);
}

// ---- The templates.
const DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
// CBS_DROPDOWN accepts text that is not in the list, which selectentry falls back on. The status
// box uses kList instead, so its text can only be one of its entries.
const DWORD kEditable = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
const DWORD kList = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
const DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
const DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
const DWORD kRadio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;

#define COUNT(items) (int)(sizeof items / sizeof *items)

// Type of event, status, count, action and the buttons: both templates.
#define EVENTFIELDS(y)                                                                 \
  {"BUTTON", "Event", -1, 12, y, 100, 36, kGroup, 0},                                  \
  {"BUTTON", "&Breakpoint", EV_BREAK, 18, y + 10, 80, 10, kRadio | WS_GROUP, 0},       \
  {"BUTTON", "&Watchpoint", EV_WATCH, 18, y + 22, 80, 10, kRadio, 0},                  \
  {"STATIC", "St&atus", -1, 124, y, 50, 8, kLabel, 0},                                 \
  {"COMBOBOX", "", EV_STATUS, 124, y + 10, 70, 40, kList, 0},                          \
  {"STATIC", "H&it Count", -1, 204, y, 50, 8, kLabel, 0},                              \
  {"NUMEDIT", "", EV_COUNT, 204, y + 10, 50, 12, kEdit, 0},                            \
  {"STATIC", "A&ction", -1, 12, y + 42, 60, 8, kLabel, 0},                             \
  {"EDIT", "", EV_ACTION, 12, y + 52, 242, 12, kEdit, 0},                              \
  {"BUTTON", "&Ok", EV_OK, 12, y + 72, 60, 14, kButton | BS_DEFPUSHBUTTON, 0},         \
  {"BUTTON", "O&n/off", EV_ONOFF, 103, y + 72, 60, 14, kButton, 0},                    \
  {"BUTTON", "&Cancel", EV_CANCEL, 194, y + 72, 60, 14, kButton, 0}

// WS_GROUP on the first radio button of each set separates Whole and On Entry from Breakpoint and
// Watchpoint, so choosing in one set does not clear the other.
const DLGITEMTEMPLATE kCodeItems[] = {
    {"BUTTON", "&Whole", EV_WHOLE, 12, 8, 60, 10, kRadio | WS_GROUP, 0},
    {"BUTTON", "On Entr&y", EV_ONENTRY, 80, 8, 60, 10, kRadio, 0},
    {"STATIC", "&Function ", -1, 12, 24, 60, 8, kLabel, 0},
    {"COMBOBOX", "", SEL_FUNCTION, 12, 34, 118, 80, kEditable | CBS_SORT, 0},
    {"STATIC", "Fi&le ", -1, 136, 24, 60, 8, kLabel, 0},
    {"COMBOBOX", "", SEL_FILE, 136, 34, 118, 80, kEditable | CBS_SORT, 0},
    {"STATIC", "&Address", -1, 12, 52, 60, 8, kLabel, 0},
    {"EDIT", "", EV_ADDRESS, 12, 62, 118, 12, kEdit, 0},
    {"STATIC", "&Start", -1, 136, 52, 50, 8, kLabel, 0},
    {"NUMEDIT", "", EV_START, 136, 62, 56, 12, kEdit, 0},
    {"STATIC", "&End", -1, 198, 52, 50, 8, kLabel, 0},
    {"NUMEDIT", "", EV_END, 198, 62, 56, 12, kEdit, 0},
    EVENTFIELDS(82),
};
// The shared fields start at 82 here, so the buttons end at 82 + 72 + 14 = 168, within the height
// of 176. Moving the block means changing the height too.
const DLGTEMPLATE kCodeEditor = {kStyle, 0, 0, 0, 266, 176, "Code Event Editor", nullptr, nullptr,
                                 "MS Sans Serif", 8, COUNT(kCodeItems), kCodeItems};
// Shares the code editor's items, but timeok reads none of them and runs no command.
const DLGTEMPLATE kTimeEditor = {kStyle, 0, 0, 0, 266, 176, "Time Event Editor", nullptr, nullptr,
                                 "MS Sans Serif", 8, COUNT(kCodeItems), kCodeItems};

// The variable box has no CBS_SORT, unlike the file box: dataok passes the selected position to
// FileVariableAt, and sorting would change the positions.
const DLGITEMTEMPLATE kDataItems[] = {
    {"STATIC", "&Variable ", -1, 12, 8, 60, 8, kLabel, 0},
    {"COMBOBOX", "", EV_VARIABLE, 12, 18, 118, 80, kEditable, 0},
    {"STATIC", "Fi&le ", -1, 136, 8, 60, 8, kLabel, 0},
    {"COMBOBOX", "", SEL_FILE, 136, 18, 118, 80, kEditable | CBS_SORT, 0},
    {"BUTTON", "R&ead", EV_READ, 12, 38, 50, 10, kRadio | WS_GROUP, 0},
    {"BUTTON", "W&rite", EV_WRITE, 70, 38, 50, 10, kRadio, 0},
    {"BUTTON", "&Access", EV_ACCESS, 128, 38, 50, 10, kRadio, 0},
    EVENTFIELDS(54),
};
// With the shared fields at 54 the buttons end at 140, within the height of 148.
const DLGTEMPLATE kDataEditor = {kStyle, 0, 0, 0, 266, 148, "Data Event Editor", nullptr, nullptr,
                                 "MS Sans Serif", 8, COUNT(kDataItems), kDataItems};

}  // namespace

// The names must match those that EditEvent hands to DialogBoxParam.
void RegisterEventDialogs(HINSTANCE inst) {
  RegisterDialogResource(inst, "BKPTEDIT", &kCodeEditor);
  RegisterDialogResource(inst, "BKPTTEDIT", &kTimeEditor);
  RegisterDialogResource(inst, "BKPTDEDIT", &kDataEditor);
}

int EditEvent(HWND window, int id, EventRecord *event) {
  // Id 803 edits the given event in place and 0 edits it without that flag; both need an event and
  // choose the editor by its class. 805, 806 and 807 open the code, data and time editor directly,
  // and another id returns 0.
  int inplace = id == 803;
  if (inplace) id = 0;
  if (id == 0) {
    if (!event) return 0;
    id = event->cls == 'D' ? 806 : event->cls == 'T' ? 807 : 805;
  }
  const char *name = id == 805 ? "BKPTEDIT" : id == 806 ? "BKPTDEDIT" : id == 807 ? "BKPTTEDIT" : nullptr;
  if (!name) return 0;
  DLGPROC proc = id == 805 ? CodeEventDialogProc : id == 806 ? DataEventDialogProc : TimeEventDialogProc;
  RegisterEventDialogs(FrameInstance());
  // The run can live on the stack because DialogBoxParam returns only after the dialog has closed.
  EditorRun run{event, 0, ""};
  editstate.inplace = inplace && event;
  INT_PTR r = DialogBoxParam(FrameInstance(), name, window ? window : guiwnds.mainwnd, proc, (LPARAM)&run);
  editstate.inplace = 0;
  // On/off may have switched the event of a cancelled dialog.
  if (r != 1 && liveevent(event)) UpdateEventMarks(event);
  // DialogBoxParam gives 0 or -1 when it fails, so comparing with 1 counts only a dialog closed by
  // Ok.
  return r == 1;
}
