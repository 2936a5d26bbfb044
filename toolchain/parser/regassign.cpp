// Register assignment: the free registers suited to a type, registers for
// locals and arguments (with the reservation that keeps one back for a
// more used local of an inner block), the "reg" temporaries that hold the
// address of a heavily used object, and the takeover of shared storage.
#include <cstring>

#include "function.h"
#include "regs.h"
#include "parserun.h"

uint32_t register_candidates(const TypeRec *type, uint32_t mask) {
  int code = underlying(type)->code;
  if (isbitfieldtype(type)) return 0;
  if (code <= TY_ULONG || code == TY_PTR) return mask;
  if (code == TY_FLOAT || code == TY_DOUBLE) {
    if (parserun().opts.fr) return parserun().fn.floatavail ? parserun().fn.floatavail | RC_FLOAT : 0;
    if (code == TY_FLOAT) return mask;
    return (mask & (mask >> 1)) ? mask | RC_PAIR : 0;
  }
  return 0;
}

namespace {

// The lowest free register (or pair) of a candidate set, taken from the
// available and used masks of its set: its number.
int takeregister(uint32_t candidates) {
  FunctionState &f = parserun().fn;
  uint32_t bits = candidates & 0x3FFFF;
  if (candidates & RC_FLOAT) {
    uint32_t bit = bits & (0u - bits);
    f.floatavail &= ~bit;
    f.floatused &= ~bit;
    return 19 + __builtin_ctz(bit);
  }
  if (candidates & RC_PAIR) {
    uint32_t pairs = bits & (bits >> 1);
    uint32_t bit = pairs & (0u - pairs);
    f.intavail &= ~(bit | bit << 1);
    f.intused &= ~(bit | bit << 1);
    return 2 + __builtin_ctz(bit);
  }
  uint32_t bit = bits & (0u - bits);
  f.intavail &= ~bit;
  f.intused &= ~bit;
  return 1 + __builtin_ctz(bit);
}

bool hascandidate(uint32_t c) {
  uint32_t bits = c & 0x3FFFF;
  return (c & RC_PAIR) ? (bits & (bits >> 1)) != 0 : bits != 0;
}

int trackedindex(const Symbol *s) {
  for (int i = 0; i < parserun().flow.count; i++)
    if (parserun().flow.sym[i] == s) return i;
  return -1;
}

// Whether region r lies inside region q, at any depth.
bool nestedin(int r, int q) {
  const std::vector<FlowRegion> &g = parserun().flow.regions;
  if (r < 0 || r >= (int)g.size()) return false;
  for (int p = g[(size_t)r].parent; p >= 0 && p < (int)g.size(); p = g[(size_t)p].parent) {
    if (p == q) return true;
    if (g[(size_t)p].parent == p) break;
  }
  return false;
}

// The candidates left once every more used tracked local of an inner block
// that is still to be placed has held one back.
uint32_t reserve(const Symbol *s, uint32_t c) {
  int at = trackedindex(s);
  if (at < 0) return c;
  for (int i = 0; i < at; i++) {
    const Symbol *t = parserun().flow.sym[i];
    if (t->uses == s->uses) break;
    if ((t->flags & RF_PLACED) || t->cls == SC_SHARED) continue;
    if (!nestedin(parserun().flow.block[i], parserun().flow.block[at])) continue;
    uint32_t bits = c & 0x3FFFF;
    c = (c & ~0x3FFFFu) | (bits & (bits - 1));
  }
  return c;
}

// A register for the symbol, in its modifier word: 1 when it got one.
int giveregister(Symbol *s, bool precedence) {
  if (!(s->flags & SF_READ)) return 0;
  uint32_t c = register_candidates(s->type, parserun().fn.intavail);
  if (!precedence) c = reserve(s, c);
  if (!hascandidate(c)) return 0;
  s->mods = (uint16_t)takeregister(c);
  s->value = 0;
  return 1;
}

Stmt *regcopy(Stmt *block, ExprNode *e) {
  Stmt *c = newstmt(SK_REGCOPY);
  c->expr = e;
  c->file = block->file;
  c->line = c->endline = block->line;
  c->col = c->endcol = block->col;
  return c;
}

ExprNode *symleaf(Symbol *s, TypeRec *type, bool memory) {
  ExprNode *n = newnode(OP_LEAF);
  n->kind = (uint8_t)(LK_SYM | (memory ? LK_MEM : 0));
  n->sym = s;
  n->type = type;
  return n;
}

bool makescalls(void) { return parserun().fn.callcount > parserun().fn.tailcalls; }

// Copies an argument into a register at entry: 1 when it got one.
int copyargument(Stmt *block, Symbol *a) {
  bool declared = (a->flags & RF_DECLREG) != 0;
  if (!(a->flags & SF_READ)) return 0;
  if (!declared && a->uses < (makescalls() ? 2 : 1)) return 0;
  // The copy reads the argument from its place in the argument area, and
  // the argument records name that place: it keeps its offset until the
  // copy is written.
  int32_t offset = a->value;
  if (!giveregister(a, declared && !(parserun().opts.a & 1))) return 0;
  a->value = offset;
  a->cls = SC_REGARG;
  Stmt *c = regcopy(block, symleaf(a, a->type, true));
  Stmt **at = &block->body;
  if (*at && (*at)->kind == SK_REGCOPY && (*at)->expr->sym->cls == SC_REGARG && ((*at)->expr->sym->flags & AF_INREG))
    at = &(*at)->next;
  c->next = *at;
  *at = c;
  return 1;
}

bool named(const Symbol *s, const char *text) {
  size_t k = strlen(text);
  return (size_t)namelen(s) == k && memcmp(namechars(s), text, k) == 0;
}

// Element types whose objects never get an address temporary.
bool badelement(const TypeRec *t) {
  int code = t->code;
  return code == TY_ARRAY || code == TY_STRUCT || code == TY_UNION || code == TY_DOUBLE;
}

bool common(const Symbol *s) {
  if (s->type->code == TY_FUNC || (s->mods & M_FUNC)) return false;
  if (named(s, "_asm")) return false;
  if (parserun().sprspace && (s->mods & parserun().sprspace->mods & M_USER) == (parserun().sprspace->mods & M_USER) && (parserun().sprspace->mods & M_USER))
    return false;
  return !(s->flags & 0x1000);
}

bool localcandidate(const Symbol *s) {
  if (s->cls == SC_STATIC || s->cls == SC_EXTERN) return common(s);
  if (s->cls == SC_AUTO && s->type->code == TY_ARRAY) return !badelement(s->type->base) && common(s);
  return false;
}

bool filecandidate(const Symbol *s) {
  if (s->cls == SC_TYPEDEF || s->cls == SC_ENUMCONST || (s->mods & M_INLINE)) return false;
  const TypeRec *t = s->type;
  if (isaggregate(t->code)) return false;
  if (t->code == TY_ARRAY) {
    while (t->code == TY_ARRAY) t = t->base;
    if (isaggregate(t->code) || t->code == TY_DOUBLE) return false;
  }
  return common(s);
}

}  // namespace

