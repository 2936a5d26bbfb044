// Label blocks: the statements of a function cut at its labels, the
// reachability walk and the branch layout.
#include <deque>

#include "gen.h"


// This module's part of the run's state: the free lists of label nodes and
// statements, and the file names that statements point at (one copy serves
// until the name changes).
struct BlocksPart {
  LabelNode *freelabels = nullptr;
  Stmt *freestmtlist = nullptr;
  // A deque, because adding at its end does not move the strings already there and statements keep
  // pointers to them.
  std::deque<std::string> filenames;
};
BlocksPart *make_part(BlocksPart *) { return new BlocksPart(); }
// Deletes what lies on the free lists. Nodes of a function get there through freeblocks, so that
// has to come first.
void drop_part(BlocksPart *p) {
  while (LabelNode *n = p->freelabels) {
    p->freelabels = n->link;
    delete n;
  }
  while (Stmt *s = p->freestmtlist) {
    p->freestmtlist = s->link;
    delete s;
  }
  delete p;
}

namespace {
inline BlocksPart &my() { return *genrun().blockpart; }
}  // namespace

bool debugon(void) { return (genrun().hdrflags & IRF_DEBUG) || genrun().genopts.dl; }
bool lineonly(void) { return genrun().genopts.dl && !(genrun().hdrflags & IRF_DEBUG); }

// Returns the node that followed, because the link is overwritten here and a caller walking the
// list could not go on. The node's statements are not touched; freeblocks hands them back
// beforehand.
LabelNode *freelabel(LabelNode *node) {
  LabelNode *next = node->link;
  node->link = my().freelabels;
  my().freelabels = node;
  return next;
}

// The link is reused for the free list, so the next statement is read first. Null is an empty
// chain.
void freestmts(Stmt *first) {
  while (first) {
    Stmt *next = first->link;
    first->link = my().freestmtlist;
    my().freestmtlist = first;
    first = next;
  }
}

void freeblocks(void) {
  for (LabelNode *n = genrun().blocks.labels; n;) {
    freestmts(n->first);
    n = freelabel(n);
  }
  // These pointers would otherwise lead into nodes that the next labelnode or newstmt hands out
  // again.
  genrun().blocks.labels = genrun().blocks.entry = genrun().blocks.current = nullptr;
  genrun().blocks.opentail = nullptr;
  genrun().blocks.loops.clear();
}

static LabelNode *lastlabel(void) {
  LabelNode *n = genrun().blocks.labels;
  while (n && n->link) n = n->link;
  return n;
}

static void append(LabelNode *node) {
  node->link = nullptr;
  if (LabelNode *last = lastlabel()) last->link = node;
  else genrun().blocks.labels = node;
}

// Finds the label or creates it as undefined, so a forward jump can point at a node before its
// label is read. definelabel later moves that same node, and the pointers stay valid.
LabelNode *labelnode(unsigned number) {
  for (LabelNode *n = genrun().blocks.labels; n; n = n->link)
    if (n->number == number) return n;
  LabelNode *n = my().freelabels;
  if (n) my().freelabels = n->link;
  else n = new LabelNode;
  *n = LabelNode{};
  n->number = number;
  n->flags = LN_UNDEFINED;
  append(n);
  return n;
}

// Appends a statement to the open block and returns it, or returns null when no block is open.
// Callers must then not count a reference for it.
Stmt *newstmt(int code, LabelNode *target, int32_t size) {
  Stmt *s = my().freestmtlist;
  if (s) my().freestmtlist = s->link;
  else s = new Stmt;
  *s = Stmt{};
  s->code = (uint16_t)code;
  s->target = target;
  s->size = size;
  // Debug lines written since the last transfer go out with it.
  if (debugon() && genrun().fn.bufpos != genrun().fn.bufmark && (code == ST_JUMP || code == ST_RETURN)) {
    // The statement remembers where the pending debug text starts; the backquote ends that text,
    // and the mark moves past it so that it is not taken twice.
    s->pos = genrun().fn.bufmark;
    bufput("`", 1);
    genrun().fn.bufmark = genrun().fn.bufpos;
  }
  if (code == ST_RETURN) s->line = genrun().blocks.pos.line;
  s->endline = genrun().blocks.pos.endline;
  if (genrun().blocks.opentail) {
    *genrun().blocks.opentail = s;
    // opentail is the address of the link to fill next, so the first statement of a block needs no
    // special case.
    genrun().blocks.opentail = &s->link;
  } else {
    // No block is open: the statement cannot be reached.
    freestmts(s);
    return nullptr;
  }
  return s;
}

