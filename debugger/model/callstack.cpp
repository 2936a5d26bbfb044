// Call-stack tracking and the chronology stamps.
#include "model/callstack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/lookup.h"
#include "model/sink.h"
#include "model/hooks.h"
#include "model/target.h"
#include "model/targethost.h"
#include "sim/decode.h"
#include "formats/objfmt.h"

TrackState trackstate;

uint32_t framebase(void) { return trackstate.framebase; }
uint32_t spreg(void) { return getreg(2); }   // r1 of core 0

LineRecord *stmtat(uint32_t addr) { return modellookup.lineat(addr); }

uint32_t coresp(int core) { return getreg(2 | (core ? REG_CORE1 : 0)); }

CallFrame *tailframe(int core) {
  CallFrame *top = dbgmodel.callstack[core];
  if (!top || !top->func || top->func->name[0] == '.' || !top->retaddr) return nullptr;
  if (coresp(core) != top->entrysp || getreg(REG_LR | (core ? REG_CORE1 : 0)) != top->retaddr) return nullptr;
  return top;
}

// The first record of the kind at addr.
static LineRecord *kindat(uint32_t addr, uint8_t kind) {
  const LineGroup *g = modellookup.lookupat(addr);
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

static int enter(FunctionRecord *f, LineRecord *line, int core);

int callenter(uint32_t key, LineRecord *line, int core) {
  if (!tgthascore(core) || tgtnotrack()) return 0;
  return enter(line ? line->func : keyfunc(key), line, core);
}

int callenterfunc(FunctionRecord *f, int core) {
  if (!tgthascore(core) || tgtnotrack()) return 0;
  return enter(f, nullptr, core);
}

int isroutine(const FunctionRecord *f) {
  return f && f->file && kindasm(f->file->kind) && f->name && f->name[0] &&
         f->name[0] != '.';
}

static int enter(FunctionRecord *f, LineRecord *line, int core) {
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
  if (trackstate.chronoon && top) exitstamp(top->func, core);
  // The registers a call need not keep no longer hold the caller's values.
  if (top) top->marks |= FRAME_CALLED;
  CallFrame *c = (CallFrame *)AllocNode(sizeof(CallFrame), top);
  c->func = f;
  c->curline = f->firstline;
  c->locals = line && !instart;
  c->fp = fp;
  c->sp = sp;
  if (!line || instart) {
    c->entrysp = coresp(core);
    c->retaddr = getreg(REG_LR | (core ? REG_CORE1 : 0));
  }
  dbgmodel.callstack[core] = dbgmodel.curframe[core] = c;
  if (trackstate.chronoon) entrystamp(f, core);
  if (line) {
    LineRecord *l = kindat(line->addr, DK_LINE);
    framesetline(l ? l : line, core);
  }
  trackstate.framebase = sp - (uint32_t)(second - first);
  modellookup.framepushed(core, f->name[0] != '.');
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
  if (trackstate.chronoon) exitstamp(c->func, core);
  FreeNode(dbgmodel.lastpopped[core], nullptr);
  dbgmodel.lastpopped[core] = c;
  dbgmodel.callstack[core] = dbgmodel.curframe[core] = c->next;
  c->next = nullptr;
  if (trackstate.chronoon && dbgmodel.callstack[core]) entrystamp(dbgmodel.callstack[core]->func, core);
  modellookup.framepopped(core, c->func->name[0] != '.');
  return 1;
}

void markframe(uint32_t fp, int core) {
  if (!tgthascore(core) || tgtnotrack()) return;
  CallFrame *c = dbgmodel.callstack[core];
  if (!c) {
    puterr("Program EXECUTION PROBABLY BROKEN !LOCALS ", nullptr);
    return;
  }
  if (c->marks & FRAME_LOCALS) return;
  c->marks |= FRAME_LOCALS;
  c->locals = 1;
  c->fp = fp;
}

void framesetline(LineRecord *r, int core) {
  if (!tgthascore(core) || tgtnotrack()) return;
  CallFrame *t = dbgmodel.callstack[core];
  if (t && r) framemoveline(t, r);
}

// ---------------------------------------------------------------------------
// Registers saved by the frames.

namespace {

// What a function's prologue saves: per general register the offset of its
// save slot from r1 at the entry, and the address of the store (0: not
// saved).
struct Saves {
  int32_t slot[32];
  uint32_t at[32];
};

// A register operand "rN", or -1.
int gprof(const char *t) {
  if (t[0] != 'r' || t[1] < '0' || t[1] > '9') return -1;
  char *end;
  long n = strtol(t + 1, &end, 10);
  return *end || n > 31 ? -1 : (int)n;
}

// A memory operand "D(rA)": the displacement and the base register, or -1.
int memof(const char *t, int32_t *disp) {
  char *end;
  *disp = (int32_t)strtol(t, &end, 0);
  if (end == t || *end != '(') return -1;
  const char *close = strchr(end, ')');
  if (!close || close[1]) return -1;
  std::string reg(end + 1, (size_t)(close - end - 1));
  return gprof(reg.c_str());
}

// Reads the prologue from the function's first instruction: the stack
// adjustments (stwu r1, addi and subi of r1) and the stores of r13 to r31
// relative to r1 (stmw, stw; the VLE forms alike), up to the first branch,
// another write of r1, or the end of the function.
Saves readsaves(uint32_t start, uint32_t end) {
  Saves sv{};
  uint8_t check = *targethost.checkon;
  *targethost.checkon = 0;
  watchchanged();
  int32_t delta = 0;
  uint32_t a = start;
  for (int n = 0; n < 32 && (!end || a < end); n++) {
    char text[DECTEXTSIZE];
    int len = decode(a, DEC_TEXT, text);
    if (len != 2 && len != 4) break;
    // The mnemonic without its VLE prefix, then the operands.
    char *p = text;
    while (*p == ' ') p++;
    char *op = p;
    while (*p && *p != ' ') p++;
    if (*p) *p++ = 0;
    if (!strncmp(op, "se_", 3)) op += 3;
    else if (!strncmp(op, "e_", 2)) op += 2;
    std::vector<std::string> args;
    for (char *q = p; *q;) {
      while (*q == ' ') q++;
      char *comma = strchr(q, ',');
      std::string arg = comma ? std::string(q, (size_t)(comma - q)) : std::string(q);
      while (!arg.empty() && arg.back() == ' ') arg.pop_back();
      if (!arg.empty()) args.push_back(arg);
      if (!comma) break;
      q = comma + 1;
    }
    if (op[0] == 'b' || !strcmp(op, "rfi") || !strcmp(op, "sc")) break;
    int rt = args.empty() ? -1 : gprof(args[0].c_str());
    int32_t d = 0;
    int base = args.size() == 2 ? memof(args[1].c_str(), &d) : -1;
    if ((!strcmp(op, "stmw") || !strcmp(op, "stw")) && base == 1 && rt >= 13) {
      int last = op[3] == 'w' ? 31 : rt;
      for (int k = rt; k <= last; k++)
        if (!sv.at[k]) {
          sv.slot[k] = delta + d + 4 * (k - rt);
          sv.at[k] = a;
        }
    } else if (!strcmp(op, "stwu") && base == 1 && rt == 1) {
      delta += d;
    } else if (rt == 1) {
      // addi r1,r1,D (or the two-operand forms), subi likewise.
      bool add = !strcmp(op, "addi") || !strcmp(op, "add16i") || !strcmp(op, "add2i.");
      bool sub = !strcmp(op, "subi");
      const std::string &imm = args.back();
      char *e;
      long v = strtol(imm.c_str(), &e, 0);
      bool fromr1 = args.size() == 2 || (args.size() == 3 && gprof(args[1].c_str()) == 1);
      if ((add || sub) && fromr1 && *e == 0)
        delta += sub ? -(int32_t)v : (int32_t)v;
      else
        break;
    }
    a += (uint32_t)len;
  }
  *targethost.checkon = check;
  watchchanged();
  return sv;
}

struct SaveCache {
  uint32_t epoch = ~0u;
  std::unordered_map<uint32_t, Saves> byaddr;
};
SaveCache savecache;

const Saves &savesof(const FunctionRecord *f) {
  if (savecache.epoch != dbgmodel.lineepoch) {
    savecache.byaddr.clear();
    savecache.epoch = dbgmodel.lineepoch;
  }
  uint32_t start = f->start->addr;
  auto it = savecache.byaddr.find(start);
  if (it == savecache.byaddr.end())
    it = savecache.byaddr.emplace(start, readsaves(start, f->end ? f->end->addr : 0)).first;
  return it->second;
}

}  // namespace

uint32_t savedslot(const CallFrame *frame, int gpr) {
  if (!frame || gpr < 13 || gpr > 31) return 0;
  for (int core = 0; core < 2; core++) {
    // The frames newer than this one, newest first.
    std::vector<const CallFrame *> newer;
    const CallFrame *c = dbgmodel.callstack[core];
    for (; c && c != frame; c = c->next) newer.push_back(c);
    if (!c) continue;
    // The oldest of them that saved the register keeps this frame's value:
    // those between left it alone. A frame has run its prologue's store
    // when the PC it stands at (the return address of the frame above it,
    // the core's PC for the newest) lies beyond it.
    for (size_t i = newer.size(); i-- > 0;) {
      const CallFrame *n = newer[i];
      if (!n->func || !n->func->start || !n->entrysp) continue;
      const Saves &sv = savesof(n->func);
      if (!sv.at[gpr]) continue;
      uint32_t pc = i ? newer[i - 1]->retaddr : corepc(core);
      if (pc && (pc <= sv.at[gpr] || pc < n->func->start->addr)) continue;
      return n->entrysp + (uint32_t)sv.slot[gpr];
    }
    return 0;
  }
  return 0;
}

void setchronology(int on) { trackstate.chronoon = on; }
