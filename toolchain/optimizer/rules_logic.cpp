// Logical and bit-field rules: trivial and consecutive immediates of and,
// or and xor (A0, O0, X0), a repeated register form, not folded into andc
// and orc (N0), single-bit sets merged (B5) and shifts of extracted fields
// (S0).
#include <cstring>
#include <string>

#include "isa.h"
#include "rulekit.h"

namespace {

std::string ImmediateText(const InsnNode *n) { return After(n->text, n->operandCount == 2 ? 0 : 1); }

bool Immediate(const InsnNode *n, int32_t *v) { return WholeNumber(ImmediateText(n), v); }

bool Named(const InsnNode *n, const char *name) { return strcmp(EntryOfIndex(n->kind).name, name) == 0; }

// The node written again with another immediate.
std::string WithImmediate(const InsnNode *n, int64_t v) {
  std::string regs = Operand(n->text, 0);
  if (n->operandCount == 3) regs += "," + Operand(n->text, 1);
  return Mnemonic(n) + " " + regs + "," + std::to_string(v);
}

// The next instruction repeats the register form: it goes. For xor only
// when its result is none of its sources.
int DropRepeat(InsnNode **pos, bool idempotent) {
  InsnNode *n = *pos;
  InsnNode *q = NextInsn(n, NEXT_FALLSTOP);
  if (!q || !SameInsn(q, n) || (q->kind & KIND_KEEP)) return 0;
  if (!idempotent && (q->useGpr & q->defGpr)) return 0;
  Delete(q);
  return 1;
}

// op r,x (two operands) right after the node on the same register and with
// the same mnemonic: the two immediates combine.
InsnNode *SameOpNext(InsnNode *n) {
  InsnNode *q = NextInsn(n, NEXT_FALLSTOP);
  if (!q || RowOf(q) != RowOf(n) || q->operandCount != 2 || (q->defSpecial & (SP_RECORD | SP_OVERFLOW)) ||
      (q->kind & KIND_KEEP) || Operand(q->text, 0) != Operand(n->text, 0))
    return nullptr;
  return q;
}

int Combine(InsnNode **pos, InsnNode *q, int64_t v) {
  InsnNode *n = *pos;
  InsertAfter(q, ParseLine(WithImmediate(n, v).c_str()));
  InsnNode *nn = q->next;
  DeleteNode(q);
  Delete(n);
  *pos = nn;
  return 1;
}

// An immediate of 0 that leaves the register as it is (or, xor).
int ZeroImmediate(InsnNode **pos) {
  InsnNode *n = *pos;
  if (n->operandCount == 2) {
    *pos = Delete(n);
    return 1;
  }
  optrun().optstate.modifications++;
  *pos = RewriteNode(n, "mr " + Operand(n->text, 0) + "," + Operand(n->text, 1));
  return 1;
}

bool FitsUnsigned16(int64_t v) { return v >= 0 && v <= 0xFFFF; }

// Immediates of the VLE forms must fit one byte lane; elsewhere 16 bits.
bool Encodable(int64_t v) { return optrun().optstate.vle ? FitsByteLane((uint32_t)v) && FitsUnsigned16(v) : FitsUnsigned16(v); }

bool ShortReg(uint32_t m) { return m && IsaShortGprs(m); }

// The bit number of a single-bit value (bit 0 the most significant), or -1.
int SingleBit(int64_t v) {
  uint32_t u = (uint32_t)v;
  if (v <= 0 || v > 0xFFFFFFFFll || (u & (u - 1))) return -1;
  int k = 0;
  while (!(u & 1)) u >>= 1, k++;
  return 31 - k;
}

// bclri r,n right before or after andi r,v: one andi with bit n cleared
// from the mask, written after the second of the two.
int CombineBitClear(InsnNode **pos, int32_t v) {
  InsnNode *n = *pos;
  std::string r = Operand(n->text, 0);
  for (int k = 0; k < 2; k++) {
    InsnNode *q = k == 0 ? NextInsn(n, NEXT_FALLSTOP) : InsnBefore(n);
    int32_t bit;
    if (!q || RowOf(q) != ix_bclri || q->operandCount != 2 || Operand(q->text, 0) != r || (q->kind & KIND_KEEP) ||
        !WholeNumber(Operand(q->text, 1), &bit) || bit < 0 || bit > 31)
      continue;
    int64_t m = (int64_t)((uint32_t)v & ~(1u << (31 - bit)));
    if (!Encodable(m)) continue;
    InsnNode *second = k == 0 ? q : n;
    InsertAfter(second, ParseLine(WithImmediate(n, m).c_str()));
    InsnNode *nn = second->next;
    DeleteNode(q);
    Delete(n);
    *pos = nn;
    return 1;
  }
  return 0;
}

}  // namespace

