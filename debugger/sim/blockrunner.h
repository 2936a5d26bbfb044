// The block runner's code (its interface and the stop protocol are in
// blockrun.h). Only the files that make the runners include it (blockrun.h
// names them; tests/layering_runners_test.sh fails on another): each
// runkeptwhile<Looks, Blocks, Stop> is made there by explicit
// instantiation, once, with the stop's code inlined into it, and every
// other file calls it through its declaration. The runner's state between instructions is one record
// (KeptRunner) whose pieces are inline functions; runpageblocks keeps only
// the labels its computed gotos need, and each label's code asks a piece
// where to go.
#pragma once
#include "sim/blockrun.h"

// A compare's result into the CR field at the shift sh (made with the block).
__attribute__((always_inline)) inline void keptcompare(uint32_t *r, uint8_t sh, bool lt, bool gt) {
  const uint32_t bits = (lt ? execfast::CR_LT : gt ? execfast::CR_GT : execfast::CR_EQ) | r[REG_XER - 1] >> 31;
  r[REG_CR - 1] = (r[REG_CR - 1] & ~(0xFu << sh)) | bits << sh;
}
// How a run over the kept entries of a fetched block ended: the host's
// state moved and is taken afresh (again), the next instruction is found as
// a decode would find it (left), or the run is over (done).
enum class PageEnd { again, left, done };

// The counters of a run over one page, kept in registers: the cycle
// counter's value, the use counter, and the fetch's block's stamp (the use
// counter at the last fetch's last lookup, unless a data access looked the
// block up since); and what a load or store may find without the host.
struct PageRun {
  MemBlock *b;             // the block of the fetch
  const uint32_t *gen;     // its page's generation
  uint32_t reuses;   // pagereuses as the run began
  uint32_t *t;       // the cycle counter, or null
  uint32_t clock;
  uint16_t uses, stamp;
  SimPlain plain;
  // keptdatatakes as the host's state was last taken: datamap, what is
  // watched and which blocks hold kept code change only when the host is
  // called, so the block that each load or store found in it since holds
  // (BlockInsn::dblock).
  uint64_t take_;
  // The run over the entries page of the fetch's block b, with the host's counters.
  __attribute__((always_inline)) static PageRun of(MemBlock *b, const ExecEntry *page) {
    PageRun s{b, &pagegen[(page - dcache) / PAGESLOTS], pagereuses, *simhost.time, 0, 0, 0, {0, 0}, 0};
    s.take();
    return s;
  }
  // Taken from the host; what a kept fetch clears (only the host sets them
  // again) cleared.
  __attribute__((always_inline)) void take() {
    clock = t ? *t : 0;
    uses = simmem.usecount;
    plain = simplainrange();
    stamp = (uint16_t)b->stamp;
    take_ = ++keptdatatakes;
    *simhost.hitnum = 0;
    simmem.fetchskip = 0;
  }
  // The block of datamap at base for a load (or a store) that runs in place,
  // unless every access is watched. (Each access there is judged by its
  // address, plain; a store that reaches kept code does not run in place:
  // BlockInsn::dcover.)
  __attribute__((always_inline)) MemBlock *datablock(uint32_t base) const {
    if (plain.all()) return nullptr;
    return simdatafind(base);
  }
  // The fetch goes on in the block b of the page of index page (its stamp as
  // the host holds it).
  __attribute__((always_inline)) void enter(MemBlock *nb, size_t page) {
    b = nb;
    stamp = (uint16_t)nb->stamp;
    gen = &pagegen[page];
  }
  // The counters as the host would see them now.
  __attribute__((always_inline)) void store() const {
    if (t) *t = clock;
    simmem.usecount = uses;
    b->stamp = (int16_t)stamp;
  }
  // Whether the host left the fetch's block, the page, the VLE boundary, the
  // break check and the counter as they were (genbefore: the page's
  // generation before it was called).
  __attribute__((always_inline)) bool held(const uint32_t *now, uint32_t genbefore) const {
    return simmem.fetchlast == b && pagereuses == reuses && !simchecked() && now == t &&
           *simhost.vlebound == dcachebound && *gen == genbefore;
  }
};

// Runs an instruction that may call the host (op, at the entry at, at pc)
// with the counters stored first, as the host must see them: false when the
// run must stop; again when it goes on only from the host's state taken
// afresh (a load or store that left PageRun::held true goes on here).
template <class Stop>
__attribute__((always_inline)) inline bool keptcall(Stop &stop, PageRun &s, uint8_t op, const ExecEntry &at, uint8_t ra,
                                                    uint8_t rb, uint8_t rc, uint32_t imm, uint32_t &pc, uint32_t n,
                                                    uint32_t count, bool &again) {
  const uint32_t genbefore = *s.gen;
  // The host may look at everything meanwhile.
  s.store();
  uint32_t *const r = simhost.regs;
  r[REG_PC - 1] = at.next;
  uint32_t extra = 0;
  pc = runop(op, ra, rb, rc, imm, at, r, pc, extra);
  uint32_t *const now = *simhost.time;
  if (now) *now += extra;
  if (stop(pc, now ? *now : 0, true) || n >= count) return false;
  if (!s.held(now, genbefore)) {
    again = true;
    return true;
  }
  s.take();
  return true;
}

