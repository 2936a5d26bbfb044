// Programs built for debugging as docs/toolchain.md builds them
// (tqppc +debug -p-ns -p-sr), with the optimizer and without it (-no),
// loaded and run in tev: every value the debugger shows is the program's
// own. Return and parameter types of every form the tables describe, a
// parameter whose register a later call reuses, and a variable whose store
// an optimizer without -x would have removed.
#include <gtest/gtest.h>

#include <string>

#include "progbuild.h"
#include "testkit.h"

namespace {

using testkit::quote;
using testkit::RunResult;
using testkit::TempDir;

RunResult in(const TempDir &d, const std::string &cmd) { return testkit::run("cd " + quote(d.path()) + " && " + cmd); }

const char *const kOptimizer[] = {"", "-no "};

// Builds c.c as the guide does (with extra driver options) and runs the
// command file in tev; the session's output, or a failure.
std::string debug(const TempDir &d, const std::string &source, const std::string &cmds, const char *opts,
                  int status = 0) {
  std::string bin = testkit::bindir() + "/";
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("c.c"), source);
  testkit::writefile(d.file("c.cmd"), cmds + "quit\n");
  RunResult r = testkit::clink(d.path(), std::string("+debug -p-ns -p-sr ") + opts, "c.c", "-x", "c.out",
                                "-b .sconst=0x7000 -b .data=0x10000");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  r = in(d, bin + "tev -c -i c.cmd c.out");
  EXPECT_EQ(r.status, status) << r.out << r.err;
  return r.out + r.err;
}

// Runs the commands on src built with the optimizer and without it; check
// gets each session's output and the build's name.
template <typename F>
void bothbuilds(const std::string &src, const std::string &cmds, F check, int status = 0) {
  for (const char *opt : kOptimizer) {
    TempDir d;
    check(debug(d, src, cmds, opt, status), std::string(*opt ? "without the optimizer" : "optimized"));
  }
}

void expectlines(const std::string &out, std::initializer_list<std::string> lines, const std::string &what) {
  for (const std::string &line : lines)
    EXPECT_NE(out.find(line + "\n"), std::string::npos) << what << ": missing \"" << line << "\" in\n" << out;
}

// A function of each return type sits in the file beside one that takes
// the type as its parameter; the file's debug information loads (the entry
// point is set) and the parameter shows the value it was given.
TEST(DebugBuild, ReturnAndParameterTypesLoadAndShowTheirValues) {
  const std::string common =
      "struct s { int p; };\n"
      "union u { int i; };\n"
      "enum e { RED, GREEN, BLUE };\n"
      "typedef struct s S;\n"
      "struct s g = { 42 };\n"
      "struct s *gp = &g;\n"
      "union u gu = { 7 };\n"
      "enum e ge = BLUE;\n"
      "struct s *arr[2] = { &g, 0 };\n"
      "struct s *get(void) { return &g; }\n";
  struct Case {
    const char *what, *function, *param, *arg, *body, *decl, *show, *value;
  } cases[] = {
      {"pointer to struct", "struct s *ret(void) { return &g; }", "struct s *a", "ret()", "a->p",
       "extern struct s *ret()", "*a", "{p=42}"},
      {"pointer to pointer to struct", "struct s **ret(void) { return &gp; }", "struct s **a", "ret()", "(*a)->p",
       "extern struct s **ret()", "**a", "{p=42}"},
      {"typedef'd struct pointer", "S *ret(void) { return &g; }", "S *a", "ret()", "a->p", "extern struct s *ret()",
       "*a", "{p=42}"},
      {"union pointer", "union u *ret(void) { return &gu; }", "union u *a", "ret()", "a->i", "extern union u *ret()",
       "*a", "{i=7}"},
      {"enum pointer", "enum e *ret(void) { return &ge; }", "enum e *a", "ret()", "*a", "extern enum e *ret()",
       "*a", "    *a = BLUE"},
      {"array of struct pointers", "struct s **ret(void) { return arr; }", "struct s *a[2]", "ret()", "a[0]->p",
       "extern struct s **ret()", "*a[0]", "{p=42}"},
      {"function pointer returning a struct pointer", "struct s *(*ret(void))(void) { return get; }",
       "struct s *(*a)(void)", "ret()", "a()->p", "extern struct s *(*)() ret()", "a", "    a = (get)"},
      {"static function", "static struct s *ret(struct s *q) { return q; }", "struct s *a", "ret(&g)", "a->p",
       "static struct s *ret(q)", "a->p", "    a->p = 42"},
  };
  for (const Case &c : cases)
    for (const char *opt : kOptimizer) {
      TempDir d;
      std::string src = common + c.function + "\nint use(" + c.param + ") { return " + c.body +
                        "; }\nint main(void) { return use(" + c.arg + "); }\n";
      std::string what = std::string(c.what) + (*opt ? " without the optimizer" : "");
      std::string out = debug(d, src, std::string("funcs /v c.c\nb use\ngo\nx ") + c.show + "\n", opt);
      EXPECT_EQ(out.find("Malformed"), std::string::npos) << what << "\n" << out;
      expectlines(out, {"entry point at 0x00001000", c.value}, what);
      EXPECT_NE(out.find(std::string("\n (on)   ") + c.decl + " at 0x"), std::string::npos) << what << "\n" << out;
    }
}

