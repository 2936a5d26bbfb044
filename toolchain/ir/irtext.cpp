// Text form of intermediate files, one line per header or record, as
// irdump prints it and irbuild reads it; the format is described at the top
// of irdump.cpp.
#include "irtext.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Converts headers and records to text lines and back, with the rows of irrecorddefs steering both
// directions. Printing walks a row's fields and appends key=value pairs, with separate helpers for
// names, types and nested trees. Parsing puts a Line cursor over the text, picks header, raw hex
// or record by the first word, and appends bytes to out as each piece is accepted. Because output
// starts before the whole line has been checked, irparseline cuts the buffer back when a line
// fails. Optional fields must be skipped under the same conditions in irrecordline and
// Line::record, or printed text would no longer parse.
const char *const typenames[16] = {nullptr, "char", "uchar", "short", "bf16", "ushort", "int", "bf32",
                                   "uint", "float", "double", "ptr", "other", "bf8", "struct", nullptr};

// Chooses the keys whose unsigned numbers print in hex, as in space=0x0003. The parser needs no
// such list, because Line::number takes either base.
bool hexkey(const char *key) {
  return !strcmp(key, "space") || !strcmp(key, "flags") || !strcmp(key, "int") || !strcmp(key, "float");
}

// The attribute has the compiler check arguments against the format. It sits on a separate
// declaration because GCC doesn't accept it in this position on a definition.
void appendf(std::string &s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string &s, const char *fmt, ...) {
  // Names and texts can be far longer than this buffer, so they go through quoted instead.
  char buf[160];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // Every format here is short; longer output would be a fault of this file.
  if (n < 0 || (size_t)n >= sizeof buf) abort();
  s += buf;
}

// Line::string reverses this. Bytes outside printable ASCII become \x and exactly two digits, so a
// newline prints as \x0a and the result stays on one line. The fixed width keeps a following
// letter apart: byte 1 and then an a give \x01a.
void quoted(std::string &s, const char *p, size_t n) {
  s += '"';
  for (size_t i = 0; i < n; i++) {
    unsigned char c = (unsigned char)p[i];
    if (c == '"' || c == '\\') {
      s += '\\';
      s += (char)c;
    } else if (c >= 0x20 && c < 0x7F) {
      s += (char)c;
    } else {
      appendf(s, "\\x%02x", c);
    }
  }
  s += '"';
}

// Writes operator, type and operands in parentheses, recursing into each operand that is present.
// A deref over a zero int leaf gives (deref int (leaf int #0 0 0 0)).
void treetext(std::string &s, const IrTree &t) {
  s += '(';
  s += iropname(t.op);
  s += ' ';
  s += irtypetext(t.type);
  if (t.op == IROP_LEAF) {
    s += ' ';
    s += irnamefield(t.name);
    appendf(s, " %d %u %u)", (int32_t)t.value, t.kind, t.memory);
    return;
  }
  if (t.first) {
    s += ' ';
    treetext(s, *t.first);
  }
  // The text belongs between the first and second operands, which is where Line::tree looks for
  // it.
  if (t.op == IROP_ASM || t.op == IROP_ASMARGS) {
    s += ' ';
    // textlen includes a closing zero byte that is not printed: 5 gives four characters. The test
    // for 0 keeps the unsigned subtraction from wrapping.
    quoted(s, t.text, t.textlen ? t.textlen - 1u : 0);
  }
  if (t.second) {
    s += ' ';
    treetext(s, *t.second);
  }
  if (t.third) {
    s += ' ';
    treetext(s, *t.third);
  }
  s += ')';
}

}  // namespace

std::string irnamefield(const IrName &n) {
  std::string s;
  appendf(s, "#%u", n.number);
  // A length of 0 prints just the number, as in #5, while a present but empty name prints as
  // #5:00"". Line::name keeps the two apart.
  if (n.length) {
    appendf(s, ":%02x", n.flags);
    quoted(s, n.chars, irnamesize(n));
  }
  return s;
}

std::string irtypetext(const IrType &t) {
  // The mask keeps the index inside the 16 entries. Codes without a name print as a question mark,
  // which Line::type refuses.
  std::string s = typenames[t.code & 15] ? typenames[t.code & 15] : "?";
  // The space comes before any parentheses, the order Line::type expects: a ptr with space 1 and
  // ptrspace 2 prints as ptr@0001(0002).
  if (t.hasspace) appendf(s, "@%04x", t.space);
  if (t.code == IRT_PTR) appendf(s, "(%04x)", t.ptrspace);
  if (iristypebitfield(t.code)) appendf(s, "(%u,%u)", t.bitoffset, t.bitwidth);
  if (t.code == IRT_STRUCT) appendf(s, "(%u)", t.size);
  return s;
}

