// The assignment builder: target checks, stamps, x = x op y into x op= y,
// pointer steps, bit-field stores, and compound assignments with constant
// or identical right operands rewritten into cheaper forms.
#include "expr.h"
#include "parserun.h"

static bool commutative(int op) {
  return op == OP_ADD || op == OP_MUL || op == OP_AND || op == OP_XOR || op == OP_OR;
}
static bool rewritable(int op) {
  return commutative(op) || op == OP_SUB || op == OP_DIV || op == OP_MOD || op == OP_SHL || op == OP_SHR;
}

// The bits a bit-field of the type holds.
static uint32_t fieldmask(const TypeRec *t) {
  int w = t->bitwidth;
  return w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1;
}

// A bit-field store needs no mask that the field applies anyway:
// x.f = (char)(y & 0xFF) for an 8-bit field stores y.
static void dropstoremask(ExprNode *n) {
  uint32_t m = fieldmask(n->left->type);
  ExprNode *r = n->right;
  if (r->op == OP_LEAF) return;
  while (r->op == OP_CONV) {
    uint32_t size = sizeoftype(r->type);
    if (size < 4 && (m >> (8 * size)) != 0) return;
    r = r->left;
  }
  if (r->op == OP_AND && isintconst(r->right) && ((uint32_t)r->right->value & m) == m) n->right = r->left;
}

static ExprNode *lvaluecheck(ExprNode *l) {
  if (l->flags & NF_NOTLV) {
    report("invalid lvalue");
  } else if (l->op == OP_LEAF) {
    if (l->kind & LK_INIT) return l;
    if (!(l->kind & LK_MEM) || (l->flags & NF_RETYPED)) report("invalid lvalue");
    else if ((l->kind & LK_SYM) && (l->sym->mods & M_CONST)) report("const assignment");
  } else if (l->op != OP_DEREF) {
    report("invalid lvalue");
  } else if (l->left->type->code == TY_PTR && (l->left->type->ptrmods & M_CONST)) {
    report("const assignment");
  }
  return l;
}

// A structure or union with a const member at any depth (in a member
// structure, in an array's elements) is no modifiable lvalue: assigning it
// whole would write the const member.
static bool hasconstmember(const TypeRec *t) {
  while (t->code == TY_ARRAY) t = t->base;
  if (!isaggregate(t->code)) return false;
  for (const Symbol *m = t->members; m; m = m->next)
    if ((m->mods & M_CONST) || hasconstmember(m->type)) return true;
  return false;
}

// The target itself is const (lvaluecheck reports it).
static bool constobject(const ExprNode *l) {
  if (l->op == OP_LEAF) return (l->kind & LK_SYM) && (l->sym->mods & M_CONST);
  return l->op == OP_DEREF && l->left->type->code == TY_PTR && (l->left->type->ptrmods & M_CONST);
}

// An assignment that does nothing leaves its target.
static ExprNode *itself(ExprNode *l, ExprNode *) { return l; }

static ExprNode *toassign(ExprNode *n, int32_t value) {
  n->op = OP_ASSIGN;
  ExprNode *k = mkconst(nullptr, value);
  k->type = n->type;
  n->right = k;
  return n;
}

// A volatile target: each of its reads and writes is made as written.
static bool volatileplace(const ExprNode *l) {
  if (l->op == OP_LEAF) return (l->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM) && (l->sym->mods & M_VOLATILE);
  if (l->op != OP_DEREF) return false;
  return (l->flags & NF_VOLATILE) || (l->left->type->code == TY_PTR && (l->left->type->ptrmods & M_VOLATILE));
}

