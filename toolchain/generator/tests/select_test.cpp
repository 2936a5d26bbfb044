// The template lists as data, and the search for the entry that fits a node.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "capture.h"

namespace {

// Checks the template lists as plain data and then the search that picks a row from them. The
// order of the rows is part of the contract, because an earlier row that fits hides a later one;
// so the tests pin the descriptor pairs of each list in sequence and check the form of every row.
// The Select tests build small trees with leaf, num and op, then ask findtemplate for a row, or
// operandclass and predictclass for an operand's class. The answers also depend on the global
// register state and function flags, which the fixture sets up anew for each test.
std::string pairs(const TemplateList &l) {
  std::string s;
  char buf[8];
  for (size_t i = 0; i < l.count; i++) {
    // Two descriptors of two hex digits, the space, the comma and the NUL need 7 of the 8 bytes.
    snprintf(buf, sizeof buf, "%02X %02X,", l.rows[i].left, l.rows[i].right);
    s += buf;
  }
  return s;
}

// A text uses only the notation: letters that need a digit have one, a
// choice has its condition and its closing marks, quotes are closed.
bool textparses(const char *t) {
  // A complete choice has three question marks, as in E?7z?s?b, so the count must be a multiple of
  // three at the end.
  int marks = 0;
  for (const char *p = t; *p; p++) {
    char c = *p;
    if (c == '"') {
      // Jumps to the closing quote, so quoted letters aren't taken for notation.
      p = strchr(p + 1, '"');
      if (!p) return false;
    } else if (strchr("DFNZ", c)) {
      if (!p[1] || p[1] < '1' || p[1] > '5') return false;
      p++;
    } else if (c == '?') {
      marks++;
    } else if (c == 'K') {
      // K ends the check: it needs a small letter after it and no choice left open, and the rest
      // of the text isn't looked at.
      return marks % 3 == 0 && p[1] >= 'a' && p[1] <= 'z';
    }
  }
  return marks % 3 == 0;
}

bool validdescriptor(int d) {
  // Values up to 15 and 0x20 to 0x2F stand by themselves. Others combine a class with a code in
  // the low four bits: 0x48 has code 8 and can pass, while 0x4C has code 12 and can't.
  if (d <= 15 || (d >= 0x20 && d <= 0x2F)) return true;
  int code = d & 15;
  return classmask(d) != 0 && code != 0 && code != 12 && code != 15;
}

}  // namespace

TEST(Templates, EveryRowIsWellFormed) {
  size_t total = 0;
  for (const TemplateList &l : templatelists) {
    total += l.count;
    for (size_t i = 0; i < l.count; i++) {
      const TemplateEntry &e = l.rows[i];
      std::string where = std::string(l.name) + " row " + std::to_string(i + 1);
      EXPECT_TRUE(validdescriptor(e.left)) << where;
      EXPECT_TRUE(validdescriptor(e.right)) << where;
      // A row without TE_EXTRA is an ordinary template: b3 is unused and must be 0, and the text
      // can't be empty. With TE_EXTRA, b3 is either a skip count or a generator number.
      if (!(e.flags & TE_EXTRA)) {
        EXPECT_EQ(e.b3, 0) << where;
        EXPECT_TRUE(textparses(e.text)) << where << ": " << e.text;
        EXPECT_NE(*e.text, 0) << where;
      } else if (e.b3 & TE_SKIP) {
        // The low six bits say how many rows to skip. The sum must stay within the list, or the
        // search would run on into the next one, which follows directly in memory.
        EXPECT_LE(i + (e.b3 & 0x3F), l.count - 1) << where;
      } else {
        EXPECT_GE(e.b3, 1) << where;
        EXPECT_LE(e.b3, 9) << where;
        // Only generators 7 and 9 have their text checked against the notation.
        if (e.b3 == 7 || e.b3 == 9) {
          EXPECT_TRUE(textparses(e.text)) << where;
        }
      }
    }
  }
  EXPECT_EQ(total, templaterows);
  // The lists lie one after the other.
  for (int i = 1; i < TL_COUNT; i++)
    EXPECT_EQ(templatelists[i].rows, templatelists[i - 1].rows + templatelists[i - 1].count) << i;
}

