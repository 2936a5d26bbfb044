// The execution handlers: one per group of the instruction tables, reading the
// operand slots that decode left. Executed loads and stores reach memory
// through the host's hooked data access whenever memory hooks, data
// watchpoints or the break check want to see them. Every
// executed instruction comes through here: no allocation, no table search.
#include <cmath>
#include <cstring>

#include "sim/decode.h"
#include "sim/fastexec.h"
#include "sim/simhost.h"

using namespace execfast;

const DecodeState *exdec = &decstate;
uint32_t execea;

namespace {

// What a handler does within its group: the facts' operation of the row.
enum Op : uint8_t {
  O_NONE = ISA_OP_NONE,
#define ISA_X(e, n) O_##e = ISA_OP_##e,
  ISA_EXEC_OPS(ISA_X)
#undef ISA_X
};

// Special registers without a place of their own: what is written reads back.
uint32_t sprfile[1024];


inline uint32_t &R(uint32_t num) { return regs[num - 1]; }
inline Op op(void) { return (Op)exdec->op; }

// Data access sized by the record's flags.
inline uint32_t memread(uint32_t ea) {
  if (exdec->flags & OPF_BYTE) return simreadbyte(ea);
  if (exdec->flags & OPF_HALF) return simreadword(ea);
  return simreadlong(ea);
}

inline void memwrite(uint32_t ea, uint32_t v) {
  if (exdec->flags & OPF_BYTE)
    simwritebyte(ea, (uint8_t)v);
  else if (exdec->flags & OPF_HALF)
    simwriteword(ea, (uint16_t)v);
  else
    simwritelong(ea, v);
}

// An address operand's value: the memory operand's is its effective address.
inline uint32_t addrof(int i) { return i == exdec->memslot ? execea : exdec->opvalue[i]; }

// The operand accessors: a register's contents, the data at an address, or
// the number itself.
inline uint32_t rd(int i) {
  switch (exdec->opclass[i]) {
    case OPC_REG: return R(exdec->opvalue[i]);
    case OPC_ADDR: return memread(addrof(i));
    default: return exdec->opvalue[i];
  }
}

inline void wr(int i, uint32_t v) {
  if (exdec->opclass[i] == OPC_REG)
    R(exdec->opvalue[i]) = v;
  else if (exdec->opclass[i] == OPC_ADDR)
    memwrite(addrof(i), v);
}

// A register operand read as (rA|0): r0 gives 0.
inline uint32_t rz(int i) { return exdec->opvalue[i] == 1 ? 0 : R(exdec->opvalue[i]); }

// The 16-bit VLE forms and the VLE two-operand immediates compute from the
// first and second operand into the first.
inline bool twoop(void) { return exdec->rec16 || (exdec->nops == 2 && exdec->opclass[1] == OPC_IMM); }

// The two sources of a computation into the first operand.
inline void sources(uint32_t *x, uint32_t *y) {
  if (twoop())
    *x = rd(0), *y = rd(1);
  else
    *x = rd(1), *y = rd(2);
}

inline void record(uint32_t r) {
  if (exdec->flags & OPF_RC) execfast::setcr0(r);
}

inline void setov(bool ov) {
  if (ov)
    XER() |= XER_SO | XER_OV;
  else
    XER() &= ~XER_OV;
}

inline void setca(bool ca) { XER() = ca ? XER() | XER_CA : XER() & ~XER_CA; }

// x + y + carry-in, with the carry out of bit 31 and the signed overflow.
inline uint32_t adder(uint32_t x, uint32_t y, uint32_t cin, bool *ca, bool *ov) {
  uint64_t s = (uint64_t)x + y + cin;
  uint32_t r = (uint32_t)s;
  *ca = (s >> 32) != 0;
  *ov = ((x ^ r) & (y ^ r)) >> 31;
  return r;
}

// The adder's result into the first operand, with CA for the carrying forms,
// OV for the "o" forms and CR0 for the "." forms.
inline void addresult(uint32_t x, uint32_t y, uint32_t cin, bool carrying) {
  bool ca, ov;
  uint32_t r = adder(x, y, cin, &ca, &ov);
  wr(0, r);
  if (carrying) setca(ca);
  if (exdec->flags & OPF_OE) setov(ov);
  record(r);
}

inline uint32_t carry(void) { return XER() & XER_CA ? 1 : 0; }

// The CR field a compare names: its first operand when that is a CR field,
// else field 0.
inline unsigned crfield(void) { return exdec->opclass[0] == OPC_REG && exdec->opvalue[0] == REG_CR ? exdec->opfield[0] : 0; }

// The mask of bits mb to me counted from the most significant bit; it wraps
// around when mb is greater than me.
inline uint32_t rotmask(unsigned mb, unsigned me) {
  uint32_t a = 0xFFFFFFFFu >> (mb & 31), b = 0xFFFFFFFFu << (31 - (me & 31));
  return (mb & 31) <= (me & 31) ? a & b : a | b;
}

inline float tofloat(uint32_t v) {
  float f;
  memcpy(&f, &v, 4);
  return f;
}

inline uint32_t fromfloat(float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  return v;
}

// A float to a signed or unsigned integer, saturating; NaN gives 0. The
// rounding is to nearest (even) unless truncating.
uint32_t ftoi(float f, bool unsign, bool trunc) {
  if (std::isnan(f)) return 0;
  double v = trunc ? std::trunc((double)f) : std::nearbyint((double)f);
  if (unsign) {
    if (v <= 0) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)v;
  }
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return 0x80000000u;
  return (uint32_t)(int32_t)v;
}

