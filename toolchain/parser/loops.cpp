// Counted loops: a for loop whose index steps by 1 between constant bounds,
// in a body without calls, becomes a loop the generator runs on a hardware
// counter, or is written out in full when trip count times operators stays
// within the unroll count.
#include "loops.h"

#include <algorithm>

#include "parser.h"

struct LoopRecord {
  LoopRecord *outer;
  Symbol *index;
  int height;
};

namespace {

LoopRecord *top;

bool isvar(const ExprNode *n) { return n && n->op == OP_LEAF && (n->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM); }

bool isone(const ExprNode *n) { return n && isintconst(n) && n->value == 1; }

// Any statement below carrying a label; a switch does not pass its case
// labels up, so they are looked for here.
bool labelled(const Stmt *s) {
  if (!s) return false;
  if (s->label || (s->flags & (SF_CASE | SF_LABELLED))) return true;
  if (s->kind == SK_BLOCK) {
    for (const Stmt *x = s->body; x; x = x->next)
      if (labelled(x)) return true;
    return false;
  }
  if (s->kind == SK_GOTO || s->kind == SK_BREAK || s->kind == SK_CONTINUE) return false;
  return labelled(s->body) || labelled(s->alt);
}

// for (i = 0; i < n; i++) with n a local or argument that no one can
// change during the loop: n trips.
bool limitedloop(const Stmt *s, const Symbol *S, int) {
  const ExprNode *test = s->expr, *init = s->init;
  if (!test || test->op != OP_LT || !isvar(test->left) || test->left->sym != S || !isvar(test->right)) return false;
  if (!init || init->op != OP_ASSIGN || !isvar(init->left) || init->left->sym != S || !isintconst(init->right) ||
      init->right->value != 0 || s->incr->op != OP_ADDASG || (s->flags & SF_INDEXSET))
    return false;
  const Symbol *n = test->right->sym;
  bool local = n->cls == SC_AUTO || n->cls == SC_ARG || n->cls == SC_REGISTER || n->cls == SC_REGARG;
  return local && n != S && !(n->flags & 0x400) && !(n->mods & M_VOLATILE) && n->setstamp < S->prevsetstamp &&
         underlying(n->type)->code <= CODE_INTEGRAL;
}

// The counted loop runs only when its count is above 0 (C gives zero trips
// then, the counter would give 2^32 - n): the start assignment, then an if
// around the loop. The index keeps its start assignment and increment.
bool guardloop(Stmt *s) {
  Stmt *loop = newstmt(SK_COUNTED);
  Stmt *link = loop->link;
  *loop = *s;
  loop->link = link;
  loop->kind = SK_COUNTED;
  loop->next = nullptr;
  loop->init = nullptr;
  loop->label = 0;
  loop->flags &= (uint16_t)~(SF_CASE | SF_NOEND);
  ExprNode *count = s->expr->right;
  loop->expr = newnode(OP_LEAF);
  ExprNode *pool = loop->expr->link;   // the node pool's chain stays
  *loop->expr = *count;
  loop->expr->link = pool;
  Stmt *guard = newstmt(SK_IF);
  guard->file = s->file;
  guard->line = s->line;
  guard->col = s->col;
  guard->endline = s->endline;
  guard->endcol = s->endcol;
  guard->body = loop;
  ExprNode *zero = mkconst(nullptr, 0);
  zero->type = count->type;
  guard->expr = mknode(OP_GT, count, zero);
  guard->expr->type = &ty_int;
  s->kind = SK_PLAIN;
  s->expr = s->init;
  s->init = s->incr = nullptr;
  s->body = guard;
  s->flags &= (uint16_t)(SF_CASE | SF_LABELLED);
  return true;
}

}  // namespace

LoopRecord *open_loop(const ExprNode *incr) {
  if (!incr || (incr->op != OP_ADDASG && incr->op != OP_SUBASG) || !isvar(incr->left) || !isone(incr->right) ||
      underlying(incr->left->type)->code > CODE_INTEGRAL)
    return nullptr;
  LoopRecord *r = (LoopRecord *)newblock(sizeof(LoopRecord), nullptr);
  r->outer = top;
  r->index = incr->left->sym;
  r->height = 1;
  int h = 2;
  for (LoopRecord *o = top; o; o = o->outer, h++) o->height = std::max(o->height, h);
  top = r;
  return r;
}

