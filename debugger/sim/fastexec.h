// The kept decodes of the simulator's hot path and the register and
// condition helpers that the execution handlers share with them.
#pragma once
#include <cstdint>

#include <cstring>

#include "sim/decode.h"
#include "sim/simhost.h"

// A decode kept for execution, by address: the frequent instructions run
// through a handler made for them alone, with their operands decoded once;
// the others through their group's handler from the full decode kept beside.
// An entry serves only the same instruction word under the same VLE choice,
// so code written since and a moved VLE boundary decode afresh.
struct ExecEntry;
// Runs the entry's instruction at pc once the cycle is counted and the PC
// moved on; answers the PC after it.
typedef uint32_t (*ExecFn)(const ExecEntry &e, uint32_t *r, uint32_t pc);
struct alignas(32) ExecEntry {
  ExecFn fn;                   // null while the entry is empty
  uint32_t addr, value, next;  // key: address and instruction word; the next address
  uint32_t imm;                // immediate, displacement, mask or branch target
  uint8_t a, b, c;             // register indexes (or BO, BI, link; CR field; shift)
  uint8_t vle;                 // 1 when decoded as VLE
  uint8_t lookups;             // memory lookups of its fetch: 4, 2 (VLE 16-bit) or 6
  uint8_t group;
  uint16_t mnemonic;
};

// The kept decodes, by bits 1 to 13 of the address.
enum { NDCACHE = 8192 };
extern ExecEntry dcache[NDCACHE];

// One cycle counted, when there is a counter.
inline void simtick(void) {
  if (uint32_t *t = *simhost.time) ++*t;
}

// What callers read after an executed instruction.
inline void executed(uint32_t addr, uint32_t next, uint16_t mnemonic, uint32_t value) {
  DecodeState &d = decstate;
  d.addr = addr, d.next = next, d.mnemonic = mnemonic, d.value = value;
}

// The kept entry of the instruction at pc, when it still holds: the same
// word is in the block of the last fetch, under the same VLE choice, and no
// break check wants the fetch byte by byte. The fetch's lookups are then
// counted as the byte accesses would have been.
__attribute__((always_inline)) inline bool fetchkept(const ExecEntry &e, uint32_t pc) {
  MemBlock *b = *simhost.fetchlast;
  uint32_t off = pc & (MEMBLOCKSIZE - 1);
  if (e.addr != pc || !e.fn || !b || b->addr != pc - off || e.vle != (pc >= *simhost.vlebound) || simchecked())
    return false;
  const uint8_t *p = b->data + off;
  if (e.lookups == 2) {
    if (off > MEMBLOCKSIZE - 2 || (uint32_t)(p[0] << 8 | p[1]) != e.value) return false;
  } else {
    uint32_t w;
    if (off > MEMBLOCKSIZE - 4) return false;
    memcpy(&w, p, 4);
    if (__builtin_bswap32(w) != e.value) return false;
  }
  uint16_t count = (uint16_t)(*simhost.usecount + e.lookups);
  *simhost.usecount = count;
  b->stamp = (int16_t)(uint16_t)(count - 1);
  *simhost.fetchskip = 0;
  return true;
}

// Whether every group's handler is the built-in one: the kept entries may
// then run their own.
bool keptbuiltin(void);

// Runs up to count instructions from core 0's PC as count executing decodes
// would, and stops early after an instruction for which stop(new PC)
// answers true, or at an unknown instruction (decstate.mnemonic 0, not
// counted). Answers the instructions executed. Nothing between the
// instructions reads the decoder's state: it is set once, for the last.
template <class Stop>
__attribute__((always_inline)) inline uint32_t runkeptwhile(uint32_t count, Stop stop) {
  const bool builtin = keptbuiltin();
  uint32_t *r = simhost.regs;
  uint32_t n = 0, pc = r[REG_PC - 1];
  const ExecEntry *last = nullptr;
  while (n < count) {
    const ExecEntry &e = dcache[(pc >> 1) & (NDCACHE - 1)];
    if (__builtin_expect(builtin && fetchkept(e, pc), 1)) {
      *simhost.hitnum = 0;
      simtick();
      r[REG_PC - 1] = e.next;
      pc = e.fn(e, r, pc);
      last = &e;
    } else {
      last = nullptr;
      decodeexec(pc);
      if (!decstate.mnemonic) break;
      pc = r[REG_PC - 1];
    }
    n++;
    if (stop(pc)) break;
  }
  if (last) executed(last->addr, last->next, last->mnemonic, last->value);
  return n;
}

// What the built-in group handlers read: the decode being executed (decstate
// or a kept one, never copied) and its memory operand's effective address.
extern const DecodeState *exdec;
extern uint32_t execea;

// Makes e run the decode s through a handler of its own when s is one of the
// frequent instructions and its group's handler is the built-in one. False
// leaves e.fn alone.
bool fastop(const DecodeState &s, ExecEntry &e);

// Whether the group's handler is still the built-in one (a test or probe may
// put its own in its place; it then sees decstate as before).
extern void (*const execbuiltin[NGROUPS])(void);
inline bool fastbuiltin(unsigned group) { return exechandlers[group] == execbuiltin[group]; }

namespace execfast {

const uint32_t XER_SO = 0x80000000, XER_OV = 0x40000000, XER_CA = 0x20000000;
const uint32_t CR_LT = 8, CR_GT = 4, CR_EQ = 2, CR_SO = 1;

inline uint32_t *const regs = simhost.regs;
inline uint32_t &LR() { return regs[REG_LR - 1]; }
inline uint32_t &CTR() { return regs[REG_CTR - 1]; }
inline uint32_t &CR() { return regs[REG_CR - 1]; }
inline uint32_t &XER() { return regs[REG_XER - 1]; }
inline void cycles(uint32_t n) {
  if (uint32_t *t = *simhost.time) *t += n;
}

inline void setcrf(unsigned field, uint32_t bits) {
  unsigned shift = 28 - 4 * field;
  CR() = (CR() & ~(0xFu << shift)) | (bits & 0xF) << shift;
}

inline uint32_t so(void) { return XER() & XER_SO ? CR_SO : 0; }

// A CR bit counted from the most significant bit.
inline bool crbit(unsigned bit) { return (CR() >> (31 - (bit & 31))) & 1; }

}  // namespace execfast
