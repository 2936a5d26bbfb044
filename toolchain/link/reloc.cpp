// Applying relocation items, and moving the debug records.
//
// Every item's value is completed the same way: a base (the distance its
// section moved, or the final value of the symbol it names) plus the local
// value the object kept (the field, the high bytes of the item, or the
// addend of an extended kind).
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "isa.h"
#include "link.h"
#include "formats/objfmt.h"

namespace {

struct Item {
  const ObjFile *obj;
  const InSection *sect;   // the section holding the field
  uint8_t *field;          // in the output section's data
  uint32_t offset;         // of the field from the section's start
  uint8_t kind, sub;
  uint32_t ref, addend, high;
};

// What the value of the item being applied comes from, for messages: a
// section of the object, or a symbol and the output section it lies in.
struct Source {
  const std::string *name = nullptr;   // the section's or the symbol's name
  bool symbol = false;
  const OutSection *home = nullptr;   // where the value lies; null when absolute
  uint32_t start = 0;        // the section's or the symbol's final address
};

const Link *cur;
// The final symbol each symbol of the object being relocated names, by its
// place in the object's symbols: looked up once per symbol, not per item.
const std::vector<const OutSymbol *> *resolved;

std::string where(const Item &it) {
  return it.obj->name + ": " + it.sect->name + " at offset " + hex32(it.offset);
}

bool item_error(const Item &it, const std::string &what) {
  link_error(where(it) + ": " + what);
  return false;
}

// A number of a range in messages: "-0x8000", "0x7FFF".
std::string signedhex(int64_t v) {
  char buf[24];
  snprintf(buf, sizeof buf, "%s0x%llX", v < 0 ? "-" : "", (unsigned long long)(v < 0 ? -v : v));
  return buf;
}

// The field a value goes into: its description, its range and whether a
// section may be moved into that range (an absolute field, not a branch).
struct FieldInfo {
  std::string what;   // "signed 16-bit field of li"
  int64_t lo, hi;
  bool absolute = true;
};

FieldInfo operand_field(const IsaRow &row, const IsaOperand &op) {
  unsigned w = IsaWidth(op);
  int64_t smin = -(int64_t(1) << (w - 1)), smax = (int64_t(1) << (w - 1)) - 1, umax = (int64_t(1) << w) - 1;
  // VLE rows by their own names: e_add16i, not the Book E name it is shown as.
  std::string mnem = std::string(" field of ") + row.name;
  std::string bits = std::to_string(w) + "-bit";
  switch (op.kind) {
    case ISA_BD:
      return {"branch displacement" + mnem, smin * op.scale, smax * op.scale, false};
    case ISA_BA:
      return {"absolute branch target" + mnem, smin * op.scale, smax * op.scale, true};
    case ISA_UIMM:
    case ISA_MEMU:
      return {"unsigned " + bits + mnem, 0, umax * (op.scale ? op.scale : 1), true};
    default:
      return {"signed " + bits + mnem, smin, smax, true};
  }
}

// "value 0x000081D0 (.sconst+0x4, in section .sconst) does not fit the
// signed 16-bit field of li (-0x8000..0x7FFF)", and for a section placed out
// of reach of an absolute field, where it must go.
bool no_fit(const Item &it, uint32_t v, const Source &src, const FieldInfo &f) {
  std::string from;
  int32_t off = (int32_t)(v - src.start);
  std::string plus = off > 0 ? "+" + signedhex(off) : off < 0 ? signedhex(off) : "";
  if (src.symbol) from = *src.name + plus + (src.home ? ", in section " + src.home->name : ", absolute");
  else from = "section " + *src.name + plus;
  std::string msg = "value " + hex32(v) + " (" + from + ") does not fit the " + f.what + " (" +
                    signedhex(f.lo) + ".." + signedhex(f.hi) + ")";
  if (f.absolute && src.home && f.hi < 0x100000 && f.hi >= 0) {
    uint64_t end = (uint64_t)f.hi + 1;
    uint64_t into = (uint64_t)v - src.home->addr;
    std::string section = "section " + src.home->name + " (" + std::to_string(src.home->size) + " bytes)";
    // A section starts at 4 at the lowest (one at 0 would put an object at
    // the null pointer): a value further in than that is out of reach
    // wherever the section lies.
    if (v >= src.home->addr && into + 4 >= end) {
      msg += ": no placement of " + section + " brings its offset " + signedhex((int64_t)into) + " below " +
             signedhex((int64_t)end);
      if (src.home->name == ".sconst")
        msg += ": compile with tqppc -g-cm2 (const objects go to section .const, which may lie anywhere) or "
               "tqppc -g-cm4 (each function keeps its pool of addresses in its code)";
      else
        msg += ": load the address with lis and addi (@ha and @l) instead";
    } else {
      msg += ": place " + section + " below " + signedhex((int64_t)end) + " with -b " + src.home->name + "=ADDRESS";
    }
  } else if (!f.absolute) {
    msg += ": the target is out of reach of the branch";
  }
  return item_error(it, msg);
}

// Fields are stored in the section's byte order.
uint32_t getfield(const Item &it, unsigned n, int at = 0) {
  uint32_t v = 0;
  bool hilo = it.sect->attr & SA_HILO;
  if (hilo && n == 4) return get32(it.field + at);
  for (unsigned i = 0; i < n; i++) v |= (uint32_t)it.field[at + (int)i] << (hilo ? 8 * (n - 1 - i) : 8 * i);
  return v;
}

void setfield(const Item &it, unsigned n, uint32_t v) {
  bool hilo = it.sect->attr & SA_HILO;
  if (hilo && n == 4) return put32(it.field, v);
  for (unsigned i = 0; i < n; i++) it.field[i] = (uint8_t)(v >> (hilo ? 8 * (n - 1 - i) : 8 * i));
}

// The base of the item's reference: sections come first (1 to their count),
// then the object's symbols in record order.
bool base_of(const Item &it, uint32_t &base, const InSection *&refsect, Source &src) {
  const ObjFile &o = *it.obj;
  refsect = nullptr;
  src = Source{};
  if (it.ref >= 1 && it.ref <= o.sects.size()) {
    refsect = &o.sects[it.ref - 1];
    base = refsect->delta();
    src.name = &refsect->name;
    src.home = refsect->out >= 0 ? &cur->outs[(size_t)refsect->out] : nullptr;
    src.start = refsect->place;
    return true;
  }
  size_t k = it.ref - o.sects.size() - 1;
  if (it.ref == 0 || k >= o.syms.size()) return item_error(it, "reference number " + std::to_string(it.ref) + " out of range");
  const InSymbol &s = o.syms[k];
  src.name = &s.name;
  src.symbol = true;
  if (s.flags & SYM_DEFINED) {
    // Defined here: the addend counts from the symbol's own value.
    const InSection *in = s.section ? &o.sects[s.section - 1u] : nullptr;
    base = s.value + (in ? in->delta() : 0);
    if (in && in->out >= 0) src.home = &cur->outs[(size_t)in->out];
    src.start = base;
    return true;
  }
  const OutSymbol *f = (*resolved)[k];
  if (!f) return item_error(it, "symbol " + s.name + " not defined");
  base = f->value;
  if (f->section) src.home = &cur->outs[f->section - 1u];
  src.start = base;
  return true;
}

enum Want { W_BRANCH, W_ABS, W_IMM };

bool operand_wanted(const IsaOperand &op, Want w) {
  switch (w) {
    case W_BRANCH: return op.kind == ISA_BD;
    case W_ABS: return op.kind == ISA_BA;
    default: return (op.kind == ISA_SIMM || op.kind == ISA_UIMM) && IsaWidth(op) >= 16;
  }
}

// The row and operand of a relocated instruction, found through the shared
// encoding facts: the sub-kind says which mode to try first, the operand
// kind settles it (a conditional branch in VLE code carries the Book E
// branch sub-kind).
const IsaRow *find_operand(uint32_t word, bool vle, Want w, unsigned &opi) {
  for (int pass = 0; pass < 2; pass++, vle = !vle) {
    const IsaRow *row = IsaDecode(word, 4, vle, false, nullptr);
    if (!row) continue;
    for (unsigned i = 0; i < row->nop; i++)
      if (operand_wanted(row->op[i], w)) {
        opi = i;
        return row;
      }
  }
  return nullptr;
}

// Puts a value's raw bits into the operand's fields, leaving every other bit.
uint32_t insert(const IsaOperand &op, uint32_t word, uint32_t raw) {
  unsigned shift = IsaWidth(op);
  for (unsigned f = 0; f < op.nfield; f++) {
    const IsaField &fd = op.field[f];
    shift -= fd.width;
    uint32_t mask = (fd.width >= 32 ? 0xFFFFFFFFu : (1u << fd.width) - 1) << fd.pos;
    word = (word & ~mask) | (((raw >> shift) << fd.pos) & mask);
  }
  return word;
}

// An instruction field: a whole value (checked) or a 16-bit part (not).
bool patch_insn(const Item &it, bool vle, Want w, int64_t value, bool part, const Source &src) {
  uint32_t word = getfield(it, 4);
  unsigned opi = 0;
  const IsaRow *row = find_operand(word, vle, w, opi);
  if (!row) return item_error(it, "no instruction for this relocation item");
  const IsaOperand &op = row->op[opi];
  if (!part && (value < INT32_MIN || value > UINT32_MAX || !IsaFits(*row, opi, IsaValue{(int32_t)value, 0}))) {
    if (op.kind == ISA_BD || op.kind == ISA_BA) {
      if (value % op.scale) {
        std::string msg = std::string(op.kind == ISA_BA ? "branch target " : "branch displacement ") +
                          hex32((uint32_t)value) + " is not aligned";
        // VLE functions start on halfwords unless the generator aligns
        // them, and a Book E branch reaches only words.
        uint32_t target = (uint32_t)value + (op.kind == ISA_BD ? it.sect->place + it.offset : 0);
        if (src.symbol && op.scale == 4 && (target & 1) == 0)
          msg += ": " + *src.name + " lies at " + hex32(target) +
                 ", and a Book E branch reaches only a multiple of 4: compile VLE functions that Book E code "
                 "calls with tqppc -g-m, which starts each function on a multiple of 4";
        return item_error(it, msg);
      }
    }
    // A displacement is shown as the target it reaches.
    uint32_t shown = (uint32_t)value;
    if (op.kind == ISA_BD) shown += it.sect->place + it.offset;
    FieldInfo f = operand_field(*row, op);
    if (op.kind == ISA_BD) f.what += " (from " + hex32(it.sect->place + it.offset) + ")";
    return no_fit(it, shown, src, f);
  }
  uint32_t raw = (uint32_t)value;
  if (op.kind == ISA_BD || op.kind == ISA_BA) raw = (uint32_t)((int32_t)value / op.scale);
  setfield(it, 4, insert(op, word, raw));
  return true;
}

// The instruction whose low halfword a 16-bit item fills, and the operand
// there: a 16-bit immediate or displacement, or the target of an absolute
// conditional branch (bits 2 to 15, beside AA and LK). Code of the -vle
// section is read as VLE only; other code as Book E first, then as VLE.
const IsaRow *half_operand(const Item &it, unsigned &opi) {
  if (!(it.sect->attr & SA_CODE) || !(it.sect->attr & SA_HILO) || it.offset < 2 || (it.offset & 1)) return nullptr;
  uint32_t word = getfield(it, 4, -2);
  bool vle = it.sect->out >= 0 && cur->outs[(size_t)it.sect->out].name == cur->opt.vlesect;
  for (int pass = 0; pass < (vle ? 1 : 2); pass++, vle = !vle) {
    const IsaRow *row = IsaDecode(word, 4, vle, false, nullptr);
    if (!row) continue;
    for (unsigned i = 0; i < row->nop; i++) {
      const IsaOperand &op = row->op[i];
      if (op.nfield != 1) continue;
      bool low16 = op.field[0].pos == 0 && op.field[0].width == 16 &&
                   (op.kind == ISA_SIMM || op.kind == ISA_UIMM || op.kind == ISA_MEM);
      bool target = op.kind == ISA_BA && op.field[0].pos == 2 && op.field[0].width == 14;
      if (low16 || target) {
        opi = i;
        return row;
      }
    }
  }
  return nullptr;
}

// A 16-bit item: the field holds 16 bits of the local value, an offset in
// the referenced section when it lies there, else a small signed number.
// In an instruction its operand gives the range; a data halfword takes a
// signed or an unsigned value.
bool apply_half(const Item &it, uint32_t base, const InSection *refsect, const Source &src) {
  uint32_t f = getfield(it, 2);
  unsigned opi = 0;
  const IsaRow *row = half_operand(it, opi);
  bool target = row && row->op[opi].kind == ISA_BA;
  uint32_t bits = target ? f & 0xFFFC : f;
  uint32_t local = (refsect && bits <= refsect->size) ? bits : (uint32_t)(int32_t)(int16_t)bits;
  uint32_t v = base + local;
  FieldInfo fi{"16-bit field", -0x8000, 0xFFFF};
  if (row) fi = operand_field(*row, row->op[opi]);
  int64_t sv = (int64_t)(int32_t)v;
  bool fits = (sv >= fi.lo && sv <= fi.hi) || ((int64_t)v >= fi.lo && (int64_t)v <= fi.hi);
  if (!fits) return no_fit(it, v, src, fi);
  if (target && (v & 3))
    return item_error(it, "branch target " + hex32(v) + " is not aligned");
  setfield(it, 2, target ? (v & 0xFFFC) | (f & 3) : v);
  return true;
}

uint32_t ha(uint32_t v) { return ((v >> 16) + ((v >> 15) & 1)) & 0xFFFF; }

bool apply(const Item &it) {
  uint32_t base = 0;
  const InSection *refsect;
  Source src;
  if (!base_of(it, base, refsect, src)) return false;
  uint8_t k = it.kind & 0x0F;
  uint32_t v;
  switch (it.kind) {
    case RK_BYTE:
      // A byte cannot tell `low` from a short address: take the low 8 bits.
      setfield(it, 1, base + (uint32_t)(int8_t)getfield(it, 1));
      return true;
    case RK_HALF:
      return apply_half(it, base, refsect, src);
    case RK_HIGHBYTE:
    case RK_PAGEBYTE:
    case RK_PHIGHBYTE:
      v = base + (it.high << 8 | getfield(it, 1));
      setfield(it, 1, it.kind == RK_PAGEBYTE ? v >> 16 : v >> 8);
      return true;
    case RK_PAGEHALF:
    case RK_LOWHALF:
      v = base + (it.high << 16 | getfield(it, 2));
      setfield(it, 2, it.kind == RK_PAGEHALF ? v >> 16 : v);
      return true;
    case RK_WORD:
      setfield(it, 4, base + getfield(it, 4));
      return true;
    default: break;
  }
  if (k != 0x0F) return item_error(it, "unknown relocation kind " + hex32(it.kind));
  v = base + it.addend;
  if (it.kind == RK_EXTPC) {
    int64_t disp = (int32_t)(v - it.sect->delta());
    if (it.sub == RS_BRANCH24) return patch_insn(it, false, W_BRANCH, disp, false, src);
    if (it.sub == RS_VLEBRANCH24) return patch_insn(it, true, W_BRANCH, disp, false, src);
    return item_error(it, "unknown relocation sub-kind " + hex32(it.sub));
  }
  switch (it.sub) {
    case 0x00:
    case 0x01: setfield(it, 4, v); return true;
    case RS_ABSBRANCH26: return patch_insn(it, false, W_ABS, (int32_t)v, false, src);
    case RS_VLELI20: return patch_insn(it, true, W_IMM, (int32_t)v, false, src);
    case RS_HA16: return patch_insn(it, false, W_IMM, ha(v), true, src);
    case RS_HI16: return patch_insn(it, false, W_IMM, v >> 16, true, src);
    case RS_VLEHA16:
    case RS_VLESPLITHA: return patch_insn(it, true, W_IMM, ha(v), true, src);
    case RS_VLEHI16: return patch_insn(it, true, W_IMM, v >> 16, true, src);
    case RS_VLESPLITLO: return patch_insn(it, true, W_IMM, v & 0xFFFF, true, src);
    default: return item_error(it, "unknown relocation sub-kind " + hex32(it.sub));
  }
}

// Walks one section's relocation stream.
bool relocate(const ObjFile &obj, const InSection &s, OutSection &out) {
  const uint8_t *p = obj.bytes.data + s.reloff, *end = p + s.relsize;
  uint32_t chunk = s.place - out.addr;   // where the section's bytes lie in the output data
  uint64_t addr = 0;
  Item it{&obj, &s, nullptr, 0, 0, 0, 0, 0, 0};
  auto need = [&](size_t n) {
    if ((size_t)(end - p) >= n) return true;
    link_error(obj.name + ": " + s.name + ": truncated relocation stream");
    return false;
  };
  while (p < end) {
    uint8_t b = *p++;
    if (b < 0x40) {
      addr += b;
      continue;
    }
    if (b < 0x80) {
      if (!need(1)) return false;
      addr += (uint32_t)(b & 0x3F) * 256 + *p++;
      continue;
    }
    it.kind = b & 0x1F;
    unsigned refbytes = (b & RELOC_WIDEREF) ? 2 : 1;
    if (!need(refbytes)) return false;
    it.ref = refbytes == 2 ? (uint32_t)p[0] << 8 | p[1] : p[0];
    p += refbytes;
    it.sub = 0;
    it.addend = 0;
    it.high = 0;
    if ((it.kind & 0x0F) == 0x0F) {
      if (!need(1)) return false;
      it.sub = *p++;
      if (it.sub) {
        if (!need(4)) return false;
        it.addend = get32(p);
        p += 4;
      }
    } else if ((it.kind & 0x0F) >= 4 && (it.kind & 0x0F) <= 11) {
      unsigned n = (it.kind & 1) ? 2 : 3;
      if (!need(n)) return false;
      for (unsigned i = 0; i < n; i++) it.high = it.high << 8 | *p++;
    }
    unsigned size = reloc_field_size(it.kind);
    it.offset = (uint32_t)addr;
    if (addr + size > s.size) {
      it.offset = (uint32_t)addr;
      return item_error(it, "relocation item outside the section");
    }
    it.field = out.data + chunk + addr;
    if (!apply(it)) return false;
    addr += size;
  }
  return true;
}

}  // namespace

