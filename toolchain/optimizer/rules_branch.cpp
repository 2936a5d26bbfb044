// Compare and branch rules: compares whose outcome is known or never read
// (C0), a compare with 0 folded into the record form of the writer (C1),
// branch chains and inverted branches (B0), unreachable code (B1) and short
// if-else patterns made into isel (B4, I0).
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "isa.h"
#include "rulekit.h"

namespace {

// By condition (code / 2): eq ge gt le lt ne ng nl ns nu so un.
const char *const kCondNames[] = {"beq", "bge", "bgt", "ble", "blt", "bne", "ble", "bge", "bns", "bnu", "bso", "bun"};
const int kInverse[] = {5, 4, 3, 2, 1, 0, 2, 4, 10, 11, 8, 9};

bool IncludesEqual(int cond) { return cond == 1 || cond == 3 || cond == 6 || cond == 7; }

// The branch with another condition to the label, as a text; "" when the
// name would not read back as a branch (bso ends in "o").
std::string BranchText(int code, const std::string &label) {
  int cond = code / 2;
  if (cond == 10) return "";
  return std::string(kCondNames[cond]) + ((code & 1) ? "a " : " ") + label;
}

std::string LabelName(const InsnNode *label) { return std::string(label->text, LabelNameLength(label)); }

// A new jump in place of old, linked to its label by name.
InsnNode *NewJump(InsnNode *old, const std::string &text) {
  InsnNode *j = ParseLine(text.c_str());
  InsertAfter(old, j);
  AttachLabelRef(j);
  DeleteNode(old);
  return j;
}

// The first instruction at a label in text order.
InsnNode *FirstAt(InsnNode *label) {
  for (InsnNode *q = label->next; q; q = q->next)
    if (IsInsn(q)) return q;
  return nullptr;
}

// The label that directly follows n (only other lines between), or none.
InsnNode *LabelRightAfter(InsnNode *n) {
  for (InsnNode *q = n->next; q; q = q->next) {
    if (IsLabelNode(q)) return q;
    if (IsInsn(q)) return nullptr;
  }
  return nullptr;
}

bool IsPlainCondJump(const InsnNode *n) {
  if (!IsCondJump(n) || !n->link.target) return false;
  int c = BranchCondition(n->kind);
  return c >= 0 && c < 24;
}

// Two conditional branches taken on the same condition of the same field
// (bng is ble, bnl is bge; the "a" form does not matter).
bool SameCondition(const InsnNode *a, const InsnNode *b) {
  if (!IsPlainCondJump(b) || (a->useSpecial & 0xFF) != (b->useSpecial & 0xFF)) return false;
  auto cond = [](const InsnNode *n) {
    int c = BranchCondition(n->kind) / 2;
    return c == 6 ? 3 : c == 7 ? 1 : c;
  };
  return cond(a) == cond(b);
}

// The compare's CR0 is read once, by a test of eq or ne, and is dead
// after that reader.
bool OnlyEqualityRead(InsnNode *n) {
  InsnNode *q = NextInsn(n, NEXT_FALLSTOP);
  while (q && !(q->useSpecial & SP_CR0)) {
    if (q->defSpecial & (SP_CR0 | SP_JUMP | SP_CALL | SP_RETURN)) return false;
    q = NextInsn(q, NEXT_FALLSTOP);
  }
  if (!q) return false;
  bool eq = RowOf(q) == ix_iseleq;
  if (IsPlainCondJump(q)) {
    int c = BranchCondition(q->kind) / 2;
    eq = (c == 0 || c == 5) && RegsDead2(q->link.target, 0, SP_CR0);
  }
  return eq && RegsDead2(q->next, 0, SP_CR0);
}

}  // namespace

// --- C0: redundant compare -----------------------------------------------------------------------

int RuleC0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("C0");
  if (RuleDisabled("C0")) return 0;
  InsnNode *n = *pos;
  if (n->kind & KIND_KEEP) return 0;
  for (InsnNode *p = PrevInsn(n, false); p; p = PrevInsn(p, false)) {
    if (SameInsn(p, n)) {
      *pos = Delete(n);
      return 1;
    }
    if ((p->defGpr & n->useGpr) || (p->defSpecial & (SP_CR0 | SP_RECORD | SP_CALL))) break;
  }
  // Nobody reads the result before it is written again.
  for (InsnNode *q = NextInsn(n, NEXT_TEXTORDER); q; q = NextInsn(q, NEXT_TEXTORDER)) {
    if ((q->useSpecial & SP_CR0) || (q->defSpecial & (SP_JUMP | SP_BRANCH)) || (q->useSpecial & SP_BRANCH)) return 0;
    if (q->defSpecial & (SP_CR0 | SP_RETURN)) {
      *pos = Delete(n);
      return 1;
    }
  }
  return 0;
}

