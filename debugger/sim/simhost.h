// What the simulator asks of the program that hosts it: the register bank it
// runs on, the cycle counter, target memory, the names shown for addresses
// and the illegal-instruction hook. The simulator defines simhost as a host
// without memory (simhost.cpp); the program fills in its own at start.
// Instruction fetch and data access read and write the blocks of
// the host's memory cache that the last fetch and the recent accesses found in
// place; only a miss, or an access that something watches, calls back.
#pragma once
#include <cstdint>
#include <cstring>

// Registers: numbers 1..37 are r0..r31, lr, ctr, cr, xer, pc; adding 0x80
// selects core 1's bank.
enum { NREGS = 37, REG_LR = 33, REG_CTR = 34, REG_CR = 35, REG_XER = 36, REG_PC = 37, REG_CORE1 = 0x80 };

enum { MEMBLOCKSIZE = 512 };

// One entry of the host's memory cache. Its 512 data bytes lie in the image
// file's mapping at the block's offset while the file is mapped (written back
// as they are written), else in a buffer of the entry's own that reads and
// writes of the file fill and empty.
struct alignas(32) MemBlock {
  uint32_t addr;      // target address of the first byte, a multiple of 512
  uint32_t fileoff;   // offset in the image file (block index x 512)
  uint8_t state;      // 0 free, 1 clean, 3 new or written (bit value 2 = dirty)
  int16_t stamp;      // use counter at the last lookup
  uint8_t *data;      // MEMBLOCKSIZE bytes
};

// Target memory's state that every fetch and data access reads, in one
// record of the simulator's: the host's memory cache keeps the blocks of the
// last fetch and of its last lookup here, counts its lookups here, and keeps
// watch up to date whenever something comes to watch accesses or stops.
enum {
  SIMWATCH_BREAKS = 1,   // the break check is on and a break exists: fetch and data go byte by byte
  SIMWATCH_DATA = 2,     // memory hooks or the data-event match see every data access
  // Added by the host to SIMWATCH_DATA alone: only a data access that
  // begins in [spanlow, spanlow + spansize) calls back then.
  SIMWATCH_SPAN = 4,
};
enum { SIMDATASETS = 8, SIMDATAWAYS = 2 * SIMDATASETS, SIMCODEWAYS = 4 };
struct SimMem {
  MemBlock *fetchlast;   // the block of the last fetch, or null
  // The blocks of the last fetches, the latest first (fetchlast, when it is
  // not null), nulls last: a loop that spans a few code
  // blocks goes from one to another in place however its data falls in
  // datamap's sets, which only data lookups change.
  MemBlock *codemap[SIMCODEWAYS];
  // The blocks of the host's last lookups, two ways to a set chosen by
  // block number (simdataset): a program's stack, its data and its
  // constants stay found while it goes from one to another, even when two
  // of them fall in one set. The set's first way holds its latest block,
  // the second the one before. Each is null or holds its set.
  MemBlock *datamap[SIMDATAWAYS];
  // Every byte looked up advances the use counter and stamps its block with
  // it (the cache evicts the smallest stamp): a hit on fetchlast or a block
  // of datamap or codemap does that here.
  uint16_t usecount;
  uint8_t fetchskip;     // cleared by an access that does not go byte by byte
  uint8_t watch;         // SIMWATCH_* bits; while one is set the accesses it names call back
  uint32_t spanlow, spansize;   // with SIMWATCH_SPAN
};
extern SimMem simmem;

__attribute__((always_inline)) inline unsigned simdataset(uint32_t addr) { return (addr / MEMBLOCKSIZE) & (SIMDATASETS - 1); }
// The ways of datamap that may hold addr: the latest block of its set, and
// the one before.
__attribute__((always_inline)) inline MemBlock *&simdatablock(uint32_t addr) { return simmem.datamap[2 * simdataset(addr)]; }
__attribute__((always_inline)) inline MemBlock *&simdataolder(uint32_t addr) { return simmem.datamap[2 * simdataset(addr) + 1]; }
// The block of datamap that holds addr, or null.
__attribute__((always_inline)) inline MemBlock *simdatafind(uint32_t addr) {
  const uint32_t base = addr & ~(uint32_t)(MEMBLOCKSIZE - 1);
  MemBlock *const *const set = &simmem.datamap[2 * simdataset(addr)];
  if (set[0] && set[0]->addr == base) return set[0];
  if (set[1] && set[1]->addr == base) return set[1];
  return nullptr;
}

