// Expression trees as text, for tests: operators by their C spelling,
// leaves by name, value or literal, types by their short names.
#pragma once
#include <cstdio>
#include <string>

#include "expr.h"

namespace treetext {

// Derived types recurse through base, so a pointer to a pointer to int gives "ptr(ptr(int))" and
// one without a base gives "ptr(?)". Array lengths, parameter lists and tags leave no trace:
// arrays of 4 and of 8 ints read alike.
inline std::string type(const TypeRec *t) {
  if (!t) return "?";
  switch (t->code) {
    case TY_CHAR: return "char";
    case TY_UCHAR: return "uchar";
    case TY_SHORT: return "short";
    case TY_USHORT: return "ushort";
    case TY_INT: return "int";
    case TY_UINT: return "uint";
    case TY_LONG: return "long";
    case TY_ULONG: return "ulong";
    case TY_FLOAT: return "float";
    case TY_DOUBLE: return "double";
    case TY_VOID: return "void";
    case TY_BF8: case TY_BF16: case TY_BF32: return "bitfield";
    case TY_STRUCT: return "struct";
    case TY_UNION: return "union";
    case TY_ENUM: return "enum";
    case TY_PTR: return "ptr(" + type(t->base) + ")";
    case TY_ARRAY: return "array(" + type(t->base) + ")";
    case TY_FUNC: return "func(" + type(t->base) + ")";
    default: return "code" + std::to_string(t->code);
  }
}

// The spellings "-", "*" and "&" each stand for a unary and a binary operator; tree() keeps them
// apart by the parentheses it puts around binary ones only. An operator not listed gives "?".
inline const char *opname(int op) {
  switch (op) {
    case OP_COMMA: return ",";
    case OP_NEG: return "-";
    case OP_DEREF: return "*";
    case OP_ADDR: return "&";
    case OP_NOT: return "!";
    case OP_COMPL: return "~";
    case OP_DIV: return "/";
    case OP_MOD: return "%";
    case OP_SHL: return "<<";
    case OP_SHR: return ">>";
    case OP_XOR: return "^";
    case OP_OR: return "|";
    case OP_LT: return "<";
    case OP_GE: return ">=";
    case OP_GT: return ">";
    case OP_LE: return "<=";
    case OP_EQ: return "==";
    case OP_NE: return "!=";
    case OP_ADDASG: return "+=";
    case OP_SUBASG: return "-=";
    case OP_MULASG: return "*=";
    case OP_DIVASG: return "/=";
    case OP_MODASG: return "%=";
    case OP_SHLASG: return "<<=";
    case OP_SHRASG: return ">>=";
    case OP_ANDASG: return "&=";
    case OP_XORASG: return "^=";
    case OP_ORASG: return "|=";
    case OP_ANDAND: return "&&";
    case OP_OROR: return "||";
    case OP_ASSIGN: return "=";
    case OP_ADD: return "+";
    case OP_SUB: return "-";
    case OP_MUL: return "*";
    case OP_AND: return "&";
    default: return "?";
  }
}

inline std::string leaf(const ExprNode *n) {
  // Only a positive offset needs its sign added: 4 gives "+4", -4 gives "-4", and 0 leaves the
  // name or string bare.
  std::string off = n->value ? (n->value > 0 ? "+" : "") + std::to_string(n->value) : "";
  if (n->kind & LK_SYM) {
    std::string name(namechars(n->sym), (size_t)namelen(n->sym));
    // Without LK_MEM the leaf is the symbol's address, not its contents: "&a+4" against "a+4".
    return (n->kind & LK_MEM ? "" : "&") + name + off;
  }
  if (n->kind & LK_LIT) {
    if (isfloatcode(n->type->code)) {
      char b[64];
      // %g keeps six significant digits and drops a zero fraction, so 2.0 reads "2", just like an
      // integer constant.
      snprintf(b, sizeof b, "%g", realvalue(n));
      return b;
    }
    // The explicit length keeps zero bytes inside the literal; nothing is escaped.
    return "\"" + std::string((const char *)n->lit->bytes, n->lit->length) + "\"" + off;
  }
  if (n->kind & LK_MEM) return "*" + std::to_string(n->value);
  return std::to_string(n->value);
}

// The tree in prefix-free infix form, every operator node in parentheses.
inline std::string tree(const ExprNode *n) {
  if (!n) return "null";
  switch (n->op) {
    case OP_LEAF: return leaf(n);
    // A conversion gets no parentheses of its own; a binary operand brings them, as in "(int)(a +
    // b)".
    case OP_CONV: return "(" + type(n->type) + ")" + tree(n->left);
    case OP_COND: return "(" + tree(n->left) + " ? " + tree(n->mid) + " : " + tree(n->right) + ")";
    case OP_POSTINC: return "(" + tree(n->left) + "++)";
    case OP_POSTDEC: return "(" + tree(n->left) + "--)";
    case OP_CALL: {
      const ExprNode *f = n->left;
      // A callee that is a plain symbol bypasses leaf(), which would put "&" before a function's
      // address: the text is "g()", not "&g()".
      std::string s = f->op == OP_LEAF && (f->kind & LK_SYM) ? std::string(namechars(f->sym), (size_t)namelen(f->sym))
                                                            : tree(f);
      s += "(";
      const ExprNode *a = n->right;
      // Arguments chain through the right links, and the last one is the final right node itself:
      // ARG(a, ARG(b, c)) gives "a, b, c". A null right gives "()".
      for (; a && a->op == OP_ARG; a = a->right) s += tree(a->left) + ", ";
      if (a) s += tree(a);
      return s + ")";
    }
    default:
      if (isunaryop(n->op)) return std::string(opname(n->op)) + tree(n->left);
      return "(" + tree(n->left) + " " + opname(n->op) + " " + tree(n->right) + ")";
  }
}

}  // namespace treetext