void g_add(void) {
  Op o = op();
  uint32_t x, y;
  if (twoop()) {
    x = rd(0), y = rd(1);
  } else {
    x = (exdec->flags & OPF_UPDATE) ? rz(1) : rd(1);
    y = exdec->nops > 2 ? rd(2) : 0;
  }
  uint32_t cin = 0;
  bool carrying = false;
  switch (o) {
    case O_ADDIS: y <<= 16; break;
    case O_ADDC: case O_ADDIC: carrying = true; break;
    case O_ADDE: cin = carry(), carrying = true; break;
    case O_ADDME: y = 0xFFFFFFFF, cin = carry(), carrying = true; break;
    case O_ADDZE: y = 0, cin = carry(), carrying = true; break;
    default: break;
  }
  addresult(x, y, cin, carrying);
}

void g_sub(void) {
  Op o = op();
  uint32_t x, y;
  if (exdec->rec16) {
    // sub rX,rY and subi rX,n: rX - rY; subf rX,rY: rY - rX.
    if (o == O_SUBF)
      x = rd(0), y = rd(1);
    else
      x = rd(1), y = rd(0);
  } else {
    x = rd(1);
    y = exdec->nops > 2 ? rd(2) : 0;
  }
  uint32_t cin = 1;
  bool carrying = true;
  switch (o) {
    case O_SUBFE: cin = carry(); break;
    case O_SUBFME: y = 0xFFFFFFFF, cin = carry(); break;
    case O_SUBFZE: y = 0, cin = carry(); break;
    case O_SUBFC: case O_SUBFIC: break;
    default: carrying = false; break;
  }
  addresult(~x, y, cin, carrying);
}

void g_logical(void) {
  Op o = op();
  if (o >= O_CRAND && o <= O_CRXOR) {
    // Bit numbers counted from the most significant bit of CR.
    bool a = crbit(exdec->opvalue[1]), b = crbit(exdec->opvalue[2]), r;
    switch (o) {
      case O_CRAND: r = a && b; break;
      case O_CRANDC: r = a && !b; break;
      case O_CREQV: r = a == b; break;
      case O_CRNAND: r = !(a && b); break;
      case O_CRNOR: r = !(a || b); break;
      case O_CROR: r = a || b; break;
      case O_CRORC: r = a || !b; break;
      default: r = a != b; break;
    }
    uint32_t bit = 0x80000000u >> (exdec->opvalue[0] & 31);
    CR() = r ? CR() | bit : CR() & ~bit;
    return;
  }
  uint32_t x, y;
  sources(&x, &y);
  uint32_t r;
  switch (o) {
    case O_AND: r = x & y; break;
    case O_ANDC: r = x & ~y; break;
    case O_ANDIS: r = x & y << 16; break;
    case O_OR: r = x | y; break;
    case O_ORC: r = x | ~y; break;
    case O_ORIS: r = x | y << 16; break;
    case O_XOR: r = x ^ y; break;
    case O_XORIS: r = x ^ y << 16; break;
    case O_NAND: r = ~(x & y); break;
    case O_NOR: r = ~(x | y); break;
    case O_EQV: r = ~(x ^ y); break;
    default: return;
  }
  wr(0, r);
  record(r);
}

// The effective address of a load or store: the memory operand, or (rA|0) +
// rB of the indexed forms.
inline uint32_t effaddr(void) {
  if (exdec->opclass[1] == OPC_ADDR) return addrof(1);
  return rz(1) + (exdec->opclass[2] == OPC_REG ? R(exdec->opvalue[2]) : 0);
}

// Update forms: the base register receives the address.
inline void update(uint32_t ea) {
  if (!(exdec->flags & OPF_UPDATE)) return;
  if (exdec->opclass[1] == OPC_ADDR) {
    if (exdec->opclass[2] == OPC_REG) R(exdec->opvalue[2]) = ea;
  } else {
    R(exdec->opvalue[1]) = ea;
  }
}

