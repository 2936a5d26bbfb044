// The section list of a source file, the current section, the section
// directives (`section`, `switch`, `bsct`, `save`, `restore`, `offset`,
// `org`) and the space and data directives, the public declarations and
// `.info`.
#include <cstring>
#include <strings.h>
#include <vector>

#include "emit.h"

// This module's part of the run's state.
struct SectionsState {
  Section offsetsect;           // the nameless pseudo-section of `offset`
  Section *offsetprev;          // the section current before it
  std::vector<Section *> savestack;
  Section *numtable[256];       // -m section numbers; 255 is always ".bsct"
  std::vector<Section *> newmade;   // the section each `new` request of the first pass made or reused
  int newcount;                 // `new` requests in this pass
  int regroup = 1;              // only every regroup-th `new` request makes a section
};
SectionsState *make_part(SectionsState *) { return new SectionsState(); }
void drop_part(SectionsState *s) { delete s; }

namespace {

// The state hangs off the current run, so asmrun() must already hold a SectionsState before
// anything here is called.
inline SectionsState &my() { return *asmrun().sections; }

// Appends to the end of the list, so list order is creation order and numbers count up from 1. A
// name longer than OBJ_SECTNAME_MAX is cut; section_by_name cuts the same way, so a long name
// still finds its section.
Section *add_section(const char *name, size_t len, uint8_t attr, uint8_t state) {
  Section *s = (Section *)newblock(sizeof(Section), nullptr);
  if (len > OBJ_SECTNAME_MAX) len = OBJ_SECTNAME_MAX;
  memcpy(s->name, name, len);
  s->attr = attr;
  s->state = state;
  s->number = ++asmrun().sectcount;
  // -1 means not made by a `new` request; sections_pass_start hides only sections with a request
  // number of 0 or more.
  s->newreq = -1;
  Section **tail = &asmrun().sectlist;
  while (*tail) tail = &(*tail)->next;
  *tail = s;
  return s;
}

uint8_t fillbyte() { return (uint8_t)asmrun().opts.fill; }

// The list head is .text only because reset_sections adds it first; keep that order.
Section *text_section() { return asmrun().sectlist; }

// The symbol of the line's label, for the data size that -x records.
void label_size(const char *label, size_t labellen, int32_t start) {
  // start must be taken before the directive emits anything, since the size is the distance from
  // there to here(). A symbol not defined in the current pass keeps its old size.
  if (!label || !asmrun().opts.x) return;
  if (Symbol *s = lookup_symbol(label, labellen))
    if (s->defpass == asmrun().pass.pass) s->datasize = (int32_t)((uint32_t)here() - (uint32_t)start);
}

}  // namespace

void free_sections() {
  for (Section *s = asmrun().sectlist; s;) {
    free(s->data);
    free(s->rel);
    // s->next is read as an argument, before the block is given up.
    s = (Section *)freeblock(s, s->next);
  }
  asmrun().sectlist = asmrun().cursect = nullptr;
  asmrun().sectcount = 0;
}

// Must run before a first pass, also a repeated one: sections_pass_start does not empty newmade,
// whose indexes have to match request numbers counted from 0.
void reset_sections() {
  free_sections();
  uint8_t abs = asmrun().opts.a ? SA_ABS : 0;
  add_section(".text", 5, 0x82 | abs, 0);
  add_section(".data", 5, 0x02 | abs, 0);
  add_section(".bss", 4, 0x03 | abs, 0);
  add_section(".bsct", 5, 0x0A | abs, 0);
  add_section(".ubsct", 6, 0x0B | abs, 0);
  add_section(".debug", 6, 0x02, SS_DEBUG);
  // Written whenever it exists: it always holds the assembler's own line.
  if (!asmrun().opts.si) add_section(".info.", 6, 0x00, SS_DEBUG | SS_USED);
  asmrun().cursect = asmrun().sectlist;
  memset(my().numtable, 0, sizeof my().numtable);
  my().newmade.clear();
  my().regroup = 1;
  // The pseudo-section is never put on the list, so loops over the sections and lookups by name or
  // number do not see it. Its SA_ABS attribute makes offsets inside it absolute.
  my().offsetsect = Section{};
  my().offsetsect.attr = SA_BSS | SA_ABS;
  my().offsetsect.newreq = -1;
}

