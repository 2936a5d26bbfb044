// Unit tests of the optimizer's tables, line parser, list operations, disable
// switches and entry pass, on the library that toppc is built from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "freshrun.h"
#include "opt.h"

namespace {

// Checks the building blocks of the optimizer one at a time: table lookups, single-line parsing,
// operand text and number routines, rule switches, label bookkeeping and the entry pass. Parser
// tests call ParseLine and free the node themselves, while list tests feed a whole text through
// Load, run the steps they need and compare the result of Dump or single nodes found by text. The
// list and the settings live in the shared state behind optrun(), so a case that must not see an
// earlier one's effects starts with freshrun(). Label tests call BuildLabelRefs before they look
// at referrers.
constexpr uint32_t R(int n) { return 1u << n; }

class Opt : public ::testing::Test {
 protected:
  // Switches, frame offset, label chain and node list sit in the run's state, so without a new run
  // one test's settings would leak into the next.
  void SetUp() override { freshrun(); }
  void TearDown() override { freshrun(); }

  // Reads text with ReadFunction as toppc does and returns the line count.
  int Load(const std::string &text) {
    // fmemopen wants a writable buffer and reads it in place, so the text is copied into the
    // member, which outlives the stream.
    input = text;
    FILE *f = fmemopen(input.data(), input.size(), "r");
    int n = ReadFunction(f);
    fclose(f);
    return n;
  }

  // The list written back, one line per node, markers and all.
  std::string Dump() {
    std::string s;
    for (InsnNode *n = optrun().optstate.head; n; n = n->next) {
      // An instruction's text holds only its operands, so the name comes from its table row.
      // Suffixes such as "." are not shown, and blr, having no operands, prints with a trailing
      // space. Other nodes carry their whole line in text.
      if (n->kind & KIND_INSN) {
        s += EntryOfIndex(n->kind).name;
        s += ' ';
      }
      s += n->text;
      if (n->kind & KIND_KEEP) s += " [keep]";
      s += '\n';
    }
    return s;
  }

  // Returns the first node whose text matches exactly. Since a jump's text is its operand, "L7"
  // finds the jump and "L7:" the label.
  InsnNode *Find(const char *text) {
    for (InsnNode *n = optrun().optstate.head; n; n = n->next)
      if (strcmp(n->text, text) == 0) return n;
    return nullptr;
  }