// A file table whose function chain points outside the section: the
// tables are refused with the record and offset that were wrong, and the
// program still loads, starts at its entry point and runs to its result.
TEST(DebugBuild, DamagedTablesAreRefusedByRecordAndTheProgramStillRuns) {
  TempDir d;
  std::string out = debug(d,
                          "struct s { int p; };\nstruct s g = { 42 };\nint "
                          "main(void) { return g.p; }\n",
                          "", "");
  RunResult r = in(d, testkit::tooldir() + "/odump c.out");
  ASSERT_EQ(r.status, 0) << r.err;
  // The section's data offset and the address of c.c's file table in it.
  size_t sec = r.out.find(" .debug= ");
  size_t rec = r.out.find("kind=40 section=2 \"c.c\"");
  ASSERT_TRUE(sec != std::string::npos && rec != std::string::npos) << r.out;
  unsigned long data = strtoul(r.out.c_str() + r.out.find("data=", sec) + 5, nullptr, 10);
  unsigned long table = strtoul(r.out.c_str() + r.out.rfind("debug ", rec) + 6, nullptr, 16);
  std::string bytes = testkit::readfile(d.file("c.out"));
  ASSERT_GT(bytes.size(), data + table + 8);
  bytes.replace(data + table + 4, 4, std::string("\x7f\xff\xff\x00", 4));
  testkit::writefile(d.file("bad.out"), bytes);
  testkit::writefile(d.file("bad.cmd"), "go\nx $r3\nquit\n");
  r = in(d, testkit::bindir() + "/tev -c -i bad.cmd bad.out");
  EXPECT_NE(r.err.find("Error: Malformed debug information: c.c: function "
                       "entry at 0x7fffff00: address 0x7fffff08 "
                       "lies outside the .debug section"),
            std::string::npos)
      << r.err;
  expectlines(r.out, {"entry point at 0x00001000", "    $r3 = 0x2a"}, "damaged tables");
}

// work's parameter comes in r3 and work calls leaf with 300 in r3: the
// stack shows the 100 work was given, in both calls of leaf, and so does x
// in work's frame.
TEST(DebugBuild, ParameterKeepsItsPlaceAcrossCalls) {
  const std::string src =
      "int sink;\n"
      "int leaf(int x)\n"
      "{\n"
      "    sink = x;\n"
      "    return x + 1;\n"
      "}\n"
      "int work(int a)\n"
      "{\n"
      "    sink = a;\n"
      "    return leaf(300) + leaf(7);\n"
      "}\n"
      "int main(void)\n"
      "{\n"
      "    return work(100);\n"
      "}\n";
  bothbuilds(src, "b leaf\ngo\nstack\ngo\nstack\nmove /u\nx a\ngo\nx $r3\n",
             [](const std::string &out, const std::string &what) {
               expectlines(out,
                           // main's call of work may be a tail jump (main is then gone)
                           {"leaf(x=300)\nwork(a=100)", "leaf(x=7)\nwork(a=100)", "    a = 100",
                            "    $r3 = 0x135"},  // the program's own result: 301 + 8
                           what);
             });
}

