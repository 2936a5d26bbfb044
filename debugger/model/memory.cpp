// Target memory: 512-byte blocks in a temporary image file, a few of them
// cached in host memory. Every access of the simulator comes through here, so
// a block is found through the last hit or a chain by block number; the chains
// only speed up the lookups and never change which entry is used or evicted.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "command/engine.h"
#include "command/messages.h"
#include "frame/frame.h"
#include "model/memfast.h"
#include "model/target.h"
#include "model/util.h"
#include "views/viewsvc.h"

MemImage memimage = {nullptr, 0, {}, 0, 0, -1, {}, nullptr, {}, {}, {}, {}, nullptr, 0};

static inline unsigned cachebucket(uint32_t blockaddr) { return (blockaddr >> 9) & 1023; }
static inline unsigned rowbucket(uint32_t blockaddr) { return (blockaddr >> 9) & 4095; }

static void clearcache(void) {
  for (int i = 0; i < memimage.ncache; i++) memimage.cache[i].state = 0;
  memset(memimage.cachehead, 0xFF, sizeof memimage.cachehead);
  memimage.last = memimage.fetchlast = nullptr;
}

static void cleartable(void) {
  memimage.count = 0;
  memset(memimage.rowhead, 0xFF, sizeof memimage.rowhead);
}

void memcacheinit(int count) {
  memcachefree();
  if (count < 1) count = 1;
  if (count > MEMMAXBLOCKS) count = MEMMAXBLOCKS;
  memimage.cache = (MemBlock *)calloc((size_t)count, sizeof(MemBlock));
  memimage.ncache = memimage.cache ? count : 0;
  clearcache();
  cleartable();
}

void memcachefree(void) {
  free(memimage.cache);
  memimage.cache = nullptr;
  memimage.ncache = 0;
  memimage.last = memimage.fetchlast = nullptr;
}

void memfileopen(void) {
  clearcache();
  cleartable();
  if (memimage.fd >= 0) memfileclose();
  std::string dir;
  for (char **env = environ; env && *env; env++)
    if (strncmp(*env, "TEMP=", 5) == 0) {
      dir = *env + 5;
      for (char &c : dir)
        if (c == '\\') c = '/';   // a Windows-style TEMP value names the same folder
      if (!dir.empty() && dir.back() != '/') dir += '/';
      break;
    }
  memimage.path = dir + GetProcessIdText() + ".tev";
  memimage.fd = open(memimage.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (memimage.fd < 0) puterr("can't open: ", memimage.path.c_str(), "\n", nullptr);
}

void memfileclose(void) {
  if (memimage.fd < 0) return;
  close(memimage.fd);
  memimage.fd = -1;
  unlink(memimage.path.c_str());
}

void memreset(void) {
  clearcache();
  cleartable();
}

static void unhashentry(MemBlock *b) {
  int idx = (int)(b - memimage.cache);
  int16_t *link = &memimage.cachehead[cachebucket(b->addr)];
  while (*link >= 0 && *link != idx) link = &memimage.cachenext[*link];
  if (*link == idx) *link = memimage.cachenext[idx];
}

static MemBlock *cachedentry(uint32_t blockaddr) {
  for (int i = memimage.cachehead[cachebucket(blockaddr)]; i >= 0; i = memimage.cachenext[i])
    if (memimage.cache[i].addr == blockaddr) return &memimage.cache[i];
  return nullptr;
}

static int tablerow(uint32_t blockaddr) {
  for (int i = memimage.rowhead[rowbucket(blockaddr)]; i >= 0; i = memimage.rownext[i])
    if (memimage.table[i] == blockaddr) return i;
  return -1;
}

// Whether a positioned read or write failed where placing the file offset
// would have (no file, or no such offset): that is reported as a seek error.
static bool placefailed(int err) {
  return err == EBADF || err == EINVAL || err == ENXIO || err == EOVERFLOW || err == ESPIPE;
}

// The entry to reuse: the first free one, else the one with the smallest
// stamp read as signed against a minimum that starts at the use counter; a
// dirty one is written back first.
static MemBlock *memvictim(void) {
  MemBlock *cache = memimage.cache;
  MemBlock *choice = nullptr;
  for (int i = 0; i < memimage.ncache; i++)
    if (cache[i].state == 0) return &cache[i];
  int min = memimage.usecount;
  for (int i = 0; i < memimage.ncache; i++)
    if (cache[i].stamp < min) {
      min = cache[i].stamp;
      choice = &cache[i];
    }
  if (!choice) choice = &cache[0];
  if (choice->state & 2) {
    // One call places and writes the block.
    ssize_t put = pwrite(memimage.fd, choice->data, MEMBLOCKSIZE, (off_t)choice->fileoff);
    if (put < 0 && placefailed(errno)) puterr(GetErrorText(MSG_SEEK_ERROR), " write", nullptr);
    if (put != MEMBLOCKSIZE) putmsg(GetErrorText(MSG_MEMORY_FILE_OVERFLOW), " bloc", nullptr);
  }
  unhashentry(choice);
  if (memimage.last == choice) memimage.last = nullptr;
  if (memimage.fetchlast == choice) memimage.fetchlast = nullptr;
  return choice;
}

static inline MemBlock *stamped(MemBlock *b) {
  b->stamp = (int16_t)memimage.usecount++;
  memimage.last = b;
  return b;
}

static MemBlock *lookup(uint32_t addr, bool create) {
  uint32_t blockaddr = addr & ~(uint32_t)(MEMBLOCKSIZE - 1);
  if (!memimage.ncache) return nullptr;
  MemBlock *b = cachedentry(blockaddr);
  if (b) return stamped(b);
  int row = tablerow(blockaddr);
  if (row < 0) {
    if (!create) return nullptr;
    if (memimage.count >= MEMMAXBLOCKS) {
      memimage.overflows++;
      puterr(GetErrorText(MSG_MEMORY_FILE_OVERFLOW), nullptr);
      return nullptr;
    }
  }
  b = memvictim();
  if (row < 0) {
    row = memimage.count++;
    memimage.table[row] = blockaddr;
    unsigned rb = rowbucket(blockaddr);
    memimage.rownext[row] = memimage.rowhead[rb];
    memimage.rowhead[rb] = (int16_t)row;
    memset(b->data, 0, MEMBLOCKSIZE);
    b->state = 3;
  } else {
    off_t off = (off_t)row * MEMBLOCKSIZE;
    ssize_t got = pread(memimage.fd, b->data, MEMBLOCKSIZE, off);
    if (got < 0 && placefailed(errno)) puterr(GetErrorText(MSG_SEEK_ERROR), " read", nullptr);
    if (got < MEMBLOCKSIZE) {
      puterr(GetErrorText(MSG_READ_ERROR), " bloc", nullptr);
      // What was not read must not show the previous block's bytes.
      if (got < 0) got = 0;
      memset(b->data + got, 0, (size_t)(MEMBLOCKSIZE - got));
    }
    b->state = 1;
  }
  b->addr = blockaddr;
  b->fileoff = (uint32_t)row * MEMBLOCKSIZE;
  int idx = (int)(b - memimage.cache);
  unsigned cb = cachebucket(blockaddr);
  memimage.cachenext[idx] = memimage.cachehead[cb];
  memimage.cachehead[cb] = (int16_t)idx;
  return stamped(b);
}


// n - 1 further lookups of an entry just found: the stamps and the counter end
// as if each byte had been looked up on its own.
static inline void restamp(MemBlock *b, int more) {
  memimage.usecount = (uint16_t)(memimage.usecount + more);
  b->stamp = (int16_t)(uint16_t)(memimage.usecount - 1);
}

// n lookups of the block of addr: null when reading a block never written.
static inline MemBlock *lookupn(uint32_t addr, int n, bool create) {
  MemBlock *b = memlasthit(addr, n);
  if (b) return b;
  b = lookup(addr, create);
  if (b && n > 1) restamp(b, n - 1);
  return b;
}

MemBlock *memblock(uint32_t addr) { return lookupn(addr, 1, true); }
MemBlock *memfind(uint32_t addr) { return lookupn(addr, 1, false); }

uint8_t getbyte(uint32_t addr) {
  if (engstate.fetchskip)
    engstate.fetchskip = 0;
  else if (memchecked())
    brkcheck(addr, 1);
  MemBlock *b = lookupn(addr, 1, false);
  return b ? b->data[addr & (MEMBLOCKSIZE - 1)] : 0;
}

int putbyte(uint32_t addr, uint8_t value) {
  MemBlock *b = lookupn(addr, 1, true);
  if (!b) return 0;
  b->data[addr & (MEMBLOCKSIZE - 1)] = value;
  b->state = 3;
  if (memchecked()) brkcheck(addr, 2);
  return 1;
}

uint16_t getword(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 2) {
    engstate.fetchskip = 0;
    MemBlock *b = lookupn(addr, 2, false);
    if (!b) return 0;
    return (uint16_t)(b->data[off] << 8 | b->data[off + 1]);
  }
  uint16_t hi = getbyte(addr);
  return (uint16_t)(hi << 8 | getbyte(addr + 1));
}