void g_load(void) {
  uint32_t ea = effaddr();
  Op o = op();
  if (o == O_LMW) {
    uint32_t n = 0;
    for (uint32_t r = exdec->opvalue[0]; r <= 32; r++, n++, ea += 4) R(r) = simreadlong(ea);
    cycles(n);
    return;
  }
  uint32_t v = memread(ea);
  if (o == O_LWBRX)
    v = __builtin_bswap32(v);
  else if (o == O_LHBRX)
    v = __builtin_bswap16((uint16_t)v);
  else if (exdec->flags & OPF_SIGN)
    v = (uint32_t)(int32_t)(int16_t)v;
  R(exdec->opvalue[0]) = v;
  update(ea);
}

void g_store(void) {
  uint32_t ea = effaddr();
  Op o = op();
  if (o == O_STMW) {
    uint32_t n = 0;
    for (uint32_t r = exdec->opvalue[0]; r <= 32; r++, n++, ea += 4) simwritelong(ea, R(r));
    cycles(n);
    return;
  }
  uint32_t v = R(exdec->opvalue[0]);
  if (o == O_STWBRX)
    v = __builtin_bswap32(v);
  else if (o == O_STHBRX)
    v = __builtin_bswap16((uint16_t)v);
  memwrite(ea, v);
  update(ea);
  // The reservation always holds here: the conditional store succeeds.
  if (o == O_STWCX) setcrf(0, CR_EQ | so());
}

void g_vlebit(void) {
  uint32_t n = exdec->opvalue[1] & 31, m = 0x80000000u >> n;
  uint32_t &x = R(exdec->opvalue[0]);
  switch (op()) {
    case O_BCLRI: x &= ~m; break;
    case O_BSETI: x |= m; break;
    case O_BGENI: x = m; break;
    case O_BTSTI: setcrf(0, (x & m ? CR_GT : CR_EQ) | so()); break;
    case O_BMASKI: x = n ? (1u << n) - 1 : 0xFFFFFFFF; break;
    default: break;
  }
}

void g_compare(void) {
  uint32_t a = rd(exdec->nops - 2), b = rd(exdec->nops - 1);
  bool lt, gt;
  switch (op()) {
    case O_CMPL: lt = a < b, gt = a > b; break;
    case O_CMPH: lt = (int16_t)a < (int16_t)b, gt = (int16_t)a > (int16_t)b; break;
    case O_CMPHL: lt = (uint16_t)a < (uint16_t)b, gt = (uint16_t)a > (uint16_t)b; break;
    default: lt = (int32_t)a < (int32_t)b, gt = (int32_t)a > (int32_t)b; break;
  }
  setcrf(crfield(), compared(lt, gt));
}

void g_branch(void) {
  uint32_t w = exdec->value, target;
  unsigned bo = 20, bi = 0;   // branch always
  if (exdec->rec16) {
    if (w >= 4 && w <= 7) {
      target = (w <= 5 ? LR() : CTR()) & ~1u;   // se_blr, se_blrl, se_bctr, se_bctrl
    } else {
      target = exdec->opvalue[exdec->nops - 1];
      if (exdec->flags & OPF_BYTE) bo = (w >> 10) & 1 ? 12 : 4, bi = (w >> 8) & 3;
    }
  } else if (exdec->vle) {
    target = exdec->opvalue[exdec->nops - 1];
    if (exdec->flags & OPF_HALF) {
      bool b20 = (w >> 20) & 1;
      bo = (w >> 21) & 1 ? (b20 ? 18 : 16) : (b20 ? 12 : 4);
      bi = (w >> 16) & 15;
    }
  } else {
    unsigned primary = w >> 26;
    if (primary != 18) bo = (w >> 21) & 31, bi = (w >> 16) & 31;
    if (primary == 19)
      target = (((w >> 1) & 0x3FF) == 16 ? LR() : CTR()) & ~3u;   // bclr, bcctr
    else
      target = exdec->opvalue[exdec->nops - 1];
  }
  bool taken = true;
  if (!(bo & 4)) {
    uint32_t ctr = --CTR();
    taken = (bo & 2) ? ctr == 0 : ctr != 0;
  }
  if (!(bo & 16) && crbit(bi) != ((bo & 8) != 0)) taken = false;
  // The link register receives the return address whether or not the branch
  // is taken, as the architecture has it.
  if (exdec->flags & OPF_UPDATE) LR() = exdec->next;
  if (taken) {
    regs[REG_PC - 1] = target;
    cycles(1);
  }
}

