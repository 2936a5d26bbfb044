// Assembly optimizer: the instruction list, the mnemonic and register tables,
// the entry pass, the reordering pass and the reading and writing of
// functions. One function of the input is held at a time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runpart.h"

struct InsnNode;
struct MnemonicEntry;

// A rule gets the position of the current node (which it may move) and the
// node's mnemonic row; it returns non-zero when it changed the list.
typedef int (*RuleFn)(InsnNode **pos, const MnemonicEntry *row);

// Node kinds (InsnNode.kind).
enum : uint16_t {
  KIND_LABEL = 0x8000,
  KIND_INSN = 0x4000,
  KIND_OTHER = 0x2000,
  KIND_LABELTEXT = 0x1800,   // other line still being read: a label followed by text
  KIND_KEEP = 0x0400,
  KIND_ROW = 0x03FF,         // row index of an instruction's mnemonic
  KIND_WALKMARK = 0x0001,    // on labels
  KIND_LIVEMARK = 0x0002,
};

// Bits of the special word.
enum : uint32_t {
  SP_CR0 = 0x00000001,
  SP_CA = 0x00000100,
  SP_RECORD = 0x00000200,
  SP_OVERFLOW = 0x00000400,
  SP_BRANCH = 0x00000800,
  SP_LR = 0x00001000,
  SP_CTR = 0x00002000,
  SP_CALL = 0x00020000,
  SP_EXTEND = 0x00080000,
  SP_MEMORY = 0x00100000,
  SP_RETURN = 0x00200000,
  SP_JUMP = 0x00400000,
  SP_USE = 0x00800000,
};

// Bits of MnemonicEntry.attributes.
enum : uint16_t {
  ATTR_FORMAT = 0x000F,   // one of ATTR_FMT_*
  // Operand formats: which operands an instruction reads and writes. The
  // plain format writes its first operand and reads the others.
  ATTR_FMT_PLAIN = 0,
  ATTR_FMT_ARITH = 1,           // writes the first; reads it too unless given apart
  ATTR_FMT_COMPARE = 3,         // reads every operand
  ATTR_FMT_STORE = 5,           // reads every operand, writes memory
  ATTR_FMT_LOADMULTIPLE = 6,    // writes the first register and all above it
  ATTR_FMT_STOREMULTIPLE = 7,   // reads the first register and all above it
  ATTR_THREEOP = 0x0010,
  ATTR_TWOOP = 0x0020,
  ATTR_SPECIAL = 0x0040,
  ATTR_FLOAT = 0x0080,
  ATTR_OVERFLOWFORM = 0x0100,
  ATTR_RECORDFORM = 0x0200,
  ATTR_BYTE = 0x0400,
  ATTR_HALF = 0x0800,
  ATTR_UPDATE = 0x1000,
  ATTR_NOVLEIMM = 0x2000,
  ATTR_COMMUTATIVE = 0x4000,
  // The row does not describe what the instruction reads and writes (stores,
  // branches, traps, moves to or from CR, XER and special registers, ... that
  // inline assembly may hold): a function holding one is left as written.
  ATTR_UNMODELLED = 0x8000,
};

struct MnemonicEntry {
  const char *name;
  uint16_t attributes;
  uint32_t implicitUse;
  uint32_t implicitDef;
  const RuleFn *rules;
};

struct LabelRefs {
  InsnNode *nextLabel;
  // Every jump and jump-table line naming the label; no cap on the count.
  std::vector<InsnNode *> referrers;
};

struct InsnNode {
  InsnNode *next, *prev;
  union {
    LabelRefs *refs;    // on a label
    InsnNode *target;   // on a jump: its label
  } link;
  uint16_t kind;
  uint8_t width;
  uint8_t operandCount;
  uint32_t useGpr, defGpr;
  uint32_t useSpecial, defSpecial;
  uint32_t useFpr, defFpr;
  char *text;
};

// --- mnemonic and register tables -----------------------------------------
enum { MNEMONIC_ROWS = 901 };
extern const MnemonicEntry mnemonics[MNEMONIC_ROWS];

