// The symbol table (hash buckets and the list that orders the object file's
// symbol records), register names, the definitions of labels, `-d` symbols,
// and the numbering of sections and symbols after the first pass.
#include <cctype>
#include <algorithm>
#include <cstring>
#include <vector>

#include "asm.h"


namespace {

// Keeps the assembler's symbols, which live in two structures at once: an open-addressed index
// that answers lookups, and a linked list whose order comes from the hash buckets and decides the
// numbering. Names reach a symbol through find_symbol, which creates it when lookup_symbol finds
// none; labels, equates and literals then fill it in. In each later pass a definition is compared
// with what the previous pass stored, and a difference leads to set_another. Registers and `-d`
// symbols are also held in kept, so drop_file_symbols can rebuild the table with them.
// number_sections_and_symbols relies on the flags the first pass collected.
inline SymbolsState &my() { return asmrun().symbols; }

// The register number of a name "r0" to "r31" (or "R..."), else -1. Inline:
// every name read is asked.
[[gnu::always_inline]] inline int gprnumber(const char *name, size_t len) {
  // Only the plain spelling counts: "r7" gives 7 and "r31" gives 3 * 10 + 1 = 31, while "r07" and
  // "r32" give -1 and remain ordinary names.
  if (len < 2 || len > 3 || (name[0] != 'r' && name[0] != 'R')) return -1;
  // Unsigned, so a character below '0' wraps to a huge number and the single test against 9
  // rejects it too.
  unsigned a = (unsigned char)name[1] - '0';
  if (a > 9) return -1;
  if (len == 2) return (int)a;
  unsigned b = (unsigned char)name[2] - '0';
  if (a == 0 || b > 9 || a * 10 + b > 31) return -1;
  return (int)(a * 10 + b);
}

uint32_t keyhash(const char *name, size_t len, int scope) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < len; i++) h = (h ^ (unsigned char)name[i]) * 16777619u;
  // The scope is mixed in last, so the same local name in two scopes normally starts probing at
  // different slots.
  return (h ^ (uint32_t)scope) * 16777619u;
}

void index_put(Symbol *s) {
  // The mask works as a modulus because the index size is a power of two: 1024, then doubled. The
  // probe ends because index_add leaves at least half the slots empty.
  size_t mask = my().symindex.size() - 1;
  size_t i = keyhash(s->name, s->namelen, s->scope) & mask;
  while (my().symindex[i]) i = (i + 1) & mask;
  my().symindex[i] = s;
}

void index_add(Symbol *s) {
  // Grows before the index would be more than half full: 1024 slots take 512 symbols, and the
  // 513th doubles them to 2048. Every old entry must be placed again, since its slot depends on
  // the mask. There is no check for duplicates; callers add a symbol that is not in the index yet.
  if (my().symindex.empty() || (my().indexused + 1) * 2 > my().symindex.size()) {
    std::vector<Symbol *> old;
    old.swap(my().symindex);
    my().symindex.assign(old.empty() ? 1024 : old.size() * 2, nullptr);
    for (Symbol *o : old)
      if (o) index_put(o);
  }
  index_put(s);
  my().indexused++;
}

// Sets the list order: the first symbol of a bucket goes to the head of the list, a later one
// directly behind the newest of its bucket. "A", "B" and "a9" hash to 65, 66 and 65, so creating
// them in that order gives the list B, A, a9. The symbol numbers follow this order.
void link_symbol(Symbol *s, unsigned h) {
  s->bnext = my().bucket[h];
  my().bucket[h] = s;
  if (!my().bucketlast[h]) {
    s->next = asmrun().symhead;
    asmrun().symhead = s;
  } else {
    s->next = my().bucketlast[h]->next;
    my().bucketlast[h]->next = s;
  }
  my().bucketlast[h] = s;
  index_add(s);
}

// Forgets the symbols without freeing them, so the caller must first free them or hold them
// elsewhere. The index keeps its size, and gprs is left alone because registers outlive a file.
void clear_table() {
  memset(my().bucket, 0, sizeof my().bucket);
  memset(my().bucketlast, 0, sizeof my().bucketlast);
  asmrun().symhead = nullptr;
  std::fill(my().symindex.begin(), my().symindex.end(), nullptr);
  my().indexused = 0;
}

}  // namespace

