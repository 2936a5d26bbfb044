// The simulator library on a small host of its own: a flat memory of
// 512-byte blocks, a cycle counter and a name for one address. Nothing of the
// debugger is linked, so this also shows the library stands alone.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sim/blockjit.h"
#include "sim/blockrunner.h"
#include "sim/decode.h"
#include "sim/fastexec.h"
#include "sim/simhost.h"

// The state a run leaves that the host can see (below).
std::vector<uint32_t> hostview();

namespace {

enum { NBLOCKS = 16 };
uint8_t bytes[NBLOCKS][MEMBLOCKSIZE];
MemBlock blocks[NBLOCKS];
int32_t hitnum;
uint32_t regs[NREGS], cycles, *timer = &cycles, vlebound = 0xFFFFFFFF;
MemBlock *&fetchlast = simmem.fetchlast;
uint16_t &usecount = simmem.usecount;
int misses, hooked;
// A data access of the host that forgets the block of the last fetch, or
// the other recent data blocks (evicts), as a host whose cache evicts them
// would.
bool dataforgets, dataevicts;
// After this many data lookups (none for 0) the host watches the span
// [watchlow, watchlow + 4).
int watchafter;
uint32_t watchlow;

// What the host saw of the blocks' stamps at its lookups (it evicts by them).
uint32_t stampsseen;
// The host's lookup: every block is there (addresses 8 KB apart share one,
// which takes the address looked up); n byte lookups as one.
MemBlock *lookup(uint32_t addr, unsigned n) {
  for (const MemBlock &m : blocks) stampsseen = stampsseen * 31 + (uint16_t)m.stamp;
  MemBlock *b = &blocks[(addr / MEMBLOCKSIZE) % NBLOCKS];
  b->addr = addr & ~(uint32_t)(MEMBLOCKSIZE - 1);
  b->stamp = (int16_t)(uint16_t)(usecount + n - 1);
  usecount = (uint16_t)(usecount + n);
  misses++;
  return b;
}
uint8_t *at(uint32_t addr) { return &bytes[(addr / MEMBLOCKSIZE) % NBLOCKS][addr % MEMBLOCKSIZE]; }

// The fetch keeps its block among the recent code blocks, as the debugger's does.
uint32_t fetchlong(uint32_t a) { return simcodekeep(lookup(a, 4)), simbe32(fetchlast->data + a % MEMBLOCKSIZE); }
uint16_t fetchword(uint32_t a) { return simcodekeep(lookup(a, 2)), simbe16(fetchlast->data + a % MEMBLOCKSIZE); }
void forgetcode() {
  fetchlast = nullptr;
  for (MemBlock *&b : simmem.codemap) b = nullptr;
}
MemBlock *datalookup(uint32_t addr, unsigned n) {
  hooked++;
  if (watchafter && --watchafter == 0)
    simmem.watch = SIMWATCH_DATA | SIMWATCH_SPAN, simmem.spanlow = watchlow, simmem.spansize = 4;
  if (dataforgets) forgetcode();
  if (dataevicts)
    for (MemBlock *&b : simmem.datamap) b = nullptr;
  return simdatablock(addr) = lookup(addr, n);
}
uint8_t readbyte(uint32_t a) { return datalookup(a, 1), *at(a); }
uint16_t readword(uint32_t a) { return datalookup(a, 2), simbe16(at(a)); }
uint32_t readlong(uint32_t a) { return datalookup(a, 4), simbe32(at(a)); }
void writebyte(uint32_t a, uint8_t v) { datalookup(a, 1), *at(a) = v; }
void writeword(uint32_t a, uint16_t v) { datalookup(a, 2), at(a)[0] = (uint8_t)(v >> 8), at(a)[1] = (uint8_t)v; }
void writelong(uint32_t a, uint32_t v) {
  datalookup(a, 4);
  for (int k = 0; k < 4; k++) at(a)[k] = (uint8_t)(v >> (24 - 8 * k));
}
const char *symname(uint32_t v) { return v == 0x1100 ? "target" : nullptr; }
bool sdatabase(uint32_t *) { return false; }

uint32_t illegal, illegalat;
void onillegal(int, uint32_t value, uint32_t addr) { illegal = value, illegalat = addr; }

void put(uint32_t addr, const std::vector<uint32_t> &words) {
  for (uint32_t w : words) {
    for (int k = 0; k < 4; k++) at(addr)[k] = (uint8_t)(w >> (24 - 8 * k));
    addr += 4;
  }
}

// bdnz to the instruction n words back.
constexpr uint32_t bdnzback(uint32_t n) { return 0x42000000 | ((0x10000 - 4 * n) & 0xFFFC); }

struct Sim : ::testing::Test {
  // What the host sees after a run to the unknown instruction from the state
  // start makes: one instruction at a time ([0]) and as the simulator runs.
  template <class Start>
  std::array<std::vector<uint32_t>, 2> bothways(Start start) {
    std::array<std::vector<uint32_t>, 2> views;
    for (bool fast : {false, true}) {
      SetUp();
      start();
      if (fast)
        while (decoderun(100000) && decstate.mnemonic) {}
      else
        while (decodefull(regs[REG_PC - 1], DEC_EXEC, nullptr), decstate.mnemonic) {}
      views[fast] = hostview();
    }
    return views;
  }
  void SetUp() override {
    memset(bytes, 0, sizeof bytes);
    for (int i = 0; i < NBLOCKS; i++) blocks[i] = {(uint32_t)i * MEMBLOCKSIZE, 0, 1, 0, bytes[i]};
    forgetcode();
    for (MemBlock *&b : simmem.datamap) b = nullptr;
    memset(regs, 0, sizeof regs);
    cycles = 0, usecount = 0, misses = hooked = 0, illegal = illegalat = 0, stampsseen = 0;
    simmem.watch = 0;
    dataforgets = dataevicts = false;
    watchafter = 0;
    simplainforget();
    for (ExecEntry &e : dcache) e.op = X_EMPTY;
    illegalhook = onillegal;
    // Every block translated as it first runs, so that the programs here
    // run through the host code as much as they can.
    jithot = 1;
    jitspacelimit = SIZE_MAX;
  }
};

std::string text(uint32_t addr) {
  char buf[DECTEXTSIZE];
  decode(addr, DEC_TEXT, buf);
  return buf;
}

}  // namespace

SimHost simhost = {regs,      &timer,    &vlebound, &hitnum,   fetchlong, fetchword, readbyte, readword,
                   readlong,  writebyte, writeword, writelong, symname,   sdatabase};

// A counted loop runs to the instruction no table knows, with its cycles
// (one per instruction, one more per taken branch) and the fetch's lookups
// (four per word) counted as the host would count them.
TEST_F(Sim, LoopRunsWithCyclesAndLookups) {
  // li r5,100; mtctr r5; loop: add r3,r3,r4; xor r4,r4,r3; addi r6,r6,1; bdnz loop; (unknown)
  put(0x1000, {0x38a00064, 0x7ca903a6, 0x7c632214, 0x7c841a78, 0x38c60001, 0x4200fff4, 0xFFFFFFFF});
  regs[REG_PC - 1] = 0x1000, regs[4] = 1;
  uint32_t n = decoderun(100000);
  EXPECT_EQ(n, 2u + 4 * 100);
  EXPECT_EQ(decstate.mnemonic, 0);
  EXPECT_EQ(regs[REG_PC - 1], 0x1018u);
  EXPECT_EQ(regs[6], 100u);
  EXPECT_EQ(cycles, n + 99);
  EXPECT_EQ(usecount, (uint16_t)(4 * (n + 1)));
  EXPECT_EQ(blocks[8].stamp, (int16_t)(usecount - 1));
  EXPECT_LE(misses, 3);
  EXPECT_EQ(illegal, 0xFFFFFFFFu);
  EXPECT_EQ(illegalat, 0x1018u);
}

