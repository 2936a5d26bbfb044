// The kept decodes of the simulator's hot path and the register and
// condition helpers that the execution handlers share with them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/decode.h"
#include "sim/simhost.h"

// A decode kept for execution: the frequent instructions run inline through
// a case made for them alone, with their operands decoded once; the others
// through their group's handler from the full decode kept beside. Decodes
// are kept per code page (a 512-byte block of target memory), one entry per
// halfword, made when an instruction first executes. A write into the page
// drops the entries it touches (simcodewrite); a run compares each page's
// entries with memory once before it uses them, for writers that tell no
// one; and a moved VLE boundary empties them all.
// The instructions that touch registers alone, each with what it does to
// the registers r with the operands a, b, c and imm, in the order of their
// ops (X_ADD to X_EXTSH).
#define KEPT_ALU_OPS(X, a, b, c, imm)                                          \
  X(ADD, r[a] = r[b] + r[c])                                                   \
  X(ADDI, r[a] = r[b] + (imm))                                                 \
  X(LI, r[a] = (imm))                                                          \
  X(SUBF, r[a] = r[c] - r[b])                                                  \
  X(AND, r[a] = r[b] & r[c])                                                   \
  X(OR, r[a] = r[b] | r[c])                                                    \
  X(XOR, r[a] = r[b] ^ r[c])                                                   \
  X(ANDC, r[a] = r[b] & ~r[c])                                                 \
  X(NOR, r[a] = ~(r[b] | r[c]))                                                \
  X(ORI, r[a] = r[b] | (imm))                                                  \
  X(XORI, r[a] = r[b] ^ (imm))                                                 \
  X(MULLW, r[a] = r[b] * r[c])                                                 \
  X(MULLI, r[a] = r[b] * (imm))                                                \
  X(RLWINM, r[a] = execfast::rotl(r[b], c) & (imm))                            \
  X(MFLR, r[a] = r[REG_LR - 1])                                                \
  X(MFCTR, r[a] = r[REG_CTR - 1])                                              \
  X(MTLR, r[REG_LR - 1] = r[a])                                                \
  X(MTCTR, r[REG_CTR - 1] = r[a])                                              \
  X(CMPW, execfast::setcrf(a, execfast::compared((int32_t)r[b] < (int32_t)r[c], (int32_t)r[b] > (int32_t)r[c]))) \
  X(CMPWI, execfast::setcrf(a, execfast::compared((int32_t)r[b] < (int32_t)(imm), (int32_t)r[b] > (int32_t)(imm)))) \
  X(CMPLW, execfast::setcrf(a, execfast::compared(r[b] < r[c], r[b] > r[c])))  \
  X(CMPLWI, execfast::setcrf(a, execfast::compared(r[b] < (imm), r[b] > (imm))))   \
  X(MULHWU, r[a] = (uint32_t)((uint64_t)r[b] * r[c] >> 32))                    \
  X(MULHW, r[a] = (uint32_t)((int64_t)(int32_t)r[b] * (int32_t)r[c] >> 32))    \
  X(ANDIDOT, r[a] = r[b] & (imm), execfast::setcr0(r[a]))                      \
  X(SRAWI, execfast::srawi(r, a, b, c))                                        \
  X(SLW, r[a] = r[c] & 32 ? 0 : r[b] << (r[c] & 31))                           \
  X(SRW, r[a] = r[c] & 32 ? 0 : r[b] >> (r[c] & 31))                           \
  X(NEG, r[a] = 0u - r[b])                                                     \
  X(EXTSB, r[a] = (uint32_t)(int32_t)(int8_t)r[b])                             \
  X(EXTSH, r[a] = (uint32_t)(int32_t)(int16_t)r[b])
#define KEPT_OP_NAME(name, ...) X_##name,

enum : uint8_t {
  X_EMPTY,    // nothing kept
  // These touch registers alone.
  KEPT_ALU_OPS(KEPT_OP_NAME, , , , )
  X_B, X_BDNZ, X_BC, X_BCLR, X_BCCTR,
  // From here on the host may be called (a watched access or a miss).
  X_LWZ, X_LHZ, X_LHA, X_LBZ, X_STW, X_STH, X_STB, X_LWZU, X_STWU, X_LWZX, X_STWX,
  X_LBZX, X_LHZX, X_STBX, X_STHX, X_STBU,
  X_GROUP,    // the group's handler with the kept full decode
  X_HOST = X_LWZ,
  // Added to the op of the entry of a look address (simlooks), whatever it
  // holds: the test for an empty entry catches both.
  X_LOOK = 0x80
};
struct alignas(32) ExecEntry {
  uint32_t addr, value, next;  // address and instruction word; the next address
  uint32_t imm;                // immediate, displacement, mask or branch target
  uint8_t op;                  // X_*, with X_LOOK at a look address
  uint8_t a, b, c;             // register indexes (or BO, BI, link; CR field; shift)
  uint8_t vle;                 // 1 when decoded as VLE
  uint8_t lookups;             // memory lookups of its fetch: 4, 2 (VLE 16-bit) or 6
  uint8_t group;
  uint16_t mnemonic;
};

