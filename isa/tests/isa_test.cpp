// The neutral table's lookups, encoding and decoding, and the generator's
// handling of faulty facts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "isa.h"
#include "testkit.h"

namespace {

// The rows a first-fit choice tries for a name: in VLE code the VLE rows shown
// under that name and the Book E rows VLE keeps; outside it the Book E rows.
std::vector<const IsaRow *> forms(const std::string &name, bool vle) {
  // IsaFind returns the total number of rows found, even beyond the maximum it is given. The count
  // must therefore be cut to 64 before idx is read, or the copy would run past the array.
  uint32_t idx[64];
  std::vector<uint32_t> all;
  size_t n = IsaFind(name, false, idx, 64);
  all.assign(idx, idx + std::min<size_t>(n, 64));
  if (vle) {
    // The first search has already been copied into all, so idx can be reused. This second search
    // adds the VLE rows that have their own se_ or e_ names but are shown under the Book E name,
    // as se_li is for li.
    n = IsaFind(name, true, idx, 64);
    all.insert(all.end(), idx, idx + std::min<size_t>(n, 64));
  }
  // Table order, and in VLE code the 16-bit forms first: the first fit is the shortest.
  std::sort(all.begin(), all.end(), [vle](uint32_t a, uint32_t b) {
    // Outside VLE code both lengths count as 0, so the table index alone decides. In VLE code 2
    // sorts before 4, and the index settles ties, which keeps an earlier row ahead of a later one
    // of the same length.
    unsigned la = vle ? IsaRows()[a].length : 0, lb = vle ? IsaRows()[b].length : 0;
    return la != lb ? la < lb : a < b;
  });
  std::vector<const IsaRow *> out;
  // The plain name search takes no account of the mode, so rows of the other mode are dropped
  // here. For b in VLE code, the Book E row 0x48000000 goes and the forms 0xE800 and 0x78000000
  // stay.
  for (uint32_t i : all) {
    const IsaRow &r = IsaRows()[i];
    if (r.flags & (vle ? ISA_F_VLE : ISA_F_BOOKE)) out.push_back(&r);
  }
  return out;
}

// One instruction as the assembler would be given it, with the word and byte length expected. The
// ops must be in the operand order of the row, since they are handed to IsaFits and IsaEncode by
// index. firstfit ignores word and length, so range tests can put fillers there.
struct Example {
  const char *name;
  bool vle;
  unsigned variant;
  std::vector<IsaValue> ops;
  uint32_t word;
  unsigned length;
};

// First fit over the forms, as the assembler chooses.
const IsaRow *firstfit(const Example &e) {
  // The pointers refer to the table itself and not to the vector forms returns, so the result
  // stays valid after the loop. The operand count is compared first because IsaFits is then called
  // for each operand of the row, and e.ops must have that many.
  for (const IsaRow *r : forms(e.name, e.vle)) {
    if (r->nop != e.ops.size()) continue;
    // A row without the record or overflow flag cannot carry that variant, so it is passed over
    // even when its operands would fit.
    if ((e.variant & ISA_V_RC) && !(r->flags & ISA_F_RC)) continue;
    if ((e.variant & ISA_V_OE) && !(r->flags & ISA_F_OE)) continue;
    bool fits = true;
    // The first operand that does not fit ends the check and the next form is tried. For li
    // r3,0x12345 in VLE code the 7-bit immediate of the 16-bit form stops at 127, so the 32-bit
    // form is reached.
    for (unsigned i = 0; i < r->nop && fits; ++i) fits = IsaFits(*r, i, e.ops[i]);
    if (fits) return r;
  }
  return nullptr;
}

// Builds a memory operand. The displacement is in bytes, as written in the source text; any
// scaling is left to the row. With a scale of 4, the 8 of lwz r3,8(r4) becomes 2 in the field of
// 0xC234.
IsaValue mem(int32_t d, uint8_t base) {
  IsaValue v;
  v.v = d;
  v.base = base;
  return v;
}
// A register number, immediate or branch offset: a value whose base is left at 0.
IsaValue val(int32_t v) { return mem(v, 0); }

TEST(IsaEncode, ExamplesOfTheInstructionSet) {
  // Some words worked out: srwi by n rotates left by 32 - n, so a shift by 0 gives rotate 0 and
  // mask 0 to 31, 0x5483003E. The SPR number 272 is stored with its 5-bit halves swapped, 16 in
  // the upper field and 8 in the lower. In VLE code lwz with displacement 6 needs 32 bits because
  // 6 is no multiple of 4, and r9 does too because the short forms reach r0 to r7 and r24 to r31.
  // The immediate 0x120000 is stored as the byte 0x12 with a shift of two bytes.
  const Example examples[] = {
      {"add", false, 0, {val(3), val(4), val(5)}, 0x7C642A14, 4},
      {"add", false, ISA_V_RC | ISA_V_OE, {val(3), val(4), val(5)}, 0x7C642E15, 4},
      {"li", false, 0, {val(3), val(5)}, 0x38600005, 4},
      {"mflr", false, 0, {val(0)}, 0x7C0802A6, 4},
      {"srwi", false, 0, {val(3), val(4), val(0)}, 0x5483003E, 4},
      {"slwi", false, 0, {val(3), val(4), val(2)}, 0x5483103A, 4},
      {"evsplati", false, 0, {val(3), val(-5)}, 0x107B0229, 4},
      {"efsadd", false, 0, {val(3), val(4), val(5)}, 0x10642AC0, 4},
      {"andi.", false, 0, {val(3), val(4), val(255)}, 0x708300FF, 4},
      {"b", false, 0, {val(100)}, 0x48000064, 4},
      {"b", false, 0, {val(-4)}, 0x4BFFFFFC, 4},
      {"addic", false, ISA_V_RC, {val(3), val(4), val(1)}, 0x34640001, 4},
      {"subi", false, 0, {val(3), val(4), val(1)}, 0x3864FFFF, 4},
      {"lwz", false, 0, {val(3), mem(-8, 1)}, 0x8061FFF8, 4},
      {"mr", false, 0, {val(3), val(4)}, 0x7C832378, 4},
      {"beq", false, 0, {val(1), val(8)}, 0x41860008, 4},
      {"mtspr", false, 0, {val(272), val(5)}, 0x7CB043A6, 4},
      // VLE code: the shortest form that fits, under the Book E names.
      {"li", true, 0, {val(3), val(5)}, 0x4853, 2},
      {"li", true, 0, {val(3), val(0x12345)}, 0x70640B45, 4},
      {"lwz", true, 0, {val(3), mem(8, 4)}, 0xC234, 2},
      {"lwz", true, 0, {val(3), mem(6, 4)}, 0x50640006, 4},
      {"lwz", true, 0, {val(9), mem(8, 4)}, 0x51240008, 4},
      {"b", true, 0, {val(100)}, 0xE832, 2},
      {"b", true, 0, {val(1000)}, 0x780003E8, 4},
      {"bseti", true, 0, {val(3), val(31)}, 0x65F3, 2},
      {"mflr", true, 0, {val(0)}, 0x0080, 2},
      {"mflr", true, 0, {val(9)}, 0x7D2802A6, 4},
      {"addi", true, 0, {val(3), val(4), val(0x1200)}, 0x1C641200, 4},
      {"addi", true, 0, {val(3), val(4), val(0x120000)}, 0x18648212, 4},
      {"beq", true, 0, {val(1), val(8)}, 0x7A160008, 4},
  };
  for (const Example &e : examples) {
    const IsaRow *r = firstfit(e);
    // Must be fatal, because r is dereferenced in the lines that follow.
    ASSERT_NE(r, nullptr) << e.name;
    EXPECT_EQ(IsaEncode(*r, e.ops.data(), e.variant), e.word) << e.name << " (line " << r->line << ")";
    // The word alone would not show that the shortest form was chosen for the right reason, so the
    // row's length is checked as well.
    EXPECT_EQ(r->length, e.length) << e.name;
  }
}

// Tests the edges of operand ranges through firstfit: a null result means that no form of the name
// takes the operands, and a row means that at least one does.
TEST(IsaEncode, RangesDecideTheForm) {
  // A displacement beyond 16 bits fits no form; a 14-bit branch must be a multiple of 4.
  EXPECT_EQ(firstfit({"lwz", false, 0, {val(3), mem(32768, 1)}, 0, 4}), nullptr);
  // The signed 14-bit field times 4 spans -32768 to 32764. So 6 fails on alignment, 32768 is one
  // step too far, and -32768 is the lowest target that fits.
  EXPECT_EQ(firstfit({"beq", false, 0, {val(6)}, 0, 4}), nullptr);
  EXPECT_EQ(firstfit({"beq", false, 0, {val(32768)}, 0, 4}), nullptr);
  EXPECT_NE(firstfit({"beq", false, 0, {val(-32768)}, 0, 4}), nullptr);
  // subi negates: -32768 cannot be written, 32768 can.
  EXPECT_EQ(firstfit({"subi", false, 0, {val(3), val(4), val(-32768)}, 0, 4}), nullptr);
  // The field holds the negated operand: 32768 is stored as -32768, the smallest signed 16-bit
  // value, while -32768 would need +32768, one above the largest.
  EXPECT_NE(firstfit({"subi", false, 0, {val(3), val(4), val(32768)}, 0, 4}), nullptr);
  // Simplified rotates take counts within the word.
  EXPECT_EQ(firstfit({"slwi", false, 0, {val(3), val(4), val(32)}, 0, 4}), nullptr);
  // Both counts would put the mask end at -1: slwi by n ends its mask at bit 31 - n, and extlwi of
  // n bits ends it at n - 1. The smallest count for extlwi is therefore 1, and the largest for
  // slwi is 31.
  EXPECT_EQ(firstfit({"extlwi", false, 0, {val(3), val(4), val(0), val(0)}, 0, 4}), nullptr);
}

// Picks, for each operand, a small value the operand takes.
bool pickvalues(const IsaRow &r, IsaValue *vals) {
  // Tried in this order, and the first fit is kept. Zero comes after several nonzero values,
  // because an operand that was lost in encoding would still read back correctly as 0. The larger
  // multiples serve operands with a scale or a higher lowest value: a branch offset in steps of 4
  // refuses 3, 1 and 5 and takes 8.
  static const int cand[] = {3, 1, 5, 8, 12, 0, 24, 2, 4, 6, 16, 32, 64};
  for (unsigned i = 0; i < r.nop; ++i) {
    bool ok = false;
    for (int c : cand) {
      // The base 3 matters just to memory operands. It is a register that the 16-bit forms can
      // name too, so the base does not rule out a row.
      vals[i] = mem(c, 3);
      if ((ok = IsaFits(r, i, vals[i]))) break;
    }
    // The values after this operand are left unset, so a caller must not encode the row after a
    // false result.
    if (!ok) return false;
  }
  return true;
}

// A round trip for each row in each of its variants: pick values, encode, match and extract with
// the same row, then decode through the whole table and encode again with whatever row that gives.
TEST(IsaDecode, EveryRowDecodesItsOwnWords) {
  for (size_t ri = 0; ri < IsaRowCount(); ++ri) {
    const IsaRow &r = IsaRows()[ri];
    IsaValue vals[5];
    ASSERT_TRUE(pickvalues(r, vals)) << r.name << " line " << r.line;
    // The mask of variant bits the row allows. Counting from 0 up to the mask and skipping numbers
    // with a bit outside it visits each combination once: a mask of binary 10 runs 0 and 2 and
    // skips 1, and a mask of 0 runs the plain form alone.
    unsigned variants = ((r.flags & ISA_F_RC) ? (unsigned)ISA_V_RC : 0u) | ((r.flags & ISA_F_OE) ? (unsigned)ISA_V_OE : 0u);
    for (unsigned var = 0; var <= variants; ++var) {
      if (var & ~variants) continue;
      uint32_t w = IsaEncode(r, vals, var);
      // Starts at 99 so that an IsaMatches that did not write the variant would not pass for the
      // plain variant 0.
      unsigned got = 99;
      EXPECT_TRUE(IsaMatches(r, w, &got)) << r.name << " line " << r.line;
      EXPECT_EQ(got, var) << r.name << " line " << r.line;
      for (unsigned i = 0; i < r.nop; ++i) {
        // Extraction must undo scaling and negation as well as field placement, since the
        // comparison is with the operand as written.
        IsaValue back = IsaExtract(r, i, w);
        EXPECT_EQ(back.v, vals[i].v) << r.name << " line " << r.line << " operand " << i;
        // The other kinds have no base field in the word, although pickvalues gave their values a
        // base of 3 as well.
        if (r.op[i].kind == ISA_MEM || r.op[i].kind == ISA_MEMU || r.op[i].kind == ISA_MEMSD4) {
          EXPECT_EQ(back.base, vals[i].base) << r.name << " line " << r.line;
        }
      }
      // Some row of the same mode decodes the word (maybe an earlier one that
      // shares the encoding, as bnl shares bge's), and it yields the same word.
      bool vle = !(r.flags & ISA_F_BOOKE);
      // A row that belongs to both modes is decoded as Book E here, because vle is set just for
      // rows without the Book E flag.
      unsigned dv = 0;
      // Aliases are allowed when the row is one itself. For a plain row they are off, so a
      // simplified name for the same word cannot stand in for it.
      const IsaRow *d = IsaDecode(w, r.length, vle, (r.flags & ISA_F_ALIAS) != 0, &dv);
      ASSERT_NE(d, nullptr) << r.name << " line " << r.line;
      IsaValue dvals[5];
      // The row found may have other operands than r, so they are read from the word through d and
      // not taken from vals.
      for (unsigned i = 0; i < d->nop; ++i) dvals[i] = IsaExtract(*d, i, w);
      uint32_t again = IsaEncode(*d, dvals, dv);
      // Just the re-encoded word is cut to a halfword. The comparison with w therefore also
      // requires that the first encoding left the upper half clear.
      if (d->length == 2) again &= 0xFFFF;
      EXPECT_EQ(again, w) << r.name << " line " << r.line << " decoded as " << d->name;
    }
  }
}

TEST(IsaDecode, PlainAndSimplifiedNames) {
  struct Case {
    uint32_t word;
    unsigned length;
    bool vle, aliases;
    const char *name;  // nullptr: unknown
  };
  // Many words are asked twice, with aliases on and off. 0x7C832378 has register 4 as both rS and
  // rB, so it is mr with aliases and or without. 0x5483F0BE rotates left by 30 and keeps bits 2 to
  // 31, which is a right shift by 2. 0x4400 is se_or of r0 with itself and must come out as the
  // narrower se_nop, while 0x4401 is an ordinary se_or.
  const Case cases[] = {
      {0x7C632378, 4, false, false, "or"},
      {0x7C632378, 4, false, true, "or"},      // rS differs from rB: not mr
      {0x7C832378, 4, false, true, "mr"},
      {0x7C832378, 4, false, false, "or"},
      {0x00000000, 4, false, true, nullptr},
      {0x7C0802A6, 4, false, true, "mflr"},
      {0x7C0802A6, 4, true, true, "mflr"},     // opcode 31 is kept in VLE code
      {0x48000000, 4, true, true, nullptr},    // b is not VLE
      {0x38600005, 4, true, true, "e_lha"},    // the same opcode means another thing in VLE
      {0x4400, 2, true, true, "se_nop"},
      {0x4401, 2, true, true, "se_or"},
      {0x0200, 2, true, false, "se_mtar"},
      {0xE600, 2, true, true, "se_beq"},
      {0xE600, 2, true, false, "se_bc"},
      {0x7A120000, 4, true, true, "e_beq"},
      {0x7A160000, 4, true, true, "e_beq"},    // cr1
      {0x0000, 2, true, false, "se_illegal"},
      {0x41860008, 4, false, true, "beq"},
      {0x41A20008, 4, false, true, "beq"},     // hint bits set
      {0x41860008, 4, false, false, "bc"},
      {0x5483003E, 4, false, true, "rotlwi"},  // srwi by 0 is rotlwi by 0
      {0x5483F0BE, 4, false, true, "srwi"},
      {0x5483103A, 4, false, true, "slwi"},
  };
  for (const Case &c : cases) {
    const IsaRow *r = IsaDecode(c.word, c.length, c.vle, c.aliases, nullptr);
    if (!c.name) {
      // The message may use r->name because gtest evaluates it just when the check fails, and then
      // r is not null.
      EXPECT_EQ(r, nullptr) << std::hex << c.word << " " << r->name;
      continue;
    }
    ASSERT_NE(r, nullptr) << std::hex << c.word;
    EXPECT_STREQ(r->name, c.name) << std::hex << c.word;
  }
  // The word is add 0x7C642A14 plus 0x400 for overflow and 1 for record. One row covers these
  // variants, so the name comes back as plain add and the suffixes are reported through var.
  unsigned var = 0;
  const IsaRow *r = IsaDecode(0x7C642E15, 4, false, false, &var);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "add");
  EXPECT_EQ(var, ISA_V_RC | ISA_V_OE);
}