// --- A0: and simplifications ---------------------------------------------------------------------

int RuleA0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("A0");
  if (RuleDisabled("A0")) return 0;
  InsnNode *n = *pos;
  if (RowOf(n) == ix_and) return DropRepeat(pos, true);
  if (n->defSpecial & SP_OVERFLOW) return 0;
  int32_t v;
  if (!Immediate(n, &v)) return 0;
  std::string r = Operand(n->text, 0);
  uint32_t rm = GprOf(r);
  bool three = n->operandCount == 3;
  if (n->defSpecial & SP_RECORD) {
    // Only the condition is wanted: a single-bit test, or the and into r0.
    if (RowOf(n) != ix_andi || !rm || !RegsDead2(n->next, rm, 0)) return 0;
    uint32_t src = three ? GprOf(Operand(n->text, 1)) : rm;
    int bit = SingleBit(v);
    if (optrun().optstate.vle && bit >= 0 && ShortReg(src)) {
      optrun().optstate.modifications++;
      *pos = RewriteNode(n, std::string("btsti ") + RegNameOf(src) + "," + std::to_string(bit));
      return 1;
    }
    if (three || rm == R0 || !RegsDead2(n->next, R0, 0) || (optrun().optstate.vle && !FitsByteLane((uint32_t)v))) return 0;
    optrun().optstate.destructions++;
    *pos = RewriteNode(n, "andi. r0," + std::string(n->text));
    return 1;
  }
  if (v == 0) {
    optrun().optstate.modifications++;
    *pos = RewriteNode(n, "li " + r + ",0");
    return 1;
  }
  if (RowOf(n) == ix_andi) {
    if (v == -1) {
      if (!three) {
        *pos = Delete(n);
        return 1;
      }
      optrun().optstate.modifications++;
      *pos = RewriteNode(n, "mr " + r + "," + Operand(n->text, 1));
      return 1;
    }
    if (v == 65535 || (v == 255 && optrun().optstate.vle && ShortReg(rm))) {
      if (v == 255 && Delayed()) return 0;
      optrun().optstate.modifications++;
      *pos = RewriteNode(n, std::string(v == 255 ? "extzb " : "extzh ") + r + (three ? "," + Operand(n->text, 1) : ""));
      return 1;
    }
  }
  InsnNode *q = SameOpNext(n);
  int32_t v2;
  if (q && Immediate(q, &v2)) {
    int64_t m = (int64_t)(uint32_t)(v & v2);
    if (Encodable(m)) return Combine(pos, q, m);
  }
  if (RowOf(n) == ix_andi && !three && CombineBitClear(pos, v)) return 1;
  // VLE: a mask that clears one bit of a narrow value is a bit clear.
  if (!optrun().optstate.vle || three || RowOf(n) != ix_andi || !ShortReg(rm)) return 0;
  int64_t clear;
  if ((uint32_t)v > 0xFFFF) {
    clear = (int64_t)(uint32_t)~(uint32_t)v;
  } else {
    InsnNode *p = InsnBefore(n);
    if (!p || p->defGpr != rm || !p->width || (p->kind & KIND_KEEP)) return 0;
    const char *pn = EntryOfIndex(p->kind).name;
    bool narrow = (IsLoad(p) && (!strncmp(pn, "lbz", 3) || !strncmp(pn, "lhz", 3) || !strcmp(pn, "lha"))) ||
                  !strcmp(pn, "extzb") || !strcmp(pn, "extzh");
    if (!narrow) return 0;
    clear = (int64_t)((uint32_t)v ^ 0xFFFF);
    int bit = SingleBit(clear);
    if (bit < 0) return 0;
    if (Delayed()) return 0;
    if (!strcmp(pn, "lha")) RewriteNode(p, Mnemonic(p, "lhz") + " " + p->text);
    optrun().optstate.modifications++;
    *pos = RewriteNode(n, "bclri " + r + "," + std::to_string(bit));
    return 1;
  }
  int bit = SingleBit(clear);
  if (bit < 0 || Delayed()) return 0;
  optrun().optstate.modifications++;
  *pos = RewriteNode(n, "bclri " + r + "," + std::to_string(bit));
  return 1;
}

