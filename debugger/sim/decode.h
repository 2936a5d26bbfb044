// The decoder: recognises the instruction at a target address, writes its
// disassembly text and hands it to the execution handlers.
#pragma once
#include <cstdint>

#include "sim/opcodes.h"

enum { DEC_TEXT = 1, DEC_EXEC = 2, DECTEXTSIZE = 512 };

// What the last decode found; the execution handlers read it.
struct DecodeState {
  uint32_t addr;                  // instruction address
  uint32_t next;                  // address of the next instruction
  uint32_t value;                 // the instruction word, or the halfword
  uint16_t mnemonic, flags;       // of the selected record
  uint8_t group;
  uint8_t op;                     // operation within the group (IsaOp)
  uint8_t nops;                   // operands of the record
  uint8_t left;                   // operands still to process
  uint8_t vle;                    // 1 when decoded as VLE
  // Operand slots: a class (OPC_*) and a value each; the class list is ended
  // by 0. With execution, an update form's base register follows its memory
  // operand as a register slot.
  uint8_t opclass[7];
  uint8_t opfield[7];             // CR field operands: the field number
  uint32_t opvalue[7];
  // The memory operand's slot (or 0xFF) and its base register number: with
  // execution its value is the displacement plus the base register.
  uint8_t memslot, membase;
  const OpcodeRecord *rec;        // the selected record of a 32-bit instruction
  const OpcodeRecord16 *rec16;    // or of a 16-bit one
};
extern DecodeState decstate;

// Decodes the instruction at addr: DEC_TEXT writes the text into buf
// (DECTEXTSIZE bytes, NUL-terminated; buf may be null without it), DEC_EXEC
// executes it. Answers the length in bytes (2 or 4).
int decodefull(uint32_t addr, int flags, char *buf);
int decodeexec(uint32_t addr);   // flags DEC_EXEC alone: the simulator's path
// Runs up to count instructions from core 0's PC as count executing decodes
// with nothing between them would; stops at an unknown instruction (which
// decstate then shows). Answers the instructions executed.
uint32_t decoderun(uint32_t count);
inline int decode(uint32_t addr, int flags, char *buf) {
  return flags == DEC_EXEC ? decodeexec(addr) : decodefull(addr, flags, buf);
}

// The execution handlers by group (the execution module defines them); a
// group without one executes as nothing. illegalhook is called with code 16 when an
// instruction without a table row is to be executed.
extern void (*exechandlers[NGROUPS])(void);
extern void (*illegalhook)(int code, uint32_t value, uint32_t addr);
