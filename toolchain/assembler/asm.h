// The macro assembler's modules: options and pass control, lexer and
// expressions, symbols and keywords, statements, source input, conditional
// assembly and diagnostics. One header, so that tests reach the internals.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "isa.h"
#include "formats/objfmt.h"
#include "support.h"
#include "runpart.h"

// ---------------------------------------------------------------- options

struct AsmOptions {
  int a, b, c, ff, ft, fill, ge, l, md, mi, m, pe, pl, p, si, t, u, v, xp, xx, x;
  const char *efile;    // +e
  const char *header;   // -h
  const char *lfile;    // +l
  const char *proc;     // -n
  const char *ofile;    // -o
  const char *vfile;    // +v
  argword d[ARGLIST_CAP + 1];   // -d entries
  argword i[ARGLIST_CAP + 1];   // -i entries
};

// The version of the ".info." line and of the banner, and the build date of -vers.
extern const char asmversion[];
extern const char asmbuilddate[];

// ------------------------------------------------------------ pass state

// Passes end with an error when values still change after this many,
// however long the file: branch sizes settle by GROW_PASS and LONG_PASS
// (see branch_floor).
enum { MAX_PASSES = 50 };

// From GROW_PASS on a branch never takes a shorter form than in the pass
// before: sizes only grow, so each pass that changes something grows one
// branch at least. From LONG_PASS on a branch to a label of its own
// section takes its longest form: the layout after it holds for every
// branch, and the pass after it settles. Passes before GROW_PASS choose
// freely, as a file whose sizes settle there always did.
enum { GROW_PASS = 4, LONG_PASS = 24 };

struct PassState {
  int pass;              // 0 during the first pass
  unsigned runs;         // passes begun over this run, sizing passes too
  bool another;          // a value changed: another pass follows
  bool listpass;         // this pass writes the listing
  bool deferredlist;     // the listing pass comes after the others (no -b)
  bool listsuppress;     // a value changed: nothing more is listed in this pass
  int errors;            // errors counted for the current source file
  int pending;           // errors of this pass not yet committed
  long gline;            // global line counter of the pass
  int localscope;        // scope of numeric local labels
  int radix;             // default radix of numbers
  bool vle;              // instruction mode
  bool xdebug;           // line debug records wanted (-x, until switched off)
  long lastlines;        // line count of the previous pass's source
  FILE *errfile;         // +e file, or null for the standard error
  FILE *sidefile;        // +v file while a listing pass writes it
  const char *srcname;
  std::string objname, lstname;
  std::string info;      // text of ".info."; line ends stored as 0 bytes
  argword *incdirs;      // include directories, -i then TQLIB
  int inccap;
  NameBlocks incnames;   // the names TQLIB and list files added
  // Passes over one file by how they ran: in full, from the notes over the
  // noted lines, from the notes in memory.
  unsigned fullpasses, linepasses, memorypasses;
};

// How the passes of a file may run, from TQ_ASM_PASSES (words separated by
// commas): "lines" has every pass read the lines, so that tests compare
// the passes from the notes with full ones; "count" prints the passes of
// each file on the standard error (the benchmarks read it).
struct PassSwitches {
  bool linesonly, count;
};
void read_pass_switches(const char *text);

// What operands read that a later pass may see otherwise: the passes and
// the notes compare the counts before and after a statement.
struct ReadCounts {
  // Symbols, "*", the location and section an instruction form was chosen by.
  unsigned varying;
  // Of those, the reads of an equate of numbers alone defined before in the
  // pass: every pass reads the same value there.
  unsigned steady;
};

// The statement being run, as its handlers and the encoder see it; its
// report to the pass is made from it when the statement ends.
struct StmtState {
  bool skiprest;         // the handler took the whole rest of the line
  const char *op;        // the operation word as written
  size_t oplen;
  int32_t padded;        // the boundary a handler padded the location to; 0: none
};

// The date text of outputs, taken once per run; SOURCE_DATE_EPOCH pins it.
const char *datetext();

