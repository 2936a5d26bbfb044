// The template interpreter and the template search through tgprobe, and the
// operand texts of putoperand.
#include <gtest/gtest.h>

#include "capture.h"
#include "testkit.h"

namespace {

// Joins standard output and standard error and drops the exit status, so a row can expect "fail"
// or "none" like ordinary output. The arguments go through a shell, which is why the rows put
// quotes around templates with blanks, semicolons, question marks or dollar signs.
std::string probe(const std::string &args) {
  auto r = testkit::run(testkit::bindir() + "/../tools/tgprobe " + args);
  return r.out + r.err;
}

}  // namespace

// A row gives the operation number, the template and its operands, with an operand's type after
// the slash. The letters before an operand select a part of it. For #0x18000, W gives the low half
// as signed, -32768, and V as unsigned, 32768. For #0xFFFF0000, SSU gives the high half as -1 and
// U as 65535. G keeps 37 modulo 32, which is 5, and { counts leading zeros: 23 for 256 and 32 for
// 0. With -push 8, the stack operand ^12 becomes OFST+20.
TEST(Probe, RunsTemplates) {
  const struct {
    const char *args;
    const char *want;
  } rows[] = {
      // Two-address forms and choices.
      {"run 0 'Ezb LR' L=r5 R=r5", "\textzb\tr5\n"},
      {"run 0 'Ezb LR' L=r5 R=r6", "\textzb\tr5,r6\n"},
      {"run 0 '?6Ezb LR?M L,R?' L=r5/2 R=r6", "\textzb\tr5,r6\n"},
      {"run 0 '?6Ezb LR?M L,R?' L=r5/5 R=r6", "\textzb\tr5,r6\n"},
      {"run 0 '?6Ezb LR?M L,R?' L=r5 R=r6", "\tmr\tr5,r6\n"},
      {"run -vle 0 ' ?3a?!4b?c?' L=r5 R=#40000", "\ta\n"},
      {"run 0 ' ?3a?!4b?c?' L=r5 R=#40000", "\tb\n"},
      {"run 0 ' ?3a?!4b?c?' L=r5 R=#4", "\tc\n"},
      {"run 0 ' x?5a?b?y' L=r5 R=r4", "\txay\n"},
      {"run 0 ' x?5a?b?y' L=r5 R=r6", "\txby\n"},
      {"run 0 '?1M L,R?' L=r3:r4/10 R=r3", "\tmr\tr3,r3\n"},
      // Constant parts and size modes.
      {"run 0 'F1is L,SSUR' L=r5 R=#0xFFFF0000", "\taddis\tr5,-1\n"},
      {"run 0 'N4is L,UR' L=r5 R=#0xFFFF0000", "\txoris\tr5,65535\n"},
      {"run 0 'D4i L,R' L=r5 R=#7", "\tmulli\tr5,7\n"},
      {"run 0 'F1i L,WR' L=r5 R=#0x18000", "\taddi\tr5,-32768\n"},
      {"run 0 'N3i L,VR' L=r5 R=#0x18000", "\tori\tr5,32768\n"},
      {"run 0 ' li L,BR' L=r5/1 R=#-2/1", "\tli\tr5,-2\n"},
      {"run 0 'D3i L,GR' L=r5 R=#37", "\tslwi\tr5,5\n"},
      {"run 0 ' rlwinm L,L,JR' L=r5 R=#20", "\trlwinm\tr5,r5,4\n"},
      {"run 0 ' rlwinm L,L,JR' L=r5 R=#4", "\trlwinm\tr5,r5,12\n"},
      {"run 0 ' li L,{R' L=r5 R=#256", "\tli\tr5,23\n"},
      {"run 0 ' li L,W}R' L=r5 R=#0xFF00", "\tli\tr5,24\n"},
      {"run 0 ' li L,{R' L=r5 R=#0", "\tli\tr5,32\n"},
      // Loads and stores by type, memory operands, volatile lines.
      {"run 0 'MRL,R' L=r5 'R=8(r6)/3'", "\tlha\tr5,8(r6)\n"},
      {"run 0 'MRL,R' L=r5 'R=0(r6)/2'", "\tlbz\tr5,0(r6)\n"},
      {"run 0 'CLR,L' 'L=8(r6)/5' R=r5", "\tsth\tr5,8(r6)\n"},
      {"run 0 'MRL,R' L=r5 'R=8(r6)!'", "\tlwz\tr5,8(r6)\nVL:\n"},
      {"run -no 0 'MRL,R' L=r5 'R=8(r6)!'", "\tlwz\tr5,8(r6)\n"},
      {"run -push 8 0 'MRL,R' L=r5 R=^12", "\tlwz\tr5,OFST+20(r1)\n"},
      {"run 0 'MRL,R;MRUL,UUR' L=r5:r6/10 R=^-8/10 N=10", "\tlwz\tr5,OFST-8(r1)\n\tlwz\tr6,OFST-4(r1)\n"},
      // Local labels.
      {"run 0 'X L,R; bne T;Z3 L' L=r5 R=r6", "\tcmp\tr5,r6\n\tbne\tL2\n\tneg\tr5\nL2:\n"},
      {"run 0 'T:Z3 L; b T' L=r5 R=r6", "L2:\n\tneg\tr5\n\tb\tL2\n"},
      {"run 0 'T::Z3 L; b T' L=r5 R=r6", "L2:\n\tneg\tr5\n\tb\tL4\nL4:\n"},
      {"run 0 ' b $$' L=r5 R=r6", "\tb\tL2\nL2:\n"},
      // Run-time calls: arguments in r3 and r4, the result back in L.
      {"run 49 OKfmul L=r5 R=r6", "\tmr\tr3,r5\n\tmr\tr4,r6\n\tbl\tc_fmul\n\tmr\tr5,r3\n\txref\tc_fmul\n"},
      {"run 49 OKfmul L=r3 R=r4", "\tbl\tc_fmul\n\txref\tc_fmul\n"},
      {"run 216 OKsub L=r4 R=r3", "\tmr\tr0,r3\n\tmr\tr3,r4\n\tmr\tr4,r0\n\tbl\tc_sub\n\tmr\tr4,r3\n\txref\tc_sub\n"},
      {"run 222 OKadd L=r4 R=r3", "\tbl\tc_add\n\tmr\tr4,r3\n\txref\tc_add\n"},
      {"run 216 OKsub L=r7 R=r3", "\tmr\tr4,r3\n\tmr\tr3,r7\n\tbl\tc_sub\n\tmr\tr7,r3\n\txref\tc_sub\n"},
      {"run 222 OKadd L=r7 R=r3", "\tmr\tr4,r7\n\tbl\tc_add\n\tmr\tr7,r3\n\txref\tc_add\n"},
      {"run 216 OKsub L=r4 R=r7", "\tmr\tr3,r4\n\tmr\tr4,r7\n\tbl\tc_sub\n\tmr\tr4,r3\n\txref\tc_sub\n"},
      {"run 222 OKadd L=r4 R=r7", "\tmr\tr3,r7\n\tbl\tc_add\n\tmr\tr4,r3\n\txref\tc_add\n"},
      {"run 216 OKsub L=r3 R=r7", "\tmr\tr4,r7\n\tbl\tc_sub\n\txref\tc_sub\n"},
      {"run 216 OKsub L=r7 R=r4", "\tmr\tr3,r7\n\tbl\tc_sub\n\tmr\tr7,r3\n\txref\tc_sub\n"},
      {"run 216 OKsub L=r7 R=r8", "\tmr\tr3,r7\n\tmr\tr4,r8\n\tbl\tc_sub\n\tmr\tr7,r3\n\txref\tc_sub\n"},
      {"run 216 OKdsub L=r5:r6/10 R=r3:r4/10 N=10",
       "\tmr\tr0,r3\n\tmr\tr3,r5\n\tmr\tr5,r0\n\tmr\tr0,r4\n\tmr\tr4,r6\n\tmr\tr6,r0\n\tbl\tc_dsub\n"
       "\tmr\tr6,r4\n\tmr\tr5,r3\n\txref\tc_dsub\n"},
      {"run 216 OKdsub L=r7:r8/10 R=r3:r4/10 N=10",
       "\tmr\tr5,r3\n\tmr\tr6,r4\n\tmr\tr3,r7\n\tmr\tr4,r8\n\tbl\tc_dsub\n\tmr\tr8,r4\n\tmr\tr7,r3\n\txref\tc_dsub\n"},
      {"run 222 OKdadd L=r5:r6/10 R=r7:r8/10 N=10",
       "\tmr\tr3,r7\n\tmr\tr4,r8\n\tbl\tc_dadd\n\tmr\tr6,r4\n\tmr\tr5,r3\n\txref\tc_dadd\n"},
      {"run 216 OKdsub L=r5:r6/10 R=r7:r8/10 N=10",
       "\tmr\tr3,r5\n\tmr\tr4,r6\n\tmr\tr5,r7\n\tmr\tr6,r8\n\tbl\tc_dsub\n\tmr\tr6,r4\n\tmr\tr5,r3\n\txref\tc_dsub\n"},
      {"run 216 OKdsub L=r3:r4/10 R=r5:r6/10 N=10", "\tbl\tc_dsub\n\txref\tc_dsub\n"},
      {"run 222 OKdadd L=r5:r6/10 R=r3:r4/10 N=10", "\tbl\tc_dadd\n\tmr\tr6,r4\n\tmr\tr5,r3\n\txref\tc_dadd\n"},
      {"run 216 OKdsub L=r3:r4/10 R=r7:r8/10 N=10", "\tmr\tr5,r7\n\tmr\tr6,r8\n\tbl\tc_dsub\n\txref\tc_dsub\n"},
      {"run 216 OKdsub L=r7:r8/10 R=r5:r6/10 N=10",
       "\tmr\tr3,r7\n\tmr\tr4,r8\n\tbl\tc_dsub\n\tmr\tr8,r4\n\tmr\tr7,r3\n\txref\tc_dsub\n"},
      {"run 222 OKdadd L=r7:r8/10 R=r3:r4/10 N=10",
       "\tmr\tr5,r7\n\tmr\tr6,r8\n\tbl\tc_dadd\n\tmr\tr8,r4\n\tmr\tr7,r3\n\txref\tc_dadd\n"},
      {"run 216 OKdsub L=r7:r8/10 R=r9:r10/10 N=10",
       "\tmr\tr3,r7\n\tmr\tr4,r8\n\tmr\tr5,r9\n\tmr\tr6,r10\n\tbl\tc_dsub\n\tmr\tr8,r4\n\tmr\tr7,r3\n"
       "\txref\tc_dsub\n"},
      {"run 10 '&LKdneg' L=r4:r5/10 R=#0 N=10",
       "\tmr\tr3,r4\n\tmr\tr4,r5\n\tbl\tc_dneg\n\tmr\tr5,r4\n\tmr\tr4,r3\n\txref\tc_dneg\n"},
      {"run 49 '&LKfneg' L=r7 R=#0", "\tmr\tr3,r7\n\tbl\tc_fneg\n\tmr\tr7,r3\n\txref\tc_fneg\n"},
      // An argument register that is not free fails the template.
      {"run 216 OKsub L=r5 R=r3:r4/10", "fail\n"},
  };
  // The comparison is exact, so a call row also fixes which moves are left out. With L=r4 and
  // R=r3, OKsub has to swap the two through r0, while OKadd under the commutative operation 222
  // calls at once with the operands as they lie. Each row starts a process of its own, so local
  // labels begin at L2 again. A mismatch does not stop the loop, and the arguments printed with it
  // tell which row failed.
  for (const auto &r : rows) EXPECT_EQ(probe(r.args), r.want) << r.args;
}

