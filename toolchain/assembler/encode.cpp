// Reading an instruction's operands, choosing the first form that fits and
// building the instruction with its relocation item.
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

#include "emit.h"
#include "encode.h"
#include "isa.h"

namespace {

// Operand classes.
enum : uint8_t { OC_GPR = 100, OC_GPRS = 101, OC_CRF = 102, OC_FPR = 103, OC_PC = 73,
                 OC_ABS = 111, OC_REL = 120, OC_MEM = 140 };

// Register symbol values: r0-r31 1-32, cr0-cr7 33-40, fr0-fr31 41-72, pc 73.
enum { REG_R0 = 1, REG_CR0 = 33, REG_FR0 = 41, REG_PC = 73 };

// The suffix state of a statement: set by a "." prefix or an @ suffix.
enum State : uint8_t { ST_NONE, ST_AUTO, ST_HA, ST_H, ST_L };

struct Operand {
  uint8_t cls;
  uint8_t reg;           // register number, or the base register of class 140
  ExprValue v;
  Symbol *plain;         // the symbol when the operand is its name alone
  bool varies;           // its value was read from a symbol or the location
};

enum { MAX_OPERANDS = 5 };

bool in_short_set(unsigned r) { return IsaShortGpr(r); }

uint8_t register_class(int32_t value, uint8_t *num) {
  if (value >= REG_R0 && value < REG_CR0) {
    *num = (uint8_t)(value - REG_R0);
    return in_short_set(*num) ? OC_GPRS : OC_GPR;
  }
  if (value >= REG_CR0 && value < REG_FR0) {
    *num = (uint8_t)(value - REG_CR0);
    return OC_CRF;
  }
  if (value >= REG_FR0 && value < REG_PC) {
    *num = (uint8_t)(value - REG_FR0);
    return OC_FPR;
  }
  *num = 0;
  return OC_PC;
}

bool at_operand_end(AsmRun &run) {
  lex_skipblanks(run);
  const char *p = lex_pos(run);
  return *p == ',' || lex_at_end(run);
}

// Reads "@ha", "@h" or "@l" after an expression, when there.
bool read_suffix(AsmRun &run, State &state) {
  lex_skipblanks(run);
  const char *p = lex_pos(run);
  if (*p != '@') return true;
  const char *q = p + 1;
  while (isalpha((unsigned char)*q)) q++;
  size_t n = (size_t)(q - p - 1);
  State s = ST_NONE;
  if (n == 2 && strncasecmp(p + 1, "ha", 2) == 0) s = ST_HA;
  else if (n == 1 && tolower((unsigned char)p[1]) == 'h') s = ST_H;
  else if (n == 1 && tolower((unsigned char)p[1]) == 'l') s = ST_L;
  if (s == ST_NONE || isnamechar((unsigned char)*q)) {
    report_error("invalid @ suffix");
    return false;
  }
  if (state != ST_NONE) {
    report_error("unexpected @ suffix");
    return false;
  }
  state = s;
  lex_set(run, q);
  lex_skipblanks(run);
  if (*lex_pos(run) == '@') {
    report_error("unexpected @ suffix");
    return false;
  }
  return true;
}

inline const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// A register's name at p: its value, and p moved past it.
bool quick_register(const char *&p, int32_t &value) {
  if (!isnamestart((unsigned char)*p)) return false;
  const char *e = p + 1;
  while (isnamechar((unsigned char)*e)) e++;
  const Symbol *s = lookup_symbol(p, (size_t)(e - p));
  if (!s || !(s->kind & SK_REGISTER)) return false;
  value = s->value;
  p = e;
  return true;
}

// Most operands are a register alone or a decimal number (a "-" before it)
// alone or before "(register)": they are read from the characters at once,
// to the same operand and the same place in the line as the tokens and
// expression() would give. False, with nothing read, for any other operand
// (or a number of another radix, or one that could wrap): the reader
// proper takes it, and reports what is wrong.
bool quick_operand(AsmRun &run, Operand &o) {
  const char *p = lex_plain_text(run);
  if (!p || (run.pass.radix != 10 && run.pass.radix != 0)) return false;
  p = skip_blanks(p);
  auto at_end = [](const char *q) {
    return *q == ',' || *q == 0 || *q == ';' || (q[0] == '/' && q[1] == '/') || *q == '\n' || *q == '\r';
  };
  int32_t value;
  if (quick_register(p, value)) {
    p = skip_blanks(p);
    if (!at_end(p)) return false;
    o.cls = register_class(value, &o.reg);
    lex_set(run, p);
    return true;
  }
  bool negative = *p == '-';
  const char *d = p + negative;
  if (!isdigit((unsigned char)*d)) return false;
  uint32_t u = 0;
  const char *e = d;
  while (e - d < 9 && isdigit((unsigned char)*e)) u = u * 10 + (uint32_t)(*e++ - '0');
  // A tenth digit, a radix suffix, a local label's "$": not a plain number.
  if (isnamechar((unsigned char)*e)) return false;
  p = skip_blanks(e);
  uint8_t base = 0;
  bool memory = *p == '(';
  if (memory) {
    p = skip_blanks(p + 1);
    uint8_t cls;
    if (!quick_register(p, value) || ((cls = register_class(value, &base)) != OC_GPR && cls != OC_GPRS)) return false;
    p = skip_blanks(p);
    if (*p != ')') return false;
    p = skip_blanks(p + 1);
  }
  if (!at_end(p)) return false;
  o.v.value = negative ? (int32_t)(0u - u) : (int32_t)u;
  o.cls = memory ? OC_MEM : OC_ABS;
  o.reg = base;
  lex_set(run, p);
  return true;
}

// Reads the operands; false after a reported error.
bool read_operands(AsmRun &run, Operand *ops, unsigned &count, State &state) {
  count = 0;
  if (lex_at_end(run)) return true;
  for (;;) {
    if (count == MAX_OPERANDS) {
      report_error("bad addressing mode");
      return false;
    }
    Operand &o = ops[count++];
    o.v = ExprValue{};
    o.reg = 0;
    o.plain = nullptr;
    o.varies = false;
    if (quick_operand(run, o)) {
      if (*lex_pos(run) != ',') return true;
      lex_set(run, lex_pos(run) + 1);
      continue;
    }
    Token t;
    next_token(run, t);
    if (t.kind == T_REG && at_operand_end(run)) {
      o.cls = register_class(t.val, &o.reg);
    } else {
      push_back(run, t);
      lex_skipblanks(run);
      const char *p = lex_pos(run);
      State was = state;
      if (*p == '.') {
        if (state != ST_NONE) {
          report_error("unexpected @ suffix");
          return false;
        }
        state = ST_AUTO;
        lex_set(run, p + 1);
      }
      unsigned reads = run.reads.varying, steady = run.reads.steady;
      expression(run, o.v);
      o.varies = run.reads.varying - reads != run.reads.steady - steady;
      if (!read_suffix(run, state)) return false;
      o.cls = isreloc(o.v) ? OC_REL : OC_ABS;
      lex_skipblanks(run);
      o.plain = nullptr;
      if (t.kind == T_NAME && state == ST_NONE && was == ST_NONE && t.s == p && o.v.sym &&
          !(o.v.sym->kind & (SK_TEXT | SK_ALIAS))) {
        const char *after = t.s + t.len;
        while (*after == ' ' || *after == '\t') after++;
        if (after == lex_pos(run) && *after != '(') o.plain = o.v.sym;
      }
      if (*lex_pos(run) == '(') {
        lex_set(run, lex_pos(run) + 1);
        Token r;
        next_token(run, r);
        uint8_t num;
        if (r.kind != T_REG) {
          report_error("syntax error");
          return false;
        }
        if (register_class(r.val, &num) > OC_GPRS || register_class(r.val, &num) < OC_GPR) {
          report_error("bad register");
          return false;
        }
        Token close;
        if (next_token(run, close) != ')') {
          report_error("syntax error");
          return false;
        }
        o.cls = OC_MEM;
        o.reg = num;
      }
    }
    lex_skipblanks(run);
    if (*lex_pos(run) != ',') return true;
    lex_set(run, lex_pos(run) + 1);
  }
}

// Whether the expression is a location of the current section (or, in an
// absolute section, an absolute address), so that a displacement is known.
bool in_current_section(const Operand &o) {
  if (o.cls == OC_ABS) return (asmrun().cursect->attr & SA_ABS) != 0;
  return o.cls == OC_REL && o.v.section != 0 && o.v.section == asmrun().cursect->number && o.v.marker != RM_ABS;
}

int64_t displacement(const Operand &o) { return (int64_t)o.v.value - (int64_t)here(); }

// The distance to a label not yet defined in this pass from where the
// branch stood in the pass that gave the label its value, were the branch
// of that length. A form fits when it takes this distance or the
// displacement: sizes that changed before the branch then reach it at once
// rather than one more branch each pass, and it stays short where the last
// pass's layout or this one lets it. In the pass that writes the output
// nothing moved, and the two are the same. (place: the branch's in the
// last pass, when known.)
int64_t reach(const Operand &o, unsigned length, const BranchPlace *place) {
  const Symbol *t = o.plain;
  if (place && t == place->target && defined_in_a_pass(t) && t->defpass != asmrun().pass.pass)
    return place_reach(*place, t->value, length);
  return displacement(o);
}

// The numbers a kind of one range takes as written in this form: a wider
// field of the row widens a 5-bit one, and a form that negates the value
// into its field takes the negated range.
OperandKind kind_bounds(const AsmForm &f, unsigned i) {
  uint8_t kind = f.kinds[i];
  OperandKind k = operand_kind(kind);
  if (kind == OK_U5) {
    unsigned w = IsaWidth(f.row->op[i]);
    if (w > 5 && w < 32) k.hi = ((int64_t)1 << w) - 1;
    if (w > 5) k.name = "a 6-bit field";
  }
  if ((f.flags & FF_NEG) && (kind == OK_S16 || kind == OK_HI16)) {
    int64_t lo = k.lo;
    k.lo = -k.hi;
    k.hi = -lo;
  }
  return k;
}

}  // namespace

