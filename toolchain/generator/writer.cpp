// The assembly text writer: the output buffer, the expansion of the compact
// format notation, sections and the run-time routine list.
#include <cstring>
#include <vector>

#include "gen.h"


static void putlines(const char *text, size_t n, void *);

// This module's part of the run's state.
struct WriterPart {
  // Run-time routines, oldest first; each kept as its own copy, cut at the
  // first ";" or "?".
  std::vector<std::string> routines;
  // With full debug information the text passes line by line through the
  // filter that drops the line records of statements without code. The
  // line-only form keeps every record: its function line may stand right
  // before the first statement's.
  CodelessLineFilter codeless{putlines, nullptr};
  std::string pendingline;
  char labelbuf[16];         // labtext's text, until the next call
};
WriterPart *make_part(WriterPart *) { return new WriterPart(); }
void drop_part(WriterPart *p) { delete p; }

namespace {
inline WriterPart &my() { return *genrun().writerpart; }
}  // namespace

void setoutput(FILE *fp) {
  genrun().outstate.fp = fp;
  genrun().outstate.fill = 0;
  // The writer's own buffer is the only one: a failing write shows at once.
  if (fp) setvbuf(fp, nullptr, _IONBF, 0);
}

static void flushout(void) {
  if (genrun().outstate.fill == 0) return;
  size_t n = genrun().outstate.fp ? fwrite(genrun().outstate.buf, 1, genrun().outstate.fill, genrun().outstate.fp) : 0;
  if (n != genrun().outstate.fill) panic("can't write!");
  genrun().outstate.fill = 0;
}

static void putbyte(uint8_t c) {
  if (genrun().outstate.fill >= OUTBUF) flushout();
  genrun().outstate.buf[genrun().outstate.fill++] = c;
}

static void putlines(const char *text, size_t n, void *) {
  for (size_t i = 0; i < n; i++) putbyte((uint8_t)text[i]);
}


void putch(int c) {
  if (c < 0) {
    flushout();
    return;
  }
  if (!debugon() || lineonly()) {
    putbyte((uint8_t)c);
    return;
  }
  my().pendingline += (char)c;
  if (c != '\n') return;
  my().codeless.line(my().pendingline.data(), my().pendingline.size());
  my().pendingline.clear();
}

void endlines(void) {
  if (!my().pendingline.empty()) my().codeless.line(my().pendingline.data(), my().pendingline.size());
  my().pendingline.clear();
  my().codeless.flush();
}

void putbytes(const char *text, size_t n) {
  for (size_t i = 0; i < n; i++) putch((unsigned char)text[i]);
}

// A name or text inside a quoted directive string. A Linux file name may
// hold any byte but zero: the quotes, the backslash and the control bytes
// (a newline would end the statement and begin another) go as \xHH, which
// the assembler reads back to the byte.
std::string quotedtext(const std::string &text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\') {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += (char)c;
    }
  }
  return out;
}

void putquoted(const std::string &text) {
  std::string q = quotedtext(text);
  putbytes(q.data(), q.size());
}

static void puttext(const char *text) {
  while (*text) putch((unsigned char)*text++);
}

const char *labtext(unsigned number) {
  char *buf = my().labelbuf;
  int k = 0;
  buf[k++] = '>';
  // All of the number: a big file hands out more than 16 bits' worth of
  // labels, and cut to 16 bits they would come back as labels defined twice.
  for (unsigned n = number; n; n >>= 3) buf[k++] = (char)('0' + (n & 7));
  buf[k] = 0;
  return buf;
}

// Mnemonics of the control bytes 8 to 31; an empty one writes only the tab.
static const char *const mnemonics[24] = {
    "",    "",    "ext", "mr",   "",    "clr", "cmp", "add", "sub", "adc", "sbc",  "sraw",
    "srw", "slw", "mull", "divw", "and", "",    "or",  "xor", "inc", "dec", "neg", "not",
};

struct ArgCursor {
  const EmitArg *args;
  size_t n;
  size_t next;
  // A format asking for more than it was given gets 0 or an empty text.
  const EmitArg &take() {
    static constexpr EmitArg none(0);
    return next < n ? args[next++] : none;
  }
};

static int expand(const char *p, ArgCursor &ac);

// The quoted debug directives: their directive and whether the line end
// closes the quote.
static const char *directive(int code) {
  switch (code) {
    case 'E': return " .dentry ";
    case 'F': return " .dendfn ";
    case 'G': return " .dfile ";
    case 'I': return " .dline ";
    case 'J': return " .dstart ";
    case 'Q': return " .dquit ";
    case 'T': return " .dtable ";
    case 'S': return " .dstring ";
    case 'O': return " .dopt ";
  }
  return nullptr;
}

