// The code the panel's item libraries share (see itemkit.h).
#include "itemkit.h"
#include "api/contract/hookmask.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

// Gives the item libraries one shared body for their windows: class and popup registration, a
// PROPERTIES dialog, message handling, painting and panel-file text. ItemRegisterLibrary sets up a
// library's class, menu and dialog. An item's messages then go through ItemWindowMessage, which
// tries the common ones first and hands the painting back to the library. ItemRepaint and
// ItemWindowMessage share the owed-paint slots: the first fills them while the target runs, the
// second empties them on paint or destruction. The window's record word ties it to the library's
// data, and ItemReplaceWindow moves that word when a window is swapped.
const ItemBox itemboxes[ITEM_NBOXES] = {
    {"No Border", 0, 0},
    {"Flat", WS_BORDER, 0},
    {"Raised", WS_THICKFRAME, 0},
    {"Sunken", 0, WS_EX_CLIENTEDGE},
    {"Embossed", WS_THICKFRAME, WS_EX_CLIENTEDGE},
};

namespace {

// MF_END closes a level: the one on "Item" ends the top level, the one on "&Properties" ends the
// submenu. The commands sit one level down, so users of the menu go through GetSubMenu(popup, 0).
const MENUITEMDEF kItemPopup[] = {
    {MF_POPUP | MF_END, 0, "Item"},
    {0, IDM_ITEMDELETE, "&Delete"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, IDM_ITEMPROPERTIES, "&Properties"},
};

// Static because the colour dialog writes the user's custom colours back here, which keeps them
// from one call to the next.
COLORREF customcolors[16];
std::map<COLORREF, HBRUSH> colorbrushes;

// Any index outside the table, such as a combo box's -1 for no selection, falls back to 0, "No
// Border".
int boxindex(int box) { return box >= 0 && box < ITEM_NBOXES ? box : 0; }

}  // namespace

// ---- the item class and its popup
int ItemRegisterClass(HINSTANCE self, const char *cls, WNDPROC proc) {
  WNDCLASS wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  // Room for the record pointer that ItemRecord reads; the extra bytes start as zero, so the
  // record is null until a library stores one.
  wc.cbWndExtra = WW_ITEM_WORDS;
  wc.hInstance = self;
  wc.hIcon = LoadIcon(self, MAKEINTRESOURCE(103));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = cls;
  return RegisterClass(&wc) != 0;
}

void *ItemRecord(HWND item) { return (void *)GetWindowLongPtr(item, WW_ITEM_RECORD); }

// The items owed a paint while the target runs: one of them is not made
// invalid again (each call to the window layer takes its lock, and hooks
// call at every store). Hooks may run on a run's worker while the GUI
// thread paints, so the slots are atomic; a full list only costs the calls.
namespace {
std::atomic<HWND> owedpaint[32];
bool owed(HWND item) {
  for (auto &o : owedpaint)
    if (o.load() == item) return true;
  return false;
}
// The exchange succeeds only on an empty slot, so two threads cannot take the same one. With no
// slot free the item stays unmarked, and its next repaint simply invalidates again.
void owe(HWND item) {
  for (auto &o : owedpaint) {
    HWND none = nullptr;
    if (o.compare_exchange_strong(none, item)) return;
  }
}
void paid(HWND item) {
  // Goes on after a match, since two threads may each have marked the same item. The expected
  // value is set afresh each lap because a failed exchange overwrites it.
  for (auto &o : owedpaint) {
    HWND was = item;
    o.compare_exchange_strong(was, nullptr);
  }
}
}  // namespace

void ItemRegisterPopup(HINSTANCE self) { RegisterMenuResource(self, MAKEINTRESOURCE(101), kItemPopup); }

bool ItemCommonMessage(HWND item, UINT msg, LPARAM lp, HMENU popup, ItemDeleteProc del, ItemPropertiesProc props) {
  if (msg == WM_SIZE) {
    InvalidateRect(item, nullptr, TRUE);
    UpdateWindow(item);
    return true;
  }
  if (msg != WM_RBUTTONDOWN || !popup) return false;
  POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ClientToScreen(item, &pt);
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command; a dismissed
  // menu gives 0, which matches neither test below.
  UINT id = TrackPopupMenu(GetSubMenu(popup, 0), TPM_LEFTBUTTON | TPM_RETURNCMD, pt.x, pt.y, 0, item, nullptr);
  if (id == IDM_ITEMDELETE && del) del(item);
  if (id == IDM_ITEMPROPERTIES && props) props(item);
  return true;
}

