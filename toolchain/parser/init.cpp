// Initialisers of objects of static storage: the data records of scalars,
// arrays with their string forms, structures with bit-field packing, and
// unions, written at once into the intermediate file.
#include <cstring>

#include "expr.h"
#include "stmt.h"
#include "writer.h"
#include "parserun.h"

namespace {

// Expects the token; false (and pushed back) when another one came.
bool accept(int code) {
  LexToken t = nexttoken();
  if (t.code == code) return true;
  pushback();
  return false;
}

int peek(void) {
  int code = nexttoken().code;
  pushback();
  return code;
}

// The initial values kept for a const object, appended as written: value
// leaves, gaps (op TY_VOID with a size), aggregates (op TY_ARRAY, TY_STRUCT,
// TY_UNION with their children in left) and strings (op T_STRING).
struct Keep {
  ExprNode **tail;
};

ExprNode *kept(Keep *k, int op, uint32_t size) {
  if (!k) return nullptr;
  ExprNode *e = keepnode(op);
  e->size = size;
  *k->tail = e;
  k->tail = &e->nextknown;
  return e;
}

void space(Keep *k, uint32_t n) {
  writespace(n);
  kept(k, TY_VOID, n);
}

void keepvalue(Keep *k, const ExprNode *v, TypeRec *t) {
  if (ExprNode *e = kept(k, OP_LEAF, 0)) {
    e->kind = v->kind & (LK_SYM | LK_LIT | LK_MEM);
    e->sym = v->sym;
    e->lit = v->lit;
    e->value = v->value;
    e->type = t;
  }
}

void initobject(TypeRec **slot, bool braces, bool ownbrace, Keep *k);

// A real to a 32-bit integer as the casts convert it.
uint32_t realtoint(double x) {
  ExprNode *k = mkreal(nullptr, x, ty_double());
  ExprNode *c = newnode(OP_CONV);
  c->type = ty_long();
  c->left = k;
  return (uint32_t)cast(c)->value;
}

bool isaddress(const ExprNode *v) { return v->op == OP_LEAF && !(v->kind & LK_MEM) && (v->kind & (LK_SYM | LK_LIT)); }

void scalar(TypeRec *t, Keep *k) {
  // The value's nodes serve only until it is written (what is kept is kept
  // apart): a large initialiser reuses the same few.
  NodeMark mark = nodemark();
  struct Release {
    const NodeMark &m;
    ~Release() { releaseto(m); }
  } release{mark};
  bool brace = accept(T_LBRACE);
  ExprNode *v = assignexpr();
  if (!v) {
    report("missing initializer");
    v = mkconst(nullptr, 0);
  }
  if (v->type->code == TY_ARRAY || v->type->code == TY_FUNC) decay(v);
  v = operand(v);   // a const object's kept value stands for it
  v = narrow(v, nullptr);
  if (parserun().opts.warnlevel) checkrange(OP_ASSIGN, t, v);
  while (v->op == OP_CONV && v->left->op == OP_LEAF) v = v->left;
  uint32_t size = t->code == TY_VOID ? 0 : sizeoftype(t);
  if (t->code == TY_VOID) {
    report("invalid void initialization");
  } else if (t->code == TY_PTR) {
    if (isintconst(v) && v->value == 0) {
      writeaddress(size, nullptr, nullptr, 0);
      keepvalue(k, v, t);
    } else if (v->type->code != TY_PTR || !assignable(t, v->type) || !(isaddress(v) || isscalarconst(v)) ||
               (v->sym && (v->sym->cls == SC_AUTO || v->sym->cls == SC_REGISTER))) {
      report("invalid pointer initializer");
    } else if (size < sizeoftype(v->type)) {
      report("invalid pointer initializer");
    } else {
      writeaddress(size, v->kind & LK_SYM ? v->sym : nullptr, v->kind & LK_LIT ? v->lit : nullptr, v->value);
      keepvalue(k, v, t);
    }
  } else if (v->type->code == TY_PTR) {
    report("invalid initializer");
  } else if (!isintconst(v) && !isrealconst(v)) {
    report("invalid initializer expression");
  } else if (isfloatcode(t->code)) {
    double d = constreal(v);
    writefloat(size, d);
    if (k) keepvalue(k, mkreal(nullptr, d, t), t);
  } else {
    ExprNode *iv = isrealconst(v) ? mkconst(nullptr, (int32_t)realtoint(realvalue(v))) : v;
    int32_t value = iv->value;
    switch (underlying(t)->code) {
      case TY_CHAR: value = (int8_t)value; break;
      case TY_UCHAR: value = (uint8_t)value; break;
      case TY_SHORT: value = (int16_t)value; break;
      case TY_USHORT: value = (uint16_t)value; break;
      default: break;
    }
    writeint(size, (uint32_t)value);
    if (k) keepvalue(k, mkconst(nullptr, value), t);
  }
  if (brace) expect(T_RBRACE);
}

// An array of the wide character type (int) from a wide string: its
// characters and the 0 that ends them, the rest 0. False, with nothing
// read, when the string is not wide.
static bool widestring(TypeRec **slot, Keep *k) {
  LexToken s = nexttoken();
  const Literal *l = (const Literal *)s.value;
  if (!l->wide) {
    pushback();
    return false;
  }
  TypeRec *t = *slot;
  uint32_t len = l->length / 4, n = t->dim;
  if (!n) {
    TypeRec *c = newtype(TY_ARRAY, t->base);
    c->dim = n = len + 1;
    *slot = c;
  }
  if (len > n) {
    report("string too long");
    return true;
  }
  ExprNode *agg = kept(k, TY_ARRAY, n * 4);
  Keep inner{agg ? &agg->left : nullptr};
  for (uint32_t i = 0; i < n; i++) {
    uint32_t v = widechar(l, i);
    writeint(4, v);
    if (agg) keepvalue(&inner, mkconst(nullptr, (int32_t)v), t->base);
  }
  return true;
}

void array(TypeRec **slot, bool braces, bool ownbrace, Keep *k) {
  TypeRec *t = *slot;
  TypeRec *e = t->base;
  uint32_t n = t->dim;
  bool brace = accept(T_LBRACE);
  int ec = e->code;
  if ((ec == TY_CHAR || ec == TY_UCHAR) && peek() == T_STRING) {
    LexToken s = nexttoken();
    const Literal *l = (const Literal *)s.value;
    uint32_t len = l->length;
    if (l->wide) {
      // A wide string is no text of chars: C89 refuses it here. The
      // array still takes its length, so that no other error follows.
      report("invalid initializer");
      if (!n) {
        TypeRec *c = newtype(TY_ARRAY, e);
        c->dim = len / 4 + 1;
        *slot = c;
      }
      if (brace) expect(T_RBRACE);
      return;
    }
    if (!n) {
      TypeRec *c = newtype(TY_ARRAY, e);
      c->dim = len + 1;
      *slot = t = c;
      n = len + 1;
    }
    if (ExprNode *e = kept(k, T_STRING, n)) e->lit = (Literal *)l;
    if (len > n) {
      report("string too long");
    } else if (len == n) {
      for (uint32_t i = 0; i < len; i++) writeint(1, l->bytes[i]);
    } else {
      writebytes(l->bytes, len);
      if (n > len + 1) writespace(n - len - 1);
    }
    if (brace) expect(T_RBRACE);
    return;
  }
  if (sizeoftype(e) == 4 && ec <= CODE_INTEGRAL && peek() == T_STRING && widestring(slot, k)) {
    if (brace) expect(T_RBRACE);
    return;
  }
  if (braces && !brace) report("missing {");
  uint32_t count = 0;
  bool over = false;
  uint32_t esize = sizeoftype(e);
  ExprNode *agg = kept(k, TY_ARRAY, 0);
  Keep inner{agg ? &agg->left : nullptr};
  Keep *ik = agg ? &inner : nullptr;
  for (;;) {
    if (brace && peek() == T_RBRACE) break;
    if (!brace && !ownbrace && n && count == n) break;
    if (n && count >= n && !over) {
      report("too many initializers");
      over = true;
    }
    TypeRec *et = e;
    initobject(&et, false, false, ik);
    count++;
    if (!accept(T_COMMA)) break;
    if (!brace && n && count == n) {
      pushback();
      break;
    }
  }
  if (!n) {
    TypeRec *c = newtype(TY_ARRAY, e);
    c->dim = count;
    *slot = c;
  } else if (count < n) {
    space(ik, (n - count) * esize);
  }
  if (agg) agg->size = (n ? n : count) * esize;
  if (brace) {
    if (!count) report("missing initializer");
    expect(T_RBRACE);
  }
}

void aggregatedata(TypeRec *t, bool braces, Keep *k) {
  bool isunion = t->code == TY_UNION;
  bool brace = accept(T_LBRACE);
  if (braces && !brace) report("missing {");
  if (!t->members) {
    report(isunion ? "unknown union" : "unknown structure");
    if (brace) {
      parserun().lex.resync = T_RBRACE;
      expect(T_RBRACE);
      parserun().lex.resync = 0;
    }
    return;
  }
  ExprNode *agg = kept(k, t->code, t->size);
  Keep inner{agg ? &agg->left : nullptr};
  Keep *ik = agg ? &inner : nullptr;
  uint32_t written = 0, unitsize = 0, unitat = 0, bits = 0;
  auto flush = [&]() {
    if (!unitsize) return;
    writeint(unitsize, bits);
    written = unitat + unitsize;
    unitsize = bits = 0;
  };
  Symbol *m = t->members;
  bool all = false;
  for (;;) {
    while (m && (m->flags & SF_ANONUNION)) m = m->next;
    if (!m || (brace && peek() == T_RBRACE)) break;
    uint32_t at = (uint32_t)m->value;
    if (isbitfieldtype(m->type)) {
      uint32_t size = m->type->code == TY_BF8 ? 1 : m->type->code == TY_BF16 ? 2 : 4;
      if (unitsize && unitat != at) flush();
      if (!unitsize) {
        if (at > written) space(ik, at - written);
        unitsize = size;
        unitat = at;
      }
      long v = constantexpr();
      uint32_t w = m->type->bitwidth;
      uint32_t mask = w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1;
      bits |= ((uint32_t)v & mask) << m->type->bitoffset;
      if (ik) {
        ExprNode *kv = mkconst(nullptr, (int32_t)((uint32_t)v & mask));
        fitconst(kv, m->type);   // a signed field keeps its value, sign spread
        keepvalue(ik, kv, m->type);
      }
    } else {
      flush();
      if (at > written) space(ik, at - written);
      TypeRec *mt = m->type;
      initobject(&mt, false, false, ik);
      written = at + sizeoftype(mt);
    }
    m = isunion ? nullptr : m->next;
    while (m && (m->flags & SF_ANONUNION)) m = m->next;
    if (!accept(T_COMMA)) break;
    if (!m) {
      // Without braces of its own the comma after the last member belongs
      // to the enclosing list: struct A { long x; } inside { 100, 200 }.
      if (!brace) {
        pushback();
        break;
      }
      all = true;
      break;
    }
  }
  flush();
  if (t->size > written) space(ik, t->size - written);
  if (all && brace && peek() != T_RBRACE) {
    report("too many initializers");
    parserun().lex.resync = T_RBRACE;
    expect(T_RBRACE);
    parserun().lex.resync = 0;
    return;
  }
  if (brace) expect(T_RBRACE);
}

void initobject(TypeRec **slot, bool braces, bool ownbrace, Keep *k) {
  TypeRec *t = *slot;
  if (t->code == TY_ENUM) t = (TypeRec *)underlying(t);
  if (isaggregate(t->code)) aggregatedata(t, braces, k);
  else if (t->code == TY_ARRAY) array(slot, braces, ownbrace, k);
  else scalar(t, k);
}

}  // namespace

