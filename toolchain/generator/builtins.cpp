// Builtins: calls of functions declared in the builtin space. fabs of a
// float clears the sign bit in place; every other call of a builtin stays a
// real call, and the file then keeps the builtin's external declaration.
#include <cstring>

#include "gen.h"

namespace {

bool builtinspace(const ExprNode *callee) { return (callee->attr | callee->flags) & SF_BUILTIN; }

int argcount(const ExprNode *call) {
  if (call->op == 105) return 0;
  int n = 1;
  for (const ExprNode *a = call->right; a && a->op == 165; a = a->right) n++;
  return n;
}

uint32_t tcode(const ExprNode *n) { return n->type & TW_CODE; }

}  // namespace

const Builtin *findbuiltin(const char *name) {
  // A function returning a double is named with "^" where the others have
  // "@": fabs of a double is still fabs.
  if (name[0] != '<' || (name[1] != '@' && name[1] != '^')) return nullptr;
  for (const Builtin &b : builtins)
    if (strcmp(name + 2, b.name + 2) == 0) return &b;
  return nullptr;
}

bool builtincall(ExprNode *call, uint32_t wanted, RegSet &free) {
  ExprNode *callee = call->left;
  if (!callee || !builtinspace(callee)) return false;
  int args = argcount(call);
  const char *name = callee->op == 0 && callee->name ? callee->name : "";
  if (!*name) {
    // Nothing to call by name: the error is counted and the value is taken
    // to be where a call leaves it; the run ends with errors anyway.
    error("bad builtin", nullptr);
    call->loc = Loc{};
    call->loc.type = call->type;
    call->loc.base = tcode(call) == IRT_DOUBLE ? REG_PAIR : 4;
    call->state = 0;
    return true;
  }
  const Builtin *b = findbuiltin(name);
  if (!b) return false;
  ExprNode *arg = call->right;
  // Only a float result of a float argument fits the one register the
  // expansion works in; a double argument is a real call.
  if (b->bit == 0x1 && args == b->args && tcode(arg) == IRT_FLOAT && tcode(call) == IRT_FLOAT) {
    if (wanted & WM_NOVALUE) {
      // Only the argument's effects are left to make.
      free = evaluate(arg, WM_NOVALUE, free, IRT_FLOAT);
      call->loc = Loc{};
      call->state = 0;
      return true;
    }
    RegSet f = evaluate(arg, OC_SCRATCH, free, IRT_FLOAT);
    if (!regfailed(f)) {
      ExprNode t;
      t.type = IRT_FLOAT;
      t.left = arg;
      // The sign is bit 0: clearing it gives the absolute value.
      f = runtext(&t, " rlwinm L,L,0,1,31", f);
    }
    free = f;
    if (regfailed(f)) return true;
    call->loc = arg->loc;
    call->loc.type = call->type;
    call->state = arg->state;
    return true;
  }
  genrun().datastate.builtinmask |= b->bit;
  return false;
}
