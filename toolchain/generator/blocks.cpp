// Label blocks: the statements of a function cut at its labels, the
// reachability walk and the branch layout.
#include <deque>

#include "gen.h"

BlockState blocks;

static LabelNode *freelabels;
static Stmt *freestmtlist;
// File names that statements point at: one copy serves until the name changes.
static std::deque<std::string> filenames;

bool debugon(void) { return (hdrflags & IRF_DEBUG) || genopts.dl; }
bool lineonly(void) { return genopts.dl && !(hdrflags & IRF_DEBUG); }

LabelNode *freelabel(LabelNode *node) {
  LabelNode *next = node->link;
  node->link = freelabels;
  freelabels = node;
  return next;
}

void freestmts(Stmt *first) {
  while (first) {
    Stmt *next = first->link;
    first->link = freestmtlist;
    freestmtlist = first;
    first = next;
  }
}

void freeblocks(void) {
  for (LabelNode *n = blocks.labels; n;) {
    freestmts(n->first);
    n = freelabel(n);
  }
  blocks.labels = blocks.entry = blocks.current = nullptr;
  blocks.opentail = nullptr;
  blocks.loops.clear();
}

static LabelNode *lastlabel(void) {
  LabelNode *n = blocks.labels;
  while (n && n->link) n = n->link;
  return n;
}

static void append(LabelNode *node) {
  node->link = nullptr;
  if (LabelNode *last = lastlabel()) last->link = node;
  else blocks.labels = node;
}

LabelNode *labelnode(unsigned number) {
  for (LabelNode *n = blocks.labels; n; n = n->link)
    if (n->number == number) return n;
  LabelNode *n = freelabels;
  if (n) freelabels = n->link;
  else n = new LabelNode;
  *n = LabelNode{};
  n->number = (uint16_t)number;
  n->flags = LN_UNDEFINED;
  append(n);
  return n;
}

Stmt *newstmt(int code, LabelNode *target, int32_t size) {
  Stmt *s = freestmtlist;
  if (s) freestmtlist = s->link;
  else s = new Stmt;
  *s = Stmt{};
  s->code = (uint16_t)code;
  s->target = target;
  s->size = size;
  // Debug lines written since the last transfer go out with it.
  if (debugon() && fn.bufpos != fn.bufmark && (code == ST_JUMP || code == ST_RETURN)) {
    s->pos = fn.bufmark;
    bufput("`", 1);
    fn.bufmark = fn.bufpos;
  }
  if (code == ST_RETURN) s->line = blocks.pos.line;
  s->endline = blocks.pos.endline;
  if (blocks.opentail) {
    *blocks.opentail = s;
    blocks.opentail = &s->link;
  } else {
    // No block is open: the statement cannot be reached.
    freestmts(s);
    return nullptr;
  }
  return s;
}

void openblock(LabelNode *node) {
  Stmt **tail = &node->first;
  while (*tail) tail = &(*tail)->link;
  blocks.opentail = tail;
  blocks.current = node;
}

void stmtlines(Stmt *tail) {
  if (!genopts.l || !tail) return;
  tail->line = blocks.pos.line;
  tail->endline = blocks.pos.endline;
  const std::string file = diagstate.file.empty() ? "" : diagstate.file.substr(1);
  if (filenames.empty() || filenames.back() != file) filenames.push_back(file);
  tail->file = &filenames.back();
}

void definelabel(LabelNode *node) {
  if (!(node->flags & LN_UNDEFINED)) return;
  // Move it to the end: the list follows the order of definition.
  node->flags &= ~(uint32_t)LN_UNDEFINED;
  LabelNode **p = &blocks.labels;
  while (*p != node) p = &(*p)->link;
  *p = node->link;
  append(node);
}

void labelrec(int code) {
  regandnot(regstate.untouched, regstate.params);
  fn.labelcount++;
  LabelNode *node = labelnode(getword());
  definelabel(node);
  int32_t line = (int32_t)getlong(nullptr);
  if (line) {
    diagstate.line = line;
    if (getbyte()) node->flags |= LN_ENTRY;
  }
  node->line = diagstate.line;
  bool wasopen = blocks.opentail != nullptr;
  if (wasopen) {
    newstmt(ST_JUMP, node, 2);
    node->refs++;
  }
  if (code == IR_LABEL2) {
    node->flags |= LN_ENTRY;
    if (blocks.deadswitch == 0) {
      node->refs++;
    } else if (!wasopen) {
      blocks.opentail = nullptr;
      return;
    }
  }
  openblock(node);
}

void jumprec(int code) {
  if (irisswitchval(code) && (blocks.deadswitch > 0 || !blocks.opentail)) blocks.deadswitch++;
  LabelNode *node = labelnode(getword());
  Stmt *s = newstmt(ST_JUMP, node, 2);
  if (s) node->refs++;
  stmtlines(s);
  blocks.opentail = nullptr;
}

void returnrec(void) {
  stmtlines(newstmt(ST_RETURN, nullptr, 1));
  blocks.opentail = nullptr;
}

// ---------------------------------------------------------------------------
// Transfers: mnemonics by the order short 158, 152..157, 172..175, then the
// long forms eleven places later.

