// The templates of TEVFROM, SEGLOAD, FILELOAD and DEBUGLOAD.
#include "views/loaddlg.h"

namespace {

const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// SS_NOPREFIX keeps an ampersand in a file or function name on screen as typed; without it the
// control would drop the character and underline the next one.
const DWORD kText = kChild | SS_LEFT | SS_NOPREFIX;
// WS_VISIBLE is left out, so openprogress can fetch the bar, create its brushes and only then show
// the dialog.
const DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

// Works on true arrays only; given a pointer it would divide the pointer's size and yield a wrong
// count.
#define COUNT(a) (int)(sizeof a / sizeof *a)

const DLGITEMTEMPLATE kFromItems[] = {
    {"STATIC", "Start:", -1, 12, 14, 30, 9, kChild | SS_LEFT, 0},
    {"EDIT", "", FROM_TEXT, 44, 12, 130, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Ok", FROM_OK, 68, 32, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
// The item count comes from the table itself, so a control can be added or removed without
// touching this line.
const DLGTEMPLATE kFrom = {kDialog, 0, 0, 0, 186, 56, "Start From", nullptr, nullptr, "MS Sans Serif", 8,
                           COUNT(kFromItems), kFromItems};

const DLGITEMTEMPLATE kSegItems[] = {
    {"LISTBOX", "", SEG_LIST, 10, 10, 200, 90,
     kChild | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, 0},
    {"BUTTON", "&Select All", SEG_ALL, 10, 106, 60, 14, kButton, 0},
    {"BUTTON", "&Ok", SEG_OK, 94, 106, 54, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", SEG_CANCEL, 156, 106, 54, 14, kButton, 0},
};
const DLGTEMPLATE kSeg = {kDialog, 0, 0, 0, 220, 128, "File Load", nullptr, nullptr, "MS Sans Serif", 8,
                          COUNT(kSegItems), kSegItems};

// The progress dialogs: the file, the function and, while the loader reads
// the sections, the segment with its address and size, then the bar.
const DLGITEMTEMPLATE kFileLoadItems[] = {
    {"STATIC", "File:", -1, 12, 12, 44, 9, kText, 0},
    {"STATIC", "", PROG_FILE, 58, 12, 150, 9, kText, 0},
    {"STATIC", "Function:", PROG_FUNCLABEL, 12, 24, 44, 9, kText, 0},
    {"STATIC", "", PROG_FUNCTION, 58, 24, 150, 9, kText, 0},
    {"STATIC", "Segment", PROG_SEGLABEL, 12, 36, 44, 9, kText, 0},
    {"STATIC", "", PROG_SEGMENT, 58, 36, 150, 9, kText, 0},
    {"STATIC", "Address:", PROG_ADDRLABEL, 12, 48, 44, 9, kText, 0},
    {"STATIC", "", PROG_ADDRESS, 58, 48, 60, 9, kText, 0},
    {"STATIC", "Size:", PROG_SIZELABEL, 122, 48, 24, 9, kText, 0},
    {"STATIC", "", PROG_SIZE, 148, 48, 60, 9, kText, 0},
    {"STATIC", "", PROG_BAR, 12, 64, 196, 10, kChild | SS_OWNERDRAW, 0},
    {"BUTTON", "Cancel", IDCANCEL, 85, 82, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
// The bar is a SS_OWNERDRAW static: Windows sends the dialog WM_DRAWITEM for it, and
// LoadProgressProc paints it there. Cancel carries IDCANCEL because that is the id the same
// procedure tests.
const DLGTEMPLATE kFileLoad = {kDialog, 0, 0, 0, 220, 104, "File Load", nullptr, nullptr, "MS Sans Serif", 8,
                               COUNT(kFileLoadItems), kFileLoadItems};

// Shares its ids with FILELOAD but has no segment, address or size rows. The setters for those
// still run against this dialog; SetDlgItemText just fails for a control that does not exist.
const DLGITEMTEMPLATE kDebugLoadItems[] = {
    {"STATIC", "File:", -1, 12, 12, 44, 9, kText, 0},
    {"STATIC", "", PROG_FILE, 58, 12, 150, 9, kText, 0},
    {"STATIC", "Function:", PROG_FUNCLABEL, 12, 24, 44, 9, kText, 0},
    {"STATIC", "", PROG_FUNCTION, 58, 24, 150, 9, kText, 0},
    {"STATIC", "", PROG_BAR, 12, 40, 196, 10, kChild | SS_OWNERDRAW, 0},
    {"BUTTON", "Cancel", IDCANCEL, 85, 58, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const DLGTEMPLATE kDebugLoad = {kDialog, 0, 0, 0, 220, 80, "Building Debug Data", nullptr, nullptr, "MS Sans Serif",
                                8, COUNT(kDebugLoadItems), kDebugLoadItems};

}  // namespace

// The names must match the strings openprogress is given. The templates have static storage, so
// the addresses handed over stay valid until the program ends.
void RegisterLoadDialogs(HINSTANCE inst) {
  RegisterDialogResource(inst, "TEVFROM", &kFrom);
  RegisterDialogResource(inst, "SEGLOAD", &kSeg);
  RegisterDialogResource(inst, "FILELOAD", &kFileLoad);
  RegisterDialogResource(inst, "DEBUGLOAD", &kDebugLoad);
}
