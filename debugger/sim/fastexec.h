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
// ops (X_ADD to X_RLWIMI). The carrying forms compute ~rA + rB + 1 and the
// like as one 33-bit sum, whose carry is XER's CA; a name ending in DOT is
// a record form (CR0 from the result).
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
  X(EXTSH, r[a] = (uint32_t)(int32_t)(int16_t)r[b])                           \
  X(DIVW, r[a] = execfast::divw(r[b], r[c]))                                   \
  X(DIVWU, r[a] = r[c] ? r[b] / r[c] : r[b])                                   \
  X(NOP, (void)r)                                                              \
  X(ADDIC, execfast::addcarry(r, a, (uint64_t)r[b] + (imm)))                   \
  X(ADDICDOT, execfast::addcarry(r, a, (uint64_t)r[b] + (imm)), execfast::setcr0(r[a])) \
  X(ADDC, execfast::addcarry(r, a, (uint64_t)r[b] + r[c]))                     \
  X(ADDE, execfast::addcarry(r, a, (uint64_t)r[b] + r[c] + execfast::carryin(r))) \
  X(ADDZE, execfast::addcarry(r, a, (uint64_t)r[b] + execfast::carryin(r)))    \
  X(ADDME, execfast::addcarry(r, a, (uint64_t)r[b] + 0xFFFFFFFFu + execfast::carryin(r))) \
  X(SUBFC, execfast::addcarry(r, a, (uint64_t)(uint32_t)~r[b] + r[c] + 1))     \
  X(SUBFE, execfast::addcarry(r, a, (uint64_t)(uint32_t)~r[b] + r[c] + execfast::carryin(r))) \
  X(SUBFIC, execfast::addcarry(r, a, (uint64_t)(uint32_t)~r[b] + (imm) + 1))   \
  X(SUBFZE, execfast::addcarry(r, a, (uint64_t)(uint32_t)~r[b] + execfast::carryin(r))) \
  X(SUBFME, execfast::addcarry(r, a, (uint64_t)(uint32_t)~r[b] + 0xFFFFFFFFu + execfast::carryin(r))) \
  X(ADDDOT, r[a] = r[b] + r[c], execfast::setcr0(r[a]))                        \
  X(SUBFDOT, r[a] = r[c] - r[b], execfast::setcr0(r[a]))                       \
  X(ANDDOT, r[a] = r[b] & r[c], execfast::setcr0(r[a]))                        \
  X(ORDOT, r[a] = r[b] | r[c], execfast::setcr0(r[a]))                         \
  X(XORDOT, r[a] = r[b] ^ r[c], execfast::setcr0(r[a]))                        \
  X(RLWINMDOT, r[a] = execfast::rotl(r[b], c) & (imm), execfast::setcr0(r[a])) \
  X(SRAWIDOT, execfast::srawi(r, a, b, c), execfast::setcr0(r[a]))             \
  X(NEGDOT, r[a] = 0u - r[b], execfast::setcr0(r[a]))                          \
  X(EXTSBDOT, r[a] = (uint32_t)(int32_t)(int8_t)r[b], execfast::setcr0(r[a]))  \
  X(EXTSHDOT, r[a] = (uint32_t)(int32_t)(int16_t)r[b], execfast::setcr0(r[a])) \
  X(CNTLZW, r[a] = r[b] ? (uint32_t)__builtin_clz(r[b]) : 32u)                 \
  X(SRAW, execfast::sraw(r, a, r[b], r[c] & 63))                               \
  X(RLWIMI, r[a] = (execfast::rotl(r[b], c) & (imm)) | (r[a] & ~(imm)))
