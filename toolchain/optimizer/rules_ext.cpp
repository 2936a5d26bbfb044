// Extension rules: byte and halfword extensions whose effect is already
// there (E0, E1), that a move feeds (E2), that an immediate operation
// absorbs (E4), that nobody sees (E5) or that a later extension makes
// redundant (E6).
#include <cstring>
#include <string>

#include "rulekit.h"

namespace {

struct Ext {
  bool zero;        // extz rather than exts
  int width;        // 1 byte, 2 halfword
  uint32_t result, source;
};

bool IsExtension(const InsnNode *n, Ext *e) {
  const char *name = EntryOfIndex(n->kind).name;
  if (strncmp(name, "ext", 3) != 0 || (name[3] != 'z' && name[3] != 's') || (name[4] != 'b' && name[4] != 'h') ||
      name[5])
    return false;
  e->zero = name[3] == 'z';
  e->width = name[4] == 'b' ? 1 : 2;
  e->result = GprOf(Operand(n->text, 0));
  e->source = n->operandCount >= 2 ? GprOf(Operand(n->text, 1)) : e->result;
  return e->result && e->source;
}

// Removes an extension: the two-operand form becomes a move, the
// one-operand form goes. Returns the node to go on from.
InsnNode *RemoveExtension(InsnNode *n) {
  Ext e;
  IsExtension(n, &e);
  if (e.source != e.result) {
    optrun().optstate.modifications++;
    return RewriteNode(n, "mr " + Operand(n->text, 0) + "," + Operand(n->text, 1));
  }
  return Delete(n);
}

int32_t Limit(int width) { return width == 1 ? 0xFF : 0xFFFF; }

// An in-place one-operand form for an extension written with its result as
// its source (extzb r3,r3 becomes extzb r3).
int ShortenExtension(InsnNode **pos) {
  InsnNode *n = *pos;
  if (n->operandCount != 2 || Operand(n->text, 0) != Operand(n->text, 1)) return 0;
  optrun().optstate.modifications++;
  *pos = RewriteNode(n, Mnemonic(n) + " " + Operand(n->text, 0));
  return 1;
}

// Single-bit operations that leave a value inside the extended field.
bool InsideField(const InsnNode *p, uint32_t reg, int width) {
  const char *name = EntryOfIndex(p->kind).name;
  int lowest = width == 1 ? 24 : 16;
  int32_t v;
  if ((!strcmp(name, "bclri") || !strcmp(name, "bseti")) && p->operandCount == 2 && GprOf(Operand(p->text, 0)) == reg)
    return WholeNumber(Operand(p->text, 1), &v) && v >= lowest && v <= 31;
  if (!strcmp(name, "ori") && !(p->defSpecial & SP_RECORD)) {
    bool self = p->operandCount == 2 || GprOf(Operand(p->text, 1)) == reg;
    return self && WholeNumber(After(p->text, p->operandCount == 2 ? 0 : 1), &v) && v >= 0 && v <= Limit(width);
  }
  if (!strcmp(name, "insrwi") && p->operandCount == 4) {
    int32_t n, b;
    return WholeNumber(Operand(p->text, 2), &n) && WholeNumber(Operand(p->text, 3), &b) && b >= lowest && b + n <= 32;
  }
  return false;
}

// The last writer of reg before n on its one path, stepping over the
// single-bit writers that stay inside the field; readers of reg between are
// noted.
InsnNode *LastWriter(InsnNode *n, uint32_t reg, int width, bool *passed, bool *readBetween) {
  *passed = *readBetween = false;
  for (InsnNode *p = PrevInsn(n, false); p; p = PrevInsn(p, false)) {
    if (p->defSpecial & SP_CALL) return nullptr;
    if (p->defGpr & reg) {
      if (InsideField(p, reg, width)) {
        *passed = true;
        continue;
      }
      return p;
    }
    if (p->useGpr & reg) *readBetween = true;
  }
  return nullptr;
}

bool StartsWith(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// A constant the extension leaves as it is (li takes 16 signed bits).
// VLE's li holds 20 bits, so a halfword's range is checked too.
bool ConstantFits(int32_t v, const Ext &e) {
  return e.zero ? v >= 0 && v <= Limit(e.width) : (e.width == 1 ? v >= -128 && v <= 127 : v >= -0x8000 && v <= 0x7FFF);
}

// The width a zero-filling load or zero extension leaves its result in, or 0.
int ZeroFilledWidth(const InsnNode *p) {
  const char *name = EntryOfIndex(p->kind).name;
  Ext x;
  if (IsExtension(p, &x)) return x.zero && !(p->defSpecial & SP_RECORD) ? x.width : 0;
  bool zeroFill = StartsWith(name, "lbz") || StartsWith(name, "lhz") || !strcmp(name, "lhbrx");
  return IsLoad(p) && zeroFill ? p->width : 0;
}

bool IsIselRow(const InsnNode *p) {
  const char *name = EntryOfIndex(p->kind).name;
  return !strcmp(name, "iseleq") || !strcmp(name, "iselgt") || !strcmp(name, "isellt");
}

}  // namespace

// --- E0 and E1: extension whose effect is already there ------------------------------------------

static int ExtensionHeld(InsnNode **pos, bool zeroRule) {
  InsnNode *n = *pos;
  Ext e;
  if (!IsExtension(n, &e) || e.zero != zeroRule || (n->defSpecial & SP_RECORD)) return 0;
  if (ShortenExtension(pos)) return 1;
  bool passed, readBetween;
  InsnNode *w = LastWriter(n, e.source, e.width, &passed, &readBetween);
  // A writer passed inside the field may set its sign bit: a sign
  // extension then still has work to do.
  if (!w || (passed && !e.zero)) return 0;
  const char *name = EntryOfIndex(w->kind).name;
  bool oneOp = e.source == e.result;
  Ext we;
  int32_t v;
  // An identical extension, nothing changed since.
  if (SameInsn(w, n) && oneOp && !passed) {
    *pos = Delete(n);
    return 1;
  }
  bool remove = false;
  if (IsLoad(w) && w->width > 0 && w->width <= e.width && !(w->useGpr & w->defGpr & e.source)) {
    bool zeroFill = StartsWith(name, "lbz") || StartsWith(name, "lhz") || !strcmp(name, "lhbrx");
    bool lha = StartsWith(name, "lha");
    if (e.zero) {
      if (zeroFill) remove = true;
      else if (lha && oneOp && !passed && !readBetween && !(w->kind & KIND_KEEP) && !strcmp(name, "lha")) {
        // The sign-filling load becomes the zero-filling one.
        RewriteNode(w, Mnemonic(w, "lhz") + " " + w->text);
        remove = true;
      }
    } else if (e.width == 2) {
      if (lha || (zeroFill && w->width == 1)) remove = true;
      else if (!strcmp(name, "lhz") && oneOp && !passed && !readBetween && !(w->kind & KIND_KEEP)) {
        RewriteNode(w, Mnemonic(w, "lha") + " " + w->text);
        remove = true;
      }
    }
  } else if (IsExtension(w, &we) && !(w->defSpecial & SP_RECORD)) {
    // The same kind no wider; a byte zero extension also leaves a halfword
    // sign extension nothing to do.
    remove = (we.zero == e.zero && we.width <= e.width) || (!e.zero && we.zero && we.width < e.width);
  } else if (RowOf(w) == ix_li && WholeNumber(After(w->text, 0), &v)) {
    remove = ConstantFits(v, e);
  } else if (e.zero && RowOf(w) == ix_andi && !(w->defSpecial & SP_RECORD) &&
             WholeNumber(After(w->text, w->operandCount == 2 ? 0 : 1), &v)) {
    remove = v >= 0 && v <= Limit(e.width);
  } else if (e.zero && RowOf(w) == ix_extrwi && w->operandCount >= 3 && WholeNumber(Operand(w->text, 2), &v)) {
    remove = v > 0 && v <= e.width * 8;
  } else if (RowOf(w) == ix_and && !(w->defSpecial & (SP_RECORD | SP_OVERFLOW))) {
    // One source zero-filled no wider (narrower for a sign extension)
    // leaves the and's result inside the field.
    for (uint32_t rest = w->useGpr; rest && !remove; rest &= rest - 1) {
      uint32_t src = rest & (0u - rest);
      bool pa, rb;
      InsnNode *x = LastWriter(w, src, e.width, &pa, &rb);
      int zw = x ? ZeroFilledWidth(x) : 0;
      remove = zw > 0 && (e.zero ? zw <= e.width : zw < e.width);
    }
  } else if (IsIselRow(w) && w->operandCount == 3) {
    // Both values already extended the same way, or constants that fit.
    remove = true;
    for (int k = 1; k <= 2 && remove; k++) {
      uint32_t src = GprOf(Operand(w->text, k));
      if (k == 1 && src == R0) continue;   // the value 0
      bool pa, rb;
      InsnNode *x = src ? LastWriter(w, src, e.width, &pa, &rb) : nullptr;
      Ext xe;
      if (!x) remove = false;
      else if (IsExtension(x, &xe) && !(x->defSpecial & SP_RECORD)) remove = RowOf(x) == RowOf(n);
      else remove = RowOf(x) == ix_li && WholeNumber(After(x->text, 0), &v) && ConstantFits(v, e);
    }
  } else if (RowOf(w) == ix_mr && !oneOp && !passed && !(w->defSpecial & SP_RECORD) && w->operandCount == 2) {
    // The extension reads the move's source directly, when nothing wrote
    // it since.
    std::string src = Operand(w->text, 1);
    uint32_t sm = GprOf(src);
    if (!sm || sm == e.source) return 0;
    for (InsnNode *q = w->next; q != n; q = q->next)
      if (IsInsn(q) && (q->defGpr & sm)) return 0;
    optrun().optstate.modifications++;
    *pos = RewriteNode(n, Mnemonic(n) + " " + Operand(n->text, 0) + "," + src);
    return 1;
  }
  if (!remove) return 0;
  *pos = RemoveExtension(n);
  return 1;
}

int RuleE0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("E0");
  if (RuleDisabled("E0")) return 0;
  return ExtensionHeld(pos, true);
}

