// The code buffer, branch layout on statement lists, and the frame limits.
#include <gtest/gtest.h>

#include "capture.h"

namespace {

// Tests build code by hand: newstmt() takes no block, so a statement goes into the block opened
// last, and the order of calls is the order of the code.
class Blocks : public ::testing::Test {
 protected:
  void SetUp() override {
    freshrun();
    setprogname("tgppc");
    initregs();
    funcregs();
    // Positions start at 1, not 0; the numbers expected of the code buffer below count from there.
    genrun().fn.bufpos = genrun().fn.bufmark = genrun().codebuf.commit = 1;
  }
  void TearDown() override { freshrun(); }
  // A placed block for a label, open for statements.
  LabelNode *block(unsigned number) {
    LabelNode *n = labelnode(number);
    n->flags = LN_PLACED;
    openblock(n);
    return n;
  }
};

}  // namespace

TEST_F(Blocks, CodeBufferSkipsEachChunksLastByte) {
  std::string text(1000, 'x');
  text[509] = '`';
  bufput(text.data(), text.size());
  // Character i of the first chunk lands at 1 + i, so the backquote sits at 510. Position 511 is
  // skipped and the other 490 characters fill 512 to 1001.
  EXPECT_EQ(genrun().fn.bufpos, 1002u);
  EXPECT_EQ(genrun().codebuf.commit, 1002u);
  // Reading goes chunk by chunk from the read position.
  genrun().codebuf.commit = 1;
  const char *first = bufread();
  EXPECT_EQ(strlen(first), 510u);
  EXPECT_EQ(genrun().codebuf.commit, 512u);
  EXPECT_EQ(strlen(bufread()), 490u);
  // Code text goes out up to its backquote, across chunks.
  genrun().codebuf.commit = 500;
  // From 500 to the backquote at 510 there are ten characters; the backquote ends the loop and is
  // not written.
  EXPECT_EQ(output([] { while (emit(bufread())) {} }), std::string(10, 'x'));
  genrun().codebuf.commit = 5 * CHUNK;
  EXPECT_EXIT(bufread(), ::testing::ExitedWithCode(1), "PANIC! CHREAD");
}

TEST_F(Blocks, MnemonicsAndInversions) {
  const struct {
    int code;
    const char *name;
    int inverted, invertedshort;
  } rows[] = {
      {141, "blt", 135, 155}, {142, "ble", 136, 154}, {138, "beq", 143, 157},
      {168, "blt", 171, 175}, {170, "bgt", 169, 173}, {156, "beq", 143, 157},
      {139, "b", 139, 158},
  };
  // Codes 138 and 156 are both beq and give the same two results, so the flag alone picks the form
  // of the inverted jump. An unconditional b has no opposite and stays a b.
  for (const auto &r : rows) {
    EXPECT_STREQ(mnemonic(r.code), r.name) << r.code;
    EXPECT_EQ(invertjump(r.code, false), r.inverted) << r.code;
    EXPECT_EQ(invertjump(r.code, true), r.invertedshort) << r.code;
  }
}

TEST_F(Blocks, ConditionalJumpOverJumpIsInverted) {
  // if (a < b) goto L5; goto L7; L5: return; L7: return;
  LabelNode *entry = block(2);
  LabelNode *l5 = labelnode(5), *l7 = labelnode(7);
  Stmt *cond = newstmt(141, l5, 2);
  Stmt *jump = newstmt(ST_JUMP, l7, 2);
  l5->refs = l7->refs = 1;
  block(5);
  newstmt(ST_RETURN, nullptr, 1);
  block(7);
  newstmt(ST_RETURN, nullptr, 1);
  layout(entry);
  EXPECT_EQ(cond->code, 155);   // bge, short: the target is near
  EXPECT_EQ(cond->target, l7);
  EXPECT_EQ(jump->code, ST_GONE);
  // The conditional jump gives up L5 and takes over the reference of the deleted jump, so L7 still
  // counts one.
  EXPECT_EQ(l5->refs, 0);
  EXPECT_EQ(l7->refs, 1);
}

TEST_F(Blocks, FarJumpsStayLong) {
  LabelNode *entry = block(2);
  Stmt *j = newstmt(ST_JUMP, nullptr, 2);
  block(5);
  for (int i = 0; i < 70; i++) newstmt(ST_CODE, nullptr, 2);
  newstmt(ST_RETURN, nullptr, 1);
  LabelNode *far = block(3);
  newstmt(ST_RETURN, nullptr, 1);
  j->target = far;
  far->refs = 1;
  layout(entry);
  EXPECT_EQ(j->code, ST_JUMP);
  EXPECT_EQ(j->size, 2);
  // The jump takes 2, the 70 statements 140 and the return 1, after a start of 3: address 146.
  EXPECT_EQ(far->addr, 3 + 2 + 140 + 1);
}

TEST_F(Blocks, FrameBeyondOneInstructionIsAnError) {
  genrun().fn.name = "<@f";
  genrun().fn.plain = "f";
  genrun().diagstate.func = "f";
  genrun().fn.frameuse = FU_TEMP;
  genrun().fn.framelow = -40000;
  // The inner capture keeps the prologue's own text out of the test's output. The error is counted
  // and prologue() returns, so this needs no exit test.
  std::string errs = errors([] { output([] { prologue(); }); });
  EXPECT_EQ(errs, "#error tgppc:0\tf() frame too large\n");
  EXPECT_EQ(genrun().diagstate.errors, 1);
}