// --- C1: compare with 0 folded into a record form ---------------------------------------------------

int RuleC1(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("C1");
  if (RuleDisabled("C1")) return 0;
  InsnNode *n = *pos;
  // A record form compares the 32-bit result as signed: the signed word
  // compares fold, the unsigned ones only when nothing but equality is read.
  const char *name = EntryOfIndex(n->kind).name;
  bool isSigned = strcmp(name, "cmpwi") == 0 || strcmp(name, "cmpi") == 0;
  bool isUnsigned = strcmp(name, "cmplwi") == 0 || strcmp(name, "cmpli") == 0;
  if ((!isSigned && !isUnsigned) || n->operandCount != 2 || Operand(n->text, 1) != "0" || (n->kind & KIND_KEEP))
    return 0;
  if (isUnsigned && !OnlyEqualityRead(n)) return 0;
  uint32_t r = GprOf(Operand(n->text, 0));
  if (!r) return 0;
  InsnNode *mv = nullptr;
  InsnNode *w = PrevInsn(n, false);
  for (; w; w = PrevInsn(w, false)) {
    if (w->defGpr & r) break;
    if (IsCondJump(w) || (w->defSpecial & (SP_CR0 | SP_RECORD | SP_CALL)) || (w->useSpecial & SP_CR0)) return 0;
    if (RowOf(w) == ix_mr && (w->useGpr & r) && OneRegister(w->defGpr) && !(w->kind & KIND_KEEP)) {
      mv = w;
      break;
    }
  }
  if (!w) return 0;
  if (!mv) {
    if (w->defSpecial & SP_RECORD) {
      if (Delayed()) return 0;
      *pos = Delete(n);
      return 1;
    }
    const MnemonicEntry &we = EntryOfIndex(w->kind);
    if (RowOf(w) == ix_mr && !(w->kind & KIND_KEEP)) {
      mv = w;
    } else if ((we.attributes & ATTR_RECORDFORM) && w->defGpr == r && !(w->kind & KIND_KEEP)) {
      if (Delayed()) return 0;
      std::string text = std::string(we.name) + ((w->defSpecial & SP_OVERFLOW) ? "o" : "") + ". " + w->text;
      RewriteNode(w, text);
      *pos = Delete(n);
      return 1;
    } else {
      return 0;
    }
  }
  if (Delayed()) return 0;
  std::string d = Operand(mv->text, 0), s = Operand(mv->text, 1);
  RewriteNode(mv, "or. " + d + "," + s + "," + s);
  optrun().optstate.modifications++;
  *pos = Delete(n);
  return 1;
}

// --- B0: branch chains and inverted branches -------------------------------------------------------