unsigned namehash(const char *name, size_t len, bool lower) {
  unsigned h = 0;
  for (size_t i = 0; i < len; i++) {
    unsigned char c = (unsigned char)name[i];
    if (lower) c = (unsigned char)tolower(c);
    // Each step multiplies by 8 modulo 256, so a character's share is gone after three more steps
    // and only the last three characters count. The result is a bucket number from 0 to 255.
    h = (h * 8 + c) & 0xFF;
  }
  return h;
}

// True for one or more digits followed by '$', such as "12$"; a lone "$" or "a1$" is not local.
bool is_local_name(const char *name, size_t len) {
  if (len < 2 || name[len - 1] != '$') return false;
  for (size_t i = 0; i + 1 < len; i++)
    if (!isdigit((unsigned char)name[i])) return false;
  return true;
}

Symbol *lookup_symbol(const char *name, size_t len) {
  int gpr = gprnumber(name, len);
  // General registers skip the hashing. The slot is still null while enter_registers is creating
  // the symbol, and the search then goes on in the index.
  if (gpr >= 0)
    if (Symbol *s = my().gprs[name[0] == 'R'][gpr]) return s;
  if (my().symindex.empty()) return nullptr;
  // A local name is sought only in the current scope, so "1$" from an earlier scope is not found.
  // Other names use scope 0.
  int scope = is_local_name(name, len) ? asmrun().pass.localscope : 0;
  size_t mask = my().symindex.size() - 1;
  // An empty slot ends the search. That holds because single entries are never taken out of the
  // index; it is only cleared or rebuilt whole.
  for (size_t i = keyhash(name, len, scope) & mask; my().symindex[i]; i = (i + 1) & mask) {
    Symbol *s = my().symindex[i];
    if (s->namelen == len && s->scope == scope && memcmp(s->name, name, len) == 0) return s;
  }
  return nullptr;
}

Symbol *find_symbol(const char *name, size_t len) {
  if (Symbol *s = lookup_symbol(name, len)) return s;
  // The extra len bytes hold the name inside the symbol's own block, so freeing the block frees
  // the name as well.
  Symbol *s = (Symbol *)newblock(sizeof(Symbol) + len, nullptr);
  memcpy(s->name, name, len);
  s->name[len] = 0;
  s->namelen = len;
  // Marks the symbol as not yet defined, so that a first definition isn't taken for a second one
  // in the same pass.
  s->defpass = DEF_NEVER;
  if (is_local_name(name, len)) {
    s->kind = SK_LOCAL;
    s->scope = asmrun().pass.localscope;
  }
  link_symbol(s, namehash(name, len, false));
  return s;
}

void reference_symbol(Symbol *s) {
  s->flags |= SYM_REFERENCED;
  add_reference(s);
  // Remembers just the first use of a still undefined symbol; first_pass_error reports that
  // position if no definition follows.
  if (!(s->flags & SYM_DEFINED) && !s->file) {
    s->file = report_file();
    s->line = report_line();
    s->refgline = asmrun().pass.gline;
  }
  // With opts.u the message appears here, at each use in the passes after the first;
  // number_sections_and_symbols then counts the error without a text.
  if (asmrun().opts.u && asmrun().pass.pass > 0 && !(s->flags & SYM_DEFINED) && !(s->flags & SYM_PUBLIC))
    report_error("symbol %.*s not defined", s->namelen, s->name);
}

