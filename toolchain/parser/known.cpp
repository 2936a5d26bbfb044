// Known values and constant replacement: the lvalues that hold a known
// constant, the initial values kept for const objects, and `operand`,
// which every operator applies to its operands before folding.
#include <cstring>

#include "expr.h"
#include "parserun.h"

// This module's part of the run's state.
struct KnownState {
  ExprNode *knownlist;   // entries newest first, linked by nextknown
};
KnownState *make_part(KnownState *) { return new KnownState(); }
void drop_part(KnownState *s) { delete s; }
static KnownState &my() { return *parserun().known; }

void clearknown(void) { my().knownlist = nullptr; }
ExprNode *knownstate(void) { return my().knownlist; }
void setknown(ExprNode *state) { my().knownlist = state; }

namespace {

// A variable that may be tracked: neither const nor volatile, address never taken.
bool trackedsymbol(const Symbol *s) { return !(s->mods & 0xC000) && !(s->flags & 0x400); }

bool trackedkey(const ExprNode *t, bool checkunion) {
  if (isbitfieldtype(t->type)) return false;
  if (t->op == OP_LEAF)
    return (t->kind & LK_SYM) && (t->kind & LK_MEM) && (!checkunion || !(t->flags & NF_UNION)) && trackedsymbol(t->sym);
  if (t->op != OP_DEREF) return false;
  const ExprNode *p = t->left;
  if (p->op != OP_LEAF || (p->kind & LK_MEM) || (p->flags & NF_RETYPED)) return false;
  if (checkunion && (t->flags & NF_UNION)) return false;
  return p->type->code != TY_PTR || !(p->type->ptrmods & 0xC000);
}

void push(ExprNode *key, ExprNode *value) {
  ExprNode *e = newnode(OP_LEAF);
  e->left = key;
  e->right = value;
  e->nextknown = my().knownlist;
  my().knownlist = e;
}

ExprNode *newest(const ExprNode *key, bool *found) {
  for (ExprNode *e = my().knownlist; e; e = e->nextknown)
    if (sametree(e->left, key, 1)) {
      *found = true;
      return e->right;
    }
  *found = false;
  return nullptr;
}

bool isconstvalue(const ExprNode *v) { return isintconst(v) || isrealconst(v) || isaddrconst(v); }

// Copies a value tree into the slot, converted to the slot's type.
ExprNode *copyvalue(const ExprNode *v, TypeRec *type) {
  ExprNode *c = newnode(OP_LEAF);
  ExprNode *link = c->link;
  *c = *v;
  c->link = link;
  c->nextknown = nullptr;
  if (isconstvalue(c)) c->flags |= NF_KNOWN;
  if (isbitfieldtype(c->type)) c->type = ty_int();
  return convert(c, type);
}

}  // namespace

ExprNode *knownvalue(ExprNode *l) {
  if (parserun().opts.cp || parserun().diag.errors) return nullptr;
  if (l->type->code == TY_PTR && l->type->base->code != TY_FUNC) return nullptr;
  if (!trackedkey(l, false)) return nullptr;
  bool found;
  ExprNode *v = newest(l, &found);
  if (v && l->type->code == TY_PTR && v->type->code == TY_PTR &&
      (((l->type->ptrmods & M_SPACE) == M_FAR) != ((v->type->ptrmods & M_SPACE) == M_FAR)))
    return nullptr;
  return v;
}

