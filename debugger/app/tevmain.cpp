// tev's entry: with -c the batch mode (no window, the command window's
// output on standard output and message boxes on standard error), otherwise
// the windowed debugger.
#include <malloc.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <semaphore.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/montext.h"
#include "command/runloop.h"
#include "command/runstate.h"
#include "command/script.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "model/hooks.h"
#include "model/loader.h"
#include "model/monitors.h"
#include "model/target.h"
#include "support.h"
#include "views/monwin.h"
#include "views/viewsvc.h"
#include "winconsole.h"

// The command window's text goes out a whole line at a time: standard
// output is line-buffered (startbatchoutput), so a line printed in pieces
// (indent, name, value, line end) is one write. What a line not yet ended
// holds goes out at FlushOutput and at the end.
// The stream keeps only a flag once a write fails: the reason (a file size
// limit, a full disk) is kept here for the message at the end.
static int stdouterror;

// The first write that fails sets the stream's flag, and fwrite may still
// count the text as taken: the flag is looked at, right after the write
// whose errno says why.
static void noteerror(bool failed) {
  if ((failed || ferror(stdout)) && !stdouterror) stdouterror = errno ? errno : EIO;
}

static void tostdout(const char *text, int length) {
  errno = 0;
  noteerror(fwrite(text, 1, length, stdout) != (size_t)length);
}

static void flushstdout(void) {
  errno = 0;
  noteerror(fflush(stdout) != 0);
}

static void startbatchoutput(void) {
  // Large enough that a long line (a dump, a listing) is still one write.
  static char buffer[1 << 16];
  setvbuf(stdout, buffer, _IOLBF, sizeof buffer);
  SetOutputWindow(tostdout);
  SetOutputFlush(flushstdout);
}

// The first Ctrl-C, SIGTERM or SIGHUP stops the target as the Stop button
// does, cancels a load and ends the run before the next line, so that the
// output files are flushed and closed; a second one ends at once. A Ctrl-C
// while a command typed at a terminal runs only stops that command.
static void oninterrupt(int sig) {
  if (!AskStopBySignal(sig == SIGINT, false)) _exit(2);
}

// A closed output pipe ends the run at once (the memory image has no name
// to leave behind).
static void onterminate(int) { _exit(2); }

static void shutdown(void) {
  closeoutfile();
  setrecordfile("");
  closechannels();
  exitengine();
  memfileclose();
  flushstdout();
}

// A fatal end of a batch run is never a success.
static void batchfatal(int code) {
  shutdown();
  exit(code ? code : 1);
}

// The monitors have no window here: after a command that ran the target
// or changed what a monitor shows, each monitor's line is printed, as the
// Monitors window would show it. A command that only added monitors (or
// changed their format) prints their lines alone: the others show what they
// showed, and are not even evaluated again.
static void printmonitors(void) {
  // What was printed last, by monitor number: the line, and the expression
  // and format it was printed for.
  struct Shown {
    std::string line, expr;
    char format;
    bool operator==(const Shown &) const = default;
  };
  static std::map<int32_t, Shown> shown;
  static uint32_t cycles;
  uint32_t c = cyclecount(0, 0);
  bool ran = c != cycles;
  cycles = c;
  auto showing = [](MonitorEntry *m) { return Shown{MonitorLine(m), m->expr ? m->expr : "", m->format}; };
  if (cmdstate.monitorsonly && !ran) {
    for (MonitorEntry *m : cmdstate.monitorsadded) {
      auto at = shown.find(m->number);
      if (at != shown.end() && at->second.expr == (m->expr ? m->expr : "") && at->second.format == m->format) continue;
      Shown s = showing(m);
      putmsg(s.line.c_str(), "\n", nullptr);
      shown[m->number] = std::move(s);
    }
    cmdstate.monitorsadded.clear();
    return;
  }
  std::map<int32_t, Shown> now;
  for (MonitorEntry *m = monstate.list; m; m = m->next) now.emplace_hint(now.end(), m->number, showing(m));
  if (now == shown && !(ran && !now.empty())) return;
  shown.swap(now);
  for (const auto &[number, s] : shown) putmsg(s.line.c_str(), "\n", nullptr);
}

