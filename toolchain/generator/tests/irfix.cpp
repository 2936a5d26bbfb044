/*
 * Puts together an intermediate file in memory, one record per call, so that a test can spell out
 * exactly which records a reader gets. The free functions fill in names and types, the tree calls
 * link nodes that the Builder owns, and the record calls append to `out` through the irput
 * functions in the order they are called. A tree reaches the output only when expr, jumpif or loop
 * is called with it. Builder itself does not check order, pairing or ranges, so a test makes calls
 * such as endfunc and end itself. save and bytes can then take what the buffer holds.
 */
#include "irfix.h"

#include <cstdio>
#include <cstring>

namespace irfix {

// The length counts the final zero byte: "x" gives 2. It is kept in 8 bits, so names may have at
// most 254 characters.
IrName sym(const char *chars, int kind, uint16_t number, uint8_t extraflags) {
  IrName n;
  n.length = (uint8_t)(strlen(chars) + 1);
  n.number = number;
  n.flags = (uint8_t)(irsymflags(kind, 0, false) | extraflags);
  n.chars = chars;
  return n;
}

IrName plain(const char *chars, uint8_t flags) {
  IrName n;
  n.length = (uint8_t)(strlen(chars) + 1);
  n.flags = flags;
  n.chars = chars;
  return n;
}

// Only the number is set; length, flags and characters keep IrName's defaults.
IrName label(uint16_t number) {
  IrName n;
  n.number = number;
  return n;
}

// A space of 0 is not the same as no space: 0 sets hasspace, while a negative value clears it and
// stores 0. The sign has to be tested on the int, since the 16-bit field cannot hold -1.
IrType ty(int code, int space) {
  IrType t;
  t.code = (uint8_t)code;
  t.hasspace = space >= 0;
  t.space = (uint16_t)(space < 0 ? 0 : space);
  return t;
}

IrType ptr(uint16_t ptrspace, int space) {
  IrType t = ty(IRT_PTR, space);
  t.ptrspace = ptrspace;
  return t;
}

// Offset and width are cut to 8 bits and not compared with the size of the type.
IrType bitfield(int code, int offset, int width, int space) {
  IrType t = ty(code, space);
  t.bitoffset = (uint8_t)offset;
  t.bitwidth = (uint8_t)width;
  return t;
}

IrType strct(uint32_t size, int space) {
  IrType t = ty(IRT_STRUCT, space);
  t.size = size;
  return t;
}

Builder::Builder() { iropen(out, nullptr); }

// The file is closed even after a short write, because fclose stands first in the condition. Its
// result counts too, as buffered bytes may fail to reach the disk only at the close.
bool Builder::save(const std::string &path) const {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(out.buf.data(), 1, out.buf.size(), f) == out.buf.size();
  return fclose(f) == 0 && ok;
}

// Each value is cut to its low byte, so -1 writes 0xFF. No record structure is applied, which lets
// a test write byte sequences the other calls would not produce.
void Builder::raw(std::initializer_list<int> bytes) {
  for (int b : bytes) irputbyte(out, (uint8_t)b);
}

void Builder::header(uint8_t flags, std::vector<std::string> texts) {
  IrHeader h;
  h.flags = flags;
  h.texts = std::move(texts);
  irputheader(out, h);
}

// Adding at the end of a deque does not move its elements, so the pointers handed out earlier stay
// valid while a tree grows. A vector would break them.
IrTree *Builder::leaf(const IrType &type, const IrName &name, uint32_t value, uint8_t kind, uint8_t memory) {
  IrTree &t = nodes.emplace_back();
  t.op = IROP_LEAF;
  t.type = type;
  t.name = name;
  t.value = value;
  t.kind = kind;
  t.memory = memory;
  return &t;
}

// A negative value is stored as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
IrTree *Builder::num(int32_t value, const IrType &type) { return leaf(type, IrName{}, (uint32_t)value, 0, 0); }

IrTree *Builder::op(uint8_t op, const IrType &type, IrTree *first, IrTree *second, IrTree *third) {
  IrTree &t = nodes.emplace_back();
  t.op = op;
  t.type = type;
  t.first = first;
  t.second = second;
  t.third = third;
  return &t;
}

// The operator follows from whether there are arguments. The text is kept in `texts`, because the
// node refers to it until the tree is written. The zero byte must be added before data() is taken,
// since growing the string can move its characters. The length counts that byte: "nop" gives 4,
// and 254 characters are the most that fit.
IrTree *Builder::asmcall(const IrType &type, IrTree *callee, const std::string &text, IrTree *args) {
  IrTree *t = op(args ? IROP_ASMARGS : IROP_ASM, type, callee, args);
  std::string &s = texts.emplace_back(text);
  s += '\0';
  t->text = s.data();
  t->textlen = (uint8_t)s.size();
  return t;
}

// With a directory, one name field carries both parts with a zero byte between them: "a.c" and
// "src" make 3 + 1 + 3 = 7 bytes. The size is passed along because the text can hold that inner
// zero.
void Builder::file(const char *name, const char *dir) {
  std::string &s = texts.emplace_back(name);
  if (dir) {
    s += '\0';
    s += dir;
  }
  irputbyte(out, IR_FILE);
  irputname(out, s.data(), s.size(), 0, 0);
}

void Builder::line(uint32_t line) {
  irputbyte(out, IR_LINE);
  irputlong(out, line);
}

// A negative offset goes out in two's complement: -8 is written as 0xFFFFFFF8.
void Builder::frame(int32_t offset) {
  irputbyte(out, IR_FRAME);
  irputlong(out, (uint32_t)offset);
}

// IR_LABEL and IR_LABEL2: the flag only follows a line that is not 0.
static void labelrec(IrOut &out, uint8_t code, uint16_t label, uint32_t line, uint8_t flag) {
  irputbyte(out, code);
  irputword(out, label);
  irputlong(out, line);
  if (line) irputbyte(out, flag);
}

void Builder::label2(uint16_t label, uint32_t line, uint8_t flag) { labelrec(out, IR_LABEL2, label, line, flag); }

void Builder::object(uint8_t align, const IrName &name) {
  irputbyte(out, IR_OBJECT);
  irputbyte(out, align);
  irputname(out, name);
}

// IR_PUBLIC, IR_FUNC, IR_EXTERN: name, space word, 32-bit word.
static void declrec(IrOut &out, uint8_t code, const IrName &name, uint16_t space, uint32_t word) {
  irputbyte(out, code);
  irputname(out, name);
  irputword(out, space);
  irputlong(out, word);
}

void Builder::pub(const IrName &name, uint16_t space, uint32_t size) { declrec(out, IR_PUBLIC, name, space, size); }

// The size is just a byte in the record; the value is passed on as a double whatever the size
// says.
void Builder::flt(uint8_t size, double value) {
  irputbyte(out, IR_FLOAT);
  irputbyte(out, size);
  irputdouble(out, value);
}

void Builder::func(const IrName &name, uint16_t space, uint32_t size) { declrec(out, IR_FUNC, name, space, size); }

// The caller's code selects the kind of jump. Both trees are dereferenced, so neither may be null.
void Builder::jumpif(uint8_t code, uint16_t label, IrTree *left, IrTree *right) {
  irputbyte(out, code);
  irputword(out, label);
  irputtree(out, *left);
  irputtree(out, *right);
}

// The value is written as a full 32-bit word for each size, without being masked to it.
void Builder::integer(uint8_t size, uint32_t value) {
  irputbyte(out, IR_INT);
  irputbyte(out, size);
  irputlong(out, value);
}

void Builder::jump(uint16_t label) {
  irputbyte(out, IR_JUMP);
  irputword(out, label);
}

void Builder::label(uint16_t label, uint32_t line, uint8_t flag) { labelrec(out, IR_LABEL, label, line, flag); }

void Builder::ext(const IrName &name, uint16_t space, uint32_t value) { declrec(out, IR_EXTERN, name, space, value); }

void Builder::regs(uint32_t intmask, uint32_t floatmask, uint8_t calls) {
  irputbyte(out, IR_REGS);
  irputlong(out, intmask);
  irputlong(out, floatmask);
  irputbyte(out, calls);
}

void Builder::ret() { irputbyte(out, IR_RETURN); }

void Builder::space(uint32_t size) {
  irputbyte(out, IR_SPACE);
  irputlong(out, size);
}

// The count is a single byte, so a chunk may hold at most 255 bytes; longer text belongs in
// string().
void Builder::bytes(const std::string &chunk) {
  irputbyte(out, IR_BYTES);
  irputbyte(out, (uint8_t)chunk.size());
  irputbytes(out, chunk.data(), chunk.size());
}

void Builder::string(const std::string &s) { irputstring(out, s.data(), s.size()); }

void Builder::switchval(uint8_t code, uint16_t label) {
  irputbyte(out, code);
  irputword(out, label);
}

void Builder::expr(IrTree *tree) {
  irputbyte(out, IR_EXPR);
  irputtree(out, *tree);
}

void Builder::endswitch() { irputbyte(out, IR_ENDSWITCH); }

// IR_DATA and IR_SPACEOBJ: alignment, space word, name.
static void objrec(IrOut &out, uint8_t code, uint8_t align, uint16_t space, const IrName &name) {
  irputbyte(out, code);
  irputbyte(out, align);
  irputword(out, space);
  irputname(out, name);
}

void Builder::data(uint8_t align, uint16_t space, const IrName &name) { objrec(out, IR_DATA, align, space, name); }

void Builder::sw(uint16_t dispatch, uint16_t deflabel, uint16_t cases, uint16_t size) {
  irputbyte(out, IR_SWITCH);
  irputbyte(out, 0);
  irputword(out, dispatch);
  irputword(out, deflabel);
  irputword(out, cases);
  irputword(out, size);
}

void Builder::spacedef(const char *name) {
  irputbyte(out, IR_SPACEDEF);
  irputname(out, plain(name));
}

// Text beyond 255 bytes is dropped, so that the count byte and the bytes after it agree: 300
// characters are written as 255.
static void text8(IrOut &out, uint8_t code, const std::string &text) {
  size_t n = text.size() > 255 ? 255 : text.size();
  irputbyte(out, code);
  irputbyte(out, (uint8_t)n);
  irputbytes(out, text.data(), n);
}

void Builder::dstring(const std::string &text) { text8(out, IR_DSTRING, text); }

void Builder::pos(uint32_t line, uint16_t col, uint32_t endline, uint16_t endcol) {
  irputbyte(out, IR_POS);
  irputlong(out, line);
  irputword(out, col);
  irputlong(out, endline);
  irputword(out, endcol);
}

static void addrrec(IrOut &out, uint8_t code, const IrName &name, int32_t offset) {
  irputbyte(out, code);
  irputname(out, name);
  irputlong(out, (uint32_t)offset);
}

void Builder::addr16(const IrName &name, int32_t offset) { addrrec(out, IR_ADDR16, name, offset); }

// The byte after the label tells the two forms of the record apart: 1 is followed by the count
// tree, while loopend writes 0 and no tree.
void Builder::loop(uint16_t label, IrTree *count) {
  irputbyte(out, IR_LOOP);
  irputword(out, label);
  irputbyte(out, 1);
  irputtree(out, *count);
}

void Builder::loopend(uint16_t label) {
  irputbyte(out, IR_LOOP);
  irputword(out, label);
  irputbyte(out, 0);
}

void Builder::addr8(const IrName &name, int32_t offset) { addrrec(out, IR_ADDR8, name, offset); }

void Builder::spaceobj(uint8_t align, uint16_t space, const IrName &name) { objrec(out, IR_SPACEOBJ, align, space, name); }

void Builder::addr32(const IrName &name, int32_t offset) { addrrec(out, IR_ADDR32, name, offset); }

void Builder::equ(const IrName &name, int32_t value) {
  irputbyte(out, IR_EQU);
  irputbyte(out, 0);
  irputname(out, name);
  irputlong(out, (uint32_t)value);
}

void Builder::asmtext(const std::string &text) { irputasm(out, text.data(), text.size()); }

void Builder::section(uint16_t flags, const std::string &name) {
  irputbyte(out, IR_SECTION);
  irputword(out, flags);
  irputbyte(out, (uint8_t)name.size());
  irputbytes(out, name.data(), name.size());
}

// The count comes from the vector and goes before the first value, although the parameters are the
// other way round. Being 16 bits wide, it allows at most 65535 labels.
void Builder::jumptable(int32_t first, const std::vector<uint16_t> &labels) {
  irputbyte(out, IR_JUMPTABLE);
  irputword(out, (uint16_t)labels.size());
  irputlong(out, (uint32_t)first);
  for (uint16_t l : labels) irputword(out, l);
}

// Each case is a 32-bit value followed by its 16-bit label, in the order given; nothing is sorted
// and duplicates stay.
void Builder::caselist(const std::vector<std::pair<int32_t, uint16_t>> &cases) {
  irputbyte(out, IR_CASELIST);
  irputword(out, (uint16_t)cases.size());
  for (const auto &c : cases) {
    irputlong(out, (uint32_t)c.first);
    irputword(out, c.second);
  }
}

void Builder::caserun(int32_t first, uint32_t count, uint16_t label) {
  irputbyte(out, IR_CASERUN);
  irputlong(out, (uint32_t)first);
  irputlong(out, count);
  irputword(out, label);
}

void Builder::end() { irputbyte(out, IR_END); }
void Builder::endfunc() { irputbyte(out, IR_ENDFUNC); }

static void dbgrec(IrOut &out, uint8_t code, const IrName &name) {
  irputbyte(out, code);
  irputbyte(out, 0);
  irputname(out, name);
}

// The irfix:: is needed: inside Builder, plain `label` finds the member that writes a record and
// hides the function that makes a name.
void Builder::deflabel(uint16_t label) { dbgrec(out, IR_DEFLABEL, irfix::label(label)); }
void Builder::dbgfunc(const char *name) { dbgrec(out, IR_DBGFUNC, plain(name)); }
void Builder::dbgfile(const char *name) { dbgrec(out, IR_DBGFILE, plain(name)); }

void Builder::arg(const IrType &type, uint32_t offset, uint8_t kind) {
  irputbyte(out, IR_ARG);
  irputtype(out, type);
  irputlong(out, offset);
  irputbyte(out, kind);
}

void Builder::argarea(uint32_t size) {
  irputbyte(out, IR_ARGAREA);
  irputlong(out, size);
}

void Builder::funclines(uint32_t first, uint32_t last) {
  irputbyte(out, IR_FUNCLINES);
  irputlong(out, first);
  irputlong(out, last);
}

// The length takes 16 bits here, not the single byte of bytes() and section(), so 65535 bytes fit.
void Builder::message(const std::string &text) {
  irputbyte(out, IR_MESSAGE);
  irputword(out, (uint16_t)text.size());
  irputbytes(out, text.data(), text.size());
}

}  // namespace irfix
