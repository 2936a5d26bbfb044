// Hostile input through the real programs: outputs that name devices or
// links, standard output that cannot be written, directories as input,
// signals, and inputs nested deeper than any real program.
#include <csignal>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "testkit.h"

using namespace testkit;

namespace {

std::string bin(const std::string &tool) { return quote(bindir() + "/" + tool); }
std::string tool(const std::string &name) { return quote(tooldir() + "/" + name); }

RunResult in(const TempDir &d, const std::string &cmd) { return run("cd " + quote(d.path()) + " && " + cmd); }

// Shell text that waits (at most 30 s) until `ready` holds and the program
// `name` started as $pid catches the signal `sig`: a slow start, sanitized
// or under load, would otherwise take the signal before its handlers exist.
// Signals up to 32 lie in the last 8 digits of the mask.
std::string waitcaught(const std::string &name, const std::string &sig, const std::string &ready) {
  int s = sig == "HUP" ? SIGHUP : sig == "INT" ? SIGINT : SIGTERM;
  return "s=" + std::to_string(s) + "; n=0; while [ $n -lt 600 ] && ! { " + ready +
         " && case $(readlink /proc/$pid/exe) in */" + name +
         ") true;; *) false;; esac && m=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status) &&"
         " [ $(( 0x${m#????????} >> (s - 1) & 1 )) = 1 ]; }; do sleep 0.05; n=$((n+1)); done; ";
}

bool ischardev(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}
bool islink(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A folder with a good and a bad input for every tool of the chain.
struct Inputs {
  TempDir d;
  Inputs() {
    writefile(d.file("good.c"), "int f(int a) { return a + 1; }\n");
    writefile(d.file("bad.c"), "int f(void) { return x; }\n");
    writefile(d.file("good.s"), " xdef f\nf: blr\n");
    writefile(d.file("bad.s"), " nosuch r1\n");
    writefile(d.file("bad.ir"), "not an intermediate file");
    // Optimizer input whose first function fails (a branch to no label).
    writefile(d.file("badlabel.s"), ";\tfile a.c\n;\n;\n\tswitch\t.text\n_g:\nFL:\n\tbne\tL7\n\tblr\nFL:\n\tend\n");
    in(d, bin("tpppc") + " -o good.ir good.c && " + bin("tappc") + " good.s");
  }
};

// What a failing run writes to an output never destroys the thing named:
// a device stays a device, and the output of a failed run is gone; a run
// that fails before it writes leaves an existing file as it was.
TEST(HostileOutputs, FailedRunsKeepDevicesAndLeaveNoFile) {
  Inputs i;
  // A null device of our own, so that a fault cannot take the system's.
  if (in(i.d, "mknod -m 666 mynull c 1 3").status != 0) GTEST_SKIP() << "mknod not permitted here";
  struct Case {
    const char *tool, *args;
    bool removes;   // a failed run removes a regular file of that name, else leaves it whole
  } cases[] = {
      {"tlppc", "-b .text=0x1000 -o OUT bad.s", true},
      {"tlppc", "-b .text=0x1000 -o good.x -m OUT good.o nothere.o", true},
      {"tpppc", "-o OUT bad.c", true},
      {"tgppc", "-o OUT bad.ir", true},
      {"tappc", "-o OUT bad.s", false},
      {"tappc", "-o OUT nothere.s", false},
      {"toppc", "-o OUT nothere.s", false},
      {"toppc", "-o OUT badlabel.s", false},
  };
  for (const Case &c : cases) {
    std::string args = c.args;
    std::string withdev = args;
    withdev.replace(args.find("OUT"), 3, "mynull");
    RunResult r = in(i.d, bin(c.tool) + " " + withdev);
    EXPECT_EQ(r.status, 1) << c.tool << " " << withdev << r.err;
    EXPECT_TRUE(ischardev(i.d.file("mynull"))) << c.tool << " " << withdev;
    // A regular file of the same run is removed, even an earlier good one.
    std::string withfile = args;
    withfile.replace(args.find("OUT"), 3, "out.x");
    writefile(i.d.file("out.x"), "an earlier output");
    r = in(i.d, bin(c.tool) + " " + withfile);
    EXPECT_EQ(r.status, 1) << c.tool << " " << withfile;
    if (c.removes) EXPECT_FALSE(exists(i.d.file("out.x"))) << c.tool << " " << withfile;
    else EXPECT_EQ(readfile(i.d.file("out.x")), "an earlier output") << c.tool << " " << withfile;
  }
}

// A full device reports the failed write; a link is written through.
TEST(HostileOutputs, FullDeviceFailsAndLinksAreWrittenThrough) {
  Inputs i;
  ASSERT_TRUE(exists(i.d.file("good.o")));
  RunResult r = in(i.d, bin("tlppc") + " -b .text=0x1000 -o /dev/full good.o");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tlppc: can't write /dev/full: No space left on device"), std::string::npos) << r.err;
  EXPECT_TRUE(ischardev("/dev/full"));

  ASSERT_EQ(symlink("real.out", i.d.file("link.out").c_str()), 0);
  ASSERT_EQ(symlink("real.map", i.d.file("link.map").c_str()), 0);
  r = in(i.d, bin("tlppc") + " -b .text=0x1000 -o link.out -m link.map good.o");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(islink(i.d.file("link.out")));
  EXPECT_TRUE(islink(i.d.file("link.map")));
  EXPECT_EQ(readfile(i.d.file("real.out")).substr(0, 1), "\xCC");
  EXPECT_NE(readfile(i.d.file("real.map")).find("f"), std::string::npos);
}

// The assembler's listing, side file and error file are outputs like the
// object: one that cannot be created or written whole (a full device, a
// file size limit) is a message and exit code 1, and neither it nor the
// object is left. The listing is large enough to pass the buffers.
TEST(HostileOutputs, AssemblerSideOutputsAreChecked) {
  TempDir d;
  std::string text = "&hw\n";
  for (int i = 0; i < 20000; i++) text += " addi r3,r3," + std::to_string(i % 100) + "\n";
  writefile(d.file("g.s"), text);
  writefile(d.file("e.s"), " nosuch\n");
  writefile(d.file("g.c"), "int f(int a) { return a + 1; }\n");
  struct Case {
    const char *cmd, *message, *leftover;
  } cases[] = {
      {"tappc +l /dev/full g.s", "#error tappc g.s:0 can't write /dev/full: No space left on device", ""},
      {"tappc +l nodir/g.ls g.s", "#error tappc g.s:0 can't create nodir/g.ls: No such file or directory", ""},
      {"ulimit -f 200; tappc -l g.s", "#error tappc g.s:0 can't write g.ls: File too large", "g.ls"},
      {"tappc +v /dev/full g.s", "#error tappc g.s:0 can't write /dev/full: No space left on device", ""},
      {"tappc +v nodir/hw.v g.s", "#error tappc g.s:0 can't create nodir/hw.v: No such file or directory", ""},
      {"tappc +e /dev/full e.s", "tappc: can't write /dev/full: No space left on device", ""},
      {"tqppc -l -cl nodir g.c", "can't create nodir/g.ls: No such file or directory", ""},
  };
  for (const Case &c : cases) {
    std::string cmd = c.cmd;
    size_t at = cmd.find("tappc");
    if (at == std::string::npos) at = cmd.find("tqppc");
    cmd.replace(at, 5, bin(cmd.substr(at, 5)));
    RunResult r = in(d, "(" + cmd + ")");
    EXPECT_EQ(r.status, 1) << c.cmd << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.cmd << ": " << r.err;
    EXPECT_FALSE(exists(d.file("g.o"))) << c.cmd;
    if (*c.leftover) {
      EXPECT_FALSE(exists(d.file(c.leftover))) << c.cmd;
    }
  }
  // Written whole, they are kept.
  EXPECT_EQ(in(d, bin("tappc") + " -l +v hw.v g.s").status, 0);
  EXPECT_NE(readfile(d.file("g.ls")).find("addi"), std::string::npos);
  EXPECT_EQ(readfile(d.file("hw.v")), "hw\n");
}

// Source names holding a quote, a newline or a backslash compile and
// assemble under the names given, through the driver's steps.
TEST(HostileInputs, FileNamesOfAnyBytes) {
  TempDir d;
  for (const std::string name : {"d\"q", "nl\nx", "b\\s", "sp ace"}) {
    writefile(d.file(name + ".c"), "int f(int a) { return a + 1; }\n");
    writefile(d.file(name + "2.s"), " xdef g\ng: blr\n");
    RunResult r = in(d, bin("tqppc") + " " + quote(name + ".c") + " " + quote(name + "2.s"));
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_TRUE(exists(d.file(name + ".o"))) << name;
    EXPECT_TRUE(exists(d.file(name + "2.o"))) << name;
  }
}

// The same names built for debugging: the generated assembly carries them
// in quoted directive strings, escaped, so a crafted name adds no statement
// (the one here would add a trap), and tev shows each file's lines under the
// name it has. A tab-indented line of the assembly is the generator's own.
TEST(HostileInputs, DebugBuildsOfAnyNameShowTheirSource) {
  TempDir d;
  writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  writefile(d.file("c.cmd"), "b add\ngo\ntgo\nquit\n");
  ASSERT_EQ(in(d, bin("tappc") + " -x start.s").status, 0);
  for (const std::string name : {"d\"q", "nl\nx", "b\\s", "sp ace", "hi\xff\xfe", "se;mi:1", "ap'o",
                                 "i\"\n\ttrap\n .dfile \"y"}) {
    std::string c = name + ".c";
    writefile(d.file(c), "int add(int a, int b)\n{\n    int s = a + b;\n    return s;\n}\n"
                         "int main(void)\n{\n    return add(2, 3);\n}\n");
    RunResult r = in(d, bin("tqppc") + " +debug -p-ns -p-sr -s " + quote(c) + " && " + bin("tqppc") +
                            " +debug -p-ns -p-sr " + quote(c) + " && " + bin("tlppc") +
                            " -o c.out -booke -e _start -b .text=0x1000 start.o " + quote(name + ".o"));
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(("\n" + readfile(d.file(name + ".s"))).find("\n\ttrap"), std::string::npos) << name;
    r = in(d, bin("tev") + " -c -v -i c.cmd c.out");
    EXPECT_EQ(r.status, 0) << name << ": " << r.out << r.err;
    for (const char *line : {":3 |     int s = a + b;\n", ":4 |     return s;\n"})
      EXPECT_NE(r.out.find("    " + c + line), std::string::npos) << name << ": " << r.out << r.err;
  }
}

// A probe that runs out of memory ends as the tools do.
TEST(HostileInputs, ProbeWithoutMemorySaysSo) {
  TempDir d;
  const std::string limit = "ulimit -v 60000; ";
  // A runtime that reserves more than that at start (a sanitizer's) cannot
  // run here: the probe must at least get to say it finds no file.
  if (in(d, limit + tool("odump") + " missing.o").status != 1) GTEST_SKIP() << "odump needs more than 60 MB to start";
  RunResult r = in(d, "head -c 100000000 /dev/zero > big.o; " + limit + tool("odump") + " big.o");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "no memory\n");
}

// A fuzz target killed outright leaves no folder behind. Its folder is read
// from /proc until it names one: a read during the exec may fail for a moment.
TEST(HostileSignals, KilledFuzzRunLeavesNoFolder) {
  TempDir d;
  writefile(d.file("seed.ini"), "[a]\nb=c\n");
  std::string fuzz = quote(testdir() + "/fuzz_ini");
  RunResult r = in(d, fuzz + " -t 60 seed.ini > /dev/null 2>&1 & p=$!; i=0; "
                      "while [ $i -lt 200 ]; do w=$(readlink /proc/$p/cwd 2>/dev/null); "
                      "case \"$w\" in */tqfuzz.*) break;; esac; sleep 0.05; i=$((i+1)); done; "
                      "kill -KILL $p; wait $p; echo \"$w\"");
  std::string work = r.out.substr(0, r.out.find('\n'));
  ASSERT_NE(work.find("/tqfuzz."), std::string::npos) << r.out;
  bool gone = false;
  for (int i = 0; i < 200 && !gone; i++) {
    gone = !exists(work);
    if (!gone) usleep(50000);
  }
  EXPECT_TRUE(gone) << work;
}

// Standard output that cannot be written is a failed run with a message.
TEST(HostileOutputs, StdoutWriteErrors) {
  Inputs i;
  const std::string cases[] = {
      bin("tappc") + " -md good.s",
      tool("odump") + " good.o",
      tool("isaprobe") + " dis 0 44000002",
      "echo r | " + bin("tev") + " -c -i /dev/stdin",
      bin("tgppc") + " good.ir",
  };
  for (const std::string &c : cases) {
    RunResult r = in(i.d, c + " > /dev/full");
    EXPECT_EQ(r.status, 1) << c;
    EXPECT_NE(r.err.find("write"), std::string::npos) << c << ": " << r.err;
  }
}

// A file size limit on standard output is a failed write, as for the tool
// chain: the reason, exit code 1, not the end of the probe by the signal.
// modelprobe runs the engine for isaprobe and on its own.
TEST(HostileOutputs, ProbesReportAFileSizeLimit) {
  TempDir d;
  struct {
    const char *name, *cmd;
  } cases[] = {
      {"isaprobe", "isaprobe dis 0 $(yes 60000000 | head -200)"},
      {"isaprobe", "yes 'x 1' | head -3000 | isaprobe engine"},
      {"modelprobe", "yes 'x 1' | head -3000 | modelprobe engine"},
  };
  for (const auto &c : cases) {
    RunResult r = in(d, "PATH=" + quote(tooldir()) + ":$PATH; ulimit -f 1; " + c.cmd + " > out.txt");
    EXPECT_EQ(r.status, 1) << c.cmd;
    EXPECT_EQ(r.err, std::string(c.name) + ": can't write standard output: File too large\n") << c.cmd;
  }
}

// tev's output files on a full device: every failed write or close is an
// error that names the file, and the run ends with 1. The device is the
// test's own, in its folder.
TEST(HostileOutputs, TevWritesOnAFullDevice) {
  TempDir d;
  if (in(d, "mknod -m 666 full c 1 7").status != 0) GTEST_SKIP() << "mknod not permitted here";
  const std::string cases[] = {
      "output full\nmess \"x\\n\"\n",
      "fopen /c:1 full\nfwrite /c:1 \"x\\n\"\nfclose 1\n",
      "record full\nx 1\n",
      "b @0x1000\nwrite /e full\n",
  };
  for (const std::string &c : cases) {
    writefile(d.file("t.cmd"), c);
    RunResult r = in(d, "TEMP=. " + bin("tev") + " -c -v -i t.cmd");
    EXPECT_EQ(r.status, 1) << c;
    EXPECT_NE((r.out + r.err).find("Can't write full: No space left on device\n"), std::string::npos)
        << c << ": " << r.out << r.err;
    EXPECT_TRUE(ischardev(d.file("full"))) << c;
  }
}

// A directory is not an empty file.
TEST(HostileInputs, DirectoriesAreRefused) {
  Inputs i;
  ASSERT_EQ(mkdir(i.d.file("dir").c_str(), 0755), 0);
  struct Case {
    std::string cmd, err;
  } cases[] = {
      {bin("tappc") + " dir", "can't open dir: Is a directory\n"},
      {bin("tev") + " -c dir", "Error: can't open dir: Is a directory\n"},
      {bin("tev") + " -c -i dir", "Error: can't open command file dir: Is a directory\n"},
  };
  for (const Case &c : cases) {
    RunResult r = in(i.d, c.cmd);
    EXPECT_EQ(r.status, 1) << c.cmd;
    EXPECT_EQ(r.err, c.err) << c.cmd;
  }
  EXPECT_FALSE(exists(i.d.file("dir.o")));
}

// Options of tev's commands begin with '/', and so do absolute file names.
TEST(HostileInputs, AbsoluteNamesInTevCommands) {
  Inputs i;
  ASSERT_EQ(in(i.d, bin("tlppc") + " -b .text=0x1000 -o p.out good.o").status, 0);
  std::string dir = i.d.path();
  writefile(i.d.file("t.cmd"), "output " + dir + "/o.txt\nr\noutput /a " + dir + "/o.txt\nmess \"more\\n\"\n"
                                   "fopen /c:1 " + dir + "/ch.txt\nfwrite /c:1 \"%d\\n\", 42\nfclose 1\n"
                                   "write /e " + dir + "/ev.cmd\nload " + dir + "/p.out\n");
  RunResult r = in(i.d, bin("tev") + " -c -v -i t.cmd " + quote(dir + "/p.out"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Unknown Option"), std::string::npos) << r.out;
  EXPECT_NE(readfile(i.d.file("o.txt")).find("r0:00000000"), std::string::npos);
  EXPECT_NE(readfile(i.d.file("o.txt")).find("more"), std::string::npos);
  EXPECT_EQ(readfile(i.d.file("ch.txt")), "42\n");
  EXPECT_TRUE(exists(i.d.file("ev.cmd")));
  // A real option is still an option.
  r = in(i.d, "echo 'output /q x' | " + bin("tev") + " -c -v -i /dev/stdin");
  EXPECT_NE(r.out.find("Unknown Option q"), std::string::npos) << r.out;
}

// tev loads only programs: a C source, an empty file, random bytes and a text
// are refused with a message naming the file and what was expected, exit 1;
// a missing file is named with the reason. A failed load ends the command
// file run, and a program named on the command line that does not load
// leaves the command file unrun. An object file that is not linked loads
// with a warning that says so.
TEST(HostileInputs, TevLoadsOnlyPrograms) {
  Inputs i;
  std::string random;
  for (int k = 0; k < 100; k++) random += (char)(0x80 + (k * 37) % 61);
  writefile(i.d.file("random.bin"), random);
  writefile(i.d.file("empty.out"), "");
  writefile(i.d.file("notes.txt"), "hello, these are notes\n");
  const std::string expected = " (expected a linked object file, Motorola S-records or Intel hex)\n";
  struct Case {
    const char *file;
    std::string err;
  } cases[] = {
      {"good.c", "Error: good.c: not a program file" + expected},
      {"empty.out", "Error: empty.out: empty file, not a program file" + expected},
      {"random.bin", "Error: random.bin: not a program file" + expected},
      {"notes.txt", "Error: notes.txt: not a program file" + expected},
      {"nosuch.out", "Error: can't open nosuch.out: No such file or directory\n"},
  };
  writefile(i.d.file("after.cmd"), "mess \"after\\n\"\n");
  for (const Case &c : cases) {
    RunResult r = in(i.d, bin("tev") + " -c -v " + c.file);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, c.err) << c.file;
    r = in(i.d, bin("tev") + " -c -v -i after.cmd " + c.file);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_EQ(r.err, c.err + "Error: no program loaded: after.cmd is not run\n") << c.file;
  }
  writefile(i.d.file("t.cmd"), "load notes.txt\nmess \"after\\n\"\ngo\n");
  RunResult r = in(i.d, bin("tev") + " -c -v -i t.cmd");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "#error: notes.txt: not a program file" + expected +
                       "#error: no program loaded: the rest of t.cmd is not run\n");

  writefile(i.d.file("call.s"), " xref g\n xdef f\nf: bl g\n blr\n");
  ASSERT_EQ(in(i.d, bin("tappc") + " call.s").status, 0);
  r = in(i.d, bin("tev") + " -c -v call.o");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("warning: call.o is an object file that is not linked: its relocations are not applied"),
            std::string::npos)
      << r.out;
}

