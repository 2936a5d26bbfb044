// The expression parser: tokenizer, precedence climbing, primaries, postfix
// forms, casts and type names, and the entry points xexpr, xfree and
// Expression.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/engine.h"
#include "command/expr.h"
#include "model/sink.h"
#include "model/callstack.h"
#include "model/hooks.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/util.h"
#include "model/values.h"
#include "nesting.h"

int noassign;
int xerror;

void seterror(int error) {
  if (!xerror) xerror = error;
}

// The evaluator's state. Nested evaluations (none today) would save it as
// xexpr saves the fetch flag and the pending error.
static struct {
  const char *cur;
  int pushed;              // a token is pushed back
  int pushtok;
  const char *pushstart;
  const char *tokstart;    // start of the last token read
  int32_t ival;
  uint32_t itype;          // the C type of the last integer literal
  double dval;
  LocSpec loc;             // the last name token
  std::string name;        // its symbol text (the parse buffer is shared)
  std::string func, file;
  std::string opname;      // the compound assignment operator last read
  int fetch;
  // '?' read whose ':' is still to come: a ':' then ends a name (a
  // file-prefixed name goes in parentheses there).
  int conditionals;
} ev;

// While set, operands are parsed for their types only: the branch of a
// conditional not taken and the operand of sizeof (C evaluates neither).
int xskipping;

static bool isendchar(char c) {
  return c == 0 || c == '"' || c == ',' || c == ';' || c == '{' || c == '}';
}

// An integer constant as C types it: the digits in the base their prefix
// gives (0x, 0b, 0), then the suffixes u and l in either order and case.
// A decimal constant above the int range is unsigned long, a hexadecimal,
// octal or binary one unsigned int; u makes it unsigned, l long. Answers
// the characters used, 0 when the value needs more than 32 bits.
static int intliteral(const char *p, int32_t *value, uint32_t *type) {
  int i = 0, base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit((unsigned char)p[2])) base = 16, i = 2;
  else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B') && (p[2] == '0' || p[2] == '1')) base = 2, i = 2;
  else if (p[0] == '0') base = 8;
  uint64_t v = 0;
  bool big = false;
  for (;; i++) {
    int c = (unsigned char)p[i], d = isdigit(c) ? c - '0' : isxdigit(c) ? (tolower(c) - 'a' + 10) : 99;
    if (d >= base) break;
    v = v * (uint64_t)base + (uint64_t)d;
    if (v > 0xFFFFFFFFu) big = true, v = 0xFFFFFFFFu;
  }
  bool u = false;
  int l = 0;
  for (;; i++) {
    char c = p[i];
    if ((c == 'u' || c == 'U') && !u) u = true;
    else if ((c == 'l' || c == 'L') && !l) l = p[i + 1] == c ? 2 : 1, i += l - 1;
    else break;
  }
  *value = (int32_t)(uint32_t)v;
  bool fits = v <= 0x7FFFFFFFu;
  if (u) *type = l ? DT_TC_ULONG : DT_TC_UINT;
  else if (l) *type = fits ? DT_TC_LONG : DT_TC_ULONG;
  else *type = fits ? DT_TC_INT : base == 10 ? DT_TC_ULONG : DT_TC_UINT;
  return big ? 0 : i;
}

unsigned char cconstchar(const char **q) {
  const char *p = *q;
  if (*p != '\\' || !p[1]) {
    *q = p + 1;
    return *p;
  }
  p++;
  int v;
  if (*p >= '0' && *p <= '7') {
    v = 0;
    for (int i = 0; i < 3 && *p >= '0' && *p <= '7'; i++) v = v * 8 + (*p++ - '0');
  } else if (*p == 'x' && isxdigit((unsigned char)p[1])) {
    v = 0;
    for (p++; isxdigit((unsigned char)*p); p++) v = (v * 16 + (isdigit((unsigned char)*p) ? *p - '0' : (tolower(*p) - 'a' + 10))) & 0xFFF;
  } else {
    static const char from[] = "ntr0abfv", to[] = "\n\t\r\0\a\b\f\v";
    const char *k = strchr(from, *p);
    // Any other character stands for itself (\\, \', \").
    v = k && *p ? to[k - from] : *p;
    p++;
  }
  *q = p;
  return (unsigned char)v;
}

// The length of a compound assignment operator at p ("+=", "<<=", ...),
// 0 for none.
static int compoundlength(const char *p) {
  if ((p[0] == '<' || p[0] == '>') && p[1] == p[0] && p[2] == '=') return 3;
  if (strchr("+-*/%&|^", p[0]) && p[0] && p[1] == '=') return 2;
  return 0;
}

static int nametoken(const char *p);

static int nexttok(void) {
  if (ev.pushed) {
    ev.pushed = 0;
    ev.tokstart = ev.pushstart;
    return ev.pushtok;
  }
  const char *p = ev.cur;
  while (*p == ' ' || *p == '\t') p++;
  ev.cur = p;
  ev.tokstart = p;
  if (xerror || isendchar(*p) || (*p == '=' && p[1] != '=' && noassign)) return T_END;
  char c = *p, n = p[1];
  if (isdigit((unsigned char)c)) {
    int used = parselong(p, (int)strnlen(p, 20), &ev.ival, 1);
    if (p[used] == '.' || p[used] == 'e' || p[used] == 'E') {
      used = parsedouble(p, (int)strnlen(p, 24), &ev.dval);
      ev.cur = p + used;
      return T_FLOAT;
    }
    used = intliteral(p, &ev.ival, &ev.itype);
    if (!used) {
      seterror(XE_BIGCONST);
      return T_END;
    }
    ev.cur = p + used;
    return T_INT;
  }
  // The update command's "?" (read the value) ends its target.
  if (c == '?' && noassign) return T_END;
  if (c == '?') {
    ev.cur = p + 1;
    return T_QUEST;
  }
  if (c == ':' && ev.conditionals) {
    ev.cur = p + 1;
    return T_COLON;
  }
  if (c == '\'') {
    // C's value: one character is a (signed) char; several are their bytes
    // side by side, the last one lowest, in an int.
    uint32_t v = 0;
    int n = 0;
    const char *q = p + 1;
    for (; *q && *q != '\''; n++) v = v << 8 | cconstchar(&q);
    if (!*q) {
      seterror(XE_SYNTAX);
      return T_END;
    }
    ev.ival = n == 1 ? (int32_t)(int8_t)v : (int32_t)v;
    ev.itype = DT_TC_INT;
    ev.cur = q + 1;
    return T_INT;
  }
  // C's ++, -- and compound assignments: none of them is evaluated, and
  // read as two operators they would give another value ("--x" is x).
  if ((c == '+' || c == '-') && n == c) {
    ev.cur = p + 2;
    return c == '+' ? T_INCR : T_DECR;
  }
  if (int len = compoundlength(p)) {
    ev.opname.assign(p, (size_t)len);
    ev.cur = p + len;
    return T_COMPOUND;
  }
  struct Op {
    char a, b;
    int tok;
  };
  // Two-character forms first.
  static const Op ops[] = {
      {'!', '=', T_NE}, {'&', '&', T_ANDAND}, {'-', '>', T_ARROW}, {'<', '<', T_SHL}, {'<', '=', T_LE},
      {'=', '=', T_EQ}, {'>', '>', T_SHR},    {'>', '=', T_GE},    {'|', '|', T_OROR}, {'!', 0, T_NOT},
      {'%', 0, T_MOD},  {'&', 0, T_AND},      {'(', 0, T_LP},      {')', 0, T_RP},     {'*', 0, T_MUL},
      {'+', 0, T_PLUS}, {'-', 0, T_MINUS},    {'.', 0, T_DOT},     {'/', 0, T_DIV},    {'<', 0, T_LT},
      {'=', 0, T_ASSIGN}, {'>', 0, T_GT},     {'[', 0, T_LB},      {']', 0, T_RB},     {'^', 0, T_XOR},
      {'|', 0, T_OR},   {'~', 0, T_TILDE},    {'#', 0, T_HASH},
  };
  for (const Op &o : ops) {
    if (o.a != c || (o.b && o.b != n)) continue;
    ev.cur = p + (o.b ? 2 : 1);
    return o.tok;
  }
  return nametoken(p);
}

