// The run engine: one instruction (stepinstr) or one source line (runline)
// per turn, the call tracking at line records, and the run loop that the
// commands go, step and istep share.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/events.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "command/runloop.h"
#include "model/callbacks.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "model/callstack.h"
#include "sim/decode.h"
#include "sim/fastexec.h"
#include "model/hooks.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/util.h"
#include "toolchain/assembler/objfmt.h"
#include "views/viewsvc.h"
#include "winapi.h"

namespace {

// An instruction without a table row ends the run with the PC left on it.
uint32_t illegaladdr;
int illegalseen;

void onillegal(int, uint32_t, uint32_t addr) {
  if (illegalseen) return;
  illegalseen = 1;
  illegaladdr = addr;
  runstate.stopflag = 1;
}

// The addresses the per-instruction event query can match ('a' and 's'
// events); with a label event the query runs at every instruction.
std::vector<uint32_t> eventaddrs;
bool queryall;
// Value-change events: the check at the end of each turn has to look at
// them whatever the PC.
bool turnchecks;
// Line events: they match at the end of a turn by the line reached.
std::vector<const EventRecord *> lineevents;
// The event addresses again as an open-addressed hash table (linear
// probing, at most half full), so that the question "may an event hit at
// this PC" costs the same however many events there are and wherever they
// lie. An odd address is never a PC: 1 marks a free place.
std::vector<uint32_t> eventtable(2, 1);
// A bit per address slot (the address's bits 1 to 12): clear where no event
// address falls, so that most instructions answer without the table.
uint64_t eventslots[64];
inline unsigned eventslot(uint32_t pc) { return (pc >> 1) & 4095; }
uint32_t eventmask = 1, eventshift = 31;
// Changes whenever the event addresses are gathered anew.
uint32_t eventsversion;
// The data events, for the span a stretch's accesses are tested against.
std::vector<EventRecord *> dataevents;

inline uint32_t eventhash(uint32_t pc) { return (pc * 0x9E3779B1u) >> eventshift; }

void buildeventtable(void) {
  uint32_t bits = 1;
  while ((1u << bits) < 2 * eventaddrs.size() + 2) bits++;
  eventtable.assign((size_t)1 << bits, 1);
  eventmask = (1u << bits) - 1;
  eventshift = 32 - bits;
  eventsversion++;
  memset(eventslots, 0, sizeof eventslots);
  for (uint32_t a : eventaddrs) {
    if (a & 1) continue;
    eventslots[eventslot(a) >> 6] |= 1ull << (eventslot(a) & 63);
    uint32_t i = eventhash(a);
    while (eventtable[i] != 1 && eventtable[i] != a) i = (i + 1) & eventmask;
    eventtable[i] = a;
  }
}

void buildeventindex(void) {
  // The run rebuilds at every turn: only a change of what the index is made
  // of costs more than one walk of the list.
  struct Seen {
    const EventRecord *ev;
    uint32_t address;
    uint8_t enabled, kind, cls;
    bool operator==(const Seen &) const = default;
  };
  static std::vector<Seen> seen;
  static bool built;
  size_t i = 0;
  bool same = built;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next, i++) {
    Seen now = {ev, ev->address, ev->enabled, ev->kind, ev->cls};
    if (same && i < seen.size() && seen[i] == now) continue;
    same = false;
    seen.resize(i);
    seen.push_back(now);
  }
  if (same && i == seen.size()) return;
  seen.resize(i);
  built = true;
  eventaddrs.clear();
  lineevents.clear();
  dataevents.clear();
  queryall = turnchecks = false;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (ev->enabled && ev->cls == 'D') dataevents.push_back(ev);
    if (!ev->enabled || ev->cls != 'C') continue;
    if (ev->kind == 'a' || ev->kind == 's') eventaddrs.push_back(ev->address);
    if (ev->kind == 'l') queryall = true;
    if (ev->kind == 'd') turnchecks = true;
    if (ev->kind == 't') lineevents.push_back(ev);
  }
  buildeventtable();
}

// Whether an 'a' or 's' event lies exactly at pc.
inline bool eventat(uint32_t pc) {
  unsigned slot = eventslot(pc);
  if (__builtin_expect(!(eventslots[slot >> 6] >> (slot & 63) & 1), 1)) return false;
  const uint32_t *table = eventtable.data();
  for (uint32_t i = eventhash(pc);; i = (i + 1) & eventmask) {
    uint32_t a = table[i];
    if (a == pc) return true;
    if (a == 1) return false;
  }
}

inline bool mayhit(uint32_t pc) {
  if (queryall || evstate.dataevhit) return true;
  return eventat(pc);
}

// The last turn's final arrival was already counted by the per-instruction
// query without firing: the end-of-turn check must not count it again.
bool arrivalcounted;

void uncountarrival(uint32_t pc) {
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (!ev->enabled || ev->cls != 'C' || !ev->left) continue;
    uint32_t addr;
    if (ev->kind == 'a' || ev->kind == 's')
      addr = ev->address;
    else if (ev->kind == 'l')
      addr = nodeaddr((ValueNode *)ev->object);
    else
      continue;
    if (addr == pc) ev->left++;
  }
}

inline uint32_t nowcycles(void) { return tgtstate.time ? *tgtstate.time : 0; }

// The instruction counter (".nbins", "Instr.:") counts executed instructions:
// a taken branch costs more cycles than one, but is one instruction.
inline void countexecuted(uint32_t n) {
  if (tgtstate.nbins) *tgtstate.nbins += n;
}

// Per-call timing: pushed at each function start, popped at its exit record.
// The figure including callees is the cycles between the two, so only the
// top frame's node is touched per instruction.
struct TimingNode {
  TimingNode *next;
  uint32_t own;      // cycles of the call's own instructions
  uint32_t since;    // the cycle counter when the call began
};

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

// The address ranges of the functions and the addresses that carry records,
// for "does the PC lie in known code" once per turn.
struct Range {
  uint32_t start, end;
};
std::vector<Range> funcranges;
std::vector<uint32_t> recaddrs;

