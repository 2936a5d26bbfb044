// The central refresh after every command and every stop: each core's main
// source pane moves to the PC and loads the file it needs, with the main
// title, the code memory windows, the stack window and the disassembly
// driven from the same position. Also the forgetting of the program model
// when it is freed, and the refresh a worker thread asks for.
#include <cstring>
#include <string>

#include "command/lookups.h"
#include "command/runstate.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/loader.h"
#include "model/scopes.h"
#include "model/target.h"
#include "views/search.h"
#include "command/commands.h"
#include "views/asmwin.h"
#include "frame/links.h"
#include "views/memwin.h"
#include "views/monwin.h"
#include "views/srcfile.h"
#include "views/srcview.h"
#include "views/varviews.h"
#include "views/viewsvc.h"

FileRecord *shownfile[2];
FileRecord *pcfile[2];
FunctionRecord *pcfunction[2];

void (*viewprobe)(const char *what, const char *text);

// An assembler source's line record stands for the one statement of its
// line: a PC past it (on a data word after the last instruction, say) lies
// on a line without a record of its own.
static bool pastasmline(uint32_t pc) {
  LineRecord *r = findline(pc);
  return r && r->addr != pc && r->text[0] && SourceFileKind(r->text) == SRC_ASM;
}

int PcHasLines(int core) {
  // The answer for one PC and one model stays: painting asks per paint.
  static uint32_t lastpc[2], lastepoch[2] = {~0u, ~0u};
  static int last[2];
  core = core ? 1 : 0;
  uint32_t pc = corepc(core);
  if (lastepoch[core] != dbgmodel.lineepoch || lastpc[core] != pc) {
    lastepoch[core] = dbgmodel.lineepoch;
    lastpc[core] = pc;
    last[core] = dbgmodel.linelist && infuncaddr(pc) && !pastasmline(pc);
  }
  return last[core];
}

void UpdateMainTitle(const char *file, const char *function, int line) {
  std::string t = "Tev";
  if (!loadstate.cancel) {
    t += ' ';
    if (loadstate.execname) {
      t += '(';
      t += loadstate.execname;
      t += ')';
      if (function && file) {
        t += "  ";
        if (strcmp(function, ".")) t += std::string(function) + "():";
        t += file;
        t += ':';
        t += std::to_string((unsigned)line);
        t += ' ';
      }
    }
  }
  mainlink.title(t.c_str());
}

void ClearSourcePane(HWND pane) {
  if (!pane) return;
  srcviews.shown = 0;
  // Blank already: a command that leaves the PC without a line (every
  // command before a program is loaded) repaints nothing.
  int low = 0, high = 0, hlow = 0, hhigh = 0;
  GetScrollRange(pane, SB_VERT, &low, &high);
  GetScrollRange(pane, SB_HORZ, &hlow, &hhigh);
  if (srcviews.blankpane == pane && !low && !high && !hlow && !hhigh) return;
  srcviews.blankpane = pane;
  SetScrollRange(pane, SB_VERT, 0, 0, TRUE);
  SetScrollRange(pane, SB_HORZ, 0, 0, TRUE);
  if (TextViewState *v = PaneState(pane)) v->scrolling = 0;
  InvalidateRect(pane, nullptr, TRUE);
}

void SetPaneFile(HWND pane, FileRecord *file, int line) {
  TextViewState *v = PaneState(pane);
  if (!v || !file) return;
  if (srcviews.blankpane == pane) srcviews.blankpane = nullptr;
  SetPaneText(v, nullptr);
  std::string found;
  SetPaneText(v, LoadFileRecordSource(file, 1, &found));
  v->filekind = (uint16_t)SourceFileKind(file->name);
  v->pcline = 0;
  v->name = file->name;
  SendMessage(pane, VM_LAYOUT, 0, line);
  SendMessage(pane, VM_UPDATESCROLL, 0, 0);
  InvalidateRect(pane, nullptr, TRUE);
}

namespace {

// The pane shows the file at the line: moved when it holds the file, else
// loaded.
void showposition(HWND pane, int core, FileRecord *file, int line) {
  if (!pane || !file) return;
  bool same = shownfile[core] == file && srcviews.shownepoch[core] == dbgmodel.lineepoch;
  if (same) {
    ShowViewLine(pane, line);
    if (srcviews.blankpane == pane) srcviews.blankpane = nullptr;
    if (!srcviews.shown) {
      SendMessage(pane, VM_UPDATESCROLL, 0, 0);
      InvalidateRect(pane, nullptr, TRUE);
    }
  } else {
    SetPaneFile(pane, file, line);
  }
  shownfile[core] = file;
  srcviews.shownepoch[core] = dbgmodel.lineepoch;
}

// What the source panes draw of a core beside their texts: the PC's place
// and frame, and the execution counts behind the coverage marks and
// figures. A command that changes none of it (a print, say) leaves the
// panes as they are.
uint64_t panestamp(int core) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t x) { h = (h ^ x) * 1099511628211ull; };
  mix(corepc(core));
  mix(dbgmodel.lineepoch);
  mix(runstate.running);
  if (CallFrame *f = dbgmodel.curframe[core]) {
    mix((uintptr_t)f);
    mix((uintptr_t)f->line);
    mix(f->curline);
    mix(f->curcol);
    mix(f->endcol);
  }
  for (uint32_t *counter : {tgtstate.time, tgtstate.nbins})
    mix(counter ? *counter : 0);
  // Only the counts of the lines a pane shows: a walk of every line record
  // after every command costs more than the repaint it saves in a large
  // program.
  for (HWND pane : TextPanes()) {
    TextViewState *v = PaneState(pane);
    if (!v || !(v->kind & VIEW_SOURCE) || v->addrcol ||
        (v->colmode != COLS_ICONIC && v->colmode != COLS_TIMING && v->colmode != COLS_EXECUTIONS))
      continue;
    FileRecord *file = v->name.empty() ? nullptr : findfile(v->name.c_str());
    mix((uintptr_t)pane);
    mix((uintptr_t)file);
    mix((uint64_t)v->topline);
    if (file)
      for (int line = v->topline + 1; line <= v->topline + v->vislines + 1; line++) {
        LineRecord *r = GetLineMatch(file, line);
        mix(r ? r->count : ~0ull);
        mix(r ? r->cycles : 0);
      }
  }
  return h;
}