// This module's part of the run's state.
struct EncodeState {
  // The least length of the branch being chosen (branch_floor); 0 outside
  // that choice.
  unsigned branchfloor = 0;
};
EncodeState *make_part(EncodeState *) { return new EncodeState(); }
void drop_part(EncodeState *s) { delete s; }

namespace {

inline EncodeState &my() { return *asmrun().encode; }

// Whether a branch operand takes a form of this range of displacements
// (wide: a long form, which takes a relocation item to what lies elsewhere).
inline bool branch_fits(const Operand &o, const OperandKind &range, bool wide, unsigned length, const BranchPlace *place) {
  if (length < my().branchfloor) return false;
  bool abs = o.cls == OC_ABS;
  if (wide && o.cls != OC_REL && !(abs && (asmrun().cursect->attr & SA_ABS))) return false;
  if (!in_current_section(o)) return wide;
  return in_kind_range(range, displacement(o)) || in_kind_range(range, reach(o, length, place));
}

// Whether operand i fits the form's kind there. Only a branch kind reads
// the location (its caller counts that read).
bool kind_fits(const AsmForm &f, unsigned i, const Operand *ops, State state, const BranchPlace *place) {
  const Operand &o = ops[i];
  const IsaRow &row = *f.row;
  int64_t val = o.v.value;
  bool abs = o.cls == OC_ABS;
  bool neg = f.flags & FF_NEG;   // the written value is negated into the field
  switch (f.kinds[i]) {
    case OK_GPR: return o.cls == OC_GPR || o.cls == OC_GPRS;
    case OK_RX: return o.cls == OC_GPRS;
    case OK_ARX: return o.cls == OC_GPR;
    case OK_GPRNZ: return (o.cls == OC_GPR || o.cls == OC_GPRS) && o.reg != 0;
    case OK_SAMEGPR: return (o.cls == OC_GPR || o.cls == OC_GPRS) && o.cls == ops[0].cls && o.reg == ops[0].reg;
    case OK_CRF: return o.cls == OC_CRF;
    case OK_FPR: return o.cls == OC_FPR;
    case OK_PC: return o.cls == OC_PC;
    // Each kind names its own row of the table: the ranges fold into the code.
    case OK_S16: return abs && (state != ST_NONE || in_kind_range(operand_kind(OK_S16), neg ? -val : val));
    case OK_U16: return abs && (state != ST_NONE || in_kind_range(operand_kind(OK_U16), val));
    case OK_HI16: return abs && (state != ST_NONE || in_kind_range(operand_kind(OK_HI16), neg ? -val : val));
    case OK_U5:
      if (row.op[i].kind == ISA_SHN || row.op[i].kind == ISA_SHB)
        return abs && IsaFits(row, i, IsaValue{o.v.value, 0});
      // 0 to 31, or the whole of a wider field (the 6-bit fields of 64-bit rotates)
      return abs && val >= operand_kind(OK_U5).lo &&
             (val <= operand_kind(OK_U5).hi || IsaFits(row, i, IsaValue{o.v.value, 0}));
    case OK_1TO32: return abs && in_kind_range(operand_kind(OK_1TO32), val);
    case OK_S5: return abs && in_kind_range(operand_kind(OK_S5), val);
    case OK_U7: return abs && in_kind_range(operand_kind(OK_U7), val);
    case OK_U8: return abs && in_kind_range(operand_kind(OK_U8), val);
    case OK_SPR: return abs && in_kind_range(operand_kind(OK_SPR), val);
    case OK_S20: return abs && in_kind_range(operand_kind(OK_S20), val);
    case OK_SCI8: return abs && IsaFits(row, i, IsaValue{o.v.value, 0});
    case OK_SCI8HI:
      return abs && in_kind_range(operand_kind(OK_SCI8HI), val) &&
             IsaFits(row, i, IsaValue{(int32_t)((uint32_t)val << 16), 0});
    case OK_ABS: return abs || o.cls == OC_REL;
    case OK_REL16:
      // The relocatable variant of a plain immediate: numbers were tried by
      // the form before it.
      if (row.op[i].kind == ISA_SIMM || row.op[i].kind == ISA_UIMM) return o.cls == OC_REL;
      return abs || o.cls == OC_REL;
    case OK_BR24: return branch_fits(o, operand_kind(OK_BR24), true, f.row->length, place);
    case OK_VBR24: return branch_fits(o, operand_kind(OK_VBR24), true, f.row->length, place);
    case OK_BR16: return branch_fits(o, operand_kind(OK_BR16), false, f.row->length, place);
    case OK_BR8: return branch_fits(o, operand_kind(OK_BR8), false, f.row->length, place);
    case OK_MEM: return o.cls == OC_MEM;
    case OK_MEM8: return o.cls == OC_MEM && !isreloc(o.v) && in_kind_range(operand_kind(OK_MEM8), val);
    case OK_SD4: {
      if (o.cls != OC_MEM || isreloc(o.v) || !in_short_set(o.reg)) return false;
      unsigned scale = (f.flags & FF_SD4X4) ? 4 : (f.flags & FF_SD4X2) ? 2 : 1;
      return val >= 0 && val < 16 * (int64_t)scale && val % scale == 0;
    }
    default: return false;
  }
}

// Whether a form of the mnemonic in this mode serves with these suffixes.
bool form_usable(const AsmForm *f, bool record, bool overflow) {
  if (record ? !(f->flags & FF_RC) : (f->flags & FF_RCONLY) != 0) return false;
  return !overflow || (f->flags & FF_OE);
}

// The length of the longest form of the mnemonic that takes a branch
// displacement.
unsigned longest_branch(FormSpan forms) {
  unsigned n = 0;
  for (const AsmForm *f = forms.first; f < forms.last; ++f)
    for (unsigned i = 0; i < MAX_OPERANDS && f->kinds[i]; ++i)
      if (is_branch_kind(f->kinds[i]) && f->row->length > n) n = f->row->length;
  return n;
}

// The first form of the mnemonic that takes the operands; *branch tells
// whether a form was tried with a branch displacement (which reads the
// location).
const AsmForm *choose_form(FormSpan forms, const Operand *ops, unsigned count, State state,
                           bool record, bool overflow, const BranchPlace *place, bool *branch) {
  *branch = false;
    for (const AsmForm *f = forms.first; f < forms.last; ++f) {
    if (!form_usable(f, record, overflow)) continue;
    unsigned i = 0;
    for (; i < count && i < MAX_OPERANDS && f->kinds[i]; ++i) {
      if (is_branch_kind(f->kinds[i])) *branch = true;
      if (!kind_fits(*f, i, ops, state, place)) break;
    }
    if (i < count) continue;
    if (i < MAX_OPERANDS && f->kinds[i]) continue;
    return f;
  }
  return nullptr;
}

// When no form fits only because a number is out of range: the number and
// the range of the form that misses it by the least, as the rest of the
// message; empty otherwise.
std::string range_miss(FormSpan forms, const Operand *ops, unsigned count, State state, bool record,
                       bool overflow) {
  std::string best;
  if (state != ST_NONE) return best;
  int64_t bestdist = 0;
  for (const AsmForm *f = forms.first; f < forms.last; ++f) {
    if (!form_usable(f, record, overflow)) continue;
    unsigned n = 0;
    while (n < MAX_OPERANDS && f->kinds[n]) ++n;
    if (n != count) continue;
    int missed = -1;
    OperandKind range{};
    bool other = false;
    for (unsigned i = 0; i < count && !other; ++i) {
      if (kind_fits(*f, i, ops, state, nullptr)) continue;
      OperandKind k = kind_bounds(*f, i);
      if (missed >= 0 || ops[i].cls != OC_ABS || !k.name) {
        other = true;
      } else {
        missed = (int)i;
        range = k;
      }
    }
    if (other || missed < 0) continue;
    int64_t v = ops[missed].v.value;
    int64_t dist = v < range.lo ? range.lo - v : v - range.hi;
    if (!best.empty() && dist >= bestdist) continue;
    bestdist = dist;
    best = std::to_string(v) + " does not fit " + range.name + " (" + std::to_string(range.lo) + ".." +
           std::to_string(range.hi) + ")";
  }
  return best;
}

const char *mnemonic_of(const AsmForm &f) { return mnemonic_names[f.mnemonic - 1]; }

bool named(const AsmForm &f, std::initializer_list<const char *> names) {
  const char *m = mnemonic_of(f);
  for (const char *n : names)
    if (strcmp(m, n) == 0) return true;
  return false;
}

// The 16-bit half that a suffix state selects from a value.
uint32_t half(uint32_t v, State s, bool highmnemonic) {
  if (s == ST_HA || (s == ST_AUTO && highmnemonic)) return ((v >> 16) + ((v >> 15) & 1)) & 0xFFFF;
  if (s == ST_H) return v >> 16;
  return v & 0xFFFF;
}

bool high_mnemonic(const AsmForm &f) {
  return named(f, {"addis", "e_add2is", "lis", "e_lis", "andis", "e_and2is", "oris", "e_or2is", "xoris"});
}

// The item of a relocatable 16-bit immediate or displacement. A split
// immediate of a VLE 32-bit form (bits 11 to 15 apart from bits 0 to 10) can
// take no plain halfword item: it needs a suffix state, and its low half is
// always the split item.
bool immediate_reloc(const AsmForm &f, const Operand &o, State state, bool split, InsnOut &out) {
  bool vle32 = f.flags & FF_VLE32;
  InsnReloc &r = out.reloc;
  r.value = o.v;
  r.low = false;
  r.sub = 0;
  bool bad = false;
  if (state == ST_NONE) {
    bad = o.v.marker == RM_LONG || split;
    r.kind = RK_HALF;
    r.low = true;
  } else if (named(f, {"lis", "e_lis"})) {
    r.kind = RK_EXT;
    if (state == ST_AUTO || state == ST_HA) r.sub = vle32 ? RS_VLEHA16 : RS_HA16;
    else if (state == ST_H) r.sub = vle32 ? RS_VLEHI16 : RS_HI16;
    else bad = true;
  } else if (named(f, {"addis", "e_add2is", "oris", "e_or2is"})) {
    r.kind = RK_EXT;
    r.sub = vle32 ? RS_VLESPLITHA : RS_HA16;
    bad = state != ST_AUTO && state != ST_HA;
  } else if (state == ST_AUTO || state == ST_L) {
    if (split) {
      r.kind = RK_EXT;
      r.sub = RS_VLESPLITLO;
    } else {
      r.kind = RK_LOWHALF;
      r.low = true;
    }
  } else {
    bad = true;
  }
  if (bad) {
    report_error("bad relocatable expression");
    return false;
  }
  out.hasreloc = true;
  return true;
}

// A relative branch: the displacement into the field, or an item when the
// target lies in another section or outside this file.
bool branch(const AsmForm &f, unsigned i, const Operand &o, IsaValue &val, InsnOut &out) {
  uint8_t kind = f.kinds[i];
  if (!in_current_section(o)) {
    out.hasreloc = true;
    out.reloc.kind = RK_EXTPC;
    out.reloc.sub = kind == OK_VBR24 ? RS_VLEBRANCH24 : RS_BRANCH24;
    out.reloc.low = false;
    out.reloc.value = o.v;
    out.reloc.value.value = (int32_t)(uint32_t)((uint32_t)o.v.value - (uint32_t)here());
    val.v = 0;
    return true;
  }
  int64_t d = displacement(o);
  if (d % branch_align(f, kind)) {
    report_error("value too large");
    return false;
  }
  val.v = (int32_t)d;
  return true;
}

// A displacement with its base register (kinds 140, 141, and 121 outside
// absolute branches, which takes base register 0).
bool displacement_operand(const AsmForm &f, unsigned i, const Operand &o, State state, IsaValue &val,
                          InsnOut &out) {
  const IsaOperand &op = f.row->op[i];
  val.base = o.cls == OC_MEM ? o.reg : 0;
  uint32_t v = (uint32_t)o.v.value;
  bool field16 = (op.kind == ISA_SIMM || op.kind == ISA_UIMM || op.kind == ISA_MEM) && IsaWidth(op) == 16 &&
                 op.scale <= 1;
  if (isreloc(o.v)) {
    if (!field16) {
      report_error("bad relocatable expression");
      return false;
    }
    if (!immediate_reloc(f, o, state, (f.flags & FF_VLE32) && op.nfield > 1, out)) return false;
    val.v = (int32_t)half(v, state, high_mnemonic(f));
    return true;
  }
  if (state != ST_NONE && field16) {
    val.v = (int32_t)half(v, state, high_mnemonic(f));
    return true;
  }
  int32_t d = o.v.value;
  if (op.kind == ISA_MEM || op.kind == ISA_MEMU) {
    if (op.scale > 1 && d % op.scale) {
      report_error("bad address alignment");
      return false;
    }
    if (!IsaFits(*f.row, i, IsaValue{d, val.base})) {
      report_error("value too large");
      return false;
    }
  } else if (d < -32768 || d > 32767) {
    report_error("value too large");
    return false;
  }
  val.v = d;
  return true;
}

bool encode_operand(const AsmForm &f, unsigned i, const Operand &o, State state, IsaValue &val, InsnOut &out) {
  const IsaRow &row = *f.row;
  uint8_t kind = f.kinds[i];
  switch (kind) {
    case OK_GPR: case OK_RX: case OK_ARX: case OK_GPRNZ: case OK_SAMEGPR: case OK_CRF: case OK_FPR:
      if (row.op[i].kind == ISA_CRF && IsaWidth(row.op[i]) == 2 && o.reg > 3) {
        report_error("bad register");
        return false;
      }
      val.v = o.reg;
      return true;
    case OK_PC:
      return true;
    case OK_SCI8HI:
      val.v = (int32_t)((uint32_t)o.v.value << 16);
      return true;
    case OK_S16:
    case OK_U16:
    case OK_HI16:
      val.v = state == ST_NONE ? o.v.value : (int32_t)half((uint32_t)o.v.value, state, high_mnemonic(f));
      return true;
    case OK_ABS:
      if (row.op[i].kind == ISA_SIMM && !isreloc(o.v)) {
        // The relocatable variant of e_li: a number here did not fit 20 bits.
        report_error("value too large");
        return false;
      }
      if (isreloc(o.v)) {
        out.hasreloc = true;
        out.reloc.kind = RK_EXT;
        out.reloc.sub = named(f, {"li", "la", "e_li"}) ? RS_VLELI20 : RS_ABSBRANCH26;
        out.reloc.low = false;
        out.reloc.value = o.v;
        val.v = 0;
        return true;
      }
      if (row.op[i].kind == ISA_BA && (o.v.value & 3)) {
        report_error("bad address alignment");
        return false;
      }
      val.v = o.v.value;
      return true;
    case OK_REL16:
      if (row.op[i].kind == ISA_BA) {   // absolute conditional branches
        if (isreloc(o.v)) {
          if (o.v.marker == RM_LONG) {
            report_error("bad relocatable expression");
            return false;
          }
          out.hasreloc = true;
          out.reloc = InsnReloc{RK_HALF, RS_NONE, true, o.v};
          // The field keeps the local part of the target beside AA and LK;
          // the linker adds the base to it.
          val.v = (int32_t)(int16_t)(o.v.value & 0xFFFC);
          return true;
        }
        if (o.v.value < -32768 || o.v.value > 32767) {
          report_error("value too large");
          return false;
        }
        if (o.v.value & 3) {
          report_error("bad address alignment");
          return false;
        }
        val.v = o.v.value;
        return true;
      }
      return displacement_operand(f, i, o, state, val, out);
    case OK_MEM:
    case OK_MEM8:
    case OK_SD4:
      if (kind != OK_MEM) {
        val.v = o.v.value;
        val.base = o.reg;
        return true;
      }
      return displacement_operand(f, i, o, state, val, out);
    case OK_BR24:
    case OK_VBR24:
    case OK_BR16:
    case OK_BR8:
      return branch(f, i, o, val, out);
    default:
      // Small immediates: the kind's range chose the form; the field of the
      // facts may be narrower (a 1-bit L, wrteei's E).
      val.v = o.v.value;
      if (!IsaFits(row, i, val)) {
        report_error("value too large");
        return false;
      }
      return true;
  }
}

// A 16-bit form is one halfword. A 32-bit form: an item of the whole
// instruction before it; an item of the low halfword between the halves.
void emit_instruction(const InsnOut &out) {
  if (asmrun().insn_watch) asmrun().insn_watch(out);
  if (!out.hasreloc) {
    emit_code(out.word, out.length == 2 ? 2 : 4);
    return;
  }
  if (out.length == 2) {
    emit_half(out.word);
    return;
  }
  const InsnReloc &r = out.reloc;
  if (out.hasreloc && !r.low) emit_reloc(r.kind, r.value, r.sub, 4);
  emit_half(out.word >> 16);
  if (out.hasreloc && r.low) emit_reloc(r.kind, r.value, r.sub, 2);
  emit_half(out.word & 0xFFFF);
}

}  // namespace