int asm_main(int argc, char **argv);
int assemble_file(const char *name);
bool run_pass();
void pass_start();           // what every pass resets
void set_another();          // a label, equate or record changed in this pass
bool value_changes_count();  // whether a change may ask for another pass now
std::string info_own_line(); // the assembler's own ".info." line (no line end)
void side_line(const char *text, size_t len);   // a line of the +v file

// ----------------------------------------------------------- diagnostics

void report_error(const char *fmt, size_t len = 0, const char *arg = "");
void report_forced(const char *fmt, size_t len = 0, const char *arg = "");
bool print_error();
bool error_pending();
void file_prefix(const char *name, std::string &out);
// The prefix of an error at a line: "#error tappc x.s:12\t", or with -ge
// "x.s:12:1: ".
void line_prefix(const char *file, long line, std::string &out);
void file_error(const char *name, const char *msg);   // prefix + msg on stderr
void errwrite(const char *text, size_t len);          // the error output
void flush_pass_errors();                              // at the end of a pass
// Counted errors wait for the end of the file, so that they come out in the
// order of their statements (gline: the global line count of the statement).
void hold_error(long gline, std::string text);
void write_file_errors();
void drop_pass_errors();
std::string format_message(const char *fmt, size_t len, const char *arg);

// ------------------------------------------------------------- symbols

// Kind properties kept beside the flags.
enum : uint16_t {
  SK_CMDLINE = 0x001, SK_SET = 0x002, SK_REGISTER = 0x004, SK_TESTED = 0x008,
  SK_ALIAS = 0x010, SK_DEBUG = 0x020, SK_LOCAL = 0x040, SK_BITDEF = 0x080,
  SK_TEXT = 0x100, SK_MULTIPLE = 0x200,
  SK_STEADY = 0x400,   // an equate of numbers alone: the same value wherever its definition precedes
  SK_MOVED = 0x800,    // a label that a move of the sizing notes defines, while the notes are checked
};

struct Symbol {
  Symbol *next;          // list order (object file order)
  Symbol *bnext;         // bucket chain
  int32_t value;
  uint16_t section;      // 1-based, 0 for absolute symbols and externals
  uint8_t flags;
  uint16_t kind;
  int scope;             // numeric local labels
  int defpass;           // pass of the latest definition (0 the first), or a SymDef
  long defgline;         // global line count at the definition
  const char *file;      // file and line of the definition or first reference
  long line;
  long refgline;         // global line count at the first reference while undefined
  int number;            // symbol number, 0 when none
  int32_t datasize;
  Symbol *alias;         // the symbol an alias stands for
  const char *text;      // text of a lit symbol
  size_t textlen;
  void *refs;            // cross reference lines (listing)
  size_t namelen;
  char name[1];
};

// A symbol's defpass where it names no pass.
enum SymDef : int {
  DEF_NEVER = -1,         // in no pass (yet): only referenced
  DEF_BEFORE_PASSES = -2, // for the whole run: a -d entry or a register name
};
inline bool defined_in_a_pass(const Symbol *s) { return s->defpass >= 0; }

Symbol *find_symbol(const char *name, size_t len);       // finds or creates
Symbol *lookup_symbol(const char *name, size_t len);     // finds only
void enter_registers();
void drop_file_symbols();   // keeps -d symbols and register names
void reset_symbols();       // drops everything (tests)
unsigned namehash(const char *name, size_t len, bool lower);
bool is_local_name(const char *name, size_t len);
void reference_symbol(Symbol *s);
// Defines a label at the current location: its symbol, or null when the
// definition was refused (a register name, a -d or lit symbol, a second
// definition in the pass).
Symbol *define_label(const char *name, size_t len, bool colon);
// The same for the label's symbol when known (else found).
Symbol *define_label_at(Symbol *s, const char *name, size_t len, bool colon);
void define_cmdline(const char *entry);
void number_sections_and_symbols();

// ------------------------------------------------------------- keywords

struct Keyword;
typedef void (*DirHandler)(const Keyword *k, const char *label, size_t labellen);

enum : uint16_t {
  KW_PLAIN = 0x0100, KW_LABELOBJ = 0x0200, KW_INSN = 0x0400, KW_MACRO = 0x0800,
  KW_ENDBODY = 0x1000, KW_LISTCTL = 0x2000, KW_COND = 0x4000, KW_DEBUG = 0x8000,
};

