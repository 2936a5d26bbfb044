// The finishing pass over a function's statements: constant tests decide
// branches, switches shrink to what their cases need, an assignment
// followed by a while becomes a for, and every expression is narrowed.
#include <vector>

#include "function.h"
#include "stmt.h"
#include "parserun.h"

static bool sideeffects(const ExprNode *e) { return e && !sametree(e, e, 1); }

static bool isvarleaf(const ExprNode *e) {
  return e && e->op == OP_LEAF && (e->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM);
}

static void elements(const ExprNode *e, std::vector<const ExprNode *> &to) {
  if (e->op == OP_COMMA) {
    elements(e->left, to);
    elements(e->right, to);
  } else {
    to.push_back(e);
  }
}

int first_trip_test(const ExprNode *init, const ExprNode *test) {
  if (!test) return 0;
  if (test->flags & NF_ENTRYTRUE) return 2;
  while (test->op == OP_COMMA) test = test->right;
  if (!init || !isrelation(test->op) || !isintconst(test->right)) return 0;
  const ExprNode *v = test->left;
  if (v->op == OP_CONV) v = v->left;
  if (!isvarleaf(v) || underlying(v->type)->code > CODE_INTEGRAL || isbitfieldtype(v->type)) return 0;
  std::vector<const ExprNode *> list;
  elements(init, list);
  const ExprNode *start = list.back();
  for (const ExprNode *el : list)
    if (el->op == OP_ASSIGN && isvarleaf(el->left) && el->left->sym == v->sym && el->left->value == v->value) {
      start = el;
      break;
    }
  if (start->op != OP_ASSIGN || !isvarleaf(start->left) || start->left->sym != v->sym || !isintconst(start->right))
    return 0;
  ExprNode *l = mkconst(nullptr, start->right->value);
  l->type = v->type;
  fitconst(l, v->type);
  // Both sides in the type the relation compares in: unsigned when the
  // limit is, or when the variable is and does not promote to int.
  bool uns = isunsigned(underlying(test->right->type)) ||
             (isunsigned(underlying(v->type)) && sizeoftype(v->type) >= sizeoftype(ty_int()));
  l->type = uns ? ty_uint() : ty_int();
  ExprNode *r = mkconst(nullptr, test->right->value);
  r->type = l->type;
  ExprNode *n = binary(mknode(test->op, l, r));
  if (!isintconst(n)) return 0;
  return n->value ? 2 : 1;
}

// A goto to the entry put in front of a block's statements.
static Stmt *jumpfirst(Stmt *block, CaseEntry *to) {
  Stmt *j = make_jump_stmt(block);
  j->target = to;
  j->next = block->body;
  block->body = j;
  return j;
}

// The test alone, or nothing when it has no effect.
static void testonly(Stmt *s, ExprNode *test) {
  s->kind = SK_EXPR;
  s->expr = sideeffects(test) ? test : nullptr;
  s->body = nullptr;
  s->cases = nullptr;
}

void finish_switch(Stmt *s, ExprNode *test) {
  const TypeRec *tt = underlying(test->type);
  bool isconst = isintconst(test), uns = isunsigned(tt), widen = false;
  int ncases = 0;
  CaseEntry *deflt = nullptr, *match = nullptr;
  for (CaseEntry *e = s->cases; e; e = e->next) {
    if (e->cls == SC_DEFAULT) {
      deflt = e;
      continue;
    }
    ncases++;
    if (isconst && e->value < 0 && uns) isconst = false;
    else if (isconst && e->value == test->value) match = e;
    if ((tt->code == TY_CHAR && (e->value < -128 || e->value > 127)) || (tt->code == TY_UCHAR && (e->value < 0 || e->value > 255)))
      widen = true;
  }
  if (widen) s->expr = test = convert(test, ty_int());
  Stmt *body = s->body;
  bool block = body && body->kind == SK_BLOCK;
  if (block)
    for (Stmt *x = body->body; x && !(x->flags & (SF_CASE | SF_LABELLED)); x = x->next) x->flags |= SF_DEAD;
  if (!ncases) {
    s->kind = SK_PLAIN;
    s->expr = sideeffects(test) ? test : nullptr;
    s->cases = nullptr;
    return;
  }
  if (isconst) {
    CaseEntry *chosen = match ? match : deflt;
    if (!chosen) {
      s->kind = SK_EXPR;
      s->expr = nullptr;
      s->body = nullptr;
      s->cases = nullptr;
      return;
    }
    s->kind = SK_PLAIN;
    s->expr = nullptr;
    s->cases = nullptr;
    if (!block) return;
    // Only what follows the chosen entry up to a break runs, and what a goto may reach.
    bool on = true;
    for (Stmt *x = jumpfirst(body, chosen)->next; x; x = x->next) {
      if ((x->flags & SF_LABELLED) || x == chosen->target) on = false;
      if (on) x->flags |= SF_DEAD;
      else if (x->kind == SK_BREAK) on = true;
    }
    return;
  }
  if (!deflt || deflt->target->kind == SK_BREAK) {
    for (CaseEntry **at = &s->cases; *at;) {
      if ((*at)->target->kind == SK_BREAK) {
        if (*at == deflt) deflt = nullptr;
        *at = (*at)->next;
      } else {
        at = &(*at)->next;
      }
    }
    if (!s->cases) {
      testonly(s, test);
      return;
    }
  }
  CaseEntry *only = nullptr;
  ncases = 0;
  for (CaseEntry *e = s->cases; e; e = e->next)
    if (e->cls == SC_CASE && !ncases++) only = e;
  if (ncases > 1 || !only) return;
  ExprNode *k = mkconst(nullptr, only->value);
  if (uns) k->type = ty_uint();
  s->kind = SK_IF;
  s->expr = binary(mknode(OP_EQ, test, k));
  s->cases = nullptr;
  if (block) jumpfirst(body, only);
  if (deflt) {
    s->alt = make_jump_stmt(s);
    s->alt->target = deflt;
  }
}

