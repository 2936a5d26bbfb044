// Declarations: specifiers, declarators, parameter lists and external
// declarations, with the @ modifiers, the default memory spaces, address
// placement and the pragmas space, section and attribute.
#include <algorithm>
#include <cstring>
#include <vector>

#include "decl.h"
#include "expr.h"
#include "function.h"
#include "writer.h"
#include "parserun.h"

// ---------------------------------------------------------------- modifiers

struct DeclState {
  uint16_t datatab[4], codetab[4], owntab[4];
  // Points at one of the three tables above, so constants follow later changes to that table. At
  // the start they share the defaults of code. As it points into the object itself, a copied
  // DeclState would still refer to the tables of the first one.
  uint16_t *consttab = codetab;
  // Depth of parsedecl calls in progress, held against MAXDECLDEPTH so that nested parentheses
  // cannot recurse without bound.
  int declnest;
  int declaredobjects;   // objects and functions declared in the unit
};
DeclState *make_part(DeclState *) { return new DeclState(); }
void drop_part(DeclState *s) { delete s; }
static DeclState &my() { return *parserun().decl; }

static void addmodifier(const char *name, uint16_t bits, bool announced) {
  Symbol *m = newsym(&parserun().syms.modifiers, intern(name, strlen(name)), 0, nullptr);
  m->mods = bits;
  if (announced) m->flags |= SF_ANNOUNCED;
}

void registermodifiers(void) {
  ty_double()->code = parserun().opts.f ? TY_FLOAT : TY_DOUBLE;
  static const struct {
    const char *name;
    uint16_t bits;
  } builtin[] = {{"tiny", M_TINY}, {"near", M_NEAR}, {"far", M_FAR},
                 {"nostack", M_NOSTACK}, {"inline", M_INLINE}, {"packed", M_PACKED}};
  for (const auto &b : builtin) addmodifier(b.name, b.bits, true);
}

void setmodel(int v) {
  // The low byte of v becomes the high byte of the code words and the second byte of v that of the
  // data words: 0x0102 gives 0x0200 for code and 0x0100 for data. A zero byte leaves its table
  // unchanged.
  if (v & 0xFF)
    for (uint16_t &w : my().codetab) w = (uint16_t)((v & 0xFF) << 8);
  if (v >= 256)
    for (uint16_t &w : my().datatab) w = (uint16_t)(v & 0xFF00);
}

void spacemods(uint16_t &w) {
  LexToken t = nexttoken();
  // inline arrives as a keyword token, so the lookup of identifiers below would not find it.
  if (t.code == K_INLINE) {
    w |= M_INLINE;
    return;
  }
  if (t.code != T_IDENT) {
    report("bad space modifier");
    pushback();
    return;
  }
  Name *n = (Name *)t.value;
  Symbol *m = lookup(n, parserun().syms.modifiers, nullptr);
  if (!m) {
    // A new name takes the bit below that of the entry at the list's head, or 0x80 when that entry
    // has no user bit: the first gets 0x80, the next 0x40. The scheme needs the newest modifier at
    // the head. When the bit is shifted out, none is left to give.
    uint16_t bits = (uint16_t)((parserun().syms.modifiers->mods & M_USER ? parserun().syms.modifiers->mods : 0x0100) >> 1);
    if (!bits) report("too many space modifiers");
    m = newsym(&parserun().syms.modifiers, n, 0, nullptr);
    m->mods = bits;
    if (!parserun().sprspace && n->length == 3 && memcmp(n->chars, "spr", 3) == 0) parserun().sprspace = m;
  } else if ((m->mods & M_SPACE) && (w & M_SPACE)) {
    // A second space modifier in the same word is refused, even if it repeats the first, and w
    // keeps what it had.
    report("ambiguous space modifier");
    return;
  }
  w |= m->mods;
}

static int tableindex(int cls) {
  switch (cls) {
    case SC_ARG: case SC_REGARG: case SC_AUTO: case SC_REGISTER: return 2;
    // DS_TARGET is no storage class of a symbol; callers pass it to ask for the default of a
    // pointer's target.
    case DS_TARGET: return 3;
    case SC_STATIC: return 1;
    default: return 0;
  }
}

uint16_t defaultspace(uint16_t w, int cls, int code) {
  // Functions use the code table. Const objects use the constants' table unless they are autos or
  // arguments, which live with the other data whatever their qualifiers.
  const uint16_t *table = code == TY_FUNC ? my().codetab
                          : (w & M_CONST) && cls != SC_AUTO && cls != SC_ARG ? my().consttab
                                                                              : my().datatab;
  uint16_t word = table[tableindex(cls)];
  // A space is filled in only when w names none, so an explicit space wins over the default.
  if (!(w & M_SPACE)) w |= word & M_SPACE;
  // The table's other bits, without 0x3000, are added only if w has neither nostack nor a user
  // modifier; one of those written in the source switches these defaults off.
  if (!(w & (M_NOSTACK | M_USER))) w |= word & 0xCFFF;
  return w;
}

uint16_t mergemods(uint16_t oldw, uint16_t neww) {
  // Two different spaces are reported, but the result still holds the bits of both words.
  if ((oldw & M_SPACE) && (neww & M_SPACE) && (oldw & M_SPACE) != (neww & M_SPACE)) report("space attribute conflict");
  return oldw | neww;
}

