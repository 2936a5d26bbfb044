// The kernel upper layer and the OSEK awareness on the extension bench: the
// Kernel popup, the description dialog, loading the kernel library, the
// ORTI file's menu items and the trees with their value labels.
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

// The "Kernel" popup of each menubar listing, with its items.
std::string kernelmenu(const std::string &out) {
  std::string got;
  bool in = false;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    // Output without a final newline still gives up its last line; the next position then lies
    // past the size and ends the loop.
    if (end == std::string::npos) end = out.size();
    std::string l = out.substr(at, end - at);
    // Every depth-0 line decides anew: "menu 0 popup grayed Kernel" switches the capture on, and
    // the next popup with another name switches it off. The blank in " Kernel" keeps out a name
    // that merely ends in those letters.
    if (l.compare(0, 7, "menu 0 ") == 0) in = l.size() > 7 && l.compare(l.size() - 7, 7, " Kernel") == 0;
    // The capture can still be on after a listing ends, so lines of other commands, such as "node"
    // or "LeftStatus", are filtered out here.
    if (in && l.compare(0, 5, "menu ") == 0) got += l + "\n";
    at = end + 1;
  }
  return got;
}

// The bench on commands from dir, its dialogs answered by script.
RunResult bench(const TempDir &dir, const std::string &script, const std::string &commands) {
  // The script has to be on disk before the run, and TQ_SCRIPT names it relative to dir, which the
  // cd makes the current folder.
  writefile(dir.file("script"), script);
  return RunBench("", commands, "cd " + quote(dir.path()) + " && TQ_SCRIPT=script");
}

// The answer to one kernel selection: pick name in control 120, then press button 1. Answers are
// concatenated in the order in which the dialogs open, with a "file" line after those that lead on
// to the ORTI file.
std::string choose(const std::string &name) { return "dialog KRNSELECT\n  select 120 " + name + "\n  press 1\n"; }

// ALARM and TIMER are declared but have no instances, which is what greys their menu items. PRIO
// has a description and so is labelled "priority", while STATE falls back to its name. STACK is
// both a type and an attribute of TASK, so the two must not be confused.
const char *const kOrti =
    "IMPLEMENTATION demo {\n"
    "  TASK { UINT16 PRIO, \"priority\"; ENUM UINT8 [ \"RUNNING\" = 0, \"READY\" = 1 ] STATE;\n"
    "         ADDRESS STACK; STRING NAME; };\n"
    "  STACK { UINT32 SIZE; };\n"
    "  ALARM { UINT32 TIME; };\n"
    "  TIMER { UINT8 T; };\n"
    "};\n"
    "TASK t1 { PRIO = \"prio\"; STATE = \"st\"; STACK = \"4096\"; NAME = \"a b\"; };\n"
    "TASK t2 { PRIO = \"prio + 1\"; STATE = \"st + 1\"; STACK = \"stk\"; NAME = \"x\"; };\n"
    "STACK s1 { SIZE = \"256\"; };\n";

// prio is set to 5 and stk to 0x1234. st is not poked and is expected to read 0, hence RUNNING for
// t1 and, through "st + 1", READY for t2.
const std::string kSymbols = "sym prio 0x2000 2\nsym st 0x2002 1\nsym stk 0x2004 4\npoke 0x2000 5 2\npoke 0x2004 0x1234 4\n";

std::string kernavo() { return testkit::bindir() + "/KERNELS/kernavo.so"; }

