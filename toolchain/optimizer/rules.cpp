// The rule lists of the mnemonic rows and the label rules. Every rule name
// has its place here.
#include "opt.h"

// Binds rule functions to groups of mnemonic rows, one table per group, with a separate table for
// labels. A rule gets the current node through pos and returns 0 when it changed nothing, or 1
// after storing in *pos the node to go on from. The tables carry no length, so nullptr must stay
// last.
int RuleA4(InsnNode **pos, const MnemonicEntry *row);

// P4 has no switch and never changes anything.
static int RuleP4(InsnNode **, const MnemonicEntry *) { return 0; }

// These take the label itself; B2 looks back from it for a jump to that label.
const LabelRuleFn labelRules[] = {RuleB2, RuleF0, RuleL2, RuleL3, RuleL1, RuleS1, RuleF1, RuleI3, nullptr};

const RuleFn rulesLoad[] = {RuleL0, RuleM0, RuleM3, RuleM1, RuleM2, RuleS2, RuleL4, RuleL7, RuleI1, nullptr};
// I0 starts at the first li: beq L1; li r3,1; b L2; L1: li r3,0; L2: becomes li r3,1; iseleq
// r3,r0,r3.
const RuleFn rulesConst[] = {RuleM0, RuleM1, RuleM2, RuleL5, RuleL6, RuleI0, RuleM7, RuleA5, RuleI1, nullptr};
const RuleFn rulesStore[] = {RuleM3, RuleS3, RuleP4, nullptr};
const RuleFn rulesAnd[] = {RuleA0, RuleA3, RuleA4, RuleE6, RuleT0, nullptr};
const RuleFn rulesOr[] = {RuleO0, RuleE6, RuleT0, nullptr};
const RuleFn rulesXor[] = {RuleX0, RuleE6, RuleT0, nullptr};
// C1 and C2 need an operand of 0, C3 a positive power of two.
const RuleFn rulesCmp[] = {RuleC0, RuleC1, RuleC2, RuleC3, nullptr};
const RuleFn rulesJump[] = {RuleB1, RuleB0, nullptr};
const RuleFn rulesCondJump[] = {RuleB0, RuleB4, nullptr};
const RuleFn rulesExts[] = {RuleE1, RuleE2, RuleE5, nullptr};
const RuleFn rulesExtz[] = {RuleE0, RuleE4, RuleE2, RuleE5, nullptr};
const RuleFn rulesShiftRight[] = {RuleS0, RuleT0, nullptr};
const RuleFn rulesSlwi[] = {RuleS2, RuleS0, RuleE6, RuleT0, nullptr};
const RuleFn rulesAdd[] = {RuleS2, RuleE6, RuleT0, nullptr};
const RuleFn rulesT0[] = {RuleT0, nullptr};
const RuleFn rulesE6T0[] = {RuleE6, RuleT0, nullptr};
const RuleFn rulesIsel[] = {RuleI1, RuleT0, nullptr};
const RuleFn rulesAddi[] = {RuleA1, RuleP0, RuleP1, RuleE6, RuleT0, nullptr};
const RuleFn rulesMr[] = {RuleM4, RuleM5, RuleE7, nullptr};
const RuleFn rulesBtsti[] = {RuleB3Test, nullptr};
const RuleFn rulesExtrwi[] = {RuleB3Extract, RuleS2, nullptr};
const RuleFn rulesMtlr[] = {RuleM6, nullptr};
const RuleFn rulesNot[] = {RuleN0, RuleE6, nullptr};
const RuleFn rulesIns[] = {RuleI2, nullptr};
const RuleFn rulesBseti[] = {RuleB5, nullptr};
