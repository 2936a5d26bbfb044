// Strength reduction: inside a for loop whose index steps by one, each
// address base + index * stride becomes a temporary set before the loop and
// stepped by the stride beside the index, and the index itself goes when
// nothing but its own start and step is left to read it.
//
// Whether other reads remain is told by the weighted use counts alone: a
// read at loop depth d weighs 1 + 2d, so with D the loop's depth its start
// assignment (one level out) and its step weigh 4D together, its test
// 2D + 1 more, and an occurrence in the body 2D + 1.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "function.h"
#include "lexer.h"
#include "loops.h"
#include "parser.h"
#include "parserun.h"

namespace {

enum : uint32_t { TF_INUSE = 0x4000, SF_ADDRTAKEN = 0x400 };

// One occurrence: the slot of the whole pointer addition, the slot of its
// index part, the loop depth it sits at and its constant offset.
struct Occurrence {
  ExprNode **slot, **part;
  int depth;
  int32_t offset;
};

struct Candidate {
  int cls;                  // 1 array base, 2 invariant pointer base, 0 no usable base
  const ExprNode *base;
  const ExprNode *part;     // the index part without an added constant
  int32_t stride;
  bool pure;                // the index times the stride, no invariant in it
  int weight;
  bool shared;              // a node met twice: left alone
  size_t ref;               // the occurrence of smallest offset
  std::vector<Occurrence> occ;
};

// The loop being reduced.
struct Loop {
  Symbol *S;
  uint32_t start;           // the stamp of the index's start assignment
  int D;
  std::vector<Candidate> cands;
};

}  // namespace

// This module's part of the run's state.
struct StrengthState {
  int tempcounter;                // per file: ".itmp_%d."
  Symbol *anchor;                 // the function's first temporary
  std::vector<Symbol *> temps;    // the function's temporaries, anchor first
  Loop L;                         // the loop being reduced
};
StrengthState *make_part(StrengthState *) { return new StrengthState(); }
void drop_part(StrengthState *s) { delete s; }

