// Call-stack tracking, typed values, variable addresses, scopes and location
// parsing on a small program with hand-built debug tables.
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "command/runstate.h"
#include "dbgimage.h"
#include "model/callstack.h"
#include "sim/decode.h"
#include "model/hooks.h"
#include "model/scopes.h"
#include "model/values.h"
#include "modeltest.h"
#include "testkit.h"
#include "formats/objfmt.h"

using namespace dbgimage;

namespace {

// Checks the debugger's model of a running program against an image built in memory, with
// functions main and f, hand-written line records and variable lists. SetUp loads the image, reads
// its debug tables and ties each line record to its function. Most tests then play the target by
// hand: they set r1 or the pc, call callenter, markframe and callexit, and look at
// dbgmodel.callstack and curframe. The model, runstate, trackstate and the captured texts in boxes
// and out are globals, so tests clear what they compare. One later test assembles, links and steps
// a real program instead.
struct FrameTest : ModelTest {
  void SetUp() override {
    ModelTest::SetUp();
    trackstate = {};
    runstate.plan.stepover = 0;
    runstate.calldepth = 0;
    scopeflag = 1;
    Program p;
    Image &im = p.im;
    uint32_t mv = varlist(im, {{"m", 3, 4, 24}});
    // The third number places the variable: n lies 8 above the frame pointer, loc 4 below it, as
    // FramesFollowEntriesAndReturns works out.
    uint32_t fv = varlist(im, {{"n", 2, 8, 24}, {"loc", 3, 4, 24}, {"r", 4, 26, 24}, {"st", 18, 0x2000, 24}});
    uint32_t gv = varlist(im, {{"g", 6, 0x3000, 24}, {"m", 1, 0x3004, 24}});
    p.addfile("s.c", file(im, "s.c", DT_KIND_C,
                          {{"main", 6, 1, 10, 0x80000018, 0, mv}, {"f", 6, 12, 20, 0x80000018, 0, fv},
                           {"", 0, 1, 20, 0, 0, gv}}));
    // Offset 0x1040 carries main's end, f's start and f's entry, so an address alone does not pick
    // a record. The first two numbers of an entry text give the frame pointer: -16.0 means sp + 16
    // - 0, and -32.8 means sp + 32 - 8.
    p.recs = {{0x1000, 0x20, 1, "s.c~main:1-10"}, {0x1000, 0x01, 1, "s.c~main:-16.0.0.0"},
              {0x1008, 0x08, 1, "s.c:3.2-3.9"},   {0x1010, 0x08, 1, "s.c:4-6"},
              {0x1040, 0x10, 1, "s.c~main:10"},   {0x1040, 0x20, 1, "s.c~f:12-20"},
              {0x1040, 0x01, 1, "s.c~f:-32.8.0.0"}, {0x1048, 0x08, 1, "s.c:13"},
              {0x1080, 0x10, 1, "s.c~f:20"}};
    ASSERT_EQ(load(p.bytes()), 1);
    // The tables are read from the program just loaded, so load has to come first. A failure
    // prints the message boxes collected so far.
    ASSERT_EQ(loaddebuginfo(), 1) << boxes;
    // The load sequence's link from each record to its function.
    FunctionRecord *cur = nullptr;
    // The walk relies on the list's order: a record belongs to the last start before it, and one
    // ahead of the first start gets null.
    for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
      if (r->kind == DK_START) cur = findfunc(r->fname, r->text);
      r->func = cur;
    }
    main_ = findfunc("main", nullptr);
    f_ = findfunc("f", nullptr);
    ASSERT_TRUE(main_ && f_);
    // Register index 2 is r1 because the index runs one above the register's number; r3 is index
    // 4. The frame pointers below are computed from this value.
    setreg(2, 0x8000);   // r1
  }
  void TearDown() override {
    // The chronology test switches trackstate.chronoon on, and the reset keeps that from reaching
    // the next test.
    trackstate = {};
    ModelTest::TearDown();
  }
  // Returns the first record with both this address and this kind, or null. The kind is needed
  // because 0x1000 and 0x1040 hold several records.
  static LineRecord *rec(uint32_t addr, uint8_t kind) {
    for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
      if (r->addr == addr && r->kind == kind) return r;
    return nullptr;
  }
  // Looked up again in SetUp for each test, since each one loads its own program and gets new
  // records.
  FunctionRecord *main_, *f_;
};