// Target memory's blocks by block number, direct mapped, for the host code
// to reach a plain block that datamap does not hold without leaving: each
// entry the block's address and its 512 bytes in the host's mapping of the
// image, which hold the block for as long as the image stays mapped. The
// host fills it as it finds blocks there and empties it whenever blocks
// move. A block reached so is not stamped: what the host's cache evicts no
// longer matters once every block has its place in the mapping.
// An empty entry's tag is the address of a block that maps to another
// entry, so that an address's distance from its entry's tag is below 512
// exactly when the entry holds its block (one subtraction and one compare,
// which also tell whether an access ends inside the block). storetag is the
// tag while the block holds no kept decodes, else the empty one: a store
// there must leave the direct way (simcodebits).
struct SimPlainBlock {
  uint32_t tag, storetag;
  uint8_t *data;
};
enum { SIMPLAINBLOCKS = 4096 };
extern SimPlainBlock simplainmap[SIMPLAINBLOCKS];
__attribute__((always_inline)) inline SimPlainBlock &simplainof(uint32_t addr) {
  return simplainmap[(addr / MEMBLOCKSIZE) & (SIMPLAINBLOCKS - 1)];
}
// The tag of an empty entry of the block addr.
constexpr uint32_t simplainnone(uint32_t addr) { return addr + MEMBLOCKSIZE; }
// Every entry emptied (as the simulator begins, too).
void simplainforget(void);
// The block at addr (a multiple of 512) with its bytes at data enters the map.
void simplainput(uint32_t addr, uint8_t *data);

struct SimHost {
  uint32_t *regs;               // core 0's bank, register n at regs[n - 1]
  uint32_t *const *time;        // the cycle counter, null while there is none
  const uint32_t *vlebound;     // code from here on is VLE
  int32_t *hitnum;              // the break hit, cleared before each instruction

  // Misses: the fetch (which remembers its block for the next one) and the
  // data accesses with everything that watches them.
  uint32_t (*fetchlong)(uint32_t addr);
  uint16_t (*fetchword)(uint32_t addr);
  uint8_t (*readbyte)(uint32_t addr);
  uint16_t (*readword)(uint32_t addr);
  uint32_t (*readlong)(uint32_t addr);
  void (*writebyte)(uint32_t addr, uint8_t value);
  void (*writeword)(uint32_t addr, uint16_t value);
  void (*writelong)(uint32_t addr, uint32_t value);

  // Operand texts: the name for an address or number (null for none), and
  // the small-data base that r2 displacements count from (false for none).
  const char *(*symname)(uint32_t value);
  bool (*sdatabase)(uint32_t *value);
};
extern SimHost simhost;

// Code pages: the simulator keeps its decodes of executed instructions per
// 512-byte block of code (fastexec.h). A bit per block tells which blocks
// have kept decodes; a write there drops the decodes it touches, so that the
// next execution decodes what was written. Every writer of target memory
// calls simcodewrite: the simulator's own stores and the host's writers.
extern uint64_t simcodebits[1u << 17];
void simcodewritten(uint32_t addr, uint32_t n);
// Whether the block of addr has kept decodes.
__attribute__((always_inline)) inline bool simcodeblock(uint32_t addr) {
  return simcodebits[addr >> 15] >> ((addr >> 9) & 63) & 1;
}
__attribute__((always_inline)) inline void simcodewrite(uint32_t addr, uint32_t n) {
  if (__builtin_expect(simcodeblock(addr), 0) || __builtin_expect(simcodeblock(addr + n - 1), 0))
    simcodewritten(addr, n);
}