void buildcodeindex(void) {
  funcranges.clear();
  recaddrs.clear();
  uint32_t start = 0;
  bool in = false;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    if (r->kind != DK_FILE && (recaddrs.empty() || recaddrs.back() != r->addr)) recaddrs.push_back(r->addr);
    if (r->kind == DK_START) {
      start = r->addr;
      in = true;
    } else if (r->kind == DK_ENDFN && in) {
      funcranges.push_back({start, r->addr});
      in = false;
    }
  }
  std::sort(funcranges.begin(), funcranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
}

// Whether pc carries records: a run mostly goes straight on, so the address
// after the last one found answers without a search.
bool hasrecords(uint32_t pc) {
  static size_t hint;
  size_t n = recaddrs.size();
  if (hint < n && recaddrs[hint] == pc) return true;
  if (hint + 1 < n && recaddrs[hint + 1] == pc) return ++hint, true;
  auto it = std::lower_bound(recaddrs.begin(), recaddrs.end(), pc);
  if (it == recaddrs.end() || *it != pc) return false;
  hint = (size_t)(it - recaddrs.begin());
  return true;
}

bool inknowncode(uint32_t pc) {
  if (hasrecords(pc)) return true;
  for (auto it = std::upper_bound(funcranges.begin(), funcranges.end(), pc,
                                  [](uint32_t a, const Range &r) { return a < r.start; });
       it != funcranges.begin();) {
    --it;
    if (pc < it->end) return true;
    // Ranges do not nest: an earlier one that ends before pc ends the search.
    break;
  }
  return false;
}

void buildindexes(void) {
  lookupsready();
  buildeventindex();
  buildcodeindex();
}

// The message queue is looked at when something was queued since the last
// look (Escape and the Stop button end a run after the current instruction),
// and every PUMPEVERY instructions besides, for what comes by itself
// (timers); the rest of the time it costs one read of a counter. A message
// may have changed the events.
enum { PUMPEVERY = 2048 };
unsigned pumpdue = 1;
ULONGLONG queueseen;
inline void pump(void) {
  ULONGLONG changes = QueueChangeCount();
  if (--pumpdue && changes == queueseen) return;
  pumpdue = PUMPEVERY;
  queueseen = changes;
  if (PumpPendingMessages()) buildeventindex();
}

// tigo: the register text (empty without a registers window), four blanks
// and the instruction just executed.
void traceinstr(uint32_t pc) {
  runstate.lastcycles[0] = nowcycles() - runstate.startcycles[0];
  char regs[512] = "";
  if (runstate.regwinon) regdump(regs);
  char text[DECTEXTSIZE];
  // Reading the instruction for its text is no data access of the target.
  uint8_t check = engstate.checkon;
  engstate.checkon = 0;
  watchchanged();
  decode(pc, DEC_TEXT, text);
  engstate.checkon = check;
  watchchanged();
  putmsg(regs, "    ", text, "\n", nullptr);
  if (runstate.regwinon) refreshregs();
}

// tgo and tigo: the source text of a line or function start reached.
void tracesource(LineRecord *r) {
  if (!runstate.tracecalls || !r) return;
  // The line the frame takes: of several records at one address (a
  // function's entry, then its first line) the statement's.
  if (r->kind != DK_START) r = findkind(r, DK_LINE);
  if (!r) return;
  if (const char *text = GetSrcLine(r->text, r->line1, 1)) putmsg("    ", text, "\n", nullptr);
}

// The cycles of instructions run in the top frame's function.
inline void bookframe(uint32_t spent) {
  if (CallFrame *top = dbgmodel.callstack[0])
    if (FunctionRecord *f = top->func) {
      f->cycles += spent;
      if (TimingNode *t = (TimingNode *)f->timing) t->own += spent;
    }
}

// The line statistics of an instruction at pc that took spent cycles, in
// the index entry g of its address or the one before.
inline void bookline(const LineGroup &g, uint32_t pc, uint32_t spent) {
  if (g.addr == pc && g.counted) {
    g.counted->count++;
    g.counted->cycles += spent;
    if (g.startonly) g.startonly->count++;
  } else if (g.holder) {
    g.holder->cycles += spent;
  }
}

// Executes the instruction at core 0's PC with everything around it: the
// engine's break check, the per-step callbacks and the cycle books (execone
// looks at the message queue first). Nothing here allocates.
inline void execpumped(void) {
  uint32_t pc = getpc();
  // Without breaks or a time break the check answers nothing.
  if (engstate.brklist || tgtstate.btime) brkcheck(pc, 5);
  uint32_t before = nowcycles();
  // The fetch's first byte is not a data access.
  engstate.fetchskip = 1;
  decode(pc, DEC_EXEC, nullptr);
  if (illegalseen) return;
  CallCBFunctions();
  // Without line records there is nothing to book or look up.
  if (dbgmodel.linelist) linestats(pc, before);
  if (runstate.traceinstr) traceinstr(pc);
  bookframe(nowcycles() - before);
  countexecuted(1);
}

inline void execone(void) {
  pump();
  execpumped();
}

// Whether the instructions of a go may run in one stretch: nothing wants a
// look between two of them but the event query at marked addresses, a data
// event hit and the stop request (no line records, per-step callbacks, engine
// breaks, instruction trace or label events).
inline bool stretchable(void) {
  return !dbgmodel.linelist && !extstate.cbfuncs && !engstate.brklist && !tgtstate.btime && !runstate.traceinstr &&
         !queryall;
}

// Runs instructions in one stretch, up to the next look at the message
// queue, as execone would one by one: it ends after an instruction that
// leaves the PC where an event may hit, hits a data event or asks to stop.
// The cycles go to the top frame's books together.
// The data accesses of a stretch go first through a test of the span that
// the data events' places cover: the events' matcher looks only at what
// falls inside (it would find nothing elsewhere). Without memory hooks
// nothing but the stretch's instructions runs meanwhile, so the events stay
// as they were.
void (*eventmatcher)(uint32_t addr, int access);
uint32_t datalow;
uint64_t dataspan;