static_assert(X_LWZ == X_BCCTR + 1 && X_GROUP - X_LWZ == 16 && X_LOOPBDNZ == X_GROUP + 1 && X_LAPS + 1 == X_CMPBTRUE &&
                  X_JUMP == X_CMPBFALSE + 4 && X_ON == X_JUMP + 1 && NBLOCKOPS == X_ON + 1,
              "a block op without its code");

// How a kept entry run on its own ended: the next goes on, the kept entries
// do not (an empty entry, one at a look address, or the host's state moved:
// again), or the run is over.
enum class StepEnd { on, left, done };
// Runs the kept entry at on its own (near the count's end, or where no
// block begins), asking stop after it.
template <class Stop>
__attribute__((always_inline)) inline StepEnd keptstep(Stop &stop, PageRun &s, const ExecEntry &at, uint32_t &pc,
                                                       uint32_t &n, uint32_t count, const ExecEntry *&last,
                                                       bool &again) {
  const uint8_t op = at.op;
  if (__builtin_expect((int8_t)op <= 0, 0)) return StepEnd::left;
  s.uses = (uint16_t)(s.uses + at.lookups);
  s.stamp = (uint16_t)(s.uses - 1);
  s.clock++;
  last = &at;
  ++n;
  if (op >= X_HOST) {
    if (!keptcall(stop, s, op, at, at.a, at.b, at.c, at.imm, pc, n, count, again)) return StepEnd::done;
    return again ? StepEnd::left : StepEnd::on;
  }
  pc = runop(op, at.a, at.b, at.c, at.imm, at, simhost.regs, pc, s.clock);
  if (!stop(pc, s.clock, false) && n < count) return StepEnd::on;
  s.store();
  simhost.regs[REG_PC - 1] = pc;
  return StepEnd::done;
}

// The fetch at pc (in a block other than the last fetch's) made by the
// host as a decode would make it, for the kept entries to run on from its
// block; its lookups are counted again as the entry runs (uses: the use
// counter as it stands). Null when the host's fetch did not end in that
// block after four lookups (a decode then fetches it).
inline MemBlock *keptfetchhost(uint32_t pc, uint16_t uses) {
  simmem.usecount = uses;
  simhost.fetchlong(pc);
  MemBlock *const now = simmem.fetchlast;
  if (!now || now->addr != (pc & ~(uint32_t)(MEMBLOCKSIZE - 1)) || (uint16_t)(simmem.usecount - uses) != 4)
    return nullptr;
  simmem.usecount = uses;
  return now;
}
// The same in place when codemap holds the block (simfetchswitch).
inline MemBlock *keptfetch(uint32_t pc, uint16_t uses) {
  if (MemBlock *const b = simfetchswitch(pc)) return b;
  return keptfetchhost(pc, uses);
}

// A branch into another page of code (or a data access that moved the
// host's cache): its first fetch is made as a decode would make it, and the
// kept entries run on from the block it found (true). refetched is the PC
// whose fetch was last made so: none is made twice in a row.
inline bool keptrefetch(uint32_t pc, uint32_t &refetched) {
  if (refetched == pc || simchecked() || pc >= *simhost.vlebound || (pc & (MEMBLOCKSIZE - 1)) > MEMBLOCKSIZE - 4)
    return false;
  const MemBlock *const f = simmem.fetchlast;
  if (f && f->addr == (pc & ~(uint32_t)(MEMBLOCKSIZE - 1))) return false;
  refetched = pc;
  return keptfetch(pc, simmem.usecount) != nullptr;
}

// The fetch at pc made for keptinto, in place (the block left being the
// fetch's, s.b) when codemap holds pc's block, else as keptfetch makes it,
// after which the data blocks found are taken afresh. Null when the host's
// fetch did not end in pc's block.
__attribute__((always_inline)) inline MemBlock *keptcross(PageRun &s, uint32_t pc) {
  if (MemBlock *const b = simfetchswitch(pc)) return b;
  // (The host's fetch may change codemap and datamap.)
  s.take_ = ++keptdatatakes;
  return keptfetchhost(pc, s.uses);
}

// Whether the way out w into another page still holds: its block is the
// one noted, unchanged, and its page was compared with memory in this run.
__attribute__((always_inline)) inline bool keptwayheld(const KeptBlock::Way &w) {
  const KeptBlock *const k = w.k;
  return k->made == w.made && w.run == coderun && k->gen == pagegen[k->page];
}

