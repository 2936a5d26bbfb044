// Runs the probe tool built on the option parser and checks exact texts.
#include <gtest/gtest.h>

#include "testkit.h"

using testkit::run;

namespace {

std::string probe() { return testkit::testdir() + "/optprobe"; }

// The lines follow the order of the probe's option table. Its two entries that begin with < are
// absent here although the parser accepts them, as ValuesOfEveryMark shows with -z and -h.
const char *kUsage =
    "Ferrow Software Probe Tool V1.2.3\n"
    "usage: optprobe [options] file...\n"
    "    -xd     extended debug\n"
    "    -x      extended\n"
    "    -l      listing\n"
    "    -o*     output file name\n"
    "    +e*    error file name\n"
    "    -w#     warning level\n"
    "    -k*##   name then number\n"
    "    -n#>    number list\n"
    "    -c?     one character\n"
    "    -i*>    include directory\n"
    "    +q     plus flag\n";

// Version and date are the values the probe assigns before it calls parseopts.
const char *kVersion = "Ferrow Software Probe Tool V1.2.3 - 01 Jan 2026 - Linux\n";

// Usage appears when neither an option nor an operand is left, which is also the case after a lone
// "--" or a pattern without a match. An option alone is enough to run, as "-lx -xd" does in
// ValuesOfEveryMark.
TEST(Options, UsageAndVersionEndWithCode1) {
  struct Case {
    const char *args;
    const char *err;
  } cases[] = {
      {"", kUsage},
      {"-help", kUsage},
      {"-helpme", kUsage},
      {"--", kUsage},
      {"'nomatch*.zz'", kUsage},
      {"-vers", kVersion},
      {"-version", kVersion},
      {"-l -vers", kVersion},
  };
  for (const Case &c : cases) {
    auto r = run(probe() + " " + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

// After a letter that was accepted, the message names only the rest: -lq complains about -q, while
// -qz is shown whole. The sign counts too, so +z and +help are unknown although -z and -help
// exist.
TEST(Options, Errors) {
  struct Case {
    const char *args;
    const char *err;
  } cases[] = {
      {"-q", "optprobe: unknown option -q\n"},
      {"-lq", "optprobe: unknown option -q\n"},
      {"-qz", "optprobe: unknown option -qz\n"},
      {"+help", "optprobe: unknown option +help\n"},
      {"+z", "optprobe: unknown option +z\n"},
      {"-w3x", "invalid number: 3x\n"},
      {"-w x1", "invalid number: x\n"},
      {"-w 99999999999", "number out of range: 99999999999\n"},
  };
  for (const Case &c : cases) {
    // The added operand f follows the faulty option, so the error must come from the option
    // itself.
    auto r = run(probe() + " " + c.args + " f");
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// The probe starts w, c and k at -1, so a value of 0 shows that the option was seen without one.
// Flags can share one argument, and -xdl reads as xd and l, not as x, d and l.
TEST(Options, ValuesOfEveryMark) {
  // A value may be attached or be the next argument, which is taken even if it looks like an
  // option: "-o -x" stores -x. Numbers follow C notation, so 0x1F gives 31 and 010 gives 8. For -k
  // the name is consumed and only the number reaches the probe's variable.
  struct Case {
    const char *args;
    const char *out;
  } cases[] = {
      {"-l f", "l=1 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\noperand f\n"},
      {"-lx -xd", "l=1 x=1 xd=1 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\n"},
      {"-xdl", "l=1 x=0 xd=1 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\n"},
      {"-w0x1F -h 010 -z", "l=0 x=0 xd=0 w=31 c=-1 z=1 h=8 +q=0 k=-1\no=(unset) +e=(unset)\n"},
      {"-w", "l=0 x=0 xd=0 w=0 c=-1 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\n"},
      {"-o", "l=0 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no= +e=(unset)\n"},
      {"-o -x", "l=0 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=-x +e=(unset)\n"},
      {"-oout.s +eerr.txt", "l=0 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=out.s +e=err.txt\n"},
      {"-+eerr +q", "l=0 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=1 k=-1\no=(unset) +e=err\n"},
      {"-cA -k name 7", "l=0 x=0 xd=0 w=-1 c=65 z=0 h=0 +q=0 k=7\no=(unset) +e=(unset)\n"},
      {"-c", "l=0 x=0 xd=0 w=-1 c=0 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\n"},
      {"-ione -i two -n5 -n 0x10",
       "l=0 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\ni[0]=one\ni[1]=two\nn[0]=5\nn[1]=16\n"},
      // Options end at the first operand; "-" alone is an operand, "--" is consumed.
      {"-l a -x", "l=1 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\noperand a\noperand -x\n"},
      {"- -x", "l=0 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\noperand -\noperand -x\n"},
      {"-l -- -x", "l=1 x=0 xd=0 w=-1 c=-1 z=0 h=0 +q=0 k=-1\no=(unset) +e=(unset)\noperand -x\n"},
  };
  for (const Case &c : cases) {
    auto r = run(probe() + " " + c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, "") << c.args;
  }
}

TEST(Options, ArgumentListOverflowOnThe129thEntry) {
  std::string args;
  // Entries d0 to d127 fill the list exactly; the next -i must fail.
  for (int i = 0; i < 128; i++) args += " -i d" + std::to_string(i);
  auto ok = run(probe() + args);
  EXPECT_EQ(ok.status, 0);
  EXPECT_NE(ok.out.find("i[127]=d127\n"), std::string::npos);
  auto r = run(probe() + args + " -i last");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "argument list overflow\n");
}

// The name is cut at the first dot, not the last, so My.Parser.exe gives my; LongToolName is cut
// to its first eight letters.
TEST(Options, ProgramNameIsLowerCaseBaseUpToFirstDotAtMostEight) {
  testkit::TempDir td;
  struct Case {
    const char *file;
    const char *name;
  } cases[] = {{"My.Parser.exe", "my"}, {"PARSE.EXE", "parse"}, {"LongToolName", "longtool"}};
  for (const Case &c : cases) {
    std::string link = td.file(c.file);
    // Running the probe through a link changes the name it is called by without needing a copy of
    // the program.
    ASSERT_EQ(symlink(probe().c_str(), link.c_str()), 0);
    auto r = run(testkit::quote(link) + " -q");
    EXPECT_EQ(r.err, std::string(c.name) + ": unknown option -q\n");
  }
}

TEST(Options, WildcardOperandsExpandAndKeepTheirCase) {
  testkit::TempDir td;
  // The pattern *.c must also find a.C, so matching ignores case. B.c is expected before a.C, as
  // capitals sort first in byte order.
  for (const char *n : {"B.c", "a.C", "c.h"}) testkit::writefile(td.file(n), "");
  // The patterns are quoted so that the probe expands them and not the shell. The one without a
  // match disappears, while plain stays although no such file exists.
  auto r = run("cd " + testkit::quote(td.path()) + " && " + probe() + " '*.c' 'none*' plain");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("operand B.c\noperand a.C\noperand plain\n"), std::string::npos) << r.out;
  // The directory part of a pattern is kept in the expanded name.
  auto d = run(probe() + " " + testkit::quote(td.path() + "/?.h"));
  EXPECT_NE(d.out.find("operand " + td.path() + "/c.h\n"), std::string::npos) << d.out;
}

}  // namespace

namespace {
TEST(Clock, SourceDateEpochPinsIt) {
  auto r = run("SOURCE_DATE_EPOCH=1700000000 " + probe() + " clock");
  EXPECT_NE(r.out.find("clock 1700000000\n"), std::string::npos) << r.out;
  // A value that is not a number must not yield the pinned time; what the clock shows instead is
  // left open.
  auto bad = run("SOURCE_DATE_EPOCH=soon " + probe() + " clock");
  EXPECT_EQ(bad.out.find("clock 1700000000"), std::string::npos);
}
}  // namespace