// ---------------------------------------------------------------- constants

long constantexpr(void) {
  long v;
  constexpr_(&v, 1);
  return v;
}

// ---------------------------------------------------------------- specifiers

static uint32_t specflag(int code) {
  // Each specifier has its own bit, except that struct, union and enum share one. A set of
  // specifiers thus becomes one number for combination, whatever their order: unsigned long and
  // long unsigned are both 0x0088.
  switch (code) {
    case K_CHAR: return 0x0001;
    case K_SHORT: return 0x0002;
    case K_INT: return 0x0004;
    case K_LONG: return 0x0008;
    case K_FLOAT: return 0x0010;
    case K_DOUBLE: return 0x0020;
    case K_SIGNED: return 0x0040;
    case K_UNSIGNED: return 0x0080;
    case K_CONST: return 0x0100;
    case K_VOLATILE: return 0x0200;
    case K_VOID: return 0x0400;
    case K_STRUCT: case K_UNION: case K_ENUM: return 0x0800;
    default: return 0;
  }
}

static bool isclass(int code) {
  return code == K_EXTERN || code == K_STATIC || code == K_AUTO || code == K_REGISTER || code == K_TYPEDEF;
}

static bool classallowed(int cls, ClassSet allowed) {
  switch (allowed) {
    case CL_ANY: return true;
    case CL_FILE: return cls == K_EXTERN || cls == K_STATIC || cls == K_TYPEDEF || cls == K_INLINE;
    case CL_PARAM: return cls == K_REGISTER;
    // Sets not listed above, CL_MEMBER among them, allow no storage class at all.
    default: return false;
  }
}

// The typedef a name stands for, in the parameter list being read or the
// ordinary names.
static Symbol *typedefname(const LexToken &t) {
  if (t.code != T_IDENT) return nullptr;
  Name *n = (Name *)t.value;
  // Names of the open parameter list come first, and one that is not a typedef hides a typedef of
  // the same name outside: the function then returns null.
  Symbol *s = parserun().syms.inproto ? lookup(n, parserun().syms.protonames, nullptr) : nullptr;
  if (!s) s = lookup(n, parserun().syms.names, nullptr);
  return s && s->cls == SC_TYPEDEF ? s : nullptr;
}

static TypeRec *combination(uint32_t flags) {
  // Expects flags without the const and volatile bits. 0x2000 stands for long long, which is the
  // same type as long here, as long double is the same as double. A set not listed gives null,
  // which declspec reports.
  switch (flags) {
    case 0x0001: return plainchar();
    case 0x0041: return ty_char();
    case 0x0081: return ty_uchar();
    case 0x0002: case 0x0042: case 0x0006: case 0x0046: return ty_short();
    case 0x0082: case 0x0086: return ty_ushort();
    case 0x0004: case 0x0044: case 0x0040: return ty_int();
    case 0x0084: case 0x0080: return ty_uint();
    case 0x0008: case 0x0048: case 0x000C: case 0x004C:
    case 0x2000: case 0x2040: case 0x2004: case 0x2044: return ty_long();
    case 0x0088: case 0x008C: case 0x2080: case 0x2084: return ty_ulong();
    case 0x0010: return ty_float();
    case 0x0020: case 0x0028: return ty_double();
    case 0x0400: return ty_void();
    default: return nullptr;
  }
}

int declspec(DeclSpec &d, ClassSet allowed) {
  // The caller's record is reset here, so nothing from an earlier specifier list carries over, and
  // one DeclSpec can serve for several parameters.
  d = DeclSpec{};
  uint32_t typebits = 0;
  bool any = false, extra = false;
  TypeRec *agg = nullptr;
  Symbol *td = nullptr;
  for (;;) {
    LexToken t = nexttoken();
    if (t.code == T_AT) {
      spacemods(d.mods);
      any = true;
      continue;
    }
    // inline counts as a storage class only at file level; elsewhere it falls through and ends the
    // specifiers.
    if (isclass(t.code) || (t.code == K_INLINE && allowed == CL_FILE)) {
      if (d.cls) report("invalid storage class");
      else d.cls = (uint8_t)t.code;
      any = true;
      continue;
    }
    if (uint32_t f = specflag(t.code)) {
      // A second long swaps 0x0008 for 0x2000. A third sets 0x0008 again beside it, and
      // combination has no entry for that, so it ends as an illegal type.
      if (f == 0x0008 && (typebits & 0x0008)) typebits = (typebits & ~0x0008u) | 0x2000;
      else if (typebits & f) report("repeated type specification");
      else typebits |= f;
      // Only const and volatile may follow a typedef name; another type word makes the whole
      // specification illegal further down.
      if (td && !(f & 0x0300)) extra = true;
      if (f == 0x0040) d.hadsigned = true;
      if (f == 0x0800) agg = aggregate(t.code, d.mods, d);
      any = true;
      continue;
    }
    // A name is taken as a typedef only while no type has been seen. After "typedef int T;", the
    // second T in "T T;" is therefore left for the declarator as the name being declared.
    if (!td && !(typebits & ~0x0300u)) {
      if (Symbol *s = typedefname(t)) {
        td = s;
        s->flags |= SF_READ;
        any = true;
        continue;
      }
    }
    pushback();
    break;
  }
  if (d.cls && !classallowed(d.cls, allowed)) {
    report(allowed == CL_MEMBER ? "unexpected storage class" : "illegal storage class");
    // The refused class is dropped, so the declaration goes on as if none had been written.
    d.cls = 0;
  }
  if (typebits & 0x0100) d.mods |= M_CONST;
  if (typebits & 0x0200) d.mods |= M_VOLATILE;
  uint32_t kind = typebits & ~0x0300u;
  if (td) {
    if (!parserun().opts.c99 && (((typebits & 0x0100) && (td->mods & M_CONST)) || ((typebits & 0x0200) && (td->mods & M_VOLATILE))))
      report("repeated qualifier specification");
    d.type = td->type;
    d.value = td->value;
    d.flags |= td->flags & 0x1;
    d.mods = mergemods(d.mods, td->mods);
    d.isfunctype = td->type->code == TY_FUNC;
    if (extra) {
      report("illegal type specification");
      d.type = ty_int();
    }
  } else if (!kind) {
    d.type = ty_int();
    // Tells external that int was assumed rather than written, for its warning.
    d.implicit = true;
  } else if (kind == 0x0800) {
    d.type = agg ? agg : ty_int();
  } else if (!(d.type = combination(kind))) {
    report("illegal type specification");
    d.type = ty_int();
  }
  return any || d.declared;
}