// A branch to pc in another page of code whose entries were compared with
// memory in this run: its fetch made (keptcross) with the counters as they
// are, the run goes on over that page's entries (page and base become
// its) from the block the fetch found, its stamp as the host holds it;
// true when a block begins there (k becomes it: the one the way out w of
// the block left went on to last, else the one found, then noted in w).
// Otherwise page and base stay when the fetch failed, for the way out of the
// page (runkeptwhile's), which makes no fetch again. The stamp of the block
// left is stored first.
__attribute__((always_inline)) inline bool keptinto(PageRun &s, uint32_t pc, uint32_t &refetched,
                                                    const ExecEntry *&page, uint32_t &base, const KeptBlock *&k,
                                                    KeptBlock::Way *w, const void *const *runs) {
  const uint32_t to = pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
  const KeptBlock *const next = w->k;
  const bool held = keptwayheld(*w);
  const ExecEntry *const into = held ? dcache + (size_t)next->page * PAGESLOTS : ranpage(to);
  if (!held && (!into || pc - to > MEMBLOCKSIZE - 4 || pc >= *simhost.vlebound)) return false;
  s.b->stamp = (int16_t)s.stamp;
  MemBlock *const b = keptcross(s, pc);
  if (!b) {
    s.uses = simmem.usecount;
    refetched = pc;
    return false;
  }
  s.enter(b, held ? next->page : (size_t)(into - dcache) / PAGESLOTS);
  page = into, base = to;
  // (A fetch made afresh later at the same PC is not a repeat.)
  refetched = 1;
  if (held) {
    k = next;
    return true;
  }
  const KeptBlock *const found = keptblock(pc, page, *s.gen, runs);
  if (!found->n) return false;
  *w = {found, found->made, coderun, 0, nullptr};
  k = found;
  return true;
}

// keptinto's way when the way out w of the block k went into another page
// last (w->run is coderun) and still holds, with codemap holding pc's block
// (not a look address): the fetch's stamp after x (the block's branch or
// end mark) stored in the block left, page, base and the fetch's block
// become the other page's, and k its block (true). Else nothing changes.
template <bool Looks>
__attribute__((always_inline)) inline bool keptacross(PageRun &s, const KeptBlock *&k, const KeptBlock::Way *w,
                                                      const BlockInsn *x, uint32_t pc, uint32_t n, uint32_t nlimit,
                                                      const ExecEntry *&page, uint32_t &base) {
  if (n >= nlimit || !keptwayheld(*w) || (Looks && simlooked(pc))) return false;
  MemBlock *const b = simfetchswitch(pc);
  if (!b) return false;
  s.b->stamp = (int16_t)keptfetchstamp(x, s.uses, s.b);
  k = w->k;
  s.enter(b, k->page);
  page = dcache + (size_t)k->page * PAGESLOTS, base = pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
  return true;
}

// The way out of the block k that its bc, bclr or bcctr x took to pc. A
// bclr or bcctr may go anywhere (its target is not x.imm): its taken way
// holds the block of the target it took last, and is emptied for another.
__attribute__((always_inline)) inline KeptBlock::Way *keptway(const KeptBlock *k, const BlockInsn &x, uint32_t pc) {
  if (pc == x.next) return &k->way[1];
  KeptBlock::Way *const w = &k->way[0];
  if (x.op != X_BC && w->k->pc != pc) *w = {k, 0, 0, 0, nullptr};
  return w;
}

// The next block of the page straight on from pc, the block k's own first
// when it loops (k becomes it: true), unless the count is near its end.
__attribute__((always_inline)) inline bool keptstraight(const KeptBlock *&k, uint32_t pc, uint32_t n, uint32_t nlimit,
                                                        uint32_t base, const ExecEntry *page, const uint32_t *gen,
                                                        const void *const *runs) {
  if (n >= nlimit || pc - base >= MEMBLOCKSIZE) return false;
  if (pc != k->pc) k = keptblock(pc, page, *gen, runs);
  return k->n != 0;
}

// keptstraight by the way out w of the block k: the block the run went on
// to last that way when it still holds, else the one found (noted in w).
__attribute__((always_inline)) inline bool keptnext(const KeptBlock *&k, KeptBlock::Way *w, uint32_t pc, uint32_t n,
                                                    uint32_t nlimit, uint32_t base, const ExecEntry *page,
                                                    const uint32_t *gen, const void *const *runs) {
  const KeptBlock *const to = w->k;
  if (__builtin_expect(to->made == w->made && to->gen == *gen && n < nlimit, 1)) {
    k = to;
    return true;
  }
  if (!keptstraight(k, pc, n, nlimit, base, page, gen, runs)) return false;
  *w = {k, k->made, 0, 0, nullptr};
  return true;
}

