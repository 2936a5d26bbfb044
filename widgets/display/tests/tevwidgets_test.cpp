// The display widgets in a headless tev: loaded from the Extensions dialog,
// opened from the command window, following a program that counts a byte
// up, on the GUI thread ("go") and on the worker thread ("start"); klaxo
// stops the run at 193.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "testkit.h"

using namespace testkit;

namespace {

// A program that counts a byte up with stb.
const char kByteCounter[] =
    " xdef _start\n_start: li r4,0x2000\n li r3,0\nloop: stb r3,0(r4)\n addi r3,r3,1\n b loop\n"
    " switch .data\ncounter: dc.b 0\n xdef counter\n";

struct Tev {
  TempDir dir;
  explicit Tev(const std::string &source = kByteCounter) {
    run("mkdir -p " + quote(dir.file("bin/GRAPHICS")) + " " + quote(dir.file("settings")));
    EXPECT_EQ(run("cp " + quote(bindir() + "/tev") + " " + quote(dir.file("bin/tev"))).status, 0);
    for (const char *w : {"klaxo", "glimmet"})
      EXPECT_EQ(run("cp " + quote(bindir() + "/GRAPHICS/" + w + ".so") + " " + quote(dir.file("bin/GRAPHICS"))).status,
                0);
    writefile(dir.file("p.s"), source);
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " -xx p.s && " +
                      quote(bindir() + "/tlppc") + " -o p.out -booke -e _start -b .text=0x1000 -b .data=0x2000 p.o");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    writefile(dir.file("c.in"), "cmdwin /s\n");
  }
  // Loads klaxo and glimmet from the dialog, types the lines into the
  // command window (a "wait" is the script's), runs the script lines then,
  // snaps and quits.
  RunResult tev(const std::vector<std::string> &typed, const std::string &answers = "", const std::string &then = "") {
    std::string script =
        "menu 1350\ndialog EXTENSIONS\n  select 200 \"8 BITS ALARM WARNING \"\n  press 100\n"
        "  select 200 \"8 BITS LED DISPLAY \"\n  press 100\n  press 102\n" + answers;
    for (const std::string &t : typed) script += t.compare(0, 5, "wait ") == 0 ? t + "\n" : "type " + t + "\nkey 13\n";
    script += then;
    // The frame, where the lines were typed, lies over the displays: its
    // minimise button (screen 979, 8) shows them.
    writefile(dir.file("script"), script + "click TEV 979 -31\nsnap snap\nquit\n");
    return run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=settings TQ_SCRIPT=script " +
               "timeout 60 bin/tev -b -v -i c.in p.out");
  }
  std::string snap(const std::string &name) { return readfile(dir.file("snap/" + name)); }
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The colour at client point (x, y) of the window of that snapshot file: its
// frame is 4 pixels wide and its client area 23 pixels high.
std::string pixel(Tev &t, const std::string &file, int x, int y) {
  std::string s = t.snap(file);
  int left = 0, top = 0, right = 0, bottom = 0;
  size_t at = s.find("\nrect ");
  if (at == std::string::npos || sscanf(s.c_str() + at, "\nrect %d %d %d %d", &left, &top, &right, &bottom) != 4)
    return "no window";
  int w = 0, h = 0;
  std::vector<DWORD> px;
  if (!harness::ReadPng(t.dir.file("snap/screen.png"), &w, &h, &px)) return "no picture";
  int sx = left + 4 + x, sy = bottom - 4 - 23 + y;
  char b[8];
  snprintf(b, sizeof b, "%06X", (unsigned)(px[(size_t)sy * w + sx] & 0xffffff));
  return b;
}

void expectstoppedat193(Tev &t, const RunResult &r, const std::string &firsttitle) {
  EXPECT_EQ(r.status, 0) << r.err;
  std::string cmd = t.snap("WINCMD-1.txt");
  EXPECT_TRUE(has(cmd, "counter = 193")) << cmd;
  std::string klaxo = t.snap("Klaxo-1.txt"), glimmet = t.snap("GLIMMET-1.txt");
  EXPECT_TRUE(has(klaxo, "title counter [0x2000]\nrect 120 120 260 170\n")) << klaxo;
  EXPECT_TRUE(has(glimmet, "title " + firsttitle + "\nrect 120 120 260 170\n")) << glimmet;
  EXPECT_TRUE(has(t.snap("GLIMMET-2.txt"), "rect 140 140 280 190\n"));
  // klaxo, opened last, lies on top: a red bar. 193 is 0xc1: the second
  // glimmet shows lamps 0 and 7 lit, 2 dark, below klaxo's lower edge.
  EXPECT_EQ(pixel(t, "Klaxo-1.txt", 95, 10), "FF4040");
  EXPECT_EQ(pixel(t, "GLIMMET-2.txt", 10, 12) + pixel(t, "GLIMMET-2.txt", 40, 12) +
                pixel(t, "GLIMMET-2.txt", 115, 12),
            "FF4040800A0AFF4040");
}

