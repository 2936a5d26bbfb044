// Immediate and address rules: add and subtract immediates folded into each
// other (A1) and into displacements (P1), an address update moved behind an
// access (P0), la folded into the access that uses it (M7), an indexed load
// whose index is then added into the base (L7), and a value that lives for
// one instruction renamed to r0 (I1).
#include <cstring>
#include <string>

#include "rulekit.h"

namespace {

constexpr int32_t kImmMin = -32768, kImmMax = 32767;

bool InImmRange(int64_t v) { return v >= kImmMin && v <= kImmMax; }

// The whole text is one number.
// The immediate of an addi-like instruction: its second operand in the
// two-operand form, its third otherwise.
std::string Immediate(const InsnNode *n) { return After(n->text, n->operandCount == 2 ? 0 : 1); }

// The value an addi or subi adds (subi negated), when it is a number.
bool AddedValue(const InsnNode *n, int32_t *v) {
  if (!WholeNumber(Immediate(n), v)) return false;
  if (RowOf(n) == ix_subi) *v = -*v;
  return true;
}

bool IsAddiSubi(const InsnNode *n) { return RowOf(n) == ix_addi || RowOf(n) == ix_subi; }

// "addi r,x" or "subi r,x" (or with a source register) for the value.
std::string AddText(const std::string &regs, int64_t v) {
  return (v < 0 ? "subi " : "addi ") + regs + "," + std::to_string(v < 0 ? -v : v);
}

// A memory operand "d(rN)": its displacement and base register text.
bool SplitDisplacement(const std::string &addr, int32_t *disp, std::string *base) {
  size_t open = addr.find('(');
  if (open == std::string::npos || addr.back() != ')') return false;
  if (!WholeNumber(addr.substr(0, open), disp)) return false;
  *base = addr.substr(open + 1, addr.size() - open - 2);
  return GprOf(*base) != 0;
}

constexpr uint32_t kFlowStop = SP_CALL | SP_JUMP | SP_RETURN | SP_BRANCH;

}  // namespace

// --- A1: add and subtract immediate folding -----------------------------------------------

// The writer of r that the node adds to was an la: fold the value into its
// address. Returns the node after the deleted node, or none when it did not.
// A symbol with an optional "+n" or "-n": the symbol and the number.
static bool SplitSymbol(const std::string &text, std::string *sym, int32_t *off) {
  size_t op = text.find_first_of("+-", 1);
  *off = 0;
  *sym = text.substr(0, op);
  return op == std::string::npos || WholeNumber(text.substr(op), off);
}

static std::string WithOffset(const std::string &sym, int64_t off) {
  return sym + (off > 0 ? "+" : "") + (off ? std::to_string(off) : "");
}

// la r,.sym(r) completing lis r,.sym: both halves take the value.
static InsnNode *FoldIntoPair(InsnNode *n, InsnNode *la, const std::string &r, int32_t v) {
  std::string addr = After(la->text, 0);
  size_t open = addr.find('(');
  if (open == std::string::npos || addr.back() != ')' || addr.substr(open + 1, addr.size() - open - 2) != r) return nullptr;
  std::string symText = addr.substr(0, open), sym;
  int32_t off;
  if (!SplitSymbol(symText, &sym, &off)) return nullptr;
  uint32_t rm = GprOf(r);
  InsnNode *w = PrevInsn(la, false);
  for (; w; w = PrevInsn(w, false)) {
    if (IsCondJump(w) || (w->defSpecial & SP_CALL)) return nullptr;
    if (w->defGpr & rm) break;
    if (w->useGpr & rm) return nullptr;
  }
  if (!w || RowOf(w) != ix_lis || (w->kind & KIND_KEEP) || (w->defSpecial & SP_RECORD) || w->operandCount != 2 ||
      Operand(w->text, 0) != r || Operand(w->text, 1) != symText)
    return nullptr;
  int64_t sum = (int64_t)off + v;
  if (sum < INT32_MIN || sum > INT32_MAX) return nullptr;
  std::string target = WithOffset(sym, sum);
  RewriteNode(w, "lis " + r + "," + target);
  RewriteNode(la, "la " + r + "," + target + "(" + r + ")");
  return Delete(n);
}

