// The windowed debugger run for real, headless: start-up from the command
// line and the settings, the snapshot files of its windows, the settings it
// writes at the end, its error texts and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit.h"

using namespace testkit;

namespace {

struct Gui {
  TempDir dir;
  Gui() {
    writefile(dir.file("p.s"), " xdef _start\n xdef _main\n_start:\n_main: li r3,0\n li r4,3\n nop\n");
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " p.s && " +
                      quote(bindir() + "/tlppc") + " -o q.out -b .text=0x1000 p.o");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    run("mkdir -p " + quote(dir.file("settings")) + " " + quote(dir.file("snap")));
  }
  // tev with the given arguments, headless, its settings and snapshots in
  // the folder; a script when given.
  std::string env() {
    return "TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + quote(dir.file("settings")) +
           " TQ_SNAPSHOT=" + quote(dir.file("snap"));
  }
  RunResult tev(const std::string &args, const std::string &script = "") {
    std::string e = env();
    if (!script.empty()) {
      writefile(dir.file("script"), script);
      e += " TQ_SCRIPT=script";
    }
    return run("cd " + quote(dir.path()) + " && " + e + " timeout 60 " + quote(bindir() + "/tev") + " " + args);
  }
  std::string snap(const std::string &name) { return readfile(dir.file("snap/" + name)); }
  std::string settings() { return readfile(dir.file("settings/DUZUZAD.INI")); }
};

bool hasrow(const std::string &snap, const std::string &a, const std::string &b) {
  size_t pos = 0;
  while ((pos = snap.find("\nrow ", pos)) != std::string::npos) {
    size_t end = snap.find('\n', pos + 1);
    std::string row = snap.substr(pos, end - pos);
    if (row.find(a) != std::string::npos && row.find(b) != std::string::npos) return true;
    pos = end;
  }
  return false;
}

