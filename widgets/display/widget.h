// The frame the display widgets share (klaxo, glimmet, dialon, glimmex): the
// extension entries, the command that opens a display on a symbol or an
// address (or through the address dialog), the list of displays, the display
// windows with their cascading placement and the memory hook that repaints a
// display when the target writes what it watches.
//
// Every widget module compiles the frame with its own WidgetKind, so each
// keeps its own list, cascade position and name buffer.
#pragma once
#include <cstdint>

#include "kit.h"

struct WidgetKind {
  const char *command;      // the command word
  const char *wclass;       // the display window class
  const char *dialog;       // the address dialog's resource
  int width, height;        // the display window
  uint32_t hooklength;      // bytes watched
  const char *titlesym;     // title with a symbol: name, address
  const char *titlebare;    // title without one: address
  const char *addrinit;     // the dialog's address field at first
  int addrlimit;            // characters the address field takes
  short dlgcx, dlgcy;       // the dialog's size in dialog units
  const char *simcaption;   // caption of "Extension Requires a SIMULATION TEV"
  const char *description, *help;
  bool fullbind;            // the full general group, else the short one
  bool once;                // a second InitExtension does nothing
  BOOL erase;               // repaints erase the background
  COLORREF iconcolour;      // the lamp on the module's icon
  void (*brushes)(void);    // makes the widget's brushes
  void (*paint)(HDC dc, int w, int h, uint32_t address);
  void (*alarm)(uint32_t address);   // before a display of address repaints after a store; may be null
};
// Defined by each widget.
extern const WidgetKind widgetkind;

// What the widgets paint.
// A bar of value v (0-255) in the client area w x h, filled with brush.
void PaintBar(HDC dc, int w, int h, unsigned v, HBRUSH brush);
// A row of n lamps, the most significant bit of value on the left, lit with
// the lamp brushes; m's divisor of the width is div.
void PaintLeds(HDC dc, int w, int h, int n, int div, uint32_t value);
// The lamp brushes of glimmet and glimmex: on and off.
void MakeLampBrushes(void);

// The widget module's own instance.
HINSTANCE WidgetInstance(void);

// text read as a number: hexadecimal after "0x" or "0X", octal after "0",
// signed decimal otherwise; 0 when it is none.
uint32_t ParseWidgetNumber(const char *text);