Symbol *addrtemp(const Symbol *s) {
  Symbol *t = s->link;
  return t && t->link == s && named(t, "reg") && (t->cls == SC_ADDRTEMP || t->cls == SC_REGISTER) ? t : nullptr;
}

int try_register(Symbol *s) { return giveregister(s, s->cls == SC_REGISTER && !(parserun().opts.a & 1)); }

void make_addrtemps(Stmt *b) {
  if (!makescalls() || (parserun().opts.a & 4)) return;
  Name *regname = intern("reg", 3);   // the name table is per unit: no static copy
  for (int made = 0; made < 18; made++) {
    Symbol *best = nullptr;
    for (Symbol *s = b->locals; s; s = s->next)
      if (localcandidate(s) && !addrtemp(s) && (!best || s->uses > best->uses)) best = s;
    for (Symbol *s = parserun().fn.filenames; s; s = s->next)
      if (filecandidate(s) && !addrtemp(s) && (!best || s->uses > best->uses)) best = s;
    if (!best || best->uses < 6) return;
    Symbol *list = nullptr;
    Symbol *t = newsym(&list, regname, SC_ADDRTEMP, newtype(TY_PTR, best->type));
    t->mods = best->mods;
    t->flags = best->flags;
    t->uses = best->uses;
    t->line = best->line;
    t->column = best->column;
    t->link = best;
    best->link = t;
    best->uses = 0;
    Symbol **at = &b->locals;
    while (*at && ((*at)->uses >= t->uses || ((*at)->cls == SC_REGISTER && !(parserun().opts.a & 1)) ||
                   ((*at)->uses == 0 && (*at)->link)))
      at = &(*at)->next;
    t->next = *at;
    *at = t;
  }
}