// The rows the rules name, found in the table when the program is compiled.
extern const int ix_add, ix_addi, ix_addis, ix_and, ix_andi, ix_andis, ix_bclri, ix_bdnz, ix_bseti,
    ix_cmpi, ix_extrwi, ix_insrwi, ix_iseleq, ix_la, ix_lha, ix_li, ix_lis, ix_mflr, ix_mr, ix_mulli,
    ix_or, ix_ori, ix_oris, ix_stmw, ix_stw, ix_stwu, ix_subi, ix_subis;

int LookupMnemonic(const char *word, size_t len);
int LookupMnemonic(const char *word);
inline const MnemonicEntry &EntryOfIndex(uint16_t kind) { return mnemonics[kind & KIND_ROW]; }
uint32_t RegMaskOf(const char *text);
const char *RegNameOf(uint32_t mask);
// Returns whether the routine is one the table knows.
bool ApplyRuntimeHelper(InsnNode *node, const char *name, size_t len);
int BranchCondition(uint16_t kind);

struct RegisterName {
  const char *name;
  uint32_t mask;
};
enum { REGISTER_NAMES = 144 };
extern const RegisterName registerNames[REGISTER_NAMES];
// Row of the register table whose name is exactly the text, or -1.
int LookupRegister(const char *text, size_t len);

// --- per-file and per-function state ----------------------------------------
struct OptState {
  // options
  int keepComments;        // -c
  const char *disableText; // -d
  const char *outName;     // -o
  int stats;               // -v
  int keepDebugRegs;       // -x
  uint8_t disable[26];     // bit d of letter byte: rule <letter><d> switched off
  const char *ruleName;    // rule that runs now ("" before any)
  int destructions, modifications;
  // per file
  int otherLines;          // other lines read, for the header comment
  int infoLines;           // bare "\t.info" lines written
  int vle;                 // VLE flag
  int debugEntries;        // a ".dentry" line was read: full debug information
  int labelCounter;        // labels created (LC001 ...)
  int fileEnded;
  // per function
  InsnNode *head, *tail;
  InsnNode *labelChain;
  InsnNode *labelTail;     // last label of the chain while reading
  InsnNode *entryLabel;
  InsnNode *dentry;
  int ofst;
  int delay;
  int leaveAsWritten;      // the function holds an instruction no row describes
  uint32_t debugRegs;
  uint16_t marksInUse;
  // flow walks
  int walkBack;            // a backward walk passes no label twice
  uint16_t pendingBits;    // occupied slots of pending
  InsnNode *pending[16];   // jumps still to be walked back from
  // rule engine
  int passLimit;           // rule changes allowed per function; 0: 50 per instruction
};


// --- instruction list and parser ---------------------------------------------
InsnNode *ParseLine(const char *text);
void InsertAfter(InsnNode *prev, InsnNode *node);
void MoveAfter(InsnNode *node, InsnNode *after);
void UnlinkNode(InsnNode *node);
void FreeNode(InsnNode *node);
InsnNode *DeleteNode(InsnNode *node);
InsnNode *NewLabel(InsnNode *before, int capacity);
void RegisterLabel(InsnNode *label);
void AttachLabelRef(InsnNode *node);
// Removes a jump from its label's referrers; a label left without any goes.
void DropReferrer(InsnNode *node);
void WriteNode(InsnNode *node);
void BuildLabelRefs();
void MergeLabels();
void SetNodeText(InsnNode *node, const char *text, size_t len);
// The name of a label (its text up to the colon).
size_t LabelNameLength(const InsnNode *label);

const char *NextOperand(const char *text, int skip);
bool OperandsEqual(const char *a, const char *b);
bool ReplaceOperand(InsnNode *node, const char *old, size_t oldLen, const char *repl, size_t replLen);
bool MemoryOverlap(const char *a, int widthA, const char *b, int widthB);
bool IsNumber(const char *text);
// The value fits one byte lane: outside some byte its bits are all zero or
// all one.
bool FitsByteLane(uint32_t v);
// The one number reader of the rules: an optional sign, then decimal digits
// without a leading 0 (or a lone 0), or "0x" and hex digits, not followed by
// a name character. Returns the end of the number, or null when the text is
// no number.
const char *ReadNumber(const char *text, int32_t *value);