  std::string input;
};

const char *RowName(const InsnNode *n) { return EntryOfIndex(n->kind).name; }

// --- tables ------------------------------------------------------------------

TEST_F(Opt, EveryRowIsFoundByItsNameAndTheOrderIsByByteValue) {
  for (int i = 0; i < MNEMONIC_ROWS; i++) {
    EXPECT_EQ(LookupMnemonic(mnemonics[i].name), i) << mnemonics[i].name;
    if (i > 0) {
      // A strict comparison rules out duplicate names as well as a wrong order; LookupMnemonic's
      // binary search depends on both.
      EXPECT_LT(strcmp(mnemonics[i - 1].name, mnemonics[i].name), 0) << mnemonics[i].name;
    }
  }
  EXPECT_STREQ(mnemonics[MNEMONIC_ROWS - 1].name, "xoris");
  // '_' is 0x5F and 'c' is 0x63, so the underscore name comes first. A sort that skips punctuation
  // would swap the two.
  EXPECT_LT(LookupMnemonic("e_add16i"), LookupMnemonic("eciwx"));
}

TEST_F(Opt, LookupFoldsCaseAndNeedsTheWholeName) {
  int addi = LookupMnemonic("addi");
  // Stops here if addi is missing; otherwise the comparisons below would pass with -1 on both
  // sides.
  ASSERT_GE(addi, 0);
  EXPECT_EQ(LookupMnemonic("ADDI"), addi);
  EXPECT_EQ(LookupMnemonic("Addi"), addi);
  // Covers words one character longer than a row, words cut short, the empty word and one past the
  // end of the table.
  for (const char *w : {"addi_", "add_", "ad", "", "zzz", "a"}) EXPECT_EQ(LookupMnemonic(w), -1) << w;
}

TEST_F(Opt, RowDistancesTheRulesRelyOn) {
  // Rules reach a related instruction by adding a fixed distance to a row, so a row inserted
  // between two of these names breaks them. From addi to addis the distance is 2.
  EXPECT_EQ(LookupMnemonic("addis") - LookupMnemonic("addi"), 2);
  EXPECT_EQ(LookupMnemonic("subis") - LookupMnemonic("subi"), 2);
  EXPECT_EQ(LookupMnemonic("lhz") - LookupMnemonic("lha"), 5);
  int isel = LookupMnemonic("isel");
  EXPECT_EQ(LookupMnemonic("isellt"), isel + 3);
  EXPECT_EQ(LookupMnemonic("iselgt"), isel + 2);
  int extsb = LookupMnemonic("extsb");
  EXPECT_EQ(LookupMnemonic("extzh"), extsb + 4);
  EXPECT_EQ(LookupMnemonic("extsw"), extsb + 2);
}

TEST_F(Opt, IndexSlotsHoldTheirRows) {
  // The ix_ values must follow the table: a row inserted ahead of one of these shifts its index,
  // and this comparison shows it.
  EXPECT_EQ(ix_add, LookupMnemonic("add"));
  EXPECT_EQ(ix_mr, LookupMnemonic("mr"));
  EXPECT_EQ(ix_subis, LookupMnemonic("subis"));
  EXPECT_EQ(ix_bdnz, LookupMnemonic("bdnz"));
  EXPECT_EQ(ix_stwu, LookupMnemonic("stwu"));
}

TEST_F(Opt, BranchCondition) {
  // The conditional codes are counts of plain conditional rows ahead in the table, so beqa is 1
  // because only beq precedes it. 30 and 31 are the fixed codes of b and ba; the -1 cases write LR
  // or read LR or CTR.
  struct {
    const char *name;
    int code;
  } cases[] = {{"beq", 0}, {"beqa", 1}, {"bne", 10}, {"bnea", 11}, {"buna", 23}, {"ba", 31},
               {"b", 30},  {"blr", -1}, {"bdnz", -1}, {"bl", -1},  {"bctr", -1}};
  for (auto &c : cases) EXPECT_EQ(BranchCondition((uint16_t)LookupMnemonic(c.name)), c.code) << c.name;
}

TEST_F(Opt, RegisterNames) {
  EXPECT_EQ(RegMaskOf("r31)"), R(31));
  // The class is lost in the mask: CR2 gives 1 << 2 = 4, as r2 would.
  EXPECT_EQ(RegMaskOf("CR2"), 4u);
  EXPECT_EQ(RegMaskOf("sp"), 0u);
  EXPECT_EQ(RegMaskOf("R7,r8"), R(7));
  EXPECT_EQ(RegMaskOf("fr3"), R(3));
  EXPECT_EQ(RegMaskOf("r32"), 0u);
  // LookupRegister computes its index from prefix and number, so this loop is what ties its group
  // offsets to the real order of registerNames.
  for (int i = 0; i < REGISTER_NAMES; i++) {
    const char *n = registerNames[i].name;
    EXPECT_EQ(LookupRegister(n, strlen(n)), i) << n;
  }
  // Near misses: a leading zero, a number past the count, a prefix without a number, a trailing
  // letter, mixed case and unknown prefixes.
  for (const char *n : {"r01", "r32", "cr8", "r", "cr", "R3x", "Cr1", "f1", "fr", "rr1"})
    EXPECT_EQ(LookupRegister(n, strlen(n)), -1) << n;
  EXPECT_STREQ(RegNameOf(R(5) | R(9)), "r5");
  EXPECT_EQ(RegNameOf(0), nullptr);
}

// --- the line parser -------------------------------------------------------------

struct ParseCase {
  const char *line;
  const char *row;   // null: not an instruction
  // Compared for equality, so a surplus register fails the case; the special masks are only a
  // minimum.
  uint32_t useGpr, defGpr;
  uint32_t useSpecial, defSpecial;   // bits that must be set
  const char *text;
};

TEST_F(Opt, ParseInstructions) {
  // Some expectations worth tracing: lmw from r29 writes r29 to r31, and stmw from r30 reads r30,
  // r31 and the base r1. A two-operand add reads its destination too. In isel, r0 in the second
  // place is not a read. An ordinary call writes 0x7F9, which is r0 and r3 to r10, whereas c_savi
  // and c_fdiv take their sets from the helper table. c_savim must not match savi, so it falls
  // back to the ordinary set.
  const ParseCase cases[] = {
      {"\taddi.\tr3,r3,1 ; count", "addi", R(3), R(3), 0, SP_RECORD | SP_CR0, "r3,r3,1"},
      {"\tlwzu\tr3,4(r4)", "lwzu", R(4), R(3) | R(4), SP_MEMORY, 0, "r3,4(r4)"},
      {"\tlmw\tr29,8(r1)", "lmw", R(1), R(29) | R(30) | R(31), SP_MEMORY, 0, "r29,8(r1)"},
      {"\tstmw\tr30,8(r1)", "stmw", R(1) | R(30) | R(31), 0, 0, SP_MEMORY, "r30,8(r1)"},
      {"\tadd\tr3,r4", "add", R(3) | R(4), R(3), 0, 0, "r3,r4"},
      {"\tadd\tr3,r4,r5", "add", R(4) | R(5), R(3), 0, 0, "r3,r4,r5"},
      {"\taddo.\tr3,r4,r5", "add", R(4) | R(5), R(3), 0, SP_OVERFLOW | SP_RECORD | SP_CR0, "r3,r4,r5"},
      {"\tisel\tr3,r0,r4,2", "isel", R(4), R(3), SP_CR0, 0, "r3,r0,r4,2"},
      {"\tuse\t(r3)", "use", R(3), 0, SP_USE, 0, "(r3)"},
      {"\tbl\tc_savi", "bl", 0x1FF8, R(0), 0, SP_CALL, "c_savi"},
      {"\tbl\tc_fdiv", "bl", R(3) | R(4), R(0) | R(3) | R(4), 0, SP_CTR | SP_CALL | SP_CR0, "c_fdiv"},
      {"\tbl\t_g", "bl", 0, 0x7F9, 0, SP_CALL | SP_CR0 | SP_LR, "_g"},
      {"\tbl\tc_savim", "bl", 0, 0x7F9, 0, SP_CALL | SP_CR0, "c_savim"},
      {"\tstw\tr3,OFST+8(r1)", "stw", R(1) | R(3), 0, 0, SP_MEMORY, "r3,OFST+8(r1)"},
      {"\tstwu\tr1,-16(r1)", "stwu", R(1), R(1), 0, SP_MEMORY, "r1,-16(r1)"},
      {"\tcmpwi\tr3,0", "cmpwi", R(3), 0, 0, SP_CR0, "r3,0"},
      {"\tbne\tL7", "bne", 0, 0, SP_BRANCH | SP_CR0, SP_JUMP | SP_BRANCH, "L7"},
      {"\tblr", "blr", 0, 0x7F9, SP_LR, SP_RETURN, ""},
      {"\tmflr\tr0", "mflr", 0, R(0), SP_LR, 0, "r0"},
      {"\tmfspr\tr3,8", "mfspr", R(3), R(3), 0, 0, "r3,8"},
      {"  LI  r5 , 7   ", "li", 0, R(5), 0, 0, "r5 , 7"},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.line);
    // The node is not part of the list, so each case has to free it.
    InsnNode *n = ParseLine(c.line);
    // Must hold before RowName, which uses the kind as a table row.
    ASSERT_TRUE(n->kind & KIND_INSN);
    EXPECT_STREQ(RowName(n), c.row);
    EXPECT_EQ(n->useGpr, c.useGpr);
    EXPECT_EQ(n->defGpr, c.defGpr);
    // Masking first lets a row set further special bits without failing.
    EXPECT_EQ(n->useSpecial & c.useSpecial, c.useSpecial);
    EXPECT_EQ(n->defSpecial & c.defSpecial, c.defSpecial);
    EXPECT_STREQ(n->text, c.text);
    FreeNode(n);
  }
}