int RuleB0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("B0");
  if (RuleDisabled("B0")) return 0;
  InsnNode *n = *pos;
  if (n->kind & KIND_KEEP) return 0;
  InsnNode *label = (n->defSpecial & SP_JUMP) ? n->link.target : nullptr;
  bool uncond = IsUncondJump(n);
  if (label && (uncond || IsPlainCondJump(n))) {
    InsnNode *t = FirstAt(label);
    // 1: a jump to a jump goes where that one goes.
    // With -x not past a jump of another line (a return's): its line would
    // run without the debugger stopping there.
    if (t && t != n && (t->defSpecial & SP_JUMP) && t->link.target && t->link.target != label &&
        (IsUncondJump(t) || (!uncond && SameCondition(n, t))) && !(optrun().optstate.keepDebugRegs && !SameLineRecord(n, t))) {
      optrun().optstate.modifications++;
      *pos = NewJump(n, Mnemonic(n) + " " + LabelName(t->link.target));
      return 1;
    }
    // 2: a jump to a return is that return.
    if (uncond && t && (t->defSpecial & SP_RETURN) && !(t->defSpecial & SP_JUMP) && t->operandCount == 0 &&
        !(t->useSpecial & (SP_BRANCH | SP_CTR)) && !(t->defSpecial & SP_CALL) && !(t->kind & KIND_KEEP)) {
      if (Delayed()) return 0;
      InsnNode *ret = ParseLine(EntryOfIndex(t->kind).name);
      ret->useGpr = t->useGpr;
      InsertAfter(n, ret);
      InsnNode *at = ret;
      for (InsnNode *q = t->next; q && !IsInsn(q) && !IsLabelNode(q); q = q->next)
        if (strncmp(q->text, "\t.dquit", 7) == 0) {
          InsnNode *copy = ParseLine(q->text);
          InsertAfter(at, copy);
          at = copy;
        }
      DeleteNode(n);
      optrun().optstate.modifications++;
      *pos = ret;
      return 1;
    }
  }
  if (!IsPlainCondJump(n)) return 0;
  int code = BranchCondition(n->kind);
  InsnNode *q = NextInsn(n, NEXT_FALLSTOP);
  if (!q || (q->kind & KIND_KEEP)) return 0;
  // 3: a conditional branch over a jump.
  if (IsUncondJump(q) && q->link.target && !(q->defSpecial & SP_CALL)) {
    if (q->link.target == n->link.target) {
      InsnNode *before = PrevInsn(n, false);
      *pos = Delete(n);
      if (before) DeleteDeadBackwards(before);
      return 1;
    }
    if (LabelRightAfter(q) == n->link.target) {
      // With -x a jump of another line (a return's) stays there: the inverted
      // branch in its place would stop the debugger at that line when the
      // branch is not taken, a line that did not run.
      if (optrun().optstate.keepDebugRegs && !SameLineRecord(n, q)) return 0;
      std::string text = BranchText((kInverse[code / 2] * 2) | (code & 1), LabelName(q->link.target));
      if (text.empty()) return 0;
      InsnNode *j = NewJump(q, text);
      optrun().optstate.destructions++;
      DeleteNode(n);
      *pos = j;
      return 1;
    }
    return 0;
  }
  // 4: a conditional branch after one on the same condition register.
  if (!IsPlainCondJump(q)) return 0;
  int c1 = code / 2, c2 = BranchCondition(q->kind) / 2;
  bool never = c2 == c1 || (IncludesEqual(c1) && c2 == 0);
  bool always = c2 == kInverse[c1] || (IncludesEqual(c1) && c2 == 5);
  if (never) {
    Delete(q);
    *pos = n;
    return 1;
  }
  if (always) {
    std::string target = LabelName(q->link.target);
    bool same = q->link.target == n->link.target;
    InsnNode *j = NewJump(q, std::string((BranchCondition(q->kind) & 1) ? "ba " : "b ") + target);
    if (same) {
      optrun().optstate.destructions++;
      DeleteNode(n);
    }
    *pos = j;
    return 1;
  }
  return 0;
}

// --- B1: unreachable code after a jump or return ---------------------------------------------------

int RuleB1(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("B1");
  if (RuleDisabled("B1")) return 0;
  InsnNode *n = *pos;
  if (!IsUncondJump(n) && !((n->defSpecial & SP_RETURN) && !(n->useSpecial & (SP_BRANCH | SP_CTR)))) return 0;
  bool labelFirst = false;
  InsnNode *q = n->next;
  for (; q; q = q->next) {
    if (!IsInsn(q) && !IsLabelNode(q) && (q->kind & KIND_KEEP)) return 0;
    if (IsLabelNode(q)) labelFirst = true;
    if (IsInsn(q)) break;
  }
  if (!q) return 0;
  if (!labelFirst) {
    if (q->kind & KIND_KEEP) return 0;
    Delete(q);
    *pos = n;
    return 1;
  }
  if (n->kind & KIND_KEEP) return 0;
  bool redundant = (n->defSpecial & SP_RETURN) && !(n->defSpecial & SP_JUMP)
                       ? RowOf(q) == RowOf(n) && strcmp(q->text, n->text) == 0 && q->useGpr == n->useGpr
                       : (q->defSpecial & SP_BRANCH) && !(q->useSpecial & SP_CR0) && strcmp(q->text, n->text) == 0 &&
                             RowOf(q) == RowOf(n);
  if (!redundant) return 0;
  *pos = Delete(n);
  return 1;
}