// The op an entry keeps, and keeping another in its place.
inline uint8_t keptop(const ExecEntry &e) { return (uint8_t)(e.op & ~X_LOOK); }
inline void setkeptop(ExecEntry &e, uint8_t op) { e.op = (uint8_t)((e.op & X_LOOK) | op); }

// The code pages: NCODEPAGES of PAGESLOTS entries each, page after page in
// dcache; a page that is needed when all are in use takes the place of the
// next one in turn (a plain rotation: how recently a page ran plays no part).
enum { PAGESLOTS = MEMBLOCKSIZE / 2, NCODEPAGES = 128, NDCACHE = NCODEPAGES * PAGESLOTS };
extern ExecEntry dcache[NDCACHE];

// Look addresses: a run by runkeptwhile ends in front of the instruction at
// one of them, unless that is the first it runs, as if its stop had answered
// true after the instruction before. A host whose stop would ask "does
// something wait at this PC" for a few addresses names them here instead:
// the entries of those addresses carry the mark (pages made later get it
// too), so the instructions elsewhere pay nothing for the question. The
// addresses replace the earlier ones; none (n 0) ends the marking.
void simlooks(const uint32_t *addrs, size_t n);
// Whether addr is a look address; for the instructions that run without a
// kept entry.
extern bool simlooking;
extern uint64_t simlookslots[64];
bool simlookedslow(uint32_t addr);
inline bool simlooked(uint32_t addr) {
  if (__builtin_expect(!simlooking, 1)) return false;
  unsigned slot = (addr >> 1) & 4095;
  if (__builtin_expect(!(simlookslots[slot >> 6] >> (slot & 63) & 1), 1)) return false;
  return simlookedslow(addr);
}

// A run's number: a page is compared with memory once per run.
extern uint32_t coderun;
// Counts the pages given to another block: a run that holds a page sees
// whether it still belongs to its block.
extern uint32_t pagereuses;
// The entries of the page of the block at base, made when missing, compared
// with the block's bytes at data once in this run.
ExecEntry *runpage(uint32_t base, const uint8_t *data);
// The page of the block at base, or null.
ExecEntry *findpage(uint32_t base);

// Blocks: the kept entries of one page from an address up to and with the
// first branch (or BLOCKMAX of them, or the page's end, or an entry that is
// empty or at a look address), copied in order so that a run goes from one
// to the next without finding each in its page. A block holds while its
// page's generation is the one it was made under: every change of the
// page's entries (made, dropped, marked, the page given to another block)
// moves the generation on.
// Each instruction of a block keeps where its runner's code for its op
// begins (the runner's table of them, by op): the runner goes from one
// instruction to the next by that address, with no decision between them.
// A block made for another runner is made again.
enum { BLOCKMAX = 16, NKEPTBLOCKS = 8192 };
// The block ops: the entries' ops, a bdnz back to its block's first
// instruction (X_LAPS when all the others touch registers alone), and a bc that tests a CR bit alone (without link), taken
// when the bit is set (X_BTRUE) or clear, with the bit's shift in b.
enum : uint8_t { X_LOOPBDNZ = X_GROUP + 1, X_BTRUE, X_BFALSE, X_LAPS, NBLOCKOPS };
struct BlockInsn {
  const void *run;       // the runner's code for op
  uint8_t op, a, b, c;   // as the entry's
  uint32_t imm;
  uint32_t next;         // the address after it
  uint16_t uses;         // the fetch lookups of the block up to and with it
  uint16_t count;        // the block's instructions up to and with it
  const ExecEntry *e;
};
struct KeptBlock {
  uint32_t pc, gen;            // its first address; its page's generation when made
  uint32_t made;               // its number among the blocks made (another each time)
  uint32_t slot;               // its index in keptblocks
  const void *const *runs;     // the table of the runner it was made for
  uint16_t n, uses;            // instructions and fetch lookups; n 0 for no block
  BlockInsn insn[BLOCKMAX + 1];   // ended by a mark of op X_EMPTY with the block's counts
};
extern KeptBlock keptblocks[NKEPTBLOCKS];
extern uint32_t pagegen[NCODEPAGES];
// The block of the entries of page from pc for the runner of the table runs
// (made afresh when missing or stale; its n is 0 when pc's entry cannot
// begin one).
const KeptBlock *makeblock(uint32_t pc, const ExecEntry *page, const void *const *runs);
__attribute__((always_inline)) inline const KeptBlock *keptblock(uint32_t pc, const ExecEntry *page,
                                                                 uint32_t gen, const void *const *runs) {
  const KeptBlock &k = keptblocks[((pc >> 1) ^ (pc >> 14)) & (NKEPTBLOCKS - 1)];
  if (__builtin_expect(k.pc == pc && k.gen == gen && k.runs == runs, 1)) return &k;
  return makeblock(pc, page, runs);
}