TEST_F(FrameTest, FramesFollowEntriesAndReturns) {
  // An entry at a start record pushes a frame and makes it the current one as well.
  ASSERT_EQ(callenter(0, rec(0x1000, DK_START), 0), 1);
  CallFrame *m = dbgmodel.callstack[0];
  EXPECT_EQ(m->func, main_);
  // The numbers come from main's entry record: 0x8000 + 0x10 - 0 = 0x8010.
  EXPECT_EQ(m->fp, 0x8010u);   // sp + 16 - 0
  EXPECT_EQ(m->locals, 0);
  EXPECT_EQ(m->curline, 1u);
  EXPECT_EQ(dbgmodel.curframe[0], m);
  // The refused entry must leave the stack as it was; f->next == m further down confirms that no
  // second main was pushed.
  EXPECT_EQ(callenter(0, rec(0x1000, DK_START), 0), 0);   // same function, same sp
  // The record's text is 4-6, without columns. The frame then ends one line below the second
  // number, 6 - 1 = 5, with 1024 as its end column.
  framesetline(rec(0x1010, DK_LINE), 0);
  EXPECT_EQ(m->curline, 4u);
  EXPECT_EQ(m->endline, 5u);
  EXPECT_EQ(m->endcol, 1024u);
  // With the text 3.2-3.9 both columns are taken as written.
  framesetline(rec(0x1008, DK_LINE), 0);
  EXPECT_EQ(m->curline, 3u);
  EXPECT_EQ(m->curcol, 2u);
  EXPECT_EQ(m->endcol, 9u);

  // A lower r1 gives f a frame of its own: 0x7F00 + 0x20 - 8 = 0x7F18.
  setreg(2, 0x7F00);
  // While stepover is set, entering f raises calldepth to 1, and the matching exit brings it back
  // to 0.
  runstate.plan.stepover = 1;
  ASSERT_EQ(callenter(0, rec(0x1040, DK_START), 0), 1);
  CallFrame *f = dbgmodel.callstack[0];
  EXPECT_EQ(f->next, m);
  EXPECT_EQ(f->fp, 0x7F18u);   // sp + 32 - 8
  EXPECT_EQ(framebase(), 0x7F18u);
  EXPECT_EQ(runstate.calldepth, 1);
  // Before the prologue ran the parameter is there, and the local is in
  // scope too (the variables list shows it), in the frame being entered.
  LocSpec where;
  parseloc("n", &where);
  CallFrame *at = nullptr;
  // A hit returns the variable and stores in at the frame it was found in.
  EXPECT_TRUE(findscopevar(&where, &at));
  EXPECT_EQ(at, f);
  parseloc("loc", &where);
  VarRecord *early = findscopevar(&where, &at);
  ASSERT_TRUE(early);
  EXPECT_EQ(at, f);
  EXPECT_EQ(scopeflag, 0);   // the frame is not set up yet
  // Until markframe runs, the address is taken from the frame pointer computed on entry: 0x7F18 -
  // 4 = 0x7F14.
  EXPECT_EQ(varaddr(early, dbgmodel.callstack[0]), 0x7F18u - 4);
  // Marks the prologue as done and replaces the frame pointer by 0x7E00. The local moves to 0x7E00
  // - 4 = 0x7DFC and the parameter to 0x7E00 + 8 = 0x7E08.
  markframe(0x7E00, 0);
  VarRecord *loc = findscopevar(&where, &at);
  ASSERT_TRUE(loc);
  EXPECT_EQ(varaddr(loc, dbgmodel.callstack[0]), 0x7E00u - 4);
  parseloc("n", &where);
  EXPECT_EQ(varaddr(findscopevar(&where, &at), dbgmodel.callstack[0]), 0x7E00u + 8);
  // A name of the caller is found through the file scope.
  parseloc("g", &where);
  EXPECT_EQ(findscopevar(&where, &at)->value, 0x3000);

  // Leaving f must put main back both as the top of the stack and as the current frame.
  ASSERT_EQ(callexit(0), 1);
  EXPECT_EQ(dbgmodel.callstack[0], m);
  EXPECT_EQ(dbgmodel.curframe[0], m);
  EXPECT_EQ(runstate.calldepth, 0);
  // Main was entered with stepover off, so its exit is made with stepover off too.
  runstate.plan.stepover = 0;
  ASSERT_EQ(callexit(0), 1);
  EXPECT_EQ(dbgmodel.callstack[0], nullptr);
  // The next text is compared whole, so earlier messages have to go. An exit on an empty stack
  // returns 0 and reports it in two boxes.
  boxes.clear();
  EXPECT_EQ(callexit(0), 0);
  EXPECT_EQ(boxes, "Error:  EXITING non called function -> Code Probably BROKENTARGET = 0|"
                   "Error: Strike any key to continue...|");
  // On an empty stack there is no frame to mark, which is reported as well.
  markframe(0, 0);
  EXPECT_NE(boxes.find("Program EXECUTION PROBABLY BROKEN !LOCALS "), std::string::npos);
}

