// tappc as a program: options, files, passes, error outputs and exit codes.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "asmtest.h"

using asmtest::assemble;
using asmtest::run_in;
using testkit::TempDir;
using testkit::writefile;

namespace {

TEST(Program, HelpVersionAndBadOptions) {
  TempDir d;
  asmtest::Result help = run_in(d, "-help");
  EXPECT_EQ(help.status, 1);
  // The inner find locates the first line end and the outer one the second, so the comparison
  // covers exactly two lines with their newlines. With fewer than two line ends, npos + 1 wraps to
  // 0 and the comparison fails on an empty string.
  EXPECT_EQ(help.err.substr(0, help.err.find('\n', help.err.find('\n') + 1) + 1),
            "Ferrow Software PPC Macro-Assembler V4.6.22\nusage: tappc [options] files\n");
  EXPECT_NE(help.err.find("\n    -d*> define symbol=value\n"), std::string::npos);
  EXPECT_NE(help.err.find("\n    +e*  error file name\n"), std::string::npos);
  EXPECT_NE(help.err.find("\n    -x   include line debug info\n"), std::string::npos);
  EXPECT_EQ(help.err.find("gnu style"), std::string::npos);   // hidden
  EXPECT_EQ(help.err.find("verilog"), std::string::npos);

  asmtest::Result vers = run_in(d, "-vers");
  EXPECT_EQ(vers.status, 1);
  // 46 is the length of the expected head, so it must change with the version text; what follows
  // the dash is left unchecked.
  EXPECT_EQ(vers.err.substr(0, 46), "Ferrow Software PPC Macro-Assembler V4.6.22 - ");

  EXPECT_EQ(run_in(d, "").status, 1);
  // t.s does not exist in this directory, so the single message also shows that the option is
  // rejected before the source is opened.
  asmtest::Result bad = run_in(d, "-q t.s");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "tappc: unknown option -q\n");
}

TEST(Program, OneSourceWithOutputNames) {
  TempDir d;
  writefile(d.file("a.s"), " fail 1\n");
  writefile(d.file("b.s"), " fail 2\n");
  // Both sources hold a fail directive, yet neither message is expected: the option conflict ends
  // the run before anything is assembled.
  asmtest::Result o = run_in(d, "-o x.o a.s b.s");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "#error tappc a.s:0 only one source file with -o option\n");
  asmtest::Result l = run_in(d, "-ge +l x.ls a.s b.s");
  EXPECT_EQ(l.err, "a.s:1 only one source file with +l option\n");
}

TEST(Program, EveryFileIsAssembledAndSymbolsAreDroppedBetween) {
  TempDir d;
  writefile(d.file("a.s"), "own equ 1\n fail D+E\n");
  writefile(d.file("b.s"), " ifdef own\n fail 9\n endif\n fail D\nown equ 2\n");
  asmtest::Result r = run_in(d, "-v -dD=4*2 -dE a.s missing.s b.s");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "a.s:\n#error tappc a.s:2\tfail 9\n"
            "missing.s:\ncan't open missing.s\n"
            "b.s:\n#error tappc b.s:4\tfail 8\n");
}

TEST(Program, CommandLineSymbolErrorsStopTheRun) {
  TempDir d;
  writefile(d.file("a.s"), " fail 1\n");
  // Each entry pairs an option with its exact error output. As a.s would print "fail 1", its
  // absence proves that assembly was not reached. The quotes in the first entry keep the space
  // inside one argument.
  struct Case {
    const char *defs, *err;
  } cases[] = {
      {"-d'X=1 2'", "#error tappc command_line:0\tbad comment delimiter\n"},
      {"-dX=later", "#error tappc command_line:0\trelocatable expression not allowed\n"},
      {"-dX -dX=2", "#error tappc command_line:0\tsymbol X multiply defined\n"},
      {"-dr3", "#error tappc command_line:0\tbad symbol name: r3\n"},
  };
  for (const Case &c : cases) {
    asmtest::Result r = run_in(d, std::string(c.defs) + " a.s");
    EXPECT_EQ(r.status, 1) << c.defs;
    EXPECT_EQ(r.err, c.err) << c.defs;
  }
  // The error file must already be in effect when the -d symbols are defined, or this message
  // would go to the error output.
  asmtest::Result e = run_in(d, "+e errs.txt -dr3 a.s");
  EXPECT_EQ(e.err, "errors reported in errs.txt\n");
  EXPECT_EQ(testkit::readfile(d.file("errs.txt")), "#error tappc command_line:0\tbad symbol name: r3\n");
}

TEST(Program, ErrorFile) {
  TempDir d;
  writefile(d.file("bad.s"), " fail 1\n");
  writefile(d.file("good.s"), "x equ 1\n");
  asmtest::Result r = run_in(d, "+e errs.txt bad.s");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "errors reported in errs.txt\n");
  EXPECT_EQ(testkit::readfile(d.file("errs.txt")), "#error tappc bad.s:1\tfail 1\n");

  // A run without errors must leave no error file behind, not even an empty one.
  asmtest::Result clean = run_in(d, "-md +e clean.txt good.s");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");
  EXPECT_FALSE(testkit::exists(d.file("clean.txt")));

  // good.s has nothing to report, yet the run still fails because the error file cannot be
  // created.
  asmtest::Result cannot = run_in(d, "+e nodir/e.txt good.s");
  EXPECT_EQ(cannot.status, 1);
  EXPECT_EQ(cannot.err, "can't create nodir/e.txt: No such file or directory\n");
}