TEST(Templates, ListsHoldTheirRowsInSearchOrder) {
  // Divide and remainder share these 18 rows and differ only in what follows, so their places in
  // want are null.
  const std::string divide =
      "41 41,41 43,41 46,42 42,42 45,42 48,43 41,43 43,43 46,45 42,45 45,45 48,46 41,46 42,46 43,46 45,"
      "46 46,46 48,";
  // Equal neighbours such as 42 0F,42 0F are separate rows. This comparison fixes their number but
  // not which of the two comes first; the Select tests look at the texts.
  const char *want[TL_COUNT] = {
      "42 0D,42 48,45 0D,45 48,48 0D,48 48,49 49,4A 4A,",
      nullptr,
      nullptr,
      "42 0F,42 48,45 0F,45 48,48 0D,48 0E,48 48,49 49,4A 4A,",
      "42 0D,42 48,45 0D,45 48,48 0D,48 0E,48 48,49 49,4A 4A,",
      "42 0F,42 48,45 0F,45 48,48 0F,48 48,",
      "41 0F,41 48,42 0F,42 48,43 0F,43 48,45 0F,45 48,46 0F,46 48,48 0F,48 48,",
      "8D 0F,8D 0F,42 09,42 09,42 0A,42 0A,42 0F,42 0F,42 48,84 0F,84 0F,45 09,45 09,45 0A,45 0A,45 0F,"
      "45 0F,45 48,87 0F,87 0F,48 09,48 09,48 0A,48 0A,48 0E,48 0F,48 0F,48 48,",
      "8D 0F,42 09,42 0F,42 0F,42 48,84 0F,45 09,45 0F,45 0F,45 48,87 0F,48 09,48 0A,48 0E,48 0F,48 48,",
      "8D 0F,42 0F,42 48,84 0F,45 0F,45 48,87 0F,48 09,48 0A,48 0E,48 0F,48 48,",
      "8D 00,42 00,84 00,45 00,87 00,48 00,",
      "42 00,45 00,48 00,49 00,4A 00,",
      "41 0D,41 41,41 43,41 46,42 0A,42 42,42 45,42 48,43 0D,43 41,43 43,43 46,45 0A,45 42,45 45,45 48,"
      "46 0D,46 41,46 43,46 46,48 0A,48 42,48 45,48 48,49 00,49 49,4A 00,4A 4A,",
      "8D 0F,8D 42,42 0F,42 41,42 81,82 41,42 8D,42 42,42 82,82 42,42 45,82 45,42 48,82 48,84 0F,84 45,"
      "45 0F,45 41,45 81,45 8D,45 42,45 82,45 43,45 83,85 43,45 84,45 45,45 85,85 45,45 48,85 48,87 0F,"
      "87 48,48 0F,48 41,48 81,48 8D,48 42,48 82,48 43,48 83,48 84,48 45,48 85,48 46,48 86,48 36,38 46,"
      "88 46,48 87,48 48,48 88,48 38,38 48,88 48,48 49,48 4A,49 00,49 46,49 48,49 49,49 89,89 49,49 4A,"
      "4A 00,4A 46,4A 48,4A 49,4A 4A,4A 8A,8A 4A,12 42,15 45,18 48,19 49,1A 4A,",
      "B8 B8,",
  };
  std::string div = divide + "48 41,48 42,48 43,48 45,48 48,49 49,4A 4A,";
  std::string rem = divide + "48 0F,48 41,48 42,48 43,48 45,48 48,";
  for (int i = 0; i < TL_COUNT; i++) {
    // The two null entries must be caught before want[i] is turned into a string.
    std::string w = i == TL_DIV ? div : i == TL_REM ? rem : want[i];
    EXPECT_EQ(pairs(templatelists[i]), w) << templatelists[i].name;
  }
  // Index 18 is the first row after the 18 shared ones, the pair 48 0F.
  EXPECT_EQ(templatelists[TL_REM].rows[18].b3, TE_SKIP | 2);
  EXPECT_EQ(templatelists[TL_XOR].rows[3].b3, TE_SKIP | 2);
  EXPECT_EQ(templatelists[TL_CMP].rows[25].flags, 0xBC);
}

