// Shared by the fuzz targets of the debugger: its engine started once, with
// the command window's text dropped and no echo of command-file lines.
#pragma once
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/frame.h"
#include "fuzzkit.h"

namespace fuzzkit {

inline void discard(const char *, int) {}

inline void startengine() {
  workdir();
  SetOutputWindow(discard);
  initengine();
  cmdstate.quietmode = 1;
}

}  // namespace fuzzkit
