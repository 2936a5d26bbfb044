// Shared by the fuzz targets of the debugger: its engine started once, with
// the command window's text dropped and no echo of command-file lines.
#pragma once
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/frame.h"
#include "fuzzkit.h"

#include <csignal>
#include <sys/time.h>

namespace fuzzkit {

inline void discard(const char *, int) {}

inline void startengine() {
  workdir();
  SetOutputWindow(discard);
  initengine();
  cmdstate.quietmode = 1;
}

// Loops of the command languages run until Ctrl-C, as a user's would: one
// input gets a second of processor time, then a Ctrl-C.
inline void interrupt(int) {
  runstate.interrupted = 1;
  runstate.stopflag = 1;
}

inline void watchdog(bool on) {
  static bool installed;
  if (!installed) {
    signal(SIGVTALRM, interrupt);
    installed = true;
  }
  itimerval t{};
  t.it_value.tv_sec = on ? 1 : 0;
  setitimer(ITIMER_VIRTUAL, &t, nullptr);
  if (!on) runstate.interrupted = runstate.stopflag = 0;
}

}  // namespace fuzzkit