// An absolute path's file prefix at p: "/dir/file.c:name".
static bool abspathname(const char *p) {
  if (*p != '/') return false;
  while (*p && (isalnum((unsigned char)*p) || strchr("$@_./\\", *p))) p++;
  return *p == ':' && (isalpha((unsigned char)p[1]) || p[1] == '_' || p[1] == '$');
}

// The name token at p: a variable, function or engine symbol with its file
// or function prefix.
static int nametoken(const char *p) {
  // A '.' after the name is a member access; before a ':' it belongs to a
  // file name ("file.c:name"). The location reader takes any '.' as a name
  // character, so it reads the name up to the member's '.'.
  // The location reader is given the name alone: it would read on over an
  // operator that follows without a blank ("f():a=7").
  size_t k = 0, dot = 0;
  for (; p[k] && (isalnum((unsigned char)p[k]) || strchr("$@_./\\:", p[k]) || (p[k] == '(' && p[k + 1] == ')'));
       k++) {
    if (p[k] == '(') k++;
    // A path's '/' belongs to the name only before the file's ':'; else it
    // divides ("k/m").
    if (p[k] == '/' || p[k] == '\\') {
      size_t j = k;
      while (p[j] && (isalnum((unsigned char)p[j]) || strchr("$@_./\\", p[j]))) j++;
      if (p[j] != ':' || ev.conditionals) break;
    }
    if (p[k] == '.' && !dot) dot = k;
    // Between '?' and its ':' a ':' ends the name, unless it follows a
    // function's "()" (a local of another function).
    if (p[k] == ':' && ev.conditionals && !(k >= 2 && p[k - 1] == ')' && p[k - 2] == '(')) break;
    if (p[k] == ':') dot = 0;
  }
  std::string word(p, dot ? dot : k);
  const char *rest = p + (parseloc(word.c_str(), &ev.loc) - word.c_str());
  if (!ev.loc.given || (!ev.loc.symbol && !ev.loc.func) || rest == p) {
    seterror(XE_BADVAR);
    return T_END;
  }
  ev.name = ev.loc.symbol ? ev.loc.symbol : "";
  ev.func = ev.loc.func ? ev.loc.func : "";
  ev.file = ev.loc.file ? ev.loc.file : "";
  ev.cur = rest;
  return T_NAME;
}

const char *xargend(const char *p) {
  int depth = 0;
  for (; *p; p++) {
    if (*p == '\'' || *p == '"') {
      char q = *p;
      while (p[1] && p[1] != q) p += p[1] == '\\' && p[2] ? 2 : 1;
      if (!p[1]) return p + 1;
      p++;
    } else if (*p == '(' || *p == '[') {
      depth++;
    } else if ((*p == ')' || *p == ']') && depth) {
      depth--;
    } else if (!depth && strchr(",;}", *p)) {
      break;
    }
  }
  return p;
}

std::string xargtext(const char *p) {
  size_t n = (size_t)(xargend(p) - p);
  while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) n--;
  return std::string(p, n);
}

bool xwholeerror(int error) {
  return error == XE_CALL || error == XE_NOTYPE || error == XE_BIGCONST || error == XE_NOTOPERATOR ||
         error == XE_BADCAST;
}

std::string xerrorline(int error, const ValueNode *node, const char *p) {
  std::string text = xwholeerror(error) ? xargtext(p) : node && node->text ? node->text : "";
  return std::string(xerrortext(error)) + ": " + text;
}

bool assigns(const char *text) {
  for (const char *p = text; *p; p++) {
    if (*p == '\'' || *p == '"') {
      char q = *p;
      while (p[1] && p[1] != q) p += p[1] == '\\' && p[2] ? 2 : 1;
      if (!p[1]) break;
      p++;
    } else if (strchr("!<>=", *p) && p[1] == '=') {
      p++;
    } else if ((*p == '<' || *p == '>') && p[1] == *p) {
      p++;   // a shift: "<<=" is a shift and an assignment, as nexttok reads it
    } else if (*p == '=') {
      return true;
    }
  }
  return false;
}

static void pushback(int tok) {
  if (ev.pushed) {
    seterror(XE_INTERNAL);
    return;
  }
  ev.pushed = 1;
  ev.pushtok = tok;
  ev.pushstart = ev.tokstart;
}

// A plain name: no file or function part.
static bool plainname(void) { return ev.file.empty() && ev.func.empty() && !ev.loc.colon; }

static int precedence(int tok) {
  switch (tok) {
    case T_MUL: case T_DIV: case T_MOD: return 14;
    case T_PLUS: case T_MINUS: return 13;
    case T_SHL: case T_SHR: return 12;
    case T_LT: case T_LE: case T_GT: case T_GE: return 11;
    case T_EQ: case T_NE: return 10;
    case T_AND: return 9;
    case T_XOR: return 8;
    case T_OR: return 7;
    case T_ANDAND: return 6;
    case T_OROR: return 5;
    case T_ASSIGN: return 1;
    default: return 0;   // no binary operator
  }
}

static ValueNode *newnode(void) { return (ValueNode *)calloc(1, sizeof(ValueNode)); }

// A right operand lives only while its operator is applied.
static void dropnode(ValueNode *node) {
  releasederiv(node);
  free(node->text);
  free(node);
}

// ---- derivation data

uint32_t nodetypesize(const ValueNode *node) {
  VarRecord v{};
  v.type = node->type;
  v.deriv = node->deriv;
  return typesize(&v);
}

static uint32_t derivcount(uint32_t type, const DerivWord *deriv) {
  if (!deriv) return 0;
  VarRecord v{};
  v.type = type;
  return (uint32_t)(derivbase(&v) + typelevels(&v) + (dt_hasdesc(basecode(type)) ? 1 : 0));
}

