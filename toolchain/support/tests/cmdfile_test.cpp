// Command files, environment path lists, directory lists and absolute names,
// through the probe tool.
#include <gtest/gtest.h>

#include "testkit.h"

using testkit::run;

namespace {

// The trailing space lets each test append its operand directly.
std::string probe() { return testkit::testdir() + "/optprobe -l "; }

// Writes text to a temporary command file, has the probe list its words, and returns that listing
// with the temporary directory replaced by DIR, so expected error texts stay the same from run to
// run.
std::string words(const std::string &text) {
  testkit::TempDir td;
  testkit::writefile(td.file("cmd"), text);
  auto r = run(probe() + testkit::quote("@" + td.file("cmd")));
  std::string out = r.out;
  // The search starts at "o=", the second variable line, and cuts through its newline. If nothing
  // is found, npos + 1 wraps to 0 and the output stays whole.
  out.erase(0, out.find('\n', out.find("o=")) + 1);   // drop the variable lines
  std::string::size_type p;
  while ((p = out.find(td.path())) != std::string::npos) out.replace(p, td.path().size(), "DIR");
  return out;
}

// A # opens a comment only where a word would start, and a closing quote ends its word even
// without a blank, so 'a'b gives two words. When words precede an unmatched quote, the message
// shows only the first of them; otherwise it shows the line from its start.
TEST(CmdFile, WordsQuotesCommentsAndLineNumbers) {
  struct Case {
    const char *text;
    const char *out;
  } cases[] = {
      {"a 'b c' d\n", "word 1 [a]\nword 1 [b c]\nword 1 [d]\n"},
      {"x#y\nx #y\n", "word 1 [x#y]\nword 2 [x]\n"},
      {"'a'b \"q 'r\"\n", "word 1 [a]\nword 1 [b]\nword 1 [q 'r]\n"},
      {"\n# only a comment\r\n\t-o  out\r\n", "word 3 [-o]\nword 3 [out]\n"},
      {"last", "word 1 [last]\n"},
      {"\n\n# nothing\n   \n", "error: no command found in DIR/cmd\n"},
      {"one two 'three\n", "error: unmatched ' in: one\n"},
      {"  \"open here\n", "error: unmatched \" in:   \"open here\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(words(c.text), c.out) << c.text;
  EXPECT_EQ(words(""), "error: no command found in DIR/cmd\n");
  auto r = run(probe() + "@/nonexistent/cmd");
  EXPECT_NE(r.out.find("error: can't open file /nonexistent/cmd\n"), std::string::npos);
}

TEST(CmdFile, LineNumbersAboveByteRangeAndLineLengthLimit) {
  std::string text(299, '\n');
  text += "w\n";
  EXPECT_EQ(words(text), "word 300 [w]\n");
  // The line number is stored as two bytes, high first, after the NUL.
  std::string exact(10237, 'a');
  // 10237 characters are the longest line accepted. One more fails, and the words of earlier lines
  // are then not listed either.
  EXPECT_EQ(words(exact + "\n"), "word 1 [" + exact + "]\n");
  EXPECT_EQ(words("x\n" + exact + "a\n"), "error: line 2 too long in file DIR/cmd\n");
}

// A trailing separator is dropped from an entry and an empty entry is kept. The drive colons in
// the first value do not split it, while the colon in the second does.
TEST(PathLists, EnvironmentEntries) {
  struct Case {
    const char *value;
    const char *out;
  } cases[] = {
      {"C:\\INC\\;;D:\\H", "env [C:\\INC]\nenv []\nenv [D:\\H]\n"},
      {"/usr/inc/:/opt/h", "env [/usr/inc]\nenv [/opt/h]\n"},
  };
  for (const Case &c : cases) {
    auto r = run("TQPROBE=" + testkit::quote(c.value) + " " + probe() + "%TQPROBE");
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
  auto unset = run("unset TQPROBE; " + probe() + "%TQPROBE");
  EXPECT_EQ(unset.out.find("env"), std::string::npos);
  // The probe offers a list of four entries, so the fifth ends the run.
  auto full = run("TQPROBE='a;b;c;d;e' " + probe() + "%TQPROBE");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "too many pathnames\n");
}

TEST(PathLists, DirectoriesListFilesAndMissingEntries) {
  testkit::TempDir td;
  std::string d1 = td.file("inc"), d2 = td.file("h");
  ASSERT_EQ(mkdir(d1.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(d2.c_str(), 0755), 0);
  testkit::writefile(td.file("list"), "one\ntwo three # c\nfour\n");
  // Four entries against the probe's starting capacity of two force growlist to run. The missing
  // one vanishes and the list file is replaced by its words at the same position.
  std::string arg = "^" + d1 + "/," + td.file("missing") + "," + td.file("list") + "," + d2;
  auto r = run(probe() + testkit::quote(arg));
  EXPECT_EQ(r.status, 0) << r.err;
  std::string want = "dir [" + d1 + "]\ndir [one]\ndir [two]\ndir [three]\ndir [four]\ndir [" + d2 + "]\n";
  EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
}

TEST(FullPath, FoldsDotsAgainstTheCurrentDirectory) {
  testkit::TempDir td;
  std::string b = td.file("work/build");
  ASSERT_EQ(system(("mkdir -p " + testkit::quote(b)).c_str()), 0);
  // The expected names are physical ones, so links in the temporary path must be resolved first.
  std::string real = run("cd " + testkit::quote(b) + " && pwd -P").out;
  real.pop_back();
  std::string parent = real.substr(0, real.rfind('/'));
  // One "../" for each slash climbs to the root: /t/work/build has three. The extra "../" in the
  // operand then goes above it, and such a name is expected back unchanged.
  std::string levels;
  for (char c : real)
    if (c == '/') levels += "../";
  // The single quotes keep the shell from eating the backslashes, which come back as slashes.
  auto r = run("cd " + testkit::quote(b) + " && " + probe() + "'=..\\src\\a.c' =.hidden/x.c =./y.c =/abs/x.c '=" +
               levels + "../x.c'");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string want = "full " + parent + "/src/a.c\nfull " + real + "/.hidden/x.c\nfull " + real +
                     "/y.c\nfull /abs/x.c\nfull " + levels + "../x.c\n";
  EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
}

}  // namespace
