// Loop optimisation at parse time. Counted loops: a for loop whose index
// steps by 1 towards a bound known before the loop, in a body without
// calls, becomes a loop the generator runs on a hardware counter, or is
// written out in full when trip count times operators stays within the
// unroll count. Leading invariant assignments of a loop run once before
// it, and a while after an assignment of its index becomes a for.
#include "loops.h"

#include <algorithm>
#include <vector>

#include "parser.h"
#include "parserun.h"

struct LoopRecord {
  LoopRecord *outer;
  Symbol *index;       // none for a while until it becomes a for
  int height;          // 1 when no record loop is left inside
  bool holdsloop;      // a hardware loop lies inside: this one cannot be another
  bool moved;          // a while made a for: its increment was parsed in the body
  uint16_t fdivouter;  // the enclosing loop's floating-division mark
};

// This module's part of the run's state: the loops open, innermost first.
struct LoopsState {
  LoopRecord *top;
};
LoopsState *make_part(LoopsState *) { return new LoopsState(); }
void drop_part(LoopsState *s) {
  while (LoopRecord *o = s->top) {
    s->top = o->outer;
    freeblock(o, nullptr);
  }
  delete s;
}

namespace {

LoopsState &my() { return *parserun().loops; }

bool isvar(const ExprNode *n) { return n && n->op == OP_LEAF && (n->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM); }

bool isone(const ExprNode *n) { return n && isintconst(n) && n->value == 1; }

bool samevar(const ExprNode *a, const ExprNode *b) { return a->sym == b->sym && a->value == b->value; }

bool isstore(int op) { return op == OP_ASSIGN || iscompound(op) || op == OP_POSTINC || op == OP_POSTDEC; }

// A scalar local that only its own name reaches: neither a call nor a
// store through a pointer can change it.
bool privatelocal(const Symbol *v) {
  bool local = v->cls == SC_AUTO || v->cls == SC_ARG || v->cls == SC_REGISTER || v->cls == SC_REGARG;
  int code = underlying(v->type)->code;
  return local && !(v->flags & 0x400) && !(v->mods & M_VOLATILE) && (code <= TY_DOUBLE || code == TY_PTR);
}

bool mentions(const ExprNode *e, const Symbol *v) {
  if (!e) return false;
  if (e->op == OP_LEAF) return (e->kind & LK_SYM) && e->sym == v;
  return mentions(e->left, v) || mentions(e->mid, v) || mentions(e->right, v);
}

bool mentionedin(const Stmt *s, const Symbol *v);

bool mentionedexpr(const ExprNode *e, const Symbol *v) {
  if (!e) return false;
  if (e->op == OP_LEAF) return (e->kind & LK_SYM) && e->sym == v;
  if (e->op == OP_PREFIX)
    for (const Stmt *x = e->stmts; x; x = x->next)
      if (mentionedin(x, v)) return true;
  return mentionedexpr(e->left, v) || mentionedexpr(e->mid, v) || mentionedexpr(e->right, v);
}

// Whether a statement (and what it holds) names the variable.
bool mentionedin(const Stmt *s, const Symbol *v) {
  if (!s) return false;
  switch (s->kind) {
    case SK_ASM: case SK_BREAK: case SK_CONTINUE:
      return false;
    case SK_BLOCK:
      for (const Stmt *x = s->body; x; x = x->next)
        if (mentionedin(x, v)) return true;
      return false;
    default:
      return mentionedexpr(s->expr, v) || mentionedexpr(s->init, v) || mentionedexpr(s->incr, v) ||
             mentionedin(s->body, v) || mentionedin(s->alt, v);
  }
}

void elements(ExprNode *e, std::vector<ExprNode *> &to) {
  if (!e) return;
  if (e->op == OP_COMMA) {
    elements(e->left, to);
    elements(e->right, to);
  } else {
    to.push_back(e);
  }
}

// The comma list without one of its elements (null when nothing is left).
ExprNode *without(ExprNode *list, const ExprNode *el) {
  if (!list || list == el) return nullptr;
  if (list->op != OP_COMMA) return list;
  ExprNode *l = without(list->left, el), *r = without(list->right, el);
  if (!l) return r;
  if (!r) return l;
  list->left = l;
  list->right = r;
  list->type = r->type;
  return list;
}

}  // namespace

