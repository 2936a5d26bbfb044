// The PowerPC encoding facts shared by the assembler and the debugger.
//
// One row per instruction form (Book E, SPE, efs/efd, VLE 32-bit and 16-bit),
// generated at build time from powerpc.isa. The assembler's form table and the
// debugger's decode tables are built from these rows, so the two never disagree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Operand kinds: what an operand is and how its value sits in the fields.
enum IsaKind : uint8_t {
  ISA_NONE = 0,
  ISA_GPR,     // general register r0..r31 (5-bit field)
  ISA_GPR0,    // rA where 0 means the value 0, not r0 (written "0")
  ISA_RX,      // VLE short-set register, 4 bits: 0-7 r0-r7, 8-15 r24-r31
  ISA_ARX,     // VLE alternate register, 4 bits: 0-15 r8-r23
  ISA_FPR,     // floating-point register f0..f31
  ISA_CRF,     // condition register field cr0..cr7 (3 bits, or 2 in narrow VLE fields)
  ISA_CRB,     // condition register bit 0..31 (4*crN+cond)
  ISA_SIMM,    // signed immediate, the fields' bits concatenated
  ISA_UIMM,    // unsigned immediate, the fields' bits concatenated
  ISA_UIMM1,   // unsigned 1..2^width, stored as value - 1
  ISA_SPR,     // 10-bit register number (SPR, DCR, PMR, TBR) with swapped 5-bit halves
  ISA_SCI8,    // VLE scaled 8-bit immediate: UI8 (0-7), SCL (8-9), F (10)
  ISA_BD,      // relative branch target: signed field x scale from the instruction
  ISA_BA,      // absolute branch target: signed field x scale
  ISA_MEM,     // displacement(rA): signed displacement field, base register at basepos
  ISA_MEMU,    // displacement(rA): unsigned field x scale (SPE loads and stores)
  ISA_MEMSD4,  // VLE SD4(RX): unsigned 4-bit field x scale, short-set base at basepos
  ISA_SHN,     // simplified rotate/shift: the count n, converted by the row's conv
  ISA_SHB,     // simplified rotate/shift: the bit position b, converted by the row's conv
  ISA_KINDS
};

// Conversions of the simplified rotate and shift mnemonics into SH, MB, ME.
enum IsaConv : uint8_t {
  ISA_CONV_NONE = 0,
  ISA_CONV_SLWI, ISA_CONV_SRWI, ISA_CONV_CLRLWI, ISA_CONV_CLRRWI, ISA_CONV_ROTRWI,
  ISA_CONV_EXTLWI, ISA_CONV_EXTRWI, ISA_CONV_INSLWI, ISA_CONV_INSRWI, ISA_CONV_CLRLSLWI,
  ISA_CONV_SLDI,  // rldicr: SH n, ME 63 - n
};

// Row flags.
enum : uint32_t {
  ISA_F_BOOKE = 0x0001,   // valid outside VLE code
  ISA_F_VLE = 0x0002,     // valid in VLE code (either length)
  ISA_F_VLE16 = 0x0004,   // 16-bit VLE instruction
  ISA_F_SPE = 0x0008,     // SPE vector instruction
  ISA_F_EFS = 0x0010,     // embedded single-precision scalar float
  ISA_F_EFD = 0x0020,     // embedded double-precision scalar float
  ISA_F_FP = 0x0040,      // classic floating point (not on e500 cores)
  ISA_F_PPC64 = 0x0080,   // 64-bit or server-only instruction (not on e500 cores)
  ISA_F_ALIAS = 0x0100,   // simplified mnemonic of another row
  ISA_F_NEG = 0x0200,     // the immediate operand is written negated (subi)
  ISA_F_RC = 0x0400,      // a record form exists: rcbit set, "." appended
  ISA_F_OE = 0x0800,      // an overflow form exists: oebit set, "o" appended
  ISA_F_LINK = 0x1000,    // the branch writes LR
  ISA_F_NOE500 = 0x2000,  // Book E or classic instruction that e500 cores lack (DCRs, segments)
  ISA_F_HIGH = 0x4000,    // the 16-bit immediate is a high half, written signed or unsigned
  ISA_F_RELOC = 0x8000,   // the split 16-bit immediate also takes a relocatable value
};

// What the simulator does with a row: the execution group (its handler) and
// the operation within the group, as the facts' x=GROUP:OP names them. The
// group numbers are the handler indexes of the simulator.
#define ISA_EXEC_GROUPS(X) \
  X(NONE, none) X(ADD, add) X(SUB, sub) X(LOGICAL, logical) X(LOAD, load) X(VLEBIT, vlebit) \
  X(COMPARE, compare) X(BRANCH, branch) X(SYSTEM, system) X(MOVE, move) X(NEGATE, negate) \
  X(EXTEND, extend) X(STORE, store) X(MULDIV, muldiv) X(ROTATE, rotate) X(VLEMULTIPLE, vlemultiple) \
  X(SPE, spe)
