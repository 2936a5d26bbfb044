// The call tracking of a run at the line records it reaches: function
// starts, entries and exits, assembler routines, tail calls, the per-call
// timing, and the return a finish waits for.
#include <cstring>

#include "command/commands.h"
#include "command/events.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/runengine.h"
#include "command/runloop.h"
#include "model/callstack.h"
#include "model/hooks.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/util.h"
#include "formats/objfmt.h"

void pushtiming(FunctionRecord *f) {
  TimingNode *t = (TimingNode *)AllocNode(sizeof(TimingNode), f->timing);
  t->since = nowcycles();
  f->timing = t;
}

void poptiming(FunctionRecord *f) {
  TimingNode *t = (TimingNode *)f->timing;
  if (!t) return;
  uint32_t own = t->own, all = nowcycles() - t->since;
  if (!f->mincycles || f->mincycles > own) f->mincycles = own;
  if (!f->mincyclesall || f->mincyclesall > all) f->mincyclesall = all;
  if (own > f->maxcycles) f->maxcycles = own;
  if (all > f->maxcyclesall) f->maxcyclesall = all;
  f->timing = FreeNode(t, t->next);
}

static int trackfrom(LineRecord *record, int changes);

// finish: the function has returned when the PC stands at its return
// address with r1 back where it was at the call (a deeper activation of the
// same function returns there with r1 lower). The frames that returned go,
// also those whose exit left no record behind (assembler routines), and the
// caller takes the line at the return address. The return is a change of
// its own: when the caller's exit record lies there (its call was its last
// act), the caller is still in its epilogue and stays the newest frame for
// the stop, ending at the start of the next turn.
bool returned(uint32_t pc) {
  if (pc != runstop.finishpc || spreg() != runstop.finishsp) return false;
  runstop.finishing = false;
  runstop.end(StopReason::finished);
  runstate.pendexit[0] = 0;
  runstate.exitrec[0] = nullptr;
  while (CallFrame *top = dbgmodel.callstack[0]) {
    if (!top->entrysp || top->entrysp > runstop.finishsp) break;
    if (!callexit(0)) break;
  }
  if (LineRecord *r = dbgmodel.linelist ? lineat(pc) : nullptr) trackfrom(r, 1);
  return true;
}

// Assembler routines have no records for their entry and exit. One is
// entered when a call, or a tail call, from a tracked frame reaches its
// label; it has returned when a record outside it is reached with r1 back
// where it was at the call (a call out of it reaches a function start).
int routinecalls(LineRecord *record, int core) {
  int changes = 0;
  CallFrame *top = dbgmodel.callstack[core];
  if (top && isroutine(top->func) && record->func != top->func && !findkind(record, DK_START) &&
      coresp(core) >= top->entrysp && callexit(core))
    changes++;
  FunctionRecord *f = record->func;
  top = dbgmodel.callstack[core];
  if (!top || !isroutine(f) || !f->start || record->addr != f->start->addr) return changes;
  // Its own label reached again at the same r1: a loop, not a call.
  if (top->func == f && top->entrysp == coresp(core)) return changes;
  if (CallFrame *ended = tailframe(core)) {
    poptiming(ended->func);
    callexit(core);
  }
  // The label's line is reached with the entry: no turn reports it again.
  if (callenterfunc(f, core)) {
    f->calls++;
    changes++;
  }
  return changes;
}

void completependingexits(void) {
  for (int core = 0; core < 2; core++)
    if (runstate.pendexit[core] && tgtcoreready(core)) exitframe(core);
}

void completeexitrec(int core) {
  if (!runstate.exitrec[core]) return;
  runstate.exitrec[core] = nullptr;
  exitframe(core);
}

void resetifasked(void) {
  if (runstate.resetflags & 0x2) {
    runstate.resetflags &= ~0x2;
    resetregs();
  }
}

int exitframe(int core) {
  if (!tgthascore(core)) return 1;
  runstate.pendexit[core] = 0;
  // An exit without its call (the PC came into the function past its start)
  // leaves the tracked stack meaningless: stop by instructions, in the
  // disassembly.
  bool untracked = !dbgmodel.callstack[core] && !tgtnotrack();
  int popped = callexit(core);
  if (untracked) uinotify.showwindow(WINDOW_DISASSEMBLY, WINDOW_UNTRACKED);
  return popped;
}

namespace {

// A function start at r: the call it begins. Answers whether a frame was
// entered; false with *quit set when the debug tables are missing.
bool startcall(LineRecord *r, int core, bool *quit) {
  FunctionRecord *f = r->func;
  if (!f || !r->fname || !*r->fname) return false;
  // A tail call: the function that branched here has ended.
  if (CallFrame *ended = tailframe(core)) {
    poptiming(ended->func);
    callexit(core);
  }
  f->calls++;
  pushtiming(f);
  LineRecord *table = findtable(r->text, f->name);
  if (!table) {
    puterr("can't locate debug tables for: ", r->text, " ", f->name, nullptr);
    puterr(GetErrorText(MSG_STRIKE_ANY_KEY), nullptr);
    ExitDebugger(0);
    *quit = true;
    return false;
  }
  if (!callenter(table->addr, nullptr, core)) return false;
  framesetline(r, core);
  return true;
}

}  // namespace

// Whether the line record r only goes on with the line core 0's frame is
// on: the frame last reached a record of the same line and the same file,
// none of another line since (a call's lines are its own frame's).
static bool staysonline(const LineRecord *r) {
  if (!tgthascore(0) || tgtnotrack()) return false;
  const CallFrame *t = dbgmodel.callstack[0];
  const LineRecord *was = t ? t->line : nullptr;
  return was && was->kind == DK_LINE && was->line1 == r->line1 && was->func == r->func && !strcmp(was->text, r->text);
}

int trackcalls(LineRecord *record) { return trackfrom(record, 0); }

// The records at record's address, after the changes a caller already made
// there.
static int trackfrom(LineRecord *record, int changes) {
  if (!record) return 0;
  const int core = coreofaddr(record->addr);
  int entered = 0;
  uint32_t addr = record->addr;
  if (!findkind(record, DK_QUIT)) completeexitrec(core);
  changes += routinecalls(record, core);
  if (record->func && !record->func->on) {
    callenter(addr, record, core);
    return 1;
  }
  LineRecord *lastline = findkind(record, DK_LINE);
  for (LineRecord *r = record; r && r->addr == addr; r = r->next) {
    switch (r->kind) {
      case DK_START: {
        bool quit = false;
        if (startcall(r, core, &quit)) {
          changes++;
          entered = 1;
        }
        if (quit) return changes;
        break;
      }
      case DK_ENTRY:
        markframe(framebase(), core);
        break;
      case DK_LINE:
        if (r != lastline) break;
        runstate.entryline[core] = entered ? r : nullptr;
        if (core == 0) evstate.heldline = !entered && staysonline(r) ? r : nullptr;
        framesetline(r, core);
        changes++;
        break;
      case DK_QUIT:
        if (r->func) poptiming(r->func);
        if (changes && tgtcoreready(core)) {
          runstate.pendexit[core] = 1;
        } else if (!exitframe(core)) {
          changes++;
        }
        break;
      default:
        break;
    }
  }
  return changes;
}
