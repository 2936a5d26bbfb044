// The assembler's form table as built from the encoding facts, compared whole
// with the dump kept in golden/: every form, its flags, fixed bits, operand
// kinds and the facts row (and shaped mask) it encodes by. TQ_WRITE_GOLDEN=1
// rewrites the file after a change that is meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "asm.h"
#include "encode.h"
#include "isa.h"
#include "testkit.h"

namespace {

// The facts row a form was made from, by its line (shaped rows are copies).
size_t rowof(const IsaRow *row) {
  for (size_t i = 0; i < IsaRowCount(); i++)
    if (IsaRows()[i].line == row->line) return i;
  return (size_t)-1;
}

std::string dumpforms() {
  build_forms();
  std::string out;
  for (size_t i = 0; i < asmformcount; i++) {
    const AsmForm &f = asmforms[i];
    char buf[200];
    int n = snprintf(buf, sizeof buf, "%-10s %04X %08X mask %08X row %zu", mnemonic_names[f.mnemonic - 1], f.flags,
                     f.opcode, f.row->mask, rowof(f.row));
    for (uint8_t k : f.kinds) n += snprintf(buf + n, sizeof buf - (size_t)n, " %u", k);
    n += snprintf(buf + n, sizeof buf - (size_t)n, " |");
    // The operand fields of shaped rows differ from their facts row.
    for (unsigned o = 0; o < f.row->nop; o++) {
      const IsaOperand &op = f.row->op[o];
      n += snprintf(buf + n, sizeof buf - (size_t)n, " %u", op.kind);
      for (unsigned c = 0; c < op.ncopy; c++)
        n += snprintf(buf + n, sizeof buf - (size_t)n, "+%u:%u", op.copy[c].pos, op.copy[c].width);
    }
    snprintf(buf + n, sizeof buf - (size_t)n, "\n");
    out += buf;
  }
  return out;
}

TEST(FormTable, SameAsKept) {
  std::string path = testkit::srcdir() + "/toolchain/assembler/tests/golden/forms.txt";
  EXPECT_EQ(testkit::goldendiff(path, dumpforms()), "") << "the form table differs from " << path;
}

// Every row not marked noasm is a form of its own name (and of its Book E
// name and its also= name); a noasm row's name is no mnemonic of the assembler.
TEST(FormTable, EveryRowReachedOrMarked) {
  build_forms();
  auto bare = [](std::string n) {
    if (n.size() > 1 && n.back() == '.') n.pop_back();
    return n;
  };
  auto formof = [&](const std::string &name, size_t row) {
    for (size_t i = 0; i < asmformcount; i++)
      if (mnemonic_names[asmforms[i].mnemonic - 1] == name && rowof(asmforms[i].row) == row) return true;
    return false;
  };
  for (size_t i = 0; i < IsaRowCount(); i++) {
    const IsaRow &row = IsaRows()[i];
    if (row.noasm) {
      for (size_t m = 0; m < mnemonic_count; m++) EXPECT_NE(bare(row.name), mnemonic_names[m]) << row.line;
      continue;
    }
    EXPECT_TRUE(formof(bare(row.name), i)) << row.name << " facts line " << row.line;
    if (row.as) {
      EXPECT_TRUE(formof(bare(row.as), i)) << row.as << " facts line " << row.line;
    }
    if (row.also) {
      EXPECT_TRUE(formof(row.also, i)) << row.also << " facts line " << row.line;
    }
  }
}

}  // namespace
