// Emission into the current section: the bytes of data and instructions and
// the relocation items that the linker applies to them.
//
// How an instruction is emitted (the encoder's side):
//
//   leave_offset();                 // first: code leaves an `offset` block
//   uint32_t insn = ...;            // the instruction with its fields
//   // a relocated field other than a low-halfword immediate: the item goes
//   // before the instruction, at its address, covering its 4 bytes
//   emit_reloc(RK_EXTPC, v, RS_BRANCH24, 4);
//   emit_word(insn);
//
//   // a 16-bit immediate in the low halfword (kinds RK_HALF, RK_LOWHALF):
//   // the item goes after the high halfword, at the low one's address
//   emit_half(insn >> 16);
//   emit_reloc(RK_LOWHALF, v, RS_NONE, 2);
//   emit_half(insn & 0xFFFF);
//
// v is the operand's ExprValue as expression() left it: v.sym and v.section
// say what the item refers to (an external symbol by its number, anything
// else by its section); v.value is the value the linker completes (for the
// PC-relative branch kinds: the target minus the instruction's address;
// callers pass a copy with that value). Call emit_reloc only for a
// relocatable value (isreloc(v)); it writes nothing in the first pass or in
// a bss section, so callers need not test the pass.
//
// Every emitter advances the location counter in every pass and stores
// bytes from the second pass on; a bss section stores nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "asm.h"

void emit_byte(uint8_t b);
void emit_half(uint32_t v);    // two bytes in the section's byte order (hilo: high first)
// An instruction of no relocation item, 2 or 4 bytes: its halves as
// emit_half writes them, the high half first, with one test for room.
void emit_code(uint32_t word, unsigned length);
void emit_word(uint32_t v);    // four bytes in the section's byte order
// A relocation item at the current location; `span` is the number of bytes
// that the relocated field covers from there (the next advance counts from
// their end). Reports "reference number too large" above 65535.
void emit_reloc(uint8_t kind, const ExprValue &v, uint8_t subkind, uint32_t span);
// A 1-, 2- or 4-byte datum with its relocation item when v is relocatable.
void emit_data(const ExprValue &v, int size);
// `n` copies of `fill` (space of `ds`, `org`, `align`); false, with
// "section too large" reported, when the section would outgrow its limit.
bool emit_fill(uint32_t n, uint8_t fill);
// Code and data leave the pseudo-section of `offset` first.
void leave_offset();
bool in_offset();

// Sections grow to at most this many bytes.
enum : uint32_t { SECTION_LIMIT = 256u << 20 };

// Debug records, in the order the object file lists them; each is made at
// the current location of the current section. The list lives from pass to
// pass: a later pass that makes a different sequence asks for another.
struct DebugRecord {
  uint32_t addr;
  uint8_t kind;
  uint8_t section;
  std::string text;
};
// Makes or checks the next record; a text longer than 255 bytes is
// reported and not recorded.
void debug_record(const char *text, size_t len, uint8_t kind);
const std::vector<DebugRecord> &debug_records();
void debug_pass_start();
void debug_pass_end();
void debug_reset_file();
// With -x: the line record of an instruction, the built-in file macro at
// the start of a pass, the end record and symbol table at its end.
void line_record();
void debug_source_start();
void debug_source_end();
// Makes `to` current; with -x the range records of the switch (`always`:
// also on line 0, for `section` and `restore`).
void switch_section(Section *to, bool always);