// --- O0 and X0: or- and xor-immediate simplifications ----------------------------------------------

static int OrXor(InsnNode **pos, bool isXor) {
  InsnNode *n = *pos;
  if (RowOf(n) == (isXor ? LookupMnemonic("xor") : ix_or)) return DropRepeat(pos, !isXor);
  if (n->defSpecial & (SP_RECORD | SP_OVERFLOW)) return 0;
  int32_t v, v2;
  if (!Immediate(n, &v)) return 0;
  if (v == 0) return ZeroImmediate(pos);
  InsnNode *q = SameOpNext(n);
  if (q && Immediate(q, &v2)) {
    int64_t m = (int64_t)(uint32_t)(isXor ? v ^ v2 : v | v2);
    if (Encodable(m)) return Combine(pos, q, m);
  }
  // VLE: setting one bit of a short-form register is a bit set.
  int bit = SingleBit(v);
  if (isXor || !optrun().optstate.vle || RowOf(n) != ix_ori || n->operandCount != 2 || bit < 0 ||
      !ShortReg(GprOf(Operand(n->text, 0))) || Delayed())
    return 0;
  optrun().optstate.modifications++;
  *pos = RewriteNode(n, "bseti " + Operand(n->text, 0) + "," + std::to_string(bit));
  return 1;
}

int RuleO0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("O0");
  if (RuleDisabled("O0")) return 0;
  return OrXor(pos, false);
}

int RuleX0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("X0");
  if (RuleDisabled("X0")) return 0;
  return OrXor(pos, true);
}

// --- N0: not folded into andc, orc ---------------------------------------------------------------

// Backward: the and or or that last wrote the not's source becomes nand or
// nor writing the not's result.
static int NotBackward(InsnNode **pos) {
  InsnNode *n = *pos;
  uint32_t e = n->defGpr, src = n->useGpr;
  if (src != e && !RegsDead2(n->next, src, 0)) return 0;
  InsnNode *w = PrevInsn(n, false);
  for (; w; w = PrevInsn(w, false)) {
    if (w->defSpecial & (SP_CALL | SP_JUMP | SP_RETURN | SP_BRANCH)) return 0;
    if (w->defGpr & src) break;
    if ((w->useGpr | w->defGpr) & (e | src)) return 0;
  }
  if (!w || (RowOf(w) != ix_and && RowOf(w) != ix_or) || w->defGpr != src || (w->kind & KIND_KEEP) ||
      (w->defSpecial & (SP_RECORD | SP_OVERFLOW)) || w->operandCount < 2 || GivesEarly(w, n, e))
    return 0;
  std::string sources = w->operandCount == 2 ? std::string(w->text) : After(w->text, 0);
  RewriteNode(w, std::string(RowOf(w) == ix_and ? "nand " : "nor ") + Operand(n->text, 0) + "," + sources);
  optrun().optstate.modifications++;
  *pos = Delete(n);
  return 1;
}

static int NotForward(InsnNode **pos);

int RuleN0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("N0");
  if (RuleDisabled("N0")) return 0;
  InsnNode *n = *pos;
  if ((n->defSpecial & (SP_RECORD | SP_OVERFLOW)) || !OneRegister(n->defGpr) || !OneRegister(n->useGpr)) return 0;
  return NotForward(pos) || NotBackward(pos);
}

