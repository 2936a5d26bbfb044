// The probe tool's fmt and dis commands, run as a program, and what it links.
#include <gtest/gtest.h>

#include "testkit.h"

namespace {

const std::string usage = "usage: isaprobe fmt [-n SIZE] FORMAT [ARG...]\n"
                          "       isaprobe dis [-v BOUND] ADDR HEX...\n"
                          "       isaprobe run [-v BOUND] [-n COUNT] [-w host|threaded|single] IMAGE [REG=VALUE...]\n"
                          "       isaprobe engine [PROGRAM]\n";

std::string isaprobe(const std::string &args) {
  auto r = testkit::run(testkit::tooldir() + "/isaprobe " + args);
  return std::to_string(r.status) + ":" + r.out + r.err;
}

TEST(Isaprobe, Fmt) {
  struct Case {
    const char *args;
    std::string result;
  } cases[] = {
      {"fmt '%+08hl' 0x1A2B", "0:00001a2b\n"},
      {"fmt -n 4 '%l' 123456", "0:1234\n"},
      {"fmt -n 0 '%l' 1", "0:\n"},
      {"fmt '%- 9p|%.3f|%.2d' mr 3.14159 1234.5", "0:mr       |3.141|1.23e+03\n"},
      {"fmt '%+0nzl %l %ul' 8 5 12L -1", "0:00000101 12 4294967295\n"},
      {"fmt '%p/%p/%l' 0x12q '' 017", "0:0x12q//15\n"},
      // Missing arguments read as 0 and empty texts; a wrong kind is converted.
      {"fmt '%l|%p|%.1f' 2.5 7", "0:2||0.0\n"},
      {"fmt", "1:" + usage},
      {"fmt -n", "1:" + usage},
      {"fmt -n -3 x", "1:isaprobe: bad size -3\n"},
      {"fmt -n 4k x", "1:isaprobe: bad size 4k\n"},
      {"fmt -n 0x7fffffff x", "1:isaprobe: bad size 0x7fffffff\n"},
      {"nothing", "1:isaprobe: unknown command nothing\n" + usage},
  };
  for (const Case &c : cases) EXPECT_EQ(isaprobe(c.args), c.result) << c.args;
}

TEST(Isaprobe, Dis) {
  struct Case {
    const char *args;
    std::string result;
  } cases[] = {
      {"dis -v 0x10000 0x1000 7C632378 7C832378 00000000 48000010",
       "0:00001000 7c632378 or        r3,r3,r4\n"
       "00001004 7c832378 mr        r3,r4\n"
       "00001008 00000000 ????     (0x00000000)\n"
       "0000100c 48000010 b         0x0000101c\n"},
      // Without a bound all code is VLE; halfwords and words mix.
      {"dis 0 4400 0200 7C0802A6 e6ff", "0:00000000 4400 nop       \n00000002 0200 mr        r8,r0\n"
                                         "00000004 7c0802a6 mflr      r0\n00000008 e6ff beq       0x00000006\n"},
      // The boundary splits Book E from VLE code.
      {"dis -v 0x4000 0x3ffc 44000002 4400", "0:00003ffc 44000002 sc        \n00004000 4400 nop       \n"},
      // Two halfwords that make one 32-bit instruction.
      {"dis 0 7C08 02A6", "0:00000000 7c0802a6 mflr      r0\n"},
      {"dis 0", "1:" + usage},
      {"dis -v", "1:" + usage},
      {"dis -v x 0 4400", "1:isaprobe: bad bound x\n"},
      {"dis 12z 4400", "1:isaprobe: bad address 12z\n"},
      {"dis 0 440", "1:isaprobe: bad instruction 440 (4 or 8 hex digits)\n"},
      {"dis 0 4400G000", "1:isaprobe: bad instruction 4400G000 (4 or 8 hex digits)\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(isaprobe(c.args), c.result) << c.args;
}

// isaprobe holds the simulator and target memory but nothing of the engine,
// the frame or the platform layer; what needs them runs in modelprobe, under
// isaprobe's name.
TEST(Isaprobe, LinksNoEngine) {
  if (testkit::run("command -v nm").status != 0) GTEST_SKIP() << "nm is not installed";
  auto nm = testkit::run("nm -C " + testkit::quote(testkit::tooldir() + "/isaprobe"));
  ASSERT_EQ(nm.status, 0) << nm.err;
  auto defines = [&](const std::string &name) {
    for (const char *kind : {" T ", " t ", " W "})
      if (nm.out.find(kind + name + "(") != std::string::npos) return true;
    return false;
  };
  for (const char *name : {"decoderun", "getlong", "progload", "fmtbufargs"}) EXPECT_TRUE(defines(name)) << name;
  for (const char *name : {"initengine", "docmd", "puterr", "WriteOutput", "ErrorBox", "loadprog", "MessageBox",
                           "CreateWindowEx", "GetMessage"})
    EXPECT_FALSE(defines(name)) << name;

  EXPECT_EQ(isaprobe("load"), "1:usage: isaprobe load FILE\n");
  EXPECT_EQ(isaprobe("model a b"), "1:usage: isaprobe model FILE\n");
  auto engine = testkit::run("echo 'x 2+3' | " + testkit::quote(testkit::tooldir() + "/isaprobe") + " engine");
  EXPECT_EQ(engine.status, 0) << engine.err;
  EXPECT_EQ(engine.out, "0x5\n");
}

}  // namespace
