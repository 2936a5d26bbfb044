// The listing: every statement of a listing pass with its line number,
// address and first code bytes, errors under their lines, pages with
// titles, and the cross reference at the end.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "asm.h"

namespace {

// Collects what a statement produces in one LineState and prints it as a single line, with any
// error beneath. On a listing pass the listing is opened at pass start; list_statement_start then
// resets the record, the small list_ setters and list_byte fill it, and list_line prints and pages
// it. Titles are recorded in pass 0 and looked up by line number later, so a heading can use one
// that stands further down. The first write error is kept and stops further output until
// list_finish, which adds the cross reference and closes or abandons the file.
enum { MAX_BYTES = 40, SHOWN_BYTES = 4, DEFAULT_PLEN = 66 };

// The text, err, value and bytes members keep old contents between statements; hastext, haserr,
// showvalue and nbytes say whether they count.
struct LineState {
  int32_t addr;
  bool showaddr;
  bool showvalue;
  uint32_t value;
  uint8_t bytes[MAX_BYTES];
  int nbytes;
  bool fromexp;
  bool active;
  const Keyword *k;
  std::string text;      // shown in place of the source line when set
  bool hastext;
  std::string err;       // the statement's error
  bool haserr;
};

struct Title {
  long gline;
  std::string text;
};

}  // namespace

// This module's part of the run's state.
struct ListingState {
  LineState st;
  FILE *lst;
  int lsterr;        // the first failed write of the listing, or 0
  // Cleared per file, not per pass, so a later pass neither tries again nor repeats the message.
  bool lstrefused;   // the listing of this file could not be created
  std::vector<Title> titles, subtitles;   // of the source file, recorded in the first pass
  bool paging;
  int plen = DEFAULT_PLEN;
  // Lines used on the current page. Setting it to plen marks the page as full, which makes the
  // next page_check start a new one.
  int pagelines;
  int page;
  std::unordered_map<const Symbol *, std::vector<long>> xrefs;
};
ListingState *make_part(ListingState *) { return new ListingState(); }
void drop_part(ListingState *s) { delete s; }

namespace {

inline ListingState &my() { return *asmrun().listing; }

// Once a write has failed nothing more is written, so lsterr keeps the first cause. EIO stands in
// when errno is zero, since zero means no error here.
void out(const char *text, size_t len) {
  if (my().lst && !my().lsterr && len && fwrite(text, 1, len, my().lst) != len) my().lsterr = errno ? errno : EIO;
}
void out(const std::string &s) { out(s.data(), s.size()); }

// One line into the listing, counted on the page.
void out_line(const std::string &s) {
  out(s);
  my().pagelines++;
}

const Title *choose(const std::vector<Title> &list) {
  const Title *t = nullptr;
  for (const Title &x : list)
    if (x.gline <= asmrun().pass.gline + my().plen - 6) t = &x;
  return t;
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char small[256];
  va_list ap2;
  // The first vsnprintf uses up ap, so a second pass over the arguments for a long result needs
  // its own copy.
  va_copy(ap2, ap);
  int n = vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  std::string s;
  if (n < (int)sizeof small) {
    s.assign(small, n < 0 ? 0 : (size_t)n);
  } else {
    // One byte more than the text, for the terminating null that vsnprintf writes; the second
    // resize removes it.
    s.resize((size_t)n + 1);
    vsnprintf(&s[0], s.size(), fmt, ap2);
    s.resize((size_t)n);
  }
  va_end(ap2);
  return s;
}

// Starts a new page when the current one is full, so it must run before a line is written, not
// after. A page length below 10 turns headings off. The separator is left out before the first
// page.
void page_check() {
  if (!my().lst || !my().paging || my().plen < 10 || my().pagelines < my().plen) return;
  if (my().page > 0) out(asmrun().opts.ff ? "\f" : "\n\n");
  my().page++;
  const char *src = asmrun().pass.srcname;
  int srclen = (int)strlen(src);
  const Title *t = choose(my().titles);
  if (t) {
    // The title is padded or cut to fill 50 columns together with the source name: a 12-character
    // name leaves 38. A name of 50 or more leaves no room, and the title vanishes.
    int w = std::max(0, 50 - srclen);
    out(format("%s %-*.*s %s page %d\n", datetext(), w, w, t->text.c_str(), src, my().page));
  } else if (asmrun().opts.ft) {
    int w = std::max(11, 70 - srclen);
    out(format("%-*.*s %s page %d\n", w, w, datetext(), src, my().page));
  } else {
    my().pagelines = 3;
    return;
  }
  my().pagelines = 6;
  if (const Title *s = choose(my().subtitles)) {
    out(s->text + "\n");
    my().pagelines++;
  }
  out("\n\n");
}

void error_line(const std::string &msg) {
  page_check();
  out_line("******** ERROR:  " + msg + "  ********\n");
}

}  // namespace

