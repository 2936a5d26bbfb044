// The run engine: the run loop shared by go, step and istep, its two kinds
// of turn, and the call tracking at line records.
#pragma once
#include <cstdint>

struct LineRecord;

const char *runloop(const char *args, const char *word);
LineRecord *runline(void);
LineRecord *stepinstr(void);
int trackcalls(LineRecord *record);
int exitframe(int core);
void linestats(uint32_t pc, uint32_t cyclesbefore);

const char *cmd_go(const char *args, int verbose);
const char *cmd_step(const char *args, int verbose);
const char *cmd_istep(const char *args, int verbose);
const char *cmd_tgo(const char *args, int verbose);
const char *cmd_tigo(const char *args, int verbose);
const char *cmd_ostep(const char *args, int verbose);
const char *cmd_finish(const char *args, int verbose);

// Run control (runctl.cpp).
const char *cmd_start(const char *args, int verbose);
const char *cmd_stoprun(const char *args, int verbose);
const char *cmd_quitrun(const char *args, int verbose);
const char *cmd_zero(const char *args, int verbose);
const char *cmd_reset(const char *args, int verbose);
// A go of "start" runs on its worker thread and the caller is another thread.
int RunThreadActive(void);
// Waits until the worker thread's go has ended.
void WaitRunThread(void);
// Asks the stop of a worker's go and waits until it has ended, answering
// the messages it sends meanwhile.
enum StopAsker : uint8_t;
void StopRunAndWait(StopAsker who);

// The execution exports: each does nothing while the target runs.
extern "C" void StartTargetCode(void);
extern "C" void ExecTargetCode(void);
extern "C" void AnimateTargetCode(void);
extern "C" void StepCode(int count);
extern "C" void StepTargetCode(int count);
extern "C" void StopExecution(void);