TEST_F(Opt, ParseWidthsAndFloatRegisters) {
  InsnNode *n = ParseLine("\tlbz\tr3,0(r4)");
  EXPECT_EQ(n->width, 1);
  FreeNode(n);
  n = ParseLine("\tsth\tr3,0(r4)");
  EXPECT_EQ(n->width, 2);
  FreeNode(n);
  n = ParseLine("\tfadd\tfr1,fr2,fr3");
  // Floating registers have masks of their own: fr1 is bit 1 of defFpr, separate from r1 in
  // defGpr.
  EXPECT_EQ(n->defFpr, R(1));
  EXPECT_EQ(n->useFpr, R(2) | R(3));
  EXPECT_EQ(n->operandCount, 3);
  FreeNode(n);
}

// A line that is no known instruction keeps its text, leading tab included, and loses trailing
// blanks. A label alone on its line becomes a label node, without surrounding blanks or comment. A
// label followed by more text stays one node here, flagged KIND_LABELTEXT; ReadFunction is what
// splits it.
TEST_F(Opt, ParseOtherLinesAndLabels) {
  struct {
    const char *line;
    uint16_t kind;
    const char *text;
  } cases[] = {
      {"\tfcmpo\tcr0,fr1,fr2", KIND_OTHER, "\tfcmpo\tcr0,fr1,fr2"},
      {"\tbso\tL3", KIND_OTHER, "\tbso\tL3"},
      {"\tdc.l\tL12  ", KIND_OTHER, "\tdc.l\tL12"},
      {"; comment", KIND_OTHER, "; comment"},
      {"\t.dline\t\"a.c:3\"", KIND_OTHER, "\t.dline\t\"a.c:3\""},
      {"   L5:   ; target", KIND_LABEL, "L5:"},
      {"_main:", KIND_LABEL, "_main:"},
      {"L5:\taddi\tr3,r3,1", KIND_OTHER | KIND_LABELTEXT, "L5:\taddi\tr3,r3,1"},
      {"_x:\tds.b\t4", KIND_OTHER | KIND_LABELTEXT, "_x:\tds.b\t4"},
      {"", KIND_OTHER, ""},
      {"  \t ", KIND_OTHER, ""},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.line);
    InsnNode *n = ParseLine(c.line);
    // Equality, not a bit test, so a stray flag beside the expected kind fails too.
    EXPECT_EQ(n->kind, c.kind);
    EXPECT_STREQ(n->text, c.text);
    FreeNode(n);
  }
}