// Step 16: an integer constant right operand.
static ExprNode *constantright(ExprNode *n, int op) {
  ExprNode *l = n->left, *r = n->right;
  int32_t v = r->value;
  // `v ^= 0` still reads and writes v, and `v *= 0` reads it.
  if ((v == 0 || v == 1 || v == -1) && volatileplace(l)) return n;
  if (v == 0) {
    switch (op) {
      case OP_ADDASG: case OP_SUBASG: case OP_SHLASG: case OP_SHRASG: case OP_XORASG: case OP_ORASG:
        return itself(l, n);
      case OP_MULASG: case OP_ANDASG: return toassign(n, 0);
      case OP_DIVASG: markzero(n, r, LK_ZDIV); return n;
      case OP_MODASG: markzero(n, r, LK_ZMOD); return n;
      default: return n;
    }
  }
  if (v == 1) {
    if (op == OP_MULASG || op == OP_DIVASG) return itself(l, n);
    if (op == OP_MODASG) return toassign(n, 0);
    return n;
  }
  if (v == -1) {
    // x / -1 is -x only where C divides signed: not by 4294967295u.
    if (op == OP_MULASG || (op == OP_DIVASG && !isunsigned(n->type) && !unsignedafterpromotion(r->type))) {
      ExprNode *neg = newnode(OP_NEG);
      neg->left = l;
      neg->type = n->type;
      n->op = OP_ASSIGN;
      n->right = neg;
      return n;
    }
    if (op == OP_ANDASG) return itself(l, n);
    if (op == OP_ORASG) return toassign(n, -1);
    return n;
  }
  if (l->type->code <= CODE_INTEGRAL && v > 0 && ((uint32_t)v & ((uint32_t)v - 1)) == 0) {
    int shift = 0;
    while ((1u << shift) != (uint32_t)v) shift++;
    if (op == OP_MULASG) {
      n->op = OP_SHLASG;
      r->value = shift;
    } else if (op == OP_DIVASG && isunsigned(n->type)) {
      n->op = OP_SHRASG;
      r->value = shift;
    } else if (op == OP_MODASG && isunsigned(n->type)) {
      n->op = OP_ANDASG;
      r->value = v - 1;
    }
  }
  return n;
}

// Step 17: the right operand is the target itself.
static ExprNode *sameright(ExprNode *n, int op) {
  ExprNode *l = n->left;
  switch (op) {
    case OP_ADDASG:
      if (l->type->code <= CODE_INTEGRAL) {
        n->op = OP_SHLASG;
        n->right = mkconst(nullptr, 1);
      }
      return n;
    case OP_SUBASG: case OP_MODASG: case OP_XORASG: return toassign(n, 0);
    case OP_DIVASG: return toassign(n, 1);
    case OP_ANDASG: case OP_ORASG: case OP_ASSIGN: return convert(l, n->type);
    default: return n;
  }
}

// True when storing an operation's result of type t into a target of type
// to gives what the compound assignment gives: a cast may have cut the
// operation to a narrower type ((unsigned char)(x - 1) into an int x).
static bool keepsvalue(const TypeRec *t, const TypeRec *to) {
  if (typesequal(t, to)) return true;
  return t->code <= CODE_INTEGRAL && to->code <= CODE_INTEGRAL && sizeoftype(t) >= sizeoftype(to);
}

// The operations whose low bits depend on the bits above a field's width:
// a signed field must read its value (sign spread) before them.
static bool needsvalue(int op) {
  return op == OP_DIVASG || op == OP_MODASG || op == OP_SHRASG || op == OP_DIV || op == OP_MOD || op == OP_SHR;
}

