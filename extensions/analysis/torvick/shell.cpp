// torvick's shell: its entries, the "Cross References" popup of the Browse
// menu with the function and variable dialogs, the "Cross Ref..." items of
// the source views' popups and their renaming, the "xref" command, and the
// status and load callbacks.
#include <cstring>
#include <string>

#include "torvick.h"

// Turns menu choices, dialog entries, words selected in source views and typed commands into a
// name, and hands it to OpenFunctionDiagram or OpenVariableDiagram. Menu commands arrive through a
// message hook, which maps an id to an offset in the allocated block and passes it to command(); a
// typed line goes straight to CallExtension. The global torvick carries the state between hooks,
// callbacks and dialogs: menu positions, the id block, the file chain and the name last picked.
// InitExtension has to bind the debugger's functions first and sets the menus up before the hooks
// and callbacks that use them. The load callback then supplies the file chain that the dialogs
// list.
TorvickState torvick;

namespace {

enum { IDC_LABEL = 201, IDC_FILELABEL = 202, IDC_NAMES = 203, IDC_FILES = 204, IDC_OK = 205, IDC_CANCEL = 206 };

// The ids are offsets: KitRenumberMenu adds torvick.base to them once the block is allocated, so 0
// and 1 become base and base + 1. MF_END marks the last item.
const MENUITEMDEF browsemenu[] = {{0, 0, "&Functions"}, {MF_END, 1, "&Variables"}};
const MENUITEMDEF panemenu[] = {{0, XP_SAVE, "&Save"}, {MF_END, XP_PRINT, "&Print"}};

const DLGITEMTEMPLATE funcitems[] = {
    {"STATIC", "Function ", IDC_LABEL, 8, 10, 40, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"STATIC", "File ", IDC_FILELABEL, 8, 30, 40, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", "", IDC_NAMES, 50, 8, 140, 90, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, 0},
    {"COMBOBOX", "", IDC_FILES, 50, 28, 140, 90, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, 0},
    {"BUTTON", "Ok", IDC_OK, 40, 52, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", IDC_CANCEL, 110, 52, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
// Filled in by InitExtension as a copy of funcitems with another first label. The control ids are
// therefore the same, and one dialog procedure serves both dialogs.
DLGITEMTEMPLATE varitems[sizeof funcitems / sizeof *funcitems];
const DLGTEMPLATE funcdialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 40, 40, 200, 74,
                                "Function Cross Reference", nullptr, nullptr, "MS Sans Serif", 8,
                                (int)(sizeof funcitems / sizeof *funcitems), funcitems};
const DLGTEMPLATE vardialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 40, 40, 200, 74,
                               "Variable Cross Reference", nullptr, nullptr, "MS Sans Serif", 8,
                               (int)(sizeof varitems / sizeof *varitems), varitems};

const char *const help[2] = {"Function Cross References", "Variable Cross References"};

// Has to be set before DialogBox runs, since fillnames reads it already during WM_INITDIALOG.
int dialogkind;   // XK_FUNCTION or XK_VARIABLE while a dialog runs

// The names of one file's functions or file-scope variables (every file's
// for null or "*.*") into the names box.
void fillnames(HWND combo, const char *file) {
  bool all = !file || strcmp(file, "*.*") == 0;
  for (FileRecord *f = torvick.files; f; f = f->next) {
    if (!all && strcmp(f->name, file) != 0) continue;
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
      if (dialogkind == XK_FUNCTION) {
        // IsProgramFunction drops the last record of the chain, which has no successor, and names
        // that start with a dot.
        if (IsProgramFunction(fn)) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)fn->name);
      } else if (!fn->next && fn->vars) {
        // Only the chain's last record gets here; its variables are the ones at file scope. The
        // range is half open, so varsend itself is not read.
        for (VarRecord *v = fn->vars; v < fn->varsend; v++)
          if (v->name && v->cls != 17) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)v->name);
      }
    }
  }
}

void fillfiles(HWND combo) {
  // "*.*" is offered only if at least one file was listed, so an empty program leaves the box
  // empty.
  bool any = false;
  for (FileRecord *f = torvick.files; f; f = f->next)
    if (!(f->flags & 1)) {
      SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)f->name);
      any = true;
    }
  if (any) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM) "*.*");
}

