// The binary operator builder: operand checks, result types, pointer
// arithmetic and the folding of constant operands. All folding is done in
// 32-bit two's complement without relying on the host's undefined cases.
#include "expr.h"
#include "parserun.h"

// ---------------------------------------------------------------- later parts

// ---------------------------------------------------------------- helpers

bool isunsigned(const TypeRec *t) {
  // Signed bit-fields carry the same type codes as unsigned ones, so a field's sign has to be
  // settled before the switch.
  if (issignedfield(t)) return false;
  switch (t->code) {
    case TY_UCHAR: case TY_BF8: case TY_USHORT: case TY_BF16: case TY_UINT: case TY_BF32: case TY_ULONG: case 67:
      return true;
    default:
      return false;
  }
}

// Unsigned types under 32 bits count as signed here, because promotion turns them into int: an
// unsigned char gives false, an unsigned int true. Pointers count as unsigned.
bool unsignedafterpromotion(const TypeRec *t) {
  return t->code == TY_PTR || (widthof(t) >= 32 && isunsigned(t));
}

// The divisor is marked with the position of its operator when the parser
// recorded one, else with the current position.
void markzero(ExprNode *n, ExprNode *divisor, uint8_t mark) {
  // Marking is all that happens to the division: the folding callers then return n, so it stays in
  // the tree with its zero divisor.
  divisor->kind |= mark;
  divisor->pos = savepos();
  if (n->line) {
    LexToken *p = (LexToken *)divisor->pos;
    p->code = n->op;
    p->line = n->line;
    p->column = n->column;
    p->length = 1;
  }
}

// Void and function targets step by one byte, so arithmetic on a void pointer still gets a usable
// scale after its error is reported.
static uint32_t elementsize(const TypeRec *ptr) {
  const TypeRec *t = ptr->base;
  if (t->code == TY_VOID || t->code == TY_FUNC) return 1;
  return sizeoftype(t);
}

// The leftmost operand down a spine of OP_ADD nodes.
static ExprNode *leftmost(ExprNode *n) {
  while (n->op == OP_ADD) n = n->left;
  return n;
}

// The value of such a leaf is a constant or an address offset, so a constant can be added to it in
// place. A leaf with LK_MEM stands for the contents of a place, where the same change would pick
// another place.
static bool isaddressleaf(const ExprNode *n) { return n->op == OP_LEAF && !(n->kind & LK_MEM); }

// ---------------------------------------------------------------- pointers

