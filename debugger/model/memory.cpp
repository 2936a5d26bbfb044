// Target memory: 512-byte blocks in a temporary image file, a few of them
// cached in host memory. Every access of the simulator comes through here, so
// a block is found through the last hit or a chain by block number; the chains
// only speed up the lookups and never change which entry is used or evicted.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "model/sink.h"
#include "model/memfast.h"
#include "model/target.h"
#include "model/targethost.h"
#include "model/util.h"

MemImage memimage = {nullptr, 0, {}, 0, simmem.usecount, -1, {}, {}, {}, {}, {}, {}, 0, nullptr, nullptr, 0, {}, 0, 0, 0, 0};

static const size_t MAPSIZE = (size_t)MEMMAXBLOCKS * MEMBLOCKSIZE;

static inline unsigned cachebucket(uint32_t blockaddr) { return (blockaddr >> 9) & 1023; }
static inline unsigned rowbucket(uint32_t blockaddr) { return (blockaddr >> 9) & 4095; }

// Every block leaves the simulator's direct map of the mapping.
static void forgetplain(void) { simplainforget(); }

// b, found in the mapping, enters it.
static inline void noteplain(const MemBlock *b) {
  if (memimage.map && b->data == memimage.map + b->fileoff) simplainput(b->addr, b->data);
}

static void forgethot(void) {
  forgetplain();
  simmem.fetchlast = nullptr;
  for (MemBlock *&b : simmem.datamap) b = nullptr;
  for (MemBlock *&b : simmem.codemap) b = nullptr;
}

static void clearcache(void) {
  for (int i = 0; i < memimage.ncache; i++) memimage.cache[i].state = 0;
  memset(memimage.cachehead, 0xFF, sizeof memimage.cachehead);
  forgethot();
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
  memimage.cache = (MemBlock *)aligned_alloc(alignof(MemBlock), (size_t)count * sizeof(MemBlock));
  if (memimage.cache) memset((void *)memimage.cache, 0, (size_t)count * sizeof(MemBlock));
  memimage.own = (uint8_t *)calloc((size_t)count, MEMBLOCKSIZE);
  if (!memimage.cache || !memimage.own) {
    memcachefree();
    return;
  }
  memimage.ncache = count;
  for (int i = 0; i < count; i++) memimage.cache[i].data = memimage.own + (size_t)i * MEMBLOCKSIZE;
  for (int32_t &k : memimage.keys) k = INT32_MAX;
  clearcache();
  cleartable();
}