struct Keyword {
  Keyword *next;
  const char *name;
  size_t namelen;
  uint16_t flags;        // low byte: the entry's value; high byte: keyword flags
  DirHandler handler;
  const void *data;      // first instruction form, or macro body
};

void keyword_add(const char *name, uint16_t flags, DirHandler handler, const void *data = nullptr);
const Keyword *keyword_find(const char *name, size_t len);
void enter_keywords();      // directives, `vle` and the mnemonics
extern const size_t directive_count;
// The mnemonics, made from the encoding facts at build time.
inline const char *const *const mnemonic_names = isa_asm_mnemonics;
inline const size_t &mnemonic_count = isa_asm_mnemonic_count;
void reset_keywords();

// Directive handlers of the modules, entered by the directive table.
void dir_define(const Keyword *k, const char *label, size_t labellen);
void dir_equ(const Keyword *k, const char *label, size_t labellen);
void dir_lit(const Keyword *k, const char *label, size_t labellen);
void dir_local(const Keyword *k, const char *label, size_t labellen);
void dir_base(const Keyword *k, const char *label, size_t labellen);
void dir_if(const Keyword *k, const char *label, size_t labellen);
void dir_else(const Keyword *k, const char *label, size_t labellen);
void dir_endif(const Keyword *k, const char *label, size_t labellen);
void dir_include(const Keyword *k, const char *label, size_t labellen);
void dir_end(const Keyword *k, const char *label, size_t labellen);
void dir_sfile(const Keyword *k, const char *label, size_t labellen);
void dir_source(const Keyword *k, const char *label, size_t labellen);
void dir_align(const Keyword *k, const char *label, size_t labellen);
void dir_dc(const Keyword *k, const char *label, size_t labellen);
void dir_dcb(const Keyword *k, const char *label, size_t labellen);
void dir_ds(const Keyword *k, const char *label, size_t labellen);
void dir_even(const Keyword *k, const char *label, size_t labellen);
// Pads the current section with the fill byte to a multiple of 4.
void align_word();
void dir_info(const Keyword *k, const char *label, size_t labellen);
void dir_offset(const Keyword *k, const char *label, size_t labellen);
void dir_org(const Keyword *k, const char *label, size_t labellen);
void dir_restore(const Keyword *k, const char *label, size_t labellen);
void dir_save(const Keyword *k, const char *label, size_t labellen);
void dir_section(const Keyword *k, const char *label, size_t labellen);
void dir_switch(const Keyword *k, const char *label, size_t labellen);
void dir_xdef(const Keyword *k, const char *label, size_t labellen);
void dir_macro(const Keyword *k, const char *label, size_t labellen);
void dir_endbody(const Keyword *k, const char *label, size_t labellen);
void dir_repeat(const Keyword *k, const char *label, size_t labellen);
void dir_repeatl(const Keyword *k, const char *label, size_t labellen);
void dir_mexit(const Keyword *k, const char *label, size_t labellen);
void dir_rexit(const Keyword *k, const char *label, size_t labellen);
void dir_debug(const Keyword *k, const char *label, size_t labellen);
void dir_list(const Keyword *k, const char *label, size_t labellen);
void dir_clist(const Keyword *k, const char *label, size_t labellen);
void dir_dlist(const Keyword *k, const char *label, size_t labellen);
void dir_mlist(const Keyword *k, const char *label, size_t labellen);
void dir_spc(const Keyword *k, const char *label, size_t labellen);
void dir_page(const Keyword *k, const char *label, size_t labellen);
void dir_plen(const Keyword *k, const char *label, size_t labellen);
void dir_title(const Keyword *k, const char *label, size_t labellen);
void dir_subttl(const Keyword *k, const char *label, size_t labellen);

// --------------------------------------------------------------- lexer

enum TokKind {
  T_EOS = 0, T_NAME = 256, T_NUM, T_STR, T_REG,
  T_SHL, T_SHR, T_LE, T_GE, T_EQ, T_NE, T_ANDAND, T_OROR,
};

