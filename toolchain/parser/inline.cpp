// Inline functions: bodies recorded as tokens when defined, and parsed
// again as a block in front of every statement expression that calls
// them, with the parameters bound to the arguments and every return turned
// into an assignment of the result and a jump to the expansion's end label.
#include "inline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "function.h"
#include "lexer.h"
#include "parserun.h"

namespace {

// The expansion being parsed.
struct Expansion {
  Symbol *fn;
  ExprNode *target;       // the result target, or null
  TypeRec *rettype;
  Symbol *label;          // the end label
  ExprNode *args;         // the arguments, bound when the block opens
  bool pending;           // the next block opened is the expansion's
};

}  // namespace

// This module's part of the run's state.
struct InlineState {
  Expansion current;
  int tempcounter, returncounter;   // per file
  int nesting;                      // statement-level expansions under way
  Symbol *temps;                    // the function's ".temp" temporaries
  Symbol *inlinelabels;             // the labels of the function's expansions
  // The recorded bodies held by the run's inline functions: the symbols
  // outlive nothing that could free them, so the run's end does.
  std::vector<RecordedToken *> bodies;
};
InlineState *make_part(InlineState *) { return new InlineState(); }
void drop_part(InlineState *s) {
  for (RecordedToken *r : s->bodies) freerecording(r);
  delete s;
}

