// Expression nodes: the node pool and the helpers that every expression
// part uses.
#include <cstring>

#include "expr.h"
#include "parserun.h"

// Saved positions of marked zero divisors, chained for the reset.
struct SavedPos {
  SavedPos *next;
  LexToken pos;
};

// The pool: every node ever made, chained through link in the order made;
// the cursor is the first node not in use. Plain pointers, so that the
// records stay reachable until the run ends.
struct ExprTreeState {
  // A null cursor means every pool node is in use, so the next request appends one after nodetail.
  ExprNode *nodehead, *nodetail, *nodecursor;
  SavedPos *positions;   // of marked zero divisors
  ExprNode *kept;   // nodes outside the pool, chained through link
};
ExprTreeState *make_part(ExprTreeState *) { return new ExprTreeState(); }
// Each link is read as an argument before the call frees its block, so the walk never touches a
// freed node.
void drop_part(ExprTreeState *s) {
  while (s->nodehead) s->nodehead = freeblock(s->nodehead, s->nodehead->link);
  while (s->positions) s->positions = freeblock(s->positions, s->positions->next);
  while (s->kept) s->kept = freeblock(s->kept, s->kept->link);
  delete s;
}
static ExprTreeState &my() { return *parserun().exprtree; }

// Hands out the node at the cursor, cleared, or appends a fresh one. The cursor stays null after
// an append, so later calls keep appending until a release moves it back.
ExprNode *newnode(int op) {
  ExprNode *n = my().nodecursor;
  if (n) {
    my().nodecursor = n->link;
    // The reset below wipes the whole record; without this copy the rest of the pool would be cut
    // off from the chain.
    ExprNode *link = n->link;
    *n = ExprNode{};
    n->link = link;
  } else {
    n = (ExprNode *)newblock(sizeof(ExprNode), nullptr);
    if (my().nodetail) my().nodetail->link = n;
    else my().nodehead = n;
    my().nodetail = n;
  }
  n->op = (uint8_t)op;
  return n;
}

ExprNode *mknode(int op, ExprNode *left, ExprNode *right) {
  ExprNode *n = newnode(op);
  n->left = left;
  n->right = right;
  return n;
}

ExprNode *varleaf(Symbol *s, TypeRec *type) {
  ExprNode *n = newnode(OP_LEAF);
  n->kind = LK_MEM | LK_SYM;
  n->sym = s;
  n->type = type;
  return n;
}

// Nothing is freed here: later newnode calls overwrite the same records, so no pointer to a pool
// node may be used past this point. Nodes from keepnode are unaffected.
void releasenodes(void) { my().nodecursor = my().nodehead; }

// The tail is saved as well because a null cursor alone can't tell where the nodes made later
// begin.
NodeMark nodemark(void) { return NodeMark{my().nodecursor, my().nodetail}; }

void releaseto(const NodeMark &m) {
  // With every node in use at the mark, those made since were appended.
  if (m.cursor) my().nodecursor = m.cursor;
  else my().nodecursor = m.tail ? m.tail->link : my().nodehead;
}

ExprNode *keepnode(int op) {
  ExprNode *n = (ExprNode *)newblock(sizeof(ExprNode), nullptr);
  n->link = my().kept;
  my().kept = n;
  n->op = (uint8_t)op;
  return n;
}

// Given a node, overwrites it in place, so parents pointing at it see the constant. Its flags and
// link stay as they were. The type is int until the caller sets another.
ExprNode *mkconst(ExprNode *n, int32_t value) {
  if (!n) n = newnode(OP_LEAF);
  n->op = OP_LEAF;
  n->kind = 0;
  n->left = n->right = n->mid = nullptr;
  n->sym = nullptr;
  n->lit = nullptr;
  n->pos = nullptr;
  n->value = value;
  n->type = ty_int();
  return n;
}

const LexToken *savepos(void) {
  SavedPos *p = (SavedPos *)newblock(sizeof(SavedPos), my().positions);
  my().positions = p;
  if (parserun().diag.cur) p->pos = *parserun().diag.cur;
  else p->pos.line = (uint32_t)current_line();
  return &p->pos;
}

bool isintconst(const ExprNode *n) {
  return n && n->op == OP_LEAF && !(n->kind & (LK_MEM | LK_SYM)) && !(n->kind & LK_LIT) && n->type->code <= TY_ULONG;
}
bool isscalarconst(const ExprNode *n) {
  return n && n->op == OP_LEAF && !(n->kind & (LK_MEM | LK_SYM | LK_LIT)) &&
         (n->type->code <= TY_ULONG || n->type->code == TY_PTR);
}
// LK_LIT is not required, so a real constant may come without literal bytes; realvalue reads that
// as 0.
bool isrealconst(const ExprNode *n) {
  return n && n->op == OP_LEAF && !(n->kind & LK_MEM) && isfloatcode(n->type->code);
}
// A function leaf counts even with LK_MEM set, while a pointer leaf counts only once that bit is
// gone, as after decay.
bool isaddrconst(const ExprNode *n) {
  return n && n->op == OP_LEAF && (n->type->code == TY_FUNC || (!(n->kind & LK_MEM) && n->type->code == TY_PTR));
}