// Loops of the record and carrying forms (a string hash's addic. ; bne, a
// 64-bit add's addc ; adde, the shifts and rotates, a handler of registers
// alone that has no form of its own) stay in their host code from lap to
// lap, and end as one instruction at a time ends them.
TEST_F(Sim, RecordAndCarryingFormsStayInHostCode) {
  const struct {
    const char *name;
    std::vector<uint32_t> body;   // the loop's body before its branch back
    bool bdnz;                    // bdnz back, else bne back
  } cases[] = {
      // addi r3,r3,7; xor r4,r4,r3; addic. r5,r5,-1
      {"addic. ; bne", {0x38630007, 0x7C841A78, 0x34A5FFFF}, false},
      // addc r6,r6,r3; adde r7,r7,r4; subfc r8,r3,r6; subfe r9,r4,r7; subfic r10,r3,9; addze r11,r11; addme r0,r6;
      // subfze r6,r6; subfme r7,r7; addic r4,r4,0x7001; addi r3,r3,-0x1235
      {"carrying", {0x7CC61814, 0x7CE72114, 0x7D033010, 0x7D243910, 0x21430009, 0x7D6B0194, 0x7C0601D4,
                    0x7CC60190, 0x7CE701D0, 0x30847001, 0x3863EDCB}, true},
      // sraw r5,r3,r4; cntlzw r6,r5; rlwimi r7,r3,5,8,19; srawi. r8,r3,3; rlwinm. r9,r4,4,0,27; or. r10,r5,r6;
      // subf. r11,r5,r6; neg. r0,r8; extsb. r6,r7; extsh. r5,r4; and. r6,r6,r3; xor. r7,r7,r9; add. r8,r8,r9;
      // mulhwu. r9,r3,r4 (its handler, called in place); addi r3,r3,0x1357; addi r4,r4,1
      {"record, shifts", {0x7C652630, 0x7CA60034, 0x50672A26, 0x7C681E71, 0x54892037, 0x7CAA3379, 0x7D653051,
                          0x7C0800D1, 0x7CE60775, 0x7C850735, 0x7CC61839, 0x7CE74A79, 0x7D084A15, 0x7D232017,
                          0x38631357, 0x38840001}, true},
  };
  for (const auto &c : cases) {
    // li r12,3000; mtctr r12; li r5,3000; loop: the body; bdnz or bne loop; (unknown)
    std::vector<uint32_t> code = {0x39800BB8, 0x7D8903A6, 0x38A00BB8};
    code.insert(code.end(), c.body.begin(), c.body.end());
    const uint32_t back = (uint32_t)c.body.size();
    code.push_back(c.bdnz ? bdnzback(back) : 0x40820000 | ((0x10000 - 4 * back) & 0xFFFC));
    code.push_back(0);
    auto views = bothways([&] {
      put(0x1000, code);
      regs[REG_PC - 1] = 0x1000, regs[3] = 0x9E3779B9, regs[4] = 0xFFFFFFF0, regs[REG_XER - 1] = 0x20000000;
      jitcounts = {};
    });
    EXPECT_EQ(views[1], views[0]) << c.name;
#if defined(__x86_64__) && defined(__linux__)
    EXPECT_LE(jitcounts.entries, 8u) << c.name << ": in front of a group's handler "
                                     << jitcounts.before[X_GROUP] << ", after " << jitcounts.after;
#endif
  }
}

// A program that patches an instruction of its inner loop every 200 laps
// (its block made again at each patch): the block is translated again only
// while that pays, each time after twice as many runs as the time before,
// so that a few blocks are translated for 500 patches, not one a patch.
// It ends as one instruction at a time ends it.
TEST_F(Sim, CodePatchedOftenIsTranslatedAgainOnlyOnceHotAgain) {
  // li r5,500; mtctr r5; li r9,patch; lis r10,0x3863; outer: addi r10,r10,1;
  // stw r10,0(r9); li r6,200; inner: xor r4,r4,r3; patch: addi r3,r3,0;
  // addi r7,r7,1; addic. r6,r6,-1; bne inner; bdnz outer; (unknown)
  const uint32_t madebefore = jitblocksmade;
  auto views = bothways([] {
    put(0x1000, {0x38A001F4, 0x7CA903A6, 0x39201020, 0x3D403863, 0x394A0001, 0x91490000, 0x38C000C8, 0x7C841A78,
                 0x38630000, 0x38E70001, 0x34C6FFFF, 0x4082FFF0, bdnzback(8), 0});
    regs[REG_PC - 1] = 0x1000;
    jithot = 32;
  });
  EXPECT_EQ(views[1], views[0]);
  EXPECT_EQ(regs[3], 200u * (500 * 501 / 2));
#if defined(__x86_64__) && defined(__linux__)
  EXPECT_LE(jitblocksmade - madebefore, 24u);
#endif
}

// A loop that goes from one page of code into another and back, with a
// load in each: its fetches find both code blocks without the host, in one
// run and in many short ones, also when every load goes to the host and
// leaves no block among the recent data blocks; only a host that forgets
// the code blocks at each access makes them fetch again.
TEST_F(Sim, BranchesBetweenPagesOfCodeFetchInPlaceWhateverTheData) {
  // li r12,100; mtctr r12; loop: lwz r3,0(r14); b 0x1200
  // 0x1200: lwz r4,4(r14); bdnz loop; (unknown)
  const struct {
    const char *name;
    uint8_t watch;
    bool evicts, forgets, infetched;
  } ways[] = {{"plain", 0, false, false, true},
              {"loads evict the data blocks", SIMWATCH_DATA, true, false, true},
              {"loads forget the code blocks", SIMWATCH_DATA, false, true, false}};
  for (const auto &w : ways) {
    for (bool many : {false, true}) {
      SetUp();
      put(0x1000, {0x39800064, 0x7D8903A6, 0x806E0000, 0x480001F4});
      put(0x1200, {0x808E0004, 0x4200FE04, 0});
      regs[REG_PC - 1] = 0x1000, regs[14] = 0x400;
      put(0x400, {11, 22});
      simmem.watch = w.watch, dataevicts = w.evicts, dataforgets = w.forgets;
      uint32_t n = 0, got;
      do n += got = decoderun(many ? 7 : 100000);
      while (got && decstate.mnemonic);
      EXPECT_EQ(n, 2u + 4 * 100) << w.name << many;
      EXPECT_EQ(regs[REG_PC - 1], 0x1208u);
      EXPECT_EQ(regs[3], 11u);
      EXPECT_EQ(regs[4], 22u);
      EXPECT_EQ(cycles, n + 2 * 100 - 1) << w.name << many;
      EXPECT_EQ(usecount, (uint16_t)(4 * (n + 1) + 4 * 200)) << w.name << many;
      const int fetches = misses - hooked;
      if (w.infetched)
        EXPECT_LE(fetches, 4) << w.name << many;
      else
        EXPECT_GE(fetches, 200) << w.name << many;
    }
  }
}

// The state a run leaves that the host can see: registers, cycles, lookups,
// the host's misses and the blocks' stamps.
std::vector<uint32_t> hostview() {
  std::vector<uint32_t> v(regs, regs + NREGS);
  for (uint32_t x : {cycles, (uint32_t)usecount, (uint32_t)misses, (uint32_t)hooked}) v.push_back(x);
  for (const MemBlock &b : blocks) v.push_back((uint32_t)(uint16_t)b.stamp);
  v.push_back(fetchlast ? fetchlast->addr : 1);
  return v;
}

// A loop between two pages of code while a load walks through memory: the
// host's misses replace the code's blocks among the recent data blocks
// every so often, after which a branch between the pages is the host's
// fetch again, as one instruction at a time has it.
TEST_F(Sim, BranchesBetweenPagesFetchAsTheHostOnceItMovedItsBlocks) {
  // lwz r3,0(r14); lwz r3,0x200(r14); li r12,100; mtctr r12; loop: b 0x1200
  // 0x1200: lwzu r5,0x100(r16); bdnz loop; (unknown)
  auto views = bothways([] {
    put(0x1000, {0x806E0000, 0x806E0200, 0x39800064, 0x7D8903A6, 0x480001F0});
    put(0x1200, {0x84B00100, 0x4200FE0C, 0});
    regs[REG_PC - 1] = 0x1000, regs[14] = 0x1000, regs[16] = 0x1800;
  });
  EXPECT_EQ(views[1], views[0]);
  EXPECT_EQ(regs[16], 0x1800u + 100 * 0x100);
}