// Forward: the and or or that reads the not's result takes the complement
// itself (andc, orc).
static int NotForward(InsnNode **pos) {
  InsnNode *n = *pos;
  uint32_t e = n->defGpr, src = n->useGpr;
  std::string srcName = n->operandCount == 2 ? Operand(n->text, 1) : Operand(n->text, 0);
  if (src == e) return 0;   // not r5 in place: the source is gone
  InsnNode *q = n;
  for (;;) {
    q = NextInsn(q, NEXT_FALLSTOP);
    if (!q || (q->defSpecial & (SP_CALL | SP_JUMP | SP_RETURN | SP_BRANCH))) return 0;
    if (q->useGpr & e) break;
    if (q->defGpr & (e | src)) return 0;
  }
  bool isAnd = RowOf(q) == ix_and, isOr = RowOf(q) == ix_or;
  if ((!isAnd && !isOr) || (q->defSpecial & (SP_RECORD | SP_OVERFLOW)) || (q->kind & KIND_KEEP)) return 0;
  std::string res = Operand(q->text, 0);
  uint32_t resReg = GprOf(res);
  std::string other;
  if (q->operandCount == 3) {
    std::string a = Operand(q->text, 1), b = Operand(q->text, 2);
    if (GprOf(a) == e && GprOf(b) != e) other = b;
    else if (GprOf(b) == e && GprOf(a) != e) other = a;
    else return 0;
  } else if (q->operandCount == 2) {
    std::string a = Operand(q->text, 1);
    if (GprOf(a) == e && resReg != e) other = res;
    else if (resReg == e && GprOf(a) != e) other = a;
    else return 0;
  } else {
    return 0;
  }
  if (!(resReg & e) && !RegsDead2(q->next, e, 0)) return 0;
  std::string text = std::string(isAnd ? "andc " : "orc ") + res + "," + other + "," + srcName;
  RewriteNode(q, text);
  optrun().optstate.modifications++;
  *pos = Delete(n);
  return 1;
}

// --- A4: and of two constants loaded into one register ---------------------------------------------

// li b,c2; and a,b; li b,c1; and a,b with b dead after: the first and goes
// and b is loaded with c1 & c2 once.
int RuleA4(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("A4");
  if (RuleDisabled("A4")) return 0;
  InsnNode *n = *pos;
  if (RowOf(n) != ix_and || n->operandCount != 2 || (n->defSpecial & (SP_RECORD | SP_OVERFLOW))) return 0;
  uint32_t a = GprOf(Operand(n->text, 0)), b = GprOf(Operand(n->text, 1));
  if (!a || !b || a == b || !RegsDead2(n->next, b, 0)) return 0;
  // Walks back from start to the first instruction that stop accepts; on
  // the way nothing may touch the registers in busy.
  auto back = [](InsnNode *start, uint32_t busy, auto stop) -> InsnNode * {
    for (InsnNode *p = PrevInsn(start, false); p; p = PrevInsn(p, false)) {
      if (p->defSpecial & SP_CALL) return nullptr;
      if (stop(p)) return p;
      if ((p->useGpr | p->defGpr) & busy) return nullptr;
    }
    return nullptr;
  };
  auto writesB = [b](InsnNode *p) { return (p->defGpr & b) != 0; };
  InsnNode *li1 = back(n, a | b, writesB);
  int32_t c1, c2;
  if (!li1 || RowOf(li1) != ix_li || (li1->kind & KIND_KEEP) || !WholeNumber(After(li1->text, 0), &c1)) return 0;
  InsnNode *and1 = back(li1, a | b, [n](InsnNode *p) { return SameInsn(p, n); });
  if (!and1 || (and1->kind & KIND_KEEP)) return 0;
  // With -x a variable in a keeps the first and's value from that line on.
  if (optrun().optstate.keepDebugRegs && (a & optrun().optstate.debugRegs) && !SameLineRecord(and1, n)) return 0;
  // Before the first and, a may be written anew but b's old value and a's
  // are read by nobody.
  InsnNode *li2 = nullptr;
  for (InsnNode *p = PrevInsn(and1, false); p && !li2; p = PrevInsn(p, false)) {
    if ((p->defSpecial & SP_CALL) || (p->useGpr & (a | b))) return 0;
    if (p->defGpr & b) li2 = p;
  }
  if (!li2 || RowOf(li2) != ix_li || (li2->kind & KIND_KEEP) || !WholeNumber(After(li2->text, 0), &c2)) return 0;
  int32_t m = c1 & c2, lim = optrun().optstate.vle ? 0x80000 : 0x8000;
  if (m < -lim || m >= lim) return 0;
  RewriteNode(li1, "li " + Operand(n->text, 1) + "," + std::to_string(m));
  DeleteNode(and1);
  DeleteNode(li2);
  *pos = n;
  return 1;
}

