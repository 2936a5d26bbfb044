// Tests, comparisons, && and ||, and ?: : the test service, the folding of
// constant comparisons and of comparisons a type's range decides, the
// merging of two relations on the same operands, and the typing of ?:.
#include "expr.h"
#include "parserun.h"

namespace {

ExprNode *boolconst(ExprNode *n, int v) {
  n = mkconst(n, v);
  n->type = ty_int();
  return n;
}

bool islogic(int op) { return isrelation(op) || op == OP_ANDAND || op == OP_OROR; }
bool pure(const ExprNode *n) { return sametree(n, n, 1); }
bool isconstant(const ExprNode *n) { return isintconst(n) || isrealconst(n); }

// < and > exchange, <= and >= exchange, == and != stay.
int mirror(int op) {
  switch (op) {
    case OP_LT: return OP_GT;
    case OP_GT: return OP_LT;
    case OP_LE: return OP_GE;
    case OP_GE: return OP_LE;
    default: return op;
  }
}

bool holds(int op, int cmp) {   // cmp: -1 less, 0 equal, 1 greater
  switch (op) {
    case OP_LT: return cmp < 0;
    case OP_GE: return cmp >= 0;
    case OP_GT: return cmp > 0;
    case OP_LE: return cmp <= 0;
    case OP_EQ: return cmp == 0;
    default: return cmp != 0;
  }
}

// True when a comparison of l with r is made in unsigned int after the usual
// arithmetic conversions.
bool unsignedcompare(const TypeRec *l, const TypeRec *r) {
  return unsignedafterpromotion(l) || unsignedafterpromotion(r);
}

// Both scalar constants: the mode decides how signs compare. Values the
// parser substituted for variables compare as the variables would, after
// the usual arithmetic conversions.
ExprNode *foldconstants(ExprNode *n, ExprNode *l, ExprNode *r) {
  bool lp = l->type->code == TY_PTR, rp = r->type->code == TY_PTR;
  bool lu = isunsigned(l->type) || lp, ru = isunsigned(r->type) || rp;
  int mode;
  // Under -cu (and -sa) as C has it: a type that promotes to int compares
  // as int.
  if (parserun().opts.sa || parserun().opts.cu) mode = unsignedcompare(l->type, r->type) || lp || rp ? 3 : 0;
  else if ((l->flags | r->flags) & NF_KNOWN) mode = unsignedcompare(l->type, r->type) || lp || rp ? 3 : 0;
  else mode = (lu || l->value >= 0 ? 2 : 0) | (ru || r->value >= 0 ? 1 : 0);
  int cmp;
  if (mode == 0) cmp = l->value < r->value ? -1 : l->value > r->value;
  else if (mode == 3) cmp = (uint32_t)l->value < (uint32_t)r->value ? -1 : (uint32_t)l->value > (uint32_t)r->value;
  else cmp = mode == 1 ? -1 : 1;   // the negative signed side is below every value of the other
  return boolconst(n, holds(n->op, cmp));
}

// A decided comparison's value k, after the side effects of the operand
// it was decided on: the value is known, the operand still runs.
ExprNode *after(ExprNode *side, ExprNode *k) {
  if (pure(side)) return k;
  ExprNode *c = mknode(OP_COMMA, side, k);
  c->type = ty_int();
  return c;
}

// A comparison decided by the range of the left operand's type, or null.
// It is decided only when it holds for every value of the left operand
// after the usual arithmetic conversions: a negative constant faced with a
// 32-bit unsigned operand is a large unsigned value, and a signed operand
// faced with a 32-bit unsigned constant compares as unsigned too.
ExprNode *rangedecision(ExprNode *n, ExprNode *l, ExprNode *r) {
  int W = widthof(l->type);
  bool lu = isunsigned(l->type), ru = isunsigned(r->type);
  if (W >= 32 && lu == ru) return nullptr;
  int rc = r->type->code;
  if (rc == TY_CHAR || rc == TY_UCHAR || rc == TY_SHORT || rc == TY_USHORT) fitconst(r, r->type);
  if (W > 32) W = 32;
  // The left operand's values as one or two intervals of the comparison's
  // domain, and the constant in that domain.
  int64_t lo1, hi1, lo2 = 1, hi2 = 0;   // the second interval empty
  if (lu) lo1 = 0, hi1 = (int64_t(1) << W) - 1;
  else lo1 = -(int64_t(1) << (W - 1)), hi1 = (int64_t(1) << (W - 1)) - 1;
  int64_t q;
  if (unsignedcompare(l->type, r->type)) {
    q = (uint32_t)r->value;
    if (lo1 < 0) {   // negative values wrap to the top of the range
      lo2 = lo1 + (int64_t(1) << 32), hi2 = 0xFFFFFFFFll;
      lo1 = 0;
    }
  } else {
    q = r->value;
  }
  int64_t lo = lo1, hi = hi2 >= lo2 ? hi2 : hi1;
  bool has = (q >= lo1 && q <= hi1) || (q >= lo2 && q <= hi2);
  int decided = -1;
  switch (n->op) {
    case OP_LT: decided = hi < q ? 1 : lo >= q ? 0 : -1; break;
    case OP_GE: decided = hi < q ? 0 : lo >= q ? 1 : -1; break;
    case OP_GT: decided = lo > q ? 1 : hi <= q ? 0 : -1; break;
    case OP_LE: decided = lo > q ? 0 : hi <= q ? 1 : -1; break;
    case OP_EQ: decided = has ? -1 : 0; break;
    default: decided = has ? -1 : 1; break;
  }
  if (decided < 0) return nullptr;
  if (parserun().opts.warnlevel) report("W2compare out of range");
  return after(l, boolconst(nullptr, decided));
}

ExprNode *relation(ExprNode *n) {
  ExprNode *l = n->left, *r = n->right;
  bool ptrzero = (l->type->code == TY_PTR && isintconst(r) && r->value == 0) ||
                 (r->type->code == TY_PTR && isintconst(l) && l->value == 0);
  if (!ptrzero && !comparable(l->type, r->type)) report("incompatible compare types");
  n->type = ty_int();
  if (isconstant(l) && !isconstant(r)) {
    n->left = r;
    n->right = l;
    n->op = (uint8_t)mirror(n->op);
    l = n->left;
    r = n->right;
  }
  if (isrealconst(r) && realvalue(r) == 0.0 && isfloatcode(l->type->code)) {
    if (r->lit && r->lit->uses) r->lit->uses--;
    n->right = r = mkconst(nullptr, 0);
  }
  if (isconstant(l) && isconstant(r) && (isrealconst(l) || isrealconst(r))) {
    double x = constreal(l), y = constreal(r);
    return boolconst(n, holds(n->op, x < y ? -1 : x > y));
  }
  if (isscalarconst(l) && isscalarconst(r)) return foldconstants(n, l, r);
  int op = n->op;
  if (isscalarconst(r) && !isscalarconst(l)) {
    int32_t q = r->value;
    int lc = l->type->code;
    if ((lc == TY_BF8 || lc == TY_BF16 || lc == TY_BF32) && l->type->bitwidth == 1 && !l->type->bitsigned && q == 1) {
      static const struct { uint8_t from, to; } flip[] = {
          {OP_LT, OP_EQ}, {OP_NE, OP_EQ}, {OP_GT, OP_LT}, {OP_LE, OP_GE}, {OP_GE, OP_NE}, {OP_EQ, OP_NE}};
      for (const auto &f : flip)
        if (f.from == op) {
          n->op = f.to;
          break;
        }
      r->value = q = 0;
      op = n->op;
    }
    // A one-bit field goes on to the range decision below.
    if (islogic(l->op) && isrelation(l->op) && (q == 0 || q == 1)) {
      bool same = q == 0 ? (op == OP_GT || op == OP_NE) : (op == OP_GE || op == OP_EQ);
      bool negated = q == 0 ? (op == OP_LE || op == OP_EQ) : (op == OP_LT || op == OP_NE);
      if (same) return l;
      if (negated) return unary(mknode(OP_NOT, l, nullptr));
      return after(l, boolconst(n, q == 0 ? op == OP_GE : op == OP_LE));
    } else if (lc <= CODE_INTEGRAL) {
      if (op == OP_GE && q == 1) {
        n->op = OP_GT;
        r->value = 0;
      } else if (op == OP_LT && q == 1 && isunsigned(l->type)) {
        n->op = OP_EQ;
        r->value = 0;
      } else if (op == OP_LE && q == -1 && !isunsigned(r->type) && !unsignedcompare(l->type, r->type)) {
        n->op = OP_LT;
        r->value = 0;
      }
      if (ExprNode *d = rangedecision(n, l, r)) return d;
      op = n->op;
    }
  }
  // The comparison of the two sides first: it stops at the first difference,
  // where the walk of pure() goes through all of a long left side.
  if (sametree(l, r, 1) && pure(l)) return boolconst(n, op == OP_LE || op == OP_GE || op == OP_EQ);
  if ((op == OP_EQ || op == OP_NE) && isintconst(r) && l->op == OP_COND && isintconst(l->mid) && isintconst(l->right)) {
    bool ist = r->value == l->mid->value, isf = r->value == l->right->value;
    if (ist && !isf) return op == OP_EQ ? l->left : negcond(l->left);
    if (isf && !ist) return op == OP_EQ ? negcond(l->left) : l->left;
    // Both arms or neither: the value is known, the test still runs for
    // its side effects.
    return after(l->left, boolconst(n, ist == (op == OP_EQ)));
  }
  int lc = l->type->code, rc = r->type->code;
  bool bytes = (lc == TY_CHAR || lc == TY_UCHAR) && (rc == TY_CHAR || rc == TY_UCHAR);
  bool shorts = (lc == TY_SHORT || lc == TY_USHORT) && (rc == TY_SHORT || rc == TY_USHORT);
  if ((bytes || shorts) && lc != rc && !isintconst(r)) {
    n->left = convert(l, promote(l->type, 0));
    n->right = convert(r, promote(r->type, 0));
  }
  markops(n, 0);
  return n;
}

// The merge tables: 0 and 1 are constants, other entries relations.
const uint8_t andtable[6][6] = {
    {OP_LT, 0, 0, OP_LT, 0, OP_LT},
    {0, OP_GE, OP_GT, OP_EQ, OP_EQ, OP_GT},
    {0, OP_GT, OP_GT, 0, 0, OP_GT},
    {OP_LT, OP_EQ, 0, OP_LE, OP_EQ, OP_LT},
    {0, OP_EQ, 0, OP_EQ, OP_EQ, 0},
    {OP_LT, OP_GT, OP_GT, OP_LT, 0, OP_NE},
};
const uint8_t ortable[6][6] = {
    {OP_LT, 1, OP_NE, OP_LE, OP_LE, OP_NE},
    {1, OP_GE, OP_GE, 1, OP_GE, 1},
    {OP_NE, OP_GE, OP_GT, 1, OP_GE, OP_NE},
    {OP_LE, 1, 1, OP_LE, OP_LE, 1},
    {OP_LE, OP_GE, OP_GE, OP_LE, OP_EQ, 1},
    {OP_NE, 1, OP_NE, 1, 1, OP_NE},
};

// A value made a test: itself when it is one, else value != 0.
ExprNode *astest(ExprNode *n, ExprNode *v) {
  if (islogic(v->op)) return v;
  n->op = OP_NE;
  n->left = v;
  n->right = boolconst(nullptr, 0);
  n->type = ty_int();
  return n;
}

ExprNode *logical(ExprNode *n) {
  ExprNode *a = testexpr(&n->left), *b = testexpr(&n->right);
  n->type = ty_int();
  if (!a || !b) {
    report("invalid conditional operand");
    return n;
  }
  bool isand = n->op == OP_ANDAND;
  if (isintconst(a) && isintconst(b)) return boolconst(n, isand ? (a->value && b->value) : (a->value || b->value));
  if (isintconst(a)) {
    if (isand && !a->value) return boolconst(n, 0);
    if (!isand && a->value) return boolconst(n, 1);
    return astest(n, b);
  }
  if (isintconst(b)) {
    if ((isand && !b->value) || (!isand && b->value)) {
      if (pure(a)) return boolconst(n, b->value != 0);
      return n;
    }
    return astest(n, a);
  }
  if (pure(a) && sametree(a, b, 1)) return a;
  if (isrelation(a->op) && isrelation(b->op) && sametree(a->left, b->left, 1) && sametree(a->right, b->right, 1)) {
    uint8_t m = (isand ? andtable : ortable)[a->op - OP_LT][b->op - OP_LT];
    if (m <= 1) return boolconst(n, m);
    a->op = m;
    return a;
  }
  markops(n, 0);
  return n;
}

ExprNode *conditional(ExprNode *n) {
  ExprNode *t = testexpr(&n->left);
  if (!t) report("invalid ? test expression");
  ExprNode *m = n->mid = operand(n->mid);
  if (m->type->code == TY_ARRAY || m->type->code == TY_FUNC) decay(m);
  ExprNode *f = n->right;
  TypeRec *tm = promote(m->type, 0), *tr = promote(f->type, 0);
  bool ptrzero = (tm->code == TY_PTR && isintconst(f) && f->value == 0) || (tr->code == TY_PTR && isintconst(m) && m->value == 0);
  if (!ptrzero && !comparable(tm, tr)) report("incompatible operand types");
  if (t && isintconst(t)) {
    TypeRec *type = ranksabove(tr->code, tm->code) ? tr : tm;
    ExprNode *arm = t->value ? m : f;
    int c = arm->type->code;
    if (c != TY_BF8 && c != TY_BF16 && c != TY_BF32) {
      if (typesequal(arm->type, type)) arm->type = type;
      else arm = convert(arm, type);
    }
    return arm;
  }
  n->type = ranksabove(tm->code, tr->code) ? tm : tr;
  if (tm->code == TY_PTR && tr->code == TY_PTR && ((tm->ptrmods ^ tr->ptrmods) & 0xC000)) {
    TypeRec *p = newtype(TY_PTR, tm->base);
    p->ptrmods = (uint16_t)(tm->ptrmods | (tr->ptrmods & 0xC000));
    n->type = p;
  }
  markops(n, 0);
  return n;
}

}  // namespace