// ---------------------------------------------------------------- declarators

// One derivation, applied to the type built so far.
struct Deriv {
  uint8_t code;
  uint16_t mods;      // pointer
  uint32_t dim;       // array
  TypeRec *fn;        // function, its parameter list read
};

static void paramlist(TypeRec *fn);

// A parenthesis after the pointers opens an inner declarator unless a
// parameter list begins there.
static bool innerdeclarator(void) {
  // Looks one token ahead and puts it back. In "int (x)" the x opens an inner declarator; if x is
  // a typedef, the parenthesis begins a parameter list instead.
  LexToken n = nexttoken();
  pushback();
  return n.code == T_STAR || n.code == T_LPAREN || n.code == T_AT ||
         (n.code == T_IDENT && !typedefname(n));
}

// Reads a declarator into ops, in the order the derivations apply to the
// specifier's type (nearest first).

static int parsedecl(DeclSpec &d, std::vector<Deriv> &ops) {
  NestLevel level(my().declnest);
  // The declarator itself and up to MAXDECLDEPTH levels inside it.
  nestlimit(level, MAXDECLDEPTH + 1, "declarator");
  // Derivations are gathered apart, as pointers before the name, suffixes after it and the
  // contents of the parentheses, because the order in which they are read is not the order in
  // which they apply.
  std::vector<Deriv> ptrs, sufs, inner;
  LexToken t;
  for (;;) {
    t = nexttoken();
    if (t.code != T_STAR) break;
    uint16_t w = 0;
    for (;;) {
      LexToken q = nexttoken();
      if (q.code == T_AT) {
        spacemods(w);
      } else if (q.code == K_CONST || q.code == K_VOLATILE) {
        uint16_t bit = q.code == K_CONST ? M_CONST : M_VOLATILE;
        if ((w & bit) && !parserun().opts.c99) report("repeated qualifier specification");
        w |= bit;
      } else {
        pushback();
        break;
      }
    }
    ptrs.push_back(Deriv{TY_PTR, w, 0, nullptr});
  }
  int result = 0;
  bool haveinner = false;
  uint16_t innermods = 0;
  if (t.code == T_LPAREN && innerdeclarator()) {
    // The inner declarator works on the same record, so its modifier word is set aside and the
    // outer one put back before the suffixes are read.
    uint16_t outer = d.mods;
    parsedecl(d, inner);
    innermods = d.mods;
    d.mods = outer;
    expect(T_RPAREN);
    haveinner = true;
    result = 1;
  } else if (t.code == T_IDENT) {
    d.name = (Name *)t.value;
    d.line = t.line;
    d.column = t.column;
    result = 1;
  } else {
    pushback();
    // Without a name, pointers count as a declarator only when a closing parenthesis or a bracket
    // follows, as in a list with "char *)".
    if (!ptrs.empty()) {
      LexToken n = nexttoken();
      pushback();
      result = n.code == T_RPAREN || n.code == T_LBRACK;
    }
  }
  for (;;) {
    t = nexttoken();
    if (t.code == T_LPAREN) {
      TypeRec *fn = newtype(TY_FUNC, nullptr);
      d.mods |= M_FUNC;
      paramlist(fn);
      sufs.push_back(Deriv{TY_FUNC, 0, 0, fn});
    } else if (t.code == T_LBRACK) {
      long dim = 0;
      LexToken n = nexttoken();
      pushback();
      // Empty brackets leave the dimension 0, which stands for unknown; a refused dimension is
      // treated the same way.
      if (n.code != T_RBRACK) {
        constexpr_(&dim, 0);
        if (dim < 1) {
          report("invalid array dimension");
          dim = 0;
        }
      }
      expect(T_RBRACK);
      sufs.push_back(Deriv{TY_ARRAY, 0, (uint32_t)dim, nullptr});
    } else {
      pushback();
      break;
    }
  }
  // Pointers bind nearest to the specifier's type, then suffixes, then the inner part. For "int
  // *(*f)(char)" this gives pointer to int, function returning it, pointer to that function.
  // Suffixes go in backwards, since a[2][3] is 2 arrays of 3: the 3 must be applied first.
  ops.insert(ops.end(), ptrs.begin(), ptrs.end());
  ops.insert(ops.end(), sufs.rbegin(), sufs.rend());
  ops.insert(ops.end(), inner.begin(), inner.end());
  // The name sits in the inner part, so its modifiers describe the object. In "int (*p)(int)" the
  // outer suffix sets M_FUNC in d.mods, but p is a pointer and must not keep it.
  if (haveinner) d.mods = innermods;
  return result;
}

