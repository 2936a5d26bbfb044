// Expression trees: the node record and its operator codes, the helpers
// every expression part uses, the expression parser, casts, the binary
// operator builder and constant expressions.
#pragma once
#include <cstdint>

#include "decl.h"

// Operator codes: a binary operator's code is its token's; the unary forms
// of + - * & are that code minus 0x40.
enum : uint8_t {
  OP_LEAF = 0, OP_COMMA = 0x01, OP_COND = 0x09, OP_POSTINC = 0x0E, OP_POSTDEC = 0x0F,
  OP_ARG = 0x19, OP_CONV = 0x1A, OP_CALL = 0x1B, OP_NEG = 0x22, OP_DEREF = 0x23,
  OP_ADDR = 0x28, OP_NOT = 0x3D, OP_COMPL = 0x3E, OP_DIV = 0x44, OP_MOD = 0x45,
  OP_SHL = 0x46, OP_SHR = 0x47, OP_XOR = 0x49, OP_OR = 0x4A, OP_LT = 0x4B, OP_GE = 0x4C,
  OP_GT = 0x4D, OP_LE = 0x4E, OP_EQ = 0x4F, OP_NE = 0x50, OP_ADDASG = 0x51,
  OP_SUBASG = 0x52, OP_MULASG = 0x53, OP_DIVASG = 0x54, OP_MODASG = 0x55,
  OP_SHLASG = 0x56, OP_SHRASG = 0x57, OP_ANDASG = 0x58, OP_XORASG = 0x59,
  OP_ORASG = 0x5A, OP_ANDAND = 0x5B, OP_OROR = 0x5C, OP_ASSIGN = 0x5F, OP_ADD = 0x61,
  OP_SUB = 0x62, OP_MUL = 0x63, OP_AND = 0x68,
  OP_PREFIX = 0xFE,   // inline prefix: statements (stmts) run before the value (right)
};
// Type codes up to this one are integral (enumerations included).
enum { CODE_INTEGRAL = 75 };

inline bool isbinaryop(int op) { return (op & 0x40) != 0; }
inline bool isunaryop(int op) { return op >= 0x20 && op <= 0x3F; }
inline bool isrelation(int op) { return op >= OP_LT && op <= OP_NE; }
inline bool iscompound(int op) { return op >= OP_ADDASG && op <= OP_ORASG; }
// The negation partner of a relation, && or ||.
inline int partner(int op) { return (((op - 1) ^ 1) + 1); }

// Leaf kinds.
enum : uint8_t {
  LK_MEM = 0x01,      // designates an object
  LK_SYM = 0x02,      // symbol plus offset
  LK_LIT = 0x04,      // literal-pool record plus offset
  LK_INIT = 0x08,     // initialisation target
  LK_ZDIV = 0x20,     // marked zero divisor
  LK_ZMOD = 0x40,     // marked zero modulus
};

// Node flags.
enum : uint8_t {
  NF_RETYPED = 0x01,
  NF_KNOWN = 0x02,   // a constant that stands for a variable's known value
  NF_NOTLV = 0x04, NF_UNION = 0x08, NF_VARARGS = 0x10,
  NF_VOLATILE = 0x20, NF_TAIL = 0x40,
  NF_ENTRYTRUE = 0x80,   // a loop test known to hold on entry
};

// One node. The given record overlays several meanings on its pointer and
// value words; here each has its own field.
struct ExprNode {
  ExprNode *link;         // pool chain
  TypeRec *type;
  uint32_t defmask, usemask;
  ExprNode *left;         // first operand
  Symbol *sym;            // leaf with LK_SYM
  Literal *lit;           // leaf with LK_LIT
  const LexToken *pos;    // marked zero divisor: the saved position
  int32_t value;          // constant, or offset of a symbolic or literal leaf
  ExprNode *mid;          // OP_COND: the true arm
  ExprNode *right;        // second operand
  ExprNode *nextknown;    // known-values chain
  struct Stmt *stmts;     // OP_PREFIX: the statements to run first
  uint32_t size;          // initialiser entries
  uint32_t line;          // operator nodes: where the operator was written
  uint16_t column;
  uint8_t kind;           // leaf kind
  uint8_t flags;
  uint8_t op;
};

ExprNode *newnode(int op);
// A new operator node over two operands.
ExprNode *mknode(int op, ExprNode *left, ExprNode *right);
ExprNode *copytree(const ExprNode *n);   // a tree of its own for a second place
// A leaf of variable s read as type.
ExprNode *varleaf(Symbol *s, TypeRec *type);
// A node that lives for the run (the kept initial values of const objects).
ExprNode *keepnode(int op);
void releasenodes(void);
// The pool as it stands: releaseto() hands back every node made after the
// mark, for a part that keeps none of them (an initialiser's value, once
// written).
struct NodeMark {
  ExprNode *cursor, *tail;
};
NodeMark nodemark(void);
void releaseto(const NodeMark &m);

