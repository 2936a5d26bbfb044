// Label rules around the joins of the control flow: the same instruction
// before every jump into a label sunk below it, or shared through a new
// label (F0), and an instruction both successors of a conditional branch
// begin with hoisted above it (L1). Both are delayed.
#include <cstring>
#include <string>
#include <vector>

#include "rulekit.h"

namespace {

bool Matches(const InsnNode *a, const InsnNode *b) {
  return a && b && a->kind == b->kind && (a->defSpecial & (SP_RECORD | SP_OVERFLOW)) == (b->defSpecial & (SP_RECORD | SP_OVERFLOW)) &&
         strcmp(a->text, b->text) == 0;
}

// The nearest instruction before n in the text, or none when a label lies
// between.
InsnNode *Before(InsnNode *n) { return InsnBefore(n); }

bool Movable(const InsnNode *n) {
  return !(n->kind & KIND_KEEP) && !(n->defSpecial & (SP_JUMP | SP_RETURN | SP_CALL | SP_BRANCH)) &&
         !(n->useSpecial & SP_USE);
}

}  // namespace

// --- F0: cross-jumping at a label ----------------------------------------------------------------------

int RuleF0(InsnNode *label) {
  SetRuleName("F0");
  if (RuleDisabled("F0") || !label->link.refs) return 0;
  InsnNode *i = nullptr;
  for (InsnNode *b = label->prev; b && !i; b = b->prev) {
    if (IsLabelNode(b)) return 0;   // another label falls into this one
    if (IsInsn(b)) i = b;
  }
  InsnNode *p = nullptr, *q = nullptr;
  if (i && !IsUncondJump(i) && !((i->defSpecial & SP_RETURN) && !(i->useSpecial & (SP_BRANCH | SP_CTR)))) p = i;
  bool fallsIn = p != nullptr;
  std::vector<InsnNode *> xs;   // per referrer: the instruction before it, or none (no match)
  const std::vector<InsnNode *> &refs = label->link.refs->referrers;
  for (size_t k = refs.size(); k-- > 0;) {
    InsnNode *r = refs[k];
    if (!IsInsn(r) || !IsUncondJump(r)) {
      xs.push_back(nullptr);
      continue;
    }
    // A label right before the jump: other ways lead there.
    InsnNode *x = nullptr;
    for (InsnNode *b = r->prev; b; b = b->prev) {
      if (IsLabelNode(b)) return 0;
      if (IsInsn(b)) {
        x = b;
        break;
      }
    }
    if (!x) return 0;
    if (!q && !(x->defSpecial & (SP_JUMP | SP_RETURN))) q = x;
    xs.push_back(x);
  }
  auto count = [&](InsnNode *c) {
    size_t m = 0;
    for (InsnNode *x : xs)
      if (x && x != c && Matches(x, c) && Movable(x)) m++;
    return m;
  };
  size_t matching = p && Movable(p) ? count(p) : 0;
  bool canSink = true;
  if (matching == 0) {
    // Nothing matches what falls in: share the first jump's instruction.
    if (!q || !Movable(q)) return 0;
    canSink = !fallsIn;
    p = q;
    matching = count(p);
  }
  size_t others = xs.size() - (fallsIn && canSink ? 0 : 1);   // referrers besides p's own
  if (matching == 0) return 0;
  if (Delayed()) return 0;
  if (canSink && matching == others) {
    // Every way into the label did p: do it once after the label.
    InsnNode *copy = ParseLine((Mnemonic(p) + " " + p->text).c_str());
    copy->kind |= p->kind & KIND_KEEP;
    InsertAfter(label, copy);
    for (InsnNode *x : xs)
      if (x && x != p && Matches(x, p)) Delete(x);
    DeleteNode(p);
    return 1;
  }
  // Some ways did p: they jump to a new label right before p instead.
  InsnNode *nl = NewLabel(p, 0);
  std::string name(nl->text, LabelNameLength(nl));
  std::vector<InsnNode *> jumps(refs.rbegin(), refs.rend());
  for (size_t k = 0; k < jumps.size(); k++) {
    InsnNode *x = xs[k];
    if (!x || x == p || !Matches(x, p)) continue;
    InsnNode *j = ParseLine(("b " + name).c_str());
    InsertAfter(jumps[k], j);
    AttachLabelRef(j);
    DeleteNode(jumps[k]);
    Delete(x);
  }
  return 1;
}

