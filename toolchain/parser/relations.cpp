// Tests, comparisons, && and ||, and ?:. Every test reaches the generator
// as a comparison, constant comparisons fold (also those that a type's range
// decides), and two comparisons of the same operands merge into one.
#include "expr.h"

// ---------------------------------------------------------------- helpers

static bool istest(const ExprNode *n) { return isrelation(n->op) || n->op == OP_ANDAND || n->op == OP_OROR; }
static bool sideeffectfree(const ExprNode *n) { return sametree(n, n, 1); }

// Pointers compare as unsigned.
static bool unsignedtype(const TypeRec *t) {
  t = underlying(t);
  return t->code == TY_PTR || (t->code <= CODE_INTEGRAL && (t->code & 1));
}

static bool isconstop(const ExprNode *n) { return isintconst(n) || isrealconst(n); }

// A real constant's value, or an integer constant's by its type's signedness.
static double asreal(const ExprNode *n) {
  if (isrealconst(n)) return realvalue(n);
  return unsignedtype(n->type) ? (double)(uint32_t)n->value : (double)n->value;
}

static void droplit(const ExprNode *n) {
  if (n->lit && n->lit->uses) n->lit->uses--;
}

static ExprNode *boolconst(ExprNode *n, bool value) { return mkconst(n, value); }

// A relation's value for two operands already ordered one way.
template <typename T> static bool compare(int op, T x, T y) {
  switch (op) {
    case OP_LT: return x < y;
    case OP_GE: return x >= y;
    case OP_GT: return x > y;
    case OP_LE: return x <= y;
    case OP_EQ: return x == y;
    default: return x != y;
  }
}

// The negation of a test, built as ! so that it folds like one.
static ExprNode *negation(ExprNode *t) {
  ExprNode *u = newnode(OP_NOT);
  u->left = t;
  return unary(u);
}

// The value of a decided test; the left operand stays for its side effects.
static ExprNode *decided(ExprNode *n, ExprNode *left, bool value) {
  if (sideeffectfree(left)) return boolconst(n, value);
  ExprNode *c = newnode(OP_COMMA);
  c->left = left;
  c->right = mkconst(nullptr, value);
  c->type = &ty_int;
  return c;
}

// ---------------------------------------------------------------- tests

void simplifytest(ExprNode *n) {
  ExprNode *k = n->right, *s = n->left;
  if (!isintconst(k) || (k->value != 0 && k->value != 1)) return;
  if (s->op != OP_SHR || !isintconst(s->right) || s->left->op != OP_AND || !isintconst(s->left->right)) return;
  int32_t count = s->right->value;
  if (count < 0 || count >= 32) return;   // a count out of range leaves the test as it is
  uint32_t m = (uint32_t)s->left->right->value;
  if (m & ((1u << count) - 1)) return;    // a 1 bit would be shifted out
  int32_t shifted = (int32_t)m >> count;
  if (k->value == 1) {
    if (shifted != 1) return;
    k->value = 0;
    n->op = n->op == OP_EQ ? OP_NE : OP_EQ;
  }
  n->left = s->left;
}

ExprNode *testexpr(ExprNode **slot) {
  ExprNode *n = *slot;
  int code = n->type->code;
  if (code > TY_DOUBLE && code != TY_PTR && code != TY_ARRAY && code != TY_FUNC) return nullptr;
  ExprNode **at = slot;
  while ((*at)->op == OP_COMMA) {
    (*at)->type = &ty_int;
    at = &(*at)->right;
  }
  ExprNode *t = *at;
  if (t->type->code == TY_ARRAY || t->type->code == TY_FUNC) decay(t);
  if (t->op == OP_COND && isintconst(t->mid) && isintconst(t->right)) {
    if (t->mid->value && !t->right->value) t = t->left;
    else if (!t->mid->value && t->right->value) t = negcond(t->left);
  }
  if (!istest(t)) {
    if (popt.warnlevel && t->op == OP_ASSIGN && isintconst(t->right)) report("W4constant assignment in a test");
    if ((t->op == OP_AND || t->op == OP_OR) && isrelation(t->left->op) && isrelation(t->right->op) &&
        sideeffectfree(t->right)) {
      t->op = t->op == OP_AND ? OP_ANDAND : OP_OROR;
      t->type = &ty_int;
      markops(t, 0);
    } else {
      ExprNode *ne = newnode(OP_NE);
      ne->left = t;
      ne->right = mkconst(nullptr, 0);
      t = binary(ne);
    }
  }
  if (t->op == OP_EQ || t->op == OP_NE) simplifytest(t);
  *at = t;
  return *slot;
}