// Runs the host code of the block k from its first instruction with the
// run's counters (none past nlimit; cross: whether it may go into another
// page): k becomes the block it stopped in, x the instruction, and page,
// base and the fetch's block another page's when it went there. True when
// it stopped after a block's branch or end mark, with pc and w its way out
// and the block's counts added.
__attribute__((always_inline)) inline bool keptjitrun(const void *code, PageRun &s, uint32_t &n, uint32_t nlimit,
                                                      bool cross, const KeptBlock *&k, const BlockInsn *&x,
                                                      uint32_t &pc, KeptBlock::Way *&w, const ExecEntry *&page,
                                                      uint32_t &base, uint32_t &refetched) {
  // (Code made while nothing was watched runs only while nothing is.)
  if (__builtin_expect(s.plain.size != 0 && jitspanfree, 0)) {
    jitspanned();
    x = k->insn;
    return false;
  }
  JitRun jr{n, nlimit, s.clock, s.uses, s.take_, cross, 0, 0, 0, s.plain.low, s.plain.size};
  const JitExit *const o = jitrun(jr, code, simhost.regs);
  n = jr.n, s.clock = jr.clock, s.uses = (uint16_t)jr.uses;
  k = o->k, x = o->x;
  jitcounts.entries++;
  if (o->ended) jitcounts.after++;
  else jitcounts.before[x->op]++;
  if (jr.crossed) {
    // In another page now: the fetch's block is its (the one left stamped).
    s.enter(simmem.fetchlast, k->page);
    page = dcache + (size_t)k->page * PAGESLOTS, base = k->pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
    refetched = 1;
  }
  if (!o->ended) return false;
  pc = o->ended == 2 ? jr.pc : o->pc, w = o->w;
  return true;
}

// The state of runpageblocks between its instructions, kept in registers:
// the page's counters (s: n, s.clock and s.uses stay at the block's start,
// less a host call's, until it ends), the instructions counted (n; whole
// blocks only up to nlimit), the PC, the page of entries and its base
// address, the block k running and its instruction x, the way out w the
// run takes (KeptBlock::way), whether the stop takes k whole (quiet), and
// the laps counted down: laps of X_LAPS (with Blocks) or that a stop with
// hooks let run go into the counters after lapsmax of them or at the
// loop's end (none reads them meanwhile); else both are 0.
template <bool Blocks, class Stop>
struct KeptRunner {
  static constexpr bool hooks = !Blocks && QuietBlocks<Stop>;
  Stop &stop;
  const uint32_t nlimit;
  uint32_t n, pc;
  PageRun s;
  uint32_t base;
  const ExecEntry *page;
  const KeptBlock *k;
  const BlockInsn *x;
  KeptBlock::Way *w;
  bool quiet;
  uint32_t lapsleft, lapsmax;

