// The panel's dialogs (ITEMS: the item kinds to add; PANRENAME: the
// panel's caption) and the extension's resources.
#include <string>

#include "panel.h"

namespace {

enum {
  CTL_RENAMEEDIT = 1000, CTL_RENAMECANCEL = 1001, CTL_RENAMEOK = 1002,
  CTL_DONE = 1102, CTL_ADD = 1103,
  CTL_LIST = 1200, CTL_HELP = 1201, CTL_VERSION = 1202, CTL_TABS = 1208,
};
// A limit in characters: the buffers below hold NAMESIZE + 1, so a caption of 1022 characters
// still fits with its NUL.
enum { NAMESIZE = 1022 };

const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

// The list and the tabs are missing here on purpose: fillitems creates them as child windows,
// placed in pixels, while these positions are in dialog units.
const DLGITEMTEMPLATE kItemsItems[] = {
    {"STATIC", "Version ", -1, 228, 20, 32, 8, kChild | SS_LEFT, 0},
    {"EDIT", "", CTL_VERSION, 262, 18, 72, 12, kChild | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0},
    {"EDIT", "", CTL_HELP, 228, 36, 106, 120,
     kChild | WS_BORDER | WS_VSCROLL | ES_READONLY | ES_MULTILINE | ES_AUTOVSCROLL, 0},
    {"BUTTON", "&Add", CTL_ADD, 228, 180, 50, 14, kButton | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Done", CTL_DONE, 284, 180, 50, 14, kButton, 0},
};
const DLGTEMPLATE kItems = {kDialog, 0, 0, 0, 340, 215, "Extensions", nullptr, nullptr, "MS Sans Serif", 8,
                            (int)(sizeof kItemsItems / sizeof *kItemsItems), kItemsItems};

const DLGITEMTEMPLATE kRenameItems[] = {
    {"STATIC", "Panel Name:", -1, 8, 10, 44, 8, kChild | SS_LEFT, 0},
    {"EDIT", "", CTL_RENAMEEDIT, 54, 8, 130, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&OK", CTL_RENAMEOK, 44, 30, 50, 14, kButton | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", CTL_RENAMECANCEL, 100, 30, 50, 14, kButton, 0},
};
const DLGTEMPLATE kRename = {kDialog, 0, 0, 0, 194, 52, "Rename Panel", nullptr, nullptr, "MS Sans Serif", 8,
                             (int)(sizeof kRenameItems / sizeof *kRenameItems), kRenameItems};

// Ids 0 and 1 are the offsets that run() in panel.cpp tests, so an entry moved or added here must
// keep them in step. InitExtension renumbers the loaded menu from the allocated base.
const MENUITEMDEF kPanelMenu[] = {
    {0, 0, "&New Panel"},
    {MF_SEPARATOR, 0, nullptr},
    {0, 1, "&Load Panel"},
    {MF_SEPARATOR | MF_END, 0, nullptr},
};

// ---- ITEMS
struct ItemsDialog {
  HWND panel;
  HIMAGELIST large, small;
  int chosen;   // the list index of the kind chosen, -1 for none
};
// Shared by the dialog procedure and its helpers. It outlives the dialog, so WM_INITDIALOG has to
// reset the choice left by the last run.
ItemsDialog itemsdlg;

// Reads back the ItemType pointer that fillitems stored as the entry's lParam. A negative index,
// such as the -1 of "none chosen", gives null before the list is asked.
ItemType *kindat(HWND dlg, int index) {
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = index;
  if (index < 0 || !SendDlgItemMessage(dlg, CTL_LIST, LVM_GETITEM, 0, (LPARAM)&it)) return nullptr;
  return (ItemType *)it.lParam;
}

void fillitems(HWND dlg) {
  int large = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
  itemsdlg.large = ImageList_Create(large, GetSystemMetrics(SM_CYICON), ILC_MASK | ILC_COLOR32, 12, 12);
  itemsdlg.small = ImageList_Create(small, small, ILC_MASK | ILC_COLOR32, 12, 12);
  // The debugger's icon goes in first, so image 0 is the fallback for kinds without an icon of
  // their own. It is loaded by sharedpopup, which runs before the first panel exists.
  ImageList_AddIcon(itemsdlg.large, panelext.tevicon);
  ImageList_AddIcon(itemsdlg.small, panelext.tevicon);
  HINSTANCE self = kitext.self;
  HWND list = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, "",
                             kChild | WS_BORDER | WS_TABSTOP | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                 LVS_AUTOARRANGE | LVS_NOCOLUMNHEADER,
                             10, 52, 320, 268, dlg, (HMENU)CTL_LIST, self, nullptr);
  HWND tabs = CreateWindowEx(0, WC_TABCONTROL, "", kChild | WS_TABSTOP, 10, 30, 320, 22, dlg, (HMENU)CTL_TABS, self,
                             nullptr);
  // A control made with CreateWindowEx starts with the system font, so the tabs borrow the one the
  // dialog gave its edit field.
  SendMessage(tabs, WM_SETFONT, SendDlgItemMessage(dlg, CTL_VERSION, WM_GETFONT, 0, 0), FALSE);
  const char *const names[] = {"Icons", "List"};
  for (int i = 0; i < 2; i++) {
    TCITEM ti{};
    ti.mask = TCIF_TEXT;
    ti.pszText = (LPSTR)names[i];
    SendMessage(tabs, TCM_INSERTITEM, (WPARAM)i, (LPARAM)&ti);
  }
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)itemsdlg.large);
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)itemsdlg.small);
  int at = 0;
  for (ItemType *t = panelext.types; t; t = t->next) {
    // Image indexes belong to the lists just created, so one kept from an earlier opening is
    // reset.
    t->image = 0;
    if (t->icon) {
      int i = ImageList_AddIcon(itemsdlg.large, t->icon);
      ImageList_AddIcon(itemsdlg.small, t->icon);
      // A failed add returns -1 and leaves the fallback 0. With icons on the first and third kind
      // only, the three kinds get images 1, 0 and 2. The small list is filled in the same order,
      // so one index serves both views.
      if (i > 0) t->image = i;
    }
    LVITEM it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    it.iItem = at++;
    it.pszText = t->name;
    it.iImage = t->image;
    // kindat relies on this pointer; the list position alone would not lead back to the kind.
    it.lParam = (LPARAM)t;
    SendMessage(list, LVM_INSERTITEM, 0, (LPARAM)&it);
  }
}