void spanmatch(uint32_t addr, int access) {
  if (addr - datalow < dataspan)
    eventmatcher(addr, access);
  else
    evstate.dataevhit = nullptr;
}

// Installs the span test for a stretch; answers the matcher to restore.
void (*spanmatcher(void))(uint32_t, int) {
  void (*installed)(uint32_t, int) = dataeventmatcher;
  if (!installed || extstate.memhooks) return installed;
  uint64_t low = UINT64_MAX, high = 0;
  for (EventRecord *ev : dataevents) {
    const ValueNode *node = (const ValueNode *)ev->object;
    uint64_t start = nodeaddr(node);
    low = std::min(low, start);
    high = std::max(high, start + nodesize(node));
  }
  // Without data events an access would only clear the last hit.
  if (low > high && !evstate.dataevhit) {
    dataeventmatcher = nullptr;
    watchchanged();
    return installed;
  }
  eventmatcher = installed;
  datalow = low > high ? 0 : (uint32_t)low;
  dataspan = low > high ? 0 : high - low;
  dataeventmatcher = spanmatch;
  watchchanged();
  // The simulator keeps the accesses outside the span to itself: spanmatch
  // would only clear a hit that is not there.
  if (!evstate.dataevhit && dataspan < UINT32_MAX) {
    simmem.spanlow = datalow;
    simmem.spansize = (uint32_t)dataspan;
    if (simmem.watch == SIMWATCH_DATA) simmem.watch |= SIMWATCH_SPAN;
  }
  return installed;
}

// The simulator's look addresses are the event addresses of the index
// while a run lasts.
uint32_t lookversion;
bool looking;

void lookatevents(void) {
  if (looking && lookversion == eventsversion) return;
  simlooks(eventaddrs.data(), eventaddrs.size());
  lookversion = eventsversion;
  looking = true;
}

void lookatnothing(void) {
  if (!looking) return;
  simlooks(nullptr, 0);
  looking = false;
}

// After a stretch: the matcher it found, every access seen again.
void spanrestore(void (*matcher)(uint32_t, int)) {
  simmem.watch &= (uint8_t)~SIMWATCH_SPAN;
  dataeventmatcher = matcher;
  watchchanged();
}

// After a stretch of n instructions: the pump's count (the pump before it
// counted the first) and the cycles of the top frame.
void stretchdone(uint32_t n, uint32_t spent) {
  countexecuted(n);
  pumpdue = n ? pumpdue - (n - 1) : pumpdue;
  if (pumpdue == 0) pumpdue = 1;
  bookframe(spent);
}

// Runs up to count instructions, up to an address where an event may hit
// (the simulator's look addresses), a data event hit or a stop request.
// Only an instruction that called the host can have hit a data event, or,
// with memory hooks (Hooked), had a hook ask to stop: other stop requests
// (another thread, a signal) wait for the stretch's end, at most PUMPEVERY
// instructions. On its own, the loop keeps what it counts in registers; the
// stop flag's atomic read would keep it from doing so, and is left out
// where nothing in the stretch can set the flag.
template <bool Hooked>
__attribute__((noinline)) uint32_t runevents(uint32_t count) {
  return runkeptwhile<true, true>(count, [](uint32_t, uint32_t, bool host) __attribute__((always_inline)) {
    return host && (evstate.dataevhit || (Hooked && runstate.stopflag.load(std::memory_order_relaxed)));
  });
}

// A stretch starts with the pump like execone; when that brings a stop
// request or a change that rules the stretch out, the instruction runs on
// its own (the turn goes on from its new PC: returning without one would
// have the PC's records taken again).
__attribute__((noinline)) void runstretch(void) {
  pump();
  if (runstate.stopflag || !stretchable()) return execpumped();
  uint32_t before = nowcycles();
  void (*matcher)(uint32_t, int) = spanmatcher();
  lookatevents();
  uint32_t n = extstate.memhooks ? runevents<true>(pumpdue) : runevents<false>(pumpdue);
  spanrestore(matcher);
  stretchdone(n, nowcycles() - before);
}

// A go over line records in one stretch. Most line records a run reaches
// only move the current frame's line: the turn that ends there changes
// nothing else, so the stretch does that itself and runs on. It ends, with
// the new PC left to the turn as execone would leave it, at a record that
// does more (a function start, entry or exit, a function not tracked), where
// an event may hit, on a data event hit or a stop request, and at the next
// look at the message queue.
//
// What the stretch needs at an address is one word of a table over the
// code, a halfword a slot: the statistics cell the instruction there books
// into, whether a group of records starts there, whether reaching it ends
// the stretch (a record that does more than a line move, an event's
// address). The common instruction thus does one load and one test besides
// its booking.
enum : uint32_t {
  STEPEXACT = 0x80000000,   // a group of records starts here
  STEPMORE = 0x40000000,    // its turn does more than move the frame's line
  STEPEVENT = 0x20000000,   // an 'a' or 's' event lies here, or a line event may match
  STEPLOOK = STEPMORE | STEPEVENT,
  STEPCELL = 0x1FFFFFFF,
};
// Statistics cells: 0 books nowhere; group i's own instruction books into
// cell 2i+1 (count and cycles), those after it up to the next group into
// 2i+2 (cycles alone). A stretch adds into dense counters, a count in the
// high half and cycles in the low one (a stretch of at most PUMPEVERY
// instructions cannot carry into the count), and hands them to the line
// records when it ends.
struct StatCell {
  LineRecord *counted, *startonly, *cycles;
};
std::vector<StatCell> statcells;
std::vector<uint64_t> statacc;
std::vector<uint32_t> stattouched;
// Per group, by its exact cell, what a stretch reaching it exactly looks
// at: the statement's function, whose on flag a command may change between
// two stretches (a group without a function has one that is always on), and
// for a tracked frame the line its frame moves to (null when none), that
// line's number and whether it has a column.
struct GroupMove {
  LineRecord *line;
  uint32_t line1;
  uint32_t column;
};
FunctionRecord alwayson = [] {
  FunctionRecord f{};
  f.on = 1;
  return f;
}();
std::vector<FunctionRecord *> groupfuncs;
std::vector<GroupMove> groupmoves;
std::vector<LineRecord *> groupstmts;   // for the line events' test
// The table, a word per halfword from the first address with records to the
// last; an odd PC, or one outside, is looked up by a search.
std::vector<uint32_t> codesteps;
uint32_t codelow, codeslots;
const LineGroup *stepgroups;
size_t nstepgroups;
uint32_t turnsepoch;
bool turnsbuilt;
// The slots marked STEPEVENT, and the event index the marks came from.
std::vector<uint32_t> markedslots;
uint32_t markedversion;
// A code range beyond this many halfwords is looked up by a search.
const size_t MAXCODESTEPS = 32u << 20;