namespace {

class Select : public ::testing::Test {
 protected:
  // A deque keeps its elements in place when it grows, so the pointers held by tests and parent
  // nodes stay valid.
  std::deque<ExprNode> nodes;
  void SetUp() override {
    freshrun();
    initregs();
    funcregs();
  }
  void TearDown() override { freshrun(); }
  ExprNode *leaf(uint32_t type, int reg, int32_t value = 0, int indir = 0, const char *name = "") {
    ExprNode &n = nodes.emplace_back();
    n.type = type;
    n.reg = (uint8_t)reg;
    n.value = value;
    n.indir = (uint8_t)indir;
    n.name = name;
    return &n;
  }
  ExprNode *num(int32_t v, uint32_t type = IRT_INT) { return leaf(type, 0, v); }
  // The default is evaluated at each call, so an operator with one operand gets the current run's
  // empty node as its right side, not a null pointer.
  ExprNode *op(int code, uint32_t type, ExprNode *l, ExprNode *r = &genrun().emptynode) {
    ExprNode &n = nodes.emplace_back();
    initnode(&n, code, type, 0, l, r);
    return &n;
  }
  std::string text(const TemplateEntry *e) {
    if (!e) return "none";
    // A generator row is named by its number; a missing row gives none, so a failed comparison
    // prints something readable.
    if ((e->flags & TE_EXTRA) && !(e->b3 & TE_SKIP)) return "gen " + std::to_string(e->b3);
    return e->text;
  }
};

}  // namespace

TEST_F(Select, TestOnlyEntriesComeFirstForATest) {
  regadd(genrun().regstate.regvars, 32);
  ExprNode *x = leaf(IRT_INT, 32);
  // Type 0 asks for the condition only, so the result goes to r0 and the register variable in L
  // keeps its value.
  EXPECT_EQ(text(findtemplate(op(193, 0, x, num(4)), 0)), "N1i. r0,L,R");
  EXPECT_EQ(text(findtemplate(op(193, IRT_INT, x, num(4)), 0)), "N1i L,R");
  // VLE skips the forms it lacks and takes its own immediate.
  genrun().fn.flags |= SF_VLE;
  EXPECT_EQ(text(findtemplate(op(193, 0, x, num(0x400)), 0)), "N1i. r0,L,R");
  EXPECT_EQ(templatelists[TL_AND].rows[20].flags & TE_NOVLE, 0);
  EXPECT_EQ(text(findtemplate(op(163, IRT_INT, x, num(0x12345)), 0)), "N4 L,R");
  genrun().fn.flags = 0;
  // 0x12345 doesn't fit in 16 bits, so it is applied in two halves, 0x0001 and 0x2345. Under VLE
  // the same node took the register form instead.
  EXPECT_EQ(text(findtemplate(op(163, IRT_INT, x, num(0x12345)), 0)), "N4i L,VR;N4is L,UR");
}

TEST_F(Select, ConstantsAndRanks) {
  ExprNode *r5 = leaf(IRT_INT, 6);
  // Subtracting -32768 has no immediate form; adding it has.
  EXPECT_EQ(text(findtemplate(op(216, IRT_INT, r5, num(-32768)), 0)), "F2 L,R");
  // An immediate is a signed 16-bit number. -32768 just fits, but subtracting it would mean adding
  // 32768, one more than the largest. 0x10000 below has an empty low half, so one shifted
  // immediate is enough.
  EXPECT_EQ(text(findtemplate(op(222, IRT_INT, r5, num(-32768)), 0)), "F1i L,R");
  EXPECT_EQ(text(findtemplate(op(222, IRT_INT, r5, num(0x10000)), 0)), "F1is L,SSUR");
  EXPECT_EQ(text(findtemplate(op(226, IRT_INT, r5, num(7)), 0)), "D4i L,R");
  // Signed char entries are refused while classes are unknown, except for
  // compare, assign, divide and remainder.
  ExprNode *c1 = leaf(IRT_CHAR, 0, 0, 1, "<c");
  ExprNode *c2 = leaf(IRT_CHAR, 0, 0, 1, "<d");
  EXPECT_EQ(text(findtemplate(op(133, IRT_CHAR, c1, c2), 0)), "D5 L,R");
  EXPECT_EQ(text(findtemplate(op(216, IRT_CHAR, c1, c2), 0)), "F2 L,R;E?7z?s?b L");
  // A known class wants the entry's rank exactly: an int in a register
  // assigned from a char memory operand.
  ExprNode *i = leaf(IRT_INT, 12);
  EXPECT_EQ(text(findtemplate(op(136, IRT_INT, i, leaf(IRT_CHAR, 6, 0, 1)), 0)), "MRL,R;Esb L");
  // Assignments of constants go to generator 5; an operator the lists lack
  // fits nothing.
  EXPECT_EQ(text(findtemplate(op(136, IRT_INT, i, num(70000)), 0)), "gen 5");
  EXPECT_EQ(text(findtemplate(op(99, IRT_INT, i, num(1)), 0)), "none");
}