// Loads that found their blocks among the recent data blocks, run again
// after the host dropped those blocks (as its cache may between two runs,
// or at another access's call): each goes to the host again at the point
// one instruction at a time does (the stamps the host sees at its lookups
// show the order; the counts alone would not).
TEST_F(Sim, LoadsFindTheirBlocksAgainOnlyWhileTheHostHoldsThem) {
  // li r12,100; mtctr r12; loop: lwz r5,4(r1); lwz r4,0x200(r1); bdnz loop; (unknown)
  for (bool evicts : {false, true}) {
    std::vector<uint32_t> views[2];
    for (bool fast : {false, true}) {
      SetUp();
      put(0x1000, {0x39800064, 0x7D8903A6, 0x80A10004, 0x80810200, 0x4200FFF8, 0});
      regs[REG_PC - 1] = 0x1000, regs[1] = 0x1800;
      dataevicts = evicts;
      // Runs of 50 instructions, the recent data blocks dropped after each.
      for (bool more = true; more;) {
        if (fast)
          more = decoderun(50) == 50 && decstate.mnemonic;
        else
          for (int k = 0; k < 50 && more; k++) more = (decodefull(regs[REG_PC - 1], DEC_EXEC, nullptr), decstate.mnemonic);
        for (MemBlock *&b : simmem.datamap) b = nullptr;
      }
      views[fast] = hostview();
      views[fast].push_back(stampsseen);
    }
    EXPECT_EQ(views[1], views[0]) << (evicts ? "evicts" : "plain");
  }
}

// A loop over data beside a watched word: each access is judged by its
// address, so the loop's own loads and stores stay in place (one call of
// the host each to find their block) while those of the watched word call
// the host every time; and every one of them when all accesses are watched.
TEST_F(Sim, AWatchIsJudgedByTheAddress) {
  // li r12,1000; mtctr r12; loop: lwz r3,0(r14); addi r3,r3,1; stw r3,4(r14);
  // (the watched word's access); bdnz loop; (unknown)
  const struct {
    const char *name;
    uint32_t access;   // at the watched word 0x1808, or a nop
    uint8_t watch;
    int hostmin, hostmax;
  } cases[] = {{"beside", 0x60000000, SIMWATCH_DATA | SIMWATCH_SPAN, 0, 4},
               {"load of it", 0x80AE0008, SIMWATCH_DATA | SIMWATCH_SPAN, 1000, 1004},
               {"store to it", 0x90AE0008, SIMWATCH_DATA | SIMWATCH_SPAN, 1000, 1004},
               {"all watched", 0x60000000, SIMWATCH_DATA, 2000, 2004}};
  // Each also with the data's block in the host's direct map (an image's
  // mapping holds it), which the host code reaches first: every access it
  // watches still calls the host (the blocks it reaches so are not stamped,
  // so the registers and cycles alone are compared then).
  for (const auto &c : cases)
    for (uint32_t hot : {1u, 32u})
      for (bool mapped : {false, true}) {
        auto views = bothways([&] {
          put(0x1000, {0x398003E8, 0x7D8903A6, 0x806E0000, 0x38630001, 0x906E0004, c.access, 0x4200FFF0, 0});
          regs[14] = 0x1800, regs[REG_PC - 1] = 0x1000;
          simmem.watch = c.watch, simmem.spanlow = 0x1808, simmem.spansize = 4;
          if (mapped) simplainput(0x1800, bytes[0x1800 / MEMBLOCKSIZE]);
          jithot = hot;
        });
        const std::string how = std::string(c.name) + ", translated after " + std::to_string(hot) +
                                (mapped ? ", mapped" : "");
        if (mapped) views[0].resize(NREGS + 1), views[1].resize(NREGS + 1);
        EXPECT_EQ(views[1], views[0]) << how;
        EXPECT_GE(hooked, c.hostmin) << how;
        EXPECT_LE(hooked, c.hostmax) << how;
      }
}

// A span the host comes to watch in the middle of a run, at a data lookup:
// the stores into it that ran in place before (through the host's direct
// map of its blocks) call the host from then on, as one instruction at a
// time has them.
TEST_F(Sim, ASpanWatchedDuringARunSeesEveryStoreAfter) {
  // li r12,100; mtctr r12; loop: stw r3,0(r16); lwz r3,0(r14); xor r14,r14,r15
  // (the load alternates between two blocks of one set: a lookup each lap);
  // bdnz loop; (unknown)
  int calls[2], left[2];
  for (bool fast : {false, true}) {
    SetUp();
    put(0x1000, {0x39800064, 0x7D8903A6, 0x90700000, 0x806E0000, 0x7DCE7A78, 0x4200FFF4, 0});
    regs[REG_PC - 1] = 0x1000, regs[14] = 0x400, regs[15] = 0x2000, regs[16] = 0x1c00;
    simplainput(0x1c00, bytes[0x1c00 / MEMBLOCKSIZE]);
    watchlow = 0x1c00, watchafter = 20;
    if (fast)
      while (decoderun(100000) && decstate.mnemonic) {}
    else
      while (decodefull(regs[REG_PC - 1], DEC_EXEC, nullptr), decstate.mnemonic) {}
    calls[fast] = hooked, left[fast] = watchafter;
  }
  EXPECT_EQ(left[1], 0);
  EXPECT_EQ(calls[1], calls[0]);
  EXPECT_GT(calls[0], 150);
}

// An instruction that writes again the register the one before it wrote
// (whose store of it the host code may leave out), reading it from that
// result alone or from the register bank too (add r3,r3,r3), as one
// instruction at a time runs them.
TEST_F(Sim, RegistersWrittenTwiceInARow) {
  auto views = bothways([] {
    // li r12,50; mtctr r12; loop: addi r3,r3,7; add r3,r3,r3; mullw r3,r3,r4; rlwinm r3,r3,3,0,31;
    // addi r4,r4,3; mullw r4,r4,r4; addi r5,r5,1; subf r5,r5,r5; addi r6,r6,9; subf r6,r4,r6;
    // xor r7,r7,r3; or r7,r3,r7; and r7,r7,r7; neg r7,r7; mulli r7,r7,5; bdnz loop; (unknown)
    put(0x1000, {0x39800032, 0x7D8903A6, 0x38630007, 0x7C631A14, 0x7C6321D6, 0x5463183E, 0x38840003, 0x7C8421D6,
                 0x38A50001, 0x7CA52850, 0x38C60009, 0x7CC43050, 0x7CE71A78, 0x7C673B78, 0x7CE73838, 0x7CE700D0,
                 0x1CE70005, bdnzback(15), 0});
    regs[REG_PC - 1] = 0x1000, regs[3] = 0x9E3779B9, regs[4] = 5;
  });
  EXPECT_EQ(views[1], views[0]);
}

// rlwinm with the masks of slwi and srwi by every amount, and a rotate
// with another mask, as one instruction at a time runs them.
TEST_F(Sim, RotatesAndShiftsByEveryAmount) {
  auto views = bothways([] {
    // li r12,3; mtctr r12; loop: (for each n: slwi r4,r3,n; xor r5,r5,r4;
    // srwi r4,r3,n; xor r5,r5,r4; rlwinm r4,r3,n,4,27; add r5,r5,r4);
    // addi r3,r3,0x1357; bdnz loop; (unknown)
    std::vector<uint32_t> code = {0x39800003, 0x7D8903A6};
    auto rlwinm = [](uint32_t sh, uint32_t mb, uint32_t me) { return 0x54640000 | sh << 11 | mb << 6 | me << 1; };
    for (uint32_t n = 1; n < 32; n++)
      for (uint32_t w : {rlwinm(n, 0, 31 - n), 0x7CA52278u, rlwinm(32 - n, n, 31), 0x7CA52278u, rlwinm(n, 4, 27),
                         0x7CA52214u})
        code.push_back(w);
    code.push_back(0x38631357);
    code.push_back(0x42000000 | ((uint32_t)(2 - (int)code.size()) * 4 & 0xFFFC));
    code.push_back(0);
    put(0x1000, code);
    regs[REG_PC - 1] = 0x1000, regs[3] = 0x9E3779B9;
  });
  EXPECT_EQ(views[1], views[0]);
  EXPECT_NE(views[0][4], 0u);
}