static InsnNode *FoldIntoLa(InsnNode *n, InsnNode *la, const std::string &r, int32_t v) {
  std::string addr = After(la->text, 0);
  if (addr.empty()) return nullptr;
  if (addr[0] == '.') return FoldIntoPair(n, la, r, v);
  int32_t disp;
  std::string base, text;
  if (SplitDisplacement(addr, &disp, &base)) {
    int64_t sum = (int64_t)disp + v;
    if (!InImmRange(sum)) return nullptr;
    text = sum == 0 ? "mr " + r + "," + base : "la " + r + "," + std::to_string(sum) + "(" + base + ")";
  } else {
    if (addr.find('(') != std::string::npos) return nullptr;
    // symbol, symbol+n or symbol-n
    int32_t old;
    std::string sym;
    if (!SplitSymbol(addr, &sym, &old)) return nullptr;
    int64_t sum = (int64_t)old + v;
    if (sum < INT32_MIN || sum > INT32_MAX) return nullptr;
    text = "la " + r + "," + WithOffset(sym, sum);
  }
  InsnNode *nn = ParseLine(text.c_str());
  InsertAfter(la, nn);
  DeleteNode(la);
  return Delete(n);
}

int RuleA1(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("A1");
  if (RuleDisabled("A1")) return 0;
  InsnNode *n = *pos;
  if (n->defSpecial & (SP_RECORD | SP_OVERFLOW)) return 0;
  std::string r = Operand(n->text, 0);
  uint32_t rm = GprOf(r);
  if (!rm) return 0;
  int32_t v;
  std::string imm = Immediate(n);
  if (!WholeNumber(imm, &v)) {
    // The frame equate less itself is 0.
    int32_t k;
    if (imm.rfind("OFST-", 0) != 0 || !WholeNumber(imm.substr(5), &k) || k != optrun().optstate.ofst) return 0;
    v = 0;
  }
  if (RowOf(n) == ix_subi) v = -v;
  if (v == 0) {
    if (n->operandCount == 2) {
      *pos = Delete(n);
      return 1;
    }
    std::string src = Operand(n->text, 1);
    if (!GprOf(src)) return 0;
    optrun().optstate.modifications++;
    *pos = RewriteNode(n, "mr " + r + "," + src);
    return 1;
  }
  if (n->operandCount != 2) return 0;
  InsnNode *w = PrevInsn(n, false);
  for (; w; w = PrevInsn(w, false)) {
    if (w->defGpr & rm) break;
    if (IsCondJump(w) || (w->defSpecial & SP_CALL) || (w->useGpr & rm)) {
      w = nullptr;
      break;
    }
  }
  if (w && !(w->kind & KIND_KEEP) && !(w->defSpecial & (SP_RECORD | SP_OVERFLOW)) && w->defGpr == rm) {
    // With -x a variable's additions stay in their lines: folded into an
    // earlier line's, the debugger would show the sum there, too soon.
    if (GivesVariable(n) && !SameLineRecord(w, n)) return 0;
    if (RowOf(w) == ix_la) {
      InsnNode *after = FoldIntoLa(n, w, r, v);
      if (!after) return 0;
      *pos = after;
      return 1;
    }
    int32_t wv;
    if (IsAddiSubi(w) && AddedValue(w, &wv) && GprOf(Operand(w->text, 0)) == rm) {
      int64_t sum = (int64_t)wv + v;
      // The sum must stay an immediate the instruction can hold.
      if (!InImmRange(sum) || sum == -32768) return 0;
      std::string src = w->operandCount == 2 ? r : Operand(w->text, 1);
      if (sum == 0 && GprOf(src) == rm) {
        DeleteNode(w);
        optrun().optstate.destructions += 2;
        *pos = DeleteNode(n);
        return 1;
      }
      std::string text = sum == 0 ? "mr " + r + "," + src : AddText(w->operandCount == 2 ? r : r + "," + src, sum);
      RewriteNode(w, text);
      optrun().optstate.modifications++;
      *pos = Delete(n);
      return 1;
    }
  }
  // VLE encodes only positive immediates in the short forms.
  int32_t written = RowOf(n) == ix_subi ? -v : v;
  if (optrun().optstate.vle && written < 0 && written >= -0x7FFF) {
    *pos = RewriteNode(n, std::string(RowOf(n) == ix_subi ? "addi " : "subi ") + r + "," + std::to_string(-written));
    return 1;
  }
  return 0;
}

