// The disassembly window: an ASMHOST frame "Disassembly" holding one ASMWIN
// pane per shown core. Each pane shows target code one instruction a line
// from its top address, follows its core's PC after every stop and marks
// the instructions of the PC's source line and the addresses with events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "winapi.h"

// One pane's record (window word WW_PANE_STATE).
struct DisassemblyViewState {
  HFONT font;
  COLORREF textcolor;
  int32_t linecount;            // lines of the table, a partly visible last one counted
  uint32_t top;                 // address of the first line
  uint32_t last;                // address of the last visible line
  uint32_t srcstart, srcend;    // the PC's source line [start, end); equal: none
  std::vector<uint32_t> addrs;  // per line its address
  std::vector<std::string> lines;   // per line its text with colour pairs
  uint8_t core;
  int lineh, cellw, maxw;       // the font's line height, average and widest character
  uint32_t shownpc;             // the PC the last refresh highlighted
};

DisassemblyViewState *DisassemblyState(HWND pane);
// The pane of a core (null when not shown).
HWND DisassemblyPane(int core);

void BuildDisassemblyLines(HWND pane, uint32_t address, int keep);
void RefreshDisassemblyWindow(void);
void RedrawDisassemblyMarks(void);
// 0 when the address lies outside the pane's lines, or, for source-level
// code, when its source line is not wholly shown; sets the outside-source
// flag for the core-0 pane.
int DisassemblyShowsAddress(HWND pane, uint32_t address);
void ToggleDisassemblyWindow(void);
void CreateDisassemblyHost(void);
int RegisterDisassemblyWindowClass(void);
void UnregisterDisassemblyWindowClass(void);
void DumpDisassemblyToFile(HWND pane);