int RuleE1(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("E1");
  if (RuleDisabled("E1")) return 0;
  return ExtensionHeld(pos, false);
}

// --- E2: extension of a moved register --------------------------------------------------------------

int RuleE2(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("E2");
  if (RuleDisabled("E2")) return 0;
  InsnNode *n = *pos;
  Ext e;
  if (!IsExtension(n, &e) || e.source == e.result) return 0;
  InsnNode *mv = InsnBefore(n);
  // mr a,b; ext b,a with a dead after: ext b in place.
  if (!mv || RowOf(mv) != ix_mr || (mv->kind & KIND_KEEP) || mv->operandCount != 2 || (mv->defSpecial & SP_RECORD) ||
      GprOf(Operand(mv->text, 0)) != e.source || GprOf(Operand(mv->text, 1)) != e.result)
    return 0;
  if (!RegsDead2(n->next, e.source, 0)) return 0;
  Delete(mv);
  optrun().optstate.modifications++;
  *pos = RewriteNode(n, Mnemonic(n) + " " + Operand(n->text, 0));
  return 1;
}

// --- E4: zero extension before an immediate operation ---------------------------------------------

int RuleE4(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("E4");
  if (RuleDisabled("E4")) return 0;
  InsnNode *n = *pos;
  Ext e;
  if (!IsExtension(n, &e) || !e.zero || e.source != e.result || (n->defSpecial & SP_RECORD)) return 0;
  InsnNode *q = NextInsn(n, NEXT_FALLSTOP);
  if (!q || q->operandCount != 2 || q->defGpr != e.result || GprOf(Operand(q->text, 0)) != e.result ||
      (q->kind & KIND_KEEP))
    return 0;
  int32_t v;
  if (RowOf(q) == ix_andi && !(q->defSpecial & SP_RECORD) && WholeNumber(After(q->text, 0), &v)) {
    if (Delayed()) return 0;
    std::string text = "andi " + Operand(n->text, 0) + "," + std::to_string(v & Limit(e.width));
    RewriteNode(q, text);
    optrun().optstate.modifications++;
    *pos = Delete(n);
    return 1;
  }
  if ((RowOf(q) == ix_addi || RowOf(q) == ix_subi || RowOf(q) == ix_ori) && !(q->defSpecial & (SP_RECORD | SP_OVERFLOW))) {
    InsnNode *r = NextInsn(q, NEXT_FALLSTOP);
    if (r && IsStore(r) && r->width == e.width && GprOf(Operand(r->text, 0)) == e.result &&
        !(BaseOf(AddressText(r)) & e.result) && !(r->useGpr & r->defGpr))
      r = NextInsn(r, NEXT_FALLSTOP);
    if (!r || !SameInsn(r, n)) return 0;
    if (Delayed()) return 0;
    *pos = Delete(n);
    return 1;
  }
  return 0;
}