// Code written behind the simulator's back between two runs, in a page
// that the loop branches into: the second run compares that page with
// memory before it goes on there, and runs the new word.
TEST_F(Sim, BranchIntoAPageWrittenBetweenRunsRunsTheNewWord) {
  // lwz r3,0(r14); lwz r3,0x200(r14); li r12,100; mtctr r12; loop: b 0x1200
  // 0x1200: addi r5,r5,1; bdnz loop; (unknown)
  put(0x1000, {0x806E0000, 0x806E0200, 0x39800064, 0x7D8903A6, 0x480001F0});
  put(0x1200, {0x38A50001, 0x4200FE0C, 0});
  regs[REG_PC - 1] = 0x1000, regs[14] = 0x1000;
  EXPECT_EQ(decoderun(4 + 3 * 10), 4u + 3 * 10);
  EXPECT_EQ(regs[REG_PC - 1], 0x1010u);
  put(0x1200, {0x38A50064});   // addi r5,r5,100
  decoderun(100000);
  EXPECT_EQ(regs[5], 10u + 90 * 100);
}

// A store over code that has run: the next run executes the new word.
TEST_F(Sim, CodeWrittenByTheProgramRunsAsWritten) {
  // li r3,1; stw r4,4(r9) (over the li below once it has run); li r5,2; (unknown)
  put(0x1000, {0x38600001, 0x90890008, 0x38a00002, 0});
  regs[REG_PC - 1] = 0x1000, regs[9] = 0x1000, regs[4] = 0x38a00007;   // li r5,7
  decoderun(4);
  EXPECT_EQ(regs[5], 7u);
  regs[REG_PC - 1] = 0x1008, regs[4] = 0x38a00009;   // li r5,9
  put(0x1008, {0x38a00003});
  decoderun(1);
  EXPECT_EQ(regs[5], 3u);
}

// A loop that stores over an instruction it has run: each later pass runs
// the word stored, also where the run keeps its decodes.
TEST_F(Sim, LoopRunsTheWordItWroteOverItself) {
  // li r4,3; mtctr r4; patch: addi r3,r3,1; stw r7,0(r9); bdnz patch; (unknown)
  put(0x1000, {0x38800003, 0x7c8903a6, 0x38630001, 0x90e90000, 0x4200fff8, 0});
  regs[REG_PC - 1] = 0x1000, regs[9] = 0x1008, regs[7] = 0x38630064;   // addi r3,r3,100
  decoderun(1000);
  EXPECT_EQ(regs[3], 201u);
  EXPECT_EQ(regs[REG_PC - 1], 0x1014u);
  // Through the host's hooked store too.
  put(0x1008, {0x38630001});
  simmem.watch = SIMWATCH_DATA;
  regs[REG_PC - 1] = 0x1000, regs[3] = 0;
  decoderun(1000);
  EXPECT_EQ(regs[3], 201u);
}

// With a memory hook present every data access goes to the host; without
// one a hit on the last block stays here.
TEST_F(Sim, WatchedAccessesCallTheHost) {
  // lwz r3,0(r9); lwz r4,4(r9); stw r3,8(r9); (unknown)
  put(0x1000, {0x80690000, 0x80890004, 0x90690008, 0});
  put(0x1200, {0x11111111, 0x22222222});
  regs[9] = 0x1200;
  regs[REG_PC - 1] = 0x1000;
  decoderun(3);
  EXPECT_EQ(hooked, 1);   // the first access found the block
  EXPECT_EQ(simbe32(at(0x1208)), 0x11111111u);
  simmem.watch = SIMWATCH_DATA;
  regs[REG_PC - 1] = 0x1000;
  decoderun(3);
  EXPECT_EQ(hooked, 4);
  EXPECT_EQ(regs[4], 0x22222222u);
}

TEST_F(Sim, TextsNameRegistersAndAddresses) {
  put(0x1000, {0x48000100, 0x7c632615, 0x80690010, 0x38600000 | 0xFC18, 0xFFFFFFFF});
  EXPECT_EQ(text(0x1000), "b         target");
  EXPECT_EQ(text(0x1004), "addo.     r3,r3,r4");
  EXPECT_EQ(text(0x1008), "lwz       r3,16(r9)");
  EXPECT_EQ(text(0x100C), "addi      r3,r0,0xfffffc18");
  EXPECT_EQ(text(0x1010), "????     (0xffffffff)");
}

