// Clicks in the text views and the popups they open: the source click
// analysis with its line actions and word selection, dragging, the event
// pick of the events browser (srcclick.cpp); the word popups and the one
// dispatcher of their commands (popups.cpp); the update dialogs of symbols
// and C variables (updatedlg.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "winapi.h"

struct EventRecord;
struct FileRecord;
struct FunctionRecord;
struct CallFrame;
struct LineRecord;
struct VarRecord;

// The event a click picked in a source view, the events browser, the
// disassembly or a memory window: one for all of them. The event popups
// act on it; a pointer that left the event list counts as none.
extern EventRecord *selectedevent;
// The picked event when it is still in the event list, else null (and
// forgotten).
EventRecord *PickedEvent(void);

// The source selection: the expression text of the last word selection
// (the word with its context prefix: "f():", "file:" or none) and the word
// inside it. Memory and list panes set it before they open a word popup.
void SetSourceSelection(const std::string &prefix, const std::string &word);
// The expression text and the word, or null when nothing is selected.
const char *SelectionText(void);
const char *SelectionWord(void);
// The identifier a word starts with, leading '*' left out: "s" of "s.a[2]",
// "p" of "*p", "a" of "a + b".
std::string LeadingName(const char *word);

// TextViewClick: p1 and p2 are client points, keys the mouse key state
// (MK_SHIFT, MK_CONTROL), msg 0 for a drag, else the mouse message.
void TextViewClick(HWND pane, POINT p1, POINT p2, int keys, UINT msg);
// The mouse messages of a TEVWIN pane (presses, moves, releases, double
// clicks, right presses and the hit test during a drag); 1 when taken, with
// the result in *result.
int SourcePaneMouse(HWND pane, UINT msg, WPARAM wp, LPARAM lp, LRESULT *result);
// A pane goes away: a drag in it ends.
void ForgetPaneClicks(HWND pane);
// The pane the main source host's wheel scrolls: the last of its panes that
// got a left button press, else its core-0 pane.
HWND SourceWheelTarget(void);
// A box with the execution and cycle counts of the line.
void ShowLineCounts(HWND pane, LineRecord *record);

// Word popups at a client point of a pane, with the mouse key state.
void SourceWordPopup(HWND pane, int x, int y, int keys);
// Assembler words (assembler sources, disassembly, memory and list views):
// mnemonic and directive help, engine symbols, else the C variable popup;
// with checkfile a file-scope extern of the pane's file is no symbol.
void ShowWordPopup(HWND pane, int x, int y, int keys, int checkfile);
void VariablePopup(HWND pane, int x, int y, int keys);

// The one dispatcher of popup commands for every pane that opens popups:
// 801-808 and 820 (events and the clicked line), 901-915 (variables),
// 920-943 (assembler symbols), 960-983 (labels). 1 when the id is one of
// them (whatever it did), 0 otherwise.
int PopupCommand(HWND pane, int id);
void VariablePopupCommand(HWND pane, int id);
void AsmPopupCommand(HWND pane, int id);
void LabelCommand(HWND pane, int id);
void EventPopupCommand(HWND pane, int id);

// Name lookups of the views.
int IsFunctionLocal(FunctionRecord *function, const char *name);
int IsFileScopeVariable(FileRecord *file, const char *name);
VarRecord *FindVariableInScope(const char *name, FunctionRecord **function, FileRecord **file, CallFrame **frame);

// The screen point of the last word popup: WINCVARUPDATE is placed from it.
extern POINT popuppoint;
// A dialog placed with its top-left at a screen point, 18 pixels lower,
// kept inside the screen (the update dialogs at the click).
void PlaceDialogBelow(HWND dlg, POINT at);
// WINCVARUPDATE on an expression: 1 after OK.
int ShowVariableUpdateDialog(HWND owner, const char *text);
// WINAVARUPDATE: writes a byte (924), halfword (925) or word (926) at the
// symbol's value.
int ShowSymbolUpdateDialog(HWND owner, int id, const char *name, uint32_t value);