namespace {

StrengthState &my() { return *parserun().strength; }

// ---------------------------------------------------------------- trees

bool isvarleaf(const ExprNode *n) { return n && n->op == OP_LEAF && (n->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM); }

bool isindex(const ExprNode *n) { return isvarleaf(n) && n->sym == my().L.S && n->value == 0; }

bool word(const TypeRec *t) {
  t = underlying(t);
  return t->code <= CODE_INTEGRAL && !isbitfieldtype(t) && sizeoftype(t) == 4;
}

ExprNode *clone(const ExprNode *n) {
  ExprNode *c = newnode(n->op);
  ExprNode *link = c->link;
  *c = *n;
  c->link = link;
  return c;
}

ExprNode *constof(int32_t v, TypeRec *type) {
  ExprNode *k = mkconst(nullptr, v);
  k->type = type;
  return k;
}

// A local no one can change behind the parser's back, not assigned since
// the loop's start and declared before it.
bool steadyvar(const Symbol *v) {
  bool local = v->cls == SC_AUTO || v->cls == SC_ARG || v->cls == SC_REGISTER || v->cls == SC_REGARG;
  return local && v != my().L.S && !(v->flags & SF_ADDRTAKEN) && !(v->mods & M_VOLATILE) && v->setstamp < my().L.start &&
         v->declstamp <= my().L.start && (underlying(v->type)->code <= CODE_INTEGRAL || underlying(v->type)->code == TY_PTR);
}

// Loop-invariant: constants, addresses and steady locals under arithmetic.
bool invariant(const ExprNode *n) {
  if (!n) return false;
  if (n->op == OP_LEAF) {
    if (!(n->kind & LK_MEM)) return true;
    return (n->kind & LK_SYM) && steadyvar(n->sym);
  }
  switch (n->op) {
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_SHL: case OP_SHR: case OP_AND: case OP_OR: case OP_XOR:
      return invariant(n->left) && invariant(n->right);
    case OP_NEG: case OP_COMPL: case OP_CONV:
      return invariant(n->left);
    default:
      return false;
  }
}

// The index, the index plus or minus an invariant (forms bit 1), an
// invariant plus the index (bit 2), any of them multiplied or shifted left
// by a constant (bit 4); stride is what one step of the index adds.
bool scaled(const ExprNode *x, int32_t &stride, int &forms) {
  if (!word(x->type)) return false;
  if (isindex(x)) {
    stride = 1;
    return true;
  }
  if (x->op == OP_ADD || x->op == OP_SUB) {
    stride = 1;
    if (isindex(x->left) && invariant(x->right)) {
      forms |= 1;
      return true;
    }
    if (x->op == OP_ADD && isindex(x->right) && invariant(x->left)) {
      forms |= 2;
      return true;
    }
    return false;
  }
  if ((x->op == OP_MUL || x->op == OP_SHL) && isintconst(x->right)) {
    int64_t k = x->right->value;
    if (x->op == OP_SHL) {
      if (k < 0 || k > 16) return false;
      k = int64_t(1) << k;
    }
    int32_t inner;
    if (!scaled(x->left, inner, forms)) return false;
    int64_t s = inner * k;
    if (s == 0 || s > 0x10000 || s < -0x10000) return false;
    stride = (int32_t)s;
    forms |= 4;
    return true;
  }
  return false;
}

bool samebase(const Candidate &c, int cls, const ExprNode *b) {
  if (cls == 1) return c.base->sym == b->sym && c.base->lit == b->lit && c.base->kind == b->kind;
  if (cls == 2) return sametree(c.base, b, 1) != 0;
  return true;
}

// A pointer addition at *slot whose index part steps with the index: an
// occurrence of a candidate. Returns its class, or -1.
int match(ExprNode **slot, int depth) {
  ExprNode *n = *slot;
  ExprNode **bslot = &n->left, **xslot = &n->right;
  if (n->right->type->code == TY_PTR) std::swap(bslot, xslot);
  if ((*bslot)->type->code != TY_PTR || (*xslot)->type->code == TY_PTR) return -1;
  ExprNode *x = *xslot, **pslot = xslot;
  int forms = 0;
  int32_t k = 0, stride;
  if (x->op == OP_ADD && isintconst(x->right) && word(x->type)) {
    pslot = &x->left;
    k = x->right->value;
    forms = 8;
  }
  if (!scaled(*pslot, stride, forms)) return -1;
  const ExprNode *b = *bslot;
  int cls = 0;
  int32_t offset = 0;
  if (b->op == OP_LEAF && !(b->kind & LK_MEM) && (b->kind & (LK_SYM | LK_LIT))) {
    cls = 1;
    offset = b->value + k;
  } else if (invariant(b)) {
    cls = 2;
    offset = k;
  }
  // The same index part: the same tree, or the index times the same stride
  // however written (i * 4 and i << 2).
  bool pure = !(forms & 3);
  Candidate *c = nullptr;
  for (Candidate &e : my().L.cands)
    if (e.cls == cls && samebase(e, cls, b) &&
        ((pure && e.pure && e.stride == stride) || sametree(e.part, *pslot, 1)))
      c = &e;
  if (!c) {
    my().L.cands.push_back(Candidate{cls, b, *pslot, stride, pure, 0, false, 0, {}});
    c = &my().L.cands.back();
  }
  for (const Candidate &e : my().L.cands)
    for (const Occurrence &o : e.occ)
      if (*o.slot == n || *o.part == *pslot) c->shared = true;
  c->occ.push_back(Occurrence{slot, pslot, depth, offset});
  if (offset < c->occ[c->ref].offset) c->ref = c->occ.size() - 1;
  c->weight += cls != 0 && !isindex(*pslot) ? 2 : 1;
  return cls;
}

void walkstmt(Stmt *s, int depth);

void walkexpr(ExprNode **slot, int depth) {
  ExprNode *n = *slot;
  if (!n || n->op == OP_LEAF) return;
  if (n->op == OP_PREFIX)
    for (Stmt *x = n->stmts; x; x = x->next) walkstmt(x, depth);
  if (n->op == OP_ADD && n->type->code == TY_PTR && n->left && n->right) {
    int cls = match(slot, depth);
    if (cls > 0) return;   // base and index part hold no other candidate
  }
  if (n->left) walkexpr(&n->left, depth);
  if (n->op == OP_COND) walkexpr(&n->mid, depth);
  if (n->right) walkexpr(&n->right, depth);
}

// Every expression of the body; a nested loop's test, step and body lie
// one level deeper.
void walkstmt(Stmt *s, int depth) {
  if (!s) return;
  switch (s->kind) {
    case SK_BLOCK:
      for (Stmt *x = s->body; x; x = x->next) walkstmt(x, depth);
      return;
    case SK_FOR: case SK_COUNTED:
      walkexpr(&s->init, depth);
      walkexpr(&s->expr, depth + 1);
      walkexpr(&s->incr, depth + 1);
      walkstmt(s->body, depth + 1);
      return;
    case SK_WHILE: case SK_DO:
      walkexpr(&s->expr, depth + 1);
      walkstmt(s->body, depth + 1);
      return;
    case SK_ASM: case SK_BREAK: case SK_CONTINUE: case SK_REGCOPY:
      return;   // their body is no statement of theirs
    default:
      walkexpr(&s->expr, depth);
      walkstmt(s->body, depth);
      walkstmt(s->alt, depth);
      return;
  }
}

// Whether the tree assigns the index.
bool assignsindex(const ExprNode *n) {
  if (!n || n->op == OP_LEAF) return false;
  if ((n->op == OP_ASSIGN || iscompound(n->op) || n->op == OP_POSTINC || n->op == OP_POSTDEC) && isindex(n->left))
    return true;
  return assignsindex(n->left) || (n->op == OP_COND && assignsindex(n->mid)) || assignsindex(n->right);
}

// ---------------------------------------------------------------- use counts

int weightat(int depth) { return 1 + 2 * depth; }

void adduses(const ExprNode *n, int w) {
  if (!n) return;
  if (isvarleaf(n)) {
    n->sym->uses = (uint16_t)std::max(0, n->sym->uses + w);
    return;
  }
  if (n->op == OP_LEAF) return;
  adduses(n->left, w);
  if (n->op == OP_COND) adduses(n->mid, w);
  adduses(n->right, w);
}

// ---------------------------------------------------------------- rewriting

// A copy of the tree with the index replaced by its start value, the
// integer and address arithmetic that becomes constant folded.
ExprNode *atstart(const ExprNode *n, const ExprNode *start) {
  if (isindex(n)) {
    ExprNode *c = clone(start);
    if (isintconst(c)) c->type = n->type;
    return c;
  }
  ExprNode *c = clone(n);
  if (n->op == OP_LEAF) return c;
  if (n->left) c->left = atstart(n->left, start);
  if (n->op == OP_COND && n->mid) c->mid = atstart(n->mid, start);
  if (n->right) c->right = atstart(n->right, start);
  ExprNode *l = c->left, *r = c->right;
  if (c->op == OP_ADD || c->op == OP_SUB || c->op == OP_MUL || c->op == OP_SHL) {
    uint32_t v;
    if (isintconst(l) && isintconst(r) && c->type->code != TY_PTR &&
        foldvalue(c->op, (uint32_t)l->value, (uint32_t)r->value, c->type, isunsigned(l->type), &v))
      return constof((int32_t)v, c->type);
    if ((c->op == OP_ADD || c->op == OP_SUB) && isintconst(r) && r->value == 0) {
      l->type = c->type->code == TY_PTR ? c->type : l->type;
      return l;
    }
    if (c->op == OP_ADD && isintconst(l) && l->value == 0 && c->type->code != TY_PTR) return r;
    if (c->op == OP_ADD && c->type->code == TY_PTR && isintconst(r) && l->op == OP_LEAF && !(l->kind & LK_MEM) &&
        (l->kind & (LK_SYM | LK_LIT))) {
      l->value += r->value;   // an address plus a constant is an address
      l->type = c->type;
      return l;
    }
  }
  return c;
}

void flatten(ExprNode *list, std::vector<ExprNode *> &out) {
  if (list && list->op == OP_COMMA) {
    flatten(list->left, out);
    flatten(list->right, out);
  } else if (list) {
    out.push_back(list);
  }
}

// The comma list without the element e.
ExprNode *without(ExprNode *list, const ExprNode *e) {
  std::vector<ExprNode *> v;
  flatten(list, v);
  ExprNode *out = nullptr;
  for (ExprNode *x : v)
    if (x != e) out = append(out, x);
  return out;
}

Symbol *newtemp(TypeRec *type) {
  char name[32];
  snprintf(name, sizeof name, ".itmp_%d.", ++my().tempcounter);
  Symbol *list = nullptr;
  Symbol *t = newsym(&list, intern(name, strlen(name)), SC_AUTO, type);
  t->mods = defaultspace(0, SC_AUTO, type->code);
  t->flags |= AF_DECLARED;
  my().temps.push_back(t);
  return t;
}

// A free temporary of the type's size, else a new one behind the anchor.
Symbol *temporary(TypeRec *type) {
  uint32_t size = sizeoftype(type);
  Symbol *t = nullptr;
  for (Symbol *x : my().temps)
    if (!(x->flags & TF_INUSE) && sizeoftype(x->type) == size) {
      t = x;
      break;
    }
  if (!t) {
    t = newtemp(type);
    t->next = my().anchor->next;
    my().anchor->next = t;
  }
  t->flags |= (uint32_t)TF_INUSE | SF_READ;
  return t;
}

struct Taken {
  Symbol *t;
  const Candidate *c;
};

// The temporary of a candidate: set after the loop's initialisation,
// stepped after its increment, read in place of every occurrence.
Taken reduce(Stmt *s, const Candidate &c, const ExprNode *start, bool up) {
  const Occurrence &ref = c.occ[c.ref];
  ExprNode *refexpr = c.cls ? *ref.slot : *ref.part;
  TypeRec *type = refexpr->type;
  Symbol *t = temporary(type);
  t->setstamp = my().L.start;
  int outer = weightat(my().L.D - 1), inner = weightat(my().L.D);
  ExprNode *value = atstart(refexpr, start);
  adduses(value, outer);
  ExprNode *set = mknode(OP_ASSIGN, varleaf(t, type), value);
  set->type = type;
  s->init = append(s->init, set);
  ExprNode *step = mknode(up ? OP_ADDASG : OP_SUBASG, varleaf(t, type), constof(c.stride, ty_int()));
  step->type = type;
  markops(step, 0);
  s->incr = append(s->incr, step);
  t->uses = (uint16_t)(t->uses + outer + inner);
  for (const Occurrence &o : c.occ) {
    int w = weightat(o.depth);
    if (c.cls) {
      ExprNode *old = *o.slot;
      adduses(old, -w);
      ExprNode *with = varleaf(t, old->type);
      if (o.offset != ref.offset) {
        with = mknode(OP_ADD, with, constof(o.offset - ref.offset, ty_int()));
        with->type = old->type;
        markops(with, 0);
      }
      *o.slot = with;
    } else {
      adduses(*o.part, -w);
      *o.part = varleaf(t, (*o.part)->type);
    }
    t->uses = (uint16_t)(t->uses + w);
  }
  return Taken{t, &c};
}

// The index's value after a loop left only through its test or count.
bool finalvalue(const Stmt *s, const ExprNode *start, bool up, int32_t &out) {
  if (!isintconst(start)) return false;
  bool uns = isunsigned(underlying(my().L.S->type));
  int64_t from = uns ? (int64_t)(uint32_t)start->value : start->value, to;
  if (s->kind == SK_COUNTED) {
    if (!isintconst(s->expr)) return false;
    int64_t trips = (uint32_t)s->expr->value;
    to = up ? from + trips : from - trips;
  } else {
    const ExprNode *test = s->expr;
    if (!test || !isindex(test->left) || !isintconst(test->right)) return false;
    int64_t limit = uns ? (int64_t)(uint32_t)test->right->value : test->right->value;
    switch (test->op) {
      case OP_LT: if (!up) return false; to = std::max(from, limit); break;
      case OP_LE: if (!up) return false; to = std::max(from, limit + 1); break;
      case OP_GT: if (up) return false; to = std::min(from, limit); break;
      case OP_GE: if (up) return false; to = std::min(from, limit - 1); break;
      case OP_NE: to = limit; break;
      default: return false;
    }
  }
  if (uns ? (to < 0 || to > 0xFFFFFFFFll) : (to < INT32_MIN || to > INT32_MAX)) return false;
  out = (int32_t)to;
  return true;
}

Stmt *blockof(const Stmt *at, Stmt *first) {
  Stmt *b = newstmt(SK_BLOCK);
  spanof(b, at);
  b->body = first;
  return b;
}

// A loop up to a steady limit n becomes "i = 0; if (n > 0) counted loop":
// the loop inside, or null.
Stmt *guardedloop(Stmt *s) {
  if (s->kind != SK_PLAIN || !s->body || s->body->kind != SK_IF || s->body->alt) return nullptr;
  Stmt *loop = s->body->body;
  return loop && loop->kind == SK_COUNTED && !loop->init ? loop : nullptr;
}

}  // namespace