// ---------------------------------------------------------------- relations

static int mirrored(int op) {
  switch (op) {
    case OP_LT: return OP_GT;
    case OP_GT: return OP_LT;
    case OP_LE: return OP_GE;
    case OP_GE: return OP_LE;
    default: return op;
  }
}

// Two constants, at least one of them real.
static ExprNode *foldreals(ExprNode *n) {
  bool r = compare(n->op, asreal(n->left), asreal(n->right));
  droplit(n->left);
  droplit(n->right);
  return boolconst(n, r);
}

// Two integer or pointer constants: a negative signed value lies below
// every value of the other side unless both are signed (or -sa: the usual
// conversions).
static ExprNode *foldints(ExprNode *n) {
  uint32_t x = (uint32_t)n->left->value, y = (uint32_t)n->right->value;
  bool ul = unsignedtype(n->left->type), ur = unsignedtype(n->right->type);
  int mode;
  if (popt.sa) mode = ul || ur ? 3 : 0;
  else mode = (ul || (int32_t)x >= 0 ? 2 : 0) | (ur || (int32_t)y >= 0 ? 1 : 0);
  int op = n->op;
  bool r;
  if (mode == 0) {
    r = compare(op, (int32_t)x, (int32_t)y);
  } else if (mode == 3) {
    r = compare(op, x, y);
  } else {
    bool below = mode == 1;   // the left side is the negative one
    switch (op) {
      case OP_LT: case OP_LE: r = below; break;
      case OP_GT: case OP_GE: r = !below; break;
      case OP_EQ: r = false; break;
      default: r = true; break;
    }
  }
  return boolconst(n, r);
}

// A comparison of an integral x of width w with the constant q that x's
// range decides: 1 or 0, or -1 when undecided.
static int rangedecision(int op, const TypeRec *tl, ExprNode *q) {
  uint32_t w = (tl->code == TY_BF8 || tl->code == TY_BF16 || tl->code == TY_BF32) ? tl->bitwidth
                                                                                 : 8 * sizeoftype(tl);
  bool lu = unsignedtype(tl), ru = unsignedtype(q->type);
  uint32_t s;
  if (w >= 32) {
    if (lu == ru) return -1;
    s = 0xFFFFFFFFu;
  } else {
    int rc = underlying(q->type)->code;
    if (rc == TY_CHAR || rc == TY_UCHAR || rc == TY_SHORT || rc == TY_USHORT) fitconst(q, underlying(q->type));
    s = (1u << w) - 1;
  }
  uint32_t v = (uint32_t)q->value;
  bool negative = (!ru && q->value < 0) || (lu && v == 0);
  if (!negative) {
    if (!lu) s >>= 1;
    switch (op) {
      case OP_LT: case OP_NE: return v > s ? 1 : -1;
      case OP_GE: case OP_EQ: return v > s ? 0 : -1;
      case OP_GT: return v >= s ? 0 : -1;
      default: return v >= s ? 1 : -1;   // <=
    }
  }
  v = 0u - v;
  s = lu ? 0 : (w >= 32 ? 0x80000000u : 1u << (w - 1));
  switch (op) {
    case OP_LT: return v >= s ? 0 : -1;
    case OP_GE: return v >= s ? 1 : -1;
    case OP_GT: case OP_NE: return v > s ? 1 : -1;
    default: return v > s ? 0 : -1;    // <= ==
  }
}