struct Token {
  int kind;
  const char *s;         // its characters in the line or in a lit text
  size_t len;
  int32_t val;
  Symbol *sym;           // the existing symbol of a name, or null
};

// The lexer reads the state of the run it is given (its part, run.lexer,
// and the `#define` mode and radix of the pass): a caller that reads token
// after token passes its run instead of having each token find the current
// one. The forms without the run (after AsmRun below) serve the modules
// that do not take it yet.
struct AsmRun;
void lex_start(AsmRun &run, const char *text);
int next_token(AsmRun &run, Token &t);
void push_back(AsmRun &run, const Token &t);
const char *lex_pos(AsmRun &run);            // the raw position (nothing pushed back)
// Where the lexer stands, for a caller that reads a simple operand from the
// line's characters itself and moves on with lex_set: null when the next
// token is not read from them alone (a token pushed back, a lit text,
// `#define` mode) or the line's tokens are being kept or served.
const char *lex_plain_text(AsmRun &run);
void lex_set(AsmRun &run, const char *p);
void lex_skipblanks(AsmRun &run);
void lex_skiprest(AsmRun &run);
bool lex_at_end(AsmRun &run);                // only blanks and a comment remain
// Reads "%" binary digits right after a "%" token taken as a term.
bool lex_binary(AsmRun &run, Token &t);
struct LineMemo;
// Kept tokens (a line of a file, after its operation word): the first pass
// that reads the line keeps what its reads gave, later passes serve them.
void lex_record(AsmRun &run, const char *line, bool insn);  // keep the tokens read from now on (insn: from its first symbol)
void lex_keep(AsmRun &run, LineMemo &m);                    // with the line (not for a word that replays)
Symbol *lex_label(AsmRun &run, const LineMemo &m);          // the symbol of a label alone on its line (LM_LABELSYM)
void lex_keep_label(AsmRun &run, LineMemo &m, Symbol *s);
void lex_replay(AsmRun &run, const char *line, const LineMemo &m);   // serve the line's kept tokens
void lex_forget(AsmRun &run);                                // a new source file
bool push_literal(AsmRun &run, const char *text);
// A string operand, or "missing string" and the rest of the line skipped.
bool string_operand(AsmRun &run, Token &t);
// The bytes of a generated directive's string (a file name or a debug
// text): "\xHH" stands for the byte HH, which the string could not hold.
std::string escaped_bytes(const char *s, size_t len);
// "on" or "off", else "syntax error".
void on_off_operand(AsmRun &run, bool &sw);
// The classes of name characters, by table: every character of a line is
// asked at least once in every pass.
struct NameClasses {
  bool start[256], part[256];
};
constexpr NameClasses make_nameclasses() {
  NameClasses t{};
  for (int c = 0; c < 256; c++) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    t.start[c] = alpha || c == '_' || c == '.';
    t.part[c] = alpha || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '$';
  }
  return t;
}
inline constexpr NameClasses nameclasses = make_nameclasses();
inline bool isnamestart(int c) { return (unsigned)c < 256 && nameclasses.start[c]; }
inline bool isnamechar(int c) { return (unsigned)c < 256 && nameclasses.part[c]; }

// ---------------------------------------------------------- expressions

enum : uint8_t {
  RM_ABS = 0, RM_ADDR = 1, RM_SHORT = 2, RM_LONG = 3,
  RM_PAGE = 0x80, RM_HIGH = 0x40, RM_PHIGH = 0x50, RM_PLOW = 0x10,
};

struct ExprValue {
  int32_t value;
  uint16_t section;
  uint8_t marker;
  Symbol *sym;
};

inline bool isreloc(const ExprValue &v) { return v.marker != RM_ABS; }
void expression(AsmRun &run, ExprValue &v);
void expression(ExprValue &v);         // in the current run
bool abs_expression(int32_t &value);   // reports "relocatable expression not allowed"
bool fits_byte(const ExprValue &v);

// ------------------------------------------------------------ sections

enum : uint8_t { SS_USED = 0x01, SS_DEBUG = 0x02, SS_HIDDEN = 0x04 };

