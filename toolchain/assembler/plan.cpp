// Sizing passes. A full pass notes, statement by statement, what a later
// pass has to do again and what only moves the location by a number of
// bytes that no value can change (an instruction of registers and numbers,
// data of constants). While labels still move, a later pass follows these
// notes: it runs again only the statements that define a symbol or read a
// value (labels, branches, equates, alignment, conditionals...) and adds
// the fixed sizes in between. Such a pass decides exactly what a full pass
// would: whether a value changed. The pass that finds nothing changed is
// run again in full from the same symbol values, and writes the output.
#include <vector>

#include "emit.h"

namespace {

// A statement that a sizing pass runs again, after the fixed bytes before
// it. Only the source file's own lines are noted (no header, include or
// expansion), so its line count is its global line count too.
struct Step {
  Section *sect;         // the section current after it
  uint32_t offset;       // where the line begins in the file
  uint32_t index;        // the line of the file
  uint32_t before;       // fixed bytes in the current section before it
  uint16_t blocks;       // open conditional blocks after it
  bool active;           // whether lines after it are assembled
};

struct Plan {
  std::vector<Step> steps;
  uint32_t tail;         // fixed bytes after the last step
  bool recording;        // the pass being run notes its steps
  bool ok;               // the notes describe the whole pass
  bool hold;             // the next full pass notes nothing
  bool unsure;           // a size or a value read early may change
  int pass;              // the pass that made them
  long endgline;         // the pass's line count at its end
};
Plan plan;

// What a sizing pass may change in a symbol, to be put back when a full
// pass is to run from the same values.
struct SymState {
  Symbol *s;
  int32_t value, datasize;
  uint16_t section, kind;
  uint8_t flags;
  int defpass;
  long defgline, line;
  const char *file;
  Symbol *alias;
};
std::vector<SymState> saved;

void save_symbols() {
  saved.clear();
  for (Symbol *s = symhead; s; s = s->next)
    saved.push_back({s, s->value, s->datasize, s->section, s->kind, s->flags, s->defpass, s->defgline, s->line,
                     s->file, s->alias});
}

// Symbols made during the sizing pass (new ones only go into the list) are
// left as they were made.
void restore_symbols() {
  size_t i = 0;
  for (Symbol *s = symhead; s; s = s->next) {
    if (i < saved.size() && saved[i].s == s) {
      const SymState &o = saved[i++];
      s->value = o.value;
      s->datasize = o.datasize;
      s->section = o.section;
      s->kind = o.kind;
      s->flags = o.flags;
      s->defpass = o.defpass;
      s->defgline = o.defgline;
      s->line = o.line;
      s->file = o.file;
      s->alias = o.alias;
    } else {
      s->value = s->datasize = 0;
      s->section = 0;
      s->kind &= SK_LOCAL;
      s->flags = 0;
      s->defpass = -1;
      s->defgline = s->line = 0;
      s->file = nullptr;
      s->alias = nullptr;
    }
  }
  saved.clear();
}

}  // namespace

void plan_start() {
  plan.steps.clear();
  plan.tail = 0;
  // A listing written in this pass, line debug records and a header file
  // are left to full passes.
  plan.ok = !plan.hold && !asmpass.listpass && !asmpass.xdebug && !asmopts.header;
  plan.recording = plan.ok;
  plan.hold = false;
  plan.unsure = false;
  plan.pass = asmpass.pass;
}

void plan_end() {
  if (!plan.recording) return;
  plan.recording = false;
  plan.endgline = asmpass.gline;
  plan.steps.shrink_to_fit();
}

void plan_drop() {
  plan.steps.clear();
  plan.steps.shrink_to_fit();
  plan.ok = plan.recording = false;
}

void plan_hold() { plan.hold = true; }

bool plan_recording() { return plan.recording; }
bool plan_usable() { return plan.ok && !plan.recording; }
bool plan_unsure() { return plan.unsure || plan.pass > 0; }