void releasederiv(ValueNode *node) {
  if (node->ownsderiv) free(node->deriv);
  node->deriv = nullptr;
  node->ownsderiv = 0;
  node->nderiv = 0;
}

void setderiv(ValueNode *node, DerivWord *words, uint32_t n) {
  releasederiv(node);
  node->deriv = words;
  node->ownsderiv = words != nullptr;
  node->nderiv = n;
}

// The type's derivations with level i removed (remove) or a pointer level
// inserted on top; the derivation words follow.
static void relevel(ValueNode *node, bool add) {
  VarRecord v{};
  v.type = node->type;
  int base = derivbase(&v), levels = typelevels(&v);
  uint32_t old = derivcount(node->type, node->deriv);
  uint32_t derivs = node->type & 0xFFFFFF00u, code = basecode(node->type);
  uint32_t n = add ? (old ? old + 1 : (uint32_t)levels + 1) : (old ? old - 1 : 0);
  if (add) {
    node->type = ((derivs >> 2 | 0x40000000u) & 0xFFFFFF00u) | code;
  } else {
    node->type = ((derivs << 2) & 0xFFFFFF00u) | code;
  }
  if (!node->deriv && !add) return;
  DerivWord *w = (DerivWord *)calloc(n ? n : 1, sizeof(DerivWord));
  if (node->deriv) {
    if (add) {
      for (int i = 0; i < base; i++) w[i] = node->deriv[i];
      w[base] = 0;
      for (uint32_t i = base; i < old; i++) w[i + 1] = node->deriv[i];
    } else {
      for (int i = 0; i < base; i++) w[i] = node->deriv[i];
      for (uint32_t i = base + 1; i < old; i++) w[i - 1] = node->deriv[i];
    }
  }
  setderiv(node, w, n);
}

void droplevel(ValueNode *node) { relevel(node, false); }
void addptrlevel(ValueNode *node) { relevel(node, true); }

uint32_t elemsize(const ValueNode *node) {
  // Drop the level on a copy without touching the node's block.
  VarRecord v{};
  v.type = node->type;
  int base = derivbase(&v);
  uint32_t old = derivcount(node->type, node->deriv);
  DerivWord words[64] = {};
  if (node->deriv && old <= 64) {
    for (int i = 0; i < base; i++) words[i] = node->deriv[i];
    for (uint32_t i = base + 1; i < old; i++) words[i - 1] = node->deriv[i];
    v.deriv = words;
  }
  v.type = ((node->type & 0xFFFFFF00u) << 2 & 0xFFFFFF00u) | basecode(node->type);
  return typesize(&v);
}

// ---- values

void fetchvalue(ValueNode *node) {
  unsigned code = basecode(node->type), top = topstep(node->type);
  if (top == 2 || top == 3 || (!isderived(node->type) && (code == DT_TC_STRUCT || code == DT_TC_UNION)) || node->storage == 18 ||
      node->storage == 19) {
    node->value.u = node->address;
    return;
  }
  TgtValue v{};
  getvalue(&v, node->address, node->deriv, node->storage, node->type, node->ptrclass);
  memcpy(node->value.b, v.b, 8);
}

// ---- type names

enum {
  TF_CHAR = 0x1, TF_SHORT = 0x2, TF_INT = 0x4, TF_LONG = 0x8, TF_FLOAT = 0x10, TF_DOUBLE = 0x20,
  TF_SIGNED = 0x40, TF_UNSIGNED = 0x80, TF_CONST = 0x100, TF_VOLATILE = 0x200, TF_VOID = 0x400,
  TF_STRUCT = 0x800, TF_UNION = 0x1000, TF_ENUM = 0x2000, TF_TYPEDEF = 0x8000,
  TF_TAGGED = TF_STRUCT | TF_UNION | TF_ENUM,
};

struct TypeName {
  unsigned flags;
  int ptrs;
  VarRecord decl;   // the typedef's record, or the tagged type's
  DerivWord desc;   // a tagged type's derivation data: its TypeDesc alone
  uint32_t elems;   // an array's elements ("int[3]"); 0 for no array
  std::string text; // the words as written, for messages
  std::string dims; // an array's dimensions as written
};

// What a refused cast says (the text of XE_BADCAST).
static std::string badcast;
static const char kcastonly[] = "C casts only to a number or a pointer type";

static void refusecast(const std::string &text) {
  if (xerror) return;
  badcast = text;
  seterror(XE_BADCAST);
}

// The words of a tag that names no type the program describes, and what
// may help.
static std::string unknowntag, typehint;

static unsigned keywordflag(const std::string &w) {
  static const struct {
    const char *word;
    unsigned flag;
  } words[] = {{"char", TF_CHAR},     {"short", TF_SHORT},       {"int", TF_INT},           {"long", TF_LONG},
               {"float", TF_FLOAT},   {"double", TF_DOUBLE},     {"signed", TF_SIGNED},     {"unsigned", TF_UNSIGNED},
               {"const", TF_CONST},   {"volatile", TF_VOLATILE}, {"void", TF_VOID},         {"struct", TF_STRUCT},
               {"union", TF_UNION},   {"enum", TF_ENUM}};
  for (auto &k : words)
    if (w == k.word) return k.flag;
  return 0;
}

// The file-scope variables of every source file, in file order.
template <typename F>
static const VarRecord *eachfilevar(F match) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    FunctionRecord *scope = f->functions;
    while (scope && scope->next) scope = scope->next;
    if (!scope || !scope->vars) continue;
    for (int i = 0; i < scope->nvars; i++)
      if (scope->vars[i].name && match(scope->vars[i])) return &scope->vars[i];
  }
  return nullptr;
}

static const VarRecord *findtypedef(const std::string &name) {
  return eachfilevar([&](const VarRecord &v) { return v.cls == DT_SC_TYPEDEF && name == v.name; });
}

static bool validflags(unsigned f) {
  // C's qualifiers change no value: "const int" casts as "int" does; a
  // qualifier alone names no type.
  if (f & (TF_CONST | TF_VOLATILE)) {
    f &= ~(TF_CONST | TF_VOLATILE);
    if (!f) return false;
  }
  static const unsigned sets[] = {
      0x1,  0x41, 0x81, 0x2,  0x42, 0x82, 0x6,   0x46,  0x86,   0x4,   0x44,   0x84,   0x40,   0x80,
      0x8,  0x48, 0x88, 0xC,  0x4C, 0x8C, 0x10,  0x20,  0x28,   0x400, 0x800,  0x1000, 0x2000, 0x8000,
  };
  for (unsigned s : sets)
    if (f == s) return true;
  return false;
}

