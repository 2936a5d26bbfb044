// The object file format that the assembler writes and the debugger's loader
// reads after linking. Every multi-byte number in the header, descriptors,
// symbol records and debug records is big-endian; files are read and written
// field by field, never by overlaying these records on file bytes.
#pragma once
#include <cstdint>

enum : uint8_t {
  OBJ_MAGIC = 0xCC,        // the debugger also accepts 0xCD
  OBJ_PROCESSOR = 3,
  OBJ_VARIANT = 8,
};

enum {
  OBJ_HEADER_SIZE = 28,
  OBJ_SECTION_SIZE = 40,
  OBJ_SECTNAME_MAX = 14,
  OBJ_SYMBOL_FIXED = 7,    // value, flags, section, name length
  OBJ_DEBUG_FIXED = 7,     // address, kind, section, text length
};

// Section attribute byte.
enum : uint8_t {
  SA_BSS = 0x01, SA_HILO = 0x02, SA_EVEN = 0x04, SA_ZPAGE = 0x08,
  SA_ABS = 0x10, SA_BIT = 0x20, SA_LONG = 0x40, SA_CODE = 0x80,
};

// Symbol flags.
enum : uint8_t {
  SYM_DEFINED = 0x01, SYM_REFERENCED = 0x02, SYM_PUBLIC = 0x04, SYM_SHORT = 0x08,
  SYM_ABSOLUTE = 0x10, SYM_BIT = 0x20, SYM_LONG = 0x40, SYM_CODE = 0x80,
};

// Kind byte of a debug record, one per debug directive.
enum : uint8_t {
  DK_CALL = 0x00, DK_ENTRY = 0x01, DK_TABLE = 0x02, DK_QUIT = 0x04, DK_LINE = 0x08,
  DK_ENDFN = 0x10, DK_START = 0x20, DK_FILE = 0x40, DK_STRING = 0x41, DK_OPT = 0x80,
};