TEST(Kernel, SelectStartsOsekWithItsMenuAndBrowsers) {
  TempDir dir;
  writefile(dir.file("k.ort"), kOrti);
  // The ids follow from Select: 30010 is the browser, and the types take 30011 to 30014 in their
  // order of declaration. Thus 30015 belongs to no type, and its menuhelp is expected to add no
  // status line.
  RunResult r = bench(dir, choose("OSEK") + "file " + dir.file("k.ort") + "\n",
                      kSymbols + "load " + kernavo() + "\ninit\nmenubar\nmenu 30000\nmenubar\n"
                                 "menuhelp 30010\nmenuhelp 30011\nmenuhelp 30014\nmenuhelp 30015\n"
                                 "menu 30010\ntree OSEKTREE\n"
                                 // a run changes the state: only that label follows
                                 "poke 0x2002 1 1\nupdate 4\ntree OSEKTREE\n"
                                 "menu 30011\ntree OSEKTREE#2\nmenu 30013\nwindows\n"
                                 "status 1\nmenubar\nstatus 0\n"
                                 // closing the browser and opening it again builds a new tree
                                 "wclose OSEKHOST\nmenu 30010\nwindows\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The popups of all three menubar listings come first and the status lines after them, so this
  // comparison does not check how the two interleave.
  EXPECT_EQ(kernelmenu(r.out) + lines(r.out, "LeftStatus"),
            // before the start, after it, while running
            "menu 0 popup enabled Kernel\nmenu 1 30000 enabled Select\n"
            "menu 0 popup enabled Kernel\nmenu 1 30000 grayed Select\nmenu 1 separator\n"
            "menu 1 30010 enabled &Kernel Browser\nmenu 1 separator\nmenu 1 30011 enabled &Task\n"
            "menu 1 30012 enabled &Stack\nmenu 1 30013 grayed &Alarm\nmenu 1 30014 grayed T&imer\n"
            "menu 0 popup grayed Kernel\nmenu 1 30000 grayed Select\nmenu 1 separator\n"
            "menu 1 30010 enabled &Kernel Browser\nmenu 1 separator\nmenu 1 30011 enabled &Task\n"
            "menu 1 30012 enabled &Stack\nmenu 1 30013 grayed &Alarm\nmenu 1 30014 grayed T&imer\n"
            "LeftStatus Reading Orti File ... \nLeftStatus Checking Orti File ... \nLeftStatus \n"
            "LeftStatus Browse Kernel Structures\nLeftStatus Browse Kernel TASK(s)\nLeftStatus Browse Kernel TIMER(s)\n");
  // The formulas worked out: "prio + 1" is 6, and the ADDRESS formula "4096" is shown in
  // hexadecimal as 0x1000.
  const std::string browser = "node 0 TASK\nnode 1 t1\nnode 2 priority: 5\nnode 2 STATE: RUNNING\n"
                              "node 2 STACK: 0x1000\nnode 2 NAME: a b\nnode 1 t2\nnode 2 priority: 6\n"
                              "node 2 STATE: READY\nnode 2 STACK: 0x1234\nnode 2 NAME: x\n"
                              "node 0 STACK\nnode 1 s1\nnode 2 SIZE: 256\n";
  // With st at 1, t1 becomes READY, and t2 computes 2, which no item of the enumeration has, so
  // its label shows question marks.
  std::string after = browser;
  after.replace(after.find("RUNNING"), 7, "READY");
  // After the first replacement both tasks read "STATE: READY". The search text therefore runs on
  // into the STACK line of t2, but only its first 12 characters, "STATE: READY", are replaced.
  after.replace(after.find("STATE: READY\nnode 2 STACK: 0x1234"), 12, "STATE: ????????");
  // Three trees in a row: the browser before the poke, the browser after it, and the view of TASK
  // alone, where the instances move up to depth 0 because there is no type node.
  EXPECT_EQ(lines(r.out, "node"), browser + after +
                                      "node 0 t1\nnode 1 priority: 5\nnode 1 STATE: READY\nnode 1 STACK: 0x1000\n"
                                      "node 1 NAME: a b\nnode 0 t2\nnode 1 priority: 6\nnode 1 STATE: ????????\n"
                                      "node 1 STACK: 0x1234\nnode 1 NAME: x\n");
  // The greyed ALARM opens nothing; the second browser is a fresh one.
  std::string windows = lines(r.out, "window OSEK");
  EXPECT_EQ(windows.find("ALARM"), std::string::npos) << windows;
  // Closing the first host makes the TASK window number 1, and the reopened browser becomes number
  // 2. It is expected at the second position, 47 85, which is 23 further on both axes than its
  // first place at 24 62.
  EXPECT_EQ(lines(windows, "window OSEKHOST"),
            "window OSEKHOST-1 24 62 594 459 562 370 Kernel Browser\nwindow OSEKHOST-2 47 85 617 482 562 370 TASK\n"
            "window OSEKHOST-1 47 85 617 482 562 370 TASK\nwindow OSEKHOST-2 47 85 617 482 562 370 Kernel Browser\n");
}

TEST(Kernel, RefusalsLeaveSelectForAnotherTry) {
  TempDir dir;
  std::string k = dir.file("k/");
  // The libraries are copied beside the descriptions because a DLL= name is looked up in that
  // folder, as the expected path of nothere.so shows.
  testkit::run("mkdir -p " + quote(k) + " && cp " + quote(kernavo()) + " " +
               quote(testkit::bindir() + "/KERNELS/krellim.so") + " " + quote(testkit::tooldir() + "/kitfixture.so") +
               " " + quote(k));
  // Two descriptions that are offered but cannot start: one names a library that does not exist,
  // the other a library that loads but lacks the kernel entry.
  writefile(k + "bad.krn", "[KERNEL]\nDLL=nothere.so\nNAME=Missing\n");
  writefile(k + "noent.krn", "[KERNEL]\nDLL=kitfixture.so\nNAME=NoEntry\n");
  // An empty DLL= and a file named just ".krn" must both stay out of the list, while the
  // upper-case extension of UPPER.KRN must be accepted.
  writefile(k + "empty.krn", "[KERNEL]\nDLL=\nNAME=Hidden\n");
  writefile(k + ".krn", "[KERNEL]\nDLL=krellim.so\nNAME=Short\n");
  writefile(k + "UPPER.KRN", "[KERNEL]\nDLL=krellim.so\nNAME=Upper OSEK\n");
  // The text ends before the closing brace, so the reader itself gives up. The next file parses
  // well and fails only when its formula "nothere" is evaluated.
  writefile(dir.file("bad.ort"), "IMPLEMENTATION x {\n");
  writefile(dir.file("check.ort"), "IMPLEMENTATION x { T { UINT8 A; }; }; T t { A = \"nothere\"; };\n");
  std::string many = "IMPLEMENTATION x {\n";
  // The reader sets no limit on types and there are no formulas to fail, so these 257 types pass
  // both the parse and the check and are refused only afterwards.
  for (int i = 0; i < 257; i++) many += " T" + std::to_string(i) + " { UINT8 A; };\n";
  writefile(dir.file("many.ort"), many + "};\n");
  // The formula is a constant because this bench defines no symbols.
  writefile(dir.file("k.ort"), "IMPLEMENTATION x { ALARM { UINT8 A; }; }; ALARM a { A = \"1\"; };\n");
  std::string script = choose("Hidden") + choose("Short") + choose("Missing") + choose("NoEntry") +
                       choose("Upper OSEK") + "file cancel\n" + choose("Upper OSEK") + "file " + dir.file("bad.ort") +
                       "\n" + choose("Upper OSEK") + "file " + dir.file("check.ort") + "\n" + choose("Upper OSEK") +
                       "file " + dir.file("many.ort") + "\n" + choose("Upper OSEK") + "file " + dir.file("k.ort") + "\n";
  std::string commands = "load k/kernavo.so\ninit\n";
  // One Select for each of the nine answers in the script: Hidden, Short, Missing, NoEntry and
  // five times Upper OSEK. If a refusal left Select greyed, the later answers would never be used.
  for (int i = 0; i < 9; i++) commands += "menu 30000\n";
  RunResult r = bench(dir, script, commands + "menubar\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("no entry 'Hidden'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no entry 'Short'"), std::string::npos) << r.err;
  // The cancelled file dialog gives the interface error alone. check.ort gives three boxes: the
  // summary from CheckOrtiModel, the pointer to ORTICHK.LOG and the interface error.
  EXPECT_EQ(lines(r.err, "Error: "),
            "Error: Can't Load DLL: " + k + "nothere.so\n"
            "Error: Missing Entry in DLL: " + k + "kitfixture.so\n"
            "Error: Error in KERNEL Interface \n"
            "Error: Incorrect ORTI file. Please check ORTI.LOG\nError: Error in KERNEL Interface \n"
            "Error: ERRORS IN ORTI FILE ..... \n"
            "Error: Incorrect ORTI file. Please check ORTICHK.LOG\nError: Error in KERNEL Interface \n"
            "Error: Too many object types in ORTI file\nError: Error in KERNEL Interface \n");
  // Only the accepted file's types: nothing of the refused ones stayed.
  EXPECT_EQ(lines(kernelmenu(r.out), "menu 1"), "menu 1 30000 grayed Select\nmenu 1 separator\n"
                                    "menu 1 30010 enabled &Kernel Browser\nmenu 1 separator\n"
                                    "menu 1 30011 enabled &Alarm\n");
}

}  // namespace

namespace {

// The whole road in tev itself: the debugger's own evaluator on a program
// with debug information, its menus and its snapshot.
TEST(Kernel, OsekInTevOnAProgram) {
  TempDir dir;
  RunResult r = awaretest::buildprogram(dir, "unsigned short prio = 5;\nunsigned char st = 1;\nfloat ratio = 1.5;\n"
                                             "int main(void) { return prio + st; }\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The quoted base makes the evaluator see "(unsigned char) (st)", so this also tests that the
  // debugger accepts a cast. With st at 1 the label is READY.
  writefile(dir.file("k.ort"),
            "IMPLEMENTATION demo {\n"
            "  TASK { UINT16 PRIO, \"priority\"; ENUM \"unsigned char\" [ \"RUNNING\" = 0, \"READY\" = 1 ] STATE;\n"
            "         ADDRESS STACK; FLOAT RATIO; };\n"
            "};\n"
            "TASK t1 { PRIO = \"prio\"; STATE = \"st\"; STACK = \"4096\"; RATIO = \"ratio\"; };\n");
  // The old snapshot is removed before each run, so that a run which writes none cannot pass on
  // the files of the one before. The timeout ends a debugger that hangs.
  auto tev = [&](const std::string &script) {
    writefile(dir.file("script"), script);
    testkit::run("rm -rf " + quote(dir.file("snap")));
    return testkit::run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TQ_SETTINGS_DIR=. TQ_SCRIPT=script timeout 60 " +
                        quote(testkit::bindir() + "/tev") + " -b k.out");
  };
  // The id of "Select" as the debugger gave it.
  r = tev("snap " + dir.file("snap") + "\nquit\n");
  std::string frame = testkit::readfile(dir.file("snap/TEV-1.txt"));
  size_t at = frame.find(" - Select\n");
  ASSERT_NE(at, std::string::npos) << frame << r.err;
  // The id is the number between the last blank and " - Select". The search starts at - 1 because
  // the blank at that position would otherwise be found itself.
  size_t start = frame.rfind(' ', at - 1) + 1;
  int select = std::stoi(frame.substr(start, at - start));
  // A new process, which relies on Select getting the same id as in the first run; the browser
  // again lies 10 above it.
  r = tev("menu " + std::to_string(select) + "\n" + choose("OSEK") + "file " + dir.file("k.ort") + "\nmenu " +
          std::to_string(select + 10) + "\nsnap " + dir.file("snap") + "\nquit\n");
  EXPECT_EQ(lines(testkit::readfile(dir.file("snap/OSEKTREE-1.txt")), "node"),
            "node 0 TASK\nnode 1 t1\nnode 2 priority: 5\nnode 2 STATE: READY\nnode 2 STACK: 0x1000\n"
            "node 2 RATIO: 1.500000e+00\n")
      << r.err;
  // The check writes to this log only when a formula fails, so empty means that none did.
  EXPECT_EQ(testkit::readfile(dir.file("ORTICHK.LOG")), "");
}

}  // namespace
