// The statement executor: one command up to its ';'.
#include "command/dispatch.h"
#include "command/messages.h"
#include "frame/frame.h"

const char *runstmt(const char *text, int verbose) {
  const char *r = runcmd(text, verbose);
  if (!r || cmdstate.quitting) return nullptr;
  r = skipblanks(r);
  if (!*r) return nullptr;
  if (*r == ';') return r + 1;
  puterr(GetErrorText(68), "';': ", r, "\n", nullptr);
  return nullptr;
}

// No command defines procedures yet, so no line names one.
int callproc(const char *, int, const char **) { return 0; }
