// The instruction list: the line parser, list operations, label references,
// deletion with the -c comment, writing a node back, and the operand text
// routines the rules use.
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "opt.h"
#include "support.h"
#include "textlib.h"


static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The dot counts as part of a word so that ParseLine reads "add." in one piece and can take the
// record dot off afterwards.
static bool IsWordChar(char c) { return isalnum((unsigned char)c) || c == '_' || c == '.'; }

static char *CopyText(const char *text, size_t len) {
  char *t = (char *)newblock(len + 1, nullptr);
  memcpy(t, text, len);
  t[len] = 0;
  return t;
}

// The copy is made before the old text is freed, so text may point into the node's own text. len
// leaves out the terminator, which CopyText adds.
void SetNodeText(InsnNode *node, const char *text, size_t len) {
  char *t = CopyText(text, len);
  if (node->text) freeblock(node->text, nullptr);
  node->text = t;
}

// Callers count on a zeroed block: SetNodeText tests node->text before freeing it, and ParseLine
// ORs register masks into fields it has not set.
static InsnNode *NewNode() { return (InsnNode *)newblock(sizeof(InsnNode), nullptr); }

// Neither unlinks the node nor frees a label's LabelRefs. While the list is still in use,
// UnlinkNode and, for a label, UnchainLabel must run first.
void FreeNode(InsnNode *node) {
  if (node->text) freeblock(node->text, nullptr);
  freeblock(node, nullptr);
}

size_t LabelNameLength(const InsnNode *label) {
  const char *c = strchr(label->text, ':');
  return c ? (size_t)(c - label->text) : strlen(label->text);
}

// --- the number reader ---------------------------------------------------------

const char *ReadNumber(const char *text, int32_t *value) {
  // The result is the position just after the number, or nullptr with *value left untouched. What
  // follows the number, such as "(r3)", is for the caller to look at.
  const char *p = text;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  uint64_t v = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    if (!isxdigit((unsigned char)*p)) return nullptr;
    for (; isxdigit((unsigned char)*p); p++) {
      v = v * 16 + (uint64_t)(isdigit((unsigned char)*p) ? *p - '0' : (tolower((unsigned char)*p) - 'a' + 10));
      // Testing after each digit keeps v within 32 bits before the next multiplication, so the
      // 64-bit value cannot wrap however long the digit string is.
      if (v > 0xFFFFFFFFu) return nullptr;
    }
  } else if (p[0] == '0') {
    p++;
  } else if (*p >= '1' && *p <= '9') {
    for (; isdigit((unsigned char)*p); p++) {
      v = v * 10 + (uint64_t)(*p - '0');
      if (v > 0xFFFFFFFFu) return nullptr;
    }
  } else {
    return nullptr;
  }
  // "10h", "010", "12ab" and the like are not numbers this reader knows.
  if (isalnum((unsigned char)*p) || *p == '_' || *p == '$') return nullptr;
  uint32_t w = (uint32_t)v;
  // Unsigned negation wraps by definition, so the result is a 32-bit pattern, not a range-checked
  // signed value: "-1" and "4294967295" both come out as -1.
  if (neg) w = 0u - w;
  *value = (int32_t)w;
  return p;
}

// Looks no further than the first character after a sign. "10h" passes here although ReadNumber
// refuses it; SplitMemory turns that difference into an unreadable operand.
bool IsNumber(const char *text) {
  if (*text == '+' || *text == '-') text++;
  return isdigit((unsigned char)*text) != 0;
}

// --- the line parser -------------------------------------------------------------

bool FitsByteLane(uint32_t v) {
  // The value fits if the bits outside one of the four bytes are all clear or all set. 0x0000FF00
  // fits with k = 1 and 0xFFFFFF12 with k = 0; 0x1234 spreads over two bytes and fits nowhere.
  for (int k = 0; k < 4; k++) {
    uint32_t outside = ~(0xFFu << (8 * k));
    if ((v & outside) == 0 || (v & outside) == outside) return true;
  }
  return false;
}

