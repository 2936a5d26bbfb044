// Sizing passes. A full pass notes, statement by statement, what a later
// pass has to do again and what only moves the location by a number of
// bytes that no value can change (an instruction of registers and numbers,
// data of constants). While labels still move, a later pass follows these
// notes: it runs again only the statements that define a symbol or read a
// value (labels, branches, equates, alignment, conditionals...) and adds
// the fixed sizes in between. Such a pass decides exactly what a full pass
// would: whether a value changed. The pass that finds nothing changed is
// run again in full from the same symbol values, and writes the output.
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "emit.h"
#include "encode.h"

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

// The same steps when each is one a pass in memory can follow: a label, a
// branch to a label (or to a symbol never defined), padding to a boundary,
// a switch of section or of the instruction mode, and statements whose size
// no value can change though they read one (data words, instructions of
// relocatable operands, debug directives). Such a pass makes the choices a
// pass over the lines would make, without reading them. Moves need no
// place in the file, so lines of a header, of line records and of debug
// directives are noted too.
enum : uint8_t { MS_NOP, MS_ALIGN, MS_LABEL, MS_BRANCH, MS_SECTION };
struct Move {
  uint32_t before;       // fixed bytes before it
  uint32_t size;         // fixed bytes of its statement; the boundary of MS_ALIGN; the section of MS_SECTION
  Symbol *sym;           // the label, or the branch's target
  uint8_t kind;          // MS_*
  uint8_t forms;         // a branch's forms, by their place in formsets
};
// The forms of branches, each list once (a few mnemonics and modes).
struct FormSet {
  uint8_t count;
  BranchForm forms[4];
};

struct Plan {
  std::vector<Step> steps;
  std::vector<Move> moves;
  std::vector<FormSet> formsets;
  std::vector<Section *> sects;   // the sections moves switch to; the first current at the start
  bool movesok;          // every step has its move
  bool movesoff;         // a pass in memory met what only the lines can say
  uint32_t tail;         // fixed bytes after the last step
  bool recording;        // the pass being run notes its steps
  bool reserved;         // room for the notes is taken
  bool ok;               // the steps describe the whole pass
  bool hold;             // the next full pass notes nothing
  bool unsure;           // a size or a value read early may change
  int pass;              // the pass that made them
  long endgline;         // the pass's line count at its end
};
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

struct Places {
  std::vector<BranchPlace> before, now;
  size_t next;           // the branch of this pass about to be noted
};

struct LabelWas {
  Symbol *s;
  int32_t value;
  int defpass;
};

// The layout of a pass from GROW_PASS on, in its order: the labels it
// defined, the padding to boundaries and the branches (by their place).
// Whatever lies between them keeps its size when branches grow.
enum : uint8_t { TR_LABEL, TR_ALIGN, TR_BRANCH };
struct TrailItem {
  Symbol *sym;           // the label
  int32_t at;            // the label's value; where the padding or the branch begins
  uint32_t arg;          // the boundary; the branch's place in the pass
  uint16_t sect;         // the section's number
  uint8_t kind;          // TR_*
};

}  // namespace

// This module's part of the run's state.
struct PlanState {
  Plan plan;
  std::vector<SymState> saved;
  Places places;
  std::vector<LabelWas> labelswere;
  std::vector<TrailItem> trail;
  bool trailing = false;          // the pass being run notes the trail
  uint16_t movesect = 0;          // the section of a pass in memory's branch (0: the current one)
  std::vector<FormSet> branchforms;   // the forms of the places (BranchPlace::forms)
};
PlanState *make_part(PlanState *) { return new PlanState(); }
void drop_part(PlanState *s) { delete s; }

namespace {

inline PlanState &my() { return *asmrun().plan; }

void save_symbols() {
  my().saved.clear();
  for (Symbol *s = asmrun().symhead; s; s = s->next)
    my().saved.push_back({s, s->value, s->datasize, s->section, s->kind, s->flags, s->defpass, s->defgline, s->line,
                     s->file, s->alias});
}

// Symbols made during the sizing pass (new ones only go into the list) are
// left as they were made.
void restore_symbols() {
  size_t i = 0;
  for (Symbol *s = asmrun().symhead; s; s = s->next) {
    if (i < my().saved.size() && my().saved[i].s == s) {
      const SymState &o = my().saved[i++];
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
      s->defpass = DEF_NEVER;
      s->defgline = s->line = 0;
      s->file = nullptr;
      s->alias = nullptr;
    }
  }
  my().saved.clear();
}

}  // namespace

