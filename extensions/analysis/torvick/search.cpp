// The search over the debugger's call and use lists: callers of a function
// are the functions whose callee list names it, users of a variable those
// whose used-variable list does.
#include <cstring>

#include "torvick.h"

bool IsProgramFunction(const FunctionRecord *fn) { return fn->next && fn->name && fn->name[0] != '.'; }

namespace {

// The list that names callees (0) or used variables (1).
const uint8_t *listof(const FunctionRecord *fn, int which) { return which ? fn->xref2 : fn->xref1; }

// The next function whose list names the name, from where the walk stands.
// An entry is a length byte n, n characters and a NUL; a length 0 ends it.
const char *next(const char *name, size_t len, XrefWalk *w, int which) {
  for (;;) {
    if (w->at) {
      while (*w->at) {
        const uint8_t *entry = w->at;
        w->at += *entry + 2;
        if (*entry == len && memcmp(entry + 1, name, len) == 0) return w->fn->name;
      }
      w->at = nullptr;
    }
    // On to the next function of the file, or the next file.
    w->fn = w->fn ? w->fn->next : nullptr;
    while (!w->fn) {
      w->file = w->file ? w->file->next : torvick.files;
      if (!w->file) return nullptr;
      w->fn = w->file->functions;
    }
    if (IsProgramFunction(w->fn)) w->at = listof(w->fn, which);
  }
}

int count(const char *name, uint32_t *longest, int which) {
  XrefWalk w = {};
  int n = 0;
  uint32_t most = 0;
  size_t len = strlen(name);
  while (const char *fn = next(name, len, &w, which)) {
    uint32_t width = (uint32_t)strlen(fn);
    if (which) width += (uint32_t)strlen(w.file->name) + 1;
    if (width > most) most = width;
    n++;
  }
  if (longest) *longest = most;
  return n;
}

}  // namespace

int CountCallers(const char *name, uint32_t *longest) { return count(name, longest, 0); }
int CountUsers(const char *name, uint32_t *longest) { return count(name, longest, 1); }
const char *NextCaller(const char *name, XrefWalk *walk) { return next(name, strlen(name), walk, 0); }
const char *NextUser(const char *name, XrefWalk *walk) { return next(name, strlen(name), walk, 1); }

// The record's two cache fields belong to this extension; the debugger sets
// the count to -1 at every load.
int CachedCallers(FunctionRecord *fn, uint32_t *longest) {
  if (fn->spare4 == 0xFFFFFFFFu) {
    uint32_t width = 0;
    fn->spare4 = (uint32_t)CountCallers(fn->name, &width);
    fn->spare3 = width;
  }
  if (longest) *longest = fn->spare3;
  return (int)fn->spare4;
}
