// The debug tables: the contents of an object file's ".debug" section, written
// by the parser (through the generator) and by the assembler, read by the
// debugger. This header is the one statement of their layout for all three;
// it depends on nothing but <cstdint>.
//
// General rules:
// - Every pointer is an offset from the start of the ".debug" data (the linker
//   places the section at address 0); 0 is the null pointer.
// - Words are 32-bit big-endian, except type words, whose four bytes are
//   stored base-code byte first (the type word read as little-endian).
// - A name is a zero-terminated text followed by a class byte (the storage
//   class in variable names, the file kind in file names); for storage
//   classes 5, 21 and 22 a word (the second value) follows the class byte.
// - Lists end with an entry whose first word is 0.
#pragma once
#include <cstdint>

// The format's name, the name field of the debugger's format descriptor.
#define DT_FORMAT_NAME "Ferrow Format"

// FileTable, at the address of the file's .dfile record.
enum {
  DT_FILE_NAME = 0,    // pointer to the file name text (name, 0, kind byte)
  DT_FILE_FUNCS = 4,   // pointer to the first FunctionEntry
  DT_FILE_SIZE = 8,
};

// File kind byte behind the file name. The odd kinds are files of core 1; a
// byte outside 0x8a-0x8d is read as DT_KIND_C.
enum : uint8_t {
  DT_KIND_ASM = 0x8a,
  DT_KIND_ASM1 = 0x8b,
  DT_KIND_C = 0x8c,
  DT_KIND_C1 = 0x8d,
};

// FunctionEntry, one per function, chained; the last entry of a file (next 0,
// name 0, first line 1, last line the file's last line, type 0) is the file
// scope, whose variables are the file's globals and statics.
enum {
  DT_FN_NEXT = 0,     // next FunctionEntry of the file; 0 for the file scope
  DT_FN_FILE = 4,     // back to the FileTable (not read by the debugger)
  DT_FN_NAME = 8,     // name text (name, 0, storage class); 0 for the file scope
  DT_FN_FIRST = 12,   // first line
  DT_FN_LAST = 16,    // last line
  DT_FN_TYPE = 20,    // type word, base-code byte first
  DT_FN_DERIV = 24,   // derivation data, or 0
  DT_FN_VARS = 28,    // VarEntry list, or 0
  DT_FN_XREF = 32,    // cross-reference block: read only for named functions
                      // of programs that carry .dstring records
  DT_FN_SIZE = 36,    // with the cross-reference word
  DT_FN_DERIVSTEP = 4,   // bytes of one derivation step of a function
};

// VarEntry: variables of a function or file scope, members of a type
// descriptor. A list ends with an entry whose name pointer is 0; in a type
// descriptor that entry's value holds the structure's size in bytes.
enum {
  DT_VAR_NAME = 0,    // name text (name, 0, class, [second value word])
  DT_VAR_VALUE = 4,   // address, frame offset, register number, constant or
                      // member offset, by class
  DT_VAR_TYPE = 8,    // type word, base-code byte first
  DT_VAR_DERIV = 12,  // derivation data, or 0
  DT_VAR_SIZE = 16,
};

// Type descriptor (structure, union, enumeration): a word pointing to the tag
// name (0 when untagged), then VarEntry-form members.
enum {
  DT_TYPE_TAG = 0,
  DT_TYPE_MEMBERS = 4,
};

// Derivation data at a derivation pointer, each present part one word, in
// this order:
//   1. the attribute word, only when the file has a .dopt record;
//   2. for the bit-field codes: the bit-field word (DT_BITFIELD);
//      for code 1 (_Bool): the bit number word (bit number << 8; 0 means the
//      variable's value holds the bit address, byte address * 8 + bit);
//   3. one word per derivation level from the top down: the pointer attribute
//      word for a pointer level, the dimension for an array level;
//   4. for codes 72-78: the pointer to the type descriptor.
// A function's derivation data: the attribute word (with a .dopt record), then
// one word per level below the function level, then for a structure or union
// return type the descriptor pointer.
// Bit 16 marks a field declared signed, whose value spreads its top bit.
enum : uint32_t { DT_BITFIELD_SIGNED = 0x10000 };
inline uint32_t dt_bitfield(unsigned width, unsigned offset, bool issigned = false) {
  return (width & 0xFF) | (offset & 0xFF) << 8 | (issigned ? (uint32_t)DT_BITFIELD_SIGNED : 0u);
}
inline unsigned dt_bitwidth(uint32_t word) { return word & 0xFF; }
inline unsigned dt_bitoffset(uint32_t word) { return word >> 8 & 0xFF; }
inline bool dt_bitsigned(uint32_t word) { return (word & DT_BITFIELD_SIGNED) != 0; }

// Attribute map: the address of a .dopt record points at 16 words; word i
// holds the target's attribute bits that debugger bit 0x8000 >> i stands for.
enum { DT_ATTRMAP_WORDS = 16 };