std::string irtreetext(const IrTree &t) {
  std::string s;
  treetext(s, t);
  return s;
}

std::string irheaderline(const IrHeader &h) {
  std::string s;
  appendf(s, "IrHeader kind=0x%02x target=0x%02x flags=0x%02x version=0x%02x tag=0x%02x texts=", h.kind,
          h.target, h.flags, h.version, h.tag);
  for (size_t i = 0; i < h.texts.size(); i++) {
    if (i) s += ',';
    quoted(s, h.texts[i].data(), h.texts[i].size());
  }
  return s;
}

std::string irrecordline(const IrRecord &r) {
  const IrRecordDef *def = irrecorddef(r.code);
  std::string s = def->name;
  if (def->variant) s += std::string(irisjumpif(r.code) ? " rel=" : " size=") + def->variant;
  int nn = 0, nt = 0;
  uint32_t last = 0;
  for (const IrFieldDef *f = def->fields; f->kind != IRFLD_END; f++) {
    if (f->kind == IRFLD_LABELFLAG && last == 0) continue;
    if (f->kind == IRFLD_LOOPTREE && last != 1) continue;
    s += ' ';
    s += f->key;
    s += '=';
    switch (f->kind) {
      case IRFLD_BYTE:
      case IRFLD_WORD:
      case IRFLD_LONG:
      case IRFLD_LABELFLAG:
        last = r.num[nn++];
        if (hexkey(f->key)) appendf(s, f->kind == IRFLD_WORD ? "0x%04x" : "0x%08x", last);
        else appendf(s, "%u", last);
        break;
      case IRFLD_SLONG:
        last = r.num[nn++];
        appendf(s, "%d", (int32_t)last);
        break;
      case IRFLD_NAME: s += irnamefield(r.name); break;
      case IRFLD_TYPE: s += irtypetext(r.type); break;
      case IRFLD_TREE:
      case IRFLD_LOOPTREE: treetext(s, *r.tree[nt++]); break;
      case IRFLD_DOUBLE: {
        double d;
        memcpy(&d, &r.fbits, sizeof d);
        // The decimal is for people and the bit pattern keeps the exact value. 1.5 prints as
        // 1.5/0x3ff8000000000000, and the parser prefers the bits.
        appendf(s, "%.17g/0x%016llx", d, (unsigned long long)r.fbits);
        break;
      }
      case IRFLD_TEXT8:
      case IRFLD_TEXT16:
        // The count is of bytes before escaping, so a single newline prints as 1:"\x0a".
        appendf(s, "%zu:", r.textlen);
        quoted(s, r.text, r.textlen);
        break;
      case IRFLD_LABELS:
        for (size_t i = 0; i < r.labels.size(); i++) appendf(s, i ? ",%u" : "%u", r.labels[i]);
        break;
      case IRFLD_CASES:
        for (size_t i = 0; i < r.cases.size(); i++)
          appendf(s, i ? ",%d:%u" : "%d:%u", r.cases[i].value, r.cases[i].label);
        break;
      case IRFLD_END: break;
    }
  }
  return s;
}

// ---------------------------------------------------------------------------
// Reading the text back.

namespace {

// A cursor over one zero-terminated line. Methods move p past what they accept and return false
// after fail, and callers must then stop at once.
struct Line {
  const char *p;
  IrOut &out;
  std::string &err;

