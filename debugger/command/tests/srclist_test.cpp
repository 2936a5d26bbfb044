// The source line reader and the listing of the current frame's lines, on a
// program with hand-written debug directives stopped inside a function.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "progbuild.h"
#include "command/dispatch.h"
#include "command/events.h"
#include "command/inspect.h"
#include "enginetest.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "testkit.h"

using namespace testkit;

namespace {

// Exercises the source line reader and the frame listing with files written to a temporary
// directory, which the fixture makes current so that bare relative names work. The listing test
// assembles, links and loads a program, runs it to a breakpoint through docmd, and compares the
// text collected in out. Teardown releases events, program and debug data before it returns to the
// saved directory and hands over to the base fixture.
struct SourceTest : EngineTest {
  char cwd[4096];
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    cmdstate.quietmode = 1;
    cmdstate.incmdfile = 1;
  }
  void TearDown() override {
    getsrcline(nullptr, 0);
    freeevents();
    freeprog();
    freedebug(1);
    EXPECT_EQ(chdir(cwd), 0);
    EngineTest::TearDown();
  }
};

TEST_F(SourceTest, ReaderKeepsItsPlaceAndReopensForEarlierLines) {
  writefile("s.txt", "one\r\n\ttwo\nx\tthree\nlast");
  auto line = [](int n) {
    const char *t = getsrcline("s.txt", n);
    return t ? std::string(t) : std::string("(null)");
  };
  EXPECT_EQ(line(3), "x       three");
  EXPECT_EQ(line(0), "last");            // the next line; no line end needed
  EXPECT_EQ(line(0), "(null)");          // past the end
  EXPECT_EQ(line(1), "one");             // '\r' dropped; the file is opened again
  EXPECT_EQ(line(2), "        two");
  EXPECT_EQ(line(1), "one");             // an earlier line reopens it
  EXPECT_EQ(line(9), "(null)");
  // A file that can't be opened yields a message in place of the line, not null; openpath reports
  // the same case as a negative number.
  EXPECT_EQ(std::string(getsrcline("nosuch.s", 4)), "file not found: nosuch.s");
  EXPECT_EQ(getsrcline(nullptr, 0), nullptr);
  EXPECT_LT(openpath("nosuch.s", 0), 0);
}

TEST_F(SourceTest, ListingOfTheCurrentFrame) {
  writefile("t.s",
            "\tswitch .text\n_main:\n"
            "\t.dstart \"t.s~main:1-9\"\n\t.dentry \"t.s~main:-16.0.0.0\"\n\tli r1,0x7000\n"
            "\t.dline \"t.s:3\"\n\tbl _f\n\t.dline \"t.s:4\"\n\tdc.l 0\n\t.dendfn \"t.s~main:9\"\n"
            "_f:\n\t.dstart \"t.s~f:10-14\"\n\t.dentry \"t.s~f:-32.0.0.0\"\n\t.dline \"t.s:11\"\n\tli r3,5\n"
            "\t.dline \"t.s:12-13\"\n\tblr\n\t.dendfn \"t.s~f:14\"\n"
            "__vle__:\n\txdef _main,__vle__\n"
            "\tswitch .debug\n\tdc.l 0\nLfile:\n\t.dfile \"t.s\"\n\tdc.l Lfname,Lmain\n"
            "Lfname:\tdc.b \"t.s\",0,$8c\nLmname:\tdc.b \"main\",0,6\nLffname: dc.b \"f\",0,6\n"
            "\t.dtable \"t.s~main\"\nLmain:\tdc.l Lf,Lfile,Lmname,1,9,$18000080,0,0\n"
            "\t.dtable \"t.s~f\"\nLf:\tdc.l Lscope,Lfile,Lffname,10,14,$18000080,0,0\n"
            "Lscope:\tdc.l 0,Lfile,0,1,14,0,0,0\n");
  RunResult r = asmlink(temp.path(), "t.s", "", "t.out", "-b .text=0x1000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  docmd("load t.out", 1);
  docmd("b t.s:12", 1);
  docmd("go", 1);
  out.clear();
  listfuncsrc();
  EXPECT_EQ(out, "| f():12|        .dstart \"t.s~f:10-14\"\n| f():13|        .dentry \"t.s~f:-32.0.0.0\"\n");
  docmd("move /u", 1);
  out.clear();
  listfuncsrc();
  EXPECT_EQ(out, "| main():3|        .dstart \"t.s~main:1-9\"\n");
}

}  // namespace
