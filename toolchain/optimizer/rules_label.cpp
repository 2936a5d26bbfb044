// Rules at the joins of the control flow, run on every label: cross-jumping
// (F0), a value already held on the paths into a label (L2, L3), a common
// first instruction of both successors (L1), a store sunk out of a loop
// (S1) and loop-invariant instructions and loads (F1, I3). B2, the jump to
// the next line, lives with the branch rules.
//
// A moved instruction must keep its value on every path: where a path is
// not settled (a label the pending set cannot hold, a place another store
// may change, a call, which may write any memory and every scratch
// register) the rule declines.
#include <cstring>
#include <string>
#include <vector>

#include "opt.h"

#include "rulekit.h"

namespace {

constexpr uint32_t R2 = 1u << 2;
constexpr uint32_t R13 = 1u << 13;
constexpr uint32_t kScratch = 0x1FF9;   // r0, r3 to r12

// The registers an instruction may change; a callee may change every
// scratch register.
uint32_t Clobbers(const InsnNode *n) { return n->defGpr | ((n->defSpecial & SP_CALL) ? kScratch : 0); }

bool IsCall(const InsnNode *n) { return n->defSpecial & SP_CALL; }
bool IsJumpOrReturn(const InsnNode *n) { return n->defSpecial & (SP_JUMP | SP_RETURN); }
// Control does not pass on to the node after n.
bool NoFallThrough(const InsnNode *n) {
  return IsUncondJump(n) || ((n->defSpecial & SP_RETURN) && !(n->useSpecial & SP_BRANCH));
}
bool Kept(const InsnNode *n) { return n->kind & KIND_KEEP; }

const std::vector<InsnNode *> &Referrers(const InsnNode *label) { return label->link.refs->referrers; }

// The only referrer of a label that is an instruction, or none.
InsnNode *OnlyReferrer(const InsnNode *label) {
  if (!label->link.refs || Referrers(label).size() != 1) return nullptr;
  InsnNode *r = Referrers(label)[0];
  return IsInsn(r) ? r : nullptr;
}

// b comes after a in the text.
bool Follows(const InsnNode *a, const InsnNode *b) {
  for (const InsnNode *n = a->next; n; n = n->next)
    if (n == b) return true;
  return false;
}

// Writes a copy of n after the node after (at the head when none): the
// same text and the same register sets (a call keeps what its use lines
// gave it), a jump with its label reference.
InsnNode *CopyAfter(const InsnNode *n, InsnNode *after) {
  InsnNode *c = ParseLine((Mnemonic(n) + "\t" + n->text).c_str());
  c->kind = n->kind;
  c->width = n->width;
  c->useGpr = n->useGpr;
  c->defGpr = n->defGpr;
  c->useSpecial = n->useSpecial;
  c->defSpecial = n->defSpecial;
  c->useFpr = n->useFpr;
  c->defFpr = n->defFpr;
  c->link.target = nullptr;
  InsertAfter(after, c);
  if (n->link.target) {
    c->link.target = n->link.target;
    n->link.target->link.refs->referrers.push_back(c);
  }
  return c;
}

// Moves n to just before the node before: a copy there and n deleted (a
// move, counted as no destruction).
void MoveBefore(InsnNode *n, InsnNode *before) {
  CopyAfter(n, before->prev);
  DeleteNode(n);
}

// Replaces a jump by the line (a jump) going to label.
void Retarget(InsnNode *jump, const std::string &line, InsnNode *label) {
  InsnNode *n = ParseLine(line.c_str());
  InsertAfter(jump->prev, n);
  n->link.target = label;
  label->link.refs->referrers.push_back(n);
  DropReferrer(jump);
  UnlinkNode(jump);
  FreeNode(jump);
}

std::string LabelName(const InsnNode *label) { return std::string(label->text, LabelNameLength(label)); }

// --- backward searches over every path --------------------------------------------

enum Verdict { GO_ON, SETTLED, FAILED };

// Walks back over every path from the node from (itself not visited): a
// path ends where visit settles it; the search fails when visit fails or a
// path cannot be followed (a label without its way in, too many pending
// jumps, the start of the function).
template <class Visit>
bool AllPathsBack(InsnNode *from, Visit visit) {
  PendingReset();
  optrun().optstate.walkBack = 1;
  bool ok = false;
  InsnNode *p = PrevInsn(from, true);
  while (p) {
    Verdict v = visit(p);
    if (v == FAILED) break;
    if (v == SETTLED) {
      p = PopPending();
      if (!p) {
        ok = true;
        break;
      }
      continue;
    }
    p = PrevInsn(p, true);
  }
  optrun().optstate.walkBack = 0;
  return ok;
}

// Does the instruction p (walking back) show that the value of x is held
// from here on? Settled by an identical instruction or by a store of x's
// result to x's place that loads back as the same word; failed by a write
// of x's result or sources and, for a load, by a store that may change its
// place or a call.
Verdict HeldBy(const InsnNode *p, const InsnNode *x) {
  bool load = IsLoad(x);
  if (SameInsn(p, x)) return SETTLED;
  if (load && IsStore(p) && StoreLoadsBack(p, x)) return SETTLED;
  if (Clobbers(p) & (x->defGpr | x->useGpr)) return FAILED;
  if (load && (IsCall(p) || (IsStore(p) && StoreMayChange(p, x)))) return FAILED;
  return GO_ON;
}

// --- the forward walk from a label ------------------------------------------------------

// An instruction that may move: one general-purpose result it does not
// read, no special or floating-point effects besides reading memory, not
// kept; its registers untouched by the walk so far.
bool Movable(const InsnNode *x, uint32_t touched) {
  if (Kept(x) || !OneRegister(x->defGpr) || (x->useGpr & x->defGpr)) return false;
  if (x->defSpecial || (x->useSpecial & ~SP_MEMORY) || x->useFpr || x->defFpr) return false;
  return !((x->defGpr | x->useGpr) & touched);
}

// Walks the straight line after the label up to a label, a store, a call,
// a jump or a return (and, with stopAtR1, a write of r1), offering each
// instruction to tryMove; an instruction that stays marks its registers as
// touched. Returns whether tryMove moved one.
template <class Try>
bool WalkFrom(InsnNode *label, bool stopAtR1, Try tryMove) {
  uint32_t touched = 0;
  for (InsnNode *x = label->next; x; x = x->next) {
    if (IsLabelNode(x)) return false;
    if (!IsInsn(x)) continue;
    if ((x->defSpecial & (SP_MEMORY | SP_CALL)) || IsJumpOrReturn(x)) return false;
    if (stopAtR1 && (x->defGpr & R1)) return false;
    if (Movable(x, touched) && tryMove(x)) return true;
    touched |= x->useGpr | x->defGpr;
  }
  return false;
}

// --- loops ---------------------------------------------------------------------------------

// A loop at label L with its back-edge R: entered by falling into L with a
// bdnz back-edge, or entered by P, an unconditional jump to its test T,
// from which the flow reaches R first.
struct Loop {
  InsnNode *R = nullptr;
  InsnNode *P = nullptr;
  bool atTest = false;
};

bool LoopAt(InsnNode *L, Loop *lp) {
  InsnNode *R = OnlyReferrer(L);
  InsnNode *P = InsnBefore(L);
  if (!R || !IsCondJump(R) || !P) return false;
  lp->R = R;
  lp->P = P;
  if (!IsJumpOrReturn(P)) {
    lp->atTest = false;
    return RowOf(R) == ix_bdnz && Follows(L, R);
  }
  InsnNode *T = IsUncondJump(P) ? P->link.target : nullptr;
  if (!T || OnlyReferrer(T) != P) return false;
  InsnNode *q = T;
  do q = NextInsn(q, 0);
  while (q && !IsJumpOrReturn(q));
  ClearMarks(KIND_WALKMARK);
  lp->atTest = true;
  return q == R;
}

// The instructions of a loop from L to its back-edge R are one straight
// line: no label between, no jump but R.
bool StraightLoop(const InsnNode *L, const InsnNode *R) {
  for (const InsnNode *n = L->next; n != R; n = n->next) {
    if (!n || IsLabelNode(n)) return false;
    if (IsInsn(n) && IsJumpOrReturn(n)) return false;
  }
  return true;
}

}  // namespace