// The loads and stores that run in place when their data lies in a block of
// a recent access: each with its size in bytes, what it does (KEPT_LOAD,
// KEPT_LOADSIGNED or KEPT_STORE: rD/rS in a), its effective address (DISP: the
// base b plus the displacement imm; INDEXED: b plus the index c) and whether the
// base then receives that address (the update forms), in the order of
// their ops (X_LWZ to X_STBU).
#define KEPT_MEM_OPS(X)                 \
  X(LWZ, 4, KEPT_LOAD, DISP, false)        \
  X(LHZ, 2, KEPT_LOAD, DISP, false)        \
  X(LHA, 2, KEPT_LOADSIGNED, DISP, false)  \
  X(LBZ, 1, KEPT_LOAD, DISP, false)        \
  X(STW, 4, KEPT_STORE, DISP, false)       \
  X(STH, 2, KEPT_STORE, DISP, false)       \
  X(STB, 1, KEPT_STORE, DISP, false)       \
  X(LWZU, 4, KEPT_LOAD, DISP, true)        \
  X(STWU, 4, KEPT_STORE, DISP, true)       \
  X(LWZX, 4, KEPT_LOAD, INDEXED, false)       \
  X(STWX, 4, KEPT_STORE, INDEXED, false)      \
  X(LBZX, 1, KEPT_LOAD, INDEXED, false)       \
  X(LHZX, 2, KEPT_LOAD, INDEXED, false)       \
  X(STBX, 1, KEPT_STORE, INDEXED, false)      \
  X(STHX, 2, KEPT_STORE, INDEXED, false)      \
  X(STBU, 1, KEPT_STORE, DISP, true)
enum KeptAccess { KEPT_LOAD, KEPT_LOADSIGNED, KEPT_STORE };
#define KEPT_OP_NAME(name, ...) X_##name,

