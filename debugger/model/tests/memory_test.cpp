// Target memory over the image file, and the registers that live beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "command/engine.h"
#include "enginetest.h"
#include "model/memfast.h"
#include "model/target.h"

namespace {

using MemoryTest = EngineTest;

// The image is a new file of mode 0600 that has no name once open: a link
// planted under the old fixed name is never followed, and nothing stays in
// the folder whatever way the process ends.
TEST_F(MemoryTest, ImageIsANewNamelessFileThatFollowsNoLink) {
  memfileclose();
  std::string folder = temp.path() + "/img";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  setenv("TEMP", folder.c_str(), 1);
  std::string victim = folder + "/victim";
  testkit::writefile(victim, "keep");
  std::string planted = folder + "/" + std::to_string(getpid()) + ".tev";
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
  memfileopen();
  ASSERT_GE(memimage.fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(memimage.fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 0u);
  putlong(0, 0x11223344);
  EXPECT_EQ(getlong(0), 0x11223344u);
  EXPECT_EQ(testkit::readfile(victim), "keep");
  // (Output captures of the test kit may make their own folders there.)
  EXPECT_EQ(testkit::run("ls -A " + testkit::quote(folder) + " | grep -v '^tqtest\\.'").out,
            std::to_string(getpid()) + ".tev\nvictim\n");
  EXPECT_EQ(boxes, "");
}

TEST_F(MemoryTest, TempWithBackslashes) {
  memfileclose();
  setenv("TEMP", (temp.path() + "\\").c_str(), 1);
  memfileopen();
  EXPECT_GE(memimage.fd, 0);
  EXPECT_EQ(boxes, "");
}

// Without the file the image lives in process memory: the report says why
// and where the target's memory is instead, and nothing is lost.
TEST_F(MemoryTest, UnopenableImageIsReportedAndKeptInTheProcess) {
  memfileclose();
  memcacheinit(3);
  setenv("TEMP", (temp.path() + "/missing/").c_str(), 1);
  memfileopen();
  EXPECT_EQ(boxes, "Error: can't open: " + temp.path() + "/missing/" + std::to_string(getpid()) +
                       ".tev: No such file or directory; target memory is kept in process memory\n|");
  EXPECT_LT(memimage.fd, 0);
  for (uint32_t i = 0; i < 300; i++) putlong(i * 512 + 8, 0xB0000000 + i);
  for (uint32_t i = 0; i < 300; i++) ASSERT_EQ(getlong(i * 512 + 8), 0xB0000000 + i) << i;
  memfileclose();
  EXPECT_EQ(memimage.map, nullptr);
}

// A file that cannot be given the image's length (here a file size limit;
// a full disk alike) is given up without a word: the image lives in process
// memory, and no block written is ever read back as zeros.
TEST_F(MemoryTest, ImageBeyondAFileSizeLimitStaysInTheProcess) {
  struct rlimit was;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  void (*oldxfsz)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  memfileclose();
  memcacheinit(3);
  memfileopen();
  setrlimit(RLIMIT_FSIZE, &was);
  signal(SIGXFSZ, oldxfsz);
  EXPECT_EQ(boxes, "");
  EXPECT_LT(memimage.fd, 0);
  EXPECT_NE(memimage.map, nullptr);
  for (uint32_t i = 0; i < MEMMAXBLOCKS; i++) putlong(i * 512 + 4, 0xC0000000 + i);
  for (uint32_t i = 0; i < MEMMAXBLOCKS; i++) ASSERT_EQ(getlong(i * 512 + 4), 0xC0000000 + i) << i;
  memreset();
  EXPECT_EQ(getlong(4), 0u);
  EXPECT_EQ(boxes, "");
}

TEST_F(MemoryTest, BigEndianAcrossBlocks) {
  putlong(0x1FE, 0x11223344);
  EXPECT_EQ(getbyte(0x1FE), 0x11);
  EXPECT_EQ(getbyte(0x1FF), 0x22);
  EXPECT_EQ(getbyte(0x200), 0x33);
  EXPECT_EQ(getbyte(0x201), 0x44);
  EXPECT_EQ(getlong(0x1FE), 0x11223344u);
  EXPECT_EQ(getword(0x1FF), 0x2233);
  EXPECT_EQ(getint(0x1FE), 0x11223344u);
  putword(0xFFFFFFFF, 0xABCD);   // wraps to address 0
  EXPECT_EQ(getbyte(0xFFFFFFFF), 0xAB);
  EXPECT_EQ(getbyte(0), 0xCD);
  putint(0x400, 0xCAFEF00D);
  EXPECT_EQ(getword(0x402), 0xF00D);
}

TEST_F(MemoryTest, ReadingUnwrittenMemoryCreatesNoBlock) {
  EXPECT_EQ(getlong(0x12345678), 0u);
  EXPECT_EQ(getbyte(0x80000000), 0);
  uint8_t buf[700];
  memset(buf, 0xEE, sizeof buf);
  getbytes(buf, 0x7000, sizeof buf);
  for (uint8_t b : buf) ASSERT_EQ(b, 0);
  EXPECT_EQ(memimage.count, 0);
  putbyte(0x10, 1);
  EXPECT_EQ(memimage.count, 1);
}

TEST_F(MemoryTest, EvictionWritesBackAndReadsAgain) {
  // 125 blocks through a cache of 124: the 125th evicts the entry used first.
  for (uint32_t i = 0; i < 125; i++) putlong(i * 512, 0xA0000000 + i);
  EXPECT_EQ(memimage.count, 125);
  EXPECT_EQ(memfind(0)->addr, 0u);   // brought back: it is cached again
  for (uint32_t i = 0; i < 125; i++) EXPECT_EQ(getlong(i * 512), 0xA0000000 + i) << i;
  // The block first written went to the file at its index.
  MemBlock *b = memfind(0);
  EXPECT_EQ(b->fileoff, 0u);
  EXPECT_EQ(memfind(124 * 512)->fileoff, 124u * 512);
}

TEST_F(MemoryTest, VictimIsTheOldestStamp) {
  for (uint32_t i = 0; i < 124; i++) putbyte(i * 512, (uint8_t)i);
  getbyte(0);   // block 0 is now the most recent; block 512 the oldest
  int slot = 0;   // found without a lookup, which would refresh its stamp
  while (memimage.cache[slot].addr != 512) slot++;
  getbyte(1);
  putbyte(200 * 512, 1);
  EXPECT_EQ(memimage.cache[slot].addr, 200u * 512);
  // Each byte of a word or long is one lookup of its own.
  uint16_t before = memimage.usecount;
  getlong(200 * 512);
  EXPECT_EQ(memimage.usecount, (uint16_t)(before + 4));
  EXPECT_EQ(memimage.cache[slot].stamp, (int16_t)(before + 3));
}

// A program's stack and its globals may fall in one set of the blocks the
// simulator finds without the host: both stay found while it goes from one
// to the other, and a third block of the set pushes out the one used least
// recently of the two.
TEST_F(MemoryTest, TwoBlocksOfOneSetStayFoundTogether) {
  const uint32_t stack = 0x10FFFE00, globals = 0x1001FE00, third = 0x1001EE00;
  ASSERT_EQ(simdataset(stack), simdataset(globals));
  ASSERT_EQ(simdataset(stack), simdataset(third));
  putlong(stack, 1);
  putlong(globals, 2);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(simreadlong(stack), 1u);
    EXPECT_EQ(simreadlong(globals), 2u);
  }
  ASSERT_NE(simdatafind(stack), nullptr);
  ASSERT_NE(simdatafind(globals), nullptr);
  EXPECT_EQ(simdatafind(stack)->addr, stack);
  simwritelong(third, 3);
  EXPECT_EQ(simdatafind(stack), nullptr);
  ASSERT_NE(simdatafind(globals), nullptr);
  ASSERT_NE(simdatafind(third), nullptr);
  EXPECT_EQ(simdatafind(third)->addr, third);
}

// A program's code may fall in the sets of datamap that its data fill: the
// blocks the fetch went to stay found by the simulator's fetch however the
// data push them out of datamap.
TEST_F(MemoryTest, CodeBlocksStayFoundWhileDataFillTheirSets) {
  const uint32_t code[] = {0x10000000, 0x10000200};
  putlong(code[0], 0x11111111), putlong(code[1], 0x22222222);
  EXPECT_EQ(memfetchlong(code[0]), 0x11111111u);
  EXPECT_EQ(memfetchlong(code[1]), 0x22222222u);
  for (int round = 0; round < 3; round++)
    for (uint32_t d = 0x10010000; d < 0x10018000; d += 0x2000) {
      ASSERT_EQ(simdataset(d), simdataset(code[0]));
      // Both ways of both sets.
      for (uint32_t at : {d, d + 0x1000, d + 0x200, d + 0x1200}) simwritebyte(at, 1);
      for (uint32_t c : code) {
        EXPECT_EQ(simdatafind(c), nullptr);
        MemBlock *b = simfetchswitch(c);
        ASSERT_NE(b, nullptr) << round;
        EXPECT_EQ(b->addr, c);
        EXPECT_EQ(simmem.fetchlast, b);
      }
    }
}

TEST_F(MemoryTest, ResetForgetsEveryBlock) {
  putlong(0x100, 0xDEADBEEF);
  for (uint32_t i = 1; i < 200; i++) putbyte(i * 512, 7);   // some of it on file
  EXPECT_EQ(memfetchlong(0x100), 0xDEADBEEFu);
  memreset();
  EXPECT_EQ(simfetchlong(0x100), 0u);
  EXPECT_EQ(getlong(0x100), 0u);
  EXPECT_EQ(getbyte(512 * 3), 0);
  EXPECT_EQ(memimage.count, 0);
  putbyte(0x5000, 9);   // reuses the file from its start
  EXPECT_EQ(memfind(0x5000)->fileoff, 0u);
  EXPECT_EQ(getbyte(0x5000), 9);
}

TEST_F(MemoryTest, FullImageRefusesWrites) {
  for (uint32_t i = 0; i < MEMMAXBLOCKS; i++) ASSERT_EQ(putbyte(i * 512 + 3, (uint8_t)(i | 1)), 1);
  EXPECT_EQ(boxes, "");
  EXPECT_EQ(putbyte(0x00F00000, 5), 0);
  EXPECT_EQ(boxes, "Error: memory file overflow|");
  EXPECT_EQ(getbyte(0x00F00000), 0);
  uint8_t data[600] = {1};
  boxes.clear();
  putbytes(0x00F10000, data, sizeof data);
  EXPECT_EQ(boxes, "Error: memory file overflow|");   // once per call
  // Existing blocks still take writes, and everything written is kept.
  EXPECT_EQ(putbyte(2047 * 512, 0x42), 1);
  for (uint32_t i = 0; i < MEMMAXBLOCKS; i++) ASSERT_EQ(getbyte(i * 512 + 3), (uint8_t)(i | 1)) << i;
}

TEST_F(MemoryTest, ShortReadIsZeroFilled) {
  // One cache entry: both blocks go to the file, then both are read back
  // clean, so the next miss writes nothing before it reads.
  memcacheinit(1);
  memfileopen();
  putbyte(1, 0x55);
  putbyte(512 + 1, 0x66);
  EXPECT_EQ(getbyte(1), 0x55);
  EXPECT_EQ(getbyte(512 + 1), 0x66);
  ASSERT_EQ(ftruncate(memimage.fd, 100), 0);
  MemBlock *b = memfind(0);
  EXPECT_EQ(boxes, "Error: read error bloc|");
  EXPECT_EQ(b->data[1], 0x55);
  for (int i = 100; i < 512; i++) ASSERT_EQ(b->data[i], 0) << i;
}

// While a run trusts the image, a block is read without a look at the file:
// a truncation meanwhile reads as zeros (also where the file no longer
// reaches the block's page at all) and is reported once at the run's end.
TEST_F(MemoryTest, TruncationDuringARunReadsZerosAndIsReportedAfter) {
  memcacheinit(1);
  memfileopen();
  putbyte(1, 0x55);
  putbyte(512 * 20 + 1, 0x66);   // evicts block 0 to the file
  uint8_t onfile = 0;
  ASSERT_EQ(pread(memimage.fd, &onfile, 1, 1), 1);
  EXPECT_EQ(onfile, 0x55);
  memtrust(1);
  ASSERT_EQ(ftruncate(memimage.fd, 0), 0);
  EXPECT_EQ(getbyte(1), 0);
  EXPECT_EQ(getbyte(512 * 20 + 1), 0);
  EXPECT_EQ(boxes, "");
  memtrust(0);
  EXPECT_EQ(boxes, "Error: read error bloc|");
  // Written again, the blocks hold what they are given.
  putbyte(1, 0x77);
  EXPECT_EQ(getbyte(512 * 20 + 1), 0);
  EXPECT_EQ(getbyte(1), 0x77);
  EXPECT_EQ(boxes, "Error: read error bloc|");
}

TEST_F(MemoryTest, BulkCopiesTakeLargeCounts) {
  std::vector<uint8_t> in(70000), out(70000);
  for (size_t i = 0; i < in.size(); i++) in[i] = (uint8_t)(i * 7 + 1);
  putbytes(0x10000 - 3, in.data(), (uint32_t)in.size());
  getbytes(out.data(), 0x10000 - 3, (uint32_t)out.size());
  EXPECT_EQ(in, out);
  getbytes(out.data(), 0, 0);
}

// Random accesses of every width against a map of bytes, with a cache small
// enough that blocks go to the file and come back all the time.
TEST_F(MemoryTest, MatchesAMapModel) {
  for (int cachesize : {3, 124}) {
    memcacheinit(cachesize);
    memfileopen();
    std::map<uint32_t, uint8_t> model;
    auto get = [&](uint32_t a) {
      auto it = model.find(a);
      return it == model.end() ? 0 : it->second;
    };
    std::mt19937 rng(cachesize);
    for (int i = 0; i < 60000; i++) {
      // Addresses in a few regions, some near block edges and the top.
      static const uint32_t regions[] = {0, 0x40000000, 0xFFFFF000};
      uint32_t region = regions[rng() % 3];
      uint32_t a = region + rng() % (40 * 512);
      if (rng() % 4 == 0) a = (a | 511) - rng() % 4;
      uint32_t v = rng();
      switch (rng() % 7) {
      case 0: putbyte(a, (uint8_t)v); model[a] = (uint8_t)v; break;
      case 1:
        putword(a, (uint16_t)v);
        model[a] = (uint8_t)(v >> 8);
        model[a + 1] = (uint8_t)v;
        break;
      case 2:
        putlong(a, v);
        for (int k = 0; k < 4; k++) model[a + k] = (uint8_t)(v >> (24 - 8 * k));
        break;
      case 3: ASSERT_EQ(getbyte(a), get(a)) << i; break;
      case 4: ASSERT_EQ(getword(a), get(a) << 8 | get(a + 1)) << i; break;
      case 5: {
        uint32_t want = 0;
        for (int k = 0; k < 4; k++) want = want << 8 | get(a + k);
        ASSERT_EQ(getlong(a), want) << i;
        break;
      }
      case 6: {
        uint8_t buf[40];
        getbytes(buf, a, sizeof buf);
        for (uint32_t k = 0; k < sizeof buf; k++) ASSERT_EQ(buf[k], get(a + k)) << i;
        break;
      }
      }
    }
    EXPECT_EQ(boxes, "");
  }
}

// The cache chooses and stamps entries exactly as a plain scan of the table
// does, byte by byte, whatever shortcuts the accessors, the simulator's
// accessors and the fetches (the host's and the simulator's) take;
// with a cache of a few entries, with one that spans several of the victim
// scan's vectors and with one larger than the usual cache, and with a few
// entries over blocks that all fall in one set of the recent data blocks,
// where code and data push each other out. Victims are chosen while code
// blocks are kept apart from the data (found by the fetch only).
TEST_F(MemoryTest, CacheStateMatchesPlainScan) {
  const struct {
    int n;
    bool oneset;
  } runs[] = {{5, false}, {37, false}, {130, false}, {4, true}};
  for (const auto &[n, oneset] : runs) {
    memcacheinit(n);
    memfileopen();
    struct Entry {
      uint32_t addr = 0;
      int state = 0;
      int16_t stamp = 0;
    };
    std::vector<Entry> ref((size_t)n);
    std::vector<uint32_t> table;
    uint16_t counter = memimage.usecount;
    int apart = 0;   // victims chosen while a block was hot as code alone
    auto lookup = [&](uint32_t a, bool write) {
      uint32_t block = a & ~511u;
      for (Entry &e : ref)
        if (e.state && e.addr == block) {
          e.stamp = (int16_t)counter++;
          if (write) e.state = 3;
          return;
        }
      bool known = std::find(table.begin(), table.end(), block) != table.end();
      if (!known && !write) return;   // reading a block never written
      Entry *victim = nullptr;
      for (Entry &e : ref)
        if (!e.state && !victim) victim = &e;
      if (!victim) {
        for (const MemBlock *c : simmem.codemap) apart += c && simdatafind(c->addr) != c;
        int min = counter;
        for (Entry &e : ref)
          if (e.stamp < min) {
            min = e.stamp;
            victim = &e;
          }
      }
      if (!known) table.push_back(block);
      victim->state = known ? 1 : 3;
      if (write) victim->state = 3;
      victim->addr = block;
      victim->stamp = (int16_t)counter++;
    };
    std::mt19937 rng((unsigned)n);
    for (int i = 0; i < 40000; i++) {
      uint32_t a = oneset ? rng() % 6 * SIMDATASETS * 512 + rng() % 512 : rng() % ((uint32_t)(n + 7) * 512);
      if (rng() % 3 == 0) a |= 508 + rng() % 4;   // near the end of a block
      int width = 1 << (rng() % 3);
      bool write = rng() % 2;
      uint32_t v = rng();
      bool fetch = !write && width > 1 && rng() % 4 == 0;
      // The simulator's own accessors, which hit the blocks it keeps.
      bool sim = rng() % 2 == 0;
      if (fetch && sim) width == 2 ? (void)simfetchword(a) : (void)simfetchlong(a);
      else if (fetch) width == 2 ? (void)memfetchword(a) : (void)memfetchlong(a);
      else if (sim && width == 1) write ? simwritebyte(a, (uint8_t)v) : (void)simreadbyte(a);
      else if (sim && width == 2) write ? simwriteword(a, (uint16_t)v) : (void)simreadword(a);
      else if (sim) write ? simwritelong(a, v) : (void)simreadlong(a);
      else if (width == 1) write ? (void)putbyte(a, (uint8_t)v) : (void)getbyte(a);
      else if (width == 2) write ? putword(a, (uint16_t)v) : (void)getword(a);
      else write ? putlong(a, v) : (void)getlong(a);
      for (int k = 0; k < width; k++) lookup(a + (uint32_t)k, write);
      ASSERT_EQ(memimage.usecount, counter) << i;
      for (int e = 0; e < n; e++) {
        ASSERT_EQ(memimage.cache[e].state, ref[e].state) << i << " entry " << e;
        if (!ref[e].state) continue;
        ASSERT_EQ(memimage.cache[e].addr, ref[e].addr) << i << " entry " << e;
        ASSERT_EQ(memimage.cache[e].stamp, ref[e].stamp) << i << " entry " << e;
      }
    }
    EXPECT_GT(apart, 0) << n;
  }
}

TEST_F(MemoryTest, Registers) {
  EXPECT_EQ(getreg(1), 0u);
  setreg(1, 11);
  setreg(REG_CORE1 + REG_PC, 0x2000);
  setreg(REG_LR, 0x33);
  EXPECT_EQ(getreg(1), 11u);
  EXPECT_EQ(getreg(REG_CORE1 + 37), 0x2000u);
  EXPECT_EQ(corepc(1), 0x2000u);
  EXPECT_EQ(getreg(REG_CORE1 + 1), 0u);
  EXPECT_EQ(getreg(38), 1u);
  EXPECT_EQ(boxes, "Error: unknown register|");
  boxes.clear();
  EXPECT_EQ(getreg(0), 1u);
  EXPECT_EQ(getreg(0x101), 1u);
  uint32_t before[2][NREGS];
  memcpy(before, tgtstate.regs, sizeof before);
  setreg(0, 5);
  setreg(200, 5);
  writereg(REG_CORE1 + 38, 5);
  EXPECT_EQ(memcmp(before, tgtstate.regs, sizeof before), 0);
  writereg(REG_PC, 0x100);
  EXPECT_EQ(getpc(), 0x100u);
  setpc(0x104);
  EXPECT_EQ(getreg(REG_PC), 0x104u);
}

TEST_F(MemoryTest, RegisterNames) {
  EXPECT_EQ(regnum("pc"), 37);
  EXPECT_EQ(regnum("PC"), 0);
  EXPECT_EQ(regnum("r0"), 1);
  EXPECT_EQ(regnum("r31"), 32);
  EXPECT_EQ(regnum("xer"), 36);
  EXPECT_EQ(regnum("r32"), 0);
  EXPECT_STREQ(regname(34), "ctr");
  EXPECT_STREQ(regname(REG_CORE1 + 33), "lr");
  EXPECT_EQ(regname(0), nullptr);
  EXPECT_EQ(regname(38), nullptr);
  char *list = reglist();
  std::string names;
  for (char *p = list; *p; p += strlen(p) + 1) names += std::string(p) + ",";
  free(list);
  EXPECT_EQ(names, "r0,r1,r2,r3,r4,r5,r6,r7,r8,r9,r10,r11,r12,r13,r14,r15,r16,r17,r18,r19,r20,r21,"
                   "r22,r23,r24,r25,r26,r27,r28,r29,r30,r31,lr,ctr,cr,xer,pc,");
  EXPECT_EQ(regsize(5), 4);
  EXPECT_EQ(namedregsize("nonsense"), 4);
  EXPECT_EQ(regblocksize(), 148);
}

TEST_F(MemoryTest, DumpAndReset) {
  for (int i = 1; i <= NREGS; i++) setreg(i, (uint32_t)i * 0x01010101u);
  setreg(REG_PC, 0xFFF0);
  char buf[512];
  int n = regdump(buf);
  EXPECT_EQ(std::string(buf, (size_t)n),
            "r0:01010101  r8:09090909 r16:11111111 r24:19191919 xer:24242424 cr:23232323\n"
            "r1:02020202  r9:0a0a0a0a r17:12121212 r25:1a1a1a1a ctr:22222222 lr:21212121\n"
            "r2:03030303 r10:0b0b0b0b r18:13131313 r26:1b1b1b1b  pc:0000fff0\n"
            "r3:04040404 r11:0c0c0c0c r19:14141414 r27:1c1c1c1c\n"
            "r4:05050505 r12:0d0d0d0d r20:15151515 r28:1d1d1d1d\n"
            "r5:06060606 r13:0e0e0e0e r21:16161616 r29:1e1e1e1e\n"
            "r6:07070707 r14:0f0f0f0f r22:17171717 r30:1f1f1f1f\n"
            "r7:08080808 r15:10101010 r23:18181818 r31:20202020");
  EXPECT_EQ(buf[n], 0);
  setreg(REG_CORE1 + 5, 77);
  putlong(4, 0x00001000);
  resetregs();
  EXPECT_EQ(getpc(), 0x1000u);
  for (int i = 1; i < REG_PC; i++) ASSERT_EQ(getreg(i), 0u) << i;
  EXPECT_EQ(getreg(REG_CORE1 + 5), 77u);
}

TEST_F(MemoryTest, SavedBlocks) {
  for (int i = 1; i <= NREGS; i++) setreg(i, 1000u + (uint32_t)i);
  uint32_t block[NREGS];
  storeregs(block);
  EXPECT_EQ(block[0], 1001u);
  EXPECT_EQ(savedreg(block, 2), 1002u);
  EXPECT_EQ(savedreg(block, 0), 0u);
  EXPECT_EQ(savedreg(block, 40), 0u);
  EXPECT_EQ(savedpc(block), 1037u);
  block[REG_CTR - 1] = 5;
  loadregs(block);
  EXPECT_EQ(getreg(REG_CTR), 5u);
  EXPECT_EQ(getreg(REG_CORE1 + REG_CTR), 0u);
}

}  // namespace
