// The statechart shell on the extension bench: its entries, its three
// registrations from InitExtension to CloseExtension, and a command that
// does nothing.
#include <gtest/gtest.h>

#include <string>

#include "benchrun.h"

namespace {

// First line of each bench script here; the commands that follow act on the extension it loads.
const std::string load = "load " + testkit::bindir() + "/EXTENSIONS/stavolt.so\n";

// The event, loadprog and reset lines run while the callbacks are registered, and the expected
// output has nothing for them: the second "call 1" is followed directly by the counts.
TEST(Stavolt, RegistersThreeCallbacksUntilClosed) {
  testkit::RunResult r = RunBench("-p ANY -e 3", load + "callbacks\ninit\ncallbacks\ncall Stavolt\ncall Stavolt go on\n"
                                                       "event 1\nloadprog p.out\nreset\ncallbacks\nclose\ncallbacks\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Expected both before init and after close, so a registration that CloseExtension left behind
  // would show as a 1.
  std::string none = "callbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n";
  EXPECT_EQ(r.out, "description Statechart Stavolt Interface \nhelp Statechart Stavolt Interface \nloadtype 0\n"
                   "command Stavolt\nversion V1.0a (24-MAI-2004)\naccepted\n" + none + "init 1\n" +
                   "callbacks step 0 event 1 load 1 reset 1 status 0 update 0 session 0 hooks 0\ncall 1\ncall 1\n" +
                   "callbacks step 0 event 1 load 1 reset 1 status 0 update 0 session 0 hooks 0\nclose 1\n" + none);
}

// The shell calls neither of these two functions itself, yet init must return 0 when one is
// absent, since binding asks for whole groups. The counts stay 0 because binding comes before the
// first registration.
TEST(Stavolt, RefusesADebuggerWithoutItsApi) {
  for (const char *missing : {"UnRegisterSessionFunction", "CheckEvent"}) {
    testkit::RunResult r = RunBench(std::string("-x ") + missing, load + "init\ncallbacks\n");
    EXPECT_NE(r.out.find("init 0\ncallbacks step 0 event 0 load 0 reset 0"), std::string::npos) << missing << r.out;
  }
  // The short general group: GetTevInstallDir is not asked for.
  testkit::RunResult r = RunBench("-x GetTevInstallDir", load + "init\n");
  EXPECT_NE(r.out.find("init 1\n"), std::string::npos) << r.out;
}

// Loaded in tev from the Extensions dialog, its word takes the lines that
// begin with it exactly, silently; another spelling stays unknown.
TEST(Stavolt, TakesItsWordInTev) {
  using namespace testkit;
  // tev runs from a private copy whose EXTENSIONS directory holds just this one library, with its
  // own settings directory, so an installed set-up cannot change the result.
  TempDir dir;
  run("mkdir -p " + quote(dir.file("bin/EXTENSIONS")) + " " + quote(dir.file("settings")));
  ASSERT_EQ(run("cp " + quote(bindir() + "/tev") + " " + quote(dir.file("bin/tev")) + " && cp " +
                quote(bindir() + "/EXTENSIONS/stavolt.so") + " " + quote(dir.file("bin/EXTENSIONS")))
                .status,
            0);
  writefile(dir.file("c.in"), "cmdwin /s\n");
  // The last line prints "done" to prove that the command file goes on after the unknown word.
  writefile(dir.file("st.cmd"), "Stavolt\nStavolt any words\nstavolt\nmess \"done\\n\"\n");
  writefile(dir.file("script"), "menu 1350\ndialog EXTENSIONS\n  select 200 \"Statechart Stavolt Interface \"\n"
                                "  press 100\n  press 102\ntype input st.cmd\nkey 13\nsnap snap\nquit\n");
  // timeout ends a tev that never reaches the script's quit; its nonzero status then fails the
  // test.
  RunResult r = run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=settings TQ_SCRIPT=script "
                    "timeout 60 bin/tev -b -v -i c.in");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string cmd = readfile(dir.file("snap/WINCMD-1.txt"));
  // The rows are adjacent, so the two accepted Stavolt lines printed nothing between them.
  EXPECT_NE(cmd.find("row 0 Tev>input st.cmd\nrow 15 #error: unknown command: stavolt\nrow 30 done\n"),
            std::string::npos)
      << cmd;
}

}  // namespace