void recordvalue(ExprNode *a, ExprNode *v) {
  ExprNode *t = a->left;
  if (isbitfieldtype(t->type)) return;
  if (!trackedkey(t, true)) {
    // A store through any other pointer may reach every tracked variable.
    if (t->op == OP_DEREF) clearknown();
    return;
  }
  while (v && v->op == OP_ASSIGN && typesequal(v->type, t->type)) v = v->right;
  int op = a->op;
  ExprNode *value = nullptr;
  if (v && isconstvalue(v) && op == OP_ASSIGN && parserun().expr.conddepth == 0) {
    value = v;
  } else {
    bool found;
    ExprNode *old = newest(t, &found);
    if (!old) return;
    if (parserun().expr.conddepth > 0 || op == OP_POSTINC || op == OP_POSTDEC) {
      value = nullptr;
    } else if (isintconst(old) && v && isintconst(v) && iscompound(op)) {
      static const uint8_t plain[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_SHL, OP_SHR, OP_AND, OP_XOR, OP_OR};
      int base = plain[op - OP_ADDASG];
      uint32_t r = 0;
      // The operation runs on the promoted values, as C's conversions say.
      const TypeRec *kind =
          unsignedafterpromotion(old->type) || unsignedafterpromotion(v->type) ? ty_uint() : ty_int();
      if (!foldvalue(base, (uint32_t)old->value, (uint32_t)v->value, kind, isunsigned(old->type), &r)) r = 0;
      value = mkconst(nullptr, (int32_t)r);
      value->type = old->type;
    } else {
      value = nullptr;
    }
  }
  if (value) {
    if (isfloatcode(t->type->code) || isfloatcode(value->type->code)) {
      value = convert(copyvalue(value, value->type), t->type);
    } else if (isintconst(value)) {
      // The value is the variable's: later folds read it with the
      // variable's type, not the type of the constant stored.
      value = copyvalue(value, value->type);
      fitconst(value, t->type);
      const TypeRec *u = underlying(t->type);
      if (u->code <= TY_ULONG) value->type = const_cast<TypeRec *>(u);
    }
  }
  push(t, value);
}

void forgetaggr(ExprNode *t) {
  const Symbol *s = nullptr;
  if (t->op == OP_LEAF && (t->kind & LK_SYM) && trackedsymbol(t->sym)) s = t->sym;
  else if (t->op == OP_DEREF && trackedkey(t, false) && (t->left->kind & LK_SYM)) s = t->left->sym;
  if (!s) return;
  for (ExprNode *e = my().knownlist; e; e = e->nextknown) {
    const ExprNode *k = e->left;
    if (!e->right) continue;
    const ExprNode *leaf = k->op == OP_LEAF ? k : k->op == OP_DEREF && k->left->op == OP_LEAF ? k->left : nullptr;
    if (leaf && (leaf->kind & LK_SYM) && leaf->sym == s) push(e->left, nullptr);
  }
}

// ---------------------------------------------------------------- kept values

namespace {

// True when the bit field of e lies in the same storage unit as prev, the
// field kept before it: fields of one unit follow each other upwards (or
// downwards with -rb) without overlapping; a field that did not fit beside
// prev opens a new unit at its first bit, which overlaps what prev took.
bool sameunit(const ExprNode *prev, const ExprNode *e) {
  if (!e || e->op != OP_LEAF || !isbitfieldtype(e->type) || e->type->code != prev->type->code) return false;
  const TypeRec *a = prev->type, *b = e->type;
  return parserun().opts.rb ? b->bitoffset + b->bitwidth <= a->bitoffset : b->bitoffset >= a->bitoffset + a->bitwidth;
}

// The entry of a const object's kept values at byte offset k, or why none:
// 0 found (in *at), 1 past the values (the value is 0), 2 no replacement.
int walk(const ExprNode *e, int32_t k, const TypeRec *want, const ExprNode **at, int32_t *chr) {
  while (e) {
    if (e->op == TY_VOID) {   // a gap filled with space
      k -= (int32_t)e->size;
      e = e->nextknown;
      continue;
    }
    if (e->op == OP_LEAF) {
      if (k <= 0) {
        if (k < 0) return 2;
        if (isbitfieldtype(want)) {
          if (!isbitfieldtype(e->type)) return 1;
          for (const ExprNode *prev = nullptr; e && (!prev || sameunit(prev, e)); prev = e, e = e->nextknown)
            if (e->type->bitoffset == want->bitoffset && e->type->bitwidth == want->bitwidth) {
              *at = e;
              return 0;
            }
          return 1;
        }
        *at = e;
        return 0;
      }
      if (isbitfieldtype(e->type)) {
        k -= (int32_t)(e->type->code == TY_BF8 ? 1 : e->type->code == TY_BF16 ? 2 : 4);
        for (const ExprNode *prev = e; (e = e->nextknown) && sameunit(prev, e); prev = e) {
        }
        continue;
      }
      k -= (int32_t)sizeoftype(e->type);
      e = e->nextknown;
      continue;
    }
    // An aggregate or a string of size z.
    if (k < (int32_t)e->size) {
      if (e->op == TY_UNION) return 2;
      if (e->op == T_STRING) {
        *chr = k < (int32_t)e->lit->length ? (int8_t)e->lit->bytes[k] : 0;
        return 3;
      }
      e = e->left;
      continue;
    }
    k -= (int32_t)e->size;
    e = e->nextknown;
  }
  return 1;
}

bool ncoff(void) { return parserun().expr.nosubst > 0 || (parserun().opts.nc && !parserun().expr.ncsuspended); }

}  // namespace