void g_system(void) {
  switch (op()) {
    case O_CNTLZW: {
      uint32_t v = rd(1), r = v ? (uint32_t)__builtin_clz(v) : 32;
      wr(0, r);
      record(r);
      break;
    }
    case O_MCRXR:
      setcrf(exdec->opfield[0], XER() >> 28);
      XER() &= ~(XER_SO | XER_OV | XER_CA);
      break;
    default: break;
  }
}

uint32_t readspr(uint32_t n) {
  switch (n) {
    case 1: return XER();
    case 8: return LR();
    case 9: return CTR();
    default: return sprfile[n & 1023];
  }
}

void writespr(uint32_t n, uint32_t v) {
  switch (n) {
    case 1: XER() = v; break;
    case 8: LR() = v; break;
    case 9: CTR() = v; break;
    default: sprfile[n & 1023] = v; break;
  }
}

void g_move(void) {
  switch (op()) {
    case O_ISEL: R(exdec->opvalue[0]) = crbit((exdec->value >> 6) & 31) ? rz(1) : R(exdec->opvalue[2]); break;
    case O_MFLR: R(exdec->opvalue[0]) = LR(); break;
    case O_MFCTR: R(exdec->opvalue[0]) = CTR(); break;
    case O_MFXER: R(exdec->opvalue[0]) = XER(); break;
    case O_MFCR: R(exdec->opvalue[0]) = CR(); break;
    case O_MTLR: LR() = R(exdec->opvalue[0]); break;
    case O_MTCTR: CTR() = R(exdec->opvalue[0]); break;
    case O_MTXER: XER() = R(exdec->opvalue[0]); break;
    case O_MOVE: R(exdec->opvalue[0]) = rd(1); break;
    case O_LIS: R(exdec->opvalue[0]) = rd(1) << 16; break;
    case O_MFSPR: R(exdec->opvalue[0]) = readspr(exdec->opvalue[1]); break;
    case O_MTSPR: writespr(exdec->opvalue[0], R(exdec->opvalue[1])); break;
    case O_MFDCR: R(exdec->opvalue[0]) = exdec->opvalue[1]; break;
    case O_MTCRF: {
      uint32_t fxm = exdec->opvalue[0], m = 0;
      for (int i = 0; i < 8; i++)
        if (fxm & (0x80u >> i)) m |= 0xF0000000u >> (4 * i);
      CR() = (CR() & ~m) | (R(exdec->opvalue[1]) & m);
      break;
    }
    case O_MCRF: setcrf(exdec->opfield[0], CR() >> (28 - 4 * exdec->opfield[1])); break;
    default: break;
  }
}

void g_negate(void) {
  uint32_t x = rd(exdec->rec16 ? 0 : 1), r;
  if (op() == O_NOT) {
    r = ~x;
  } else {
    // The architecture leaves CA alone here, also for nego.
    r = 0u - x;
    if (exdec->flags & OPF_OE) setov(x == 0x80000000u);
  }
  wr(0, r);
  record(r);
}

void g_extend(void) {
  uint32_t x = rd(exdec->rec16 ? 0 : 1), r;
  if (exdec->flags & OPF_BYTE)
    r = exdec->flags & OPF_SIGN ? (uint32_t)(int32_t)(int8_t)x : x & 0xFF;
  else
    r = exdec->flags & OPF_SIGN ? (uint32_t)(int32_t)(int16_t)x : x & 0xFFFF;
  wr(0, r);
  record(r);
}

void g_muldiv(void) {
  uint32_t a, b;
  sources(&a, &b);
  uint32_t r;
  bool ov = false;
  switch (op()) {
    case O_MULHW: r = (uint32_t)((int64_t)(int32_t)a * (int32_t)b >> 32); break;
    case O_MULHWU: r = (uint32_t)((uint64_t)a * b >> 32); break;
    case O_DIVW:
      r = execfast::divw(a, b);
      ov = b == 0 || (a == 0x80000000u && b == 0xFFFFFFFFu);
      cycles(execfast::DIVCYCLES);
      break;
    case O_DIVWU:
      r = b ? a / b : a;
      ov = b == 0;
      cycles(execfast::DIVCYCLES);
      break;
    default: {
      // Overflow when the product does not fit in 32 signed bits.
      int64_t p = (int64_t)(int32_t)a * (int32_t)b;
      r = (uint32_t)p;
      ov = p != (int64_t)(int32_t)r;
      break;
    }
  }
  wr(0, r);
  if (exdec->flags & OPF_OE) setov(ov);
  record(r);
}

