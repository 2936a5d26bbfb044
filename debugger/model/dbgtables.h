// The debug tables: the contents of the ".debug" section that the tool chain
// writes and the debugger reads after linking. Pointers are offsets from the
// start of the section's data (0 is null); words are big-endian, except
// type words, whose bytes are stored base-code byte first.
#pragma once
#include <cstdint>

// The byte after a file name's terminating zero.
enum : uint8_t {
  DT_KIND_ASM0 = 0x8A,     // assembler source, core 0
  DT_KIND_ASM1 = 0x8B,     // assembler source, core 1
  DT_KIND_C0 = 0x8C,       // C source, core 0
  DT_KIND_C1 = 0x8D,       // C source, core 1
};

// Storage classes: the byte after a variable name's terminating zero.
enum : uint8_t {
  DT_CLASS_STATIC = 1, DT_CLASS_AUTO = 3, DT_CLASS_EXTERN = 6, DT_CLASS_ABSOLUTE = 8,
  DT_CLASS_LABEL = 18, DT_CLASS_PUBLIC_LABEL = 19,
};

// Type words as the assembler emits them (a big-endian word whose bytes are
// read base-code byte first): label, unsigned char, unsigned short,
// unsigned long, and an array of unsigned char whose dimension word follows
// the name's class byte.
enum : uint32_t {
  DT_TYPE_LABEL = 0x58000000, DT_TYPE_UCHAR = 0x0A000000, DT_TYPE_USHORT = 0x11000000,
  DT_TYPE_ULONG = 0x21000000, DT_TYPE_UCHAR_ARRAY = 0x0A0000C0,
};

enum {
  DT_FILETABLE_WORDS = 2,  // name pointer, first function entry
  DT_FUNCENTRY_WORDS = 7,  // next, file table, name, first line, last line, type, derivation
                           // (then the variable list pointer and the cross-reference pointer)
  DT_VARENTRY_SIZE = 16,   // name pointer, value, type word, derivation pointer
};
