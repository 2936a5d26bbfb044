// The *.IOD reader and the bit-field arithmetic. Fields are computed in 64
// bits so that every H and L a file may hold has a defined result: a width
// of 32 or more is the whole register, a shift of 32 or more leaves nothing,
// and L above H is an empty field.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "iod.h"

namespace {

// High is then a marker and low a mask, so this must be asked before low is used as a shift count.
bool scattered(const IoBitField *f) { return f->high == IOD_SCATTERED; }

// The field's bits before the shift; 0 for an empty field.
uint64_t widthmask(const IoBitField *f) {
  // The unsigned subtraction below would wrap otherwise: H 2 and L 5 would give a huge width and
  // so a mask of all ones.
  if (f->low > f->high) return 0;
  unsigned width = f->high - f->low + 1;
  // Bounds reach 255, and shifting a 64-bit value by 64 or more is undefined. H 7 and L 4 give
  // width 4 and mask 0xf.
  return width >= 64 ? ~0ull : (1ull << width) - 1;
}

uint64_t shifted(uint64_t v, uint32_t by) { return by >= 64 ? 0 : v << by; }

}  // namespace

void SetFieldBounds(IoBitField *f, uint32_t high, uint32_t low) {
  f->high = (uint8_t)high;
  // Tests the stored byte, not the argument, so an H of 0x120 is cut to 0x20 and counts as
  // scattered too. The mask keeps its 32 bits.
  f->low = f->high == IOD_SCATTERED ? low : (uint8_t)low;
}

uint32_t FieldValue(uint32_t value, const IoBitField *f) {
  if (scattered(f)) {
    uint32_t out = 0;
    // k is the next free bit of the result: mask 0x0101 on 0x0100 takes bit 0 (0) and then bit 8
    // (1), which gives 0x2.
    int k = 0;
    for (int bit = 0; bit < 32; bit++)
      if (f->low >> bit & 1) out |= (value >> bit & 1u) << k++;
    return out;
  }
  if (f->low >= 32) return 0;
  return (uint32_t)(((uint64_t)value >> f->low) & widthmask(f));
}

// A scattered field drops the surplus bits of x. A contiguous one does not mask x, so the caller
// must keep it within FieldMaximum: 0x1f put into bits 3 to 0 also sets bit 4.
void InsertFieldValue(uint32_t x, const IoBitField *f, uint32_t *reg) {
  if (scattered(f)) {
    uint32_t bits = 0;
    int k = 0;
    for (int bit = 0; bit < 32; bit++)
      if (f->low >> bit & 1) bits |= (x >> k++ & 1u) << bit;
    *reg = (*reg & ~f->low) | bits;
    return;
  }
  uint64_t m = widthmask(f);
  if (!m) return;
  uint64_t field = shifted(m, f->low);
  *reg = (uint32_t)(((uint64_t)*reg & ~field) | shifted(x, f->low));
}

uint32_t FieldMaximum(const IoBitField *f) {
  if (scattered(f)) {
    int n = __builtin_popcount(f->low);
    // A full mask has 32 bits, and 1u << 32 is undefined.
    return n >= 32 ? 0xffffffffu : (1u << n) - 1;
  }
  return (uint32_t)widthmask(f);
}

