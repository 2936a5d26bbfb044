// Writing functions into the intermediate file: expression trees,
// conditional jumps, statements, switches and the function's frame records.
#include <cstring>

#include "debugtab.h"
#include "function.h"
#include "stmt.h"
#include "writer.h"
#include "parserun.h"

// ---------------------------------------------------------------- types and names

static IrType irtype(const TypeRec *t, uint16_t mods) {
  // Maps a parser type to its form in the intermediate file. Several types share one code: void
  // goes out as unsigned char, and arrays and functions as int.
  t = underlying(t);
  IrType r;
  switch (t->code) {
    case TY_CHAR: r.code = IRT_CHAR; break;
    case TY_UCHAR: case TY_VOID: r.code = IRT_UCHAR; break;
    case TY_SHORT: r.code = IRT_SHORT; break;
    case TY_BF16: r.code = IRT_BF16; break;
    case TY_USHORT: r.code = IRT_USHORT; break;
    case TY_INT: case TY_LONG: case TY_ARRAY: case TY_FUNC: r.code = IRT_INT; break;
    case TY_BF32: case 67: r.code = IRT_BF32; break;
    case TY_UINT: case TY_ULONG: r.code = IRT_UINT; break;
    case TY_FLOAT: r.code = IRT_FLOAT; break;
    case TY_DOUBLE: r.code = IRT_DOUBLE; break;
    case TY_PTR: r.code = IRT_PTR; break;
    case TY_BF8: r.code = IRT_BF8; break;
    case TY_STRUCT: case TY_UNION: r.code = IRT_STRUCT; break;
    default:
      // After the report a char code is still filled in, so the caller goes on with a usable type.
      report("PANIC! bad type code: %x", 0, (int)t->code);
      r.code = IRT_CHAR;
  }
  // A modifier word of 0 means no space at all: hasspace is then left as IrType sets it up.
  // Register leaves rely on this, as their mods hold a register number and not a space.
  if (mods) {
    r.hasspace = true;
    r.space = mods;
  }
  // mods describes where the object itself lives; ptrmods belongs to what the pointer points at,
  // so a pointer can carry both.
  if (r.code == IRT_PTR) r.ptrspace = t->ptrmods;
  if (iristypebitfield(r.code)) {
    r.bitoffset = t->bitoffset;
    r.bitwidth = t->bitwidth;
  }
  if (r.code == IRT_STRUCT) r.size = t->size;
  return r;
}

// Labels and literals are named by number, with no text in the name.
static IrName labelname(uint16_t label) {
  IrName n;
  n.number = label;
  return n;
}

// ---------------------------------------------------------------- expression trees

static uint8_t irop(int op) {
  // Translates an operator code; 0 means it has no counterpart, which writetree reports. Leaves,
  // calls, argument links and inline prefixes are not listed because writetree, writeargs and
  // writeprefix deal with them before this table is asked.
  switch (op) {
    case OP_ADD: return IROP_ADD;
    case OP_SUB: return IROP_SUB;
    case OP_MUL: return IROP_MUL;
    case OP_DIV: return IROP_DIV;
    case OP_MOD: return IROP_MOD;
    case OP_SHL: return IROP_SHL;
    case OP_SHR: return IROP_SHR;
    case OP_AND: return IROP_AND;
    case OP_XOR: return IROP_XOR;
    case OP_OR: return IROP_OR;
    case OP_LT: return IROP_LT;
    case OP_GE: return IROP_GE;
    case OP_GT: return IROP_GT;
    case OP_LE: return IROP_LE;
    case OP_EQ: return IROP_EQ;
    case OP_NE: return IROP_NE;
    case OP_ADDASG: return IROP_ADDASG;
    case OP_SUBASG: return IROP_SUBASG;
    case OP_MULASG: return IROP_MULASG;
    case OP_DIVASG: return IROP_DIVASG;
    case OP_MODASG: return IROP_MODASG;
    case OP_SHLASG: return IROP_SHLASG;
    case OP_SHRASG: return IROP_SHRASG;
    case OP_ANDASG: return IROP_ANDASG;
    case OP_XORASG: return IROP_XORASG;
    case OP_ORASG: return IROP_ORASG;
    case OP_ANDAND: return IROP_ANDAND;
    case OP_OROR: return IROP_OROR;
    case OP_ASSIGN: return IROP_ASSIGN;
    case OP_COMMA: return IROP_COMMA;
    case OP_COND: return IROP_COND;
    case OP_POSTINC: return IROP_POSTINC;
    case OP_POSTDEC: return IROP_POSTDEC;
    case OP_CONV: return IROP_CONV;
    case OP_NEG: return IROP_NEG;
    case OP_DEREF: return IROP_DEREF;
    case OP_ADDR: return IROP_ADDR;
    case OP_NOT: return IROP_NOT;
    case OP_COMPL: return IROP_COMPL;
    default: return 0;
  }
}

// Declared early because the writers below call each other in a ring. discard says that nobody
// uses the value of n, which allows shorter forms and leaves out the sign spreading of bit fields.
static void writetree(ExprNode *n, bool discard);

// A variable bound to a constant is written as that constant.
static void boundleaf(const Symbol *s) {
  // While flag 0x80000 is set, the symbol's extra field points at its constant node. writecounted
  // sets both for the index of an unrolled loop and puts them back afterwards, so the flag must
  // never be set without a constant in extra.
  const ExprNode *k = (const ExprNode *)s->extra;
  irputleaf(parserun().ir, irtype(k->type, 0), IrName{}, (uint32_t)k->value, 0, (k->kind & LK_MEM) ? 1 : 0);
}