void g_rotate(void) {
  Op o = op();
  uint32_t s, n;
  if (exdec->rec16)
    s = rd(0), n = rd(1);
  else
    s = rd(1), n = exdec->nops > 2 ? rd(2) : 0;
  uint32_t r;
  switch (o) {
    case O_RLWINM:
    case O_RLWNM: r = rotl(s, n) & rotmask(exdec->opvalue[3], exdec->opvalue[4]); break;
    case O_RLWIMI: {
      uint32_t m = rotmask(exdec->opvalue[3], exdec->opvalue[4]);
      r = (rotl(s, n) & m) | (R(exdec->opvalue[0]) & ~m);
      break;
    }
    case O_ROTL: r = rotl(s, n); break;
    // The register forms shift by six bits: 32 to 63 shift everything out.
    case O_SLW: n &= exdec->opclass[exdec->rec16 ? 1 : 2] == OPC_REG ? 63 : 31, r = n > 31 ? 0 : s << n; break;
    case O_SRW: n &= exdec->opclass[exdec->rec16 ? 1 : 2] == OPC_REG ? 63 : 31, r = n > 31 ? 0 : s >> n; break;
    case O_SRAW: {
      n &= exdec->opclass[exdec->rec16 ? 1 : 2] == OPC_REG ? 63 : 31;
      bool neg = (int32_t)s < 0;
      if (n > 31) {
        r = neg ? 0xFFFFFFFF : 0;
        setca(neg);
      } else {
        r = (uint32_t)((int32_t)s >> n);
        setca(neg && n && (s & ((1u << n) - 1)) != 0);
      }
      break;
    }
    default: return;
  }
  wr(0, r);
  record(r);
}

void g_vlemultiple(void) {
  uint32_t ea = addrof(0);
  static const int gprs[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};   // r0, r3 to r12
  static const int sprs[] = {REG_CR, REG_LR, REG_CTR, REG_XER};
  switch (op()) {
    case O_LMVGPRW: for (int r : gprs) R(r) = simreadlong(ea), ea += 4; break;
    case O_LMVSPRW: for (int r : sprs) R(r) = simreadlong(ea), ea += 4; break;
    case O_STMVGPRW: for (int r : gprs) simwritelong(ea, R(r)), ea += 4; break;
    case O_STMVSPRW: for (int r : sprs) simwritelong(ea, R(r)), ea += 4; break;
    default: break;
  }
}

void g_spe(void) {
  Op o = op();
  if (o >= O_EFSCMPGT && o <= O_EFSCMPEQ) {
    // Without a CR field the compare names rA,rB alone and writes cr0.
    int s = exdec->opclass[0] == OPC_REG && exdec->opvalue[0] == REG_CR ? 1 : 0;
    float a = tofloat(rd(s)), b = tofloat(rd(s + 1));
    bool r = o == O_EFSCMPGT ? a > b : o == O_EFSCMPLT ? a < b : a == b;
    setcrf(crfield(), r ? CR_GT : 0);
    return;
  }
  uint32_t x = rd(1), r;
  float a = tofloat(x);
  switch (o) {
    case O_EFSADD: r = fromfloat(a + tofloat(rd(2))); break;
    case O_EFSSUB: r = fromfloat(a - tofloat(rd(2))); break;
    case O_EFSMUL: r = fromfloat(a * tofloat(rd(2))); break;
    case O_EFSDIV: {
      float b = tofloat(rd(2));
      r = b == 0 ? x : fromfloat(a / b);
      break;
    }
    case O_EFSABS: r = x & 0x7FFFFFFF; break;
    case O_EFSNABS: r = x | 0x80000000u; break;
    case O_EFSNEG: r = x ^ 0x80000000u; break;
    case O_EFSCFSI: r = fromfloat((float)(int32_t)x); break;
    case O_EFSCFUI: r = fromfloat((float)x); break;
    case O_EFSCFSF: r = fromfloat((float)((int32_t)x / 2147483648.0)); break;
    case O_EFSCFUF: r = fromfloat((float)(x / 4294967296.0)); break;
    case O_EFSCTSI: r = ftoi(a, false, false); break;
    case O_EFSCTSIZ: r = ftoi(a, false, true); break;
    case O_EFSCTUI: r = ftoi(a, true, false); break;
    case O_EFSCTUIZ: r = ftoi(a, true, true); break;
    case O_EFSCTSF: r = ftoi(std::ldexp(a, 31), false, false); break;
    case O_EFSCTUF: r = ftoi(std::ldexp(a, 32), true, false); break;
    default: r = x; break;   // the vector instructions: the second operand's value
  }
  wr(0, r);
}

}  // namespace

void (*const execbuiltin[NGROUPS])(void) = {
    nullptr, g_add, g_sub, g_logical, g_load, g_vlebit, g_compare, g_branch, g_system,
    g_move, g_negate, g_extend, g_store, g_muldiv, g_rotate, g_vlemultiple, g_spe,
};