// Must run once for a fresh table. A second run would find the same symbols and enter them in kept
// again, and drop_file_symbols would then link each of them twice.
void enter_registers() {
  char name[8];
  auto reg = [&](const char *text, int32_t value) {
    Symbol *s = find_symbol(text, strlen(text));
    s->flags = SYM_DEFINED | SYM_ABSOLUTE;
    s->kind = SK_REGISTER;
    s->value = value;
    s->defpass = DEF_BEFORE_PASSES;
    s->file = "command_line";
    my().kept.push_back(s);
    int gpr = gprnumber(text, strlen(text));
    if (gpr >= 0) my().gprs[text[0] == 'R'][gpr] = s;
  };
  for (int upper = 0; upper < 2; upper++) {
    for (int i = 0; i < 32; i++) {
      snprintf(name, sizeof name, upper ? "R%d" : "r%d", i);
      // Values are one above the register number, r0 being 1 and r31 being 32; cr0 to cr7 follow
      // as 33 to 40 and fr0 to fr31 as 41 to 72. No register has the value 0.
      reg(name, i + 1);
    }
    for (int i = 0; i < 8; i++) {
      snprintf(name, sizeof name, upper ? "CR%d" : "cr%d", i);
      reg(name, 33 + i);
    }
    for (int i = 0; i < 32; i++) {
      snprintf(name, sizeof name, upper ? "FR%d" : "fr%d", i);
      reg(name, 41 + i);
    }
    reg(upper ? "PC" : "pc", 73);
    // The same value as r1 (1 + 1 = 2), so both names denote one register.
    reg(upper ? "SP" : "sp", 2);
  }
}

void drop_file_symbols() {
  for (Symbol *s = asmrun().symhead; s;) {
    // Read before the block is freed, and before relinking overwrites the field.
    Symbol *next = s->next;
    if (!(s->kind & (SK_REGISTER | SK_CMDLINE))) {
      if (s->kind & SK_TEXT) free((void *)s->text);
      freeblock(s, nullptr);
    }
    s = next;
  }
  clear_table();
  // Re-entered in creation order, the survivors lie in the buckets and the
  // list exactly as they did before the first file.
  for (Symbol *s : my().kept) {
    // Drops what the last file left on the symbol, such as SYM_REFERENCED or SYM_PUBLIC, which
    // would otherwise affect the numbering for the next file.
    s->flags = SYM_DEFINED | SYM_ABSOLUTE;
    s->kind &= SK_REGISTER | SK_CMDLINE;
    s->number = 0;
    s->refs = nullptr;
    link_symbol(s, namehash(s->name, s->namelen, false));
  }
}

// Frees the registers and `-d` symbols too, so kept and gprs must be emptied with the table: their
// pointers would dangle. enter_registers has to run again before register names are known.
void reset_symbols() {
  for (Symbol *s = asmrun().symhead; s;) {
    Symbol *next = s->next;
    if (s->kind & SK_TEXT) free((void *)s->text);
    freeblock(s, nullptr);
    s = next;
  }
  my().kept.clear();
  memset(my().gprs, 0, sizeof my().gprs);
  clear_table();
}

// Pass 1 always counts a changed value. Later passes do so only while there are no errors,
// reported or pending, so a faulty source doesn't ask for further passes this way.
bool value_changes_count() { return asmrun().pass.pass == 1 || asmrun().pass.errors + asmrun().pass.pending == 0; }

// A later pass found a value different from the previous pass.
static void changed() {
  if (asmrun().pass.pass > 0 && value_changes_count()) set_another();
}

Symbol *define_label(const char *name, size_t len, bool colon) { return define_label_at(nullptr, name, len, colon); }