// An expression statement storing the index's value after the loop. For a
// private local its target is marked as an initialisation, so that the
// finishing pass drops the store when nothing reads the index later; any
// other index (a global, a static) may be read after the function returns:
// its final value is always stored.
Stmt *finalstore(const Stmt *at, ExprNode *set, ExprNode *value) {
  Stmt *st = newstmt(SK_EXPR);
  st->file = at->file;
  st->line = st->endline = at->line;
  st->col = st->endcol = at->col;
  st->flags = SF_INLINE;
  set->right = value;
  if ((set->left->kind & LK_SYM) && privatelocal(set->left->sym)) set->left->kind |= LK_INIT;
  st->expr = set;
  return st;
}

ExprNode *append(ExprNode *list, ExprNode *e) {
  if (!list) return e;
  ExprNode *c = mknode(OP_COMMA, list, e);
  c->type = e->type;
  return c;
}

// A tree of its own for a second place (the count beside the guard).
ExprNode *copytree(const ExprNode *n) {
  if (!n) return nullptr;
  ExprNode *c = newnode(n->op);
  ExprNode *link = c->link;   // the node pool's chain stays
  *c = *n;
  c->link = link;
  c->nextknown = nullptr;
  if (n->op == OP_LEAF && (n->kind & LK_LIT) && n->lit) n->lit->uses++;
  c->left = copytree(n->left);
  c->mid = copytree(n->mid);
  c->right = copytree(n->right);
  return c;
}