static std::string joinwords(char **words, int count) {
  std::string s;
  for (int i = 0; i < count; i++) {
    if (i) s += ' ';
    s += words[i];
  }
  return s;
}

// Ctrl-C in the windowed debugger: the Stop button while the target runs,
// else File > Exit; SIGTERM and SIGHUP stop the target and then exit. The
// handler only wakes a thread that posts the command, since no window
// function may run inside a signal handler.
static sem_t interruptsem;

static void onwindowinterrupt(int sig) {
  if (!AskStopBySignal(sig == SIGINT, true)) _exit(2);
  sem_post(&interruptsem);
}

static void interruptwatcher(void) {
  for (;;) {
    // Woken by the handler, and now and then besides: the flag is what
    // counts, and the message loop acts on it.
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 100 * 1000 * 1000;
    if (until.tv_nsec >= 1000000000) until.tv_sec++, until.tv_nsec -= 1000000000;
    sem_timedwait(&interruptsem, &until);
    // Only a Ctrl-C during the shutdown ends the debugger at once.
    if (!stopreq.interrupted || InterruptStopsRun()) continue;
    // A Ctrl-C outside a run (start-up included) ends the debugger: the
    // message loop sees the flag once it wakes.
    if (HWND main = guiwnds.mainwnd) PostMessage(main, WM_NULL, 0, 0);
  }
}

static const char usagetext[] =
    "Ferrow Software Tev for PPC SIMULATION\n"
    "usage: tev [options] [PROGRAM]        the debugger in a window\n"
    "       tev -c [options] [PROGRAM]     batch mode: no window, the output on standard output\n"
    "    -c          batch mode: message boxes print on standard error and take their default\n"
    "    -b          no splash window\n"
    "    -m          no splash window; the main window starts minimised\n"
    "    -v          quiet: command files run without echo\n"
    "    -i FILE     run this command file after start-up\n"
    "    -p PATH     source path, folders separated by '|'\n"
    "    -s FILE     read this session file at start-up\n"
    "    -r          run the command \"remote\"\n"
    "    -help       this text\n"
    "PROGRAM is loaded with \"load\"; a quoted argument may hold blanks.\n"
    "environment:\n"
    "    DISPLAY, WAYLAND_DISPLAY   the desktop that shows the window\n"
    "    TQ_DISPLAY=none            run the window headless, on a desktop or without one\n"
    "    TQ_SCRIPT=FILE             answers for the dialogs and actions (runs headless)\n"
    "    TQ_SNAPSHOT=DIR            write the screen into DIR when the main window closes\n"
    "    TQ_SETTINGS_DIR=DIR        the folder of DUZUZAD.INI and the other settings\n";

// Asked among the options, -help prints the usage and ends as the tool
// chain's -help does, before any window or engine exists.
static bool askshelp(int argc, char **argv) {
  for (int i = 1; i < argc && argv[i][0] == '-' && strcmp(argv[i], "--") != 0; i++) {
    if (!strcmp(argv[i], "-help") || !strcmp(argv[i], "--help")) return true;
    if (argv[i][1] && !argv[i][2] && strchr("ips", argv[i][1])) i++;   // the option's argument
  }
  return false;
}

static bool isset(const char *name) {
  const char *v = getenv(name);
  return v && *v;
}

// The window needs a desktop, unless a headless run was asked for; without
// either nobody could see or answer it.
static bool nodisplay(void) {
  const char *mode = getenv("TQ_DISPLAY");
  if ((mode && !strcmp(mode, "none")) || isset("TQ_SCRIPT") || isset("TQ_SNAPSHOT")) return false;
  return !isset("DISPLAY") && !isset("WAYLAND_DISPLAY");
}

static int windowed(int argc, char **argv) {
  if (nodisplay()) {
    fputs("tev: no display found: set DISPLAY to show the window, or run tev -c for batch mode "
          "(TQ_DISPLAY=none runs the window headless)\n",
          stderr);
    return 1;
  }
  sem_init(&interruptsem, 0, 0);
  std::thread(interruptwatcher).detach();
  struct sigaction sa = {};
  sa.sa_handler = onwindowinterrupt;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  std::string line = JoinCommandLine(argc, argv);
  int code = TevWinMain(line.c_str(), SW_SHOWNORMAL);
  // Ended by a signal: not a success, as in the batch mode.
  return stopreq.terminating ? 2 : code;
}