TEST_F(Opt, ParseSetsFrameEquateVleFlagAndDentry) {
  // The value outlives the node: parsing stores it in the run's state, and freeing the line does
  // not undo it.
  FreeNode(ParseLine("OFST:\tset\t-24"));
  EXPECT_EQ(optrun().optstate.ofst, -24);
  // The switch affects the parsing of later lines, so the order of the ParseLine calls in this
  // test matters.
  FreeNode(ParseLine("\tvle\ton"));
  EXPECT_EQ(optrun().optstate.vle, 1);
  // In VLE code a two-operand andi with an immediate beyond one byte lane writes cr0.
  InsnNode *n = ParseLine("\tandi\tr3,0x1234");
  EXPECT_TRUE(n->defSpecial & SP_CR0);
  FreeNode(n);
  // None of these writes cr0 in VLE code: 0xFF00 fits one byte lane, -2 is accepted as well, and
  // the last has three operands, which exempts even 0x1234.
  for (const char *line : {"\tandi\tr3,0xFF00", "\tandi\tr3,-2", "\tandi\tr3,r4,0x1234"}) {
    n = ParseLine(line);
    EXPECT_FALSE(n->defSpecial & SP_CR0) << line;
    FreeNode(n);
  }
  FreeNode(ParseLine("\tvle\toff"));
  EXPECT_EQ(optrun().optstate.vle, 0);
  // Book E has only the record form: every andi and andis writes cr0.
  for (const char *line : {"\tandi\tr3,0x1234", "\tandi\tr3,r4,1", "\tandis\tr3,r4,1"}) {
    n = ParseLine(line);
    EXPECT_TRUE(n->defSpecial & SP_CR0) << line;
    FreeNode(n);
  }
  n = ParseLine("\t.dentry\t\"a.c~f:-16.0.0.0\"");
  // The state points at the node itself, not at a copy, and EntryPass can therefore move that line
  // within the list.
  EXPECT_EQ(optrun().optstate.dentry, n);
  FreeNode(n);
}

// --- numbers and operand texts ----------------------------------------------------

