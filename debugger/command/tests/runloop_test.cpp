// The run commands go, step and istep run by tev on a program made the real
// way: instruction steps, breakpoints and their actions, watchpoints that do
// not stop, and the end of a run at an unknown instruction.
#include <atomic>
#include <string_view>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

#include "progbuild.h"
#include "command/dispatch.h"
#include "command/events.h"
#include "command/runloop.h"
#include "command/runplan.h"
#include "command/runstate.h"
#include "enginetest.h"
#include "model/callbacks.h"
#include "frame/frame.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/target.h"
#include "formats/objfmt.h"
#include "sim/blockjit.h"
#include "views/viewsvc.h"
#include "testkit.h"

using namespace testkit;

namespace {

// Q: a loop of three passes adding 2 to r3 and storing it in total (0x2004),
// ending at the word 0 (0x101c). addi is line 9 (0x1010), stw line 10 (0x1014).
// The code below __vle__ is not VLE code.
const char *const kQ =
    " xdef _main\n"
    " xdef total\n"
    " xdef __vle__\n"
    "_main:\n"
    " li r3,0\n"
    " li r4,3\n"
    " mtctr r4\n"
    " li r5,0x2000\n"
    "loop: addi r3,r3,2\n"
    " stw r3,4(r5)\n"
    " bdnz loop\n"
    " dc.l 0\n"
    "__vle__:\n"
    ".dat: section .data\n"
    " dc.l 0\n"
    "total: dc.l 0\n";

// A program assembled and linked the real way in a folder of its own: NAME.s
// becomes NAME.out, .text at 0x1000 and .dat at 0x2000.
struct Built {
  TempDir dir;
  std::string name;
  Built(const char *name, const char *src, const char *debug) : name(name) {
    RunResult r = asmlink(dir.path(), this->name + ".s", src, debug, this->name + ".out",
                          "-b .text=0x1000 -b .dat=0x2000");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // What tev -c -v prints for the commands, its error output after.
  std::string tev(const std::string &cmds) {
    writefile(dir.file("t.cmd"), cmds);
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tev") + " -c -v -i t.cmd " + name + ".out");
    return r.out + r.err;
  }
};

struct Q : Built {
  explicit Q(const char *debug = "-xx") : Built("q", kQ, debug) {}
};

// The result and message lines of out, without the echoed commands.
std::string results(const std::string &out) {
  std::string kept;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (!line.empty() && (line[0] == ' ' || line[0] == '*' || line[0] == '#')) kept += line + "\n";
    at = end + 1;
  }
  return kept;
}

}  // namespace

TEST(RunCommands, InstructionSteps) {
  Q q;
  EXPECT_EQ(results(q.tev("istep\nistep 2\nx $r3\nx $r4\nx $pc\n")),
            "    $r3 = 0x0\n    $r4 = 0x3\n    $pc = 0x100c\n");
  // Without line records a step is one instruction.
  Q bare("");
  EXPECT_EQ(results(bare.tev("step\nx $pc\n")), "    $pc = 0x1004\n");
}

