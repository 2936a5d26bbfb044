// The views' services as a debugger without open views sees them, and what
// the windows answer the command language.
#include "views/viewsvc.h"

#include "command/notify.h"
#include "command/runstate.h"
#include "command/stackentries.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"
#include "views/listwin.h"
#include "views/loaddlg.h"
#include "views/popups.h"
#include "views/session.h"
#include "views/srcfile.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>


// Connects the command language and the frame to the view windows through two tables of function
// pointers, uinotify and viewlinks. Small adapters turn a request code into view calls in a fixed
// order, while entries that need no translation point straight at the view functions. Both tables
// are filled during static initialization, by the initializer at the end. The flags here are
// shared state: showwindow changes the registers flag, shown reports the flags, and program reads
// them to decide which windows come back after a load.
ViewFlags viewflags;

// The text lies in one static buffer that the next call writes again, so callers must not change
// or free it. The longest 32-bit number takes 11 characters and the ending null, which fits in 16.
const char *GetProcessIdText(void) {
  static char text[16];
  snprintf(text, sizeof text, "%d", (int)getpid());
  return text;
}

namespace {

// The answers of the windows to the command language (command/notify.h).

HWND mainwindow(void) { return guiwnds.mainwnd; }

// Only REFRESH_TARGET uses arg, as the mark that the PC changed. An unknown code does nothing.
void refresh(int what, int arg) {
  switch (what) {
    case REFRESH_ALL:
      RefreshStackWindow();
      UpdateViews();
      break;
    case REFRESH_TARGET:
      RefreshStackWindow();
      RefreshAfterTargetChange(arg);
      break;
    case REFRESH_MEMORY: UpdateMemoryWindows(1); break;
    case REFRESH_SOURCEPATH:
      // The texts are loaded along the new path first, so that the update after it already finds
      // them.
      ReloadSourceViews();
      UpdateViews();
      break;
  }
}

void callstack(int change, int arg) {
  switch (change) {
    case STACK_CLEARED: ClearCallFrames(); break;
    case STACK_CHANGED: UpdateStackWindow(arg); break;
  }
}

void showwindow(int which, int how) {
  switch (which) {
    case WINDOW_REGISTERS:
      // The toggle stores the new state in the flag and in how at once. With the flag at 1 both
      // become 0; if the window could be brought forward instead, the flag goes back to 1 and the
      // window stays open.
      if (how == WINDOW_TOGGLE) how = viewflags.regwinon = !viewflags.regwinon;
      if (!how && BringHiddenViewForward(guiwnds.regwnd)) {
        viewflags.regwinon = 1;
        break;
      }
      ShowRegistersWindow(how);
      break;
    case WINDOW_STACK:
      // The stack window ignores how: each request toggles it, unless it is shown and could be
      // brought forward.
      if (StackWindowShown() && BringHiddenViewForward(guiwnds.stackwnd)) break;
      ShowStackWindow(!StackWindowShown());
      break;
    case WINDOW_DISASSEMBLY:
      if (how == WINDOW_TOGGLE) {
        // A window that is off is toggled without trying to bring it forward, since the test stops
        // at the flag.
        if (!viewflags.asmwinon || !BringHiddenViewForward(guiwnds.asmwnd)) ToggleDisassemblyWindow();
      } else if (how == WINDOW_UNTRACKED)
        StopAndShowDisassembly();
      else
        ShowDisassemblyWindow(1);
      break;
    case WINDOW_COMMAND: mainlink.commanddisplay(how); break;
  }
}

int shown(int which) {
  // Windows other than these two answer 0 even when they are open.
  return which == WINDOW_REGISTERS ? viewflags.regwinon : which == WINDOW_DISASSEMBLY ? viewflags.asmwinon : 0;
}

void pcoutside(int outside) { viewflags.pcoutside = outside; }

void registers(const char *text) { DrawRegisterText(text, 0); }

// The stages of a program change, each sent by the command language as its own call. The window
// flags outlive the load, so the registers and disassembly windows come back only if they were on
// before.
void program(int change) {
  switch (change) {
    case PROGRAM_CLOSING:
      CloseBrowserViews(0);
      CloseListWindows();
      CloseAggregateWindows();
      break;
    case PROGRAM_CLEARED: BuildProjectTrees(0); break;
    case PROGRAM_LOADED:
      CreateSourcePanes();
      CreateStackPanes();
      if (viewflags.regwinon) ReopenRegistersWindow();
      if (viewflags.asmwinon) CreateDisassemblyPanes();
      RetitleMemoryWindows();
      EnableProgramMenus(1);
      break;
    case PROGRAM_READY: BuildProjectTrees(1); break;
    case PROGRAM_FREED: ProgramModelFreed(); break;
    case PROGRAM_TREESFREED: DestroyProjectTrees(); break;
  }
}

// The name counts only for a file and the total only for debug data; every other code ends in the
// call with 0 and no name.
void loadprogress(int what, const char *name, uint32_t total) {
  if (what == PROGRESS_FILE)
    ShowFileLoadProgress(1, name);
  else if (what == PROGRESS_DEBUG)
    ShowDebugLoadProgress(1, total);
  else
    ShowFileLoadProgress(0, nullptr);
}

// The path, then the name; the PATH question outside command files.
bool sourcetext(const char *name, std::string &text) {
  // When no file is found the test stops here: the answer is false and text is left as it was.
  FILE *f = SearchSourceFile(name, "Can't open ", 1, nullptr);
  return f && ReadSourceWhole(f, name, text);
}

}  // namespace

