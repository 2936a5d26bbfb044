// The probe tool's fmt command, run as a program.
#include <gtest/gtest.h>

#include "testkit.h"

namespace {

std::string isaprobe(const std::string &args) {
  auto r = testkit::run(testkit::tooldir() + "/isaprobe " + args);
  return std::to_string(r.status) + ":" + r.out + r.err;
}

TEST(Isaprobe, Fmt) {
  struct Case {
    const char *args;
    const char *result;
  } cases[] = {
      {"fmt '%+08hl' 0x1A2B", "0:00001a2b\n"},
      {"fmt -n 4 '%l' 123456", "0:1234\n"},
      {"fmt -n 0 '%l' 1", "0:\n"},
      {"fmt '%- 9p|%.3f|%.2d' mr 3.14159 1234.5", "0:mr       |3.141|1.23e+03\n"},
      {"fmt '%+0nzl %l %ul' 8 5 12L -1", "0:00000101 12 4294967295\n"},
      {"fmt '%p/%p/%l' 0x12q '' 017", "0:0x12q//15\n"},
      // Missing arguments read as 0 and empty texts; a wrong kind is converted.
      {"fmt '%l|%p|%.1f' 2.5 7", "0:2||0.0\n"},
      {"fmt", "1:usage: isaprobe fmt [-n SIZE] FORMAT [ARG...]\n"},
      {"fmt -n", "1:usage: isaprobe fmt [-n SIZE] FORMAT [ARG...]\n"},
      {"fmt -n -3 x", "1:isaprobe: bad size -3\n"},
      {"fmt -n 4k x", "1:isaprobe: bad size 4k\n"},
      {"fmt -n 0x7fffffff x", "1:isaprobe: bad size 0x7fffffff\n"},
      {"nothing", "1:isaprobe: unknown command nothing\nusage: isaprobe fmt [-n SIZE] FORMAT [ARG...]\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(isaprobe(c.args), c.result) << c.args;
}

}  // namespace
