// Register sets, the registers a function starts with, parameter registers
// and the checkpoints of code selection.
#include <algorithm>
#include <cstring>

#include "gen.h"


// Tracks registers as bits of nine-byte sets and keeps the sets of the run and of the current
// function in genrun().regstate. initregs has to build the scratch set first, since funcregs
// copies it when a function starts; readregvar, readregs and readsaved then fill in parameters and
// register variables from the input. paramlookup and paramtake use that state to decide whether a
// parameter can still be used in its register. regsave and regrestore take code selection back to
// an earlier point, and newlabel steps by two, so its numbers keep one parity.
unsigned newlabel(void) { return genrun().labelcounter += 2; }

// A pair stands for its two registers.
static bool ispair(int n) { return n >= REG_PAIR && n <= REG_PAIRLAST; }

static void setbit(RegSet &s, int n, bool on) {
  // Numbers outside 1 to 71 are dropped silently, so register 0, which stands for none, cannot be
  // set or cleared here; 71 is the last bit of the nine bytes.
  if (n <= 0 || n > 71) return;
  if (on) s.b[n / 8] |= (uint8_t)(1u << (n % 8));
  else s.b[n / 8] &= (uint8_t)~(1u << (n % 8));
}

static bool bit(const RegSet &s, int n) { return n >= 0 && n <= 71 && (s.b[n / 8] >> (n % 8) & 1); }

void regclear(RegSet &s) { memset(s.b, 0, sizeof s.b); }

// A pair sets or clears both of its registers.
static void setreg(RegSet &s, int n, bool on) {
  // Pair n maps to n - 61 and n - 60, so 65 would mean 4 and 5.
  if (ispair(n)) {
    setbit(s, n - 61, on);
    setbit(s, n - 60, on);
  } else {
    setbit(s, n, on);
  }
}

void regadd(RegSet &s, int n) { setreg(s, n, true); }
void regdel(RegSet &s, int n) { setreg(s, n, false); }

int reghas(const RegSet &s, int n) {
  // A pair counts as present only while both halves are.
  if (ispair(n)) return bit(s, n - 61) && bit(s, n - 60);
  return bit(s, n);
}

void regrange(RegSet &s, bool clear, int from, int to) {
  if (clear) regclear(s);
  for (int n = from; n <= to; n++) regadd(s, n);
}

int regany(const RegSet &s) {
  for (uint8_t x : s.b)
    if (x) return 1;
  return 0;
}

int regsame(const RegSet &a, const RegSet &b) { return memcmp(a.b, b.b, sizeof a.b) == 0; }
void regand(RegSet &a, const RegSet &b) { for (int i = 0; i < 9; i++) a.b[i] &= b.b[i]; }
void regor(RegSet &a, const RegSet &b) { for (int i = 0; i < 9; i++) a.b[i] |= b.b[i]; }
void regxor(RegSet &a, const RegSet &b) { for (int i = 0; i < 9; i++) a.b[i] ^= b.b[i]; }
void regandnot(RegSet &a, const RegSet &b) { for (int i = 0; i < 9; i++) a.b[i] &= (uint8_t)~b.b[i]; }

int regfirst(const RegSet &s, int from, int to) {
  for (int n = from; n <= to; n++) {
    if (reghas(s, n)) {
      // The pick leaves untouched but stays in s: a caller that wants another register must remove
      // it from s itself, or the same number comes back.
      regdel(genrun().regstate.untouched, n);
      return n;
    }
  }
  return 0;
}

// Narrows b to the part it shares with a, or leaves b whole when they share nothing: a 0x0C with b
// 0x06 gives 0x04, a 0x08 with b 0x06 gives 0x06.
uint32_t regmask(uint32_t a, uint32_t b) { return (a & b) ? a & b : b; }

int regphys(int n) {
  if (n == REG_PUSHED || n == REG_FRAME || n == REG_STACK) return 2;
  return n;
}

// Location state bits that say an evaluated node holds its registers.
enum { ST_OWNINDEX = 0x10000, ST_OWNBASE = 0x4000 };

