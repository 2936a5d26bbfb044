// The intermediate file: the one channel between the parser and the code
// generator. This header is the only definition of its layout; the parser
// writes it with the encoder below, the generator and the probe tools read it.
//
// The file is a header followed by records without padding. Every record
// starts with a one-byte code; its payload layout depends on the code alone.
// Multi-byte numbers are little-endian whatever the target's byte order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Header

enum {
  IRH_KIND = 0xCB,      // byte 0: file kind
  IRH_TARGET = 0x0C,    // byte 1: target byte
  IRH_BADTARGET = 0xE3, // bits of byte 1 that no PowerPC file has
  IRH_VERSION = 0xFF,   // byte 3: parser version
  IRH_TAG = 0x12,       // byte 4
  IRH_ANALYSER = 0xCA,  // the analyser file: these two bytes, then records
  IRH_ANALYSERTAG = 0x13,
};

// Option flags, byte 2 of the header.
enum {
  IRF_SINGLE = 0x01,    // -f: every double written as float
  IRF_DEBUG = 0x04,     // debug information follows
  IRF_DEBUGDATA = 0x08, // -xd
  IRF_FLOATREGS = 0x10, // -fr
};

// Header texts are counted (at most 255 bytes each) and end with a zero length:
// the parser's name, version and date, then one text per option in force.
struct IrHeader {
  uint8_t kind = IRH_KIND;
  uint8_t target = IRH_TARGET;
  uint8_t flags = 0;
  uint8_t version = IRH_VERSION;
  uint8_t tag = IRH_TAG;
  std::vector<std::string> texts;
};

// The options in force (after their implications) that the header names, in
// the order the header lists them. Lists are in the order given on the
// command line; the header names their entries newest first.
struct IrOptions {
  bool ad = false;
  int a = 0;                          // "a%d" when not 0
  bool c99 = false, cc = false, cp = false;
  bool cu = false;                    // constants of different signedness compare as C
  std::vector<std::string> defines;   // -d; those starting "__VERS__" are left out
  bool f = false;                     // also header flag IRF_SINGLE
  std::vector<std::string> headers;   // -h
  unsigned m = 0;                     // "m 0x%04x" when not 0
  bool nc = false, ne = false, np = false, ns = false, p = false, rb = false;
  bool sa = false, s = false, u = false;
  bool xx = false;                    // "xx", else "x" when debug is on
  bool debug = false;                 // header flag IRF_DEBUG
  bool xd = false;                    // header flag IRF_DEBUGDATA
  bool fr = false;                    // header flag IRF_FLOATREGS
};

// The parser's header: its name, version and date, then the option texts.
IrHeader irmakeheader(const char *name, const char *version, const char *date, const IrOptions &opt);

// ---------------------------------------------------------------------------
// Space words: the 2-byte modifier word of a declaration.

enum {
  IRS_SPACE = 0x3000,    // space bits:
  IRS_TINY = 0x1000,
  IRS_NEAR = 0x2000,
  IRS_FAR = 0x3000,
  IRS_CONST = 0x8000,
  IRS_VOLATILE = 0x4000,
  IRS_FUNC = 0x0800,     // function declarator
  IRS_NOSTACK = 0x0400,
  IRS_INLINE = 0x0200,
  IRS_PACKED = 0x0100,
  IRS_USER = 0x00FF,     // the user-defined @ modifiers, from 0x0080 down
};

// Section flags of IR_SECTION: a space word plus the kind of section.
enum {
  IRSEC_CONST = 0x8000,  // constant data
  IRSEC_DATA = 0x4000,   // data section, name in square brackets
  IRSEC_CODE = 0x0800,   // code section, name in parentheses
};

// ---------------------------------------------------------------------------
// Record codes

