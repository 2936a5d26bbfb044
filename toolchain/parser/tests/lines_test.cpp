// Logical lines and preprocessing tokens, read from real files.
#include "fixture.h"
#include "parserun.h"

namespace {

// scan and positions both read a file with readlogical, split each line with scanline and turn the
// tokens into one string, so a table row can state its result as text. Tokens carry a pointer and
// a length and not a terminated string, so their spellings are copied with both.
class ParserLines : public ParserTest {
 protected:
  // A run of its own for each text, with the dialect and the assembly
  // state the case set.
  void renew() {
    // freshrun resets these three settings, so they are saved around it; a test can therefore set
    // them before it calls scan.
    int sa = parserun().opts.sa, c99 = parserun().opts.c99, inasm = parserun().asmstate;
    freshrun();
    parserun().opts.sa = sa;
    parserun().opts.c99 = c99;
    parserun().asmstate = inasm;
  }
  // The tokens of every logical line of a file: spellings separated by
  // blanks, lines ended by " |".
  std::string scan(const std::string &text) {
    renew();
    EXPECT_EQ(openinput(put("t.c", text).c_str(), 0), 1);
    std::string s;
    while (const char *line = readlogical(0)) {
      PpToken *list = scanline(line);
      for (PpToken *t = list; t; t = t->next) {
        if (t->code == T_EOL) break;
        s.append(t->text, t->len);
        s += ' ';
      }
      s += '|';
      // The spellings are copied into s before the list is freed and the next line is read.
      freetokens(list);
    }
    return s;
  }
  // The same with each token's line and column.
  std::string positions(const std::string &text) {
    renew();
    EXPECT_EQ(openinput(put("t.c", text).c_str(), 0), 1);
    std::string s;
    while (const char *line = readlogical(0)) {
      PpToken *list = scanline(line);
      // The loop has no null test and relies on the list ending with a T_EOL token.
      for (PpToken *t = list; t->code != T_EOL; t = t->next)
        s += std::string(t->text, t->len) + "@" + std::to_string(t->line) + ":" + std::to_string(t->column) + " ";
      freetokens(list);
    }
    return s;
  }
};

// With sa set, // is a comment only if c99 is set as well, and 0x1e+5 is one number; without sa it
// splits before the sign. Operators take the longest match, so x+++y gives ++ and +, but two dots
// stay separate. The \? escapes keep the test's own compiler from replacing the trigraphs. A
// comment over three lines still yields three logical lines, the middle one empty.
TEST_F(ParserLines, TokensByDialect) {
  struct Case {
    int sa, c99;
    const char *text, *tokens;
  } cases[] = {
      {0, 0, "a//b\nc\n", "a |c |"},
      {1, 0, "a//b\nc\n", "a / / b |c |"},
      {1, 1, "a//b\nc\n", "a |c |"},
      {0, 0, "1e+5 0x1e+5 0X1E-5\n", "1e+5 0x1e + 5 0X1E - 5 |"},
      {1, 0, "1e+5 0x1e+5\n", "1e+5 0x1e+5 |"},
      {0, 0, ".5e-3 1.2.3x_y 3.e+ .x\n", ".5e-3 1.2.3x_y 3.e+ . x |"},
      {0, 0, "x+++y a...b a..b\n", "x ++ + y a ... b a . . b |"},
      {0, 0, "a<<=b>>=c->d\n", "a <<= b >>= c -> d |"},
      {0, 0, "?\?=define X ?\?(?\?)?\?<?\?>?\?!?\?'?\?-?\?\?= ?? ?\n", "# define X [ ] { } | ^ ~ ? # ? ? ? |"},
      {0, 0, "L\"a\\\"b\" 'x' L'\\377' \"\\x41g\" Lx \"\\\\\"\n",
       "L\"a\\\"b\" 'x' L'\\377' \"\\x41g\" Lx \"\\\\\" |"},
      {0, 0, "a /* one */ b /* two\nthree\nfour */ c\nd\n", "a b ||c |d |"},
      {0, 0, "a\r\nb \\\r\nc\r\n", "a |b c |"},
      {0, 0, "a\nlast", "a |last |"},
      {0, 0, "ab\\\ncd\n\\\n\\\nx\n", "abcd |x |"},
      {0, 0, "ab?\?/\ncd\n", "abcd |"},
  };
  for (const Case &c : cases) {
    freshrun();
    parserun().opts.sa = c.sa;
    parserun().opts.c99 = c.c99;
    EXPECT_EQ(scan(c.text), c.tokens) << c.text;
    EXPECT_EQ(messages(), "") << c.text;
  }
}

// The codes pair with the spellings by position, so both lists must be changed together. \# is one
// token with code 52, while a lone backslash shares 24 with the other characters that have no code
// of their own. The final 23 belongs to the line end.
TEST_F(ParserLines, Codes) {
  const char *text =
      ", : ; @ . ... -> ? ( ) [ ] ++ -- { } id 1 # ## 'c' \"s\" \\# ! ~ / % << >> ^ | < >= > <= == != "
      "+= -= *= /= %= <<= >>= &= ^= |= && || = + - * & $ ` \\ \x80\n";
  const int codes[] = {1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 4,  52, 61, 62, 68, 69, 70, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83,
                       84, 85, 86, 87, 88, 89, 90, 91, 92, 95, 97, 98, 99, 104, 24, 24, 24, 24, 23};
  ASSERT_EQ(openinput(put("t.c", text).c_str(), 0), 1);
  PpToken *list = scanline(readlogical(0));
  size_t n = 0;
  for (PpToken *t = list; t; t = t->next, n++) {
    // This stops the test before an extra token could read past the table; the count check after
    // the loop catches a short list.
    ASSERT_LT(n, std::size(codes));
    EXPECT_EQ(t->code, codes[n]) << "token " << n << ": " << std::string(t->text, t->len);
    EXPECT_EQ(t->mark, 0);
  }
  EXPECT_EQ(n, std::size(codes));
  freetokens(list);
}

// White space belongs to the token after it, comments included. The end token has no text but
// holds the trailing blanks and the newline, so nothing of the line is lost.
TEST_F(ParserLines, WhiteSpaceIsKeptWithEachToken) {
  ASSERT_EQ(openinput(put("t.c", "  a/*c*/ b \t\n").c_str(), 0), 1);
  PpToken *list = scanline(readlogical(0));
  PpToken *a = list, *b = a->next, *end = b->next;
  EXPECT_EQ(std::string(a->space, a->spacelen), "  ");
  EXPECT_EQ(std::string(b->space, b->spacelen), "/*c*/ ");
  EXPECT_EQ(end->code, T_EOL);
  EXPECT_EQ(end->len, 0);
  EXPECT_EQ(std::string(end->space, end->spacelen), " \t\n");
  EXPECT_EQ(end->next, nullptr);
  freetokens(list);
}

// Positions are those of the physical line, even after a splice or a comment over several lines. A
// trigraph counts as one column: in the last case q stands at 2, not 4.
TEST_F(ParserLines, PositionsOfSplicedAndCommentedLines) {
  EXPECT_EQ(positions("a \\\nb \\\n  c\nd\n"), "a@1:0 b@2:0 c@3:2 d@4:0 ");
  EXPECT_EQ(positions("x /* a\nb\nc\n*/ y\n"), "x@1:0 y@4:3 ");
  EXPECT_EQ(positions("p?\?=q\n"), "p@1:0 #@1:1 q@1:2 ");
}

// An open quote runs to the end of its line and no further. In the second line the backslash
// escapes the last quote, so the string stays open.
TEST_F(ParserLines, UnbalancedQuotes) {
  EXPECT_EQ(scan("'abc\n\"x\\\"\n"), "'abc |\"x\\\" |");
  std::string f = dir.file("t.c");
  EXPECT_EQ(messages(), "#error tpppc " + f + ":1 unbalanced '\n#error tpppc " + f + ":2 unbalanced \"\n");
}

// In this state a semicolon hides the rest of an ordinary line, but in a line starting with # it
// remains a token.
TEST_F(ParserLines, AssemblyComments) {
  parserun().asmstate = 2;
  EXPECT_EQ(scan("mov r1;x y\n#pragma a;b\n"), "mov r1 |# pragma a ; b |");
  parserun().asmstate = 0;
  EXPECT_EQ(messages(), "");
}

// From 16385 characters on there is a message but the line stays whole. The room holds 20478 bytes
// with the newline, so 20477 letters just fit. With 20478 the newline is left over and reads as an
// empty line, and with 20479 the last letter goes to a second line.
TEST_F(ParserLines, LineLengthLimits) {
  std::string f = dir.file("t.c");
  struct Case {
    size_t length;
    const char *message;
    const char *lines;   // lengths of the tokens of each line
  } cases[] = {
      {16384, "", "16384 |"},
      {16385, "logical line too long", "16385 |"},
      {20477, "logical line too long", "20477 |"},   // fills the room to the last byte
      {20478, "line too long", "20478 ||"},
      {20479, "line too long", "20478 |1 |"},
  };
  for (const Case &c : cases) {
    freshrun();
    ASSERT_EQ(openinput(put("t.c", std::string(c.length, 'a') + "\n").c_str(), 0), 1);
    std::string lens;
    while (const char *line = readlogical(0)) {
      PpToken *list = scanline(line);
      for (PpToken *t = list; t->code != T_EOL; t = t->next) lens += std::to_string(t->len) + " ";
      lens += '|';
      freetokens(list);
    }
    EXPECT_EQ(lens, c.lines) << c.length;
    std::string want = *c.message ? "#error tpppc " + f + ":1 " + c.message + "\n" : "";
    EXPECT_EQ(messages(), want) << c.length;
  }
}

// The header is opened last and read first. Its open comment must end with it, so that int x; from
// the outer file is still seen.
TEST_F(ParserLines, UnclosedCommentEndsWithItsFile) {
  std::string src = put("a.c", "int x;\n");
  std::string hdr = put("h.h", "one /* open\n");
  ASSERT_EQ(openinput(src.c_str(), 0), 1);
  ASSERT_EQ(openinput(hdr.c_str(), 0), 1);
  std::string s;
  while (const char *line = readlogical(0)) {
    PpToken *list = scanline(line);
    for (PpToken *t = list; t->code != T_EOL; t = t->next) s += std::string(t->text, t->len) + " ";
    s += '|';
    freetokens(list);
  }
  EXPECT_EQ(s, "one |int x ; |");
  EXPECT_EQ(messages(), "#error tpppc " + hdr + ":1 unclosed comment at end of file\n");
}

// readlogical(1) adds the next line behind the one already held, so first and the tokens of l1
// stay valid, and first now shows both lines. This lets a call's arguments run over several lines.
TEST_F(ParserLines, AppendedLinesKeepEarlierTexts) {
  ASSERT_EQ(openinput(put("t.c", "f(a,\n  b)\nnext\n").c_str(), 0), 1);
  char *first = readlogical(0);
  PpToken *l1 = scanline(first);
  char *second = readlogical(1);
  ASSERT_NE(second, nullptr);
  PpToken *l2 = scanline(second);
  EXPECT_EQ(std::string(l1->text, l1->len), "f");
  EXPECT_EQ(std::string(first), "f(a,\n  b)\n");
  EXPECT_EQ(std::string(l2->next->text, l2->next->len), ")");
  EXPECT_EQ(l2->line, 2u);
  EXPECT_EQ(l2->column, 2);
  freetokens(l1);
  freetokens(l2);
  EXPECT_STREQ(readlogical(0), "next\n");
  EXPECT_EQ(readlogical(0), nullptr);
  EXPECT_EQ(readlogical(0), nullptr);
}

TEST_F(ParserLines, TokenPoolAndTemporaryTexts) {
  PpToken *a = newtoken(), *b = newtoken();
  a->next = b;
  // The list needs its end set by hand, since freetokens follows next.
  b->next = nullptr;
  freetokens(a);
  // Freed tokens are handed out again in list order, a before b.
  EXPECT_EQ(newtoken(), a);
  EXPECT_EQ(newtoken(), b);
  const char *t = tempcopy("hello world", 5);
  EXPECT_STREQ(t, "hello");
  std::string big(10000, 'z');
  EXPECT_EQ(std::string(tempcopy(big.c_str(), big.size())), big);
  // A large copy must not move or overwrite an earlier one, so t is checked a second time.
  EXPECT_STREQ(t, "hello");
}

}  // namespace
