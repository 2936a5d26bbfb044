// The stops of a go's two runners (sim/blockrun.h: a runner is the block
// runner made for one stop type, with the stop's answers inlined into it):
// the run loop's stretch up to an event (EventStop, runturns.cpp) and the
// go over line records (LineStop, linesteps.cpp). The runners themselves
// are made in one place, gorunners.cpp, the only file of this folder that
// compiles the runner's code; the callers see the declarations below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "command/events.h"
#include "command/linesteps.h"
#include "command/runstate.h"
#include "model/program.h"
#include "sim/blockjit.h"
#include "sim/blockrun.h"
#include "sim/fastexec.h"

// The stop of a stretch of the run loop (runevents): only an instruction
// that called the host can have hit a data event, or, with memory hooks
// (Hooked), had a hook ask to stop. Other stop requests (another thread, a
// signal) wait for the stretch's end, at most PUMPEVERY instructions
// (runturns.cpp); the stop flag's atomic read would keep the runner's
// counters out of registers, and is left out where nothing in the stretch
// can set it.
template <bool Hooked>
struct EventStop {
  __attribute__((always_inline)) bool operator()(uint32_t, uint32_t, bool host) const {
    return host && (evstate.dataevhit || (Hooked && stopreq.stopflag.load(std::memory_order_relaxed)));
  }
};

// The line-step table's word for pc where the table does not answer: an odd
// PC, one outside the range the table covers, or any when the range was too
// large (linesteps.cpp).
uint32_t searchstep(uint32_t pc);

// The stop of a go over line records, asked after each instruction: it
// books the instruction's statistics into the cell its address was taken
// for, and takes the next address's word. What changes from one
// instruction to the next lives in the stop's own copy, which the runner
// keeps in registers; what the caller needs after the stretch is stored as
// it changes. The table is read through copies of its bounds: the
// registers the instructions write are words too, and would have the
// compiler read the table's own fields again after each of them.
// Without Funcs it takes a simulator block whole where no address inside it
// ends a stretch: such a block's runs are counted, and booked per cell
// when the stretch ends (each instruction one cycle, its last one the
// extra cycles the block took), and the moves of the frame's line inside
// it are known when it is summed up. Such a block also runs as host code
// (blockjit.h), which counts its runs and takes those moves itself: the
// frame's line as it moves and the blocks with runs not booked are the
// record the code reaches (jitlines), and the code is made afresh for each
// serial of the table (jitkey).
template <bool Tracked, bool Funcs>
struct LineStop {
  static constexpr bool quietblocks = !Funcs;
  uint32_t low, slots;
  const uint32_t *steps;
  const GroupMove *moves;
  FunctionRecord *const *funcs;
  uint64_t *acc;
  uint32_t *touched, *nt;   // the cells touched and their number
  LineBlock *blocks;
  uint32_t serial;
  uint32_t before, cell;
  const FunctionRecord *func = nullptr;
  uint32_t local = 0;

  __attribute__((always_inline)) uint32_t wordat(uint32_t pc) const {
    // Rotated, an odd offset lies beyond every slot.
    uint32_t off = pc - low, slot = off >> 1 | off << 31;
    if (__builtin_expect(slot < slots, 1)) return steps[slot];
    return searchstep(pc);
  }
  __attribute__((always_inline)) void add(uint32_t c, uint64_t v) {
    uint64_t old = acc[c];
    acc[c] = old + v;
    if (__builtin_expect(!old, 0)) touched[local++] = c, *nt = local;
  }
  // The frame's line reaching the move m.
  __attribute__((always_inline)) void reach(const GroupMove &m) {
    JitLines &j = jitlines;
    if (m.column || m.line1 != j.line) j.fresh = m.line;
    j.line = m.line1;
    j.last = m.line;
  }
  // The next address's word taken: whether the stretch ends in front of it.
  __attribute__((always_inline)) bool next(uint32_t pc, uint32_t now, bool host) {
    before = now;
    uint32_t word = wordat(pc);
    cell = word & STEPCELL;
    if (host && evstate.dataevhit) return true;
    if (!Tracked && !Funcs) return (word & STEPLOOK) != 0;
    if (word < STEPEVENT) return false;
    if (word & STEPLOOK) return true;
    // The functions' on flags stay as they are in the stretch: each is
    // looked at when the lines go over to it (Funcs: some is off).
    if (Funcs) {
      FunctionRecord *const at = funcs[cell];
      if (at != func) {
        if (!at->on) return true;
        func = at;
      }
    }
    if (Tracked && moves[cell].line) reach(moves[cell]);
    return false;
  }
  __attribute__((always_inline)) bool operator()(uint32_t pc, uint32_t now, bool host) {
    add(cell, (uint64_t)1 << 32 | (uint32_t)(now - before));
    return next(pc, now, host);
  }

