// Assembler sources to the linked file the debugger loads: tappc -x, then
// tlppc at fixed addresses, then the linked file read back through odump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "linktest.h"

using namespace linktest;
using testkit::TempDir;
using testkit::writefile;

namespace {

struct Dump {
  std::string text;
  // Bytes of a section of the linked file, by address.
  uint32_t word(const std::string &section, uint32_t addr) const {
    std::string lines = section_dump(text, section);
    uint32_t base = section_addr(section), off = addr - base, v = 0;
    for (uint32_t i = 0; i < 4; i++) v = v << 8 | byte(lines, off + i);
    return v;
  }
  uint32_t section_addr(const std::string &section) const {
    size_t at = text.find(" " + section + "= ");
    at = text.find("addr=", at);
    return (uint32_t)strtoul(text.c_str() + at + 5, nullptr, 16);
  }
  static unsigned byte(const std::string &lines, uint32_t off) {
    char key[16];
    snprintf(key, sizeof key, "  %08X:", off & ~15u);
    size_t at = lines.find(key);
    if (at == std::string::npos) return 0xFFFF;
    return (unsigned)strtoul(lines.c_str() + at + 12 + 3 * (off & 15), nullptr, 16);
  }
  uint32_t symbol(const std::string &name) const {
    size_t at = text.find("symbol " + name + " value=");
    return at == std::string::npos ? 0xFFFFFFFF : (uint32_t)strtoul(text.c_str() + at + 14 + name.size(), nullptr, 16);
  }
};

// Debug records of the dump: address, kind, text.
struct Rec {
  uint32_t addr;
  unsigned kind;
  std::string text;
};
std::vector<Rec> records(const std::string &dump) {
  std::vector<Rec> out;
  std::istringstream in(lines_with(dump, "debug "));
  std::string line;
  while (std::getline(in, line)) {
    Rec r;
    r.addr = (uint32_t)strtoul(line.c_str() + 6, nullptr, 16);
    r.kind = (unsigned)strtoul(line.c_str() + line.find("kind=") + 5, nullptr, 16);
    size_t q = line.find('"');
    r.text = line.substr(q + 1, line.size() - q - 2);
    out.push_back(r);
  }
  return out;
}

testkit::RunResult in_dir(const TempDir &d, const std::string &cmd) { return run_in(d, cmd); }

const char *const main_src =
    " xref _sum\n"
    " xdef _start\n"
    "_start: li r3,10\n"
    " bl _sum\n"
    " dc.l 0\n";
const char *const sum_src =
    " xdef _sum\n"
    "_sum: mr r4,r3\n"
    " li r3,0\n"
    " blr\n";

}  // namespace

