// Target memory: 512-byte blocks in a temporary image file, a few of them
// cached in host memory. Every access of the simulator comes through here, so
// a block is found through the last hit or a chain by block number; the chains
// only speed up the lookups and never change which entry is used or evicted.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "frame/frame.h"
#include "model/memfast.h"
#include "model/target.h"
#include "model/targethost.h"
#include "model/util.h"

MemImage memimage = {nullptr, 0, {}, 0, 0, -1, {}, nullptr, {}, {}, {}, {}, nullptr, 0, nullptr, nullptr, 0, {}, 0};

static const size_t MAPSIZE = (size_t)MEMMAXBLOCKS * MEMBLOCKSIZE;

static inline unsigned cachebucket(uint32_t blockaddr) { return (blockaddr >> 9) & 1023; }
static inline unsigned rowbucket(uint32_t blockaddr) { return (blockaddr >> 9) & 4095; }

static void clearcache(void) {
  for (int i = 0; i < memimage.ncache; i++) memimage.cache[i].state = 0;
  memset(memimage.cachehead, 0xFF, sizeof memimage.cachehead);
  memimage.last = memimage.fetchlast = nullptr;
  memimage.nused = 0;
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
  memimage.own = (uint8_t *)calloc((size_t)count, MEMBLOCKSIZE);
  if (!memimage.cache || !memimage.own) {
    memcachefree();
    return;
  }
  memimage.ncache = count;
  for (int i = 0; i < count; i++) memimage.cache[i].data = memimage.own + (size_t)i * MEMBLOCKSIZE;
  for (int16_t &s : memimage.stamps) s = INT16_MAX;
  clearcache();
  cleartable();
}

void memcachefree(void) {
  free(memimage.cache);
  free(memimage.own);
  memimage.cache = nullptr;
  memimage.own = nullptr;
  memimage.ncache = 0;
  memimage.last = memimage.fetchlast = nullptr;
}

// A truncation of the mapped file met by an access (the target's own, in the
// middle of an instruction): the file gets its length back, the access goes
// on over zeros, and the next block read reports it. An access that fails
// again at the same place is not ours to mend.
static struct sigaction oldbus;
static volatile sig_atomic_t truncated;
static void *volatile lastfault;

static void onbus(int sig, siginfo_t *info, void *context) {
  uint8_t *at = (uint8_t *)info->si_addr;
  if (memimage.map && at >= memimage.map && at < memimage.map + MAPSIZE && at != lastfault &&
      ftruncate(memimage.fd, (off_t)MAPSIZE) == 0) {
    lastfault = at;
    truncated = 1;
    return;
  }
  sigaction(SIGBUS, &oldbus, nullptr);
  (void)sig;
  (void)context;
}

// Maps the image file whole when it can be given its full length with the
// disk space reserved (a write through the mapping can then not fail); else
// the blocks go through reads and writes.
static void mapfile(void) {
  if (memimage.fd < 0 || posix_fallocate(memimage.fd, 0, (off_t)MAPSIZE) != 0) return;
  void *m = mmap(nullptr, MAPSIZE, PROT_READ | PROT_WRITE, MAP_SHARED, memimage.fd, 0);
  if (m == MAP_FAILED) return;
  memimage.map = (uint8_t *)m;
  static bool installed;
  if (!installed) {
    struct sigaction sa = {};
    sa.sa_sigaction = onbus;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    installed = sigaction(SIGBUS, &sa, &oldbus) == 0;
  }
}

// Back to the entries' own buffers, keeping what the cached blocks hold.
static void unmapfile(void) {
  if (!memimage.map) return;
  for (int i = 0; i < memimage.ncache; i++) {
    MemBlock &b = memimage.cache[i];
    uint8_t *own = memimage.own + (size_t)i * MEMBLOCKSIZE;
    if (b.state) memcpy(own, b.data, MEMBLOCKSIZE);
    b.data = own;
  }
  munmap(memimage.map, MAPSIZE);
  memimage.map = nullptr;
  lastfault = nullptr;
}

// Whether the file still holds the mapped blocks whole: the length it had
// back, and the short read reported, when not.
static bool filewhole(void) {
  struct stat st;
  bool whole = !truncated && fstat(memimage.fd, &st) == 0 && st.st_size >= (off_t)MAPSIZE;
  if (whole) return true;
  truncated = 0;
  if (ftruncate(memimage.fd, (off_t)MAPSIZE) != 0) unmapfile();
  return false;
}