// A leaf is one of three things: a symbol, a literal that lives under a label, or a plain
// constant. The symbol test comes first and the constant is what remains.
static void writeleaf(ExprNode *n) {
  uint8_t memory = (n->kind & LK_MEM) ? 1 : 0;
  if (n->kind & LK_SYM) {
    Symbol *s = n->sym;
    if (s->flags & 0x80000) {
      boundleaf(s);
      return;
    }
    // Symbols of these classes are written by name, and the rest by number. For a named symbol the
    // record's value is just the leaf's offset; for others the symbol's own value is added, so a
    // local at -16 read at offset 4 becomes -12.
    bool named = s->cls == SC_NONE || s->cls == SC_STATIC || s->cls == SC_EXTERN || s->cls == SC_ALIAS;
    bool reg = s->cls == SC_REGISTER;
    // For a register variable mods is the register number, which is added to IRK_REG. That is why
    // the same field is not passed on as a memory space below.
    uint8_t kind = s->cls == SC_AUTO ? IRK_LOCAL : s->cls == SC_ARG ? IRK_ARG : reg ? (uint8_t)(IRK_REG + s->mods) : 0;
    // A structure local whose address is taken may be read by a callee: the
    // generator then builds no structure result in it directly.
    if (s->cls == SC_AUTO && (s->flags & 0x400) && memory && isaggregate(n->type->code)) memory |= IRM_ESCAPED;
    irputleaf(parserun().ir, irtype(n->type, reg ? 0 : s->mods), named ? symname(s) : IrName{},
              (uint32_t)((named ? 0 : s->value) + n->value), kind, reg ? 0 : memory);
    return;
  }
  if (n->kind & LK_LIT) {
    uint16_t mods = defaultspace(parserun().opts.sa ? 0 : M_CONST, SC_NONE, TY_CHAR);
    Literal *l = n->lit;
    // Pointers and the lower type codes refer to the literal's label plus an offset. The remaining
    // types load the literal as a floating constant, which has labels of its own for each size.
    if (n->type->code == TY_PTR || n->type->code < 80) {
      irputleaf(parserun().ir, irtype(n->type, mods), labelname(literallabel(l, false)), (uint32_t)n->value, 0, memory);
    } else {
      uint16_t base = literallabel(l, true);
      bool single = n->type->code == TY_FLOAT;
      // The sizes in use are collected as bits: a literal used once as float and once as a wider
      // type ends up with 4 and 8 both set. The label follows the same choice, base + 4 or base +
      // 6.
      l->sizeset |= single ? 4 : 8;
      irputleaf(parserun().ir, irtype(n->type, mods), labelname((uint16_t)(base + (single ? 4 : 6))), 0, 0, 1);
    }
    return;
  }
  // A constant of a signed field's type already holds the field's value.
  irputleaf(parserun().ir, irtype(issignedfield(n->type) ? ty_int() : n->type, 0), IrName{}, (uint32_t)n->value, 0, memory);
}

// ---------------------------------------------------------------- signed bit fields

// The intermediate file knows bit fields as unsigned only: the value of a
// field declared signed is written as its bits shifted to the top of an int
// and back, so that the sign spreads. The field's own place (an assignment's
// target) is written as it is.
struct FuncWriterState {
  const ExprNode *fieldplace;     // the node being written as bits
  // Set by writeexpr for the top node only, so that x.f = 3; does not spread the sign of a result
  // that is thrown away.
  const ExprNode *storedvalue;    // a statement's store whose value nobody uses
};
// The unused pointer argument only selects this overload by type. Both fields start as null, and
// the object must be given back through drop_part.
FuncWriterState *make_part(FuncWriterState *) { return new FuncWriterState(); }
void drop_part(FuncWriterState *s) { delete s; }
static FuncWriterState &my() { return *parserun().funcwriter; }

// The width of the signed field whose value n gives, or 0.
static int signedwidth(const ExprNode *n) {
  // The comparisons are by node address, so only this very node is exempt; a signed field read
  // somewhere inside it still gets its sign spread.
  if (n == my().fieldplace || n == my().storedvalue || isintconst(n)) return 0;
  // For x++ and x-- the operand's type is asked, since that is the type of the field itself. A
  // field of 32 bits returns 0 because shifting by 32 - 32 would change nothing.
  const TypeRec *t = n->op == OP_POSTINC || n->op == OP_POSTDEC ? n->left->type : n->type;
  return issignedfield(t) && t->bitwidth < 32 ? t->bitwidth : 0;
}

static ExprNode *intconst(int32_t v) {
  ExprNode *k = mkconst(nullptr, v);
  k->type = ty_int();
  return k;
}

// With w = 3 the bits 101 are shifted up by 29 and back down by 29, which gives -3. w must lie
// between 1 and 31, as signedwidth ensures.
static void writesigned(ExprNode *n, int w) {
  ExprNode *up = mknode(OP_SHL, n, intconst(32 - w));
  up->type = ty_int();
  ExprNode *down = mknode(OP_SHR, up, intconst(32 - w));
  down->type = ty_int();
  const ExprNode *saved = my().fieldplace;
  // Without this mark writetree would find n to be a signed field again and wrap it without end.
  // The earlier mark is restored because such writes nest.
  my().fieldplace = n;
  writetree(down, false);
  my().fieldplace = saved;
}

// An unsigned field narrower than 32 bits promotes to int, and a signed one
// of 32 bits is an int, but the intermediate file's 32-bit field is
// unsigned: where the sign decides the result (an ordered comparison, /, %,
// >>), its value goes through an int.
static bool signdecides(int op) {
  return op == OP_LT || op == OP_GE || op == OP_GT || op == OP_LE || op == OP_DIV || op == OP_MOD || op == OP_SHR;
}

static void writeoperand(ExprNode *x, bool discard) {
  const TypeRec *t = x->type;
  // Only two cases need the conversion: a signed field of all 32 bits and an unsigned one of
  // fewer. Narrower signed fields already become ints in writesigned, and an unsigned field of 32
  // bits really is unsigned.
  if (t->code == TY_BF32 && (t->bitsigned ? t->bitwidth == 32 : t->bitwidth < 32) && x != my().fieldplace) {
    ExprNode *c = mknode(OP_CONV, x, nullptr);
    c->type = ty_int();
    x = c;
  }
  writetree(x, discard);
}

// Writes the target of an assignment: its bits, never its value.
static void writeplace(ExprNode *n, bool discard) {
  // The mark covers the target node alone. Fields read while working out its address are still
  // written as values, and the saved mark returns for the rest of the enclosing expression.
  const ExprNode *saved = my().fieldplace;
  my().fieldplace = n;
  writetree(n, discard);
  my().fieldplace = saved;
}

static bool isnamed(const ExprNode *n, const char *name) {
  // The length is compared first, so a longer name that merely starts with the same letters does
  // not match.
  size_t k = strlen(name);
  return n->op == OP_LEAF && (n->kind & LK_SYM) && (size_t)namelen(n->sym) == k && memcmp(namechars(n->sym), name, k) == 0;
}

