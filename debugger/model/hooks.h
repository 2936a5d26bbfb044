// What differs per target, as this PowerPC target answers it: small hooks the
// engine asks, the pending-interrupt bits, the second-core features, the
// register-variable fix-up of the debug information and the cycle counters.
#pragma once
#include <cstdint>

struct FunctionRecord;

uint32_t tgtptrmask(uint32_t ptr);
const char *tgtmemspace(void);
int tgtcoreready(int core);
int tgthascore(int core);
int tgtlinemap(void);
int tgttakeint(const uint32_t *pending);
int tgtnotrack(void);
void tgtloaded(int core);
void tgtillegal(int code, uint32_t a, uint32_t b);
void tgthostmsg(uintptr_t arg);
void tgthostmsg2(uintptr_t a, uintptr_t b);
const char *corelabel(int flag);
const char *corelabel2(int flag);
int ispc(uint32_t addr);
char *ptrword(char *buf, uint32_t attr);
char *ptrprefix(char *cursor, uint32_t attr);
uint32_t getvarlong(int cls, uint32_t addr);
void putvarlong(int cls, uint32_t addr, uint32_t value);
uint32_t cyclecount(uint32_t unused, int core);
uint32_t cyclecount2(void);

// Second-core feature bits.
enum : uint32_t {
  CF_DISASM = 0x01, CF_GLOBALS = 0x02, CF_LOCALS = 0x04, CF_PROJVARS = 0x08,
  CF_REGS = 0x10, CF_SOURCE = 0x20, CF_CALLS = 0x40, CF_BROWSER = 0x80,
};

// Pending interrupts: vector 0xFFFE is bit 0 of word 0, each lower even
// address the next bit, down to 0xFF00 (bit 31 of word 3).
extern uint32_t pendints[4];
extern "C" void TGTRaiseInterrupt(uint32_t vector);

// After a load: the second-core features from "__stext0" (the VLE boundary
// itself is set by vlesetup).
void corefeatsetup(void);

// Register numbers of register variables after the prologue's moves.
void regvarfix(FunctionRecord *func);

// Registers of register variables: register 37 - n of core 0.
uint32_t regread(int n);
void regwrite(int n, uint32_t value);