namespace {

// Every variable read in e loses the weight of one loop level per read.
void lowerreads(const ExprNode *e, int by) {
  if (!e) return;
  if (e->op == OP_LEAF) {
    if (e->kind & LK_SYM) e->sym->uses = (uint16_t)std::max(1, e->sym->uses - by);
    return;
  }
  lowerreads(e->left, by);
  lowerreads(e->mid, by);
  lowerreads(e->right, by);
}

int operators(const ExprNode *e) {
  if (!e || e->op == OP_LEAF) return 0;
  int own = e->op == OP_CONV || e->op == OP_COMMA || e->op == OP_ARG ? 0 : 1;
  return own + operators(e->left) + operators(e->mid) + operators(e->right);
}

// ---------------------------------------------------------------- what a loop does

// What a loop's statements may do to memory that no name shows.
struct Effects {
  bool calls;    // a call or inline assembly: anything may change
  bool stores;   // a store through a pointer or to a bare address
  bool fdiv;     // a floating division assigned in place (x /= y)
  bool exposed() const { return calls || stores; }
};

void scanstmt(const Stmt *s, Effects &f);

void scanexpr(const ExprNode *e, Effects &f) {
  for (; e && e->op != OP_LEAF; e = e->right) {
    if (e->op == OP_PREFIX)
      for (const Stmt *x = e->stmts; x; x = x->next) scanstmt(x, f);
    else if (e->op == OP_CALL) f.calls = true;
    else if (isstore(e->op) && !isvar(e->left)) f.stores = true;
    if (e->op == OP_DIVASG && e->type && isfloatcode(e->type->code)) f.fdiv = true;
    scanexpr(e->left, f);
    scanexpr(e->mid, f);
  }
}

void scanstmt(const Stmt *s, Effects &f) {
  if (!s) return;
  switch (s->kind) {
    case SK_ASM:
      f.calls = f.stores = true;
      return;
    case SK_BREAK: case SK_CONTINUE:   // their body is the loop they leave
      return;
    case SK_BLOCK:
      for (const Stmt *x = s->body; x; x = x->next) scanstmt(x, f);
      return;
    default:
      break;
  }
  scanexpr(s->expr, f);
  scanexpr(s->init, f);
  scanexpr(s->incr, f);
  scanstmt(s->body, f);
  scanstmt(s->alt, f);
}

// Test, increment and body of a loop.
Effects effects(const Stmt *loop) {
  Effects f{};
  scanexpr(loop->expr, f);
  scanexpr(loop->incr, f);
  scanstmt(loop->body, f);
  return f;
}

bool returnsfrom(const Stmt *s) {
  if (!s) return false;
  if (s->kind == SK_RETURN) return true;
  // A break's or continue's body is the loop it leaves: following it would
  // go round for ever.
  if (s->kind == SK_BREAK || s->kind == SK_CONTINUE) return false;
  if (s->kind == SK_BLOCK) {
    for (const Stmt *x = s->body; x; x = x->next)
      if (returnsfrom(x)) return true;
    return false;
  }
  return returnsfrom(s->body) || returnsfrom(s->alt);
}

// Whether e has the same value on every trip of a loop that began at stamp
// start: no call or assignment, no volatile access, every variable last
// assigned before the loop and its address never taken. When the loop
// calls or stores through pointers, only private locals (and no memory
// behind a pointer) are sure to keep their values.
bool invariant(const ExprNode *e, uint32_t start, bool exposed) {
  if (!e) return true;
  if (e->flags & NF_VOLATILE) return false;
  switch (e->op) {
    case OP_LEAF: {
      if (!(e->kind & LK_MEM) || (e->kind & LK_LIT)) return true;   // a constant or an address
      if (!(e->kind & LK_SYM)) return !exposed;                     // a fixed address read
      const Symbol *v = e->sym;
      if ((v->mods & M_VOLATILE) || (v->flags & 0x400) || v->setstamp >= start) return false;
      return !exposed || privatelocal(v);
    }
    case OP_CALL: case OP_PREFIX: case OP_POSTINC: case OP_POSTDEC:
      return false;
    case OP_DEREF: {
      const TypeRec *p = e->left ? e->left->type : nullptr;
      if (exposed || (p && p->code == TY_PTR && (p->ptrmods & M_VOLATILE))) return false;
      break;
    }
    default:
      if (isstore(e->op)) return false;
      break;
  }
  return invariant(e->left, start, exposed) && invariant(e->mid, start, exposed) &&
         invariant(e->right, start, exposed);
}

// ---------------------------------------------------------------- labels

bool labelledexpr(const ExprNode *e);

// Any statement below carrying a label, also inside an inline expansion's
// statements; a switch does not pass its case labels up, so they are
// looked for here. Copies of such a body would repeat the labels.
bool labelled(const Stmt *s) {
  if (!s) return false;
  if (s->label || (s->flags & (SF_CASE | SF_LABELLED))) return true;
  if (s->kind == SK_BLOCK) {
    for (const Stmt *x = s->body; x; x = x->next)
      if (labelled(x)) return true;
    return false;
  }
  if (s->kind == SK_GOTO || s->kind == SK_BREAK || s->kind == SK_CONTINUE || s->kind == SK_ASM)
    return labelledexpr(s->expr);
  return labelledexpr(s->expr) || labelledexpr(s->init) || labelledexpr(s->incr) || labelled(s->body) ||
         labelled(s->alt);
}

bool labelledexpr(const ExprNode *e) {
  for (; e && e->op != OP_LEAF; e = e->right) {
    if (e->op == OP_PREFIX)
      for (const Stmt *x = e->stmts; x; x = x->next)
        if (labelled(x)) return true;
    if (labelledexpr(e->left) || labelledexpr(e->mid)) return true;
  }
  return false;
}

// A label in the body that a jump from outside could reach: a goto label,
// or a case label of a switch around the loop. A jump to it would skip
// the loop counter's set-up.
bool entered(const Stmt *s, bool inswitch) {
  if (!s) return false;
  if (s->label) {
    bool container = s->kind == SK_BLOCK || s->kind == SK_IF || s->kind == SK_SWITCH || s->kind == SK_DO ||
                     s->kind == SK_FOR || s->kind == SK_WHILE || s->kind == SK_PLAIN;
    if (!(s->flags & SF_CASE) || !inswitch || (!container && (s->flags & SF_LABELLED))) return true;
  }
  switch (s->kind) {
    case SK_BLOCK:
      for (const Stmt *x = s->body; x; x = x->next)
        if (entered(x, inswitch)) return true;
      return false;
    case SK_BREAK: case SK_CONTINUE: case SK_GOTO: case SK_ASM:
      return false;
    case SK_SWITCH:
      return entered(s->body, true);
    default:
      return entered(s->body, inswitch) || entered(s->alt, inswitch);
  }
}

// ---------------------------------------------------------------- records

LoopRecord *push(Symbol *index) {
  LoopRecord *r = (LoopRecord *)newblock(sizeof(LoopRecord), nullptr);
  *r = LoopRecord{};
  r->outer = my().top;
  r->index = index;
  r->height = 1;
  int h = 2;
  for (LoopRecord *o = my().top; o; o = o->outer, h++) o->height = std::max(o->height, h);
  r->fdivouter = parserun().expr.fdivmark;   // this loop's own floating divisions are seen alone
  parserun().expr.fdivmark = 0;
  my().top = r;
  return r;
}

// Pops the record; a loop that does not stay a hardware loop leaves the
// loops around it free to become one.
void pop(LoopRecord *r, bool hardware) {
  for (LoopRecord *o = r->outer; o; o = o->outer) {
    if (hardware) o->holdsloop = true;
    else o->height--;
  }
  parserun().expr.fdivmark |= r->fdivouter;
  my().top = r->outer;
  freeblock(r, nullptr);
}

// ---------------------------------------------------------------- counted loops

// s becomes a plain statement that evaluates first and then runs a copy
// of the loop, which is returned. s keeps its labels.
Stmt *plainaround(Stmt *s, ExprNode *first) {
  Stmt *loop = newstmt(SK_COUNTED);
  Stmt *link = loop->link;
  *loop = *s;
  loop->link = link;
  loop->kind = SK_COUNTED;
  loop->next = nullptr;
  loop->label = 0;
  loop->flags &= (uint16_t)~(SF_CASE | SF_NOEND);
  if (s->body) {   // the body ends the loop; s itself gets its end later
    loop->endline = s->body->endline;
    loop->endcol = s->body->endcol;
  }
  s->kind = SK_PLAIN;
  s->expr = first;
  s->init = s->incr = nullptr;
  s->body = loop;
  s->flags &= (uint16_t)(SF_CASE | SF_LABELLED);
  return loop;
}

// The counted loop runs only when its count is above 0 (C gives zero trips
// then, the counter would give 2^32 - n): the initialisation, then an if
// around the loop. The index keeps its start assignment and increment.
Stmt *guardloop(Stmt *s, ExprNode *count) {
  Stmt *loop = plainaround(s, s->init);
  loop->init = nullptr;
  loop->expr = copytree(count);
  Stmt *guard = newstmt(SK_IF);
  guard->file = s->file;
  guard->line = s->line;
  guard->col = s->col;
  guard->endline = loop->endline;
  guard->endcol = loop->endcol;
  guard->body = loop;
  ExprNode *zero = mkconst(nullptr, 0);
  zero->type = count->type;
  guard->expr = mknode(OP_GT, count, zero);
  guard->expr->type = ty_int();
  s->body = guard;
  return loop;
}

// The index's final value stored after the loop, by its start assignment
// reused; the store goes in the finishing pass when nothing reads the
// index.
Stmt *storefinal(Stmt *s, ExprNode *first, int64_t final) {
  ExprNode *value = mkconst(first->right, (int32_t)final);
  value->type = first->left->type;
  return finalstore(s, first, value);
}

// Debug tables with each local in a place of its own (-x with -ns): every
// variable keeps one place, updated where the source updates it, so a
// counted loop keeps its index counting beside the counter register, and
// no loop is written out in copies that see its index as a constant.
bool keepsindex(void) {
  const auto &o = parserun().opts;
  return (o.x || o.xx) && !o.xd && o.ns;
}

// A trip count the counter register can take: a bit field read as the
// value it promotes to.
ExprNode *counted(ExprNode *n) { return isbitfieldtype(n->type) ? convert(n, promote(n->type, 0)) : n; }

// The conversion of a for loop with its record into a counted loop; the
// loop statement that became counted (s, or a copy inside it), or null.
Stmt *convert_counted(Stmt *s, LoopRecord *r, int D, uint32_t start, uint32_t loopops, const Effects &fx,
                      ExprNode **known, Stmt **after) {
  Symbol *S = r->index;
  ExprNode *test = s->expr, *incr = s->incr;
  // An index that a pointer may reach could change, or be read, behind
  // the counter's back.
  if ((s->flags & SF_INDEXSET) || !privatelocal(S) || !test || !isrelation(test->op) || !isvar(test->left) ||
      !samevar(test->left, incr->left))
    return nullptr;
  bool up = incr->op == OP_ADDASG;
  std::vector<ExprNode *> init;
  elements(s->init, init);
  size_t at = init.size();
  for (size_t k = 0; k < init.size(); k++)
    if (init[k]->op == OP_ASSIGN && isvar(init[k]->left) && samevar(init[k]->left, test->left)) at = k;
  ExprNode *first = at < init.size() ? init[at] : nullptr;   // the start: the last assignment of the index
  for (size_t k = at + 1; k < init.size(); k++)
    if (mentions(init[k], S)) return nullptr;
  ExprNode *limit = test->right;
  int op = test->op;
  bool alone = r->height == 1 && !r->holdsloop;   // may hold the counter
  Stmt *loop = s;

  if (first && isintconst(first->right) && isintconst(limit)) {
    // The relation compares unsigned when either side is unsigned.
    bool uns = isunsigned(underlying(S->type)) || isunsigned(underlying(limit->type));
    int64_t from = uns ? (int64_t)(uint32_t)first->right->value : first->right->value;
    int64_t to = uns ? (int64_t)(uint32_t)limit->value : limit->value;
    bool ok = up ? (op == OP_LT || op == OP_LE || op == OP_NE || (op == OP_EQ && from == to))
                 : (op == OP_GT || op == OP_GE || op == OP_NE || (op == OP_EQ && from == to));
    int64_t inclusive = op == OP_LE || op == OP_GE || op == OP_EQ;
    int64_t trips = up ? to - from + inclusive : from - to + inclusive;
    int64_t final = up ? to + inclusive : to - inclusive;
    // A negative count means the test fails at entry: the for loop stays,
    // and its first-trip test removes the body.
    if (!ok || trips < 0 || trips > 0x7FFFFFFF) return nullptr;
    // (Copies see the index as a constant and store it only at the end.)
    bool unroll = loopops > 0 && (trips * loopops <= parserun().unrollcount || trips == 1) &&
                  !(s->flags & (SF_BROKEN | SF_CONTINUED | SF_HASGOTO)) && !labelled(s->body) && !keepsindex();
    if (!unroll && !alone) return nullptr;
    s->kind = SK_COUNTED;
    if (unroll) s->flags |= SF_UNROLL;
    s->expr = mkconst(nullptr, (int32_t)trips);
    S->uses = (uint16_t)std::max(0, S->uses - (2 * D + 1));
    if (unroll) parserun().expr.opcount += (uint32_t)((trips - 1) * loopops);
    ExprNode *others = without(s->init, first);
    bool stored = !(s->flags & (SF_BROKEN | SF_HASGOTO | SF_INDEXREAD)) && !keepsindex();
    if (stored) {
      s->init = others;
      s->incr = nullptr;
      *after = storefinal(s, first, final);
      S->uses = (uint16_t)std::max(0, S->uses - (D == 1 ? 1 : 2 * D - 1) - (2 * D + 1));
    }
    // The copies bind the index through an initialisation that is its
    // start alone; anything else the initialisation does runs before.
    if (unroll && others) {
      loop = plainaround(s, others);
      loop->init = stored ? nullptr : first;
    }
    if (S->uses == 0 && !keepsindex()) S->flags &= ~SF_READ;
    if (unroll && !parserun().opts.cp && !parserun().opts.nc) {
      ExprNode *v = mkconst(nullptr, (int32_t)final);
      v->type = test->left->type;
      *known = mknode(OP_ASSIGN, copytree(test->left), v);
      (*known)->type = test->left->type;
    }
    return loop;
  }

  ExprNode *count = nullptr;
  if (!up && op == OP_NE && isintconst(limit) && limit->value == 0 && alone && sizeoftype(S->type) == 4) {
    // Down to 0: as many trips as the start value. A narrower index would
    // wrap where the counter does not.
    ExprNode *from = first && at + 1 == init.size() ? first->right : nullptr;
    bool plain = from && sametree(from, from, 1) && sizeoftype(from->type) == 4 &&
                 isunsigned(underlying(from->type)) == isunsigned(underlying(S->type));
    count = counted(plain ? copytree(from) : copytree(test->left));
    s->kind = SK_COUNTED;
    s->expr = count;
  } else if (up && op == OP_LT && first && isintconst(first->right) && first->right->value == 0 && alone &&
             !(isunsigned(underlying(S->type)) && !isunsigned(underlying(limit->type))) &&
             invariant(limit, start, fx.exposed())) {
    // (A signed limit against an unsigned index is compared unsigned: a
    // negative one is no empty count.) The counter takes a field's value,
    // not the field.
    loop = guardloop(s, counted(limit));
    count = loop->expr;
  } else {
    return nullptr;
  }
  S->uses = (uint16_t)std::max(0, S->uses - (2 * D + 1));
  lowerreads(count, 2 * D);
  if (S->uses == 0 && !keepsindex()) S->flags &= ~SF_READ;
  return loop;
}

// ---------------------------------------------------------------- hoisting

// One assignment that can run once before the loop: an invariant value
// into a variable assigned nowhere else in the loop, declared outside it,
// and (for a for loop) absent from the test.
bool hoistable(const ExprNode *a, const Stmt *loop, uint32_t start, bool exposed) {
  if (a->op != OP_ASSIGN || !isvar(a->left)) return false;
  const Symbol *v = a->left->sym;
  if ((v->mods & M_VOLATILE) || (v->flags & 0x400) || v->prevsetstamp >= start || v->declstamp > start ||
      (a->left->flags & NF_VOLATILE))
    return false;
  // A call, or a store through a pointer, may read or change what is not
  // a private local: the assignment must stay on every trip then.
  if (exposed && !privatelocal(v)) return false;
  if (loop->kind == SK_FOR && mentions(loop->expr, v)) return false;
  return invariant(a->right, start, exposed);
}

// The statement's assignments all hoistable, checked in order: each one
// counts as done before the loop for those after it. On failure the
// stamps are as they were.
bool hoiststatement(const Stmt *x, const Stmt *loop, uint32_t start, bool exposed, std::vector<ExprNode *> &list) {
  if (x->kind != SK_EXPR || !x->expr || x->label || (x->flags & (SF_DEAD | SF_CASE | SF_LABELLED))) return false;
  list.clear();
  elements(x->expr, list);
  std::vector<uint32_t> was;
  bool ok = true;
  for (ExprNode *a : list) {
    if (!hoistable(a, loop, start, exposed)) {
      ok = false;
      break;
    }
    Symbol *v = a->left->sym;
    was.push_back(v->setstamp);
    v->setstamp = start ? start - 1 : 0;
  }
  if (!ok)
    for (size_t k = was.size(); k-- > 0;) list[k]->left->sym->setstamp = was[k];
  return ok;
}

// A hoisted assignment runs one loop level further out.
void commit(const std::vector<ExprNode *> &list) {
  for (const ExprNode *a : list) {
    uint32_t ops = (uint32_t)operators(a);
    parserun().expr.opcount = parserun().expr.opcount > ops ? parserun().expr.opcount - ops : 0;
    lowerreads(a, 2);
  }
}

}  // namespace