// The bytes of a complete type, without messages; 0 when unknown.
static uint64_t knownsize(const TypeRec *t) {
  t = underlying(t);
  switch (t->code) {
    // An unknown element size makes the product 0, so the size check in declarator does not fire
    // for incomplete types.
    case TY_ARRAY: return t->dim ? t->dim * knownsize(t->base) : 0;
    case TY_STRUCT: case TY_UNION: return t->members ? t->size : 0;
    case TY_VOID: case TY_FUNC: return 0;
    default: return sizeoftype(t);
  }
}

// const and volatile belong to the object they qualify: those of the
// specifiers to the base type, those after a '*' to that pointer. A
// pointer's word holds its target's, so each goes one level up the chain:
// into the pointer above, through arrays (whose elements they qualify),
// and at the top into the declaration's own word; a function's result
// drops them. const char *q is a pointer to const, char *const q a const
// pointer.
static void qualifiers(DeclSpec &d, TypeRec *t, TypeRec *typebits) {
  const uint16_t cv = M_CONST | M_VOLATILE;
  std::vector<TypeRec *> chain;   // outermost first, the base type last
  // Stops before the specifier's own type, which may belong to a typedef or be shared by other
  // declarators; only the levels made for this declarator are changed.
  for (TypeRec *p = t; p && p != typebits; p = p->base) chain.push_back(p);
  if (chain.empty()) return;
  uint16_t own = d.mods & cv;     // of the base type
  for (size_t i = chain.size(); i-- > 0;) {
    TypeRec *p = chain[i];
    if (p->code == TY_PTR) {
      uint16_t mine = p->ptrmods & cv;
      // Each pointer swaps: it takes the qualifiers of its target and passes its own up. For
      // "const char *const q" the pointer word gets the const of char, and the const after the
      // star ends in d.mods.
      p->ptrmods = (uint16_t)((p->ptrmods & ~cv) | own);
      own = mine;
    } else if (p->code == TY_FUNC) {
      own = 0;
    }
  }
  d.mods = (uint16_t)((d.mods & ~cv) | own);
}

// The deepest parameter type of a function.
static int paramdepth(const TypeRec *fn) {
  int depth = 0;
  for (const Symbol *p = fn->params; p; p = p->nextparam)
    if (p->type) depth = std::max(depth, (int)p->type->depth);
  return depth;
}

int declarator(DeclSpec &d) {
  std::vector<Deriv> ops;
  int result = parsedecl(d, ops);
  TypeRec *typebits = d.type, *t = typebits;
  int depth = typebits ? typebits->depth : 0;
  for (const Deriv &o : ops) {
    // A function is at least as deep as its deepest parameter, so nesting hidden in parameter
    // lists counts towards the limit too.
    if (o.code == TY_FUNC) depth = std::max(depth, paramdepth(o.fn));
    if (++depth > MAXTYPEDEPTH) toodeep("declarator");
    switch (o.code) {
      case TY_PTR:
        t = newtype(TY_PTR, t);
        t->ptrmods = o.mods;
        break;
      case TY_ARRAY: {
        if (t->code == TY_FUNC) report("invalid array type");
        uint32_t dim = o.dim;
        // An object of 4 GB or more would wrap the 32-bit size.
        if (dim && (uint64_t)dim * knownsize(t) > 0xFFFFFFFFull) {
          report("invalid array dimension");
          dim = 0;
        }
        t = newtype(TY_ARRAY, t);
        t->dim = dim;
        break;
      }
      case TY_FUNC:
        if (t->code == TY_FUNC || t->code == TY_ARRAY) report("invalid function return type");
        // The function's type was made while its parameter list was read, without a return type;
        // it is completed here.
        o.fn->base = t;
        t = o.fn;
        break;
    }
    t->depth = (uint16_t)depth;
  }
  // Must come before the default spaces are filled in. Only now does a pointer's word hold the
  // const of its target, and defaultspace needs that bit to choose between the constants' table
  // and the data table.
  qualifiers(d, t, typebits);
  // Pointers made here take the default space of their targets.
  for (TypeRec *p = t; p && p != typebits; p = p->base)
    if (p->code == TY_PTR) p->ptrmods = defaultspace(p->ptrmods, DS_TARGET, p->base->code);
  d.type = t;
  return result;
}

// ---------------------------------------------------------------- parameter lists

static Symbol *voidterminator(Symbol **tail) {
  // A nameless void parameter closes a list with a fixed number of arguments. "(int)" is stored as
  // int, void and "(void)" as void alone, while "(int, ...)" has no terminator; this is how the
  // two kinds of list are told apart.
  Symbol *s = newsym(&parserun().syms.protonames, nullptr, 0, ty_void());
  *tail = s;
  return s;
}

