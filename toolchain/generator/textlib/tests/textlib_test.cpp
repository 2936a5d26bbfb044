// Number texts and line concatenation.
#include <gtest/gtest.h>

#include <string>

#include "textlib.h"

namespace {

TEST(Textlib, NumberTexts) {
  struct {
    int32_t value;
    int base;
    bool isShort;
    const char *text;
  } cases[] = {
      {-1, 10, false, "4294967295"}, {-1, -10, false, "-1"},  {255, 16, false, "ff"},
      {255, 0, false, "255"},        {8, 8, false, "10"},     {INT32_MIN, -10, false, "-2147483648"},
      {0, -16, false, "0"},          {0x18000, -10, true, "-32768"}, {0x18000, 10, true, "32768"},
      {-2, 16, true, "fffe"},
  };
  for (auto &c : cases) {
    const char *t = c.isShort ? shorttext(c.value, c.base) : numtext(c.value, c.base);
    EXPECT_STREQ(t, c.text) << c.value << " base " << c.base;
  }
}

TEST(Textlib, Concatenation) {
  std::string s = "x";
  EXPECT_EQ(catstr(s, "\taddi\t", "r3", ",r3,", (const char *)nullptr), 13u);
  size_t end = catshort(s, "", 0x1FFFF, "(r1)");
  EXPECT_EQ(end, s.size());
  EXPECT_EQ(s, "x\taddi\tr3,r3,-1(r1)");
  s.clear();
  catlong(s, "li r3,", -100000, "");
  EXPECT_EQ(s, "li r3,-100000");
  // Lines grow without a fixed limit.
  std::string big(2000, 'a');
  s.clear();
  catstr(s, big.c_str(), big.c_str(), (const char *)nullptr);
  EXPECT_EQ(s.size(), 4000u);
}

}  // namespace