ExprNode *relational(ExprNode *n) {
  if (isrelation(n->op)) return relation(n);
  if (n->op == OP_ANDAND || n->op == OP_OROR) return logical(n);
  return conditional(n);
}

void simplifytest(ExprNode *n) {
  ExprNode *k = n->right, *s = n->left;
  if (!isintconst(k) || (k->value != 0 && k->value != 1)) return;
  if (s->op != OP_SHR || !isintconst(s->right) || s->left->op != OP_AND || !isintconst(s->left->right)) return;
  int32_t count = s->right->value;
  if (count < 0 || count > 31) return;   // never a walk through the 32-bit range
  int32_t m = s->left->right->value;
  if (m & (int32_t)((1u << count) - 1)) return;   // a mask bit would be shifted out
  m >>= count;
  if (k->value == 0) {
    n->left = s->left;
  } else if (m == 1) {
    k->value = 0;
    n->op = n->op == OP_EQ ? OP_NE : OP_EQ;
    n->left = s->left;
  }
}

ExprNode *testexpr(ExprNode **slot) {
  ExprNode *e = *slot;
  int c = e->type->code;
  if (c > TY_DOUBLE && c != TY_PTR && c != TY_ARRAY && c != TY_FUNC) return nullptr;
  ExprNode **s = slot;
  while ((*s)->op == OP_COMMA) {
    (*s)->type = ty_int();
    s = &(*s)->right;
  }
  ExprNode *t = *s;
  if (t->type->code == TY_ARRAY || t->type->code == TY_FUNC) decay(t);
  if (t->op == OP_COND && isintconst(t->mid) && isintconst(t->right)) {
    if (t->mid->value && !t->right->value) t = t->left;
    else if (!t->mid->value && t->right->value) t = negcond(t->left);
  }
  if (!islogic(t->op)) {
    if (parserun().opts.warnlevel && t->op == OP_ASSIGN && isintconst(t->right)) report("W4constant assignment in a test");
    if ((t->op == OP_AND || t->op == OP_OR) && isrelation(t->left->op) && isrelation(t->right->op) && pure(t->right)) {
      t->op = t->op == OP_AND ? OP_ANDAND : OP_OROR;
      t->type = ty_int();
    } else {
      t = binary(mknode(OP_NE, t, boolconst(nullptr, 0)));
    }
  }
  if (t->op == OP_EQ || t->op == OP_NE) simplifytest(t);
  *s = t;
  return *slot;
}
