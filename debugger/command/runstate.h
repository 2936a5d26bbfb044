// The run and step state shared by the run loop, the dispatcher, the load
// sequence, the views and the exported API.
#pragma once
#include <atomic>
#include <cstdint>

struct RunState {
  // The only coordination with the worker thread of "start": both flags are
  // read and written from either thread.
  std::atomic<int> running;    // the target is executing
  // The stop request: polled after every instruction that ran anything able
  // to set it, else at the end of a go's stretch (at most 16384 instructions).
  std::atomic<int> stopflag;
  std::atomic<uint8_t> stopby;   // who set stopflag (StopAsker): the run's end says so
  std::atomic<int> interrupted;  // Ctrl-C in a batch run: no further command line runs
  // Commands typed at a terminal: a Ctrl-C while one runs stops it, as the
  // Stop button does, and the next line is read; one while the terminal is
  // read, or a second one before the first took effect, ends the run.
  std::atomic<int> termcommand;  // a line read from a terminal runs
  std::atomic<int> termstopped;  // Ctrl-C stopped it: files it started end too
  std::atomic<int> keepstop;   // start: the run loop keeps a stop asked before it began
  std::atomic<unsigned> runsended;  // runs and steps ended so far: what a view does once per run
  int stopbefore;              // the pump of the command under way took a stop: its run keeps it
  int rungo;                   // go, tgo, tigo: the repeat count is not decremented
  int countsteps;              // step commands: a counted step with a refresh between
  int instrstep;               // each turn executes one instruction
  int stepover;                // ostep and finish while the PC lies in known code
  int16_t calldepth;           // calls entered below the starting function
  int steprepeat;              // repeat count; 32000 means no limit
  int animating;
  int inrun;                   // 0 idle, 1 in the run loop, above 1: keep running
  int tracecalls, traceinstr;
  int freerun;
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
inline void AskStop(StopAsker who) {
  runstate.stopby = who;
  runstate.stopflag = 1;
}

// Long listings and writers end on the stop request (Ctrl-C, the Stop
// button) as a go does: a stop left from before does not count.
void ClearStopRequest(void);
bool StopRequested(void);   // pumps messages first

// Ends a run's stepping: no repeat, not in a run, the call stack resynced.
void clearrun(void);
