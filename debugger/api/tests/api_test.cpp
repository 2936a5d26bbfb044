// The exported queries of the program model and of the target, called as an
// extension calls them, on a program of two C files compiled with debug
// information by the tool chain, linked and loaded by the load command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/messages.h"
#include "command/runloop.h"
#include "command/runstate.h"
#include "enginetest.h"
#include "model/callbacks.h"
#include "app/exthost.h"
#include "frame/frame.h"
#include "api/contract/tevapi.h"
#include "model/callstack.h"
#include "model/hooks.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "model/program.h"
#include "progbuild.h"
#include "testkit.h"

using namespace testkit;

namespace {

const char *const kFileA =
    "enum color { RED, GREEN = 5, BLUE };\n"
    "enum color paint = GREEN;\n"
    "enum color wrong;\n"
    "int counter = 3;\n"
    "static int hidden = 9;\n"
    "int twice(int v) { return v * 2 + hidden; }\n"
    "int main(void) { counter = twice(counter); return counter; }\n";

const char *const kFileB =
    "int total;\n"
    "static int secret = 4;\n"
    "short half;\n"
    "int add3(int a, int b, int c) { return a + b + c + secret; }\n"
    "void noargs(void) { total++; }\n";

// A name list as "a|b|c", or "null".
std::string names(char *list) {
  if (!list) return "null";
  std::string s;
  for (const char *p = list; *p; p += strlen(p) + 1) s += std::string(s.empty() ? "" : "|") + p;
  free(list);
  return s;
}

std::string text(char *owned) {
  if (!owned) return "null";
  std::string s = owned;
  free(owned);
  return s;
}

struct ApiTest : EngineTest {
  std::string cwd;
  void SetUp() override {
    EngineTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    cmdstate.quietmode = 1;
  }
  void TearDown() override {
    freeprog();
    freedebug(1);
    // The loaded file's name outlives the program; the next test starts without one.
    free(loadstate.execname);
    loadstate.execname = nullptr;
    std::filesystem::current_path(cwd);
    EngineTest::TearDown();
  }
  // a.c and b.c through the driver with debug information, linked, loaded.
  void load() {
    writefile(temp.file("a.c"), kFileA);
    writefile(temp.file("b.c"), kFileB);
    RunResult r = run("cd " + quote(temp.path()) + " && " + quote(bindir() + "/tqppc") + " +debug a.c b.c && " +
                      quote(bindir() + "/tlppc") +
                      " -o p.out -b .text=0x1000 -b .data=0x2000 -b .sconst=0x3000 a.o b.o");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    docmd("load p.out", 1);
    ASSERT_TRUE(dbgmodel.filechain) << out << boxes;
  }
};

TEST_F(ApiTest, FilesFunctionsAndTheirTexts) {
  load();
  EXPECT_EQ(names(GetFileList()), "a.c|b.c");
  // Functions of both files in chain order; never a file scope.
  EXPECT_EQ(names(GetFunctionList(nullptr)), "twice|main|add3|noargs");
  EXPECT_EQ(names(GetFunctionList("b.c")), "add3|noargs");
  EXPECT_EQ(names(GetFunctionList("c.c")), "null");

  EXPECT_EQ(GetFileChain()->name, std::string("a.c"));
  EXPECT_EQ(GetFileInfo("b.c"), GetFileChain()->next);
  EXPECT_EQ(GetFileInfo("A.C"), nullptr);   // names compare exactly
  ASSERT_NE(GetFunctionInfo("add3", nullptr), nullptr);
  EXPECT_EQ(GetFunctionInfo("add3", nullptr)->file, GetFileInfo("b.c"));
  EXPECT_EQ(GetFunctionInfo("add3", "a.c"), nullptr);

  EXPECT_EQ(text(GetFunctionArgs(nullptr, "add3")), GetFunctionInfo("add3", nullptr)->params);
  EXPECT_EQ(text(GetFunctionArgs(nullptr, "add3")).size(), 7u);
  EXPECT_EQ(text(GetFunctionArgs("b.c", "noargs")), "");   // empty, not null
  EXPECT_EQ(text(GetFunctionArgs(nullptr, "none")), "null");
  EXPECT_NE(text(GetFunctionDescription("b.c", "add3")).find("int"), std::string::npos);
  EXPECT_EQ(text(GetFunctionDescription(nullptr, "none")), "null");

  uint32_t first = 0, last = 0, start = 0, end = 0;
  ASSERT_EQ(GetFileLineRange("a.c", &first, &last), 1);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, 7u);
  ASSERT_EQ(GetFunctionLineRange("add3", nullptr, &first, &last), 1);
  EXPECT_EQ(first, 4u);
  ASSERT_EQ(GetFunctionStartAddress("add3", "b.c", &start), 1);
  EXPECT_EQ(start, GetFunctionInfo("add3", nullptr)->start->addr);
  ASSERT_EQ(GetFunctionAddressRange("twice", nullptr, &start, &end), 1);
  EXPECT_EQ(start, 0x1000u);
  EXPECT_GT(end, start);
  EXPECT_LE(end, GetFunctionInfo("main", nullptr)->start->addr);
  uint32_t addr = 0;
  ASSERT_EQ(GetLineAddress("a.c", 7, &addr), 1);
  EXPECT_EQ(addr, GetFunctionInfo("main", nullptr)->start->addr);
  EXPECT_EQ(GetLineAddress("a.c", 3, &addr), 0);