void memcachefree(void) {
  free(memimage.cache);
  free(memimage.own);
  memimage.cache = nullptr;
  memimage.own = nullptr;
  memimage.ncache = 0;
  forgethot();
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

// The image in the process's own memory, when TEMP cannot hold it (the file
// could not be made, or not given its length: a full disk, a file size
// limit) or a block could not be written back: nothing the target wrote is
// then lost to a failed write. The pages are taken as they are first used.
static bool inprocess;

static bool mapprocess(void) {
  void *m = mmap(nullptr, MAPSIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) return false;
  memimage.map = (uint8_t *)m;
  inprocess = true;
  return true;
}

// The file given up for process memory, when that can be had.
static void fileforprocess(void) {
  if (!mapprocess()) return;
  if (memimage.fd >= 0) close(memimage.fd);
  memimage.fd = -1;
}

// Maps the image file whole when it can be given its full length with the
// disk space reserved (a write through the mapping can then not fail); else
// the image is kept in process memory. The blocks go through reads and
// writes only when neither can be had.
static void mapfile(void) {
  if (memimage.fd < 0 || posix_fallocate(memimage.fd, 0, (off_t)MAPSIZE) != 0) return fileforprocess();
  void *m = mmap(nullptr, MAPSIZE, PROT_READ | PROT_WRITE, MAP_SHARED, memimage.fd, 0);
  if (m == MAP_FAILED) return fileforprocess();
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

// A block that could not be written back: the image moves into process
// memory whole, the blocks on file with the cached ones over them. Every
// row is either on file or a cached block not yet written.
static bool toprocess(void) {
  int fd = memimage.fd;
  if (!mapprocess()) return false;
  forgetplain();
  for (int row = 0; row < memimage.count; row++)
    if (pread(fd, memimage.map + (size_t)row * MEMBLOCKSIZE, MEMBLOCKSIZE, (off_t)row * MEMBLOCKSIZE) < 0) break;
  for (int i = 0; i < memimage.ncache; i++) {
    MemBlock &b = memimage.cache[i];
    if (!b.state) continue;
    memcpy(memimage.map + b.fileoff, b.data, MEMBLOCKSIZE);
    b.data = memimage.map + b.fileoff;
  }
  close(fd);
  memimage.fd = -1;
  return true;
}

// Back to the entries' own buffers, keeping what the cached blocks hold.
static void unmapfile(void) {
  if (!memimage.map) return;
  forgetplain();
  for (int i = 0; i < memimage.ncache; i++) {
    MemBlock &b = memimage.cache[i];
    uint8_t *own = memimage.own + (size_t)i * MEMBLOCKSIZE;
    if (b.state) memcpy(own, b.data, MEMBLOCKSIZE);
    b.data = own;
  }
  munmap(memimage.map, MAPSIZE);
  memimage.map = nullptr;
  inprocess = false;
  lastfault = nullptr;
}

// Whether the file still holds the mapped blocks whole: the length it had
// back, and the short read reported, when not.
static bool filewhole(void) {
  if (inprocess) return true;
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
  memfileclose();
  std::string dir;
  for (char **env = environ; env && *env; env++)
    if (strncmp(*env, "TEMP=", 5) == 0) {
      dir = *env + 5;
      for (char &c : dir)
        if (c == '\\') c = '/';   // a Windows-style TEMP value names the same folder
      if (!dir.empty() && dir.back() != '/') dir += '/';
      break;
    }
  // A new file under a name no one else can have chosen (O_EXCL: a planted
  // link or file of that name is never opened), mode 0600, and at once
  // without a name: the image goes with the process however it ends.
  std::string base = dir + std::to_string((int)getpid()) + ".tev";
  std::string name = base + "XXXXXX";
  memimage.fd = mkostemp(name.data(), O_CLOEXEC);
  int openerr = memimage.fd < 0 ? errno : 0;
  if (memimage.fd >= 0) {
    fchmod(memimage.fd, 0600);
    unlink(name.c_str());
  }
  memimage.path.clear();
  mapfile();
  // Said when TEMP names no folder the image can be made in; a full disk or
  // a size limit costs only the memory, and the run goes on as before.
  if (openerr)
    targethost.error("can't open: ", base.c_str(), ": ", strerror(openerr),
                     inprocess ? "; target memory is kept in process memory\n" : "\n", nullptr);
}

void memfileclose(void) {
  unmapfile();
  if (memimage.fd < 0) return;
  close(memimage.fd);
  memimage.fd = -1;
}

void memreset(void) {
  clearcache();
  cleartable();
}

static void hashentry(int idx, uint32_t blockaddr) {
  int16_t *head = &memimage.cachehead[cachebucket(blockaddr)];
  int16_t next = *head;
  memimage.cachenext[idx] = next;
  memimage.cacheprev[idx] = -1;
  if (next >= 0) memimage.cacheprev[next] = (int16_t)idx;
  *head = (int16_t)idx;
}

static void unhashentry(int idx, uint32_t blockaddr) {
  int16_t prev = memimage.cacheprev[idx], next = memimage.cachenext[idx];
  if (prev >= 0)
    memimage.cachenext[prev] = next;
  else
    memimage.cachehead[cachebucket(blockaddr)] = next;
  if (next >= 0) memimage.cacheprev[next] = prev;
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

// The smallest key of the row: the smallest stamp read as signed and the
// first of equals. Every miss of a large working set comes here, so the
// keys go a vector at a time, with no branch that depends on where the
// smallest lies.
#if defined(__x86_64__) || defined(__SSE2__)
__attribute__((target("avx2"))) static int32_t oldestkey_avx2(int n) {
  // The keys beyond the cache hold the largest: the usual cache in one tree,
  // a larger one in two running minimums, 16 keys a turn.
  const __m256i *v = (const __m256i *)memimage.keys;
  __m256i a;
  if (n <= 128) {
#define L(g) _mm256_load_si256(v + (g))
    __m256i a0 = _mm256_min_epi32(_mm256_min_epi32(L(0), L(1)), _mm256_min_epi32(L(2), L(3)));
    __m256i a1 = _mm256_min_epi32(_mm256_min_epi32(L(4), L(5)), _mm256_min_epi32(L(6), L(7)));
    __m256i a2 = _mm256_min_epi32(_mm256_min_epi32(L(8), L(9)), _mm256_min_epi32(L(10), L(11)));
    __m256i a3 = _mm256_min_epi32(_mm256_min_epi32(L(12), L(13)), _mm256_min_epi32(L(14), L(15)));
#undef L
    a = _mm256_min_epi32(_mm256_min_epi32(a0, a1), _mm256_min_epi32(a2, a3));
  } else {
    a = _mm256_load_si256(v);
    __m256i b = _mm256_load_si256(v + 1);
    for (int g = 2; g < (n + 15) / 16 * 2; g += 2) {
      a = _mm256_min_epi32(a, _mm256_load_si256(v + g));
      b = _mm256_min_epi32(b, _mm256_load_si256(v + g + 1));
    }
    a = _mm256_min_epi32(a, b);
  }
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1));
  return _mm_cvtsi128_si32(m);
}

static inline __m128i min32_sse2(__m128i a, __m128i b) {
  __m128i gt = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(gt, b), _mm_andnot_si128(gt, a));
}

