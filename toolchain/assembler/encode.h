// The instruction form table and the encoder: forms built from the shared
// encoding facts, operand reading, first-fit form choice, field encoding and
// the relocation items of instructions.
#pragma once
#include <cstddef>
#include <cstdint>

#include "asm.h"

struct IsaRow;

// Operand kinds of a form: what an operand accepts.
enum : uint8_t {
  OK_PC = 73,
  OK_GPR = 100, OK_RX = 101, OK_CRF = 102, OK_FPR = 103,
  OK_ARX = 104,   // r8 to r23 only: the alternate register field of the 16-bit mr forms
  OK_GPRNZ = 105, // r1 to r31: written also into a field where r0 means the value 0
  OK_SAMEGPR = 106, // the register of the first operand again (ori rA,rA,v for e_or2i rA,v)
  OK_HI16 = 109,  // the high half of lis and addis: -32768 to 65535, as a 16-bit pattern
  OK_S16 = 110, OK_U16 = 111, OK_U5 = 112, OK_1TO32 = 113, OK_S5 = 114, OK_U7 = 115,
  OK_U8 = 116, OK_SPR = 117, OK_S20 = 118, OK_SCI8 = 119,
  OK_SCI8HI = 122,  // 0 to 65535 whose value shifted left by 16 is an SCI8 constant (oris in VLE code)
  OK_ABS = 120, OK_REL16 = 121,
  OK_BR24 = 130, OK_VBR24 = 131, OK_BR16 = 132, OK_BR8 = 133,
  OK_MEM = 140, OK_MEM8 = 141, OK_SD4 = 142,
};

// What an operand kind takes, for every pass and every message: the range
// of numbers (as written, without an @ suffix) or of branch displacements;
// for a branch, the multiple its displacement must be in a Book E form (a
// VLE form's branches go to halfwords); and, for a kind that is one range
// of numbers, its name in messages. Kinds not listed take no number.
struct OperandKind {
  int64_t lo, hi;
  uint8_t align;         // a branch displacement's multiple; 0: no branch
  const char *name;      // null: no single range of numbers
};
struct OperandKindRow {
  uint8_t kind;
  OperandKind k;
};
inline constexpr OperandKindRow operand_kind_rows[] = {
    {OK_S16, {-32768, 32767, 0, "a signed 16-bit immediate"}},
    {OK_U16, {0, 65535, 0, "an unsigned 16-bit immediate"}},
    {OK_HI16, {-32768, 65535, 0, "a 16-bit high half"}},
    {OK_U5, {0, 31, 0, "a 5-bit field"}},   // a wider field of the row widens it
    {OK_1TO32, {1, 32, 0, "a count of 1 to 32"}},
    {OK_S5, {-16, 15, 0, "a signed 5-bit immediate"}},
    {OK_U7, {0, 127, 0, "an unsigned 7-bit immediate"}},
    {OK_U8, {0, 255, 0, "an unsigned 8-bit immediate"}},
    {OK_SPR, {0, 1023, 0, "a special register number"}},
    {OK_S20, {-524288, 524287, 0, "a signed 20-bit immediate"}},
    {OK_SCI8HI, {0, 65535, 0, nullptr}},    // and an SCI8 constant when shifted
    {OK_MEM8, {-128, 127, 0, nullptr}},     // the displacement
    {OK_BR24, {-0x2000000, 0x1FFFFFF, 4, nullptr}},
    {OK_VBR24, {-0x1000000, 0xFFFFFF, 2, nullptr}},
    {OK_BR16, {-32768, 32767, 4, nullptr}},
    {OK_BR8, {-256, 255, 2, nullptr}},
};
struct OperandKinds {
  OperandKind of[256];
};
constexpr OperandKinds make_operand_kinds() {
  OperandKinds t{};
  for (const OperandKindRow &r : operand_kind_rows) t.of[r.kind] = r.k;
  return t;
}
inline constexpr OperandKinds operand_kinds = make_operand_kinds();
inline const OperandKind &operand_kind(uint8_t kind) { return operand_kinds.of[kind]; }
inline bool in_kind_range(const OperandKind &k, int64_t v) { return v >= k.lo && v <= k.hi; }
inline bool is_branch_kind(uint8_t kind) { return operand_kind(kind).align != 0; }

// Form flags.
enum : uint16_t {
  FF_VLE = 0x0001, FF_ALSO_BOOKE = 0x0002, FF_OE = 0x0004, FF_RC = 0x0008,
  FF_VLE32 = 0x0040, FF_SD4X4 = 0x0100, FF_SD4X2 = 0x0200, FF_NEG = 0x0800,
  FF_RCONLY = 0x1000,   // a record-only instruction reached through a name without "."
  FF_TWOOP = 0x2000,    // the first operand written twice: add rX,rY for add rX,rX,rY
  FF_CR0 = 0x4000,      // a compare written without its CR field: cr0
  FF_SAMEREG = 0x8000,  // a two-operand VLE form written with its register twice
};

// One accepted operand pattern of a mnemonic. The field positions come from
// the shared facts row; the kinds say what each operand accepts.
struct AsmForm {
  uint16_t mnemonic;     // 1-based position in mnemonic_names
  uint16_t flags;        // FF_*
  uint32_t opcode;       // all fixed bits
  const IsaRow *row;     // field layout
  uint8_t kinds[5];      // 0 after the last
};

// What the displacement of a branch operand of the form must be a multiple of.
inline unsigned branch_align(const AsmForm &f, uint8_t kind) {
  return (f.flags & FF_VLE) ? 2 : operand_kind(kind).align;
}

// A mnemonic's forms, in the order they are tried; empty when the facts
// have none.
struct FormSpan {
  const AsmForm *first = nullptr, *last = nullptr;
};
// The entry the keyword of mnemonic i (0-based) keeps, and its forms that
// serve in VLE code or outside it, built on their first use.
struct MnemonicForms;
const MnemonicForms *mnemonic_forms(size_t mnemonic_index);
FormSpan forms_of(const MnemonicForms *m, bool vle);
// The whole table, every mnemonic's forms in mnemonic order, built on the
// first call (for tools and tests that walk it).
extern const AsmForm *asmforms;
extern size_t asmformcount;
void build_forms();

// What one instruction produces: its bytes and at most one relocation item.
struct InsnReloc {
  uint8_t kind;          // item kind; 0x0F or 0x1F: extended, with a sub-kind
  uint8_t sub;
  bool low;              // covers the low halfword: written after the high one
  ExprValue value;       // the expression, for branches made relative
};

struct InsnOut {
  uint8_t length;        // 2 or 4
  uint32_t word;         // a 16-bit instruction in the low half
  bool hasreloc;
  InsnReloc reloc;
};

// Called for every emitted instruction before its bytes are counted
// (tests and tools watch the encoder through it).

// Reads the operands of the current statement, chooses the form and builds
// the instruction; false after an error was reported.
// What it found for the passes goes to note; after an error, *sizing is the
// room the instruction takes all the same (in the first pass).
bool assemble_instruction(FormSpan forms, bool record, bool overflow, InsnOut &out, InsnNote &note,
                          unsigned *sizing);
