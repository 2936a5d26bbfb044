// Writing the intermediate file: fields little-endian, byte by byte, into a
// buffer that is written to the file in blocks.
#include <cerrno>
#include <cstring>

#include "ir.h"

// A failure keeps the first message; the caller reports it once at the end.
static void fail(IrOut &out, const std::string &msg) {
  // Later failures are often results of the first, so they don't replace it.
  if (out.err.empty()) out.err = msg;
}

// A failed write keeps its reason too, for the writer's message.
static void writefailed(IrOut &out) {
  // This must come before fail(), which fills err and would make the test false. EIO stands in
  // when errno is 0, so writeerr is nonzero after a failed write.
  if (out.err.empty()) out.writeerr = errno ? errno : EIO;
  fail(out, "can't write intermediate file");
}

void iropen(IrOut &out, FILE *fp) {
  out.buf.clear();
  out.buf.reserve(65536);
  // With a null fp everything stays in buf, and the caller takes the bytes from there, as irbuild
  // does.
  out.fp = fp;
  out.err.clear();
  out.writeerr = 0;
  // The file offset of buf[0]; irpatch uses it to tell buffered bytes from written ones.
  out.flushed = 0;
}

bool irflush(IrOut &out) {
  // Without a file the buffer is kept, since it is the result.
  if (!out.fp) return out.err.empty();
  if (!out.buf.empty() && fwrite(out.buf.data(), 1, out.buf.size(), out.fp) != out.buf.size())
    writefailed(out);
  // Counted even after a failed write, so offsets of later fields stay consistent; the error is
  // already recorded.
  out.flushed += out.buf.size();
  out.buf.clear();
  if (fflush(out.fp) != 0) writefailed(out);
  return out.err.empty();
}

// Large files go out in blocks so the buffer stays small.
static void spill(IrOut &out) {
  // Tested only after a whole field has been added, so a long is never split between the file and
  // the buffer, and buf can grow past 65536 before it is written.
  if (out.fp && out.buf.size() >= 65536) {
    if (fwrite(out.buf.data(), 1, out.buf.size(), out.fp) != out.buf.size())
      writefailed(out);
    out.flushed += out.buf.size();
    out.buf.clear();
  }
}

bool irpatch(IrOut &out, uint64_t at, const void *data, size_t n) {
  // Checked even when the place is still buffered, so that a pipe fails
  // whatever the size of the output.
  if (out.fp && fseek(out.fp, 0, SEEK_CUR) != 0) {
    fail(out, "can't reposition the output");
    return false;
  }
  // The bytes must have been put already; this overwrites and never extends. With flushed at
  // 65536, offset 65540 is buf[4]. Without a file flushed stays 0, so this branch takes every
  // patch.
  if (at >= out.flushed) {
    memcpy(out.buf.data() + (at - out.flushed), data, n);
    return true;
  }
  // The final seek returns to the end of the file, otherwise the next block would overwrite what
  // follows the patch.
  if (fflush(out.fp) != 0 || fseeko(out.fp, (off_t)at, SEEK_SET) != 0 || fwrite(data, 1, n, out.fp) != n ||
      fseeko(out.fp, 0, SEEK_END) != 0) {
    fail(out, "can't reposition the output");
    return false;
  }
  return true;
}

static void spill(IrOut &out);

// There is no spill here; the next long or byte run does it.
void irputword(IrOut &out, uint16_t w) {
  out.buf.push_back((uint8_t)w);
  out.buf.push_back((uint8_t)(w >> 8));
}

void irputlong(IrOut &out, uint32_t l) {
  out.buf.push_back((uint8_t)l);
  out.buf.push_back((uint8_t)(l >> 8));
  out.buf.push_back((uint8_t)(l >> 16));
  out.buf.push_back((uint8_t)(l >> 24));
  spill(out);
}

void irputbytes(IrOut &out, const void *data, size_t n) {
  const uint8_t *p = (const uint8_t *)data;
  out.buf.insert(out.buf.end(), p, p + n);
  spill(out);
}

void irputdouble(IrOut &out, double d) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  // Low half first, the order in which irgetrecord joins the halves.
  irputlong(out, (uint32_t)bits);
  irputlong(out, (uint32_t)(bits >> 32));
}