// The common way out for Add, Done, Cancel and a double click. The two controls made by fillitems
// are destroyed by hand, then EndDialog lets ShowItemsDialog return.
void closeitems(HWND dlg) {
  DestroyWindow(GetDlgItem(dlg, CTL_LIST));
  DestroyWindow(GetDlgItem(dlg, CTL_TABS));
  if (itemsdlg.large) ImageList_Destroy(itemsdlg.large);
  if (itemsdlg.small) ImageList_Destroy(itemsdlg.small);
  itemsdlg.large = itemsdlg.small = nullptr;
  EndDialog(dlg, 0);
}

// The chosen kind is added and the dialog closes; without one, nothing.
void addchosen(HWND dlg) {
  // The item is created while the dialog is still open, because closing comes last. The choice
  // comes from the selection notifications, so a double click uses what its first click selected.
  ItemType *t = kindat(dlg, itemsdlg.chosen);
  if (!t) return;
  AddNewItem(itemsdlg.panel, t);
  closeitems(dlg);
}

INT_PTR CALLBACK ItemsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      itemsdlg.chosen = -1;
      fillitems(dlg);
      return TRUE;
    case WM_NOTIFY: {
      NMHDR *hdr = (NMHDR *)lp;
      if (hdr->idFrom == CTL_TABS && hdr->code == (UINT)TCN_SELCHANGE) {
        HWND list = GetDlgItem(dlg, CTL_LIST);
        int tab = (int)SendDlgItemMessage(dlg, CTL_TABS, TCM_GETCURSEL, 0, 0);
        // The view is held in the LVS_TYPEMASK bits and LVS_ICON is zero, so the old bits must be
        // cleared: or-ing alone could not get from the list view back to icons.
        LONG_PTR style = GetWindowLongPtr(list, GWL_STYLE) & ~(LONG_PTR)LVS_TYPEMASK;
        SetWindowLongPtr(list, GWL_STYLE, style | (tab == 1 ? LVS_LIST : LVS_ICON));
        InvalidateRect(list, nullptr, TRUE);
      } else if (hdr->idFrom == CTL_LIST && hdr->code == (UINT)LVN_ITEMCHANGED) {
        NMLISTVIEW *nm = (NMLISTVIEW *)lp;
        // Only the change into the selected state counts; focus and other state changes send this
        // notification too. Moving from entry 2 to entry 5 reports both entries. Once 5 is chosen,
        // a late report about 2 does not match chosen and is ignored.
        if ((nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED)) {
          itemsdlg.chosen = nm->iItem;
          if (ItemType *t = kindat(dlg, nm->iItem)) {
            SetDlgItemText(dlg, CTL_HELP, t->help);
            SetDlgItemText(dlg, CTL_VERSION, t->version);
          }
        } else if (!(nm->uNewState & LVIS_SELECTED) && nm->iItem == itemsdlg.chosen) {
          // Losing the selection forgets the choice; a focus change does not.
          itemsdlg.chosen = -1;
        }
      } else if (hdr->idFrom == CTL_LIST && hdr->code == (UINT)NM_DBLCLK) {
        addchosen(dlg);
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case CTL_ADD: addchosen(dlg); return TRUE;
        // Escape and the caption's close box arrive as IDCANCEL, so they share the clean-up of
        // Done.
        case CTL_DONE:
        case IDCANCEL: closeitems(dlg); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---- PANRENAME
INT_PTR CALLBACK RenameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored the panel, which is why that case works from lp instead.
  HWND panel = (HWND)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dlg, DWLP_USER, lp);
      std::string title(NAMESIZE + 1, '\0');
      // The returned length cuts the buffer down to the real text; an empty caption gives an empty
      // string.
      title.resize(GetWindowText((HWND)lp, title.data(), NAMESIZE + 1));
      SetDlgItemText(dlg, CTL_RENAMEEDIT, title.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case CTL_RENAMEOK: {
          std::string name(NAMESIZE + 1, '\0');
          name.resize(GetDlgItemText(dlg, CTL_RENAMEEDIT, name.data(), NAMESIZE + 1));
          // An empty name keeps the dialog open and the caption as it was.
          if (name.empty()) return TRUE;
          SetWindowText(panel, name.c_str());
          EndDialog(dlg, 1);
          return TRUE;
        }
        case CTL_RENAMECANCEL:
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// The panel class's icon: a grey face with a gage and three lamps.
void registericon(HINSTANCE self) {
  enum { N = 32 };
  DWORD px[N * N];
  for (int y = 0; y < N; y++)
    for (int x = 0; x < N; x++) {
      DWORD c = 0xFFC0C0C0;
      if (x == 0 || y == 0 || x == N - 1 || y == N - 1) c = 0xFF404040;
      int dx = x - 11, dy = y - 12;
      // A disc of radius 7 (49 is 7 squared) around (11, 12). The needle follows its diagonal from
      // the centre to (15, 16): a step of 4 gives 32, a step of 5 gives 50 and falls outside.
      if (dx * dx + dy * dy <= 49) c = 0xFFFFFFFF;
      if (dx * dx + dy * dy <= 49 && dx == dy && dx >= 0) c = 0xFFFF0000;
      // The lamps are 4 by 4 squares, 8 apart: x 5 to 8, 13 to 16 and 21 to 24, on rows 24 to 27.
      // The middle one is green.
      for (int l = 0; l < 3; l++)
        if (y >= 24 && y < 28 && x >= 5 + 8 * l && x < 9 + 8 * l) c = l == 1 ? 0xFF00C000 : 0xFFFF4040;
      px[y * N + x] = c;
    }
  RegisterIconResource(self, MAKEINTRESOURCE(102), N, N, px);
}

}  // namespace

// ItemsProc gets no parameter, so the panel must be stored before the modal loop starts.
void ShowItemsDialog(HWND panel) {
  itemsdlg.panel = panel;
  DialogBox(kitext.self, "ITEMS", panel, ItemsProc);
}

// The panel travels as the dialog's parameter, so no shared state is needed. The result of
// EndDialog is not used.
void RenamePanel(HWND panel) { DialogBoxParam(kitext.self, "PANRENAME", panel, RenameProc, (LPARAM)panel); }

// Has to run before RegisterPanelClass, which loads icon 102, and before InitExtension loads menu
// 101.
void RegisterPanelResources(HINSTANCE self) {
  RegisterMenuResource(self, MAKEINTRESOURCE(101), kPanelMenu);
  RegisterDialogResource(self, "ITEMS", &kItems);
  RegisterDialogResource(self, "PANRENAME", &kRename);
  registericon(self);
}