static unsigned normalise(unsigned f) {
  f &= ~(TF_CONST | TF_VOLATILE);
  if (f == TF_SIGNED || f == TF_UNSIGNED) f |= TF_INT;
  if ((f & (TF_SHORT | TF_INT)) == (TF_SHORT | TF_INT) || (f & (TF_LONG | TF_INT)) == (TF_LONG | TF_INT)) f &= ~TF_INT;
  if ((f & TF_SIGNED) && (f & (TF_INT | TF_SHORT | TF_LONG))) f &= ~TF_SIGNED;
  return f;
}

// After '(': reads a type name and its ')'. Answers false when the text is
// no type name; the words read stay read, and the token that ended them is
// pushed back.
static bool parsetypename(TypeName *tn) {
  *tn = {};
  int t;
  for (;;) {
    t = nexttok();
    if (t != T_NAME || !plainname()) break;
    std::string word = ev.name;
    unsigned k = keywordflag(word);
    // A typedef name comes first, or after the qualifiers alone.
    if (!k && !(tn->flags & ~(TF_CONST | TF_VOLATILE))) {
      if (const VarRecord *td = findtypedef(word)) {
        tn->flags |= TF_TYPEDEF;
        tn->decl = *td;
        tn->text += (tn->text.empty() ? "" : " ") + word;
        continue;
      }
    }
    // Words of a type that do not go together ("unsigned myint", "long
    // long", "myint int"): no expression reads so either.
    bool specified = tn->flags & ~(TF_CONST | TF_VOLATILE);
    if (specified && (!k || ((tn->flags & k) && !(k & (TF_CONST | TF_VOLATILE))) ||
                      ((tn->flags & TF_TYPEDEF) && !(k & (TF_CONST | TF_VOLATILE))))) {
      if (k || findtypedef(word)) {
        unknowntag = tn->text + " " + word;
        typehint = tn->flags & TF_TYPEDEF || findtypedef(word)
                       ? " (a typedef name takes no other type words: write (" +
                             std::string(tn->flags & TF_TYPEDEF ? tn->decl.name : word.c_str()) + "))"
                   : k == TF_LONG ? " (the debugger's integers have 32 bits: write (long))"
                                  : "";
        seterror(XE_NOTYPE);
        return false;
      }
    }
    if (!k || (tn->flags & k)) {
      pushback(t);
      t = nexttok();   // the same token again, as the end of the words
      break;
    }
    tn->text += (tn->text.empty() ? "" : " ") + word;
    if (k & TF_TAGGED) {
      int tt = nexttok();
      if (tt != T_NAME || !plainname()) {
        pushback(tt);
        t = nexttok();
        break;
      }
      unsigned kind = k == TF_STRUCT ? DT_TC_STRUCT : k == TF_UNION ? DT_TC_UNION : DT_TC_ENUM;
      uint32_t code = 0;
      TypeDesc *d = findtagtype(ev.name.c_str(), kind, &code);
      if (!d) {
        unknowntag = word + " " + ev.name;
      typehint.clear();
        seterror(XE_NOTYPE);
        return false;
      }
      tn->decl = VarRecord{};
      tn->decl.type = code;
      tn->desc = (DerivWord)d;
      tn->decl.deriv = &tn->desc;
      tn->text += " " + ev.name;
    }
    tn->flags |= k;
  }
  while (t == T_MUL && tn->flags) {
    tn->ptrs++;
    t = nexttok();
  }
  // An array type's dimensions: "int[3][2]", for sizeof.
  while (t == T_LB && tn->flags && validflags(tn->flags)) {
    if (nexttok() != T_INT || ev.ival <= 0 || nexttok() != T_RB) {
      seterror(XE_SYNTAX);
      return false;
    }
    uint64_t n = (uint64_t)(tn->elems ? tn->elems : 1) * (uint32_t)ev.ival;
    tn->elems = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)n;
    tn->dims += "[" + std::to_string(ev.ival) + "]";
    t = nexttok();
  }
  if (t == T_RP && validflags(tn->flags)) {
    tn->flags = normalise(tn->flags);
    return true;
  }
  if (t == T_RP && tn->flags && !(tn->flags & ~(TF_CONST | TF_VOLATILE))) {
    unknowntag = tn->text;
    typehint = " (a qualifier names no type: write (" + tn->text + " int))";
    seterror(XE_NOTYPE);
    return false;
  }
  if (tn->ptrs) seterror(XE_SYNTAX);
  pushback(t);
  return false;
}

// "(name) operand" where name is nothing known: a cast to a type the debug
// information does not have (a typedef of a file compiled without -xx),
// not a variable that is missing.
// In sizeof (no operand follows) the name may be a variable as well.
static void unknowncast(const char *inside, bool insizeof) {
  const char *p = inside, *name = p;
  while (isalnum((unsigned char)*p) || *p == '_') p++;
  std::string word(name, (size_t)(p - name));
  bool pointer = false;
  while (*p == ' ' || *p == '\t' || *p == '*') pointer |= *p++ == '*';
  if (word.empty() || isdigit((unsigned char)word[0]) || *p != ')') return;
  p++;
  while (*p == ' ' || *p == '\t') p++;
  if (!insizeof && !isalnum((unsigned char)*p) && !strchr("_$('", *p)) return;
  unknowntag = word;
  typehint = std::string(insizeof && !pointer ? " or variable" : "") +
             " (a typedef is known in a file compiled with tqppc -p-xx)";
  xerror = XE_NOTYPE;
}

// A typedef's base type as type-name flags (0 refuses it).
static unsigned typedefflags(const VarRecord &td) {
  switch (basecode(td.type)) {
    case DT_TC_SCHAR: return 0x41;
    case DT_TC_CHAR: return 0x1;
    case DT_TC_UCHAR: return 0x81;
    case DT_TC_SHORT: return 0x2;
    case DT_TC_USHORT: return 0x82;
    case DT_TC_INT: return 0x4;
    case DT_TC_UINT: return 0x84;
    case DT_TC_LONG: return 0x8;
    case DT_TC_ULONG: return 0x88;
    case DT_TC_FLOAT: return 0x10;
    case DT_TC_DOUBLE: return 0x20;
    case DT_TC_STRUCT: return TF_STRUCT;
    case DT_TC_UNION: return TF_UNION;
    case 74: case 75: case 76: case 77: case 78: return TF_ENUM;
    case DT_TC_VOID: return TF_VOID;
    default: return 0;
  }
}

static uint32_t sizeofelement(const TypeName &tn);

static uint32_t sizeoftype(const TypeName &tn) {
  uint64_t n = (uint64_t)sizeofelement(tn) * (tn.elems ? tn.elems : 1);
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)n;
}

static uint32_t sizeofelement(const TypeName &tn) {
  if (tn.ptrs) return 4;
  if (tn.flags & (TF_TAGGED | TF_TYPEDEF)) return typesize(&tn.decl);
  if (tn.flags & TF_CHAR) return 1;
  if (tn.flags & TF_SHORT) return 2;
  if (tn.flags & (TF_LONG | TF_INT | TF_FLOAT)) return 4;
  return 8;
}

