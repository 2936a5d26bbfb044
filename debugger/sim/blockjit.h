// Host code for the kept blocks: the block runner's instructions that touch
// registers alone, the loads and stores that find their data in place and
// the branches that end a block, translated once per block into x86-64 code.
// A block's code goes on into the next block of the same page when the
// block runner would (its way out holds, or a jump through a table finds
// the block of its target), with the counters kept in host registers. It
// stops in front of the first instruction it has none for (a group's
// handler, a branch through LR), in front of a load or store whose data is
// not where the threaded code would find it in place, or after a block's
// branch that the runner must follow itself (into another page, near the
// count's end, to a block not made or without code), and says where: the
// threaded code goes on from there as if it had run all before itself
// (they touch the registers, the data they found in place and the
// counters alone). On another host, or where no code may be made
// executable, every block runs threaded.
#pragma once
#include <cstdint>

#include "sim/fastexec.h"

// The code's registers while it runs (the way in, at the space's start,
// loads them from the JitRun and the way back stores the counters):
//   register  holds                                   kept across blocks
//   rdi       the register bank (regs[0] is r0)       yes
//   rbx       the JitRun                              yes
//   r15       &simmem: the simulator's state lies     yes
//             within a 32-bit displacement of it
//   r8d       jitepoch (a way's link holds when its   yes
//             linked is this)
//   r13       the instructions left before nlimit     yes
//             (JitRun::nlimit less JitRun::n, 64 bits)
//   r12d      the cycle counter (JitRun::clock)       yes
//   esi       the use counter (JitRun::uses)          yes
//   r9        the runner's take (JitRun::take)        yes
//   r14d      the watched span's start, negated       yes
//   rbp       the watched span's size (64 bits: 2^32  yes
//             when every access is watched)
//   rax       the value of the register held last     no (Emit::held)
//   rcx, rdx, r10, r11   at will                      no
// An exit leaves the record's address in rax for the way back.
// The runner's counters, handed to the code and back.
struct JitRun {
  uint32_t n, nlimit, clock, uses;
  uint64_t take;                     // keptdatatakes as the host's state was last taken
  uint32_t cross;                    // whether the code may go on into another page
  uint32_t crossed;                  // set when it did: the fetch's block is another
  uint32_t pc;                       // the target of a jump through LR or CTR (JitExit)
  uint64_t code;                     // (the code's own)
  // The watched span (SimPlain): an access that begins in
  // [plainlow, plainlow + plainsize) goes out to the runner (every access
  // when plainsize is 2^32).
  uint32_t plainlow;
  uint64_t plainsize;
};
// Where the code stopped: in front of x of block k (ended 0, the counters
// at k's start), or after x, the branch or end mark of k, to pc by the way
// out w (ended 1, the block's counts added; 2: pc is the JitRun's, the
// target of a jump through LR or CTR).
struct JitExit {
  const KeptBlock *k;
  const BlockInsn *x;
  KeptBlock::Way *w;
  uint32_t pc, ended;
};

// The code of block k, made when missing; null when none is made for it.
const void *jitmake(const KeptBlock &k);
// The runs of a block before its code is made: a block that runs a few
// times only costs less threaded than translated.
extern uint32_t jithot;
// The code space a run fills before all code is dropped and made afresh:
// all of it, but a test may make it small to fill it soon.
extern size_t jitspacelimit;
// Whether the block k, without code yet, turns hot at this run (its heat
// counted): at jithot runs, twice as many for each time it was made again
// after its code was made (KeptBlock::remade).
__attribute__((always_inline)) inline bool keptheated(const KeptBlock &k) { return ++k.heat >= jithot << k.remade; }
__attribute__((always_inline)) inline const void *keptjit(const KeptBlock &k) {
  if (__builtin_expect((uintptr_t)k.jit > 1, 1)) return k.jit;
  if (k.jit || !keptheated(k)) return nullptr;
  return jitmake(k);
}

// Runs the code of a block with the register bank regs.
const JitExit *jitrun(JitRun &run, const void *code, uint32_t *regs);
// Whether the code was made while nothing was watched: its loads and stores
// then have no test of the watched span (three host instructions each),
// and it must not run while a span is watched. jitfor makes the code for
// the watch as a run begins; jitspanned drops code made without the test
// when a span comes to be watched in the middle of a run (the block asking
// runs threaded, the blocks' code is made again with the test).
extern bool jitspanfree;
void jitspanned(void);