// Rewinds every listed section but keeps the sections themselves, so later passes fill the ones
// the first pass made. Clearing savestack keeps an unmatched `save` from leaking into the next
// pass.
void sections_pass_start() {
  for (Section *s = asmrun().sectlist; s; s = s->next) {
    s->loc = 0;
    s->lastreloc = 0;
    s->relsize = 0;
    // A later pass meets each `new` section again at its request.
    if (s->newreq >= 0) s->state |= SS_HIDDEN;
    else s->state &= (uint8_t)~SS_HIDDEN;
  }
  asmrun().cursect = asmrun().sectlist;
  my().savestack.clear();
  my().offsetprev = nullptr;
  my().newcount = 0;
}

// Pads each SA_EVEN section that ends on an odd address, except in the first pass. With start 0
// and loc 5, one fill byte brings it to 6.
void sections_pass_end() {
  if (asmrun().pass.pass == 0) return;
  // emit_fill writes to the current section, so each one is made current in turn and the old one
  // put back afterwards.
  Section *keep = asmrun().cursect;
  for (Section *s = asmrun().sectlist; s; s = s->next) {
    if (!(s->attr & SA_EVEN) || !(((uint32_t)s->loc + (uint32_t)s->start) & 1)) continue;
    asmrun().cursect = s;
    emit_fill(1, fillbyte());
  }
  asmrun().cursect = keep;
}

// Finds hidden sections too, unlike section_by_name; numbers are unique while names can repeat
// through `new`.
Section *section_by_number(int n) {
  for (Section *s = asmrun().sectlist; s; s = s->next)
    if (s->number == n) return s;
  return nullptr;
}

// Skipping hidden sections is what lets several `new` sections share a name: the lookup gives the
// one currently visible.
Section *section_by_name(const char *name, size_t len) {
  if (len > OBJ_SECTNAME_MAX) len = OBJ_SECTNAME_MAX;
  for (Section *s = asmrun().sectlist; s; s = s->next)
    if (!(s->state & SS_HIDDEN) && strnlen(s->name, OBJ_SECTNAME_MAX) == len && memcmp(s->name, name, len) == 0)
      return s;
  return nullptr;
}

// Added as unsigned so that an address past the signed range wraps instead of being undefined.
int32_t here() { return (int32_t)((uint32_t)asmrun().cursect->loc + (uint32_t)asmrun().cursect->start); }

bool in_offset() { return asmrun().cursect == &my().offsetsect; }

// Harmless outside an `offset` region. Directives that must work in a real section call it first.
void leave_offset() {
  if (asmrun().cursect == &my().offsetsect) asmrun().cursect = my().offsetprev ? my().offsetprev : asmrun().sectlist;
}

// After the first pass: a list of 256 or more sections is regrouped when
// enough of them come from `new` requests (returns the grouping for a new
// first pass), or reported (returns 0).
int sections_overflow() {
  int s = 0;
  for (Section *sec = asmrun().sectlist; sec; sec = sec->next) s++;
  if (s < 256) return 0;
  int r = my().newcount;
  // Regrouping is tried once, and only if the sections not made by `new`, s - r of them, leave
  // room for at least one more within 255.
  if (my().regroup == 1 && s - 255 < r) {
    // Finds the smallest k for which the s - r other sections plus about r / k grouped ones stay
    // below 255. With s = 300 and r = 60 the bound is 15: 60/4 = 15 fails, 60/5 = 12 passes, so k
    // is 5.
    int k = 2;
    while (!(r < k || r / k < r - s + 255)) k++;
    return k;
  }
  std::string line;
  line_prefix(current_file(), current_line(), line);
  line += "too many sections\n";
  hold_error(asmrun().pass.gline, std::move(line));
  asmrun().pass.errors++;
  return 0;
}

// Call it after reset_sections, which puts the grouping back to 1.
void set_regroup(int k) { my().regroup = k; }

// ------------------------------------------------------------ section

namespace {

const struct {
  const char *name;
  uint8_t bit;
} attrwords[] = {
    {"bss", SA_BSS}, {"hilo", SA_HILO}, {"even", SA_EVEN}, {"zpage", SA_ZPAGE},
    {"abs", SA_ABS}, {"bit", SA_BIT},   {"long", SA_LONG}, {"code", SA_CODE},
};

}  // namespace

