// Casts and conversions: the one place every change of type passes, and
// the range warnings of stores into narrower types.
#include <cmath>

#include "expr.h"
#include "parserun.h"

// The value of an integer constant as a real, by its type's signedness.
double intasreal(const ExprNode *e) {
  // Signed fields share codes with the unsigned ones below, so they must leave before the switch
  // cuts off their sign.
  if (issignedfield(e->type)) return (double)e->value;
  switch (e->type->code) {
    // The value is held as a signed 32-bit number, so it is cut to the type's width first: -1
    // becomes 255.0 as an unsigned char and 4294967295.0 as an unsigned int.
    case TY_UCHAR: case TY_BF8: return (double)(uint8_t)e->value;
    case TY_USHORT: case TY_BF16: return (double)(uint16_t)e->value;
    case TY_UINT: case TY_BF32: case TY_ULONG: case 67: return (double)(uint32_t)e->value;
    default: return (double)e->value;
  }
}

// A real constant as a 32-bit integer, defined for every value: positive
// values go through 64 bits (from 2^63 on, all ones), negative ones are
// cut toward zero (below -2^31, the most negative int), NaN gives 0.
static uint32_t realasint(double x) {
  // NaN fails every comparison below and would reach the final conversion, which is undefined for
  // it.
  if (std::isnan(x)) return 0;
  if (x > 0) {
    if (x >= 9223372036854775808.0) return 0xFFFFFFFFu;
    // Going through 64 bits keeps the low 32 bits of large values: 4294967297.0 gives 1.
    return (uint32_t)(uint64_t)(int64_t)x;
  }
  if (x < -2147483648.0) return 0x80000000u;
  return (uint32_t)(int32_t)x;
}

// A pointer with no stated space counts as near, so the two compare equal in cast.
static uint16_t pointerspace(const TypeRec *t) {
  uint16_t s = t->ptrmods & M_SPACE;
  return s ? s : (uint16_t)M_NEAR;
}

// The type changes without a conversion node. The flag records this: lvaluecheck then refuses a
// leaf as a target, and pointerarith leaves a sum whole.
static ExprNode *retype(ExprNode *e, TypeRec *t) {
  e->type = t;
  e->flags |= NF_RETYPED;
  return e;
}

