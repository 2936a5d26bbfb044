// Run control around the run loop: zero and reset, the go of "start" on a
// worker thread, and the execution exports that extensions call.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/events.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/stackentries.h"
#include "command/output.h"
#include "command/runloop.h"
#include "command/runplan.h"
#include "command/runstate.h"
#include "model/callbacks.h"
#include "model/callstack.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/target.h"

namespace {

// The worker thread of "start": one at a time. The GUI thread's commands are
// refused while it runs (see runcmd), so only running, stopflag and these
// flags are shared between the two.
std::thread worker;
std::atomic<bool> workon{false};
thread_local bool onworker;   // this thread is the worker

// While the worker runs, each thread hands the output window whole lines
// only, one thread at a time, so that no line of one lands inside a line of
// the other.
OutputWindow sink;
std::mutex linemx;
thread_local std::string partial;

void linesink(const char *text, int length) {
  if (!workon && partial.empty()) return sink(text, length);
  partial.append(text, (size_t)length);
  size_t end = workon ? partial.rfind('\n') : partial.size() - 1;
  if (end == std::string::npos) return;
  std::lock_guard<std::mutex> g(linemx);
  sink(partial.data(), (int)(end + 1));
  partial.erase(0, end + 1);
}

void flushpartial(void) {
  if (partial.empty()) return;
  std::lock_guard<std::mutex> g(linemx);
  sink(partial.data(), (int)partial.size());
  partial.clear();
}

void RunGoThread(void) {
  onworker = true;
  docmd("go", 1);
  stopreq.keepstart = 0;   // a go refused before its loop leaves nothing behind
  workon = false;
  flushpartial();
}

}  // namespace

int RunThreadActive(void) { return workon && !onworker; }

void WaitRunThread(void) {
  if (!worker.joinable() || std::this_thread::get_id() == worker.get_id()) return;
  worker.join();
}

void StartTargetCode(void) {
  if (runstate.running || workon) return;
  WaitRunThread();   // a go that ended: its thread is joined before the next
  if (!sink) {
    sink = SetOutputWindow(linesink);
    // No output window: nothing to keep whole.
    if (!sink) SetOutputWindow(nullptr);
  }
  workon = true;
  // A stop may come as soon as this returns, before the worker's run loop
  // begins: the loop must keep it rather than clear it.
  KeepStopAcrossStart();
  worker = std::thread(RunGoThread);
  // Returns once the worker's go marked the target running (or ended).
  while (workon && !runstate.running) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void ExecTargetCode(void) {
  if (!runstate.running) docmd("go", 1);
}

void AnimateTargetCode(void) { RequestRun(RunKind::animate); }

void StepCode(int count) {
  if (runstate.running) return;
  char cmd[64];
  snprintf(cmd, sizeof cmd, "step %d", count);
  docmd(cmd, 1);
}

void StepTargetCode(int count) {
  if (runstate.running) return;
  char cmd[64];
  snprintf(cmd, sizeof cmd, "istep %d", count);
  docmd(cmd, 1);
}

void StopExecution(void) { StopRunAndWait(STOPBY_EXTENSION); }

void StopRunAndWait(StopAsker who) {
  AskStop(who);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // From another thread the worker's go is ended when this returns, so that
  // the caller's next command is not refused. Messages the worker sends
  // meanwhile are answered.
  while (RunThreadActive()) {
    uinotify.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  WaitRunThread();
}

const char *cmd_start(const char *, int) {
  StartTargetCode();
  return nullstr;
}

// stop and quit end a worker's go and wait for it.
const char *cmd_stoprun(const char *args, int verbose) {
  const char *r = cmd_stop(args, verbose);
  WaitRunThread();
  return r;
}

const char *cmd_quitrun(const char *args, int verbose) {
  AskStop(STOPBY_OTHER);
  WaitRunThread();
  return cmd_quit(args, verbose);
}

const char *cmd_zero(const char *args, int) {
  runstate.plan.tracecalls = runstate.plan.traceinstr = 0;
  ClearStackEntries();
  if (tgtstate.nbins) *tgtstate.nbins = 0;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) r->count = 0;
  for (FileRecord *file = dbgmodel.filechain; file; file = file->next)
    for (FunctionRecord *f = file->functions; f && f->next; f = f->next) f->cycles = 0;
  const char *p = args;
  while (*p == '/') {
    for (p++; *p && *p != ' ' && *p != '\t' && *p != '/' && *p != ';' && *p != '}'; p++) {
      switch (*p) {
        case 'E':
        case 'e':
          while (evstate.eventlist) rmevent(evstate.eventlist->number, 0);
          break;
        case 'M':
        case 'm':
          freemonitors();
          break;
        case 'R':
        case 'r':
          runstate.resetflags |= 0x2;
          break;
        default:
          return badoption(p);
      }
    }
    p = skipblanks(p);
  }
  if (runstate.entryset) setpc(runstate.entrypc);
  bool resetvector = runstate.resetflags & 0x1;
  if (resetvector) runstate.resetflags = 3;
  if (runstate.resetflags & 0x2) {
    // Done now: the next instruction must not reset again what the user sets
    // in between.
    runstate.resetflags &= ~0x2;
    resetregs();
    // The registers start from zero, the PC where the program starts, as
    // after a load: the reset vector's for a program entered through it.
    if (runstate.entryset && !resetvector) setpc(runstate.entrypc);
  }
  resetcalls();
  if (dbgmodel.linelist)
    if (LineRecord *r = lineat(getpc())) trackcalls(r);
  clearrun();
  uinotify.callstack(STACK_CHANGED, 1);
  CallResetFunctions();
  return p;
}

const char *cmd_reset(const char *, int verbose) {
  cmd_zero("/r", verbose);
  return nullstr;
}