Symbol *define_label_at(Symbol *s, const char *name, size_t len, bool colon) {
  bool local = is_local_name(name, len);
  // An ordinary label opens a new local scope: "1$" after "a:" and "1$" after "b:" are two
  // symbols. A name like ".1" does not. This comes before the checks, so a rejected label opens a
  // scope as well.
  if (!local && !(name[0] == '.' && len > 1 && isdigit((unsigned char)name[1]))) asmrun().pass.localscope++;
  if (!s) s = find_symbol(name, len);
  if (s->kind & SK_REGISTER) {
    report_error("bad symbol name: %.*s", len, name);
    return nullptr;
  }
  if (s->kind & SK_CMDLINE || (s->kind & SK_TEXT)) {
    report_forced("symbol %.*s multiply defined", len, name);
    return nullptr;
  }
  // The first definition of the pass stands. The error is given in the first pass and the listing
  // pass; the passes between stay silent.
  if (s->defpass == asmrun().pass.pass) {   // a second definition in this pass
    if (asmrun().pass.pass == 0 || asmrun().pass.listpass) {
      s->kind |= SK_MULTIPLE;
      report_forced("symbol %.*s multiply defined", len, name);
    }
    return nullptr;
  }
  // The listing shows the mark at every definition, the first one too.
  if ((s->kind & SK_MULTIPLE) && asmrun().pass.listpass) report_forced("symbol %.*s multiply defined", len, name);
  uint8_t attr = asmrun().cursect->attr;
  int32_t value = here();
  // Labels in an absolute section get section 0, the same as absolute equates.
  uint16_t section = (attr & SA_ABS) ? 0 : (uint16_t)asmrun().cursect->number;
  // Must come before the new value and section are stored, as it compares them with those of the
  // previous pass.
  if (asmrun().pass.pass > 0 && (s->value != value || s->section != section)) changed();
  s->value = value;
  s->section = section;
  // References and public marks gathered so far survive; the rest is worked out again from the
  // attributes of the current section.
  s->flags = (uint8_t)((s->flags & (SYM_REFERENCED | SYM_PUBLIC)) | SYM_DEFINED);
  if (attr & SA_ZPAGE) s->flags |= SYM_SHORT;
  if (attr & SA_BIT) s->flags |= SYM_BIT;
  if (attr & SA_LONG) s->flags |= SYM_LONG;
  if (attr & SA_CODE) s->flags |= SYM_CODE;
  if (attr & SA_ABS) s->flags |= SYM_ABSOLUTE;
  if (asmrun().cursect->state & SS_DEBUG) s->kind |= SK_DEBUG;
  s->kind &= (uint16_t)~(SK_ALIAS | SK_SET);
  s->alias = nullptr;
  if (asmrun().opts.mi && colon) s->flags |= SYM_PUBLIC;
  s->defpass = asmrun().pass.pass;
  s->defgline = asmrun().pass.gline;
  s->file = report_file();
  s->line = report_line();
  return s;
}

// One `-d` entry: name, optionally "=" and an absolute expression.
void define_cmdline(const char *entry) {
  lex_start(entry);
  Token t;
  next_token(t);
  if (t.kind != T_NAME || is_local_name(t.s, t.len) || (t.sym && (t.sym->kind & SK_REGISTER))) {
    report_forced("bad symbol name: %.*s", t.kind == T_EOS ? 0 : t.len, t.s);
    return;
  }
  int32_t value = 1;
  Token eq;
  next_token(eq);
  // A longer T_EQ token is not an assignment; it is pushed back and then fails the end test.
  if (eq.kind == T_EQ && eq.len == 1) {
    ExprValue v;
    asmrun().pass.pass = 1;   // errors of an entry are reported at once
    expression(v);
    // Back to 0, so that the source itself starts in the first pass.
    asmrun().pass.pass = 0;
    if (isreloc(v)) report_forced("relocatable expression not allowed");
    value = v.value;
  } else {
    push_back(eq);
  }
  if (!lex_at_end()) report_forced("bad comment delimiter");
  if (error_pending()) return;
  Symbol *s = find_symbol(t.s, t.len);
  if (s->flags & SYM_DEFINED) {
    report_forced("symbol %.*s multiply defined", t.len, t.s);
    return;
  }
  s->flags = SYM_DEFINED | SYM_ABSOLUTE;
  s->kind = SK_CMDLINE;
  s->value = value;
  s->defpass = DEF_BEFORE_PASSES;
  s->defgline = 0;
  s->file = "command_line";
  s->line = 0;
  my().kept.push_back(s);
}

// ------------------------------------------------ equ, set, #define, lit