int main(int argc, char **argv) {
  OpenStdFiles();
  // A file size limit makes a write fail (EFBIG), reported as any failed
  // write, instead of ending the debugger with its files cut short; the
  // memory image then stays in process memory.
  signal(SIGXFSZ, SIG_IGN);
  if (askshelp(argc, argv)) {
    fputs(usagetext, stderr);
    return 1;
  }
  bool batch = false;
  for (int i = 1; i < argc && argv[i][0] == '-' && strcmp(argv[i], "--") != 0; i++)
    if (strcmp(argv[i], "-c") == 0) batch = true;
  if (!batch) return windowed(argc, argv);

  // A large program's model is built of many blocks and a few large tables
  // that grow: blocks given back stay with the process for the next ones
  // instead of fresh pages being mapped for them.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  // The batch mode shows no window, even on a display: its message boxes
  // print and take their default answer.
  setenv("TQ_DISPLAY", "none", 1);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  startbatchoutput();
  SetExitHook(batchfatal);
  // No aggregate window exists here: structures and arrays print inline.
  SetTextResults(1);
  cmdstate.commanddone = printmonitors;
  initengine();
  struct sigaction sa = {};
  sa.sa_handler = oninterrupt;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = onterminate;
  sigaction(SIGPIPE, &sa, nullptr);

  if (char *cwd = getcwd(nullptr, 0)) {
    pathcfg.srcpath = cwd;
  }

  // Options, then the program words.
  const char *startfile = nullptr;
  int i = 1;
  bool badopt = false;
  for (; i < argc && argv[i][0] == '-'; i++) {
    const char *opt = argv[i];
    // The end of the options: a program whose name begins with '-' follows.
    if (strcmp(opt, "--") == 0) {
      i++;
      break;
    }
    char letter = strlen(opt) == 2 ? opt[1] : 0;
    bool needsarg = letter == 'i' || letter == 'p' || letter == 's';
    if (!strchr("cvbmrips", letter ? letter : '?') || (needsarg && i + 1 >= argc)) {
      std::string rest = joinwords(argv + i, argc - i);
      puterr("Illegal Option: ", rest.c_str(), nullptr);
      badopt = true;
      break;
    }
    switch (letter) {
      case 'v': cmdstate.quietmode = 1; break;
      case 'i': startfile = argv[++i]; break;
      case 'p': SetSourcePath(argv[i + 1], (int)strlen(argv[i + 1])); i++; break;
      case 'r': docmd("remote", 1); break;
      case 's': {
        std::string line = std::string("session /l ") + argv[++i];
        docmd(line.c_str(), 1);
        break;
      }
      default: break;   // -c selects this mode; -b and -m concern the splash
    }
  }
  if (!badopt && i < argc && !stopreq.interrupted && !cmdstate.quitting) {
    std::string line = "load " + joinwords(argv + i, argc - i);
    docmd(line.c_str(), 1);
  }
  // A program that did not load would leave the command file running on
  // nothing, from address 0.
  if (!badopt && startfile && !stopreq.interrupted && !cmdstate.quitting) {
    if (cmdstate.loadfailed) puterr("no program loaded: ", startfile, " is not run\n", nullptr);
    else docmdfile(startfile);
  }
  // Without -i, commands piped or redirected in are read; a terminal is
  // read only when asked (-i /dev/stdin).
  // After a failed load the load's own error says what went wrong.
  if (!badopt && !startfile && !isatty(STDIN_FILENO) && !stopreq.interrupted && !cmdstate.quitting &&
      !cmdstate.loadfailed)
    docmdstdin();

  // A go of "start" still running keeps the program until it stops.
  WaitRunThread();
  shutdown();
  if (stopreq.interrupted) return 2;
  if (stdoutfailed("tev", stdouterror)) return 1;
  return cmdstate.errors || badopt ? 1 : 0;
}