TEST(IsaFind, NamesInTableOrder) {
  uint32_t rows[16];
  size_t n = IsaFind("cmpwi", false, rows, 16);
  // The forms with and without a CR field are separate rows of one name; firstfit tells such rows
  // apart by their operand count.
  ASSERT_EQ(n, 2u);
  EXPECT_LT(rows[0], rows[1]);
  EXPECT_EQ(IsaRows()[rows[0]].nop, 2u);  // cr0 form first
  EXPECT_EQ(IsaFind("nosuch", false, rows, 16), 0u);
  EXPECT_EQ(IsaFind("", false, rows, 16), 0u);
  // With room for 0 rows the total still comes back, so a caller must clamp the count before it
  // reads the array, as forms does.
  EXPECT_EQ(IsaFind("add", false, rows, 0), 1u);  // counts beyond max
}

// Opcodes the assembler's form table pins: (name, VLE form, 16-bit, opcode).
TEST(IsaFacts, AssemblerFormOpcodes) {
  struct Pinned {
    const char *name;
    bool vle, half;
    uint32_t opcode;
  };
  // Each opcode is the row's match, the fixed bits with the operand fields at zero. Both mfspr
  // entries have the same word because VLE code keeps that Book E row.
  const Pinned pinned[] = {
      {"add", true, true, 0x0400},     {"add", false, false, 0x7C000214}, {"b", true, true, 0xE800},
      {"b", true, false, 0x78000000},  {"b", false, false, 0x48000000},   {"beq", true, true, 0xE600},
      {"beq", true, false, 0x7A120000}, {"beq", false, false, 0x41820000}, {"li", true, true, 0x4800},
      {"li", true, false, 0x70000000}, {"li", false, false, 0x38000000},  {"lwz", true, true, 0xC000},
      {"lwz", true, false, 0x50000000}, {"lwz", false, false, 0x80000000}, {"mfspr", true, false, 0x7C0002A6},
      {"mfspr", false, false, 0x7C0002A6},
  };
  for (const Pinned &p : pinned) {
    bool found = false;
    // The forms of a VLE name mix 16-bit and 32-bit rows, so the length is compared along with the
    // opcode. One agreeing form is enough, wherever it stands in the order.
    for (const IsaRow *r : forms(p.name, p.vle))
      found |= r->match == p.opcode && (r->length == 2) == p.half;
    EXPECT_TRUE(found) << p.name << " " << std::hex << p.opcode;
  }
}