// --- F0: cross-jumping ------------------------------------------------------------------------

int RuleF0(InsnNode *L) {
  SetRuleName("F0");
  if (RuleDisabled("F0")) return 0;
  if (!L->link.refs || Referrers(L).empty()) return 0;
  // An instruction P that falls into L; when a label comes between, other
  // ways fall in and nothing may sink past them.
  InsnNode *I = InsnBefore(L), *P = nullptr;
  bool fallIn = true;
  {
    InsnNode *q = L->prev;
    while (q && !IsInsn(q)) q = q->prev;
    if (q && NoFallThrough(q)) fallIn = false;
  }
  bool fromFall = false;
  if (I && !IsUncondJump(I) && !(I->defSpecial & SP_RETURN) && !Kept(I) && I->link.target != L) {
    P = I;
    fromFall = true;
  }
  struct Way {
    InsnNode *r, *x;
  };
  std::vector<Way> ways;
  InsnNode *Q = nullptr;
  const std::vector<InsnNode *> &refs = Referrers(L);
  for (size_t i = refs.size(); i-- > 0;) {
    InsnNode *r = refs[i];
    if (!IsInsn(r) || !IsUncondJump(r)) {
      ways.push_back({r, nullptr});
      continue;
    }
    InsnNode *x = InsnBefore(r);
    if (!x) return 0;
    if (!Q && !IsJumpOrReturn(x)) {
      Q = x;
      if (!P) P = x;
    }
    ways.push_back({r, x});
  }
  // A jump back to L itself or a kept instruction never matches.
  auto matches = [&](const InsnNode *x, const InsnNode *c) {
    return x && c && !Kept(x) && x->link.target != L && !(x->defSpecial & SP_RETURN) && SameInsn(x, c);
  };
  auto count = [&](const InsnNode *c) {
    int k = 0;
    for (const Way &w : ways)
      if (matches(w.x, c) && !(fromFall && c == Q && w.x == Q)) k++;
    return k;
  };
  int nP = count(P);
  if (nP == 0) {
    if (!Q || count(Q) == 0) return 0;
    P = Q;
    fromFall = false;
    nP = count(P);
  }
  if (Delayed()) return 0;
  if (nP == (int)ways.size() && (fromFall || !fallIn)) {
    // Every way into L ends with P: one copy right after L does.
    if (OtherLine(P, L)) return 0;
    for (const Way &w : ways)
      if (OtherLine(w.x, L)) return 0;
    InsnNode *c = CopyAfter(P, L);
    for (const Way &w : ways) c->useGpr |= w.x->useGpr & 0x7F8u;
    for (const Way &w : ways)
      if (w.x != P) Delete(w.x);
    if (fromFall) DeleteNode(P);
    else Delete(P);
    return 1;
  }
  // The merging case: the others jump to a new label before P.
  std::vector<Way> moved;
  for (const Way &w : ways)
    if (w.x != P && matches(w.x, P) && !OtherLine(w.x, P->prev)) moved.push_back(w);
  if (moved.empty()) return 0;
  InsnNode *lc = NewLabel(P, 0);
  std::string jump = "b\t" + LabelName(lc);
  for (const Way &w : moved) {
    P->useGpr |= w.x->useGpr & 0x7F8u;
    Retarget(w.r, jump, lc);
    Delete(w.x);
  }
  return 1;
}