// The argument chain of a call: each link an argument and the rest.
static void writeargs(ExprNode *a) {
  // The links are written in order, each followed by its argument, and what ends the chain goes
  // out bare: links for x and y ending in z give ARG x, ARG y, z. The link's type is always int,
  // whatever the argument's type.
  for (; a && a->op == OP_ARG; a = a->right) {
    irputnode(parserun().ir, IROP_ARG, irtype(ty_int(), 0));
    writetree(a->left, false);
  }
  if (a) writetree(a, false);
}

// The callee is written as a dereference of its expression, passed through unary(). This works on
// a copy, so the call's own tree keeps its node.
static void writecallee(ExprNode *f) {
  ExprNode *copy = newnode(OP_LEAF);
  ExprNode *link = copy->link;
  *copy = *f;
  // Copying the whole node overwrites link as well, so the new node's own link is put back.
  copy->link = link;
  ExprNode *d = newnode(OP_DEREF);
  d->left = copy;
  d->type = f->type->code == TY_PTR ? f->type->base : f->type;
  d = unary(d);
  // unary() may return a different node from the one it was given, so the type is set again on its
  // result.
  d->type = f->type;
  writetree(d, false);
}

// _asm("text", ...): true when written.
static bool writeasmcall(ExprNode *c) {
  // On false nothing has been written yet, and writecall goes on to write an ordinary call. All
  // checks must therefore come before the first output.
  ExprNode *a = c->right;
  if (!a) {
    report("missing _asm() argument");
    return false;
  }
  ExprNode *first = a->op == OP_ARG ? a->left : a;
  // A string passed through a pointer conversion is still accepted: the conversion is peeled off
  // to reach the literal.
  ExprNode *s = first->op == OP_CONV && first->type->code == TY_PTR ? first->left : first;
  if (!(s->op == OP_LEAF && (s->kind & LK_LIT) && s->type->code == TY_PTR)) {
    report("bad _asm() argument type");
    return false;
  }
  c->left->sym->flags &= ~(uint32_t)SF_READ;
  size_t n = s->lit->length;
  // The length byte below counts the closing zero too, so 254 characters give 255, the most one
  // byte can hold. Longer text is reported and cut.
  if (n > 254) {
    report("_asm string too long");
    n = 254;
  }
  // With further arguments a different operator is used, which tells the reader that an argument
  // chain follows the text.
  bool more = a->op == OP_ARG;
  irputnode(parserun().ir, more ? IROP_ASMARGS : IROP_ASM, irtype(c->type, 0));
  writetree(c->left, false);
  irputbyte(parserun().ir, (uint8_t)(n + 1));
  irputbytes(parserun().ir, s->lit->bytes, n);
  irputbyte(parserun().ir, 0);
  if (more) writeargs(a->right);
  return true;
}

static void writecall(ExprNode *c) {
  if (isnamed(c->left, "_asm") && writeasmcall(c)) return;
  // The call's properties travel in the space field of its type: 0x4000 for a variable argument
  // list and 0x8000 for a tail call.
  uint16_t mods = (uint16_t)(((c->flags & NF_VARARGS) ? 0x4000 : 0) | ((c->flags & NF_TAIL) ? 0x8000 : 0));
  // A call without arguments has its own operator, since no argument tree follows the callee in
  // that case.
  irputnode(parserun().ir, c->right ? IROP_CALL : IROP_CALL0, irtype(c->type, mods));
  writecallee(c->left);
  if (c->right) writeargs(c->right);
}

// x = -x, x = ~x, and a one-bit field toggled: the lvalue alone, or null.
static ExprNode *inplace(ExprNode *n, uint8_t *op) {
  // op may be set even when the answer is null, so a caller must look at the returned node before
  // using it.
  if (n->op != OP_ASSIGN) return nullptr;
  ExprNode *r = n->right;
  // Conversions around the right side are peeled when they keep the type code, or when their code
  // with the low two bits dropped is not below the target's. The operation underneath can then be
  // matched.
  int cls = n->type->code & ~3;
  while (r->op == OP_CONV && (r->type->code == r->left->type->code || (r->type->code & ~3) >= cls)) r = r->left;
  // In a one-bit field, x = x == 0 and x = x ^ 1 both turn 0 into 1 and 1 into 0, which is what
  // complementing it does.
  bool onebit = isbitfieldtype(n->left->type) && n->left->type->bitwidth == 1;
  if (r->op == OP_NEG) *op = IROP_NEGSELF;
  else if (r->op == OP_COMPL) *op = IROP_COMPLSELF;
  else if (onebit && ((r->op == OP_EQ && isintconst(r->right) && r->right->value == 0) ||
                      (r->op == OP_XOR && isintconst(r->right) && r->right->value == 1)))
    *op = IROP_COMPLSELF;
  else
    return nullptr;
  // A cast may have given the operation a narrower type than the target's:
  // x = (unsigned char)-x stores the cut value, which -x in place would not.
  if (r->type->code <= CODE_INTEGRAL && n->type->code <= CODE_INTEGRAL && widthof(r->type) < widthof(n->type))
    return nullptr;
  // The operand must be the same tree as the target; y = -x has to stay an ordinary assignment.
  return sametree(r->left, n->left, 0) ? n->left : nullptr;
}