// Step by step for a constant right operand q of a non-constant left.
// Returns the finished result, or null when the node goes on.
static ExprNode *againstconst(ExprNode *n) {
  ExprNode *l = n->left, *q = n->right;
  const TypeRec *tl = l->type;
  int op = n->op;
  if (tl->code == TY_BF8 || tl->code == TY_BF16 || tl->code == TY_BF32) {
    if (tl->bitwidth == 1 && q->value == 1) {
      // A one-bit field is 0 or 1: compare with 0 instead.
      static const uint8_t to0[] = {OP_EQ, OP_NE, OP_LT, OP_GE, OP_NE, OP_EQ};   // < >= > <= == !=
      q->value = 0;
      n->op = to0[op - OP_LT];
      op = n->op;
    }
  }
  if (isrelation(l->op) && (q->value == 0 || q->value == 1)) {
    // A relation is 0 or 1 itself.
    bool one = q->value == 1;
    switch (op) {
      case OP_GT: return one ? boolconst(n, false) : l;
      case OP_NE: return one ? negation(l) : l;
      case OP_LE: return one ? boolconst(n, true) : negation(l);
      case OP_EQ: return one ? l : negation(l);
      case OP_LT: return one ? negation(l) : boolconst(n, false);
      default: return one ? l : boolconst(n, true);   // >=
    }
  }
  tl = underlying(tl);
  if (tl->code > CODE_INTEGRAL) return nullptr;
  bool ru = unsignedtype(q->type);
  if (op == OP_GE && q->value == 1) {
    n->op = OP_GT;
    q->value = 0;
  } else if (op == OP_LT && q->value == 1 && unsignedtype(tl)) {
    n->op = OP_EQ;
    q->value = 0;
  } else if (op == OP_LE && q->value == -1 && !ru) {
    n->op = OP_LT;
    q->value = 0;
  }
  int r = rangedecision(n->op, tl, q);
  if (r < 0) return nullptr;
  if (popt.warnlevel) report("W2compare out of range");
  return decided(n, l, r);
}

// (c ? t : f) == q with constant arms: the test itself, its negation or a
// constant. The test stays for its side effects.
static ExprNode *againstarms(ExprNode *n) {
  ExprNode *c = n->left;
  int32_t q = n->right->value;
  bool eq = n->op == OP_EQ;
  bool ist = c->mid->value == q, isf = c->right->value == q;
  if (ist != isf) return ist == eq ? c->left : negation(c->left);
  return decided(n, c->left, ist == eq);
}

static bool charclass(int code) { return (code & 0xF0) == 16 || (code & 0xF0) == 32; }

static ExprNode *relation(ExprNode *n) {
  ExprNode *l = n->left, *r = n->right;
  TypeRec *tl = l->type, *tr = r->type;
  bool nullcmp = (tl->code == TY_PTR && isintconst(r) && r->value == 0) ||
                 (tr->code == TY_PTR && isintconst(l) && l->value == 0);
  if (!nullcmp && !assignable(tl, tr) && !assignable(tr, tl)) report("incompatible compare types");
  n->type = &ty_int;
  if (isconstop(l) && !isconstop(r)) {
    n->left = r;
    n->right = l;
    n->op = (uint8_t)mirrored(n->op);
    l = n->left;
    r = n->right;
  }
  if (isrealconst(r) && isfloatcode(l->type->code) && realvalue(r) == 0.0) {
    droplit(r);
    r = n->right = mkconst(r, 0);
  }
  if (isconstop(l) && isconstop(r) && (isrealconst(l) || isrealconst(r))) return foldreals(n);
  if (isscalarconst(l) && isscalarconst(r)) return foldints(n);
  if (isscalarconst(r)) {
    if (ExprNode *x = againstconst(n)) return x;
  }
  if (sametree(n->left, n->right, 1)) {
    int op = n->op;
    return boolconst(n, op == OP_LE || op == OP_GE || op == OP_EQ);
  }
  l = n->left;
  r = n->right;
  if ((n->op == OP_EQ || n->op == OP_NE) && isintconst(r) && l->op == OP_COND && isintconst(l->mid) &&
      isintconst(l->right))
    return againstarms(n);
  int cl = l->type->code, cr = r->type->code;
  if (!isintconst(r) && cl <= CODE_INTEGRAL && cr <= CODE_INTEGRAL && charclass(cl) && (cl & 0xF0) == (cr & 0xF0) &&
      unsignedtype(l->type) != unsignedtype(r->type)) {
    n->left = convert(l, promote(l->type, 0));
    n->right = convert(r, promote(r->type, 0));
  }
  markops(n, 0);
  return n;
}

// ---------------------------------------------------------------- && and ||

