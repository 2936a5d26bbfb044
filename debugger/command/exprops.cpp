// The evaluator's operators: prefix and binary operators, pointer rules, the
// conversions between integers and doubles, and assignment to target
// memory, registers, counters and user variables.
#include <cmath>
#include <cstring>

#include "command/engine.h"
#include "command/expr.h"
#include "command/notify.h"
#include "command/runstate.h"
#include "model/target.h"
#include "model/values.h"

// An enumeration counts as the integer type the compiler gave it: int for
// one of 1 or 2 bytes (promoted), and one of 4 bytes whose values are none
// negative is unsigned, as the program computes with it.
static uint32_t optype(const ValueNode *node) {
  uint32_t type = node->type;
  if (isderived(type) || basecode(type) < 74 || basecode(type) > 78) return type;
  if (basecode(type) == DT_TC_LONGENUM) return enumissigned(type, node->deriv) ? DT_TC_LONG : DT_TC_ULONG;
  return DT_TC_INT;
}

// The registers, the counters, user variables and engine symbols are the
// debugger's own values, not the program's: in arithmetic they count as int
// (signed 32 bits), as command files have always compared and shifted them.
static bool debuggervalue(const ValueNode *node) {
  switch (node->storage) {
    case VS_REGISTER: case VS_COUNTER: case VS_USERVAR: case VS_ENGSYM: return true;
    default: return false;
  }
}

// C's integer promotions on the 32-bit target: everything narrower than int
// (the char and short types, _Bool, bit fields, enumerations) becomes int;
// an unsigned bit field of the full 32 bits stays unsigned. The argument is
// an integer (or enumeration) node; the answer is one of int, unsigned int,
// long, unsigned long.
uint32_t promotedtype(const ValueNode *node) {
  if (debuggervalue(node)) return DT_TC_INT;
  unsigned code = basecode(node->type);
  if (code >= 74 && code <= 78) code = optype(node);
  switch (code) {
    case DT_TC_UINT: case DT_TC_LONG: case DT_TC_ULONG: return code;
    case DT_TC_INTBITS: case DT_TC_LONGBITS: {
      uint32_t w = node->deriv ? (uint32_t)node->deriv[0] : 0;
      if (dt_bitwidth(w) >= 32 && !dt_bitsigned(w)) return code == DT_TC_INTBITS ? DT_TC_UINT : DT_TC_ULONG;
      return DT_TC_INT;
    }
    default: return DT_TC_INT;
  }
}

static bool isunsignedcode(uint32_t code) { return code == DT_TC_UINT || code == DT_TC_ULONG; }

// The usual arithmetic conversions of two promoted types: unsigned wins at
// equal rank, and long, no wider than unsigned int here, gives unsigned long
// beside it.
uint32_t commontype(uint32_t a, uint32_t b) {
  if (a == DT_TC_ULONG || b == DT_TC_ULONG) return DT_TC_ULONG;
  if ((a == DT_TC_LONG && b == DT_TC_UINT) || (a == DT_TC_UINT && b == DT_TC_LONG)) return DT_TC_ULONG;
  if (a == DT_TC_LONG || b == DT_TC_LONG) return DT_TC_LONG;
  if (a == DT_TC_UINT || b == DT_TC_UINT) return DT_TC_UINT;
  return DT_TC_INT;
}

// An integer node's value as a double, by its promoted type's signedness.
static double intdouble(const ValueNode *node) {
  return isunsignedcode(promotedtype(node)) ? (double)node->value.u : (double)node->value.l;
}

// The node becomes a computed value of the integer type code.
static void settype(ValueNode *node, uint32_t code) {
  if (node->type != code) {
    releasederiv(node);
    node->type = code;
  }
}

int32_t truncdouble(double d) {
  return std::isnan(d) ? 0 : d >= 2147483648.0 ? INT32_MAX : d < -2147483648.0 ? INT32_MIN : (int32_t)d;
}

static void makevalue(ValueNode *node) { node->storage = VS_VALUE; }