TEST_F(FrameTest, EnteringAtAStatementTakesTheCallersArguments) {
  setpc(0x1010);   // a statement of main, whose entry's second number is 0
  ASSERT_EQ(callenter(0, rec(0x1048, DK_LINE), 0), 1);
  CallFrame *f = dbgmodel.callstack[0];
  EXPECT_EQ(f->func, f_);
  // Set at once here, whereas an entry at a start record leaves locals at 0 until markframe.
  EXPECT_EQ(f->locals, 1);
  EXPECT_EQ(f->fp, 0x8018u);
  EXPECT_EQ(f->curline, 13u);
  // By key, without a line record.
  FuncKey *k = dbgmodel.funckeys;
  while (k && k->func != main_) k = k->next;
  // The search ends in null if main has no key, and k is dereferenced next.
  ASSERT_TRUE(k);
  // With a null record the function is found from the key alone.
  ASSERT_EQ(callenter(k->key, nullptr, 0), 1);
  EXPECT_EQ(dbgmodel.callstack[0]->func, main_);
}

// Call i enters f at time 100 * i and leaves it 10 later. For main this is reversed: a call out is
// an exit time and the return an entry time. Eleven calls are one more than a block of ten holds.
TEST_F(FrameTest, ChronologyBlocksOfTen) {
  trackstate.chronoon = 1;
  // The loop sets the clock through tgtstate.time, so the symbol is defined before it.
  defsym(".time", 0);
  callenter(0, rec(0x1000, DK_START), 0);
  for (int i = 0; i < 11; i++) {
    *tgtstate.time = 100 * (uint32_t)i;
    setreg(2, 0x7000);
    ASSERT_EQ(callenter(0, rec(0x1040, DK_START), 0), 1);
    *tgtstate.time += 10;
    ASSERT_EQ(callexit(0), 1);
    if (i == 9) {
      // Ten calls out of main filled its first block.
      ASSERT_TRUE(main_->chrono->next);
      // The position moves to the new block as soon as the tenth call has returned, not at the
      // eleventh.
      EXPECT_EQ(main_->chronocur, main_->chrono->next);
      EXPECT_EQ(main_->chronopos, 0);
      EXPECT_EQ(main_->chrono->exit[9], 900u);
    }
  }
  // The eleventh call, i = 10, left main at 1000 in slot 0 of the second block; its return at 1010
  // went to slot 1.
  EXPECT_EQ(main_->chronocur->exit[0], 1000u);
  EXPECT_EQ(main_->chronopos, 1);
  EXPECT_EQ(main_->chronocur->entry[1], 1010u);
  EXPECT_EQ(f_->chrono->entry[0], 0u);
  EXPECT_EQ(f_->chrono->exit[0], 10u);
}

