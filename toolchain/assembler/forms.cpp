// The assembler's form table, built from the shared encoding facts: every
// facts row becomes a form of its own mnemonic and, for a VLE row, of the
// Book E mnemonic it is written under. A mnemonic's forms are built on its
// first use: a file names a few dozen of the nine hundred, and building them
// all would cost more than reading a small file. Within a mnemonic the
// 16-bit VLE forms come first, then the VLE 32-bit forms, then the rest,
// each group in the facts' order, so that the first form that fits is the
// shortest. A row whose 16-bit immediate or displacement may be relocatable
// gets a second form that takes any expression there (and e_li one that
// takes a relocatable 20-bit value). The field positions stay those of the
// facts row. Rows shaped here from facts rows, as the facts' shaping flags
// say, give the forms the generated code writes that the facts lack:
// two-operand and one-operand shapes, VLE compares without a CR field, and
// VLE immediates of one register written with it twice (ori rA,rA,v).
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "encode.h"
#include "isa.h"

const AsmForm *asmforms;
size_t asmformcount;

// One mnemonic's forms, once built: all of them, and those that serve in
// VLE code and outside it, so that an instruction tries only its mode's.
struct MnemonicForms {
  bool built;
  std::vector<AsmForm> forms, vle, booke;
};

namespace {

std::vector<AsmForm> formstore;   // the mnemonic being built
std::vector<AsmForm> wholetable;  // every mnemonic's forms, when asked for all
std::deque<IsaRow> shortrows;     // rows made here for the two-operand forms
std::vector<MnemonicForms> mnemonicforms;   // per mnemonic index

// The rows that the facts give a further mnemonic (also=), by that name.
struct AlsoRef {
  std::string_view name;
  uint32_t row;
};
std::vector<AlsoRef> alsorows;
bool alsofound;

unsigned width(const IsaOperand &op) { return IsaWidth(op); }

// The instructions that load, add or subtract a high half take it signed or
// unsigned (the facts' high): the generator writes lis r3,65535 for
// 0xFFFF0000, and subis r3,-32768 for subtracting 0x80000000. (e_lis written
// by its own name stays unsigned; lis in VLE code takes both: the facts'
// ashigh.) An SCI8 constant read as a high half is oris rA,rS,v in VLE code.
bool high_half(const IsaRow &row, bool viaas) {
  return (row.flags & ISA_F_HIGH) || (viaas && (row.asmflags & ISA_A_ASHIGH));
}

// What an operand of the facts accepts as a form's operand kind.
uint8_t kind_of(const IsaRow &row, const IsaOperand &op, bool viaas) {
  unsigned w = width(op);
  if ((op.kind == ISA_SIMM || op.kind == ISA_UIMM) && w == 16 && high_half(row, viaas)) return OK_HI16;
  if (op.kind == ISA_SCI8 && high_half(row, viaas)) return OK_SCI8HI;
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
  // andi. (extzb, extzh: the facts' recform) are record forms already: "." is
  // allowed and adds nothing.
  size_t n = strlen(row.name);
  if (row.rcbit != 0xFF || row.name[n - 1] == '.' || (row.asmflags & ISA_A_RECFORM)) f |= FF_RC;
  if (row.flags & ISA_F_NEG) f |= FF_NEG;
  return f;
}

// Order within a mnemonic: 16-bit VLE forms, VLE 32-bit forms, the rest
// (the facts' asmlast rows come after all of them).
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
// the doubled register must not be r0. Rows the facts mark notwo (loads,
// stores and the cache and TLB operations, which address memory through
// those registers) get none.
const IsaRow *short_shape(const IsaRow &row) {
  const IsaOperand &a = row.op[0], &b = row.op[1];
  if (row.nop < 2 || a.kind != ISA_GPR || (b.kind != ISA_GPR && b.kind != ISA_GPR0) || b.nfield != 1 ||
      a.ncopy + 1 + b.ncopy > 2 || (row.asmflags & ISA_A_NOTWO))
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
// (cmpw r3,r4) it may be left out for cr0 (the facts' cr0): the row without
// that operand.
const IsaRow *without_crfield(const IsaRow &row) {
  if (!(row.asmflags & ISA_A_CR0) || row.nop < 3) return nullptr;
  IsaRow r = row;
  for (unsigned i = 0; i + 1 < row.nop; ++i) r.op[i] = row.op[i + 1];
  r.op[row.nop - 1] = IsaOperand{};
  r.nop = (uint8_t)(row.nop - 1);
  shortrows.push_back(r);
  return &shortrows.back();
}

// VLE has some immediates only in two-operand forms (e_or2i, e_add2is,
// e_mull2i ...): Book E code writes them ori rA,rA,v, which those forms take
// when both registers are the same (the facts' samereg): the row with its
// register written twice.
const IsaRow *same_register_shape(const IsaRow &row) {
  if (!(row.asmflags & ISA_A_SAMEREG) || row.nop != 2) return nullptr;
  IsaRow r = row;
  r.op[2] = row.op[1];
  r.op[1] = row.op[0];
  r.nop = 3;
  shortrows.push_back(r);
  return &shortrows.back();
}

void add_form(uint16_t mnemonic, const IsaRow &row, uint16_t extraflags, bool viaas) {
  AsmForm f{};
  f.mnemonic = mnemonic;
  f.flags = (uint16_t)(flags_of(row) | extraflags);
  f.opcode = row.match;
  f.row = &row;
  for (unsigned i = 0; i < row.nop; ++i) f.kinds[i] = kind_of(row, row.op[i], viaas);
  formstore.push_back(f);
  int slot = relocatable_slot(row);
  if (slot >= 0) {
    f.kinds[slot] = f.kinds[slot] == OK_S20 ? OK_ABS : OK_REL16;
    formstore.push_back(f);
  }
}

// A record-only VLE instruction (e_add2i.) reached through a Book E name
// needs the "." written: addi without it must not set CR0. Where the Book E
// instruction records as well (andi., andis.), the plain name takes it.
bool record_only(const IsaRow &row, bool viaas) {
  size_t n = strlen(row.name);
  return viaas && row.name[n - 1] == '.' && !(row.as && row.as[strlen(row.as) - 1] == '.');
}

void add_rows(uint16_t mnemonic, const std::string &name) {
  std::vector<uint32_t> all, viaas;
  find_rows(name, false, all, viaas);
  find_rows(name, true, all, viaas);
  for (const AlsoRef &a : alsorows)
    if (name == a.name && std::find(all.begin(), all.end(), a.row) == all.end()) all.push_back(a.row);
  const IsaRow *table = IsaRows();
  std::sort(all.begin(), all.end(), [table](uint32_t a, uint32_t b) {
    int ga = length_group(table[a]), gb = length_group(table[b]);
    return ga != gb ? ga < gb : a < b;
  });
  auto reachedviaas = [&viaas](uint32_t r) { return std::find(viaas.begin(), viaas.end(), r) != viaas.end(); };
  // One row's form and its two-operand shape.
  auto add_row = [&](uint32_t r) {
    const IsaRow &row = table[r];
    bool as = reachedviaas(r);
    uint16_t rconly = record_only(row, as) ? FF_RCONLY : 0;
    add_form(mnemonic, row, rconly, as);
    if (!(row.flags & ISA_F_VLE16))
      if (const IsaRow *two = short_shape(row)) add_form(mnemonic, *two, (uint16_t)(FF_TWOOP | rconly), as);
  };
  for (uint32_t r : all)
    if (!(table[r].asmflags & ISA_A_LAST)) add_row(r);
  // After them: compares without a CR field (so that e_cmp16i comes before
  // the SCI8 compare) and the two-operand VLE forms with their register
  // twice (after the forms of two registers).
  for (uint32_t r : all) {
    const IsaRow &row = table[r];
    if (const IsaRow *cr0 = without_crfield(row)) add_form(mnemonic, *cr0, FF_CR0, false);
    if (!reachedviaas(r)) continue;
    if (const IsaRow *three = same_register_shape(row)) {
      size_t at = formstore.size();
      add_form(mnemonic, *three, (uint16_t)(FF_SAMEREG | (record_only(row, true) ? FF_RCONLY : 0)), true);
      for (size_t k = at; k < formstore.size(); ++k) formstore[k].kinds[1] = OK_SAMEGPR;
    }
  }
  // Last, the VLE instructions a Book E name stands for in VLE code (extzb
  // as e_rlwinm, oris as e_ori of a high half, la as e_add16i).
  for (uint32_t r : all)
    if (table[r].asmflags & ISA_A_LAST) add_row(r);
}

// The forms of mnemonic i, built now if not yet.
MnemonicForms &forms_at(size_t i) {
  if (mnemonicforms.empty()) mnemonicforms.resize(mnemonic_count);
  MnemonicForms &m = mnemonicforms[i];
  if (m.built) return m;
  if (!alsofound) {
    for (uint32_t r = 0; r < IsaRowCount(); ++r)
      if (const char *also = IsaRows()[r].also) alsorows.push_back({also, r});
    alsofound = true;
  }
  formstore.clear();
  add_rows((uint16_t)(i + 1), mnemonic_names[i]);
  m.forms = formstore;
  for (const AsmForm &f : formstore) {
    if (f.flags & FF_VLE) m.vle.push_back(f);
    if (!(f.flags & FF_VLE) || (f.flags & FF_ALSO_BOOKE)) m.booke.push_back(f);
  }
  m.built = true;
  return m;
}

}  // namespace

void build_forms() {
  if (asmforms) return;
  for (size_t i = 0; i < mnemonic_count; ++i) {
    const std::vector<AsmForm> &f = forms_at(i).forms;
    wholetable.insert(wholetable.end(), f.begin(), f.end());
  }
  asmforms = wholetable.data();
  asmformcount = wholetable.size();
}

const MnemonicForms *mnemonic_forms(size_t mnemonic_index) {
  if (mnemonicforms.empty()) mnemonicforms.resize(mnemonic_count);
  return mnemonic_index < mnemonicforms.size() ? &mnemonicforms[mnemonic_index] : nullptr;
}

FormSpan forms_of(const MnemonicForms *m, bool vle) {
  if (!m) return {};
  if (!m->built) forms_at((size_t)(m - mnemonicforms.data()));
  const std::vector<AsmForm> &f = vle ? m->vle : m->booke;
  return {f.data(), f.data() + f.size()};
}
