// The template generators: entries built at run time where a fixed text
// cannot say it (bit fields, constants of any size, block copies, single
// precision on the SPE unit, logical operations with constants).
#include <cstring>
#include <string>

#include "gen.h"


// This module's part of the run's state: the entry a generator builds and
// its text, the node being generated, and its operands' registers whose
// values its text reads for the last time (see generate).
struct GensPart {
  TemplateEntry built = {0, 0, TE_EXTRA, 0, nullptr};
  std::string text;
  const ExprNode *current = nullptr;
  RegSet spent;
};
GensPart *make_part(GensPart *) { return new GensPart(); }
void drop_part(GensPart *p) { delete p; }

namespace {

inline GensPart &my() { return *genrun().genspart; }

const TemplateEntry *result(void) {
  my().built.text = my().text.c_str();
  return &my().built;
}

std::string sdec(int32_t v) { return numtext(v, -10); }
std::string udec(uint32_t v) { return numtext((int32_t)v, 10); }
std::string u16(uint32_t v) { return shorttext((int32_t)v, 10); }
std::string s16(int32_t v) { return shorttext(v, -10); }

uint32_t offsetof_(uint32_t type) { return type >> TW_OFFSHIFT & 63; }
uint32_t widthof(uint32_t type) { return type >> TW_WIDTHSHIFT & 63; }

bool singlebit(uint32_t v) { return v && !(v & (v - 1)); }
int bitnumber(uint32_t v) { return 31 - __builtin_ctz(v); }

// The field constant: R's constant moved into the field and masked.
uint32_t fieldvalue(uint32_t type, uint32_t c) {
  if (widthof(type) >= 32) return c;
  return (c << (offsetof_(type) & 31)) & fieldmask(type);
}

// Generator 1: a constant into a bit field in memory.
bool gen1(ExprNode *node, RegSet &free) {
  ExprNode *L = node->left, *R = node->right;
  uint32_t t = L->loc.type, o = offsetof_(t), w = widthof(t), mask = fieldmask(t);
  uint32_t v = fieldvalue(t, (uint32_t)R->loc.value);
  my().text = "MLr0,L;";
  if (w >= 32) {
    if (v < 0x8000) my().text = " li r0," + u16(v);
    else my().text = " lis r0," + u16(v >> 16) + "; ori r0," + u16(v);
  } else if (vlecode() && w == 1) {
    my().text += std::string((uint32_t)R->loc.value & 1 ? " bset" : " bclr") + "i r0," + sdec(31 - (int32_t)o);
  } else if (v == mask && (o >= 16 || o + w <= 16)) {
    my().text += o < 16 ? "N3i r0," + u16(v) : "N3is r0," + u16(v >> 16);
  } else if (v == 0 && vlecode() && isbytefield(~mask)) {
    my().text += "N1i r0," + udec(~mask);
  } else if (v == 0 && o + w < (vlecode() ? 20u : 16u)) {
    R->loc.value = (int32_t)~mask;
    if (!forcereg(R, free)) return false;
    my().text = "MLr0,L;N1 r0,R";
  } else {
    R->loc.value = (int32_t)((uint32_t)R->loc.value & (mask >> o));
    if (!forcereg(R, free)) return false;
    my().text = "MLr0,L; insrwi r0,R," + s16((int32_t)w) + "," + s16((int32_t)(32 - o - w));
  }
  my().text += ";CLr0,L";
  return true;
}

// Generators 2 and 3: a register into a bit field, a bit field into a register.
void gen2(ExprNode *node) {
  uint32_t t = node->left->loc.type, o = offsetof_(t), w = widthof(t);
  if (w >= 32) my().text = "CLR,L";
  else my().text = "MLr0,L; insrwi r0,R," + s16((int32_t)w) + "," + s16((int32_t)(32 - o - w)) + ";CLr0,L";
}

void gen3(ExprNode *node) {
  uint32_t t = node->right->loc.type, o = offsetof_(t), w = widthof(t);
  if (w >= 32) my().text = "MRL,R";
  else my().text = "MRr0,R; extrwi L,r0," + s16((int32_t)w) + "," + s16((int32_t)(32 - o - w));
}

bool inscratch(const ExprNode *x) {
  return !x->loc.indir && x->loc.base && !x->loc.index && !x->loc.value && !(x->loc.name && *x->loc.name) &&
         operandclass(x) == OC_SCRATCH;
}

// A count into r0: "li" holds 16 bits, a larger count needs two lines.
std::string loadcount(uint32_t n) {
  if (n <= 32767) return "; li r0," + s16((int32_t)n);
  return "; lis r0," + u16(n >> 16) + "; ori r0," + u16(n);
}

// Registers of the operands that the generators' texts still read.
RegSet operandregs(const ExprNode *node) {
  RegSet own;
  regclear(own);
  for (const ExprNode *x : {node->left, node->right}) {
    if (!x) continue;
    regadd(own, x->loc.base);
    regadd(own, x->loc.index);
  }
  return own;
}

// Generator 4: a block copy of the node's structure size.
bool gen4(ExprNode *node, RegSet &free) {
  ExprNode *L = node->left, *R = node->right;
  uint32_t n = node->size;
  if (n <= 8 && !(n & 1)) {
    for (ExprNode *x : {L, R}) {
      x->loc.indir = 1;
      x->loc.flags |= x->loc.attr & 4;
    }
    if (n == 2) {
      L->loc.type = R->loc.type = IRT_USHORT;
      my().text = "MRr0,R;CLr0,L";
    } else if (n == 4) {
      my().text = "MRr0,R;CLr0,L";
    } else {
      for (ExprNode *x : {L, R}) {
        if (!x->loc.index && !(x->loc.attr & 4)) continue;
        x->loc.indir = 0;
        if (!forcereg(x, free)) return false;
        x->loc.indir = 1;
      }
      L->loc.type = IRT_USHORT;
      my().text = "MRr0,R;CRr0,L";
      my().text += n == 8 ? ";MRr0,UUR;CRr0,UUL" : ";MLr0,UUR;CLr0,UUL";
    }
    return true;
  }
  bool copied = false;
  // An address made of a base and an index frees one of them when it is
  // formed: that one first, so that the other finds a register.
  bool rfirst = R->loc.index && reghas(my().spent, R->loc.index);
  for (ExprNode *x : {rfirst ? R : L, rfirst ? L : R}) {
    if (inscratch(x)) continue;
    if (!forcereg(x, free)) return false;
    if (x == L) copied = true;
  }
  const char *load = " lwzu ", *store = " stwu ";
  uint32_t s = 4;
  if (n & 1) {
    load = " lbzu ", store = " stbu ", s = 1;
  } else if (n & 2) {
    load = " lhzu ", store = " sthu ", s = 2;
  }
  my().text = " subi L," + s16((int32_t)s) + "; subi R," + s16((int32_t)s);
  if (genrun().fn.loopdepth == 0) {
    // The count register is free only outside counted loops.
    my().text += loadcount(n / s) + "; mtctr r0;T:" + load + "r0," + s16((int32_t)s) + "(R);" + store + "r0," +
            s16((int32_t)s) + "(L); bdnz T";
    genrun().fn.frameuse |= FU_LOOP;
  } else {
    // The count goes in a free scratch register, used only by this loop
    // and free again after it. Book E has no record form of subi: subic.
    ExprNode x;
    if (!takereg(&x, OC_SCRATCH, free, IRT_UINT, nullptr)) {
      // No register for a count either (eight register parameters leave
      // two): the units go one by one through r0, the addresses unchanged.
      my().text.clear();
      std::string l = std::string(load).substr(0, std::string(load).size() - 2) + " ";
      std::string st = std::string(store).substr(0, std::string(store).size() - 2) + " ";
      for (uint32_t at = 0; at < n; at += s)
        my().text += (at ? ";" : "") + l + "r0," + s16((int32_t)at) + "(R);" + st + "r0," + s16((int32_t)at) + "(L)";
      return true;
    }
    std::string xr = regname(x.loc.base);
    my().text += loadcount(n / s) + ";T:" + load + xr + "," + s16((int32_t)s) + "(R);" + store + xr + "," +
            s16((int32_t)s) + "(L);" + (vlecode() ? " subi." : " subic.") + " r0,1; bne T";
  }
  // Back to the start of the block; a distance beyond an immediate goes
  // through r0, which the loop has counted down.
  if (!copied) {
    if (n - s <= 32767) my().text += "; subi L," + s16((int32_t)(n - s));
    else my().text += "; lis r0," + u16((n - s) >> 16) + "; ori r0," + u16(n - s) + ";F2 L,r0";
  }
  return true;
}

// Generator 5: a constant into a register.
void gen5(ExprNode *node) {
  ExprNode *L = node->left;
  int32_t v = node->right->loc.value;
  uint32_t code = L->loc.type & TW_CODE;
  if (code <= 2) v = code == 1 ? (int8_t)v : v & 0xFF;
  else if (code <= 5) v = code == 3 ? (int16_t)v : v & 0xFFFF;
  uint32_t u = (uint32_t)v;
  int r = L->loc.base;
  if (vlecode() && ((r >= 1 && r <= 8) || (r >= 25 && r <= 32))) {
    if (v == -1) {
      my().text = " bmaski L,0";
      return;
    }
    if (v >= 0 && v <= 127) {
      my().text = " li L," + sdec(v);
      return;
    }
    if (singlebit(u + 1)) {
      my().text = " bmaski L," + sdec(__builtin_ctz(u + 1));
      return;
    }
    if (singlebit(u)) {
      my().text = " bgeni L," + sdec(bitnumber(u));
      return;
    }
  }
  if (v >= -32768 && v <= 32767) my().text = " li L," + sdec(v);
  else if ((u & 0xFFFF) == 0) my().text = " lis L," + u16(u >> 16);
  else if (vlecode() && v >= -524288 && v <= 524287) my().text = " li L," + sdec(v);
  else my().text = (u < 0x10000 ? std::string(" li L,0;") : " lis L," + u16(u >> 16) + ";") + " ori L," + u16(u);
}

// Generator 6: a logical operation on a bit field in memory with a constant.
bool gen6(ExprNode *node, RegSet &free, int param) {
  ExprNode *L = node->left, *R = node->right;
  uint32_t t = L->loc.type, mask = fieldmask(t);
  uint32_t v = fieldvalue(t, (uint32_t)R->loc.value);
  my().text = "MLr0,L;";
  bool vle = vlecode();
  switch (param) {
    case 0: {
      uint32_t m = ~mask | v;
      if (m == 0xFFFFFFFFu) my().text = "MLr0,L";
      else if (vle && singlebit(~m)) my().text += " bclri r0," + sdec(bitnumber(~m));
      else if ((vle && isbytefield(m)) || (m >> 16) == 0) my().text += "N1i r0," + udec(m);
      else if ((m & 0xFFFF) == 0) my().text += "N1is r0," + udec(m >> 16);
      else {
        R->loc.value = (int32_t)m;
        if (!forcereg(R, free)) return false;
        my().text = "MLr0,L;N1 r0,R";
      }
      break;
    }
    case 1: {
      // A test asks only for the field's bits that the constant keeps: the
      // other fields of the word take no part.
      uint32_t m = v;
      if (m == 0xFFFFFFFFu) my().text += "Xi r0,0";
      else if ((vle && isbytefield(m)) || (m >> 16) == 0) my().text += "N1i. r0," + udec(m);
      else if ((m & 0xFFFF) == 0) my().text += "N1is. r0," + udec(m >> 16);
      else {
        R->loc.value = (int32_t)m;
        if (!forcereg(R, free)) return false;
        my().text = "MLr0,L;N1. r0,R";
      }
      return true;   // a test stores nothing
    }
    case 2:
      if (vle && singlebit(v)) {
        my().text += " bseti r0," + sdec(bitnumber(v));
      } else if (vle && isbytefield(v) && v != 0xFFFFFFFFu) {
        my().text += "N3i r0," + udec(v);
      } else if (v) {
        std::string parts;
        if (v & 0xFFFF) parts += "N3i r0," + udec(v & 0xFFFF) + ";";
        if (v >> 16) parts += "N3is r0," + udec(v >> 16) + ";";
        parts.pop_back();
        my().text += parts;
      }
      break;
    default: {
      if (param == 4) v = mask;
      if (vle && isbytefield(v) && v != 0xFFFFFFFFu) {
        my().text += "N4i r0," + udec(v);
      } else if (v) {
        R->loc.value = (int32_t)v;
        if (!forcereg(R, free)) return false;
        my().text = "MLr0,L;N4 r0,R";
      }
    }
  }
  // Nothing added leaves the load's line end: no empty line before the store.
  if (!my().text.empty() && my().text.back() == ';') my().text.pop_back();
  my().text += ";CLr0,L";
  return true;
}

// Generator 7: single precision, by run-time routine or on the SPE unit.
void gen7(ExprNode *node, const TemplateEntry *entry) {
  std::string own = entry->text;
  size_t k = own.find('K');
  std::string name = k == std::string::npos ? "" : own.substr(k + 1);
  if (genrun().genopts.fp == 0) {
    my().text = own;
    rtref(name.c_str());
    return;
  }
  if (node->op == 174) {
    const char *cmp = genrun().condrel == 135 || genrun().condrel == 141 ? "lt" : genrun().condrel == 136 || genrun().condrel == 142 ? "gt" : "eq";
    my().text = std::string(" efscmp") + cmp + " L,R";
    node->state |= NS_FLOATCC;
  } else if (name == "fneg") {
    my().text = " efsneg L";
  } else if (name == "ftol") {
    // C converts toward zero.
    my().text = std::string(" efsct") + ((node->loc.type & TW_CODE) == IRT_UINT ? "u" : "s") + "iz L,R";
  } else if (name == "ltof" || name == "ultof") {
    my().text = std::string(" efsc") + (name == "ltof" ? "fs" : "fu") + "i L,R";
  } else {
    my().text = " efs" + name.substr(1) + " L,R";
  }
}

// Generator 8: and with a constant of any size.
void gen8(ExprNode *node, const TemplateEntry *entry, int param) {
  ExprNode *L = node->left, *R = node->right;
  uint32_t lcode = L->loc.type & TW_CODE;
  if (!param) {
    if ((entry->left & 15) == IRT_UCHAR && lcode == IRT_CHAR) R->loc.value = (int8_t)R->loc.value;
    if ((entry->left & 15) == IRT_USHORT && lcode == IRT_SHORT) R->loc.value = (int16_t)R->loc.value;
  }
  int32_t v = R->loc.value;
  uint32_t u = (uint32_t)v;
  std::string tail = param ? "N1. r0,L" : "N1 L,r0";
  if (vlecode()) {
    if (v >= -524288 && v <= 524287) my().text = " li r0,R;";
    else if ((u & 0xFFFF) >= 1 && (u & 0xFFFF) <= 127) my().text = " li r0,VR;N3is r0,UR;";
    else my().text = std::string(" lis r0,UR;") + ((u & 0xFFFF) ? " ori r0,VR;" : "");
  } else if (u >= 0xFFFF8000u) {
    my().text = " li r0," + sdec((int32_t)(~u & 0x7FFF)) + ";";
    tail = param ? "N1c. r0,L,r0" : "N1c L,L,r0";
  } else if (v >= -32768 && v <= 32767) {
    my().text = " li r0,R;";
  } else {
    my().text = std::string(" lis r0,UR;") + ((u & 0xFFFF) ? "N3i r0,VR;" : "");
  }
  my().text += tail;
}

// Generator 9: or and exclusive or of a byte or half word with a constant.
void gen9(ExprNode *node, const TemplateEntry *entry) {
  ExprNode *L = node->left;
  uint32_t c = (uint32_t)node->right->loc.value;
  uint32_t lcode = L->loc.type & TW_CODE, ncode = node->type & TW_CODE;
  bool byte = (entry->left & 15) == IRT_UCHAR;
  uint32_t b = byte ? c & 0xFF : c & 0xFFFF;
  uint32_t sgn = byte ? IRT_CHAR : IRT_SHORT, uns = byte ? IRT_UCHAR : IRT_USHORT;
  uint32_t top = byte ? 0x80 : 0x8000;
  std::string ext;
  // The extensions in the notation, so that they start their own line.
  if (lcode == sgn && ncode == uns) ext = byte ? ";Ezb L" : ";Ezh L";
  else if ((lcode == uns && ncode == sgn) || (lcode == sgn && (c & top))) ext = byte ? ";Esb L" : ";Esh L";
  my().text = b ? entry->text + udec(b) + ext : "";
  if (b && vlecode() && !byte && strncmp(entry->text, "N4", 2) == 0 && !isbytefield(b)) {
    // VLE's xori takes only a constant one byte lane holds. The low half
    // sign-extended may be one (the high half is then set right by the
    // extension to the node's type); else the constant goes through r0.
    uint32_t wide = (uint32_t)(int32_t)(int16_t)b;
    if (isbytefield(wide)) my().text = std::string(entry->text) + udec(wide) + (ncode == uns ? ";Ezh L" : ";Esh L");
    else my().text = " li r0," + udec(b) + ";N4 L,r0" + ext;
  }
}

}  // namespace

