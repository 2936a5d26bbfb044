// Type records: the static base types, the type pool, sizes, alignments
// and the comparisons the declarations and expressions use.
#include "decl.h"
#include "parserun.h"

TypeRec *plainchar(void) { return parserun().opts.unsignedchar ? ty_uchar() : ty_char(); }

// The pool: every record ever taken, chained through link in the order
// taken; those before the mark stay in use for the run, those from the mark
// to the cursor until the next release. Plain pointers keep the records
// reachable until the run ends.
struct TypesState {
  TypeRec *typehead, *typetail, *typecursor;
  TypeRec *typelast;    // the last record handed out (the one before the cursor)
  TypeRec *typemark;    // typelast when the mark was set
  TypeRec *permanent;   // records outside the pool, chained for the reset
};
TypesState *make_part(TypesState *) { return new TypesState(); }
void drop_part(TypesState *s) {
  while (s->typehead) s->typehead = freeblock(s->typehead, s->typehead->link);
  while (s->permanent) s->permanent = freeblock(s->permanent, s->permanent->link);
  delete s;
}
static TypesState &my() { return *parserun().types; }

TypeRec *newtype(int code, TypeRec *base) {
  TypeRec *t;
  if (code & 0x100) {
    t = (TypeRec *)newblock(sizeof(TypeRec), nullptr);
    t->link = my().permanent;
    my().permanent = t;
    TypeRec *link = t->link;
    *t = TypeRec{};
    t->link = link;
  } else if ((t = my().typecursor)) {
    my().typecursor = t->link;
    TypeRec *link = t->link;
    *t = TypeRec{};
    t->link = link;
    my().typelast = t;
  } else {
    t = (TypeRec *)newblock(sizeof(TypeRec), nullptr);
    if (my().typetail) my().typetail->link = t;
    else my().typehead = t;
    my().typetail = my().typelast = t;
  }
  t->code = (uint8_t)code;
  t->base = base;
  return t;
}

// Records taken before the mark stay; a release frees those after it.
void marktypes(void) { my().typemark = my().typelast; }
void releasetypes(void) {
  my().typecursor = my().typemark ? my().typemark->link : my().typehead;
  my().typelast = my().typemark;
}

const TypeRec *underlying(const TypeRec *t) {
  if (t && t->code == TY_ENUM) return t->base ? t->base : ty_int();
  return t;
}

static int pointersize(uint16_t mods) {
  switch (mods & M_SPACE) {
    case M_TINY: return 1;
    case M_FAR: return 4;
    default: return 2;
  }
}

uint32_t sizeoftype(const TypeRec *t) {
  switch (t->code) {
    case 1: case TY_CHAR: case TY_UCHAR: case TY_BF8: return 1;
    case TY_SHORT: case TY_USHORT: case TY_BF16: return 2;
    case TY_INT: case TY_UINT: case TY_BF32: case 67: case TY_LONG: case TY_ULONG: case TY_FLOAT: return 4;
    case TY_DOUBLE: return 8;
    case TY_ENUM:
      if (!t->members && !parserun().opts.ne) report("enum size unknown");
      return sizeoftype(underlying(t));
    case TY_STRUCT: case TY_UNION:
      if (!t->members) {
        report("struct/union size unknown");
        return 0;
      }
      return t->size;
    case TY_ARRAY:
      if (t->dim == 0) {
        report("array size unknown");
        return 0;
      }
      return t->dim * sizeoftype(t->base);
    case TY_PTR: return (uint32_t)pointersize(t->ptrmods);
    default:
      report("size unknown");
      return 0;
  }
}

int aligntype(const TypeRec *t) {
  switch (t->code) {
    case 1: case TY_CHAR: case TY_UCHAR: case TY_BF8: return 0;
    case TY_SHORT: case TY_USHORT: case TY_BF16: return 1;
    case TY_PTR: return pointersize(t->ptrmods) == 4 ? 2 : pointersize(t->ptrmods) == 2 ? 1 : 0;
    case TY_STRUCT: case TY_UNION: {
      int a = 0;
      for (const Symbol *m = t->members; m; m = m->next) {
        int b = aligntype(m->type);
        if (b > a) a = b;
      }
      return a;
    }
    case TY_ARRAY: return aligntype(t->base);
    case TY_ENUM: return aligntype(underlying(t));
    default: return 2;
  }
}

long alignup(long n, const TypeRec *t) {
  long a = 1L << aligntype(t);
  if (n % a == 0) return n;
  if (n > 0) return (n + a - 1) / a * a;
  return -((-n + a - 1) / a * a);
}

static uint16_t spaceof(uint16_t mods) {
  uint16_t s = mods & M_SPACE;
  return s ? s : (uint16_t)M_NEAR;
}