static ExprNode *pointerarith(ExprNode *n, TypeRec *tl, TypeRec *tr) {
  int op = n->op;
  if (tl->code == TY_PTR && tr->code == TY_PTR) {
    if (tl->base->code == TY_VOID) report("invalid void pointer");
    if (op != OP_SUB) {
      report("invalid pointer operation");
      n->type = tl;
      return n;
    }
    if (!typesequal(tl, tr)) report("invalid pointer types");
    // One far operand is enough to widen the difference from int to long.
    bool far = (tl->ptrmods & M_SPACE) == M_FAR || (tr->ptrmods & M_SPACE) == M_FAR;
    n->type = far ? ty_long() : ty_int();
    ExprNode *a = n->left, *b = n->right;
    ExprNode *r = n;
    if (a->op == OP_LEAF && b->op == OP_LEAF) {
      int ka = a->kind & (LK_MEM | LK_SYM), kb = b->kind & (LK_MEM | LK_SYM);
      if ((ka == LK_SYM && kb == LK_SYM && a->sym == b->sym) || (!ka && !kb && a->lit == b->lit)) {
        // Two addresses in one symbol differ by a constant even though the symbol's own address is
        // unknown. With 4-byte elements, &a[5] - &a[2] gives 20 - 8 = 12 bytes here, and the
        // division below makes it 3.
        r = mkconst(nullptr, (int32_t)((uint32_t)a->value - (uint32_t)b->value));
        r->type = n->type;
      }
    }
    uint32_t s = elementsize(tl);
    if (s > 1) {
      // The byte difference becomes an element count. Going through binary lets a constant
      // difference fold at once, and r must have its type by now because binary reads it.
      ExprNode *d = newnode(OP_DIV);
      d->left = r;
      d->right = mkconst(nullptr, (int32_t)s);
      return binary(d);
    }
    return r;
  }
  if (tr->code == TY_PTR) {
    // integer + pointer: the pointer goes left.
    if (op != OP_ADD) {
      report("invalid pointer operation");
      n->type = tr;
      return n;
    }
    // Only addition gets this far, so the swap keeps the value, and the code below can rely on the
    // pointer being on the left.
    ExprNode *x = n->left;
    n->left = n->right;
    n->right = x;
    TypeRec *t = tl;
    tl = tr;
    tr = t;
  }
  if (tl->base->code == TY_VOID) report("invalid void pointer");
  if (tr->code > CODE_INTEGRAL) report("invalid pointer operand");
  n->type = tl;
  if (op != OP_ADD && op != OP_SUB) report("invalid pointer operation");
  uint32_t s = elementsize(tl);
  ExprNode *i = n->right;
  if (isintconst(i)) {
    if (i->value == 0) {
      // p + 0 is replaced by p itself, yet it must not become assignable: the flag makes
      // lvaluecheck refuse it as a target.
      n->left->flags |= NF_NOTLV;
      return n->left;
    }
    // Scaling is done on unsigned values so that an overflow wraps. It changes the constant node
    // in place, so it must happen only once.
    i->value = (int32_t)((uint32_t)i->value * s);
    ExprNode *leaf = leftmost(n->left);
    if ((op == OP_ADD || op == OP_SUB) && isaddressleaf(leaf)) {
      // The constant vanishes into the address leaf, even below other additions: with 4-byte
      // elements, (&a + i) + 3 adds 12 to the leaf of &a, and (&a + i) - 3 adds the two's
      // complement of 12.
      uint32_t delta = op == OP_SUB ? 0u - (uint32_t)i->value : (uint32_t)i->value;
      leaf->value = (int32_t)((uint32_t)leaf->value + delta);
      ExprNode *l = n->left;
      l->type = tl;
      return l;
    }
    return n;
  }
  if (s > 1) {
    // A variable index is scaled by a multiplication built through binary, so the product may come
    // back in another form, such as a sum with a constant term.
    ExprNode *m = newnode(OP_MUL);
    m->left = i;
    m->right = mkconst(nullptr, (int32_t)s);
    n->right = binary(m);
  }
  // An added constant lands in the address: &a[i + 3] keeps only i.
  ExprNode *leaf = leftmost(n->left);
  ExprNode *r = n->right;
  // A retyped sum is left alone: cast may have narrowed it by changing only its type, and a
  // constant taken out of it would escape that cut.
  if (isaddressleaf(leaf) && (r->op == OP_ADD || r->op == OP_SUB) && isintconst(r->right) && !(r->flags & NF_RETYPED) &&
      !(leaf->sym && leaf->sym->cls == SC_ARG && isaggregate(leaf->sym->type->code))) {
    uint32_t c = (uint32_t)r->right->value;
    // The constant changes sign when just one of the two operators is a subtraction: p - (i - 3)
    // adds 3, while p + (i - 3) and p - (i + 3) subtract it.
    if ((r->op == OP_SUB) != (op == OP_SUB)) c = 0u - c;
    leaf->value = (int32_t)((uint32_t)leaf->value + c);
    n->right = r->left;
  }
  return n;
}

// ---------------------------------------------------------------- arithmetic

static ExprNode *foldreal(ExprNode *n, TypeRec *type) {
  ExprNode *a = n->left, *b = n->right;
  int op = n->op;
  if (op != OP_ADD && op != OP_SUB && op != OP_MUL && op != OP_DIV) {
    report("invalid floating point operation");
    return n;
  }
  bool ca = isrealconst(a) || isintconst(a), cb = isrealconst(b) || isintconst(b);
  if (ca && cb) {
    double x = constreal(a), y = constreal(b);
    if (op == OP_DIV && y == 0.0) {
      markzero(n, b, LK_ZDIV);
      return n;
    }
    double r = op == OP_ADD ? x + y : op == OP_SUB ? x - y : op == OP_MUL ? x * y : x / y;
    // The result gets a node of its own, so the operands give up their uses of the literals. The
    // test keeps a count from dropping below zero.
    if (a->lit && a->lit->uses) a->lit->uses--;
    if (b->lit && b->lit->uses) b->lit->uses--;
    return mkreal(nullptr, r, type);
  }
  // A zero divisor is marked even when the dividend is not constant.
  if (op == OP_DIV && cb && (isrealconst(b) ? realvalue(b) : (double)b->value) == 0.0) markzero(n, b, LK_ZDIV);
  return n;
}

