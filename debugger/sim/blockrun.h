// The block runner: runs the kept decodes of fastexec.h block by block,
// with threaded code (each instruction of a block keeps the address of its
// op's code) or host code (blockjit.h), and asks its stop when the run must
// end. Every run of the simulator goes through it: decoderun (isaprobe),
// the debugger's go with and without line records, and the simulator's
// tests. This header is its interface: the stop protocol and the rules the
// host code shares with it. Its code is in blockrunner.h, which only the
// files that make the runners include, each by explicit instantiation
// (blockrun.cpp decoderun's; command/gorunners.cpp, a layer above, the
// debugger's go's; the simulator's tests theirs), so that no other file
// compiles it (tests/layering_runners_test.sh).
#pragma once
#include <concepts>
#include <cstdint>

#include "sim/blockjit.h"
#include "sim/decode.h"
#include "sim/fastexec.h"
#include "sim/simhost.h"

// Runs up to count instructions from core 0's PC as count executing decodes
// would, and stops early after an instruction for which stop(new PC, cycle
// counter, host) answers true, in front of a look address (not the first
// instruction's), or at an unknown instruction (decstate.mnemonic 0, not
// counted). Answers the instructions executed.
// The cycle counter given to stop is the one the host would read then (any
// number without a counter); host is false when the instruction cannot have
// called the host.
// Nothing between the instructions reads the decoder's state: it is set
// once, for the last. The instructions that touch registers alone run one
// after another from the page's entries with the PC, the cycle counter, the
// use counter and the block's stamp kept in registers; all of them are
// stored before an instruction that may call the host and at the end, so
// stop must not look at them (nor at target memory). What only the host
// changes (the block of the last fetch, the VLE boundary, the break check)
// is taken again after each instruction that may have called it.
// Without Looks the look addresses are not looked at. The instructions
// run block by block (KeptBlock) with the counters added once per block.
// With Blocks, stop must answer false whenever host is false: it is then
// not asked at all; without, it is asked after every instruction, unless
// it has block hooks (QuietBlocks below) and takes a block whole.
// (The runner's code is not inlined into its callers: its table of code
// addresses is its own.)
// A stop asked after every instruction may take whole blocks instead
// (Stop::quietblocks): quiet(k), asked as the block k begins, answers
// whether it runs the block without being asked after each instruction;
// quietend(k, pc, clock), asked after such a block ran to its end, answers
// as the stop would after the last one (with the PC after it); unquiet(k,
// i) comes before the block's instruction i calls the host (those before it
// took a cycle each), after which each instruction is asked about again up
// to the block's end. A block that loops to itself may have its
// laps counted down: lapping(k), asked after a lap of it that quietend let
// go on, answers whether the next ones may be; laps(k, n, clock) then hands
// it the n laps run since (each of the block's instructions one cycle, the
// loop's branch two), clock the counter after them. The blocks it takes
// whole run as host code (blockjit.h) made for the stop's jitkey() (the
// code of another key is dropped first): plan(k, p), asked as the code of
// block k is made, says what it does at each run (false: none, k runs
// threaded); jitended(pc, clock), asked when the code stopped after a
// block's end at pc, answers as quietend would; jitfront(k, clock) comes
// when it stopped inside the block k (nothing of its run counted, clock
// the counter at its start), whose rest then runs threaded, taken whole.
template <class Stop>
concept QuietBlocks = Stop::quietblocks;

// The stop protocol as one interface: every stop answers stop(pc, clock,
// host); one that declares quietblocks true also has the block hooks,
// with these signatures (checked where the runner is made, so that a hook
// of a wrong signature is an error, not a stop that silently takes
// instructions one at a time).
template <class Stop>
concept BlockStop = requires(Stop s, uint32_t pc, uint32_t clock, bool host) {
  { s(pc, clock, host) } -> std::convertible_to<bool>;
};
template <class Stop>
concept BlockHooks = requires(Stop s, const KeptBlock *k, uint32_t pc, uint32_t clock, unsigned i, uint32_t n,
                              JitLinePlan &p) {
  { s.quiet(k) } -> std::convertible_to<bool>;
  { s.quietend(k, pc, clock) } -> std::convertible_to<bool>;
  s.unquiet(k, i);
  { s.lapping(k) } -> std::convertible_to<bool>;
  s.laps(k, n, clock);
  { s.jitkey() } -> std::convertible_to<uint32_t>;
  { s.plan(k, p) } -> std::convertible_to<bool>;
  { s.jitended(pc, clock) } -> std::convertible_to<bool>;
  s.jitfront(k, clock);
};

// The data bytes of each block op: a load's or store's of KEPT_MEM_OPS, 0
// for any other.
struct KeptSizes {
  uint8_t of[NBLOCKOPS];
};
inline constexpr KeptSizes keptsizes = [] {
  KeptSizes t{};
#define KEPT_MEM_SIZE(name, size, ...) t.of[X_##name] = size;
  KEPT_MEM_OPS(KEPT_MEM_SIZE)
#undef KEPT_MEM_SIZE
  return t;
}();
// The stamps the kept runs leave in the blocks they look up, by which the
// host finds the block to evict: the runner sets them, and the host code
// (blockjit.cpp) emits the same offsets from these functions as it is
// made, so that a rule has one definition.
// A load or store of size bytes run in place by x stamps its data block
// with the use counter at the block's start (less what x's fetch and the
// accesses before it looked up) plus keptdatastamp(x->uses, size): the
// access's last lookup, after its fetch's.
constexpr uint32_t keptdatastamp(uint32_t fetchuses, uint32_t size) { return fetchuses + size - 1; }
// The fetch's block after the instruction x is stamped with the use counter
// counted up to there less keptfetchback(size, other): that instruction's
// fetch's last lookup, one before the counter, and before the data's size
// bytes when x is a load or store of size bytes (keptsizes) whose data block
// is another (other) than the fetch's (it looked its data up after its own
// fetch).
constexpr uint32_t keptfetchback(uint32_t size, bool other) { return 1 + (other ? size : 0); }
// The instruction whose fetch was the last: x, or for the end mark the
// block's last instruction before it.
constexpr const BlockInsn *keptstampinsn(const BlockInsn *x) { return x->op == X_EMPTY ? x - 1 : x; }
// The stamp of the fetch's block after the instruction x (or, for the end
// mark, after the block's last one), with uses counted up to there.
__attribute__((always_inline)) inline uint16_t keptfetchstamp(const BlockInsn *x, uint16_t uses, const MemBlock *fetch) {
  const BlockInsn *const d = keptstampinsn(x);
  return (uint16_t)(uses - keptfetchback(keptsizes.of[d->op], d->dblock != fetch));
}

// (Made for each stop type by explicit instantiation in one of the files
// named above: see blockrunner.h.)
template <bool Looks, bool Blocks, BlockStop Stop>
uint32_t runkeptwhile(uint32_t count, Stop stop);
