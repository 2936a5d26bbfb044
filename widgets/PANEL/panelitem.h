// The panel item protocol: the entries an item library exports by name
// (PanelItemEntries), the panel's record of one item kind (ItemType) and its
// list node of one item window (PanelItemNode). Item libraries include this
// header; the panel extension owns the records.
#pragma once
#include "winapi.h"

// The entries, plain C functions looked up by these exact names.
extern "C" {
typedef const char *(*ItemNameProc)(void);
typedef const char *(*ItemVersionProc)(void);
typedef const char *(*ItemHelpProc)(void);
// Nonzero accepts; called at the kind's first use with the debugger module
// and the library's own module.
typedef int (*ItemInitProc)(HINSTANCE tevmodule, HINSTANCE self);
typedef HWND (*ItemAddProc)(HWND panel);
// Must destroy the item window before it returns.
typedef void (*ItemDeleteProc)(HWND item);
typedef void (*ItemPropertiesProc)(HWND item);
// The copy block is allocated with malloc: the panel frees it with free.
typedef void *(*ItemCopyProc)(HWND item);
// x, y: the panel's client coordinates of the last right-button click.
typedef HWND (*ItemPasteProc)(HWND panel, void *block, int x, int y);
typedef void (*ItemActivateProc)(HWND item);
typedef void (*ItemSuspendProc)(HWND item);
// The block's lines, each with its "\n" and a NUL, then one more NUL.
typedef HWND (*ItemLoadProc)(HWND panel, const char *block);
// Appends the item's lines to the panel file (append, text mode).
typedef void (*ItemSaveProc)(const char *path, HWND item);
// Zero forbids selecting and moving the item.
typedef int (*ItemMoveableProc)(HWND item);
}

// The message an item library sends the panel when it replaces an item's
// window (after its properties dialog): wParam the old window, lParam the
// new one, sent before the old window is destroyed.
#define WM_ITEMREPLACED (WM_USER + 1)

// One qualified item library, in discovery order.
struct ItemType {
  ItemType *next;
  int image;   // the icon's index in the ITEMS dialog's image lists; 0 without
  // Null until the kind is bound; an optional entry missing stays null.
  ItemNameProc ItemName;
  ItemInitProc ItemInit;
  ItemAddProc ItemAdd;
  ItemCopyProc ItemCopy;
  ItemDeleteProc ItemDelete;
  ItemPasteProc ItemPaste;
  ItemPropertiesProc ItemProperties;
  ItemActivateProc ItemActivate;
  ItemSuspendProc ItemSuspend;
  ItemLoadProc ItemLoad;
  ItemSaveProc ItemSave;
  ItemMoveableProc ItemMoveable;
  HMODULE module;   // null while unbound
  HICON icon;       // a copy of the library's "ICONDEF", or null
  char *name;
  char *version;    // "Unknown" without ItemVersion
  char *help;       // empty without ItemHelp
  char *path;
};

// One item window of a panel, in the order items were added.
struct PanelItemNode {
  PanelItemNode *next;
  ItemType *type;
  HWND item;
};
