// Declarations: tpppc on small units, read back with irdump, and the type
// and symbol services on declarations parsed in the test's process.
#include "unitfixture.h"
#include "unitrun.h"
#include "parserun.h"

using testkit::quote;
using testkit::run;

namespace {

UnitRun compile(const std::string &text, const std::string &args = "") { return compileunit(text, args); }


// The order follows from the sizes: c is newest and takes 1 byte, which makes the total odd, so a
// is taken before b. The total is then 2 when b is written.
TEST(Declarations, ObjectsWithoutInitialiserAtTheEnd) {
  // Newest first; a byte object is pulled behind an odd running total.
  UnitRun u = compile("char a; int b; char c;\n");
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.records,
            "IR_OBJECT align=0 name=#0:81\"c\"\nIR_SPACE size=1\nIR_END\n"
            "IR_PUBLIC name=#0:81\"c\" space=0x0000 size=1\n"
            "IR_OBJECT align=0 name=#0:81\"a\"\nIR_SPACE size=1\nIR_END\n"
            "IR_PUBLIC name=#0:81\"a\" space=0x0000 size=1\n"
            "IR_OBJECT align=2 name=#0:81\"b\"\nIR_SPACE size=4\nIR_END\n"
            "IR_PUBLIC name=#0:81\"b\" space=0x0000 size=4\n");

  // Unused statics and externs write nothing; -ku keeps the static under
  // its private number, the unit's first label.
  u = compile("static int s;\nextern int e;\nextern int a[];\n");
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.records, "");
  u = compile("static int s;\n", "-ku");
  EXPECT_EQ(u.records, "IR_OBJECT align=2 name=#3:81\"s\"\nIR_SPACE size=4\nIR_END\n");

  // Without extern the array needs storage here, so its missing size is an error. The message has
  // no column, unlike those tied to a token.
  u = compile("int a[];\n");
  EXPECT_EQ(u.status, 1);
  EXPECT_EQ(u.err, "#error tpppc a.c:1 array size unknown a\n");

  // A redeclaration completes the first one; typedefs write nothing.
  u = compile("extern int x[]; int x[3]; typedef long T; T t;\n");
  // The second declaration supplies the 3 elements, and the size becomes 3 times 4, or 12.
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(publicof(u.records, "x"), "IR_PUBLIC name=#0:81\"x\" space=0x0000 size=12");
  EXPECT_EQ(u.records.find("\"T\""), std::string::npos);
}

