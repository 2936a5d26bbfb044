// The decode tables as built from the encoding facts, compared whole with the
// dump kept in golden/: a change of the facts or of their derivation that
// moves, adds or drops a record shows here line by line. TQ_WRITE_GOLDEN=1
// rewrites the file after a change that is meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "isa.h"
#include "sim/opcodes.h"
#include "testkit.h"

namespace {

std::string line(const char *table, unsigned head, const char *name, unsigned flags, uint32_t mask,
                 uint32_t match, const uint8_t *kinds, unsigned nkinds, unsigned group, uint32_t row) {
  char buf[160];
  int n = snprintf(buf, sizeof buf, "%s %X %-10s %04X %08X %08X", table, head, name, flags, mask, match);
  for (unsigned i = 0; i < nkinds; i++) n += snprintf(buf + n, sizeof buf - (size_t)n, " %u", kinds[i]);
  snprintf(buf + n, sizeof buf - (size_t)n, " g%u row %u\n", group, row);
  return buf;
}

std::string dumptables() {
  const OpcodeTables &t = opcodetables();
  std::string out;
  for (unsigned g = 0; g < NOPGROUPS; g++) {
    char buf[64];
    snprintf(buf, sizeof buf, "shifts %u %u %u %u %u %u\n", g, opshifts[g][0], opshifts[g][1], opshifts[g][2],
             opshifts[g][3], opshifts[g][4]);
    out += buf;
  }
  for (unsigned h = 0; h < 16; h++)
    for (const OpcodeRecord *r = t.booke[h]; r->mnemonic; r++)
      out += line("booke", h, mnemonics[r->mnemonic], r->flags, r->mask, r->match, r->kind, 5, r->group, opsource(r));
  for (unsigned h = 0; h < 16; h++)
    for (const OpcodeRecord *r = t.vle32[h]; r->mnemonic; r++)
      out += line("vle32", h, mnemonics[r->mnemonic], r->flags, r->mask, r->match, r->kind, 5, r->group, opsource(r));
  for (unsigned h = 0; h < 16; h++)
    for (const OpcodeRecord16 *r = t.vle16[h]; r->mnemonic; r++)
      out += line("vle16", h, mnemonics[r->mnemonic], r->flags, r->mask, r->match, r->kind, 2, r->group,
                  opsource16(r));
  return out;
}

TEST(DecodeTables, SameAsKept) {
  std::string path = testkit::srcdir() + "/debugger/model/tests/golden/decode_tables.txt";
  EXPECT_EQ(testkit::goldendiff(path, dumptables()), "") << "the decode tables differ from " << path;
}

// Every row the facts mark as executed (x=) has a record in each table it
// belongs to, and no row marked nodecode has one: a row that no derivation
// rule reaches shows here rather than as "????" at run time.
TEST(DecodeTables, EveryExecutedRowReached) {
  const OpcodeTables &t = opcodetables();
  std::vector<unsigned> seen(IsaRowCount() * 3);
  for (unsigned h = 0; h < 16; h++) {
    for (const OpcodeRecord *r = t.booke[h]; r->mnemonic; r++) seen[opsource(r) * 3]++;
    for (const OpcodeRecord *r = t.vle32[h]; r->mnemonic; r++) seen[opsource(r) * 3 + 1]++;
    for (const OpcodeRecord16 *r = t.vle16[h]; r->mnemonic; r++) seen[opsource16(r) * 3 + 2]++;
  }
  for (size_t i = 0; i < IsaRowCount(); i++) {
    const IsaRow &row = IsaRows()[i];
    bool booke = row.length == 4 && (row.flags & ISA_F_BOOKE) && !row.nodecodebooke;
    bool vle32 = row.length == 4 && (row.flags & ISA_F_VLE), vle16 = row.length == 2;
    bool x = row.xgroup != ISA_G_NONE;
    EXPECT_EQ(seen[i * 3] > 0, x && booke) << row.name << " facts line " << row.line;
    EXPECT_EQ(seen[i * 3 + 1] > 0, x && vle32) << row.name << " facts line " << row.line;
    EXPECT_EQ(seen[i * 3 + 2] > 0, x && vle16) << row.name << " facts line " << row.line;
    EXPECT_TRUE(x || row.nodecode) << row.name;
  }
}

}  // namespace