#define ISA_EXEC_OPS(X) \
  X(ADD, add) X(ADDC, addc) X(ADDE, adde) X(ADDI, addi) X(ADDIC, addic) X(ADDIS, addis) \
  X(ADDME, addme) X(ADDZE, addze) X(SUBF, subf) X(SUBFC, subfc) X(SUBFE, subfe) X(SUBFIC, subfic) \
  X(SUBFME, subfme) X(SUBFZE, subfze) X(SUB, sub) X(SUBI, subi) X(AND, and) X(ANDC, andc) \
  X(ANDIS, andis) X(OR, or) X(ORC, orc) X(ORIS, oris) X(XOR, xor) X(XORIS, xoris) X(NAND, nand) \
  X(NOR, nor) X(EQV, eqv) X(CRAND, crand) X(CRANDC, crandc) X(CREQV, creqv) X(CRNAND, crnand) \
  X(CRNOR, crnor) X(CROR, cror) X(CRORC, crorc) X(CRXOR, crxor) X(LMW, lmw) X(STMW, stmw) \
  X(LWBRX, lwbrx) X(LHBRX, lhbrx) X(STWBRX, stwbrx) X(STHBRX, sthbrx) X(STWCX, stwcx) X(CMP, cmp) \
  X(CMPL, cmpl) X(CMPH, cmph) X(CMPHL, cmphl) X(CNTLZW, cntlzw) X(MCRXR, mcrxr) X(ISEL, isel) \
  X(MFLR, mflr) X(MFCTR, mfctr) X(MFXER, mfxer) X(MFCR, mfcr) X(MTLR, mtlr) X(MTCTR, mtctr) \
  X(MTXER, mtxer) X(MOVE, move) X(LIS, lis) X(MFSPR, mfspr) X(MTSPR, mtspr) X(MFDCR, mfdcr) \
  X(MTCRF, mtcrf) X(MCRF, mcrf) X(NEG, neg) X(NOT, not) X(MULLW, mullw) X(MULHW, mulhw) \
  X(MULHWU, mulhwu) X(DIVW, divw) X(DIVWU, divwu) X(RLWINM, rlwinm) X(RLWNM, rlwnm) \
  X(RLWIMI, rlwimi) X(ROTL, rotl) X(SLW, slw) X(SRW, srw) X(SRAW, sraw) X(BCLRI, bclri) \
  X(BGENI, bgeni) X(BSETI, bseti) X(BTSTI, btsti) X(BMASKI, bmaski) X(LMVGPRW, lmvgprw) \
  X(LMVSPRW, lmvsprw) X(STMVGPRW, stmvgprw) X(STMVSPRW, stmvsprw) X(EFSADD, efsadd) \
  X(EFSSUB, efssub) X(EFSMUL, efsmul) X(EFSDIV, efsdiv) X(EFSABS, efsabs) X(EFSNABS, efsnabs) \
  X(EFSNEG, efsneg) X(EFSCFSI, efscfsi) X(EFSCFUI, efscfui) X(EFSCFSF, efscfsf) X(EFSCFUF, efscfuf) \
  X(EFSCTSI, efsctsi) X(EFSCTSIZ, efsctsiz) X(EFSCTUI, efsctui) X(EFSCTUIZ, efsctuiz) \
  X(EFSCTSF, efsctsf) X(EFSCTUF, efsctuf) X(EFSCMPGT, efscmpgt) X(EFSCMPLT, efscmplt) \
  X(EFSCMPEQ, efscmpeq)

enum IsaGroup : uint8_t {
#define ISA_X(e, n) ISA_G_##e,
  ISA_EXEC_GROUPS(ISA_X)
#undef ISA_X
  ISA_GROUPS
};
enum IsaOp : uint8_t {
  ISA_OP_NONE,
#define ISA_X(e, n) ISA_OP_##e,
  ISA_EXEC_OPS(ISA_X)
#undef ISA_X
  ISA_OPS
};

// Access flags of a row's execution: the size of its memory access (a word
// without either), sign extension, and the update form that writes the
// effective address back into the base register.
enum : uint8_t { ISA_X_BYTE = 1, ISA_X_HALF = 2, ISA_X_SIGN = 4, ISA_X_UPDATE = 8 };

// How the assembler shapes a row's forms (the facts' notwo, cr0, samereg,
// ashigh, recform and asmlast; powerpc.isa's header says what each means).
enum : uint8_t {
  ISA_A_NOTWO = 0x01,    // no two-operand form: the registers address memory
  ISA_A_CR0 = 0x02,      // a VLE compare also written without its CR field
  ISA_A_SAMEREG = 0x04,  // under its Book E name also with its register twice
  ISA_A_ASHIGH = 0x08,   // under its Book E name the unsigned 16-bit immediate is a high half
  ISA_A_RECFORM = 0x10,  // a record form already: a written "." adds nothing
  ISA_A_LAST = 0x20,     // tried after every other form of its name
};

struct IsaField {
  uint8_t pos;    // least significant bit of the field, counted from bit 0 of the word
  uint8_t width;  // 0 for an unused slot
};

