// Tool support library: the option parser, command files, path lists,
// wildcards and the checked allocator that every console tool links.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// One machine word of an ArgList. Word 0 is the index of the next free slot,
// counting down from the capacity; the first entry given lies at the top index.
typedef intptr_t argword;

// Capacity of every list that an option fills.
enum { ARGLIST_CAP = 128 };

// Declares an empty list of `cap` entries.
#define ARGLIST(name, cap) argword name[(cap) + 1] = {(cap)}

inline int argcount(const argword *list, int cap) { return cap - (int)list[0]; }
// Entry number i (0 = the first given) of a list of capacity cap.
inline const char *argentry(const argword *list, int cap, int i) { return (const char *)list[cap - i]; }

// Per-tool texts that the banner and the version line use; null leaves them out.
extern const char *toolversion;
extern const char *tooldate;
// The program name of every message, at most 8 characters.
extern char progname[9];

void parseopts(int *argc, char ***argv, const char *banner, const char *operands, ...);
void putbanner(const char *text);
// The -vers line (banner, version, date, platform); ends the tool with code 1.
[[noreturn]] void putversion(const char *banner);
void setprogname(const char *path);
void optshook(void);

// Unbuffered writes to the error output, in order with every other message.
void errout(const char *text);
void errout(const char *text, size_t len);

// Ends the tool with exit code 2 on Ctrl-C, SIGTERM or SIGHUP, first removing
// the files named by intrfile (the handler only unlinks and exits). A name
// that designates anything but a regular file or nothing is not taken.
// From then on a failed operator new ends it like newblock: "no memory",
// the intrfile files removed, exit code 1.
void catchintr(void);
void intrfile(int slot, const char *path);   // slot 0..3; null path clears it

// Outputs: only a regular file (not a link, device or pipe) is ever removed.
bool plainfile(const char *path);
// True when path is absent or a regular file: this run creates or replaces it.
bool ownedoutput(const char *path);
void dropoutput(const char *path);           // removes path only when plainfile
bool isdirectory(const char *path);
// True when both names designate one existing file (one device and inode),
// however each is spelt: another path, a hard or a symbolic link.
bool samefile(const char *a, const char *b);
// An output that is the input would be destroyed before or while it is read:
// true, after "PROG: output file OUT is the input file", when out is in.
// Every tool asks before it writes anything.
bool outputisinput(const char *out, const char *in);
// Closes an output: 0 when all that was written reached it, else the error
// (errno) of the failed write, flush or close.
int closeoutput(FILE *fp);
// Outputs written whole or not at all: a regular file (or a new name) is
// written to a temporary in the same folder, named in intrfile's slot, and
// takes the name only when finishoutput finds every write done; two runs
// writing one output leave one whole result, and a failed write leaves the
// old file. A device, a pipe or a link is written through. The slot names
// the finished file until the tool clears it. Null and errno when it cannot
// be created (EACCES for an existing file the user may not write).
FILE *openoutput(const char *name, const char *mode, int slot);
// Closes: 0, or the error of the failed write, flush, close or rename (the
// temporary is removed then).
int finishoutput(FILE *fp);
// Closes and removes what was written: the old file, if any, stands.
void abandonoutput(FILE *fp);
// fopen for an input: a directory is refused (errno EISDIR).
FILE *openinput(const char *path, const char *mode);
// fopen for an input file of a tool, which must be a regular file: a
// directory is refused (errno EISDIR), a FIFO or device is never opened
// (ENODEV: it could block or never end).
FILE *opensource(const char *path, const char *mode);
// fopen for reading a file that must be a regular file of at most maxbytes:
// a FIFO or device is never opened (it could block or never end). Null
// otherwise, with errno EISDIR, ENODEV (no regular file) or EFBIG.
FILE *openregular(const char *path, const char *mode, long long maxbytes);
// ": not a regular file" after an input refused as no regular file, ": Is a
// directory" after a folder, "" after a missing file, else ": " and the
// system's reason: what follows "can't open NAME" in a tool's message.
const char *notregular(int err);
// The same as a read-only descriptor (-1 and errno when refused).
int openregularfd(const char *path, long long maxbytes);
// The reason of a failed openregular or openinput, for a message.
const char *inputerror(int err);
// Flushes standard output; on a failed write says so (prefixed by tool when
// given) and returns true. earlier: the error of a flush that failed before,
// the reason given then (the stream keeps only a flag).
bool stdoutfailed(const char *tool, int earlier = 0);

// Ends the tool with the exit code. A program that runs a tool's reader
// inside itself (a fuzz target) sets the hook, which must not return, to get
// control back instead of ending.
[[noreturn]] void toolexit(int code);
extern void (*toolexithook)(int code);

// Checked allocation: "no memory" and exit code 1 when memory runs out.
void *newblock(size_t size, void *link);
void *freeblock(void *block, void *value);
template <class T> inline T freeblock(void *block, T value) {
  freeblock(block, (void *)0);
  return value;
}

int isdirsep(int c);
const char *lastdirsep(const char *path);
char *lastdirsep(char *path);

// Base 1 is automatic (0x hex, 0 octal, else decimal). The value wraps to 32
// bits; scanoverflow tells whether the last scan did.
const char *scannum(const char *text, int *value, int base);
extern int scanoverflow;

// Command files: words of a CmdWord are its characters, a NUL and the line
// number as two bytes, high byte first.
const char *readcmdfile(const char *path, int *count, char ***vector);
inline unsigned cmdwordline(const char *word) {
  size_t n = 0;
  while (word[n]) n++;
  return ((unsigned char)word[n + 1] << 8) | (unsigned char)word[n + 2];
}

// The names a run adds to its lists (the folders of an environment
// variable, the words of a list file): the lists hold bare pointers that may
// also point into the command line, so the run keeps the blocks it made
// here and they go with it.
struct NameBlocks {
  std::vector<void *> blocks;
  NameBlocks() = default;
  NameBlocks(const NameBlocks &) = delete;
  NameBlocks &operator=(const NameBlocks &) = delete;
  ~NameBlocks() {
    for (void *b : blocks) free(b);
  }
};

argword *addlistfile(argword *list, int *cap, const char *path, NameBlocks &keep);
argword *growlist(argword *list, int *cap);
argword *buildpathlist(argword *list, int *cap, NameBlocks &keep);
void addenvpaths(argword *list, const char *name, NameBlocks &keep);

void expandwild(int *argc, char ***argv);
[[noreturn]] void toomanyfiles(void);

const char *fullpath(const char *name);

// The driver runs the later steps on its temporary files (".tq1", ".tq2")
// and names the user's source in TQSOURCE: for such an input, the name that
// messages show in its place; null for any other input.
const char *shownsource(const char *input);

// The one clock of every date and time a tool writes: SOURCE_DATE_EPOCH
// (seconds since 1970) pins it so that outputs can be compared.
#include <ctime>
time_t toolclock(void);
