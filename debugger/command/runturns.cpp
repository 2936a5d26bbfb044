// The turns of a run: one instruction (stepinstr) or up to the next source
// line (runline), each instruction with its duties around it, and the two
// fast paths of a go that run many instructions in one stretch when no duty
// objects.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "command/commands.h"
#include "command/engine.h"
#include "command/eventindex.h"
#include "command/events.h"
#include "command/gostops.h"
#include "command/linesteps.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/runengine.h"
#include "command/runloop.h"
#include "model/callbacks.h"
#include "model/callstack.h"
#include "api/contract/hookmask.h"
#include "model/hooks.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/util.h"
#include "formats/objfmt.h"
#include "sim/decode.h"
#include "sim/fastexec.h"
#include "winapi.h"

namespace {

// The address ranges of the functions and the addresses that carry records,
// for "does the PC lie in known code" once per turn.
struct CodeIndex {
  struct Range {
    uint32_t start, end;
  };
  std::vector<Range> funcranges;
  std::vector<uint32_t> recaddrs;
  size_t hint;   // the last address found: a run mostly goes straight on

  CodeIndex() { reset(); }
  void reset() {
    funcranges.clear();
    recaddrs.clear();
    hint = 0;
  }
} codeindex;

// The message queue is looked at when something was queued since the last
// look (Escape and the Stop button end a run after the current instruction),
// and every PUMPEVERY instructions besides, for what comes by itself
// (timers); the rest of the time it costs one read of a counter. A message
// may have changed the events.
enum { PUMPEVERY = 16384 };

// What the turns keep from one instruction to the next.
struct TurnState {
  unsigned pumpdue;           // instructions to the next look at the queue
  ULONGLONG queueseen;        // the queue's change count at the last look
  bool arrivalcounted;        // see takebackarrival
  // The data events' matcher while a stretch tests the span their places
  // cover, and that span.
  void (*eventmatcher)(uint32_t addr, uint32_t size, int access);
  uint32_t datalow;
  uint64_t dataspan;

  TurnState() { reset(); }
  void reset() {
    pumpdue = 1;
    queueseen = 0;
    arrivalcounted = false;
    eventmatcher = nullptr;
    datalow = 0;
    dataspan = 0;
  }
} turn;

// An instruction without a table row ends the run with the PC left on it.
void onillegal(int, uint32_t, uint32_t addr) {
  if (runstop.illegal()) return;
  runstop.reason = StopReason::illegal;
  runstop.addr = addr;
  stopreq.stopflag = 1;
}

void buildcodeindex(void) {
  CodeIndex &x = codeindex;
  x.funcranges.clear();
  x.recaddrs.clear();
  uint32_t start = 0;
  bool in = false;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    if (r->kind != DK_FILE && (x.recaddrs.empty() || x.recaddrs.back() != r->addr)) x.recaddrs.push_back(r->addr);
    if (r->kind == DK_START) {
      start = r->addr;
      in = true;
    } else if (r->kind == DK_ENDFN && in) {
      x.funcranges.push_back({start, r->addr});
      in = false;
    }
  }
  std::sort(x.funcranges.begin(), x.funcranges.end(),
            [](const CodeIndex::Range &a, const CodeIndex::Range &b) { return a.start < b.start; });
}

// Whether pc carries records: the address after the last one found answers
// without a search.
bool hasrecords(uint32_t pc) {
  CodeIndex &x = codeindex;
  size_t n = x.recaddrs.size();
  if (x.hint < n && x.recaddrs[x.hint] == pc) return true;
  if (x.hint + 1 < n && x.recaddrs[x.hint + 1] == pc) return ++x.hint, true;
  auto it = std::lower_bound(x.recaddrs.begin(), x.recaddrs.end(), pc);
  if (it == x.recaddrs.end() || *it != pc) return false;
  x.hint = (size_t)(it - x.recaddrs.begin());
  return true;
}

