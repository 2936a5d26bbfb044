// isaprobe load and isaprobe model on real files: an object the assembler
// wrote, and a program with hand-built debug tables; and isaprobe run, which
// reads program files without the program model, against the loader.
#include <gtest/gtest.h>

#include <sstream>

#include "dbgimage.h"
#include "objbuild.h"
#include "testkit.h"

using testkit::quote;
using testkit::run;

namespace {

std::string probe(const std::string &args) { return testkit::tooldir() + "/isaprobe " + args; }

// Assembled, linked, loaded and run.
TEST(ModelProbe, LoadsAndRunsALinkedProgram) {
  testkit::TempDir d;
  testkit::writefile(d.file("t.s"), "\tswitch .text\n_main:\n\tli r3,7\n\taddi r3,r3,1\n\tblr\n"
                                    "\tswitch .data\n_x:\tdc.l 5\n\txdef _main,_x\n");
  auto a = run("cd " + quote(d.path()) + " && " + testkit::bindir() + "/tappc t.s && " + testkit::bindir() +
               "/tlppc -o t.lnk -b .text=0x1000 -b .data=0x2000 t.o");
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  auto r = run(probe("load " + quote(d.file("t.lnk"))) + " | grep -v '^symbol \\.'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "    T: 0x1000 (12)  D: 0x2000 (4)\n"
            "section .text 00001000 00001000 c\n"
            "section .data 00002000 00002000 4\n"
            "symbol _main 00001000\n"
            "symbol _x 00002000\n");
  // The run starts at ".text".
  r = run(probe("run -v 0x10000 -n 2 " + quote(d.file("t.lnk"))) + " | grep -E '^(r3|pc)='");
  EXPECT_EQ(r.out, "r3=00000008\npc=00001008\n") << r.err;
  // Without -v the program's own "__vle__" sets the bound, as in the
  // debugger: a -booke link runs as Book E; -v still overrides it.
  a = run("cd " + quote(d.path()) + " && " + testkit::bindir() +
          "/tlppc -booke -o b.lnk -b .text=0x1000 -b .data=0x2000 t.o");
  ASSERT_EQ(a.status, 0) << a.err;
  r = run(probe("run -n 2 " + quote(d.file("b.lnk"))) + " | grep -E '^(r3|pc)='");
  EXPECT_EQ(r.out, "r3=00000008\npc=00001008\n") << r.err;
  r = run(probe("run -v 0 -n 2 " + quote(d.file("b.lnk"))) + " | grep -E '^(r3|pc)='");
  EXPECT_NE(r.out, "r3=00000008\npc=00001008\n") << r.err;
  // S-records start at their S9 address.
  testkit::writefile(d.file("t.s19"), "S10B30003860000738630001FF\nS9033000CC\n");
  r = run(probe("run -v 0x10000 -n 2 " + quote(d.file("t.s19"))) + " | grep -E '^(r3|pc)='");
  EXPECT_EQ(r.out, "r3=00000008\npc=00003008\n") << r.err;

  auto bad = run(probe("load " + quote(d.file("none.o"))));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("can't open: "), std::string::npos);
}

// An assembler source with full debug information, linked: its file, the
// file scope's line range and the symbols as variables.
TEST(ModelProbe, ModelOfAnAssembledProgram) {
  testkit::TempDir d;
  testkit::writefile(d.file("t.s"), "_main:\n\tli r3,7\n\tblr\n\txdef _main\n\tswitch .data\n_x:\tdc.l 5\n\txdef _x\n");
  auto a = run("cd " + quote(d.path()) + " && " + testkit::bindir() + "/tappc -xx t.s && " + testkit::bindir() +
               "/tlppc -o t.lnk -b .text=0x1000 -b .data=0x2000 t.o");
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  auto r = run(probe("model " + quote(d.file("t.lnk"))));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "    T: 0x1000 (8)  D: 0x2000 (4)\n"
            "file t.s kind 8a lines 1-7\n"
            "  function (file) file t.s lines 1-7 addr 00001000-00001007\n"
            "    variable _x class 6 scope (file) size 4 type 00000021\n"
            "    variable _main class 19 scope (file) size 0 type 00000058\n");
}

TEST(ModelProbe, PrintsTheProgramModel) {
  using namespace dbgimage;
  Image im;
  im.word(0);
  uint32_t vars = varlist(im, {{"n", 2, 8, 24}, {"i", 3, 4, 24}});
  uint32_t globs = varlist(im, {{"tab", 6, 0x2000, 0xC0000018, im.deriv({4})}});
  uint32_t table = file(im, "m.c", DT_KIND_C, {{"main", 6, 2, 6, 0x80000018, 0, vars}, {"", 0, 1, 8, 0, 0, globs}});
  objbuild::Object o;
  o.sections.push_back({".text", 0x100, 0x100, std::string(0x20, '\0'), 0x80});
  o.sections.push_back({".debug", 0, 0, im.b});
  o.debug = {{table, 0x40, 2, "m.c"},
             {0x100, 0x20, 1, "m.c~main:2-6"},
             {0x100, 0x01, 1, "m.c~main:-16.0.0.0"},
             {0x108, 0x08, 1, "m.c:3"},
             {0x118, 0x10, 1, "m.c~main:6"}};
  testkit::TempDir d;
  testkit::writefile(d.file("m.o"), o.bytes());
  auto r = run(probe("model " + quote(d.file("m.o"))));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "    T: 0x100 (32)  D: 0x0 (0)\n"
            "file m.c kind 8c lines 1-8\n"
            "  function main file m.c lines 2-6 addr 00000100-00000117\n"
            "    variable n class 2 scope main size 4 type 00000018\n"
            "    variable i class 3 scope main size 4 type 00000018\n"
            "  function (file) file m.c lines 1-8 addr 00000000-00000000\n"
            "    variable tab class 6 scope (file) size 16 type c0000018\n");
}

