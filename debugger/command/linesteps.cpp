// A go over line records in one stretch. Most line records a run reaches
// only move the current frame's line: the turn that ends there changes
// nothing else, so the stretch does that itself and runs on. It ends, with
// the new PC left to the turn as one instruction's turn would leave it, at
// a record that does more (a function start, entry or exit, a function not
// tracked), where an event may hit, on a data event hit and at the next
// look at the message queue.
//
// What the stretch needs at an address is one word of the table: the
// common instruction thus does one load and one test besides its booking.
// The stretch's stop (LineStop) is in gostops.h, its runners in
// gorunners.cpp.
#include "command/linesteps.h"

#include <algorithm>

#include "command/eventindex.h"
#include "command/events.h"
#include "command/gostops.h"
#include "model/callstack.h"
#include "model/target.h"
#include "sim/fastexec.h"
#include "formats/objfmt.h"

LineSteps linesteps;

void LineSteps::reset(void) {
  statcells.clear();
  statacc.clear();
  stattouched.clear();
  groupfuncs.clear();
  stepfuncs.clear();
  groupmoves.clear();
  groupstmts.clear();
  codesteps.clear();
  codelow = codeslots = 0;
  stepgroups = nullptr;
  nstepgroups = 0;
  epoch = 0;
  built = false;
  markedslots.clear();
  markedversion = 0;
  lineblocks.clear();
  blocksrun.clear();
  serial++;
}

namespace {

FunctionRecord alwayson = [] {
  FunctionRecord f{};
  f.on = 1;
  return f;
}();

// A code range beyond this many halfwords is looked up by a search.
const size_t MAXCODESTEPS = 32u << 20;

inline uint32_t exactcell(size_t group) { return (uint32_t)(2 * group + 1); }
inline uint32_t aftercell(size_t group) { return (uint32_t)(2 * group + 2); }
inline uint32_t nowcycles(void) { return tgtstate.time ? *tgtstate.time : 0; }

// The move of group g's exact cell, and whether its turn does more than a
// line move.
bool groupmove(const LineGroup &g, GroupMove &m) {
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
  return more;
}

// The word per halfword from the groups' exact words. No instruction starts
// at an odd address: a group there (a locals table, whose address lies in
// the .debug section and may fall among the code's) would take the slot of
// the halfword it lies in, hiding a function start before it from the
// stretch. It takes none; the halfwords after it stay the group's before.
void fillcodesteps(const LineGroup *groups, size_t n, const std::vector<uint32_t> &exact) {
  LineSteps &t = linesteps;
  t.codesteps.clear();
  t.codelow = n ? groups[0].addr & ~1u : 0;
  size_t slots = n ? ((size_t)groups[n - 1].addr - t.codelow) / 2 + 1 : 0;
  t.codeslots = 0;
  if (slots > MAXCODESTEPS) return;
  t.codesteps.resize(slots);
  for (size_t i = 0; i < n; i++) {
    if (groups[i].addr & 1) continue;
    size_t next = i + 1;
    while (next < n && (groups[next].addr & 1)) next++;
    size_t from = (groups[i].addr - t.codelow) / 2, to = next < n ? (groups[next].addr - t.codelow) / 2 : slots;
    t.codesteps[from] = exact[i];
    for (size_t k = from + 1; k < to; k++) t.codesteps[k] = aftercell(i);
  }
  t.codeslots = (uint32_t)slots;
}

void buildturns(const LineGroup *groups, size_t n) {
  LineSteps &t = linesteps;
  t.groupmoves.assign(2 * n + 1, GroupMove{nullptr, 0, 0});
  t.groupfuncs.assign(2 * n + 1, &alwayson);
  t.groupstmts.assign(n, nullptr);
  t.statcells.assign(2 * n + 1, StatCell{});
  t.statacc.assign(2 * n + 1, 0);
  std::vector<uint32_t> exact(n);
  for (size_t i = 0; i < n; i++) {
    const LineGroup &g = groups[i];
    bool more = groupmove(g, t.groupmoves[exactcell(i)]);
    if (g.stmt && g.stmt->func) t.groupfuncs[exactcell(i)] = g.stmt->func;
    t.groupstmts[i] = g.stmt;
    // An instruction at the group's address without a record to count books
    // its cycles where those after it go.
    if (g.counted)
      t.statcells[exactcell(i)] = {g.counted, g.startonly, g.counted};
    else
      t.statcells[exactcell(i)] = {nullptr, nullptr, g.holder};
    t.statcells[aftercell(i)] = {nullptr, nullptr, g.holder};
    exact[i] = exactcell(i) | STEPEXACT | (more ? (uint32_t)STEPMORE : 0u);
  }
  t.stepfuncs.clear();
  for (FunctionRecord *f : t.groupfuncs)
    if (f != &alwayson) t.stepfuncs.push_back(f);
  std::sort(t.stepfuncs.begin(), t.stepfuncs.end());
  t.stepfuncs.erase(std::unique(t.stepfuncs.begin(), t.stepfuncs.end()), t.stepfuncs.end());
  t.stepgroups = groups;
  t.nstepgroups = n;
  t.markedslots.clear();
  fillcodesteps(groups, n, exact);
  t.epoch = dbgmodel.lineepoch;
  t.built = true;
  t.markedversion = evindex.version - 1;
  t.serial++;
}

// The table's event marks follow the event index: the events' addresses,
// and the groups where a line event may match.
void markevents(void) {
  LineSteps &t = linesteps;
  if (t.markedversion == evindex.version) return;
  t.markedversion = evindex.version;
  t.serial++;
  for (uint32_t slot : t.markedslots) t.codesteps[slot] &= ~STEPEVENT;
  t.markedslots.clear();
  auto mark = [&t](uint32_t slot) {
    t.codesteps[slot] |= STEPEVENT;
    t.markedslots.push_back(slot);
  };
  for (uint32_t a : evindex.addrs) {
    uint32_t off = a - t.codelow;
    if (!(off & 1) && off / 2 < t.codeslots) mark(off / 2);
  }
  if (!evindex.lineevents.empty() && t.codeslots)
    for (size_t i = 0; i < t.nstepgroups; i++)
      if (t.groupstmts[i] && lineeventat(t.groupstmts[i])) mark((t.stepgroups[i].addr - t.codelow) / 2);
}

// Hands what a stretch counted to the line records.
void bookcells(const uint32_t *touched, uint32_t n) {
  LineSteps &t = linesteps;
  for (uint32_t k = 0; k < n; k++) {
    uint32_t c = touched[k];
    uint64_t acc = t.statacc[c];
    t.statacc[c] = 0;
    const StatCell &cell = t.statcells[c];
    uint32_t count = (uint32_t)(acc >> 32), cycles = (uint32_t)acc;
    if (cell.counted) cell.counted->count += count;
    if (cell.startonly) cell.startonly->count += count;
    if (cell.cycles) cell.cycles->cycles += cycles;
  }
}

// The frame's lines of a stretch: moving the frame to each line reached one
// after another leaves it as moving it to only two of them does. A move
// starts the frame's line afresh when the line has a column, lies on
// another line than the one before or the frame asks to resynchronise;
// otherwise it only takes the record (the frame's line end stays, as a
// stretch only starts with one; see runoverlines). So the frame ends as the
// last fresh start (made fresh again) followed by the last line leaves it,
// or, without a fresh start, as the last line does. Lines whose end reads
// as 0 end the stretch, so that every end a move sets is one.
struct FrameMoves {
  LineRecord *fresh = nullptr, *last = nullptr;
  uint32_t line;   // the frame's line number now; an impossible one asks for a fresh start