// Quotes are dropped and don't count towards the limit. The limit keeps the size within the single
// length byte of the header.
std::string irheadertext(const std::string &text) {
  std::string t;
  for (char c : text)
    if (c != '"' && t.size() < IR_CHUNK) t += c;
  return t;
}

IrHeader irmakeheader(const char *name, const char *version, const char *date, const IrOptions &o) {
  IrHeader h;
  h.flags = (uint8_t)((o.f ? IRF_SINGLE : 0) | (o.debug ? IRF_DEBUG : 0) | (o.xd ? IRF_DEBUGDATA : 0) |
                      (o.fr ? IRF_FLOATREGS : 0));
  std::vector<std::string> &t = h.texts;
  t.push_back(name);
  t.push_back(version);
  t.push_back(date);
  if (o.ad) t.push_back("ad");
  if (o.a) t.push_back("a" + std::to_string(o.a));
  if (o.c99) t.push_back("c99");
  if (o.cc) t.push_back("cc");
  if (o.cp) t.push_back("cp");
  if (o.cu) t.push_back("cu");
  // Defines go out last one first, without those that start with __VERS__: "A", "__VERS__=1", "B"
  // become "d B", "d A".
  for (auto d = o.defines.rbegin(); d != o.defines.rend(); ++d)
    if (d->compare(0, 8, "__VERS__") != 0) t.push_back("d " + *d);
  if (o.f) t.push_back("f");
  for (auto d = o.headers.rbegin(); d != o.headers.rend(); ++d) t.push_back("h " + *d);
  if (o.m) {
    char m[16];
    // At least four hex digits: 26 gives "m 0x001a".
    snprintf(m, sizeof m, "m 0x%04x", o.m);
    t.push_back(m);
  }
  if (o.nc) t.push_back("nc");
  if (o.ne) t.push_back("ne");
  if (o.np) t.push_back("np");
  if (o.ns) t.push_back("ns");
  if (o.p) t.push_back("p");
  if (o.rb) t.push_back("rb");
  if (o.sa) t.push_back("sa");
  if (o.s) t.push_back("s");
  if (o.u) t.push_back("u");
  if (o.xx) t.push_back("xx");
  else if (o.debug) t.push_back("x");
  // Done once at the end so that every text, the user's defines and headers included, fits what
  // irputheader accepts.
  for (std::string &s : t) s = irheadertext(s);
  return h;
}

void irputheader(IrOut &out, const IrHeader &hdr) {
  irputbyte(out, hdr.kind);
  irputbyte(out, hdr.target);
  irputbyte(out, hdr.flags);
  irputbyte(out, hdr.version);
  irputbyte(out, hdr.tag);
  for (const std::string &t : hdr.texts) {
    // An empty text would write a zero length byte, which readers take as the end of the list.
    if (t.empty()) continue;
    if (t.size() > IR_CHUNK) {
      fail(out, "header text too long");
      continue;
    }
    irputbyte(out, (uint8_t)t.size());
    irputbytes(out, t.data(), t.size());
  }
  irputbyte(out, 0);
}

void irputname(IrOut &out, const char *chars, size_t n, uint16_t number, uint8_t flags) {
  // A name must keep every character: a cut one could meet another name.
  size_t most = (flags & IRN_SYMBOL) ? IR_SYMBOLNAME : IR_LONGNAME;
  // The name is cut to keep the layout valid, but the recorded error makes the output a failure.
  if (chars && n > most) {
    fail(out, "name too long: " + std::string(chars, 40) + "...");
    n = most;
  }
  // Null chars means a name with a number alone, which differs from an empty string: that one
  // writes length 1 and a flags byte.
  if (!chars) {
    irputbyte(out, 0);
    irputword(out, number);
    return;
  }
  bool islong = n > IR_SYMBOLNAME;
  // A short name stores its size plus one, so "main" writes 5. A long one stores IR_CHUNK here and
  // its true size in a word after the flags.
  irputbyte(out, (uint8_t)(islong ? (size_t)IR_CHUNK : n + 1));
  irputword(out, number);
  // The flag is forced to agree with the size, because getname looks at IRN_LONG to decide whether
  // the size word follows.
  irputbyte(out, (uint8_t)(islong ? flags | IRN_LONG : flags & ~IRN_LONG));
  if (islong) irputword(out, (uint16_t)n);
  irputbytes(out, chars, n);
}

