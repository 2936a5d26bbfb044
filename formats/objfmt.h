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

// Relocation stream of a section: advances, then items (see emit.h).
enum : uint8_t {
  RELOC_LONGADV = 0x40,    // advance by (byte & 0x3F) * 256 + next byte
  RELOC_ITEM = 0x80,       // item byte: 0x80 | wide reference | kind
  RELOC_WIDEREF = 0x20,    // a two-byte reference number follows
};
enum { RELOC_MAXADV = 0x3FFF };

// Relocation kinds (low five bits of the item byte).
enum : uint8_t {
  RK_BYTE = 0,             // 8 bits
  RK_HALF = 1,             // 16 bits; the 16-bit immediate field of an instruction
  RK_HIGHBYTE = 4,         // 8 bits: value >> 8 (`high`)
  RK_PAGEBYTE = 6,         // 8 bits: value >> 16 (`page`)
  RK_PAGEHALF = 7,         // 16 bits: value >> 16 (`page`)
  RK_PHIGHBYTE = 10,       // 8 bits (`phigh`)
  RK_LOWHALF = 11,         // 16 bits, low half (`plow`, `@l`)
  RK_WORD = 12,            // 32 bits
  RK_EXT = 0x0F,           // extended: a sub-kind byte and an addend follow
  RK_EXTPC = 0x1F,         // extended, relative to the instruction's address
};

// Sub-kinds of the extended kinds.
enum : uint8_t {
  RS_NONE = 0x00,
  RS_ABSBRANCH26 = 0x12,   // ba, bla (RK_EXT)
  RS_BRANCH24 = 0x13,      // b, bl (RK_EXTPC)
  RS_VLEBRANCH24 = 0x14,   // e_b, e_bl (RK_EXTPC)
  RS_HA16 = 0x15,          // lis, addis, oris with @ha
  RS_VLEHA16 = 0x16,       // e_lis with @ha
  RS_VLESPLITLO = 0x17,    // e_add2i, e_or2i with @l
  RS_VLELI20 = 0x18,       // e_li, e_la 20-bit immediate
  RS_HI16 = 0x19,          // lis with @h
  RS_VLEHI16 = 0x1A,       // e_lis with @h
  RS_VLESPLITHA = 0x1B,    // e_add2is, e_or2is with @ha
};

// Bytes a relocation item covers from its address: the stream's current
// address moves past them after the item.
inline unsigned reloc_field_size(uint8_t kind) {
  unsigned k = kind & 0x0F;
  if (k == 12 || k == 0x0F) return 4;
  return (k & 1) ? 2 : 1;
}
