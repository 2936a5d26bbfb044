// The execution of the frequent instructions from their compact decode,
// inline for the simulator's hot path, and the register and condition
// helpers that the execution handlers share with it.
#pragma once
#include <cstdint>

#include "frame/callbacks.h"
#include "model/decode.h"
#include "model/target.h"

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

__attribute__((always_inline)) inline void runfast(const FastOp &f) {
  uint32_t *r = regs;
  switch (f.kind) {
    case F_ADD: r[f.a] = r[f.b] + r[f.c]; break;
    case F_ADDI: r[f.a] = r[f.b] + f.imm; break;
    case F_LI: r[f.a] = f.imm; break;
    case F_SUBF: r[f.a] = r[f.c] - r[f.b]; break;
    case F_AND: r[f.a] = r[f.b] & r[f.c]; break;
    case F_OR: r[f.a] = r[f.b] | r[f.c]; break;
    case F_XOR: r[f.a] = r[f.b] ^ r[f.c]; break;
    case F_ANDC: r[f.a] = r[f.b] & ~r[f.c]; break;
    case F_NOR: r[f.a] = ~(r[f.b] | r[f.c]); break;
    case F_ORI: r[f.a] = r[f.b] | f.imm; break;
    case F_XORI: r[f.a] = r[f.b] ^ f.imm; break;
    case F_CMPW:
    case F_CMPWI:
    case F_CMPLW:
    case F_CMPLWI: {
      uint32_t x = r[f.b], y = f.kind == F_CMPW || f.kind == F_CMPLW ? r[f.c] : f.imm;
      bool lt, gt;
      if (f.kind == F_CMPW || f.kind == F_CMPWI) lt = (int32_t)x < (int32_t)y, gt = (int32_t)x > (int32_t)y;
      else lt = x < y, gt = x > y;
      setcrf(f.a, (lt ? CR_LT : gt ? CR_GT : CR_EQ) | so());
      break;
    }
    case F_BC:
    case F_BCLR:
    case F_BCCTR: {
      unsigned bo = f.a;
      uint32_t target = f.kind == F_BC ? f.imm : (f.kind == F_BCLR ? LR() : CTR()) & ~3u;
      bool taken = true;
      if (!(bo & 4)) {
        uint32_t ctr = --CTR();
        taken = (bo & 2) ? ctr == 0 : ctr != 0;
      }
      if (!(bo & 16) && crbit(f.b) != ((bo & 8) != 0)) taken = false;
      if (f.c) LR() = decstate.next;
      if (taken) {
        r[REG_PC - 1] = target;
        cycles(1);
      }
      break;
    }
    case F_LWZ: r[f.a] = HookedReadLong(r[f.b] + f.imm); break;
    case F_LHZ: r[f.a] = HookedReadWord(r[f.b] + f.imm); break;
    case F_LHA: r[f.a] = (uint32_t)(int32_t)(int16_t)HookedReadWord(r[f.b] + f.imm); break;
    case F_LBZ: r[f.a] = HookedReadByte(r[f.b] + f.imm); break;
    case F_STW: HookedWriteLong(r[f.b] + f.imm, r[f.a]); break;
    case F_STH: HookedWriteWord(r[f.b] + f.imm, (uint16_t)r[f.a]); break;
    case F_STB: HookedWriteByte(r[f.b] + f.imm, (uint8_t)r[f.a]); break;
    default: break;
  }
}

}  // namespace execfast

// Whether the group's handler is still the built-in one.
extern void (*const execbuiltin[NGROUPS])(void);
inline bool fastbuiltin(unsigned group) { return exechandlers[group] == execbuiltin[group]; }