// One cycle counted, when there is a counter.
inline void simtick(void) {
  if (uint32_t *t = *simhost.time) ++*t;
}

// What callers read after an executed instruction.
inline void executed(uint32_t addr, uint32_t next, uint16_t mnemonic, uint32_t value) {
  DecodeState &d = decstate;
  d.addr = addr, d.next = next, d.mnemonic = mnemonic, d.value = value;
}

// The kept word still in the fetched block's bytes at p.
__attribute__((always_inline)) inline bool sameword(uint8_t lookups, uint32_t value, const uint8_t *p, uint32_t off) {
  if (lookups == 2) return off <= MEMBLOCKSIZE - 2 && simbe16(p) == value;
  uint32_t w;
  if (off > MEMBLOCKSIZE - 4) return false;
  memcpy(&w, p, 4);
  return __builtin_bswap32(w) == value;
}

// The VLE boundary every kept entry was decoded under; keptbound(b) empties
// them all when b differs, so that a run need not compare each entry's VLE
// choice.
extern uint32_t dcachebound;
void keptbound(uint32_t bound);

// The kept entry of the instruction at pc, when it still holds: the same
// word is in the block of the last fetch, under the same VLE choice, and no
// break check wants the fetch byte by byte. The fetch's lookups are then
// counted as the byte accesses would have been.
__attribute__((always_inline)) inline const ExecEntry *fetchkept(uint32_t pc) {
  MemBlock *b = simmem.fetchlast;
  uint32_t off = pc & (MEMBLOCKSIZE - 1);
  if (!b || b->addr != pc - off || simchecked()) return nullptr;
  if (*simhost.vlebound != dcachebound) keptbound(*simhost.vlebound);
  const ExecEntry *page = findpage(pc - off);
  if (!page) return nullptr;
  const ExecEntry &e = page[off >> 1];
  if (!keptop(e) || !sameword(e.lookups, e.value, b->data + off, off)) return nullptr;
  uint16_t count = (uint16_t)(simmem.usecount + e.lookups);
  simmem.usecount = count;
  b->stamp = (int16_t)(uint16_t)(count - 1);
  simmem.fetchskip = 0;
  return &e;
}

// Whether every group's handler is the built-in one: the kept entries may
// then run their own.
bool keptbuiltin(void);

// Runs a kept entry of op X_GROUP: its group's handler with the full decode.
// Answers the PC after it.
uint32_t rungeneric(const ExecEntry &e);

namespace execfast {

const uint32_t XER_SO = 0x80000000, XER_OV = 0x40000000, XER_CA = 0x20000000;
const uint32_t CR_LT = 8, CR_GT = 4, CR_EQ = 2, CR_SO = 1;

inline uint32_t *const regs = simhost.regs;
__attribute__((always_inline)) inline uint32_t &LR() { return regs[REG_LR - 1]; }
__attribute__((always_inline)) inline uint32_t &CTR() { return regs[REG_CTR - 1]; }
__attribute__((always_inline)) inline uint32_t &CR() { return regs[REG_CR - 1]; }
__attribute__((always_inline)) inline uint32_t &XER() { return regs[REG_XER - 1]; }
inline void cycles(uint32_t n) {
  if (uint32_t *t = *simhost.time) *t += n;
}

__attribute__((always_inline)) inline void setcrf(unsigned field, uint32_t bits) {
  unsigned shift = 28 - 4 * field;
  CR() = (CR() & ~(0xFu << shift)) | (bits & 0xF) << shift;
}

__attribute__((always_inline)) inline uint32_t so(void) { return XER() & XER_SO ? CR_SO : 0; }

// A CR bit counted from the most significant bit.
__attribute__((always_inline)) inline bool crbit(unsigned bit) { return (CR() >> (31 - (bit & 31))) & 1; }

__attribute__((always_inline)) inline uint32_t rotl(uint32_t v, unsigned n) {
  n &= 31;
  return n ? v << n | v >> (32 - n) : v;
}

__attribute__((always_inline)) inline uint32_t compared(bool lt, bool gt) { return (lt ? CR_LT : gt ? CR_GT : CR_EQ) | so(); }

// CR0 of a record form: the result compared with 0.
__attribute__((always_inline)) inline void setcr0(uint32_t v) { setcrf(0, compared((int32_t)v < 0, (int32_t)v > 0)); }

// srawi: rA = rS >> n arithmetically; CA when a negative rS lost one bits.
__attribute__((always_inline)) inline void srawi(uint32_t *r, unsigned a, unsigned s, unsigned n) {
  const uint32_t v = r[s];
  const bool ca = (int32_t)v < 0 && n && (v & ((1u << n) - 1)) != 0;
  r[a] = (uint32_t)((int32_t)v >> n);
  XER() = ca ? XER() | XER_CA : XER() & ~XER_CA;
}

// Branches: BO in a, BI in b, link in c.
// A taken branch counts one cycle more in clock.
__attribute__((always_inline)) inline uint32_t branchto(uint8_t link, uint32_t *r, uint32_t pc, uint32_t target,
                                                        bool taken, uint32_t &clock) {
  if (link) r[REG_LR - 1] = pc + 4;
  if (!taken) return pc + 4;
  r[REG_PC - 1] = target;
  clock++;
  return target;
}

__attribute__((always_inline)) inline bool condition(unsigned bo, unsigned bi, uint32_t *r) {
  bool taken = true;
  if (!(bo & 4)) {
    uint32_t ctr = --r[REG_CTR - 1];
    taken = (bo & 2) ? ctr == 0 : ctr != 0;
  }
  if (!(bo & 16) && crbit(bi) != ((bo & 8) != 0)) taken = false;
  return taken;
}

}  // namespace execfast

