// The command language on its own, linked without the windows: every entry of
// uinotify keeps what it had at start, and a program still loads, steps, runs
// to its end and shows its values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "progbuild.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/notify.h"
#include "command/output.h"
#include "command/runstate.h"
#include "model/program.h"
#include "model/sink.h"
#include "model/target.h"
#include "testkit.h"

using namespace testkit;

namespace {

std::string out;
void capture(const char *text, int length) { out.append(text, (size_t)length); }
void noexit(int code) { out += "exit " + std::to_string(code) + "\n"; }

// Three passes adding 2 to r3, ending at the word 0 (0x101c); the code below
// __vle__ is not VLE code.
const char *const kLoop =
    " xdef _main\n"
    " xdef __vle__\n"
    "_main:\n"
    " li r3,0\n"
    " li r4,3\n"
    " mtctr r4\n"
    "loop: addi r3,r3,2\n"
    " bdnz loop\n"
    " nop\n"
    " nop\n"
    " dc.l 0\n"
    "__vle__:\n";

TEST(Windowless, LoadStepRunAndShowWithoutWindows) {
  TempDir dir;
  RunResult built = asmlink(dir.path(), "w.s", kLoop, "-xx", "w.out", "-b .text=0x1000");
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  setenv("TEMP", dir.path().c_str(), 1);
  // Nothing above the command language filled in the record.
  ASSERT_EQ(uinotify.mainwindow(), nullptr);
  out.clear();
  SetOutputWindow(capture);
  SetExitHook(noexit);
  initengine();
  std::string file = dir.file("w.out");
  for (std::string line : {"load " + file, std::string("istep 2"), std::string("wregs"), std::string("wstack"),
                           std::string("disa"), std::string("path \"") + dir.path() + "|\"",
                           std::string("go"), std::string("x /x $r3")})
    docmdline(line.c_str(), 0);
  EXPECT_NE(out.find("illegal instruction at 0x0000101c"), std::string::npos) << out;
  EXPECT_NE(out.find("$r3 = 0x00000006"), std::string::npos) << out;
  EXPECT_EQ(out.find("exit"), std::string::npos) << out;
  // The run's end was recorded although no window heard of it.
  EXPECT_EQ(runstate.running, 0);
  EXPECT_EQ(std::string(pathcfg.srcpath ? pathcfg.srcpath : ""), dir.path());
  exitengine();
  SetOutputWindow(nullptr);
  SetExitHook(nullptr);
}

}  // namespace
