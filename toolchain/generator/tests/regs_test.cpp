// Register sets, parameter and register-variable records, checkpoints and
// the small helpers of code selection.
#include <gtest/gtest.h>

#include "capture.h"
#include "irfix.h"

using namespace irfix;

namespace {

// Drives the register bookkeeping kept in genrun().regstate, from plain sets through parameter and
// register-variable records to lookups and checkpoints, and then a few stand-alone helpers. A
// register's number is one above the machine's: 4 is r3, 32 is r31, 0 means none, and 65 is the
// pair r3 with r4. A test adds records to b, calls feed once, and then calls record once per
// record, because the records are read in stream order and build on each other. The run state is
// global, so the fixture resets it before and after each test.
class Regs : public ::testing::Test {
 protected:
  FILE *fp = nullptr;
  Builder b;
  void SetUp() override {
    freshrun();
    setprogname("tgppc");
    initregs();
    funcregs();
  }
  void TearDown() override {
    setinput(nullptr);
    if (fp) fclose(fp);
    freshrun();
  }
  // Feeds the records built so far to the reader.
  void feed() {
    // Copies b as it stands now; records added afterwards don't reach the reader.
    fp = tmpfile();
    fwrite(b.out.buf.data(), 1, b.out.buf.size(), fp);
    rewind(fp);
    setinput(fp);
  }
  // Reads one record of the function's register records.
  void record() {
    // The leading byte is consumed here, so each read function starts at the body of its record.
    switch (getbyte()) {
      case IR_ARG: readregvar(); break;
      case IR_REGS: readregs(); break;
      case IR_ARGAREA: readsaved(); break;
      default: FAIL() << "unexpected record";
    }
  }
  std::vector<int> members(const RegSet &s) {
    std::vector<int> v;
    // Goes up to 64 because 65 is already a pair, which would show its two halves again. 0 is
    // included because the marked set holds it.
    for (int n = 0; n <= 64; n++)
      if (reghas(s, n)) v.push_back(n);
    return v;
  }
};

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int n = from; n <= to; n++) v.push_back(n);
  return v;
}

}  // namespace

TEST_F(Regs, SetOperationsAndPairs) {
  RegSet s;
  regclear(s);
  regadd(s, 65);   // r3 with r4
  EXPECT_EQ(members(s), (std::vector<int>{4, 5}));
  EXPECT_TRUE(reghas(s, 65));
  // A pair is in a set only while both halves are, so taking out 4 removes 65 but leaves 5.
  regdel(s, 4);
  EXPECT_FALSE(reghas(s, 65));
  EXPECT_TRUE(reghas(s, 5));
  regadd(s, 0);    // nothing
  EXPECT_EQ(members(s), (std::vector<int>{5}));

  RegSet t;
  regrange(t, true, 4, 8);
  // With s = {5}, and-not leaves {4, 6, 7, 8}, xor brings 5 back, and the final and cuts t down to
  // {5}, equal to s.
  regandnot(t, s);
  EXPECT_EQ(members(t), (std::vector<int>{4, 6, 7, 8}));
  regxor(t, s);
  EXPECT_EQ(members(t), range(4, 8));
  EXPECT_FALSE(regsame(t, s));
  regand(t, s);
  EXPECT_TRUE(regsame(t, s));
  regclear(t);
  EXPECT_FALSE(regany(t));

  // regfirst hands out a register and takes it from the untouched set.
  regrange(t, true, 10, 12);
  EXPECT_TRUE(reghas(genrun().regstate.untouched, 11));
  // The search starts at its lower bound, so 10 is passed over although t holds it. From 13 on t
  // is empty, and the answer is 0.
  EXPECT_EQ(regfirst(t, 11, 20), 11);
  EXPECT_FALSE(reghas(genrun().regstate.untouched, 11));
  EXPECT_EQ(regfirst(t, 13, 20), 0);

  // The common bits win if there are some: 0xF0 and 0x3C share 0x30. 0xF0 and 0x0C share none, so
  // the second mask comes back whole.
  EXPECT_EQ(regmask(0xF0, 0x3C), 0x30u);
  EXPECT_EQ(regmask(0xF0, 0x0C), 0x0Cu);
  EXPECT_EQ(regphys(94), 2);
  EXPECT_EQ(regphys(17), 17);
}