// The cast to an enumeration (a tag or a typedef of one): the value in the
// enumeration's own bytes, signed as the compiler made it.
static void enumcast(ValueNode *node, const VarRecord &decl) {
  int32_t v = isfloating(node->type) ? truncdouble(node->value.d) : node->value.l;
  unsigned code = basecode(decl.type);
  if (code == DT_TC_CHARENUM || code == DT_TC_SHORTENUM) {
    bool sign = enumissigned(code, decl.deriv);
    if (code == DT_TC_CHARENUM) v = sign ? (int8_t)v : (uint8_t)v;
    else v = sign ? (int16_t)v : (uint16_t)v;
  }
  uint32_t n = derivcount(decl.type, decl.deriv);
  DerivWord *w = nullptr;
  if (n) {
    w = (DerivWord *)calloc(n, sizeof(DerivWord));
    memcpy(w, decl.deriv, n * sizeof(DerivWord));
  }
  node->type = code;
  setderiv(node, w, n);
  node->value.d = 0;
  node->value.l = v;
  node->storage = VS_VALUE;
}

static void applycast(ValueNode *node, TypeName &tn) {
  unsigned flags = tn.flags;
  int ptrs = tn.ptrs;
  // C casts to a number or a pointer: no structure, union, array or
  // function is a cast's type.
  const std::string named = "(" + tn.text + ")";
  if (tn.elems) return refusecast("(" + tn.text + (tn.ptrs ? " " + std::string(tn.ptrs, '*') : "") + tn.dims + ") is an array type: " + kcastonly);
  unsigned levels = 0;
  if (flags & TF_TYPEDEF) {
    levels = (unsigned)typelevels(&tn.decl);
    flags = typedefflags(tn.decl);
    if (!ptrs && levels && topstep(tn.decl.type) == 3) return refusecast(named + " is an array type: " + kcastonly);
    if (!ptrs && levels && topstep(tn.decl.type) == 2) return refusecast(named + " is a function type: " + kcastonly);
    if (!flags) return refusecast(named + " is a type the debugger does not cast to");
  }
  if ((flags & TF_TAGGED) && !ptrs && !levels) {
    if (flags & TF_ENUM) return enumcast(node, tn.decl);
    return refusecast(named + " is a " + (flags & TF_STRUCT ? "structure" : "union") + " type: " + kcastonly +
                      " (a pointer: " + named.substr(0, named.size() - 1) + " *))");
  }
  if ((flags & TF_TAGGED) || levels) {
    // The declared type whole: a typedef of a pointer (to a structure, a
    // function, an array) carries its own levels.
    if (isfloating(node->type)) return refusecast("a floating value is no address: " + named + " takes an integer");
    uint32_t n = derivcount(tn.decl.type, tn.decl.deriv);
    DerivWord *w = nullptr;
    if (n) {
      w = (DerivWord *)calloc(n, sizeof(DerivWord));
      memcpy(w, tn.decl.deriv, n * sizeof(DerivWord));
    }
    node->type = tn.decl.type;
    setderiv(node, w, n);
    for (int i = 0; i < ptrs; i++) addptrlevel(node);
    node->storage = VS_VALUE;
    return;
  }
  unsigned code;
  switch (flags) {
    case 0x41: code = DT_TC_SCHAR; break;
    // A plain char is signed, as the compiler has it.
    case 0x1: code = DT_TC_CHAR; break;
    case 0x81: code = DT_TC_UCHAR; break;
    case 0x2: code = DT_TC_SHORT; break;
    case 0x82: code = DT_TC_USHORT; break;
    case 0x84: code = DT_TC_UINT; break;
    case 0x8: case 0x28: code = DT_TC_LONG; break;
    case 0x88: code = DT_TC_ULONG; break;
    case 0x400: code = DT_TC_VOID; break;
    case 0x10: code = DT_TC_FLOAT; break;
    case 0x20: code = DT_TC_DOUBLE; break;
    default: code = DT_TC_INT; break;
  }
  bool wasfloat = isfloating(node->type);
  // A floating value converts by value, truncating toward zero.
  if (wasfloat && ((code != DT_TC_FLOAT && code != DT_TC_DOUBLE) || ptrs)) {
    double d = node->value.d;
    node->value.d = 0;
    node->value.l = truncdouble(d);
  }
  if (!ptrs) {
    int32_t v = node->value.l;
    switch (code) {
      case DT_TC_SCHAR: case DT_TC_CHAR: v = (int8_t)v; break;
      case DT_TC_UCHAR: v = (uint8_t)v; break;
      case DT_TC_SHORT: v = (int16_t)v; break;
      case DT_TC_USHORT: v = (uint16_t)v; break;
      default: break;
    }
    if (code == DT_TC_FLOAT || code == DT_TC_DOUBLE) {
      if (!wasfloat) node->value.d = (double)v;
    } else {
      node->value.d = 0;
      node->value.l = v;
    }
  }
  node->type = code;
  releasederiv(node);
  for (int i = 0; i < ptrs; i++) addptrlevel(node);
  node->storage = VS_VALUE;
}

// ---- grammar

static void unary(ValueNode *node);
static void climb(ValueNode *left, int minprec);

// Levels of the recursive descent under way: a prefix operator, a
// parenthesis or a right operand each take one.
static int exprnest;

// The text of C's operator that the evaluator does not have, and what to
// write instead.
static std::string notoperator;