void plan_before(PlanMark &m) {
  m.sect = cursect;
  m.loc = cursect->loc;
  m.reads = varying_reads;
  m.diags = diag_calls;
  m.blocks = block_mark();
  m.active = is_active();
  m.vle = asmpass.vle;
  m.radix = asmpass.radix;
  m.scope = asmpass.localscope;
  m.gline = asmpass.gline;
}

void plan_after(const PlanMark &m, StmtClass cls, const Keyword *k, bool labelled) {
  int rec;
  uint32_t index;
  uint64_t offset;
  // Expansions, included files, text symbols and debug records make what a
  // pass reads differ from the notes.
  if (!line_place(&rec, &index, &offset) || rec != 0 || m.gline != (long)index + 1 || offset > UINT32_MAX ||
      block_mark() > UINT16_MAX || recording() || macros_defined() ||
      (k && ((k->flags & (KW_MACRO | KW_DEBUG)) || k->handler == dir_include || k->handler == dir_lit ||
             k->handler == dir_macro || k->handler == dir_repeat || k->handler == dir_repeatl))) {
    plan_drop();
    return;
  }
  bool quiet = varying_reads == m.reads && diag_calls == m.diags;
  bool same = cursect == m.sect && block_mark() == m.blocks && is_active() == m.active && asmpass.vle == m.vle &&
              asmpass.radix == m.radix && asmpass.localscope == m.scope;
  bool moved = cursect != m.sect || cursect->loc != m.loc;
  if (!labelled && quiet && same && cls == SC_IDLE && !moved) return;
  if (!labelled && quiet && same && cls == SC_FIXED && (uint32_t)cursect->loc >= (uint32_t)m.loc) {
    uint32_t n = (uint32_t)cursect->loc - (uint32_t)m.loc;
    if (n > SECTION_LIMIT - plan.tail) {
      plan_drop();
      return;
    }
    plan.tail += n;
    return;
  }
  // An instruction that found no form yet, a count of space, a directive
  // (equate, condition, alignment...) that read a value.
  if (!quiet && (cls != SC_FIXED || !moved || k->handler == dir_ds || k->handler == dir_dcb)) plan.unsure = true;
  plan.steps.push_back({cursect, (uint32_t)offset, index, plan.tail, (uint16_t)block_mark(), is_active()});
  plan.tail = 0;
}

// The fixed bytes before a step or at the end.
static bool advance(uint32_t n) {
  Section *s = cursect;
  if ((uint32_t)s->loc > SECTION_LIMIT || n > SECTION_LIMIT - (uint32_t)s->loc) return false;
  s->loc = (int32_t)((uint32_t)s->loc + n);
  return true;
}

int run_sizing_pass() {
  save_symbols();
  pass_start();
  bool followed = true;
  for (const Step &st : plan.steps) {
    if (st.before && !advance(st.before)) {
      followed = false;
      break;
    }
    size_t len;
    const char *line = seek_line(0, st.index, st.offset, (long)st.index + 1, &len);
    process_line(line, len);
    // A conditional that turned the other way: the notes no longer fit.
    if (cursect != st.sect || block_mark() != st.blocks || is_active() != st.active) {
      followed = false;
      break;
    }
  }
  if (followed && plan.tail) followed = advance(plan.tail);
  if (followed) {
    asmpass.gline = plan.endgline;
    set_source_lines(plan.endgline);
    asmpass.lastlines = plan.endgline;
    debug_pass_end();
    sections_pass_end();
    cond_end_pass();
  }
  input_reset_pass();
  bool another = followed && asmpass.another;
  drop_pass_errors();
  if (another) {
    saved.clear();
    asmpass.pass++;
    return 1;
  }
  // Nothing changed, or the notes did not fit: a full pass of the same
  // number runs from the values this pass started from.
  restore_symbols();
  return followed ? 0 : -1;
}
