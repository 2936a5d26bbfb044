// irdump and irbuild as programs: the round trip, their messages and exit
// codes, and that a failed build leaves no file behind.
#include <gtest/gtest.h>

#include "testkit.h"

using testkit::run;

namespace {

// Runs the two built programs through command lines and checks their exit status, standard output
// and standard error word for word. irbuild turns text into a binary file and irdump turns it
// back, so each serves to test the other: damaged input for irdump is itself made by irbuild from
// raw hex lines. Files live in a temporary directory of the test, and the fixture is read from the
// source tree.
std::string dump() { return testkit::tooldir() + "/irdump"; }
std::string build() { return testkit::tooldir() + "/irbuild"; }
std::string fixture() { return testkit::srcdir() + "/toolchain/ir/tests/allrecords.txt"; }

TEST(Tools, RoundTripEveryRecordKind) {
  testkit::TempDir td;
  std::string x = td.file("x.ir"), y = td.file("y.ir");
  auto r = run(build() + " -o " + x + " " + fixture());
  ASSERT_EQ(r.status, 0) << r.err;
  r = run(dump() + " " + x);
  ASSERT_EQ(r.status, 0) << r.err;
  // The fixture is written in the canonical form, so the dump gives it back.
  EXPECT_EQ(r.out, testkit::readfile(fixture()));
  // With no input file named, irbuild reads the pipe. The status checked is that of irbuild, the
  // last command in it.
  r = run(dump() + " " + x + " | " + build() + " -o " + y);
  ASSERT_EQ(r.status, 0) << r.err;
  // Comparing the binaries also catches a loss that the text form would not show.
  EXPECT_EQ(testkit::readfile(x), testkit::readfile(y));
}

TEST(Tools, DumpOfDamagedFiles) {
  testkit::TempDir td;
  // The F in err stands for the path of the file, known only at run time. Expected output may be
  // non-empty beside an error, since records before the damage are still printed. The header
  // without texts takes 6 bytes, so the first record lies at 0x6 and, after a one-byte IR_RETURN,
  // the next at 0x7.
  struct Case {
    const char *text;
    int status;
    const char *out;
    const char *err;
  } cases[] = {
      {"hex cb 0c 00 ff 12 00 14 01 00", 1,
       "IrHeader kind=0xcb target=0x0c flags=0x00 version=0xff tag=0x12 texts=\n",
       "irdump: F: file ends inside IR_LINE record at offset 0x6\n"},
      {"hex cb 0c 00 ff 12 00\nIR_RETURN\nhex 07", 1,
       "IrHeader kind=0xcb target=0x0c flags=0x00 version=0xff tag=0x12 texts=\nIR_RETURN\n",
       "irdump: F: unknown record code 7 at offset 0x7\n"},
      {"hex 7f 45 4c 46", 1, "", "irdump: bad intermediate file F\n"},
      {"hex cb 80 00 ff 12 00", 1, "", "irdump: bad flags for PPC target F\n"},
      {"", 1, "", "irdump: bad intermediate file F\n"},
      // A foreign version is reported, and the records still shown.
      {"IrHeader kind=0xcb target=0x0c flags=0x00 version=0x01 tag=0x12 texts=\"p\"\nIR_END", 1,
       "IrHeader kind=0xcb target=0x0c flags=0x00 version=0x01 tag=0x12 texts=\"p\"\nIR_END\n",
       "irdump: incompatible parser version F\n"},
  };
  for (const Case &c : cases) {
    std::string f = td.file("d.ir");
    testkit::writefile(td.file("d.txt"), c.text);
    // irbuild must accept these inputs: hex lines go into the file as given, without being checked
    // as records.
    auto b = run(build() + " -o " + f + " " + td.file("d.txt"));
    ASSERT_EQ(b.status, 0) << b.err;
    auto r = run(dump() + " " + f);
    std::string err = c.err;
    // Replaces the first capital F, so a new message must not have one ahead of the placeholder.
    err.replace(err.find('F'), 1, f);
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.out, c.out) << c.text;
    EXPECT_EQ(r.err, err) << c.text;
  }
  auto r = run(dump() + " " + td.file("missing.ir"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "irdump: can't open input file " + td.file("missing.ir") + "\n");
}

TEST(Tools, BuildErrorsNameTheLineAndWriteNothing) {
  testkit::TempDir td;
  // Each message ends with the text left where parsing stopped, or with "end of line" when nothing
  // is left or the whole line was read before the mistake showed, as with count 2 but 1 labels.
  struct Case {
    const char *line;
    const char *err;
  } cases[] = {
      {"IR_NOPE", "unknown record IR_NOPE at end of line"},
      {"IR_LINE", "expected line= at end of line"},
      {"IR_LINE line=5 extra", "unexpected text at \"extra\""},
      {"IR_INT size=256 value=0", "number out of range at \"256 value=0\""},
      {"IR_JUMPIF rel=xx label=3", "bad rel= value at \"rel=xx label=3\""},
      {"IR_LABEL label=3 line=4", "expected flag= at end of line"},
      {"IR_LOOP label=3 mark=2", "loop mark must be 0 or 1 at end of line"},
      {"IR_JUMPTABLE count=2 first=0 labels=3", "count 2 but 1 labels at end of line"},
      {"IR_BYTES bytes=4:\"abc\"", "byte count 4 but 3 bytes at end of line"},
      {"IR_EXPR tree=(leaf int #0 1 0)", "expected a number at \")\""},
      {"IR_EXPR tree=(frob int)", "unknown operator at \"frob int)\""},
      {"IR_EXPR tree=(leaf ptr #0 1 0 0)", "expected '(' at \" #0 1 0 0)\""},
      {"IR_FILE name=#0:00\"a\\q\"", "bad escape at \"q\"\""},
      {"hex 0g", "expected hex digits at \"g\""},
  };
  for (const Case &c : cases) {
    std::string out = td.file("o.ir");
    // A good record goes first, so the bad line is number 2 and a missing output shows that the
    // good one was not written either.
    testkit::writefile(td.file("in.txt"), std::string("IR_END\n") + c.line + "\n");
    auto r = run(build() + " -o " + out + " " + td.file("in.txt"));
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.err, "irbuild: " + td.file("in.txt") + ":2: " + c.err + "\n") << c.line;
    EXPECT_FALSE(testkit::exists(out)) << c.line;
  }
  auto r = run(build());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "usage: irbuild -o file.ir [file.txt]\n");
  // Several bad lines are all reported; a directory is no text.
  testkit::writefile(td.file("in.txt"), "IR_LINE\nIR_END\nIR_JUMP label=x\n");
  r = run(build() + " -o " + td.file("o.ir") + " < " + td.file("in.txt"));
  EXPECT_EQ(r.err, "irbuild: <stdin>:1: expected line= at end of line\n"
                   "irbuild: <stdin>:3: expected a number at \"x\"\n");
  r = run(build() + " -o " + td.file("o.ir") + " " + td.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "irbuild: can't read input file " + td.path() + "\n");
  EXPECT_FALSE(testkit::exists(td.file("o.ir")));
}

}  // namespace