void assign_storage(Stmt *b, Symbol *s) {
  // A volatile object stays in memory, where each access is made.
  bool isvolatile = (s->mods & M_VOLATILE) != 0;
  bool mayregister = !(parserun().opts.a & 2) && !(s->flags & 0x400) && !isvolatile;
  switch (s->cls) {
    case SC_REGISTER:
      if (isvolatile || !try_register(s)) s->cls = SC_AUTO;
      return;
    case SC_AUTO:
      if (mayregister && try_register(s)) s->cls = SC_REGISTER;
      return;
    case SC_ARG:
      if (mayregister) copyargument(b, s);
      return;
    case SC_ADDRTEMP: {
      Symbol *o = s->link;
      if ((parserun().fn.intavail & 0xFF) && try_register(s)) {
        s->cls = SC_REGISTER;
        Stmt *c = regcopy(b, symleaf(o, s->type, false));
        c->target = s;   // the object's link is cut when the block ends; the copy keeps it
        c->next = b->body;
        b->body = c;
      } else if (o) {
        o->link = nullptr;
      }
      return;
    }
    default:
      return;
  }
}

void take_shared(Stmt *b) {
  for (Symbol *s = b->locals; s; s = s->next) {
    if (s->cls != SC_SHARED || !s->link) continue;
    Symbol *o = s->link;
    if (o->cls == SC_REGARG) {
      s->cls = SC_REGISTER;
      s->value = 0;
    } else {
      s->cls = o->cls;
      s->value = o->value;
      s->flags |= RF_TAKENOVER;
    }
    s->mods = o->mods;
  }
}

void drop_addrtemps(Stmt *b) {
  for (Symbol *s = b->locals; s; s = s->next)
    if (named(s, "reg") && s->link && s->link->link == s) s->link->link = nullptr;
}

ExprNode *route_addrtemp(ExprNode *n) {
  if (!(n->kind & LK_SYM) || !n->sym) return n;
  Symbol *t = addrtemp(n->sym);
  if (!t || t->cls != SC_REGISTER) return n;
  ExprNode *r = symleaf(t, t->type, true);
  r->value = n->value;
  if (!(n->kind & LK_MEM)) {
    r->type = n->type;
    return r;
  }
  ExprNode *d = newnode(OP_DEREF);
  d->type = n->type;
  d->left = r;
  return d;
}

void setup_registers(Stmt *outermost) {
  FunctionState &f = parserun().fn;
  f.intavail = f.intused = 0x3FFFF;
  f.floatavail = f.floatused = parserun().opts.fr ? 0x3FFFF : 0;
  for (Symbol *a = f.args; a; a = a->nextparam) {
    if (a->cls != SC_REGARG) continue;
    a->flags |= RF_DECLREG;
    a->cls = SC_ARG;
    if (parserun().opts.a & 3) copyargument(outermost, a);
  }
}
