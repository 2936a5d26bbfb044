// The aggregate windows: a structure, union or array that an evaluation
// printed, shown as a tree of its members and elements (location,
// declaration, value) in an MDI child "TEXT  [ADDRESS] (Time: N)". The next
// executed instruction removes them (Auto Remove) or freezes them (Manual
// Remove). OpenAggregateWindow, CloseAggregateWindows and
// ExpireAggregateWindows are declared with the views' services (viewsvc.h).
#pragma once
#include <cstdint>

// Start-up and exit: STRUCTWIN and STRUCTTREE. A tree class that cannot be
// made ends the debugger (2 and 3); 0 when STRUCTWIN is not registered.
int RegisterAggregateWindowClass(void);
void UnregisterAggregateWindowClass(void);

// The aggregate windows open (for tests and the frame).
int AggregateWindowCount(void);
