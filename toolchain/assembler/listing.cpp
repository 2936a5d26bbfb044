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

ListSwitches listsw = {true, true, false, false};

namespace {

enum { MAX_BYTES = 40, SHOWN_BYTES = 4, DEFAULT_PLEN = 66 };

FILE *lst;
int lsterr;        // the first failed write of the listing, or 0
bool lstrefused;   // the listing of this file could not be created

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
} st;

struct Title {
  long gline;
  std::string text;
};
std::vector<Title> titles, subtitles;   // of the source file, recorded in the first pass

bool paging;
int plen = DEFAULT_PLEN;
int pagelines;
int page;

std::unordered_map<const Symbol *, std::vector<long>> xrefs;

void out(const char *text, size_t len) {
  if (lst && !lsterr && len && fwrite(text, 1, len, lst) != len) lsterr = errno ? errno : EIO;
}
void out(const std::string &s) { out(s.data(), s.size()); }

// One line into the listing, counted on the page.
void out_line(const std::string &s) {
  out(s);
  pagelines++;
}

const Title *choose(const std::vector<Title> &list) {
  const Title *t = nullptr;
  for (const Title &x : list)
    if (x.gline <= asmrun.pass.gline + plen - 6) t = &x;
  return t;
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char small[256];
  va_list ap2;
  va_copy(ap2, ap);
  int n = vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  std::string s;
  if (n < (int)sizeof small) {
    s.assign(small, n < 0 ? 0 : (size_t)n);
  } else {
    s.resize((size_t)n + 1);
    vsnprintf(&s[0], s.size(), fmt, ap2);
    s.resize((size_t)n);
  }
  va_end(ap2);
  return s;
}