// The bit-field sizes come from what fits in one unit: char fields of 3 and 6 bits need 9 bits and
// take 2 bytes, and int fields of 30 and 4 bits need 34 and take 8 bytes. A zero-width field
// closes the unit, so it adds 4 bytes only when another field follows. An enum takes the smallest
// size that holds all its values: -1 with 200 fits no single byte and gets 2, and 70000 gets 4,
// unless -ne makes it a full int.
TEST(Declarations, SizesAndLayouts) {
  struct Case {
    const char *decl;
    const char *args;
    const char *publicline;
  } cases[] = {
      {"struct { short s; char c; } v;", "", "name=#0:81\"v\" space=0x0000 size=4"},
      {"@packed struct { short s; char c; } v;", "", "name=#0:81\"v\" space=0x0100 size=3"},
      {"struct { char c; } v;", "", "name=#0:81\"v\" space=0x0000 size=1"},
      {"struct { char a:3; char b:6; } v;", "", "name=#0:81\"v\" space=0x0000 size=2"},
      {"struct { char c; int i:4; } v;", "", "name=#0:81\"v\" space=0x0000 size=8"},
      {"struct { int a:4; int :0; int b:4; } v;", "", "name=#0:81\"v\" space=0x0000 size=8"},
      {"struct { int a:4; int :0; } v;", "", "name=#0:81\"v\" space=0x0000 size=4"},
      {"struct { int a:30; int b:4; int :0; } v;", "", "name=#0:81\"v\" space=0x0000 size=8"},
      {"union { char c; long l; } v;", "", "name=#0:81\"v\" space=0x0000 size=4"},
      {"union { int b:20; short s; } v;", "", "name=#0:81\"v\" space=0x0000 size=4"},
      {"struct { struct { int a; char b; }; union { char c; int d; }; } v;", "", "name=#0:81\"v\" space=0x0000 size=12"},
      {"enum { A, B } v;", "", "name=#0:81\"v\" space=0x0000 size=1"},
      {"enum { A = -1, B = 200 } v;", "", "name=#0:81\"v\" space=0x0000 size=2"},
      {"enum { A = 70000 } v;", "", "name=#0:81\"v\" space=0x0000 size=4"},
      {"enum { N = -40000 } v;", "", "name=#0:81\"v\" space=0x0000 size=4"},
      {"enum { A, B } v;", "-ne", "name=#0:81\"v\" space=0x0000 size=4"},
      {"long long v;", "", "name=#0:81\"v\" space=0x0000 size=4"},
      {"double v;", "", "name=#0:81\"v\" space=0x0000 size=8"},
      {"double v;", "-f", "name=#0:81\"v\" space=0x0000 size=4"},
      {"char *v;", "", "name=#0:81\"v\" space=0x0000 size=2"},
      {"char *v;", "-m 0x3000", "name=#0:89\"v\" space=0x3000 size=4"},
      {"char * @tiny v;", "", "name=#0:81\"v\" space=0x0000 size=1"},
      {"char @tiny *v;", "", "name=#0:81\"v\" space=0x1000 size=2"},
      {"int (*v)(void);", "-m 0x3000", "name=#0:89\"v\" space=0x3000 size=2"},
      {"int (*v)(void);", "-m 0x0030", "name=#0:81\"v\" space=0x0000 size=4"},
      {"int *v[3];", "", "name=#0:81\"v\" space=0x0000 size=6"},
      {"int (*v)[3];", "", "name=#0:81\"v\" space=0x0000 size=2"},
      {"char v[2][3];", "", "name=#0:81\"v\" space=0x0000 size=6"},
      {"@far int v;", "", "name=#0:89\"v\" space=0x3000 size=4"},
      {"#pragma space [] @far\nint v;", "", "name=#0:89\"v\" space=0x3000 size=4"},
      {"#pragma space () @far\nint v;", "", "name=#0:81\"v\" space=0x0000 size=4"},
      {"const int v;", "-m 0x3010", "name=#0:81\"v\" space=0x9000 size=4"},
      {"#pragma space const []\nconst int v;", "-m 0x3010", "name=#0:89\"v\" space=0xb000 size=4"},
      {"#pragma space static @near\nstatic int w; int v;", "-ku", "name=#0:81\"v\" space=0x0000 size=4"},
      {"int f(void);", "", ""},
  };
  for (const Case &c : cases) {
    UnitRun u = compile(std::string(c.decl) + "\n", c.args);
    EXPECT_EQ(u.status, 0) << c.decl << "\n" << u.err;
    // An empty expected line means that v must have no public record at all, as in the row that
    // only declares a function.
    std::string want = *c.publicline ? std::string("IR_PUBLIC ") + c.publicline : "";
    EXPECT_EQ(publicof(u.records, "v"), want) << c.decl << " " << c.args;
  }

  // A far object is written as a space object with its alignment.
  UnitRun u = compile("@far char v;\n");
  // Only the first line is compared, up to the newline, because the kind of record and its space
  // are what matters here.
  EXPECT_EQ(u.records.substr(0, u.records.find('\n')), "IR_SPACEOBJ align=0 space=0x3000 name=#0:89\"v\"");
}

