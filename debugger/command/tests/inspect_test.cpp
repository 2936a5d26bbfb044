// Inspection, memory and value commands run by tev -c on command files:
// memory dumps and fills, source listings, updates, monitors, the source
// path and system commands on Q, and the call stack, frames, function lists
// and call counts on a program with hand-written debug directives.
#include <gtest/gtest.h>

#include <string>

#include "progbuild.h"
#include "testkit.h"

using namespace testkit;

namespace {

// Q: a loop of three passes adding 2 to r3 and storing it in total. Line 9 is
// the addi at 0x1010, line 10 the stw at 0x1014; counter is 0x2000, total
// 0x2004 and text 0x2008.
const char *const kQ =
    "\txdef _main,total,counter,text\n"
    "\txdef __vle__\n"
    "_main:\n"
    "\tli\tr3,0\n"
    "\tli\tr4,3\n"
    "\tmtctr\tr4\n"
    "\tli\tr5,0x2000\n"
    "loop:\n"
    "\taddi\tr3,r3,2\n"
    "\tstw\tr3,4(r5)\n"
    "\tbdnz\tloop\n"
    "\tdc.l\t0\n"
    "__vle__:\n"
    "\tswitch\t.data\n"
    "counter:\tdc.l\t0\n"
    "total:\tdc.l\t0\n"
    "text:\tdc.b\t\"ABCDEFGHIJKLMNOP\"\n";

// T: main calls f twice and ends at the word 0 (0x100c); f has the parameter n.
const char *const kT =
    "\tswitch .text\n_main:\n"
    "\t.dstart \"t.s~main:1-9\"\n\t.dentry \"t.s~main:-16.0.0.0\"\n\tli r1,0x7000\n"
    "\t.dline \"t.s:3\"\n\tbl _f\n\t.dline \"t.s:4\"\n\tbl _f\n\t.dline \"t.s:5\"\n\tdc.l 0\n"
    "\t.dendfn \"t.s~main:9\"\n"
    "_f:\n\t.dstart \"t.s~f:10-14\"\n\t.dentry \"t.s~f:-32.8.0.0\"\n\t.dline \"t.s:11\"\n\tli r3,5\n"
    "\t.dline \"t.s:12\"\n\tblr\n\t.dendfn \"t.s~f:14\"\n"
    "__vle__:\n\txdef _main,__vle__\n"
    "\tswitch .debug\n\tdc.l 0\nLfile:\n\t.dfile \"t.s\"\n\tdc.l Lfname,Lmain\n"
    "Lfname:\tdc.b \"t.s\",0,$8c\nLmname:\tdc.b \"main\",0,6\nLffname: dc.b \"f\",0,6\nLnname:\tdc.b \"n\",0,2\n"
    "\t.dtable \"t.s~main\"\nLmain:\tdc.l Lf,Lfile,Lmname,1,9,$18000080,0,0\n"
    "\t.dtable \"t.s~f\"\nLf:\tdc.l Lscope,Lfile,Lffname,10,14,$18000080,0,Lfvars\n"
    "Lscope:\tdc.l 0,Lfile,0,1,14,0,0,0\n"
    "Lfvars:\tdc.l Lnname,8,$18000000,0\n\tdc.l 0,0,0,0\n";

struct Tev {
  TempDir dir;
  std::string program;
  // Q assembled with debug records for code and data words, or T from its
  // own debug directives.
  explicit Tev(bool functions = false) {
    RunResult r;
    if (functions) {
      r = asmlink(dir.path(), "t.s", kT, "", "t.out", "-b .text=0x1000");
      program = "t.out";
    } else {
      r = asmlink(dir.path(), "q.s", kQ, "-xx", "q.out", "-b .text=0x1000 -b .data=0x2000");
      program = "q.out";
    }
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // Output and errors of a command file, with the given standard input.
  std::string run(const std::string &cmds, const std::string &input = "") {
    writefile(dir.file("t.cmd"), cmds);
    writefile(dir.file("in.txt"), input);
    RunResult r = testkit::run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tev") + " -c -v -i t.cmd " +
                               program + " < in.txt");
    return r.out + r.err;
  }
};

struct Case {
  const char *cmds;
  const char *out;
};

void runcases(Tev &t, const Case *cases, size_t n) {
  for (size_t i = 0; i < n; i++) EXPECT_EQ(t.run(cases[i].cmds), cases[i].out) << cases[i].cmds;
}

const std::string kTextLine = "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 ";

TEST(MemoryCommands, DumpFillAndModify) {
  Tev t;
  const struct {
    const char *cmds;
    std::string out;
  } cases[] = {
      {"dump /A 0x2008, 0x10\n", "00002008 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 ABCDEFGHIJKLMNOP\n"},
      // One unit still prints a whole line.
      {"mm /w 0x2008 0x1234\ndump 0x2008, 4\n", "00002008 12 34 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 \n"},
      {"dump /w 0x2008 0x2018\n",
       "00002008 4142 4344 4546 4748 494a 4b4c 4d4e 4f50 \n00002018 0000 0000 0000 0000 0000 0000 0000 0000 \n"},
      {"dump /l /f:o 0x2008, 1\ndump /f:b 0x2008 0x2008\n",
       "00002008 010120441504 010521443510 011122445514 011523447520 \n"
       "00002008 01000001 01000010 01000011 01000100 01000101 01000110 01000111 01001000 01001001 01001010 "
       "01001011 01001100 01001101 01001110 01001111 01010000 \n"},
      // "1 -1" would be one expression: a negative filler is written in parentheses.
      {"fill /l 0x2000, 1 (-1)\ndump /L /F:D 0x2000, 4\n", "00002000 0000000000-1 000000000000 001094861636 001162233672 \n"},
      // The character column keeps 7 bits and shows control characters as dots.
      {"fill 0x2000 0x2001 0xc1\nfill 0x2002, 2 0x9f\nmm /l 0x2004 0x7f0a\ndump /a 0x2000, 8\n",
       "00002000 c1 c1 9f 9f 00 00 7f 0a " + kTextLine.substr(0, 24) + "AA......ABCDEFGH\n"},
      {"fill /w /v 0x2000 0x2006 0x4142\ndump /a 0x2000 0x2000\n",
       "00002000 41 42 41 42 41 42 41 42 " + kTextLine.substr(0, 24) + "ABABABABABCDEFGH\n"},
      {"fill /r /w 0x2000 0x200f\nx (*(unsigned short *)0x2000 | *(unsigned short *)0x200e) < 0x8000\n",
       "    (*(unsigned short *)0x2000 | *(unsigned short *)0x200e) < 0x8000 = 1\n"},
      // The top of the address space ends a dump or a fill; nothing wraps to 0,
      // and a count that would is a wrong range.
      {"dump 0xfffffff8, 0x20\n", "#error:  Wrong Range for DUMP \n"},
      {"dump 0xfffffff8, 8\n", "fffffff8 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n"},
      {"fill /l 0xfffffff0 0xffffffff 0x01020304\ndump 0xfffffff0, 0x10\ndump 0, 1\n",
       "fffffff0 01 02 03 04 01 02 03 04 01 02 03 04 01 02 03 04 \n"
       "00000000 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n"},
  };
  for (const auto &c : cases) EXPECT_EQ(t.run(c.cmds), c.out) << c.cmds;
}

TEST(MemoryCommands, Errors) {
  Tev t;
  const Case cases[] = {
      {"dump 0x2010 0x2000\n", "#error:  Wrong Range for DUMP \n"},
      {"dump\n", "#error:  Wrong Start Address for DUMP \n"},
      {"dump 0x2000\n", "#error:  Wrong Size or End Address for DUMP \n"},
      {"dump 0x2000, 0\n", "#error:  Wrong Size or End Address for DUMP \n"},
      {"dump /F 0x2000, 4\n", "#error:  Wrong option /F 0x2000, 4\n"},
      {"dump /F:Q 0x2000, 4\n", "#error:  Wrong Option for /F Q 0x2000, 4\n"},
      {"dump /r 0x2000, 4\n", "#error: Unknown Option r 0x2000, 4\n"},
      {"fill 0x2000, 0 5\n", "#error:  Illegal count (zero) \n"},
      {"fill 0x2000 0x200f\n", "#error:  Missing Filler Value \n"},
      {"fill 0x2003 0x2000 1\n", "#error:  Wrong Range for FILL \n"},
      {"fill nosuch 0x2000 1\n", "#error:  Wrong Start Address for FILL \n"},
      {"fill 0x2000 1.5 1\n", "#error:  Wrong Size or End Address for FILL \n"},
      {"mm 0x2000\n", "#error:  Missing Value \n"},
      {"mm\n", "#error:  Wrong Start Address for FILL \n"},
      // Nothing is written after an error.
      {"fill /a 0x2000 0x2003 1\nmm /q 0x2000 1\ndump 0x2000, 1\n",
       "#error: Unknown Option a 0x2000 0x2003 1\n#error: Unknown Option q 0x2000 1\n"
       "00002000 00 00 00 00 00 00 00 00 41 42 43 44 45 46 47 48 \n"},
  };
  runcases(t, cases, sizeof cases / sizeof cases[0]);
}

TEST(SourceCommands, FilesAndListings) {
  Tev t;
  const Case cases[] = {
      {"files\n", "          q.s\n"},
      // Tabs expand to multiples of 8; an earlier line reopens the file.
      {"print q.s:9:10\nprint q.s:4\n", "9          addi    r3,r3,2\n10          stw     r3,4(r5)\n4          li      r3,0\n"},
      {"print /A q.s:8:9\n",
       "8  loop:\n9          addi    r3,r3,2\n    0x00001010 38630002           addi      r3,r3,2\n"},
      {"print nosuch\n", "#error: unknown command: nosuch\n"},
      {"print @0x1000\n", "#error: incorrect argument: @0x1000\n"},
      {"print /q q.s:9\n", "#error: Unknown Option q q.s:9\n"},
      {"path x\n", "#error: syntax error\n"},
  };
  runcases(t, cases, sizeof cases / sizeof cases[0]);
  EXPECT_EQ(t.run("perf\n").rfind("Functions in file: q.s\n", 0), 0u);
}

TEST(SourceCommands, SourcePathAndMissingFiles) {
  Tev t;
  std::string d2 = t.dir.file("d2");
  ASSERT_EQ(testkit::run("mkdir " + quote(d2) + " && mv " + quote(t.dir.file("q.s")) + " " + quote(d2)).status, 0);
  writefile(t.dir.file("d2/sub.cmd"), "x 42\n");
  EXPECT_EQ(t.run("print q.s:9:10\n"), "9  file not found: q.s\n10  file not found: q.s\n");
  EXPECT_EQ(t.run("path \"d1|d2\"\ninput sub.cmd\nprint q.s:10\n"), "    42 = 42\n10          stw     r3,4(r5)\n");
  // A long line with many tabs is listed whole.
  std::string longline;
  for (int i = 0; i < 60; i++) longline += "\tab";
  writefile(t.dir.file("d2/q.s"), "1\n" + longline + "\n");
  std::string expanded = "        ab";
  for (int i = 1; i < 60; i++) expanded += "      ab";
  EXPECT_EQ(t.run("path \"d2\"\nprint q.s:2:3\n"), "2  " + expanded + "\n");
}

TEST(ValueCommands, Update) {
  Tev t;
  const Case cases[] = {
      {"u total = 9\nx total\n", "    total = 0 => 9\n    total = 9\n"},
      {"update total 3 * 4\nupdat $r3 = 0x20\n", "    total = 0 => 12\n    $r3 = 0x0 => 0x20\n"},
      {"u 3 = 4\n", "#error: expression not updatable: 3\n"},
      {"u total = 1 +\nx total\n", "#error: syntax error: 1 +\n    total = 0\n"},
      {"u text = \"xy\", \"z\\t\"\nx /S text\n",
       "    text = \"ABCDEFGHIJKLMNOP\" => \"xyz\\tEFGHIJKLMNOP\"\n    text = \"xyz\\tEFGHIJKLMNOP\"\n"},
      {"u total = \"a\"\n", "#error: illegal type: total\n"},
      {"u .k = 3\nx .k\n", "    .k = 0 => 3\n    .k = 3\n"},
  };
  runcases(t, cases, sizeof cases / sizeof cases[0]);
  // The prompts read the engine's console: an expression, then a text.
  std::string out = t.run("u total = ?\nu text ?s\nx /S text\n", "5 + 1\nhello\n");
  EXPECT_NE(out.find("    total = 0 => 6\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    text = \"helloFGHIJKLMNOP\"\n"), std::string::npos) << out;
}

TEST(ValueCommands, Monitors) {
  Tev t;
  // tev -c prints the monitors' lines as they change: a monit prints those
  // it adds or gives another format.
  EXPECT_EQ(t.run("monit /x total, counter\nwrite /m m.cmd\n"), "total = 0x00000000\ncounter = 0x00000000\n");
  EXPECT_EQ(readfile(t.dir.file("m.cmd")), "monit /x total\nmonit /x counter\n");
  EXPECT_EQ(t.run("monit /x total, counter\nmonit total, 1+\nwrite /m m.cmd\n"),
            "total = 0x00000000\ncounter = 0x00000000\n#error: syntax error: 1+\ntotal = 0\n");
  EXPECT_EQ(readfile(t.dir.file("m.cmd")), "monit total\nmonit /x counter\n");
  EXPECT_EQ(t.run("m /s text\nm /c counter\nm /k total\nwrite /m m.cmd\n"),
            "text = \"ABCDEFGHIJKLMNOP\"\ncounter = '\\0'\n#error: Unknown Option k total\n");
  EXPECT_EQ(readfile(t.dir.file("m.cmd")), "monit /s text\nmonit /c counter\n");
  // Without an expression: every monitor's line, none before there is one.
  EXPECT_EQ(t.run("monit\nmonit /x total\nm /s text\nmonit\n"),
            "total = 0x00000000\ntext = \"ABCDEFGHIJKLMNOP\"\ntotal = 0x00000000\ntext = \"ABCDEFGHIJKLMNOP\"\n");
}

TEST(ControlCommands, SystemCommands) {
  Tev t;
  EXPECT_EQ(t.run("sys echo hi > s.txt\n"), "");
  EXPECT_EQ(readfile(t.dir.file("s.txt")), "hi\n");
  std::string out = t.run("sys ./nosuch-program\n");
  EXPECT_NE(out.find("#error: /bin/sh -c ./nosuch-program  Error:2 No such file or directory\n"), std::string::npos)
      << out;
}

TEST(InspectionCommands, WindowSwitchesInBatchMode) {
  Tev t;
  EXPECT_EQ(t.run("wregs\nwregs\nwstack\ndisa\ncmdwin /h\ncmdwin /S\nmaximize\nminimize\ncmdwin /x\n"),
            "#error: Unknown Option x\n");
}

TEST(InspectionCommands, StackFramesAndFunctions) {
  Tev t(true);
  const Case cases[] = {
      {"funcs\nfuncs /v t.s\n",
       "Functions in file: t.s\n (on)   main() at 0x1000\n (on)   f() at 0x1010\n"
       "Functions in file: t.s\n (on)   extern int main() at 0x1000\n (on)   extern int f(n) at 0x1010\n"},
      {"funcs nosuch()\nfuncs other.s\n", "#error: incorrect argument: nosuch()\n#error: incorrect argument: other.s\n"},
      // Stopped in f: the stack newest first, the frames from the current one
      // up; move /u /d ends down again.
      {"b t.s:11\ngo\nstack\nframe\nmove /u\nframe\nv\nmove /u /d\nframe\nv /a\nstack\n",
       "***** breakpoint t.s:11\nf(n=0)\nmain()\n| f():11|\n| main():3|\n| main():3|\n"
       "| f():11|\n| main():3|\n    0x7020 n=0\nf(n=0)\nmain()\n"},
      // The options of v combine, in one group or two.
      {"b t.s:11\ngo\nv /a /v\nv /va\nv /v\n", "***** breakpoint t.s:11\n    0x7020 n=0\n    0x7020 n=0\n    n=0\n"},
      // f has no frame before it is called: its parameter has no value yet.
      {"v f()\nv /a f()\nv nosuch()\n",
       "    n=<not in scope>\n    <not in scope> n=<not in scope>\n#error: incorrect argument: nosuch()\n"},
      // Before any run: no percentages, and blanks for every line.
      {"perf\nperf f()\n",
       "Functions in file: t.s\n    main() 0  calls\n    f() 0  calls\n"
       "  | 10          .dline \"t.s:5\"\n  | 11          dc.l 0\n  | 12          .dendfn \"t.s~main:9\"\n"
       "  | 13  _f:\n  | 14          .dstart \"t.s~f:10-14\"\n"},
      {"go\nperf\nperf f()\n",
       "***** illegal instruction at 0x0000100c\nFunctions in file: t.s\n"
       "    main() 1 / 3  calls =  33.33%\n    f() 2 / 3  calls =  66.67%\n"
       "2 / 6 =  33.33% | 10          .dline \"t.s:5\"\n2 / 6 =  33.33% | 11          dc.l 0\n"
       "2 / 6 =  33.33% | 12          .dendfn \"t.s~main:9\"\n                | 13  _f:\n"
       "                | 14          .dstart \"t.s~f:10-14\"\n"},
      {"go\nperf /z f()\nperf\nperf /z\nperf\n",
       "***** illegal instruction at 0x0000100c\nFunctions in file: t.s\n    main() 1 / 1  calls = 100.00%\n"
       "    f() 0 / 1  calls =   0.00%\nFunctions in file: t.s\n    main() 0  calls\n    f() 0  calls\n"},
      {"print /a t.s:3:4\n",
       "3          .dstart \"t.s~main:1-9\"\n    0x00001004 4800000d           bl        0x00001010\n"
       "4          .dentry \"t.s~main:-16.0.0.0\"\n    0x00001008 48000009           bl        0x00001010\n"},
      {"perf /q\nmove /x\n", "#error: Unknown Option q\n#error: Unknown Option x\n"},
  };
  runcases(t, cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
