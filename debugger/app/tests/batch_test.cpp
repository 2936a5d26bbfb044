// tev -c runs command files headless: the command window's text on standard
// output, message boxes on standard error.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

using namespace testkit;

namespace {

const char *const kRegs =
    "r0:00000000  r8:00000000 r16:00000000 r24:00000000 xer:00000000 cr:00000000\n"
    "r1:00000000  r9:00000000 r17:00000000 r25:00000000 ctr:00000000 lr:00000000\n"
    "r2:00000000 r10:00000000 r18:00000000 r26:00000000  pc:00000000\n"
    "r3:00000000 r11:00000000 r19:00000000 r27:00000000\n"
    "r4:00000000 r12:00000000 r20:00000000 r28:00000000\n"
    "r5:00000000 r13:00000000 r21:00000000 r29:00000000\n"
    "r6:00000000 r14:00000000 r22:00000000 r30:00000000\n"
    "r7:00000000 r15:00000000 r23:00000000 r31:00000000\n";

struct Batch {
  TempDir dir;
  RunResult r;
  // Runs tev -c in the temporary folder with the given command file.
  RunResult &run(const std::string &cmds, const std::string &opts = "-v") {
    writefile(dir.file("t.cmd"), cmds);
    r = testkit::run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tev") + " -c " + opts +
                     " -i t.cmd");
    return r;
  }
};

struct Case {
  const char *name;
  const char *cmds;
  std::string out;
  int status;
};

TEST(Batch, CommandsAndTheirErrors) {
  const Case cases[] = {
      {"regs", "r\nR\n", std::string(kRegs) + kRegs, 0},
      {"trailing text", "r r\n", std::string(kRegs) + "#error: missing ';': r\n", 1},
      {"every statement of a line", "r; r\n", std::string(kRegs) + kRegs, 0},
      {"unknown", "gox\n", "#error: unknown command: gox\n", 1},
      {"a longer word is not the keyword", "activate\n", "#error: unknown command: activate\n", 1},
      {"internals rows", "status\ninternals\nstatus\ninternals off\nstatus\n",
       "#error: unknown command: status\nSTOPPED\n#error: unknown command: status\n", 1},
      {"comments", "* anything\nrem more\n; a comment line\n", "", 0},
      {"a layout without a file", "layout\n", "#error: missing input file name \n", 1},
      {"needs a program", "files\n", "#error: no C source defined\n", 1},
      {"quit ends the run", "r\nquit\nr\n", kRegs, 0},
      {"missing command file", "input nofile\n", "#error: can't open command file nofile: No such file or directory\n", 1},
      {"a command file without a name", "input\ninput ;r\n",
       std::string("#error: missing input file name \n#error: missing input file name \n") + kRegs, 1},
  };
  for (const Case &c : cases) {
    Batch b;
    b.run(c.cmds);
    EXPECT_EQ(b.r.out, c.out) << c.name;
    EXPECT_EQ(b.r.status, c.status) << c.name;
    EXPECT_EQ(b.r.err, "") << c.name;
  }
}

TEST(Batch, EchoesLinesUnlessQuiet) {
  Batch b;
  b.run("internals\nstatus\n", "");
  EXPECT_EQ(b.r.out, "internals\nstatus\nSTOPPED\n");
  EXPECT_EQ(b.r.status, 0);
}

TEST(Batch, RecordFileGetsEveryLineOnce) {
  Batch b;
  b.run("record r.txt\n; hi\ninternals\nr; r\nrecord\nrecord x.txt\nrecord y.txt\n");
  EXPECT_EQ(readfile(b.dir.file("r.txt")), "; hi\ninternals\nr; r\nrecord\n");
  EXPECT_EQ(b.r.out, std::string(kRegs) + kRegs + "#error: log file already opened\n");
  EXPECT_FALSE(exists(b.dir.file("y.txt")));
}

TEST(Batch, OutputRedirection) {
  Batch b;
  b.run("internals\noutput o.txt\nstatus\noutput\nstatus\noutput /a o.txt\nstatus\noutput p.txt\nstatus\n");
  EXPECT_EQ(readfile(b.dir.file("o.txt")), "STOPPED\nSTOPPED\n");
  EXPECT_EQ(readfile(b.dir.file("p.txt")), "STOPPED\n");
  EXPECT_EQ(b.r.out, "STOPPED\nSTOPPED\nSTOPPED\nSTOPPED\n");

  // Echoed lines are output too.
  Batch e;
  e.run("internals\noutput o.txt\nstatus\noutput\n", "");
  EXPECT_EQ(readfile(e.dir.file("o.txt")), "status\nSTOPPED\noutput\n");

  Batch bad;
  bad.run("output /q o.txt\n");
  EXPECT_EQ(bad.r.out, "#error: Unknown Option q o.txt\n");
}

TEST(Batch, NestedCommandFiles) {
  Batch b;
  writefile(b.dir.file("inner.cmd"), "gox\ninternals\n");
  b.run("input inner.cmd\nstatus\nbad\n");
  EXPECT_EQ(b.r.out, "#error: unknown command: gox\nSTOPPED\n#error: unknown command: bad\n");

  // A file that runs itself stops at the nesting limit instead of the stack.
  Batch self;
  self.run("input t.cmd\n");
  EXPECT_NE(self.r.out.find("#error: input: too deeply nested\n"), std::string::npos);
  EXPECT_EQ(self.r.status, 1);
}

TEST(Batch, LongLinesRunWhole) {
  Batch b;
  b.run("rem " + std::string(600, 'x') + " r\n");
  EXPECT_EQ(b.r.out, "");
  EXPECT_EQ(b.r.status, 0);
}

