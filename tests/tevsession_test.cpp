// Session and layout files end to end: the commands session and layout in
// tev -c (the texts written, the reading back, the errors), and in a
// headless windowed tev the places of the windows and memory windows, the
// option -s and the File menu's dialogs.
#include <gtest/gtest.h>

#include <string>

#include "tevrun.h"
#include "testkit.h"

using namespace testkit;

namespace {

const char kNoWindows[] =
    "[Windows]\nTev=NO\nSource=NO\nDisassembly=NO\nCommand=NO\nStack=NO\nMonitors=NO\nRegisters=NO\n";

struct Batch : tevrun::Debugger {
  Batch() { cprogram(tevrun::kCallProgram); }
  RunResult tevc(const std::string &commands) {
    writefile(dir.file("c.in"), commands);
    return in("TQ_SETTINGS_DIR=settings " + bin("tev") + " -c -v -i c.in prog.out");
  }
};

// Events as the session writes them (two blanks before a location without a
// count; a data event as "write /e" writes it), monitors without their line
// end, the loaded program and the path; a layout keeps only the arrangement
// and the windows. An older file's keys do not survive.
TEST(TevSession, WritesSessionsAndLayouts) {
  Batch b;
  writefile(b.dir.file("s.ssn"), "[Extra]\nOld=1\n");
  RunResult r = b.tevc(
      "b main.c:12\nb /i /C:3 @0x1000 {x $r3}\ndw /T:W x\nmonit /x x\nmonit x+1\npath \"src\"\n"
      "session /s s.ssn\nlayout l.lyt\n");
  // The load's own line end, then each monitor's line as it is added.
  EXPECT_EQ(r.out, "\nx = 0x00000000\nx+1 = 1\n");
  EXPECT_EQ(readfile(b.dir.file("s.ssn")), std::string("[Load]\nFile=prog.out\n[Options]\nPath=src\nTile=CASCADE\n") +
                                               kNoWindows +
                                               "[Events]\n1=break  main.c:12\n2=break /i /C:3 @0x1000 {x $r3}\n"
                                               "3=dwatch /T:W x\n[Monitors]\n1=monit /x x\n2=monit x+1\n");
  EXPECT_EQ(readfile(b.dir.file("l.lyt")), std::string("[Options]\nTile=CASCADE\n") + kNoWindows);
  std::string ini = readfile(b.dir.file("settings/DUZUZAD.INI"));
  EXPECT_NE(ini.find("[Session]\nFile=s.ssn\nDirectory=.\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Layout]\nFile=l.lyt\nDirectory=.\n"), std::string::npos) << ini;

  // Read back into a debugger without a program: the program, the events
  // (with echo) and the monitors come back.
  writefile(b.dir.file("c.in"), "session /l s.ssn\nwrite w.cmd\n");
  r = b.in("TQ_SETTINGS_DIR=settings " + b.bin("tev") + " -c -i c.in");
  EXPECT_EQ(r.out.find("#error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("entry point at 0x00001000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(2)   at absolute address: 0x1000      {x $r3}"), std::string::npos) << r.out;
  EXPECT_EQ(readfile(b.dir.file("w.cmd")),
            "break main.c:12\nbreak /i /C:3 @0x1000 {x $r3}\ndwatch /T:W x\nmonit /x x\nmonit x+1\n");
}

TEST(TevSession, ReportsFilesItCannotUse) {
  Batch b;
  b.in("mkdir sub");
  RunResult r = b.tevc(
      "b main.c:12\n"
      "session /s nodir/x.ssn\nlayout /s nodir/x.lyt\nsession sub\n"
      "session /l s1\nlayout /l s1\nsession /l main.c\nsession /q x\nlayout\n"
      "write /e w.cmd\n");
  EXPECT_EQ(r.out,
            "\n#error: Can't Write Session File: nodir/x.ssn\n"
            "#error: Can't Write Layout File: nodir/x.lyt\n"
            "#error: Can't Write Session File: ./sub\n"
            "#error: Can't Open Session File: ./s1\n"
            "#error: Can't Open Layout File: ./s1\n"
            "#error: File: ./main.c Not a Session file\n"
            "#error: Unknown Option q x\n"
            "#error: missing input file name \n");
  // The refused file changed nothing; no temporary file stays behind.
  EXPECT_EQ(readfile(b.dir.file("w.cmd")), "break main.c:12\n");
  EXPECT_EQ(b.in("ls -A sub; ls | grep tmp").out, "");
}

// Session, layout and settings files named by links are written through:
// the links stay, the files they name (made when missing) take the text.
TEST(TevSession, WritesThroughLinks) {
  Batch b;
  b.in("mkdir keep && printf '[Old]\\nKey=1\\n' > keep/ini && ln -s keep/real.ssn s.ssn && ln -s keep/l.lyt l.lyt && "
       "ln -s ../keep/ini settings/DUZUZAD.INI");
  RunResult r = b.tevc("session /s s.ssn\nlayout /s l.lyt\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(b.in("find . -maxdepth 2 -type l | sort").out, "./l.lyt\n./s.ssn\n./settings/DUZUZAD.INI\n");
  EXPECT_NE(readfile(b.dir.file("keep/real.ssn")).find("[Load]\nFile=prog.out\n"), std::string::npos);
  EXPECT_NE(readfile(b.dir.file("keep/l.lyt")).find("[Windows]\n"), std::string::npos);
  std::string ini = readfile(b.dir.file("keep/ini"));
  EXPECT_EQ(ini.find("[Old]\nKey=1\n"), 0u) << ini;
  EXPECT_NE(ini.find("[Layout]\nFile=l.lyt\n"), std::string::npos) << ini;
}

// Session and settings files beyond a sane size, or that are no regular
// file, are refused with a message and read as nothing.
TEST(TevSession, RefusesHugeFilesAndDevices) {
  Batch b;
  writefile(b.dir.file("big.ssn"), "[Windows]\nTev=YES\n[Events]\n1=b main.c:12\n" + std::string(5 << 20, ';'));
  RunResult r = b.tevc("session /l big.ssn\nwrite /e w.cmd\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("#error: File: ./big.ssn is larger than 4 MB or no regular file: not read\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(readfile(b.dir.file("w.cmd")), "");

  // A settings file that is a pipe nobody writes: the windowed debugger
  // starts all the same and says why the settings are not read.
  tevrun::Debugger d;
  ASSERT_EQ(d.in("mkfifo settings/DUZUZAD.INI").status, 0);
  r = d.tev("", "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Settings file DUZUZAD.INI is larger than 4 MB or no regular file: not read"), std::string::npos)
      << r.err;
}

// A session file is a document people pass around: its [Events] and
// [Monitors] run only the commands that set events and monitors. Any other
// entry, and text after an entry's command, is reported and not run; the
// good entries still take effect. A line without '=' is no entry and is
// reported too. Loaded through the command and through -s.
TEST(TevSession, RunsOnlyEventAndMonitorEntries) {
  Batch b;
  writefile(b.dir.file("e.ssn"),
            "[Load]\nFile=prog.out\n[Windows]\nTev=YES\nSource YES\n[Events]\n1=sys touch PWNED\n2=b main.c:12; sys touch PWNED2\n3=output out.txt\n"
            "4=dbreak /T:W x\n5=if (1) sys touch PWNED3\nb main.c:13\n; a comment\n[Monitors]\n1=remove prog.out\n2=monit x\n3=  {sys touch PWNED4}\n");
  const char *const damaged[] = {"[Events] 1=sys touch PWNED", "[Events] 2=b main.c:12; sys touch PWNED2",
                                 "[Events] 3=output out.txt",   "[Events] 5=if (1) sys touch PWNED3",
                                 "[Monitors] 1=remove prog.out", "[Monitors] 3={sys touch PWNED4}",
                                 "[Windows] Source YES",        "[Events] b main.c:13"};
  for (const std::string &how : {std::string("-i c.in"), std::string("-s e.ssn -i c.in")}) {
    bool command = how[1] == 'i';
    writefile(b.dir.file("c.in"), command ? "session /l e.ssn\nwrite w.cmd\n" : "write w.cmd\n");
    RunResult r = b.in("TQ_SETTINGS_DIR=settings " + b.bin("tev") + " -c -v " + how);
    EXPECT_EQ(r.status, 1) << how;
    // Inside a command file the errors are lines of the output, at start-up
    // messages on standard error.
    // (The monitor made meanwhile prints its line between them.)
    for (const char *d : damaged) {
      std::string want = std::string(command ? "#error: " : "Error: ") + "File: ./e.ssn damaged entry " + d + "\n";
      EXPECT_NE((command ? r.out : r.err).find(want), std::string::npos) << how << ": " << r.out << r.err;
    }
    EXPECT_EQ(b.in("ls | grep -c -e PWNED -e out.txt").out, "0\n") << how;
    EXPECT_TRUE(exists(b.dir.file("prog.out")));
    // An entry that holds a refused command is refused whole.
    EXPECT_EQ(readfile(b.dir.file("w.cmd")), "dbreak /T:W x\nmonit x\n") << how;
  }
}

// The blocks of a session file's events run only commands that stay inside
// the debugger and the target, whatever way they are nested, and its
// monitors do not assign. Each refused entry is reported once at load, the
// rest loads, and running the program into the events makes no file and
// removes none: in tev -c (command and -s) and in the window.
TEST(TevSession, CommandBlocksStayConfined) {
  Batch b;
  writefile(b.dir.file("victim"), "keep");
  writefile(b.dir.file("e.ssn"),
            "[Load]\nFile=prog.out\n[Windows]\nTev=NO\n[Events]\n"
            "1=break main.c:12 {sys touch PWNED}\n"
            "2=break main.c:13 {if (1) {remove victim}}\n"
            "3=watch main.c:5 {break main.c:6 {output out.txt}}\n"
            "4=break f {do {session /l e.ssn} while (0);}\n"
            "5=watch main.c:7 {x x = 40; mess \"seen %d\\n\", x}\n"
            "[Monitors]\n1=monit $pc = 0x2000\n2=monit x = 99\n3=monit x\n");
  const char *const damaged[] = {"[Events] 1=break main.c:12 {sys touch PWNED}",
                                 "[Events] 2=break main.c:13 {if (1) {remove victim}}",
                                 "[Events] 3=watch main.c:5 {break main.c:6 {output out.txt}}",
                                 "[Events] 4=break f {do {session /l e.ssn} while (0);}",
                                 "[Monitors] 1=monit $pc = 0x2000", "[Monitors] 2=monit x = 99"};
  auto clean = [&](const std::string &how) {
    EXPECT_EQ(b.in("ls | grep -c -e PWNED -e out.txt").out, "0\n") << how;
    EXPECT_EQ(readfile(b.dir.file("victim")), "keep") << how;
  };
  for (const std::string &how : {std::string("-i c.in"), std::string("-s e.ssn -i c.in")}) {
    bool command = how[1] == 'i';
    writefile(b.dir.file("c.in"), std::string(command ? "session /l e.ssn\n" : "") + "go\nwrite w.cmd\n");
    RunResult r = b.in("TQ_SETTINGS_DIR=settings " + b.bin("tev") + " -c -v " + how);
    std::string all = r.out + r.err;
    for (const char *d : damaged) {
      std::string line = "File: ./e.ssn damaged entry " + std::string(d) + "\n";
      size_t at = all.find(line);
      EXPECT_NE(at, std::string::npos) << how << ": " << d << "\n" << all;
      EXPECT_EQ(all.find(line, at + 1), std::string::npos) << how << ": reported twice: " << d;
    }
    // The confined action ran: it changed the target.
    EXPECT_NE(r.out.find("seen 40\n"), std::string::npos) << how << ": " << r.out;
    EXPECT_EQ(readfile(b.dir.file("w.cmd")), "watch main.c:7 {x x = 40; mess \"seen %d\\n\", x}\nmonit x\n") << how;
    clean(how);
  }
  // In the window: the session through -s, then the program runs.
  tevrun::Debugger &d = b;
  RunResult r = d.tev("go\n", "-s e.ssn");
  EXPECT_NE(r.err.find("damaged entry [Events] 1="), std::string::npos) << r.err;
  clean("window");
}

// A session read in the windowed debugger (through -s): the main window, the
// views and the memory windows (free arrangement) go to their places, a
// negative coordinate comes back, the monitor window stays closed although
// a monitor was made, and saving again writes the same places (negative
// ones signed, although a file of older versions holds their 32-bit two's
// complement). Memory window lines of an unknown kind or without an address
// make no window.
TEST(TevSession, RestoresWindowsAndMemoryWindows) {
  tevrun::Debugger d;
  d.cprogram(tevrun::kCallProgram);
  const std::string windows =
      "[Windows]\nTev=YES,10,20,900,700\nSource=YES,-2,6,400,300\nDisassembly=NO\nCommand=YES,10,20,300,200\n"
      "Stack=YES,-5,30,200,250\nMonitors=NO\nRegisters=NO\n";
  std::string older = windows;
  older.replace(older.find("-5,"), 2, "4294967291");
  const std::string data = "[Data]\n1=C,1000,100,500,50,250\n2=D,10000,16,0,4,4,20,380,300,450\n";
  writefile(d.dir.file("in.ssn"), "[Load]\nFile=prog.out\n[Options]\nPath=src|.\nTile=FREE\n" + older +
                                      "[Data]\n1=C,1000,100,500,50,250\n2=D,0x10000,16,0,4,4,20,380,300,450\n3=X,1\n4=C,zz\n"
                                      "[Events]\n1=break  main.c:12\n[Monitors]\n1=monit x\n");
  RunResult r = d.tev("session /s out.ssn\n", "-s in.ssn");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = readfile(d.dir.file("out.ssn"));
  EXPECT_NE(out.find("[Load]\nFile=prog.out\n[Options]\nPath=src|.\nTile=FREE\n"), std::string::npos) << out;
  // The file closes the disassembly window, and the refresh after the
  // command leaves it closed although the PC has no call frame.
  EXPECT_EQ(out.substr(out.find("[Windows]")), windows + data + "[Events]\n1=break  main.c:12\n[Monitors]\n1=monit x\n");
  // A step moves the PC: where it has no line record either, the window
  // opens by itself again.
  RunResult stepped = d.tev("istep\nsession /s stepped.ssn\n", "-s in.ssn");
  EXPECT_EQ(stepped.status, 0) << stepped.err;
  EXPECT_NE(readfile(d.dir.file("stepped.ssn")).find("\nDisassembly=YES,"), std::string::npos);

  auto rect = [&](const std::string &file) {
    std::string s = d.snap(file);
    size_t p = s.find("\nrect ");
    return p == std::string::npos ? std::string("-") : s.substr(p + 6, s.find('\n', p + 1) - p - 6);
  };
  EXPECT_EQ(rect("TEV-1.txt"), "10 20 900 700");
  // The client offsets: a frame at client (x, y) lies at the MDI client's
  // screen corner plus one plus (x, y).
  int ml = 0, mt = 0;
  ASSERT_EQ(sscanf(rect("MDICLIENT-1.txt").c_str(), "%d %d", &ml, &mt), 2);
  auto at = [&](int l, int t, int w, int h) {
    return std::to_string(ml + 1 + l) + " " + std::to_string(mt + 1 + t) + " " + std::to_string(ml + 1 + l + w) + " " +
           std::to_string(mt + 1 + t + h);
  };
  EXPECT_EQ(rect("CMDHOST-1.txt"), at(10, 20, 289, 179));
  EXPECT_EQ(rect("STACKHOST-1.txt"), at(-5, 30, 204, 219));
  EXPECT_EQ(rect("TEVCHOST-1.txt"), at(-2, 6, 401, 293));
  EXPECT_EQ(tevrun::title(d.snap("MEMHOST-1.txt")), "code:0x1000");
  EXPECT_EQ(rect("MEMHOST-1.txt"), at(100, 50, 400, 200));
  EXPECT_EQ(tevrun::title(d.snap("MEMHOST-2.txt")), "data:0x10000");
  EXPECT_EQ(rect("MEMHOST-2.txt"), at(20, 300, 360, 150));
  EXPECT_FALSE(exists(d.dir.file("snap/MONHOST-1.txt")));
}

// Rectangles of any size in the settings and in a session file are held to
// what a screen may have: the main window lands inside that range.
TEST(TevSession, ExtremeRectanglesAreHeld) {
  tevrun::Debugger d;
  writefile(d.dir.file("settings/DUZUZAD.INI"),
            "[TevWindow]\nLeft=-2147483648\nTop=2147483647\nRight=2147483647\nBottom=-2147483648\n");
  writefile(d.dir.file("x.lyt"), "[Options]\nTile=FREE\n[Windows]\nTev=YES,2147483647,2147483648,4294967295,99999999999\n"
                                 "Source=YES,2147483648,0,2147483647,4294967295\nCommand=YES,2147483647,0,2147483648,10\n");
  RunResult r = d.tev("", "-s x.lyt");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char *file : {"TEV-1.txt", "CMDHOST-1.txt", "TEVCHOST-1.txt"}) {
    std::string s = d.snap(file);
    size_t p = s.find("\nrect ");
    ASSERT_NE(p, std::string::npos) << file;
    long v[4];
    ASSERT_EQ(sscanf(s.c_str() + p + 6, "%ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3]), 4) << file;
    for (long x : v) EXPECT_LE(labs(x), 70000) << file << ": " << s.substr(p + 6, 40);
  }
}

// A session saved, read and saved again is the same file, byte for byte, in
// every arrangement: a window opened while the file is read no longer
// arranges the ones already placed. A view the file closes is closed.
TEST(TevSession, SaveLoadSaveKeepsEveryPlace) {
  tevrun::Debugger d;
  // Stopped in f(): with a frame at the PC no view opens by itself after
  // the reading.
  d.cprogram(tevrun::kCallProgram);
  for (const char *tile : {"HORIZONTAL", "VERTICAL", "FREE", "CASCADE"}) {
    SCOPED_TRACE(tile);
    writefile(d.dir.file("in.ssn"), std::string("[Options]\nTile=") + tile +
                                        "\n[Windows]\nTev=YES,-4,-4,1028,772\nSource=YES,272,226,546,454\n"
                                        "Disassembly=NO\nCommand=YES,0,0,272,226\nStack=YES,546,0,819,226\n"
                                        "Monitors=NO\nRegisters=YES,0,226,272,454\n"
                                        "[Data]\n1=D,10000,16,1,4,4,545,818,226,454\n");
    RunResult r = d.tev("b main.c:5\ngo\nsession /l in.ssn\nsession /s a.ssn\nsession /l a.ssn\nsession /s b.ssn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string a = readfile(d.dir.file("a.ssn"));
    EXPECT_EQ(a, readfile(d.dir.file("b.ssn")));
    EXPECT_NE(a.find("Monitors=NO\n"), std::string::npos) << a;
    // Free, the places are the file's (tiled, the disassembly window that
    // the refresh opens at a stop arranges the windows anew).
    if (std::string(tile) != "FREE") continue;
    EXPECT_NE(a.find("Source=YES,272,226,546,454\n"), std::string::npos) << a;
    EXPECT_NE(a.find("Stack=YES,546,0,819,226\n"), std::string::npos) << a;
    EXPECT_NE(a.find("1=D,10000,16,1,4,4,545,818,226,454\n"), std::string::npos) << a;
  }
}

// Whatever rectangle a session or layout file gives the main window (tiny,
// zero, negative, inverted, off the screen, huge), the frame comes out
// usable: at least half the screen, on it, with the project panel and the
// MDI client beside each other; read by -s and by "session /l" alike, and
// without a crash (which would leave the memory image file behind).
TEST(TevSession, AnyFrameRectangleGivesAUsableFrame) {
  const struct {
    const char *rect, *how;
  } cases[] = {
      {"0,0,10,10", "-s"},           {"0,0,10,10", "session"},     {"0,0,0,0", "layout"},
      {"-500,-500,-100,-100", "-s"}, {"800,600,10,10", "-s"},      {"5000,5000,6000,6000", "-s"},
      {"0,0,99999,99999", "-s"},     {"100,100,101,900", "layout"}, {"4294967295,0,10,4294967286", "-s"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.rect) + " " + c.how);
    tevrun::Debugger d;
    writefile(d.dir.file("f.ssn"), std::string("[Windows]\nTev=YES,") + c.rect + "\n");
    std::string how = c.how;
    RunResult r = how == "-s" ? d.tev("", "-s f.ssn") : d.tev(how + " /l f.ssn\n", "");
    ASSERT_EQ(r.status, 0) << r.err;
    long v[4];
    std::string s = d.snap("TEV-1.txt");
    size_t p = s.find("\nrect ");
    ASSERT_NE(p, std::string::npos);
    ASSERT_EQ(sscanf(s.c_str() + p + 6, "%ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3]), 4);
    EXPECT_GE(v[0], -4);
    EXPECT_GE(v[1], -4);
    EXPECT_LE(v[2], 1028);
    EXPECT_LE(v[3], 772);
    EXPECT_GE(v[2] - v[0], 512);
    EXPECT_GE(v[3] - v[1], 384);
    long panel[4], client[4];
    s = d.snap("PHOSTWIN-1.txt");
    p = s.find("\nrect ");
    ASSERT_NE(p, std::string::npos);
    ASSERT_EQ(sscanf(s.c_str() + p + 6, "%ld %ld %ld %ld", &panel[0], &panel[1], &panel[2], &panel[3]), 4);
    s = d.snap("MDICLIENT-1.txt");
    p = s.find("\nrect ");
    ASSERT_EQ(sscanf(s.c_str() + p + 6, "%ld %ld %ld %ld", &client[0], &client[1], &client[2], &client[3]), 4);
    EXPECT_EQ(panel[2], client[0]);
    EXPECT_GT(client[2] - client[0], 100);
    EXPECT_EQ(d.in("ls | grep -c '\\.tev$'").out, "0\n");
  }
}

// A layout read ignores the program, the memory windows, events and monitors
// of the file; the file's views still open and move.
TEST(TevSession, LayoutReadPlacesOnlyTheWindows) {
  tevrun::Debugger d;
  writefile(d.dir.file("in.ssn"),
            "[Load]\nFile=nothing.out\n[Options]\nPath=nowhere\nTile=FREE\n[Windows]\nTev=YES,0,0,800,600\n"
            "Command=YES,10,20,300,200\n[Data]\n1=C,1000,100,500,50,250\n[Events]\n1=break @0x1000\n"
            "[Monitors]\n1=monit 1\n");
  RunResult r = d.tev("layout /l in.ssn\nsession /s out.ssn\n", "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string out = readfile(d.dir.file("out.ssn"));
  EXPECT_EQ(out.find("[Load]"), std::string::npos) << out;
  EXPECT_EQ(out.find("nowhere"), std::string::npos) << out;
  EXPECT_NE(out.find("Tile=FREE\n[Windows]\nTev=YES,0,0,800,600\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Command=YES,10,20,300,200\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("[Data]"), std::string::npos) << out;
  EXPECT_EQ(out.find("[Events]"), std::string::npos) << out;
  EXPECT_EQ(out.find("[Monitors]"), std::string::npos) << out;
}

// A minimised frame (-m) is written at the place it comes back to, not at
// its place off the screen.
TEST(TevSession, MinimisedFrameKeepsItsPlace) {
  tevrun::Debugger d;
  writefile(d.dir.file("settings/DUZUZAD.INI"), "[TevWindow]\nLeft=30\nTop=40\nRight=830\nBottom=640\n");
  writefile(d.dir.file("c.in"), "layout /s m.lyt\nquit\n");
  RunResult r = d.in("TQ_DISPLAY=none TQ_SETTINGS_DIR=settings timeout 60 " + d.bin("tev") + " -m -v -i c.in");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readfile(d.dir.file("m.lyt")).find("\nTev=YES,30,40,830,640\n"), std::string::npos)
      << readfile(d.dir.file("m.lyt"));
}

// File > Save Session and Save Layout append the extension to a name
// without one and keep the name and folder; Load Session and Load Layout
// read them; a cancelled dialog does nothing, a missing file is said to be.
TEST(TevSession, FileMenuDialogs) {
  tevrun::Debugger d;
  d.cprogram(tevrun::kCallProgram);
  RunResult r = d.tev("", "prog.out",
                      "file cancel\nmenu 134\n"
                      "file mine\nmenu 132\n"
                      "file lay\nmenu 134\n"
                      "file mine.ssn\nmenu 131\n"
                      "file lay\nmenu 133\n"
                      "file gone.ssn\nmenu 131\n"
                      "menu 134\nmenu 133\nmenu 132\n"
                      "snap snap\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readfile(d.dir.file("mine.ssn")).find("[Load]\nFile=prog.out\n"), std::string::npos);
  EXPECT_NE(readfile(d.dir.file("lay.lyt")).find("[Windows]\nTev=YES,"), std::string::npos);
  EXPECT_EQ(d.in("ls | grep -c -e '\\.lyt' -e '\\.ssn'").out, "2\n");
  std::string ini = readfile(d.dir.file("settings/DUZUZAD.INI"));
  std::string folder = d.in("pwd -P").out;
  folder.pop_back();
  EXPECT_NE(ini.find("[Session]\nFile=mine.ssn\nDirectory=" + folder + "\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Layout]\nFile=lay.lyt\nDirectory=" + folder + "\n"), std::string::npos) << ini;
  EXPECT_EQ(r.err.find("Not a Session file"), std::string::npos) << r.err;
  // A name that is not there is said to be missing.
  EXPECT_NE(r.err.find("gone.ssn does not exist\n"), std::string::npos) << r.err;
  // Each dialog is captioned with what it asks for: a layout, to save or to
  // open, or a session.
  EXPECT_NE(r.err.find("no answer for file dialog \"Layout File\"\n"
                       "script: no answer for file dialog \"Layout File\"\n"
                       "script: no answer for file dialog \"Session File\"\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(tevrun::title(d.snap("TEV-1.txt")).find("prog.out"), std::string::npos);
}

}  // namespace
