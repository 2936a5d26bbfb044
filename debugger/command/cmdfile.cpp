// Command files, output redirection and the record file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/output.h"
#include "command/runstate.h"
#include "model/hooks.h"
#include "model/loader.h"
#include "model/monitors.h"
#include "model/target.h"
#include "support.h"
#include "samefile.h"

// Deep enough for any real nesting; a file that inputs itself stops here
// instead of exhausting the stack.
enum { MAXCMDDEPTH = 32 };

// Far more than any command file a person writes.
static const long long MAXCMDFILE = 64LL << 20;

// A command file is a regular file of bounded size: a FIFO or a device could
// block or never end. The standard input is the user's own stream.
static FILE *openinputfile(const char *name) {
  if (strcmp(name, "/dev/stdin") == 0) return openinput(name, "r");
  return openregular(name, "r", MAXCMDFILE);
}

// Opens a command file as named, else from each directory of the source path.
// errno tells why the file as named could not be opened.
static FILE *opencmdfile(const char *name) {
  FILE *f = openinputfile(name);
  if (f) return f;
  int err = errno;
  char *path = CopySourcePath();
  if (!path) {
    errno = err;
    return nullptr;
  }
  for (char *dir = path; *dir && !f;) {
    char *bar = strchr(dir, '|');
    if (bar) *bar = 0;
    if (*dir) {
      std::string full = dir;
      char last = full.back();
      if (last != '\\' && last != '/') full += '/';
      full += name;
      f = openinputfile(full.c_str());
    }
    if (!bar) break;
    dir = bar + 1;
  }
  free(path);
  if (!f) errno = err;
  return f;
}

static int runcmdlines(FILE *f, const char *name);

// The command files being run, outermost first (standard input among them):
// an output or record file must not replace one of them while it is read.
static std::vector<FILE *> runningfiles;

int docmdfile(const char *name) {
  if (cmdstate.incmdfile >= MAXCMDDEPTH) {
    puterr("input: too deeply nested\n", nullptr);
    return 0;
  }
  FILE *f = opencmdfile(name);
  if (!f) {
    puterr("can't open command file ", name, ": ", inputerror(errno), "\n", nullptr);
    return 0;
  }
  runcmdlines(f, name);
  fclose(f);
  return 1;
}

int docmdstdin(void) { return runcmdlines(stdin, "standard input"); }

// The lines of an open command file, run as docmdfile runs them.
static int runcmdlines(FILE *f, const char *name) {
  if (!cmdstate.incmdfile) cmdstate.loadfailed = 0;
  cmdstate.incmdfile++;
  runningfiles.push_back(f);
  int closewanted = 0;
  char *line = nullptr;
  size_t cap = 0;
  ssize_t len;
  // Typed at a terminal in the batch mode (no main window): see termcommand.
  bool terminal = !uinotify.mainwindow() && isatty(fileno(f));
  // Lines are read whole whatever their length: a cut line would run as
  // two commands.
  // What the last line printed of a line not yet ended is seen before the
  // next line is read (at a terminal, the prompt).
  while (!cmdstate.quitting && !stopreq.interrupted && !cmdstate.loadfailed && (FlushOutput(), len = getline(&line, &cap, f)) > 0) {
    // A terminal shows what was typed already.
    if (!cmdstate.quietmode && !terminal) {
      WriteOutput(line, (int)len);
      if (line[len - 1] != '\n') WriteOutput("\n", 1);
    }
    if (len && line[len - 1] == '\n') line[--len] = 0;
    if (len && line[len - 1] == '\r') line[--len] = 0;
    uint32_t cycles = cyclecount(0, 0);
    if (terminal) stopreq.termcommand = 1;
    // A NUL would end the line early and run what stands before it.
    if (strlen(line) < (size_t)len) puterr("NUL character in line: ", line, "\n", nullptr);
    else docmdline(line, 1);
    if (terminal) {
      stopreq.termcommand = 0;
      if (stopreq.termstopped.exchange(0) && cyclecount(0, 0) != cycles) {
        char text[48];
        snprintf(text, sizeof text, "***** stopped at 0x%08x\n", (unsigned)getpc());
        putmsg(text, nullptr);
      }
    }
    closewanted |= uinotify.commandfilepump();
    // Ctrl-C at the terminal also ends the command file its line started.
    if (!terminal && stopreq.termstopped) break;
  }
  free(line);
  runningfiles.pop_back();
  if (cmdstate.incmdfile == 1 && cmdstate.loadfailed) puterr("no program loaded: the rest of ", name, " is not run\n", nullptr);
  cmdstate.incmdfile--;
  if (!cmdstate.incmdfile) monflush();
  if (closewanted) uinotify.quit();
  return 1;
}

