// The event index of the run engine: gathered from the event list when it
// changed, asked at every instruction of a run.
#include "command/eventindex.h"

#include <cstring>

#include "command/lookups.h"
#include "model/program.h"
#include "sim/fastexec.h"

// Keeps the enabled events sorted by when they must be looked at, so that a run need not walk the
// whole list. buildeventindex asks unchanged() first and refills the lists only on a difference;
// buildtable then derives the hash table and slot bits from addrs and raises version. lookatevents
// compares that version with the one it last passed to simlooks.
EventIndex evindex;

void EventIndex::reset(void) {
  addrs.clear();
  queryall = turnchecks = false;
  lineevents.clear();
  dataevents.clear();
  // Two free places with a matching mask and shift keep eventat's probe valid before the first
  // build.
  table.assign(2, 1);
  mask = 1;
  shift = 31;
  memset(slots, 0, sizeof slots);
  version = 0;
  seen.clear();
  built = false;
  lookversion = 0;
  looking = false;
}

namespace {

void buildtable(void) {
  EventIndex &x = evindex;
  // Three addresses ask for 8 places, so bits is 3 and shift 29. Some places always stay free,
  // which ends a probe for an absent address.
  uint32_t bits = 1;
  while ((1u << bits) < 2 * x.addrs.size() + 2) bits++;
  x.table.assign((size_t)1 << bits, 1);
  x.mask = (1u << bits) - 1;
  x.shift = 32 - bits;
  x.version++;
  memset(x.slots, 0, sizeof x.slots);
  for (uint32_t a : x.addrs) {
    if (a & 1) continue;
    x.slots[eventslot(a) >> 6] |= 1ull << (eventslot(a) & 63);
    uint32_t i = eventhash(a);
    while (x.table[i] != 1 && x.table[i] != a) i = (i + 1) & x.mask;
    x.table[i] = a;
  }
}

// Whether the event list is still what the index was made of; records what
// it is now when not.
bool unchanged(void) {
  std::vector<EventIndex::Seen> &seen = evindex.seen;
  size_t i = 0;
  bool same = evindex.built;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next, i++) {
    EventIndex::Seen now = {ev, ev->address, ev->enabled, ev->kind, ev->cls};
    if (same && i < seen.size() && seen[i] == now) continue;
    same = false;
    // From the first difference on, the old tail is cut off and the list's present state is
    // recorded in its place.
    seen.resize(i);
    seen.push_back(now);
  }
  // If the list only got shorter, every comparison succeeds and the length alone shows the change.
  if (same && i == seen.size()) return true;
  seen.resize(i);
  evindex.built = true;
  return false;
}

}  // namespace

void buildeventindex(void) {
  if (unchanged()) return;
  EventIndex &x = evindex;
  x.addrs.clear();
  x.lineevents.clear();
  x.dataevents.clear();
  x.queryall = x.turnchecks = false;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (ev->enabled && ev->cls == 'D') x.dataevents.push_back(ev);
    if (!ev->enabled || ev->cls != 'C') continue;
    if (ev->kind == 'a' || ev->kind == 's') x.addrs.push_back(ev->address);
    // A label's address is asked of its node at each check, so the table cannot hold it.
    if (ev->kind == 'l') x.queryall = true;
    if (ev->kind == 'd') x.turnchecks = true;
    if (ev->kind == 't') x.lineevents.push_back(ev);
  }
  buildtable();
}

bool lineeventat(const LineRecord *stmt) {
  for (const EventRecord *ev : evindex.lineevents) {
    // A first line of 0 means any line.
    if (ev->first && (stmt->line1 < ev->first || stmt->line1 > ev->last)) continue;
    if (ev->func && ev->func != stmt->func) continue;
    return true;
  }
  return false;
}

void uncountarrival(uint32_t pc) {
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (!ev->enabled || ev->cls != 'C' || !ev->left) continue;
    uint32_t addr;
    if (ev->kind == 'a' || ev->kind == 's')
      addr = ev->address;
    else if (ev->kind == 'l')
      addr = nodeaddr((ValueNode *)ev->object);
    else
      continue;
    // An event with 3 left that the query took to 2 gets its 3 back; one at 0 has come due and was
    // skipped above.
    if (addr == pc) ev->left++;
  }
}

void lookatevents(void) {
  if (evindex.looking && evindex.lookversion == evindex.version) return;
  simlooks(evindex.addrs.data(), evindex.addrs.size());
  evindex.lookversion = evindex.version;
  evindex.looking = true;
}

void lookatnothing(void) {
  if (!evindex.looking) return;
  simlooks(nullptr, 0);
  evindex.looking = false;
}