enum : uint8_t {
  X_EMPTY,    // nothing kept
  // These touch registers alone.
  KEPT_ALU_OPS(KEPT_OP_NAME, , , , )
  X_B, X_BDNZ, X_BC, X_BCLR, X_BCCTR,
  // From here on the host may be called (a watched access or a miss).
  KEPT_MEM_OPS(KEPT_OP_NAME)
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
// Counts the times the block runner took the host's state afresh (after
// the host may have changed datamap): never 0.
extern uint64_t keptdatatakes;
// Counts the pages given to another block: a run that holds a page sees
// whether it still belongs to its block.
extern uint32_t pagereuses;
// The entries of the page of the block at base, made when missing, compared
// with the block's bytes at data once in this run.
ExecEntry *runpage(uint32_t base, const uint8_t *data);
// The page of the block at base, or null.
ExecEntry *findpage(uint32_t base);
// The pages found last, one for each of 32 block numbers, with the run in
// which each was last compared with memory: a branch into another page of
// code goes on in it without a call when it was compared in this run.
struct RecentPage {
  uint32_t base, run;
  ExecEntry *entries;   // null for none
};
extern RecentPage recentpages[32];
// Per code page, a nonzero byte for each byte of the page that a kept entry
// was decoded from: a store that reaches none of them leaves every entry and
// block as it is, and runs in place beside the code. nocover is all zeros.
extern uint8_t codecover[NCODEPAGES][MEMBLOCKSIZE];
extern const uint8_t nocover[MEMBLOCKSIZE];
// The cover of the block at base (nocover when it holds no kept code).
inline const uint8_t *keptcover(uint32_t base) {
  if (__builtin_expect(!simcodeblock(base), 1)) return nocover;
  const ExecEntry *const page = findpage(base);
  return page ? codecover[(page - dcache) / PAGESLOTS] : nocover;
}
// Whether a store of size bytes at offset off of a block with cover reaches
// kept code.
template <unsigned Size>
__attribute__((always_inline)) inline bool keptcovered(const uint8_t *cover, uint32_t off) {
  if constexpr (Size == 4) {
    uint32_t v;
    memcpy(&v, cover + off, 4);
    return v != 0;
  } else if constexpr (Size == 2) {
    uint16_t v;
    memcpy(&v, cover + off, 2);
    return v != 0;
  } else {
    return cover[off] != 0;
  }
}
// The entries of the page at base when it was compared with memory in this
// run, else null (runpage then finds it).
__attribute__((always_inline)) inline ExecEntry *ranpage(uint32_t base) {
  const RecentPage &p = recentpages[(base / MEMBLOCKSIZE) & 31];
  return p.base == base && p.run == coderun ? p.entries : nullptr;
}

// Blocks: the kept entries of one page from an address up to and with the
// first branch (a b within the page goes on at its target; or BLOCKMAX of
// them, or the page's end, or an entry that is empty or at a look address),
// copied in order so that a run goes from one
// to the next without finding each in its page. A block holds while its
// page's generation is the one it was made under: every change of the
// page's entries (made, dropped, marked, the page given to another block)
// moves the generation on.
// Each instruction of a block keeps where its runner's code for its op
// begins (the runner's table of them, by op): the runner goes from one
// instruction to the next by that address, with no decision between them.
// A block made for another runner is made again.
// (KEPTREMADEMAX: the most doublings of a block's wait for its code, KeptBlock::remade.)
enum { BLOCKMAX = 16, NKEPTBLOCKS = 8192, KEPTREMADEMAX = 10 };
// The block ops: the entries' ops, a bdnz back to its block's first
// instruction (X_LAPS when all the others touch registers alone), and a bc that tests a CR bit alone (without link), taken
// when the bit is set (X_BTRUE) or clear, with the bit's shift in b; and a
// compare (X_CMPW to X_CMPLWI, in their order) right before such a bc,
// which then runs with it (X_CMPBTRUE or X_CMPBFALSE, by the bc's kind); and a
// bclr or bcctr that always branches, without link (X_JUMP: a return, a jump
// through a table), with the index of LR or CTR in regs in b; and a b
// without link to an address of the same page, after which the block goes
// on at its target (X_ON), for a runner that has code for it.
enum : uint8_t {
  X_LOOPBDNZ = X_GROUP + 1,
  X_BTRUE,
  X_BFALSE,
  X_LAPS,
  X_CMPBTRUE,
  X_CMPBFALSE = X_CMPBTRUE + 4,
  X_JUMP = X_CMPBFALSE + 4,
  X_ON,
  NBLOCKOPS
};
static_assert(X_CMPWI == X_CMPW + 1 && X_CMPLW == X_CMPW + 2 && X_CMPLWI == X_CMPW + 3, "the compares apart");
struct BlockInsn {
  const void *run;       // the runner's code for op
  uint8_t op, a, b, c;   // as the entry's
  uint32_t imm;
  uint32_t next;         // the address after it
  uint16_t uses;         // the fetch lookups of the block up to and with it
  uint8_t count;         // the block's instructions up to and with it
  uint8_t cycles;        // and their cycles (each one, a b inside the block two)
  const ExecEntry *e;
  // For a load or store: the block of datamap it found last, while the
  // host's state it was found under holds (dtake: keptdatatakes then).
  // Each keeps its own, as a stack and a table in turn stay found.
  mutable MemBlock *dblock;
  mutable uint64_t dtake;
  // For a store: which bytes of dblock kept code was decoded from
  // (codecover), nonzero for each; nocover for a block without code.
  mutable const uint8_t *dcover;
};
struct KeptBlock {
  uint32_t pc, gen;            // its first address; its page's generation when made
  uint32_t made;               // its number among the blocks made (another each time)
  uint32_t slot;               // its index in keptblocks
  const void *const *runs;     // the table of the runner it was made for
  uint16_t n, uses;            // instructions and fetch lookups; n 0 for no block
  uint16_t page;               // its page's index (in dcache's pages)
  // Its host code (blockjit.h): null until made, 1 when there is none.
  mutable const void *jit;
  // Where the runner enters it: past what the code does first when another
  // block's code goes on into it (blockjit.h: JitLinePlan::start).
  mutable const void *jitbody;
  mutable uint32_t heat;       // its runs while it has no code yet (blockjit.h)
  // The times it was made again at pc in the run it was made in (coderun
  // then: madein) after its code was made (its instructions written over):
  // its code then waits for jithot << remade runs (blockjit.h). One made
  // again in another run (a program loaded afresh) counts one less.
  uint8_t remade;
  uint32_t madein;
  // The blocks a run went on to last from this one, by way out: its branch
  // taken (0), or on to the address after its last instruction (1). One
  // holds while its made is the one noted and its gen its page's (none
  // holds right after the making: made is never 0); one in another page
  // only in the run noted (run: coderun then), the page's entries having
  // been compared with memory in it.
  struct Way {
    const KeptBlock *k;
    uint32_t made, run;
    // Host code's link (blockjit.h): the block's code, found good while
    // jitepoch was linked; 0 for none (a way noted afresh has none).
    uint32_t linked;
    const void *code;
  };
  mutable Way way[2];
  BlockInsn insn[BLOCKMAX + 1];   // ended by a mark of op X_EMPTY with the block's counts
};
extern KeptBlock keptblocks[NKEPTBLOCKS];
extern uint32_t pagegen[NCODEPAGES];
// Moves on at every change that may undo a way's link: a page's generation,
// a block made, a run begun (coderun), the host code dropped. Never 0.
extern uint32_t jitepoch;
inline void jitunlink(void) {
  if (++jitepoch == 0) jitepoch = 1;
}
// The block of the entries of page from pc for the runner of the table runs
// (made afresh when missing or stale; its n is 0 when pc's entry cannot
// begin one).
const KeptBlock *makeblock(uint32_t pc, const ExecEntry *page, const void *const *runs);
// The slot of keptblocks that the block at pc takes: its halfword index
// folded with the index of its 16 KB. One rule, which the host code's
// lookups (blockjit.cpp) are made from too.
enum { KEPTSLOT_LOW = 1, KEPTSLOT_HIGH = 14 };
constexpr uint32_t keptslot(uint32_t pc) { return ((pc >> KEPTSLOT_LOW) ^ (pc >> KEPTSLOT_HIGH)) & (NKEPTBLOCKS - 1); }
__attribute__((always_inline)) inline const KeptBlock *keptblock(uint32_t pc, const ExecEntry *page,
                                                                 uint32_t gen, const void *const *runs) {
  const KeptBlock &k = keptblocks[keptslot(pc)];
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
// The full decode kept beside the entry e.
const DecodeState &keptdecode(const ExecEntry &e);
// Whether the group's handler of the kept entry e (X_GROUP) touches the
// registers alone: no memory, no branch, nothing of the host's. Host code
// calls such a handler in place.
bool keptregsalone(const ExecEntry &e);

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

// divw: the quotient; the dividend itself where the architecture leaves the
// result undefined (a zero divisor, or the most negative word by -1), as the
// group's handler gives it.
__attribute__((always_inline)) inline uint32_t divw(uint32_t a, uint32_t b) {
  if (b == 0 || (a == 0x80000000u && b == 0xFFFFFFFFu)) return a;
  return (uint32_t)((int32_t)a / (int32_t)b);
}
// The cycles a divide takes beyond the one every instruction takes.
enum { DIVCYCLES = 11 };

// srawi: rA = rS >> n arithmetically; CA when a negative rS lost one bits.
__attribute__((always_inline)) inline void srawi(uint32_t *r, unsigned a, unsigned s, unsigned n) {
  const uint32_t v = r[s];
  const bool ca = (int32_t)v < 0 && n && (v & ((1u << n) - 1)) != 0;
  r[a] = (uint32_t)((int32_t)v >> n);
  XER() = ca ? XER() | XER_CA : XER() & ~XER_CA;
}

// XER's CA as a carry into a sum; a 33-bit sum into r[a], its carry into CA.
__attribute__((always_inline)) inline uint32_t carryin(const uint32_t *r) { return r[REG_XER - 1] >> 29 & 1; }
__attribute__((always_inline)) inline void addcarry(uint32_t *r, unsigned a, uint64_t sum) {
  r[a] = (uint32_t)sum;
  r[REG_XER - 1] = sum >> 32 ? r[REG_XER - 1] | XER_CA : r[REG_XER - 1] & ~XER_CA;
}
// sraw: v shifted right arithmetically by n (0 to 63: 32 on leave only the
// sign); CA when a negative v lost one bits.
__attribute__((always_inline)) inline void sraw(uint32_t *r, unsigned a, uint32_t v, unsigned n) {
  const bool neg = (int32_t)v < 0;
  const bool ca = neg && (n > 31 || (n && (v & ((1u << n) - 1)) != 0));
  r[a] = n > 31 ? (neg ? 0xFFFFFFFFu : 0) : (uint32_t)((int32_t)v >> n);
  r[REG_XER - 1] = ca ? r[REG_XER - 1] | XER_CA : r[REG_XER - 1] & ~XER_CA;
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

// The memory ops' effective address forms (KEPT_MEM_OPS).
enum { KEPT_DISP, KEPT_INDEXED };
template <int Form>
__attribute__((always_inline)) inline uint32_t keptea(const uint32_t *r, uint8_t b, uint8_t c, uint32_t imm) {
  return r[b] + (Form == KEPT_INDEXED ? r[c] : imm);
}
// Size bytes at d, big-endian, as a load of Access gives them to rD; and a
// store of rD's low bytes.
template <unsigned Size, int Access>
__attribute__((always_inline)) inline uint32_t keptget(const uint8_t *d) {
  if constexpr (Size == 4) return simbe32(d);
  else if constexpr (Size == 2) return Access == KEPT_LOADSIGNED ? (uint32_t)(int32_t)(int16_t)simbe16(d) : simbe16(d);
  else return *d;
}
template <unsigned Size>
__attribute__((always_inline)) inline void keptput(uint8_t *d, uint32_t v) {
  if constexpr (Size == 4) simputbe32(d, v);
  else if constexpr (Size == 2) d[0] = (uint8_t)(v >> 8), d[1] = (uint8_t)v;
  else *d = (uint8_t)v;
}
// A memory op of KEPT_MEM_OPS on the data at d, which holds its address ea.
template <unsigned Size, int Access, bool Update>
__attribute__((always_inline)) inline void keptaccess(uint32_t *r, uint8_t a, uint8_t b, uint8_t *d, uint32_t ea) {
  if constexpr (Access == KEPT_STORE) keptput<Size>(d, r[a]);
  else r[a] = keptget<Size, Access>(d);
  if constexpr (Update) r[b] = ea;
}
// The same through the simulator's accessors (which call the host on a miss
// or a watched access).
template <unsigned Size, int Access, int Form, bool Update>
__attribute__((always_inline)) inline void keptmemop(uint32_t *r, uint8_t a, uint8_t b, uint8_t c, uint32_t imm) {
  const uint32_t ea = keptea<Form>(r, b, c, imm);
  if constexpr (Access == KEPT_STORE) {
    if constexpr (Size == 4) simwritelong(ea, r[a]);
    else if constexpr (Size == 2) simwriteword(ea, (uint16_t)r[a]);
    else simwritebyte(ea, (uint8_t)r[a]);
  } else {
    uint32_t v;
    if constexpr (Size == 4) v = simreadlong(ea);
    else if constexpr (Size == 2) v = simreadword(ea);
    else v = simreadbyte(ea);
    r[a] = Access == KEPT_LOADSIGNED ? (uint32_t)(int32_t)(int16_t)v : v;
  }
  if constexpr (Update) r[b] = ea;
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
    if (op == X_DIVW || op == X_DIVWU) clock += DIVCYCLES;
    return pc + 4;
  }
  switch (op) {
    case X_B: return branchto(e.c, r, pc, e.imm, true, clock);
    case X_BDNZ: return branchto(e.c, r, pc, e.imm, --r[REG_CTR - 1] != 0, clock);
    case X_BC: return branchto(e.c, r, pc, e.imm, condition(e.a, e.b, r), clock);
    case X_BCLR: return branchto(e.c, r, pc, r[REG_LR - 1] & ~3u, condition(e.a, e.b, r), clock);
    case X_BCCTR: return branchto(e.c, r, pc, r[REG_CTR - 1] & ~3u, condition(e.a, e.b, r), clock);
#define KEPT_MEM_CASE(name, size, access, form, update) \
  case X_##name: keptmemop<size, access, KEPT_##form, update>(r, e.a, e.b, e.c, e.imm); break;
    KEPT_MEM_OPS(KEPT_MEM_CASE)
#undef KEPT_MEM_CASE
    case X_GROUP: return rungeneric(kept);
    default: __builtin_unreachable();   // X_EMPTY never runs
  }
  return pc + 4;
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
