// The display widgets on the extension bench: titles and placement, what
// they draw for the stored values, klaxo's alarm, the address dialog through
// an answer script, and the hooks of closed displays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "benchrun.h"

namespace {

std::string widget(const char *name) { return testkit::bindir() + "/GRAPHICS/" + name + ".so"; }
// The text is the head of a bench script. Tests append further commands after the newline of
// "init", one per line, so each appended command must end with its own newline.
std::string start(const char *name) { return "load " + widget(name) + "\ninit\n"; }

// Tests join several calls with +, so the expected text is grouped by prefix in the order of the
// calls. It doesn't check how lines of different prefixes interleave.
std::string lines(const std::string &out, const std::string &prefix) { return BenchLines(out, prefix); }

// One row holds what a library is expected to report. The tests that loop over the rows build
// their expected text from these fields, so a changed caption, width or title format in a widget
// must be changed here too.
struct Kind {
  const char *name, *cls, *description;
  int width;
  const char *symtitle;
  const char *init;   // with GetTevInstallDir missing
};
// The symbol titles differ on purpose: dialon shows the address without 0x.
const Kind kinds[] = {
    {"klaxo", "Klaxo", "8 BITS ALARM WARNING ", 140, "counter [0x2000]", "init 0"},
    {"glimmet", "GLIMMET", "8 BITS LED DISPLAY ", 140, "counter [0x2000]", "init 1"},
    {"dialon", "DIALON", "8 BITS GAGE DISPLAY ", 140, "counter [2000]", "init 0"},
    {"glimmex", "GLIMMEX", "16 BITS LED DISPLAY ", 255, "counter [0x2000]", "init 1"},
};

TEST(Widgets, EntriesAndTheApiTheyBind) {
  for (const Kind &k : kinds) {
    testkit::RunResult r = RunBench("", start(k.name));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out, "description") + lines(r.out, "loadtype") + lines(r.out, "command") +
                  lines(r.out, "version") + lines(r.out, "accepted") + lines(r.out, "init"),
              std::string("description ") + k.description + "\nloadtype 0\ncommand " + k.name +
                  "\nversion V1.0a (11-JUL-2002)\naccepted\ninit 1\n")
        << k.name;
    // Only a simulation is accepted; the processor does not matter.
    r = RunBench("-e 2", start(k.name));
    EXPECT_EQ(lines(r.out, "refused"), "refused\n") << k.name;
    // Two changes are tried in one run: another processor and a missing API entry. Only the init
    // line is compared, so "init 0" marks the libraries that need the entry and "init 1" those
    // that start without it.
    r = RunBench("-p ST7 -x GetTevInstallDir", start(k.name));
    EXPECT_EQ(lines(r.out, "init"), std::string(k.init) + "\n") << k.name;
  }
}