ExprNode *assignment(ExprNode *n) {
  ExprNode *l = n->left;
  if (!l || !n->right) return n;
  // f /= v on a signed field is f = f / v: the field's own store keeps the
  // bits of the quotient of its value.
  if (issignedfield(l->type) && needsvalue(n->op) && sametree(l, l, 1)) {
    ExprNode *x = binary(mknode(n->op - 0x10, copytree(l), n->right));
    n->op = OP_ASSIGN;
    n->right = x;
  }
  int op = n->op == OP_POSTINC ? (int)OP_ADDASG : n->op == OP_POSTDEC ? (int)OP_SUBASG : (int)n->op;
  if (l->op == OP_LEAF && (l->kind & LK_SYM)) {
    Symbol *s = l->sym;
    s->prevsetstamp = s->setstamp;
    s->setstamp = parserun().expr.stamp++;
    s->flags |= 0x4000;
  }
  ExprNode *r = n->right = operand(n->right);
  if (!parserun().opts.cp) {
    if (parserun().expr.ternarydepth > 0) clearknown();
    else if (l->type->code == TY_STRUCT) forgetaggr(l);
    else recordvalue(n, r);
  }
  if (parserun().opts.warnlevel) checkrange(op, l->type, r);
  bool rewritten = false;
  if (op == OP_ASSIGN) {
    ExprNode *x = r->op == OP_CONV && typesequal(r->type, l->type) ? r->left : r;
    if (isbinaryop(x->op) && rewritable(x->op) && keepsvalue(x->type, l->type) &&
        !(issignedfield(l->type) && needsvalue(x->op))) {
      ExprNode *other = nullptr;
      if (sametree(x->left, l, 0)) other = x->right;
      else if (commutative(x->op) && sametree(x->right, l, 0)) other = x->left;
      if (other) {
        op = (x->op & 0xDF) | 0x10;
        n->op = (uint8_t)op;
        r = n->right = other;
        rewritten = true;
      }
    }
  }
  if (op == OP_SHLASG || op == OP_SHRASG) {
    if (r->type->code >= 80) report("invalid shift count type");
    else if (r->type->code >= 64) r = n->right = convert(r, ty_int());
  }
  if (n->op == OP_ASSIGN && isbitfieldtype(l->type)) dropstoremask(n);
  r = n->right;
  n->type = l->type;
  if ((n->op == OP_POSTINC || n->op == OP_POSTDEC) && isbitfieldtype(l->type)) {
    TypeRec *const byfield[] = {ty_uchar(), ty_ushort(), ty_uint(), ty_ulong()};
    int c = l->type->code;
    n->type = byfield[c == TY_BF8 ? 0 : c == TY_BF16 ? 1 : c == TY_BF32 ? 2 : 3];
  }
  // C divides the promoted values: a target narrower than 32 bits divides
  // as an int, or as an unsigned int by an unsigned int divisor (a short
  // -100 is 4294967196 there). The node then carries the type it divides
  // in, and its value is cut back to the target's type. Left alone: an
  // unsigned target over an unsigned or positive divisor, and a signed one
  // over a signed constant other than -1, whose quotients fit the target.
  TypeRec *divides = nullptr;
  if ((op == OP_DIVASG || op == OP_MODASG) && l->type->code <= CODE_INTEGRAL && r->type->code <= CODE_INTEGRAL &&
      widthof(l->type) < 32) {
    bool fits = isunsigned(l->type) ? isunsigned(r->type) || (isintconst(r) && r->value >= 0)
                                    : isintconst(r) && !isunsigned(r->type) && r->value != -1 && r->value != 0;
    if (!fits) divides = unsignedafterpromotion(r->type) ? ty_uint() : ty_int();
  }
  bool promoted = divides != nullptr;
  if (promoted) {
    // The divisor too is of that type: (signed char)-7 is the int -7.
    n->type = divides;
    r = n->right = convert(r, divides);
  }
  int lc = l->type->code;
  if (lc == TY_ARRAY || lc == TY_FUNC || lc == TY_VOID) report("invalid assignment type");
  lvaluecheck(l);
  if (isaggregate(lc)) {
    if (!l->type->members) report("incomplete type for assignment");
    else if (!typesequal(l->type, r->type)) report("incompatible types in struct/union assignment");
    else if (op != OP_ASSIGN) report("invalid struct/union operation");
    else if (!(l->op == OP_LEAF && (l->kind & LK_INIT)) && !constobject(l) && hasconstmember(l->type))
      report("const assignment");
    return n;
  }
  if (r->type->code == TY_ARRAY || r->type->code == TY_FUNC) decay(r);
  ExprNode *result = n;
  if (lc == TY_PTR) {
    if (op == OP_ASSIGN) {
      if (!(isintconst(r) && r->value == 0) && !assignable(l->type, r->type)) report("incompatible pointer types");
    } else if (op == OP_ADDASG || op == OP_SUBASG) {
      if (r->type->code <= CODE_INTEGRAL) {
        if (isintconst(r) && r->value == 0) {
          result = itself(l, n);
        } else if (!rewritten) {
          const TypeRec *t = l->type->base;
          uint32_t size = t->code == TY_VOID || t->code == TY_FUNC ? 1 : sizeoftype(t);
          if (isintconst(r)) {
            r->value = (int32_t)((uint32_t)r->value * size);
          } else if (size > 1) {
            ExprNode *m = newnode(OP_MUL);
            m->left = r;
            m->right = mkconst(nullptr, (int32_t)size);
            n->right = binary(m);
          }
        }
      } else {
        report("incompatible pointer operand");
      }
    } else {
      report("incompatible pointer operation");
    }
    markops(result, 0);
    return result;
  }
  int rc = r->type->code;
  if (rc == TY_PTR) report("incompatible pointer assignment");
  else if (isaggregate(rc)) report("incompatible struct/union assignment");
  else if (rc == TY_VOID) report("illegal void usage");
  if ((isfloatcode(lc) || isfloatcode(rc)) && op != OP_ASSIGN) {
    if (op != OP_ADDASG && op != OP_SUBASG && op != OP_MULASG && op != OP_DIVASG)
      report("invalid floating point operation");
    else if (op == OP_DIVASG && isrealconst(r) && realvalue(r) == 0.0)
      markzero(n, r, LK_ZDIV);
  }
  if (isintconst(r)) result = constantright(n, op);
  else if (sametree(r, l, 1)) result = sameright(n, op);
  if (result->op != OP_LEAF && result->right && !isfloatcode(lc) && isrealconst(result->right)) {
    ExprNode *c = newnode(OP_CONV);
    c->type = l->type;
    c->left = result->right;
    result->right = cast(c);
  }
  markops(result, 0);
  if (promoted && result == n) result = convert(n, l->type);
  return result;
}
