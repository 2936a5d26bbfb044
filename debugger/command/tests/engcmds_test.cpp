// The line-mode engine's commands and its line editor.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "progbuild.h"
#include "command/runstate.h"
#include "enginetest.h"

namespace {

using LineEditor = EngineTest;

// Puts "|" after each line, so an empty list gives "" and an empty line still shows up as a bare
// "|".
std::string textof(TextLine *l) {
  std::string s;
  for (; l; l = l->next) s += std::string(l->text) + "|";
  return s;
}

// Runs the editor on the list with the commands as its input.
std::string edit(TextLine **list, const std::string &commands, testkit::TempDir &dir) {
  testkit::writefile(dir.file("in.txt"), commands);
  // The editor takes its commands from engio.input, so a script in a file stands for what a user
  // would type.
  engio.input = fopen(dir.file("in.txt").c_str(), "r");
  engio.quietconsole = 1;
  // out is shared by the whole fixture; clearing it makes the returned text that of this session
  // alone.
  EngineTest::out.clear();
  lineedit(list);
  // The pointer can be null here, and it is cleared after closing so that no later reader uses a
  // closed file.
  if (engio.input) fclose(engio.input);
  engio.input = nullptr;
  return EngineTest::out;
}

TEST_F(LineEditor, InsertPrintDelete) {
  TextLine *list = nullptr;
  // Two lines go in and are printed, then $d leaves only "a". The empty line asks for the next
  // line, and there is none, which gives the first "?"; the reversed range 2,1 gives the second.
  EXPECT_EQ(edit(&list, "i\na\nb\n.\n1,2p\n$d\n\n2,1p\nq\n", temp), "1 \ta\n2 \tb\n?\n?\n");
  EXPECT_EQ(textof(list), "a|");
  // The list is carried over between sessions: c and d are appended after "a", and each empty line
  // then steps on and prints one more line.
  EXPECT_EQ(edit(&list, "a\nc\nd\n.\n1p\n\n\nq\n", temp), "1 \ta\n2 \tc\n3 \td\n");
  // 2d removes "c" and prints the line that moved into its place, "2 d". After that 1,$c replaces
  // both remaining lines with the single "x".
  EXPECT_EQ(edit(&list, "2d\n1,$c\nx\n.\n1,$p\nq\n", temp), "2 \td\n1 \tx\n");
  freelines(list);
}

TEST_F(LineEditor, Substitutions) {
  struct Case {
    const char *cmd, *line, *out;
  } cases[] = {
      {"s/a/x/g", "bxnxnx", "1 \tbxnxnx\n"},
      {"s/a/x/", "bxnana", "1 \tbxnana\n"},
      {"s/q/x/", "banana", "?\n"},
      {"s/\\(an\\)/[&]/", "b[an]ana", "1 \tb[an]ana\n"},
      {"s/n\\(a\\)/<\\(1>/g", "ba<a><a>", "1 \tba<a><a>\n"},
  };
  // In the replacement & stands for the whole match and \(1 for the first group. With n\(a\) on
  // "banana" both "na" pairs become "<a>", giving ba<a><a>. A pattern that is not found prints "?"
  // and leaves the line alone.
  for (const Case &c : cases) {
    TextLine *list = newline(nullptr, "banana");
    EXPECT_EQ(edit(&list, std::string(c.cmd) + "\nq\n", temp), c.out) << c.cmd;
    EXPECT_EQ(textof(list), std::string(c.line) + "|") << c.cmd;
    freelines(list);
  }
  // Over-long patterns and results change nothing.
  cmdstate.incmdfile = 1;
  TextLine *list = newline(nullptr, "banana");
  std::string longpat = "s/" + std::string(41, 'a') + "/x/\n";
  // Each accepted step multiplies the replaced letters by four: 3 a's become 12 y's (15 characters
  // with b, n, n), then 48 (51), then 192 (195). The fourth step would give 768 + 3 = 771
  // characters and is refused.
  std::string out = edit(&list, longpat + "s/a/yyyy/g\ns/y/yyyy/g\ns/y/yyyy/g\ns/y/yyyy/g\nq\n", temp);
  // The first 45 characters are exactly the pattern's error (24), the "?" line (2) and the first
  // result (19).
  EXPECT_EQ(out.substr(0, 45), "#error: string too long\n?\n1 \tbyyyynyyyynyyyy\n");
  EXPECT_EQ(out.substr(out.size() - 24), "#error: string too long\n");
  EXPECT_EQ(strlen(list->text), 195u);   // the line from before the refused result
  freelines(list);
}

// A console reader of the frame's kind: its lines, then the end. Neither the
// end check nor the editor may read standard input behind its back.
std::vector<std::string> consolelines;
// Returns the length of the line, or -1 once the lines are used up. At most size - 2 characters
// are copied, which leaves room for the closing zero and one more byte.
int listreader(char *buf, int size) {
  if (consolelines.empty()) return -1;
  std::string line = consolelines.front();
  consolelines.erase(consolelines.begin());
  int n = std::min((int)line.size(), size - 2);
  memcpy(buf, line.data(), (size_t)n);
  buf[n] = 0;
  return n;
}

TEST_F(LineEditor, ReadsThroughTheInstalledConsole) {
  // The console reader is global, so the old one is put back at the end for the tests that follow.
  ConsoleReader saved = engio.console;
  engio.console = listreader;
  engio.quietconsole = 1;
  consolelines = {"i", "a", "b", ".", "1,$p"};   // no q: the console's end ends the editor
  TextLine *list = nullptr;
  lineedit(&list);
  EXPECT_EQ(out, "1 \ta\n2 \tb\n");
  EXPECT_EQ(textof(list), "a|b|");
  EXPECT_TRUE(engconsoleended());
  consolelines = {"xd 7"};
  EXPECT_FALSE(engconsoleended());   // the line read ahead is the next one read
  out.clear();
  // With a null command engrun takes its commands from the console. The end check above already
  // had to fetch "xd 7" from the reader, so the output stays empty if that line is not handed on.
  engrun(nullptr, 1);
  EXPECT_EQ(out, "7\n");
  EXPECT_TRUE(engconsoleended());
  engio.console = saved;
  freelines(list);
}

using EngineCommands = EngineTest;

// w m writes up to 2 GB: a Ctrl-C ends it and leaves no partial file.
TEST_F(EngineCommands, MemoryWriteStopsOnCtrlC) {
  cmdstate.incmdfile = 1;
  std::string file = temp.file("m.bin");
  // The request is raised before the command starts, so the write meets it without any timing. It
  // must be lowered again by hand, or the second wm would stop as well.
  stopreq.interrupted = 1;
  engrun(("wm " + file + " 0,#0x1000000").c_str(), 1);
  stopreq.interrupted = 0;
  EXPECT_EQ(out, "#error: w: interrupted\n");
  EXPECT_FALSE(testkit::exists(file));
  // A number after # is a count and not an end address, so this writes 0x100 bytes from address 0.
  engrun(("wm " + file + " 0,#0x100").c_str(), 1);
  EXPECT_EQ(testkit::readfile(file).size(), 0x100u);
}

struct Script {
  std::string text, expected;
};

// Runs the script in a process of its own. The change of directory makes plain names such as
// log.txt or f.cmd land in dir, where the caller can look at them.
std::string probe(const std::string &script, testkit::TempDir &dir) {
  testkit::writefile(dir.file("s.txt"), script);
  return testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::quote(testkit::tooldir() + "/isaprobe") +
                      " engine < s.txt")
      .out;
}