// Writes a tree in prefix order: the operator with its type, then the operands from left to right.
// The order of the tests matters, as sign spreading, in-place forms and bound constants must be
// caught before the general operator record is written.
static void writetree(ExprNode *n, bool discard) {
  if (int w = discard ? 0 : signedwidth(n)) {
    writesigned(n, w);
    return;
  }
  switch (n->op) {
    case OP_LEAF:
      writeleaf(n);
      return;
    case OP_CALL:
      writecall(n);
      return;
    default:
      break;
  }
  uint8_t self = 0;
  if (ExprNode *l = inplace(n, &self)) {
    irputnode(parserun().ir, self, irtype(n->type, 0));
    writeplace(l, discard);
    return;
  }
  // A conversion to void adds no record; only its operand is written.
  if (n->op == OP_CONV && n->type->code == TY_VOID) {
    writetree(n->left, discard);
    return;
  }
  // A read of a bound variable is a dereference of its symbol. Both nodes are replaced by the
  // constant, since a constant has no place to load from.
  if (n->op == OP_DEREF && n->left->op == OP_LEAF && (n->left->kind & LK_SYM) && (n->left->sym->flags & 0x80000)) {
    boundleaf(n->left->sym);
    return;
  }
  // When the result is unused, a < b only has to evaluate both sides, which a comma does without
  // comparing. For && and || this needs a right side that sametree finds equal to itself, because
  // the comma evaluates it every time. The change is made in the tree itself and lasts.
  if (discard && (isrelation(n->op) || ((n->op == OP_ANDAND || n->op == OP_OROR) && sametree(n->right, n->right, 0))))
    n->op = OP_COMMA;
  uint8_t op = irop(n->op);
  if (!op) {
    report("PANIC! unknown op %x", 0, (int)n->op);
    return;
  }
  irputnode(parserun().ir, op, irtype(n->type, 0));
  // The left side of a comma is never used. The left side of ?:, && and || is a condition, so its
  // value is needed even if the whole result is not.
  bool leftdiscard = n->op == OP_COMMA ? true : (n->op == OP_COND || n->op == OP_ANDAND || n->op == OP_OROR) ? false : discard;
  // Post-increment and post-decrement count as stores: their left side is a place, and their right
  // operand is written too, so it must be present.
  bool store = n->op == OP_ASSIGN || iscompound(n->op) || n->op == OP_POSTINC || n->op == OP_POSTDEC;
  bool sign = signdecides(n->op);
  if (store) writeplace(n->left, leftdiscard);
  else if (sign) writeoperand(n->left, leftdiscard);
  else writetree(n->left, leftdiscard);
  if (n->op == OP_COND) {
    writetree(n->mid, discard);
    writetree(n->right, discard);
  } else if (store) {
    // The stored value is needed even when the result of the assignment is not.
    writetree(n->right, false);
  } else if (sign) {
    writeoperand(n->right, discard);
  } else if (isbinaryop(n->op) || n->op == OP_COMMA) {
    // Unary operators end here, with only the left operand written.
    writetree(n->right, discard);
  }
}

static void writestmt(Stmt *s, uint16_t C, uint16_t B);

// The statements of an inline prefix, before the value they prefix.
static ExprNode *writeprefix(ExprNode *e) {
  // Prefixes may be nested, so the loop peels them one after another. Their statements are records
  // of their own and cannot stand inside an expression, so callers run this before they write the
  // first byte of theirs.
  while (e && e->op == OP_PREFIX) {
    for (Stmt *x = e->stmts; x; x = x->next) writestmt(x, 0, 0);
    e = e->right;
  }
  return e;
}

static void writeexpr(ExprNode *e) {
  e = writeprefix(e);
  if (!e) return;
  irputbyte(parserun().ir, IR_EXPR);
  // Set only after writeprefix, because statements in the prefix come back through writeexpr and
  // leave this field null.
  my().storedvalue = e;
  writetree(e, false);
  my().storedvalue = nullptr;
}

// The value assigned to the function result (kind 1) or the switch temporary (kind 2).
static void writevalue(ExprNode *e, uint8_t kind) {
  e = writeprefix(e);
  // A function result takes the declared return type, and a switch value the promoted type of its
  // expression. A register copy keeps the type of the expression as it is.
  TypeRec *t = kind == IRK_RESULT ? parserun().fn.fn->type->base : kind == IRK_SWITCH ? promote(e->type, 0) : e->type;
  IrType it = irtype(t, 0);
  irputbyte(parserun().ir, IR_EXPR);
  irputnode(parserun().ir, IROP_ASSIGN, it);
  irputleaf(parserun().ir, it, IrName{}, 0, kind, 0);
  writetree(e, false);
}

// The copy into a register at entry: an object's address into its "reg"
// temporary, or an argument into its own register, after which the
// argument is that register.
static void writeregcopy(Stmt *s) {
  ExprNode *e = s->expr;
  if (const Symbol *r = s->target) {
    writevalue(e, (uint8_t)(IRK_REG + r->mods));
    return;
  }
  // The symbol already describes the register, but the value still has to be read from the
  // argument area. It is turned back into an argument for one write and then made a register
  // again.
  Symbol *v = e->sym;
  uint16_t reg = v->mods;
  v->cls = SC_ARG;
  v->mods = defaultspace(0, SC_ARG, v->type->code);
  writevalue(e, (uint8_t)(IRK_REG + reg));
  v->mods = reg;
  // The offset was needed for the read above. It must be 0 from now on, because writeleaf adds it
  // to every leaf of a register variable.
  v->value = 0;
  v->cls = SC_REGISTER;
}

// With sense 0 the jump is taken when t is true, with sense 1 when it is false. If the jump is not
// taken, control falls through to what is written next.
static void writejumpif(ExprNode *t, uint16_t label, int sense) {
  t = writeprefix(t);
  // The left sides of commas go out as expressions of their own, so the conditional jump gets only
  // the final operand.
  while (t->op == OP_COMMA) {
    irputbyte(parserun().ir, IR_EXPR);
    writetree(t->left, true);
    t = t->right;
  }
  if (t->op == OP_ANDAND || t->op == OP_OROR) {
    // For a && b with sense 1, either part being false decides the matter, so both jump to the
    // same label. With sense 0 a false left part must skip the right one, which takes a new label
    // m behind it. For || the two senses change places.
    int jumpall = t->op == OP_ANDAND ? 1 : 0;
    if (sense == jumpall) {
      writejumpif(t->left, label, sense);
      writejumpif(t->right, label, sense);
    } else {
      uint16_t m = (uint16_t)newlabel();
      writejumpif(t->left, m, jumpall);
      writejumpif(t->right, label, sense);
      irputbyte(parserun().ir, IR_LABEL);
      irputword(parserun().ir, m);
      irputlong(parserun().ir, 0);
    }
    return;
  }
  // A constant test leaves either a plain jump or nothing at all.
  if (isintconst(t)) {
    if ((t->value != 0) == (sense == 0)) {
      irputbyte(parserun().ir, IR_JUMP);
      irputword(parserun().ir, label);
    }
    return;
  }
  int op = isrelation(t->op) ? (int)t->op : (int)OP_NE;
  if (sense) op = partner(op);
  // The table is indexed by op - OP_LT, so its order must follow that of the six relation codes.
  static const uint8_t code[] = {IR_JUMPIF_LT, IR_JUMPIF_GE, IR_JUMPIF_GT, IR_JUMPIF_LE, IR_JUMPIF_EQ, IR_JUMPIF_NE};
  irputbyte(parserun().ir, code[op - OP_LT]);
  irputword(parserun().ir, label);
  bool sign = isrelation(t->op) && signdecides(t->op);
  if (sign) writeoperand(t->left, false), writeoperand(t->right, false);
  else writetree(t->left, false), writetree(t->right, false);
}