int init_global(Symbol *s) {
  LexToken t = nexttoken();
  if (t.code != T_ASSIGN) {
    pushback();
    if (s->type->code == TY_VOID && s->cls != SC_EXTERN) report("invalid void declaration");
    return s->cls != SC_EXTERN;
  }
  if (s->flags & SF_WRITTEN) report("redeclared external %.*s", namelen(s), namechars(s));
  if (s->cls == SC_EXTERN) s->cls = SC_NONE;
  s->flags |= SF_WRITTEN | SF_READ;
  writespacedefs();
  writeobject(s);
  parserun().expr.staticinit++;
  TypeRec *type = s->type;
  // A const object keeps its values for constant replacement.
  ExprNode *values = nullptr;
  Keep keep{&values};
  bool keeping = (s->mods & M_CONST) && !(s->mods & M_VOLATILE) && !parserun().opts.nc;
  initobject(&type, true, true, keeping ? &keep : nullptr);
  if (keeping) s->extra = values;
  parserun().expr.staticinit--;
  s->type = type;   // an array of unknown size takes its size from the data
  writeend();
  if (!parserun().syms.infunction) {
    clearknown();
    releasenodes();
  }
  return 1;
}

// ---------------------------------------------------------------- locals

namespace {

// Writes a static object's header, data and end; false when nothing was written.
void writestatic(Symbol *s, TypeRec **type, int align) {
  writespacedefs();
  writeobject(s, align);
  parserun().expr.staticinit++;
  initobject(type, true, true, nullptr);
  parserun().expr.staticinit--;
  writeend();
}

}  // namespace

