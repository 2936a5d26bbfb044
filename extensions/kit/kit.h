// The extension kit: what every extension, panel item and kernel library of
// the suite links. It binds tev's exported API by name into the library's
// own TevFuncTable, opens and closes the host windows (a CHILDMENU bar over a
// content pane) and carries the common InitExtension steps, the menu hooks,
// the status and load callbacks and CloseExtension.
//
// A library built with the kit exports its entry names only (KIT_EXPORT);
// the kit, the table and the bar code stay hidden in every library, so no
// library's copy ever resolves to another's.
#pragma once
#include <cstddef>

#include "frame/childmenu.h"
#include "api/contract/tevapi.h"
#include "winapi.h"

#define KIT_EXPORT extern "C" __attribute__((visibility("default")))

// ---- API binding. The three groups in lookup order.
#define TEV_GENERAL_HEAD(X) \
  X(AppendToPath) X(AssemblerDisplay) X(ApplicationTreeDisplay) X(BrowseFile) X(BrowseFunction) \
  X(CreateMemoryCodeBrowser) X(DeleteMemoryBrowser) X(CreateMemoryDataBrowser) X(CreateFileBrowser) \
  X(CreateFunctionBrowser) X(CreateSourceBrowser) X(DeleteFileBrowser) X(DeleteFunctionBrowser) \
  X(DeleteSourceBrowser) X(EditTevPath) X(Expression) X(ExecTargetCode) X(ExecTevCommand) \
  X(GetExecutionType) X(GetFileList) X(GetFileLineRange) X(GetFileVariables) X(GetFunctionStartAddress) \
  X(GetFunctionAddressRange) X(GetFunctionLineRange) X(GetFunctionList) X(GetINIFileName) \
  X(GetEventsMenuPosition) X(GetBrowseMenuPosition) X(GetDebugMenuPosition) X(GetSetupMenuPosition) \
  X(GetTargetMenuPosition) X(GetSourceSelection) X(GetShowMenuPosition) X(GetFunctionPopupMenu) \
  X(GetVariablePopupMenu) X(GetWindowsMenuPosition) X(GetHelpMenuPosition) X(GetFileMenuPosition) \
  X(GetMenuPosition) X(GetLabelAddress) X(GetLineAddress) X(GetMenuInsertPos) X(AllocateMenuIDs) \
  X(AllocateMessageIDs) X(GetTevDir)
// The full variant binds GetTevInstallDir between the head and the tail.
#define TEV_GENERAL_TAIL(X) \
  X(GetTevPath) X(GetRegisterList) X(GetRegisterCode) X(GetSectionCount) X(GetSectionInfo) \
  X(GetTargetProcessor) X(GetTargetAddressSize) X(GetTargetIntSize) X(GetTargetFileName) X(GetVarList) \
  X(GetSizedVarList) X(GetVarInformation) X(GetVarAddress) X(GetTevMainWindow) X(GetTevMDIWindow) \
  X(GetTevBtnBarWindow) X(GetTevWindowsStyle) X(GetTevFontObject) X(GetTevTextColor) X(GetTevTabWidth) \
  X(IsTargetRunning) X(LoadTargetFile) X(PrependToPath) X(RaiseInterrupt) X(LeftStatus) X(MiddleStatus) \
  X(RightStatus) X(MDIUpdate) X(ReadByte) X(ReadWord) X(ReadLong) X(ReadMemory) X(ReadNamedRegister) \
  X(ReadPC) X(ReadSavedRegister) X(ReadSavedNamedRegister) X(ReadSavedPC) X(ReadRegister) \
  X(RegisterCBFunction) X(RegisterCBParamFunction) X(RegisterEventFunction) X(RegisterLoadFunction) \
  X(RegisterMemHook) X(RegisterResetFunction) X(RegisterSessionFunction) X(RegisterStatusFunction) \
  X(RegisterUpdateFunction) X(RegistersDisplay) X(SelectSourceFile) X(SelectSourceFunction) \
  X(SetAssemblerWindow) X(SetTevPath) X(SetRegistersWindow) X(SetStackWindow) X(SetTevWindow) \
  X(SetTevWindowsStyle) X(SetTevSubWindow) X(StackDisplay) X(AnimateTargetCode) X(StartTargetCode) \
  X(StepCode) X(StepTargetCode) X(StopExecution) X(UnRegisterCBFunction) X(UnRegisterEventFunction) \
  X(UnRegisterLoadFunction) X(UnRegisterMemHook) X(UnRegisterResetFunction) X(UnRegisterSessionFunction) \
  X(UnRegisterStatusFunction) X(UnRegisterUpdateFunction) X(UpdateCodeMemoryWindows) \
  X(UpdateDataMemoryWindows) X(WriteByte) X(WriteWord) X(WriteLong) X(WriteMemory) X(WriteNamedRegister) \
  X(WritePC) X(WriteRegister) X(GetRegistersBlockSize) X(GetRegisterSize) X(GetNamedRegisterSize) \
  X(SaveRegisters) X(RestoreRegisters) X(Disassemble) X(AddEventByCommand)
