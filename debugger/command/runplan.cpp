// The plan of a run, one table row per run command, and the stop request:
// what the windows, the extensions and the signal handlers ask of the run
// loop goes through here, never into its fields.
#include "command/runplan.h"

#include <iterator>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/notify.h"
#include "command/runstate.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"

StopRequest stopreq;

namespace {

// Fields that depend on the program or the place of the PC.
enum class When : uint8_t { never, always, nolines, inknowncode };
// calldepth: left as it is, or set.
constexpr int8_t KEEPDEPTH = -1, ZERONOLINES = 2;

// What a run command of an action block leaves to the run under way: a
// counted step run keeps its mode and count (steprun), any run its count
// (run).
enum class Keeps : uint8_t { steprun, run, nothing };

struct PlanRow {
  RunKind kind;
  const char *word;   // the command it runs as; null: it changes the run under way
  uint8_t rungo, countsteps;
  When instrstep, stepover;
  int8_t calldepth;
  Keeps keeps;
  uint8_t tracecalls, traceinstr;
  uint8_t animating;
  uint8_t busy;       // the interface's running mark (its second argument)
};

constexpr PlanRow planrows[] = {
    {RunKind::go, "go", 1, 0, When::never, When::never, KEEPDEPTH, Keeps::steprun, 0, 0, 0, 1},
    {RunKind::tgo, "tgo", 1, 0, When::never, When::never, KEEPDEPTH, Keeps::run, 1, 0, 0, 1},
    {RunKind::tigo, "tigo", 1, 0, When::never, When::never, KEEPDEPTH, Keeps::run, 1, 1, 0, 1},
    {RunKind::step, "step", 0, 1, When::nolines, When::never, ZERONOLINES, Keeps::steprun, 0, 0, 0, 0},
    {RunKind::istep, "istep", 0, 1, When::always, When::never, 0, Keeps::steprun, 0, 0, 0, 0},
    {RunKind::ostep, "ostep", 0, 1, When::never, When::inknowncode, 0, Keeps::run, 0, 0, 0, 1},
    {RunKind::finish, "finish", 0, 1, When::never, When::inknowncode, 1, Keeps::run, 0, 0, 0, 0},
    // Animate: a step that runs until an event or a stop, every step shown.
    {RunKind::animate, "step", 0, 1, When::nolines, When::never, ZERONOLINES, Keeps::steprun, 0, 0, 1, 0},
    // A function exit the call tracking cannot follow: the run under way
    // stops after one more instruction, as a counted instruction step.
    {RunKind::stopstep, nullptr, 0, 1, When::always, When::never, KEEPDEPTH, Keeps::nothing, 0, 0, 0, 0},
};
static_assert(std::size(planrows) == (size_t)RunKind::stopstep + 1, "every kind of run has its row");

constexpr bool rowsinorder(void) {
  for (size_t i = 0; i < std::size(planrows); i++)
    if (planrows[i].kind != (RunKind)i) return false;
  return true;
}
static_assert(rowsinorder(), "the rows follow RunKind");

bool holds(When when) {
  switch (when) {
    case When::always: return true;
    case When::nolines: return !dbgmodel.linelist;
    case When::inknowncode: return infuncaddr(getpc()) != 0;
    default: return false;
  }
}

}  // namespace

const char *RunWord(RunKind kind) { return planrows[(size_t)kind].word; }
int RunBusyMark(RunKind kind) { return planrows[(size_t)kind].busy; }

void PlanRun(RunKind kind) {
  const PlanRow &row = planrows[(size_t)kind];
  RunPlan &plan = runstate.plan;
  bool steprun = runstate.inrun && plan.countsteps;
  // An animation goes on through the run commands of its action blocks.
  if (!runstate.inrun) plan.animating = row.animating;
  plan.kind = kind;
  plan.tracecalls = row.tracecalls;
  plan.traceinstr = row.traceinstr;
  plan.rungo = row.rungo;
  plan.instrstep = holds(row.instrstep);
  plan.stepover = holds(row.stepover);
  if (row.calldepth == ZERONOLINES) {
    if (!dbgmodel.linelist) runstate.calldepth = 0;
  } else if (row.calldepth != KEEPDEPTH) {
    runstate.calldepth = row.calldepth;
  }
  switch (row.keeps) {
    case Keeps::steprun:
      if (steprun) break;
      plan.countsteps = row.countsteps;
      plan.steprepeat = NOLIMIT;
      break;
    case Keeps::run:
      plan.countsteps = row.countsteps;
      if (!runstate.inrun) plan.steprepeat = NOLIMIT;
      break;
    case Keeps::nothing:
      plan.countsteps = row.countsteps;
      plan.steprepeat = 1;
      break;
  }
}

void RequestRun(RunKind kind) {
  if (kind == RunKind::stopstep) {
    PlanRun(kind);
    AskStop(STOPBY_OTHER);
    return;
  }
  if (runstate.running) return;
  // cmd_step takes the animation's row while this is set.
  if (kind == RunKind::animate) runstate.plan.animating = 1;
  docmd(RunWord(kind), 1);
  // The animation ends with its run, also one that never began.
  runstate.plan.animating = 0;
}

void AskStop(StopAsker who) {
  stopreq.stopby = who;
  stopreq.stopflag = 1;
  if (who != STOPBY_BUTTON && who != STOPBY_ESCAPE) return;
  breakin();
  if (!runstate.inrun) stopreq.keepcommand = 1;
  runstate.running = 0;
}

void SetStopValue(int value) {
  if (!value) {
    ClearStopRequest();
    return;
  }
  AskStop(STOPBY_EXTENSION);
  stopreq.stopflag = value;
}

void AskStopBeforeRun(void) {
  AskStop(STOPBY_OTHER);
  if (!runstate.inrun) stopreq.keepcommand = 1;
}

bool AskStopBySignal(bool sigint, bool windowed) {
  if (stopreq.interrupted || (windowed && stopreq.terminating)) return false;
  if (windowed) {
    // A Ctrl-C stops a run only: the watcher decides (InterruptStopsRun).
    if (!sigint) {
      stopreq.terminating = 1;
      stopreq.stopflag = 1;
    }
  } else {
    stopreq.stopflag = 1;
    // A command typed at a terminal stops, and the terminal is read again.
    if (sigint && stopreq.termcommand && !stopreq.termstopped) {
      stopreq.termstopped = 1;
      return true;
    }
  }
  stopreq.interrupted = 1;
  loadstate.cancel = 1;
  return true;
}

bool InterruptStopsRun(void) {
  if (!runstate.running || stopreq.terminating) return false;
  stopreq.stopflag = 1;
  stopreq.interrupted = 0;
  return true;
}

void KeepStopAcrossStart(void) {
  // A stop that the pump of start's own command took holds for its go.
  if (!stopreq.keepcommand) stopreq.stopflag = 0;
  stopreq.keepstart = 1;
}

void TakeStopAtStart(void) {
  if (!stopreq.keepstart.exchange(0) && !stopreq.keepcommand) stopreq.stopflag = 0;
  stopreq.keepcommand = 0;
  // Who asked counts only for a stop still asked for.
  if (!stopreq.stopflag) stopreq.stopby = STOPBY_OTHER;
}

void ClearStopRequest(void) {
  if (!stopreq.interrupted) stopreq.stopflag = 0;
}

bool StopAsked(void) { return stopreq.stopflag || stopreq.interrupted; }

bool StopRequested(void) {
  uinotify.pump();
  return StopAsked();
}

void CancelLoad(bool cancel) { loadstate.cancel = cancel; }