void plan_start() {
  my().plan.steps.clear();
  my().plan.moves.clear();
  my().plan.formsets.clear();
  my().plan.sects.assign(1, asmrun().sectlist);
  my().plan.reserved = false;
  if (asmrun().pass.pass == 0) my().plan.movesoff = false;
  my().plan.tail = 0;
  // A listing written in this pass is left to full passes; line debug
  // records and a header file to moves.
  bool notes = !my().plan.hold && !asmrun().pass.listpass && asmrun().sectlist && !asmrun().switches.linesonly;
  my().plan.movesok = notes && !asmrun().opts.a && !asmrun().opts.header;
  my().plan.ok = notes && !asmrun().pass.xdebug && !asmrun().opts.header;
  my().plan.recording = my().plan.ok || my().plan.movesok;
  my().plan.hold = false;
  my().plan.unsure = false;
  my().plan.pass = asmrun().pass.pass;
}

// Whether the moves noted can serve: one section, not absolute; every
// label defined once, by its move; every branch to such a label or to a
// symbol that nothing defines.
static bool moves_fit() {
  if (!my().plan.movesok || my().plan.movesoff) return false;
  for (const Section *s : my().plan.sects)
    if ((s->attr & SA_ABS) || s->newreq >= 0) return false;
  bool fit = true;
  const Section *s = my().plan.sects[0];
  for (const Move &m : my().plan.moves)
    if (m.kind == MS_SECTION) {
      s = my().plan.sects[m.size];
    } else if (m.kind == MS_LABEL) {
      if ((m.sym->kind & SK_MOVED) || m.sym->section != s->number || (m.sym->flags & SYM_ABSOLUTE)) fit = false;
      m.sym->kind |= SK_MOVED;
    }
  for (const Move &m : my().plan.moves)
    if (m.kind == MS_BRANCH && !(m.sym->kind & SK_MOVED) &&
        ((m.sym->flags & SYM_DEFINED) || m.sym->defpass != DEF_NEVER))
      fit = false;
  for (const Move &m : my().plan.moves)
    if (m.kind == MS_LABEL) m.sym->kind &= (uint16_t)~SK_MOVED;
  return fit;
}

void plan_end() {
  if (!my().plan.recording) return;
  my().plan.recording = false;
  my().plan.endgline = asmrun().pass.gline;
  my().plan.movesok = moves_fit();
  if (!my().plan.movesok) my().plan.moves.clear();
  if (!my().plan.ok) my().plan.steps.clear();
}

void plan_drop() {
  my().plan.steps.clear();
  my().plan.steps.shrink_to_fit();
  my().plan.moves.clear();
  my().plan.moves.shrink_to_fit();
  my().plan.sects.clear();
  my().plan.movesok = false;
  my().plan.ok = my().plan.recording = false;
}

void plan_hold() { my().plan.hold = true; }

bool plan_recording() { return my().plan.recording; }
bool plan_usable() { return (my().plan.ok || my().plan.movesok) && !my().plan.recording; }
bool plan_unsure() { return my().plan.unsure || my().plan.pass > 0; }

