// Access to the generated encoding tables: lookup by name and by instruction
// word, field extraction and insertion.
#include "isa.h"

#include <cstring>

#include "isa_tables.h"

namespace {

// Fields of rlwinm/rlwimi that the simplified rotate mnemonics fill.
constexpr unsigned SH_POS = 11, MB_POS = 6, ME_POS = 1;

// Shifting a 32-bit value by 32 is undefined, so full width takes its own branch. ones(5) is 0x1F
// and ones(0) is 0.
uint32_t ones(unsigned width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// Flipping the sign bit and subtracting it again carries it upward: 0xFFFE at width 16 becomes
// 0x7FFE - 0x8000 = -2. Bits of v above width must already be clear.
int32_t signext(uint32_t v, unsigned width) {
  if (width == 0 || width >= 32) return (int32_t)v;
  uint32_t sign = 1u << (width - 1);
  return (int32_t)((v ^ sign) - sign);
}

// Pieces are joined most significant first, so a value split 5 + 11 has its first piece shifted
// left by 11. The result is unsigned and unscaled.
uint32_t getraw(const IsaOperand &op, uint32_t word) {
  uint32_t v = 0;
  for (unsigned i = 0; i < op.nfield; ++i)
    v = (v << op.field[i].width) | ((word >> op.field[i].pos) & ones(op.field[i].width));
  return v;
}

// Inverse of getraw: the last piece takes the low bits, then v moves down for the piece before it.
// Bits too high for the fields are dropped silently.
uint32_t putraw(const IsaOperand &op, uint32_t word, uint32_t v) {
  for (unsigned i = op.nfield; i-- > 0;) {
    const IsaField &f = op.field[i];
    word = (word & ~(ones(f.width) << f.pos)) | ((v & ones(f.width)) << f.pos);
    v >>= f.width;
  }
  // The copies reread the value from the finished fields, so this loop has to follow the one
  // above.
  for (unsigned i = 0; i < op.ncopy; ++i) {
    const IsaField &f = op.copy[i];
    word = (word & ~(ones(f.width) << f.pos)) | ((getraw(op, word) & ones(f.width)) << f.pos);
  }
  return word;
}

uint32_t putfield(uint32_t word, unsigned pos, unsigned width, uint32_t v) {
  return (word & ~(ones(width) << pos)) | ((v & ones(width)) << pos);
}

// Subtracting simplified mnemonics (subi, subic ...) write the immediate negated.
bool negated(const IsaRow &row, const IsaOperand &op) {
  // Extraction, range test and encoding ask this same question, which keeps their signs in step.
  return (row.flags & ISA_F_NEG) && (op.kind == ISA_SIMM || op.kind == ISA_UIMM || op.kind == ISA_SCI8);
}

bool isbase(unsigned kind) { return kind == ISA_MEM || kind == ISA_MEMU || kind == ISA_MEMSD4; }

// SCI8: the value of (UI8, SCL, F), and the inverse when the value has one.
uint32_t sci8value(uint32_t raw) {
  uint32_t ui8 = raw & 0xFF, scl = (raw >> 8) & 3, f = (raw >> 10) & 1;
  uint32_t v = ui8 << (8 * scl);
  // With F set the three other bytes become ones: raw 0x5FE has UI8 0xFE, SCL 1 and F 1, giving
  // 0xFFFFFEFF.
  if (f) v |= ~(0xFFu << (8 * scl));
  return v;
}

bool sci8raw(uint32_t v, uint32_t *raw) {
  // Several encodings can give one value, and the lowest SCL wins, with F clear tried first: 0
  // gives raw 0 and -1 gives 0x4FF. A value such as 0x101 has none, and *raw is then left
  // untouched.
  for (uint32_t scl = 0; scl < 4; ++scl) {
    uint32_t ui8 = (v >> (8 * scl)) & 0xFF;
    for (uint32_t f = 0; f < 2; ++f) {
      uint32_t r = ui8 | scl << 8 | f << 10;
      if (sci8value(r) == v) {
        *raw = r;
        return true;
      }
    }
  }
  return false;
}

// SH, MB, ME of a simplified rotate from its n and b.
void convfields(unsigned conv, int32_t n, int32_t b, uint32_t *sh, uint32_t *mb, uint32_t *me) {
  // Extracting n = 8 bits from b = 16 gives SH 24, MB 24, ME 31. The masks after the switch fold a
  // 32 back to 0, as for a right shift by n = 0. IsaExtract holds the inverse of these formulas,
  // so a change here needs one there.
  switch (conv) {
    case ISA_CONV_SLWI: *sh = n; *mb = 0; *me = 31 - n; break;
    case ISA_CONV_SRWI: *sh = 32 - n; *mb = n; *me = 31; break;
    case ISA_CONV_CLRLWI: *sh = 0; *mb = n; *me = 31; break;
    case ISA_CONV_CLRRWI: *sh = 0; *mb = 0; *me = 31 - n; break;
    case ISA_CONV_ROTRWI: *sh = 32 - n; *mb = 0; *me = 31; break;
    case ISA_CONV_EXTLWI: *sh = b; *mb = 0; *me = n - 1; break;
    case ISA_CONV_EXTRWI: *sh = b + n; *mb = 32 - n; *me = 31; break;
    case ISA_CONV_INSLWI: *sh = 32 - b; *mb = b; *me = b + n - 1; break;
    case ISA_CONV_INSRWI: *sh = 32 - (b + n); *mb = b; *me = b + n - 1; break;
    case ISA_CONV_CLRLSLWI: *sh = n; *mb = b - n; *me = 31 - n; break;
    default: *sh = *mb = *me = 0; break;
  }
  *sh &= 31;
  *mb &= 31;
  *me &= 31;
}

// Every bit an operand of the row writes.
uint32_t operandbits(const IsaRow &row) {
  uint32_t bits = 0;
  for (unsigned i = 0; i < row.nop; ++i) {
    const IsaOperand &op = row.op[i];
    for (unsigned k = 0; k < op.nfield; ++k) bits |= ones(op.field[k].width) << op.field[k].pos;
    for (unsigned k = 0; k < op.ncopy; ++k) bits |= ones(op.copy[k].width) << op.copy[k].pos;
    if (isbase(op.kind)) bits |= ones(op.kind == ISA_MEMSD4 ? 4 : 5) << op.basepos;
  }
  // These must be the same bits that IsaEncode writes for a converted row, because IsaMatches
  // compares nothing outside them. The 63 at bit 5 covers the six-bit ME, both its parts.
  if (row.conv == ISA_CONV_SLDI) bits |= 31u << SH_POS | 1u << 1 | 63u << 5;
  else if (row.conv) bits |= 31u << SH_POS | 31u << MB_POS | 31u << ME_POS;
  return bits;
}

}  // namespace

const IsaRow *IsaRows() { return isa_table; }
size_t IsaRowCount() { return isa_table_count; }

int IsaArxToGpr(unsigned code) { return code < 16 ? (int)code + 8 : -1; }
int IsaGprToArx(unsigned gpr) { return gpr >= 8 && gpr < 24 ? (int)gpr - 8 : -1; }

// Copies are not counted, as they repeat the value. The sum sets the sign bit in IsaExtract and
// the limits in IsaFits.
unsigned IsaWidth(const IsaOperand &op) {
  unsigned w = 0;
  for (unsigned i = 0; i < op.nfield; ++i) w += op.field[i].width;
  return w;
}

const char *IsaKindName(unsigned kind) {
  // Indexed by IsaKind, so the names must stay in the order of the enum.
  static const char *const names[ISA_KINDS] = {
      "none", "gpr", "gpr0", "rx",  "arx", "fpr",  "crf",  "crb",    "simm", "uimm",
      "uimm1", "spr", "sci8", "bd", "ba",  "mem",  "memu", "memsd4", "shn",  "shb"};
  return kind < ISA_KINDS ? names[kind] : "?";
}

size_t IsaFind(std::string_view name, bool byas, uint32_t *rows, size_t max) {
  size_t lo = 0, hi = isa_name_count;
  auto less = [&](const IsaNameRef &r) {
    if (r.byas != (byas ? 1 : 0)) return r.byas < (byas ? 1 : 0);
    return std::string_view(r.name) < name;
  };
  // Binary search for the first entry not below the key. It needs isa_names sorted by byas first,
  // then by name in byte order, which also puts equal names side by side for the scan below.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (less(isa_names[mid])) lo = mid + 1; else hi = mid;
  }
  // n goes on counting after rows is full, so the result can exceed max and a caller must not read
  // that many entries unchecked.
  size_t n = 0;
  for (size_t i = lo; i < isa_name_count && isa_names[i].byas == (byas ? 1 : 0) &&
                      name == isa_names[i].name; ++i, ++n)
    if (n < max) rows[n] = isa_names[i].row;
  return n;
}

