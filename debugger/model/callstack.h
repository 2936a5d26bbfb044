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

int callenter(uint32_t key, LineRecord *line, int core);
int callexit(int core);
void markframe(uint32_t fp, int core);
void framesetline(LineRecord *line, int core);
uint32_t framebase(void);
uint32_t spreg(void);
void clearrun(void);

// The statement record (kinds 0x01, 0x04, 0x08, 0x20) at an address, or null:
// the one lineat answers.
LineRecord *stmtat(uint32_t addr);
