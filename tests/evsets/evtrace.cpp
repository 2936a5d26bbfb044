// evtrace: the complete trace of a program's run, one instruction at a
// time, for the checker of generated event sets (evsets_test.cpp).
//   evtrace [-n COUNT] PROGRAM
// loads PROGRAM as the debugger does and runs it instruction by instruction
// until an instruction the simulator does not know (or COUNT instructions),
// printing "i PC LR R1" before each instruction (the link register and the
// stack pointer tell calls and returns apart) and, for each data access it
// makes, "r ADDR SIZE" or "w ADDR SIZE VALUE" (hexadecimal), in order; last
// "end PC".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/progfile.h"
#include "model/target.h"
#include "sim/blockjit.h"
#include "sim/decode.h"
#include "sim/simhost.h"
#include "support.h"
#include "winconsole.h"

namespace {

uint32_t cycles;
SimHost plain;

uint8_t rb(uint32_t a) { printf("r %x 1\n", a); return plain.readbyte(a); }
uint16_t rw(uint32_t a) { printf("r %x 2\n", a); return plain.readword(a); }
uint32_t rl(uint32_t a) { printf("r %x 4\n", a); return plain.readlong(a); }
void wb(uint32_t a, uint8_t v) { printf("w %x 1 %x\n", a, v); plain.writebyte(a, v); }
void ww(uint32_t a, uint16_t v) { printf("w %x 2 %x\n", a, v); plain.writeword(a, v); }
void wl(uint32_t a, uint32_t v) { printf("w %x 4 %x\n", a, v); plain.writelong(a, v); }

}  // namespace

int main(int argc, char **argv) {
  OpenStdFiles();
  uint32_t count = 1000000;
  int i = 1;
  if (argc == 4 && !strcmp(argv[1], "-n")) count = (uint32_t)strtoul(argv[2], nullptr, 0), i = 3;
  if (i != argc - 1) {
    fputs("usage: evtrace [-n COUNT] PROGRAM\n", stderr);
    return 1;
  }
  memcacheinit(MEMCACHEDEFAULT);
  memfileopen();
  tgtstate.time = &cycles;
  ProgStart start;
  if (!progload(argv[i], &start)) {
    fprintf(stderr, "evtrace: %s does not load\n", argv[i]);
    return 1;
  }
  tgtstate.vlebound = start.vlebound;
  setpc(start.pc);
  simsetway(SIMWAY_SINGLE);
  plain = simhost;
  simhost.readbyte = rb, simhost.readword = rw, simhost.readlong = rl;
  simhost.writebyte = wb, simhost.writeword = ww, simhost.writelong = wl;
  simmem.watch |= SIMWATCH_DATA;
  memtrust(1);
  for (uint32_t n = 0; n < count; n++) {
    printf("i %x %x %x\n", getpc(), getreg(33), getreg(2));
    if (decoderun(1) != 1) break;
  }
  memtrust(0);
  printf("end %x\n", getpc());
  simhost = plain;
  simmem.watch &= (uint8_t)~SIMWATCH_DATA;
  memfileclose();
  memcachefree();
  return 0;
}