// --- B5: merging of single-bit sets -----------------------------------------------------------------

int RuleB5(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("B5");
  if (RuleDisabled("B5")) return 0;
  InsnNode *n = *pos;
  int32_t bit, other;
  if (n->operandCount != 2 || !WholeNumber(Operand(n->text, 1), &bit) || bit < 0 || bit > 31) return 0;
  std::string r = Operand(n->text, 0);
  InsnNode *p = InsnBefore(n);
  if (!p || p->operandCount != 2 || Operand(p->text, 0) != r || (p->kind & KIND_KEEP) ||
      (p->defSpecial & (SP_RECORD | SP_OVERFLOW)))
    return 0;
  std::string text;
  if (RowOf(p) == ix_bseti && WholeNumber(Operand(p->text, 1), &other) && other >= 0 && other <= 31) {
    if (bit < 16 && other < 16) text = "oris " + r + "," + std::to_string((1 << (15 - bit)) | (1 << (15 - other)));
    else if (bit >= 16 && other >= 16) text = "ori " + r + "," + std::to_string((1 << (31 - bit)) | (1 << (31 - other)));
    else return 0;
  } else if ((RowOf(p) == ix_ori && bit >= 16) || (RowOf(p) == ix_oris && bit < 16)) {
    if (!WholeNumber(Operand(p->text, 1), &other) || !FitsUnsigned16(other)) return 0;
    int32_t mask = bit >= 16 ? 1 << (31 - bit) : 1 << (15 - bit);
    text = std::string(bit >= 16 ? "ori " : "oris ") + r + "," + std::to_string(other | mask);
  } else {
    return 0;
  }
  InsertAfter(n, ParseLine(text.c_str()));
  InsnNode *nn = n->next;
  DeleteNode(p);
  DeleteNode(n);
  optrun().optstate.modifications++;
  *pos = nn;
  return 1;
}

// --- S0: shift of an extracted field -----------------------------------------------------------------

int RuleS0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("S0");
  if (RuleDisabled("S0")) return 0;
  InsnNode *n = *pos;
  // srawi also sets the carry, which the table does not describe: left alone.
  bool left = Named(n, "slwi"), right = Named(n, "srwi");
  if ((!left && !right) || (n->defSpecial & (SP_RECORD | SP_OVERFLOW))) return 0;
  int32_t s;
  if (!WholeNumber(ImmediateText(n), &s) || s < 0 || s > 31) return 0;
  std::string r = Operand(n->text, 0);
  uint32_t rm = GprOf(r);
  InsnNode *x = n->operandCount == 2 ? InsnBefore(n) : nullptr;
  int32_t w = 0, b = 0;
  std::string xr, xs;
  if (x && x->defGpr == rm && !(x->defSpecial & SP_RECORD) && !(x->kind & KIND_KEEP)) {
    xr = Operand(x->text, 0);
    xs = x->operandCount >= 2 ? Operand(x->text, 1) : xr;
    if (Named(x, "extzb") && x->operandCount <= 2) w = 8, b = 24;
    else if (Named(x, "extzh") && x->operandCount <= 2) w = 16, b = 16;
    else if (Named(x, "extrwi") && x->operandCount == 4 && WholeNumber(Operand(x->text, 2), &w) &&
             WholeNumber(Operand(x->text, 3), &b) && w > 0 && b >= 0 && w + b <= 32)
      ;
    else w = 0;
  }
  if (w > 0) {
    if (Delayed()) return 0;
    std::string text;
    if (left) {
      int32_t rot = s + b + w - 32;
      if (rot < 0) rot += 32;
      int32_t mb = 32 - w - s < 0 ? 0 : 32 - w - s;
      text = "rlwinm " + xr + "," + xs + "," + std::to_string(rot) + "," + std::to_string(mb) + "," + std::to_string(31 - s);
    } else if (w - s <= 0) {
      text = "li " + xr + ",0";
    } else {
      text = "extrwi " + xr + "," + xs + "," + std::to_string(w - s) + "," + std::to_string(b);
    }
    InsertAfter(n, ParseLine(text.c_str()));
    InsnNode *nn = n->next;
    Delete(x);
    DeleteNode(n);
    optrun().optstate.modifications++;
    *pos = nn;
    return 1;
  }
  if (!right) return 0;
  InsnNode *z = NextInsn(n, NEXT_FALLSTOP);
  if (!z || z->operandCount != 1 || GprOf(Operand(z->text, 0)) != rm || (z->defSpecial & SP_RECORD) ||
      (z->kind & KIND_KEEP))
    return 0;
  int32_t width = Named(z, "extzb") ? 8 : Named(z, "extzh") ? 16 : 0;
  if (!width || 32 - width - s < 0) return 0;
  if (Delayed()) return 0;
  std::string src = n->operandCount == 3 ? Operand(n->text, 1) : r;
  InsertAfter(z, ParseLine(("extrwi " + r + "," + src + "," + std::to_string(width) + "," +
                            std::to_string(32 - width - s)).c_str()));
  InsnNode *nn = z->next;
  Delete(n);
  DeleteNode(z);
  optrun().optstate.modifications++;
  *pos = nn;
  return 1;
}

