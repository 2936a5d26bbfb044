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
  uint32_t idx[64];
  std::vector<uint32_t> all;
  size_t n = IsaFind(name, false, idx, 64);
  all.assign(idx, idx + std::min<size_t>(n, 64));
  if (vle) {
    n = IsaFind(name, true, idx, 64);
    all.insert(all.end(), idx, idx + std::min<size_t>(n, 64));
  }
  // Table order, and in VLE code the 16-bit forms first: the first fit is the shortest.
  std::sort(all.begin(), all.end(), [vle](uint32_t a, uint32_t b) {
    unsigned la = vle ? IsaRows()[a].length : 0, lb = vle ? IsaRows()[b].length : 0;
    return la != lb ? la < lb : a < b;
  });
  std::vector<const IsaRow *> out;
  for (uint32_t i : all) {
    const IsaRow &r = IsaRows()[i];
    if (r.flags & (vle ? ISA_F_VLE : ISA_F_BOOKE)) out.push_back(&r);
  }
  return out;
}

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
  for (const IsaRow *r : forms(e.name, e.vle)) {
    if (r->nop != e.ops.size()) continue;
    if ((e.variant & ISA_V_RC) && !(r->flags & ISA_F_RC)) continue;
    if ((e.variant & ISA_V_OE) && !(r->flags & ISA_F_OE)) continue;
    bool fits = true;
    for (unsigned i = 0; i < r->nop && fits; ++i) fits = IsaFits(*r, i, e.ops[i]);
    if (fits) return r;
  }
  return nullptr;
}

IsaValue mem(int32_t d, uint8_t base) {
  IsaValue v;
  v.v = d;
  v.base = base;
  return v;
}
IsaValue val(int32_t v) { return mem(v, 0); }

TEST(IsaEncode, ExamplesOfTheInstructionSet) {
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
    ASSERT_NE(r, nullptr) << e.name;
    EXPECT_EQ(IsaEncode(*r, e.ops.data(), e.variant), e.word) << e.name << " (line " << r->line << ")";
    EXPECT_EQ(r->length, e.length) << e.name;
  }
}

TEST(IsaEncode, RangesDecideTheForm) {
  // A displacement beyond 16 bits fits no form; a 14-bit branch must be a multiple of 4.
  EXPECT_EQ(firstfit({"lwz", false, 0, {val(3), mem(32768, 1)}, 0, 4}), nullptr);
  EXPECT_EQ(firstfit({"beq", false, 0, {val(6)}, 0, 4}), nullptr);
  EXPECT_EQ(firstfit({"beq", false, 0, {val(32768)}, 0, 4}), nullptr);
  EXPECT_NE(firstfit({"beq", false, 0, {val(-32768)}, 0, 4}), nullptr);
  // subi negates: -32768 cannot be written, 32768 can.
  EXPECT_EQ(firstfit({"subi", false, 0, {val(3), val(4), val(-32768)}, 0, 4}), nullptr);
  EXPECT_NE(firstfit({"subi", false, 0, {val(3), val(4), val(32768)}, 0, 4}), nullptr);
  // Simplified rotates take counts within the word.
  EXPECT_EQ(firstfit({"slwi", false, 0, {val(3), val(4), val(32)}, 0, 4}), nullptr);
  EXPECT_EQ(firstfit({"extlwi", false, 0, {val(3), val(4), val(0), val(0)}, 0, 4}), nullptr);
}

// Picks, for each operand, a small value the operand takes.
bool pickvalues(const IsaRow &r, IsaValue *vals) {
  static const int cand[] = {3, 1, 5, 8, 12, 0, 24, 2, 4, 6, 16, 32, 64};
  for (unsigned i = 0; i < r.nop; ++i) {
    bool ok = false;
    for (int c : cand) {
      vals[i] = mem(c, 3);
      if ((ok = IsaFits(r, i, vals[i]))) break;
    }
    if (!ok) return false;
  }
  return true;
}