struct Section {
  Section *next;
  char name[15];
  uint8_t attr;
  uint8_t state;
  int number;            // 1-based, given at creation, renumbered after the first pass
  int32_t loc;           // location counter of this pass
  int32_t start;         // start address (absolute sections)
  int32_t lastreloc;
  uint8_t *data;         // contents (not for bss), grown as bytes are stored
  uint32_t datacap;
  uint8_t *rel;          // relocation stream of this pass
  uint32_t relsize, relcap;
  int newreq;            // the `new` request that made it, -1 for none
};

void reset_sections();      // the predefined sections of a new source file
void free_sections();       // drops them all, with their contents
void sections_pass_start();
void sections_pass_end();   // pads `even` sections
int sections_overflow();    // after the first pass: 0, or the grouping of `new` requests for another
void set_regroup(int k);
Section *section_by_number(int n);
Section *section_by_name(const char *name, size_t len);   // visible ones only
int32_t here();             // location plus start address of the current section

// --------------------------------------------------------------- input

void input_reset_file();    // a new source file
void input_reset_pass();
bool open_source(const char *name);
// The name for "can't open NAME" after a failed open_source, with the reason
// when it named no regular file.
std::string open_failure(const char *name);
bool open_include(const char *name, size_t len);
const char *next_line(size_t *len);
long current_line();
const char *current_file();
long report_line();          // with `.sfile` in force, its line
const char *report_file();
long source_lines();         // lines read from the source named on the command line
size_t lines_loaded();       // lines of the files loaded for this source file
// Zeroed pages for a large table, made at once (in huge pages where the
// system gives them); *bytes is rounded up to what was mapped. Null when
// there is no memory.
void *map_table(size_t *bytes);
bool input_from_expansion();
// What the first pass learnt of a line of a file, so that later passes
// neither split it into its words nor look its operation up again, nor, for
// an instruction of registers and numbers alone, read and encode its
// operands: its words and keyword, and such an instruction's encoding;
// another line's operands and a label's symbol are kept too, so that no
// later pass reads them from the characters again (LM_TOKENS, LM_LABELSYM).
enum : uint16_t {
  LM_SPLIT = 0x01, LM_LABEL = 0x02, LM_OP = 0x04, LM_COLON = 0x08, LM_BADLOCAL = 0x10,
  LM_FOUND = 0x20, LM_RECORD = 0x40, LM_OVERFLOW = 0x80, LM_INSN = 0x100, LM_VLE = 0x200,
  LM_TOKENS = 0x400, LM_LABELSYM = 0x800,
  LM_LONG = 0x1000,      // longer than linelen holds: the length is in word, no memo kept
};
// Fresh pages are much of a large file's cost: one record of 16 bytes a
// line holds its length in the file and its memo.
struct LineMemo {
  uint32_t word;         // the instruction (LM_INSN), or where its kept tokens (LM_TOKENS) or label's symbol (LM_LABELSYM) lie
  uint16_t flags;
  uint16_t kw;           // the operation's keyword, by its place among the directives and mnemonics (LM_FOUND)
  uint64_t linelen : 9;  // the line's characters (at most 511; see LM_LONG)
  uint64_t lineend : 2;  // and those of its line end: 0, 1 ("\n") or 2 ("\r\n")
  uint64_t labellen : 9, opoff : 9, oplen : 9, restoff : 9;   // the label begins at the first non-blank
  uint64_t radix : 5;    // the default radix its numbers were read in
  uint64_t length : 3;   // 2 or 4 (LM_INSN)
  uint64_t suffix : 8;
};
// The memo of the line just read, null when it came from an expansion or a
// listing's C source.
LineMemo *line_memo();
void push_expansion(void *expansion);   // a macro or repeat becomes the current input
void input_end_file();
// Where the line just read lies (false for an expansion), and the same
// line made the line just read again, for a sizing pass.
bool line_place(int *rec, uint32_t *index, uint64_t *offset);
const char *seek_line(int rec, uint32_t index, uint64_t offset, long gline, size_t *len);
void set_source_lines(long lines);
void set_sfile(const char *name, size_t len, long line);
void source_directive(const char *text, size_t len);
bool deps_failed();
const std::string &deps_text();
void deps_start(const std::string &objname);

// --------------------------------------------------------- conditionals