bool apply_relocations(Link &l) {
  cur = &l;
  std::unordered_map<std::string_view, const OutSymbol *> byname;
  byname.reserve(l.syms.size());
  for (const OutSymbol &s : l.syms) byname.emplace(s.name, &s);
  for (OutSection &o : l.outs) {
    if (o.attr & SA_BSS) continue;
    for (auto [k, i] : o.chunks) {
      const ObjFile &obj = l.objs[(size_t)k];
      const InSection &s = obj.sects[(size_t)i];
      if (s.size) memcpy(o.data + (s.place - o.addr), obj.bytes.data + s.dataoff, s.size);
    }
  }
  std::vector<const OutSymbol *> names;
  for (const ObjFile &obj : l.objs) {
    names.assign(obj.syms.size(), nullptr);
    for (size_t k = 0; k < obj.syms.size(); k++)
      if (!(obj.syms[k].flags & SYM_DEFINED)) {
        auto f = byname.find(obj.syms[k].name);
        if (f != byname.end()) names[k] = f->second;
      }
    resolved = &names;
    for (const InSection &s : obj.sects)
      if (!(s.attr & SA_BSS) && s.relsize && !relocate(obj, s, l.outs[(size_t)s.out])) return false;
  }
  resolved = nullptr;
  return true;
}