LRESULT ItemWindowMessage(HWND item, UINT msg, WPARAM wp, LPARAM lp, HMENU popup, ItemDeleteProc del,
                          ItemPropertiesProc props, void (*paint)(HWND item)) {
  if (ItemCommonMessage(item, msg, lp, popup, del, props)) return 0;
  if (msg == WM_PAINT) {
    // The mark is cleared before painting, so a repaint asked for while paint runs invalidates the
    // item again instead of being dropped as already owed.
    paid(item);
    paint(item);
    return 0;
  }
  // A dead window must give up its slot, or a later window given the same handle value would count
  // as owed and not be invalidated.
  if (msg == WM_NCDESTROY) paid(item);
  return DefWindowProc(item, msg, wp, lp);
}

void ItemPropertiesWhileActive(HMENU popup, bool active) {
  if (popup) EnableMenuItem(GetSubMenu(popup, 0), IDM_ITEMPROPERTIES, active ? MF_GRAYED : MF_ENABLED);
}

// ---- the library's start
bool ItemRegisterLibrary(HINSTANCE self, const ItemLibrary &lib, HMENU *popup) {
  WNDCLASS wc;
  // An already registered class is kept, so a repeated call does not fail here.
  if (!GetClassInfo(self, lib.cls, &wc) && !ItemRegisterClass(self, lib.cls, lib.proc)) return false;
  ItemRegisterPopup(self);
  ItemRegisterProperties(self, lib.caption, lib.own, lib.count, lib.cx, lib.cy);
  // The menu is loaded once, after its resource is registered above. A failed load leaves *popup
  // null, so the next call tries again.
  return *popup || (*popup = LoadMenu(self, MAKEINTRESOURCE(101)));
}

// ---- item windows
HWND ItemCreateWindow(HINSTANCE self, const char *cls, HWND panel, int x, int y, int cx, int cy, DWORD style,
                      DWORD exstyle) {
  // The window starts hidden even if ItemStyle was asked for a visible one; showing it is a
  // separate step.
  return CreateWindowEx(exstyle, cls, "", style & ~WS_VISIBLE, x, y, cx, cy, panel, nullptr, self, nullptr);
}

// ---- box styles
DWORD ItemStyle(int box, bool visible) {
  return itemboxes[boxindex(box)].style | WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
}

DWORD ItemExStyle(int box) { return itemboxes[boxindex(box)].exstyle; }

// ---- the PROPERTIES dialog
void ItemRegisterProperties(HINSTANCE self, const char *caption, const DLGITEMTEMPLATE *own, int count, short cx,
                            short cy) {
  const DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
  const DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  // UDS_AUTOBUDDY pairs a spin with the control created just before it, so each spin must follow
  // its edit in the list.
  const DWORD spin = WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  // The buttons are placed back from the right edge: at 180 wide, OK starts at 84 and Cancel at
  // 132, ending at 174.
  if (cx < 180) cx = 180;
  if (cy < 100) cy = 100;
  // Kept for the process: the layer copies the template, the texts stay ours.
  static std::vector<std::vector<DLGITEMTEMPLATE>> templates;
  static std::vector<DLGTEMPLATE> dialogs;
  std::vector<DLGITEMTEMPLATE> items = {
      {"STATIC", "X Position", -1, 6, 8, 40, 8, label, 0},
      {"EDIT", "", IDC_XPOS, 48, 6, 36, 12, edit, 0},
      {UPDOWN_CLASS, "", IDC_XSPIN, 84, 6, 10, 12, spin, 0},
      {"STATIC", "Y Position", -1, 6, 24, 40, 8, label, 0},
      {"EDIT", "", IDC_YPOS, 48, 22, 36, 12, edit, 0},
      {UPDOWN_CLASS, "", IDC_YSPIN, 84, 22, 10, 12, spin, 0},
      {"STATIC", "Width", -1, 6, 40, 40, 8, label, 0},
      {"EDIT", "", IDC_WIDTH, 48, 38, 36, 12, edit, 0},
      {UPDOWN_CLASS, "", IDC_WSPIN, 84, 38, 10, 12, spin, 0},
      {"STATIC", "Height", -1, 6, 56, 40, 8, label, 0},
      {"EDIT", "", IDC_HEIGHT, 48, 54, 36, 12, edit, 0},
      {UPDOWN_CLASS, "", IDC_HSPIN, 84, 54, 10, 12, spin, 0},
      {"STATIC", "Box", -1, 6, 72, 40, 8, label, 0},
      {"COMBOBOX", "", IDC_BOX, 48, 70, 60, 80, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
  };
  // The library's own controls come between the box list and the buttons, which is also their
  // place in the tab order.
  items.insert(items.end(), own, own + count);
  items.push_back({"BUTTON", "OK", IDC_PROPOK, (short)(cx - 96), (short)(cy - 20), 42, 14, button | BS_DEFPUSHBUTTON, 0});
  items.push_back({"BUTTON", "Cancel", IDC_PROPCANCEL, (short)(cx - 48), (short)(cy - 20), 42, 14, button, 0});
  // Moving a vector keeps its buffer, so the item array stays at the same address even when a
  // later call makes the outer vector grow.
  templates.push_back(std::move(items));
  const std::vector<DLGITEMTEMPLATE> &kept = templates.back();
  DLGTEMPLATE dlg = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, cx, cy, caption, nullptr,
                     nullptr, "MS Sans Serif", 8, (int)kept.size(), kept.data()};
  RegisterDialogResource(self, "PROPERTIES", &dlg);
}