TEST_F(Opt, NumberReaderAcceptsOnlyPlainDecimalAndHex) {
  // A number may be followed by "(" but not by a letter, and a leading zero is refused unless it
  // is 0 itself or starts 0x. Values up to 32 bits are taken and wrap into the signed result:
  // 4294967295 becomes -1, while 4294967296 is refused.
  struct {
    const char *text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"10", true, 10},     {"-8(r1)", true, -8},   {"+4", true, 4},     {"0", true, 0},
      {"0x1F", true, 31},   {"-0x10", true, -16},   {"4294967295", true, -1},
      {"010", false, 0},    {"$10", false, 0},      {"10h", false, 0},   {"0x", false, 0},
      {"4294967296", false, 0}, {"abc", false, 0},  {"-", false, 0},     {"12ab", false, 0},
  };
  for (auto &c : cases) {
    // 12345 is no case's expected value, so a reader that succeeds without storing its result is
    // caught.
    int32_t v = 12345;
    const char *e = ReadNumber(c.text, &v);
    EXPECT_EQ(e != nullptr, c.ok) << c.text;
    if (c.ok && e) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(Opt, OperandTextRoutines) {
  const char *t = "r3,8(r4),r5";
  // The count says how many operands to skip. As the next line shows, text without a further comma
  // comes back unchanged.
  EXPECT_STREQ(NextOperand(t, 1), "8(r4),r5");
  EXPECT_STREQ(NextOperand("0(r3)", 1), "0(r3)");
  // Only the first operand of each text is compared, up to its comma, and as a whole: r3 is not
  // r31.
  EXPECT_TRUE(OperandsEqual("r3,r4", "r3"));
  EXPECT_TRUE(OperandsEqual("r3", "r3,r9"));
  EXPECT_FALSE(OperandsEqual("r3,r4", "r31"));
  EXPECT_TRUE(IsNumber("-5"));
  EXPECT_FALSE(IsNumber("r5"));

  InsnNode *n = ParseLine("\taddo.\tr3,r3,r33");
  // The numbers are the lengths of the old and new names. Each whole-name occurrence is replaced,
  // the destination included, while r33 stays. The finished line, with its "o." suffix, is left in
  // linebuf.
  EXPECT_TRUE(ReplaceOperand(n, "r3", 2, "r12", 3));
  EXPECT_EQ(optrun().linebuf, "addo. r12,r12,r33");
  FreeNode(n);
  n = ParseLine("\tlwz\tr3,8(r3)");
  // A register inside parentheses counts as an occurrence too.
  EXPECT_TRUE(ReplaceOperand(n, "r3", 2, "r4", 2));
  EXPECT_EQ(optrun().linebuf, "lwz r4,8(r4)");
  // The 8 in the offset is not r8, so nothing is found and the result is false.
  EXPECT_FALSE(ReplaceOperand(n, "r8", 2, "r4", 2));
  FreeNode(n);
}

TEST_F(Opt, MemoryOverlap) {
  // Width 0 stands for a word: 8(r1) covers bytes 8 to 11, so it meets a byte at 11 but not a word
  // at 12. Halfwords at 10 and 8 do not touch. Different base registers or different symbols are
  // taken as separate, while _x and _x+2 share a symbol and are compared by offset.
  struct {
    const char *a;
    int wa;
    const char *b;
    int wb;
    bool overlap;
  } cases[] = {
      {"8(r1)", 0, "8(r1)", 0, true},     {"8(r1)", 0, "12(r1)", 0, false},
      {"8(r1)", 0, "11(r1)", 1, true},    {"10(r1)", 2, "8(r1)", 2, false},
      {"8(r1)", 0, "8(r2)", 0, false},    {"_x(r2)", 0, "_x+2(r2)", 2, true},
      {"_x(r2)", 0, "_y(r2)", 0, false},  {"_x+4(r2)", 0, "4(r2)", 0, false},
      {"010(r1)", 0, "12(r1)", 0, true},  // a number the reader does not know may be anywhere
  };
  for (auto &c : cases) EXPECT_EQ(MemoryOverlap(c.a, c.wa, c.b, c.wb), c.overlap) << c.a << " " << c.b;
}

// --- disable switches --------------------------------------------------------------

TEST_F(Opt, DisableSwitches) {
  // The off and on columns list two-character rule names separated by a space. A digit applies to
  // the letter before it, in either case. A letter without a digit, or with a digit that names no
  // rule, as in m8, disables nothing, and unknown letters are passed over.
  struct {
    const char *text;
    const char *off;
    const char *on;
  } cases[] = {
      {"m0", "M0", "M1"},   {"M0", "M0", "M1"}, {"m0m1", "M0 M1", "M2"},
      {"m8", "", "M0 M1"},  {"m", "", "M0"},    {"a0b3", "A0 B3", "A3 B0"},
      {"p2", "P2", "P0"},   {"x,t0", "T0", "X0"},
  };
  for (auto &c : cases) {
    // Disabled rules add up within a run, so M0 from one case would otherwise still be off in the
    // next.
    freshrun();
    ParseDisableOption(c.text);
    // Steps 3 over a name and its space, or 2 when the name is the last and ends at the
    // terminator.
    for (const char *p = c.off; *p; p += p[2] ? 3 : 2) EXPECT_TRUE(RuleDisabled(std::string(p, 2).c_str())) << c.text;
    for (const char *p = c.on; *p; p += p[2] ? 3 : 2) EXPECT_FALSE(RuleDisabled(std::string(p, 2).c_str())) << c.text;
  }
  freshrun();
  ParseDisableOption("m");
  // Looks at the raw bytes, which also covers rules that the table above does not name.
  for (uint8_t b : optrun().optstate.disable) EXPECT_EQ(b, 0);
}

// --- reading, labels and deletion ------------------------------------------------------

const char *kHead = ";\n;\n;\n\tswitch\t.text\n";

TEST_F(Opt, ReadFunctionCutsAtMarkersAndRegistersLabels) {
  // The FL and VL lines are markers and never reach the list. The line ahead of the first FL comes
  // out kept, as do the jump before VL and the label after it. "L7:" and its addi share a line
  // here but must become two nodes.
  std::string text = std::string(kHead) +
                     "\tli\tr3,1\n"
                     "_f:\n"
                     "FL:\n"
                     "\tcmpwi\tr3,0\n"
                     "\tbne\tL7\n"
                     "VL:\n"
                     "L7:\taddi\tr3,r3,1\n"
                     "LL1:\n"
                     "L9:\n"
                     "\tblr\n"
                     "FL:\n"
                     "\tend\n";
  // The four head lines plus eleven up to and including the closing FL; the end line is not
  // counted.
  EXPECT_EQ(Load(text), 15);
  EXPECT_EQ(Dump(),
            ";\n;\n;\n; Optimizer V4.3.4 - 16 Nov 2011\n\tswitch\t.text\n"
            "li r3,1 [keep]\n_f:\ncmpwi r3,0\nbne L7 [keep]\nL7: [keep]\naddi r3,r3,1\nLL1:\nL9:\nblr \n");
  EXPECT_STREQ(optrun().optstate.entryLabel->text, "_f:");
  // The chain links labels in text order through refs->nextLabel, from L7 straight to L9: LL1 is
  // held as plain text and does not join.
  EXPECT_STREQ(optrun().optstate.labelChain->text, "L7:");
  EXPECT_STREQ(optrun().optstate.labelChain->link.refs->nextLabel->text, "L9:");
  EXPECT_EQ(optrun().optstate.labelChain->link.refs->nextLabel->link.refs->nextLabel, nullptr);
  EXPECT_EQ(Find("LL1:")->kind, KIND_OTHER);

  // Links both ways are made only now: the label lists its jumps and each jump points at its
  // label. Labels without a referrer are deleted in the same step.
  BuildLabelRefs();
  InsnNode *l7 = Find("L7:");
  ASSERT_NE(l7, nullptr);
  ASSERT_EQ(l7->link.refs->referrers.size(), 1u);
  EXPECT_EQ(l7->link.refs->referrers[0], Find("L7"));
  EXPECT_EQ(Find("L7")->link.target, l7);
  EXPECT_EQ(Find("L9:"), nullptr);   // no referrer: gone
}

TEST_F(Opt, VlFirstInACallHasNothingToKeep) {
  // The marker counts as a line read but adds no node, so 2 lines give a list of one.
  EXPECT_EQ(Load("VL:\n\tli\tr3,1\n"), 2);
  EXPECT_EQ(Dump(), "li r3,1 [keep]\n");
}

TEST_F(Opt, LongLinesAreReadInPieces) {
  std::string longComment(600, 'x');
  Load("; " + longComment + "\r\n\tli\tr3,1\r\n");
  InsnNode *n = optrun().optstate.head;
  // The comment line has 602 characters and is split into nodes of 511 and 91. The carriage return
  // is in neither, and the next line still parses as an instruction.
  EXPECT_EQ(strlen(n->text), 511u);
  EXPECT_EQ(strlen(n->next->text), 91u);
  EXPECT_STREQ(n->next->next->text, "r3,1");
}

TEST_F(Opt, JumpsWithoutLabels) {
  // Neither _g nor _h is a label of this function. The VL line makes the instruction before it, li
  // r3,0, a kept one, but not li r4,0.
  Load(std::string(kHead) + "_f:\nFL:\n\tb\t_g\n\tli\tr3,0\nVL:\n\tb\t_h\n\tli\tr4,0\nFL:\n");
  InsnNode *bg = Find("_g"), *bh = Find("_h");
  bg->kind |= KIND_KEEP;
  bh->kind |= KIND_KEEP;
  BuildLabelRefs();
  for (InsnNode *b : {bg, bh}) {
    // A jump that leaves the function counts as a return, so that a walk along the flow ends there
    // and does not look for a target.
    EXPECT_TRUE(b->defSpecial & SP_RETURN);
    EXPECT_FALSE(b->defSpecial & SP_JUMP);
  }
  EXPECT_TRUE(bg->kind & KIND_KEEP);    // the next instruction is kept
  EXPECT_FALSE(bh->kind & KIND_KEEP);   // the next is not
}

TEST_F(Opt, JumpTableLinesAreReferrersAndLabelsMerge) {
  Load(std::string(kHead) +
       "_f:\nFL:\n\tbeq\tL2\n\tb\tL3\n\tdc.l\tL3\nL2:\n;\tnote\nL3:\n\tblr\nFL:\n");
  // MergeLabels works on the referrer lists, so they have to be built first.
  BuildLabelRefs();
  InsnNode *l2 = Find("L2:");
  ASSERT_NE(l2, nullptr);
  MergeLabels();
  EXPECT_EQ(Find("L3:"), nullptr);
  // One from beq, and two taken over from L3: the jump and the dc.l table line. The comment line
  // between the labels does not stop the merge.
  EXPECT_EQ(l2->link.refs->referrers.size(), 3u);
  EXPECT_EQ(Dump(), ";\n;\n;\n; Optimizer V4.3.4 - 16 Nov 2011\n\tswitch\t.text\n_f:\n"
                    "beq L2\nb L2\n\tdc.l\tL2\nL2:\n;\tnote\nblr \n");
  // Moving a referrer means changing its text and its target pointer; a pointer left at L3 would
  // refer to a deleted label.
  for (InsnNode *r : l2->link.refs->referrers) EXPECT_EQ(r->link.target, l2);
}

TEST_F(Opt, DeletingTheLastReferrerDeletesItsLabel) {
  Load(std::string(kHead) + "_f:\nFL:\n\tbne\tL1\n\tmr\tr3,r3\n\tbeq\tL2\nL1:\nL2:\n\tblr\nFL:\n");
  BuildLabelRefs();
  optrun().optstate.keepComments = 1;
  SetRuleName("M4");
  InsnNode *mr = Find("r3,r3");
  // With keepComments set the node is turned into a comment in place, naming the rule, and the
  // same node is returned.
  EXPECT_EQ(DeleteNode(mr), mr);
  EXPECT_STREQ(mr->text, ";***** mr r3,r3 ***** M4");
  EXPECT_EQ(mr->kind, KIND_OTHER);
  // Without -c the node goes, and with it the label it named.
  optrun().optstate.keepComments = 0;
  // When the node really goes, the result is the node after it, here the comment left from mr.
  InsnNode *after = DeleteNode(Find("L1"));
  EXPECT_EQ(after, mr);
  EXPECT_EQ(Find("L1:"), nullptr);
  EXPECT_NE(Find("L2:"), nullptr);
  // A kept label that loses its last referrer stays as text.
  Find("L2:")->kind |= KIND_KEEP;
  DeleteNode(Find("L2"));
  InsnNode *l2 = Find("L2:");
  ASSERT_NE(l2, nullptr);
  EXPECT_TRUE(l2->kind & KIND_OTHER);
  // L1 was deleted and L2 turned into plain text, so neither may stay linked in the chain.
  EXPECT_EQ(optrun().optstate.labelChain, nullptr);
}

TEST_F(Opt, NewLabelJoinsTheChainInTextOrder) {
  Load(std::string(kHead) + "_f:\nFL:\n\tbne\tL1\n\tli\tr3,0\n\tbeq\tL2\nL1:\n\tli\tr4,0\nL2:\n\tblr\nFL:\n");
  BuildLabelRefs();
  // The label goes in directly before the given node, and its name comes from a counter in the
  // run: LC001, then LC002.
  InsnNode *lc = NewLabel(Find("r4,0"), 1);
  EXPECT_STREQ(lc->text, "LC001:");
  EXPECT_EQ(lc->link.refs->referrers.size(), 1u);
  EXPECT_STREQ(lc->next->text, "r4,0");
  EXPECT_EQ(Find("L1:")->link.refs->nextLabel, lc);
  EXPECT_EQ(lc->link.refs->nextLabel, Find("L2:"));
  // This one lands before the first jump, ahead of the other labels, so the head of the chain has
  // to change.
  InsnNode *first = NewLabel(Find("L1"), 0);
  EXPECT_STREQ(first->text, "LC002:");
  EXPECT_EQ(optrun().optstate.labelChain, first);
  // A new jump finds its label by name.
  InsnNode *j = ParseLine("\tb\tLC002");
  // ParseLine only makes the node. It joins the list here, and only AttachLabelRef connects it to
  // its label.
  InsertAfter(optrun().optstate.tail, j);
  AttachLabelRef(j);
  EXPECT_EQ(j->link.target, first);
  EXPECT_EQ(first->link.refs->referrers.back(), j);
}

// --- entry pass --------------------------------------------------------------------------

TEST_F(Opt, EntryPassKeepsParameterCopiesAndMovesTheDentryLine) {
  // The walk keeps the leading copies of parameters, from registers or from the stack, and puts
  // the .dentry line after them. 0xFFFFC000 is r14 to r31, the debug set when nothing was moved.
  // In the second case r11 and r12 are added to it and r30 and r31 taken out.
  struct {
    const char *dentry;
    const char *body;
    const char *expect;
    uint32_t debugRegs;
  } cases[] = {
      {"\t.dentry\t\"a.c~f:-16.0.0.0\"", "\tmr\tr31,r3\n\tlwz\tr30,8(r1)\n\taddi\tr3,r3,1\n",
       "mr r31,r3 [keep]\nlwz r30,8(r1) [keep]\n\t.dentry\t\"a.c~f:-16.0.0.0\"\naddi r3,r3,1\n", 0xFFFFC000u},
      // r30 and r31 moved to r11 and r12: the debug set follows them.
      {"\t.dentry\t\"a.c~f:-0.0.31074.0\"", "\tmr\tr11,r3\n\tmr\tr31,r4\n",
       "mr r11,r3 [keep]\n\t.dentry\t\"a.c~f:-0.0.31074.0\"\nmr r31,r4\n",
       (0xFFFFC000u | R(11) | R(12)) & ~(R(30) | R(31))},
      // The prologue points r2 at the literal pool before the copies.
      {"\t.dentry\t\"a.c~f:-4.4.0.0\"", "\tla\tr2,L6\n\tmr\tr31,r3\n\tlwz\tr4,0(r2)\n",
       "la r2,L6\nmr r31,r3 [keep]\n\t.dentry\t\"a.c~f:-4.4.0.0\"\nlwz r4,0(r2)\n", 0xFFFFC000u},
      // A copy of a register the walk already wrote is the body's: r = a.
      {"\t.dentry\t\"a.c~f:-4.4.29923.0\"", "\tmr\tr8,r4\n\tmr\tr7,r3\n\tmr\tr9,r7\n",
       "mr r8,r4 [keep]\nmr r7,r3 [keep]\n\t.dentry\t\"a.c~f:-4.4.29923.0\"\nmr r9,r7\n",
       (0xFFFFC000u | R(7) | R(8) | R(9)) & ~(R(29) | R(30) | R(31))},
      // An interrupt function's "+" before the stack adjustment.
      {"\t.dentry\t\"a.c~f:-68.+68.0.0\"", "\tmr\tr31,r11\n", "\t.dentry\t\"a.c~f:-68.+68.0.0\"\nmr r31,r11\n",
       0xFFFFC000u},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.dentry);
    // debugRegs and dentry belong to the run, so each case needs its own.
    freshrun();
    Load(std::string("_f:\nFL:\n") + c.dentry + "\n" + c.body + "FL:\n");
    EntryPass();
    EXPECT_EQ(optrun().optstate.debugRegs, c.debugRegs);
    EXPECT_EQ(Dump(), std::string("_f:\n") + c.expect);
  }
}

