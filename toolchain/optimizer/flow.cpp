// Walks along the control flow of the instruction list, the pending set of
// the backward searches, and register liveness.
#include "opt.h"

static void Mark(InsnNode *label, uint16_t bit) {
  label->kind |= bit;
  optrun().optstate.marksInUse |= bit;
}

InsnNode *NextInsn(InsnNode *node, int mode) {
  InsnNode *q = node;
  while (q) {
    if (!(mode & NEXT_TEXTORDER) && IsInsn(q)) {
      if (q->defSpecial & SP_RETURN) return nullptr;
      if (IsUncondJump(q)) {
        InsnNode *label = q->link.target;
        if (!label || (label->kind & KIND_WALKMARK)) return nullptr;
        Mark(label, KIND_WALKMARK);
        if (mode & NEXT_LABELSTOP) return label;
        q = label;
      }
    }
    q = q->next;
    if (!q) return nullptr;
    if (q->kind & KIND_LABEL) {
      if (mode & NEXT_LABELSTOP) return q;
      if (mode & NEXT_FALLSTOP) return nullptr;
    }
    if (IsInsn(q)) return q;
  }
  return nullptr;
}

// Control does not pass from n to the node after it.
// A jump or return that tests no condition: blr and bctr read LR or CTR
// but never fall through; bdnz and beqlr do.
static bool NoFallThrough(const InsnNode *n) {
  constexpr uint32_t kConditions = SP_BRANCH | 0xFF;   // bdnz's count test, the CR fields
  return (n->defSpecial & (SP_JUMP | SP_RETURN)) && !(n->useSpecial & kConditions);
}

InsnNode *PrevInsn(InsnNode *node, bool follow) {
  InsnNode *p = node->prev;
  while (p) {
    if (p->kind & KIND_LABEL) {
      InsnNode *label = p;
      if (!label->link.refs) return nullptr;
      InsnNode *q = label->prev;
      while (q && !(q->kind & (KIND_INSN | KIND_LABEL))) q = q->prev;
      if (!q || (q->kind & KIND_LABEL)) return nullptr;
      const std::vector<InsnNode *> &refs = label->link.refs->referrers;
      if (NoFallThrough(q)) {
        if (refs.size() == 1) {
          // The mark keeps a walk from circling a loop whether or not the
          // rule asked for walk-back mode; a jump-table line is no
          // instruction to walk back from.
          if (label->kind & KIND_WALKMARK) return nullptr;
          Mark(label, KIND_WALKMARK);
          if (!IsInsn(refs[0])) return nullptr;
          p = refs[0];
        } else if (follow && refs.size() > 1) {
          if (!PushReferrers(label)) return nullptr;
          p = PopPending();
          if (!p) return nullptr;
        } else {
          return nullptr;
        }
      } else {
        if (!follow || !PushReferrers(label)) return nullptr;
        p = q;
      }
    }
    if (follow && IsInsn(p) && (p->defSpecial & SP_JUMP)) DropPending(p);
    if (IsInsn(p)) return p;
    p = p->prev;
  }
  return nullptr;
}

void PendingReset() {
  if (optrun().optstate.marksInUse & KIND_WALKMARK) ClearMarks(KIND_WALKMARK);
  optrun().optstate.pendingBits = 0;
}

bool PushReferrers(InsnNode *label) {
  if (label->kind & KIND_WALKMARK) return true;
  Mark(label, KIND_WALKMARK);
  if (optrun().optstate.pendingBits == 0xFFFF) return false;
  const std::vector<InsnNode *> &refs = label->link.refs->referrers;
  int slot = 0;
  for (size_t i = refs.size(); i-- > 0;) {
    // Only jumps can be walked back from.
    if (!IsInsn(refs[i])) return false;
    while (slot < 16 && (optrun().optstate.pendingBits & (1u << slot))) slot++;
    if (slot == 16) return false;
    optrun().optstate.pending[slot] = refs[i];
    optrun().optstate.pendingBits |= (uint16_t)(1u << slot);
  }
  return true;
}

bool DropPending(InsnNode *jump) {
  for (int i = 0; i < 16; i++)
    if ((optrun().optstate.pendingBits & (1u << i)) && optrun().optstate.pending[i] == jump) {
      optrun().optstate.pendingBits &= (uint16_t)~(1u << i);
      return true;
    }
  return false;
}

