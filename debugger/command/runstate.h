// The run and step state shared by the run loop, the dispatcher, the load
// sequence, the views and the exported API.
#pragma once
#include <atomic>
#include <cstdint>

// A repeat count that never runs out.
constexpr int NOLIMIT = 32000;

// What a run asks of the run loop: one row of the plan table (runplan.cpp)
// per run command, Animate and the stop-and-step of the disassembly. A run
// command of an action block changes the plan of the run under way.
enum class RunKind : uint8_t { go, tgo, tigo, step, istep, ostep, finish, animate, stopstep };

struct RunPlan {
  RunKind kind;
  int steprepeat;        // turns left, counted down by the loop; NOLIMIT
  uint8_t rungo;         // go, tgo, tigo: the repeat count is not decremented
  uint8_t countsteps;    // step commands: a counted step with a refresh between
  uint8_t instrstep;     // each turn executes one instruction
  uint8_t stepover;      // ostep and finish while the PC lies in known code
  uint8_t animating;     // Animate: steps until an event or a stop, each shown
  uint8_t tracecalls, traceinstr;
};

// The stop request, asked from any thread or a signal handler; the run loop
// and the long loops of the command language take it.
struct StopRequest {
  // Polled after every instruction that ran anything able to set it, else
  // at the end of a go's stretch (at most 16384 instructions).
  std::atomic<int> stopflag;
  std::atomic<uint8_t> stopby;     // who asked (StopAsker): the run's end says so
  // Kept across the start of a run: start cleared the request before its
  // worker began (keepstart); the pump of the command under way took a stop
  // (keepcommand, that command's thread only).
  std::atomic<int> keepstart;
  int keepcommand;
  // The batch reasons. Commands typed at a terminal: a Ctrl-C while one runs
  // stops it, as the Stop button does, and the next line is read; one while
  // the terminal is read, or a second one before the first took effect,
  // ends the run.
  std::atomic<int> interrupted;    // Ctrl-C, SIGTERM, SIGHUP: no further command line runs
  std::atomic<int> termcommand;    // a line read from a terminal runs
  std::atomic<int> termstopped;    // Ctrl-C stopped it: files it started end too
  std::atomic<int> terminating;    // the window's SIGTERM or SIGHUP: the debugger ends
};
extern StopRequest stopreq;

struct RunState {
  // The only coordination with the worker thread of "start": read and
  // written from either thread, as the stop request.
  std::atomic<int> running;    // the target is executing
  std::atomic<unsigned> runsended;  // runs and steps ended so far: what a view does once per run
  RunPlan plan;                // what the run under way asks
  int16_t calldepth;           // calls entered below the starting function
  int inrun;                   // 0 idle, 1 in the run loop, above 1: keep running
  int stepcount, steptotal;
  uint32_t startcycles[2], lastcycles[2];
  // The entry point found at load and the reset requests.
  uint32_t entrypc;
  int entryset;
  int resetflags;             // 0x1 the entry is the reset vector, 0x2 reset the registers
  int pendexit[2];            // a function exit waits for its return, per core
  struct LineRecord *exitrec[2];
  struct LineRecord *entryline[2];
  char entryfunc[64];         // where the program starts ("_main" unless a symbol says)
};
extern RunState runstate;

// Who asked for a stop: the Stop button, Escape or an extension is told at
// the run's end that it ended the run; the other stops (the stop command,
// Ctrl-C, quit, the debugger's own) say nothing there.
enum StopAsker : uint8_t { STOPBY_OTHER, STOPBY_BUTTON, STOPBY_ESCAPE, STOPBY_EXTENSION };
// Every stop is asked here. The Stop button and Escape, taken by the pump,
// also break in the line-mode engine, mark the target stopped at once, and
// when no run is under way the run the command starts keeps the stop.
void AskStop(StopAsker who);
// An extension's stop flag: a value other than 0 asks the stop, and the
// flag holds that value (read back as given); 0 clears the request.
void SetStopValue(int value);
// A stop that the pump of the command under way took for the debugger's
// own reasons (the frame closes): says nothing at the run's end, and when
// no run is under way the run that command begins (also a go of "start")
// keeps it.
void AskStopBeforeRun(void);
// Signals: the first Ctrl-C, SIGTERM or SIGHUP stops (sigint: it is a
// Ctrl-C), a second one before the first took effect answers false: the
// debugger ends at once. Only atomic stores: safe in a signal handler.
bool AskStopBySignal(bool sigint, bool windowed);
// The window's watcher of signals: a Ctrl-C while the target runs stops it
// only (true); else the debugger ends once the message loop sees it.
bool InterruptStopsRun(void);

// Long listings and writers end on the stop request (Ctrl-C, the Stop
// button) as a go does: a stop left from before does not count.
void ClearStopRequest(void);
bool StopRequested(void);   // pumps messages first

// Ends a run's stepping: no repeat, not in a run, the call stack resynced.
void clearrun(void);