inline uint32_t exactcell(size_t group) { return (uint32_t)(2 * group + 1); }
inline uint32_t aftercell(size_t group) { return (uint32_t)(2 * group + 2); }

void buildturns(const LineGroup *groups, size_t n) {
  groupmoves.assign(2 * n + 1, GroupMove{nullptr, 0, 0});
  groupfuncs.assign(2 * n + 1, &alwayson);
  groupstmts.assign(n, nullptr);
  statcells.assign(2 * n + 1, StatCell{});
  statacc.assign(2 * n + 1, 0);
  std::vector<uint32_t> exact(n);
  for (size_t i = 0; i < n; i++) {
    const LineGroup &g = groups[i];
    GroupMove &m = groupmoves[exactcell(i)];
    bool more = false;
    for (LineRecord *r = g.stmt; r && r->addr == g.addr; r = r->next) {
      if (r->kind == DK_START || r->kind == DK_ENTRY || r->kind == DK_QUIT) more = true;
      // An assembler routine's label: its turn may enter it.
      if (isroutine(r->func) && r->func->start && r->func->start->addr == r->addr) more = true;
      if (r->kind == DK_LINE) m.line = r;
    }
    // A line whose end reads as line 0 sets no end of its own in the frame:
    // its turn moves the frame (see FrameMoves).
    if (m.line && m.line->line1 == 0 && m.line->line2 <= 1) more = true;
    if (more) m.line = nullptr;
    if (m.line) m.line1 = m.line->line1, m.column = m.line->col1;
    if (g.stmt && g.stmt->func) groupfuncs[exactcell(i)] = g.stmt->func;
    groupstmts[i] = g.stmt;
    // An instruction at the group's address without a record to count books
    // its cycles where those after it go.
    if (g.counted)
      statcells[exactcell(i)] = {g.counted, g.startonly, g.counted};
    else
      statcells[exactcell(i)] = {nullptr, nullptr, g.holder};
    statcells[aftercell(i)] = {nullptr, nullptr, g.holder};
    exact[i] = exactcell(i) | STEPEXACT | (more ? (uint32_t)STEPMORE : 0u);
  }
  stepgroups = groups;
  nstepgroups = n;
  codesteps.clear();
  markedslots.clear();
  codelow = n ? groups[0].addr : 0;
  size_t slots = n ? ((size_t)groups[n - 1].addr - codelow) / 2 + 1 : 0;
  codeslots = 0;
  if (slots <= MAXCODESTEPS) {
    codesteps.resize(slots);
    for (size_t i = 0; i < n; i++) {
      size_t from = (groups[i].addr - codelow) / 2, to = i + 1 < n ? (groups[i + 1].addr - codelow) / 2 : slots;
      codesteps[from] = exact[i];
      for (size_t k = from + 1; k < to; k++) codesteps[k] = aftercell(i);
    }
    codeslots = (uint32_t)slots;
  }
  turnsepoch = dbgmodel.lineepoch;
  turnsbuilt = true;
  markedversion = eventsversion - 1;
}

// Whether a line event may match at the end of a turn at stmt (by its lines
// and function: the event check itself decides).
bool lineeventat(const LineRecord *stmt) {
  for (const EventRecord *ev : lineevents) {
    if (ev->first && (stmt->line1 < ev->first || stmt->line1 > ev->last)) continue;
    if (ev->func && ev->func != stmt->func) continue;
    return true;
  }
  return false;
}

// The table's word for pc where the table does not answer: an odd PC, one
// outside the range the table covers, or any when the range was too large.
__attribute__((noinline)) uint32_t searchstep(uint32_t pc) {
  const LineGroup *g = stepgroups;
  const LineGroup *it =
      std::upper_bound(g, g + nstepgroups, pc, [](uint32_t a, const LineGroup &e) { return a < e.addr; });
  uint32_t look = eventat(pc) ? (uint32_t)STEPEVENT : 0u;
  if (it == g) return look;
  size_t i = (size_t)(it - 1 - g);
  if (g[i].addr != pc) return aftercell(i) | look;
  uint32_t word = exactcell(i) | STEPEXACT | look;
  if (!groupmoves[exactcell(i)].line) word |= STEPMORE;
  if (!lineevents.empty() && groupstmts[i] && lineeventat(groupstmts[i])) word |= STEPEVENT;
  return word;
}

inline uint32_t stepat(uint32_t pc) {
  // Rotated, an odd offset lies beyond every slot.
  uint32_t off = pc - codelow, slot = off >> 1 | off << 31;
  if (__builtin_expect(slot < codeslots, 1)) return codesteps[slot];
  return searchstep(pc);
}

// The table's event marks follow the event index: the events' addresses,
// and the groups where a line event may match.
void markevents(void) {
  if (markedversion == eventsversion) return;
  markedversion = eventsversion;
  for (uint32_t slot : markedslots) codesteps[slot] &= ~STEPEVENT;
  markedslots.clear();
  auto mark = [](uint32_t slot) {
    codesteps[slot] |= STEPEVENT;
    markedslots.push_back(slot);
  };
  for (uint32_t a : eventaddrs) {
    uint32_t off = a - codelow;
    if (!(off & 1) && off / 2 < codeslots) mark(off / 2);
  }
  if (!lineevents.empty() && codeslots)
    for (size_t i = 0; i < nstepgroups; i++)
      if (groupstmts[i] && lineeventat(groupstmts[i])) mark((stepgroups[i].addr - codelow) / 2);
}