static void AddImplicit(InsnNode *n, const MnemonicEntry &e) {
  // A table row holds a single use/def pair, and its attributes say which register class the pair
  // belongs to. ATTR_SPECIAL is tested first, so it wins over ATTR_FLOAT if a row has both.
  if (e.attributes & ATTR_SPECIAL) {
    n->useSpecial |= e.implicitUse;
    n->defSpecial |= e.implicitDef;
  } else if (e.attributes & ATTR_FLOAT) {
    n->useFpr |= e.implicitUse;
    n->defFpr |= e.implicitDef;
  } else {
    n->useGpr |= e.implicitUse;
    n->defGpr |= e.implicitDef;
  }
}

// Registers of one operand, by class.
struct OperandRegs {
  // gpr leaves out registers in parentheses: those form an address and are read, whichever operand
  // they stand in.
  uint32_t gpr, special, fpr;
  uint32_t allGpr;   // including those in parentheses
  // Set by any word, register or not, so a plain number also counts as an operand.
  bool any;
};

// Splits the text at commas outside parentheses and collects registers per operand. The first
// operand is kept apart because the format decides whether it is read or written; the later ones
// are read. The masks are then merged into the node, so its fields must start out zero.
static void ParseOperands(InsnNode *n, const MnemonicEntry &e, const char *ops, size_t len) {
  OperandRegs first{}, later{}, cur{}, second{};
  int index = 0, count = 0, depth = 0;
  size_t i = 0;
  auto endOperand = [&]() {
    if (cur.any) count++;
    if (index == 0) {
      first = cur;
    } else {
      later.gpr |= cur.gpr;
      later.special |= cur.special;
      later.fpr |= cur.fpr;
      if (index == 1) {
        // Kept by itself for the update forms, which write back to the base register named in the
        // second operand.
        second = cur;
        // isel with r0 as its second operand means the value 0.
        if (e.implicitUse == SP_CR0 && later.gpr == 1) later.gpr = 0;
      }
    }
    cur = OperandRegs{};
    index++;
  };
  while (i <= len) {
    char c = i < len ? ops[i] : 0;
    if (c == 0) {
      endOperand();
      break;
    }
    if (c == ',' && depth == 0) {
      endOperand();
      i++;
      continue;
    }
    if (c == '(') {
      depth++;
      i++;
      continue;
    }
    if (c == ')') {
      if (depth > 0) depth--;
      i++;
      continue;
    }
    // A comma gets this far only inside parentheses, where it separates words but does not end the
    // operand.
    if (IsBlank(c) || c == ',') {
      i++;
      continue;
    }
    size_t start = i;
    while (i < len && !IsBlank(ops[i]) && ops[i] != ',' && ops[i] != '(' && ops[i] != ')') i++;
    cur.any = true;
    int r = LookupRegister(ops + start, i - start);
    // Numbers and symbols are no registers; they have already been counted through cur.any.
    if (r < 0) continue;
    uint32_t mask = registerNames[r].mask;
    char k = registerNames[r].name[0];
    if (k == 'r' || k == 'R') {
      cur.allGpr |= mask;
      if (depth > 0) n->useGpr |= mask;
      else cur.gpr |= mask;
    } else if (k == 'f' || k == 'F') {
      cur.fpr |= mask;
    } else {
      cur.special |= mask;
    }
  }
  n->operandCount = (uint8_t)(count > 255 ? 255 : count);

  int format = e.attributes & ATTR_FORMAT;
  // Turns a mask into all registers from its lowest one up. For r29 the lowest bit is 0x20000000,
  // one less is 0x1FFFFFFF, and the complement 0xE0000000 stands for r29, r30 and r31. An empty
  // mask stays empty.
  auto upward = [](uint32_t m) { return m ? ~((m & (0u - m)) - 1) : 0u; };
  switch (format) {
  // Compares and stores read their first operand; in the default case below it is the destination.
  case ATTR_FMT_COMPARE:
  case ATTR_FMT_STORE:
    n->useGpr |= first.gpr;
    n->useSpecial |= first.special;
    n->useFpr |= first.fpr;
    break;
  case ATTR_FMT_LOADMULTIPLE:
    n->defGpr |= upward(first.gpr);
    n->defSpecial |= first.special;
    n->defFpr |= first.fpr;
    break;
  case ATTR_FMT_STOREMULTIPLE:
    n->useGpr |= upward(first.gpr);
    n->useSpecial |= first.special;
    n->useFpr |= first.fpr;
    break;
  default:
    n->defGpr |= first.gpr;
    n->defSpecial |= first.special;
    n->defFpr |= first.fpr;
    break;
  }
  n->useGpr |= later.gpr;
  n->useSpecial |= later.special;
  n->useFpr |= later.fpr;
  // allGpr is used because the base may stand in parentheses: "lwzu r3,4(r5)" writes r5 as well as
  // r3.
  if ((e.attributes & ATTR_UPDATE) && first.any) n->defGpr |= second.allGpr;

  // Every format keeps the row's implicit effects; load and store multiple
  // too: a store-multiple writes memory like any store.
  AddImplicit(n, e);
  if (format == ATTR_FMT_ARITH) {
    // With fewer operands than the full form the destination is also a source: a three-operand row
    // given "r3,r4" both reads and writes r3. A row with neither attribute reads its first operand
    // in every case.
    bool keepsFirst = ((e.attributes & ATTR_THREEOP) && count > 2) || ((e.attributes & ATTR_TWOOP) && count > 1);
    if (!keepsFirst) {
      n->useGpr |= first.gpr;
      n->useSpecial |= first.special;
      n->useFpr |= first.fpr;
    }
  }
}

