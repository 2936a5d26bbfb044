// The decode tables, derived at start-up from the shared encoding facts: the
// rows the simulator executes (x=), their execution group and operation,
// access flags and shown names, masks, matches and operand fields all come
// from the facts. An index by the opcode fields keeps each search to the
// few records that can match.
#include "sim/opcodes.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "isa.h"

uint8_t opshifts[NOPGROUPS][5] = {
    {21, 16, 11, 6, 16}, {16, 21, 11, 6, 1}, {16, 11, 6, 16, 21}, {21, 11, 16, 0, 21},
    {21, 16, 6, 11, 0},  {21, 16, 11, 6, 16}, {0, 4, 0, 0, 16},   {16, 0, 0, 0, 21},
    {21, 16, 11, 6, 16}, {21, 16, 11, 6, 16}, {16, 21, 11, 6, 1}, {21, 0, 0, 0, 4},
    {21, 11, 16, 0, 21}, {4, 0, 0, 0, 12},   {16, 21, 11, 6, 1}, {16, 21, 11, 6, 1},
    {16, 21, 11, 6, 1},
};
enum { FIXEDGROUPS = 17, SPLITGROUP = 11 };

int findmnemonic(const char *name) {
  int lo = 1, hi = NMNEMONICS - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = strcmp(mnemonics[mid], name);
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1; else hi = mid - 1;
  }
  return 0;
}

