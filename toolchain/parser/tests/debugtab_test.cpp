// Debug tables and the analyser file: tpppc on small units, read back with
// irdump; one program through the whole chain into the debugger's model.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "unitrun.h"

namespace {

// Compiles a.c beside the other files given.
UnitRun compilefiles(const std::vector<std::pair<std::string, std::string>> &files, const std::string &args,
                     const std::string &out = "-o a.ir") {
  testkit::TempDir d;
  for (const auto &f : files) testkit::writefile(d.file(f.first), f.second);
  auto r = testkit::run("cd " + testkit::quote(d.path()) + " && unset TQPPC; " + testkit::bindir() + "/tpppc " + args +
                        " " + out + " a.c");
  UnitRun u{r.status, r.err, ""};
  if (testkit::exists(d.file("a.ir"))) u.records = testkit::run(testkit::tooldir() + "/irdump " + testkit::quote(d.file("a.ir"))).out;
  return u;
}

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
  return n;
}

bool has(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

// The whole of a small unit's tables: the file table, the function record
// with its locals part and both cross-reference lists, and the file scope.
TEST(DebugTables, FunctionRecordAndFileScope) {
  UnitRun r = compileunit("int x; int f(void){return x;}\n", "-x");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string head =
      "IR_DBGFILE zero=0 name=#0:00\"a.c\"\n"
      "IR_DEFLABEL zero=0 name=#3\n"          // P
      "IR_ADDR32 name=#7 offset=0\n"          // N
      "IR_ADDR32 name=#5 offset=0\n"          // Q
      "IR_DEFLABEL zero=0 name=#7\n"
      "IR_BYTES bytes=3:\"a.c\"\n"
      "IR_INT size=1 value=140\n"
      "IR_DEFLABEL zero=0 name=#9\n"          // f's name entry
      "IR_BYTES bytes=1:\"f\"\n"
      "IR_INT size=1 value=6\n"
      "IR_DEFLABEL zero=0 name=#11\n"         // the result's type block: f's modifier word
      "IR_INT size=4 value=2048\n"
      "IR_DBGFUNC zero=0 name=#0:00\"a.c~f\"\n"
      "IR_DEFLABEL zero=0 name=#5\n"
      "IR_ADDR32 name=#13 offset=0\n"         // next record
      "IR_ADDR32 name=#3 offset=0\n"
      "IR_ADDR32 name=#9 offset=0\n"
      "IR_INT size=4 value=1\n"
      "IR_INT size=4 value=1\n"
      "IR_INT size=4 value=402653312\n"       // 0x18000080: function returning int
      "IR_ADDR32 name=#11 offset=0\n"
      "IR_ADDR32 name=#0 offset=0\n"          // no locals
      "IR_ADDR32 name=#15 offset=0\n"
      "IR_DEFLABEL zero=0 name=#15\n"
      "IR_INT size=4 value=0\n"               // nothing called
      "IR_DSTRING text=1:\"x\"\n"
      "IR_INT size=4 value=1\n"
      "IR_FILE name=#0:00\"a.c\"\n";
  EXPECT_EQ(r.records.find(head), 0u) << r.records;
  std::string tail =
      "IR_ENDFUNC\n"
      "IR_DEFLABEL zero=0 name=#13\n"
      "IR_ADDR32 name=#0 offset=0\n"
      "IR_ADDR32 name=#3 offset=0\n"
      "IR_ADDR32 name=#0 offset=0\n"
      "IR_INT size=4 value=1\n"
      "IR_INT size=4 value=1\n"               // the line count
      "IR_INT size=4 value=0\n"
      "IR_ADDR32 name=#0 offset=0\n"
      "IR_ADDR32 name=#17 offset=0\n"
      "IR_DEFLABEL zero=0 name=#19\n"
      "IR_BYTES bytes=1:\"x\"\n"
      "IR_INT size=1 value=6\n"
      "IR_DEFLABEL zero=0 name=#17\n"
      "IR_ADDR32 name=#19 offset=0\n"
      "IR_ADDR32 name=#0:81\"x\" offset=0\n"
      "IR_INT size=4 value=402653184\n"
      "IR_ADDR32 name=#0 offset=0\n"          // modifier word 0: no type block
      "IR_ADDR32 name=#0 offset=0\n"
      "IR_PUBLIC";
  EXPECT_TRUE(has(r.records, tail)) << r.records;
}

// Type blocks: the symbol's modifier word, then one word per derivation;
// the type word lies byte-reversed.
TEST(DebugTables, TypeBlocksAndTypeWords) {
  struct Case {
    const char *text, *block;
  } cases[] = {
      {"char *p;\n",
       "IR_BYTES bytes=1:\"p\"\nIR_INT size=1 value=6\nIR_DEFLABEL zero=0 name=#13\nIR_INT size=4 value=0\n"
       "IR_INT size=4 value=0\nIR_DEFLABEL zero=0 name=#9\nIR_ADDR32 name=#11 offset=0\nIR_ADDR32 name=#0:81\"p\" offset=0\n"
       "IR_INT size=4 value=134217792\nIR_ADDR32 name=#13 offset=0\n"},
      // Array of 3 pointers: 3 in bits 30-31, 1 in bits 28-29.
      {"int *v[3];\n", "IR_INT size=4 value=0\nIR_INT size=4 value=3\nIR_INT size=4 value=0\n"},
      {"int *v[3];\n", "IR_INT size=4 value=402653392\n"},   // 0xD0000018 reversed
      {"volatile int w;\n", "IR_INT size=1 value=6\nIR_DEFLABEL zero=0 name=#13\nIR_INT size=4 value=16384\n"},
  };
  for (const Case &c : cases) {
    UnitRun r = compileunit(c.text, "-x");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.records, c.block)) << c.text << r.records;
  }
  std::string deep = "int ";
  for (int i = 0; i < 13; i++) deep += "*";
  UnitRun r = compileunit(deep + "q;\n", "-x");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "type too complex for debug")) << r.err;
}