// Reads all operands into attr, isnew and number first, then finds or creates the section. The
// first pass creates sections; later passes only look them up or replay the `new` requests in the
// same order.
void dir_section(const Keyword *, const char *label, size_t labellen) {
  uint8_t attr = (uint8_t)(0x06 | (asmrun().opts.a ? SA_ABS : 0));
  bool isnew = false, sawattr = false;
  int number = -1;
  for (bool first = true;; first = false) {
    Token t;
    next_token(t);
    int sign = '+';
    bool signedit = false;
    if (t.kind == '+' || t.kind == '-') {
      sign = t.kind;
      signedit = true;
      next_token(t);
    }
    if (t.kind == T_EOS || t.kind == ',') {
      if (first && !signedit) {
        // An empty first operand, as in a bare `section`, means the attributes of .text; any other
        // empty operand is an error.
        attr = text_section()->attr;
      } else {
        report_error("missing label");
      }
      if (t.kind == T_EOS) break;
      continue;
    }
    if (t.kind == T_NUM) {
      if (!asmrun().opts.m || number >= 0) report_error("syntax error");
      else if (t.val < 0 || t.val > 255) report_error("value too large");
      else number = t.val;
    } else if (t.kind == T_NAME || t.kind == T_REG) {
      bool known = false;
      if (t.len == 3 && strncasecmp(t.s, "new", 3) == 0) {
        isnew = sign == '+';
        known = true;
      }
      for (const auto &a : attrwords)
        if (!known && strlen(a.name) == t.len && strncasecmp(a.name, t.s, t.len) == 0) {
          if (sign == '+') attr |= a.bit;
          else attr &= (uint8_t)~a.bit;
          known = true;
        }
      if (!known) {
        // A section name stands for its attributes. As first operand it replaces the default set,
        // later it adds to it, and with `-` it removes its bits.
        if (Section *from = section_by_name(t.s, t.len)) {
          if (sign == '-') attr &= (uint8_t)~from->attr;
          else if (first) attr = from->attr;
          else attr |= from->attr;
          known = true;
        }
      }
      if (!known) report_error("unknown attribute %.*s", t.len, t.s);
      sawattr = true;
    } else {
      push_back(t);
      report_error("syntax error");
      asmrun().stmt.skiprest = true;
      break;
    }
    Token sep;
    if (next_token(sep) != ',') {
      push_back(sep);
      break;
    }
  }
  // A number alone says nothing about attributes, so a new section gets those of .text rather than
  // the default set.
  if (number >= 0 && !sawattr) attr = text_section()->attr;

  if (!label) {
    // With no label, a lone number under -m switches to the section already bound to it; 255 goes
    // to .bsct without using the table.
    if (asmrun().opts.m && number >= 0 && !sawattr) {
      Section *s = number == 255 ? section_by_name(".bsct", 5) : my().numtable[number];
      if (!s) report_error("section number not assigned");
      else switch_section(s, true);
      return;
    }
    report_forced("missing label");
    return;
  }
  if (label[0] >= '0' && label[0] <= '9') {
    report_forced("bad symbol name: %.*s", labellen, label);
    return;
  }
  if (labellen > OBJ_SECTNAME_MAX) {
    report_error("section name %.*s too long", labellen, label);
    // After the error the cut name is used, so the following lines still land in a section.
    labellen = OBJ_SECTNAME_MAX;
  }
  Section *sec = section_by_name(label, labellen);
  if (asmrun().pass.pass == 0) {
    if (isnew) {
      int req = my().newcount++;
      // With regroup 3, requests 0, 3 and 6 make sections, while 1, 2, 4 and 5 reuse the visible
      // section of that name. The count runs across all names, so a name with no visible section
      // gets one whatever its turn.
      if (!sec || req % my().regroup == 0) {
        if (sec) sec->state |= SS_HIDDEN;
        sec = add_section(label, labellen, attr, 0);
        sec->newreq = req;
      }
      // Recorded for reused sections too, so the index in newmade equals the request number.
      my().newmade.push_back(sec);
    } else if (sec) {
      // Naming an existing section again without `new` is accepted only with the number already
      // bound to it.
      if (number < 0 || number == 255 || my().numtable[number] != sec)
        report_forced("symbol %.*s multiply defined", labellen, label);
    } else {
      sec = add_section(label, labellen, attr, 0);
    }
    if (number >= 0 && !(my().numtable[number] == sec && number != 255)) {
      if (number == 255 || my().numtable[number]) report_forced("section number already assigned");
      else my().numtable[number] = sec;
    }
  } else if (isnew) {
    int req = my().newcount++;
    // Repeats the first pass's choice by request number, hiding the earlier section of that name
    // and showing the recorded one, so names resolve as they did then.
    if (req < (int)my().newmade.size()) {
      Section *made = my().newmade[(size_t)req];
      if (sec && sec != made) sec->state |= SS_HIDDEN;
      made->state &= (uint8_t)~SS_HIDDEN;
      sec = made;
    }
  }
  // Reached with null when a later pass names a section the first pass did not create.
  if (!sec) return;
  if (sec->loc > 0 && asmrun().pass.listpass) list_text("\tswitch\t" + std::string(sec->name));
  switch_section(sec, true);
}