// Covers what is written while the unit is still being read, where the order of the records counts
// as much as their content. That is why most checks compare the whole dump.
TEST(Declarations, ModifiersAliasesAndSections) {
  // A user modifier is announced before the first records that follow it.
  UnitRun u = compile("@dir int v;\n");
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.records,
            "IR_SPACEDEF name=#0:00\"dir\"\n"
            "IR_SPACEOBJ align=2 space=0x0080 name=#0:81\"v\"\nIR_SPACE size=4\nIR_END\n"
            "IR_PUBLIC name=#0:81\"v\" space=0x0080 size=4\n");

  std::string nine;
  for (int i = 1; i <= 9; i++) nine += "@m" + std::to_string(i) + " int v" + std::to_string(i) + ";\n";
  u = compile(nine);
  EXPECT_EQ(u.status, 1);
  EXPECT_EQ(u.err, "#error tpppc a.c:9(1+2) too many space modifiers\n");
  EXPECT_EQ(u.records, "");   // a failed run leaves no output file

  // Aliases are written at once, and one alias may name another.
  u = compile("char c @ 0xFF00;\nchar d @ c;\nint e;\n");
  // 0xFF00 is 65280, and d gets the same number through c. Neither alias takes space or has a
  // public record, while e is still written at the end as usual.
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.records,
            "IR_EQU zero=0 name=#0:91\"c\" value=65280\n"
            "IR_EQU zero=0 name=#0:91\"d\" value=65280\n"
            "IR_OBJECT align=2 name=#0:81\"e\"\nIR_SPACE size=4\nIR_END\n"
            "IR_PUBLIC name=#0:81\"e\" space=0x0000 size=4\n");
  u = compile("char x @ y;\n");
  // An undeclared name in an alias brings two messages at the same column, first for the alias
  // expression and then for the name.
  EXPECT_EQ(u.err, "#error tpppc a.c:1(9) bad alias expression\n#error tpppc a.c:1(9) y undefined\n");

  // A data section writes the objects declared so far before it switches.
  u = compile("int before;\n#pragma section [mydata]\nint after;\n#pragma section const @far (code)\n#pragma section {}\n");
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.records,
            "IR_OBJECT align=2 name=#0:81\"before\"\nIR_SPACE size=4\nIR_END\n"
            "IR_FILE name=#0:00\"a.c\"\nIR_LINE line=2\nIR_SECTION flags=0x4000 name=6:\"mydata\"\n"
            "IR_LINE line=4\nIR_SECTION flags=0xb800 name=4:\"code\"\n"
            "IR_LINE line=5\nIR_SECTION flags=0x0000 name=0:\"\"\n"
            "IR_OBJECT align=2 name=#0:81\"after\"\nIR_SPACE size=4\nIR_END\n"
            "IR_PUBLIC name=#0:81\"after\" space=0x0000 size=4\n"
            "IR_PUBLIC name=#0:81\"before\" space=0x0000 size=4\n");

  // An attribute gives a later declaration its bits, or a mismatch.
  u = compile("#pragma attribute char * @far p;\nchar *p;\n");
  // A plain char * takes 2 bytes in the size table above, so the 4 here shows that the @far of the
  // attribute reached the later declaration.
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(publicof(u.records, "p"), "IR_PUBLIC name=#0:81\"p\" space=0x0000 size=4");

  // Enumeration constants declared so far reach "#if", except under -sa.
  const char *cond = "enum { K = 5 };\n#if K == 5\nint yes;\n#else\nint no;\n#endif\n";
  // The two runs differ only in the branch of "#if" that is compiled: K is 5 in the first, and
  // under -sa it counts as 0, so no is declared instead of yes.
  EXPECT_NE(publicof(compile(cond).records, "yes"), "");
  EXPECT_NE(publicof(compile(cond, "-sa").records, "no"), "");
}