void finish_loop(Stmt *s, LoopRecord *r, uint32_t header, uint32_t calls, uint32_t ops) {
  Symbol *S = r->index;
  int D = exprstate.loopdepth + 1;   // the loop's own depth
  if (S->readstamp >= header) s->flags |= SF_INDEXREAD;
  if (S->setstamp >= header) s->flags |= SF_INDEXSET;
  bool counted = false;
  Stmt *after = nullptr;   // the index's final value, put after the loop last
  ExprNode *test = s->expr, *init = s->init;
  uint32_t loopops = exprstate.opcount - ops;
  if (exprstate.callcount == calls && !(s->flags & SF_INDEXSET) && test && isrelation(test->op) &&
      isvar(test->left) && test->left->sym == S && isintconst(test->right) && init && init->op == OP_ASSIGN &&
      isvar(init->left) && init->left->sym == S && isintconst(init->right)) {
    bool up = s->incr->op == OP_ADDASG;
    bool uns = isunsigned(underlying(S->type));
    int64_t start = uns ? (int64_t)(uint32_t)init->right->value : init->right->value;
    int64_t limit = uns ? (int64_t)(uint32_t)test->right->value : test->right->value;
    int op = test->op;
    bool ok = up ? (op == OP_LT || op == OP_LE || op == OP_NE || (op == OP_EQ && start == limit))
                 : (op == OP_GT || op == OP_GE || op == OP_NE || (op == OP_EQ && start == limit));
    int64_t inclusive = op == OP_LE || op == OP_GE || op == OP_EQ;
    int64_t trips = up ? limit - start + inclusive : start - limit + inclusive;
    int64_t final = up ? limit + inclusive : limit - inclusive;
    // A negative count means the test fails at entry: the for loop stays,
    // and its first-trip test removes the body.
    if (ok && trips >= 0 && trips <= 0x7FFFFFFF) {
      bool unroll = loopops > 0 && (trips * loopops <= unrollcount || trips == 1) &&
                    !(s->flags & (SF_BROKEN | SF_CONTINUED | SF_HASGOTO)) && !labelled(s->body) && !(S->flags & 0x400);
      if (unroll || r->height == 1) {
        counted = true;
        s->kind = SK_COUNTED;
        if (unroll) s->flags |= SF_UNROLL;
        s->expr = mkconst(nullptr, (int32_t)trips);
        S->uses = (uint16_t)std::max(0, S->uses - (2 * D + 1));
        if (unroll) exprstate.opcount += (uint32_t)((trips - 1) * loopops);
        if (!(s->flags & (SF_BROKEN | SF_HASGOTO | SF_INDEXREAD))) {
          // The index's final value is stored after the loop; the store
          // goes when nothing reads the index.
          Stmt *rest = newstmt(SK_EXPR);
          rest->file = s->file;
          rest->line = rest->endline = s->line;
          rest->col = rest->endcol = s->col;
          rest->flags = SF_INLINE;
          init->right = mkconst(init->right, (int32_t)final);
          init->right->type = init->left->type;
          init->left->kind |= LK_INIT;
          rest->expr = init;
          s->init = nullptr;
          s->incr = nullptr;
          S->uses = (uint16_t)std::max(0, S->uses - (D == 1 ? 1 : 2 * D - 1) - (2 * D + 1));
          after = rest;
        }
        if (S->uses == 0) S->flags &= ~SF_READ;
      }
    }
  }
  if (!counted && exprstate.callcount == calls && limitedloop(s, S, D) && r->height == 1) {
    // The test is gone, and its limit is read before the loop, not on every trip.
    Symbol *n = test->right->sym;
    counted = guardloop(s);
    S->uses = (uint16_t)std::max(0, S->uses - (2 * D + 1));
    n->uses = (uint16_t)std::max(0, n->uses - 2 * D);
  }
  if (!counted || (s->flags & SF_UNROLL))
    for (LoopRecord *o = r->outer; o; o = o->outer) o->height--;
  reduce_strength(s, S, D);
  if (after) place_after(s, after);
  top = r->outer;
  freeblock(r, nullptr);
}

void resetloops(void) {
  resetstrength();
  while (top) {
    LoopRecord *o = top->outer;
    freeblock(top, nullptr);
    top = o;
  }
}