enum IrCode : uint8_t {
  IR_FILE = 19,
  IR_LINE = 20,
  IR_FRAME = 129,
  IR_LABEL2 = 130,
  IR_OBJECT = 131,
  IR_PUBLIC = 132,
  IR_FLOAT = 133,
  IR_FUNC = 134,
  IR_JUMPIF_GE = 135,   // the six IR_JUMPIF codes, one per relation
  IR_JUMPIF_GT = 136,
  IR_INT = 137,
  IR_JUMPIF_EQ = 138,
  IR_JUMP = 139,
  IR_LABEL = 140,
  IR_JUMPIF_LT = 141,
  IR_JUMPIF_LE = 142,
  IR_JUMPIF_NE = 143,
  IR_EXTERN = 144,
  IR_REGS = 145,
  IR_RETURN = 146,
  IR_SPACE = 147,
  IR_BYTES = 148,
  IR_SWITCHVAL_2 = 149, // the three IR_SWITCHVAL codes, by the value's size
  IR_EXPR = 150,
  IR_ENDSWITCH = 151,
  IR_DATA = 184,
  IR_SWITCH = 185,
  IR_SPACEDEF = 186,
  IR_DSTRING = 187,
  IR_POS = 188,
  IR_SWITCHVAL_4 = 189,
  IR_SWITCHVAL_1 = 190,
  IR_ADDR16 = 192,
  IR_LOOP = 194,
  IR_ADDR8 = 197,
  IR_SPACEOBJ = 199,
  IR_ADDR32 = 200,
  IR_EQU = 201,
  IR_ASM = 203,
  IR_SECTION = 204,
  IR_JUMPTABLE = 205,
  IR_CASELIST = 206,
  IR_CASERUN = 207,
  IR_END = 210,
  IR_ENDFUNC = 211,
  IR_DEFLABEL = 213,
  IR_DBGFUNC = 214,
  IR_DBGFILE = 215,
  IR_ARG = 217,
  IR_ARGAREA = 218,
  IR_FUNCLINES = 251,
  IR_MESSAGE = 254,
};

inline bool irisjumpif(int code) {
  return code == IR_JUMPIF_GE || code == IR_JUMPIF_GT || code == IR_JUMPIF_EQ ||
         code == IR_JUMPIF_LT || code == IR_JUMPIF_LE || code == IR_JUMPIF_NE;
}
inline bool irisswitchval(int code) {
  return code == IR_SWITCHVAL_1 || code == IR_SWITCHVAL_2 || code == IR_SWITCHVAL_4;
}

// Longest chunk of IR_BYTES and IR_ASM; a shorter IR_BYTES chunk ends a string.
enum { IR_CHUNK = 255 };

// ---------------------------------------------------------------------------
// Names: a character name, a numbered label, or both.

enum {
  IRN_SYMBOL = 0x80,   // a symbol of the program (0 in file names and debug labels)
  IRN_KIND = 0x07,     // kind bits:
  IRN_DATA = 1,        //   data or other symbol
  IRN_FUNC = 4,        //   function with a plain result
  IRN_FUNCDBL = 5,     //   function returning double
  IRN_FUNCSTRUCT = 6,  //   function returning a structure or union
  IRN_FAR = 0x08,      // in the far space
  IRN_ALIAS = 0x10,    // absolute alias
  IRN_BANG = 0x20,     // never written by the parser; rendered "!"
  IRN_LONG = 0x40,     // a word after the flags counts the characters
};

// Length is the number of characters plus 1, or 0 for a name without
// characters (then neither flags nor characters are in the file). A file
// name may be longer than a length byte counts (a folder's path, or the
// longest name a file system takes with "~function" after it): then the
// length is 255, the flags hold IRN_LONG and a word after them counts the
// characters, up to 65535. Symbols keep to 254 characters.
struct IrName {
  uint8_t length = 0;
  uint16_t number = 0;
  uint8_t flags = 0;
  const char *chars = nullptr;   // irnamesize bytes, not terminated
  uint16_t longsize = 0;         // IRN_LONG: the number of characters
};

