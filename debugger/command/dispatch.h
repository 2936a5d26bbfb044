// The command dispatcher: every request of the debugger becomes a command
// line that runs through docmd.
#pragma once
#include <cstdint>

// A handler takes the argument text (after the keyword, blanks skipped) and
// the verbose flag of docmd, and answers the cursor after the text it used,
// or nullstr when it used the whole line.
typedef const char *(*CommandHandler)(const char *args, int verbose);

enum {
  CMD_NOREFRESH = 0x4,   // never refreshes the views
  CMD_NEEDSRC = 0x10,    // needs a program with line records
  CMD_NEEDFRAME = 0x20,  // needs a current call frame
  CMD_INTERNAL = 0x100,  // exists only in internals mode
};

struct CommandEntry {
  const char *keyword;
  uint16_t length;
  uint16_t flags;
  CommandHandler handler;   // null: the command is not built yet
};

extern "C" const char *docmd(const char *line, int verbose);
const char *runcmd(const char *line, int verbose);
// Whether a command runs on this thread: what its pump dispatches comes in
// the middle of it.
bool CommandUnderWay(void);
const CommandEntry *findcmd(const char *word);
// Whether the command at line stays inside the debugger and the target, as
// every command that a document (a session file) brings must: no shell, no
// file read, written, removed or opened, no program loaded, no command file
// or session run, no user procedure or extension command, and a monitor
// without an assignment.
bool confinedcommand(const char *line);
void doblock(const char *text, int verbose);
// Records a line once and runs every statement on it (a command file's line).
void docmdline(const char *line, int verbose);

// The statement executor between docmd and runcmd: runs the statement at
// text and answers the text after it (after its ';'), or null when the line
// is used up.
const char *runstmt(const char *text, int verbose);
// A user procedure named by the line's first word: runs it, sets *rest and
// answers 1; else answers 0.
int callproc(const char *line, int verbose, const char **rest);

// Blanks of the command language: characters up to ' ' and DEL.
inline bool isblankch(char c) { return (unsigned char)c <= ' ' || c == 0x7f; }
const char *skipblanks(const char *p);
// Options begin with '/', and so does an absolute file name here: a word at p
// that holds a second '/' or names an existing file is a file name.
bool filenameword(const char *p);
