// The algebraic rewrites of the arithmetic operators, in the order binary
// tries them. Each rule is a named function that gives the rewritten tree,
// or null when it does not apply, so that the order stays visible. All
// arithmetic on constants wraps in 32 bits.
#include "expr.h"
#include "parserun.h"

namespace {

ExprNode *constant(int32_t v, TypeRec *type) {
  ExprNode *k = mkconst(nullptr, v);
  k->type = type;
  fitconst(k, type);
  return k;
}

// x as the result, converted to the node's type and no lvalue.
ExprNode *asvalue(ExprNode *x, TypeRec *type) {
  x = convert(x, type);
  x->flags |= NF_NOTLV;
  return x;
}

bool integral(const TypeRec *t) { return t->code <= CODE_INTEGRAL; }

// The constant k as the value of an operation on x: x still runs first when
// it has side effects (0 % a++ keeps the increment).
ExprNode *after(ExprNode *x, ExprNode *k) {
  if (sametree(x, x, 1)) return k;
  ExprNode *c = mknode(OP_COMMA, x, k);
  c->type = k->type;
  c->flags |= NF_NOTLV;
  return c;
}

bool commutative(int op) {
  return op == OP_ADD || op == OP_MUL || op == OP_AND || op == OP_XOR || op == OP_OR;
}

// n = 2^k for k >= 0: k, else -1.
int log2of(uint32_t v) {
  if (!v || (v & (v - 1))) return -1;
  int k = 0;
  while ((1u << k) != v) k++;
  return k;
}

// An unsigned one-bit field: 0 or 1.
bool isonebitfield(const ExprNode *x) {
  return isbitfieldtype(x->type) && x->type->bitwidth == 1 && !x->type->bitsigned;
}

// x fills the whole of the result's width: a mask of its bits keeps it.
bool fullwidth(const ExprNode *x, const TypeRec *type) { return widthof(x->type) == 8 * (int)sizeoftype(type); }

// x holds fewer bits than a value of the type: its result is truncated.
bool narrower(const ExprNode *x, const TypeRec *type) { return widthof(x->type) < widthof(type); }

uint32_t maskof(int w) { return w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1; }

// The product of two divisors as a divisor of the same type, exactly.
bool divisorsfit(uint32_t x, uint32_t v, bool uns) {
  if (uns) return (uint64_t)x * v <= 0xFFFFFFFFu;
  int64_t p = (int64_t)(int32_t)x * (int32_t)v;
  return p >= INT32_MIN && p <= INT32_MAX;
}

}  // namespace

// ---------------------------------------------------------------- step 2

ExprNode *pairrewrite(ExprNode *n) {
  ExprNode *a = n->left, *b = n->right;
  int op = n->op;
  if ((op == OP_AND || op == OP_OR) && a->op == OP_COMPL && b->op == OP_COMPL) {
    ExprNode *inner = binary(mknode(op == OP_AND ? OP_OR : OP_AND, a->left, b->left));
    return unary(mknode(OP_COMPL, inner, nullptr));
  }
  if ((op == OP_ADD || op == OP_SUB) && a->op == OP_NEG && b->op == OP_NEG) {
    ExprNode *inner = binary(mknode(op, a->left, b->left));
    return unary(mknode(OP_NEG, inner, nullptr));
  }
  if ((op == OP_MUL || op == OP_DIV) && a->op == OP_NEG && b->op == OP_NEG) return binary(mknode(op, a->left, b->left));
  if (op == OP_SUB && isintconst(a) && a->value == 1 && isonebitfield(b)) return binary(mknode(OP_XOR, b, constant(1, ty_int())));
  return nullptr;
}

// ---------------------------------------------------------------- step 3

ExprNode *commonfactor(ExprNode *n) {
  int op = n->op, inner;
  if (op == OP_ADD || op == OP_SUB) inner = OP_MUL;
  else if (op == OP_XOR || op == OP_OR) inner = OP_AND;
  else if (op == OP_AND) inner = OP_OR;
  else return nullptr;
  ExprNode *l = n->left, *r = n->right;
  if (l->op != inner || r->op != inner || sametree(l, r, 1)) return nullptr;
  ExprNode *x, *p, *q;
  if (sametree(l->left, r->left, 1)) x = l->left, p = l->right, q = r->right;
  else if (sametree(l->left, r->right, 1)) x = l->left, p = l->right, q = r->left;
  else if (sametree(l->right, r->left, 1)) x = l->right, p = l->left, q = r->right;
  else if (sametree(l->right, r->right, 1)) x = l->right, p = l->left, q = r->left;
  else return nullptr;
  ExprNode *sum = binary(mknode(op, p, q));
  return binary(mknode(inner, x, sum));
}

// ---------------------------------------------------------------- step 4