// One % code; returns 0 when an expanded text stopped at a backquote.
static int percent(int c, ArgCursor &ac) {
  switch (c) {
    case '%': putch('%'); return 1;
    case 'p': {
      const EmitArg &a = ac.take();
      return expand(a.s ? a.s : "", ac);
    }
    case 'l': puttext(numtext(ac.take().v, -10)); return 1;
    case 'i': puttext(shorttext(ac.take().v, -10)); return 1;
    case 'u': puttext(shorttext(ac.take().v, 10)); return 1;
    case 'o': puttext(shorttext(ac.take().v, 8)); return 1;
    case 'n':
      putch('L');
      puttext(labtext((unsigned)ac.take().v) + 1);
      return 1;
    case '~': putch('~'); return 1;
  }
  if (const char *d = directive(c)) {
    expand(d, ac);
    putch('"');
    if (c != 'O') genrun().fmtstate.quote = true;
    if (c == 'S') {
      putch('~');
      const EmitArg &a = ac.take();
      return expand(a.s ? a.s : "", ac);
    }
    return 1;
  }
  return -1;
}

static int expand(const char *p, ArgCursor &ac) {
  for (; *p; p++) {
    int c = (unsigned char)*p;
    if (genrun().fmtstate.verbatim) {
      if (c == 6) genrun().fmtstate.verbatim = false;
      else putch(c);
      continue;
    }
    if (genrun().fmtstate.reg) {
      genrun().fmtstate.reg = false;
      putch('r');
      int n = c >= 1 && c <= 18 ? genrun().fmtstate.regnum[c] : c;
      puttext(numtext(n, 10));
      continue;
    }
    if (genrun().fmtstate.carry) {
      genrun().fmtstate.carry = false;
      int r = percent(c, ac);
      if (r == 0) return 0;
      if (r > 0) continue;
      putch('%');   // not a code: the character goes on as an ordinary one
    }
    if (genrun().fmtstate.prefix) {
      if (c == '\'') continue;
      genrun().fmtstate.prefix = false;
      if (c == '@' || c == '^' || c == '!') continue;
    }
    switch (c) {
      case ' ':
        putch(genrun().fmtstate.comment || genrun().fmtstate.oneline ? ' ' : '\t');
        break;
      case ';':
        if (genrun().fmtstate.quote) putch('"');
        genrun().fmtstate.quote = false;
        genrun().fmtstate.comment = false;
        putch(genrun().fmtstate.oneline ? ';' : '\n');
        break;
      case '/':
        putch(';');
        genrun().fmtstate.comment = true;
        break;
      case '<':
        putch('_');
        genrun().fmtstate.prefix = true;
        break;
      case '>': putch('L'); break;
      case '~': putch('_'); break;
      case '{': putch('$'); break;
      case '}': putch('/'); break;
      case '$': putch('*'); break;
      case '`': return 0;
      case '%': genrun().fmtstate.carry = true; break;
      case 1: break;
      case 5: genrun().fmtstate.reg = true; break;
      case 6: genrun().fmtstate.verbatim = true; break;
      case 7:
        if (!expand(" bl ", ac)) return 0;
        break;
      default:
        if (c >= 8 && c <= 31) {
          expand(" ", ac);
          puttext(mnemonics[c - 8]);
        } else {
          putch(c);
        }
    }
  }
  return 1;
}

int emitv(const char *format, const EmitArg *args, size_t n) {
  ArgCursor ac{args, n, 0};
  return expand(format ? format : "", ac);
}

// ---------------------------------------------------------------------------
// Sections

static const char *attrtext(int cls) {
  switch (cls) {
    case SC_DATA: return " .data";
    case SC_CONST: return " .text";
    case SC_TEXT: return " .text";
    case SC_BSS: return " .bss";
    case SC_SDATA: return " .data,-long";
    case SC_SCONST: return " .text,-long";
    case SC_VTEXT: return " .text";
    case SC_SBSS: return " .bss,-long";
    case SC_DEBUG: return " .data";
  }
  return "";
}

static SectionNode *newsect(const char *name, int cls, int flags) {
  SectionNode *s = (SectionNode *)newblock(sizeof(SectionNode), genrun().sectstate.list);
  s->flags = (uint8_t)flags;
  s->cls = (uint8_t)cls;
  size_t n = strnlen(name, SECTNAME);
  memcpy(s->name, name, n);
  s->name[n] = 0;
  genrun().sectstate.list = s;
  return s;
}

static SectionSlot *findslot(int cls) {
  for (SectionSlot &s : genrun().sectstate.slots)
    if (s.key == cls && s.node) return &s;
  return nullptr;
}