// The instruction counter (".nbins", "Instr.:") counts executed instructions:
// a taken branch costs more cycles than one, but is one instruction.
inline void countexecuted(uint32_t n) {
  if (tgtstate.nbins) *tgtstate.nbins += n;
}

inline void pump(void) {
  ULONGLONG changes = QueueChangeCount();
  if (--turn.pumpdue && changes == turn.queueseen) return;
  turn.pumpdue = PUMPEVERY;
  turn.queueseen = changes;
  if (uinotify.pump()) buildeventindex();
}

// tigo: the register text (empty without a registers window), four blanks
// and the instruction just executed.
void traceinstr(uint32_t pc) {
  runstate.lastcycles[0] = nowcycles() - runstate.startcycles[0];
  char regs[512] = "";
  if (uinotify.shown(WINDOW_REGISTERS)) regdump(regs);
  char text[DECTEXTSIZE];
  // Reading the instruction for its text is no data access of the target.
  uint8_t check = engstate.checkon;
  engstate.checkon = 0;
  watchchanged();
  decode(pc, DEC_TEXT, text);
  engstate.checkon = check;
  watchchanged();
  putmsg(regs, "    ", text, "\n", nullptr);
  if (uinotify.shown(WINDOW_REGISTERS)) refreshregs();
}

// The cycles of instructions run in the top frame's function.
inline void bookframe(uint32_t spent) {
  if (CallFrame *top = dbgmodel.callstack[0])
    if (FunctionRecord *f = top->func) {
      f->cycles += spent;
      if (TimingNode *t = (TimingNode *)f->timing) t->own += spent;
    }
}

// ---- What each instruction may need, and the fast paths.
//
// The fast paths a go may take in place of one instruction at a time: a
// stretch of instructions without line records, and one over line records.
enum FastPath : unsigned { FAST_STRETCH = 1, FAST_LINES = 2 };

// The duties of a turn that the one-instruction-at-a-time path does and a
// fast path may skip: each row says when it is wanted and which fast paths
// take care of it themselves (or need not). A row that names none objects
// to every fast path, so a duty added here is safe before anyone has made a
// fast path do it; a fast path runs only when no wanted duty objects.
enum Duty {
  LINESTATS,      // the line statistics and the frame's line at each record
  COUNTED,        // a counted turn, or a go with a repeat count (not inside a call stepped over)
  INSTRSTEP,      // each turn one instruction
  STEPOVER,       // ostep and finish count only the starting frame's lines (see overcall)
  ANIMATING,
  TRACECALLS,     // tgo: the lines reached are printed
  TRACEINSTR,     // tigo: every instruction is printed
  EXITREC,        // an exit an instruction step stopped on waits
  PENDEXIT,       // a function exit waits for its return
  RESETREGS,      // the registers are reset before the next instruction
  CALLBACKS,      // the per-step callbacks of extensions
  MEMHOOKS,       // the memory hooks of extensions may ask to stop
  ENGINEBREAKS,   // the line-mode engine's break check
  TIMEBREAK,      // the time break
  SECONDCORE,     // the second core's frames
  LABELEVENTS,    // label events: the query at every instruction
  VALUEEVENTS,    // value-change events: a look at the end of every turn
  VALUESTEPS,     // and in a program without C source lines a look after each
                  // instruction of code without line records (hascsource)
  ROUTINEFRAME,   // an assembler routine's frame ends by r1 at any record
  FINISH,         // finish looks for the return at every turn
  NDUTIES
};

// Inside a call that ostep or finish steps over, the turns are not counted:
// each ends where a go's turn ends, and the one-by-one path would only do
// for every line what a go over the lines does. The frames pushed and
// popped on the way (calldepth) say when the call has returned, recursion
// included; events, watchpoints and the other duties stop it as they stop
// a go.
inline bool overcall(void) { return runstate.plan.stepover && runstate.calldepth > 0; }