namespace {

// The state around one statement of a pass that notes its steps.
struct PlanMark {
  Section *sect;
  int32_t loc;
  unsigned reads, diags;
  size_t blocks;
  bool active, vle;
  int radix, scope;
  long gline;
};

void plan_before(PlanMark &m) {
  AsmRun &run = asmrun();
  m.sect = run.cursect;
  m.loc = run.cursect->loc;
  m.reads = run.reads.varying;
  m.diags = run.diag_calls;
  m.blocks = block_mark();
  m.active = is_active();
  m.vle = run.pass.vle;
  m.radix = run.pass.radix;
  m.scope = run.pass.localscope;
  m.gline = run.pass.gline;
}

bool is_vle_directive(const Keyword *k) { return k && k->namelen == 3 && strncasecmp(k->name, "vle", 3) == 0; }

// The place of a branch's forms in formsets; -1 when there are too many lists.
int formset_of(const BranchNote &n) {
  for (size_t i = 0; i < my().plan.formsets.size(); i++) {
    const FormSet &f = my().plan.formsets[i];
    if (f.count == n.count && memcmp(f.forms, n.forms, n.count * sizeof n.forms[0]) == 0) return (int)i;
  }
  if (my().plan.formsets.size() > UINT8_MAX) return -1;
  FormSet f{};
  f.count = n.count;
  memcpy(f.forms, n.forms, sizeof f.forms);
  my().plan.formsets.push_back(f);
  return (int)my().plan.formsets.size() - 1;
}

// The index of a section in the sections of the moves; -1 when too many.
int sect_index(Section *s) {
  for (size_t i = 0; i < my().plan.sects.size(); i++)
    if (my().plan.sects[i] == s) return (int)i;
  if (my().plan.sects.size() > UINT16_MAX) return -1;
  my().plan.sects.push_back(s);
  return (int)my().plan.sects.size() - 1;
}

// Statements that make no bytes and define nothing a value can change.
bool no_bytes(const Keyword *k) {
  if (!k) return false;
  if (k->flags & KW_DEBUG) return (k->flags & 0xFF) != DK_OPT;
  return is_vle_directive(k) || k->handler == dir_xdef || k->handler == dir_info || k->handler == dir_end ||
         k->handler == dir_switch || k->handler == dir_section || k->handler == dir_equ;
}

// Whether the bytes a statement made are as many in every pass, whatever
// the values it read: data words (a byte's range depends on its value, a
// string's padding on the location), instructions whose form no number
// read chose, a debug word in ".debug".
bool size_fixed(const PlanMark &m, const StmtReport &r, unsigned reads) {
  const Keyword *k = r.k;
  if (!reads) return r.cls != SC_OTHER || no_bytes(k);
  if (!k || r.padded) return false;
  if (k->flags & KW_INSN) return r.insn.value_free;
  if (k->handler == dir_dc) return (k->flags & 0xFF) != 1;
  if (k->flags & KW_DEBUG)
    return (k->flags & 0xFF) == DK_OPT && asmrun().cursect->loc - m.loc == 4 && strcmp(asmrun().cursect->name, ".debug") == 0;
  return false;
}

// The moves of a step just noted, when a pass in memory can make them: a
// labelled branch is a label of no bytes and the branch.
bool note_move(const PlanMark &m, const StmtReport &r) {
  unsigned reads = asmrun().reads.varying - m.reads, diags = asmrun().diag_calls - m.diags;
  const Keyword *k = r.k;
  bool labelled = r.labelled;
  const BranchNote &branch = r.insn.branch;
  if (block_mark() != m.blocks || is_active() != m.active || asmrun().pass.radix != m.radix || (labelled && !r.label))
    return false;
  Move mv{my().plan.tail, 0, nullptr, MS_NOP, 0};
  if (asmrun().cursect != m.sect) {
    // A switch of section: the one left keeps its location.
    if (labelled || reads || diags || !k || (k->handler != dir_switch && k->handler != dir_section) ||
        m.sect->loc != m.loc)
      return false;
    int i = sect_index(asmrun().cursect);
    if (i < 0) return false;
    my().plan.moves.push_back({mv.before, (uint32_t)i, nullptr, MS_SECTION, 0});
    return true;
  }
  if (branch.valid && k && (k->flags & KW_INSN)) {
    // A branch that fits no form (as a forward one in the first pass), or
    // whose displacement is odd: its one error, which the displacement made.
    int set = formset_of(branch);
    if (diags != (branch.failed ? 1u : 0u) || set < 0) return false;
    if (labelled) {
      my().plan.moves.push_back({mv.before, 0, r.label, MS_LABEL, 0});
      mv.before = 0;
    }
    my().plan.moves.push_back({mv.before, 0, branch.target, MS_BRANCH, (uint8_t)set});
    return true;
  }
  if (diags) return false;
  if (!labelled && reads == 1 && r.padded > 0 && k &&
      (k->handler == dir_align || k->handler == dir_even || is_vle_directive(k))) {
    mv.kind = MS_ALIGN;
    mv.size = (uint32_t)r.padded;
  } else {
    if ((uint32_t)asmrun().cursect->loc < (uint32_t)m.loc || !size_fixed(m, r, reads)) return false;
    if (labelled && r.cls == SC_OTHER) return false;
    mv.kind = labelled ? MS_LABEL : MS_NOP;
    mv.sym = labelled ? r.label : nullptr;
    mv.size = (uint32_t)asmrun().cursect->loc - (uint32_t)m.loc;
  }
  my().plan.moves.push_back(mv);
  return true;
}

void plan_after(const PlanMark &m, const StmtReport &r) {
  AsmRun &run = asmrun();
  auto &st = my();
  const Keyword *k = r.k;
  StmtClass cls = r.cls;
  bool labelled = r.labelled;
  // Expansions, included files and text symbols make what a pass reads
  // differ from the notes; lines that are not the file's own, and debug
  // records, leave only the moves.
  if (recording() || macros_defined() ||
      (k && ((k->flags & KW_MACRO) || k->handler == dir_include || k->handler == dir_lit ||
             k->handler == dir_macro || k->handler == dir_repeat || k->handler == dir_repeatl))) {
    plan_drop();
    return;
  }
  int rec;
  uint32_t index = 0;
  uint64_t offset = 0;
  if (st.plan.ok && (!line_place(&rec, &index, &offset) || rec != 0 || m.gline != (long)index + 1 ||
                  offset > UINT32_MAX || block_mark() > UINT16_MAX || (k && (k->flags & KW_DEBUG)))) {
    st.plan.ok = false;
    st.plan.steps.clear();
    st.plan.steps.shrink_to_fit();
  }
  if (!st.plan.ok && !st.plan.movesok) {
    plan_drop();
    return;
  }
  bool quiet = run.reads.varying == m.reads && run.diag_calls == m.diags;
  bool same = run.cursect == m.sect && block_mark() == m.blocks && is_active() == m.active && run.pass.vle == m.vle &&
              run.pass.radix == m.radix && run.pass.localscope == m.scope;
  bool moved = run.cursect != m.sect || run.cursect->loc != m.loc;
  if (!labelled && quiet && same && cls == SC_IDLE && !moved) return;
  if (!labelled && quiet && same && cls == SC_FIXED && (uint32_t)run.cursect->loc >= (uint32_t)m.loc) {
    uint32_t n = (uint32_t)run.cursect->loc - (uint32_t)m.loc;
    if (n > SECTION_LIMIT - st.plan.tail) {
      plan_drop();
      return;
    }
    st.plan.tail += n;
    return;
  }
  // An instruction that found no form yet, a count of space, a directive
  // (equate, condition, alignment...) that read a value.
  if (!quiet && (cls != SC_FIXED || !moved || k->handler == dir_ds || k->handler == dir_dcb)) st.plan.unsure = true;
  // Room for a step on every line at once: the notes are never copied to
  // fresh pages as they grow, and pages no step reaches are never touched.
  if (!st.plan.reserved) {
    st.plan.reserved = true;
    if (st.plan.ok) st.plan.steps.reserve(lines_loaded());
    if (st.plan.movesok) st.plan.moves.reserve(lines_loaded());
  }
  if (st.plan.movesok && !note_move(m, r)) {
    st.plan.movesok = false;
    st.plan.moves.clear();
    st.plan.moves.shrink_to_fit();
    if (!st.plan.ok) {
      plan_drop();
      return;
    }
  }
  if (st.plan.ok) st.plan.steps.push_back({run.cursect, (uint32_t)offset, index, st.plan.tail, (uint16_t)block_mark(), is_active()});
  st.plan.tail = 0;
}

}  // namespace