namespace {

InlineState &my() { return *parserun().inlining; }

// The statements an expansion walk puts in front of its expression.
struct Prefix {
  Stmt *head = nullptr;
  Stmt **tail = &head;
  uint32_t line;
  uint16_t col;
  const char *file;
  void add(Stmt *s) {
    *tail = s;
    tail = &s->next;
  }
};

enum : uint32_t { TF_INUSE = 0x4000, FF_EXPANDING = 0x10000, PF_KEPT = 0x4402 };

ExprNode *copyleaf(const ExprNode *n) {
  ExprNode *c = newnode(n->op);
  ExprNode *link = c->link;
  *c = *n;
  c->link = link;
  return c;
}

ExprNode *symleaf(Symbol *s) { return varleaf(s, (TypeRec *)underlying(s->type)); }

ExprNode *assignto(const ExprNode *target, ExprNode *value) {
  ExprNode *e = mknode(OP_ASSIGN, copyleaf(target), convert(value, target->type));
  e->type = target->type;
  return e;
}

Stmt *stmtat(int kind, const Prefix &p) {
  Stmt *s = newstmt(kind);
  s->file = p.file;
  s->line = s->endline = p.line;
  s->col = s->endcol = p.col;
  return s;
}

bool holdsinline(const ExprNode *n) {
  if (!n || n->op == OP_LEAF) return false;
  if (isinlinecall(n)) return true;
  return holdsinline(n->left) || (n->op == OP_COND && holdsinline(n->mid)) || holdsinline(n->right);
}

Stmt *expandcall(Symbol *fn, ExprNode *args, ExprNode *target, const Prefix &p);

// Walks the expression in its slot; false when an inline call sits in a
// part evaluated under a condition and must be expanded by an if.
bool walk(ExprNode **slot, bool cond, bool needed, Prefix &p) {
  ExprNode *n = *slot;
  if (!n || n->op == OP_LEAF) return true;
  ExprNode *call = isinlinecall(n) ? n : n->op == OP_ASSIGN && isinlinecall(n->right) ? n->right : nullptr;
  if (call) {
    Symbol *fn = call->left->sym;
    if (fn->flags & FF_EXPANDING) {
      report("invalid recursive inline function");
      return walk(&call->right, cond, true, p);
    }
    if (cond) return false;
    bool ok = walk(&call->right, false, true, p);
    TypeRec *rt = (TypeRec *)underlying(fn->type->base);
    ExprNode *target = nullptr;
    if (call != n) target = n->left;
    else if (needed && rt->code != TY_VOID) target = make_temp(rt);
    p.add(expandcall(fn, call->right, target, p));
    parserun().expr.callcount--;   // the call is gone; the body's own calls were counted
    *slot = target && needed ? copyleaf(target) : nullptr;
    return ok;
  }
  if (n->op == OP_ANDAND || n->op == OP_OROR) {
    bool ok = walk(&n->left, cond, true, p);
    if (!holdsinline(n->right)) return ok;
    if (cond) return false;
    // The right operand runs only under the left: an if computes it.
    ExprNode *t = make_temp(ty_int());
    Stmt *s = stmtat(SK_IF, p);
    s->expr = n->op == OP_ANDAND ? n->left : negcond(n->left);
    s->body = stmtat(SK_EXPR, p);
    s->body->expr = expand_inline_calls(assignto(t, n->right), false);
    s->alt = stmtat(SK_EXPR, p);
    s->alt->expr = assignto(t, mkconst(nullptr, n->op == OP_ANDAND ? 0 : 1));
    p.add(s);
    *slot = copyleaf(t);
    if (ExprNode *test = testexpr(slot)) *slot = test;
    clearknown();
    return ok;
  }
  if (n->op == OP_COND) {
    bool ok = walk(&n->left, cond, true, p);
    if (!holdsinline(n->mid) && !holdsinline(n->right)) return ok;
    if (cond) return false;
    ExprNode *t = make_temp(n->mid->type);
    Stmt *s = stmtat(SK_IF, p);
    s->expr = n->left;
    s->body = stmtat(SK_EXPR, p);
    s->body->expr = expand_inline_calls(assignto(t, n->mid), false);
    s->alt = stmtat(SK_EXPR, p);
    s->alt->expr = expand_inline_calls(assignto(t, n->right), false);
    p.add(s);
    *slot = copyleaf(t);
    clearknown();
    return ok;
  }
  bool ok = walk(&n->left, cond, n->op != OP_COMMA || needed, p);
  if (n->op == OP_COND) ok = walk(&n->mid, cond, needed, p) && ok;
  if (n->right) ok = walk(&n->right, cond, needed || n->op != OP_COMMA, p) && ok;
  return ok;
}

// Parses the recorded body as a block, the lexer serving its tokens.
Stmt *expandcall(Symbol *fn, ExprNode *args, ExprNode *target, const Prefix &p) {
  LexState lex = parserun().lex;
  int replaying = parserun().source.replaying;
  long replayline = parserun().source.replayline;
  const char *replayfile = parserun().source.replayfile;
  const LexToken *cur = parserun().diag.cur;
  Expansion outer = my().current;
  Symbol *labels = parserun().syms.labels;
  Stmt *sw = parserun().stmt.curswitch;

  char name[32];
  snprintf(name, sizeof name, ".return_%d.", ++my().returncounter);
  parserun().syms.labels = nullptr;
  parserun().stmt.curswitch = nullptr;
  my().current = Expansion{fn, target, (TypeRec *)underlying(fn->type->base), nullptr, args, true};
  my().current.label = labelof(intern(name, strlen(name)));
  parserun().lex.pushed = 0;
  parserun().lex.resync = 0;
  startreplay((RecordedToken *)fn->extra);
  fn->flags |= FF_EXPANDING;
  Stmt *b = stmtat(SK_BLOCK, p);
  parse_block(nullptr, nullptr, b);
  fn->flags &= ~FF_EXPANDING;

  while (Symbol *l = parserun().syms.labels) {
    parserun().syms.labels = l->next;
    l->next = my().inlinelabels;
    my().inlinelabels = l;
  }
  parserun().syms.labels = labels;
  parserun().stmt.curswitch = sw;
  my().current = outer;
  // The ring, push-back and mode of the statement being parsed come back.
  LexState &now = parserun().lex;
  memcpy(now.ring, lex.ring, sizeof now.ring);
  memcpy(now.recorded, lex.recorded, sizeof now.recorded);
  now.cursor = lex.cursor;
  now.pushed = lex.pushed;
  now.mode = lex.mode;
  now.run = lex.run;
  now.tail = lex.tail;
  now.resync = lex.resync;
  parserun().source.replaying = replaying;
  parserun().source.replayline = replayline;
  parserun().source.replayfile = replayfile;
  parserun().diag.cur = cur;
  return b;
}

}  // namespace