TEST(RunCommands, GoStopsAtBreakpointsAndUnknownWords) {
  Q q;
  const std::string bp = "***** breakpoint at absolute address: 0x1014    \n";
  const std::string ill = "***** illegal instruction at 0x0000101c\n";
  const std::string watch = "***** watchpoint: total (write) \n";
  const std::string takes =
      " takes a count of 1 or more or a place to run to (FUNCTION, FILE:LINE, FUNCTION():LINE, a label, @ADDRESS)\n";
  struct Case {
    const char *cmds;
    std::string want;
  } cases[] = {
      {"b @0x1014 {x $r3}\ngo\ngo\nx total\n", bp + "    $r3 = 0x2\n" + bp + "    $r3 = 0x4\n    total = 2\n"},
      {"go\nx $pc\n", ill + "    $pc = 0x101c\n"},
      // An action that runs on makes the breakpoint only run its action.
      {"b @0x1014 {go}\ngo\nx $r3\n", bp + bp + bp + ill + "    $r3 = 0x6\n"},
      // A watchpoint reports every write and never stops the run.
      {"dw /T:W total\ngo\n", watch + watch + watch + ill},
      // A source line target stops silently and its event is gone afterwards;
      // a count runs that many source lines.
      {"go q.s:10\nx $pc\nb\n", "    $pc = 0x1014\n#error: no breakpoint\n"},
      {"go 3\nx $pc\n", "    $pc = 0x100c\n"},
      // A label target is an internal label event.
      {"istep 4\ngo loop\nx $pc\nx $r3\nb\n", "    $pc = 0x1010\n    $r3 = 0x2\n#error: no breakpoint\n"},
      // A load from an action block would replace the program under the run.
      {"b @0x1014 {load q.out}\ngo\nx $pc\n", bp + "#error: target running: load q.out\n    $pc = 0x1014\n"},
      {"b @0x1014 {zero;reset}\ngo\n", bp + "#error: target running: zero\n#error: target running: reset\n"},
      // A target that is no count of 1 or more and no place is refused with
      // what the command takes; nothing runs.
      {"go nowhere\nstep -1\nstep 0\nistep -0x10\nx $pc\n",
       "#error: no function, line, label or variable named nowhere; go" + takes +
           "#error: not a count of 1 or more: -1; step" + takes + "#error: not a count of 1 or more: 0; step" + takes +
           "#error: not a count of 1 or more: -0x10; istep" + takes + "    $pc = 0x1000\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(results(q.tev(c.cmds)), c.want) << c.cmds;
}

// A read-modify-write walk with a stride over more data blocks than the
// simulator keeps recent (200 words 516 bytes apart, four passes), with a
// write watchpoint on a word in the middle of the span: each way the
// simulator runs (host code, threaded, one at a time) stops at that word's
// write in every pass with the value the pass wrote, as one at a time does.
TEST(RunCommands, AStridedWalkStopsAtItsWatchedWordEveryWay) {
  Built walk("walk",
             " xdef _main\n xdef __vle__\n_main:\n li r9,4\nouter: lis r7,2\n li r4,200\n mtctr r4\n"
             "loop: lwz r8,0(r7)\n addi r8,r8,1\n stw r8,0(r7)\n addi r7,r7,516\n bdnz loop\n"
             " addi r9,r9,-1\n cmpwi r9,0\n bne outer\n dc.l 0\n__vle__:\n",
             "");
  // The watched word: the 150th of the walk, 0x20000 + 150 * 516.
  std::string cmds = "db /T:W *(int *)0x32e58\n";
  for (int pass = 0; pass < 4; pass++) cmds += "go\nx $r8\nx $r9\nx $r7\n";
  cmds += "go\nx $pc\nx *(int *)0x32e58\nx *(int *)0x32e5c\n";
  writefile(walk.dir.file("t.cmd"), cmds);
  std::string seen[3];
  const char *const ways[] = {"single", "threaded", "host"};
  for (int w = 0; w < 3; w++) {
    RunResult r = run("cd " + quote(walk.dir.path()) + " && TQ_SIMWAY=" + ways[w] + " " + quote(bindir() + "/tev") +
                      " -c -v -i t.cmd walk.out");
    seen[w] = results(r.out + r.err);
  }
  // One at a time: a stop per pass at the word's write, r8 the pass's value.
  std::string want;
  for (int pass = 0; pass < 4; pass++) {
    char vals[128];
    snprintf(vals, sizeof vals, "    $r8 = 0x%x\n    $r9 = 0x%x\n    $r7 = 0x32e58\n", pass + 1, 4 - pass);
    want += vals;
  }
  std::string single = seen[0];
  // (The stop messages as one at a time words them, then the values.)
  std::string values;
  for (size_t at = 0; at < single.size();) {
    size_t end = single.find('\n', at);
    std::string line = single.substr(at, end - at + 1);
    if (line.rfind("    $r", 0) == 0 && values.size() < want.size()) values += line;
    at = end + 1;
  }
  EXPECT_EQ(values, want) << single;
  EXPECT_NE(single.find("    $pc = 0x1030\n    *(int *)0x32e58 = 4\n    *(int *)0x32e5c = 0\n"), std::string::npos)
      << single;
  for (int w = 1; w < 3; w++) EXPECT_EQ(seen[w], single) << ways[w];
}

// Without line records a go runs its instructions in stretches: it must stop
// where one by one it would, at event addresses, after data event hits, and
// go on from there.
TEST(RunCommands, GoWithoutLineRecordsStopsAlike) {
  Q bare("");
  const std::string bp14 = "***** breakpoint at absolute address: 0x1014    \n";
  const std::string bp18 = "***** breakpoint at absolute address: 0x1018    \n";
  const std::string ill = "***** illegal instruction at 0x0000101c\n";
  const std::string watch = "***** watchpoint: *(int *)0x2004 (write) \n";
  struct Case {
    const char *cmds;
    std::string want;
  } cases[] = {
      {"b @0x1014 {x $r3}\ngo\ngo\nx $pc\n", bp14 + "    $r3 = 0x2\n" + bp14 + "    $r3 = 0x4\n    $pc = 0x1014\n"},
      {"b @0x1014 {go}\ngo\nx $r3\n", bp14 + bp14 + bp14 + ill + "    $r3 = 0x6\n"},
      // Every write is seen, also inside a stretch; a watch on a word never
      // written stays silent.
      {"dw /T:W *(int *)0x2004\ngo\nx $pc\n", watch + watch + watch + ill + "    $pc = 0x101c\n"},
      {"dw /T:W *(int *)0x2000\nb @0x1018\ngo\nx $r3\ngo\nx $r3\n", bp18 + "    $r3 = 0x2\n" + bp18 + "    $r3 = 0x4\n"},
      {"go\nx $pc\nx $ctr\n", ill + "    $pc = 0x101c\n    $ctr = 0x0\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(results(bare.tev(c.cmds)), c.want) << c.cmds;
}

// A program that stores over an instruction it has already run: the next
// pass runs the word it wrote, with and without line records, and a
// breakpoint 16 KB away from the loop neither fires nor changes that. Also
// when the loop has run often enough to run as host code, storing beside
// itself every lap (its store address from a table) and over its own first
// instruction at the 60th, a load from another 4 KB after it each lap
// calling the host (so that the store finds no data block in place): 60
// laps add 1, the 40 after 100.
TEST(RunCommands, GoRunsCodeTheProgramWrote) {
  std::string table;
  for (int lap = 1; lap <= 100; lap++) table += lap == 60 ? " dc.l 0x101c\n" : " dc.l 0x103c\n";
  const struct {
    std::string src, want;
  } cases[] = {
      {" xdef _main\n xdef __vle__\n_main:\n li r3,0\n li r4,3\n mtctr r4\n li r6,0x1018\n"
       " lis r7,0x3863\n ori r7,r7,0x0064\n"   // addi r3,r3,100
       "patch: addi r3,r3,1\n stw r7,0(r6)\n bdnz patch\n dc.l 0\n__vle__:\n",
       "***** illegal instruction at 0x00001024\n    $r3 = 0xc9\n"},
      {" xdef _main\n xdef __vle__\n_main:\n li r3,0\n li r4,100\n mtctr r4\n"
       " lis r7,0x3863\n ori r7,r7,0x0064\n li r10,0x1040\n lis r11,1\n"
       "patch: addi r3,r3,1\n lwz r6,0(r10)\n addi r10,r10,4\n stw r7,0(r6)\n lwz r8,0(r11)\n"
       " addi r11,r11,0x1000\n bdnz patch\n dc.l 0\n dc.l 0\n" + table + "__vle__:\n",
       "***** illegal instruction at 0x00001038\n    $r3 = 0xfdc\n"},
  };
  for (const auto &c : cases)
    for (const char *debug : {"", "-xx"}) {
      Built b("smc", c.src.c_str(), debug);
      EXPECT_EQ(results(b.tev("b @0x5018\ngo\nx $r3\n")), c.want) << debug << c.src;
    }
}

TEST(RunCommands, CtrlCEndsAGo) {
  TempDir dir;
  // The command file says when it is about to go, so the signal is sent
  // during the run however busy the machine.
  writefile(dir.file("t.cmd"), "fopen /c:1 ready.txt\nfwrite /c:1 \"up\"; fclose 1\ngo\nx $pc\n");
  RunResult r = asmlink(dir.path(), "l.s", " xdef _main\n xdef __vle__\n_main: b _main\n__vle__:\n", "-x", "l.out",
                        "-b .text=0x1000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = run("cd " + quote(dir.path()) + "; " + quote(bindir() + "/tev") + " -c -v -i t.cmd l.out & pid=$!; i=0; "
              "until [ -s ready.txt ] || [ $i -ge 1200 ]; do sleep 0.05; i=$((i+1)); done; "
              "sleep 0.3; kill -INT $pid; wait $pid");
  // The run ends and no further command line runs.
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.out.find("$pc"), std::string::npos) << r.out;
}

namespace {

std::string calls;
uint32_t lastcycles;
bool cyclesrose = true;
// Consecutive per-step calls are written once.
void onstep(uint32_t cycles) {
  if (calls.size() < 5 || calls.compare(calls.size() - 5, 5, "step|") != 0) calls += "step|";
  if (cycles <= lastcycles) cyclesrose = false;
  lastcycles = cycles;
}
void onstatus(int running) { calls += "status " + std::to_string(running) + "|"; }
void onevent(int event) { calls += "event " + std::to_string(event) + "|"; }
void onupdate(int kind) { calls += "update " + std::to_string(kind) + "|"; }

struct RunTest : EngineTest {
  void TearDown() override {
    freeevents();
    freeprog();
    freedebug(1);
    EngineTest::TearDown();
  }
};

}  // namespace

TEST_F(RunTest, CallbacksOfAGoThatStopsAtABreakpoint) {
  Q q;
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(q.dir.path().c_str()), 0);
  cmdstate.quietmode = 1;
  cmdstate.incmdfile = 1;
  docmd("load q.out", 1);
  docmd("b @0x1014", 1);
  void *h[] = {RegisterCBFunction(onstep), RegisterStatusFunction(onstatus), RegisterEventFunction(onevent),
               RegisterUpdateFunction(onupdate)};
  calls.clear();
  lastcycles = 0;
  docmd("go", 1);
  EXPECT_EQ(calls, "status 1|step|event 1|status 0|update 4|");
  EXPECT_TRUE(cyclesrose);
  EXPECT_EQ(getpc(), 0x1014u);
  UnRegisterCBFunction(h[0]);
  UnRegisterStatusFunction(h[1]);
  UnRegisterEventFunction(h[2]);
  UnRegisterUpdateFunction(h[3]);
  ASSERT_EQ(chdir(cwd), 0);
}

namespace {

// Two functions from hand-written debug directives: main calls f twice and
// ends at the word 0 of line 5; f's exit record lies on its blr. The code
// below __vle__ is not VLE code.
const char *const kCalls =
    "\tswitch .text\n_main:\n"
    "\t.dstart \"t.s~main:1-9\"\n\t.dentry \"t.s~main:-16.0.0.0\"\n\tli r1,0x7000\n"
    "\t.dline \"t.s:3\"\n\tbl _f\n\t.dline \"t.s:4\"\n\tbl _f\n\t.dline \"t.s:5\"\n\tdc.l 0\n"
    "\t.dendfn \"t.s~main:9\"\n"
    "_f:\n\t.dstart \"t.s~f:10-14\"\n\t.dentry \"t.s~f:-32.8.0.0\"\n\t.dline \"t.s:11\"\n\tli r3,5\n"
    "\t.dline \"t.s:12\"\n\t.dquit \"t.s~f:12\"\n\tblr\n\t.dendfn \"t.s~f:14\"\n__vle__:\n\txdef _main\n\txdef __vle__\n"
    "\tswitch .debug\n\tdc.l 0\nLfile:\n\t.dfile \"t.s\"\n\tdc.l Lfname,Lmain\n"
    "Lfname:\tdc.b \"t.s\",0,$8c\nLmname:\tdc.b \"main\",0,6\nLffname: dc.b \"f\",0,6\nLnname:\tdc.b \"n\",0,2\n"
    "\t.dtable \"t.s~main\"\nLmain:\tdc.l Lf,Lfile,Lmname,1,9,$18000080,0,0\n"
    "\t.dtable \"t.s~f\"\nLf:\tdc.l Lscope,Lfile,Lffname,10,14,$18000080,0,Lfvars\n"
    "Lscope:\tdc.l 0,Lfile,0,1,14,0,0,0\n"
    "Lfvars:\tdc.l Lnname,8,$18000000,0\n\tdc.l 0,0,0,0\n";

// Loads a program built in dir into this process, as tev -c would.
struct Loaded {
  char cwd[4096];
  Loaded(const std::string &dir, const char *file) {
    EXPECT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(chdir(dir.c_str()), 0);
    cmdstate.quietmode = 1;
    cmdstate.incmdfile = 1;
    docmd((std::string("load ") + file).c_str(), 1);
  }
  ~Loaded() { EXPECT_EQ(chdir(cwd), 0); }
};


// "kind@addr:count" for the line and function start records.
std::string counts(void) {
  std::string s;
  char item[48];
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
    if (r->kind == DK_LINE || r->kind == DK_START) {
      snprintf(item, sizeof item, "%s%x:%u ", r->kind == DK_LINE ? "L" : "S", (unsigned)r->addr, (unsigned)r->count);
      s += item;
    }
  return s;
}

std::string views;
void onview(const char *what, const char *text) { views += std::string(what) + "[" + text + "]"; }

}  // namespace

// kCalls with f's locals table at 0x1011 of the .debug section: its record
// lies among the code's, right after f's start.
std::string tableafterstart(void) {
  std::string s = kCalls;
  const std::string ftable = "\t.dtable \"t.s~f\"\nLf:\tdc.l Lscope,Lfile,Lffname,10,14,$18000080,0,Lfvars\n";
  s.erase(s.find(ftable), ftable.size());
  s.insert(s.find("\tswitch .debug\n") + 15, "\tds.b 0x1011\n" + ftable);
  return s;
}

// After a run the execution counts of the line records and the call counts
// of the functions equal what was executed, and the frames are back to main;
// also where a locals table's record lies between two instructions.
TEST_F(RunTest, CountsOfARunEqualTheExecutions) {
  for (const std::string &src : {std::string(kCalls), tableafterstart()}) {
    SCOPED_TRACE(src == kCalls ? "kCalls" : "table after f's start");
    TearDown();
    SetUp();
    Built p("t", src.c_str(), "");
    Loaded l(p.dir.path(), "t.out");
    ASSERT_NE(dbgmodel.linelist, nullptr);
    docmd("go", 1);
    EXPECT_EQ(getpc(), 0x100cu);
    // main's start has no other record at 0x1000; f's gives line 11 the count.
    EXPECT_EQ(counts(), "S1000:1 L1004:1 L1008:1 L100c:0 S1010:2 L1010:2 L1014:2 ");
    FunctionRecord *f = nullptr, *m = nullptr;
    for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
      if (r->kind == DK_START) (r->addr == 0x1000 ? m : f) = r->func;
    ASSERT_TRUE(f && m);
    EXPECT_EQ(f->calls, 2u);
    EXPECT_EQ(m->calls, 1u);
    // Each call of f ran two instructions: li and blr.
    EXPECT_EQ(f->mincycles, f->maxcycles);
    EXPECT_GT(f->mincycles, 0u);
    ASSERT_NE(dbgmodel.callstack[0], nullptr);
    EXPECT_EQ(dbgmodel.callstack[0]->func, m);
    EXPECT_EQ(dbgmodel.callstack[0]->next, nullptr);
  }
}

// The cycles of a line of two instructions go to its record also where a
// locals table's record (its address in the .debug section) lies between
// them.
TEST_F(RunTest, LineCyclesPastATableRecord) {
  std::string two = kCalls;
  two.replace(two.find("\tli r3,5\n"), 9, "\tli r3,5\n\taddi r3,r3,1\n");
  std::string table = two;
  table.insert(table.find("\tswitch .debug\n") + 15, "\tds.b 0x1014\n\t.dtable \"t.s~g\"\n\tdc.l 0\n");
  uint32_t cycles[2] = {0, 0};
  for (int t = 0; t < 2; t++) {
    TearDown();
    SetUp();
    Built p("t", (t ? table : two).c_str(), "");
    Loaded l(p.dir.path(), "t.out");
    docmd("go", 1);
    for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
      if (r->kind == DK_LINE && r->addr == 0x1010) cycles[t] = r->cycles;
  }
  EXPECT_GT(cycles[0], 2u);
  EXPECT_EQ(cycles[1], cycles[0]);
}

// f's first line lies at its first instruction: a breakpoint there is
// reached once per call, so a step or finish from it moves on, and a count
// counts calls.
TEST(RunCommands, BreakpointAtAFirstInstructionFiresOncePerArrival) {
  Built p("t", kCalls, "");
  struct Case {
    const char *cmds, *out;
  } cases[] = {
      {"b f\ngo\nfinish\nx $pc\n",
       "***** breakpoint at absolute address: 0x1010    \n***** returned to main():4 at 0x00001008\n    $pc = 0x1008\n"},
      // The second call returns to 0x100c.
      {"b /c:2 f\ngo\nx $lr\n", "***** breakpoint at absolute address: 0x1010    \n    $lr = 0x100c\n"},
      {"b t.s:11\ngo\nfinish\nx $pc\n", "***** breakpoint t.s:11\n***** returned to main():4 at 0x00001008\n    $pc = 0x1008\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(p.tev(c.cmds), c.out) << c.cmds;
}

// The status bar and the run controls of a go and of counted steps.
TEST_F(RunTest, StatusTextsAndRefreshes) {
  Built p("t", kCalls, "");
  Loaded l(p.dir.path(), "t.out");
  viewprobe = onview;
  struct Case {
    const char *cmd, *want;
  } cases[] = {
      {"go", "controls[1]status[ Running ]status[Command]controls[0]update[]"},
      {"istep 2",
       "controls[1]status[ Stepping ]status[ Stepping: 1 out of 2 ]update[]status[ Stepping: 2 out of 2 ]"
       "status[Command]controls[0]update[]"},
      {"istep", "controls[1]status[ Stepping ]status[ Stepping: 1 out of 1 ]status[Command]controls[0]update[]"},
  };
  for (const Case &c : cases) {
    docmd("load t.out", 1);
    views.clear();
    docmd(c.cmd, 1);
    EXPECT_EQ(views, c.want) << c.cmd;
  }
  viewprobe = nullptr;
}

namespace {

int stepsbeforestop, stepsrun;
void (*stopper)(void);
void stopafter(uint32_t) {
  if (++stepsrun == stepsbeforestop) stopper();
}

}  // namespace

// Escape typed into a window and the Stop button end a go after the
// instruction that follows, an extension's stop after the current one, and
// the run's end says which of them did.
TEST_F(RunTest, StopsFromAWindowOrAnExtensionSayWhy) {
  TempDir dir;
  RunResult r = asmlink(dir.path(), "l.s", " xdef _main\n xdef __vle__\n_main: b _main\n__vle__:\n", "-x", "l.out",
                        "-b .text=0x1000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Loaded l(dir.path(), "l.out");
  harness::Reset();
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "RunWnd";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND w = CreateWindow("RunWnd", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                        nullptr);
  SetFocus(w);
  harness::Pump();
  static HWND target;
  target = w;
  struct Case {
    const char *how;
    void (*stop)(void);
    int steps;
    const char *said;
  } cases[] = {
      {"Escape", [] { harness::Char(27); }, 1001, "***** stopped by Escape at 0x00001000\n"},
      {"Stop button", [] { PostMessage(target, WM_COMMAND, 1, 0); }, 1001,
       "***** stopped by the Stop button at 0x00001000\n"},
      {"StopExecution", [] { StopExecution(); }, 1000, "***** stopped by an extension at 0x00001000\n"},
      {"SetStopFlag", [] { SetStopFlag(1); }, 1000, "***** stopped by an extension at 0x00001000\n"},
  };
  for (const Case &c : cases) {
    stepsbeforestop = 1000;
    stepsrun = 0;
    stopper = c.stop;
    out.clear();
    void *h = RegisterCBFunction(stopafter);
    docmd("go", 1);
    UnRegisterCBFunction(h);
    EXPECT_EQ(stepsrun, c.steps) << c.how;
    EXPECT_EQ(runstate.running, 0) << c.how;
    EXPECT_EQ(getpc(), 0x1000u) << c.how;
    EXPECT_EQ(out, c.said) << c.how;
  }
  // A stop asked for before a later run does not speak for it.
  out.clear();
  docmd("istep 3", 1);
  EXPECT_EQ(out.find("stopped"), std::string::npos) << out;
  DestroyWindow(w);
  harness::Reset();
}

namespace {

int (*viewspump)(void);
void (*viewsrefresh)(int, int);
int pumpsinrun, refreshes;
const char *clicked;   // the command a click sends while the run pumps

}  // namespace

// A command that the run's pump takes (a double click on a line number sends
// a break, which refreshes nothing by itself) leaves the run's own refresh:
// the breakpoint it set stops the run, and every view shows that stop.
TEST_F(RunTest, ABreakpointSetWhileTheRunPumpsRefreshesTheViewsAtItsStop) {
  TempDir dir;
  RunResult r = asmlink(dir.path(), "l.s", " xdef _main\n xdef __vle__\n_main: li r3,1\nloop: b loop\n__vle__:\n", "-x",
                        "l.out", "-b .text=0x1000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Loaded l(dir.path(), "l.out");
  viewspump = uinotify.pump;
  viewsrefresh = uinotify.refresh;
  uinotify.pump = [] {
    if (runstate.inrun && ++pumpsinrun == 2) docmd(clicked, 1);
    return viewspump();
  };
  uinotify.refresh = [](int what, int arg) {
    refreshes += what == REFRESH_ALL;
    viewsrefresh(what, arg);
  };
  for (const char *command : {"b @0x1004", "b @0x1004 {x $r3}"}) {
    clicked = command;
    pumpsinrun = refreshes = 0;
    out.clear();
    docmd("go", 1);
    EXPECT_EQ(getpc(), 0x1004u) << command;
    EXPECT_NE(out.find("***** breakpoint at absolute address: 0x1004"), std::string::npos) << command << ": " << out;
    EXPECT_EQ(refreshes, 1) << command;
    docmd("del *", 1);
  }
  uinotify.pump = viewspump;
  uinotify.refresh = viewsrefresh;
}

namespace {

// P: li r3,5 at 0x1000, two addi, then "loop: b loop" at 0x100c.
const char *const kP = " xdef _main\n xdef __vle__\n_main: li r3,5\n addi r3,r3,1\n addi r3,r3,1\nloop: b loop\n__vle__:\n";


}  // namespace

TEST(RunCommands, CountedStepsZeroResetAndStart) {
  Built p("p", kP, "-x");
  struct Case {
    const char *cmds, *want;
  } cases[] = {
      // A further step executes the branch and stays on it.
      {"step 3\nx $pc\nstep\nx $pc\n", "    $pc = 0x100c\n    $pc = 0x100c\n"},
      // zero puts the PC back to the entry; reset (zero /r) also clears the
      // registers, and the PC is the entry again, as after a load.
      {"istep 2\nx /q $r3 = 9\nzero\nx $pc\nx $r3\nreset\nx $pc\nx $r3\nistep\nzero /r\nx $pc\nzero /q\n",
       "    $pc = 0x1000\n    $r3 = 0x9\n    $pc = 0x1000\n    $r3 = 0x0\n    $pc = 0x1000\n#error: Unknown Option q\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(results(p.tev(c.cmds)), c.want) << c.cmds;
  // While start's go runs, the other commands are refused.
  EXPECT_EQ(p.tev("internals\nstart\nstatus\nr\nstop\nstatus\n"), "RUNNING\n#error: target running: r\nSTOPPED\n");
}

TEST(RunCommands, TraceLines) {
  Q q;
  std::string out = q.tev("tigo\n");
  // Each executed instruction, and from the second line on each line reached.
  EXPECT_EQ(out.substr(0, out.find("    mtctr")),
            "    addi      r3,r0,0\n    q.s:6 |  li r4,3\n    addi      r4,r0,3\n    q.s:7 |  mtctr r4\n");
  size_t instrs = 0, lines = 0;
  for (size_t at = 0; (at = out.find("\n    ", at)) != std::string::npos; at++)
    (out.compare(at + 5, 4, "q.s:") == 0 ? lines : instrs)++;
  EXPECT_EQ(instrs + 1, 13u);   // the first line has no line end before it
  EXPECT_EQ(lines, 12u);   // lines 6 to 8, then 9 to 11 three times
  const std::string tgo = "    q.s:6 |  li r4,3\n    q.s:7 |  mtctr r4\n    q.s:8 |";
  EXPECT_EQ(results(q.tev("tgo\n")).substr(0, tgo.size()), tgo);
}

TEST(RunCommands, StepsOverAndOutOfCalls) {
  Built p("t", kCalls, "");
  struct Case {
    const char *cmds, *want;
  } cases[] = {
      {"step\nostep\nx $pc\n", "    $pc = 0x1008\n"},
      // The second step stops in f's first line, where finish starts; it
      // ends at the return address and says so.
      {"step\nstep\nx $pc\nfinish\nx $pc\n",
       "    $pc = 0x1010\n***** returned to main():4 at 0x00001008\n    $pc = 0x1008\n"},
      {"deact f\nstep\nstep\nx $pc\n", "    $pc = 0x1008\n"},
      {"step\nstep\ndeact *\n", "#error: main(): function in stack frame\n#error: f(): function in stack frame\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(results(p.tev(c.cmds)), c.want) << c.cmds;
  // A finish whose target is refused leaves nothing behind: a later run
  // does not end where f returns.
  std::string refused = results(p.tev("step\nstep\nfinish nosuch\ntgo\nx $pc\n"));
  EXPECT_EQ(refused.find("returned"), std::string::npos) << refused;
  EXPECT_NE(refused.find("***** illegal instruction at 0x0000100c\n    $pc = 0x100c\n"), std::string::npos) << refused;
  // A function start without its locals table ends the debugger.
  std::string src = kCalls;
  src.erase(src.find("\t.dtable \"t.s~f\"\n"), strlen("\t.dtable \"t.s~f\"\n"));
  Built broken("t", src.c_str(), "");
  EXPECT_EQ(results(broken.tev("go\nx $pc\n")),
            "#error: can't locate debug tables for: t.s f\n#error: Strike any key to continue...\n");
}

// Counted steps show their count and refresh between steps; a step over
// shows no total; an animation refreshes after every step until an event.
TEST_F(RunTest, StepStatusAndAnimation) {
  Built p("p", kP, "-x");
  Loaded l(p.dir.path(), "p.out");
  viewprobe = onview;
  views.clear();
  docmd("step 3", 1);
  EXPECT_EQ(views,
            "controls[1]status[ Stepping ]status[ Stepping: 1 out of 3 ]update[]status[ Stepping: 2 out of 3 ]update[]"
            "status[ Stepping: 3 out of 3 ]status[Command]controls[0]update[]");
  EXPECT_EQ(getpc(), 0x100cu);
  docmd("load p.out", 1);
  views.clear();
  docmd("ostep", 1);
  EXPECT_EQ(views, "controls[1]status[ Stepping ]status[ Stepping: 1]status[Command]controls[0]update[]");
  // The run exports do nothing while the target runs.
  docmd("load p.out", 1);
  runstate.running = 1;
  StepCode(3);
  EXPECT_EQ(getpc(), 0x1000u);
  runstate.running = 0;
  docmd("b @0x1008", 1);
  views.clear();
  AnimateTargetCode();
  EXPECT_EQ(getpc(), 0x1008u);
  EXPECT_EQ(views,
            "controls[1]status[ Stepping ]status[ Animate (1)]update[]status[ Animate (2)]status[Command]controls[0]"
            "update[]");
  viewprobe = nullptr;
}

namespace {

std::string sunk;
std::atomic<int> sunkhits{0};
void intosink(const char *text, int length) {
  sunk.append(text, (size_t)length);
  if (std::string_view(text, (size_t)length).find("breakpoint") != std::string_view::npos) sunkhits++;
}

}  // namespace

// A go on the worker thread and status asked on this one: every line of the
// output is whole.
TEST_F(RunTest, WorkerOutputKeepsItsLines) {
  Built p("p", kP, "-x");
  Loaded l(p.dir.path(), "p.out");
  OutputWindow old = SetOutputWindow(intosink);
  sunk.clear();
  docmd("b @0x100c {x $r3;go}", 1);
  docmd("internals", 1);
  StartTargetCode();
  sunkhits = 0;
  // At least 200 questions, and on a loaded machine until the worker has
  // written a line of its own.
  for (int i = 0; i < 200 || (sunkhits == 0 && i < 2000000); i++) docmd("status", 1);
  docmd("stop", 1);
  docmd("internals off", 1);
  SetOutputWindow(old);
  size_t at = 0, lines = 0;
  while (at < sunk.size()) {
    size_t end = sunk.find('\n', at);
    ASSERT_NE(end, std::string::npos) << sunk.substr(at);
    std::string line = sunk.substr(at, end - at);
    EXPECT_TRUE(line == "RUNNING" || line == "STOPPED" || line == "    $r3 = 0x7" ||
                line == "***** breakpoint at absolute address: 0x100c    ")
        << line;
    at = end + 1;
    lines++;
  }
  EXPECT_GT(lines, 200u);
  EXPECT_EQ(runstate.running, 0);
}

namespace {

// C: main fills data, then calls sum twice, which calls sq in its loop.
const char *const kC =
    "int data[16];\n"
    "int acc;\n"
    "int sq(int v)\n"
    "{\n"
    "    return v * v;\n"
    "}\n"
    "int sum(int n)\n"
    "{\n"
    "    int i, s = 0;\n"
    "    for (i = 0; i < n; i++)\n"
    "        s += sq(data[i]);\n"
    "    return s;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 16; i++)\n"
    "        data[i] = i + 1;\n"
    "    acc = sum(16);\n"
    "    acc = acc + sum(4);\n"
    "    return acc;\n"
    "}\n";

// What a run leaves: every record's count and cycles, every function's
// books, the frames with their lines, the registers and the cycle counter.
std::string runbooks(void) {
  std::string s;
  char item[160];
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    snprintf(item, sizeof item, "%x@%x:%u/%u ", (unsigned)r->kind, (unsigned)r->addr, (unsigned)r->count,
             (unsigned)r->cycles);
    s += item;
    if (FunctionRecord *f = r->kind == DK_START ? r->func : nullptr) {
      snprintf(item, sizeof item, "[%s %u %u %u-%u %u-%u] ", f->name, (unsigned)f->calls, (unsigned)f->cycles,
               (unsigned)f->mincycles, (unsigned)f->maxcycles, (unsigned)f->mincyclesall, (unsigned)f->maxcyclesall);
      s += item;
    }
  }
  s += "\n";
  for (CallFrame *c = dbgmodel.callstack[0]; c; c = c->next) {
    snprintf(item, sizeof item, "%s %x %u.%u-%u.%u|", c->func ? c->func->name : "?", c->line ? (unsigned)c->line->addr : 0,
             (unsigned)c->curline, (unsigned)c->curcol, (unsigned)c->endline, (unsigned)c->endcol);
    s += item;
  }
  s += dbgmodel.curframe[0] == dbgmodel.callstack[0] ? " current\n" : " other current\n";
  for (int i = 1; i <= REG_PC; i++) s += std::to_string(getreg(i)) + " ";
  s += std::to_string(tgtstate.time ? *tgtstate.time : 0) + "\n";
  return s;
}

// Runs each line of cmds (each ends in a newline; "resync" asks the call
// tracking to resynchronise) and answers what each printed, followed by
// the books after it.
std::string runeach(const char *cmds) {
  std::string seen;
  EngineTest::out.clear();
  for (const char *at = cmds; *at;) {
    std::string cmd(at, (size_t)(strchr(at, '\n') - at));
    at += cmd.size() + 1;
    if (cmd == "resync")
      ResyncCallTracking();
    else
      docmd(cmd.c_str(), 1);
    seen += EngineTest::out + runbooks();
    EngineTest::out.clear();
  }
  return seen;
}

void nostep(uint32_t) {}

}  // namespace

// A recursion: fact's call of itself returns to the same address at every
// depth.
const char *const kFact =
    "int depth;\n"
    "int fact(int n)\n"
    "{\n"
    "    depth = depth + 1;\n"
    "    if (n <= 1)\n"
    "        return 1;\n"
    "    return n * fact(n - 1);\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    int r;\n"
    "    r = fact(5);\n"
    "    r = r + fact(3);\n"
    "    return r;\n"
    "}\n";

// A go over the line records of compiled code moves from line to line in
// stretches, and so does a step over a call inside the call: their stops,
// messages, books and frames are those of a run that looks at every
// instruction on its own (as it does for a per-step callback).
TEST_F(RunTest, GoOverLinesAsOneByOne) {
  TempDir d;
  writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  writefile(d.file("c.c"), kC);
  RunResult r = clink(d.path(), "+debug -p-ns -p-sr", "c.c", "-x", "c.out", "-b .sconst=0x7000 -b .data=0x10000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  writefile(d.file("f.c"), kFact);
  r = clink(d.path(), "+debug -p-ns -p-sr", "f.c", "-x", "f.out", "-b .sconst=0x7000 -b .data=0x10000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  struct Case {
    const char *program, *cmds;
  } cases[] = {
      {"c.out", "go\nx acc\n"},
      {"c.out", "b sum\ngo\nx n\ngo\nx n\ngo\n"},
      {"c.out", "b c.c:11 {x s}\ngo\ngo\ngo\ndelete 1\ngo\n"},
      {"c.out", "b /C:3 c.c:11\ngo\nx i\ngo\nx i\ndelete 1\ngo\n"},
      {"c.out", "b sq {go}\ngo\n"},
      {"c.out", "dw /T:W acc\ngo\n"},
      {"c.out", "dw /T:W data\ngo\ngo\n"},
      {"c.out", "w acc\ngo\n"},
      // A function switched off ends a stretch where its lines begin; on
      // again between two runs, the next stretch goes through it.
      {"c.out", "deact sq\ngo\n"},
      {"c.out", "b sum\ngo\ndeact sq\ngo\nactiv sq\ngo\n"},
      // ostep over calls (sum calls sq), from main and from inside sum; a
      // breakpoint and a watchpoint inside the call stop it.
      {"c.out", "ostep 40\nx acc\ndel *\ngo\n"},
      {"c.out", "b sum\ngo\ndelete 1\nostep\nostep\nostep\nostep\nostep\nx s\ndel *\ngo\n"},
      {"c.out", "b sq\nostep 40\nx v\nostep 3\ndelete 1\nostep 40\ndel *\ngo\n"},
      {"c.out", "b sum\ngo\ndw /T:W acc\nostep 60\ndel *\ngo\n"},
      {"c.out", "b sum\ngo\nw s\nostep 60\ndel *\ngo\n"},
      {"c.out", "b sum\ngo\ndeact sq\nostep 5\nactiv sq\nostep 5\ndel *\ngo\n"},
      // The recursion returns to the same address at each depth: only the
      // frame ostep started in ends it.
      {"f.out", "ostep 20\nx depth\ndel *\ngo\n"},
      {"f.out", "b /C:3 fact\ngo\ndelete 1\nostep 3\nx depth\nostep\nx depth\nostep 4\ndel *\ngo\n"},
      {"f.out", "b /C:2 fact\ngo\nb /C:2 fact\nostep 4\nx depth\ndel *\ngo\n"},
      {"f.out", "b /C:2 fact\ngo\ndelete 1\ndw /T:W depth\nostep 4\nx depth\ndel *\ngo\n"},
  };
  for (const auto &[program, cmds] : cases) {
    std::string seen[2];
    for (int onebyone = 0; onebyone < 2; onebyone++) {
      TearDown();
      SetUp();
      Loaded l(d.path(), program);
      void *h = onebyone ? RegisterCBFunction(nostep) : nullptr;
      seen[onebyone] = runeach(cmds);
      if (h) UnRegisterCBFunction(h);
    }
    EXPECT_EQ(seen[0], seen[1]) << cmds;
    EXPECT_NE(seen[0].find("***** illegal instruction"), std::string::npos) << cmds << seen[0];
  }
}

// Events set, removed or written over while the target stands still: a go
// without and with line records stops at a breakpoint set on code it has
// already run, runs past one deleted, and one on an instruction the
// debugger wrote over still stops and runs the new word.
TEST(RunCommands, GoFollowsEventsChangedBetweenRuns) {
  const std::string bp10 = "***** breakpoint at absolute address: 0x1010    \n";
  const std::string bp14 = "***** breakpoint at absolute address: 0x1014    \n";
  const std::string bp18 = "***** breakpoint at absolute address: 0x1018    \n";
  const std::string ill = "***** illegal instruction at 0x0000101c\n";
  struct Case {
    const char *cmds;
    std::string want;
  } cases[] = {
      {"b @0x1018\ngo\nb @0x1010\ngo\nx $pc\nx $r3\n", bp18 + bp10 + "    $pc = 0x1010\n    $r3 = 0x2\n"},
      {"b @0x1014\ngo\ndelete 1\ngo\nx $r3\n", bp14 + ill + "    $r3 = 0x6\n"},
      // addi r3,r3,3 in place of addi r3,r3,2.
      {"b @0x1010\ngo\nmm /l 0x1010 0x38630003\ngo\nx $r3\ngo\nx $r3\n",
       bp10 + bp10 + "    $r3 = 0x3\n" + bp10 + "    $r3 = 0x6\n"},
  };
  // The program itself writes addi r3,r3,100 over the instruction at the
  // breakpoint in its first pass (then into data): every pass stops there.
  const char *smc =
      " xdef _main\n xdef __vle__\n_main:\n li r3,0\n li r4,4\n mtctr r4\n li r6,0x1018\n"
      " lis r7,0x3863\n ori r7,r7,0x0064\n"
      "patch: addi r3,r3,1\n stw r7,0(r6)\n li r6,0x2000\n bdnz patch\n dc.l 0\n__vle__:\n";
  const std::string bp = "***** breakpoint at absolute address: 0x1018    \n";
  for (const char *debug : {"", "-xx"}) {
    Q q(debug);
    for (const Case &c : cases) EXPECT_EQ(results(q.tev(c.cmds)), c.want) << debug << "\n" << c.cmds;
    Built b("smc", smc, debug);
    EXPECT_EQ(results(b.tev("b @0x1018 {go}\ngo\nx $r3\n")),
              bp + bp + bp + bp + "***** illegal instruction at 0x00001028\n    $r3 = 0x12d\n")
        << debug;
  }
}

namespace {

// A loop of 4096 passes whose records move the frame's line in every way: a
// record of line 5 that ends at line 8 and two more of line 5 without a
// column (0x100c, 0x1010, 0x1014), line 6 with columns, at another column
// and twice without one (0x1018, 0x101c, 0x1020, 0x1024), line 7 ending at
// line 9 and a record of line 7 again (0x1028, 0x102c); line 10 (0x1030) is
// the word 0 after the loop.
const char *const kLines =
    "\tswitch .text\n_main:\n"
    "\t.dstart \"t.s~main:1-20\"\n\t.dentry \"t.s~main:-16.0.0.0\"\n\tli r1,0x7000\n"
    "\t.dline \"t.s:3\"\n\tli r4,4096\n\t.dline \"t.s:4\"\n\tmtctr r4\nloop:\n"
    "\t.dline \"t.s:5-8\"\n\taddi r3,r3,1\n\t.dline \"t.s:5\"\n\taddi r3,r3,1\n\t.dline \"t.s:5\"\n\taddi r3,r3,1\n"
    "\t.dline \"t.s:6.3-6.9\"\n\taddi r3,r3,1\n\t.dline \"t.s:6.12\"\n\taddi r3,r3,1\n"
    "\t.dline \"t.s:6\"\n\taddi r3,r3,1\n\t.dline \"t.s:6\"\n\taddi r3,r3,1\n"
    "\t.dline \"t.s:7-9\"\n\taddi r3,r3,1\n\t.dline \"t.s:7\"\n\tbdnz loop\n"
    "\t.dline \"t.s:10\"\n\tdc.l 0\n\t.dendfn \"t.s~main:20\"\n__vle__:\n\txdef _main\n\txdef __vle__\n"
    "\tswitch .debug\n\tdc.l 0\nLfile:\n\t.dfile \"t.s\"\n\tdc.l Lfname,Lmain\n"
    "Lfname:\tdc.b \"t.s\",0,$8c\nLmname:\tdc.b \"main\",0,6\n"
    "\t.dtable \"t.s~main\"\nLmain:\tdc.l Lscope,Lfile,Lmname,1,20,$18000080,0,0\n"
    "Lscope:\tdc.l 0,Lfile,0,1,20,0,0,0\n";

}  // namespace

// Stretches end anywhere among those records (at their budget, at events):
// the frame's line, column and ends after each command are those of a go
// that looks at every instruction, also after the frame was asked to
// resynchronise ("resync" below).
TEST_F(RunTest, GoMovesTheFrameAsOneByOne) {
  // The same loop with a store on line 6.12 into a word that is watched
  // below: it calls the host halfway through a stretch's block.
  std::string store = kLines;
  store.replace(store.find("\tli r4"), 0, "\tli r9,0x2000\n");
  store.replace(store.find("addi", store.find("t.s:6.12")), 12, "stw r3,0(r9)");
  Built p("t", kLines, ""), q("u", store.c_str(), "");
  struct Case {
    Built &fixture;
    const char *cmds;
  } cases[] = {
      {p, "go\n"},
      // A stop on a record that only takes over the line shows what the
      // stretch before it left.
      {p, "b /C:1000 @0x1014\ngo\ndelete 1\ngo\n"},
      {p, "b /C:1000 @0x1024\ngo\nresync\ngo\ndelete 1\nresync\ngo\n"},
      {p, "b @0x102c {go}\ngo\n"},
      {q, "dw /T:W *(int *)0x2000\ngo\ngo\ngo\ndelete 1\ngo\n"},
  };
  for (const auto &[fixture, cmds] : cases) {
    std::string seen[2];
    for (int onebyone = 0; onebyone < 2; onebyone++) {
      TearDown();
      SetUp();
      Loaded l(fixture.dir.path(), (fixture.name + ".out").c_str());
      void *h = onebyone ? RegisterCBFunction(nostep) : nullptr;
      seen[onebyone] = runeach(cmds);
      if (h) UnRegisterCBFunction(h);
    }
    EXPECT_EQ(seen[0], seen[1]) << cmds;
    EXPECT_NE(seen[0].find("***** illegal instruction"), std::string::npos) << cmds << seen[0];
  }
}

namespace {

// C whose loops run often enough for host code (sq and kind called in a
// loop, a jump through kind's table, a string walked byte by byte), its
// data right after its code as a link without a data section lays it out.
// The call of hash begins a line inside a block (line 38's store, then
// line 39 up to the call).
const char *const kHot =
    "int data[48];\n"
    "char text[] = \"the quick brown fox jumps over the lazy dog\";\n"
    "int acc;\n"
    "int sq(int v)\n"
    "{\n"
    "    return v * v;\n"
    "}\n"
    "int kind(int v)\n"
    "{\n"
    "    switch (v & 7) {\n"
    "    case 0: return 3;\n"
    "    case 1: return v;\n"
    "    case 2: return -v;\n"
    "    case 3: return v << 2;\n"
    "    case 4: return v >> 1;\n"
    "    case 5: return 11;\n"
    "    default: return 1;\n"
    "    }\n"
    "}\n"
    "int hash(const char *s)\n"
    "{\n"
    "    int h = 5381;\n"
    "    while (*s)\n"
    "        h = h * 33 + *s++;\n"
    "    return h;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    int i, j, s = 0;\n"
    "    for (i = 0; i < 48; i++)\n"
    "        data[i] = i * 3 + 1;\n"
    "    for (j = 0; j < 30; j++) {\n"
    "        for (i = 0; i < 48; i++) {\n"
    "            s += sq(data[i]) + kind(data[i] + j);\n"
    "            if (s > 100000)\n"
    "                s -= 99991;\n"
    "        }\n"
    "        acc = s;\n"
    "        s += hash(text) & 255;\n"
    "    }\n"
    "    return s;\n"
    "}\n";

}  // namespace

// A go over the line records of compiled code whose blocks run as host code
// (the moment each block has run jithot times, or at once) books every
// line's count and cycles, moves the frames, stops and prints (perf's
// counts, values) as the threaded blocks and as one instruction at a time
// do: also with breakpoints, a watchpoint, a function switched off, a step
// over calls, and counts zeroed between two runs.
TEST_F(RunTest, LineBooksAlikeEveryWay) {
  TempDir d;
  writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,8\n bl _main\n dc.l 0\n");
  writefile(d.file("h.c"), kHot);
  RunResult r = run("cd " + quote(d.path()) + " && " + quote(bindir() + "/tappc") + " -o jrtab.o " +
                    quote(srcdir() + "/tests/pipeline/jrtab.s"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = clink(d.path(), "+debug", "h.c", "-x", "h.out", "-b .sconst=0", " jrtab.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  struct Case {
    const char *cmds;
    bool hosted;   // host code runs (a function switched off has every instruction asked about)
  } cases[] = {
      {"go\nperf\nperf main\nperf hash\nx acc\nx $time\n", true},
      {"b /C:700 sq\ngo\nx v\nperf sq\ndelete 1\ngo\nperf main\n", true},
      {"b /C:40 h.c:24\ngo\nx h\nx s\ndelete 1\ngo\nperf hash\n", true},
      {"dw /T:W acc\ngo\ngo\nx acc\ndelete 1\ngo\nperf main\n", true},
      {"deact kind\ngo\nperf main\n", false},
      {"b /C:25 hash\ngo\ndelete 1\nostep 60\nperf main\ndel *\ngo\n", true},
      {"go\nzero\ngo\nperf\nperf main\n", true},
  };
  struct Way {
    const char *name;
    SimWay way;
    uint32_t hot;
  } ways[] = {{"one at a time", SIMWAY_SINGLE, 32},
              {"threaded", SIMWAY_THREADED, 32},
              {"host code", SIMWAY_HOST, 32},
              {"host code at once", SIMWAY_HOST, 1}};
  for (const auto &[cmds, hosted] : cases) {
    std::string seen[4];
    for (int w = 0; w < 4; w++) {
      TearDown();
      SetUp();
      simsetway(ways[w].way);
      jithot = ways[w].hot;
      const uint64_t entries = jitcounts.entries;
      {
        Loaded l(d.path(), "h.out");
        seen[w] = runeach(cmds);
      }
      const uint64_t ran = jitcounts.entries - entries;
      simsetway(SIMWAY_HOST);
      jithot = 32;
      if (w) {
        EXPECT_EQ(seen[w], seen[0]) << ways[w].name << ":\n" << cmds;
      }
#if defined(__x86_64__) && defined(__linux__)
      // (Host code ran indeed.)
      if (ways[w].way == SIMWAY_HOST && hosted) {
        EXPECT_GT(ran, 100u) << ways[w].name << ":\n" << cmds;
      }
#endif
      (void)ran;
    }
    EXPECT_NE(seen[0].find("***** illegal instruction"), std::string::npos) << cmds << seen[0];
  }
}

namespace {

// The plan as the run loop has it when a run starts.
RunPlan planstart;
int16_t depthstart;
void (*viewsrunstarts)(int);
void seestart(int counted) {
  planstart = runstate.plan;
  depthstart = runstate.calldepth;
  viewsrunstarts(counted);
}

}  // namespace

// Each run command runs the plan of its row: kind, count (NOLIMIT without
// one, 1 for a step without a target), mode and trace flags, asked through
// the command language as a user or an extension asks.
TEST_F(RunTest, EachRunCommandRunsThePlanOfItsRow) {
  Built lines("t", kCalls, "");
  Built bare("p", kP, "");
  viewsrunstarts = uinotify.runstarts;
  uinotify.runstarts = seestart;
  enum { D = -1 };   // calldepth: not asked
  struct Case {
    const char *program, *setup, *cmd;   // cmd null: Animate
    RunKind kind;
    int count, rungo, countsteps, instrstep, stepover, tracecalls, traceinstr, animating, depth;
  } cases[] = {
      {"t.out", "", "go", RunKind::go, NOLIMIT, 1, 0, 0, 0, 0, 0, 0, D},
      {"t.out", "", "go 2", RunKind::go, 2, 0, 0, 0, 0, 0, 0, 0, D},
      {"t.out", "", "tgo", RunKind::tgo, NOLIMIT, 1, 0, 0, 0, 1, 0, 0, D},
      {"t.out", "", "tigo", RunKind::tigo, NOLIMIT, 1, 0, 0, 0, 1, 1, 0, D},
      {"t.out", "", "step", RunKind::step, 1, 0, 1, 0, 0, 0, 0, 0, D},
      {"t.out", "", "step 3", RunKind::step, 3, 0, 1, 0, 0, 0, 0, 0, D},
      {"t.out", "", "step f", RunKind::step, NOLIMIT, 0, 1, 0, 0, 0, 0, 0, D},
      {"t.out", "", "istep 2", RunKind::istep, 2, 0, 1, 1, 0, 0, 0, 0, 0},
      {"t.out", "", "ostep", RunKind::ostep, 1, 0, 1, 0, 1, 0, 0, 0, 0},
      {"t.out", "step\nstep", "finish", RunKind::finish, 1, 0, 1, 0, 1, 0, 0, 0, 1},
      {"t.out", "", nullptr, RunKind::animate, 1, 0, 1, 0, 0, 0, 0, 1, D},
      // Without line records a step is an instruction step from the top.
      {"p.out", "", "step", RunKind::step, 1, 0, 1, 1, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    Built &b = c.program[0] == 't' ? lines : bare;
    Loaded l(b.dir.path(), c.program);
    for (const char *at = c.setup; *at;) {
      const char *end = strchrnul(at, '\n');
      docmd(std::string(at, (size_t)(end - at)).c_str(), 1);
      at = *end ? end + 1 : end;
    }
    runstate.calldepth = 7;
    planstart = RunPlan{RunKind::stopstep, -1, 9, 9, 9, 9, 9, 9, 9};
    if (c.cmd)
      docmd(c.cmd, 1);
    else
      AnimateTargetCode();
    const char *what = c.cmd ? c.cmd : "Animate";
    EXPECT_EQ(planstart.kind, c.kind) << what;
    EXPECT_EQ(planstart.steprepeat, c.count) << what;
    EXPECT_EQ(planstart.rungo, c.rungo) << what;
    EXPECT_EQ(planstart.countsteps, c.countsteps) << what;
    EXPECT_EQ(planstart.instrstep, c.instrstep) << what;
    EXPECT_EQ(planstart.stepover, c.stepover) << what;
    EXPECT_EQ(planstart.tracecalls, c.tracecalls) << what;
    EXPECT_EQ(planstart.traceinstr, c.traceinstr) << what;
    EXPECT_EQ(planstart.animating, c.animating) << what;
    EXPECT_EQ(depthstart, c.depth == D ? 7 : c.depth) << what;
    EXPECT_EQ(runstate.plan.animating, 0) << what;
    docmd("del *", 1);
  }
  uinotify.runstarts = viewsrunstarts;
}

// A stop-and-step asked while a run goes on (here from the per-step
// callback, on the run's own thread, as the call tracking asks it) ends
// every kind of run, also one of a target that would loop for ever, at the
// instruction it was asked after, as an extension's stop does: its count of
// one more instruction step is only the fallback should the stop be lost.
// The run ends stopped and the next command runs one instruction.
TEST_F(RunTest, AStopAndStepAskedDuringARunEndsIt) {
  Built p("t", kCalls, "");
  for (const char *what : {"go", "tgo", "step 1000", "istep 1000", "ostep 1000", "Animate"}) {
    TearDown();
    SetUp();
    Loaded l(p.dir.path(), "t.out");
    // f returns to its own start: it runs for ever.
    docmd("updat $pc=0x1010", 1);
    docmd("updat $lr=0x1010", 1);
    stepsrun = 0;
    stepsbeforestop = 25;
    stopper = [] { RequestRun(RunKind::stopstep); };
    void *h = RegisterCBFunction(stopafter);
    alarm(20);   // a run that never ends fails here, not by the suite's timeout
    if (!strcmp(what, "Animate"))
      AnimateTargetCode();
    else
      docmd(what, 1);
    alarm(0);
    EXPECT_EQ(stepsrun, 25) << what;
    EXPECT_EQ(runstate.running, 0) << what;
    EXPECT_EQ(runstate.inrun, 0) << what;
    stepsbeforestop = 0;
    int before = stepsrun;
    docmd("istep", 1);
    EXPECT_EQ(stepsrun, before + 1) << what;
    UnRegisterCBFunction(h);
  }
}