struct IsaOperand {
  uint8_t kind;       // IsaKind
  uint8_t scale;      // displacement and branch multiplier (1, 2, 4, 8)
  uint8_t basepos;    // memory kinds: position of the base register field
  uint8_t nfield;     // value pieces in field[], most significant first
  IsaField field[3];
  uint8_t ncopy;      // the value is also written to copy[] (mr rA,rS = or rA,rS,rS)
  IsaField copy[2];
};

struct IsaRow {
  const char *name;   // mnemonic as the published instruction set spells it
  const char *as;     // for VLE rows: the Book E name it is shown and written under; else nullptr
  uint32_t match;     // fixed bits of the base form
  uint32_t mask;      // which bits are fixed (record and overflow bits included, clear)
  uint32_t flags;     // ISA_F_*
  uint8_t length;     // 2 or 4 bytes
  uint8_t nop;        // operand count
  uint8_t rcbit;      // record-form bit position, 0xFF for none
  uint8_t oebit;      // overflow-form bit position, 0xFF for none
  uint8_t conv;       // IsaConv
  IsaOperand op[5];
  int line;           // line of the facts file
  uint8_t xgroup;     // IsaGroup: ISA_G_NONE when the simulator does not decode the row
  uint8_t xop;        // IsaOp
  uint8_t xflags;     // ISA_X_*
  uint8_t listed;     // the row's own name is in the debugger's mnemonic list
  const char *show;     // the name the disassembler shows, when not as or name
  const char *nodecode;       // why the simulator's tables leave the row out, or nullptr
  const char *nodecodebooke;  // why the Book E table leaves it out (VLE code has it), or nullptr
  const char *noasm;          // why the assembler takes no form from it, or nullptr
  uint8_t asmflags;           // ISA_A_*
  const char *also;           // a further mnemonic the assembler takes the row under, or nullptr
};

// An operand value: the number, and for memory kinds the base register.
struct IsaValue {
  int32_t v = 0;
  uint8_t base = 0;
};

// Variant bits of a decoded or encoded instruction.
enum : unsigned { ISA_V_RC = 1, ISA_V_OE = 2 };

// The vocabularies made from the rows' names: the debugger's mnemonic list
// ("????" first, then every listed name and Book E name in byte order) and
// the assembler's mnemonics (every name and Book E name of a row that is not
// noasm, in byte order). Without the "." of a record-only name.
extern const char *const isa_mnemonics[];
extern const size_t isa_mnemonic_count;
extern const char *const isa_asm_mnemonics[];
extern const size_t isa_asm_mnemonic_count;

// The whole table in facts-file order.
const IsaRow *IsaRows();
size_t IsaRowCount();

// Rows whose name (or, with byas, whose Book E name) is the given mnemonic, in
// table order; returns the count and stores at most max row indexes.
size_t IsaFind(std::string_view name, bool byas, uint32_t *rows, size_t max);

// Decoding: the rows that accept the instruction. word holds a 16-bit
// instruction in its low half. vle selects VLE code (else Book E code);
// aliases selects simplified-mnemonic rows, which are checked by re-encoding.
// Returns the first fitting row in table order, or nullptr; *variant receives ISA_V_*.
const IsaRow *IsaDecode(uint32_t word, unsigned length, bool vle, bool aliases, unsigned *variant);

// Whether the row accepts the word (fixed bits, and for aliases the
// operand relations), and with which variant bits.
bool IsaMatches(const IsaRow &row, uint32_t word, unsigned *variant);

// Field access for one operand.
IsaValue IsaExtract(const IsaRow &row, unsigned opindex, uint32_t word);
// Builds the instruction from operand values (no range checks: callers test
// ranges first with IsaFits). variant adds the record and overflow bits.
uint32_t IsaEncode(const IsaRow &row, const IsaValue *values, unsigned variant);
// Whether a value fits the operand's fields exactly (range, alignment, register set).
bool IsaFits(const IsaRow &row, unsigned opindex, const IsaValue &value);

// The VLE short register set, r0-r7 and r24-r31, that the 16-bit forms'
// 4-bit register codes reach: as a mask with bit n for rn, and per register.
constexpr uint32_t ISA_SHORT_GPRS = 0xFF0000FFu;
inline bool IsaShortGpr(unsigned gpr) { return gpr < 32 && (ISA_SHORT_GPRS >> gpr & 1); }
// Whether a mask of registers lies wholly in the short set.
inline bool IsaShortGprs(uint32_t mask) { return !(mask & ~ISA_SHORT_GPRS); }

// Register numbers of the VLE 4-bit register codes and back (-1: not in the set).
inline int IsaRxToGpr(unsigned code) { return code < 8 ? (int)code : code < 16 ? (int)code + 16 : -1; }
inline int IsaGprToRx(unsigned gpr) { return !IsaShortGpr(gpr) ? -1 : gpr < 8 ? (int)gpr : (int)gpr - 16; }
int IsaArxToGpr(unsigned code);
int IsaGprToArx(unsigned gpr);

// Total bits of an operand's value fields.
unsigned IsaWidth(const IsaOperand &op);
// Name of a kind, for messages and the table dump.
const char *IsaKindName(unsigned kind);
