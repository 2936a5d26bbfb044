// The debugger's instance, window handles and path settings.
#pragma once
#include <cstdint>

#include "winapi.h"

struct GuiWindows {
  HINSTANCE hinst;
  HWND mainwnd;     // the main frame, or null (batch runs have none)
  HWND mdiclient;
  HWND cmdwnd;      // the command window's pane, or null
  HWND cmdedit;     // its edit control
  WNDPROC cmdeditproc;   // the edit control's own procedure (under the command window's)
  // Single-instance views, null while closed.
  HWND srcwnd, asmwnd, regwnd, stackwnd, locwnd, globwnd, monwnd;
  HWND projwnd;      // the project browser panel, docked at the left
  int projhidden;    // 1 while the panel is hidden
  int locopen, globopen;   // the locals and globals windows are marked open
  // The popups the views show: the first submenus of VARPOPUP, ASMPOPUP and
  // LBLPOPUP as the main frame loaded them.
  HMENU varpopup, asmpopup, lblpopup;
  HMENU funcpopup;   // FUNCPOPUP's, offered to extensions
  HMENU bkptpopup, clinepopup, fmtpopup;   // BKPTPOPUP's, CLINEPOPUP's and FMTPOPUP's
};
extern GuiWindows guiwnds;
// The menu-bar popups as created, for the relabelling and the menu help.
struct MainMenus {
  HMENU bar, file, events, browse, debug, setup, target, show, windows, extensions, help;
  HMENU variables, varformat, symbols, loadoption, colors, colorevents, syntax, fonts, intformat;
  HMENU srcinfo, coverage;
  int recentfiles;   // the recent files are in the File menu
};
extern MainMenus mainmenus;
// The button bar and the status bar with its gauge.
struct BarState {
  HWND buttonbar;
  int buttonh;
  HWND statusbar;
  int statush;
  HFONT statusfont;
  int gaugeon;
  uint32_t total, count;
  HBRUSH red;
};
extern BarState bars;
// The module whose resources the frame registers and loads.
HINSTANCE FrameInstance(void);

// The path settings (pathcfg) lie with the program model.
#include "model/program.h"

// Messages of the main frame.
enum {
  MAINMSG_F1HELP = WM_USER + 30,    // posted by the message filter for F1
  MAINMSG_RUNSTATE = WM_USER + 31,  // the run state, posted by another thread
};
// Posts WM_CLOSE to the main frame.
void CloseMainWindow(void);
// Dispatches every pending message of the thread; a WM_CLOSE for the main
// frame is taken and not dispatched: answers 1 when one was taken.
int PumpCommandFileMessages(void);

// A window that commands write to faster than anyone reads (the command
// window, the monitor tree) is painted at most every PAINTGAP ms while they
// run: a paint put off is owed and follows on the window's timer or when
// the commands end. A gate with a share of work (workmin: the command
// window's lines) also waits until that much work was done since its last
// paint, while the work goes on and for at most PAINTLATE ms: on a busy
// machine each line takes longer, and a gate of time alone would paint
// more often a line the busier the machine.
enum { PAINTGAP = 40, PAINTLATE = 1000 };
struct PaintGate {
  bool owed, owedframe, timer;
  DWORD lastpaint, lastframe;
  unsigned workmin;           // the work between two paints while busy (0: time alone)
  unsigned work, workframe;   // done since the last paint of the text, of the frame
  unsigned worktick;          // work at the timer's last tick
};
// For a WM_PAINT or WM_NCPAINT of h: answers true when it is put off (busy:
// commands run), false when the window paints now.
bool PutOffPaint(PaintGate &gate, HWND h, UINT msg, bool busy, UINT timerid);
// A unit of work done (a line written).
inline void PaintWork(PaintGate &gate) { gate.work++, gate.workframe++; }
// At the timer's tick: whether the owed paint is due (the work done, the
// work stopped since the last tick, or PAINTLATE ms passed).
bool OwedPaintDue(PaintGate &gate);
// The paints put off, now: now is 0 or RDW_UPDATENOW.
void RepaintOwed(PaintGate &gate, HWND h, UINT timerid, UINT now);

// Whether the user sees a view's MDI host: no icon, and no shown window in
// front of it covers any part of its caption.
bool ViewTitleInSight(HWND host);
// Puts a view's host above the other views without taking the focus (an
// icon is restored first).
void BringViewForward(HWND host);
// The window switches (the commands wregs, wstack and disa, their menu
// items and buttons) close a view the user sees; one open out of sight (its
// caption behind another view, as where the disassembly opens by itself,
// or an icon) comes to the front instead: true then. Takes the view's pane.
bool BringHiddenViewForward(HWND pane);

// The "Error" box owned by a window (texts end with a null pointer); no
// foreground request, no capture.
void ErrorBoxFor(HWND owner, const char *text, ...);
// At start: the information icon, the icon width and the coloured message
// box's dialogs.
void InitMessageBoxes(void);

// ------------------------------------------------------ interface services
// The whole interface between running (1) and stopped (0): status callbacks
// first, then the menus and popups, the buttons, the memory windows, the
// cursor and the animation link. Answers what PumpPendingMessages answers.
int SetRunState(int running, int flag);
// Greys or restores the menus, popups and buttons, on the frame's thread
// (SetRunState posts it there from another thread).
void ApplyRunState(int running);
// After a load: the Browse and Show menus follow whether a program is loaded.
void EnableProgramMenus(int loaded);
extern int programloaded;
void ErrorBeep(void);
// The label and assembler popups at a client point of a window, item 960 or
// 920 relabelled "Address &of " and the name.
struct EngineSymbol;
void ShowLabelPopup(HWND window, int x, int y, const char *label);
void ShowAsmPopup(HWND window, int x, int y, const EngineSymbol *symbol);
extern const EngineSymbol *popupsymbol;
// A one-pixel frame just outside the rectangle: sunken is grey (0x606060)
// left and top and white right and bottom; raised the other way round.
void DrawFrame3D(HDC dc, const RECT *rect, int sunken);
// Opens the web page in the user's browser, when a browser command is known.
void ShowWebPage(void);
// The help context of the dialog that is open: each modal dialog sets its
// own while it is open and puts the one it found back when it closes.
extern WORD dlghelpid;
WORD EnterDialogHelp(WORD id);
void LeaveDialogHelp(WORD saved);

// ---------------------------------------------------- splash and about box
// Shows the splash with the version, the product line, the notice and the
// debug format name; 1 when it is there. WaitSplash keeps it up for the
// given time while messages are dispatched; CloseSplash destroys it.
int ShowSplash(HICON icon, const char *productline);
void WaitSplash(DWORD ms);
void CloseSplash(void);
extern HWND splashwnd;
// The texts of the about box, built at start.
struct VersionTexts {
  char kernel[64], processor[64];
};
extern VersionTexts versiontexts;
void BuildVersionTexts(void);
// The about box ("AboutBox") of Help > About.
void ShowAboutBox(HWND owner);