void memtrust(int on) {
  memimage.trusted = on;
  if (!on && memimage.map && !filewhole()) targethost.error(GetErrorText(MSG_READ_ERROR), " bloc", nullptr);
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
  memimage.path = dir + std::to_string((int)getpid()) + ".tev";
  memimage.fd = open(memimage.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (memimage.fd < 0) targethost.error("can't open: ", memimage.path.c_str(), "\n", nullptr);
  mapfile();
}

void memfileclose(void) {
  if (memimage.fd < 0) return;
  unmapfile();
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

// The stamp copy of an entry that the fast paths may have stamped.
static inline void syncstamp(const MemBlock *b) {
  if (b) memimage.stamps[b - memimage.cache] = b->stamp;
}

// The index of the smallest stamp when it lies below limit, else 0: the
// first of equals, as a walk of the table keeping a running minimum that
// starts at limit finds it. The copies run on in groups of 16 (those beyond
// the cache hold the largest stamp), so both walks go a vector at a time:
// the minimum of all, then the first vector that holds it. Every miss of a
// large working set comes here, so the walks are written out in vector
// instructions rather than left to the compiler.
#if defined(__x86_64__) || defined(__SSE2__)
__attribute__((target("avx2"))) static int oldeststamp_avx2(const int16_t *stamps, int n, int limit) {
  int groups = (n + 15) / 16;
  const __m256i *v = (const __m256i *)stamps;
  __m256i m = _mm256_loadu_si256(v);
  for (int g = 1; g < groups; g++) m = _mm256_min_epi16(m, _mm256_loadu_si256(v + g));
  __m128i h = _mm_min_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
  // phminposuw finds the smallest unsigned lane: flip the sign bit for a signed one.
  __m128i bias = _mm_set1_epi16((int16_t)0x8000);
  int min = (int16_t)(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(h, bias))) ^ 0x8000);
  if (min >= limit) return 0;
  __m256i want = _mm256_set1_epi16((int16_t)min);
  for (int g = 0;; g++) {
    unsigned hit = (unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_loadu_si256(v + g), want));
    if (hit) return 16 * g + __builtin_ctz(hit) / 2;
  }
}

static int oldeststamp_sse2(const int16_t *stamps, int n, int limit) {
  int groups = (n + 7) / 8;
  const __m128i *v = (const __m128i *)stamps;
  __m128i m = _mm_loadu_si128(v);
  for (int g = 1; g < groups; g++) m = _mm_min_epi16(m, _mm_loadu_si128(v + g));
  m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0xB1));
  m = _mm_min_epi16(m, _mm_shufflelo_epi16(m, 0xB1));
  int min = (int16_t)_mm_cvtsi128_si32(m);
  if (min >= limit) return 0;
  __m128i want = _mm_set1_epi16((int16_t)min);
  for (int g = 0;; g++) {
    unsigned hit = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(v + g), want));
    if (hit) return 8 * g + __builtin_ctz(hit) / 2;
  }
}

static int oldeststamp(const int16_t *stamps, int n, int limit) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? oldeststamp_avx2(stamps, n, limit) : oldeststamp_sse2(stamps, n, limit);
}
#else
static int oldeststamp(const int16_t *stamps, int n, int limit) {
  int min = limit, at = 0;
  for (int i = 0; i < n; i++)
    if (stamps[i] < min) {
      min = stamps[i];
      at = i;
    }
  return at;
}
#endif

// The entry to reuse: the first free one, else the one with the smallest
// stamp read as signed against a minimum that starts at the use counter; a
// dirty one is written back first. Entries are only ever freed all together,
// so the free ones are those beyond the ones in use.
static MemBlock *memvictim(void) {
  if (memimage.nused < memimage.ncache) return &memimage.cache[memimage.nused++];
  syncstamp(memimage.last);
  syncstamp(memimage.fetchlast);
  MemBlock *choice = &memimage.cache[oldeststamp(memimage.stamps, memimage.ncache, memimage.usecount)];
  if ((choice->state & 2) && !memimage.map) {
    // One call places and writes the block.
    ssize_t put = pwrite(memimage.fd, choice->data, MEMBLOCKSIZE, (off_t)choice->fileoff);
    if (put < 0 && placefailed(errno)) targethost.error(GetErrorText(MSG_SEEK_ERROR), " write", nullptr);
    if (put != MEMBLOCKSIZE) targethost.message(GetErrorText(MSG_MEMORY_FILE_OVERFLOW), " bloc", nullptr);
  }
  unhashentry(choice);
  if (memimage.last == choice) memimage.last = nullptr;
  if (memimage.fetchlast == choice) memimage.fetchlast = nullptr;
  return choice;
}