inline size_t irnamesize(const IrName &name) {
  if (!name.length) return 0;
  return (name.flags & IRN_LONG) ? name.longsize : name.length - 1u;
}
// The longest name in the file: a symbol's, and any other.
enum { IR_SYMBOLNAME = 254, IR_LONGNAME = 0xFFFF };

// Flags of a symbol's name: IRN_SYMBOL, its kind (IRN_DATA or a function
// kind), IRN_FAR when its space bits are all set, IRN_ALIAS for an absolute
// alias.
inline uint8_t irsymflags(int kind, uint16_t space, bool alias) {
  return (uint8_t)(IRN_SYMBOL | (kind & IRN_KIND) | ((space & IRS_SPACE) == IRS_FAR ? IRN_FAR : 0) |
                   (alias ? IRN_ALIAS : 0));
}

// The reader's text form of a name: ">" and the octal digits of the number,
// least significant first, when it is not 0; "<", the prefix of a symbol and
// the characters when the name has characters.
std::string irnametext(const IrName &name);

// ---------------------------------------------------------------------------
// Types

enum {
  IRT_CHAR = 1, IRT_UCHAR = 2, IRT_SHORT = 3, IRT_BF16 = 4, IRT_USHORT = 5,
  IRT_INT = 6, IRT_BF32 = 7, IRT_UINT = 8, IRT_FLOAT = 9, IRT_DOUBLE = 10,
  IRT_PTR = 11, IRT_OTHER = 12, IRT_BF8 = 13, IRT_STRUCT = 14,
  IRT_CODE = 0x0F,     // code bits of the first byte
  IRT_SPACE = 0x80,    // a space word follows the code byte
};

inline bool iristypebitfield(int code) { return code == IRT_BF16 || code == IRT_BF32 || code == IRT_BF8; }

struct IrType {
  uint8_t code = 0;        // the type code, without IRT_SPACE
  bool hasspace = false;   // written with IRT_SPACE and the space word
  uint16_t space = 0;
  uint16_t ptrspace = 0;   // IRT_PTR: the pointer's own modifier word
  uint8_t bitoffset = 0;   // bit fields
  uint8_t bitwidth = 0;
  uint32_t size = 0;       // IRT_STRUCT: bytes
};

// ---------------------------------------------------------------------------
// Expression trees, in prefix order: operator byte, type, operands.
// Bit 7 of an operator byte means two operands, else one; IROP_COND has three;
// IROP_ASM and IROP_ASMARGS carry a counted text after their first operand.

enum {
  IROP_LEAF = 0x00,
  IROP_ADD = 0xDE, IROP_SUB = 0xD8, IROP_MUL = 0xE2, IROP_DIV = 0x85, IROP_MOD = 0x99,
  IROP_SHL = 0x97, IROP_SHR = 0xA0, IROP_AND = 0xC1, IROP_XOR = 0xA3, IROP_OR = 0x9C,
  IROP_LT = 0x95, IROP_GE = 0x90, IROP_GT = 0x8F, IROP_LE = 0x96, IROP_EQ = 0x94, IROP_NE = 0x9B,
  IROP_ADDASG = 0x8E, IROP_SUBASG = 0x8B, IROP_MULASG = 0x91, IROP_DIVASG = 0x87,
  IROP_MODASG = 0x8C, IROP_SHLASG = 0x89, IROP_SHRASG = 0x8A, IROP_ANDASG = 0x86,
  IROP_XORASG = 0x92, IROP_ORASG = 0x8D,
  IROP_ANDAND = 0x82, IROP_OROR = 0x9D, IROP_ASSIGN = 0x88, IROP_COMMA = 0xA8,
  IROP_COND = 0x9F, IROP_POSTINC = 0xAA, IROP_POSTDEC = 0xA7,
  IROP_CONV = 0x66, IROP_NEG = 0x6C, IROP_DEREF = 0x6B, IROP_ADDR = 0x64,
  IROP_NOT = 0x5A, IROP_COMPL = 0x43,
  IROP_CALL = 0xA9,      // callee, argument chain
  IROP_CALL0 = 0x69,     // callee only
  IROP_ARG = 0xA5,       // argument, rest of the chain
  IROP_ASM = 0x71,       // _asm: callee, text
  IROP_ASMARGS = 0xB4,   // _asm: callee, text, argument chain
  IROP_NEGSELF = 0x72,   // lvalue = -lvalue
  IROP_COMPLSELF = 0x73, // lvalue = ~lvalue (or a one-bit field toggled)
};