// ------------------------------------------------------------ the passes

void list_file_start() {
  // Titles must outlive the first pass, which records them for the later ones, so they are cleared
  // here and not in list_pass_start.
  my().titles.clear();
  my().subtitles.clear();
  my().lsterr = 0;
  my().lstrefused = false;
}

void list_pass_start() {
  asmrun().listsw = {true, true, false, false};
  my().paging = asmrun().opts.ft != 0;
  my().plen = DEFAULT_PLEN;
  // A full page from the start makes the first page_check print a heading once paging is on.
  my().pagelines = my().plen;
  my().page = 0;
  my().st = LineState{};
  // Every pass adds its references afresh; without this they would pile up from pass to pass.
  if (asmrun().opts.c) my().xrefs.clear();
  if (my().lst) {
    abandonoutput(my().lst);
    my().lst = nullptr;
  }
  if (!asmrun().pass.listpass || my().lstrefused) return;
  my().lst = openoutput(asmrun().pass.lstname.c_str(), "w", 1);   // Ctrl-C leaves no partial listing
  if (!my().lst) {
    // A listing asked for and not made fails the file: no object either.
    std::string msg = "can't create " + asmrun().pass.lstname + ": " + strerror(errno) + "\n";
    file_error(asmrun().pass.srcname, msg.c_str());
    my().lstrefused = true;
    asmrun().pass.errors++;
  }
}

bool listing_open() { return my().lst != nullptr; }

void list_pass_end() {
  // An error noted after the last statement ("unclosed if").
  if (my().lst && my().st.haserr) error_line(my().st.err);
  my().st.haserr = false;
}

void list_statement_start(bool active) {
  if (!my().lst) return;
  // Taken before the statement emits code, so the line shows where its bytes begin. A directive
  // that moves the address calls list_show_new_address to read it again.
  my().st.addr = here();
  my().st.showaddr = my().st.showvalue = false;
  my().st.nbytes = 0;
  my().st.fromexp = input_from_expansion();
  my().st.active = active;
  my().st.k = nullptr;
  my().st.hastext = false;
  my().st.haserr = false;
}

void list_keyword(const Keyword *k) { my().st.k = k; }
void list_show_address() { my().st.showaddr = true; }
void list_show_new_address() {
  my().st.addr = here();
  my().st.showaddr = true;
}
void list_show_value(uint32_t v) {
  my().st.showvalue = true;
  my().st.value = v;
}
void list_text(const std::string &text) {
  my().st.text = text;
  my().st.hastext = true;
}
void list_byte(uint8_t b) {
  if (my().lst && my().st.nbytes < MAX_BYTES) my().st.bytes[my().st.nbytes++] = b;
}
void list_error(const std::string &msg) {
  if (!my().lst) return;
  // A later error in the same statement replaces the earlier one.
  my().st.err = msg;
  my().st.haserr = true;
}

static bool listed() {
  if (!asmrun().listsw.on || asmrun().pass.listsuppress) return false;
  const Keyword *k = my().st.k;
  if (k && (k->flags & KW_LISTCTL)) return false;
  // Conditional directives and the lines they skip share one switch, clist.
  if (((k && (k->flags & KW_COND)) || !my().st.active) && !asmrun().listsw.clist) return false;
  if (k && (k->flags & KW_DEBUG) && !asmrun().listsw.dlist) return false;
  if (my().st.fromexp && !asmrun().listsw.mlist) return false;
  if (k && k->namelen == 7 && strncasecmp(k->name, ".source", 7) == 0) return false;
  return true;
}