void ItemPropertiesInit(HWND dlg, const ItemPlace &place) {
  const int edits[] = {IDC_XPOS, IDC_YPOS, IDC_WIDTH, IDC_HEIGHT};
  const int spins[] = {IDC_XSPIN, IDC_YSPIN, IDC_WSPIN, IDC_HSPIN};
  const int values[] = {place.x, place.y, place.cx, place.cy};
  for (int i = 0; i < 4; i++) {
    HWND spin = GetDlgItem(dlg, spins[i]);
    SendMessage(spin, UDM_SETBUDDY, (WPARAM)GetDlgItem(dlg, edits[i]), 0);
    // The low word is the upper limit and the high word the lower one: 0 to 1500.
    SendMessage(spin, UDM_SETRANGE, 0, MAKELONG(1500, 0));
    SendMessage(spin, UDM_SETPOS, 0, MAKELONG((WORD)values[i], 0));
    // Written after UDM_SETPOS, which puts its clamped position in the edit. A place of -20 would
    // otherwise show as 0 and be read back as that.
    SetDlgItemInt(dlg, edits[i], (UINT)values[i], TRUE);
  }
  HWND box = GetDlgItem(dlg, IDC_BOX);
  SendMessage(box, CB_RESETCONTENT, 0, 0);
  for (const ItemBox &b : itemboxes) SendMessage(box, CB_ADDSTRING, 0, (LPARAM)b.name);
  SendMessage(box, CB_SETCURSEL, (WPARAM)boxindex(place.box), 0);
}

bool ItemParseNumber(const std::string &text, long *value) {
  const char *s = text.c_str();
  while (*s == ' ' || *s == '\t') s++;
  if (!*s) return false;
  char *end;
  // strtol sets errno on overflow but does not clear it on success, so an old error would reject a
  // good number.
  errno = 0;
  // Base 0 takes the C prefixes: "0x1F" is 31 and "010" is 8. Trailing text, as in "12 px", fails
  // the test below and leaves *value alone.
  long v = strtol(s, &end, 0);
  while (*end == ' ' || *end == '\t') end++;
  if (errno || *end) return false;
  *value = v;
  return true;
}

bool ItemNumber(HWND dlg, int id, long *value) {
  HWND edit = GetDlgItem(dlg, id);
  int len = GetWindowTextLength(edit);
  // The extra character is room for the terminator; the resize then cuts the text to the length
  // really copied.
  std::string text(len + 1, '\0');
  text.resize(GetWindowText(edit, text.data(), len + 1));
  return ItemParseNumber(text, value);
}

bool ItemPropertiesRead(HWND dlg, ItemPlace &place) {
  const int edits[] = {IDC_XPOS, IDC_YPOS, IDC_WIDTH, IDC_HEIGHT};
  // The numbers are collected here first, so a bad field gets the focus and leaves place
  // unchanged.
  long v[4];
  for (int i = 0; i < 4; i++)
    if (!ItemNumber(dlg, edits[i], &v[i])) {
      SetFocus(GetDlgItem(dlg, edits[i]));
      return false;
    }
  place.x = (int)v[0];
  place.y = (int)v[1];
  place.cx = (int)v[2];
  place.cy = (int)v[3];
  int box = (int)SendDlgItemMessage(dlg, IDC_BOX, CB_GETCURSEL, 0, 0);
  place.box = boxindex(box);
  return true;
}

ItemPlace ItemCurrentPlace(HWND item, int box) {
  RECT r = ItemScreenRect(item);
  POINT at = ItemToClient(GetParent(item), POINT{r.left, r.top});
  return ItemPlace{(int)at.x, (int)at.y, (int)(r.right - r.left), (int)(r.bottom - r.top), box};
}

// ---- colours
bool ItemChooseColor(HWND owner, COLORREF *color) {
  CHOOSECOLOR cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = *color;
  cc.lpCustColors = customcolors;
  cc.Flags = CC_RGBINIT;
  // Cancelling returns false with *color untouched.
  if (!ChooseColor(&cc)) return false;
  *color = cc.rgbResult;
  return true;
}