// Storage classes (the class byte behind a variable's name).
enum : uint8_t {
  DT_SC_STATIC = 1,        // at an address
  DT_SC_ARG = 2,           // parameter at a frame offset
  DT_SC_AUTO = 3,          // at a negative frame offset
  DT_SC_REGISTER = 4,      // register variable
  DT_SC_REGARG = 5,        // register parameter (second value: second register)
  DT_SC_EXTERN = 6,        // global at an address
  DT_SC_ARGREG = 7,        // parameter passed in a register (second value: save slot)
  DT_SC_ABSOLUTE = 8,      // at a fixed address
  DT_SC_MEMBER = 9,        // structure or union member in a type descriptor
  DT_SC_STRUCTTAG = 10,    // the class bytes of type descriptors' tag names
  DT_SC_UNIONTAG = 11,
  DT_SC_ENUMMEMBER = 12,   // enumeration constant
  DT_SC_ENUMTAG = 13,      // (a tag name's byte, read apart from variables')
  DT_SC_MACHREG = 13,      // machine register symbol
  DT_SC_STATICARG = 14,    // parameters of a function with static frame
  DT_SC_STATICARG2 = 15,
  DT_SC_STATICAUTO = 16,   // automatic of a function with static frame
  DT_SC_TYPEDEF = 17,
  DT_SC_LOCAL = 18,        // function-scope static, kept at the end of the array
  DT_SC_LABEL = 18,        // a goto label in a function's list (with a label type word)
  DT_SC_GLOBAL = 19,
  DT_SC_ARGREG20 = 20,     // 20-24: register-passed parameter forms
  DT_SC_ARGREG21 = 21,     // 21 and 22 carry a save slot
  DT_SC_ARGREG22 = 22,
  DT_SC_ARGREG23 = 23,
  DT_SC_ARGREG24 = 24,
  DT_SC_TIMING = 25,       // special timing symbol
  DT_SC_LAST = 27,
};

// A register variable's value word names its general register as 36 minus
// the register's number (r31 is 5).
inline uint32_t dt_regvalue(unsigned gpr) { return 36 - gpr; }
inline int dt_regnumber(uint32_t value) { return 36 - (int)value; }

// Whether a class byte carries a second value word behind it.
inline bool dt_hasextra(unsigned cls) { return cls == 5 || cls == 21 || cls == 22; }
inline bool dt_isparam(unsigned cls) {
  return cls == 2 || cls == 5 || cls == 7 || cls == 14 || cls == 15 || (cls >= 20 && cls <= 24);
}

// Base type codes (the low byte of a type word).
enum : uint8_t {
  DT_TC_BOOL = 1,
  DT_TC_SCHAR = 8, DT_TC_CHAR = 9, DT_TC_UCHAR = 10, DT_TC_CHARBITS = 11,
  DT_TC_SHORT = 16, DT_TC_USHORT = 17, DT_TC_SHORTBITS = 18,
  DT_TC_INT = 24, DT_TC_INTBITS = 25, DT_TC_UINT = 26,
  DT_TC_LONG = 32, DT_TC_ULONG = 33, DT_TC_LONGBITS = 34,
  DT_TC_FLOAT = 40, DT_TC_DOUBLE = 41, DT_TC_LDOUBLE = 42,
  DT_TC_SFRACT = 44, DT_TC_LFRACT = 45,
  DT_TC_POINTER = 64, DT_TC_ARRAY = 65,
  DT_TC_STRUCT = 72, DT_TC_UNION = 73, DT_TC_ENUM = 74,
  DT_TC_CHARENUM = 75, DT_TC_SHORTENUM = 76, DT_TC_INTENUM = 77, DT_TC_LONGENUM = 78,
  DT_TC_VOID = 80, DT_TC_LABEL = 88,
};

inline bool dt_isbitfield(unsigned code) { return code == 11 || code == 18 || code == 25 || code == 34; }
inline bool dt_hasdesc(unsigned code) { return code >= 72 && code <= 78; }

// Type word: low byte the base code, above it up to 12 two-bit derivation
// steps read from the top (bits 31-30 first), 00 ending them.
enum : uint32_t {
  DT_DERIV_PTR = 1,
  DT_DERIV_FUNC = 2,
  DT_DERIV_ARRAY = 3,
  DT_MAXLEVELS = 12,
};

inline unsigned dt_basecode(uint32_t type) { return type & 0xFF; }
// The number of derivation levels.
inline int dt_levels(uint32_t type) {
  int n = 0;
  while (type > 0x3FFFFFFF) {
    type <<= 2;
    n++;
  }
  return n;
}
// The derivation step of level i (0 = top).
inline unsigned dt_step(uint32_t type, int i) { return type >> (30 - 2 * i) & 3; }
// The type word with one more derivation level on top; 0 when twelve levels
// are already there.
inline uint32_t dt_derive(uint32_t type, unsigned step) {
  int n = dt_levels(type);
  if (n >= (int)DT_MAXLEVELS) return 0;
  uint32_t steps = type & 0xFFFFFF00;
  return (step << 30) | (steps >> 2) | (type & 0xFF);
}

// Type words as stored: base-code byte first.
inline void dt_puttype(uint8_t *p, uint32_t type) {
  p[0] = (uint8_t)type, p[1] = (uint8_t)(type >> 8), p[2] = (uint8_t)(type >> 16), p[3] = (uint8_t)(type >> 24);
}
inline uint32_t dt_gettype(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
// The big-endian word that a writer emits to store a type word.
inline uint32_t dt_typeasword(uint32_t type) {
  return (type & 0xFF) << 24 | (type >> 8 & 0xFF) << 16 | (type >> 16 & 0xFF) << 8 | type >> 24;
}
inline void dt_putword(uint8_t *p, uint32_t w) {
  p[0] = (uint8_t)(w >> 24), p[1] = (uint8_t)(w >> 16), p[2] = (uint8_t)(w >> 8), p[3] = (uint8_t)w;
}
inline uint32_t dt_getword(const uint8_t *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