// r is stored and returned at once: without -x the optimizer keeps r's
// value only in r3 and r's own register keeps an old value. Each return
// shows the r of that activation, and the program ends with 5! = 120.
TEST(DebugBuild, VariableShowsTheValueItWasGiven) {
  const std::string src =
      "int fact(int n)\n"
      "{\n"
      "    int r;\n"
      "    if (n <= 1)\n"
      "        return 1;\n"
      "    r = n * fact(n - 1);\n"
      "    return r;\n"
      "}\n"
      "int main(void)\n"
      "{\n"
      "    return fact(5);\n"
      "}\n";
  bothbuilds(
      src, "b c.c:7\ngo\nx r\ngo\nx r\ngo\nx r\ngo\nx r\ngo\nx $r3\n",
      [](const std::string &out, const std::string &what) {
        size_t at = 0;
        for (const char *v : {"    r = 2\n", "    r = 6\n", "    r = 24\n", "    r = 120\n", "    $r3 = 0x78\n"}) {
          at = out.find(v, at);
          ASSERT_NE(at, std::string::npos) << what << ": missing " << v << " in order\n" << out;
        }
      });
}

// A loop counter that the body does not read becomes a counted loop (the
// count register); its index keeps its place and counts there, in Book E
// and in VLE code: at each turn's second line x shows the turn, and n the
// ones counted so far of 0xA5 (bits 0, 2, 5 and 7); after the loop bit is
// 8. A loop of one turn, which could be written out with its index as a
// constant, shows its index too; the program's result is the 4 + 10 that
// n gives.
TEST(DebugBuild, CountedLoopKeepsItsCounter) {
  const std::string src =
      "unsigned word = 0xA5;\n"
      "int ones;\n"
      "int count(unsigned w)\n"
      "{\n"
      "    int bit;\n"
      "    int n = 0;\n"
      "    for (bit = 0; bit < 8; bit++) {\n"
      "        n += w & 1;\n"
      "        w >>= 1;\n"
      "    }\n"
      "    for (bit = 0; bit < 1; bit++)\n"
      "        n += bit + 10;\n"
      "    return n;\n"
      "}\n"
      "int main(void)\n"
      "{\n"
      "    ones = count(word);\n"
      "    return ones;\n"
      "}\n";
  std::string cmds = "b c.c:9\n", want;
  const int n[8] = {1, 1, 2, 2, 2, 3, 3, 4};
  for (int k = 0; k < 8; k++) {
    cmds += "go\nx bit\nx n\n";
    want += "***** breakpoint c.c:9\n    bit = " + std::to_string(k) + "\n    n = " + std::to_string(n[k]) + "\n";
  }
  cmds += "del *\nb c.c:11\ngo\nx bit\ndel *\nb c.c:12\ngo\nx bit\nx n\ndel *\nb c.c:13\ngo\nx bit\ngo\nx ones\n"
          "x $r3\n";
  want += "***** breakpoint c.c:11\n    bit = 8\n***** breakpoint c.c:12\n    bit = 0\n    n = 4\n"
          "***** breakpoint c.c:13\n    bit = 1\n***** illegal instruction at 0x00001008\n    ones = 14\n    $r3 = 0xe\n";
  std::string bin = testkit::bindir() + "/";
  for (bool vle : {false, true})
    for (const char *opt : kOptimizer) {
      std::string what = std::string(vle ? "VLE" : "Book E") + (*opt ? ", without the optimizer" : ", optimized");
      TempDir d;
      testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
      testkit::writefile(d.file("vle.h"), "#pragma space () @far @vle\n");
      testkit::writefile(d.file("c.c"), src);
      testkit::writefile(d.file("c.cmd"), cmds + "quit\n");
      std::string cc = bin + "tqppc +debug -p-ns -p-sr " + opt + (vle ? "-p-hvle.h -g-m " : "");
      RunResult r = in(d, cc + "-s c.c && " + cc + "c.c && " + bin + "tappc -x start.s && " + bin + "tlppc -o c.out " +
                              (vle ? "-vle .vtext" : "-booke") +
                              " -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 start.o c.o");
      ASSERT_EQ(r.status, 0) << what << r.out << r.err;
      EXPECT_NE(testkit::readfile(d.file("c.s")).find("\tbdnz\t"), std::string::npos) << what << ": no counted loop";
      r = in(d, bin + "tev -c -v -i c.cmd c.out");
      EXPECT_EQ(r.out, want) << what;
    }
}

