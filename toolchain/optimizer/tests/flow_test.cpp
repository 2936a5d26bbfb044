// Unit tests of the flow walks, register liveness and the rule engine's loop
// on functions read the way toppc reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "freshrun.h"
#include "opt.h"

namespace {

constexpr uint32_t R(int n) { return 1u << n; }

class Flow : public ::testing::Test {
 protected:
  void SetUp() override { freshrun(); }
  void TearDown() override { freshrun(); }

  // Reads one function (its body lines) and builds its label references.
  void Load(const std::string &body) {
    input = ";\n;\n;\n\tswitch\t.text\n_f:\nFL:\n" + body + "FL:\n";
    FILE *f = fmemopen(input.data(), input.size(), "r");
    ReadFunction(f);
    fclose(f);
    BuildLabelRefs();
  }

  InsnNode *Find(const char *text, int nth = 0) {
    for (InsnNode *n = optrun().optstate.head; n; n = n->next)
      if (strcmp(n->text, text) == 0 && nth-- == 0) return n;
    return nullptr;
  }

  std::string Body() {
    std::string s;
    bool in = false;
    for (InsnNode *n = optrun().optstate.head; n; n = n->next) {
      if (in) {
        if (n->kind & KIND_INSN) s += std::string(EntryOfIndex(n->kind).name) + " ";
        s += n->text;
        s += '\n';
      }
      in |= strcmp(n->text, "_f:") == 0;
    }
    return s;
  }

