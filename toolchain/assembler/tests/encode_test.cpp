// The encoder seen from a statement: words, relocation items and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enctest.h"

namespace {

using enctest::assemble;

std::string hex(uint32_t w) {
  char b[16];
  snprintf(b, sizeof b, "%08X", w);
  return b;
}

std::string hex(const InsnOut &o) {
  char b[16];
  snprintf(b, sizeof b, o.length == 2 ? "%04X" : "%08X", o.word);
  return b;
}

// One statement in; its word, or its error line without the file prefix.
std::string one(const std::string &stmt, const char *proc = nullptr) {
  enctest::Run r = assemble(" " + stmt + "\n", false, proc);
  if (!r.errors.empty()) {
    size_t tab = r.errors.find('\t');
    std::string msg = tab == std::string::npos ? r.errors : r.errors.substr(tab + 1);
    if (!msg.empty() && msg.back() == '\n') msg.pop_back();
    return msg;
  }
  if (r.insns.size() != 1) return "emitted " + std::to_string(r.insns.size());
  return hex(r.insns[0].out);
}

// The relocation item each instruction of a run must carry.
struct Want { uint8_t kind, sub; bool low; int32_t value; const char *word; };

void expect_items(const enctest::Run &r, const std::vector<Want> &want) {
  ASSERT_EQ(r.errors, "");
  ASSERT_EQ(r.insns.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    const InsnOut &o = r.insns[i].out;
    SCOPED_TRACE(i);
    EXPECT_EQ(hex(o), want[i].word);
    ASSERT_TRUE(o.hasreloc);
    EXPECT_EQ(o.reloc.kind, want[i].kind);
    EXPECT_EQ(o.reloc.sub, want[i].sub);
    EXPECT_EQ(o.reloc.low, want[i].low);
    EXPECT_EQ(o.reloc.value.value, want[i].value);
    EXPECT_EQ(r.insns[i].symbol, "ext");
  }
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
      {"lis r4,65535", "3C80FFFF"},          // a high half reads signed or unsigned
      {"lis r4,-32768", "3C808000"},
      {"addis r3,65535", "3C63FFFF"},
      {"lis r4,65536", "bad addressing mode"},
      {"lis r4,-32769", "bad addressing mode"},
      {"subis r3,-32768", "3C638000"},        // subtracting 0x80000000 adds it
      {"subis r3,32769", "bad addressing mode"},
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
      {"efscmplt r3,r4", "100322CD"},        // no CR field: cr0
      {"efscmpgt cr1,r3,r4", "108322CC"},
      {"efdtsteq r3,r4", "100322FE"},
      {"subic. r0,1", "3400FFFF"},           // addic. r0,r0,-1
      {"subi. r0,1", "bad addressing mode"}, // addi has no record form
      {"crand 31,0,15", "4FE07A02"},
      {"extlwi r3,r4,32,0", "5483003E"},
      {"extlwi r3,r4,0,0", "bad addressing mode"},
      {"clrlslwi r3,r4,31,31", "5483F800"},
      {"bca 12,2,0x7FFC", "41827FFE"},
      {"bca 12,2,0x8000", "value too large"},
      {"bca 12,2,6", "bad address alignment"},
      {"ba 0x1FFFFFC", "49FFFFFE"},
      {"ba 6", "bad address alignment"},
      {"add r3,r4", "7C632214"},             // two operands: add r3,r3,r4
      {"sub r3,r4", "7C641850"},             // r3 = r3 - r4
      {"not r3", "7C6318F8"},
      {"addi r3,5", "38630005"},
      {"addi r0,5", "bad addressing mode"},  // rA 0 would mean the value 0
      {"mulli r3,-2", "1C63FFFE"},
      {"cmpi r3,0", "2C030000"},             // as cmpwi
      {"cmpl cr1,r3,r4", "7C832040"},        // as cmplw
      {"rlwi r3,r4,5", "5483283E"},          // as rotlwi
      {"extsb r3", "7C630774"},
      {"lwzx r3,r4", "bad addressing mode"}, // no two-operand forms of memory accesses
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
  expect_items(r, {
      {0x0F, 0x15, false, 8, "3C600000"}, {0x0F, 0x19, false, 0, "3C600000"},
      {0x0F, 0x15, false, 0, "3C630000"}, {11, 0, true, 0, "38630000"},
      {1, 0, true, 0, "80640000"},        {1, 0, true, 0, "80600000"},
      {0x1F, 0x13, false, -24, "48000000"}, {0x0F, 0x12, false, 0, "48000003"},
      {1, 0, true, 0, "41820002"},
  });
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

// Runs tappc in dir and prints the object with odump.
testkit::RunResult tappc_odump(const testkit::TempDir &dir, const std::string &args, const std::string &obj) {
  return testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::bindir() + "/tappc " + args + " && " +
                      testkit::tooldir() + "/odump " + obj);
}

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
  testkit::RunResult r = tappc_odump(dir, "p.s", "p.o");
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

namespace {

using enctest::assemble;

// VLE mode: Book E names choose the shortest VLE form that fits.
TEST(VleEncoder, WordsOfStatements) {
  const char *const cases[][2] = {
      {"li r3,5", "4853"},
      {"li r3,127", "4FF3"},
      {"li r3,0x12345", "70640B45"},
      {"li r3,-524288", "70604000"},
      {"li r3,0x80000", "value too large"},   // never taken as a branch target
      {"lwz r3,8(r4)", "C234"},
      {"lwz r3,60(r31)", "CF3F"},
      {"lwz r3,64(r4)", "50640040"},
      {"lwz r3,6(r4)", "50640006"},           // not a multiple of 4
      {"lwz r9,8(r4)", "51240008"},           // r9 is outside the short set
      {"lwz r3,-4(r4)", "5064FFFC"},
      {"lhz r3,30(r4)", "AF34"},
      {"lbz r3,15(r4)", "8F34"},
      {"bseti r3,31", "65F3"},
      {"add r3,r4", "0443"},
      {"add r3,r4,r5", "7C642A14"},           // kept from Book E
      {"and. r3,r4", "4743"},
      {"mr r3,r4", "0143"},
      {"mr r8,r3", "0230"},                   // alternate register forms
      {"mr r3,r23", "03F3"},
      {"mr r9,r10", "7D495378"},
      {"addi r3,r4,1000", "1C6403E8"},
      {"addi r3,32", "21F3"},
      {"addi. r3,1000", "70038BE8"},
      {"addi r3,1000", "1C6303E8"},          // e_add2i. only with its ".": e_add16i r3,r3,1000
      {"add r9,r10", "7D295214"},            // no short registers: the 32-bit add r9,r9,r10
      {"slwi r9,3", "7D291870"},
      {"andi r9,0x1200", "1929C112"},
      {"e_add2i r3,1000", "70038BE8"},
      {"subi r3,r4,0x100", "1C64FF00"},
      {"andi r3,r4,0xFF00", "1883C1FF"},
      {"cmpi cr3,r3,5", "1863A805"},
      {"cmpi cr4,r3,5", "bad register"},      // a 2-bit CR field
      {"beq cr4,*\n nop", "bad register"},
      {"mtctr r3", "00B3"},
      {"la r3,0x12345", "70640B45"},          // e_li
      {"la r3,0x80000", "value too large"},
      {"la r3,-8(r4)", "1C64FFF8"},           // e_add16i
      {"cmpwi r3,5", "2A53"},                 // se_cmpi
      {"cmpwi cr1,r3,-5", "1823ACFB"},        // e_cmpi
      {"cmplwi r3,0", "7003A800"},            // e_cmpl16i: se_cmpli takes 1 to 32
      {"cmpw r3,r4", "0C43"},
      {"cmph r10,r11", "7C0A581C"},          // e_cmph: no CR field is cr0
      {"cmphl r10,r11", "7C0A585C"},
      {"cmpwi r10,0x120000", "180AAA12"},     // e_cmpi cr0 with an SCI8 value
      {"cmplw cr2,r9,r10", "7D095040"},
      {"subi. r0,1", "2600"},                // se_subi.
      {"extrwi r3,r4,8,24", "7483063F"},      // e_rlwinm r3,r4,0,24,31
      {"extlwi r3,r4,8,4", "7483200F"},
      {"insrwi r3,r4,8,24", "7483063E"},      // e_rlwimi r3,r4,0,24,31
      {"inslwi r3,r4,8,4", "7483E116"},
      {"clrlslwi r3,r4,8,4", "74832137"},
      {"rotrwi r3,r4,5", "7483D83F"},
      {"extrwi. r3,r4,8,24", "bad addressing mode"},  // e_rlwinm has no record form
      // andi and andis record in Book E code: the record-only e_and2i. and
      // e_and2is. need no "." (addi above does).
      {"andi r3,0x1FF", "7060C9FF"},
      {"andis r3,0xFFFF", "707FEFFF"},
      // Zero extensions: the 16-bit form on one short-set register, else a
      // rotate with the mask (two registers, or a register outside the set).
      {"extzb r3", "00C3"},
      {"extzb r3,r4", "7483063F"},            // e_rlwinm r3,r4,0,24,31
      {"extzh r9", "7529043F"},               // e_rlwinm r9,r9,0,16,31
      {"extzb. r3", "bad addressing mode"},
      // High-half logical immediates of two registers: SCI8 forms.
      {"oris r3,r4,3", "1883D203"},           // e_ori r3,r4,0x30000
      {"xoris r3,0x12", "1863E212"},          // e_xori r3,r3,0x120000
      {"andis. r3,r4,0xFF00", "1883CBFF"},    // e_andi. r3,r4,0xFF000000
      {"oris r3,r4,0x123", "bad addressing mode"},
      // The register twice: the two-operand forms e_or2i, e_mull2i ...
      {"ori r3,r3,0x1234", "7062C234"},
      {"mulli r3,r3,1000", "7003A3E8"},
      {"oris r3,r3,0x123", "7060D123"},
      {"ori r3,r4,0x1234", "bad addressing mode"},
      {"addi r3,r3,1000", "1C6303E8"},        // e_add16i: e_add2i. only with "."
      {"lis r3,-1", "707FE7FF"},              // e_lis r3,0xFFFF
      {"lis r3,65535", "707FE7FF"},
      {"rotlwi r3,r4,5", "7C832A70"},         // e_rlwi, as rlwi
      {"rotlw r3,r4", "7C632230"},            // e_rlw r3,r3,r4
      {"vle on", "emitted 0"},
  };
  for (const auto &c : cases) EXPECT_EQ(one(c[0], "vle"), c[1]) << c[0];
  // Outside VLE mode the VLE-only forms are not there.
  EXPECT_EQ(one("li r3,0x12345"), "bad addressing mode");
  EXPECT_EQ(one("bseti r3,31"), "bad addressing mode");
  EXPECT_EQ(one("e_li r3,5"), "bad addressing mode");
}

TEST(VleEncoder, ModeSwitch) {
  enctest::Run r = assemble(" li r3,5\n vle on\n li r3,5\n VLE OFF\n li r3,5\n vle\n vle maybe\n");
  ASSERT_EQ(r.insns.size(), 3u);
  EXPECT_EQ(hex(r.insns[0].out), "38600005");
  EXPECT_EQ(hex(r.insns[1].out), "4853");
  EXPECT_EQ(hex(r.insns[2].out), "38600005");
  EXPECT_NE(r.errors.find(":7\tsyntax error"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find(":8\tsyntax error"), std::string::npos) << r.errors;
  // -n with a name starting with "v" starts every pass in VLE mode.
  EXPECT_EQ(hex(assemble(" li r3,5\n", false, "Vx").insns.at(0).out), "4853");
}

TEST(VleEncoder, BranchesShrinkFromTheSecondPass) {
  std::vector<enctest::Traced> trace;
  enctest::trace = &trace;
  std::string src = " b l1\n ds.b 98\nl1: beq l2\n bl ext\n ds.b 0x100\nl2: b *-0x102\n";
  enctest::Run r = assemble(src, false, "vle");
  enctest::trace = nullptr;
  ASSERT_EQ(r.errors, "");
  // The forward b is long in the first pass (its label is not known yet)
  // and short from the second; the labels after it move, so a third pass runs.
  std::vector<std::pair<int, unsigned>> first;
  for (const auto &t : trace)
    if (t.line == 1) first.push_back({t.pass, t.length});
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], std::make_pair(0, 4u));
  EXPECT_EQ(first[1], std::make_pair(1, 2u));
  EXPECT_EQ(first.back().second, 2u);
  ASSERT_EQ(r.insns.size(), 4u);
  EXPECT_EQ(hex(r.insns[0].out), "E832");       // 100 bytes ahead
  EXPECT_EQ(hex(r.insns[1].out), "7A120108");   // too far for 8 bits
  EXPECT_EQ(hex(r.insns[2].out), "78000001");   // an external: the 24-bit form with its item
  ASSERT_TRUE(r.insns[2].out.hasreloc);
  EXPECT_EQ(r.insns[2].out.reloc.kind, 0x1F);
  EXPECT_EQ(r.insns[2].out.reloc.sub, 0x14);
  EXPECT_EQ(r.insns[2].out.reloc.value.value, -0x68);
  EXPECT_EQ(hex(r.insns[3].out), "79FFFEFE");
}

// A Book E conditional branch has one length: to a label not yet known in
// the first pass it takes that room all the same, so the labels after it
// keep their values and a second pass ends the run. In VLE code the length
// waits for the label's value and a third pass follows.
TEST(Encoder, ForwardBranchesTakeTheirRoomInTheFirstPass) {
  const std::string src = " beq l1\n bne cr1,l1\n li r3,1\nl1: bdnz l1\n blr\n";
  enctest::Run r = assemble(src);
  ASSERT_EQ(r.errors, "");
  EXPECT_EQ(asmpass.pass, 2);
  ASSERT_EQ(r.insns.size(), 5u);
  EXPECT_EQ(hex(r.insns[0].out), "4182000C");
  EXPECT_EQ(hex(r.insns[1].out), "40860008");
  EXPECT_EQ(hex(r.insns[3].out), "42000000");
  r = assemble(src, false, "vle");
  ASSERT_EQ(r.errors, "");
  EXPECT_EQ(asmpass.pass, 3);
  // An undefined name is still an error, reported once.
  r = assemble(" beq nowhere\n blr\n");
  EXPECT_NE(r.errors.find("bad addressing mode"), std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find("bad addressing mode"), r.errors.rfind("bad addressing mode")) << r.errors;
}

TEST(VleEncoder, RelocationItems) {
  enctest::Run r = assemble(
      " lis r3,ext@ha\n"
      " e_lis r3,ext@h\n"
      " addis r3,.ext\n"
      " e_or2is r3,ext+4@ha\n"
      " addi. r3,ext@l\n"
      " e_or2i r3,.ext\n"
      " li r3,ext+2\n"
      " addi r3,r4,ext@l\n"
      " lwz r3,ext(r4)\n"
      " la r3,ext\n",
      false, "vle");
  expect_items(r, {
      {0x0F, 0x16, false, 0, "7060E000"}, {0x0F, 0x1A, false, 0, "7060E000"},
      {0x0F, 0x1B, false, 0, "70039000"}, {0x0F, 0x1B, false, 4, "7060D000"},
      {0x0F, 0x17, false, 0, "70038800"}, {0x0F, 0x17, false, 0, "7060C000"},
      {0x0F, 0x18, false, 2, "70600000"}, {11, 0, true, 0, "1C640000"},
      {1, 0, true, 0, "50640000"},        {0x0F, 0x18, false, 0, "70600000"},
  });
  // A split immediate takes no plain halfword item; @h is for e_lis only.
  for (const char *bad : {"e_lis r3,ext", "e_or2i r3,ext", "e_lis r3,ext@l", "e_add2is r3,ext@h"})
    EXPECT_EQ(one(bad, "vle"), "bad relocatable expression") << bad;
  EXPECT_EQ(one("beq ext", "vle"), "bad addressing mode");
}

}  // namespace

