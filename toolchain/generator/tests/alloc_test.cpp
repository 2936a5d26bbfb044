// Scratch register choice and the register contents cache.
#include <gtest/gtest.h>

#include "capture.h"

namespace {

class Alloc : public ::testing::Test {
 protected:
  RegSet free;
  void SetUp() override {
    freshrun();
    initregs();
    funcregs();
    regcache(nullptr, nullptr, 0);
    free = genrun().regstate.marked;
    genrun().reghint = 0;
  }
  void TearDown() override {
    genrun().reghint = 0;
    freshrun();
  }
  static ExprNode frameslot(int32_t offset) {
    ExprNode n;
    n.loc.base = REG_FRAME;
    n.loc.indir = 1;
    n.loc.value = offset;
    return n;
  }
  int take(const ExprNode &x, uint32_t type = IRT_INT) {
    ExprNode d;
    if (!takereg(&d, OC_SCRATCH, free, type, &x)) return 0;
    return d.loc.base;
  }
};

}  // namespace

TEST_F(Alloc, SameSlotSameRegister) {
  ExprNode a = frameslot(-8), b = frameslot(-12);
  int ra = take(a);
  EXPECT_EQ(ra, 4);
  int rb = take(b);
  EXPECT_EQ(rb, 5);   // r3 is least recently used but holds a
  // The same local again: the register that holds it, while it is free.
  EXPECT_EQ(take(a), ra);
  regdel(free, ra);
  EXPECT_NE(take(a), ra);
  // Only looking never records.
  regadd(free, ra);
  ExprNode c = frameslot(-16);
  EXPECT_EQ(regcache(&free, &c, REG_STACK), 0);
}

TEST_F(Alloc, UncacheableLocationsAndStores) {
  // Through a scratch register or an absolute address: never found.
  ExprNode based;
  based.loc.base = 6;
  based.loc.indir = 1;
  EXPECT_EQ(regcache(&free, &based, 0), 0);
  ExprNode absolute;
  absolute.loc.indir = 1;
  absolute.loc.value = 0x1000;
  EXPECT_EQ(regcache(&free, &absolute, 0), 0);
  // A store from r5 makes r5 the register of that local.
  ExprNode local = frameslot(-4);
  EXPECT_EQ(regcache(&free, &local, 6), 6);
  EXPECT_EQ(take(local), 6);
  // Forgetting a pair forgets both registers.
  regcache(&free, nullptr, 6);
  EXPECT_EQ(regcache(&free, &local, REG_STACK), 0);
  regcache(&free, &local, 8);
  regcache(&free, nullptr, 68);   // r6:r7
  EXPECT_EQ(regcache(&free, &local, REG_STACK), 0);
}

TEST_F(Alloc, HintsOptionsAndLimits) {
  ExprNode a = frameslot(-8);
  genrun().reghint = 9;
  EXPECT_EQ(take(a), 9);
  genrun().reghint = 0;
  // -nr: always the first free register above the parameters.
  genrun().genopts.nr = 1;
  genrun().regstate.highgen = 5;   // r4
  EXPECT_EQ(take(frameslot(-20)), 6);
  EXPECT_EQ(take(frameslot(-20)), 6);
  genrun().genopts.nr = 0;
  // VLE: only r3 to r7 take part in the cache.
  genrun().regstate.highgen = 0;
  genrun().fn.flags |= SF_VLE;
  for (int i = 0; i < 5; i++) regcache(&free, nullptr, 4 + i);
  for (int i = 0; i < 5; i++) {
    ExprNode x = frameslot(-100 - 4 * i);
    EXPECT_EQ(regcache(&free, &x, 0), 4 + i);
  }
  ExprNode y = frameslot(-200);
  EXPECT_EQ(regcache(&free, &y, 0), 4);   // the oldest of r3 to r7
}

TEST_F(Alloc, DoublesTakePairs) {
  ExprNode d;
  regdel(free, 5);   // r4 busy
  EXPECT_TRUE(takereg(&d, OC_SCRATCH, free, IRT_DOUBLE, nullptr));
  EXPECT_EQ(d.loc.base, 67);   // r5:r6
  EXPECT_FALSE(reghas(genrun().regstate.untouched, 4));   // r3 was looked at
  RegSet none;
  regclear(none);
  EXPECT_FALSE(takereg(&d, OC_SCRATCH, none, IRT_INT, nullptr));
}

TEST(TreeHelpers, AddressesResultSlotsAndCalls) {
  freshrun();
  ExprNode obj;
  obj.type = IRT_STRUCT;
  obj.indir = 1;
  obj.flags = 0x42;
  ExprNode *a = addrof(&obj);
  EXPECT_EQ(a, &obj);
  EXPECT_EQ(obj.indir, 0);
  EXPECT_EQ(obj.type, (uint32_t)IRT_UINT);
  EXPECT_EQ(obj.attr, 0x42u);
  EXPECT_EQ(obj.flags, 0u);
  EXPECT_EXIT(addrof(&obj), ::testing::ExitedWithCode(1), "PANIC! ADDROF1");
  ExprNode ind;
  ind.op = 107;
  ind.left = &obj;
  EXPECT_EQ(addrof(&ind), &obj);

  // A call's result slot is a frame temporary of the structure's size.
  ExprNode call;
  call.op = 169;
  call.type = IRT_INT;
  ExprNode *slot = resultslot(&call, 6);
  EXPECT_EQ(call.third, slot);
  EXPECT_EQ(slot->reg, 95);
  EXPECT_EQ(slot->value, -8);
  // An assignment of a call of its type hands the destination to the call.
  ExprNode dest, assign;
  dest.indir = 1;
  dest.type = IRT_INT;
  assign.op = 136;
  assign.type = IRT_INT;
  assign.left = &dest;
  assign.right = &call;
  EXPECT_EQ(callresult(&assign), &call);
  EXPECT_EQ(call.third, &dest);
  call.type = IRT_UINT;
  EXPECT_EQ(callresult(&assign), &assign);
  EXPECT_EQ(clearnode(&call)->op, 0);
  EXPECT_EQ(call.third, nullptr);
  freenodes();
  freshrun();
}