IsaValue IsaExtract(const IsaRow &row, unsigned opindex, uint32_t word) {
  IsaValue out;
  if (opindex >= row.nop) return out;
  const IsaOperand &op = row.op[opindex];
  uint32_t raw = getraw(op, word);
  unsigned width = IsaWidth(op);
  switch (op.kind) {
    case ISA_RX: out.v = IsaRxToGpr(raw); break;
    case ISA_ARX: out.v = IsaArxToGpr(raw); break;
    case ISA_SIMM: out.v = signext(raw, width); break;
    case ISA_UIMM1: out.v = (int32_t)raw + 1; break;
    case ISA_SCI8: out.v = (int32_t)sci8value(raw); break;
    case ISA_BD:
    case ISA_BA: out.v = signext(raw, width) * op.scale; break;
    case ISA_MEM:
      out.v = signext(raw, width) * op.scale;
      out.base = (word >> op.basepos) & 31;
      break;
    case ISA_MEMU:
      out.v = (int32_t)raw * op.scale;
      out.base = (word >> op.basepos) & 31;
      break;
    case ISA_MEMSD4:
      out.v = (int32_t)raw * op.scale;
      out.base = (uint8_t)IsaRxToGpr((word >> op.basepos) & 15);
      break;
    case ISA_SHN:
    case ISA_SHB: {
      // Works n and b back out of the rotate fields. For EXTRWI, SH 24 and MB 24 give n = 8 and b
      // = 16; the & 31 restores b when b + n was 32 and had been stored as 0. An insert whose ME
      // lies below MB yields n of 0 or less, which IsaFits refuses.
      int32_t sh = (word >> SH_POS) & 31, mb = (word >> MB_POS) & 31, me = (word >> ME_POS) & 31;
      int32_t n = 0, b = 0;
      switch (row.conv) {
        case ISA_CONV_SLDI: n = (int32_t)((word >> 1 & 1) << 5 | sh); break;
        case ISA_CONV_SLWI: n = sh; break;
        case ISA_CONV_SRWI: case ISA_CONV_CLRLWI: n = mb; break;
        case ISA_CONV_CLRRWI: n = 31 - me; break;
        case ISA_CONV_ROTRWI: n = (32 - sh) & 31; break;
        case ISA_CONV_EXTLWI: n = me + 1; b = sh; break;
        case ISA_CONV_EXTRWI: n = 32 - mb; b = (sh - n) & 31; break;
        case ISA_CONV_INSLWI: case ISA_CONV_INSRWI: b = mb; n = me - mb + 1; break;
        case ISA_CONV_CLRLSLWI: n = sh; b = mb + n; break;
      }
      out.v = op.kind == ISA_SHN ? n : b;
      break;
    }
    default: out.v = (int32_t)raw; break;
  }
  // Negated as unsigned, since negating the smallest int32_t would overflow.
  if (negated(row, op)) out.v = (int32_t)(0u - (uint32_t)out.v);
  return out;
}