bool forcereg(ExprNode *x, RegSet &free) {
  ExprNode reg;
  // With every scratch register taken (eight register parameters leave two,
  // both holding a base and an index), the value may go into a register of
  // its own address that no one reads after this text: add r12,r12,r11.
  RegSet mine;
  regclear(mine);
  if (my().current)
    for (int r : {(int)x->loc.base, (int)x->loc.index})
      if (r && reghas(my().spent, r)) regadd(mine, r);
  if (!takereg(&reg, OC_SCRATCH, free, IRT_UINT, nullptr) && !takereg(&reg, OC_SCRATCH, mine, IRT_UINT, nullptr))
    return false;
  regdel(free, reg.loc.base);
  ExprNode op;
  initnode(&op, 136, IRT_UINT, 0, &reg, x);
  const Loc &l = x->loc;
  bool named = l.name && *l.name;
  if (!l.indir && !l.base && !named) {
    ExprNode c = *x;
    op.right = &c;
    gen5(&op);
  } else if (l.indir) {
    my().text = "MRL,R";
  } else if (!l.base) {
    my().text = " la L,R";
  } else if (l.base == REG_FRAME && !l.index && !named) {
    // A frame slot lies at the frame size equate, below the values pushed.
    int32_t off = l.value + genrun().fn.pushdepth;
    my().text = " addi L,r1,\"OFST" + std::string(off < 0 ? "" : "+") + sdec(off) + "\"";
  } else if (l.value || named || l.index) {
    my().text = l.index ? " add L," + std::string(regname(l.base)) + "," + regname(l.index)
                   : " addi L," + std::string(regname(l.base)) + "," + sdec(l.value);
  } else {
    my().text = "M L,R";
  }
  std::string t = my().text;
  runtext(&op, t.c_str(), free);
  Loc old = x->loc;
  x->loc = reg.loc;
  // A spent register that no operand reads any more is free for the rest of
  // the text.
  if (my().current) {
    RegSet still = operandregs(my().current);
    for (int r : {(int)old.base, (int)old.index})
      if (reghas(mine, r) && !reghas(still, r)) regadd(free, r);
  }
  return true;
}