void applyprefix(int op, ValueNode *node) {
  node->count = 0;
  uint32_t type = optype(node);
  switch (op) {
    case T_NOT:
      // C's ! of a pointer: 1 for a null one.
      if (isptrop(type)) {
        bool zero = topstep(type) == 3 ? node->address == 0 : node->value.u == 0;
        releasederiv(node);
        node->type = DT_TC_INT;
        node->value.d = 0;
        node->value.l = zero;
        break;
      }
      [[fallthrough]];
    case T_TILDE:
      if (!isinteger(type)) return seterror(XE_TYPE);
      settype(node, op == T_NOT ? (uint32_t)DT_TC_INT : promotedtype(node));
      node->value.l = op == T_NOT ? !node->value.l : ~node->value.l;
      break;
    case T_MINUS:
    case T_PLUS:
      if (!isarith(type)) return seterror(XE_TYPE);
      if (!isfloating(type)) settype(node, promotedtype(node));
      if (op == T_MINUS) {
        if (isfloating(type)) node->value.d = -node->value.d;
        else node->value.u = 0u - node->value.u;
      }
      break;
    case T_HASH:
      break;
    case T_MUL:
      if (topstep(node->type) != 1) return seterror(XE_TYPE);
      node->address = node->value.u;
      node->ptrclass = node->ptrclass < 0 && node->deriv ? (int16_t)node->deriv[0] : 0;
      droplevel(node);
      node->storage = VS_MEMORY;
      fetchvalue(node);
      return;
    case T_AND: {
      // A function stands for its address already: &f is f.
      if (node->storage == 0 && topstep(node->type) == 1 && dt_step(node->type, 1) == DT_DERIV_FUNC) return;
      static const uint8_t noaddr[] = {0, 4, 5, 7, 12, 13, 15, 22, 23, 24, 25, VS_USERVAR, VS_ENGSYM};
      if (memchr(noaddr, node->storage, sizeof noaddr)) return seterror(XE_NOTADDR);
      addptrlevel(node);
      node->ptrclass = 0;
      node->value.d = 0;
      node->value.u = node->address;
      break;
    }
    default:
      return seterror(XE_SYNTAX);
  }
  makevalue(node);
}

// The right value converted to the left operand's own representation.
static ValueWord converted(const ValueNode *left, const ValueNode *right) {
  ValueWord w{};
  bool lfloat = isfloating(left->type), rfloat = isfloating(right->type);
  if (lfloat) {
    w.d = rfloat ? right->value.d : isptrop(right->type) ? (double)right->value.u : intdouble(right);
  } else if (rfloat) {
    w.l = truncdouble(right->value.d);
  } else {
    w.u = right->value.u;
  }
  return w;
}

static void assign(ValueNode *left, const ValueNode *right) {
  unsigned code = basecode(left->type);
  // An enumeration constant has no place to write to.
  if (!left->storage || left->storage == DT_SC_ENUMMEMBER || topstep(left->type) == 3 ||
      (!isderived(left->type) && (code == DT_TC_STRUCT || code == DT_TC_UNION)))
    return seterror(XE_NOTUPDATABLE);
  ValueWord w = converted(left, right);
  if (xskipping) {
    left->value = w;
    return;
  }
  switch (left->storage) {
    case VS_COUNTER:
      if (left->address == 1) {
        if (tgtstate.time) *tgtstate.time = w.u;
        runstate.startcycles[0] = w.u;
      } else if (left->address == 3) {
        if (tgtstate.xtime) *tgtstate.xtime = w.u;
      }
      break;
    case VS_USERVAR:
      // Looked up again: the symbol may have gone since the operand was read.
      if (left->sym) {
        std::string name = left->sym->name;
        if (EngineSymbol *s = rensym(name.c_str())) s->value = w.u;
      }
      break;
    case VS_REGISTER: {
      uint32_t pc = corepc(0);
      writereg((int)left->address, w.u);
      uinotify.refresh(REFRESH_TARGET, corepc(0) != pc);
      break;
    }
    default: {
      TgtValue v{};
      memcpy(v.b, w.b, 8);
      putvalue(&v, left->address, left->type, left->storage, left->deriv);
      // The value of an assignment is what the left side now holds: a
      // narrow type or a bit field keeps only its own bits.
      fetchvalue(left);
      return;
    }
  }
  left->value = w;
}

// An array operand stands for a pointer to its first element.
static void decay(ValueNode *node) {
  if (topstep(node->type) != 3) return;
  node->value.d = 0;
  node->value.u = node->address;
  droplevel(node);
  addptrlevel(node);
}