ExprNode *sharedshift(ExprNode *n) {
  int op = n->op;
  if (op != OP_AND && op != OP_OR && op != OP_XOR) return nullptr;
  ExprNode *l = n->left, *r = n->right;
  if ((l->op != OP_SHL && l->op != OP_SHR) || l->op != r->op || !sametree(l->right, r->right, 1)) return nullptr;
  ExprNode *inner = binary(mknode(op, l->left, r->left));
  return binary(mknode(l->op, inner, l->right));
}

// ---------------------------------------------------------------- step 6

void swapoperands(ExprNode *n) {
  if (!commutative(n->op)) return;
  ExprNode *l = n->left, *r = n->right;
  bool constleft = (isintconst(l) || isrealconst(l)) && !isintconst(r);
  bool leafleft = l->op == OP_LEAF && r->op != OP_LEAF;
  if (constleft || leafleft) {
    n->left = r;
    n->right = l;
  }
}

// ---------------------------------------------------------------- step 8

// x ? c1 : c2 op v: the operation applied to both arms.
static ExprNode *condarms(ExprNode *n, ExprNode *x, ExprNode *v) {
  if (x->op != OP_COND || !isintconst(x->mid) || !isintconst(x->right)) return nullptr;
  TypeRec *type = n->type;
  uint32_t a, b;
  fitconst(v, type);
  fitconst(x->mid, type);
  fitconst(x->right, type);
  bool lu = isunsigned(x->mid->type);
  if (!foldvalue(n->op, (uint32_t)x->mid->value, (uint32_t)v->value, type, lu, &a) ||
      !foldvalue(n->op, (uint32_t)x->right->value, (uint32_t)v->value, type, lu, &b)) {
    markzero(n, v, n->op == OP_DIV ? LK_ZDIV : LK_ZMOD);
    return n;
  }
  x->mid = constant((int32_t)a, type);
  x->right = constant((int32_t)b, type);
  x->type = type;
  return x;
}

ExprNode *constantright(ExprNode *n) {
  ExprNode *x = n->left, *k = n->right;
  TypeRec *type = n->type;
  int op = n->op;
  int32_t v = k->value;
  // An address converted to an integer takes the constant into its offset.
  if ((op == OP_ADD || op == OP_SUB) && x->op == OP_CONV && integral(x->type) && x->left->op == OP_LEAF &&
      !(x->left->kind & LK_MEM) && x->left->type->code == TY_PTR && sizeoftype(x->left->type) >= sizeoftype(k->type)) {
    uint32_t d = op == OP_SUB ? 0u - (uint32_t)v : (uint32_t)v;
    x->left->value = (int32_t)((uint32_t)x->left->value + d);
    return convert(x, type);
  }
  if (ExprNode *r = condarms(n, x, k)) return r;
  if (v != 0 && (op == OP_ADD || op == OP_SUB) && x->op == OP_SUB && isintconst(x->left) && typesequal(x->type, type)) {
    uint32_t c = (uint32_t)x->left->value;
    c = op == OP_ADD ? c + (uint32_t)v : c - (uint32_t)v;
    if (c == 0) return unary(mknode(OP_NEG, x->right, nullptr));
    x->left->value = (int32_t)c;
    return convert(x, type);
  }
  if (v == 1) {
    if (op == OP_DIV || op == OP_MUL) return asvalue(x, type);
    if (op == OP_MOD) return after(x, constant(0, type));
  }
  if (v == -1) {
    if ((op == OP_DIV && !isunsigned(type)) || op == OP_MUL) return unary(mknode(OP_NEG, convert(x, type), nullptr));
    if (op == OP_XOR) return unary(mknode(OP_COMPL, x, nullptr));
    if (op == OP_OR) return after(x, constant(-1, type));
    if (op == OP_AND) return asvalue(x, type);
  }
  if (v == 0) {
    switch (op) {
      case OP_DIV: markzero(n, k, LK_ZDIV); return n;
      case OP_MOD: markzero(n, k, LK_ZMOD); return n;
      case OP_SHL: case OP_SHR: case OP_XOR: case OP_OR: case OP_ADD: case OP_SUB: return asvalue(x, type);
      case OP_MUL: case OP_AND: return after(x, constant(0, type));
      default: return nullptr;
    }
  }
  if (v == 1 || v == -1 || !integral(x->type)) return nullptr;
  int w = widthof(x->type);
  uint32_t m = maskof(w), uv = (uint32_t)v;
  int n2 = log2of(uv);
  bool xuns = isunsigned(x->type), runs = isunsigned(type);
  switch (op) {
    case OP_DIV:
      // A signed x divided unsigned shifts in zeros: it is converted first.
      if (n2 > 0 && (xuns || runs)) return binary(mknode(OP_SHR, runs ? convert(x, type) : x, constant(n2, ty_int())));
      break;
    case OP_SHR:
      if (xuns && v >= w) return after(x, constant(0, type));
      break;
    case OP_MOD:
      if (n2 > 0 && (xuns || runs)) return binary(mknode(OP_AND, x, constant((int32_t)(uv - 1), type)));
      break;
    case OP_AND: {
      if ((uv & m) == m && (fullwidth(x, type) || xuns)) return asvalue(x, type);
      int c = x->type->code;
      int k2 = log2of(uv + 1);
      if ((c == TY_BF8 || c == TY_BF16 || c == TY_BF32) && k2 > 0 && uv < m) {
        TypeRec *bf = newtype(c, nullptr);
        bf->bitoffset = x->type->bitoffset;
        bf->bitwidth = (uint8_t)k2;
        x->type = bf;
        x->flags |= NF_NOTLV;
        return x;
      }
      break;
    }
    case OP_SHL:
      if (v >= 8 * (int32_t)sizeoftype(promote(x->type, 0))) return after(x, constant(0, type));
      break;
    case OP_OR:
      if ((uv & m) == m && (fullwidth(x, type) || (xuns && !(uv & ~m))))
        return after(x, constant((int32_t)m, type));
      break;
    case OP_MUL:
      // (y + X) * V is left to the distribution of step 10, which gives
      // (y * V) + X * V as the rewrites are meant to.
      if (n2 > 0 && !((x->op == OP_ADD || x->op == OP_SUB) && isintconst(x->right)))
        return binary(mknode(OP_SHL, x, constant(n2, ty_int())));
      break;
    default:
      break;
  }
  return nullptr;
}