// The search answers with a quoted template, with "gen" and a generator's number and argument, or
// with "none". The operands decide as much as the operation does. For 193, N=0 finds a form that
// puts its result in r0 and leaves L alone, while the same operands without N find the one that
// changes L. For 163, the constant 0x12345 does not fit in 16 bits, so two instructions take its
// halves, but with -vle a single template is found. The generator answers correspond to the "gen"
// arguments that RunsGenerators runs.
TEST(Probe, FindsEntries) {
  const struct {
    const char *args;
    const char *want;
  } rows[] = {
      {"find 193 L=r5 R=#4 N=0", "\"N1i. r0,L,R\"\n"},
      {"find 193 L=r5 R=#4", "\"N1i L,R\"\n"},
      {"find 163 L=r5 R=#0x12345", "\"N4i L,VR;N4is L,UR\"\n"},
      {"find -vle 163 L=r5 R=#0x12345", "\"N4 L,R\"\n"},
      {"find 226 L=r5/2 R=#3/2 N=2", "\"D4i L,R;E?7z?s?b L\"\n"},
      {"find 136 L=r5 R=#70000", "gen 5\n"},
      {"find 193 'L=0(r5)/13@1,3' R=#4 N=0", "gen 6 1\n"},
      {"find 226 L=r5/9 R=r6/9 N=9", "gen 7 \"OKfmul\"\n"},
      {"find 99 L=r5 R=r6", "none\n"},
  };
  for (const auto &r : rows) EXPECT_EQ(probe(r.args), r.want) << r.args;
}