// Makes one unlinked node from a line: a label, an instruction, or text kept as it stands when
// nothing else matches. Lines have to be parsed in source order, because a vle line changes how
// later andi and andis lines are described. InsertAfter puts the node in the list, and jump
// targets are linked separately.
InsnNode *ParseLine(const char *text) {
  // With a null text the line is taken from linebuf, where ReplaceOperand, for one, leaves its
  // result.
  if (text) optrun().linebuf.assign(text);
  size_t end = optrun().linebuf.size();
  while (end > 0 && IsBlank(optrun().linebuf[end - 1])) end--;
  optrun().linebuf.resize(end);
  // Points into linebuf, so nothing may change that string until the node has its own copy of the
  // text.
  const char *line = optrun().linebuf.c_str();

  InsnNode *n = NewNode();
  size_t p = 0;
  while (IsBlank(line[p])) p++;
  auto other = [&]() {
    // The whole line is stored, leading blanks included, so WriteNode can put it out unchanged.
    n->kind = KIND_OTHER;
    SetNodeText(n, line, end);
    if (strncmp(line + p, ".dentry", 7) == 0) {
      optrun().optstate.dentry = n;
      optrun().optstate.debugEntries = 1;
    }
    return n;
  };
  char c = line[p];
  // This comes before the label test, so a name that begins with a dot is kept as text even when a
  // colon follows.
  if (c == ';' || c == '/' || c == '.') return other();

  size_t q = p;
  while (IsWordChar(line[q])) q++;
  size_t r = q;
  while (IsBlank(line[r])) r++;
  if (q > p && line[r] == ':') {
    if (strncmp(line + p, "OFST:\tset\t", 10) == 0) {
      int v = 0;
      scannum(line + p + 10, &v, 10);
      optrun().optstate.ofst = v;
      return other();
    }
    size_t t = r + 1;
    while (IsBlank(line[t])) t++;
    // A label with more on its line than a comment is kept whole as text and does not become a
    // jump target. A comment after a plain label is dropped.
    if (line[t] && line[t] != ';') {
      other();
      n->kind |= KIND_LABELTEXT;
      return n;
    }
    n->kind = KIND_LABEL;
    std::string label(line + p, q - p);
    label += ':';
    SetNodeText(n, label.data(), label.size());
    return n;
  }
  if (strncmp(line + p, "vle\to", 5) == 0) {
    optrun().optstate.vle = line[p + 5] == 'n';
    return other();
  }

  size_t wlen = q - p;
  bool record = false, overflow = false;
  // The dot is removed before the "o" because it comes last: "addo." loses the dot, then the "o",
  // and "add" is looked up. Both suffixes live on as bits in defSpecial, from which WriteNode and
  // DeleteNode spell them again.
  if (wlen > 0 && line[p + wlen - 1] == '.') {
    record = true;
    wlen--;
  }
  if (wlen > 0 && line[p + wlen - 1] == 'o') {
    overflow = true;
    wlen--;
  }
  int row = wlen > 0 ? LookupMnemonic(line + p, wlen) : -1;
  if (row < 0) return other();

  const MnemonicEntry &e = mnemonics[row];
  // The table row shares this field with the flags, and EntryOfIndex takes it from there.
  // Overwriting kind therefore loses the mnemonic.
  n->kind = (uint16_t)(KIND_INSN | row);
  if (record) n->defSpecial |= SP_RECORD | SP_CR0;
  if (overflow) n->defSpecial |= SP_OVERFLOW;
  size_t o = q;
  while (IsBlank(line[o])) o++;
  size_t oe = o;
  while (oe < end && line[oe] != ';') oe++;
  while (oe > o && IsBlank(line[oe - 1])) oe--;
  ParseOperands(n, e, line + o, oe - o);
  SetNodeText(n, line + o, oe - o);
  if (e.attributes & ATTR_BYTE) n->width = 1;
  else if (e.attributes & ATTR_HALF) n->width = 2;

  if (e.name[0] == 'a' && !record && (strcmp(e.name, "andi") == 0 || strcmp(e.name, "andis") == 0)) {
    // Book E has only the record form of these: the assembler writes andi. for andi.
    if (!optrun().optstate.vle) n->defSpecial |= SP_CR0;
  }
  if (e.name[0] == 'a' && optrun().optstate.vle && n->operandCount == 2 && !record &&
      (strcmp(e.name, "andi") == 0 || strcmp(e.name, "andis") == 0)) {
    // Needs operandCount and the node's own text, so it has to follow ParseOperands and
    // SetNodeText. "andi r3,0xFF00" fits a byte lane and leaves CR0 alone; "andi r3,0x1234" does
    // not fit and is marked as setting CR0.
    int32_t v = 0;
    const char *imm = NextOperand(n->text, 1);
    // An immediate this reader cannot tell is taken as not fitting a byte lane.
    if (imm == n->text || !ReadNumber(imm, &v) || !FitsByteLane((uint32_t)v)) n->defSpecial |= SP_CR0;
  }
  if (e.name[0] == 'b') {
    bool helper = false;
    if (strncmp(n->text, "c_", 2) == 0) {
      size_t hl = strcspn(n->text + 2, ",");
      helper = ApplyRuntimeHelper(n, n->text + 2, hl);
    }
    // A routine the helper table does not know clobbers like any call.
    if (!helper && (n->defSpecial & (SP_CALL | SP_RETURN))) {
      // Bit n stands for rn, so this is r0 and r3 to r10. r11 and r12 are not in the mask, and
      // RegsDead does not take them as overwritten on its account.
      n->defGpr |= 0x7F9;
      n->defSpecial |= SP_CR0;
    }
  }
  return n;
}

