// Services of the views that the frame calls and that answer the command
// language (command/notify.h, installed by viewsvc.cpp). Views that are not
// built yet answer as a debugger without them would (nothing shown, nothing
// to refresh).
#pragma once
#include <cstdint>

#include "command/notify.h"
#include "winapi.h"

struct FileRecord;
struct FunctionRecord;
struct ValueNode;

// Refresh and the message pump. The pump answers the number of messages it
// took from the queue.
int PumpPendingMessages(void);
// Whether the views may paint now: always, except while the target runs,
// where they paint at most once a frame (the pump lets the paints through).
int RunPaintDue(void);
// Whether a run shows its state now in the views (RUNVIEW_STEP: the refresh
// between counted steps), in the registers window (RUNVIEW_REGS: after an
// instruction step) or in the status bar (RUNVIEW_STATUS: the turn count):
// always without a window and while animating, else
// once a frame. The command's own refresh at its end shows the last state.
// The RUNVIEW_ values lie with the command language (command/notify.h).
int RunViewDue(int what);
void UpdateViews(void);
void RefreshCorePane(int core);
// Keeps the disassembly window closed at the present stop, as a session
// file that says so wants, although the PC has no line record there.
void HoldDisassemblyClosed(void);
void RefreshAfterTargetChange(int pcchanged);
// A view wrote target memory or registers (an edit in a memory window, a
// variable's or a symbol's update): every view that shows them shows the new
// values at once (memory and disassembly windows, registers, variables and
// monitors). The memory pane being edited, when given, keeps its own drawing.
void RefreshAfterTargetEdit(HWND edited);
void UpdateEventMarks(void *event);
void ExpireAggregateWindows(void);
// The program model is being freed (every load and reload, and at exit):
// the views forget every record of it they hold.
void ProgramModelFreed(void);

// What the views show, as the engine asks it through uinotify.shown: the
// registers and the disassembly windows are shown; the PC lies in no
// function the line records know.
struct ViewFlags {
  int regwinon, asmwinon;
  int pcoutside;
};
extern ViewFlags viewflags;

// Per core: the file whose text the main source pane holds, and the file and
// function that held the PC at the last refresh (the browsers' defaults).
extern FileRecord *shownfile[2];
extern FileRecord *pcfile[2];
extern FunctionRecord *pcfunction[2];

// The main title: "Tev (program)  function():file:line ".
void UpdateMainTitle(const char *file, const char *function, int line);
// Blanks a main source pane (the PC has no line information).
void ClearSourcePane(HWND pane);
// Shows a file in a main source pane at the line, loading its text.
void SetPaneFile(HWND pane, FileRecord *file, int line);
void ShowViewLine(HWND pane, int line);

// The memory windows told that the target runs.
void SetMemoryWindowsRunning(int running);

// Tests watch the views through this: each of UpdateViews, SetRunButtons and
// SetStatusText reports its name and text ("1"/"0" for the controls).
extern void (*viewprobe)(const char *what, const char *text);

// Source text, paths and files.
// The coloured view text of a source found along the path (heap, the
// caller frees it), or null; ask reports a file that is not found.
char *LoadSourceFile(const char *name, int ask);
// File kinds: C, assembler, plain text.
enum { SRC_C = 1, SRC_ASM = 2, SRC_TEXT = 4 };
int SourceFileKind(const char *name);
void ReadPathSettings(void);
const char *GetProcessIdText(void);