double realvalue(const ExprNode *n) {
  double d = 0;
  if (n->lit) memcpy(&d, n->lit->bytes, sizeof d);
  return d;
}

// The literal holds a double's bytes even when type is float, which is what realvalue copies back.
ExprNode *mkreal(ExprNode *n, double value, TypeRec *type) {
  if (!n) n = newnode(OP_LEAF);
  n->op = OP_LEAF;
  n->kind = LK_LIT;
  n->left = n->right = n->mid = nullptr;
  n->sym = nullptr;
  n->lit = addliteral(&value, sizeof value);
  n->value = 0;
  n->type = type;
  return n;
}

static bool commutative(int op) {
  return op == OP_XOR || op == OP_OR || op == OP_EQ || op == OP_NE || op == OP_ADD || op == OP_MUL || op == OP_AND;
}

// Returns nonzero when both trees compute the same value. Calls, assignments and increments never
// match, not even themselves, so comparing a tree with itself also tells whether it has side
// effects. A strict value of 0 relaxes the volatile tests at the top node only, since the
// recursion passes 1.
int sametree(const ExprNode *a, const ExprNode *b, int strict) {
  if (!a || !b) return a == b;
  if (a->op != b->op) return 0;
  if (a->type != b->type && !(a->type->code == TY_PTR && b->type->code == TY_PTR) && !typesequal(a->type, b->type))
    return 0;
  int c = a->type->code;
  // Fields of equal type can still lie at different bits of their storage unit.
  if ((c == TY_BF8 || c == TY_BF16 || c == TY_BF32) &&
      (a->type->bitoffset != b->type->bitoffset || a->type->bitwidth != b->type->bitwidth))
    return 0;
  switch (a->op) {
    case OP_LEAF:
      if ((a->kind & ~LK_INIT) != (b->kind & ~LK_INIT) || a->sym != b->sym || a->lit != b->lit || a->value != b->value)
        return 0;
      if (strict && (a->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM) && (a->sym->mods & M_VOLATILE)) return 0;
      return 1;
    case OP_CALL: case OP_ASSIGN: case OP_POSTINC: case OP_POSTDEC:
      return 0;
    case OP_DEREF:
      if (strict && ((a->flags | b->flags) & NF_VOLATILE)) return 0;
      if (strict && a->left->type->code == TY_PTR && (a->left->type->ptrmods & M_VOLATILE)) return 0;
      return sametree(a->left, b->left, 1);
    case OP_CONV:
      return sametree(a->left, b->left, 1);
    default:
      break;
  }
  if (iscompound(a->op)) return 0;
  if (isunaryop(a->op)) return sametree(a->left, b->left, 1);
  if (a->op == OP_COND && !sametree(a->mid, b->mid, 1)) return 0;
  if (sametree(a->left, b->left, 1) && sametree(a->right, b->right, 1)) return 1;
  // Tries the operands crossed, so a + b matches b + a, but a - b does not match b - a.
  return commutative(a->op) && sametree(a->left, b->right, 1) && sametree(a->right, b->left, 1);
}

// Negates a condition in place by pushing the negation down to the comparisons. A leaf is treated
// as a constant, 5 becoming 0 and 0 becoming 1, so a variable must arrive inside a comparison.
ExprNode *negcond(ExprNode *n) {
  if (!n) return n;
  if (n->op == OP_COMMA) {
    n->right = negcond(n->right);
  } else if (n->op == OP_ANDAND || n->op == OP_OROR) {
    n->left = negcond(n->left);
    n->right = negcond(n->right);
    n->op = (uint8_t)partner(n->op);
  } else if (n->op == OP_LEAF) {
    n->value = n->value == 0;
  } else {
    n->op = (uint8_t)partner(n->op);
  }
  return n;
}

// The result may be n itself or another node, so callers must store what is returned.
ExprNode *convert(ExprNode *n, TypeRec *type) {
  if (typesequal(n->type, type)) return n;
  ExprNode *c = newnode(OP_CONV);
  c->type = type;
  c->left = n;
  return cast(c);
}