void dir_switch(const Keyword *k, const char *, size_t) {
  if ((k->flags & 0xFF) == 1) {   // bsct
    switch_section(section_by_name(".bsct", 5), false);
    return;
  }
  Token t;
  next_token(t);
  if (t.kind != T_NAME) {
    push_back(t);
    report_error("missing label");
    asmrun().stmt.skiprest = true;
    return;
  }
  Section *s = section_by_name(t.s, t.len);
  if (!s) report_error("symbol %.*s not defined", t.len, t.s);
  else switch_section(s, false);
}

// Saves a pointer to the section, not its position, so restoring continues wherever that section
// has got to.
void dir_save(const Keyword *, const char *, size_t) { my().savestack.push_back(asmrun().cursect); }

void dir_restore(const Keyword *, const char *, size_t) {
  leave_offset();
  if (my().savestack.empty()) {
    report_error("missing save directive");
    return;
  }
  Section *to = my().savestack.back();
  my().savestack.pop_back();
  switch_section(to, true);
}

// Leaving any earlier `offset` first keeps offsetprev pointing at a real section when two follow
// each other. If the expression fails, the real section stays current.
void dir_offset(const Keyword *, const char *, size_t) {
  leave_offset();
  int32_t v;
  if (!abs_expression(v)) return;
  my().offsetprev = asmrun().cursect;
  my().offsetsect.start = v;
  my().offsetsect.loc = 0;
  asmrun().cursect = &my().offsetsect;
}

void dir_org(const Keyword *, const char *, size_t) {
  leave_offset();
  int32_t v;
  if (!abs_expression(v)) return;
  Section *s = asmrun().cursect;
  // A still empty absolute section is simply moved, in either direction, without emitting bytes.
  if ((s->attr & SA_ABS) && s->loc == 0) {
    s->start = v;
    return;
  }
  // Turns the address into an offset in the section. With start 0x1000, loc 8 and `org 0x1010` the
  // target is 0x10, so 8 fill bytes follow. An address below start normally gives a negative
  // offset and is refused.
  uint32_t target = (uint32_t)v - (uint32_t)s->start;
  if ((int32_t)target < s->loc) {
    report_error("cannot move back current pc");
    return;
  }
  emit_fill(target - (uint32_t)s->loc, fillbyte());
  list_show_new_address();
}

// ------------------------------------------------------- space and data

namespace {

// An optional fill operand; the -f byte when none.
bool fill_operand(uint8_t &fill) {
  fill = fillbyte();
  if (lex_at_end()) return true;
  int32_t v;
  if (!abs_expression(v)) return false;
  // Signed and unsigned spellings are both taken: -1 and 255 each give the byte 0xFF.
  if (v < -256 || v > 255) {
    report_error("illegal fill value");
    return false;
  }
  fill = (uint8_t)v;
  return true;
}

// n must be positive. The address counts, start included, not the offset in the section: with n =
// 4 at address 6, two bytes are added.
void align_to(int32_t n, uint8_t fill) {
  asmrun().reads.varying++;   // how much depends on the location
  statement_padded(n);
  uint32_t at = (uint32_t)here() % (uint32_t)n;
  if (at) emit_fill((uint32_t)n - at, fill);
}

}  // namespace

void dir_align(const Keyword *, const char *, size_t) {
  int32_t n;
  if (!abs_expression(n)) return;
  // Zero would divide by zero in align_to.
  if (n <= 0) {
    report_error("illegal alignment");
    return;
  }
  uint8_t fill = fillbyte();
  Token t;
  if (next_token(t) == ',') {
    if (!fill_operand(fill)) return;
  } else {
    push_back(t);
  }
  align_to(n, fill);
}

void align_word() { align_to(4, fillbyte()); }

void dir_even(const Keyword *, const char *, size_t) {
  uint8_t fill;
  if (!fill_operand(fill)) return;
  align_to(2, fill);
}

// Does not call leave_offset, unlike dir_dc and dir_dcb, so it can lay out fields inside an
// `offset` region.
void dir_ds(const Keyword *k, const char *label, size_t labellen) {
  int shift = k->flags & 0xFF;
  int32_t count;
  if (!abs_expression(count)) return;
  if (count < 0 || (count == 0 && !asmrun().opts.m)) {
    report_error("illegal size");
    return;
  }
  // Compares against the shifted limit, so that count << shift below cannot overflow.
  if ((uint32_t)count > (SECTION_LIMIT >> shift)) {
    report_error("section too large");
    return;
  }
  int32_t start = here();
  emit_fill((uint32_t)count << shift, fillbyte());
  label_size(label, labellen, start);
}

