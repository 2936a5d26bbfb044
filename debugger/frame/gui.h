// The debugger's instance, window handles and path settings.
#pragma once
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
  int locopen, globopen;   // the locals and globals windows are marked open
};
extern GuiWindows guiwnds;

struct PathConfig {
  char *srcpath;    // '|'-separated source directories (heap), or null
  char *extpath;    // the extension path (heap), or null
};
extern PathConfig pathcfg;

// Posts WM_CLOSE to the main frame.
void CloseMainWindow(void);
// Dispatches every pending message of the thread; a WM_CLOSE for the main
// frame is taken and not dispatched: answers 1 when one was taken.
int PumpCommandFileMessages(void);