// --- B4: conditional branch around a move made into isel ----------------------------------------------

int RuleB4(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("B4");
  if (RuleDisabled("B4")) return 0;
  InsnNode *n = *pos;
  if (!IsPlainCondJump(n) || (n->kind & KIND_KEEP)) return 0;
  int code = BranchCondition(n->kind);
  if (code >= 12 || (code & 1)) return 0;
  InsnNode *mv = NextInsn(n, NEXT_FALLSTOP);
  if (!mv || RowOf(mv) != ix_mr || mv->operandCount != 2 || (mv->kind & KIND_KEEP) || (mv->defSpecial & SP_RECORD) ||
      LabelRightAfter(mv) != n->link.target)
    return 0;
  // The move, made unconditional, runs where the branch was.
  if (GivesVariable(mv) && !SameLineRecord(mv, n)) return 0;
  std::string d = Operand(mv->text, 0), s = Operand(mv->text, 1);
  static const struct {
    const char *name;
    bool resultFirst;
  } forms[] = {{"iseleq", true}, {"isellt", false}, {"iselgt", true}, {"iselgt", false}, {"isellt", true}, {"iseleq", false}};
  const auto &f = forms[code / 2];
  std::string first = f.resultFirst ? d : s, second = f.resultFirst ? s : d;
  if (GprOf(first) == R0) return 0;   // r0 there means 0
  InsertAfter(mv, ParseLine((std::string(f.name) + " " + d + "," + first + "," + second).c_str()));
  InsnNode *isel = mv->next;
  DeleteNode(mv);
  optrun().optstate.modifications++;
  optrun().optstate.destructions++;
  DeleteNode(n);
  *pos = isel;
  return 1;
}

// --- I0: two constants around a conditional branch made into isel --------------------------------------

int RuleI0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("I0");
  if (RuleDisabled("I0")) return 0;
  InsnNode *li1 = *pos;
  if (RowOf(li1) != ix_li || (li1->kind & KIND_KEEP)) return 0;
  InsnNode *br = InsnBefore(li1);
  if (!br || !IsPlainCondJump(br) || (br->kind & KIND_KEEP)) return 0;
  int code = BranchCondition(br->kind);
  if (code >= 12 || (code & 1)) return 0;
  InsnNode *jmp = NextInsn(li1, NEXT_FALLSTOP | NEXT_TEXTORDER);
  if (!jmp || !IsUncondJump(jmp) || !jmp->link.target || (jmp->kind & KIND_KEEP)) return 0;
  InsnNode *l1 = LabelRightAfter(jmp);
  if (l1 != br->link.target || l1->link.refs->referrers.size() != 1) return 0;
  InsnNode *li2 = FirstAt(l1);
  if (!li2 || RowOf(li2) != ix_li || (li2->kind & KIND_KEEP) || LabelRightAfter(li2) != jmp->link.target) return 0;
  for (InsnNode *q = l1->next; q != li2; q = q->next)
    if (IsLabelNode(q)) return 0;
  std::string r = Operand(li1->text, 0);
  if (Operand(li2->text, 0) != r || GprOf(r) == R0 || !GprOf(r)) return 0;
  if (GivesVariable(li1) && !(SameLineRecord(li1, br) && SameLineRecord(li2, br))) return 0;
  std::string a = After(li1->text, 0), b = After(li2->text, 0);
  static const struct {
    const char *name;
    bool needB;   // b must be 0 (else a), the first li is kept
  } forms[] = {{"iseleq", true}, {"isellt", false}, {"iselgt", true}, {"iselgt", false}, {"isellt", true}, {"iseleq", false}};
  const auto &f = forms[code / 2];
  if ((f.needB ? b : a) != "0") return 0;
  InsertAfter(li2, ParseLine((std::string(f.name) + " " + r + ",r0," + r).c_str()));
  InsnNode *isel = li2->next;
  optrun().optstate.destructions += 2;
  DeleteNode(br);
  DeleteNode(jmp);
  if (f.needB) {
    DeleteNode(li2);
    *pos = li1;
  } else {
    DeleteNode(li1);
    *pos = isel;
  }
  return 1;
}

// --- B2: jump to the label right after it (label rule) ----------------------------------------------

