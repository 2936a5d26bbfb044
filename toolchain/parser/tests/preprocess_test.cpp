// tpppc -e, -cr, -md and -d on real files: directives, conditionals, macros,
// predefined names, the preprocessed text and the dependency line.
#include "fixture.h"
#include "parserun.h"

#include <filesystem>
#include <vector>

using testkit::quote;
using testkit::run;

namespace {

// The binary is taken from the test kit's folder and not from PATH, so the tests run the tpppc
// found there. The path goes into the shell command unquoted, unlike the folder names.
std::string tpppc() { return testkit::bindir() + "/tpppc"; }

// Runs tpppc on t.c (and any other files already in the folder).
testkit::RunResult pp(const testkit::TempDir &d, const std::string &text, const std::string &args = "-e",
                      const std::string &env = "") {
  // Rewrites t.c on every call but leaves the rest of the folder alone. A test can therefore write
  // its headers once and call pp several times on the same TempDir.
  testkit::writefile(d.file("t.c"), text);
  return run("cd " + quote(d.path()) + " && unset TQPPC; TZ=UTC " + env + " " + tpppc() + " " + args + " t.c");
}

// One run of tpppc: the text for t.c and the exact standard output and standard error it must
// give. The exit status has no field because check derives it from err.
struct TextCase {
  const char *name, *source, *out, *err;
};

// Runs the cases in order in one folder, each overwriting the previous t.c. The expectations do
// not stop the loop, so one run can show several failing cases, told apart by name.
void check(const TextCase *cases, size_t n, const std::string &args = "-e") {
  testkit::TempDir d;
  for (size_t i = 0; i < n; i++) {
    const TextCase &c = cases[i];
    auto r = pp(d, c.source, args);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    // A case with no expected message must exit with 0, any other with 1. A case that expects a
    // message together with status 0 does not fit this table.
    EXPECT_EQ(r.status, c.err[0] ? 1 : 0) << c.name;
  }
}

TEST(ParserMacros, Expansion) {
  // Messages need not empty the output. A missing argument leaves the invocation and the rest of
  // its line as written, so X after f(1,,3) stays X, and f(2) for a macro without parameters does
  // the same to the f() behind it. Surplus arguments are milder: f(1,2) z still gives [1] z. In
  // pasting, the tokens next to ## alone are joined: cat(1 2,3 4) joins 2 and 3 and gives 1 23 4.
  static const TextCase cases[] = {
      {"body continues the invocation", "#define f(x) x\n#define g f\ng(1)\n", "1\n", ""},
      {"mutual recursion stops", "#define A B\n#define B A\nA B\n", "A B\n", ""},
      {"self reference", "#define x (4 + x)\nx\n", "(4 + x)\n", ""},
      {"blank before the parenthesis", "#define o (a) a+1\no(2)\n", "(a) a+1(2)\n", ""},
      {"name at a line end, parenthesis on the next", "#define f(x) <x>\nf\n(1) f\n2;\n", "<1> f\n2;\n", ""},
      {"invocation over several lines", "#define f(x,y) x+y\nf(1,\n 2) z\n", "1+2 z\n", ""},
      {"function-like name without parentheses", "#define f(x) x\nint f;\n", "int f;\n", ""},
      // A name made inside a nested expansion takes the parenthesis after
      // the outer invocation; the outer macro may run again inside it.
      {"name made by a nested expansion, parenthesis after the invocation",
       "#define CAT2(a, b) a##b\n#define CAT(a, b) CAT2(a, b)\n#define AB(x) CAT(x, y)\nCAT(A, B)(x) CAT(A, B) (1)\n",
       "xy 1y\n", ""},
      {"nested arguments are expanded first", "#define f(x) [x]\n#define one 1\nf(f(one))\n", "[[1]]\n", ""},
      {"stringizing keeps comments and escapes strings",
       "#define s(x) #x\ns(  a  /* c */ \"b\\n\" 'q' )\n", "\"a  /* c */ \\\"b\\\\n\\\" 'q'\"\n", ""},
      {"stringizing an unbalanced quote", "#define s(x) #x\ns(\\)\n", "\"\\\"\n",
       "#error tpppc t.c:2 unbalanced \" in string constant\n"},
      {"pasting", "#define cat(a,b) a ## b\ncat(x,1) cat(1 2,3 4)\n", "x1 1 23 4\n", ""},
      {"pasting into two tokens", "#define cat(a,b) a##b\ncat(+,-)\n", "+-\n", ""},
      {"two slashes make a comment", "#define c / ## /\nx c y\n", "x // y\n", ""},
      {"pasting that makes no token", "#define c(a) / ## *\nc(1)\n", "/ *\n", "#error tpppc t.c:2 bad ## arguments in macro c\n"},
      {"missing argument stops the line", "#define f(a,b,c) a\n#define X x\nf(1,,3) X\n", "f(1,,3) X\n",
       "#error tpppc t.c:3 missing argument for macro f\n"},
      {"empty parentheses for a parameter", "#define f(a) a\nf()\n", "f()\n", "#error tpppc t.c:2 missing argument for macro f\n"},
      {"arguments for a macro without parameters", "#define f() 1\nf() f(2) f()\n", "1 f(2) f()\n",
       "#error tpppc t.c:2 too many arguments for macro f\n"},
      {"surplus arguments are dropped", "#define f(a) [a]\nf(1,2) z\n", "[1] z\n",
       "#error tpppc t.c:2 too many arguments for macro f\n"},
      {"invocation open at the end of the input", "#define f(a) a\nf(1\n", "f(1\n", "#error tpppc t.c:2 bad invocation of macro f\n"},
      {"bad # and ## in a body", "#define h # 1\n#define p(a) ## a\n#define q(a) a ##\nh p(1) q(2)\n", "# 1 1 2\n",
       "#error tpppc t.c:4 bad # argument in macro h\n#error tpppc t.c:4 missing ## argument in macro p\n"
       "#error tpppc t.c:4 missing ## argument in macro q\n"},
      {"defined outside #if", "#define D\ndefined D defined(E) defined\n", "1 0 0\n", "#error tpppc t.c:2 bad defined syntax\n"},
      {"backslash-hash makes a directive", "#define mk \\#define Z 5\nmk\nZ\n", "5\n", ""},
  };
  check(cases, std::size(cases));
}

TEST(ParserMacros, VariableArguments) {
  // An absent variable argument and an empty one are both accepted, so v(g) gives g() and v(h,)
  // gives h(). The dots must come last in the parameter list.
  static const TextCase cases[] = {
      {"arguments with their commas", "#define v(f, ...) f(__VA_ARGS__)\nv(g, 1, (2, 3))\n", "g(1, (2, 3))\n", ""},
      {"missing variable argument", "#define v(f, ...) f(__VA_ARGS__)\nv(g) v(h,)\n", "g() h()\n", ""},
      {"only the variable parameter", "#define w(...) [__VA_ARGS__]\nw()\n", "[]\n", ""},
      {"pasted with an empty argument", "#define p(a, ...) a ## __VA_ARGS__\np(x)\n", "x\n", ""},
      {"a parameter after the dots", "#define b(..., a) a\n", "", "#error tpppc t.c:1 bad macro ... usage\n"},
  };
  // These cases need -c99, because the dots are refused without it.
  check(cases, std::size(cases), "-e -c99");
  testkit::TempDir d;
  // The same kind of definition without -c99: the dots are reported as a bad macro argument.
  auto r = pp(d, "#define v(...) __VA_ARGS__\n", "-e");
  EXPECT_EQ(r.err, "#error tpppc t.c:1 bad macro argument\n");
}

TEST(ParserMacros, DefinitionsAndRedefinitions) {
  // Two bodies are equal when their tokens match and white space stands in the same places,
  // whatever its amount: "1  +\t2" repeats "1 + 2", while "1 +2" differs from "1+2". After a
  // refused redefinition the first body stays in force. Parameter errors differ in effect: G(a b)
  // is not defined and G stays a plain name, but H(a,a) is defined despite its message, and H(1,2)
  // gives 1.
  static const TextCase cases[] = {
      {"same body, other amounts of white space", "#define A 1 + 2\n#define A 1  +\t2 /* c */\nA\n", "1 + 2\n", ""},
      {"white space added", "#define A 1+2\n#define A 1 +2\nA\n", "1+2\n", "#error tpppc t.c:2 can't redefine macro A\n"},
      {"other parameter names", "#define F(a) a\n#define F(b) b\nF(1)\n", "1\n", ""},
      {"object-like against function-like", "#define F(a) a\n#define F (a) a\n", "", "#error tpppc t.c:2 can't redefine macro F\n"},
      {"malformed redefinition", "#define F(a) a\n#define F(a,1) a\n",
       "", "#error tpppc t.c:2 bad macro argument\n#error tpppc t.c:2 can't redefine macro F\n"},
      {"parameter errors", "#define G(a b) 1\n#define H(a,a) a\nG H(1,2)\n", "G 1\n",
       "#error tpppc t.c:1 bad macro argument syntax\n#error tpppc t.c:2 redeclared parameter\n"},
      {"predefined names", "#define __LINE__ 1\n#define defined 1\n#undef __DATE__\n", "",
       "#error tpppc t.c:1 can't redefine macro __LINE__\n#error tpppc t.c:2 can't redefine macro defined\n"
       "#error tpppc t.c:3 can't undef macro __DATE__\n"},
      {"undefining", "#define A 1\n#undef A\n#undef B\nA\n", "A\n", ""},
      {"syntax", "#define\n#define 3 x\n#undef \"a\"\n", "",
       "#error tpppc t.c:1 bad #define syntax\n#error tpppc t.c:2 bad #define syntax\n#error tpppc t.c:3 bad #undef syntax\n"},
      {"a comment carries the definition on", "#define X 1 /* a\n b */ + 2\nX\n", "1 /* a\n b */ + 2\n", ""},
  };
  check(cases, std::size(cases));
}

TEST(ParserMacros, CommandLineDefinitions) {
  testkit::TempDir d;
  // The three forms of -d: a bare name is defined as 1, a name with "=" and nothing behind it is
  // empty, and a name with a value takes that text.
  auto r = pp(d, "X Y Z\n", "-e -d X -d Y= -d Z=3+4");
  EXPECT_EQ(r.out, "1 3+4\n");   // an empty expansion takes its name's blank along
  EXPECT_EQ(r.status, 0);
  // The first entry carries its own single quotes, since the shell would otherwise trip over the
  // parentheses.
  for (const char *bad : {"'X(a)=a'", "X-1"}) {
    r = pp(d, "X\n", std::string("-e -d ") + bad);
    EXPECT_EQ(r.err, "#error tpppc t.c:0 bad symbol definition\n") << bad;
    EXPECT_EQ(r.status, 1);
  }
  r = pp(d, "X\n", "-e -d X=1 -d X=2");
  EXPECT_EQ(r.err, "#error tpppc t.c:0 can't redefine macro X\n");
  // A comment left open in a value does not swallow the source.
  r = pp(d, "X y\n", "-e -d 'X=/*'");
  // The comment ends with the value, so X leaves nothing while the blank and y behind it survive.
  EXPECT_EQ(r.out, " y\n");
}

TEST(ParserMacros, PredefinedNames) {
  testkit::TempDir d;
  // The backslash joins two physical lines, and both uses of __LINE__ give 2, the number of the
  // last one. SOURCE_DATE_EPOCH replaces the clock, which makes the date and time fixed:
  // 1700000000 is 22:13:20 UTC on Nov 14 2023. The two blanks after "PPC" are the one before the
  // backslash and the one that starts the next line.
  auto r = pp(d, "__FILE__ __LINE__ __STDC__ __TRGT__ \\\n __LINE__ __DATE__ __TIME__\n", "-e", "SOURCE_DATE_EPOCH=1700000000");
  EXPECT_EQ(r.out, "\"t.c\" 2 1 \"PPC\"  2 \"Nov 14 2023\" \"22:13:20\"\n");
  r = pp(d, "__DATE__\n", "-e", "SOURCE_DATE_EPOCH=1699000000");
  // A day below 10 is padded with a blank, not a zero, so the text keeps its width.
  EXPECT_EQ(r.out, "\"Nov  3 2023\"\n");
  // __TOLM__ is a decimal sum to which options add bits. With no option it is 8; -f adds 2, -u
  // adds 4 and -rb adds 16, so the three together give 8 + 2 + 4 + 16 = 30. Options can share
  // bits: -p and -ck both add 512, the 384 of -nc contains the 256 of -cp, and -sa gives 424,
  // which is 8 plus the 32 of -ne and the 384 of -nc.
  struct Case {
    const char *options;
    const char *mask;
  } cases[] = {
      {"", "8"},         {"-f", "10"},      {"-u", "12"},  {"-rb", "24"},      {"-ne", "40"},
      {"-nc", "392"},    {"-cp", "264"},    {"-p", "520"}, {"-ck", "520"},     {"-sa", "424"},
      {"-f -u -rb", "30"},
  };
  for (const Case &c : cases) {
    r = pp(d, "__TOLM__\n", std::string("-e ") + c.options);
    EXPECT_EQ(r.out, std::string(c.mask) + "\n") << c.options;
  }
  // They are replaced in directives too, and "#line" moves them.
  r = pp(d, "#if __LINE__ == 1 && __STDC__\nyes\n#endif\n#line 10 \"a.c\"\n__LINE__ __FILE__\n#line 1\n__LINE__ __FILE__\n");
  EXPECT_EQ(r.out, "yes\n10 \"a.c\"\n1 \"a.c\"\n");
}

TEST(ParserDirectives, Errors) {
  static const TextCase cases[] = {
      {"null directive", "#\n# /* c */\nx\n", "x\n", ""},
      {"unknown and bad", "#foo bar\n# 12\n#\"s\"\n", "",
       "#error tpppc t.c:1 bad # directive: foo\n#error tpppc t.c:2 bad # syntax\n#error tpppc t.c:3 bad # syntax\n"},
      {"#error", "#error too  bad /* c */ x\n", "", "#error tpppc t.c:1 too  bad /* c */ x\n"},
      {"#line", "#line\n#line 1.5\n#line 0x10 x\n__LINE__\n", "16\n",
       "#error tpppc t.c:1 missing line number\n#error tpppc t.c:2 invalid line number\n"
       "#error tpppc t.c:15 string constant expected\n"},
      {"#include", "#include\n#include <a.h\n#include \"\"\n#include nofile\n#include \"nofile.h\"\n", "",
       "#error tpppc t.c:1 bad #include syntax\n#error tpppc t.c:2 missing '>' in #include\n"
       "#error tpppc t.c:3 missing file name in #include\n#error tpppc t.c:4 bad #include syntax\n"
       "#error tpppc t.c:5 can't open nofile.h\n"},
      {"conditionals out of place", "#else\n#endif\n#elif 1\n#if 1\n#else\n#elif 1\n#else\n#endif\n", "",
       "#error tpppc t.c:1 bad #else\n#error tpppc t.c:2 bad #endif\n#error tpppc t.c:3 bad #else\n"
       "#error tpppc t.c:6 bad #else\n#error tpppc t.c:7 bad #else\n"},
      {"bad conditions", "#if 1 +\n#elif 1\n#endif\n#if 1 2\n#endif\n#if\n#endif\n#if 0\n#elif )\n#endif\n#if 0\n#elif 2 3\n#endif\n", "",
       "#error tpppc t.c:1(6) missing expression\n#error tpppc t.c:1 bad #if expression\n"
       "#error tpppc t.c:4 incomplete #if expression\n"
       "#error tpppc t.c:6 missing expression\n#error tpppc t.c:6 bad #if expression\n"
       "#error tpppc t.c:9 missing expression\n#error tpppc t.c:9 bad #elif expression\n"
       "#error tpppc t.c:12 incomplete #elif expression\n"},
      {"#ifdef without a name", "#ifdef 3\n#endif\n#ifndef\n#endif\n", "",
       "#error tpppc t.c:1 bad #ifdef syntax\n#error tpppc t.c:3 bad #ifndef syntax\n"},
      {"assembly blocks", "#asm\n#asm\n#endasm\n#endasm\n", "",
       "#error tpppc t.c:2 bad #asm directive\n#error tpppc t.c:4 bad #endasm directive\n"},
      {"an open conditional at its latest directive", "#if 1\n#if 0\n#else\nx\n", "x\n",
       "#error tpppc t.c:3 missing #endif directive\n"},
      {"nothing reported in skipped groups", "#if 0\n#foo\n# 1\n#error no\n#include <x\n#define 1\n\"open\n#if 1 +\n#endif\n#endif\n", "", ""},
  };
  check(cases, std::size(cases));
}

TEST(ParserDirectives, Conditionals) {
  // The case "arithmetic of the target" joins claims that must all be false, so empty output means
  // each one holds: 0xFFFFFFFF + 1 wraps to 0, 7 / -2 is -3, and the 1/0 in the branch not chosen
  // raises no message. The sizes are the target's, not the host's: a plain pointer has 2 bytes and
  // a @far one 4. '\377' < 0 shows that character constants are signed.
  static const TextCase cases[] = {
      {"branches", "#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif\n#ifdef __FILE__\ne\n#endif\n#ifndef X\nf\n#endif\n",
       "b\ne\nf\n", ""},
      {"nested in a skipped group", "#if 0\n#if 1\na\n#else\nb\n#endif\n#else\nc\n#endif\n", "c\n", ""},
      {"undefined names are 0", "#if UNDEF == 0 && !defined(UNDEF) && !defined UNDEF\nyes\n#endif\n", "yes\n", ""},
      {"sizeof of arithmetic types",
       "#if sizeof(int) == 4 && sizeof (long long) == 4 && sizeof(unsigned char) == 1 && sizeof(short) == 2 && sizeof(double) == 8\n"
       "yes\n#endif\n#if sizeof(char *) == 2 && sizeof(char * @far) == 4\nptr\n#endif\n",
       "yes\nptr\n", ""},
      {"arithmetic of the target",
       "#if 0xFFFFFFFF + 1 != 0 || 7 / -2 != -3 || (2 ? 3 : 1/0) != 3 || 0x80000000 < 0 || -2147483648 > 0\n"
       "no\n#endif\n",
       "", ""},
      // The dialect compares a negative constant below every unsigned one.
      {"mixed signs", "#if -1 < 0u && 0xFFFFFFFF > 0\nyes\n#endif\n", "yes\n", ""},
      // Any message makes the condition false.
      {"constants as the lexer takes them", "#if 0b101 == 5\nyes\n#endif\n#if 4294967296 == 0\nno\n#endif\n#if 1.0\n#endif\n",
       "yes\n",
       "#error tpppc t.c:4(4+10) integer constant too large\n#error tpppc t.c:4 bad #if expression\n"
       "#error tpppc t.c:7(4+3) invalid constant expression\n#error tpppc t.c:7 bad #if expression\n"},
      {"character constants", "#if 'A' == 65 && '\\377' < 0 && '\\n' == 10\nyes\n#endif\n", "yes\n", ""},
      {"division by zero", "#if 1 / 0\n#endif\n", "",
       "#error tpppc t.c:1(6) zero divide\n#error tpppc t.c:1(8) invalid constant expression\n"
       "#error tpppc t.c:1 bad #if expression\n"},
      {"incomplete", "#if 1 2\n#endif\n", "", "#error tpppc t.c:1 incomplete #if expression\n"},
      {"a comment carries the condition on", "#if 1 /* a\n b */ && 2\nyes\n#endif\n", "yes\n", ""},
      {"a second word is accepted", "#ifdef __LINE__ junk\nyes\n#else junk\n#endif junk\n", "yes\n", ""},
  };
  check(cases, std::size(cases));

  // The same ground under -sa, where the results differ: -1 < 0u is now false because -1 is
  // compared as unsigned, and sizeof in a condition is an ordinary name. An extra word is
  // reported, but the directive still works, otherwise the #else and #endif would bring messages
  // of their own.
  static const TextCase strict[] = {
      {"sizeof is a name", "#if sizeof(int) == 4\n#endif\n", "",
       "#error tpppc t.c:1(10) invalid function type\n#error tpppc t.c:1(19) invalid constant expression\n"
       "#error tpppc t.c:1 bad #if expression\n"},
      {"mixed signs", "#if -1 < 0u\nyes\n#endif\n", "", ""},
      {"words after a name", "#ifdef X Y\n#else Y\n#endif Y\n#undef X Y\n", "",
       "#error tpppc t.c:1 unexpected token\n#error tpppc t.c:2 unexpected token\n"
       "#error tpppc t.c:3 unexpected token\n#error tpppc t.c:4 unexpected token\n"},
  };
  check(strict, std::size(strict), "-e -sa");

  // A conditional opened in a header may be closed by the source.
  testkit::TempDir d;
  // Written once and used by both runs below, since pp replaces t.c alone.
  testkit::writefile(d.file("h.h"), "#if 1\n");
  auto r = pp(d, "#include \"h.h\"\nin\n#endif\nafter\n");
  EXPECT_EQ(r.out, "in\nafter\n");
  EXPECT_EQ(r.status, 0);
  // With nothing to close it, the conditional is reported where it was opened, in the header,
  // although the input ended in t.c.
  r = pp(d, "#include \"h.h\"\n");
  EXPECT_EQ(r.err, "#error tpppc h.h:1 missing #endif directive\n");
}

TEST(ParserOutput, LineSynchronisation) {
  testkit::TempDir d;
  testkit::writefile(d.file("h.h"), "int h; /* c */\n");
  const char *src =
      "/* head */ int a;\n"
      "#if 0\n"
      "skipped\n"
      "#endif\n"
      "int b;\t// tail\n"
      "#include \"h.h\"\n"
      "int c /* x */ ;\n"
      "\n"
      "int d;\n";
  auto r = pp(d, src, "-e -cr");
  EXPECT_EQ(r.out,
            "#line 1 \"t.c\"\n int a;\n"
            "#line 5 \"t.c\"\nint b;\n"
            "#line 1 \"h.h\"\nint h;\n"
            "#line 7 \"t.c\"\nint c ;\n\nint d;\n");
  // Without -cr the text stays as written, comments and all.
  r = pp(d, src, "-e");
  EXPECT_EQ(r.out, "/* head */ int a;\nint b;\t// tail\nint h; /* c */\nint c /* x */ ;\n\nint d;\n");

  // An invocation joins lines: the next "#line" follows the joined line and
  // never lands inside it.
  r = pp(d, "#define m(a) [a]\nx;\ny m\n(1) z;\nw;\n", "-e -cr");
  EXPECT_EQ(r.out, "#line 2 \"t.c\"\nx;\ny [1] z;\n#line 5 \"t.c\"\nw;\n");

  // "#line" names a file: its text is written doubled back where needed.
  r = pp(d, "#line 7 \"a\\\\b.c\"\nx\n", "-e -cr");
  EXPECT_EQ(r.out, "#line 7 \"a\\\\b.c\"\nx\n");
}

TEST(ParserOutput, PragmasAndAssemblyBlocks) {
  testkit::TempDir d;
  // Covers both spellings of an assembly block, a macro defined inside one, and a last block that
  // the source leaves open.
  const char *src =
      "#pragma section data \".x\"\n"
      "#pragma asm\n"
      " mr r3,r4 ; copy\n"
      "#define R r5\n"
      " li R,1\n"
      "#pragma endasm\n"
      "int x;\n"
      "#asm\n"
      " nop\n";
  auto r = pp(d, src, "-e -cr");
  EXPECT_EQ(r.out,
            "#line 1 \"t.c\"\n#pragma section data \".x\"\n"
            "#asm\n#line 3 \"t.c\"\n mr r3,r4\n"
            "#line 5 \"t.c\"\n li R,1\n"
            "#endasm\n#line 7 \"t.c\"\nint x;\n"
            "#asm\n#line 9 \"t.c\"\n nop\n#endasm\n");
  EXPECT_EQ(r.status, 0);
  // -ad turns on macro replacement inside assembly, so R becomes r5. Without -cr the assembly
  // comment stays.
  r = pp(d, src, "-e -ad");
  EXPECT_NE(r.out.find(" li r5,1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" mr r3,r4 ; copy\n"), std::string::npos) << r.out;
}

TEST(ParserOutput, LongLinesAreBroken) {
  testkit::TempDir d;
  // 600 tokens of 4 characters each (the first of 3): one break, before
  // the first token written once the line has passed column 2048.
  auto r = pp(d, "#define T abc\n#define F T T T T T T T T T T\n#define H F F F F F F F F F F\n"
                 "H H H H H H\n");
  std::vector<size_t> lengths;
  size_t from = 0;
  // Collects the length of every line that ends in a newline; text after the last newline would
  // not be counted.
  for (size_t nl; (nl = r.out.find('\n', from)) != std::string::npos; from = nl + 1) lengths.push_back(nl - from);
  ASSERT_EQ(lengths.size(), 2u) << r.out;
  // After 512 tokens the column is 3 + 511 * 4 = 2047, still within 2048; token 513 brings it to
  // 2051, and the break comes before token 514.
  EXPECT_EQ(lengths[0], 3u + 512u * 4u);
  // 600 tokens take 600 * 4 - 1 = 2399 characters. The break and the final newline add one each,
  // giving 2401, so the break is inserted and does not replace a blank.
  EXPECT_EQ(r.out.size(), 600u * 4u + 1u);
}

TEST(ParserOutput, MakeDependencies) {
  testkit::TempDir d;
  std::filesystem::create_directories(d.file("inc"));
  std::filesystem::create_directories(d.file("sp ace"));
  testkit::writefile(d.file("inc/one.h"), "#include \"two.h\"\n");
  testkit::writefile(d.file("inc/two.h"), "int two;\n");
  testkit::writefile(d.file("sp ace/s.h"), "int s;\n");
  testkit::writefile(d.file("forced.h"), "int f;\n");
  // two.h is reached both through one.h and directly, and one.h is named twice, to show that a
  // file is listed once, at the place where it was first read.
  const char *src = "#include \"one.h\"\n#include <two.h>\n#include \"sp ace/s.h\"\n#include \"one.h\"\n";
  auto r = pp(d, src, "-md -i inc -o obj");
  // A name with a blank is put in quotes. Headers found through -i carry the folder they were
  // found in.
  EXPECT_EQ(r.out, "obj: t.c inc/one.h inc/two.h \"sp ace/s.h\"\n");
  EXPECT_EQ(r.status, 0);
  // Without -o the target is the object the source makes.
  r = pp(d, src, "-md -i inc");
  EXPECT_EQ(r.out, "t.o: t.c inc/one.h inc/two.h \"sp ace/s.h\"\n");
  // Folded before a name that would pass column 78; -xp keeps base names.
  std::string target(60, 'o');
  // The 60-character target plus ": t.c" and " forced.h" makes 74 columns. " one.h" would bring it
  // to 80, past 78, so the fold comes before it. The -h header is listed ahead of the others
  // because it is read before the source's own includes.
  r = pp(d, src, "-md -xp -i inc -h forced.h -o " + target);
  EXPECT_EQ(r.out, target + ": t.c forced.h \\\n one.h two.h s.h\n");
  // Nothing but the dependency line, even when -o names a file.
  EXPECT_FALSE(testkit::exists(d.file(target)));
}

TEST(ParserDirectives, PragmaMessageWhenCompiling) {
  // Only when compiling: with -e the pragma is part of the text.
  testkit::TempDir d;
  // The shell's printf turns \n into line ends, which builds m.c without going through pp; pp
  // would add -e by default.
  auto r = run("cd " + quote(d.path()) + " && printf '#define W world\\n#pragma message hello  W\\n' > m.c && " +
               tpppc() + " -o m.tq m.c");
  EXPECT_EQ(r.status, 0);
  // The text goes to standard error with W replaced and both blanks kept. It is no error, so the
  // status above stays 0.
  EXPECT_EQ(r.err, "#message hello  world\n");
}

// The directives' effects on the parser's own state, through processline.
class ParserProcess : public ParserTest {
 protected:
  // Every line of a file through processline: the tokens passed on.
  std::string lines(const std::string &text) {
    // A test may call lines several times in one run, so the end-of-input state is cleared before
    // the next file is opened. Macros and options of the run are not reset here.
    parserun().lines.endofinput = 0;
    EXPECT_EQ(openinput(put("t.c", text).c_str(), 0), 1);
    std::string s;
    // Works on logical lines until readlogical returns null at the end of the input.
    while (const char *line = readlogical(0)) {
      PpToken *list = processline(scanline(line));
      for (PpToken *t = list; t; t = t->next) {
        // A token is written as its text, a slash and its code. The token that ends a line has no
        // text, so it shows as a bare "/23", or "/31" inside an assembly block.
        s.append(t->text, t->len);
        s += "/" + std::to_string(t->code);
        // The top bit of column is a flag and not part of the position; "!" makes it visible in
        // the expected strings.
        if (t->column & 0x8000) s += "!";
        s += ' ';
      }
      // The list belongs to this loop once processline returns it. Its text has been copied into s
      // by now, so it can be released before the next line is read.
      freetokens(list);
    }
    return s;
  }
};

TEST_F(ParserProcess, PragmasWhenCompiling) {
  // Directives pass no tokens on, so the result is empty and their effect shows in the messages
  // and in parserun().
  EXPECT_EQ(lines("#define W world\n#pragma message hello  W /* c */ \"s\"\n#pragma unroll 4\n"), "");
  EXPECT_EQ(messages(), "#message hello  world /* c */ \"s\"\n");
  EXPECT_EQ(parserun().unrollcount, 4);
  lines("#pragma unroll 1.5\n#pragma other\n#pragma 3\n");
  EXPECT_EQ(messages(), "#error tpppc " + dir.file("t.c") + ":1 bad #pragma unroll directive\n");
  EXPECT_EQ(parserun().unrollcount, 4);
  lines("#pragma unroll\n");
  EXPECT_EQ(parserun().unrollcount, 0);
}

TEST_F(ParserProcess, AssemblyLinesAreMarked) {
  // Inside the block every token has code 31, also the line ends, and X is not replaced. The "!"
  // stands on the first token of the block and not on b, which begins the second line. After
  // #endasm, X is replaced again and 1 has its usual code 19.
  EXPECT_EQ(lines("#define X 1\n#asm\n a X\n b\n#endasm\nX\n"),
            "a/31! X/31 /31 b/31 /31 1/19 /23 ");
  // With ad set, X is replaced inside the block as well, and the resulting 1 takes the assembly
  // code 31 instead of 19.
  parserun().opts.ad = 1;
  EXPECT_EQ(lines("#define X 1\n#pragma asm\n a X\n#pragma endasm\n"), "a/31! 1/31 /31 ");
}

TEST_F(ParserProcess, LineOverrideOfOne) {
  lines("a\n#line 1\nb\n");
  EXPECT_EQ(current_line(), 1);
}

}  // namespace
