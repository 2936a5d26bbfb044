// The run engine's index of the events: which addresses an event may hit
// at, as a hash table and a bit per address slot, the events that the end
// of a turn or a stretch has to look at, and the simulator's look addresses
// taken from it while a run lasts.
#pragma once
#include <cstdint>
#include <vector>

#include "command/events.h"

struct LineRecord;

struct EventIndex {
  // The addresses the per-instruction event query can match ('a' and 's'
  // events); with a label event the query runs at every instruction.
  std::vector<uint32_t> addrs;
  bool queryall;
  // Value-change events: the check at the end of each turn has to look at
  // them whatever the PC.
  bool turnchecks;
  // Line events: they match at the end of a turn by the line reached.
  std::vector<const EventRecord *> lineevents;
  // The data events, for the span a stretch's accesses are tested against.
  std::vector<EventRecord *> dataevents;
  // The addresses again as an open-addressed hash table (linear probing, at
  // most half full), so that the question "may an event hit at this PC"
  // costs the same however many events there are and wherever they lie. An
  // odd address is never a PC: 1 marks a free place.
  std::vector<uint32_t> table;
  uint32_t mask, shift;
  // A bit per address slot (the address's bits 1 to 12): clear where no
  // event address falls, so that most instructions answer without the table.
  uint64_t slots[64];
  // Changes whenever the addresses are gathered anew.
  uint32_t version;
  // What the index was last made of: the run rebuilds at every turn, and
  // only a change of it costs more than one walk of the list.
  struct Seen {
    const EventRecord *ev;
    uint32_t address;
    uint8_t enabled, kind, cls;
    bool operator==(const Seen &) const = default;
  };
  std::vector<Seen> seen;
  bool built;
  // The simulator's look addresses: the index's version they came from.
  uint32_t lookversion;
  bool looking;

  EventIndex() { reset(); }
  void reset();
};
extern EventIndex evindex;

// Gathers the index anew when the event list changed since the last time.
void buildeventindex(void);

inline unsigned eventslot(uint32_t pc) { return (pc >> 1) & 4095; }
inline uint32_t eventhash(uint32_t pc) { return (pc * 0x9E3779B1u) >> evindex.shift; }

// Whether an 'a' or 's' event lies exactly at pc.
inline bool eventat(uint32_t pc) {
  unsigned slot = eventslot(pc);
  if (__builtin_expect(!(evindex.slots[slot >> 6] >> (slot & 63) & 1), 1)) return false;
  const uint32_t *table = evindex.table.data();
  for (uint32_t i = eventhash(pc);; i = (i + 1) & evindex.mask) {
    uint32_t a = table[i];
    if (a == pc) return true;
    if (a == 1) return false;
  }
}

// Whether the per-instruction event query may find something at pc.
inline bool mayhit(uint32_t pc) {
  if (evindex.queryall || evstate.dataevhit) return true;
  return eventat(pc);
}

// Whether a line event may match at the end of a turn at stmt (by its lines
// and function: the event check itself decides).
bool lineeventat(const LineRecord *stmt);

// The last turn's final arrival at pc was counted by the per-instruction
// query without firing: takes that count back for the end-of-turn check.
void uncountarrival(uint32_t pc);

// The simulator's look addresses follow the index while a run lasts.
void lookatevents(void);
void lookatnothing(void);
