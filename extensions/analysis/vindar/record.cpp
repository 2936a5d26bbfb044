// vindar's entries, its "&Software Trace" popup, the recording and the
// "ctrace" command.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vindar.h"

VindarState vindar;

namespace {

const MENUITEMDEF tracemenu[] = {
    {MF_POPUP | MF_GRAYED | MF_END, 0, "&Sofware Trace"},
    {0, CT_START, "&Start"},
    {MF_GRAYED, CT_STOP, "S&top"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP | MF_GRAYED, 0, "&View"},
    {0, CT_VIEWRAW, "&Raw"},
    {0, CT_VIEWDISA, "&Disassemble"},
    {0, CT_VIEWSOURCE, "C &Source"},
    {MF_END, CT_VIEWMIXED, "Mixed"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP | MF_GRAYED, 0, "&Save"},
    {0, CT_SAVERAW, "&Raw Trace"},
    {0, CT_SAVEDISA, "&Disassembled Trace"},
    {0, CT_SAVESOURCE, "&Source Trace"},
    {MF_END, CT_SAVEMIXED, "&Mixed Trace"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_GRAYED | MF_END, CT_RESET, "&Reset"},
};
const MENUITEMDEF viewmenu[] = {{MF_END, 40002, "&Save"}};

const char *const help[CT_NCOMMANDS] = {
    "Start Recording Code Trace", "Stop Recording Code Trace", "View Raw Code Trace",
    "View Disassembled Code Trace", "View Source Code Trace", "View Mixed Code Trace", "Save Raw Code Trace",
    "Save Disassembled Code Trace", "Save Source Code Trace", "Save Mixed Code Trace", "Reset Code Trace",
};

// Positions inside the "&Software Trace" popup.
enum { POS_START = 0, POS_STOP = 1, POS_VIEW = 3, POS_SAVE = 5, POS_RESET = 7 };

void itemstates(bool recording) {
  HMENU own = GetSubMenu(GetSubMenu(GetMenu(kitext.mainwnd), kitext.menupos), kitext.itemindex);
  if (!own) return;
  auto set = [&](int pos, bool grayed) { EnableMenuItem(own, pos, MF_BYPOSITION | (grayed ? MF_GRAYED : MF_ENABLED)); };
  set(POS_START, recording);
  set(POS_STOP, !recording);
  for (int pos : {POS_VIEW, POS_SAVE, POS_RESET}) set(pos, recording);
}

// Room for n bytes of the recording, 16-aligned; null when none can be had.
// Chunks are large and asked to be backed by huge pages: a million steps
// touch some 150 MB, and a fault per 4 KB page would cost more than the
// recording itself.
void *tracealloc(size_t n) {
  const size_t huge = 2u << 20, header = (sizeof(TraceChunk) + 15) & ~(size_t)15;
  n = (n + 15) & ~(size_t)15;
  TraceChunk *c = vindar.chunks;
  if (!c || c->used + n > c->size) {
    size_t size = std::max<size_t>(8 * huge, (header + n + huge - 1) & ~(huge - 1));
    c = (TraceChunk *)aligned_alloc(huge, size);
    if (!c) return nullptr;
    madvise(c, size, MADV_HUGEPAGE);
    c->next = vindar.chunks;
    c->used = header;
    c->size = size;
    vindar.chunks = c;
  }
  void *p = (char *)c + c->used;
  c->used += n;
  return p;
}

// After every executed instruction while recording; it may run on the
// debugger's worker thread and touches the recording only: a snapshot of
// the registers and the step's line symbol.
void recordstep(uint32_t cycles) {
  CodeTraceBlock *b = vindar.current;
  if (b->used == TRACE_BLOCKSTEPS) {
    CodeTraceBlock *next = (CodeTraceBlock *)tracealloc(sizeof(CodeTraceBlock));
    if (!next) return;   // the step goes unrecorded; nothing is written through a null block
    memset((void *)next, 0, sizeof *next);
    b->next = next;
    vindar.current = b = next;
  }
  if (!b->snapshots) {
    b->snapshots = (uint32_t *)tracealloc((size_t)TRACE_BLOCKSTEPS * (size_t)vindar.regsize);
    if (!b->snapshots) return;
  }
  uint32_t i = b->used;
  uint32_t *snap = b->snapshots + (size_t)i * (vindar.regsize / 4);
  memset(snap, 0, (size_t)vindar.regsize);
  tev.SaveRegisters(snap);
  LineRecord *line = nullptr;
  if (LineRecord *s = tev.CheckDebugSymbol(tev.ReadSavedPC(snap))) {
    line = tev.GetLineDebugSymbol(s);
    if (!line) line = tev.GetStartDebugSymbol(s);
  }
  b->regs[i] = snap;
  b->cycles[i] = cycles;
  b->lines[i] = line;
  b->used = i + 1;
  vindar.total++;
  if (line) vindar.source++;
}

void start() {
  if (vindar.state == TRACE_RECORDING) return;
  CloseTraceViews();
  itemstates(true);
  vindar.state = TRACE_RECORDING;
  vindar.stepcb = tev.RegisterCBFunction(recordstep);
}

void stop() {
  if (vindar.state != TRACE_RECORDING) return;
  itemstates(false);
  if (vindar.stepcb) tev.UnRegisterCBFunction(vindar.stepcb);
  vindar.stepcb = nullptr;
  vindar.state = TRACE_STOPPED;
}

void freerecording() {
  while (TraceChunk *c = vindar.chunks) {
    vindar.chunks = c->next;
    free(c);
  }
  vindar.first = CodeTraceBlock{};
  vindar.current = &vindar.first;
  vindar.total = vindar.source = 0;
}

void reset() {
  if (vindar.state == TRACE_RECORDING) {
    MessageBox(nullptr, "Trace NOT Stopped", "Trace Reset", MB_OK);
    return;
  }
  // The windows go first: they format from the blocks.
  CloseTraceViews();
  freerecording();
}

void view(int kind) {
  if (vindar.state == TRACE_RECORDING) {
    MessageBox(nullptr, "Trace NOT Stopped", "Software Trace View", MB_OK);
    return;
  }
  if (!vindar.total) {
    MessageBox(nullptr, "Trace Empty", "Software Trace View", MB_OK);
    return;
  }
  OpenTraceView(kind);
}

void command(int offset) {
  static const int kinds[4] = {TK_RAW, TK_DISA, TK_SOURCE, TK_MIXED};
  if (offset == CT_START) start();
  else if (offset == CT_STOP) stop();
  else if (offset >= CT_VIEWRAW && offset <= CT_VIEWMIXED) view(kinds[offset - CT_VIEWRAW]);
  else if (offset >= CT_SAVERAW && offset <= CT_SAVEMIXED) {
    // The save items are greyed while recording: the blocks are still growing.
    if (vindar.state != TRACE_RECORDING) SaveTrace(kitext.mainwnd, kinds[offset - CT_SAVERAW]);
  } else if (offset == CT_RESET) reset();
}

// The recording outlives a program load, but its line symbols point into
// the program model that the load frees: before the load they are
// forgotten (the steps stay, without source), and the views that format
// from them close.
void load(const char *, int phase) {
  if (phase != 0) return;
  CloseTraceViews();
  for (CodeTraceBlock *b = &vindar.first; b; b = b->next)
    for (uint32_t i = 0; i < b->used; i++) b->lines[i] = nullptr;
  vindar.source = 0;
}

const ExtSkeleton skeleton = {KIT_BIND_DEBUG | KIT_SIMULATION_ONLY,
                              "&Analyzer",
                              MAKEINTRESOURCE(102),
                              CT_NCOMMANDS,
                              command,
                              help,
                              &tracekind,
                              1,
                              load,
                              nullptr};

}  // namespace

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  if (!vindar.current) vindar.current = &vindar.first;
  RegisterMenuResource(self, MAKEINTRESOURCE(102), tracemenu);
  RegisterMenuResource(self, MAKEINTRESOURCE(106), viewmenu);
  int again = kitext.initialised;
  if (!KitInitExtension(&skeleton, mainwnd, tevmodule, self)) return 0;
  if (again) return 1;
  vindar.regsize = tev.GetRegistersBlockSize();
  // Whole words, so that the snapshots of a block lie word-aligned.
  vindar.regsize = vindar.regsize < 4 ? 4 : (vindar.regsize + 3) & ~3;
  // Appended to an existing "&Analyzer" popup, the item reads "&Software
  // Trace"; a popup of its own keeps the resource's title.
  if (kitext.itemindex != 0) {
    HMENU shared = GetSubMenu(GetMenu(mainwnd), kitext.menupos);
    MENUITEMINFO mi = {};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = (LPSTR) "&Software Trace";
    SetMenuItemInfo(shared, kitext.itemindex, TRUE, &mi);
    DrawMenuBar(mainwnd);
  }
  return 1;
}
KIT_EXPORT int CheckExtension(const char *, int exectype) { return exectype == 1; }
KIT_EXPORT const char *GetCommandName(void) { return "ctrace"; }
KIT_EXPORT const char *GetCommandOptions(void) {
  return "/start\tstart trace\r\n/stop\tstop trace\r\n/raw\tview raw trace\r\n/disa\tview disassembled trace\r\n"
         "/source\tview source trace\r\n/mixed\tview mixed (Source and Disassembly) trace\r\n/reset\treset trace";
}
KIT_EXPORT const char *GetExtensionDescription(void) { return "Code TRACE Interface"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 4; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "Code Trace Management for TEV\r\n"; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.00a (01 AUG 2002)"; }

KIT_EXPORT int CallExtension(const char *line) {
  if (!line) return 1;
  size_t word = strlen("ctrace");
  const char *p = strlen(line) >= word ? line + word : line + strlen(line);
  while (*p && ((unsigned char)*p <= 0x20 || (unsigned char)*p >= 0x7f)) p++;
  // Exact, case included, over each option's own length: the first wins.
  static const struct {
    const char *text;
    int offset;
  } options[] = {{"/start", CT_START},     {"/stop", CT_STOP},       {"/raw", CT_VIEWRAW}, {"/disa", CT_VIEWDISA},
                 {"/source", CT_VIEWSOURCE}, {"/mixed", CT_VIEWMIXED}, {"/reset", CT_RESET}};
  for (const auto &o : options)
    if (strncmp(p, o.text, strlen(o.text)) == 0) {
      command(o.offset);
      return 1;
    }
  if (*p) MessageBox(nullptr, (std::string("Unknown Option: ") + p).c_str(), "ctrace", MB_OK);
  else MessageBox(nullptr, "Missing Option", "ctrace", MB_OK);
  return 1;
}

KIT_EXPORT int CloseExtension(void) {
  if (!kitext.params) return 0;
  CloseTraceViews();
  // At exit: a recording still running stops, and its blocks go.
  if (vindar.stepcb) tev.UnRegisterCBFunction(vindar.stepcb);
  vindar.stepcb = nullptr;
  vindar.state = TRACE_IDLE;
  freerecording();
  return KitCloseExtension();
}
KIT_EXPORT LRESULT CALLBACK HookMenuProc(int code, WPARAM wp, LPARAM lp) { return KitHookMenuProc(code, wp, lp); }
KIT_EXPORT void MenuSelect(int id) { KitMenuSelect(id); }
