// Rules that remove work without effect or work already done: a result
// overwritten before use (M0), a value still held (M1), a dead or copied
// result (T0), a repeated pair of loads (L0), a repeated bit-field insert
// (I2) and a repeated instruction run (S2).
#include <cstring>
#include <string>
#include <vector>

#include "opt.h"

#include "rulekit.h"

// --- M0: result overwritten before use ----------------------------------------------

int RuleM0(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("M0");
  if (RuleDisabled("M0")) return 0;
  InsnNode *n = *pos;
  uint32_t a = n->defGpr;
  // An update form also moves its base; an instruction with other results
  // is more than its register result.
  if (!a || (a & R1) || (row->attributes & ATTR_UPDATE)) return 0;
  if (n->defSpecial & (SP_RESULTS | SP_MEMORY | SP_CALL | SP_JUMP | SP_RETURN)) return 0;
  InsnNode *q = n;
  for (;;) {
    q = NextInsn(q, NEXT_TEXTORDER);
    if (!q || (q->useGpr & (a | R1))) return 0;
    if (IsCondJump(q)) {
      if (!q->link.target || !RegsDead2(q->link.target, a | R1, 0)) return 0;
    } else if (IsUncondJump(q)) {
      // Go on where the jump goes, when nothing else jumps there.
      InsnNode *t = q->link.target;
      if (!t || !t->link.refs || t->link.refs->referrers.size() != 1 || (t->kind & KIND_WALKMARK)) return 0;
      t->kind |= KIND_WALKMARK;
      optrun().optstate.marksInUse |= KIND_WALKMARK;
      q = t;
      continue;
    } else if (q->defSpecial & SP_RETURN) {
      // Also computed jumps within the function: what follows in the text
      // is not where they go.
      return 0;
    }
    a &= ~q->defGpr;
    if (!a) {
      if (GivesVariable(n) && !SameLineRecord(n, q)) return 0;
      *pos = Delete(n);
      return 1;
    }
  }
}

// --- M1: value still held --------------------------------------------------------------

int RuleM1(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("M1");
  if (RuleDisabled("M1")) return 0;
  InsnNode *n = *pos;
  uint32_t a = n->defGpr, b = n->useGpr;
  if (!a || (a & b) || (n->defSpecial & (SP_RESULTS | SP_MEMORY | SP_CALL | SP_JUMP | SP_RETURN))) return 0;
  bool load = IsLoad(n);
  bool changed = false, readBetween = false, branch = false;
  PendingReset();
  optrun().optstate.walkBack = 1;
  InsnNode *p = PrevInsn(n, true);
  while (p) {
    if (p->defSpecial & SP_CALL) return 0;
    if (p->defSpecial & SP_BRANCH) branch = true;
    bool holds = false;
    if (p->defGpr & a) {
      if (RowOf(p) != RowOf(n) || (p->useGpr & a)) return 0;
      if (!readBetween && !branch && !(p->kind & KIND_KEEP) && !(p->defGpr & (R1 | ~a)) &&
          !(p->defSpecial & (SP_RESULTS | SP_MEMORY)) && !(GivesVariable(p) && !SameLineRecord(p, n))) {
        // Overwritten by the node before anyone read it.
        if (Delayed()) return 0;
        Delete(p);
        return 1;
      }
      if (changed || !SameInsn(p, n)) return 0;
      holds = true;
    } else if (load && IsStore(p) && !changed && StoreLoadsBack(p, n)) {
      holds = true;
    } else {
      uint32_t shared = p->defSpecial & n->useSpecial;
      if ((p->defGpr & b) || (shared && !(load && IsStore(p) && shared == SP_MEMORY)) ||
          (load && IsStore(p) && StoreMayChange(p, n)))
        changed = true;
      if (p->useGpr & a) readBetween = true;
    }
    if (holds) {
      p = PopPending();
      if (!p) {
        if (Delayed()) return 0;
        *pos = Delete(n);
        return 1;
      }
      continue;
    }
    p = PrevInsn(p, true);
  }
  return 0;
}

