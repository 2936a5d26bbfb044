// Target hooks: pending interrupts, the VLE boundary and second-core word
// after a load, the cycle counters and the help word lookups.
#include "harness.h"
#include "sim/decode.h"
#include "sim/opcodes.h"
#include "model/hooks.h"
#include "help/helptables.h"
#include "modeltest.h"

namespace {

// Checks the hooks that join the simulated target to the debugger: raising interrupts, what a load
// sets up from symbols, cycle counters kept in engine symbols, register variables, and help for a
// word under the cursor. They work on globals such as tgtstate, pendints and the symbol table, so
// tests reset these between steps. The set-up calls read the symbols of the loaded program and
// therefore follow load. For the help tests a fixture swaps the message box for one that records
// its text.
TEST_F(ModelTest, RaiseInterruptSetsTheVectorsBit) {
  memset(pendints, 0, sizeof pendints);
  tgtstate.pendints = nullptr;
  TGTRaiseInterrupt(0xFFFE);   // before the engine set the pointer: nothing
  EXPECT_EQ(pendints[0], 0u);
  tgtstate.pendints = pendints;
  // Vectors count down in twos from 0xFFFE, and each has one bit. For 0xFFBE, (0xFFFE - 0xFFBE) /
  // 2 = 32, which is bit 0 of word 1; 0xFF00 gives 127, the top bit of word 3.
  struct {
    uint32_t vector;
    int word;
    uint32_t bit;
  } rows[] = {{0xFFFE, 0, 1}, {0xFFC0, 0, 0x80000000}, {0xFFBE, 1, 1}, {0xFF40, 2, 0x80000000}, {0xFF00, 3, 0x80000000}};
  for (auto &r : rows) {
    memset(pendints, 0, sizeof pendints);
    TGTRaiseInterrupt(r.vector);
    for (int w = 0; w < 4; w++) EXPECT_EQ(pendints[w], w == r.word ? r.bit : 0u) << std::hex << r.vector;
  }
  memset(pendints, 0, sizeof pendints);
  // One step past the last bit (index 128), an odd vector, and one above 16 bits: none may set
  // anything.
  TGTRaiseInterrupt(0xFEFE);
  TGTRaiseInterrupt(0xFFFD);
  TGTRaiseInterrupt(0x1FFFE);
  for (uint32_t w : pendints) EXPECT_EQ(w, 0u);
  tgtstate.pendints = nullptr;
}

TEST_F(ModelTest, VleBoundaryAndSecondCoreAfterALoad) {
  objbuild::Object o;
  o.sections.push_back({".text", 0x1000, 0x1000, std::string(8, '\0'), 0x80});
  // The first symbol's value becomes the boundary; the second one leads to the corefeat word
  // expected below.
  o.symbols = {{"__vle__", 0x4000, 1, 0}, {"__stext0", 0x2000, 1, 0}};
  ASSERT_EQ(load(o.bytes()), 1);
  vlesetup(1);
  corefeatsetup();
  EXPECT_EQ(tgtstate.vlebound, 0x4000u);
  EXPECT_EQ(tgtstate.corefeat, 0xFFFFFF75u);
  // A program without either.
  tgtstate.corefeat = 0;
  // Without this the symbols of the first load would still be found after the second.
  symreset();
  o.symbols.clear();
  ASSERT_EQ(load(o.bytes()), 1);
  vlesetup(1);
  corefeatsetup();
  EXPECT_EQ(tgtstate.vlebound, 0u);
  EXPECT_EQ(tgtstate.corefeat, 0u);
  // The engine symbol ".vle" moves the boundary.
  defsym(".vle", 0x100);
  // Defining or removing the symbol takes effect at once, without another vlesetup.
  EXPECT_EQ(tgtstate.vlebound, 0x100u);
  remsym(".vle");
  EXPECT_EQ(tgtstate.vlebound, 0u);
}

TEST_F(ModelTest, CycleCounters) {
  defsym(".time", 100);
  defsym(".xtime", 7);
  defsym(".nbins", 3);
  EXPECT_EQ(cyclecount(0, 1), 100u);   // one core: ".time" for every core
  // A nonzero word here stands for a second core, whose count comes from .xtime; core 2 has no
  // counter and reads 0.
  tgtstate.corefeat = 0xFFFFFFEF;
  EXPECT_EQ(cyclecount(0, 0), 100u);
  EXPECT_EQ(cyclecount(0, 1), 7u);
  EXPECT_EQ(cyclecount(0, 2), 0u);
  EXPECT_EQ(cyclecount2(), 3u);
  remsym(".xtime");
  remsym(".nbins");
  // A removed symbol must read as 0, not as its last value of 7.
  EXPECT_EQ(cyclecount(0, 1), 0u);
  EXPECT_EQ(cyclecount2(), 0u);
}

TEST_F(ModelTest, RegisterVariablesReadRegister37MinusN) {
  setreg(37 - 5, 0x1234);
  EXPECT_EQ(regread(5), 0x1234u);
  // Classes 4 and 22 take the second argument as a register variable, 37 - 5 = 32, while 6 and 1
  // take it as a memory address.
  EXPECT_EQ(getvarlong(4, 5), 0x1234u);
  putvarlong(22, 5, 0x55);
  EXPECT_EQ(getreg(32), 0x55u);
  putvarlong(6, 0x100, 0xCAFEF00D);
  EXPECT_EQ(getlong(0x100), 0xCAFEF00Du);
  EXPECT_EQ(getvarlong(1, 0x100), 0xCAFEF00Du);
}

struct HelpTest : ModelTest {
  // Static because box is called through a plain function pointer and has no fixture at hand.
  // SetUp empties it for each test.
  inline static std::vector<std::string> shown;
  // Joins the pieces up to the closing null into one string, marks a box that offers More, and
  // returns answer as the button pressed.
  static int box(void *, int more, const char *caption, const char *const *texts) {
    std::string s = std::string(more ? "[More] " : "") + caption + ":";
    for (; *texts; texts++) s += *texts;
    shown.push_back(s);
    return answer;
  }
  inline static int answer = 0;
  int (*saved)(void *, int, const char *, const char *const *) = nullptr;
  void SetUp() override {
    ModelTest::SetUp();
    harness::ClearRecords();
    shown.clear();
    saved = helpmessage;
    helpmessage = box;
  }
  void TearDown() override {
    // The real message function is put back so that other fixtures do not call box.
    helpmessage = saved;
    ModelTest::TearDown();
  }
};

TEST_F(HelpTest, KeywordsAndDirectives) {
  EXPECT_EQ(cwordhelp("while", nullptr, 1), 5);
  auto calls = harness::HelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "CPOP.HLP");
  EXPECT_EQ(calls[0].cmd, (UINT)HELP_CONTEXTPOPUP);
  EXPECT_EQ(calls[0].data, 5u);
  // C keywords match by exact case, unlike the directives and mnemonics below.
  EXPECT_EQ(cwordhelp("While", nullptr, 1), 0);
  EXPECT_EQ(ppwordhelp("#ifdef", nullptr, 1), 6);
  EXPECT_EQ(harness::HelpCalls().size(), 1u);   // context 0: no popup
  // With the last argument 0 the word is looked up but no box appears.
  EXPECT_EQ(asmdirhelp("DC.B", nullptr, 0), 4);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(asmdirhelp("abs", nullptr, 1), 3);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Assembler Directive:\n\n\x01\x01" "abs \x01\x05" "Absolute Section");
  EXPECT_EQ(asmdirhelp("zz", nullptr, 1), 0);
  // An overlong word counts as unknown.
  EXPECT_EQ(asmdirhelp(std::string(600, 'a').c_str(), nullptr, 1), 0);
  // Mnemonics come from the disassembler's list, in any case and with their
  // record and overflow forms; other words are none.
  EXPECT_EQ(mnemhelp("add"), findmnemonic("add"));
  // Keeps the comparison above from passing with 0 on both sides.
  EXPECT_NE(mnemhelp("add"), 0);
  for (const char *w : {"LIS", "bl", "add.", "addo", "e_add16i", "se_mr", "stwu"}) EXPECT_NE(mnemhelp(w), 0) << w;
  for (const char *w : {"", "xdef", "main", "r1", "."}) EXPECT_EQ(mnemhelp(w), 0) << w;
}

