// Function definitions: the arguments' slots, flags and offsets in the
// argument area, and the messages of a definition.
#include <string>

#include "function.h"
#include "regs.h"
#include "unitfixture.h"
#include "parserun.h"

namespace {

std::string laidout;   // what the last finished function looked like

void record(const FunctionState &f) {
  laidout.clear();
  for (Symbol *a = f.args; a; a = a->nextparam) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.*s@%d%s%s ", namelen(a), namechars(a), a->value,
             (a->flags & AF_INREG) ? " reg" : "", (a->flags & AF_PROMOTED) ? " prom" : "");
    laidout += buf;
  }
  laidout += "size " + std::to_string(f.argsize);
}

class Functions : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    parserun().functionfinished = record;
    laidout.clear();
  }
  // A fresh parser for the next case, its messages still captured.
  void restart() {
    freshrun();
    parserun().functionfinished = record;
  }
  void TearDown() override {
    parserun().functionfinished = nullptr;
    UnitTest::TearDown();
  }
};

TEST_F(Functions, ArgumentArea) {
  struct Case {
    const char *text, *layout;
  } cases[] = {
      {"int f(int a, double d, int b) {}", "a@0 reg d@4 reg b@12 reg size 16"},
      // No integer slots with variable arguments.
      {"int f(int a, ...) {}", "a@0 size 4"},
      // A structure wants no slot and stops the slots of all that follow;
      // its size is rounded to 4 whatever its alignment.
      {"struct S { char c[5]; }; int f(struct S s, int a) {}", "s@0 a@8 size 12"},
      {"struct S { double d; }; int f(int a, struct S s) {}", "a@0 reg s@4 size 12"},
      // A narrow argument sits at the low-order end of its big-endian slot
      // (a pointer of the default space is two bytes).
      {"int f(char c, short h, float x, char *p) {}", "c@3 reg prom h@6 reg prom x@8 reg prom p@18 reg prom size 20"},
      // A double needs an adjacent pair: after seven ints only one slot is free.
      {"void f(int a, int b, int c, int d, int e, int g, int h, double x, int i) {}",
       "a@0 reg b@4 reg c@8 reg d@12 reg e@16 reg g@20 reg h@24 reg x@28 i@36 size 40"},
      {"void f(void) {}", "size 0"},
      // Old style: the identifier list gives the order, undeclared is int.
      {"int f(a, d, c) double d; char c; {}", "a@0 reg d@4 reg c@15 reg prom size 16"},
      {"int f(a, p) register char *p; {}", "a@0 reg p@6 reg prom size 8"},
  };
  for (const Case &c : cases) {
    restart();
    declare(c.text);
    EXPECT_EQ(said(), "") << c.text;
    EXPECT_EQ(laidout, c.layout) << c.text;
  }
}

TEST_F(Functions, ArgumentsFloatSlotsWithFr) {
  parserun().opts.fr = 1;
  declare("void f(double x, int a, float y, double z, double w) {}");
  // Float wants take positions k and k+2: x 0/2, y 1/3, z 4/6, w 5/7.
  EXPECT_EQ(laidout, "x@0 reg a@8 reg y@12 reg prom z@20 reg w@28 reg size 36");
}

TEST_F(Functions, Messages) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"int f(void) {}\nint f(void) {}", "redeclared function f"},
      {"struct T; struct T g(void) {}", "incomplete return type"},
      {"int f(int) {}", "missing argument name"},
      {"int f(a) int a, b; {}", "b not an argument"},
      {"int f(a) int a {}", "missing ; in argument declaration"},
      {"int f(a) int a; ;", "bad function declaration"},
  };
  for (const Case &c : cases) {
    restart();
    declare(c.text);
    std::string m = said();
    EXPECT_NE(m.find(c.message), std::string::npos) << c.text;
    EXPECT_EQ(m.find("useless argument list"), std::string::npos) << c.text;
  }
}

// The tracked locals of the flow analysis belong to one function: after it
// (and after a reset) none is left to be read once its symbols are freed,
// also when the next function stops at an error.
TEST_F(Functions, FlowTableIsEmptiedAfterEachFunction) {
  declare("int f(int a) { int x; x = a * 3; return x + x + x; }\n");
  EXPECT_EQ(parserun().flow.count, 0);
  EXPECT_TRUE(parserun().flow.regions.empty());
  parserun().flow.count = 1;
  parserun().flow.regions.push_back(FlowRegion{nullptr, 0, -1});
  restart();
  EXPECT_EQ(parserun().flow.count, 0);
  EXPECT_TRUE(parserun().flow.regions.empty());
  declare("int f(int a) { int x; x = a * 3; return x + x; }\nint g(int b) { int y; y = b; return y + q; }\n");
  EXPECT_NE(said().find("q"), std::string::npos);
  EXPECT_EQ(parserun().flow.count, 0);
}

TEST_F(Functions, OldStyleWarnings) {
  parserun().opts.p = 1;
  parserun().opts.w = 1;
  parserun().opts.warnlevel = 5;
  declare("int f(a, b) register a; {}");
  std::string m = said();
  EXPECT_NE(m.find("old style argument declaration"), std::string::npos) << m;
  EXPECT_NE(m.find("implicit int type in argument declaration"), std::string::npos) << m;
}

std::string nostackseen;
void seenostack(const FunctionState &) { nostackseen = parserun().nostack.present ? parserun().nostack.text : "-"; }

TEST_F(Functions, NostackBlockName) {
  for (auto [text, name] : {std::pair{"@nostack void f(void) {}", "f.L"}, std::pair{"void g(void) {}", "-"}}) {
    restart();
    parserun().functionfinished = seenostack;
    declare(text);
    EXPECT_EQ(nostackseen, name) << text;
  }
}

}  // namespace