namespace {

// With -n vle the object holds the short forms the later passes chose.
TEST(EncoderProgram, VleObjectHoldsShortForms) {
  testkit::TempDir dir;
  testkit::writefile(dir.file("v.s"),
                     " xref ext\n"
                     " b l1\n"               // long in the first pass, short after
                     " ds.b 98\n"
                     "l1: b ext\n"
                     " lwz r3,8(r4)\n"
                     " vle off\n"
                     " b ext\n");
  testkit::RunResult r = tappc_odump(dir, "-n vle v.s", "v.o");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *want : {"  00000060: 00 00 00 00 78 00 00 00 C2 34 48 00 00 00\n  reloc 00000064 kind=1F ref=",
                           " sub=14 addend=FFFFFF9C\n  reloc 0000006A kind=1F ref=", " sub=13 addend=FFFFFF96\n"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  EXPECT_NE(r.out.find("  00000000: E8 32 00 00"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// The split VLE items, linked: each half lands in its own field layout,
// whatever section the symbol lies in.
TEST(EncoderProgram, VleSplitItemsLink) {
  testkit::TempDir dir;
  testkit::writefile(dir.file("s.s"),
                     " xdef start\n"
                     "start: e_or2i r3,dat@l\n"   // immediate bits 11-15 beside rD
                     " addi. r4,.dat\n"           // ... beside rA (e_add2i.)
                     " e_add2is r5,dat@ha\n"
                     " oris r6,dat@ha\n"
                     " lis r7,dat@ha\n"
                     " lis r8,dat@h\n"
                     " switch .data\n"
                     "dat: dc.l 0\n");
  testkit::RunResult r = testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::bindir() +
                                      "/tappc -n vle s.s && " + testkit::bindir() +
                                      "/tlppc -o s.x -b .text=0x10000 -b .data=0x4c8abc -vle .text s.o && " +
                                      testkit::tooldir() + "/odump s.x");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  00000000: 70 71 C2 BC 72 24 8A BC 70 05 90 4D 70 C0 D0 4D\n"
                       "  00000010: 70 E0 E0 4D 71 00 E0 4C\n"),
            std::string::npos)
      << r.out;
}

}  // namespace

namespace {

// C whose code uses the generator's own forms: two-operand arithmetic,
// extensions of bytes and halves, rotates, isel, high halves written
// unsigned, bit-field inserts and extracts, case lists, single-bit forms
// and masks in VLE code.
const char generated_source[] = R"(struct bits { unsigned a:3; unsigned b:1; unsigned c:12; signed d:5; unsigned e:11; };
int F(int a, int b) { return a * b + a / b - a % b + (a << 3) + (a >> 2) + ((unsigned)b >> 5); }
unsigned G(unsigned a, unsigned b) { return a / b + (a & 0xFF) + (a | 0x100) + (a ^ 0x12345) + (a & 0xFFFF0000) + (b & 0x7FFF8000); }
int H(unsigned char c, signed char d, unsigned short e, short f) { c += 3; d -= 5; e *= 7; f ^= 9; return c + d + e + f + (c & 1) + (e | 0x80); }
int T(int a, int b, int c) { return a == b ? c : a > b ? a : b; }
unsigned R(unsigned x) { return (x << 8) | (x >> 24); }
int B(struct bits *p, int v) { p->a = v; p->b = 1; p->c = 0x123; p->d = -3; p->b = 0; p->a |= 2; return p->a + p->b + p->c + p->d + p->e; }
int K(int a) { return (a & 0x10) != 0 ? 1 : (a & 0x8000) ? 2 : (a & 0x10000) ? 3 : 0; }
int L(int n, int *p) { int s = 0; int i; for (i = 0; i < n; i++) s += p[i]; return s; }
int Q(int a) { switch (a) { case 1: return 5; case 2: return 7; case 3: return 11; case 10: return 1; } return 0; }
int V(int a) { a &= 0xFF; a |= 0x10000; a ^= 0x8000; return a - 70000 + (unsigned short)a + (signed char)a; }
int N(int a) { return -a + ~a + !a + (a > 5); }
unsigned O(unsigned a) { unsigned t = a | 0x1230000; return t + a; }
void S(unsigned *p, unsigned short *q) { *p = 0xFFFF; *q = 65535; p[1] = 0x100000; p[2] = 0xFFFF0000; }
)";

// Every file tqppc writes, Book E and VLE, with and without the optimizer,
// assembles without a message.
TEST(EncoderProgram, GeneratedCodeAssemblesWithoutAMessage) {
  testkit::TempDir dir;
  std::string vle;
  for (const char *p = generated_source; *p; p++) {
    if (p == generated_source || p[-1] == '\n')
      if (!strncmp(p, "int ", 4) || !strncmp(p, "unsigned ", 9) || !strncmp(p, "void ", 5)) vle += "@vle ";
    vle += *p;
  }
  testkit::writefile(dir.file("b.c"), generated_source);
  testkit::writefile(dir.file("v.c"), vle);
  std::string all;
  for (const char *stem : {"b", "v"})
    for (const char *opt : {"", "-no "}) {
      std::string name = std::string(stem) + (*opt ? "n" : "o");
      testkit::RunResult c = testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::bindir() + "/tqppc -s " +
                                          opt + stem + ".c && mv " + stem + ".s " + name + ".s");
      ASSERT_EQ(c.status, 0) << name << "\n" << c.out << c.err;
      testkit::RunResult a =
          testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::bindir() + "/tappc " + name + ".s");
      EXPECT_EQ(a.status, 0) << name;
      EXPECT_EQ(a.out + a.err, "") << name;
      all += testkit::readfile(dir.file(name + ".s"));
    }
  // The forms this is about are there.
  for (const char *form : {"\textzb\t", "\trlwi\t", "\tiseleq\t", "\tbmaski\t", "\tbgeni\t", "\tsubi.\t", "\tadd\tr3,r"})
    EXPECT_NE(all.find(form), std::string::npos) << form;
  bool unsignedhigh = false;   // lis rD,65535
  for (size_t at = 0; (at = all.find("\tlis\tr", at)) != std::string::npos; at++)
    unsignedhigh |= atol(all.c_str() + all.find(',', at) + 1) > 32767;
  EXPECT_TRUE(unsignedhigh);
}

}  // namespace
