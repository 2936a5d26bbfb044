// Builtins: calls of names with the builtin flag that may be expanded in
// place instead of called.
#include "gen.h"

bool builtincall(ExprNode *call, uint32_t wanted, RegSet &free) {
  (void)call;
  (void)wanted;
  (void)free;
  return false;
}
