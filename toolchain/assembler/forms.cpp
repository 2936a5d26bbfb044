// The assembler's form table, built once from the shared encoding facts:
// every facts row becomes a form of its own mnemonic and, for a VLE row, of
// the Book E mnemonic it is written under. Within a mnemonic the 16-bit VLE
// forms come first, then the VLE 32-bit forms, then the rest, each group in
// the facts' order, so that the first form that fits is the shortest. A row
// whose 16-bit immediate or displacement may be relocatable gets a second
// form that takes any expression there (and e_li one that takes a relocatable
// 20-bit value). The field positions stay those of the facts row. Rows
// shaped here from facts rows give the forms the generated code writes that
// the facts lack: two-operand and one-operand shapes, VLE compares without
// a CR field, and the Book E names of VLE instructions written as Book E code
// writes them (extzb rA,rS, oris rA,rS,v, ori rA,rA,v).
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "encode.h"
#include "isa.h"

const AsmForm *asmforms;
size_t asmformcount;

namespace {

std::vector<AsmForm> formstore;
std::deque<IsaRow> shortrows;     // rows made here for the two-operand forms
std::vector<int32_t> firstform;   // per mnemonic index, -1 for none

unsigned width(const IsaOperand &op) { return IsaWidth(op); }

// The instructions that load, add or subtract a high half take it signed or
// unsigned (the facts' high): the generator writes lis r3,65535 for
// 0xFFFF0000, and subis r3,-32768 for subtracting 0x80000000. (e_lis written
// by its own name stays unsigned; lis in VLE code takes both.)
bool high_half(const IsaRow &row) { return row.flags & ISA_F_HIGH; }

// What an operand of the facts accepts as a form's operand kind.
uint8_t kind_of(const IsaRow &row, const IsaOperand &op) {
  unsigned w = width(op);
  if ((op.kind == ISA_SIMM || op.kind == ISA_UIMM) && w == 16 && high_half(row)) return OK_HI16;
  switch (op.kind) {
    case ISA_GPR: return OK_GPR;
    case ISA_GPR0: return op.ncopy ? OK_GPRNZ : OK_GPR;   // doubled into a field that reads r0 as 0
    case ISA_ARX: return OK_ARX;
    case ISA_RX: return OK_RX;
    case ISA_FPR: return OK_FPR;
    case ISA_CRF: return OK_CRF;
    case ISA_CRB: return OK_U5;
    case ISA_SIMM: return w == 16 ? OK_S16 : w == 20 ? OK_S20 : OK_S5;
    case ISA_UIMM: return w == 16 ? OK_U16 : w == 8 ? OK_U8 : w == 7 ? OK_U7 : OK_U5;
    case ISA_UIMM1: return OK_1TO32;
    case ISA_SPR: return OK_SPR;
    case ISA_SCI8: return OK_SCI8;
    case ISA_BD:
      if (w == 24) return op.scale == 4 ? OK_BR24 : OK_VBR24;
      return w == 8 ? OK_BR8 : OK_BR16;
    case ISA_BA: return w == 24 ? OK_ABS : OK_REL16;
    case ISA_MEM: return w == 8 ? OK_MEM8 : OK_MEM;
    case ISA_MEMU: return OK_MEM;
    case ISA_MEMSD4: return OK_SD4;
    case ISA_SHN:
      return row.conv >= ISA_CONV_EXTLWI && row.conv <= ISA_CONV_INSRWI ? OK_1TO32 : OK_U5;
    case ISA_SHB: return OK_U5;
    default: return 0;
  }
}

// VLE 32-bit rows whose split 16-bit immediate has relocation items of its
// own (the facts' reloc); the other split immediates (compares, multiplies,
// and2i) take only numbers.
bool split_relocatable(const IsaRow &row) { return row.flags & ISA_F_RELOC; }

// The operand that may also take a relocatable expression: a 16-bit
// immediate or a 16-bit displacement, and the 20-bit value of e_li.
// Subtracting mnemonics have none (a negated relocatable value has no item
// kind).
int relocatable_slot(const IsaRow &row) {
  if (row.flags & ISA_F_NEG) return -1;
  for (unsigned i = 0; i < row.nop; ++i) {
    const IsaOperand &op = row.op[i];
    if (op.kind == ISA_SIMM && width(op) == 20) return (int)i;
    if ((op.kind == ISA_SIMM || op.kind == ISA_UIMM) && width(op) == 16 && (op.nfield == 1 || split_relocatable(row)))
      return (int)i;
    if (op.kind == ISA_MEM && width(op) == 16 && op.scale == 1) return (int)i;
  }
  return -1;
}

uint16_t flags_of(const IsaRow &row) {
  uint16_t f = 0;
  if (row.flags & ISA_F_VLE) {
    f |= FF_VLE;
    if (row.flags & ISA_F_BOOKE) f |= FF_ALSO_BOOKE;
    else if (row.length == 4) f |= FF_VLE32;
  }
  for (unsigned i = 0; i < row.nop; ++i)
    if (row.op[i].kind == ISA_MEMSD4) f |= row.op[i].scale == 4 ? FF_SD4X4 : row.op[i].scale == 2 ? FF_SD4X2 : 0;
  if (row.oebit != 0xFF) f |= FF_OE;
  // A name written with its "." (andi., stwcx.) and the simplified names of
  // andi. and andis. (extzb, extzh) are record forms already: "." is allowed
  // and adds nothing.
  size_t n = strlen(row.name);
  uint32_t primary = row.match >> 26;
  bool booke = row.flags & ISA_F_BOOKE;
  if (row.rcbit != 0xFF || row.name[n - 1] == '.' || (booke && row.length == 4 && (primary == 28 || primary == 29)))
    f |= FF_RC;
  if (row.flags & ISA_F_NEG) f |= FF_NEG;
  return f;
}

// Order within a mnemonic: 16-bit VLE forms, VLE 32-bit forms, the rest.
int length_group(const IsaRow &row) {
  if (row.flags & ISA_F_VLE16) return 0;
  return (row.flags & ISA_F_VLE) && !(row.flags & ISA_F_BOOKE) ? 1 : 2;
}

void find_rows(const std::string &name, bool byas, std::vector<uint32_t> &all, std::vector<uint32_t> &viaas) {
  uint32_t rows[64];
  for (const std::string &n : {name, name + "."}) {
    size_t cnt = IsaFind(n, byas, rows, 64);
    for (size_t i = 0; i < cnt && i < 64; ++i) {
      if (std::find(all.begin(), all.end(), rows[i]) != all.end()) continue;
      all.push_back(rows[i]);
      if (byas) viaas.push_back(rows[i]);
    }
  }
}

// Two-operand forms: add rX,rY for add rX,rX,rY, mulli rX,5 for
// mulli rX,rX,5, neg rX for neg rX,rX, as generated code and the VLE short
// forms write them: the row with its first operand written into the second
// operand's field as well. Where that field reads r0 as the value 0 (addi),
// the doubled register must not be r0. Loads, stores and the cache and TLB
// operations address memory through those registers and get none.
bool addresses_memory(const char *name) {
  for (const char *p : {"l", "st", "evl", "evst", "dc", "ic", "tlb", "ec"})
    if (strncmp(name, p, strlen(p)) == 0) return true;
  return false;
}

const IsaRow *short_shape(const IsaRow &row) {
  const IsaOperand &a = row.op[0], &b = row.op[1];
  if (row.nop < 2 || a.kind != ISA_GPR || (b.kind != ISA_GPR && b.kind != ISA_GPR0) || b.nfield != 1 ||
      a.ncopy + 1 + b.ncopy > 2 || addresses_memory(row.name))
    return nullptr;
  IsaRow r = row;
  r.op[0].kind = b.kind;
  r.op[0].copy[r.op[0].ncopy++] = b.field[0];
  for (unsigned k = 0; k < b.ncopy; ++k) r.op[0].copy[r.op[0].ncopy++] = b.copy[k];
  for (unsigned i = 1; i + 1 < row.nop; ++i) r.op[i] = row.op[i + 1];
  r.op[row.nop - 1] = IsaOperand{};
  r.nop = (uint8_t)(row.nop - 1);
  shortrows.push_back(r);
  return &shortrows.back();
}

// The VLE 32-bit compares name their CR field first; as in Book E code
// (cmpw r3,r4) it may be left out for cr0: the row without that operand.
const IsaRow *without_crfield(const IsaRow &row) {
  if (!(row.flags & ISA_F_VLE) || (row.flags & (ISA_F_VLE16 | ISA_F_BOOKE)) || row.nop < 3 ||
      row.op[0].kind != ISA_CRF || !strstr(row.name, "cmp"))
    return nullptr;
  IsaRow r = row;
  for (unsigned i = 0; i + 1 < row.nop; ++i) r.op[i] = row.op[i + 1];
  r.op[row.nop - 1] = IsaOperand{};
  r.nop = (uint8_t)(row.nop - 1);
  shortrows.push_back(r);
  return &shortrows.back();
}

// VLE has some immediates only in two-operand forms (e_or2i, e_add2is,
// e_mull2i ...): Book E code writes them ori rA,rA,v, which those forms take
// when both registers are the same: the row with its register written twice.
const IsaRow *same_register_shape(const IsaRow &row) {
  if (!(row.flags & ISA_F_VLE) || (row.flags & (ISA_F_VLE16 | ISA_F_BOOKE)) || row.nop != 2 ||
      row.op[0].kind != ISA_GPR || (row.op[1].kind != ISA_SIMM && row.op[1].kind != ISA_UIMM) ||
      strstr(row.name, "cmp") || strcmp(row.name, "e_li") == 0 || strcmp(row.name, "e_lis") == 0)
    return nullptr;
  IsaRow r = row;
  r.op[2] = row.op[1];
  r.op[1] = row.op[0];
  r.nop = 3;
  shortrows.push_back(r);
  return &shortrows.back();
}

void add_form(uint16_t mnemonic, const IsaRow &row, uint16_t extraflags) {
  AsmForm f{};
  f.mnemonic = mnemonic;
  f.flags = (uint16_t)(flags_of(row) | extraflags);
  f.opcode = row.match;
  f.row = &row;
  for (unsigned i = 0; i < row.nop; ++i) {
    f.kinds[i] = kind_of(row, row.op[i]);
    if (f.kinds[i] == OK_U16 && strcmp(mnemonic_names[mnemonic - 1], "lis") == 0) f.kinds[i] = OK_HI16;
  }
  formstore.push_back(f);
  int slot = relocatable_slot(row);
  if (slot >= 0) {
    f.kinds[slot] = f.kinds[slot] == OK_S20 ? OK_ABS : OK_REL16;
    formstore.push_back(f);
  }
}

// Names that also take the rows of other names: the word compares written
// either way (cmpwi r3,0 and cmpi r3,0; VLE files its compares under cmpi,
// cmpli, cmp and cmpl), la, whose VLE form for a value is e_li, and the
// rotates rlwi and rlw, which Book E code writes rotlwi and rotlw.
struct AlsoRows {
  const char *name;
  const char *also[3];
};
const AlsoRows also_rows[] = {
    {"cmpwi", {"se_cmpi", "e_cmp16i", "e_cmpi"}},
    {"cmplwi", {"se_cmpli", "e_cmpl16i", "e_cmpli"}},
    {"cmpw", {"se_cmp"}},
    {"cmplw", {"se_cmpl"}},
    {"cmpi", {"cmpwi"}},
    {"cmpli", {"cmplwi"}},
    {"cmp", {"cmpw"}},
    {"cmpl", {"cmplw"}},
    {"la", {"e_li"}},
    {"rlwi", {"rotlwi"}},
    {"rlw", {"rotlw"}},
    {"rotlwi", {"e_rlwi"}},
    {"rotlw", {"e_rlw"}},
};

// VLE has the zero extensions only as 16-bit forms of one short-set
// register: extzb rA,rS (and extzb on any other register) is e_rlwinm with
// the byte or halfword mask, as the generator writes it in VLE code.
void add_vle_extz(uint16_t mnemonic, bool half) {
  uint32_t rows[8];
  const IsaRow *table = IsaRows();
  if (IsaFind("e_rlwinm", false, rows, 8) == 0) return;
  IsaRow r = table[rows[0]];
  unsigned mb = half ? 16 : 24;
  r.match |= mb << 6 | 31u << 1;   // SH 0, MB, ME 31
  r.mask |= 0x1Fu << 11 | 0x1Fu << 6 | 0x1Fu << 1;
  for (unsigned i = 2; i < r.nop; ++i) r.op[i] = IsaOperand{};
  r.nop = 2;
  shortrows.push_back(r);
  add_form(mnemonic, shortrows.back(), 0);
  if (const IsaRow *one = short_shape(shortrows.back())) add_form(mnemonic, *one, FF_TWOOP);
}

// VLE has the high-half logical immediates only as two-operand forms
// (e_or2is, e_and2is.); oris, xoris and andis of two registers are the SCI8
// forms with the value shifted into the high half, where it fits. xoris has
// no two-operand form there: xoris rA,v is one of these too.
void add_vle_high_sci8(uint16_t mnemonic, const char *vlename, bool twooperand) {
  uint32_t rows[8];
  const IsaRow *table = IsaRows();
  if (IsaFind(vlename, false, rows, 8) == 0) return;
  const IsaRow &row = table[rows[0]];
  size_t at = formstore.size();
  add_form(mnemonic, row, 0);
  if (const IsaRow *two = twooperand ? short_shape(row) : nullptr) add_form(mnemonic, *two, FF_TWOOP);
  for (size_t k = at; k < formstore.size(); ++k)
    for (uint8_t &kind : formstore[k].kinds)
      if (kind == OK_SCI8) kind = OK_SCI8HI;
}

// A record-only VLE instruction (e_add2i.) reached through a Book E name
// needs the "." written: addi without it must not set CR0. Where the Book E
// instruction records as well (andi., andis.), the plain name takes it.
bool record_only(const IsaRow &row, bool viaas) {
  size_t n = strlen(row.name);
  return viaas && row.name[n - 1] == '.' && !(row.as && row.as[strlen(row.as) - 1] == '.');
}

// la has no VLE instruction of its own: besides e_li for a value (20 bits,
// or a relocatable one) it is e_add16i for a displacement with its base
// register, shaped like the Book E la row.
void add_vle_la(uint16_t mnemonic, const IsaRow &booke) {
  uint32_t rows[8];
  const IsaRow *table = IsaRows();
  if (IsaFind("e_add16i", false, rows, 8) == 0) return;
  IsaRow r = table[rows[0]];
  r.op[1] = booke.op[1];
  r.op[2] = IsaOperand{};
  r.nop = 2;
  shortrows.push_back(r);
  add_form(mnemonic, shortrows.back(), 0);
}

void add_rows(uint16_t mnemonic, const std::string &name) {
  std::vector<uint32_t> all, viaas;
  find_rows(name, false, all, viaas);
  find_rows(name, true, all, viaas);
  for (const AlsoRows &a : also_rows)
    if (name == a.name)
      for (const char *v : a.also)
        if (v) find_rows(v, false, all, viaas);
  const IsaRow *table = IsaRows();
  std::sort(all.begin(), all.end(), [table](uint32_t a, uint32_t b) {
    int ga = length_group(table[a]), gb = length_group(table[b]);
    return ga != gb ? ga < gb : a < b;
  });
  for (uint32_t r : all) {
    const IsaRow &row = table[r];
    bool rconly = record_only(row, std::find(viaas.begin(), viaas.end(), r) != viaas.end());
    add_form(mnemonic, row, rconly ? FF_RCONLY : 0);
    if (!(row.flags & ISA_F_VLE16))
      if (const IsaRow *two = short_shape(row)) add_form(mnemonic, *two, (uint16_t)(FF_TWOOP | (rconly ? FF_RCONLY : 0)));
  }
  // After them: compares without a CR field (so that e_cmp16i comes before
  // the SCI8 compare) and the two-operand VLE forms with their register
  // twice (after the forms of two registers).
  for (uint32_t r : all) {
    const IsaRow &row = table[r];
    if (const IsaRow *cr0 = without_crfield(row)) add_form(mnemonic, *cr0, FF_CR0);
    if (std::find(viaas.begin(), viaas.end(), r) == viaas.end()) continue;
    if (const IsaRow *three = same_register_shape(row)) {
      size_t at = formstore.size();
      add_form(mnemonic, *three, (uint16_t)(FF_SAMEREG | (record_only(row, true) ? FF_RCONLY : 0)));
      for (size_t k = at; k < formstore.size(); ++k) formstore[k].kinds[1] = OK_SAMEGPR;
    }
  }
  if (name == "extzb" || name == "extzh") add_vle_extz(mnemonic, name == "extzh");
  if (name == "oris") add_vle_high_sci8(mnemonic, "e_ori", false);
  if (name == "xoris") add_vle_high_sci8(mnemonic, "e_xori", true);
  if (name == "andis") add_vle_high_sci8(mnemonic, "e_andi", false);
  for (uint32_t r : all)
    if (name == "la" && table[r].flags & ISA_F_BOOKE && table[r].nop == 2 && table[r].op[1].kind == ISA_MEM)
      add_vle_la(mnemonic, table[r]);
}

}  // namespace

void build_forms() {
  if (asmforms) return;
  firstform.assign(mnemonic_count, -1);
  formstore.reserve(2048);
  for (size_t i = 0; i < mnemonic_count; ++i) {
    size_t before = formstore.size();
    add_rows((uint16_t)(i + 1), mnemonic_names[i]);
    if (formstore.size() > before) firstform[i] = (int32_t)before;
  }
  asmforms = formstore.data();
  asmformcount = formstore.size();
}

const AsmForm *first_form(size_t mnemonic_index) {
  build_forms();
  if (mnemonic_index >= firstform.size() || firstform[mnemonic_index] < 0) return nullptr;
  return asmforms + firstform[mnemonic_index];
}
