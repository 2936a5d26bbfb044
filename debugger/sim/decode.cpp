// decode: finds the record of the instruction at an address, extracts its
// operands into the decoder slots, writes the disassembly text and runs the
// execution handler of the record's group.
#include "sim/decode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include <sys/mman.h>

#include "isa.h"
#include "sim/blockrun.h"
#include "sim/fastexec.h"
#include "sim/simhost.h"

DecodeState decstate;
SimMem simmem;
SimPlainBlock simplainmap[SIMPLAINBLOCKS];

void simplainforget(void) {
  for (uint32_t i = 0; i < SIMPLAINBLOCKS; i++) {
    const uint32_t none = simplainnone(i * MEMBLOCKSIZE);
    simplainmap[i] = {none, none, nullptr};
  }
}

void simplainput(uint32_t addr, uint8_t *data) {
  SimPlainBlock &e = simplainof(addr);
  e = {addr, simcodeblock(addr) ? simplainnone(addr) : addr, data};
}
void (*illegalhook)(int code, uint32_t value, uint32_t addr);

namespace {

const int MN_OR = findmnemonic("or");
const int MN_MTAR = findmnemonic("se_mtar");
const int MN_MFAR = findmnemonic("se_mfar");
const int MN_MTCRF = findmnemonic("mtcrf");

inline int32_t sext(uint32_t v, unsigned bits) {
  uint32_t sign = 1u << (bits - 1);
  return (int32_t)((v & ((sign << 1) - 1)) ^ sign) - (int32_t)sign;
}

inline int vlereg(unsigned code) { return IsaRxToGpr(code & 15); }

// The name the host gives an address or number, or null.
inline const char *exactname(uint32_t value) { return simhost.symname ? simhost.symname(value) : nullptr; }

const char *const gprnames[32] = {"r0",  "r1",  "r2",  "r3",  "r4",  "r5",  "r6",  "r7",  "r8",  "r9",  "r10",
                                  "r11", "r12", "r13", "r14", "r15", "r16", "r17", "r18", "r19", "r20", "r21",
                                  "r22", "r23", "r24", "r25", "r26", "r27", "r28", "r29", "r30", "r31"};
// A general register by its register number (1 for r0).
inline const char *regname(int num) { return gprnames[(num - 1) & 31]; }

// The disassembly text, cut at DECTEXTSIZE - 1 characters.
struct Text {
  char *buf;
  int len;
  __attribute__((format(printf, 2, 3))) void add(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int room = DECTEXTSIZE - len;
    int n = room > 0 ? vsnprintf(buf + len, (size_t)room, format, ap) : 0;
    va_end(ap);
    if (n > 0) len += n < room ? n : room - 1;
  }
};

void immtext(Text &t, int32_t v) {
  if (const char *name = exactname((uint32_t)v)) t.add("%s", name);
  else if (v >= -999 && v <= 999) t.add("%d", v);
  else t.add("0x%x", (uint32_t)v);
}

void reltext(Text &t, uint32_t target) {
  if (const char *name = exactname(target)) t.add("%s", name);
  else t.add("0x%08x", target);
}

void abstext(Text &t, uint32_t target) {
  if (const char *name = exactname(target)) t.add("%s", name);
  else t.add("0x%x", target);
}

// disp(rN); through r2 a displacement that names a symbol from "__sdata" on.
void memtext(Text &t, int32_t disp, int reg) {
  uint32_t sdata;
  if (reg == 2 && simhost.sdatabase && simhost.sdatabase(&sdata))
    if (const char *name = exactname(sdata + (uint32_t)disp)) {
      t.add("%s(%s)", name, regname(reg + 1));
      return;
    }
  t.add("%d(%s)", disp, regname(reg + 1));
}

// Extracts operand i of kind kind at shift s into the slots; writes its text.
// A memory operand's value is its displacement; exec lays the slots out for
// execution (an update form's base register follows in a slot of its own).
// Answers the slots used.
int operand(int i, unsigned kind, unsigned s, uint32_t w, bool vle, bool exec, Text *t) {
  DecodeState &d = decstate;
  uint8_t cls = OPC_IMM;
  uint32_t v = 0;
  int base = -1;       // memory operands: base register number 0..31
  int32_t disp = 0;
  switch (kind) {
    case OPK_GPR:
      cls = OPC_REG, v = ((w >> s) & 31) + 1;
      if (t) t->add("%s", regname((int)v));
      break;
    case OPK_VLEREG: {
      unsigned code = (w >> s) & 15;
      bool alt = (d.mnemonic == MN_MTAR && i == 0) || (d.mnemonic == MN_MFAR && i == 1);
      cls = OPC_REG, v = (uint32_t)(alt ? (int)code + 8 : vlereg(code)) + 1;
      if (t) t->add("%s", regname((int)v));
      break;
    }
    case OPK_CRF:
    case OPK_CRF2:
    case OPK_CRF0: {
      unsigned field = kind == OPK_CRF ? (w >> (s + 2)) & 7 : kind == OPK_CRF2 ? (w >> s) & 3 : (w >> s) & 7;
      cls = OPC_REG, v = REG_CR;
      d.opfield[i] = (uint8_t)field;
      if (t) t->add("cr%u", field);
      break;
    }
    case OPK_SIMM:
    case OPK_UIMM:
    case OPK_SPLIT:
      if (kind == OPK_SIMM) v = (uint32_t)(int32_t)(int16_t)w;
      else if (kind == OPK_UIMM) v = w & 0xFFFF;
      else v = ((d.flags & OPF_GROUP) == 11 ? (w >> 16) & 31 : (w >> 21) & 31) << 11 | (w & 0x7FF);
      if (t) immtext(*t, (int32_t)v);
      break;
    case OPK_SPLITS:
    case OPK_U5:
    case OPK_OIM5:
    case OPK_U7:
    case OPK_FXM:
    case OPK_SPR:
    case OPK_LI20:
    case OPK_SCI8:
      switch (kind) {
        case OPK_SPLITS: v = (uint32_t)sext(((w >> 21) & 31) << 11 | (w & 0x7FF), 16); break;
        case OPK_U5: v = (w >> s) & 31; break;
        case OPK_OIM5: v = ((w >> s) & 31) + 1; break;
        case OPK_U7: v = (w >> s) & 127; break;
        case OPK_FXM: v = (w >> (d.mnemonic == MN_MTCRF ? 12 : 17)) & 255; break;
        // The number's low half sits above its high half.
        case OPK_SPR: v = ((w >> s) & 31) << 5 | ((w >> (s + 5)) & 31); break;
        case OPK_LI20: v = (uint32_t)sext(((w >> 11) & 15) << 16 | ((w >> 16) & 31) << 11 | (w & 0x7FF), 20); break;
        default: {
          unsigned scl = (w >> 8) & 3;
          v = (w & 255) << (8 * scl);
          if (w & 0x400) v |= ~(0xFFu << (8 * scl));
          break;
        }
      }
      if (t) t->add("%d", (int32_t)v);
      break;
    case OPK_ABS:
    case OPK_ABS16:
      cls = OPC_ADDR;
      v = kind == OPK_ABS ? (uint32_t)sext(w & 0x03FFFFFC, 26) : (uint32_t)(int32_t)(int16_t)(w & 0xFFFC);
      if (t) abstext(*t, v);
      break;
    case OPK_REL24:
    case OPK_VREL24:
    case OPK_REL16:
    case OPK_REL8: {
      int32_t off;
      if (kind == OPK_REL24) off = sext(w & 0x03FFFFFC, 26);
      else if (kind == OPK_VREL24) off = sext(w & 0x01FFFFFE, 25);
      else if (kind == OPK_REL16) off = (int16_t)(w & (vle ? 0xFFFE : 0xFFFC));
      else off = (int8_t)(w & 255) * 2;
      cls = OPC_ADDR, v = d.addr + (uint32_t)off;
      if (t) reltext(*t, v);
      break;
    }
    case OPK_DISP:
      disp = (int16_t)w, base = (w >> 16) & 31;
      if (base == 0) {
        // No base register: the displacement is an absolute address.
        cls = OPC_ADDR, v = (uint32_t)disp;
        if (t) abstext(*t, v);
        base = -1;
      }
      break;
    case OPK_DISP8: disp = (int8_t)(w & 255), base = (w >> 16) & 31; break;
    case OPK_SD4: {
      int scale = (d.flags & OPF_BYTE) ? 1 : (d.flags & OPF_HALF) ? 2 : 4;
      disp = (int32_t)((w >> 8) & 15) * scale, base = vlereg(w & 15);
      break;
    }
    case OPK_SPED2:
    case OPK_SPED4:
    case OPK_SPED8:
      disp = (int32_t)((w >> 11) & 31) << (kind - OPK_SPED2 + 1), base = (w >> 16) & 31;
      break;
    default:
      if ((kind & 0xC0) == OPK_FIELD || (kind & 0xC0) == OPK_SFIELD) {
        unsigned width = kind & 31;
        v = (w >> s) & ((1u << width) - 1);
        if ((kind & 0xC0) == OPK_SFIELD) v = (uint32_t)sext(v, width);
        if (t) t->add("%d", (int32_t)v);
      } else {
        cls = 0;   // a kind without an operand: nothing, the shift is still used
      }
      break;
  }
  if (base >= 0) {
    cls = OPC_ADDR;
    v = (uint32_t)disp;
    d.memslot = (uint8_t)i;
    d.membase = (uint8_t)(base + 1);
    if (t) memtext(*t, disp, base);
  }
  d.opclass[i] = cls;
  d.opvalue[i] = v;
  if (base >= 0 && exec && (d.flags & OPF_UPDATE)) {
    d.opclass[i + 1] = OPC_REG;
    d.opvalue[i + 1] = (uint32_t)base + 1;
    return 2;
  }
  return 1;
}

}  // namespace

