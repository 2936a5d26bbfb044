// List nodes: every list of the debugger begins its nodes with the link.
#include <cstdlib>

#include "model/sink.h"
#include "model/util.h"

void *AllocNode(size_t size, void *link) {
  if (size < sizeof(void *)) size = sizeof(void *);
  void *node = calloc(1, size);
  if (!node) {
    // Callers use the node at once: running out of memory is fatal.
    fatalerr("out of memory", nullptr);
    return nullptr;
  }
  *(void **)node = link;
  return node;
}

void *FreeNode(void *node, void *link) {
  free(node);
  return link;
}