// Register numbers are one above the register's name, so 0 can mean none: 6 prints r5 and 40
// prints fr7, while 94 is the stack pointer r1. For constants, adj 2 selects the high half, so
// 0x12345678 gives 0x1234, or 4660. A size of 1 keeps 16 bits and 0 keeps 8, so 0x1FF gives 255; a
// negative size prints the half as signed. Stack operands add the current push depth to their
// offset: 8 + 4 gives OFST+12, and -16 + 4 gives OFST-12.
TEST(Operands, PutOperand) {
  freshrun();
  const struct {
    int base, index, indir;
    uint32_t flags;
    const char *name;
    int32_t value;
    int adj, size;
    int32_t push;
    const char *want;
  } rows[] = {
      {6, 0, 0, 0, "", 0, 0, 3, 0, "r5"},
      {67, 0, 0, 0, "", 0, 0, 3, 0, "r5"},            // a pair's halves
      {67, 0, 0, 0, "", 0, 2, 3, 0, "r6"},
      {0, 0, 0, 0, "", -5, 0, 3, 0, "-5"},
      {0, 0, 0, 0, "", 0x12345678, 2, 3, 0, "4660"},  // high half
      {0, 0, 0, 0, "", (int32_t)0xFFFF0000, 2, -3, 0, "-1"},
      {0, 0, 0, 0, "", 0x18000, 0, 1, 0, "32768"},
      {0, 0, 0, 0, "", 0x1FF, 0, 0, 0, "255"},
      {0, 0, 1, 0, "", -4, 0, 3, 0, "4294967292"},     // absolute address
      {0, 0, 0, 0, "<x", 8, 0, 3, 0, "<x+8"},
      {0, 0, 1, 4, "<x", -8, 0, 3, 0, ".<x-8"},
      {94, 0, 1, 0, "", 8, 0, 3, 4, "OFST+12(r1)"},
      {94, 0, 1, 0, "", -16, 0, 3, 4, "OFST-12(r1)"},
      {2, 0, 1, 0x800, "", 0, 0, 3, 0, "OFST+8(r1)"},   // stack-relative: its own depth
      {7, 0, 1, 0, "", 0, 0, 3, 0, "0(r6)"},
      {7, 0, 1, 0, "", 4, 4, 3, 0, "8(r6)"},
      {7, 8, 1, 0, "", 0, 0, 3, 0, "r6,r7"},
      {20, 0, 0, 0, "", 0, 0, 3, 0, "\5\6"},           // r19 through the renaming table
      {40, 0, 0, 0, "", 0, 0, 3, 0, "fr7"},
  };
  for (const auto &r : rows) {
    ExprNode n;
    n.loc.base = (uint8_t)r.base;
    n.loc.index = (uint8_t)r.index;
    n.loc.indir = (uint8_t)r.indir;
    n.loc.flags = r.flags;
    n.loc.name = r.name;
    n.loc.value = r.value;
    // Differs from the push depths in the rows, so the expected text shows which depth was used.
    // The row with flag 0x800 takes this one and prints OFST+8, whereas base 94 with a depth of 4
    // prints OFST+12 for offset 8.
    n.loc.push = 8;
    genrun().fn.pushdepth = r.push;
    // Starts each row at position 1 of the buffer, so text from the row before plays no part.
    genrun().fn.bufpos = genrun().codebuf.commit = 1;
    putoperand(&n, r.adj, r.size);
    // The backquote ends the text for bufread. It also explains the 2 taken off below: "r5" and
    // the backquote move the position from 1 to 4, and 4 - 2 is the length of "r5".
    bufput("`", 1);
    // Goes back to 1, where the row's text starts, before bufread is called.
    genrun().codebuf.commit = 1;
    EXPECT_EQ(std::string(bufread(), genrun().fn.bufpos - 2), r.want) << r.want;
  }
  // The same numbering, one above the name, holds here; a number without a register gives "?"
  // instead of a null pointer.
  EXPECT_STREQ(regname(1), "r0");
  EXPECT_STREQ(regname(94), "r1");
  EXPECT_STREQ(regname(99), "?");
  // Drops the push depth and buffer positions set above, so that they do not carry over into a
  // later test.
  freshrun();
}