// The size of a huge page: the large tables below start on one (see
// advisehuge).
enum : size_t { HUGEPAGE = 2 << 20 };

// Decodes kept for execution, per code page (fastexec.h); each entry's full
// decode lies beside it, with its memory operand's displacement unadded.
alignas(HUGEPAGE) ExecEntry dcache[NDCACHE];
uint64_t simcodebits[1u << 17];
uint32_t coderun;
uint64_t keptdatatakes;
uint32_t pagereuses;
alignas(HUGEPAGE) KeptBlock keptblocks[NKEPTBLOCKS];
uint32_t pagegen[NCODEPAGES];
uint32_t jitepoch = 1;
RecentPage recentpages[32];
uint8_t codecover[NCODEPAGES][MEMBLOCKSIZE];
const uint8_t nocover[MEMBLOCKSIZE] = {};
namespace {
alignas(HUGEPAGE) DecodeState dstate[NDCACHE];

// The large tables (the blocks 8.8 MB, the entries and their decodes 3.8 MB)
// hold a slot for everything a program may keep, and a program's blocks lie
// apart in theirs (by their addresses), each slot in a 4 KB page of its own:
// a short run of a large program would take a page fault at nearly every
// block and code page, which costs more than running them, most of all on a
// virtual machine. Aligned to and advised for huge pages, a table costs a
// fault per 2 MB of it that a program reaches (where the system gives no
// huge pages, they fault as before). The advice reaches to the next huge
// page's start, as a table's last part would otherwise never be one.
int advisehuge(void *table, size_t size) {
  return madvise(table, (size + HUGEPAGE - 1) / HUGEPAGE * HUGEPAGE, MADV_HUGEPAGE);
}
[[maybe_unused]] const int tablesadvised = advisehuge(keptblocks, sizeof keptblocks) |
                                           advisehuge(dcache, sizeof dcache) | advisehuge(dstate, sizeof dstate);
// (A zero entry would hold block 0.) Filled after the advice: the map shares
// the entries' huge page, which a page touched before would have split.
const bool simplainready = (simplainforget(), true);

// The pages' blocks and their order of use: a chain per hash bucket of the
// block address, and the run in which each was last compared with memory.
struct PageInfo {
  uint32_t base;
  uint32_t checked;
  int16_t chain;
  bool used;
  uint64_t filled[PAGESLOTS / 64];   // slots with an entry
};
PageInfo pages[NCODEPAGES];
int16_t pagehead[256];
int pagehand;
bool pagesready;
inline RecentPage &recentpage(uint32_t base) { return recentpages[(base / MEMBLOCKSIZE) & 31]; }
uint32_t gencount;

// The page i's entries changed: its blocks no longer hold. The generations
// count on across all pages, so that none is ever used twice.
inline void touchpage(int i) {
  if (++gencount == 0) {
    // Wrapped: every block made so far is forgotten.
    for (KeptBlock &k : keptblocks) k = {}, k.way[0] = k.way[1] = {&k, 0, 0, 0, nullptr};
    gencount = 1;
  }
  pagegen[i] = gencount;
  jitunlink();
}

// One count for the blocks made and the slots filled, so that a block can
// tell a slot filled after it was made (slotmade) from one it was made
// from. Never 0: a way of a block made right now notes none.
uint32_t madecount;
uint32_t slotmade[NDCACHE];
uint32_t nextmade(void) {
  if (++madecount == 0) {
    // Wrapped: nothing made so far can be told apart any more.
    for (KeptBlock &k : keptblocks) k = {}, k.way[0] = k.way[1] = {&k, 0, 0, 0, nullptr};
    memset(slotmade, 0, sizeof slotmade);
    madecount = 1;
  }
  return madecount;
}

inline unsigned pagebucket(uint32_t base) { return (base / MEMBLOCKSIZE) & 255; }
inline ExecEntry *entries(int i) { return dcache + (size_t)i * PAGESLOTS; }
inline int pageindex(const ExecEntry *e) { return (int)((e - dcache) / PAGESLOTS); }

inline void markcode(uint32_t base, bool on) {
  uint64_t bit = 1ull << ((base >> 9) & 63);
  if (on)
    simcodebits[base >> 15] |= bit;
  else
    simcodebits[base >> 15] &= ~bit;
  SimPlainBlock &plain = simplainof(base);
  if (plain.tag == base) plain.storetag = on ? simplainnone(base) : base;
}

void readypages(void) {
  if (pagesready) return;
  memset(pagehead, 0xFF, sizeof pagehead);
  pagesready = true;
}

int pageof(uint32_t base) {
  readypages();
  for (int i = pagehead[pagebucket(base)]; i >= 0; i = pages[i].chain)
    if (pages[i].base == base) return i;
  return -1;
}

// The bytes of page i that its entries were decoded from, made again from
// the entries left.
void recover(int i) {
  uint8_t *const cover = codecover[i];
  memset(cover, 0, MEMBLOCKSIZE);
  const PageInfo &p = pages[i];
  for (unsigned w = 0; w < PAGESLOTS / 64; w++)
    for (uint64_t bits = p.filled[w]; bits; bits &= bits - 1) {
      const unsigned slot = w * 64 + (unsigned)__builtin_ctzll(bits);
      const ExecEntry &e = entries(i)[slot];
      const uint32_t len = std::min<uint32_t>(e.next - e.addr, MEMBLOCKSIZE - 2 * slot);
      memset(cover + 2 * slot, 1, len);
    }
}

// Empties the slot when it holds an entry (only then do the page's blocks
// change); answers whether it did.
bool emptyslot(int page, unsigned slot) {
  uint64_t &word = pages[page].filled[slot / 64];
  const uint64_t bit = 1ull << (slot % 64);
  if (!(word & bit)) return false;
  touchpage(page);
  word &= ~bit;
  setkeptop(entries(page)[slot], X_EMPTY);
  return true;
}

void emptypage(int i) {
  touchpage(i);
  PageInfo &p = pages[i];
  for (unsigned w = 0; w < PAGESLOTS / 64; w++)
    for (uint64_t bits = p.filled[w]; bits; bits &= bits - 1) setkeptop(entries(i)[w * 64 + __builtin_ctzll(bits)], X_EMPTY);
  memset(p.filled, 0, sizeof p.filled);
  memset(codecover[i], 0, MEMBLOCKSIZE);
  if (p.used) markcode(p.base, false);
}

// The look addresses, ascending, even ones only (no PC is odd).
std::vector<uint32_t> looks;

inline void mark(ExecEntry &e, bool on) {
  uint8_t op = (uint8_t)(on ? e.op | X_LOOK : e.op & ~X_LOOK);
  if (op == e.op) return;
  e.op = op;
  touchpage(pageindex(&e));
}

// Marks (or unmarks) the look addresses within the page i's block.
void markpagelooks(int i, bool on) {
  uint32_t base = pages[i].base;
  for (auto it = std::lower_bound(looks.begin(), looks.end(), base); it != looks.end() && *it - base < MEMBLOCKSIZE; ++it)
    mark(entries(i)[(*it - base) / 2], on);
}

// A page for the block at base: a free one, else the next in turn.
int newpage(uint32_t base) {
  readypages();
  int i = pagehand;
  pagehand = (pagehand + 1) % NCODEPAGES;
  PageInfo &p = pages[i];
  if (p.used) {
    pagereuses++;
    if (recentpage(p.base).entries == entries(i)) recentpage(p.base) = {};
    markpagelooks(i, false);
    emptypage(i);
    for (int16_t *link = &pagehead[pagebucket(p.base)]; *link >= 0; link = &pages[*link].chain)
      if (*link == i) {
        *link = p.chain;
        break;
      }
  }
  touchpage(i);
  p.base = base;
  p.checked = coderun;
  p.used = true;
  p.chain = pagehead[pagebucket(base)];
  pagehead[pagebucket(base)] = (int16_t)i;
  markpagelooks(i, true);
  return i;
}

// Keeps the decode st of the instruction at addr when it lies in its block whole.
ExecEntry *keepslot(uint32_t addr, uint32_t next) {
  uint32_t off = addr & (MEMBLOCKSIZE - 1), base = addr - off;
  if (off + (next - addr) > MEMBLOCKSIZE) return nullptr;
  int i = pageof(base);
  if (i < 0) i = newpage(base);
  unsigned slot = off / 2;
  touchpage(i);
  slotmade[(size_t)i * PAGESLOTS + slot] = nextmade();
  pages[i].filled[slot / 64] |= 1ull << (slot % 64);
  memset(codecover[i] + off, 1, next - addr);
  markcode(base, true);
  return &entries(i)[slot];
}

}  // namespace