// Adds to s, or takes out of it, the index and base registers the state bits say the node holds.
// Returns 1 if it holds at least one, even when the set did not change.
int regrelease(const ExprNode *node, RegSet &s, bool add) {
  const Loc &l = node->loc;
  if (l.base & 0x80) return 0;   // pushed: the value owns no register
  int owned = 0;
  if ((node->state & ST_OWNINDEX) && l.index) {
    add ? regadd(s, l.index) : regdel(s, l.index);
    owned = 1;
  }
  if ((node->state & ST_OWNBASE) && l.base) {
    add ? regadd(s, l.base) : regdel(s, l.base);
    owned = 1;
  }
  return owned;
}

// ---------------------------------------------------------------------------
// The sets of the program and of a function

static bool floatregs(void) { return genrun().hdrflags & IRF_FLOATREGS; }

void initregs(void) {
  regrange(genrun().regstate.scratch, true, 4, 13);
  if (floatregs()) regrange(genrun().regstate.scratch, false, 36, 45);
  genrun().regstate.marked = genrun().regstate.scratch;
  // setbit ignores 0, so bit 0 is written into the byte directly.
  genrun().regstate.marked.b[0] |= 1;
}

static void freeparams(void) {
  while (genrun().regstate.paramlist) genrun().regstate.paramlist = freeblock(genrun().regstate.paramlist, genrun().regstate.paramlist->link);
  genrun().regstate.paramcount = 0;
}

// The scratch base with r14 to r31 (and fr14 to fr31).
static void fullbase(RegSet &s) {
  s = genrun().regstate.scratch;
  regrange(s, false, 15, 32);
  if (floatregs()) regrange(s, false, 47, 64);
}

void funcregs(void) {
  freeparams();
  genrun().regstate.stmtbase = genrun().regstate.scratch;
  fullbase(genrun().regstate.untouched);
  regclear(genrun().regstate.regvars);
  regclear(genrun().regstate.params);
  regclear(genrun().regstate.keptparams);
  regclear(genrun().regstate.usedparams);
  genrun().regstate.lowgen = genrun().regstate.lowfloat = 0;
  genrun().regstate.highgen = genrun().regstate.highfloat = 0;
  genrun().regstate.paramend = 0;
  // Eight free bits in each half: paramreg maps bits 0 to 7 to registers 4 to 11 and bits 16 to 23
  // to the floating ones, 34 to 41.
  genrun().regstate.allocmask = 0xff00ff;
  genrun().regstate.regsflag = 0;
  genrun().regstate.argsize = 0;
  genrun().regstate.savedcount = 0;
}

static bool isfloat(uint32_t code) { return code == IRT_FLOAT || code == IRT_DOUBLE; }

// Takes the lowest free register for the type and clears its bit in *mask; 0 means none was left.
// With floating registers on, a float or double looks at bits 16 to 31 only and does not fall back
// to the general ones.
int paramreg(uint32_t type, uint32_t *mask) {
  int n = 0;
  if (floatregs() && isfloat(type)) {
    for (int i = 16; i < 32 && !n; i++) {
      if (*mask & (1u << i)) {
        *mask &= ~(1u << i);
        n = 34 + (i - 16);
      }
    }
  } else if (type == IRT_DOUBLE) {
    for (int i = 0; i < 15 && !n; i++) {
      // A double needs two adjacent free bits, at any start. With bit 1 taken and bits 0, 2 and 3
      // free it gets 2 and 3, and bit 0 stays free for a later int.
      uint32_t two = 3u << i;
      if ((*mask & two) == two) {
        *mask &= ~two;
        n = REG_PAIR + i;
      }
    }
  } else {
    for (int i = 0; i < 16 && !n; i++) {
      if (*mask & (1u << i)) {
        *mask &= ~(1u << i);
        n = 4 + i;
      }
    }
  }
  if (n) regadd(genrun().regstate.usedparams, n);
  return n;
}

// Bytes of a parameter's stack slot; char and short keep their size when
// the parser does not widen them.
static int32_t slotsize(uint32_t code) {
  if (code == IRT_DOUBLE) return 8;
  if (code == IRT_STRUCT) return 0;
  if (genrun().hdrflags & 0x02) {
    if (code == IRT_CHAR || code == IRT_UCHAR || code == IRT_BF8) return 1;
    if (code == IRT_SHORT || code == IRT_BF16 || code == IRT_USHORT) return 2;
  }
  return 4;
}

