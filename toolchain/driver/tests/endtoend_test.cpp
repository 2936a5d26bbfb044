// A C function compiled through every step, linked after a start file and run
// on the simulator. Skipped while a tool of the chain is not built yet.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "bench.h"

namespace {

using testkit::run;

const char *kSum = "int sum(int n){int s=0,i;for(i=1;i<=n;i++)s+=i;return s;}\n";

// Calls sum(10) and stops on the word 0, which is no instruction. All code
// lies below __vle__, so all of it is Book E.
const char *kStart =
    " xref _sum\n"
    " xdef __vle__\n"
    "__vle__: equ 65536\n"
    " li r3,10\n"
    " bl _sum\n"
    " dc.l 0\n";

std::string missingtool() {
  for (const char *t : {"tqppc", "tpppc", "tgppc", "toppc", "tappc", "tlppc"})
    if (!testkit::exists(testkit::bindir() + "/" + t)) return t;
  if (!testkit::exists(testkit::tooldir() + "/isaprobe")) return "isaprobe";
  return "";
}

uint32_t be32(const std::string &b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return (uint32_t)(uint8_t)b[at] << 24 | (uint32_t)(uint8_t)b[at + 1] << 16 | (uint32_t)(uint8_t)b[at + 2] << 8 |
         (uint8_t)b[at + 3];
}

// The raw memory image of a linked file: each loaded section's contents at
// its address (.debug and .info. are never loaded).
std::string rawimage(const std::string &linked) {
  std::string image;
  if (linked.size() < 28) return image;
  unsigned count = (uint8_t)linked[3];
  for (unsigned i = 0; i < count; i++) {
    size_t d = 28 + 40 * (size_t)i;
    if (d + 40 > linked.size()) break;
    unsigned attr = (uint8_t)linked[d];
    std::string name = linked.substr(d + 2, std::min<size_t>((uint8_t)linked[d + 1], 14));
    uint32_t off = be32(linked, d + 16), size = be32(linked, d + 20), addr = be32(linked, d + 32);
    if ((attr & 0x01) || name == ".debug" || name == ".info." || size == 0) continue;
    if (addr + (uint64_t)size > (1u << 24) || off + (uint64_t)size > linked.size()) continue;
    if (image.size() < addr + size) image.resize(addr + size, '\0');
    image.replace(addr, size, linked, off, size);
  }
  return image;
}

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
    // A step that cannot take C functions yet says so; that is not a failure of the chain.
    if (r.status != 0 && (r.out + r.err).find("not implemented") != std::string::npos)
      GTEST_SKIP() << "a step of the chain is not complete yet: " << r.out << r.err;
    ASSERT_EQ(r.status, 0) << opts << r.out << r.err;
    ASSERT_TRUE(testkit::exists(d.file("sum.o")));
    r = run(cd + testkit::bindir() + "/tlppc -o sum.lnk -b .text=0 start.o sum.o");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    testkit::writefile(d.file("sum.img"), rawimage(testkit::readfile(d.file("sum.lnk"))));
    r = run(cd + testkit::tooldir() + "/isaprobe run -v 0x10000 sum.img r1=0x8000");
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

}  // namespace