bool ReadIodLine(FILE *f, std::string &line) {
  line.clear();
  int c;
  // Tells an empty line from the end of the file; a last line without a newline is still returned.
  bool any = false;
  while ((c = fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += (char)c;
  }
  if (!any) return false;
  size_t cut = line.find_first_of("\r\n");
  if (cut != std::string::npos) line.resize(cut);
  return true;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// A hexadecimal number at p (after blanks), p moved past it.
uint32_t hexat(const char *&p) {
  while (blank(*p)) p++;
  // The prefix is skipped only if a digit follows; otherwise the number is the 0 and p stops at
  // the x.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit((unsigned char)p[2])) p += 2;
  uint32_t v = 0;
  for (; isxdigit((unsigned char)*p); p++) v = v << 4 | (uint32_t)(isdigit((unsigned char)*p) ? *p - '0' : (*p | 0x20) - 'a' + 10);
  return v;
}

// Past everything up to and including the next ','; at the end when none.
const char *pastcomma(const char *p) {
  const char *c = strchr(p, ',');
  return c ? c + 1 : p + strlen(p);
}

// n counts from 1. A line too short yields an empty string, which the readers take as 0 and no
// text.
const char *column(const std::string &line, size_t n) { return line.size() >= n ? line.c_str() + n - 1 : ""; }

}  // namespace

// The depth of a line is its count of leading blanks: none for a register, one for a field, more
// for a value. Each tail points at the link to fill next, so file order is kept. The list is built
// from m's head, so m must come without registers.
void ParseIodLines(FILE *f, IoModule *m, void (*added)(IoModule *, IoRegister *, IoBitField *, void *), void *user) {
  IoRegister *reg = nullptr, **regtail = &m->registers;
  IoBitField *field = nullptr, **fieldtail = nullptr;
  IoFieldValue **valuetail = nullptr;
  std::string line;
  while (ReadIodLine(f, line)) {
    // A line of blanks declares nothing.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (!blank(line[0])) {
      reg = new IoRegister{};
      reg->size = line[0] == 'B' || line[0] == 'b' ? 1 : line[0] == 'W' || line[0] == 'w' ? 2 : 4;
      const char *p = column(line, 3);
      reg->address = hexat(p) + m->offset;
      if (*p == ',') p++;
      reg->description = p;
      *regtail = reg;
      regtail = &reg->next;
      fieldtail = &reg->fields;
      // Value lines directly after a register have no field to join and are skipped.
      field = nullptr;
      if (added) added(m, reg, nullptr, user);
    } else if (!blank(line[1])) {
      if (!reg) continue;
      field = new IoBitField{};
      field->reg = reg;
      field->code = line[1];
      const char *p = column(line, 4);
      uint32_t high = hexat(p);
      p = pastcomma(p);
      uint32_t low = hexat(p);
      p = pastcomma(p);
      SetFieldBounds(field, high, low);
      field->description = p;
      *fieldtail = field;
      fieldtail = &field->next;
      valuetail = &field->values;
      // Runs before the field's value lines are read, so the callback sees an empty value list.
      if (added) added(m, reg, field, user);
    } else {
      if (!field) continue;
      IoFieldValue *v = new IoFieldValue{};
      v->field = field;
      const char *p = column(line, 3);
      if (*p == 'X') {
        v->catchall = 1;
        p++;
      } else {
        v->value = hexat(p);
      }
      v->text = pastcomma(p);
      field->nvalues++;
      *valuetail = v;
      valuetail = &v->next;
    }
  }
}

namespace {
template <typename T, typename F>
void freelist(T *n, F inner) {
  // The link is read before the node is deleted, and inner frees the node's own lists first.
  while (n) {
    T *next = n->next;
    inner(n);
    delete n;
    n = next;
  }
}
}  // namespace

// What the item pointers refer to is not released, and the caller's pointer to the list is left
// dangling.
void FreeIoRegisters(IoRegister *r) {
  freelist(r, [](IoRegister *x) {
    freelist(x->fields, [](IoBitField *f) { freelist(f->values, [](IoFieldValue *) {}); });
  });
}

std::string RegisterLabel(const IoRegister *r) {
  std::string s(r->description.size() + 48, '\0');
  // The fixed text and two 8-digit numbers fit into the 48 spare bytes; snprintf's result then
  // trims the string to its real length.
  s.resize(snprintf(s.data(), s.size(), "[%08lx] %s    <0x%x>", (unsigned long)r->address, r->description.c_str(),
                    r->value));
  return s;
}

namespace {
std::string joined(const char *format, const std::string &a, const std::string &b, uint32_t v) {
  std::string s(a.size() + b.size() + 32, '\0');
  s.resize(snprintf(s.data(), s.size(), format, a.c_str(), b.c_str(), v));
  return s;
}
}  // namespace

std::string FieldLabel(const IoBitField *f) {
  uint32_t v = FieldValue(f->reg->value, f);
  // A lone value line lends its text to whatever the value is.
  if (f->nvalues == 1 && f->values) return joined("%s   %s 0x%x", f->description, f->values->text, v);
  // The first match wins, with a catch-all standing for 0 in this pass. Failing that, the next
  // loop takes the first catch-all for any value, and without one the bare number is shown. Angle
  // brackets mark a text matched by its own value.
  for (const IoFieldValue *x = f->values; x; x = x->next)
    if ((x->catchall ? 0 : x->value) == v)
      return joined(x->catchall ? "%s   %s 0x%x" : "%s   %s <0x%x>", f->description, x->text, v);
  for (const IoFieldValue *x = f->values; x; x = x->next)
    if (x->catchall) return joined("%s   %s 0x%x", f->description, x->text, v);
  std::string s(f->description.size() + 32, '\0');
  s.resize(snprintf(s.data(), s.size(), "%s   <0x%x>", f->description.c_str(), v));
  return s;
}