namespace {

// The label a statement defined at its start and the padding it made, in
// the trail before the branch it may hold.
void trail_statement(size_t mark, const Section *sect, int32_t at, const StmtReport &r) {
  auto &trail = my().trail;
  size_t n = mark;
  if (r.labelled && r.label && r.label->value == at && r.label->section == sect->number && defined_in_a_pass(r.label))
    trail.insert(trail.begin() + (ptrdiff_t)n++, TrailItem{r.label, at, 0, (uint16_t)sect->number, TR_LABEL});
  if (r.padded > 0 && asmrun().cursect == sect)
    trail.insert(trail.begin() + (ptrdiff_t)n, TrailItem{nullptr, at, (uint32_t)r.padded, (uint16_t)sect->number, TR_ALIGN});
}

}  // namespace

void process_line(const char *line, size_t len) {
  auto &st = my();
  if (!st.plan.recording && !st.trailing) {
    process_statement(line, len);
    return;
  }
  size_t mark = st.trail.size();
  const Section *sect = asmrun().cursect;
  int32_t at = here();
  if (!st.plan.recording) {
    StmtReport r = process_statement(line, len);
    trail_statement(mark, sect, at, r);
    return;
  }
  PlanMark m;
  plan_before(m);
  StmtReport r = process_statement(line, len);
  if (st.trailing) trail_statement(mark, sect, at, r);
  plan_after(m, r);
}