void readregvar(void) {
  // Type, offset and kind are read before the limit check, so a rejected record is still consumed
  // whole.
  uint32_t code = gettype(nullptr, nullptr, nullptr) & TW_CODE;
  uint32_t offset;
  getlong(&offset);
  int kind = getbyte();
  if (genrun().regstate.paramcount >= MAXPARAMS) {
    // The tables hold eight: a further one must not overwrite them.
    error("too many register parameters", nullptr);
    return;
  }
  if (code == IRT_FLOAT && !(genrun().hdrflags & IRF_SINGLE)) code = IRT_DOUBLE;
  // The end of this slot, rounded down to a word: a double at 8 gives 16. Each accepted record
  // overwrites it, so the last one read counts when predictclass compares offsets with it.
  genrun().regstate.paramend = (int32_t)(((uint32_t)offset + (uint32_t)slotsize(code)) & ~3u);
  int reg = paramreg(code, &genrun().regstate.allocmask);
  if (reg >= 34 && reg <= 64) {
    genrun().regstate.highfloat = std::max(genrun().regstate.highfloat, reg);
  } else if (reg) {
    // A pair counts with its upper register.
    genrun().regstate.highgen = std::max(genrun().regstate.highgen, ispair(reg) ? reg - 60 : reg);
  }
  if (code == IRT_PTR) code = IRT_UINT;
  ParamRec *p = (ParamRec *)newblock(sizeof(ParamRec), genrun().regstate.paramlist);
  p->offset = (int32_t)offset;
  p->type = code;
  p->reg = (uint32_t)reg;
  p->loc = Loc{};
  p->loc.base = REG_FRAME;
  p->loc.indir = 1;
  p->loc.value = (int32_t)offset;
  p->loc.flags = (uint32_t)reg;
  p->inslot = false;
  p->inreg = false;
  genrun().regstate.paramlist = p;
  genrun().regstate.paramcount++;
  if (reg) {
    regadd(genrun().regstate.params, reg);
    if (kind) regadd(genrun().regstate.keptparams, reg);
  }
}

void readregs(void) {
  uint32_t intmask, floatmask;
  getlong(&intmask);
  getlong(&floatmask);
  genrun().regstate.regsflag = (uint8_t)getbyte();
  fullbase(genrun().regstate.stmtbase);
  genrun().regstate.untouched = genrun().regstate.stmtbase;
  regclear(genrun().regstate.regvars);
  genrun().regstate.lowgen = genrun().regstate.lowfloat = 0;
  // A clear mask bit marks a register variable: bit 0 is register 32, bit 17 is 15. The mask
  // 0xFFFFFFFC gives 32 and 31, and lowgen ends as 31 because the loop walks down through the
  // registers.
  uint32_t used = ~intmask & 0x3FFFF;
  for (int k = 0; k < 18; k++) {
    if (!(used >> k & 1)) continue;
    regadd(genrun().regstate.regvars, 32 - k);
    genrun().regstate.lowgen = 32 - k;
  }
  if (floatregs()) {
    used = ~floatmask & 0x3FFFF;
    for (int k = 0; k < 18; k++) {
      if (!(used >> k & 1)) continue;
      regadd(genrun().regstate.regvars, 64 - k);
      genrun().regstate.lowfloat = 64 - k;
    }
  }
  regandnot(genrun().regstate.stmtbase, genrun().regstate.regvars);
}

void readsaved(void) {
  getlong(&genrun().regstate.argsize);
  fullbase(genrun().regstate.stmtbase);
  genrun().regstate.untouched = genrun().regstate.stmtbase;
  // Register variables that came before stay out of the statements' reach.
  regandnot(genrun().regstate.stmtbase, genrun().regstate.regvars);
  int count = 0;
  // Counts the unbroken run of kept registers down from highgen. With highgen 7 and 4, 6 and 7
  // kept, it stops at 5 and gives 2.
  for (int n = genrun().regstate.highgen; n >= 4 && reghas(genrun().regstate.keptparams, n); n--) count++;
  genrun().regstate.savedcount = count;
}