// --- T0: dead or copied result ---------------------------------------------------------------

// mr r,s ... op r,x becomes op r,s,x.
static int T0FromMove(InsnNode **pos, const MnemonicEntry *row) {
  InsnNode *n = *pos;
  int ix = RowOf(n);
  if (VleRefuses(n, row) || ix == ix_andis || ix == ix_subis || ix == ix_add) return 0;
  if (ix == ix_subi && (n->defSpecial & SP_RECORD)) return 0;
  std::string rname = Operand(n->text, 0);
  uint32_t r = GprOf(rname);
  if (!r) return 0;
  PendingReset();
  optrun().optstate.walkBack = 1;
  uint32_t written = 0;
  InsnNode *p = PrevInsn(n, true);
  for (;; p = PrevInsn(p, true)) {
    if (!p) return 0;
    if (p->defGpr & r) break;
    if (p->useGpr & r) return 0;
    if (IsCondJump(p) && (!p->link.target || !RegsDead2(p->link.target, r, 0))) return 0;
    written |= p->defGpr;
  }
  // Another path into the node has a writer of its own, or none.
  if (PopPending()) return 0;
  InsnNode *mv = p;
  if (RowOf(mv) != ix_mr || (mv->kind & KIND_KEEP) || (mv->defSpecial & SP_RESULTS) || mv->operandCount != 2) return 0;
  std::string sname = Operand(mv->text, 1);
  uint32_t s = GprOf(sname);
  if (!s || s == r || (written & s)) return 0;
  std::string name = EntryOfIndex(n->kind).name;
  if (s == 1) {
    if (ix == ix_addi + 2 || ix == ix_subis) return 0;   // addis
    if (!optrun().optstate.vle && (ix == ix_addi || ix == ix_subi)) {
      // With r0 as source the immediate forms read 0; the carrying forms
      // read r0 but write CA.
      if (!RegsDead2(n->next, 0, SP_CA)) return 0;
      name += 'c';
    }
  }
  std::string text = Mnemonic(n, name.c_str()) + " " + rname + "," + sname + "," + After(n->text, 0);
  InsnNode *nn = ParseLine(text.c_str());
  InsertAfter(n, nn);
  DeleteNode(n);
  Delete(mv);
  *pos = nn;
  return 1;
}

// op r,x ... mr t,r with r dead after it becomes op t,x.
static int T0CopyForward(InsnNode **pos, const MnemonicEntry *row) {
  InsnNode *n = *pos;
  uint32_t r = n->defGpr;
  if (!OneRegister(r) || GprOf(Operand(n->text, 0)) != r) return 0;
  // The short form becomes a three-operand one, which VLE code may lack.
  if (ShortForm(n, row) && (VleRefuses(n, row) || (optrun().optstate.vle && RowOf(n) == ix_subis))) return 0;
  uint32_t used = 0, defined = 0;
  InsnNode *y = n;
  for (;;) {
    y = NextInsn(y, NEXT_FALLSTOP);
    if (!y || (y->defSpecial & (SP_CALL | SP_JUMP))) return 0;
    if (y->useGpr & r) break;
    if (y->defGpr & r) return 0;
    used |= y->useGpr;
    defined |= y->defGpr;
  }
  if (RowOf(y) != ix_mr || (y->kind & KIND_KEEP) || (y->defSpecial & SP_RESULTS) || y->operandCount != 2) return 0;
  std::string tname = Operand(y->text, 0);
  uint32_t t = GprOf(tname);
  if (!t || t == r || GprOf(Operand(y->text, 1)) != r || ((used | defined) & t)) return 0;
  if (optrun().optstate.keepDebugRegs && (t & optrun().optstate.debugRegs)) return 0;
  if (!RegsDead2(y->next, r, 0)) return 0;
  std::string text = Mnemonic(n) + " " + tname + "," + (ShortForm(n, row) ? n->text : After(n->text, 0));
  InsnNode *nn = ParseLine(text.c_str());
  InsertAfter(n, nn);
  DeleteNode(n);
  Delete(y);
  *pos = nn;
  return 1;
}

