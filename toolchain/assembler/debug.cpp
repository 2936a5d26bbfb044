// Debug records and the assembler's own debug information: the record list
// that lives from pass to pass, the debug directives, and with -x the line
// and range records, the built-in file macro and the symbol table that go
// into ".debug" for assembler sources.
#include <cstring>
#include <string>
#include <vector>

#include "formats/dbgtables.h"
#include "emit.h"

namespace {

enum ListState { NORMAL, CHANGED, REBUILD };

}  // namespace

// This module's part of the run's state.
struct DebugState {
  std::vector<DebugRecord> recs;
  size_t cursor;               // the next record of this pass
  ListState state = NORMAL;
  bool changed;                // the sequence differs from the previous pass
  std::vector<std::string> filemacro;
};
DebugState *make_part(DebugState *) { return new DebugState(); }
void drop_part(DebugState *s) { delete s; }

namespace {

inline DebugState &my() { return *asmrun().debug; }

// A file name as the records show it: -xp drops the directories.
std::string shown_name(const char *name) {
  if (asmrun().opts.xp)
    if (const char *sep = lastdirsep(name)) return sep + 1;
  return name;
}

void note_change() {
  if (my().changed) return;
  my().changed = true;
  if (value_changes_count()) set_another();
  asmrun().pass.listsuppress = true;
}

Section *debug_section() { return section_by_name(".debug", 6); }

std::string range_text(const char *sep, long line) {
  return shown_name(asmrun().pass.srcname) + sep + std::to_string(line) + "-" + std::to_string(line);
}

}  // namespace

const std::vector<DebugRecord> &debug_records() { return my().recs; }

void debug_pass_start() {
  if (asmrun().pass.pass == 0 || my().state == CHANGED) my().recs.clear();
  my().state = asmrun().pass.pass > 0 && my().state == CHANGED ? REBUILD : NORMAL;
  my().cursor = 0;
  my().changed = false;
}

void debug_pass_end() {
  // Records the previous pass made and this one did not are a change too.
  if (my().cursor < my().recs.size()) {
    if (asmrun().pass.pass > 0 && my().state != REBUILD) note_change();
    my().recs.resize(my().cursor);
  }
  my().state = my().changed ? CHANGED : NORMAL;
}

void debug_reset_file() {
  my().recs.clear();
  my().state = NORMAL;
  my().cursor = 0;
  my().changed = false;
}

void debug_record(const char *text, size_t len, uint8_t kind) {
  if (len > 255) {
    report_error("debug record too long");
    return;
  }
  bool added = my().cursor == my().recs.size();
  if (added) my().recs.emplace_back();
  DebugRecord &r = my().recs[my().cursor++];
  if (asmrun().pass.pass > 0 && my().state != REBUILD && (added || r.text.size() != len || r.kind != kind)) note_change();
  r.kind = kind;
  r.text.assign(text, len);
  r.addr = (uint32_t)here();
  r.section = (asmrun().cursect->attr & SA_ABS) ? 0 : (uint8_t)asmrun().cursect->number;
}

void line_record() {
  if (!asmrun().pass.xdebug) return;
  std::string t = shown_name(current_file()) + ":" + std::to_string(current_line());
  debug_record(t.data(), t.size(), DK_LINE);
}

void switch_section(Section *to, bool always) {
  if (!asmrun().pass.xdebug || (!always && current_line() == 0)) {
    if (asmrun().opts.x) leave_offset();
    asmrun().cursect = to;
    return;
  }
  leave_offset();
  long line = current_line();
  std::string t = range_text(":", line);
  debug_record(t.data(), t.size(), DK_ENDFN);
  asmrun().cursect = to;
  t = range_text("~:", line);
  debug_record(t.data(), t.size(), DK_START);
}

void debug_source_start() {
  if (!asmrun().pass.xdebug) return;
  if (my().filemacro.empty()) {
    const char *c = asmrun().opts.m ? " " : ": ";
    char kind[8];
    snprintf(kind, sizeof kind, "$%02X", DT_KIND_ASM);
    my().filemacro = {
        " switch .debug",
        " .dfile \"\\1\"",
        std::string("\\@1") + c + "dc.l \\@2,\\@3",
        std::string("\\@2") + c + "dc.b \"\\1\",0," + kind,
        std::string("\\@3") + c + "dc.l 0,\\@1,0,1,\\2,0,0",
        " switch .text",
        " .dstart \"\\1~:1-1\"",
    };
  }
  start_builtin(my().filemacro, {shown_name(asmrun().pass.srcname), std::to_string(asmrun().pass.lastlines)});
}

