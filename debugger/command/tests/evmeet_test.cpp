// Events where two features meet, on C programs built for debugging as the
// guide builds them (tqppc +debug -p-ns -p-sr) and run by tev -c in each way
// the simulator runs (one instruction at a time, threaded, host code):
// events that hold at one place are all reported there, a bit field's event
// looks at its own bits, and a data event sees every access that reaches
// its object.
#include <gtest/gtest.h>

#include <string>

#include "progbuild.h"
#include "testkit.h"

using namespace testkit;

namespace {

const char *const kWays[] = {"single", "threaded", "host"};

// One statement a line: g = 3 is line 7, h = 4 line 8.
const char *const kMiss =
    "int g;\n"
    "int h;\n"
    "int main(void)\n"
    "{\n"
    "    g = 1;\n"
    "    h = 2;\n"
    "    g = 3;\n"
    "    h = 4;\n"
    "    return g + h;\n"
    "}\n";

// A structure member, bit fields sharing a word, and a union whose word is
// stored over a watched byte and halfword.
const char *const kParts =
    "struct pair { int a; int b; };\n"
    "struct bits { unsigned lo : 4; unsigned mid : 8; unsigned hi : 20; };\n"
    "union word { unsigned w; unsigned short s[2]; unsigned char b[4]; };\n"
    "struct pair p;\n"
    "struct bits f;\n"
    "union word u;\n"
    "int h;\n"
    "int main(void)\n"
    "{\n"
    "    p.a = 1;\n"       // 10
    "    h = 2;\n"         // 11
    "    p.a = 3;\n"       // 12
    "    h = 4;\n"         // 13
    "    f.lo = 5;\n"      // 14
    "    f.hi = 6;\n"      // 15
    "    f.mid = 7;\n"     // 16
    "    f.hi = 8;\n"      // 17
    "    u.w = 0x11223344;\n"   // 18
    "    h = 5;\n"         // 19
    "    u.b[3] = 0x55;\n"  // 20
    "    h = 6;\n"         // 21
    "    return h;\n"      // 22
    "}\n";

// A program built once per test run.
struct Built {
  TempDir dir;
  std::string name;
  Built(const char *file, const char *source) : name(file) {
    writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
    writefile(dir.file(name + ".c"), source);
    RunResult r = clink(dir.path(), "+debug -p-ns -p-sr", name + ".c", "-x", name + ".out",
                        "-b .sconst=0x7000 -b .data=0x10000");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // The output of the commands, tev -c -v, the simulator run the way named.
  std::string tev(const std::string &cmds, const char *way) {
    writefile(dir.file("t.cmd"), cmds);
    RunResult r = run("cd " + quote(dir.path()) + " && TQ_SIMWAY=" + way + " " + quote(bindir() + "/tev") +
                      " -c -v -i t.cmd " + name + ".out");
    return r.out + r.err;
  }
};

struct Case {
  const char *cmds;
  const char *want;
};

void runcases(Built &b, const Case *cases, size_t n) {
  for (size_t i = 0; i < n; i++)
    for (const char *way : kWays) EXPECT_EQ(b.tev(cases[i].cmds, way), cases[i].want) << cases[i].cmds << "(" << way << ")";
}

// The stop at line 8 is the program's: h is still 2 there.
TEST(EventsMeet, EveryEventThatHoldsAtAPlaceIsReportedThere) {
  static Built b("wmiss", kMiss);
  const std::string listed = "g   {} (user) (count = 1, left = 1) (on)\n";
  const std::string bp8 = "***** breakpoint wmiss.c:8\n";
  const std::string end = "***** illegal instruction at 0x00001008\n";
  const std::string cases[][2] = {
      // A watch fires at line 8 where a breakpoint stops.
      {"w g\nb wmiss.c:8\ngo\nx h\n", listed + "g modified main():6\ng modified main():8\n" + bp8 + "    h = 2\n"},
      // The breakpoint made first: the watch is reported at line 8 too.
      {"b wmiss.c:8\nw g\ngo\nx h\ngo\n",
       listed + "g modified main():6\n" + bp8 + "g modified main():8\n    h = 2\n" + end},
      {"dw /T:W g\nb wmiss.c:8\ngo\nx h\n",
       "***** watchpoint: g (write) \n***** watchpoint: g (write) \n" + bp8 + "    h = 2\n"},
      // A run to a line and a value break.
      {"w g\ngo wmiss.c:8\nx h\n", listed + "g modified main():6\ng modified main():8\n    h = 2\n"},
      {"b g\nb wmiss.c:8\ngo\ngo\nx h\ngo\n",
       listed + "g modified main():6\ng modified main():8\n" + bp8 + "    h = 2\n" + end},
      // A data break that stops where the breakpoint's line begins.
      {"db /T:W g\nb wmiss.c:8\ngo\ngo\nx h\ngo\n",
       "***** breakpoint: g (write) \n***** breakpoint: g (write) \n" + bp8 + "    h = 2\n" + end},
      // A run to a line where the user has a watch or a counted breakpoint
      // stops there and leaves the user's event as it was.
      {"w wmiss.c:8\ngo wmiss.c:8\nx h\n", "    h = 2\n"},
      {"b /C:2 wmiss.c:8\ngo wmiss.c:8\nx h\nb\n",
       "    h = 2\n(1)    wmiss.c:8  {} (user) (count = 2, left = 1) (on)\n"},
      // Two data events on one word, each reported.
      {"dw /T:W g\ndb /T:W g\ngo\nx h\n", "***** watchpoint: g (write) \n***** breakpoint: g (write) \n    h = 0\n"},
  };
  for (const auto &c : cases)
    for (const char *way : kWays) EXPECT_EQ(b.tev(c[0], way), c[1]) << c[0] << "(" << way << ")";
}

TEST(EventsMeet, AMemberWatchAndABreakpointAtOneLine) {
  static Built b("parts", kParts);
  const Case cases[] = {
      {"w p.a\nb parts.c:13\ngo\nx h\n",
       "p.a   {} (user) (count = 1, left = 1) (on)\np.a modified main():11\np.a modified main():13\n"
       "***** breakpoint parts.c:13\n    h = 2\n"},
      {"dw /T:W p\ngo parts.c:13\nx h\n",
       "***** watchpoint: p (write) \n***** watchpoint: p (write) \n    h = 2\n"},
  };
  runcases(b, cases, std::size(cases));
}

// A bit field's watch fires when its own bits change, not when another
// field of its word does.
TEST(EventsMeet, ABitFieldsEventLooksAtItsOwnBits) {
  static Built b("parts", kParts);
  const Case cases[] = {
      {"w f.hi\ngo parts.c:18\n",
       "f.hi   {} (user) (count = 1, left = 1) (on)\nf.hi modified main():16\nf.hi modified main():18\n"},
      {"w f.mid\ngo parts.c:18\n", "f.mid   {} (user) (count = 1, left = 1) (on)\nf.mid modified main():17\n"},
      {"b f.lo\ngo\nx f.lo\ngo parts.c:18\nx f\n",
       "f.lo   {} (user) (count = 1, left = 1) (on)\nf.lo modified main():15\n    f.lo = 5\n"
       "{lo=5, mid=7, hi=8}\n"},
  };
  runcases(b, cases, std::size(cases));
}

// A word stored over a watched byte or halfword reaches it: the data
// events on u.b[3] and u.s[1] see the store of u.w; one on u.b[0] does not
// see the store of u.b[3].
TEST(EventsMeet, AWiderStoreReachesAWatchedByte) {
  static Built b("parts", kParts);
  const Case cases[] = {
      {"db /T:W u.b[3]\ngo\nx /x u.w\nx h\ngo\nx h\n",
       "***** breakpoint: u.b[3] (write) \n    u.w = 0x11223344\n    h = 4\n"
       "***** breakpoint: u.b[3] (write) \n    h = 5\n"},
      {"dw /T:W u.s[1]\ngo parts.c:22\n", "***** watchpoint: u.s[1] (write) \n***** watchpoint: u.s[1] (write) \n"},
      {"db u.b[0]\ngo\nx h\ngo\n",
       "***** breakpoint: u.b[0] (access) \n    h = 4\n***** illegal instruction at 0x00001008\n"},
  };
  runcases(b, cases, std::size(cases));
}

}  // namespace
