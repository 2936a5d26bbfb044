// The simulated target: big-endian memory in 512-byte blocks cached over a
// temporary image file, and the register banks of both cores.
#pragma once
#include <cstdint>
#include <string>

#include "sim/simhost.h"

enum { MEMMAXBLOCKS = 2048, MEMCACHEDEFAULT = 124 };

struct MemImage {
  MemBlock *cache;
  int ncache;
  uint32_t table[MEMMAXBLOCKS];   // block addresses in order of creation
  int16_t count;                  // used rows of table
  uint16_t &usecount;             // incremented on every lookup (simmem.usecount)
  int fd;                         // the image file, or -1
  std::string path;                // unused: the image file has no name once open
  // Indexes that find a block without scanning (beside simmem's blocks of
  // the last lookup and the last fetch): chains of cache entries by block
  // number, linked both ways so that an evicted entry leaves its chain at
  // once, and chains of table rows.
  int16_t cachehead[1024];
  int16_t cachenext[MEMMAXBLOCKS];
  int16_t cacheprev[MEMMAXBLOCKS];   // -1 at the head of a chain
  int16_t rowhead[4096];
  int16_t rownext[MEMMAXBLOCKS];
  int overflows;                  // blocks refused because the image was full
  // The image file mapped whole (MEMMAXBLOCKS blocks), or null: a block
  // then moves between the cache and the file without a system call.
  uint8_t *map;
  uint8_t *own;                   // the entries' own data while it is not mapped
  int nused;                      // entries in use: they are taken in table order
  // The choice of a victim: each entry's stamp and index as one number
  // (stamp x 65536 + index), so that the smallest is the entry to reuse and
  // the first of equal stamps; those beyond the cache, and simmem's fetchlast
  // and the blocks of its datamap and codemap (whose stamps the hits move),
  // hold the largest.
  alignas(64) int32_t keys[MEMMAXBLOCKS];
  int trusted;                    // a run: the file is the simulator's alone
  // While a load gathers them (1, 2 after a refusal), the refused blocks are
  // not reported one by one: the first and last address refused are, once.
  int gathering;
  uint32_t refusedfrom, refusedto;
};
extern MemImage memimage;

// Sets simmem.watch from the engine's break check and breaks, the memory
// hooks and the data-event match: whatever changes one of them calls it, or
// the simulator's inline accesses would not see the change.
void watchchanged(void);
void memcacheinit(int count);   // allocates the cache (clamped to 1..2048)
void memcachefree(void);
void memfileopen(void);
void memfileclose(void);
void memreset(void);            // every entry free, no blocks: memory reads 0
// While a run is on, nothing but the simulator touches the image file, so a
// block read from the mapping need not look at the file's size first; the
// end of the run looks once (and a truncation meanwhile reads as zeros).
void memtrust(int on);
// The entry of the block holding addr, created when absent; null when the
// image is full (reported as "memory file overflow").
MemBlock *memblock(uint32_t addr);
// A load reports a full image once, with the range that did not fit, instead
// of once for each block refused.
void memgatherbegin(void);
void memgatherend(void);
// The entry of an existing block, or null when the block was never written.
MemBlock *memfind(uint32_t addr);

uint8_t getbyte(uint32_t addr);
int putbyte(uint32_t addr, uint8_t value);   // 0 when the write was refused
uint16_t getword(uint32_t addr);
void putword(uint32_t addr, uint16_t value);
uint32_t getlong(uint32_t addr);
void putlong(uint32_t addr, uint32_t value);
uint32_t getint(uint32_t addr);
void putint(uint32_t addr, uint32_t value);
void getbytes(void *buf, uint32_t addr, uint32_t count);
void putbytes(uint32_t addr, const void *buf, uint32_t count);

enum { REGBLOCKSIZE = NREGS * 4 };

struct TargetState {
  uint32_t regs[2][NREGS];   // the RegisterSet of core 0 and of core 1
  // Values of the counter symbols ".time", ".xtime", ".nbins", ".btime" and
  // ".system", or null while the symbol is not defined.
  uint32_t *time, *xtime, *nbins, *btime, *system;
  uint32_t vlebound;
  uint32_t corefeat;     // second-core features (one bit per view or service)
  uint32_t *pendints;    // the pending-interrupt words, once the engine started
};
extern TargetState tgtstate;

uint32_t getreg(int num);
void setreg(int num, uint32_t value);
void writereg(int num, uint32_t value);
uint32_t getpc(void);
void setpc(uint32_t value);
uint32_t corepc(int core);
int regnum(const char *name);
const char *regname(int num);
char *reglist(void);   // the caller frees it with free()
int regsize(int num);
int namedregsize(const char *name);
int regblocksize(void);
void storeregs(uint32_t *block);
void loadregs(const uint32_t *block);
uint32_t savedreg(const uint32_t *block, int num);
uint32_t savedpc(const uint32_t *block);
void resetregs(void);
int regdump(char *buf);   // buf holds 512 bytes

// Called whenever an engine symbol is defined or removed: ".vle" sets the VLE
// boundary.
void setvlebound(const char *name, int defined, uint32_t value);

// The VLE boundary after a load: "__vle__" when the program defines it, else 0
// (all code VLE). With 0, only the boundary is cleared (start-up).
void vlesetup(int flag);