// --- P0: address update moved behind an access ------------------------------------------------------

int RuleP0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("P0");
  if (RuleDisabled("P0")) return 0;
  InsnNode *n = *pos;
  uint32_t r = n->defGpr;
  if (!OneRegister(r) || (n->defSpecial & (SP_RECORD | SP_OVERFLOW)) || (n->kind & KIND_KEEP)) return 0;
  InsnNode *acc = NextInsn(n, NEXT_FALLSTOP);
  if (!acc || (acc->kind & KIND_KEEP) || !((acc->useSpecial | acc->defSpecial) & SP_MEMORY)) return 0;
  if ((acc->useGpr | acc->defGpr) & (r | n->useGpr)) return 0;
  if (acc->useGpr & acc->defGpr) return 0;
  InsnNode *before = InsnBefore(n);
  if (!before || !(before->useGpr & r) || !(before->defGpr & acc->useGpr)) return 0;
  // Only other lines may lie between: the node moves within one block.
  if (LeavesLine(n, acc)) return 0;
  MoveAfter(n, acc);
  *pos = acc;
  return 1;
}

// --- P1: address update folded into an access ------------------------------------------------------

int RuleP1(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("P1");
  if (RuleDisabled("P1")) return 0;
  InsnNode *n = *pos;
  int32_t v;
  if (n->operandCount != 2 || (n->defSpecial & (SP_RECORD | SP_OVERFLOW)) || !AddedValue(n, &v)) return 0;
  std::string r = Operand(n->text, 0);
  uint32_t rm = GprOf(r);
  if (!rm || rm == R0) return 0;
  InsnNode *reader = n, *held = nullptr;
  for (;;) {
    reader = NextInsn(reader, NEXT_FALLSTOP);
    if (!reader || (reader->defSpecial & kFlowStop) || (reader->defGpr & rm)) return 0;
    // One store of r itself is passed: it moves behind the access, so
    // nothing on the way may change its address or reach its place.
    if (held && ((reader->defGpr & held->useGpr) || (IsMemory(reader) && MayOverlap(held, reader)))) return 0;
    if (!(reader->useGpr & rm)) continue;
    const char *place = IsStore(reader) ? AddressText(reader) : "";
    if (held || !IsStore(reader) || rm == R1 || GprOf(Operand(reader->text, 0)) != rm || !strchr(place, '(') ||
        BaseOf(place) == rm || (reader->defGpr | (reader->kind & KIND_KEEP)))
      break;
    held = reader;
  }
  const MnemonicEntry &e = EntryOfIndex(reader->kind);
  if (!((reader->useSpecial | reader->defSpecial) & SP_MEMORY) || (reader->defGpr & rm) ||
      (reader->useGpr & reader->defGpr) || reader->operandCount < 2 || (e.attributes & ATTR_UPDATE) ||
      (reader->kind & KIND_KEEP))
    return 0;
  std::string addr = After(reader->text, 0);
  int32_t disp;
  std::string base;
  if (!SplitDisplacement(addr, &disp, &base) || base != r) return 0;
  // A store must not store r itself through r.
  if (IsStore(reader) && GprOf(Operand(reader->text, 0)) == rm) return 0;
  if (LeavesLine(n, reader) || (held && LeavesLine(held, reader))) return 0;
  std::string first = Operand(reader->text, 0);
  bool update = false;
  if (disp == 0) {
    int width = reader->width == 1 ? 0 : reader->width == 2 ? 1 : 2;
    bool vleShort = optrun().optstate.vle && (v < -128 || v > 127 || (v > 0 && (v >> width) < 16));
    if (!vleShort) {
      update = true;
      for (InsnNode *q = reader;;) {
        q = NextInsn(q, NEXT_TEXTORDER);
        if (!q || (q->defSpecial & kFlowStop)) break;
        // Another update of r follows: the two updates combine instead.
        if ((q->defGpr & rm) && (IsAddiSubi(q) || !(q->useGpr & rm))) {
          update = false;
          break;
        }
        if (q->useGpr & rm) break;
      }
    }
  }
  if (update) {
    std::string name = std::string(e.name) + "u";
    int ix = LookupMnemonic(name.c_str());
    if (ix < 0 || !(mnemonics[ix].attributes & ATTR_UPDATE)) update = false;
    else {
      optrun().optstate.destructions++;
      InsnNode *nn = RewriteNode(reader, Mnemonic(reader, name.c_str()) + " " + first + "," + std::to_string(v) + "(" + r + ")");
      if (held) MoveAfter(held, nn);
      *pos = DeleteNode(n);
      return 1;
    }
  }
  int64_t sum = (int64_t)disp + v;
  if (!InImmRange(sum) || (sum < 0 && rm == R1)) return 0;
  InsnNode *nn = RewriteNode(reader, Mnemonic(reader) + " " + first + "," + std::to_string(sum) + "(" + r + ")");
  if (held) MoveAfter(held, nn);
  MoveAfter(n, nn);
  *pos = nn;
  return 1;
}