void list_line(const char *line, size_t len) {
  if (!my().lst) return;
  // Under the c option the cross reference holds gline values, so the lines are numbered the same
  // way to match.
  long number = asmrun().opts.c ? asmrun().pass.gline : current_line();
  std::string text = my().st.hastext ? my().st.text : std::string(line, len);
  if (listed()) {
    page_check();
    std::string s = format("%4ld  ", number);
    if (my().st.showvalue) {
      // Five blanks and eight digits take the same 13 columns as a four-digit address, a space and
      // four bytes. The value 0x1234 prints as 00001234, high byte first.
      s += "     ";
      for (int i = 3; i >= 0; i--) s += format("%02x", (unsigned)(my().st.value >> (8 * i)) & 0xFF);
    } else {
      if (my().st.nbytes > 0 || my().st.showaddr) s += format("%0*lx ", 4, (unsigned long)(uint32_t)my().st.addr);
      else s += "     ";
      for (int i = 0; i < SHOWN_BYTES; i++) s += i < my().st.nbytes ? format("%02x", my().st.bytes[i]) : std::string("  ");
    }
    s += asmrun().opts.t ? "      " : "  ";
    s += text;
    s += '\n';
    out_line(s);
  } else if (my().st.haserr && my().st.fromexp) {
    // An expansion line that is not listed is still printed when it has an error, so that the
    // message has a line above it.
    page_check();
    out_line(format("%4ld  --- (expanded) --- ", number) + text + "\n");
  } else {
    my().st.haserr = false;
  }
  if (my().st.haserr) error_line(my().st.err);
  my().st.haserr = false;
}

// ------------------------------------------------------- cross reference

void add_reference(Symbol *s) {
  if (!asmrun().opts.c) return;
  std::vector<long> &v = my().xrefs[s];
  if (v.empty() || v.back() != asmrun().pass.gline) v.push_back(asmrun().pass.gline);
}

static void list_symbols() {
  std::vector<const Symbol *> syms;
  size_t width = 0;
  for (const Symbol *s = asmrun().symhead; s; s = s->next) {
    syms.push_back(s);
    width = std::max(width, s->namelen);
  }
  width += 2;
  std::stable_sort(syms.begin(), syms.end(), [](const Symbol *a, const Symbol *b) {
    // Names are compared by length, over the shorter one first; on a tie the shorter sorts ahead,
    // so "ab" comes before "abc".
    int c = memcmp(a->name, b->name, std::min(a->namelen, b->namelen));
    return c != 0 ? c < 0 : a->namelen < b->namelen;
  });
  out("\nSymbol table:\n\n");
  my().pagelines += 3;
  int w = (int)width;
  for (const Symbol *s : syms) {
    if (s->kind & (SK_REGISTER | SK_DEBUG | SK_LOCAL)) continue;
    std::string line = format("%-*.*s ", w, (int)s->namelen, s->name);
    if (s->kind & SK_TEXT) {
      std::string q = "\"" + std::string(s->text, s->textlen) + "\"";
      // Padded to the ten columns that a numeric value takes below.
      if (q.size() < 10) q.append(10 - q.size(), ' ');
      line += q;
    } else {
      line += format("%-10.08x ", (unsigned)s->value);
    }
    bool defined = s->flags & SYM_DEFINED;
    bool multiple = s->kind & SK_MULTIPLE;
    if (multiple) line += " Multiply";
    if (!defined) line += " Not Defined";
    bool first = true;
    auto word = [&](const char *w) {
      if (!first) line += ',';
      line += ' ';
      line += w;
      first = false;
    };
    if (defined) word("Defined");
    if (!(s->flags & SYM_REFERENCED)) word("Not Referenced");
    if (s->flags & SYM_PUBLIC) word("Public");
    if (s->flags & SYM_SHORT) word("Zero Page");
    if (s->flags & SYM_ABSOLUTE) word("Absolute");
    // Stars take the place of the defining line when there is no single definition to point to.
    if (multiple || !defined) line += format("\n%*s", w + 6, "***");
    else line += format("\n%*ld", w + 6, s->defgline);
    auto it = my().xrefs.find(s);
    if (it != my().xrefs.end()) {
      int n = 0;
      for (long ref : it->second) {
        // Ten references to a row: 25 of them give rows of 10, 10 and 5.
        if (n > 0 && n % 10 == 0) line += "\n" + std::string(width, ' ');
        line += format("%6ld", ref);
        n++;
      }
    }
    line += '\n';
    out(line);
    my().pagelines += (int)std::count(line.begin(), line.end(), '\n');
  }
}