  // The counts of x added (of the end mark or the branch: the block's).
  __attribute__((always_inline)) void add() {
    n += x->count, s.clock += x->cycles, s.uses = (uint16_t)(s.uses + x->uses);
  }
  // laps laps of the loop whose bdnz is x, each taken, added.
  __attribute__((always_inline)) void addlaps(uint32_t laps) {
    n += laps * x->count, s.clock += laps * (x->cycles + 1u), s.uses = (uint16_t)(s.uses + laps * x->uses);
  }
  // The laps the stop's hooks let the runner count down, handed to it.
  __attribute__((always_inline)) void foldlaps() {
    if (!lapsmax) return;
    if (const uint32_t laps = lapsmax - lapsleft) {
      addlaps(laps);
      stop.laps(k, laps, s.clock);
    }
    lapsleft = lapsmax = 0;
  }
  // Whether the run stops after the block's last instruction, at pc.
  __attribute__((always_inline)) bool endstops() {
    if constexpr (hooks)
      if (quiet) return stop.quietend(k, pc, s.clock);
    return stop(pc, s.clock, false);
  }
  // Without Blocks, whether the run stops after x, inside its block (pc
  // becomes the PC after it then). (x->next is read only when the stop is
  // asked: read ahead, it would cost a load in every op of a quiet block.)
  __attribute__((always_inline)) bool stopsafter() {
    if constexpr (!Blocks)
      if (!quiet && stop(x->next, s.clock + x->cycles, false)) {
        pc = x->next;
        return true;
      }
    return false;
  }
  // The branch x that ends the block goes to x->imm when taken (with its
  // cycle), else on; w becomes the way out.
  __attribute__((always_inline)) void branch(bool taken) {
    if (taken) pc = x->imm, s.clock++, w = &k->way[0];
    else pc = x->next, w = &k->way[1];
  }
  // A compare of l with r into the CR field x->a; x becomes the bc after it.
  template <class T>
  __attribute__((always_inline)) void compare(uint32_t *r, T l, T rr) {
    keptcompare(r, x->a, l < rr, l > rr);
    x++;
  }
  // Where the bdnz x of a block of X_LAPS goes: the block again (its laps
  // counted down, lapsleft), on after it ran to the count's limit, or out.
  enum class Lap { again, counted, ended };
  __attribute__((always_inline)) Lap lap(uint32_t *r) {
    if (__builtin_expect(--r[REG_CTR - 1] != 0, 1)) {
      if (__builtin_expect(lapsleft != 0, 1)) {
        --lapsleft;
        return Lap::again;
      }
      // The laps counted down and this one; at most BLOCKMAX (16) a block:
      // a 16th of the rest stays in nlimit.
      addlaps(lapsmax + 1);
      lapsleft = lapsmax = n < nlimit ? (nlimit - n) >> 4 : 0;
      pc = x->imm, w = &k->way[0];
      return __builtin_expect(n < nlimit, 1) ? Lap::again : Lap::counted;
    }
    addlaps(lapsmax - lapsleft);
    lapsleft = lapsmax = 0;
    pc = x->next, w = &k->way[1];
    return Lap::ended;
  }
  // Whether the loop's block k, going round again without host code yet,
  // turns hot at this lap: each lap counted down counts as a run toward
  // jithot (else a loop run in one stretch would stay threaded). Once hot,
  // the laps counted down are added (with block hooks, handed to the stop)
  // and pc is the loop's start again, for its code to go on from there.
  __attribute__((always_inline)) bool hot() {
    if (k->jit || !keptheated(*k)) return false;
    if constexpr (hooks) {
      foldlaps();
    } else {
      addlaps(lapsmax - lapsleft);
      lapsleft = lapsmax = 0;
    }
    pc = x->imm, w = &k->way[0];
    return true;
  }
  // The next block of the page straight on from pc (keptstraight).
  __attribute__((always_inline)) bool straight(const void *const *runs) {
    return keptstraight(k, pc, n, nlimit, base, page, s.gen, runs);
  }
  // The bytes at `at` for x, a load (Load) or store of Size bytes, when it
  // finds them in a block of a recent access with nothing watching them,
  // and for a store no kept code there: the host is not called, and the
  // block goes on. Null for the others: they go the host's way (t_host).
  // What a block may do is judged as it is found (PageRun::datablock) and
  // holds until the host is next called.
  // (When the data lies in the fetch's block, a fetch later in the block
  // stamps it again; after the block's last one, keptfetchstamp tells which
  // lookup was the fetch block's last.)
  // (One compare tells both that the block found last holds the address and
  // that the access ends inside it.)
  template <bool Load, uint32_t Size>
  __attribute__((always_inline)) uint8_t *data(uint32_t at) {
    MemBlock *m = x->dblock;
    uint32_t off;
    if (__builtin_expect(x->dtake != s.take_ || (off = at - m->addr) > MEMBLOCKSIZE - Size, 0)) {
      off = at & (MEMBLOCKSIZE - 1);
      if (off > MEMBLOCKSIZE - Size || !(m = s.datablock(at - off))) return nullptr;
      x->dblock = m, x->dtake = s.take_, x->dcover = Load ? nocover : keptcover(at - off);
    }
    if (!s.plain.plain(at) || (!Load && keptcovered<Size>(x->dcover, off))) return nullptr;
    m->stamp = (int16_t)(uint16_t)(s.uses + keptdatastamp(x->uses, Size));
    s.uses = (uint16_t)(s.uses + Size);
    if (!Load) m->state = 3;
    return m->data + off;
  }
};

// The code of each block op, made by the op tables inside runpageblocks
// (computed gotos need their labels there): an op of registers alone, then
// the next instruction unless the stop is asked and answers true.
#define KEPT_OP_RUN(name, ...)                \
  t_##name : __VA_ARGS__;                     \
  if (run.stopsafter()) goto askedstop; \
  x++;                                        \
  goto *x->run;
// A load or a store (KEPT_MEM_OPS) in place, else the host's way.
#define KEPT_MEM_RUN(name, size, access, form, update)                                 \
  t_##name : {                                                                         \
    const uint32_t at = keptea<KEPT_##form>(r, x->b, x->c, x->imm);                     \
    uint8_t *const d = run.template data<access != KEPT_STORE, size>(at);               \
    if (!d) goto t_host;                                                               \
    keptaccess<size, access, update>(r, x->a, x->b, d, at);                            \
  }                                                                                    \
  if (run.stopsafter()) goto askedstop;                                         \
  x++;                                                                                 \
  goto *x->run;
// A compare of l with r_ and the bc after it, taken when its bit is set
// (btrue) or clear.
#define KEPT_CMPB(name, T, l, r_)                  \
  t_##name##btrue : run.template compare<T>(r, l, r_);      \
  run.branch(r[REG_CR - 1] >> x->b & 1);           \
  goto ended;                                      \
  t_##name##bfalse : run.template compare<T>(r, l, r_);     \
  run.branch(!(r[REG_CR - 1] >> x->b & 1));        \
  goto ended;
