// sarnet: the variable trace. A memory hook on each chosen global variable
// records every read and write (cycle count, program counter, function and
// line); the "Variable Trace" tree browser and the usage report windows show
// what was recorded, and a report prints or saves as a *.use file.
#pragma once
#include <cstdint>
#include <string>

#include "panes.h"

enum { TRACE_ENTRIES = 20 };

// One block of a trace's accesses; all but the current one are full.
struct TraceBlock {
  TraceBlock *next;
  uint8_t kind[TRACE_ENTRIES];                 // 1 read, 2 write
  uint32_t line[TRACE_ENTRIES];
  FunctionRecord *func[TRACE_ENTRIES];         // null: no known location
  uint32_t cycles[TRACE_ENTRIES];
  uint32_t pc[TRACE_ENTRIES];
};

// One traced variable, in a list sorted by name.
struct VarTrace {
  VarTrace *next;
  uint32_t used;                               // entries of the current block
  uint32_t reads, writes;
  void *hook;                                  // RegisterMemHook's handle
  VarRecord *var;
  TraceBlock *first, *current;
};

struct SarnetState {
  VarTrace *traces;
  HWND treehost;                               // the tree browser, or null
};
extern SarnetState sarnet;

// Command offsets of the "&Variable Trace" popup.
enum { VT_SELECT = 0, VT_BROWSE = 1, VT_NCOMMANDS = 5 };
// Menu ids of the report windows and of the tree's popups.
enum { UM_SHOWVAR = 40004, UM_SHOWFILE = 40005, UM_REFRESH = 40006, UM_SAVE = 40007, UM_PRINT = 40008,
       UM_REMOVE = 1002 };

// The traces.
const char *VarFile(const VarRecord *v);       // the variable's source file
const char *TraceFile(const VarTrace *t);
VarTrace *FindTrace(const char *name, const char *file);
VarTrace *TraceOf(const VarRecord *v);
void StartTrace(VarRecord *v);
void StopTrace(VarTrace *t);
void ClearTraces(void);
// Starts every variable of the file not traced yet, each also added to the
// dialog's list when one is given.
void TraceFileVariables(const char *file, HWND list);
// Adds a traced name to the dialog's list with its file as the item data.
void ListTrace(HWND list, const char *name, const char *file);

// The "Select Variable" dialog.
void RunSelectDialog(void);
void RegisterSelectDialog(HINSTANCE self);

// The report windows.
extern const ExtWindowKind usagekind;
void OpenFileReport(const char *file);
void OpenVariableReport(VarTrace *t);
// A trace that goes: the windows that report on it keep their text only.
void ForgetTrace(const VarTrace *t);
LRESULT UsageCommand(HWND pane, UINT msg, WPARAM wp, LPARAM lp);

// The tree browser.
int RegisterTreeBrowser(HINSTANCE self);
void UnregisterTreeBrowser(HINSTANCE self);
void OpenTreeBrowser(void);
void CloseTreeBrowser(void);
void TreeAddTrace(VarTrace *t);
void TreeRemoveTrace(VarTrace *t);
