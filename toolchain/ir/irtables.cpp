// The payload layout of every record code and the names of the tree
// operators: the one table that the decoder and the probe tools walk.
#include "ir.h"

// Holds record layouts as data, so code that handles records can loop over a row's fields instead
// of having a case for each code. irrecorddef maps a code byte to its row through a 256-entry
// index built from irrecorddefs on first use. iropname is the matching lookup for tree operators,
// written as a switch. Both lookups return null for a value they don't know, and irtext.cpp uses
// the same rows and names for printing and for parsing.
#define F(k, key) {IRFLD_##k, key}
// Starts the field list with the end marker, so a loop over the fields stops at once. Rows with
// fields write no marker: the loops rely on the unfilled entries after the last field reading as
// IRFLD_END.
#define NONE {{IRFLD_END, nullptr}}

// Fields stand in payload order, and the keys are the words of the text form. Three placements
// matter to irtext.cpp: a LABELFLAG must directly follow the number that decides whether it is
// present, a LOOPTREE must directly follow its mark, and the count for LABELS or CASES must be the
// row's first field and a WORD. Rows that share a name, such as the IR_JUMPIF ones, must each have
// a variant, since that is what selects the code when text is read. The row with a null name ends
// the table.
const IrRecordDef irrecorddefs[] = {
    {IR_FILE, "IR_FILE", nullptr, {F(NAME, "name")}},
    {IR_LINE, "IR_LINE", nullptr, {F(LONG, "line")}},
    {IR_FRAME, "IR_FRAME", nullptr, {F(SLONG, "offset")}},
    {IR_LABEL2, "IR_LABEL2", nullptr, {F(WORD, "label"), F(LONG, "line"), F(LABELFLAG, "flag")}},
    {IR_OBJECT, "IR_OBJECT", nullptr, {F(BYTE, "align"), F(NAME, "name")}},
    {IR_PUBLIC, "IR_PUBLIC", nullptr, {F(NAME, "name"), F(WORD, "space"), F(LONG, "size")}},
    {IR_FLOAT, "IR_FLOAT", nullptr, {F(BYTE, "size"), F(DOUBLE, "value")}},
    {IR_FUNC, "IR_FUNC", nullptr, {F(NAME, "name"), F(WORD, "space"), F(LONG, "size")}},
    {IR_JUMPIF_GE, "IR_JUMPIF", "ge", {F(WORD, "label"), F(TREE, "left"), F(TREE, "right")}},
    {IR_JUMPIF_GT, "IR_JUMPIF", "gt", {F(WORD, "label"), F(TREE, "left"), F(TREE, "right")}},
    {IR_INT, "IR_INT", nullptr, {F(BYTE, "size"), F(SLONG, "value")}},
    {IR_JUMPIF_EQ, "IR_JUMPIF", "eq", {F(WORD, "label"), F(TREE, "left"), F(TREE, "right")}},
    {IR_JUMP, "IR_JUMP", nullptr, {F(WORD, "label")}},
    {IR_LABEL, "IR_LABEL", nullptr, {F(WORD, "label"), F(LONG, "line"), F(LABELFLAG, "flag")}},
    {IR_JUMPIF_LT, "IR_JUMPIF", "lt", {F(WORD, "label"), F(TREE, "left"), F(TREE, "right")}},
    {IR_JUMPIF_LE, "IR_JUMPIF", "le", {F(WORD, "label"), F(TREE, "left"), F(TREE, "right")}},
    {IR_JUMPIF_NE, "IR_JUMPIF", "ne", {F(WORD, "label"), F(TREE, "left"), F(TREE, "right")}},
    {IR_EXTERN, "IR_EXTERN", nullptr, {F(NAME, "name"), F(WORD, "space"), F(LONG, "value")}},
    {IR_REGS, "IR_REGS", nullptr, {F(LONG, "int"), F(LONG, "float"), F(BYTE, "calls")}},
    {IR_RETURN, "IR_RETURN", nullptr, NONE},
    {IR_SPACE, "IR_SPACE", nullptr, {F(LONG, "size")}},
    {IR_BYTES, "IR_BYTES", nullptr, {F(TEXT8, "bytes")}},
    {IR_SWITCHVAL_2, "IR_SWITCHVAL", "2", {F(WORD, "label")}},
    {IR_EXPR, "IR_EXPR", nullptr, {F(TREE, "tree")}},
    {IR_ENDSWITCH, "IR_ENDSWITCH", nullptr, NONE},
    {IR_DATA, "IR_DATA", nullptr, {F(BYTE, "align"), F(WORD, "space"), F(NAME, "name")}},
    {IR_SWITCH, "IR_SWITCH", nullptr,
     {F(BYTE, "zero"), F(WORD, "dispatch"), F(WORD, "default"), F(WORD, "cases"), F(WORD, "size")}},
    {IR_SPACEDEF, "IR_SPACEDEF", nullptr, {F(NAME, "name")}},
    {IR_DSTRING, "IR_DSTRING", nullptr, {F(TEXT8, "text")}},
    {IR_POS, "IR_POS", nullptr, {F(LONG, "line"), F(WORD, "col"), F(LONG, "endline"), F(WORD, "endcol")}},
    {IR_SWITCHVAL_4, "IR_SWITCHVAL", "4", {F(WORD, "label")}},
    {IR_SWITCHVAL_1, "IR_SWITCHVAL", "1", {F(WORD, "label")}},
    {IR_ADDR16, "IR_ADDR16", nullptr, {F(NAME, "name"), F(SLONG, "offset")}},
    {IR_LOOP, "IR_LOOP", nullptr, {F(WORD, "label"), F(BYTE, "mark"), F(LOOPTREE, "count")}},
    {IR_ADDR8, "IR_ADDR8", nullptr, {F(NAME, "name"), F(SLONG, "offset")}},
    {IR_SPACEOBJ, "IR_SPACEOBJ", nullptr, {F(BYTE, "align"), F(WORD, "space"), F(NAME, "name")}},
    {IR_ADDR32, "IR_ADDR32", nullptr, {F(NAME, "name"), F(SLONG, "offset")}},
    {IR_EQU, "IR_EQU", nullptr, {F(BYTE, "zero"), F(NAME, "name"), F(SLONG, "value")}},
    {IR_ASM, "IR_ASM", nullptr, {F(TEXT8, "text")}},
    {IR_SECTION, "IR_SECTION", nullptr, {F(WORD, "flags"), F(TEXT8, "name")}},
    {IR_JUMPTABLE, "IR_JUMPTABLE", nullptr, {F(WORD, "count"), F(SLONG, "first"), F(LABELS, "labels")}},
    {IR_CASELIST, "IR_CASELIST", nullptr, {F(WORD, "count"), F(CASES, "cases")}},
    {IR_CASERUN, "IR_CASERUN", nullptr, {F(SLONG, "first"), F(LONG, "count"), F(WORD, "label")}},
    {IR_END, "IR_END", nullptr, NONE},
    {IR_ENDFUNC, "IR_ENDFUNC", nullptr, NONE},
    {IR_DEFLABEL, "IR_DEFLABEL", nullptr, {F(BYTE, "zero"), F(NAME, "name")}},
    {IR_DBGFUNC, "IR_DBGFUNC", nullptr, {F(BYTE, "zero"), F(NAME, "name")}},
    {IR_DBGFILE, "IR_DBGFILE", nullptr, {F(BYTE, "zero"), F(NAME, "name")}},
    {IR_ARG, "IR_ARG", nullptr, {F(TYPE, "type"), F(SLONG, "offset"), F(BYTE, "kind")}},
    {IR_ARGAREA, "IR_ARGAREA", nullptr, {F(LONG, "size")}},
    {IR_FUNCLINES, "IR_FUNCLINES", nullptr, {F(LONG, "first"), F(LONG, "last")}},
    {IR_MESSAGE, "IR_MESSAGE", nullptr, {F(TEXT16, "text")}},
    {0, nullptr, nullptr, NONE},
};