// A parameter list compared with no list: only parameters that keep their
// type under the default promotions, and no variable arguments.
static bool promotedlist(const TypeRec *proto, const TypeRec *other) {
  int n = 0;
  const Symbol *p = proto->params;
  for (; p && p->type->code != TY_VOID; p = p->nextparam, n++) {
    int c = underlying(p->type)->code;
    if (c == TY_CHAR || c == TY_UCHAR || (c == TY_FLOAT && !parserun().opts.f)) return false;
  }
  if (!p) return false;   // no terminator: variable arguments
  if (other->protokind == FN_OLDSTYLE) {
    int m = 0;
    for (const Symbol *q = other->params; q; q = q->nextparam) m++;
    if (m != n) return false;
  }
  return true;
}

static bool sameparams(const TypeRec *a, const TypeRec *b) {
  bool pa = a->protokind == FN_PROTO, pb = b->protokind == FN_PROTO;
  if (pa && pb) {
    const Symbol *p = a->params, *q = b->params;
    for (; p && q; p = p->nextparam, q = q->nextparam) {
      const TypeRec *s = p->type, *t = q->type;
      if (s->code == TY_PTR && t->code == TY_PTR) {
        if (parserun().opts.sa && (s->ptrmods & (M_CONST | M_VOLATILE)) != (t->ptrmods & (M_CONST | M_VOLATILE))) return false;
        if (s->base->code == TY_VOID || t->base->code == TY_VOID) continue;
      }
      if (!typesequal(s, t)) return false;
    }
    return !p && !q;
  }
  if (pa) return promotedlist(a, b);
  if (pb) return promotedlist(b, a);
  return true;
}

int typesequal(const TypeRec *a, const TypeRec *b) {
  for (;;) {
    if (!a || !b) return a == b;
    a = underlying(a);
    b = underlying(b);
    if (a == b) return 1;
    if (a->code != b->code) return 0;
    switch (a->code) {
      case TY_STRUCT: case TY_UNION:
        return a->members == b->members;
      case TY_PTR:
        if (spaceof(a->ptrmods) != spaceof(b->ptrmods)) return 0;
        break;
      case TY_ARRAY:
        if (a->dim && b->dim && a->dim != b->dim) return 0;
        break;
      case TY_FUNC:
        if (!sameparams(a, b)) return 0;
        break;
      case TY_BF8: case TY_BF16: case TY_BF32:
        return a->bitoffset == b->bitoffset && a->bitwidth == b->bitwidth && a->bitsigned == b->bitsigned;
      default:
        break;
    }
    a = a->base;
    b = b->base;
  }
}

static int spacerank(uint16_t mods) {
  switch (spaceof(mods)) {
    case M_TINY: return 0;
    case M_NEAR: return 1;
    default: return 2;
  }
}

// Whether pointer from may go where pointer to goes. anyquals: the const
// and volatile of what from points to need not be in to's.
static int pointerfits(const TypeRec *to, const TypeRec *from, bool anyquals) {
  if (spacerank(to->ptrmods) < spacerank(from->ptrmods)) return 0;
  if (!anyquals && parserun().opts.sa && (from->ptrmods & ~to->ptrmods & (M_CONST | M_VOLATILE))) return 0;
  const TypeRec *a = to->base, *b = from->base;
  while (a->code == TY_PTR && b->code == TY_PTR) {
    if (spaceof(a->ptrmods) != spaceof(b->ptrmods)) return 0;
    // Below the first level the pointed-to types must be the same, const
    // and volatile included: through a const int ** taken from an int **
    // a const int could be stored where an int * points.
    if ((a->ptrmods ^ b->ptrmods) & (M_CONST | M_VOLATILE)) return 0;
    a = a->base;
    b = b->base;
  }
  return a->code == TY_VOID || b->code == TY_VOID || typesequal(a, b);
}

int assignable(const TypeRec *to, const TypeRec *from) {
  if (isaggregate(to->code)) return typesequal(to, from);
  if (to->code == TY_PTR) return from->code == TY_PTR && pointerfits(to, from, false);
  return from->code != TY_PTR && !isaggregate(from->code);
}

// The operands of a comparison or the arms of ?: go together when one is
// assignable to the other; two pointers also when they point to
// differently qualified versions of one type (a const int * and a volatile
// int *), which neither assignment takes under -sa but C compares.
int comparable(const TypeRec *a, const TypeRec *b) {
  if (a->code == TY_PTR && b->code == TY_PTR) return pointerfits(a, b, true) || pointerfits(b, a, true);
  return assignable(a, b) || assignable(b, a);
}

int widthof(const TypeRec *t) {
  if (isbitfieldtype(t)) return t->bitwidth;
  return 8 * (int)sizeoftype(t);
}

int ranksabove(int a, int b) {
  auto map = [](int c) { return c == TY_INT ? TY_LONG : c == TY_UINT ? TY_ULONG : c; };
  return map(b) < map(a);
}
