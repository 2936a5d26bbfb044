// Report text panes of the analysis extensions: the growable display text
// with its in-band colour and link bytes, the scrolling core the text panes
// share, and the two report pane classes XREFWIN (cross-reference diagrams)
// and VUSEWIN (variable usage reports).
#pragma once
#include <cstdint>

#include "kit.h"

// ---- The growable text. A null text means "no text": appends do nothing.
struct DisplayBuffer {
  char *text;          // heap block, NUL-terminated
  char *wpos;          // the terminating NUL
  uint32_t capacity;   // bytes allocated
  uint32_t free;       // capacity - length - 1
  uint32_t length;     // bytes of text
};

// In-band bytes.
enum : unsigned char {
  PB_COLOR = 0x01,     // followed by a colour index n: GetTevColor(n)
  PB_LINK = 0x15,      // a kind letter ('E' function, 'F' file), a name, PB_LINKEND
  PB_BAR = 0x16,       // the performance panes' bars (analyzer)
  PB_LINKEND = 0x1a,
};

// A zeroed text of that capacity; 0 (and the box "Out of memory for Window
// Display") when it cannot be had.
int InitDisplayBuffer(DisplayBuffer *b, uint32_t capacity);
void FreeDisplayBuffer(DisplayBuffer *b);
// Empties the text, keeping its block.
void ClearDisplayBuffer(DisplayBuffer *b);
// Appends the NUL-terminated pieces up to a null one, and terminates the
// text. When they do not fit, the capacity doubles until they do; when that
// fails the box "Out of memory for Window Display" shows, the text is freed
// and becomes null. Answers 1 when appended.
int AppendPieces(DisplayBuffer *b, ...);
// Appends count bytes of text as they are (NULs included) and terminates.
int AppendBytes(DisplayBuffer *b, uint32_t count, const char *text);

// The reallocation the buffers grow with; tests replace it to make growth
// fail. Answers the previous one.
typedef void *(*PaneRealloc)(void *block, size_t size);
PaneRealloc SetPaneRealloc(PaneRealloc fn);

// ---- The scrolling core shared by the text panes of the suite's analysis
// extensions: one record a pane holds, and the steps of its messages.
struct PaneView {
  DisplayBuffer buf;
  HFONT font;
  COLORREF color;
  uint8_t painted;     // set once the pane has painted
  uint8_t busy;        // the scroll-bar layout is running
  int header;          // fixed lines drawn above the text (not scrolled)
  int hoff, widest, viscols;
  int top, lines, vislines;
  int clienth, clientw;
  int charw, lineh;
};

// Reads the font's average character width and line height into the view.
void PaneMetrics(HWND pane, PaneView *v);
// The scroll-bar layout: ranges, positions and the top line and column
// clamped to the text; a text that fits shows no bars at 0, 0.
void PaneLayoutScroll(HWND pane, PaneView *v);
// Top line = line, clamped so that the last page is full; repaints a pane
// that has painted.
void PaneSetTop(HWND pane, PaneView *v, int line);
// WM_HSCROLL / WM_VSCROLL steps; scroll moves the image with ScrollWindow for
// line and page steps instead of repainting everything.
void PaneHScroll(HWND pane, PaneView *v, int code, int pos, bool scroll);
void PaneVScroll(HWND pane, PaneView *v, int code, int pos, bool scroll);
// WM_KEYDOWN: the scroll keys as scroll requests sent to the pane.
void PaneKey(HWND pane, int vk);
// Start of line n (from 1) of a text, or null past the end. Bars (PB_BAR
// marks with their values) are stepped over when bars is set.
const char *PaneLineStart(const DisplayBuffer &b, int n, bool bars = false);
// Bytes of line n up to its '\r' or '\n' (a colour pair counting 2).
int PaneLineBytes(const DisplayBuffer &b, int n);
// Copies line n up to its '\r' or '\n' into out; tabs expand to blanks at
// stops of tab when tab > 0. Answers the bytes copied (no NUL written).
int PaneCopyLine(const DisplayBuffer &b, int n, char *out, int tab);
// Columns of line n: colour pairs, '\r', and (links set) bytes 0x13 to 0x1a
// take none; tabs reach the next multiple of tab when tab > 0.
int PaneLineColumns(const DisplayBuffer &b, int n, int tab, bool links);
// Measures a text: widest line in columns and line count ('\n' count, at
// least 1), with the same rules.
void PaneMeasure(const DisplayBuffer &b, int tab, bool links, int *widest, int *lines);

// ---- The report pane classes.
struct XrefPane {
  uint8_t flags;       // bit 0: painted
  uint16_t kind;       // 1 function diagram, 2 variable diagram
  uint16_t leftcount, rightcount;
  uint16_t leftwidth, rightwidth;
  PaneView view;
  char *name;          // the item's name (heap; freed with the pane)
};
struct UsagePane {
  PaneView view;
  uint16_t kind;       // 2 all traced variables of a file, 3 one traced variable
  void *trace;         // the variable trace (kind 3)
  char *name;          // the source file (kind 2; heap, freed with the pane)
};

// Pane procedures: each handles the text, painting, scrolling, keys and view
// messages, and hands WM_COMMAND, WM_LBUTTONDBLCLK and WM_RBUTTONDOWN to the
// extension's handler when one is set (0 from it: not handled).
typedef LRESULT (*PaneHandler)(HWND pane, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK XrefWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK UsageWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp);
void SetXrefHandler(PaneHandler h);
void SetUsageHandler(PaneHandler h);
// Draws connector lines after the text of an XREFWIN pane (the diagram's).
typedef void (*XrefDecorate)(HWND pane, HDC dc, XrefPane *p);
void SetXrefDecorate(XrefDecorate fn);
// The shared procedure of the text panes: what sets one class apart.
struct PaneStyle {
  bool xref;           // the XREFWIN set of messages; else the VUSEWIN set
  int tab;             // measure's tab width; 0: the debugger's, fetched each time
  bool numbered;       // the widest line counts its line number's digits and a blank
  PaneHandler handler; // WM_COMMAND, WM_LBUTTONDBLCLK (xref only), WM_RBUTTONDOWN
  // Paints the update rectangle; null: the text alone.
  void (*paint)(HWND pane, HDC dc, PaneView *v, const RECT &update);
};
// Every message of a text pane whose record holds the view (null before the
// record is set). WM_DESTROY frees the text.
LRESULT PaneProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp, PaneView *v, const PaneStyle &style);

// The record of a pane of either class (pane word 0), or null.
XrefPane *XrefRecord(HWND pane);
UsagePane *UsageRecord(HWND pane);

// Paints a pane's text into the update rectangle from its top line on:
// colour pairs switch colours, each line is padded to the right edge, the
// area below the text is blanked; links (XREFWIN and the analyzer's panes)
// hide bytes 0x13 to 0x1a and expand tabs to the stops of tab.
void PaneDrawText(HWND pane, HDC dc, PaneView *v, const RECT &update, int tab, bool links);
// The colour of a colour pair's index (the debugger's table, black unbound).
COLORREF PaneColor(int n);
