// Extension API: target memory, registers, interrupts, the cycle counter,
// disassembly and the fixed facts of the target. Thin on purpose: each
// forwards to the target model. Memory goes straight to target memory, so a
// memory hook may call these without being called again.
#include <cstdint>
#include <cstring>

#include "command/lookups.h"
#include "api/contract/tevapi.h"
#include "model/callstack.h"
#include "sim/decode.h"
#include "model/hooks.h"
#include "model/target.h"

static_assert((int)TEV_NREGS == (int)NREGS && (int)TEV_REGBLOCKSIZE == (int)REGBLOCKSIZE, "one register block");
static_assert((int)TEV_DISASMSIZE == (int)DECTEXTSIZE, "one disassembly text size");

extern "C" {

uint8_t ReadByte(uint32_t addr) { return getbyte(addr); }
void WriteByte(uint32_t addr, uint32_t value) { putbyte(addr, (uint8_t)value); }
uint16_t ReadWord(uint32_t addr) { return getword(addr); }
void WriteWord(uint32_t addr, uint32_t value) { putword(addr, (uint16_t)value); }
uint32_t ReadLong(uint32_t addr) { return getlong(addr); }
void WriteLong(uint32_t addr, uint32_t value) { putlong(addr, value); }

void ReadMemory(void *buffer, uint32_t addr, uint32_t length) {
  if (buffer) getbytes(buffer, addr, length);
}

void WriteMemory(const void *buffer, uint32_t addr, uint32_t length) {
  if (buffer) putbytes(addr, buffer, length);
}

char *GetRegisterList(void) { return reglist(); }
int GetRegisterCode(const char *name) { return name ? regnum(name) : 0; }
int GetRegisterSize(int num) { return regsize(num); }
int GetNamedRegisterSize(const char *name) { return name ? namedregsize(name) : 0; }
uint32_t ReadRegister(int num) { return getreg(num); }
// An unknown name is register 0: the register error on a read.
uint32_t ReadNamedRegister(const char *name) { return name ? getreg(regnum(name)) : 0; }
uint32_t ReadPC(void) { return getpc(); }
void WriteRegister(int num, uint32_t value) { writereg(num, value); }

void WriteNamedRegister(const char *name, uint32_t value) {
  if (name) setreg(regnum(name), value);
}

void WritePC(uint32_t value) { setpc(value); }
int GetRegistersBlockSize(void) { return regblocksize(); }

void SaveRegisters(uint32_t *block) {
  if (block) storeregs(block);
}

void RestoreRegisters(const uint32_t *block) {
  if (block) loadregs(block);
}

// The block holds core 0's 37 words only: any other number, core 1's
// included, reads nothing.
uint32_t ReadSavedRegister(const uint32_t *block, int num) {
  if (!block || num < 1 || num > NREGS) return 0;
  return block[num - 1];
}

uint32_t ReadSavedNamedRegister(const uint32_t *block, const char *name) {
  return name ? ReadSavedRegister(block, regnum(name)) : 0;
}

uint32_t ReadSavedPC(const uint32_t *block) { return block ? savedpc(block) : 0; }

void RaiseInterrupt(uint32_t vector) { TGTRaiseInterrupt(vector); }

uint32_t GetCycleCount(void) { return tgtstate.time ? *tgtstate.time : 0; }

int SetChronology(int flag) {
  setchronology(flag);
  return flag;
}

int Disassemble(uint32_t addr, char *text) { return text ? disassemblekept(addr, text) : 0; }

const char *GetTargetProcessor(void) { return "PPC"; }
int GetExecutionType(void) { return 1; }
int GetTargetAddressSize(void) { return 8; }
int GetTargetIntSize(void) { return 4; }

}  // extern "C"
