// Runs optcheck, the side-by-side harness of the optimizer, over the rule
// fixtures and generated functions, and with optimizers that break what
// they rewrite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

using testkit::run;
using testkit::TempDir;

namespace {

std::string optcheck() { return testkit::tooldir() + "/optcheck"; }
std::string fixtures() { return testkit::srcdir() + "/toolchain/optimizer/tests/fixtures"; }

// Every line is a verdict of one function; none is a failure.
void ExpectNoFailure(const testkit::RunResult &r) {
  EXPECT_NE(r.status, 1) << r.out << r.err;
  std::istringstream in(r.out);
  std::string line;
  int functions = 0;
  while (std::getline(in, line)) {
    EXPECT_TRUE(line.rfind("ok ", 0) == 0 || line.rfind("skip ", 0) == 0) << line;
    functions++;
  }
  EXPECT_GT(functions, 0);
}

// How many of a set's functions ran and matched ("ok" lines naming kind).
int matched(const std::string &out, const char *kind) {
  int ok = 0;
  for (size_t at = 0; (at = out.find(kind, at)) != std::string::npos; at++)
    ok += out.compare(out.rfind('\n', at) + 1, 3, "ok ") == 0;
  return ok;
}

// The fixtures and the generated functions of each mode, seed 7, run as
// tests of their own: in one run they took six minutes on a quiet machine.
// The fixtures go in shares of every fourth file.
enum { FIXTURESHARES = 4 };

class OptcheckFixtures : public ::testing::TestWithParam<int> {};

TEST_P(OptcheckFixtures, KeepTheirMeaning) {
  std::vector<std::string> all;
  for (const auto &e : std::filesystem::directory_iterator(fixtures()))
    if (e.path().extension() == ".s") all.push_back(e.path().string());
  std::sort(all.begin(), all.end());
  std::string files;
  for (size_t i = (size_t)GetParam(); i < all.size(); i += FIXTURESHARES) files += " " + testkit::quote(all[i]);
  auto r = run(optcheck() + " -s 7" + files);
  ExpectNoFailure(r);
  // Most functions do run: a harness that cannot run them shows here.
  EXPECT_GT(matched(r.out, "/fixtures/"), 100 / FIXTURESHARES) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Optcheck, OptcheckFixtures, ::testing::Range(0, (int)FIXTURESHARES));

class OptcheckGenerated : public ::testing::TestWithParam<const char *> {};

TEST_P(OptcheckGenerated, FunctionsKeepTheirMeaning) {
  const std::string mode = GetParam();
  auto r = run(optcheck() + " -s 7 -G 150 -m " + mode);
  ExpectNoFailure(r);
  EXPECT_NE(r.out.find(" _g149"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(mode == "vle" ? "/gen-booke-" : "/gen-vle-"), std::string::npos) << r.out;
  EXPECT_GT(matched(r.out, ("/gen-" + mode + "-7.s ").c_str()), 100) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Optcheck, OptcheckGenerated, ::testing::Values("booke", "vle"),
                         [](const ::testing::TestParamInfo<const char *> &p) { return std::string(p.param); });

// A fixture that breaks the generator's conventions on purpose says so, and
// every function of it is skipped with that reason.
TEST(Optcheck, MarkedFixturesAreSkipped) {
  TempDir dir;
  std::string f = dir.file("odd.s");
  testkit::writefile(f, ";\toptcheck: skip jumps into another function\n_a:\nFL:\n\tblr\nFL:\n_b:\nFL:\n\tblr\nFL:\n");
  auto r = run(optcheck() + " " + testkit::quote(f));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "skip " + f + " _a: jumps into another function\nskip " + f + " _b: jumps into another function\n");
}

// Whole files and their verdicts (F stands for the file's name): VLE code
// that calls stubs runs to its return and an interrupt function is left
// out; the generator's debug directives stay in both linked files, and the
// loader takes the optimized one, whose second return went with its line
// records.
TEST(Optcheck, FilesAndTheirVerdicts) {
  struct Case {
    const char *text, *verdicts;
  } cases[] = {
      {"\tvle\ton\n\tswitch\t.text\n_i:\nFL:\n\trfi\nFL:\n"
       "_j:\nFL:\n\tsubi\tr1,r1,16\n\tmflr\tr0\n\tstw\tr0,20(r1)\n\tmr\tr3,r4\n\tuse\t(r3)\n"
       "\tbl\t_ext\n\tmr\tr3,r4\n\tuse\t(r3)\n\tbl\t_ext\n\tlwz\tr0,20(r1)\n\tmtlr\tr0\n"
       "\taddi\tr1,r1,16\n\tuse\t(r3)\n\tblr\nFL:\n\tend\n",
       "skip F _i: interrupt function\nok F _j 8\n"},
      {"\talign\t4\n_f:\nFL:\n\t.dstart\t\"a.c~f:1-9\"\n\t.dentry\t\"a.c~f:-0.0.31010.0\"\n"
       "\t.dcall\t\"0,0,_f\"\n\t.dline\t\"a.c:2.3.9\"\n\t.dline\t\"a.c:8.1\"\n\t.dquit\t\"a.c~f:0\"\n"
       "\tblr\nL7:\n\t.dline\t\"a.c:9\"\n\t.dquit\t\"a.c~f:1\"\n\tblr\n\t.dendfn\t\"a.c:9-9\"\nFL:\n\tend\n",
       "ok F _f 8\n"},
  };
  TempDir dir;
  int k = 0;
  for (const Case &c : cases) {
    std::string f = dir.file("f" + std::to_string(++k) + ".s");
    testkit::writefile(f, std::string(";\n;\n;\n") + c.text);
    auto r = run(optcheck() + " -s 2 " + testkit::quote(f));
    std::string want;
    for (const char *p = c.verdicts; *p; p++) want += *p == 'F' && p[1] == ' ' ? f : std::string(1, *p);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, want);
  }
}

