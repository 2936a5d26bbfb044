// tgppc as a program: command line, start-up failures, the error file,
// output failures and Ctrl-C.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "irfix.h"
#include "testkit.h"

using testkit::quote;
using testkit::run;

namespace {

// Runs the built tgppc through a shell and checks what a caller sees: exit status, both output
// streams and the files left behind. Most tests make a temporary directory, write an input with
// goodfile and run the command through inside, so the relative names in the expected messages are
// those of the command line. Status 0 is success, 1 a usage error, start-up failure or reported
// error, and 2 an interrupt. One directory often serves several runs in a row, so the order of
// steps within a test matters.
std::string tgppc() { return testkit::bindir() + "/tgppc"; }

// The cd takes place in the shell of this one command, so the test process keeps its own
// directory. args goes in unquoted so that it can hold several options and even a redirection; a
// name with a space would be split.
testkit::RunResult inside(const testkit::TempDir &d, const std::string &args) {
  return run("cd " + quote(d.path()) + " && " + tgppc() + " " + args);
}

// A good header without records.
void goodfile(const std::string &path, uint8_t target = IRH_TARGET, uint8_t version = IRH_VERSION) {
  irfix::Builder b;
  b.header();
  // header() has to run first: these two lines overwrite bytes 1 and 3 of what it wrote, so the
  // header keeps its length.
  b.out.buf[1] = target;
  b.out.buf[3] = version;
  // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
  // on.
  ASSERT_TRUE(b.save(path));
}

const char usage[] =
    "Ferrow Software PPC Code Generator V4.3.4\n"
    "usage: tgppc [options] file\n"
    "    -a     optimize _asm code\n"
    "    -bss   do not use bss\n"
    "    -cf    compatible frame\n"
    "    -cm#   constants mode\n"
    "    -dl#   output line information\n"
    "    +e*    error file name\n"
    "    -fp#   floating point mode\n"
    "    -f     full listing display\n"
    "    -im#   interrupt mode\n"
    "    -iv    interrupt in vle mode\n"
    "    -l     output listing\n"
    "    -m     mixed code alignment\n"
    "    -na    do not xdef alias names\n"
    "    -no    do not use optimizer\n"
    "    -nt    do not use indirect table\n"
    "    -o*    output filename\n"
    "    -sf    split function sections\n"
    "    -v     verbose\n";

}  // namespace

TEST(Program, UsageHelpAndVersion) {
  // No arguments and -help end alike: the text goes to standard error with status 1, and standard
  // output stays empty.
  for (const char *args : {"", "-help"}) {
    auto r = run(tgppc() + " " + args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err, usage) << args;
    EXPECT_EQ(r.out, "");
  }
  auto r = run(tgppc() + " -vers");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Ferrow Software PPC Code Generator V4.3.4 - 16 Nov 2011 - Linux\n");
  r = run(tgppc() + " -q x.ir");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tgppc: unknown option -q\n");
}

TEST(Program, StartUpFailuresWriteNothing) {
  testkit::TempDir d;
  // The input is valid so that the last two rows fail for their own bad path and not for x.ir.
  goodfile(d.file("x.ir"));
  const struct {
    const char *args;
    const char *err;
  } rows[] = {
      {"-no", "missing input file\n"},
      {"y.ir", "can't open input file y.ir\n"},
      {"-o no/out.s x.ir", "can't create output file no/out.s: No such file or directory\n"},
      {"-o out.s +e no/e.txt x.ir", "can't create error file no/e.txt: No such file or directory\n"},
  };
  for (const auto &r : rows) {
    auto res = inside(d, r.args);
    EXPECT_EQ(res.status, 1) << r.args;
    EXPECT_EQ(res.err, r.err);
    EXPECT_EQ(res.out, "");
    // This tells most in the last row, which names a good output together with an error file that
    // can't be created.
    EXPECT_FALSE(testkit::exists(d.file("out.s"))) << r.args;
  }
}