void initsects(void) {
  SectionNode *data = newsect("data", SC_DATA, SN_DECLARED | SN_DEFAULT);
  SectionNode *text = newsect("text", SC_TEXT, SN_DECLARED | SN_DEFAULT);
  SectionNode *bss = newsect("bss", SC_BSS, SN_DECLARED | SN_DEFAULT);
  SectionNode *debug = newsect("debug", SC_DEBUG, SN_DECLARED | SN_DEFAULT);
  SectionNode *cnst = newsect("const", SC_CONST, SN_DEFAULT);
  SectionNode *sdata = newsect("sdata", SC_SDATA, SN_DEFAULT);
  SectionNode *sbss = newsect("sbss", SC_SBSS, SN_DEFAULT);
  SectionNode *vtext = newsect("vtext", SC_VTEXT, SN_DEFAULT);
  SectionNode *sconst = newsect("sconst", SC_SCONST, SN_DEFAULT);
  const SectionSlot slots[10] = {
      {SC_DATA, SC_DATA, data},
      {SC_TEXT, SC_TEXT, text},
      {SC_CONST, SC_CONST, cnst},
      {SC_BSS, genrun().genopts.bss ? (uint8_t)SC_DATA : (uint8_t)SC_BSS, genrun().genopts.bss ? data : bss},
      {SC_DEBUG, SC_DEBUG, debug},
      {SC_SDATA, SC_SDATA, sdata},
      {SC_SBSS, SC_SBSS, sbss},
      {SC_VTEXT, SC_VTEXT, vtext},
      {SC_SCONST, SC_SCONST, sconst},
      {0, 0, nullptr},
  };
  memcpy(genrun().sectstate.slots, slots, sizeof slots);
  genrun().sectstate.current = SC_TEXT;
  genrun().sectstate.used = 0;
}

static void sectline(SectionNode *s) {
  if ((s->flags & SN_DECLARED) && genrun().sectstate.current >= 0) {
    emit(" switch .%p;", s->name);
  } else {
    s->flags |= SN_DECLARED;
    emit(".%p: section%p%p;", s->name, attrtext(s->cls), genrun().sectstate.current < 0 ? ",new" : "");
  }
  if (s->cls == SC_DATA || s->cls == SC_CONST || s->cls == SC_BSS) genrun().sectstate.used |= s->cls;
}

void selsect(int cls) {
  SectionSlot *slot = findslot(cls);
  if (!slot || genrun().sectstate.current == slot->value) return;
  if (!genrun().genopts.no && (genrun().sectstate.current == SC_DEBUG || genrun().sectstate.current == -2)) emit("XL:;");
  sectline(slot->node);
  genrun().sectstate.current = slot->value;
  if (!genrun().genopts.no && genrun().sectstate.current == SC_DEBUG) emit("XL:;");
}


void namedsect(unsigned flags, const char *name) {
  int cls;
  if (flags & SF_CODE) cls = flags & SF_VLE ? SC_VTEXT : SC_TEXT;
  else if (flags & SF_CONST) cls = genrun().genopts.cm & 2 ? SC_CONST : SC_SCONST;
  else if (flags & SF_FAR) cls = flags & SF_VOL ? SC_BSS : SC_DATA;
  else if (flags & SF_VOL) cls = SC_SBSS;
  else cls = SC_SDATA;
  SectionSlot *slot = findslot(cls);
  if (!slot) return;
  if (genrun().sectstate.current == slot->value) genrun().sectstate.current = 0;
  SectionNode *node = nullptr;
  if (name && *name) {
    if (strlen(name) > SECTNAME) error("section name too long: ", name);
    char cut[SECTNAME + 1];
    size_t n = strnlen(name, SECTNAME);
    memcpy(cut, name, n);
    cut[n] = 0;
    for (SectionNode *s = genrun().sectstate.list; s && !node; s = s->link)
      if (strcmp(s->name, cut) == 0) node = s;
    if (!node) node = newsect(cut, cls, 0);
    else if (node->cls != cls) error("section type conflict: ", name);
  } else {
    for (SectionNode *s = genrun().sectstate.list; s && !node; s = s->link)
      if ((s->flags & SN_DEFAULT) && s->cls == cls) node = s;
  }
  if (node) slot->node = node;
}

// ---------------------------------------------------------------------------
// Run-time routines and the end of the text

static std::string routinename(const char *name) {
  size_t n = strcspn(name, ";?");
  return std::string(name, n);
}

void rtref(const char *name) {
  if (name) {
    std::string cut = routinename(name);
    for (const std::string &r : my().routines)
      if (r == cut) return;
    my().routines.push_back(cut);
    return;
  }
  for (size_t i = my().routines.size(); i-- > 0;) emit(" xref c~%p;", my().routines[i]);
}

void putend(void) {
  if (!genrun().genopts.no && genrun().sectstate.current == SC_DEBUG) emit("XL:;");
  emit(" end;");
}

void resetwriter(void) {
  genrun().fmtstate = FmtState{};
  while (genrun().sectstate.list) genrun().sectstate.list = freeblock(genrun().sectstate.list, genrun().sectstate.list->link);
  genrun().sectstate = SectState{};
  my().routines.clear();
  genrun().outstate.fill = 0;
}