// --- list operations ------------------------------------------------------------------

void InsertAfter(InsnNode *prev, InsnNode *node) {
  // A null prev means the front of the list. The node must not be linked already, since its old
  // neighbours are not updated.
  node->prev = prev;
  if (prev) {
    node->next = prev->next;
    prev->next = node;
  } else {
    node->next = optrun().optstate.head;
    optrun().optstate.head = node;
  }
  if (node->next) node->next->prev = node;
  else optrun().optstate.tail = node;
}

// Takes the node out and moves head or tail if it stood at an end. The node, its text and its
// label references stay as they are.
void UnlinkNode(InsnNode *node) {
  if (node->prev) node->prev->next = node->next;
  else optrun().optstate.head = node->next;
  if (node->next) node->next->prev = node->prev;
  else optrun().optstate.tail = node->prev;
  node->next = node->prev = nullptr;
}

// after must be another node than the one moved; null moves the node to the front.
void MoveAfter(InsnNode *node, InsnNode *after) {
  UnlinkNode(node);
  InsertAfter(after, node);
}

static bool IsLabel(const InsnNode *n) { return n && (n->kind & KIND_LABEL); }

// Removes a label from the label chain and frees its record.
static void UnchainLabel(InsnNode *label) {
  // Referrers are not told: their link.target still points at the label, so before a label is
  // freed for good they must be gone or point elsewhere. A second call finds no record and does
  // nothing.
  LabelRefs *refs = label->link.refs;
  if (!refs) return;
  if (optrun().optstate.labelChain == label) {
    optrun().optstate.labelChain = refs->nextLabel;
  } else {
    for (InsnNode *l = optrun().optstate.labelChain; l; l = l->link.refs->nextLabel)
      if (l->link.refs->nextLabel == label) {
        l->link.refs->nextLabel = refs->nextLabel;
        break;
      }
  }
  if (optrun().optstate.labelTail == label) {
    optrun().optstate.labelTail = nullptr;
    // The chain is linked forwards only, so the new tail is found by walking it from the start.
    for (InsnNode *l = optrun().optstate.labelChain; l; l = l->link.refs->nextLabel) optrun().optstate.labelTail = l;
  }
  delete refs;
  label->link.refs = nullptr;
}