bool IsaFits(const IsaRow &row, unsigned opindex, const IsaValue &value) {
  if (opindex >= row.nop) return false;
  const IsaOperand &op = row.op[opindex];
  unsigned width = IsaWidth(op);
  // 64 bits wide so that the negated smallest int32_t still has a value to compare.
  int64_t v = negated(row, op) ? -(int64_t)value.v : value.v;
  // Width 16 gives -32768..32767 signed and 0..65535 unsigned. Width 0 leaves the signed range
  // empty (0..-1).
  int64_t umax = (int64_t)ones(width), smin = width ? -(int64_t(1) << (width - 1)) : 0, smax = -smin - 1;
  auto scaled = [&](bool sign) {
    // The zero test must come first, or the remainder would divide by zero. With scale 8 and an
    // unsigned 5-bit field, 248 fits, while 252 and 256 do not.
    if (op.scale == 0 || v % op.scale) return false;
    int64_t q = v / op.scale;
    return sign ? q >= smin && q <= smax : q >= 0 && q <= umax;
  };
  switch (op.kind) {
    case ISA_RX: return v >= 0 && v < 32 && IsaGprToRx((unsigned)v) >= 0;
    case ISA_ARX: return v >= 8 && v < 24;
    case ISA_SIMM: return v >= smin && v <= smax;
    case ISA_UIMM1: return v >= 1 && v <= umax + 1;
    case ISA_SCI8: {
      uint32_t raw;
      return sci8raw((uint32_t)v, &raw);
    }
    case ISA_BD:
    case ISA_BA: return scaled(true);
    case ISA_MEM: return value.base < 32 && scaled(true);
    case ISA_MEMU: return value.base < 32 && scaled(false);
    case ISA_MEMSD4: return IsaGprToRx(value.base) >= 0 && scaled(false);
    case ISA_SHN:
      if (row.conv == ISA_CONV_SLDI) return v >= 0 && v <= 63;
      // Relies on the four extract and insert conversions being neighbours in IsaConv. Their ME is
      // computed from n - 1, so a count of 0 has no encoding.
      if (row.conv >= ISA_CONV_EXTLWI && row.conv <= ISA_CONV_INSRWI) return v >= 1 && v <= 32;
      return v >= 0 && v <= 31;
    case ISA_SHB: return v >= 0 && v <= 31;
    default: return v >= 0 && v <= umax;
  }
}

