// sarnet's entries, its "&Variable Trace" popup, the traces with their
// recording hook, and the "vartrace" command.
#include <cstdlib>
#include <cstring>
#include <string>

#include "sarnet.h"

// Records the accesses to chosen global variables and connects the recorder to the debugger.
// StartTrace puts a trace into the list sarnet.traces and registers recordaccess as its memory
// hook, with the trace's address as parameter; each access then goes into the trace's chain of
// blocks. The vartrace command in CallExtension starts traces by variable or by whole file.
// StopTrace and ClearTraces take the hook off before freeing anything, because recordaccess would
// otherwise write through a dead pointer.
SarnetState sarnet;

namespace {

const MENUITEMDEF tracemenu[] = {
    {MF_POPUP | MF_GRAYED | MF_END, 0, "&Variable Trace"},
    {0, VT_SELECT, "Select Variable"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, VT_BROWSE, "Browse Variable Trace"},
};
const MENUITEMDEF reportmenu[] = {
    {0, UM_REFRESH, "&Refresh"}, {0, UM_SAVE, "&Save"}, {MF_END, UM_PRINT, "&Print"}};

const char *const help[VT_NCOMMANDS] = {"Select Variable", "Browse Variable Trace", nullptr, nullptr, nullptr};

// Zeroed memory matters: next is null at the end of the chain, and an entry whose place is never
// found keeps a null func.
TraceBlock *newblock() { return (TraceBlock *)calloc(1, sizeof(TraceBlock)); }

// The debugger calls it for each access inside the variable's bytes; it
// may run on the worker thread of a run and touches this trace only. An
// access that finds no room is not recorded, so the counts always equal
// the entries held.
void recordaccess(uint32_t, int, int access, uintptr_t param) {
  VarTrace *t = (VarTrace *)param;
  // The first block is made on the first access, so a variable that is never touched costs none.
  // If that fails, first stays null and the next access tries again.
  if (!t->first) {
    if (!(t->first = t->current = newblock())) return;
    t->used = 0;
  }
  if (t->used == TRACE_ENTRIES) {   // the next block could not be had before
    TraceBlock *b = newblock();
    if (!b) return;
    t->current->next = b;
    t->current = b;
    t->used = 0;
  }
  TraceBlock *b = t->current;
  uint32_t i = t->used++;
  b->kind[i] = (uint8_t)access;
  if (access & 1) t->reads++;
  if (access & 2) t->writes++;
  b->cycles[i] = tev.GetCycleCount();
  b->pc[i] = tev.ReadPC();
  // The call frame's current line is preferred; the symbol at the program counter serves only when
  // there is no frame.
  if (CallFrame *frame = tev.GetCurrentStack()) {
    b->func[i] = frame->func;
    b->line[i] = frame->curline;
  } else if (LineRecord *s = tev.GetDebugSymbol(tev.ReadPC())) {
    b->func[i] = s->func;
    b->line[i] = s->line1;
  }
  // A full block gets its successor at once, and used falls from 20 to 0. Without memory used
  // stays at 20, and the next access retries above.
  if (t->used == TRACE_ENTRIES) {
    if (TraceBlock *next = newblock()) {
      b->next = next;
      t->current = next;
      t->used = 0;
    }
  }
}

void freeblocks(VarTrace *t) {
  for (TraceBlock *b = t->first; b;) {
    // Read before the block is freed, since the link lies inside it.
    TraceBlock *next = b->next;
    free(b);
    b = next;
  }
  t->first = t->current = nullptr;
}

void command(int offset) {
  if (offset == VT_SELECT) RunSelectDialog();
  else if (offset == VT_BROWSE) OpenTreeBrowser();
}

// Before the old program goes and after the new one came: nothing may point
// into the program model across a load.
void load(const char *, int) {
  // The browser has to go first, because ClearTraces frees the traces without taking them out of
  // the tree.
  CloseTreeBrowser();
  ClearTraces();
}

const ExtSkeleton skeleton = {KIT_BIND_SHORT | KIT_BIND_DEBUG | KIT_BIND_CYCLE | KIT_SIMULATION_ONLY,
                              "&Analyzer",
                              MAKEINTRESOURCE(101),
                              VT_NCOMMANDS,
                              command,
                              help,
                              &usagekind,
                              1,
                              load,
                              nullptr};

void box(const std::string &text, const char *caption) { MessageBox(nullptr, text.c_str(), caption, MB_OK); }

}  // namespace

// Yields an empty string wherever the chain to the file name breaks, so callers can compare the
// result without a null test.
const char *VarFile(const VarRecord *v) {
  return v && v->owner && v->owner->file && v->owner->file->name ? v->owner->file->name : "";
}

const char *TraceFile(const VarTrace *t) { return VarFile(t->var); }

// Both name and file must match, as files may each have their own variable of one name. A null
// file equals an empty one.
VarTrace *FindTrace(const char *name, const char *file) {
  for (VarTrace *t = sarnet.traces; t; t = t->next)
    if (strcmp(t->var->name, name) == 0 && strcmp(TraceFile(t), file ? file : "") == 0) return t;
  return nullptr;
}

VarTrace *TraceOf(const VarRecord *v) {
  for (VarTrace *t = sarnet.traces; t; t = t->next)
    if (t->var == v) return t;
  return nullptr;
}