// Hands what a stretch counted to the line records.
void bookcells(const uint32_t *touched, uint32_t n) {
  for (uint32_t k = 0; k < n; k++) {
    uint32_t c = touched[k];
    uint64_t acc = statacc[c];
    statacc[c] = 0;
    const StatCell &cell = statcells[c];
    uint32_t count = (uint32_t)(acc >> 32), cycles = (uint32_t)acc;
    if (cell.counted) cell.counted->count += count;
    if (cell.startonly) cell.startonly->count += count;
    if (cell.cycles) cell.cycles->cycles += cycles;
  }
}

// Whether a go may run over line records in one stretch: what its turns
// would do besides is the call tracking and the end-of-turn event check,
// and neither must want more than a line's frame update.
inline bool linestretchable(void) {
  return dbgmodel.linelist && runstate.rungo && !runstate.countsteps && !runstate.instrstep && !runstate.stepover &&
         !runstate.animating && !runstate.tracecalls && !runstate.traceinstr && !runstate.exitrec[0] &&
         !runstate.pendexit[0] && !runstate.pendexit[1] && !(runstate.resetflags & 0x2) && !extstate.cbfuncs && !extstate.memhooks &&
         !engstate.brklist && !tgtstate.btime && !tgtstate.corefeat && !queryall && !turnchecks &&
         !(dbgmodel.callstack[0] && isroutine(dbgmodel.callstack[0]->func));
}

// The frame's lines of a stretch: moving the frame to each line reached one
// after another leaves it as moving it to only two of them does. A move
// starts the frame's line afresh when the line has a column, lies on
// another line than the one before or the frame asks to resynchronise;
// otherwise it only takes the record (the frame's line end stays, as a
// stretch only starts with one; see runlines). So the frame ends as the last
// fresh start (made fresh again) followed by the last line leaves it, or,
// without a fresh start, as the last line does. Lines whose end reads as 0
// end the stretch, so that every end a move sets is one.
struct FrameMoves {
  LineRecord *fresh = nullptr, *last = nullptr;
  uint32_t line;   // the frame's line number now; an impossible one asks for a fresh start

  explicit FrameMoves(const CallFrame *t) : line(!t || trackstate.resync ? ~0u : t->curline) {}
  __attribute__((always_inline)) void track(const GroupMove &m) {
    if (m.column || m.line1 != line) fresh = m.line;
    line = m.line1;
  }
  void apply(CallFrame *t) const {
    if (!last) return;
    if (fresh) {
      trackstate.resync = 1;
      framemoveline(t, fresh);
    }
    if (last != fresh) framemoveline(t, last);
  }
};

// Runs up to count instructions over the line records, booking their
// statistics and following the frame's line, up to a record that does more,
// an address where an event may hit or a data event hit (only an instruction
// that called the host can have hit one; without memory hooks nothing in
// the stretch asks to stop, and stop requests from elsewhere wait for the
// stretch's end). The statistics go to touched's cells; answers the
// instructions run. On its own, the loop keeps what it counts in registers;
// with Tracked the frame's line is followed.
template <bool Tracked>
__attribute__((noinline)) uint32_t runlinesfor(uint32_t count, FrameMoves &frame, uint32_t *touched,
                                               uint32_t &ntouched) {
  uint32_t before = nowcycles();
  uint32_t cell = stepat(getpc()) & STEPCELL;
  const GroupMove *const moves = groupmoves.data();
  FunctionRecord *const *const funcs = groupfuncs.data();
  uint64_t *const acc = statacc.data();
  uint32_t nt = 0;
  FrameMoves f = frame;
  const FunctionRecord *func = nullptr;
  uint32_t n = runkeptwhile<false, false>(count, [&](uint32_t next, uint32_t now, bool host) __attribute__((always_inline)) {
    // The statistics of the instruction just run, in the cell its address
    // was taken for.
    uint64_t old = acc[cell];
    acc[cell] = old + ((uint64_t)1 << 32 | (uint32_t)(now - before));
    if (__builtin_expect(!old, 0)) touched[nt++] = cell;
    before = now;
    uint32_t word = stepat(next);
    cell = word & STEPCELL;
    if (host && evstate.dataevhit) return true;
    if (word < STEPEVENT) return false;
    if (word & STEPLOOK) return true;
    // The functions' on flags stay as they are in the stretch: each is
    // looked at when the lines go over to it.
    FunctionRecord *const at = funcs[cell];
    if (at != func) {
      if (!at->on) return true;
      func = at;
    }
    if (Tracked) {
      const GroupMove &m = moves[cell];
      if (m.line) {
        f.track(m);
        f.last = m.line;
      }
    }
    return false;
  });
  frame = f;
  ntouched = nt;
  return n;
}

__attribute__((noinline)) void runlines(void) {
  pump();
  if (runstate.stopflag || !linestretchable()) return execpumped();
  size_t ngroups;
  const LineGroup *groups = linegroups(&ngroups);
  if (!turnsbuilt || turnsepoch != dbgmodel.lineepoch || 2 * ngroups + 1 != groupmoves.size() || groups != stepgroups)
    buildturns(groups, ngroups);
  markevents();
  // Nothing in the stretch changes the frames or whether they are tracked.
  CallFrame *top = tgthascore(0) && !tgtnotrack() ? dbgmodel.callstack[0] : nullptr;
  // A frame without a line end takes the end of the next line reached: that
  // move runs on its own. Without a cycle counter the stretch would have no
  // cycles to count by.
  if ((top && !top->endline) || !tgtstate.time) return execpumped();
  const uint32_t start = nowcycles();
  FrameMoves frame(top);
  // Each instruction touches at most one cell not touched before.
  const uint32_t budget = pumpdue;
  if (stattouched.size() < budget) stattouched.resize(budget);
  uint32_t ntouched = 0;
  void (*matcher)(uint32_t, int) = spanmatcher();
  uint32_t n = top ? runlinesfor<true>(budget, frame, stattouched.data(), ntouched)
                   : runlinesfor<false>(budget, frame, stattouched.data(), ntouched);
  spanrestore(matcher);
  if (top) frame.apply(top);
  bookcells(stattouched.data(), ntouched);
  stretchdone(n, nowcycles() - start);
  // Without a tracked frame the lines reached are not followed: the turns'
  // ends leave the same behind whether one was reached or not.
  if (frame.last || !top) {
    // What the ends of those turns left behind.
    runstate.entryline[0] = nullptr;
    ExpireAggregateWindows();
    dbgmodel.curframe[0] = dbgmodel.callstack[0];
  }
}