// The bytes are chosen so that sign and width show. 0xC8 at 0x101 reads as 200 or -56, and 0x8001
// at 0x102 as -32767 or 32769. The low part of type 0x40000009 is 9, which alone reads one byte,
// yet the upper bits make it read a whole word.
TEST_F(FrameTest, ValuesByType) {
  putbytes(0x100, "\xff\xc8\x80\x01\x12\x34\x56\x78\x7f\x7f\xff\xff\x3f\xf8\0\0\0\0\0\0", 20);
  TgtValue v;
  struct Row {
    uint32_t addr, type;
    int32_t want;
  } rows[] = {
      {0x100, 8, -1},     {0x101, 10, 200},        {0x101, 9, -56},          {0x102, 16, -32767},
      {0x102, 17, 32769}, {0x104, 24, 0x12345678}, {0x104, 0x40000009, 0x12345678}, {0x104, 64, 0x12345678},
  };
  for (auto &r : rows) {
    getvalue(&v, r.addr, nullptr, DT_SC_EXTERN, r.type, 0);
    EXPECT_EQ(v.l, r.want) << std::hex << r.addr << " " << r.type;
  }
  // The bytes 7F 7F FF FF are the largest finite float, which a double holds exactly.
  getvalue(&v, 0x108, nullptr, DT_SC_EXTERN, DT_TC_FLOAT, 0);
  EXPECT_EQ(v.d, 3.4028234663852886e38);
  getvalue(&v, 0x10C, nullptr, DT_SC_EXTERN, DT_TC_DOUBLE, 0);
  EXPECT_EQ(v.d, 1.5);
  // An enumeration member has no storage: the address argument is itself the value.
  getvalue(&v, 5, nullptr, DT_SC_ENUMMEMBER, DT_TC_INTENUM, 0);
  EXPECT_EQ(v.l, 5);

  // A 3-bit field at offset 5 of an int: bits 5-7 of the big-endian word;
  // a write leaves its neighbours alone.
  DerivWord bits[] = {dt_bitfield(3, 5)};
  // The low byte 0x5F is 010 11111 in binary, so the field holds 2. Writing 5 makes it 101 11111,
  // which is 0xBF.
  putlong(0x200, 0xFFFFFF5F);
  getvalue(&v, 0x200, bits, DT_SC_EXTERN, DT_TC_INTBITS, 0);
  EXPECT_EQ(v.u, 2u);
  v.u = 5;
  putvalue(&v, 0x200, DT_TC_INTBITS, DT_SC_EXTERN, bits);
  EXPECT_EQ(getlong(0x200), 0xFFFFFFBFu);
  DerivWord cbits[] = {dt_bitfield(2, 1)};
  putbyte(0x204, 0xFF);
  v.u = 0;
  // Clearing two bits from offset 1 of 0xFF takes away 0x06 and leaves 0xF9.
  putvalue(&v, 0x204, DT_TC_CHARBITS, DT_SC_EXTERN, cbits);
  EXPECT_EQ(getbyte(0x204), 0xF9);
  // _Bool: one bit of its byte.
  DerivWord boolbit[] = {3 << 8};
  putbyte(0x205, 0x00);
  v.u = 1;
  // The 3 in the descriptor's second byte is the bit's position, so the byte becomes 1 << 3 =
  // 0x08.
  putvalue(&v, 0x205, DT_TC_BOOL, DT_SC_EXTERN, boolbit);
  EXPECT_EQ(getbyte(0x205), 0x08);
  getvalue(&v, 0x205, boolbit, DT_SC_EXTERN, DT_TC_BOOL, 0);
  EXPECT_EQ(v.u, 1u);
  // Float and double written back as IEEE big-endian.
  v.d = 0.1;
  putvalue(&v, 0x210, DT_TC_FLOAT, DT_SC_EXTERN, nullptr);
  EXPECT_EQ(getlong(0x210), 0x3DCCCCCDu);
  // The high word goes to the lower address, 0x218, and the low word to 0x21C.
  putvalue(&v, 0x218, DT_TC_DOUBLE, DT_SC_EXTERN, nullptr);
  EXPECT_EQ(getlong(0x218), 0x3FB99999u);
  EXPECT_EQ(getlong(0x21C), 0x9999999Au);
}

TEST_F(FrameTest, RegisterVariables) {
  // Register variable n lives in register 37 - n: n = 33 is r3.
  setreg(4, 0x000000FE);
  TgtValue v;
  // A char is the register's low byte, 0xFE, extended by its sign to -2. Read as an int, the same
  // register gives 254.
  getvalue(&v, 33, nullptr, DT_SC_REGISTER, DT_TC_SCHAR, 0);
  EXPECT_EQ(v.l, -2);
  getvalue(&v, 33, nullptr, DT_SC_REGISTER, DT_TC_INT, 0);
  EXPECT_EQ(v.u, 0xFEu);
  v.u = 0x12345678;
  // Just the low 16 bits of 0x12345678 arrive in the register.
  putvalue(&v, 33, DT_TC_SHORT, DT_SC_REGISTER, nullptr);
  EXPECT_EQ(getreg(4), 0x5678u);
  // A double in a register pair: r3 and r4.
  v.d = -2.5;
  // The double -2.5 is 0xC004000000000000; its high word goes to r3 and its low word to r4.
  putvalue(&v, 33, DT_TC_DOUBLE, DT_SC_ARGREG, nullptr);
  EXPECT_EQ(getreg(4), 0xC0040000u);
  EXPECT_EQ(getreg(5), 0u);
  TgtValue w;
  getvalue(&w, 33, nullptr, DT_SC_ARGREG, DT_TC_DOUBLE, 0);
  EXPECT_EQ(w.d, -2.5);
  EXPECT_STREQ(regvarname(33, 0, DT_TC_INT, DT_SC_REGISTER), "reg. R3");
  EXPECT_STREQ(regvarname(33, 0, DT_TC_DOUBLE, DT_SC_REGISTER), "reg. R3,R4");
}