// Defines an equate from an expression already read (and its bit number);
// the symbol, or null when nothing was defined.
static Symbol *define_equate(const char *name, size_t len, const ExprValue &v, bool set, bool bitdef) {
  if (set && isreloc(v)) {
    report_error("relocatable expression not allowed");
    return nullptr;
  }
  Symbol *s = find_symbol(name, len);
  if (s->kind & SK_REGISTER) {
    report_error("bad symbol name: %.*s", len, name);
    return nullptr;
  }
  // A symbol made by set can be set again within a pass; one made by equ can't, not even by set.
  bool redefinable = set && (s->kind & SK_SET);
  if (s->kind & (SK_CMDLINE | SK_TEXT) ||
      (asmrun().pass.pass == 0 && (s->flags & SYM_DEFINED) && !redefinable)) {
    if (asmrun().pass.pass == 0) s->kind |= SK_MULTIPLE;
    report_forced("symbol %.*s multiply defined", len, name);
    return nullptr;
  }
  if (s->defpass == asmrun().pass.pass && !redefinable) return nullptr;   // reported in the first pass
  // The old state is saved because the fields are overwritten before they can be compared below.
  int32_t oldvalue = s->value;
  uint16_t oldsection = s->section;
  Symbol *oldalias = s->alias;
  uint8_t keep = s->flags & (SYM_REFERENCED | SYM_PUBLIC);
  s->kind &= (uint16_t)~(SK_ALIAS | SK_BITDEF);
  s->alias = nullptr;
  if (!isreloc(v)) {
    s->flags = keep | SYM_DEFINED | SYM_ABSOLUTE;
    s->section = 0;
    s->value = v.value;
    if (asmrun().opts.pe && asmrun().pass.pass == 0) s->flags |= SYM_PUBLIC;
    if (set) s->kind |= SK_SET;
  } else if (v.section != 0) {
    uint8_t from;
    // The equate takes the addressing kind of the symbol it is based on; with no symbol in the
    // expression, the current section's attributes supply it.
    if (v.sym) {
      from = v.sym->flags;
    } else {
      uint8_t a = asmrun().cursect->attr;
      from = (uint8_t)(((a & SA_ZPAGE) ? SYM_SHORT : 0) | ((a & SA_BIT) ? SYM_BIT : 0) |
                       ((a & SA_LONG) ? SYM_LONG : 0) | ((a & SA_CODE) ? SYM_CODE : 0));
    }
    s->flags = keep | SYM_DEFINED | (from & (SYM_SHORT | SYM_BIT | SYM_LONG | SYM_CODE));
    s->section = v.section;
    s->value = v.value;
  } else {
    // Based on an external: the equate stands for that symbol.
    if (v.sym == s) {
      report_error("recursive definition of symbol %.*s", len, name);
      return nullptr;
    }
    s->flags = keep | SYM_DEFINED;
    s->section = 0;
    // The value is the offset from the symbol the alias stands for, so x equ ext+4 stores 4 and
    // points to ext.
    s->value = v.value;
    s->kind |= SK_ALIAS;
    s->alias = v.sym;
  }
  if (bitdef) {
    s->flags |= SYM_BIT;
    s->kind |= SK_BITDEF;
  }
  // Equates by set are left out: they may change several times in a pass, so a difference says
  // nothing about whether the passes have settled.
  if (asmrun().pass.pass > 0 && !set && s->defpass != asmrun().pass.pass &&
      (oldvalue != s->value || oldsection != s->section || oldalias != s->alias))
    changed();
  s->defpass = asmrun().pass.pass;
  s->defgline = asmrun().pass.gline;
  s->file = report_file();
  s->line = report_line();
  return s;
}

// Reads expr[:bit] and defines the equate.
static void equate_operand(const char *label, size_t labellen, bool set) {
  ExprValue v;
  // Compared again after the operand and any bit number are read; if the count hasn't moved and
  // the value is absolute, the symbol is marked SK_STEADY.
  unsigned reads = asmrun().reads.varying;
  expression(v);
  bool bitdef = false;
  Token t;
  next_token(t);
  if (t.kind == ':') {
    int32_t bit = 0;
    ExprValue b;
    expression(b);
    bit = b.value;
    if (isreloc(b) || bit < 0 || bit > 7) {
      report_error("invalid bit number");
      return;
    }
    // The operand may not be a bit address already, whether by its symbol or by its section, since
    // it would be scaled by 8 twice.
    if ((v.sym && (v.sym->kind & SK_BITDEF)) ||
        (isreloc(v) && v.section && section_by_number(v.section) &&
         (section_by_number(v.section)->attr & SA_BIT))) {
      report_error("invalid bit definition");
      return;
    }
    // A bit address is the byte address times 8 plus the bit: 0x20:5 becomes 0x100 + 5 = 0x105.
    // The shift is unsigned, so high bits simply drop out.
    v.value = (int32_t)(((uint32_t)v.value << 3) | (uint32_t)bit);
    bitdef = true;
  } else {
    push_back(t);
  }
  if (Symbol *s = define_equate(label, labellen, v, set, bitdef)) {
    if (reads == asmrun().reads.varying && !isreloc(v)) s->kind |= SK_STEADY;
    else s->kind &= (uint16_t)~SK_STEADY;
  }
}

