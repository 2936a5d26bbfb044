// tev's extension API: the one header an extension compiles against, with
// the platform layer's winapi.h. Every function declared here is exported by
// the tev executable with C linkage; an extension binds each one by name with
// GetProcAddress on the module handle the debugger passes to InitExtension
// (or dlsym(RTLD_DEFAULT, name) from a module loaded into tev's process).
//
// The records below are the debugger's own: the exports hand out pointers
// into them, extensions read them in place and must neither change (beyond
// the fields named as theirs) nor free them. A program load frees them all:
// a pointer kept across a load (see RegisterLoadFunction) is invalid.
//
// Texts that an export builds for its caller (the name lists, GetTevPath,
// GetRegisterList, GetFunctionArgs, GetFunctionDescription) are allocated with
// malloc and belong to the caller, who frees them with free(). Every other
// text stays the debugger's.
//
// Threads: every callback and memory hook runs on the thread that runs the
// target: the GUI thread, or the worker thread of StartTargetCode for that
// run. No list is locked: register and unregister only on that thread and
// between runs.
//
// The records lie in apirecords.h beside this header, which includes it; the
// contract folder builds on the platform layer alone, so that the program
// model at the bottom and the extensions outside compile against one
// definition.
#include "api/contract/apirecords.h"

#ifndef TQ_TEVAPI_H
#define TQ_TEVAPI_H
#include "winapi.h"

// ---- View messages: the debugger's text panes answer these, and extension
// panes answer them in the same meaning (lines count from 1).
enum {
  VM_CENTERLINE = WM_USER + 1,
  VM_LINEWIDTH = WM_USER + 2,
  VM_LINEWIDTHTABS = WM_USER + 3,
  VM_GETLINE = WM_USER + 4,
  VM_GETLINETABS = WM_USER + 5,
  VM_LAYOUT = WM_USER + 6,
  VM_RELAYOUT = WM_USER + 7,
  VM_SETTOPLINE = WM_USER + 8,
  VM_SELECTLINE = WM_USER + 9,
  VM_SETFONT = WM_USER + 10,
  VM_SHOWLINE = WM_USER + 12,
  VM_REPAINT = WM_USER + 13,
  VM_UPDATESCROLL = WM_USER + 14,
  VM_KEY = WM_USER + 16,
  VM_PATCHLINE = WM_USER + 18,
  VM_GETPLAINLINE = WM_USER + 20,
  VM_GETLINECOUNT = WM_USER + 21,
  VM_HELPKEY = WM_USER + 30,           // F1 in a dialog or menu, posted to the main frame
  VM_FIRSTEXTMSG = WM_USER + 100,      // the first number AllocateMessageIDs gives
};
// The lParam of VM_PATCHLINE.
struct PatchLine {
  const char *bytes;
  uint16_t count;
};

// ---- Window words: pointer-sized slots (GetWindowLongPtr/SetWindowLongPtr).
enum {
  // A host frame: the panes of core 0 and core 1.
  WW_HOST_PANE0 = WINWORD(0),
  WW_HOST_PANE1 = WINWORD(1),
  WW_HOST_WORDS = WINWORD(2),
  // A pane: its CHILDMENU bar and its view state record.
  WW_PANE_MENUBAR = WINWORD(0),
  WW_PANE_STATE = WINWORD(1),
  WW_PANE_WORDS = WINWORD(2),
  // CHILDMENU: selected item, item selected before, menu, pane index, caption text.
  WW_CM_SELECTED = WINWORD(0),
  WW_CM_REMEMBERED = WINWORD(1),
  WW_CM_MENU = WINWORD(2),
  WW_CM_PANE = WINWORD(3),
  WW_CM_CAPTION = WINWORD(4),
  WW_CM_WORDS = WINWORD(5),
  // GROUP3D: its font.
  WW_G3D_FONT = WINWORD(0),
  WW_G3D_WORDS = WINWORD(1),
  // An extension's host window: its bar and its content pane; the pane's record.
  WW_EXTHOST_BAR = WINWORD(0),
  WW_EXTHOST_PANE = WINWORD(1),
  WW_EXTHOST_WORDS = WINWORD(2),
  WW_EXTPANE_RECORD = WINWORD(0),
  WW_EXTPANE_WORDS = WINWORD(1),
  // An extension's own CHILDMENU class: selected item, item before, menu.
  WW_EXTCM_SELECTED = WINWORD(0),
  WW_EXTCM_REMEMBERED = WINWORD(1),
  WW_EXTCM_MENU = WINWORD(2),
  WW_EXTCM_WORDS = WINWORD(3),
};