int RuleB2(InsnNode *label) {
  SetRuleName("B2");
  if (RuleDisabled("B2")) return 0;
  // Only lines that put nothing into the code may stand between the jump and
  // the label: over a data line the jump is what keeps the code out of it.
  InsnNode *j = label->prev;
  while (j && !IsInsn(j) && !IsLabelNode(j)) {
    const char *t = j->text;
    while (*t == ' ' || *t == '\t') t++;
    if (*t && *t != ';' && strncmp(t, ".d", 2) != 0) return 0;
    j = j->prev;
  }
  if (!j || !IsInsn(j) || !(j->defSpecial & SP_JUMP) || j->link.target != label || (j->kind & KIND_KEEP)) return 0;
  bool fed = (j->useGpr & ~0x2006u) || (j->useSpecial & SP_CR0);
  InsnNode *before = PrevInsn(j, false);
  Delete(j);
  if (fed && before) DeleteDeadBackwards(before);
  return 1;
}

// --- C2: unsigned compare with 0 made signed (VLE) -----------------------------------------------------

int RuleC2(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("C2");
  if (RuleDisabled("C2")) return 0;
  InsnNode *n = *pos;
  if (!optrun().optstate.vle || strcmp(EntryOfIndex(n->kind).name, "cmpli") != 0 || n->operandCount != 2 ||
      Operand(n->text, 1) != "0" || (n->kind & KIND_KEEP))
    return 0;
  uint32_t r = GprOf(Operand(n->text, 0));
  if (!r || !IsaShortGprs(r)) return 0;
  // Only equality is read: signed and unsigned agree on it.
  InsnNode *q = NextInsn(n, NEXT_TEXTORDER);
  while (q && !(q->useSpecial & SP_CR0) && !(q->defSpecial & SP_CR0)) q = NextInsn(q, NEXT_TEXTORDER);
  if (!q || !(q->useSpecial & SP_CR0)) return 0;
  const char *name = EntryOfIndex(q->kind).name;
  static const char *const eqReaders[] = {"iseleq", "beq", "beqa", "bne", "bnea"};
  bool ok = false;
  for (const char *e : eqReaders) ok |= strcmp(name, e) == 0;
  if (!ok) return 0;
  optrun().optstate.modifications++;
  *pos = RewriteNode(n, "cmpi " + std::string(n->text));
  return 1;
}

// The value li r,0 or li r,1 gave a register read by the isel at q (r0 as
// the first value is 0); -1 when it is neither.
static int IselValue(InsnNode *q, int k, InsnNode **writer) {
  std::string op = Operand(q->text, k);
  uint32_t reg = GprOf(op);
  *writer = nullptr;
  if (k == 1 && reg == R0) return 0;
  InsnNode *w = PrevInsn(q, false);
  for (; w && !(w->defGpr & reg); w = PrevInsn(w, false))
    if (IsCondJump(w) || (w->defSpecial & SP_CALL)) return -1;
  int32_t v;
  if (!w || RowOf(w) != ix_li || !WholeNumber(After(w->text, 0), &v) || (v != 0 && v != 1)) return -1;
  *writer = w;
  return v;
}

// andi r,bit; cmpi r,bit; iseleq d,x,y with x and y the values 1 and 0:
// the isel takes the bit itself (extrwi), inverted by xori when the values
// are the other way round.
static int IselOfBit(InsnNode **pos, InsnNode *a, InsnNode *isel, InsnNode *writer, bool read, int32_t bitValue) {
  InsnNode *n = *pos;
  if (read || isel->operandCount != 3 || !RegsDead2(isel->next, a->defGpr, 0)) return 0;
  InsnNode *wx, *wy;
  int x = IselValue(isel, 1, &wx), y = IselValue(isel, 2, &wy);
  if (x < 0 || y < 0 || x == y) return 0;
  // The and's register written on the way must be one of those values;
  // it goes with the isel.
  if (writer && ((writer != wx && writer != wy) || (writer->kind & KIND_KEEP))) return 0;
  int pos2 = 31;
  while (bitValue > 1) bitValue >>= 1, pos2--;
  std::string d = Operand(isel->text, 0);
  InsnNode *e = RewriteNode(isel, "extrwi " + d + "," + Operand(a->text, 0) + ",1," + std::to_string(pos2));
  if (x == 0) InsertAfter(e, ParseLine(("xori " + d + ",1").c_str()));
  if (writer) DeleteNode(writer);
  optrun().optstate.modifications++;
  Delete(a);
  *pos = Delete(n);
  return 1;
}