bool isinlinecall(const ExprNode *n) {
  return n && n->op == OP_CALL && n->left && n->left->op == OP_LEAF && (n->left->kind & LK_SYM) &&
         (n->left->sym->mods & M_INLINE) && n->left->sym->extra;
}

ExprNode *expand_inline_calls(ExprNode *e, bool needed) {
  parserun().expr.inlinecount = 0;
  if (!e || parserun().lex.mode == LEX_RECORD || !holdsinline(e)) return e;
  my().nesting++;
  Prefix p;
  const LexToken &t = parserun().lex.ring[parserun().lex.cursor];
  p.line = t.line;
  p.col = (uint16_t)(t.column & 0x7FFF);
  p.file = current_file();
  walk(&e, false, needed, p);
  if (p.head) {
    ExprNode *x = newnode(OP_PREFIX);
    x->stmts = p.head;
    x->right = e;
    x->type = e ? e->type : ty_void();
    e = x;
  }
  if (--my().nesting == 0)
    for (Symbol *s = my().temps; s; s = s->next) s->flags &= ~TF_INUSE;
  return e;
}

ExprNode *make_temp(TypeRec *type) {
  Symbol *s = my().temps;
  while (s && ((s->flags & TF_INUSE) || !typesequal(s->type, type))) s = s->next;
  if (s) {
    s->flags |= TF_INUSE;
  } else {
    char name[32];
    snprintf(name, sizeof name, ".temp_%d.", ++my().tempcounter);
    s = newsym(&my().temps, intern(name, strlen(name)), SC_AUTO, type);
    s->mods = defaultspace(0, SC_AUTO, type->code);
    s->flags |= (uint32_t)TF_INUSE | SF_READ | AF_DECLARED;
  }
  s->uses++;
  return symleaf(s);
}

// ---------------------------------------------------------------- definitions

void drop_inline_body(Symbol *fn) {
  RecordedToken *body = (RecordedToken *)fn->extra;
  std::vector<RecordedToken *> &all = my().bodies;
  if (body) all.erase(std::remove(all.begin(), all.end(), body), all.end());
  freerecording(body);
  fn->extra = nullptr;
  fn->value = 0;
}

void inline_definition_start(Symbol *fn) {
  drop_inline_body(fn);
  fn->flags |= FF_EXPANDING;
  startrecording();
}

void inline_definition_body(Symbol *fn) {
  fn->extra = stoprecording();
  if (fn->extra) my().bodies.push_back((RecordedToken *)fn->extra);
  fn->value = fn->extra ? 1 : 0;
  fn->flags &= ~FF_EXPANDING;
}

void inline_definition_end(Symbol *fn, Stmt *body, bool usedbefore) {
  TypeRec *ft = fn->type;
  Symbol *last = nullptr;
  for (Symbol *p = ft->params; p; p = p->nextparam) {
    last = p;
    if (p->type->code == TY_VOID) break;
    Symbol *l = p->name ? lookup(p->name, body->locals, nullptr) : nullptr;
    if (!l) continue;
    p->flags = (p->flags & ~PF_KEPT) | (l->flags & PF_KEPT);
    p->uses = l->uses;
  }
  if (ft->protokind != FN_PROTO) {
    report("missing prototype for inline function %.*s", namelen(fn), namechars(fn));
    ft->params = nullptr;
  } else if (!last || last->type->code != TY_VOID) {
    report("invalid prototype for inline function %.*s", namelen(fn), namechars(fn));
  }
  if (fn->cls == SC_STATIC) fn->cls = SC_NONE;
  if (usedbefore) report("usage conflict for inline function %.*s", namelen(fn), namechars(fn));
}

// ---------------------------------------------------------------- blocks

bool inline_block_opening(void) {
  bool pending = my().current.pending;
  my().current.pending = false;
  return pending;
}