bool is_active();
size_t block_mark();
void unwind_to(size_t mark);
void cond_open(int code);
void cond_else();
void cond_endif();
void cond_end_pass();
void cond_reset();

// ----------------------------------------------------------- statements

// What a statement did, for the notes of a sizing pass: nothing, only
// bytes whose number no value changes (when nothing varying was read), or
// anything else.
enum StmtClass { SC_IDLE, SC_FIXED, SC_OTHER };

struct InsnNote;     // below, beside the notes that read them
struct StmtReport;

// Runs one statement: what it did, for the notes of the pass.
StmtReport process_statement(const char *line, size_t len);
// A handler padded the location to this boundary: the statement reports it.
void statement_padded(int32_t boundary);
void end_statement();

bool write_object();
// False after an error; else the instruction's length and word, and whether
// it has a relocation item, in *out when given. What the notes of a sizing
// pass want of it goes to note, after an error too.
struct InsnOut;
bool encode_instruction(const Keyword *k, const char *word, size_t wordlen, InsnNote &note,
                        InsnOut *done = nullptr);
// Emits an instruction of no relocation item as encode_instruction did.
void replay_instruction(uint8_t length, uint32_t word);

// ------------------------------------------------------- sizing passes

// A line of a pass: its statement run, and noted when the pass notes its steps.
void process_line(const char *line, size_t len);
void plan_start();           // a full pass begins: note its steps when it can
void plan_end();
void plan_drop();
void plan_hold();             // the next full pass notes nothing
bool plan_recording();
bool plan_usable();          // the last full pass's notes can serve a sizing pass
// Whether a value may still change after the pass that made the notes: it
// asked for another pass, or it left the size of a statement or a value
// read before its definition open.
bool plan_unsure();
// A pass from the notes: 1 when a value changed (the pass counted), 0 when
// none did and -1 when the notes did not fit; then the symbols are as they
// were before it and a full pass of the same number is to run.
int run_sizing_pass();

// Where each branch to a label stood in the last pass that counted, in the
// order of the pass, and its target. A branch to a label not yet defined
// in this pass measures the distance as that pass laid the code out: the
// label's value and the branch's place come from the same layout, so sizes
// that changed before the branch do not reach it as if they lay between
// it and its target, and branches grow from short in a few passes whatever
// the length of the file. A branch that stands elsewhere than in that pass
// is a change, as a label's value is.
struct BranchPlace {
  const Symbol *target;
  int32_t at;
  uint8_t length;        // the bytes it took: 0 when no form fitted
  uint16_t forms;        // its forms among those the settling knows; NO_FORMS when unknown
};
enum : uint16_t { NO_FORMS = 0xFFFF };
// The distance from a branch of that place to a target of that value
// (both of the last pass), were the branch of this length.
inline int64_t place_reach(const BranchPlace &p, int32_t target, unsigned length) {
  return (int64_t)target - p.at - p.length + length;
}
void places_reset();                  // a new source file
void places_pass_start();
// keep: this pass's places serve the next one; settle: the pass changed a
// value, and from GROW_PASS on the sizes its layout asks are settled at
// once (see settle_branches in plan.cpp).
void places_pass_end(bool keep, bool settle = false);
// The place of the next branch in the last pass, null when unknown or when
// that branch had another target (the statements changed).
const BranchPlace *place_before(const Symbol *target);
struct BranchForm;
// forms: the forms that could take the branch (count of them), when known.
void place_note(const Symbol *target, int32_t at, uint8_t length, const BranchForm *forms = nullptr,
                unsigned count = 0);
// Whether the pass being run notes its layout for the settling: then the
// encoder tells each branch's forms.
bool plan_trailing();
// The least length a branch may take in this pass, of the longest of its
// forms and its place in the pass before (was, null when unknown).
inline unsigned branch_floor(int pass, unsigned longest, const BranchPlace *was) {
  if (pass >= LONG_PASS) return longest;
  return pass >= GROW_PASS && was ? was->length : 0;
}