static inline MemBlock *stamped(MemBlock *b) {
  b->stamp = (int16_t)memimage.usecount++;
  memimage.stamps[b - memimage.cache] = b->stamp;
  if (memimage.last != b) {
    syncstamp(memimage.last);
    memimage.last = b;
  }
  return b;
}

// A block not in the cache: an entry is reused for it. Apart from the hits,
// so that a hit does not pay for this one's registers.
static __attribute__((noinline)) MemBlock *lookupmiss(uint32_t blockaddr, bool create) {
  MemBlock *b;
  int row = tablerow(blockaddr);
  if (row < 0) {
    if (!create) return nullptr;
    if (memimage.count >= MEMMAXBLOCKS) {
      memimage.overflows++;
      targethost.error(GetErrorText(MSG_MEMORY_FILE_OVERFLOW), nullptr);
      return nullptr;
    }
  }
  b = memvictim();
  int idx = (int)(b - memimage.cache);
  bool fresh = row < 0;
  if (fresh) {
    row = memimage.count++;
    memimage.table[row] = blockaddr;
    unsigned rb = rowbucket(blockaddr);
    memimage.rownext[row] = memimage.rowhead[rb];
    memimage.rowhead[rb] = (int16_t)row;
  }
  off_t off = (off_t)row * MEMBLOCKSIZE;
  if (fresh) {
    b->data = memimage.map ? memimage.map + off : memimage.own + (size_t)idx * MEMBLOCKSIZE;
    memset(b->data, 0, MEMBLOCKSIZE);
    b->state = 3;
  } else if (memimage.map && (memimage.trusted || filewhole())) {
    b->data = memimage.map + off;
    b->state = 1;
  } else if (memimage.map) {
    // The file lost blocks and has its length back: what it still held,
    // zeros after it.
    targethost.error(GetErrorText(MSG_READ_ERROR), " bloc", nullptr);
    b->data = memimage.map + off;
    b->state = 1;
  } else {
    b->data = memimage.own + (size_t)idx * MEMBLOCKSIZE;
    ssize_t got = pread(memimage.fd, b->data, MEMBLOCKSIZE, off);
    if (got < 0 && placefailed(errno)) targethost.error(GetErrorText(MSG_SEEK_ERROR), " read", nullptr);
    if (got < MEMBLOCKSIZE) {
      targethost.error(GetErrorText(MSG_READ_ERROR), " bloc", nullptr);
      // What was not read must not show the previous block's bytes.
      if (got < 0) got = 0;
      memset(b->data + got, 0, (size_t)(MEMBLOCKSIZE - got));
    }
    b->state = 1;
  }
  b->addr = blockaddr;
  b->fileoff = (uint32_t)row * MEMBLOCKSIZE;
  unsigned cb = cachebucket(blockaddr);
  memimage.cachenext[idx] = memimage.cachehead[cb];
  memimage.cachehead[cb] = (int16_t)idx;
  return stamped(b);
}

static inline MemBlock *lookup(uint32_t addr, bool create) {
  uint32_t blockaddr = addr & ~(uint32_t)(MEMBLOCKSIZE - 1);
  if (!memimage.ncache) return nullptr;
  if (MemBlock *b = cachedentry(blockaddr)) return stamped(b);
  return lookupmiss(blockaddr, create);
}


// n - 1 further lookups of an entry just found: the stamps and the counter end
// as if each byte had been looked up on its own.
static inline void restamp(MemBlock *b, int more) {
  memimage.usecount = (uint16_t)(memimage.usecount + more);
  b->stamp = (int16_t)(uint16_t)(memimage.usecount - 1);
  memimage.stamps[b - memimage.cache] = b->stamp;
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
  if (*simhost.fetchskip)
    *simhost.fetchskip = 0;
  else if (memchecked())
    targethost.brkcheck(addr, 1);
  MemBlock *b = lookupn(addr, 1, false);
  return b ? b->data[addr & (MEMBLOCKSIZE - 1)] : 0;
}

int putbyte(uint32_t addr, uint8_t value) {
  MemBlock *b = lookupn(addr, 1, true);
  if (!b) return 0;
  b->data[addr & (MEMBLOCKSIZE - 1)] = value;
  b->state = 3;
  if (memchecked()) targethost.brkcheck(addr, 2);
  return 1;
}

uint16_t getword(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 2) {
    *simhost.fetchskip = 0;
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
    *simhost.fetchskip = 0;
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
