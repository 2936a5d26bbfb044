// Memory dumps to text files: the code dump (address, instruction bytes,
// disassembly), the data dump (address, values in a window's unit and
// format, ASCII) and S-record files, each asked for with the save dialog
// extended by From and To fields, whose hook is the exported MemHookProc.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "winapi.h"

// The From and To of a dump, both inclusive; the hook writes what the user
// confirms into it.
struct DumpRange {
  uint32_t from, to;
};
extern DumpRange dumprange;

enum { DUMP_CODE, DUMP_DATA, DUMP_SREC };
// Sets dumprange and runs the save dialog of that kind (filter, title and
// template); 1 with the file name after OK, 0 on cancel.
int AskDumpFile(int kind, uint32_t from, uint32_t to, std::string *file);
// Opens the file, writes it with the writer under the wait cursor and closes
// it; an unwritable file (or a write that fails) is reported with "Can't
// write " and its name, and leaves no file behind.
void WriteDumpFile(const std::string &file, const std::function<bool(FILE *)> &writer);
// The code dump lines from from to to inclusive; never past the top of the
// address space. False when a write failed.
bool WriteCodeDump(FILE *f, uint32_t from, uint32_t to);
bool WriteDataDump(FILE *f, uint32_t from, uint32_t to, int unit, int format, int bpl, int ascii);
bool WriteSRecords(FILE *f, uint32_t from, uint32_t to);
// n upper-case hex digits of the lowest n/2 bytes of value (n = 2, 4, 6 or
// 8), no terminator; answers n.
int HexDigits(char *buffer, int n, uint32_t value);

void DumpCodeMemory(HWND pane);
void DumpDataMemory(HWND pane);
void WriteSRecordFile(HWND pane);
// The templates TEVMEM_CDUMP and TEVMEM_DDUMP.
void RegisterDumpDialogs(HINSTANCE inst);