// What the encoder learnt of the instruction just read while a full pass
// notes its steps: whether it is a branch to a label named alone (besides
// registers) and the forms that could take it, in the order they are tried;
// only the target's displacement chooses among them.
struct BranchForm {
  uint8_t kind;          // the operand kind of the target: a branch displacement
  uint8_t length;        // 2 or 4
  uint8_t align;         // what the displacement must be a multiple of
};
struct BranchNote {
  bool valid;
  bool failed;           // no form fitted, or the displacement was odd: its error
  uint8_t count;
  Symbol *target;
  BranchForm forms[4];
};
// What the encoder learnt of an instruction it read.
struct InsnNote {
  // It chose its form from no value a pass can change (only relocatable
  // operands, or none, were read from symbols).
  bool value_free;
  BranchNote branch;     // while a full pass notes its steps
};

// What a statement did, as the statement processor reports it to the pass.
struct StmtReport {
  StmtClass cls;
  const Keyword *k;      // the keyword it ran, null when none
  bool labelled;         // it named a label
  Symbol *label;         // the label it defined; null when none or refused
  int32_t padded;        // the boundary it padded to (`align`, `even`, `vle off`, a string of `dc`); 0: none
  InsnNote insn;         // an instruction's, when it read one
};

// -------------------------------------------------------------- macros

bool recording();                      // a macro or repeat body is being recorded
void record_line(const Keyword *k, const char *text, size_t len);
void start_expansion(const Keyword *k, char suffix);
// Expands lines (the built-in file macro) with positional arguments.
void start_builtin(const std::vector<std::string> &lines, const std::vector<std::string> &args);
const char *expand_next_line(void *expansion, size_t *len);   // null at its end
bool expansion_unshadow();             // the line just expanded held "\\"
const Keyword *keyword_shadowed(const Keyword *k);   // the entry a macro shadows, else k
void keyword_remove_macros();
bool macros_defined();
void macros_reset_pass();
void macros_end_pass();      // reports a body left open
void drop_macros();

// ------------------------------------------------------------- listing

struct ListSwitches {
  bool on, clist, dlist, mlist;
};
void list_file_start();
void list_pass_start();                // opens the listing when the pass writes it
void list_pass_end();
void list_finish();                    // cross reference, last page, close
bool listing_open();
void list_statement_start(bool active);
void list_keyword(const Keyword *k);
void list_show_address();              // a label was defined
void list_show_new_address();          // `org` moved the location
void list_show_value(uint32_t v);      // `equ` and `set`
void list_text(const std::string &text);
void list_byte(uint8_t b);
void list_error(const std::string &msg);
void list_line(const char *line, size_t len);
void add_reference(Symbol *s);         // a use, for the cross reference

// ------------------------------------------------------------- the run

TQ_RUN_PART(CondState)
TQ_RUN_PART(EncodeState)
TQ_RUN_PART(PlanState)
TQ_RUN_PART(InputState)
TQ_RUN_PART(DialectState)
TQ_RUN_PART(SectionsState)
TQ_RUN_PART(ListingState)
TQ_RUN_PART(MacroState)
TQ_RUN_PART(DiagState)
TQ_RUN_PART(DebugState)

// The lexer's and the symbol table's state (lexer.cpp, symbols.cpp).
union KeptRec;
struct LexerState {
  enum { MAX_BACK = 5, MAX_LITERALS = 5 };
  const char *cur;                        // next character
  const char *lineend;                    // end of the statement's text
  const char *litstack[MAX_LITERALS];     // where each nested lit text returns to
  int litdepth;
  Token back[MAX_BACK];
  int nback;
  unsigned lexerrors;      // errors the lexer reported: a line with one keeps nothing
  int keepmode;
  const char *keepbase;    // the line the positions count from
  size_t linehead;         // the header of the line being kept
  bool keepspoiled;        // a lit text was read, or too many tokens
  unsigned keeperrors;     // the lexer's errors when the line began to be kept
  // One arena for the source file's kept tokens: a header and the tokens of
  // each line, one after the other.
  KeptRec *arena;
  size_t arenaused, arenacap;
  KeptRec *replay;         // the tokens of the line being served
  unsigned replayn, replayi;
};