#define TEV_DEBUG_GROUP(X) \
  X(AnalyzeString) X(GetDebugList) X(GetDebugSymbol) X(GetCurrentStack) X(GetFileChain) X(GetFileInfo) \
  X(GetFunctionInfo) X(GetGlobalVariable) X(GetVariableDescription) X(GetVariableSize) X(GetTorvickFlag) \
  X(GetTevColor) X(CursorStd) X(CursorWait) X(FunctionKey) X(TevPrintFile) X(GetSrcLine) X(GetLineMatch) \
  X(MyMultMessShow) X(BrowserListFiles) X(BrowserListFuncs) X(BrowserListVars) X(NotifyBkptChanged) \
  X(GetStopFlag) X(SetStopFlag) X(CheckForStop) X(CheckDebugSymbol) X(GetLineDebugSymbol) \
  X(GetStartDebugSymbol) X(CheckEvent)
#define TEV_CYCLE_GROUP(X) X(GetCycleCount) X(SetChronology) X(LoadInterrupts) X(ShowInterrupts)

// One slot per export, typed as tevapi.h declares it, named as exported.
// Null until its binding routine finds it; never cleared.
struct TevFuncTable {
#define TEV_SLOT(name) decltype(&::name) name;
  TEV_GENERAL_HEAD(TEV_SLOT)
  TEV_SLOT(GetTevInstallDir)
  TEV_GENERAL_TAIL(TEV_SLOT)
  TEV_DEBUG_GROUP(TEV_SLOT)
  TEV_CYCLE_GROUP(TEV_SLOT)
#undef TEV_SLOT
};
// This library's table.
extern TevFuncTable tev;

// Each asks GetProcAddress(module, name) for its group's names in order,
// storing every answer; the first null answers 0 at once (the slots after
// it stay untouched), else 1. Call them general, debug-model, cycle, each
// only after the one before answered 1.
int BindTevFuncs(HINSTANCE module);        // the full general group (134 names)
int BindTevFuncsShort(HINSTANCE module);   // without GetTevInstallDir (133)
int BindTevDebugFuncs(HINSTANCE module);
int BindTevCycleFuncs(HINSTANCE module);

// ---- Host windows: a CHILDMENU bar over a content pane, an MDI child of
// tev's MDI client.
struct ExtWindowKind {
  const char *paneclass;   // pane class name
  const char *hostclass;   // host class name
  WNDPROC paneproc;
  const char *menu;        // the bar's menu resource (ids as the resource gives them)
  size_t recordsize;       // the pane's record, zeroed at opening
};

// The bar height of this library's bars and layouts, taken at registration.
extern int kitbarheight;

LRESULT CALLBACK ExtensionHostWndProc(HWND host, UINT msg, WPARAM wp, LPARAM lp);
// Each kind's pane class, then its host class, then the library's CHILDMENU
// class; 0 when one fails (those registered before stay registered, for
// UnregisterExtensionClasses).
int RegisterExtensionClasses(HINSTANCE self, const ExtWindowKind *kinds, int count);
void UnregisterExtensionClasses(HINSTANCE self, const ExtWindowKind *kinds, int count);
// The library's CHILDMENU class (the extension configuration of the
// debugger's in-window menu bar) and one bar at the top of host.
int RegisterChildMenuClass(HINSTANCE self);
void UnregisterChildMenuClass(void);
HWND CreateChildMenuBar(HWND host, HMENU menu);
// Opens a window of the kind titled title: its host, or null (a record that
// cannot be allocated shows "Not enough memory to Create Window").
HWND OpenExtensionWindow(HINSTANCE self, const ExtWindowKind *kind, const char *title);
// The pane's record (pane word 0), freed by the host when it closes.
void *PaneRecord(HWND pane);
// Closes every window of the kind's pane class in tev's MDI client.
void CloseExtensionWindows(const char *paneclass);

// ---- The skeleton: each extension fills these parameters and calls the
// kit's steps from its entries.
enum { KIT_BIND_SHORT = 1, KIT_BIND_DEBUG = 2, KIT_BIND_CYCLE = 4, KIT_SIMULATION_ONLY = 8 };
struct ExtSkeleton {
  int flags;                    // KIT_*
  const char *sharedtitle;      // the main-menu popup shared by the suite's extensions
  const char *menu;             // the menu resource: a bar whose first popup is the own submenu
  int ncommands;                // command ids reserved (offsets 0 .. n-1)
  void (*command)(int offset);  // runs the command of an offset
  const char *const *help;      // ncommands help texts, or null
  const ExtWindowKind *kinds;
  int nkinds;
  // Besides greying: phase 0 a load begins (close the windows showing program
  // data, forget the model's pointers), 1 it succeeded. May be null.
  void (*load)(const char *file, int phase);
  // The own items' initial state; may be null.
  void (*initmenu)(void);
};

// The state of this library's extension.
struct KitState {
  const ExtSkeleton *params;
  HINSTANCE tevmodule, self;
  HWND mainwnd, mdi;
  int initialised;
  int base, last;
  int menupos, itemindex;
  HHOOK msghook, filterhook;
  void *statuscb, *loadcb;
};
extern KitState kitext;

int KitInitExtension(const ExtSkeleton *params, HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self);
int KitCloseExtension(void);
// The help text of a command id in the left part of the status bar.
void KitMenuSelect(int id);
LRESULT CALLBACK KitHookMenuProc(int code, WPARAM wp, LPARAM lp);
LRESULT CALLBACK KitGetMsgProc(int code, WPARAM wp, LPARAM lp);
// Pieces of the steps for an extension that orders them its own way: the
// menu renumbering, and the callbacks that grey the remembered item.
void KitRenumberMenu(HMENU menu, int base);
void KitStatusCallback(int running);
void KitLoadCallback(const char *file, int phase);