uint32_t IsaEncode(const IsaRow &row, const IsaValue *values, unsigned variant) {
  uint32_t word = row.match;
  if ((variant & ISA_V_RC) && row.rcbit != 0xFF) word |= 1u << row.rcbit;
  if ((variant & ISA_V_OE) && row.oebit != 0xFF) word |= 1u << row.oebit;
  int32_t n = 0, b = 0;
  for (unsigned i = 0; i < row.nop; ++i) {
    const IsaOperand &op = row.op[i];
    uint32_t v = (uint32_t)values[i].v;
    if (negated(row, op)) v = 0u - v;
    switch (op.kind) {
      case ISA_RX: v = (uint32_t)IsaGprToRx(v); break;
      case ISA_ARX: v = (uint32_t)IsaGprToArx(v); break;
      case ISA_UIMM1: v -= 1; break;
      case ISA_SCI8:
        // sci8raw writes v only on success, so a value without an encoding goes in as 0.
        if (!sci8raw(v, &v)) v = 0;
        break;
      case ISA_BD:
      case ISA_BA:
      case ISA_MEM:
      case ISA_MEMU:
      // Divides the signed original: -8 at scale 4 becomes -2, and putraw keeps its low bits.
      case ISA_MEMSD4: v = (uint32_t)(values[i].v / (op.scale ? op.scale : 1)); break;
      // n and b are only collected here, because a single rotate field can depend on both. They
      // are written after the loop.
      case ISA_SHN: n = values[i].v; continue;
      case ISA_SHB: b = values[i].v; continue;
      default: break;
    }
    word = putraw(op, word, v);
    if (op.kind == ISA_MEMSD4) word = putfield(word, op.basepos, 4, (uint32_t)IsaGprToRx(values[i].base));
    else if (isbase(op.kind)) word = putfield(word, op.basepos, 5, values[i].base);
  }
  if (row.conv == ISA_CONV_SLDI) {
    // 6-bit SH split as sh5 at bit 1; 6-bit ME stored as me5 at bit 5, me0-4 at 6.
    uint32_t sh = (uint32_t)n & 63, me = (uint32_t)(63 - n) & 63;
    // For n = 40, SH is 40 (low part 8, high bit 1) and ME is 23 (low part 23, high bit 0).
    word = putfield(word, SH_POS, 5, sh & 31);
    word = putfield(word, 1, 1, sh >> 5);
    word = putfield(word, 6, 5, me & 31);
    word = putfield(word, 5, 1, me >> 5);
  } else if (row.conv) {
    uint32_t sh, mb, me;
    convfields(row.conv, n, b, &sh, &mb, &me);
    word = putfield(word, SH_POS, 5, sh);
    word = putfield(word, MB_POS, 5, mb);
    word = putfield(word, ME_POS, 5, me);
  }
  return word;
}