namespace {

enum { T_BOOKE, T_VLE32, T_VLE16 };

// An operand of the facts as a kind; need receives the shift the kind reads
// from its group's list (-1: none), split11 whether it needs group 11 (1),
// refuses it (-1) or does not care (0).
bool mapoperand(const IsaOperand &op, uint8_t *kind, int *need, int *split11, uint16_t *flags) {
  *need = -1;
  *split11 = 0;
  const IsaField &f0 = op.field[0];
  unsigned n = op.nfield, w = IsaWidth(op);
  auto is = [&](unsigned i, unsigned pos, unsigned width) {
    return i < n && op.field[i].pos == pos && op.field[i].width == width;
  };
  switch (op.kind) {
    case ISA_GPR:
    case ISA_GPR0:
      if (n != 1 || w != 5) return false;
      *kind = OPK_GPR, *need = f0.pos;
      return true;
    case ISA_RX:
    case ISA_ARX:
      if (n != 1 || w != 4) return false;
      *kind = OPK_VLEREG, *need = f0.pos;
      return true;
    case ISA_CRF:
      if (n != 1) return false;
      if (w == 3 && f0.pos >= 2) *kind = OPK_CRF, *need = f0.pos - 2;
      else if (w == 3) *kind = OPK_CRF0, *need = f0.pos;
      else if (w == 2) *kind = OPK_CRF2, *need = f0.pos;
      else return false;
      return true;
    case ISA_CRB:
    case ISA_UIMM:
      if (op.kind == ISA_UIMM && is(0, 0, 16) && n == 1) *kind = OPK_UIMM;
      else if (op.kind == ISA_UIMM && n == 2 && is(0, 21, 5) && is(1, 0, 11)) *kind = OPK_SPLIT, *split11 = -1;
      else if (op.kind == ISA_UIMM && n == 2 && is(0, 16, 5) && is(1, 0, 11)) *kind = OPK_SPLIT, *split11 = 1;
      else if (op.kind == ISA_UIMM && n == 1 && w == 8 && (f0.pos == 12 || f0.pos == 17)) *kind = OPK_FXM;
      else if (n != 1 || w > 31) return false;
      else if (w == 5) *kind = OPK_U5, *need = f0.pos;
      else if (w == 7) *kind = OPK_U7, *need = f0.pos;
      else *kind = (uint8_t)(OPK_FIELD + w), *need = f0.pos;
      return true;
    case ISA_SIMM:
      if (n == 1 && is(0, 0, 16)) *kind = OPK_SIMM;
      else if (n == 2 && is(0, 21, 5) && is(1, 0, 11)) *kind = OPK_SPLITS;
      else if (n == 3 && is(0, 11, 4) && is(1, 16, 5) && is(2, 0, 11)) *kind = OPK_LI20;
      else if (n == 1 && w < 32) *kind = (uint8_t)(OPK_SFIELD + w), *need = f0.pos;
      else return false;
      return true;
    case ISA_UIMM1:
      if (n != 1 || w != 5) return false;
      *kind = OPK_OIM5, *need = f0.pos;
      return true;
    case ISA_SPR:
      if (n != 2 || w != 10 || op.field[1].pos != f0.pos + 5) return false;
      *kind = OPK_SPR, *need = f0.pos;
      return true;
    case ISA_SCI8:
      if (!is(0, 0, 11)) return false;
      *kind = OPK_SCI8;
      return true;
    case ISA_BD:
      if (is(0, 2, 24) && op.scale == 4) *kind = OPK_REL24;
      else if ((is(0, 2, 14) && op.scale == 4) || (is(0, 1, 15) && op.scale == 2)) *kind = OPK_REL16;
      else if (is(0, 1, 24) && op.scale == 2) *kind = OPK_VREL24;
      else if (is(0, 0, 8) && op.scale == 2) *kind = OPK_REL8;
      else return false;
      return true;
    case ISA_BA:
      if (is(0, 2, 24) && op.scale == 4) *kind = OPK_ABS;
      else if (is(0, 2, 14) && op.scale == 4) *kind = OPK_ABS16;
      else return false;
      return true;
    case ISA_MEM:
      if (op.basepos != 16 || op.scale != 1) return false;
      if (is(0, 0, 16)) *kind = OPK_DISP;
      else if (is(0, 0, 8)) *kind = OPK_DISP8;
      else return false;
      return true;
    case ISA_MEMU:
      if (!is(0, 11, 5) || op.basepos != 16) return false;
      if (op.scale == 2) *kind = OPK_SPED2;
      else if (op.scale == 4) *kind = OPK_SPED4;
      else if (op.scale == 8) *kind = OPK_SPED8;
      else return false;
      return true;
    case ISA_MEMSD4:
      if (!is(0, 8, 4) || op.basepos != 0) return false;
      *kind = OPK_SD4;
      // The SD4 scaling follows the access size.
      if (op.scale == 1) *flags |= OPF_BYTE;
      else if (op.scale == 2) *flags |= OPF_HALF;
      else if (op.scale != 4) return false;
      return true;
    default:
      return false;
  }
}

// The first operand group whose positions give every shift the kinds need.
int choosegroup(const int *need, int nop, int split11, int *ngroups) {
  for (int g = 0; g < *ngroups; g++) {
    if (split11 == 1 && g != SPLITGROUP) continue;
    if (split11 == -1 && g == SPLITGROUP) continue;
    bool fits = true;
    for (int i = 0; i < nop && fits; i++) fits = need[i] < 0 || opshifts[g][i] == need[i];
    if (fits) return g;
  }
  if (*ngroups >= NOPGROUPS || split11 == 1) return -1;
  int g = (*ngroups)++;
  for (int i = 0; i < 5; i++) opshifts[g][i] = (uint8_t)(i < nop && need[i] >= 0 ? need[i] : 0);
  return g;
}

struct Candidate {
  OpcodeRecord rec;
  uint32_t row;
  bool alias;
};

struct Index {
  uint8_t shift[64], width[64];
  uint32_t slotbase[64];
  std::vector<uint32_t> slotstart;   // per slot: first candidate
  std::vector<int32_t> cand;         // record numbers, each slot's run ended by -1
};

struct Table {
  std::vector<OpcodeRecord> recs;     // the 16 lists one after another, each ended
  std::vector<uint32_t> rows;         // facts row of each record
  uint32_t head[16];
  Index index;
};

struct Table16 {
  std::vector<OpcodeRecord16> recs;
  std::vector<uint32_t> rows;
  uint32_t head[16];
  Index index;
};

// Index by primary opcode (top six bits) and then by the longest run of bits
// (at most 11) that most records of that opcode fix: each slot keeps, in list
// order, the records that can match an instruction with those bits.
template <typename Rec>
void buildindex(Index &ix, const std::vector<Rec> &recs, const uint32_t *head, unsigned bits) {
  const unsigned top = bits - 6;
  ix.slotstart.clear();
  ix.cand.clear();
  for (uint32_t p = 0; p < 64; p++) {
    std::vector<uint32_t> mine;
    for (uint32_t i = head[p >> 2]; recs[i].mnemonic; i++) {
      uint32_t m = recs[i].mask & (0x3Fu << top);
      if (((p << top) & m) == (recs[i].match & m)) mine.push_back(i);
    }
    // The bits that most records of this opcode fix; a record that leaves one
    // of them free simply sits in every slot it fits.
    uint32_t common = 0;
    for (unsigned pos = 0; pos < top; pos++) {
      size_t fixed = 0;
      for (uint32_t i : mine) fixed += recs[i].mask >> pos & 1;
      if (!mine.empty() && 2 * fixed >= mine.size()) common |= 1u << pos;
    }
    unsigned bestpos = 0, bestlen = 0;
    for (unsigned pos = 0; pos < top;) {
      if (!(common >> pos & 1)) {
        pos++;
        continue;
      }
      unsigned len = 0;
      while (pos + len < top && (common >> (pos + len) & 1)) len++;
      if (len > bestlen) bestpos = pos, bestlen = len;
      pos += len;
    }
    if (bestlen > 11) bestpos += bestlen - 11, bestlen = 11;
    ix.shift[p] = (uint8_t)bestpos;
    ix.width[p] = (uint8_t)bestlen;
    ix.slotbase[p] = (uint32_t)ix.slotstart.size();
    // Each record goes to the slots whose bits it fits: the bits it fixes in
    // the window, with every value of those it leaves free. Taken in list
    // order, every slot's run keeps the list order.
    const uint32_t nslots = 1u << bestlen, window = nslots - 1;
    auto each = [&](uint32_t i, auto &&put) {
      uint32_t m = (recs[i].mask >> bestpos) & window, fixed = (recs[i].match >> bestpos) & m, free = window & ~m;
      for (uint32_t sub = free;; sub = (sub - 1) & free) {
        put(fixed | sub);
        if (!sub) break;
      }
    };
    std::vector<uint32_t> at(nslots + 1, 0);   // counts, then where each run goes
    for (uint32_t i : mine) each(i, [&](uint32_t k) { at[k + 1]++; });
    for (uint32_t k = 0; k < nslots; k++) at[k + 1] += at[k] + 1;   // each run ends with -1
    const uint32_t start = (uint32_t)ix.cand.size();
    for (uint32_t k = 0; k < nslots; k++) ix.slotstart.push_back(start + at[k]);
    ix.cand.resize(start + at[nslots], -1);
    for (uint32_t i : mine) each(i, [&](uint32_t k) { ix.cand[start + at[k]++] = (int32_t)i; });
  }
}

struct Built {
  Table booke, vle32;
  Table16 vle16;
  OpcodeTables heads;
  int ngroups = FIXEDGROUPS;
};

// The name a row is shown under: its show=, else its Book E name, else its own.
std::string shownname(const IsaRow &r) { return r.show ? r.show : r.as ? r.as : r.name; }

// Whether the simulator decodes the row in the table: the facts say which
// rows it executes (x=) and why the others are left out (nodecode=).
bool validin(int table, const IsaRow &r) {
  if (r.xgroup == ISA_G_NONE || r.nodecode) return false;
  if (table == T_VLE16) return r.length == 2;
  if (r.length != 4) return false;
  if (table == T_BOOKE) return (r.flags & ISA_F_BOOKE) && !r.nodecodebooke;
  return (r.flags & ISA_F_VLE) != 0;
}

// The records of one table from the facts, before they are cut into lists.
std::vector<Candidate> derive(int table, int *ngroups) {
  std::vector<Candidate> out;
  const IsaRow *rows = IsaRows();
  for (uint32_t ri = 0; ri < IsaRowCount(); ri++) {
    const IsaRow &r = rows[ri];
    if (!validin(table, r)) continue;
    bool alias = (r.flags & ISA_F_ALIAS) != 0;
    std::string name = shownname(r);
    int group = r.xgroup;
    uint16_t flags = 0;
    if (name.size() > 1 && name.back() == '.') {
      name.pop_back();
      flags |= OPF_RC;
    }
    int mn = findmnemonic(name.c_str());
    if (!mn) continue;
    if (r.xflags & ISA_X_BYTE) flags |= OPF_BYTE;
    if (r.xflags & ISA_X_HALF) flags |= OPF_HALF;
    if (r.xflags & ISA_X_SIGN) flags |= OPF_SIGN;
    if (r.xflags & ISA_X_UPDATE) flags |= OPF_UPDATE;
    if (r.flags & ISA_F_LINK) flags |= OPF_UPDATE;
    if (group == GRP_BRANCH && table != T_VLE16 && (r.flags & ISA_F_VLE) && !(r.flags & ISA_F_BOOKE) &&
        name != "b" && name != "bl")
      flags |= OPF_HALF;
    if (group == GRP_BRANCH && table == T_VLE16 && (r.match & 0xF800) == 0xE000) flags |= OPF_BYTE;
    OpcodeRecord rec = {};
    int need[5] = {-1, -1, -1, -1, -1}, split11 = 0;
    bool ok = r.nop <= 5;
    for (unsigned i = 0; i < r.nop && ok; i++) {
      int s11;
      ok = mapoperand(r.op[i], &rec.kind[i], &need[i], &s11, &flags);
      if (s11) split11 = s11;
      if (r.op[i].kind == ISA_GPR0 && group == GRP_ADD) flags |= OPF_UPDATE;
    }
    if (!ok) continue;
    int g = choosegroup(need, r.nop, split11, ngroups);
    if (g < 0) continue;
    rec.mnemonic = (uint16_t)mn;
    rec.group = (uint8_t)group;
    rec.op = r.xop;
    // One record per record/overflow variant the facts allow.
    uint32_t rcbit = r.rcbit != 0xFF ? 1u << r.rcbit : 0, oebit = r.oebit != 0xFF ? 1u << r.oebit : 0;
    for (unsigned v = 0; v < 4; v++) {
      if (((v & 1) && !rcbit) || ((v & 2) && !oebit)) continue;
      Candidate c{rec, ri, alias};
      c.rec.flags = (uint16_t)(flags | g | ((v & 1) ? OPF_RC : 0) | ((v & 2) ? OPF_OE : 0));
      c.rec.mask = r.mask | rcbit | oebit;
      c.rec.match = r.match | ((v & 1) ? rcbit : 0) | ((v & 2) ? oebit : 0);
      out.push_back(c);
    }
  }
  return out;
}

// Cuts the records into the 16 lists: the special forms (aliases) first, so
// that a first fit finds them before the general form of the same opcode.
template <typename Rec, typename Make>
void cut(const std::vector<Candidate> &cands, unsigned bits, std::vector<Rec> &recs, std::vector<uint32_t> &rows,
         uint32_t *head, Make make) {
  for (unsigned t = 0; t < 16; t++) {
    head[t] = (uint32_t)recs.size();
    for (int pass = 0; pass < 2; pass++)
      for (const Candidate &c : cands)
        if ((c.rec.match >> (bits - 4)) == t && c.alias == (pass == 0)) {
          recs.push_back(make(c.rec));
          rows.push_back(c.row);
        }
    recs.push_back(Rec{});
    rows.push_back(0);
  }
}

Built build(void) {
  Built b;
  auto same = [](const OpcodeRecord &r) { return r; };
  cut(derive(T_BOOKE, &b.ngroups), 32, b.booke.recs, b.booke.rows, b.booke.head, same);
  cut(derive(T_VLE32, &b.ngroups), 32, b.vle32.recs, b.vle32.rows, b.vle32.head, same);
  cut(derive(T_VLE16, &b.ngroups), 16, b.vle16.recs, b.vle16.rows, b.vle16.head, [](const OpcodeRecord &r) {
    OpcodeRecord16 h = {r.mnemonic, r.flags, (uint16_t)r.mask, (uint16_t)r.match, {r.kind[0], r.kind[1]}, r.group, r.op};
    return h;
  });
  buildindex(b.booke.index, b.booke.recs, b.booke.head, 32);
  buildindex(b.vle32.index, b.vle32.recs, b.vle32.head, 32);
  buildindex(b.vle16.index, b.vle16.recs, b.vle16.head, 16);
  for (unsigned t = 0; t < 16; t++) {
    b.heads.booke[t] = &b.booke.recs[b.booke.head[t]];
    b.heads.vle32[t] = &b.vle32.recs[b.vle32.head[t]];
    b.heads.vle16[t] = &b.vle16.recs[b.vle16.head[t]];
    b.heads.has16[t] = b.vle16.recs[b.vle16.head[t]].mnemonic != 0;
  }
  return b;
}

// Made on first use: a program that never decodes does not pay for it.
const Built &built(void) {
  static const Built b = build();
  return b;
}

template <typename Rec>
inline const Rec *lookup(const Index &ix, const std::vector<Rec> &recs, uint32_t word, unsigned top) {
  uint32_t p = (word >> top) & 63;
  uint32_t slot = ix.slotbase[p] + ((word >> ix.shift[p]) & ((1u << ix.width[p]) - 1));
  for (const int32_t *c = &ix.cand[ix.slotstart[slot]]; *c >= 0; c++) {
    const Rec &r = recs[(size_t)*c];
    if ((word & r.mask) == r.match) return &r;
  }
  return nullptr;
}

}  // namespace

const OpcodeTables &opcodetables(void) { return built().heads; }

const OpcodeRecord *findbooke(uint32_t word) { return lookup(built().booke.index, built().booke.recs, word, 26); }
const OpcodeRecord *findvle32(uint32_t word) { return lookup(built().vle32.index, built().vle32.recs, word, 26); }
const OpcodeRecord16 *findvle16(uint16_t half) { return lookup(built().vle16.index, built().vle16.recs, half, 10); }

uint32_t opsource(const OpcodeRecord *rec) {
  for (const Table *t : {&built().booke, &built().vle32})
    if (rec >= t->recs.data() && rec < t->recs.data() + t->recs.size()) return t->rows[(size_t)(rec - t->recs.data())];
  return 0;
}

uint32_t opsource16(const OpcodeRecord16 *rec) {
  const Table16 &t = built().vle16;
  if (rec >= t.recs.data() && rec < t.recs.data() + t.recs.size()) return t.rows[(size_t)(rec - t.recs.data())];
  return 0;
}