// A position such as 1(10+4) is the line, the column counted from 0 and the length of the token:
// the third long of "long long long x;" starts at column 10 and has 4 letters. A message without a
// column is not tied to a token. Some rows expect a second message because the first error leaves
// the object incomplete: after a refused dimension a has no size, which is reported as well. 65536
// times 65536 is 2 to the power 32, and is refused at the second dimension.
TEST(Declarations, Messages) {
  struct Case {
    const char *text;
    const char *args;
    const char *err;
  } cases[] = {
      {"long long long x;", "", "#error tpppc a.c:1(10+4) illegal type specification\n"},
      {"short short x;", "", "#error tpppc a.c:1(6+5) repeated type specification\n"},
      {"const const int x;", "", "#error tpppc a.c:1(6+5) repeated type specification\n"},
      {"int * const const p;", "", "#error tpppc a.c:1(12+5) repeated qualifier specification\n"},
      {"int * const const p;", "-c99", ""},
      {"typedef const int C; const C x;", "", "#error tpppc a.c:1(27) repeated qualifier specification\n"},
      {"static extern int x;", "", "#error tpppc a.c:1(7+6) invalid storage class\n"},
      {"auto int x;", "", "#error tpppc a.c:1(5+3) illegal storage class\n"},
      {"int a[0];", "", "#error tpppc a.c:1(6) invalid array dimension\n#error tpppc a.c:1 array size unknown a\n"},
      {"char a[65536][65536];", "", "#error tpppc a.c:1(19) invalid array dimension\n#error tpppc a.c:1 array size unknown a\n"},
      {"int x; char x;", "", "#error tpppc a.c:1(12) redeclared external x\n"},
      {"int x; static int x;", "", "#error tpppc a.c:1(18) redeclared external x\n"},
      {"int g(); int g(char);", "", "#error tpppc a.c:1(19) redeclared external g\n"},
      // A definition after its prototype keeps its own names, not its types.
      {"int g(int, int);\nint g(int x, int y) { return x - y; }", "", ""},
      {"int g(int a);\nint g(char b) { return b; }", "", "#error tpppc a.c:2(12) redeclared external g\n"},
      {"void k(short *);\nvoid k(x) short *x; { *x = 0; }", "", ""},
      // An object and a function of one name: refused either way round; the
      // body is still read, and the object keeps its type.
      {"int f; int f() { return 1; }", "", "#error tpppc a.c:1(13) redeclared external f\n"},
      {"int f; int f(int a) { return a; }\nint g(void) { return f; }", "",
       "#error tpppc a.c:1(18) redeclared external f\n"},
      {"int f() { return 1; } int f;", "", "#error tpppc a.c:1(26) redeclared external f\n"},
      {"int f(void); char f[4];", "", "#error tpppc a.c:1(21) redeclared external f\n"},
      // An old-style definition, then a prototype of it.
      {"int h(a, b) int a; long b; { return a; }\nint h(int, long);", "", ""},
      {"int h(a) int a; { return a; }\nint h(char);", "", "#error tpppc a.c:2(10) redeclared external h\n"},
      // const qualifies what it follows: a pointer to const may move, a
      // const pointer may not; the target of each keeps its own rule.
      {"char b[2];\nvoid f(void) { const char *p = b; p++; p = b; }", "", ""},
      {"char b[2];\nvoid f(void) { char *const p = b; *p = 1; p++; }", "",
       "#error tpppc a.c:2(43+2) const assignment\n"},
      {"char b[2];\nvoid f(void) { const char **pp = 0; char *const *qq = 0; pp++; qq++; *pp = b; *qq = b; **pp = 1; }",
       "", "#error tpppc a.c:2(84) const assignment\n#error tpppc a.c:2(94) const assignment\n"},
      {"struct T { const char *s; } t;\nvoid f(struct T *p) { p->s = \"a\"; p->s++; }", "", ""},
      // A whole structure or union with a const member, at any depth, is
      // no modifiable lvalue; an initialisation, a return, an argument and
      // a member beside the const one are no assignments to it.
      {"struct K { int a; const int b; } k, m;\nvoid f(void) { k = m; }", "",
       "#error tpppc a.c:2(19) const assignment\n"},
      {"union U { int a; const int b; } x, y;\nvoid f(void) { x = y; }", "",
       "#error tpppc a.c:2(19) const assignment\n"},
      {"struct I { const char c; }; struct O { int x; struct I i; } o, p;\nvoid f(void) { o = p; o.i = p.i; o.x = 1; }",
       "", "#error tpppc a.c:2(19) const assignment\n#error tpppc a.c:2(30) const assignment\n"},
      {"struct I { const char c; }; struct A { struct I v[2]; } a, b;\nvoid f(struct A *q) { a = b; *q = b; }", "",
       "#error tpppc a.c:2(26) const assignment\n#error tpppc a.c:2(34) const assignment\n"},
      {"struct K { int a; const int b; } m;\nstruct K g(void) { return m; }\nvoid h(struct K p) { }\n"
       "void i(void) { struct K x = m; x.a = 2; h(m); }\nvoid j(void) { struct K w; w = g(); }",
       "", "#error tpppc a.c:5(33) const assignment\n"},
      {"struct K { int a; const int b; };\nconst struct K ck; struct K m;\nvoid f(void) { ck = m; }", "",
       "#error tpppc a.c:3(20) const assignment\n"},
      {"struct T { const char *s; } t, u;\nvoid f(void) { t = u; }", "", ""},
      {"typedef int T; int T;", "", "#error tpppc a.c:1(19) redeclared typedef T\n"},
      // A function defined under a typedef's name: one message; its body is
      // still checked, and what follows it is read as before.
      {"typedef int f; int f() {}", "", "#error tpppc a.c:1(21) redeclared typedef f\n"},
      {"typedef int f;\nint f(int x) { int a; a = x; return a; }\nint g(void) { return 1; }", "",
       "#error tpppc a.c:2(11) redeclared typedef f\n"},
      {"typedef int f;\nint f(a) int a; { return a + b; }", "",
       "#error tpppc a.c:2(7) redeclared typedef f\n#error tpppc a.c:2(29) b undefined\n"},
      {"int f(int a, int a);", "", "#error tpppc a.c:1(17) redeclared proto argument a\n"},
      {"int f(int, void);", "", "#error tpppc a.c:1(11+4) bad void argument\n"},
      {"int f(a, b);", "", "#error tpppc a.c:1(10) useless argument list\n"},
      {"int f(void)[3];", "", "#error tpppc a.c:1(13) invalid function return type\n"},
      {"struct s { struct s x; };", "", "#error tpppc a.c:1(20) embedded usage of tag name s\n"},
      // The member is left out: a type holding itself made every walk of it endless.
      {"struct s { struct s x; int a; } v; int f(void) { return sizeof v; }", "",
       "#error tpppc a.c:1(20) embedded usage of tag name s\n"},
      {"struct X { struct E e; };\nstruct E { struct X x; } v;", "",
       "#error tpppc a.c:1(20) struct/union size unknown\n#error tpppc a.c:2(20) struct/union size unknown\n"
       "#error tpppc a.c:2 struct/union size unknown\n"},
      {"struct s { int a; }; struct s { struct s x; } v;", "",
       "#error tpppc a.c:1(30) redefined tag name s\n#error tpppc a.c:1(41) embedded usage of tag name s\n"
       "#error tpppc a.c:1 struct/union size unknown\n"},
      {"struct s { struct s { int a; } x; } v; int f(void) { return sizeof v; }", "",
       "#error tpppc a.c:1(20) redefined tag name s\n"},
      {"struct s { int a; int a; };", "", "#error tpppc a.c:1(22) redefined member a\n"},
      {"struct s { int a; }; struct s { int b; };", "", "#error tpppc a.c:1(30) redefined tag name s\n"},
      {"struct { int f(void); } v;", "", "#error tpppc a.c:1(19) invalid function member\n"},
      {"struct { float f:3; } v;", "", "#error tpppc a.c:1(17) invalid bitfield type\n"},
      {"struct { char c:9; } v;", "", "#error tpppc a.c:1(16) invalid bitfield size\n"},
      {"struct { signed int a:3; } v;", "-csb", "#error tpppc a.c:1(21) signed bitfield not allowed\n"},
      {"struct { int a } v;", "", "#error tpppc a.c:1(15) missing ; in member definition\n"},
      {"enum { A, A } v;", "", "#error tpppc a.c:1(10) redeclared enum member A\n"},
      {"enum { A, } v;", "", "#error tpppc a.c:1(10) missing enumeration member\n"},
      {"enum { A, } v;", "-c99", ""},
      {"enum e x;", "", "#error tpppc a.c:1(5) undefined enum type\n#error tpppc a.c:1 enum size unknown\n"},
      {"enum e x;", "-ne", ""},
      {"struct;", "", "#error tpppc a.c:1(0+6) incomplete type\n#error tpppc a.c:1(6) incomplete declaration\n"},
      {"int;", "", "#error tpppc a.c:1(3) incomplete declaration\n"},
      {"int *;", "", "#error tpppc a.c:1(4) missing name in declaration\n"},
      {"int x", "", "#error tpppc a.c:1(4) missing ;\n"},
      {"@far @near int x;", "", "#error tpppc a.c:1(6+4) ambiguous space modifier\n"},
      {"@3 int x;", "", "#error tpppc a.c:1(1) bad space modifier\n#error tpppc a.c:1(0) missing ;\n"},
      {"#pragma attribute char * @far p;\nint p;", "", "#error tpppc a.c:2(4) type mismatch with #pragma attribute for p\n"},
      {"#pragma attribute @far int p;\n@near int p;", "", "#error tpppc a.c:2(10) space conflict with #pragma attribute for p\n"},
      {"#pragma attribute int p;\n#pragma attribute int p;", "", "#error tpppc a.c:2(23) duplicate #pragma attribute name p\n"},
      {"int p;\n#pragma attribute int p;", "", "#error tpppc a.c:2(23) redeclared #pragma attribute name p\n"},
      {"#pragma attribute\n", "", "#error tpppc a.c:1 invalid #pragma attribute syntax\n"},
      {"#pragma section [x] y\n", "", "#error tpppc a.c:1 bad #pragma section directive\n"},
      {"", "-sa", "#error tpppc a.c:1 missing object declaration\n"},
      {"x, y;", "-w 5", "#warning tpppc a.c:1(0) implicit int type in global declaration\n"},
  };
  // Each row is a unit of its own, so no declaration or error carries over to the next.
  for (const Case &c : cases) {
    UnitRun u = compile(std::string(c.text) + "\n", c.args);
    // The whole error text is compared, so a follow-on message that is missing or extra fails the
    // row as much as a wrong one.
    EXPECT_EQ(u.err, c.err) << c.text;
    // Only an error makes the run fail. The last row expects a warning and must still end with
    // status 0.
    EXPECT_EQ(u.status, strstr(c.err, "#error") ? 1 : 0) << c.text;
  }
}

