// The utility routines that lean on the debugger's frame: freeing a chain of
// its list nodes, and the reads that end the debugger when they fail.
#include "model/util.h"

#include <cstdio>

#include "model/sink.h"

void *freechain(void *node, void *stop) {
  while (node && node != stop) node = FreeNode(node, *(void **)node);
  return stop;
}

int getl(FILE *stream, char *buf, int size) {
  if (!stream) {
    fatalerr("getl error", nullptr);
    return 0;
  }
  int n = 0;
  while (n < size) {
    int c = getc(stream);
    if (c == EOF) break;
    buf[n++] = (char)c;
    if (c == '\n') break;
  }
  if (n < size) buf[n] = 0;
  return n;
}

void fatalerr(const char *s1, const char *s2) {
  fflush(stdout);   // what was printed before comes first
  fprintf(stderr, "Tev: %s%s\n", s1 ? s1 : "", s2 ? s2 : "");
  fflush(stderr);
  ExitDebugger(1);
}