namespace {

// The first pass knows no label defined later: a conditional branch to one
// finds no form. When every form the mnemonic has in this mode for this many
// operands has one length, the instruction takes that room all the same, so
// the labels after it get their values at once and no pass is spent only on
// moving them. Where lengths differ the choice waits for a value.
unsigned forward_length(FormSpan forms, const Operand *ops, unsigned count, bool record, bool overflow) {
  bool forward = false;
  for (unsigned i = 0; i < count; ++i) {
    const Symbol *s = ops[i].v.sym;
    if (s && !(s->flags & SYM_DEFINED) && !defined_in_a_pass(s)) forward = true;
  }
  if (!forward) return 0;
  unsigned length = 0;
  for (const AsmForm *f = forms.first; f < forms.last; ++f) {
    if (!form_usable(f, record, overflow)) continue;
    unsigned n = 0;
    while (n < MAX_OPERANDS && f->kinds[n]) ++n;
    if (n != count) continue;
    if (length && f->row->length != length) return 0;
    length = f->row->length;
  }
  return length;
}

bool register_operand(uint8_t cls) {
  return cls == OC_GPR || cls == OC_GPRS || cls == OC_CRF || cls == OC_FPR || cls == OC_PC;
}

// The operand of a branch to a label named alone, besides registers;
// MAX_OPERANDS when the instruction has none such.
unsigned label_operand(const Operand *ops, unsigned count, State state) {
  if (state != ST_NONE) return MAX_OPERANDS;
  unsigned target = MAX_OPERANDS;
  for (unsigned i = 0; i < count; ++i) {
    if (register_operand(ops[i].cls)) continue;
    if (target != MAX_OPERANDS || ops[i].cls != OC_REL || !ops[i].plain) return MAX_OPERANDS;
    target = i;
  }
  return target;
}

// For the notes of a sizing pass: when the instruction is a branch to a
// label named alone, besides registers, the forms that could take it, in
// table order. Whether a register fits a form is the same in every pass; so
// only the target's displacement chooses among these.
void note_branch(FormSpan forms, const Operand *ops, unsigned count, State state, bool record,
                 bool overflow, BranchNote &n) {
  n.valid = false;
  n.count = 0;
  unsigned target = label_operand(ops, count, state);
  if (target == MAX_OPERANDS) return;
  for (const AsmForm *f = forms.first; f < forms.last; ++f) {
    if (!form_usable(f, record, overflow)) continue;
    unsigned i = 0;
    while (i < count && i < MAX_OPERANDS && f->kinds[i] && (i == target || kind_fits(*f, i, ops, state, nullptr)))
      ++i;
    if (i < count || (i < MAX_OPERANDS && f->kinds[i])) continue;
    uint8_t kind = f->kinds[target];
    if (!is_branch_kind(kind)) {
      // A relocatable operand fits another kind alike in every pass.
      if (kind_fits(*f, target, ops, state, nullptr)) return;
      continue;
    }
    if (n.count == sizeof n.forms / sizeof n.forms[0]) return;
    n.forms[n.count++] = {kind, (uint8_t)f->row->length, (uint8_t)branch_align(*f, kind)};
  }
  if (n.count == 0) return;
  n.target = ops[target].plain;
  n.valid = true;
}

// The rest of an instruction once its form is chosen (f: null when none
// fits; branch: a form was tried with a branch displacement): the notes of
// a sizing pass, the error, or the instruction built. After an error,
// *sizing is the room the instruction takes all the same in the first pass.
bool build_instruction(FormSpan forms, const AsmForm *f, const Operand *ops, unsigned count, State state,
                       bool record, bool overflow, bool branch, InsnOut &out, InsnNote &note, unsigned *sizing) {
  // Only an instruction that tried a branch displacement can be a branch
  // that the notes keep.
  if (branch && (plan_recording() || plan_trailing())) {
    note_branch(forms, ops, count, state, record, overflow, note.branch);
    note.branch.failed = !f;
  }
  // A relocatable operand (or offset) fits a form alike in every pass; a
  // number read from a symbol or the location may not.
  note.value_free = f && !branch && state != ST_AUTO;
  for (unsigned i = 0; i < count && note.value_free; ++i)
    if (ops[i].varies && !isreloc(ops[i].v)) note.value_free = false;
  if (!f) {
    if (asmrun().pass.pass == 0) *sizing = forward_length(forms, ops, count, record, overflow);
    std::string miss = asmrun().pass.pass ? range_miss(forms, ops, count, state, record, overflow) : std::string();
    if (miss.empty()) report_error("bad addressing mode");
    else report_error("bad addressing mode: %s", 0, miss.c_str());
    return false;
  }
  IsaValue vals[MAX_OPERANDS];
  for (unsigned i = 0; i < count; ++i)
    if (!encode_operand(*f, i, ops[i], state, vals[i], out)) {
      // A branch's only error here: a displacement to an odd place.
      if (is_branch_kind(f->kinds[i])) note.branch.failed = true;
      return false;
    }
  const IsaRow &row = *f->row;
  out.length = row.length;
  out.word = IsaEncode(row, vals, (record ? (unsigned)ISA_V_RC : 0u) | (overflow ? (unsigned)ISA_V_OE : 0u));
  return true;
}

}  // namespace

