// Conditional assembly: a stack of open blocks; inside an inactive region
// only the conditional directives run.
#include <cstring>
#include <vector>

#include "asm.h"

namespace {

// Tracks nested conditional blocks and answers whether the current statement should be assembled.
// The directive handlers push, flip and pop blocks on a stack kept in the run's state, and
// is_active reads only the top one. That suffices because a block opened in an inactive region
// starts inactive and its else cannot turn it on. The stack must be empty when a pass ends.
enum BlockState { IF_ACTIVE, IF_INACTIVE, ELSE_ACTIVE, ELSE_INACTIVE };

// The state records whether the enclosing region was active, not the condition's result: a false
// condition in an active region gives IF_ACTIVE with active false, so a later else can flip it.
struct Block {
  BlockState state;
  bool active;
};

}  // namespace

// This module's part of the run's state.
struct CondState {
  std::vector<Block> blocks;
};
CondState *make_part(CondState *) { return new CondState(); }
void drop_part(CondState *s) { delete s; }

namespace {

inline CondState &my() { return *asmrun().cond; }

// "ifc"/"ifnc": two strings; "missing string" keeps the default result.
bool compare_strings(bool deflt) {
  Token a, comma, b;
  if (next_token(a) != T_STR) {
    push_back(a);
    report_error("missing string");
    return deflt;
  }
  if (next_token(comma) != ',') {
    push_back(comma);
    report_error("missing string");
    return deflt;
  }
  if (next_token(b) != T_STR) {
    push_back(b);
    report_error("missing string");
    return deflt;
  }
  return a.len == b.len && memcmp(a.s, b.s, a.len) == 0;
}

// "ifdef": defined, and defined earlier in this pass.
bool defined_before(bool deflt) {
  Token t;
  next_token(t);
  if (t.kind != T_NAME && t.kind != T_REG) {
    push_back(t);
    report_error("missing string");
    return deflt;
  }
  Symbol *s = t.sym ? t.sym : find_symbol(t.s, t.len);
  if (!(s->flags & SYM_DEFINED)) {
    s->kind |= SK_TESTED;
    return false;
  }
  // These symbols count as defined wherever the test stands, so the pass and line checks are
  // skipped.
  if (s->kind & (SK_REGISTER | SK_CMDLINE)) return true;
  return s->defpass == asmrun().pass.pass && s->defgline < asmrun().pass.gline;
}

}  // namespace

bool is_active() { return my().blocks.empty() || my().blocks.back().active; }

size_t block_mark() { return my().blocks.size(); }

// Drops blocks opened since the mark was taken; blocks already closed below the mark cannot be
// restored, so that is an error.
void unwind_to(size_t mark) {
  if (mark > my().blocks.size()) {
    report_error("bad if/endif balance");
    return;
  }
  my().blocks.resize(mark);
}

void cond_open(int code) {
  if (!is_active()) {
    // The operand is never evaluated here, but the block is still pushed so that its endif does
    // not close an outer one.
    my().blocks.push_back({IF_INACTIVE, false});
    asmrun().stmt.skiprest = true;
    return;
  }
  bool result = true;
  if (code <= 5) {
    ExprValue v;
    expression(v);
    if (isreloc(v)) report_error("relocatable expression not allowed");
    int32_t x = v.value;
    switch (code) {
      case 0: result = x != 0; break;
      case 1: result = x == 0; break;
      case 2: result = x < 0; break;
      case 3: result = x <= 0; break;
      case 4: result = x > 0; break;
      case 5: result = x >= 0; break;
    }
  } else if (code == 6) {
    result = compare_strings(true);
  } else if (code == 7) {
    result = !compare_strings(true);
  } else if (code == 8) {
    result = defined_before(true);
  } else {
    // On a missing name the default false is negated to true, so ifdef and its opposite both
    // assemble their block.
    result = !defined_before(false);
  }
  my().blocks.push_back({IF_ACTIVE, result});
}

void cond_else() {
  if (my().blocks.empty() || my().blocks.back().state == ELSE_ACTIVE || my().blocks.back().state == ELSE_INACTIVE) {
    report_error("bad else");
    return;
  }
  Block &b = my().blocks.back();
  if (b.state == IF_ACTIVE) {
    b.state = ELSE_ACTIVE;
    b.active = !b.active;
  } else {
    b.state = ELSE_INACTIVE;
  }
}

void cond_endif() {
  if (my().blocks.empty()) {
    report_error("bad endif");
    return;
  }
  my().blocks.pop_back();
}

void cond_end_pass() {
  if (!my().blocks.empty()) {
    report_error("unclosed if");
    // Printed at once, since report_error only notes the message.
    print_error();
  }
  my().blocks.clear();
}

void cond_reset() { my().blocks.clear(); }

void dir_if(const Keyword *k, const char *, size_t) { cond_open(k->flags & 0xFF); }
void dir_else(const Keyword *, const char *, size_t) { cond_else(); }
void dir_endif(const Keyword *, const char *, size_t) { cond_endif(); }
