// The dialogs of the Extensions menu: the available extensions (EXTENSIONS),
// the loaded ones (CURREXTENSIONS) with the command lines handed to one of
// them (CALLS), and their resources with the animation link's menu.
#include <string>
#include <vector>

#include "app/exthost.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"

namespace {

// The ids are shared by the three templates: CTL_LIST is a list view in two of them and a list box
// in CALLS. CTL_LOADDONE and CTL_DONE also serve as the results passed to EndDialog, which
// ShowAvailableExtensions compares.
enum {
  CTL_LOAD = 100, CTL_LOADDONE = 101, CTL_DONE = 102,
  CTL_LIST = 200, CTL_HELP = 201, CTL_VERSION = 202, CTL_COMMAND = 203, CTL_AUTOLOAD = 204,
  CTL_CALLS = 205, CTL_CLOSE = 206, CTL_OPTIONS = 207, CTL_TABS = 208,
};

// LVS_SHAREIMAGELISTS keeps the control from destroying the image lists with itself, so freelists
// has to do it. LVS_SHOWSELALWAYS keeps the selection visible once the focus moves to a button.
const DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_ICON | LVS_SINGLESEL |
                         LVS_SHOWSELALWAYS | LVS_AUTOARRANGE | LVS_NOCOLUMNHEADER | LVS_SHAREIMAGELISTS;
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const DLGITEMTEMPLATE kAvailableItems[] = {
    {WC_TABCONTROL, "", CTL_TABS, 10, 10, 135, 12, kChild | WS_TABSTOP, 0},
    {WC_LISTVIEW, "", CTL_LIST, 10, 24, 135, 150, kListStyle, 0},
    {"STATIC", "Help:", -1, 160, 24, 60, 8, kChild | SS_LEFT, 0},
    {"STATIC", "", CTL_HELP, 160, 34, 130, 100, kChild | WS_BORDER | SS_LEFT, 0},
    {"STATIC", "Version:", -1, 160, 142, 36, 8, kChild | SS_LEFT, 0},
    {"STATIC", "", CTL_VERSION, 198, 142, 92, 8, kChild | SS_LEFT, 0},
    {"BUTTON", "&Load", CTL_LOAD, 150, 178, 40, 14, kButton | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Load and Done", CTL_LOADDONE, 194, 178, 60, 14, kButton, 0},
    {"BUTTON", "&Done", CTL_DONE, 258, 178, 36, 14, kButton, 0},
};
const DLGTEMPLATE kAvailable = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 300, 200,
                                "Extensions", nullptr, nullptr, "MS Sans Serif", 8,
                                (int)(sizeof kAvailableItems / sizeof *kAvailableItems), kAvailableItems};

// "Show Calls" and "Close Extension" lack WS_VISIBLE: showloaded shows each one only for an
// extension it applies to.
const DLGITEMTEMPLATE kLoadedItems[] = {
    {WC_TABCONTROL, "", CTL_TABS, 6, 18, 214, 14, kChild | WS_TABSTOP, 0},
    {WC_LISTVIEW, "", CTL_LIST, 6, 32, 214, 165, kListStyle, 0},
    {"STATIC", "Help:", -1, 232, 18, 60, 8, kChild | SS_LEFT, 0},
    {"STATIC", "", CTL_HELP, 232, 28, 160, 70, kChild | WS_BORDER | SS_LEFT, 0},
    {"STATIC", "Version:", -1, 232, 104, 36, 8, kChild | SS_LEFT, 0},
    {"STATIC", "", CTL_VERSION, 270, 104, 122, 8, kChild | SS_LEFT, 0},
    {"STATIC", "Options:", -1, 232, 118, 36, 8, kChild | SS_LEFT, 0},
    {"STATIC", "", CTL_OPTIONS, 270, 118, 122, 8, kChild | SS_LEFT, 0},
    {"STATIC", "Command Line:", -1, 232, 132, 52, 8, kChild | SS_LEFT, 0},
    {"STATIC", "", CTL_COMMAND, 286, 132, 106, 8, kChild | SS_LEFT, 0},
    {"BUTTON", "AutoLoad", CTL_AUTOLOAD, 232, 146, 60, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {"BUTTON", "Show Calls", CTL_CALLS, 232, 162, 60, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "Close Extension", CTL_CLOSE, 298, 162, 64, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "Done", CTL_DONE, 356, 206, 36, 14, kButton | BS_DEFPUSHBUTTON, 0},
};
const DLGTEMPLATE kLoaded = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 400, 226,
                             "Loaded Extensions", nullptr, nullptr, "MS Sans Serif", 8,
                             (int)(sizeof kLoadedItems / sizeof *kLoadedItems), kLoadedItems};

const DLGITEMTEMPLATE kCallsItems[] = {
    {"LISTBOX", "", CTL_LIST, 6, 6, 228, 120, kChild | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0},
    {"BUTTON", "Done", CTL_DONE, 100, 132, 40, 14, kButton | BS_DEFPUSHBUTTON, 0},
};
const DLGTEMPLATE kCalls = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 240, 152, "Calls",
                            nullptr, nullptr, "MS Sans Serif", 8,
                            (int)(sizeof kCallsItems / sizeof *kCallsItems), kCallsItems};

