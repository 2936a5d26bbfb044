// Walks along the control flow of the instruction list.
#include "opt.h"

static bool IsInsn(const InsnNode *n) { return n->kind & KIND_INSN; }

InsnNode *NextInsn(InsnNode *node, int mode) {
  InsnNode *q = node;
  while (q) {
    if (!(mode & NEXT_TEXTORDER) && IsInsn(q)) {
      if (q->defSpecial & SP_RETURN) return nullptr;
      if ((q->defSpecial & SP_JUMP) && !(q->useSpecial & (SP_BRANCH | SP_LR | SP_CTR))) {
        InsnNode *label = q->link.target;
        if (!label || (label->kind & KIND_WALKMARK)) return nullptr;
        label->kind |= KIND_WALKMARK;
        optstate.marksInUse |= KIND_WALKMARK;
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

void ClearMarks(uint16_t bits) {
  for (InsnNode *l = optstate.labelChain; l; l = l->link.refs->nextLabel) {
    l->kind &= (uint16_t)~bits;
    l->useGpr = 0;
  }
  optstate.marksInUse &= (uint16_t)~bits;
}