// L is memory addressed by r5 plus r6, and R is r7. The template first adds the index into the
// base and then loads through the base alone. After that the index must be gone from the operand,
// and r6, which is number 7, must be in the set of free registers that comes back.
TEST(Operands, AddFoldsTheIndex) {
  freshrun();
  initregs();
  funcregs();
  ExprNode l, r, node;
  l.loc.base = 6;
  l.loc.index = 7;
  l.loc.indir = 1;
  l.state = 0x4000 | 0x10000;
  r.loc.base = 8;
  initnode(&node, 136, IRT_INT, 0, &l, &r);
  // The text is collected from position 1, as in PutOperand, and read back from there once the
  // backquote has closed it.
  genrun().fn.bufpos = genrun().codebuf.commit = 1;
  RegSet free;
  regclear(free);
  free.b[0] = 1;
  RegSet after = runtext(&node, "ALMLR,L", free);
  bufput("`", 1);
  genrun().codebuf.commit = 1;
  // Keeps emitting pieces until emit reports that there are no more, since one template can yield
  // several instructions.
  std::string text = output([] { while (emit(bufread())) {} });
  EXPECT_EQ(text, "\tadd\tr5,r6\n\tlwz\tr7,0(r5)\n");
  EXPECT_TRUE(reghas(after, 7));
  EXPECT_EQ(l.loc.index, 0);
  freshrun();
}

