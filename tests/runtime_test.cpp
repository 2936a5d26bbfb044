// The run-time routines that compiled C calls, as the suite gives them to
// the user (examples/runtime.s): a switch through its jump table and the
// frames of @interrupt functions, in Book E and in VLE code, built and run
// the way docs/toolchain.md builds them; and what the linker says when they
// or the alignment of VLE code are missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "testkit.h"

using testkit::quote;
using testkit::RunResult;
using testkit::TempDir;
using testkit::writefile;

namespace {

std::string bin(const std::string &tool) { return quote(testkit::bindir() + "/" + tool); }
RunResult in(const TempDir &d, const std::string &cmd) { return testkit::run("cd " + quote(d.path()) + " && " + cmd); }

const char *kStart = " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n";

// Book E or VLE: how the C is compiled, the routines assembled and the
// program linked.
struct Mode {
  const char *name;
  const char *cflags;     // for tqppc
  const char *asflags;    // for tappc runtime.s
  const char *layout;     // for tlppc
};
const Mode kBookE{"Book E", "", "", "-booke"};
const Mode kVle{"VLE", "-p-hvle.h -g-m", "-d VLE", "-vle .vtext"};

// In d: prog.c compiled with the mode's and the given options, start.s (or
// the given start-up source) and runtime.s assembled, all linked to p.out
// with the map p.map.
RunResult build(const TempDir &d, const Mode &m, const std::string &copts, const std::string &start = kStart) {
  writefile(d.file("start.s"), start);
  writefile(d.file("vle.h"), "#pragma space () @far @vle\n");
  writefile(d.file("runtime.s"), testkit::readfile(testkit::srcdir() + "/examples/runtime.s"));
  return in(d, bin("tqppc") + " " + m.cflags + " " + copts + " prog.c && " + bin("tappc") + " -x start.s && " +
                   bin("tappc") + " " + m.asflags + " -o rt.o runtime.s && " + bin("tlppc") + " -o p.out " + m.layout +
                   " -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 -m p.map start.o prog.o rt.o");
}

// The value of a symbol in the map ("  00001000 _start  .text  start.o").
uint32_t symbol(const TempDir &d, const std::string &name) {
  std::istringstream map(testkit::readfile(d.file("p.map")));
  std::string value, word;
  for (std::string line; std::getline(map, line);) {
    std::istringstream l(line);
    if (l >> value >> word && word == name) return (uint32_t)strtoul(value.c_str(), nullptr, 16);
  }
  return 0;
}

// The end of the routines' code: the first piece of rt.o in the map
// ("    rt.o  ADDR SIZE") that holds bytes, in .text or .vtext.
uint32_t rtend(const TempDir &d) {
  std::istringstream map(testkit::readfile(d.file("p.map")));
  std::string name, addr, size;
  for (std::string line; std::getline(map, line);) {
    std::istringstream l(line);
    if (l >> name >> addr >> size && name == "rt.o" && strtoul(size.c_str(), nullptr, 16) != 0)
      return (uint32_t)(strtoul(addr.c_str(), nullptr, 16) + strtoul(size.c_str(), nullptr, 16));
  }
  return 0;
}

// A switch of six groups of cases over 0 to 15.
const char *kPick =
      "int pick(int k)\n"
      "{\n"
      "    switch (k) {\n"
      "    case 0: case 1: return 10;\n"
      "    case 2: case 3: case 4: return 20;\n"
      "    case 5: return 30;\n"
      "    case 6: case 7: case 8: return 40;\n"
      "    case 9: case 10: return 50;\n"
      "    case 11: case 12: case 13: case 14: case 15: return 60;\n"
      "    }\n"
      "    return 0;\n"
      "}\n";

// A switch of six groups of cases over 0 to 15 goes through a jump table,
// and c_jrtab takes every index to its case, in Book E and in VLE code,
// with and without the optimizer, and with a counted loop around it.
TEST(RuntimeRoutines, SwitchThroughTheJumpTable) {
  std::string prog = std::string(kPick) +
      "int main(void)\n"
      "{\n"
      "    int k;\n"
      "    unsigned h = 0;\n"
      "    for (k = -2; k < 18; k++)\n"
      "        h = h * 7 + pick(k);\n"
      "    return h;\n"
      "}\n";
  for (const Mode *m : {&kBookE, &kVle})
    for (const char *opts : {"", "-no", "+debug -p-ns -p-sr"}) {
      TempDir d;
      writefile(d.file("prog.c"), prog);
      RunResult r = build(d, *m, opts);
      ASSERT_EQ(r.status, 0) << m->name << " " << opts << r.out << r.err;
      ASSERT_NE(testkit::readfile(d.file("p.map")).find(" c_jrtab "), std::string::npos);
      writefile(d.file("t.cmd"), "go\nx /x $r3\n");
      r = in(d, bin("tev") + " -c -v -i t.cmd p.out");
      // Each index's case weighs in: h = 7h + pick(k) for k from -2 to 17.
      EXPECT_EQ(r.out, "***** illegal instruction at 0x00001008\n    $r3 = 0xb3f1cade\n") << m->name << " " << opts;
    }
}

// Without the routines the link names the missing one and where it is.
TEST(RuntimeRoutines, LinkWithoutThemSaysWhereTheyAre) {
  TempDir d;
  writefile(d.file("prog.c"), "@interrupt void tick(void) { }\n" + std::string(kPick));
  writefile(d.file("start.s"), kStart);
  RunResult r = in(d, bin("tqppc") + " prog.c && " + bin("tlppc") + " -o p.out -booke -b .text=0x1000 prog.o");
  EXPECT_EQ(r.status, 1);
  const std::string where = ": a run-time routine that compiled C calls: assemble examples/runtime.s of the suite "
                            "(tappc runtime.s; tappc -d VLE runtime.s for VLE code) and link its object\n";
  for (const char *name : {"c_jrtab", "c_savim", "c_restim"})
    EXPECT_NE(r.err.find("tlppc: symbol " + std::string(name) + " not defined (used in prog.o)" + where),
              std::string::npos)
        << name << "\n" << r.err;
  EXPECT_FALSE(testkit::exists(d.file("p.out")));
}

// VLE code compiled without -g-m starts main on a halfword, where the Book
// E start-up code's bl cannot go: the link says which option aligns it.
TEST(RuntimeRoutines, VleWithoutAlignmentNamesTheOption) {
  TempDir d;
  writefile(d.file("prog.c"), "int v;\nstatic int triple(int x) { return x * 3; }\n"
                              "int main(void)\n{\n    v = triple(3);\n    return v + 1;\n}\n");
  Mode unaligned = kVle;
  unaligned.cflags = "-p-hvle.h";
  RunResult r = build(d, unaligned, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tlppc: start.o: .text at offset 0x00000004: branch displacement "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" is not aligned: _main lies at 0x"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(", and a Book E branch reaches only a multiple of 4: compile VLE functions that Book E code "
                       "calls with tqppc -g-m, which starts each function on a multiple of 4\n"),
            std::string::npos)
      << r.err;
}