// A function declared in a header and defined later starts at its
// definition's line, for the debugger's breakpoints and frames.
TEST(Declarations, DefinitionLineAfterPrototype) {
  testkit::TempDir d;
  testkit::writefile(d.file("a.h"), "\n\nint f(int x);\n");
  testkit::writefile(d.file("a.c"), "#include \"a.h\"\n\n\nint f(int v)\n{\n  return v;\n}\n");
  // TQPPC is unset so that a setting in the caller's environment cannot change the run.
  auto r = run("cd " + quote(d.path()) + " && unset TQPPC; " + testkit::bindir() + "/tpppc -x -o a.ir a.c");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string dump = run(testkit::tooldir() + "/irdump " + quote(d.file("a.ir"))).out;
  // The first line must be 4, where the definition starts, and the last is 5, the line of its
  // opening brace.
  EXPECT_NE(dump.find("IR_FUNCLINES first=4 last=5\n"), std::string::npos) << dump;
}

// ---------------------------------------------------------------- in the process

using DeclUnit = UnitTest;

// An empty parameter list matches g(int), because an int argument is passed unchanged, but not
// h(char), whose parameter would be promoted, nor a list that ends in an ellipsis. Enums are
// compared by the size they need: e1 and e2 both fit a byte, while 300 makes e3 larger. An array
// of unknown size equals one of 4 elements, but 4 and 5 differ.
TEST_F(DeclUnit, TypesEqualAndAssignable) {
  declare("int f(); int g(int); int h(char); int k(int, ...);\n"
          "enum { A } e1; enum { B } e2; enum { C = 300 } e3;\n"
          "int a[]; int b[4]; int c[5];\n"
          "char * @near np; char * @far fp; char *dp; void *vp; int *ip;\n"
          "struct s { int x; } s1; struct s s2; struct t { int x; } t1;\n"
          "int (*pf)(int); int (*pg)(char *); int (*ph)(void *);\n");
  // Checked before the types are used, since a declaration that was refused would make the rows
  // below meaningless.
  EXPECT_EQ(messages(), "");
  struct Case {
    const char *a, *b;
    int equal;
  } cases[] = {
      {"f", "g", 1}, {"f", "h", 0}, {"f", "k", 0}, {"g", "k", 0},
      {"e1", "e2", 1}, {"e1", "e3", 0},
      {"a", "b", 1}, {"b", "c", 0},
      {"np", "dp", 1}, {"np", "fp", 0},
      {"s1", "s2", 1}, {"s1", "t1", 0},
      {"pg", "ph", 1}, {"pf", "pg", 0},
  };
  // The results are compared with 1 and 0 exactly, so typesequal() must not return some other
  // non-zero value.
  for (const Case &c : cases) EXPECT_EQ(typesequal(type(c.a), type(c.b)), c.equal) << c.a << " " << c.b;

  // Unlike equality this has a direction: a near pointer may go into a far one but not back, since
  // the near one has no room for it. It is also looser in places, as e3 may be assigned to e1
  // although their types are not equal, and void * mixes with int * both ways.
  struct Assign {
    const char *to, *from;
    int ok;
  } assigns[] = {
      {"fp", "np", 1}, {"np", "fp", 0}, {"vp", "ip", 1}, {"ip", "vp", 1}, {"ip", "dp", 0},
      {"s1", "s2", 1}, {"s1", "t1", 0}, {"e1", "e3", 1}, {"e1", "ip", 0}, {"ip", "e1", 0},
  };
  for (const Assign &c : assigns) EXPECT_EQ(assignable(type(c.to), type(c.from)), c.ok) << c.to << " = " << c.from;
  // long and int are both 4 bytes here, so long does not rank above int, while unsigned long does.
  EXPECT_TRUE(ranksabove(TY_ULONG, TY_INT));
  EXPECT_FALSE(ranksabove(TY_LONG, TY_INT));
}

