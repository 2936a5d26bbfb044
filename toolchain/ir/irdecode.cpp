// Reading the intermediate file from a file image: every field is checked
// against the end of the image, so a damaged file stops with a message that
// says what broke and where, never with a read past the end.
#include <cstdarg>
#include <cstring>

#include "ir.h"

namespace {

// Reads past the end answer 0 and set the sticky flag; the record reader
// checks it once per record.
struct Cursor {
  // The cursor moves dec.pos itself, so nested readers and the next irgetrecord call carry on from
  // the same place.
  IrDecoder &dec;
  bool eof = false;
  bool bad = false;     // a damage other than the end, already in dec.err

  uint8_t byte() {
    if (dec.pos >= dec.size) {
      eof = true;
      return 0;
    }
    return dec.data[dec.pos++];
  }
  uint16_t word() {
    // The low byte needs its own statement: inside one expression the two byte() calls could run
    // in either order.
    uint16_t lo = byte();
    return (uint16_t)(lo | byte() << 8);
  }
  uint32_t lng() {
    uint32_t v = 0;
    // The cast comes before the shift because a byte of 0x80 or more shifted by 24 would overflow
    // int. Bytes 78 56 34 12 give 0x12345678.
    for (int i = 0; i < 4; i++) v |= (uint32_t)byte() << (8 * i);
    return v;
  }
  const char *bytes(size_t n) {
    // Comparing with what is left, not with pos + n, cannot wrap around for a huge n.
    if (dec.size - dec.pos < n) {
      eof = true;
      dec.pos = dec.size;
      return nullptr;
    }
    // The result points into the image without a copy, so the image must outlive the names and
    // texts read from it.
    const char *p = (const char *)dec.data + dec.pos;
    dec.pos += n;
    return p;
  }
  bool failed() const { return eof || bad; }
};

void damage(Cursor &c, size_t at, const char *fmt, ...) {
  // The first damage wins. After the end of the image the fields are made-up zeros, so complaints
  // about them are dropped and irgetrecord reports the end.
  if (c.bad || c.eof) return;
  char msg[200];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  char where[40];
  snprintf(where, sizeof where, " at offset 0x%zx", at);
  c.dec.err = std::string(msg) + where;
  c.bad = true;
}

void getname(Cursor &c, IrName &n) {
  n.length = c.byte();
  n.number = c.word();
  n.flags = 0;
  n.chars = nullptr;
  // Length 0 means a number alone: three bytes in all, with no flags byte.
  if (n.length == 0) return;
  n.flags = c.byte();
  n.longsize = (n.flags & IRN_LONG) ? (uint16_t)c.word() : 0;
  // irnamesize takes the whole name, so length, flags and longsize have to be filled in before
  // this call.
  n.chars = c.bytes(irnamesize(n));
}

void gettype(Cursor &c, IrType &t) {
  size_t at = c.dec.pos;
  uint8_t b = c.byte();
  // Without this check the 0 read at the end would be reported as a bad type byte.
  if (c.eof) return;
  t = IrType();
  t.code = b & IRT_CODE;
  t.hasspace = (b & IRT_SPACE) != 0;
  if ((b & 0x70) || t.code == 0 || t.code == 15) {
    damage(c, at, "bad type byte 0x%02x", b);
    return;
  }
  if (t.hasspace) t.space = c.word();
  if (t.code == IRT_PTR) t.ptrspace = c.word();
  if (iristypebitfield(t.code)) {
    t.bitoffset = c.byte();
    t.bitwidth = c.byte();
  }
  if (t.code == IRT_STRUCT) t.size = c.lng();
}

IrTree *gettree(Cursor &c, int depth) {
  size_t at = c.dec.pos;
  // The limit bounds the recursion, so a damaged file can't exhaust the stack. The root has depth
  // 0.
  if (depth > IR_MAXDEPTH) {
    damage(c, at, "tree nested too deeply");
    return nullptr;
  }
  uint8_t op = c.byte();
  if (c.eof) return nullptr;
  if (!iropname(op)) {
    damage(c, at, "unknown operator 0x%02x in tree", op);
    return nullptr;
  }
  // This reference is used again after the recursive calls have added more nodes, so the container
  // must not move its elements when it grows.
  IrTree &t = c.dec.nodes.emplace_back();
  t.op = op;
  gettype(c, t.type);
  if (c.failed()) return nullptr;
  if (op == IROP_LEAF) {
    getname(c, t.name);
    t.value = c.lng();
    t.kind = c.byte();
    t.memory = c.byte();
    return c.failed() ? nullptr : &t;
  }
  // Every operator except the leaf has a first operand; the tree is stored in prefix order.
  t.first = gettree(c, depth + 1);
  if (c.failed()) return nullptr;
  if (op == IROP_COND) {
    t.second = gettree(c, depth + 1);
    if (!c.failed()) t.third = gettree(c, depth + 1);
    return c.failed() ? nullptr : &t;
  }
  if (op == IROP_ASM || op == IROP_ASMARGS) {
    size_t tat = c.dec.pos;
    t.textlen = c.byte();
    t.text = c.bytes(t.textlen);
    if (c.failed()) return nullptr;
    // The text always carries its terminating zero.
    if (t.textlen == 0 || t.text[t.textlen - 1] != 0) {
      damage(c, tat, "bad _asm text");
      return nullptr;
    }
  }
  // Bit 0x80 of the operator byte marks a second operand. For an _asm operator it comes after the
  // text.
  if (op & 0x80) t.second = gettree(c, depth + 1);
  return c.failed() ? nullptr : &t;
}

}  // namespace