TEST(IsaDecode, EveryRowDecodesItsOwnWords) {
  for (size_t ri = 0; ri < IsaRowCount(); ++ri) {
    const IsaRow &r = IsaRows()[ri];
    IsaValue vals[5];
    ASSERT_TRUE(pickvalues(r, vals)) << r.name << " line " << r.line;
    unsigned variants = ((r.flags & ISA_F_RC) ? (unsigned)ISA_V_RC : 0u) | ((r.flags & ISA_F_OE) ? (unsigned)ISA_V_OE : 0u);
    for (unsigned var = 0; var <= variants; ++var) {
      if (var & ~variants) continue;
      uint32_t w = IsaEncode(r, vals, var);
      unsigned got = 99;
      EXPECT_TRUE(IsaMatches(r, w, &got)) << r.name << " line " << r.line;
      EXPECT_EQ(got, var) << r.name << " line " << r.line;
      for (unsigned i = 0; i < r.nop; ++i) {
        IsaValue back = IsaExtract(r, i, w);
        EXPECT_EQ(back.v, vals[i].v) << r.name << " line " << r.line << " operand " << i;
        if (r.op[i].kind == ISA_MEM || r.op[i].kind == ISA_MEMU || r.op[i].kind == ISA_MEMSD4) {
          EXPECT_EQ(back.base, vals[i].base) << r.name << " line " << r.line;
        }
      }
      // Some row of the same mode decodes the word (maybe an earlier one that
      // shares the encoding, as bnl shares bge's), and it yields the same word.
      bool vle = !(r.flags & ISA_F_BOOKE);
      unsigned dv = 0;
      const IsaRow *d = IsaDecode(w, r.length, vle, (r.flags & ISA_F_ALIAS) != 0, &dv);
      ASSERT_NE(d, nullptr) << r.name << " line " << r.line;
      IsaValue dvals[5];
      for (unsigned i = 0; i < d->nop; ++i) dvals[i] = IsaExtract(*d, i, w);
      uint32_t again = IsaEncode(*d, dvals, dv);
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
      EXPECT_EQ(r, nullptr) << std::hex << c.word << " " << r->name;
      continue;
    }
    ASSERT_NE(r, nullptr) << std::hex << c.word;
    EXPECT_STREQ(r->name, c.name) << std::hex << c.word;
  }
  unsigned var = 0;
  const IsaRow *r = IsaDecode(0x7C642E15, 4, false, false, &var);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "add");
  EXPECT_EQ(var, ISA_V_RC | ISA_V_OE);
}

TEST(IsaFind, NamesInTableOrder) {
  uint32_t rows[16];
  size_t n = IsaFind("cmpwi", false, rows, 16);
  ASSERT_EQ(n, 2u);
  EXPECT_LT(rows[0], rows[1]);
  EXPECT_EQ(IsaRows()[rows[0]].nop, 2u);  // cr0 form first
  EXPECT_EQ(IsaFind("nosuch", false, rows, 16), 0u);
  EXPECT_EQ(IsaFind("", false, rows, 16), 0u);
  EXPECT_EQ(IsaFind("add", false, rows, 0), 1u);  // counts beyond max
}

// The generator on faulty facts: a message naming the line, and no output.
TEST(IsaGen, FaultyFactsStopTheBuild) {
  const std::string head = "operand rD gpr 21:5\noperand rA gpr 16:5\noperand SI simm 0:16\ngroup booke\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {head + "addi 38000000 FC000000 rD,rA,SI\naddi 38000000 F0000000 rD,rA,XX\n", ":6: unknown operand 'XX'"},
      {head + "addi 38000001 FC000000 rD,rA,SI\n", ":5: match has bits outside the mask"},
      {head + "addi 38000000 FC010000 rD,rA,SI\n", ":5: operand 'rA' overlaps fixed bits"},
      {head + "addi 38000000 FC000000 rD,rD,SI\n", ":5: operand 'rD' overlaps another operand"},
      {head + "add 7C000214 FC0007FF rD,rA rc=2\n", ":5: record/overflow bit must be a clear mask bit"},
      {head + "addi 3800000 FC000000 rD,rA,SI\n", ":5: match must have 4 or 8 hex digits"},
      {head + "addi 38000000 FC000000 rD,rA,SI bogus\n", ":5: unknown attribute 'bogus'"},
      {"addi 38000000 FC000000 -\n", ":1: row before a group line"},
      {"operand x simm 30:4\n", ":1: field '30:4' leaves the word"},
      {"group booke\nse_x 0400 FF00 -\n", ":2: a 16-bit row outside a vle group"},
      {"# nothing\n", ":1: no rows"},
  };
  testkit::TempDir td;
  for (const Case &c : cases) {
    testkit::writefile(td.file("f.isa"), c.text);
    auto res = testkit::run(std::string(ISAGEN_PATH) + " " + td.file("f.isa") + " " + td.file("out.cpp"));
    EXPECT_EQ(res.status, 1) << c.text;
    EXPECT_NE(res.err.find(c.message), std::string::npos) << res.err;
    EXPECT_FALSE(testkit::exists(td.file("out.cpp"))) << c.text;
    EXPECT_FALSE(testkit::exists(td.file("out.cpp.tmp"))) << c.text;
  }
  auto res = testkit::run(std::string(ISAGEN_PATH) + " " + td.file("missing.isa") + " " + td.file("out.cpp"));
  EXPECT_EQ(res.status, 1);
  EXPECT_NE(res.err.find("cannot read"), std::string::npos);
}

}  // namespace