// MF_END marks the last entry of each level, so it stands both on the single popup and on the last
// of its items.
const MENUITEMDEF kModelLink[] = {
    {MF_POPUP | MF_END, 0, "MODELLER"},
    {0, 9200, "Connect to &Modeller"},
    {MF_END, 9201, "DisConnect from M&odeller"},
};

// ------------------------------------------------- the two list dialogs
// Both show a tab control ("Icons", "List") over a list view of the
// extensions' descriptions, with the debugger's icon for those without one.
struct ListDialog {
  HIMAGELIST large, small;
};
// A single instance serves both dialogs, one at a time: filllist creates the lists and freelists
// destroys them after the modal dialog has returned.
ListDialog listdlg;

const char *text(const char *s) { return s ? s : ""; }

// Each pair holds the record that supplies text and icon, and the value stored as the item's
// lParam. That value is an ExtensionInfo in the available dialog but a LoadedExtension in the
// loaded one, and each dialog procedure must cast it back to its own type.
void filllist(HWND dlg, const std::vector<std::pair<ExtensionInfo *, LPARAM>> &items) {
  HWND tabs = GetDlgItem(dlg, CTL_TABS), list = GetDlgItem(dlg, CTL_LIST);
  const char *const names[] = {"Icons", "List"};
  for (int i = 0; i < 2; i++) {
    TCITEM ti{};
    ti.mask = TCIF_TEXT;
    ti.pszText = (LPSTR)names[i];
    SendMessage(tabs, TCM_INSERTITEM, (WPARAM)i, (LPARAM)&ti);
  }
  // One more than the items, for the default icon.
  int n = (int)items.size() + 1;
  listdlg.large = ImageList_Create(32, 32, ILC_MASK | ILC_COLOR32, n, 12);
  listdlg.small = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, n, 12);
  // The default icon goes in first and so takes index 0, the index every item without an icon of
  // its own falls back to.
  ImageList_AddIcon(listdlg.large, extlists.deficon);
  ImageList_AddIcon(listdlg.small, extlists.deficon);
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)listdlg.large);
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)listdlg.small);
  int at = 0;
  for (auto &[info, param] : items) {
    // The index belongs to the image lists of the open dialog; one left from an earlier dialog
    // would point at the wrong picture.
    info->image = 0;
    if (info->icon) {
      // Both lists are filled in the same order because one index selects from either. With three
      // items of which only the second has an icon, the indexes become 0, 1, 0. A failed add
      // returns -1 and leaves the default.
      int i = ImageList_AddIcon(listdlg.large, info->icon);
      ImageList_AddIcon(listdlg.small, info->icon);
      if (i > 0) info->image = i;
    }
    LVITEM it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    it.iItem = at++;
    it.pszText = info->description;
    it.iImage = info->image;
    it.lParam = param;
    SendMessage(list, LVM_INSERTITEM, 0, (LPARAM)&it);
  }
}

