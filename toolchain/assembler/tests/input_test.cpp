// Source input: include files and their search, `end`, `.sfile`, long
// lines, the -h header and make dependencies.
#include <gtest/gtest.h>

#include "asmtest.h"

using asmtest::run_in;
using testkit::TempDir;
using testkit::writefile;

namespace {

// Checks how source text reaches the assembler, by running it on small files written to a fresh
// temporary directory. Numbered `fail` lines act as tracers: each message names the file and line
// it was read from, so the exact error text shows which lines were read, in what order and under
// which position. Files must be written before the run that reads them, and some tests run again
// over the same directory with other options.
TEST(Input, IncludeSearchEndAndLineCounters) {
  TempDir d;
  // "one" stays empty, so finding sub.s proves that the search goes on to the next directory.
  testkit::run("mkdir -p " + testkit::quote(d.file("one")) + " " + testkit::quote(d.file("two")) + " " +
               testkit::quote(d.file("env")));
  // `fail 2` must not show up: `end` stops the reading of this file, though not of its includer.
  writefile(d.file("two/sub.s"), " fail 1\n end\n fail 2\n");
  writefile(d.file("env/lib.s"), " fail 3\n");
  writefile(d.file("env/sub.s"), " fail 99\n");   // -i directories come before TQLIB
  writefile(d.file("t.s"),
            "1$:\n"                    // 1
            " include \"sub.s\"\n"     // 2 found in the second directory
            " fail 4\n"                // 3 the includer goes on after `end`
            " #include 'lib.s'\n"      // 4 from TQLIB; a new scope for 1$
            "1$:\n"                    // 5
            " include \"none.s\"\n"    // 6
            " include sub.s\n"         // 7
            " end\n"                   // 8
            " fail 5\n");              // 9
  // Both spellings of -i are used, with and without a space before the directory.
  asmtest::Result r = run_in(d, "-i one -itwo t.s", "TQLIB=env");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "#error tappc two/sub.s:1\tfail 1\n"
            "#error tappc t.s:3\tfail 4\n"
            "#error tappc env/lib.s:1\tfail 3\n"
            "#error tappc t.s:6\tcan't open none.s\n"
            "#error tappc t.s:7\tbad file name\n");
}

// The error comes once, not once for each level of nesting, and with -md it also suppresses the
// dependency line.
TEST(Input, SelfInclusionStops) {
  TempDir d;
  writefile(d.file("t.s"), " include \"t.s\"\n");
  asmtest::Result r = run_in(d, "t.s");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tappc t.s:1\tinclude files nested too deeply: t.s\n");
  asmtest::Result md = run_in(d, "-md t.s");
  EXPECT_EQ(md.status, 1);
  EXPECT_EQ(md.out, "");
}

TEST(Input, EitherSeparatorInNames) {
  TempDir d;
  testkit::run("mkdir -p " + testkit::quote(d.file("inc/deep")));
  writefile(d.file("inc/deep/x.s"), " fail 1\n");
  // The second name is found only through -i inc. Both messages give the path with forward
  // slashes, whichever way the source wrote it.
  writefile(d.file("t.s"), " include \"inc\\deep\\x.s\"\n include \"deep\\x.s\"\n");
  EXPECT_EQ(run_in(d, "-i inc t.s").err,
            "#error tappc inc/deep/x.s:1\tfail 1\n"
            "#error tappc inc/deep/x.s:1\tfail 1\n");
}

TEST(Input, SfileRedirectsFileAndLine) {
  TempDir d;
  writefile(d.file("t.s"),
            " .sfile \"c.c\",40\n"
            " fail 1\n"
            "\n"
            " fail 2\n"
            " .sfile\n"
            " fail 3\n"
            " .sfile \"c.c\" 1\n"
            " .sfile \"c.c\",x\nx:\n");
  asmtest::Result r = run_in(d, "t.s");
  EXPECT_EQ(r.err,
            "#error tappc c.c:40\tfail 1\n"
            "#error tappc c.c:42\tfail 2\n"
            "#error tappc t.s:6\tfail 3\n"
            "#error tappc t.s:7\tsyntax error\n"
            "#error tappc t.s:8\trelocatable expression not allowed\n");
  asmtest::Result g = run_in(d, "-ge t.s");
  // The 18 characters cover the first message, its newline and the first letter of the next
  // message.
  EXPECT_EQ(g.err.substr(0, 18), "c.c:40:1: fail 1\nc");
}

// Lines are read whole, however long; the numbers of the lines after a long
// one stay true.
TEST(Input, LongLinesAreReadWhole) {
  TempDir d;
  // " fail 1" is 7 characters, and 504 blanks bring the line to 511.
  std::string exact = " fail 1" + std::string(504, ' ');          // 511 characters
  std::string longer = " fail 2 ;" + std::string(600, 'x');
  writefile(d.file("t.s"), exact + "\n" + longer + "\r\n fail 3\n");
  asmtest::Result r = run_in(d, "t.s");
  EXPECT_EQ(r.err,
            "#error tappc t.s:1\tfail 1\n"
            "#error tappc t.s:2\tfail 2\n"
            "#error tappc t.s:3\tfail 3\n");
}