// Parameters of every kind, known from the source: scalars, a pointer,
// structures of 4, 8, 12 and 52 bytes, in registers and on the stack past
// the eighth argument word, in functions that return an int and in ones
// that return a structure (whose address comes in before the stack
// arguments). At each function's first line x shows what main passed.
TEST(DebugBuild, ParametersOfEveryKindShowWhatTheCallerPassed) {
  const std::string src =
      "struct s4 { int a; };\n"
      "struct s8 { int a, b; };\n"
      "struct s12 { int a, b, c; };\n"
      "struct s52 { int a; int pad[11]; int z; };\n"
      "struct s4 g4 = { 4 };\n"
      "struct s8 g8 = { 8, 9 };\n"
      "struct s12 g12 = { 12, 13, 14 };\n"
      "struct s52 g52 = { 52, { 0 }, 53 };\n"
      "char text[] = \"Q\";\n"
      "int sink;\n"
      "int plain(int i, char *p, struct s4 a, struct s8 b, struct s12 c, struct s52 d, int j)\n"
      "{\n"
      "    sink = i + *p + a.a + b.b + c.c + d.z + j;\n"
      "    return sink;\n"
      "}\n"
      "struct s12 ret(int i, char *p, struct s4 a, struct s8 b, struct s12 c, struct s52 d, int j)\n"
      "{\n"
      "    struct s12 r;\n"
      "    r.a = i + *p + a.a + b.b + c.c + d.z + j;\n"
      "    r.b = 0;\n"
      "    r.c = 0;\n"
      "    return r;\n"
      "}\n"
      "int many(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, struct s8 b, int a10)\n"
      "{\n"
      "    sink = a1 + a8 + a9 + b.a + a10;\n"
      "    return sink;\n"
      "}\n"
      "struct s8 rmany(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, struct s8 b, int a10)\n"
      "{\n"
      "    struct s8 r;\n"
      "    r.a = a1 + a8 + a9 + b.a + a10;\n"
      "    r.b = 0;\n"
      "    return r;\n"
      "}\n"
      "int main(void)\n"
      "{\n"
      "    struct s12 r = ret(-7, text, g4, g8, g12, g52, 77);\n"
      "    struct s8 m = rmany(1, 2, 3, 4, 5, 6, 7, 8, 9, g8, 10);\n"
      "    return plain(-7, text, g4, g8, g12, g52, 77) + r.a + many(1, 2, 3, 4, 5, 6, 7, 8, 9, g8, 10) + m.a;\n"
      "}\n";
  std::string seven = "step\nx i\nx *p\nx a\nx b\nx c\nx d.a\nx d.z\nx j\n";
  std::string eleven = "step\nx a1\nx a8\nx a9\nx b\nx a10\n";
  std::string cmds = "b ret\nb rmany\nb plain\nb many\ngo\n" + seven + "go\n" + eleven + "go\n" + seven + "go\n" +
                     eleven + "go\nx $r3\n";
  bothbuilds(src, cmds, [](const std::string &out, const std::string &what) {
    std::string seven = "    i = -7\n    *p = 81\n{a=4}\n{a=8, b=9}\n{a=12, b=13, c=14}\n    d.a = 52\n    d.z = 53\n"
                        "    j = 77\n";
    std::string eleven = "    a1 = 1\n    a8 = 8\n    a9 = 9\n{a=8, b=9}\n    a10 = 10\n";
    std::string want = seven + eleven + seven + eleven + "    $r3 = 0x216\n";
    size_t at = 0;
    for (size_t from = 0, end; (end = want.find('\n', from)) != std::string::npos; from = end + 1) {
      std::string line = "\n" + want.substr(from, end + 1 - from);
      size_t found = out.find(line, at);
      ASSERT_NE(found, std::string::npos) << what << ": missing in order" << line << "in\n" << out;
      at = found + line.size() - 1;
    }
  });
}

// Both branches end in k++: the optimizer may merge the increments into
// one before the branch, but with +debug that would show k counted before
// the line that counts it ran. At each branch's line k still holds the
// number of values placed so far.
TEST(DebugBuild, NoValueChangesBeforeItsLineRuns) {
  const std::string src =
      "int lo[4], hi[4];\n"
      "int vals[4] = { 3, -1, 4, -5 };\n"
      "int split(int n)\n"
      "{\n"
      "    int i, k = 0;\n"
      "    for (i = 0; i < n; i++) {\n"
      "        int c = vals[i];\n"
      "        if (c > 0) lo[k++] = c;\n"
      "        else hi[k++] = c;\n"
      "    }\n"
      "    return k;\n"
      "}\n"
      "int main(void)\n"
      "{\n"
      "    return split(4);\n"
      "}\n";
  std::string cmds = "b c.c:8\nb c.c:9\n";
  for (int i = 0; i < 6; i++) cmds += "go\nx k\n";
  cmds += "x $r3\n";
  bothbuilds(src, cmds, [](const std::string &out, const std::string &what) {
    size_t at = 0;
    // Line 8 for 3 (its test and its store are one pass of the line), line 8
    // and line 9 for -1, line 8 for 4, lines 8 and 9 for -5.
    for (const char *v : {"k = 0\n", "k = 1\n", "k = 1\n", "k = 2\n", "k = 3\n", "k = 3\n", "$r3 = 0x4\n"}) {
      at = out.find(v, at);
      ASSERT_NE(at, std::string::npos) << what << ": missing " << v << " in order\n" << out;
      at++;
    }
  });
}

