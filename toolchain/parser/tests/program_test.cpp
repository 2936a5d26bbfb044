// tpppc as a program: command line, outputs, messages and exit codes.
#include "fixture.h"
#include "parserun.h"

#include <csignal>
#include <malloc.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

using testkit::quote;
using testkit::run;

namespace {

std::string tpppc() { return testkit::bindir() + "/tpppc"; }

// Runs tpppc inside a folder, with the include variable cleared.
testkit::RunResult inside(const testkit::TempDir &d, const std::string &args, const std::string &env = "") {
  return run("cd " + quote(d.path()) + " && unset TQPPC; " + env + " " + tpppc() + " " + args);
}

TEST(ParserProgram, UsageAndNothingToDo) {
  auto r = run(tpppc());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Ferrow Software VAZ A Vuvezu V4.10.2\nusage: tpppc [options] file\n    -ad   expand", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\n    +e*   error file name\n    -fr"), std::string::npos);
  EXPECT_EQ(r.err.find("-an"), std::string::npos);   // hidden rows
  EXPECT_EQ(r.err.find("-ge"), std::string::npos);

  r = run(tpppc() + " -x -w3");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
}

TEST(ParserProgram, StartUpFailures) {
  testkit::TempDir d;
  testkit::writefile(d.file("a.c"), "int x;\n");
  struct Case {
    const char *args;
    const char *err;
  } cases[] = {
      {"a.c", "#error tpppc a.c:0 missing output file name\n"},
      {"-ge a.c", "a.c:1:1: missing output file name\n"},
      {"-o no/dir/x.tq a.c", "#error tpppc a.c:0 can't create no/dir/x.tq: No such file or directory\n"},
      {"-e -o no/x.i a.c", "#error tpppc a.c:0 can't create no/x.i: No such file or directory\n"},
      {"+eno/e.txt -e a.c", "#error tpppc a.c:0 can't create no/e.txt: No such file or directory\n"},
      {"-o out.tq missing.c", "#error tpppc missing.c:0 can't open missing.c\n"},
      // Neither as named nor with backslashes between folders: named as given.
      {"-o out.tq 'sub\\b.c'", "#error tpppc sub\\b.c:0 can't open sub\\b.c\n"},
      {"-o out.tq -h x.h -h y.h a.c", "#error tpppc a.c:0 can't open y.h\n"},
  };
  for (const Case &c : cases) {
    auto r = inside(d, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

TEST(ParserProgram, ErrorFile) {
  testkit::TempDir d;
  // Errors: the file keeps them and the standard error says where they are.
  auto r = inside(d, "+eerr.txt -o out.tq missing.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "errors reported in err.txt\n");
  EXPECT_EQ(testkit::readfile(d.file("err.txt")), "#error tpppc missing.c:0 can't open missing.c\n");

  // A failure to open the outputs leaves no empty error file behind.
  r = inside(d, "+enew.txt missing.c");
  EXPECT_EQ(r.err, "#error tpppc missing.c:0 missing output file name\n");
  EXPECT_FALSE(testkit::exists(d.file("new.txt")));

  // An error file that cannot be written is a failure of its own.
  r = inside(d, "+e/dev/full -o out.tq missing.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tpppc missing.c:0 can't write /dev/full: No space left on device\n");
  struct stat st;
  EXPECT_EQ(stat("/dev/full", &st), 0);
}

TEST(ParserProgram, HeadersFoundAlongTheIncludeList) {
  testkit::TempDir d;
  std::filesystem::create_directories(d.file("src"));
  std::filesystem::create_directories(d.file("env"));
  std::filesystem::create_directories(d.file("inc"));
  testkit::writefile(d.file("src/a.c"), "int x;\n");
  testkit::writefile(d.file("src/s.h"), "\n");
  testkit::writefile(d.file("env/e.h"), "\n");
  testkit::writefile(d.file("inc/i.h"), "\n");
  auto r = inside(d, "-o out.tq -i inc -h i.h -h e.h -h s.h src/a.c", "TQPPC='nowhere;env'");
  EXPECT_EQ(r.err.find("can't open"), std::string::npos) << r.err;
  r = inside(d, "-o out.tq -h e.h src/a.c");
  EXPECT_EQ(r.err, "#error tpppc src/a.c:0 can't open e.h\n");

  // A directory too long to join with the name is skipped with a message.
  std::string deep = d.file(std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(120, 'c'));
  std::filesystem::create_directories(deep);
  r = inside(d, "-o out.tq -i " + quote(deep) + " -h i.h -i inc src/a.c");
  std::string shown = deep.substr(0, 40);
  EXPECT_EQ(r.err.rfind("#error tpppc src/a.c:0 path too long: " + shown + "...\n", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("can't open"), std::string::npos) << r.err;
}

TEST(ParserProgram, InterruptRemovesTheOutput) {
  testkit::TempDir d;
  // A large source keeps the parser writing while the interrupt comes: its
  // output goes to a temporary beside out.tq, which the interrupt removes.
  std::string c;
  for (int i = 0; i < 20000; i++) c += "int f" + std::to_string(i) + "(int a) { return a * " + std::to_string(i) + "; }\n";
  testkit::writefile(d.file("a.c"), c);
  std::string script = "cd " + quote(d.path()) + " || exit; " + tpppc() +
                       " -o out.tq a.c & p=$!; n=0; while ! ls out.tq.* >/dev/null 2>&1 && [ $n -lt 3000 ]; do sleep 0.01; n=$((n+1)); done;"
                       " kill -INT $p; wait $p; echo $?; ls out.tq* 2>/dev/null";
  auto r = run(script);
  EXPECT_EQ(r.out, "2\n");
  EXPECT_FALSE(testkit::exists(d.file("out.tq")));
}

// A unit with a function runs through to its intermediate file.
TEST(ParserProgram, WritesAFunction) {
  testkit::TempDir d;
  testkit::writefile(d.file("a.c"), "int f(void) { return 0; }\n");
  for (const char *args : {"-o out.tq a.c", "-d X=1 -o out.tq a.c"}) {
    auto r = inside(d, args);
    EXPECT_EQ(r.status, 0) << args << r.err;
    EXPECT_EQ(r.err, "") << args;
    EXPECT_TRUE(testkit::exists(d.file("out.tq"))) << args;
  }
}

// The ending, on outputs that the program cannot yet make fail.
class ParserEnding : public ParserTest {};

TEST_F(ParserEnding, ErrorFileWithOnlyWarningsIsRemoved) {
  std::string err = dir.file("e.txt");
  parserun().opts.errname = err.c_str();
  parserun().opts.e = 1;
  parserun().opts.srcname = "a.c";
  parserun().opts.warnlevel = 1;
  ASSERT_TRUE(openoutputs());
  ASSERT_EQ(openinput(put("a.c", "x\n").c_str(), 0), 1);
  report("W1careful");
  EXPECT_EQ(finishoutputs(), 0);
  EXPECT_FALSE(testkit::exists(err));
}

TEST_F(ParserEnding, OutputWriteErrors) {
  // A regular file cut short by the file-size limit is removed.
  std::string out = dir.file("out.tq");
  parserun().opts.outname = out.c_str();
  parserun().opts.srcname = "a.c";
  ASSERT_TRUE(openoutputs());
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit old, small;
  getrlimit(RLIMIT_FSIZE, &old);
  small = old;
  small.rlim_cur = 1024;   // room for the captured message, not for the output
  setrlimit(RLIMIT_FSIZE, &small);
  // The capture flushes every stream: the write that fails is the ending's.
  testing::internal::CaptureStderr();
  fputs(std::string(2000, 'x').c_str(), parserun().files.out);
  int rc = finishoutputs();
  std::string err = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(err, "#error tpppc a.c:0 can't write " + out + ": File too large\n");
  EXPECT_FALSE(testkit::exists(out));

  // A device is reported but never removed.
  freshrun();
  parserun().opts.outname = "/dev/full";
  parserun().opts.srcname = "a.c";
  ASSERT_TRUE(openoutputs());
  testing::internal::CaptureStderr();
  fputs("x", parserun().files.out);
  rc = finishoutputs();
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(err, "#error tpppc a.c:0 can't write /dev/full: No space left on device\n");
  EXPECT_TRUE(testkit::exists("/dev/full"));
}

}  // namespace

namespace {

// The whole main line in this process, to look at what it leaves behind.
class ParserSettings : public ParserTest {
 protected:
  int runmain(const std::string &args) {
    words.clear();
    words.push_back("tpppc");
    std::string w;
    for (char c : args + " ") {
      if (c != ' ') w += c;
      else if (!w.empty()) words.push_back(w), w.clear();
    }
    std::vector<char *> argv;
    for (std::string &s : words) argv.push_back(s.data());
    argv.push_back(nullptr);
    freshrun();
    return runparser((int)argv.size() - 1, argv.data());
  }
  std::vector<std::string> words;
};

TEST_F(ParserSettings, FollowFromTheOptions) {
  put("a.c", "a\n");
  std::string out = " -o " + dir.file("out.tq") + " " + dir.file("a.c");
  struct Case {
    const char *options;
    int warnlevel, p, e, md, an, x, l, xd, xp, ne, nc, cp;
  } cases[] = {
      {"-w3", 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"-w8", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"-w11", 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"-ck -w3", -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"-sa", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1},
      {"-xd -xf -xp", 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0},
      {"-xx", 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0},
      {"-md", 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"-an -md -e -xd", 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0},
      {"-asp -e", 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // Only the preprocessor is built so far: the other runs fail.
    EXPECT_EQ(runmain(std::string(c.options) + out), c.e ? 0 : 1) << c.options;
    int got[] = {parserun().opts.warnlevel, parserun().opts.p, parserun().opts.e, parserun().opts.md, parserun().opts.an, parserun().opts.x, parserun().opts.l, parserun().opts.xd, parserun().opts.xp, parserun().opts.ne, parserun().opts.nc, parserun().opts.cp};
    int want[] = {c.warnlevel, c.p, c.e, c.md, c.an, c.x, c.l, c.xd, c.xp, c.ne, c.nc, c.cp};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want))) << c.options;
    messages();
  }
}

TEST_F(ParserSettings, HeadersAreReadInOrderBeforeTheSource) {
  std::filesystem::create_directories(dir.file("src"));
  // Each file holds a bad character, at its own column: the lexer reports
  // them in the order it reads the files.
  put("src/a.c", "  $\n");
  put("src/one.h", "$\n");
  put("two.h", " $\n");
  runmain("-o " + dir.file("out.tq") + " -h one.h -h two.h -i " + dir.path() + " " + dir.file("src/a.c"));
  EXPECT_EQ(messages(), "#error tpppc " + dir.file("src/one.h") + ":1(0) bad character $\n" +
                            "#error tpppc " + dir.file("two.h") + ":1(1) bad character $\n" +
                            "#error tpppc " + dir.file("src/a.c") + ":1(2) bad character $\n");
}

}  // namespace

namespace {

// tpppc's whole run inside this process, as the fuzz target runs it.
int parseinprocess(const std::string &args) {
  std::vector<std::string> words = {"tpppc"};
  std::string w;
  for (char c : args + " ") {
    if (c != ' ') w += c;
    else if (!w.empty()) words.push_back(w), w.clear();
  }
  std::vector<char *> argv;
  for (std::string &s : words) argv.push_back(s.data());
  argv.push_back(nullptr);
  return parsermain((int)argv.size() - 1, argv.data());
}

}  // namespace

// Runs in one process share nothing: a second run sees none of the first's
// macros, typedefs, options or file names, and writes what a fresh tpppc
// writes; and each run gives back all it allocated, also one that failed.
TEST(ParserRuns, EachRunStartsAfreshAndGivesBackItsMemory) {
  testkit::TempDir d;
  strcpy(progname, "tpppc");
  std::string a = d.file("a.c"), b = d.file("b.c"), air = d.file("a.ir"), bir = d.file("b.ir");
  testkit::writefile(a, "#define N 3\ntypedef int T;\nstruct s { T x; double d; };\nstruct s v = {N, 1.5};\n"
                        "#line 7 \"named.c\"\nint f(void) { return v.x; }\n");
  testkit::writefile(b, "#ifdef N\n#error N leaked\n#endif\nstruct s { char c; } w;\ndouble g(double x) { return x * 2; }\n");
  std::string err = d.file("err.txt");
  ASSERT_EQ(parseinprocess("-m0x3030 -f -x -o " + air + " " + a), 0);
  ASSERT_EQ(parseinprocess("-m0x3030 -x +e" + err + " -o " + bir + " " + b), 0);
  auto fresh = run("cd " + quote(d.path()) + " && unset TQPPC; " + tpppc() + " -m0x3030 -x -o fresh.ir " + quote(b));
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_TRUE(testkit::readfile(bir) == testkit::readfile(d.file("fresh.ir")));

  // A run that ends with errors and one that cannot open its source, many
  // times over: once the first runs have grown the library's own caches,
  // the memory in use stays within what the allocator keeps at hand (its
  // per-thread cache counts as in use); a record a run failed to give back
  // would add its size 120 times.
  testkit::writefile(b, "int f(void) { return undeclared + ; }\n#define M(x) x\nM(\n");
  auto cycle = [&] {
    parseinprocess("-m0x3030 -xx +e" + err + " -o " + air + " " + a);
    parseinprocess("-m0x3030 +e" + err + " -o " + bir + " " + b);
    parseinprocess("-m0x3030 +e" + err + " -o " + bir + " " + d.file("missing.c"));
  };
  for (int i = 0; i < 20; i++) cycle();
  size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 40; i++) cycle();
  EXPECT_LT(mallinfo2().uordblks, before + 1024);
}