// Sources are read once and split in memory: the line ends and counts of
// every pass stay those of a line-by-line read.
TEST(Input, LineEndsAndCounts) {
  // Again 511 characters with the 7 of " fail 1", which puts the line end, or the lone '\r', right
  // after them.
  const std::string exact(511 - 7, ' ');
  const struct {
    std::string text, err;
  } cases[] = {
      {" fail 1\n fail 2", "t.s:1\tfail 1\n#error tappc t.s:2\tfail 2\n"},   // no final line end
      {"\r\n\n\r\n fail 4\r\n", "t.s:4\tfail 4\n"},
      {" fail 1" + exact + "\r\n fail 2\n", "t.s:1\tfail 1\n#error tappc t.s:2\tfail 2\n"},
      {" fail 1" + exact + "\r fail 2\n fail 3\n",   // a lone '\r' is one of the line's characters
       "t.s:1\tfail 1\n#error tappc t.s:2\tfail 3\n"},
      {" fail 1\rjunk\n fail 2\n", "t.s:1\tfail 1\n#error tappc t.s:2\tfail 2\n"},
      {"", ""},
  };
  for (const auto &c : cases) {
    TempDir d;
    writefile(d.file("t.s"), c.text);
    asmtest::Result r = run_in(d, "t.s");
    // The table leaves out the prefix of the first message only; later messages in a case carry
    // their own. The empty source expects no output at all.
    EXPECT_EQ(r.err, c.err.empty() ? "" : "#error tappc " + c.err) << testkit::quote(c.text);
  }
}

TEST(Input, SourceDirectiveWorksInListingPassesOnly) {
  TempDir d;
  writefile(d.file("c.c"), "int a;\nint b;\n");
  // The reversed range 2-1 and the range 1-9, past the end of the two-line c.c, bring no message.
  // Without the listing options even the malformed directives are silent.
  writefile(d.file("t.s"),
            " .source \"none.c:1\"\n"
            " .source \"none.c:2\"\n"    // the same file fails once only
            " .source \"c.c:x\"\n"
            " .source \"c.c\"\n"
            " .source 5\n"
            " .source \"c.c:2-1\"\n"
            " .source \"c.c:1-9\"\n"
            " fail 1\n");
  EXPECT_EQ(run_in(d, "-b -l t.s").err,
            "#error tappc t.s:1\tcan't open source none.c\n"
            "#error tappc t.s:3\tbad .source directive\n"
            "#error tappc t.s:4\tbad .source directive\n"
            "#error tappc t.s:5\tbad .source directive\n"
            "#error tappc t.s:8\tfail 1\n");
  EXPECT_EQ(run_in(d, "t.s").err, "#error tappc t.s:8\tfail 1\n");
}

TEST(Input, HeaderIsReadFirst) {
  TempDir d;
  writefile(d.file("h.s"), "HV equ 3\n");
  writefile(d.file("t.s"), " fail HV\n");
  EXPECT_EQ(run_in(d, "-h h.s t.s").err, "#error tappc t.s:1\tfail 3\n");
  asmtest::Result r = run_in(d, "-h none.s t.s");
  EXPECT_NE(r.err.find("#error tappc t.s:0\tcan't open none.s\n"), std::string::npos);
}

TEST(Input, MakeDependencies) {
  TempDir d;
  // The 64-character name makes "out.o: t.s " plus the name 75 characters long, so the next name
  // goes on a continuation line.
  std::string longname = std::string(60, 'n') + ".inc";
  writefile(d.file(longname), " fail 9\n");
  writefile(d.file("a b.s"), "");
  writefile(d.file("t.s"),
            " include \"" + longname + "\"\n include \"" + longname + "\"\n include \"a b.s\"\n"
            " fail 1\n frob\n messg \"not now\"\n");
  // With -md, `fail` and `messg` stay silent, and the unknown instruction is reported without
  // failing the run. A file included twice is listed once, and a name with a blank is quoted.
  asmtest::Result r = run_in(d, "-md -o out.o t.s");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "out.o: t.s " + longname + " \\\n \"a b.s\"\n");
  EXPECT_EQ(r.err, "#error tappc t.s:5\tunknown instruction frob\n");
  // Here -o only names the target of the rule; no object is written.
  EXPECT_FALSE(testkit::exists(d.file("out.o")));

  // A missing include or source fails the file and prints no dependency line.
  writefile(d.file("m.s"), " include \"gone.s\"\n");
  asmtest::Result missing = run_in(d, "-md m.s");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "#error tappc m.s:1\tcan't open gone.s\n");
  // A missing source does not stop the next one: t.s still gets its line, with a target made from
  // its own name, while the status stays 1.
  asmtest::Result nosource = run_in(d, "-md gone.s t.s");
  EXPECT_EQ(nosource.status, 1);
  EXPECT_EQ(nosource.out, "t.o: t.s " + longname + " \\\n \"a b.s\"\n");
  EXPECT_EQ(nosource.err, "can't open gone.s\n#error tappc t.s:5\tunknown instruction frob\n");
}

}  // namespace
