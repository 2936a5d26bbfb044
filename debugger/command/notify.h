// What the command language tells the windows above it and asks of them. The
// windows fill in uinotify at start (views/viewsvc.cpp); until then each
// entry does what a debugger without windows does: nothing, no text, no
// session file, every view due.
#pragma once
#include <cstdint>
#include <string>

#include "winapi.h"

struct ValueNode;

// What a run shows now (due): the refresh between counted steps, the
// registers after an instruction step, the turn count in the status bar.
enum { RUNVIEW_STEP, RUNVIEW_REGS, RUNVIEW_STATUS, RUNVIEW_COUNT };

// What the views bring up to date (refresh).
enum ViewRefresh {
  REFRESH_ALL,          // after a command or between steps: every view shows the state
  REFRESH_TARGET,       // the target changed under the views (arg: 1 when the PC moved)
  REFRESH_MEMORY,       // target memory changed: the memory windows
  REFRESH_SOURCEPATH,   // the source path changed: the source views read their files again
};

// What changed in the call stack (callstack). The stack window takes the
// call tracking's entries at its refresh (command/stackentries.h).
enum StackChange {
  STACK_CLEARED,
  STACK_CHANGED,   // the stack window shows it anew (arg: 1 selects the top frame)
};

// The windows a command shows or hides (showwindow).
enum UiWindow {
  WINDOW_REGISTERS,     // how: 1 shown, 0 closed, WINDOW_TOGGLE
  WINDOW_STACK,         // shown when closed, else closed
  WINDOW_DISASSEMBLY,   // how: WINDOW_TOGGLE, WINDOW_SHOW, or WINDOW_UNTRACKED (the run
                        // stops by instructions with it shown)
  WINDOW_COMMAND,       // how: 1 shown, 0 hidden
};
enum { WINDOW_TOGGLE = -1, WINDOW_SHOW = 1, WINDOW_UNTRACKED = 2 };

// The program's course through a load (program).
enum ProgramChange {
  PROGRAM_CLOSING,   // the old program goes: its browsers, lists and aggregate windows close
  PROGRAM_CLEARED,   // it went: the project trees empty
  PROGRAM_LOADED,    // the new one is in memory: the views take their panes, the menus follow
  PROGRAM_READY,     // its debug information is built: the project trees fill
  PROGRAM_FREED,     // the model's records were freed: the views forget them
  PROGRAM_TREESFREED,   // the project trees were destroyed with them
};

// The progress of a load (loadprogress).
enum { PROGRESS_FILE, PROGRESS_DEBUG, PROGRESS_END };

struct UiNotify {
  // ---- output and the status bar
  // Text that no capture and no batch sink took: the command window shows
  // it (opened when output opens it), else a run keeps its last line.
  void (*output)(const char *text, int length);
  // The left part of the status bar.
  void (*status)(const char *text);
  // A command begins; a run begins (counted: a step run) and ends, the
  // status bar telling so.
  void (*commandstarts)(void);
  void (*runstarts)(int counted);
  void (*runstops)(void);
  // The "Warning" box.
  void (*warning)(const char *text);

  // ---- the frame
  // The interface between running (1) and stopped (0), which
  // runstate.running already records; answers what pump answers.
  int (*running)(int running, int flag);
  // The main window, or null (batch runs have none).
  HWND (*mainwindow)(void);
  // The user ends the debugger (quit, exit, a close asked during a command file).
  void (*quit)(void);
  // Messages between the lines of a command file: 1 when a close of the main
  // window was asked meanwhile (it waits for the file's end).
  int (*commandfilepump)(void);
  // A loaded extension takes a command line beginning with its word: 1 when one did.
  int (*extensioncommand)(const char *line);
  // An event was hit (its number): the animation link hears of it.
  void (*eventhit)(int number);

  // ---- the views
  // Dispatches the pending messages: answers how many it took.
  int (*pump)(void);
  // Whether a run shows its state now (RUNVIEW_...).
  int (*due)(int what);
  void (*refresh)(int what, int arg);
  void (*callstack)(int change, int arg);
  void (*showwindow)(int which, int how);
  // Whether the registers or the disassembly window is shown (WINDOW_...):
  // the engine keeps them up to date only then.
  int (*shown)(int which);
  // After a step: the PC lies in no function the line records know (1), or
  // in one (0).
  void (*pcoutside)(int outside);
  // The registers' text changed (a second core's text after the first's NUL).
  void (*registers)(const char *text);
  // A structure or an array shown in its own window; the values of the open
  // ones are out of date.
  void (*aggregate)(ValueNode *value, const char *text, int format);
  void (*aggregatesexpire)(void);
  // An event changed: its marks in the views (void *: the EngineEvent).
  void (*eventchanged)(void *event);
  void (*program)(int change);
  // name: the file being loaded (PROGRESS_FILE); total: the debug records
  // to build (PROGRESS_DEBUG).
  void (*loadprogress)(int what, const char *name, uint32_t total);
  // The whole text of a source file found along the source path, asking the
  // user where it is not found: false when there is none.
  bool (*sourcetext)(const char *name, std::string &text);
  // Session and layout files: the file name of a name given, loading one,
  // and saving one (1 when written).
  std::string (*sessionname)(const std::string &name);
  void (*loadsession)(const char *file, int session);
  int (*savesession)(const char *file, int session);
};
extern UiNotify uinotify;