static void paramlist(TypeRec *fn) {
  // Parameter lists nest, as in a parameter that is itself a function, so the outer list's names
  // and tags are put aside and restored at the end.
  Symbol *savenames = parserun().syms.protonames, *savetags = parserun().syms.prototags;
  parserun().syms.protonames = parserun().syms.prototags = nullptr;
  parserun().syms.inproto++;
  Symbol **tail = &fn->params;
  LexToken t = nexttoken();
  if (t.code == T_ELLIPSIS) {
    fn->protokind = FN_PROTO;
  } else if (t.code == T_RPAREN) {
    pushback();
  } else if (t.code == T_IDENT && !typedefname(t)) {
    // A list beginning with an identifier that is no typedef holds bare names. Their types are not
    // known yet, so they start as int.
    fn->protokind = FN_OLDSTYLE;
    for (;;) {
      Name *n = (Name *)t.value;
      if (lookup(n, parserun().syms.protonames, nullptr)) report("redeclared argument %.*s", n->length, n->chars);
      Symbol *p = newsym(&parserun().syms.protonames, n, 0, ty_int());
      p->line = t.line;
      p->column = t.column;
      *tail = p;
      tail = &p->nextparam;
      t = nexttoken();
      if (t.code != T_COMMA) break;
      t = nexttoken();
      if (t.code != T_IDENT) break;
    }
    // Gives back the token that ended the names, so that the closing parenthesis is checked in one
    // place for all kinds of list.
    pushback();
  } else {
    pushback();
    DeclSpec ps;
    if (declspec(ps, CL_PARAM)) {
      fn->protokind = FN_PROTO;
      bool first = true, ended = false;
      for (;;) {
        declarator(ps);
        if (ps.name && lookup(ps.name, parserun().syms.protonames, nullptr))
          report("redeclared proto argument %.*s", ps.name->length, ps.name->chars);
        if (ps.type->code == TY_VOID) {
          LexToken n = nexttoken();
          pushback();
          // void means "no arguments" only when it is first, unnamed and directly followed by the
          // parenthesis. Any other void parameter is reported but still added.
          if (first && n.code == T_RPAREN && !ps.name) {
            tail = &voidterminator(tail)->nextparam;
            ended = true;
            break;
          }
          report("bad void argument");
        }
        Symbol *p = newsym(&parserun().syms.protonames, ps.name, ps.cls, ps.type);
        p->mods = ps.mods;
        p->line = ps.line;
        p->column = ps.column;
        if (p->type->code == TY_ARRAY || p->type->code == TY_FUNC) {
          // An array parameter becomes a pointer to its element and a function parameter a pointer
          // to the function: "int a[10]" is passed as "int *a".
          TypeRec *target = p->type->code == TY_ARRAY ? p->type->base : p->type;
          TypeRec *ptr = newtype(TY_PTR, target);
          // An array loses one level and the pointer adds one, so the depth stays the same; a
          // function keeps its level and gains the pointer's.
          ptr->depth = (uint16_t)(p->type->depth + (p->type->code == TY_FUNC ? 1 : 0));
          // Modifiers of an array parameter describe its elements, so they move to the pointer's
          // target word: in "const char s[]" the characters are const, not s. The parameter's own
          // word starts again from zero and gets its argument default below.
          ptr->ptrmods = defaultspace(p->mods, DS_TARGET, target->code);
          p->type = ptr;
          p->mods = 0;
        }
        if (p->cls == SC_NONE || p->cls == SC_REGISTER) p->mods = defaultspace(p->mods, SC_ARG, p->type->code);
        *tail = p;
        tail = &p->nextparam;
        first = false;
        LexToken c = nexttoken();
        if (c.code != T_COMMA) {
          pushback();
          break;
        }
        c = nexttoken();
        if (c.code == T_ELLIPSIS) {
          // An ellipsis ends the list without the void terminator, marking that more arguments may
          // follow.
          ended = true;
          break;
        }
        pushback();
        if (!declspec(ps, CL_PARAM)) report("bad proto argument type");
      }
      if (!ended) tail = &voidterminator(tail)->nextparam;
    }
  }
  expect(T_RPAREN);
  // The function type takes over the lists built here: members holds the symbols as a name list,
  // while params links them in argument order.
  fn->members = parserun().syms.protonames;
  fn->prototags = parserun().syms.prototags;
  parserun().syms.protonames = savenames;
  parserun().syms.prototags = savetags;
  parserun().syms.inproto--;
}

// ---------------------------------------------------------------- attributes