// Whether the program has C source lines. A go through code without line
// records ends no turn, so a value changed there is looked at where the
// run reaches a line: with C source lines that is the next line of the
// source, where a debug build's user looks for it; without any (C built
// without debug information) the run may never reach one, so each
// instruction of such code is looked after instead, or a go would run
// past every change.
static bool hascsource(void) {
  static uint32_t epoch = ~0u;
  static const FileRecord *chain;
  static bool has;
  if (epoch != dbgmodel.lineepoch || chain != dbgmodel.filechain) {
    epoch = dbgmodel.lineepoch;
    chain = dbgmodel.filechain;
    has = false;
    for (const FileRecord *f = chain; f && !has; f = f->next) has = !kindasm(f->kind);
  }
  return has;
}

struct DutyRow {
  Duty duty;
  unsigned doneby;   // the fast paths that take care of it
  bool (*wanted)(void);
};

constexpr DutyRow duties[] = {
    {LINESTATS, FAST_LINES, [] { return dbgmodel.linelist != nullptr; }},
    {COUNTED, FAST_STRETCH, [] { return (!runstate.plan.rungo || runstate.plan.countsteps) && !overcall(); }},
    {INSTRSTEP, FAST_STRETCH, [] { return runstate.plan.instrstep != 0; }},
    {STEPOVER, FAST_STRETCH, [] { return runstate.plan.stepover && !overcall(); }},
    {ANIMATING, FAST_STRETCH, [] { return runstate.plan.animating != 0; }},
    {TRACECALLS, FAST_STRETCH, [] { return runstate.plan.tracecalls != 0; }},
    {TRACEINSTR, 0, [] { return runstate.plan.traceinstr != 0; }},
    {EXITREC, FAST_STRETCH, [] { return runstate.exitrec[0] != nullptr; }},
    {PENDEXIT, FAST_STRETCH, [] { return runstate.pendexit[0] || runstate.pendexit[1]; }},
    {RESETREGS, FAST_STRETCH, [] { return (runstate.resetflags & 0x2) != 0; }},
    {CALLBACKS, 0, [] { return extstate.cbfuncs != nullptr; }},
    {MEMHOOKS, FAST_STRETCH, [] { return extstate.memhooks != nullptr; }},
    {ENGINEBREAKS, 0, [] { return engstate.brklist != nullptr; }},
    {TIMEBREAK, 0, [] { return tgtstate.btime != 0; }},
    {SECONDCORE, FAST_STRETCH, [] { return tgtstate.corefeat != 0; }},
    {LABELEVENTS, 0, [] { return evindex.queryall; }},
    {VALUEEVENTS, FAST_STRETCH, [] { return evindex.turnchecks; }},
    {VALUESTEPS, 0, [] { return evindex.turnchecks && !hascsource(); }},
    {ROUTINEFRAME, FAST_STRETCH,
     [] { return dbgmodel.callstack[0] != nullptr && isroutine(dbgmodel.callstack[0]->func); }},
    {FINISH, 0, [] { return runstop.finishing; }},
};
static_assert(std::size(duties) == NDUTIES, "every duty has its row");

constexpr bool rowsinorder(void) {
  for (size_t i = 0; i < std::size(duties); i++)
    if (duties[i].duty != (Duty)i) return false;
  return true;
}
static_assert(rowsinorder(), "the rows follow the duties' order");

inline bool wanted(Duty d) { return duties[d].wanted(); }

// Whether a wanted duty objects to the fast path: the rows are asked in
// order, each only where it objects, all inline.
template <size_t... I>
inline bool objected(unsigned path, std::index_sequence<I...>) {
  return (... || (!(duties[I].doneby & path) && duties[I].wanted()));
}
inline bool objected(unsigned path) { return objected(path, std::make_index_sequence<std::size(duties)>()); }