// The nodes rely on ExprNode's defaults: a field not set here means no name, no register or no
// indirection. So `c` is the constant 5, `named` an address, `reg` the register r31 itself and
// `mem` the memory r5 points to.
TEST(Nodes, Predicates) {
  ExprNode c, named, reg, mem, add;
  c.type = IRT_INT;
  c.value = 5;
  named.type = IRT_INT;
  named.name = "<x";
  reg.type = IRT_INT;
  reg.reg = 32;
  mem.type = IRT_INT;
  mem.reg = 6;
  mem.indir = 1;
  // The sum r31 + 5. It holds no register of its own, so the register checks below must look into
  // its operands.
  initnode(&add, 222, IRT_INT, 0, &reg, &c);
  EXPECT_TRUE(isintconst(&c));
  // The address of a symbol counts as a plain constant but not as an integer constant, as its
  // number is not known here.
  EXPECT_FALSE(isintconst(&named));
  EXPECT_TRUE(isplainconst(&named));
  EXPECT_EQ(isregleaf(&reg), 32);
  EXPECT_EQ(isregleaf(&mem), 0);
  EXPECT_TRUE(usesreg(&add, 32));
  EXPECT_FALSE(usesreg(&add, 6));
  EXPECT_FALSE(callsfunction(&add));
  EXPECT_TRUE(hastype(&add, IRT_INT));
  EXPECT_TRUE(islocalname(""));
  EXPECT_TRUE(islocalname(">3<'x"));
  EXPECT_FALSE(islocalname("<x"));
  // One byte may differ from the rest, which are all zeros or all ones. 0x00120000 has a single
  // byte that is not zero, and the complement of 0xFFFF12FF is 0x0000ED00, again a single byte.
  // 0x00120001 has two such bytes, and its complement has four.
  EXPECT_TRUE(isbytefield(0xFFFF12FF));
  EXPECT_TRUE(isbytefield(0x00120000));
  EXPECT_FALSE(isbytefield(0x00120001));
  EXPECT_TRUE(isassignop(145));
  EXPECT_FALSE(isassignop(143));
  EXPECT_TRUE(iscommutative(222));
  EXPECT_FALSE(iscommutative(216));
  RegSet s;
  // The sum uses only number 32, so the check that follows also shows that the range includes its
  // upper end.
  regrange(s, true, 30, 32);
  EXPECT_TRUE(usesregset(&add, s));
  EXPECT_EQ(charpos("a.c~f", '~'), 3u);
  // Without a match the result is the length of the string, not a negative value, so it equals
  // that of the match at index 3 above.
  EXPECT_EQ(charpos("abc", '~'), 3u);
  // The flag bits are translated, not copied: 0x80 comes back as 1 in loc.flags.
  setloc(&mem, IRT_UINT, 0x80, 6, 1);
  EXPECT_EQ(mem.loc.flags, 1u);
  EXPECT_EQ(mem.loc.base, 6);
  mem.flags = 0x42;
  EXPECT_EQ(nodeattr(&mem), 0x42u);
}