void simcodewritten(uint32_t addr, uint32_t n) {
  // Each block the bytes touch; an instruction that begins up to three bytes
  // before them reaches into them. Only an entry decoded from a byte written
  // is dropped: data beside code leaves the page's blocks as they are.
  const uint32_t lastbyte = addr + n - 1;
  for (uint32_t base = addr & ~(uint32_t)(MEMBLOCKSIZE - 1);; base += MEMBLOCKSIZE) {
    int i = pageof(base);
    if (i >= 0) {
      uint32_t lo = addr >= base ? addr - base : 0, hi = lastbyte - base;
      if (hi >= MEMBLOCKSIZE) hi = MEMBLOCKSIZE - 1;
      bool dropped = false;
      for (uint32_t slot = (lo >= 3 ? lo - 3 : 0) / 2; slot <= hi / 2; slot++) {
        const ExecEntry &e = entries(i)[slot];
        if (2 * slot + (e.next - e.addr) > lo) dropped |= emptyslot(i, slot);
      }
      if (dropped) recover(i);
    }
    if (lastbyte - base < MEMBLOCKSIZE) break;
  }
}

bool simlooking;
uint64_t simlookslots[64];

void simlooks(const uint32_t *addrs, size_t n) {
  auto markall = [](bool on) {
    for (uint32_t a : looks) {
      uint32_t base = a & ~(uint32_t)(MEMBLOCKSIZE - 1);
      int i = pageof(base);
      if (i >= 0) mark(entries(i)[(a - base) / 2], on);
    }
  };
  markall(false);
  looks.clear();
  for (size_t k = 0; k < n; k++)
    if (!(addrs[k] & 1)) looks.push_back(addrs[k]);
  std::sort(looks.begin(), looks.end());
  looks.erase(std::unique(looks.begin(), looks.end()), looks.end());
  memset(simlookslots, 0, sizeof simlookslots);
  for (uint32_t a : looks) {
    unsigned slot = (a >> 1) & 4095;
    simlookslots[slot >> 6] |= 1ull << (slot & 63);
  }
  markall(true);
  simlooking = !looks.empty();
}

