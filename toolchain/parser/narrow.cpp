// Narrowing before output: the narrowest integral type a value is needed
// in travels down the tree, so that comparisons, constants, conversions
// and some shifts of memory variables are done in 8 or 16 bits.
#include <cstring>

#include "function.h"
#include "regs.h"
#include "stmt.h"
#include "parserun.h"

namespace {

// The type of a size class (high nibble of a code) and signedness.
TypeRec *classtype(int code, bool uns) {
  switch (code & 0xF0) {
    case 16: return uns ? ty_uchar() : ty_char();
    case 32: return uns ? ty_ushort() : ty_short();
    case 48: return uns ? ty_uint() : ty_int();
    case 64: return uns ? ty_ulong() : ty_long();
    default: return nullptr;
  }
}

// Pointers count as unsigned when a node is given a narrower type.
bool unsignedtype(const TypeRec *t) { return t->code == TY_PTR || isunsigned(t); }

void retype(ExprNode *n, int target) {
  // Call arguments carry this flag, which keeps their width whatever is wanted from above.
  if (n->flags & NF_RETYPED) return;
  bool uns = unsignedtype(n->type);
  // The promoted node is usually signed int, yet an unsigned char operand makes the 8-bit result
  // unsigned.
  if (target == TY_UCHAR && isbinaryop(n->op) && n->left && n->right &&
      (n->left->type->code == TY_UCHAR || n->right->type->code == TY_UCHAR))
    uns = true;
  if (TypeRec *t = classtype(target, uns)) n->type = t;
}

bool isvariable(const ExprNode *n) {
  return n->op == OP_LEAF && (n->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM);
}

bool inregister(const ExprNode *n) {
  if (!isvariable(n)) return false;
  const Symbol *s = n->sym;
  return s->cls == SC_REGISTER || s->cls == SC_REGARG || (s->cls == SC_ARG && (s->flags & AF_INREG));
}

// The part of a memory variable at offset k, of the size class of code and
// the variable's signedness.
ExprNode *part(ExprNode *v, int k, int code) {
  // Changes the leaf in place, so the caller must no longer need the whole variable. Offsets count
  // from the most significant byte: in a 4-byte variable the low byte is at 3 and the low half at
  // 2.
  v->value += k;
  v->type = classtype(code, isunsigned(v->type));
  return v;
}

ExprNode *nar(ExprNode *n, int target);

// Replaces a constant shift of a memory variable by a load of just the bytes wanted, or shifts a
// narrower part. Returning a node other than n means that the shift itself is gone.
ExprNode *shift(ExprNode *n, int target) {
  ExprNode *l = n->left;
  // Looks through a widening that keeps the signedness, so that the variable's real size decides
  // the case below.
  if (l->op == OP_CONV && l->left->op == OP_LEAF && l->type == n->type &&
      isunsigned(l->type) == isunsigned(l->left->type) && sizeoftype(l->left->type) <= sizeoftype(l->type))
    l = n->left = l->left;
  if (!isvariable(l) || l->sym->cls == SC_REGISTER || l->sym->cls == SC_REGARG) return n;
  int vc = l->type->code, count = n->right->value;
  bool right = n->op == OP_SHR;
  if (target <= TY_USHORT && vc >= TY_INT && vc <= TY_ULONG) {
    // The number of bytes wanted, 1 or 2.
    int s = target < TY_SHORT ? 1 : 2;
    // With 0x11223344 in memory, the low byte of the value shifted right by 8 is 0x33, at offset
    // 2.
    if (count == 8 && right && s == 1) return part(l, 3 - s, target);
    if (count == 8 && !right) {
      // Only the low 16 bits can reach a result of at most 16 bits. The half is made unsigned
      // whatever the variable's sign.
      part(l, 2, TY_USHORT)->type = ty_ushort();
      retype(n, target);
      return n;
    }
    // For 0x11223344 the result is 0x1122: one byte is taken at offset 1, two bytes at offset 0.
    if (count == 16 && right) return part(l, 2 - s, target);
    // Only the top byte is left, so it is loaded as a byte even when 16 bits are wanted; its
    // signedness follows the variable.
    if (count == 24 && right) return part(l, 0, TY_CHAR);
    // The high half already accounts for 16 places: a shift by 20 becomes a shift of that half by
    // 4.
    if (count > 16 && right) {
      part(l, 0, TY_SHORT);
      n->right->value -= 16;
      retype(n, target);
    }
    return n;
  }
  if (target <= TY_UCHAR && (vc == TY_SHORT || vc == TY_USHORT) && right && count == 8) {
    // The high byte of a 16-bit variable is at the variable's own offset, so only the type
    // changes.
    l->type = target == TY_UCHAR || isunsigned(l->type) ? ty_uchar() : ty_char();
    return l;
  }
  return n;
}

// A call of an inline function left in the tree: strlen of a string
// literal is its length; any other with a recorded body was not expanded.
ExprNode *inlinecall(ExprNode *n) {
  const Symbol *f = n->left->sym;
  const ExprNode *a = n->right;
  while (a && a->op == OP_CONV) a = a->left;
  if (namelen(f) == 6 && memcmp(namechars(f), "strlen", 6) == 0 && a && a->op == OP_LEAF && (a->kind & LK_LIT) &&
      a->value >= 0 && a->lit->length >= (uint32_t)a->value && a->type->code == TY_PTR && a->type->base->code < TY_SHORT) {
    Literal *l = a->lit;
    const void *zero = memchr(l->bytes + a->value, 0, l->length - (size_t)a->value);
    // The leaf's value is an offset into the literal: "hello" + 2 gives 3. Without a zero byte the
    // count runs to the literal's end.
    int32_t length = zero ? (int32_t)((const uint8_t *)zero - l->bytes - a->value) : (int32_t)(l->length - a->value);
    // The constant no longer refers to the literal, so one use is given back; a count of 0 stays.
    if (l->uses) l->uses--;
    TypeRec *t = n->type;
    mkconst(n, length)->type = t;
    return n;
  }
  if (f->extra) report("invalid inline function usage");
  return n;
}

// Narrows a tree from the top down. Target is the type code wanted by the parent, and 0 means no
// narrower type is wanted. The node returned may differ from n, so callers must store it back in
// the link they came from.
ExprNode *nar(ExprNode *n, int target) {
  if (!n) return n;
  int code = n->type ? n->type->code : 0;
  switch (n->op) {
    case OP_LEAF:
      if (n->kind & (LK_ZDIV | LK_ZMOD)) {
        // The message should point at the division, not at the token now being read; the position
        // is restored afterwards.
        const LexToken *was = parserun().diag.cur;
        parserun().diag.cur = n->pos;
        report(n->kind & LK_ZDIV ? "zero divide" : "zero modulus");
        parserun().diag.cur = was;
      } else if ((n->kind & LK_SYM) && n->sym && addrtemp(n->sym)) {
        return route_addrtemp(n);
      } else if (target && isintconst(n) && code > target) {
        retype(n, target);
      }
      return n;
    case OP_LT: case OP_GE: case OP_GT: case OP_LE: case OP_EQ: case OP_NE: case OP_ANDAND: case OP_OROR:
      if (target) retype(n, target);
      // A comparison's operands do not depend on the width wanted of its result, so each side
      // starts again from its own type if that is below int.
      n->left = nar(n->left, n->left->type->code < TY_INT ? n->left->type->code : 0);
      n->right = nar(n->right, n->right->type->code < TY_INT ? n->right->type->code : 0);
      return n;
    case OP_CONV: {
      if (target && target < code && code <= TY_ULONG) retype(n, target);
      // Read again because the conversion may just have been narrowed, and the operand should
      // follow its new type.
      code = n->type->code;
      n->left = nar(n->left, code < TY_INT ? code : 0);
      ExprNode *o = n->left;
      int oc = o->type->code;
      if (isbitfieldtype(o->type) || isfloatcode(oc) || oc == TY_PTR || code > TY_ULONG) return n;
      if (isintconst(o)) {
        o->type = n->type;
      } else if ((oc & 0xF0) == (code & 0xF0) && !inregister(o) && o->op != OP_DEREF && o->op != OP_SHR &&
                 o->op != OP_DIV && o->op != OP_MOD && o->op != OP_SHRASG && o->op != OP_DIVASG &&
                 o->op != OP_MODASG) {
        // Operators whose signedness decides the result keep their own type:
        // a promoted division into an unsigned field divides signed ints.
        o->type = n->type;
      }
      return n;
    }
    case OP_SHL: case OP_SHR:
      if (target && isintconst(n->right)) {
        // Must come before the operands are visited, since it may replace the whole shift by part
        // of the variable.
        ExprNode *r = shift(n, target);
        if (r != n) return r;
      }
      n->left = nar(n->left, 0);
      n->right = nar(n->right, 0);
      return n;
    case OP_CALL: {
      // Arguments are chained through the right links of OP_ARG nodes, and the last may stand
      // there without one. Each is flagged before it is visited, so that it keeps its type.
      for (ExprNode **slot = &n->right; *slot;) {
        ExprNode *a = *slot;
        if (a->op == OP_ARG) {
          a->left->flags |= NF_RETYPED;
          a->left = nar(a->left, 0);
          slot = &a->right;
        } else {
          a->flags |= NF_RETYPED;
          *slot = nar(a, 0);
          break;
        }
      }
      // An inline callee is handled last, once its arguments are in final form.
      if (!(n->left->op == OP_LEAF && (n->left->kind & LK_SYM) && (n->left->sym->mods & M_INLINE))) {
        n->left = nar(n->left, 0);
        return n;
      }
      return inlinecall(n);
    }
    case OP_PREFIX:
      // The statements in front are finished before the value that follows them.
      for (Stmt *x = n->stmts; x; x = x->next) finish_stmt(x);
      n->right = nar(n->right, target);
      return n;
    case OP_ADDR:
      return n;
    default:
      // The wanted width is not passed through other operators; their operands start again with no
      // target.
      n->left = nar(n->left, 0);
      if (n->op == OP_COND) n->mid = nar(n->mid, 0);
      if (n->right && (isbinaryop(n->op) || n->op == OP_COMMA || n->op == OP_COND || n->op == OP_POSTINC ||
                       n->op == OP_POSTDEC))
        n->right = nar(n->right, 0);
      return n;
  }
}

}  // namespace

ExprNode *narrow(ExprNode *e, const TypeRec *target) { return nar(e, target ? target->code : 0); }