// Every file tev reads by name is a regular file of bounded size, checked
// before it is opened: a FIFO nobody writes and an endless device end at
// once with a message, never block or grow.
TEST(HostileInputs, TevReadsNoFifoOrDevice) {
  TempDir d;
  ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
  struct Case {
    std::string commands, args, said;
  } cases[] = {
      {"", "-i fifo", "fifo"},
      {"", "-i /dev/zero", "/dev/zero"},
      {"input fifo\n", "-i c.in", "fifo"},
      {"input /dev/urandom\n", "-i c.in", "/dev/urandom"},
      {"session /l fifo\n", "-i c.in", "Can't Open Session File: ./fifo: not a regular file"},
      {"layout /l /dev/zero\n", "-i c.in", "Can't Open Layout File: /dev/zero: not a regular file"},
      {"", "-s fifo", "Can't Open Session File: ./fifo: not a regular file"},
      {"load fifo\n", "-i c.in", "can't open fifo: not a regular file"},
  };
  for (const Case &c : cases) {
    writefile(d.file("c.in"), c.commands);
    RunResult r = in(d, "TQ_SETTINGS_DIR=. timeout 20 " + bin("tev") + " -c -v " + c.args);
    EXPECT_EQ(r.status, 1) << c.commands << c.args << r.err;
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << c.commands << c.args << r.out << r.err;
  }
  // The answer script of a windowed run.
  RunResult r = in(d, "TQ_DISPLAY=none TQ_SETTINGS_DIR=. TQ_SCRIPT=fifo timeout 20 " + bin("tev") + " -b");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("fifo:0: cannot read: not a regular file"), std::string::npos) << r.err;
}

