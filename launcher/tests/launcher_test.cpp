// kelvppc run for real from a folder of its own, with a stand-in IDE
// library beside it and a settings folder standing for the Windows folder.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

using namespace testkit;

namespace {

struct Launcher {
  TempDir dir;
  Launcher(const char *stub) {
    run("mkdir -p " + quote(dir.file("bin")) + " " + quote(dir.file("windows")));
    EXPECT_EQ(run("cp " + quote(bindir() + "/kelvppc") + " " + quote(dir.file("bin/kelvppc"))).status, 0);
    if (stub) {
      std::string from = testdir() + "/launcher/" + stub + ".so";
      EXPECT_EQ(run("cp " + quote(from) + " " + quote(dir.file("bin/KELVDLL.so"))).status, 0);
    }
  }
  RunResult start(const std::string &args) {
    return run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TQ_SETTINGS_DIR=" + quote(dir.file("windows")) +
               " KELVSTUB_LOG=log timeout 60 bin/kelvppc " + args);
  }
};

TEST(Launcher, CallsTheIdeWithItsArgumentsAndExitsWithItsResult) {
  Launcher l("kelvstub");
  writefile(l.dir.file("windows/KELVPPC.INI"), "[Kelv]\nfirst=1\n");
  RunResult r = l.start("a   b");
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readfile(l.dir.file("log")),
            "ide KELVDLL.so\ninstance launcher\nprevious null\nexe launcher\ncommandline a b\nshow 10\n8\nKELVPPC\n"
            "KelvPPC\n" + l.dir.file("bin/KELVPPC.INI") + "\nPPCLKF.LKF\nDEFSPPC.OPT\nCOMPPPC.OPT\nASMPPC.OPT\n0\n"
            ".ppc\nPPC.MDL\nPPCAWRD.DLL\n0 0 1\n");
  EXPECT_EQ(readfile(l.dir.file("bin/KELVPPC.INI")), "[Kelv]\nfirst=1\n");
  // The copy beside the launcher is never replaced, and without a settings
  // file anywhere the IDE still gets the path.
  writefile(l.dir.file("windows/KELVPPC.INI"), "[Kelv]\nsecond=1\n");
  EXPECT_EQ(l.start("").status, 5);
  EXPECT_EQ(readfile(l.dir.file("bin/KELVPPC.INI")), "[Kelv]\nfirst=1\n");
  run("rm " + quote(l.dir.file("windows/KELVPPC.INI")) + " " + quote(l.dir.file("bin/KELVPPC.INI")));
  EXPECT_EQ(l.start("").status, 5);
  EXPECT_FALSE(exists(l.dir.file("bin/KELVPPC.INI")));
  EXPECT_NE(readfile(l.dir.file("log")).find("commandline \n"), std::string::npos);
}

// A settings folder given with its trailing separator takes no second one.
TEST(Launcher, SettingsFolderWithATrailingSeparator) {
  Launcher l("kelvstub");
  writefile(l.dir.file("windows/KELVPPC.INI"), "x\n");
  RunResult r = run("cd " + quote(l.dir.path()) + " && TQ_DISPLAY=none TQ_SETTINGS_DIR=" +
                    quote(l.dir.file("windows") + "/") + " timeout 60 bin/kelvppc");
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(readfile(l.dir.file("bin/KELVPPC.INI")), "x\n");
}

TEST(Launcher, NoLibraryOrNoEntryIsAFailure) {
  struct Case {
    const char *stub, *message;
  } cases[] = {{nullptr, "Error: Can't LOCATE KERNEL DLL \n"}, {"kelvnoentry", "Error: WRONG DLL MISSING MAIN FUNCTION\n"}};
  for (const Case &c : cases) {
    Launcher l(c.stub);
    // Only its own folder counts: a library in the current folder is not the IDE.
    run("cp " + quote(testdir() + "/launcher/kelvstub.so") + " " + quote(l.dir.file("KELVDLL.so")));
    RunResult r = l.start("x");
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(exists(l.dir.file("log")));
  }
}

}  // namespace
