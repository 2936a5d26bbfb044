// The run loop that the commands go, tgo, tigo, step, istep, ostep and
// finish share: the target of the command, the turns one after another with
// the event check after each, the status texts, and the end of the run with
// the reason it ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/eventindex.h"
#include "command/events.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/output.h"
#include "command/runengine.h"
#include "command/runloop.h"
#include "command/runplan.h"
#include "command/runstate.h"
#include "model/callbacks.h"
#include "model/callstack.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/target.h"
#include "model/scopes.h"
#include "model/util.h"
#include "formats/objfmt.h"
#include "winapi.h"

RunStop runstop;

namespace {

// The target runs or stops: recorded here, then the interface follows.
int markrunning(int running, int flag) {
  runstate.running = running;
  return uinotify.running(running, flag);
}

// Where a finish stopped: the caller's frame and line, and the address.
void finishedat(void) {
  char text[64];
  snprintf(text, sizeof text, " at 0x%08x\n", (unsigned)getpc());
  CallFrame *c = dbgmodel.callstack[0];
  if (c && c->func && c->func->name[0] != '.') {
    char line[16];
    snprintf(line, sizeof line, "%u", c->curline);
    putmsg("***** returned to ", c->func->name, "():", line, text, nullptr);
  } else {
    putmsg("***** returned", text, nullptr);
  }
}

// The target of a run command: a repeat count, or a place that becomes an
// internal event with count 1. Answers false when the target is refused.
bool runtarget(const char *&args, const char *word) {
  const char *p = skipblanks(args);
  if (!*p || *p == ';' || *p == '}') {
    if (!runstate.inrun) runstate.plan.steprepeat = runstate.plan.countsteps ? 1 : NOLIMIT;
    args = p;
    return true;
  }
  // What the command takes, after a target it refuses.
  std::string takes = std::string("; ") + word +
                      " takes a count of 1 or more or a place to run to (FUNCTION, FILE:LINE, FUNCTION():LINE, a "
                      "label, @ADDRESS)";
  // A count below 1 would run to the end of the program (a negative one as
  // an address past the code).
  int32_t signedcount;
  size_t wordlen = strcspn(p, " \t;}");
  if ((*p == '-' || *p == '0') && parselong(p, (int)wordlen, &signedcount, 1) == (int)wordlen &&
      (*p == '-' || signedcount == 0)) {
    std::string text(p, wordlen);
    puterr("not a count of 1 or more: ", text.c_str(), takes.c_str(), "\n", nullptr);
    return false;
  }
  LocSpec loc;
  const char *after = parseloc(p, &loc);
  // The target stops this run whatever the user's events at its place are
  // (a watch, a count): it never takes one of them over.
  struct TargetScope {
    TargetScope() { evstate.runtarget = 1; }
    ~TargetScope() { evstate.runtarget = 0; }
  } targetscope;
  if (loc.absolute) {
    args = setabsevent(after, loc.addr, 1, 0, 0, 1);
  } else if (locisnumber(&loc)) {
    // The run loop counts in a signed int: a larger count would wrap.
    if (loc.number > 0x7fffffffu) {
      std::string text(p, (size_t)(after - p));
      puterr(GetErrorText(MSG_VALUE_TOO_LARGE), ": ", text.c_str(), "\n", nullptr);
      return false;
    }
    runstate.plan.rungo = 0;
    runstate.plan.steprepeat = (int)loc.number;
    args = after;
  } else if (locisline(&loc)) {
    args = setcodeevent(after, &loc, 1, 0, 0, 1, 0);
    if (evstate.eventerror) return false;
  } else {
    const char *cur = p;
    int error = 0;
    ValueNode *node = nodeeval(&cur, &error, 1);
    if (!node || error) {
      std::string text(p, (size_t)(cur > p ? cur - p : strlen(p)));
      putplaceerror(error ? error : 59, text.c_str(), takes.c_str());
      if (node) nodefree(node);
      return false;
    }
    int storage = nodestorage(node);
    if (storage == 27) {
      // An engine symbol: a user event, announced and kept after the run.
      std::string name = nodetext(node);
      nodefree(node);
      args = setsymevent(cur, name.c_str(), 1, 1, 0, 1);
    } else if (storage == 18 || storage == 19) {
      args = setlabelevent(cur, node, 1, 0, 0, 1);
    } else {
      uint32_t addr = nodeaddr(node);
      nodefree(node);
      args = setabsevent(cur, addr, 1, 0, 0, 1);
    }
  }
  args = skipblanks(args);
  return true;
}

// The left status text of a counted turn.
void stepstatus(void) {
  char text[64];
  int n;
  if (runstate.plan.animating)
    n = snprintf(text, sizeof text, " Animate (%u)", (unsigned)runstate.stepcount);
  else
    n = snprintf(text, sizeof text, " Stepping: %u", (unsigned)runstate.stepcount);
  if (runstate.steptotal != NOLIMIT && !runstate.plan.stepover && !runstate.plan.animating)
    snprintf(text + n, sizeof text - (size_t)n, " out of %u ", (unsigned)runstate.steptotal);
  uinotify.status(text);
}

// A go pops the frames of functions switched on for one step only (the file
// scope's flag goes back to off).
void popoffframes(void) {
  if (!runstate.plan.countsteps) {
    while (CallFrame *top = dbgmodel.callstack[0]) {
      FunctionRecord *f = top->func;
      if (!f || f->on != 2) break;
      if (f->name && !strcmp(f->name, ".")) f->on = 0;
      if (!callexit(0)) break;
    }
  }
}

// What the run leaves as it was: the engine's break check switch.
uint8_t savedcheck;

// The run begins: the stop asked for before it is kept only where the
// caller asked for that; the status text, the counters and the checks that
// hold while the target runs.
void beginrun(void) {
  // A line begun before the run is seen while it runs.
  FlushOutput();
  // start cleared the request itself before its worker began: a stop given
  // since then must end this run, not be forgotten.
  TakeStopAtStart();
  runstop.begin();
  uinotify.runstarts(runstate.plan.countsteps);
  if (!runstate.plan.countsteps) runstate.entryline[0] = runstate.entryline[1] = nullptr;
  runstate.startcycles[0] = nowcycles();
  runstate.stepcount = 0;
  runstate.steptotal = runstate.plan.steprepeat;
  catchillegal(true);
  // The memory accessors run the engine's break checks while the target runs.
  savedcheck = engstate.checkon;
  engstate.checkon = 1;
  watchchanged();
  memtrust(1);
  forgetdatahits();
  buildindexes();
}

// The turn's execution: a line a call's entry reached is taken first.
// *ran is false when no instruction ran.
LineRecord *turnstep(bool *ran) {
  *ran = true;
  LineRecord *pending = runstate.entryline[0];
  if (!pending) return runstate.plan.instrstep ? stepinstr() : runline();
  runstate.entryline[0] = nullptr;
  framesetline(pending, 0);
  if (runstate.plan.instrstep) return stepinstr();
  // A call's first line is reached without running an instruction.
  tracesource(pending);
  *ran = false;
  return pending;
}

// Why a turn that hit ends the run.
StopReason hitreason(const EventRecord *ev) {
  if (ev && !ev->watch) return StopReason::event;
  if (runstop.finished()) return StopReason::finished;
  return stopreq.stopflag ? StopReason::asked : StopReason::step;
}

// One turn of the run; false when the run ends.
bool runturn(void) {
  if (!runstate.plan.animating && !runstate.plan.rungo) {
    if (runstate.plan.steprepeat-- == 0) {
      runstate.plan.steprepeat = 0;
      runstop.end(StopReason::count);
      return false;
    }
  }
  popoffframes();
  if (!runstate.plan.rungo) {
    runstate.stepcount++;
    if (uinotify.due(RUNVIEW_STATUS)) stepstatus();
  }
  WinSetFakeIo();
  if (CallFrame *top = dbgmodel.callstack[0])
    if (top->func && !top->func->on) callexit(0);
  bool ran;
  evstate.heldline = nullptr;
  LineRecord *line = turnstep(&ran);
  if (runstop.illegal()) return false;
  takebackarrival();
  evstate.stayed = !ran;
  EventRecord *ev = endcheck(line);
  evstate.stayed = 0;
  buildeventindex();
  bool hit = (ev && !ev->watch) || (runstate.plan.instrstep && !runstate.plan.countsteps) || runstop.finished();
  // A watchpoint's action that issued a run command asked for what the run
  // does anyway: the next event that stops must still stop it, and report.
  if (!hit && runstate.inrun > 1) runstate.inrun = 1;
  if (hit) {
    if (runstate.inrun == 1) {
      runstop.end(hitreason(ev));
      return false;
    }
    // An action block issued a run command: the run goes on in its mode.
    uinotify.status(runstate.plan.countsteps ? "Stepping" : "Running");
    runstate.inrun = 1;
    return true;
  }
  if ((runstate.plan.stepover && runstate.calldepth > 0) ||
      (line && line->fname && *line->fname && line->func && !line->func->on)) {
    runstate.plan.steprepeat++;
  } else if (runstate.plan.countsteps && runstate.plan.steprepeat && uinotify.due(RUNVIEW_STEP)) {
    if (uinotify.shown(WINDOW_REGISTERS) && !runstate.plan.instrstep) refreshregs();
    runstate.running = 0;
    uinotify.refresh(REFRESH_ALL, 0);
    runstate.running = 1;
  }
  return true;
}

// Who asked for the stop, for the message that ends the run; null for the
// stops that say nothing here.
const char *askedby(uint8_t asker) {
  switch (asker) {
    case STOPBY_BUTTON: return "the Stop button";
    case STOPBY_ESCAPE: return "Escape";
    case STOPBY_EXTENSION: return "an extension";
    default: return nullptr;
  }
}

// The message of a run that did not end at an event or its count, as the
// command window and the status bar show it.
void tellstop(void) {
  char text[96];
  switch (runstop.reason) {
    case StopReason::illegal:
      snprintf(text, sizeof text, "***** illegal instruction at 0x%08x\n", (unsigned)runstop.addr);
      putmsg(text, nullptr);
      break;
    case StopReason::finished:
      finishedat();
      break;
    case StopReason::asked:
      if (const char *who = askedby(runstop.asker)) {
        snprintf(text, sizeof text, "***** stopped by %s at 0x%08x\n", who, (unsigned)getpc());
        putmsg(text, nullptr);
      }
      break;
    default:
      break;
  }
}

// The end of the run, in the order the views expect it.
void endrun(void) {
  // The loop ended at its check of the stop flag.
  runstop.end(StopReason::asked);
  if (runstop.reason == StopReason::asked) runstop.asker = stopreq.stopby;
  lookatnothing();
  catchillegal(false);
  engstate.checkon = savedcheck;
  watchchanged();
  memtrust(0);
  tellstop();
  runstop.reset();
  if (uinotify.shown(WINDOW_REGISTERS) && !runstate.plan.instrstep) refreshregs();
  uinotify.runstops();
  if (runstate.plan.instrstep && !uinotify.shown(WINDOW_DISASSEMBLY)) uinotify.showwindow(WINDOW_DISASSEMBLY, WINDOW_SHOW);
  runstate.plan.stepover = 0;
  runstate.inrun = 0;
  runstate.runsended++;
  markrunning(0, 0);
  monupdate();
  uinotify.callstack(STACK_CHANGED, 1);
}

}  // namespace