// 32-bit arithmetic of the constant folds; false for a zero divisor.
bool foldvalue(int op, uint32_t x, uint32_t y, const TypeRec *type, bool leftunsigned, uint32_t *r) {
  // The result type decides how division works, but a right shift goes by the sign of the left
  // operand alone.
  bool uns = isunsigned(type);
  switch (op) {
    case OP_ADD: *r = x + y; return true;
    case OP_SUB: *r = x - y; return true;
    case OP_MUL: *r = x * y; return true;
    case OP_DIV: case OP_MOD:
      if (y == 0) return false;
      if (uns) *r = op == OP_DIV ? x / y : x % y;
      else if (x == 0x80000000u && y == 0xFFFFFFFFu) *r = op == OP_DIV ? x : 0;   // the quotient wraps
      else *r = (uint32_t)(op == OP_DIV ? (int32_t)x / (int32_t)y : (int32_t)x % (int32_t)y);
      return true;
    // Counts are taken modulo 32, which keeps the host shift defined: 1 << 33 gives 2.
    case OP_SHL: *r = x << (y % 32); return true;
    case OP_SHR: *r = leftunsigned ? x >> (y % 32) : (uint32_t)((int32_t)x >> (y % 32)); return true;
    case OP_AND: *r = x & y; return true;
    case OP_XOR: *r = x ^ y; return true;
    case OP_OR: *r = x | y; return true;
    default: *r = 0; return true;
  }
}

static ExprNode *foldint(ExprNode *n, TypeRec *type) {
  ExprNode *a = n->left, *b = n->right;
  int op = n->op;
  bool shift = op == OP_SHL || op == OP_SHR;
  fitconst(a, type);
  fitconst(b, shift ? ty_uchar() : type);
  uint32_t r;
  if (!foldvalue(op, (uint32_t)a->value, (uint32_t)b->value, type, isunsigned(a->type), &r)) {
    // foldvalue fails only for a division or remainder by zero, so anything but OP_DIV here is
    // OP_MOD.
    markzero(n, b, op == OP_DIV ? LK_ZDIV : LK_ZMOD);
    return n;
  }
  ExprNode *c = mkconst(nullptr, (int32_t)r);
  c->type = type;
  c->flags |= (a->flags | b->flags) & NF_KNOWN;
  fitconst(c, type);
  return c;
}

static ExprNode *arith(ExprNode *n, TypeRec *tl, TypeRec *tr) {
  if (ExprNode *r = pairrewrite(n)) return r;
  int op = n->op;
  TypeRec *type;
  if (op == OP_SHL || op == OP_SHR) {
    // A shift takes the promoted type of its left operand; the type of the count has no say.
    type = promote(tl, 0);
    if (tr->code > 79) report("invalid shift count type");
    ExprNode *c = n->right;
    if (isintconst(c)) {
      // This reports but does not stop the build: a constant shift is still folded, with its count
      // reduced by foldvalue.
      if (c->value < 0 || c->value >= 8 * (int32_t)sizeoftype(type)) report("W2shift count out of range");
    } else if (tr->code > 63) {
      n->right = convert(c, ty_int());
    }
  } else {
    TypeRec *pl = promote(tl, 0);
    // binary has already promoted tr, so only the left type needs it here.
    type = ranksabove(pl->code, tr->code) ? pl : tr;
  }
  n->type = type;
  if (ExprNode *r = commonfactor(n)) return r;
  if (ExprNode *r = sharedshift(n)) return r;
  if (isfloatcode(type->code)) {
    ExprNode *r = foldreal(n, type);
    if (r != n) return r;
  }
  // Operands are put in order before the constant tests, since constantright is chosen by looking
  // at the right operand only.
  swapoperands(n);
  if (isintconst(n->left) && isintconst(n->right)) return foldint(n, type);
  ExprNode *r = isintconst(n->right) ? constantright(n) : constantfree(n);
  // Each rewrite returns null when it does not apply, so the first that succeeds wins and changing
  // their order can change the resulting tree.
  if (!r) r = reassociate(n);
  if (!r) r = constantleft(n);
  if (!r) r = outward(n);
  if (r) return r;
  // The constant takes the floating type of its partner. A divisor already marked as zero is left
  // as it is.
  if (isfloatcode(n->left->type->code) && isintconst(n->right) && !(n->right->kind & LK_ZDIV))
    n->right = convert(n->right, n->left->type);
  if ((op == OP_DIV || op == OP_MOD) && isfloatcode(type->code)) parserun().expr.fdivmark = 1;
  return n;
}