// A settings folder that others may write (or that another user owns) is
// never read: its start-up command file does not run, and it is said once.
TEST(HostileInputs, SettingsFromASharedFolderAreNotUsed) {
  TempDir d;
  ASSERT_EQ(in(d, "mkdir shared && chmod 0777 shared").status, 0);
  writefile(d.file("shared/DUZUZAD.INI"), "[OPTIONS]\nSTARTFILE=evil.cmd\n");
  writefile(d.file("evil.cmd"), "sys touch PWNED\n");
  writefile(d.file("script"), "quit\n");
  RunResult r = in(d, "TQ_DISPLAY=none TQ_SETTINGS_DIR=shared TQ_SCRIPT=script timeout 60 " + bin("tev") + " -b");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(exists(d.file("PWNED")));
  const std::string said = "settings: shared is not a folder of this user that only this user may change";
  size_t at = r.err.find(said);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
  EXPECT_EQ(readfile(d.file("shared/DUZUZAD.INI")), "[OPTIONS]\nSTARTFILE=evil.cmd\n");
}

// Signals end tev with exit code 2 and nothing partial left. Its commands
// come from a pipe that stays open, so it waits inside its run. The tool
// chain refuses a pipe as input; the parser's, generator's and optimizer's
// own tests interrupt them while they write.
TEST(HostileSignals, EndWithTwoAndLeaveNothing) {
  Inputs i;
  writefile(i.d.file("pause.cmd"), "pause\n");
  struct Case {
    const char *name, *feed, *tool, *args, *sig;
    const char *left;   // what must not be left behind
  } cases[] = {
      {"tev TERM", "pause.cmd", "tev", "-c -v -i /dev/stdin", "TERM", ""},
      {"tev HUP", "pause.cmd", "tev", "-c -v -i /dev/stdin", "HUP", ""},
  };
  for (const Case &c : cases) {
    writefile(i.d.file("out.x"), "stale");
    // The feeder's fifo opens once the tool opened its input, after its
    // start-up; tev reads its commands from the standard input and opens no
    // FIFO by name, so its handlers are waited for as well.
    std::string script = "rm -f fifo fed; mkfifo fifo && { (cat " + std::string(c.feed) +
                         "; : > fed; sleep 5) > fifo & feeder=$!; TEMP=$PWD " + bin(c.tool) + " " + c.args +
                         (strstr(c.args, "/dev/stdin") ? " < fifo" : " < /dev/null") + " & pid=$!; " +
                         waitcaught(c.tool, c.sig, "[ -e fed ]") + "sleep 0.3; kill -" + c.sig +
                         " $pid; wait $pid; st=$?; kill $feeder 2>/dev/null; exit $st; }";
    RunResult r = in(i.d, script);
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
    if (*c.left) {
      EXPECT_FALSE(exists(i.d.file(c.left))) << c.name;
    }
    RunResult images = in(i.d, "ls *.tev 2>/dev/null");
    EXPECT_EQ(images.out, "") << c.name;
  }
}