// ---------------------------------------------------------------- statements

static void writelabel(uint8_t code, uint16_t label, uint32_t line, uint8_t flag = 0) {
  // The flag byte is written only when line is not 0, so the length of the record depends on the
  // line. A reader has to make the same test.
  irputbyte(parserun().ir, code);
  irputword(parserun().ir, label);
  irputlong(parserun().ir, line);
  if (line) irputbyte(parserun().ir, flag);
}

static void writejump(uint16_t label) {
  irputbyte(parserun().ir, IR_JUMP);
  irputword(parserun().ir, label);
}

static void writepos(const Stmt *s, int kind) {
  // Picks a part of the statement's source range. For a for loop, kind 2 runs from the start to
  // the second position, kind 4 from there to the third, and kind 3 from there to the end:
  // initialiser, test and increment. Kind 1 runs from the second position to the end, as the test
  // of a do loop needs. The + 1 steps past the separator.
  if (!parserun().opts.l) return;
  uint32_t l0 = s->line, l1 = s->endline;
  uint16_t c0 = s->col, c1 = s->endcol;
  switch (kind) {
    case 1: l0 = s->line2; c0 = s->col2; break;
    case 2: l1 = s->line2; c1 = s->col2; break;
    case 3: l0 = s->line3; c0 = (uint16_t)(s->col3 + 1); break;
    case 4: l0 = s->line2; c0 = (uint16_t)(s->col2 + 1); l1 = s->line3; c1 = s->col3; break;
    default: break;
  }
  irputbyte(parserun().ir, IR_POS);
  irputlong(parserun().ir, l0);
  irputword(parserun().ir, c0);
  irputlong(parserun().ir, l1);
  irputword(parserun().ir, c1);
}

static uint16_t targetlabel(const Symbol *t) { return t && t->target ? t->target->label : 0; }

static uint16_t writeswitch(uint16_t dispatch, uint16_t exit, CaseEntry *list, int size);

static void writestmt(Stmt *s, uint16_t C, uint16_t B);

static uint32_t lineof(const Stmt *s) { return s ? s->line : 0; }

static void writedo(Stmt *s) {
  uint16_t T = (uint16_t)newlabel(), K = (uint16_t)newlabel();
  writelabel(IR_LABEL, T, lineof(s->body));
  // In an endless loop continue can go straight to the top, so K serves as the label for break.
  if (isintconst(s->expr) && s->expr->value) {
    writestmt(s->body, T, K);
    writejump(T);
    if (s->flags & SF_BROKEN) writelabel(IR_LABEL, K, 0);
  } else if (isintconst(s->expr)) {
    // The body runs once, so break and continue both go to its end. The label is written only if
    // one of them occurs.
    writestmt(s->body, K, K);
    if (s->flags & (SF_BROKEN | SF_CONTINUED)) writelabel(IR_LABEL, K, 0);
  } else {
    // In the general case continue must reach the test at K, while break has to pass it and land
    // on X.
    uint16_t X = (uint16_t)newlabel();
    writestmt(s->body, K, X);
    writelabel(IR_LABEL, K, s->line);
    writepos(s, 1);
    writefilerecord(s->file);
    writejumpif(s->expr, T, 0);
    if (s->flags & SF_BROKEN) writelabel(IR_LABEL, X, 0);
  }
}

// A loop whose test is the constant 0 is kept only when a label inside its
// body is entered by a goto or a case: the body is jumped over, and leaving
// it (at its end, by break or by continue after a for loop's increment)
// leaves the loop.
static void writeskipped(Stmt *s) {
  uint16_t X = (uint16_t)newlabel(), K = s->incr ? (uint16_t)newlabel() : X;
  writejump(X);
  writestmt(s->body, K, X);
  if (s->incr) {
    writelabel(IR_LABEL, K, s->line);
    writepos(s, 3);
    writeexpr(s->incr);
  }
  writelabel(IR_LABEL, X, 0);
}

static void writewhile(Stmt *s) {
  if (isintconst(s->expr) && s->expr->value == 0) return writeskipped(s);
  uint16_t T = (uint16_t)newlabel(), K = (uint16_t)newlabel();
  if (isintconst(s->expr)) {
    writelabel(IR_LABEL, T, lineof(s->body));
    writestmt(s->body, T, K);
    writejump(T);
    if (s->flags & SF_BROKEN) writelabel(IR_LABEL, K, 0);
    return;
  }
  uint16_t X = (uint16_t)newlabel();
  // The test stands below the body and the loop is entered by jumping to it, so each further round
  // costs one conditional jump and no plain one.
  writejump(K);
  writelabel(IR_LABEL, T, lineof(s->body));
  writestmt(s->body, K, X);
  // Flag 1 marks a label in front of a test that the loop is entered through; writefor does the
  // same with N.
  writelabel(IR_LABEL, K, s->line, 1);
  writepos(s, 0);
  writefilerecord(s->file);
  writejumpif(s->expr, T, 0);
  if (s->flags & SF_BROKEN) writelabel(IR_LABEL, X, 0);
}

