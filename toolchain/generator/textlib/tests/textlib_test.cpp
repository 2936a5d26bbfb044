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

// Lines through the filter of codeless statements' records, as one text.
std::string filtered(const std::string &text) {
  std::string out;
  CodelessLineFilter f([](const char *t, size_t n, void *o) { ((std::string *)o)->append(t, n); }, &out);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    f.line(text.data() + at, end - at);
    at = end;
  }
  f.flush();
  return out;
}

TEST(Textlib, CodelessStatementsLoseTheirLineRecords) {
  struct {
    const char *in, *out;
  } cases[] = {
      // A break that falls through to the end of the switch, before a label.
      {"\t.dline\t\"a.c:15\"\nL54:\n\t.dline\t\"a.c:20\"\n\tmr\tr3,r6\n",
       "L54:\n\t.dline\t\"a.c:20\"\n\tmr\tr3,r6\n"},
      // Comments, blank lines, .dentry and .source make no code either; the
      // line record that stays comes before the function entry record.
      {"\t.dline\t\"a.c:5\"\n;***** li r6,0\n\n\t.dentry\t\"a.c~f:-0.0.0.0\"\n\t.source\t\"a.c:6\"\n"
       "\t.dline\t\"a.c:6\"\n\tor.\tr3,r5,r5\n",
       ";***** li r6,0\n\n\t.dline\t\"a.c:6\"\n\t.dentry\t\"a.c~f:-0.0.0.0\"\n\t.source\t\"a.c:6\"\n\tor.\tr3,r5,r5\n"},
      {"\t.source\t\"a.c:5\"\n\t.dline\t\"a.c:5\"\n\t.source\t\"a.c:6\"\n\t.dline\t\"a.c:6\"\n\tblr\n",
       "\t.source\t\"a.c:5\"\n\t.source\t\"a.c:6\"\n\t.dline\t\"a.c:6\"\n\tblr\n"},
      // Three in a row keep the last.
      {"\t.dline\t\"a.c:1\"\n\t.dline\t\"a.c:2\"\n\t.dline\t\"a.c:3\"\n\tblr\n", "\t.dline\t\"a.c:3\"\n\tblr\n"},
      // Code, data, an equate or another record between them keeps both.
      {"\t.dline\t\"a.c:1\"\n\tli\tr3,0\n\t.dline\t\"a.c:2\"\n", nullptr},
      {"\t.dline\t\"a.c:1\"\nL1:\tli\tr3,0\n\t.dline\t\"a.c:2\"\n", nullptr},
      {"\t.dline\t\"a.c:1\"\nOFST:\tset\t8\n\t.dline\t\"a.c:2\"\n", nullptr},
      {"\t.dline\t\"a.c:1\"\n\t.dquit\t\"a.c~f:0\"\n\t.dline\t\"a.c:2\"\n", nullptr},
      {"\t.dline\t\"a.c:1\"\n\tdc.l\t0\n\t.dline\t\"a.c:2\"\n", nullptr},
      // A record held at the end of the text is written.
      {"\t.dline\t\"a.c:1\"\nL2:", nullptr},
  };
  for (auto &c : cases) EXPECT_EQ(filtered(c.in), c.out ? c.out : c.in) << c.in;
}

}  // namespace