const char *runloop(const char *args, const char *word) {
  if (!runtarget(args, word)) {
    if (!runstate.inrun) {
      // A finish whose target was refused leaves nothing for the next run.
      runstop.reset();
      markrunning(0, 0);
    }
    return nullstr;
  }
  if (runstate.plan.countsteps)
    if (CallFrame *top = dbgmodel.callstack[0])
      if (top->func && !top->func->on) top->func->on = 2;
  // A run command of an action block only changes the mode of the run under
  // way: a stop requested meanwhile still holds.
  if (runstate.inrun++) return args;
  beginrun();
  while (!stopreq.stopflag)
    if (!runturn()) break;
  endrun();
  return args;
}

// Each run command: the GUI marked running, the plan of its row, the loop.
static const char *runcommand(const char *args, RunKind kind) {
  // An extension's callback or memory hook runs inside the run (or load)
  // that called it: its run command would replace that run's plan and end
  // it early, unseen.
  if (callbackdepth && (runstate.inrun || runstate.running)) {
    puterr("target running: ", RunWord(kind), " is not run from inside a callback or memory hook\n", nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  if (!runstate.inrun) markrunning(1, RunBusyMark(kind));
  PlanRun(kind);
  return runloop(args, kind == RunKind::animate ? "step" : RunWord(kind));
}

const char *cmd_go(const char *args, int) { return runcommand(args, RunKind::go); }
const char *cmd_tgo(const char *args, int) { return runcommand(args, RunKind::tgo); }
const char *cmd_tigo(const char *args, int) { return runcommand(args, RunKind::tigo); }
const char *cmd_istep(const char *args, int) { return runcommand(args, RunKind::istep); }
const char *cmd_ostep(const char *args, int) { return runcommand(args, RunKind::ostep); }

// Animate asks for a step run that shows every step.
const char *cmd_step(const char *args, int) {
  return runcommand(args, runstate.plan.animating && !runstate.inrun ? RunKind::animate : RunKind::step);
}

// finish ends where the newest frame's function returns to its caller, at
// the return address, also in the middle of the caller's line.
const char *cmd_finish(const char *args, int) {
  if (!runstate.inrun) {
    CallFrame *top = dbgmodel.callstack[0];
    runstop.finishing = top && top->retaddr;
    if (top) runstop.finishpc = top->retaddr, runstop.finishsp = top->entrysp;
  }
  return runcommand(args, RunKind::finish);
}