// Works on a plain byte buffer, without a target. The last argument of ieeefromd and ieeetod
// selects the width: 0 for four bytes, 1 for eight.
TEST(Ieee, EncodingsRoundAndKeepSpecialValues) {
  uint8_t b[8];
  struct Row {
    double x;
    uint32_t f;
    uint64_t d;
  } rows[] = {
      {0, 0, 0},
      {1, 0x3F800000, 0x3FF0000000000000},
      {-2, 0xC0000000, 0xC000000000000000},
      {0.1, 0x3DCCCCCD, 0x3FB999999999999A},
      {1e39, 0x7F800000, 0x48078287F49C4A1D},   // beyond a float: infinity
      {INFINITY, 0x7F800000, 0x7FF0000000000000},
      {-INFINITY, 0xFF800000, 0xFFF0000000000000},
  };
  for (auto &r : rows) {
    ieeefromd(r.x, b, 0);
    EXPECT_EQ(dt_getword(b), r.f) << r.x;
    // A value such as 0.1 loses digits as a float, so the result is compared with the rounded
    // value, not with x.
    EXPECT_EQ(ieeetod(b, 0), (double)(float)r.x);
    ieeefromd(r.x, b, 1);
    EXPECT_EQ((uint64_t)dt_getword(b) << 32 | dt_getword(b + 4), r.d) << r.x;
    EXPECT_EQ(ieeetod(b, 1), r.x);
  }
  // NaN compares unequal even to itself, so it is tested apart from the table.
  ieeefromd(NAN, b, 0);
  EXPECT_TRUE(std::isnan(ieeetod(b, 0)));
  ieeefromd(NAN, b, 1);
  EXPECT_TRUE(std::isnan(ieeetod(b, 1)));
}

TEST_F(FrameTest, LocationTexts) {
  // The texts that start with () name the function of the current frame, so main has to be entered
  // first.
  callenter(0, rec(0x1000, DK_START), 0);
  struct Row {
    const char *text;
    const char *file, *func, *symbol;
    uint32_t number;
    int32_t col;
    uint32_t number2, addr;
    int absolute, colon, given;
    const char *rest;
  } rows[] = {
      {"f.c:12.3", "f.c", nullptr, nullptr, 12, 3, 0, 0, 0, 1, 1, ""},
      {"main():7 x", nullptr, "main", nullptr, 7, -1, 0, 0, 0, 1, 1, " x"},
      {"@0x100", nullptr, nullptr, nullptr, 0, -1, 0, 0x100, 1, 0, 1, ""},
      {"()", nullptr, "main", nullptr, 0, -1, 0, 0, 0, 0, 1, ""},
      {"():4", nullptr, "main", nullptr, 4, -1, 0, 0, 0, 1, 1, ""},
      {"  42;go", nullptr, nullptr, nullptr, 42, -1, 0, 0, 0, 0, 1, ";go"},
      {"0x10", nullptr, nullptr, nullptr, 16, -1, 0, 0, 0, 0, 1, ""},
      {"L12", nullptr, nullptr, "L12", 0, -1, 0, 0, 0, 0, 1, ""},
      {"count+1", nullptr, nullptr, "count", 0, -1, 0, 0, 0, 0, 1, "+1"},
      {"f()", nullptr, "f", nullptr, 0, -1, 0, 0, 0, 0, 1, ""},
      {"s.c:g", "s.c", nullptr, "g", 0, -1, 0, 0, 0, 1, 1, ""},
      {"s.c:3:5.2", "s.c", nullptr, nullptr, 3, -1, 5, 0, 0, 1, 1, ""},
      {"C:\\src\\a.c:9", "C:\\src\\a.c", nullptr, nullptr, 9, -1, 0, 0, 0, 1, 1, ""},
      {"", nullptr, nullptr, nullptr, 0, -1, 0, 0, 0, 0, 0, ""},
      {"{x}", nullptr, nullptr, nullptr, 0, -1, 0, 0, 0, 0, 0, "{x}"},
  };
  // Two nulls match, but a null never matches a text, and strcmp is not reached with a null.
  auto eq = [](const char *a, const char *b) { return (!a && !b) || (a && b && strcmp(a, b) == 0); };
  for (auto &r : rows) {
    LocSpec s;
    const char *rest = parseloc(r.text, &s);
    EXPECT_TRUE(eq(s.file, r.file)) << r.text << " file " << (s.file ? s.file : "null");
    EXPECT_TRUE(eq(s.func, r.func)) << r.text << " func " << (s.func ? s.func : "null");
    EXPECT_TRUE(eq(s.symbol, r.symbol)) << r.text << " symbol " << (s.symbol ? s.symbol : "null");
    EXPECT_EQ(s.number, r.number) << r.text;
    EXPECT_EQ(s.col, r.col) << r.text;
    EXPECT_EQ(s.number2, r.number2) << r.text;
    EXPECT_EQ(s.addr, r.addr) << r.text;
    EXPECT_EQ(s.absolute, r.absolute) << r.text;
    EXPECT_EQ(s.colon, r.colon) << r.text;
    EXPECT_EQ(s.given, r.given) << r.text;
    EXPECT_STREQ(rest, r.rest) << r.text;
  }
  LocSpec s;
  parseloc("s.c:4", &s);
  EXPECT_TRUE(locisline(&s));
  parseloc("42", &s);
  EXPECT_EQ(locisnumber(&s), 1);
  EXPECT_FALSE(locissymbol(&s));
}