// --- C3: single-bit and-test followed by a compare ---------------------------------------------------

int RuleC3(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("C3");
  if (RuleDisabled("C3")) return 0;
  InsnNode *n = *pos;
  const char *name = row->name;
  size_t len = strlen(name);
  if (!((len > 3 && name[3] == 'i') || (len > 4 && name[4] == 'i')) || n->operandCount != 2 || (n->kind & KIND_KEEP))
    return 0;
  int32_t v;
  const char *e = ReadNumber(After(n->text, 0), &v);
  if (!e || *e || v <= 0 || (v & (v - 1))) return 0;
  InsnNode *a = InsnBefore(n);
  if (!a || RowOf(a) != ix_andi || a->operandCount != 2 || (a->defSpecial & (SP_RECORD | SP_OVERFLOW)) ||
      (a->kind & KIND_KEEP) || strcmp(a->text, n->text) != 0)
    return 0;
  // The reader of the compare's result: a branch on equality or iseleq.
  // The and's register may be written once on the way (a value of the isel).
  uint32_t r = a->defGpr;
  InsnNode *writer = nullptr;
  bool read = false;
  InsnNode *q = NextInsn(n, NEXT_FALLSTOP);
  for (; q && !(q->useSpecial & SP_CR0); q = NextInsn(q, NEXT_FALLSTOP)) {
    if (q->defSpecial & (SP_CR0 | SP_JUMP | SP_CALL | SP_RETURN)) return 0;
    read |= (q->useGpr & r) != 0;
    if ((q->defGpr & r) && writer) return 0;
    if (q->defGpr & r) writer = q;
  }
  if (!q || (q->kind & KIND_KEEP)) return 0;
  // The compare's outcome is read here only: the record form and the
  // extract leave CR0 otherwise.
  if (!RegsDead2(q->next, 0, SP_CR0) || (q->link.target && !RegsDead2(q->link.target, 0, SP_CR0))) return 0;
  if (RowOf(q) == ix_iseleq) return IselOfBit(pos, a, q, writer, read, v);
  if (!IsCondJump(q) || !q->link.target || writer) return 0;
  int code = BranchCondition(q->kind);
  if (code < 0 || (code / 2 != 0 && code / 2 != 5)) return 0;
  // andi. sets eq when the bit is clear: the branch takes the other sense.
  std::string text = BranchText((code / 2 == 0 ? 5 : 0) * 2 | (code & 1), std::string(q->link.target->text, LabelNameLength(q->link.target)));
  InsnNode *j = ParseLine(text.c_str());
  InsertAfter(q, j);
  AttachLabelRef(j);
  DeleteNode(q);
  RewriteNode(a, "andi. " + std::string(a->text));
  *pos = Delete(n);
  return 1;
}

// A conditional branch reaches 32 KB either way, in VLE code too; lines
// here are at most 4 bytes of code each. A branch to a label more than
// 4096 lines away becomes the inverted branch over a jump, which reaches
// any place of the function. Runs once the rules are done, which join such
// a pair again and thread branches to far labels.
void SplitFarBranches() {
  std::unordered_map<const InsnNode *, int> at;
  int count = 0;
  for (InsnNode *n = optrun().optstate.head; n; n = n->next) {
    at[n] = count;
    if (!IsLabelNode(n)) count++;
  }
  if (count <= 4096) return;
  for (InsnNode *n = optrun().optstate.head; n; n = n->next) {
    if (!IsPlainCondJump(n) || (n->kind & KIND_KEEP)) continue;
    auto t = at.find(n->link.target);
    if (t == at.end() || std::abs(t->second - at[n]) <= 4096) continue;
    int code = BranchCondition(n->kind);
    if (code & 1 || BranchText(kInverse[code / 2] * 2, "").empty()) continue;   // absolute or bso: left as written
    InsnNode *jump = ParseLine(("b " + LabelName(n->link.target)).c_str());
    InsertAfter(n, jump);
    AttachLabelRef(jump);
    InsnNode *over = NewLabel(jump->next, 1);
    n = NewJump(n, BranchText(kInverse[code / 2] * 2, LabelName(over)));
    n = over;
  }
}