// Goes to the end of what the block already holds, so opening it again continues it.
void openblock(LabelNode *node) {
  Stmt **tail = &node->first;
  while (*tail) tail = &(*tail)->link;
  genrun().blocks.opentail = tail;
  genrun().blocks.current = node;
}

void stmtlines(Stmt *tail) {
  if (!genrun().genopts.l || !tail) return;
  tail->line = genrun().blocks.pos.line;
  tail->endline = genrun().blocks.pos.endline;
  // The first character of the stored name is not part of the file name; the test for empty keeps
  // substr from throwing.
  const std::string file = genrun().diagstate.file.empty() ? "" : genrun().diagstate.file.substr(1);
  if (my().filenames.empty() || my().filenames.back() != file) my().filenames.push_back(file);
  tail->file = &my().filenames.back();
}

void definelabel(LabelNode *node) {
  if (!(node->flags & LN_UNDEFINED)) return;
  // Move it to the end: the list follows the order of definition.
  node->flags &= ~(uint32_t)LN_UNDEFINED;
  // The search has no end test: the node must be in the list, as every node from labelnode is.
  LabelNode **p = &genrun().blocks.labels;
  while (*p != node) p = &(*p)->link;
  *p = node->link;
  append(node);
}

void labelrec(int code) {
  regandnot(genrun().regstate.untouched, genrun().regstate.params);
  genrun().fn.labelcount++;
  LabelNode *node = labelnode(getword());
  definelabel(node);
  int32_t line = (int32_t)getlong(nullptr);
  if (line) {
    genrun().diagstate.line = line;
    if (getbyte()) node->flags |= LN_ENTRY;
  }
  node->line = genrun().diagstate.line;
  bool wasopen = genrun().blocks.opentail != nullptr;
  // Falling into the label becomes an explicit jump, so that blocks can be placed in any order.
  // layout removes it again where the label does follow directly.
  if (wasopen) {
    newstmt(ST_JUMP, node, 2);
    node->refs++;
  }
  if (code == IR_LABEL2) {
    node->flags |= LN_ENTRY;
    // With deadswitch at 0 the label gains a reference. Otherwise, if no block was open before it,
    // none is opened now and newstmt drops the statements that follow.
    if (genrun().blocks.deadswitch == 0) {
      node->refs++;
    } else if (!wasopen) {
      genrun().blocks.opentail = nullptr;
      return;
    }
  }
  openblock(node);
}

void jumprec(int code) {
  // Counts a switch value met in unreachable code, or after another such value; labelrec looks at
  // the count for IR_LABEL2.
  if (irisswitchval(code) && (genrun().blocks.deadswitch > 0 || !genrun().blocks.opentail)) genrun().blocks.deadswitch++;
  LabelNode *node = labelnode(getword());
  Stmt *s = newstmt(ST_JUMP, node, 2);
  if (s) node->refs++;
  stmtlines(s);
  // Nothing can fall past the jump, so statements up to the next label are dropped.
  genrun().blocks.opentail = nullptr;
}

void returnrec(void) {
  // The size 1 is not used for placing: stmtsize takes the epilogue's size for a return.
  stmtlines(newstmt(ST_RETURN, nullptr, 1));
  genrun().blocks.opentail = nullptr;
}

// ---------------------------------------------------------------------------
// Transfers: mnemonics by the order short 158, 152..157, 172..175, then the
// long forms eleven places later.

static const uint16_t order[22] = {158, 152, 153, 154, 155, 156, 157, 172, 173, 174, 175,
                                   139, 141, 142, 136, 135, 138, 143, 168, 169, 170, 171};
static const char *const names[11] = {"b", "blt", "ble", "bgt", "bge", "beq", "bne", "blt", "ble", "bgt", "bge"};
// Positions within a group of eleven: 1 (blt) and 4 (bge) are opposites, as are 2 and 3, 5 and 6,
// 7 and 10, 8 and 9. The unconditional jump at 0 maps to itself.
static const int inverse[11] = {0, 4, 3, 2, 1, 6, 5, 10, 9, 8, 7};

static int slot(int code) {
  for (int i = 0; i < 22; i++)
    if (order[i] == code) return i;
  return -1;
}

