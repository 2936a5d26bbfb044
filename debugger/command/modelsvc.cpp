// What the dispatcher and the load command ask of the program model, the
// event list, the monitors and the run engine. Events, monitors and call
// tracking come with their own parts of the debugger; until then there are
// none to remove or to follow.
#include "command/commands.h"
#include "command/engine.h"
#include "command/events.h"
#include "command/notify.h"
#include "command/stackentries.h"
#include "command/runloop.h"
#include "command/runstate.h"
#include "model/callstack.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/values.h"

bool ProgramHasLines(void) { return dbgmodel.linelist != nullptr; }
bool ProgramHasFrame(void) { return dbgmodel.curframe[0] != nullptr; }
void PurgeInternalEvents(void) { purgeinternal(); }
bool SourceLineAddress(const char *file, int line, int column, uint32_t *addr) {
  if (!dbgmodel.linelist) return false;
  *addr = lineaddr(*file ? file : nullptr, (uint32_t)line, column ? column : -1);
  return true;
}
void ResyncCallTracking(void) { trackstate.resync = 1; }

void ClearProgramState(void) {
  freemonitors();
  uinotify.program(PROGRAM_CLOSING);
  rmevent(-1, 0);
  ClearStackEntries();
  uinotify.program(PROGRAM_CLEARED);
}

void ClearRunBookkeeping(void) {
  clearrun();
  runstate.plan.countsteps = 1;
}

void TrackEntryStatement(LineRecord *r) { trackcalls(r); }