ExprNode *operand(ExprNode *n) {
  if (!n || ncoff()) return n;
  int c = n->type->code;
  if (c == TY_ARRAY || isaggregate(c)) return n;
  if (n->op == OP_DEREF && n->left->op == OP_LEAF) {
    ExprNode *p = n->left;
    if ((p->kind & LK_MEM) || (p->flags & NF_RETYPED) || (n->flags & NF_VOLATILE)) return n;
    if ((p->kind & LK_SYM) && (p->sym->mods & M_CONST) && !(p->sym->mods & M_VOLATILE) && p->sym->extra) {
      const ExprNode *at = nullptr;
      int32_t chr = 0;
      switch (walk((const ExprNode *)p->sym->extra, p->value, n->type, &at, &chr)) {
        case 0: return copyvalue(at, n->type);
        case 1: return convert(mkconst(nullptr, 0), n->type);
        case 3: {
          ExprNode *k = mkconst(nullptr, chr);
          k->type = n->type;
          return k;
        }
        default: return n;
      }
    }
    if ((p->kind & LK_LIT) && p->lit->wide) {
      // A character of a wide string: a whole element read as an int.
      const Literal *l = p->lit;
      int32_t at = p->value;
      if (at < 0 || at > (int32_t)l->length || at % 4 || sizeoftype(n->type) != 4) return n;
      ExprNode *k = mkconst(nullptr, (int32_t)widechar(l, (uint32_t)at / 4));
      k->type = n->type;
      if (l->uses) p->lit->uses--;
      return k;
    }
    if ((p->kind & LK_LIT) && !isfloatcode(p->type->code) && p->value >= 0 && p->value <= (int32_t)p->lit->length) {
      ExprNode *k = mkconst(nullptr, p->value < (int32_t)p->lit->length ? (int8_t)p->lit->bytes[p->value] : 0);
      k->type = n->type;
      if (p->lit->uses) p->lit->uses--;
      return k;
    }
    if (ExprNode *v = knownvalue(n)) return copyvalue(v, n->type);
    return n;
  }
  if (n->op == OP_LEAF && (n->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM)) {
    Symbol *s = n->sym;
    if (s->mods & M_VOLATILE) return n;
    const ExprNode *v = nullptr;
    const ExprNode *kept = (const ExprNode *)s->extra;
    if ((s->mods & M_CONST) && kept && kept->op == OP_LEAF) {
      if (sizeoftype(n->type) != sizeoftype(s->type)) return n;
      v = kept;
    } else {
      v = knownvalue(n);
    }
    if (!v) return n;
    if ((s->mods & M_CONST) && n->type->code == TY_PTR && v->type->code == TY_PTR &&
        ((n->type->ptrmods ^ v->type->ptrmods) & M_CONST) == 0)
      return n;
    return copyvalue(v, n->type);
  }
  return n;
}
