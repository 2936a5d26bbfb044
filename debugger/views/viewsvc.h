// Services of the views that the engine, the command language and the frame
// call. The views come later: until then these answer as a debugger without
// any open view would (nothing shown, nothing to refresh).
#pragma once
#include <cstdint>

struct FileRecord;
struct FunctionRecord;
struct ValueNode;

// Refresh and the message pump. The pump answers the number of messages it
// took from the queue.
int PumpPendingMessages(void);
void UpdateViews(void);
void RefreshCorePane(int core);
void ApplyDeferredViewRequests(void);
void RefreshAfterTargetChange(int pcchanged);
void UpdateEventMarks(void *event);
void UpdateEventsHook(int flag);
void ExpireAggregateWindows(void);

// The button bar while the target runs (Stop enabled, the run buttons
// greyed) and after; the memory windows told that the target runs.
void SetRunButtons(int running);
void SetMemoryWindowsRunning(int running);
// The left part of the status bar.
void SetStatusText(const char *text);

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
void SetSourcePath(const char *text, int length);
char *CopySourcePath(void);
void ReadPathSettings(void);
const char *GetProcessIdText(void);

// Windows of the views.
void CreateSourcePanes(void);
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
void SetSourceViewsFont(void);
void SetBrowserViewsFont(void);
void SetDisassemblyFont(void);
void SetMonitorFont(void);
void SetCommandFont(void);
void UpdateMemoryWindows(int font);
void CodeMemoryUpdate(int flag);
void FreeMemoryAddressDefaults(void);
void ShowDisassemblyWindow(int on);
void RedrawDisassemblyWindow(void);
void ShowRegistersWindow(int on);
void DrawRegisterText(const char *text, int flag);
int EditRegisterDialog(int num);
void ShowStackWindow(int on);
void UpdateStackWindow(int select);
void PushCallFrame(int core);
void PopCallFrame(int core);
void ClearCallFrames(void);
void PrintCallStack(void);
void OpenAggregateWindow(ValueNode *value, const char *text, int format);
void CloseAggregateWindows(void);
int RebuildGlobalsWindow(int fill);
int RefreshGlobalsValues(void);
int RefreshLocalsValues(void);
void BuildProjectTrees(int fill);
void DestroyProjectTrees(void);
void MonitorSourceSelection(void);
