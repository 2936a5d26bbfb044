// The translator of kept blocks into x86-64 code (blockjit.h).
#include "sim/blockjit.h"

#include "sim/blockrun.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#define JIT_HOST 1
#else
#define JIT_HOST 0
#endif

bool jitmadeop[NBLOCKOPS];
bool jitnoteran, jitranop[NBLOCKOPS];
uint32_t jithot = 32;
uint32_t jitspacedrops;
uint32_t jitblocksmade;
JitCounts jitcounts;
JitLines jitlines;
bool jitspanfree = true;

namespace {

bool jitting = JIT_HOST;

// Runs the group handler of the kept entry e from host code (emitgroup),
// which holds the cycle counter meanwhile: the cycles the handler counted
// beyond the instruction's one are handed back, the counter left as it was.
uint32_t jitgroup(const ExecEntry *e) {
  uint32_t *const t = *simhost.time;
  const uint32_t before = t ? *t : 0;
  simhost.regs[REG_PC - 1] = e->next;
  rungeneric(*e);
  if (!t) return 0;
  const uint32_t extra = *t - before;
  *t = before;
  return extra;
}

#if JIT_HOST

// The code's registers: the table in blockjit.h.
enum Reg { RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15 };

// The x86-64 encodings the translator writes, by name. Opcodes (one byte,
// or after TWOBYTE), with "to" for the register or memory operand (ModRM.rm)
// written and "from" for ModRM.reg read:
enum : uint8_t {
  ADD_TO = 0x01, ADD_FROM = 0x03, OR_TO = 0x09, OR_FROM = 0x0B, ADC_FROM = 0x13, AND_TO = 0x21, AND_FROM = 0x23,
  SUB_FROM = 0x2B, MOVSXD = 0x63, CLC = 0xF8, STC = 0xF9,
  XOR_TO = 0x31, XOR_FROM = 0x33, CMP_TO = 0x39, CMP_FROM = 0x3B,
  PUSH = 0x50, POP = 0x58,         // + register
  REX = 0x40, REX_B = REX | 1, REX_W = REX | 8,
  IMUL_IMM32 = 0x69, JCC8 = 0x70,   // + condition, rel8
  ARITH_IMM32 = 0x81, ARITH_IMM8 = 0x83, ARITH8_IMM8 = 0x80,   // the arithmetic group (Arith)
  OR8_TO = 0x08, UNARY8 = 0xF6, TEST_TO = 0x85, MOV8_TO = 0x88, MOV_TO = 0x89, MOV_FROM = 0x8B, LEA = 0x8D, CDQ = 0x99,
  MOV_IMM64 = 0xB8,                 // + register
  SHIFT_IMM8 = 0xC1, RET = 0xC3, MOV8_IMM = 0xC6, MOV_IMM32 = 0xC7, SHIFT_CL = 0xD3,
  JMP32 = 0xE9, UNARY = 0xF7, INCDEC = 0xFF,   // the groups (Unary, IncDec)
  OPSIZE16 = 0x66, TWOBYTE = 0x0F, INT3 = 0xCC,
  // After TWOBYTE.
  CMOV = 0x40,   // + condition
  JCC32 = 0x80,  // + condition, rel32
  SETCC = 0x90,  // + condition
  BITTEST_TO = 0xA3,   // bt r/m, reg: the bit of a string of bits that reg numbers
  IMUL_FROM = 0xAF, BSR = 0xBD, MOVZX8 = 0xB6, MOVZX16 = 0xB7, BITTEST_IMM8 = 0xBA, MOVSX8 = 0xBE, MOVSX16 = 0xBF,
  BSWAP = 0xC8,  // + register
  // Conditions (the low nibble of jcc, setcc and cmovcc): unsigned below,
  // above or equal, ..., signed less, greater.
  CC_B = 0x2, CC_AE = 0x3, CC_E = 0x4, CC_NE = 0x5, CC_BE = 0x6, CC_A = 0x7, CC_L = 0xC, CC_GE = 0xD, CC_LE = 0xE, CC_G = 0xF,
};
// The extensions (ModRM.reg) of the arithmetic group (ARITH_IMM8,
// ARITH_IMM32), the shift group (SHIFT_IMM8, SHIFT_CL), the unary group
// (UNARY), INCDEC and BITTEST_IMM8.
enum Arith { A_ADD = 0, A_OR = 1, A_ADC = 2, A_AND = 4, A_SUB = 5, A_XOR = 6, A_CMP = 7 };
enum Shift { S_ROL = 0, S_SHL = 4, S_SHR = 5, S_SAR = 7 };
enum Unary { U_TEST = 0, U_NOT = 2, U_NEG = 3, U_MUL = 4, U_IMUL = 5, U_DIV = 6, U_IDIV = 7 };
enum IncDec { I_INC = 0, I_DEC = 1, I_CALL = 2, I_JMP = 4 };
enum BitTest { B_BT = 4 };
// The MOV_IMM32 and MOV8_IMM forms have extension 0.
enum { MOV_IMM_EXT = 0 };
// ModRM's modes (a register, or memory with a displacement of 8 or 32
// bits) and its rm for a SIB byte or rip-relative (mode 0); the SIB byte.
enum { MOD_DISP8 = 0x40, MOD_DISP32 = 0x80, MOD_REG = 0xC0, RM_SIB = 4, RM_RIP = 5 };
constexpr uint8_t sib(unsigned scalelog2, int index, int base) {
  return (uint8_t)(scalelog2 << 6 | (index & 7) << 3 | (base & 7));
}

// The simulator's state that the code reads and writes lies within reach of
// a 32-bit displacement from simmem, which r15 holds.
inline const uint8_t *anchor(void) { return (const uint8_t *)&simmem; }
inline int32_t near(const void *p) { return (int32_t)((const uint8_t *)p - anchor()); }
bool inreach(const void *p, size_t size) {
  const ptrdiff_t lo = (const uint8_t *)p - anchor(), hi = lo + (ptrdiff_t)size;
  return lo > -(1l << 30) && hi < (1l << 30);
}

// The code space: one memory file mapped twice, written through one view
// and run through the other, so that making code calls the system for
// nothing. Code refers to itself only relatively (or through the views'
// same offsets), so it is written at space and runs at jit.exec + the same
// offset. When it is full every block's code is dropped and it is used again
// from the start.
enum { JITSPACE = 4 << 20, JITBLOCKMAX = 8192 };
}  // namespace
size_t jitspacelimit = JITSPACE;
namespace {

// An instruction stream being written.
struct Emit {
  uint8_t *p;
  // The register whose value eax holds after the last instruction
  // translated (-1 for none), and before the one being translated.
  int held = -1, prev = -1;
  // The same for a load or store's base register plus its displacement:
  // eax holds r[heldbase] + heldoff after it, r[prevbase] + prevoff before
  // the one being translated.
  int heldbase = -1, prevbase = -1;
  uint32_t heldoff = 0, prevoff = 0;
  // The last store of eax into the register bank (into): its bytes and the
  // register; the instruction after it may take it back (unstore).
  uint8_t *storedat = nullptr, *storedend = nullptr;
  int storedreg = -1;
  void b(uint8_t v) { *p++ = v; }
  void d(uint32_t v) { memcpy(p, &v, 4), p += 4; }
  void q(uint64_t v) { memcpy(p, &v, 8), p += 8; }
  // The REX prefix for reg (ModRM.reg), base or rm (ModRM.rm) and index,
  // written when any is set or the operation is 64-bit.
  void rex(bool w, int reg, int rm, int index = 0) {
    const uint8_t v = (uint8_t)(REX | w << 3 | (reg >> 3) << 2 | (index >> 3) << 1 | rm >> 3);
    if (v != REX) b(v);
  }
  // Opcode bytes ops with reg and [base + disp] (base neither rsp nor r12).
  void mem(const uint8_t *ops, int nops, int reg, int base, int32_t disp, bool w = false) {
    rex(w, reg, base);
    for (int k = 0; k < nops; k++) b(ops[k]);
    const bool small = disp >= -128 && disp < 128;
    if (disp == 0 && (base & 7) != RBP) b((uint8_t)((reg & 7) << 3 | (base & 7)));
    else if (small) b((uint8_t)(MOD_DISP8 | (reg & 7) << 3 | (base & 7))), b((uint8_t)disp);
    else b((uint8_t)(MOD_DISP32 | (reg & 7) << 3 | (base & 7))), d((uint32_t)disp);
  }
  void mem1(uint8_t op, int reg, int base, int32_t disp, bool w = false) { mem(&op, 1, reg, base, disp, w); }
  void mem2(uint8_t op1, uint8_t op2, int reg, int base, int32_t disp) {
    const uint8_t ops[2] = {op1, op2};
    mem(ops, 2, reg, base, disp);
  }
  // Opcode bytes ops with reg and [base + index] (base not rbp or r13).
  void indexed(const uint8_t *ops, int nops, int reg, int base, int index) {
    rex(false, reg, base, index);
    for (int k = 0; k < nops; k++) b(ops[k]);
    b((uint8_t)((reg & 7) << 3 | 4));
    b((uint8_t)((index & 7) << 3 | (base & 7)));
  }
  // Opcode op with reg and [base + index + disp] (a 32-bit displacement).
  void indexeddisp(uint8_t op, int reg, int base, int index, int32_t disp, bool w = false) {
    rex(w, reg, base, index);
    b(op), b((uint8_t)(MOD_DISP32 | (reg & 7) << 3 | RM_SIB)), b(sib(0, index, base)), d((uint32_t)disp);
  }
  // Opcode op with ModRM.reg reg (or an extension) and register rm.
  void rr(uint8_t op, int reg, int rm, bool w = false) {
    rex(w, reg, rm);
    b(op), b((uint8_t)(MOD_REG | (reg & 7) << 3 | (rm & 7)));
  }
  void rr2(uint8_t op1, uint8_t op2, int reg, int rm) {
    rex(false, reg, rm);
    b(op1), b(op2), b((uint8_t)(MOD_REG | (reg & 7) << 3 | (rm & 7)));
  }