// A kept label that loses its last referrer stays in the output as text.
static void LabelToOther(InsnNode *label) {
  // The text, with its colon, is untouched and is still written, but without KIND_LABEL the node
  // no longer stops or redirects the walks.
  UnchainLabel(label);
  label->kind = (uint16_t)(KIND_OTHER | (label->kind & KIND_KEEP));
}

// Takes a jump or table line off its label's list. If that was the last entry, the label itself is
// deleted or turned into text, so the caller must not go on using a pointer to it.
void DropReferrer(InsnNode *node) {
  InsnNode *label = node->link.target;
  node->link.target = nullptr;
  if (!IsLabel(label) || !label->link.refs) return;
  std::vector<InsnNode *> &r = label->link.refs->referrers;
  for (size_t i = 0; i < r.size(); i++)
    if (r[i] == node) {
      // The last entry fills the gap, so the order of the referrers is not kept.
      r[i] = r.back();
      r.pop_back();
      break;
    }
  if (r.empty()) {
    if (label->kind & KIND_KEEP) LabelToOther(label);
    else DeleteNode(label);
  }
}

// Returns where a walk can go on: the next node, else the previous one, or null once the list is
// empty. With keepComments an instruction stays in the list as a comment and is itself returned.
InsnNode *DeleteNode(InsnNode *node) {
  if (IsLabel(node)) UnchainLabel(node);
  else if (node->link.target) DropReferrer(node);

  if (optrun().optstate.keepComments && (node->kind & KIND_INSN)) {
    const MnemonicEntry &e = EntryOfIndex(node->kind);
    std::string s = ";***** ";
    s += e.name;
    if (node->defSpecial & SP_OVERFLOW) s += 'o';
    if (node->defSpecial & SP_RECORD) s += '.';
    s += ' ';
    s += node->text;
    if (optrun().optstate.ruleName && *optrun().optstate.ruleName) {
      s += " ***** ";
      s += optrun().optstate.ruleName;
    }
    SetNodeText(node, s.data(), s.size());
    node->kind = KIND_OTHER;
    node->link.target = nullptr;
    // Cleared masks keep the comment from counting as a reader or writer of registers.
    node->useGpr = node->defGpr = node->useSpecial = node->defSpecial = node->useFpr = node->defFpr = 0;
    return node;
  }
  // Read only now because DropReferrer may have freed the neighbour: deleting "b L1" right before
  // an otherwise unused L1 also deletes that label.
  InsnNode *after = node->next ? node->next : node->prev;
  if (optrun().optstate.dentry == node) optrun().optstate.dentry = nullptr;
  if (optrun().optstate.entryLabel == node) optrun().optstate.entryLabel = nullptr;
  UnlinkNode(node);
  FreeNode(node);
  return after;
}

InsnNode *RewriteNode(InsnNode *node, const std::string &text) {
  // The old node is freed at the end, so callers must go on with the returned one.
  InsnNode *n = ParseLine(text.c_str());
  InsertAfter(node->prev, n);
  InsnNode *label = node->link.target;
  if (IsInsn(node) && label && IsLabel(label) && label->link.refs && IsInsn(n) && (n->defSpecial & SP_JUMP)) {
    // The new jump takes the old one's place among the label's referrers.
    for (InsnNode *&r : label->link.refs->referrers)
      if (r == node) r = n;
    // The link is carried over without comparing names, so the new text has to name the same label
    // as the old.
    n->link.target = label;
  } else if (IsInsn(node) && label) {
    // The new instruction is no jump, so the label loses a referrer and may vanish with it.
    DropReferrer(node);
  }
  node->link.target = nullptr;
  UnlinkNode(node);
  FreeNode(node);
  return n;
}