// --- E5: extension before a store of the same width ---------------------------------------------------

int RuleE5(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("E5");
  if (RuleDisabled("E5")) return 0;
  InsnNode *n = *pos;
  Ext e;
  if (!IsExtension(n, &e) || (n->defSpecial & SP_RECORD) || (n->kind & KIND_KEEP)) return 0;
  for (InsnNode *q = n;;) {
    q = NextInsn(q, NEXT_FALLSTOP);
    if (!q || (q->defSpecial & (SP_CALL | SP_JUMP | SP_RETURN | SP_BRANCH))) return 0;
    if (q->useGpr & e.result) {
      // Only the low bytes reach memory.
      if (!IsStore(q) || q->width == 0 || q->width > e.width || GprOf(Operand(q->text, 0)) != e.result ||
          (BaseOf(AddressText(q)) & e.result) || (q->useGpr & q->defGpr) || (q->defGpr & e.result))
        return 0;
      if (!RegsDead2(q->next, e.result, 0)) return 0;
      *pos = RemoveExtension(n);
      return 1;
    }
    if (q->defGpr & e.result) {
      if (!RegsDead2(n->next, e.result, 0)) return 0;
      *pos = Delete(n);
      return 1;
    }
    if (q->defGpr & e.source) return 0;
  }
}

