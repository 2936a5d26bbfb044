// Runs toppc on small files in the generator's dialect and compares what it
// writes, its messages and its exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rulenames.h"
#include "testkit.h"

using testkit::run;
using testkit::TempDir;

namespace {

// Runs the toppc binary through a shell and holds its output, messages and exit codes against
// literal expectations. Tests that go through Optimize write their text to in.s in a TempDir and
// read the result from standard output; the others build their own command line, for -o, signals
// or write failures. Func and the kHead strings frame the input, so expected texts must allow for
// the marker lines that toppc drops and the version line it adds. The fixture test takes inputs
// and expected outputs from the source tree instead.
std::string toppc() { return testkit::bindir() + "/toppc"; }

// Input that starts with kHeadIn must be compared with kHeadOut: the version line goes in after
// the three leading comment lines, which stay, while comments further down are dropped.
const char kHeadIn[] = ";\tfile a.c\n;\n;\tgenerated\n\tswitch\t.text\n";
const char kHeadOut[] = ";\tfile a.c\n;\n;\tgenerated\n; Optimizer V4.3.4 - 16 Nov 2011\n\tswitch\t.text\n";

// One function the way the generator writes it.
std::string Func(const std::string &name, const std::string &body) {
  // Both FL: markers belong to the input alone. Expected outputs leave them out, as they do the
  // use lines.
  return name + ":\nFL:\n" + body + "FL:\n";
}

struct Run {
  testkit::RunResult r;
  std::string file;
};

// args goes to the shell unquoted so that one string such as "-c -d a0b3" becomes several
// arguments; the file name is quoted. Each call overwrites in.s, so a test may call this
// repeatedly with one directory.
Run Optimize(const TempDir &dir, const std::string &text, const std::string &args = "") {
  std::string in = dir.file("in.s");
  testkit::writefile(in, text);
  Run res{run(toppc() + " " + args + " " + testkit::quote(in)), in};
  return res;
}

TEST(Toppc, CommandLine) {
  TempDir dir;
  struct {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"-vers", 1, "Ferrow Software PPC Optimizer V4.3.4 - 16 Nov 2011 - Linux\n"},
      {"-c", 0, ""},
      {"x.s", 1, "toppc: can't open x.s\n"},
      {".", 1, "toppc: can't open .: Is a directory\n"},
      {"-o " + dir.file("no/such/out.s") + " " + dir.file("in.s"), 1,
       "toppc: can't create " + dir.file("no/such/out.s") + ": No such file or directory\n"},
  };
  // The last case needs a readable input, or it would fail on in.s before it came to the output
  // that can't be created.
  testkit::writefile(dir.file("in.s"), "\tend\n");
  for (auto &c : cases) {
    // Running inside the directory lets "x.s" and "." be given as relative names, which the
    // messages must repeat as typed.
    auto r = run("cd " + dir.path() + " && " + toppc() + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // Without arguments the usage text goes to standard error. Two fragments are looked for, so
  // other options can be added without touching this test.
  auto r = run(toppc());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("usage: toppc [options] file\n"), std::string::npos);
  EXPECT_NE(r.err.find("keep original lines as comments"), std::string::npos);
}

// No FL: marker appears here, so nothing counts as a function. Mnemonics become lower case, and
// comments, blank lines, XL: labels and use lines go, but addi keeps all three operands and the
// branch to the undefined L99 is no error. Inside a function both would come out differently.
TEST(Toppc, OutsideFunctionsOnlyTheCanonicalForm) {
  TempDir dir;
  std::string in = std::string(kHeadIn) +
                   "  addi.  r3,r3,1 ; count\n"
                   "\tADDI\tr4,r4,2\n"
                   "   L5:  ; a label\n"
                   "\n"
                   "   \n"
                   "\tfcmpo\tcr0,fr1,fr2\n"
                   "XL:\n"
                   "\tswitch\t.debug   \n"
                   "XL:\n"
                   "\tbne\tL99\n"
                   "\tuse\t(r3)\n"
                   "\tblr\n"
                   "\t.info\n"
                   "\t.info\t\"tgppc V4.3.4:\"\n"
                   "\t.info\n"
                   "\tend\n";
  // Ends after the generator's own .info record, which stays. What follows differs between the two
  // runs, since toppc adds a record of its own that also lists options.
  std::string body = "\taddi.\tr3,r3,1\n"
                     "\taddi\tr4,r4,2\n"
                     "L5:\n"
                     "\tfcmpo\tcr0,fr1,fr2\n"
                     "\tswitch\t.debug\n"
                     "\tbne\tL99\n"
                     "\tblr\n"
                     "\t.info\n"
                     "\t.info\t\"tgppc V4.3.4:\"\n";
  auto r = Optimize(dir, in);
  EXPECT_EQ(r.r.status, 0) << r.r.err;
  EXPECT_EQ(r.r.out, kHeadOut + body + "\t.info\n\t.info\t\"toppc V4.3.4:\"\n\t.info\n\tend\n");

  // -c, -d with its argument, and -x each get a record; -v gets none and shows in the counts on
  // standard error.
  r = Optimize(dir, in, "-c -d a0b3 -x -v");
  EXPECT_EQ(r.r.status, 0) << r.r.err;
  EXPECT_EQ(r.r.out, kHeadOut + body +
                         "\t.info\n\t.info\t\"toppc V4.3.4:\"\n\t.info\t\" -c\"\n\t.info\t\" -d a0b3\"\n"
                         "\t.info\t\" -x\"\n\t.info\n\tend\n");
  // Tidying the text counts neither as a destruction nor as a modification.
  EXPECT_EQ(r.r.err, "opt: 0 destructions, 0 modifications\n");
}

// L7 shares its line with an instruction and is split off; it stays because bne names it, while
// L8, which nothing names, goes. The addi with equal target and source is written with two
// operands. The branch to _h leaves the file and is accepted as it is.
TEST(Toppc, InsideFunctions) {
  TempDir dir;
  std::string in = std::string(kHeadIn) +
                   Func("_f", "\tmr\tr31,r3\n"
                              "VL:\n"
                              "\tcmpwi\tr31,0\n"
                              "L7:\taddi\tr3,r3,1 ; split off\n"
                              "L8:\n"
                              "XL:\n"
                              "\tswitch\t.debug\n"
                              "XL:\n"
                              "\tswitch\t.text\n"
                              "\tbne\tL7\n"
                              "\tuse\t(r3)\n"
                              "\tbl\t_g\n"
                              "\tuse\t(r3)\n"
                              "\tblr\n") +
                   "\tswitch\t.text\n" +
                   Func("_g", "\tli\tr3,0\n\tuse\t(r3)\n\tb\t_h\n") + "\tend\n";
  std::string out = std::string(kHeadOut) +
                    "_f:\n\tmr\tr31,r3\n\tcmpwi\tr31,0\nL7:\n\taddi\tr3,1\n"
                    "\tswitch\t.debug\n\tswitch\t.text\n\tbne\tL7\n\tbl\t_g\n\tblr\n"
                    "\tswitch\t.text\n_g:\n\tli\tr3,0\n\tb\t_h\n\tend\n";
  // The input has no .info lines, so -c leaves no trace and one expected text serves both runs.
  for (const char *args : {"", "-c"}) {
    auto r = Optimize(dir, in, args);
    EXPECT_EQ(r.r.status, 0) << r.r.err;
    EXPECT_EQ(r.r.out, out) << args;
  }
}

// A statement whose code a rule removed keeps no line record: it would
// share the next statement's address. Line-only debug information (no
// .dentry) keeps every record, its function line among them.
TEST(Toppc, StatementsWithoutCodeLoseTheirLineRecords) {
  TempDir dir;
  std::string body = "\t.dline\t\"a.c:3\"\n\t.dentry\t\"a.c~f:-0.0.0.0\"\n\t.dline\t\"a.c:4\"\n\tli\tr4,0\n"
                     "\t.dline\t\"a.c:5\"\n\tli\tr4,1\n\tmr\tr3,r4\n\tuse\t(r3)\n\tblr\n";
  std::string lineonly = body;
  lineonly.erase(lineonly.find("\t.dentry"), lineonly.find("\t.dline\t\"a.c:4") - lineonly.find("\t.dentry"));
  struct {
    std::string in, args;
    std::vector<std::string> records;
  } cases[] = {
      {body, "", {"\t.dline\t\"a.c:5\""}},
      {body, "-c", {"\t.dline\t\"a.c:5\""}},
      {lineonly, "", {"\t.dline\t\"a.c:3\"", "\t.dline\t\"a.c:4\"", "\t.dline\t\"a.c:5\""}},
  };
  for (auto &c : cases) {
    auto r = Optimize(dir, Func("_f", c.in), c.args);
    EXPECT_EQ(r.r.status, 0) << r.r.err;
    std::vector<std::string> records;
    for (const std::string &line : testkit::lines(r.r.out))
      if (line.rfind("\t.dline", 0) == 0) records.push_back(line);
    EXPECT_EQ(records, c.records) << c.args << "\n" << r.r.out;
    EXPECT_NE(r.r.out.find("\tli\tr4,1\n"), std::string::npos) << r.r.out;
  }
}

// L7 is not defined in _g. Functions are written as they are finished, so standard output already
// holds _f when the run stops, and _h is not reached.
TEST(Toppc, BadBranchLabelEndsTheRunAfterEarlierFunctions) {
  TempDir dir;
  std::string in = std::string(kHeadIn) + Func("_f", "\tblr\n") + Func("_g", "\tbne\tL7\n\tblr\n") +
                   Func("_h", "\tblr\n") + "\tend\n";
  auto r = Optimize(dir, in);
  EXPECT_EQ(r.r.status, 1);
  EXPECT_EQ(r.r.err, "toppc: bad branch label L7\n");
  EXPECT_EQ(r.r.out, std::string(kHeadOut) + "_f:\n\tblr\n");

  // With -o the partial output does not stay behind.
  std::string out = dir.file("out.s");
  r = Optimize(dir, in, "-o " + out);
  EXPECT_EQ(r.r.status, 1);
  EXPECT_FALSE(testkit::exists(out));
}

// Output errors must end in status 1 with a message. The final run repeats the command without the
// limit, which shows that the limit caused the failure.
TEST(Toppc, WriteErrors) {
  TempDir dir;
  std::string in;
  for (int i = 0; i < 200; i++) in += Func("_f" + std::to_string(i), "\tli\tr3,0\n\tuse\t(r3)\n\tblr\n");
  testkit::writefile(dir.file("in.s"), in);
  // Every write to /dev/full fails for lack of space.
  auto r = run(toppc() + " " + dir.file("in.s") + " >/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toppc: can't write standard output\n");

  // A file size limit makes the writes of -o fail part-way.
  std::string out = dir.file("out.s");
  // A write past the limit normally kills the process with SIGXFSZ. The ignored signal is
  // inherited by toppc, so the write returns an error that it can report. The full output of 4090
  // bytes is well over one block.
  r = run("trap '' XFSZ; ulimit -f 1; " + toppc() + " -o " + out + " " + dir.file("in.s"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toppc: can't write " + out + "\n");
  EXPECT_FALSE(testkit::exists(out));

  r = run(toppc() + " -o " + out + " " + dir.file("in.s"));
  EXPECT_EQ(r.status, 0);
  // Two markers of 4 bytes and a use line of 10 go from each function: 7690 - 200 * 18 = 4090. The
  // sum leaves no room for a version line, as this input has no leading comments.
  EXPECT_EQ(testkit::readfile(out).size(), in.size() - 200 * (8 + 10));   // markers and use lines
}

TEST(Toppc, InterruptRemovesThePartialOutput) {
  TempDir dir;
  // A large input keeps toppc busy while the signal comes; it is sent once
  // the temporary beside out.s exists, and takes it away.
  std::string script = "cd " + dir.path() + "; awk 'BEGIN { for (i = 0; i < 300000; i++) printf "
                       "\"\\talign\\t4\\n_f%d:\\nFL:\\n\\tmr\\tr5,r3\\n\\tmr\\tr3,r5\\n\\tuse\\t(r3)\\n\\tblr\\nFL:\\n\", i }' > in.s; " +
                       toppc() + " -o out.s in.s & t=$!; i=0; "
                       "until ls out.s.* >/dev/null 2>&1 || [ $i -ge 3000 ]; do sleep 0.01; i=$((i+1)); done; "
                       "kill -INT $t; wait $t; echo rc=$?; ls out.s* 2>/dev/null; true";
  // The script is quoted as a whole so that the inner shell expands $! and $t. Its wait loop gives
  // up after 3000 rounds of 0.01 s, so it cannot hang if no temporary appears.
  auto r = run("sh -c " + testkit::quote(script));
  // Status 2 is toppc's own exit; death by the signal would give 130. The last ls matches both
  // out.s and its temporaries, so one line of output means neither is left.
  EXPECT_EQ(r.out, "rc=2\n") << r.err;
}

TEST(Toppc, OutputFileThatIsTheInputIsRefused) {
  TempDir dir;
  std::string text = std::string(kHeadIn) + Func("_f", "\tli\tr3,1\n\tblr\n") + "\tend\n";
  testkit::writefile(dir.file("x.s"), text);
  // A hard link has another name but is the same file, so comparing paths would not be enough to
  // refuse it.
  std::filesystem::create_hard_link(dir.file("x.s"), dir.file("y.s"));
  for (const char *out : {"x.s", "./x.s", "y.s"}) {
    auto r = run("cd " + dir.path() + " && " + toppc() + " -o " + out + " x.s");
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_EQ(r.err, std::string("toppc: output file ") + out + " is the input file\n");
    // The refusal has to come before the output is opened for writing, or the input would already
    // be emptied.
    EXPECT_EQ(testkit::readfile(dir.file("x.s")), text) << out;
  }
}

// The -d switches: a letter and a digit each, either case; anything else
// is skipped. M0 removes the lis, M1 the second load; the other rules are
// off throughout.
TEST(Toppc, DisableSwitches) {
  TempDir dir;
  // The li makes the lis dead, the second load of 8(r1) repeats the first with r5 unchanged
  // between, and the add into r9 depends on neither load of the last pair, so it can be moved
  // between them.
  std::string in = std::string(kHeadIn) +
                   Func("_f", "\tlis\tr3,1\n\tli\tr3,2\n\tlwz\tr5,8(r1)\n\tadd\tr6,r5,r5\n"
                              "\tlwz\tr5,8(r1)\n\tlwz\tr7,0(r4)\n\tlwz\tr8,0(r7)\n\tadd\tr9,r10,r11\n\tuse\t(r3,r5,r6,r8,r9)\n\tblr\n") +
                   "\tend\n";
  const std::string lis = "\tlis\tr3,1\n", load = "\tlwz\tr5,8(r1)\n";
  const std::string pair = "\tlwz\tr7,0(r4)\n\tlwz\tr8,0(r7)\n";   // parted by the reordering
  struct {
    const char *d;
    bool lisStays, reloadStays, reordered;
    const char *counts;
  } cases[] = {
      {"", false, false, true, "2 destructions"},      {"m0", true, false, true, "1 destructions"},
      {"M0", true, false, true, "1 destructions"},     {"m0m1", true, true, true, "0 destructions"},
      {"m8", false, false, true, "2 destructions"},    {"m", false, false, true, "2 destructions"},
      {"p2", false, false, false, "2 destructions"},
  };
  for (auto &c : cases) {
    // OnlyRules ends in an unbroken run of switches, so appending c.d extends the same -d
    // argument: "m0" turns off M0 as well, which leaves one destruction.
    auto r = Optimize(dir, in, "-v " + optkit::OnlyRules("m0 m1 p2") + c.d);
    EXPECT_EQ(r.r.status, 0) << c.d;
    EXPECT_EQ(r.r.out.find(lis) != std::string::npos, c.lisStays) << c.d << r.r.out;
    // The first and last places differ exactly when the load still occurs twice.
    EXPECT_EQ(r.r.out.find(load) != r.r.out.rfind(load), c.reloadStays) << c.d << r.r.out;
    EXPECT_EQ(r.r.out.find(pair) == std::string::npos, c.reordered) << c.d << r.r.out;
    // Reordering is not counted: six of the cases reorder, and all expect 0 modifications.
    EXPECT_EQ(r.r.err, std::string("opt: ") + c.counts + ", 0 modifications\n") << c.d;
  }
}

// Fixture files in the generator's dialect, each with the output toppc must
// write beside it (and, where it has one, the -v line it must print); the
// first line names the options (";\ttoppc -d p2"), where "-only m0,t0" stands
// for -d with every other rule switch. A case with a -v line must come out
// unchanged with every rule switched off, its own too.
TEST(Toppc, Fixtures) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(testkit::srcdir()) / "toolchain/optimizer/tests/fixtures";
  int seen = 0;
  for (const auto &e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".s") continue;
    std::string in = e.path().string();
    std::string text = testkit::readfile(in);
    std::string first = text.substr(0, text.find('\n'));
    // ";\ttoppc" is 7 characters long, and whatever follows is passed as options. The prefix
    // itself is not checked, so a longer first line of another kind would be taken for options
    // too.
    std::string given = first.size() > 7 ? first.substr(7) : "";
    std::string args = optkit::ExpandOnly(given);
    fs::path expect = e.path(), err = e.path();
    expect.replace_extension(".out");
    err.replace_extension(".err");
    auto r = run(toppc() + " " + args + " " + testkit::quote(in));
    EXPECT_EQ(r.status, 0) << in << r.err;
    std::string out = testkit::readfile(expect.string());
    EXPECT_EQ(r.out, out) << in;
    // Without a .err file the run must print nothing on standard error.
    EXPECT_EQ(r.err, fs::exists(err) ? testkit::readfile(err.string()) : "") << in;
    if (fs::exists(err)) {
      // "none" matches no rule name, so every switch lands behind -d. The fixture's own options
      // are not passed.
      auto off = run(toppc() + " -v " + optkit::ExpandOnly("-only none") + " " + testkit::quote(in));
      // If the output were the same without the rules, the fixture would prove nothing about its
      // rule.
      EXPECT_NE(off.out, out) << in << " with its rule switched off";
      EXPECT_EQ(off.err, "opt: 0 destructions, 0 modifications\n") << in;
    }
    seen++;
  }
  // A directory without .s files would pass the loop with nothing checked.
  EXPECT_GE(seen, 35);
}

}  // namespace