void irdecinit(IrDecoder &dec, const void *data, size_t size) {
  dec.data = (const uint8_t *)data;
  dec.size = size;
  dec.pos = 0;
  dec.err.clear();
  dec.nodes.clear();
}

// Returns 0 for a good header, -1 when reading can't go on, and 1 for a foreign version, where
// dec.pos already stands at the first record.
int irgetheader(IrDecoder &dec, IrHeader &hdr) {
  Cursor c{dec};
  hdr = IrHeader();
  hdr.kind = c.byte();
  if (c.eof || hdr.kind != IRH_KIND) {
    dec.err = "bad intermediate file";
    return -1;
  }
  hdr.target = c.byte();
  if (c.eof || (hdr.target & IRH_BADTARGET)) {
    dec.err = c.eof ? "file ends inside the header" : "bad flags for PPC target";
    return -1;
  }
  hdr.flags = c.byte();
  hdr.version = c.byte();
  hdr.tag = c.byte();
  for (;;) {
    uint8_t n = c.byte();
    // A zero length byte closes the list. byte() also gives 0 at the end of the image, so the eof
    // test after the loop tells the two apart.
    if (c.eof || n == 0) break;
    const char *p = c.bytes(n);
    if (!p) break;
    hdr.texts.emplace_back(p, n);
  }
  if (c.eof) {
    dec.err = "file ends inside the header";
    return -1;
  }
  if (hdr.version != IRH_VERSION) {
    dec.err = "incompatible parser version";
    return 1;
  }
  return 0;
}

