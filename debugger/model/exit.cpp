// The fatal end of the debugger, through one replaceable hook.
#include <cstdlib>

#include "model/sink.h"
#include "model/target.h"

// The image file holds nothing worth keeping after a fatal end; leaving it in
// the temporary directory would only pile up files.
static void exitprocess(int code) {
  memfileclose();
  exit(code);
}

static ExitHook exithook = exitprocess;

ExitHook SetExitHook(ExitHook hook) {
  ExitHook old = exithook;
  exithook = hook ? hook : exitprocess;
  return old;
}

void ExitDebugger(int code) { exithook(code); }
