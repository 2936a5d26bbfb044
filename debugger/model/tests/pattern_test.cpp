// The pattern matcher: its syntax, groups, anchors, and agreement with an
// equivalent regular expression on random patterns and texts.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <string>

#include "model/pattern.h"

namespace {

// Checks a matcher that works in two steps: a pattern is compiled into a byte code, and the code
// is then run over a text, either searching anywhere or matching at one given position. The small
// wrapper keeps the code buffer and the compile result together, so a test must look at the result
// before it trusts a match. Fixed tables pin down the syntax, exact positions and code bytes cover
// groups and limits, and a random comparison with std::regex covers combinations that no table
// lists.
struct Compiled {
  unsigned char code[256];
  bool ok;
  explicit Compiled(const char *pattern, int delim = 0, int size = 256) {
    const char *p = pattern;
    ok = patcompile(code, size, delim, &p) != nullptr;
  }
  bool search(const std::string &text) const { return patsearch(text.data(), (int)text.size(), code); }
};

TEST(Pattern, Selects) {
  struct Case {
    const char *pattern;
    const char *text;
    bool found;
  } cases[] = {
      {"^_ma*$", "_main", true},   {"^_ma*$", "_malloc", true}, {"^_ma*$", "__main", false},
      {"a^b", "b", true},          {"a^b", "ab", true},         {"a^b", "aaab", true},
      {"^a^b", "cb", false},       {"[!0-9]x", "ax", true},     {"[!0-9]x", "1x", false},
      {"a$", "ba", true},          {"a$", "a\nb", true},        {"a$", "ab", false},
      {"a$b", "xa$b", true},       {"?", "", false},            {"?", "\n", false},
      {"*", "", true},             {"a*c", "ab\nc", false},     {"[a-]", "-", true},
      {"[-a]", "-", true},         {"[\\]]", "]", true},        {"[!a]", "\n", false},
      {"x[abc]^y", "xy", true},    {"x[abc]^y", "xcabay", true}, {"\\(^\\)", "^", true},
      {"*^", "a^", true},          {"\\*", "a*", true},         {"\\t", "\t", true},
      {"ma.n", "main", false},     {"ma.n", "ma.n", true},      {"^", "anything", true},
  };
  for (const Case &c : cases) {
    Compiled pat(c.pattern);
    // A pattern that does not compile stops the test here, since searching with its unfinished
    // code would tell nothing.
    ASSERT_TRUE(pat.ok) << c.pattern;
    EXPECT_EQ(pat.search(c.text), c.found) << c.pattern << " on " << c.text;
  }
}

TEST(Pattern, Groups) {
  Compiled pat("\\(a*\\)b");
  PatMatch m;
  // The result is the index just past the match, not a length: 3 here for a match of "aab" from 0.
  // Group 0 is the whole match.
  EXPECT_EQ(pmatch("aab", 3, 0, pat.code, &m), 3);
  EXPECT_EQ(std::string(m.start[1], (size_t)m.len[1]), "aa");
  EXPECT_EQ(std::string(m.start[0], (size_t)m.len[0]), "aab");
  // The match must begin at the given position. "aab" occurs at 1 in this text, but a start of 0
  // fails.
  EXPECT_EQ(pmatch("caab", 4, 0, pat.code, &m), -1);
  Compiled two("\\(x\\(y^\\)\\)\\(z\\)");
  // Starting at 1 skips the "w", and the match ends at 5, before the "!". Groups are numbered by
  // their opening bracket, so the outer one is 1 and the nested one 2.
  EXPECT_EQ(pmatch("wxyyz!", 6, 1, two.code, &m), 5);
  EXPECT_EQ(std::string(m.start[1], (size_t)m.len[1]), "xyy");
  EXPECT_EQ(std::string(m.start[2], (size_t)m.len[2]), "yy");
  EXPECT_EQ(std::string(m.start[3], (size_t)m.len[3]), "z");
  // Groups beyond the ninth are accepted but not recorded.
  Compiled ten("\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)\\(j\\)k");
  ASSERT_TRUE(ten.ok);
  EXPECT_EQ(pmatch("abcdefghijk", 11, 0, ten.code, &m), 11);
  EXPECT_EQ(std::string(m.start[9], (size_t)m.len[9]), "i");
}

TEST(Pattern, CompileEndsAndFailures) {
  unsigned char code[64];
  const char *text = "a*b/rest";
  const char *p = text;
  // Compiling stops at the delimiter without consuming it. Both the result and the moved cursor
  // point to the "/" at index 3, so a caller can go on from there.
  EXPECT_EQ(patcompile(code, sizeof code, '/', &p), text + 3);
  EXPECT_EQ(p, text + 3);
  // The code: group 0 open, a, any repeated, b, group 0 close, end.
  const unsigned char want[] = {20, 0, 1, 'a', 5, 2, 1, 'b', 19, 0, 10, 0};
  EXPECT_EQ(std::basic_string<unsigned char>(code, sizeof want), std::basic_string<unsigned char>(want, sizeof want));
  // An escaped delimiter belongs to the pattern, so the cursor passes the first slash and stops at
  // the last.
  p = "x\\/y/";
  EXPECT_NE(patcompile(code, sizeof code, '/', &p), nullptr);
  EXPECT_STREQ(p, "/");
  EXPECT_TRUE(Compiled("x\\/y", '/').search("x/y"));
  // Groups must balance: one left open and one closed without being opened both fail to compile.
  EXPECT_FALSE(Compiled("\\(ab").ok);
  EXPECT_FALSE(Compiled("ab\\)").ok);
  EXPECT_FALSE(Compiled("abcdefgh", 0, 12).ok);   // the code needs 24 bytes
  EXPECT_TRUE(Compiled("abcdefgh", 0, 24).ok);
  // A start beyond the text fails even for the empty pattern, which would otherwise match at any
  // place.
  EXPECT_EQ(pmatch("abc", 3, 4, Compiled("").code, nullptr), -1);
}

// Builds a random pattern and the ECMAScript expression that means the same.
void randompattern(std::mt19937 &rng, std::string &pat, std::string &re) {
  int groups = 0;
  // Appends up to three items to both strings in step. Calling itself for a group's content is why
  // it is held in a std::function.
  std::function<void(int)> seq = [&](int depth) {
    int n = (int)(rng() % 4);
    for (int i = 0; i < n; i++) {
      std::string p, r;
      // Set for items that stand for one character, as only these may get a repeat mark.
      bool single = true;
      switch (rng() % 9) {
      case 0: case 1: case 2: p = r = std::string(1, "abc"[rng() % 3]); break;
      case 3: p = "?"; r = "[^\\n]"; break;
      case 4: p = "*"; r = "[^\\n]*"; single = false; break;
      case 5: p = "[ab]"; r = "[ab]"; break;
      case 6: p = "[!a]"; r = "[^a\\n]"; break;
      case 7: p = "[b-c]"; r = "[b-c]"; break;
      case 8:
        // Groups nest at most two deep and stay within nine, the number the matcher records. Past
        // either limit the item becomes a plain "a".
        if (depth < 2 && groups < 9) {
          groups++;
          pat += "\\(";
          re += "(";
          seq(depth + 1);
          pat += "\\)";
          re += ")";
          // The group is already written to both strings, so the common tail is skipped. This also
          // means that a group is never repeated.
          continue;
        }
        p = r = "a";
      }
      if (single && rng() % 3 == 0) {
        p += "^";
        // The group is non-capturing so that the capture numbers stay equal to the pattern's group
        // numbers.
        r = "(?:" + r + ")*";
      }
      pat += p;
      re += r;
    }
  };
  if (rng() % 4 == 0) {
    pat += "^";
    re += "^";
  }
  seq(0);
  if (rng() % 4 == 0) {
    pat += "$";
    // The lookahead accepts a newline or the end of the text without making the newline part of
    // the match, so the match lengths stay comparable.
    re += "(?=\\n|$)";
  }
}

TEST(Pattern, AgreesWithRegex) {
  // The fixed seed gives the same patterns and texts on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int i = 0; i < 3000; i++) {
    std::string pat, re;
    randompattern(rng, pat, re);
    Compiled c(pat.c_str());
    ASSERT_TRUE(c.ok) << pat;
    std::regex expr(re);
    for (int t = 0; t < 8; t++) {
      std::string text;
      // Texts have 0 to 8 characters. The small alphabet makes matches frequent, and the newlines
      // exercise the line rules.
      for (int k = (int)(rng() % 9); k > 0; k--) text += "abc\n"[rng() % 4];
      ASSERT_EQ(c.search(text), std::regex_search(text, expr)) << pat << " ~ " << re << " on [" << text << "]";
      PatMatch m;
      int end = pmatch(text.data(), (int)text.size(), 0, c.code, &m);
      std::smatch sm;
      // match_continuous ties the expression to the start of the text, as the start index 0 does
      // for the matcher. The search above has no such tie.
      bool found = std::regex_search(text, sm, expr, std::regex_constants::match_continuous);
      ASSERT_EQ(end >= 0, found) << pat << " on [" << text << "]";
      if (!found) continue;
      ASSERT_EQ(end, sm.length(0)) << pat << " on [" << text << "]";
      // As no group is repeated or optional, each one takes part in a successful match and has a
      // position to compare.
      for (size_t g = 1; g < sm.size(); g++) {
        ASSERT_EQ(m.start[g] - text.data(), sm.position(g)) << pat << " group " << g << " on [" << text << "]";
        ASSERT_EQ(m.len[g], sm.length(g)) << pat << " group " << g << " on [" << text << "]";
      }
    }
  }
}

}  // namespace
