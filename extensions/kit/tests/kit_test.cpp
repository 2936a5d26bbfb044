// The kit through its fixture on the extension bench, and its binders on a
// module that lacks most names.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"
#include "kit.h"

namespace {

struct BenchRun {
  int code;
  std::string out, err;
};

std::string slurp(const std::string &p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs build/tools/extbench with options on the commands.
BenchRun bench(const std::string &options, const std::string &commands) {
  // One set of files per test: ctest runs the tests side by side.
  std::string dir = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() + "-";
  std::string cmd = dir + "kitcmds.txt", o = dir + "kitout.txt", e = dir + "kiterr.txt";
  std::ofstream(cmd) << commands;
  std::string line = "tools/extbench " + options + " " + cmd + " >" + o + " 2>" + e;
  int st = system(line.c_str());
  return BenchRun{WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(o), slurp(e)};
}

const std::string probed =
    "description Kit fixture\nhelp Kit fixture\\r\\n\nloadtype 4\ncommand kitfix\nversion V0.1\naccepted\n";

std::string popups() {
  std::string s;
  for (int i = 0; i < 9; i++) s += "menu 0 popup enabled &" + std::to_string(i) + "\n";
  return s;
}

std::string kitmenu(const char *state) {
  return "menu 0 popup enabled &Kit\nmenu 1 popup " + std::string(state) +
         " &Fixture\nmenu 2 30000 enabled &Alpha\nmenu 2 separator\nmenu 2 30001 enabled &Beta\n"
         "menu 2 30002 grayed &Gamma\n";
}

TEST(KitBench, InitPutsTheSubmenuUnderTheSharedPopupAndFollowsLoadsAndRuns) {
  BenchRun r = bench("", "load tools/kitfixture.so\ninit\nmenubar\nloadprog p.out\nmenubar\nstatus 1\nmenubar\n"
                    "status 0\nmenubar\ninit\nmenubar\ncallbacks\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed + "init 1\n" + popups() + kitmenu("grayed") + popups() + kitmenu("enabled") + popups() +
                       kitmenu("grayed") + popups() + kitmenu("enabled") + "init 1\n" + popups() +
                       kitmenu("enabled") + "callbacks step 0 event 0 load 1 reset 0 status 1 update 0 session 0 hooks 0\n");
}

TEST(KitBench, CommandsAndMenuHelpOfOwnIdsOnly) {
  BenchRun r = bench("", "load tools/kitfixture.so\ninit\nmenu 30001\nmenuhelp 30000\nmenu 30003\nmenuhelp 29999\n"
                    "menuhelp 30003\nmenu 30002\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed + "init 1\nLeftStatus command 1\nLeftStatus Alpha help\nLeftStatus command 2\n");
}

TEST(KitBench, MissingInstallDirRefusesBeforeTouchingTheHost) {
  BenchRun r = bench("-x GetTevInstallDir", "load tools/kitfixture.so\ninit\nmenubar\ncallbacks\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed + "init 0\n" + popups() +
                       "callbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n");
}

TEST(KitBench, MemoryHookRunsAfterTheStoreOnTheFirstAddress) {
  BenchRun r = bench("", "load tools/kitfixture.so\ninit\ncall kitfix hook 0x1000 4 2\nwrite 0x1003 7\n"
                    "write 0xffe 0x11223344 4\nread 0x1000\nwrite 0x1004 1\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed + "init 1\ncall 1\nLeftStatus hook 0x1003 1 2 0x7\nread 0x1000 0x33\n");
}

TEST(KitBench, HostWindowRoutesKeysLaysOutAndClosesOnLoad) {
  BenchRun r = bench("", "load tools/kitfixture.so\ninit\ncall kitfix window\ntext KITHOST\nmenubar CHILDMENU\n"
                    "key KITHOST 0x74\nkey KITHOST 0x22\ncommand KITPANE 40001\nwindows\n"
                    "send KITHOST 5 0 0x00c80190\nwindows\nloadprog q.out fail\nwindows\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("call 1\ntext Kit window\nmenu 0 40001 enabled &Save\nFunctionKey 0x74\n"
                       "LeftStatus pane key 0x22\nLeftStatus pane command 40001\n"),
            std::string::npos)
      << r.out;
  // The pane fills the client area below the bar, before and after a resize.
  int seen = 0;
  size_t at = 0;
  while ((at = r.out.find("window KITHOST-1 ", at)) != std::string::npos) {
    int l, t, rr, b, cw, ch, bl, bt, br, bb, bw, bh, pl, pt, pr, pb, pw, ph;
    ASSERT_EQ(sscanf(r.out.c_str() + at, "window KITHOST-1 %d %d %d %d %d %d", &l, &t, &rr, &b, &cw, &ch), 6);
    size_t bar = r.out.find("window CHILDMENU-1 ", at), pane = r.out.find("window KITPANE-1 ", at);
    ASSERT_NE(bar, std::string::npos);
    ASSERT_NE(pane, std::string::npos);
    sscanf(r.out.c_str() + bar, "window CHILDMENU-1 %d %d %d %d %d %d", &bl, &bt, &br, &bb, &bw, &bh);
    sscanf(r.out.c_str() + pane, "window KITPANE-1 %d %d %d %d %d %d", &pl, &pt, &pr, &pb, &pw, &ph);
    EXPECT_EQ(br - bl, cw);
    EXPECT_EQ(pr - pl, cw);
    EXPECT_EQ(pt, bb);
    EXPECT_EQ((bb - bt) + (pb - pt), ch);
    seen++;
    at++;
  }
  EXPECT_EQ(seen, 2) << r.out;
  EXPECT_EQ(r.out.find("KITHOST", r.out.rfind("loadprog")), std::string::npos);
}

TEST(KitBench, BadLinesAndOptions) {
  BenchRun r = bench("", "echo a b\nfrobnicate\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "a b\n");
  EXPECT_EQ(r.err, "extbench: line 2: cannot understand \"frobnicate\"\n");
  r = bench("", "text NOSUCH\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("extbench: line 1: "), std::string::npos);
  r = bench("-q", "");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage"), std::string::npos);
}

TEST(KitBench, ServesMemoryRegistersAndCycles) {
  BenchRun r = bench("", "poke 0x100 0x12345678 4\npeek 0x101 2\nreg r1 5\nreg r1\nreg pc\nstep 3 2\nreg pc\ncycles\n"
                    "load nosuch.so\ninit\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "peek 0x101 0x3456\nreg r1 0x5\nreg pc 0x0\nreg pc 0xc\ncycles 6\nload failed\ninit none\n");
}

TEST(KitBind, StopsAtTheFirstMissingNameAndRebindsTheSame) {
  HMODULE nine = LoadLibrary("tests/kitnine.so");
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(BindTevFuncs(nine), 0);
  void *const *slots = (void *const *)&tev;
  for (int i = 0; i < 9; i++) EXPECT_NE(slots[i], nullptr) << i;
  for (size_t i = 9; i < sizeof tev / sizeof(void *); i++) EXPECT_EQ(slots[i], nullptr) << i;
  EXPECT_EQ((void *)tev.AppendToPath, (void *)GetProcAddress(nine, "AppendToPath"));

  // A second binding writes the same addresses (a whole binding twice: the
  // second init through the bench answers 1 again).
  TevFuncTable first = tev;
  EXPECT_EQ(BindTevFuncs(nine), 0);
  EXPECT_EQ(memcmp(&first, &tev, sizeof tev), 0);
}

}  // namespace