// Returns 1 with a record, 0 at a clean end and -1 on damage, with the message in dec.err. Trees
// of the previous record die here, so a caller must finish with them before the next call.
int irgetrecord(IrDecoder &dec, IrRecord &rec) {
  dec.nodes.clear();
  if (dec.pos >= dec.size) return 0;
  Cursor c{dec};
  rec.offset = dec.pos;
  rec.code = c.byte();
  const IrRecordDef *def = irrecorddef(rec.code);
  if (!def) {
    damage(c, rec.offset, "unknown record code %u", rec.code);
    return -1;
  }
  // Callers reuse one IrRecord, and the field table fills only what this record has, so everything
  // is reset first.
  memset(rec.num, 0, sizeof rec.num);
  rec.name = IrName();
  rec.type = IrType();
  rec.tree[0] = rec.tree[1] = nullptr;
  rec.fbits = 0;
  rec.text = nullptr;
  rec.textlen = 0;
  rec.labels.clear();
  rec.cases.clear();
  int nn = 0, nt = 0;
  uint32_t last = 0;   // the previous number: line, loop mark or count
  for (const IrFieldDef *f = def->fields; f->kind != IRFLD_END && !c.failed(); f++) {
    switch (f->kind) {
      case IRFLD_BYTE: last = rec.num[nn++] = c.byte(); break;
      case IRFLD_WORD: last = rec.num[nn++] = c.word(); break;
      case IRFLD_LONG:
      case IRFLD_SLONG: last = rec.num[nn++] = c.lng(); break;
      case IRFLD_NAME: getname(c, rec.name); break;
      case IRFLD_TYPE: gettype(c, rec.type); break;
      case IRFLD_TREE: rec.tree[nt++] = gettree(c, 0); break;
      case IRFLD_DOUBLE:
        rec.fbits = c.lng();
        rec.fbits |= (uint64_t)c.lng() << 32;
        break;
      case IRFLD_TEXT8:
        rec.textlen = c.byte();
        rec.text = c.bytes(rec.textlen);
        break;
      case IRFLD_TEXT16:
        rec.textlen = c.word();
        rec.text = c.bytes(rec.textlen);
        break;
      case IRFLD_LABELFLAG:
        // The flag exists only after a nonzero line, which is the number just read.
        if (last != 0) rec.num[nn++] = c.byte();
        break;
      case IRFLD_LOOPTREE:
        // Mark 0 has no tree and mark 1 has one. Any other value is damage, reported at the byte
        // just read.
        if (last == 1) rec.tree[nt++] = gettree(c, 0);
        else if (last != 0) damage(c, dec.pos - 1, "bad loop mark %u", last);
        break;
      case IRFLD_LABELS:
        // The eof test stops a false count from growing the list. With count 5 and two words left,
        // the third turn sets eof and the loop ends.
        for (uint32_t i = 0; i < rec.num[0] && !c.eof; i++) rec.labels.push_back(c.word());
        break;
      case IRFLD_CASES:
        for (uint32_t i = 0; i < rec.num[0] && !c.eof; i++) {
          IrCaseEntry e;
          e.value = (int32_t)c.lng();
          e.label = c.word();
          rec.cases.push_back(e);
        }
        break;
      case IRFLD_END: break;
    }
  }
  // Running out of bytes gets its message here, where the record's name is known; other damage
  // keeps the one from damage().
  if (c.eof) {
    char msg[80];
    snprintf(msg, sizeof msg, "file ends inside %s record at offset 0x%zx", def->name, rec.offset);
    dec.err = msg;
    return -1;
  }
  return c.bad ? -1 : 1;
}

std::string irnametext(const IrName &name) {
  std::string s;
  if (name.number) {
    s += '>';
    // Octal digits, lowest first: 84 is 124 in octal and gives ">421". Number 0 adds nothing.
    for (unsigned n = name.number; n; n >>= 3) s += (char)('0' + (n & 7));
  }
  if (name.length) {
    s += '<';
    // Only symbols get marks: the alias quote first, then one for the kind. The bang shows only
    // when no function kind applies.
    if (name.flags & IRN_SYMBOL) {
      if (name.flags & IRN_ALIAS) s += '\'';
      switch (name.flags & IRN_KIND) {
        case IRN_FUNC: s += '@'; break;
        case IRN_FUNCDBL: s += '^'; break;
        case IRN_FUNCSTRUCT: s += 'w'; break;
        default:
          if (name.flags & IRN_BANG) s += '!';
      }
    }
    if (name.chars) s.append(name.chars, irnamesize(name));
  }
  return s;
}