bool IsaMatches(const IsaRow &row, uint32_t word, unsigned *variant) {
  uint32_t vbits = 0;
  unsigned var = 0;
  if (row.rcbit != 0xFF) vbits |= 1u << row.rcbit;
  if (row.oebit != 0xFF) vbits |= 1u << row.oebit;
  // The mask includes the record and overflow bits, which match holds clear, so they are taken out
  // of the comparison to let either form through.
  if ((word & row.mask & ~vbits) != row.match) return false;
  if (row.rcbit != 0xFF && (word >> row.rcbit & 1)) var |= ISA_V_RC;
  if (row.oebit != 0xFF && (word >> row.oebit & 1)) var |= ISA_V_OE;
  bool related = row.conv != ISA_CONV_NONE;
  for (unsigned i = 0; i < row.nop && !related; ++i) related = row.op[i].ncopy > 0;
  if (related) {
    // Copies must agree and converted fields must come from some n and b.
    IsaValue vals[5];
    for (unsigned i = 0; i < row.nop; ++i) {
      vals[i] = IsaExtract(row, i, word);
      // IsaEncode checks no ranges, so values that do not fit must be turned away before the
      // re-encoding.
      if (!IsaFits(row, i, vals[i])) return false;
    }
    uint32_t bits = operandbits(row);
    // A right shift by 4 needs SH 28, MB 4, ME 31. With SH 27 the extracted n is still 4,
    // re-encoding gives SH 28, and the word is refused. A register copy that differs from its
    // original fails the same way.
    if ((IsaEncode(row, vals, var) & bits) != (word & bits)) return false;
  }
  if (variant) *variant = var;
  return true;
}

const IsaRow *IsaDecode(uint32_t word, unsigned length, bool vle, bool aliases, unsigned *variant) {
  // Buckets 0-63 go by the top six bits of a 32-bit word, 64-127 by the top six of a 16-bit one.
  // The loop reads the start of the next bucket too, so isa_bucket_start needs an entry past the
  // last.
  unsigned bucket = length == 2 ? 64 + ((word >> 10) & 63) : (word >> 26);
  if (length == 2) word &= 0xFFFF;
  const IsaRow *plain = nullptr;
  unsigned plainvar = 0;
  for (uint32_t i = isa_bucket_start[bucket]; i < isa_bucket_start[bucket + 1]; ++i) {
    const IsaRow &row = isa_table[isa_bucket_rows[i]];
    if (row.length != length) continue;
    if (!(row.flags & (vle ? ISA_F_VLE : ISA_F_BOOKE))) continue;
    bool alias = row.flags & ISA_F_ALIAS;
    if (alias && !aliases) continue;
    // Only the first fitting plain row is kept. With aliases on, the search continues, since a
    // fitting alias later in the bucket takes precedence over it.
    if (!alias && plain) continue;
    unsigned var = 0;
    if (!IsaMatches(row, word, &var)) continue;
    if (alias) {
      if (variant) *variant = var;
      return &row;
    }
    plain = &row;
    plainvar = var;
    if (!aliases) break;
  }
  // When nothing fits, *variant keeps its old value.
  if (plain && variant) *variant = plainvar;
  return plain;
}