void RegisterLabel(InsnNode *label) {
  // A label already in the chain is left alone. Others go to the end, so registering them in list
  // order keeps the chain in list order.
  if (label->link.refs) return;
  label->link.refs = new LabelRefs{nullptr, {}};
  if (optrun().optstate.labelTail && optrun().optstate.labelTail->link.refs) optrun().optstate.labelTail->link.refs->nextLabel = label;
  else if (!optrun().optstate.labelChain) optrun().optstate.labelChain = label;
  else {
    InsnNode *l = optrun().optstate.labelChain;
    while (l->link.refs->nextLabel) l = l->link.refs->nextLabel;
    l->link.refs->nextLabel = label;
  }
  optrun().optstate.labelTail = label;
}

// Puts the label in front of before, or at the end of the list if that is null. Names are padded
// to three digits: LC007, LC012, LC100.
InsnNode *NewLabel(InsnNode *before, int capacity) {
  InsnNode *label = NewNode();
  label->kind = KIND_LABEL;
  std::string name = "LC";
  int k = ++optrun().optstate.labelCounter;
  if (k < 100) name += '0';
  if (k < 10) name += '0';
  name += numtext(k, 10);
  name += ':';
  SetNodeText(label, name.data(), name.size());
  InsertAfter(before ? before->prev : optrun().optstate.tail, label);
  label->link.refs = new LabelRefs{nullptr, {}};
  // These are null entries for the caller to fill by index. One left empty still counts in size(),
  // so the label does not look unused.
  label->link.refs->referrers.resize(capacity > 0 ? (size_t)capacity : 0);
  // The nearest chained label ahead is the predecessor in the chain, which keeps the chain in list
  // order.
  InsnNode *p = label->prev;
  while (p && !(IsLabel(p) && p->link.refs)) p = p->prev;
  if (p) {
    label->link.refs->nextLabel = p->link.refs->nextLabel;
    p->link.refs->nextLabel = label;
    if (optrun().optstate.labelTail == p) optrun().optstate.labelTail = label;
  } else {
    label->link.refs->nextLabel = optrun().optstate.labelChain;
    optrun().optstate.labelChain = label;
    if (!optrun().optstate.labelTail) optrun().optstate.labelTail = label;
  }
  return label;
}

static InsnNode *FindChainLabel(const char *name, size_t len) {
  for (InsnNode *l = optrun().optstate.labelChain; l; l = l->link.refs->nextLabel)
    if (LabelNameLength(l) == len && memcmp(l->text, name, len) == 0) return l;
  return nullptr;
}

static const char *JumpLabelText(const InsnNode *node) {
  // The label is the last operand: "cr1,L5" gives "L5", and text without a comma is the name
  // itself.
  const char *c = strrchr(node->text, ',');
  return c ? c + 1 : node->text;
}

// Links one new jump without rebuilding everything. It does not look for an earlier link, so
// calling it twice enters the node twice; an unknown name leaves the node without a target.
void AttachLabelRef(InsnNode *node) {
  const char *name = JumpLabelText(node);
  InsnNode *l = FindChainLabel(name, strlen(name));
  if (!l) return;
  node->link.target = l;
  l->link.refs->referrers.push_back(node);
}

// --- writing ------------------------------------------------------------------------------

void WriteNode(InsnNode *node) {
  // Leaves the line in linebuf and frees the node without unlinking it, so the caller has to fetch
  // node->next beforehand. Later jumps back to a written label keep a stale link.target, but
  // writing them uses only their text.
  if (node->kind & KIND_INSN) {
    optrun().linebuf = '\t';
    optrun().linebuf += EntryOfIndex(node->kind).name;
    if (node->defSpecial & SP_OVERFLOW) optrun().linebuf += 'o';
    if (node->defSpecial & SP_RECORD) optrun().linebuf += '.';
    if (node->text[0]) {
      optrun().linebuf += '\t';
      optrun().linebuf += node->text;
    }
  } else {
    optrun().linebuf = node->text;
  }
  if (IsLabel(node)) UnchainLabel(node);
  FreeNode(node);
}

// --- label references ------------------------------------------------------------------

static const char kTableLine[] = "\tdc.l\tL";