static int32_t oldestkey_sse2(int n) {
  const __m128i *v = (const __m128i *)memimage.keys;
  __m128i a = _mm_load_si128(v), b = _mm_load_si128(v + 1);
  for (int g = 2; g < (n + 7) / 8 * 2; g += 2) {
    a = min32_sse2(a, _mm_load_si128(v + g));
    b = min32_sse2(b, _mm_load_si128(v + g + 1));
  }
  __m128i m = min32_sse2(a, b);
  m = min32_sse2(m, _mm_shuffle_epi32(m, 0x4E));
  m = min32_sse2(m, _mm_shuffle_epi32(m, 0xB1));
  return _mm_cvtsi128_si32(m);
}

static int32_t oldestkey(int n) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? oldestkey_avx2(n) : oldestkey_sse2(n);
}
#else
static int32_t oldestkey(int n) {
  int32_t min = INT32_MAX;
  for (int i = 0; i < n; i++) min = std::min(min, memimage.keys[i]);
  return min;
}
#endif

// The entry to reuse once every entry is in use (see oldestkey). The keys
// of the hot blocks (memishot) are the largest, so theirs are made here; the
// row of keys is not written just before it is read, which would make the
// vector loads wait for the stores or be done again. A hot block's key is
// made from the block itself: its stamp above its address, which orders
// entries as their indexes do (addresses of user space take 48 bits).
static inline int64_t hotkey(const MemBlock *b) {
  return (int64_t)b->stamp * ((int64_t)1 << 48) | (int64_t)(uintptr_t)b;
}

static int oldestentry(void) {
  const int32_t row = oldestkey(memimage.ncache);
  const uintptr_t cache = (uintptr_t)memimage.cache;
  int64_t key = (int64_t)(row >> 16) * ((int64_t)1 << 48) | (int64_t)(cache + (uint32_t)(row & 0xFFFF) * sizeof(MemBlock));
#pragma GCC unroll 16
  for (const MemBlock *b : simmem.datamap)
    if (b) key = std::min(key, hotkey(b));
  // fetchlast is among codemap's blocks.
#pragma GCC unroll 8
  for (const MemBlock *b : simmem.codemap)
    if (b) key = std::min(key, hotkey(b));
  const int stamp = (int)(key >> 48);
  return stamp < simmem.usecount ? (int)(((uintptr_t)key & (((uintptr_t)1 << 48) - 1)) - cache) / (int)sizeof(MemBlock) : 0;
}

// b leaves codemap, whose later ways move up one.
static void forgetcode(const MemBlock *b) {
  MemBlock **const map = simmem.codemap;
  bool in = false;   // one test of all the ways: the victim is seldom there
#pragma GCC unroll 8
  for (const MemBlock *c : simmem.codemap) in |= c == b;
  if (!in) return;
  for (unsigned i = 0; i < SIMCODEWAYS; i++)
    if (map[i] == b) {
      for (; i + 1 < SIMCODEWAYS; i++) map[i] = map[i + 1];
      map[SIMCODEWAYS - 1] = nullptr;
      return;
    }
}