// Call this only after the dialog is gone, since its list view draws from these lists until then.
// Clearing the handles makes a second call do nothing.
void freelists(void) {
  if (listdlg.large) ImageList_Destroy(listdlg.large);
  if (listdlg.small) ImageList_Destroy(listdlg.small);
  listdlg = ListDialog{};
}

// The tab chosen: large icons or a list.
void switchview(HWND dlg) {
  HWND list = GetDlgItem(dlg, CTL_LIST);
  int tab = (int)SendDlgItemMessage(dlg, CTL_TABS, TCM_GETCURSEL, 0, 0);
  // The old view type has to be masked out first: LVS_ICON is 0, so or-ing it in alone could never
  // switch back from the list.
  LONG_PTR style = GetWindowLongPtr(list, GWL_STYLE) & ~(LONG_PTR)LVS_TYPEMASK;
  // Tab 1 is "List" in the order filllist inserts the names; any other answer, including -1 for no
  // tab, gives icons.
  SetWindowLongPtr(list, GWL_STYLE, style | (tab == 1 ? LVS_LIST : LVS_ICON));
  InvalidateRect(list, nullptr, TRUE);
}

// Returns the selected item's index, or -1 without a selection; LVS_SINGLESEL means there is at
// most one.
int selected(HWND dlg) {
  return (int)SendDlgItemMessage(dlg, CTL_LIST, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

// Returns 0 for a negative index or a failed query, so callers can pass the result of selected()
// straight in and test only the pointer.
LPARAM itemparam(HWND dlg, int item) {
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  if (item < 0 || !SendDlgItemMessage(dlg, CTL_LIST, LVM_GETITEM, 0, (LPARAM)&it)) return 0;
  return it.lParam;
}

// Takes pixels relative to the dialog's client area, unlike the templates, whose coordinates are
// dialog units.
void place(HWND dlg, int id, int x, int y, int w, int h) { MoveWindow(GetDlgItem(dlg, id), x, y, w, h, TRUE); }

// ------------------------------------------------ available extensions
ExtensionInfo *loadafter;   // chosen by "Load and Done" or a double click

// Matches by record address against the loaded list, so an extension that is already loaded only
// causes a beep.
void loadavailable(ExtensionInfo *info) {
  for (LoadedExtension *l = extlists.extloaded; l; l = l->next)
    if (l->info == info) {
      // Never initialised twice.
      ErrorBeep();
      return;
    }
  // The 0 records a load by hand rather than at start-up, which later allows "Close Extension" to
  // be offered for it.
  LoadExtension(info, info->path, 0);
}

// "Load" loads at once and keeps the dialog open. "Load and Done" and a double click only note the
// choice in loadafter and end the dialog; ShowAvailableExtensions then does the loading.
INT_PTR CALLBACK AvailableProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      RECT c;
      GetClientRect(dlg, &c);
      int w = c.right, h = c.bottom;
      // The tabs end exactly where the list begins, at h / 8. A client area of 600 by 400 puts the
      // tabs at y 25 with height 25, and the list at y 50 with height 288, both at x 30 and 270
      // wide.
      place(dlg, CTL_TABS, w * 5 / 100, h / 8 - h / 16, w * 45 / 100, h / 16);
      place(dlg, CTL_LIST, w * 5 / 100, h / 8, w * 45 / 100, h * 72 / 100);
      std::vector<std::pair<ExtensionInfo *, LPARAM>> items;
      for (ExtensionInfo *i = extlists.extavail; i; i = i->next) items.push_back({i, (LPARAM)i});
      filllist(dlg, items);
      return TRUE;
    }
    case WM_NOTIFY: {
      NMHDR *hdr = (NMHDR *)lp;
      if (hdr->idFrom == CTL_TABS && hdr->code == (UINT)TCN_SELCHANGE) switchview(dlg);
      if (hdr->idFrom != CTL_LIST) return FALSE;
      if (hdr->code == (UINT)LVN_ITEMCHANGED) {
        NMLISTVIEW *nm = (NMLISTVIEW *)lp;
        // Only a change from unselected to selected counts; other state changes, such as focus or
        // losing the selection, leave the shown texts alone.
        if (!(nm->uNewState & LVIS_SELECTED) || (nm->uOldState & LVIS_SELECTED)) return FALSE;
        auto *info = (ExtensionInfo *)nm->lParam;
        if (!info) info = (ExtensionInfo *)itemparam(dlg, nm->iItem);
        if (!info) return FALSE;
        SetDlgItemText(dlg, CTL_HELP, text(info->help));
        SetDlgItemText(dlg, CTL_VERSION, info->version ? info->version : "Unknown");
      } else if (hdr->code == (UINT)NM_DBLCLK && selected(dlg) >= 0) {
        // Ends with the same result as "Load and Done", so both take the same path afterwards.
        loadafter = (ExtensionInfo *)itemparam(dlg, selected(dlg));
        EndDialog(dlg, CTL_LOADDONE);
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case CTL_LOAD:
          if (auto *info = (ExtensionInfo *)itemparam(dlg, selected(dlg))) loadavailable(info);
          return TRUE;
        case CTL_LOADDONE:
          // Without a selection the dialog stays open.
          if (auto *info = (ExtensionInfo *)itemparam(dlg, selected(dlg))) {
            loadafter = info;
            EndDialog(dlg, CTL_LOADDONE);
          }
          return TRUE;
        case CTL_DONE:
        case IDCANCEL: EndDialog(dlg, CTL_DONE); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------- loaded extensions
INT_PTR CALLBACK CallsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The record comes through DialogBoxParam's last argument. Its lines are copied into the
      // list box once, oldest first, so the list does not follow later calls.
      auto *ext = (LoadedExtension *)lp;
      for (HistoryEntry *h = ext ? ext->history : nullptr; h; h = h->next)
        SendDlgItemMessage(dlg, CTL_LIST, LB_ADDSTRING, 0, (LPARAM)h->line);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == CTL_DONE || LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Fills the right-hand side for one loaded extension; null empties the texts, clears the check box
// and hides both buttons.
void showloaded(HWND dlg, LoadedExtension *ext) {
  ExtensionInfo *info = ext ? ext->info : nullptr;
  // Command line and calls are shown only for an extension that has both a command word and a
  // procedure to take it.
  bool taking = info && info->command && info->call;
  SetDlgItemText(dlg, CTL_HELP, info ? text(info->help) : "");
  SetDlgItemText(dlg, CTL_VERSION, !info ? "" : info->version ? info->version : "Unknown");
  CheckDlgButton(dlg, CTL_AUTOLOAD, ext && ext->atstart ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(dlg, CTL_OPTIONS, info ? text(info->options) : "");
  SetDlgItemText(dlg, CTL_COMMAND, taking ? info->command : "");
  ShowWindow(GetDlgItem(dlg, CTL_CALLS), taking && ext->history ? SW_SHOW : SW_HIDE);
  // Closing is offered only for an extension loaded by hand that supplies a close procedure.
  ShowWindow(GetDlgItem(dlg, CTL_CLOSE), ext && !ext->atstart && ext->close ? SW_SHOW : SW_HIDE);
}

// The record behind a list item, while it is still loaded.
LoadedExtension *loadedat(HWND dlg, int item) {
  // The stored pointer may belong to a record already removed, so it is only compared with the
  // loaded list, not dereferenced, before being returned. An lParam of 0 matches nothing and gives
  // null.
  auto *ext = (LoadedExtension *)itemparam(dlg, item);
  for (LoadedExtension *l = extlists.extloaded; l; l = l->next)
    if (l == ext) return ext;
  return nullptr;
}

INT_PTR CALLBACK LoadedProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      place(dlg, CTL_TABS, 10, 30, 320, 22);
      place(dlg, CTL_LIST, 10, 52, 320, 268);
      std::vector<std::pair<ExtensionInfo *, LPARAM>> items;
      // The item carries the loaded record, not its ExtensionInfo, because history, close
      // procedure and start-up mark live there.
      for (LoadedExtension *l = extlists.extloaded; l; l = l->next) items.push_back({l->info, (LPARAM)l});
      filllist(dlg, items);
      // Nothing is selected yet, so the details start out empty.
      showloaded(dlg, nullptr);
      return TRUE;
    }
    case WM_NOTIFY: {
      NMHDR *hdr = (NMHDR *)lp;
      if (hdr->idFrom == CTL_TABS && hdr->code == (UINT)TCN_SELCHANGE) switchview(dlg);
      if (hdr->idFrom == CTL_LIST && hdr->code == (UINT)LVN_ITEMCHANGED) {
        NMLISTVIEW *nm = (NMLISTVIEW *)lp;
        if ((nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
          showloaded(dlg, loadedat(dlg, nm->iItem));
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case CTL_CALLS:
          if (LoadedExtension *ext = loadedat(dlg, selected(dlg)))
            DialogBoxParam(FrameInstance(), "CALLS", dlg, CallsProc, (LPARAM)ext);
          return TRUE;
        case CTL_CLOSE: {
          int item = selected(dlg);
          LoadedExtension *ext = loadedat(dlg, item);
          // Repeats the conditions under which showloaded makes the button visible, so the command
          // does nothing for an extension that may not be closed.
          if (!ext || ext->atstart || !ext->close) return TRUE;
          // The record is gone after this call, so ext must not be used below; the list item is
          // removed by the index taken beforehand.
          CloseLoadedExtension(ext);
          SendDlgItemMessage(dlg, CTL_LIST, LVM_DELETEITEM, (WPARAM)item, 0);
          showloaded(dlg, nullptr);
          return TRUE;
        }
        case CTL_DONE:
        case IDCANCEL: EndDialog(dlg, CTL_DONE); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

void ShowAvailableExtensions(void) {
  if (!extlists.extavail) {
    WarningBox("No avalaible extensions");
    return;
  }
  // Cleared before the dialog so that an earlier choice cannot be loaded again, and once more
  // after use so that no pointer to a record is kept.
  loadafter = nullptr;
  INT_PTR r = DialogBox(FrameInstance(), "EXTENSIONS", guiwnds.mainwnd, AvailableProc);
  freelists();
  // Loading waits until the dialog has closed and its image lists are freed. A result of "Done",
  // or a dialog that failed to open, loads nothing.
  if (r == CTL_LOADDONE && loadafter) loadavailable(loadafter);
  loadafter = nullptr;
}

void ShowLoadedExtensions(void) {
  if (!extlists.extloaded) {
    WarningBox("No Loaded Extensions");
    return;
  }
  DialogBox(FrameInstance(), "CURREXTENSIONS", guiwnds.mainwnd, LoadedProc);
  freelists();
}

// The names must match those the DialogBox calls in this file use, so registration has to come
// before the first of these dialogs is opened.
void RegisterExtensionResources(HINSTANCE inst) {
  RegisterDialogResource(inst, "EXTENSIONS", &kAvailable);
  RegisterDialogResource(inst, "CURREXTENSIONS", &kLoaded);
  RegisterDialogResource(inst, "CALLS", &kCalls);
  RegisterMenuResource(inst, "MODELLINK", kModelLink);
}