// A field is written as @offset,width, with the offset counted from the low end, while the
// instructions count from the high end. So @4,3 becomes position 32 - 4 - 3 = 25, and the single
// bit at 4 becomes 31 - 4 = 27. Block copies step both pointers back by one unit because the loads
// and stores advance before they access. For 12 bytes, three words are moved, r5 ends 8 beyond its
// start, and the last subtraction restores it. For 200000 bytes that distance is 199996, which is
// 3 * 65536 + 3388.
TEST(Probe, RunsGenerators) {
  const struct {
    const char *args;
    const char *want;
  } rows[] = {
      // Bit fields: 5 into 3 bits at offset 4; clearing one bit in VLE.
      {"run 136 'gen 1' 'L=0(r5)/7@4,3' R=#5",
       "\tli\tr3,5\n\tlwz\tr0,0(r5)\n\tinsrwi\tr0,r3,3,25\n\tstw\tr0,0(r5)\n"},
      {"run -vle 136 'gen 1' 'L=0(r5)/7@4,1' R=#0", "\tlwz\tr0,0(r5)\n\tbclri\tr0,27\n\tstw\tr0,0(r5)\n"},
      {"run 136 'gen 1' 'L=0(r5)/7@16,16' R=#0xFFFF", "\tlwz\tr0,0(r5)\n\toris\tr0,65535\n\tstw\tr0,0(r5)\n"},
      {"run 136 'gen 1' 'L=0(r5)/7@0,32' R=#0x12345", "\tlis\tr0,1\n\tori\tr0,9029\n\tstw\tr0,0(r5)\n"},
      {"run 136 'gen 2' 'L=0(r5)/7@4,3' R=r6", "\tlwz\tr0,0(r5)\n\tinsrwi\tr0,r6,3,25\n\tstw\tr0,0(r5)\n"},
      {"run 136 'gen 3' L=r6 'R=0(r5)/7@4,3'", "\tlwz\tr0,0(r5)\n\textrwi\tr6,r0,3,25\n"},
      // Block copies: the count register outside counted loops, r0 inside.
      {"run 164 'gen 4' L=r5 R=r6 S=12",
       "\tsubi\tr5,4\n\tsubi\tr6,4\n\tli\tr0,3\n\tmtctr\tr0\nL2:\n\tlwzu\tr0,4(r6)\n\tstwu\tr0,4(r5)\n\tbdnz\tL2\n"
       "\tsubi\tr5,8\n"},
      {"run 164 'gen 4' L=r5 R=r6 S=7",
       "\tsubi\tr5,1\n\tsubi\tr6,1\n\tli\tr0,7\n\tmtctr\tr0\nL2:\n\tlbzu\tr0,1(r6)\n\tstbu\tr0,1(r5)\n\tbdnz\tL2\n"
       "\tsubi\tr5,6\n"},
      {"run -depth 1 164 'gen 4' L=r5 R=r6 S=40",
       "\tsubi\tr5,4\n\tsubi\tr6,4\n\tli\tr0,10\nL2:\n\tlwzu\tr3,4(r6)\n\tstwu\tr3,4(r5)\n\tsubic.\tr0,1\n\tbne\tL2\n"
       "\tsubi\tr5,36\n"},
      {"run 164 'gen 4' L=r5 R=r6 S=200000",
       "\tsubi\tr5,4\n\tsubi\tr6,4\n\tlis\tr0,0\n\tori\tr0,50000\n\tmtctr\tr0\nL2:\n\tlwzu\tr0,4(r6)\n"
       "\tstwu\tr0,4(r5)\n\tbdnz\tL2\n\tlis\tr0,3\n\tori\tr0,3388\n\tsub\tr5,r0\n"},
      {"run 164 'gen 4' L=r5 R=r6 S=6", "\tlwz\tr0,0(r6)\n\tstw\tr0,0(r5)\n\tlhz\tr0,4(r6)\n\tsth\tr0,4(r5)\n"},
      // Constants into registers.
      {"run 136 'gen 5' L=r5 R=#0x12345678", "\tlis\tr5,4660\n\tori\tr5,22136\n"},
      {"run 136 'gen 5' L=r5 R=#0x8000", "\tli\tr5,0\n\tori\tr5,32768\n"},
      {"run 136 'gen 5' L=r5 R=#0x70000", "\tlis\tr5,7\n"},
      {"run 136 'gen 5' L=r5/1 R=#0x1FF", "\tli\tr5,-1\n"},
      {"run -vle 136 'gen 5' L=r3 R=#65535", "\tbmaski\tr3,16\n"},
      {"run -vle 136 'gen 5' L=r10 R=#65535", "\tli\tr10,65535\n"},
      {"run -vle 136 'gen 5' L=r3 R=#-1", "\tbmaski\tr3,0\n"},
      {"run -vle 136 'gen 5' L=r3 R=#0x100000", "\tbgeni\tr3,11\n"},
      // Bit-field logic with constants.
      {"run 193 'gen 6:0' 'L=0(r5)/7@4,3' R=#2", "\tli\tr3,-81\n\tlwz\tr0,0(r5)\n\tand\tr0,r3\n\tstw\tr0,0(r5)\n"},
      {"run 193 'gen 6:0' 'L=0(r5)/7@0,16' R=#0", "\tlwz\tr0,0(r5)\n\tandis\tr0,65535\n\tstw\tr0,0(r5)\n"},
      {"run 193 'gen 6:1' 'L=0(r5)/7@0,32' R=#6 N=0", "\tlwz\tr0,0(r5)\n\tandi.\tr0,6\n"},
      // A test masks only the field's bits that the constant keeps.
      {"run 193 'gen 6:1' 'L=0(r5)/7@0,3' R=#2 N=0", "\tlwz\tr0,0(r5)\n\tandi.\tr0,2\n"},
      {"run 193 'gen 6:1' 'L=0(r5)/7@2,3' R=#-8 N=0", "\tlwz\tr0,0(r5)\n\tandi.\tr0,0\n"},
      {"run 193 'gen 6:1' 'L=0(r5)/7@0,20' R=#-1 N=0",
       "\tlis\tr3,15\n\tori\tr3,65535\n\tlwz\tr0,0(r5)\n\tand.\tr0,r3\n"},
      {"run 156 'gen 6:2' 'L=0(r5)/7@8,16' R=#0x1234",
       "\tlwz\tr0,0(r5)\n\tori\tr0,13312\n\toris\tr0,18\n\tstw\tr0,0(r5)\n"},
      {"run 156 'gen 6:2' 'L=0(r5)/7@8,16' R=#0", "\tlwz\tr0,0(r5)\n\tstw\tr0,0(r5)\n"},
      {"run -vle 156 'gen 6:2' 'L=0(r5)/7@3,1' R=#1", "\tlwz\tr0,0(r5)\n\tbseti\tr0,28\n\tstw\tr0,0(r5)\n"},
      {"run 67 'gen 6:4' 'L=0(r5)/7@4,3' R=#0", "\tli\tr3,112\n\tlwz\tr0,0(r5)\n\txor\tr0,r3\n\tstw\tr0,0(r5)\n"},
      // Single precision by routine or on the SPE unit.
      {"run 222 'gen 7:OKfadd' L=r5/9 R=r6/9 N=9",
       "\tmr\tr3,r5\n\tmr\tr4,r6\n\tbl\tc_fadd\n\tmr\tr5,r3\n\txref\tc_fadd\n"},
      {"run -fp 1 222 'gen 7:OKfadd' L=r5/9 R=r6/9 N=9", "\tefsadd\tr5,r6\n"},
      {"run -fp 1 10 'gen 7:&LKfneg' L=r5/9 R=#0 N=9", "\tefsneg\tr5\n"},
      {"run -fp 1 136 'gen 7:&RKftol' L=r5/6 R=r6/9", "\tefsctsiz\tr5,r6\n"},
      {"run -fp 1 136 'gen 7:&RKftol' L=r5/8 R=r6/9 N=8", "\tefsctuiz\tr5,r6\n"},
      {"run -fp 1 136 'gen 7:&RKultof' L=r5/9 R=r6/8 N=9", "\tefscfui\tr5,r6\n"},
      {"run -fp 1 174 'gen 7:OKfcmp' L=r5/9 R=r6/9 N=0", "\tefscmpeq\tr5,r6\n"},
      // And with any constant; or and exclusive or of bytes and halves.
      {"run 193 'gen 8:0' L=r5/8 R=#0xFFFFFF00", "\tli\tr0,255\n\tandc\tr5,r5,r0\n"},
      {"run 193 'gen 8:1' L=r5/8 R=#0x12345 N=0", "\tlis\tr0,1\n\tori\tr0,9029\n\tand.\tr0,r5\n"},
      {"run -vle 193 'gen 8:0' L=r5/8 R=#0x12345678", "\tlis\tr0,4660\n\tori\tr0,22136\n\tand\tr5,r0\n"},
      {"run 156 'gen 9:N3i L,' L=r5/2 R=#0 N=2", ""},
      {"run 156 'gen 9:N3i L,' L=r5/1 R=#0x80 N=1", "\tori\tr5,128\n\textsb\tr5\n"},
      {"run 163 'gen 9:N4i L,' L=r5/3 R=#0x10005 N=5", "\txori\tr5,5\n\textzh\tr5\n"},
  };
  // The constants in the expected text can be worked out by hand. Anding the 3-bit field at offset
  // 4 with 2 clears the field's other bits, 5 shifted left by 4, or 80, and the mask is the
  // complement, -81. Oring 0x1234 at offset 8 gives 0x123400, split into 0x3400 = 13312 and 0x12 =
  // 18. Loading 0x8000 takes two instructions because li extends the sign of its operand. An empty
  // expected text, as for oring with 0, means that nothing may be written at all.
  for (const auto &r : rows) EXPECT_EQ(probe(r.args), r.want) << r.args;
}