void places_reset() {
  my().places.before.clear();
  my().places.now.clear();
  my().places.next = 0;
  my().trail.clear();
  my().trailing = false;
  my().branchforms.clear();
}

void places_pass_start() {
  my().places.now.clear();
  my().places.next = 0;
  my().trail.clear();
  my().trailing = asmrun().pass.pass >= GROW_PASS;
}

bool plan_trailing() { return my().trailing; }

namespace {

// Settling the branches of a pass at once. From GROW_PASS on a branch never
// shrinks, and a pass that grows some moves the code after them: a branch
// measured before the growth reached it (a forward one over it) grows only
// in the next pass, and a chain of them took a pass each, passes that grew
// with the file. Here the pass's trail is laid out again with the lengths
// grown so far, and every branch that no longer reaches its label with its
// length grows, until none does: the sizes the first passes settled stay,
// the grown branches move what lies after them, and only branches still
// short are measured again. The labels and places are left where that
// layout puts them; the next pass then finds nothing changed, unless
// something the trail does not see (a value read of a label) moved, and
// passes go on as before. Nothing is settled when the trail does not
// describe the pass (a failed branch, a layout going back).
void settle_branches() {
  auto &st = my();
  std::vector<BranchPlace> &places = st.places.now;
  const std::vector<TrailItem> &trail = st.trail;
  size_t branches = 0;
  uint16_t sects = 0;
  std::unordered_map<const Symbol *, size_t> labels;   // trail index of each label
  for (size_t i = 0; i < trail.size(); i++) {
    const TrailItem &t = trail[i];
    sects = t.sect > sects ? t.sect : sects;
    if (t.kind == TR_BRANCH) {
      if (t.arg != branches || places[t.arg].length == 0) return;
      branches++;
    } else if (t.kind == TR_LABEL && !labels.emplace(t.sym, i).second) {
      return;
    }
  }
  if (branches != places.size() || branches == 0) return;
  // Each section's addresses only go up.
  std::vector<int64_t> last((size_t)sects + 1, INT64_MIN);
  for (const TrailItem &t : trail) {
    if (t.at < last[t.sect]) return;
    last[t.sect] = t.at;
  }
  // The branches that may grow: to a label of the trail in their own
  // section, of known forms, not yet of their longest.
  struct Grow {
    size_t item, label;   // the trail indexes of the branch and of its label
  };
  std::vector<Grow> may;
  std::vector<uint8_t> len(branches);
  for (size_t i = 0; i < trail.size(); i++) {
    const TrailItem &t = trail[i];
    if (t.kind != TR_BRANCH) continue;
    const BranchPlace &p = places[t.arg];
    len[t.arg] = p.length;
    auto l = labels.find(p.target);
    if (p.forms == NO_FORMS || l == labels.end() || trail[l->second].sect != t.sect) continue;
    const FormSet &set = st.branchforms[p.forms];
    bool longer = false;
    for (unsigned k = 0; k < set.count; k++) longer |= set.forms[k].length > p.length;
    if (longer) may.push_back({i, l->second});
  }
  if (may.empty()) return;
  std::vector<int64_t> at(trail.size()), shift((size_t)sects + 1);
  // Where each item lies with the lengths in len: a branch that grew moves
  // what follows it in its section, and padding takes up or adds to that.
  auto lay_out = [&] {
    std::fill(shift.begin(), shift.end(), 0);
    for (size_t i = 0; i < trail.size(); i++) {
      const TrailItem &t = trail[i];
      int64_t &s = shift[t.sect];
      at[i] = t.at + s;
      if (t.kind == TR_BRANCH) {
        s += len[t.arg] - places[t.arg].length;
      } else if (t.kind == TR_ALIGN) {
        uint32_t b = t.arg;
        int64_t was = (b - (uint32_t)t.at % b) % b, now = (b - (uint64_t)at[i] % b) % b;
        s += now - was;
      }
    }
  };
  // A bound like the passes' own: a chain longer than this many links is
  // left to the next pass.
  bool changed = true;
  for (int sweep = 0; changed && sweep < 64; sweep++) {
    lay_out();
    changed = false;
    size_t kept = 0;
    for (const Grow &g : may) {
      uint32_t k = trail[g.item].arg;
      const FormSet &set = st.branchforms[places[k].forms];
      int64_t d = at[g.label] - at[g.item];
      // The first form of this length or longer that takes the distance, as
      // the encoder chooses it.
      const BranchForm *f = nullptr;
      for (unsigned i = 0; i < set.count && !f; i++)
        if (set.forms[i].length >= len[k] && in_kind_range(operand_kind(set.forms[i].kind), d)) f = &set.forms[i];
      // Out of reach, or odd: the passes report it.
      if (!f || d % f->align) return;
      if (f->length > len[k]) {
        len[k] = f->length;
        changed = true;
      }
      bool longer = false;
      for (unsigned i = 0; i < set.count; i++) longer |= set.forms[i].length > len[k];
      if (longer) may[kept++] = g;
    }
    may.resize(kept);
  }
  // Lay out the lengths found, the last sweep's when it changed nothing.
  if (changed) lay_out();
  for (size_t i = 0; i < trail.size(); i++) {
    const TrailItem &t = trail[i];
    if (t.kind == TR_BRANCH) {
      places[t.arg].at = (int32_t)at[i];
      places[t.arg].length = len[t.arg];
    } else if (t.kind == TR_LABEL) {
      t.sym->value = (int32_t)at[i];
    }
  }
}

}  // namespace

