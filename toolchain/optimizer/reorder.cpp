// The reordering pass: puts an independent instruction between a load and a
// memory access that uses the loaded value as its address.
#include <cstring>

#include "opt.h"

static bool Movable(const InsnNode *n) {
  return n && n != optrun().optstate.head && !(n->kind & KIND_KEEP) &&
         !(n->defSpecial & (SP_JUMP | SP_RETURN | SP_CALL));
}

// No register, resource or memory that one writes is read or written by the
// other, so the two may trade places.
static bool Independent(const InsnNode *x, const InsnNode *y) {
  auto clash = [](uint32_t xu, uint32_t xd, uint32_t yu, uint32_t yd) {
    return (xd & (yu | yd)) || (xu & yd);
  };
  return !clash(x->useGpr, x->defGpr, y->useGpr, y->defGpr) &&
         !clash(x->useSpecial, x->defSpecial, y->useSpecial, y->defSpecial) &&
         !clash(x->useFpr, x->defFpr, y->useFpr, y->defFpr);
}

// Lines no instruction may be moved across: labels, section switches and
// the markers around them, VLE mode lines and, with -x, line records (a
// variable's store stays in the line that gives it its value).
static bool Barrier(const InsnNode *n) {
  if (n->kind & KIND_LABEL) return true;
  if (!(n->kind & KIND_OTHER)) return false;
  const char *t = n->text;
  if (strncmp(t, "XL", 2) == 0) return true;
  while (*t == ' ' || *t == '\t') t++;
  if (optrun().optstate.keepDebugRegs && strncmp(t, ".dline", 6) == 0) return true;
  return strncmp(t, "vle", 3) == 0 || strncmp(t, "switch", 6) == 0 || strstr(t, "section");
}

static InsnNode *NextInstruction(InsnNode *from, unsigned *history) {
  InsnNode *x = from;
  while (x && !(x->kind & KIND_INSN)) {
    if (Barrier(x)) *history |= 1;
    x = x->next;
  }
  return x;
}

void Reorder() {
  SetRuleName("P2");
  if (RuleDisabled("P2") || optrun().optstate.leaveAsWritten) return;
  InsnNode *a = nullptr, *b = nullptr, *c = nullptr;
  unsigned history = 0;
  InsnNode *n = NextInstruction(optrun().optstate.head, &history);
  while (n) {
    bool swapped = false;
    if (Movable(b) && Movable(c) && !(history & 2) && (b->useSpecial & SP_MEMORY) &&
        ((c->useSpecial | c->defSpecial) & SP_MEMORY)) {
      uint32_t addr = c->useGpr;
      if (c->defSpecial & SP_MEMORY) addr &= ~RegMaskOf(c->text);
      if (!(addr & b->defGpr)) {
        a = b;
        b = c;
      } else if (Movable(a) && !(history & 4) && Independent(a, b) &&
                 (!(a->useSpecial & SP_MEMORY) || !(a->defGpr & addr))) {
        MoveAfter(a, b);
        b = c;
      } else if (Movable(n) && !(history & 1) && Independent(c, n)) {
        MoveAfter(c, n);
        a = b;
        b = n;
        swapped = true;
      } else {
        a = b;
        b = c;
      }
    } else {
      a = b;
      b = c;
    }
    if (swapped) {
      // The window goes on behind the instruction that moved down.
      history = 0;
      InsnNode *moved = c;
      c = moved;
      n = NextInstruction(moved->next, &history);
      continue;
    }
    history = (history << 1) & 0xF;
    InsnNode *next = NextInstruction(n->next, &history);
    c = n;
    n = next;
  }
}
