// Storage of locals: the register masks of a function, and the place of
// every local of a block (frame offset, argument area, or none), with the
// declarations and space that locals need written.
#include <algorithm>
#include <vector>

#include "function.h"
#include "regs.h"
#include "stmt.h"
#include "writer.h"
#include "parserun.h"

// Newest first as declared; declared register locals in front (the last
// found first), then by use count, most used first.
static void orderlocals(Stmt *b) {
  std::vector<Symbol *> v;
  for (Symbol *s = b->locals; s; s = s->next) v.push_back(s);
  auto front = v.begin();
  if (!(parserun().opts.a & 1)) {
    std::vector<Symbol *> regs, rest;
    for (Symbol *s : v) (s->cls == SC_REGISTER ? regs : rest).push_back(s);
    std::reverse(regs.begin(), regs.end());
    v = regs;
    v.insert(v.end(), rest.begin(), rest.end());
    front = v.begin() + (long)regs.size();
  }
  if (!parserun().opts.s) std::stable_sort(front, v.end(), [](const Symbol *x, const Symbol *y) { return x->uses > y->uses; });
  Symbol **tail = &b->locals;
  for (Symbol *s : v) {
    *tail = s;
    tail = &s->next;
  }
  *tail = nullptr;
}

// For output the locals come first, then the arguments by offset, highest first.
static void outputorder(Stmt *b) {
  if (parserun().opts.s) return;
  std::vector<Symbol *> locals, args;
  for (Symbol *s = b->locals; s; s = s->next) (s->cls == SC_ARG || s->cls == SC_REGARG ? args : locals).push_back(s);
  std::stable_sort(args.begin(), args.end(), [](const Symbol *x, const Symbol *y) { return x->value > y->value; });
  locals.insert(locals.end(), args.begin(), args.end());
  Symbol **tail = &b->locals;
  for (Symbol *s : locals) {
    *tail = s;
    tail = &s->next;
  }
  *tail = nullptr;
}

void place_locals(Stmt *b) {
  FunctionState &f = parserun().fn;
  long frame = f.frame;
  uint32_t avail = f.intavail;
  orderlocals(b);
  make_addrtemps(b);
  bool writing = !parserun().diag.errors;
  for (Symbol *s = b->locals; s; s = s->next) {
    if (s->cls == SC_TYPEDEF || s->cls == SC_ENUMCONST) continue;
    s->flags |= 0x40000;
    if (!(s->flags & AF_DECLARED)) {
      reportat("%.*s undefined", s, s->line, s->column);
      continue;
    }
    if ((!(s->flags & SF_READ) && !(s->flags & AF_INREG)) || (s->flags & 0x10000)) {
      s->cls = SC_EXTERN;
      continue;
    }
    assign_storage(b, s);
    switch (s->cls) {
      case SC_AUTO: {
        f.frame -= (long)sizeoftype(s->type);
        f.frame &= ~((1L << aligntype(s->type)) - 1);
        s->value = (int32_t)f.frame;
        break;
      }
      case SC_EXTERN:
        if (writing) writedecl(s, 0);
        break;
      case SC_STATIC:
        if (s->type->code != TY_FUNC && !(s->flags & SF_WRITTEN)) {
          s->flags |= SF_WRITTEN;
          if (writing) {
            writeobject(s);
            writespace(sizeoftype(s->type));
            writeend();
          }
        }
        break;
      default:
        break;
    }
  }
  take_shared(b);
  if (f.frame < f.lowestframe) f.lowestframe = f.frame;
  outputorder(b);
  for (Stmt *x = b->body; x; x = x->next)
    if (!(x->flags & SF_DEAD)) finish_stmt(x);
  drop_addrtemps(b);
  f.frame = frame;
  f.intavail = avail;
}