TEST_F(Opt, UseLinesBecomeReadsOfTheNextCallOrReturn) {
  Load(std::string(kHead) +
       "_f:\nFL:\n\tli\tr3,1\n\tuse\t(r3)\n\tbl\t_g\n\tli\tr4,2\n\tuse\t(r3,r4)\n\tb\tL5\n"
       "\tnop\nL5:\n\tlwz\tr0,0(r1)\n\tmtlr\tr0\n\tblr\nFL:\n");
  // Must come before EntryPass, so that b L5 has a target through which the second use line can
  // reach the return.
  BuildLabelRefs();
  EntryPass();
  InsnNode *call = Find("_g");
  InsnNode *ret = optrun().optstate.tail;
  // Exactly r3: the later use line must not reach back to this call.
  EXPECT_EQ(call->useGpr, R(3));
  EXPECT_STREQ(RowName(ret), "blr");
  // Both registers arrive here although a jump, a skipped nop and a label lie between the use line
  // and the return.
  EXPECT_EQ(ret->useGpr, R(3) | R(4));
  for (InsnNode *n = optrun().optstate.head; n; n = n->next)
    if (n->kind & KIND_INSN) {
      EXPECT_FALSE(n->useSpecial & SP_USE);
    }
  // The walk marks are cleared afterwards.
  EXPECT_FALSE(Find("L5:")->kind & KIND_WALKMARK);
}