TEST_F(Regs, BaseSetsAndRegisterVariables) {
  EXPECT_EQ(members(genrun().regstate.scratch), range(4, 13));
  EXPECT_EQ(members(genrun().regstate.marked)[0], 0);
  EXPECT_EQ(members(genrun().regstate.stmtbase), range(4, 13));

  // Every register left unused by the parser except r31.
  b.regs(0x3fffe, 0x3ffff, 1);
  feed();
  record();
  // Bit 0 of the first mask stands for r31 and is the only one clear, so 32 alone becomes a
  // register variable. The 17 set bits above it are r14 to r30, numbers 15 to 31, which join the
  // base set below.
  EXPECT_EQ(members(genrun().regstate.regvars), (std::vector<int>{32}));
  EXPECT_EQ(genrun().regstate.lowgen, 32);
  EXPECT_EQ(genrun().regstate.regsflag, 1);
  std::vector<int> base = range(4, 13);
  for (int n : range(15, 31)) base.push_back(n);
  EXPECT_EQ(members(genrun().regstate.stmtbase), base);
  EXPECT_TRUE(reghas(genrun().regstate.untouched, 32));
}

TEST_F(Regs, ParameterRegistersInOrder) {
  // An int, a double and an int without float registers: r3, the pair
  // r4 with r5, r6; a pointer is kept as unsigned.
  b.arg(ty(IRT_INT), 8, 0);
  b.arg(ty(IRT_FLOAT), 12, 5);   // float widens to double
  b.arg(ptr(0), 20, 0);
  feed();
  for (int i = 0; i < 3; i++) record();
  std::vector<uint32_t> regs, types;
  // The list runs from the newest parameter to the oldest, so inserting at the front restores the
  // order of declaration.
  for (ParamRec *p = genrun().regstate.paramlist; p; p = p->link) {
    regs.insert(regs.begin(), p->reg);
    types.insert(types.begin(), p->type);
  }
  EXPECT_EQ(regs, (std::vector<uint32_t>{4, 66, 7}));
  EXPECT_EQ(types, (std::vector<uint32_t>{IRT_INT, IRT_DOUBLE, IRT_UINT}));
  EXPECT_EQ(members(genrun().regstate.params), range(4, 7));
  // Only the second record has a nonzero last argument, so only its pair, 5 with 6, is kept.
  EXPECT_EQ(members(genrun().regstate.keptparams), (std::vector<int>{5, 6}));
  EXPECT_EQ(genrun().regstate.highgen, 7);
  // The last parameter starts at 20 and takes 4 bytes, which gives 24.
  EXPECT_EQ(genrun().regstate.paramend, 24);

  // Eight integer registers in all: the ninth parameter gets none.
  uint32_t mask = 0xff00ff;
  // Each call uses up a bit of mask: the eight low bits give r3 to r10, numbers 4 to 11, and the
  // ninth call finds none.
  for (int i = 0; i < 8; i++) EXPECT_EQ(paramreg(IRT_INT, &mask), 4 + i);
  EXPECT_EQ(paramreg(IRT_INT, &mask), 0);
  mask = 0xff00fe;
  // With r3 gone the double takes r4 and r5 at once; no register is skipped to align the pair.
  EXPECT_EQ(paramreg(IRT_DOUBLE, &mask), 66);
}

TEST_F(Regs, NinthRegisterParameterIsReportedAndIgnored) {
  for (int i = 0; i < 9; i++) b.arg(ty(IRT_INT), 8 + 4 * i, 0);
  feed();
  // Set before the records are read, because the message names the function.
  genrun().diagstate.func = "g";
  std::string errs = errors([&] {
    for (int i = 0; i < 9; i++) record();
  });
  EXPECT_EQ(errs, "#error tgppc:0\tg() too many register parameters\n");
  EXPECT_EQ(genrun().regstate.paramcount, 8);
  // The head of the list is still the eighth parameter, at 8 + 4 * 7 = 36 in r10; the ninth, at
  // 40, left no entry.
  EXPECT_EQ(genrun().regstate.paramlist->offset, 36);
  EXPECT_EQ(genrun().regstate.paramlist->reg, 11u);
}