void dir_dc(const Keyword *k, const char *label, size_t labellen) {
  leave_offset();
  int size = k->flags & 0xFF;
  // Taken before any string alignment, so padding counts towards the label's size.
  int32_t start = here();
  for (;;) {
    Token t;
    next_token(t);
    bool string = false;
    if (t.kind == T_STR) {
      // A string is raw text only when it is the whole operand; otherwise it is pushed back and
      // read as part of an expression. That can leave two tokens pushed back, and the last one
      // pushed must come out first.
      Token after;
      next_token(after);
      push_back(after);
      string = after.kind == ',' || after.kind == T_EOS;
    }
    if (string) {
      // Padding goes before the text, so its end falls on a unit boundary: 6 characters with size
      // 4 get 2 fill bytes first, making 8. A string shorter than size is written without
      // alignment or padding.
      if (size > 1 && t.len >= (size_t)size) {
        align_to(size, fillbyte());
        if (t.len % (size_t)size) emit_fill((uint32_t)(size - (int)(t.len % (size_t)size)), fillbyte());
      }
      for (size_t i = 0; i < t.len; i++) emit_byte((uint8_t)t.s[i]);
    } else {
      push_back(t);
      ExprValue v;
      expression(v);
      if (size == 1 && !asmrun().opts.m && !fits_byte(v)) report_error("value too large");
      emit_data(v, size);
    }
    Token sep;
    if (next_token(sep) != ',') {
      push_back(sep);
      break;
    }
  }
  label_size(label, labellen, start);
}

void dir_dcb(const Keyword *k, const char *label, size_t labellen) {
  leave_offset();
  int size = k->flags & 0xFF;
  int32_t count;
  if (!abs_expression(count)) return;
  if (count < 0) {
    report_error("value too large");
    return;
  }
  Token t;
  if (next_token(t) != ',') {
    push_back(t);
    report_error("syntax error");
    return;
  }
  ExprValue v;
  // Evaluated once, before the loop, so every copy has the same value even if the expression uses
  // the location.
  expression(v);
  if (size == 1 && !fits_byte(v)) {
    report_error("bad relocatable expression");
    return;
  }
  // Dividing the limit avoids overflow in count * size; the keyword's size must not be zero.
  if ((uint32_t)count > SECTION_LIMIT / (uint32_t)size) {
    report_error("section too large");
    return;
  }
  int32_t start = here();
  for (int32_t i = 0; i < count; i++) emit_data(v, size);
  label_size(label, labellen, start);
}

// ------------------------------------------------- public declarations

void dir_xdef(const Keyword *k, const char *, size_t) {
  int kind = k->flags & 0xFF;
  // Indexed by the keyword's low flag byte; kinds 0, 2 and 3 add nothing beyond SYM_PUBLIC.
  static const uint8_t extra[] = {0, SYM_SHORT, 0, 0, SYM_LONG, SYM_BIT, SYM_BIT | SYM_SHORT};
  for (;;) {
    Token t;
    next_token(t);
    if (t.kind != T_NAME && t.kind != T_REG) {
      push_back(t);
      report_error("missing label");
      asmrun().stmt.skiprest = true;
      return;
    }
    // A refused name makes no symbol, or it would be reported undefined.
    Symbol *s = t.kind == T_REG || is_local_name(t.s, t.len) ? nullptr : t.sym ? t.sym : find_symbol(t.s, t.len);
    if (!s || (s->kind & (SK_REGISTER | SK_LOCAL))) {
      // A refused name does not end the list; the names after the next comma are still declared.
      // Only a token that is no name at all skips the rest.
      report_error("bad symbol name: %.*s", t.len, t.s);
    } else {
      s->flags |= SYM_PUBLIC;
      // The size and bit hints apply only to symbols not yet defined; a defined one keeps the
      // flags it has.
      if (!(s->flags & SYM_DEFINED) && kind >= 0 && kind < (int)sizeof extra) s->flags |= extra[kind];
    }
    Token sep;
    if (next_token(sep) != ',') {
      push_back(sep);
      return;
    }
  }
}

void dir_info(const Keyword *, const char *, size_t) {
  Token t;
  next_token(t);
  if (t.kind != T_STR) {
    push_back(t);
    // Without a string, a zero byte is appended to the collected text. With opts.si set nothing is
    // collected, matching reset_sections, which then makes no .info. section.
    if (!asmrun().opts.si) asmrun().pass.info += '\0';
    return;
  }
  // Appended by length, so zero bytes inside the string are kept.
  if (!asmrun().opts.si) asmrun().pass.info.append(t.s, t.len);
}
