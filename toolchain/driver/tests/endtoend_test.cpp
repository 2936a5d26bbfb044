// A C function compiled through every step, linked after a start file and run
// on the simulator. Skipped while a tool of the chain is not built.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "bench.h"
#include "linktest.h"

namespace {

using testkit::run;

const char *kSum = "int sum(int n){int s=0,i;for(i=1;i<=n;i++)s+=i;return s;}\n";

// Calls sum(10) and stops on the word 0, which is no instruction. The linker
// puts __vle__ above all code, so all of it is Book E.
const char *kStart =
    " xref _sum\n"
    " li r3,10\n"
    " bl _sum\n"
    " dc.l 0\n";

std::string missingtool() {
  for (const char *t : {"tqppc", "tpppc", "tgppc", "toppc", "tappc", "tlppc"})
    if (!testkit::exists(testkit::bindir() + "/" + t)) return t;
  if (!testkit::exists(testkit::tooldir() + "/isaprobe")) return "isaprobe";
  return "";
}

// The value of a symbol in odump's text of a linked file.
std::string symbol_value(const std::string &dump, const std::string &name) {
  size_t at = dump.find("symbol " + name + " value=");
  return at == std::string::npos ? "" : "0x" + dump.substr(at + 14 + name.size(), 8);
}

}  // namespace

TEST(EndToEnd, SumRunsOnTheSimulator) {
  std::string missing = missingtool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet";
  testkit::TempDir d;
  testkit::writefile(d.file("sum.c"), kSum);
  testkit::writefile(d.file("start.s"), kStart);
  std::string cd = "cd " + testkit::quote(d.path()) + " && ";
  std::string tq = testkit::bindir() + "/tqppc ";
  auto r = run(cd + tq + "start.s");
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  for (const char *opts : {"", "-no "}) {
    std::filesystem::remove(d.file("sum.o"));
    r = run(cd + tq + opts + "sum.c");
    ASSERT_EQ(r.status, 0) << opts << r.out << r.err;
    ASSERT_TRUE(testkit::exists(d.file("sum.o")));
    r = run(cd + testkit::bindir() + "/tlppc -o sum.lnk -b .text=0 -booke start.o sum.o");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string vle = symbol_value(run(cd + testkit::tooldir() + "/odump -n sum.lnk").out, "__vle__");
    ASSERT_FALSE(vle.empty());
    testkit::writefile(d.file("sum.img"), linktest::rawimage(testkit::readfile(d.file("sum.lnk"))));
    if (run(testkit::tooldir() + "/isaprobe").err.find("isaprobe run") == std::string::npos)
      GTEST_SKIP() << "isaprobe run is not built yet";
    r = run(cd + testkit::tooldir() + "/isaprobe run -v " + vle + " sum.img r1=0x8000");
    EXPECT_NE(r.out.find("r3=00000037\n"), std::string::npos) << opts << r.out << r.err;
  }

  r = run(cd + tq + "-s sum.c");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(testkit::readfile(d.file("sum.s")).find("_sum"), std::string::npos);

  testkit::writefile(d.file("bad.c"), "int f( {\n");
  r = run(cd + tq + "bad.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(testkit::exists(d.file("bad.o")));
  for (const auto &e : std::filesystem::directory_iterator(d.path())) {
    std::string x = e.path().extension().string();
    EXPECT_TRUE(x != ".tq1" && x != ".tq2") << e.path();
  }
}