void list_finish() {
  if (!my().lst) return;
  if (asmrun().opts.c) list_symbols();
  if (my().paging) {
    if (asmrun().opts.ff) out("\f");
    else
      while (my().pagelines < my().plen) out_line("\n");
  }
  // After a failed write the file is abandoned; otherwise finishoutput can still report an error
  // of its own, and both are handled alike below.
  int err = my().lsterr;
  if (err) abandonoutput(my().lst);
  else err = finishoutput(my().lst);
  my().lst = nullptr;
  if (err) {
    // A listing cut short fails the file: it never takes its name, and the
    // object goes too.
    file_error(asmrun().pass.srcname, ("can't write " + asmrun().pass.lstname + ": " + strerror(err) + "\n").c_str());
    // Tested before the count is raised, so the object is dropped only if the file had no errors
    // until now.
    if (asmrun().pass.errors == 0) dropoutput(asmrun().pass.objname.c_str());
    asmrun().pass.errors++;
  }
  // Slot 1 is the listing, as passed to openoutput. write_object leaves slot 0 set while a listing
  // is open, so it is cleared here, after the listing's outcome is settled.
  intrfile(1, nullptr);
  intrfile(0, nullptr);   // the object file, kept named until now
}

// ------------------------------------------------------------ directives

void dir_list(const Keyword *k, const char *, size_t) { asmrun().listsw.on = (k->flags & 0xFF) == 0; }

void dir_clist(const Keyword *, const char *, size_t) { on_off_operand(asmrun().listsw.clist); }
void dir_dlist(const Keyword *, const char *, size_t) { on_off_operand(asmrun().listsw.dlist); }
void dir_mlist(const Keyword *, const char *, size_t) { on_off_operand(asmrun().listsw.mlist); }

void dir_spc(const Keyword *, const char *, size_t) {
  int32_t n = 1;
  // Without an operand one blank line is written; a bad expression writes none, and neither does a
  // zero or negative count.
  if (!lex_at_end() && !abs_expression(n)) return;
  for (int32_t i = 0; i < n && my().lst; i++) {
    page_check();
    out_line("\n");
  }
}

void dir_page(const Keyword *, const char *, size_t) {
  // A page already full is left alone, so two of these in a row give no empty page.
  if (!my().lst || !my().paging || my().pagelines >= my().plen) return;
  if (asmrun().opts.ff) {
    // Only marks the page full; the form feed comes from the next page_check.
    my().pagelines = my().plen;
    return;
  }
  while (my().pagelines < my().plen) out_line("\n");
}

void dir_plen(const Keyword *, const char *, size_t) {
  int32_t n;
  if (abs_expression(n)) my().plen = n;
}

void dir_title(const Keyword *, const char *, size_t) {
  Token t;
  if (!string_operand(t)) return;
  // Set in every pass, because list_pass_start resets paging, while the title itself is recorded
  // only once.
  my().paging = true;
  if (asmrun().pass.pass == 0) my().titles.push_back({asmrun().pass.gline, std::string(t.s, t.len)});
}

void dir_subttl(const Keyword *, const char *, size_t) {
  Token t;
  if (!string_operand(t)) return;
  // Unlike a title, a subtitle does not turn paging on.
  if (asmrun().pass.pass == 0) my().subtitles.push_back({asmrun().pass.gline, std::string(t.s, t.len)});
}