// --- flow walks ----------------------------------------------------------------
enum { NEXT_FALLSTOP = 0x0001, NEXT_TEXTORDER = 0x4000, NEXT_LABELSTOP = 0x8000 };
InsnNode *NextInsn(InsnNode *node, int mode);
InsnNode *PrevInsn(InsnNode *node, bool follow);
void PendingReset();
InsnNode *PopPending();
bool PushReferrers(InsnNode *label);
bool DropPending(InsnNode *jump);
bool RegsDead(InsnNode *node, uint32_t gpr, uint32_t special);
bool GprDead(InsnNode *node, uint32_t gpr);
bool RegsDead2(InsnNode *node, uint32_t gpr, uint32_t special);
void ClearMarks(uint16_t bits);
void DeleteDeadBackwards(InsnNode *node);

// Special bits that are results a later instruction may read.
constexpr uint32_t SP_RESULTS = 0xFFu | SP_CA | SP_LR | SP_CTR;

inline bool IsInsn(const InsnNode *n) { return n && (n->kind & KIND_INSN); }
inline bool IsLabelNode(const InsnNode *n) { return n && (n->kind & KIND_LABEL); }
inline int RowOf(const InsnNode *n) { return n->kind & KIND_ROW; }
// A jump to a label of the function that always goes there.
inline bool IsUncondJump(const InsnNode *n) {
  return (n->defSpecial & SP_JUMP) && !(n->useSpecial & (SP_BRANCH | SP_LR | SP_CTR));
}
inline bool IsCondJump(const InsnNode *n) { return (n->defSpecial & SP_JUMP) && (n->useSpecial & SP_BRANCH); }

// --- rule engine -----------------------------------------------------------------
typedef int (*LabelRuleFn)(InsnNode *label);
// The rule lists of the mnemonic rows.
extern const RuleFn rulesLoad[], rulesConst[], rulesStore[], rulesAnd[], rulesOr[], rulesXor[],
    rulesCmp[], rulesJump[], rulesCondJump[], rulesExts[], rulesExtz[], rulesShiftRight[],
    rulesSlwi[], rulesAdd[], rulesT0[], rulesE6T0[], rulesIsel[], rulesAddi[], rulesMr[],
    rulesBtsti[], rulesExtrwi[], rulesMtlr[], rulesNot[], rulesIns[], rulesBseti[];