// Aggregate descriptors once per file's tables; untagged unions; what is
// left out: unused statics (unless -ku), never-read aliases under -xu.
TEST(DebugTables, AggregatesAndWhatIsLeftOut) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"s.h", "struct s { int m; char *q; };\nstruct s c;\n"},
      {"a.c", "#include \"s.h\"\nstruct s a, b;\nstatic union { int i; char k; } u;\n"
              "int io @ 0x100;\nint g(void){ int never; return a.m; }\n"}};
  UnitRun r = compilefiles(files, "-x");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string tag = "IR_BYTES bytes=1:\"s\"\nIR_INT size=1 value=10\n";
  EXPECT_EQ(count(r.records, tag), 2u) << r.records;   // once in s.h's tables, once in a.c's
  EXPECT_EQ(count(r.records, "IR_BYTES bytes=1:\"m\"\nIR_INT size=1 value=9\n"), 2u);
  EXPECT_EQ(count(r.records, "IR_DBGFILE"), 2u);
  EXPECT_FALSE(has(r.records, "value=11\n")) << "unused static union described";
  EXPECT_FALSE(has(r.records, "\"never\"")) << "auto never placed described";
  EXPECT_TRUE(has(r.records, "IR_BYTES bytes=2:\"io\"\nIR_INT size=1 value=8\n"));
  // The descriptor ends with a zero name address and the size.
  EXPECT_TRUE(has(r.records, "IR_ADDR32 name=#0 offset=0\nIR_INT size=4 value=8\n"));

  r = compilefiles(files, "-x -ku -xu");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.records, "IR_BYTES bytes=0:\"\"\nIR_INT size=1 value=11\n")) << r.records;
  EXPECT_FALSE(has(r.records, "bytes=2:\"io\"")) << r.records;
}

// -xx adds typedefs, goto labels and the macros used; -xd gives files
// tables but functions no entries.
TEST(DebugTables, ExtendedAndDataOnly) {
  const char *text =
      "#define ONE 1 + 0\n#define NONE\ntypedef int T;\nT t;\n"
      "int f(int n){ if (n) goto out; return ONE; out: return 2; }\n";
  UnitRun r = compileunit(text, "-xx");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.records, "IR_BYTES bytes=1:\"T\"\nIR_INT size=1 value=17\n")) << r.records;
  EXPECT_TRUE(has(r.records, "IR_BYTES bytes=3:\"out\"\nIR_INT size=1 value=18\n"));
  // Pass 1 of the label: its statement's label, which is then a second-kind label.
  size_t at = r.records.find("IR_INT size=4 value=1476395008\nIR_INT size=4 value=0\n");
  ASSERT_NE(at, std::string::npos) << r.records;
  size_t start = r.records.rfind("IR_ADDR32 name=#", at);
  std::string label = r.records.substr(start + 16, r.records.find(' ', start + 16) - start - 16);
  EXPECT_TRUE(has(r.records, "IR_LABEL2 label=" + label + " ")) << label;
  EXPECT_TRUE(has(r.records, "IR_DSTRING text=4:\"#ONE\"\nIR_BYTES bytes=1:\"1\"\n"));
  EXPECT_FALSE(has(r.records, "#NONE")) << "an unused macro is listed";

  r = compileunit("int x;\nint f(void){ return x; }\n", "-xd");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count(r.records, "IR_DBGFILE"), 1u);
  EXPECT_FALSE(has(r.records, "IR_DBGFUNC"));
  // Opened at the end of the file, after the function.
  EXPECT_LT(r.records.find("IR_ENDFUNC"), r.records.find("IR_DBGFILE"));
}

