// The evaluator's side of the value and data events.
#include "command/events.h"

#include <cstring>

#include "command/engine.h"
#include "command/expr.h"
#include "formats/dbgtables.h"
#include "formats/objfmt.h"
#include "model/target.h"
#include "model/scopes.h"

const char *nodetext(const ValueNode *node) { return node && node->text ? node->text : ""; }
// A computed value stands for an address itself.
uint32_t nodeaddr(const ValueNode *node) { return node->storage ? node->address : node->value.u; }
uint32_t nodesize(const ValueNode *node) { return node->size; }
int nodestorage(const ValueNode *node) { return node->storage; }
void nodefree(ValueNode *node) { xfree(node); }

uint32_t nodeseensize(const ValueNode *node) {
  return !isderived(node->type) && dt_isbitfield(basecode(node->type)) ? (uint32_t)sizeof node->value : node->size;
}

// A bit field is its own bits alone: the other fields of its word may change
// beside it.
void nodeseen(const ValueNode *node, void *out) {
  if (isderived(node->type) || !dt_isbitfield(basecode(node->type))) return getbytes(out, nodeaddr(node), node->size);
  ValueNode *n = const_cast<ValueNode *>(node);
  ValueWord kept = n->value;
  fetchvalue(n);
  memcpy(out, &n->value, sizeof n->value);
  n->value = kept;
}
ValueNode *nodeeval(const char **cursor, int *error, int fetch) { return xexpr(cursor, error, fetch); }
const char *nodenotice(void) { return xnotice(); }

std::string nodecodelabel(const ValueNode *node) {
  if (!node || node->storage != VS_LINKSYM) return "";
  LocSpec loc;
  parseloc(nodetext(node), &loc);
  if (!loc.symbol) return "";
  std::string name = std::string("_") + loc.symbol;
  const EngineSymbol *s = rensym(name.c_str());
  return s && s->value == node->address && (s->flags & SYM_CODE) ? name : "";
}