void anchor_temporary(void) {
  my().temps.clear();
  TypeRec *type = newtype(TY_PTR, ty_int());
  type->ptrmods = defaultspace(0, DS_TARGET, ty_int()->code);
  my().anchor = newtemp(type);
  my().anchor->next = parserun().syms.names;
  parserun().syms.names = my().anchor;
}

void reduce_strength(Stmt *s, Symbol *S, int D) {
  my().L.S = S;
  my().L.D = D;
  my().L.cands.clear();
  Stmt *loop = guardedloop(s);
  bool guarded = loop != nullptr;
  if (!guarded) loop = s;
  ExprNode *step = loop->incr;
  const Stmt *body = loop->body;
  bool labelled = ((s->flags | loop->flags) & SF_LABELLED) ||
                  (body && (body->label || (body->flags & (SF_CASE | SF_LABELLED))));
  bool usable = !parserun().opts.sr && my().anchor && (guarded || s->kind == SK_FOR || s->kind == SK_COUNTED) && body && !labelled &&
                !(loop->flags & (SF_INDEXSET | SF_UNROLL)) && step && step->op != OP_LEAF &&
                (step->op == OP_ADDASG || step->op == OP_SUBASG) && isindex(step->left) && word(S->type) &&
                !(S->flags & SF_ADDRTAKEN) && !(S->mods & M_VOLATILE);
  // The start: the last assignment of a leaf to the index in the
  // initialisation (a guarded loop's comes before its guard).
  ExprNode *startset = nullptr;
  if (usable) {
    std::vector<ExprNode *> v;
    flatten(guarded ? s->expr : s->init, v);
    for (ExprNode *x : v)
      if (x->op == OP_ASSIGN && isindex(x->left)) startset = x;
  }
  // The start assignment's stamp stands for the loop's start: a test that
  // assigns the index too would move it.
  if (startset && !guarded && assignsindex(s->expr)) startset = nullptr;
  if (startset) {
    my().L.start = S->prevsetstamp;
    const ExprNode *start = startset->right;
    if (!isintconst(start) && !(isvarleaf(start) && word(start->type) && invariant(start))) startset = nullptr;
  }
  if (startset) {
    const ExprNode *start = startset->right;
    bool up = step->op == OP_ADDASG;
    walkstmt(loop->body, D);
    std::vector<size_t> order;
    for (size_t i = 0; i < my().L.cands.size(); i++)
      if (!my().L.cands[i].shared) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [](size_t a, size_t b) { return my().L.cands[a].weight > my().L.cands[b].weight; });
    if (order.size() > 4) order.resize(4);
    int32_t final = 0;
    bool known = !guarded && finalvalue(s, start, up, final);
    std::vector<Taken> taken;
    for (size_t i : order) {
      const Candidate &c = my().L.cands[i];
      // A plain index read once or twice is cheap: worth a temporary only
      // when the index then goes.
      if ((c.weight == 1 || c.weight == 2) && isindex(c.part) &&
          S->uses - (2 * D + 1) * std::max(c.weight, 1) != 4 * D)
        continue;
      taken.push_back(reduce(loop, c, start, up));
    }
    // The test of the index against a constant moves to the class-0
    // temporary of smallest stride when the test is the index's last read.
    ExprNode *test = s->expr;
    if (s->kind == SK_FOR && S->uses == 6 * D + 1 && test && isrelation(test->op) && isindex(test->left) &&
        isintconst(test->right) && isintconst(start)) {
      const Taken *best = nullptr;
      for (const Taken &t : taken) {
        int forms = 0;
        int32_t stride;
        // Only an index part without an invariant keeps the relation.
        if (t.c->cls == 0 && t.c->stride > 0 && scaled(t.c->part, stride, forms) && !(forms & 3) &&
            (!best || t.c->stride < best->c->stride))
          best = &t;
      }
      // Both ends times the stride stay in the index's range, so the
      // temporary never wraps where the index does not; != holds the same
      // only while the index walks towards the limit.
      bool uns = isunsigned(underlying(S->type));
      int64_t limit = uns ? (int64_t)(uint32_t)test->right->value : test->right->value;
      int64_t from = uns ? (int64_t)(uint32_t)start->value : start->value;
      int64_t lo = uns ? 0 : INT32_MIN, hi = uns ? 0xFFFFFFFFll : INT32_MAX;
      auto fits = [&](int64_t x) { return x * best->c->stride >= lo && x * best->c->stride <= hi; };
      bool towards = test->op != OP_NE || (up ? from <= limit : from >= limit);
      if (best && towards && fits(limit) && fits(from) && isunsigned(underlying(best->c->part->type)) == uns) {
        TypeRec *type = (TypeRec *)underlying(best->c->part->type);
        test->left = varleaf(best->t, type);
        test->right = constof((int32_t)(limit * best->c->stride), type);
        S->uses = (uint16_t)std::max(0, S->uses - (2 * D + 1));
        best->t->uses = (uint16_t)(best->t->uses + 2 * D + 1);
      }
    }
    // Nothing but the start and the step left: the index goes, and its
    // final value is stored after the loop.
    if (S->uses == 4 * D && !(loop->flags & (SF_BROKEN | SF_HASGOTO)) && (known || guarded) &&
        indexmaygo(loop, S)) {
      S->uses = 0;
      S->flags &= ~SF_READ;
      loop->incr = without(loop->incr, step);
      if (!guarded) {
        s->init = without(s->init, startset);
        place_after(s, finalstore(s, startset, constof(final, startset->left->type)));
      } else {
        // i = 0 stands when the guard fails, i = n after the loop.
        Stmt *guard = s->body;
        ExprNode *n = clone(loop->expr);
        adduses(n, weightat(D - 1));
        ExprNode *last = mknode(OP_ASSIGN, clone(startset->left), nullptr);
        last->type = startset->type;
        Stmt *first = finalstore(s, startset, startset->right);
        Stmt *after = finalstore(loop, last, n->type == last->type ? n : convert(n, last->type));
        s->kind = SK_BLOCK;
        s->expr = nullptr;
        s->body = first;
        first->next = guard;
        loop->next = after;
        guard->body = blockof(loop, loop);
      }
    }
  }
  my().L.cands.clear();
  // The temporaries serve one outermost loop at a time.
  if (parserun().expr.loopdepth == 0)
    for (Symbol *t : my().temps) t->flags &= ~TF_INUSE;
}

void place_after(Stmt *s, Stmt *rest) {
  Stmt *loop = newstmt(s->kind);
  Stmt *pool = loop->link;
  *loop = *s;
  loop->link = pool;
  // The loop ends where its body ended: the last token read.
  const LexToken &t = parserun().lex.ring[parserun().lex.cursor];
  loop->endline = t.line;
  loop->endcol = (uint16_t)(t.column & 0x7FFF);
  loop->label = 0;
  loop->flags &= (uint16_t)~SF_CASE;
  loop->next = rest;
  rest->next = nullptr;
  // s keeps its place in the pool and its chain, its label and case mark.
  s->kind = SK_BLOCK;
  s->body = loop;
  s->expr = s->init = s->incr = nullptr;
  s->alt = nullptr;
  s->locals = nullptr;
  s->nextblock = nullptr;
  s->flags &= (uint16_t)(SF_CASE | SF_LABELLED | SF_NOEND);
  keeplooseblock(s);
}