static void writefor(Stmt *s) {
  if (s->init) {
    if (s->col < s->col2) writepos(s, 2);
    writeexpr(s->init);
  }
  uint16_t T = (uint16_t)newlabel(), K = (uint16_t)newlabel();
  if (s->expr && !isintconst(s->expr)) {
    // When the test is known to hold on entry, N stays 0 and the body is entered directly.
    // Otherwise the order is: jump to N, body at T, increment at K, test at N, exit at X.
    uint16_t N = (s->expr->flags & NF_ENTRYTRUE) ? 0 : (uint16_t)newlabel();
    uint16_t X = (uint16_t)newlabel();
    if (N) writejump(N);
    writelabel(IR_LABEL, T, lineof(s->body));
    writestmt(s->body, K, X);
    writefilerecord(s->file);
    // The label for continue is needed only if there is a continue. Without it a line record still
    // gives the increment its line number.
    if (s->flags & SF_CONTINUED) {
      writelabel(IR_LABEL, K, s->line);
    } else {
      irputbyte(parserun().ir, IR_LINE);
      irputlong(parserun().ir, s->line);
    }
    if (s->incr) {
      writepos(s, 3);
      writeexpr(s->incr);
    }
    if (N) writelabel(IR_LABEL, N, s->line, 1);
    writepos(s, 4);
    writejumpif(s->expr, T, 0);
    if (s->flags & SF_BROKEN) writelabel(IR_LABEL, X, 0);
    return;
  }
  // The initialiser has been written by now, as it runs even when the body does not.
  if (s->expr && s->expr->value == 0) return writeskipped(s);
  writelabel(IR_LABEL, T, lineof(s->body));
  // From here on the loop is endless: continue goes to the increment if there is one and otherwise
  // to the top, and K is the label for break.
  uint16_t Q = s->incr ? (uint16_t)newlabel() : T;
  writestmt(s->body, Q, K);
  if (s->incr) {
    writepos(s, 3);
    if (s->flags & SF_CONTINUED) {
      writelabel(IR_LABEL, Q, s->line);
    } else {
      irputbyte(parserun().ir, IR_LINE);
      irputlong(parserun().ir, s->line);
    }
    writeexpr(s->incr);
  }
  writejump(T);
  if (s->flags & SF_BROKEN) writelabel(IR_LABEL, K, 0);
}

// A counted loop: written out in full with the index bound to each value,
// or run by the generator's loop counter between two IR_LOOP records.
static void writecounted(Stmt *s) {
  if (s->flags & SF_UNROLL) {
    ExprNode *init = s->init;
    Symbol *v = nullptr;
    ExprNode *k = nullptr;
    void *kept = nullptr;
    if (init && init->op == OP_ASSIGN) {
      // The index may appear as a bare symbol or as a dereference of one. If neither fits, v and k
      // stay null and the body is just repeated.
      ExprNode *t = init->left->op == OP_DEREF ? init->left->left : init->left;
      if (t->op == OP_LEAF && (t->kind & LK_SYM)) {
        v = t->sym;
        k = mkconst(nullptr, init->right->value);
        k->type = (TypeRec *)underlying(v->type);
        kept = v->extra;
        v->extra = k;
        v->flags |= 0x80000;
      }
    }
    // The test expression holds the number of rounds here, not a comparison. With i starting at 2,
    // a count of 3 and an adding step, the body is written with 2, 3 and 4, and k ends at 5.
    for (int32_t n = s->expr->value; n > 0; n--) {
      writestmt(s->body, 0, 0);
      if (k) k->value += s->incr && s->incr->op == OP_ADDASG ? 1 : -1;
    }
    if (v) {
      // The binding must end before the final store is written, or its target would come out as a
      // constant.
      v->flags &= ~0x80000u;
      v->extra = kept;
      // If the variable is read, it gets the value the loop would have left in it, 5 in the
      // example above. The initial store is never written for a bound index.
      if (v->flags & SF_READ) {
        ExprNode *last = mknode(OP_ASSIGN, init->left, mkconst(nullptr, k->value));
        last->type = init->type;
        last->right->type = k->type;
        writeexpr(last);
      }
    }
    return;
  }
  if (s->init) {
    if (s->col < s->col2) writepos(s, 2);
    writeexpr(s->init);
  }
  uint16_t T = (uint16_t)newlabel(), K = (uint16_t)newlabel(), X = (uint16_t)newlabel();
  writepos(s, 4);
  // T ties the two loop records together: the one with 1 opens the loop and is followed by the
  // count, the one with 0 closes it.
  irputbyte(parserun().ir, IR_LOOP);
  irputword(parserun().ir, T);
  irputbyte(parserun().ir, 1);
  writetree(s->expr, false);
  writestmt(s->body, K, X);
  writefilerecord(s->file);
  irputbyte(parserun().ir, IR_LINE);
  irputlong(parserun().ir, s->line);
  if (s->incr) {
    writepos(s, 3);
    if (s->flags & SF_CONTINUED) {
      writelabel(IR_LABEL, K, s->line);
    } else {
      irputbyte(parserun().ir, IR_LINE);
      irputlong(parserun().ir, s->line);
    }
    writeexpr(s->incr);
  } else if (s->flags & SF_CONTINUED) {
    writelabel(IR_LABEL, K, s->line);   // the increment went with the index
  }
  writepos(s, 4);
  irputbyte(parserun().ir, IR_LOOP);
  irputword(parserun().ir, T);
  irputbyte(parserun().ir, 0);
  if (s->flags & SF_BROKEN) writelabel(IR_LABEL, X, 0);
}

static void writeif(Stmt *s, uint16_t C, uint16_t B) {
  uint16_t E = (uint16_t)newlabel();
  writepos(s, 0);
  // Sense 1 jumps to E when the condition is false, so the first branch simply follows.
  writejumpif(s->expr, E, 1);
  uint16_t X = 0;
  // When the flag is set, a break inside this if leaves only the if. B is replaced for both
  // branches, and X is placed behind them.
  if (s->flags & SF_BROKEN) B = X = (uint16_t)newlabel();
  writestmt(s->body, C, B);
  if (s->alt) {
    uint16_t F = (uint16_t)newlabel();
    writejump(F);
    writelabel(IR_LABEL, E, s->alt->line);
    writestmt(s->alt, C, B);
    // With an else branch, E is already used up at its start. Taking over F lets the one label
    // below end both forms.
    E = F;
  }
  writelabel(IR_LABEL, E, 0);
  if (X) writelabel(IR_LABEL, X, 0);
}