void (*exechandlers[NGROUPS])(void) = {
    nullptr, g_add, g_sub, g_logical, g_load, g_vlebit, g_compare, g_branch, g_system,
    g_move, g_negate, g_extend, g_store, g_muldiv, g_rotate, g_vlemultiple, g_spe,
};



namespace {

// Register indexes into regs of an operand slot that names a general register.
inline bool gpr(const DecodeState &s, int i) { return s.opclass[i] == OPC_REG && s.opvalue[i] >= 1 && s.opvalue[i] <= 32; }
inline uint8_t gx(const DecodeState &s, int i) { return (uint8_t)(s.opvalue[i] - 1); }

inline bool use(ExecEntry &e, uint8_t op, uint8_t a, uint8_t b = 0, uint8_t c = 0, uint32_t imm = 0) {
  setkeptop(e, op);
  e.a = a, e.b = b, e.c = c, e.imm = imm;
  return true;
}

}  // namespace

namespace {
bool fastplain(const DecodeState &s, ExecEntry &e);
// The record form of a plain op, or X_EMPTY when it has none of its own.
uint8_t dotform(uint8_t op) {
  static const uint8_t dots[][2] = {{X_ADD, X_ADDDOT},     {X_SUBF, X_SUBFDOT},   {X_AND, X_ANDDOT},
                                    {X_OR, X_ORDOT},       {X_XOR, X_XORDOT},     {X_RLWINM, X_RLWINMDOT},
                                    {X_SRAWI, X_SRAWIDOT}, {X_NEG, X_NEGDOT},     {X_EXTSB, X_EXTSBDOT},
                                    {X_EXTSH, X_EXTSHDOT}, {X_ADDIC, X_ADDICDOT}};
  for (const auto &d : dots)
    if (d[0] == op) return d[1];
  return X_EMPTY;
}
}  // namespace

bool keptregsalone(const ExecEntry &e) {
  const DecodeState &s = keptdecode(e);
  if (keptop(e) != X_GROUP || !fastbuiltin(s.group) || s.memslot != 0xFF) return false;
  for (int i = 0; i < s.nops; i++)
    if (s.opclass[i] == OPC_ADDR) return false;
  switch (s.group) {
    case GRP_ADD: case GRP_SUB: case GRP_LOGICAL: case GRP_VLEBIT: case GRP_COMPARE: case GRP_NEGATE:
    case GRP_EXTEND: case GRP_MULDIV: case GRP_ROTATE: case GRP_MOVE:
      return true;
    case GRP_SYSTEM: return s.op == O_CNTLZW || s.op == O_MCRXR;
    default: return false;
  }
}

// The frequent instructions of compiled code, their carrying forms and the
// record forms of the most frequent; the overflow forms stay with the group
// handlers.
bool fastop(const DecodeState &s, ExecEntry &e) {
  if (s.rec16 || !fastbuiltin(s.group) || (s.flags & OPF_OE)) return false;
  if (!(s.flags & OPF_RC)) return fastplain(s, e);
  // andi. and andis.: the record forms compilers test bits with.
  const Op o = (Op)s.op;
  if (s.group == GRP_LOGICAL && (o == O_AND || o == O_ANDIS) && s.nops == 3 && gpr(s, 0) && gpr(s, 1) &&
      s.opclass[2] == OPC_IMM)
    return use(e, X_ANDIDOT, gx(s, 0), gx(s, 1), 0, o == O_ANDIS ? s.opvalue[2] << 16 : s.opvalue[2]);
  // Another: the plain form's op made its record form, where it has one.
  ExecEntry plain = e;
  if (!fastplain(s, plain)) return false;
  const uint8_t dot = dotform(keptop(plain));
  return dot != X_EMPTY && use(e, dot, plain.a, plain.b, plain.c, plain.imm);
}