// Rebuilds the links from the text: clears the old lists, ties jumps and table lines to labels by
// name, then drops labels without referrers and turns jumps out of the function into returns.
void BuildLabelRefs() {
  std::unordered_map<std::string_view, InsnNode *> byName;
  for (InsnNode *l = optrun().optstate.labelChain; l; l = l->link.refs->nextLabel) {
    l->link.refs->referrers.clear();
    // The keys point into the label texts, so labels may be deleted only after the last lookup. Of
    // two labels with the same name the first in the chain is used.
    byName.emplace(std::string_view(l->text, LabelNameLength(l)), l);
  }
  for (InsnNode *n = optrun().optstate.head; n; n = n->next) {
    std::string_view name;
    if ((n->kind & KIND_INSN) && (n->defSpecial & SP_JUMP)) {
      name = JumpLabelText(n);
    } else if ((n->kind & KIND_OTHER) && strncmp(n->text, kTableLine, 7) == 0) {
      // Skips the six characters before the "L", which belongs to the name.
      name = n->text + 6;
    } else {
      continue;
    }
    n->link.target = nullptr;
    auto it = byName.find(name);
    if (it == byName.end()) continue;
    n->link.target = it->second;
    it->second->link.refs->referrers.push_back(n);
  }
  // A conditional jump to a name the function does not define: fatal, unless
  // the line is one that must not change (inline assembly, or outside any
  // function), which may name a label defined elsewhere; such a function is
  // left as written.
  for (InsnNode *n = optrun().optstate.head; n; n = n->next) {
    if (!(n->kind & KIND_INSN) || !(n->defSpecial & SP_JUMP) || n->link.target) continue;
    if (!(n->useSpecial & SP_BRANCH)) continue;
    if (!(n->kind & KIND_KEEP)) OptFatal("bad branch label ", n->text);
    optrun().optstate.leaveAsWritten = 1;
    // Leaving here keeps unreferenced labels and the unresolved jumps just as they were parsed.
    return;
  }
  for (InsnNode *l = optrun().optstate.labelChain; l;) {
    // Fetched first, because both branches below free the record that holds it.
    InsnNode *next = l->link.refs->nextLabel;
    if (l->link.refs->referrers.empty()) {
      if (l->kind & KIND_KEEP) LabelToOther(l);
      else DeleteNode(l);
    }
    l = next;
  }
  for (InsnNode *n = optrun().optstate.head; n; n = n->next) {
    if (!(n->kind & KIND_INSN) || !(n->defSpecial & SP_JUMP) || n->link.target) continue;
    // A jump to a name the function does not define leaves it.
    n->defSpecial = (n->defSpecial & ~SP_JUMP) | SP_RETURN;
    InsnNode *after = n->next;
    while (after && !(after->kind & KIND_INSN)) after = after->next;
    // The jump stays protected only if the next instruction is protected too.
    if (!after || !(after->kind & KIND_KEEP)) n->kind &= (uint16_t)~KIND_KEEP;
  }
}

void MergeLabels() {
  for (InsnNode *l = optrun().optstate.labelChain; l; l = l->link.refs->nextLabel) {
    // Folds each following label into l as long as only KIND_OTHER nodes lie between them; a kept
    // label on either side ends it. The first name survives because l stays in the chain that the
    // outer loop walks.
    while (!(l->kind & KIND_KEEP)) {
      InsnNode *m = l->next;
      while (m && (m->kind & KIND_OTHER)) m = m->next;
      if (!IsLabel(m) || (m->kind & KIND_KEEP) || !m->link.refs) break;
      size_t lname = LabelNameLength(l), mname = LabelNameLength(m);
      for (InsnNode *r : m->link.refs->referrers) {
        if (!r) continue;
        r->link.target = l;
        std::string t = r->text;
        // The name ends a jump's text, so that many characters are cut off the end: "cr1,L12"
        // merged into L7 becomes "cr1,L7". In a table line the name starts at offset 6.
        if (r->kind & KIND_INSN) t.replace(t.size() - (mname <= t.size() ? mname : t.size()), std::string::npos, l->text, lname);
        else t.replace(6, std::string::npos, l->text, lname);
        SetNodeText(r, t.data(), t.size());
        l->link.refs->referrers.push_back(r);
      }
      m->link.refs->referrers.clear();
      DeleteNode(m);
    }
  }
}

// --- operand text routines -----------------------------------------------------------------