bool simlookedslow(uint32_t addr) { return std::binary_search(looks.begin(), looks.end(), addr); }

ExecEntry *findpage(uint32_t base) {
  RecentPage &recent = recentpage(base);
  if (recent.entries && recent.base == base) return recent.entries;
  int i = pageof(base);
  if (i < 0) return nullptr;
  recent = {base, pages[i].checked, entries(i)};
  return recent.entries;
}

const KeptBlock *makeblock(uint32_t pc, const ExecEntry *page, const void *const *runs) {
  const uint32_t base = pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
  KeptBlock &k = keptblocks[keptslot(pc)];
  const uint16_t pageat = (uint16_t)pageindex(page);
  // Made into fresh first: the block the slot holds may come out the same.
  static BlockInsn fresh[BLOCKMAX + 1];
  uint16_t n = 0, uses = 0;
  uint8_t cycles = 0;
  // A b to the same page goes on at its target, for a runner with code for it.
  const bool on = runs[X_ON] != runs[X_B];
  for (uint32_t at = pc; n < BLOCKMAX && at - base < MEMBLOCKSIZE;) {
    const ExecEntry &e = page[(at - base) / 2];
    if ((int8_t)e.op <= 0) break;
    uses = (uint16_t)(uses + e.lookups);
    n++, cycles++;
    uint8_t op = e.op, b = e.b;
    if (op == X_DIVW || op == X_DIVWU) cycles += execfast::DIVCYCLES;
    if (op == X_B && !e.c && on && e.imm - base < MEMBLOCKSIZE && n < BLOCKMAX) {
      // Taken: a cycle more, and the block goes on at the target.
      op = X_ON;
      cycles++;
    } else if (op == X_BDNZ && e.imm == pc) {
      op = X_LOOPBDNZ;
    } else if (op == X_BC && !e.c && (e.a & 0x14) == 0x04) {
      // BO: CTR left alone, the condition tested.
      op = e.a & 8 ? X_BTRUE : X_BFALSE;
      b = (uint8_t)(31 - (e.b & 31));
    } else if ((op == X_BCLR || op == X_BCCTR) && !e.c && (e.a & 0x14) == 0x14) {
      // BO: always.
      b = (uint8_t)(op == X_BCLR ? REG_LR - 1 : REG_CTR - 1);
      op = X_JUMP;
    }
    const uint32_t next = op == X_ON ? e.imm : e.next;
    fresh[n - 1] = {runs[op], op, e.a, b, e.c, e.imm, next, uses, (uint8_t)n, cycles, &e, nullptr, 0, nocover};
    at = next;
    if (op != X_ON && e.op >= X_B && e.op < X_HOST) break;
  }
  // The end mark: the block's counts, its last entry and the address after it.
  // A compare right before a bc on a CR bit runs with it, for a runner that
  // has code for the pair (in a the CR field's shift then).
  if (n >= 2 && (fresh[n - 1].op == X_BTRUE || fresh[n - 1].op == X_BFALSE) && fresh[n - 2].op >= X_CMPW &&
      fresh[n - 2].op <= X_CMPLWI && runs[X_CMPBTRUE] != runs[X_CMPW]) {
    BlockInsn &c = fresh[n - 2];
    c.op = (uint8_t)((fresh[n - 1].op == X_BTRUE ? X_CMPBTRUE : X_CMPBFALSE) + (c.op - X_CMPW));
    c.run = runs[c.op];
    c.a = (uint8_t)(28 - 4 * (c.a & 7));
  }
  if (n) fresh[n] = {runs[X_EMPTY], X_EMPTY, 0, 0, 0, 0, fresh[n - 1].next, uses, (uint8_t)n, cycles, fresh[n - 1].e, nullptr, 0, nocover};
  // A loop of register instructions counts its laps down.
  bool alu = n && fresh[n - 1].op == X_LOOPBDNZ;
  for (uint16_t i = 0; alu && i + 1 < n; i++) alu = fresh[i].op < X_B;
  if (alu) fresh[n - 1].op = X_LAPS, fresh[n - 1].run = runs[X_LAPS];
  jitunlink();
  // Another decode in the page moved its generation, but this block's
  // instructions are the entries it was made from, none filled again since:
  // it keeps its code, its heat and the ways to it (its made).
  if (n && k.pc == pc && k.runs == runs && k.page == pageat && k.n == n) {
    bool same = true;
    for (uint16_t i = 0; same && i <= n; i++)
      same = fresh[i].e == k.insn[i].e && fresh[i].op == k.insn[i].op && fresh[i].next == k.insn[i].next &&
             slotmade[fresh[i].e - dcache] < k.made;
    if (same) {
      k.gen = pagegen[pageat];
      return &k;
    }
  }
  // A block made again at pc in the same run after its code was made (a
  // program that patches its code) waits twice as long for its code each
  // time: made at every patch, code would cost more than the runs between
  // patches save. (Made again in a later run, it waits half as long.)
  const bool again = n && k.pc == pc && k.runs == runs && k.n;
  if (!again) k.remade = 0;
  else if (k.madein != coderun) k.remade = (uint8_t)(k.remade ? k.remade - 1 : 0);
  else if ((uintptr_t)k.jit > 1) k.remade = (uint8_t)std::min(k.remade + 1, (int)KEPTREMADEMAX);
  k.madein = coderun;
  k.pc = pc, k.gen = pagegen[pageat], k.runs = runs, k.made = nextmade();
  k.slot = (uint32_t)(&k - keptblocks);
  k.page = pageat;
  k.jit = k.jitbody = nullptr, k.heat = 0;
  k.way[0] = k.way[1] = {&k, 0, 0, 0, nullptr};
  std::copy(fresh, fresh + n + (n ? 1 : 0), k.insn);
  k.n = n, k.uses = uses;
  return &k;
}

