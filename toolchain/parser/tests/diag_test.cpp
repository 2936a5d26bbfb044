// Diagnostics: layouts, warning levels and repeated messages.
#include "fixture.h"
#include "parserun.h"

namespace {

class ParserDiag : public ParserTest {
 protected:
  LexToken tok{};
  std::string src;
  void SetUp() override {
    ParserTest::SetUp();
    src = put("a.c", "one\ntwo\nthree\n");
    ASSERT_EQ(openinput(src.c_str(), 0), 1);
    char buf[64];
    readline(buf, sizeof buf);
    readline(buf, sizeof buf);
  }
  void at(uint16_t code, uint32_t line, uint16_t column, uint16_t length) {
    tok = LexToken{code, line, column, length, 0};
    parserun().diag.cur = &tok;
  }
};

TEST_F(ParserDiag, Layouts) {
  struct Case {
    int ge;
    bool token;
    uint16_t length;
    const char *format;
    const char *prefix;
  } cases[] = {
      {0, true, 3, "bad %s", "#error tpppc F:12(4+3) "},
      {0, true, 1, "bad %s", "#error tpppc F:12(4) "},
      {0, true, 2, "W1bad %s", "#warning tpppc F:12(4+2) "},
      {0, false, 0, "bad %s", "#error tpppc F:2 "},
      {0, false, 0, "W3bad %s", "#warning tpppc F:2 "},
      {1, true, 3, "bad %s", "F:12:5: "},   // columns from 1 here
      {1, true, 3, "W7bad %s", "F:12:5: warning: "},
      {1, false, 0, "bad %s", "F:2:1: "},
      {1, false, 0, "W2bad %s", "F:2:1: warning: "},
  };
  parserun().opts.warnlevel = 1;
  for (const Case &c : cases) {
    parserun().opts.ge = c.ge;
    parserun().diag.errors = 0;
    if (c.token) at(18, 12, 4, c.length);
    else parserun().diag.cur = nullptr;
    report(c.format, 0, "thing");
    std::string want = c.prefix;
    // F marks the place of the real path, which is known only at run time.
    want.replace(want.find('F'), 1, src);
    EXPECT_EQ(messages(), want + "bad thing\n") << c.prefix;
  }
}

TEST_F(ParserDiag, WarningLevels) {
  struct Case {
    // Warnings of this level and above show: 5 lets W5 to W7 through. 0 shows none, and -1 turns
    // all seven into counted errors.
    int level;
    const char *shown;   // which of the warnings of levels 1..7 show, 'e' as errors
    long errors;
  } cases[] = {
      {0, ".......", 0},
      {1, "wwwwwww", 0},
      {5, "....www", 0},
      {7, "......w", 0},
      {-1, "eeeeeee", 7},
  };
  for (const Case &c : cases) {
    parserun().opts.warnlevel = c.level;
    parserun().diag.errors = 0;
    parserun().diag.cur = nullptr;
    std::string got;
    for (int level = 1; level <= 7; level++) {
      std::string format = "W" + std::to_string(level) + "w%d";
      report(format.c_str(), 0, level);
      std::string m = messages();
      got += m.empty() ? '.' : m.find("#warning") == 0 ? 'w' : m.find("#error") == 0 ? 'e' : '?';
    }
    EXPECT_EQ(got, c.shown) << c.level;
    EXPECT_EQ(parserun().diag.errors, c.errors) << c.level;
  }
}

TEST_F(ParserDiag, RepeatsOnOnePositionAfterAnError) {
  parserun().opts.warnlevel = 1;
  at(18, 5, 2, 1);
  report("W1first");
  report("W1second");
  report("third");
  report("fourth");       // same token after an error: dropped
  report("W2fifth");
  at(18, 5, 3, 1);
  report("sixth");        // another column
  // Warnings do not start the dropping: first and second share 5(2) and both appear. After the
  // error third, that position loses fourth and the warning fifth alike.
  EXPECT_EQ(messages(),
            "#warning tpppc " + src + ":5(2) first\n#warning tpppc " + src + ":5(2) second\n#error tpppc " + src +
                ":5(2) third\n#error tpppc " + src + ":5(3) sixth\n");
  // Third and sixth: a dropped error is not counted.
  EXPECT_EQ(parserun().diag.errors, 2);

  // Without a column: dropped only when a cleared token record is current.
  at(0, 0, 0, 0);
  report("seventh");
  report("eighth");
  parserun().diag.cur = nullptr;
  report("ninth");
  EXPECT_EQ(messages(), "#error tpppc " + src + ":2 seventh\n#error tpppc " + src + ":2 ninth\n");
}

TEST_F(ParserDiag, UserTextsArePrintedAsData) {
  report("can't open %s", 0, "%s%n%d");
  report("W1%.*s used", 3, "W1x%sxx");   // a warning shown at no level
  // A level is read from the format alone, so the W5 in the argument is plain text, cut by the
  // precision to its first 5 characters.
  report("#error %.*s", 5, "W5 disk full");
  std::string m = messages();
  EXPECT_EQ(m, "#error tpppc " + src + ":2 can't open %s%n%d\n#error tpppc " + src + ":2 #error W5 di\n");
  EXPECT_EQ(parserun().diag.errors, 2);
}

TEST_F(ParserDiag, BeforeAnyInputIsOpen) {
  freshrun();
  parserun().opts.srcname = "src/a.c";
  report("bad symbol definition");
  parserun().opts.ge = 1;
  parserun().opts.warnlevel = 2;
  report("W2odd");
  EXPECT_EQ(messages(), "#error tpppc src/a.c:0 bad symbol definition\nsrc/a.c:1:1: warning: odd\n");
}

}  // namespace
