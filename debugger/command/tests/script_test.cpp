// Script statements, file channels and pause run by tev -c on command files,
// with a program assembled and linked the real way; fwrite and fread are
// checked against the C library's printf and scanf.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "progbuild.h"
#include "testkit.h"

using namespace testkit;

namespace {

const char *const kProgram =
    "main:\n\tli r3,7\n\tblr\n\txdef main\n"
    "\tswitch .data\n"
    "counter:\tdc.l 5\n"
    "text:\tdc.b \"ABCDEFGHIJKLMNOP\"\n"
    "\tdc.b 0\n"
    "\talign 3\n"
    "dbl:\tdcb.b 8,0\n"
    "\txdef counter,text,dbl\n";

struct Batch {
  TempDir dir;
  RunResult r;
  Batch() {
    RunResult a = asmlink(dir.path(), "p.s", kProgram, "-xx", "p.lnk", "-b .text=0x1000 -b .data=0x2000");
    EXPECT_EQ(a.status, 0) << a.out << a.err;
  }
  // Runs the command file on the program; shell holds what comes before
  // tev (input redirection, background runs) when given.
  RunResult &run(const std::string &cmds, const std::string &tail = "") {
    writefile(dir.file("t.cmd"), cmds);
    r = testkit::run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tev") + " -c -v -i t.cmd p.lnk" + tail);
    return r;
  }
  std::string file(const std::string &name) { return readfile(dir.file(name)); }
};

TEST(Channels, OpenWriteCloseAndErrors) {
  Batch b;
  writefile(b.dir.file("log.txt"), "old\n");
  writefile(b.dir.file("keep.txt"), "0123456789\n");
  b.run("x /q .n = 5\n"
        "fopen /c:1 out.txt\n"
        "fwrite /c:1 \"%d items\\n\", .n\n"
        "fopen /c:1 out.txt\n"
        "fwrite /c:1 \"%d %d\", .n\n"
        "fwrite /c:1 \"x\", .n\n"
        "fclose 1\n"
        "fclose 1\n"
        "remove nofile.txt\n"
        "fopen /a /c:2 log.txt\nfwrite /c:2 \"new\\n\"; fclose /c:2\n"
        "fopen /A /C:3 made.txt\nfwrite /c:3 \"made\\n\"; fclose 3\n"
        "fopen /c:-4 keep.txt\nfwrite /c:-4 \"ab\"; fclose -4\n"
        "fopen /c:5 gone.txt; fclose 5; remove gone.txt; x 1\n"
        "fopen /c:6 nodir/f.txt\n"
        "fwrite \"x\"\nfwrite /c:9 \"x\"\nfopen /c:1 out.txt\nfwrite /c:1 x\nfwrite /c:1 \"abc\n"
        "fopen /c out.txt\nfopen /q out.txt\nfclose /q 1\nrewind 7\n");
  EXPECT_EQ(b.r.out,
            "#error: Channel 1 already used\n"
            "#error: Format Error (or missing args) at: %d\n"
            "#error: Too many arguments: .n\n"
            "#error: Unknown Channel:1\n"
            "#error: Can't remove file: nofile.txt\n"
            "    1 = 1\n"
            "#error: Can't Open:nodir/f.txt\n"
            "#error:  Missing channel \"x\"\n"
            "#error:  Unknown Channel: 9\n"
            "#error: Missing Format x\n"
            "#error: Invalid Format: \"abc\n"
            "#error: Wrong option c out.txt\n"
            "#error: Unknown Option q out.txt\n"
            "#error: Wrong option /q 1\n"
            "#error: Unknown Channel:7\n");
  EXPECT_EQ(b.file("out.txt"), "5 items\n");
  EXPECT_EQ(b.file("log.txt"), "old\nnew\n");
  EXPECT_EQ(b.file("made.txt"), "made\n");
  // An existing file opened without /a is updated in place.
  EXPECT_EQ(b.file("keep.txt"), "ab23456789\n");
  EXPECT_FALSE(exists(b.dir.file("gone.txt")));
}

// load tells its options from a file name that begins with '/' as they do.
TEST(Load, OptionsAndAbsolutePaths) {
  Batch b;
  struct Case {
    std::string cmds, out;
    int status;
  } cases[] = {
      // Symbols only: the code that fill cleared stays cleared.
      {"fill /L 0x1000 0x1003 0\nload /S p.lnk\nx /x *(int *)0x1000\n", "    *(int *)0x1000 = 0x00000000\n", 0},
      {"load /o:0x1004 p.lnk\nx /x $pc\n", "    $pc = 0x00001004\n", 0},
      {"load /q p.lnk\nx 1\n", "#error: Unknown Option q p.lnk\n#error: no program loaded: the rest of t.cmd is not run\n", 1},
      {"load /O p.lnk\nx 1\n", "#error: Wrong option /O p.lnk\n#error: no program loaded: the rest of t.cmd is not run\n", 1},
      {"load /tq-no-such-program.out\nx 1\n",
       "#error: can't open /tq-no-such-program.out: No such file or directory\n"
       "#error: no program loaded: the rest of t.cmd is not run\n",
       1},
      {"u $pc = 0x1004\nload " + b.dir.file("p.lnk") + "\nx /x $pc\n", "    $pc = 0x1000 => 0x1004\n    $pc = 0x00001000\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cmds);
    b.run(c.cmds);
    EXPECT_EQ(b.r.out, c.out) << b.r.err;
    EXPECT_EQ(b.r.status, c.status);
  }
}

// The C library's printf of the same format and values.
template <typename... A>
std::string cfmt(const char *format, A... values) {
  char buf[512];
  snprintf(buf, sizeof buf, format, values...);
  return buf;
}

struct WriteCase {
  const char *format;
  const char *args;   // the same values as fwrite arguments
  std::string want;
};
// The arguments' text doubles as the C call's arguments.
#define PF(format, ...) {format, #__VA_ARGS__, cfmt(format, __VA_ARGS__)}

TEST(Channels, FwriteAgreesWithPrintf) {
  const std::vector<WriteCase> cases = {
      PF("%d|%i|%5d|%-5d|%05d|%+d|% d", 42, -42, 42, 42, -42, 42, 42),
      {"%u|%o|%#o|%x|%#x|%X|%#X", "-1, 8, 8, 255, 255, 48879, 48879",
       cfmt("%u|%o|%#o|%x|%#x|%X|%#X", ~0u, 8, 8, 255, 255, 48879, 48879)},
      PF("%.3d|%8.3d|%-8.3x|%.0d|%+.2d", 7, -7, 255, 0, 3),
      PF("%*d|%-*d|%*d|%*.*d", 6, 42, 6, 42, -6, 42, 8, 4, 42),
      PF("%c%c%3c|%-3c|", 72, 105, 65, 66),
      // The debugger's long is its 32-bit integer: the C call is given longs,
      // and an unsigned conversion an unsigned value, as printf requires.
      {"%hd|%hu|%hx|%ld|%lx", "70000, -1, 65537, -5, 255", cfmt("%hd|%hu|%hx|%ld|%lx", 70000, -1, 65537, -5L, 255L)},
      PF("%e|%E|%.3e|%12.2E|%-12.1e|%+e", 1234.5678, 0.000123, -1.0 / 3, 6.02e23, 2.5, 1.0),
      PF("%f|%.0f|%#.0f|%10.3f|%-10.2f|%010.2f|% f", 3.14159, 2.5, 3.0, -1.0 / 3, 2.0, -2.5, 1.0),
      PF("%g|%G|%.3g|%g|%#g|%10.4g", 0.0001, 1e-10, 1234567.0, 100000.0, 1.5, 3.14159),
      PF("%f|%e|%g", 7.0, 7.0, 7.0),
      PF("%.17e|%.21f", 1.0 / 3, 2.0 / 3),
      PF("%x|%X|%o|%5.2f", 0xdeadbeef, 0x7fffffff, 01777, 99.999),
  };
  Batch b;
  std::string cmds = "fopen /c:1 out.txt\n", want;
  for (const WriteCase &c : cases) {
    cmds += std::string("fwrite /c:1 \"") + c.format + "\\n\", " + c.args + "\n";
    want += c.want + "\n";
  }
  // Precisions are capped, "%%" and unknown conversions are written as
  // they stand, p is plain lower-case hexadecimal, escapes are decoded.
  cmds += "fwrite /c:1 \"%.25e|%.30f|%%|%q|%5y|%p|%#p\\n\", 1.5, 0.25, 0xABC, 0xABC\n";
  want += cfmt("%.17e|%.21f|", 1.5, 0.25) + "%%|%q|%5y|abc|0xabc\n";
  cmds += "fwrite /c:1 \"\\t\\101\\\\\\\"\\q\\n\"; fclose 1\n";
  want += "\tA\\\"q\n";
  b.run(cmds);
  EXPECT_EQ(b.r.out, "");
  EXPECT_EQ(b.file("out.txt"), want);
}

// fread into the user variables .a and .b next to sscanf into two ints; an
// incomplete read names the rest of the format where it stopped.
TEST(Channels, FreadAgreesWithScanf) {
  struct ReadCase {
    const char *format;
    const char *input;
    const char *stopat;   // null: the whole format was read
  };
  const ReadCase cases[] = {
      {"%d %d", "12 -34", nullptr},        {"%d%d", "  7\n\n  8", nullptr},   {"%i %i", "0x1F 017", nullptr},
      {"%i,%i", "-0x10,-9", nullptr},      {"%u %o", "4000000000 777", nullptr}, {"%x %X", "ff 0XAbC", nullptr},
      {"%2d%3d", "1234567", nullptr},      {"%*d %d %d", "1 2 3", nullptr},     {"a=%d b=%d", "a=1 b=2", nullptr},
      {"%d%%%d", "3% 4", nullptr},         {"%p %x", "0x1000 +12", nullptr},
      {"a=%d b=%d", "a=1 c=2", "b=%d"},    {"%d %d", "5 x", "%d"},              {"%d %d", "", "%d %d"},
      {"%d %d", "+ 5", "%d %d"},           {"%d,%d", "1;2", ",%d"},
  };
  for (const ReadCase &c : cases) {
    int a = 0x11111111, b = 0x22222222;
    int n;
    if (strncmp(c.format, "%p", 2) == 0) {
      // %p stores a whole pointer: read it into one, then keep its low word.
      void *pa = (void *)(uintptr_t)(unsigned)a;
      n = sscanf(c.input, c.format, &pa, &b);
      a = (int)(uintptr_t)pa;
    } else {
      n = sscanf(c.input, c.format, &a, &b);
    }
    EXPECT_EQ(n == 2, c.stopat == nullptr) << c.format << " on " << c.input;
    std::string want = c.stopat ? std::string("#error: Format Error (or missing args) at: ") + c.stopat + "\n" : "";
    char line[128];
    snprintf(line, sizeof line, "    .a = 0x%08x\n    .b = 0x%08x\n", (unsigned)a, (unsigned)b);
    want += line;
    Batch t;
    writefile(t.dir.file("in.txt"), c.input);
    t.run(std::string("x /q .a = 0x11111111, .b = 0x22222222\nfopen /c:2 in.txt\nfread /c:2 \"") + c.format +
          "\", .a, .b\nx /x .a, .b\n");
    EXPECT_EQ(t.r.out, want) << c.format << " on " << c.input;
  }
  // A short conversion stores the short's value into the whole target.
  short hs = 0;
  unsigned short hu = 0;
  ASSERT_EQ(sscanf("70000 -2", "%hd %hu", &hs, &hu), 2);
  Batch t;
  writefile(t.dir.file("in.txt"), "70000 -2");
  t.run("fopen /c:2 in.txt\nfread /c:2 \"%hd %hu\", .a, .b\nx /d .a, .b\n");
  EXPECT_EQ(t.r.out, "    .a = " + std::to_string(hs) + "\n    .b = " + std::to_string(hu) + "\n");
}

// A format as a command file writes it: a newline as its escape.
std::string escaped(const char *format) {
  std::string s;
  for (const char *p = format; *p; p++) s += *p == '\n' ? std::string("\\n") : std::string(1, *p);
  return s;
}

TEST(Channels, FreadTextsAndDoubles) {
  struct TextCase {
    const char *format;
    const char *input;
  };
  const TextCase texts[] = {
      {"%s", "  hello world"}, {"%3s", "abcdef"}, {"%[a-c]", "abcabd"}, {"%[^\n]", "$pc = 0\nx"},
      {"%c", " x"},            {"%4c", "wxyz!"},  {"%*s %s", "one two"}, {"%[]a]", "]a]b"},
  };
  for (const TextCase &c : texts) {
    char buf[17];
    memcpy(buf, "ABCDEFGHIJKLMNOP", 17);
    ASSERT_EQ(sscanf(c.input, c.format, buf), 1) << c.format;
    Batch t;
    writefile(t.dir.file("in.txt"), c.input);
    t.run("fopen /c:1 in.txt\nfread /c:1 \"" + escaped(c.format) + "\", text\nx /S text\nx $pc\n");
    EXPECT_EQ(t.r.out, std::string("    text = \"") + buf + "\"\n    $pc = 0x1000\n") << c.format;
  }
  const char *doubles[] = {"3.25", "-1e-3", "6.02E+23", "12.", ".5e2", "1e", "7x"};
  for (const char *in : doubles) {
    double d = 0;
    ASSERT_EQ(sscanf(in, "%lf", &d), 1) << in;
    Batch t;
    writefile(t.dir.file("in.txt"), in);
    t.run("fopen /c:1 in.txt\nfread /c:1 \"%lf\", *(double *)&dbl\nfopen /c:2 out.txt\n"
          "fwrite /c:2 \"%.17g\", *(double *)&dbl\nfclose 2\n");
    EXPECT_EQ(t.r.out, "") << in;
    EXPECT_EQ(t.file("out.txt"), cfmt("%.17g", d)) << in;
  }
}

// File text is stored, never run: a number target refuses a text, and a
// text that looks like a command stays a text. A char array takes no more
// than it holds, its terminator included.
TEST(Channels, FreadNeverRunsFileText) {
  Batch b;
  writefile(b.dir.file("in.txt"), "$pc = 0\n42 43\nlong text beyond the array's size\n");
  b.run("fopen /c:1 in.txt\nfread /c:1 \"%[^\\n]\", .t\nx $pc\nrewind 1\nfread /c:1 \"%[^\\n]\", text\nx /S text\nx $pc\n"
        "fread /c:1 \"%d\", .m; x .m\nfread /c:1 \"%d\", counter; x counter\n"
        "fread /c:1 \"%s\", 5\nfread /c:1 \"%[^\\n]\", text\nx /S text\nfread /c:1 \"%d\", .m\n");
  EXPECT_EQ(b.r.out,
            "#error: illegal type: .t\n    $pc = 0x1000\n    text = \"$pc = 0\"\n    $pc = 0x1000\n"
            "    .m = 42\n    counter = 43\n#error: illegal type: 5\n    text = \" text beyond th\"\n"
            "#error: Format Error (or missing args) at: %d\n");
}

TEST(Pause, WaitsTheGivenTimeOrForALine) {
  Batch b;
  auto start = std::chrono::steady_clock::now();
  b.run("pause 200; x 1\n");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(b.r.out, "    1 = 1\n");
  EXPECT_GE(ms, 200);
  // Without a number one line of standard input ends the wait; at its end
  // the wait returns at once.
  writefile(b.dir.file("keys.txt"), "go on\n");
  b.run("pause\nx 1\npause\nx 2\n", " < keys.txt");
  EXPECT_EQ(b.r.out, "    1 = 1\n    2 = 2\n");
  EXPECT_EQ(b.r.status, 0);
}

// Ctrl-C ends an endless loop; it is tested on each turn. The signal is sent
// only once tev has shown it is running (its handler is in place): a Ctrl-C
// before that is ignored by a background job and the loop would never end.
TEST(Statements, CtrlCEndsLoops) {
  for (const char *loop : {"while (1) {x /q 1}", "do x /q 1; while (1);"}) {
    Batch b;
    std::string ready = quote(b.dir.file("ready.txt"));
    b.run("fopen /c:1 ready.txt\nfwrite /c:1 \"up\"; fclose 1\n" + std::string(loop) + "\nx 2\n",
          " & pid=$!; i=0; until [ -s " + ready + " ] || [ $i -ge 400 ]; do sleep 0.05; i=$((i+1)); done;"
          " sleep 0.2; kill -INT $pid; wait $pid");
    std::string name = loop[0] == 'w' ? "while" : "do";
    EXPECT_EQ(b.r.out, "#error: " + name + ": interrupted\n") << loop;
    EXPECT_EQ(b.r.status, 2);
  }
}

// tev -c reading its commands from a terminal, driven as a person would.
struct Terminal {
  pid_t pid = -1;
  int fd = -1;
  std::string out;
  Terminal(const std::string &dir, const std::vector<std::string> &args) {
    pid = forkpty(&fd, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      std::vector<char *> argv;
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (fd >= 0) close(fd);
  }
  void type(const std::string &keys) { EXPECT_EQ(write(fd, keys.data(), keys.size()), (ssize_t)keys.size()); }
  // Reads until the text has been shown, or the time is up.
  bool waitfor(const std::string &text, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
    while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[512];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, (size_t)n);
    }
    return out.find(text) != std::string::npos;
  }
  // The exit status, or -1 when it has not ended within the time.
  int status(double seconds = 10) {
    int st = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
    while (waitpid(pid, &st, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // Waits until the program waits for a typed line (it is blocked in read,
  // which /proc tells). Output seen is not enough: a command goes on a little
  // after its last line, and a Ctrl-C then stops that command, not the program.
  bool waitreading(double seconds = 10) {
    return waituntil(seconds, [&] {
      std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
      std::string call;
      return std::getline(f, call) && call.rfind("0 ", 0) == 0;
    });
  }
  // Waits until the program has used ticks more clock ticks of CPU time (a go
  // that runs).
  bool waitcpu(long ticks, double seconds = 10) {
    const long from = cputicks();
    return waituntil(seconds, [&] { return cputicks() >= from + ticks; });
  }
  long cputicks() {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string skip;
    long utime = 0, stime = 0;
    for (int k = 3; k < 14; k++) fields >> skip;
    fields >> utime >> stime;
    return utime + stime;
  }
  template <class F>
  bool waituntil(double seconds, F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

// At a terminal Ctrl-C stops a go that never ends, as the Stop button does,
// and the next line typed runs; a Ctrl-C at the prompt ends tev with 2.
TEST(Statements, CtrlCAtATerminalStopsTheGoAndReadsOn) {
  TempDir d;
  RunResult a = asmlink(d.path(), "spin.s", " xdef _start\n_start: addi r3,r3,1\n b _start\n", "", "spin.lnk",
                        "-booke -e _start -b .text=0x1000");
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  Terminal t(d.path(), {bindir() + "/tev", "-c", "-i", "/dev/stdin", "spin.lnk"});
  ASSERT_GT(t.pid, 0);
  ASSERT_TRUE(t.waitfor("entry point")) << t.out;
  ASSERT_TRUE(t.waitreading()) << t.out;
  t.type("go\n");
  ASSERT_TRUE(t.waitcpu(10)) << t.out;
  t.type("\x03");
  ASSERT_TRUE(t.waitfor("***** stopped at 0x0000100")) << t.out;
  t.type("x $r3 > 1000\n");
  EXPECT_TRUE(t.waitfor("$r3 > 1000 = 1")) << t.out;
  // Typed lines are not shown a second time.
  EXPECT_EQ(t.out.find("go\r\ngo"), std::string::npos) << t.out;
  ASSERT_TRUE(t.waitreading()) << t.out;
  t.type("\x03");
  EXPECT_EQ(t.status(), 2) << t.out;
}

}  // namespace