// --- L1: common first instruction of both successors ---------------------------------------------------

int RuleL1(InsnNode *label) {
  SetRuleName("L1");
  if (RuleDisabled("L1") || !label->link.refs || label->link.refs->referrers.size() != 1) return 0;
  InsnNode *j = label->link.refs->referrers[0];
  if (!IsInsn(j) || !IsCondJump(j) || (j->kind & KIND_KEEP)) return 0;
  InsnNode *i = Before(label);
  if (!i || !(IsUncondJump(i) || ((i->defSpecial & SP_RETURN) && !(i->useSpecial & (SP_BRANCH | SP_CTR))))) return 0;
  InsnNode *a = NextInsn(label, NEXT_FALLSTOP), *b = NextInsn(j, NEXT_FALLSTOP);
  if (!a || !b || a == b || !SameInsn(a, b) || !Movable(a) || !Movable(b) || (a->defSpecial & SP_MEMORY) ||
      (a->defGpr & j->useGpr) || (a->defSpecial & j->useSpecial))
    return 0;
  if (Delayed()) return 0;
  MoveAfter(a, j->prev);
  DeleteNode(b);
  return 1;
}

// --- I3: loop-invariant instruction --------------------------------------------------------------------

// Only the counted loop entered by falling into its label is treated, and
// only when its body is one stretch of text without other labels or jumps
// back in; the loop entered at its test is left alone.
int RuleI3(InsnNode *label) {
  SetRuleName("I3");
  if (RuleDisabled("I3") || !label->link.refs || label->link.refs->referrers.size() != 1) return 0;
  InsnNode *r = label->link.refs->referrers[0];
  if (!IsInsn(r) || RowOf(r) != ix_bdnz || (r->defSpecial & SP_RETURN)) return 0;
  InsnNode *p = InsnBefore(label);
  if (!p || (p->defSpecial & (SP_JUMP | SP_RETURN))) return 0;
  // The body: label .. r in the text, no other label, no jump but exits.
  for (InsnNode *q = label->next;; q = q->next) {
    if (!q || IsLabelNode(q)) return 0;
    if (q == r) break;
    if (IsInsn(q) && ((q->defSpecial & (SP_CALL | SP_RETURN)) || IsUncondJump(q))) return 0;
  }
  uint32_t touched = 0;
  for (InsnNode *x = NextInsn(label, NEXT_FALLSTOP); x && x != r; x = NextInsn(x, NEXT_FALLSTOP)) {
    if (IsStore(x) || (x->defSpecial & (SP_CALL | SP_BRANCH | SP_JUMP)) || (x->defGpr & R1)) break;
    bool candidate = !x->useSpecial && !(x->useGpr & x->defGpr) && x->defGpr &&
                     !(x->defGpr & (R1 | (1u << 2) | (1u << 13) | touched)) && !(x->useGpr & touched) &&
                     !(x->kind & KIND_KEEP) && !(x->defSpecial & (SP_RESULTS | SP_RECORD | SP_OVERFLOW));
    if (candidate) {
      bool invariant = true;
      for (InsnNode *q = label->next; q != r->next; q = q->next)
        if (IsInsn(q) && q != x && (q->defGpr & (x->defGpr | x->useGpr))) invariant = false;
      if (invariant) {
        if (Delayed()) return 0;
        InsnNode *copy = ParseLine((Mnemonic(x) + " " + x->text).c_str());
        InsertAfter(label->prev, copy);
        DeleteNode(x);
        return 1;
      }
    }
    touched |= x->useGpr | x->defGpr;
  }
  return 0;
}
