// The command language's state and its three output routines: errors, plain
// text and formatted text, all through the output sink.
#pragma once
#include <cstdio>
#include <vector>

#include "model/sink.h"

struct MonitorEntry;

struct CmdState {
  int incmdfile;       // depth of running command files: errors become "#error: " lines
  int inaction;        // an event's action block runs: its lines are not recorded
  int quietmode;       // option -v: no echo of command files, no summaries
  int norefresh;       // the current command asked for no refresh, or failed
  short cmdcount;      // commands that finished without norefresh
  int quitting;        // set by quit
  int internalsmode;   // internals-mode rows of the keyword table are visible
  int purgeinternal;   // internal events go after each command (cleared in action blocks)
  int redirout;        // output redirection is on
  FILE *redirfile;
  FILE *recordfile;
  int errors;          // errors reported so far (a batch run ends with 1 after any)
  void (*commanddone)(void);   // called after each command outside a run (the batch mode's monitors)
  int confined;        // commands a document brought run: only confined ones (confinedcommand)
  int loadfailed;      // the last load failed: the command files running end
  // The command under way did nothing but add monitors or change their
  // format (a monit that assigns nothing), and those monitors: what the
  // others show cannot have changed. Cleared as each command starts.
  int monitorsonly;
  std::vector<MonitorEntry *> monitorsadded;
};
extern CmdState cmdstate;

// Commands brought by a document run confined while one of these lives.
struct ConfinedScope {
  int n;
  explicit ConfinedScope(int on) : n(on ? 1 : 0) { cmdstate.confined += n; }
  ~ConfinedScope() { cmdstate.confined -= n; }
  ConfinedScope(const ConfinedScope &) = delete;
  ConfinedScope &operator=(const ConfinedScope &) = delete;
};

// The always-empty text that a handler answers when it used the whole line.
extern const char nullstr[];

// puterr, putmsg and putfmt are the program model's (model/sink.h): this
// layer installs what they do. puterr's texts land here.
void puterrtexts(const char *const *texts);
// A counted text into the sink unchanged.
void puttext(const char *text, int length);
// The error of a text that should name a place (a run target, a breakpoint's
// location): a plain name that names nothing is said to be unknown as every
// kind of place, not only as a variable; other errors give their own text.
// After the error, tail (may be null) tells what the command takes.
void putplaceerror(int error, const char *text, const char *tail);

// Command files, output redirection and the record file.
int docmdfile(const char *name);
// The commands of standard input, as a command file's.
int docmdstdin(void);
int setoutfile(const char *name, int append);
void putoutfile(const char *text, int length);
void closeoutfile(void);
void setrecordfile(const char *name);
// Writes a command line and its line end to the record file.
void recordline(const char *line);
// A write or close of an output file failed: an error that names the file
// (the loss is never silent, and a batch run ends with 1).
void writefailed(const char *name, int err);
// Back to the state at start-up (files closed, modes off); for tests and the
// end of a run.
void resetcmdstate(void);