TEST_F(Regs, ArgumentAreaCountsTopKeptParametersAndKeepsVariablesOut) {
  b.arg(ty(IRT_INT), 8, 0);
  b.arg(ty(IRT_INT), 12, 5);
  b.arg(ty(IRT_INT), 16, 6);
  b.regs(0x3fffe, 0x3ffff, 0);
  b.argarea(24);
  feed();
  for (int i = 0; i < 5; i++) record();
  EXPECT_EQ(genrun().regstate.argsize, 24u);
  // The second and third parameters are kept and the first is not, so the count from the last one
  // down is 2.
  EXPECT_EQ(genrun().regstate.savedcount, 2);
  EXPECT_FALSE(reghas(genrun().regstate.stmtbase, 32));
  EXPECT_TRUE(reghas(genrun().regstate.stmtbase, 31));
  EXPECT_EQ(members(genrun().regstate.regvars), (std::vector<int>{32}));
}

TEST_F(Regs, ParameterLookups) {
  b.arg(ty(IRT_CHAR), 8, 5);
  b.arg(ty(IRT_INT), 12, 5);
  feed();
  record();
  record();
  RegSet free;
  regrange(free, true, 4, 13);
  // A char parameter is found at its slot's last byte only.
  Loc l;
  l.type = IRT_CHAR;
  l.value = 8;
  EXPECT_EQ(paramlookup(l, &free), 0);
  EXPECT_FALSE(reghas(genrun().regstate.keptparams, 4));
  // The slot starts at 8 and is 4 bytes long, so the char lies at 8 + 3 = 11, as big-endian order
  // puts it.
  l.value = 11;
  EXPECT_EQ(paramlookup(l, &free), 1);
  EXPECT_EQ(l.base, 4);
  // A successful lookup takes the register out of the caller's set, so it can't be handed out a
  // second time.
  EXPECT_FALSE(reghas(free, 4));
  // Without a set the register is given up.
  Loc m;
  m.type = IRT_INT;
  m.value = 12;
  EXPECT_EQ(paramlookup(m, nullptr), 1);
  EXPECT_FALSE(reghas(genrun().regstate.untouched, 5));
  EXPECT_FALSE(reghas(genrun().regstate.keptparams, 5));
  m.value = 40;
  EXPECT_EQ(paramlookup(m, &free), 0);

  // paramtake with strict leaves a parameter read through another base.
  ExprNode n;
  n.value = 8;
  // The parameter at 8 lives in 4, so base 9 doesn't match it. The strict call refuses and changes
  // nothing; the other one takes the register.
  n.loc.base = 9;
  EXPECT_EQ(paramtake(&n, true), 0);
  EXPECT_TRUE(reghas(genrun().regstate.untouched, 4));
  EXPECT_EQ(paramtake(&n, false), 1);
  EXPECT_FALSE(reghas(genrun().regstate.untouched, 4));
}

TEST_F(Regs, CheckpointKeepsTheHighestLabel) {
  Checkpoint cp;
  RegSet extra;
  regrange(extra, true, 4, 4);
  regsave(cp, &extra);
  // From here on everything saved is changed: labels, the untouched set, frame space and the extra
  // set.
  newlabel();
  unsigned high = newlabel();
  regdel(genrun().regstate.untouched, 20);
  frametemp(8);
  regadd(extra, 9);
  regrestore(cp, &extra);
  EXPECT_EQ(genrun().labelcounter, high);
  // The counter holds the last label given out and moves in steps of two. Restoring the old value
  // would give the same label to two places in the output.
  EXPECT_EQ(newlabel(), high + 2);
  EXPECT_TRUE(reghas(genrun().regstate.untouched, 20));
  EXPECT_EQ(genrun().fn.tempcur, 0);
  EXPECT_EQ(genrun().fn.frameuse, 0u);
  EXPECT_EQ(members(extra), (std::vector<int>{4}));
}

TEST(Helpers, PackFloat) {
  // Bytes are big-endian. Too large a value stops at the largest finite single instead of
  // infinity, and excess bits are dropped: 2e-45 is about 1.4 times the smallest denormal and
  // becomes 1.
  const struct {
    double v;
    int size;
    std::vector<uint8_t> want;
  } rows[] = {
      {1.0, 8, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {1.0, 4, {0x3F, 0x80, 0, 0}},
      {-2.5, 4, {0xC0, 0x20, 0, 0}},
      {0.1, 4, {0x3D, 0xCC, 0xCC, 0xCC}},     // cut, not rounded up
      {1e300, 4, {0x7F, 0x7F, 0xFF, 0xFF}},   // the largest single
      {-1e300, 4, {0xFF, 0x7F, 0xFF, 0xFF}},
      {2e-45, 4, {0, 0, 0, 1}},               // the smallest denormal
      {1e-50, 4, {0, 0, 0, 0}},
  };
  for (const auto &r : rows) {
    uint8_t out[8];
    packfloat(r.v, r.size, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + r.want.size()), r.want) << r.v << " size " << r.size;
  }
}