// The text of the chosen list entry, or "" when nothing is chosen.
std::string selected(HWND combo) {
  LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return "";
  LRESULT len = SendMessage(combo, CB_GETLBTEXTLEN, (WPARAM)at, 0);
  // The length leaves out the closing NUL, so one more byte is reserved: "add" gives 3, the buffer
  // has 4, and the resize below cuts it back to 3. An error (negative) or empty length still
  // leaves a one-byte buffer.
  std::string text(len > 0 ? (size_t)len + 1 : 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, (WPARAM)at, (LPARAM)text.data());
  text.resize(strlen(text.c_str()));
  return text;
}

std::string edited(HWND combo) {
  int len = GetWindowTextLength(combo);
  std::string text(len > 0 ? (size_t)len + 1 : 1, '\0');
  GetWindowText(combo, text.data(), (int)text.size());
  text.resize(strlen(text.c_str()));
  return text;
}

// Both boxes write to torvick.name, so the last one changed decides what Ok opens. Choosing a file
// and then no name leaves the file's name there, and that is what gets looked up.
INT_PTR CALLBACK XrefDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      fillfiles(GetDlgItem(dlg, IDC_FILES));
      fillnames(GetDlgItem(dlg, IDC_NAMES), nullptr);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      HWND ctl = GetDlgItem(dlg, id);
      if ((id == IDC_NAMES || id == IDC_FILES) && code == CBN_SELCHANGE) {
        // When CBN_SELCHANGE arrives the edit field still holds the old text, so the list entry is
        // read instead. For CBN_EDITCHANGE the edit field is already up to date.
        torvick.name = selected(ctl);
        if (id == IDC_FILES) {
          HWND names = GetDlgItem(dlg, IDC_NAMES);
          SendMessage(names, CB_RESETCONTENT, 0, 0);
          // The names box now lists just this file's names, or every file's again for "*.*".
          fillnames(names, torvick.name.c_str());
        }
        return TRUE;
      }
      if ((id == IDC_NAMES || id == IDC_FILES) && code == CBN_EDITCHANGE) {
        torvick.name = edited(ctl);
        return TRUE;
      }
      if (id == IDC_OK) {
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (id == IDC_CANCEL || id == IDCANCEL) {
        torvick.name.clear();
        EndDialog(dlg, 0);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

// Runs the modal dialog and opens the diagram for the name it left in torvick.name.
void rundialog(int kind) {
  dialogkind = kind;
  INT_PTR r = DialogBox(torvick.self, kind == XK_FUNCTION ? "FUNCXREF" : "VARXREF", torvick.mainwnd, XrefDialogProc);
  // 0 is a cancelled dialog, -1 one that could not be created.
  if (r == 0 || r == -1 || torvick.name.empty()) return;
  // A copy, so that the pointer passed on stays valid even if torvick.name changes during the
  // call.
  std::string name = torvick.name;
  if (kind == XK_FUNCTION) OpenFunctionDiagram(name.c_str());
  else OpenVariableDiagram(name.c_str());
}

// The word selected in a source view, or "" when none is known.
std::string selectedword() {
  const char *file = nullptr, *word = nullptr;
  if (!tev.GetSourceSelection(nullptr, &file, &word) || !word) return "";
  return word;
}

void command(int offset) {
  switch (offset) {
    case XC_FUNCDLG: rundialog(XK_FUNCTION); return;
    case XC_VARDLG: rundialog(XK_VARIABLE); return;
    case XC_FUNCPOPUP:
    case XC_VARPOPUP: {
      std::string word = selectedword();
      if (word.empty()) return;
      if (offset == XC_FUNCPOPUP) OpenFunctionDiagram(word.c_str());
      else OpenVariableDiagram(word.c_str());
      return;
    }
  }
}

// Sees the WM_COMMAND that a menu choice posts to the queue, without the main window having to
// know these ids. The message is passed on afterwards in either case.
LRESULT CALLBACK GetMsgProc(int code, WPARAM wp, LPARAM lp) {
  // Only a message being removed: a loop that merely looks at the queue must
  // not run a command twice.
  const MSG *m = (const MSG *)lp;
  if (code == HC_ACTION && (wp & PM_REMOVE) && m && m->message == WM_COMMAND) {
    // Unsigned, so one comparison checks both ends: with base 30000, id 29999 gives -1, which
    // wraps to a huge value and fails the test below.
    unsigned offset = (unsigned)(LOWORD(m->wParam) - torvick.base);
    if (offset < XC_COUNT) command((int)offset);
  }
  return CallNextHookEx(torvick.msghook, code, wp, lp);
}

// The popups' item shows the selected word as it opens.
LRESULT CALLBACK CallWndProc(int code, WPARAM wp, LPARAM lp) {
  // WM_INITMENUPOPUP is sent before the popup is drawn, so the new text is seen at once. For the
  // function add the item reads "Cross Ref...   add()", for a variable there are no parentheses.
  const CWPSTRUCT *c = (const CWPSTRUCT *)lp;
  if (code == HC_ACTION && c && c->message == WM_INITMENUPOPUP && torvick.xrefflag) {
    HMENU popup = (HMENU)c->wParam;
    bool func = popup == torvick.funcpopup, var = popup == torvick.varpopup;
    std::string word = func || var ? selectedword() : "";
    if (!word.empty()) {
      std::string text = "Cross Ref...   " + word + (func ? "()" : "");
      MENUITEMINFO mi = {};
      mi.cbSize = sizeof mi;
      // Only the text is replaced; the item keeps its id and its enabled state. The TRUE below
      // makes the item number a position, not an id.
      mi.fMask = MIIM_STRING;
      mi.dwTypeData = text.data();
      SetMenuItemInfo(popup, func ? torvick.funcitem : torvick.varitem, TRUE, &mi);
    }
  }
  return CallNextHookEx(torvick.callhook, code, wp, lp);
}

HMENU browsepopup() { return GetSubMenu(GetMenu(torvick.mainwnd), torvick.browsepos); }

// Only sets a menu state: it may come from the worker thread of a run.
void status(int running) {
  if (HMENU browse = browsepopup())
    EnableMenuItem(browse, torvick.browsecount + 1, MF_BYPOSITION | (running == 1 ? MF_GRAYED : MF_ENABLED));
}

// A missing popup is skipped; its item position is -1 then.
void popupitems(int enabled) {
  UINT state = MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED);
  if (torvick.funcpopup) EnableMenuItem(torvick.funcpopup, torvick.funcitem, state);
  if (torvick.varpopup) EnableMenuItem(torvick.varpopup, torvick.varitem, state);
}

// Called with phase 0 before the old program goes and with another phase once the new one can be
// read.
void load(const char *, int phase) {
  if (phase == 0) {
    // The windows point into the program model about to be freed.
    CloseXrefWindows();
    // Until the next phase the dialogs find an empty chain instead of freed records.
    torvick.files = nullptr;
    return;
  }
  torvick.files = tev.GetFileChain();
  torvick.xrefflag = tev.GetTorvickFlag();
  popupitems(torvick.xrefflag);
}

// A separator and the item at the end of a source view's popup; the item's
// position.
int appenditem(HMENU popup, int id) {
  if (!popup) return -1;
  // The count before appending is the separator's position, so the item follows at n + 1: with 5
  // entries, the separator is 5 and the item 6. It starts greyed, and load() enables it when the
  // flag is set.
  int n = GetMenuItemCount(popup);
  AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenu(popup, MF_STRING | MF_GRAYED, (UINT_PTR)id, "Cross Ref...");
  return n + 1;
}

}  // namespace