// Their code by op from X_CMPBTRUE (kind btrue) or X_CMPBFALSE on: a runner
// asked after each instruction runs the compare alone.
#define KEPT_CMPB_LABELS(kind)                                                            \
  Blocks ? &&t_cmpw##kind : &&t_CMPW, Blocks ? &&t_cmpwi##kind : &&t_CMPWI,               \
      Blocks ? &&t_cmplw##kind : &&t_CMPLW, Blocks ? &&t_cmplwi##kind : &&t_CMPLWI,
#define KEPT_OP_LABEL(name, ...) &&t_##name,

// runkeptwhile's run over the kept entries of the page of the fetched block
// first from pc, block by block with threaded code, while the count allows,
// and on into the pages that branches reach. n, pc, last and refetched go on
// from the caller's and are handed back. (Not inlined: its table of code
// addresses is its own.)
template <bool Looks, bool Blocks, BlockStop Stop>
__attribute__((noinline)) PageEnd runpageblocks(Stop &stop, uint32_t count, uint32_t &nio, uint32_t &pcio,
                                                const ExecEntry *&lastio, uint32_t &refetched, MemBlock *const first) {
  using Runner = KeptRunner<Blocks, Stop>;
  constexpr bool hooks = Runner::hooks;
  uint32_t *const r = simhost.regs;
  Runner run{stop, count > BLOCKMAX ? count - BLOCKMAX : 0, nio, pcio, {}, 0, nullptr, nullptr, nullptr, nullptr,
             false, 0, 0};
  // (The names the code below reads most.)
  const uint32_t nlimit = run.nlimit;
  uint32_t &n = run.n, &pc = run.pc, &base = run.base;
  const ExecEntry *&page = run.page;
  const KeptBlock *&k = run.k;
  const BlockInsn *&x = run.x;
  KeptBlock::Way *&w = run.w;
  PageRun &s = run.s;
  uint32_t &clock = s.clock;
  uint16_t &uses = s.uses, &stamp = s.stamp;
  bool &quiet = run.quiet;
  uint32_t &lapsleft = run.lapsleft;
  const ExecEntry *last = lastio;
  PageEnd end = PageEnd::done;
  for (MemBlock *b = first;;) {
    base = pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
    page = runpage(base, b->data);
    s = PageRun::of(b, page);
    bool again = false;
    run.lapsleft = run.lapsmax = 0;
    for (;;) {
      const uint32_t off = pc - base;
      if (off >= MEMBLOCKSIZE) break;
      {
        // The code of each block op, by op (its instructions keep these addresses).
        static const void *const runs[NBLOCKOPS] = {
            &&t_end, KEPT_ALU_OPS(KEPT_OP_LABEL, , , , ) &&t_b, &&t_bdnz, &&t_bc, &&t_bc, &&t_bc,
            KEPT_MEM_OPS(KEPT_OP_LABEL) &&t_host, &&t_loop, &&t_btrue, &&t_bfalse,
            Blocks ? &&t_laps : &&t_loop, KEPT_CMPB_LABELS(btrue) KEPT_CMPB_LABELS(bfalse) &&t_jump,
            Blocks ? &&t_on : &&t_b};
        // Near the count's end the instructions run one at a time.
        k = n < nlimit ? keptblock(pc, page, *s.gen, runs) : nullptr;
        if (k && k->n) {
          w = &k->way[1];
          quiet = false;
        block:
          if constexpr (hooks) {
            quiet = stop.quiet(k);
            // A block the stop takes whole runs its host code, which counts
            // the block's runs for the stop (JitLinePlan), on from block to
            // block; when it stops inside a block, the rest of that block
            // runs threaded, taken whole, from the state at its start.
            if (quiet)
              if (const void *const code = keptjitline(*k, [&](JitLinePlan &p) { return stop.plan(k, p); })) {
                if (!keptjitrun(code, s, n, nlimit, true, k, x, pc, w, page, base, refetched)) {
                  stop.jitfront(k, clock);
                  quiet = stop.quiet(k);
                  goto *x->run;
                }
                if (stop.jitended(pc, clock)) goto stopped;
                goto counted;
              }
          }
        rerun: __attribute__((unused));   // (the same block again, as it was)
          // With Blocks a block runs its host code, on from block to block;
          // else threaded, as do the laps of X_LAPS counted down and the
          // blocks a stop asks about one instruction at a time.
          if constexpr (Blocks)
            if (const void *const code = keptjit(*k)) {
              if (!keptjitrun(code, s, n, nlimit, !(Looks && simlooking), k, x, pc, w, page, base, refetched))
                goto *x->run;
              goto counted;
            }
        threaded:
          x = k->insn;
          goto *x->run;
          // Without Blocks, stop is asked after each instruction (with the
          // counters as they are after it).
          KEPT_ALU_OPS(KEPT_OP_RUN, x->a, x->b, x->c, x->imm)
        t_end:
          // Past the block's last instruction: the end mark holds the block's counts.
          pc = x->next, w = &k->way[1];
          run.add();
          if constexpr (hooks)
            if (quiet && stop.quietend(k, pc, clock)) goto stopped;
          goto counted;
        t_b:
          if (x->c) r[REG_LR - 1] = x->next;
          pc = x->imm, clock++, w = &k->way[0];
          goto ended;
        t_bdnz:
          run.branch(--r[REG_CTR - 1]);
          goto ended;
        t_btrue:
          run.branch(r[REG_CR - 1] >> x->b & 1);
          goto ended;
        t_bfalse:
          run.branch(!(r[REG_CR - 1] >> x->b & 1));
          goto ended;
          // A compare and the bc after it (x then), with Blocks.
          KEPT_CMPB(cmpw, int32_t, (int32_t)r[x->b], (int32_t)r[x->c])
          KEPT_CMPB(cmpwi, int32_t, (int32_t)r[x->b], (int32_t)x->imm)
          KEPT_CMPB(cmplw, uint32_t, r[x->b], r[x->c])
          KEPT_CMPB(cmplwi, uint32_t, r[x->b], x->imm)
        t_bc:
          pc = runop(x->op, x->a, x->b, x->c, x->imm, *x->e, r, x->next - 4, clock);
          w = keptway(k, *x, pc);
          goto ended;
        t_jump:
          pc = r[x->b] & ~3u, clock++;
          if (x->b == REG_CTR - 1 && pc - base < MEMBLOCKSIZE) {
            // A bcctr to pc in the page: a jump through a table goes
            // elsewhere each time, where a way out would hold one block, so
            // the block is found by its address.
            run.add();
            if constexpr (!Blocks)
              if (run.endstops()) goto stopped;
            if (run.straight(runs)) goto block;
            stamp = keptfetchstamp(x, uses, s.b);
            goto afterblock;
          }
          w = keptway(k, *x, pc);
          goto ended;
        t_on:   // a b inside the block (its cycles hold the taken one)
          x++;
          goto *x->run;
        t_loop:
          // Back to the block's start, again while the count allows.
          if (__builtin_expect(--r[REG_CTR - 1] != 0, 1)) {
            if constexpr (hooks) {
              if (__builtin_expect(lapsleft != 0, 1)) {
                --lapsleft;
                if (!run.hot()) goto rerun;
                if (n < nlimit) goto block;
                goto counted;
              }
              run.foldlaps();
            }
            run.addlaps(1u);
            pc = x->imm, w = &k->way[0];
            if constexpr (!Blocks)
              if (run.endstops()) goto stopped;
            if (__builtin_expect(n < nlimit, 1)) {
              // (A block with host code, or turning hot here, goes on in it.)
              if constexpr (hooks)
                if (quiet && (uintptr_t)k->jit <= 1 && (k->jit || !keptheated(*k))) {
                  // Its next laps may be counted down (see lapsleft).
                  if (stop.lapping(k)) run.lapsleft = run.lapsmax = (nlimit - n) >> 4;
                  goto rerun;
                }
              goto block;
            }
            goto counted;
          }
          if constexpr (hooks) run.foldlaps();
          pc = x->next, w = &k->way[1];
          goto ended;
        t_laps:
          // The bdnz of a block of X_LAPS.
          switch (run.lap(r)) {
            case Runner::Lap::again:
              if (run.hot()) goto rerun;
              goto threaded;
            case Runner::Lap::counted: goto counted;
            case Runner::Lap::ended: goto ended;
          }
          KEPT_MEM_OPS(KEPT_MEM_RUN)
        t_host:
          // A load, a store or a group's handler: the counters as they
          // are after its fetch.
          if constexpr (hooks)
            if (quiet) {
              stop.unquiet(k, (unsigned)(x - k->insn));
              quiet = false;
            }
          run.add();
          stamp = (uint16_t)(uses - 1);
          last = x->e;
          pc = x->next - 4;   // (a handler of a group finds its own)
          if (!keptcall(stop, s, x->op, *x->e, x->a, x->b, x->c, x->imm, pc, n, count, again)) goto done;
          if (again) goto left;
          // A handler that went elsewhere ends the block; after its last the
          // counters and the fetch's stamp are the host's (none fetched since).
          if (pc != x->next) goto leftblock;
          if (x[1].op == X_EMPTY) {
            w = &k->way[1];
            if (keptnext(k, w, pc, n, nlimit, base, page, s.gen, runs)) goto block;
            goto afterblock;
          }
          n -= x->count, clock -= x->cycles, uses = (uint16_t)(uses - x->uses);
          x++;
          goto *x->run;
        askedstop: __attribute__((unused));
          // Stopped after x, inside its block.
          run.add();
          goto stopped;
        ended:
          // After the branch that ends the block.
          run.add();
          if constexpr (!Blocks)
            if (run.endstops()) goto stopped;
        counted:
          // A way into another page that still holds: on there at once (a
          // loop that straddles two pages crosses twice a lap).
          if (w->run == coderun && keptacross<Looks>(s, k, w, x, pc, n, nlimit, page, base)) {
            last = x->e, refetched = 1;
            goto block;
          }
          if (keptnext(k, w, pc, n, nlimit, base, page, s.gen, runs)) goto block;
          stamp = keptfetchstamp(x, uses, s.b);
        afterblock:
          last = x->e;
          // Into another page that ran in this run: on from there with the
          // counters as they are.
          if (n < nlimit && pc - base >= MEMBLOCKSIZE && !(Looks && simlooked(pc)) &&
              keptinto(s, pc, refetched, page, base, k, w, runs))
            goto block;
        leftblock:
          continue;
        stopped: __attribute__((unused));
          stamp = keptfetchstamp(x, uses, s.b);
          last = x->e;
          s.store();
          r[REG_PC - 1] = pc;
          goto done;
        }
      }
      const StepEnd step = keptstep(stop, s, page[off >> 1], pc, n, count, last, again);
      if (step == StepEnd::done) goto done;
      if (step == StepEnd::left) break;
    }
  left: __attribute__((unused));
    if (again) {
      end = PageEnd::again;
      break;
    }
    s.store();
    r[REG_PC - 1] = pc;
    // Into another page: on from its block when the fetch finds it.
    if (n < count && !(Looks && n && simlooked(pc)) && keptrefetch(pc, refetched) && !simchecked()) {
      if (*simhost.vlebound != dcachebound) keptbound(*simhost.vlebound);
      b = simmem.fetchlast;
      continue;
    }
    end = PageEnd::left;
    break;
  }
done:
  nio = n, pcio = pc, lastio = last;
  return end;
}
#undef KEPT_OP_RUN
#undef KEPT_MEM_RUN
#undef KEPT_CMPB
#undef KEPT_CMPB_LABELS
#undef KEPT_OP_LABEL