HBRUSH ItemColorBrush(HDC dc, COLORREF color) {
  SetBkColor(dc, color);
  // The lookup adds a null entry for a new colour, filled on the next line. Brushes stay in the
  // map and are handed out again, so callers must not delete them.
  HBRUSH &b = colorbrushes[color];
  if (!b) b = CreateSolidBrush(color);
  return b;
}

// ---- painting
// While the target runs, the run's message pump paints the panel once a
// frame: an item on a byte a loop writes would otherwise be painted at
// every lap, many times what the loop itself costs.
void ItemRepaint(HWND item) {
  // A missing IsTargetRunning counts as not running, which leads to the immediate paint below.
  const bool running = tev.IsTargetRunning && tev.IsTargetRunning();
  if (running && owed(item)) return;
  InvalidateRect(item, nullptr, TRUE);
  if (running) {
    owe(item);
    return;
  }
  // UpdateWindow paints at once, so it is kept to the thread that owns the window; from another
  // thread the invalid area waits for the owner's message loop.
  if (GetWindowThreadProcessId(item, nullptr) == GetCurrentThreadId()) UpdateWindow(item);
}

// ---- following memory
// An item only shows what the bytes hold: a go tells it of their changes
// once a stretch, not at every store.
void *ItemWatchStores(uint32_t address, uint32_t length, HWND item, MemHookFunction hook) {
  return tev.RegisterMemHook(address, length, HOOK_WRITE | HOOK_OVERLAP | HOOK_SHOWN, (uintptr_t)item, hook);
}

// ---- replacing a window
void ItemReplaceWindow(HWND old, HWND created) {
  // The record changes hands before the old window dies, so the old one's destruction messages
  // find a null record, not the one now in use. The parent is told while both windows still exist.
  SetWindowLongPtr(created, WW_ITEM_RECORD, GetWindowLongPtr(old, WW_ITEM_RECORD));
  SetWindowLongPtr(old, WW_ITEM_RECORD, 0);
  SendMessage(GetParent(old), WM_ITEMREPLACED, (WPARAM)old, (LPARAM)created);
  DestroyWindow(old);
}

// ---- panel files
bool ItemNextLine(ItemLines &lines, std::string &line) {
  if (!lines.at || !*lines.at) return false;
  line = lines.at;
  // The text is a run of null-terminated strings ended by an empty one. The step uses the length
  // before trimming: "SIZE=1\r\n" is 8 characters, so it moves 9.
  lines.at += line.size() + 1;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

bool ItemKeyValue(const std::string &line, const char *key, std::string &value) {
  // A plain prefix test, so the key must carry its own "=": "SIZE=" on "SIZE=4,7" leaves "4,7".
  size_t n = strlen(key);
  if (line.compare(0, n, key) != 0) return false;
  value = line.substr(n);
  return true;
}

// False means only that the lines have run out. A different key or a bad number still uses up the
// line and returns true, with values unchanged.
bool ItemLineNumbers(ItemLines &lines, const char *key, long *values, int count) {
  std::string line, value;
  if (!ItemNextLine(lines, line)) return false;
  if (!ItemKeyValue(line, key, value)) return true;
  std::vector<long> got(count);
  size_t at = 0;
  for (int i = 0; i < count; i++) {
    // The last number takes the rest of the text. For "4,7" and a count of 2, the first comma is
    // at 1, giving "4", and the second piece runs from 2 to the end, giving "7"; "4,7,9" fails on
    // "7,9".
    size_t comma = i + 1 < count ? value.find(',', at) : value.size();
    if (comma == std::string::npos || !ItemParseNumber(value.substr(at, comma - at), &got[i])) return true;
    at = comma + 1;
  }
  for (int i = 0; i < count; i++) values[i] = got[i];
  return true;
}

POINT ItemToClient(HWND panel, POINT screen) {
  POINT origin = {0, 0};
  // With the panel's client corner at (100, 50) on screen, the screen point (130, 90) becomes (30,
  // 40).
  ClientToScreen(panel, &origin);
  return POINT{screen.x - origin.x, screen.y - origin.y};
}

RECT ItemScreenRect(HWND item) {
  RECT r;
  GetWindowRect(item, &r);
  return r;
}

FILE *ItemSaveBegin(const char *path, HWND item) {
  // Opens for appending, so the item's lines follow what the file already holds. The file is
  // returned open for the caller to add to and close.
  FILE *f = fopen(path, "a");
  if (!f) return nullptr;
  RECT w = ItemScreenRect(item);
  // Position and size are in screen coordinates, unlike ItemCurrentPlace, which counts from the
  // parent's client corner.
  fprintf(f, "SIZE=%d,%d,%d,%d\n", (int)w.left, (int)w.top, (int)(w.right - w.left), (int)(w.bottom - w.top));
  return f;
}
