// The run engine: the run loop shared by go, step and istep, its two kinds
// of turn, and the call tracking at line records.
#pragma once
#include <cstdint>

struct LineRecord;

// Marks the interface running or stopped: the status callbacks, `running`,
// the menus, buttons and cursor; answers what the pump took.
int SetRunState(int running, int flag);
const char *runloop(const char *args);
LineRecord *runline(void);
LineRecord *stepinstr(void);
int trackcalls(LineRecord *record);
int exitframe(int core);
void linestats(uint32_t pc, uint32_t cyclesbefore);

const char *cmd_go(const char *args, int verbose);
const char *cmd_step(const char *args, int verbose);
const char *cmd_istep(const char *args, int verbose);