TEST_F(Select, OperandClasses) {
  genrun().regstate.highgen = 6;   // r3 to r5 hold parameters
  // The same base changes class with the other fields: 5 is MULTI at two indirections, BASED at
  // one, FORM with an offset of 8 and KEEP when plain. Flag 0x20 takes precedence over BASED. Pair
  // 65 covers 4 and 5, both within highgen, and is kept; 67 covers 6 and 7, goes past it and is
  // scratch.
  const struct {
    int base, indir;
    uint32_t flags;
    const char *name;
    int32_t value;
    uint32_t want;
  } rows[] = {
      {93, 0, 0, "", 0, OC_PUSH},   {5, 2, 0, "", 0, OC_MULTI},    {5, 1, 0x20, "", 0, OC_SPACE20},
      {0, 1, 0x10, "", 0, OC_SPR},  {5, 1, 0, "", 0, OC_BASED},    {0, 1, 0, "<x", 0, OC_MULTI},
      {0, 0, 0, "<x", 0, OC_ADDR},  {0, 0, 0, "", 5, OC_CONST},    {5, 0, 0, "", 8, OC_FORM},
      {94, 0, 0, "", 0, OC_FORM},   {5, 0, 0, "", 0, OC_KEEP},     {8, 0, 0, "", 0, OC_SCRATCH},
      {12, 0, 0, "", 0, OC_SCRATCH}, {32, 0, 0, "", 0, OC_SCRATCH}, {40, 0, 0, "", 0, OC_ADDR},
      {65, 0, 0, "", 0, OC_KEEP},   {67, 0, 0, "", 0, OC_SCRATCH},
  };
  for (const auto &r : rows) {
    ExprNode n;
    n.loc.base = (uint8_t)r.base;
    n.loc.indir = (uint8_t)r.indir;
    n.loc.flags = r.flags;
    n.loc.name = r.name;
    n.loc.value = r.value;
    EXPECT_EQ(operandclass(&n), r.want) << r.base << " " << r.indir;
  }
  // A register variable keeps its value; a parameter given up does not.
  ExprNode v;
  v.loc.base = 32;
  // The table above had 32 as scratch; membership in regvars alone turns it into KEEP.
  regadd(genrun().regstate.regvars, 32);
  EXPECT_EQ(operandclass(&v), (uint32_t)OC_KEEP);
  regdel(genrun().regstate.untouched, 5);
  ExprNode p;
  p.loc.base = 5;
  EXPECT_EQ(operandclass(&p), (uint32_t)OC_SCRATCH);

  // Predictions from the tree.
  genrun().regstate.paramend = 8;
  // Offset 4 lies below paramend and is predicted to be in a register; offset 8 is no longer below
  // it and stays in memory.
  ExprNode *slot = leaf(IRT_INT, REG_FRAME, 4, 1);
  slot->flags = 0x1000;
  EXPECT_EQ(predictclass(slot), (uint32_t)OC_SCRATCH);
  slot->value = 8;
  EXPECT_EQ(predictclass(slot), (uint32_t)OC_BASED);
  EXPECT_EQ(predictclass(leaf(IRT_INT, REG_FRAME, 4, 0)), (uint32_t)OC_FORM);
  EXPECT_EQ(predictclass(op(107, IRT_INT, num(0))), (uint32_t)OC_BASED);
  // Zero means that the tree alone doesn't settle the class.
  EXPECT_EQ(predictclass(op(222, IRT_INT, num(0), num(1))), 0u);
}