void places_pass_end(bool keep, bool settle) {
  if (keep && settle && my().trailing) settle_branches();
  my().trail.clear();
  if (keep) my().places.before.swap(my().places.now);
  my().places.now.clear();
  my().places.next = 0;
}

const BranchPlace *place_before(const Symbol *target) {
  if (my().places.next >= my().places.before.size()) return nullptr;
  const BranchPlace &p = my().places.before[my().places.next];
  return p.target == target ? &p : nullptr;
}

void place_note(const Symbol *target, int32_t at, uint8_t length, const BranchForm *forms, unsigned count) {
  auto &st = my();
  uint16_t set = NO_FORMS;
  if (st.trailing) {
    if (forms && count > 0 && count <= 4) {
      for (size_t i = 0; i < st.branchforms.size() && set == NO_FORMS; i++) {
        const FormSet &f = st.branchforms[i];
        if (f.count == count && memcmp(f.forms, forms, count * sizeof forms[0]) == 0) set = (uint16_t)i;
      }
      if (set == NO_FORMS && st.branchforms.size() < NO_FORMS) {
        FormSet f{};
        f.count = (uint8_t)count;
        memcpy(f.forms, forms, count * sizeof forms[0]);
        st.branchforms.push_back(f);
        set = (uint16_t)(st.branchforms.size() - 1);
      }
    }
    uint16_t sect = st.movesect ? st.movesect : (uint16_t)asmrun().cursect->number;
    st.trail.push_back({nullptr, at, (uint32_t)st.places.now.size(), sect, TR_BRANCH});
  }
  st.places.now.push_back({target, at, length, set});
  st.places.next++;
}