TEST_F(Opt, UnmodelledInstructionsLeaveTheFunctionAsWritten) {
  // One such line anywhere is enough to mark the function. Among them are a VLE store, a compare
  // and a branch on cr1, and a bf with a numeric condition.
  for (const char *line : {"\te_stw\tr3,0(r4)", "\tmtspr\t8,r0", "\tdcbz\tr3,r4", "\tbf\t2,L1", "\ttwi\t4,r3,0",
                           "\tcmpw\tcr1,r3,r4", "\tbeq\tcr1,L1", "\tse_add\tr3,r4", "\trlwimi\tr3,r4,0,1,2",
                           "\tbdnzlr", "\tlmvgprw\t24(r1)"}) {
    freshrun();
    Load(std::string("_f:\nFL:\n\tuse\t(r3)\n") + line + "\nL1:\n\tblr\nFL:\n");
    EXPECT_TRUE(FunctionUnmodelled()) << line;
    OptimizeFunction();
    // For most of these lines nothing refers to L1, so building the label references would have
    // deleted it. Its presence shows that the step was skipped.
    EXPECT_NE(Find("L1:"), nullptr) << line;   // no label pruned
    EXPECT_EQ(Find("(r3)"), nullptr) << line;  // use line gone
  }
  freshrun();
  // The opposite case: fcmpu may name cr1 without marking the function, although cmpw with cr1
  // does so above.
  Load("_f:\nFL:\n\tcmpwi\tr3,0\n\tbne\tL1\n\tfcmpu\tcr1,fr1,fr2\nL1:\n\tblr\nFL:\n");
  EXPECT_FALSE(FunctionUnmodelled());
}

}  // namespace
