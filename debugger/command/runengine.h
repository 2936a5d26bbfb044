// What the files of the run engine share among themselves: the stop record
// of a run, the turns (runturns.cpp), the call tracking at line records
// (calltrack.cpp) and the run loop (runloop.cpp). Not for other callers:
// they use runloop.h.
#pragma once
#include <cstdint>

#include "command/runstate.h"
#include "model/target.h"

struct CallFrame;
struct EventRecord;
struct FunctionRecord;
struct LineRecord;

// Why a run ended; set where the run loop or a turn ends it, told at the
// run's end. The stop request itself is stopreq (any thread sets it).
enum class StopReason : uint8_t {
  none,       // the run goes on
  count,      // its repeat count ran out
  step,       // its turn was the step asked for
  event,      // an event fired
  finished,   // finish: the function returned
  illegal,    // an instruction without a table row; addr holds its address
  asked,      // the stop flag: asker says who set it
};

struct RunStop {
  StopReason reason;
  uint8_t asker;        // StopAsker
  uint32_t addr;
  // finish: the return address and stack pointer that end it, and whether
  // the run looks for them.
  uint32_t finishpc, finishsp;
  bool finishing;

  RunStop() { reset(); }
  // A run begins: no reason yet (the finish target stays, finish set it).
  void begin(void) {
    reason = StopReason::none;
    asker = 0;
    addr = 0;
  }
  void reset(void) {
    begin();
    finishpc = finishsp = 0;
    finishing = false;
  }
  bool illegal(void) const { return reason == StopReason::illegal; }
  bool finished(void) const { return reason == StopReason::finished; }
  // The first reason holds: a stop asked for after an event fired in the
  // same turn does not hide the event.
  void end(StopReason why) {
    if (reason == StopReason::none) reason = why;
  }
};
extern RunStop runstop;

// Per-call timing: pushed at each function start, popped at its exit record.
// The figure including callees is the cycles between the two, so only the
// top frame's node is touched per instruction.
struct TimingNode {
  TimingNode *next;
  uint32_t own;      // cycles of the call's own instructions
  uint32_t since;    // the cycle counter when the call began
};

inline uint32_t nowcycles(void) { return tgtstate.time ? *tgtstate.time : 0; }

// The turns (runturns.cpp).
void buildindexes(void);
bool inknowncode(uint32_t pc);
void tracesource(LineRecord *r);
// Installs and removes the illegal-instruction handler that ends a run.
void catchillegal(bool on);
// The check at the end of a turn: never the query, also without a frame.
EventRecord *endcheck(LineRecord *line);
// The last turn's final arrival was already counted by the per-instruction
// query without firing: the end-of-turn check must not count it again.
void takebackarrival(void);

// The call tracking (calltrack.cpp).
void pushtiming(FunctionRecord *f);
void poptiming(FunctionRecord *f);
int routinecalls(LineRecord *record, int core);
void completependingexits(void);
// An exit an instruction step stopped on happens now.
void completeexitrec(int core);
void resetifasked(void);
// finish: whether the function has returned at pc (the frames that
// returned are gone then).
bool returned(uint32_t pc);