void irputname(IrOut &out, const IrName &name) {
  if (name.length == 0) {
    irputname(out, nullptr, 0, name.number, 0);
    return;
  }
  size_t n = irnamesize(name);
  if (name.chars) {
    irputname(out, name.chars, n, name.number, name.flags);
    return;
  }
  // A length without its characters: keep the layout, report the caller's slip.
  fail(out, "name without characters");
  // Zeros of the right size stand in, so the fields after the name keep their offsets.
  std::string zeros(n, '\0');
  irputname(out, zeros.data(), n, name.number, name.flags);
}

void irputtype(IrOut &out, const IrType &type) {
  // The order of the optional parts must match gettype: space word, pointer space, bit field
  // bytes, struct size.
  irputbyte(out, (uint8_t)((type.code & IRT_CODE) | (type.hasspace ? IRT_SPACE : 0)));
  if (type.hasspace) irputword(out, type.space);
  int code = type.code & IRT_CODE;
  if (code == IRT_PTR) irputword(out, type.ptrspace);
  if (iristypebitfield(code)) {
    irputbyte(out, type.bitoffset);
    irputbyte(out, type.bitwidth);
  }
  if (code == IRT_STRUCT) irputlong(out, type.size);
}

void irputnode(IrOut &out, uint8_t op, const IrType &type) {
  irputbyte(out, op);
  irputtype(out, type);
}

void irputleaf(IrOut &out, const IrType &type, const IrName &name, uint32_t value,
               uint8_t kind, uint8_t memory) {
  irputnode(out, IROP_LEAF, type);
  irputname(out, name);
  irputlong(out, value);
  irputbyte(out, kind);
  irputbyte(out, memory);
}

// Prefix order, the mirror of gettree. A null operand writes nothing, so the caller must supply
// each operand the operator calls for.
void irputtree(IrOut &out, const IrTree &t) {
  if (t.op == IROP_LEAF) {
    irputleaf(out, t.type, t.name, t.value, t.kind, t.memory);
    return;
  }
  irputnode(out, t.op, t.type);
  if (t.first) irputtree(out, *t.first);
  if (t.op == IROP_COND) {
    if (t.second) irputtree(out, *t.second);
    if (t.third) irputtree(out, *t.third);
    return;
  }
  if (t.op == IROP_ASM || t.op == IROP_ASMARGS) {
    irputbyte(out, t.textlen);
    if (t.text) {
      irputbytes(out, t.text, t.textlen);
    } else {
      fail(out, "_asm text missing");
      // Zeros fill the length already written, which keeps the second operand in its place.
      out.buf.insert(out.buf.end(), t.textlen, 0);
    }
  }
  if ((t.op & 0x80) && t.second) irputtree(out, *t.second);
}

void irputstring(IrOut &out, const void *data, size_t n) {
  const uint8_t *p = (const uint8_t *)data;
  // Stops below IR_CHUNK, so the last record is always a short one: exactly IR_CHUNK bytes give a
  // full record and an empty one, and an empty string still gives one record.
  while (n > IR_CHUNK - 1) {
    irputbyte(out, IR_BYTES);
    irputbyte(out, IR_CHUNK);
    irputbytes(out, p, IR_CHUNK);
    p += IR_CHUNK;
    n -= IR_CHUNK;
  }
  irputbyte(out, IR_BYTES);
  irputbyte(out, (uint8_t)n);
  irputbytes(out, p, n);
}

void irputasm(IrOut &out, const void *text, size_t n) {
  const uint8_t *p = (const uint8_t *)text;
  // Unlike irputstring, empty text writes no record, and an exact multiple of IR_CHUNK ends with a
  // full one.
  while (n > 0) {
    size_t k = n < (size_t)IR_CHUNK ? n : (size_t)IR_CHUNK;
    irputbyte(out, IR_ASM);
    irputbyte(out, (uint8_t)k);
    irputbytes(out, p, k);
    p += k;
    n -= k;
  }
}