int RuleT0(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("T0");
  if (RuleDisabled("T0")) return 0;
  InsnNode *n = *pos;
  if (optrun().optstate.keepDebugRegs && (n->defGpr & optrun().optstate.debugRegs)) return 0;
  // 1: nobody reads what it computes.
  if (n->defGpr && !(n->defSpecial & (SP_RECORD | SP_OVERFLOW | SP_MEMORY | SP_CALL | SP_JUMP | SP_RETURN)) &&
      RegsDead2(n->next, n->defGpr, n->defSpecial & SP_RESULTS) && !Delayed()) {
    *pos = Delete(n);
    return 1;
  }
  // 2: the short form after a copy into its register.
  if (n->operandCount == 2 && (row->attributes & ATTR_THREEOP) && T0FromMove(pos, row)) return 1;
  // 3: the short form of op r,r,x and of a commutative op r,x,r.
  if (n->operandCount == 3 && (row->attributes & ATTR_THREEOP) && !VleRefuses(n, row)) {
    std::string o1 = Operand(n->text, 0), o2 = Operand(n->text, 1), o3 = Operand(n->text, 2);
    uint32_t r = GprOf(o1);
    if (r && (n->useGpr & r)) {
      const char *other = nullptr;
      if (o1 == o2) other = o3.c_str();
      else if ((row->attributes & ATTR_COMMUTATIVE) && o1 == o3) other = o2.c_str();
      if (other) {
        *pos = RewriteNode(n, Mnemonic(n) + " " + o1 + "," + other);
        return 1;
      }
    }
  }
  // 4: the result only copied elsewhere.
  return T0CopyForward(pos, row);
}

// --- L0: repeated pair of loads -------------------------------------------------------------

int RuleL0(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("L0");
  if (RuleDisabled("L0")) return 0;
  InsnNode *n = *pos;
  uint32_t r = n->defGpr;
  if (!OneRegister(r) || !(n->useGpr & r)) return 0;
  InsnNode *pred = InsnBefore(n);
  if (!pred || pred->defGpr != r || (pred->useGpr & r) || (pred->kind & KIND_KEEP) ||
      (pred->defSpecial & (SP_RESULTS | SP_MEMORY | SP_CALL | SP_JUMP | SP_RETURN)))
    return 0;
  uint32_t regs = n->useGpr | pred->useGpr;
  for (InsnNode *p = PrevInsn(pred, false); p; p = PrevInsn(p, false)) {
    // Memory written between may be what the pair reads.
    if (p->defSpecial & (SP_MEMORY | SP_CALL)) return 0;
    if (!(p->defGpr & regs)) continue;
    InsnNode *before = InsnBefore(p);
    if (!SameInsn(p, n) || !before || !SameInsn(before, pred)) return 0;
    DeleteNode(pred);
    optrun().optstate.destructions += 2;
    *pos = DeleteNode(n);
    return 1;
  }
  return 0;
}

// --- I2: repeated bit-field insert ---------------------------------------------------------------

int RuleI2(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("I2");
  if (RuleDisabled("I2")) return 0;
  InsnNode *n = *pos;
  uint32_t r = n->defGpr;
  if (n->useGpr == r) return 0;
  for (InsnNode *p = PrevInsn(n, false); p; p = PrevInsn(p, false)) {
    if (RowOf(p) == RowOf(n)) {
      if (p->defGpr != r || (p->kind & KIND_KEEP) || (p->defSpecial & SP_RESULTS) ||
          strcmp(After(p->text, 1), After(n->text, 1)) != 0)
        return 0;
      Delete(p);
      return 1;
    }
    if ((p->useGpr | p->defGpr) & r) return 0;
  }
  return 0;
}

