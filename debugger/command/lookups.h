// Line and address lookups over the address-ordered line records, the line
// of a source file, quoted copies of target strings and one source line as
// text. The lookups by address run per executed instruction: they answer
// from an index of the line records by address, built on first use after a
// load, never by walking the list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/lookup.h"

struct FileRecord;
struct LineRecord;
struct HWND__;

// The text of the instruction at addr; the decoder's state is left as it
// was, since a hook or a per-step callback may disassemble in the middle of
// an executed instruction, whose handlers still read it.
int disassemblekept(uint32_t addr, char *text);

// The last line or function start at or before addr; a record exactly at addr
// wins over later ones at the same address.
LineRecord *findline(uint32_t addr);
// The last function entry, line or function start not beyond addr.
LineRecord *findstmt(uint32_t addr);
// The first line or function start beyond addr; with flag 0 a function end
// counts too.
LineRecord *nextline(uint32_t addr, int flag);
// The statement that starts exactly at addr, or null (also declared with the
// load sequence in commands.h; the call tracking's stmtat answers the same).
// lineatf considers only records that belong to a function.
LineRecord *lineat(uint32_t addr);
LineRecord *lineatf(uint32_t addr);
// Among the records at record's address from record on, the first of the
// kind; for a line (0x08) the last.
LineRecord *findkind(LineRecord *record, int kind);
// The function exit record at the PC of the core nearer to record's address:
// the first one from record on not beyond that PC; null when call tracking
// does not apply to that core.
LineRecord *findexit(LineRecord *record);
// The first locals table of function name in file (any file when null).
LineRecord *findtable(const char *file, const char *name);
// From from (the list head when null) the first line, function end or start
// of file that covers line: with exact, the one that starts at line and
// column.
LineRecord *findsrcline(LineRecord *from, const char *file, int line, int column, int exact);

// The record of a source line of a file, or null when the line has no code
// (or file is null); a placeholder file is searched by its name.
extern "C" LineRecord *GetLineMatch(FileRecord *file, int line);
int hascode(FileRecord *file, int line);
// The address of the code of a line of a file (by name): 0 when it has none.
extern "C" int GetLineAddress(const char *file, uint32_t line, uint32_t *addr);
// The "Address of" box with the address of the line's code, or the error
// " No code at that location".
void showlineaddr(HWND__ *window, int line, FileRecord *file);

// The C string at a target address in double quotes, at most n characters
// (tgtstr: no limit) and never more than 250, then "..."; a new heap text
// that the caller frees.
char *tgtstrn(uint32_t addr, int n);
char *tgtstr(uint32_t addr);

// A line of a source file found along the source path, tabs expanded: with
// prefix, the name, ":", the line number and " | " stand in front; a file
// that cannot be read gives the name, ":" and the number alone. The text
// stays valid until the next call.
extern "C" char *GetSrcLine(const char *file, int line, int prefix);

// The index, one entry per address that has line records: LineGroup
// (model/lookup.h).
// The entry of the highest address not above addr, or null.
const LineGroup *lookupat(uint32_t addr);
// The whole index, ascending (its size in *count), for a walk that follows
// the PC itself; valid until the line records change.
const LineGroup *linegroups(size_t *count);
// Builds the index now when the line records changed since it was built
// (a run does this before its first instruction).
void lookupsready(void);
