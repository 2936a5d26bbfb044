// The text of a monitor, shared by the Monitors window and the line mode.
#include "command/montext.h"

#include <cstdlib>
#include <cstring>

#include "command/output.h"
#include "model/sink.h"
#include "model/target.h"
#include "model/values.h"

MonitorValue::~MonitorValue() {
  if (node) xfree(node);
}

bool monregister(int storage) {
  switch (storage) {
  case 4: case 5: case 7: case 15: case 22: case 23: case 24: return true;
  }
  return false;
}

bool monstructure(uint32_t type) {
  return !isderived(type) && (basecode(type) == DT_TC_STRUCT || basecode(type) == DT_TC_UNION);
}
bool monarray(uint32_t type) { return topstep(type) == 3; }
// An array of characters (base codes 8 to 10) one level down.
bool monchararray(uint32_t type) {
  // The mask removes the base code and the shift the outermost step, so whatever is left is a
  // further derivation: an array of pointers to characters fails here.
  return monarray(type) && ((type & 0xFFFFFF00u) << 2) == 0 && basecode(type) >= 8 && basecode(type) <= 10;
}
char monletter(const MonitorEntry *m) { return m->format == ' ' ? 0 : m->format; }

// Fills e by one of two paths: a monitor with a unit reads target memory at its address into
// e.cell and cannot fail, while the others evaluate their expression into e.node, which e's
// destructor frees.
void evalmonitor(MonitorEntry *m, MonitorValue &e, int fetch) {
  if (m->unit) {
    e.cell.text = m->expr;
    e.cell.storage = 0;
    if (m->unit == 'b') e.cell.type = DT_TC_UCHAR, e.cell.value.u = getbyte(m->addr);
    else if (m->unit == 'w') e.cell.type = DT_TC_USHORT, e.cell.value.u = getword(m->addr);
    else e.cell.type = DT_TC_ULONG, e.cell.value.u = getlong(m->addr);
    e.type = e.cell.type;
    m->error = 0;
    m->cls = 0;
    return;
  }
  const char *cursor = m->expr;
  e.node = xexpr(&cursor, &e.error, fetch);
  // The node is read even when e.error is set; monitortext needs its storage to recognise a
  // register variable.
  e.type = e.node->type;
  m->error = e.error;
  m->cls = e.node->storage;
}

std::string monitortext(MonitorEntry *m, MonitorValue &e, bool inlined) {
  ValueNode *node = e.node ? e.node : &e.cell;
  bool regvar = e.error == XE_NOTADDR && monregister(node->storage);
  std::string text;
  if (e.error && !regvar) {
    text = std::string(m->expr) + "   <not in scope>";
  } else if (regvar) {
    // A register variable of a function without a frame has no value: its
    // register holds something else. Its place follows for reference.
    text = std::string(m->expr) + "   <not in scope> (" +
           regvarname((int)node->address, (int)node->value2, basecode(node->type), node->storage) + ")";
  } else if (!inlined && (monstructure(e.type) || monarray(e.type)) && !(monletter(m) == 'S' && monchararray(e.type))) {
    // Not inlined, a structure or array gives its name alone; a character array under format 'S'
    // still goes on to show its value.
    text = m->expr;
  } else {
    char *buf = StartMonitorCapture();
    putmsg(m->expr, " = ", nullptr);
    putresult(node, monletter(m));
    // The captured text is copied before the capture stops.
    text = buf;
    StopMonitorCapture();
  }
  // On other errors m->text keeps its last text, while the caller still gets the "not in scope"
  // one.
  if (!e.error || regvar) {
    free(m->text);
    m->text = strdup(text.c_str());
  }
  return text;
}

std::string MonitorLine(MonitorEntry *m) {
  MonitorValue e;
  evalmonitor(m, e, 1);
  return monitortext(m, e, true);
}