// The merge of (a R1 b) && (a R2 b) and of the same with ||: a relation
// code, or 0 and 1 for the constants. Rows R1, columns R2, both in the
// order < >= > <= == !=.
enum : uint8_t { F = 0, T = 1, LT = OP_LT, GE = OP_GE, GT = OP_GT, LE = OP_LE, EQ = OP_EQ, NE = OP_NE };
static const uint8_t andmerge[6][6] = {
    {LT, F, F, LT, F, LT}, {F, GE, GT, EQ, EQ, GT}, {F, GT, GT, F, F, GT},
    {LT, EQ, F, LE, EQ, LT}, {F, EQ, F, EQ, EQ, F}, {LT, GT, GT, LT, F, NE},
};
static const uint8_t ormerge[6][6] = {
    {LT, T, NE, LE, LE, NE}, {T, GE, GE, T, GE, T}, {NE, GE, GT, T, GE, NE},
    {LE, T, T, LE, LE, T}, {LE, GE, GE, LE, EQ, T}, {NE, T, NE, T, T, NE},
};

// The test t as a value of a logical operator: a test stays, anything else
// (a comma ending in one) is compared with 0 in the node n.
static ExprNode *astest(ExprNode *n, ExprNode *t) {
  if (istest(t)) return t;
  n->op = OP_NE;
  n->left = t;
  n->right = mkconst(nullptr, 0);
  markops(n, 0);
  return n;
}

static ExprNode *logical(ExprNode *n) {
  bool a = testexpr(&n->left), b = testexpr(&n->right);
  n->type = &ty_int;
  if (!a || !b) {
    report("invalid conditional operand");
    return n;
  }
  ExprNode *l = n->left, *r = n->right;
  bool isand = n->op == OP_ANDAND;
  if (isintconst(l) && isintconst(r)) return boolconst(n, isand ? l->value && r->value : l->value || r->value);
  if (isintconst(l)) {
    if (isand && !l->value) return boolconst(n, false);
    if (!isand && l->value) return boolconst(n, true);
    return astest(n, r);
  }
  if (isintconst(r)) {
    if ((isand && !r->value) || (!isand && r->value)) {
      if (sideeffectfree(l)) return boolconst(n, !isand);
      markops(n, 0);
      return n;
    }
    return astest(n, l);
  }
  if (sametree(l, r, 1)) return l;
  if (isrelation(l->op) && isrelation(r->op) && sametree(l->left, r->left, 1) && sametree(l->right, r->right, 1)) {
    uint8_t m = (isand ? andmerge : ormerge)[l->op - OP_LT][r->op - OP_LT];
    if (m <= T) return boolconst(n, m);
    l->op = m;
    return l;
  }
  markops(n, 0);
  return n;
}

// ---------------------------------------------------------------- ?:

static bool nullarm(const TypeRec *ptr, const ExprNode *other) {
  return ptr->code == TY_PTR && isintconst(other) && other->value == 0;
}

static ExprNode *conditional(ExprNode *n) {
  if (!testexpr(&n->left)) report("invalid ? test expression");
  ExprNode *m = n->mid = operand(n->mid);
  if (m->type->code == TY_ARRAY || m->type->code == TY_FUNC) decay(m);
  TypeRec *tm = promote(m->type, 0), *tr = promote(n->right->type, 0);
  if (!assignable(tm, tr) && !assignable(tr, tm) && !nullarm(tm, n->right) && !nullarm(tr, m))
    report("incompatible operand types");
  if (isintconst(n->left)) {
    TypeRec *type = ranksabove(tr->code, tm->code) ? tr : tm;
    ExprNode *arm = n->left->value ? m : n->right;
    int ac = arm->type->code;
    if (ac != TY_BF8 && ac != TY_BF16 && ac != TY_BF32) {
      if (typesequal(arm->type, type)) arm->type = type;
      else arm = convert(arm, type);
    }
    return arm;
  }
  n->type = ranksabove(tm->code, tr->code) ? tm : tr;
  if (tm->code == TY_PTR && tr->code == TY_PTR && ((tm->ptrmods ^ tr->ptrmods) & (M_CONST | M_VOLATILE))) {
    TypeRec *p = newtype(TY_PTR, tm->base);
    p->ptrmods = (uint16_t)(tm->ptrmods | (tr->ptrmods & (M_CONST | M_VOLATILE)));
    n->type = p;
  }
  markops(n, 0);
  return n;
}

// ---------------------------------------------------------------- entry

ExprNode *relational(ExprNode *n) {
  if (isrelation(n->op)) return relation(n);
  if (n->op == OP_COND) return conditional(n);
  return logical(n);
}
