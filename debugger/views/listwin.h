// The list windows (LISTWIN): read-only text windows of generated lists on
// the text-pane core of the source views, and the lists shown in them: the
// symbol list and the symbol browser (symlist.cpp), the file and function
// lists with their links (filelists.cpp) and the application map
// (appmap.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "frame/textview.h"
#include "winapi.h"

struct SectionRecord;

// ViewKinds of a list window: a named list in a LISTHOST frame, the symbol
// list and the map (plain MDI children).
enum : uint16_t { LIST_NAMED = 0x01, LIST_SYMBOLS = 0x21, LIST_MAP = 0x41 };
// List flags: which Save and Print a list answers.
enum : uint16_t { LISTF_FUNCTIONS = 1, LISTF_FILES = 2 };

// A list window titled title of that ViewKind and list flags; a named list
// keeps name (null: the empty text). Its LISTWIN window with the browser
// font and colour, a named list's host shown and activated; null when it
// cannot be made. The caller fills the text and shows it (ShowListText).
HWND CreateListWindow(const char *title, int kind, int listflags, const char *name);
// A list window's record, or null for any other window.
TextViewState *ListState(HWND list);
// A line of a list (1-based) as VM_GETLINE gives it, in a buffer sized by
// VM_LINEWIDTH; empty when there is no such line.
std::string ListLine(HWND list, int64_t line);
// Measures the list's new text and shows the window without activating it.
void ShowListText(HWND list);
// Destroys a list window (with its host for a named list).
void DestroyListWindow(HWND list);
// Every list window of the MDI client goes (before a load, at exit).
void CloseListWindows(void);
int RegisterListWindowClass(void);
void UnregisterListWindowClass(void);

// The symbol list: 671 in value order, 672 in name order.
void ListSymbols(int id);
// The symbol browser: SYMBBROWSER over a hidden SYMBWIN window.
int RegisterSymbolWindowClass(void);
void UnregisterSymbolWindowClass(void);
void ShowSymbolBrowser(void);

// The file list ("File Browser") and the function list ("Function
// Browser", of one file or of all with null); their list windows or null.
HWND OpenFileListWindow(void);
HWND OpenFunctionListWindow(const char *file);
// Follows a link of a list window: its type letter and target ("Fmain.c"),
// the window, the client point and the mouse key state.
void OpenLink(const char *link, HWND window, int x, int y, int keys);
// Save (through a file dialog) and Print of the file and function lists.
void SaveFileList(void);
void PrintFileList(void);
void SaveFunctionList(void);
void PrintFunctionList(void);
// The texts they write.
std::string FileListText(void);
std::string FunctionListText(int tabs);

// The application map: a list window "Map" of the program's sections.
void ShowApplicationMap(void);
// Fills the list's text with one line per section; the text, or null when
// it cannot be had.
const char *BuildApplicationMap(TextViewState *list);
// A section's name cut and blank-padded to 16; an address as "0x" and the
// digits. Both in static buffers that the next call overwrites.
const char *PadSectionName(const SectionRecord *section);
const char *HexAddressText(uint32_t value, int digits);