// ---------------------------------------------------------------- step 9

ExprNode *constantfree(ExprNode *n) {
  ExprNode *l = n->left, *r = n->right;
  TypeRec *type = n->type;
  TypeRec *zero = isfloatcode(type->code) ? ty_int() : type;
  int op = n->op;
  if (isintconst(l) && l->value == 0) {
    if (op == OP_DIV || op == OP_MOD) return after(r, constant(0, zero));
    if (op == OP_SUB) return unary(mknode(OP_NEG, r, nullptr));
  }
  // Compared as values: each read of a volatile object is one of its own.
  ExprNode *x = l->op == OP_CONV ? l->left : l;
  if (!sametree(x, r, 1)) return nullptr;
  switch (op) {
    case OP_DIV: return constant(1, zero);
    case OP_OR: case OP_AND: return asvalue(l, type);
    case OP_ADD:
      if (integral(l->type)) return binary(mknode(OP_SHL, l, constant(1, ty_int())));
      return nullptr;
    case OP_SUB: case OP_MOD: case OP_XOR: return constant(0, zero);
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- step 10

// The surviving node takes the larger of the involved type codes.
static ExprNode *survive(ExprNode *node, ExprNode *k, TypeRec *type) {
  TypeRec *t = node->type->code >= type->code ? node->type : type;
  node->type = t;
  if (k) k->type = t;
  return asvalue(node, type);
}

ExprNode *reassociate(ExprNode *n) {
  ExprNode *l = n->left, *vk = n->right;
  if (!isintconst(vk) || !isbinaryop(l->op) || !isintconst(l->right) || (vk->kind & (LK_ZDIV | LK_ZMOD))) return nullptr;
  ExprNode *xk = l->right, *y = l->left;
  TypeRec *type = n->type;
  // An inner operation cut to a narrower type by a cast keeps its own
  // constant: ((unsigned char)(a + 1)) * 4 is not a * 4 + 4.
  if (narrower(l, type)) return nullptr;
  uint32_t V = (uint32_t)vk->value, X = (uint32_t)xk->value;
  int op = n->op, in = l->op;
  bool sametype = typesequal(l->type, type);
  bool uns = isunsigned(type) || isunsigned(l->type);
  if (op == OP_DIV && in == OP_MUL) {
    // Unsigned, y * X wraps where y * (X / V) does not: (y * 6u) / 3u is
    // not y * 2u.
    if (uns || V == 0 || (int32_t)V == -1) return nullptr;
    uint32_t q, rem;
    foldvalue(OP_DIV, X, V, type, false, &q);
    foldvalue(OP_MOD, X, V, type, false, &rem);
    if (rem) return nullptr;
    if (q == 1) return asvalue(y, type);
    xk->value = (int32_t)q;
    return survive(l, xk, type);
  }
  if (sametype && ((op == OP_MUL && in == OP_MUL) || (op == OP_DIV && in == OP_DIV))) {
    // Two divisions are one only while the product of the divisors fits:
    // a / 65536 / 65536 is not a division by 0.
    if (op == OP_DIV && !divisorsfit(X, V, uns)) return nullptr;
    xk->value = (int32_t)(X * V);
    fitconst(xk, type);
    return survive(l, xk, type);
  }
  if (op == OP_MUL && (in == OP_ADD || in == OP_SUB) && (int32_t)V > 0) {
    ExprNode *product = mknode(OP_MUL, y, constant((int32_t)V, type));
    product->type = type;
    ExprNode *sum = mknode(in, product, constant((int32_t)(X * V), type));
    sum->type = type;
    sum->flags |= NF_NOTLV;
    return sum;
  }
  if ((op == OP_SHL || op == OP_SHR) && in == op) {
    // Counts out of range are the target's to take modulo 32; in range,
    // a total of 32 or more shifts every bit out (the sign fills an
    // arithmetic shift), which one shift by the total would not do.
    if (X >= 32 || V >= 32) return nullptr;
    if (X + V >= 32) {
      if (op == OP_SHL || isunsigned(l->type)) return after(y, constant(0, type));
      V = 31 - X;
    }
    xk->value = (int32_t)(X + V);
    return survive(l, xk, type);
  }
  if (op == OP_SHL && (in == OP_ADD || in == OP_SUB)) {
    ExprNode *shifted = mknode(OP_SHL, y, constant((int32_t)V, ty_int()));
    shifted->type = type;
    ExprNode *sum = mknode(in, shifted, constant((int32_t)(X << (V % 32)), type));
    sum->type = type;
    sum->flags |= NF_NOTLV;
    return sum;
  }
  if (op == OP_AND && in == OP_SHR && integral(y->type) && !issignedfield(y->type)) {
    // The bits a right shift leaves: a mask that keeps them all is dropped.
    int W = widthof(y->type);
    uint32_t g = W <= (int)X ? 0 : maskof(W - (int)X);
    if (g >= V) {
      TypeRec *const unsignedof[] = {ty_uchar(), ty_ushort(), ty_uint(), ty_uint(), ty_ulong()};
      uint32_t size = sizeoftype(y->type);
      TypeRec *u = y->type->code >= TY_LONG ? ty_ulong() : unsignedof[size >= 4 ? 2 : size - 1];
      l->left = y = convert(y, u);
      if (g == V) return asvalue(l, type);
    }
    if (!(V & g) && isunsigned(y->type)) return after(l, constant(0, type));
    return nullptr;
  }
  if ((op == OP_ADD || op == OP_SUB) && (in == OP_ADD || in == OP_SUB) && sametype) {
    int32_t c = (int32_t)((op == in) ? X + V : X - V);
    if (c == 0) return asvalue(y, type);
    if (c < 0 && c != INT32_MIN) {
      l->op = (uint8_t)(in == OP_ADD ? OP_SUB : OP_ADD);
      c = -c;
    }
    xk->value = c;
    return survive(l, xk, type);
  }
  return nullptr;
}

// ---------------------------------------------------------------- step 11

ExprNode *constantleft(ExprNode *n) {
  ExprNode *c = n->left, *r = n->right;
  if (n->op != OP_SUB || !isintconst(c) || (r->op != OP_ADD && r->op != OP_SUB)) return nullptr;
  TypeRec *type = n->type;
  if (narrower(r, type)) return nullptr;
  uint32_t cv = (uint32_t)c->value;
  ExprNode *res;
  if (r->op == OP_ADD && isintconst(r->right)) {
    uint32_t d = (uint32_t)r->right->value;
    res = cv == d ? unary(mknode(OP_NEG, r->left, nullptr)) : binary(mknode(OP_SUB, constant((int32_t)(cv - d), type), r->left));
  } else if (r->op == OP_SUB && isintconst(r->left)) {
    uint32_t d = (uint32_t)r->left->value;
    res = cv == d ? r->right : binary(mknode(OP_ADD, r->right, constant((int32_t)(cv - d), type)));
  } else if (r->op == OP_SUB && isintconst(r->right)) {
    uint32_t d = (uint32_t)r->right->value;
    res = cv + d == 0 ? unary(mknode(OP_NEG, r->left, nullptr))
                      : binary(mknode(OP_SUB, constant((int32_t)(cv + d), type), r->left));
  } else {
    return nullptr;
  }
  res->flags |= NF_NOTLV;
  return res;
}

// ---------------------------------------------------------------- step 12

ExprNode *outward(ExprNode *n) {
  ExprNode *l = n->left;
  if (n->op != OP_ADD || l->op != OP_ADD || !isintconst(l->right) || isintconst(n->right) ||
      !typesequal(l->type, n->type))
    return nullptr;
  ExprNode *c = l->right;
  l->right = n->right;
  n->left = l;
  n->right = c;
  return n;
}