// Windows of the views.
// The TEVWIN class and the menus of its panes (CSRC_MENU, GENERIC_MENU2).
int RegisterSourceViewClass(void);
void UnregisterSourceViewClass(void);
// The main source window "Source" (TEVCHOST) in the MDI client, at rect
// (null: the default place), with one pane per core.
void CreateSourceWindow(HWND frame, const RECT *rect, HFONT font, COLORREF colour);
void CreateSourcePanes(void);
// A text view: "Browser: " and the name for kind 1 (source), "Frame
// Browser: " for 513, the name itself otherwise; its pane, or null.
HWND CreateTextView(const char *name, int kind);
// The open text view of that kind and file (activated), or null.
HWND FindTextView(const char *name, int kind);
// The browser of a file (an open one unchanged; line centred when given),
// and of a function's file at the function or, with a line, at that line.
HWND BrowseSourceFile(const char *file, int line);
int BrowseSourceFunction(const char *function, const char *file, int line);
HWND BrowseFunctionView(const char *function, const char *file, int line);   // the view, or null
void RepaintBrowsers(void);
// "&Any Source": any source file in a browser.
void ChooseSourceFile(void);
void RegisterViewMenus(HINSTANCE inst);
void CreateDisassemblyPanes(void);
void CreateStackPanes(void);
void ReopenRegistersWindow(void);
void CloseBrowserViews(int all);
void FreeMainSourceText(void);
// The source views without text load their files again (the path changed).
void ReloadSourceViews(void);
void ResetSourcePositions(void);
void RepaintSourceViews(void);
// The appearance changed: colours of the source views, the fonts of the
// views, the memory windows (1: the font changed) and the code memory views.
void RecolorSourceViews(void);
// By the colour's menu id: 411 the source views, 414 and 415 the events
// browser too (0: both).
void RecolorSourceViews(int id);
void SetSourceViewsFont(void);
void SetBrowserViewsFont(void);
void SetDisassemblyFont(void);
void SetMonitorFont(void);
void UpdateMemoryWindows(int font);
// After a load: a memory window titled with a name or an expression of the
// old program ("data:x") takes the address it shows as its title, for the
// name may mean another place in the new program, or none.
void RetitleMemoryWindows(void);
void CodeMemoryUpdate(int flag);
void FreeMemoryAddressDefaults(void);
void ShowDisassemblyWindow(int on);
void RedrawDisassemblyWindow(void);
// The disassembly panes move to their cores' PCs (after a stop), and
// repaint their address fields (after an event change).
void RefreshDisassemblyWindow(void);
void RedrawDisassemblyMarks(void);
// The run engine's answer to a function exit it cannot track: the run stops
// by instructions with the disassembly shown.
void StopAndShowDisassembly(void);
// The view colour table's entry index (indices past the table are ignored);
// the settings reader stores the [Colors] entries through it.
void SetColorEntry(int index, COLORREF colour);
// The registers window (REGWIN panes in a REGHOST) and the stack window
// (STACKWIN panes in a STACKHOST): their classes, registered at start-up and
// unregistered (closing the window) at the end.
int RegisterRegistersWindowClass(void);
void UnregisterRegistersWindowClass(void);
int RegisterStackWindowClass(void);
void UnregisterStackWindowClass(void);
// The disassembly window's ASMWIN class, its Dump menu and dialogs.
int RegisterDisassemblyWindowClass(void);
void UnregisterDisassemblyWindowClass(void);
void ToggleDisassemblyWindow(void);
// The disassembly window before the other views, the activation left alone.
void RaiseDisassemblyWindow(void);
// Go Till (202), Step Until (206), Go To and Step To Function Entry (212,
// 213): the dialog, then the command it builds.
void ShowExecutionEditor(int id);
void RegisterExecutionEditors(HINSTANCE inst);
void RegisterInterruptDialog(HINSTANCE inst);
// The stack window is shown.
int StackWindowShown(void);
void ShowRegistersWindow(int on);
void DrawRegisterText(const char *text, int flag);
int EditRegisterDialog(int num);
void ShowStackWindow(int on);
void UpdateStackWindow(int select);
// At a refresh: the stack window takes the call tracking's entries when they
// changed, showing the newest at the top.
void RefreshStackWindow(void);
void ClearCallFrames(void);
void PrintCallStack(void);
void OpenAggregateWindow(ValueNode *value, const char *text, int format);
void CloseAggregateWindows(void);
// The variable windows (varviews.h): after a command or a stop the
// browsers follow their refresh rule, the globals and then the locals are
// rewritten in place (the locals rebuilt for a new frame). Around a load the
// globals are emptied (0) and filled again (1), and a window whose second
// core appeared is reopened with its second pane. 0 from the refreshes when
// the window is closed.
void UpdateVariableWindows(void);
int RebuildGlobalsWindow(int fill);
int RefreshGlobalsValues(void);
int RefreshLocalsValues(void);
void BuildProjectTrees(int fill);
void DestroyProjectTrees(void);
void MonitorSourceSelection(void);
// The event dialog as the popups open it on an event.
struct EventRecord;
int EditEvent(HWND window, int id, EventRecord *event);