// Looks up the hand-built records both ways, line to address and address to line, without entering
// a function.
TEST_F(FrameTest, LinesAndAddresses) {
  EXPECT_EQ(lineaddr("s.c", 3, 2), 0x1008u);
  EXPECT_EQ(lineaddr("s.c", 4, -1), 0x1010u);
  EXPECT_EQ(lineaddr(nullptr, 13, 0), 0x1048u);
  boxes.clear();
  // Address 0 stands for a line that was not found, together with a message.
  EXPECT_EQ(lineaddr("s.c", 99, -1), 0u);
  EXPECT_EQ(boxes, "Error: source line not found|");
  EXPECT_EQ(findlineat(0x1008)->line1, 3);
  // An address needs a record exactly there: 0x100C lies between the records at 0x1008 and 0x1010.
  EXPECT_EQ(findlineat(0x100C), nullptr);
  char text[64] = "x";
  EXPECT_STREQ(locwin(text, 0x1008), "x [L3(2)]");
  strcpy(text, "y");
  // This record has no column, so the brackets hold just the line.
  EXPECT_STREQ(locwin(text, 0x1048), "y [L13]");
  EXPECT_EQ(infuncaddr(0x100C), 1);
  EXPECT_EQ(infuncaddr(0x1080), 1);   // the end record's own address
  EXPECT_EQ(infuncaddr(0x2000), 0);
  EXPECT_EQ(coreofaddr(0x5000), 0);
  // Until here one core answered for every address asked. Now the core with the nearer pc is
  // expected: 0x4000 is 0x1000 from core 1 and 0x3000 from core 0, and for 0x2000 it is the
  // reverse.
  tgtstate.corefeat = 0xFFFFFFEF;
  setreg(REG_PC, 0x1000);
  setreg(REG_CORE1 + REG_PC, 0x5000);
  EXPECT_EQ(coreofaddr(0x4000), 1);
  EXPECT_EQ(coreofaddr(0x2000), 0);
}