// The names of the redirection and record files, for the messages.
static std::string redirname, recordname;

void writefailed(const char *name, int err) {
  puterr("Can't write ", name, ": ", strerror(err ? err : EIO), "\n", nullptr);
}

// An output file as fopen makes it, except that a FIFO nobody reads is
// refused (ENXIO) at once instead of blocking the open for ever.
static FILE *openoutput(const char *name, bool append) {
  int fd = open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
  if (fd < 0) return nullptr;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE *f = fdopen(fd, append ? "a" : "w");
  if (!f) close(fd);
  return f;
}

// Why name may not be written: it is one of the debugger's inputs (however
// named: another spelling, a link), which writing would destroy while it is
// read or after it was loaded. Null when it may.
static const char *inputof(const char *name) {
  for (FILE *f : runningfiles)
    if (isopenfile(name, fileno(f))) return "it is the command file being run";
  if (loadstate.execname && samefile(name, loadstate.execname)) return "it is the loaded program";
  return nullptr;
}

int setoutfile(const char *name, int append) {
  closeoutfile();
  while (*name && isblankch(*name)) name++;
  if (!*name) return 1;
  const char *why = inputof(name);
  FILE *f = why ? nullptr : openoutput(name, append);
  if (!f) {
    puterr("Can't Open ", name, " for output redirection: ", why ? why : strerror(errno), "\n", nullptr);
    return 0;
  }
  redirname = name;
  cmdstate.redirfile = f;
  cmdstate.redirout = 1;
  return 1;
}

// A write that fails ends the redirection before the error is reported,
// so that the report itself goes to the window alone.
void putoutfile(const char *text, int length) {
  FILE *f = cmdstate.redirfile;
  if (!f || fwrite(text, 1, (size_t)length, f) == (size_t)length) return;
  int err = errno;
  cmdstate.redirfile = nullptr;
  cmdstate.redirout = 0;
  fclose(f);
  writefailed(redirname.c_str(), err);
}

void closeoutfile(void) {
  FILE *f = cmdstate.redirfile;
  cmdstate.redirfile = nullptr;
  cmdstate.redirout = 0;
  if (f && fclose(f) != 0) writefailed(redirname.c_str(), errno);
}

void recordline(const char *line) {
  FILE *f = cmdstate.recordfile;
  if (!f || (fputs(line, f) >= 0 && fputc('\n', f) != EOF && fflush(f) == 0)) return;
  int err = errno;
  cmdstate.recordfile = nullptr;
  fclose(f);
  writefailed(recordname.c_str(), err);
}

void setrecordfile(const char *name) {
  if (!*name) {
    FILE *f = cmdstate.recordfile;
    cmdstate.recordfile = nullptr;
    if (f && fclose(f) != 0) writefailed(recordname.c_str(), errno);
    return;
  }
  if (cmdstate.recordfile) {
    puterr(GetErrorText(MSG_LOG_FILE_ALREADY_OPENED), "\n", nullptr);
    return;
  }
  const char *why = inputof(name);
  if (why) {
    puterr(GetErrorText(MSG_CANNOT_CREATE_FILE), " ", name, ": ", why, "\n", nullptr);
    return;
  }
  recordname = name;
  cmdstate.recordfile = openoutput(name, false);
  if (!cmdstate.recordfile) puterr(GetErrorText(MSG_CANNOT_CREATE_FILE), " ", name, ": ", strerror(errno), "\n", nullptr);
}

void resetcmdstate(void) {
  closeoutfile();
  setrecordfile("");
  cmdstate = CmdState{};
  cmdstate.purgeinternal = 1;
}
