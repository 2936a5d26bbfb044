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

// A mnemonic's forms are made when it is first assembled, wherever in the
// file and in whichever pass that falls: the first run of this process makes
// them line by line, the second finds them all made, and both give each line
// the same instruction.
TEST(Encoder, FormsMadeAtFirstUseKeepEveryEarlierOne) {
  const std::vector<std::string> lines = {
      "addi r3,r3,1",   "lwz r5,8(r31)", "stw r7,12(r1)",   "rlwinm r6,r11,2,0,29", "cmpwi r3,40",
      "mr r31,r3",      "li r11,0",      "lis r4,0x1234",   "ori r4,r4,0x5678",     "and. r3,r4,r5",
      "subf r3,r4,r3",  "mullw r7,r7,r10", "extsb r5,r5",   "mtlr r0",              "mflr r0",
      "slwi r3,r4,3",   "stwu r1,-32(r1)", "lmw r29,4(r1)", "cmplw cr1,r3,r4",      "neg r3,r3",
      "srawi r3,r4,2",  "andi. r3,r4,15", "lbz r3,1(r4)",   "sth r3,2(r4)",         "or r3,r4,r5",
      "add r12,r12,r5", "divwu r3,r4,r5", "xori r3,r3,1",   "isync",                "blr"};
  for (const char *proc : {"vle", (const char *)nullptr}) {
    SCOPED_TRACE(proc ? proc : "Book E");
    // The branch over the lines takes a second pass in VLE code.
    std::string forward = " b end\n", backward = " b end\n";
    for (size_t i = 0; i < lines.size(); i++) {
      forward += " " + lines[i] + "\n";
      backward += " " + lines[lines.size() - 1 - i] + "\n";
    }
    enctest::Run a = assemble(forward + "end:\n", false, proc), b = assemble(backward + "end:\n", false, proc);
    ASSERT_EQ(a.errors, "");
    ASSERT_EQ(b.errors, "");
    ASSERT_EQ(a.insns.size(), lines.size() + 1);
    ASSERT_EQ(b.insns.size(), lines.size() + 1);
    EXPECT_EQ(hex(a.insns[0].out), hex(b.insns[0].out));
    for (size_t i = 1; i <= lines.size(); i++)
      EXPECT_EQ(hex(a.insns[i].out), hex(b.insns[lines.size() + 1 - i].out)) << lines[i - 1];
  }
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
  EXPECT_EQ(asmrun().pass.pass, 2);
  ASSERT_EQ(r.insns.size(), 5u);
  EXPECT_EQ(hex(r.insns[0].out), "4182000C");
  EXPECT_EQ(hex(r.insns[1].out), "40860008");
  EXPECT_EQ(hex(r.insns[3].out), "42000000");
  r = assemble(src, false, "vle");
  ASSERT_EQ(r.errors, "");
  EXPECT_EQ(asmrun().pass.pass, 3);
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
  // The Book E branch after `vle off` starts on a word.
  for (const char *want : {"  00000060: 00 00 00 00 78 00 00 00 C2 34 00 00 48 00 00 00\n  reloc 00000064 kind=1F ref=",
                           " sub=14 addend=FFFFFF9C\n  reloc 0000006C kind=1F ref=", " sub=13 addend=FFFFFF94\n"})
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