// Moves change curframe and leave callstack alone: u goes to the older frame, d to the newer, t to
// the oldest, b to the newest. A move that finds no frame returns 0.
TEST_F(FrameTest, FrameMovesAndListing) {
  callenter(0, rec(0x1000, DK_START), 0);
  setreg(2, 0x7000);
  callenter(0, rec(0x1040, DK_START), 0);
  CallFrame *f = dbgmodel.callstack[0], *m = f->next;
  EXPECT_EQ(framemove('u', nullptr), 1);
  EXPECT_EQ(dbgmodel.curframe[0], m);
  EXPECT_EQ(framemove('u', nullptr), 0);   // no older frame
  EXPECT_EQ(framemove('d', nullptr), 1);
  EXPECT_EQ(dbgmodel.curframe[0], f);
  EXPECT_EQ(framemove('t', nullptr), 1);
  EXPECT_EQ(dbgmodel.curframe[0], m);
  EXPECT_EQ(framemove('b', nullptr), 1);
  LocSpec s;
  parseloc("main()", &s);
  // With a location given, the move looks for a frame that matches it, here main's by function
  // name.
  EXPECT_EQ(framemove('u', &s), 1);
  EXPECT_EQ(dbgmodel.curframe[0], m);
  parseloc("loc", &s);
  EXPECT_EQ(framemove('d', &s), 0);   // f's prologue has not run: its local is hidden
  // Marks f, the top of the stack, although main is the current frame. That brings loc into view
  // for the same search.
  markframe(0x6F00, 0);
  EXPECT_EQ(framemove('d', &s), 1);
  out.clear();
  framemove('b', nullptr);
  framevars("");
  EXPECT_EQ(out, "| f():12|\n| main():1|\n");
  // The listing walks through both frames but must leave the current one where it was.
  EXPECT_EQ(dbgmodel.curframe[0], f);
  EXPECT_EQ(framemove('x', nullptr), 0);
  // The usage line is 36 characters long, its newline included.
  EXPECT_EQ(out.substr(out.size() - 36), "usage: i[udtb] (Up Down Top Bottom)\n");
}

// Each reader moves the cursor past what it took and returns a text that the caller frees.
TEST_F(ModelTest, CommandTexts) {
  const char *text = "print x; {a; {b}} rest", *c = text;
  char *t = getcmdtext(&c);
  EXPECT_STREQ(t, "print x");
  free(t);
  // Nested braces are counted here, so the block runs to the brace that matches the first one.
  t = getcmdblock(&c);
  EXPECT_STREQ(t, "{a; {b}}");
  free(t);
  EXPECT_STREQ(c, " rest");
  c = "{a; {b}} rest";
  t = getcmdtext(&c);   // no nesting: the first '}' closes
  EXPECT_STREQ(t, "{a; {b}");
  free(t);
  c = "{a; b";
  t = getcmdblock(&c);
  EXPECT_STREQ(t, "{a; b}");
  EXPECT_EQ(boxes, "Error: '}' missing, assumed at end of line\n|");
  free(t);
  // A semicolon inside braces does not end the command; one outside does, and so does a closing
  // brace without an opening one.
  EXPECT_STREQ(cmdend("a {b; c}; d"), "; d");
  EXPECT_STREQ(cmdend("a } b"), "} b");
}

}  // namespace