KIT_EXPORT void MenuSelect(int id) {
  unsigned offset = (unsigned)((id & 0xffff) - torvick.base);
  if (offset < 2) tev.LeftStatus(help[offset]);
}

// Returning 1 marks the message as handled, so the help text is not passed further along the hook
// chain.
KIT_EXPORT LRESULT CALLBACK HookMenuProc(int code, WPARAM wp, LPARAM lp) {
  const MSG *m = (const MSG *)lp;
  if (code == MSGF_MENU && m && m->message == WM_MENUSELECT) {
    int id = LOWORD(m->wParam);
    if (id == torvick.base || id == torvick.base + 1) {
      MenuSelect(id);
      return 1;
    }
  }
  return CallNextHookEx(torvick.filterhook, code, wp, lp);
}

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  torvick.mainwnd = mainwnd;
  torvick.tevmodule = tevmodule;
  torvick.self = self;
  // Nothing may be called through tev before this succeeds.
  if (!BindTevFuncsShort(tevmodule) || !BindTevDebugFuncs(tevmodule)) return 0;
  // A repeated call refreshes the handles and bindings but adds no second menu, hook or callback.
  if (torvick.initialised) return 1;
  torvick.mdi = tev.GetTevMDIWindow();
  for (size_t i = 0; i < sizeof varitems / sizeof *varitems; i++) varitems[i] = funcitems[i];
  varitems[0].text = "Variables ";
  RegisterMenuResource(self, MAKEINTRESOURCE(103), browsemenu);
  RegisterMenuResource(self, MAKEINTRESOURCE(104), panemenu);
  RegisterDialogResource(self, "FUNCXREF", &funcdialog);
  RegisterDialogResource(self, "VARXREF", &vardialog);
  if (!RegisterExtensionClasses(self, &XrefWindowKind, 1)) return 0;
  SetXrefHandler(XrefPaneHandler);
  SetXrefDecorate(DrawConnectors);

  // "Cross References" at the end of the Browse menu, after a separator.
  torvick.browsepos = tev.GetBrowseMenuPosition();
  torvick.base = tev.AllocateMenuIDs(XC_COUNT);
  HMENU browse = browsepopup();
  HMENU popup = LoadMenu(self, MAKEINTRESOURCE(103));
  if (!browse || !popup) return 0;
  // Taken before the insertions: the separator goes to this position and the popup to the next,
  // which is where status() looks for it.
  torvick.browsecount = GetMenuItemCount(browse);
  KitRenumberMenu(popup, torvick.base);
  InsertMenu(browse, torvick.browsecount, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  InsertMenu(browse, torvick.browsecount + 1, MF_BYPOSITION | MF_POPUP, (UINT_PTR)popup, "Cross References");
  DrawMenuBar(mainwnd);

  torvick.funcpopup = tev.GetFunctionPopupMenu();
  torvick.varpopup = tev.GetVariablePopupMenu();
  torvick.funcitem = appenditem(torvick.funcpopup, torvick.base + XC_FUNCPOPUP);
  torvick.varitem = appenditem(torvick.varpopup, torvick.base + XC_VARPOPUP);

  // The hooks are tied to the calling thread, so they see only messages of windows that this
  // thread runs.
  DWORD thread = GetCurrentThreadId();
  torvick.msghook = SetWindowsHookEx(WH_GETMESSAGE, GetMsgProc, self, thread);
  torvick.filterhook = SetWindowsHookEx(WH_MSGFILTER, HookMenuProc, self, thread);
  torvick.callhook = SetWindowsHookEx(WH_CALLWNDPROC, CallWndProc, self, thread);
  torvick.statuscb = tev.RegisterStatusFunction(status);
  torvick.loadcb = tev.RegisterLoadFunction(load);
  torvick.initialised = 1;
  return 1;
}