// Matches a declaration's type with its attribute entry level by level;
// the declaration's pointers gain the attribute's bits.
static const char *attributemismatch(TypeRec *decl, const TypeRec *attr) {
  for (;;) {
    bool dd = decl->code == TY_PTR || decl->code == TY_ARRAY || decl->code == TY_FUNC;
    bool ad = attr->code == TY_PTR || attr->code == TY_ARRAY || attr->code == TY_FUNC;
    // The walk ends when neither side has a further derivation, so different base types, such as
    // int and char, are not compared.
    if (!dd && !ad) return nullptr;
    if (decl->code != attr->code) return "type mismatch with #pragma attribute for %.*s";
    if (decl->code == TY_PTR) {
      // Spaces conflict only if both sides name one; if just one does, the declaration's pointer
      // ends up with that space.
      uint16_t a = attr->ptrmods & M_SPACE, b = decl->ptrmods & M_SPACE;
      if (a && b && a != b) return "pointer space conflict with #pragma attribute for %.*s";
      decl->ptrmods |= attr->ptrmods;
    } else if (decl->code == TY_FUNC && attr->protokind == FN_PROTO) {
      if (decl->protokind != FN_PROTO) return "missing prototype for #pragma attribute usage";
      Symbol *p = decl->params;
      const Symbol *q = attr->params;
      for (; p && q; p = p->nextparam, q = q->nextparam) {
        // The void terminator is compared like a parameter, so a list with a fixed number of
        // arguments does not match one that ends in an ellipsis.
        bool pv = p->type->code == TY_VOID, qv = q->type->code == TY_VOID;
        if (pv != qv) return "argument mismatch in #pragma attribute for %.*s";
        if (const char *m = attributemismatch(p->type, q->type)) return m;
      }
      if (p || q) return "argument mismatch in #pragma attribute for %.*s";
    }
    decl = decl->base;
    attr = attr->base;
    if (!decl || !attr) return decl == attr ? nullptr : "type mismatch with #pragma attribute for %.*s";
  }
}

static void applyattribute(Symbol *s) {
  Symbol *a = lookup(s->name, parserun().syms.attributes, nullptr);
  if (!a) return;
  // A static whose type or space does not fit the entry of that name simply goes without the
  // attribute, and no message is given.
  bool quiet = s->cls == SC_STATIC;
  const char *m = nullptr;
  if ((a->mods & M_SPACE) && (s->mods & M_SPACE) && (a->mods & M_SPACE) != (s->mods & M_SPACE))
    m = "space conflict with #pragma attribute for %.*s";
  else
    m = attributemismatch(s->type, a->type);
  if (!m) s->mods |= a->mods;
  else if (!quiet) report(m, namelen(s), namechars(s));
}

// ---------------------------------------------------------------- external declarations

// Steps 3 and 4 of an external declarator: the redeclaration rules, or a
// new file-level symbol.
static Symbol *declare(DeclSpec &d) {
  Symbol *old = lookup(d.name, parserun().syms.names, nullptr);
  // Only file-level symbols count as earlier declarations; for any other symbol of that name a new
  // one is made below.
  if (old && (old->flags & SF_FILELEVEL)) {
    const char *bad = nullptr;
    if (old->cls == SC_TYPEDEF || d.cls == SC_TYPEDEF) bad = "redeclared typedef %.*s";
    else if (old->cls == SC_ALIAS) bad = "redeclared localized %.*s";
    else if (!typesequal(old->type, d.type) || (d.cls == SC_STATIC && old->cls != SC_STATIC) ||
             (parserun().opts.sa && ((old->mods ^ d.mods) & (M_CONST | M_VOLATILE))))
      bad = "redeclared external %.*s";
    if (bad) {
      report(bad, d.name->length, d.name->chars);
      // The first declaration stands. The caller gets a symbol whose type or class may differ from
      // d and has to allow for that.
      return old;
    }
    TypeRec *ot = old->type, *nt = d.type;
    if (ot->code == TY_FUNC && ot->protokind == FN_NONE && nt->protokind == FN_PROTO &&
        (d.cls == SC_EXTERN || d.cls == SC_NONE)) {
      // A prototype replaces the type of an earlier declaration with empty parentheses, and the
      // modifiers are worked out afresh from the new declaration.
      old->type = nt;
      old->mods = defaultspace(d.mods, SC_NONE, TY_FUNC);
    } else {
      // Otherwise the old type stays and its gaps are filled level by level: after "extern int
      // a[]; int a[5];" the old array has dimension 5.
      for (TypeRec *a = ot, *b = nt; a && b; a = a->base, b = b->base) {
        if (a->code == TY_ARRAY && !a->dim) a->dim = b->dim;
        if (a->code == TY_FUNC && a->protokind == FN_NONE && b->protokind != FN_NONE) {
          a->protokind = b->protokind;
          a->params = b->params;
          a->members = b->members;
          a->prototags = b->prototags;
        }
        if (a->code == TY_PTR) a->ptrmods |= b->ptrmods & ~a->ptrmods;
      }
    }
    // A plain declaration after an extern one drops the extern class, so the order of the two does
    // not matter.
    if (old->cls == SC_EXTERN && d.cls == SC_NONE) old->cls = SC_NONE;
    old->mods = mergemods(old->mods, d.mods);
    return old;
  }
  Symbol *s = newsym(&parserun().syms.names, d.name, d.cls, d.type);
  s->mods = d.mods;
  s->line = d.line;
  s->column = d.column;
  if (d.cls == K_INLINE) {
    if (d.type->code == TY_FUNC) s->mods |= M_INLINE;
    else report("invalid inline specifier");
    // inline was carried as a storage class only while parsing; from here on the M_INLINE bit
    // holds it and the class is an ordinary external.
    s->cls = SC_NONE;
  }
  if (s->cls != SC_TYPEDEF) {
    // The attribute goes before the default space. defaultspace leaves a space that is already set
    // alone, whereas a default filled in first would clash with the attribute's space.
    applyattribute(s);
    s->mods = defaultspace(s->mods, s->cls == SC_STATIC ? SC_STATIC : SC_NONE, s->type->code);
  }
  s->flags |= SF_FILELEVEL | d.flags;
  s->value = d.value;
  return s;
}

