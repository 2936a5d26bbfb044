// Engine symbols, counters, breaks and the output routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enginetest.h"
#include "model/util.h"

namespace {

using Engine = EngineTest;

// Values come out in decimal, so 0x100 reads as 256, and the order is that of the list itself.
std::string names() {
  std::string s;
  for (EngineSymbol *p = engstate.symlist; p; p = p->next) s += std::string(p->name) + "=" + std::to_string(p->value) + " ";
  return s;
}

TEST_F(Engine, StartUpSymbols) {
  EXPECT_EQ(names(), ".time=0 .xtime=0 .nbins=0 .merr=0 ");
  // The target state points straight at the value inside the symbol, so counting through the
  // pointer and reading the symbol see the same number. A name that is not defined leaves its
  // pointer null.
  EXPECT_EQ(tgtstate.time, &rensym(".time")->value);
  EXPECT_EQ(tgtstate.xtime, &rensym(".xtime")->value);
  EXPECT_EQ(tgtstate.nbins, &rensym(".nbins")->value);
  EXPECT_EQ(tgtstate.btime, nullptr);
  EXPECT_EQ(tgtstate.system, nullptr);
  EXPECT_EQ(engineready(), 1);
}

TEST_F(Engine, SymbolsSortedByValue) {
  defsym("c", 0x300);
  defsym("a", 0x100);
  defsym(".late", 0x50);   // "." names are passed over by the order
  defsym("b", 0x100);
  defsym("z", 0);
  // ".late" was put before "a" because 0x50 is below 0x100. "z" with 0 is still listed after it,
  // since the search for its place skips "." names. Of equal values, the one defined first stays
  // first.
  EXPECT_EQ(names(), ".time=0 .xtime=0 .nbins=0 .merr=0 .late=80 z=0 a=256 b=256 c=768 ");
  // nearsym answers the symbol with the highest value not above the address, and the first in the
  // list when values are equal.
  EXPECT_STREQ(nearsym(0x100)->name, "a");
  EXPECT_STREQ(nearsym(0x1FF)->name, "a");
  EXPECT_STREQ(nearsym(0xFFFFFFFF)->name, "c");
  // ".late" at 0x50 is nearer to 0x60 than "z" at 0, but "." names are not given as answers.
  EXPECT_STREQ(nearsym(0x60)->name, "z");
  remsym("z");
  // Without "z" the lowest ordinary symbol is at 0x100, so nothing lies at or below 0xFF.
  EXPECT_EQ(nearsym(0xFF), nullptr);
  EXPECT_EQ(rensym("A"), nullptr);   // names are case-sensitive
  EXPECT_EQ(rensym("b")->value, 0x100u);
  EXPECT_EQ(remsym("nothing"), 0);
  // Removes the ordinary symbols and keeps the "." names, including ".late", which was not there
  // at start-up.
  symreset();
  EXPECT_EQ(names(), ".time=0 .xtime=0 .nbins=0 .merr=0 .late=80 ");
}

TEST_F(Engine, RedefinitionKeepsTheSymbol) {
  EngineSymbol *a = defsym("a", 0x100);
  defsym("b", 0x200);
  // Set to values other than zero so that the checks below prove the redefinition clears them.
  a->kind = 5;
  a->section = 2;
  EXPECT_EQ(defsym("a", 0x300), a);   // a pointer held elsewhere stays valid
  EXPECT_EQ(a->value, 0x300u);
  EXPECT_EQ(a->kind, 0);
  EXPECT_EQ(a->section, 0);
  // The record is the same but its place is not: with 0x300 it moves behind "b".
  EXPECT_EQ(names(), ".time=0 .xtime=0 .nbins=0 .merr=0 b=512 a=768 ");
}

// A program's symbol table is defined as a batch: the list must come out as
// defsym one by one makes it, redefinitions, equal values and "." names
// included, and a redefined symbol must stay the same record.
TEST_F(Engine, BatchDefinesAsDefsymDoes) {
  struct Def {
    const char *name;
    uint32_t value;
  };
  // In the second case "a" ends at 0x300 and "b" at 0x50, so the ordinary names must come out as
  // b=80 c=512 a=768, wherever their first definitions stood.
  const std::vector<std::vector<Def>> cases = {
      {{"c", 0x300}, {"a", 0x100}, {"b", 0x100}, {"z", 0}, {"d", 0x100}},
      {{"a", 0x100}, {"b", 0x200}, {"a", 0x300}, {"c", 0x200}, {"b", 0x50}},
      {{"a", 0x100}, {".mid", 0x80}, {"b", 0x40}, {"c", 0x100}, {"a", 0x10}},
      {{".first", 0x10}, {"x", 5}, {"y", 5}},
  };
  for (size_t i = 0; i < cases.size(); i++) {
    // Removes by name because symreset would keep the "." names of the cases. A name that occurs
    // twice is simply not found the second time.
    auto clear = [&] {
      for (const Def &d : cases[i]) remsym(d.name);
    };
    std::vector<EngineSymbol *> one;
    for (const Def &d : cases[i]) one.push_back(defsym(d.name, d.value));
    std::string want = names();
    clear();
    // The definitions go between begin and end, and the order of the list is looked at only after
    // the end.
    symbatchbegin();
    std::vector<EngineSymbol *> batch;
    for (const Def &d : cases[i]) {
      batch.push_back(symbatchdef(d.name, d.value));
      EXPECT_EQ(batch.back()->kind, 0) << "case " << i << " " << d.name;   // a redefinition clears it
      // Marks the record, so that a later definition of the same name in this batch passes the
      // check above only if it resets the field.
      batch.back()->kind = 5;
    }
    symbatchend();
    EXPECT_EQ(names(), want) << "case " << i;
    // For a name defined twice both entries must equal the one record found by name, which shows
    // that no second record was made.
    for (size_t k = 0; k < batch.size(); k++) {
      EXPECT_EQ(rensym(cases[i][k].name), batch[k]) << "case " << i << " " << cases[i][k].name;
    }
    clear();
  }
  // A list that already holds other names: each definition goes through defsym.
  defsym("held", 0x150);
  symbatchbegin();
  symbatchdef("a", 0x200);
  symbatchdef("b", 0x100);
  symbatchend();
  EXPECT_EQ(names(), ".time=0 .xtime=0 .nbins=0 .merr=0 b=256 held=336 a=512 ");
}

TEST_F(Engine, CounterSymbolsRebind) {
  *tgtstate.time = 55;
  EXPECT_EQ(rensym(".time")->value, 55u);
  // Removing the symbol has to clear the target's pointer too, or counting would write into a
  // record that is no longer there. Defining the name again binds the pointer to the new one.
  remsym(".time");
  EXPECT_EQ(tgtstate.time, nullptr);
  defsym(".time", 0);
  ASSERT_NE(tgtstate.time, nullptr);
  *tgtstate.time += 3;
  EXPECT_EQ(rensym(".time")->value, 3u);
  defsym(".btime", 100);
  defsym(".system", 1);
  EXPECT_EQ(*tgtstate.btime, 100u);
  EXPECT_EQ(tgtstate.system, &rensym(".system")->value);
  // Unlike the counters, this symbol's value is held as a number in vlebound, which goes back to 0
  // when the symbol is removed.
  defsym(".vle", 0x4000);
  EXPECT_EQ(tgtstate.vlebound, 0x4000u);
  remsym(".vle");
  EXPECT_EQ(tgtstate.vlebound, 0u);
}

// Shows the numbers in list order, which is the order of the numbers and not of creation: below, 1
// is added again after 2 and still comes first.
std::string breaks() {
  std::string s;
  for (EngineBreak *b = engstate.brklist; b; b = b->next) s += std::to_string(b->number) + " ";
  return s;
}

TEST_F(Engine, BreakNumbers) {
  addbreak(BRK_READ, 1, 1, nullptr);
  addbreak(BRK_READ, 2, 2, nullptr);
  addbreak(BRK_READ, 3, 3, nullptr);
  rembreak(2);
  EXPECT_EQ(breaks(), "1 3 ");
  // A new break takes the lowest free number: 2 fills the gap, and the next one gets 4 because 1
  // to 3 are in use.
  EXPECT_EQ(addbreak(BRK_READ, 4, 4, nullptr)->number, 2);
  EXPECT_EQ(addbreak(BRK_READ, 5, 5, nullptr)->number, 4);
  rembreak(1);
  EXPECT_EQ(addbreak(BRK_READ, 6, 6, nullptr)->number, 1);
  rembreak(4);
  rembreak(3);
  EXPECT_EQ(breaks(), "1 2 ");
  EXPECT_EQ(addbreak(BRK_READ, 7, 7, nullptr)->number, 3);
  rembreak(99);
  EXPECT_EQ(breaks(), "1 2 3 ");
  // Numbers go past 16 bits; a freed one is used again, and a hit reports it.
  EngineBreak *last = nullptr;
  for (int i = 4; i <= 40000; i++) last = addbreak(BRK_READ, 0x100000 + i, 0x100000 + i, nullptr);
  // 40000 is above 32767, the largest signed 16-bit number, so a narrower field would show up
  // here.
  EXPECT_EQ(last->number, 40000);
  rembreak(33000);
  EXPECT_EQ(addbreak(BRK_READ, 0x9000, 0x9000, nullptr)->number, 33000);
  engstate.hitnum = 0;
  // No other break covers 0x9000, so the answer can only be the reused number.
  EXPECT_EQ(brkcheck(0x9000, ACC_READ), 33000);
  engstate.hitnum = 0;
}

TEST_F(Engine, BreakCheckByKind) {
  addbreak(BRK_WRITE, 0x2000, 0x2003, nullptr);                // 1
  addbreak(BRK_READ, 0x3000, 0x3000, nullptr);                 // 2
  addbreak(BRK_READ | BRK_WRITE, 0x4000, 0x40FF, nullptr);     // 3
  struct Case {
    uint32_t addr;
    int kind;
    int hit;
  } cases[] = {
      {0x2002, ACC_WRITE, 1}, {0x2002, ACC_READ, 0},  {0x2004, ACC_WRITE, 0}, {0x1FFF, ACC_WRITE, 0},
      {0x3000, ACC_READ, 2},  {0x3000, ACC_EXEC, 2},  {0x3000, ACC_WRITE, 0}, {0x3000, ACC_QUERY, 2},
      {0x2000, ACC_QUERY, 1}, {0x40FF, ACC_READ, 3},  {0x4100, ACC_READ, 0},  {0x4000, ACC_EXEC, 3},
  };
  // Both ends of a range belong to it: 0x2003 is the last address of break 1 and 0x2004 misses. A
  // read break is also met by an execution, and a query is answered by a break of either kind.
  for (const Case &c : cases) {
    // Without this the hit of the case before would be returned again, whatever the address.
    engstate.hitnum = 0;
    EXPECT_EQ(brkcheck(c.addr, c.kind), c.hit) << std::hex << c.addr << " kind " << c.kind;
    if (c.hit) {
      // A hit is also published in engine symbols: the address, the break's number and the low two
      // bits of the access kind.
      EXPECT_EQ(rensym(".abrk")->value, c.addr);
      EXPECT_EQ(rensym(".nbrk")->value, (uint32_t)c.hit);
      EXPECT_EQ(rensym(".tbrk")->value, (uint32_t)(c.kind & 3));
      EXPECT_EQ(engstate.hitaddr, c.addr);
    }
  }
  // A pending hit answers at once until it is cleared.
  engstate.hitnum = 0;
  EXPECT_EQ(brkcheck(0x3000, ACC_READ), 2);
  // Address 0x2000 alone would give break 1; the 2 is the hit that is still pending.
  EXPECT_EQ(brkcheck(0x2000, ACC_WRITE), 2);
}

TEST_F(Engine, MemoryAccessesCheckDuringRuns) {
  addbreak(BRK_WRITE, 0x2000, 0x2003, nullptr);
  putbyte(0x2002, 1);
  EXPECT_EQ(engstate.hitnum, 0);   // not running: no check
  engstate.checkon = 1;
  getbyte(0x2002);
  EXPECT_EQ(engstate.hitnum, 0);   // a read does not hit a write break
  // The four bytes cover 0x1FFE to 0x2001, so the first one inside the break is 0x2000. That
  // address is reported and not the start of the access, and the hit does not keep the rest of the
  // long from being written.
  putlong(0x1FFE, 0x11223344);
  EXPECT_EQ(engstate.hitnum, 1);
  EXPECT_EQ(engstate.hitaddr, 0x2000u);
  EXPECT_EQ(getlong(0x1FFE), 0x11223344u);
  // The first byte of an instruction fetch is not checked.
  engstate.hitnum = 0;
  addbreak(BRK_READ, 0x500, 0x500, nullptr);
  // The flag serves for one access only: the first read of 0x500 passes and the second one hits.
  engstate.fetchskip = 1;
  getbyte(0x500);
  EXPECT_EQ(engstate.hitnum, 0);
  getbyte(0x500);
  EXPECT_EQ(engstate.hitnum, 2);
}

TEST_F(Engine, TimeBreak) {
  // Covers every address, so a check that the time break does not answer returns 1 and can be told
  // from -1.
  addbreak(BRK_READ, 0, 0xFFFFFFFF, nullptr);
  defsym(".btime", 100);
  *tgtstate.time = 99;
  EXPECT_EQ(brkcheck(0x1000, ACC_EXEC), 1);
  engstate.hitnum = 0;
  *tgtstate.time = 100;
  EXPECT_EQ(brkcheck(0x1000, ACC_EXEC), -1);
  // The number -1 is stored in an unsigned symbol value and reads back as 0xFFFFFFFF.
  EXPECT_EQ(rensym(".nbrk")->value, 0xFFFFFFFFu);
  engstate.hitnum = 0;
  EXPECT_EQ(brkcheck(0x1000, ACC_READ), 1);   // only executions meet the time break
  engstate.hitnum = 0;
  // Without a time counter there is nothing to compare, so the ordinary break answers although
  // .btime is still defined.
  remsym(".time");
  EXPECT_EQ(brkcheck(0x1000, ACC_EXEC), 1);
}

// The interpreter's stand-in: a block whose first line is "false" does not
// hit; the block runs with the check flag off and may remove breaks.
std::string ran;
// Logs each block it is given and adds " checking" if the check flag is still on, so the expected
// log also proves that the flag was off. Returning 0 refuses the hit and 1 accepts it.
int runblock(EngineBreak *b) {
  ran += std::string(b->block->text) + (engstate.checkon ? " checking|" : "|");
  if (std::string(b->block->text) == "false") return 0;
  if (std::string(b->block->text) == "remove 1") rembreak(1);
  return 1;
}

TEST_F(Engine, BreakBlocks) {
  ran.clear();
  engstate.runblock = runblock;
  addbreak(BRK_READ, 0x10, 0x10, newline(nullptr, "false"));     // 1
  addbreak(BRK_READ, 0x10, 0x10, newline(nullptr, "remove 1"));  // 2
  // Outside a run a block does not run: the first break hits.
  EXPECT_EQ(brkcheck(0x10, ACC_READ), 1);
  EXPECT_EQ(ran, "");
  engstate.hitnum = 0;
  engstate.checkon = 1;
  // Break 1 is refused by its "false" block, so the check goes on to break 2. That block removes
  // break 1 in the middle of the walk over the list and then accepts the hit.
  EXPECT_EQ(brkcheck(0x10, ACC_READ), 2);
  EXPECT_EQ(ran, "false|remove 1|");
  EXPECT_EQ(breaks(), "2 ");   // removed once the check was over
  EXPECT_EQ(engstate.checkon, 1);
  // The time break runs "{.ftime}" while that engine function exists.
  engstate.hitnum = 0;
  ran.clear();
  engstate.ftime = 1;
  defsym(".btime", 0);
  // Both .time and .btime are 0, so the time is reached at once, and the answer is -1 although no
  // break covers 0x99.
  EXPECT_EQ(brkcheck(0x99, ACC_EXEC), -1);
  EXPECT_EQ(ran, "{.ftime}|");
}

TEST_F(Engine, Reset) {
  struct Case {
    const char *text;
    int mask;
    const char *rest;
  } cases[] = {{"", 31, ""}, {"m", 1, ""}, {"sr ;x", 6, " ;x"}, {"bfx}", 56, "}"}, {"mq", -1, "q"}, {"m,", 1, ","}};
  // The letters add up: "sr" gives 6 and "bfx" 56, while no letter at all gives 31, which leaves
  // out bit 32. The pointer stops at the first character that is not an option; an unknown letter
  // gives -1 and one message box.
  for (const Case &c : cases) {
    const char *p = c.text;
    boxes.clear();
    EXPECT_EQ(resetopts(&p), c.mask) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
    EXPECT_EQ(boxes, c.mask < 0 ? "Error: unknown command\n|" : "") << c.text;
  }
  putlong(4, 0x1234);
  putlong(0x100, 5);
  setreg(3, 9);
  defsym(".text", 0x100);
  defsym("main", 0x100);
  addbreak(BRK_READ, 1, 2, nullptr);
  defsym(".abrk", 1);
  // Resetting the registers loads the program counter from the long at address 4 and clears r3. It
  // has to come before the memory reset, which would wipe that long.
  engreset(RST_REGS);
  EXPECT_EQ(getpc(), 0x1234u);
  EXPECT_EQ(getreg(3), 0u);
  engreset(RST_MEM | RST_SYMS | RST_BRKS);
  EXPECT_EQ(getlong(0x100), 0u);
  // This goes further than symreset: .text and .abrk are gone too, and just the four start-up
  // symbols remain.
  EXPECT_EQ(names(), ".time=0 .xtime=0 .nbins=0 .merr=0 ");
  EXPECT_EQ(engstate.brklist, nullptr);
  EXPECT_EQ(addbreak(BRK_READ, 1, 2, nullptr)->number, 1);
}

TEST_F(Engine, Messages) {
  // The parts are joined up to the null pointer that ends the list. The text goes to a message
  // box, or to the output as "#error: " while a command file is being run.
  puterr(GetErrorText(MSG_UNKNOWN_REGISTER), ": ", "r99", nullptr);
  EXPECT_EQ(boxes, "Error: unknown register: r99|");
  EXPECT_EQ(out, "");
  cmdstate.incmdfile = 1;
  puterr("bad", "\n", nullptr);
  EXPECT_EQ(out, "#error: bad\n");
  out.clear();
  putmsg("a", "", "bc", nullptr);
  // The leading 1 says that the arguments themselves follow. Width 8 with zero fill turns 0x1A2B
  // into 00001a2b.
  putfmt(1, "%+08hl %p\n", 0x1A2B, "x");
  EXPECT_EQ(out, "abc00001a2b x\n");
  out.clear();
  // A variadic wrapper can pass on only its va_list, so putfmt gets 0 as first argument and a
  // pointer to that list.
  struct Prepared {
    static void print(const char *format, ...) {
      va_list ap;
      va_start(ap, format);
      putfmt(0, format, &ap);
      va_end(ap);
    }
  };
  // The precision cuts a string: .4 leaves "abcd" of "abcdef".
  Prepared::print("%l|%.4p|", -7, "abcdef");
  EXPECT_EQ(out, "-7|abcd|");
  // Without a command window the sink drops the text.
  SetOutputWindow(nullptr);
  putmsg("lost", nullptr);
  SetOutputWindow(window);
  EXPECT_EQ(out, "-7|abcd|");
}

TEST_F(Engine, MessageTexts) {
  struct Case {
    int n;
    const char *text;
  } cases[] = {{1, "SOURCE DEBUGGER FOR"}, {9, "memory file overflow"}, {16, "unknown register"},
               {47, " **** Err 47 ****"},  {50, " **** Err 50 ****"},   {80, "Set up the emulator and strike \\ when ready"},
               {99, " illegal term "},     {0, " **** Err 0 ****"},     {100, " **** Err 100 ****"}};
  // Numbers without a text of their own, on both sides of the table as well as inside it, give the
  // "Err" form with the number.
  for (const Case &c : cases) EXPECT_STREQ(GetErrorText(c.n), c.text) << c.n;
  EXPECT_EQ(ReportError(MSG_UNKNOWN_COMMAND), 1);
  EXPECT_EQ(boxes, "Error: unknown command|");
}

TEST_F(Engine, FatalEndsGoThroughTheHook) {
  testing::internal::CaptureStderr();
  fatalerr("cannot go on: ", "x");
  // The installed exit hook only records the status and returns, so control comes back here and
  // getl still has to give a value.
  EXPECT_EQ(getl(nullptr, nullptr, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tev: cannot go on: x\nTev: getl error\n");
  ExitDebugger(0);
  EXPECT_EQ(exits, "exit 1|exit 1|exit 0|");
}

TEST(EngineExit, DefaultEndsTheProcessAndRemovesTheImage) {
  testkit::TempDir temp;
  // The memory image is created in the directory named by TEMP, so a fresh one makes any leftover
  // visible.
  setenv("TEMP", temp.path().c_str(), 1);
  // The block runs in a child process because fatalerr really ends it there. Leaving with 9 when
  // no image was opened makes the test fail, so it cannot pass without a file to remove.
  EXPECT_EXIT(
      {
        initengine();
        putbyte(0, 1);
        if (memimage.fd < 0) exit(9);
        fatalerr("bad program file", nullptr);
      },
      testing::ExitedWithCode(1), "Tev: bad program file");
  unsetenv("TEMP");
  // The child left no image file.
  auto r = testkit::run("ls -A " + testkit::quote(temp.path()));
  EXPECT_EQ(r.out, "");
}

TEST(EngineNodes, AllocAndFree) {
  void *link = &link;
  void **node = (void **)AllocNode(64, link);
  // The first word of a node is its link; the other seven pointers of the 64 bytes must start as
  // null.
  EXPECT_EQ(node[0], link);
  for (int i = 1; i < 8; i++) EXPECT_EQ(node[i], nullptr);
  // FreeNode hands back its second argument, which lets a caller unlink and free in one step; a
  // null node is accepted.
  EXPECT_EQ(FreeNode(node, link), link);
  EXPECT_EQ(FreeNode(nullptr, link), link);
  // A chain freed up to a stop node.
  void *stop = AllocNode(16, nullptr);
  void *chain = AllocNode(16, AllocNode(16, stop));
  // The two nodes before stop are freed and stop itself is not, so it is still the caller's to
  // free.
  EXPECT_EQ(freechain(chain, stop), stop);
  FreeNode(stop, nullptr);
}

}  // namespace
