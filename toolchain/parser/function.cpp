// Function definitions: the arguments with their slots and offsets in the
// argument area, blocks with their local declarations, and the order of
// the per-function work.
#include "function.h"

#include <vector>

#include "expr.h"
#include "inline.h"
#include "loops.h"
#include "lexer.h"
#include "parser.h"
#include "regs.h"
#include "stmt.h"
#include "writer.h"
#include "parserun.h"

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
  FunctionState &f = parserun().fn;
  if (!type) {
    f.intslots = (mods & FM_VARARGS) ? 0 : 0xFF;
    f.floatslots = parserun().opts.fr ? f.intslots : 0;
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
      if (parserun().opts.fr && (k = lowestfree(f.floatslots, 2, true)) >= 0) {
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
static void protoarguments(const TypeRec *fn, bool inlinefn) {
  Symbol **tail = &parserun().fn.args;
  for (Symbol *p = fn->params; p && p->type->code != TY_VOID; p = p->nextparam) {
    if (!p->name) {
      report("missing argument name");
      continue;
    }
    // The parameters of an inline function are locals of its expansions.
    int cls = inlinefn ? (int)SC_AUTO : p->cls == SC_REGISTER ? (int)SC_REGARG : (int)SC_ARG;
    Symbol *a = newsym(&parserun().syms.names, p->name, cls, p->type);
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
  if (parserun().opts.p) report("old style argument declaration");
  DeclSpec base;
  while (declspec(base, CL_PARAM)) {
    bool warned = false;
    for (;;) {
      DeclSpec d = base;
      declarator(d);
      if (base.implicit && (parserun().opts.w || parserun().opts.ck) && !warned) {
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
          if (lookup(d.name, parserun().syms.names, mark))
            report("redeclared argument %.*s", d.name->length, d.name->chars);
          Symbol *a = newsym(&parserun().syms.names, d.name, d.cls == SC_REGISTER ? SC_REGARG : SC_ARG, d.type);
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
    if (parserun().syms.names != mark) report("bad function declaration");
    pushback();
    return false;
  }
  // The identifier list gives the order; an undeclared name is an int.
  Symbol **tail = &parserun().fn.args;
  for (Symbol *p = fn->params; p; p = p->nextparam) {
    Symbol *a = lookup(p->name, parserun().syms.names, mark);
    if (!a) {
      a = newsym(&parserun().syms.names, p->name, SC_ARG, ty_int());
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
  FunctionState &f = parserun().fn;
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

// ---------------------------------------------------------------- blocks

// Symbols of closed scopes that statements may still refer to: freed when
// the function ends.
struct FunctionParts {
  std::vector<Symbol *> closedruns;
  std::vector<Stmt *> looseblocks;
};
FunctionParts *make_part(FunctionParts *) { return new FunctionParts(); }
void drop_part(FunctionParts *s) { delete s; }
static FunctionParts &my() { return *parserun().function; }

void keeplooseblock(Stmt *block) { my().looseblocks.push_back(block); }

// Cuts the run of symbols from head up to stop out of its list.
static Symbol *cutrun(Symbol *head, Symbol *stop) {
  if (head == stop) return nullptr;
  Symbol *x = head;
  while (x->next != stop) x = x->next;
  x->next = nullptr;
  return head;
}

static int peekcode(void) {
  int code = nexttoken().code;
  pushback();
  return code;
}

// An expression statement at a declarator's position.
static Stmt *exprstmt(ExprNode *e, uint32_t line, uint16_t column) {
  Stmt *st = newstmt(SK_EXPR);
  st->expr = e;
  st->file = current_file();
  st->line = st->endline = line;
  st->col = st->endcol = column;
  return st;
}

// One declarator of a block: its symbol, and the statement of its initialiser.
static Stmt *declarelocal(DeclSpec &d) {
  int cls = d.cls ? (int)d.cls : d.type->code == TY_FUNC ? (int)SC_EXTERN : (int)SC_AUTO;
  Symbol *old = lookup(d.name, parserun().syms.names, parserun().syms.namescope);
  Symbol *global = lookup(d.name, parserun().fn.filenames, nullptr);
  if (global && !(global->flags & SF_FILELEVEL)) global = nullptr;
  Symbol *s = nullptr;
  if (old && old->cls != SC_EXTERN) {
    report("redeclared local %.*s", d.name->length, d.name->chars);
    s = old;
  } else if (old && (cls == SC_EXTERN || d.type->code == TY_FUNC)) {
    if (!typesequal(old->type, d.type)) report("redeclared external %.*s", d.name->length, d.name->chars);
    s = old;
  } else if (cls == SC_EXTERN && global && global->cls == SC_STATIC && typesequal(global->type, d.type)) {
    // A static of the file is referred to directly.
    s = global;
  } else {
    s = newsym(&parserun().syms.names, d.name, cls, d.type);
    s->mods = d.mods;
    s->flags |= AF_DECLARED | d.flags;
    s->value = d.value;
  }
  LexToken after = nexttoken();
  pushback();
  s->line = after.line;
  s->column = after.column;
  s->declstamp = parserun().expr.stamp;
  if (after.code == T_AT) {
    nexttoken();
    placeat(s);
    s->flags |= 0x200000;
  }
  if (s->cls == SC_STATIC && s != global) {
    if (parserun().fn.mods & M_INLINE) report("invalid static %.*s in inline function", d.name->length, d.name->chars);
    if (!(s->value & 0xFFFF)) s->value = newlabel();
  }
  if (s->cls != SC_TYPEDEF && s != global && s != old) {
    if (s->cls == SC_AUTO && (d.mods & M_SPACE) && (d.mods & M_SPACE) != argspace(d.type->code))
      report("invalid space for local %.*s", d.name->length, d.name->chars);
    s->mods = defaultspace(s->mods, s->cls, d.type->code);
  }
  Stmt *st = nullptr;
  uint32_t inlinecalls = parserun().expr.inlinecount;
  if (ExprNode *a = init_local(s)) st = exprstmt(a, d.line, d.column);
  // Inline calls of an initialiser are expanded when the block ends.
  if (st && parserun().expr.inlinecount != inlinecalls) st->kind = SK_PENDINIT;
  if (cls == SC_EXTERN && global && global != s) {
    if (!typesequal(global->type, d.type)) report("redeclared external %.*s", d.name->length, d.name->chars);
    else s->mods = global->mods = mergemods(global->mods, s->mods);
  }
  if (cls == SC_STATIC && d.type->code == TY_FUNC && !(global && (global->flags & SF_WRITTEN)))
    report("static function %.*s undefined", d.name->length, d.name->chars);
  if (d.type->code == TY_FUNC && d.type->protokind == FN_OLDSTYLE && d.type->params) report("useless argument list");
  return st;
}

// The declarations at the start of a block; initialisers become its first statements.
static void localdeclarations(Stmt **&tail) {
  DeclSpec base;
  while (declspec(base, CL_ANY)) {
    if (peekcode() == T_SEMI) {
      nexttoken();
      if (!base.declared) report("incomplete declaration");
      continue;
    }
    bool warned = false;
    for (;;) {
      DeclSpec d = base;
      declarator(d);
      if (base.implicit && parserun().opts.warnlevel && !warned) {
        report("W5implicit int type in local declaration");
        warned = true;
      }
      if (!d.name) {
        report("missing local name");
      } else if (Stmt *st = declarelocal(d)) {
        *tail = st;
        tail = &st->next;
      }
      LexToken t = nexttoken();
      if (t.code == T_COMMA) continue;
      if (t.code != T_SEMI) {
        pushback();
        report("missing ; in local declaration");
      }
      break;
    }
  }
}

// Arguments that arrive promoted: a float read in the body is converted
// from its double once at entry; a char or short is addressed at the
// low-order end of its big-endian slot.
static void argumentfixups(Stmt *block) {
  for (Symbol *a = parserun().fn.args; a; a = a->nextparam) {
    if (!(a->flags & AF_PROMOTED)) continue;
    if (isfloatcode(a->type->code)) {
      if (!(a->flags & SF_READ)) continue;
      a->flags |= 0x400;
      ExprNode *e = mknode(OP_ASSIGN, varleaf(a, a->type), convert(varleaf(a, ty_double()), a->type));
      e->type = a->type;
      Stmt *st = exprstmt(e, block->line, block->col);
      st->next = block->body;
      block->body = st;
    } else if (sizeoftype(a->type) < sizeoftype(ty_int())) {
      a->value += (int32_t)(sizeoftype(ty_int()) - sizeoftype(a->type));
    }
  }
}

Stmt *parse_block(Stmt *loop, Stmt *brk, Stmt *block) {
  bool outermost = !block;
  Symbol *outernames = parserun().syms.namescope, *outertags = parserun().syms.tagscope;
  if (block) {
    parserun().syms.namescope = parserun().syms.names;
    parserun().syms.tagscope = parserun().syms.tags;
  } else {
    block = newstmt(SK_BLOCK);
    const LexToken &brace = parserun().lex.ring[parserun().lex.cursor];
    block->line = brace.line;
    block->col = (uint16_t)(brace.column & 0x7FFF);
    block->file = current_file();
  }
  if (parserun().stmt.lastblock) parserun().stmt.lastblock->nextblock = block;
  else parserun().stmt.blocks = block;
  parserun().stmt.lastblock = block;
  bool expansion = inline_block_opening();
  Stmt **tail = &block->body;
  if (expansion) bind_inline_parameters(block, tail);
  localdeclarations(tail);
  if (outermost) anchor_temporary();
  Reach r{};
  for (Stmt *x = block->body; x; x = x->next) reach(r, x);
  Stmt *last = nullptr;   // a while after it may become a for
  for (Stmt *x = block->body; x; x = x->next) last = x;
  for (;;) {
    LexToken t = nexttoken();
    if (t.code == T_RBRACE) break;
    if (t.code == T_END) {
      report("unexpected end of file");
      pushback();
      break;
    }
    pushback();
    Stmt *st = parse_statement(loop, brk, last);
    *tail = st;
    reach(r, st);
    // A counted loop may carry a remainder: the chain goes on after it.
    while (st->next) {
      st = st->next;
      reach(r, st);
    }
    tail = &st->next;
    last = st;
  }
  const LexToken &close = parserun().lex.ring[parserun().lex.cursor];
  block->endline = close.line;
  block->endcol = (uint16_t)(close.column & 0x7FFF);
  for (Stmt *x = block->body; x; x = x->next)
    if (x->kind == SK_PENDINIT) {
      x->expr = expand_inline_calls(x->expr, false);
      x->kind = SK_EXPR;
    }
  if (expansion) {
    Stmt *end = close_inline_block(block);
    *tail = end;
    tail = &end->next;
    reach(r, end);
  }
  if (r.mark) block->flags |= SF_NOEND;
  for (Stmt *x = block->body; x; x = x->next)
    if (x->flags & (SF_CASE | SF_LABELLED)) block->flags |= SF_LABELLED;
  if (outermost && !r.mark) {
    Stmt *ret = newstmt(SK_RETURN);
    ret->file = current_file();
    ret->line = ret->endline = block->endline;
    ret->col = ret->endcol = block->endcol;
    *tail = ret;
    if (parserun().opts.warnlevel && parserun().fn.fn->type->base->code != TY_VOID) report("W6missing explicit return");
  }
  if (outermost) argumentfixups(block);
  // The block's symbols become its locals; its tags stay until the function ends.
  Symbol *start = parserun().syms.namescope;
  block->locals = cutrun(parserun().syms.names, start);
  parserun().syms.names = start;
  if (Symbol *tags = cutrun(parserun().syms.tags, parserun().syms.tagscope)) my().closedruns.push_back(tags);
  parserun().syms.tags = parserun().syms.tagscope;
  if (outermost)
    for (Symbol *x = block->locals; x; x = x->next) x->flags &= ~0x1000u;
  parserun().syms.namescope = outernames;
  parserun().syms.tagscope = outertags;
  return block;
}

// ---------------------------------------------------------------- definitions

// The names and tags of the prototype, entered again for the body.
static void reentertags(const TypeRec *ft) {
  for (const Symbol *t = ft->prototags; t; t = t->next) {
    Symbol *c = newsym(&parserun().syms.tags, t->name, t->cls, t->type);
    c->flags = t->flags;
    c->value = t->value;
    c->mods = t->mods;
  }
}

// The labels of the function that a goto names and no statement carries.
static void checklabels(void) {
  Symbol *undefined = nullptr;
  for (Symbol *l = parserun().syms.labels; l; l = l->next)
    if (!(l->flags & 0x4)) undefined = l;
  // Oldest first, as they were met.
  while (undefined) {
    report("undefined label %.*s", namelen(undefined), namechars(undefined));
    Symbol *older = nullptr;
    for (Symbol *l = parserun().syms.labels; l != undefined; l = l->next)
      if (!(l->flags & 0x4)) older = l;
    undefined = older;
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
    if (s->mods & M_INLINE) drop_inline_body(s);
    return 0;
  }
  bool inlinefn = (s->mods & M_INLINE) != 0;
  bool usedbefore = (s->flags & 0x300) != 0;
  FunctionState saved = parserun().fn;
  FunctionState &f = parserun().fn;
  f = FunctionState{};
  f.fn = s;
  f.declline = (long)s->line;
  f.mods = (uint16_t)(s->mods & ~FM_VARARGS);
  f.filenames = parserun().syms.names;
  if (ft->protokind == FN_PROTO) {
    Symbol *last = ft->params;
    while (last && last->nextparam) last = last->nextparam;
    if (!last || last->type->code != TY_VOID) f.mods |= FM_VARARGS;
    if ((f.mods & FM_VARARGS) && (s->mods & M_NOSTACK)) report("variable arguments not allowed in nostack mode");
  }
  Symbol *namemark = parserun().syms.names, *scopemark = parserun().syms.namescope;
  Symbol *tagmark = parserun().syms.tags, *tagscopemark = parserun().syms.tagscope;
  parserun().syms.namescope = parserun().syms.names;
  parserun().syms.tagscope = parserun().syms.tags;
  marktypes();
  // The per-function counts start here.
  for (Symbol *x = parserun().syms.names; x; x = x->next) {
    x->uses = 0;
    if (x->link && x->link->cls == SC_ADDRTEMP) x->link = nullptr;
  }
  reentertags(ft);
  auto closescopes = [&]() {
    parserun().syms.names = freesyms(parserun().syms.names, namemark);
    parserun().syms.tags = freesyms(parserun().syms.tags, tagmark);
    parserun().syms.namescope = scopemark;
    parserun().syms.tagscope = tagscopemark;
  };
  if (ft->protokind == FN_OLDSTYLE) {
    if (!oldstylearguments(ft, namemark)) {
      closescopes();
      if (s->cls == SC_NONE && !(s->flags & SF_WRITTEN)) s->cls = SC_EXTERN;
      parserun().fn = saved;
      return 0;
    }
  } else {
    expect(T_LBRACE);
    if (ft->protokind == FN_PROTO) protoarguments(ft, inlinefn);
  }
  f.braceline = (long)parserun().lex.ring[parserun().lex.cursor].line;
  layoutarguments();
  if (s->flags & SF_WRITTEN) report("redeclared function %.*s", namelen(s), namechars(s));
  parserun().syms.infunction = 1;
  parserun().stmt = StmtState{};
  parserun().syms.labels = nullptr;
  parserun().expr.callcount = parserun().expr.opcount = 0;
  parserun().expr.loopdepth = 0;
  clearknown();
  resetflow();
  TypeRec *rt = ft->base;
  if ((rt->code == TY_STRUCT || rt->code == TY_UNION) && !rt->members) report("incomplete return type");
  if (inlinefn) inline_definition_start(s);
  f.body = parse_block(nullptr, nullptr, nullptr);
  if (inlinefn) inline_definition_body(s);
  inline_function_end(f.body);
  checklabels();
  if (parserun().expr.callcount) f.body->flags |= SF_CALLS;
  // The per-function passes. Flow analysis comes first once it exists;
  // after an error only the finishing pass runs, for its messages.
  f.callcount = parserun().expr.callcount;
  f.tailcalls = parserun().stmt.tailcalls;
  clearknown();
  if (parserun().diag.errors) {
    s->mods &= (uint16_t)~M_INLINE;
    finish_stmt(f.body);
  } else if (inlinefn) {
    // Kept for expansion, never written.
    inline_definition_end(s, f.body, usedbefore);
  } else if (!parserun().opts.an) {
    analyse_flow(f.body);
    setup_registers(f.body);
    writespacedefs();
    finish_stmt(f.body);
  }
  clearknown();
  if (!parserun().diag.errors && !inlinefn) {
    writefunctionrecords(f);
    if (parserun().functionfinished) parserun().functionfinished(f);
  }
  // Clean-up: the function's records go back to their pools.
  freesyms(parserun().syms.labels, nullptr);
  parserun().syms.labels = nullptr;
  freecaseentries();
  for (Stmt *b = parserun().stmt.blocks; b; b = b->nextblock) freesyms(b->locals, nullptr);
  for (Symbol *run : my().closedruns) freesyms(run, nullptr);
  my().closedruns.clear();
  for (Stmt *b : my().looseblocks) freesyms(b->locals, nullptr);
  my().looseblocks.clear();
  resetflow();
  parserun().stmt = StmtState{};
  releasestmts();
  releasenodes();
  releasetypes();
  parserun().syms.namescope = scopemark;
  parserun().syms.tagscope = tagscopemark;
  parserun().syms.infunction = 0;
  s->flags |= 0x24;
  parserun().fn = saved;
  return 1;
}