  // Opcode op with reg and the simulator's state at p.
  void g1(uint8_t op, int reg, const void *at, bool w = false) { mem1(op, reg, R15, near(at), w); }
  // eax takes entry i unless it holds it from the instruction before.
  void loada(unsigned i) {
    if (prev != (int)i) load(RAX, i);
    prev = -1;
  }
  // The register bank's entry i into reg, and back.
  void load(int reg, unsigned i) { mem1(MOV_FROM, reg, RDI, (int32_t)(4 * i)); }
  void store(unsigned i, int reg) { mem1(MOV_TO, reg, RDI, (int32_t)(4 * i)); }
  // Entry i takes eax, the instruction's result (held from then on).
  void into(unsigned i) {
    storedat = p, store(i, RAX), storedend = p, storedreg = (int)i;
    held = (int)i;
  }
  // An instruction that writes entry i again, having read it from eax alone
  // (eax holding it from the instruction before, whose last code stored it),
  // drops that store: nothing reads the bank or leaves in between.
  void unstore(unsigned i) {
    if (storedend == p && storedreg == (int)i && prev == (int)i) p = storedat, storedend = nullptr;
  }
  // op reg, entry i (op: ADD_FROM, SUB_FROM, AND_FROM, ... CMP_FROM).
  void alu(uint8_t op, int reg, unsigned i) { mem1(op, reg, RDI, (int32_t)(4 * i)); }
  // op reg, imm, the short form where imm fits a byte.
  void aluimm(Arith ext, int reg, uint32_t imm) {
    if ((int32_t)imm >= -128 && (int32_t)imm < 128) rr(ARITH_IMM8, ext, reg), b((uint8_t)imm);
    else rr(ARITH_IMM32, ext, reg), d(imm);
  }
  // Shift reg by n.
  void shift(Shift ext, int reg, unsigned n) { rr(SHIFT_IMM8, ext, reg), b((uint8_t)n); }
  // A condition's byte (CC_*) into reg's low byte, zero extended.
  void setcc(uint8_t cc, int reg) { rr2(TWOBYTE, (uint8_t)(SETCC | cc), 0, reg), rr2(TWOBYTE, MOVZX8, reg, reg); }
  void ret(void) { b(RET); }
};

// The exits of a block's code: each a record that the code hands back
// (JitExit), laid out after the code, reached by jumps written before it is.
struct Exits {
  struct Stub {
    JitExit rec;
    uint8_t *jumps[24];   // the rel32 of each jump to it
    int njumps;
    uint8_t *lea;        // the disp32 of its lea of the record
    uint32_t uses;       // added to the use counter on the way out
  };
  Stub stubs[3 * BLOCKMAX + 8];
  int n = 0;
  bool full = false;   // a jump found no room: the block gets no code
  int add(const JitExit &rec, uint32_t uses = 0) {
    stubs[n] = {rec, {}, 0, nullptr, uses};
    return n++;
  }
  // A jump (jcc with cc, or jmp without) to the exit s.
  void jcc(Emit &e, uint8_t cc, int s) {
    e.b(TWOBYTE), e.b((uint8_t)(JCC32 | cc));
    note(e, s);
  }
  void jmp(Emit &e, int s) {
    e.b(JMP32);
    note(e, s);
  }
  void note(Emit &e, int s) {
    Stub &t = stubs[s];
    if (t.njumps == (int)(sizeof t.jumps / sizeof t.jumps[0])) full = true;
    else t.jumps[t.njumps++] = e.p;
    e.d(0);
  }
  // Each stub (the record's address in rax, then the way back to the
  // runner), then the records.
  void write(Emit &e, const uint8_t *back) {
    for (int k = 0; k < n; k++) {
      Stub &t = stubs[k];
      for (int j = 0; j < t.njumps; j++) patch(t.jumps[j], e.p);
      if (t.uses) e.aluimm(A_ADD, RSI, t.uses);
      e.b(REX_W), e.b(LEA), e.b(RAX << 3 | RM_RIP), t.lea = e.p, e.d(0);   // lea rax,[rip+record]
      e.b(JMP32), e.d(0), patch(e.p - 4, back);
    }
    while ((uintptr_t)e.p & 7) e.b(INT3);
    for (int k = 0; k < n; k++) {
      patch(stubs[k].lea, e.p);
      memcpy(e.p, &stubs[k].rec, sizeof(JitExit)), e.p += sizeof(JitExit);
    }
  }
  static void patch(uint8_t *rel, const uint8_t *to) {
    const int32_t v = (int32_t)(to - (rel + 4));
    memcpy(rel, &v, 4);
  }
};

// The translator's state: the space (the view written and the view run),
// how much of it is used, the way in and back at its start, and the exits
// of the block being translated.
struct JitState {
  uint8_t *space;        // the view written
  const uint8_t *exec;   // the view run
  size_t used;
  size_t ready;          // from the start, made present in both views (makeready)
  // The blocks whose jit was set since the last dropall, a bit a slot of
  // keptblocks: dropall visits these alone.
  uint64_t noted[NKEPTBLOCKS / 64];
  bool failed;
  uint8_t *enter, *back;   // (in the view written)
  size_t entrysize;
  Exits exits;
  // The kind of run the code is made for (jitfor), and for a stop with
  // block hooks the plan of the block being translated.
  uint32_t key;
  const JitLinePlan *line;
  // A compare run with the bc after it whose flags that bc takes: the
  // host's condition for its bit set (else -1) and the field's shift.
  int cmpcc = -1;
  unsigned cmpsh;
  // The host's movbe and BMI2 (rorx), asked as the space is made, and
  // whether a test turned them off (simjitplain).
  bool movbe, bmi2, plain;
  // The code of the way out of a block's bdnz not taken (emitlaps).
  uint8_t *notakenat;
};
JitState jit;
// The address of code written at p, where it runs.
inline const uint8_t *runat(const uint8_t *p) { return jit.exec + (p - jit.space); }

// The byte of the register bank holding bit bit (0 the lowest) of entry i,
// and the bit within it. The CR fields and XER's CA and SO are written and
// read a byte at a time: each field lies within one byte, and a byte read
// after a byte written is forwarded where a wider read would wait.
int32_t byteof(unsigned i, unsigned bit) { return (int32_t)(4 * i + bit / 8); }

// The CR field at shift sh takes the compare just made (signed or not)
// with XER's SO: the flags are read once, by cmov.
void emitcrfield(Emit &e, bool sign, unsigned sh, int so = -1) {
  const unsigned n = sh & 7;
  e.rr(MOV_IMM32, MOV_IMM_EXT, RAX), e.d(execfast::CR_EQ << n);   // mov eax,EQ
  e.rr(MOV_IMM32, MOV_IMM_EXT, RDX), e.d(execfast::CR_LT << n);   // mov edx,LT
  e.rr(MOV_IMM32, MOV_IMM_EXT, RCX), e.d(execfast::CR_GT << n);   // mov ecx,GT
  e.rr2(TWOBYTE, (uint8_t)(CMOV | (sign ? CC_L : CC_B)), RAX, RDX);
  e.rr2(TWOBYTE, (uint8_t)(CMOV | (sign ? CC_G : CC_A)), RAX, RCX);
  // SO, XER's top bit (read already into so, when given: 0 or 1).
  if (so >= 0) {
    e.rr(MOV_TO, so, RDX);
  } else {
    e.mem2(TWOBYTE, MOVZX8, RDX, RDI, byteof(REG_XER - 1, 31));   // movzx edx,byte [xer+3]
    e.shift(S_SHR, RDX, 7);
  }
  if (n) e.shift(S_SHL, RDX, n);
  e.rr(OR_TO, RDX, RAX);
  e.mem1(ARITH8_IMM8, A_AND, RDI, byteof(REG_CR - 1, sh)), e.b((uint8_t)~(0xFu << n));   // and byte [cr+k],~field
  e.mem1(OR8_TO, RAX, RDI, byteof(REG_CR - 1, sh));                                    // or byte [cr+k],al
}

// XER's CA (bit 29) takes edx's low bit (the rest of edx 0); edx taken.
void emitca(Emit &e) {
  e.shift(S_SHL, RDX, 29 & 7);
  e.mem1(ARITH8_IMM8, A_AND, RDI, byteof(REG_XER - 1, 29)), e.b((uint8_t)~(1u << (29 & 7)));
  e.mem1(OR8_TO, RDX, RDI, byteof(REG_XER - 1, 29));
}

// The CR field at shift sh takes dl (the field's bits in place, the other
// field of its byte 0).
void emitcrstore(Emit &e, unsigned sh) {
  e.mem1(ARITH8_IMM8, A_AND, RDI, byteof(REG_CR - 1, sh)), e.b((uint8_t)~(0xFu << (sh & 7)));   // and byte [cr+k],~field
  e.mem1(OR8_TO, RDX, RDI, byteof(REG_CR - 1, sh));                                           // or byte [cr+k],dl
}

// A compare of op (X_CMPW to X_CMPLWI) of entry b with entry c or imm into
// the CR field at shift sh, rB left in eax. The field's bits with XER's SO
// are made ready before the compare (lea keeps the flags), so that cmov
// picks them from its flags alone. With bc, a bc on a CR bit after it:
// when that bit is the compare's LT, GT or EQ, answers the host's condition
// for the bit set, its flags left for the bc's jcc and the field not
// stored yet (emitcrstore on each way); else -1, the field stored.
int emitcompare(Emit &e, unsigned op, unsigned b, unsigned c, uint32_t imm, unsigned sh,
                const BlockInsn *bc = nullptr) {
  const unsigned n = sh & 7;
  const bool sign = op == X_CMPW || op == X_CMPWI;
  e.mem2(TWOBYTE, MOVZX8, RDX, RDI, byteof(REG_XER - 1, 31)), e.shift(S_SHR, RDX, 7);   // movzx edx,[xer+3]; shr 7
  if (n) e.shift(S_SHL, RDX, n);
  e.mem1(LEA, RCX, RDX, (int32_t)(execfast::CR_LT << n));    // lea ecx,[rdx+LT]
  e.mem1(LEA, R10, RDX, (int32_t)(execfast::CR_GT << n));    // lea r10d,[rdx+GT]
  e.mem1(LEA, RDX, RDX, (int32_t)(execfast::CR_EQ << n));    // lea edx,[rdx+EQ]
  e.loada(b);
  if (op == X_CMPW || op == X_CMPLW) e.alu(CMP_FROM, RAX, c);
  else e.aluimm(A_CMP, RAX, imm);
  e.rr2(TWOBYTE, (uint8_t)(CMOV | (sign ? CC_L : CC_B)), RDX, RCX);
  e.rr2(TWOBYTE, (uint8_t)(CMOV | (sign ? CC_G : CC_A)), RDX, R10);
  e.held = (int)b;
  int cc = -1;
  if (bc && bc->b - sh < 4 && bc->b != sh) {
    const unsigned which = 1u << (bc->b - sh);
    cc = which == execfast::CR_EQ ? CC_E : which == execfast::CR_LT ? (sign ? CC_L : CC_B) : (sign ? CC_G : CC_A);
  } else {
    emitcrstore(e, sh);
  }
  return cc;
}

// A carrying add (X_ADDIC to X_SUBFME, ~rA for the subtracting forms) as
// adc: the carry in is 0, 1 or XER's CA (bt), the second operand rB, the
// immediate, 0 or -1; the sum into rD (left in eax), its carry into CA.
void emitcarrying(Emit &e, uint8_t op, unsigned a, unsigned b, unsigned c, uint32_t imm) {
  const bool sub = op == X_SUBFC || op == X_SUBFE || op == X_SUBFIC || op == X_SUBFZE || op == X_SUBFME;
  const bool cain = op == X_ADDE || op == X_ADDZE || op == X_ADDME || op == X_SUBFE || op == X_SUBFZE || op == X_SUBFME;
  e.loada(b);
  if (sub) e.rr(UNARY, U_NOT, RAX);
  if (cain) e.mem2(TWOBYTE, BITTEST_IMM8, B_BT, RDI, 4 * (REG_XER - 1)), e.b(29);   // bt dword [xer],29
  else e.b(sub ? STC : CLC);
  if (op == X_ADDC || op == X_ADDE || op == X_SUBFC || op == X_SUBFE) e.alu(ADC_FROM, RAX, c);
  else e.aluimm(A_ADC, RAX, op == X_ADDIC || op == X_SUBFIC ? imm : op == X_ADDME || op == X_SUBFME ? ~0u : 0);
  e.store(a, RAX);
  e.setcc(CC_B, RDX), emitca(e);
  e.held = (int)a;
}

// sraw: rS sign-extended to 64 bits and shifted by rB's low six bits (32 to
// 63 leave the sign); CA when it was negative and a shift back differs.
void emitsraw(Emit &e, unsigned a, unsigned b, unsigned c) {
  e.load(RCX, c), e.aluimm(A_AND, RCX, 63);
  e.mem1(MOVSXD, RAX, RDI, (int32_t)(4 * b), true);                 // movsxd rax,[b]
  e.rr(MOV_TO, RAX, RDX, true), e.rr(SHIFT_CL, S_SAR, RAX, true);    // mov rdx,rax; sar rax,cl
  e.rr(MOV_TO, RAX, R10, true), e.rr(SHIFT_CL, S_SHL, R10, true);    // mov r10,rax; shl r10,cl
  e.rr(CMP_TO, RDX, R10, true), e.setcc(CC_NE, R10);                 // cmp r10,rdx; setne
  e.shift(S_SHR, RDX, 31), e.rr(AND_TO, R10, RDX);
  e.store(a, RAX);
  emitca(e);
  e.held = (int)a;
}

// The plain form of a record form (X_ADDDOT, ...; X_ADDICDOT), else X_EMPTY.
uint8_t jitplainof(uint8_t op) {
  static const uint8_t pairs[][2] = {{X_ADDDOT, X_ADD},     {X_SUBFDOT, X_SUBF},   {X_ANDDOT, X_AND},
                                     {X_ORDOT, X_OR},       {X_XORDOT, X_XOR},     {X_RLWINMDOT, X_RLWINM},
                                     {X_SRAWIDOT, X_SRAWI}, {X_NEGDOT, X_NEG},     {X_EXTSBDOT, X_EXTSB},
                                     {X_EXTSHDOT, X_EXTSH}, {X_ADDICDOT, X_ADDIC}};
  for (const auto &p : pairs)
    if (p[0] == op) return p[1];
  return X_EMPTY;
}

// The code of an instruction that touches registers alone; false for one
// the translator has none for. Most leave their result in eax (Emit::held).
bool emitalu(Emit &e, uint8_t op, unsigned a, unsigned b, unsigned c, uint32_t imm) {
  auto into = [&](unsigned i) { e.into(i); };
  // (eax may hold rB's partner already: a commutative op takes it as it is.)
  auto rrr = [&](uint8_t aluop, bool commutes = false) {
    if (commutes && e.prev != (int)b && e.prev == (int)c) {
      if (b != a) e.unstore(a);
      e.prev = -1, e.alu(aluop, RAX, b);
    } else {
      if (b == a && c != a) e.unstore(a);
      e.loada(b), e.alu(aluop, RAX, c);
    }
    into(a);
  };
  // (Of an instruction that reads rB alone: rB is rA.)
  auto overwrites = [&] {
    if (b == a) e.unstore(a);
  };
  auto rri = [&](Arith ext) {
    overwrites();
    e.loada(b);
    if (imm) e.aluimm(ext, RAX, imm);
    into(a);
  };
  switch (op) {
    case X_ADD: rrr(ADD_FROM, true); break;
    case X_AND: rrr(AND_FROM, true); break;
    case X_OR: rrr(OR_FROM, true); break;
    case X_XOR: rrr(XOR_FROM, true); break;
    case X_ADDI: rri(A_ADD); break;
    case X_ORI: rri(A_OR); break;
    case X_XORI: rri(A_XOR); break;
    case X_LI: e.mem1(MOV_IMM32, MOV_IMM_EXT, RDI, (int32_t)(4 * a)), e.d(imm); break;
    case X_SUBF:
      if (c == a && b != a) e.unstore(a);
      e.loada(c), e.alu(SUB_FROM, RAX, b), into(a);
      break;
    case X_ANDC: e.loada(c), e.rr(UNARY, U_NOT, RAX), e.alu(AND_FROM, RAX, b), into(a); break;
    case X_NOR: e.loada(b), e.alu(OR_FROM, RAX, c), e.rr(UNARY, U_NOT, RAX), into(a); break;
    case X_MULLW: {
      const bool swap = e.prev != (int)b && e.prev == (int)c;
      if (swap ? b != a && c == a : b == a && c != a) e.unstore(a);
      if (!swap) e.loada(b);
      e.prev = -1, e.mem2(TWOBYTE, IMUL_FROM, RAX, RDI, (int32_t)(4 * (swap ? b : c))), into(a);
      break;
    }
    case X_MULLI: overwrites(), e.loada(b), e.rr(IMUL_IMM32, RAX, RAX), e.d(imm), into(a); break;
    case X_RLWINM: {
      // A rotate whose mask keeps only the bits rotated in from one side
      // is a shift (slwi, srwi).
      const unsigned n = c & 31;
      overwrites();
      e.loada(b);
      if (n && imm == ~0u << n) e.shift(S_SHL, RAX, n);
      else if (n && imm == ~0u >> (32 - n)) e.shift(S_SHR, RAX, 32 - n);
      else {
        if (n) e.shift(S_ROL, RAX, n);
        if (imm != ~0u) e.aluimm(A_AND, RAX, imm);
      }
      into(a);
      break;
    }
    case X_MFLR: e.loada(REG_LR - 1), into(a); break;
    case X_MFCTR: e.loada(REG_CTR - 1), into(a); break;
    case X_MTLR: e.loada(a), into(REG_LR - 1); break;
    case X_MTCTR: e.loada(a), into(REG_CTR - 1); break;
    case X_CMPW:
    case X_CMPWI:
    case X_CMPLW:
    case X_CMPLWI: emitcompare(e, op, b, c, imm, 28 - 4 * (a & 7)); break;
    case X_MULHWU:
    case X_MULHW:
      // mul or imul with edx:eax, the high word in edx.
      e.loada(b), e.mem1(UNARY, op == X_MULHWU ? U_MUL : U_IMUL, RDI, (int32_t)(4 * c)), e.store(a, RDX);
      break;
    case X_ANDIDOT:
      e.loada(b), e.aluimm(A_AND, RAX, imm), e.store(a, RAX);
      e.rr(TEST_TO, RAX, RAX);   // test eax,eax
      emitcrfield(e, true, 28);
      break;
    case X_SRAWI:
      // CA when a negative value lost one bits: (bits lost) & (sign).
      e.loada(b);
      e.rr(MOV_TO, RAX, RDX), e.aluimm(A_AND, RDX, (1u << (c & 31)) - 1), e.setcc(CC_NE, RDX);
      e.rr(MOV_TO, RAX, RCX), e.shift(S_SHR, RCX, 31), e.rr(AND_TO, RCX, RDX);
      if (c & 31) e.shift(S_SAR, RAX, c & 31);
      e.store(a, RAX);
      emitca(e);
      e.held = (int)a;
      break;
    case X_SLW:
    case X_SRW:
      // A 64-bit shift by the amount's low six bits: 32 to 63 leave 0.
      e.load(RCX, c), e.aluimm(A_AND, RCX, 63), e.loada(b);
      e.rr(SHIFT_CL, op == X_SLW ? S_SHL : S_SHR, RAX, true), into(a);
      break;
    case X_NEG: overwrites(), e.loada(b), e.rr(UNARY, U_NEG, RAX), into(a); break;
    case X_EXTSB: overwrites(), e.loada(b), e.rr2(TWOBYTE, MOVSX8, RAX, RAX), into(a); break;
    case X_EXTSH: overwrites(), e.loada(b), e.rr2(TWOBYTE, MOVSX16, RAX, RAX), into(a); break;
    case X_DIVW:
    case X_DIVWU: {
      // The dividend itself for a zero divisor (and the most negative word
      // by -1 for divw), where the host's divide would fault.
      e.load(RCX, c), e.loada(b);
      e.rr(TEST_TO, RCX, RCX), e.b(JCC8 | CC_E), e.b(0);   // test ecx,ecx; je keep
      uint8_t *const zero = e.p;
      uint8_t *overflow = nullptr;
      if (op == X_DIVW) {
        e.aluimm(A_CMP, RAX, 0x80000000u), e.b(JCC8 | CC_NE), e.b(0);   // cmp eax,INT_MIN; jne divide
        uint8_t *const ok = e.p;
        e.aluimm(A_CMP, RCX, ~0u), e.b(JCC8 | CC_E), e.b(0);           // cmp ecx,-1; je keep
        overflow = e.p;
        ok[-1] = (uint8_t)(e.p - ok);
        e.b(CDQ), e.rr(UNARY, U_IDIV, RCX);                      // cdq; idiv ecx
      } else {
        e.rr(XOR_TO, RDX, RDX), e.rr(UNARY, U_DIV, RCX);           // xor edx,edx; div ecx
      }
      zero[-1] = (uint8_t)(e.p - zero);
      if (overflow) overflow[-1] = (uint8_t)(e.p - overflow);
      into(a);
      break;
    }
    case X_NOP: e.held = e.prev; break;
    case X_ADDIC: case X_ADDC: case X_ADDE: case X_ADDZE: case X_ADDME:
    case X_SUBFC: case X_SUBFE: case X_SUBFIC: case X_SUBFZE: case X_SUBFME: emitcarrying(e, op, a, b, c, imm); break;
    case X_CNTLZW:
      // 31 less the top bit's index; bsr sets ZF for 0, which gives 32.
      e.rr(MOV_IMM32, MOV_IMM_EXT, RDX), e.d(~0u);                       // mov edx,-1
      e.mem2(TWOBYTE, BSR, RAX, RDI, (int32_t)(4 * b));                  // bsr eax,[b]
      e.rr2(TWOBYTE, CMOV | CC_E, RAX, RDX);                             // cmovz eax,edx
      e.rr(UNARY, U_NEG, RAX), e.aluimm(A_ADD, RAX, 31), into(a);
      break;
    case X_SRAW: emitsraw(e, a, b, c); break;
    case X_RLWIMI: {
      const unsigned n = c & 31;
      e.loada(b);
      if (n) e.shift(S_ROL, RAX, n);
      e.aluimm(A_AND, RAX, imm);
      e.load(RDX, a), e.aluimm(A_AND, RDX, ~imm), e.rr(OR_TO, RDX, RAX);
      into(a);
      break;
    }
    default:
      // A record form: its plain form, then CR0 from the result.
      if (const uint8_t plain = jitplainof(op)) {
        // (A carrying form writes CA beside SO: SO read first, so that
        // reading it does not wait for that write.)
        const bool carrying = plain == X_ADDIC;
        if (carrying) e.mem2(TWOBYTE, MOVZX8, R10, RDI, byteof(REG_XER - 1, 31)), e.shift(S_SHR, R10, 7);
        emitalu(e, plain, a, b, c, imm);
        if (e.held != (int)a) e.load(RAX, a);
        e.rr(TEST_TO, RAX, RAX);
        emitcrfield(e, true, 28, carrying ? R10 : -1);
        e.held = -1;
        break;
      }
      return false;
  }
  return true;
}

// The load or store x in place: its address; its block's entry in the
// host's direct map of the image (simplainmap), when that holds the block
// and the access ends inside it (for a store: the block holds no kept
// code), or the data block x found last while the take holds and the
// address lies in it whole, stamped and marked as the threaded code does
// (a load tries the map first, a store the block); else out in front of
// it. Then the access and the base's update. The use
// counter counts the data bytes of the block's loads and stores before x
// in dsize (added to esi at the block's end, or on the way out), and x's
// after.
void emitmem(Emit &e, const BlockInsn &x, unsigned size, int access, bool indexed, bool update, Exits &ex,
             int out, uint32_t &dsize) {
  if (!indexed && e.prevbase == (int)x.b) {
    // eax holds the base plus the last access's displacement.
    if (x.imm != e.prevoff) e.aluimm(A_ADD, RAX, x.imm - e.prevoff);
    e.prev = -1;
  } else {
    e.loada(x.b);
    if (indexed) e.alu(ADD_FROM, RAX, x.c);
    else if (x.imm) e.aluimm(A_ADD, RAX, x.imm);
  }
  // Out when the access begins in the watched span (SimPlain::plain; r14
  // holds its start negated, rbp its size, 2^32 for every address). Code
  // made while nothing is watched runs only while nothing is (jitspanfree).
  if (!jitspanfree) {
    static const uint8_t lea[] = {LEA};
    e.indexed(lea, 1, RDX, RAX, R14);                                                   // lea edx,[rax+r14]
    e.rr(CMP_TO, RBP, RDX, true), ex.jcc(e, CC_B, out);                                // cmp rdx,rbp; jb out
  }
  // Forward jumps within the access: jcc (or jmp without cc) to a place
  // written later (land).
  auto ahead = [&e](int cc) {
    if (cc >= 0) e.b(TWOBYTE), e.b((uint8_t)(JCC32 | cc));
    else e.b(JMP32);
    uint8_t *const at = e.p;
    e.d(0);
    return at;
  };
  auto land = [&e](uint8_t *at) {
    const uint32_t rel = (uint32_t)(e.p - (at + 4));
    memcpy(at, &rel, 4);
  };
  // The direct map's entry (rdx: its offset): ecx, the address less its
  // tag, is the offset in the block when the entry holds it (jbe taken).
  static_assert(sizeof(SimPlainBlock) == 16, "the direct map's entry");
  const SimPlainBlock &entry0 = simplainmap[0];
  auto directmap = [&] {
    // (rorx copies and shifts at once: the bits it rotates round are masked off.)
    if (jit.bmi2) e.b(0xC4), e.b(0xE3), e.b(0x7B), e.b(0xF0), e.b(MOD_REG | RDX << 3 | RAX), e.b(9 - 4);   // rorx edx,eax,5
    else e.rr(MOV_TO, RAX, RDX), e.shift(S_SHR, RDX, 9 - 4);
    e.aluimm(A_AND, RDX, (SIMPLAINBLOCKS - 1) << 4);
    e.rr(MOV_TO, RAX, RCX);
    e.indexeddisp(SUB_FROM, RCX, R15, RDX, near(access == KEPT_STORE ? &entry0.storetag : &entry0.tag));
    e.aluimm(A_CMP, RCX, MEMBLOCKSIZE - size);
  };
  auto directdata = [&] { e.indexeddisp(MOV_FROM, R11, R15, RDX, near(&entry0.data), true); };   // mov r11,[r15+rdx+data]
  // A load takes the block found last first when, as x is translated, the
  // map does not hold it; else the map first. A store takes the block first
  // only when it holds kept code (data beside code: a store's map entry is
  // empty then, and a store beside the code runs in place by the block
  // found last); a store into data not mapped yet (a walk over new blocks)
  // finds it in the map by its next run.
  const bool store = access == KEPT_STORE;
  const bool known = x.dblock && x.dtake == keptdatatakes;
  const SimPlainBlock *const entry = known ? &simplainof(x.dblock->addr) : nullptr;
  const bool last = entry && (store ? simcodeblock(x.dblock->addr) : entry->tag != x.dblock->addr);
  uint8_t *direct = nullptr;
  if (!last) directmap(), direct = ahead(CC_BE);   // jbe direct
  // The data block x found last, while the take holds.
  e.g1(CMP_FROM, R9, &x.dtake, true);               // cmp r9,[dtake]
  uint8_t *const stale = last ? ahead(CC_NE) : nullptr;
  if (!last) ex.jcc(e, CC_NE, out);
  e.g1(MOV_FROM, R10, &x.dblock, true);             // mov r10,[dblock]
  e.rr(MOV_TO, RAX, RCX), e.mem1(SUB_FROM, RCX, R10, (int32_t)offsetof(MemBlock, addr));
  e.aluimm(A_CMP, RCX, MEMBLOCKSIZE - size);
  uint8_t *const elsewhere = last ? ahead(CC_A) : nullptr;
  if (!last) ex.jcc(e, CC_A, out);
  if (store) {
    // Out in front of a store that reaches bytes kept code was decoded from.
    static const uint8_t cmpb[] = {ARITH8_IMM8}, cmpd[] = {ARITH_IMM8};
    e.g1(MOV_FROM, R11, &x.dcover, true);                              // mov r11,[dcover]
    if (size == 2) e.b(OPSIZE16);
    e.indexed(size == 1 ? cmpb : cmpd, 1, A_CMP, R11, RCX), e.b(0);    // cmp [r11+rcx],0
    ex.jcc(e, CC_NE, out);                                           // jne out
  }
  // lea edx,[rsi + keptdatastamp]; mov [r10+stamp],dx (the data bytes of
  // the accesses before it in the block, dsize, counted in)
  e.mem1(LEA, RDX, RSI, (int32_t)(keptdatastamp(x.uses + dsize, size)));
  e.b(OPSIZE16), e.mem1(MOV_TO, RDX, R10, (int32_t)offsetof(MemBlock, stamp));
  dsize += size;
  if (store) e.mem1(MOV8_IMM, MOV_IMM_EXT, R10, (int32_t)offsetof(MemBlock, state)), e.b(3);
  e.mem1(MOV_FROM, R11, R10, (int32_t)offsetof(MemBlock, data), true);
  uint8_t *const found = ahead(-1);                 // jmp access
  if (last) {
    land(stale), land(elsewhere);
    directmap(), ex.jcc(e, CC_A, out);              // ja out
  } else {
    land(direct);
  }
  directdata();
  land(found);
  static const uint8_t movzxb[] = {TWOBYTE, MOVZX8}, movzxw[] = {TWOBYTE, MOVZX16}, mov[] = {MOV_FROM},
                       movb[] = {MOV8_TO}, movw[] = {OPSIZE16, MOV_TO}, movd[] = {MOV_TO};
  // movbe reads and writes big-endian data in one instruction where the host has it.
  static const uint8_t movbeload[] = {TWOBYTE, 0x38, 0xF0}, movbestore[] = {TWOBYTE, 0x38, 0xF1};
  if (access != KEPT_STORE) {
    if (size == 1) e.indexed(movzxb, 2, RDX, R11, RCX);
    if (size == 2 && jit.movbe) {
      e.b(OPSIZE16), e.indexed(movbeload, 3, RDX, R11, RCX);                                 // movbe dx,[r11+rcx]
      e.rr2(TWOBYTE, access == KEPT_LOADSIGNED ? MOVSX16 : MOVZX16, RDX, RDX);
    } else if (size == 2) {
      e.indexed(movzxw, 2, RDX, R11, RCX), e.b(OPSIZE16), e.shift(S_ROL, RDX, 8);
      if (access == KEPT_LOADSIGNED) e.rr2(TWOBYTE, MOVSX16, RDX, RDX);
    }
    if (size == 4 && jit.movbe) e.indexed(movbeload, 3, RDX, R11, RCX);                        // movbe edx,[r11+rcx]
    else if (size == 4) e.indexed(mov, 1, RDX, R11, RCX), e.b(TWOBYTE), e.b(BSWAP | (RDX & 7));   // bswap edx
    e.store(x.a, RDX);
  } else {
    e.load(RDX, x.a);
    if (size == 1) e.indexed(movb, 1, RDX, R11, RCX);
    if (size == 2 && jit.movbe) e.b(OPSIZE16), e.indexed(movbestore, 3, RDX, R11, RCX);     // movbe [r11+rcx],dx
    else if (size == 2) e.b(OPSIZE16), e.shift(S_ROL, RDX, 8), e.b(OPSIZE16), e.indexed(movw + 1, 1, RDX, R11, RCX);
    if (size == 4 && jit.movbe) e.indexed(movbestore, 3, RDX, R11, RCX);                     // movbe [r11+rcx],edx
    else if (size == 4) e.b(TWOBYTE), e.b(BSWAP | (RDX & 7)), e.indexed(movd, 1, RDX, R11, RCX);
  }
  if (update) e.store(x.b, RAX), e.held = x.b;
  else if (!indexed && (access == KEPT_STORE || x.a != x.b)) e.heldbase = x.b, e.heldoff = x.imm;
}

// The counters after the block's branch or end mark x, taken (a cycle more)
// or not, with the data bytes of its loads and stores (dsize).
// reg takes the 64-bit value v.
void emitmov64(Emit &e, int reg, uint64_t v) { e.rex(true, 0, reg), e.b((uint8_t)(MOV_IMM64 | (reg & 7))), e.q(v); }

// The moves of the frame's line from first to last (JitLines; as the stop
// of a go over line records takes them): the line started afresh at fresh,
// else at first when it has a column or another number than the frame's
// line; then the line is last's. rax taken.
void emitmoves(Emit &e, const JitMove &first, const void *fresh, const JitMove &last) {
  uint8_t *same = nullptr;
  if (!fresh) {
    fresh = first.line;
    if (!first.column) {
      e.g1(ARITH_IMM32, A_CMP, &jitlines.line), e.d(first.line1);   // cmp dword [line],line1
      e.b(JCC8 | CC_E), e.b(0), same = e.p;                         // je: the same line
    }
  }
  emitmov64(e, RAX, (uint64_t)(uintptr_t)fresh), e.g1(MOV_TO, RAX, &jitlines.fresh, true);
  if (same) same[-1] = (uint8_t)(e.p - same);
  e.g1(MOV_IMM32, MOV_IMM_EXT, &jitlines.line), e.d(last.line1);
  emitmov64(e, RAX, (uint64_t)(uintptr_t)last.line), e.g1(MOV_TO, RAX, &jitlines.last, true);
}

// The group handler of x's kept entry (one that touches registers alone,
// keptregsalone) called in place: the code's registers that the call may
// change kept on the stack (aligned to 16 for it), and the cycles the
// handler counts beyond one added to the counter.
void emitgroup(Emit &e, const BlockInsn &x) {
  e.b(PUSH | (RDI & 7)), e.b(PUSH | (RSI & 7)), e.b(REX_B), e.b(PUSH | (R8 & 7)), e.b(REX_B), e.b(PUSH | (R9 & 7));
  e.rr(ARITH_IMM8, A_SUB, RSP, true), e.b(8);
  emitmov64(e, RDI, (uint64_t)(uintptr_t)x.e);
  emitmov64(e, RAX, (uint64_t)(uintptr_t)&jitgroup);
  e.rr(INCDEC, I_CALL, RAX);   // call rax
  e.rr(ARITH_IMM8, A_ADD, RSP, true), e.b(8);
  e.b(REX_B), e.b(POP | (R9 & 7)), e.b(REX_B), e.b(POP | (R8 & 7)), e.b(POP | (RSI & 7)), e.b(POP | (RDI & 7));
  e.rr(ADD_TO, RAX, R12);   // add r12d,eax
  e.held = -1;
}

// For a stop with block hooks, a run of the block ended with extra cycles
// (beyond one an instruction): counted (its slot into the run list at the
// first), and the moves inside it taken. rax, r10 and r11 taken: the ways
// out keep what they go on with in rcx and rdx.
void emitlineend(Emit &e, const JitLinePlan &plan, uint32_t extra) {
  emitmov64(e, RAX, (uint64_t)(uintptr_t)plan.counts);
  if (extra) e.mem1(ARITH_IMM32, A_ADD, RAX, 4), e.d(extra);       // add dword [rax+4],extra
  e.mem1(ARITH_IMM8, A_ADD, RAX, 0), e.b(1);                       // add dword [rax],1
  e.mem1(ARITH_IMM8, A_CMP, RAX, 0), e.b(1);                       // cmp dword [rax],1
  e.b(JCC8 | CC_NE), e.b(0);                                       // jne: not its first
  uint8_t *const counted = e.p;
  e.g1(MOV_FROM, R10, &jitlines.runlist, true), e.g1(MOV_FROM, R11, &jitlines.nruns);
  e.rex(false, 0, R10, R11), e.b(MOV_IMM32), e.b(MOV_IMM_EXT << 3 | RM_SIB), e.b(sib(2, R11, R10));
  e.d(plan.slot);                                                  // mov dword [r10+r11*4],slot
  e.rr(INCDEC, I_INC, R11), e.g1(MOV_TO, R11, &jitlines.nruns);
  counted[-1] = (uint8_t)(e.p - counted);
  if (plan.first.line) emitmoves(e, plan.first, plan.fresh, plan.last);
}
// The instructions run are counted down in r13 last, so that the flags tell
// whether the count's end is near (jle: none left).
void emitcount(Emit &e, const BlockInsn &x, bool taken, uint32_t dsize) {
  e.aluimm(A_ADD, R12, x.cycles + taken), e.aluimm(A_ADD, RSI, x.uses + dsize);
  if (jit.line) emitlineend(e, *jit.line, x.cycles + taken - x.count);
  e.rr(ARITH_IMM8, A_SUB, R13, true), e.b(x.count);   // sub r13,count
}

// Whether block (in reg) has code: its code into code, else out.
void emithascode(Emit &e, Exits &ex, int block, int code, int out) {
  e.mem1(MOV_FROM, code, block, (int32_t)offsetof(KeptBlock, jit), true);
  e.rr(ARITH_IMM8, A_CMP, code, true), e.b(1), ex.jcc(e, CC_BE, out);   // cmp code,1; jbe: none
}

// Whether block (in reg) was made under its page's present generation
// (scratch and rcx taken), else out.
void emitgenof(Emit &e, Exits &ex, int block, int scratch, int out) {
  e.mem2(TWOBYTE, MOVZX16, RCX, block, (int32_t)offsetof(KeptBlock, page));   // movzx ecx,word [block+page]
  e.rex(false, scratch, R15, RCX), e.b(MOV_FROM), e.b((uint8_t)(MOD_DISP32 | (scratch & 7) << 3 | RM_SIB));
  e.b(sib(2, RCX, R15));
  e.d((uint32_t)near(pagegen));                                         // mov scratch,[r15+rcx*4+pagegen]
  e.mem1(CMP_FROM, scratch, block, (int32_t)offsetof(KeptBlock, gen)), ex.jcc(e, CC_NE, out);
}

// The block of keptblocks that keptblock finds for the address in eax, in
// rdx, when it is that address's for the runner of block k and the count
// allows one more run of x; else out (rcx taken).
void emitblockat(Emit &e, Exits &ex, const KeptBlock &k, const BlockInsn &x, int out) {
  e.rr(ARITH_IMM8, A_CMP, R13, true), e.b(x.count), ex.jcc(e, CC_LE, out);   // cmp r13,count; jle: not left
  // keptblocks[keptslot(pc)]
  e.rr(MOV_TO, RAX, RCX), e.shift(S_SHR, RCX, KEPTSLOT_LOW), e.rr(MOV_TO, RAX, RDX), e.shift(S_SHR, RDX, KEPTSLOT_HIGH);
  e.rr(XOR_TO, RDX, RCX), e.aluimm(A_AND, RCX, NKEPTBLOCKS - 1);
  e.rr(IMUL_IMM32, RCX, RCX, true), e.d((uint32_t)sizeof(KeptBlock));   // imul rcx,rcx,size
  e.g1(LEA, RDX, keptblocks, true), e.rr(ADD_TO, RCX, RDX, true);  // lea rdx,[keptblocks]; add rdx,rcx
  e.mem1(CMP_FROM, RAX, RDX, (int32_t)offsetof(KeptBlock, pc)), ex.jcc(e, CC_NE, out);
  e.rex(true, 0, R10), e.b(MOV_IMM64 | (R10 & 7)), e.q((uint64_t)(uintptr_t)k.runs);
  e.mem1(CMP_FROM, R10, RDX, (int32_t)offsetof(KeptBlock, runs), true), ex.jcc(e, CC_NE, out);
}

// The same-page test of a target known only as the code runs: ja taken
// when pc (in the JitRun) lies outside block k's page; answers the rel32.
uint8_t *emitelsewhere(Emit &e, const KeptBlock &k) {
  e.mem1(MOV_FROM, RCX, RBX, (int32_t)offsetof(JitRun, pc)), e.aluimm(A_XOR, RCX, k.pc);
  e.aluimm(A_CMP, RCX, MEMBLOCKSIZE - 1), e.b(TWOBYTE), e.b(JCC32 | CC_A);
  uint8_t *const rel = e.p;
  e.d(0);
  return rel;
}

// Whether the way out w of block k holds (its block the one noted,
// unchanged, with code; in another page, noted in this run): then it is
// linked and the code goes on at linked; else out. Its target lies in k's
// page (SAME), in another (ACROSS), or is the JitRun's pc (EITHER).
enum Target { SAME, ACROSS, EITHER };
void emitholds(Emit &e, Exits &ex, const KeptBlock &k, KeptBlock::Way *w, Target target, int out,
               const uint8_t *linked) {
  e.g1(MOV_FROM, RAX, &w->k, true), e.g1(MOV_FROM, RCX, &w->made);
  e.mem1(CMP_FROM, RCX, RAX, (int32_t)offsetof(KeptBlock, made)), ex.jcc(e, CC_NE, out);
  uint8_t *other = nullptr, *held = nullptr;
  if (target == EITHER) other = emitelsewhere(e, k);
  if (target != ACROSS) {
    // (A way noted by a crossing notes its run.)
    e.g1(ARITH_IMM8, A_CMP, &w->run), e.b(0), ex.jcc(e, CC_NE, out);
    e.mem1(MOV_FROM, RCX, RAX, (int32_t)offsetof(KeptBlock, gen)), e.g1(CMP_FROM, RCX, &pagegen[k.page]);
    ex.jcc(e, CC_NE, out);
  }
  if (target == EITHER) e.b(JMP32), held = e.p, e.d(0), Exits::patch(other, e.p);
  if (target != SAME) {
    e.g1(MOV_FROM, RCX, &w->run), e.g1(CMP_FROM, RCX, &coderun), ex.jcc(e, CC_NE, out);
    emitgenof(e, ex, RAX, RDX, out);
  }
  if (held) Exits::patch(held, e.p);
  emithascode(e, ex, RAX, RCX, out);
  e.g1(MOV_TO, RCX, &w->code, true), e.g1(MOV_TO, R8, &w->linked);
  e.b(JMP32), e.d(0), Exits::patch(e.p - 4, linked);
}

// Into another page at pc (dynamic: the JitRun's pc) after x: when the
// runner may cross (not while it looks at addresses) and the fetch finds pc's
// block in codemap, as the runner's crossing, the stamp of the fetch's block
// after x stored, pc's block made the fetch's (first in codemap), and on
// into the code at [base + disp]; else out. With count (a block's branch
// whose counters are not added yet, and its data bytes), they are added once
// the crossing is sure; out is then a way back in front of the branch.
struct Crossing {
  int base;
  int32_t disp;
  const BlockInsn *count;
  uint32_t dsize;
};
void emitcrossing(Emit &e, Exits &ex, const BlockInsn &x, uint32_t pc, int out, bool dynamic, Crossing to) {
  e.mem1(ARITH_IMM8, A_CMP, RBX, (int32_t)offsetof(JitRun, cross)), e.b(0), ex.jcc(e, CC_E, out);
  // (A target known only as the code runs is in the JitRun: its block in r11d.)
  if (dynamic) e.mem1(MOV_FROM, R11, RBX, (int32_t)offsetof(JitRun, pc)), e.aluimm(A_AND, R11, ~(uint32_t)(MEMBLOCKSIZE - 1));
  // pc's block among the later ways of codemap (simfetchswitch): rdx, its way rcx.
  uint8_t *found[SIMCODEWAYS];
  for (unsigned i = 1; i < SIMCODEWAYS; i++) {
    e.g1(MOV_FROM, RDX, &simmem.codemap[i], true), e.rr(TEST_TO, RDX, RDX, true);
    e.b(JCC8 | CC_E), e.b(0);   // je: not this way
    uint8_t *const none = e.p;
    if (dynamic) e.mem1(CMP_FROM, R11, RDX, (int32_t)offsetof(MemBlock, addr));   // cmp r11d,[rdx+addr]
    else e.mem1(ARITH_IMM32, A_CMP, RDX, (int32_t)offsetof(MemBlock, addr)), e.d(pc & ~(uint32_t)(MEMBLOCKSIZE - 1));
    e.b(JCC8 | CC_NE), e.b(0);   // jne: not this way
    uint8_t *const other = e.p;
    e.g1(LEA, RCX, &simmem.codemap[i], true);   // lea rcx,[way]
    e.b(JMP32), found[i] = e.p, e.d(0);
    none[-1] = (uint8_t)(e.p - none), other[-1] = (uint8_t)(e.p - other);
  }
  ex.jmp(e, out);
  for (unsigned i = 1; i < SIMCODEWAYS; i++) Exits::patch(found[i], e.p);
  if (to.count) emitcount(e, *to.count, true, to.dsize);
  // The fetch's block stamped by the last lookup of its fetches (keptfetchstamp).
  e.g1(MOV_FROM, R10, &simmem.fetchlast, true);
  const BlockInsn &d = *keptstampinsn(&x);
  const unsigned size = keptsizes.of[d.op];
  e.mem1(LEA, RAX, RSI, -(int32_t)keptfetchback(size, false));   // lea eax,[rsi-1]
  if (size) {
    // Less the data's bytes when its last block is not the fetch's.
    e.mem1(LEA, R11, RSI, -(int32_t)keptfetchback(size, true));   // lea r11d,[rsi-1-size]
    e.g1(CMP_FROM, R10, &d.dblock, true);                                        // cmp r10,[dblock]
    e.rr2(TWOBYTE, CMOV | CC_NE, RAX, R11);                                             // cmovne eax,r11d
  }
  e.b(OPSIZE16), e.mem1(MOV_TO, RAX, R10, (int32_t)offsetof(MemBlock, stamp));
  // The way found and codemap[0] change places; the fetch's block is pc's.
  e.g1(MOV_FROM, R10, &simmem.codemap[0], true), e.mem1(MOV_TO, R10, RCX, 0, true);
  e.g1(MOV_TO, RDX, &simmem.codemap[0], true), e.g1(MOV_TO, RDX, &simmem.fetchlast, true);
  e.mem1(MOV_IMM32, MOV_IMM_EXT, RBX, (int32_t)offsetof(JitRun, crossed)), e.d(1);
  e.mem1(INCDEC, I_JMP, to.base, to.disp, true);   // jmp [code]
}

// The way out way of block k after its branch or end mark x to pc, the
// counters added: on into the block the way holds when the count allows and
// the way is linked (found good since jitepoch last moved), else when it
// holds (the block the one noted, unchanged, with code; in another page,
// noted in this run), which links it; a way into another page goes on
// across (emitcrossing). Else back to the runner. A branch back to the block's own
// start goes on there while the count allows.
void emitway(Emit &e, Exits &ex, const KeptBlock &k, const BlockInsn &x, unsigned way, uint32_t pc,
             const uint8_t *start, uint32_t dsize) {
  const bool taken = way == 0 && x.op != X_EMPTY;
  emitcount(e, x, taken, dsize);
  KeptBlock::Way *const w = &k.way[way];
  const int out = ex.add({&k, &x, w, pc, 1});
  if (taken && pc == k.pc) {
    // Back to its own start (a bdnz or bc loop): jg again while the count
    // allows. (Its code holds: what could change its page leaves first.)
    e.b(TWOBYTE), e.b(JCC32 | CC_G), e.d(0), Exits::patch(e.p - 4, start);
    ex.jmp(e, out);
    return;
  }
  ex.jcc(e, CC_LE, out);   // jle: the count's end is near
  const bool across = ((pc ^ k.pc) & ~(uint32_t)(MEMBLOCKSIZE - 1)) != 0;
  e.g1(CMP_FROM, R8, &w->linked);   // cmp r8d,[linked]: linked in this epoch
  e.b(TWOBYTE), e.b(JCC32 | CC_NE);   // jne: not linked
  uint8_t *const unlinked = e.p;
  e.d(0);
  uint8_t *const linked = e.p;
  if (across) emitcrossing(e, ex, x, pc, out, false, {R15, near(&w->code), nullptr, 0});
  else e.g1(INCDEC, I_JMP, &w->code, true);   // jmp [code]
  Exits::patch(unlinked, e.p);
  emitholds(e, ex, k, w, across ? ACROSS : SAME, out, linked);
}

// A jump through CTR to an address of the block's page (a switch's table):
// on into the block made there when it has code and the count allows (the
// counters and the taken cycle added), else back in front of the jump; to
// another page, the jump at elsewhere (to be patched), with the target in eax.
void emitjumpwithin(Emit &e, Exits &ex, const KeptBlock &k, const BlockInsn &x, int front, uint32_t dsize,
                    uint8_t *&elsewhere) {
  const uint32_t base = k.pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
  e.load(RAX, REG_CTR - 1), e.aluimm(A_AND, RAX, ~3u);
  e.rr(MOV_TO, RAX, RCX), e.aluimm(A_SUB, RCX, base), e.aluimm(A_CMP, RCX, MEMBLOCKSIZE - 1);
  e.b(TWOBYTE), e.b(JCC32 | CC_A), elsewhere = e.p, e.d(0);   // ja: another page
  emitblockat(e, ex, k, x, front);
  e.mem1(MOV_FROM, RCX, RDX, (int32_t)offsetof(KeptBlock, gen)), e.g1(CMP_FROM, RCX, &pagegen[k.page]);
  ex.jcc(e, CC_NE, front);
  emithascode(e, ex, RDX, RCX, front);
  emitcount(e, x, true, dsize);
  e.rr(INCDEC, I_JMP, RCX);                                        // jmp rcx
}

// The block at the target in eax of block k's bclr or bcctr x (a return to
// another caller than the last), found by address as the runner finds it:
// in the same page, or in another whose entries were compared with memory in
// this run and whose block the fetch finds among the recent code blocks. On
// there when the block has code and the count allows; else back in front
// of x, nothing changed.
void emitlookup(Emit &e, Exits &ex, const KeptBlock &k, const BlockInsn &x, int front, uint32_t dsize) {
  emitblockat(e, ex, k, x, front);
  emitgenof(e, ex, RDX, R10, front);
  emithascode(e, ex, RDX, R10, front);
  e.mem1(MOV_TO, RAX, RBX, (int32_t)offsetof(JitRun, pc)), e.mem1(MOV_TO, R10, RBX, (int32_t)offsetof(JitRun, code), true);
  uint8_t *const other = emitelsewhere(e, k);
  emitcount(e, x, true, dsize);
  e.mem1(INCDEC, I_JMP, RBX, (int32_t)offsetof(JitRun, code), true);   // jmp [code]
  Exits::patch(other, e.p);
  // Another page: compared with memory in this run (recentpages), pc's word
  // inside it, below the VLE boundary (keptinto).
  e.rr(MOV_TO, RAX, RCX), e.shift(S_SHR, RCX, 9), e.aluimm(A_AND, RCX, 31), e.shift(S_SHL, RCX, 4);
  static_assert(sizeof(RecentPage) == 16, "a recent page's size");
  e.g1(LEA, R11, recentpages, true), e.rr(ADD_TO, RCX, R11, true);   // r11: its recent page
  e.rr(MOV_TO, RAX, RCX), e.aluimm(A_AND, RCX, ~(uint32_t)(MEMBLOCKSIZE - 1));
  e.mem1(CMP_FROM, RCX, R11, (int32_t)offsetof(RecentPage, base)), ex.jcc(e, CC_NE, front);
  e.mem1(MOV_FROM, RCX, R11, (int32_t)offsetof(RecentPage, run)), e.g1(CMP_FROM, RCX, &coderun), ex.jcc(e, CC_NE, front);
  e.rr(MOV_TO, RAX, RCX), e.aluimm(A_AND, RCX, MEMBLOCKSIZE - 1), e.aluimm(A_CMP, RCX, MEMBLOCKSIZE - 4), ex.jcc(e, CC_A, front);
  e.rex(true, 0, RCX), e.b(MOV_IMM64 | (RCX & 7)), e.q((uint64_t)(uintptr_t)simhost.vlebound);
  e.mem1(CMP_FROM, RAX, RCX, 0), ex.jcc(e, CC_AE, front);             // jae: VLE
  emitcrossing(e, ex, x, 0, front, true, {RBX, (int32_t)offsetof(JitRun, code), &x, dsize});
}

// A bclr or bcctr that always branches, its target in eax, by its taken way
// when that holds the block at the target (as keptway keeps it): the counters
// and the taken cycle added, on as emitway goes on, the target in the
// JitRun; else back in front of the branch (the runner notes the way).
void emitdynway(Emit &e, Exits &ex, const KeptBlock &k, const BlockInsn &x, int front, uint32_t dsize) {
  KeptBlock::Way *const w = &k.way[0];
  e.aluimm(A_CMP, RAX, x.next), ex.jcc(e, CC_E, front);   // on past it: the other way
  e.g1(MOV_FROM, R10, &w->k, true);
  e.mem1(CMP_FROM, RAX, R10, (int32_t)offsetof(KeptBlock, pc));
  e.b(TWOBYTE), e.b(JCC32 | CC_NE);   // jne: another block than the way's
  uint8_t *const lookup = e.p;
  e.d(0);
  e.mem1(MOV_TO, RAX, RBX, (int32_t)offsetof(JitRun, pc));
  emitcount(e, x, true, dsize);
  const int out = ex.add({&k, &x, w, 0, 2});
  ex.jcc(e, CC_LE, out);
  e.g1(CMP_FROM, R8, &w->linked);
  e.b(TWOBYTE), e.b(JCC32 | CC_NE);   // jne: not linked
  uint8_t *const unlinked = e.p;
  e.d(0);
  uint8_t *const linked = e.p;
  uint8_t *const across = emitelsewhere(e, k);
  e.g1(INCDEC, I_JMP, &w->code, true);   // jmp [code]
  Exits::patch(across, e.p);
  emitcrossing(e, ex, x, 0, out, true, {R15, near(&w->code), nullptr, 0});
  Exits::patch(unlinked, e.p);
  emitholds(e, ex, k, w, EITHER, out, linked);
  Exits::patch(lookup, e.p);
  emitlookup(e, ex, k, x, front, dsize);
}

// The branch or end mark x that ends block k (its op alone; a compare run
// with it is done); false for one the code leaves to the runner.
// With jitnoteran, the code of op is followed by a note that it ran:
// mov byte [jitranop + op],1 (nothing else changes, the flags neither).
void emitnote(Emit &e, uint8_t op) {
  if (!jitnoteran) return;
  uint8_t *const at = e.p;
  e.mem1(MOV8_IMM, MOV_IMM_EXT, R15, near(&jitranop[op])), e.b(1);
  if (e.storedend == at) {
    // The note goes before the op's last store, which the next op may take
    // back (Emit::unstore) as it would without the note.
    uint8_t store[16];
    const size_t ns = (size_t)(at - e.storedat), nn = (size_t)(e.p - at);
    memcpy(store, e.storedat, ns), memmove(e.storedat, at, nn), memcpy(e.storedat + nn, store, ns);
    e.storedat += nn, e.storedend = e.p;
  }
}

bool emitend(Emit &e, Exits &ex, const KeptBlock &k, const BlockInsn &x, int front, const uint8_t *start,
             uint32_t dsize) {
  switch (x.op) {
    case X_EMPTY: case X_B: case X_BDNZ: case X_LOOPBDNZ: case X_LAPS: case X_BTRUE: case X_BFALSE: case X_JUMP:
      emitnote(e, x.op);
      break;
    default: break;
  }
  uint8_t *notaken = nullptr;
  auto branch = [&](uint8_t cc) { e.b(TWOBYTE), e.b((uint8_t)(JCC32 | cc)), notaken = e.p, e.d(0); };
  switch (x.op) {
    case X_EMPTY: emitway(e, ex, k, x, 1, x.next, start, dsize); return true;
    case X_B:
      if (x.c) e.mem1(MOV_IMM32, MOV_IMM_EXT, RDI, 4 * (REG_LR - 1)), e.d(x.next);
      emitway(e, ex, k, x, 0, x.imm, start, dsize);
      return true;
    case X_BDNZ:
    case X_LOOPBDNZ:
    case X_LAPS:
      e.mem1(INCDEC, I_DEC, RDI, 4 * (REG_CTR - 1));   // dec dword [ctr]
      branch(CC_E);                                 // jz: not taken
      break;
    case X_BTRUE:
    case X_BFALSE:
      if (jit.cmpcc >= 0) {
        // The compare's flags: taken when its condition holds (BTRUE) or
        // not; its field stored on each way.
        const int cc = jit.cmpcc;
        jit.cmpcc = -1;
        e.b(TWOBYTE), e.b((uint8_t)(JCC32 | (x.op == X_BTRUE ? cc : cc ^ 1)));
        uint8_t *const taken = e.p;
        e.d(0);
        emitcrstore(e, jit.cmpsh);
        emitway(e, ex, k, x, 1, x.next, start, dsize);
        Exits::patch(taken, e.p);
        emitcrstore(e, jit.cmpsh);
        emitway(e, ex, k, x, 0, x.imm, start, dsize);
        return true;
      }
      e.mem1(UNARY8, U_TEST, RDI, byteof(REG_CR - 1, x.b)), e.b((uint8_t)(1u << (x.b & 7)));   // test byte [cr+k],bit
      branch(x.op == X_BTRUE ? CC_E : CC_NE);
      break;
    case X_BCLR: {
      // A conditional return (BO: CTR left alone; without link): not taken,
      // on as a bc goes on; taken, on as a return goes.
      if (x.c || (x.a & 0x14) != 0x04) return false;
      emitnote(e, x.op);
      const unsigned bit = 31 - (x.b & 31);
      e.mem1(UNARY8, U_TEST, RDI, byteof(REG_CR - 1, bit)), e.b((uint8_t)(1u << (bit & 7)));   // test byte [cr+k],bit
      branch(x.a & 8 ? CC_NE : CC_E);                                                         // jcc: taken
      emitway(e, ex, k, x, 1, x.next, start, dsize);
      Exits::patch(notaken, e.p);
      e.load(RAX, REG_LR - 1), e.aluimm(A_AND, RAX, ~3u);
      emitdynway(e, ex, k, x, front, dsize);
      return true;
    }
    case X_JUMP:
      if (x.b == REG_CTR - 1) {
        uint8_t *elsewhere;
        emitjumpwithin(e, ex, k, x, front, dsize, elsewhere);
        Exits::patch(elsewhere, e.p);
      } else {
        e.load(RAX, x.b), e.aluimm(A_AND, RAX, ~3u);
      }
      emitdynway(e, ex, k, x, front, dsize);
      return true;
    default: return false;
  }
  emitway(e, ex, k, x, 0, x.imm, start, dsize);
  Exits::patch(notaken, e.p);
  jit.notakenat = e.p;
  emitway(e, ex, k, x, 1, x.next, start, dsize);
  return true;
}

// A loop of register instructions counted down (X_LAPS, CTR left alone by
// its body) runs as many laps as the count allows without counting each
// (laps: CTR's, 2^32 for 0, at most those that leave some of the count):
// the body, its bdnz and a count of the laps in r11 (which no register
// instruction's code takes), lap after lap; the counters then take the laps
// at once. When CTR ran out the last lap's bdnz was not taken: the code goes
// on as after it (patched at lapjump, the code of that way, jit.notakenat);
// else on to the laps counted one at a time that follow (again). Without
// laps, or when the body has no code, those run alone (false: nothing
// written).
bool emitlaps(Emit &e, const KeptBlock &k, uint8_t *&lapjump, const uint8_t *&again) {
  const BlockInsn &end = k.insn[k.n - 1];
  for (unsigned i = 0; i + 1 < k.n; i++)
    if (k.insn[i].op >= X_B || k.insn[i].op == X_MTCTR) return false;
  uint8_t *const from = e.p;
  // rax: the laps the count allows, (r13 - 1) / count; rcx: CTR's.
  e.mem1(LEA, RAX, R13, -1, true);                                          // lea rax,[r13-1]
  e.rr(XOR_TO, RDX, RDX), e.rr(MOV_IMM32, MOV_IMM_EXT, RCX), e.d(end.count);
  e.rr(UNARY, U_DIV, RCX, true);                                            // div rcx
  e.load(RCX, REG_CTR - 1), e.rr(INCDEC, I_DEC, RCX), e.rr(INCDEC, I_INC, RCX, true);   // 0 is 2^32
  e.rr(CMP_TO, RCX, RAX, true), e.rr2(TWOBYTE, CMOV | CC_A, RAX, RCX);       // the fewer
  e.rr(TEST_TO, RAX, RAX, true);
  e.b(TWOBYTE), e.b(JCC32 | CC_E);                                          // je: none
  uint8_t *const none = e.p;
  e.d(0);
  e.b(PUSH | RAX), e.rr(MOV_TO, RAX, R11, true);                            // push rax; mov r11,rax
  uint8_t *const lap = e.p;
  e.held = -1, e.heldbase = -1, e.storedend = nullptr;
  for (unsigned i = 0; i + 1 < k.n; i++) {
    const BlockInsn &x = k.insn[i];
    e.prev = e.held, e.held = -1, e.prevbase = -1, e.heldbase = -1;
    if (!emitalu(e, x.op, x.a, x.b, x.c, x.imm)) {
      e.p = from;
      return false;
    }
    jitmadeop[x.op] = true;
    emitnote(e, x.op);
  }
  e.mem1(INCDEC, I_DEC, RDI, 4 * (REG_CTR - 1));                            // dec dword [ctr]
  e.rr(INCDEC, I_DEC, R11, true);                                           // dec r11
  e.b(TWOBYTE), e.b(JCC32 | CC_NE), e.d(0), Exits::patch(e.p - 4, lap);     // jnz lap
  e.b(POP | RCX);                                                           // pop rcx: the laps
  // The laps taken (rcx of them) into the counters.
  auto taken = [&] {
    e.rr(IMUL_IMM32, RDX, RCX, true), e.d(end.cycles + 1u), e.rr(ADD_TO, RDX, R12);    // add r12d,laps*(cycles+1)
    e.rr(IMUL_IMM32, RDX, RCX, true), e.d(end.uses), e.rr(ADD_TO, RDX, RSI);           // add esi,laps*uses
    e.rr(IMUL_IMM32, RDX, RCX, true), e.d(end.count), e.rr(SUB_FROM, R13, RDX, true);   // sub r13,laps*count
  };
  e.mem1(ARITH_IMM8, A_CMP, RDI, 4 * (REG_CTR - 1)), e.b(0);                // cmp dword [ctr],0
  e.b(TWOBYTE), e.b(JCC32 | CC_NE);                                         // jne: CTR left
  uint8_t *const more = e.p;
  e.d(0);
  e.rr(INCDEC, I_DEC, RCX, true), taken();                                  // the last not taken
  e.b(JMP32), lapjump = e.p, e.d(0);
  Exits::patch(more, e.p);
  taken();
  Exits::patch(none, e.p);
  again = e.p;
  e.held = -1, e.heldbase = -1, e.storedend = nullptr;
  return true;
}

// The code of block k from its first instruction into e (room for it is
// there): as far as it has code for, then its end, else back to the runner in
// front of the instruction it has none for. False when it has none for the
// first.
bool emitblock(Emit &e, const KeptBlock &k, const uint8_t *back, uint8_t *&body) {
  Exits &ex = jit.exits;
  ex.n = 0, ex.full = false;
  jit.cmpcc = -1;
  uint8_t *const start = e.p;
  // Another block's code going on into this one takes the move reaching its
  // start first (the runner's entry, body, leaves that to the stop).
  if (jit.line && jit.line->start.line) emitmoves(e, jit.line->start, nullptr, jit.line->start);
  body = e.p;
  e.held = -1, e.heldbase = -1, e.storedend = nullptr;
  // A loop of register instructions may run its laps uncounted first; its
  // laps counted one at a time go round from after that.
  uint8_t *lapjump = nullptr;
  const uint8_t *again = start;
  if (!jit.line && k.n >= 2 && k.insn[k.n - 1].op == X_LAPS) emitlaps(e, k, lapjump, again);
  uint32_t dsize = 0;
  unsigned i = 0;
  for (; i < k.n; i++) {
    const BlockInsn &x = k.insn[i];
    const uint8_t op = x.op;
    if (op == X_ON) continue;
    e.prev = e.held, e.held = -1;
    e.prevbase = e.heldbase, e.prevoff = e.heldoff, e.heldbase = -1;
    if (op >= X_CMPBTRUE && op < X_CMPBFALSE + 4) {
      // A compare that runs with the bc after it; the bc ends the block
      // (by the compare's flags when it tests one of its bits).
      jit.cmpcc = emitcompare(e, X_CMPW + ((op - X_CMPBTRUE) & 3), x.b, x.c, x.imm, x.a, &k.insn[i + 1]);
      jit.cmpsh = x.a;
      jitmadeop[op] = true;
      emitnote(e, op);
      i++;
      break;
    }
    bool done = false;
    switch (op) {
#define JIT_MEM_CASE(name, size, access, form, update)                                                 \
  case X_##name:                                                                                     \
    emitmem(e, x, size, access, KEPT_##form == KEPT_INDEXED, update, ex, ex.add({&k, &x, nullptr, 0, 0}, dsize), \
            dsize);                                                                                  \
    done = true;                                                                                     \
    break;
      KEPT_MEM_OPS(JIT_MEM_CASE)
#undef JIT_MEM_CASE
      case X_GROUP:
        // (A stop with block hooks books a block's extra cycles at its end:
        // a handler's divide is asked about one by one, threaded.)
        done = !jit.line && keptregsalone(*x.e);
        if (done) emitgroup(e, x);
        break;
      default: done = op < X_B && emitalu(e, op, x.a, x.b, x.c, x.imm);
    }
    if (!done) break;
    jitmadeop[op] = true;
    emitnote(e, op);
  }
  const BlockInsn &x = k.insn[i];
  const int front = ex.add({&k, &x, nullptr, 0, 0}, dsize);
  jit.notakenat = nullptr;
  if (emitend(e, ex, k, x, front, again, dsize)) jitmadeop[x.op] = true;
  else if (e.p == body) return false;
  else ex.jmp(e, front);
  if (ex.full || (lapjump && !jit.notakenat)) return false;
  if (lapjump) Exits::patch(lapjump, jit.notakenat);
  ex.write(e, back);
  return true;
}

// The way in and the way back, at the space's start: runs the code in rsi
// with the counters of the JitRun at rdi and the register bank rdx, and hands
// back the exit record in rax with the counters stored.
void emitentry(Emit &e) {
  jit.enter = e.p;
  e.b(PUSH | (RBX & 7)), e.b(REX_B), e.b(PUSH | (R12 & 7)), e.b(REX_B), e.b(PUSH | (R13 & 7)), e.b(REX_B);
  e.b(PUSH | (R15 & 7)), e.b(PUSH | (RBP & 7)), e.b(REX_B), e.b(PUSH | (R14 & 7));
  e.rr(MOV_TO, RDI, RBX, true), e.rr(MOV_TO, RSI, RAX, true), e.rr(MOV_TO, RDX, RDI, true);
  e.mem1(MOV_FROM, R14, RBX, (int32_t)offsetof(JitRun, plainlow)), e.rr(UNARY, U_NEG, R14);
  e.mem1(MOV_FROM, RBP, RBX, (int32_t)offsetof(JitRun, plainsize), true);
  e.rex(true, 0, R15), e.b(MOV_IMM64 | (R15 & 7)), e.q((uint64_t)(uintptr_t)anchor());
  // r13: the instructions left before nlimit (64 bits, none left at 0 or below).
  e.mem1(MOV_FROM, R13, RBX, (int32_t)offsetof(JitRun, nlimit)), e.mem1(MOV_FROM, RCX, RBX, (int32_t)offsetof(JitRun, n));
  e.rr(SUB_FROM, R13, RCX, true);   // sub r13,rcx
  e.g1(MOV_FROM, R8, &jitepoch);
  e.mem1(MOV_FROM, R12, RBX, (int32_t)offsetof(JitRun, clock)), e.mem1(MOV_FROM, RSI, RBX, (int32_t)offsetof(JitRun, uses));
  e.mem1(MOV_FROM, R9, RBX, (int32_t)offsetof(JitRun, take), true);
  e.rr(INCDEC, I_JMP, RAX);   // jmp rax
  jit.back = e.p;
  e.mem1(MOV_FROM, RCX, RBX, (int32_t)offsetof(JitRun, nlimit)), e.rr(SUB_FROM, RCX, R13);   // (rax: the exit)
  e.mem1(MOV_TO, RCX, RBX, (int32_t)offsetof(JitRun, n)), e.mem1(MOV_TO, R12, RBX, (int32_t)offsetof(JitRun, clock));
  e.mem1(MOV_TO, RSI, RBX, (int32_t)offsetof(JitRun, uses));
  e.b(REX_B), e.b(POP | (R14 & 7)), e.b(POP | (RBP & 7));
  e.b(REX_B), e.b(POP | (R15 & 7)), e.b(REX_B), e.b(POP | (R13 & 7)), e.b(REX_B), e.b(POP | (R12 & 7));
  e.b(POP | (RBX & 7)), e.ret();
  while ((uintptr_t)e.p & 15) e.b(INT3);
}

// Every block's code dropped, the space used again after the way in. (Only
// the blocks noted: a walk over all of keptblocks would touch megabytes,
// most of it never used, at every change of the way a run goes.)
void dropall(void) {
  for (size_t w = 0; w < NKEPTBLOCKS / 64; w++)
    for (uint64_t bits = jit.noted[w]; bits; bits &= bits - 1) keptblocks[w * 64 + __builtin_ctzll(bits)].jit = nullptr;
  memset(jit.noted, 0, sizeof jit.noted);
  jitunlink();
  jit.used = jit.entrysize;
}

// The space's pages up to end present in both views, a stretch at a time.
// A page's first touch faults once in each view, and where faults are dear
// (a virtual machine's) two of them cost more than translating the blocks
// the page holds; one call a stretch costs far less. (Where the calls are
// unknown the pages fault in as they did.)
void makeready(size_t end) {
  const size_t stretch = 16 << 10;
  const size_t to = std::min<size_t>(JITSPACE, (end + stretch - 1) / stretch * stretch);
  if (to <= jit.ready) return;
#ifdef MADV_POPULATE_WRITE
  madvise(jit.space + jit.ready, to - jit.ready, MADV_POPULATE_WRITE);
  madvise((void *)(jit.exec + jit.ready), to - jit.ready, MADV_POPULATE_READ);
#endif
  jit.ready = to;
}

// The jit.space, with the way in and back, made when first needed.
bool havespace(void) {
  if (jit.space) return true;
  // (Out of reach, as a build might place them, the blocks run threaded.)
  if (!inreach(keptblocks, sizeof keptblocks) || !inreach(pagegen, sizeof pagegen) ||
      !inreach(&coderun, sizeof coderun) || !inreach(simplainmap, sizeof simplainmap) ||
      !inreach(&jitlines, sizeof jitlines))
    return jit.failed = true, false;
  // Where no code may be made executable the blocks run threaded.
  const int fd = memfd_create("tevcode", MFD_CLOEXEC);
  if (fd < 0) return jit.failed = true, false;
  void *w = MAP_FAILED, *x = MAP_FAILED;
  if (ftruncate(fd, JITSPACE) == 0) {
    w = mmap(nullptr, JITSPACE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    x = mmap(nullptr, JITSPACE, PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
  }
  close(fd);
  if (w == MAP_FAILED || x == MAP_FAILED) {
    if (w != MAP_FAILED) munmap(w, JITSPACE);
    if (x != MAP_FAILED) munmap(x, JITSPACE);
    return jit.failed = true, false;
  }
  jit.space = (uint8_t *)w, jit.exec = (const uint8_t *)x;
  __builtin_cpu_init();
  jit.movbe = !jit.plain && __builtin_cpu_supports("movbe"), jit.bmi2 = !jit.plain && __builtin_cpu_supports("bmi2");
  Emit e{jit.space};
  emitentry(e);
  jit.used = jit.entrysize = (size_t)(e.p - jit.space);
  return true;
}

#endif

}  // namespace

bool simsingle, simwayread;

void simsetway(SimWay way) {
  simwayread = true;
  simsingle = way == SIMWAY_SINGLE;
  simjit(way == SIMWAY_HOST);
}

SimWay simwaynow(void) {
  if (!simwayread) simwayfromenv();
  return simsingle ? SIMWAY_SINGLE : jitting ? SIMWAY_HOST : SIMWAY_THREADED;
}

bool simwaynamed(const char *text, SimWay *way) {
  static const char *const names[] = {"host", "threaded", "single"};
  for (int k = 0; k < 3; k++)
    if (!strcmp(text, names[k])) return *way = (SimWay)k, true;
  return false;
}

void simwayfromenv(void) {
  simwayread = true;
  const char *const text = getenv("TQ_SIMWAY");
  SimWay way = SIMWAY_HOST;
  if (!text || !*text) return;
  if (!simwaynamed(text, &way))
    fprintf(stderr, "TQ_SIMWAY=%s: not host, threaded or single; the simulator runs host code\n", text);
  simsetway(way);
}

namespace {
#if JIT_HOST
// The block's code appended to the file TQ_SIMJITDUMP names (blockjit.h).
void dumpcode(const KeptBlock &k, const uint8_t *code, size_t size) {
  static const char *const name = getenv("TQ_SIMJITDUMP");
  if (!name || !*name) return;
  FILE *f = fopen(name, "a");
  if (!f) return;
  fprintf(f, "block %08x %zu\n", k.pc, size);
  for (size_t i = 0; i < size; i++) fprintf(f, "%02x%s", code[i], i % 32 == 31 || i + 1 == size ? "\n" : "");
  fclose(f);
}
#endif
}  // namespace

void simjit(bool on) {
#if JIT_HOST
  jitting = on;
  if (jit.space) dropall();
#else
  (void)on;
#endif
}

void simjitplain(bool plain) {
#if JIT_HOST
  jit.plain = plain;
  if (!jit.space) return;
  __builtin_cpu_init();
  jit.movbe = !plain && __builtin_cpu_supports("movbe"), jit.bmi2 = !plain && __builtin_cpu_supports("bmi2");
  dropall();
#else
  (void)plain;
#endif
}

namespace {
// k without code (jit 1) until the next dropall.
void nocode(const KeptBlock &k) {
  k.jit = (const void *)1;
#if JIT_HOST
  const size_t slot = (size_t)(&k - keptblocks);
  jit.noted[slot / 64] |= 1ull << (slot % 64);
#endif
}

// The code of block k, for a stop with block hooks by its plan (else null).
const void *makecode(const KeptBlock &k, const JitLinePlan *plan) {
  nocode(k);
#if JIT_HOST
  if (!jitting || jit.failed || !havespace()) return nullptr;
  if (jit.used + JITBLOCKMAX > std::min<size_t>(jitspacelimit, JITSPACE)) {
    dropall();
    jitspacedrops++;
    nocode(k);
  }
  if (jit.used + JITBLOCKMAX > jit.ready) makeready(jit.used + JITBLOCKMAX);
  Emit e{jit.space + jit.used};
  uint8_t *body;
  jit.line = plan;
  const bool made = emitblock(e, k, jit.back, body);
  jit.line = nullptr;
  if (!made) return nullptr;
  // (The host orders the stores before the code runs: one thread, and x86
  // keeps code and data coherent.)
  k.jit = runat(jit.space + jit.used), k.jitbody = runat(body);
  jitblocksmade++;
  dumpcode(k, jit.space + jit.used, (size_t)(e.p - (jit.space + jit.used)));
  jit.used = (size_t)(e.p - jit.space + 15) & ~(size_t)15;
  return k.jit;
#else
  (void)plan;
  return nullptr;
#endif
}
}  // namespace

const void *jitmake(const KeptBlock &k) { return makecode(k, nullptr); }

const void *jitmakeline(const KeptBlock &k, const JitLinePlan *plan) {
  if (!plan) {
    nocode(k);
    return nullptr;
  }
  return makecode(k, plan);
}

void jitspanned(void) {
  jitspanfree = false;
#if JIT_HOST
  if (jit.space) dropall();
#endif
}

void jitfor(uint32_t key) {
  const bool spanfree = simplainrange().size == 0;
#if JIT_HOST
  if (key == jit.key && spanfree == jitspanfree) return;
  jit.key = key, jitspanfree = spanfree;
  if (jit.space) dropall();
#else
  (void)key;
  jitspanfree = spanfree;
#endif
}

const JitExit *jitrun(JitRun &run, const void *code, uint32_t *regs) {
#if JIT_HOST
  using Enter = const JitExit *(*)(JitRun *, const void *, uint32_t *);
  return ((Enter)(void *)runat(jit.enter))(&run, code, regs);
#else
  (void)run, (void)code, (void)regs;
  return nullptr;
#endif
}