// A location grown by n bytes, unless that would pass the section limit.
static bool grow_location(uint32_t &loc, uint32_t n) {
  if (loc > SECTION_LIMIT || n > SECTION_LIMIT - loc) return false;
  loc += n;
  return true;
}

// The fixed bytes before a step or at the end.
static bool advance(uint32_t n) {
  uint32_t loc = (uint32_t)asmrun().cursect->loc;
  if (!grow_location(loc, n)) return false;
  asmrun().cursect->loc = (int32_t)loc;
  return true;
}

namespace {

void undo_moves() {
  for (const LabelWas &w : my().labelswere) {
    w.s->value = w.value;
    w.s->defpass = w.defpass;
  }
  my().labelswere.clear();
  places_pass_end(false);
}

// A pass in memory over the moves: the same values, the same forms and the
// same verdict as a pass over the lines of the notes. A branch that fits no
// form is an error there: it emits nothing, and after it a change counts
// only while another pass is asked for already (or in the second pass).
class MovePass {
 public:
  // 1 when a value changed (the pass counted), 0 when none did; -1 when the
  // lines must say the rest (a section outgrowing its limit, an external
  // beyond what a relocation item can number).
  int run();

 private:
  std::vector<uint32_t> locs;   // each section's location; the current one's is in loc
  size_t cur = 0;
  uint32_t start = 0;           // the current section's start address and number
  uint16_t number = 0;
  uint32_t loc = 0;
  int pass = 0;
  bool another = false;
  bool failed = false;          // an error of this pass is counted (no change before it)

  bool grow(uint32_t n) { return grow_location(loc, n); }
  void enter_section(size_t i);
  void changed();
  bool align(uint32_t boundary);
  bool label(const Move &mv);
  bool branch(const Move &mv);
  const BranchForm *fitting_form(const Move &mv, int32_t at, const BranchPlace *was) const;
};

void MovePass::enter_section(size_t i) {
  locs[cur] = loc;
  cur = i;
  loc = locs[cur];
  const Section *s = my().plan.sects[cur];
  start = (uint32_t)s->start;
  number = (uint16_t)s->number;
}

// A value differs from the last pass: after an error of this pass that
// counts only in the second pass.
void MovePass::changed() {
  if (pass == 1 || !failed) {
    another = true;
    failed = false;   // the next pass reports it
  }
}

bool MovePass::align(uint32_t boundary) {
  if (my().trailing) my().trail.push_back({nullptr, (int32_t)(loc + start), boundary, number, TR_ALIGN});
  uint32_t at = (loc + start) % boundary;
  return !at || grow(boundary - at);
}

bool MovePass::label(const Move &mv) {
  Symbol *l = mv.sym;
  int32_t value = (int32_t)(loc + start);
  if (l->value != value) changed();
  my().labelswere.push_back({l, l->value, l->defpass});
  l->value = value;
  l->defpass = pass;
  if (my().trailing) my().trail.push_back({l, value, 0, number, TR_LABEL});
  return grow(mv.size);
}

// The first form whose displacement range takes the target: a label of
// this pass when defined before, else of the pass before. As the encoder
// measures it: a form fits by the displacement or by the distance from the
// last pass's place (was) to a label not yet defined in this one.
const BranchForm *MovePass::fitting_form(const Move &mv, int32_t at, const BranchPlace *was) const {
  const Symbol *t = mv.sym;
  const FormSet &set = my().plan.formsets[mv.forms];
  bool near = t->section != 0 && t->section == number;
  int64_t d = (int64_t)t->value - at;
  bool early = was && defined_in_a_pass(t) && t->defpass != pass;
  unsigned longest = 0;
  for (unsigned i = 0; i < set.count; i++) longest = set.forms[i].length > longest ? set.forms[i].length : longest;
  unsigned floor = branch_floor(pass, longest, was);
  for (unsigned i = 0; i < set.count; i++) {
    const BranchForm &c = set.forms[i];
    if (c.length < floor) continue;
    const OperandKind &range = operand_kind(c.kind);
    if (!near) {
      // Elsewhere: a relocation item, which only the long forms take.
      if (c.kind != OK_BR8 && c.kind != OK_BR16) return &c;
      continue;
    }
    int64_t r = early ? place_reach(*was, t->value, c.length) : d;
    if (in_kind_range(range, d) || in_kind_range(range, r)) return &c;
  }
  return nullptr;
}

bool MovePass::branch(const Move &mv) {
  const Symbol *t = mv.sym;
  int32_t at = (int32_t)(loc + start);
  // A branch that moved is a change.
  const BranchPlace *was = place_before(t);
  if (was && was->at != at) changed();
  const BranchForm *f = fitting_form(mv, at, was);
  bool near = t->section != 0 && t->section == number;
  // An external beyond what a relocation item can number: the lines say it.
  if (f && !near && t->number > 0xFFFF) return false;
  bool emitted = f && !(near && ((int64_t)t->value - at) % f->align);
  uint8_t length = emitted ? f->length : 0;
  // Another length moved what follows, also where padding took it up.
  if (was && was->length != length) changed();
  const FormSet &set = my().plan.formsets[mv.forms];
  my().movesect = number;
  place_note(t, at, length, set.forms, set.count);
  my().movesect = 0;
  if (!emitted) {
    // Reported, and nothing emitted.
    failed |= !another;
    return true;
  }
  return grow(f->length);
}

int MovePass::run() {
  locs.assign(my().plan.sects.size(), 0);
  start = (uint32_t)my().plan.sects[0]->start;
  number = (uint16_t)my().plan.sects[0]->number;
  pass = asmrun().pass.pass;
  my().labelswere.clear();
  places_pass_start();
  for (const Move &mv : my().plan.moves) {
    bool ok = grow(mv.before);
    switch (mv.kind) {
      case MS_NOP: ok = ok && grow(mv.size); break;
      case MS_SECTION: enter_section(mv.size); break;
      case MS_ALIGN: ok = ok && align(mv.size); break;
      case MS_LABEL: ok = ok && label(mv); break;
      default: ok = ok && branch(mv); break;
    }
    if (!ok) return undo_moves(), -1;
  }
  if (!grow(my().plan.tail)) return undo_moves(), -1;
  if (!another) {
    undo_moves();
    return 0;
  }
  my().labelswere.clear();
  places_pass_end(true, true);
  asmrun().pass.pass++;
  return 1;
}

}  // namespace

