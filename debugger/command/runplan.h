// Runs and stops asked of the run loop. The windows, the extensions and the
// signal handlers go through these, and write nothing of the run's state.
#pragma once
#include "command/runstate.h"

// The plan of the run command of this kind, from its table row, applied to
// the run state (a run under way keeps what its row says it keeps).
void PlanRun(RunKind kind);
// The command a kind of run runs as, and the interface's running mark it
// gives; null for the stop-and-step, which only changes the run under way.
const char *RunWord(RunKind kind);
int RunBusyMark(RunKind kind);
// A run the windows or an extension ask for, run as the same command typed
// (nothing while the target runs); the stop-and-step changes the run under
// way: it stops after one more counted instruction step.
void RequestRun(RunKind kind);

// start: its worker's run keeps a stop asked from now on.
void KeepStopAcrossStart(void);
// A run begins: the stop asked before it is kept only where asked for.
void TakeStopAtStart(void);
// Whether a stop is asked, without looking at the messages.
bool StopAsked(void);
// The progress dialog's Cancel: the load under way ends (false: a load
// begins, nothing cancelled yet).
void CancelLoad(bool cancel = true);
