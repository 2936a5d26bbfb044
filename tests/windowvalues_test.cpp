// The windows show the values the batch mode prints: a program stopped
// with a structure of bit fields, an enumeration, floating members and an
// array, each value of the Globals, Locals, Stack and Monitors windows
// (their snapshot rows) beside `x`, `stack` and `monit` of `tev -c` at the
// same stop.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using namespace tevrun;

namespace {

const char kValues[] =
    "enum mode { IDLE, RUN = 4, STOP };\n"
    "struct cfg { unsigned lo : 3; unsigned hi : 5; enum mode m; float f; double d; short v[3]; };\n"
    "struct cfg c;\n"
    "double big;\n"
    "int fill(struct cfg *p, int n)\n"
    "{\n"
    "\tp->lo = 5;\n"
    "\tp->hi = 19;\n"
    "\tp->m = RUN;\n"
    "\tp->f = 0.1f;\n"
    "\tp->d = 12345678.5;\n"
    "\tp->v[0] = -1; p->v[1] = n; p->v[2] = 300;\n"
    "\tbig = 1.5e10;\n"
    "\treturn n;\n"   // 14
    "}\n"
    "int main(void)\n"
    "{\n"
    "\treturn fill(&c, 7);\n"
    "}\n";

// "name = value" items of a tree's snapshot, by name: the text before the
// location's blanks.
std::map<std::string, std::string> items(const std::string &snap) {
  std::map<std::string, std::string> out;
  std::istringstream in(snap);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 5, "node ")) continue;
    std::string text = line.substr(line.find(' ', 5) + 1);
    size_t eq = text.find(" = ");
    if (eq == std::string::npos) continue;
    size_t end = text.find("     ", eq);
    out[text.substr(0, eq)] = text.substr(eq + 3, end == std::string::npos ? std::string::npos : end - eq - 3);
  }
  return out;
}

TEST(WindowValues, GlobalsLocalsStackAndMonitorsShowWhatTheBatchModePrints) {
  Debugger d;
  d.cprogram(kValues);
  const std::string stop = "b main.c:14\ngo\n";
  const char *members[] = {"lo", "hi", "m", "f", "d"};
  std::string batchcmds = stop;
  for (const char *m : members) batchcmds += std::string("x c.") + m + "\n";
  batchcmds += "x big\nx c.v[0]\nx c.v[1]\nx c.v[2]\nx p\nx n\nstack\n";
  writefile(d.dir.file("b.in"), batchcmds);
  RunResult b = d.in("TQ_SETTINGS_DIR=settings " + d.bin("tev") + " -c -i b.in prog.out");
  ASSERT_EQ(0, b.status) << b.err;
  // "    NAME = VALUE" lines of x.
  std::map<std::string, std::string> batch;
  std::istringstream in(b.out);
  std::string line, stack;
  while (std::getline(in, line)) {
    size_t eq = line.find(" = ");
    if (line.compare(0, 4, "    ") == 0 && eq != std::string::npos) batch[line.substr(4, eq - 4)] = line.substr(eq + 3);
    if (line.compare(0, 5, "fill(") == 0) stack = line;
  }
  ASSERT_EQ("1.5e+10", batch["big"]) << b.out;
  ASSERT_EQ("RUN", batch["c.m"]) << b.out;

  // The window: Globals with c opened, Locals, Stack and the monitors.
  RunResult r = d.tev(stop + "monit c, big\nwstack\n", "prog.out",
                      "menu 335\nmenu 336\nclick GLOBSTREE#1 60 40\nkey 0x27\nsnap snap\nquit\n");
  ASSERT_EQ(0, r.status) << r.err;
  std::map<std::string, std::string> globals = items(d.snap("GLOBSTREE-1.txt")), locals = items(d.snap("LOCSTREE-1.txt")),
                                     monitors = items(d.snap("MONTREE-1.txt"));
  for (const char *m : members) {
    std::string name = std::string("c.") + m;
    EXPECT_EQ(batch[name], globals[m]) << "Globals " << name << "\n" << d.snap("GLOBSTREE-1.txt");
    EXPECT_EQ(batch[name], monitors[name]) << "Monitors " << name;
  }
  EXPECT_EQ(batch["big"], globals["big"]) << d.snap("GLOBSTREE-1.txt");
  EXPECT_EQ(batch["big"], monitors["big"]);
  for (const char *e : {"c.v[0]", "c.v[1]", "c.v[2]"}) EXPECT_EQ(batch[e], monitors[e]) << e;
  EXPECT_EQ(batch["p"], locals["p"]) << d.snap("LOCSTREE-1.txt");
  EXPECT_EQ(batch["n"], locals["n"]);
  EXPECT_EQ(std::vector<std::string>{stack}, rows(d.snap("STACKWIN-1.txt"), true)) << b.out;
}

}  // namespace