KIT_EXPORT int CheckExtension(const char *, int) { return 1; }
KIT_EXPORT const char *GetCommandName(void) { return "xref"; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "Cross References Interface"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 4; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "Cross References for TEV\r\n"; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.00a (01 AUG 2002)"; }

// Takes the whole command line, with "xref" in front, and returns 1 even when there is nothing to
// open.
KIT_EXPORT int CallExtension(const char *line) {
  if (!line || strlen(line) < 4) return 1;
  LocSpec where = {};
  // Skips the four letters of "xref": "xref add()" leaves " add()". A line of exactly four
  // characters leaves an empty text.
  tev.AnalyzeString(line + 4, &where);
  if (!where.given) return 1;
  // The location's texts are the debugger's buffers: copied before use.
  if (where.func) OpenFunctionDiagram(std::string(where.func).c_str());
  else if (where.symbol) OpenVariableDiagram(std::string(where.symbol).c_str());
  return 1;
}

KIT_EXPORT int CloseExtension(void) {
  if (!torvick.initialised) return 0;
  // Windows go before their class is unregistered below, because a class that still has windows
  // cannot be removed.
  CloseXrefWindows();
  tev.UnRegisterLoadFunction(torvick.loadcb);
  tev.UnRegisterStatusFunction(torvick.statuscb);
  torvick.loadcb = torvick.statuscb = nullptr;
  UnregisterExtensionClasses(torvick.self, &XrefWindowKind, 1);
  UnregisterChildMenuClass();
  torvick.initialised = 0;
  return 1;
}