// The debugger's 16-bit VLE table, as it shows each instruction: every entry
// must be a row of the facts with the same mask, match and operand layout,
// and every 16-bit row with a Book E name must be among the entries.
TEST(IsaFacts, Vle16ShownUnderBookENames) {
  struct Shown {
    const char *name;
    uint32_t mask, match;
    // Zero means no operand, and the nonzero kinds come first, so their count is the operand
    // count.
    int kind[2];  // 2 VLE register, 9 5-bit, 10 1..32, 12 7-bit, 22 8-bit branch, 25 SD4(RX)
    // Compared for memory operands of kind 25, where the access size gives the scale. The bits on
    // other entries play no part in the check.
    unsigned flags;  // 0x100 byte, 0x200 halfword access
  };
  // The kind array is written without inner braces: the fourth and fifth numbers of an entry are
  // its two kinds and the last is flags. Names that share an encoding, such as bge and bnl, have
  // an entry each, and each needs its own row.
  const Shown shown[] = {
      {"isync", 0xFFFF, 0x0001, 0, 0, 0x000},
      {"sc", 0xFFFF, 0x0002, 0, 0, 0x000},
      {"blr", 0xFFFF, 0x0004, 0, 0, 0x000},
      {"blrl", 0xFFFF, 0x0005, 0, 0, 0x400},
      {"bctr", 0xFFFF, 0x0006, 0, 0, 0x000},
      {"bctrl", 0xFFFF, 0x0007, 0, 0, 0x400},
      {"rfi", 0xFFFF, 0x0008, 0, 0, 0x000},
      {"rfci", 0xFFFF, 0x0009, 0, 0, 0x000},
      {"rfdi", 0xFFFF, 0x000A, 0, 0, 0x000},
      {"not", 0xFFF0, 0x0020, 2, 0, 0x006},
      {"neg", 0xFFF0, 0x0030, 2, 0, 0x006},
      {"mflr", 0xFFF0, 0x0080, 2, 0, 0x006},
      {"mtlr", 0xFFF0, 0x0090, 2, 0, 0x006},
      {"mfctr", 0xFFF0, 0x00A0, 2, 0, 0x006},
      {"mtctr", 0xFFF0, 0x00B0, 2, 0, 0x006},
      {"extzb", 0xFFF0, 0x00C0, 2, 0, 0x106},
      {"extsb", 0xFFF0, 0x00D0, 2, 0, 0x906},
      {"extzh", 0xFFF0, 0x00E0, 2, 0, 0x206},
      {"extsh", 0xFFF0, 0x00F0, 2, 0, 0xA06},
      {"mr", 0xFF00, 0x0100, 2, 2, 0x006},
      {"se_mtar", 0xFF00, 0x0200, 2, 2, 0x006},
      {"se_mfar", 0xFF00, 0x0300, 2, 2, 0x006},
      {"add", 0xFF00, 0x0400, 2, 2, 0x006},
      {"mullw", 0xFF00, 0x0500, 2, 2, 0x006},
      {"sub", 0xFF00, 0x0600, 2, 2, 0x006},
      {"subf", 0xFF00, 0x0700, 2, 2, 0x006},
      {"cmp", 0xFF00, 0x0C00, 2, 2, 0x006},
      {"cmpl", 0xFF00, 0x0D00, 2, 2, 0x006},
      {"cmph", 0xFF00, 0x0E00, 2, 2, 0x006},
      {"cmphl", 0xFF00, 0x0F00, 2, 2, 0x006},
      {"addi", 0xFE00, 0x2000, 2, 10, 0x006},
      {"cmpli", 0xFE00, 0x2200, 2, 10, 0x006},
      {"subi", 0xFE00, 0x2400, 2, 10, 0x006},
      {"subi.", 0xFE00, 0x2600, 2, 10, 0x086},
      {"cmpi", 0xFE00, 0x2A00, 2, 9, 0x006},
      {"bmaski", 0xFE00, 0x2C00, 2, 9, 0x006},
      {"andi", 0xFE00, 0x2E00, 2, 9, 0x006},
      {"srw", 0xFF00, 0x4000, 2, 2, 0x006},
      {"sraw", 0xFF00, 0x4100, 2, 2, 0x006},
      {"slw", 0xFF00, 0x4200, 2, 2, 0x006},
      {"nop", 0xFFFF, 0x4400, 0, 0, 0x000},
      {"or", 0xFF00, 0x4400, 2, 2, 0x006},
      {"andc", 0xFF00, 0x4500, 2, 2, 0x006},
      {"and", 0xFF00, 0x4600, 2, 2, 0x006},
      {"and.", 0xFF00, 0x4700, 2, 2, 0x086},
      {"li", 0xF800, 0x4800, 2, 12, 0x006},
      {"bclri", 0xFE00, 0x6000, 2, 9, 0x006},
      {"bgeni", 0xFE00, 0x6200, 2, 9, 0x006},
      {"bseti", 0xFE00, 0x6400, 2, 9, 0x006},
      {"btsti", 0xFE00, 0x6600, 2, 9, 0x006},
      {"srwi", 0xFE00, 0x6800, 2, 9, 0x006},
      {"srawi", 0xFE00, 0x6A00, 2, 9, 0x006},
      {"slwi", 0xFE00, 0x6C00, 2, 9, 0x006},
      {"lbz", 0xF000, 0x8000, 2, 25, 0x10D},
      {"stb", 0xF000, 0x9000, 2, 25, 0x10D},
      {"lhz", 0xF000, 0xA000, 2, 25, 0x20D},
      {"sth", 0xF000, 0xB000, 2, 25, 0x20D},
      {"lwz", 0xF000, 0xC000, 2, 25, 0x00D},
      {"stw", 0xF000, 0xD000, 2, 25, 0x00D},
      {"bge", 0xFF00, 0xE000, 22, 0, 0x100},
      {"bnl", 0xFF00, 0xE000, 22, 0, 0x100},
      {"ble", 0xFF00, 0xE100, 22, 0, 0x100},
      {"bng", 0xFF00, 0xE100, 22, 0, 0x100},
      {"bne", 0xFF00, 0xE200, 22, 0, 0x100},
      {"bns", 0xFF00, 0xE300, 22, 0, 0x100},
      {"bnu", 0xFF00, 0xE300, 22, 0, 0x100},
      {"blt", 0xFF00, 0xE400, 22, 0, 0x100},
      {"bgt", 0xFF00, 0xE500, 22, 0, 0x100},
      {"beq", 0xFF00, 0xE600, 22, 0, 0x100},
      {"bso", 0xFF00, 0xE700, 22, 0, 0x100},
      {"bun", 0xFF00, 0xE700, 22, 0, 0x100},
      {"b", 0xFF00, 0xE800, 22, 0, 0x000},
      {"bl", 0xFF00, 0xE900, 22, 0, 0x400},
  };
  // One mark per table row, set when an entry finds it; the loop at the end uses the marks for the
  // reverse check.
  std::vector<bool> used(IsaRowCount());
  for (const Shown &e : shown) {
    std::string name = e.name;
    // The table has no dotted names to search for here: the dot is taken off and turned into the
    // record bit of the match below.
    bool dot = name.back() == '.';
    if (dot) name.pop_back();
    const IsaRow *found = nullptr;
    for (size_t i = 0; i < IsaRowCount() && !found; ++i) {
      const IsaRow &r = IsaRows()[i];
      // An entry may use the row's own name, as se_mtar does, or its Book E name in as, which is
      // null for rows without one and must be tested before the comparison.
      if (r.length != 2 || (name != r.name && !(r.as && name == r.as))) continue;
      // 0xFF marks a row without a record bit and must not be used as a shift count. For subi. a
      // row with match 0x2400 and record bit 9 gives 0x2600, the value in the entry.
      uint32_t match = r.match | (dot && r.rcbit != 0xFF ? 1u << r.rcbit : 0);
      if (r.mask == e.mask && match == e.match) {
        found = &r;
        used[i] = true;
      }
    }
    ASSERT_NE(found, nullptr) << e.name << " " << std::hex << e.match;
    unsigned n = (e.kind[0] != 0) + (e.kind[1] != 0);
    // Fatal on a mismatch, since the loop below reads that many operands of the row.
    ASSERT_EQ(found->nop, n) << e.name;
    for (unsigned i = 0; i < n; ++i) {
      const IsaOperand &op = found->op[i];
      unsigned w = IsaWidth(op);
      switch (e.kind[i]) {
        // Both register kinds have a 4-bit field but cover different registers: ISA_ARX stands for
        // r8 to r23, as in one operand of se_mtar and se_mfar.
        case 2: EXPECT_TRUE(op.kind == ISA_RX || op.kind == ISA_ARX) << e.name; break;
        case 9: EXPECT_TRUE(op.kind == ISA_UIMM && w == 5) << e.name; break;
        case 10: EXPECT_TRUE(op.kind == ISA_UIMM1 && w == 5) << e.name; break;
        case 12: EXPECT_TRUE(op.kind == ISA_UIMM && w == 7) << e.name; break;
        // Eight signed bits in steps of 2 reach from -256 to 254 bytes.
        case 22: EXPECT_TRUE(op.kind == ISA_BD && w == 8 && op.scale == 2) << e.name; break;
        case 25:
          EXPECT_EQ(op.kind, ISA_MEMSD4) << e.name;
          // The 4-bit displacement counts in units of the access size, so a byte access reaches 15
          // and a word access 60.
          EXPECT_EQ(op.scale, (e.flags & 0x100) ? 1 : (e.flags & 0x200) ? 2 : 4) << e.name;
          break;
        default: ADD_FAILURE() << e.name << " kind " << e.kind[i];
      }
    }
  }
  // The search above stops at the first row that agrees, so a second row with the same name, mask
  // and match would stay unmarked and be reported here.
  for (size_t i = 0; i < IsaRowCount(); ++i) {
    const IsaRow &r = IsaRows()[i];
    if (r.length == 2 && r.as) {
      EXPECT_TRUE(used[i]) << r.name << " line " << r.line;
    }
  }
}

