// The IO register browser on the extension bench: loading only with a
// description, the module selection, the browsers' labels, editing in
// place, freezing and the refresh.
#include <gtest/gtest.h>

#include <string>

#include "awaretest.h"
#include "benchrun.h"

using testkit::quote;
using testkit::RunResult;
using testkit::TempDir;
using testkit::writefile;

namespace {

using awaretest::lines;

std::string vantor() { return testkit::bindir() + "/IOREGS/vantor.so"; }

// A folder that GetTevDir answers, with IOREGS/PPC holding the files.
struct IoFolder {
  TempDir dir;
  void add(const std::string &name, const std::string &text) {
    testkit::run("mkdir -p " + quote(dir.file("IOREGS/PPC")));
    writefile(dir.file("IOREGS/PPC/" + name), text);
  }
  RunResult bench(const std::string &script, const std::string &commands) {
    writefile(dir.file("script"), script);
    return RunBench("-d " + quote(dir.path()), "load " + vantor() + "\ninit\n" + commands,
                    "TQ_SCRIPT=" + quote(dir.file("script")));
  }
};

const char *const kTest =
    "Test module\n"
    "W 0,Control\n"
    " E 7,4,Mode\n"
    "  0,Stopped\n"
    "  1,Running\n"
    "  X,Other mode\n"
    " E 3,0,Low\n"
    "  0,Low value\n"
    " R F,8,Prescaler\n"
    "B 2,Status\n"
    " E 20,0101,Pair\n"
    "W 4,Plain\n";

std::string choose(const std::string &names, const std::string &offset) {
  std::string s = "dialog IOREGSELECT\n";
  size_t at = 0;
  while (at <= names.size()) {
    size_t bar = names.find('|', at);
    if (bar == std::string::npos) bar = names.size();
    s += "  select 120 " + names.substr(at, bar - at) + "\n";
    at = bar + 1;
  }
  return s + "  set 126 " + offset + "\n  press 1\n";
}

// Typing text into the open edit box, then Enter.
std::string type(const std::string &text) {
  std::string s;
  for (char c : text) s += "char IOREGEDIT " + std::to_string((int)(unsigned char)c) + "\n";
  return s + "key IOREGEDIT 13\n";
}

TEST(Vantor, LoadsOnlyWithADescriptionForTheProcessor) {
  IoFolder none;
  RunResult r = none.bench("", "callbacks\n");
  EXPECT_EQ(lines(r.out, "init"), "init 0\n");
  IoFolder other;
  other.add("notes.txt", "x\n");
  other.add("x.iod.bak", "x\n");
  EXPECT_EQ(lines(other.bench("", "").out, "init"), "init 0\n");
  IoFolder one;
  one.add("DEMO.IOD", "Demo\n");
  r = one.bench("", "callbacks\n");
  EXPECT_EQ(lines(r.out, "init") + lines(r.out, "callbacks"),
            "init 1\ncallbacks step 0 event 0 load 0 reset 0 status 0 update 1 session 0 hooks 0\n");
}

TEST(Vantor, SelectionOpensOneBrowserPerModuleWithTheirLabels) {
  IoFolder io;
  io.add("test.iod", kTest);
  io.add("Serial.IOD", "Serial\nW 2A,Control\n");
  io.add("empty.iod", "");
  RunResult r = io.bench(choose("Test module|Serial", "0x1000"),
                         "poke 0x1000 0xa5 2\npoke 0x1002 0x01 1\npoke 0x102a 0x77 2\nmenu 1360\n"
                         "windows\ntree IOREGTREE\ntree IOREGTREE#2\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The list holds the files in the order the folder gives them; the last
  // selected opens first.
  std::string order = testkit::run("ls -U " + quote(io.dir.file("IOREGS/PPC"))).out;
  bool testfirst = order.find("test.iod") < order.find("Serial.IOD");
  const std::string test = "node 0 Test module\nnode 1 [00001000] Control    <0xa5>\nnode 2 Mode   Other mode 0xa\n"
                           "node 2 Low   Low value 0x5\nnode 2 Prescaler   <0x0>\nnode 1 [00001002] Status    <0x1>\n"
                           "node 2 Pair   <0x1>\nnode 1 [00001004] Plain    <0x0>\n";
  const std::string serial = "node 0 Serial\nnode 1 [0000102a] Control    <0x77>\n";
  EXPECT_EQ(lines(r.out, "window IOREGHOST"),
            std::string("window IOREGHOST-1 24 62 594 459 562 370 ") + (testfirst ? "Serial" : "Test module") +
                " Browser\nwindow IOREGHOST-2 47 85 617 482 562 370 " + (testfirst ? "Test module" : "Serial") +
                " Browser\n");
  EXPECT_EQ(lines(r.out, "node"), testfirst ? serial + test : test + serial);
}

TEST(Vantor, OffsetTextsAndUnknownModules) {
  struct Case {
    const char *offset, *address;
  } cases[] = {{"010", "[00000008]"}, {"10", "[0000000a]"}, {"0x10", "[00000010]"}, {"0X10", "[00000000]"}, {"zz", "[00000000]"}};
  for (const Case &c : cases) {
    IoFolder io;
    io.add("a.iod", "A\nB 0,Reg\n");
    RunResult r = io.bench(choose("A", c.offset), "menu 1360\ntree IOREGTREE\n");
    EXPECT_EQ(lines(r.out, "node 1"), std::string("node 1 ") + c.address + " Reg    <0x0>\n") << c.offset;
  }
}

TEST(Vantor, EditingFreezingAndRefresh) {
  IoFolder io;
  io.add("test.iod", kTest);
  RunResult r = io.bench(
      choose("Test module", "0x1000"),
      "poke 0x1000 0xa5 2\npoke 0x1002 0x01 1\nmenu 1360\n"
      "key IOREGTREE 0x24\nkey IOREGTREE 0x6a\ntrace on\n"
      // Mode (7..4 = 0xa) matches no value line: the list opens on the catch-all,
      // which asks for the value in an edit box
      "click IOREGTREE 120 36 right\ntext IOREGCOMBO\nkey IOREGCOMBO 13\n" + type("3") +
          // Low has one value line: an edit box; the value is masked with the field's maximum
          "click IOREGTREE 120 52 right\n" + type("0x1F") +
          // a read-only field
          "click IOREGTREE 120 68 right\n"
          // the list on a value line: Stopped
          "click IOREGTREE 120 36 right\nkey IOREGCOMBO 0x24\nkey IOREGCOMBO 13\n"
          // a one-byte register written with more
          "click IOREGTREE 150 84 right\n" + type("0x00FF") +
          "tree IOREGTREE\n"
          // frozen: the value stays over a refresh, the others follow the target
          "click IOREGTREE 45 20 right\npoke 0x1000 0x1234 2\npoke 0x1004 7 2\nupdate 4\ntree IOREGTREE\n"
          "click IOREGTREE 150 20 right\n" + type("0x42") +
          // thawed: read again
          "click IOREGTREE 45 20 right\ntree IOREGTREE\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, "text"), "text Other value\n");
  EXPECT_EQ(lines(r.out, "Write"), "WriteWord 0x1000 0x35\nWriteWord 0x1000 0x3f\nWriteWord 0x1000 0xf\n"
                                   "WriteByte 0x1002 0xff\nWriteWord 0x1000 0x42\n");
  EXPECT_EQ(lines(r.err, "Warning"), "Warning: Field is READ ONLY \n");
  EXPECT_EQ(lines(r.out, "node 1") + lines(r.out, "node 2"),
            "node 1 [00001000] Control    <0xf>\nnode 1 [00001002] Status    <0xff>\nnode 1 [00001004] Plain    <0x0>\n"
            "node 1 [00001000] Control    <0xf>\nnode 1 [00001002] Status    <0xff>\nnode 1 [00001004] Plain    <0x7>\n"
            "node 1 [00001000] Control    <0x42>\nnode 1 [00001002] Status    <0xff>\nnode 1 [00001004] Plain    <0x7>\n"
            "node 2 Mode   Stopped <0x0>\nnode 2 Low   Low value 0xf\nnode 2 Prescaler   <0x0>\nnode 2 Pair   <0x1>\n"
            "node 2 Mode   Stopped <0x0>\nnode 2 Low   Low value 0xf\nnode 2 Prescaler   <0x0>\nnode 2 Pair   <0x1>\n"
            "node 2 Mode   Other mode 0x4\nnode 2 Low   Low value 0x2\nnode 2 Prescaler   <0x0>\nnode 2 Pair   <0x1>\n");
}

// The refresh after a command: a register whose value moved is labelled
// again, one under an open editor too (its text is the editor's then), and a
// browser closed is left out while the others go on.
TEST(Vantor, RefreshFollowsTheTargetInEveryOpenBrowser) {
  IoFolder io;
  io.add("a.iod", "A\nW 0,Ra\n E 3,0,Low\n");
  io.add("b.iod", "B\nW 4,Rb\n");
  RunResult r = io.bench(choose("A|B", "0"),
                         "menu 1360\npoke 0 0x11 2\npoke 4 0x22 2\nupdate 4\ntree IOREGTREE\ntree IOREGTREE#2\n"
                         "key IOREGTREE 0x24\nkey IOREGTREE 0x6a\nclick IOREGTREE 150 20 right\ntree IOREGTREE\n"
                         "update 4\ntree IOREGTREE\n"
                         "wclose IOREGHOST\npoke 0 0x33 2\npoke 4 0x44 2\nupdate 4\nwindows\ntree IOREGTREE\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = lines(r.out, "node") + lines(r.out, "window IOREGHOST");
  // Which module the first browser holds follows the folder's order.
  bool afirst = out.find("node 0 A") < out.find("node 0 B");
  std::string first = afirst ? "A" : "B", second = afirst ? "B" : "A";
  auto reg = [](const std::string &m, const char *value) {
    return m == "A" ? std::string("node 1 [00000000] Ra    <") + value + ">\nnode 2 Low   <0x" + value[3] + ">\n"
                    : std::string("node 1 [00000004] Rb    <") + value + ">\n";
  };
  std::string editing = first == "A" ? "node 1 [00000000] Ra   \nnode 2 Low   <0x1>\n" : "node 1 [00000004] Rb   \n";
  EXPECT_EQ(out, "node 0 " + first + "\n" + reg(first, first == "A" ? "0x11" : "0x22") + "node 0 " + second + "\n" +
                     reg(second, second == "A" ? "0x11" : "0x22") + "node 0 " + first + "\n" + editing + "node 0 " +
                     first + "\n" + reg(first, first == "A" ? "0x11" : "0x22") + "node 0 " + second + "\n" +
                     reg(second, second == "A" ? "0x33" : "0x44") + "window IOREGHOST-1 47 85 617 482 562 370 " + second +
                     " Browser\n");
}

// A long line is one line: no piece of it declares a register of its own.
TEST(Vantor, LongLinesAreReadWhole) {
  IoFolder io;
  io.add("long.iod", "Long\nW 0," + std::string(505, 'x') + "W 4,Fake\r\n E 3,0,Low\n");
  RunResult r = io.bench(choose("Long", "0"), "menu 1360\ntree IOREGTREE\n");
  EXPECT_EQ(lines(r.out, "node"), "node 0 Long\nnode 1 [00000000] " + std::string(505, 'x') +
                                      "W 4,Fake    <0x0>\nnode 2 Low   <0x0>\n");
}

TEST(Vantor, DemoDescriptionLoads) {
  RunResult r = RunBench("-d " + quote(testkit::bindir()), "load " + vantor() + "\ninit\n");
  EXPECT_EQ(lines(r.out, "init"), "init 1\n");
}

}  // namespace
