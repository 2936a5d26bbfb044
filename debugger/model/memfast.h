// The fast path of target memory: n lookups of the block last used, in one
// step (the simulator has its own for its fetch and data, sim/simhost.h). The stamps and the use
// counter end as if each byte had been looked up on its own.
#pragma once
#include "model/target.h"

// The engine's byte checks matter only while the check flag is set and a
// break exists: without one each check would answer nothing, so the word
// paths need not go byte by byte.
inline bool memchecked(void) { return simchecked(); }

inline MemBlock *memlasthit(uint32_t addr, int n, MemBlock *b = memimage.last) {
  if (!b || b->addr != (addr & ~(uint32_t)(MEMBLOCKSIZE - 1))) return nullptr;
  uint16_t count = memimage.usecount;
  b->stamp = (int16_t)(uint16_t)(count + n - 1);
  memimage.usecount = (uint16_t)(count + n);
  return b;
}

// The block a fetch went through, for the next fetch.
inline void fetchfound(uint32_t addr) {
  MemBlock *b = memimage.last;
  if (b && b->addr == (addr & ~(uint32_t)(MEMBLOCKSIZE - 1)) && memimage.fetchlast != b) {
    // The entry left behind keeps the stamps the fast path gave it.
    if (MemBlock *was = memimage.fetchlast) memimage.stamps[was - memimage.cache] = was->stamp;
    memimage.fetchlast = b;
  }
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