// Whether the instructions of a go may run in one stretch, and over line
// records in one stretch.
inline bool stretchable(void) { return !objected(FAST_STRETCH); }
inline bool linestretchable(void) { return dbgmodel.linelist && !objected(FAST_LINES); }

// Executes the instruction at core 0's PC with everything around it: the
// engine's break check, the per-step callbacks and the cycle books (execone
// looks at the message queue first). Nothing here allocates.
inline void execpumped(void) {
  uint32_t pc = getpc();
  // Without breaks or a time break the check answers nothing.
  if (wanted(ENGINEBREAKS) || wanted(TIMEBREAK)) brkcheck(pc, 5);
  uint32_t before = nowcycles();
  // The fetch's first byte is not a data access.
  engstate.fetchskip = 1;
  decode(pc, DEC_EXEC, nullptr);
  if (runstop.illegal()) return;
  CallCBFunctions();
  // Without line records there is nothing to book or look up.
  if (wanted(LINESTATS)) linestats(pc, before);
  if (wanted(TRACEINSTR)) traceinstr(pc);
  bookframe(nowcycles() - before);
  countexecuted(1);
}

inline void execone(void) {
  pump();
  execpumped();
}

// ---- The stretches.
//
// The data accesses of a stretch go first through a test of the span that
// the data events' places cover: the events' matcher looks only at what
// falls inside (it would find nothing elsewhere). Without memory hooks
// nothing but the stretch's instructions runs meanwhile, so the events stay
// as they were.
void spanmatch(uint32_t addr, uint32_t size, int access) {
  if (addr - turn.datalow < turn.dataspan) turn.eventmatcher(addr, size, access);
}

// The hooks that only show what their bytes hold (HOOK_SHOWN: a panel's
// display item) stay out of the span: their bytes as the stretch began,
// and at its end each hook whose bytes changed is called once, as after a
// write of them.
enum { SHOWNMOST = 64 };
struct ShownHook {
  const MemHookNode *hook;
  uint32_t start, end;
  uint8_t bytes[SHOWNMOST];
};
std::vector<ShownHook> shownhooks;

bool onlyshows(const MemHookNode *h) {
  const uint32_t shown = HOOK_SHOWN, write = HOOK_WRITE, read = HOOK_READ;
  return (h->mask & (shown | write | read)) == (shown | write) && h->end > h->start &&
         h->end - h->start <= SHOWNMOST;
}

// Whether a hook noted at the stretch's start is still a node of the list:
// a hook called inside the stretch may have unregistered it, and the walk
// of a later call freed it.
bool stilllisted(const MemHookNode *h) {
  for (const MemHookNode *n = extstate.memhooks; n; n = n->next)
    if (n == h) return !n->removed;
  return false;
}

void callshownhooks(void) {
  for (const ShownHook &s : shownhooks) {
    const MemHookNode *h = s.hook;
    if (!stilllisted(h) || !onlyshows(h) || h->start != s.start || h->end != s.end) continue;
    uint8_t now[SHOWNMOST];
    getbytes(now, h->start, h->end - h->start);
    if (memcmp(now, s.bytes, h->end - h->start) == 0) continue;
    h->callback(h->start, (int)std::min<uint32_t>(h->end - h->start, 4), HOOK_WRITE, h->param);
  }
  shownhooks.clear();
}