// Optimizers that break a function: one whose text no longer assembles, one
// that deletes a live instruction. Both texts stay for a look.
TEST(Optcheck, FaultsAreFound) {
  TempDir dir;
  std::string in = dir.file("f.s");
  testkit::writefile(in, ";\n;\n;\n\tswitch\t.text\n_f:\nFL:\n\tlwz\tr3,0(r4)\n\tadd\tr3,r3,r5\n\tuse\t(r3)\n\tblr\nFL:\n"
                         "_h:\nFL:\n\tli\tr3,1\n\tuse\t(r3)\n\tblr\nFL:\n"
                         "_s:\nFL:\n\tstw\tr5,8(r6)\n\tlwz\tr3,8(r6)\n\tuse\t(r3)\n\tblr\nFL:\n\tend\n");
  // Called as toppc is: options, -o OUTPUT, INPUT.
  auto script = [&](const std::string &name, const std::string &edit, bool optimize = true) {
    std::string s = dir.file(name);
    std::string first = optimize ? testkit::bindir() + "/toppc -o \"$2\" \"$3\"" : std::string("cp \"$3\" \"$2\"");
    testkit::writefile(s, "#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\n" + first + " && sed -i '" + edit +
                              "' \"$2\"\n");
    run("chmod +x " + testkit::quote(s));
    return s;
  };
  std::string bad = script("bad.sh", "s/lwz/lwzz/");
  auto r = run(optcheck() + " -s 3 -k " + testkit::quote(dir.file("work")) + " -O " + testkit::quote(bad) + " " +
               testkit::quote(in));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("FAIL " + in + " _f seed 3: the optimized text does not assemble: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  rerun: optcheck -s 3 -n 8 -O "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("FAIL " + in + " _h"), std::string::npos) << r.out;
  EXPECT_TRUE(testkit::exists(dir.file("work/f.1.s")) && testkit::exists(dir.file("work/f.1.opt.s")));

  std::string drop = script("drop.sh", "/add/d");
  r = run(optcheck() + " -s 3 -O " + testkit::quote(drop) + " " + testkit::quote(in));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("FAIL " + in + " _f seed 3: r3 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok " + in + " _h 8\n"), std::string::npos) << r.out;

  // The store moved below the load of the same place: the load reads the
  // old word. (No optimizing: the optimizer would forward the stored word.)
  std::string move = script("move.sh", "/stw\tr5,8(r6)/{h;d};/lwz\tr3,8(r6)/G", false);
  r = run(optcheck() + " -s 3 -O " + testkit::quote(move) + " " + testkit::quote(in));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("FAIL " + in + " _s seed 3: r3 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok " + in + " _f 8\n"), std::string::npos) << r.out;
}

}  // namespace
