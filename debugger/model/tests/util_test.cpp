// The formatter dialect, number parsing and number texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "model/util.h"

namespace {

// Pins down small text routines by exact results: a formatter with its own conversion letters,
// parsers that report how many characters they used, and number writers that return a length. Most
// tests are tables of input and expected output, so a new case is one more row. The formatter is
// also compared with snprintf on random numbers, for the conversions that have a counterpart
// there. The helper builds its string from the returned length and so does not depend on a
// terminator in the buffer.
template <class... A> std::string fmt(const char *format, A... args) {
  char buf[512];
  int n = fmtbuf(buf, sizeof buf, format, args...);
  return std::string(buf, (size_t)n);
}

TEST(Format, Dialect) {
  EXPECT_EQ(fmt("%+08hl", 0x1A2B), "00001a2b");
  EXPECT_EQ(fmt("%l", -5), "-5");
  EXPECT_EQ(fmt("0x%hl", 255), "0xff");
  // The n takes the width from the arguments: 8 is the width and 5 the value, written in binary
  // and filled with zeros on the left.
  EXPECT_EQ(fmt("%+0nzl", 8, 5), "00000101");
  EXPECT_EQ(fmt("%ac", 65), "A");
  EXPECT_EQ(fmt("%- 9p|", "mr"), "mr       |");
  EXPECT_EQ(fmt("%9p|", "mr"), "       mr|");
  // Digits are cut, not rounded: printf would give 3.142 here.
  EXPECT_EQ(fmt("%.3f", 3.14159), "3.141");
  EXPECT_EQ(fmt("%.2d", 1234.5), "1.23e+03");
  EXPECT_EQ(fmt("%f", 2.9), "2");
  // The x conversion writes blanks for its width and takes no argument, so the 7 is left for the l
  // after it.
  EXPECT_EQ(fmt("[%3x]%l", 7), "[   ]7");
  EXPECT_EQ(fmt("%%"), "%");
  EXPECT_EQ(fmt("%q"), "q");
  EXPECT_EQ(fmt("abc%"), "abc");
  // Modifiers: unsigned, octal, binary, characters of a long and a short.
  EXPECT_EQ(fmt("%ul", -1), "4294967295");
  EXPECT_EQ(fmt("%ol", 8), "10");
  EXPECT_EQ(fmt("%al", 0x41424344), "ABCD");
  EXPECT_EQ(fmt("%as", 0x4142), "AB");
  // c: a base takes the low 8 bits, no modifier the low 16 bits signed.
  EXPECT_EQ(fmt("%hc", 0x1FF), "ff");
  EXPECT_EQ(fmt("%c", 0xFFFF), "-1");
  EXPECT_EQ(fmt("%s", 0x18000), "-32768");
  EXPECT_EQ(fmt("%hs", 0x18000), "8000");
  // A lone modifier converts like l and leaves the next character as text.
  EXPECT_EQ(fmt("%hq", 255), "ffq");
  // Precision cuts texts and counted buffers; width never cuts.
  EXPECT_EQ(fmt("%.2p", "abcdef"), "ab");
  EXPECT_EQ(fmt("%b", "xyz", 2), "xy");
  EXPECT_EQ(fmt("%.1b", "xyz", 3), "x");
  EXPECT_EQ(fmt("%2l", 12345), "12345");
  // The character after the sign is the fill: minus puts the text at the left and fills behind it,
  // plus puts it at the right.
  EXPECT_EQ(fmt("%-*5l|", 3), "3****|");
  // With two n the arguments come in the order width, precision, text: 6 columns, 2 characters,
  // then "abcdef".
  EXPECT_EQ(fmt("%+ n.np|", 6, 2, "abcdef"), "    ab|");
}

TEST(Format, FloatingDigits) {
  struct Case {
    const char *format;
    double value;
    const char *text;
  } cases[] = {
      {"%.3f", 0.05, "0.050"},        {"%.2f", -1.5, "-1.50"},       {"%.4f", 0.0, "0.0000"},
      {"%.1f", 123456789.0, "123456789.0"}, {"%.3d", 0.00012345, "1.234e-04"},
      {"%.1d", 1e150, "1.0e+150"},    {"%d", 5.0, "5e+00"},          {"%.2d", 0.0, "0.00e+00"},
      {"%.2f", 1.0 / 0.0, "inf"},     {"%.2d", -1.0 / 0.0, "-inf"},
      // Digits beyond the seventeenth print as zeros, and nothing is rounded.
      {"%.20f", 0.1, "0.10000000000000000000"}, {"%.1f", 2.9, "2.9"}, {"%.2f", 0.999, "0.99"},
  };
  for (const Case &c : cases) EXPECT_EQ(fmt(c.format, c.value), c.text) << c.format << " " << c.value;
}

// Where the dialect maps onto printf, both give the same text.
TEST(Format, AgreesWithPrintf) {
  std::mt19937 rng(7);
  struct Map {
    const char *ours;
    const char *theirs;
  } maps[] = {{"%l", "%d"}, {"%ul", "%u"}, {"%hl", "%x"}, {"%ol", "%o"}, {"%+08hl", "%08x"},
              {"%12l", "%12d"}, {"%- 12l|", "%-12d|"}, {"%+ 10ul", "%10u"}, {"0x%hi", "0x%x"}};
  for (int i = 0; i < 2000; i++) {
    int32_t v = (int32_t)rng();
    // Every third value is shifted right by 0 to 30 bits, because plain random values are nearly
    // all long and would seldom need padding.
    if (i % 3 == 0) v >>= rng() % 31;
    for (const Map &m : maps) {
      char ref[64];
      snprintf(ref, sizeof ref, m.theirs, v);
      ASSERT_EQ(fmt(m.ours, v), ref) << m.ours << " " << v;
    }
  }
  const char *texts[] = {"", "a", "register", "a longer text than the width"};
  for (const char *t : texts) {
    char ref[128];
    // The last text is longer than the 10 columns, which shows that both sides let it run over.
    // Only the precision cuts.
    snprintf(ref, sizeof ref, "[%-10s][%10s][%.3s]", t, t, t);
    EXPECT_EQ(fmt("[%- 10p][%10p][%.3p]", t, t, t), ref);
  }
}

TEST(Format, BufferLimit) {
  char buf[8];
  // The known filling shows a write past the limit: after a limit of 4 the fifth byte must still
  // be "#", so no terminator is added there either.
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(fmtbuf(buf, 4, "%l", 123456), 4);
  EXPECT_EQ(std::string(buf, 5), "1234#");
  EXPECT_EQ(fmtbuf(buf, 0, "abc"), 0);
  // The padding counts against the limit too. Of 20 columns only 6 fit, so the digit itself is
  // never reached.
  EXPECT_EQ(fmtbuf(buf, 6, "%+*20l", 1), 6);
  EXPECT_EQ(std::string(buf, 6), "******");
}

// Base 1 lets the prefix choose: 0x is hexadecimal, 0b binary and a leading 0 octal. So "09" stops
// before the 9 with value 0 and one character used. In base 16 the b of "0b1" is a digit, which
// gives 0xB1. Too large a number wraps: 4294967297 is 2^32 + 1 and gives 1.
TEST(Parse, Numbers) {
  struct Case {
    const char *text;
    int base;
    int32_t value;
    int used;
  } cases[] = {
      {"  -0x1F", 1, -31, 7}, {"0b101", 1, 5, 5},   {"017", 1, 15, 3},   {"09", 1, 0, 1},
      {"12L", 1, 12, 3},      {"12l+", 1, 12, 3},   {"0XfF", 1, 255, 4}, {"+42", 1, 42, 3},
      {"0x1A2B", 1, 0x1A2B, 6}, {"0x", 1, 0, 2},    {"0", 1, 0, 1},      {"x", 1, 0, 0},
      {"0x10", 16, 16, 4},    {"ff", 16, 255, 2},   {"0b1", 16, 0xB1, 3}, {"z", 36, 35, 1},
      {"4294967297", 10, 1, 10}, {"-2147483648", 1, INT32_MIN, 11}, {"\x7f 7", 1, 7, 3},
  };
  for (const Case &c : cases) {
    // The odd start value shows that a result is stored even when no character is used, as for
    // "x".
    int32_t v = -99;
    EXPECT_EQ(parselong(c.text, (int)strlen(c.text), &v, c.base), c.used) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // The length bounds the text: the prefix needs its second character inside.
  int32_t v;
  EXPECT_EQ(parselong("0x1F", 1, &v, 1), 1);
  EXPECT_EQ(parselong("123", 2, &v, 1), 2);
  EXPECT_EQ(v, 12);
  int16_t s;
  // The short keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(parseshort("70000", 5, &s, 10), 5);
  EXPECT_EQ(s, 4464);
  EXPECT_EQ(parseint("-1", 2, &v, 1), 2);
  EXPECT_EQ(v, -1);
}

// An exponent letter counts only with digits after it, so "7e" uses one character. Leading blanks
// are included in the count.
TEST(Parse, Doubles) {
  struct Case {
    const char *text;
    double value;
    int used;
  } cases[] = {{"1.5e3", 1500, 5}, {"-.25", -0.25, 4}, {"  2.5E-2x", 0.025, 8}, {"7e", 7, 1},
               {"3.14159", 3.14159, 7}, {"1e+2", 100, 4}, {"abc", 0, 0}};
  for (const Case &c : cases) {
    double d = -1;
    EXPECT_EQ(parsedouble(c.text, (int)strlen(c.text), &d), c.used) << c.text;
    EXPECT_DOUBLE_EQ(d, c.value) << c.text;
  }
}

// The cursor starts on the backslash and is left on the last character of the escape, not behind
// it, so the caller still has to step over that one. Octal takes at most three digits: "\1012"
// gives 65 and leaves the 2. A character found in the set gives a negative number, here -2 for the
// second one.
TEST(Parse, Escapes) {
  struct Case {
    const char *text;
    const char *set;
    int value;
    int cursor;   // where the cursor is left
  } cases[] = {{"\\n", nullptr, 10, 1},  {"\\101x", nullptr, 65, 3}, {"\\1012", nullptr, 65, 3},
               {"\\7x", nullptr, 7, 1},  {"\\V", nullptr, 11, 1},    {"\\q", "pq", -2, 1},
               {"\\q", nullptr, 'q', 1}, {"\\", nullptr, '\\', 0},   {"\\T", nullptr, 9, 1}};
  for (const Case &c : cases) {
    const char *p = c.text;
    EXPECT_EQ(unescape(&p, c.set), c.value) << c.text;
    EXPECT_EQ(p - c.text, c.cursor) << c.text;
  }
}

// A negative base asks for a signed text and a positive one for an unsigned text, so -1 prints as
// "-1" in base -10 and as 4294967295 in base 10. Base 0 prints signed decimal.
TEST(NumberTexts, Bases) {
  char buf[40];
  auto l = [&](int32_t v, int base) { return std::string(buf, (size_t)ltostr(buf, v, base)); };
  EXPECT_EQ(l(-1, -10), "-1");
  EXPECT_EQ(l(-1, 10), "4294967295");
  EXPECT_EQ(l(-1, 16), "ffffffff");
  EXPECT_EQ(l(-42, 0), "-42");
  EXPECT_EQ(l(INT32_MIN, -10), "-2147483648");
  EXPECT_EQ(l(5, 2), "101");
  EXPECT_EQ(l(0, 8), "0");
  EXPECT_EQ(l(35, 36), "z");
  EXPECT_EQ(l(12, 1), "12");   // a base that cannot be counted in prints decimal
  EXPECT_EQ(std::string(buf, (size_t)stostr(buf, -2, -10)), "-2");
  // The short version widens from 16 bits only, hence four digits and not eight.
  EXPECT_EQ(std::string(buf, (size_t)stostr(buf, -2, 16)), "fffe");
}

TEST(Texts, Helpers) {
  char buf[32];
  // The null pointer ends the argument list. The result points to the terminator, so more text can
  // be added there.
  char *end = catstr(buf, "ab", "", "cde", nullptr);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(end, buf + 5);
  EXPECT_EQ(indexchr("hello", 'l'), 2);
  // A character that is not found gives the text's length, not -1.
  EXPECT_EQ(indexchr("hello", 'z'), 5);
  EXPECT_EQ(indexany("hello", "zo"), 4);
  EXPECT_EQ(streq("a", "a"), 1);
  EXPECT_EQ(streq("a", "b"), 0);
  memcpy(buf, "abcdef", 7);
  // The target lies one byte after the source, so a plain forward copy would repeat the first "a"
  // instead of moving "abcd".
  EXPECT_EQ(copybuf(buf + 1, buf, 4), 4);   // overlapping
  EXPECT_STREQ(buf, "aabcdf");
  EXPECT_EQ(bufeq("abc", "abd", 2), 1);
  EXPECT_EQ(bufeq("abc", "abd", 3), 0);
  EXPECT_DOUBLE_EQ(scale10(1.5, 3), 1500);
  EXPECT_DOUBLE_EQ(scale10(1, -300) * 1e300, 1);
  // 10 to the power 600 does not fit in a double although the result does, so the scaling cannot
  // be one multiplication by the whole power.
  EXPECT_DOUBLE_EQ(scale10(1e-300, 600), 1e300);
  double x = 12.0;
  // Splits 12 into 0.75 * 2^4: the exponent is returned and the fraction replaces the variable.
  // The last check puts them together again.
  EXPECT_EQ(binexp(&x), 4);
  EXPECT_DOUBLE_EQ(x, 0.75);
  EXPECT_DOUBLE_EQ(scalebin(0.75, 4), 12.0);
}

}  // namespace