ExprNode *init_local(Symbol *s) {
  if (nexttoken().code != T_ASSIGN) {
    pushback();
    return nullptr;
  }
  if (s->cls == SC_TYPEDEF || (s->flags & 0x200000)) report("invalid local initialization");
  else if (s->cls == SC_EXTERN) report("invalid external initialization");
  if (s->cls == SC_STATIC) {
    s->flags |= SF_WRITTEN | SF_READ;
    TypeRec *type = s->type;
    writestatic(s, &type, 0);
    s->type = type;
    return nullptr;
  }
  s->flags |= SF_WRITTEN | SF_READ;
  ExprNode *target = varleaf(s, s->type);
  target->kind |= LK_INIT;
  int code = s->type->code;
  if (code == TY_ARRAY || (isaggregate(code) && peek() == T_LBRACE)) {
    // The value lives in a hidden static copy that is copied in at run time.
    Symbol *h = newsym(&parserun().syms.names, s->name, SC_STATIC, s->type);
    h->value = newlabel();
    h->flags |= 0x66;
    h->mods = s->mods & ~M_SPACE;
    if (!parserun().opts.sa) h->mods |= M_CONST;
    h->mods = defaultspace(h->mods, SC_STATIC, code);
    TypeRec *type = s->type;
    int align = 0;
    if (code == TY_ARRAY && (!type->dim || !(sizeoftype(type) & 1)) && aligntype(type) < aligntype(ty_int()))
      align = aligntype(ty_int());
    writestatic(h, &type, align);
    s->type = h->type = type;
    ExprNode *from = varleaf(h, type);
    if (code == TY_ARRAY) {
      // Both sides as one block of the array's size.
      TypeRec *block = newtype(TY_STRUCT, nullptr);
      block->size = sizeoftype(type);
      target->type = from->type = block;
    }
    ExprNode *a = mknode(OP_ASSIGN, target, from);
    a->type = target->type;
    return a;
  }
  bool brace = !isaggregate(code) && peek() == T_LBRACE;
  if (brace) nexttoken();
  s->flags |= 0x40;
  ExprNode *v = assignexpr();
  s->flags &= ~0x40u;
  if (!v) {
    report("missing initialization expression");
    v = mkconst(nullptr, 0);
  }
  if (brace) expect(T_RBRACE);
  return assignment(mknode(OP_ASSIGN, target, v));
}