static void pointerop(int op, ValueNode *left, ValueNode *right) {
  if (op == T_ASSIGN && topstep(left->type) == 3) return seterror(XE_NOTUPDATABLE);
  if (op != T_ASSIGN) decay(left);
  decay(right);
  bool lptr = isptrop(left->type), rptr = isptrop(right->type);
  if (lptr && rptr && left->type != right->type) return seterror(XE_TYPE);
  uint32_t size = elemsize(lptr ? left : right);
  int32_t l = left->value.l, r = right->value.l;
  switch (op) {
    case T_LT: case T_LE: case T_GT: case T_GE: case T_EQ: case T_NE: {
      // Addresses compare unsigned.
      uint32_t ul = (uint32_t)l, ur = (uint32_t)r;
      bool res = op == T_LT ? ul < ur : op == T_LE ? ul <= ur : op == T_GT ? ul > ur : op == T_GE ? ul >= ur : op == T_EQ ? ul == ur : ul != ur;
      releasederiv(left);
      left->type = DT_TC_INT;
      left->value.l = res;
      break;
    }
    case T_PLUS:
      if (!lptr && isinteger(left->type) && basecode(left->type) < 34) {
        // The result takes the pointer's type and derivation data.
        releasederiv(left);
        left->value.u = (uint32_t)l * size + (uint32_t)r;
        left->type = right->type;
        left->deriv = right->deriv;
        left->ownsderiv = right->ownsderiv;
        left->nderiv = right->nderiv;
        left->ptrclass = right->ptrclass;
        right->ownsderiv = 0;
        right->deriv = nullptr;
      } else if (lptr && isinteger(right->type) && basecode(right->type) < 34) {
        left->value.u = (uint32_t)l + (uint32_t)r * size;
      } else {
        return seterror(XE_TYPE);
      }
      break;
    case T_MINUS:
      if (!lptr) return seterror(XE_TYPE);
      if (rptr) {
        int32_t diff = (int32_t)((uint32_t)l - (uint32_t)r);
        releasederiv(left);
        left->type = DT_TC_INT;
        left->ptrclass = 0;
        left->value.l = size ? (int32_t)((int64_t)diff / (int64_t)size) : 0;
      } else if (isinteger(right->type) && basecode(right->type) <= 33) {
        left->value.u = (uint32_t)l - (uint32_t)r * size;
      } else {
        return seterror(XE_TYPE);
      }
      break;
    case T_ASSIGN:
      if (!(lptr || left->storage == VS_REGISTER) ||
          !(rptr || (isinteger(right->type) && basecode(right->type) <= 33 && right->value.l == 0)))
        return seterror(XE_TYPE);
      assign(left, right);
      break;
    default:
      return seterror(XE_OPERATOR);
  }
}

// One integer operator in C's way: the operands already converted to the
// type of the operation, unsigned or not. Shift counts are taken modulo 32
// (C leaves larger ones undefined); signed overflow wraps.
static int32_t intop(int op, int32_t l, int32_t r, bool isunsigned) {
  uint32_t ul = (uint32_t)l, ur = (uint32_t)r;
  switch (op) {
    case T_DIV:
      if (isunsigned) return (int32_t)(ul / ur);
      // The quotient of the smallest number by -1 does not fit: it wraps.
      return r == -1 ? (int32_t)(0u - ul) : l / r;
    case T_MOD:
      if (isunsigned) return (int32_t)(ul % ur);
      return r == -1 ? 0 : l % r;
    case T_SHL: return (int32_t)(ul << (r & 31));
    case T_SHR: return isunsigned ? (int32_t)(ul >> (r & 31)) : l >> (r & 31);
    case T_LT: return isunsigned ? ul < ur : l < r;
    case T_LE: return isunsigned ? ul <= ur : l <= r;
    case T_GT: return isunsigned ? ul > ur : l > r;
    case T_GE: return isunsigned ? ul >= ur : l >= r;
    case T_EQ: return l == r;
    case T_NE: return l != r;
    case T_AND: return l & r;
    case T_OR: return l | r;
    case T_XOR: return l ^ r;
    case T_ANDAND: return l && r;
    case T_OROR: return l || r;
    case T_MUL: return (int32_t)(ul * ur);
    case T_PLUS: return (int32_t)(ul + ur);
    case T_MINUS: return (int32_t)(ul - ur);
    default: return 0;
  }
}