bool indexmaygo(const Stmt *loop, const Symbol *index) {
  return privatelocal(index) || (!effects(loop).calls && !returnsfrom(loop->body));
}

LoopRecord *open_loop(const ExprNode *incr) {
  if (!incr || (incr->op != OP_ADDASG && incr->op != OP_SUBASG) || !isvar(incr->left) || !isone(incr->right) ||
      underlying(incr->left->type)->code > CODE_INTEGRAL)
    return nullptr;
  return push(incr->left->sym);
}

LoopRecord *open_while_loop(void) { return push(nullptr); }

ExprNode *finish_loop(Stmt *s, LoopRecord *r, uint32_t start, uint32_t header, uint32_t calls, uint32_t ops) {
  Symbol *S = r->index;
  if (!S) {   // a while that did not become a for
    pop(r, false);
    return nullptr;
  }
  int D = parserun().expr.loopdepth + 1;   // the loop's own depth
  // The increment of a while made a for was parsed in the body, after the
  // header, and read the index there: the body is searched for other
  // reads, and the assignment before the increment tells whether the body
  // assigns the index too.
  if (r->moved ? mentionedin(s->body, S) : S->readstamp >= header) s->flags |= SF_INDEXREAD;
  if ((r->moved ? S->prevsetstamp : S->setstamp) >= header) s->flags |= SF_INDEXSET;
  // A floating division may take the counter: such a loop is no innermost
  // one. The parse marks x / y only; x /= y runs the same division.
  Effects fx = effects(s);
  if (parserun().expr.fdivmark || fx.fdiv) r->height++;
  uint32_t loopops = parserun().expr.opcount > ops ? parserun().expr.opcount - ops : 0;
  ExprNode *known = nullptr;
  Stmt *loop = nullptr, *after = nullptr;   // after: the index's final value
  // Inline assembly counts as a call: it may use the counter itself.
  if (parserun().expr.callcount == calls && !entered(s->body, false) && !fx.calls)
    loop = convert_counted(s, r, D, start, loopops, fx, &known, &after);
  bool hardware = loop && !(loop->flags & SF_UNROLL);
  reduce_strength(s, S, D);
  if (after) place_after(s, after);
  pop(r, hardware);
  return known;
}

