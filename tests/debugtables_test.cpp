// The debug tables written by the parser and read by the debugger: a C
// source with one record of each kind goes through the chain with debug
// information, and what the debugger's model and tev read back is stated in
// the names of the one header that defines the format.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formats/dbgtables.h"
#include "testkit.h"

namespace {

using testkit::RunResult;
using testkit::TempDir;

RunResult in(const TempDir &d, const std::string &cmd) {
  return testkit::run("cd " + testkit::quote(d.path()) + " && " + cmd);
}

std::string bin(const char *tool) { return testkit::bindir() + "/" + tool + " "; }

// The model's line for a variable: its class byte and type word.
std::string var(const char *name, unsigned cls, const char *scope, unsigned size, uint32_t type) {
  char buf[160];
  snprintf(buf, sizeof buf, "    variable %s class %u scope %s size %u type %08x\n", name, cls, scope, size, type);
  return buf;
}

uint32_t derived(uint32_t type, unsigned step) { return dt_derive(type, step); }

TEST(DebugRecords, EveryKindReadsBackAsWritten) {
  TempDir d;
  testkit::writefile(d.file("k.c"), testkit::readfile(testkit::srcdir() + "/tests/debugtables/kinds.c"));
  std::string pipeline = "/tests/pipeline/";
  RunResult r = in(d, bin("tpppc") + "-x -xx -m 0x3030 -o k.ir k.c && " + bin("tgppc") + "-o k.s k.ir && " +
                          bin("toppc") + "-o o.s k.s && " + bin("tappc") + "-x -o k.o o.s && " + bin("tappc") +
                          "-o start.o " + testkit::quote(testkit::srcdir() + pipeline + "start.s") + " && " +
                          bin("tlppc") + "-o k.out -booke -b .text=0x1000 -b .sconst=0 start.o k.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  r = in(d, testkit::tooldir() + "/isaprobe model k.o");
  ASSERT_EQ(r.status, 0) << r.err;
  size_t at = r.out.find("file k.c kind 8c");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::string vars = r.out.substr(at);
  // The parser keeps register parameters in registers (class 22 with their
  // save slot) and the other locals of use in registers too.
  for (const std::string &line : {
           var("n", DT_SC_ARGREG22, "use", 4, DT_TC_INT),
           var("c", DT_SC_ARGREG22, "use", 1, DT_TC_SCHAR),
           var("r", DT_SC_REGISTER, "use", 4, DT_TC_INT),
           var("k", DT_SC_AUTO, "use", 12, derived(DT_TC_INT, DT_DERIV_ARRAY)),
           var("s", DT_SC_REGISTER, "use", 2, DT_TC_SHORT),
           var("v", DT_SC_ARGREG, "addr", 4, DT_TC_INT),
           var("p", DT_SC_REGISTER, "addr", 4, derived(DT_TC_INT, DT_DERIV_PTR)),
           var("again", DT_SC_LABEL, "use", 0, DT_TC_LABEL),
           var("gpp", DT_SC_EXTERN, "(file)", 4, derived(DT_TC_STRUCT, DT_DERIV_PTR)),
           var("fp", DT_SC_EXTERN, "(file)", 4, derived(derived(DT_TC_INT, DT_DERIV_FUNC), DT_DERIV_PTR)),
           var("gc", DT_SC_EXTERN, "(file)", 1, DT_TC_CHARENUM),
           var("gw", DT_SC_EXTERN, "(file)", 2, DT_TC_USHORT),
           var("gd", DT_SC_EXTERN, "(file)", 4, derived(DT_TC_DOUBLE, DT_DERIV_PTR)),
           var("gl", DT_SC_EXTERN, "(file)", 16, derived(DT_TC_LONG, DT_DERIV_ARRAY)),
           var("sc", DT_SC_STATIC, "(file)", 1, DT_TC_UCHAR),
           var("gu", DT_SC_EXTERN, "(file)", 4, DT_TC_UNION),
           var("gp", DT_SC_EXTERN, "(file)", 12, DT_TC_STRUCT),
           var("word", DT_SC_TYPEDEF, "(file)", 2, DT_TC_USHORT),
       })
    EXPECT_NE(vars.find(line), std::string::npos) << "missing: " << line << vars;
  EXPECT_EQ(DT_KIND_C, 0x8c);   // the kind byte the model printed above

  // Members, the bit field, the enumeration's constants and the union's
  // descriptor as the debugger shows them at run time.
  testkit::writefile(d.file("c.cmd"), "b use\ngo\nx gp\nx gc\nx gu.i\nquit\n");
  r = in(d, bin("tev") + "-c -i c.cmd k.out");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char *line : {"{a=1, b=120, f=5}\n", "    gc = GREEN\n", "gu.i = 7\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << r.out;
}

}  // namespace