// The entry to reuse: the first free one, else the one with the smallest
// stamp read as signed against a minimum that starts at the use counter; a
// dirty one is written back first. Entries are only ever freed all together,
// so the free ones are those beyond the ones in use.
static MemBlock *memvictim(void) {
  if (memimage.nused < memimage.ncache) return &memimage.cache[memimage.nused++];
  int idx = oldestentry();
  MemBlock *choice = &memimage.cache[idx];
  if ((choice->state & 2) && !memimage.map) {
    // One call places and writes the block.
    ssize_t put = pwrite(memimage.fd, choice->data, MEMBLOCKSIZE, (off_t)choice->fileoff);
    int err = put < 0 ? errno : ENOSPC;
    if (put < 0 && placefailed(err)) targethost.error(GetErrorText(MSG_SEEK_ERROR), " write", nullptr);
    // Never a block dropped to be read back as zeros: the image moves to
    // process memory, or the loss is said once with its reason.
    if (put != MEMBLOCKSIZE) {
      bool kept = toprocess();
      targethost.error(GetErrorText(MSG_WRITE_ERROR), " bloc: ", strerror(err),
                       kept ? "; target memory is kept in process memory\n" : "\n", nullptr);
    }
  }
  unhashentry(idx, choice->addr);
  if (simdatablock(choice->addr) == choice) simdatablock(choice->addr) = nullptr;
  if (simdataolder(choice->addr) == choice) simdataolder(choice->addr) = nullptr;
  if (simmem.fetchlast == choice) simmem.fetchlast = nullptr;
  forgetcode(choice);
  return choice;
}

// b becomes the latest block of its set of datamap; the one before it is
// kept as the older, and the older one before leaves datamap.
static inline MemBlock *stamped(MemBlock *b) {
  b->stamp = (int16_t)simmem.usecount++;
  MemBlock *&first = simdatablock(b->addr);
  if (first != b) {
    MemBlock *&older = simdataolder(b->addr);
    MemBlock *out = older == b ? nullptr : older;
    older = first;
    first = b;
    memhot(b, out);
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
      if (!memimage.gathering) {
        targethost.error(GetErrorText(MSG_MEMORY_FILE_OVERFLOW), nullptr);
      } else {
        uint32_t last = blockaddr + (MEMBLOCKSIZE - 1);
        if (memimage.gathering == 1) memimage.refusedfrom = blockaddr, memimage.refusedto = last;
        memimage.gathering = 2;
        if (blockaddr < memimage.refusedfrom) memimage.refusedfrom = blockaddr;
        if (last > memimage.refusedto) memimage.refusedto = last;
      }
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
  hashentry(idx, blockaddr);
  noteplain(b);
  return stamped(b);
}

static inline MemBlock *lookup(uint32_t addr, bool create) {
  uint32_t blockaddr = addr & ~(uint32_t)(MEMBLOCKSIZE - 1);
  if (!memimage.ncache) return nullptr;
  if (MemBlock *b = cachedentry(blockaddr)) {
    noteplain(b);
    return stamped(b);
  }
  return lookupmiss(blockaddr, create);
}


// n - 1 further lookups of an entry just found: the stamps and the counter end
// as if each byte had been looked up on its own.
static inline void restamp(MemBlock *b, int more) {
  simmem.usecount = (uint16_t)(simmem.usecount + more);
  b->stamp = (int16_t)(uint16_t)(simmem.usecount - 1);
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
  if (simmem.fetchskip)
    simmem.fetchskip = 0;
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
  simcodewrite(addr, 1);
  if (memchecked()) targethost.brkcheck(addr, 2);
  return 1;
}

uint16_t getword(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 2) {
    simmem.fetchskip = 0;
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
    simcodewrite(addr, 2);
    return;
  }
  if (putbyte(addr, (uint8_t)(value >> 8))) putbyte(addr + 1, (uint8_t)value);
}

uint32_t getlong(uint32_t addr) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (!memchecked() && off <= MEMBLOCKSIZE - 4) {
    simmem.fetchskip = 0;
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
    simcodewrite(addr, 4);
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
  for (uint32_t i = 0; i < count; i++) {
    if (putbyte(addr + i, p[i])) continue;
    if (!memimage.gathering) return;   // the image is full: reported once
    // Gathered: the rest of the block is refused as well; the next one may fit.
    i += (MEMBLOCKSIZE - 1) - ((addr + i) & (MEMBLOCKSIZE - 1));
  }
}

void memgatherbegin(void) { memimage.gathering = 1; }

void memgatherend(void) {
  bool refused = memimage.gathering == 2;
  memimage.gathering = 0;
  if (!refused) return;
  char range[32];
  snprintf(range, sizeof range, ": 0x%08x-0x%08x", memimage.refusedfrom, memimage.refusedto);
  targethost.error(GetErrorText(MSG_MEMORY_FILE_OVERFLOW), range, nullptr);
}