TEST_F(DeclUnit, AlignmentsAndBitFields) {
  // An int is aligned to 4: 5 goes up to 8, and 8 stays as it is.
  EXPECT_EQ(alignup(5, ty_int()), 8);
  EXPECT_EQ(alignup(8, ty_int()), 8);
  // Negative values round away from zero, so -5 becomes -8 and not -4. A short takes -3 to -4, and
  // a char leaves it alone.
  EXPECT_EQ(alignup(-5, ty_int()), -8);
  EXPECT_EQ(alignup(-3, ty_short()), -4);
  EXPECT_EQ(alignup(-3, ty_char()), -3);

  // Must be set before the declaration is parsed, because the bit offsets are fixed while the
  // members are read.
  parserun().opts.rb = 1;
  declare("struct { int a:3; int b:4; char c:2; } r;\n");
  EXPECT_EQ(messages(), "");
  // The members are linked in the order of their declaration, so following next from a leads to b
  // and then to c.
  Symbol *a = type("r")->members, *b = a->next, *c = b->next;
  // With rb set, fields are placed from the top of their unit downwards: a takes the upper 3 of 32
  // bits and starts at 32 - 3 = 29, and b lies below it at 29 - 4 = 25.
  EXPECT_EQ(a->type->bitoffset, 29);
  EXPECT_EQ(b->type->bitoffset, 25);
  EXPECT_EQ(b->type->bitwidth, 4);
  // The char field does not share the int's unit. It opens an 8-bit unit of its own, where its
  // offset is 8 - 2 = 6, and that unit lies at byte 4, just behind the int.
  EXPECT_EQ(c->type->code, TY_BF8);
  EXPECT_EQ(c->type->bitoffset, 6);
  EXPECT_EQ(c->value, 4);
}