  // The line records around main's start.
  LineRecord *s = GetDebugSymbol(addr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->addr, addr);
  EXPECT_EQ(GetStartDebugSymbol(s)->kind, 0x20);
  EXPECT_EQ(GetDebugList(), dbgmodel.linelist);

  EXPECT_NE(std::string(GetTargetFileName()).find("p.out"), std::string::npos);
  EXPECT_STREQ(GetExecName(), GetTargetFileName());
  LocSpec loc{};
  EXPECT_STREQ(AnalyzeString("b.c:4 rest", &loc), " rest");
  EXPECT_STREQ(loc.file, "b.c");
  EXPECT_EQ(loc.number, 4u);
}

TEST_F(ApiTest, VariablesSectionsAndEnumerations) {
  load();
  EXPECT_EQ(names(GetVarList(nullptr)), names(GetVarList("a.c")) + "|" + names(GetVarList("b.c")));
  EXPECT_EQ(names(GetSizedVarList(nullptr, 2)), "half");
  std::string bvars = names(GetFileVariables("b.c"));
  EXPECT_NE(bvars.find("secret"), std::string::npos);
  EXPECT_EQ(names(GetVarList("b.c")).find("secret"), std::string::npos);
  EXPECT_EQ(names(GetFileVariables(nullptr)), "null");

  // Nothing of the file's variables changes (no class is rewritten).
  FunctionRecord *scope = GetFunctionInfo("add3", nullptr)->next->next;
  ASSERT_EQ(scope->next, nullptr);
  std::vector<char> before((char *)scope->vars, (char *)scope->varsend);
  free(GetFileVariables("b.c"));
  EXPECT_EQ(std::vector<char>((char *)scope->vars, (char *)scope->varsend), before);

  // A static variable needs its file.
  uint32_t addr = 0;
  EXPECT_EQ(GetVarAddress("secret", nullptr, &addr), 0);
  ASSERT_EQ(GetVarAddress("secret", "b.c", &addr), 1);
  EXPECT_EQ(ReadLong(addr), 4u);
  VarInfo info{};
  ASSERT_EQ(GetVarInformation("half", nullptr, &info), 1);
  EXPECT_EQ(info.size, 2u);
  EXPECT_EQ(info.type, 16u);
  EXPECT_EQ(GetVarInformation("half", nullptr, nullptr), 0);
  VarRecord *total = GetGlobalVariable("total", nullptr);
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(GetVariableSize(total), 4u);
  EXPECT_NE(std::string(GetVariableDescription(total)).find("total"), std::string::npos);
  EXPECT_EQ(GetGlobalVariable("hidden", "b.c"), nullptr);
  EXPECT_NE(GetGlobalVariable("hidden", nullptr), nullptr);

  char buf[64] = "untouched";
  ASSERT_EQ(GetEnumValue("paint", nullptr, buf), 1);
  EXPECT_STREQ(buf, "GREEN");
  ASSERT_EQ(GetVarAddress("wrong", nullptr, &addr), 1);
  WriteByte(addr, 7);
  ASSERT_EQ(GetEnumValue("wrong", "a.c", buf), 1);
  EXPECT_STREQ(buf, TEV_ENUMOUTOFBOUNDS);
  EXPECT_EQ(strlen(buf) + 1, (size_t)TEV_ENUMTEXTMIN);
  strcpy(buf, "untouched");
  EXPECT_EQ(GetEnumValue("counter", nullptr, buf), 0);   // not an enumeration
  EXPECT_EQ(GetEnumValue("paint", nullptr, nullptr), 0);
  EXPECT_STREQ(buf, "untouched");

  // .text, .data, .bss and .sconst: a capacity of 2 fills two.
  ASSERT_EQ(GetSectionCount(), 4);
  SectionInfo sections[3];
  memset(sections, 0x5A, sizeof sections);
  EXPECT_EQ(GetSectionInfo(sections, 2), 2);
  EXPECT_STREQ(sections[0].name, ".text");
  EXPECT_EQ(sections[0].start, 0x1000u);
  EXPECT_EQ(sections[1].start, 0x2000u);
  EXPECT_EQ(sections[1].flags, 0);
  EXPECT_EQ(sections[2].start, 0x5A5A5A5Au);
}