// --- A3: redundant zero extension before an and ----------------------------------------------------

namespace {

// The width a zero extension or zero-filling load leaves its result in, or 0.
int ZeroWidth(const InsnNode *p, bool *isExtension) {
  const char *name = EntryOfIndex(p->kind).name;
  *isExtension = false;
  if (!strcmp(name, "extzb") || !strcmp(name, "extzh")) {
    if (p->defSpecial & SP_RECORD) return 0;
    *isExtension = true;
    return name[4] == 'b' ? 1 : 2;
  }
  if (IsLoad(p) && (!strncmp(name, "lbz", 3) || !strncmp(name, "lhz", 3))) return p->width;
  return 0;
}

}  // namespace

int RuleA3(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("A3");
  if (RuleDisabled("A3")) return 0;
  InsnNode *n = *pos;
  if (RowOf(n) != ix_and || (n->defSpecial & (SP_RECORD | SP_OVERFLOW))) return 0;
  uint32_t srcs = n->useGpr;
  if (!srcs || OneRegister(srcs) || !OneRegister(srcs & (srcs - 1))) return 0;
  struct Found {
    uint32_t reg;
    InsnNode *writer = nullptr;
    bool readBetween = false;
    int order = 0;
  } f[2];
  f[0].reg = srcs & (0u - srcs);
  f[1].reg = srcs & ~f[0].reg;
  int order = 0;
  for (InsnNode *p = PrevInsn(n, false); p && (!f[0].writer || !f[1].writer); p = PrevInsn(p, false)) {
    if (p->defSpecial & SP_CALL) break;
    order++;
    for (Found &x : f) {
      if (x.writer) continue;
      if (p->defGpr & x.reg) {
        x.writer = p;
        x.order = order;
      } else if (p->useGpr & x.reg) {
        x.readBetween = true;
      }
    }
  }
  if (!f[0].writer || !f[1].writer || f[0].writer == f[1].writer) return 0;
  bool e0, e1;
  int w0 = ZeroWidth(f[0].writer, &e0), w1 = ZeroWidth(f[1].writer, &e1);
  if (!w0 || !w1 || (!e0 && !e1)) return 0;
  // The wider extension, or of equal ones the nearer, does nothing the and
  // does not do anyway.
  bool q0 = e0 && w0 >= w1, q1 = e1 && w1 >= w0;
  int k = q0 && q1 ? (f[0].order < f[1].order ? 0 : 1) : q0 ? 0 : q1 ? 1 : -1;
  if (k < 0) return 0;
  InsnNode *x = f[k].writer;
  if (f[k].readBetween || (x->kind & KIND_KEEP)) return 0;
  if (!(n->defGpr & f[k].reg) && !RegsDead2(n->next, f[k].reg, 0)) return 0;
  std::string src = x->operandCount == 2 ? Operand(x->text, 1) : "";
  if (!src.empty() && GprOf(src) != f[k].reg) {
    optrun().optstate.modifications++;
    RewriteNode(x, "mr " + Operand(x->text, 0) + "," + src);
  } else {
    Delete(x);
  }
  *pos = n;
  return 1;
}