TEST(Program, ErrorsPrintOnceWhateverThePassCount) {
  // x changes from the first pass to the second, so a third pass runs; the
  // errors of the second pass are left to the third. The listing pass
  // repeats nothing either.
  const char *src =
      " fail 1\n"
      " fail 2 3\n"
      "x equ y\n"
      "y equ 3\n"
      " fail x\n"
      " messg \"once\"\n";
  const char *want =
      "#error tappc t.s:1\tfail 1\n"
      "#error tappc t.s:2\tfail 2\n"
      "#error tappc t.s:5\tfail 3\n";
  for (const char *opts : {"", "-l", "-b -l"}) {
    asmtest::Result r = assemble(src, opts);
    EXPECT_EQ(r.err, want) << opts;
    EXPECT_EQ(r.out, "once\n") << opts;
  }
  asmtest::Result gnu = assemble(src, "-ge");
  EXPECT_EQ(gnu.err, "t.s:1:1: fail 1\nt.s:2:1: fail 2\nt.s:5:1: fail 3\n");
  // The undefined symbols, reported after the first pass, take the same
  // layout as every other message.
  for (const char *opts : {"", "-ge"}) {
    asmtest::Result r = assemble(" nop\n bl nowhere\n li r3,1\n", opts);
    EXPECT_EQ(r.err, *opts ? "t.s:2:1: symbol nowhere not defined\n" : "#error tappc t.s:2\tsymbol nowhere not defined\n");
  }
}

TEST(Program, PassesAreBounded) {
  // a and b trade values from pass to pass for ever.
  asmtest::Result r = assemble("a equ b\n if a\nb equ 0\n else\nb equ 1\n endif\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tappc t.s:0 values still change after 50 passes\n");
}

TEST(Program, HardwareDescriptionSideFile) {
  TempDir d;
  writefile(d.file("t.s"),
            "&module top;\n"
            "k equ 0x1234\n"
            " funa here\n"
            " funa base,k+2\n"
            " funa low,5-1\n"
            " funa star,*\n"
            " fail 1\n");
  // The fail on the last line checks that the side file is still written when the source has
  // errors. Expressions are evaluated first: k+2 gives 1236 and 5-1 gives 0004. The location
  // counter * is still 0, as no line before it emits code.
  asmtest::Result r = run_in(d, "+v side.v t.s");
  EXPECT_EQ(r.err, "#error tappc t.s:7\tfail 1\n");
  EXPECT_EQ(testkit::readfile(d.file("side.v")),
            "module top;\n"
            "here = 16'h0000;\n"
            "base = 16'h1236;\n"
            "low = 16'h0004;\n"
            "star = 16'h0000;\n");
}

TEST(Program, InterruptEndsWithCode2) {
  TempDir d;
  // A large source keeps tappc busy; the interrupt comes once the
  // temporary beside t.o exists, and takes it away.
  std::string text;
  // Each round adds a label and three instructions, 900,000 instructions in total. The modulo
  // keeps the addi operand within its signed 16-bit field.
  for (int i = 0; i < 300000; i++) text += "_f" + std::to_string(i) + ":\n mr r5,r3\n addi r3,r5," + std::to_string(i % 1000) + "\n blr\n";
  writefile(d.file("t.s"), text);
  // The process is started by hand because the test needs its pid to send a signal while it is
  // still running.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // _exit leaves the child without running the exit handlers or flushing the buffers copied from
    // the test process. 100 and 101 cannot be mistaken for the expected code 2.
    if (chdir(d.path().c_str()) != 0) _exit(100);
    execl(asmtest::tappc().c_str(), "tappc", "-l", "t.s", (char *)nullptr);
    _exit(101);
  }
  // rfind with position 0 is a prefix test. The trailing dot in "t.o." keeps the finished t.o from
  // matching.
  auto tempexists = [&] {
    for (const auto &e : std::filesystem::directory_iterator(d.path()))
      if (e.path().filename().string().rfind("t.o.", 0) == 0) return true;
    return false;
  };
  // Polls every 10 ms for at most about 30 seconds; after that the signal is sent anyway, so the
  // test cannot hang here.
  for (int n = 0; n < 3000 && !tempexists(); n++) usleep(10000);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // A process killed by the default action of SIGINT would not count as exited, so this requires
  // tappc to handle the signal itself. WEXITSTATUS is meaningful only after this check.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // Neither a partial object file nor the temporary may remain after the interrupt.
  EXPECT_FALSE(std::filesystem::exists(d.file("t.o")));
  EXPECT_FALSE(tempexists());
}

}  // namespace
