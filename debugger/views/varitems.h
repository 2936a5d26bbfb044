// The variable tree items that the locals and globals windows and the
// variables browsers share (and any other view that shows variables as a
// tree): one pane record with its options, the item texts with their
// values and locations, expanding structures, unions and arrays, the value
// refresh in place, display formats, the popup with Update and Info, and
// saving a tree as a *.var file.
//
// Every variable item's data word is a VarItem: the record it shows and
// what this item alone knows of it (its address, how its value is read and
// the last value formatted). Member records of a structure type are shared
// by every variable of that type, so nothing per item is kept in a record;
// only the display format lives there, shared by design. Header items (a
// function or a file) and the placeholder "Dummy" carry no data.
//
// A view that owns such a tree hands its pane's messages to
// VariablePaneMessage first (the tree's notifications, its size, the pane
// commands), and creates the tree with CreateVariableTree so that a right
// click opens the popup.
#pragma once
#include <cstdint>
#include <string>

#include "model/values.h"
#include "winapi.h"

struct CallFrame;
struct FileRecord;
struct FunctionRecord;
struct VarRecord;

// Item text layouts: name, value, location (locals and globals windows), or
// location, declaration, value (variables browsers).
enum { VT_NAMEFIRST = 0, VT_LOCATIONFIRST = 1 };

// The record of one pane (one per core and window): the locals and globals
// windows' LocalsViewState and the browsers' VariablesViewState.
struct VarPaneState {
  uint8_t autorefresh;      // browsers: 1 "Auto Refresh", 0 "Frozen"
  uint8_t core;             // 0 or 1
  int32_t scope;            // 630/631/632 for a browser, 335 locals, 336 globals
  int32_t showvalue;        // items carry " = " and the value
  int32_t showloc;          // items carry the location
  int32_t oom;              // the item text could not grow: nothing more is appended
  int32_t validflag;        // the locals-valid flag of the frame the pane was filled from
  int32_t style;            // VT_NAMEFIRST or VT_LOCATIONFIRST
  HWND tree;
  HTREEITEM parent;         // where the next filled variables go (TVI_ROOT at first)
  CallFrame *frame;         // the frame the pane was filled from (locals, function browser)
  FunctionRecord *func;     // that frame's function, so that a reused frame record counts as new
  FileRecord *file;         // the file the pane was filled from (file browser)
  HMENU popup;              // the "Data" popup the pane's items show
  std::string text;         // the item text being built
  void *user;               // the owning view's own data
};
typedef VarPaneState LocalsViewState;
typedef VarPaneState VariablesViewState;

// The element record of an expanded array, owned by its item.
struct VarElement;

// The data word of a variable item.
struct VarItem {
  VarRecord *rec;           // the model's record, a member record or the element's record
  uint32_t addr;            // the address (or register) with which the item was last built
  int32_t cls;              // the storage class the value is read and written with
  TgtValue value;           // the last value formatted (a double for floating types)
  VarElement *elem;         // the element record this item owns, or null
  uint8_t fixed;            // a top-level item at an address of its own: refreshes keep it
};

// Makes a zeroed record for a pane of a core showing a tree.
VarPaneState *NewVariablePane(int core, HWND tree, int style, HMENU popup);
// Clears the tree (freeing every item) and frees the record.
void FreeVariablePane(VarPaneState *state);
// The pane's record (window word WW_PANE_STATE of the tree's parent).
VarPaneState *VariablePaneOf(HWND pane);

// A tree of a class registered with RegisterVariableTreeClass, filling the
// pane's client area (with both scroll bars when asked): null on failure,
// after "CAN'T CREATE VARIABLE TREE WINDOW ".
HWND CreateVariableTree(HWND pane, const char *treeclass, int scrollbars);
// Registers a copy of the platform tree view that opens the popup on a
// right press: 0 when the tree view class is missing (-1) or the class
// cannot be registered (0 answered as such); 1 on success.
int RegisterVariableTreeClass(const char *name);