// Returns the operand itself when the conversion can be absorbed into it, and n when a conversion
// node has to stay. Several errors are reported without replacing the node, so callers still get a
// tree.
ExprNode *cast(ExprNode *n) {
  TypeRec *t = n->type;
  ExprNode *e = n->left = operand(n->left);
  int tc = t->code;
  if ((e->type->code == TY_ARRAY || e->type->code == TY_FUNC) && (tc == TY_PTR || tc <= TY_ULONG)) decay(e);
  int ec = e->type->code;

  if (tc == TY_FLOAT || tc == TY_DOUBLE) {
    if (ec > TY_DOUBLE) {
      report("invalid cast operand");
    } else if (isrealconst(e)) {
      e->type = t;
      return e;
    } else if (isintconst(e)) {
      // The zero-divisor mark and its position are saved before mkreal reworks the node, then put
      // back, so the mark outlives the change to a real.
      uint8_t mark = e->kind & LK_ZDIV;
      const LexToken *pos = e->pos;
      ExprNode *r = mkreal(e, intasreal(e), t);
      r->kind |= mark;
      r->pos = pos;
      return r;
    }
    return n;
  }
  if (isaggregate(tc) || tc == TY_ARRAY || tc == TY_FUNC) {
    report("invalid cast type");
    return n;
  }
  if (tc == TY_ENUM) {
    // From here on an enum is handled as its underlying type, also in the node that may be
    // returned.
    t = n->type = (TypeRec *)underlying(t);
    tc = t->code;
  }
  if (tc == TY_VOID) {
    if (ec == TY_VOID) return retype(e, t);
    return n;
  }
  if (tc == TY_PTR) {
    if (ec <= CODE_INTEGRAL) {
      if (isintconst(e)) return retype(e, t);
      return n;
    }
    if (ec != TY_PTR) {
      report("invalid pointer cast operand");
      return n;
    }
    uint16_t s = pointerspace(e->type), d = pointerspace(t);
    if ((e->type->ptrmods ^ t->ptrmods) & M_CONST) return n;
    bool address = e->op == OP_LEAF && !(e->kind & LK_MEM);
    if (s == d || (s == M_TINY && d == M_NEAR && address)) return retype(e, t);
    // Spaces are compared by their numeric codes, the smaller counting as the narrower.
    if (d < s) {
      if (!parserun().opts.np) report("invalid narrow pointer cast");
      else if (e->op == OP_LEAF && !(e->kind & (LK_MEM | LK_SYM))) return retype(e, t);
    }
    return n;
  }
  // Integral targets.
  if (ec == TY_PTR) {
    if (!parserun().opts.np && sizeoftype(t) < sizeoftype(e->type)) report("invalid narrow pointer cast");
  } else if (ec > TY_DOUBLE) {
    report("invalid cast operand");
    return n;
  }
  if (isrealconst(e)) {
    double x = realvalue(e);
    if (parserun().opts.warnlevel && (x >= 4294967296.0 || x < -2147483648.0)) report("W1float value too large for integer cast");
    // The literal must be released before mkconst turns this same node into an integer.
    if (e->lit && e->lit->uses) e->lit->uses--;
    mkconst(e, (int32_t)realasint(x));
    e->type = t;
    return e;
  }
  if (isintconst(e)) {
    // The value is fitted while the node still has its old type; only then is the type replaced.
    fitconst(e, t);
    e->type = t;
    return e;
  }
  if (tc == TY_UCHAR && e->op == OP_AND && isintconst(e->right)) {
    // Only the low eight bits survive the cast: a mask of 0x1FF becomes 0xFF, and 0x100 becomes 0,
    // which makes the whole result the constant 0.
    e->right->value &= 0xFF;
    if (e->right->value == 0) {
      ExprNode *z = mkconst(nullptr, 0);
      z->type = t;
      return retype(z, t);
    }
    return n;
  }
  // Right shift, division and remainder are kept out because their low bits depend on high bits of
  // the operands: 0x100 / 2 is 0x80, but cutting 0x100 to a byte first gives 0.
  bool pushable = e->op != OP_LEAF && (e->op & 0x60) && e->op != OP_DEREF && e->op != OP_SHR && e->op != OP_DIV &&
                  e->op != OP_MOD && e->op != OP_ASSIGN && !iscompound(e->op);
  if (typesequal(e->type, t) || pushable) {
    int xc = e->type->code;
    bool bitfield = xc == TY_BF8 || xc == TY_BF16 || xc == TY_BF32;
    if ((tc <= xc || bitfield) && !isfloatcode(xc)) return retype(e, t);
  }
  return n;
}

void checkrange(int op, const TypeRec *type, ExprNode *e) {
  const TypeRec *t = underlying(type);
  if (isintconst(e) && !isfloatcode(t->code)) {
    bool bitfield = t->code == TY_BF8 || t->code == TY_BF16 || t->code == TY_BF32;
    int w = bitfield ? t->bitwidth : 8 * (int)sizeoftype(t);
    uint32_t v = (uint32_t)e->value;
    if (!isunsigned(t)) {
      // One bit goes to the sign, and complementing a negative value lets one shift test both
      // ends. For a signed char, -128 becomes 127 and fits in 7 bits, while -129 becomes 128 and
      // is reported.
      w--;
      if (!isunsigned(e->type) && e->value < 0) v = ~v;
    }
    // The test for w below 32 also avoids a shift by the full width, which C++ leaves undefined.
    if (w < 32 && (w < 0 || (v >> w) != 0)) report("W2value out of range");
    return;
  }
  if (e->type->code == TY_ARRAY || e->type->code == TY_FUNC) decay(e);
  // In a pointer step the right operand is a count, so its size says nothing about truncation.
  if (t->code == TY_PTR && e->type->code != TY_PTR && iscompound(op)) return;
  uint32_t st = sizeoftype(t), se = sizeoftype(e->type);
  // Floating sizes count double, so storing a 4-byte float into a 4-byte integer is reported
  // although the sizes match.
  if (isfloatcode(t->code)) st *= 2;
  if (isfloatcode(e->type->code)) se *= 2;
  if (se > st) report("W1truncating assignment");
}
