// The text-view core: the pane record of the text views (source and browser
// views, list windows) and the answers to the view messages over its
// display buffer and scroll state. The views call TextViewMessage from their
// window procedures and handle the rest (painting, scroll bars, keys).
#pragma once
#include <cstdint>
#include <string>

#include "frame/displaybuf.h"
#include "winapi.h"

// ViewKind bits.
enum : uint16_t {
  VIEW_SOURCE = 0x01,   // source views: line numbers, extra columns (list windows: a named list)
  VIEW_EVENTS = 0x08,   // the events browser
  VIEW_SYMBOLS = 0x20,  // the symbol list
  VIEW_MAP = 0x40,      // the application map
  VIEW_MAIN = 0x100,    // a pane of the main source window
  VIEW_FRAME = 0x200,   // a frame browser
};
// Column modes (the menu ids of the choices); 0 none chosen.
enum { COLS_ICONIC = 10010, COLS_TIMING = 10011, COLS_EXECUTIONS = 10012, COLS_NONE = 10013 };
enum { VIEW_PAINTED = 0x01 };   // flags: painted at least once

// The pane record of a text view.
struct TextViewState {
  DisplayBuffer text;
  HFONT font;
  int32_t firstcol;     // first visible column
  int32_t totalcols;    // widest line plus the extra columns
  int32_t viscols;      // client width / average character width
  int32_t topline;      // 0-based index of the first visible line
  int32_t linecount;
  int32_t vislines;     // client height / line height
  int32_t clienth, clientw;
  uint16_t kind;        // VIEW_* bits
  uint16_t filekind;    // source views: 1 C, 2 assembler, 4 plain; list windows: their list flags
  int32_t scrolling;    // the scroll bars are being updated (guards re-entry)
  COLORREF textcolor;
  uint8_t flags;        // VIEW_PAINTED
  int32_t selline;      // 1-based, 0 none
  int32_t selcol, selend;
  int32_t clickline;
  int32_t pcline;
  int32_t addrcol;      // the address column is shown
  int32_t widest;       // widest line without the extra columns
  int32_t countwidth;   // the coverage field: 5
  int32_t colmode;      // COLS_* or 0
  uint8_t core;
  std::string name;     // the file shown, or the list's name
};

// What a view's procedure tells the core about itself.
enum {
  TV_LINENUMBERS = 1,   // lines are measured with their numbers in front (source views)
  TV_KEEPPLACE = 2,     // VM_LAYOUT neither moves the window nor updates its bars (the main source pane)
};

// Answers a view message 1025-1045 that the core takes (all but VM_KEY and
// VM_UPDATESCROLL): 1 with the result in *result, or 0 when the view must
// handle the message itself. pane may be null for a record without window
// (nothing is repainted or sent then).
int TextViewMessage(HWND pane, TextViewState *view, UINT msg, WPARAM wp, LPARAM lp, int traits,
                    LRESULT *result);

// ---- The walks over a display text (NUL-terminated, lines 1-based). A
// colour pair's index byte is never taken for a line end.
// The first byte of the line, or null when the text has fewer lines (or
// line is below 1). A text's last line needs no LF; an empty text has none.
const char *FindTextLine(const char *text, int64_t line);
// The forms a line is copied in: its bytes as they are (colour pairs
// included); with TABs expanded into blanks; without colour pairs, TABs
// expanded. Every form stops at the line's CR, LF or the end.
enum { LINE_RAW, LINE_TABS, LINE_PLAIN };
// Copies line (no NUL) into buf, or only counts when buf is null; answers
// the count. LINE_TABS' count is never below LINE_PLAIN's.
int64_t CopyTextLine(const char *text, int64_t line, int form, int tabwidth, char *buf);
// Lines and widest line as the views measure them: TAB to the next tab
// stop; CR, marks and colour pairs take no column. With line numbers each
// line starts with as many digits as the last line's number has, plus one.
struct TextMeasure {
  int64_t lines, widest;
};
TextMeasure MeasureText(const char *text, int tabwidth, int linenumbers);
// Overwrites the start of line with count bytes, never past the line's CR,
// LF or end; answers the bytes written.
int64_t PatchTextLine(char *text, int64_t line, const char *bytes, uint32_t count);
// The top line that shows line first: lowered so that the view stays full,
// never below 0.
int32_t FitTopLine(int64_t line, int32_t linecount, int32_t vislines);
// The extra columns of a source view: the address (9) and a coverage field
// other than the icons (its width plus 1).
int32_t ExtraColumns(const TextViewState *view);
// The decimal digits of n (1 for 0 and below).
int DecimalDigits(int64_t n);
// The columns of a source view's line numbers: as many as its last line's
// number has, so that the text starts in one column on every line; the
// numbers stand right-aligned in them.
int32_t GutterDigits(const TextViewState *view);