static bool istransfer(int code) { return slot(code) >= 0; }
static bool isuncond(int code) { return code == ST_JUMP || code == ST_SHORTJUMP; }
// The first eleven entries of the order are the short forms, the rest the long ones.
static bool islong(int code) { return slot(code) >= 11; }

const char *mnemonic(int code) {
  int i = slot(code);
  return i < 0 ? "" : names[i % 11];
}

// Goes through the position in the order. Code 141 is at 12, so 1 in its group, whose inverse is
// 4: the short form is order[4], 155, and the long one order[15], 135. A code that is no transfer
// comes back unchanged.
int invertjump(int code, bool shortform) {
  int i = slot(code);
  if (i < 0) return code;
  return order[inverse[i % 11] + (shortform ? 0 : 11)];
}

static int shortof(int code) { return islong(code) ? order[slot(code) - 11] : code; }

// ---------------------------------------------------------------------------

void reach(LabelNode *block, int limit) {
  // A splice below changes s->link, so this same loop runs on into the target's statements.
  for (Stmt *s = block->first; s; s = s->link) {
    if (!istransfer(s->code)) continue;
    // Thread jumps to jumps, at most as many steps as there are labels.
    for (int steps = 0; steps < limit && s->target->first && s->target->first->code == ST_JUMP; steps++) {
      // The reference moves along with the jump. The limit ends the loop for labels that jump to
      // each other in a circle.
      LabelNode *old = s->target;
      s->target = old->first->target;
      old->refs--;
      s->target->refs++;
    }
    LabelNode *t = s->target;
    if (isuncond(s->code)) {
      // An entry label or a block already placed elsewhere cannot be moved here, so the jump stays
      // and ends this chain.
      if (t->flags & (LN_ENTRY | LN_REACHED)) return;
      // The target's block follows this jump in place of the jump.
      t->flags |= LN_REACHED;
      t->flags &= ~(uint32_t)LN_PLACED;
      t->refs--;
      s->code = ST_SPLICED;
      s->size = 0;
      // The target is left in the spliced statement, because layout uses it to give the label its
      // address inside this block.
      s->link = t->first;
      // The statements now belong to this chain alone; left in both, freeblocks would put them on
      // the free list twice.
      t->first = nullptr;
      if (t->flags & LN_VISITED) return;
      t->flags |= LN_VISITED;
    } else if (!(t->flags & LN_VISITED)) {
      // The target of a conditional jump becomes a block of its own, marked before the recursion
      // so that a loop back to it ends.
      t->flags |= LN_VISITED | LN_REACHED | LN_PLACED;
      reach(t, limit);
    }
  }
}

// The reach of a short jump, counted from its own address: from 200 it covers 72 to 327.
static bool inrange(int32_t from, int32_t to) { return to - from >= -128 && to - from <= 127; }

static int32_t stmtsize(const Stmt *s) { return s->code == ST_RETURN ? genrun().blocks.episize : s->size; }

// Each round lays the blocks out first and then decides on those addresses
// alone, so that one decision never mixes addresses from before and after
// another one of the same round.
void layout(LabelNode *list) {
  // Shorter code can bring further targets into reach, so rounds repeat until one changes nothing.
  for (bool changed = true; changed;) {
    changed = false;
    int32_t addr = 3;
    for (LabelNode *b = list; b; b = b->link) {
      if (!(b->flags & LN_PLACED)) continue;
      b->addr = addr;
      for (Stmt *s = b->first; s; s = s->link) {
        s->addr = addr;
        // Labels spliced into another block, or made for a shared epilogue, are not placed
        // themselves and get their address here.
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
          // For example blt L1 at 10, b L2 at 12 and L1 at 14 become bge L2. L1 loses a reference;
          // L2's count stays, since the removed jump's reference passes to this one.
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
          // The target is the next address, so the jump does nothing and goes.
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
          // Sharing must save space: a near jump has size 1 and a far one 2, so an epilogue of 2
          // is shared only when near.
          if (genrun().blocks.episize > 1 && earlier && (near || genrun().blocks.episize > 2)) {
            // One epilogue serves both returns.
            if (!earlier->target) {
              // The later return keeps the epilogue and gets a label, and the earlier one becomes
              // a jump to it. A third return then finds earlier->target set and jumps back to that
              // label instead.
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
          // Only a return that still is one can be shared by those after it.
          if (s->code == ST_RETURN) earlier = s;
        }
      }
    }
  }
}