namespace {

bool in_table(const Symbol *s) {
  if (!(s->flags & SYM_DEFINED) || !(s->flags & (SYM_REFERENCED | SYM_PUBLIC))) return false;
  return !(s->kind & (SK_CMDLINE | SK_SET | SK_REGISTER | SK_LOCAL | SK_TEXT | SK_DEBUG));
}

// The type word as the big-endian word that stores it: labels, then unsigned
// data of the symbol's size, else an array of unsigned char.
uint32_t type_word(int32_t size) {
  switch (size) {
    case 0: return dt_typeasword(DT_TC_LABEL);
    case 1: return dt_typeasword(DT_TC_UCHAR);
    case 2: return dt_typeasword(DT_TC_USHORT);
    case 4: return dt_typeasword(DT_TC_ULONG);
  }
  return dt_typeasword((uint32_t)DT_DERIV_ARRAY << 30 | DT_TC_UCHAR);
}

bool has_size_word(int32_t size) { return size != 0 && size != 1 && size != 2 && size != 4; }

void emit_pointer(int32_t addr, const Section *in) {
  ExprValue v = {addr, (uint16_t)in->number, RM_ADDR, nullptr};
  emit_data(v, 4);
}

}  // namespace

void debug_source_end() {
  if (!asmrun().pass.xdebug) return;
  std::string t = range_text(":", asmrun().pass.lastlines);
  debug_record(t.data(), t.size(), DK_ENDFN);

  Section *dbg = debug_section();
  Section *keep = asmrun().cursect;
  asmrun().cursect = dbg;
  std::vector<const Symbol *> syms;
  if (asmrun().opts.xx)
    for (const Symbol *s = asmrun().symhead; s; s = s->next)
      if (in_table(s)) syms.push_back(s);
  if (syms.empty()) {
    emit_word(0);
    asmrun().cursect = keep;
    return;
  }
  int32_t first = here() + 4;
  emit_pointer(first, dbg);
  int32_t names = first + 16 * (int32_t)syms.size() + 4;
  int32_t at = names;
  for (const Symbol *s : syms) {
    emit_pointer(at, dbg);
    ExprValue v = {s->value, s->section, RM_ABS, nullptr};
    if (s->section && !(s->flags & SYM_ABSOLUTE)) v.marker = RM_ADDR;
    emit_data(v, 4);
    emit_word(type_word(s->datasize));
    at += (int32_t)s->namelen + 2;
    if (has_size_word(s->datasize)) {
      emit_pointer(at, dbg);
      at += 4;
    } else {
      emit_word(0);
    }
  }
  emit_word(0);
  for (const Symbol *s : syms) {
    for (size_t i = 0; i < s->namelen; i++) emit_byte((uint8_t)s->name[i]);
    emit_byte(0);
    bool pub = s->flags & SYM_PUBLIC;
    emit_byte(s->datasize ? (pub ? DT_SC_EXTERN : DT_SC_STATIC) : (pub ? DT_SC_GLOBAL : DT_SC_LOCAL));
    if (has_size_word(s->datasize)) emit_word((uint32_t)s->datasize);
  }
  asmrun().cursect = keep;
}

// The debug directives: a string is the record's text; `.dopt` adds a
// word in ".debug".
void dir_debug(const Keyword *k, const char *, size_t) {
  Token t;
  if (!string_operand(t)) return;
  uint8_t kind = (uint8_t)(k->flags & 0xFF);
  if (asmrun().pass.xdebug && asmrun().pass.pass == 0 && kind != DK_CALL && current_line() != 0) {
    // A source with debug directives of its own (generated C) keeps only those.
    asmrun().pass.xdebug = false;
    plan_drop();   // the notes so far saw records and words this drops
    size_t keep = 0;
    for (size_t i = 0; i < my().cursor; i++)
      if (my().recs[i].kind == DK_CALL) my().recs[keep++] = my().recs[i];
    my().recs.resize(keep);
    my().cursor = keep;
    Section *dbg = debug_section();
    dbg->loc = 0;
    dbg->relsize = 0;
    dbg->lastreloc = 0;
    dbg->state &= (uint8_t)~SS_USED;
  }
  std::string text = escaped_bytes(t.s, t.len);
  debug_record(text.data(), text.size(), kind);
  if (kind != DK_OPT) return;
  Token comma;
  if (next_token(comma) != ',') {
    push_back(comma);
    report_error("syntax error");
    asmrun().stmt.skiprest = true;
    return;
  }
  ExprValue v;
  expression(v);
  Section *keep = asmrun().cursect;
  asmrun().cursect = debug_section();
  emit_data(v, 4);
  asmrun().cursect = keep;
}