static void writeswitchstmt(Stmt *s, uint16_t C) {
  writepos(s, 0);
  // The value goes into the switch temporary first. The body follows, and the dispatch at D, which
  // picks the case, is written after it.
  writevalue(s->expr, IRK_SWITCH);
  uint16_t D = (uint16_t)newlabel();
  uint32_t size = sizeoftype(s->expr->type);
  irputbyte(parserun().ir, size == 1 ? IR_SWITCHVAL_1 : size == 2 ? IR_SWITCHVAL_2 : IR_SWITCHVAL_4);
  irputword(parserun().ir, D);
  uint16_t X = (uint16_t)newlabel();
  // continue still belongs to the loop around the switch, so C is passed through; only break gets
  // a new target.
  writestmt(s->body, C, X);
  // The call stands first so that it always runs. It returns X when there is no default, as
  // unmatched values then go there; with a default, X is needed only for a break.
  if (writeswitch(D, X, s->cases, (int)size) || (s->flags & SF_BROKEN)) writelabel(IR_LABEL2, X, 0);
}

static void writestmt(Stmt *s, uint16_t C, uint16_t B) {
  // After an error nothing more is written. Only s itself is handled here; the walk along next is
  // done by the callers that own a list.
  if (!s || parserun().diag.errors) return;
  writefilerecord(s->file);
  // A label record already carries the line, so it replaces the line record. A block without a
  // label gets neither, since its statements bring their own.
  if (s->label) {
    writelabel((s->flags & SF_CASE) ? IR_LABEL2 : IR_LABEL, s->label, s->line);
  } else if (s->kind != SK_BLOCK) {
    irputbyte(parserun().ir, IR_LINE);
    irputlong(parserun().ir, s->line);
  }
  switch (s->kind) {
    case SK_EXPR:
      if (!(s->flags & SF_INLINE)) writepos(s, 0);
      writeexpr(s->expr);
      break;
    case SK_PLAIN:
      writeexpr(s->expr);
      if (!s->body) break;
      // Here the flag means that break leaves only this body, so it gets a label at the end of it.
      if (s->flags & SF_BROKEN) {
        uint16_t X = (uint16_t)newlabel();
        writestmt(s->body, C, X);
        writelabel(IR_LABEL, X, 0);
      } else {
        writestmt(s->body, C, B);
      }
      break;
    case SK_BLOCK:
      for (Stmt *x = s->body; x; x = x->next)
        if (!(x->flags & SF_DEAD)) writestmt(x, C, B);
      break;
    case SK_REGCOPY:
      writeregcopy(s);
      break;
    case SK_ASM:
      // Each line of the assembler text gets its own position and line record.
      for (Stmt *c = s->body; c; c = c->next) {
        writepos(c, 0);
        irputbyte(parserun().ir, IR_LINE);
        irputlong(parserun().ir, c->line);
        writeasmtext(c->text, c->line2);
      }
      break;
    case SK_BREAK:
      writepos(s, 0);
      writejump(B);
      break;
    case SK_CONTINUE:
      writepos(s, 0);
      writejump(C);
      break;
    case SK_GOTO:
      if (!(s->flags & SF_INLINE)) writepos(s, 0);
      // A goto may carry an expression, which must be evaluated before the jump; writeexpr accepts
      // null when there is none.
      writeexpr(s->expr);
      writejump(targetlabel(s->target));
      break;
    case SK_RETURN:
      writepos(s, 0);
      if (s->expr) writevalue(s->expr, IRK_RESULT);
      irputbyte(parserun().ir, IR_RETURN);
      break;
    case SK_IF:
      writeif(s, C, B);
      break;
    case SK_DO:
      writedo(s);
      break;
    case SK_WHILE:
      writewhile(s);
      break;
    case SK_FOR:
      writefor(s);
      break;
    case SK_COUNTED:
      writecounted(s);
      break;
    case SK_SWITCH:
      writeswitchstmt(s, C);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- switches

struct Live {
  CaseEntry *e;
  // Set once a jump table or a case run covers the entry; the final list leaves those out.
  bool placed;
};

// Covers the cases in three stages: jump tables for dense stretches, then runs of consecutive
// values with one target, then a plain list of the rest. The walks go forward only, so the list
// has to be in ascending order of value.
static uint16_t writeswitch(uint16_t D, uint16_t X, CaseEntry *list, int size) {
  std::vector<Live> all;
  uint16_t deflabel = X;
  bool hasdefault = false;
  int live = 0;
  for (CaseEntry *e = list; e; e = e->next) {
    all.push_back(Live{e, false});
    if (e->cls == SC_DEFAULT) {
      deflabel = targetlabel(e);
      hasdefault = true;
    } else {
      live++;
    }
  }
  irputbyte(parserun().ir, IR_SWITCH);
  irputbyte(parserun().ir, 0);
  irputword(parserun().ir, D);
  irputword(parserun().ir, deflabel);
  // The full number of cases goes into the header, before the stages below reduce live.
  irputword(parserun().ir, (uint16_t)live);
  irputword(parserun().ir, (uint16_t)size);
  size_t n = all.size();
  auto iscase = [&](size_t i) { return all[i].e->cls != SC_DEFAULT; };
  // The run from a live case: how many cases a jump table from it would hold.
  auto run = [&](size_t p) {
    int32_t v0 = all[p].e->value;
    uint16_t lab = targetlabel(all[p].e);
    int count = 1;
    bool onetarget = true, skipped = false;
    for (size_t i = p + 1; i < n; i++) {
      // A default entry can stand between the cases. It is not counted, but it is remembered,
      // because it breaks up a case run further down.
      if (!iscase(i)) {
        skipped = true;
        continue;
      }
      if (all[i].placed) break;
      uint32_t dist = (uint32_t)(all[i].e->value - v0);
      // Lets a table stay about half full: for 0, 2, 5 and 9 the distances 2 and 5 pass, as 1 is
      // not above 1 and 2 not above 2, but 9 gives 4 against a count of 3 and ends the run.
      if (dist / 2 > (uint32_t)count) break;
      if (all[i].e->value != v0 + count || targetlabel(all[i].e) != lab) onetarget = false;
      count++;
    }
    // Consecutive values with one target fit into a single case run, so a table is made
    // unattractive by answering 1. With a default entry in between, such a run would be split, and
    // the true count stands.
    return onetarget && !skipped ? 1 : count;
  };
  while (live > 6) {
    size_t best = n;
    int bestrun = 0;
    for (size_t p = 0; p < n; p++) {
      if (!iscase(p) || all[p].placed) continue;
      int r = run(p);
      // On a tie the earlier start wins, which makes the choice depend only on the list.
      if (r > bestrun) {
        bestrun = r;
        best = p;
      }
    }
    if (bestrun < 6) break;
    // The cases of the run: the live ones from best on, bestrun of them.
    size_t last = best;
    for (size_t i = best, k = 0; i < n && k < (size_t)bestrun; i++)
      if (iscase(i)) {
        last = i;
        k++;
      }
    int32_t first = all[best].e->value;
    // The table covers every value from first to last. Cases 1, 2, 3, 5, 6, 7 and 9 give 9
    // entries, and those for 4 and 8 lead to the default label.
    uint32_t entries = (uint32_t)(all[last].e->value - first) + 1;
    irputbyte(parserun().ir, IR_JUMPTABLE);
    irputword(parserun().ir, (uint16_t)entries);
    irputlong(parserun().ir, (uint32_t)first);
    size_t i = best;
    for (uint32_t k = 0; k < entries; k++) {
      int32_t v = (int32_t)((uint32_t)first + k);
      while (i <= last && (!iscase(i) || all[i].e->value < v)) i++;
      if (i <= last && all[i].e->value == v && !all[i].placed) {
        irputword(parserun().ir, targetlabel(all[i].e));
        all[i].placed = true;
        live--;
      } else {
        irputword(parserun().ir, deflabel);
      }
    }
  }
  for (size_t p = 0; p < n; p++) {
    if (!iscase(p) || all[p].placed) continue;
    uint16_t lab = targetlabel(all[p].e);
    size_t q = p + 1;
    int32_t v = all[p].e->value;
    while (q < n && iscase(q) && !all[q].placed && all[q].e->value == v + (int32_t)(q - p) && targetlabel(all[q].e) == lab) q++;
    // A single case is no run and is left for the list. Five cases from 10 to 14 with one target
    // become one record with 10, 5 and the label.
    if (q - p < 2) continue;
    irputbyte(parserun().ir, IR_CASERUN);
    irputlong(parserun().ir, (uint32_t)v);
    irputlong(parserun().ir, (uint32_t)(q - p));
    irputword(parserun().ir, lab);
    for (size_t i = p; i < q; i++) all[i].placed = true;
    live -= (int)(q - p);
  }
  irputbyte(parserun().ir, IR_CASELIST);
  // The count stands before the entries, so live must match exactly the cases not yet placed.
  irputword(parserun().ir, (uint16_t)live);
  for (const Live &c : all)
    if (c.e->cls != SC_DEFAULT && !c.placed) {
      irputlong(parserun().ir, (uint32_t)c.e->value);
      irputword(parserun().ir, targetlabel(c.e));
    }
  irputbyte(parserun().ir, IR_ENDSWITCH);
  return hasdefault ? 0 : X;
}

// ---------------------------------------------------------------- functions

void writefunctionrecords(const FunctionState &f) {
  Symbol *fn = f.fn;
  Stmt *b = f.body;
  // Cleared for every function, so that a name set for an earlier one does not carry over.
  parserun().nostack = NostackName{};
  if (fn->mods & M_NOSTACK) {
    parserun().nostack.present = true;
    parserun().nostack.text.assign(namechars(fn), (size_t)namelen(fn));
    parserun().nostack.text += ".L";
    // A static function also gets the low 16 bits of its value in decimal: a function f with value
    // 0x10005 gives f.L5.
    if (fn->cls == SC_STATIC) parserun().nostack.text += std::to_string(fn->value & 0xFFFF);
    parserun().nostack.mods = fn->mods;
  }
  if (parserun().opts.x && !parserun().opts.xd) {
    filedebug(parserun().source.current, fn);
    debugfunctionbody(f);
  }
  // Under this option the function leaves no records here, but its debug information has already
  // been written above.
  if (parserun().opts.an) return;
  writefilerecord(b->file);
  writedecl(fn, 0x800);
  irputbyte(parserun().ir, IR_FUNCLINES);
  irputlong(parserun().ir, (uint32_t)f.declline);
  irputlong(parserun().ir, (uint32_t)f.braceline);
  // A prototype's list ends with void or, for variable arguments, with null; both stop the loop.
  for (const Symbol *p = fn->type->params; p && p->type->code != TY_VOID; p = p->nextparam) {
    const Symbol *a = lookup(p->name, b->locals, nullptr);
    // The loop ends at the first parameter that did not arrive in a register, so those that did
    // must come first in the list.
    if (!a || !(a->flags & AF_INREG)) break;
    int32_t offset = a->value;
    // The recorded offset is that of the whole int that was passed, while the symbol's own points
    // at the narrow value at its end. A one-byte argument at 71 gives 71 + 1 - 4 = 68 with a
    // four-byte int. Floating arguments keep their offset.
    if ((a->flags & AF_PROMOTED) && !isfloatcode(a->type->code))
      offset += (int32_t)sizeoftype(a->type) - (int32_t)sizeoftype(ty_int());
    irputbyte(parserun().ir, IR_ARG);
    irputtype(parserun().ir, irtype(a->type, 0));
    irputlong(parserun().ir, (uint32_t)offset);
    irputbyte(parserun().ir, a->cls == SC_REGARG ? (uint8_t)(IRK_REG + a->mods) : 0);
  }
  irputbyte(parserun().ir, IR_ARGAREA);
  irputlong(parserun().ir, (uint32_t)f.argsize);
  if (f.lowestframe) {
    irputbyte(parserun().ir, IR_FRAME);
    irputlong(parserun().ir, (uint32_t)f.lowestframe);
  }
  irputbyte(parserun().ir, IR_REGS);
  irputlong(parserun().ir, f.intused);
  irputlong(parserun().ir, f.floatused);
  // Tells whether any call other than a tail call is made: three calls that are all tail calls
  // give 0.
  irputbyte(parserun().ir, f.callcount > f.tailcalls ? 1 : 0);
  writestmt(b, 0, 0);
  if (f.callcount && (parserun().opts.x || parserun().opts.xx)) writefilerecord(b->file);
  irputbyte(parserun().ir, IR_ENDFUNC);
  // Advances by two for each function written, and the cast makes it wrap within 16 bits.
  parserun().functioncounter = (uint16_t)(parserun().functioncounter + 2);
}
