// Of this layer, not of the platform: what a program that owns the desktop
// may ask of it beyond the platform's own calls.
#pragma once
#include "winapi.h"

// While held, what a person types and clicks on the desktop waits in its
// queue (a modal dialog or box still takes it), so that a program's
// start-up runs before any of it; let go, it comes in order.
void HoldDesktopInput(BOOL hold);
