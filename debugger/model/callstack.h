// Call-stack tracking: per core the frames of the active calls, the frame
// selected for variable lookup, the frame base of the current function and,
// while the chronology is on, every function's activation intervals.
#pragma once
#include <cstdint>

#include "model/program.h"

struct TrackState {
  int chronoon;            // the chronology records activation intervals
  int exitpending[2];      // set by the run engine: a frame exit waits per core
  int resync;              // the next framesetline re-synchronises the line
  uint32_t framebase;      // frame base of the current function
};
extern TrackState trackstate;
// Switches the chronology on or off (an extension asks).
void setchronology(int on);

// CallFrame marks.
enum { FRAME_LOCALS = 1, FRAME_CALLED = 2 };

int callenter(uint32_t key, LineRecord *line, int core);
// Enters a function that has no entry record of its own (an assembler
// routine) at its start.
int callenterfunc(FunctionRecord *f, int core);
// An assembler routine: a global label of an assembler file's code.
int isroutine(const FunctionRecord *f);
int callexit(int core);
void markframe(uint32_t fp, int core);
void framesetline(LineRecord *line, int core);
// framesetline's move of frame t to line r, for a caller that made its
// checks once for many lines.
inline void framemoveline(CallFrame *t, LineRecord *r) {
  t->line = r;
  uint32_t l1 = r->line1, c1 = r->col1;
  uint32_t l2 = r->line2 > l1 + 1 ? r->line2 - 1u : l1;
  if (c1 || l1 != t->curline || trackstate.resync) {
    t->curline = l1;
    t->curcol = c1;
    // An end on a later line gives no column of this one, and a record
    // without an end (the loader copies the first column) none at all: the
    // highlight then runs to the end of the line.
    t->endcol = r->line2 == l1 && r->col2 != c1 ? r->col2 : 1024;
    trackstate.resync = 0;
  } else if (t->endline) {
    return;
  }
  t->endline = l2;
}
// r1 of a core.
uint32_t coresp(int core);
// The newest frame of the core when the function being entered replaces it:
// its function ended in a branch to another (a tail call), which leaves r1
// and the link register as they were when it was entered; else null.
CallFrame *tailframe(int core);
// Where the frames newer than frame keep frame's value of general register
// gpr (r13 to r31): the save slot of the oldest of them whose prologue has
// stored it, or 0 when the register itself still holds the value.
uint32_t savedslot(const CallFrame *frame, int gpr);
uint32_t framebase(void);
uint32_t spreg(void);

// The statement record (kinds 0x01, 0x04, 0x08, 0x20) at an address, or null:
// the one lineat answers.
LineRecord *stmtat(uint32_t addr);