bool panesmoved(int core) {
  uint64_t now = panestamp(core);
  if (srcviews.painted[core] && srcviews.stamp[core] == now) return false;
  srcviews.stamp[core] = now;
  srcviews.painted[core] = true;
  return true;
}

// The refresh opens the disassembly window by itself where the PC has no
// source to show, unless a session closed it at this very stop.
void opendisassembly(void) {
  const auto &h = srcviews.asmhold;
  if (h.on && h.pc == corepc(0) && h.epoch == dbgmodel.lineepoch && h.run == runstate.runsended) return;
  srcviews.asmhold.on = false;
  if (!viewflags.asmwinon) ShowDisassemblyWindow(1);
}

}  // namespace

void HoldDisassemblyClosed(void) { srcviews.asmhold = {true, corepc(0), dbgmodel.lineepoch, runstate.runsended}; }

void RefreshCorePane(int core) {
  core = core ? 1 : 0;
  HWND pane = srcviews.mainpane[core];
  uint32_t pc = corepc(core);
  int lines = PcHasLines(core);
  if (core == 0) viewflags.pcoutside = !lines;
  CallFrame *frame = dbgmodel.curframe[core];
  if (!lines) {
    // A frame whose function the PC left names no line for it either.
    if (!frame || infuncaddr(pc)) UpdateMainTitle(nullptr, nullptr, 0);
    opendisassembly();
    // A run or step that ended where no line record is: the disassembly
    // shows where the PC is and comes to the front. Once per run: the user
    // may put another window in front meanwhile; a load is no run.
    if (core == 0 && srcviews.raisedrun != runstate.runsended && pastasmline(pc)) RaiseDisassemblyWindow();
    if (core == 0) srcviews.raisedrun = runstate.runsended;
    ClearSourcePane(pane);
    if (core == 0) RefreshDisassemblyWindow();
    return;
  }
  if (core == 0) srcviews.raisedrun = runstate.runsended;
  FileRecord *file = nullptr;
  FunctionRecord *func = nullptr;
  int line = 0;
  if (!frame) {
    opendisassembly();
    if (core == 0) RefreshDisassemblyWindow();
    LineRecord *r = findline(pc);
    if (!r || !r->func) return;
    func = r->func;
    file = func->file;
    line = r->line1;
  } else {
    // The stack window follows a new newest frame.
    if (frame == dbgmodel.callstack[core] &&
        (srcviews.stackframe[core] != frame || srcviews.stackepoch[core] != dbgmodel.lineepoch)) {
      srcviews.stackframe[core] = frame;
      srcviews.stackepoch[core] = dbgmodel.lineepoch;
      UpdateStackWindow(1);
    }
    func = frame->func;
    if (!func) return;
    file = func->file;
    // Code of an included file: the current source names the file.
    if (frame->line && frame->line->text[0] && file && strcmp(frame->line->text, file->name))
      if (FileRecord *inc = findfile(frame->line->text)) file = inc;
    line = (int)frame->curline;
  }
  if (!file) return;
  showposition(pane, core, file, line);
  srcviews.shown = 1;
  pcfunction[core] = func;
  pcfile[core] = file;
  if (panesmoved(core)) RepaintPanes();
  UpdateMainTitle(file->name, func->name, line);
  // Both disassembly panes follow their cores from core 0's refresh.
  if (viewflags.asmwinon && core == 0 && frame) RefreshDisassemblyWindow();
}

void UpdateViews(void) {
  if (viewprobe) viewprobe("update", "");
  // A run on another thread asks the GUI thread to refresh: no view is
  // touched from the worker.
  if (srcviews.guithread && GetCurrentThreadId() != srcviews.guithread) {
    if (HWND pane = srcviews.mainpane[0]) PostMessage(pane, SV_REFRESH, 0, 0);
    return;
  }
  RefreshCorePane(0);
  if (tgtstate.corefeat & 0x20) RefreshCorePane(1);
  TevCodeMemUpdate(0);
  UpdateVariableWindows();
}

void RefreshAfterTargetEdit(HWND edited) {
  RefreshOtherMemoryWindows(edited);
  for (int core = 0; core < 2; core++)
    if (HWND pane = DisassemblyPane(core))
      if (DisassemblyViewState *s = DisassemblyState(pane)) {
        BuildDisassemblyLines(pane, s->top, 1);
        InvalidateRect(pane, nullptr, FALSE);
      }
  if (viewflags.regwinon) refreshregs();
  UpdateVariableWindows();
  UpdateMonitorItems();
}

void ProgramModelFreed(void) {
  // No variable item may keep a record of the model that goes.
  CloseVariablesWindows();
  ForgetScopeVariables();
  for (int core = 0; core < 2; core++) {
    shownfile[core] = nullptr;
    pcfile[core] = nullptr;
    pcfunction[core] = nullptr;
    srcviews.snap[core].valid = 0;
    srcviews.stackframe[core] = nullptr;
    srcviews.painted[core] = false;
  }
}


