// Lookups in the mnemonic table, the register names and the run-time helpers.
#include <cstring>

#include "opt.h"

// Binary search; the word is folded to lower case as it is compared, and a
// row matches only when both strings end together.
int LookupMnemonic(const char *word, size_t len) {
  // The halving relies on the rows being in ascending byte order. A row out of order can hide
  // itself and its neighbours from the search even though they are in the table.
  int lo = 0, hi = MNEMONIC_ROWS - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const char *name = mnemonics[mid].name;
    int diff = 0;
    size_t i = 0;
    for (;; i++) {
      // The caller's word need not end in a zero byte: past len it reads as 0, the same value that
      // ends a row's name. With "add" against the row "addi", the fourth step compares 0 with 'i',
      // so diff is negative and the search goes to the lower half.
      int w = i < len ? (unsigned char)word[i] : 0;
      // Only the word is folded, so a table name holding an upper-case letter could never match.
      if (w >= 'A' && w <= 'Z') w += 'a' - 'A';
      int n = (unsigned char)name[i];
      if (w != n || w == 0) {
        // Distinct bytes stay distinct after the casts, so diff is 0 only when both strings ended
        // together. Bytes from 0x80 up count as negative here and order below plain letters.
        diff = (signed char)w - (signed char)n;
        break;
      }
    }
    if (diff == 0) return mid;
    if (diff < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return -1;
}

int LookupMnemonic(const char *word) { return LookupMnemonic(word, strlen(word)); }

// Searched in this order, by exact and case-sensitive comparison.
const RegisterName registerNames[REGISTER_NAMES] = {
    {"r0", 1u << 0}, {"r1", 1u << 1}, {"r2", 1u << 2}, {"r3", 1u << 3}, {"r4", 1u << 4}, {"r5", 1u << 5},
    {"r6", 1u << 6}, {"r7", 1u << 7}, {"r8", 1u << 8}, {"r9", 1u << 9}, {"r10", 1u << 10}, {"r11", 1u << 11},
    {"r12", 1u << 12}, {"r13", 1u << 13}, {"r14", 1u << 14}, {"r15", 1u << 15}, {"r16", 1u << 16}, {"r17", 1u << 17},
    {"r18", 1u << 18}, {"r19", 1u << 19}, {"r20", 1u << 20}, {"r21", 1u << 21}, {"r22", 1u << 22}, {"r23", 1u << 23},
    {"r24", 1u << 24}, {"r25", 1u << 25}, {"r26", 1u << 26}, {"r27", 1u << 27}, {"r28", 1u << 28}, {"r29", 1u << 29},
    {"r30", 1u << 30}, {"r31", 1u << 31}, {"R0", 1u << 0}, {"R1", 1u << 1}, {"R2", 1u << 2}, {"R3", 1u << 3},
    {"R4", 1u << 4}, {"R5", 1u << 5}, {"R6", 1u << 6}, {"R7", 1u << 7}, {"R8", 1u << 8}, {"R9", 1u << 9},
    {"R10", 1u << 10}, {"R11", 1u << 11}, {"R12", 1u << 12}, {"R13", 1u << 13}, {"R14", 1u << 14}, {"R15", 1u << 15},
    {"R16", 1u << 16}, {"R17", 1u << 17}, {"R18", 1u << 18}, {"R19", 1u << 19}, {"R20", 1u << 20}, {"R21", 1u << 21},
    {"R22", 1u << 22}, {"R23", 1u << 23}, {"R24", 1u << 24}, {"R25", 1u << 25}, {"R26", 1u << 26}, {"R27", 1u << 27},
    {"R28", 1u << 28}, {"R29", 1u << 29}, {"R30", 1u << 30}, {"R31", 1u << 31}, {"cr0", 1u << 0}, {"cr1", 1u << 1},
    {"cr2", 1u << 2}, {"cr3", 1u << 3}, {"cr4", 1u << 4}, {"cr5", 1u << 5}, {"cr6", 1u << 6}, {"cr7", 1u << 7},
    {"CR0", 1u << 0}, {"CR1", 1u << 1}, {"CR2", 1u << 2}, {"CR3", 1u << 3}, {"CR4", 1u << 4}, {"CR5", 1u << 5},
    {"CR6", 1u << 6}, {"CR7", 1u << 7}, {"fr0", 1u << 0}, {"fr1", 1u << 1}, {"fr2", 1u << 2}, {"fr3", 1u << 3},
    {"fr4", 1u << 4}, {"fr5", 1u << 5}, {"fr6", 1u << 6}, {"fr7", 1u << 7}, {"fr8", 1u << 8}, {"fr9", 1u << 9},
    {"fr10", 1u << 10}, {"fr11", 1u << 11}, {"fr12", 1u << 12}, {"fr13", 1u << 13}, {"fr14", 1u << 14}, {"fr15", 1u << 15},
    {"fr16", 1u << 16}, {"fr17", 1u << 17}, {"fr18", 1u << 18}, {"fr19", 1u << 19}, {"fr20", 1u << 20}, {"fr21", 1u << 21},
    {"fr22", 1u << 22}, {"fr23", 1u << 23}, {"fr24", 1u << 24}, {"fr25", 1u << 25}, {"fr26", 1u << 26}, {"fr27", 1u << 27},
    {"fr28", 1u << 28}, {"fr29", 1u << 29}, {"fr30", 1u << 30}, {"fr31", 1u << 31}, {"FR0", 1u << 0}, {"FR1", 1u << 1},
    {"FR2", 1u << 2}, {"FR3", 1u << 3}, {"FR4", 1u << 4}, {"FR5", 1u << 5}, {"FR6", 1u << 6}, {"FR7", 1u << 7},
    {"FR8", 1u << 8}, {"FR9", 1u << 9}, {"FR10", 1u << 10}, {"FR11", 1u << 11}, {"FR12", 1u << 12}, {"FR13", 1u << 13},
    {"FR14", 1u << 14}, {"FR15", 1u << 15}, {"FR16", 1u << 16}, {"FR17", 1u << 17}, {"FR18", 1u << 18}, {"FR19", 1u << 19},
    {"FR20", 1u << 20}, {"FR21", 1u << 21}, {"FR22", 1u << 22}, {"FR23", 1u << 23}, {"FR24", 1u << 24}, {"FR25", 1u << 25},
    {"FR26", 1u << 26}, {"FR27", 1u << 27}, {"FR28", 1u << 28}, {"FR29", 1u << 29}, {"FR30", 1u << 30}, {"FR31", 1u << 31},
};

// The row is computed from the name rather than searched: a prefix (r, R, cr,
// CR, fr, FR) and a number without a leading zero below the prefix's count.
int LookupRegister(const char *text, size_t len) {
  // Ties each prefix to its block of rows in registerNames: first is the index of the block's
  // number 0, count its size. Moving or adding rows there means changing these numbers too. "CR2"
  // gives 72 + 2 = 74, the row whose mask is 1 << 2.
  static const struct {
    const char *prefix;
    int first, count;
  } groups[] = {{"r", 0, 32}, {"R", 32, 32}, {"cr", 64, 8}, {"CR", 72, 8}, {"fr", 80, 32}, {"FR", 112, 32}};
  for (const auto &g : groups) {
    size_t pl = g.prefix[1] ? 2 : 1;
    // Leaves one or two characters for the number, which keeps the reads of d[0] and d[1] below
    // inside len. A prefix alone, such as "cr", is turned away here.
    if (len <= pl || len > pl + 2 || strncmp(text, g.prefix, pl) != 0) continue;
    const char *d = text + pl;
    size_t dl = len - pl;
    // A leading zero is refused only with two digits, so "r0" passes and "r01" does not.
    if (d[0] < '0' || d[0] > '9' || (dl == 2 && (d[0] == '0' || d[1] < '0' || d[1] > '9'))) continue;
    int n = dl == 1 ? d[0] - '0' : (d[0] - '0') * 10 + (d[1] - '0');
    // A number past the count, such as 32 in "r32", goes on to the remaining groups and ends as
    // -1.
    if (n < g.count) return g.first + n;
  }
  return -1;
}

// Reads one operand's register, ending the name at a comma or closing parenthesis, so "r31)" gives
// bit 31. The mask does not tell the register class: r3, cr3 and fr3 each give 1 << 3. 0 means
// that no register name was found.
uint32_t RegMaskOf(const char *text) {
  size_t len = strcspn(text, ",)");
  int i = LookupRegister(text, len);
  return i < 0 ? 0 : registerNames[i].mask;
}

// Takes the first row sharing a bit with mask. The first 32 rows, r0 to r31, cover the whole word,
// so the answer is the lowest set register under its lower-case r name: bits 5 and 9 together give
// "r5". A mask of cr or fr registers also comes back as an r name.
const char *RegNameOf(uint32_t mask) {
  if (!mask) return nullptr;
  for (const RegisterName &r : registerNames)
    if (r.mask & mask) return r.name;
  return nullptr;
}

struct RuntimeHelper {
  const char *name;
  // In reads and writes, bit n stands for general register n: 0x78 is r3 to r6, 0x18 is r3 and r4,
  // 0x1FF8 is r3 to r12, and an added 1 is r0.
  uint32_t reads, writes, special;
};

// Must stay sorted by name in byte order, because FindRuntimeHelper halves the range. The row
// count is taken from the array's size, so a new row needs no other change.
static const RuntimeHelper runtimeHelpers[] = {
    {"dadd", 0x78, 0x79, 0},      {"dcmp", 0x78, 0x1, 0},       {"ddiv", 0x78, 0x79, 0x2000},
    {"dmul", 0x78, 0x79, 0},      {"dneg", 0x8, 0x8, 0},        {"dsub", 0x78, 0x79, 0},
    {"dtof", 0x18, 0x9, 0},       {"dtol", 0x18, 0x19, 0},      {"fadd", 0x18, 0x19, 0},
    {"fcmp", 0x18, 0x1, 0},       {"fdiv", 0x18, 0x19, 0x2000}, {"fmul", 0x18, 0x19, 0},
    {"fneg", 0x8, 0x8, 0},        {"fsub", 0x18, 0x19, 0},      {"ftod", 0x8, 0x19, 0},
    {"ftol", 0x8, 0x9, 0},        {"jrtab", 0x8, 0x1FF9, 0x200000}, {"ltod", 0x8, 0x19, 0},
    {"ltof", 0x8, 0x9, 0},        {"resti", 0, 0x1FF8, 0x200000}, {"savi", 0x1FF8, 0x1, 0},
    {"ultod", 0x8, 0x19, 0},      {"ultof", 0x8, 0x9, 0},
};

static const RuntimeHelper *FindRuntimeHelper(const char *name, size_t len) {
  int lo = 0, hi = (int)(sizeof runtimeHelpers / sizeof runtimeHelpers[0]) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const char *n = runtimeHelpers[mid].name;
    int c = strncmp(name, n, len);
    // The first len characters agree but the row's name is longer, so the name sought sorts before
    // it: "ulto" goes below "ultod". This also makes a name of length 0 end in nullptr.
    if (c == 0 && n[len]) c = -1;
    if (c == 0) return &runtimeHelpers[mid];
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

// Replaces the general register sets that the node had, but adds to defSpecial, so special bits
// set earlier survive. When the name is no helper the node is left untouched and the caller's own
// assumptions about the call stand.
bool ApplyRuntimeHelper(InsnNode *node, const char *name, size_t len) {
  const RuntimeHelper *h = FindRuntimeHelper(name, len);
  if (!h) return false;
  node->useGpr = h->reads;
  node->defGpr = h->writes;
  node->defSpecial |= h->special | SP_CALL | SP_CR0;
  return true;
}

// Plain conditional jump: JUMP written, and exactly BRANCH among BRANCH, LR
// and CTR in both implicit words.
static bool PlainConditional(const MnemonicEntry &e) {
  // Comparing the three bits together rejects a jump that also touches LR or CTR, even if BRANCH
  // is set.
  const uint32_t bits = SP_BRANCH | SP_LR | SP_CTR;
  return e.name[0] == 'b' && (e.implicitDef & SP_JUMP) && (e.implicitDef & bits) == SP_BRANCH &&
         (e.implicitUse & bits) == SP_BRANCH;
}

// Numbers a plain conditional jump by how many such rows stand before it in the table: beq is 0,
// beqa 1, bne 10. Adding a conditional row therefore renumbers those after it. Unconditional jumps
// get fixed codes, and -1 marks jumps that go through or write LR, or read CTR. The row must be a
// jump's; that is not checked here.
int BranchCondition(uint16_t kind) {
  int row = kind & KIND_ROW;
  const MnemonicEntry &e = mnemonics[row];
  if ((e.implicitDef & SP_LR) || (e.implicitUse & (SP_LR | SP_CTR))) return -1;
  // With no implicit reads the jump is unconditional, and the second letter tells ba (31) from b
  // (30).
  if (e.implicitUse == 0) return e.name[1] == 'a' ? 31 : 30;
  int n = 0;
  // Walks back only to the first row not starting with 'b', which is enough because the sorted
  // table keeps those names together.
  for (int i = row - 1; i >= 0 && mnemonics[i].name[0] == 'b'; i--)
    if (PlainConditional(mnemonics[i])) n++;
  return n;
}