  // The runs of a block, booked.
  void book(LineBlock &b) {
    if (!b.runs) return;   // (booked when it was summed up afresh)
    for (unsigned i = 0; i < b.n; i++) add(b.cells[i], (uint64_t)b.runs << 32 | b.runs);
    add(b.cells[b.n - 1], b.extra);
    b.runs = b.extra = 0;
  }
  void summarise(LineBlock &b, const KeptBlock *k) {
    if (b.runs) book(b);
    b.made = k->made, b.serial = serial, b.n = (uint8_t)k->n, b.whole = true;
    b.first = b.last = nullptr, b.fresh = nullptr, b.startmove = nullptr;
    for (unsigned i = 0; i < k->n; i++) {
      // A block books its extra cycles to its last instruction: one with a
      // divide (eleven more) before that is asked about one by one.
      if (i + 1 < k->n && (k->insn[i].op == X_DIVW || k->insn[i].op == X_DIVWU)) {
        b.whole = false;
        break;
      }
      uint32_t word = wordat(i ? k->insn[i - 1].next : k->pc);
      b.cells[i] = word & STEPCELL;
      if (word < STEPEVENT) continue;
      const GroupMove &m = moves[word & STEPCELL];
      if (!i) {
        if (m.line) b.startmove = &m;
        continue;
      }
      if (word & STEPLOOK) {
        b.whole = false;
        break;
      }
      if (!m.line) continue;
      if (b.first && (m.column || m.line1 != b.last->line1)) b.fresh = m.line;
      if (!b.first) b.first = &m;
      b.last = &m;
    }
  }
  __attribute__((always_inline)) bool quiet(const KeptBlock *k) {
    LineBlock &b = blocks[k->slot];
    if (__builtin_expect(b.made != k->made || b.serial != serial, 0)) summarise(b, k);
    return b.whole;
  }
  // The frame's line reaching the moves inside b.
  __attribute__((always_inline)) void reachinside(const LineBlock &b) {
    if (!Tracked || !b.first) return;
    JitLines &j = jitlines;
    if (b.fresh)
      j.fresh = b.fresh;
    else if (b.first->column || b.first->line1 != j.line)
      j.fresh = b.first->line;
    j.line = b.last->line1;
    j.last = b.last->line;
  }
  __attribute__((always_inline)) bool quietend(const KeptBlock *k, uint32_t pc, uint32_t now) {
    LineBlock &b = blocks[k->slot];
    if (!b.runs++) jitlines.runlist[jitlines.nruns++] = k->slot;
    b.extra += now - before - b.n;
    reachinside(b);
    return next(pc, now, false);
  }
  // A loop of registers alone (X_LAPS; its start, asked after its lap, did
  // not end the stretch) does the same at each lap from the second on: the
  // frame's moves leave the frame as they found it, its cells book alike.
  bool lapping(const KeptBlock *k) const { return k->insn[k->n - 1].op == X_LAPS; }
  void laps(const KeptBlock *k, uint32_t n, uint32_t now) {
    LineBlock &b = blocks[k->slot];
    b.runs += n, b.extra += n;
    // Once more is as many times more.
    reachinside(b);
    if (Tracked && b.startmove) reach(*b.startmove);
    before = now;
  }
  // Before the block's instruction i calls the host: those before it asked
  // about one by one (none of them ends the stretch, each took one cycle).
  void unquiet(const KeptBlock *k, unsigned i) {
    for (unsigned j = 0; j < i; j++) (*this)(k->insn[j].next, before + 1, false);
  }

  // The host code of the blocks taken whole.
  uint32_t jitkey() const { return serial; }
  // What the code of the block k (taken whole: quiet answered true) does
  // for the stop; false for none: reaching its start ends the stretch, so
  // no other block's code may go on into it.
  bool plan(const KeptBlock *k, JitLinePlan &p) {
    LineBlock &b = blocks[k->slot];
    if (!b.whole || (wordat(k->pc) & STEPLOOK)) return false;
    auto move = [](const GroupMove *m) { return m ? JitMove{m->line, m->line1, m->column} : JitMove{}; };
    static_assert(offsetof(LineBlock, extra) == offsetof(LineBlock, runs) + 4, "a block's counts side by side");
    p.counts = &b.runs, p.slot = k->slot;
    p.start = move(b.startmove), p.first = move(b.first), p.last = move(b.last), p.fresh = b.fresh;
    return true;
  }
  // After the code ran blocks whole up to pc (the last one's run counted,
  // with now the cycle counter): whether the stretch ends there.
  __attribute__((always_inline)) bool jitended(uint32_t pc, uint32_t now) { return next(pc, now, false); }
  // The code stopped inside the block k (it counted nothing of this run;
  // now the cycle counter at its start), which goes on threaded, taken whole.
  __attribute__((always_inline)) void jitfront(const KeptBlock *k, uint32_t now) { next(k->pc, now, false); }
};

// Every runner a go uses, made in gorunners.cpp (and nowhere else: only
// that file includes the runner's code, so a runner for another stop is a
// link error here, not a copy made by accident).
extern template uint32_t runkeptwhile<true, true, EventStop<false>>(uint32_t, EventStop<false>);
extern template uint32_t runkeptwhile<true, true, EventStop<true>>(uint32_t, EventStop<true>);
extern template uint32_t runkeptwhile<false, false, LineStop<false, false>>(uint32_t, LineStop<false, false>);
extern template uint32_t runkeptwhile<false, false, LineStop<false, true>>(uint32_t, LineStop<false, true>);
extern template uint32_t runkeptwhile<false, false, LineStop<true, false>>(uint32_t, LineStop<true, false>);
extern template uint32_t runkeptwhile<false, false, LineStop<true, true>>(uint32_t, LineStop<true, true>);