TEST(TevGui, StartsRunsTheCommandFileAndWritesItsSettings) {
  Gui g;
  writefile(g.dir.file("c.in"), "cmdwin /s\nx 1+2\nx $pc\nquit\n");
  writefile(g.dir.file("TEV_TEMP.TEV"), "");
  RunResult r = g.tev("-b -v -i c.in q.out");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string cmd = g.snap("WINCMD-1.txt");
  EXPECT_TRUE(hasrow(cmd, "1+2 = 3", "")) << cmd;
  // The program word after the options was loaded.
  EXPECT_TRUE(hasrow(cmd, "$pc = 0x1000", "")) << cmd;
  std::string main = g.snap("TEV-1.txt");
  EXPECT_NE(main.find("class TEV\ntitle Tev"), std::string::npos) << main.substr(0, 200);
  // Help stays last, right-justified, after the popups the extensions insert.
  EXPECT_NE(main.find(" -1 popup,rightjustify He&lp"), std::string::npos);
  // The PC of the loaded program has no call frame: the disassembly window
  // is open and its button checked.
  EXPECT_NE(g.snap("ToolbarWindow32-1.txt").find("button 17 320 5 2 Toggle Disassembly Window"), std::string::npos);
  EXPECT_NE(g.snap("msctls_statusbar32-1.txt").find("class msctls_statusbar32"), std::string::npos);
  std::string ini = g.settings();
  EXPECT_NE(ini.find("<F1>=13001,0,0,0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("<F2>=0,0,0,0"), std::string::npos);
  // A fresh folder's layout turns saving on exit off: no colours written.
  EXPECT_EQ(ini.find("[Colors]"), std::string::npos);
  EXPECT_FALSE(exists(g.dir.file("TEV_TEMP.TEV")));
  EXPECT_EQ(run("ls " + quote(g.dir.path()) + "/*.tev 2>/dev/null").out, "");
}

TEST(TevGui, IllegalOptionLoadsNothingAndRunsTheFile) {
  Gui g;
  writefile(g.dir.file("c.in"), "cmdwin /s\nx $pc\nquit\n");
  RunResult r = g.tev("-b -v -i c.in -x q.out");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Error: Illegal Option: -x q.out\n"), std::string::npos) << r.err;
  EXPECT_TRUE(hasrow(g.snap("WINCMD-1.txt"), "$pc = 0x0", "")) << g.snap("WINCMD-1.txt");
}

// The output command's file takes the output while no command window is
// open, as it does in batch mode; the window stays closed.
TEST(TevGui, TheOutputFileTakesTheOutputWithTheWindowClosed) {
  Gui g;
  writefile(g.dir.file("c.in"), "output o.txt\nx 1+2\nx $pc\noutput\nquit\n");
  RunResult r = g.tev("-b -v -i c.in q.out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(exists(g.dir.file("snap/WINCMD-1.txt")));
  RunResult batch = run("cd " + quote(g.dir.path()) + " && mv o.txt gui.txt && TQ_SETTINGS_DIR=settings " +
                        quote(bindir() + "/tev") + " -c -v -i c.in q.out >/dev/null");
  EXPECT_EQ(batch.status, 0) << batch.err;
  std::string gui = readfile(g.dir.file("gui.txt"));
  EXPECT_NE(gui.find("1+2 = 3"), std::string::npos) << gui;
  EXPECT_NE(gui.find("$pc = 0x1000"), std::string::npos) << gui;
  EXPECT_EQ(gui, readfile(g.dir.file("o.txt")));
}

// A quoted command file name with a blank; [OPTIONS] STARTFILE without -i,
// and nothing when it is empty.
TEST(TevGui, StartCommandFiles) {
  Gui g;
  writefile(g.dir.file("my cmds.in"), "cmdwin /s\nx 6*7\nquit\n");
  RunResult r = g.tev("-i \"my cmds.in\" -b -v");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(hasrow(g.snap("WINCMD-1.txt"), "6*7 = 42", ""));

  writefile(g.dir.file("settings/DUZUZAD.INI"), "[OPTIONS]\nSTARTFILE=my cmds.in\n");
  run("rm -f " + quote(g.dir.path()) + "/snap/*");
  r = g.tev("-b -v");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(hasrow(g.snap("WINCMD-1.txt"), "6*7 = 42", ""));

  writefile(g.dir.file("settings/DUZUZAD.INI"), "[OPTIONS]\nSTARTFILE=\n");
  run("rm -f " + quote(g.dir.path()) + "/snap/*");
  r = g.tev("-b -v", "quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(exists(g.dir.file("snap/WINCMD-1.txt")));
  EXPECT_TRUE(exists(g.dir.file("snap/TEV-1.txt")));
}

// Ctrl-C while nothing runs is File > Exit: the orderly shutdown writes the
// settings and removes the memory image. The signal waits until tev catches
// SIGINT: a background job ignores it before that.
TEST(TevGui, InterruptEndsInOrder) {
  Gui g;
  RunResult r = run("cd " + quote(g.dir.path()) + " && { " + g.env() + " " + quote(bindir() + "/tev") +
                    " -b -v & pid=$!; i=0;"
                    " until grep -qs '^SigCgt:.*[2367abef]$' /proc/$pid/status || [ $i -ge 400 ]; do"
                    " sleep 0.05; i=$((i+1)); done; sleep 0.5; kill -INT $pid; wait $pid; }");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(g.settings().find("[KeyBindings]"), std::string::npos);
  EXPECT_EQ(run("ls " + quote(g.dir.path()) + "/*.tev 2>/dev/null").out, "");
}

// A close that comes while a go of "start" still runs (the script's last
// step) stops the go and closes in order, as the quit command does: before,
// the refused close left tev waiting for ever with no step to come.
TEST(TevGui, AScriptsQuitDuringARunStopsItAndEnds) {
  Gui g;
  writefile(g.dir.file("loop.s"), " xdef _start\n_start: addi r3,r3,1\n b _start\n");
  RunResult r = run("cd " + quote(g.dir.path()) + " && " + quote(bindir() + "/tappc") + " loop.s && " +
                    quote(bindir() + "/tlppc") + " -o loop.out -booke -b .text=0x1000 loop.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  writefile(g.dir.file("c.in"), "internals\nstart\n");
  writefile(g.dir.file("script"), "quit\n");
  r = run("cd " + quote(g.dir.path()) + " && " + g.env() + " TQ_SCRIPT=script timeout 20 " +
          quote(bindir() + "/tev") + " -b -v -i c.in loop.out");
  EXPECT_EQ(r.status, 0) << "124 is a hang\n" << r.err;
  EXPECT_NE(g.settings().find("[KeyBindings]"), std::string::npos);
  EXPECT_TRUE(exists(g.dir.file("snap/TEV-1.txt")));
}

// The rows of a snapshot file, in order.
std::vector<std::string> rows(const std::string &snap) {
  std::vector<std::string> out;
  for (size_t pos = 0; (pos = snap.find("\nrow ", pos)) != std::string::npos;) {
    size_t end = snap.find('\n', pos + 1);
    std::string row = snap.substr(pos + 5, end - pos - 5);
    out.push_back(row.substr(row.find(' ') + 1));
    pos = end;
  }
  return out;
}

// Text that comes while the prompt waits (the stop message of a Go from the
// menu) goes on its own line, and the prompt follows it, keeping what was
// typed; the next command then runs as typed. With a prompt written before
// any command, the output of the start-up file goes above it too.
TEST(TevGui, MessagesGoAboveTheWaitingPrompt) {
  Gui g;
  writefile(g.dir.file("c.in"), "cmdwin /s\nx 1+2\n");
  RunResult r = g.tev("-b -v -i c.in q.out", "type x 4\nsnap snap/s1\nmenu 201\nsnap snap/s2\ntype *5\nkey RETURN\nsnap snap/s3\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> s1 = rows(g.snap("s1/WINCMD-1.txt"));
  ASSERT_EQ(s1.size(), 2u) << g.snap("s1/WINCMD-1.txt");
  EXPECT_EQ(s1[0], "    1+2 = 3");
  EXPECT_EQ(s1[1], "Tev>x 4");
  std::vector<std::string> s2 = rows(g.snap("s2/WINCMD-1.txt"));
  ASSERT_EQ(s2.size(), 3u) << g.snap("s2/WINCMD-1.txt");
  EXPECT_EQ(s2[1].substr(0, 33), "***** illegal instruction at 0x00") << s2[1];
  EXPECT_EQ(s2[2], "Tev>x 4");
  std::vector<std::string> s3 = rows(g.snap("s3/WINCMD-1.txt"));
  ASSERT_EQ(s3.size(), 5u) << g.snap("s3/WINCMD-1.txt");
  EXPECT_EQ(s3[2], "Tev>x 4*5");
  EXPECT_EQ(s3[3], "    4*5 = 20");
  EXPECT_EQ(s3[4], "Tev>");
}

// Escape typed just before a go stops it as it starts, as Stop does: the
// program does not run to its end, and the command window says so. Without
// it the same go runs to the end.
TEST(TevGui, EscapeTypedBeforeGoStopsIt) {
  Gui g;
  writefile(g.dir.file("c.in"), "cmdwin /s\n");
  for (bool escape : {true, false}) {
    run("rm -rf " + quote(g.dir.path()) + "/snap/*");
    // Enter and Escape typed at once; without Escape, the same go typed.
    std::string go = escape ? "type go\r\x1b\n" : "type go\nkey RETURN\n";
    RunResult r = g.tev("-b -v -i c.in q.out", go + "type x $pc\nkey RETURN\nsnap snap/s1\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string cmd = g.snap("s1/WINCMD-1.txt");
    EXPECT_EQ(hasrow(cmd, "$pc = 0x1000", ""), escape) << cmd;
    EXPECT_EQ(hasrow(cmd, "illegal instruction", ""), !escape) << cmd;
    // The command window says why the run ended.
    EXPECT_EQ(hasrow(cmd, "***** stopped by Escape at 0x00001000", ""), escape) << cmd;
  }
}

// fill and mm typed in the command window: an open data memory window
// shows the bytes written at once.
TEST(TevGui, FillAndMmShowInTheMemoryWindows) {
  Gui g;
  std::string script =
      "menu 360\ndialog TEVMEM_CONF\n  press 729\n  set 704 0x2000\n  press 701\n"
      "menu 300\ntype fill /B 0x2000 0x2003 0x77\nkey RETURN\nsnap snap/s1\n"
      "type mm /B 0x2004 0x66\nkey RETURN\nsnap snap/s2\nquit\n";
  RunResult r = g.tev("-b -v q.out", script);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> s1 = rows(g.snap("s1/MEMWIN-1.txt"));
  ASSERT_FALSE(s1.empty()) << g.snap("s1/MEMWIN-1.txt");
  EXPECT_EQ(s1[0].substr(0, 28), "00002000 7777 7777 0000 0000");
  std::vector<std::string> s2 = rows(g.snap("s2/MEMWIN-1.txt"));
  ASSERT_FALSE(s2.empty());
  EXPECT_EQ(s2[0].substr(0, 28), "00002000 7777 7777 6600 0000");
}

}  // namespace