namespace {

// A generated program of the frequent instructions and some others, at
// base (0x1000 unless told; over four code pages), with counted loops, forward branches over
// a compare, calls of routines placed after it, loads and stores into
// 0x1800..0x1BFF (r1, and r2 for the update forms, r13 the index of the
// indexed ones), loads of its own code (r14), ended by a word no table
// knows. r12 counts the loops (and keeps CTR across a bctr inside one) and
// r15 holds a bctr's target; nothing else writes them.
std::vector<uint32_t> program(std::mt19937 &rng, uint32_t base = 0x1000) {
  auto pick = [&](unsigned n) { return (uint32_t)(rng() % n); };
  auto dst = [&] { return 3 + pick(9); };   // r3..r11
  auto src = [&] { return pick(12); };      // r0..r11
  auto rrr = [&](uint32_t op) { return op | dst() << 21 | src() << 16 | src() << 11; };
  // The logical forms write the register in the second field.
  auto logical = [&](uint32_t op) { return op | src() << 21 | dst() << 16 | src() << 11; };
  auto plain = [&]() -> uint32_t {
    uint32_t d = 4 * pick(0xF0);
    switch (pick(53)) {
      case 0: return rrr(0x7C000214);                                      // add
      case 1: return logical(0x7C000278);                                  // xor
      case 2: return rrr(0x7C000050);                                      // subf
      case 3: return logical(0x7C000038);                                  // and
      case 4: return logical(0x7C000378);                                  // or
      case 5: return rrr(0x7C0001D6);                                      // mullw
      case 6: return 0x38000000 | dst() << 21 | src() << 16 | pick(0x10000);   // addi (li from r0)
      case 7: return 0x60000000 | src() << 21 | dst() << 16 | pick(0x10000);   // ori
      case 8: return 0x54000000 | src() << 21 | dst() << 16 | pick(32) << 11 | pick(32) << 6 | pick(32) << 1;
      case 9: return 0x7C000000 | pick(8) << 23 | src() << 16 | src() << 11;    // cmpw
      case 10: return 0x2C000000 | pick(8) << 23 | src() << 16 | pick(0x10000);  // cmpwi
      case 11: return 0x7C000670 | src() << 21 | dst() << 16 | pick(32) << 11;  // srawi
      case 12: return rrr(0x7C000014);                                     // addc
      case 13: return rrr(0x7C000215);                                     // add.
      case 14: return 0x7C0902A6 | dst() << 21;                            // mfctr
      case 15: return 0x7C0802A6 | dst() << 21;                            // mflr
      case 16: return 0x80010000 | dst() << 21 | d;                        // lwz
      case 17: return 0x90010000 | src() << 21 | d;                        // stw
      case 18: return (pick(2) ? 0xA0010000 : 0xA8010000) | dst() << 21 | (d + 2 * pick(2));   // lhz, lha
      case 19: return (pick(2) ? 0xB0010000 : 0x98010000) | src() << 21 | (d + pick(2));       // sth, stb
      case 20: return 0x88010000 | dst() << 21 | (d + pick(4));           // lbz
      case 21: return 0x1C000000 | dst() << 21 | src() << 16 | pick(0x10000);   // mulli
      case 22: return rrr(pick(2) ? 0x7C000016 : 0x7C000096);              // mulhwu, mulhw
      case 23: return (pick(2) ? 0x70000000 : 0x74000000) | src() << 21 | dst() << 16 | pick(0x10000);   // andi., andis.
      case 24: return logical(pick(2) ? 0x7C000030 : 0x7C000430);         // slw, srw (shifts of 32 to 63 too)
      case 25: return 0x7C0000D0 | dst() << 21 | src() << 16;              // neg
      case 26: return (pick(2) ? 0x7C000774 : 0x7C000734) | src() << 21 | dst() << 16;   // extsb, extsh
      case 27: return rrr(0x7C000016 | 1);                                 // mulhwu. (its group's handler)
      case 28: return rrr(0x7C000396);                                     // divwu
      case 29: return 0x7C000670 | src() << 21 | dst() << 16 | pick(32) << 11;   // srawi
      case 30: return rrr(0x7C0003D6);                                     // divw
      case 31: return 0x60000000;                                          // nop
      case 32: return 0x7C000040 | pick(8) << 23 | src() << 16 | src() << 11;   // cmplw
      case 33: return 0x28000000 | pick(8) << 23 | src() << 16 | pick(0x10000);  // cmplwi
      case 34: return logical(pick(2) ? 0x7C000078 : 0x7C0000F8);         // andc, nor
      case 35: return 0x68000000 | src() << 21 | dst() << 16 | pick(0x10000);   // xori
      case 37: return (pick(2) ? 0x30000000 : 0x34000000) | dst() << 21 | src() << 16 | pick(0x10000);   // addic, addic.
      case 38: return 0x20000000 | dst() << 21 | src() << 16 | pick(0x10000);   // subfic
      // adde, subfc, subfe; addze, addme, subfze, subfme
      case 39: return rrr((const uint32_t[]){0x7C000114, 0x7C000010, 0x7C000110}[pick(3)]);
      case 40: return (const uint32_t[]){0x7C000194, 0x7C0001D4, 0x7C000190, 0x7C0001D0}[pick(4)] | dst() << 21 | src() << 16;
      case 41: return rrr(0x7C000051);                                     // subf.
      // and., or., xor.; cntlzw (rA, rS)
      case 42: return pick(4) ? logical((const uint32_t[]){0x7C000039, 0x7C000379, 0x7C000279}[pick(3)])
                              : 0x7C000034 | src() << 21 | dst() << 16;
      case 52: return logical(0x7C000630);                                 // sraw (shifts of 32 to 63 too)
      // rlwinm., rlwimi
      case 43: return (pick(2) ? 0x54000001 : 0x50000000) | src() << 21 | dst() << 16 | pick(32) << 11 | pick(32) << 6 | pick(32) << 1;
      case 44: return 0x7C000671 | src() << 21 | dst() << 16 | pick(32) << 11;   // srawi.
      // neg. (rD, rA), extsb., extsh. (rA, rS)
      case 45: return pick(3) ? (pick(2) ? 0x7C000775 : 0x7C000735) | src() << 21 | dst() << 16 : 0x7C0000D1 | dst() << 21 | src() << 16;
      // Handlers of registers alone that host code calls: orc, eqv, nand, cntlzw., addo, divw.
      case 46: return pick(4) ? logical((const uint32_t[]){0x7C000338, 0x7C000238, 0x7C0003B8}[pick(3)])
                              : 0x7C000035 | src() << 21 | dst() << 16;
      case 47: return rrr(pick(2) ? 0x7C000614 : 0x7C0003D7);
      case 48: return 0x4C000182 | pick(32) << 21 | pick(32) << 16 | pick(32) << 11;   // crxor
      case 49: return 0x7C000120 | src() << 21 | pick(256) << 12;              // mtcrf
      case 50: return 0x4C000000 | pick(8) << 23 | pick(8) << 18;             // mcrf
      case 51: return 0x5C000000 | src() << 21 | dst() << 16 | src() << 11 | pick(32) << 6 | pick(32) << 1;   // rlwnm
      default: return 0x7C000026 | dst() << 21;                            // mfcr
    }
  };
  std::vector<uint32_t> code, calls;   // calls: the places of bl, patched below
  // A compare into a CR field (cmpwi, cmplwi, cmpw, cmplw) and a branch on
  // one of its bits over a few.
  auto over = [&] {
    uint32_t field = pick(8), skip = 1 + pick(3), kind = pick(4), ra = src();
    if (pick(3) == 0) {   // or a b over them, which a block may go on through
      code.push_back(0x48000000 | 4 * (skip + 1));
      while (skip--) code.push_back(plain());
      return;
    }
    const uint32_t forms[] = {0x2C000000 | pick(8), 0x28000000 | pick(8), 0x7C000000 | src() << 11,
                              0x7C000040 | src() << 11};
    code.push_back(forms[kind] | field << 23 | ra << 16);
    // (The bit: the compare's LT, GT, EQ or SO, one time in eight another
    // field's.)
    const uint32_t bit = pick(32);
    code.push_back(0x40000000 | (pick(2) ? 12 : 4) << 21 | (bit < 28 ? 4 * field + bit % 4 : bit) << 16 |
                   4 * (skip + 1));
    while (skip--) code.push_back(plain());
  };
  // Near a page's end: a load or store as its last word, the next page's
  // code after it (false when the end is not near).
  auto pageend = [&] {
    const size_t last = (code.size() / 128 + 1) * 128 - 1;
    if (last - code.size() >= 8) return false;
    while (code.size() < last) code.push_back(plain());
    code.push_back((pick(2) ? 0x80010000 : 0x90010000) | dst() << 21 | 4 * pick(0xF0));   // lwz, stw
    return true;
  };
  // Inside a loop: a bctr that goes to one of two places by turns (the
  // count's low bit), CTR kept in r12 meanwhile.
  auto jumpwithin = [&] {
    const uint32_t to = base + 4 * ((uint32_t)code.size() + 5);
    code.push_back(0x7D8902A6);                    // mfctr r12
    code.push_back(0x558F177A);                    // rlwinm r15,r12,2,29,29
    code.push_back(0x39EF0000 | to);               // addi r15,r15,to
    code.push_back(0x7DE903A6);                    // mtctr r15
    code.push_back(0x4E800420);                    // bctr
    code.push_back(plain());                       // to: run every other lap
    code.push_back(0x7D8903A6);                    // mtctr r12
  };
  // The forms that are not among plain's, in a loop too: an update form
  // (its base set afresh after), an indexed form (the index set before), a
  // mtlr.
  auto rarer = [&] {
    const uint32_t updates[] = {0x84020004, 0x94020004, 0x9C020001};   // lwzu, stwu, stbu
    // lwzx, stwx, lbzx, lhzx, stbx, sthx
    const uint32_t indexed[] = {0x7C00002E, 0x7C00012E, 0x7C0000AE, 0x7C00022E, 0x7C0001AE, 0x7C00032E};
    switch (pick(3)) {
      case 0:
        code.push_back(updates[pick(3)] | dst() << 21);
        code.push_back(0x60220040);   // ori r2,r1,0x40
        break;
      case 1:
        code.push_back(0x39A00000 | (4 * pick(0xF0) + pick(4)));   // li r13,offset
        code.push_back(indexed[pick(6)] | dst() << 21 | 1 << 16 | 13 << 11);
        break;
      default: code.push_back(0x7C0803A6 | src() << 21);   // mtlr
    }
  };
  auto call = [&] {
    calls.push_back((uint32_t)code.size());
    code.push_back(pick(4));   // the routine's number, for now
  };
  int nsegments = 20 + (int)pick(40);
  for (int s = 0; s < nsegments; s++) {
    switch (pick(8)) {
      case 0: {   // a counted loop, some with branches, calls and a page's end inside
        code.push_back(0x39800001 + (pick(4) ? pick(5) : pick(60)));   // li r12,1..60
        code.push_back(0x7D8903A6);             // mtctr r12
        size_t top = code.size();
        for (uint32_t k = 1 + pick(8); k--;) {
          uint32_t what = pick(8);
          if (what == 0) over();
          else if (what == 1) call();
          else if (what == 2 && pick(2)) jumpwithin();
          else if (what == 3) rarer();
          else if (what > 2 || !pageend()) code.push_back(plain());
        }
        code.push_back(0x42000000 | ((uint32_t)(4 * (top - code.size())) & 0xFFFC));   // bdnz
        break;
      }
      case 1:   // a compare and a branch over a few
        over();
        break;
      case 2:   // a call
        call();
        break;
      case 3:
      case 4:
        rarer();
        break;
      case 6:   // LR and CTR set outside a loop and a routine: mtlr; a bctr to the next
        code.push_back(0x7C0803A6 | src() << 21);
        code.push_back(0x39E00000 | (base + 4 * ((uint32_t)code.size() + 3)));   // li r15,after the bctr
        code.push_back(0x7DE903A6);   // mtctr r15
        code.push_back(0x4E800420);   // bctr
        break;
      case 5: {   // loads from the code, whose block the fetch holds too
        uint32_t forms[] = {0x800E0000, 0xA00E0000, 0x880E0000};   // lwz, lhz, lbz with r14
        code.push_back(forms[pick(3)] | dst() << 21 | 4 * pick(0x100));
        code.push_back(plain());
        break;
      }
      default:
        for (uint32_t k = 1 + pick(6); k--;) code.push_back(plain());
    }
  }
  code.push_back(0);   // unknown: the end
  // Four routines, each a few instructions and blr, every other returning
  // early (a compare, then a bclr on one of its bits, set or clear; their
  // choices of their own, which leave the programs' other words as they were).
  std::vector<uint32_t> starts;
  std::mt19937 early((uint32_t)code.size());
  for (int k = 0; k < 4; k++) {
    starts.push_back((uint32_t)code.size());
    for (uint32_t i = 1 + pick(6); i--;) code.push_back(plain());
    if (k % 2) {
      const uint32_t field = early() % 8;
      code.push_back(0x2C000000 | field << 23 | (early() % 12) << 16 | early() % 8);                   // cmpwi
      code.push_back(0x4C000020 | (early() % 2 ? 12 : 4) << 21 | (4 * field + early() % 3) << 16);   // bclr
      code.push_back(0x38000000 | (3 + early() % 9) << 21 | (early() % 12) << 16 | early() % 0x10000);   // addi
    }
    code.push_back(0x4E800020);
  }
  for (uint32_t at : calls) code[at] = 0x48000001 | ((4 * (starts[code[at]] - at)) & 0x03FFFFFC);
  return code;
}

struct Outcome {
  std::vector<uint32_t> regs;   // and cycles, lookups, misses, hooked accesses, instructions, last decode
  std::vector<uint8_t> memory;
};

// Another runner beside decoderun (as the debugger's run loop has): it stops
// in front of look addresses, and after some of the instructions that may
// have called the host. Blocks made for one are made again for the other.
struct OtherStop {
  bool operator()(uint32_t pc, uint32_t, bool host) const { return host && (pc & 0x1C) == 0x10; }
};
uint32_t otherrun(uint32_t count) { return runkeptwhile<true, true>(count, OtherStop{}); }

// A runner asked after every instruction (as the run over line records
// is): each answer's PC and cycle counter go to seen; it stops at some PCs.
std::vector<std::pair<uint32_t, uint32_t>> seen;
struct AskingStop {
  bool operator()(uint32_t pc, uint32_t now, bool) const {
    seen.emplace_back(pc, now);
    return (pc & 0x3C) == 0x24;
  }
};
uint32_t askingrun(uint32_t count) { return runkeptwhile<false, false>(count, AskingStop{}); }

// A stop with the block hooks (BlockHooks, as the go over line records has):
// it takes every block whole and lets every loop of register instructions
// count its laps down, and counts the instructions each call accounts for;
// the runs that the blocks' host code counts (by slot, with the block's
// size and number when its code was planned) are added after the run, or
// when another block takes the slot.
struct HookedRuns {
  uint32_t counts[NKEPTBLOCKS][2], n[NKEPTBLOCKS], made[NKEPTBLOCKS];
  uint32_t list[NKEPTBLOCKS];
  uint64_t extra;   // the blocks' cycles beyond one an instruction
  // Before a run.
  void begin() { jitlines = {0, 0, nullptr, nullptr, list}; }
  uint64_t book(uint32_t slot) {
    const uint64_t ran = (uint64_t)counts[slot][0] * n[slot];
    extra += counts[slot][1];
    counts[slot][0] = counts[slot][1] = 0;
    return ran;
  }
  // After it: the instructions its blocks' code ran.
  uint64_t end() {
    uint64_t ran = 0;
    for (uint32_t i = 0; i < jitlines.nruns; i++) ran += book(list[i]);
    return ran;
  }
};
HookedRuns hookedruns;
struct HookedStop {
  static constexpr bool quietblocks = true;
  uint64_t *counted;
  uint32_t *lastclock;
  bool operator()(uint32_t, uint32_t now, bool) { return ++*counted, *lastclock = now, false; }
  bool quiet(const KeptBlock *k) {
    HookedRuns &h = hookedruns;
    if (h.made[k->slot] != k->made && h.counts[k->slot][0]) *counted += h.book(k->slot);
    return true;
  }
  bool quietend(const KeptBlock *k, uint32_t, uint32_t now) { return *counted += k->n, *lastclock = now, false; }
  void unquiet(const KeptBlock *, unsigned i) { *counted += i; }
  bool lapping(const KeptBlock *) { return true; }
  void laps(const KeptBlock *k, uint32_t n, uint32_t now) { *counted += (uint64_t)n * k->n, *lastclock = now; }
  uint32_t jitkey() const { return 1; }
  bool plan(const KeptBlock *k, JitLinePlan &p) {
    HookedRuns &h = hookedruns;
    h.n[k->slot] = k->n, h.made[k->slot] = k->made;
    p = {h.counts[k->slot], k->slot, {}, {}, {}, nullptr};
    return true;
  }
  bool jitended(uint32_t, uint32_t now) { return *lastclock = now, false; }
  void jitfront(const KeptBlock *, uint32_t) {}
};
static_assert(BlockStop<HookedStop> && QuietBlocks<HookedStop> && BlockHooks<HookedStop>);

// A run with HookedStop (the runner of a go over line records, whose blocks
// taken whole run as host code that counts their runs).
uint32_t hookedrun(uint32_t count) {
  uint64_t counted = 0;
  uint32_t lastclock = 0;
  hookedruns.begin();
  const uint32_t n = runkeptwhile<false, false>(count, HookedStop{&counted, &lastclock});
  hookedruns.end();
  return n;
}

}  // namespace