namespace {

// The trees tgppc reads from a function made of the given records.
testkit::RunResult trees(const std::string &records) {
  // The directory has to live until the last command has run, as both tools work on files in it.
  testkit::TempDir d;
  // Wraps the records in a header and a function named f. The return record is not part of the
  // frame, so a caller that needs one adds it.
  std::string text =
      "IrHeader kind=0xcb target=0x0c flags=0x00 version=0xff tag=0x12 texts=\"tpppc\",\"V4.10.2\",\"02 Nov 2011\"\n"
      "IR_FUNC name=#0:84\"f\" space=0x0000 size=0\n" +
      records + "IR_ENDFUNC\n";
  testkit::writefile(d.file("x.txt"), text);
  std::string tools = testkit::bindir() + "/../tools/";
  auto b = testkit::run(tools + "irbuild -o " + testkit::quote(d.file("x.ir")) + " " + testkit::quote(d.file("x.txt")));
  // ASSERT_EQ cannot be used here because the function returns a value. If irbuild fails, this
  // check reports it and tgprobe still runs, so the caller's checks may fail as well.
  EXPECT_EQ(b.status, 0) << b.err;
  return testkit::run(tools + "tgprobe trees " + testkit::quote(d.file("x.ir")));
}

}  // namespace

// In the expected trees, r is the register number, one above the name, i the indirection and f the
// flags. A leaf in the records ends with value, kind and memory: kind 5 with value 0 comes out as
// r32, which is r31, and kind 4 as r94, the stack pointer. Most leaves keep their memory mark as
// i1, but a structure assignment turns into operation 164 on two addresses, so there both sides
// have i0. Offsets are folded while reading: x + 1 + 2 becomes one leaf with value 3.
TEST(Trees, RewritesWhileReading) {
  const struct {
    const char *records;
    const char *want;
  } rows[] = {
      // A constant converted to char keeps its value and takes the type.
      {"IR_EXPR tree=(conv char (leaf int #0 300 0 0))\n", "(leaf char \"\" 300 r0 i0 f0)\n"},
      // r31 = r31 + 1 is the addition-assignment.
      {"IR_REGS int=0x3fffe float=0x0 calls=0\n"
       "IR_EXPR tree=(assign int (leaf int #0 0 5 0) (add int (leaf int #0 0 5 0) (leaf int #0 1 0 0)))\n",
       "(addasg int (leaf int \"\" 0 r32 i0 f0) (leaf int \"\" 1 r0 i0 f0))\n"},
      // r31 = (r31 + a) - b: r31 += a, then r31 -= b.
      {"IR_REGS int=0x3fffe float=0x0 calls=0\n"
       "IR_EXPR tree=(assign int (leaf int #0 0 5 0) (sub int (add int (leaf int #0 0 5 0) "
       "(leaf int #0:81\"a\" 0 0 1)) (leaf int #0:81\"b\" 0 0 1)))\n",
       "(comma int (addasg int (leaf int \"\" 0 r32 i0 f0) (leaf int \"<a\" 0 r0 i1 f0)) "
       "(subasg int (leaf int \"\" 0 r32 i0 f0) (leaf int \"<b\" 0 r0 i1 f0)))\n"},
      // x + 1 + 2 is x with offset 3.
      {"IR_EXPR tree=(add ptr(0000) (add ptr(0000) (leaf ptr(0000) #0:81\"x\" 0 0 0) (leaf int #0 1 0 0)) "
       "(leaf int #0 2 0 0))\n",
       "(leaf uint \"<x\" 3 r0 i0 f0)\n"},
      // Bitwise operators put an operator node or the narrower leaf first.
      {"IR_EXPR tree=(and int (leaf int #0:81\"a\" 0 0 1) (add int (leaf int #0:81\"b\" 0 0 1) (leaf int #0 1 0 0)))\n",
       "(and int (add int (leaf int \"<b\" 0 r0 i1 f0) (leaf int \"\" 1 r0 i0 f0)) (leaf int \"<a\" 0 r0 i1 f0))\n"},
      {"IR_EXPR tree=(or int (leaf int #0:81\"a\" 0 0 1) (leaf short #0:81\"s\" 0 0 1))\n",
       "(or int (leaf short \"<s\" 0 r0 i1 f0) (leaf int \"<a\" 0 r0 i1 f0))\n"},
      {"IR_EXPR tree=(xor int (leaf int #0:81\"a\" 0 0 1) (leaf int #0 7 0 0))\n",
       "(xor int (leaf int \"<a\" 0 r0 i1 f0) (leaf int \"\" 7 r0 i0 f0))\n"},
      // The right side of a char assignment is an unsigned load, but not an
      // argument that may still be in its register.
      {"IR_EXPR tree=(assign char (leaf char #0:81\"c\" 0 0 1) (leaf char #0:81\"d\" 0 0 1))\n",
       "(assign char (leaf char \"<c\" 0 r0 i1 f0) (leaf uchar \"<d\" 0 r0 i1 f0))\n"},
      {"IR_ARG type=char offset=0 kind=0\nIR_ARGAREA size=4\n"
       "IR_EXPR tree=(assign char (leaf char #0:81\"c\" 0 0 1) (leaf char #0 3 3 1))\n",
       "(assign char (leaf char \"<c\" 0 r0 i1 f0) (leaf char \"\" 3 r94 i1 f1000))\n"},
      // Leaf classes: a local, the result register, a structure copy.
      {"IR_EXPR tree=(assign int (leaf int #0 0 1 1) (leaf int #0 -4 4 1))\n",
       "(assign int (leaf int \"\" 0 r4 i1 f0) (leaf int \"\" -4 r94 i1 f0))\n"},
      {"IR_EXPR tree=(assign struct(8) (leaf struct(8) #0 -8 4 1) (leaf struct(8) #0:81\"t\" 0 0 1))\n",
       "(164 uint (leaf uint \"\" -8 r94 i0 f0) (leaf uint \"<t\" 0 r0 i0 f0))\n"},
  };
  for (const auto &r : rows) {
    // The conversion to std::string is needed because two character pointers cannot be added.
    auto t = trees(r.records + std::string("IR_RETURN\n"));
    EXPECT_EQ(t.out, r.want) << r.records;
    EXPECT_EQ(t.status, 0) << t.err;
  }
}

// Multiplying a structure must end the run with an error message and status 1. The message names
// f, the function that trees() wraps around the records, and gives 0 for the line, as no line
// record comes before. Standard output is not compared.
TEST(Trees, StructureNodeWithOtherOperatorIsAPanic) {
  auto t = trees("IR_EXPR tree=(mul struct(4) (leaf struct(4) #0:81\"s\" 0 0 1) (leaf int #0 2 0 0))\n");
  EXPECT_EQ(t.err, "#error tgppc:0\tf() PANIC! STROP\n");
  EXPECT_EQ(t.status, 1);
}