// --- L1: common first instruction of both successors ----------------------------------------------

int RuleL1(InsnNode *L) {
  SetRuleName("L1");
  if (RuleDisabled("L1")) return 0;
  InsnNode *J = OnlyReferrer(L);
  InsnNode *before = InsnBefore(L);
  if (!J || !IsCondJump(J) || !before || !NoFallThrough(before)) return 0;
  ClearMarks(KIND_WALKMARK);
  InsnNode *A = NextInsn(L, NEXT_FALLSTOP);
  InsnNode *B = NextInsn(J, NEXT_FALLSTOP);
  ClearMarks(KIND_WALKMARK);
  if (!A || !B || A == B || !SameInsn(A, B) || Kept(A) || Kept(B)) return 0;
  const uint32_t flow = SP_JUMP | SP_RETURN | SP_MEMORY | SP_CALL | SP_BRANCH;
  if ((A->defSpecial | A->useSpecial) & flow) return 0;
  // Done before J, A must neither change what J reads nor read what J
  // changes (bdnz counts down).
  if ((A->defGpr & J->useGpr) || (A->defSpecial & J->useSpecial & SP_RESULTS)) return 0;
  if ((A->useGpr & J->defGpr) || (A->useSpecial & J->defSpecial & SP_RESULTS)) return 0;
  if (LeavesLine(A, J->prev) || LeavesLine(B, J->prev)) return 0;
  if (Delayed()) return 0;
  MoveBefore(A, J);
  Delete(B);
  return 1;
}

