// The debug tables' type words: their stored byte order and derivations.
#include <gtest/gtest.h>

#include "formats/dbgtables.h"

TEST(DebugTables, TypeWordsStoreBaseCodeFirst) {
  uint8_t b[4];
  uint32_t ptrint = dt_derive(DT_TC_INT, DT_DERIV_PTR);
  EXPECT_EQ(ptrint, 0x40000018u);
  dt_puttype(b, ptrint);
  EXPECT_EQ(b[0], 0x18);
  EXPECT_EQ(b[3], 0x40);
  EXPECT_EQ(dt_gettype(b), ptrint);
  // The assembler's constants read as label, unsigned char/short/long and an
  // array of unsigned char.
  struct { uint32_t word, type; } rows[] = {
      {0x58000000, 88}, {0x0A000000, 10}, {0x11000000, 17}, {0x21000000, 33}, {0x0A0000C0, 0xC000000A}};
  for (auto &r : rows) {
    dt_putword(b, r.word);
    EXPECT_EQ(dt_gettype(b), r.type) << std::hex << r.word;
    EXPECT_EQ(dt_typeasword(r.type), r.word);
  }
}

TEST(DebugTables, DerivationLevels) {
  uint32_t t = DT_TC_CHAR;
  // char *(*x[3])(): array of pointer to function returning pointer to char
  t = dt_derive(t, DT_DERIV_PTR);
  t = dt_derive(t, DT_DERIV_FUNC);
  t = dt_derive(t, DT_DERIV_PTR);
  t = dt_derive(t, DT_DERIV_ARRAY);
  EXPECT_EQ(dt_levels(t), 4);
  EXPECT_EQ(dt_step(t, 0), DT_DERIV_ARRAY);
  EXPECT_EQ(dt_step(t, 1), DT_DERIV_PTR);
  EXPECT_EQ(dt_step(t, 2), DT_DERIV_FUNC);
  EXPECT_EQ(dt_step(t, 3), DT_DERIV_PTR);
  EXPECT_EQ(dt_basecode(t), DT_TC_CHAR);
  for (int i = 4; i < 12; i++) t = dt_derive(t, DT_DERIV_PTR);
  EXPECT_EQ(dt_levels(t), 12);
  EXPECT_EQ(dt_basecode(t), DT_TC_CHAR);
  EXPECT_EQ(dt_derive(t, DT_DERIV_PTR), 0u);   // a thirteenth level is refused
}