// --- S2: repeated instruction run ---------------------------------------------------------------

// May an instruction stand in a repeated run: no memory write, no control
// transfer, no result or input beyond general-purpose registers and memory,
// never r1.
static bool RunMember(const InsnNode *n) {
  return IsInsn(n) && !(n->kind & KIND_KEEP) && !(n->defGpr & R1) &&
         !(n->defSpecial & (SP_RESULTS | SP_RECORD | SP_MEMORY | SP_CALL | SP_JUMP | SP_RETURN | SP_BRANCH)) &&
         !(n->useSpecial & ~SP_MEMORY);
}

int RuleS2(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("S2");
  if (RuleDisabled("S2")) return 0;
  InsnNode *n = *pos;
  bool load = IsLoad(n);
  bool selfRead = (n->useGpr & n->defGpr) != 0;
  if (!RunMember(n) || !n->defGpr) return 0;
  if (!selfRead && (load || (RowOf(n) != ix_extrwi && !ShortForm(n, row)))) return 0;
  if (!load && n->width) return 0;

  // Forward along the one path from the node: a label is passed only when
  // the jump just taken is its one way in.
  std::vector<InsnNode *> between;   // instructions from the node to Y
  InsnNode *y = nullptr;
  InsnNode *q = n;
  for (;;) {
    InsnNode *prevq = q;
    q = NextInsn(q, NEXT_LABELSTOP);
    if (!q) return 0;
    if (q->kind & KIND_LABEL) {
      bool jumped = IsInsn(prevq) && IsUncondJump(prevq) && prevq->link.target == q;
      if (!jumped || !q->link.refs || q->link.refs->referrers.size() != 1) return 0;
      InsnNode *f = InsnBefore(q);
      if (!f || !((f->defSpecial & (SP_JUMP | SP_RETURN)) && !(f->useSpecial & (SP_BRANCH | SP_LR | SP_CTR))))
        return 0;
      continue;
    }
    if (q == n) return 0;
    if (SameInsn(q, n)) {
      y = q;
      break;
    }
    if ((q->defGpr & R1) || (q->defSpecial & (SP_CALL | SP_RETURN))) return 0;
    between.push_back(q);
  }
  if (y->kind & KIND_KEEP) return 0;

  // Match backward from Y and the node, pair by pair, until the run's
  // inputs are none of its results: then computing it again gives the
  // same values as long as nothing changed its inputs since.
  std::vector<InsnNode *> runY{y}, runX{n};
  for (;;) {
    uint32_t in = 0, out = 0;
    for (size_t i = runY.size(); i-- > 0;) {
      in |= runY[i]->useGpr & ~out;
      out |= runY[i]->defGpr;
    }
    if (!(in & out)) {
      // Y's side of the run is what the walk found last; the rest of the
      // walk lies between the two runs.
      size_t gap = between.size() - (runY.size() - 1);
      uint32_t written = 0;
      for (size_t i = 0; i < gap; i++) {
        InsnNode *g = between[i];
        if (g->defGpr & in) return 0;
        if (IsStore(g))
          for (InsnNode *m : runY)
            if (IsLoad(m) && StoreMayChange(g, m)) return 0;
        written |= g->defGpr;
      }
      // A result the gap overwrote must not be needed after Y.
      if ((written & out) && !RegsDead2(y->next, written & out, 0)) return 0;
      for (InsnNode *m : runY) {
        optrun().optstate.destructions++;
        DeleteNode(m);
      }
      return 1;
    }
    InsnNode *py = InsnBefore(runY.back()), *px = InsnBefore(runX.back());
    // Y's side must stay behind the node's run, on the walked path.
    if (!py || !px || runY.size() >= between.size() + 1 || between[between.size() - runY.size()] != py) return 0;
    if (!RunMember(py) || !SameInsn(py, px)) return 0;
    runY.push_back(py);
    runX.push_back(px);
  }
}