// The operator's name in the probe tools' text, or null for a byte that is no operator.
const char *iropname(uint8_t op);

// Storage kinds of a leaf.
enum {
  IRK_STATIC = 0,    // constant, static storage, literal
  IRK_RESULT = 1,    // function result
  IRK_SWITCH = 2,    // switch temporary
  IRK_ARG = 3,       // argument: frame offset
  IRK_LOCAL = 4,     // local: frame offset
  IRK_REG = 4,       // register variable: IRK_REG + register number, always above 4
};

// The memory byte of a leaf: IRM_MEMORY when the leaf is the object itself,
// not its address. IRM_ESCAPED marks a structure or union local whose address
// the function takes, so that a call may reach it; readers that do not know
// the bit take the object bit alone.
enum { IRM_MEMORY = 1, IRM_ESCAPED = 2 };

struct IrTree {
  uint8_t op = 0;
  IrType type;
  IrTree *first = nullptr, *second = nullptr, *third = nullptr;
  // leaf
  IrName name;
  uint32_t value = 0;
  uint8_t kind = 0;
  uint8_t memory = 0;
  // IROP_ASM, IROP_ASMARGS: the counted text, its final zero byte included
  uint8_t textlen = 0;
  const char *text = nullptr;
};

// ---------------------------------------------------------------------------
// Encoder: records are built in a buffer and written to a file in blocks.

struct IrOut {
  std::vector<uint8_t> buf;
  FILE *fp = nullptr;        // null: everything stays in buf
  std::string err;           // first failure (oversized field, write error)
  int writeerr = 0;          // errno of that failure when it was a write
  uint64_t flushed = 0;      // bytes already handed to fp
};

void iropen(IrOut &out, FILE *fp);
bool irflush(IrOut &out);    // writes buf to fp; false (and err) on failure

inline void irputbyte(IrOut &out, uint8_t b) { out.buf.push_back(b); }
// The file offset the next byte goes to.
inline uint64_t irtell(const IrOut &out) { return out.flushed + out.buf.size(); }
// Writes n bytes again at an earlier offset, in the buffer or in the file.
// The file must be repositionable (a pipe is not): false (and err) if not.
bool irpatch(IrOut &out, uint64_t at, const void *data, size_t n);
void irputword(IrOut &out, uint16_t w);
void irputlong(IrOut &out, uint32_t l);
void irputbytes(IrOut &out, const void *data, size_t n);
void irputdouble(IrOut &out, double d);   // the IEEE 754 bits, little-endian

// Exactly as given: texts must be 1 to 255 bytes (the parser makes them with
// irheadertext); an empty text would end the list early, so it is skipped.
void irputheader(IrOut &out, const IrHeader &hdr);
// A header text as the parser writes it: double quotes removed so the reader
// can quote it, cut to the 255 bytes a counted text holds.
std::string irheadertext(const std::string &text);

void irputname(IrOut &out, const IrName &name);
// A name from its parts; chars null or n 0 gives a name without characters.
void irputname(IrOut &out, const char *chars, size_t n, uint16_t number, uint8_t flags);
void irputtype(IrOut &out, const IrType &type);
// One tree node header (operator and type); operands follow as the operator needs.
void irputnode(IrOut &out, uint8_t op, const IrType &type);
// A whole leaf: header, name, value, kind and memory byte.
void irputleaf(IrOut &out, const IrType &type, const IrName &name, uint32_t value,
               uint8_t kind, uint8_t memory);
