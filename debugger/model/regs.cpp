// The register banks of both cores, register names, dumps and saved blocks.
#include <cstdlib>
#include <cstring>

#include "model/sink.h"
#include "model/target.h"
#include "model/util.h"

// Reads and writes the registers held in tgtstate, the state that the functions here share. A
// register number is one more than its slot in a bank, which leaves 0 free to mean no register,
// and REG_CORE1 set in it selects the second bank. getreg and setreg resolve a number through
// regslot, while the saved blocks, the reset and the dump go straight to core 0's bank.
TargetState tgtstate;

// The order fixes the register numbers: r0 is number 1 in slot 0, pc is number 37 in slot 36. The
// null at the end stops regnum's search.
static const char *const regnames[NREGS + 1] = {
    "r0",  "r1",  "r2",  "r3",  "r4",  "r5",  "r6",  "r7",  "r8",  "r9",  "r10", "r11", "r12",
    "r13", "r14", "r15", "r16", "r17", "r18", "r19", "r20", "r21", "r22", "r23", "r24", "r25",
    "r26", "r27", "r28", "r29", "r30", "r31", "lr",  "ctr", "cr",  "xer", "pc",  nullptr};

// The word of a register number, or null outside 1..37 once the core bit is off.
static uint32_t *regslot(int num) {
  int core = num & REG_CORE1 ? 1 : 0;
  int n = num & ~REG_CORE1;
  if (n < 1 || n > NREGS) return nullptr;
  return &tgtstate.regs[core][n - 1];
}

uint32_t getreg(int num) {
  uint32_t *r = regslot(num);
  // An unknown number answers ReportError's 1, so the result alone does not tell it from a
  // register holding 1.
  if (!r) return (uint32_t)ReportError(MSG_UNKNOWN_REGISTER);
  return *r;
}

void setreg(int num, uint32_t value) {
  // An unknown number is ignored without a report, unlike in getreg.
  if (uint32_t *r = regslot(num)) *r = value;
}

void writereg(int num, uint32_t value) { setreg(num, value); }
uint32_t getpc(void) { return tgtstate.regs[0][REG_PC - 1]; }
void setpc(uint32_t value) { tgtstate.regs[0][REG_PC - 1] = value; }
uint32_t corepc(int core) { return tgtstate.regs[core ? 1 : 0][REG_PC - 1]; }

int regnum(const char *name) {
  for (int i = 0; regnames[i]; i++)
    if (strcmp(regnames[i], name) == 0) return i + 1;
  return 0;
}

const char *regname(int num) {
  int n = num & ~REG_CORE1;
  return n >= 1 && n <= NREGS ? regnames[n - 1] : nullptr;
}

char *reglist(void) {
  size_t size = 1;
  // Each name needs its length and a null, and the 1 that size starts with pays for the empty text
  // closing the list.
  for (int i = 0; i < NREGS; i++) size += strlen(regnames[i]) + 1;
  char *list = (char *)malloc(size);
  if (!list) return nullptr;
  char *p = list;
  for (int i = 0; i < NREGS; i++) p = catstr(p, regnames[i], nullptr) + 1;
  *p = 0;
  return list;
}

int regsize(int) { return 4; }
int namedregsize(const char *) { return 4; }
int regblocksize(void) { return REGBLOCKSIZE; }

void storeregs(uint32_t *block) { memcpy(block, tgtstate.regs[0], REGBLOCKSIZE); }
void loadregs(const uint32_t *block) { memcpy(tgtstate.regs[0], block, REGBLOCKSIZE); }

uint32_t savedreg(const uint32_t *block, int num) {
  // A block holds one bank, so the core bit is dropped: r3 of either core reads block[3].
  int n = num & ~REG_CORE1;
  return n >= 1 && n <= NREGS ? block[n - 1] : 0;
}

uint32_t savedpc(const uint32_t *block) { return block[REG_PC - 1]; }

void resetregs(void) {
  memset(tgtstate.regs[0], 0, REGBLOCKSIZE);
  // Has to follow the clearing, which would wipe pc again. The start address is read from target
  // memory, so that must be loaded first.
  setpc(getlong(4));
}

int regdump(char *buf) {
  const uint32_t *r = tgtstate.regs[0];
  // The limit of 511 leaves the last of the buffer's 512 bytes for the null stored at buf[n].
  int n = fmtbuf(buf, 511,
                 "r0:%+08hl  r8:%+08hl r16:%+08hl r24:%+08hl xer:%+08hl cr:%+08hl\n"
                 "r1:%+08hl  r9:%+08hl r17:%+08hl r25:%+08hl ctr:%+08hl lr:%+08hl\n"
                 "r2:%+08hl r10:%+08hl r18:%+08hl r26:%+08hl  pc:%+08hl\n"
                 "r3:%+08hl r11:%+08hl r19:%+08hl r27:%+08hl\n"
                 "r4:%+08hl r12:%+08hl r20:%+08hl r28:%+08hl\n"
                 "r5:%+08hl r13:%+08hl r21:%+08hl r29:%+08hl\n"
                 "r6:%+08hl r14:%+08hl r22:%+08hl r30:%+08hl\n"
                 "r7:%+08hl r15:%+08hl r23:%+08hl r31:%+08hl",
                 r[0], r[8], r[16], r[24], r[REG_XER - 1], r[REG_CR - 1],
                 r[1], r[9], r[17], r[25], r[REG_CTR - 1], r[REG_LR - 1],
                 r[2], r[10], r[18], r[26], r[REG_PC - 1],
                 r[3], r[11], r[19], r[27],
                 r[4], r[12], r[20], r[28],
                 r[5], r[13], r[21], r[29],
                 r[6], r[14], r[22], r[30],
                 r[7], r[15], r[23], r[31]);
  buf[n] = 0;
  return n;
}

void setvlebound(const char *name, int defined, uint32_t value) {
  // Removing the symbol puts the boundary back to 0.
  if (strcmp(name, ".vle") == 0) tgtstate.vlebound = defined ? value : 0;
}