// Turns the node itself into its address: an int[10] becomes a pointer to int, and so does a plain
// int.
TypeRec *decay(ExprNode *n) {
  TypeRec *target = n->type->code == TY_ARRAY ? n->type->base : n->type;
  TypeRec *p = newtype(TY_PTR, target);
  if (parserun().opts.sa && (n->flags & NF_NOTLV)) report("invalid lvalue");
  if (n->op == OP_LEAF) {
    if (n->kind & LK_SYM) p->ptrmods = n->sym->mods;
    else if ((n->kind & LK_LIT) && !parserun().opts.sa) p->ptrmods = M_CONST;
    n->kind &= (uint8_t)~LK_MEM;
  } else if (n->op == OP_DEREF) {
    // The address of *p is p, so the operand is copied over the dereference, which keeps its own
    // flags and pool link.
    ExprNode *o = n->left;
    if (o->type->code == TY_PTR) p->ptrmods = o->type->ptrmods;
    uint8_t flags = n->flags;
    ExprNode *link = n->link;   // the pool chain stays as it is
    *n = *o;
    n->link = link;
    n->flags = flags;
  }
  p->ptrmods = defaultspace(p->ptrmods, DS_TARGET, target->code);
  n->type = p;
  return p;
}

TypeRec *promote(TypeRec *t, int widenfloat) {
  if (t->code == TY_ENUM) t = (TypeRec *)underlying(t);
  switch (t->code) {
    case 1: case TY_CHAR: case TY_UCHAR: case TY_BF8: case TY_SHORT: case TY_USHORT: case TY_BF16:
      return ty_int();
    // A field whose values all fit an int promotes to int.
    case TY_BF32: return t->bitwidth < 32 || t->bitsigned ? ty_int() : ty_uint();
    case 67: return ty_ulong();
    case TY_FLOAT: return widenfloat && !parserun().opts.f ? ty_double() : t;
    case TY_PTR: return widenfloat && (t->ptrmods & M_SPACE) != M_FAR ? ty_uint() : t;
    default: return t;
  }
}

// Wraps the value as a store into t would: 300 becomes 44 in an unsigned char, and 200 becomes -56
// in a signed one.
void fitconst(ExprNode *n, const TypeRec *t) {
  if (parserun().opts.cc) return;
  switch (t->code) {
    case TY_CHAR: n->value = (int8_t)n->value; break;
    case TY_UCHAR: n->value = (uint8_t)n->value; break;
    case TY_SHORT: n->value = (int16_t)n->value; break;
    case TY_USHORT: n->value = (uint16_t)n->value; break;
    default:
      if (issignedfield(t) && t->bitwidth < 32) {
        uint32_t sign = 1u << (t->bitwidth - 1);
        // Sign-extends the field. With width 3, sign is 4 and the mask 7, so 5 gives (5 ^ 4) - 4 =
        // -3.
        n->value = (int32_t)((((uint32_t)n->value & (2 * sign - 1)) ^ sign) - sign);
      }
      break;
  }
}

// Called with mask 0, finds the bit for this node's operator and calls itself with it to mark the
// operands. With a mask it marks a variable leaf and goes no deeper, so for a + b * c the + node
// marks only a.
void markops(ExprNode *n, uint32_t mask) {
  if (!n) return;
  if (mask) {
    if (n->op == OP_LEAF && (n->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM)) n->sym->opusage |= mask;
    return;
  }
  if (n->op == OP_LEAF) return;
  // An operator's index is its bit number: OP_MUL at 3 gives 0x8. Reordering changes the meaning
  // of opusage and breaks the match with the compound table.
  static const uint8_t order[] = {OP_ADD, OP_SUB, OP_NEG, OP_MUL, OP_DEREF, OP_DIV, OP_MOD, OP_SHL,
                                  OP_SHR, OP_AND, OP_XOR, OP_OR, OP_LT, OP_GE, OP_GT, OP_LE,
                                  OP_EQ, OP_NE, OP_ANDAND, OP_OROR, OP_NOT, OP_COMPL, OP_POSTINC, OP_POSTDEC};
  int op = n->op;
  if (iscompound(op)) {
    // Indexed by distance from OP_ADDASG, so it must follow the order of the compound operators.
    // Each shares the bit of its plain operator.
    static const uint32_t compound[] = {0x1, 0x2, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800};
    mask = compound[op - OP_ADDASG];
  } else {
    for (int i = 0; i < 24; i++)
      if (order[i] == op) mask = 1u << i;
  }
  // A zero mask passed on would make the operands look up their own operators instead of being
  // marked.
  if (!mask) return;
  markops(n->left, mask);
  if (isbinaryop(op)) markops(n->right, mask);
}

// The left side of a comma is always unused, while the last operand inherits the caller's answer.
// An unused x++ need not keep the old value, so it becomes a compound assignment.
void discard(ExprNode *n, int unused) {
  while (n && n->op == OP_COMMA) {
    discard(n->left, 1);
    n = n->right;
  }
  if (!n || !unused) return;
  if (n->op == OP_POSTINC) n->op = OP_ADDASG;
  else if (n->op == OP_POSTDEC) n->op = OP_SUBASG;
  else if (n->op == OP_CONV) discard(n->left, 1);
}