// A whole tree (recursive).
void irputtree(IrOut &out, const IrTree &tree);

// The string rule: chunks of 255 bytes, then one shorter chunk (maybe empty);
// the string's terminating zero is not written.
void irputstring(IrOut &out, const void *data, size_t n);
// Assembler text: IR_ASM chunks of at most 255 bytes; nothing for no text.
void irputasm(IrOut &out, const void *text, size_t n);

// ---------------------------------------------------------------------------
// Decoder: reads records from a file image held by the caller.

struct IrCaseEntry {
  int32_t value;
  uint16_t label;
};

// One record as read. Which fields are set depends on the code (see the
// record table in irtables.cpp and the dump format in irdump).
struct IrRecord {
  uint8_t code = 0;
  size_t offset = 0;            // of the code byte in the file
  uint32_t num[5] = {};         // numeric fields in file order
  IrName name;
  IrType type;
  IrTree *tree[2] = {};
  uint64_t fbits = 0;           // IR_FLOAT: the double's bits
  const char *text = nullptr;   // counted text of IR_BYTES, IR_ASM, IR_DSTRING,
  size_t textlen = 0;           //   IR_SECTION, IR_MESSAGE
  std::vector<uint16_t> labels; // IR_JUMPTABLE
  std::vector<IrCaseEntry> cases; // IR_CASELIST
};

struct IrDecoder {
  const uint8_t *data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  std::string err;              // the failure that stopped reading
  std::deque<IrTree> nodes;     // trees of the current record
};

enum { IR_MAXDEPTH = 4000 };    // deeper trees are taken for damage

void irdecinit(IrDecoder &dec, const void *data, size_t size);
// Reads and checks the header. 0: good; 1: good but the version byte is not
// the parser's (err says so, reading may go on); -1: unusable (err says why).
int irgetheader(IrDecoder &dec, IrHeader &hdr);
// Reads the next record. 1: got one; 0: clean end of the file; -1: damaged
// (err says what and where). Trees stay valid until the next call.
int irgetrecord(IrDecoder &dec, IrRecord &rec);

// ---------------------------------------------------------------------------
// Record table: the payload layout of every code, shared by the decoder and
// the probe tools.

enum IrField : uint8_t {
  IRFLD_END = 0,
  IRFLD_BYTE,       // 1-byte number
  IRFLD_WORD,       // 2-byte number
  IRFLD_LONG,       // 4-byte number
  IRFLD_SLONG,      // signed 4-byte number
  IRFLD_NAME,       // IrName
  IRFLD_TYPE,       // IrType
  IRFLD_TREE,       // IrTree
  IRFLD_DOUBLE,     // 8-byte IEEE double
  IRFLD_TEXT8,      // byte n, n bytes
  IRFLD_TEXT16,     // 2-byte n, n bytes
  IRFLD_LABELFLAG,  // byte present only when the previous number (a line) is not 0
  IRFLD_LOOPTREE,   // IrTree present only when the previous number (the mark) is 1
  IRFLD_LABELS,     // as many 2-byte labels as the record's first number says
  IRFLD_CASES,      // as many (signed 4-byte value, 2-byte label) as the first number says
};

struct IrFieldDef {
  IrField kind;
  const char *key;      // the field's key in the probe tools' text
};

struct IrRecordDef {
  uint8_t code;
  const char *name;     // record name in the text, e.g. "IR_FILE"
  const char *variant;  // IR_JUMPIF relation or IR_SWITCHVAL size, else null
  IrFieldDef fields[6];
};

// The layout of a code, or null for a byte that is no record code.
const IrRecordDef *irrecorddef(uint8_t code);
// Every layout, in code order, ending with a row of code 0.
extern const IrRecordDef irrecorddefs[];