// Installs the span test for a stretch; answers the matcher to restore.
// hooked tells whether a hook may be called inside the stretch.
void (*spanmatcher(bool *hooked))(uint32_t, uint32_t, int) {
  void (*installed)(uint32_t, uint32_t, int) = dataeventmatcher;
  shownhooks.clear();
  *hooked = false;
  if (!installed && !extstate.memhooks) return installed;
  uint64_t low = UINT64_MAX, high = 0;
  // The memory hooks' ranges (a display item's byte, say) join the span, so
  // that a hook costs what a watchpoint costs: an access that reaches into
  // one (with HOOK_OVERLAP) begins at most 7 bytes before it.
  for (const MemHookNode *h = extstate.memhooks; h; h = h->next) {
    if (h->removed) continue;
    if (onlyshows(h)) {
      shownhooks.push_back({h, h->start, h->end, {}});
      getbytes(shownhooks.back().bytes, h->start, h->end - h->start);
      continue;
    }
    *hooked = true;
    if (h->start == h->end) return installed;   // every address
    const uint64_t start = h->start, end = h->end > h->start ? h->end : (uint64_t)1 << 32;
    low = std::min(low, h->mask & HOOK_OVERLAP ? start - std::min<uint64_t>(start, 7) : start);
    high = std::max(high, end);
  }
  // A data event sees every access that reaches its object: one that begins
  // up to 7 bytes before it too.
  for (EventRecord *ev : evindex.dataevents) {
    const ValueNode *node = (const ValueNode *)ev->object;
    uint64_t start = nodeaddr(node);
    low = std::min(low, start - std::min<uint64_t>(start, 7));
    high = std::max(high, start + std::max<uint32_t>(nodesize(node), 1));
  }
  // Without data events an access finds nothing to match.
  if (low > high) {
    dataeventmatcher = nullptr;
    watchchanged();
    // Only hooks that show values: no access calls the host.
    if (simmem.watch == SIMWATCH_DATA) {
      simmem.spanlow = simmem.spansize = 0;
      simmem.watch |= SIMWATCH_SPAN;
    }
    return installed;
  }
  turn.eventmatcher = installed;
  turn.datalow = low > high ? 0 : (uint32_t)low;
  turn.dataspan = low > high ? 0 : high - low;
  if (installed) dataeventmatcher = spanmatch;
  watchchanged();
  // The simulator keeps the accesses outside the span to itself: spanmatch
  // would find nothing there.
  if (!evstate.dataevhit && turn.dataspan < UINT32_MAX) {
    simmem.spanlow = turn.datalow;
    simmem.spansize = (uint32_t)turn.dataspan;
    if (simmem.watch == SIMWATCH_DATA) simmem.watch |= SIMWATCH_SPAN;
  }
  return installed;
}

// After a stretch: the matcher it found, every access seen again, and the
// hooks that show values told of their bytes' changes.
void spanrestore(void (*matcher)(uint32_t, uint32_t, int)) {
  simmem.watch &= (uint8_t)~SIMWATCH_SPAN;
  dataeventmatcher = matcher;
  watchchanged();
  callshownhooks();
}

// After a stretch of n instructions: the pump's count (the pump before it
// counted the first) and the cycles of the top frame.
void stretchdone(uint32_t n, uint32_t spent) {
  countexecuted(n);
  turn.pumpdue = n ? turn.pumpdue - (n - 1) : turn.pumpdue;
  if (turn.pumpdue == 0) turn.pumpdue = 1;
  bookframe(spent);
}

// Runs up to count instructions, up to an address where an event may hit
// (the simulator's look addresses), a data event hit or a stop request
// (EventStop, gostops.h: on its own, the loop keeps what it counts in
// registers).
template <bool Hooked>
__attribute__((noinline)) uint32_t runevents(uint32_t count) {
  return runkeptwhile<true, true>(count, EventStop<Hooked>{});
}

// A stretch starts with the pump like execone; when that brings a stop
// request or a change that rules the stretch out, the instruction runs on
// its own (the turn goes on from its new PC: returning without one would
// have the PC's records taken again).
__attribute__((noinline)) void runstretch(void) {
  pump();
  if (stopreq.stopflag || !stretchable()) return execpumped();
  uint32_t before = nowcycles();
  bool hooked;
  void (*matcher)(uint32_t, uint32_t, int) = spanmatcher(&hooked);
  lookatevents();
  uint32_t n = hooked ? runevents<true>(turn.pumpdue) : runevents<false>(turn.pumpdue);
  spanrestore(matcher);
  stretchdone(n, nowcycles() - before);
}