// --- L2: value already held on the paths into a label ------------------------------------------

int RuleL2(InsnNode *L) {
  SetRuleName("L2");
  if (RuleDisabled("L2")) return 0;
  if (Kept(L) || !L->link.refs || Referrers(L).empty()) return 0;
  InsnNode *before = InsnBefore(L);
  if (!before || NoFallThrough(before) || before->link.target == L) return 0;
  if (Delayed()) return 0;
  const std::vector<InsnNode *> &refs = Referrers(L);
  return WalkFrom(L, false, [&](InsnNode *x) {
    if ((x->defGpr & R13) || !(IsLoad(x) || IsNumber(Operand(x->text, 1).c_str()))) return false;
    InsnNode *failed = nullptr;
    int failures = 0;
    for (InsnNode *r : refs) {
      bool held = IsInsn(r) && !(Clobbers(r) & (x->defGpr | x->useGpr)) &&
                  AllPathsBack(r, [&](InsnNode *p) { return HeldBy(p, x); });
      if (!held) {
        failures++;
        failed = r;
      }
    }
    if (failures == 0) {
      if (LeavesLine(x, L->prev)) return false;
      MoveBefore(x, L);
      return true;
    }
    if (failures == 1 && IsInsn(failed) && IsUncondJump(failed) && !LeavesLine(x, failed->prev) &&
        AllPathsBack(L, [&](InsnNode *p) { return HeldBy(p, x); })) {
      MoveBefore(x, failed);
      return true;
    }
    return false;
  });
}

// --- L3: load already held on the way into a label ---------------------------------------------

int RuleL3(InsnNode *L) {
  SetRuleName("L3");
  if (RuleDisabled("L3")) return 0;
  InsnNode *R = OnlyReferrer(L);
  InsnNode *before = InsnBefore(L);
  if (!R || !IsUncondJump(R) || !before || NoFallThrough(before)) return 0;
  if (Delayed()) return 0;
  return WalkFrom(L, false, [&](InsnNode *x) {
    if (!IsLoad(x) || !(x->defGpr & kScratch)) return false;
    // The one way that falls into L, followed back.
    PendingReset();
    optrun().optstate.walkBack = 1;
    Verdict v = GO_ON;
    for (InsnNode *p = PrevInsn(L, false); p && v == GO_ON; p = PrevInsn(p, false)) v = HeldBy(p, x);
    optrun().optstate.walkBack = 0;
    if (v != SETTLED || LeavesLine(x, R->prev)) return false;
    MoveBefore(x, R);
    return true;
  });
}

// --- S1: store sunk out of a loop ----------------------------------------------------------------