// The tests' runners, made here as the debugger's are in their files.
template uint32_t runkeptwhile<true, true, OtherStop>(uint32_t, OtherStop);
template uint32_t runkeptwhile<false, false, AskingStop>(uint32_t, AskingStop);
template uint32_t runkeptwhile<false, false, HookedStop>(uint32_t, HookedStop);

// The stop protocol: whichever way the runner accounts for the instructions
// (after each, a whole block, the instructions before a host call, laps
// counted down), the hooks together are told of each instruction once, and
// the cycle counter the last one is given is the one the run leaves.
TEST_F(Sim, StopHooksAccountForEveryInstructionOnce) {
  std::mt19937 rng(7);
  const uint64_t entries = jitcounts.entries;
  for (int seed = 0; seed < 30; seed++) {
    std::vector<uint32_t> code = program(rng);
    for (uint8_t watch : {0, (int)SIMWATCH_DATA}) {
      SetUp();
      put(0x1000, code);
      regs[1] = 0x1800, regs[2] = 0x1840, regs[14] = 0x1000, regs[REG_PC - 1] = 0x1000;
      simmem.watch = watch;
      uint64_t counted = 0, ran = 0;
      uint32_t lastclock = 0;
      for (int k = 0; k < 200 && ran < 100000; k++) {
        hookedruns.begin();
        uint32_t got = runkeptwhile<false, false>(1 + (uint32_t)(rng() % 300), HookedStop{&counted, &lastclock});
        counted += hookedruns.end();
        ran += got;
        EXPECT_EQ(counted, ran) << "program " << seed << ", watch " << (int)watch;
        if (got) {
          EXPECT_EQ(lastclock, cycles) << "program " << seed << ", watch " << (int)watch;
        }
        if (!decstate.mnemonic) break;
      }
      EXPECT_GT(ran, 0u);
    }
  }
#if defined(__x86_64__) && defined(__linux__)
  // (The blocks taken whole ran as host code too.)
  EXPECT_GT(jitcounts.entries - entries, 1000u);
#endif
}

// A loop of register instructions run in one stretch, at the default heat,
// by decoderun and by a stop that takes blocks whole (as a go over line
// records): its laps count as runs of its block, so it gets host code
// after a few laps and runs there (a lap leaving the host code each time,
// or none entering it, shows here), with the cycles of one at a time.
TEST_F(Sim, ALoopInOneStretchTurnsHot) {
  for (bool hooked : {false, true}) {
    SetUp();
    // li r5,10000; mtctr r5; loop: add r3,r3,r4; xor r4,r4,r3; addi r6,r6,1; bdnz loop; (unknown)
    put(0x1000, {0x38a02710, 0x7ca903a6, 0x7c632214, 0x7c841a78, 0x38c60001, 0x4200fff4, 0});
    regs[REG_PC - 1] = 0x1000, regs[4] = 1;
    jithot = 32;
    jitcounts = {};
    const uint32_t madebefore = jitblocksmade;
    const uint32_t n = hooked ? hookedrun(100000) : decoderun(100000);
    EXPECT_EQ(n, 2u + 4 * 10000) << hooked;
    EXPECT_EQ(regs[6], 10000u) << hooked;
    EXPECT_EQ(cycles, n + 9999) << hooked;
#if defined(__x86_64__) && defined(__linux__)
    EXPECT_GE(jitblocksmade - madebefore, 1u) << hooked;
    EXPECT_GE(jitcounts.entries, 1u) << hooked;
    EXPECT_LE(jitcounts.entries, 4u) << hooked;
#endif
  }
}