// The check at the end of a turn: never the query, also without a frame.
EventRecord *endcheck(LineRecord *line) {
  static CallFrame noframe;
  CallFrame *frame = dbgmodel.curframe[0];
  return checkevents(frame ? frame : &noframe, line);
}

// finish: the function has returned when the PC stands at its return
// address with r1 back where it was at the call (a deeper activation of the
// same function returns there with r1 lower). The frames that returned go,
// also those whose exit left no record behind (assembler routines), and the
// caller takes the line at the return address.
bool returned(uint32_t pc) {
  if (pc != runstate.finishpc || spreg() != runstate.finishsp) return false;
  runstate.finishing = 0;
  runstate.finished = 1;
  runstate.pendexit[0] = 0;
  runstate.exitrec[0] = nullptr;
  while (CallFrame *top = dbgmodel.callstack[0]) {
    if (!top->entrysp || top->entrysp > runstate.finishsp) break;
    if (!callexit(0)) break;
  }
  if (LineRecord *r = dbgmodel.linelist ? lineat(pc) : nullptr) trackcalls(r);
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

// An exit an instruction step stopped on happens now.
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

// The left status text of a counted turn.
void stepstatus(void) {
  char text[64];
  int n;
  if (runstate.animating)
    n = snprintf(text, sizeof text, " Animate (%u)", (unsigned)runstate.stepcount);
  else
    n = snprintf(text, sizeof text, " Stepping: %u", (unsigned)runstate.stepcount);
  if (runstate.steptotal != 32000 && !runstate.stepover && !runstate.animating)
    snprintf(text + n, sizeof text - (size_t)n, " out of %u ", (unsigned)runstate.steptotal);
  SetStatusText(text);
}

// A go pops the frames of functions switched on for one step only (the file
// scope's flag goes back to off).
void popoffframes(void) {
  if (!runstate.countsteps) {
    while (CallFrame *top = dbgmodel.callstack[0]) {
      FunctionRecord *f = top->func;
      if (!f || f->on != 2) break;
      if (f->name && !strcmp(f->name, ".")) f->on = 0;
      if (!callexit(0)) break;
    }
  }
}

}  // namespace

int exitframe(int core) {
  if (!tgthascore(core)) return 1;
  runstate.pendexit[core] = 0;
  // An exit without its call (the PC came into the function past its start)
  // leaves the tracked stack meaningless: stop by instructions, in the
  // disassembly.
  bool untracked = !dbgmodel.callstack[core] && !tgtnotrack();
  int popped = callexit(core);
  if (untracked) StopAndShowDisassembly();
  return popped;
}

void linestats(uint32_t pc, uint32_t cyclesbefore) {
  uint32_t spent = nowcycles() - cyclesbefore;
  if (const LineGroup *g = lookupat(pc)) bookline(*g, pc, spent);
}

