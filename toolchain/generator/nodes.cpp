// Expression node operations and the predicates code selection asks.
#include <cstring>

#include "gen.h"


// Starts the location afresh, so a value, name or extra flags must be set after this call, or they
// are lost.
void setloc(ExprNode *node, uint32_t type, uint32_t attr, int base, int indir) {
  node->state = 0;
  node->loc = Loc{};
  node->loc.type = type;
  node->loc.attr = attr;
  node->loc.base = (uint8_t)base;
  node->loc.indir = (uint8_t)indir;
  node->loc.flags = indir ? 1 : 0;
}

void initnode(ExprNode *node, int op, uint32_t type, uint32_t attr, ExprNode *left, ExprNode *right) {
  node->op = (uint16_t)op;
  node->type = type;
  node->attr = attr;
  node->left = left;
  node->right = right;
}

// A leaf answers with its flags, operator 107 with its left operand's attributes, and any other
// node with 0.
uint32_t nodeattr(const ExprNode *node) {
  if (node->op == 0) return node->flags;
  if (node->op == 107 && node->left) return node->left->attr;
  return 0;
}

// Without a match the result is the text's length, so it is a valid index at the terminator, not
// an error mark.
size_t charpos(const char *text, int c) {
  const char *p = strchr(text, c);
  return p ? (size_t)(p - text) : strlen(text);
}

static bool noname(const ExprNode *n) { return !n->name || !*n->name; }

bool isintconst(const ExprNode *n) {
  return n->op == 0 && (n->type & TW_CODE) <= 8 && noname(n) && !n->reg && !n->indir;
}

bool isplainconst(const ExprNode *n) { return n->op == 0 && (n->type & TW_CODE) <= 8 && !n->reg && !n->indir; }

// The register code doubles as the answer, with 0 for no; a nonzero value disqualifies the leaf
// because it is then a register plus an offset.
int isregleaf(const ExprNode *n) {
  if (n->op == 0 && n->reg && noname(n) && n->value == 0 && !n->indir) return n->reg;
  return 0;
}

bool isbitfield(uint32_t code) { return code == IRT_BF16 || code == IRT_BF32 || code == IRT_BF8; }

bool islocalname(const char *name) {
  if (!name) return true;
  const char *p = strchr(name, '<');
  return !p || p[1] == '\'';
}

bool isassignop(int op) { return (op >= 134 && op <= 142) || op == 145 || op == 146; }
bool iscommutative(int op) { return op == 156 || op == 163 || op == 193 || op == 222 || op == 226; }

bool istestgroup(int op) {
  return op == 90 || op == 130 || op == 143 || op == 144 || (op >= 148 && op <= 150) || op == 155 || op == 157;
}

// Whether any node of the tree answers yes.
template <class F> static bool anynode(const ExprNode *n, const F &f) {
  // The test is put to a node before its operands and the walk stops at the first yes; a leaf's
  // child pointers are not followed.
  if (!n) return false;
  if (f(n)) return true;
  if (n->op == 0) return false;
  return anynode(n->left, f) || anynode(n->right, f) || anynode(n->third, f);
}

// Codes are compared exactly: asking for 4 (r3) does not find a leaf holding the pair 65 (r3:r4).
bool usesreg(const ExprNode *n, int reg) {
  return anynode(n, [reg](const ExprNode *x) { return x->op == 0 && x->reg == reg; });
}

bool callsfunction(const ExprNode *n) {
  return anynode(n, [](const ExprNode *x) { return x->op == 169 || x->op == 105 || x->op == 113 || x->op == 180; });
}

bool hastype(const ExprNode *n, uint32_t code) {
  return anynode(n, [code](const ExprNode *x) { return (x->type & TW_CODE) == code; });
}

// True if at most one byte differs from all zeros or from all ones: 0x00120000 passes at k = 2,
// 0xFFFF12FF at k = 1, while 0x00FF0100 fails for every k.
bool isbytefield(uint32_t value) {
  for (int k = 0; k < 4; k++) {
    uint32_t outside = value & ~(0xFFu << (8 * k));
    uint32_t mask = ~(0xFFu << (8 * k));
    if (outside == 0 || outside == mask) return true;
  }
  return false;
}

bool usesregset(const ExprNode *n, const RegSet &set) {
  return anynode(n, [&set](const ExprNode *x) { return x->op == 0 && x->reg && reghas(set, x->reg); });
}
