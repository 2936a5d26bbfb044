// What the dispatcher and the load command ask of the program model, the
// event list, the monitors and the run engine. Events, monitors and call
// tracking come with their own parts of the debugger; until then there are
// none to remove or to follow.
#include "command/commands.h"
#include "command/engine.h"
#include "command/events.h"
#include "command/runstate.h"
#include "frame/frame.h"
#include "model/program.h"
#include "views/viewsvc.h"

bool ProgramHasLines(void) { return dbgmodel.linelist != nullptr; }
bool ProgramHasFrame(void) { return dbgmodel.curframe[0] != nullptr; }
void PurgeInternalEvents(void) { purgeinternal(); }
// No extension is loaded yet, so no extension command word begins a line.
int CallExtensionCommand(const char *) { return 0; }
bool SourceLineAddress(const char *, int, int, uint32_t *) { return false; }
void ResyncCallTracking(void) {}

void ClearProgramState(void) {
  CloseBrowserViews(1);
  CloseAggregateWindows();
  rmevent(-1, 0);
  ClearCallFrames();
  BuildProjectTrees(0);
}

void ClearRunBookkeeping(void) {
  runstate.steprepeat = 0;
  runstate.inrun = 0;
  runstate.countsteps = 1;
}

void TrackEntryStatement(LineRecord *) {}
