// The encoder seen from a statement: words, relocation items and messages.
#include <gtest/gtest.h>

#include <cstdio>

#include "enctest.h"

namespace {

using enctest::assemble;

std::string hex(uint32_t w) {
  char b[16];
  snprintf(b, sizeof b, "%08X", w);
  return b;
}

// One statement in; its word, or its error line without the file prefix.
std::string one(const std::string &stmt) {
  enctest::Run r = assemble(" " + stmt + "\n");
  if (!r.errors.empty()) {
    size_t tab = r.errors.find('\t');
    std::string msg = tab == std::string::npos ? r.errors : r.errors.substr(tab + 1);
    if (!msg.empty() && msg.back() == '\n') msg.pop_back();
    return msg;
  }
  if (r.insns.size() != 1) return "emitted " + std::to_string(r.insns.size());
  return hex(r.insns[0].out.word);
}

TEST(Encoder, WordsOfStatements) {
  const char *const cases[][2] = {
      {"add r3,r4,r5", "7C642A14"},
      {"li r3,5", "38600005"},
      {"mflr r0", "7C0802A6"},
      {"srwi r3,r4,0", "5483003E"},
      {"evsplati r3,-5", "107B0229"},
      {"efsadd r3,r4,r5", "10642AC0"},
      {"andi r3,r4,255", "708300FF"},
      {"andi. r3,r4,255", "708300FF"},       // the record form already
      {"extzb r3,r4", "708300FF"},
      {"addo. r3,r4,r5", "7C642E15"},        // OE and Rc
      {"addic. r3,r4,1", "34640001"},        // primary opcode 12 becomes 13
      {"subi r3,r4,1", "3864FFFF"},          // negated immediate
      {"subi r3,r4,-32768", "bad addressing mode"},
      {"li r3,32767", "38607FFF"},
      {"li r3,-32768", "38608000"},
      {"ori r3,r4,65535", "6083FFFF"},
      {"lis r3,0x12348000@ha", "3C601235"},
      {"lis r3,.0x12348000", "3C601235"},    // "." prefix: high-adjusted for lis
      {"lis r3,0x12348000@h", "3C601234"},
      {"li r3,.0x12348000", "38608000"},     // "." prefix: low half elsewhere
      {"addi r3,r4,0x12348000@ha", "38641235"},
      {"lwz r3,8(r4)", "80640008"},
      {"lwz r3,-32768(r31)", "807F8000"},
      {"lwz r3,100", "80600064"},            // no base register: r0
      {"stw r31,0x1234@l(r1)", "93E11234"},
      {"lwz r3,40000(r4)", "value too large"},
      {"evldd r3,248(r4)", "1064FB01"},
      {"evldd r3,12(r4)", "bad address alignment"},
      {"evldd r3,256(r4)", "value too large"},
      {"mtcrf 255,r3", "7C6FF120"},
      {"mfspr r3,1023", "7C7FFAA6"},
      {"mfspr r3,1024", "bad addressing mode"},
      {"wrteei 1", "7C008146"},
      {"wrteei 2", "value too large"},
      {"cmpw cr7,r3,r4", "7F832000"},
      {"cmpwi r3,-1", "2C03FFFF"},
      {"crand 31,0,15", "4FE07A02"},
      {"extlwi r3,r4,32,0", "5483003E"},
      {"extlwi r3,r4,0,0", "bad addressing mode"},
      {"clrlslwi r3,r4,31,31", "5483F800"},
      {"bca 12,2,0x7FFC", "41827FFE"},
      {"bca 12,2,0x8000", "value too large"},
      {"bca 12,2,6", "bad address alignment"},
      {"ba 0x1FFFFFC", "49FFFFFE"},
      {"ba 6", "bad address alignment"},
      {"add r3,r4", "bad addressing mode"},
      {"add r3,r4,5", "bad addressing mode"},
      {"add r3,r4,r5,r6,r7,r8", "bad addressing mode"},
      {"fadd fr1,fr2,fr3", "FC22182A"},
      {"fadd r1,fr2,fr3", "bad addressing mode"},
      {"lwz r3,8(cr1)", "bad register"},
      {"lwz r3,8(5)", "syntax error"},
      {"lwz r3,8(r4", "syntax error"},
      {"li r3,5@x", "invalid @ suffix"},
      {"li r3,5@l@l", "unexpected @ suffix"},
      {"li r3,.5@l", "unexpected @ suffix"},
      {"add.w r3,r4,r5", "syntax error"},
      {"lis r3,ext@l", "bad relocatable expression"},
      {"addis r3,r3,ext@h", "bad relocatable expression"},
      {"addi r3,r3,ext@ha", "bad relocatable expression"},
      {"beq ext", "bad addressing mode"},   // conditional branches stay in their section
  };
  for (const auto &c : cases) EXPECT_EQ(one(c[0]), c[1]) << c[0];
}

TEST(Encoder, BranchesWithinTheSection) {
  std::string src = " b l1\n";
  for (int i = 0; i < 24; i++) src += " nop\n";
  src += "l1: beq cr1,*-100\n bl *\n bdnz l2\n nop\nl2: b l1\n";
  enctest::Run r = assemble(src);
  ASSERT_EQ(r.errors, "");
  ASSERT_EQ(r.insns.size(), 30u);
  EXPECT_EQ(hex(r.insns[0].out.word), "48000064");
  EXPECT_EQ(hex(r.insns[25].out.word), "4186FF9C");
  EXPECT_EQ(hex(r.insns[26].out.word), "48000001");
  EXPECT_EQ(hex(r.insns[27].out.word), "42000008");   // forward: sized from the second pass
  EXPECT_EQ(hex(r.insns[29].out.word), "4BFFFFF0");
  for (const auto &e : r.insns) EXPECT_FALSE(e.out.hasreloc);
}

TEST(Encoder, BranchDisplacementLimits) {
  // An absolute target in an absolute section gives the displacement too.
  EXPECT_EQ(hex(assemble(" b *+0x1FFFFFC\n", true).insns.at(0).out.word), "49FFFFFC");
  EXPECT_EQ(hex(assemble(" b *-0x2000000\n", true).insns.at(0).out.word), "4A000000");
  EXPECT_NE(assemble(" b *+0x2000000\n", true).errors.find("bad addressing mode"), std::string::npos);
  EXPECT_EQ(hex(assemble(" beq *-32768\n", true).insns.at(0).out.word), "41828000");
  EXPECT_NE(assemble(" beq *+32768\n", true).errors.find("bad addressing mode"), std::string::npos);
  EXPECT_NE(assemble(" beq *+6\n", true).errors.find("value too large"), std::string::npos);
  // Outside an absolute section an absolute number is no branch target.
  EXPECT_NE(assemble(" b 0x100\n").errors.find("bad addressing mode"), std::string::npos);
}

TEST(Encoder, RelocationItems) {
  enctest::Run r = assemble(
      " lis r3,ext+8@ha\n"      // item before the instruction, with the addend
      " lis r3,ext@h\n"
      " addis r3,r3,.ext\n"
      " addi r3,r3,ext@l\n"     // items of the low halfword
      " lwz r3,ext(r4)\n"
      " lwz r3,ext\n"
      " b ext\n"
      " bla ext\n"
      " beqa ext\n");
  ASSERT_EQ(r.errors, "");
  ASSERT_EQ(r.insns.size(), 9u);
  struct Want { uint8_t kind, sub; bool low; int32_t value; const char *word; };
  const Want want[] = {
      {0x0F, 0x15, false, 8, "3C600000"}, {0x0F, 0x19, false, 0, "3C600000"},
      {0x0F, 0x15, false, 0, "3C630000"}, {11, 0, true, 0, "38630000"},
      {1, 0, true, 0, "80640000"},        {1, 0, true, 0, "80600000"},
      {0x1F, 0x13, false, -24, "48000000"}, {0x0F, 0x12, false, 0, "48000003"},
      {1, 0, true, 0, "41820002"},
  };
  for (size_t i = 0; i < 9; i++) {
    const InsnOut &o = r.insns[i].out;
    SCOPED_TRACE(i);
    EXPECT_EQ(hex(o.word), want[i].word);
    ASSERT_TRUE(o.hasreloc);
    EXPECT_EQ(o.reloc.kind, want[i].kind);
    EXPECT_EQ(o.reloc.sub, want[i].sub);
    EXPECT_EQ(o.reloc.low, want[i].low);
    EXPECT_EQ(o.reloc.value.value, want[i].value);
    EXPECT_EQ(r.insns[i].symbol, "ext");
  }
}

TEST(Encoder, ForwardConditionalBranchIsSizedLater) {
  // Nothing is emitted for it in the first pass, and no error stays.
  enctest::Run r = assemble(" beq l1\n nop\nl1: nop\n");
  ASSERT_EQ(r.errors, "");
  ASSERT_EQ(r.insns.size(), 3u);
  EXPECT_EQ(hex(r.insns[0].out.word), "41820008");
}

}  // namespace