// Runs an instruction that touches registers alone (X_ADD to X_CMPLWI) with
// its operands.
__attribute__((always_inline)) inline void aluop(uint8_t op, uint8_t a, uint8_t b, uint8_t c, uint32_t imm,
                                                 uint32_t *r) {
  switch (op) {
#define KEPT_OP_CASE(name, ...) case X_##name: __VA_ARGS__; break;
    KEPT_ALU_OPS(KEPT_OP_CASE, a, b, c, imm)
#undef KEPT_OP_CASE
    default: __builtin_unreachable();
  }
}

// Runs the entry's instruction at pc once the cycle is counted and the PC
// moved on; answers the PC after it. Each case does what its group's handler
// does for that one form; all of them are four bytes long.
// The operands come as values read before any register is written: a store
// to a register could otherwise be taken to change the entry. kept is the
// entry itself, for the group handler. A taken branch adds its extra cycle
// to clock; the group handlers count theirs themselves.
__attribute__((always_inline)) inline uint32_t runop(uint8_t op, uint8_t ra, uint8_t rb, uint8_t rc, uint32_t imm,
                                                     const ExecEntry &kept, uint32_t *r, uint32_t pc,
                                                     uint32_t &clock) {
  using namespace execfast;
  struct {
    uint8_t a, b, c;
    uint32_t imm;
  } const e = {ra, rb, rc, imm};
  if (op - 1u < X_B - 1u) {
    aluop(op, ra, rb, rc, imm, r);
    return pc + 4;
  }
  switch (op) {
    case X_B: return branchto(e.c, r, pc, e.imm, true, clock);
    case X_BDNZ: return branchto(e.c, r, pc, e.imm, --r[REG_CTR - 1] != 0, clock);
    case X_BC: return branchto(e.c, r, pc, e.imm, condition(e.a, e.b, r), clock);
    case X_BCLR: return branchto(e.c, r, pc, r[REG_LR - 1] & ~3u, condition(e.a, e.b, r), clock);
    case X_BCCTR: return branchto(e.c, r, pc, r[REG_CTR - 1] & ~3u, condition(e.a, e.b, r), clock);
    // Loads and stores with displacement: rD/rS in a, the base in b.
    case X_LWZ: r[e.a] = simreadlong(r[e.b] + e.imm); break;
    case X_LHZ: r[e.a] = simreadword(r[e.b] + e.imm); break;
    case X_LHA: r[e.a] = (uint32_t)(int32_t)(int16_t)simreadword(r[e.b] + e.imm); break;
    case X_LBZ: r[e.a] = simreadbyte(r[e.b] + e.imm); break;
    case X_STW: simwritelong(r[e.b] + e.imm, r[e.a]); break;
    case X_STH: simwriteword(r[e.b] + e.imm, (uint16_t)r[e.a]); break;
    case X_STB: simwritebyte(r[e.b] + e.imm, (uint8_t)r[e.a]); break;
    // The update forms: the base receives the address after the access.
    case X_LWZU: {
      uint32_t ea = r[e.b] + e.imm;
      r[e.a] = simreadlong(ea);
      r[e.b] = ea;
      break;
    }
    case X_STWU: {
      uint32_t ea = r[e.b] + e.imm;
      simwritelong(ea, r[e.a]);
      r[e.b] = ea;
      break;
    }
    // The indexed word forms: rD/rS in a, the base in b, the index in c.
    case X_LWZX: r[e.a] = simreadlong(r[e.b] + r[e.c]); break;
    case X_STWX: simwritelong(r[e.b] + r[e.c], r[e.a]); break;
    case X_LBZX: r[e.a] = simreadbyte(r[e.b] + r[e.c]); break;
    case X_LHZX: r[e.a] = simreadword(r[e.b] + r[e.c]); break;
    case X_STBX: simwritebyte(r[e.b] + r[e.c], (uint8_t)r[e.a]); break;
    case X_STHX: simwriteword(r[e.b] + r[e.c], (uint16_t)r[e.a]); break;
    case X_STBU: {
      uint32_t ea = r[e.b] + e.imm;
      simwritebyte(ea, (uint8_t)r[e.a]);
      r[e.b] = ea;
      break;
    }
    case X_GROUP: return rungeneric(kept);
    default: __builtin_unreachable();   // X_EMPTY never runs
  }
  return pc + 4;
}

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
// loop's branch two), clock the counter after them.
template <class Stop>
concept QuietBlocks = Stop::quietblocks;