// Without a program every list is empty and every search misses; null names
// and outputs answer the miss.
TEST_F(ApiTest, MissesAndNullArguments) {
  EXPECT_EQ(GetFileList(), nullptr);
  EXPECT_EQ(GetFunctionList(nullptr), nullptr);
  EXPECT_EQ(GetVarList(nullptr), nullptr);
  EXPECT_EQ(GetSectionCount(), 0);
  EXPECT_STREQ(GetTargetFileName(), "");
  load();
  uint32_t a = 0, b = 0;
  EXPECT_EQ(GetFileInfo(nullptr), nullptr);
  EXPECT_EQ(GetFunctionInfo(nullptr, nullptr), nullptr);
  EXPECT_EQ(GetGlobalVariable(nullptr, nullptr), nullptr);
  EXPECT_EQ(GetFileLineRange("a.c", nullptr, &b), 0);
  EXPECT_EQ(GetFunctionStartAddress("main", nullptr, nullptr), 0);
  EXPECT_EQ(GetVarAddress(nullptr, nullptr, &a), 0);
  EXPECT_EQ(GetLineAddress(nullptr, 1, &a), 0);
  EXPECT_EQ(GetLabelAddress("main", nullptr, nullptr, &a), 0);
  EXPECT_EQ(GetSectionInfo(nullptr, 2), 0);
  EXPECT_EQ(GetVariableDescription(nullptr), nullptr);
  EXPECT_EQ(GetVariableSize(nullptr), 0u);
  EXPECT_EQ(AnalyzeString(nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLineDebugSymbol(nullptr), nullptr);
  EXPECT_EQ(GetSourceSelection(nullptr, nullptr, nullptr), 0);
  // Without a selection the caller's outputs keep what they held.
  const char *file = "kept", *word = "kept";
  EXPECT_EQ(GetSourceSelection(nullptr, &file, &word), 0);
  EXPECT_STREQ(file, "kept");
  EXPECT_STREQ(word, "kept");
  EXPECT_EQ(boxes, "");
}

TEST_F(ApiTest, TargetMemoryAndRegisters) {
  WriteLong(0x2000, 0x11223344);
  EXPECT_EQ(ReadByte(0x2000), 0x11);
  EXPECT_EQ(ReadWord(0x2002), 0x3344);
  const uint8_t bytes[3] = {1, 2, 3};
  WriteMemory(bytes, 0x2001, 3);   // the buffer comes first in both
  uint8_t back[4] = {};
  ReadMemory(back, 0x2000, 4);
  EXPECT_EQ(memcmp(back, "\x11\x01\x02\x03", 4), 0);
  ReadMemory(nullptr, 0x2000, 4);
  WriteMemory(nullptr, 0x2000, 4);

  WriteRegister(4, 0x1234);   // r3
  WritePC(0x1000);
  uint32_t block[TEV_NREGS];
  ASSERT_EQ(GetRegistersBlockSize(), (int)sizeof block);
  SaveRegisters(block);
  EXPECT_EQ(ReadSavedPC(block), ReadPC());
  WriteRegister(4, 0);
  WritePC(0x2000);
  RestoreRegisters(block);
  EXPECT_EQ(ReadRegister(4), 0x1234u);
  EXPECT_EQ(ReadNamedRegister("r3"), 0x1234u);
  EXPECT_EQ(ReadPC(), 0x1000u);
  WriteNamedRegister("lr", 0x44);
  EXPECT_EQ(ReadRegister(33), 0x44u);

  // Saved words by number and name; anything outside 1..37 reads nothing.
  EXPECT_EQ(ReadSavedRegister(block, 4), 0x1234u);
  EXPECT_EQ(ReadSavedNamedRegister(block, "pc"), 0x1000u);
  for (int num : {0, 38, 4 | 0x80, -1}) EXPECT_EQ(ReadSavedRegister(block, num), 0u) << num;
  EXPECT_EQ(ReadSavedNamedRegister(block, "PC"), 0u);
  EXPECT_EQ(ReadSavedRegister(nullptr, 4), 0u);

  EXPECT_EQ(GetRegisterCode("pc"), 37);
  EXPECT_EQ(GetRegisterCode("PC"), 0);
  EXPECT_EQ(GetRegisterCode(nullptr), 0);
  EXPECT_EQ(GetRegisterSize(5), 4);
  EXPECT_EQ(GetNamedRegisterSize("ctr"), 4);
  std::string regs = names(GetRegisterList());
  EXPECT_EQ(regs,
            "r0|r1|r2|r3|r4|r5|r6|r7|r8|r9|r10|r11|r12|r13|r14|r15|r16|r17|r18|r19|r20|r21|r22|r23|r24|r25|"
            "r26|r27|r28|r29|r30|r31|lr|ctr|cr|xer|pc");
  EXPECT_EQ(boxes, "");
}

TEST_F(ApiTest, TargetFactsInterruptsAndDisassembly) {
  EXPECT_STREQ(GetTargetProcessor(), "PPC");
  EXPECT_EQ(GetExecutionType(), 1);
  EXPECT_EQ(GetTargetAddressSize(), 8);
  EXPECT_EQ(GetTargetIntSize(), 4);
  EXPECT_EQ(GetRegistersBlockSize(), 148);

  // A 16-bit VLE instruction (no Book E bound: all code is VLE).
  WriteWord(0x3000, 0x4400);
  char buf[TEV_DISASMSIZE];
  EXPECT_EQ(Disassemble(0x3000, buf), 2);
  EXPECT_NE(buf[0], 0);
  EXPECT_EQ(Disassemble(0x3000, nullptr), 0);

  uint32_t mask[4] = {0, 0x10, 0, 0};
  EXPECT_EQ(FirstPendingInterrupt(mask), 37);
  ClearPendingInterrupt(37, mask);
  EXPECT_EQ(FirstPendingInterrupt(mask), 0);
  EXPECT_EQ(FirstPendingInterrupt(nullptr), 0);
  uint32_t pending[4] = {};
  tgtstate.pendints = pending;
  RaiseInterrupt(0xFFFC);
  tgtstate.pendints = nullptr;
  EXPECT_EQ(FirstPendingInterrupt(pending), 2);

  EXPECT_EQ(SetChronology(1), 1);
  EXPECT_EQ(trackstate.chronoon, 1);
  SetChronology(0);
  ASSERT_NE(tgtstate.time, nullptr);
  *tgtstate.time = 1234;
  EXPECT_EQ(GetCycleCount(), 1234u);
}

TEST_F(ApiTest, IdsPositionsAndStubs) {
  EXPECT_EQ(AllocateMenuIDs(20), 30000);
  EXPECT_EQ(AllocateMenuIDs(5), 30020);
  EXPECT_EQ(AllocateMenuIDs(0), 30025);
  EXPECT_EQ(AllocateMessageIDs(2), 1124);
  EXPECT_EQ(AllocateMessageIDs(1), 1126);
  EXPECT_EQ(GetMenuInsertPos(), 9);
  EXPECT_EQ(GetMenuInsertPos(), 10);
  EXPECT_EQ(GetWindowsMenuPosition(), 7);
  EXPECT_EQ(GetShowMenuPosition(), 6);
  EXPECT_STREQ(GetINIFileName(), "DUZUZAD.INI");
  EXPECT_EQ(SetStopFlag(1), 1);
  EXPECT_EQ(GetStopFlag(), 1);
  SetStopFlag(0);
  EXPECT_EQ(IsTargetRunning(), 0);

  // A stub says so, as an error, and answers the miss.
  // Ids stay within the 16 bits of WM_COMMAND, message numbers below the
  // registered ones; a request past the end reserves nothing.
  extstate.nextmenuid = 65530;
  EXPECT_EQ(AllocateMenuIDs(7), 0);
  EXPECT_EQ(AllocateMenuIDs(6), 65530);
  EXPECT_EQ(AllocateMenuIDs(1), 0);
  extstate.nextmsgid = 0xBFFE;
  EXPECT_EQ(AllocateMessageIDs(3), 0);
  EXPECT_EQ(AllocateMessageIDs(2), 0xBFFE);
  EXPECT_EQ(AllocateMessageIDs(-1), 0);

  // A missing interrupt file answers null (its box is the platform's own).
  EXPECT_EQ(LoadInterrupts("x"), nullptr);
  // Without a status bar the status texts go nowhere.
  EXPECT_EQ(LeftStatus("x"), 0);
  EXPECT_EQ(boxes, "");
}

// Commands of an extension with their output and errors captured.
TEST_F(ApiTest, ExecTevCommandCapturesOutputAndErrors) {
  load();
  cmdstate.quietmode = 0;
  out.clear();
  char buf[64];
  EXPECT_EQ(ExecTevCommand("x 1+2", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "    1+2 = 3\n");
  EXPECT_EQ(out, "");

  // A failure: its text, no box, textresults as it was; inside a command
  // file too, where errors are otherwise lines of the output.
  for (int incmdfile : {0, 1}) {
    cmdstate.incmdfile = incmdfile;
    outstate.textresults = 0;
    EXPECT_EQ(ExecTevCommand("nosuch 1", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "unknown command: nosuch 1\n");
    EXPECT_EQ(outstate.textresults, 0);
    EXPECT_EQ(boxes, "");
    EXPECT_EQ(out, "");
  }
  cmdstate.incmdfile = 0;
  // Cut to the buffer; a buffer of one byte gets the empty text.
  char small[9];
  EXPECT_EQ(ExecTevCommand("x 1+2", small, sizeof small), 1);
  EXPECT_STREQ(small, "    1+2 ");
  char one[1] = {'z'};
  EXPECT_EQ(ExecTevCommand("x 1+2", one, 1), 1);
  EXPECT_EQ(one[0], 0);
  // Without a buffer the output and the error box are the usual ones.
  EXPECT_EQ(ExecTevCommand("x 2*3", nullptr, 0), 1);
  EXPECT_EQ(out, "    2*3 = 6\n");
  EXPECT_EQ(ExecTevCommand("nosuch", nullptr, 0), 1);
  EXPECT_EQ(boxes, "Error: unknown command: nosuch\n|");
}

// Output longer than a capture holds is said to be cut, not passed off as
// the whole; what fits is given as before.
TEST_F(ApiTest, ExecTevCommandSaysOutputWasCut) {
  load();
  std::vector<char> big(1 << 20);
  EXPECT_EQ(ExecTevCommand("dump 0x2000, 0x100", big.data(), (int)big.size()), 1);
  EXPECT_GT(strlen(big.data()), 500u);
  // About 70 characters a line of 16 bytes: far beyond 20 KB.
  EXPECT_EQ(ExecTevCommand("dump 0x2000, 0x8000", big.data(), (int)big.size()), 0);
  EXPECT_EQ(std::string(big.data()).rfind("output cut: ", 0), 0u) << big.data();
  // The next command starts afresh.
  char buf[64];
  EXPECT_EQ(ExecTevCommand("x 1+2", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "    1+2 = 3\n");
  // A negative size runs nothing.
  EXPECT_EQ(ExecTevCommand("x .neg = 5", buf, -1), 0);
  EXPECT_EQ(ExecTevCommand("x .neg", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "    .neg = 0\n");
  EXPECT_EQ(boxes, "");
}

// A memory hook that runs a command that would run the target: refused with
// its error, and the run that called the hook goes on to its end.
int hookresult = -1, hookcalls;
char hooktext[128];
void runninghook(uint32_t, int, int, uintptr_t) {
  if (hookcalls++ == 0) hookresult = ExecTevCommand("istep 3", hooktext, sizeof hooktext);
}

TEST_F(ApiTest, HookMayNotRunTheTarget) {
  // 100,000 laps, each storing its number at 0x10000.
  RunResult r = asmlink(temp.path(), "laps.s",
            " xdef _main\n xdef __vle__\n_main: lis r4,1\n lis r5,1\n ori r5,r5,0x86a0\n mtctr r5\n li r6,0\n"
            "l: addi r6,r6,1\n stw r6,0(r4)\n bdnz l\n dc.l 0\n__vle__:\n",
            "-x", "laps.out", "-b .text=0x1000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  docmd("load laps.out", 1);
  void *hook = RegisterMemHook(0x10000, 4, HOOK_WRITE, 0, runninghook);
  ASSERT_NE(hook, nullptr);
  out.clear();
  docmd("go", 1);
  UnRegisterMemHook(hook);
  EXPECT_EQ(ReadLong(0x10000), 100000u);
  EXPECT_EQ(hookcalls, 100000);
  EXPECT_EQ(hookresult, 0);
  EXPECT_STREQ(hooktext, "target running: istep is not run from inside a callback or memory hook\n");
  EXPECT_NE(out.find("illegal instruction at 0x00001020"), std::string::npos) << out;
  // Outside a hook the same command runs.
  char buf[64];
  EXPECT_EQ(ExecTevCommand("reset", buf, sizeof buf), 1);
  EXPECT_EQ(ExecTevCommand("istep 3", buf, sizeof buf), 1);
  EXPECT_EQ(ReadPC(), 0x100cu);
  // A registration of no function registers nothing.
  EXPECT_EQ(RegisterMemHook(0x10000, 4, HOOK_WRITE, 0, nullptr), nullptr);
  EXPECT_EQ(RegisterCBFunction(nullptr), nullptr);
  EXPECT_EQ(boxes, "");
}

// An extension's command that runs a captured command itself: the outer
// capture goes on with the outer command's output and its own error.
char inner[64];
int innerresult;
int nestcall(const char *line) {
  putmsg("before\n", nullptr);
  innerresult = ExecTevCommand(strstr(line, "bad") ? "nosuch" : "x 4+4", inner, sizeof inner);
  putmsg("after\n", nullptr);
  if (strstr(line, "fail")) puterr("outer failed", nullptr);
  return 1;
}

TEST_F(ApiTest, ExecTevCommandNested) {
  load();
  cmdstate.quietmode = 0;
  ExtensionInfo info{};
  info.command = (char *)"nest";
  info.wordlen = 4;
  info.call = nestcall;
  LoadedExtension ext{};
  ext.info = &info;
  extlists.extloaded = &ext;
  char buf[64];
  EXPECT_EQ(ExecTevCommand("nest", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "before\nafter\n");
  EXPECT_EQ(innerresult, 1);
  EXPECT_STREQ(inner, "    4+4 = 8\n");
  EXPECT_EQ(ExecTevCommand("nest bad fail", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "outer failed");
  EXPECT_EQ(innerresult, 0);
  EXPECT_STREQ(inner, "unknown command: nosuch\n");
  EXPECT_EQ(ExecTevCommand("nest bad", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "before\nafter\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(boxes, "");
  // The lines joined the history.
  ASSERT_NE(ext.history, nullptr);
  EXPECT_STREQ(ext.history->line, "nest");
  extlists.extloaded = nullptr;
  for (HistoryEntry *h = ext.history; h;) {
    HistoryEntry *next = h->next;
    free(h->line);
    free(h);
    h = next;
  }
}

// Events by command, the event check, and the run exports that do nothing
// while the target runs.
TEST_F(ApiTest, EventsLoadsAndStepsWhileRunning) {
  load();
  int n = AddEventByCommand("break main");
  EXPECT_GT(n, 0);
  EXPECT_EQ(n, GetLastBkptNum());
  EXPECT_EQ(AddEventByCommand("x 1"), n);   // no event made: unchanged
  EXPECT_EQ(CheckEvent(), 0);
  char here[32];
  snprintf(here, sizeof here, "break @%#x", ReadPC());
  EXPECT_EQ(AddEventByCommand(here), n + 1);
  EXPECT_EQ(CheckEvent(), 1);   // an event at the PC

  LoadTargetFile(nullptr);
  EXPECT_NE(dbgmodel.filechain, nullptr);
  uint32_t pc = ReadPC();
  uint32_t cycles = GetCycleCount();
  out.clear();
  runstate.running = 1;
  StepCode(3);
  StepTargetCode(3);
  AnimateTargetCode();
  ExecTargetCode();
  StartTargetCode();
  runstate.running = 0;
  EXPECT_EQ(ReadPC(), pc);
  EXPECT_EQ(GetCycleCount(), cycles);
  EXPECT_EQ(out, "");
  NotifyBkptChanged();
  EXPECT_EQ(evstate.changed, 1);
}

}  // namespace