// A symbol's display and then a bare address's, cascading from (120, 120):
// the second is titled without the symbol.
TEST(Widgets, TitlesAndCascade) {
  for (const Kind &k : kinds) {
    // The extra blanks around 0x2001 are deliberate: the second title must still come out as plain
    // [0x2001].
    testkit::RunResult r = RunBench("", "sym counter 0x2000 1\n" + start(k.name) + "call " + k.name + " counter\ncall " +
                                            k.name + "  0x2001 \nwindows\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string w = std::to_string(k.width);
    // A window line gives left, top, right, bottom, client width, client height and title. With
    // width 140, the first display spans 120 to 260 and its client area is 140 - 8 = 132 wide; the
    // second starts 20 further right and down.
    EXPECT_EQ(lines(r.out, "call") + lines(r.out, std::string("window ") + k.cls),
              "call 1\ncall 1\nwindow " + std::string(k.cls) + "-1 120 120 " + std::to_string(120 + k.width) +
                  " 170 " + std::to_string(k.width - 8) + " 23 " + k.symtitle + "\nwindow " + k.cls + "-2 140 140 " +
                  std::to_string(140 + k.width) + " 190 " + std::to_string(k.width - 8) + " 23 [0x2001]\n")
        << k.name;
  }
  // Each library keeps its own cascade.
  testkit::RunResult r = RunBench("", start("glimmet") + "call glimmet 1\n" + start("dialon") + "call dialon 2\nwindows\n");
  EXPECT_EQ(lines(r.out, "window GLIMMET") + lines(r.out, "window DIALON"),
            "window GLIMMET-1 120 120 260 170 132 23 [0x1]\nwindow DIALON-1 120 120 260 170 132 23 [0x2]\n");
}

TEST(Widgets, ArgumentsReadAsNumbers) {
  // The prefix picks the base: 017 is octal, so 15 or 0xf, while 12 is decimal, 0xc. -1 wraps to
  // 32 bits. No symbol is defined in this run, so "counter" reads as 0, as does "0x" without
  // digits.
  struct Case {
    const char *arg, *title;
  } cases[] = {{"0x1F", "[0x1f]"}, {"0X10", "[0x10]"}, {"017", "[0xf]"}, {"12", "[0xc]"},
               {"-1", "[0xffffffff]"}, {"counter", "[0x0]"}, {"0x", "[0x0]"}};
  std::string commands = start("glimmet");
  for (const Case &c : cases) commands += std::string("call glimmet ") + c.arg + "\n";
  testkit::RunResult r = RunBench("", commands + "windows\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string want;
  int at = 120, n = 1;
  for (const Case &c : cases) {
    want += "window GLIMMET-" + std::to_string(n++) + " " + std::to_string(at) + " " + std::to_string(at) + " " +
            std::to_string(at + 140) + " " + std::to_string(at + 50) + " 132 23 " + c.title + "\n";
    at += 20;
  }
  EXPECT_EQ(lines(r.out, "window GLIMMET"), want);
}

// The client area is 132 x 23: the bar runs from 5 to x = 122 * v / 255 + 5.
TEST(Widgets, KlaxoBarAndAlarm) {
  // For 191, x = 122 * 191 / 255 + 5 = 96, and FillRect leaves out the right edge, so pixel 95 is
  // green and 96 white. 192 is red but silent, since the colour changes at 192 and the alarm needs
  // more than 192. The poke of 255 raises no alarm; message 5 (WM_SIZE) then gets the new value
  // drawn.
  testkit::RunResult r = RunBench("", "sym counter 0x2000 1\n" + start("klaxo") +
                                          "call klaxo counter\n"
                                          "pixel Klaxo 7 10\n"   // 0: an empty bar
                                          "write 0x2000 191\npixel Klaxo 95 10\npixel Klaxo 96 10\npixel Klaxo 50 5\n"
                                          "echo 192\nwrite 0x2000 192\npixel Klaxo 95 10\n"
                                          "echo 193\nwrite 0x2000 193\npixel Klaxo 95 10\n"
                                          "echo 255\npoke 0x2000 255\nsend Klaxo 5 0 0\npixel Klaxo 125 10\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string folder = testkit::bindir() + "/GRAPHICS/";
  // Drops the load and init lines. If the call failed, find gives npos and substr throws, which
  // also fails the test.
  std::string out = r.out.substr(r.out.find("call 1\n"));
  EXPECT_EQ(out, "call 1\npixel 7 10 FFFFFF\npixel 95 10 64F03C\npixel 96 10 FFFFFF\npixel 50 5 000000\n"
                 "192\npixel 95 10 FF4040\n"
                 "193\nStopExecution\nPlaySound " + folder + "KLAXO.WAV 0x20001\npixel 95 10 FF4040\n"
                 "255\nsend 0\npixel 125 10 FF4040\n");
}

// Two displays of one address: each hook checks both, so one store above
// the level stops and sounds four times.
TEST(Widgets, KlaxoTwiceOnOneAddress) {
  testkit::RunResult r = RunBench("", start("klaxo") + "call klaxo 0x10\ncall klaxo 0x10\nwrite 0x10 200\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Comparing lengths counts the lines: four of 14 characters make 56. For PlaySound at least one
  // line is enough.
  EXPECT_EQ(lines(r.out, "StopExecution").size(), 4 * std::string("StopExecution\n").size()) << r.out;
  EXPECT_EQ(lines(r.out, "PlaySound").size() > 0, true);
}

// Lamp i of the 132 x 23 (247 x 23) client area centres on (10 + 15 i, 10).
TEST(Widgets, LampsShowTheBitsMostSignificantFirst) {
  // 0x81 lights lamps 0 and 7, at x = 10 and 115. For glimmex, storing 0x02 at 0x2001 turns the
  // word 0x8001 into 0x8002, so lamp 14 (x = 220) lights and lamp 15 (x = 235) goes dark.
  testkit::RunResult r = RunBench("", start("glimmet") + "call glimmet 0x2000\nwrite 0x2000 0x81\n"
                                      "pixel GLIMMET 10 10\npixel GLIMMET 25 10\npixel GLIMMET 115 10\n" +
                                      start("glimmex") + "call glimmex 0x2000\nwrite 0x2000 0x8001 2\n"
                                      "pixel GLIMMEX 10 10\npixel GLIMMEX 25 10\npixel GLIMMEX 235 10\n"
                                      // a store into the second byte repaints too
                                      "write 0x2001 0x02\npixel GLIMMEX 220 10\npixel GLIMMEX 235 10\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, "pixel"), "pixel 10 10 FF4040\npixel 25 10 800A0A\npixel 115 10 FF4040\n"
                                   "pixel 10 10 FF4040\npixel 25 10 800A0A\npixel 235 10 FF4040\n"
                                   "pixel 220 10 FF4040\npixel 235 10 800A0A\n");
}

TEST(Widgets, DialonBarIsAlwaysRed) {
  // 10 gives x = 122 * 10 / 255 + 5 = 9, so pixel 8 is in the bar and 20 is not. 250 gives x =
  // 124. klaxo would draw 10 in green.
  testkit::RunResult r = RunBench("", start("dialon") + "call dialon 0x30\nwrite 0x30 10\npixel DIALON 8 10\n"
                                      "pixel DIALON 20 10\nwrite 0x30 250\npixel DIALON 120 10\n");
  EXPECT_EQ(lines(r.out, "pixel"), "pixel 8 10 FF4040\npixel 20 10 FFFFFF\npixel 120 10 FF4040\n");
}

// Closing a display ends its hook at once; two displays of one address both
// follow each store.
TEST(Widgets, ClosingEndsOnlyItsHook) {
  // The number after # counts the open windows, so once the second display is closed, GLIMMET#2 is
  // the former third, still at 160 160. 0x80 lights lamp 0 in both, and 0x01 must darken it in
  // both survivors.
  testkit::RunResult r = RunBench("", start("glimmet") +
                                          "call glimmet 0x2000\ncall glimmet 0x2000\ncall glimmet 0x2000\ncallbacks\n"
                                          "write 0x2000 0x80\npixel GLIMMET#1 10 10\npixel GLIMMET#3 10 10\n"
                                          "wclose GLIMMET#2\ncallbacks\nwrite 0x2000 0x01\npixel GLIMMET#1 10 10\n"
                                          "pixel GLIMMET#2 10 10\nwindows\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, "callbacks") + lines(r.out, "pixel") + lines(r.out, "window GLIMMET"),
            "callbacks step 0 event 0 load 0 reset 0 status 0 update 1 session 0 hooks 3\n"
            "callbacks step 0 event 0 load 0 reset 0 status 0 update 1 session 0 hooks 2\n"
            "pixel 10 10 FF4040\npixel 10 10 FF4040\npixel 10 10 800A0A\npixel 10 10 800A0A\n"
            "window GLIMMET-1 120 120 260 170 132 23 [0x2000]\nwindow GLIMMET-2 160 160 300 210 132 23 [0x2000]\n");
}

// The word alone opens the dialog named like the library: "Symbol" first,
// then "Address" read as a number; an empty field or no symbol keeps it open;
// Escape opens nothing.
TEST(Widgets, AddressDialog) {
  // Control 11 is the symbol list and 10 the address field; 1000 and 1001 choose between them.
  // Button 1 accepts and 2 cancels. A null title means that no display may open.
  struct Case {
    const char *name, *answer, *call, *title;
  } cases[] = {
      {"glimmet", "dialog GLIMMET\n  select 11 counter\n  press 1\n", "call 1", "counter [0x2000]"},
      {"klaxo", "dialog KLAXO\n  check 1001 1\n  set 10 0x30\n  press 1\n", "call 1", "[0x30]"},
      {"dialon", "dialog Extensions\n  check 1001 1\n  set 10 \n  press 1\n  set 10 017\n  press 1\n", "call 1",
       "[0xf]"},
      {"glimmex", "dialog GLIMMEX\n  check 1001 1\n  check 1000 1\n  press 1\n  select 11 other\n  press 1\n",
       "call 1", "other [0x2010]"},
      {"glimmet", "dialog GLIMMET\n  press 1\n", "call 0", nullptr},   // no symbol chosen, then nobody answers
      {"klaxo", "dialog KLAXO\n  press 2\n", "call 0", nullptr},
  };
  for (const Case &c : cases) {
    testkit::TempDir dir;
    testkit::writefile(dir.file("s"), c.answer);
    testkit::RunResult r = RunBench("", "sym counter 0x2000 1\nsym other 0x2010 2\n" + start(c.name) + "call " + c.name +
                                            "\nwindows\n",
                                    "TQ_SCRIPT=" + testkit::quote(dir.file("s")));
    EXPECT_EQ(r.status, 0) << r.err;
    // Keeps what is listed after the MDICLIENT line, which is empty when no display opened.
    std::string windows = lines(r.out, "window ");
    windows = windows.substr(windows.find("MDICLIENT"));
    windows = windows.substr(windows.find('\n') + 1);
    EXPECT_EQ(lines(r.out, "call"), std::string(c.call) + "\n") << c.name << " " << c.answer;
    std::string want = c.title ? std::string(" ") + c.title + "\n" : "";
    // Only the end of the listing is compared, so placement is not checked here. The size test
    // comes first because the unsigned subtraction would wrap on a shorter listing.
    if (c.title)
      EXPECT_TRUE(windows.size() > want.size() && windows.compare(windows.size() - want.size(), want.size(), want) == 0)
          << windows;
    else
      EXPECT_EQ(windows, "") << windows;
  }
}

}  // namespace
