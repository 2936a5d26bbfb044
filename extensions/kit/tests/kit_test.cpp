// The kit through its fixture on the extension bench, and its binders on a
// module that lacks most names.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "benchrun.h"
#include "harness.h"
#include "kit.h"

namespace {

// The bench's run from the build folder, and the folder it answers for GetTevDir.
struct BenchRun {
  // The tests expect 0 for a script that ran through, 1 for a line the bench could not carry out
  // and 2 for bad options.
  int code;
  std::string out, err;
};
// The commands reach the bench through a temporary file, and env is put before the command line as
// shell assignments. RunBench limits the run to 60 seconds, so a hanging bench fails its test
// instead of blocking the suite.
BenchRun bench(const std::string &options, const std::string &commands, const std::string &env = "") {
  testkit::RunResult r = RunBench(options, commands, env);
  return BenchRun{r.status, r.out, r.err};
}
std::string slurp(const std::string &p) { return testkit::readfile(p); }

// What loading the fixture prints, so the expected output of the fixture's tests starts with it.
// Control characters in a text are shown escaped: the help ends in \r\n as visible characters,
// followed by the bench's own line end.
const std::string probed =
    "description Kit fixture\nhelp Kit fixture\\r\\n\nloadtype 4\ncommand kitfix\nversion V0.1\naccepted\n";

// The nine popups of the bench's own menu bar, which come before the kit's popup in each listing.
std::string popups() {
  std::string s;
  for (int i = 0; i < 9; i++) s += "menu 0 popup enabled &" + std::to_string(i) + "\n";
  return s;
}

// The number after "menu" is the depth, and state is that of the fixture's own submenu, the item
// setstate greys. The ids are the reserved base 30000 plus offsets 0 to 2; the separator has none
// because KitRenumberMenu skips items without text. Gamma is grey on its own account, whatever the
// state of the submenu.
std::string kitmenu(const char *state) {
  return "menu 0 popup enabled &Kit\nmenu 1 popup " + std::string(state) +
         " &Fixture\nmenu 2 30000 enabled &Alpha\nmenu 2 separator\nmenu 2 30001 enabled &Beta\n"
         "menu 2 30002 grayed &Gamma\n";
}

// The submenu starts grey, a successful load enables it, status 1 greys it and status 0 enables it
// again. The second init answers 1 from the initialised check, so the menu is not inserted twice
// and one load and one status callback remain registered.
TEST(KitBench, InitPutsTheSubmenuUnderTheSharedPopupAndFollowsLoadsAndRuns) {
  BenchRun r = bench("", "load tools/kitfixture.so\ninit\nmenubar\nloadprog p.out\nmenubar\nstatus 1\nmenubar\n"
                    "status 0\nmenubar\ninit\nmenubar\ncallbacks\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed + "init 1\n" + popups() + kitmenu("grayed") + popups() + kitmenu("enabled") + popups() +
                       kitmenu("grayed") + popups() + kitmenu("enabled") + "init 1\n" + popups() +
                       kitmenu("enabled") + "callbacks step 0 event 0 load 1 reset 0 status 1 update 0 session 0 hooks 0\n");
}

// With base 30000 and three commands, 30001 is offset 1 and runs, while 30003 is offset 3 and is
// ignored. For help, 29999 lies below the base and 30003 above the last id, so neither prints.
// 30002 runs although its item is grey, because the message hook goes by the id alone.
TEST(KitBench, CommandsAndMenuHelpOfOwnIdsOnly) {
  BenchRun r = bench("", "load tools/kitfixture.so\ninit\nmenu 30001\nmenuhelp 30000\nmenu 30003\nmenuhelp 29999\n"
                    "menuhelp 30003\nmenu 30002\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed + "init 1\nLeftStatus command 1\nLeftStatus Alpha help\nLeftStatus command 2\n");
}

// The -x option hides one export. Binding fails between the head and the tail, before
// KitInitExtension reaches the menu or the callbacks, so the host's menu and callback counts must
// be unchanged.
TEST(KitBench, MissingInstallDirRefusesBeforeTouchingTheHost) {
  BenchRun r = bench("-x GetTevInstallDir", "load tools/kitfixture.so\ninit\nmenubar\ncallbacks\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed + "init 0\n" + popups() +
                       "callbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n");
}

// The hook covers the four bytes 0x1000 to 0x1003. The write at 0x1003 reports the new value 7, so
// the store came first. The long at 0xffe spreads 11 22 33 44 over 0xffe to 0x1001 and leaves 0x33
// at 0x1000, but it starts below the range and does not fire. 0x1004 is one byte past the end.
TEST(KitBench, MemoryHookRunsAfterTheStoreOnTheFirstAddress) {
  BenchRun r = bench("", "load tools/kitfixture.so\ninit\ncall kitfix hook 0x1000 4 2\nwrite 0x1003 7\n"
                    "write 0xffe 0x11223344 4\nread 0x1000\nwrite 0x1004 1\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed + "init 1\ncall 1\nLeftStatus hook 0x1003 1 2 0x7\nread 0x1000 0x33\n");
}

// Key 0x74 is F5 and goes to tev's FunctionKey, while 0x22 is Page Down and goes to the pane.
// Message 5 is WM_SIZE, and its 0x00c80190 packs height 200 and width 400. The load is made to
// fail on purpose: the windows must already close when it begins, in phase 0.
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
  // Each pass takes one windows listing. The bar and the pane are searched from the host's line
  // onward, since windows are listed in creation order and the host is created before its
  // children.
  size_t at = 0;
  while ((at = r.out.find("window KITHOST-1 ", at)) != std::string::npos) {
    // The six numbers are left, top, right and bottom of the window, then the width and height of
    // its client area.
    int l, t, rr, b, cw, ch, bl, bt, br, bb, bw, bh, pl, pt, pr, pb, pw, ph;
    ASSERT_EQ(sscanf(r.out.c_str() + at, "window KITHOST-1 %d %d %d %d %d %d", &l, &t, &rr, &b, &cw, &ch), 6);
    size_t bar = r.out.find("window CHILDMENU-1 ", at), pane = r.out.find("window KITPANE-1 ", at);
    ASSERT_NE(bar, std::string::npos);
    ASSERT_NE(pane, std::string::npos);
    sscanf(r.out.c_str() + bar, "window CHILDMENU-1 %d %d %d %d %d %d", &bl, &bt, &br, &bb, &bw, &bh);
    sscanf(r.out.c_str() + pane, "window KITPANE-1 %d %d %d %d %d %d", &pl, &pt, &pr, &pb, &pw, &ph);
    EXPECT_EQ(br - bl, cw);
    EXPECT_EQ(pr - pl, cw);
    // The pane has to begin exactly where the bar ends, and the two heights must add up to the
    // client height, leaving neither a gap nor an overlap.
    EXPECT_EQ(pt, bb);
    EXPECT_EQ((bb - bt) + (pb - pt), ch);
    seen++;
    // One step past this match, or the next find would return the same line forever.
    at++;
  }
  // Three listings were asked for and only the first two may show the host, so the count also
  // proves that the load closed it.
  EXPECT_EQ(seen, 2) << r.out;
  EXPECT_EQ(r.out.find("KITHOST", r.out.rfind("loadprog")), std::string::npos);
}

// The bench stops at the first line it cannot carry out, with what was printed before still in
// out. An unknown command and a window that does not exist both give 1; an unknown option gives 2
// and the usage text.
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

// Memory is big-endian: after the poke 0x100 holds 12 34 56 78, so two bytes from 0x101 read
// 0x3456. Three steps of 2 cycles each move pc by 4 a step to 0xc and count 6 cycles. A library
// that cannot be loaded is reported in the output and is not a script error.
TEST(KitBench, ServesMemoryRegistersAndCycles) {
  BenchRun r = bench("", "poke 0x100 0x12345678 4\npeek 0x101 2\nreg r1 5\nreg r1\nreg pc\nstep 3 2\nreg pc\ncycles\n"
                    "load nosuch.so\ninit\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "peek 0x101 0x3456\nreg r1 0x5\nreg pc 0x0\nreg pc 0xc\ncycles 6\nload failed\ninit none\n");
}

// The probe module: each "call probe WHAT" shows what the API answered.
const std::string probeload = "load tests/kitprobe.so\ninit\n";
// Ends before the "check" line, because that line depends on the processor and execution type
// chosen by the options.
const std::string probed2 = "description Kit probe\nhelp \nloadtype 0\ncommand probe\noptions what\n";

TEST(KitBench, OptionsReachTheProbeTheEntriesAndTheApi) {
  // An @ in out stands for the bench's own folder with a trailing slash, which is known only at
  // run time and filled in below.
  struct Case {
    const char *options, *out, *err;
  } cases[] = {
      {"", "check PPC 1\naccepted\ninit 1\nLeftStatus PPC 1 @ @ [] 4 8 148 4 30000 9 3 -1\ncall 1\n", ""},
      {"-p ST7 -d /tmp/benchdir -e 0x1",
       "check ST7 1\naccepted\ninit 1\nLeftStatus ST7 1 /tmp/benchdir/ /tmp/benchdir/ [] 4 8 148 4 30000 9 3 -1\ncall 1\n",
       ""},
      {"-e 2", "check PPC 2\naccepted\ninit 0\nLeftStatus PPC 2 @ @ [] 4 8 148 4 30000 9 3 -1\ncall 1\n",
       "EXTENSION: Extension Requires a SIMULATION TEV\n"},
      {"-p NONE", "check NONE 1\nrefused\ninit none\ncall none\n", ""},
  };
  std::string tools = testkit::tooldir() + "/";
  for (const Case &c : cases) {
    BenchRun r = bench(c.options, probeload + "call probe info\n");
    std::string want = probed2 + c.out;
    for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, tools);
    EXPECT_EQ(r.code, 0) << c.options;
    EXPECT_EQ(r.out, want) << c.options;
    EXPECT_EQ(r.err, c.err) << c.options;
  }
  // A value that is no number, a missing value and a second script name are all usage errors.
  for (const char *bad : {"-e x", "-e", "a b"}) EXPECT_EQ(bench(bad, "").code, 2) << bad;
}

// The probe sets the two result fields to 7 and 0x55 beforehand, so a row showing them proves that
// nothing was written. In the table 69 goes with text that parses but cannot be evaluated (a zero
// divisor, an unknown name), and 58 with malformed text.
TEST(KitBench, ExpressionOverSymbolsWithCPrecedence) {
  struct Case {
    const char *flagsandtext, *shown;   // result, isFloat, value32 (7 and 0x55 when untouched)
  } cases[] = {
      {"1 a*b+(c|4)-~0", "0 0 0x23"},
      {"1 -1 >> 28 ^ 1 << 4 & 0x30 % 7", "0 0 0xf"},
      {"1 !c + !!a + 010 + 0x10", "0 0 0x1a"},
      {"1 w", "0 0 0x1234"},   // a 2-byte variable reads two bytes
      {"0 a", "0 7 0x55"},     // flags 0: errors only, nothing written
      {"1 a / (b - 3)", "69 7 0x55"},
      {"1 nosuch + 1", "69 7 0x55"},
      {"1 1 2", "58 7 0x55"},
      {"1 (1 + 2", "58 7 0x55"},
      {"1 7 \"x\"", "0 0 0x7"},   // a quote ends the text
  };
  // c is never poked and reads as 0, which the expected values rely on.
  std::string cmds = probeload + "sym a 0x100 4\nsym b 0x104 2\nsym c 0x108 1\nsym w 0x10a 2\npoke 0x100 10 4\n"
                                 "poke 0x104 3 2\npoke 0x10a 0x12345678 4\n";
  std::string want;
  for (const Case &c : cases) {
    cmds += std::string("call probe expr ") + c.flagsandtext + "\n";
    want += std::string("LeftStatus expr ") + c.shown + "\ncall 1\n";
  }
  BenchRun r = bench("", cmds);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed2 + "check PPC 1\naccepted\ninit 1\n" + want);
}

// A size argument keeps only the variables of that size: 2 leaves b and c, and 8 leaves an empty
// list. An unknown variable gives a dash and zeros. The two steps bring the saved pc to 0x8.
TEST(KitBench, VariableAndRegisterLists) {
  BenchRun r = bench("", probeload + "call probe vars\nsym a 0x100 4\nsym b 0x104 2\nsym c 0x108 2\ncall probe vars\n"
                                     "call probe vars 2\ncall probe vars 8\ncall probe var b\ncall probe var zz\n"
                                     "reg r3 0x42 2\nstep 2\ncall probe regs r3\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed2 + "check PPC 1\naccepted\ninit 1\nLeftStatus vars\ncall 1\nLeftStatus vars a b c\ncall 1\n"
                             "LeftStatus vars b c\ncall 1\nLeftStatus vars\ncall 1\nLeftStatus var b 2 1 0x104\ncall 1\n"
                             "LeftStatus var - 0 0 0x0\ncall 1\nLeftStatus regs pc r3\nLeftStatus saved pc 0x8 0x42 2\n"
                             "call 1\n");
}

// These calls are printed instead of acting on a debugger. Tracing changes only the reports: the
// second write prints no Write lines, yet reads back the same memory. The byte 0xff at 0x200 and
// the word 0x2345 at 0x202 read together as 0xff002345, since 0x201 was never written.
TEST(KitBench, ReportsTheCallsThatWouldActOnTheDebugger) {
  BenchRun r = bench("", probeload + "call probe calls\ncall probe print My Title\ncall probe mess Cap\n"
                                     "call probe sound ding.wav\ntrace on\ncall probe write\ntrace off\ncall probe write\n"
                                     "call probe color 3\ncall probe color 19\nloadprog p.out\ncall probe info\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed2 + "check PPC 1\naccepted\ninit 1\n"
                             "RaiseInterrupt 0xfff6\nExecTargetCode\nStartTargetCode\nAppendToPath a dir\n"
                             "PrependToPath \nSetTevWindow 0xf020\nMiddleStatus mid\nRightStatus tab\\there\n"
                             "FunctionKey 0x70\nSetChronology 1\nLoadTargetFile prog.h08\nLeftStatus running 0\ncall 1\n"
                             "TevPrintFile My Title\nprint first\nprint second\\tcolumn\nprint \nLeftStatus printed 1\n"
                             "call 1\nMyMultMessShow Cap: red word and\\nmore\ncall 1\ncall 1\nPlaySound ding.wav 0x20001\n"
                             "WriteByte 0x200 0xff\nWriteWord 0x202 0x2345\nWriteLong 0x204 0xdeadbeef\n"
                             "LeftStatus read 0xff002345 0xdeadbeef\ncall 1\n"
                             "LeftStatus read 0xff002345 0xdeadbeef\ncall 1\n"
                             "LeftStatus color 0xff0000\ncall 1\nLeftStatus color 0x0\ncall 1\n"
                             "LeftStatus PPC 1 " +
                       testkit::tooldir() + "/ " + testkit::tooldir() + "/ [p.out] 4 8 148 4 30000 9 3 -1\ncall 1\n");
}

// Single steps call the step callback but not the status callback, which only frames a run with 1
// and 0. The count stands at 7 when the long run begins with 4 cycles a step, so it passes 11, 15
// and 19 and stops at 23, the first value not below 20. Seven steps in all leave pc at 0x1c.
TEST(KitBench, PerStepCallbacksStatusAndStop) {
  BenchRun r = bench("", probeload + "call probe step\ncall probe status\nstep 2 3\nrun 1\ncall probe unstep\ncallbacks\n"
                                     "call probe stopat 20\nrun 100 4\ncycles\nreg pc\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, probed2 + "check PPC 1\naccepted\ninit 1\ncall 1\ncall 1\nLeftStatus step 3\nLeftStatus step 6\n"
                             "LeftStatus status 1\nLeftStatus step 7\nLeftStatus status 0\ncall 1\n"
                             "callbacks step 0 event 0 load 0 reset 0 status 1 update 0 session 0 hooks 0\ncall 1\n"
                             "LeftStatus status 1\nStopExecution\nLeftStatus status 0\ncycles 23\nreg pc 0x1c\n");
}

// A missing export and a missing library both print "dll failed", and the script goes on with exit
// status 0.
TEST(KitBench, DllCallsAnArgumentlessExport) {
  BenchRun r = bench("", "dll tests/kitprobe.so ProbeZero\ndll tests/kitprobe.so ProbeSeven\n"
                         "dll tests/kitprobe.so NoSuch\ndll nosuch.so ProbeZero\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "dll 0\ndll 1\ndll failed\ndll failed\n");
}

// A suffix such as #2 picks the second window of a class. The key 0x41 also yields the character
// 0x61 from the queue, whereas the char command delivers only its own character. After one of the
// two windows is closed, the one left is listed as number 1.
TEST(KitBench, WindowsInCreationOrderWithTheirControlsAndInput) {
  BenchRun r = bench("", probeload + "call probe controls\ncall probe controls\nwindows\nlist LISTBOX#2\n"
                                     "list COMBOBOX\ntree SysTreeView32\npixel PROBEWIN#2 10 10\n"
                                     "drag PROBEWIN 10 10 50 30\nclick PROBEWIN#2 5 6\nkey PROBEWIN 0x41\n"
                                     "char PROBEWIN 0x62\nwclose PROBEWIN\nwindows\nshow PROBEWIN\n");
  EXPECT_EQ(r.code, 0) << r.err;
  std::string frame = "window EXTBENCH-1 20 20 788 596 760 530 Extension bench\n"
                      "window MDICLIENT-1 24 62 784 592 760 530 \n";
  // Both probe windows open at the same place with the same controls, so only the instance number
  // differs.
  auto probe = [](int n) {
    std::string k = std::to_string(n);
    return "window PROBEWIN-" + k + " 50 60 450 360 392 273 Probe window\nwindow LISTBOX-" + k +
           " 254 83 354 163 100 80 \nwindow COMBOBOX-" + k + " 254 183 354 204 100 21 \nwindow SysTreeView32-" + k +
           " 254 263 354 343 100 80 \n";
  };
  EXPECT_EQ(r.out, probed2 + "check PPC 1\naccepted\ninit 1\ncall 1\ncall 1\n" + frame + probe(1) + probe(2) +
                       "item 0 one\nitem 1 two\\there\nitem 0 x\nitem 1 y\nitem 2 z\n"
                       "node 0 A\nnode 1 B\nnode 2 B1\nnode 0 C\npixel 10 10 123456\n"
                       "LeftStatus down 10 10\nLeftStatus up 50 30 after 5 moves\n"
                       "LeftStatus down 5 6\nLeftStatus up 5 6 after 0 moves\n"
                       // A key goes through the queue as a user's: its character follows.
                       "LeftStatus probe key 0x41\nLeftStatus probe char 0x61\nLeftStatus probe char 0x62\n" +
                       frame + probe(1) + "class PROBEWIN\ntitle Probe window\nrect 50 60 450 360\n");
}

// The script answers the probe's message box with No, which the API returns as 7. One snapshot is
// taken by command and the other when the bench ends, with the host window still open in both.
TEST(KitBench, AnswerScriptAndSnapshots) {
  std::string dir = testing::TempDir() + "kitsnap";
  // The folder is emptied first, so files left by an earlier run cannot satisfy the checks.
  ASSERT_EQ(system(("rm -rf " + dir + " && mkdir -p " + dir + " && echo 'box no' >" + dir + "/s").c_str()), 0);
  BenchRun r = bench("", probeload + "call probe box\nload tools/kitfixture.so\ninit\ncall kitfix window\nsnap " + dir +
                                     "/now\n",
                     "TQ_SCRIPT=" + dir + "/s TQ_SNAPSHOT=" + dir + "/end");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("LeftStatus box 7\n"), std::string::npos) << r.out;
  for (const char *when : {"now", "end"}) {
    EXPECT_NE(slurp(dir + "/" + when + "/KITHOST-1.txt").find("title Kit window\n"), std::string::npos) << when;
    EXPECT_NE(slurp(dir + "/" + when + "/EXTBENCH-1.txt").find(" popup &Kit\n"), std::string::npos) << when;
  }
}

// Runs the binder inside the test process, on this program's own tev. The bench tests above work
// in a child process and leave this table alone, so its slots are still null here.
TEST(KitBind, StopsAtTheFirstMissingNameAndRebindsTheSame) {
  HMODULE nine = LoadLibrary("tests/kitnine.so");
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(BindTevFuncs(nine), 0);
  // The table is read as an array of pointers: its slots are declared in lookup order, so the
  // first nine names of the general head are slots 0 to 8.
  void *const *slots = (void *const *)&tev;
  for (int i = 0; i < 9; i++) EXPECT_NE(slots[i], nullptr) << i;
  // The lookup of the tenth name fails and ends the loop, so its slot holds null and the later
  // ones were never written.
  for (size_t i = 9; i < sizeof tev / sizeof(void *); i++) EXPECT_EQ(slots[i], nullptr) << i;
  EXPECT_EQ((void *)tev.AppendToPath, (void *)GetProcAddress(nine, "AppendToPath"));

  // A second binding writes the same addresses (a whole binding twice: the
  // second init through the bench answers 1 again).
  TevFuncTable first = tev;
  EXPECT_EQ(BindTevFuncs(nine), 0);
  EXPECT_EQ(memcmp(&first, &tev, sizeof tev), 0);
}

}  // namespace
