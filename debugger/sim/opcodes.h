// The instruction tables of the simulated core: the mnemonic list, the
// records of the Book E (with SPE and efs), VLE 32-bit and VLE 16-bit tables,
// operand kinds and operand groups. The records are derived once from the
// shared PowerPC encoding facts (isa.h), so the decoder and the assembler
// never disagree about an encoding.
#pragma once
#include <cstdint>

#include "isa.h"

// The mnemonic list, made from the encoding facts at build time: entry 0
// "????" stands for an unknown instruction, the others in byte order.
enum { NMNEMONICS = 901 };
inline const char *const *const mnemonics = isa_mnemonics;
// Index of a mnemonic in the list, or 0 when it is not there.
int findmnemonic(const char *name);

// Record flags.
enum : uint16_t {
  OPF_GROUP = 0x3F,    // operand group: index into the operand position lists
  OPF_OE = 0x40,       // overflow-enable form, "o" appended
  OPF_RC = 0x80,       // record form, "." appended
  OPF_BYTE = 0x100,    // byte-sized access; branches: VLE 16-bit condition encoding
  OPF_HALF = 0x200,    // halfword-sized access; branches: VLE 32-bit condition encoding
  OPF_UPDATE = 0x400,  // update form; branches: link; addi, addis: base r0 reads 0
  OPF_SIGN = 0x800,    // sign extension
};

// Execution handler groups: the facts' x= groups.
enum {
  GRP_NONE = ISA_G_NONE, GRP_ADD = ISA_G_ADD, GRP_SUB = ISA_G_SUB, GRP_LOGICAL = ISA_G_LOGICAL,
  GRP_LOAD = ISA_G_LOAD, GRP_VLEBIT = ISA_G_VLEBIT, GRP_COMPARE = ISA_G_COMPARE, GRP_BRANCH = ISA_G_BRANCH,
  GRP_SYSTEM = ISA_G_SYSTEM, GRP_MOVE = ISA_G_MOVE, GRP_NEGATE = ISA_G_NEGATE, GRP_EXTEND = ISA_G_EXTEND,
  GRP_STORE = ISA_G_STORE, GRP_MULDIV = ISA_G_MULDIV, GRP_ROTATE = ISA_G_ROTATE,
  GRP_VLEMULTIPLE = ISA_G_VLEMULTIPLE, GRP_SPE = ISA_G_SPE, NGROUPS = ISA_GROUPS
};

// Operand kinds (s is the operand's shift from its group's position list).
enum {
  OPK_GPR = 1,      // 5 bits at s: register number field + 1
  OPK_VLEREG = 2,   // 4 bits at s, VLE register encoding
  OPK_CRF = 3,      // 3 bits at s + 2: CR field
  OPK_SIMM = 5,     // low 16 bits signed
  OPK_UIMM = 6,     // low 16 bits unsigned
  OPK_SPLIT = 7,    // VLE split 16-bit immediate, unsigned
  OPK_SPLITS = 8,   // VLE split 16-bit immediate with bits 21-25, signed
  OPK_U5 = 9,       // 5 bits at s (wrteei: bit 15)
  OPK_OIM5 = 10,    // 5 bits at s, plus 1
  OPK_U7 = 12,      // 7 bits at s
  OPK_FXM = 13,     // 8 bits at 12 (mtcrf) or 17
  OPK_SPR = 14,     // 10-bit special-register number in swapped halves
  OPK_LI20 = 15,    // e_li's 20-bit signed immediate
  OPK_SCI8 = 16,    // VLE scaled 8-bit immediate
  OPK_ABS = 17,     // absolute 24-bit branch target
  OPK_REL24 = 19,   // 24-bit relative branch
  OPK_VREL24 = 20,  // VLE 24-bit relative branch
  OPK_REL16 = 21,   // 16-bit relative branch (15 bits x 2 in VLE code)
  OPK_REL8 = 22,    // VLE 8-bit relative branch
  OPK_DISP = 23,    // D(rA), rA 0 an absolute address
  OPK_DISP8 = 24,   // VLE D8(rA)
  OPK_SD4 = 25,     // VLE SD4(RX)
  // Forms the kinds above leave out.
  OPK_CRF2 = 26,    // 2 bits at s: CR field 0 to 3 of VLE compares and branches
  OPK_CRF0 = 27,    // 3 bits at s: CR field (evsel)
  OPK_ABS16 = 28,   // absolute 16-bit branch target (the "a" forms of bc)
  OPK_SPED2 = 29,   // SPE d(rA): 5 bits at 11 times 2, rA at 16
  OPK_SPED4 = 30,   // times 4
  OPK_SPED8 = 31,   // times 8
  OPK_FIELD = 0x80, // 0x80 + width: unsigned immediate of width bits at s, decimal
  OPK_SFIELD = 0xC0 // 0xC0 + width: signed
};

// Operand classes.
enum { OPC_REG = 1, OPC_ADDR = 2, OPC_IMM = 3 };

struct OpcodeRecord {
  uint16_t mnemonic;   // index into the mnemonic list; 0 ends a list
  uint16_t flags;
  uint32_t mask;
  uint32_t match;
  uint8_t kind[5];
  uint8_t group;       // execution handler group
  uint8_t op;          // operation within the group (IsaOp)
};

struct OpcodeRecord16 {
  uint16_t mnemonic;
  uint16_t flags;
  uint16_t mask;
  uint16_t match;
  uint8_t kind[2];
  uint8_t group;
  uint8_t op;
};

// Operand position lists, indexed by the operand group.
enum { NOPGROUPS = 64 };
extern uint8_t opshifts[NOPGROUPS][5];

// The three tables: 16 lists each, indexed by the top four bits of the
// instruction (of the halfword for the 16-bit table), each ended by a record
// with mnemonic 0. An empty list is a lone end record.
struct OpcodeTables {
  const OpcodeRecord *booke[16];
  const OpcodeRecord *vle32[16];
  const OpcodeRecord16 *vle16[16];
  bool has16[16];   // the 16-bit table has a list for these top bits
};
const OpcodeTables &opcodetables(void);

// First record of a list that matches the instruction, found through an index
// by the opcode fields; null when none does. The same record a walk of the
// list from its head would find.
const OpcodeRecord *findbooke(uint32_t word);
const OpcodeRecord *findvle32(uint32_t word);
const OpcodeRecord16 *findvle16(uint16_t half);

// Index of the encoding-facts row a record was made from (for tests and probes).
uint32_t opsource(const OpcodeRecord *rec);
uint32_t opsource16(const OpcodeRecord16 *rec);