// Locals follow their storage: frame offsets as magnitudes.
TEST(DebugTables, LocalsAndArguments) {
  UnitRun r = compileunit("int g(int);\nint f(int a, char c){ int k; k = g(a) + c; return k; }\n", "-x -a6 -ns -sr");
  ASSERT_EQ(r.status, 0) << r.err;
  // k at -4 (auto, kind 3); a and c arrived in registers (kind 7).
  EXPECT_TRUE(has(r.records, "IR_BYTES bytes=1:\"k\"\nIR_INT size=1 value=3\n")) << r.records;
  EXPECT_TRUE(has(r.records, "IR_BYTES bytes=1:\"a\"\nIR_INT size=1 value=7\n"));
  EXPECT_TRUE(has(r.records, "IR_INT size=4 value=4\nIR_INT size=4 value=402653184\n"));
  // g is called (first list), nothing else at file level is referred to.
  EXPECT_TRUE(has(r.records, "IR_DSTRING text=1:\"g\"\nIR_INT size=4 value=1\nIR_INT size=4 value=0\n"));
}

// The analyser file: its header, declaration lines, counts in front, no code.
TEST(AnalyserFile, TablesWithoutCode) {
  const char *text = "#asm\n nop\n#endasm\nint x;\nint f(void){\n  return x;\n}\n";
  UnitRun r = compilefiles({{"a.c", text}}, "-an");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.records.find("AnalyserHeader kind=0xca tag=0x13\n"), 0u) << r.records;
  for (const char *absent : {"IR_FUNC ", "IR_FUNCLINES", "IR_RETURN", "IR_PUBLIC", "IR_OBJECT", "IR_ENDFUNC"})
    EXPECT_FALSE(has(r.records, absent)) << absent << r.records;
  EXPECT_TRUE(has(r.records, "IR_ASM text=")) << r.records;
  // x declared on line 4; the list of referred objects starts with its count.
  EXPECT_TRUE(has(r.records, "IR_BYTES bytes=1:\"x\"\nIR_INT size=1 value=6\nIR_INT size=4 value=4\n")) << r.records;
  EXPECT_TRUE(has(r.records, "IR_INT size=4 value=0\nIR_INT size=4 value=1\nIR_DSTRING text=1:\"x\"\nIR_DEFLABEL"));
  // The function's own name entry has no line.
  EXPECT_TRUE(has(r.records, "IR_BYTES bytes=1:\"f\"\nIR_INT size=1 value=6\nIR_DEFLABEL"));
  EXPECT_FALSE(has(r.records, "IR_INT size=4 value=2048\nIR_INT size=4 value=402653312\n"));

  r = compileunit(text, "-asp");
  ASSERT_EQ(r.status, 0) << r.err;
  // -asp: f's modifier word in front of its type word (function returning int).
  EXPECT_TRUE(has(r.records, "IR_INT size=4 value=2048\nIR_INT size=4 value=402653312\n")) << r.records;

  // The counts need a repositionable output: a pipe fails the run.
  testkit::TempDir d;
  testkit::writefile(d.file("a.c"), text);
  auto p = testkit::run("cd " + testkit::quote(d.path()) + " && (" + testkit::bindir() +
                        "/tpppc -an -o /dev/stdout a.c; echo \"exit $?\" >&2) | cat >/dev/null");
  EXPECT_TRUE(has(p.err, "exit 1")) << p.err;
  EXPECT_TRUE(has(p.err, "can't write")) << p.err;
}

// The tables through generator, optimizer, assembler and linker, read by
// the debugger's model.
TEST(DebugTables, ReadByTheDebuggersModel) {
  for (const char *t : {"tqppc", "tgppc", "toppc", "tappc", "tlppc"})
    if (!testkit::exists(testkit::bindir() + "/" + t)) GTEST_SKIP() << t << " is not built";
  if (!testkit::exists(testkit::tooldir() + "/isaprobe")) GTEST_SKIP() << "isaprobe is not built";
  testkit::TempDir d;
  testkit::writefile(d.file("m.c"), "struct s { int m; char *q; };\nstruct s a;\nchar *p;\n"
                                    "int f(int n) { int k; k = n + a.m; return k; }\n");
  std::string cd = "cd " + testkit::quote(d.path()) + " && unset TQPPC; ";
  auto r = testkit::run(cd + testkit::bindir() + "/tqppc -p-x -p-a6 -p-ns -a-x m.c && " + testkit::bindir() +
                        "/tlppc -o m.lnk -b .text=0x1000 -booke m.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = testkit::run(cd + testkit::tooldir() + "/isaprobe model m.lnk");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "file m.c kind 8c lines 1-4\n  function f file m.c lines 4-4")) << r.out;
  EXPECT_TRUE(has(r.out, "variable k class 3 scope f size 4 type 00000018\n")) << r.out;
  EXPECT_TRUE(has(r.out, "variable p class 6 scope (file) size 4 type 40000008\n")) << r.out;
  EXPECT_TRUE(has(r.out, "variable a class 6 scope (file) size 8 type 00000048\n")) << r.out;
}

}  // namespace