// The expression statement s: an unread local's initialisation keeps only
// its value; an assignment before a while becomes that while's for.
static void finishexpr(Stmt *s) {
  ExprNode *e = s->expr;
  if (!e) return;
  if (e->op == OP_ASSIGN && isvarleaf(e->left) && (e->left->kind & LK_INIT) && !(e->left->sym->flags & SF_READ)) {
    s->expr = narrow(e->right, nullptr);
    if (isscalarconst(s->expr)) s->expr = nullptr;   // nothing left to evaluate
    return;
  }
  Stmt *w = s->next;
  if (e->op == OP_ASSIGN && w && w->kind == SK_WHILE && !w->label) {
    w->kind = SK_FOR;
    w->init = e;
    w->line2 = w->line;
    w->col2 = w->col ? (uint16_t)(w->col - 1) : 0;
    w->line3 = w->endline;
    w->col3 = w->endcol;
    w->incr = nullptr;
    s->expr = nullptr;
    return;
  }
  s->expr = narrow(e, nullptr);
}

// A statement a goto or a case enters, directly or inside.
static bool entered(const Stmt *s) { return s && (s->flags & (SF_CASE | SF_LABELLED)); }

static void finishloop(Stmt *s) {
  bool entrytrue = s->expr && (s->expr->flags & NF_ENTRYTRUE);
  s->init = narrow(s->init, nullptr);
  s->expr = narrow(s->expr, nullptr);
  if (entrytrue && s->expr) s->expr->flags |= NF_ENTRYTRUE;
  if (s->kind == SK_FOR && s->init && s->expr) {
    int k = first_trip_test(s->init, s->expr);
    // A body entered by a goto runs the real test after its first trip.
    if (k == 1 && !entered(s->body)) s->expr = mkconst(nullptr, 0);
    else if (k == 2) s->expr->flags |= NF_ENTRYTRUE;
  }
  if (s->expr && isintconst(s->expr) && s->expr->value == 0 && !entered(s->body)) {
    if (s->init) {
      s->kind = SK_EXPR;
      s->expr = s->init;
    } else {
      s->kind = SK_PLAIN;
      s->expr = nullptr;
    }
    s->init = s->incr = nullptr;
    s->body = nullptr;
    return;
  }
  finish_stmt(s->body);
  s->incr = narrow(s->incr, nullptr);
}

void finish_stmt(Stmt *s) {
  if (!s) return;
  switch (s->kind) {
    case SK_EXPR:
      finishexpr(s);
      break;
    case SK_IF: {
      s->expr = narrow(s->expr, nullptr);
      if (isintconst(s->expr)) {
        Stmt *keep = s->expr->value ? s->body : s->alt, *drop = s->expr->value ? s->alt : s->body;
        if (!entered(drop)) {
          s->kind = SK_PLAIN;
          s->expr = nullptr;
          s->body = keep;
          s->alt = nullptr;
        }
      }
      finish_stmt(s->body);
      finish_stmt(s->alt);
      break;
    }
    case SK_PLAIN:
      s->expr = narrow(s->expr, nullptr);
      finish_stmt(s->body);
      break;
    case SK_WHILE:
      s->expr = narrow(s->expr, nullptr);
      if (isintconst(s->expr) && s->expr->value == 0 && !entered(s->body)) {
        s->kind = SK_PLAIN;
        s->expr = nullptr;
        s->body = nullptr;
        break;
      }
      finish_stmt(s->body);
      break;
    case SK_DO:
      s->expr = narrow(s->expr, nullptr);
      finish_stmt(s->body);
      break;
    case SK_FOR:
    case SK_COUNTED:
      finishloop(s);
      break;
    case SK_GOTO:   // a return inside an inline expansion
      s->expr = narrow(s->expr, nullptr);
      break;
    case SK_RETURN: {
      const TypeRec *rt = parserun().fn.fn ? underlying(parserun().fn.fn->type->base) : nullptr;
      bool small = rt && rt->code < TY_INT && !isbitfieldtype(rt);
      s->expr = narrow(s->expr, small ? rt : nullptr);
      break;
    }
    case SK_SWITCH:
      s->expr = narrow(s->expr, nullptr);
      finish_stmt(s->body);
      if (s->cases) finish_switch(s, s->expr);
      else testonly(s, s->expr);
      break;
    case SK_BLOCK:
      place_locals(s);   // finishes the block's statements with its locals placed
      break;
    default:
      break;
  }
}