// Scopes, types and labels are all handed out in order, and the first two are given back down to a
// mark. The steps below depend on one another, so they can't be moved around freely.
TEST_F(DeclUnit, ScopesLookupAndLabels) {
  declare("int x; int y;\n");
  // never is interned but never declared, so it has a Name without any symbol. That is the case in
  // which lookup() can give up at once.
  Name *x = intern("x", 1), *never = intern("never", 5);
  Symbol *outer = sym("x");
  // A name never declared fails without a walk, even on a bad list.
  EXPECT_EQ(lookup(never, (Symbol *)0x1, nullptr), nullptr);
  // An inner scope hides the outer symbol up to its mark.
  Symbol *mark = parserun().syms.names;
  // newsym() puts the new symbol at the head of the list and updates the head through the pointer
  // it is given. The old head, saved in mark, is then the first symbol of the outer scope.
  Symbol *inner = newsym(&parserun().syms.names, x, SC_AUTO, ty_char());
  EXPECT_EQ(lookup(x, parserun().syms.names, nullptr), inner);
  EXPECT_EQ(lookup(x, parserun().syms.names, mark), inner);
  // y exists, but it lies at or behind the mark, so a search limited to the inner scope must not
  // find it.
  EXPECT_EQ(lookup(intern("y", 1), parserun().syms.names, mark), nullptr);
  // A hidden symbol is passed over instead of ending the search, so the same lookup now reaches
  // the outer x.
  inner->flags |= SF_HIDDEN;
  EXPECT_EQ(lookup(x, parserun().syms.names, nullptr), outer);
  // freesyms() releases the symbols in front of the mark and returns the new head, which has to be
  // stored back or the list would still start at a released symbol.
  parserun().syms.names = freesyms(parserun().syms.names, mark);
  EXPECT_EQ(parserun().syms.names, mark);

  // The type pool gives back what was taken after its mark, and only that.
  TypeRec *kept = newtype(TY_PTR, ty_int());
  // kept was taken before this mark and must survive every release below; t1 and t2 come after it
  // and may be reused.
  marktypes();
  // The two calls run from left to right, so t1 is the first record after the mark and t2 the
  // second.
  TypeRec *t1 = newtype(TY_PTR, ty_int()), *t2 = newtype(TY_ARRAY, ty_int());
  releasetypes();
  // After the release the pool hands out the same records in the same order. t1 and t2 serve only
  // as addresses to compare here, since what they described is gone.
  EXPECT_EQ(newtype(TY_FUNC, ty_int()), t1);
  EXPECT_EQ(newtype(TY_PTR, ty_char()), t2);
  // This record was an array type before the release, so the code shows that it was filled in anew
  // when it was handed out again.
  EXPECT_EQ(t2->code, TY_PTR);
  // A further request gets a fresh record and not kept, which would be lost if the release had
  // gone back past the mark.
  EXPECT_NE(newtype(TY_PTR, ty_int()), kept);
  // A release does not use up the mark: without a new marktypes() this one goes back to the same
  // place, and t1 comes out first again.
  releasetypes();
  EXPECT_EQ(newtype(TY_PTR, ty_int()), t1);

  // Labels start at 3 and go up by 2. This holds only while nothing earlier in the test has taken
  // a label, so a step added above that needs one would shift all three numbers.
  EXPECT_EQ(newlabel(), 3);
  EXPECT_EQ(newlabel(), 5);
  EXPECT_EQ(newlabel(), 7);
}

}  // namespace