// Where the next token starts.
static const char *nextstart(void) {
  if (ev.pushed) return ev.pushstart;
  const char *p = ev.cur;
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// The text from..to, blanks trimmed.
static std::string spantext(const char *from, const char *to) {
  while (from < to && (*from == ' ' || *from == '\t')) from++;
  while (to > from && (to[-1] == ' ' || to[-1] == '\t')) to--;
  return std::string(from, (size_t)(to - from));
}

// An operand as the right side of a binary operator: in parentheses unless
// it is a name, a constant, a member or an element.
static std::string operandtext(const std::string &t) {
  return t.find_first_of(" \t+-*/%&|^<>=!?:~,") == std::string::npos ? t : "(" + t + ")";
}

static void refuseoperator(const std::string &op, const std::string &instead) {
  if (xerror) return;
  notoperator = op + " is not an operator here: write " + instead;
  seterror(XE_NOTOPERATOR);
}

// ++ or -- before or after the operand (its text): refused with the
// assignment that does it.
static void refuseincdec(int tok, const std::string &o) {
  // A unary expression binds tighter than any binary operator.
  refuseoperator(tok == T_INCR ? "++" : "--", o + " = " + o + (tok == T_INCR ? " + 1" : " - 1"));
}

static void expression(ValueNode *node) {
  const char *start = nextstart();
  unary(node);
  climb(node, 0);
  if (xerror) return;
  int t = nexttok();
  if (t == T_COMPOUND) {
    // Parsed for its text only: nothing is assigned.
    std::string op = ev.opname, left = spantext(start, ev.tokstart);
    const char *from = ev.cur;
    ValueNode *right = newnode();
    xskipping++;
    unary(right);
    climb(right, 0);
    xskipping--;
    std::string rtext = spantext(from, nextstart());
    dropnode(right);
    refuseoperator(op, left + " = " + left + " " + op.substr(0, op.size() - 1) + " " + operandtext(rtext));
    return;
  }
  pushback(t);
}

static void expect(int tok) {
  if (nexttok() != tok) seterror(XE_SYNTAX);
}

// The ')' after an expression in parentheses; a ',' there would be C's
// comma operator.
static void closeparen(void) {
  if (!xerror && *nextstart() == ',') {
    notoperator = "the comma operator is not evaluated: write each expression on its own";
    seterror(XE_NOTOPERATOR);
  }
  expect(T_RP);
}

// An expression inside brackets: a ':' there belongs to a name again.
static void bracketed(ValueNode *node) {
  int pending = ev.conditionals;
  ev.conditionals = 0;
  expression(node);
  ev.conditionals = pending;
}

// cond ? a : b, the '?' read: only the branch taken is evaluated; the other
// is parsed for its type.
static void conditional(ValueNode *cond) {
  uint32_t ct = cond->type;
  bool scalar = isptrop(ct) || isarith(ct) || (!isderived(ct) && basecode(ct) >= 74 && basecode(ct) <= 78);
  if (!scalar) return seterror(XE_TYPE);
  bool truth = isfloating(ct) ? cond->value.d != 0 : cond->value.u != 0;
  ValueNode *a = newnode(), *b = newnode();
  ev.conditionals++;
  xskipping += !truth;
  expression(a);
  xskipping -= !truth;
  expect(T_COLON);
  ev.conditionals--;
  xskipping += truth;
  unary(b);
  climb(b, 2);   // a conditional, not an assignment
  xskipping -= truth;
  if (!xerror) applyconditional(cond, truth ? a : b, truth ? b : a);
  dropnode(a);
  dropnode(b);
}

static void climb(ValueNode *left, int minprec) {
  NestLevel level(exprnest);
  if (level.over(MAXEXPRNEST)) return seterror(XE_DEPTH);
  for (;;) {
    int op = nexttok();
    if (op == T_QUEST && minprec < 3 && !xerror) {
      conditional(left);
      continue;
    }
    int prec = precedence(op);
    if (!prec || prec <= minprec || xerror) {
      pushback(op);
      return;
    }
    ValueNode *right = newnode();
    unary(right);
    climb(right, prec);
    applybinary(op, left, right);
    dropnode(right);
  }
}

static void copyvar(ValueNode *node, const VarRecord *var) {
  node->first = var->owner;
  node->deriv = var->deriv;
  node->ownsderiv = 0;
  node->ptrclass = (int16_t)var->attr;
  node->type = var->type;
  node->core = var->core;
}

// A variable of a function with no active frame (or not yet in scope in
// it): nothing to read. A register variable keeps its register and class
// so that its register can be named.
static void outofscope(ValueNode *node, const VarRecord *var) {
  copyvar(node, var);
  int c = var->cls;
  bool reg = c == 4 || c == 5 || c == 7 || c >= 22;
  node->storage = (uint8_t)(reg ? c : (int)VS_MEMORY);
  node->address = c == 7 ? var->value2 : reg ? (uint32_t)var->value : 0;
  node->value2 = var->value2;
  seterror(XE_NOTADDR);
}

static void fromvar(ValueNode *node, const VarRecord *var, CallFrame *frame) {
  copyvar(node, var);
  int c = var->cls;
  if (c == 18 || c == 19) {
    node->type = DT_TC_ULONG;
    node->address = (uint32_t)var->value;
    node->storage = (uint8_t)c;
  } else if (c == 7) {
    node->address = varaddr(var, frame);
    node->storage = scopeflag ? VS_MEMORY : 7;
  } else if (c == 15) {
    node->address = varaddr(var, frame);
    node->storage = VS_MEMORY;
  } else if (c == 23) {
    node->address = varaddr(var, frame);
    node->storage = 23;
  } else if (c == 4 || c == 12) {
    node->address = (uint32_t)var->value;
    node->storage = (uint8_t)c;
  } else if (c == 22) {
    // A parameter copied to a register is read in its save slot once a
    // call may have overwritten that register.
    int where = c;
    node->address = varwhere(var, frame, &where);
    node->storage = (uint8_t)(isregclass(where) ? c : (int)VS_MEMORY);
  } else if (c == 5 && scopeflag) {
    node->address = var->value2;
    node->storage = 4;
  } else {
    node->address = varaddr(var, frame);
    node->storage = (uint8_t)(c == 5 ? (int)VS_MEMORY : c);
  }
  // An outer frame's register variable: its value lies where a newer frame
  // saved the register.
  if (frame && c != 12 && isregclass(node->storage)) {
    int cls = node->storage;
    node->address = frameplace(frame, &cls, node->address, node->type);
    node->storage = (uint8_t)cls;
  }
  if (ev.fetch) fetchvalue(node);
}

static void postfix(ValueNode *node, bool callable);

// The enumeration constant of that name among the program's enumerations.
static const VarRecord *findenumerator(const char *name) {
  for (const TypeDesc *t = dbgmodel.typelist; t; t = t->next)
    for (int i = 0; i < t->nmembers; i++)
      if (t->members[i].cls == DT_SC_ENUMMEMBER && strcmp(t->members[i].name, name) == 0) return &t->members[i];
  return nullptr;
}

// sizeof (type-name), or sizeof and an operand, which is not evaluated.
static void sizeofprimary(ValueNode *node) {
  TypeName tn;
  uint32_t size = 0;
  xskipping++;
  int t = nexttok(), pending = ev.conditionals;
  if (t == T_LP) ev.conditionals = 0;
  if (t == T_LP && parsetypename(&tn)) {
    size = sizeoftype(tn);
    ev.conditionals = pending;
  } else if (!xerror) {
    ValueNode *inner = newnode();
    if (t == T_LP) {
      const char *inside = nextstart();
      expression(inner);
      if (xerror == XE_NOACCESS) unknowncast(inside, true);
      closeparen();
      ev.conditionals = pending;
      if (!xerror) postfix(inner, false);
    } else {
      pushback(t);
      unary(inner);
    }
    size = nodetypesize(inner);
    dropnode(inner);
  }
  ev.conditionals = pending;
  xskipping--;
  releasederiv(node);
  // C's size_t.
  node->type = DT_TC_UINT;
  node->storage = VS_VALUE;
  node->value.d = 0;
  node->value.u = size;
}

static std::string notice;

const char *xnotice(void) { return notice.empty() ? nullptr : notice.c_str(); }

// A function named without its file when other files have static
// functions of that name too: the notice says which one the name took.
static void samenamed(const FunctionRecord *f) {
  std::string others;
  int n = 1;
  for (FileRecord *file = dbgmodel.filechain; file; file = file->next)
    if (file != f->file && !(file->flags & FF_DUPLICATE))
      if (FunctionRecord *g = findfunc(f->name, file->name); g && !isroutine(g)) {
        others += std::string(others.empty() ? "" : ", ") + file->name;
        n++;
      }
  if (n < 2) return;
  notice = std::string(f->name) + ": " + std::to_string(n) + " functions have that name; taken the one of " +
           f->file->name + " (write FILE:" + f->name + " for the one of " + others + ")";
}

static void nameprimary(ValueNode *node) {
  std::string sym = ev.name, func = ev.func, file = ev.file;
  LocSpec where = ev.loc;
  node->type = DT_TC_INT;
  if (!sym.empty() && sym[0] == '$' && plainname()) {
    if (int r = regnum(sym.c_str() + 1)) {
      node->type = DT_TC_ULONG;
      node->storage = VS_REGISTER;
      node->address = (uint32_t)r;
      node->value.u = getreg(r);
      return;
    }
    if (sym == "$time" || sym == "$xtime") {
      bool x = sym == "$xtime";
      uint32_t *counter = x ? tgtstate.xtime : tgtstate.time;
      node->storage = VS_COUNTER;
      node->address = x ? 3u : 1u;
      node->value.u = counter ? *counter : 0;
      return;
    }
    seterror(XE_NOACCESS);
    return;
  }
  const std::string &fname = func.empty() ? sym : func;
  if (func.empty() || sym.empty()) {
    // An assembler routine's name is its label, whose value is its address.
    FunctionRecord *f = findfunc(fname.c_str(), file.empty() ? nullptr : file.c_str());
    if (f && !isroutine(f) && file.empty()) samenamed(f);
    if (f && !isroutine(f)) {
      // A pointer to the function: its own type word has the function level on top.
      uint32_t ptr = dt_derive(f->type, DT_DERIV_PTR);
      node->type = ptr ? ptr : f->type;
      node->core = f->core;
      node->address = f->start ? f->start->addr : 0;
      node->value.u = node->address;
      return;
    }
  }
  if (sym == "sizeof" && plainname()) {
    sizeofprimary(node);
    return;
  }
  scopeerror = 0;
  CallFrame *frame = nullptr;
  VarRecord *var = ev.fetch ? findvar(&where, &frame) : findscopevar(&where, &frame);
  if (var) {
    // Only a value read needs the frame: an evaluation for the type and the
    // storage alone takes the variable as it is declared.
    if (ev.fetch && !frame && framevar(var) && !(frame = activeframe(var)))
      outofscope(node, var);
    else
      fromvar(node, var, frame);
    return;
  }
  if (scopeerror) {
    seterror(scopeerror);
    return;
  }
  // An enumeration constant: an int of its value, with no place.
  if (plainname())
    if (const VarRecord *m = findenumerator(sym.c_str())) {
      node->storage = DT_SC_ENUMMEMBER;
      node->address = node->value.u = (uint32_t)m->value;
      return;
    }
  // No C name of that spelling: an assembler routine whose label is the
  // name with a leading "_" (a C program calls _asum as asum).
  if (func.empty() && plainname()) {
    FunctionRecord *r = findfunc(("_" + sym).c_str(), file.empty() ? nullptr : file.c_str());
    if (r && isroutine(r) && r->start) {
      uint32_t fn = r->type && dt_levels(r->type) ? r->type : dt_derive(DT_TC_VOID, DT_DERIV_FUNC);
      node->type = dt_derive(fn, DT_DERIV_PTR);
      node->core = r->core;
      node->address = node->value.u = r->start->addr;
      return;
    }
  }
  if (EngineSymbol *s = rensym(sym.c_str())) {
    node->storage = VS_ENGSYM;
    node->address = node->value.u = s->value;
    return;
  }
  if (EngineSymbol *s = rensym(("_" + sym).c_str())) {
    // Without debug information the symbol's object has no known size: it
    // is taken as its first byte, the one at its address (the high byte of a
    // big-endian word), read at that size and no wider.
    node->storage = VS_LINKSYM;
    node->address = s->value;
    node->type = DT_TC_UCHAR;
    if (ev.fetch) fetchvalue(node);
    return;
  }
  seterror(XE_NOACCESS);
}

static void userprimary(ValueNode *node, const char *dotstart) {
  if (nexttok() != T_NAME) {
    seterror(XE_BADVAR);
    return;
  }
  if (!ev.file.empty() || !ev.func.empty() || ev.loc.colon) {
    // A location such as a file name with a leading '.': read it again
    // from the '.' on as a name.
    const char *rest = parseloc(dotstart, &ev.loc);
    if (!ev.loc.symbol && !ev.loc.func) {
      seterror(XE_BADVAR);
      return;
    }
    ev.name = ev.loc.symbol ? ev.loc.symbol : "";
    ev.func = ev.loc.func ? ev.loc.func : "";
    ev.file = ev.loc.file ? ev.loc.file : "";
    ev.cur = rest;
    nameprimary(node);
    return;
  }
  std::string name = ".." + ev.name;
  EngineSymbol *s = rensym(name.c_str());
  if (!s) s = defsym(name.c_str(), 0);
  node->type = DT_TC_ULONG;
  node->address = 0;
  node->storage = VS_USERVAR;
  node->sym = s;
  node->value.u = s ? s->value : 0;
}

static void primary(ValueNode *node, int tok) {
  switch (tok) {
    case T_INT:
      node->type = ev.itype;
      node->value.l = ev.ival;
      return;
    case T_FLOAT:
      node->type = DT_TC_DOUBLE;
      node->value.d = ev.dval;
      return;
    case T_LP: {
      // Inside the parenthesis a ':' belongs to a name again.
      int pending = ev.conditionals;
      ev.conditionals = 0;
      TypeName tn;
      const char *inside = nextstart();
      if (parsetypename(&tn)) {
        ev.conditionals = pending;
        unary(node);
        if (!xerror) applycast(node, tn);
        return;
      }
      expression(node);
      if (xerror == XE_NOACCESS) unknowncast(inside, false);
      closeparen();
      ev.conditionals = pending;
      return;
    }
    case T_DOT:
      userprimary(node, ev.tokstart);
      return;
    case T_NAME:
      nameprimary(node);
      return;
    default:
      seterror(XE_SYNTAX);
  }
}

static void member(ValueNode *node) {
  if (node->type != DT_TC_STRUCT && node->type != DT_TC_UNION) {
    seterror(XE_TYPE);
    return;
  }
  if (nexttok() != T_NAME) {
    seterror(XE_SYNTAX);
    return;
  }
  std::string name = ev.func.empty() ? ev.name : ev.func;
  VarRecord v{};
  v.type = node->type;
  v.deriv = node->deriv;
  TypeDesc *d = typedescof(&v);
  const VarRecord *m = nullptr;
  if (d)
    for (const VarRecord *p = d->members; p->name; p++)
      if (name == p->name) {
        m = p;
        break;
      }
  if (!m) {
    seterror(XE_FIELD);
    return;
  }
  releasederiv(node);
  node->first = m->owner;
  node->type = m->type;
  node->deriv = m->deriv;
  node->ptrclass = (int16_t)m->attr;
  node->address += (uint32_t)m->value;
  node->storage = VS_MEMORY;
  if (ev.fetch) fetchvalue(node);
}

static void subscript(ValueNode *node) {
  if (!isptrop(node->type)) {
    seterror(XE_TYPE);
    return;
  }
  int32_t index = 0;
  int t = nexttok();
  if (t == T_HASH) {
    if (topstep(node->type) != 3) {
      seterror(XE_TYPE);
      return;
    }
    VarRecord v{};
    v.type = node->type;
    v.deriv = node->deriv;
    node->count = derivword(&v, derivbase(&v));
  } else {
    pushback(t);
    ValueNode *idx = newnode();
    bracketed(idx);
    // An enumeration indexes as the integer it is.
    bool enumeration = !isderived(idx->type) && basecode(idx->type) >= 74 && basecode(idx->type) <= 78;
    if (!xerror && !(isinteger(idx->type) && basecode(idx->type) < 34) && !enumeration) seterror(XE_TYPE);
    index = idx->value.l;
    dropnode(idx);
    if (xerror) return;
    t = nexttok();
    if (t == T_HASH) {
      ValueNode *cnt = newnode();
      expression(cnt);
      if (!xerror && !(isinteger(cnt->type) && basecode(cnt->type) < 34)) seterror(XE_TYPE);
      node->count = cnt->value.u;
      dropnode(cnt);
      if (xerror) return;
    } else {
      pushback(t);
    }
  }
  expect(T_RB);
  if (xerror) return;
  if (topstep(node->type) == 1) {
    node->address = node->value.u;
    node->ptrclass = node->ptrclass < 0 && node->deriv ? (int16_t)node->deriv[0] : 0;
  }
  droplevel(node);
  node->address += nodetypesize(node) * (uint32_t)index;
  node->storage = VS_MEMORY;
  if (ev.fetch) fetchvalue(node);
}

static void unary(ValueNode *node) {
  NestLevel level(exprnest);
  if (level.over(MAXEXPRNEST)) return seterror(XE_DEPTH);
  int t = nexttok();
  const char *start = ev.tokstart;
  // Where an operand starts a '/' divides nothing: a file named by its
  // absolute path.
  if (t == T_DIV && abspathname(start)) t = nametoken(start);
  switch (t) {
    case T_NOT: case T_TILDE: case T_MUL: case T_PLUS: case T_MINUS: case T_AND: case T_HASH:
      unary(node);
      if (!xerror) applyprefix(t, node);
      return;
    case T_INCR: case T_DECR: {
      // The operand is read for its text alone.
      const char *from = ev.cur;
      xskipping++;
      unary(node);
      xskipping--;
      refuseincdec(t, spantext(from, nextstart()));
      return;
    }
    default:
      break;
  }
  // Only a name or a member can be called: "1 (-1)" is two expressions.
  primary(node, t);
  postfix(node, t == T_NAME);
  if (xerror) return;
  int after = nexttok();
  if (after == T_INCR || after == T_DECR) return refuseincdec(after, spantext(start, ev.tokstart));
  pushback(after);
}

static void postfix(ValueNode *node, bool callable) {
  int t;
  while (!xerror) {
    t = nexttok();
    if (t == T_LB) {
      subscript(node);
      callable = false;
    } else if (t == T_DOT) {
      member(node);
      callable = true;
    } else if (t == T_ARROW) {
      applyprefix(T_MUL, node);
      if (!xerror) member(node);
      callable = true;
    } else if (t == T_LP && callable) {
      seterror(XE_CALL);
    } else {
      pushback(t);
      return;
    }
  }
}

// ---- entry points

const char *xerrortext(int error) {
  static std::string text;
  switch (error) {
    case XE_CALL: return "function calls are not evaluated";
    case XE_BIGCONST: return "integer constant does not fit in 32 bits";
    case XE_BADCAST: return badcast.c_str();
    case XE_NOTOPERATOR: return notoperator.c_str();
    case XE_NOTYPE:
      text = unknowntag + ": no such type" + typehint;
      return text.c_str();
    default: return GetErrorText(error);
  }
}

ValueNode *xexpr(const char **cursor, int *error, int fetch) {
  // An extension's call without a text: the syntax error, and no node.
  if (!cursor || !*cursor) {
    if (error) *error = XE_SYNTAX;
    return nullptr;
  }
  int noerror;
  if (!error) error = &noerror;
  int savedfetch = ev.fetch, savederror = xerror, savedconds = ev.conditionals, savedskip = xskipping;
  ev.fetch = fetch;
  ev.conditionals = 0;
  xskipping = 0;
  ev.pushed = 0;
  xerror = 0;
  notice.clear();
  ev.cur = *cursor;
  const char *start = *cursor;
  ValueNode *node = newnode();
  expression(node);
  const char *end = ev.pushed && !xerror ? ev.pushstart : ev.cur;
  ev.pushed = 0;
  const char *from = start;
  while (from < end && (*from == ' ' || *from == '\t')) from++;
  if (from < end && *from == ':') from++;
  const char *to = end;
  while (to > from && (unsigned char)to[-1] <= ' ') to--;
  while (to > from && (unsigned char)to[-1] == 0x7f) to--;
  size_t len = (size_t)(to - from);
  node->text = (char *)malloc(len + 2);
  memcpy(node->text, from, len);
  node->text[len] = 0;
  node->text[len + 1] = (char)(node->storage ? node->storage : 9);
  node->size = node->storage ? nodetypesize(node) : 0;
  // Blanks before the character that ended the expression are consumed.
  while (*end == ' ' || *end == '\t') end++;
  *cursor = end;
  ev.fetch = savedfetch;
  ev.conditionals = savedconds;
  xskipping = savedskip;
  *error = xerror;
  xerror = savederror;
  return node;
}

int xfree(ValueNode *node) {
  if (!node) return 0;
  free(node->text);
  releasederiv(node);
  free(node);
  return 0;
}

// An extension's call: no text is a syntax error; an output it passes null
// for is not written.
int Expression(int fetch, const char *text, int *isdouble, int32_t *value32, double *value64) {
  if (!text) return XE_SYNTAX;
  int error = 0;
  const char *p = text;
  ValueNode *node = xexpr(&p, &error, fetch);
  if (!error && fetch) {
    bool floating = isfloating(node->type);
    if (floating && value64) *value64 = node->value.d;
    if (!floating && value32) *value32 = node->value.l;
    if (isdouble) *isdouble = floating;
  }
  xfree(node);
  while (*p == ' ' || *p == '\t') p++;
  if (!error && *p) error = XE_EXTRA;
  return error;
}