// Does not look for an existing trace of the variable; the callers here ask FindTrace first.
void StartTrace(VarRecord *v) {
  VarTrace *t = (VarTrace *)calloc(1, sizeof(VarTrace));
  if (!t) {
    MessageBox(nullptr, "Not enough memory to Create Window", "Error", MB_OK);
    return;
  }
  t->var = v;
  // After the traces of an equal name.
  VarTrace **at = &sarnet.traces;
  while (*at && strcmp((*at)->var->name, v->name) <= 0) at = &(*at)->next;
  t->next = *at;
  *at = t;
  TreeAddTrace(t);
  // A variable of unknown size (an array without bounds) is watched on its
  // first byte: a hook of length 0 would take every access of the program.
  uint32_t size = tev.GetVariableSize(v);
  // Registered last, when the trace is filled in and listed, since accesses may arrive from now
  // on. The address given as parameter must stay valid until the hook is removed.
  t->hook = tev.RegisterMemHook((uint32_t)v->value, size ? size : 1, 3, (uintptr_t)t, recordaccess);
}

void StopTrace(VarTrace *t) {
  tev.UnRegisterMemHook(t->hook);
  // The tree and the report windows are told while the trace is still intact; its blocks and the
  // trace itself are freed after that.
  TreeRemoveTrace(t);
  ForgetTrace(t);
  freeblocks(t);
  for (VarTrace **p = &sarnet.traces; *p; p = &(*p)->next)
    if (*p == t) {
      *p = t->next;
      break;
    }
  free(t);
}

void ClearTraces(void) {
  while (VarTrace *t = sarnet.traces) {
    // The head is unlinked before it is freed, so the list never starts with a dead trace and the
    // loop ends when it is empty.
    sarnet.traces = t->next;
    tev.UnRegisterMemHook(t->hook);
    ForgetTrace(t);
    freeblocks(t);
    free(t);
  }
}

void ListTrace(HWND list, const char *name, const char *file) {
  if (!list) return;
  int at = (int)SendMessage(list, LB_ADDSTRING, 0, (LPARAM)name);
  // A negative index means that the entry was not added. The file is kept as a bare pointer, not a
  // copy, so it must outlive the list entry.
  if (at >= 0) SendMessage(list, LB_SETITEMDATA, at, (LPARAM)file);
}

void TraceFileVariables(const char *file, HWND list) {
  char *names = tev.GetFileVariables(file);
  // The names lie one after another, each ended by a zero, with an empty name as the end: for "ab"
  // and "c" the steps are 3 and 2 bytes. The block is freed here.
  for (const char *n = names; n && *n; n += strlen(n) + 1) {
    if (FindTrace(n, file)) continue;
    VarRecord *v = tev.GetGlobalVariable(n, file);
    if (!v) continue;
    ListTrace(list, n, VarFile(v));
    StartTrace(v);
  }
  free(names);
}

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  RegisterMenuResource(self, MAKEINTRESOURCE(101), tracemenu);
  RegisterMenuResource(self, MAKEINTRESOURCE(118), reportmenu);
  RegisterSelectDialog(self);
  // Taken before KitInitExtension runs. On a repeated call the tree browser is not registered
  // again and the usage handler is not set again.
  int again = kitext.initialised;
  if (!again && !RegisterTreeBrowser(self)) return 0;
  if (!KitInitExtension(&skeleton, mainwnd, tevmodule, self)) return 0;
  if (!again) SetUsageHandler(UsageCommand);
  return 1;
}
KIT_EXPORT int CheckExtension(const char *, int exectype) { return exectype == 1; }
KIT_EXPORT const char *GetCommandName(void) { return "vartrace"; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "Variable TRACE Interface"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 4; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "Variable Trace Management for TEV\r\n"; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.00a (01 AUG 2002)"; }

// Returns 1 on each path, also after an error message. An empty argument opens the dialog, a
// symbol traces one variable, and a file without a function traces all its variables.
KIT_EXPORT int CallExtension(const char *line) {
  if (!line) return 1;
  size_t word = strlen("vartrace");
  // The command word is skipped by its length without being compared; a shorter line leaves an
  // empty argument.
  const char *p = strlen(line) >= word ? line + word : line + strlen(line);
  while (*p && ((unsigned char)*p <= 0x20 || (unsigned char)*p >= 0x7f)) p++;
  if (!*p) {
    RunSelectDialog();
    return 1;
  }
  std::string rest = p;
  LocSpec loc = {};
  tev.AnalyzeString(rest.c_str(), &loc);
  if (!loc.given) {
    box(rest, "Missing argument for Variable Trace");
  } else if (loc.symbol) {
    std::string symbol = loc.symbol, file = loc.file ? loc.file : "";
    // Without a file the lookup gets null, not the empty string held in file.
    VarRecord *v = tev.GetGlobalVariable(symbol.c_str(), loc.file ? file.c_str() : nullptr);
    if (!v) box(symbol, "Can't find variable");
    else if (!FindTrace(v->name, VarFile(v))) StartTrace(v);
  } else if (loc.file && !loc.func) {
    std::string file = loc.file;
    if (!tev.GetFileInfo(file.c_str())) box(file, "File Not Part of Application");
    else TraceFileVariables(file.c_str(), nullptr);
  } else {
    box(rest, "Illegal argument for Variable Trace");
  }
  return 1;
}

KIT_EXPORT int CloseExtension(void) {
  if (!kitext.params) return 0;
  // The browser window is closed before its registration is withdrawn, and both happen before the
  // kit shuts down.
  CloseTreeBrowser();
  UnregisterTreeBrowser(kitext.self);
  return KitCloseExtension();
}
KIT_EXPORT LRESULT CALLBACK HookMenuProc(int code, WPARAM wp, LPARAM lp) { return KitHookMenuProc(code, wp, lp); }
KIT_EXPORT void MenuSelect(int id) { KitMenuSelect(id); }