// --- M7: la folded into the following access -------------------------------------------------------

int RuleM7(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("M7");
  if (RuleDisabled("M7")) return 0;
  InsnNode *n = *pos;
  uint32_t b = n->defGpr;
  if (RowOf(n) != ix_la || !OneRegister(b)) return 0;
  InsnNode *q = n;
  for (;;) {
    q = NextInsn(q, NEXT_FALLSTOP);
    if (!q || (q->defSpecial & kFlowStop) || (q->defGpr & (b | n->useGpr))) return 0;
    if (q->useGpr & b) break;
  }
  if (!((q->useSpecial | q->defSpecial) & SP_MEMORY) || (EntryOfIndex(q->kind).attributes & ATTR_UPDATE) ||
      (q->kind & KIND_KEEP))
    return 0;
  std::string bname = Operand(n->text, 0);
  if (std::string(After(q->text, 0)) != "0(" + bname + ")") return 0;
  std::string text = Mnemonic(q) + " " + Operand(q->text, 0) + "," + After(n->text, 0);
  if (LineReads(text, b) || !RegsDead2(q->next, b, 0)) return 0;
  RewriteNode(q, text);
  optrun().optstate.modifications++;
  *pos = Delete(n);
  return 1;
}

// --- L7: indexed load whose index is then added into the base ---------------------------------------

int RuleL7(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("L7");
  if (RuleDisabled("L7")) return 0;
  InsnNode *n = *pos;
  const char *name = row->name;
  if (strlen(name) < 4 || name[3] != 'x' || (row->attributes & ATTR_UPDATE) || n->operandCount != 3) return 0;
  uint32_t reads = n->useGpr;
  uint32_t readBetween = 0, specialBetween = 0;
  InsnNode *q = n;
  for (;;) {
    q = NextInsn(q, NEXT_FALLSTOP);
    if (!q || (q->defSpecial & kFlowStop)) return 0;
    if (q->defGpr & reads) break;
    readBetween |= q->useGpr;
    specialBetween |= q->useSpecial;
  }
  if (RowOf(q) != ix_add || q->operandCount != 2 || q->useGpr != reads || (q->useGpr & n->defGpr) ||
      (q->defSpecial & (SP_RECORD | SP_OVERFLOW)) || (q->kind & KIND_KEEP))
    return 0;
  // What lies between must not read the base the add changes.
  if ((readBetween & q->defGpr) || (specialBetween & q->defSpecial & SP_RESULTS)) return 0;
  std::string load = std::string(name, 3);
  if (LeavesLine(q, n->prev)) return 0;
  MoveAfter(q, n->prev);
  optrun().optstate.modifications++;
  *pos = RewriteNode(n, Mnemonic(n, load.c_str()) + " " + Operand(n->text, 0) + ",0(" + Operand(q->text, 0) + ")");
  return 1;
}