// The item text. AppendPaneText appends texts (a null-ended list); with no
// text at all it empties the line text.
void AppendPaneText(VarPaneState *state, const char *text, ...);
void BuildVariableLabel(VarPaneState *state, VarItem *item);
void AppendVariableValue(VarPaneState *state, VarItem *item);
void FormatVariableValue(VarPaneState *state, VarItem *item, const char *format, int index);
// A floating value as `x` prints it.
void VarFloatText(std::string *out, double value);

// Where a top-level record lies in the frames of its core: its address (or
// register) and the class it is read with.
void LocateVariable(const VarRecord *rec, uint32_t *addr, int32_t *cls);

// Items. InsertVariableRecord makes the item of a record at an address
// read with a class (insert-after: TVI_LAST, TVI_SORT, ...), with the
// placeholder under structures, unions and arrays; answers the item.
HTREEITEM InsertVariableRecord(VarPaneState *state, HTREEITEM parent, VarRecord *rec, uint32_t addr, int32_t cls,
                               HTREEITEM after);
HTREEITEM InsertHeaderItem(VarPaneState *state, HTREEITEM parent, const char *text);
void InsertVariablePlaceholder(HWND tree, HTREEITEM item);
void SetVariableItemText(VarPaneState *state, HTREEITEM item);
VarItem *VariableItemData(HWND tree, HTREEITEM item);
int ExpandVariableItem(VarPaneState *state, NMTREEVIEW *nm);
void DeleteVariableChildren(HWND tree, HTREEITEM item);
void RefreshVariableItems(VarPaneState *state, uint32_t base, HTREEITEM item);
// Deletes every item; the saved frame, function, file and flag become 0 and
// the current parent the root.
void ClearVariablePane(VarPaneState *state);
// The file-scope variables of a file that take accepts, under a header item
// of the file's name below parent, sorted and expanded: answers the header,
// or null when none was taken (or the header could not be made).
HTREEITEM InsertFileScopeVariables(VarPaneState *state, HTREEITEM parent, FileRecord *file,
                                   bool (*take)(const VarRecord *));
// Empties the pane and fills it again as the model is now, hidden meanwhile.
void RefillVariablePane(VarPaneState *state, void (*fill)(VarPaneState *));
// Registers a pane class of the variable windows (the parent of a tree).
int RegisterVariablePaneClass(const char *name, WNDPROC proc);
// Sorts the children of an item into the order of their records.
void SortVariableChildren(HWND tree, HTREEITEM item);
int CALLBACK CompareVariableItems(LPARAM first, LPARAM second, LPARAM parameter);
// Gives a record a copy of a format (null: the type's default).
void SetVariableFormat(VarRecord *rec, const char *format);
// Format commands: the format of the children (all descendants with deep)
// and of the displayed elements of an array.
void SetVariableChildFormats(VarPaneState *state, const char *format, HTREEITEM item, int deep);
void ReformatArrayChildren(VarPaneState *state, HTREEITEM item);

// The tree's notifications: expanding, and the freeing of a deleted item's
// data. 1 when taken, with the result in *result.
int VariableTreeNotify(VarPaneState *state, NMHDR *hdr, LRESULT *result);
// The popup at a client point of the tree.
void ShowVariablePopup(VarPaneState *state, POINT point);
// The pane commands 344-350, 352, 701 and 118; 1 when taken.
int VariablePaneCommand(HWND pane, VarPaneState *state, int id);
// What every variable pane does alike: the tree's notifications
// (VariableTreeNotify), the tree filling the pane on WM_SIZE, and the pane
// commands. 1 when taken, with the window procedure's result in *result.
int VariablePaneMessage(HWND pane, VarPaneState *state, UINT msg, WPARAM wp, LPARAM lp, LRESULT *result);
// The lines of the *.var file: one tab per level, the item text, '\n'.
std::string VariableTreeText(HWND tree);
void SaveVariablePane(VarPaneState *state);

// Type tests.
int IsCharArrayType(uint32_t type);
int IsStringType(uint32_t type);