void dir_equ(const Keyword *k, const char *label, size_t labellen) {
  // The low byte of the keyword's flags tells the two directives apart: 1 means set.
  equate_operand(label, labellen, (k->flags & 0xFF) == 1);
  if (asmrun().pass.listpass)
    if (const Symbol *s = lookup_symbol(label, labellen)) list_show_value((uint32_t)s->value);
}

void dir_define(const Keyword *, const char *, size_t) {
  // Must be switched off again on every way out, or the following lines would be read in this
  // mode.
  asmrun().lex_define_mode = true;
  Token t;
  next_token(t);
  if (t.kind != T_NAME && t.kind != T_REG) {
    report_forced("missing label");
    asmrun().lex_define_mode = false;
    asmrun().stmt.skiprest = true;
    return;
  }
  if (is_local_name(t.s, t.len)) {
    report_error("bad symbol name: %.*s", t.len, t.s);
    asmrun().lex_define_mode = false;
    asmrun().stmt.skiprest = true;
    return;
  }
  // A name with nothing after it is defined as 1.
  if (lex_at_end()) {
    ExprValue one = {1, 0, RM_ABS, nullptr};
    define_equate(t.s, t.len, one, false, false);
  } else {
    equate_operand(t.s, t.len, false);
  }
  asmrun().lex_define_mode = false;
}

void dir_lit(const Keyword *, const char *label, size_t labellen) {
  Token t;
  next_token(t);
  if (t.kind != T_STR) {
    push_back(t);
    report_error("bad literal definition");
    asmrun().stmt.skiprest = true;
    return;
  }
  Symbol *s = find_symbol(label, labellen);
  if (s->kind & SK_REGISTER) {
    report_error("bad symbol name: %.*s", labellen, label);
    return;
  }
  // In the first pass the name must be new, neither defined nor used, so a literal has to precede
  // its uses. In later passes it must already be a literal and not yet be defined in that pass.
  if (asmrun().pass.pass == 0 ? (s->flags & (SYM_DEFINED | SYM_REFERENCED)) != 0
                        : (s->defpass == asmrun().pass.pass || !(s->kind & SK_TEXT))) {
    if (asmrun().pass.pass == 0) s->kind |= SK_MULTIPLE;
    report_forced("symbol %.*s multiply defined", labellen, label);
    return;
  }
  // An unchanged text keeps its copy from pass to pass. SK_TEXT means that text is a malloc'd
  // block the symbol owns, which is why the old one is freed first and the flag is set only after
  // the new one is stored.
  if (!(s->kind & SK_TEXT) || s->textlen != t.len || memcmp(s->text, t.s, t.len) != 0) {
    if (s->kind & SK_TEXT) free((void *)s->text);
    char *text = (char *)malloc(t.len + 1);
    if (!text) {
      errout("no memory\n");
      exit(1);
    }
    memcpy(text, t.s, t.len);
    text[t.len] = 0;
    s->text = text;
    s->textlen = t.len;
  }
  s->kind |= SK_TEXT;
  s->flags |= SYM_DEFINED | SYM_ABSOLUTE;
  s->defpass = asmrun().pass.pass;
  s->defgline = asmrun().pass.gline;
  s->file = report_file();
  s->line = report_line();
}

// Starts a new local scope without a label, so earlier "1$" names can be used afresh.
void dir_local(const Keyword *, const char *, size_t) { asmrun().pass.localscope++; }

void dir_base(const Keyword *, const char *, size_t) {
  int32_t v;
  if (!abs_expression(v)) return;
  if (v != 2 && v != 8 && v != 10 && v != 16) {
    report_error("invalid base");
    return;
  }
  asmrun().pass.radix = v;
}

// ----------------------------------------------- numbering after pass 1

static void first_pass_error(const Symbol *s, const std::string &msg) {
  std::string line;
  line_prefix(s->file ? s->file : current_file(), s->line, line);
  line += msg;
  line += '\n';
  // The errors are found after the pass, out of source order, so each is held under the line of
  // the definition, or of the first use if there was none.
  hold_error(defined_in_a_pass(s) ? s->defgline : s->refgline, std::move(line));
}

