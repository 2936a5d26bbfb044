// The fast path of target memory: n lookups of a block recently used, in one
// step (the simulator has its own for its fetch and data, sim/simhost.h). The stamps and the use
// counter end as if each byte had been looked up on its own.
#pragma once
#include "model/target.h"
#include "model/targethost.h"

// The engine's byte checks matter only while the check flag is set and a
// break exists: without one each check would answer nothing, so the word
// paths need not go byte by byte.
inline bool memchecked(void) { return *targethost.checkon && *targethost.brklist; }

inline MemBlock *memlasthit(uint32_t addr, int n) {
  MemBlock *b = simdatafind(addr);
  if (!b) return nullptr;
  uint16_t count = simmem.usecount;
  b->stamp = (int16_t)(uint16_t)(count + n - 1);
  simmem.usecount = (uint16_t)(count + n);
  return b;
}

// The victim key of entry i: its stamp, read as signed, then its index.
inline int32_t memkey(int i) {
  return (int32_t)((uint32_t)(uint16_t)memimage.cache[i].stamp << 16 | (uint32_t)i);
}

// Whether the hits stamp b: it is simmem's fetchlast or in its datamap or
// codemap.
inline bool memishot(const MemBlock *b) {
  if (b == simmem.fetchlast || simdatablock(b->addr) == b || simdataolder(b->addr) == b) return true;
  for (const MemBlock *c : simmem.codemap)
    if (c == b) return true;
  return false;
}

// b has just become fetchlast or a block of datamap or codemap in place of
// was. While an entry is hot the hits stamp it without a look at its key, so
// its key is the largest and the choice of a victim reads its stamp itself;
// an entry that is hot no more gets its key back.
inline void memhot(MemBlock *b, MemBlock *was) {
  int32_t *keys = memimage.keys;
  if (was && was != b && !memishot(was)) {
    int i = (int)(was - memimage.cache);
    keys[i] = memkey(i);
  }
  if (b) keys[b - memimage.cache] = INT32_MAX;
}

// The block a fetch went through, for the next fetch.
inline void fetchfound(uint32_t addr) {
  MemBlock *b = simdatafind(addr);
  if (b && simmem.fetchlast != b) memhot(b, simcodekeep(b));
}

// An instruction fetch that missed the block of the last one: it keeps the
// block it went to (the hosts' fetch misses, sim/simhost.h).
inline uint32_t memfetchlong(uint32_t addr) {
  uint32_t v = getlong(addr);
  fetchfound(addr);
  return v;
}

inline uint16_t memfetchword(uint32_t addr) {
  uint16_t v = getword(addr);
  fetchfound(addr);
  return v;
}