// The break check needs the fetch and the accesses byte by byte.
__attribute__((always_inline)) inline bool simchecked(void) { return simmem.watch & SIMWATCH_BREAKS; }
// Nothing sees a data access at addr but memory.
__attribute__((always_inline)) inline bool simplaindata(uint32_t addr) {
  const uint8_t watch = simmem.watch;
  return !watch || (watch == (SIMWATCH_DATA | SIMWATCH_SPAN) && addr - simmem.spanlow >= simmem.spansize);
}

// n byte lookups of the block b when it holds addr: the use counter and the
// block's stamp end as the host's lookups would leave them.
__attribute__((always_inline)) inline MemBlock *simhit(MemBlock *b, uint32_t addr, unsigned n) {
  if (!b || b->addr != (addr & ~(uint32_t)(MEMBLOCKSIZE - 1))) return nullptr;
  uint16_t count = simmem.usecount;
  b->stamp = (int16_t)(uint16_t)(count + n - 1);
  simmem.usecount = (uint16_t)(count + n);
  return b;
}

__attribute__((always_inline)) inline uint32_t simbe32(const uint8_t *d) {
  uint32_t w;
  memcpy(&w, d, 4);
  return __builtin_bswap32(w);
}
__attribute__((always_inline)) inline uint16_t simbe16(const uint8_t *d) { return (uint16_t)(d[0] << 8 | d[1]); }
__attribute__((always_inline)) inline void simputbe32(uint8_t *d, uint32_t v) {
  v = __builtin_bswap32(v);
  memcpy(d, &v, 4);
}

// b, a block the host's fetch went to, becomes fetchlast and the first of
// codemap: found there, it trades places with the first; else the ways move
// down one for it and the last leaves. Answers the block that left codemap,
// or null: the host gives that one its place among the victims back unless
// it is still hot.
inline MemBlock *simcodekeep(MemBlock *b) {
  MemBlock **const map = simmem.codemap;
  simmem.fetchlast = b;
  for (unsigned i = 0; i < SIMCODEWAYS; i++)
    if (map[i] == b) {
      map[i] = map[0], map[0] = b;
      return nullptr;
    }
  MemBlock *const out = map[SIMCODEWAYS - 1];
  for (unsigned i = SIMCODEWAYS - 1; i; i--) map[i] = map[i - 1];
  map[0] = b;
  return out;
}
// A fetch outside the block of the last fetch whose block is in codemap:
// that block becomes the fetch's in place, as the host's fetch would make
// it, and trades places with codemap's first (the block of the last fetch,
// which stays near the front so that a loop over two blocks keeps both);
// the blocks that the hits stamp stay the same, so the host has nothing to
// note. Answers the block, or null when the host must fetch.
__attribute__((always_inline)) inline MemBlock *simfetchswitch(uint32_t addr) {
  const uint32_t base = addr & ~(uint32_t)(MEMBLOCKSIZE - 1);
  MemBlock **const map = simmem.codemap;
  // The first is the block of the last fetch unless the host dropped that.
#pragma GCC unroll 8
  for (unsigned k = 1; k <= SIMCODEWAYS; k++) {
    const unsigned i = k % SIMCODEWAYS;
    MemBlock *const b = map[i];
    if (b && b->addr == base) {
      map[i] = map[0], map[0] = b;
      simmem.fetchlast = b;
      return b;
    }
  }
  return nullptr;
}
// The block a fetch at addr finds without the host, or null.
__attribute__((always_inline)) inline MemBlock *simfetchblock(uint32_t addr) {
  MemBlock *const b = simmem.fetchlast;
  if (b && b->addr == (addr & ~(uint32_t)(MEMBLOCKSIZE - 1))) return b;
  return simfetchswitch(addr);
}

