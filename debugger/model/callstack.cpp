// Call-stack tracking and the chronology stamps.
#include "model/callstack.h"

#include <cstdio>

#include "command/lookups.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/frame.h"
#include "model/hooks.h"
#include "model/target.h"
#include "toolchain/assembler/objfmt.h"
#include "views/viewsvc.h"

TrackState trackstate;

uint32_t framebase(void) { return trackstate.framebase; }
uint32_t spreg(void) { return getreg(2); }   // r1 of core 0

void clearrun(void) {
  runstate.steprepeat = 0;
  runstate.inrun = 0;
  trackstate.resync = 1;
}

LineRecord *stmtat(uint32_t addr) { return lineat(addr); }

// The first record of the kind at addr.
static LineRecord *kindat(uint32_t addr, uint8_t kind) {
  const LineGroup *g = lookupat(addr);
  for (LineRecord *r = g && g->addr == addr ? g->first : nullptr; r && r->addr == addr; r = r->next)
    if (r->kind == kind) return r;
  return nullptr;
}

// The frame offset of the arguments of the source function at the PC.
static int32_t argbase(void) {
  LineRecord *r = stmtat(getpc());
  if (!r || r->kind == DK_START || kindat(r->addr, DK_START)) return 0;
  FunctionRecord *f = r->func;
  if (!f || !f->start || f->name[0] == '.') return 0;
  for (LineRecord *e = f->start; e; e = e->next)
    if (e->kind == DK_ENTRY) return e->line2;
  return 0;
}

static uint32_t stamp(int core) { return cyclecount(0, core); }

// Closes the function's current activation slot and moves to the next one.
static void exitstamp(FunctionRecord *f, int core) {
  f->chronocur->exit[f->chronopos] = stamp(core);
  if (++f->chronopos == CHRONOSLOTS) {
    ChronologyBlock *b = (ChronologyBlock *)AllocNode(sizeof(ChronologyBlock), f->chronocur->next);
    f->chronocur->next = b;
    f->chronocur = b;
    f->chronopos = 0;
  }
}

static void entrystamp(FunctionRecord *f, int core) { f->chronocur->entry[f->chronopos] = stamp(core); }

static FunctionRecord *keyfunc(uint32_t key) {
  for (FuncKey *k = dbgmodel.funckeys; k; k = k->next)
    if (k->key == key) return k->func;
  return nullptr;
}

int callenter(uint32_t key, LineRecord *line, int core) {
  if (!tgthascore(core) || tgtnotrack()) return 0;
  FunctionRecord *f = line ? line->func : keyfunc(key);
  if (!f) return 0;
  LineRecord *e = f->entry;
  int32_t first = e ? e->line1 : 0, second = e ? e->line2 : 0;
  uint32_t sp = spreg(), fp;
  bool instart = line && kindat(line->addr, DK_START);
  CallFrame *top = dbgmodel.callstack[core];
  if (line && !instart) {
    fp = sp + (uint32_t)(first - second + argbase());
  } else {
    fp = sp + (uint32_t)(first - second);
    if (top && top->func == f && top->sp == sp) return 0;
  }
  if (runstate.stepover && f->name[0] != '.') runstate.calldepth++;
  if (trackstate.chronoon && top) exitstamp(top->func, core);
  CallFrame *c = (CallFrame *)AllocNode(sizeof(CallFrame), top);
  c->func = f;
  c->curline = f->firstline;
  c->locals = line && !instart;
  c->fp = fp;
  c->sp = sp;
  dbgmodel.callstack[core] = dbgmodel.curframe[core] = c;
  if (trackstate.chronoon) entrystamp(f, core);
  if (line) {
    LineRecord *l = kindat(line->addr, DK_LINE);
    framesetline(l ? l : line, core);
  }
  trackstate.framebase = sp - (uint32_t)(second - first);
  PushCallFrame(core);
  return 1;
}

int callexit(int core) {
  if (!tgthascore(core) || tgtnotrack()) return 0;
  CallFrame *c = dbgmodel.callstack[core];
  if (!c) {
    char n[16];
    snprintf(n, sizeof n, "%d", core);
    puterr(" EXITING non called function -> ", "Code Probably BROKEN", "TARGET = ", n, nullptr);
    puterr(GetErrorText(MSG_STRIKE_ANY_KEY), nullptr);
    return 0;
  }
  if (trackstate.exitpending[core] && spreg() == c->sp) return 0;
  if (runstate.stepover && c->func->name[0] != '.' && runstate.calldepth > 0) runstate.calldepth--;
  if (trackstate.chronoon) exitstamp(c->func, core);
  FreeNode(dbgmodel.lastpopped[core], nullptr);
  dbgmodel.lastpopped[core] = c;
  dbgmodel.callstack[core] = dbgmodel.curframe[core] = c->next;
  c->next = nullptr;
  if (trackstate.chronoon && dbgmodel.callstack[core]) entrystamp(dbgmodel.callstack[core]->func, core);
  PopCallFrame(core);
  return 1;
}

void markframe(uint32_t fp, int core) {
  if (!tgthascore(core) || tgtnotrack()) return;
  CallFrame *c = dbgmodel.callstack[core];
  if (!c) {
    puterr("Program EXECUTION PROBABLY BROKEN !LOCALS ", nullptr);
    return;
  }
  if (c->marks & 1) return;
  c->marks |= 1;
  c->locals = 1;
  c->fp = fp;
}

void framesetline(LineRecord *r, int core) {
  if (!tgthascore(core) || tgtnotrack()) return;
  CallFrame *t = dbgmodel.callstack[core];
  if (t && r) framemoveline(t, r);
}