int trackcalls(LineRecord *record) {
  if (!record) return 0;
  const int core = coreofaddr(record->addr);
  int changes = 0, entered = 0;
  uint32_t addr = record->addr;
  if (!findkind(record, DK_QUIT)) completeexitrec(core);
  changes = routinecalls(record, core);
  if (record->func && !record->func->on) {
    callenter(addr, record, core);
    return 1;
  }
  LineRecord *lastline = findkind(record, DK_LINE);
  for (LineRecord *r = record; r && r->addr == addr; r = r->next) {
    switch (r->kind) {
      case DK_START:
        if (FunctionRecord *f = r->func; f && r->fname && *r->fname) {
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
            return changes;
          }
          if (callenter(table->addr, nullptr, core)) {
            framesetline(r, core);
            changes++;
            entered = 1;
          }
        }
        break;
      case DK_ENTRY:
        markframe(framebase(), core);
        break;
      case DK_LINE:
        if (r != lastline) break;
        runstate.entryline[core] = entered ? r : nullptr;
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

LineRecord *stepinstr(void) {
  const int core = 0;
  if (!runstate.asmwinon) ShowDisassemblyWindow(1);
  completependingexits();
  resetifasked();
  execone();
  if (illegalseen) return nullptr;
  uint32_t pc = getpc();
  runstate.pcoutside = !inknowncode(pc);
  if (runstate.pcoutside) completeexitrec(core);
  pump();
  LineRecord *r = lineat(pc);
  if (r) {
    tracesource(r);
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
  } else if (runstate.exitrec[core]) {
    completeexitrec(core);
    CallFrame *top = dbgmodel.callstack[core];
    LineRecord *last = findline(pc);
    if (top && last && last->func == top->func && top->line != last) trackcalls(last);
  }
  dbgmodel.curframe[0] = dbgmodel.callstack[0];
  runstate.lastcycles[0] = nowcycles() - runstate.startcycles[0];
  if (runstate.regwinon) refreshregs();
  return r;
}

LineRecord *runline(void) {
  completependingexits();
  resetifasked();
  // The run loop cleared the stop flag at its start: a stop requested
  // between two turns must not be lost here.
  arrivalcounted = false;
  LineRecord *at = nullptr;
  while (!runstate.stopflag) {
    // The aggregate windows of the last stop go before any instruction runs,
    // also where a stretch checks no event.
    ExpireAggregateWindows();
    if (stretchable())
      runstretch();
    else if (linestretchable())
      runlines();
    else
      execone();
    if (illegalseen) break;
    uint32_t pc = getpc();
    LineRecord *r = dbgmodel.linelist ? lineat(pc) : nullptr;
    if (runstate.finishing && returned(pc)) {
      at = r;
      break;
    }
    EventRecord *ev = mayhit(pc) ? checkevents(nullptr, nullptr) : nullptr;
    if (ev || runstate.stopflag) {
      if (!r) {
        // A stop or breakpoint between lines goes on by instructions; a
        // watchpoint lets the run go on by lines.
        runstate.instrstep = runstate.stopflag || !ev->watch;
        break;
      }
      at = r;
      if (trackcalls(r) || runstate.stopflag) break;
      continue;
    }
    if (r && trackcalls(r)) {
      arrivalcounted = mayhit(pc);
      at = r;
      break;
    }
  }
  tracesource(at);
  runstate.pcoutside = !inknowncode(getpc());
  dbgmodel.curframe[0] = dbgmodel.callstack[0];
  runstate.lastcycles[0] = nowcycles() - runstate.startcycles[0];
  return at;
}

// Where a finish stopped: the caller's frame and line, and the address.
static void finishedat(void) {
  char text[64];
  snprintf(text, sizeof text, " at 0x%08x\n", (unsigned)getpc());
  CallFrame *c = dbgmodel.callstack[0];
  if (c && c->func && c->func->name[0] != '.') {
    char line[16];
    snprintf(line, sizeof line, "%u", c->curline);
    putmsg("***** returned to ", c->func->name, "():", line, text, nullptr);
  } else {
    putmsg("***** returned", text, nullptr);
  }
}

// The target of a run command: a repeat count, or a place that becomes an
// internal event with count 1. Answers false when the target is refused.
static bool runtarget(const char *&args, const char *word) {
  const char *p = skipblanks(args);
  if (!*p || *p == ';' || *p == '}') {
    if (!runstate.inrun) runstate.steprepeat = runstate.countsteps ? 1 : 32000;
    args = p;
    return true;
  }
  // What the command takes, after a target it refuses.
  std::string takes = std::string("; ") + word +
                      " takes a count of 1 or more or a place to run to (FUNCTION, FILE:LINE, FUNCTION():LINE, a "
                      "label, @ADDRESS)";
  // A count below 1 would run to the end of the program (a negative one as
  // an address past the code).
  int32_t signedcount;
  size_t wordlen = strcspn(p, " \t;}");
  if ((*p == '-' || *p == '0') && parselong(p, (int)wordlen, &signedcount, 1) == (int)wordlen &&
      (*p == '-' || signedcount == 0)) {
    std::string text(p, wordlen);
    puterr("not a count of 1 or more: ", text.c_str(), takes.c_str(), "\n", nullptr);
    return false;
  }
  LocSpec loc;
  const char *after = parseloc(p, &loc);
  if (loc.absolute) {
    args = setabsevent(after, loc.addr, 1, 0, 0, 1);
  } else if (locisnumber(&loc)) {
    // The run loop counts in a signed int: a larger count would wrap.
    if (loc.number > 0x7fffffffu) {
      std::string text(p, (size_t)(after - p));
      puterr(GetErrorText(MSG_VALUE_TOO_LARGE), ": ", text.c_str(), "\n", nullptr);
      return false;
    }
    runstate.rungo = 0;
    runstate.steprepeat = (int)loc.number;
    args = after;
  } else if (locisline(&loc)) {
    args = setcodeevent(after, &loc, 1, 0, 0, 1, 0);
    if (evstate.eventerror) return false;
  } else {
    const char *cur = p;
    int error = 0;
    ValueNode *node = nodeeval(&cur, &error, 1);
    if (!node || error) {
      std::string text(p, (size_t)(cur > p ? cur - p : strlen(p)));
      putplaceerror(error ? error : 59, text.c_str(), takes.c_str());
      if (node) nodefree(node);
      return false;
    }
    int storage = nodestorage(node);
    if (storage == 27) {
      // An engine symbol: a user event, announced and kept after the run.
      std::string name = nodetext(node);
      nodefree(node);
      args = setsymevent(cur, name.c_str(), 1, 1, 0, 1);
    } else if (storage == 18 || storage == 19) {
      args = setlabelevent(cur, node, 1, 0, 0, 1);
    } else {
      uint32_t addr = nodeaddr(node);
      nodefree(node);
      args = setabsevent(cur, addr, 1, 0, 0, 1);
    }
  }
  args = skipblanks(args);
  return true;
}

const char *runloop(const char *args, const char *word) {
  if (!runtarget(args, word)) {
    if (!runstate.inrun) SetRunState(0, 0);
    return nullstr;
  }
  if (runstate.countsteps)
    if (CallFrame *top = dbgmodel.callstack[0])
      if (top->func && !top->func->on) top->func->on = 2;
  // A run command of an action block only changes the mode of the run under
  // way: a stop requested meanwhile still holds.
  if (runstate.inrun++) return args;
  // start cleared the request itself before its worker began: a stop given
  // since then must end this run, not be forgotten.
  if (!runstate.keepstop.exchange(0) && !runstate.stopbefore) runstate.stopflag = 0;
  runstate.stopbefore = 0;
  SetStatusText(runstate.countsteps ? " Stepping " : " Running ");
  StartRunMessages();
  if (!runstate.countsteps) runstate.entryline[0] = runstate.entryline[1] = nullptr;
  runstate.startcycles[0] = nowcycles();
  runstate.stepcount = 0;
  runstate.steptotal = runstate.steprepeat;
  void (*savedhook)(int, uint32_t, uint32_t) = illegalhook;
  illegalhook = onillegal;
  illegalseen = 0;
  // The memory accessors run the engine's break checks while the target runs.
  uint8_t savedcheck = engstate.checkon;
  engstate.checkon = 1;
  watchchanged();
  memtrust(1);
  buildindexes();
  while (!runstate.stopflag) {
    if (!runstate.animating && !runstate.rungo) {
      if (runstate.steprepeat-- == 0) {
        runstate.steprepeat = 0;
        break;
      }
    }
    popoffframes();
    if (!runstate.rungo) {
      runstate.stepcount++;
      stepstatus();
    }
    WinSetFakeIo();
    if (CallFrame *top = dbgmodel.callstack[0])
      if (top->func && !top->func->on) callexit(0);
    LineRecord *line;
    if (LineRecord *pending = runstate.entryline[0]) {
      runstate.entryline[0] = nullptr;
      framesetline(pending, 0);
      if (runstate.instrstep) {
        line = stepinstr();
      } else {
        // A call's first line is reached without running an instruction.
        tracesource(pending);
        line = pending;
      }
    } else {
      line = runstate.instrstep ? stepinstr() : runline();
    }
    if (illegalseen) break;
    if (arrivalcounted) uncountarrival(getpc());
    arrivalcounted = false;
    EventRecord *ev = endcheck(line);
    buildeventindex();
    bool hit = (ev && !ev->watch) || (runstate.instrstep && !runstate.countsteps) || runstate.finished;
    if (hit) {
      if (runstate.inrun == 1) break;
      // An action block issued a run command: the run goes on in its mode.
      SetStatusText(runstate.countsteps ? "Stepping" : "Running");
      runstate.inrun = 1;
      continue;
    }
    if ((runstate.stepover && runstate.calldepth > 0) ||
        (line && line->fname && *line->fname && line->func && !line->func->on)) {
      runstate.steprepeat++;
    } else if (runstate.countsteps && runstate.steprepeat) {
      if (runstate.regwinon && !runstate.instrstep) refreshregs();
      runstate.running = 0;
      UpdateViews();
      runstate.running = 1;
    }
  }
  lookatnothing();
  illegalhook = savedhook;
  engstate.checkon = savedcheck;
  watchchanged();
  memtrust(0);
  if (illegalseen) {
    char text[48];
    snprintf(text, sizeof text, "***** illegal instruction at 0x%08x\n", (unsigned)illegaladdr);
    putmsg(text, nullptr);
    illegalseen = 0;
  }
  if (runstate.finished) finishedat();
  runstate.finishing = runstate.finished = 0;
  if (runstate.regwinon && !runstate.instrstep) refreshregs();
  SetStatusText(RunEndStatus());
  if (runstate.instrstep && !runstate.asmwinon) ShowDisassemblyWindow(1);
  runstate.stepover = 0;
  runstate.inrun = 0;
  runstate.runsended++;
  SetRunState(0, 0);
  monupdate();
  UpdateStackWindow(1);
  return args;
}

// A counted step run under way keeps its count and mode.
static bool stepping(void) { return runstate.inrun && runstate.countsteps; }

const char *cmd_go(const char *args, int) {
  if (!runstate.inrun) SetRunState(1, 1);
  runstate.tracecalls = runstate.traceinstr = 0;
  runstate.rungo = 1;
  runstate.instrstep = 0;
  runstate.stepover = 0;
  if (!stepping()) {
    runstate.countsteps = 0;
    runstate.steprepeat = 32000;
  }
  return runloop(args, "go");
}

const char *cmd_step(const char *args, int) {
  if (!runstate.inrun) SetRunState(1, 0);
  runstate.tracecalls = runstate.traceinstr = 0;
  runstate.rungo = 0;
  runstate.instrstep = dbgmodel.linelist ? 0 : 1;
  if (!dbgmodel.linelist) runstate.calldepth = 0;
  runstate.stepover = 0;
  if (!stepping()) {
    runstate.countsteps = 1;
    runstate.steprepeat = 32000;
  }
  return runloop(args, "step");
}

const char *cmd_istep(const char *args, int) {
  if (!runstate.inrun) SetRunState(1, 0);
  runstate.tracecalls = runstate.traceinstr = 0;
  runstate.rungo = 0;
  runstate.instrstep = 1;
  runstate.stepover = 0;
  runstate.calldepth = 0;
  if (!stepping()) {
    runstate.countsteps = 1;
    runstate.steprepeat = 32000;
  }
  return runloop(args, "istep");
}

// tgo and tigo: a go that prints the source lines reached, and with tigo
// every instruction executed.
static const char *tracego(const char *args, int instr) {
  if (!runstate.inrun) SetRunState(1, 1);
  runstate.tracecalls = 1;
  runstate.traceinstr = instr;
  runstate.rungo = 1;
  runstate.countsteps = 0;
  runstate.instrstep = 0;
  runstate.stepover = 0;
  return runloop(args, instr ? "tigo" : "tgo");
}

const char *cmd_tgo(const char *args, int) { return tracego(args, 0); }
const char *cmd_tigo(const char *args, int) { return tracego(args, 1); }

// ostep steps over calls, finish runs to the caller: while the PC lies in
// known code, turns inside deeper calls are not counted. With a target both
// run until it is reached.
static const char *stepover(const char *args, int flag, int depth) {
  if (!runstate.inrun) SetRunState(1, flag);
  runstate.tracecalls = runstate.traceinstr = 0;
  runstate.rungo = 0;
  runstate.countsteps = 1;
  runstate.instrstep = 0;
  runstate.stepover = infuncaddr(getpc()) ? 1 : 0;
  runstate.calldepth = (int16_t)depth;
  if (!runstate.inrun) runstate.steprepeat = 32000;
  return runloop(args, depth ? "finish" : "ostep");
}

const char *cmd_ostep(const char *args, int) { return stepover(args, 1, 0); }

// finish ends where the newest frame's function returns to its caller, at
// the return address, also in the middle of the caller's line.
const char *cmd_finish(const char *args, int) {
  if (!runstate.inrun) {
    CallFrame *top = dbgmodel.callstack[0];
    runstate.finishing = top && top->retaddr;
    runstate.finished = 0;
    if (top) runstate.finishpc = top->retaddr, runstate.finishsp = top->entrysp;
  }
  return stepover(args, 0, 1);
}
