// The driver running stub steps: inputs and outputs, exit codes, temporary
// files, interrupts and the notification of the IDE.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench.h"

namespace {

// Runs the driver in a scratch folder where stub steps log the arguments they get, then compares
// exit status, both output streams, that log and the temporary files left behind. untemp puts TMP
// in place of the changing temporary names so that logs compare as fixed text. The step hooks are
// shell text that runs inside a stub and lets a test fail, signal or look around in the middle of
// a run. The interrupt test needs the driver as a direct child, so startdriver forks it and
// waitfor holds the test until a step is really running.
const char *kParse = "tpppc [-o] [TMP.tq1] [-d__VERS__=\"V4.3.4\"] [a.c]\n";

TEST(Chain, EachFileTypeRunsItsSteps) {
  DriverBench b;
  // The two temporary files alternate: the parser writes .tq1, tgppc turns it into .tq2, toppc
  // writes .tq1 again and tappc reads that. The unknown c.x gives status 1 but does not keep the
  // other two files from running.
  auto r = b.run("a.c b.s c.x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "a.c:\nb.s:\nc.x:\n");
  EXPECT_EQ(r.err, "unknown file type c.x\n");
  EXPECT_EQ(untemp(b.log()), std::string(kParse) +
                                 "tgppc [-o] [TMP.tq2] [TMP.tq1]\n"
                                 "toppc [-o] [TMP.tq1] [TMP.tq2]\n"
                                 "tappc [-o] [a.o] [TMP.tq1]\n"
                                 "tappc [-o] [b.o] [b.s]\n");
  EXPECT_TRUE(b.leftovers().empty());

  DriverBench n;
  // Without toppc there is one swap less, so the assembler has to read .tq2 instead of .tq1.
  r = n.run("-no a.c");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(untemp(n.log()), std::string(kParse) +
                                 "tgppc [-o] [TMP.tq2] [-no] [TMP.tq1]\n"
                                 "tappc [-o] [a.o] [TMP.tq2]\n");

  // Names without an extension after their first character are unknown.
  r = n.run("-ec noext .c dir.c/x");
  // In dir.c/x the dot belongs to the folder, so it must not make the file a C source.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "unknown file type noext\nunknown file type .c\nunknown file type dir.c/x\n");
}

TEST(Chain, StepResults) {
  struct Case {
    const char *what;
    char step;
    // Used only when hook is empty; otherwise the hook decides how the step ends.
    int code;
    const char *hook;
    int status;
    const char *err;
    bool secondfile;   // b.c compiled after a.c
  } cases[] = {
      {"failure stops the file only", 'g', 1, "", 1, "", true},
      {"2 ends the run", 'g', 2, "", 2, "", false},
      {"2 from the assembler", 'a', 2, "", 2, "", false},
      {"cannot start", 'o', 0, "", 2, "WIN execution failed\n", false},
      {"killed", 'g', 0, "kill -SEGV $$", 1, "tgppc ended by signal 11 (Segmentation fault)\n", true},
      {"interrupted", 'p', 0, "kill -INT $$", 2, "", false},
  };
  for (const Case &c : cases) {
    // A new bench for each row, because the marker file "once" would otherwise survive and disarm
    // the next row's failure.
    DriverBench b;
    // The row is picked by its description, so rewording that text would leave toppc in place and
    // the case would test nothing.
    if (!strcmp(c.what, "cannot start")) std::filesystem::remove(b.dir.file("toppc"));
    // Only the first file meets the failure.
    b.step(c.step, 0, std::string("[ -f \"$d/once\" ] || { : > \"$d/once\"; ") +
                          (*c.hook ? c.hook : "exit " + std::to_string(c.code)) + "; }");
    // While a.c is compiled the marker is missing, so the chosen step creates it and fails; for
    // b.c it exists and the step ends normally.
    auto r = b.run("a.c b.c");
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(b.log().find("[b.c]") != std::string::npos, c.secondfile) << c.what << "\n" << b.log();
    EXPECT_TRUE(b.leftovers().empty()) << c.what;
  }
}

TEST(Chain, CommandTooLong) {
  DriverBench b;
  // The parser's text with a define of n characters is this long in full.
  auto r = b.run("-x -d X a.c");
  // The printed command has the bare tool name while the limit counts the name with its folder,
  // hence the folder's length and one slash are added.
  size_t first = r.out.find('\n');
  size_t full1 = first + b.dir.path().size() + 1;
  // full1 already holds one define character. If it were 80, n would be 32651, and 80 + 32650
  // gives 32730.
  size_t n = 32730 - full1 + 1;   // the longest that fits
  r = b.run("-x -d " + std::string(n, 'x') + " a.c");
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 100);
  EXPECT_EQ(r.out.find('\n') + b.dir.path().size() + 1, 32730u);

  r = b.run("-x -d " + std::string(n + 1, 'x') + " a.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "a.c:\ncommand line too long\n");
  EXPECT_EQ(r.out, "");
  // b.s has a short command, since defines go to the parser alone, and is assembled before a.c is
  // refused. Without -x the file names go to the standard output, so the error text here lacks the
  // "a.c:" line.
  r = b.run("-d " + std::string(n + 1, 'x') + " b.s a.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "command line too long\n");
  EXPECT_EQ(b.log(), "tappc [-o] [b.o] [b.s]\n");
  EXPECT_TRUE(b.leftovers().empty());
}

TEST(Chain, TemporaryFiles) {
  // The rows drop the strongest source one by one: -t, then TQTEMP, TMP, TMPDIR and at last the
  // current folder. The slash in "t3/" checks that no second one is added.
  struct Case {
    const char *opts, *env, *dir;
  } cases[] = {
      {"-t t1", "TQTEMP=t2 TMP=t3 TMPDIR=t4", "t1/"},
      {"", "TQTEMP=t2 TMP=t3 TMPDIR=t4", "t2/"},
      {"", "TMP=t3/ TMPDIR=t4", "t3/"},
      {"", "TMPDIR=t4", "t4/"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    DriverBench b;
    for (const char *d : {"t1", "t2", "t3", "t4"}) std::filesystem::create_directory(b.dir.file(d));
    // The parser sees both files made, private, under one stem.
    b.step('p', 0, "stat -c '%a %n' \"$2\" \"${2%1}2\" > \"$d/temps\"");
    auto r = b.run(std::string(c.opts) + " a.c", c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string temps = untemp(testkit::readfile(b.dir.file("temps")));
    EXPECT_EQ(temps, std::string("600 ") + c.dir + "TMP.tq1\n600 " + c.dir + "TMP.tq2\n") << c.env;
    // The comparison above sees only TMP, so the real names are compared here: skip "600 ", cut at
    // ".tq1", and the same stem must occur with ".tq2".
    std::string stem = testkit::readfile(b.dir.file("temps")).substr(4);
    stem = stem.substr(0, stem.find(".tq1"));
    EXPECT_NE(testkit::readfile(b.dir.file("temps")).find(stem + ".tq2"), std::string::npos);
    for (const char *d : {"t1", "t2", "t3", "t4"})
      EXPECT_TRUE(std::filesystem::is_empty(b.dir.file(d))) << d;
    EXPECT_TRUE(b.leftovers().empty());
  }
  // No temporary files where no step needs them.
  DriverBench b;
  // grep -c prints 0 when nothing matches, so the count file has text in either case.
  b.step('a', 0, "ls \"$d\" | grep -c '\\.tq[12]$' > \"$d/count\"");
  b.run("b.s");
  EXPECT_EQ(testkit::readfile(b.dir.file("count")), "0\n");

  // An unusable folder is a clear error.
  auto r = b.run("a.c", "TQTEMP=/nonexistent/dir");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "can't create temporary file /nonexistent/dir/tqXXXXXX.tq1: No such file or directory\n");
}

TEST(Chain, OutputOverSourceRefused) {
  DriverBench b;
  testkit::writefile(b.dir.file("x.p"), "int p;\n");
  testkit::writefile(b.dir.file("x.s"), "int s;\n");
  auto r = b.run("-ec -sp x.p");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "output file x.p is the source file\n");
  r = b.run("-ec -s x.s");
  EXPECT_EQ(r.err, "output file x.s is the source file\n");
  // With -co . the output is spelled ./x.p, which differs from x.p as text but is the same file.
  r = b.run("-ec -sp -co . x.p");
  EXPECT_EQ(r.err, "output file ./x.p is the source file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(b.log(), "");
  EXPECT_EQ(testkit::readfile(b.dir.file("x.p")), "int p;\n");
  EXPECT_EQ(testkit::readfile(b.dir.file("x.s")), "int s;\n");
}

// Starts the driver in the folder without waiting for it.
pid_t startdriver(const DriverBench &b, const char *arg) {
  pid_t pid = fork();
  if (pid == 0) {
    // _exit leaves the child without running the test program's exit handlers or flushing its
    // copied buffers.
    if (chdir(b.dir.path().c_str()) != 0) _exit(127);
    // With these unset the temporary files land in the bench folder, where leftovers can count
    // them.
    unsetenv("TQTEMP");
    unsetenv("TMP");
    unsetenv("TMPDIR");
    freopen("/dev/null", "w", stdout);
    // No shell stands between, so the pid returned is the driver's own and a signal sent to it
    // reaches the driver alone.
    execl("./tqppc", "tqppc", arg, (char *)nullptr);
    _exit(127);
  }
  return pid;
}

// Polls for about five seconds. The shell creates the file before echo fills it, so an empty file
// does not count yet; the caller would fail to read a number from it.
bool waitfor(const std::string &path) {
  for (int i = 0; i < 500; i++) {
    if (testkit::exists(path) && !testkit::readfile(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Chain, InterruptEndsTheStepAndCleansUp) {
  DriverBench b;
  // exec keeps the process number, so the number written by the shell is that of the sleep.
  b.step('g', 0, "echo $$ > \"$d/started\"; exec sleep 30");
  pid_t pid = startdriver(b, "a.c");
  ASSERT_TRUE(waitfor(b.dir.file("started")));
  pid_t step = std::stoi(testkit::readfile(b.dir.file("started")));
  // Both files must exist now, or finding none after the interrupt would prove nothing.
  EXPECT_EQ(b.leftovers().size(), 2u);
  auto t0 = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The step sleeps 30 seconds, so ending within 10 shows that the driver did not wait it out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // Signal 0 sends nothing and only asks whether the process exists.
  EXPECT_NE(kill(step, 0), 0) << "the step still runs";
  EXPECT_TRUE(b.leftovers().empty());
  EXPECT_EQ(b.log().find("toppc"), std::string::npos);

  // Started with interrupts ignored, as in the background, an interrupt
  // sent to it alone still ends it (the terminal's stays ignored).
  DriverBench bg;
  bg.step('g', 0, "kill -INT $PPID; sleep 0.2");
  // An ignored signal stays ignored across exec, so the trap in the shell is what the driver
  // starts with.
  auto r = testkit::run("cd " + testkit::quote(bg.dir.path()) + " && trap '' INT && ./tqppc a.c");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(bg.log().find("tappc"), std::string::npos);
  EXPECT_TRUE(bg.leftovers().empty());
}

TEST(Chain, NotifiesTheIde) {
  DriverBench b;
  std::string note = "TQNOTIFY=" + testkit::quote(b.dir.file("note"));
  auto r = b.run("-wa 5 -wb 1024 a.c b.s", note);
  EXPECT_EQ(r.status, 0) << r.err;
  // One line for each of the two files, beginning with the values of -wa and -wb.
  EXPECT_EQ(testkit::readfile(b.dir.file("note")), "5 1024 0 0\n5 1024 0 0\n");

  // Not when nothing runs, and not without the variable.
  std::filesystem::remove(b.dir.file("note"));
  EXPECT_EQ(b.run("-x -wa 5 -wb 1024 a.c", note).status, 0);
  EXPECT_EQ(b.run("-wa 5 -wb 1024 a.c").status, 0);
  EXPECT_FALSE(testkit::exists(b.dir.file("note")));

  // A failed file ends the run.
  b.step('o', 1);
  // The position checks below need a log of this run alone.
  std::filesystem::remove(b.dir.file("log"));
  r = b.run("-wa 7 -wb 9 b.s a.c b.s", note);
  // toppc exits with 1, which without the notification would fail just a.c and let the next file
  // run; here the run ends with 2.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(testkit::readfile(b.dir.file("note")), "7 9 0 0\n");
  EXPECT_EQ(b.log().find("tappc [-o] [b.o] [b.s]\n"), 0u);
  // First and last occurrence coincide, so b.s was assembled once, before a.c.
  EXPECT_EQ(b.log().rfind("[b.s]"), b.log().find("[b.s]")) << "the last file ran";
  EXPECT_TRUE(b.leftovers().empty());
}

}  // namespace
