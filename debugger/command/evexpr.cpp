// The evaluator's side of the value and data events.
#include "command/events.h"
#include "command/expr.h"

const char *nodetext(const ValueNode *node) { return node && node->text ? node->text : ""; }
// A computed value stands for an address itself.
uint32_t nodeaddr(const ValueNode *node) { return node->storage ? node->address : node->value.u; }
uint32_t nodesize(const ValueNode *node) { return node->size; }
int nodestorage(const ValueNode *node) { return node->storage; }
void nodefree(ValueNode *node) { xfree(node); }
ValueNode *nodeeval(const char **cursor, int *error, int fetch) { return xexpr(cursor, error, fetch); }