// The instruction fetch: a word or halfword from the block of the last fetch
// or of codemap (simfetchswitch), else from the host (which keeps the block
// it found for the next fetch).
inline uint32_t simfetchlong(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (off <= MEMBLOCKSIZE - 4 && !simchecked())
    if (MemBlock *b = simhit(simfetchblock(addr), addr, 4)) {
      simmem.fetchskip = 0;
      return simbe32(b->data + off);
    }
  return simhost.fetchlong(addr);
}

inline uint16_t simfetchword(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (off <= MEMBLOCKSIZE - 2 && !simchecked())
    if (MemBlock *b = simhit(simfetchblock(addr), addr, 2)) {
      simmem.fetchskip = 0;
      return simbe16(b->data + off);
    }
  return simhost.fetchword(addr);
}

// simplaindata as one test, for a run to keep in registers: addr is plain
// when (uint32_t)(addr - low) >= size (size 2^32 for none).
struct SimPlain {
  uint32_t low;
  uint64_t size;
  bool plain(uint32_t addr) const { return (uint32_t)(addr - low) >= size; }
  // Whether every address is watched: no access runs in place then. Else
  // an access is judged by its address alone (plain), one compare.
  bool all() const { return size > UINT32_MAX; }
};
inline SimPlain simplainrange(void) {
  const uint8_t watch = simmem.watch;
  if (!watch) return {0, 0};
  if (watch == (SIMWATCH_DATA | SIMWATCH_SPAN)) return {simmem.spanlow, simmem.spansize};
  return {0, (uint64_t)1 << 32};
}

// The data accesses of executed instructions: from a block of a recent
// access while nothing watches them, else through the host's hooked access.
__attribute__((always_inline)) inline uint32_t simreadlong(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (off <= MEMBLOCKSIZE - 4 && simplaindata(addr))
    if (MemBlock *b = simhit(simdatafind(addr), addr, 4)) {
      simmem.fetchskip = 0;
      return simbe32(b->data + off);
    }
  return simhost.readlong(addr);
}

__attribute__((always_inline)) inline uint16_t simreadword(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (off <= MEMBLOCKSIZE - 2 && simplaindata(addr))
    if (MemBlock *b = simhit(simdatafind(addr), addr, 2)) {
      simmem.fetchskip = 0;
      return simbe16(b->data + off);
    }
  return simhost.readword(addr);
}

__attribute__((always_inline)) inline uint8_t simreadbyte(uint32_t addr) {
  if (simplaindata(addr))
    if (MemBlock *b = simhit(simdatafind(addr), addr, 1)) {
      simmem.fetchskip = 0;
      return b->data[addr & (MEMBLOCKSIZE - 1)];
    }
  return simhost.readbyte(addr);
}

__attribute__((always_inline)) inline void simwritelong(uint32_t addr, uint32_t v) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (off <= MEMBLOCKSIZE - 4 && simplaindata(addr))
    if (MemBlock *b = simhit(simdatafind(addr), addr, 4)) {
      simputbe32(b->data + off, v);
      b->state = 3;
      simcodewrite(addr, 4);
      return;
    }
  simhost.writelong(addr, v);
  simcodewrite(addr, 4);
}

__attribute__((always_inline)) inline void simwriteword(uint32_t addr, uint16_t v) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (off <= MEMBLOCKSIZE - 2 && simplaindata(addr))
    if (MemBlock *b = simhit(simdatafind(addr), addr, 2)) {
      b->data[off] = (uint8_t)(v >> 8), b->data[off + 1] = (uint8_t)v;
      b->state = 3;
      simcodewrite(addr, 2);
      return;
    }
  simhost.writeword(addr, v);
  simcodewrite(addr, 2);
}

__attribute__((always_inline)) inline void simwritebyte(uint32_t addr, uint8_t v) {
  if (simplaindata(addr))
    if (MemBlock *b = simhit(simdatafind(addr), addr, 1)) {
      b->data[addr & (MEMBLOCKSIZE - 1)] = v;
      b->state = 3;
      simcodewrite(addr, 1);
      return;
    }
  simhost.writebyte(addr, v);
  simcodewrite(addr, 1);
}