ExecEntry *runpage(uint32_t base, const uint8_t *data) {
  ExecEntry *e = findpage(base);
  int i;
  if (!e) {
    i = newpage(base);
    e = entries(i);
    recentpage(base) = {base, coderun, e};
  } else {
    i = pageindex(e);
  }
  PageInfo &p = pages[i];
  if (p.checked != coderun) {
    // Written meanwhile by someone who did not say so: decoded afresh.
    p.checked = coderun;
    for (unsigned w = 0; w < PAGESLOTS / 64; w++)
      for (uint64_t bits = p.filled[w]; bits; bits &= bits - 1) {
        unsigned slot = w * 64 + (unsigned)__builtin_ctzll(bits);
        const ExecEntry &k = e[slot];
        if (!keptop(k) || !sameword(k.lookups, k.value, data + slot * 2, slot * 2)) emptyslot(i, slot);
      }
    recover(i);
    recentpage(base).run = coderun;
  }
  return e;
}

namespace {

// Finds the record of the fetched instruction and extracts its operands into
// decstate (with the text when t is given). Answers false for an unknown one.
bool decodeops(uint32_t w, bool vle, bool is16, bool exec, Text *t) {
  DecodeState &d = decstate;
  const uint8_t *kinds;
  unsigned nkinds;
  d.rec = nullptr;
  d.rec16 = nullptr;
  if (is16) {
    d.rec16 = findvle16((uint16_t)w);
  } else {
    d.rec = vle ? findvle32(w) : findbooke(w);
  }
  d.value = w;
  d.vle = vle;
  d.memslot = 0xFF;
  d.membase = 0;
  if (d.rec) {
    d.mnemonic = d.rec->mnemonic, d.flags = d.rec->flags, d.group = d.rec->group, d.op = d.rec->op;
    kinds = d.rec->kind, nkinds = 5;
  } else if (d.rec16) {
    d.mnemonic = d.rec16->mnemonic, d.flags = d.rec16->flags, d.group = d.rec16->group, d.op = d.rec16->op;
    kinds = d.rec16->kind, nkinds = 2;
  } else {
    d.mnemonic = d.flags = d.group = d.op = 0;
    d.nops = d.left = 0;
    d.opclass[0] = 0;
    return false;
  }
  d.next = d.addr + (is16 ? 2 : 4);
  unsigned nops = 0;
  for (unsigned i = 0; i < nkinds; i++)
    if (kinds[i]) nops = i + 1;
  d.nops = (uint8_t)nops;
  if (t) {
    char name[24];
    snprintf(name, sizeof name, "%s%s%s", mnemonics[d.mnemonic], d.flags & OPF_OE ? "o" : "", d.flags & OPF_RC ? "." : "");
    t->add("%-9s ", name);
  }
  const uint8_t *shifts = opshifts[d.flags & OPF_GROUP];
  unsigned slot = 0;
  for (unsigned i = 0; i < nops; i++) {
    d.left = (uint8_t)(nops - i);
    slot += (unsigned)operand((int)slot, kinds[i], shifts[i], w, vle, exec, t);
    if (t && i + 1 < nops) t->add(",");
  }
  d.left = 0;
  d.opclass[slot] = 0;
  return true;
}

// The instruction at addr: its word (or halfword) and how to read it.
__attribute__((always_inline)) inline uint32_t fetch(uint32_t addr, bool vle, bool *is16) {
  *is16 = false;
  if (!vle) return simfetchlong(addr);
  static const bool *const has16 = opcodetables().has16;
  uint32_t w = simfetchword(addr);
  if (has16[w >> 12]) {
    *is16 = true;
    return w;
  }
  return simfetchlong(addr);
}

// An unknown instruction: its text, and when executing the illegal-instruction
// hook. Answers the length.
int unknown(uint32_t addr, uint32_t w, bool is16, bool exec, char *buf) {
  int digits = is16 ? 4 : 8;
  if (buf) {
    snprintf(buf, DECTEXTSIZE, "%-9s(0x%0*x)", mnemonics[0], digits, w);
  }
  if (exec && illegalhook) illegalhook(16, w, addr);
  return digits / 2;
}

// The effective address of a decode's memory operand, from its displacement.
inline uint32_t memea(const DecodeState &s) { return s.opvalue[s.memslot] + simhost.regs[s.membase - 1]; }

// Runs the decode st (decstate, or a kept one) through its group's handler,
// once the cycle is counted and the PC moved on. The built-in handlers read
// it where it lies; one put in their place reads decstate, as it always has,
// with the memory operand's effective address in its slot.
inline void rungroup(const DecodeState &st) {
  void (*handler)(void) = exechandlers[st.group];
  if (!handler) return;
  uint32_t ea = st.memslot != 0xFF ? memea(st) : 0;
  // A hook may run an instruction of its own meanwhile.
  const DecodeState *outer = exdec;
  uint32_t outerea = execea;
  if (handler == execbuiltin[st.group]) {
    exdec = &st;
  } else {
    if (&st != &decstate) decstate = st;
    exdec = &decstate;
  }
  if (exdec == &decstate && st.memslot != 0xFF) decstate.opvalue[st.memslot] = ea;
  execea = ea;
  handler();
  exdec = outer, execea = outerea;
}


// Runs the kept entry e of the instruction at addr, its fetch counted.
__attribute__((always_inline)) inline int runkept(uint32_t addr, const ExecEntry &e) {
  uint32_t *r = simhost.regs;
  simtick();
  r[REG_PC - 1] = e.next;
  uint32_t extra = 0;
  runop(keptop(e), e.a, e.b, e.c, e.imm, e, r, addr, extra);
  if (extra) execfast::cycles(extra);
  executed(addr, e.next, e.mnemonic, e.value);
  return (int)(e.next - addr);
}

// Whether the kept entry e may run in place of a decode (a handler of its
// own stands in for the group's only while that is the built-in one).
inline bool keptruns(const ExecEntry &e) { return keptop(e) == X_GROUP || fastbuiltin(e.group); }

// The instruction at addr when its kept entry was not found through the
// block of the last fetch (another block, a data access that moved the
// host's cache, a page compared afresh): fetched as a decode fetches it,
// then run from its kept entry when that holds the word fetched, else
// decoded afresh and kept. Answers its length; decstate.mnemonic 0 tells
// an unknown one (reported).
__attribute__((noinline)) int decodemiss(uint32_t addr) {
  DecodeState &d = decstate;
  d.addr = d.next = addr;
  const bool vle = addr >= *simhost.vlebound;
  bool is16;
  uint32_t w = fetch(addr, vle, &is16);
  if (*simhost.vlebound != dcachebound) keptbound(*simhost.vlebound);
  const uint32_t off = addr & (MEMBLOCKSIZE - 1);
  if (const ExecEntry *page = findpage(addr - off)) {
    const ExecEntry &e = page[off / 2];
    if (keptop(e) && e.value == w && e.lookups == (is16 ? 2 : vle ? 6 : 4) && keptruns(e)) return runkept(addr, e);
  }
  if (!decodeops(w, vle, is16, true, nullptr)) return unknown(addr, w, is16, true, nullptr);
  static ExecEntry unkept;
  static DecodeState unkeptstate;
  ExecEntry *slot = keepslot(addr, d.next);
  ExecEntry &e = slot ? *slot : unkept;
  DecodeState &st = slot ? dstate[slot - dcache] : unkeptstate;
  st = d;
  setkeptop(e, X_GROUP);
  e.addr = addr, e.value = w, e.next = d.next, e.mnemonic = d.mnemonic, e.vle = vle, e.group = d.group;
  e.lookups = (uint8_t)(!vle ? 4 : is16 ? 2 : 6);
  fastop(st, e);
  simtick();
  simhost.regs[REG_PC - 1] = st.next;
  rungroup(st);
  executed(addr, st.next, st.mnemonic, w);
  return (int)(st.next - addr);
}

// One instruction executed: a kept decode runs through its entry's handler,
// else the instruction is decoded afresh and kept.
__attribute__((always_inline)) inline int execone(uint32_t addr) {
  *simhost.hitnum = 0;
  const ExecEntry *kept = fetchkept(addr);
  if (!kept || !keptruns(*kept)) return decodemiss(addr);
  return runkept(addr, *kept);
}

}  // namespace