void applybinary(int op, ValueNode *left, ValueNode *right) {
  left->count = 0;
  if (xerror) return;
  if (isptrop(left->type) || isptrop(right->type)) {
    pointerop(op, left, right);
    makevalue(left);
    return;
  }
  uint32_t lt = optype(left), rt = optype(right);
  if (basecode(lt) > 42 || basecode(rt) > 42 || isderived(lt) || isderived(rt)) return seterror(XE_TYPE);
  if (op == T_ASSIGN) {
    // Into the left's own type: an enumeration takes its own bytes, no
    // more; the value is then the integer it holds.
    assign(left, right);
    if (lt != left->type) settype(left, lt);
    makevalue(left);
    return;
  }
  if (lt != left->type) {
    releasederiv(left);
    left->type = lt;
  }
  if (op == T_ANDAND || op == T_OROR) {
    if (isfloating(lt)) {
      int32_t b = left->value.d != 0;
      left->value.d = 0;
      left->value.l = b;
      left->type = lt = DT_TC_INT;
    }
    if (isfloating(rt)) {
      int32_t b = right->value.d != 0;
      right->value.d = 0;
      right->value.l = b;
      right->type = rt = DT_TC_INT;
    }
  }
  bool lf = isfloating(lt), rf = isfloating(rt);
  if (!lf && rf) {
    left->value.d = intdouble(left);
    releasederiv(left);
    left->type = lt = DT_TC_DOUBLE;
    lf = true;
  }
  if (lf) {
    double l = left->value.d, r = rf ? right->value.d : intdouble(right);
    switch (op) {
      case T_DIV:
        if (r == 0.0) {
          if (!xskipping) return seterror(XE_ZERODIV);
          r = 1;
        }
        left->value.d = l / r;
        break;
      case T_MUL: left->value.d = l * r; break;
      case T_PLUS: left->value.d = l + r; break;
      case T_MINUS: left->value.d = l - r; break;
      case T_LT: case T_LE: case T_GT: case T_GE: case T_EQ: case T_NE: {
        bool res = op == T_LT ? l < r : op == T_LE ? l <= r : op == T_GT ? l > r : op == T_GE ? l >= r : op == T_EQ ? l == r : l != r;
        left->value.d = 0;
        left->value.l = res;
        left->type = DT_TC_INT;
        break;
      }
      default:
        return seterror(XE_OPERATOR);
    }
    makevalue(left);
    return;
  }
  // C's conversions: both operands promoted; a shift takes the left's
  // promoted type, a comparison or a logical operator gives int, any other
  // operator works and answers in the operands' common type.
  uint32_t lp = promotedtype(left), rp = promotedtype(right);
  uint32_t optype = op == T_SHL || op == T_SHR ? lp : commontype(lp, rp);
  bool logical = op == T_ANDAND || op == T_OROR;
  bool compares = op == T_LT || op == T_LE || op == T_GT || op == T_GE || op == T_EQ || op == T_NE;
  int32_t l = left->value.l, r = right->value.l;
  if ((op == T_DIV || op == T_MOD) && r == 0) {
    if (!xskipping) return seterror(XE_ZERODIV);
    r = 1;
  }
  settype(left, logical || compares ? (uint32_t)DT_TC_INT : optype);
  left->value.d = 0;
  left->value.l = intop(op, l, r, isunsignedcode(optype) && !logical);
  makevalue(left);
}

// The result of cond ? chosen : other, into result (the condition's node):
// the chosen value in the type C gives the two branches.
void applyconditional(ValueNode *result, ValueNode *chosen, ValueNode *other) {
  decay(chosen);
  decay(other);
  uint32_t ct = optype(chosen), ot = optype(other);
  bool carith = isarith(ct), oarith = isarith(ot);
  ValueNode *shape = chosen;
  if (carith != oarith) {
    // A pointer beside an integer (a null pointer constant): the pointer's type.
    const ValueNode *number = carith ? chosen : other, *pointer = carith ? other : chosen;
    if (!isptrop(pointer->type) || !isinteger(optype(number))) return seterror(XE_TYPE);
    if (carith) shape = other;
  }
  ValueWord value = chosen->value;
  uint32_t type = 0;
  if (carith && oarith) {
    if (isfloating(ct) || isfloating(ot)) {
      if (!isfloating(ct)) value.d = intdouble(chosen);
      type = DT_TC_DOUBLE;
    } else {
      type = commontype(promotedtype(chosen), promotedtype(other));
    }
  }
  char *text = result->text;
  releasederiv(result);
  *result = *shape;
  result->text = text;
  shape->ownsderiv = 0;
  shape->deriv = nullptr;
  result->value = value;
  if (type) settype(result, type);
  result->count = 0;
  makevalue(result);
}