TEST(Helpers, FrameTemporariesAlignmentMasksAndNames) {
  freshrun();
  // Offsets fall with each request, and even a single byte takes two. templow keeps the lowest
  // offset reached.
  EXPECT_EQ(frametemp(1), -2);
  EXPECT_EQ(frametemp(1), -4);
  EXPECT_EQ(frametemp(6), -12);
  EXPECT_EQ(frametemp(7), -22);
  EXPECT_EQ(genrun().fn.templow, -22);
  EXPECT_EQ(genrun().fn.frameuse & FU_TEMP, (uint32_t)FU_TEMP);

  EXPECT_EQ(output([] { putalign(0); }), "");
  // The argument is a power of two: 1 asks for 2 bytes, written as even, and 3 for 8.
  EXPECT_EQ(output([] { putalign(1); }), "\teven\n");
  EXPECT_EQ(output([] { putalign(3); }), "\talign\t8\n");

  // Width 3 at offset 4 is 7 << 4 = 0x70. A width of 32 can't be had by shifting a 32-bit one,
  // which C++ leaves undefined.
  EXPECT_EQ(fieldmask(IRT_BF32 | 4 << TW_OFFSHIFT | 3 << TW_WIDTHSHIFT), 0x70u);
  EXPECT_EQ(fieldmask(IRT_BF32 | 32 << TW_WIDTHSHIFT), 0xFFFFFFFFu);
  EXPECT_EQ(spacefilter(0xFFFF), 0x2B0u);
  // 0x41 passes whole although it shares no bit with 0x2B0, so the filter is more than one fixed
  // mask.
  EXPECT_EQ(spacefilter(0x41), 0x41u);
  EXPECT_TRUE(isstruct(IRT_STRUCT));
  EXPECT_FALSE(isstruct(IRT_INT));

  // The number, the < and the alias quote are skipped before the class mark is read. The mark ^
  // gives r, or n once the header has IRF_SINGLE.
  const struct {
    const char *text;
    int single;
    int want;
  } names[] = {
      {"<'@f", 0, 'n'}, {">3<@f", 0, 'n'}, {"<^f", 0, 'r'}, {"<^f", 1, 'n'},
      {"<wf", 0, 'w'},  {"<f", 0, 0},      {">3", 0, 0},
  };
  for (const auto &r : names) {
    genrun().hdrflags = r.single ? IRF_SINGLE : 0;
    EXPECT_EQ(nameclass(r.text), r.want) << r.text;
  }
  // No fixture cleans up here, so the header flags set in the loop are cleared by hand.
  freshrun();
}

TEST(Spaces, Flags) {
  freshrun();
  setprogname("tgppc");
  // Far needs both bits of 0x3000, since 0x2000 alone gives no flag; 0xB000 adds 0x8000 and so
  // gives const and far.
  const struct {
    uint32_t word, want;
  } rows[] = {
      {0, 0},
      {0x8000, SF_CONST},
      {0x3000, SF_FAR},
      {0x2000, 0},                     // near never survives
      {0x4800, SF_VOL | SF_CODE},
      {0xB000, SF_CONST | SF_FAR},
  };
  for (const auto &r : rows) EXPECT_EQ(spaceflags(r.word), r.want) << std::hex << r.word;
  EXPECT_EQ(datasect(SF_FAR), SC_DATA);
  EXPECT_EQ(datasect(0), SC_SDATA);
  EXPECT_EQ(datasect(SF_CONST), SC_SCONST);
  EXPECT_EQ(datasect(SF_CONST | SF_EXT), SC_CONST);
  // Mode 2 moves constants out of the small section, except those marked SF_SMALL.
  genrun().genopts.cm = 2;
  EXPECT_EQ(datasect(SF_CONST), SC_CONST);
  EXPECT_EQ(datasect(SF_CONST | SF_SMALL), SC_SCONST);
  // A user bit that no definition gave is unknown, and quiet while the
  // space table is written.
  EXPECT_EQ(errors([] { EXPECT_EQ(spaceflags(0x80), 0u); }), "#error tgppc:0\t!unknown space modifier\n");
  genrun().datastate.quiet = true;
  EXPECT_EQ(errors([] { spaceflags(0x80); }), "");
  freshrun();
}