// An @interrupt function entered as the processor enters it (SRR0 and
// SRR1 set, a branch to it) saves the interrupted code's registers in the
// 68 bytes its start reserves, in the layout that the VLE interrupt modes
// use, and at the rfi of c_restim (c_resti for @nested) every register
// holds what it held when the interrupt came, r1 too; the body ran. The
// simulator takes no interrupts, so the run is stopped at the rfi.
TEST(RuntimeRoutines, InterruptFramesSaveAndRestoreEverything) {
  // An interrupt function takes no space from the pragma: VLE is its own
  // modifier there (-g-iv would make it use the VLE interrupt mode instead).
  const char *prog =
      "#ifdef VLECODE\n#define CODE @vle\n#else\n#define CODE\n#endif\n"
      "int count;\n"
      "int seen[4];\n"
      "static int twice(int x) { return x * 2; }\n"
      "@interrupt CODE void tick(void) { count++; seen[count & 3] = twice(count); }\n"
      "@interrupt @nested CODE void nest(void) { count += 10; seen[0] = twice(count); }\n"
      "int main(void) { return 0; }\n";
  // The interrupted code's registers: each one a value of its own.
  std::string setup =
      " xref _main\n xref HANDLER\n xdef _start\n_start:\n lis r1,2\n"
      " lis r0,back@ha\n addi r0,r0,back@l\n mtsrr0 r0\n lis r0,0x5150\n mtsrr1 r0\n"
      " lis r0,0x0C7C\n mtctr r0\n lis r0,0x4C4C\n mtlr r0\n lis r0,0x2000\n mtxer r0\n lis r0,0x4242\n mtcr r0\n";
  for (int r = 2; r <= 31; r++)
    if (r != 13) setup += " li r" + std::to_string(r) + "," + std::to_string(0x100 + r) + "\n";
  setup += " lis r13,0x1313\n li r0,0x77\n b HANDLER\n xdef back\nback:\n dc.l 0\n";
  struct Case {
    const Mode *mode;
    const char *handler;
  } cases[] = {{&kBookE, "_tick"}, {&kBookE, "_nest"}, {&kVle, "_tick"}, {&kVle, "_nest"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.mode->name) + " " + c.handler);
    TempDir d;
    writefile(d.file("prog.c"), prog);
    std::string start = setup;
    start.replace(start.find("HANDLER"), 7, c.handler);
    start.replace(start.find("HANDLER"), 7, c.handler);
    RunResult r = build(d, *c.mode, c.mode == &kVle ? "+debug -dVLECODE" : "+debug", start);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    bool nested = std::string(c.handler) == "_nest";
    // The frame at the save routine's return (its blr, the last instruction
    // before the next routine), then the registers at the rfi, the last
    // instruction of them all.
    uint32_t size = c.mode == &kVle ? 2 : 4, saved = symbol(d, nested ? "c_resti" : "c_savi") - size,
             rfi = rtend(d) - size;
    ASSERT_GT(saved, 0x1000u);
    char cmds[512];
    snprintf(cmds, sizeof cmds,
             "b @0x%x\ngo\ndump /L 0x1ffbc, 0x44\nb @0x%x\ngo\n"
             "x /x $r0\nx /x $r1\nx /x $r2\nx /x $r3\nx /x $r12\nx /x $r13\nx /x $r14\nx /x $r31\n"
             "x /x $lr\nx /x $ctr\nx /x $cr\nx /x $xer\nx count\nx seen[#]\n",
             saved, rfi);
    writefile(d.file("t.cmd"), cmds);
    r = in(d, bin("tev") + " -c -v -i t.cmd p.out");
    EXPECT_EQ(r.out.find("#error"), std::string::npos) << r.out;
    // The dump's words: CR, LR, CTR, XER, SRR0, SRR1, r0, r3 to r12.
    std::string words;
    for (size_t at = r.out.find("\n0001ffbc "); at != std::string::npos && r.out.compare(at + 1, 4, "0001") == 0;
         at = r.out.find('\n', at + 1))
      words += r.out.substr(at + 10, r.out.find('\n', at + 1) - at - 10);
    char frame[256];
    snprintf(frame, sizeof frame,
             "42420000 4c4c0000 0c7c0000 20000000 %08x 51500000 00000077 00000103 00000104 00000105 00000106 "
             "00000107 00000108 00000109 0000010a 0000010b 0000010c ",
             symbol(d, "back"));
    EXPECT_EQ(words.substr(0, strlen(frame)), frame) << r.out;
    EXPECT_NE(r.out.find("    $r0 = 0x00000077\n    $r1 = 0x00020000\n    $r2 = 0x00000102\n    $r3 = 0x00000103\n"
                         "    $r12 = 0x0000010c\n    $r13 = 0x13130000\n    $r14 = 0x0000010e\n    $r31 = 0x0000011f\n"
                         "    $lr = 0x4c4c0000\n    $ctr = 0x0c7c0000\n    $cr = 0x42420000\n    $xer = 0x20000000\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(nested ? "    count = 10\n    seen[#] = {20, 0, 0, 0}\n" : "    count = 1\n    seen[#] = {0, 2, 0, 0}\n"),
              std::string::npos)
        << r.out;
  }
}

}  // namespace