namespace {

// tappc writes the instructions and their items into the object file.
TEST(EncoderProgram, ObjectHoldsInstructionsAndItems) {
  testkit::TempDir dir;
  testkit::writefile(dir.file("p.s"),
                     " xref ext\n"
                     " lis r3,ext+8@ha\n"    // item before the instruction
                     " addi r3,r3,ext@l\n"   // item at the low halfword
                     " b ext\n"              // target minus here
                     " bl l1\n"
                     " switch .data\n"
                     "d1: nop\n"
                     " switch .text\n"
                     " b d1\n"               // another section: an item too
                     "l1: blr\n");
  testkit::RunResult r = testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::bindir() +
                                      "/tappc p.s && " + testkit::tooldir() + "/odump p.o");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  00000000: 3C 60 00 00 38 63 00 00 48 00 00 00 48 00 00 09\n"
                       "  00000010: 48 00 00 00 4E 80 00 20\n"
                       "  reloc 00000000 kind=0F ref=4 sub=15 addend=00000008\n"
                       "  reloc 00000006 kind=0B ref=4 high=0000\n"
                       "  reloc 00000008 kind=1F ref=4 sub=13 addend=FFFFFFF8\n"
                       "  reloc 00000010 kind=1F ref=2 sub=13 addend=FFFFFFF0\n"),
            std::string::npos)
      << r.out;
}

TEST(EncoderProgram, ConditionalBranchToAnotherSection) {
  testkit::TempDir dir;
  testkit::writefile(dir.file("q.s"), " switch .data\nd1: nop\n switch .text\n beq d1\n bl d1\n");
  testkit::RunResult r = testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::bindir() + "/tappc q.s");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tappc q.s:4\tbad addressing mode\n");
  EXPECT_FALSE(testkit::exists(dir.file("q.o")));
}

}  // namespace
