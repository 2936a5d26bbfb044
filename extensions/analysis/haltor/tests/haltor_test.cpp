// haltor on the extension bench (its command, its per-step callback and its
// dialog answered by TQ_SCRIPT) and in tev, loaded from the Extensions
// dialog, where a break on a function stops the run at its start.
#include <gtest/gtest.h>

#include <string>

#include "benchrun.h"
#include "testkit.h"

using namespace testkit;

namespace {

std::string load() { return "load " + bindir() + "/EXTENSIONS/haltor.so\ninit\n"; }

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

size_t count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(HaltorBench, Entries) {
  RunResult r = RunBench("", load());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "description Set a CODE BREAK\n"
            "help Watches the value of the PC, and when matching a uinque selected address, stops the code "
            "execution\\r\\n\n"
            "loadtype 0\ncommand haltor\naccepted\ninit 1\n");
  // Only a simulation; the full general group.
  r = RunBench("-e 2", load());
  EXPECT_TRUE(has(r.out, "refused\n")) << r.out;
  r = RunBench("-x GetTevInstallDir", load());
  EXPECT_TRUE(has(r.out, "init 0\n")) << r.out;
}

TEST(HaltorBench, BreakFiresOnceThenGoes) {
  // The bench's PC goes up by 4 a step. Each address form arms the break;
  // a second command while it is armed only says so.
  struct Case {
    const char *arg, *pc;
  } cases[] = {{"4096", "0x1000"}, {"0x1000", "0x1000"}, {"010", "0x8"}};
  for (const Case &c : cases) {
    RunResult r = RunBench("", load() + "reg pc 0\ncall haltor " + c.arg + "\ncallbacks\ncall haltor 0x2000\n" +
                                   "step 5000\nreg pc\ncallbacks\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "call 1\ncallbacks step 1 ")) << c.arg << "\n" << r.out;
    std::string box = std::string("BreakPoint already Defined at ") + c.pc;
    EXPECT_TRUE(has(r.err, box + ": " + box + "\n")) << r.err;
    EXPECT_EQ(count(r.out, "StopExecution\n"), 1u) << r.out;
    EXPECT_TRUE(has(r.out, std::string("StopExecution\nreg pc ") + c.pc + "\ncallbacks step 0 ")) << r.out;
  }
  // Once it has fired, a new command arms a new break.
  RunResult r = RunBench("", load() + "reg pc 0\ncall haltor 8\nstep 10\ncall haltor 16\nstep 10\nreg pc\n");
  EXPECT_EQ(count(r.out, "StopExecution\n"), 2u) << r.out;
  EXPECT_TRUE(has(r.out, "reg pc 0x10\n")) << r.out;
}

TEST(HaltorBench, Dialog) {
  TempDir dir;
  // An empty address keeps the dialog open; "0x30" then arms 0x30. "0x"
  // alone reads as 0. Function with nothing chosen keeps it open, and with
  // no answer left it is cancelled: nothing is armed.
  writefile(dir.file("script"),
            "dialog HALTOR\n  check 1001 1\n  set 10\n  press 1\n  set 10 0x30\n  press 1\n"
            "dialog HALTOR\n  check 1001 1\n  set 10 0x\n  press 1\n"
            "dialog HALTOR\n  press 1\n");
  RunResult r = RunBench("", load() + "reg pc 0\ncall haltor\nstep 100\nreg pc\ncall haltor\ncall haltor 1\n"
                                      "reg pc 0xfffffffc\nstep 1\ncall haltor\ncallbacks\n",
                         "TQ_SCRIPT=" + quote(dir.file("script")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "call 1\nStopExecution\nreg pc 0x30\ncall 1\ncall 1\nStopExecution\ncall 0\n"
                         "callbacks step 0 "))
      << r.out;
  EXPECT_TRUE(has(r.err, "BreakPoint already Defined at 0x0: ")) << r.err;
}

// In tev: loaded from the Extensions dialog; the dialog's function list
// arms a break at the function's start, where the run stops and says so.
TEST(Haltor, FunctionBreakStopsTheRun) {
  TempDir dir;
  run("mkdir -p " + quote(dir.file("settings")));
  writefile(dir.file("m.c"), "int n;\n\nvoid f(void)\n{\n    n = 1;\n}\n\nint main(void)\n{\n    f();\n    return n;\n}\n");
  writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start:\n lis r1,2\n bl _main\n dc.l 0\n");
  std::string b = bindir() + "/";
  RunResult r = run("cd " + quote(dir.path()) + " && " + quote(b + "tqppc") + " +debug m.c && " + quote(b + "tappc") +
                    " -x start.s && " + quote(b + "tlppc") +
                    " -o m.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 start.o m.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  writefile(dir.file("c.in"), "cmdwin /s\n");
  writefile(dir.file("run.cmd"), "haltor\ngo\nmess \"stopped %x\\n\", $pc\nmess \"f %x\\n\", f\n");
  writefile(dir.file("script"), "menu 1350\ndialog EXTENSIONS\n  select 200 \"Set a CODE BREAK\"\n  press 100\n"
                                "  press 102\ndialog HALTOR\n  select 11 f\n  press 1\nclick WINCMD 10 10\n"
                                "type input run.cmd\nkey 13\nsnap snap\nquit\n");
  r = run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=settings TQ_SCRIPT=script timeout 60 " +
          quote(b + "tev") + " -b -v -i c.in m.out");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string cmd = readfile(dir.file("snap/WINCMD-1.txt"));
  unsigned pc = 0, fn = 0;
  // The run's end says the extension stopped it, where.
  size_t said = cmd.find("\nrow 15 ***** stopped by an extension at "), stop = cmd.find("\nrow 30 stopped "),
         f = cmd.find("\nrow 45 f ");
  ASSERT_TRUE(said != std::string::npos && stop != std::string::npos && f != std::string::npos) << cmd << r.err;
  unsigned at = 0;
  ASSERT_EQ(sscanf(cmd.c_str() + said, "\nrow 15 ***** stopped by an extension at %x", &at), 1);
  ASSERT_EQ(sscanf(cmd.c_str() + stop, "\nrow 30 stopped %x", &pc), 1);
  ASSERT_EQ(sscanf(cmd.c_str() + f, "\nrow 45 f %x", &fn), 1);
  EXPECT_EQ(pc, fn) << cmd;
  EXPECT_EQ(at, pc) << cmd;
  EXPECT_NE(pc, 0u) << cmd;
}

}  // namespace