// ---------------------------------------------------------------- entry

// a = b = 0 becomes (b = 0, a = 0): each store of the constant stands alone.
static ExprNode *splitzero(ExprNode *n) {
  if (n->op != OP_ASSIGN) return n;
  ExprNode *r = n->right;
  while (r->op == OP_COMMA) r = r->right;
  // Chains work because the inner assignment was split first: in a = b = c = 0 the right side is
  // (c = 0, b = 0), and following the commas finds b = 0. Only zero qualifies.
  if (r->op != OP_ASSIGN || !isintconst(r->right) || r->right->value != 0) return n;
  ExprNode *outer = newnode(OP_ASSIGN);
  outer->left = n->left;
  outer->right = mkconst(nullptr, 0);
  outer->right->type = n->left->type;
  outer->type = n->type;
  if (!parserun().opts.cp) {
    // Under a conditional operator the store may not be executed, so the known values are dropped
    // instead of gaining a new one.
    if (parserun().expr.ternarydepth > 0) clearknown();
    else recordvalue(outer, outer->right);
  }
  n->op = OP_COMMA;
  n->left = n->right;
  n->right = outer;
  return n;
}

static bool complementof(const ExprNode *x, const ExprNode *c) {
  return c->op == OP_COMPL && sametree(x, c->left, 1);
}

// Callers must use the returned node, which may be a constant, an operand or a rebuilt tree
// instead of n. Operands are replaced and changed in place along the way. A node lacking an
// operand comes back untouched.
ExprNode *binary(ExprNode *n) {
  if (!n || !n->left || !n->right) return n;
  int op = n->op;
  if (op == OP_ASSIGN || iscompound(op) || op == OP_POSTINC || op == OP_POSTDEC) return splitzero(assignment(n));
  n->left = operand(n->left);
  n->right = operand(n->right);
  // The types are read only after operand has run, since it may return a different node.
  TypeRec *tl = n->left->type, *tr = n->right->type;
  if (tl->code == TY_VOID || (tr->code == TY_VOID && op != OP_COND)) {
    report("illegal void operation");
  } else if (isaggregate(tl->code) || (isaggregate(tr->code) && op != OP_COND)) {
    report("incompatible struct/union operation");
    n->type = tl;
    return n;
  }
  if (tl->code == TY_ARRAY || tl->code == TY_FUNC) tl = decay(n->left);
  if (tr->code == TY_ARRAY || tr->code == TY_FUNC) tr = decay(n->right);
  if (isrelation(op)) return relational(n);
  tr = promote(tr, 0);
  if (op == OP_COND || op == OP_ANDAND || op == OP_OROR) return relational(n);
  // x & ~x is 0 and x | ~x has all bits set, whichever side holds the complement.
  if ((op == OP_AND || op == OP_OR) && (complementof(n->left, n->right) || complementof(n->right, n->left))) {
    const ExprNode *c = n->left->op == OP_COMPL ? n->left : n->right;
    ExprNode *k = mkconst(nullptr, op == OP_AND ? 0 : -1);
    k->type = promote(c->left->type, 0);
    return k;
  }
  ExprNode *r = tl->code == TY_PTR || tr->code == TY_PTR ? pointerarith(n, tl, tr) : arith(n, tl, tr);
  if (r == n) markops(n, 0);
  return r;
}
