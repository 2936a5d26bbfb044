// Function definitions: the arguments with their slots and offsets in the
// argument area, and the order of the per-function work.
#include "function.h"

#include "expr.h"
#include "lexer.h"
#include "parser.h"

FunctionState fnstate;
void (*functionfinished)(const FunctionState &f);

// ---------------------------------------------------------------- argument slots

// The lowest free bit of mask, or of a pair of adjacent bits (wide), or -1.
static int lowestfree(uint8_t mask, int stride, bool pair) {
  for (int k = 0; k + (pair ? stride : 0) < 8; k++) {
    uint8_t want = (uint8_t)(1u << k);
    if (pair) want |= (uint8_t)(1u << (k + stride));
    if ((mask & want) == want) return k;
  }
  return -1;
}

int give_argument_slot(const TypeRec *type, uint16_t mods, Symbol *) {
  FunctionState &f = fnstate;
  if (!type) {
    f.intslots = (mods & FM_VARARGS) ? 0 : 0xFF;
    f.floatslots = popt.fr ? f.intslots : 0;
    f.slotstop = false;
    return 0;
  }
  if (f.slotstop) return 0;
  if (type->code == TY_ENUM) type = underlying(type);
  int k = -1;
  switch (type->code) {
    case TY_CHAR: case TY_UCHAR: case TY_SHORT: case TY_USHORT: case TY_INT: case TY_UINT:
    case TY_LONG: case TY_ULONG: case TY_PTR:
      if ((k = lowestfree(f.intslots, 1, false)) >= 0) f.intslots &= (uint8_t)~(1u << k);
      break;
    case TY_FLOAT:
    case TY_DOUBLE:
      if (popt.fr && (k = lowestfree(f.floatslots, 2, true)) >= 0) {
        f.floatslots &= (uint8_t)~((1u << k) | (1u << (k + 2)));
      } else if (type->code == TY_FLOAT) {
        if ((k = lowestfree(f.intslots, 1, false)) >= 0) f.intslots &= (uint8_t)~(1u << k);
      } else if ((k = lowestfree(f.intslots, 1, true)) >= 0) {
        f.intslots &= (uint8_t)~(3u << k);
      }
      break;
    default: break;
  }
  if (k < 0) {
    f.slotstop = true;
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- definitions

// The space locals and arguments take when none is written.
static uint16_t argspace(int code) { return defaultspace(0, SC_ARG, code) & M_SPACE; }

// Declares the prototype's parameters as arguments, in order.
static void protoarguments(const TypeRec *fn) {
  Symbol **tail = &fnstate.args;
  for (Symbol *p = fn->params; p && p->type->code != TY_VOID; p = p->nextparam) {
    if (!p->name) {
      report("missing argument name");
      continue;
    }
    Symbol *a = newsym(&syms.names, p->name, p->cls == SC_REGISTER ? SC_REGARG : SC_ARG, p->type);
    a->mods = p->mods;
    a->line = p->line;
    a->column = p->column;
    *tail = a;
    tail = &a->nextparam;
  }
  *tail = nullptr;
}

// Reads the argument declarations of an old-style definition up to the
// body; false when no body follows.
static bool oldstylearguments(const TypeRec *fn, Symbol *mark) {
  if (popt.p) report("old style argument declaration");
  DeclSpec base;
  while (declspec(base, CL_PARAM)) {
    bool warned = false;
    for (;;) {
      DeclSpec d = base;
      declarator(d);
      if (base.implicit && (popt.w || popt.ck) && !warned) {
        report("W5implicit int type in argument declaration");
        warned = true;
      }
      if (!d.name) {
        report("missing argument name");
      } else {
        const Symbol *p = fn->params;
        while (p && p->name != d.name) p = p->nextparam;
        if (!p) {
          report("%.*s not an argument", d.name->length, d.name->chars);
        } else {
          if (d.type->code == TY_ARRAY || d.type->code == TY_FUNC) {
            TypeRec *target = d.type->code == TY_ARRAY ? d.type->base : d.type;
            d.type = newtype(TY_PTR, target);
            d.type->ptrmods = defaultspace(d.mods, DS_TARGET, target->code);
            d.mods = 0;
          }
          if (lookup(d.name, syms.names, mark))
            report("redeclared argument %.*s", d.name->length, d.name->chars);
          Symbol *a = newsym(&syms.names, d.name, d.cls == SC_REGISTER ? SC_REGARG : SC_ARG, d.type);
          a->mods = defaultspace(d.mods, SC_ARG, d.type->code);
          a->line = d.line;
          a->column = d.column;
        }
      }
      LexToken t = nexttoken();
      if (t.code == T_COMMA) continue;
      if (t.code != T_SEMI) {
        pushback();
        report("missing ; in argument declaration");
      }
      break;
    }
  }
  LexToken t = nexttoken();
  if (t.code != T_LBRACE) {
    if (syms.names != mark) report("bad function declaration");
    pushback();
    return false;
  }
  // The identifier list gives the order; an undeclared name is an int.
  Symbol **tail = &fnstate.args;
  for (Symbol *p = fn->params; p; p = p->nextparam) {
    Symbol *a = lookup(p->name, syms.names, mark);
    if (!a) {
      a = newsym(&syms.names, p->name, SC_ARG, &ty_int);
      a->mods = defaultspace(0, SC_ARG, TY_INT);
      a->line = p->line;
      a->column = p->column;
    }
    *tail = a;
    tail = &a->nextparam;
  }
  *tail = nullptr;
  return true;
}

// Gives every argument its slot, its offset in the argument area and its
// flags; the area's size is the function's.
static void layoutarguments(void) {
  FunctionState &f = fnstate;
  give_argument_slot(nullptr, f.mods, nullptr);
  long size = 0;
  bool slotted = true;
  for (Symbol *a = f.args; a; a = a->nextparam) {
    if ((a->mods & M_SPACE) && (a->mods & M_SPACE) != argspace(a->type->code))
      report("invalid space for argument %.*s", namelen(a), namechars(a));
    TypeRec *promoted = promote(a->type, 1);
    slotted = give_argument_slot(promoted, f.mods, a) && slotted;
    // A structure takes its size rounded to 4 whatever its alignment: the
    // caller copies it that way without knowing the alignment.
    bool aggr = promoted->code == TY_STRUCT || promoted->code == TY_UNION;
    size = aggr ? (size + 3) & ~3L : alignup(size, promoted);
    a->value = (int32_t)size;
    size += aggr ? (sizeoftype(promoted) + 3) & ~3u : sizeoftype(promoted);
    a->flags |= AF_DECLARED;
    if (promoted != a->type) a->flags |= AF_PROMOTED;
    if (slotted) a->flags |= AF_INREG;
  }
  f.argsize = size;
}

// Until statements are parsed, a body other than an empty one is read
// through by its braces.
static bool toldbodies;

void resetfunctions(void) {
  toldbodies = false;
  fnstate = FunctionState{};
}

static void skipbody(void) {
  if (nexttoken().code == T_RBRACE) return;
  pushback();
  if (!toldbodies) report("function definitions are not implemented");
  toldbodies = true;
  for (int depth = 1; depth > 0;) {
    LexToken t = nexttoken();
    if (t.code == T_END) {
      pushback();
      break;
    }
    if (t.code == T_LBRACE) depth++;
    else if (t.code == T_RBRACE) depth--;
  }
}

int define_function(Symbol *s) {
  LexToken t = nexttoken();
  TypeRec *ft = s->type;
  bool oldstyle = t.code != T_LBRACE && ft->protokind == FN_OLDSTYLE && t.code != T_SEMI &&
                  t.code != T_COMMA && t.code != T_ASSIGN && t.code != T_AT;
  pushback();
  if (t.code != T_LBRACE && !oldstyle) {
    if (s->cls == SC_NONE && !(s->flags & SF_WRITTEN)) s->cls = SC_EXTERN;
    return 0;
  }
  FunctionState saved = fnstate;
  FunctionState &f = fnstate;
  f = FunctionState{};
  f.fn = s;
  f.mods = (uint16_t)(s->mods & ~FM_VARARGS);
  if (ft->protokind == FN_PROTO) {
    Symbol *last = ft->params;
    while (last && last->nextparam) last = last->nextparam;
    if (!last || last->type->code != TY_VOID) f.mods |= FM_VARARGS;
    if ((f.mods & FM_VARARGS) && (s->mods & M_NOSTACK)) report("variable arguments not allowed in nostack mode");
  }
  Symbol *namemark = syms.names, *scopemark = syms.namescope;
  syms.namescope = syms.names;
  if (ft->protokind == FN_OLDSTYLE) {
    if (!oldstylearguments(ft, namemark)) {
      syms.names = freesyms(syms.names, namemark);
      syms.namescope = scopemark;
      if (s->cls == SC_NONE && !(s->flags & SF_WRITTEN)) s->cls = SC_EXTERN;
      fnstate = saved;
      return 0;
    }
  } else {
    expect(T_LBRACE);
    if (ft->protokind == FN_PROTO) protoarguments(ft);
  }
  layoutarguments();
  if (s->flags & SF_WRITTEN) report("redeclared function %.*s", namelen(s), namechars(s));
  syms.infunction = 1;
  TypeRec *rt = ft->base;
  if ((rt->code == TY_STRUCT || rt->code == TY_UNION) && !rt->members) report("incomplete return type");
  skipbody();
  if (functionfinished) functionfinished(f);
  syms.names = freesyms(syms.names, namemark);
  syms.namescope = scopemark;
  syms.infunction = 0;
  s->flags |= 0x24;
  fnstate = saved;
  return 1;
}
