// The monitor window: the monitors as a tree (MONHOST "Monitors", its pane
// MONWIN and the tree MONTREE), each item the expression and its value; a
// structure, union or array opens into copies of its members or elements.
#pragma once
#include <string>

#include "winapi.h"

struct MonitorEntry;

// With 0 destroys the window; otherwise creates it (an open one stays) and
// answers its pane, or null when the tree was not made.
HWND ShowMonitorWindow(int show);
// One entry's item at the end of the top level, or (null) every monitor's.
void InsertMonitorItems(MonitorEntry *entry);
// Every monitor's item evaluated anew (nothing while the window is closed);
// while a command file runs, at most once per a gap that grows with the
// time a refresh takes (the refresh is then owed).
void UpdateMonitorItems(void);
// The owed refresh, if any, at once.
void FlushMonitorItems(void);
// The entry's item and its children leave the tree.
void DeleteMonitorItem(MonitorEntry *entry);
// Start-up and exit: 1 when MONWIN is registered. A tree class that cannot
// be made ends the debugger (2 and 3).
int AddMonitorWindowClass(void);
void RemoveMonitorWindowClass(void);
void CloseMonitorWindow(void);
// The item text of an entry (evaluating it): "expr = value", the bare
// expression of a structure, union or array, "expr   <not in scope>".
// (Its one-line form, MonitorLine, is the command layer's: command/montext.h.)
std::string MonitorText(MonitorEntry *entry);
