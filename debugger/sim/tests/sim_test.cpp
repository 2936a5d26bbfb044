// The simulator library on a small host of its own: a flat memory of
// 512-byte blocks, a cycle counter and a name for one address. Nothing of the
// debugger is linked, so this also shows the library stands alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/decode.h"
#include "sim/fastexec.h"
#include "sim/simhost.h"

namespace {

enum { NBLOCKS = 16 };
uint8_t bytes[NBLOCKS][MEMBLOCKSIZE];
MemBlock blocks[NBLOCKS];
int32_t hitnum;
uint32_t regs[NREGS], cycles, *timer = &cycles, vlebound = 0xFFFFFFFF;
MemBlock *&fetchlast = simmem.fetchlast, *&datalast = simmem.datalast;
uint16_t &usecount = simmem.usecount;
int misses, hooked;

// The host's lookup: every block is there; n byte lookups as one.
MemBlock *lookup(uint32_t addr, unsigned n) {
  MemBlock *b = &blocks[(addr / MEMBLOCKSIZE) % NBLOCKS];
  b->stamp = (int16_t)(uint16_t)(usecount + n - 1);
  usecount = (uint16_t)(usecount + n);
  misses++;
  return b;
}
uint8_t *at(uint32_t addr) { return &bytes[(addr / MEMBLOCKSIZE) % NBLOCKS][addr % MEMBLOCKSIZE]; }

uint32_t fetchlong(uint32_t a) { return simbe32((fetchlast = lookup(a, 4))->data + a % MEMBLOCKSIZE); }
uint16_t fetchword(uint32_t a) { return simbe16((fetchlast = lookup(a, 2))->data + a % MEMBLOCKSIZE); }
uint8_t readbyte(uint32_t a) { return hooked++, datalast = lookup(a, 1), *at(a); }
uint16_t readword(uint32_t a) { return hooked++, datalast = lookup(a, 2), simbe16(at(a)); }
uint32_t readlong(uint32_t a) { return hooked++, datalast = lookup(a, 4), simbe32(at(a)); }
void writebyte(uint32_t a, uint8_t v) { hooked++, datalast = lookup(a, 1), *at(a) = v; }
void writeword(uint32_t a, uint16_t v) { hooked++, datalast = lookup(a, 2), at(a)[0] = (uint8_t)(v >> 8), at(a)[1] = (uint8_t)v; }
void writelong(uint32_t a, uint32_t v) {
  hooked++, datalast = lookup(a, 4);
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

struct Sim : ::testing::Test {
  void SetUp() override {
    memset(bytes, 0, sizeof bytes);
    for (int i = 0; i < NBLOCKS; i++) blocks[i] = {(uint32_t)i * MEMBLOCKSIZE, 0, 1, 0, bytes[i]};
    fetchlast = datalast = nullptr;
    memset(regs, 0, sizeof regs);
    cycles = 0, usecount = 0, misses = hooked = 0, illegal = illegalat = 0;
    simmem.watch = 0;
    for (ExecEntry &e : dcache) e.op = X_EMPTY;
    illegalhook = onillegal;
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