static bool privateobject(const Symbol *v) {
  bool local = v->cls == SC_AUTO || v->cls == SC_ARG || v->cls == SC_REGISTER || v->cls == SC_REGARG;
  return local && !(v->flags & 0x400) && !(v->mods & M_VOLATILE);
}

// A parameter bound to its argument: the argument takes the parameter's
// place when that is safe, else an assignment opens the block.
static Stmt *bind_argument(const Symbol *p, Symbol *local, ExprNode *arg, const Stmt *block) {
  if (!(p->flags & SF_READ) || !arg) return nullptr;
  if (!parserun().opts.nc && !(p->flags & 0x4400) && arg->op == OP_LEAF && !isaggregate(arg->type->code) &&
      arg->type->code != TY_ARRAY) {
    // Read once, the argument itself may stand for the parameter; but the
    // body may change memory before that read: only a local that no name
    // in the body and no pointer reaches is read there in its place.
    bool once = p->uses == 1 && (!(arg->kind & LK_MEM) || ((arg->kind & LK_SYM) && privateobject(arg->sym)));
    bool take = isintconst(arg) || isaddrconst(arg) || once;
    if (!take && (arg->kind & (LK_MEM | LK_SYM)) == (LK_MEM | LK_SYM)) {
      const Symbol *v = arg->sym;
      take = !(v->flags & 0x4000) && v->cls == SC_AUTO && !(v->flags & 0x400) && !(v->mods & M_VOLATILE);
    }
    if (take) {
      local->extra = arg;
      local->mods |= M_CONST;
      local->flags |= 0x10000;
      return nullptr;
    }
  }
  Stmt *s = newstmt(SK_EXPR);
  s->file = block->file;
  s->line = s->endline = block->line;
  s->col = s->endcol = block->col;
  uint16_t mods = local->mods;
  local->mods &= (uint16_t)~M_CONST;   // a const parameter is initialised here
  s->expr = assignto(symleaf(local), arg);
  local->mods = mods;
  return s;
}

void bind_inline_parameters(Stmt *block, Stmt **&tail) {
  ExprNode *a = my().current.args;
  for (Symbol *p = my().current.fn->type->params; p && p->type->code != TY_VOID; p = p->nextparam) {
    ExprNode *arg = a;
    if (a && a->op == OP_ARG) {
      arg = a->left;
      a = a->right;
    } else {
      a = nullptr;
    }
    if (!p->name) continue;
    Symbol *l = newsym(&parserun().syms.names, p->name, SC_AUTO, p->type);
    l->mods = defaultspace(p->mods, SC_AUTO, p->type->code);
    l->flags |= AF_DECLARED | (p->flags & PF_KEPT);
    l->declstamp = parserun().expr.stamp;
    if (Stmt *s = bind_argument(p, l, arg, block)) {
      *tail = s;
      tail = &s->next;
    }
  }
}

Stmt *close_inline_block(Stmt *block) {
  Stmt *s = newstmt(SK_EXPR);
  s->file = block->file;
  s->line = s->endline = block->endline;
  s->col = s->endcol = block->endcol;
  s->label = (uint16_t)newlabel();
  s->flags = SF_INLINE | SF_LABELLED;
  my().current.label->flags |= 0x4;
  my().current.label->target = s;
  return s;
}

Symbol *inline_return_label(void) { return my().current.fn ? my().current.label : nullptr; }
TypeRec *inline_return_type(void) { return my().current.rettype; }

ExprNode *inline_result(ExprNode *value) {
  value = expand_inline_calls(value, true);
  if (!my().current.target) return value;
  if (value->op == OP_PREFIX) {
    value->right = assignto(my().current.target, value->right);
    value->type = value->right->type;
    return value;
  }
  return assignto(my().current.target, value);
}

void inline_function_end(Stmt *outermost) {
  if (my().temps) {
    Symbol *last = my().temps;
    while (last->next) last = last->next;
    last->next = outermost->locals;
    outermost->locals = my().temps;
    my().temps = nullptr;
  }
  freesyms(my().inlinelabels, nullptr);
  my().inlinelabels = nullptr;
  my().nesting = 0;
}