TEST_F(HelpTest, LibraryFunctions) {
  EXPECT_EQ(clibhelp("abort", nullptr, 1, 0), 5);
  ASSERT_EQ(shown.size(), 1u);
  // The first 47 characters run through the opening of the parameter list.
  EXPECT_EQ(shown[0].substr(0, 47), "[More] Library Function:\x01\x05void \x01\x06" "abort\x01\x01(\x01\x05void");
  EXPECT_NE(shown[0].find("Abort Program Execution"), std::string::npos);
  EXPECT_TRUE(harness::HelpCalls().empty());   // OK: no help file
  answer = 1;                                  // More: the library help file
  EXPECT_EQ(clibhelp("strlen", nullptr, 1, 0), 6);
  answer = 0;
  EXPECT_EQ(clibhelp("memcpy", nullptr, 1, 4), 6);   // flag 4: straight to the file
  auto calls = harness::HelpCalls();
  // The calls are strlen's, after More, and memcpy's. The two boxes counted below are abort's and
  // strlen's.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, "CLIB.HLP");
  EXPECT_EQ(calls[0].cmd, (UINT)HELP_CONTEXT);
  EXPECT_EQ(shown.size(), 2u);
  // With the third argument 0 the index is returned and no box is added.
  EXPECT_EQ(clibhelp("strlen", nullptr, 0, 0), 6);
  EXPECT_EQ(clibhelp("Strlen", nullptr, 0, 0), 0);
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
