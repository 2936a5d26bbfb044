// stepwin_bench: counted steps and step over in the window beside the batch
// mode. A C program calls a loop of about 900,000 and of about 9 million
// instructions; "ostep" steps over each call, "istep 100000" and
// "istep 1000000" step through the loop (runs of some tens of milliseconds
// in batch and more: runs of a few milliseconds were the noise of a shared
// machine, and their verdicts flipped from one run of the bench to the
// next). Each command runs in the windowed
// debugger (in-process, headless, with the source and disassembly windows,
// the registers, locals and globals open; the time includes painting what
// is left to paint at the end) and in the batch mode (a forked copy of this
// process, without windows, before and after the window), from the same
// start, three times each; the best time of each counts. Every run is made on the processor the bench
// starts on.
//
// The window may cost at most three times the batch time plus one refresh
// of the views for each step it shows: the views show a step at most once
// a frame (40 ms), so a run of w seconds shows at most 1 + w / 0.04 steps;
// one refresh is measured as the window's time of a single "istep" beyond
// the batch's. Each figure ends in "ok" or "TOO SLOW"; the exit code is 1
// after a figure too slow or a program that could not be built.
// A benchmark, not a test: ctest does not run it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../benchkit.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "harness.h"

namespace {

const char kProgram[] =
    "int total;\n"
    "int work(int n)\n"
    "{\n"
    "\tint i;\n"
    "\tfor (i = 0; i < n; i++)\n"
    "\t\ttotal = total + i;\n"
    "\treturn total;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "\tint r;\n"
    "\tr = work(100000);\n"
    "\tr = work(1000000);\n"
    "\treturn r;\n"
    "}\n";

struct Case {
  const char *what;
  const char *setup;   // commands before the timed one
  const char *cmd;
};
// From main's first line (line 12).
const Case kCases[] = {
    {"istep (one refresh)", "", "istep"},
    {"ostep over ~900k instructions", "", "ostep"},
    {"ostep over ~9M instructions", "ostep\n", "ostep"},
    {"istep 100000", "", "istep 100000"},
    {"istep 1000000", "", "istep 1000000"},
};
const int kCount = sizeof kCases / sizeof kCases[0];
const int kRuns = 3;

void quiet(const char *, int) {}

void runlines(const char *text) {
  std::string s = text;
  for (size_t p = 0; p < s.size();) {
    size_t e = s.find('\n', p);
    docmd(s.substr(p, e - p).c_str(), 1);
    p = e + 1;
  }
}

// The best seconds of each case; pump paints what waits (the window).
void measure(double *best, const std::string &program, void (*pump)()) {
  for (int i = 0; i < kCount; i++) best[i] = 1e9;
  for (int r = 0; r < kRuns; r++)
    for (int i = 0; i < kCount; i++) {
      docmd(("load " + program).c_str(), 1);
      runlines("x /q $r1 = 0x80000\ngo main\nstep\n");
      runlines(kCases[i].setup);
      if (pump) pump();
      auto t0 = std::chrono::steady_clock::now();
      docmd(kCases[i].cmd, 1);
      if (pump) pump();
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (s < best[i]) best[i] = s;
    }
}

void pumpall() { harness::Pump(); }

// The batch mode in a forked copy: its figures come back through a pipe.
bool batchfigures(double *best, const std::string &program) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    setenv("TQ_DISPLAY", "none", 1);
    SetOutputWindow(quiet);
    outstate.textresults = 1;
    cmdstate.quietmode = 1;
    initengine();
    double b[kCount];
    measure(b, program, nullptr);
    ssize_t n = write(fds[1], b, sizeof b);
    _exit(n == (ssize_t)sizeof b ? 0 : 1);
  }
  close(fds[1]);
  ssize_t n = read(fds[0], best, sizeof(double) * kCount);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return n == (ssize_t)(sizeof(double) * kCount) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  std::string dir = benchkit::tempdir("stepwin_bench");
  if (dir.empty()) return 1;
  printf("load average %.2f\n", benchkit::loadavg());
  int at = benchkit::staysonecpu();
  if (at >= 0) printf("every run on processor %d\n", at);
  benchkit::writetext(dir + "/loop.c", kProgram);
  benchkit::writetext(dir + "/start.s", " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  std::string bin = BINDIR "/";
  if (system(("cd '" + dir + "' && '" + bin + "tqppc' +debug loop.c >/dev/null && '" + bin + "tappc' start.s && '" +
              bin + "tlppc' -o loop.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 " +
              "start.o loop.o")
                 .c_str()) != 0) {
    printf("the program could not be built\n");
    return 1;
  }
  std::string program = dir + "/loop.out";
  // The views find loop.c in the current folder.
  if (chdir(dir.c_str()) != 0) return 1;
  double batch[kCount], window[kCount];
  if (!batchfigures(batch, program)) {
    printf("the batch run failed\n");
    return 1;
  }
  setenv("TQ_SETTINGS_DIR", dir.c_str(), 1);
  setenv("TQ_DISPLAY", "none", 1);
  benchkit::writetext(dir + "/DUZUZAD.INI", "[LayOut]\nGlobals=YES\nLocals=YES\nRegisters=YES\nDisassembly=YES\n");
  harness::WhenIdle([&] {
    measure(window, program, pumpall);
    SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
  });
  std::string cmdline = "-b -v " + program;
  TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  // The batch figures again after the window's, the best of both: a busy
  // spell of the machine during one of them does not set the bound.
  double again[kCount];
  if (batchfigures(again, program))
    for (int i = 0; i < kCount; i++) batch[i] = std::min(batch[i], again[i]);

  double refresh = window[0] - batch[0];
  if (refresh < 0) refresh = 0;
  printf("%-32s %10s %10s %10s\n", "", "batch ms", "window ms", "bound ms");
  bool good = true;
  for (int i = 0; i < kCount; i++) {
    double shown = 1 + window[i] / 0.040;
    double bound = 3 * batch[i] + shown * refresh;
    bool ok = window[i] <= bound;
    printf("%-32s %10.2f %10.2f %10.2f: %s\n", kCases[i].what, batch[i] * 1e3, window[i] * 1e3, bound * 1e3,
           i == 0 ? "(the refresh)" : ok ? "ok" : "TOO SLOW");
    if (i) good &= ok;
  }
  system(("rm -rf '" + dir + "'").c_str());
  return good ? 0 : 1;
}