// ---------------------------------------------------------------------------
// Parameter lookups

// The parameter whose slot holds the offset: the second word of a double
// belongs to it too.
static ParamRec *paramat(int32_t offset) {
  for (ParamRec *p = genrun().regstate.paramlist; p; p = p->link)
    if (offset >= p->offset && offset < p->offset + (p->type == IRT_DOUBLE ? 8 : 4)) return p;
  return nullptr;
}

// Without a set, the register is dropped from keptparams and untouched, and loc stays as it is.
// With a set, loc moves to the register if the access can be served from it, and the register
// leaves *set; otherwise the parameter is marked as used in its slot. A result of 0 leaves loc
// unchanged.
int paramlookup(Loc &loc, RegSet *set) {
  ParamRec *p = paramat(loc.value & ~3);
  if (!p || !p->reg) return 0;
  if (!set) {
    regdel(genrun().regstate.keptparams, p->reg);
    regdel(genrun().regstate.untouched, p->reg);
    return 1;
  }
  uint32_t code = loc.type & TW_CODE;
  int32_t within = loc.value & 3;
  int32_t want = 0;
  // The low-order bytes lie at the end of a big-endian word: for a slot at 8, a char matches the
  // register only when read at 11 and a short at 10. A char read at 8 goes to the slot.
  if (code == IRT_CHAR || code == IRT_UCHAR || code == IRT_BF8) want = 3;
  else if (code == IRT_SHORT || code == IRT_USHORT || code == IRT_BF16) want = 2;
  bool start = (loc.value & ~3) == p->offset;
  if (start && within == want && reghas(genrun().regstate.untouched, (int)p->reg) && reghas(*set, (int)p->reg)) {
    loc.base = (uint8_t)p->reg;
    regdel(*set, (int)p->reg);
    p->inreg = true;
    return 1;
  }
  regdel(genrun().regstate.keptparams, (int)p->reg);
  p->inslot = true;
  return 0;
}

// With strict, the node must already sit in the parameter's register. Unlike paramlookup, this
// leaves keptparams alone.
int paramtake(const ExprNode *node, bool strict) {
  ParamRec *p = paramat(node->value);
  if (!p || !p->reg) return 0;
  if (strict && node->loc.base != p->reg) return 0;
  regdel(genrun().regstate.untouched, (int)p->reg);
  return 1;
}

// ---------------------------------------------------------------------------
// Checkpoints

void regsave(Checkpoint &cp, const RegSet *extra) {
  cp.labels = genrun().labelcounter;
  cp.untouched = genrun().regstate.untouched;
  cp.bufpos = genrun().fn.bufpos;
  cp.bufmark = genrun().fn.bufmark;
  cp.sizecount = genrun().fn.sizecount;
  cp.pushdepth = genrun().fn.pushdepth;
  cp.frameuse = genrun().fn.frameuse;
  cp.framelow = genrun().fn.framelow;
  cp.framecur = genrun().fn.framecur;
  cp.tempcur = genrun().fn.tempcur;
  cp.templow = genrun().fn.templow;
  cp.highgen = genrun().regstate.highgen;
  if (extra) cp.extra = *extra;
}

// Must mirror regsave field by field, or part of the abandoned attempt would live on. keptparams
// and the inslot and inreg marks are not in a checkpoint, so what paramlookup did to them stays.
void regrestore(const Checkpoint &cp, RegSet *extra) {
  // Labels issued during the attempt may already be named in text that
  // stays: they are never handed out twice.
  genrun().labelcounter = std::max(cp.labels, genrun().labelcounter);
  genrun().regstate.untouched = cp.untouched;
  genrun().fn.bufpos = cp.bufpos;
  genrun().fn.bufmark = cp.bufmark;
  genrun().fn.sizecount = cp.sizecount;
  genrun().fn.pushdepth = cp.pushdepth;
  genrun().fn.frameuse = cp.frameuse;
  genrun().fn.framelow = cp.framelow;
  genrun().fn.framecur = cp.framecur;
  genrun().fn.tempcur = cp.tempcur;
  genrun().fn.templow = cp.templow;
  genrun().regstate.highgen = cp.highgen;
  if (extra) *extra = cp.extra;
}
