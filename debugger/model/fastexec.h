// The kept decodes of the simulator's hot path and the register and
// condition helpers that the execution handlers share with them.
#pragma once
#include <cstdint>

#include "model/decode.h"
#include "model/target.h"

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

inline uint32_t *const regs = tgtstate.regs[0];
inline uint32_t &LR() { return regs[REG_LR - 1]; }
inline uint32_t &CTR() { return regs[REG_CTR - 1]; }
inline uint32_t &CR() { return regs[REG_CR - 1]; }
inline uint32_t &XER() { return regs[REG_XER - 1]; }
inline void cycles(uint32_t n) {
  if (tgtstate.time) *tgtstate.time += n;
}

inline void setcrf(unsigned field, uint32_t bits) {
  unsigned shift = 28 - 4 * field;
  CR() = (CR() & ~(0xFu << shift)) | (bits & 0xF) << shift;
}

inline uint32_t so(void) { return XER() & XER_SO ? CR_SO : 0; }

// A CR bit counted from the most significant bit.
inline bool crbit(unsigned bit) { return (CR() >> (31 - (bit & 31))) & 1; }

}  // namespace execfast