void page_check() {
  if (!lst || !paging || plen < 10 || pagelines < plen) return;
  if (page > 0) out(asmrun.opts.ff ? "\f" : "\n\n");
  page++;
  const char *src = asmrun.pass.srcname;
  int srclen = (int)strlen(src);
  const Title *t = choose(titles);
  if (t) {
    int w = std::max(0, 50 - srclen);
    out(format("%s %-*.*s %s page %d\n", datetext(), w, w, t->text.c_str(), src, page));
  } else if (asmrun.opts.ft) {
    int w = std::max(11, 70 - srclen);
    out(format("%-*.*s %s page %d\n", w, w, datetext(), src, page));
  } else {
    pagelines = 3;
    return;
  }
  pagelines = 6;
  if (const Title *s = choose(subtitles)) {
    out(s->text + "\n");
    pagelines++;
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
  titles.clear();
  subtitles.clear();
  lsterr = 0;
  lstrefused = false;
}

void list_pass_start() {
  listsw = {true, true, false, false};
  paging = asmrun.opts.ft != 0;
  plen = DEFAULT_PLEN;
  pagelines = plen;
  page = 0;
  st = LineState{};
  if (asmrun.opts.c) xrefs.clear();
  if (lst) {
    abandonoutput(lst);
    lst = nullptr;
  }
  if (!asmrun.pass.listpass || lstrefused) return;
  lst = openoutput(asmrun.pass.lstname.c_str(), "w", 1);   // Ctrl-C leaves no partial listing
  if (!lst) {
    // A listing asked for and not made fails the file: no object either.
    std::string msg = "can't create " + asmrun.pass.lstname + "\n";
    file_error(asmrun.pass.srcname, msg.c_str());
    lstrefused = true;
    asmrun.pass.errors++;
  }
}

bool listing_open() { return lst != nullptr; }

void list_pass_end() {
  // An error noted after the last statement ("unclosed if").
  if (lst && st.haserr) error_line(st.err);
  st.haserr = false;
}

void list_statement_start(bool active) {
  if (!lst) return;
  st.addr = here();
  st.showaddr = st.showvalue = false;
  st.nbytes = 0;
  st.fromexp = input_from_expansion();
  st.active = active;
  st.k = nullptr;
  st.hastext = false;
  st.haserr = false;
}

void list_keyword(const Keyword *k) { st.k = k; }
void list_show_address() { st.showaddr = true; }
void list_show_new_address() {
  st.addr = here();
  st.showaddr = true;
}
void list_show_value(uint32_t v) {
  st.showvalue = true;
  st.value = v;
}
void list_text(const std::string &text) {
  st.text = text;
  st.hastext = true;
}
void list_byte(uint8_t b) {
  if (lst && st.nbytes < MAX_BYTES) st.bytes[st.nbytes++] = b;
}
void list_error(const std::string &msg) {
  if (!lst) return;
  st.err = msg;
  st.haserr = true;
}

static bool listed() {
  if (!listsw.on || asmrun.pass.listsuppress) return false;
  const Keyword *k = st.k;
  if (k && (k->flags & KW_LISTCTL)) return false;
  if (((k && (k->flags & KW_COND)) || !st.active) && !listsw.clist) return false;
  if (k && (k->flags & KW_DEBUG) && !listsw.dlist) return false;
  if (st.fromexp && !listsw.mlist) return false;
  if (k && k->namelen == 7 && strncasecmp(k->name, ".source", 7) == 0) return false;
  return true;
}

void list_line(const char *line, size_t len) {
  if (!lst) return;
  long number = asmrun.opts.c ? asmrun.pass.gline : current_line();
  std::string text = st.hastext ? st.text : std::string(line, len);
  if (listed()) {
    page_check();
    std::string s = format("%4ld  ", number);
    if (st.showvalue) {
      s += "     ";
      for (int i = 3; i >= 0; i--) s += format("%02x", (unsigned)(st.value >> (8 * i)) & 0xFF);
    } else {
      if (st.nbytes > 0 || st.showaddr) s += format("%0*lx ", 4, (unsigned long)(uint32_t)st.addr);
      else s += "     ";
      for (int i = 0; i < SHOWN_BYTES; i++) s += i < st.nbytes ? format("%02x", st.bytes[i]) : std::string("  ");
    }
    s += asmrun.opts.t ? "      " : "  ";
    s += text;
    s += '\n';
    out_line(s);
  } else if (st.haserr && st.fromexp) {
    page_check();
    out_line(format("%4ld  --- (expanded) --- ", number) + text + "\n");
  } else {
    st.haserr = false;
  }
  if (st.haserr) error_line(st.err);
  st.haserr = false;
}

// ------------------------------------------------------- cross reference

void add_reference(Symbol *s) {
  if (!asmrun.opts.c) return;
  std::vector<long> &v = xrefs[s];
  if (v.empty() || v.back() != asmrun.pass.gline) v.push_back(asmrun.pass.gline);
}

static void list_symbols() {
  std::vector<const Symbol *> syms;
  size_t width = 0;
  for (const Symbol *s = symhead; s; s = s->next) {
    syms.push_back(s);
    width = std::max(width, s->namelen);
  }
  width += 2;
  std::stable_sort(syms.begin(), syms.end(), [](const Symbol *a, const Symbol *b) {
    int c = memcmp(a->name, b->name, std::min(a->namelen, b->namelen));
    return c != 0 ? c < 0 : a->namelen < b->namelen;
  });
  out("\nSymbol table:\n\n");
  pagelines += 3;
  int w = (int)width;
  for (const Symbol *s : syms) {
    if (s->kind & (SK_REGISTER | SK_DEBUG | SK_LOCAL)) continue;
    std::string line = format("%-*.*s ", w, (int)s->namelen, s->name);
    if (s->kind & SK_TEXT) {
      std::string q = "\"" + std::string(s->text, s->textlen) + "\"";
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
    if (multiple || !defined) line += format("\n%*s", w + 6, "***");
    else line += format("\n%*ld", w + 6, s->defgline);
    auto it = xrefs.find(s);
    if (it != xrefs.end()) {
      int n = 0;
      for (long ref : it->second) {
        if (n > 0 && n % 10 == 0) line += "\n" + std::string(width, ' ');
        line += format("%6ld", ref);
        n++;
      }
    }
    line += '\n';
    out(line);
    pagelines += (int)std::count(line.begin(), line.end(), '\n');
  }
}

void list_finish() {
  if (!lst) return;
  if (asmrun.opts.c) list_symbols();
  if (paging) {
    if (asmrun.opts.ff) out("\f");
    else
      while (pagelines < plen) out_line("\n");
  }
  int err = lsterr;
  if (err) abandonoutput(lst);
  else err = finishoutput(lst);
  lst = nullptr;
  if (err) {
    // A listing cut short fails the file: it never takes its name, and the
    // object goes too.
    file_error(asmrun.pass.srcname, ("can't write " + asmrun.pass.lstname + ": " + strerror(err) + "\n").c_str());
    if (asmrun.pass.errors == 0) dropoutput(asmrun.pass.objname.c_str());
    asmrun.pass.errors++;
  }
  intrfile(1, nullptr);
  intrfile(0, nullptr);   // the object file, kept named until now
}

// ------------------------------------------------------------ directives

void dir_list(const Keyword *k, const char *, size_t) { listsw.on = (k->flags & 0xFF) == 0; }

void dir_clist(const Keyword *, const char *, size_t) { on_off_operand(listsw.clist); }
void dir_dlist(const Keyword *, const char *, size_t) { on_off_operand(listsw.dlist); }
void dir_mlist(const Keyword *, const char *, size_t) { on_off_operand(listsw.mlist); }

void dir_spc(const Keyword *, const char *, size_t) {
  int32_t n = 1;
  if (!lex_at_end() && !abs_expression(n)) return;
  for (int32_t i = 0; i < n && lst; i++) {
    page_check();
    out_line("\n");
  }
}

void dir_page(const Keyword *, const char *, size_t) {
  if (!lst || !paging || pagelines >= plen) return;
  if (asmrun.opts.ff) {
    pagelines = plen;
    return;
  }
  while (pagelines < plen) out_line("\n");
}

void dir_plen(const Keyword *, const char *, size_t) {
  int32_t n;
  if (abs_expression(n)) plen = n;
}

void dir_title(const Keyword *, const char *, size_t) {
  Token t;
  if (!string_operand(t)) return;
  paging = true;
  if (asmrun.pass.pass == 0) titles.push_back({asmrun.pass.gline, std::string(t.s, t.len)});
}

void dir_subttl(const Keyword *, const char *, size_t) {
  Token t;
  if (!string_operand(t)) return;
  if (asmrun.pass.pass == 0) subtitles.push_back({asmrun.pass.gline, std::string(t.s, t.len)});
}
