// The panel extension's own interface between its parts: the item kinds,
// the panel windows, the panel files and the dialogs.
#pragma once
#include <string>

#include "kit.h"
#include "panelitem.h"

// A panel's window words: its state, the active flag and its item list.
enum {
  WW_PANEL_STATE = WINWORD(0),
  WW_PANEL_ACTIVE = WINWORD(1),
  WW_PANEL_ITEMS = WINWORD(2),
  WW_PANEL_WORDS = WINWORD(3),
};

// Commands of a panel's menu bar and of the shared right-button popup.
enum {
  IDM_ACTIVATE = 1000,
  IDM_RENAME = 1001,
  IDM_SAVE = 1002,
  IDM_SHOWITEMS = 1003,
  IDM_ADDITEM = 1004,   // + the kind's position in the registry
  IDM_CUT = 2000,
  IDM_COPY = 2001,
  IDM_PASTE = 2002,
};

// One per panel, in a list of all panels (newest first).
struct PanelState {
  PanelState *next;
  int moving;     // the selected item is moved or sized by its own frame
  int selected;   // the focus rectangle shows
  int copyheld;
  HWND panel;
  HWND selwnd;    // kept after the selection is dropped, until replaced
  RECT focus;     // panel client coordinates: the item's rectangle grown by 1
  POINT last;     // the last mouse point of a drag
  void *copyblock;   // malloc'd by the item library
  ItemType *copytype;
};

// What the extension keeps besides the kit's state (kitext: the main
// window, modules, menu ids and position, hooks and callbacks).
struct PanelExt {
  int nkinds;
  ItemType *types;      // discovery order
  HHOOK wndhook;        // the call-window-procedure hook
  PanelState *panels;
  HMENU popup;          // the right-button popup shared by all panels
  HICON tevicon;
  POINT pastept;        // the last right-button click on any panel
  std::string filename; // proposed by both file dialogs
};
extern PanelExt panelext;

// ---- item kinds
int ScanItemTypes(void);
int QualifyItemDll(const char *pattern, const char *file);
int BindItemType(ItemType *type);
ItemType *ItemTypeAt(int index);
ItemType *FindItemType(const char *name);

// ---- panel windows
int RegisterPanelClass(void);
HWND CreatePanel(const RECT *rect, const char *title);
// Destroys every open panel with its items (the extension is closing).
void DestroyPanels(void);
// A new node at the tail of the panel's item list.
void AddPanelItem(HWND panel, ItemType *type, HWND item);
// Binds the kind and adds one item of it through ItemAdd.
void AddNewItem(HWND panel, ItemType *type);
PanelItemNode *PanelItems(HWND panel);
// Hook handlers.
void PanelItemDestroyed(HWND h);
void PanelItemSizeMove(HWND h, int entering);
void PanelItemMenuLoop(HWND h);
void PanelForwardMouse(const MSG *m);

// ---- panel files
void LoadPanelFile(void);
void SavePanelFile(HWND panel);

// ---- dialogs and resources
void ShowItemsDialog(HWND panel);
void RenamePanel(HWND panel);
void RegisterPanelResources(HINSTANCE self);