  std::string input;
};

// A return writes r0 and r3 to r10 (a use line makes them reads); any
// other register still pending there is live.
TEST_F(Flow, PendingRegistersAtAReturnAreLive) {
  Load("\tli\tr14,1\n\tli\tr5,1\n\tblr\n\tadd\tr3,r14,r5\n\tli\tr16,1\n\tli\tr16,2\n\tuse\t(r4)\n\tblr\n");
  EntryPass();
  EXPECT_FALSE(GprDead(Find("r14,1")->next, R(14)));
  EXPECT_TRUE(GprDead(Find("r5,1")->next, R(5)));
  EXPECT_TRUE(GprDead(Find("r16,1")->next, R(16)));
  EXPECT_FALSE(GprDead(Find("r16,2")->next, R(16)));
  EXPECT_FALSE(GprDead(Find("r16,2")->next, R(4)));
  EXPECT_TRUE(RegsDead(Find("r16,1"), 0, 0));
}

TEST_F(Flow, CallsKillArgumentRegistersOnly) {
  Load("\tli\tr3,1\n\tbl\t_g\n\tuse\t(r4)\n\tbl\t_h\n\tmr\tr3,r0\n\tuse\t(r3)\n\tblr\n");
  EntryPass();
  InsnNode *g = Find("_g"), *h = Find("_h");
  struct {
    InsnNode *at;
    uint32_t gpr;
    bool dead;
  } cases[] = {
      {g, R(3), true},  {g, R(10), true}, {g, R(14), false}, {g, R(31), false},
      {g, R(0), false},   // r0 stays live across a call
      {h, R(4), false},   // this call reads r4 through its use line
  };
  for (auto &c : cases) EXPECT_EQ(RegsDead2(c.at, c.gpr, 0), c.dead) << c.gpr << " at " << c.at->text;
  EXPECT_TRUE(h->useGpr & R(4));
}

TEST_F(Flow, SpecialResultsAndConditionalJumps) {
  Load("\taddc\tr5,r6,r7\n\tcmpwi\tr3,0\n\tbeq\tL2\n\tadde\tr8,r8,r8\n\tli\tr9,0\n\tblr\n"
       "L2:\n\tli\tr9,1\n\taddic\tr4,r4,1\n\tuse\t(r4,r9)\n\tblr\n");
  InsnNode *cmp = Find("r3,0");
  EXPECT_FALSE(RegsDead2(cmp, 0, SP_CA));          // adde reads it on the fall-through path
  EXPECT_TRUE(RegsDead2(Find("L2:"), 0, SP_CA));     // addic writes it first
  EXPECT_TRUE(RegsDead2(Find("L2"), R(9), 0));       // both paths write r9 before reading
  EXPECT_FALSE(RegsDead2(cmp->next, 0, SP_CR0));     // beq reads cr0
}

TEST_F(Flow, LoopsEnd) {
  Load("\tli\tr6,0\nL1:\n\taddi\tr3,r3,1\n\tbdnz\tL1\n\tli\tr6,1\n"
       "L2:\n\taddi\tr4,r4,1\n\tb\tL2\n");
  EXPECT_TRUE(GprDead(Find("r6,0")->next, R(6)));
  ClearMarks(KIND_LIVEMARK | KIND_WALKMARK);
  EXPECT_FALSE(GprDead(Find("r6,0")->next, R(3)));
  ClearMarks(KIND_LIVEMARK | KIND_WALKMARK);
  EXPECT_TRUE(GprDead(Find("r4,r4,1"), R(7)));       // never read in an endless loop
  ClearMarks(KIND_LIVEMARK | KIND_WALKMARK);
  // NextInsn follows the jump once, then the walk mark stops it.
  InsnNode *a = Find("r4,r4,1"), *b = Find("L2");
  EXPECT_EQ(NextInsn(a, 0), b);
  EXPECT_EQ(NextInsn(b, 0), a);
  EXPECT_EQ(NextInsn(a, 0), b);
  EXPECT_EQ(NextInsn(b, 0), nullptr);
}

TEST_F(Flow, NextInsnModes) {
  Load("\tli\tr3,0\n\tb\tL1\n\tli\tr4,0\nL1:\n\tli\tr5,0\n\tblr\n\tli\tr6,0\n");
  InsnNode *b = Find("L1"), *l1 = Find("L1:");
  EXPECT_EQ(NextInsn(b, NEXT_TEXTORDER), Find("r4,0"));
  EXPECT_EQ(NextInsn(b, NEXT_LABELSTOP), l1);
  ClearMarks(KIND_WALKMARK);
  EXPECT_EQ(NextInsn(b, 0), Find("r5,0"));
  EXPECT_EQ(NextInsn(Find("r4,0"), NEXT_FALLSTOP), nullptr);
  EXPECT_EQ(NextInsn(Find("r5,0")->next, 0), nullptr);            // after the return
  EXPECT_EQ(NextInsn(Find("r5,0")->next, NEXT_TEXTORDER), Find("r6,0"));
}

// Each label met going back either gives the previous instruction along
// the flow or gives none.
TEST_F(Flow, PrevInsnAcrossLabels) {
  std::string jumps;
  for (int i = 0; i < 17; i++) jumps += "\tbeq\tL9\n";
  Load("\tli\tr3,0\n\tbeq\tL4\n\tb\tL5\nL4:\nL5:\n\tli\tr4,0\n" + jumps + "L9:\n\tli\tr5,0\n"
       "\tb\tL7\nL6:\n\tli\tr6,0\n\tblr\nL7:\n\tli\tr7,0\n\tbne\tL6\n\tblr\n");
  // A label right after a label: none.
  EXPECT_EQ(PrevInsn(Find("r4,0"), true), nullptr);
  // 17 referrers do not fit the pending set.
  PendingReset();
  EXPECT_EQ(PrevInsn(Find("r5,0"), true), nullptr);
  // With 16 the walk goes on in the text, and the jumps wait their turn.
  DeleteNode(Find("L9"));
  PendingReset();
  InsnNode *last = Find("L9", 15);
  EXPECT_EQ(PrevInsn(Find("r5,0"), true), last);
  EXPECT_EQ(__builtin_popcount(optrun().optstate.pendingBits), 15);   // the last one dropped itself
  EXPECT_EQ(PopPending(), Find("L9", 14));
  // Without follow a label reached by falling into it ends the walk.
  PendingReset();
  EXPECT_EQ(PrevInsn(Find("r5,0"), false), nullptr);
  // A label only jumped to: the walk goes on at its one jump, once.
  PendingReset();
  optrun().optstate.walkBack = 1;
  EXPECT_EQ(PrevInsn(Find("r6,0"), false), Find("L6"));
  EXPECT_EQ(PrevInsn(Find("r6,0"), false), nullptr);
}

TEST_F(Flow, DeleteDeadBackwardsStopsAtALiveResult) {
  Load("\taddic\tr4,r6,1\n\tli\tr8,2\n\tadd\tr5,r8,r8\n\tadde\tr7,r7,r7\n\tli\tr5,0\n"
       "\tli\tr8,0\n\tuse\t(r5,r7,r8)\n\tblr\n");
  EntryPass();
  DeleteDeadBackwards(Find("r5,r8,r8"));
  // add and the li feeding it go; addic's carry is read by adde.
  EXPECT_EQ(Body(), "addic r4,r6,1\nadde r7,r7,r7\nli r5,0\nli r8,0\nblr \n");
  EXPECT_EQ(optrun().optstate.destructions, 2);
}

TEST_F(Flow, DelayedRulesActOnceTheOthersSettle) {
  Load("\tadd\tr5,r6,r7\n\tbl\t_g\n\tblr\n");
  OptimizeFunction();
  EXPECT_EQ(optrun().optstate.delay, -1);
  EXPECT_EQ(Body(), "bl _g\nblr \n");

  freshrun();
  Load("\tli\tr3,1\n\tli\tr3,2\n\tuse\t(r3)\n\tblr\n");
  OptimizeFunction();
  EXPECT_EQ(optrun().optstate.delay, 0);
  EXPECT_EQ(Body(), "li r3,2\nblr \n");
}

TEST_F(Flow, PassLimitWritesTheFunctionAsItStands) {
  Load("\tli\tr3,1\n\tli\tr3,2\n\tli\tr3,3\n\tli\tr3,4\n\tuse\t(r3)\n\tblr\n");
  optrun().optstate.passLimit = 1;
  testing::internal::CaptureStderr();
  OptimizeFunction();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(": warning: _f: the rules did not settle; the function is written as it stands\n"), std::string::npos);
  EXPECT_EQ(Body(), "li r3,3\nli r3,4\nblr \n");
}

}  // namespace