namespace {
bool fastplain(const DecodeState &s, ExecEntry &e) {
  Op o = (Op)s.op;
  bool regs3 = s.nops == 3 && gpr(s, 0) && gpr(s, 1) && gpr(s, 2);
  bool regimm = s.nops == 3 && gpr(s, 0) && gpr(s, 1) && s.opclass[2] == OPC_IMM;
  bool regs2 = s.nops == 2 && gpr(s, 0) && gpr(s, 1);
  uint8_t a = gx(s, 0);
  switch (s.group) {
    case GRP_ADD:
      if (o == O_ADD && regs3) return use(e, X_ADD, a, gx(s, 1), gx(s, 2));
      if (o == O_ADDC && regs3) return use(e, X_ADDC, a, gx(s, 1), gx(s, 2));
      if (o == O_ADDE && regs3) return use(e, X_ADDE, a, gx(s, 1), gx(s, 2));
      if (o == O_ADDIC && regimm && !(s.flags & OPF_UPDATE)) return use(e, X_ADDIC, a, gx(s, 1), 0, s.opvalue[2]);
      if ((o == O_ADDZE || o == O_ADDME) && regs2) return use(e, o == O_ADDZE ? X_ADDZE : X_ADDME, a, gx(s, 1));
      if ((o == O_ADDI || o == O_ADDIS) && regimm) {
        uint32_t imm = o == O_ADDIS ? s.opvalue[2] << 16 : s.opvalue[2];
        // (rA|0): r0 as the base reads 0.
        if ((s.flags & OPF_UPDATE) && s.opvalue[1] == 1) return use(e, X_LI, a, 0, 0, imm);
        return use(e, X_ADDI, a, gx(s, 1), 0, imm);
      }
      return false;
    case GRP_SUB:
      if (o == O_SUBF && regs3) return use(e, X_SUBF, a, gx(s, 1), gx(s, 2));
      if (o == O_SUBFC && regs3) return use(e, X_SUBFC, a, gx(s, 1), gx(s, 2));
      if (o == O_SUBFE && regs3) return use(e, X_SUBFE, a, gx(s, 1), gx(s, 2));
      if (o == O_SUBFIC && regimm) return use(e, X_SUBFIC, a, gx(s, 1), 0, s.opvalue[2]);
      if ((o == O_SUBFZE || o == O_SUBFME) && regs2) return use(e, o == O_SUBFZE ? X_SUBFZE : X_SUBFME, a, gx(s, 1));
      return false;
    case GRP_LOGICAL: {
      if (!gpr(s, 0) || s.nops != 3) return false;
      uint8_t fn = o == O_AND ? X_AND : o == O_OR ? X_OR : o == O_XOR ? X_XOR : o == O_ANDC ? X_ANDC : o == O_NOR ? X_NOR : X_EMPTY;
      if (fn && regs3) return use(e, fn, a, gx(s, 1), gx(s, 2));
      if ((o == O_OR || o == O_XOR || o == O_ORIS || o == O_XORIS) && regimm) {
        uint32_t imm = o == O_ORIS || o == O_XORIS ? s.opvalue[2] << 16 : s.opvalue[2];
        return use(e, o == O_OR || o == O_ORIS ? X_ORI : X_XORI, a, gx(s, 1), 0, imm);
      }
      return false;
    }
    case GRP_MULDIV:
      if (o == O_MULLW && regs3) return use(e, X_MULLW, a, gx(s, 1), gx(s, 2));
      if (o == O_MULLW && regimm) return use(e, X_MULLI, a, gx(s, 1), 0, s.opvalue[2]);
      if ((o == O_MULHWU || o == O_MULHW) && regs3) return use(e, o == O_MULHWU ? X_MULHWU : X_MULHW, a, gx(s, 1), gx(s, 2));
      if ((o == O_DIVW || o == O_DIVWU) && regs3) return use(e, o == O_DIVW ? X_DIVW : X_DIVWU, a, gx(s, 1), gx(s, 2));
      return false;
    case GRP_ROTATE:
      if (o == O_RLWINM && s.nops == 5 && gpr(s, 0) && gpr(s, 1) && s.opclass[2] == OPC_IMM)
        return use(e, X_RLWINM, a, gx(s, 1), (uint8_t)(s.opvalue[2] & 31), rotmask(s.opvalue[3], s.opvalue[4]));
      if (o == O_RLWIMI && s.nops == 5 && gpr(s, 0) && gpr(s, 1) && s.opclass[2] == OPC_IMM)
        return use(e, X_RLWIMI, a, gx(s, 1), (uint8_t)(s.opvalue[2] & 31), rotmask(s.opvalue[3], s.opvalue[4]));
      if (o == O_SRAW && regimm) return use(e, X_SRAWI, a, gx(s, 1), (uint8_t)(s.opvalue[2] & 31));
      if (o == O_SRAW && regs3) return use(e, X_SRAW, a, gx(s, 1), gx(s, 2));
      if ((o == O_SLW || o == O_SRW) && regs3) return use(e, o == O_SLW ? X_SLW : X_SRW, a, gx(s, 1), gx(s, 2));
      return false;
    case GRP_NEGATE:
      if (o == O_NEG && s.nops == 2 && gpr(s, 0) && gpr(s, 1)) return use(e, X_NEG, a, gx(s, 1));
      return false;
    case GRP_EXTEND:
      if ((s.flags & OPF_SIGN) && s.nops == 2 && gpr(s, 0) && gpr(s, 1))
        return use(e, (s.flags & OPF_BYTE) ? X_EXTSB : X_EXTSH, a, gx(s, 1));
      return false;
    case GRP_SYSTEM:
      // nop (ori r0,r0,0), which compilers place to align loops.
      if (!s.vle && s.value == 0x60000000) return use(e, X_NOP, 0);
      if (o == O_CNTLZW && regs2) return use(e, X_CNTLZW, a, gx(s, 1));
      return false;
    case GRP_MOVE:
      if (s.nops != 1 || !gpr(s, 0)) return false;
      if (o == O_MFLR) return use(e, X_MFLR, a);
      if (o == O_MFCTR) return use(e, X_MFCTR, a);
      if (o == O_MTLR) return use(e, X_MTLR, a);
      if (o == O_MTCTR) return use(e, X_MTCTR, a);
      return false;
    case GRP_COMPARE: {
      if (o != O_CMP && o != O_CMPL) return false;
      int x = s.nops - 2, y = s.nops - 1;
      if (x < 0 || !gpr(s, x)) return false;
      uint8_t field = (uint8_t)(s.opclass[0] == OPC_REG && s.opvalue[0] == REG_CR ? s.opfield[0] : 0);
      bool sig = o == O_CMP;
      if (gpr(s, y)) return use(e, sig ? X_CMPW : X_CMPLW, field, gx(s, x), gx(s, y));
      if (s.opclass[y] == OPC_IMM) return use(e, sig ? X_CMPWI : X_CMPLWI, field, gx(s, x), 0, s.opvalue[y]);
      return false;
    }
    case GRP_BRANCH: {
      if (s.vle) return false;
      uint32_t w = s.value, primary = w >> 26;
      uint8_t bo = (uint8_t)(primary == 18 ? 20 : (w >> 21) & 31), bi = (uint8_t)(primary == 18 ? 0 : (w >> 16) & 31);
      uint8_t link = (s.flags & OPF_UPDATE) ? 1 : 0;
      if (primary == 19) return use(e, ((w >> 1) & 0x3FF) == 16 ? X_BCLR : X_BCCTR, bo, bi, link);
      if (s.nops < 1 || s.opclass[s.nops - 1] != OPC_ADDR) return false;
      uint32_t target = s.opvalue[s.nops - 1];
      // Branch always, and bdnz (decrement, branch while CTR is not 0).
      if ((bo & 0x14) == 0x14) return use(e, X_B, bo, bi, link, target);
      if ((bo & 0x16) == 0x10 && !link) return use(e, X_BDNZ, bo, bi, link, target);
      return use(e, X_BC, bo, bi, link, target);
    }
    case GRP_LOAD:
    case GRP_STORE: {
      // The indexed forms with a base register other than r0 (which reads 0).
      const uint32_t xo = (s.value >> 1) & 0x3FF;
      static const struct {
        uint16_t xo;
        uint8_t op;
      } indexed[] = {{23, X_LWZX}, {151, X_STWX}, {87, X_LBZX}, {279, X_LHZX}, {215, X_STBX}, {407, X_STHX}};
      if (s.rec && s.value >> 26 == 31 && s.nops == 3 && gpr(s, 0) && gpr(s, 1) && gpr(s, 2) && s.opvalue[1] != 1)
        for (const auto &x : indexed)
          if (x.xo == xo) return use(e, x.op, a, gx(s, 1), gx(s, 2));
      // D(rA) with a base register: the size by the flags.
      if (o != O_NONE || s.nops < 2 || !gpr(s, 0) || s.memslot != 1) return false;
      uint8_t base = (uint8_t)(s.membase - 1);
      uint32_t disp = s.opvalue[1];   // decodes kept for execution hold it unadded
      bool load = s.group == GRP_LOAD;
      if (s.flags & OPF_UPDATE) {
        // The word forms and stbu, with the base apart from the loaded register.
        if (s.nops != 2 || (load && base == a) || (s.flags & OPF_HALF)) return false;
        if (s.flags & OPF_BYTE) return !load && use(e, X_STBU, a, base, 0, disp);
        return use(e, load ? X_LWZU : X_STWU, a, base, 0, disp);
      }
      if (s.nops != 2) return false;
      uint8_t fn;
      if (s.flags & OPF_BYTE) fn = load ? X_LBZ : X_STB;
      else if (s.flags & OPF_HALF) fn = load ? ((s.flags & OPF_SIGN) ? X_LHA : X_LHZ) : X_STH;
      else fn = load ? X_LWZ : X_STW;
      return use(e, fn, a, base, 0, disp);
    }
    default:
      return false;
  }
}
}  // namespace