const char *NextOperand(const char *text, int skip) {
  // Finds the first comma outside parentheses; skip 0 gives the comma, 1 the operand after it.
  // Without a comma the result is text itself, which callers compare against.
  int depth = 0;
  for (const char *p = text; *p; p++) {
    if (*p == '(') depth++;
    else if (*p == ')') depth--;
    else if (*p == ',' && depth == 0) return p + skip;
  }
  return text;
}

static size_t FirstOperandLength(const char *text) {
  const char *c = NextOperand(text, 0);
  return c == text ? strlen(text) : (size_t)(c - text);
}

// Compares spelling, not value: "0x10" and "16" count as different.
bool OperandsEqual(const char *a, const char *b) {
  size_t la = FirstOperandLength(a), lb = FirstOperandLength(b);
  return la == lb && memcmp(a, b, la) == 0;
}

// Leaves the node alone and builds the new line in linebuf, for ParseLine or RewriteNode to pick
// up before something else overwrites it.
bool ReplaceOperand(InsnNode *node, const char *old, size_t oldLen, const char *repl, size_t replLen) {
  const MnemonicEntry &e = EntryOfIndex(node->kind);
  std::string out = e.name;
  if (node->defSpecial & SP_OVERFLOW) out += 'o';
  if (node->defSpecial & SP_RECORD) out += '.';
  out += ' ';
  const char *t = node->text;
  bool replaced = false;
  for (size_t i = 0; t[i];) {
    // A match must fill the whole place between separators: replacing r3 by r5 in "r3,r30,4(r3)"
    // gives "r5,r30,4(r5)" and leaves r30 alone.
    bool start = i == 0 || t[i - 1] == ',' || t[i - 1] == '(';
    if (start && strncmp(t + i, old, oldLen) == 0) {
      char after = t[i + oldLen];
      if (after == 0 || after == ',' || after == ')') {
        out.append(repl, replLen);
        i += oldLen;
        replaced = true;
        continue;
      }
    }
    out += t[i++];
  }
  optrun().linebuf = out;
  return replaced;
}

// Splits "sym+disp(base)" into its symbol, displacement and base text.
struct MemOperand {
  // Both views point into the operand text and are valid only as long as it is.
  std::string_view sym, base;
  int32_t disp;
  bool numeric, readable;
};

static MemOperand SplitMemory(const char *text) {
  MemOperand m{{}, {}, 0, false, true};
  const char *p = text;
  // "tab+8(r3)" gives sym "tab", disp 8 and base "(r3)"; "8(r1)" gives an empty sym and numeric
  // set. Without a displacement disp stays 0.
  if (IsNumber(p)) {
    m.numeric = true;
  } else {
    const char *s = p;
    while (*p && *p != '+' && *p != '-' && *p != '(') p++;
    m.sym = std::string_view(s, (size_t)(p - s));
  }
  if (*p == '+' || *p == '-' || isdigit((unsigned char)*p)) {
    const char *e = ReadNumber(p, &m.disp);
    if (!e) {
      m.readable = false;
      return m;
    }
    p = e;
  }
  m.base = std::string_view(p);
  return m;
}

bool MemoryOverlap(const char *a, int widthA, const char *b, int widthB) {
  MemOperand ma = SplitMemory(a), mb = SplitMemory(b);
  // A displacement this reader cannot tell may be anywhere.
  if (!ma.readable || !mb.readable) return true;
  if (ma.numeric != mb.numeric || ma.sym != mb.sym || ma.base != mb.base) return false;
  // Indexed by the node's width as ParseLine sets it: 1 for a byte, 2 for a halfword, and 0 for
  // the rest, taken as four bytes.
  static const int sizes[] = {4, 1, 2};
  int64_t sa = sizes[widthA >= 0 && widthA <= 2 ? widthA : 0];
  int64_t sb = sizes[widthB >= 0 && widthB <= 2 ? widthB : 0];
  int64_t da = ma.disp, db = mb.disp;
  // Half-open ranges: a word at 8 and a halfword at 10 overlap (8 < 12 and 10 < 12), words at 8
  // and 12 do not (12 < 12 fails). The sums are 64-bit so that displacements near the 32-bit limit
  // do not overflow.
  return da < db + sb && db < da + sa;
}