// Kept in every link by the library's link options. The views' own entries
// only: the main window fills the output, the status and the extensions'
// (app/applinks.cpp).
extern "C" const int tevviewsnotify = [] {
  KeepStackEntries();
  // The entries are set one by one, so those filled elsewhere are left alone. This relies on
  // uinotify having no run-time initializer of its own, which could run later and wipe them.
  uinotify.warning = WarningBox;
  uinotify.running = SetRunState;
  uinotify.mainwindow = mainwindow;
  uinotify.quit = CloseMainWindow;
  uinotify.commandfilepump = PumpCommandFileMessages;
  uinotify.pump = PumpPendingMessages;
  uinotify.due = RunViewDue;
  uinotify.refresh = refresh;
  uinotify.callstack = callstack;
  uinotify.showwindow = showwindow;
  uinotify.shown = shown;
  uinotify.pcoutside = pcoutside;
  uinotify.registers = registers;
  uinotify.aggregate = OpenAggregateWindow;
  uinotify.aggregatesexpire = ExpireAggregateWindows;
  uinotify.eventchanged = UpdateEventMarks;
  uinotify.program = program;
  uinotify.loadprogress = loadprogress;
  uinotify.sourcetext = sourcetext;
  uinotify.sessionname = SessionFileName;
  uinotify.loadsession = LoadSessionFile;
  uinotify.savesession = SaveSessionFile;
  // Here the whole table is replaced: a member not named in the list gets its default value, so a
  // new link must be added here, in the order of declaration.
  viewlinks = {
      .colorentry = SetColorEntry,
      .sourcefont = SetSourceViewsFont,
      .asmfont = SetDisassemblyFont,
      .browserfont = SetBrowserViewsFont,
      .monitorfont = SetMonitorFont,
      .registers = ShowRegistersWindow,
      .memory = UpdateMemoryWindows,
      .codememory = CodeMemoryUpdate,
      .freememorydefaults = FreeMemoryAddressDefaults,
      .memoryrunning = SetMemoryWindowsRunning,
      .recolorsource = [] { RecolorSourceViews(); },
      .repaintsource = RepaintSourceViews,
      .wheeltarget = SourceWheelTarget,
      .pump = PumpPendingMessages,
  };
  // The value itself means nothing; it lets the lambda run as an initializer.
  return 1;
}();