// --- B3: single-bit test and extract forms ------------------------------------------------------------

int RuleB3Test(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("B3");
  if (RuleDisabled("B3")) return 0;
  InsnNode *n = *pos;
  int32_t bit;
  uint32_t r = GprOf(Operand(n->text, 0));
  if (n->operandCount != 2 || !r || !WholeNumber(Operand(n->text, 1), &bit)) return 0;
  InsnNode *x = PrevInsn(n, false);
  for (; x; x = PrevInsn(x, false)) {
    if (x->defGpr & r) break;
    if ((x->useGpr & r) || (x->defSpecial & SP_CALL)) return 0;
  }
  const char *name = x ? EntryOfIndex(x->kind).name : "";
  if (!x || strncmp(name, "ext", 3) != 0 || (name[4] != 'b' && name[4] != 'h') || name[5] ||
      (x->defSpecial & SP_RECORD) || (x->kind & KIND_KEEP))
    return 0;
  if (bit < (name[4] == 'b' ? 24 : 16) || bit > 31) return 0;
  bool dead = RegsDead2(n->next, r, 0);
  uint32_t src = x->operandCount == 2 ? GprOf(Operand(x->text, 1)) : r;
  if (src != r && ShortReg(src)) {
    bool written = false;
    for (InsnNode *q = x->next; q != n; q = q->next)
      if (IsInsn(q) && (q->defGpr & src)) written = true;
    if (!written) {
      optrun().optstate.modifications++;
      *pos = RewriteNode(n, "btsti " + Operand(x->text, 1) + "," + std::to_string(bit));
      if (dead) Delete(x);
      return 1;
    }
  }
  if (!dead) return 0;
  if (src != r) {
    optrun().optstate.modifications++;
    RewriteNode(x, "mr " + Operand(x->text, 0) + "," + Operand(x->text, 1));
  } else {
    Delete(x);
  }
  *pos = n;
  return 1;
}

int RuleB3Extract(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("B3");
  if (RuleDisabled("B3")) return 0;
  InsnNode *n = *pos;
  uint32_t d = n->defGpr;
  if (!d || (n->defSpecial & SP_RECORD)) return 0;
  if (RegsDead2(n->next, d, 0)) {
    *pos = Delete(n);
    return 1;
  }
  // VLE, one bit of a short-form register: the bit goes straight where the
  // next instruction takes it.
  int32_t width, bit;
  std::string src = Operand(n->text, 1);
  if (!optrun().optstate.vle || n->operandCount != 4 || !ShortReg(GprOf(src)) || !WholeNumber(Operand(n->text, 2), &width) ||
      width != 1 || !WholeNumber(Operand(n->text, 3), &bit) || bit < 0 || bit > 31)
    return 0;
  InsnNode *q = NextInsn(n, NEXT_FALLSTOP);
  if (!q || (q->kind & KIND_KEEP) || GprOf(Operand(q->text, 0)) == 0) return 0;
  if (RowOf(q) == ix_mr && q->operandCount == 2 && !(q->defSpecial & SP_RECORD) && GprOf(Operand(q->text, 1)) == d &&
      RegsDead2(q->next, d, 0)) {
    RewriteNode(n, "extrwi " + Operand(q->text, 0) + "," + After(n->text, 0));
    *pos = Delete(q);
    return 1;
  }
  InsnNode *j = q ? NextInsn(q, NEXT_FALLSTOP) : nullptr;
  int c = j && IsCondJump(j) ? BranchCondition(j->kind) : -1;
  // beq, bne and their "a" forms: condition codes 0, 1, 10 and 11.
  if (RowOf(q) == ix_cmpi && q->operandCount == 2 && GprOf(Operand(q->text, 0)) == d && Operand(q->text, 1) == "0" &&
      (c >> 1 == 0 || c >> 1 == 5) && RegsDead2(q->next, d, 0)) {
    Delete(q);
    optrun().optstate.modifications++;
    *pos = RewriteNode(n, "btsti " + src + "," + std::to_string(bit));
    return 1;
  }
  return 0;
}
