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
// Do two accesses reach the same bytes, or might they: equal texts,
// overlapping displacements of one base, or different bases of which one is
// not r1 (a frame slot is not pointed to unless the frame's address is
// taken, which the rules that rely on this check).
bool MayOverlap(const InsnNode *a, const InsnNode *b);
bool StoreMayChange(const InsnNode *store, const InsnNode *load);
bool StoreLoadsBack(const InsnNode *store, const InsnNode *load);
bool VleRefuses(const InsnNode *n, const MnemonicEntry *row);
bool ShortForm(const InsnNode *n, const MnemonicEntry *row);
// The whole text is one number (the rules' number reader).
bool WholeNumber(const std::string &text, int32_t *v);
// Does the instruction line read any of the registers?
bool LineReads(const std::string &line, uint32_t regs);