namespace {

// The final address and section of a debug record of an object; false when
// an option record has no word in .debug to take its address from.
bool final_place(const Link &l, const ObjFile &obj, const uint8_t *r, uint32_t &addr, uint8_t &section) {
  addr = get32(r);
  section = r[5];
  if (!section) return true;
  const InSection &s = obj.sects[section - 1u];
  addr += s.delta();
  section = (uint8_t)(s.out + 1);
  const OutSection &o = l.outs[(size_t)s.out];
  // An option record stands on the word that points at its file's
  // attribute map; the debugger reads the map at the record's address.
  if (r[4] == DK_OPT && o.name == ".debug") {
    if ((uint64_t)addr - o.addr + 4 > ((o.attr & SA_BSS) ? 0 : o.size)) return false;
    addr = get32(o.data + (addr - o.addr));
  }
  return true;
}

}  // namespace

// Only an option record can fail to move: those are checked before the
// linked file is written.
bool check_debug_records(const Link &l) {
  for (const ObjFile &obj : l.objs)
    for (uint32_t at : obj.options) {
      const uint8_t *r = obj.bytes.data + at;
      uint32_t addr;
      uint8_t section;
      if (!final_place(l, obj, r, addr, section)) {
        link_error(obj.name + ": option record \"" + std::string((const char *)r + 7, r[6]) +
                   "\" has no word in .debug");
        return false;
      }
    }
  return true;
}

size_t move_debug_record(const Link &l, const ObjFile &obj, const uint8_t *r, uint8_t *out) {
  if (r[4] == DK_CALL) return 0;   // linker input only
  size_t len = OBJ_DEBUG_FIXED + r[6];
  uint32_t addr;
  uint8_t section;
  final_place(l, obj, r, addr, section);
  memcpy(out, r, len);
  put32(out, addr);
  out[5] = section;
  return len;
}
