// Reading program files into target memory, apart from the program model:
// the object file's buffered reader and its records decoded, section data
// stored a block at a time, raw images, and the lines of S-records and Intel
// hex. The loader (loader.h) builds the program model around these; progload
// reads a program file for a run alone, placed as the loader places it.
// Failures are reported through the target host (targethost.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct ModuleTable;

// Reads through a 512-byte buffer in front of the handle; handle -1 empties
// it. Answers the bytes delivered.
int objread(int fd, void *buf, int n);
int objseek(int fd, uint32_t offset);
// n bytes of the file into target memory from addr: 1 when all were read.
int loadbytes(int fd, uint32_t addr, uint32_t n);
// Asked between pieces of a file's data: true ends the load early (the
// loader's cancel, set by Ctrl-C or the progress dialog).
extern bool (*progstopped)(void);
// The whole file into target memory from address 0: the bytes loaded.
uint32_t rawload(int fd);

// One line of a text file without its line end ('\r' before '\n' dropped);
// false at the end of the file.
bool readtextline(FILE *f, std::string &line);

// One line of S-records or Intel hex, its data bytes written with putbyte:
// 1 to go on, 0 when the file ends here, -1 for a line of no known form.
// An entry address (S7 to S9, Intel start and end records) goes to entry,
// with the line's first character, as the line is read.
struct TextRecords {
  uint32_t base;   // Intel hex: the extended address
  bool entry;      // a start record was read
};
int textline(const std::string &line, TextRecords *rd, void (*entry)(uint32_t addr, int first));

// The object file's header words and its section count.
struct ObjHeader {
  uint32_t symoff, symsize, dbgcount, dbgoff, dbgsize;
  int nsections;
};
// Reads the header from the start of the file; reports a short read.
bool readobjheader(int fd, ObjHeader *h);

// The module table (see readmodules of the loader) into table, whose old
// records are freed; leaves the file after the header. 0 after a report.
int readmoduletable(int fd, ModuleTable *table);
// False, with a report, when a module names a section the file lacks.
bool modulesfit(const ModuleTable *table, int nsections);

// A section descriptor: the name's raw 14 bytes cut at its length.
struct ObjSection {
  uint8_t attr, len, flags;   // flags: the name-length byte
  char name[16];
  uint32_t dataoff, size, first, second;
  uint32_t relsize;           // relocation bytes: nonzero only before linking
};
// Reads descriptor i (0-based); without a module table a name-length byte
// with bit 7 set makes both addresses the first. False after a report.
bool readobjsection(int fd, int i, bool nomodules, ObjSection *s);
// Loads the section's data at its first address; false after a report.
bool loadobjsection(int fd, const ObjSection &s);

// A symbol record; placed is the value moved by its section's delta
// (deltas[section - 1], none for section 0) when its flags are nonzero.
struct ObjSymbol {
  uint32_t value, placed;
  uint8_t flags, section, len;
  char name[256];
};
// Reads the next symbol record; false after a report.
bool readobjsymbol(int fd, const uint32_t *deltas, int nsections, ObjSymbol *s);

// Where a run of a program file starts: the address of its ".text" (0
// when it defines none) and the VLE boundary of its "__vle__" (0 when
// absent, all code VLE).
struct ProgStart {
  uint32_t pc, vlebound;
};
// Loads an S-record, Intel hex or object file (by its first byte) into
// target memory as the debugger's loader would, without the program model.
// False for a file of another format or one that does not load (reported):
// memory may then hold part of it.
bool progload(const char *name, ProgStart *start);
