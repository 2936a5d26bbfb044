// Breakpoints and watchpoints: the commands run by tev on a real program, the
// event check on hand-made frames and line records, and keeping events
// across a reload.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "progbuild.h"
#include "command/dispatch.h"
#include "command/events.h"
#include "command/runstate.h"
#include "enginetest.h"
#include "model/callbacks.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"
#include "testkit.h"
#include "formats/objfmt.h"

using namespace testkit;

namespace {

// P: instructions at 0x1000, 0x1004, 0x1008 on lines 3, 4, 5 of p.s.
const char *const kProgram = " xdef _main\n_main:\n li r3,0\n li r4,3\n nop\n";

struct Program {
  TempDir dir;
  explicit Program(const char *source = kProgram) {
    // Fixes the code at 0x1000 so that the addresses in the expected texts hold.
    RunResult r = asmlink(dir.path(), "p.s", source, "-x", "p.out", "-b .text=0x1000");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // Writes the commands to a file and runs tev on it inside the temporary directory. The default
  // option -v is the quiet mode; tests that want the echo and the announcements pass an empty
  // string.
  RunResult tev(const std::string &cmds, const std::string &opts = "-v") {
    writefile(dir.file("t.cmd"), cmds);
    return run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tev") + " -c " + opts + " -i t.cmd p.out");
  }
};

// The output from the first echoed line of the command file on.
std::string fromfirst(const std::string &out, const std::string &first) {
  // Cuts off what tev prints before the first command. If that command was not echoed, the whole
  // output is returned, so a failed comparison shows everything.
  size_t at = out.find(first + "\n");
  return at == std::string::npos ? out : out.substr(at);
}

TEST(EventCommands, AnnouncedAndListed) {
  Program p;
  // Without a switch an event has count 1; /C:3 sets both the count and what is left of it to 3.
  RunResult r = p.tev("b @0x1008\nb p.s:4\nb /C:3 @0x1004\nb\n", "");
  EXPECT_EQ(fromfirst(r.out, "b @0x1008"),
            "b @0x1008\n"
            "(1)   at absolute address: 0x1008      {} (user) (count = 1, left = 1) (on)\n"
            "b p.s:4\n"
            "(2)   p.s:4  {} (user) (count = 1, left = 1) (on)\n"
            "b /C:3 @0x1004\n"
            "(3)   at absolute address: 0x1004      {} (user) (count = 3, left = 3) (on)\n"
            "b\n"
            "(1)    at absolute address: 0x1008      {} (user) (count = 1, left = 1) (on)\n"
            "(2)    p.s:4  {} (user) (count = 1, left = 1) (on)\n"
            "(3)    at absolute address: 0x1004      {} (user) (count = 3, left = 3) (on)\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Quiet mode announces nothing.
  r = p.tev("b @0x1008\nb p.s:4\n");
  EXPECT_EQ(r.out, "");
}

TEST(EventCommands, NumbersSwitchesAndUpdates) {
  Program p;
  // The new p.s:3 takes the freed number 2. /S * switches all three off and /A 2 brings one back.
  // Giving @0x1008 again changes event 3 in place: it gets the action but keeps its number and
  // stays off. Breaks and watches share one numbering, so the watch becomes 4.
  RunResult r = p.tev(
      "b @0x1000,@0x1004,@0x1008\ndel 2\nb p.s:3\nb /S *\nb /A 2\nb\n"
      "b @0x1008 {x $r3}\nb\nw p.s:5\nw\n");
  EXPECT_EQ(r.out,
            "(1)    at absolute address: 0x1000      {} (user) (count = 1, left = 1) (off)\n"
            "(2)    p.s:3  {} (user) (count = 1, left = 1) (on)\n"
            "(3)    at absolute address: 0x1008      {} (user) (count = 1, left = 1) (off)\n"
            // An update prints the listing line without number, also in quiet mode.
            " at absolute address: 0x1008      {x $r3} (user) (count = 1, left = 1) (off)\n"
            "(1)    at absolute address: 0x1000      {} (user) (count = 1, left = 1) (off)\n"
            "(2)    p.s:3  {} (user) (count = 1, left = 1) (on)\n"
            "(3)    at absolute address: 0x1008      {x $r3} (user) (count = 1, left = 1) (off)\n"
            "(4)    p.s:5  {} (user) (count = 1, left = 1) (on)\n");
}

// More events than 16 bits count: numbers go on past 65535, a freed number
// is taken again first, and a second event at an address updates the first.
TEST(EventCommands, ManyEventsKeepTheirNumbers) {
  Program p;
  const int n = 70000;
  std::string cmds;
  char line[32];
  for (int i = 0; i < n; i++) {
    // Event number i + 1 sits at 0x100000 + i, so number 70000 is at 0x100000 + 69999 = 0x11116f.
    snprintf(line, sizeof line, "w @0x%x\n", 0x100000 + i);
    cmds += line;
  }
  // The freed 2 and 69999 are taken by 0x9 and 0x7, and 0x8 then gets 70001. Address 0x100002
  // already belongs to event 3, which only gains an action. Once 70001 is deleted, 0x5 takes it,
  // so 70002 must not exist.
  cmds += "del 2\ndel 69999\nw @0x9\nw @0x7\nw @0x8\nw @0x100002 {x 1}\ndel 70001\nw @0x5\nw\n";
  RunResult r = p.tev(cmds);
  // Returns the listing line of one event, or "" if there is none. The newline in the search ties
  // the number to the start of a line, so the very first line of the output cannot be found this
  // way.
  auto listed = [&](int number) {
    std::string key = "(" + std::to_string(number) + ")   ";
    size_t at = r.out.find("\n" + key);
    return at == std::string::npos ? std::string() : r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
  };
  EXPECT_EQ(listed(2), "(2)    at absolute address: 0x9         {} (user) (count = 1, left = 1) (on)");
  EXPECT_EQ(listed(69999), "(69999)    at absolute address: 0x7         {} (user) (count = 1, left = 1) (on)");
  EXPECT_EQ(listed(70000), "(70000)    at absolute address: 0x11116f    {} (user) (count = 1, left = 1) (on)");
  EXPECT_EQ(listed(70001), "(70001)    at absolute address: 0x5         {} (user) (count = 1, left = 1) (on)");
  EXPECT_EQ(listed(3), "(3)    at absolute address: 0x100002    {x 1} (user) (count = 1, left = 1) (on)");
  EXPECT_EQ(listed(70002), "");
}

TEST(EventCommands, Errors) {
  struct Case {
    const char *cmds, *out;
  } cases[] = {
      {"del 7\n", "#error: breakpoint not found\n"},
      {"del *\n", "#error: no breakpoint\n"},
      {"b nosuch.s:3\n", "#error: nosuch.s: file not found\n"},
      {"b p.s:999\n", "#error: p.s:999: line not found\n"},
      {"b p.s:2\n", "#error: p.s:2: no code at that location\n"},
      {"del @0x2000\n", "#error: Unknown Absolute Event: @0x2000\n"},
      {"activ\n", "#error: Missing function for activate \n"},
      {"b /q @0x1000\n", "#error: Unknown Option q @0x1000\n"},
      {"b /C @0x1000\n", "#error: Wrong option C @0x1000\n"},
      {"b @0x1000\nb /S 1,x\n", "#error: incorrect argumentfor:  Break/Watch suspend\n"},
      {"b @0x1000\ndel p.s:4\n", "#error: Unknown Code Event: p.s:4\n"},
      {"w\n", "#error: no breakpoint\n"},
  };
  // A line that is not in the file (999) and a line without code (2, the label) give different
  // messages. A failed command also makes tev end with status 1, although the error is printed on
  // the normal output.
  for (const Case &c : cases) {
    Program p;
    RunResult r = p.tev(c.cmds);
    EXPECT_EQ(r.out, c.out) << c.cmds;
    EXPECT_EQ(r.status, 1) << c.cmds;
  }
}

TEST(EventCommands, DeleteByLocationAndWriteReadsBack) {
  Program p;
  // Event 1 is switched off before the write and on again after it, so the "off" in the final
  // listing can only come from the file. The events read back are numbered 1 to 3 afresh.
  RunResult r = p.tev(
      "b @0x1000,p.s:4\nb /C:3 @0x1008 {x $r3}\nw p.s:5\nb /S 1\ndel p.s:4\n"
      "write /e ev.cmd\nb /A 1\ndel *\ninput ev.cmd\nb\nw\n");
  // The file holds commands: /i stands for a suspended event, and a count is written only when it
  // is not 1.
  EXPECT_EQ(readfile(p.dir.file("ev.cmd")),
            "break /i @0x1000\n"
            "break /C:3 @0x1008 {x $r3}\n"
            "watch p.s:5\n");
  EXPECT_EQ(r.out,
            "(1)    at absolute address: 0x1000      {} (user) (count = 1, left = 1) (off)\n"
            "(2)    at absolute address: 0x1008      {x $r3} (user) (count = 3, left = 3) (on)\n"
            "(3)    p.s:5  {} (user) (count = 1, left = 1) (on)\n");
  EXPECT_EQ(r.status, 0) << r.out;

  r = p.tev("write /q x\nwrite\n");
  // Both errors appear, so a failed command does not stop the command file.
  EXPECT_EQ(r.out, "#error: Unknown Option q x\n#error: missing input file name \n");
}

// P with a data word, its symbols kept for the debugger.
const char *const kData = " xdef _main\n xdef counter\n_main:\n li r3,0\n li r4,3\n nop\n.dat: section .data\ncounter: dc.l 5\n";

TEST(EventCommands, ValueAndDataEvents) {
  TempDir dir;
  // The data section is placed at 0x2000, which makes that the address of counter.
  RunResult r = asmlink(dir.path(), "p.s", kData, "-xx", "p.out", "-b .text=0x1000 -b .dat=0x2000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto tev = [&](const std::string &cmds, const std::string &opts) {
    writefile(dir.file("t.cmd"), cmds);
    return run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tev") + " -c " + opts + " -i t.cmd p.out");
  };
  // A plain b on a variable watches its value, while db and dw watch accesses to it. The access
  // commands need something with an address, so the sum 1+2 is refused.
  r = tev("b counter\ndb counter\ndw /T:W counter\ndb 1+2\n", "");
  EXPECT_EQ(fromfirst(r.out, "b counter"),
            "b counter\n"
            "counter   {} (user) (count = 1, left = 1) (on)\n"
            "db counter\n"
            "(2)   counter (access)   {} (user) (count = 1, left = 1) (on)\n"
            "dw /T:W counter\n"
            "(3)   counter (write)   {} (user) (count = 1, left = 1) (on)\n"
            "db 1+2\n"
            "#error: Illegal argument for Variable break (dynamic allocation)\n");
  // A value event is listed even in quiet mode; saved data events read back
  // with their access kind and enabled flag.
  r = tev("b counter\ndb /C:2 counter\ndw /T:R counter {x counter}\nb /S 2\nwrite /e ev.cmd\ndel *\ninput ev.cmd\nb\nw\n",
          "-v");
  EXPECT_EQ(readfile(dir.file("ev.cmd")),
            "break counter\n"
            "dbreak /i /C:2 counter\n"
            "dwatch /T:R counter {x counter}\n");
  EXPECT_EQ(r.out,
            "counter   {} (user) (count = 1, left = 1) (on)\n"
            "counter   {} (user) (count = 1, left = 1) (on)\n"
            "(1)   counter   {} (user) (count = 1, left = 1) (on)\n"
            "(2)    counter (access)   {} (user) (count = 2, left = 2) (off)\n"
            "(3)    counter (read)   {x counter} (user) (count = 1, left = 1) (on)\n");
  // The second del finds nothing left to delete. For monitors, * is silent when there are none,
  // but an unknown name is an error.
  r = tev("b counter\ndel counter\ndel counter\ndel /m *\ndel /m nosuch\n", "-v");
  EXPECT_EQ(r.out, "counter   {} (user) (count = 1, left = 1) (on)\n#error: Unknown Data Event: counter\n#error:  Unknown Monitor: nosuch\n");
}

// ---------------------------------------------------------------------------
// The event check on hand-made records.

struct CheckTest : EngineTest {
  FileRecord file{};
  FunctionRecord func{};
  LineRecord *l3 = nullptr, *l4 = nullptr, *entry = nullptr;
  CallFrame frame{};
  std::string fired;
  // The callback is a plain function without an object, so it reaches the running test through
  // this pointer, which SetUp sets.
  static CheckTest *self;
  static void onevent(int n) { self->fired += std::to_string(n) + " "; }
  void *handle = nullptr;

  static LineRecord *line(uint8_t kind, uint16_t l, uint32_t addr, FunctionRecord *fn) {
    // The text lies at the end of the record, and the 8 extra bytes give it room. "c.c" needs 4
    // with its zero; a longer name would need a larger allocation.
    LineRecord *r = (LineRecord *)calloc(1, sizeof(LineRecord) + 8);
    r->kind = kind;
    r->line1 = r->line2 = l;
    r->addr = addr;
    r->func = fn;
    strcpy(r->text, "c.c");
    return r;
  }
  void SetUp() override {
    EngineTest::SetUp();
    self = this;
    file.name = (char *)"c.c";
    file.firstline = 1;
    file.lastline = 20;
    func.name = (char *)"f";
    func.file = &file;
    func.firstline = 2;
    func.lastline = 9;
    l3 = line(DK_LINE, 3, 0x1000, &func);
    l4 = line(DK_LINE, 4, 0x1004, &func);
    entry = line(DK_ENTRY, 2, 0x0ffc, &func);
    frame.func = &func;
    dbgmodel.curframe[0] = &frame;
    handle = RegisterEventFunction(onevent);
    // Messages about events are printed only during a run, so the tests start as if one were going
    // on.
    runstate.inrun = 1;
  }
  void TearDown() override {
    UnRegisterEventFunction(handle);
    CallEventFunctions(0);   // frees the node
    freeevents();
    runstate.inrun = 0;
    // The frame is a member of the test object, so the global pointer to it must not outlive the
    // test.
    dbgmodel.curframe[0] = nullptr;
    free(l3);
    free(l4);
    free(entry);
    EngineTest::TearDown();
  }
  // A 't' event made directly on the hand-made file.
  EventRecord *codeevent(uint32_t first, uint32_t last, FunctionRecord *fn, int count, int watch, int user = 1) {
    // An event at a known address would be updated and not added, so each call makes up an address
    // from the last number given out. The new record is then found at the end of the list and
    // turned into a 't' event.
    setabsevent("", 0xdead0000 + (uint32_t)evstate.lastbkptnum, count, user, watch, 1);
    EventRecord *ev = evstate.eventlist;
    while (ev->next) ev = ev->next;
    ev->kind = 't';
    ev->object = &file;
    ev->func = fn;
    // Both bounds belong to the range, and 0, 0 stands for the whole file. A null function means
    // that any function will do.
    ev->first = first;
    ev->last = last;
    return ev;
  }
};
CheckTest *CheckTest::self;

TEST_F(CheckTest, CountDownFiresEveryThirdPass) {
  cmdstate.quietmode = 1;
  codeevent(3, 3, nullptr, 3, 0);
  std::string passes;
  for (int i = 1; i <= 9; i++)
    if (checkevents(&frame, l3)) passes += std::to_string(i) + " ";
  // The count starts again at 3 after each hit, so every third pass fires.
  EXPECT_EQ(passes, "3 6 9 ");
  EXPECT_EQ(fired, "1 1 1 ");
  EXPECT_EQ(out, "***** breakpoint c.c:3\n***** breakpoint c.c:3\n***** breakpoint c.c:3\n");
  // No messages outside a run.
  out.clear();
  runstate.inrun = 0;
  // Three passes are a full count, so the event comes due once more, but without a message.
  for (int i = 0; i < 3; i++) checkevents(&frame, l3);
  EXPECT_EQ(out, "");
}

TEST_F(CheckTest, CodeMatchingByFileFunctionAndRange) {
  FunctionRecord other{};
  struct Case {
    uint32_t first, last;
    FunctionRecord *fn;
    LineRecord *at;
    bool hit;
  } cases[] = {
      {3, 3, nullptr, l3, true},  {3, 3, nullptr, l4, false}, {3, 4, nullptr, l4, true},
      {0, 0, nullptr, l4, true},  {3, 4, &func, l3, true},    {3, 4, &other, l3, false},
  };
  for (const Case &c : cases) {
    // The event is made as a watch so that no breakpoint lines are printed, and with count 1 so
    // that the first match answers.
    EventRecord *ev = codeevent(c.first, c.last, c.fn, 1, 1);
    EXPECT_EQ(checkevents(&frame, c.at) == ev, c.hit) << c.first << "-" << c.last;
    EXPECT_EQ(checkevents(nullptr, nullptr), nullptr);   // a query never answers a 't' event
    freeevents();
  }
  // A function entry takes the frame's current line.
  codeevent(7, 7, nullptr, 1, 1);
  frame.curline = 7;
  EXPECT_TRUE(checkevents(&frame, entry));
  EXPECT_EQ(frame.curline, 2u);   // the match moves the frame to the record
  // Another file never matches.
  freeevents();
  FileRecord f2{};
  f2.name = (char *)"d.c";
  codeevent(0, 0, nullptr, 1, 1)->object = &f2;
  // Even a range that takes in a whole file does not match when the event belongs to another file.
  EXPECT_FALSE(checkevents(&frame, l3));
}

TEST_F(CheckTest, WatchInternalAndActions) {
  cmdstate.quietmode = 1;
  EventRecord *w = codeevent(3, 3, nullptr, 1, 1);
  EXPECT_EQ(checkevents(&frame, l3), w);
  EXPECT_EQ(checkevents(&frame, l3), w);
  // Each match is counted in the record, here two for two checks.
  EXPECT_EQ(w->hits, 2u);
  EXPECT_EQ(out, "");   // a watch event prints no breakpoint line
  freeevents();

  // An internal event goes as soon as it fired.
  codeevent(3, 3, nullptr, 1, 0, 0);
  EventRecord *hit = checkevents(&frame, l3);
  ASSERT_TRUE(hit);
  // The event is already off the list, yet the returned record can still be read for its number.
  EXPECT_EQ(hit->number, 1);
  EXPECT_EQ(evstate.eventlist, nullptr);

  // An action that deletes its own event is safe; the callbacks get the number.
  fired.clear();
  cmdstate.incmdfile = 1;
  EventRecord *ev = codeevent(3, 3, nullptr, 1, 0);
  // The action is a command line that the check runs while it is handling this very event, so the
  // deletion happens in the middle of the walk over the list.
  ev->action = strdup("del 1");
  hit = checkevents(&frame, l3);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->number, 1);
  EXPECT_EQ(evstate.eventlist, nullptr);
  EXPECT_EQ(fired, "1 ");
  // The dispatcher keeps internal events while the action runs.
  EXPECT_EQ(cmdstate.purgeinternal, 1);
}

TEST_F(CheckTest, AddressEventsAndQueries) {
  // Address events are compared with the program counter and not with the line record: l3 is at
  // 0x1000, and the event at 0x1008 still answers below.
  setpc(0x1008);
  setabsevent("", 0x1008, 0, 1, 0, 1);
  setabsevent("", 0x100c, 0, 1, 0, 1);
  out.clear();
  // Null for both frame and record makes the call a query.
  EventRecord *q = checkevents(nullptr, nullptr);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->number, 1);
  EXPECT_EQ(out, "");   // a query prints nothing
  EXPECT_EQ(checkevents(&frame, l3), q);
  EXPECT_EQ(out, "***** breakpoint at absolute address: 0x1008    \n");
  // Switches event 1 off. The other event is at 0x100c, which is not the current address, so
  // nothing is left to answer.
  setenable('s', 1);
  EXPECT_EQ(checkevents(&frame, l3), nullptr);
}

// ---------------------------------------------------------------------------
// Keeping events across a reload.

struct ReloadTest : EngineTest {
  void TearDown() override {
    // The events go first because they point at file and function records that belong to the
    // program freed next.
    freeevents();
    freeprog();
    freedebug(1);
    EngineTest::TearDown();
  }
};

TEST_F(ReloadTest, EventsComeBackRenumberedOrGone) {
  Program p;
  // The second program lost its code on line 5.
  Program p2(" xdef _main\n_main:\n li r3,0\n li r4,3\n");
  cmdstate.quietmode = 1;
  cmdstate.incmdfile = 1;
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  // The program is loaded by its bare name from the current directory, so the test moves there and
  // must move back before the directory is removed.
  ASSERT_EQ(chdir(p.dir.path().c_str()), 0);
  docmd("load p.out", 1);
  ASSERT_TRUE(dbgmodel.linelist) << out;
  // The events get the numbers 1 to 5 in the order given. Removing 1 and 3 leaves 2, 4 and 5, with
  // 2 and 5 switched off.
  docmdline("b @0x1000,p.s:3,@0x1004; w /C:4 p.s:4; b p.s:5 {x $r3}; b /S 2,5", 1);
  rmevent(1, 1);
  rmevent(3, 1);
  EXPECT_EQ(out, "");
  out.clear();
  listevents(0);
  listevents(1);
  EXPECT_EQ(out,
            "(2)    p.s:3  {} (user) (count = 1, left = 1) (off)\n"
            "(5)    p.s:5  {x $r3} (user) (count = 1, left = 1) (off)\n"
            "(4)    p.s:4  {} (user) (count = 4, left = 4) (on)\n");
  // Has to come before the load, which empties the event list.
  keepevents();
  // Reload the same name with the new program.
  run("cp " + quote(p2.dir.file("p.out")) + " " + quote(p.dir.file("p.out")));
  docmd("load p.out", 1);
  EXPECT_EQ(chdir(cwd), 0);
  EXPECT_EQ(evstate.eventlist, nullptr);
  int changed = evstate.changed = 0;
  remakeevents();
  EXPECT_EQ(evstate.changed, changed);
  out.clear();
  listevents(0);
  listevents(1);
  EXPECT_EQ(out,
            "(1)    p.s:3  {} (user) (count = 1, left = 1) (off)\n"
            "(2)    p.s:4  {} (user) (count = 4, left = 4) (on)\n");
}

TEST_F(ReloadTest, ValueChangesDataHitsAndTheirReload) {
  TempDir dir;
  RunResult r = asmlink(dir.path(), "p.s", kData, "-xx", "p.out", "-b .text=0x1000 -b .dat=0x2000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  cmdstate.quietmode = 1;
  cmdstate.incmdfile = 1;
  docmd("load p.out", 1);
  docmdline("b counter; dw /T:W counter", 1);
  ASSERT_TRUE(evstate.eventlist && evstate.eventlist->next);
  CallFrame frame{};
  runstate.inrun = 1;
  out.clear();
  // The event holds a copy of the value from when it was set. Nothing has changed since, so the
  // first check is silent.
  EXPECT_EQ(checkevents(&frame, nullptr), nullptr);
  // Changes the value from 5 to 7 without a watched store, so only the value break can notice it.
  putlong(0x2000, 7);
  EXPECT_EQ(checkevents(&frame, nullptr), evstate.eventlist);
  EXPECT_EQ(checkevents(&frame, nullptr), nullptr);   // the copy follows the value
  EXPECT_EQ(out, "counter modified????\n");
  // A store hits the write watchpoint once; a load does not.
  out.clear();
  HookedReadLong(0x2000);
  EXPECT_EQ(evstate.dataevhit, nullptr);
  // The store covers 0x2002 to 0x2005 and so overlaps the last two bytes of counter. They get the
  // zero upper half of 9, which turns 7 into 0, so the value break becomes due along with the
  // watchpoint.
  HookedWriteLong(0x2002, 9);
  EventRecord *w = evstate.dataevhit;
  ASSERT_TRUE(w);
  EXPECT_EQ(checkevents(nullptr, nullptr), w);   // a query only looks
  // One check reports both, and answers the value break that stops.
  EXPECT_EQ(checkevents(&frame, nullptr), evstate.eventlist);
  // The recorded store and the changed value were both used up by the check before.
  EXPECT_EQ(checkevents(&frame, nullptr), nullptr);
  EXPECT_EQ(out, "***** watchpoint: counter (write) \ncounter modified????\n");
  // Outside a run the value change is silent.
  runstate.inrun = 0;
  out.clear();
  putlong(0x2000, 1);
  EXPECT_TRUE(checkevents(&frame, nullptr));
  EXPECT_EQ(out, "");

  // Across a reload both come back, the data event as a data event; a
  // monitor switched off stays off.
  MonitorEntry *m = addmonitor("counter", 'x');
  ASSERT_TRUE(m);
  m->on = 0;
  // Events and monitors are saved before the load and made again after it, when the new program's
  // symbols can be looked up.
  keepevents();
  keepmonitors();
  docmd("load p.out", 1);   // the load frees the monitors of the old program
  EXPECT_EQ(chdir(cwd), 0);
  remakeevents();
  remakemonitors();
  out.clear();
  listevents(0);
  listevents(1);
  EXPECT_EQ(out,
            "(1)   counter   {} (user) (count = 1, left = 1) (on)\n"
            "(2)    counter (write)   {} (user) (count = 1, left = 1) (on)\n");
  EXPECT_EQ(checkevents(&frame, nullptr), nullptr);   // a fresh copy of the value
  ASSERT_TRUE(monstate.list);
  EXPECT_EQ(monstate.list->on, 0);
  EXPECT_EQ(monstate.list->format, 'x');
  // The fixture's TearDown does not free monitors, so the test does it itself.
  freemonitors();
}

}  // namespace