void putword(uint32_t addr, uint16_t value) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 2) {
    MemBlock *b = lookupn(addr, 2, true);
    if (!b) return;
    b->data[off] = (uint8_t)(value >> 8);
    b->data[off + 1] = (uint8_t)value;
    b->state = 3;
    return;
  }
  if (putbyte(addr, (uint8_t)(value >> 8))) putbyte(addr + 1, (uint8_t)value);
}

uint32_t getlong(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 4) {
    engstate.fetchskip = 0;
    MemBlock *b = lookupn(addr, 4, false);
    if (!b) return 0;
    const uint8_t *d = b->data + off;
    return (uint32_t)d[0] << 24 | (uint32_t)d[1] << 16 | (uint32_t)d[2] << 8 | d[3];
  }
  uint32_t hi = getword(addr);
  return hi << 16 | getword(addr + 2);
}

void putlong(uint32_t addr, uint32_t value) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 4) {
    MemBlock *b = lookupn(addr, 4, true);
    if (!b) return;
    uint8_t *d = b->data + off;
    d[0] = (uint8_t)(value >> 24);
    d[1] = (uint8_t)(value >> 16);
    d[2] = (uint8_t)(value >> 8);
    d[3] = (uint8_t)value;
    b->state = 3;
    return;
  }
  putword(addr, (uint16_t)(value >> 16));
  putword(addr + 2, (uint16_t)value);
}

uint32_t getint(uint32_t addr) { return getlong(addr); }
void putint(uint32_t addr, uint32_t value) { putlong(addr, value); }

void getbytes(void *buf, uint32_t addr, uint32_t count) {
  uint8_t *p = (uint8_t *)buf;
  for (uint32_t i = 0; i < count; i++) p[i] = getbyte(addr + i);
}

void putbytes(uint32_t addr, const void *buf, uint32_t count) {
  const uint8_t *p = (const uint8_t *)buf;
  for (uint32_t i = 0; i < count; i++)
    if (!putbyte(addr + i, p[i])) return;   // the image is full: reported once
}
