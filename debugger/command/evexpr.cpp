// The evaluator's side of the value and data events. Until the expression
// evaluator is part of the debugger no expression location evaluates: every
// one is reported as an illegal breakpoint.
#include "command/events.h"

const char *nodetext(const ValueNode *) { return ""; }
uint32_t nodeaddr(const ValueNode *) { return 0; }
uint32_t nodesize(const ValueNode *) { return 0; }
int nodestorage(const ValueNode *) { return 0; }
void nodefree(ValueNode *) {}
ValueNode *nodeeval(const char **, int *error, int) {
  *error = 59;
  return nullptr;
}