// ---------------------------------------------------------------- hoisting

Stmt *hoist_invariants(Stmt *s, uint32_t start) {
  // With every variable in one place for the debugger, an assignment stays
  // on its own line: run before the loop it would give the variable its
  // value at the loop's line, and a breakpoint on its line would find no
  // code.
  if (keepsindex()) return s;
  if (s->kind == SK_DO ? isintconst(s->expr) && s->expr->value == 0 : first_trip_test(s->init, s->expr) != 2)
    return s;
  Stmt *body = s->body;
  if (!body) return s;
  bool exposed = effects(s).exposed();
  bool block = body->kind == SK_BLOCK;
  Stmt *x = block ? body->body : body;
  Stmt *hoisted = nullptr, **tail = &hoisted;
  std::vector<ExprNode *> list;
  int count = 0;
  while (x && hoiststatement(x, s, start, exposed, list)) {
    commit(list);
    count++;
    Stmt *next = block ? x->next : nullptr;
    if (s->kind == SK_FOR) {
      s->init = append(s->init, x->expr);
    } else {
      *tail = x;
      tail = &x->next;
    }
    x = next;
  }
  if (!count) return s;
  bool whole = !block;   // the body itself was hoisted
  if (s->kind == SK_FOR) {
    if (whole) body->expr = nullptr;
    else if (block) body->body = x;
    return s;
  }
  // The do loop: a block of the hoisted statements and a copy of the loop.
  Stmt *copy = newstmt(SK_DO);
  Stmt *link = copy->link;
  *copy = *s;
  copy->link = link;
  copy->next = nullptr;
  copy->label = 0;
  copy->flags &= (uint16_t)~(SF_CASE | SF_LABELLED);
  if (whole) {
    Stmt *empty = newstmt(SK_EXPR);
    spanof(empty, body);
    copy->body = empty;
  } else {
    body->body = x;
  }
  *tail = copy;
  s->kind = SK_BLOCK;
  s->body = hoisted;
  s->expr = nullptr;
  s->flags &= (uint16_t)(SF_CASE | SF_LABELLED | SF_NOEND);
  return copy;
}