// SIGTERM and SIGHUP flush and close the file of output as Ctrl-C does: it
// holds what standard output got.
TEST(HostileSignals, OutputFileIsFlushed) {
  TempDir d;
  writefile(d.file("t.cmd"), "output o.txt\nmess \"END\\n\"\n");
  for (const char *sig : {"TERM", "HUP", "INT"}) {
    std::string script = "rm -f fifo fed o.txt; mkfifo fifo && { (cat t.cmd; : > fed; exec sleep 300) > fifo & feeder=$!; TEMP=. " +
                         bin("tev") + " -c -v -i /dev/stdin < fifo > out.txt & pid=$!; " +
                         // The file of output exists once tev read its commands.
                         waitcaught("tev", sig, "[ -e fed ] && [ -e o.txt ]") + "sleep 1; kill -" + std::string(sig) +
                         " $pid; wait $pid; st=$?; kill $feeder 2>/dev/null; exit $st; }";
    RunResult r = in(d, script);
    EXPECT_EQ(r.status, 2) << sig << ": " << r.err;
    EXPECT_EQ(readfile(d.file("o.txt")), "END\n") << sig;
    EXPECT_EQ(readfile(d.file("out.txt")), "END\n") << sig;
  }
}

}  // namespace

namespace {

std::string repeat(const std::string &s, int n) {
  std::string r;
  r.reserve(s.size() * n);
  for (int i = 0; i < n; i++) r += s;
  return r;
}

// Inputs nested far deeper than real programs end with a message naming
// what is nested, exit code 1 and no output; nesting real programs use
// still works.
TEST(HostileNesting, DeepInputsEndWithAMessage) {
  TempDir d;
  std::string defs = "#define M0 1\n";
  for (int i = 1; i < 20000; i++) defs += "#define M" + std::to_string(i) + " (M" + std::to_string(i - 1) + "+1)\n";
  defs += "int x = M19999;\n";
  struct Case {
    const char *name, *tool;
    std::string text;
    const char *message;
  } cases[] = {
      {"sum", "tpppc", "int f(int a) { return a\n" + repeat("+ a\n", 10000) + "; }\n", "expression too large"},
      {"commas", "tpppc", "int f(int a) { return a\n" + repeat(", a\n", 10000) + "; }\n", "expression too large"},
      {"parens", "tpppc", "int x =\n" + repeat("(\n", 50000) + "1\n" + repeat(")\n", 50000) + ";\n",
       "expression nested too deeply"},
      {"unary", "tpppc", "int f(int a) { return\n" + repeat("-\n", 50000) + "a; }\n", "expression nested too deeply"},
      {"assignments", "tpppc", "int f(int a) { return a\n" + repeat("= a\n", 50000) + "; }\n",
       "expression nested too deeply"},
      {"blocks", "tpppc", "void f(void)\n" + repeat("{\n", 20000) + repeat("}\n", 20000), "statement nested too deeply"},
      {"ifs", "tpppc", "void f(int a) {\n" + repeat("if (a)\n", 50000) + "a = 1; }\n", "statement nested too deeply"},
      {"defines", "tpppc", defs, "macro expansion nested too deeply"},
      {"macro calls", "tpppc", "#define F(x) x\nint y = " + repeat("F(", 1500) + "1" + repeat(")", 1500) + ";\n",
       "macro expansion nested too deeply"},
      {"tev parens", "tev", "x " + repeat("(", 50000) + "1" + repeat(")", 50000) + "\n", "#error: stack overflow: ((("},
      {"tev unary", "tev", "x " + repeat("-", 50000) + "1\n", "#error: stack overflow: ---"},
      {"tev ifs", "tev", repeat("if (1) ", 100000) + "x 1\n", "statement nested too deeply"},
  };
  for (const Case &c : cases) {
    bool tev = std::string(c.tool) == "tev";
    writefile(d.file(tev ? "t.cmd" : "t.c"), c.text);
    RunResult r = in(d, tev ? "TEMP=. " + bin("tev") + " -c -v -i t.cmd" : bin("tpppc") + " -o t.ir t.c");
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.name << ": " << r.out.substr(0, 200)
                                                                   << r.err.substr(0, 200);
    EXPECT_FALSE(exists(d.file("t.ir"))) << c.name;
  }

  // The generator reads a tree deeper than an intermediate file may hold
  // (a negation of a negation ... made from a parsed "return -a;").
  writefile(d.file("n.c"), "int f(int a) { return -a; }\n");
  ASSERT_EQ(in(d, bin("tpppc") + " -o n.ir n.c").status, 0);
  std::string ir = readfile(d.file("n.ir"));
  size_t neg = ir.find(std::string("\x6c\x06\x00\x06", 4));
  ASSERT_NE(neg, std::string::npos);
  for (int depth : {1000, 5000}) {
    writefile(d.file("deep.ir"), ir.substr(0, neg) + repeat("\x6c\x06", depth) + ir.substr(neg));
    RunResult r = in(d, bin("tgppc") + " -o deep.s deep.ir");
    EXPECT_EQ(r.status, depth > 4000 ? 1 : 0) << depth << r.err;
    EXPECT_EQ(exists(d.file("deep.s")), depth < 4000) << depth;
    if (depth > 4000) {
      EXPECT_NE(r.err.find("expression nested too deeply"), std::string::npos) << r.err;
    }
  }

  // Deep but real nesting still goes through.
  writefile(d.file("ok.c"), "int x = " + repeat("(", 500) + "1" + repeat(")", 500) + ";\nvoid f(int a) {\n" +
                                repeat("if (a) {\n", 300) + "a = 1;\n" + repeat("}\n", 300) + "}\n");
  RunResult r = in(d, bin("tpppc") + " -o ok.ir ok.c");
  EXPECT_EQ(r.status, 0) << r.err;
  writefile(d.file("ok.cmd"), "x " + repeat("(", 300) + "1" + repeat(")", 300) + "\n" + repeat("if (1) ", 300) + "x 2\n");
  r = in(d, "TEMP=. " + bin("tev") + " -c -v -i ok.cmd");
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace

namespace {

// The debugger's commands on hostile arguments: huge ranges and counts,
// errors inside conditions, NUL bytes.
TEST(HostileTev, RangesCountsAndLines) {
  TempDir d;
  // A program that never ends: a branch to itself.
  writefile(d.file("loop.s"), " xdef s\ns: b s\n");
  ASSERT_EQ(in(d, bin("tappc") + " loop.s && " + bin("tlppc") + " -b .text=0x1000 -o loop.out loop.o").status, 0);
  writefile(d.file("t.cmd"), std::string("dump 0xfffffff0, 0x20\n"
                                         "fill 0x1000, 0xfffff000 0x55\n"
                                         "istep 0x80000000\n"
                                         "go 0xffffffff\n"
                                         "if (1/0) x 1\n"
                                         "x 1") +
                                 '\0' + "; x 2\nx 3\n");
  RunResult r = in(d, "TEMP=. timeout 60 " + bin("tev") + " -c -v -i t.cmd loop.out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "no debug symbol table\n\n#error:  Wrong Range for DUMP \n"
            "#error: memory file overflow\n"
            "#error: value too large: 0x80000000\n"
            "#error: value too large: 0xffffffff\n"
            "#error: if: zero divide\n"
            "#error: NUL character in line: x 1\n"
            "    3 = 3\n");
}

// A program file with more data than the target memory holds: one message
// for the load, naming what did not fit.
TEST(HostileTev, MemoryOverflowReportedOncePerLoad) {
  TempDir d;
  std::string srec;
  char line[64];
  for (unsigned i = 0; i < 2100; i++) {
    snprintf(line, sizeof line, "S306%08XAA00\n", i * 512);
    srec += line;
  }
  writefile(d.file("big.s19"), srec);
  writefile(d.file("t.cmd"), "load big.s19\n");
  RunResult r = in(d, "TEMP=. " + bin("tev") + " -c -v -i t.cmd big.s19");
  EXPECT_EQ(r.status, 1);
  const std::string once = "memory file overflow: 0x00100000-0x001067ff\n";
  std::string all = r.out + r.err;
  size_t first = all.find(once);
  ASSERT_NE(first, std::string::npos) << all.substr(0, 500);
  EXPECT_NE(all.find(once, first + 1), std::string::npos);   // the second load
  EXPECT_EQ(all.find(once, all.find(once, first + 1) + 1), std::string::npos);
  size_t count = 0;
  for (size_t at = 0; (at = all.find("overflow", at)) != std::string::npos; at++) count++;
  EXPECT_EQ(count, 2u) << all.substr(0, 500);
}

// Ctrl-C ends a dump of the whole address space at once.
TEST(HostileTev, DumpStopsOnCtrlC) {
  TempDir d;
  writefile(d.file("t.cmd"), "dump 0x1000, 0xfffff000\nx 1\n");
  // The interrupt comes once the dump writes, not after a fixed time: a
  // background job starts with SIGINT ignored, and a slow start (a
  // sanitized build) would take it before tev sets its own handler.
  RunResult r = in(d, "true; TEMP=. " + bin("tev") + " -c -v -i t.cmd > out.txt & pid=$!; "
                      "for i in $(seq 600); do [ -s out.txt ] && break; sleep 0.1; done; kill -INT $pid; "
                      "wait $pid; st=$?; tail -1 out.txt; exit $st");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "#error: dump: interrupted\n");
  EXPECT_LT(readfile(d.file("out.txt")).size(), 500u * 1000 * 1000);
}

// The probe's printf and line-mode engine on arguments past their ends.
TEST(HostileTev, ProbeFormatAndEngineNumbers) {
  TempDir d;
  RunResult r = in(d, tool("isaprobe") + " fmt '%b|' abc 200");
  EXPECT_EQ(r.out, "abc|\n");
  r = in(d, "printf \"x 'abcde'\\nx 99999999999999999999\\n\" | " + tool("isaprobe") + " engine");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0x62636465\n0x630fffff\n");
}

// A header that includes itself ends with a nesting message, not with
// running out of files.
TEST(HostileNesting, SelfIncludingHeader) {
  TempDir d;
  writefile(d.file("self.h"), "#include \"self.h\"\n");
  writefile(d.file("t.c"), "#include \"self.h\"\nint x;\n");
  RunResult r = in(d, bin("tpppc") + " -o t.ir t.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tpppc self.h:1 #include nested too deeply\n");
  EXPECT_FALSE(exists(d.file("t.ir")));
}

// Label numbers are 16 bits in the intermediate file. A file that needs more
// ends with one message naming the limit, at the place it was reached, exit
// code 1 and no output; debug tables take labels too, so the same file goes
// through without them.
TEST(HostileSize, TooManyLabelsEndWithOneMessage) {
  TempDir d;
  std::string text;
  for (int i = 0; i < 6000; i++) text += "int f" + std::to_string(i) + "(int a) { return a + 1; }\n";
  text += "int main(void) { return f1(0); }\n";
  writefile(d.file("t.c"), text);
  RunResult r = in(d, bin("tqppc") + " +debug t.c");
  EXPECT_EQ(r.status, 1);
  const std::string limit = ") file too large for label information (limit 32767 labels); split it into several files\n";
  std::string said = r.out + r.err;
  EXPECT_EQ(said.rfind("t.c:\n#error tpppc t.c:", 0), 0u) << said.substr(0, 300);
  ASSERT_GT(said.size(), limit.size());
  EXPECT_EQ(said.substr(said.size() - limit.size()), limit) << said.substr(0, 300);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said.substr(0, 300);
  EXPECT_FALSE(exists(d.file("t.o")));
  EXPECT_FALSE(exists(d.file("t.ir")));

  r = in(d, bin("tpppc") + " -x -o t.ir t.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(exists(d.file("t.ir")));
  r = in(d, bin("tpppc") + " -o t.ir t.c");
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
}

}  // namespace