static const TemplateEntry *generated(ExprNode *node, RegSet &free, const TemplateEntry *entry, int param) {
  switch (entry->b3) {
    case 1:
      if (!gen1(node, free)) return nullptr;
      break;
    case 2: gen2(node); break;
    case 3: gen3(node); break;
    case 4:
      if (!gen4(node, free)) return nullptr;
      break;
    case 5: gen5(node); break;
    case 6:
      if (!gen6(node, free, param)) return nullptr;
      break;
    case 7: gen7(node, entry); break;
    case 8: gen8(node, entry, param); break;
    case 9: gen9(node, entry); break;
    default: return nullptr;
  }
  my().built.left = entry->left;
  my().built.right = entry->right;
  my().built.flags = TE_EXTRA;
  my().built.b3 = 0;
  return result();
}

const TemplateEntry *generate(ExprNode *node, RegSet &free, const TemplateEntry *entry) {
  int param = (unsigned char)entry->text[0];
  my().text.clear();
  // A consumed operand's registers come in as free, yet the text still reads
  // them: a register a generator brings the other operand, a constant, a
  // count or a copy's data into must lie elsewhere. They are free again
  // after the text.
  RegSet own = operandregs(node);
  regand(own, free);
  regandnot(free, own);
  my().spent = own;
  my().current = node;
  const TemplateEntry *made = generated(node, free, entry, param);
  my().current = nullptr;
  regclear(my().spent);
  regor(free, own);
  return made;
}