int run_sizing_pass() {
  // No error counted yet: every change counts, as in a pass over the lines.
  if (my().plan.movesok && !my().plan.movesoff && asmrun().pass.errors == 0) {
    asmrun().pass.memorypasses++;
    int r = MovePass().run();
    if (r >= 0) return r;
    my().plan.movesoff = true;
  }
  if (!my().plan.ok) return -1;
  asmrun().pass.linepasses++;
  save_symbols();
  pass_start();
  bool followed = true;
  for (const Step &st : my().plan.steps) {
    if (st.before && !advance(st.before)) {
      followed = false;
      break;
    }
    size_t len;
    const char *line = seek_line(0, st.index, st.offset, (long)st.index + 1, &len);
    process_line(line, len);
    // A conditional that turned the other way: the notes no longer fit.
    if (asmrun().cursect != st.sect || block_mark() != st.blocks || is_active() != st.active) {
      followed = false;
      break;
    }
  }
  if (followed && my().plan.tail) followed = advance(my().plan.tail);
  if (followed) {
    asmrun().pass.gline = my().plan.endgline;
    set_source_lines(my().plan.endgline);
    asmrun().pass.lastlines = my().plan.endgline;
    debug_pass_end();
    sections_pass_end();
    cond_end_pass();
  }
  input_reset_pass();
  bool another = followed && asmrun().pass.another;
  places_pass_end(another, another);
  drop_pass_errors();
  if (another) {
    my().saved.clear();
    asmrun().pass.pass++;
    return 1;
  }
  // Nothing changed, or the notes did not fit: a full pass of the same
  // number runs from the values this pass started from.
  restore_symbols();
  return followed ? 0 : -1;
}