// The generator on faulty facts: a message naming the line, and no output.
TEST(IsaGen, FaultyFactsStopTheBuild) {
  const std::string head = "operand rD gpr 21:5\noperand rA gpr 16:5\noperand SI simm 0:16\ngroup booke\n";
  struct Case {
    std::string text;
    std::string message;
  };
  // Each text has one fault, so that the expected message is the one reported. Examples: the mask
  // FC010000 claims bit 16, the lowest bit of rA; rc=2 names a bit that is already set in
  // 7C000214; and the field 30:4 would end at bit 33.
  const Case cases[] = {
      {head + "addi 38000000 FC000000 rD,rA,SI x=add\naddi 38000000 F0000000 rD,rA,XX\n", ":6: unknown operand 'XX'"},
      {head + "addi 38000001 FC000000 rD,rA,SI x=add\n", ":5: match has bits outside the mask"},
      {head + "addi 38000000 FC010000 rD,rA,SI x=add\n", ":5: operand 'rA' overlaps fixed bits"},
      {head + "addi 38000000 FC000000 rD,rD,SI x=add\n", ":5: operand 'rD' overlaps another operand"},
      {head + "add 7C000214 FC0007FF rD,rA rc=2 x=add\n", ":5: record/overflow bit must be a clear mask bit"},
      {head + "addi 3800000 FC000000 rD,rA,SI x=add\n", ":5: match must have 4 or 8 hex digits"},
      {head + "addi 38000000 FC000000 rD,rA,SI bogus\n", ":5: unknown attribute 'bogus'"},
      {"addi 38000000 FC000000 -\n", ":1: row before a group line"},
      {"operand x simm 30:4\n", ":1: field '30:4' leaves the word"},
      {"group booke\nse_x 0400 FF00 - x=add\n", ":2: a 16-bit row outside a vle group"},
      // Every row is executed or says why not, never both.
      {head + "addi 38000000 FC000000 rD,rA,SI\n", ":5: row 'addi' has neither x= (decoded) nor nodecode="},
      {head + "addi 38000000 FC000000 rD,rA,SI x=add nodecode=\"why\"\n", ":5: row 'addi' has both x= and nodecode="},
      {head + "addi 38000000 FC000000 rD,rA,SI nodecode=\"  \"\n", ":5: 'nodecode' needs a reason"},
      {head + "addi 38000000 FC000000 rD,rA,SI nodecode=\"no\n", ":5: unterminated quoted text"},
      {head + "addi 38000000 FC000000 rD,rA,SI x=add:bogus\n", ":5: unknown operation 'bogus'"},
      {head + "addi 38000000 FC000000 rD,rA,SI x=none\n", ":5: x= needs a group other than none"},
      {head + "addi 38000000 FC000000 rD,rA,SI x=add nodecode-booke=\"vle only\"\n",
       ":5: nodecode-booke= is for a decoded row of both Book E and VLE code"},
      {head + "addi 38000000 FC000000 rD,rA,SI nodecode=\"a reason\" byte\n", ":5: access flags without x="},
      {head + "addi 38000000 FC000000 rD,rA,SI x=add nolist\naddi 38000000 FC000000 rD,rA,SI x=add\n",
       ":5: nolist on 'addi', which another row lists"},
      // The assembler's shaping flags only where they can shape.
      {head + "addi 38000000 FC000000 rD,rA,SI x=add cr0\n", ":5: cr0 is for a VLE 32-bit row"},
      {head + "addi 38000000 FC000000 rD,rA,SI x=add samereg\n", ":5: samereg is for a VLE 32-bit row with as="},
      {head + "addi 38000000 FC000000 rD,rA,SI x=add also=subi\n", ":5: also=subi names no mnemonic of the assembler"},
      {head + "addi 38000000 FC000000 rD,rA,SI x=add notwo noasm=\"why\"\n",
       ":5: row 'addi' is noasm and shaped for the assembler"},
      {"# nothing\n", ":1: no rows"},
  };
  // The directory is shared by the cases. That works because none of them may leave output; a case
  // that did would also make the later checks for out.cpp fail.
  testkit::TempDir td;
  for (const Case &c : cases) {
    testkit::writefile(td.file("f.isa"), c.text);
    auto res = testkit::run(std::string(ISAGEN_PATH) + " " + td.file("f.isa") + " " + td.file("out.cpp"));
    // Exactly 1 is required, so a generator that crashed would not pass as one that rejected its
    // input.
    EXPECT_EQ(res.status, 1) << c.text;
    // The expected text starts at the colon before the line number, so the temporary path printed
    // ahead of it does not matter.
    EXPECT_NE(res.err.find(c.message), std::string::npos) << res.err;
    // Neither the output nor its temporary may remain, or a later build step could pick up a table
    // made from faulty facts.
    EXPECT_FALSE(testkit::exists(td.file("out.cpp"))) << c.text;
    EXPECT_FALSE(testkit::exists(td.file("out.cpp.tmp"))) << c.text;
  }
  // An input that does not exist must fail with the same status as faulty facts, but with a
  // message about reading, as there is no line to name.
  auto res = testkit::run(std::string(ISAGEN_PATH) + " " + td.file("missing.isa") + " " + td.file("out.cpp"));
  EXPECT_EQ(res.status, 1);
  EXPECT_NE(res.err.find("cannot read"), std::string::npos);
}

}  // namespace