template <bool Looks, bool Blocks, BlockStop Stop>
uint32_t runkeptwhile(uint32_t count, Stop stop) {
  static_assert(!QuietBlocks<Stop> || BlockHooks<Stop>, "a stop with quietblocks lacks a block hook");
  uint32_t *const r = simhost.regs;
  if (__builtin_expect(!simwayread, 0)) simwayfromenv();
  if (__builtin_expect(simsingle, 0)) {
    // One instruction at a time, each decoded afresh.
    uint32_t n = 0;
    while (n < count) {
      const uint32_t pc = r[REG_PC - 1];
      if (Looks && n && simlooked(pc)) break;
      decodefull(pc, DEC_EXEC, nullptr);
      if (!decstate.mnemonic) break;
      n++;
      if (stop(r[REG_PC - 1], *simhost.time ? **simhost.time : 0, true)) break;
    }
    return n;
  }
  const bool builtin = keptbuiltin();
  if constexpr (Blocks)
    jitfor(0);
  else if constexpr (QuietBlocks<Stop>)
    jitfor(stop.jitkey());
  coderun++;
  jitunlink();
  uint32_t n = 0, pc = r[REG_PC - 1];
  // The PC whose fetch was last made for the kept entries (see below).
  uint32_t refetched = 1;
  const ExecEntry *last = nullptr;
  while (n < count) {
    MemBlock *const b = simmem.fetchlast;
    if (*simhost.vlebound != dcachebound) keptbound(*simhost.vlebound);
    const uint32_t base = pc & ~(uint32_t)(MEMBLOCKSIZE - 1);
    if (builtin && b && b->addr == base && !simchecked()) {
      const PageEnd end = runpageblocks<Looks, Blocks>(stop, count, n, pc, last, refetched, b);
      if (end == PageEnd::done) break;
      if (end == PageEnd::again) continue;
    }
    // Not kept, not kept any more, or at a look address: decoded afresh (and
    // kept), or its kept entry run on its own.
    if (Looks && n && simlooked(pc)) break;
    if (builtin && n < count && keptrefetch(pc, refetched)) continue;
    last = nullptr;
    decodeexec(pc);
    if (!decstate.mnemonic) break;
    pc = r[REG_PC - 1];
    n++;
    if (stop(pc, *simhost.time ? **simhost.time : 0, true)) break;
  }
  if (last) executed(last->addr, last->next, last->mnemonic, last->value);
  return n;
}