static const uint16_t order[22] = {158, 152, 153, 154, 155, 156, 157, 172, 173, 174, 175,
                                   139, 141, 142, 136, 135, 138, 143, 168, 169, 170, 171};
static const char *const names[11] = {"b", "blt", "ble", "bgt", "bge", "beq", "bne", "blt", "ble", "bgt", "bge"};
static const int inverse[11] = {0, 4, 3, 2, 1, 6, 5, 10, 9, 8, 7};

static int slot(int code) {
  for (int i = 0; i < 22; i++)
    if (order[i] == code) return i;
  return -1;
}

static bool istransfer(int code) { return slot(code) >= 0; }
static bool isuncond(int code) { return code == ST_JUMP || code == ST_SHORTJUMP; }
static bool islong(int code) { return slot(code) >= 11; }

const char *mnemonic(int code) {
  int i = slot(code);
  return i < 0 ? "" : names[i % 11];
}

int invertjump(int code, bool shortform) {
  int i = slot(code);
  if (i < 0) return code;
  return order[inverse[i % 11] + (shortform ? 0 : 11)];
}

static int shortof(int code) { return islong(code) ? order[slot(code) - 11] : code; }

// ---------------------------------------------------------------------------

void reach(LabelNode *block, int limit) {
  for (Stmt *s = block->first; s; s = s->link) {
    if (!istransfer(s->code)) continue;
    // Thread jumps to jumps, at most as many steps as there are labels.
    for (int steps = 0; steps < limit && s->target->first && s->target->first->code == ST_JUMP; steps++) {
      LabelNode *old = s->target;
      s->target = old->first->target;
      old->refs--;
      s->target->refs++;
    }
    LabelNode *t = s->target;
    if (isuncond(s->code)) {
      if (t->flags & (LN_ENTRY | LN_REACHED)) return;
      // The target's block follows this jump in place of the jump.
      t->flags |= LN_REACHED;
      t->flags &= ~(uint32_t)LN_PLACED;
      t->refs--;
      s->code = ST_SPLICED;
      s->size = 0;
      s->link = t->first;
      t->first = nullptr;
      if (t->flags & LN_VISITED) return;
      t->flags |= LN_VISITED;
    } else if (!(t->flags & LN_VISITED)) {
      t->flags |= LN_VISITED | LN_REACHED | LN_PLACED;
      reach(t, limit);
    }
  }
}

static bool inrange(int32_t from, int32_t to) { return to - from >= -128 && to - from <= 127; }

static int32_t stmtsize(const Stmt *s) { return s->code == ST_RETURN ? blocks.episize : s->size; }

// Each round lays the blocks out first and then decides on those addresses
// alone, so that one decision never mixes addresses from before and after
// another one of the same round.
void layout(LabelNode *list) {
  for (bool changed = true; changed;) {
    changed = false;
    int32_t addr = 3;
    for (LabelNode *b = list; b; b = b->link) {
      if (!(b->flags & LN_PLACED)) continue;
      b->addr = addr;
      for (Stmt *s = b->first; s; s = s->link) {
        s->addr = addr;
        if ((s->code == ST_RETURN || s->code == ST_SPLICED) && s->target) s->target->addr = addr;
        addr += stmtsize(s);
      }
    }
    Stmt *earlier = nullptr;
    for (LabelNode *b = list; b; b = b->link) {
      if (!(b->flags & LN_PLACED)) continue;
      for (Stmt *s = b->first; s; s = s->link) {
        Stmt *n = s->link;
        int32_t at = s->addr;
        if (istransfer(s->code) && !isuncond(s->code) && n && isuncond(n->code) &&
            s->target->addr == n->addr + n->size) {
          // A conditional jump over a jump: the inverted jump alone.
          bool sh = n->code == ST_SHORTJUMP;
          s->target->refs--;
          s->code = (uint16_t)invertjump(s->code, sh);
          s->target = n->target;
          s->size = sh ? 1 : 2;
          n->code = ST_GONE;
          n->size = 0;
          changed = true;
          continue;
        }
        if (istransfer(s->code) && inrange(at, s->target->addr)) {
          if (s->target->addr == at + s->size) {
            s->code = ST_GONE;
            s->size = 0;
            s->target->refs--;
            changed = true;
          } else if (islong(s->code)) {
            s->code = (uint16_t)shortof(s->code);
            s->size = 1;
            changed = true;
          }
        } else if (s->code == ST_RETURN) {
          bool near = earlier && inrange(earlier->addr, at);
          if (blocks.episize > 1 && earlier && (near || blocks.episize > 2)) {
            // One epilogue serves both returns.
            if (!earlier->target) {
              s->target = labelnode(newlabel());
              s->target->flags &= ~(uint32_t)LN_UNDEFINED;
              earlier->code = near ? ST_SHORTJUMP : ST_JUMP;
              earlier->size = near ? 1 : 2;
              earlier->target = s->target;
            } else {
              s->code = near ? ST_SHORTJUMP : ST_JUMP;
              s->size = near ? 1 : 2;
              s->target = earlier->target;
            }
            s->target->refs++;
            changed = true;
          }
          if (s->code == ST_RETURN) earlier = s;
        }
      }
    }
  }
}