// ---- The entries an extension module exports (by these names). The first
// five are required.
typedef int (*InitExtensionProc)(HWND mainwnd, HINSTANCE tev, HINSTANCE self);
typedef int (*CheckExtensionProc)(const char *processor, int exectype);
typedef const char *(*GetExtensionDescriptionProc)(void);
typedef int (*GetExtensionLoadTypeProc)(void);   // bit value 4: load at start
typedef const char *(*GetExtensionHelpProc)(void);
typedef const char *(*GetCommandOptionsProc)(void);
typedef const char *(*GetCommandNameProc)(void);
typedef const char *(*GetExtensionVersionProc)(void);
// Both results are the extension's; the debugger itself uses neither.
typedef int (*CallExtensionProc)(const char *line);
typedef int (*CloseExtensionProc)(void);

// ---- The animation link library's entries.
typedef int (*AmcInitProc)(HINSTANCE tev, HINSTANCE self, HWND mainwnd);
typedef void (*AmcCloseProc)(void);
typedef void (*AmcRunningProc)(void);
typedef void (*AmcStoppedProc)(void);
typedef int (*AmcCommInitProc)(void);
typedef void (*AmcBkptCheckProc)(int event);

// TevPrintFile's line source: the next line (null: no more); first is 1 on
// the first call.
typedef const char *(*PrintLineSource)(int first, void *arg, void *user);