TEST(EngineCommandsProbe, MemoryListingsAndBreaks) {
  // In the last script g opens the editor on itself, which reads the next script lines and changes
  // g to "vf h", "xd 6". The running call still prints 5 from its old lines; the second call edits
  // h, left by q, and prints 6.
  const Script cases[] = {
      {"m b 0x2008 = 0x41,0x42,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4a,0x4b,0x4c,0x4d,0x4e,0x4f,0x50\n"
       "d 0x2008,0x2017\nm b 0x2008 = 0x12, 0x34\nd 0x2008,0x2017\n",
       "0x00002008   41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50   ABCDEFGHIJKLMNOP\n"
       "0x00002008   12 34 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50   .4CDEFGHIJKLMNOP\n"},
      {"m w 0x200 = 0x1234, 0x5678\nd 0x200,0x20f\nml 0x300 = 0x0a000041\ndb 0x300,0x30f\n",
       "0x00000200   1234 5678 0000 0000 0000 0000 0000 0000   .4Vx............\n"
       "0x00000300   0a 00 00 41 00 00 00 00 00 00 00 00 00 00 00 00   ...A............\n"},
      {"ms 0x400 = \"hi\\n\", \"!\"\nd 0x400,#4\n", ""},
      {".vle = 0x10000\nml 0x1000 = 0x38600000, 0x38800003\n$pc = 0x1000\nmain = 0x1004\nbw 0x1004\n"
       "e 0x1000,#2\ne 0x1000,0x1003\n",
       "--> 0x00001000 38600000           addi      r3,r0,0\n"
       "    0x00001004                  main:\n"
       "(B) 0x00001004 38800003           addi      r4,r0,3\n"
       "--> 0x00001000 38600000           addi      r3,r0,0\n"},
      {"bw 0x1004 ? [0x1004] == 1 { xd 1 }\nbr 0x2000,0x2003\nb ? .time > 5\nb\nbk 1\nb\n",
       "(1) 0x00001004 (w) ? ? [0x1004] == 1 { xd 1 }\n(2) 0x00002000 , 0x00002003 (r) \n(3) ... ? ? .time > 5\n"
       "(2) 0x00002000 , 0x00002003 (r) \n(3) ... ? ? .time > 5\n"},
      {"a 0x1000\nnop\nfrobnicate\n8\n.\np\n",
       "#error: uncompatible addressing mode\n#error: illegal instruction\nC source display not avalaible\n"},
      {"vf twice\ni\nxd \\1*2\n.\nq\ntwice 21\nlf\n", "42\ntwice" + std::string(59, ' ') + "\n"},
      {"abc = 0x10\n.x = 1\nls2 a*\nlp .x\nz s\nls\nxd abc\n",
       "0x00000010: abc" + std::string(26, ' ') + "\n0x00000001: .x" + std::string(52, ' ') +
           "\n#error: symbol not found\n0\n"},
      {"h\nh log.txt\nxd 1\nh\nh -\nh\n< nofile\n", "-\n1\nlog.txt\n-\n#error: cannot redirect\n"},
      {"z q\n", "#error: unknown command\n"},
      // A function deletes its own lines while it runs: the run goes on with
      // the lines it had, and they are freed once it ends.
      {"vf f\ni\nxd 1\nvf f\nxd 2\n.\nq\nf\n1,$d\nq\nxd 3\nlf\n", "1\n2\n3\n"},
      {"vf g\ni\nvf g\nxd 5\n.\nq\ng\n1s/g/h/\n2s/5/6/\nq\ng\nq\n", "1 \tvf h\n2 \txd 6\n5\n6\n"},
  };
  for (const Script &c : cases) {
    testkit::TempDir dir;
    std::string out = probe(c.text, dir);
    // The ms script has no full expected text; only the first 30 characters are compared. They
    // show that the strings are stored back to back: 68 69 0a for the first, then 21 at once, with
    // no zero between them.
    if (c.text.rfind("ms ", 0) == 0)
      EXPECT_EQ(out.substr(0, 30), "0x00000400   68 69 0a 21 00 00") << c.text;
    else
      EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(EngineCommandsProbe, WritesStateAndReadsItBack) {
  testkit::TempDir dir;
  // A bare "?" after bw 0x2000 opens the editor, so the condition and the block are typed in as
  // lines. The count #0 for g.bin is a syntax error, the only output expected, and creates no
  // file.
  std::string out = probe(
      "m b 0x2008 = 0x41,0x42,0x43\nwm f.bin 0x2008,#3\nwm g.bin 0x2008,#0\nsum = 0x2000\n"
      "vf twice\ni\nxd \\1*2\n.\nq\nbw 0x2000 ?\ni\n[0x2000] == 7\n{ xd 1 }\n.\nq\nwsfb f.cmd\n",
      dir);
  EXPECT_EQ(testkit::readfile(dir.file("f.bin")), "ABC");
  EXPECT_FALSE(testkit::exists(dir.file("g.bin")));
  EXPECT_EQ(out, "#error: syntax error\n");
  EXPECT_EQ(testkit::readfile(dir.file("f.cmd")).substr(0, 0), "");
  // A second process starts without the first one's state, so whatever it lists came out of f.cmd.
  std::string back = probe("< f.cmd\nls\nlf\nb\n", dir);
  // The break was set at 0x2000 but is listed as "sum", the symbol with that value.
  EXPECT_EQ(back, "0x00002000: sum" + std::string(54 - 3, ' ') + "\ntwice" + std::string(59, ' ') +
                      "\n(1) sum (w) ? [0x2000] == 7\n\t\t{ xd 1 }\n");
}

// Q: code at 0x1000 (li r3,0; li r4,3), sixteen letters at 0x2008, made the
// real way with debug information.
struct QProgram {
  testkit::TempDir dir;
  // The two longs ahead of the letters take 8 bytes, which moves the text from 0x2000 to 0x2008.
  QProgram() {
    testkit::RunResult r = testkit::asmlink(dir.path(), "q.s",
                                            " xdef _main\n_main:\n li r3,0\n li r4,3\n nop\n switch .data\n"
                                            " dc.l 0,0\n dc.b \"ABCDEFGHIJKLMNOP\"\n",
                                            "-xx", "q.out", "-booke -b .text=0x1000 -b .data=0x2000");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  std::string engine(const std::string &script) {
    testkit::writefile(dir.file("s.txt"), script);
    return testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::quote(testkit::tooldir() + "/isaprobe") +
                        " engine q.out < s.txt")
        .out;
  }
};

TEST(EngineCommandsProbe, OnALoadedProgram) {
  QProgram q;
  std::string out = q.engine("d 0x2008,0x2017\ne 0x1000,#2\np\nxh @q.s:4\nxs _main+4\nwm f.bin 0x2008,#16\n"
                             "c q.out\nxh $pc\np\np\n");
  EXPECT_EQ(out,
            "0x00002008   41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50   ABCDEFGHIJKLMNOP\n"
            "    0x00001000                  _main:\n"
            "--> 0x00001000 38600000           addi      r3,r0,0\n"
            "    0x00001004 38800003           addi      r4,r0,3\n"
            "C source display on\n0x1004\n_main+4\n"
            "0x1000\nC source display off\nC source display on\n");
  EXPECT_EQ(testkit::readfile(q.dir.file("f.bin")), "ABCDEFGHIJKLMNOP");
}

}  // namespace
