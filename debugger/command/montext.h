// A monitor's value and its text: what the Monitors window shows on an item,
// what tev -c prints after a command and what `monit` without an
// expression lists. One evaluation gives one MonitorValue.
#pragma once
#include <cstdint>
#include <string>

#include "command/expr.h"
#include "model/monitors.h"

struct MonitorValue {
  ValueNode *node = nullptr;   // null for a memory monitor: its value is cell
  ValueNode cell{};
  uint32_t type = 0;
  int error = 0;
  MonitorValue() = default;
  MonitorValue(const MonitorValue &) = delete;
  MonitorValue &operator=(const MonitorValue &) = delete;
  ~MonitorValue();
};

// Evaluates the entry (fetch 0: the type and place only), noting its error
// and storage class in the entry.
void evalmonitor(MonitorEntry *m, MonitorValue &e, int fetch);
// "expr = value"; "expr   <not in scope>" when it does not evaluate (with
// the register of a register variable); a structure, union or array the
// bare expression unless inlined, when its members or elements follow as
// x shows them. Keeps the text in the entry unless it is out of scope.
std::string monitortext(MonitorEntry *m, MonitorValue &e, bool inlined);
// Evaluated now, inlined: the line of the batch mode and of `monit`.
std::string MonitorLine(MonitorEntry *m);

// The kinds of value a monitor opens into members or elements, and the
// entry's format letter (0 for the default).
bool monstructure(uint32_t type);
bool monarray(uint32_t type);
bool monchararray(uint32_t type);
bool monregister(int storage);
char monletter(const MonitorEntry *m);
