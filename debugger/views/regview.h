// The registers window inside the views module: the REGWIN panes
// (regwin.cpp) and the editing of their fields and of the register update
// dialog (regedit.cpp) share these records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "winapi.h"

// One register pane's record (window word WW_PANE_STATE).
struct RegisterPaneState {
  int32_t repaint;    // the next paint rebuilds the text (with force)
  int32_t editing;    // an in-place register edit is active
  int32_t curcol, currow;   // the caret cell
  int32_t editpos;    // position within the value being typed
  char edittext[16];  // the value being edited, at most 15 characters
  int32_t selected;   // the selected one of two panes: typed characters come here
};

// One editable field of the register text.
struct RegisterField {
  uint16_t reg;       // 1-37 as getreg numbers them; 0xFFFF the instruction counter
  uint16_t row;
  uint16_t labelfirst, labellast;   // both 0xFFFF: no label
  uint16_t valuefirst, valuelast;
  const char *format;
};
enum { REG_INSTRCOUNTER = 0xFFFF };

// The registers window's own state.
struct RegisterWindow {
  HWND pane1;                      // the core-1 pane (guiwnds.regwnd is core 0's)
  int registered;                  // REGWIN is registered
  int counteredit;                 // the in-place cycle counter edit is active
  std::string drawn[2];            // per core the text drawn last
  std::vector<uint8_t> changed[2]; // per character of it: drawn in the change colour
  const RegisterField *field;      // the field being edited
  uint32_t pcbefore;               // the pane core's PC when the edit or dialog began
  DWORD guithread;                 // the thread that made the window
  int closing;                     // the panes are being destroyed by one close
};
extern RegisterWindow regview;

// The colour codes of the characters drawn: unchanged, changed since the
// text before, and the fixed red and blue of the pairs 0x01 0x02 and 0x01
// 0x03.
enum { C_PLAIN, C_CHANGED, C_RED, C_BLUE };
// The colour code of each character of text (by its index; colour pairs and
// line ends keep C_PLAIN) against the text drawn before.
void CompareRegisterText(const std::string &old, const char *text, std::vector<uint8_t> *colour);

// The private message of a pane: another thread asks for a new text.
enum { RV_REFRESH = WM_USER + 61 };

RegisterPaneState *RegisterPane(HWND pane);
// The core a pane shows: 1 for the lower pane of two.
int RegisterPaneCore(HWND pane);
// The cell size of the register font.
void RegisterCellSize(HWND pane, int *w, int *h);
// Repaints the pane (rebuilding its text when the repaint flag is set).
void RedrawRegisterPane(HWND pane);

void RegisterWindowClick(HWND pane, int column, int row, const TEXTMETRIC *metrics);
void RegisterWindowChar(HWND pane, int ch);
void EndRegisterEdit(HWND pane, RegisterPaneState *state);
void EditCycleCounter(HWND pane, int column, int row, const TEXTMETRIC *metrics);
void CounterEditChar(HWND pane, int ch);
void EndCounterEdit(HWND pane);
// The field at a cell of the register text, or null.
const RegisterField *FindRegisterField(int column, int row);
