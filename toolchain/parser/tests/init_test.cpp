// Initialised data of objects of static storage, through tpppc and irdump.
#include "fixture.h"
#include "unitrun.h"

using testkit::quote;
using testkit::run;

namespace {

// The final line feed is added here, so the cases leave it out. No switches are set unless a case
// brings its own.
UnitRun compile(const std::string &text, const std::string &args = "") { return compileunit(text + "\n", args); }

// IR_BYTES stands for its characters and a closing zero: t[5] is 3 bytes, the zero and 1 of space.
// s[3] has no room for the zero and is written as three single chars; the empty string is one zero
// byte.
TEST(Initialisers, Data) {
  // An unsigned char takes 300 as 300 - 256 = 44. The bit fields 1 and 2, of 3 bits each, give 1 +
  // 2 * 8 = 17; with -rb they fill from the high end, (1 << 29) + (2 << 26) = 671088640. The
  // structure st has 1 + 3 + 4 + 2 + 2 = 12 bytes, its gaps written as IR_SPACE. In m the values 1
  // and 2 fill the first row and {3} starts the second, whose last 4 bytes are space.
  struct Case {
    const char *text, *args, *records;
  } cases[] = {
      {"int a[4] = {1, 2};", "",
       "IR_OBJECT align=2 name=#0:81\"a\"\nIR_INT size=4 value=1\nIR_INT size=4 value=2\nIR_SPACE size=8\nIR_END\n"
       "IR_PUBLIC name=#0:81\"a\" space=0x0000 size=16\n"},
      {"char s[3] = \"abc\";", "",
       "IR_OBJECT align=0 name=#0:81\"s\"\nIR_INT size=1 value=97\nIR_INT size=1 value=98\nIR_INT size=1 value=99\n"
       "IR_END\nIR_PUBLIC name=#0:81\"s\" space=0x0000 size=3\n"},
      {"char t[5] = \"abc\";", "",
       "IR_OBJECT align=0 name=#0:81\"t\"\nIR_BYTES bytes=3:\"abc\"\nIR_SPACE size=1\nIR_END\n"
       "IR_PUBLIC name=#0:81\"t\" space=0x0000 size=5\n"},
      {"char u[] = {\"abc\"};", "",
       "IR_OBJECT align=0 name=#0:81\"u\"\nIR_BYTES bytes=3:\"abc\"\nIR_END\nIR_PUBLIC name=#0:81\"u\" space=0x0000 size=4\n"},
      {"char *p = \"hi\";", "",
       "IR_OBJECT align=1 name=#0:81\"p\"\nIR_ADDR16 name=#3 offset=0\nIR_END\n"
       "IR_PUBLIC name=#0:81\"p\" space=0x0000 size=2\n"
       "IR_DATA align=0 space=0x0000 name=#3\nIR_BYTES bytes=2:\"hi\"\nIR_END\n"},
      {"char *p = \"hi\";", "-m 0x3000",
       "IR_SPACEOBJ align=2 space=0x3000 name=#0:89\"p\"\nIR_ADDR32 name=#3 offset=0\nIR_END\n"
       "IR_PUBLIC name=#0:89\"p\" space=0x3000 size=4\n"
       "IR_DATA align=0 space=0x0000 name=#3\nIR_BYTES bytes=2:\"hi\"\nIR_END\n"},
      {"char *e = \"\";", "",
       "IR_OBJECT align=1 name=#0:81\"e\"\nIR_ADDR16 name=#3 offset=0\nIR_END\n"
       "IR_PUBLIC name=#0:81\"e\" space=0x0000 size=2\n"
       "IR_DATA align=0 space=0x0000 name=#3\nIR_INT size=1 value=0\nIR_END\n"},
      {"unsigned char c = 300;", "",
       "IR_OBJECT align=0 name=#0:81\"c\"\nIR_INT size=1 value=44\nIR_END\nIR_PUBLIC name=#0:81\"c\" space=0x0000 size=1\n"},
      {"int x = 0x7FFFFFFF + 1;", "",
       "IR_OBJECT align=2 name=#0:81\"x\"\nIR_INT size=4 value=-2147483648\nIR_END\n"
       "IR_PUBLIC name=#0:81\"x\" space=0x0000 size=4\n"},
      {"float f = 1.5;", "",
       "IR_OBJECT align=2 name=#0:81\"f\"\nIR_FLOAT size=4 value=1.5/0x3ff8000000000000\nIR_END\n"
       "IR_PUBLIC name=#0:81\"f\" space=0x0000 size=4\n"},
      {"double d = 2; int i = 2.9;", "",
       "IR_OBJECT align=2 name=#0:81\"d\"\nIR_FLOAT size=8 value=2/0x4000000000000000\nIR_END\n"
       "IR_OBJECT align=2 name=#0:81\"i\"\nIR_INT size=4 value=2\nIR_END\n"
       "IR_PUBLIC name=#0:81\"i\" space=0x0000 size=4\nIR_PUBLIC name=#0:81\"d\" space=0x0000 size=8\n"},
      {"struct { unsigned a:3, b:3; } s = {1, 2};", "",
       "IR_OBJECT align=2 name=#0:81\"s\"\nIR_INT size=4 value=17\nIR_END\nIR_PUBLIC name=#0:81\"s\" space=0x0000 size=4\n"},
      {"struct { unsigned a:3, b:3; } s = {1, 2};", "-rb",
       "IR_OBJECT align=2 name=#0:81\"s\"\nIR_INT size=4 value=671088640\nIR_END\n"
       "IR_PUBLIC name=#0:81\"s\" space=0x0000 size=4\n"},
      {"struct { char c; int i; short s; } st = {1, 2, 3};", "",
       "IR_OBJECT align=2 name=#0:81\"st\"\nIR_INT size=1 value=1\nIR_SPACE size=3\nIR_INT size=4 value=2\n"
       "IR_INT size=2 value=3\nIR_SPACE size=2\nIR_END\nIR_PUBLIC name=#0:81\"st\" space=0x0000 size=12\n"},
      {"union { char c; int i; } un = {7};", "",
       "IR_OBJECT align=2 name=#0:81\"un\"\nIR_INT size=1 value=7\nIR_SPACE size=3\nIR_END\n"
       "IR_PUBLIC name=#0:81\"un\" space=0x0000 size=4\n"},
      {"int m[2][2] = {1, 2, {3}};", "",
       "IR_OBJECT align=2 name=#0:81\"m\"\nIR_INT size=4 value=1\nIR_INT size=4 value=2\nIR_INT size=4 value=3\n"
       "IR_SPACE size=4\nIR_END\nIR_PUBLIC name=#0:81\"m\" space=0x0000 size=16\n"},
      {"int g; int *pg = &g + 1;", "",
       "IR_OBJECT align=1 name=#0:81\"pg\"\nIR_ADDR16 name=#0:81\"g\" offset=4\nIR_END\n"
       "IR_PUBLIC name=#0:81\"pg\" space=0x0000 size=2\n"
       "IR_OBJECT align=2 name=#0:81\"g\"\nIR_SPACE size=4\nIR_END\nIR_PUBLIC name=#0:81\"g\" space=0x0000 size=4\n"},
      {"static int s = 1; int *ps = 0;", "",
       "IR_OBJECT align=2 name=#3:81\"s\"\nIR_INT size=4 value=1\nIR_END\n"
       "IR_OBJECT align=1 name=#0:81\"ps\"\nIR_ADDR16 name=#0 offset=0\nIR_END\n"
       "IR_PUBLIC name=#0:81\"ps\" space=0x0000 size=2\n"},
  };
  for (const Case &c : cases) {
    UnitRun u = compile(c.text, c.args);
    EXPECT_EQ(u.status, 0) << c.text << "\n" << u.err;
    // The order of the records counts too: g, which has no initialiser, is written after pg
    // although it is declared first, and string literals follow the objects. The static s has no
    // IR_PUBLIC.
    EXPECT_EQ(u.records, c.records) << c.text << " " << c.args;
  }

  // The string rule: 255 characters are a full chunk and an empty one.
  UnitRun u = compile("char *l = \"" + std::string(255, 'x') + "\";");
  // A full chunk of 255 does not end the string; the empty one after it does, and brings the
  // closing zero. With IR_END in the search text nothing more can follow.
  EXPECT_NE(u.records.find("IR_BYTES bytes=255:\"" + std::string(255, 'x') + "\"\nIR_BYTES bytes=0:\"\"\nIR_END\n"),
            std::string::npos);
}

// A position is a column counted from 0, followed by + and the token's length if that is more than
// one: in the first case the string starts at 12 and is 5 long with its quotes. For too many
// initializers the column is that of the comma before the first value in excess, as 13 in int a[1]
// = {1, 2}.
TEST(Initialisers, Messages) {
  struct Case {
    const char *text, *args, *err;
  } cases[] = {
      {"char v[2] = \"abc\";", "", "#error tpppc a.c:1(12+5) string too long\n"},
      {"struct { int a, b; } s = {1, 2, 3};", "", "#error tpppc a.c:1(30) too many initializers\n"},
      {"int a[1] = {1, 2};", "", "#error tpppc a.c:1(13) too many initializers\n"},
      // A member structure without braces of its own leaves the comma after
      // its last member to the enclosing list, which still counts.
      {"struct { struct { int a, b; } x; int c; } s = {1, 2, 3};", "", ""},
      {"struct { struct { int a, b; } x; } s = {1, 2, 3};", "", "#error tpppc a.c:1(44) too many initializers\n"},
      {"struct { int a, b; } s[2] = {1, 2, 3, 4};", "", ""},
      {"int *q = 5;", "", "#error tpppc a.c:1(9) invalid pointer initializer\n"},
      {"int i = \"x\";", "", "#error tpppc a.c:1(8+3) invalid initializer\n"},
      // A wide string is no text of chars, as C89 has it; the array still
      // takes a size, so nothing follows.
      {"char s[] = L\"ab\";", "", "#error tpppc a.c:1(11+5) invalid initializer\n"},
      {"unsigned char s[4] = { L\"ab\" };", "", "#error tpppc a.c:1(23+5) invalid initializer\n"},
      {"int f(void) { char s[] = L\"ab\"; return s[0]; }", "", "#error tpppc a.c:1(25+5) invalid initializer\n"},
      {"int y; int i = y;", "", "#error tpppc a.c:1(15) invalid initializer expression\n"},
      {"int a[2] = 1;", "", "#error tpppc a.c:1(9) missing {\n"},
      {"int a[2] = {};", "", "#error tpppc a.c:1(11) missing initializer\n"},
      {"struct s; struct s x = {1};", "", "#error tpppc a.c:1(23) unknown structure\n#error tpppc a.c:1 struct/union size unknown\n"},
      {"void v;", "", "#error tpppc a.c:1(5) invalid void declaration\n"},
      {"int x = 1; int x = 2;", "", "#error tpppc a.c:1(17) redeclared external x\n"},
      {"unsigned char c = 300;", "-w 2", "#warning tpppc a.c:1(18+3) value out of range\n"},
  };
  for (const Case &c : cases) {
    UnitRun u = compile(c.text, c.args);
    // The whole text is compared: an empty err demands that nothing is reported, and where one
    // error brings on a second, as with the unknown structure, both must be listed in order.
    EXPECT_EQ(u.err, c.err) << c.text;
    // The expected status follows from the expected text: 1 if it holds an #error, else 0, so a
    // warning alone leaves it 0.
    EXPECT_EQ(u.status, strstr(c.err, "#error") ? 1 : 0) << c.text;
  }
  // After an error the literal pool is not written.
  UnitRun u = compile("char *p = \"hi\"; int *q = 5;");
  EXPECT_EQ(u.status, 1);
  // The string for p is correct and comes before the bad initialiser of q, so its literal would be
  // written if the error did not hold it back.
  EXPECT_EQ(u.records.find("IR_DATA"), std::string::npos) << u.records;
}

}  // namespace