// --- I1: short-lived value moved to r0 ----------------------------------------------------------

int RuleI1(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("I1");
  if (RuleDisabled("I1")) return 0;
  InsnNode *n = *pos;
  uint32_t a = n->defGpr;
  if (!a || (a & R0) || !OneRegister(a) || (n->defSpecial & (SP_RECORD | SP_OVERFLOW | SP_RESULTS))) return 0;
  if (IsLoad(n) && ((row->attributes & ATTR_UPDATE) || !(n->useGpr & a))) return 0;
  std::string first = Operand(n->text, 0);
  if (GprOf(first) != a) return 0;
  InsnNode *q = n;
  for (;;) {
    q = NextInsn(q, NEXT_TEXTORDER | NEXT_LABELSTOP);
    if (!q || IsLabelNode(q)) return 0;
    if (q->useGpr & a) break;
    if ((q->useGpr & R0) || (q->defGpr & (a | R0)) || (q->defSpecial & (SP_CALL | SP_RETURN))) return 0;
    if (IsCondJump(q)) {
      if (!q->link.target || !RegsDead2(q->link.target, a | R0, 0)) return 0;
    } else if (q->defSpecial & SP_JUMP) {
      return 0;
    }
  }
  if ((q->useGpr & R0) || (q->kind & KIND_KEEP) || Operand(q->text, 0) != first) return 0;
  // A short form of addi and its kin reads its first operand where r0
  // stands for the value 0: addi r0,19 does not add to r0.
  int qx = RowOf(q);
  if (q->operandCount == 2 && (qx == ix_addi || qx == ix_subi || qx == ix_subis || qx == ix_addis))
    return 0;
  if (!RegsDead2(q->next, a | R0, 0)) return 0;
  if (Delayed()) return 0;
  auto withR0 = [](const InsnNode *x) {
    const char *rest = After(x->text, 0);
    return Mnemonic(x) + " r0" + (*rest ? "," + std::string(rest) : "");
  };
  std::string readerText = withR0(q);
  if (LineReads(readerText, a)) return 0;
  uint16_t keepN = n->kind & KIND_KEEP;
  RewriteNode(q, readerText);
  InsnNode *nn = RewriteNode(n, withR0(n));
  nn->kind |= keepN;
  optrun().optstate.modifications += 2;
  *pos = nn;
  return 1;
}

// --- L5: repeated constant built from two halves -----------------------------------------------

