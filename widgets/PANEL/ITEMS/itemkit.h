// What the panel's item libraries share: the item window class and its
// popup menu, the PROPERTIES dialog's common controls, the box styles, the
// colour choice, the replacement of an item's window, and the reading of
// an item block's lines by position. Linked into every item library.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit.h"
#include "panelitem.h"

// An item window's word: the library's own record of the item.
enum { WW_ITEM_RECORD = WINWORD(0), WW_ITEM_WORDS = WINWORD(1) };

// ---- the item class and its popup
// Double clicks, the record word, icon 103 of the library, the arrow, the
// light grey brush, no menu.
int ItemRegisterClass(HINSTANCE self, const char *cls, WNDPROC proc);
void *ItemRecord(HWND item);
// The popup menu resource 101: "&Delete" (40002), "&Properties" (40003).
enum { IDM_ITEMDELETE = 40002, IDM_ITEMPROPERTIES = 40003 };
void ItemRegisterPopup(HINSTANCE self);
// What every item window does alike: a right-button press opens popup
// (submenu 0) at the click and runs del or props on the choice; WM_SIZE
// repaints at once. True when the message was such a one.
bool ItemCommonMessage(HWND item, UINT msg, LPARAM lp, HMENU popup, ItemDeleteProc del, ItemPropertiesProc props);
// An item window's usual answer: the common messages, WM_PAINT through
// paint, everything else the default.
LRESULT ItemWindowMessage(HWND item, UINT msg, WPARAM wp, LPARAM lp, HMENU popup, ItemDeleteProc del,
                          ItemPropertiesProc props, void (*paint)(HWND item));
// "&Properties" of the popup greyed while the item watches (active).
void ItemPropertiesWhileActive(HMENU popup, bool active);

// ---- the library's start
// What ItemInit registers: the item class with its procedure, the popup,
// the PROPERTIES dialog (see ItemRegisterProperties), and the popup menu
// loaded into *popup once. False when the class or the menu cannot be had.
struct ItemLibrary {
  const char *cls;
  WNDPROC proc;
  const char *caption;
  const DLGITEMTEMPLATE *own;
  int count;
  short cx, cy;
};
bool ItemRegisterLibrary(HINSTANCE self, const ItemLibrary &lib, HMENU *popup);

// ---- item windows and their records
// A new item window of the class in the panel, hidden until its record is there.
HWND ItemCreateWindow(HINSTANCE self, const char *cls, HWND panel, int x, int y, int cx, int cy, DWORD style,
                      DWORD exstyle);
// A zeroed record for a new item window; without memory null, and the
// window destroyed.
template <class Rec>
Rec *ItemNewRecord(HWND item) {
  auto *r = (Rec *)calloc(1, sizeof(Rec));
  if (!r) DestroyWindow(item);
  return r;
}
// The record joins its item window: its panel and item, and the window word.
template <class Rec>
void ItemAttach(Rec *r, HWND panel, HWND item) {
  r->panel = panel;
  r->item = item;
  SetWindowLongPtr(item, WW_ITEM_RECORD, (LONG_PTR)r);
}

// ---- box styles: the "Box" combo box's index, 0 to 4
struct ItemBox {
  const char *name;
  DWORD style, exstyle;
};
enum { ITEM_NBOXES = 5 };
extern const ItemBox itemboxes[ITEM_NBOXES];
// The item window's style for a box: its bits with child and sibling
// clipping, and visible when asked.
DWORD ItemStyle(int box, bool visible);
DWORD ItemExStyle(int box);

// ---- the PROPERTIES dialog
enum {
  IDC_XPOS = 1005, IDC_YPOS = 1007, IDC_WIDTH = 1009, IDC_HEIGHT = 1011, IDC_BOX = 1013,
  IDC_XSPIN = 1015, IDC_YSPIN = 1016, IDC_WSPIN = 1017, IDC_HSPIN = 1018,
  IDC_PROPOK = 1002, IDC_PROPCANCEL = 1003,
};
// Position (panel client coordinates), size and box of an item.
struct ItemPlace {
  int x, y, cx, cy, box;
};
// Registers "PROPERTIES" under the caption: the common controls at the top
// left, then the library's own controls; cx, cy the dialog's size (dialog
// units, at least 180 by 100; OK and Cancel go to its bottom right).
void ItemRegisterProperties(HINSTANCE self, const char *caption, const DLGITEMTEMPLATE *own, int count, short cx,
                            short cy);
// WM_INITDIALOG: the place into the edits, the spin ranges 0 to 1500, the
// box names into the combo box.
void ItemPropertiesInit(HWND dlg, const ItemPlace &place);
// OK: the place from the dialog; false (with the focus on the offending
// edit) when a number is missing or unreadable.
bool ItemPropertiesRead(HWND dlg, ItemPlace &place);
// A number typed into an edit: decimal, "0x" hexadecimal, a leading 0 octal.
bool ItemNumber(HWND dlg, int id, long *value);
// The item's current place, for ItemProperties.
ItemPlace ItemCurrentPlace(HWND item, int box);

// ---- colours
// The colour dialog opened on *color with this library's 16 custom
// colours; true when a colour was chosen.
bool ItemChooseColor(HWND owner, COLORREF *color);
// WM_CTLCOLOREDIT/WM_CTLCOLORSTATIC of a read-only edit that shows a colour:
// the brush to paint it with (kept per colour by the library).
HBRUSH ItemColorBrush(HDC dc, COLORREF color);

// ---- painting
// Repaints at once on the item's own thread; from another thread (a run on
// the debugger's worker) it only invalidates, and the GUI thread paints.
void ItemRepaint(HWND item);

// ---- following memory
// A hook that sees every store of the program reaching [address, address +
// length), a word or halfword over a watched byte too; param is the item.
void *ItemWatchStores(uint32_t address, uint32_t length, HWND item, MemHookFunction hook);

// ---- replacing a window
// The record moves from old to created, the panel hears WM_ITEMREPLACED
// (old, created), and old is destroyed.
void ItemReplaceWindow(HWND old, HWND created);

// ---- panel files
// The lines of an ItemLoad block, read one after the other by position.
struct ItemLines {
  const char *at;   // the next line, or the block's final NUL
};
// The next line without its line end; false when the block has ended.
bool ItemNextLine(ItemLines &lines, std::string &line);
// The value after key ("SIZE=", "ADDRESS=", ...) when line begins with it.
bool ItemKeyValue(const std::string &line, const char *key, std::string &value);
// A number of the value: decimal, "0x" hexadecimal, leading 0 octal.
bool ItemParseNumber(const std::string &text, long *value);
// The next line as key and count comma-separated numbers: false when the
// block has ended; values change only when the key and every number match
// (otherwise the settings stay as the library last held them).
bool ItemLineNumbers(ItemLines &lines, const char *key, long *values, int count);
// Screen coordinates (as saved) into the panel's client coordinates and back.
POINT ItemToClient(HWND panel, POINT screen);
RECT ItemScreenRect(HWND item);
// An item's block begun in the panel file: opened to append, with the line
// "SIZE=left,top,width,height" (screen); null when it cannot be opened.
FILE *ItemSaveBegin(const char *path, HWND item);