namespace {

// A program with hand-written debug tables, assembled and linked by the tool
// chain: frames follow the run as it enters and leaves its functions.
TEST_F(ModelTest, FramesFollowARunOfALinkedProgram) {
  // Five instructions will run: li r1, bl, li r3, blr and nop. Setting r1 to 0x7000 before the
  // call fixes where f's frame lies.
  std::string src =
      "\tswitch .text\n_main:\n"
      "\t.dstart \"t.s~main:1-9\"\n\t.dentry \"t.s~main:-16.0.0.0\"\n\tli r1,0x7000\n"
      "\t.dline \"t.s:3\"\n\tbl _f\n\t.dline \"t.s:4\"\n\tnop\n\t.dendfn \"t.s~main:9\"\n"
      "_f:\n\t.dstart \"t.s~f:10-14\"\n\t.dentry \"t.s~f:-32.8.0.0\"\n\t.dline \"t.s:11\"\n\tli r3,5\n"
      "\t.dline \"t.s:12\"\n\tblr\n\t.dendfn \"t.s~f:14\"\n\txdef _main\n"
      "\tswitch .debug\n\tdc.l 0\nLfile:\n\t.dfile \"t.s\"\n\tdc.l Lfname,Lmain\n"
      "Lfname:\tdc.b \"t.s\",0,$8c\nLmname:\tdc.b \"main\",0,6\nLffname: dc.b \"f\",0,6\nLnname:\tdc.b \"n\",0,2\n"
      "Lmain:\tdc.l Lf,Lfile,Lmname,1,9,$18000080,0,0\n"
      "Lf:\tdc.l Lscope,Lfile,Lffname,10,14,$18000080,0,Lfvars\n"
      "Lscope:\tdc.l 0,Lfile,0,1,14,0,0,0\n"
      "Lfvars:\tdc.l Lnname,8,$18000000,0\n\tdc.l 0,0,0,0\n";
  testkit::writefile(temp.file("t.s"), src);
  std::string cd = "cd " + testkit::quote(temp.path()) + " && ";
  auto r = testkit::run(cd + testkit::bindir() + "/tappc t.s && " + testkit::bindir() +
                        "/tlppc -o t.lnk -b .text=0x1000 t.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(loadprog(temp.file("t.lnk").c_str(), 0, 0), 1) << boxes;
  ASSERT_EQ(loaddebuginfo(), 1) << boxes;
  FunctionRecord *cur = nullptr;
  // The same linking of records to functions as in FrameTest::SetUp, which this ModelTest case
  // does not run.
  for (LineRecord *l = dbgmodel.linelist; l; l = l->next) {
    if (l->kind == DK_START) cur = findfunc(l->fname, l->text);
    l->func = cur;
  }
  // Code below the boundary is decoded as Book E, and the program is linked at 0x1000.
  tgtstate.vlebound = 0x10000;
  setpc(0x1000);
  std::string trace;
  for (int i = 0; i < 5; i++) {
    uint32_t pc = getpc();
    // A function is entered before its first instruction runs, while r1 still has the caller's
    // value.
    for (LineRecord *l = dbgmodel.linelist; l; l = l->next)
      if (l->addr == pc && l->kind == DK_START) callenter(0, l, 0);
    // Read before decode, which executes the instruction and moves the pc away from it.
    bool ret = getlong(pc) == 0x4E800020;   // blr
    decode(pc, DEC_EXEC, nullptr);
    if (ret) {
      // Inside f: its parameter lies 8 above the frame pointer (sp + 32 - 8).
      LocSpec where;
      CallFrame *at;
      parseloc("n", &where);
      VarRecord *n = findscopevar(&where, &at);
      // f's frame pointer is 0x7000 + 32 - 8 = 0x7018, and n at 8 above it gives 0x7020. The frame
      // must still be on the stack, so callexit comes after.
      EXPECT_TRUE(n && at && varaddr(n, at) == 0x7020) << (n ? varaddr(n, at) : 0);
      callexit(0);
    }
    for (CallFrame *c = dbgmodel.callstack[0]; c; c = c->next) trace += std::string(c->func->name) + " ";
    trace += "|";
  }
  // The trace is taken after each instruction, newest frame first. The bl still shows main alone,
  // because f is entered on its own first instruction, and blr has already popped it.
  EXPECT_EQ(trace, "main |main |f main |main |main |");
  EXPECT_EQ(getreg(4), 5u);
}

}  // namespace

namespace {

// The file has six lines, the first ending in CR LF, so records can fall inside it or past its
// end.
TEST_F(FrameTest, SourceLinesOfLineRecords) {
  testkit::writefile(temp.file("s.c"), "int g;\r\nint main() {\n  int m;\n  m = 1;\n  m++;\n  f(m);\n");
  std::string cwd = std::filesystem::current_path();
  // The records name the file just s.c, so it is found from the current directory, which is put
  // back before the last case.
  std::filesystem::current_path(temp.path());
  out.clear();
  // The result is the number of lines printed.
  EXPECT_EQ(srcline(rec(0x1010, DK_LINE)), 3);   // lines 4 to 6
  EXPECT_EQ(out, "\ns.c:4 |   m = 1;\ns.c:5 |   m++;\ns.c:6 |   f(m);\n");
  out.clear();
  EXPECT_EQ(srcline(rec(0x1008, DK_LINE)), 1);   // an earlier line reopens the file
  EXPECT_EQ(out, "\ns.c:3 |   int m;\n");
  out.clear();
  // When no line can be shown, the file name and line number are printed in its place.
  EXPECT_EQ(srcline(rec(0x1048, DK_LINE)), 0);   // line 13: the file ends first
  EXPECT_EQ(out, "\n                  s.c L13\n");
  std::filesystem::current_path(cwd);
  out.clear();
  std::filesystem::remove(temp.file("s.c"));
  EXPECT_EQ(srcline(rec(0x1010, DK_LINE)), 0);
  EXPECT_EQ(out, "\n s.c L4\n");
}

}  // namespace