ExprNode *mkconst(ExprNode *node, int32_t value);
const LexToken *savepos(void);
bool isintconst(const ExprNode *n);
bool isscalarconst(const ExprNode *n);
bool isrealconst(const ExprNode *n);
bool isaddrconst(const ExprNode *n);
int sametree(const ExprNode *a, const ExprNode *b, int strict);
ExprNode *negcond(ExprNode *n);
ExprNode *convert(ExprNode *n, TypeRec *type);
TypeRec *decay(ExprNode *n);
TypeRec *promote(TypeRec *type, int widenfloat);
void fitconst(ExprNode *n, const TypeRec *type);
void markops(ExprNode *n, uint32_t mask);
void discard(ExprNode *n, int unused);
// The real value of a real constant leaf.
double realvalue(const ExprNode *n);
// The value of an integer constant as a real, by its type's signedness.
double intasreal(const ExprNode *n);
// The value of a real or integer constant as a real.
inline double constreal(const ExprNode *n) { return isrealconst(n) ? realvalue(n) : intasreal(n); }
// A real constant leaf of the type, holding value.
ExprNode *mkreal(ExprNode *node, double value, TypeRec *type);

// The expression parser.
struct ExprState {
  uint32_t opcount, callcount, inlinecount;
  int conddepth, ternarydepth;
  int addressmode;
  int staticinit;
  int loopdepth;
  uint16_t fdivmark;
  uint32_t stamp;
  int nosubst;            // constant replacement suspended (sizeof)
  int ncsuspended;        // "#if": const objects are replaced even under -nc
};

ExprNode *expr(int unused);
ExprNode *assignexpr(void);
ExprNode *unaryexpr(int prev);
ExprNode *unary(ExprNode *n);
ExprNode *typename_(void);
ExprNode *addrarms(ExprNode *n);

// Finishing nodes.
ExprNode *cast(ExprNode *n);
void checkrange(int op, const TypeRec *type, ExprNode *e);
ExprNode *binary(ExprNode *n);
// Later parts, each behind one call.
ExprNode *operand(ExprNode *n);          // known values and const replacement
ExprNode *knownvalue(ExprNode *lvalue);
void recordvalue(ExprNode *assign, ExprNode *value);
void forgetaggr(ExprNode *target);
void clearknown(void);
// The known-values list as a whole, for statements to save, merge and restore.
ExprNode *knownstate(void);
void setknown(ExprNode *state);
ExprNode *assignment(ExprNode *n);       // the assignment builder
ExprNode *relational(ExprNode *n);       // relations, &&, || and ?:
// The test an expression makes, built in its slot; null when it cannot be one.
ExprNode *testexpr(ExprNode **slot);
void simplifytest(ExprNode *n);

// The arithmetic rewrites of binary, each a named rule that gives the
// rewritten tree or null when it does not apply.
bool isunsigned(const TypeRec *t);
// The type stays a 32-bit unsigned value once promoted: what makes the
// usual arithmetic conversions of C unsigned.
bool unsignedafterpromotion(const TypeRec *t);
bool foldvalue(int op, uint32_t x, uint32_t y, const TypeRec *type, bool leftunsigned, uint32_t *r);
void markzero(ExprNode *n, ExprNode *divisor, uint8_t mark);
ExprNode *pairrewrite(ExprNode *n);      // ~a & ~b, (-a) + (-b), 1 - b of a one-bit field
ExprNode *commonfactor(ExprNode *n);     // x*p + x*q -> x*(p + q)
ExprNode *sharedshift(ExprNode *n);      // (a << n) & (b << n) -> (a & b) << n
void swapoperands(ExprNode *n);          // constants and leaves to the right
ExprNode *constantright(ExprNode *n);    // x op v
ExprNode *constantfree(ExprNode *n);     // 0 / x, x - x, x + x
ExprNode *reassociate(ExprNode *n);      // (y op X) op V
ExprNode *constantleft(ExprNode *n);     // c - (y + d)
ExprNode *outward(ExprNode *n);          // (y + c) + z -> (y + z) + c

// Constant expressions: 1 when an expression was read.
int constexpr_(long *result, int mode);
// Reports the zero divisors marked in a tree.
void checkzero(const ExprNode *n);