void placeat(Symbol *s) {
  // An object must get its address before its first use, because code already read has treated it
  // as an ordinary object.
  if (s->flags & SF_READ) report("redefined alias %.*s", namelen(s), namechars(s));
  ExprNode *e = assignexpr();
  long address = 0;
  bool got = false;
  if (e && isintconst(e)) {
    address = e->value;
    got = true;
  } else if (e && e->op == OP_LEAF) {
    if (!(e->kind & LK_SYM)) {
      address = e->value;
      // Three forms give an address: an integer constant, a leaf without a symbol, and an object
      // that was itself placed, whose value is its address. Anything else leaves the symbol's
      // class and value unchanged.
      got = true;
    } else if (e->sym->cls == SC_ALIAS) {
      address = e->sym->value;
      got = true;
    }
  }
  if (!got) {
    report("bad alias expression");
    return;
  }
  s->cls = SC_ALIAS;
  s->value = (int32_t)address;
  // Pending space announcements go out first, so that they precede the object that may use them.
  writespacedefs();
  writeobject(s);
}

void external(void) {
  DeclSpec base;
  declspec(base, CL_FILE);
  LexToken t = nexttoken();
  // A semicolon right after the specifiers is fine if they declared something themselves, such as
  // a structure tag.
  if (t.code == T_SEMI) {
    if (!base.declared) report("incomplete declaration");
    return;
  }
  pushback();
  bool warned = false;
  for (;;) {
    // Each declarator starts from a fresh copy, since declarator changes the type, name and
    // modifiers: in "int *a, b;" the b must not become a pointer.
    DeclSpec d = base;
    int got = declarator(d);
    if (base.implicit && (parserun().opts.w || parserun().opts.ck) && !warned && (got || d.name)) {
      report("W5implicit int type in global declaration");
      warned = true;
    }
    if (!d.name) {
      // Nothing at all was read, so the loop ends and the check for the semicolon gives the
      // message.
      if (!got && d.type == base.type) break;
      report("missing name in declaration");
    } else {
      Symbol *s = declare(d);
      if (s->cls != SC_TYPEDEF) {
        s->flags |= SF_THISUNIT;
        my().declaredobjects++;
        // A static is known by a label number in the low 16 bits of its value. The test keeps the
        // number given by an earlier declaration.
        if (s->cls == SC_STATIC && !(s->value & 0xFFFF)) s->value = newlabel();
        t = nexttoken();
        if (t.code == T_AT) {
          placeat(s);
          addfilesymbol(s);
        } else if (d.type->code == TY_FUNC) {
          pushback();
          // Compared after define_function returns, to see whether that call has already reported
          // something.
          long before = parserun().diag.errors;
          // A definition after a declaration of the same function: its body
          // sees the definition's own parameters, and the function starts
          // at the definition's line.
          TypeRec *declared = s->type;
          uint32_t line = s->line, column = s->column;
          // A name already declared as an object (refused above) gets its
          // body checked with the definition's own type, which it never keeps.
          bool object = declared->code != TY_FUNC;
          bool again = declared != d.type && (d.type->protokind != FN_NONE || object);
          if (again) s->type = d.type;
          s->line = d.line;
          s->column = d.column;
          if (define_function(s)) {
            // A body needs a declarator with its own parameter list; a function type that comes
            // entirely from a typedef cannot be defined this way.
            if (base.isfunctype && d.type == base.type) report("invalid function declaration");
            // Calls after an old-style definition still follow the prototype.
            if (again && declared->protokind == FN_PROTO && d.type->protokind == FN_OLDSTYLE) s->type = declared;
            if (object) s->type = declared;
            addfilesymbol(s);
            // A function body ends the external declaration: neither a comma nor a semicolon
            // follows it.
            return;
          }
          // There was no body, so this is only a declaration, and the symbol gets back the type
          // and position changed for define_function.
          s->type = declared;
          s->line = line;
          s->column = column;
          // After "bad function declaration" the argument list is not useless as well.
          // The list is this declarator's own: a definition before it made
          // the symbol's type old style with parameters.
          if (d.type->protokind == FN_OLDSTYLE && d.type->params && parserun().diag.errors == before)
            report("useless argument list");
        } else {
          pushback();
          if (init_global(s)) addfilesymbol(s);
        }
      } else if (d.cls != SC_TYPEDEF && d.type->code == TY_FUNC) {
        // A function defined under a typedef's name (refused above): its
        // body is still read and checked, under a symbol of its own that is
        // never kept, so that the body is not taken for more declarations.
        Symbol *scratch = nullptr;
        // The symbol goes into a list of its own, not the ordinary names, and is freed as soon as
        // the body has been read.
        Symbol *fs = newsym(&scratch, d.name, SC_NONE, d.type);
        fs->mods = defaultspace(d.mods, SC_NONE, TY_FUNC);
        fs->line = d.line;
        fs->column = d.column;
        bool body = define_function(fs) != 0;
        freesyms(scratch, nullptr);
        if (body) return;
      } else if (parserun().opts.xx) {
        addfilesymbol(s);
      }
    }
    t = nexttoken();
    if (t.code != T_COMMA) {
      pushback();
      break;
    }
  }
  parserun().lex.resync = T_SEMI;
  expect(T_SEMI);
  parserun().lex.resync = 0;
}