int RuleL5(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("L5");
  if (RuleDisabled("L5")) return 0;
  InsnNode *n = *pos;
  uint32_t r = n->defGpr;
  if (!OneRegister(r) || (n->defSpecial & (SP_RECORD | SP_RESULTS))) return 0;
  if (RegsDead2(n->next, r, 0)) {
    *pos = Delete(n);
    return 1;
  }
  int ix = RowOf(n);
  int32_t high = 0;
  if (ix == ix_lis) {
    if (!WholeNumber(After(n->text, 0), &high)) high = 0;
    else high = (int32_t)((uint32_t)high << 16);
  } else if (ix == ix_li || ix == ix_la) {
    if (std::string(After(n->text, 0)) != "0") return 0;
  } else {
    return 0;
  }
  InsnNode *next = NextInsn(n, NEXT_FALLSTOP);
  if (!next || (RowOf(next) != ix_addi && RowOf(next) != ix_ori) || next->defGpr != r || !(next->useGpr & r) ||
      (next->defSpecial & (SP_RECORD | SP_OVERFLOW)) || (next->kind & KIND_KEEP))
    return 0;
  // Walk back to the last write of r that is not an adjustment of it.
  int64_t adjust = 0;
  InsnNode *w = PrevInsn(n, false);
  for (; w; w = PrevInsn(w, false)) {
    if (w->defSpecial & SP_CALL) return 0;
    if (!(w->defGpr & r)) continue;
    int32_t v;
    if (IsAddiSubi(w) && w->operandCount == 2 && AddedValue(w, &v)) {
      adjust += v;
      continue;
    }
    if ((EntryOfIndex(w->kind).attributes & ATTR_UPDATE) && (w->useGpr & r)) {
      int32_t disp;
      std::string base;
      if (SplitDisplacement(After(w->text, 0), &disp, &base) && GprOf(base) == r) {
        adjust += disp;
        continue;
      }
    }
    break;
  }
  if (!w || RowOf(w) != RowOf(next) || !(w->useGpr & r) || (w->defSpecial & (SP_RECORD | SP_OVERFLOW))) return 0;
  InsnNode *wn = InsnBefore(w);
  if (!wn || !SameInsn(wn, n)) return 0;
  int64_t d;
  int32_t vn, vw;
  if (SameInsn(w, next)) {
    d = -adjust;
  } else if (RowOf(next) == ix_ori && WholeNumber(Immediate(next), &vn) && WholeNumber(Immediate(w), &vw) &&
             Operand(w->text, 0) == Operand(next->text, 0) && w->operandCount == next->operandCount &&
             (w->operandCount == 2 || Operand(w->text, 1) == Operand(next->text, 1))) {
    d = ((int64_t)(uint32_t)(high | vn) - (int64_t)(uint32_t)(high | vw)) - adjust;
  } else {
    return 0;
  }
  if (d != 0 && (!InImmRange(d) || d == -32768)) return 0;
  if (d != 0) {
    InsertAfter(next, ParseLine(AddText(Operand(n->text, 0), d).c_str()));
    optrun().optstate.modifications++;
    optrun().optstate.destructions++;
  } else {
    optrun().optstate.destructions += 2;
  }
  DeleteNode(next);
  *pos = DeleteNode(n);
  return 1;
}

// --- L6: la followed by add ---------------------------------------------------------------------

int RuleL6(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("L6");
  if (RuleDisabled("L6")) return 0;
  InsnNode *n = *pos;
  uint32_t b = n->defGpr;
  if (RowOf(n) != ix_la || n->useGpr || !OneRegister(b)) return 0;
  InsnNode *add = NextInsn(n, NEXT_FALLSTOP);
  if (!add || RowOf(add) != ix_add || (add->defSpecial & (SP_RECORD | SP_OVERFLOW)) || !(add->useGpr & b) ||
      (add->kind & KIND_KEEP))
    return 0;
  uint32_t other = add->useGpr & ~b;
  if (!OneRegister(other) || other == R0) return 0;
  if (!(add->defGpr & b) && !RegsDead2(add->next, b, 0)) return 0;
  std::string t = Operand(add->text, 0);
  const char *otherName = RegNameOf(other);
  std::string text = "la " + t + "," + After(n->text, 0) + "(" + otherName + ")";
  InsertAfter(add, ParseLine(text.c_str()));
  DeleteNode(add);
  optrun().optstate.modifications++;
  *pos = Delete(n);
  return 1;
}

// --- A5: address reuse for a repeated la -------------------------------------------------------------

int RuleA5(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("A5");
  if (RuleDisabled("A5")) return 0;
  InsnNode *n = *pos;
  uint32_t b = n->defGpr;
  if (RowOf(n) != ix_la || !OneRegister(b)) return 0;
  std::string addr = After(n->text, 0);
  InsnNode *e = PrevInsn(n, false);
  for (; e; e = PrevInsn(e, false)) {
    if (RowOf(e) == ix_la && addr == After(e->text, 0)) break;
    if ((e->useGpr & b) || (e->defGpr & (b | n->useGpr)) || (e->defSpecial & SP_CALL)) return 0;
  }
  if (!e || e->defGpr == b || (e->kind & KIND_KEEP) || (e->defGpr & n->useGpr) || !RegsDead2(e->next, b, 0)) return 0;
  std::string x = Operand(e->text, 0);
  InsnNode *la = ParseLine(("la " + Operand(n->text, 0) + "," + addr).c_str());
  InsertAfter(e, la);
  InsertAfter(la, ParseLine(("mr " + x + "," + Operand(n->text, 0)).c_str()));
  DeleteNode(e);
  optrun().optstate.modifications++;
  *pos = DeleteNode(n);
  return 1;
}