void number_sections_and_symbols() {
  // Indexed by old section number; entries left at 0 mark sections that are dropped.
  std::vector<int> newnumber((size_t)asmrun().sectcount + 1, 0);
  std::vector<bool> holds((size_t)asmrun().sectcount + 1, false);   // a symbol that keeps it lies in it
  // A section can be kept for its symbols alone. Without opts.pl only public or referenced symbols
  // count for this; absolute ones and aliases never do.
  for (Symbol *s = asmrun().symhead; s; s = s->next)
    if (s->section && s->section <= asmrun().sectcount && !(s->flags & SYM_ABSOLUTE) && !(s->kind & SK_ALIAS) &&
        (asmrun().opts.pl || (s->flags & (SYM_PUBLIC | SYM_REFERENCED))))
      holds[s->section] = true;
  int count = 0;
  for (Section *sec = asmrun().sectlist; sec; sec = sec->next) {
    bool inrange = sec->number > 0 && sec->number <= asmrun().sectcount;
    if (!(sec->state & SS_USED) && inrange && holds[(size_t)sec->number]) sec->state |= SS_USED;
    // Used sections are numbered without gaps in list order: if the second of three is unused,
    // they become 1, 0 and 2.
    if ((sec->state & SS_USED) && inrange) newnumber[(size_t)sec->number] = ++count;
  }
  for (Section *sec = asmrun().sectlist; sec; sec = sec->next)
    sec->number = (sec->state & SS_USED) ? newnumber[(size_t)sec->number] : 0;
  // Needs the old sectcount as its bound, so the new count is stored only after this loop.
  for (Symbol *s = asmrun().symhead; s; s = s->next)
    if (s->section && s->section <= asmrun().sectcount) s->section = (uint16_t)newnumber[s->section];
  asmrun().sectcount = count;

  for (Symbol *s = asmrun().symhead; s; s = s->next) {
    if (!(s->flags & SYM_DEFINED) && !(s->flags & SYM_PUBLIC)) {
      // A symbol that was merely tested, and never referenced, may stay undefined without an
      // error.
      if ((s->kind & SK_TESTED) && !(s->flags & SYM_REFERENCED)) continue;
      if (!asmrun().opts.u) first_pass_error(s, "symbol " + std::string(s->name, s->namelen) + " not defined");
      asmrun().pass.errors++;
    }
  }
  // An alias may have been made before its target was defined; it now takes the target's section,
  // which already has its new number. A public alias of an undefined symbol is an error.
  for (Symbol *s = asmrun().symhead; s; s = s->next) {
    if (!(s->kind & SK_ALIAS) || !s->alias) continue;
    Symbol *t = s->alias;
    if ((t->flags & SYM_DEFINED) && t->section) {
      s->section = t->section;
    } else if (!(t->flags & SYM_DEFINED) && (s->flags & SYM_PUBLIC)) {
      first_pass_error(s, "bad relocatable expression");
      asmrun().pass.errors++;
    }
  }
  // Reference numbers of relocation items name a section (1 to the section
  // count) or a symbol: symbols are numbered after the sections, so the
  // linker can tell the two apart. An alias is never referenced by number
  // (references go to what it stands for) and is not written, so it takes
  // none and the numbers follow the order of the symbol records.
  int number = asmrun().sectcount;
  for (Symbol *s = asmrun().symhead; s; s = s->next) {
    // A public mark on a name neither defined nor used is withdrawn, so it gets no number. The
    // marks must be final before the number is given below.
    if (!(s->flags & (SYM_DEFINED | SYM_REFERENCED))) s->flags &= (uint8_t)~SYM_PUBLIC;
    else if (asmrun().opts.p && !(s->kind & (SK_CMDLINE | SK_SET | SK_REGISTER | SK_LOCAL | SK_TEXT)))
      s->flags |= SYM_PUBLIC;
    // With three sections the first public symbol gets 4; symbols that aren't public get 0.
    s->number = (s->flags & SYM_PUBLIC) && !(s->kind & SK_ALIAS) ? ++number : 0;
  }
}