TEST(WidgetsInTev, FollowTheProgramAndStopIt) {
  Tev t;
  // The first display's address comes from the dialog's list of the
  // program's variables.
  RunResult r = t.tev({"glimmet", "glimmet 0x2000", "klaxo counter", "go", "x counter"},
                      "dialog GLIMMET\n  select 11 counter\n  press 1\n");
  expectstoppedat193(t, r, "counter [0x2000]");
}

// The run klaxo stopped says so: in the command window, and with that
// closed in the status bar.
TEST(WidgetsInTev, TheStopSaysItCameFromTheDisplay) {
  const std::string said = "***** stopped by an extension at 0x0000100c";
  Tev open;
  RunResult r = open.tev({"klaxo counter", "go"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(open.snap("WINCMD-1.txt"), said)) << open.snap("WINCMD-1.txt");
  // The command window closed (300), Go (201) from the menu.
  Tev closed;
  r = closed.tev({"klaxo counter"}, "", "menu 300\nmenu 201\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string status = closed.snap("msctls_statusbar32-1.txt");
  EXPECT_TRUE(has(status, said)) << status;
}

TEST(WidgetsInTev, HooksOnTheWorkerThread) {
  Tev t;
  RunResult r = t.tev({"glimmet 0x2000", "glimmet 0x2000", "klaxo counter", "internals", "start", "wait 1500",
                       "status", "x counter"});
  expectstoppedat193(t, r, "[0x2000]");
  EXPECT_TRUE(has(t.snap("WINCMD-1.txt"), "STOPPED")) << t.snap("WINCMD-1.txt");
}

// The low byte of a word (0x2003) or of the second of two words (0x2007)
// counted up by stores wider than a byte: each store reaches the display,
// which stops the run at 193. A display of another byte of the word stays
// at 0 (green).
TEST(WidgetsInTev, StoresOverTheWatchedByteReachIt) {
  struct Case {
    const char *store, *watched;
  } cases[] = {
      {" stw r3,0(r4)", "0x2003"},
      {" sth r3,2(r4)", "0x2003"},
      {" mr r31,r3\n stmw r30,0(r4)", "0x2007"},
  };
  for (const Case &c : cases) {
    Tev t(std::string(" xdef _start\n_start: li r4,0x2000\n li r3,0\n li r30,0\nloop:") + c.store +
          "\n addi r3,r3,1\n b loop\n switch .data\ncounter: dc.l 0,0\n xdef counter\n");
    RunResult r = t.tev({std::string("klaxo 0x2001"), std::string("klaxo ") + c.watched, "go",
                         std::string("x *(unsigned char *)") + c.watched});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string cmd = t.snap("WINCMD-1.txt");
    EXPECT_TRUE(has(cmd, std::string("*(unsigned char *)") + c.watched + " = 193")) << c.store << "\n" << cmd;
    EXPECT_EQ(pixel(t, "Klaxo-2.txt", 95, 10), "FF4040") << c.store;
    // The part of the first display that the second leaves uncovered.
    EXPECT_EQ(pixel(t, "Klaxo-1.txt", 10, 10), "FFFFFF") << c.store;
  }
}

// mm and fill write without the simulator: the display shows what they
// wrote once the views are refreshed.
TEST(WidgetsInTev, MmAndFillReachTheDisplay) {
  Tev t;
  // Both displays open on 0: a white bar but for its first 5 pixels.
  RunResult r = t.tev({"klaxo 0x2002", "fill /l 0x2000, 4 0x00c8c8c8", "klaxo 0x2000", "mm /b 0x2000, 200"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pixel(t, "Klaxo-1.txt", 10, 10), "FF4040");
  EXPECT_EQ(pixel(t, "Klaxo-2.txt", 95, 10), "FF4040");
}

}  // namespace
