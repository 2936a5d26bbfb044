// What the dispatcher asks of the program model and the event list. Until a
// program can be loaded there are no line records, no frames and no events.
#include "command/commands.h"
#include "command/engine.h"
#include "frame/frame.h"

bool ProgramHasLines(void) { return false; }
bool ProgramHasFrame(void) { return false; }
void PurgeInternalEvents(void) {}
// No extension is loaded yet, so no extension command word begins a line.
int CallExtensionCommand(const char *) { return 0; }
bool SourceLineAddress(const char *, int, int, uint32_t *) { return false; }