// The "Error: " lines of a probe's standard error.
std::string errors(const std::string &err) {
  std::istringstream in(err);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("Error: ", 0) == 0) out += line + "\n";
  return out;
}

// isaprobe run places a program file as the debugger's loader does: the
// same memory, the PC at ".text" and the bound at "__vle__" after the
// module table moved them, and the same reports when the file does not load
// (it then runs as a raw image). The code at 0x1000 is "sc" as Book E (4
// bytes) and "se_nop" as VLE (2), so one step shows the bound as well.
TEST(ModelProbe, RunReadsProgramFilesAsTheLoader) {
  using objbuild::Object;
  const std::string code = std::string("\x44\x00\x00\x02\x44\x00\x00\x02", 8);
  auto object = [&](std::vector<objbuild::Symbol> syms, std::vector<objbuild::Module> mods = {}) {
    Object o;
    o.sections.push_back({".text", 0x1000, 0x1000, code});
    o.sections.push_back({".data", 0x2000, 0x2000, "\x12\x34"});
    o.sections.push_back({".text", 0x3000, 0x3000, code});
    o.symbols = syms;
    o.modules = mods;
    return o.bytes();
  };
  struct Case {
    const char *what;
    std::string file;
    const char *pc;       // after one step; empty: the file does not load
    const char *errors;
  } cases[] = {
      {"no __vle__: all VLE", object({}), "00001002", ""},
      {"__vle__ above the code", object({{"__vle__", 0x8000, 1, 0}}), "00001004", ""},
      {"__vle__ moved by the module table", object({{"__vle__", 0x1000, 1, 1}}, {{1, 0x4000, 0x1000}}), "00001004",
       ""},
      {"__vle__ not moved", object({{"__vle__", 0x1000, 1, 1}}), "00001002", ""},
      {"a .text symbol moves the start", object({{".text", 0x1004, 1, 0}}), "00001006", ""},
      {"the latest definition counts",
       object({{"__vle__", 0x1000, 1, 0}, {".text", 0x3000, 1, 0}, {"__vle__", 0x8000, 1, 0}}), "00003004", ""},
      {"a local __vle__ is no symbol", object({{"__vle__", 0x8000, 0, 0}}), "00001002", ""},
      {"module of no section", object({}, {{4, 0, 0}}), "", "Error: Bad section number in module table\n"},
      {"symbol of no section", object({{"_x", 0, 1, 9}}), "", "Error: Bad section number of symbol: _x\n"},
      {"short symbol table", object({{"_x", 0, 1, 1}}).substr(0, object({{"_x", 0, 1, 1}}).size() - 1), "",
       "Error: read errorsymbole\n"},
      {"Intel hex with a start record", ":0410000044000002A6\n:0400000500001000E7\n:00000001FF\n", "00001002", ""},
      {"a line of no known form", ":0410000044000002A6\nS1XX\n", "", "Error: read errorS-record/Hex\n"},
  };
  testkit::TempDir d;
  for (const Case &c : cases) {
    testkit::writefile(d.file("p"), c.file);
    auto ran = run(probe("run -n 1 -m 0x2000,2 " + quote(d.file("p"))));
    auto loaded = run(probe("load " + quote(d.file("p"))));
    EXPECT_EQ(errors(ran.err), c.errors) << c.what;
    EXPECT_EQ(errors(loaded.err), c.errors) << c.what;
    if (!*c.pc) {
      // A raw image from address 0.
      EXPECT_EQ(loaded.status, 1) << c.what;
      EXPECT_EQ(ran.out.find("\npc=0000100"), std::string::npos) << c.what << "\n" << ran.out;
      continue;
    }
    EXPECT_NE(ran.out.find("\npc=" + std::string(c.pc) + "\n"), std::string::npos) << c.what << "\n" << ran.out;
    if (c.file[0] != ':') {
      EXPECT_NE(ran.out.find("\nmem 00002000 1234\n"), std::string::npos) << c.what;
    }
    // The loader's own ".text" and "__vle__" give the same start and bound.
    uint32_t text = 0, vle = 0;
    bool hasvle = false;
    std::istringstream syms(loaded.out);
    for (std::string w, name, value; syms >> w;)
      if (w == "symbol" && syms >> name >> value) {
        if (name == ".text") text = (uint32_t)std::stoul(value, nullptr, 16);
        if (name == "__vle__") vle = (uint32_t)std::stoul(value, nullptr, 16), hasvle = true;
      }
    char want[16];
    snprintf(want, sizeof want, "%08x", text + (hasvle && text < vle ? 4 : 2));
    EXPECT_EQ(want, std::string(c.pc)) << c.what << "\n" << loaded.out;
  }
}

}  // namespace
