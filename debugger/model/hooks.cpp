// The target hooks of this PowerPC target.
#include "model/hooks.h"

#include <cstring>

#include "model/lookup.h"
#include "model/program.h"
#include "model/target.h"

// Answers the engine's target questions, many with fixed values, and routes variable access by
// storage class to registers or target memory. corefeatsetup sets tgtstate.corefeat, which then
// decides whether cyclecount looks at its core argument. regvarfix rewrites variable records in
// place, so a second run on the same function would convert converted numbers again.
uint32_t pendints[4];

uint32_t tgtptrmask(uint32_t) { return 0xFFFFFFFF; }
const char *tgtmemspace(void) { return ""; }
int tgtcoreready(int) { return 1; }
int tgthascore(int) { return 1; }
int tgtlinemap(void) { return 1; }
int tgttakeint(const uint32_t *) { return 0; }
int tgtnotrack(void) { return 0; }
void tgtloaded(int) {}
void tgtillegal(int, uint32_t, uint32_t) {}
void tgthostmsg(uintptr_t) {}
void tgthostmsg2(uintptr_t, uintptr_t) {}
const char *corelabel(int flag) { return flag ? " [z0] " : " [z1] "; }
const char *corelabel2(int flag) { return flag ? " z0 " : " z1 "; }
int ispc(uint32_t addr) { return addr == getpc(); }

char *ptrword(char *buf, uint32_t) {
  strcpy(buf, "*");
  return buf;
}

// Writes in front of cursor, so the caller must leave a free byte there.
char *ptrprefix(char *cursor, uint32_t) {
  *--cursor = '*';
  return cursor;
}

static bool inregister(int cls) {
  // Only the low byte selects the class: 0x104 counts as 4.
  cls &= 0xFF;
  return cls == 4 || cls == 5 || cls == 7 || cls == 15 || cls == 22;
}

uint32_t regread(int n) { return getreg(37 - n); }
void regwrite(int n, uint32_t value) { setreg(37 - n, value); }

uint32_t getvarlong(int cls, uint32_t addr) { return inregister(cls) ? regread((int)addr) : getlong(addr); }

void putvarlong(int cls, uint32_t addr, uint32_t value) {
  if (inregister(cls))
    regwrite((int)addr, value);
  else
    putlong(addr, value);
}

static uint32_t counter(const uint32_t *c) { return c ? *c : 0; }

uint32_t cyclecount(uint32_t, int core) {
  if (!tgtstate.corefeat) return counter(tgtstate.time);
  if (core == 0) return counter(tgtstate.time);
  if (core == 1) return counter(tgtstate.xtime);
  return 0;
}

uint32_t cyclecount2(void) { return counter(tgtstate.nbins); }

extern "C" void TGTRaiseInterrupt(uint32_t vector) {
  // These bounds keep bit within 0 to 127, so the word index stays below 4; 0xFFBE gives bit 32,
  // word 1 bit 0.
  if (!tgtstate.pendints || vector < 0xFF00 || vector > 0xFFFE || (vector & 1)) return;
  uint32_t bit = (0xFFFE - vector) / 2;
  tgtstate.pendints[bit / 32] |= 1u << (bit % 32);
}

void corefeatsetup(void) {
  // The low byte 0x75 leaves CF_GLOBALS, CF_PROJVARS and CF_BROWSER clear. Without the symbol,
  // corefeat keeps its earlier value.
  if (modellookup.symbol("__stext0")) tgtstate.corefeat = 0xFFFFFF75;
}

void regvarfix(FunctionRecord *f) {
  if (!f->entry || !f->vars) return;
  uint32_t x = (uint32_t)f->entry->extra;
  if (x) {
    uint32_t n = x & 0x1F, from = x >> 10 & 0x1F, to = x >> 5 & 0x1F;
    for (VarRecord *v = f->vars; v < f->varsend; v++) {
      if (v->cls == 4 || v->cls == 22) {
        uint32_t r = 36 - (uint32_t)v->value;
        // With n=2, from=3, to=30, value 32 means r=4, which moves to 31 and is stored as 5.
        if (from <= r && r < from + n) v->value = (int32_t)(36 - (r - from + to));
        if (v->cls == 22) v->value2 = 33 - v->value2 / 4;
      } else if (v->cls == 5) {
        uint32_t r = 36 - v->value2;
        if (from <= r && r < from + n) v->value2 = 36 - (r - from + to);
      }
    }
    return;
  }
  for (VarRecord *v = f->vars; v < f->varsend; v++) {
    if (v->cls == 22) v->value2 = 33 - v->value2 / 4;
    if (v->cls == 7) v->value2 = 33 - (uint32_t)v->value / 4;
  }
  // Needs value2 from the loop above: a class 7 value of 8 becomes class 4 with value 31.
  if (f->entry->line2 == f->entry->line1)
    for (VarRecord *v = f->vars; v < f->varsend; v++)
      if (v->cls == 7) {
        v->cls = 4;
        v->value = (int32_t)v->value2;
      }
}