// A global stored into an array element, and a local then given the
// element on its own line: the optimizer may load the global straight into
// the local's register, but with +debug the local still shows its old 9 at
// its line and the new value only after it. Narrow loads, extensions and
// truncations of each width.
TEST(DebugBuild, LocalGivenAStoredElementChangesOnItsOwnLine) {
  struct Case {
    const char *global, *element, *local, *value;
  } cases[] = {
      {"char", "char", "short", "-3"},   {"char", "signed char", "int", "-3"},
      {"char", "char", "char", "-3"},    {"short", "short", "int", "-3"},
      {"short", "short", "char", "-3"},  {"int", "unsigned char", "short", "253"},
  };
  for (const Case &c : cases) {
    std::string src = std::string(c.global) + " g2 = -3;\n" +
                      "int sink;\n"
                      "void use(int x) { sink = x; }\n" +
                      c.local + " f2(void)\n" +
                      "{\n"
                      "    " + c.element + " a0[4];\n" +
                      "    " + c.local + " l2;\n" +
                      "    l2 = 9;\n"
                      "    use(l2);\n"
                      "    a0[0] = (" + c.element + ")(g2);\n" +
                      "    l2 = (" + c.local + ")(a0[0]);\n" +
                      "    use(l2);\n"
                      "    return l2;\n"
                      "}\n"
                      "int main(void) { return f2(); }\n";
    std::string name = std::string(c.global) + " into " + c.element + " into " + c.local;
    bothbuilds(src, "b c.c:11\nb c.c:12\ngo\nx l2\ngo\nx l2\n", [&](const std::string &out, const std::string &what) {
      size_t at = out.find("    l2 = 9\n");
      EXPECT_NE(at, std::string::npos) << name << ", " << what << ": line 11 shows a value not yet given\n" << out;
      std::string given = std::string("    l2 = ") + c.value + "\n";
      EXPECT_NE(out.find(given, at == std::string::npos ? 0 : at), std::string::npos)
          << name << ", " << what << ": missing \"" << given << "\" after line 11\n" << out;
    });
  }
}

// Expressions as the program writes them: an enumeration as a subscript, a
// function's address; a call is refused with one message and no half
// result; an assignment shows its target's new value once; a structure's
// value follows the = directly, on the stack line too.
TEST(DebugBuild, ExpressionsAsTheProgramWritesThem) {
  const std::string src =
      "enum state { IDLE, BUSY, DONE };\n"
      "struct m { enum state state; int keep; } all = { DONE, 3 };\n"
      "struct pt { int x, y; };\n"
      "int table[3] = { 10, 20, 30 };\n"
      "int sq(int v) { return v * v; }\n"
      "int area(struct m *p, struct pt at) { return table[p->state] + sq(p->keep) + at.x; }\n"
      "int main(void)\n"
      "{\n"
      "    struct pt at = { 1, 2 };\n"
      "    return area(&all, at);\n"
      "}\n";
  bothbuilds(src, "b area\ngo\nstep\nx table[p->state]\nx &sq\nx area(&all)\nx all.keep = 25\nstack\nx at\nv\n",
             [](const std::string &out, const std::string &what) {
               expectlines(out,
                           {"    table[p->state] = 30", "    &sq = (sq)",
                            "#error: function calls are not evaluated: area(&all)", "    all.keep = 25 = 25",
                            "area(p=0x10000,at={1,2})", "{x=1, y=2}", "    at={1,2}"},
                           what);
               EXPECT_EQ(out.find("= (area)"), std::string::npos) << what << "\n" << out;
               EXPECT_EQ(out.find("missing ';'"), std::string::npos) << what << "\n" << out;
             },
             1);   // the refused call
}

}  // namespace