extern const LabelRuleFn labelRules[];
int SmallDataPass();
// Conditional branches too far for their displacement become an inverted
// branch over a jump.
void SplitFarBranches();
int VleBasePass();
// Replaces node by the instruction in text (a modification, not a deletion:
// no -c comment); returns the new node.
InsnNode *RewriteNode(InsnNode *node, const std::string &text);
// The dead and redundant instruction rules.
int RuleM0(InsnNode **pos, const MnemonicEntry *row);
int RuleM1(InsnNode **pos, const MnemonicEntry *row);
int RuleT0(InsnNode **pos, const MnemonicEntry *row);
int RuleL0(InsnNode **pos, const MnemonicEntry *row);
int RuleI2(InsnNode **pos, const MnemonicEntry *row);
int RuleS2(InsnNode **pos, const MnemonicEntry *row);
int RuleI1(InsnNode **pos, const MnemonicEntry *row);
// The immediate and address rules.
int RuleA1(InsnNode **pos, const MnemonicEntry *row);
int RuleP0(InsnNode **pos, const MnemonicEntry *row);
int RuleP1(InsnNode **pos, const MnemonicEntry *row);
int RuleM7(InsnNode **pos, const MnemonicEntry *row);
int RuleL7(InsnNode **pos, const MnemonicEntry *row);
int RuleL5(InsnNode **pos, const MnemonicEntry *row);
int RuleL6(InsnNode **pos, const MnemonicEntry *row);
int RuleA5(InsnNode **pos, const MnemonicEntry *row);
// The memory forwarding and frame rules.
int RuleM2(InsnNode **pos, const MnemonicEntry *row);
int RuleM3(InsnNode **pos, const MnemonicEntry *row);
int RuleL4(InsnNode **pos, const MnemonicEntry *row);
int RuleS3(InsnNode **pos, const MnemonicEntry *row);
int RuleM6(InsnNode **pos, const MnemonicEntry *row);
// The logical, bit-field and extension rules.
int RuleA0(InsnNode **pos, const MnemonicEntry *row);
int RuleO0(InsnNode **pos, const MnemonicEntry *row);
int RuleX0(InsnNode **pos, const MnemonicEntry *row);
int RuleN0(InsnNode **pos, const MnemonicEntry *row);
int RuleB5(InsnNode **pos, const MnemonicEntry *row);
int RuleS0(InsnNode **pos, const MnemonicEntry *row);
int RuleE0(InsnNode **pos, const MnemonicEntry *row);
int RuleE1(InsnNode **pos, const MnemonicEntry *row);
int RuleE2(InsnNode **pos, const MnemonicEntry *row);
int RuleE4(InsnNode **pos, const MnemonicEntry *row);
int RuleE5(InsnNode **pos, const MnemonicEntry *row);
int RuleE6(InsnNode **pos, const MnemonicEntry *row);
int RuleA3(InsnNode **pos, const MnemonicEntry *row);
int RuleB3Test(InsnNode **pos, const MnemonicEntry *row);
int RuleB3Extract(InsnNode **pos, const MnemonicEntry *row);
// The compare, branch and move rules.
int RuleC0(InsnNode **pos, const MnemonicEntry *row);
int RuleC1(InsnNode **pos, const MnemonicEntry *row);
int RuleB0(InsnNode **pos, const MnemonicEntry *row);
int RuleB1(InsnNode **pos, const MnemonicEntry *row);
int RuleB4(InsnNode **pos, const MnemonicEntry *row);
int RuleI0(InsnNode **pos, const MnemonicEntry *row);
int RuleM4(InsnNode **pos, const MnemonicEntry *row);
int RuleE7(InsnNode **pos, const MnemonicEntry *row);
int RuleM5(InsnNode **pos, const MnemonicEntry *row);
int RuleC3(InsnNode **pos, const MnemonicEntry *row);
int RuleC2(InsnNode **pos, const MnemonicEntry *row);
int RuleB2(InsnNode *label);
int RuleF0(InsnNode *label);
int RuleL1(InsnNode *label);
int RuleI3(InsnNode *label);
int RuleL2(InsnNode *label);
int RuleL3(InsnNode *label);
int RuleS1(InsnNode *label);
int RuleF1(InsnNode *label);
void ParseDisableOption(const char *text);
bool RuleDisabled(const char *name);
void SetRuleName(const char *name);
void EntryPass();
void OptimizeFunction();
bool FunctionUnmodelled();
void DropUseLines();

// --- reordering pass ----------------------------------------------------------------
void Reorder();

// --- main -------------------------------------------------------------------------------
int ReadFunction(FILE *in);
void WriteFunction(FILE *out);
[[noreturn]] void OptFatal(const char *message, const char *arg);
// "toppc: ", and the source's name after it when the input is a driver's
// temporary file (TQSOURCE).
std::string OptMessagePrefix();
void ResetFunction();       // frees the current list
// Runs the whole program in a run of its own; returns the exit code.
int OptimizerMain(int argc, char **argv);

// --- the run record ------------------------------------------------------------
// What one run of the optimizer owns, made when the run starts and dropped
// when it ends: the state the rules read on every instruction lies within
// the record, the program frame's own is its part.
TQ_RUN_PART(MainPart)

struct OptRun {
  OptState optstate{};
  // Growable line buffer: the parser reads it, rules build new lines in it.
  std::string linebuf;
  RunPart<MainPart> mainpart;
  OptRun();
  // Gives back the function's instruction list.
  ~OptRun();
  OptRun(const OptRun &) = delete;
  OptRun &operator=(const OptRun &) = delete;
};

// The run in progress: OptimizerMain makes one and makes it current with an
// OptRunUse while it lasts; what the run calls reaches it through optrun().
extern OptRun *currentopt;
inline OptRun &optrun() { return *currentopt; }
using OptRunUse = RunUseOf<OptRun, currentopt>;
