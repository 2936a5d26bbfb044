// The seams upward: what the frame's services ask of the views, and what
// the frame and the views ask of the application above them. Each layer
// fills its own record at start, as the windows fill uinotify
// (views/viewsvc.cpp, app/applinks.cpp); until then every entry does what a
// debugger without that layer does: nothing, or answers 0.
#pragma once
#include <cstdint>

#include "winapi.h"

// What the settings and the interface services ask of the views.
struct ViewLinks {
  // A colour of the settings file for the colour table's entry.
  void (*colorentry)(int entry, COLORREF colour);
  // A font changed: the views of that kind take it.
  void (*sourcefont)(void);
  void (*asmfont)(void);
  void (*browserfont)(void);
  void (*monitorfont)(void);
  // The registers window shown (1) or closed (0).
  void (*registers)(int show);
  // The memory windows repainted (relayout: their font changed), the code
  // memory windows, the address defaults freed, a run begun or ended.
  void (*memory)(int relayout);
  void (*codememory)(int relayout);
  void (*freememorydefaults)(void);
  void (*memoryrunning)(int running);
  // The source views take new colours, or are only repainted.
  void (*recolorsource)(void);
  void (*repaintsource)(void);
  // The source pane the wheel turns over a view's host, or null.
  HWND (*wheeltarget)(void);
  // Dispatches the pending messages: answers how many it took.
  int (*pump)(void);
};
extern ViewLinks viewlinks;

// What the frame's services and the views ask of the main window.
struct MainLink {
  // The button bar: a button checked or not; the run buttons greyed while
  // running.
  void (*checkbutton)(int id, int checked);
  void (*runbuttons)(int running);
  // The status bar: its left part, its right part, and the gauge (on with
  // its total, or off) and the gauge's progress.
  void (*status)(const char *text);
  LRESULT (*rightstatus)(const char *text);
  void (*gauge)(int on, uint32_t total);
  void (*gaugeadd)(uint32_t count);
  // A function key's binding runs.
  void (*functionkey)(int vkey);
  // The main window: laid out again (withbars: the bars too), titled, placed.
  void (*layout)(int withbars);
  void (*title)(const char *text);
  void (*place)(RECT r);
  // Before a program is loaded: the views give way (PrepareViewsForLoad).
  void (*prepareload)(void);
  // The command window shown or hidden; its font changed.
  void (*commanddisplay)(int show);
  void (*commandfont)(void);
  // Whether a loaded extension takes the command word.
  int (*isextension)(const char *word);
  // The animation link hears that a run starts or stops.
  void (*animationrunning)(void);
  void (*animationstopped)(void);
};
extern MainLink mainlink;