bool assemble_instruction(FormSpan forms, bool record, bool overflow, InsnOut &out, InsnNote &note,
                          unsigned *sizing) {
  Operand ops[MAX_OPERANDS];
  unsigned count = 0;
  State state = ST_NONE;
  out = InsnOut{};
  note = InsnNote{};
  *sizing = 0;
  if (!read_operands(asmrun(), ops, count, state)) return false;
  unsigned label = label_operand(ops, count, state);
  const Symbol *target = label < count ? ops[label].plain : nullptr;
  int32_t at = here();
  bool tried;
  const BranchPlace *was = target ? place_before(target) : nullptr;
  if (target) my().branchfloor = branch_floor(asmrun().pass.pass, longest_branch(forms), was);
  const AsmForm *f = choose_form(forms, ops, count, state, record, overflow, was, &tried);
  my().branchfloor = 0;
  // A form that a displacement chose or refused depends on the location.
  if (tried) asmrun().reads.varying++;
  bool branch = tried && target;
  bool counts = branch && asmrun().pass.pass > 0 && value_changes_count();
  if (counts && was && was->at != at) set_another();
  bool ok = build_instruction(forms, f, ops, count, state, record, overflow, tried, out, note, sizing);
  uint8_t length = ok ? out.length : (uint8_t)*sizing;
  // A branch of another length moved what follows it, also where padding
  // took the difference up before the next label.
  if (counts && was && was->length != length) set_another();
  if (branch) {
    const BranchNote &n = note.branch;
    bool known = n.valid && n.target == target;
    place_note(target, at, length, known ? n.forms : nullptr, known ? n.count : 0);
  }
  return ok;
}

bool encode_instruction(const Keyword *k, const char *word, size_t wordlen, InsnNote &note, InsnOut *done) {
  // The operation word may carry "." (record form) and before it "o"
  // (overflow form); the keyword names the mnemonic itself.
  size_t n = wordlen;
  bool record = n > k->namelen && word[n - 1] == '.';
  if (record) n--;
  bool overflow = n == k->namelen + 1 && tolower((unsigned char)word[n - 1]) == 'o';
  if (overflow) n--;
  if (n != k->namelen) {
    report_error("syntax error");
    asmrun().stmt.skiprest = true;
    return false;
  }
  leave_offset();
  InsnOut out;
  unsigned sizing;
  if (!assemble_instruction(forms_of((const MnemonicForms *)k->data, asmrun().pass.vle), record, overflow, out, note, &sizing)) {
    for (unsigned i = 0; i < sizing; i += 2) emit_half(0);   // the first pass stores nothing
    asmrun().stmt.skiprest = true;
    return false;
  }
  emit_instruction(out);
  if (done) *done = out;
  return true;
}

void replay_instruction(uint8_t length, uint32_t word) {
  InsnOut out{};
  out.length = length;
  out.word = word;
  emit_instruction(out);
}
