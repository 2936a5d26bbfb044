// Shared by the fuzz targets of the debugger: its engine started once, with
// the command window's text dropped and no echo of command-file lines.
#pragma once
#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/events.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "command/script.h"
#include "fuzzkit.h"
#include "command/output.h"
#include "model/monitors.h"
#include "model/sink.h"

#include <csignal>
#include <map>
#include <string>
#include <sys/time.h>
#include <vector>

namespace fuzzkit {

inline void discard(const char *, int) {}

inline void startengine(int *argc, char ***argv) {
  start(argc, argv);
  SetOutputWindow(discard);
  initengine();
  cmdstate.quietmode = 1;
}

// The state every input starts from, taken by markclean at the end of the
// target's set-up and brought back by freshstate after each input.
struct CleanState {
  CmdState cmd;
  EngineCmdState eng;
  std::map<std::string, uint32_t> symbols;
};

inline CleanState &clean() {
  static CleanState c;
  return c;
}

inline void markclean() {
  CleanState &c = clean();
  c.cmd = cmdstate;
  c.eng = engcmd;
  c.symbols.clear();
  for (EngineSymbol *s = engstate.symlist; s; s = s->next) c.symbols[s->name] = s->value;
}

// Takes away what an input made: events, monitors, procedures, engine
// functions and breaks, the symbols it defined (user variables among them),
// open files and modes, the call stacks, target memory and registers. A
// target that loaded a program runs its load again.
inline void freshstate() {
  CleanState &c = clean();
  freeevents();
  freemonitors();
  delprocs(nullptr);
  freeengfuncs();
  engreset(RST_MEM | RST_REGS | RST_BRKS);
  std::vector<std::string> made;
  for (EngineSymbol *s = engstate.symlist; s; s = s->next)
    if (!c.symbols.count(s->name)) made.push_back(s->name);
  for (const std::string &n : made) remsym(n.c_str());
  for (const auto &[name, value] : c.symbols) {
    EngineSymbol *s = rensym(name.c_str());
    if (!s || s->value != value) defsym(name.c_str(), value);
  }
  resetcalls();
  resetcmdstate();
  cmdstate = c.cmd;
  engcmd = c.eng;
}

// Loops of the command languages run until Ctrl-C, as a user's would: one
// input gets a second of processor time, then a Ctrl-C.
inline void interrupt(int) {
  stopreq.interrupted = 1;
  stopreq.stopflag = 1;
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
  if (!on) stopreq.interrupted = stopreq.stopflag = 0;
}

}  // namespace fuzzkit
