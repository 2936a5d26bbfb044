// The memory windows: MDI children (host class MEMHOST) whose MEMWIN pane
// shows target memory as data lines (address, values, ASCII) or as code
// lines (address and disassembly). The pane keeps its MemoryViewState in
// WW_PANE_STATE and its in-window menu bar in WW_PANE_MENUBAR.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "api/contract/tevapi.h"
#include "winapi.h"

enum { MEMKIND_CODE = 8, MEMKIND_DATA = 16 };
enum { MEMWIN_CODE = 717, MEMWIN_DATA = 729 };   // the Code and Data choices of the dialogs
enum { MEMFMT_BIN = 1, MEMFMT_OCT, MEMFMT_DEC, MEMFMT_HEX };
enum { MEMEDIT_NONE = 0, MEMEDIT_ASCII = 1, MEMEDIT_VALUE = 2 };
enum { MEMMAXLINEUNITS = 256 };   // the most units a data line shows

struct MemoryViewState {
  int rebuild;            // the next drawing renews the value array
  int ascii;              // a data window shows the ASCII column
  int16_t editmode;       // MEMEDIT_*
  int16_t kind;           // MEMKIND_*
  int curcol, currow;     // the edit cursor's cell (columns count from the line's first)
  int editpos;            // value edit: 1-based position in the value area; ASCII: byte index
  int valwidth;           // characters of one line's values
  int colwidth;           // characters per unit with its blank
  int clientw, clienth;   // pixels
  int unit;               // 1, 2 or 4 bytes
  int format;             // MEMFMT_*
  int hoffset;            // first shown character column
  int linewidth;          // characters of the widest line
  int viscols;            // characters that fit the client width
  int lines;              // lines shown
  int bpl;                // bytes per line (data)
  int editslot, typed;    // the unit last edited, digits typed into it
  uint32_t start, end;    // first address shown, first after the last line
  uint32_t editline;      // start of the line being edited
  // Data: one value per unit shown as read at the last renewal; code: the
  // address of each line and the one after the last.
  std::vector<uint32_t> values;
};

// The choices the memory dialogs remember from one use to the next.
struct MemoryDialogSettings {
  int16_t type = MEMWIN_DATA;
  int ascii = 1;
  int format = MEMFMT_HEX;
  int unit = 2;
  uint32_t datastart = 0, codestart = 0;
  std::string datatext = "data:0x0";   // "data:" and what the user typed
  std::string codetext = "0x0";        // "code:" and the text after the first code window
  std::string codetitle = "code:0x0";
};
extern MemoryDialogSettings memsettings;

HWND CreateMemoryWindow(int kind, int bpl, int ascii, int unit, int format, uint32_t start, const char *title);
MemoryViewState *MemoryState(HWND pane);
std::vector<HWND> MemoryPanes(void);
void DrawMemoryWindow(HWND pane, HDC dc);
void MarkCodeMemoryEvents(void);
// After an edit in one memory window: every other one reads memory anew.
void RefreshOtherMemoryWindows(HWND edited);
void CloseMemoryWindows(void);
int AddMemoryWindowClass(void);
void RemoveMemoryWindowClass(void);
void InitMemoryAddressDefaults(void);
void SetMemoryColumnWidths(MemoryViewState *s);
void MeasureMemoryWindow(HWND pane, MemoryViewState *s);
void SetMemoryHScroll(HWND pane, MemoryViewState *s);
// The cell of the memory font: average character width by height.
SIZE MemoryCell(HWND pane);
// A unit's value as the window shows it, into text (no NUL); answers the
// characters written (the column width less its blank).
int FormatMemoryUnit(char *text, uint32_t value, int unit, int format);
// Inverts the cell of the edit cursor (shown or taken back).
void InvertMemoryCursor(HWND pane, MemoryViewState *s);
// Draws text at a character column of a row in the pane's colours.
void DrawMemoryText(HWND pane, MemoryViewState *s, int column, int row, const char *text, int length);

// The window procedure and what it drives (editing and scrolling).
LRESULT CALLBACK MemoryWindowProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp);
int MemoryRefreshMessage(HWND pane, UINT msg, WPARAM wp);   // 1 when it was the posted refresh
HWND ShowDataDialog(const char *address);
HWND ShowDataDialogForCode(const char *address);
void OpenMemoryWindowDialog(HWND main);
void ChangeMemoryWindowAddress(HWND pane);
void ChangeMemoryWindowFormat(HWND pane);
void FillMemoryWindow(HWND pane);
int32_t EvaluateAddressText(const char *text, int *error);
void RegisterMemoryDialogs(HINSTANCE inst);

// Clicks on a code line's address and on a word of its instruction; the
// commands of the popups opened over a pane (1 when taken).
void MemoryAddressClick(HWND pane, uint32_t addr, int x, int y, WPARAM keys);
void MemoryWordClick(HWND pane, const std::string &word, int x, int y, WPARAM keys);
int MemoryPopupCommand(HWND pane, int id);
// Dump (364) and S-Records (367) of a pane.
void DumpMemoryWindow(HWND pane);
void WriteMemoryWindowSRecords(HWND pane);