// The loop must be one straight line whose jumps other than the back-edge
// leave it for the node after the back-edge; the store D must run on every
// iteration before every exit, nothing in the loop may change where it
// stores, nothing after it what it stores, and nothing may store there
// again; no load in the loop may read its place.
int RuleS1(InsnNode *L) {
  SetRuleName("S1");
  if (RuleDisabled("S1")) return 0;
  InsnNode *R = OnlyReferrer(L);
  if (!R || !IsInsn(R) || !(R->defSpecial & SP_JUMP) || !R->next) return 0;
  InsnNode *exit = R->next;
  std::vector<InsnNode *> body, exits;
  for (InsnNode *n = L->next; n != R; n = n->next) {
    if (!n || IsLabelNode(n)) return 0;
    if (!IsInsn(n)) continue;
    if (IsCall(n) || (n->defSpecial & SP_RETURN)) return 0;
    if (n->defSpecial & SP_JUMP) {
      if (!IsCondJump(n) || n->link.target != exit) return 0;
      exits.push_back(n);
    }
    body.push_back(n);
  }
  if (body.empty() || (IsUncondJump(R) && exits.empty())) return 0;
  for (size_t d = body.size(); d-- > 0;) {
    InsnNode *D = body[d];
    uint32_t v = GprOf(Operand(D->text, 0));
    if (!IsStore(D) || Kept(D) || D->defGpr || !(v & kScratch)) continue;
    bool ok = true;
    for (size_t i = 0; i < body.size() && ok; i++) {
      InsnNode *n = body[i];
      // Only the value may change from pass to pass: a place that moves
      // would keep the last pass's store alone.
      if (i < d) ok = !(n->defSpecial & SP_JUMP) && !(IsLoad(n) && StoreMayChange(D, n)) && !(Clobbers(n) & D->useGpr & ~v);
      else if (i > d) ok = !(Clobbers(n) & D->useGpr) && !IsLoad(n) && !(IsStore(n) && StoreMayChange(n, D));
    }
    if (!ok || (Clobbers(R) & D->useGpr) || LeavesLine(D, R)) continue;
    if (Delayed()) return 0;
    MoveAfter(D, R);
    if (!exits.empty()) {
      InsnNode *lc = NewLabel(D, 0);
      std::string name = LabelName(lc);
      for (InsnNode *j : exits) {
        std::string t = j->text;
        size_t c = t.rfind(',');
        Retarget(j, Mnemonic(j) + "\t" + (c == std::string::npos ? "" : t.substr(0, c + 1)) + name, lc);
      }
    }
    return 1;
  }
  return 0;
}

// --- F1: loop-invariant memory access -------------------------------------------------------------

int RuleF1(InsnNode *L) {
  SetRuleName("F1");
  if (RuleDisabled("F1")) return 0;
  Loop lp;
  // Entered at its test the loop is only examined, never changed.
  if (!LoopAt(L, &lp) || lp.atTest) return 0;
  if (Delayed()) return 0;
  InsnNode *R = lp.R;
  return WalkFrom(L, true, [&](InsnNode *x) {
    if (x->defGpr & (R1 | R2 | R13)) return false;
    InsnNode *after = x->next;
    while (after && !IsInsn(after) && !IsLabelNode(after)) after = after->next;
    if (!IsInsn(after) || (Clobbers(R) & (x->defGpr | x->useGpr)) || LeavesLine(x, L->prev)) return false;
    InsnNode *store = nullptr;
    bool jumpOrLoad = false;
    bool held = AllPathsBack(R, [&](InsnNode *p) {
      if (p == x) return SETTLED;
      Verdict v = HeldBy(p, x);
      if (v == SETTLED && IsStore(p)) store = p;
      if ((p->defSpecial & SP_JUMP) || IsLoad(p)) jumpOrLoad = true;
      return v;
    });
    if (!held) return false;
    MoveBefore(x, L);
    // With the load gone the loop's store of the value can wait for the
    // loop's end, when nothing in the loop reads memory any more.
    if (!store || jumpOrLoad || Kept(store) || store->defGpr || !StraightLoop(L, R) || LeavesLine(store, R))
      return true;
    for (InsnNode *n = L->next; n != R; n = n->next)
      if (IsInsn(n) && (IsLoad(n) || IsCall(n))) return true;
    MoveAfter(store, R);
    return true;
  });
}

// --- I3: loop-invariant instruction ------------------------------------------------------------------

int RuleI3(InsnNode *L) {
  SetRuleName("I3");
  if (RuleDisabled("I3")) return 0;
  Loop lp;
  if (!LoopAt(L, &lp)) return 0;
  if (Delayed()) return 0;
  return WalkFrom(L, true, [&](InsnNode *x) {
    if ((x->useSpecial & SP_MEMORY) || (x->defGpr & (R1 | R2 | R13))) return false;
    uint32_t regs = x->defGpr | x->useGpr;
    if (Clobbers(lp.R) & regs) return false;
    bool invariant = AllPathsBack(lp.R, [&](InsnNode *p) {
      if (p == x || (lp.atTest && p == lp.P)) return SETTLED;
      return (Clobbers(p) & regs) ? FAILED : GO_ON;
    });
    if (!invariant) return false;
    // Entered at its test the loop may end before x ever runs.
    if (lp.atTest && !RegsDead2(lp.P, x->defGpr, 0)) return false;
    if (LeavesLine(x, (lp.atTest ? lp.P : L)->prev)) return false;
    MoveBefore(x, lp.atTest ? lp.P : L);
    return true;
  });
}