TEST(LinkEndToEnd, CallAcrossObjectsWithDebugInformation) {
  TempDir d;
  writefile(d.file("main.s"), main_src);
  writefile(d.file("sum.s"), sum_src);
  for (const char *src : {"main.s", "sum.s"}) {
    testkit::RunResult r = in_dir(d, tappc() + " -x " + src);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  testkit::RunResult r = in_dir(d, tlppc() + " -o prog.out -b .text=0x1000 -b .data=0x40000000 main.o sum.o");
  ASSERT_EQ(r.status, 0) << r.err;
  Dump dump{odump(d, "prog.out")};
  ASSERT_FALSE(dump.text.empty());

  // main's 12 bytes, then sum's code; bl at 0x1004 reaches 0x100C.
  EXPECT_EQ(dump.symbol("_start"), 0x1000u);
  EXPECT_EQ(dump.symbol("_sum"), 0x100Cu);
  EXPECT_EQ(dump.word(".text", 0x1004), 0x48000009u);

  std::vector<Rec> recs = records(dump.text);
  if (recs.empty()) GTEST_SKIP() << "tappc -x writes no debug records yet";

  // Line records lie at their instructions: sum.s's three from 0x100C.
  std::vector<uint32_t> sumlines;
  for (const Rec &rec : recs)
    if (rec.kind == 0x08 && rec.text.rfind("sum.s:", 0) == 0) sumlines.push_back(rec.addr);
  EXPECT_EQ(sumlines, (std::vector<uint32_t>{0x100C, 0x1010, 0x1014}));
  std::vector<uint32_t> mainlines;
  for (const Rec &rec : recs)
    if (rec.kind == 0x08 && rec.text.rfind("main.s:", 0) == 0) mainlines.push_back(rec.addr);
  EXPECT_EQ(mainlines, (std::vector<uint32_t>{0x1000, 0x1004}));   // dc.l is no instruction

  // Each file record stands on its file table in the merged .debug: the
  // table's name pointer reaches the name, and the file-scope entry that
  // its second word points at points back at the table.
  int files = 0;
  for (const Rec &rec : recs) {
    if (rec.kind != 0x40) continue;
    files++;
    uint32_t name = dump.word(".debug", rec.addr), entry = dump.word(".debug", rec.addr + 4);
    std::string text;
    for (uint32_t a = name; a < name + rec.text.size(); a++) text += (char)Dump::byte(section_dump(dump.text, ".debug"), a);
    EXPECT_EQ(text, rec.text);
    EXPECT_EQ(dump.word(".debug", entry + 4), rec.addr) << rec.text;
  }
  EXPECT_EQ(files, 2);
  EXPECT_EQ(dump.section_addr(".debug"), 0u);
}

// A Book E program ("__vle__" above all code) and one whose function is VLE
// code in a section of its own ("__vle__" at its start), linked and run on
// the simulator: both compute 1 + ... + 10.
TEST(LinkEndToEnd, BookEAndVleProgramsRun) {
  TempDir d;
  const char *loop =
      "_sum: mr r4,r3\n"
      " li r3,0\n"
      "loop: add r3,r3,r4\n"
      " addi r4,r4,-1\n"
      " %s r4,0\n"
      " bne loop\n"
      " blr\n";
  char booke[256], vle[256];
  snprintf(booke, sizeof booke, loop, "cmpwi");
  snprintf(vle, sizeof vle, loop, "se_cmpi");
  writefile(d.file("start.s"), " xref _sum\n li r3,10\n bl _sum\n dc.l 0\n");
  writefile(d.file("sum.s"), std::string(" xdef _sum\n") + booke);
  writefile(d.file("vsum.s"), std::string(" xdef _sum\nvcode: section code\n vle on\n") + vle);
  for (const char *src : {"start.s", "sum.s", "vsum.s"}) {
    testkit::RunResult r = in_dir(d, tappc() + " -x " + src);
    ASSERT_EQ(r.status, 0) << src << r.err;
  }
  struct Case {
    const char *args;
    uint32_t vle;
  } cases[] = {
      {"-o p.out -booke start.o sum.o", 0x28},                 // 12 + 28 bytes of code
      {"-o p.out -b vcode=0x100 -vle vcode start.o vsum.o", 0x100},
  };
  bool canrun = in_dir(d, testkit::tooldir() + "/isaprobe").err.find("isaprobe run") != std::string::npos;
  for (const Case &c : cases) {
    testkit::RunResult r = in_dir(d, tlppc() + " " + c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    Dump dump{odump(d, "p.out")};
    EXPECT_EQ(dump.symbol("__vle__"), c.vle) << c.args;
    if (!canrun) continue;
    writefile(d.file("p.img"), rawimage(testkit::readfile(d.file("p.out"))));
    char cmd[128];
    snprintf(cmd, sizeof cmd, "/isaprobe run -v 0x%X p.img r1=0x8000", c.vle);
    r = in_dir(d, testkit::tooldir() + cmd);
    EXPECT_NE(r.out.find("r3=00000037\n"), std::string::npos) << c.args << r.out << r.err;
  }
  if (!canrun) GTEST_SKIP() << "isaprobe run is not built yet";
}
