// What the bench does not serve: every other name of the extension API
// answers 0, null or nothing, as a host without that service would.
// (Generated once from tevapi.h; keep it in step with tevapi.exports.)
#include "api/contract/tevapi.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

// Gives the bench a definition for API names it has no behaviour for, so that an extension can
// still look them up and call them. Each body keeps no state and ignores its arguments: return {}
// value-initialises the result, which makes a pointer or handle null and a number 0. Output
// parameters and buffers therefore keep whatever the caller put there. The kit's binders stop at
// the first name they cannot find, so an exported name with an empty answer lets the lookup go on,
// where a missing one would end it and refuse the extension.
FileRecord * GetFileChain(void) { return {}; }
FileRecord * GetFileInfo(const char *file) { return {}; }
FunctionRecord * GetFunctionInfo(const char *func, const char *file) { return {}; }
LineRecord * GetDebugList(void) { return {}; }
LineRecord * GetDebugSymbol(uint32_t addr) { return {}; }
LineRecord * CheckDebugSymbol(uint32_t addr) { return {}; }
LineRecord * GetLineDebugSymbol(LineRecord *record) { return {}; }
LineRecord * GetStartDebugSymbol(LineRecord *record) { return {}; }
CallFrame * GetCurrentStack(void) { return {}; }
int GetTorvickFlag(void) { return {}; }
const char * AnalyzeString(const char *text, LocSpec *where) { return {}; }
int GetSourceSelection(void *unused, const char **file, const char **word) { return {}; }
// The 0 comes back with *first and *last unwritten, so a caller that ignores the result reads its
// own old values. The address and range lookups below behave the same way.
int GetFileLineRange(const char *file, uint32_t *first, uint32_t *last) { return {}; }
int GetFunctionStartAddress(const char *func, const char *file, uint32_t *addr) { return {}; }
int GetFunctionAddressRange(const char *func, const char *file, uint32_t *start, uint32_t *end) { return {}; }
int GetFunctionLineRange(const char *func, const char *file, uint32_t *first, uint32_t *last) { return {}; }
int GetLabelAddress(const char *func, const char *file, const char *label, uint32_t *addr) { return {}; }
int GetLineAddress(const char *file, uint32_t line, uint32_t *addr) { return {}; }
int GetVarInformation(const char *var, const char *file, VarInfo *info) { return {}; }
int GetEnumValue(const char *var, const char *file, char *text) { return {}; }
int GetSectionCount(void) { return {}; }
// Agrees with the 0 of GetSectionCount: no element of info is filled, whatever the capacity.
int GetSectionInfo(SectionInfo *info, int capacity) { return {}; }
char * GetFileList(void) { return {}; }
char * GetFunctionList(const char *file) { return {}; }
char * GetFileVariables(const char *file) { return {}; }
char * GetFunctionArgs(const char *file, const char *func) { return {}; }
char * GetFunctionDescription(const char *file, const char *func) { return {}; }
LineRecord * GetLineMatch(FileRecord *file, int line) { return {}; }
// Neither sets *error nor moves *cursor, so the null node is the only sign that nothing was
// evaluated.
ValueNode * xexpr(const char **cursor, int *error, int fetch) { return {}; }
int xfree(ValueNode *node) { return {}; }
void putresult(ValueNode *node, int format) {}
EngineSymbol * rensym(const char *name) { return {}; }
void BrowserListFiles(HWND dialog, int control, int all) {}
void BrowserListFuncs(HWND dialog, int control, const char *file) {}
void BrowserListVars(HWND dialog, int control, const char *file) {}
char * GetSrcLine(const char *file, int line, int prefix) { return {}; }
void TGTRaiseInterrupt(uint32_t vector) {}
InterruptEntry * LoadInterrupts(const char *file) { return {}; }
void ShowInterrupts(void) {}
// For a dialog procedure, 0 means that the message was not handled.
INT_PTR MemHookProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) { return {}; }
// The buffer gets no text and no terminator, so its content means nothing after this call.
int ExecTevCommand(const char *line, char *buffer, int size) { return {}; }
int AddEventByCommand(const char *line) { return {}; }
int CheckEvent(void) { return {}; }
void AnimateTargetCode(void) {}
void StepCode(int count) {}
void StepTargetCode(int count) {}
void CheckForStop(void) {}
// Stays 0 even after SetStopFlag(1), since that value is not stored; a loop that polls this flag
// does not end by it.
int GetStopFlag(void) { return {}; }
int SetStopFlag(int value) { return {}; }
void NotifyBkptChanged(void) {}
const char * docmd(const char *line, int verbose) { return {}; }
int rmevent(int number, int report) { return {}; }
int GetLastBkptNum(void) { return {}; }
// Answers the same 0 for any count, so two callers that reserve ids get the same base.
int AllocateMessageIDs(int count) { return {}; }
// Menu positions count from 0, so this 0 looks like a real first popup. The kit places its menu
// through GetMenuPosition and GetMenuInsertPos instead.
int GetFileMenuPosition(void) { return {}; }
int GetEventsMenuPosition(void) { return {}; }
int GetDebugMenuPosition(void) { return {}; }
int GetSetupMenuPosition(void) { return {}; }
int GetTargetMenuPosition(void) { return {}; }
int GetShowMenuPosition(void) { return {}; }
int GetWindowsMenuPosition(void) { return {}; }
int GetExtensionsMenuPosition(void) { return {}; }
int GetHelpMenuPosition(void) { return {}; }
int GetExtensionsMenuInsertPos(void) { return {}; }
char * GetTevPath(void) { return {}; }
void SetTevPath(const char *path) {}
void AddPath(const char *dir) {}
void EditTevPath(void) {}
const char * GetINIFileName(void) { return {}; }
HWND GetTevBtnBarWindow(void) { return {}; }
LRESULT SetTevSubWindow(HWND view, int syscommand) { return {}; }
// Does not reflect SetTevWindowsStyle: after a style of 5 is set, this still answers 0.
int GetTevWindowsStyle(void) { return {}; }
void SetTevWindowsStyle(int style) {}
HWND BrowseFile(const char *file, int line) { return {}; }
HWND BrowseFunction(const char *func, const char *file, int line) { return {}; }
HWND CreateSourceBrowser(const char *title) { return {}; }
HWND CreateFileBrowser(void) { return {}; }
HWND CreateFunctionBrowser(void) { return {}; }
HWND CreateMemoryCodeBrowser(const char *title, uint32_t addr) { return {}; }
HWND CreateMemoryDataBrowser(const char *title, uint32_t addr, int bytesperline, int unit, int format, int ascii) { return {}; }
void DeleteSourceBrowser(HWND view) {}
void DeleteFileBrowser(HWND view) {}
void DeleteFunctionBrowser(HWND view) {}
void DeleteMemoryBrowser(HWND view) {}
void UpdateCodeMemoryWindows(void) {}
void UpdateDataMemoryWindows(void) {}
void ApplicationTreeDisplay(int show) {}
void AssemblerDisplay(int show) {}
void SetAssemblerWindow(int syscommand) {}
void CommandDisplay(int show) {}
void RegistersDisplay(int show) {}
void SetRegistersWindow(int syscommand) {}
void StackDisplay(int show) {}
void SetStackWindow(int syscommand) {}
const char * SelectSourceFile(void) { return {}; }
const char * SelectSourceFunction(void) { return {}; }
LRESULT AddButtonToBar(HINSTANCE module, const char *bitmap) { return {}; }
int TevCodeMemUpdate(int flag) { return {}; }
int TevDataMemUpdate(int flag) { return {}; }
void WinStatGauge(int on, uint32_t total) {}
void WinStatGaugeAdd(uint32_t count) {}
char * WinitFakeIo(void) { return {}; }
void WinSetFakeIo(void) {}
void WinStopFakeIo(void) {}
HCURSOR CursorStd(void) { return {}; }
HCURSOR CursorWait(void) { return {}; }
const char * GetExecName(void) { return {}; }
// The kit's host windows call this after opening and while closing and ignore the result, so an
// empty body does not disturb them.
int MDIUpdate(void) { return {}; }
