// The program loader: reads a program file into target memory and builds the
// loader's half of the program model (sections, engine symbols, line
// records). The format goes by the file's first byte: ':' Intel hex, 'S'
// S-records, 0xCC or 0xCD the object format, anything else a raw image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/progfile.h"

struct LineRecord;

struct LocalSym {
  LocalSym *next;
  uint32_t value;
  uint8_t section;
  char name[];
};

// fileformat values besides the text formats' first characters.
enum : uint8_t { FMT_NONE = 0, FMT_TEXT = 2, FMT_OBJECT = '4', FMT_RAW = 'A' };

struct LoadState {
  uint8_t fileformat;
  char *execname;
  int fd;                  // the object file, open after an object load; -1
  uint32_t debugbase;      // file offset of the ".debug" data
  uint32_t debugsize;      // and its size: reads beyond it are malformed input
  int nsections;           // of the object being loaded
  uint32_t *secdelta;      // per section: first address - second address
  char **secnames;         // per section: length byte and name
  LocalSym *localsyms;     // symbols with flags 0, newest first
  int symbolsonly;
  volatile int cancel;     // set when the user cancels the load
};
extern LoadState loadstate;

// The load progress dialog's seam: each hook may be null. The dialog sets
// loadstate.cancel when the user cancels.
enum { LP_FILE = 1, LP_FUNCTION = 2, LP_SECTION = 3 };
struct LoadSeam {
  void (*open)(const char *title, uint32_t total);
  void (*step)(uint32_t n);
  void (*field)(int which, const char *text);
};
extern LoadSeam loadseam;
void loadopen(const char *title, uint32_t total);
void loadstep(uint32_t n);
void loadfield(int which, const char *text);

int loadprog(const char *name, int raw, int symbolsonly);
int objload(int fd, int symbolsonly);
int readsyms(int fd, uint32_t bytes);
int readdbgrecs(int fd, uint32_t count, uint32_t bytes, uint32_t offset);
int readmodules(int fd);
void applymodules(void);
void mergestarts(void);
void freeprog(void);
// A file to read that must be a regular file: a descriptor open read-only,
// or -1 with errno ENODEV for a FIFO or a device (they could block or never
// end), EISDIR for a folder.
int openregularfd(const char *path);
// A zeroed line record with room for a text of textlen characters and its
// zero. The records of linelist, optlist and strlist live in blocks of the
// loaded program and are freed all at once by droplines (freeprog and
// freedebug call it), never one by one.
LineRecord *newlinerecord(size_t textlen);
void droplines(void);