TEST(Batch, CommandFileAlongTheSourcePath) {
  Batch b;
  run("mkdir " + quote(b.dir.file("d1")) + " " + quote(b.dir.file("d2")));
  writefile(b.dir.file("d2/found.cmd"), "internals\nstatus\n");
  b.r = run("cd " + quote(b.dir.path()) + " && " + quote(bindir() + "/tev") +
            " -c -v -p 'd1|d2' -i found.cmd");
  EXPECT_EQ(b.r.out, "STOPPED\n");
  EXPECT_EQ(b.r.status, 0);
}

TEST(Batch, InterruptEndsTheRunWithCode2) {
  // The commands come through a pipe that stays open (a named pipe as a
  // command file is refused); once tev has answered a line it is waiting for
  // the next, and Ctrl-C ends the run.
  TempDir dir;
  std::string script =
      "cd " + quote(dir.path()) + " && mkfifo f && (" + quote(bindir() + "/tev") +
      " -c -v -i /dev/stdin < f > out & p=$!; exec 3>f; printf 'internals\\nstatus\\n' >&3; i=0;"
      " while ! grep -q STOPPED out && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done;"
      " kill -INT $p; wait $p; echo status=$?)";
  RunResult r = run(script);
  EXPECT_EQ(r.out, "status=2\n") << r.err;
}

TEST(Batch, StartErrorsGoToTheErrorOutput) {
  TempDir dir;
  RunResult r = run(quote(bindir() + "/tev") + " -c -i nofile");
  EXPECT_EQ(r.err, "Error: can't open command file nofile: No such file or directory\n");
  EXPECT_EQ(r.status, 1);

  r = run(quote(bindir() + "/tev") + " -c -q prog.out");
  EXPECT_EQ(r.err, "Error: Illegal Option: -q prog.out\n");
  EXPECT_EQ(r.status, 1);
}

// A program made the real way: assembled, then linked with .text at 0x1000
// and a reset vector at address 4 that points at 0x1010.
struct Program {
  TempDir dir;
  Program() {
    writefile(dir.file("p.s"),
              " xdef _start\n xdef _main\n_start:\n_main: li r3,0\n li r4,3\n nop\n nop\n nop\n"
              ".vec: section .data\n dc.l 0,0x1010\n");
    RunResult r = testkit::run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " p.s && " +
                               quote(bindir() + "/tlppc") + " -o p.out -b .text=0x1000 -b .vec=0 p.o");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  RunResult tev(const std::string &cmds, const std::string &opts = "-v", const std::string &prog = "p.out") {
    writefile(dir.file("t.cmd"), cmds);
    return testkit::run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tev") + " -c " + opts + " -i t.cmd " +
                        prog);
  }
};

std::string pcline(const char *pc) {
  return std::string("r2:00000000 r10:00000000 r18:00000000 r26:00000000  pc:") + pc + "\n";
}

TEST(BatchLoad, EntryPointsAndErrors) {
  Program p;
  RunResult r = p.tev("r\n");
  EXPECT_NE(r.out.find(pcline("00001000")), std::string::npos) << r.out;
  // Quiet mode still says that the program has no line records; no
  // statement at the entry: an empty line.
  EXPECT_EQ(r.out.substr(0, 23), "no debug symbol table\n\n");
  EXPECT_EQ(r.status, 0) << r.err;

  r = p.tev("load /O:0x1008 p.out\nr\nload /O:reset p.out\nr\nload /O:start p.out\nr\n", "-v", "");
  size_t a = r.out.find(pcline("00001008")), b = r.out.find(pcline("00001010")), c = r.out.find(pcline("00001000"));
  EXPECT_TRUE(a != std::string::npos && b > a && c > b && c != std::string::npos) << r.out;

  // A mistyped entry leaves the program loaded at the entry it has without
  // one; the map's own name of a code symbol is an entry too.
  r = p.tev("load /O:nosuch p.out\nr\nzero\nr\n", "-v", "");
  EXPECT_NE(r.out.find("#error: invalid entry point: nosuch\n"), std::string::npos) << r.out;
  a = r.out.find(pcline("00001000"));
  EXPECT_TRUE(a != std::string::npos && r.out.find(pcline("00001000"), a + 1) != std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
  r = p.tev("load /O:_start p.out\nr\n", "-v", "");
  EXPECT_NE(r.out.find(pcline("00001000")), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("#error"), std::string::npos) << r.out;
  // A load refused before it starts ends the command file: nothing runs on
  // no program or on the old one.
  const char *const refused[][2] = {
      {"load\nr\n", "#error: missing input file name \n"},
      {"load /q p.out\nr\n", "#error: Unknown Option q p.out\n"},
      {"load /O p.out\nr\n", "#error: Wrong option /O p.out\n"},
  };
  for (const auto &c : refused) {
    r = p.tev(c[0], "-v", "");
    EXPECT_EQ(r.out, std::string(c[1]) + "#error: no program loaded: the rest of t.cmd is not run\n") << c[0];
    EXPECT_EQ(r.status, 1) << c[0];
  }
}

TEST(BatchLoad, SummariesWithoutQuietMode) {
  Program p;
  RunResult r = p.tev("", "");
  EXPECT_NE(r.out.find("no debug symbol table\nentry point at 0x00001000\n\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);

  // A file of no program format is not loaded as an image: it would run as
  // code from address 0. A failed load ends the command file.
  writefile(p.dir.file("raw.bin"), std::string(64, '\x60'));
  r = p.tev("", "", "raw.bin");
  EXPECT_EQ(r.out.find("***** absolute *****\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("raw.bin: not a program file"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  r = p.tev("load nofile\nr\n", "-v", "");
  EXPECT_EQ(r.out, "#error: can't open nofile: No such file or directory\n"
                   "#error: no program loaded: the rest of t.cmd is not run\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