InsnNode *PopPending() {
  for (int i = 0; i < 16; i++)
    if (optrun().optstate.pendingBits & (1u << i)) {
      optrun().optstate.pendingBits &= (uint16_t)~(1u << i);
      return optrun().optstate.pending[i];
    }
  return nullptr;
}

static bool Covers(const InsnNode *label, uint32_t gpr, uint32_t special) {
  return !(gpr & ~label->useGpr) && !(special & ~label->useSpecial);
}

static void LiveMark(InsnNode *label, uint32_t gpr, uint32_t special) {
  Mark(label, KIND_LIVEMARK);
  label->useGpr = gpr;
  label->useSpecial = special;
}

bool RegsDead(InsnNode *node, uint32_t gpr, uint32_t special) {
  while (node && (gpr || special)) {
    if (IsInsn(node)) {
      if ((node->useGpr & gpr) || (node->useSpecial & special)) return false;
      InsnNode *target = node->link.target;
      if ((node->defSpecial & SP_JUMP) && target) {
        if (node->useSpecial & SP_BRANCH) {
          // A label already walked with fewer registers is walked again
          // for the rest; the memo only grows, so this ends.
          if (!(target->kind & KIND_LIVEMARK) || !Covers(target, gpr, special)) {
            bool marked = target->kind & KIND_LIVEMARK;
            uint32_t g = gpr & ~(marked ? target->useGpr : 0), s = special & ~(marked ? target->useSpecial : 0);
            LiveMark(target, gpr | (marked ? target->useGpr : 0), special | (marked ? target->useSpecial : 0));
            if (!RegsDead(target, g, s)) return false;
          }
        } else {
          if ((target->kind & KIND_LIVEMARK) && Covers(target, gpr, special)) return true;
          if (target->kind & KIND_LIVEMARK) {
            uint32_t g = target->useGpr, s = target->useSpecial;
            LiveMark(target, gpr | g, special | s);
            gpr &= ~g;
            special &= ~s;
          } else {
            LiveMark(target, gpr, special);
          }
          node = target;
          continue;
        }
      }
      // A call kills only its argument and scratch registers: r0 and what
      // it leaves undescribed stay live.
      if (node->defSpecial & SP_CALL) gpr &= ~(node->defGpr & 0x1FF8u);
      else gpr &= ~node->defGpr;
      special &= ~node->defSpecial;
      if (node->defSpecial & SP_RETURN) {
        node = nullptr;
        break;
      }
    }
    node = node->next;
    while (node && !IsInsn(node)) {
      if ((node->kind & KIND_LIVEMARK) && Covers(node, gpr, special)) return true;
      node = node->next;
    }
  }
  return !gpr && !special;
}

bool GprDead(InsnNode *node, uint32_t gpr) { return RegsDead(node, gpr, 0); }

bool RegsDead2(InsnNode *node, uint32_t gpr, uint32_t special) {
  // With -x a variable's register is read by the debugger at every line:
  // its value is never dead (r0 is no variable's).
  if (optrun().optstate.keepDebugRegs && (gpr & optrun().optstate.debugRegs & ~1u)) return false;
  bool dead = RegsDead(node, gpr, special);
  ClearMarks(KIND_LIVEMARK);
  return dead;
}

void ClearMarks(uint16_t bits) {
  for (InsnNode *l = optrun().optstate.labelChain; l; l = l->link.refs->nextLabel) {
    l->kind &= (uint16_t)~bits;
    l->useGpr = 0;
    l->useSpecial = 0;
  }
  optrun().optstate.marksInUse &= (uint16_t)~bits;
}

void DeleteDeadBackwards(InsnNode *node) {
  const uint32_t keepRegs = 0x2006;   // r1, r2, r13
  while (node) {
    if ((node->defSpecial & (SP_JUMP | SP_RETURN | SP_MEMORY | SP_CALL)) || (node->defGpr & 2) ||
        (node->kind & KIND_KEEP))
      return;
    uint32_t gpr = node->defGpr & ~keepRegs, special = node->defSpecial & SP_RESULTS;
    // An instruction without results is there for what it does besides.
    if (!gpr && !special) return;
    if (!RegsDead2(node->next, gpr, special)) return;
    InsnNode *prev = PrevInsn(node, false);
    optrun().optstate.destructions++;
    DeleteNode(node);
    node = prev;
  }
}