// A go over line records in one stretch (see linesteps.cpp), up to the next
// look at the message queue.
__attribute__((noinline)) void runlines(void) {
  pump();
  if (stopreq.stopflag || !linestretchable()) return execpumped();
  // Nothing in the stretch changes the frames or whether they are tracked.
  CallFrame *top = tgthascore(0) && !tgtnotrack() ? dbgmodel.callstack[0] : nullptr;
  // A frame without a line end takes the end of the next line reached: that
  // move runs on its own. Without a cycle counter the stretch would have no
  // cycles to count by.
  if ((top && !top->endline) || !tgtstate.time) return execpumped();
  const uint32_t start = nowcycles();
  bool hooked;   // (the line runner reads the stop flag after every host call)
  void (*matcher)(uint32_t, uint32_t, int) = spanmatcher(&hooked);
  bool reached;
  uint32_t n = runoverlines(turn.pumpdue, top, &reached);
  spanrestore(matcher);
  stretchdone(n, nowcycles() - start);
  // Without a tracked frame the lines reached are not followed: the turns'
  // ends leave the same behind whether one was reached or not.
  if (reached || !top) {
    // What the ends of those turns left behind.
    runstate.entryline[0] = nullptr;
    uinotify.aggregatesexpire();
    dbgmodel.curframe[0] = dbgmodel.callstack[0];
  }
}

// The turn's one step: a stretch where no duty objects, else one
// instruction.
inline void runstep(void) {
  if (stretchable())
    runstretch();
  else if (linestretchable())
    runlines();
  else
    execone();
}

// The end of a turn at the line record r after a stop or an event ev (not
// both null): whether the turn ends; at is the line it reached.
bool stopsturn(EventRecord *ev, LineRecord *r, LineRecord *&at) {
  if (!r) {
    // A stop or breakpoint between lines goes on by instructions; a
    // watchpoint lets the run go on by lines.
    runstate.plan.instrstep = stopreq.stopflag || !ev->watch;
    return true;
  }
  at = r;
  return trackcalls(r) || stopreq.stopflag;
}

// The state a turn leaves behind for the views and the next turn.
void turndone(void) {
  dbgmodel.curframe[0] = dbgmodel.callstack[0];
  runstate.lastcycles[0] = nowcycles() - runstate.startcycles[0];
}

// The records an instruction step reached at pc.
void steprecords(LineRecord *r, int core) {
  if (LineRecord *start = findkind(r, DK_START)) {
    trackcalls(start);
  } else if (LineRecord *line = findkind(r, DK_LINE)) {
    trackcalls(line);
  } else if (LineRecord *quit = findkind(r, DK_QUIT)) {
    // The frame goes at the following step, so the stop shows the exit.
    if (quit->func) poptiming(quit->func);
    completeexitrec(core);
    runstate.exitrec[core] = quit;
  } else {
    trackcalls(r);
    if (r->func && !r->func->on) {
      r->func->on = 2;
      r->func->activated = 0;
    }
  }
}

}  // namespace

void catchillegal(bool on) {
  static void (*saved)(int, uint32_t, uint32_t);
  if (on) {
    saved = illegalhook;
    illegalhook = onillegal;
  } else {
    illegalhook = saved;
  }
}

void buildindexes(void) {
  lookupsready();
  buildeventindex();
  buildcodeindex();
}

bool inknowncode(uint32_t pc) {
  if (hasrecords(pc)) return true;
  const std::vector<CodeIndex::Range> &ranges = codeindex.funcranges;
  auto it = std::upper_bound(ranges.begin(), ranges.end(), pc,
                             [](uint32_t a, const CodeIndex::Range &r) { return a < r.start; });
  // Ranges do not nest: only the last one that starts at or before pc can
  // hold it.
  return it != ranges.begin() && pc < std::prev(it)->end;
}