  explicit FrameMoves(const CallFrame *t) : line(!t || trackstate.resync ? ~0u : t->curline) {}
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
// instructions run. With Tracked the frame's line is followed.
template <bool Tracked, bool Funcs>
__attribute__((noinline)) uint32_t runlinesfor(uint32_t count, FrameMoves &frame, uint32_t *touched,
                                               uint32_t &ntouched) {
  LineSteps &t = linesteps;
  uint32_t nt = 0;
  jitlines = {frame.line, 0, frame.fresh, frame.last, t.blocksrun.data()};
  LineStop<Tracked, Funcs> stop{t.codelow,       t.codeslots, t.codesteps.data(),   t.groupmoves.data(),
                                t.groupfuncs.data(), t.statacc.data(), touched, &nt, t.lineblocks.data(),
                                t.serial,        nowcycles(), 0,          nullptr, 0};
  stop.cell = stop.wordat(getpc()) & STEPCELL;
  uint32_t n = runkeptwhile<false, false>(count, stop);
  // The runner worked on its own copy of the stop: the blocks' runs are
  // booked through one that goes on from its counts.
  LineStop<Tracked, Funcs> books = stop;
  books.local = nt;
  for (uint32_t i = 0; i < jitlines.nruns; i++) books.book(t.lineblocks[t.blocksrun[i]]);
  if (Tracked) frame.fresh = (LineRecord *)jitlines.fresh, frame.last = (LineRecord *)jitlines.last;
  ntouched = nt;
  return n;
}

}  // namespace

// LineStop::wordat's rare way (gostops.h).
uint32_t searchstep(uint32_t pc) {
  const LineSteps &t = linesteps;
  const LineGroup *g = t.stepgroups;
  const LineGroup *it =
      std::upper_bound(g, g + t.nstepgroups, pc, [](uint32_t a, const LineGroup &e) { return a < e.addr; });
  uint32_t look = eventat(pc) ? (uint32_t)STEPEVENT : 0u;
  if (it == g) return look;
  size_t i = (size_t)(it - 1 - g);
  if (g[i].addr != pc) return aftercell(i) | look;
  uint32_t word = exactcell(i) | STEPEXACT | look;
  if (!t.groupmoves[exactcell(i)].line) word |= STEPMORE;
  if (!evindex.lineevents.empty() && t.groupstmts[i] && lineeventat(t.groupstmts[i])) word |= STEPEVENT;
  return word;
}

uint32_t runoverlines(uint32_t budget, CallFrame *top, bool *reached) {
  size_t ngroups;
  const LineGroup *groups = linegroups(&ngroups);
  LineSteps &t = linesteps;
  if (!t.built || t.epoch != dbgmodel.lineepoch || 2 * ngroups + 1 != t.groupmoves.size() || groups != t.stepgroups)
    buildturns(groups, ngroups);
  markevents();
  FrameMoves frame(top);
  // Each instruction touches at most one cell not touched before.
  if (t.stattouched.size() < budget) t.stattouched.resize(budget);
  if (t.blocksrun.size() < budget) t.blocksrun.resize(budget);
  if (t.lineblocks.empty()) t.lineblocks.assign(NKEPTBLOCKS, LineBlock{});
  uint32_t ntouched = 0;
  bool allon = std::all_of(t.stepfuncs.begin(), t.stepfuncs.end(), [](const FunctionRecord *f) { return f->on; });
  auto run = top ? (allon ? runlinesfor<true, false> : runlinesfor<true, true>)
                 : (allon ? runlinesfor<false, false> : runlinesfor<false, true>);
  uint32_t n = run(budget, frame, t.stattouched.data(), ntouched);
  if (top) frame.apply(top);
  bookcells(t.stattouched.data(), ntouched);
  *reached = frame.last != nullptr;
  return n;
}