// A go over line records (a stop with block hooks, blockrun.h) runs host
// code too, for the blocks its stop takes whole: their code counts each run
// and moves the frame's line as the stop's hooks would, in the stop's
// state here, where the code reaches it.
struct JitLines {
  uint32_t line;            // the frame's line number now (an impossible one asks for a fresh start)
  uint32_t nruns;           // the blocks in runlist
  const void *fresh, *last;   // the last line that started the frame's line afresh, the last line reached
  uint32_t *runlist;        // the slots of the blocks with runs not booked, each taken in at its first
};
extern JitLines jitlines;
// A move of the frame's line to line (line1 its number; with a column it
// always starts the line afresh, as does another number than the line's).
struct JitMove {
  const void *line;
  uint32_t line1, column;
};
// What the code of a block does for such a stop, asked of it as the block is
// translated: at each run counts[0] takes one more run and counts[1] the
// block's cycles less one for each instruction (slot into the run list at
// the first); entered from another block's code it first takes the move
// reaching its start (start; none when its line is null: the runner's
// entry, jitbody, leaves that to the stop), and at its end the moves inside
// it as the stop sums them up: the first and the last (none when first's
// line is null), and fresh, the last after the first that starts a line
// afresh (null for none).
struct JitLinePlan {
  uint32_t *counts;
  uint32_t slot;
  JitMove start, first, last;
  const void *fresh;
};
// The code of block k for a stop with block hooks (plan), made when missing
// (null when none: plan null, or the block has none). The runner enters it
// at k.jitbody.
const void *jitmakeline(const KeptBlock &k, const JitLinePlan *plan);
// The runner's entry into the code of block k for a stop with block hooks,
// made when missing; plan(JitLinePlan &) answers false for a block the stop
// does not take whole (it gets no code).
template <class Plan>
__attribute__((always_inline)) inline const void *keptjitline(const KeptBlock &k, Plan &&plan) {
  if (__builtin_expect((uintptr_t)k.jit > 1, 1)) return k.jitbody;
  if (k.jit || !keptheated(k)) return nullptr;
  JitLinePlan p;
  if (!plan(p)) return jitmakeline(k, nullptr);
  return jitmakeline(k, &p) ? k.jitbody : nullptr;
}
// The code is made for one kind of run at a time: a run without block
// hooks (key 0) or one whose stop takes blocks whole, whose key (never 0)
// names everything its plans were made from. A run of another key than the
// code's drops every block's code first, as does a run whose watch
// (whether anything is watched, jitspanfree) is not the code's.
void jitfor(uint32_t key);

// Host code is made (true, as the simulator begins) or not: the blocks made
// afterwards, and those whose code is dropped, run threaded. For tests and
// for measuring the threaded runner.
void simjit(bool on);
// Host code made without the host's optional instructions (movbe, rorx)
// even where it has them (true), or with them where it has them (false, as
// the simulator begins): so that a test runs the code a host without them
// gets. Drops every block's code.
void simjitplain(bool plain);
// How the simulator runs: blocks with host code (as it begins), blocks with
// threaded code alone, or one instruction at a time, each decoded afresh
// (the slowest, for comparing the other two with). The environment variable
// TQ_SIMWAY (host, threaded or single) chooses one as the simulator first
// runs; simsetway another at any time.
enum SimWay { SIMWAY_HOST, SIMWAY_THREADED, SIMWAY_SINGLE };
void simsetway(SimWay way);
// The way it runs now.
SimWay simwaynow(void);
// The way named by text (as TQ_SIMWAY names it), false for none.
bool simwaynamed(const char *text, SimWay *way);
// Whether the runs go one instruction at a time; simwayread once TQ_SIMWAY
// was read.
extern bool simsingle, simwayread;
void simwayfromenv(void);
// When TQ_SIMJITDUMP names a file, each block's host code is appended to it
// as it is made: a line "block ADDR SIZE" (the block's first target
// address, the code's bytes), then the bytes in hex, 32 a line.
// The block ops some code was made for since the simulator began, by op.
extern bool jitmadeop[NBLOCKOPS];
// The block ops whose host code ran, by op, in the code made while
// jitnoteran is set (by a test: each op's code then ends with a store to
// its flag; the code made otherwise has none).
extern bool jitnoteran, jitranop[NBLOCKOPS];
// The times the code space was full and every block's code was dropped.
extern uint32_t jitspacedrops;
// The blocks translated since the simulator began.
extern uint32_t jitblocksmade;
// The runs of host code since the simulator began, and how each ended: in
// front of an instruction, by its op (a load or store whose data is not in
// place, a jump or return whose block was not found, a group's handler,
// ...), or after a block's branch (the runner follows it: another page, the
// count's end, a block without code). For tests and for profiling.
struct JitCounts {
  uint64_t entries, after;
  uint64_t before[NBLOCKOPS];
};
extern JitCounts jitcounts;
