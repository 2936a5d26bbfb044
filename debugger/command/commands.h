// Command handlers of the keyword table, and the services of other parts of
// the debugger that the dispatcher calls after each command.
#pragma once
#include <cstdint>
#include <string>

const char *cmd_internals(const char *args, int verbose);
const char *cmd_status(const char *args, int verbose);
const char *cmd_stop(const char *args, int verbose);
const char *cmd_path(const char *args, int verbose);
const char *cmd_record(const char *args, int verbose);
const char *cmd_input(const char *args, int verbose);
const char *cmd_output(const char *args, int verbose);
const char *cmd_rem(const char *args, int verbose);
const char *cmd_session(const char *args, int verbose);
const char *cmd_layout(const char *args, int verbose);
const char *cmd_quit(const char *args, int verbose);
const char *cmd_regs(const char *args, int verbose);

// The source path (pathcfg.srcpath): with a text, a leading '|' appends it,
// a trailing one puts it in front, else it replaces the path; without one
// the path is printed. CopySourcePath answers a heap copy, or null.
void SetSourcePath(const char *text, int length);
char *CopySourcePath(void);

// "Unknown Option " and the rest of the text; answers nullstr.
const char *badoption(const char *rest);

// Rebuilds the registers window's text.
void refreshregs(void);

// The program model's answers for the keyword flags: line records loaded,
// core 0 has a selected frame.
bool ProgramHasLines(void);
bool ProgramHasFrame(void);
// Removes every internal (non-user) event.
void PurgeInternalEvents(void);

// The load sequence and its helpers.
const char *cmd_load(const char *args, int verbose);
// The text typed in the Start From dialog (empty: none): the load command's
// entry argument when it names none. The main frame clears it before each
// Load command.
extern std::string startfrom;
struct LineRecord;
LineRecord *lineat(uint32_t addr);
void resetcalls(void);
// Empties one core's tracked call stack and its selected frame.
void resetcorecalls(int core);
int entrypoint(const char *arg);
// Empties what refers to the old program: monitors, views, events, frames.
void ClearProgramState(void);
// Clears the run loop's repeat count and run mode.
void ClearRunBookkeeping(void);
// Hands the statement at the entry to the call tracking.
void TrackEntryStatement(LineRecord *r);