const IrRecordDef *irrecorddef(uint8_t code) {
  // Static storage starts zeroed, so a code without a row stays null. A uint8_t can't index past
  // the 256 entries.
  static const IrRecordDef *index[256];
  // The initializer of a local static runs once, and concurrent first callers wait for it, so the
  // index is filled before it is read.
  static bool built = [] {
    // The loop stops before the closing row, so that row's code 0 is not entered. If two rows had
    // the same code, the later one would win.
    for (const IrRecordDef *d = irrecorddefs; d->name; d++) index[d->code] = d;
    return true;
  }();
  (void)built;
  return index[code];
}

// Line::tree in irtext.cpp finds an operator by comparing its word with these names, so a name
// must be unique and use just letters, digits or underscores.
const char *iropname(uint8_t op) {
  switch (op) {
    case IROP_LEAF: return "leaf";
    case IROP_ADD: return "add";
    case IROP_SUB: return "sub";
    case IROP_MUL: return "mul";
    case IROP_DIV: return "div";
    case IROP_MOD: return "mod";
    case IROP_SHL: return "shl";
    case IROP_SHR: return "shr";
    case IROP_AND: return "and";
    case IROP_XOR: return "xor";
    case IROP_OR: return "or";
    case IROP_LT: return "lt";
    case IROP_GE: return "ge";
    case IROP_GT: return "gt";
    case IROP_LE: return "le";
    case IROP_EQ: return "eq";
    case IROP_NE: return "ne";
    case IROP_ADDASG: return "addasg";
    case IROP_SUBASG: return "subasg";
    case IROP_MULASG: return "mulasg";
    case IROP_DIVASG: return "divasg";
    case IROP_MODASG: return "modasg";
    case IROP_SHLASG: return "shlasg";
    case IROP_SHRASG: return "shrasg";
    case IROP_ANDASG: return "andasg";
    case IROP_XORASG: return "xorasg";
    case IROP_ORASG: return "orasg";
    case IROP_ANDAND: return "andand";
    case IROP_OROR: return "oror";
    case IROP_ASSIGN: return "assign";
    case IROP_COMMA: return "comma";
    case IROP_COND: return "cond";
    case IROP_POSTINC: return "postinc";
    case IROP_POSTDEC: return "postdec";
    case IROP_CONV: return "conv";
    case IROP_NEG: return "neg";
    case IROP_DEREF: return "deref";
    case IROP_ADDR: return "addr";
    case IROP_NOT: return "not";
    case IROP_COMPL: return "compl";
    case IROP_CALL: return "call";
    case IROP_CALL0: return "call0";
    case IROP_ARG: return "arg";
    case IROP_ASM: return "asm";
    case IROP_ASMARGS: return "asmargs";
    case IROP_NEGSELF: return "negself";
    case IROP_COMPLSELF: return "complself";
  }
  // Null tells callers that the byte is no operator. treetext appends the result unchecked, so
  // trees passed to it must hold known operators.
  return nullptr;
}