TEST(Program, TargetByteChecksOnlyTheForeignBits) {
  testkit::TempDir d;
  // Each foreign bit is tried alone, then all of them at once: 0x01 + 0x02 + 0x20 + 0x40 + 0x80 =
  // 0xE3. The values accepted below, such as 0x1C, have no bit in common with 0xE3.
  for (int target : {0x01, 0x02, 0x20, 0x40, 0x80, 0xE3}) {
    goodfile(d.file("x.ir"), (uint8_t)target);
    auto r = inside(d, "-o out.s x.ir");
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_EQ(r.err, "#error tgppc:0\tbad flags for PPC target x.ir\n");
    EXPECT_EQ(testkit::readfile(d.file("out.s")), "");
  }
  for (int target : {0x00, 0x0C, 0x1C}) {
    goodfile(d.file("x.ir"), (uint8_t)target);
    auto r = inside(d, "-o out.s x.ir");
    EXPECT_EQ(r.status, 0) << target << r.err;
    // the file holds what the standard output would have shown
    EXPECT_EQ(testkit::readfile(d.file("out.s")), inside(d, "x.ir").out);
  }
}

TEST(Program, ErrorFile) {
  testkit::TempDir d;
  // no errors: the empty error file is removed
  goodfile(d.file("x.ir"));
  auto r = inside(d, "+e e.txt -o out.s x.ir");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(testkit::exists(d.file("e.txt")));
  // an error that lets the run go on
  goodfile(d.file("x.ir"), IRH_TARGET, 0x7F);
  r = inside(d, "+e e.txt -o out.s x.ir");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "errors reported in e.txt\n");
  EXPECT_EQ(testkit::readfile(d.file("e.txt")), "#error tgppc:0\tincompatible parser version x.ir\n");
  // the run goes to its end, but its output is not left as if it were good
  EXPECT_FALSE(testkit::exists(d.file("out.s")));
  // a panic closes the error file and names it
  testkit::writefile(d.file("x.ir"), std::string("\xcb\x0c\x00\xff", 4));
  // The four bytes hold a header and nothing after it, so the reader meets the end of the file.
  // With -ge the message begins with :0:1: instead of #error tgppc:0.
  r = inside(d, "-ge +e e.txt x.ir");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "errors reported in e.txt\n");
  EXPECT_EQ(testkit::readfile(d.file("e.txt")), ":0:1: PANIC! EOF\n");
  // a device is never removed
  goodfile(d.file("x.ir"));
  r = inside(d, "+e /dev/null x.ir");
  EXPECT_EQ(r.status, 0);
  struct stat st;
  // The first run above removed its empty e.txt; the same step on /dev/null, with enough rights,
  // would delete the device.
  EXPECT_EQ(stat("/dev/null", &st), 0);
}

TEST(Program, OutputThatCannotBeWrittenFails) {
  testkit::TempDir d;
  if (!testkit::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  goodfile(d.file("x.ir"));
  // /dev/full opens normally and fails on writing, so the error comes after start-up has
  // succeeded. The second run gets there through standard output instead of -o and must end in the
  // same panic.
  auto r = inside(d, "-o /dev/full x.ir");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tgppc:0\tPANIC! can't write!\n");
  r = inside(d, "x.ir >/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tgppc:0\tPANIC! can't write!\n");
}

TEST(Program, InterruptEndsWithTwo) {
  testkit::TempDir d;
  // A large input keeps tgppc writing while the interrupt comes: its text
  // goes to a temporary beside out.s, which the interrupt removes.
  std::string c;
  for (int i = 0; i < 20000; i++) c += "int f" + std::to_string(i) + "(int a) { return a * " + std::to_string(i) + "; }\n";
  testkit::writefile(d.file("x.c"), c);
  // The & covers only tgppc, because the semicolons end the commands before it, so $! is its
  // process. The loop waits for the temporary for at most 3000 steps of 0.01 s, about 30 s. A
  // shell without job control starts background commands with SIGINT ignored, so status 2 needs a
  // handler set regardless of that.
  std::string script = "cd " + quote(d.path()) + " || exit; " + quote(testkit::bindir() + "/tpppc") +
                       " -o x.ir x.c || exit; " + tgppc() +
                       " -o out.s x.ir & p=$!;"
                       " n=0; while ! ls out.s.* >/dev/null 2>&1 && [ $n -lt 3000 ]; do sleep 0.01; n=$((n+1)); done;"
                       " kill -INT $p; wait $p; echo $?; ls out.s* 2>/dev/null";
  auto r = run(script);
  // The 2 is the status that wait returned; the closing ls adds nothing because neither out.s nor
  // a temporary is left.
  EXPECT_EQ(r.out, "2\n");
  EXPECT_EQ(r.err, "");
}
