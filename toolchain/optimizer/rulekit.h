// Helpers the rules share: instruction kinds, operand texts, memory places,
// counting deletions, the delay state.
#pragma once
#include <cstdint>
#include <string>

#include "opt.h"

constexpr uint32_t R0 = 1u << 0;
constexpr uint32_t R1 = 1u << 1;

bool IsLoad(const InsnNode *n);
bool IsStore(const InsnNode *n);
// Same mnemonic, suffixes and operand text.
bool SameInsn(const InsnNode *a, const InsnNode *b);
// Mnemonic (the row's or name) with its "o" and "." as the node has them.
std::string Mnemonic(const InsnNode *n, const char *name = nullptr);
std::string Operand(const char *text, int k);
const char *After(const char *text, int k);
uint32_t GprOf(const std::string &op);
bool OneRegister(uint32_t m);
// Deletes n and counts a destruction.
InsnNode *Delete(InsnNode *n);
InsnNode *InsnBefore(InsnNode *n);
bool Delayed();
const char *AddressText(const InsnNode *n);
uint32_t BaseOf(const char *addr);
bool IsMemory(const InsnNode *n);
// Do two accesses reach the same bytes, or might they? Equal texts do;
// displacements of one base are compared; a place through r1 and one
// through another register are apart while the frame's address is not
// taken; anything else may overlap.
bool MayOverlap(const InsnNode *a, const InsnNode *b);
// Does an instruction of the function compute or pass on an address in
// the frame (la r9,8(r1), mr r9,r1, stw r1,...)? Then places through other
// registers may be frame slots.
bool FrameAddressTaken();
bool StoreMayChange(const InsnNode *store, const InsnNode *load);
bool StoreLoadsBack(const InsnNode *store, const InsnNode *load);
bool VleRefuses(const InsnNode *n, const MnemonicEntry *row);
bool ShortForm(const InsnNode *n, const MnemonicEntry *row);
// The whole text is one number (the rules' number reader).
bool WholeNumber(const std::string &text, int32_t *v);
// Does the instruction line read any of the registers?
bool LineReads(const std::string &line, uint32_t regs);

// With -x a variable shows the value last given to it at every line the
// debugger stops at: an instruction that gives one its value (a store, a
// write of a register of the debug set) stays in the line record it was
// written in. LeavesLine: moving n to just after the node after would put
// it in another record. SameLineRecord: a and b run in one record.
bool GivesVariable(const InsnNode *n);
bool LeavesLine(const InsnNode *n, const InsnNode *after);
// With -x: n would run in another line record just after the node after
// (merged code makes the debugger show a line that did not run).
bool OtherLine(const InsnNode *n, const InsnNode *after);
bool SameLineRecord(const InsnNode *a, const InsnNode *b);
// With -x: w rewritten to write regs in place of a later instruction n
// would give a variable (a register of the debug set) its value in w's
// line record, before its own line.
bool GivesEarly(const InsnNode *w, const InsnNode *n, uint32_t regs);