// --- E6: extension made redundant by a later one -------------------------------------------------------

int RuleE6(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("E6");
  if (RuleDisabled("E6")) return 0;
  InsnNode *n = *pos;
  uint32_t result = n->defGpr;
  if (!OneRegister(result) || (n->defSpecial & (SP_RECORD | SP_OVERFLOW))) return 0;
  // A carry out depends on every bit of the sources.
  if ((n->defSpecial & SP_CA) && !RegsDead2(n->next, 0, SP_CA)) return 0;
  InsnNode *x = NextInsn(n, NEXT_FALLSTOP);
  Ext later;
  if (!x || !IsExtension(x, &later) || later.source != result) return 0;
  // Only the extension may see the result.
  if (later.result != result && !RegsDead2(x->next, result, 0)) return 0;
  uint32_t sources = n->useGpr, seen = 0;
  for (InsnNode *p = PrevInsn(n, false); p && sources; p = PrevInsn(p, false)) {
    if (IsCondJump(p) || (p->defSpecial & SP_CALL)) return 0;
    uint32_t hit = p->defGpr & sources & ~seen;
    Ext we;
    if (hit && IsExtension(p, &we) && we.width >= later.width && !(p->defSpecial & SP_RECORD) &&
        !(p->kind & KIND_KEEP) && ((n->defGpr & we.result) || RegsDead2(n->next, we.result, 0))) {
      *pos = n;
      RemoveExtension(p);
      return 1;
    }
    sources &= ~p->defGpr;
    seen |= p->useGpr;
    sources &= ~seen;
  }
  return 0;
}
