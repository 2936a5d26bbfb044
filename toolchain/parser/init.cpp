// Initialisers of objects of static storage: the data records of scalars,
// arrays with their string forms, structures with bit-field packing, and
// unions, written at once into the intermediate file.
#include <cstring>

#include "expr.h"
#include "writer.h"

namespace {

bool isbitfieldtype(const TypeRec *t) {
  return t->code == TY_BF8 || t->code == TY_BF16 || t->code == TY_BF32 || t->code == 67;
}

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

void initobject(TypeRec **slot, bool braces, bool ownbrace);

// A real to a 32-bit integer as the casts convert it.
uint32_t realtoint(double x) {
  ExprNode *k = mkreal(nullptr, x, &ty_double);
  ExprNode *c = newnode(OP_CONV);
  c->type = &ty_long;
  c->left = k;
  return (uint32_t)cast(c)->value;
}

bool isaddress(const ExprNode *v) { return v->op == OP_LEAF && !(v->kind & LK_MEM) && (v->kind & (LK_SYM | LK_LIT)); }

void scalar(TypeRec *t) {
  bool brace = accept(T_LBRACE);
  ExprNode *v = assignexpr();
  if (!v) {
    report("missing initializer");
    v = mkconst(nullptr, 0);
  }
  if (v->type->code == TY_ARRAY || v->type->code == TY_FUNC) decay(v);
  if (popt.warnlevel) checkrange(OP_ASSIGN, t, v);
  while (v->op == OP_CONV && v->left->op == OP_LEAF) v = v->left;
  uint32_t size = t->code == TY_VOID ? 0 : sizeoftype(t);
  if (t->code == TY_VOID) {
    report("invalid void initialization");
  } else if (t->code == TY_PTR) {
    if (isintconst(v) && v->value == 0) {
      writeaddress(size, nullptr, nullptr, 0);
    } else if (v->type->code != TY_PTR || !assignable(t, v->type) || !(isaddress(v) || isscalarconst(v)) ||
               (v->sym && (v->sym->cls == SC_AUTO || v->sym->cls == SC_REGISTER))) {
      report("invalid pointer initializer");
    } else if (size < sizeoftype(v->type)) {
      report("invalid pointer initializer");
    } else {
      writeaddress(size, v->kind & LK_SYM ? v->sym : nullptr, v->kind & LK_LIT ? v->lit : nullptr, v->value);
    }
  } else if (v->type->code == TY_PTR) {
    report("invalid initializer");
  } else if (!isintconst(v) && !isrealconst(v)) {
    report("invalid initializer expression");
  } else if (isfloatcode(t->code)) {
    double d = isrealconst(v) ? realvalue(v) : isunsigned(v->type) ? (double)(uint32_t)v->value : (double)v->value;
    writefloat(size, d);
  } else {
    ExprNode *k = isrealconst(v) ? mkconst(nullptr, (int32_t)realtoint(realvalue(v))) : v;
    int32_t value = k->value;
    switch (underlying(t)->code) {
      case TY_CHAR: value = (int8_t)value; break;
      case TY_UCHAR: value = (uint8_t)value; break;
      case TY_SHORT: value = (int16_t)value; break;
      case TY_USHORT: value = (uint16_t)value; break;
      default: break;
    }
    writeint(size, (uint32_t)value);
  }
  if (brace) expect(T_RBRACE);
}

void array(TypeRec **slot, bool braces, bool ownbrace) {
  TypeRec *t = *slot;
  TypeRec *e = t->base;
  uint32_t n = t->dim;
  bool brace = accept(T_LBRACE);
  int ec = e->code;
  if ((ec == TY_CHAR || ec == TY_UCHAR) && peek() == T_STRING) {
    LexToken s = nexttoken();
    const Literal *l = (const Literal *)s.value;
    uint32_t len = l->length;
    if (!n) {
      TypeRec *c = newtype(TY_ARRAY, e);
      c->dim = len + 1;
      *slot = t = c;
      n = len + 1;
    }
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
  if (braces && !brace) report("missing {");
  uint32_t count = 0;
  bool over = false;
  uint32_t esize = sizeoftype(e);
  for (;;) {
    if (brace && peek() == T_RBRACE) break;
    if (!brace && !ownbrace && n && count == n) break;
    if (n && count >= n && !over) {
      report("too many initializers");
      over = true;
    }
    TypeRec *et = e;
    initobject(&et, false, false);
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
    writespace((n - count) * esize);
  }
  if (brace) {
    if (!count) report("missing initializer");
    expect(T_RBRACE);
  }
}

void aggregatedata(TypeRec *t, bool braces) {
  bool isunion = t->code == TY_UNION;
  bool brace = accept(T_LBRACE);
  if (braces && !brace) report("missing {");
  if (!t->members) {
    report(isunion ? "unknown union" : "unknown structure");
    if (brace) {
      lexstate.resync = T_RBRACE;
      expect(T_RBRACE);
      lexstate.resync = 0;
    }
    return;
  }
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
        if (at > written) writespace(at - written);
        unitsize = size;
        unitat = at;
      }
      long v = constantexpr();
      uint32_t w = m->type->bitwidth;
      uint32_t mask = w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1;
      bits |= ((uint32_t)v & mask) << m->type->bitoffset;
    } else {
      flush();
      if (at > written) writespace(at - written);
      TypeRec *mt = m->type;
      initobject(&mt, false, false);
      written = at + sizeoftype(mt);
    }
    m = isunion ? nullptr : m->next;
    while (m && (m->flags & SF_ANONUNION)) m = m->next;
    if (!accept(T_COMMA)) break;
    if (!m) {
      all = true;
      break;
    }
  }
  flush();
  if (t->size > written) writespace(t->size - written);
  if (all && brace && peek() != T_RBRACE) {
    report("too many initializers");
    lexstate.resync = T_RBRACE;
    expect(T_RBRACE);
    lexstate.resync = 0;
    return;
  }
  if (brace) expect(T_RBRACE);
}

void initobject(TypeRec **slot, bool braces, bool ownbrace) {
  TypeRec *t = *slot;
  if (t->code == TY_ENUM) t = (TypeRec *)underlying(t);
  if (isaggregate(t->code)) aggregatedata(t, braces);
  else if (t->code == TY_ARRAY) array(slot, braces, ownbrace);
  else scalar(t);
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
  exprstate.staticinit++;
  TypeRec *type = s->type;
  initobject(&type, true, true);
  exprstate.staticinit--;
  s->type = type;   // an array of unknown size takes its size from the data
  writeend();
  if (!syms.infunction) releasenodes();
  return 1;
}