uint32_t dcachebound;

__attribute__((noinline)) void keptbound(uint32_t bound) {
  for (int i = 0; i < NCODEPAGES; i++) emptypage(i);
  dcachebound = bound;
}

const DecodeState &keptdecode(const ExecEntry &e) { return dstate[&e - dcache]; }

// The handler of a kept decode without a case of its own.
uint32_t rungeneric(const ExecEntry &e) {
  rungroup(dstate[&e - dcache]);
  return simhost.regs[REG_PC - 1];
}

// Execution alone, the simulator's hot path.
__attribute__((noinline)) int decodeexec(uint32_t addr) { return execone(addr); }

bool keptbuiltin(void) {
  for (int g = 0; g < NGROUPS; g++)
    if (!fastbuiltin(g)) return false;
  return true;
}

int decodefull(uint32_t addr, int flags, char *buf) {
  DecodeState &d = decstate;
  const bool text = (flags & DEC_TEXT) && buf, exec = (flags & DEC_EXEC) != 0;
  d.addr = d.next = addr;
  if (exec) *simhost.hitnum = 0;
  const bool vle = addr >= *simhost.vlebound;
  bool is16;
  uint32_t w = fetch(addr, vle, &is16);
  Text t = {buf, 0};
  if (!decodeops(w, vle, is16, exec, text ? &t : nullptr)) return unknown(addr, w, is16, exec, text ? buf : nullptr);
  if (text) {
    buf[t.len] = 0;
    if (d.mnemonic == MN_MTAR || d.mnemonic == MN_MFAR) {
      memcpy(buf, "mr       ", 9);
    } else if (d.mnemonic == MN_OR && d.nops == 3 && d.opvalue[1] == d.opvalue[2]) {
      buf[0] = 'm';
      if (char *comma = strrchr(buf, ',')) *comma = 0;
    }
  }
  if (!exec) return (int)(d.next - d.addr);
  // A handler may decode (a hook disassembling): what callers read after the
  // run is set again.
  uint32_t a = d.addr, n = d.next, value = d.value;
  uint16_t mnemonic = d.mnemonic;
  simtick();
  simhost.regs[REG_PC - 1] = n;
  rungroup(d);
  executed(a, n, mnemonic, value);
  return (int)(n - a);
}