template <bool Looks, bool Blocks, class Stop>
inline uint32_t runkeptwhile(uint32_t count, Stop stop) {
  constexpr bool hooks = !Blocks && QuietBlocks<Stop>;
  uint32_t *const r = simhost.regs;
  const uint32_t nlimit = count > BLOCKMAX ? count - BLOCKMAX : 0;
  const bool builtin = keptbuiltin();
  coderun++;
  uint32_t n = 0, pc = r[REG_PC - 1];
  // The PC whose fetch was last made for the kept entries (see below).
  uint32_t refetched = 1;
  const ExecEntry *last = nullptr;
  while (n < count) {
    MemBlock *const b = simmem.fetchlast;
    if (*simhost.vlebound != dcachebound) keptbound(*simhost.vlebound);
    const uint32_t base = pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
    if (builtin && b && b->addr == base && !simchecked()) {
      const ExecEntry *const page = runpage(base, b->data);
      const uint32_t reuses = pagereuses;
      const uint32_t *const gen = &pagegen[(page - dcache) / PAGESLOTS];
      // What a kept fetch clears; only the host sets them again.
      *simhost.hitnum = 0;
      simmem.fetchskip = 0;
      uint32_t *const t = *simhost.time;
      uint32_t clock = t ? *t : 0;
      uint16_t uses = simmem.usecount;
      // What a load or store may find without the host, taken again after
      // each host call.
      SimPlain plain = simplainrange();
      // The fetch's block's stamp: the use counter at the last fetch's
      // last lookup, unless a data access looked the block up since.
      uint16_t stamp = (uint16_t)b->stamp;
      // The counters as the host would see them now.
      auto store = [&]() __attribute__((always_inline)) {
        if (t) *t = clock;
        simmem.usecount = uses;
        b->stamp = (int16_t)stamp;
      };
      // After an instruction that may have called the host (op, at the
      // entry at, which answered pc): false when the run must stop; again
      // when it goes on only from the host's state taken afresh (a load or
      // store that left the fetch's block, the page, the VLE boundary, the
      // break check and the counter as they were goes on here).
      bool again = false;
      auto hostop = [&](uint8_t op, const ExecEntry &at, uint8_t ra, uint8_t rb, uint8_t rc, uint32_t imm)
                        __attribute__((always_inline)) {
        const uint32_t genbefore = *gen;
        // The host may look at everything meanwhile.
        store();
        r[REG_PC - 1] = at.next;
        uint32_t extra = 0;
        pc = runop(op, ra, rb, rc, imm, at, r, pc, extra);
        uint32_t *const now = *simhost.time;
        if (now) *now += extra;
        if (stop(pc, now ? *now : 0, true) || n >= count) return false;
        if (simmem.fetchlast != b || pagereuses != reuses || simchecked() || now != t ||
            *simhost.vlebound != dcachebound || *gen != genbefore) {
          again = true;
          return true;
        }
        clock = t ? *t : 0;
        uses = simmem.usecount;
        plain = simplainrange();
        stamp = (uint16_t)b->stamp;
        *simhost.hitnum = 0;
        simmem.fetchskip = 0;
        return true;
      };
      // The laps of a loop of register instructions (X_LAPS), with Blocks,
      // or of a block a stop with hooks let lap, are only counted down; the
      // counters take them when the loop has run lapsmax of them, or ends
      // (nothing in it reads the counters). Out of such a loop both are 0.
      uint32_t lapsleft = 0, lapsmax = 0;
// laps_ laps of the loop whose bdnz is x, each taken, added to the counters.
#define KEPT_ADDLAPS(laps_)                                                               \
  (n += (laps_) * x->count, clock += (laps_) * (x->count + 1u), uses = (uint16_t)(uses + (laps_) * x->uses))
      for (;;) {
        const uint32_t off = pc - base;
        if (off >= MEMBLOCKSIZE) break;
        {
          // The code for each block op, by op (the block's instructions keep
          // their entries' addresses).
          static const void *const runs[NBLOCKOPS] = {
#define KEPT_OP_LABEL(name, ...) &&t_##name,
              &&t_end, KEPT_ALU_OPS(KEPT_OP_LABEL, , , , )
#undef KEPT_OP_LABEL
              &&t_b, &&t_bdnz, &&t_bc, &&t_bc, &&t_bc,
              &&t_lwz, &&t_lhz, &&t_lha, &&t_lbz, &&t_stw, &&t_sth, &&t_stb, &&t_lwzu, &&t_stwu, &&t_lwzx, &&t_stwx,
              &&t_lbzx, &&t_lhzx, &&t_stbx, &&t_sthx, &&t_stbu,
              &&t_host, &&t_loop, &&t_btrue, &&t_bfalse, Blocks ? &&t_laps : &&t_loop};
          static_assert(X_LWZ == X_BCCTR + 1 && X_GROUP - X_LWZ == 16 && X_LOOPBDNZ == X_GROUP + 1 &&
                            X_LAPS + 1 == NBLOCKOPS,
                        "a block op without its code");
          // Near the count's end the instructions run one at a time.
          const KeptBlock *k = n < nlimit ? keptblock(pc, page, *gen, runs) : nullptr;
          if (k && k->n) {
            // n, clock and uses stay as they were at the block's start (less
            // what ran before a load or store in it) until the block ends.
            const BlockInsn *x;
            bool quiet = false;
          block:
            if constexpr (hooks) quiet = stop.quiet(k);
          rerun: __attribute__((unused));   // (the same block again, as it was)
            x = k->insn;
            goto *x->run;
            // Without Blocks, stop is asked after each instruction (with the
            // counters as they are after it).
// The laps a stop with hooks let the runner count down, handed to it.
#define KEPT_HOOKFOLD()                                                                     \
  if (lapsmax) {                                                                            \
    if (const uint32_t laps_ = lapsmax - lapsleft) {                                        \
      KEPT_ADDLAPS(laps_);                                                                  \
      stop.laps(k, laps_, clock);                                                           \
    }                                                                                       \
    lapsleft = lapsmax = 0;                                                                 \
  }
// After the block's last instruction, at pc.
#define KEPT_ENDASK()                                             \
  ({                                                              \
    bool stops_;                                                  \
    if constexpr (hooks)                                          \
      stops_ = quiet ? stop.quietend(k, pc, clock) : stop(pc, clock, false); \
    else                                                          \
      stops_ = stop(pc, clock, false);                            \
    stops_;                                                       \
  })
#define KEPT_ASK(next)                                                  \
  if constexpr (!Blocks)                                                \
    if (!quiet && stop(next, clock + x->count, false)) {                \
      pc = next;                                                        \
      goto askedstop;                                                   \
    }
#define KEPT_OP_RUN(name, ...) \
  t_##name : __VA_ARGS__;      \
  KEPT_ASK(x->next)            \
  x++;                         \
  goto *x->run;
            KEPT_ALU_OPS(KEPT_OP_RUN, x->a, x->b, x->c, x->imm)
#undef KEPT_OP_RUN
          t_end:
            // Past the block's last instruction (which stop was asked
            // after): the end mark holds the block's counts.
            pc = x->next;
            n += x->count, clock += x->count, uses = (uint16_t)(uses + x->uses);
            if constexpr (hooks)
              if (quiet && stop.quietend(k, pc, clock)) goto stopped;
            goto counted;
          t_b:
            if (x->c) r[REG_LR - 1] = x->next;
            pc = x->imm, clock++;
            goto ended;
          t_bdnz:
            if (--r[REG_CTR - 1]) pc = x->imm, clock++;
            else pc = x->next;
            goto ended;
          t_btrue:
            if (r[REG_CR - 1] >> x->b & 1) pc = x->imm, clock++;
            else pc = x->next;
            goto ended;
          t_bfalse:
            if (r[REG_CR - 1] >> x->b & 1) pc = x->next;
            else pc = x->imm, clock++;
            goto ended;
          t_bc:
            pc = runop(x->op, x->a, x->b, x->c, x->imm, *x->e, r, x->next - 4, clock);
            goto ended;
          t_loop:
            // Back to the block's start, again while the count allows.
            if (__builtin_expect(--r[REG_CTR - 1] != 0, 1)) {
              if constexpr (hooks) {
                if (__builtin_expect(lapsleft != 0, 1)) {
                  --lapsleft;
                  goto rerun;
                }
                KEPT_HOOKFOLD();
              }
              KEPT_ADDLAPS(1u);
              pc = x->imm;
              if constexpr (!Blocks)
                if (KEPT_ENDASK()) goto stopped;
              if (__builtin_expect(n < nlimit, 1)) {
                if constexpr (hooks)
                  if (quiet) {
                    // Its next laps may be counted down (see lapsleft).
                    if (stop.lapping(k)) lapsleft = lapsmax = (nlimit - n) >> 4;
                    goto rerun;
                  }
                goto block;
              }
              goto counted;
            }
            if constexpr (hooks) KEPT_HOOKFOLD();
            pc = x->next;
            goto ended;
          t_laps:
            if (__builtin_expect(--r[REG_CTR - 1] != 0, 1)) {
              if (__builtin_expect(lapsleft != 0, 1)) {
                --lapsleft;
                goto block;
              }
              // The laps counted down and this one.
              KEPT_ADDLAPS(lapsmax + 1);
              // A block has at most BLOCKMAX (16) instructions: laps up to
              // a 16th of what the count has left never pass nlimit.
              lapsleft = lapsmax = n < nlimit ? (nlimit - n) >> 4 : 0;
              pc = x->imm;
              if (__builtin_expect(n < nlimit, 1)) goto block;
              goto counted;
            }
            KEPT_ADDLAPS(lapsmax - lapsleft);
            lapsleft = lapsmax = 0;
            pc = x->next;
            goto ended;
            // The loads and stores that find their data in a block of a
            // recent access with nothing watching, and for a store no kept
            // code there: the host is not called, and the block goes on.
            // The others go the host's way (t_host). (When the data lies in
            // the fetch's block, a fetch later in the block stamps it again:
            // none is ever last in its block.)
#define KEPT_DATA(load, size, ea, access)                                                        \
  {                                                                                              \
    const uint32_t at_ = (ea), off_ = at_ & (MEMBLOCKSIZE - 1);                                  \
    if (off_ > MEMBLOCKSIZE - (size) || !plain.plain(at_)) goto t_host;                          \
    if (!(load) && (simcodebits[at_ >> 15] >> ((at_ >> 9) & 63) & 1)) goto t_host;              \
    MemBlock *const m_ = simdatablock(at_);                                                      \
    if (!m_ || m_->addr != at_ - off_) goto t_host;                                   \
    m_->stamp = (int16_t)(uint16_t)(uses + x->uses + (size) - 1);                                \
    uses = (uint16_t)(uses + (size));                                                            \
    uint8_t *const d_ = m_->data + off_;                                                         \
    if (!(load)) m_->state = 3;                                                                  \
    access;                                                                                      \
    KEPT_ASK(x->next)                                                                            \
    x++;                                                                                         \
    goto *x->run;                                                                                \
  }
          t_lwz: KEPT_DATA(true, 4, r[x->b] + x->imm, r[x->a] = simbe32(d_))
          t_lhz: KEPT_DATA(true, 2, r[x->b] + x->imm, r[x->a] = simbe16(d_))
          t_lha: KEPT_DATA(true, 2, r[x->b] + x->imm, r[x->a] = (uint32_t)(int32_t)(int16_t)simbe16(d_))
          t_lbz: KEPT_DATA(true, 1, r[x->b] + x->imm, r[x->a] = *d_)
          t_stw: KEPT_DATA(false, 4, r[x->b] + x->imm, simputbe32(d_, r[x->a]))
          t_sth: KEPT_DATA(false, 2, r[x->b] + x->imm, (d_[0] = (uint8_t)(r[x->a] >> 8), d_[1] = (uint8_t)r[x->a]))
          t_stb: KEPT_DATA(false, 1, r[x->b] + x->imm, *d_ = (uint8_t)r[x->a])
          t_lwzu: KEPT_DATA(true, 4, r[x->b] + x->imm, (r[x->a] = simbe32(d_), r[x->b] = at_))
          t_stwu: KEPT_DATA(false, 4, r[x->b] + x->imm, (simputbe32(d_, r[x->a]), r[x->b] = at_))
          t_lwzx: KEPT_DATA(true, 4, r[x->b] + r[x->c], r[x->a] = simbe32(d_))
          t_stwx: KEPT_DATA(false, 4, r[x->b] + r[x->c], simputbe32(d_, r[x->a]))
          t_lbzx: KEPT_DATA(true, 1, r[x->b] + r[x->c], r[x->a] = *d_)
          t_lhzx: KEPT_DATA(true, 2, r[x->b] + r[x->c], r[x->a] = simbe16(d_))
          t_stbx: KEPT_DATA(false, 1, r[x->b] + r[x->c], *d_ = (uint8_t)r[x->a])
          t_sthx: KEPT_DATA(false, 2, r[x->b] + r[x->c], (d_[0] = (uint8_t)(r[x->a] >> 8), d_[1] = (uint8_t)r[x->a]))
          t_stbu: KEPT_DATA(false, 1, r[x->b] + x->imm, (*d_ = (uint8_t)r[x->a], r[x->b] = at_))
#undef KEPT_DATA
          t_host:
            // A load, a store or a group's handler: the counters as they
            // are after its fetch.
            if constexpr (hooks)
              if (quiet) {
                stop.unquiet(k, (unsigned)(x - k->insn));
                quiet = false;
              }
            n += x->count, clock += x->count, uses = (uint16_t)(uses + x->uses);
            stamp = (uint16_t)(uses - 1);
            last = x->e;
            pc = x->next - 4;   // (a handler of a group finds its own)
            if (!hostop(x->op, *x->e, x->a, x->b, x->c, x->imm)) goto done;
            if (again) goto left;
            // A handler that went elsewhere ends the block, as does its
            // last instruction (nothing was fetched after it).
            if (pc != x->next || x[1].op == X_EMPTY) goto leftblock;
            n -= x->count, clock -= x->count, uses = (uint16_t)(uses - x->uses);
            x++;
            goto *x->run;
          askedstop: __attribute__((unused));
            // Stopped after x, inside its block.
            n += x->count, clock += x->count, uses = (uint16_t)(uses + x->uses);
            goto stopped;
          ended:
            // After the branch that ends the block.
            n += x->count, clock += x->count, uses = (uint16_t)(uses + x->uses);
            if constexpr (!Blocks)
              if (KEPT_ENDASK()) goto stopped;
          counted:
            // The next block of the page straight on (a loop's own first).
            if (n < nlimit && pc - base < MEMBLOCKSIZE) {
              if (pc != k->pc) k = keptblock(pc, page, *gen, runs);
              if (k->n) goto block;
            }
            // Its last instruction was fetched after anything else.
            stamp = (uint16_t)(uses - 1);
            last = x->e;
          leftblock:
            continue;
          stopped: __attribute__((unused));
            stamp = (uint16_t)(uses - 1);
            last = x->e;
            store();
            r[REG_PC - 1] = pc;
            goto done;
#undef KEPT_ASK
#undef KEPT_ENDASK
#undef KEPT_HOOKFOLD
#undef KEPT_ADDLAPS
          }
        }
        const ExecEntry &at = page[off >> 1];
        const uint8_t op = at.op;
        // Empty, or at a look address: decided below.
        if (__builtin_expect((int8_t)op <= 0, 0)) break;
        uses = (uint16_t)(uses + at.lookups);
        stamp = (uint16_t)(uses - 1);
        clock++;
        last = &at;
        ++n;
        if (op >= X_HOST) {
          if (!hostop(op, at, at.a, at.b, at.c, at.imm)) goto done;
          if (again) break;
          continue;
        }
        pc = runop(op, at.a, at.b, at.c, at.imm, at, r, pc, clock);
        if (stop(pc, clock, false) || n >= count) {
          store();
          r[REG_PC - 1] = pc;
          goto done;
        }
      }
    left: __attribute__((unused));
      if (again) continue;
      store();
      r[REG_PC - 1] = pc;
    }
    // Not kept, not kept any more, or at a look address: decoded afresh (and
    // kept), or its kept entry run on its own.
    if (Looks && n && simlooked(pc)) break;
    // A branch into another block of code (or a data access that moved the
    // host's cache): its first fetch is made as a decode would make it, and
    // the kept entries run on from the block it found. Its lookups are
    // counted again as the entry runs.
    if (builtin && refetched != pc && n < count && !simchecked() && pc < *simhost.vlebound &&
        (pc & (MEMBLOCKSIZE - 1)) <= MEMBLOCKSIZE - 4) {
      const MemBlock *const f = simmem.fetchlast;
      const uint32_t base = pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
      if (!f || f->addr != base) {
        refetched = pc;
        const uint16_t before = simmem.usecount;
        simhost.fetchlong(pc);
        const MemBlock *const now = simmem.fetchlast;
        if (now && now->addr == base && (uint16_t)(simmem.usecount - before) == 4) {
          simmem.usecount = before;
          continue;
        }
      }
    }
    last = nullptr;
    decodeexec(pc);
    if (!decstate.mnemonic) break;
    pc = r[REG_PC - 1];
    n++;
    if (stop(pc, *simhost.time ? **simhost.time : 0, true)) break;
  }
done:
  if (last) executed(last->addr, last->next, last->mnemonic, last->value);
  return n;
}

// Makes e run the decode s through a case of its own when s is one of the
// frequent instructions and its group's handler is the built-in one. False
// leaves e.op alone.
bool fastop(const DecodeState &s, ExecEntry &e);

// What the built-in group handlers read: the decode being executed (decstate
// or a kept one, never copied) and its memory operand's effective address.
extern const DecodeState *exdec;
extern uint32_t execea;

// Whether the group's handler is still the built-in one (a test or probe may
// put its own in its place; it then sees decstate as before).
extern void (*const execbuiltin[NGROUPS])(void);
inline bool fastbuiltin(unsigned group) { return exechandlers[group] == execbuiltin[group]; }