struct SymbolsState {
  Symbol *bucket[256];       // the buckets that decide the list order
  Symbol *bucketlast[256];   // the last symbol of each bucket in list order
  std::vector<Symbol *> kept;   // register names and -d symbols, in creation order
  // The buckets keep only the last three characters apart, so lookups go
  // through an index of their own: open addressing over a hash of the whole
  // name and the scope of numeric local labels.
  std::vector<Symbol *> symindex;
  size_t indexused;
  // The general registers by number, lower and upper case: nearly every
  // instruction names two or three, so they skip the index.
  Symbol *gprs[2][32];
};

// What a run of the assembler shares across its modules: the options, the
// pass in progress and how passes may run, the counts the passes compare,
// and the statement being run.
struct AsmRun {
  AsmOptions opts;
  PassState pass;
  PassSwitches switches;
  ReadCounts reads;
  // Calls of report_error and report_forced, counted in every pass (the
  // first pass prints few): a line that had none may be taken from its memo.
  unsigned diag_calls;
  StmtState stmt;
  char date[32];         // the date text of outputs, once taken
  // Shared by the modules.
  Symbol *symhead;       // the symbols in list order
  Section *sectlist;     // the source file's sections
  Section *cursect;      // the current section
  int sectcount;
  ListSwitches listsw = {true, true, false, false};
  bool lex_define_mode;  // `#define`: skip l/L/u/U after numbers
  int errfilefailed;     // the error (errno) that stopped writes to the +e file, or 0
  // Called with each instruction the encoder emits (tests).
  void (*insn_watch)(const InsnOut &out);
  // The modules' own state: the lexer's and the symbol table's, read on
  // nearly every token, within the record.
  LexerState lexer;
  SymbolsState symbols;
  RunPart<CondState> cond;
  RunPart<EncodeState> encode;
  RunPart<PlanState> plan;
  RunPart<InputState> input;
  RunPart<DialectState> dialect;
  RunPart<SectionsState> sections;
  RunPart<ListingState> listing;
  RunPart<MacroState> macro;
  RunPart<DiagState> diag;
  RunPart<DebugState> debug;
  AsmRun() = default;
  // Gives back what the run made: its symbols, sections and macros, so that
  // a program that assembles many times (a fuzz target, the tests) keeps
  // nothing of an ended run.
  ~AsmRun();
  AsmRun(const AsmRun &) = delete;
  AsmRun &operator=(const AsmRun &) = delete;
};

// The run in progress. The function that runs the assembler makes the run
// and makes it current with a RunUse while it lasts; what the run calls
// reaches its state through asmrun(). A run starts with nothing of an
// earlier one.
extern AsmRun *currentrun;
inline AsmRun &asmrun() { return *currentrun; }
using RunUse = RunUseOf<AsmRun, currentrun>;

// The lexer for the modules that do not pass the run yet: the current one.
inline void lex_start(const char *text) { lex_start(asmrun(), text); }
inline int next_token(Token &t) { return next_token(asmrun(), t); }
inline void push_back(const Token &t) { push_back(asmrun(), t); }
inline const char *lex_pos() { return lex_pos(asmrun()); }
inline const char *lex_plain_text() { return lex_plain_text(asmrun()); }
inline void lex_set(const char *p) { lex_set(asmrun(), p); }
inline void lex_skipblanks() { lex_skipblanks(asmrun()); }
inline void lex_skiprest() { lex_skiprest(asmrun()); }
inline bool lex_at_end() { return lex_at_end(asmrun()); }
inline void lex_record(const char *line, bool insn) { lex_record(asmrun(), line, insn); }
inline void lex_keep(LineMemo &m) { lex_keep(asmrun(), m); }
inline Symbol *lex_label(const LineMemo &m) { return lex_label(asmrun(), m); }
inline void lex_keep_label(LineMemo &m, Symbol *s) { lex_keep_label(asmrun(), m, s); }
inline void lex_replay(const char *line, const LineMemo &m) { lex_replay(asmrun(), line, m); }
inline void lex_forget() { lex_forget(asmrun()); }
inline bool push_literal(const char *text) { return push_literal(asmrun(), text); }
inline bool string_operand(Token &t) { return string_operand(asmrun(), t); }
inline void on_off_operand(bool &sw) { on_off_operand(asmrun(), sw); }
