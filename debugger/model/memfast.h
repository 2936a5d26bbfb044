// The fast path of target memory, inline for the simulator's instruction
// fetch: n lookups of the block last used, in one step. The stamps and the use
// counter end as if each byte had been looked up on its own.
#pragma once
#include "command/engine.h"
#include "model/target.h"

// The engine's byte checks matter only while the check flag is set and a
// break exists: without one each check would answer nothing, so the word
// paths need not go byte by byte.
inline bool memchecked(void) { return engstate.checkon && engstate.brklist; }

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

// getlong, answered here when the word lies in the block of the last fetch
// and no break check is on.
inline uint32_t fetchlong(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 4)
    if (MemBlock *b = memlasthit(addr, 4, memimage.fetchlast)) {
      engstate.fetchskip = 0;
      const uint8_t *d = b->data + off;
      return (uint32_t)d[0] << 24 | (uint32_t)d[1] << 16 | (uint32_t)d[2] << 8 | d[3];
    }
  uint32_t v = getlong(addr);
  fetchfound(addr);
  return v;
}

// getword likewise.
inline uint16_t fetchword(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 2)
    if (MemBlock *b = memlasthit(addr, 2, memimage.fetchlast)) {
      engstate.fetchskip = 0;
      return (uint16_t)(b->data[off] << 8 | b->data[off + 1]);
    }
  uint16_t v = getword(addr);
  fetchfound(addr);
  return v;
}
