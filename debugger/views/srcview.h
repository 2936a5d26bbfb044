// The source views inside the views module: the TEVWIN pane (srcpane.cpp),
// the source windows and the browsers (srcwin.cpp) and the central refresh
// (refresh.cpp) share this state and these helpers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frame/textview.h"
#include "model/program.h"
#include "winapi.h"

// The frame of a core as the panes last saw it while the target was stopped:
// a copy, so that a paint during a run shows the position of the last stop.
struct FrameSnapshot {
  int valid;
  CallFrame frame;
};

struct SourceViews {
  HWND mainpane[2];         // the panes of the main source window, per core
  int shown;                // a main pane shows a position (cleared by the blanking)
  uint32_t shownepoch[2];   // the model generation shownfile belongs to
  FrameSnapshot snap[2];
  HWND wheeltarget;         // the main pane last pressed: the wheel scrolls it
  int registered;
  DWORD guithread;          // the thread that made the main source window
  // The last frame the stack window was told about, per core, and the model
  // generation it belongs to.
  CallFrame *stackframe[2];
  uint32_t stackepoch[2];
  unsigned raisedrun = 0;  // the run (runstate.runsended) whose end the disassembly was raised for
  // The stop at which a session closed the disassembly window: the refresh
  // leaves it closed until the PC, the run or the program changes.
  struct {
    bool on;
    uint32_t pc, epoch;
    unsigned run;
  } asmhold;
  HWND blankpane;           // the main pane that was blanked and shows nothing since
  // What the panes were last repainted for after a refresh, per core.
  uint64_t stamp[2];
  bool painted[2];
};
extern SourceViews srcviews;

// Private message of the pane: the refresh that another thread asked for.
enum { SV_REFRESH = WM_USER + 60 };

// The metrics of a font as the pane draws it.
TEXTMETRIC PaneTextMetrics(HWND pane, HFONT font);
// Measures the visible lines and columns of a text pane and sets its scroll
// bars, which bars shows (the pane itself, or the host of a list); with show
// the bars also appear and go as they are needed.
void UpdateTextScrollBars(HWND pane, TextViewState *v, HWND bars, int show);
// Scrolling a text pane by lines or by columns (the codes of WM_VSCROLL and
// WM_HSCROLL); bars is the window that shows the pane's scroll bars (the
// pane itself, or the host of a list). The keys that scroll a pane.
void ScrollTextLines(HWND pane, HWND bars, TextViewState *v, int code, int thumb);
void ScrollTextColumns(HWND pane, HWND bars, TextViewState *v, int code, int thumb);
void ScrollTextKey(HWND pane, int vk);
// Characters go out in runs of one colour pair, each character one cell.
// What lies beyond a line's end is the background that the erase painted:
// the repaints that keep the text (a moved PC highlight) do not erase.
struct TextRuns {
  HDC dc;
  int y, cw;
  TextRuns(HDC d, int top, int width) : dc(d), y(top), cw(width) {}
  int x0 = 0;
  COLORREF fg = 0, bg = 0;
  std::string text;
  void put(int x, char c, COLORREF f, COLORREF b) {
    if (!text.empty() && (f != fg || b != bg || x != x0 + (int)text.size() * cw)) flush();
    if (text.empty()) x0 = x, fg = f, bg = b;
    text += c;
  }
  void flush() {
    if (text.empty()) return;
    SetTextColor(dc, fg);
    SetBkColor(dc, bg);
    TextOut(dc, x0, y, text.data(), (int)text.size());
    text.clear();
  }
};

// The pane's record, or null.
TextViewState *PaneState(HWND pane);
// The host of a pane, and its MDI client.
inline HWND PaneHost(HWND pane) { return pane ? GetParent(pane) : nullptr; }
// Every TEVWIN pane of the MDI client's children (pane 0, then pane 1 of
// each host), in the children's order.
std::vector<HWND> TextPanes(void);

// Repaints the source views without erasing (the PC highlight moves).
void RepaintPanes(void);
// The PC of core lies in known code (line records or a function's range).
int PcHasLines(int core);
// A pane record with the text of a loaded file; takes ownership of text.
void SetPaneText(TextViewState *v, char *text);
// Creates a TEVWIN pane in host (hidden until shown), with its menu bar.
HWND CreatePane(HWND host, TextViewState *v, const char *menu, int lower);
// The column modes of a view as its menu shows them.
void CheckColumnMenu(HWND pane, TextViewState *v);
// Event of the source line (code events of kind 't'), or null.
struct EventRecord;
EventRecord *FindLineEvent(int line, const char *file);
void HighlightEventLines(EventRecord *event, HWND pane);
void PrintSourceView(HWND pane);
const char *SourceViewPrintLine(int restart, void *pane, void *user);
void ApplyViewColumns(HWND pane);
// The main menu's choice of columns (10010-10014) for every open source view.
void SetSourceColumns(int id);