  bool fail(const std::string &msg) {
    // Only the first message is kept, so the innermost cause survives. It quotes the text at p,
    // which is why several methods move p back before failing.
    if (err.empty()) err = msg + (*p ? std::string(" at \"") + std::string(p).substr(0, 24) + "\"" : " at end of line");
    return false;
  }
  void skip() {
    while (*p == ' ' || *p == '\t') p++;
  }
  bool lit(char c) {
    if (*p != c) return fail(std::string("expected '") + c + "'");
    p++;
    return true;
  }
  std::string word() {
    const char *b = p;
    while (isalnum((unsigned char)*p) || *p == '_') p++;
    return std::string(b, p - b);
  }
  // A number within [lo, hi]; decimal, or hex after 0x.
  bool number(int64_t lo, int64_t hi, int64_t &v) {
    const char *b = p;
    bool neg = *p == '-';
    if (neg) p++;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    }
    if (!isxdigit((unsigned char)*p) || (base == 10 && !isdigit((unsigned char)*p))) {
      p = b;
      return fail("expected a number");
    }
    uint64_t u = 0;
    while (base == 16 ? isxdigit((unsigned char)*p) : isdigit((unsigned char)*p)) {
      int d = isdigit((unsigned char)*p) ? *p - '0' : (tolower((unsigned char)*p) - 'a' + 10);
      u = u * base + d;
      // Checking after each digit keeps u within 36 bits, so the next multiplication by 16 can't
      // overflow 64 bits however long the digits run.
      if (u > 0xFFFFFFFFFull) {
        p = b;
        return fail("number out of range");
      }
      p++;
    }
    v = neg ? -(int64_t)u : (int64_t)u;
    if (v < lo || v > hi) {
      p = b;
      return fail("number out of range");
    }
    return true;
  }
  bool hexdigits(int n, uint32_t &v) {
    v = 0;
    for (int i = 0; i < n; i++, p++) {
      if (!isxdigit((unsigned char)*p)) return fail("expected hex digits");
      v = v * 16 + (isdigit((unsigned char)*p) ? *p - '0' : tolower((unsigned char)*p) - 'a' + 10);
    }
    return true;
  }
  bool string(std::string &s) {
    s.clear();
    if (!lit('"')) return false;
    while (*p != '"') {
      if (!*p) return fail("unterminated text");
      if (*p != '\\') {
        s += *p++;
        continue;
      }
      p++;
      if (*p == '"' || *p == '\\') {
        s += *p++;
      } else if (*p == 'x') {
        p++;
        uint32_t v;
        if (!hexdigits(2, v)) return false;
        s += (char)v;
      } else {
        return fail("bad escape");
      }
    }
    p++;
    return true;
  }
  // N:"..." with an optional byte count that must agree.
  bool counted(std::string &s, size_t max) {
    // -1 means that no count was written, in which case only the maximum applies.
    int64_t n = -1;
    if (*p != '"') {
      if (!number(0, (int64_t)max, n) || !lit(':')) return false;
    }
    if (!string(s)) return false;
    if (s.size() > max) return fail("text longer than " + std::to_string(max) + " bytes");
    if (n >= 0 && (size_t)n != s.size())
      return fail("byte count " + std::to_string(n) + " but " + std::to_string(s.size()) + " bytes");
    return true;
  }
  bool key(const char *k) {
    skip();
    const char *b = p;
    std::string w = word();
    // Keys must come in table order with no space before the equals sign.
    if (w != k || *p != '=') {
      p = b;
      return fail(std::string("expected ") + k + "=");
    }
    p++;
    return true;
  }
  bool name() {
    int64_t num;
    if (!lit('#') || !number(0, 0xFFFF, num)) return false;
    if (*p != ':') {
      irputname(out, nullptr, 0, (uint16_t)num, 0);
      return true;
    }
    p++;
    uint32_t flags;
    std::string chars;
    if (!hexdigits(2, flags) || !string(chars)) return false;
    // The limit depends on the symbol bit. irputname reports an excess length in out.err, which
    // irparseline doesn't read, so the check is made here.
    size_t most = (flags & IRN_SYMBOL) ? IR_SYMBOLNAME : IR_LONGNAME;
    if (chars.size() > most) return fail("name longer than " + std::to_string(most) + " characters");
    irputname(out, chars.data(), chars.size(), (uint16_t)num, (uint8_t)flags);
    return true;
  }
  bool type() {
    const char *b = p;
    std::string w = word();
    IrType t;
    // Entries 0 and 15 are null and must not be compared. Code 0 in a fresh IrType then means that
    // nothing matched.
    for (int i = 1; i < 15; i++)
      if (w == typenames[i]) t.code = (uint8_t)i;
    if (!t.code) {
      p = b;
      return fail("expected a type");
    }
    uint32_t v;
    if (*p == '@') {
      p++;
      if (!hexdigits(4, v)) return false;
      t.hasspace = true;
      t.space = (uint16_t)v;
    }
    int64_t n;
    if (t.code == IRT_PTR) {
      if (!lit('(') || !hexdigits(4, v) || !lit(')')) return false;
      t.ptrspace = (uint16_t)v;
    } else if (iristypebitfield(t.code)) {
      if (!lit('(') || !number(0, 255, n)) return false;
      t.bitoffset = (uint8_t)n;
      if (!lit(',') || !number(0, 255, n) || !lit(')')) return false;
      t.bitwidth = (uint8_t)n;
    } else if (t.code == IRT_STRUCT) {
      if (!lit('(') || !number(0, 0xFFFFFFFF, n) || !lit(')')) return false;
      t.size = (uint32_t)n;
    }
    irputtype(out, t);
    return true;
  }
  bool tree(int depth) {
    // The root has depth 0, and the limit bounds the recursion.
    if (depth > IR_MAXDEPTH) return fail("tree nested too deeply");
    if (!lit('(')) return false;
    const char *b = p;
    std::string w = word();
    int op = -1;
    for (int i = 0; i < 256; i++)
      if (iropname((uint8_t)i) && w == iropname((uint8_t)i)) op = i;
    if (op < 0) {
      p = b;
      return fail("unknown operator");
    }
    irputbyte(out, (uint8_t)op);
    skip();
    if (!type()) return false;
    if (op == IROP_LEAF) {
      int64_t v;
      skip();
      if (!name()) return false;
      skip();
      if (!number(INT32_MIN, UINT32_MAX, v)) return false;
      irputlong(out, (uint32_t)v);
      skip();
      if (!number(0, 255, v)) return false;
      irputbyte(out, (uint8_t)v);
      skip();
      if (!number(0, 255, v)) return false;
      irputbyte(out, (uint8_t)v);
      skip();
      return lit(')');
    }
    // Bit 0x80 of the operator marks two operands. IROP_COND takes three, so it has to be tested
    // first.
    int operands = op == IROP_COND ? 3 : (op & 0x80) ? 2 : 1;
    for (int i = 0; i < operands; i++) {
      skip();
      if (!tree(depth + 1)) return false;
      if (i == 0 && (op == IROP_ASM || op == IROP_ASMARGS)) {
        std::string text;
        skip();
        if (!string(text)) return false;
        // The length byte also counts the closing zero, so 254 characters already give 255. A text
        // of three characters writes 4, the characters and 0.
        if (text.size() > IR_CHUNK - 1) return fail("_asm text longer than 254 bytes");
        irputbyte(out, (uint8_t)(text.size() + 1));
        irputbytes(out, text.data(), text.size());
        irputbyte(out, 0);
      }
    }
    skip();
    return lit(')');
  }
  bool header() {
    static const char *const keys[] = {"kind", "target", "flags", "version", "tag"};
    for (const char *k : keys) {
      int64_t v;
      if (!key(k) || !number(0, 255, v)) return false;
      irputbyte(out, (uint8_t)v);
    }
    if (!key("texts")) return false;
    while (*p == '"') {
      std::string t;
      if (!string(t)) return false;
      // An empty text would write length 0, the byte that ends the list.
      if (t.empty() || t.size() > IR_CHUNK) return fail("header text must have 1 to 255 bytes");
      irputbyte(out, (uint8_t)t.size());
      irputbytes(out, t.data(), t.size());
      if (*p != ',') break;
      p++;
    }
    irputbyte(out, 0);
    return true;
  }
  // Pairs of digits may be run together or spaced: hex 14 07000000 writes five bytes.
  bool hexbytes() {
    for (;;) {
      skip();
      if (!*p) return true;
      uint32_t v;
      if (!hexdigits(2, v)) return false;
      irputbyte(out, (uint8_t)v);
    }
  }
  bool record(const std::string &recname) {
    const IrRecordDef *def = nullptr;
    for (const IrRecordDef *d = irrecorddefs; d->name && !def; d++) {
      if (recname != d->name) continue;
      if (!d->variant) {
        def = d;
        break;
      }
      // The variant picks the code among the records of one name.
      const char *b = p;
      if (!key(irisjumpif(d->code) ? "rel" : "size")) return false;
      std::string v = word();
      // Moves back so the next row of the same name can compare the same variant word.
      p = b;
      if (v == d->variant) def = d;
    }
    if (!def) {
      skip();
      // This second scan only picks the message: a known name with a bad variant, or an unknown
      // name.
      for (const IrRecordDef *d = irrecorddefs; d->name; d++)
        if (recname == d->name) return fail(std::string("bad ") + (irisjumpif(d->code) ? "rel=" : "size=") + " value");
      return fail("unknown record " + recname);
    }
    if (def->variant) {
      // The lookup above already read this text successfully, so the results need no check.
      key(irisjumpif(def->code) ? "rel" : "size");
      word();
    }
    irputbyte(out, def->code);
    uint32_t last = 0, count = 0;
    int64_t v;
    for (const IrFieldDef *f = def->fields; f->kind != IRFLD_END; f++) {
      if (f->kind == IRFLD_LABELFLAG && last == 0) continue;
      if (f->kind == IRFLD_LOOPTREE && last != 1) {
        if (last != 0) return fail("loop mark must be 0 or 1");
        continue;
      }
      if (!key(f->key)) return false;
      switch (f->kind) {
        case IRFLD_BYTE:
        case IRFLD_LABELFLAG:
          if (!number(0, 255, v)) return false;
          irputbyte(out, (uint8_t)(last = (uint32_t)v));
          break;
        case IRFLD_WORD:
          if (!number(0, 0xFFFF, v)) return false;
          irputword(out, (uint16_t)(last = (uint32_t)v));
          // Kept apart from last because IR_JUMPTABLE has another number between its count and its
          // labels.
          if (f == def->fields) count = last;
          break;
        case IRFLD_LONG:
        case IRFLD_SLONG:
          // Signed and unsigned spellings both pass: -1 and 4294967295 write the same four bytes.
          if (!number(INT32_MIN, UINT32_MAX, v)) return false;
          irputlong(out, last = (uint32_t)v);
          break;
        case IRFLD_NAME:
          if (!name()) return false;
          break;
        case IRFLD_TYPE:
          if (!type()) return false;
          break;
        case IRFLD_TREE:
        case IRFLD_LOOPTREE:
          if (!tree(0)) return false;
          break;
        case IRFLD_DOUBLE: {
          char *e;
          double d = strtod(p, &e);
          if (e == p) return fail("expected a number");
          p = e;
          uint64_t bits;
          memcpy(&bits, &d, sizeof bits);
          if (*p == '/') {
            p++;
            uint32_t hi, lo;
            if (!lit('0') || !lit('x') || !hexdigits(8, hi) || !hexdigits(8, lo)) return false;
            bits = (uint64_t)hi << 32 | lo;
          }
          // The low half goes first, so 1.5 ends in the bytes F8 3F.
          irputlong(out, (uint32_t)bits);
          irputlong(out, (uint32_t)(bits >> 32));
          break;
        }
        case IRFLD_TEXT8:
        case IRFLD_TEXT16: {
          std::string s;
          if (!counted(s, f->kind == IRFLD_TEXT8 ? 255 : 65535)) return false;
          if (f->kind == IRFLD_TEXT8) irputbyte(out, (uint8_t)s.size());
          else irputword(out, (uint16_t)s.size());
          irputbytes(out, s.data(), s.size());
          break;
        }
        case IRFLD_LABELS: {
          uint32_t n = 0;
          while (isdigit((unsigned char)*p)) {
            if (!number(0, 0xFFFF, v)) return false;
            irputword(out, (uint16_t)v);
            n++;
            if (*p != ',') break;
            p++;
          }
          // A count of 0 with an empty list is accepted.
          if (n != count) return fail("count " + std::to_string(count) + " but " + std::to_string(n) + " labels");
          break;
        }
        case IRFLD_CASES: {
          uint32_t n = 0;
          while (isdigit((unsigned char)*p) || *p == '-') {
            if (!number(INT32_MIN, UINT32_MAX, v)) return false;
            irputlong(out, (uint32_t)v);
            if (!lit(':') || !number(0, 0xFFFF, v)) return false;
            irputword(out, (uint16_t)v);
            n++;
            if (*p != ',') break;
            p++;
          }
          if (n != count) return fail("count " + std::to_string(count) + " but " + std::to_string(n) + " cases");
          break;
        }
        case IRFLD_END: break;
      }
    }
    return true;
  }
};

}  // namespace

bool irparseline(const std::string &text, IrOut &out, std::string &err) {
  err.clear();
  Line ln{text.c_str(), out, err};
  ln.skip();
  if (!*ln.p || *ln.p == '#') return true;
  size_t start = out.buf.size();
  std::string w = ln.word();
  bool ok;
  if (w == "hex") ok = ln.hexbytes();
  else if (w == "IrHeader") ok = ln.header();
  else if (w.empty()) ok = ln.fail("expected a record name");
  else ok = ln.record(w);
  if (ok) {
    ln.skip();
    if (*ln.p) ok = ln.fail("unexpected text");
  }
  // A bad line writes nothing.
  if (!ok) out.buf.resize(start);
  return ok;
}

bool irparsetext(const std::string &text, IrOut &out, std::string &errs) {
  errs.clear();
  std::string err;
  size_t at = 0;
  for (int lineno = 1; at < text.size(); lineno++) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Parsing goes on after a bad line, so one pass reports them all. On a false result out still
    // holds the bytes of the good lines.
    if (!irparseline(line, out, err)) errs += std::to_string(lineno) + ": " + err + "\n";
    at = nl + 1;
  }
  return errs.empty();
}