// ---------------------------------------------------------------- while to for

bool while_to_for(Stmt *s, Stmt *previous, LoopRecord *r) {
  // A label on the while would be reached past the assignment; a continue
  // would skip the increment once it leaves the body.
  if (!previous || previous->kind != SK_EXPR || !previous->expr || s->label || (s->flags & SF_CONTINUED))
    return false;
  ExprNode *a = previous->expr;
  if (a->op != OP_ASSIGN || !isvar(a->left)) return false;
  Stmt *body = s->body, *last = body, *before = nullptr;
  if (body && body->kind == SK_BLOCK) {
    last = body->body;
    while (last && last->next) {
      before = last;
      last = last->next;
    }
  }
  if (!last || last->kind != SK_EXPR || !last->expr || last->label || (last->flags & (SF_DEAD | SF_CASE | SF_LABELLED)))
    return false;
  ExprNode *inc = last->expr;
  if ((inc->op != OP_ADDASG && inc->op != OP_SUBASG) || !isvar(inc->left) || !samevar(inc->left, a->left))
    return false;
  s->kind = SK_FOR;
  s->init = a;
  previous->expr = nullptr;
  s->incr = inc;
  if (last == body) body->expr = nullptr;
  else if (before) before->next = nullptr;
  else body->body = nullptr;
  s->line2 = s->line;
  s->col2 = s->col;
  s->file = previous->file;
  s->line = previous->line;
  s->col = previous->col;
  s->line3 = last->line;
  s->col3 = last->col;
  if (r && isone(inc->right) && underlying(inc->left->type)->code <= CODE_INTEGRAL) {
    r->index = inc->left->sym;
    r->moved = true;
  }
  return true;
}