// tgo and tigo: the source text of a line or function start reached.
void tracesource(LineRecord *r) {
  if (!runstate.plan.tracecalls || !r) return;
  // The line the frame takes: of several records at one address (a
  // function's entry, then its first line) the statement's.
  if (r->kind != DK_START) r = findkind(r, DK_LINE);
  if (!r) return;
  if (const char *text = GetSrcLine(r->text, r->line1, 1)) putmsg("    ", text, "\n", nullptr);
}

// The frame a turn's end checks with: core 0's, or an empty one.
static CallFrame *endframe(void) {
  static CallFrame noframe;
  CallFrame *frame = dbgmodel.curframe[0];
  return frame ? frame : &noframe;
}

EventRecord *endcheck(LineRecord *line) { return checkevents(endframe(), line); }

void takebackarrival(void) {
  if (turn.arrivalcounted) uncountarrival(getpc());
  turn.arrivalcounted = false;
}

void linestats(uint32_t pc, uint32_t cyclesbefore) {
  uint32_t spent = nowcycles() - cyclesbefore;
  const LineGroup *g = lookupat(pc);
  if (!g) return;
  // The line statistics of the instruction, in the index entry of its
  // address or the one before.
  if (g->addr == pc && g->counted) {
    g->counted->count++;
    g->counted->cycles += spent;
    if (g->startonly) g->startonly->count++;
  } else if (g->holder) {
    g->holder->cycles += spent;
  }
}

LineRecord *stepinstr(void) {
  const int core = 0;
  if (!uinotify.shown(WINDOW_DISASSEMBLY)) uinotify.showwindow(WINDOW_DISASSEMBLY, WINDOW_SHOW);
  completependingexits();
  resetifasked();
  execone();
  if (runstop.illegal()) return nullptr;
  uint32_t pc = getpc();
  int outside = !inknowncode(pc);
  uinotify.pcoutside(outside);
  if (outside) completeexitrec(core);
  pump();
  LineRecord *r = lineat(pc);
  if (r) {
    tracesource(r);
    steprecords(r, core);
  } else if (runstate.exitrec[core]) {
    completeexitrec(core);
    CallFrame *top = dbgmodel.callstack[core];
    LineRecord *last = findline(pc);
    if (top && last && last->func == top->func && top->line != last) trackcalls(last);
  }
  turndone();
  if (uinotify.shown(WINDOW_REGISTERS) && uinotify.due(RUNVIEW_REGS)) refreshregs();
  return r;
}

LineRecord *runline(void) {
  completependingexits();
  resetifasked();
  // The run loop cleared the stop flag at its start: a stop requested
  // between two turns must not be lost here.
  turn.arrivalcounted = false;
  LineRecord *at = nullptr;
  while (!stopreq.stopflag) {
    // The aggregate windows of the last stop go before any instruction runs,
    // also where a stretch checks no event.
    uinotify.aggregatesexpire();
    runstep();
    if (runstop.illegal()) break;
    uint32_t pc = getpc();
    LineRecord *r = dbgmodel.linelist ? lineat(pc) : nullptr;
    if (runstop.finishing && returned(pc)) {
      at = r;
      break;
    }
    // The query counts the arrival of every event at pc; where the turn ends
    // here the end check counts it again, so the query's count is taken back.
    bool queried = mayhit(pc);
    EventRecord *ev = queried ? checkevents(nullptr, nullptr) : nullptr;
    if (!ev && !r && wanted(VALUESTEPS) && !inknowncode(pc)) ev = checkvalueevents(endframe());
    if (ev || stopreq.stopflag) {
      if (stopsturn(ev, r, at)) {
        turn.arrivalcounted = queried;
        break;
      }
      continue;
    }
    if (r && trackcalls(r)) {
      turn.arrivalcounted = queried;
      at = r;
      break;
    }
  }
  tracesource(at);
  uinotify.pcoutside(!inknowncode(getpc()));
  turndone();
  return at;
}
