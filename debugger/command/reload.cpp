// Keeping events and monitors across a reload: the user events as location
// texts and the monitors as expression texts, re-created on the new program.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/events.h"
#include "command/messages.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/scopes.h"

// Carries events and monitors over a reload as text, since what they refer to belongs to the old
// program. keepevents and keepmonitors must run while the old lists still stand; remakeevents and
// remakemonitors then parse each text against the new program. An entry whose text no longer
// parses or evaluates is dropped without a message from here.
struct KeptEvent {
  uint8_t cls;
  uint8_t enabled;
  uint8_t kind;        // a data-access event comes back with its access kind
  uint32_t watch;
  uint32_t count;
  std::string text;    // location, then " {action}" and ';'
  uint8_t confined;    // the action came from a document
};

struct KeptMonitor {
  int on;
  char format;
  std::string text;
};

static std::vector<KeptEvent> keptevents;
static std::vector<KeptMonitor> keptmonitors;

void keepevents(void) {
  keptevents.clear();
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (!ev->user) continue;
    std::string text = eventlocation(ev, false);
    if (*ev->action) text += std::string(" {") + ev->action + "}";
    // An event at main with the action r is kept as "main {r};", the form the set functions read
    // on from after the location.
    text += ";";
    keptevents.push_back({ev->cls, ev->enabled, ev->kind, ev->watch, ev->count, text, ev->confined});
  }
}

void remakeevents(void) {
  // Saved and put back at the end, so that re-creating the events does not itself count as a
  // change.
  int changed = evstate.changed;
  evstate.remaking = 1;
  for (const KeptEvent &k : keptevents) {
    const char *text = k.text.c_str();
    // Lasts for this one event, through each continue as well, so the next event starts with its
    // own setting.
    ConfinedScope scope(k.confined);
    LocSpec loc;
    const char *after = parseloc(text, &loc);
    if (!loc.given) continue;
    // Only the low 16 bits of the count survive: 65537 comes back as 1.
    int count = (int)(uint16_t)k.count;
    if (locisline(&loc)) {
      setcodeevent(after, &loc, count, 1, (int)k.watch, k.enabled, 1);
      continue;
    }
    if (loc.absolute) {
      setabsevent(after, loc.addr, count, 1, (int)k.watch, k.enabled);
      continue;
    }
    // Neither a line nor an absolute address, so the text is evaluated from its start as an
    // expression, and the storage class of the result picks the kind of event.
    const char *cur = text;
    int error = 0;
    ValueNode *node = nodeeval(&cur, &error, k.cls == 'D' ? 0 : 1);
    if (!node || error) {
      if (node) nodefree(node);
      continue;
    }
    int storage = nodestorage(node);
    if (k.cls == 'D') {
      setdataevent(cur, node, count, k.kind, (int)k.watch, k.enabled);
    } else if (storage == 27) {
      // The name is copied before the node it is taken from is freed.
      std::string name = nodetext(node);
      nodefree(node);
      setsymevent(cur, name.c_str(), count, 1, (int)k.watch, k.enabled);
    } else if (storage == 18 || storage == 19) {
      setlabelevent(cur, node, count, 1, (int)k.watch, k.enabled);
    } else if (storage == 0) {
      nodefree(node);
    } else {
      setvalueevent(cur, node, count, 1, (int)k.watch, k.enabled);
    }
  }
  evstate.remaking = 0;
  evstate.changed = changed;
}

void keepmonitors(void) {
  keptmonitors.clear();
  // Entries numbered 0 are left out.
  for (MonitorEntry *m = monstate.list; m; m = m->next)
    if (m->number) keptmonitors.push_back({m->on, m->format, m->expr});
}

void remakemonitors(void) {
  for (const KeptMonitor &k : keptmonitors) {
    const char *cur = k.text.c_str();
    int error = 0;
    // A trial evaluation: only an expression that works in the new program becomes a monitor
    // again. The node is freed even when an error came with it.
    ValueNode *node = nodeeval(&cur, &error, 0);
    if (node) nodefree(node);
    if (!node || error) continue;
    if (MonitorEntry *m = addmonitor(k.text.c_str(), k.format)) m->on = k.on;
  }
  monupdate();
}