// Runs generated programs twice from the same state: run as the simulator
// runs them (blocks, kept entries, in runs of varying length, by turns of
// four runners) and decoded afresh one instruction at a time. Both must
// leave the same registers, cycles, lookups, host calls and memory, under
// each of the host's ways: nothing watching, every data access watched,
// those in a span watched (inside one data block, or across two), look addresses marked, a data access that
// forgets the fetch's block, one that evicts the recent data blocks, the
// break check on. A runner that asks after each instruction must see the
// PC and cycle counter that one at a time leaves after it.
TEST_F(Sim, RunsAsOneInstructionAtATime) {
  // The ops whose host code ran are noted (jitranop) from here on.
  jitnoteran = true;
  std::fill(std::begin(jitranop), std::end(jitranop), false);
  jitcounts = {};
  struct Way {
    const char *name;
    uint8_t watch;
    bool looks, forgets, evicts;
    uint32_t spanlow = 0x1900;
  } ways[] = {{"plain", 0, false, false, false},
              {"watched", SIMWATCH_DATA, false, false, false},
              {"span", SIMWATCH_DATA | SIMWATCH_SPAN, false, false, false},
              {"span across", SIMWATCH_DATA | SIMWATCH_SPAN, false, false, false, 0x19F0},
              {"looks", 0, true, false, false},
              {"forgets", 0, false, true, false},
              {"evicts", 0, false, false, true},
              {"checked", SIMWATCH_BREAKS, false, false, false}};
  std::mt19937 rng(119);
  bool kept[X_GROUP] = {};   // the fast forms the programs ran
  for (int seed = 0; seed < 40; seed++) {
    // Every other program above 16 KB, where a block's slot takes in the
    // address's high part (keptslot).
    const uint32_t base = seed % 2 ? 0x5000 : 0x1000;
    std::vector<uint32_t> code = program(rng, base);
    ASSERT_LE(code.size() * 4, 0x800u);
    uint32_t init[NREGS];
    // Small values either side of zero, so that signed and unsigned
    // compares of them disagree, and any.
    for (uint32_t &v : init) {
      const uint32_t kind = rng() % 3;
      v = kind == 0 ? rng() % 64 : kind == 1 ? 0u - rng() % 64 : rng();
    }
    init[1] = 0x1800, init[2] = 0x1840, init[14] = base + 4 * (uint32_t)(rng() % 0x100), init[REG_PC - 1] = base;
    std::vector<uint8_t> data(0x400);
    for (uint8_t &b : data) b = (uint8_t)rng();
    std::vector<uint32_t> looks;
    for (int k = 0; k < 6; k++) looks.push_back(base + 4 * (uint32_t)(rng() % code.size()));
    std::vector<uint32_t> chunks;
    for (int k = 0; k < 64; k++) chunks.push_back(rng() % 4 ? 1 + rng() % 40 : 1000);
    for (const Way &w : ways) {
      std::vector<std::pair<uint32_t, uint32_t>> after;   // PC and cycles after each instruction, one at a time
      auto run = [&](bool fast) {
        SetUp();
        put(base, code);
        memcpy(at(0x1800), data.data(), data.size());
        memcpy(regs, init, sizeof regs);
        simmem.watch = w.watch;
        // With a span, only the accesses that begin in its 0x20 bytes call back.
        simmem.spanlow = w.spanlow, simmem.spansize = 0x20;
        dataforgets = w.forgets, dataevicts = w.evicts;
        if (w.looks) simlooks(looks.data(), looks.size());
        uint32_t n = 0;
        if (fast) {
          for (size_t k = 0;; k++) {
            uint32_t want = chunks[k % chunks.size()], got;
            if (k % 8 == 3) {
              seen.clear();
              got = askingrun(want);
              // One answer for each instruction run, none after an unknown one.
              EXPECT_EQ(seen.size(), got) << "program " << seed << ", " << w.name;
              for (size_t i = 0; i < seen.size() && n + i < after.size(); i++)
                if (seen[i] != after[n + i]) {
                  ADD_FAILURE() << "PC " << seen[i].first << " and cycles " << seen[i].second << " after instruction "
                                << n + i << " of program " << seed << ", " << w.name << "; one at a time "
                                << after[n + i].first << " and " << after[n + i].second;
                  break;
                }
            } else {
              got = k % 4 == 2 ? otherrun(want) : k % 8 == 7 ? hookedrun(want) : decoderun(want);
            }
            EXPECT_LE(got, want) << "program " << seed << ", " << w.name;
            n += got;
            if (!decstate.mnemonic || n > 100000) break;
          }
        } else {
          after.clear();
          while (n <= 100000 && (decodefull(regs[REG_PC - 1], DEC_EXEC, nullptr), decstate.mnemonic)) {
            after.emplace_back(regs[REG_PC - 1], cycles);
            n++;
          }
        }
        simlooks(nullptr, 0);
        Outcome o;
        o.regs.assign(regs, regs + NREGS);
        for (uint32_t v : {cycles, (uint32_t)usecount, (uint32_t)misses, (uint32_t)hooked, stampsseen, n, decstate.addr,
                           decstate.next, (uint32_t)decstate.mnemonic, decstate.value})
          o.regs.push_back(v);
        for (const MemBlock &b : blocks) o.regs.push_back((uint32_t)(uint16_t)b.stamp << 8 | b.state);
        o.memory.assign(at(0x1800), at(0x1800) + data.size());
        return o;
      };
      Outcome one = run(false);
      ASSERT_LT(one.regs[NREGS + 5], 100000u) << "program " << seed << " does not end";
      // With the blocks' host code, with the code a host without movbe and
      // rorx gets, and threaded alone.
      for (const char *way : {"", ", plain host code", ", threaded"}) {
        simjit(*way != ',' || way[2] == 'p');
        simjitplain(way[2] == 'p');
        Outcome fast = run(true);
        simjitplain(false);
        simjit(true);
        for (const ExecEntry &e : dcache)
          if (keptop(e) < X_GROUP) kept[keptop(e)] = true;
        for (size_t k = 0; k < one.regs.size(); k++)
          ASSERT_EQ(fast.regs[k], one.regs[k]) << "item " << k << " of program " << seed << ", " << w.name << way;
        ASSERT_EQ(fast.memory, one.memory) << "program " << seed << ", " << w.name << way;
      }
    }
  }
  // Every fast form ran: one added to the lists without its place in the
  // generated programs fails here.
#define OP_TEXT(name, ...) #name,
  const char *const names[X_GROUP] = {"", KEPT_ALU_OPS(OP_TEXT, , , , ) "B", "BDNZ", "BC", "BCLR", "BCCTR",
                                      KEPT_MEM_OPS(OP_TEXT)};
#undef OP_TEXT
  static_assert(X_LWZ == X_BCCTR + 1, "a branch op without its name");
  for (int op = X_EMPTY + 1; op < X_GROUP; op++) EXPECT_TRUE(kept[op]) << "no program ran the fast " << names[op];
  // And every op the host code has a translation for went through it.
#if defined(__x86_64__) && defined(__linux__)
  for (int op = X_EMPTY; op < NBLOCKOPS; op++)
    if (op != X_BC && op != X_BCCTR && op != X_ON) {
      EXPECT_TRUE(jitranop[op]) << "no program ran block op " << op << " (" << (op < X_GROUP ? names[op] : "") << ") as host code";
    }
  // The host code finds the blocks of table jumps and returns by the
  // runner's slot rule: about one run of host code in five and a half comes
  // back in front of a jump whose block it did not find (the jump's first
  // runs, a block not made yet); with a rule of its own that drifted, one in
  // less than five.
  EXPECT_LE(jitcounts.before[X_JUMP] * 5, jitcounts.entries)
      << "after " << jitcounts.after << ", in front of an unknown word " << jitcounts.before[X_EMPTY];
#endif
  jitnoteran = false;
}