#ifdef __cplusplus
extern "C" {
#endif

// ---- Callback registries. A registration whose node cannot be allocated,
// or of a null callback, answers null and registers nothing. A callback or
// memory hook may not run the target: a run command of its ExecTevCommand
// or docmd is refused with an error, and the run that called it goes on. Unregistering a null, foreign or
// already unregistered handle changes nothing.
void *RegisterCBFunction(CBFunction callback);
void *RegisterCBParamFunction(CBParamFunction callback, uintptr_t param);
void *RegisterEventFunction(EventFunction callback);
void *RegisterLoadFunction(LoadFunction callback);
void *RegisterResetFunction(ResetFunction callback);
void *RegisterStatusFunction(StatusFunction callback);
void *RegisterSessionFunction(SessionFunction callback);
void *RegisterUpdateFunction(UpdateFunction callback);
// The range [start, start + length) (length 0: every address); mask 1 reads,
// 2 writes, 3 both. Only an access's first address is tested.
void *RegisterMemHook(uint32_t start, uint32_t length, uint32_t mask, uintptr_t param, MemHookFunction callback);
void UnRegisterCBFunction(void *handle);
void UnRegisterEventFunction(void *handle);
void UnRegisterLoadFunction(void *handle);
void UnRegisterResetFunction(void *handle);
void UnRegisterStatusFunction(void *handle);
void UnRegisterSessionFunction(void *handle);
void UnRegisterUpdateFunction(void *handle);
void UnRegisterMemHook(void *handle);

// ---- Program model. Records are the debugger's; null or 0 is a miss.
// Files and functions are selected by exact, case-sensitive name; a null
// file searches every file in chain order.
FileRecord *GetFileChain(void);
FileRecord *GetFileInfo(const char *file);
FunctionRecord *GetFunctionInfo(const char *func, const char *file);
VarRecord *GetGlobalVariable(const char *var, const char *file);
LineRecord *GetDebugList(void);
LineRecord *GetDebugSymbol(uint32_t addr);
LineRecord *CheckDebugSymbol(uint32_t addr);
LineRecord *GetLineDebugSymbol(LineRecord *record);
LineRecord *GetStartDebugSymbol(LineRecord *record);
CallFrame *GetCurrentStack(void);
// Text in a buffer of the debugger's that the next call overwrites.
const char *GetVariableDescription(const VarRecord *var);
uint32_t GetVariableSize(const VarRecord *var);
int GetTorvickFlag(void);
const char *AnalyzeString(const char *text, LocSpec *where);
const char *GetTargetFileName(void);
int GetSourceSelection(void *unused, const char **file, const char **word);
// 1 found (outputs written) / 0 not found (outputs untouched).
int GetFileLineRange(const char *file, uint32_t *first, uint32_t *last);
int GetFunctionStartAddress(const char *func, const char *file, uint32_t *addr);
int GetFunctionAddressRange(const char *func, const char *file, uint32_t *start, uint32_t *end);
int GetFunctionLineRange(const char *func, const char *file, uint32_t *first, uint32_t *last);
int GetLabelAddress(const char *func, const char *file, const char *label, uint32_t *addr);
int GetLineAddress(const char *file, uint32_t line, uint32_t *addr);
// A static variable is found only with its file named.
int GetVarAddress(const char *var, const char *file, uint32_t *addr);
int GetVarInformation(const char *var, const char *file, VarInfo *info);
// text holds at least TEV_ENUMTEXTMIN bytes and the longest member name + 1.
int GetEnumValue(const char *var, const char *file, char *text);
int GetSectionCount(void);
int GetSectionInfo(SectionInfo *info, int capacity);
// Name lists: the names one after another, each ended by a NUL, and one more
// NUL at the end; null when empty. The caller frees them with free().
char *GetFileList(void);
char *GetFunctionList(const char *file);
char *GetFileVariables(const char *file);
char *GetVarList(const char *file);
char *GetSizedVarList(const char *file, uint32_t size);
// Note the order: file first. Texts freed by the caller with free().
char *GetFunctionArgs(const char *file, const char *func);
char *GetFunctionDescription(const char *file, const char *func);
LineRecord *GetLineMatch(FileRecord *file, int line);
int Expression(int fetch, const char *text, int *isdouble, int32_t *value32, double *value64);
ValueNode *xexpr(const char **cursor, int *error, int fetch);
int xfree(ValueNode *node);
void putresult(ValueNode *node, int format);
EngineSymbol *rensym(const char *name);
void BrowserListFiles(HWND dialog, int control, int all);
void BrowserListFuncs(HWND dialog, int control, const char *file);
void BrowserListVars(HWND dialog, int control, const char *file);
char *GetSrcLine(const char *file, int line, int prefix);

// ---- Target memory, registers and facts. Memory accessed here calls no
// memory hook, so a hook may use these freely.
uint8_t ReadByte(uint32_t addr);
void WriteByte(uint32_t addr, uint32_t value);
uint16_t ReadWord(uint32_t addr);
void WriteWord(uint32_t addr, uint32_t value);
uint32_t ReadLong(uint32_t addr);
void WriteLong(uint32_t addr, uint32_t value);
void ReadMemory(void *buffer, uint32_t addr, uint32_t length);
void WriteMemory(const void *buffer, uint32_t addr, uint32_t length);
// The 37 names in number order, each ended by a NUL, then an empty name;
// freed by the caller with free().
char *GetRegisterList(void);
int GetRegisterCode(const char *name);   // 0 for no register ("pc" is 37, "PC" 0)
int GetRegisterSize(int num);
int GetNamedRegisterSize(const char *name);
uint32_t ReadRegister(int num);
uint32_t ReadNamedRegister(const char *name);
uint32_t ReadPC(void);
void WriteRegister(int num, uint32_t value);
void WriteNamedRegister(const char *name, uint32_t value);
void WritePC(uint32_t value);
int GetRegistersBlockSize(void);
void SaveRegisters(uint32_t *block);
void RestoreRegisters(const uint32_t *block);
// 0 outside 1..37 (core 1's numbers included).
uint32_t ReadSavedRegister(const uint32_t *block, int num);
uint32_t ReadSavedNamedRegister(const uint32_t *block, const char *name);
uint32_t ReadSavedPC(const uint32_t *block);
void RaiseInterrupt(uint32_t vector);
void TGTRaiseInterrupt(uint32_t vector);
uint32_t GetCycleCount(void);
int SetChronology(int flag);
// Writes at most TEV_DISASMSIZE bytes; answers the instruction's length (2 or 4).
int Disassemble(uint32_t addr, char *text);
const char *GetTargetProcessor(void);   // "PPC"
int GetExecutionType(void);             // 1: simulation
int GetTargetAddressSize(void);         // 8 hexadecimal digits
int GetTargetIntSize(void);             // 4 bytes
// A node of the interrupt table LoadInterrupts answers; extensions walk it
// up to the node whose description is null. It stays valid until the next
// load that succeeds.
struct InterruptEntry {
  InterruptEntry *link;
  char *description;
  int32_t vector;
};
InterruptEntry *LoadInterrupts(const char *file);
void ShowInterrupts(void);
INT_PTR MemHookProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Execution control and command execution.
// Runs the line. With a buffer (size > 0): its output, cut to size - 1
// characters, and 1; or 0 and the error text when the command failed, also
// when its output was longer than a capture holds (20 KB: "output cut: ...",
// the output is not given). Without one (null or size 0) the output and
// errors go where a typed command's go, and the answer is 1. A negative
// size runs nothing and answers 0.
int ExecTevCommand(const char *line, char *buffer, int size);
int AddEventByCommand(const char *line);
int CheckEvent(void);
int IsTargetRunning(void);
void LoadTargetFile(const char *file);
void ExecTargetCode(void);
void StartTargetCode(void);
void AnimateTargetCode(void);
void StepCode(int count);
void StepTargetCode(int count);
void CheckForStop(void);
int GetStopFlag(void);
int SetStopFlag(int value);
void StopExecution(void);
void NotifyBkptChanged(void);
const char *docmd(const char *line, int verbose);
int rmevent(int number, int report);
int GetLastBkptNum(void);

// ---- Menus, ids, paths and appearance.
int AllocateMenuIDs(int count);
int AllocateMessageIDs(int count);
int GetMenuInsertPos(void);
int GetFileMenuPosition(void);
int GetEventsMenuPosition(void);
int GetBrowseMenuPosition(void);
int GetDebugMenuPosition(void);
int GetSetupMenuPosition(void);
int GetTargetMenuPosition(void);
int GetShowMenuPosition(void);
int GetWindowsMenuPosition(void);
int GetExtensionsMenuPosition(void);
int GetHelpMenuPosition(void);
int GetExtensionsMenuInsertPos(void);
int GetMenuPosition(const char *text);
HMENU GetFunctionPopupMenu(void);
HMENU GetVariablePopupMenu(void);
char *GetTevPath(void);   // freed by the caller with free()
void SetTevPath(const char *path);
void AppendToPath(const char *dir);
void AddPath(const char *dir);
void PrependToPath(const char *dir);
void EditTevPath(void);
const char *GetINIFileName(void);
const char *GetTevDir(void);
const char *GetTevInstallDir(void);
COLORREF GetTevColor(int index);
COLORREF GetTevTextColor(void);
int GetTevTabWidth(void);
HFONT GetTevFontObject(void);

// ---- Windows and views.
HWND GetTevMainWindow(void);
HWND GetTevMDIWindow(void);
HWND GetTevBtnBarWindow(void);
LRESULT SetTevWindow(int syscommand);
LRESULT SetTevSubWindow(HWND view, int syscommand);
int GetTevWindowsStyle(void);
void SetTevWindowsStyle(int style);
HWND BrowseFile(const char *file, int line);
HWND BrowseFunction(const char *func, const char *file, int line);
HWND CreateSourceBrowser(const char *title);
HWND CreateFileBrowser(void);
HWND CreateFunctionBrowser(void);
HWND CreateMemoryCodeBrowser(const char *title, uint32_t addr);
HWND CreateMemoryDataBrowser(const char *title, uint32_t addr, int bytesperline, int unit, int format, int ascii);
void DeleteSourceBrowser(HWND view);
void DeleteFileBrowser(HWND view);
void DeleteFunctionBrowser(HWND view);
void DeleteMemoryBrowser(HWND view);
void UpdateCodeMemoryWindows(void);
void UpdateDataMemoryWindows(void);
void ApplicationTreeDisplay(int show);
void AssemblerDisplay(int show);
void SetAssemblerWindow(int syscommand);
void CommandDisplay(int show);
void RegistersDisplay(int show);
void SetRegistersWindow(int syscommand);
void StackDisplay(int show);
void SetStackWindow(int syscommand);
const char *SelectSourceFile(void);
const char *SelectSourceFunction(void);
LRESULT AddButtonToBar(HINSTANCE module, const char *bitmap);
int TevCodeMemUpdate(int flag);
int TevDataMemUpdate(int flag);
int TevPrintFile(const char *title, PrintLineSource source, void *arg, void *user);

// ---- Status bar, keys, output capture, boxes and interface services.
LRESULT LeftStatus(const char *text);
LRESULT MiddleStatus(const char *text);
LRESULT RightStatus(const char *text);
void WinStatGauge(int on, uint32_t total);
void WinStatGaugeAdd(uint32_t count);
void FunctionKey(int vkey);
char *WinitFakeIo(void);
void WinSetFakeIo(void);
void WinStopFakeIo(void);
// The texts after the caption, ended by a null pointer.
int MyMultMessShow(HWND owner, int icon, int more, const char *caption, ...);
HCURSOR CursorStd(void);
HCURSOR CursorWait(void);
const char *GetExecName(void);
int MDIUpdate(void);

#ifdef __cplusplus
}
#endif

#endif  // TQ_TEVAPI_H
