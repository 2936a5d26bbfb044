// The test harness of the platform layer: drives and inspects the
// headless windows. Linked by tests only.
#pragma once
#include "winapi.h"

#include <functional>
#include <string>
#include <vector>

namespace harness {

// Destroys every window and forgets classes, menus, resources, hooks,
// timers, queued messages, scripts and records.
void Reset();
// Runs the calling thread's messages until none wait (paints included,
// timers only when due). Answers how many ran.
int Pump();
// Makes every timer of the thread due once and runs the messages.
void FireTimers();

// ------------------------------------------------------------- windows
// Live windows, top-level ones and their descendants, depth first; null
// class or title match any.
std::vector<HWND> FindWindows(const char *cls = nullptr, const char *title = nullptr);
HWND FindOne(const char *cls, const char *title = nullptr);   // the first, or null
// The same windows in creation order, as CLASS#n and the snapshots count them.
std::vector<HWND> CreatedWindows(const char *cls = nullptr);
std::string Text(HWND h);
std::string ClassName(HWND h);

struct MenuEntry {
  std::string text;
  UINT id;        // -1 for popups
  UINT flags;     // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED
  HMENU sub;
};
std::vector<MenuEntry> MenuItems(HMENU m);
// The user picks the command from the window's menu bar: the menu loop's
// messages come, then WM_COMMAND is posted when the item is enabled.
bool ChooseMenu(HWND h, UINT id);

// ------------------------------------------------------------- scripts
// Each script serves the next box, dialog or popup in turn.
void OnMessageBox(std::function<int(HWND owner, const std::string &caption, const std::string &text, UINT type)> fn);
void AnswerMessageBox(int answer);
// Runs when the next modal dialog first waits for the user.
void OnDialog(std::function<void(HWND dlg)> fn);
void AnswerDialog(INT_PTR result);
void Press(HWND dlg, int id);   // clicks the dialog's button
void OnPopup(std::function<UINT(HMENU menu, HWND owner)> fn);
void ChoosePopup(UINT id);      // 0 dismisses the popup

// --------------------------------------------------------------- input
// The key state changes at once; key messages change it when the program
// takes them from its queue, as on the platform.
void SetKeyState(int vk, bool down);
void SetToggle(int vk, bool on);
void KeyDown(int vk);
void KeyUp(int vk);
void Key(int vk);              // down and up
void Char(int ch);             // WM_CHAR to the focus window
void Type(const std::string &text);
// Mouse input at client coordinates of h; button 0 left, 1 right.
void Click(HWND h, int x, int y, int button = 0, bool dbl = false);
void MouseMove(HWND h, int x, int y);
void Wheel(int delta);
// The user drags the window's frame to a new place and size (in its
// parent's client coordinates): WM_ENTERSIZEMOVE, the move, WM_EXITSIZEMOVE.
void MoveByUser(HWND h, int x, int y, int cx, int cy);
void SetWindowUnderMouse(HWND h);

// ------------------------------------------------------------- records
struct Box {
  HWND owner;
  std::string caption, text;
  UINT type;
  int answer;
};
struct HelpCall {
  std::string file;
  UINT cmd;
  ULONG_PTR data;
  std::string key;
};
struct Sound {
  std::string name;
  DWORD flags;
  bool heard;   // an audio device took it
};
std::vector<UINT> Beeps();
std::vector<HCURSOR> Cursors();
std::vector<HelpCall> HelpCalls();
std::vector<Sound> Sounds();
std::vector<Box> MessageBoxes();
void ClearRecords();

// ------------------------------------------- answer scripts and snapshots
// TQ_SCRIPT statements from a text; on a bad line answers false with
// "script:LINE: REASON" in error.
bool LoadScript(const std::string &text, std::string *error);
bool WriteSnapshot(const std::string &dir);

// ------------------------------------------------------------- printing
struct PrintedDoc {
  std::string name;     // as StartDoc gave it
  std::string output;   // the PDF written, empty when none
  bool aborted;
  int abortCalls;       // calls of the abort procedure
  std::vector<std::vector<std::string>> pages;  // per page, its rows' texts, top to bottom
};
std::vector<PrintedDoc> PrintedDocuments();

// ------------------------------------------------------------ failures
// The next count registrations or creations of the class (empty: any) fail.
void FailRegisterClass(const std::string &cls, int count = 1);
void FailCreateWindow(const std::string &cls, int count = 1);
// GetProcAddress answers null for that name from now on (until Reset).
void FailProcAddress(const std::string &name);

// ------------------------------------------------------------- drawing
// What text calls drew, as the text layer recorded it.
struct Run {
  int x, y;
  COLORREF fg, bg;
  bool transparent;
  std::string text;   // CP1252
};
struct Row {
  int y;
  std::string text;
};
std::vector<Run> Runs(HWND h);            // h's own client surface, client pixels, by y then x
std::vector<Row> Rows(HWND h);            // those runs as rows, top to bottom
// A client point, composed with h's visible descendants; CLR_INVALID outside.
COLORREF Pixel(HWND h, int x, int y);
bool WritePng(HWND h, const std::string &path);
bool ReadPng(const std::string &path, int *w, int *h, std::vector<DWORD> *pixels);   // 0x00RRGGBB, row by row
int PaintCount(HWND h);                   // BeginPaint calls for h since its creation
size_t SurfaceCount();                    // the windows that have a surface now
size_t GdiObjectCount();                  // live objects the program made (stock objects not counted)
struct FontFamily {
  std::string face;
  bool truetype;
  BYTE pitchAndFamily;
};
// What EnumFontFamilies lists; empty restores the fixed list.
void SetFontFamilies(const std::vector<FontFamily> &families);

// Mouse input at screen points, delivered as the display will deliver it:
// queued, and turned into the messages of the window under the point (or
// the capture) when the program takes it from the queue.
void MouseMoveAt(int x, int y);
void ButtonAt(int x, int y, int button, bool down);           // button 0 left, 1 right, 2 middle
void ClickAt(int x, int y, int button = 0, bool dbl = false);
void DragAt(int x1, int y1, int x2, int y2, int button = 0);  // press, moves of at most 8 pixels, release
void WheelAt(int x, int y, int delta);                        // the wheel turned with the pointer there
// fn runs the next time the calling thread is idle: waiting for input in
// GetMessage or WaitMessage (the layer's own modal loops and Pump() included)
// with nothing queued, never inside a program's PeekMessage pump; before a
// headless modal dialog gives up for want of an answer. One per idle, in order.
void WhenIdle(std::function<void()> fn);

}  // namespace harness

// ------------------------------------------------------ common controls
namespace harness {
std::vector<std::string> StatusParts(HWND statusbar);   // part texts, left to right, as SB_SETTEXT set them
struct ToolButton {
  int id;
  BYTE state;
  BYTE style;
  int image;
};
std::vector<ToolButton> ToolbarButtons(HWND toolbar);   // in order, separators included
struct TreeNode {
  int level;          // 0 at the roots
  std::string text;   // as the tree shows it
};
// Depth first, collapsed items included; nothing for a window that is no tree view.
std::vector<TreeNode> TreeNodes(HWND tree);
}

// ---------------------------------------------------------- the screen
namespace harness {
COLORREF ScreenPixel(int x, int y);   // the composed virtual screen; CLR_INVALID outside
// Every visible window's runs, client and non-client (captions, menu bars,
// popups), in screen pixels, by y then x; runs hidden by windows above them
// are left out.
std::vector<Run> ScreenRuns();
bool WriteScreenPng(const std::string &path);
// The screen rectangles composed again since the last call, as a presenter
// would send them.
std::vector<RECT> ScreenChanges();
}  // namespace harness