// Loops that store into their own page of code every lap: beside the code
// (a program whose data follows its code), which leaves the blocks and
// their host code as they are; and over an instruction of the loop (the
// same word again), after which that instruction is decoded afresh each
// lap while the loop's other blocks keep their code. Both end as one
// instruction at a time ends them, with a few blocks translated in all.
TEST_F(Sim, StoresIntoThePageOfCodeRunAsOneAtATime) {
  // li r12,6000; mtctr r12; loop: 14 of lwz r4,0x100(r14) and addi r3,r3,n;
  // then the stores; bdnz loop; (unknown)
  const struct {
    const char *name;
    std::vector<uint32_t> stores;
  } cases[] = {
      {"word beside", {0x906E01F0}},                 // stw r3,0x1F0(r14)
      {"bytes beside", {0x986E0058, 0xB06E005A}},    // stb r3,0x58(r14); sth r3,0x5A(r14)
      {"word over", {0x80AE01F0, 0x90AE000C}},       // lwz r5,0x1F0(r14); stw r5,0xC(r14)
      {"byte over", {0x88AE01F3, 0x98AE000F}},       // lbz r5,0x1F3(r14); stb r5,0xF(r14)
  };
  for (const auto &c : cases) {
    std::vector<uint32_t> code = {0x39801770, 0x7D8903A6};
    for (uint32_t k = 0; k < 14; k++) code.push_back(k % 2 ? 0x38630001 + k : 0x808E0100 + 4 * k);
    code.insert(code.end(), c.stores.begin(), c.stores.end());
    code.push_back(bdnzback(14 + (uint32_t)c.stores.size()));
    code.push_back(0);
    const uint32_t madebefore = jitblocksmade;
    auto views = bothways([&] {
      put(0x1000, code);
      put(0x11F0, {0x38630002});   // the word the loop's first addi holds
      regs[14] = 0x1000, regs[REG_PC - 1] = 0x1000;
    });
    EXPECT_EQ(views[1], views[0]) << c.name;
    EXPECT_EQ(regs[3], 6000u * (2 + 4 + 6 + 8 + 10 + 12 + 14)) << c.name;
#if defined(__x86_64__) && defined(__linux__)
    EXPECT_LE(jitblocksmade - madebefore, 8u) << c.name;
#endif
  }
}

// A decode in a page of code leaves the code of the page's other blocks as
// it is (only a block that ended at the instruction just decoded is made
// again, longer). Here each lap runs one instruction for the first time,
// the one a bne of the loop skips in every other lap; the loop's blocks
// are translated once, not again after each of those decodes.
TEST_F(Sim, ADecodeKeepsTheCodeOfThePagesOtherBlocks) {
  // li r12,100; mtctr r12; li r6,100; loop: addi r6,r6,-1; then for k of
  // 0..39: cmpwi r6,k; bne +8; addi r4,r4,1; addi r3,r3,1; bdnz loop; (unknown)
  std::vector<uint32_t> code = {0x39800064, 0x7D8903A6, 0x38C00064, 0x38C6FFFF};
  for (uint32_t k = 0; k < 40; k++) code.insert(code.end(), {0x2C060000 + k, 0x40820008, 0x38840001, 0x38630001});
  code.push_back(bdnzback(161));
  code.push_back(0);
  const uint32_t madebefore = jitblocksmade;
  auto views = bothways([&] {
    put(0x1000, code);
    regs[REG_PC - 1] = 0x1000;
  });
  EXPECT_EQ(views[1], views[0]);
  EXPECT_EQ(regs[3], 4000u);
  EXPECT_EQ(regs[4], 40u);
#if defined(__x86_64__) && defined(__linux__)
  EXPECT_LE(jitblocksmade - madebefore, 100u);
#endif
}

// A run that makes more code than the code space holds drops it all and
// goes on filling it afresh, as many times as it takes: here a space of a
// few blocks and 600 blocks run five times.
TEST_F(Sim, TheCodeSpaceFilledIsEmptiedAndFilledAgain) {
  // li r12,5; mtctr r12; loop: 600 of addi r3,r3,1; cmpwi r3,-1; beq +4;
  // bdnz loop; (unknown)
  std::vector<uint32_t> code = {0x39800005, 0x7D8903A6};
  for (int k = 0; k < 600; k++) code.insert(code.end(), {0x38630001, 0x2C03FFFF, 0x41820004});
  code.push_back(bdnzback(1800));
  code.push_back(0);
  const uint32_t dropsbefore = jitspacedrops;
  auto views = bothways([&] {
    put(0x1000, code);
    regs[REG_PC - 1] = 0x1000;
    jitspacelimit = 32 * 1024;
  });
  EXPECT_EQ(views[1], views[0]);
  EXPECT_EQ(regs[3], 3000u);
#if defined(__x86_64__) && defined(__linux__)
  EXPECT_GE(jitspacedrops - dropsbefore, 3u);
#endif
}
// A loop above 16 KB that jumps through a table of four blocks of its page
// and calls one function from two places: the host code finds each jump's
// block, and each return's to the caller other than the last, by the same
// slot rule as the runner (keptslot), so it stays in the code past the
// first laps; a rule of its own that drifted would leave it at every jump
// or return. And it ends as one instruction at a time ends it.
TEST_F(Sim, HostCodeFindsTheBlocksOfJumpsAndReturns) {
  auto views = bothways([] {
    // li r20,1000; L1: andi. r5,r20,3; slwi r5,r5,4; add r5,r5,r14; mtctr r5; bctr
    // back: bl f; bl f; addi r20,r20,-1; cmpwi r20,0; bne L1; (unknown)
    put(0x4400, {0x3A8003E8, 0x72850003, 0x54A52036, 0x7CA57214, 0x7CA903A6, 0x4E800420, 0x48000069, 0x48000065,
                 0x3A94FFFF, 0x2C140000, 0x4082FFDC, 0});
    // The table at 0x4440: four of addi r3,r3,k; b back; nop; nop
    for (uint32_t k = 0; k < 4; k++) put(0x4440 + 16 * k, {0x38630001 + k, 0x4BFFFFD4 - 16 * k, 0x60000000, 0x60000000});
    // f at 0x4480: addi r4,r4,1; blr
    put(0x4480, {0x38840001, 0x4E800020});
    regs[14] = 0x4440, regs[REG_PC - 1] = 0x4400;
    jitcounts = {};
  });
  EXPECT_EQ(views[1], views[0]);
  EXPECT_EQ(regs[3], 2500u);
  EXPECT_EQ(regs[4], 2000u);
#if defined(__x86_64__) && defined(__linux__)
  // Each block is translated as it first runs (jithot 1): a few laps find
  // their blocks afresh, the rest none.
  EXPECT_LE(jitcounts.before[X_JUMP], 16u) << "entries " << jitcounts.entries << ", after " << jitcounts.after;
  EXPECT_LE(jitcounts.entries, 40u) << "after " << jitcounts.after << ", before a jump " << jitcounts.before[X_JUMP];
#endif
}

// A stop right after a load that ran in place leaves the block of the fetch
// stamped by its fetch, as one instruction at a time does: the load's own
// lookups came after it (the host chooses victims by these stamps).
TEST_F(Sim, AStopAfterALoadLeavesTheFetchsStamp) {
  std::vector<uint32_t> views[2];
  for (bool fast : {false, true}) {
    SetUp();
    // nop; lwz r4,4(r1); six nops; lwz r3,0(r1) (the stop after it); nop; (unknown)
    std::vector<uint32_t> code(8, 0x60000000);
    code[1] = 0x80810004;
    code.insert(code.end(), {0x80610000, 0x60000000, 0});
    put(0x1000, code);
    regs[1] = 0x1800, regs[REG_PC - 1] = 0x1000;
    decoderun(9);   // (kept, and the data's block found)
    regs[REG_PC - 1] = 0x1000;
    if (fast) {
      seen.clear();
      EXPECT_EQ(askingrun(100), 9u);
    } else {
      for (int k = 0; k < 9; k++) decodefull(regs[REG_PC - 1], DEC_EXEC, nullptr);
    }
    views[fast] = hostview();
  }
  EXPECT_EQ(views[1], views[0]);
}