// ---------------------------------------------------------------- pragmas

static bool endofline(int code) { return code == T_EOL || code == T_END; }

static void pragma_space(void) {
  LexToken t = nexttoken();
  // -1 means that no class was written and all four entries are set; otherwise the number is the
  // same index that tableindex yields.
  int entry = -1;
  bool isconst = false;
  switch (t.code) {
    case K_EXTERN: entry = 0; break;
    case K_STATIC: entry = 1; break;
    case K_AUTO: entry = 2; break;
    case T_STAR: entry = 3; break;
    case K_CONST: isconst = true; break;
    default: pushback();
  }
  bool data = true, code = true;
  t = nexttoken();
  if (t.code == T_LBRACK) {
    code = false;
    expect(T_RBRACK);
  } else if (t.code == T_LPAREN) {
    data = false;
    expect(T_RPAREN);
  } else {
    pushback();
  }
  uint16_t w = 0;
  for (;;) {
    t = nexttoken();
    if (t.code == T_AT) spacemods(w);
    else if (t.code == K_VOLATILE) w |= M_VOLATILE;
    else {
      pushback();
      break;
    }
  }
  if (isconst) {
    if (data && code) {
      // With neither bracket, constants get a table of their own filled with w. With "[]" or "()"
      // they are only pointed at the data or code table, and w is not used.
      for (uint16_t &x : my().owntab) x = w;
      my().consttab = my().owntab;
    } else {
      my().consttab = code ? my().codetab : my().datatab;
    }
    return;
  }
  for (int i = 0; i < 4; i++) {
    if (entry >= 0 && i != entry) continue;
    if (data) my().datatab[i] = w;
    if (code) my().codetab[i] = w;
  }
}

static void pragma_section(long line) {
  uint16_t flags = 0;
  bool isconst = false;
  LexToken t;
  for (;;) {
    t = nexttoken();
    if (t.code == K_CONST) {
      flags |= M_CONST;
      isconst = true;
    } else if (t.code == T_AT) {
      spacemods(flags);
    } else {
      break;
    }
  }
  int close;
  switch (t.code) {
    case T_LPAREN:
      // The kind of bracket tells the kind of section: parentheses take the code defaults and add
      // 0x0800, square brackets take the data defaults and add 0x4000, and braces take the data
      // defaults alone.
      flags = defaultspace(flags, SC_NONE, TY_FUNC) | 0x0800;
      close = T_RPAREN;
      break;
    case T_LBRACK:
      flags = defaultspace(flags, SC_NONE, TY_INT) | 0x4000;
      close = T_RBRACK;
      break;
    case T_LBRACE:
      flags = defaultspace(flags, SC_NONE, TY_INT);
      close = T_RBRACE;
      break;
    default:
      // Gives no message here: the token left over makes declarationpragma return 0.
      pushback();
      return;
  }
  Name *name = nullptr;
  t = nexttoken();
  if (t.code == T_IDENT) name = (Name *)t.value;
  else pushback();
  expect(close);
  writespacedefs();
  if (close == T_RBRACK && !isconst) {
    endunit(0);
  } else if (isconst) {
    // Literals collected so far are written before the new section is announced, so they come out
    // ahead of it.
    writeliterals();
    parserun().lex.owner = name;
  }
  writesection(line, flags, name ? name->chars : "", name ? name->length : 0);
}

static void pragma_attribute(void) {
  DeclSpec d;
  int any = declspec(d, CL_ANY);
  int got = declarator(d);
  // Checks both results, since either part may be absent: specifiers alone still reach the more
  // exact message about the missing name below.
  if (!any && !got) {
    report("invalid #pragma attribute syntax");
    return;
  }
  // The entry may end like the declaration it stands for.
  if (nexttoken().code != T_SEMI) pushback();
  if (!d.name) {
    report("missing #pragma attribute name");
    return;
  }
  if (lookup(d.name, parserun().syms.attributes, nullptr)) {
    report("duplicate #pragma attribute name %.*s", d.name->length, d.name->chars);
    return;
  }
  Symbol *old = lookup(d.name, parserun().syms.names, nullptr);
  if (old && (old->flags & SF_FILELEVEL)) {
    report("redeclared #pragma attribute name %.*s", d.name->length, d.name->chars);
    return;
  }
  Symbol *a = newsym(&parserun().syms.attributes, d.name, d.cls, d.type);
  a->mods = d.mods;
  a->flags = d.flags;
  a->value = d.value;
}

int declarationpragma(int kind, PpToken *rest) {
  long line = current_line();
  switchinput(rest);
  switch (kind) {
    case 0: pragma_space(); break;
    case 1: pragma_section(line); break;
    default: pragma_attribute(); break;
  }
  int next = switchinput(nullptr);
  if (!endofline(next)) return 0;
  return kind == 1 && parserun().syms.infunction ? 2 : 1;
}

// Counts declarators rather than distinct names: "int a; int a;" gives 2. Typedefs are not
// counted.
int unitdeclarations(void) { return my().declaredobjects; }

