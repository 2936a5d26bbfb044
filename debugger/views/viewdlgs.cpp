// The templates of SEARCH_DLG, ABORTPRNT and PATHEDIT.
#include "views/viewdlgs.h"

#include "views/pathedit.h"
#include "views/print.h"
#include "views/search.h"

namespace {

// Lays out three dialogs as constant templates and registers them under their resource names. Each
// one is an array of controls and a template that points at it and takes the count from the
// array's size, so a new row is counted by itself. The templates have static storage, so the
// pointers handed over at registration stay valid afterwards.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;

// Row order matters: a label's mnemonic moves the focus to the next control that takes it, so
// Alt+F reaches the edit field only while the label stands right before it. WS_GROUP on Up starts
// the radio group that Down joins.
const DLGITEMTEMPLATE kSearchItems[] = {
    {"STATIC", "&Find", SEARCH_LABEL, 8, 10, 24, 9, kChild | SS_LEFT, 0},
    {"EDIT", "", SEARCH_TEXT, 34, 8, 150, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "Direction", SEARCH_GROUP, 8, 26, 90, 26, kChild | BS_GROUPBOX, 0},
    {"BUTTON", "&Up", SEARCH_UP, 16, 37, 34, 10, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "&Down", SEARCH_DOWN, 54, 37, 40, 10, kChild | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "Find &Next", SEARCH_FINDNEXT, 106, 28, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", SEARCH_CANCEL, 160, 28, 50, 14, kButton, 0},
};
// The size follows the controls with a margin of 8: Cancel ends at 160 + 50 = 210 of 218, the
// group box at 26 + 26 = 52 of 60.
const DLGTEMPLATE kSearch = {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER,
                             0, 0, 0, 218, 60, "Search", nullptr, nullptr, "MS Sans Serif", 8,
                             (int)(sizeof kSearchItems / sizeof *kSearchItems), kSearchItems};

// All rows are centred on x = 74, half the width of 148: 14 + 120 / 2 and 49 + 50 / 2.
const DLGITEMTEMPLATE kAbortItems[] = {
    {"STATIC", "Printing:", PRINT_LABEL, 14, 12, 120, 9, kChild | SS_CENTER, 0},
    {"STATIC", "", PRINT_TITLE, 14, 24, 120, 9, kChild | SS_CENTER, 0},
    {"BUTTON", "Cancel", PRINT_CANCEL, 49, 40, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const DLGTEMPLATE kAbort = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                            0, 0, 0, 148, 64, "Print File", nullptr, nullptr, "MS Sans Serif", 8,
                            (int)(sizeof kAbortItems / sizeof *kAbortItems), kAbortItems};

// The mnemonics P, A, B, F, R, D, S, O and C are all different; a new control needs another
// letter. LBS_NOINTEGRALHEIGHT keeps the list at its full 80 units instead of shrinking it to
// whole rows.
const DLGITEMTEMPLATE kPathItems[] = {
    {"STATIC", "&Path", -1, 8, 6, 60, 9, kChild | SS_LEFT, 0},
    {"LISTBOX", "", PATH_LIST, 8, 16, 200, 80,
     kChild | WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0},
    {"BUTTON", "&Append", PATH_APPEND, 216, 16, 54, 14, kButton, 0},
    {"BUTTON", "Add &Before", PATH_BEFORE, 216, 34, 54, 14, kButton, 0},
    {"BUTTON", "Add A&fter", PATH_AFTER, 216, 52, 54, 14, kButton, 0},
    {"BUTTON", "&Remove", PATH_REMOVE, 216, 70, 54, 14, kButton, 0},
    {"STATIC", "&Directory:", -1, 8, 102, 60, 9, kChild | SS_LEFT, 0},
    {"EDIT", "", PATH_EDIT, 8, 112, 200, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Select", PATH_SELECT, 216, 111, 54, 14, kButton, 0},
    {"BUTTON", "&OK", PATH_OK, 160, 134, 54, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", PATH_CANCEL, 216, 134, 54, 14, kButton, 0},
};
const DLGTEMPLATE kPath = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                           0, 0, 0, 278, 156, "Path Editor", nullptr, nullptr, "MS Sans Serif", 8,
                           (int)(sizeof kPathItems / sizeof *kPathItems), kPathItems};

}  // namespace

void RegisterViewDialogs(HINSTANCE inst) {
  RegisterDialogResource(inst, "SEARCH_DLG", &kSearch);
  RegisterDialogResource(inst, "ABORTPRNT", &kAbort);
  RegisterDialogResource(inst, "PATHEDIT", &kPath);
}
