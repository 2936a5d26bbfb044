// Result printing: a value by a format letter or by its type, strings and
// characters with escapes, doubles in fixed or exponent form, and the
// evaluation display of the evaluation commands.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/expr.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/output.h"
#include "model/hooks.h"
#include "model/target.h"
#include "model/util.h"
#include "model/valfmt.h"
#include "model/values.h"

enum { STRINGROOM = 1280 };
// The line record kind of a function start.
enum { LINE_FUNCSTART = 0x20 };

int isptrscalar(const ValueNode *node) {
  unsigned top = topstep(node->type);
  return (top == 1 || top == 3) && basecode(node->type) <= 10;
}

// One character as the C and S forms write it.
static void escapechar(std::string &out, unsigned char c) {
  if (c >= 32 && c != 127) {
    out += (char)c;
    return;
  }
  static const char controls[] = {7, 8, 12, 10, 13, 9, 11};
  static const char letters[] = "abfnrtv";
  out += '\\';
  for (int i = 0; i < 7; i++)
    if (controls[i] == (char)c) {
      out += letters[i];
      return;
    }
  char buf[8];
  out.append(buf, (size_t)fmtbuf(buf, sizeof buf, "%oc", c));
}

// The text at addr, read 20 bytes at a time, up to its zero byte or the
// room of one result.
static void putstring(uint32_t addr, bool quoted) {
  std::string text;
  bool ended = false, full = false;
  uint8_t chunk[20];
  while (!ended && !full) {
    getbytes(chunk, addr, sizeof chunk);
    addr += sizeof chunk;
    for (uint8_t c : chunk) {
      if (c == 0) {
        ended = true;
        break;
      }
      std::string piece;
      if (quoted) escapechar(piece, c);
      else piece += (char)c;
      // An escape that no longer fits ends the copy.
      if (text.size() + piece.size() > STRINGROOM) {
        full = true;
        break;
      }
      text += piece;
      if (text.size() == STRINGROOM) {
        full = true;
        break;
      }
    }
  }
  if (!ended && text.size() > 3) text.replace(text.size() - 3, 3, "...");
  const char *q = quoted ? "\"" : "";
  putmsg(q, text.c_str(), q, nullptr);
}

std::string doubletext(double x) {
  if (!std::isfinite(x)) return std::isnan(x) ? "nan" : x < 0 ? "-inf" : "inf";
  char buf[64];
  int n = fmtbuf(buf, sizeof buf - 1, "%.10d", x);
  buf[n] = 0;
  const char *p = buf;
  bool neg = *p == '-';
  if (neg) p++;
  std::string digits;
  for (; *p && *p != 'e' && *p != 'E'; p++)
    if (*p >= '0' && *p <= '9') digits += *p;
  int e = *p ? atoi(p + 1) : 0;
  // At most ten significant digits: the last decimal goes.
  if (digits.size() > 10) digits.resize(10);
  while (digits.size() > 2 && digits.back() == '0') digits.pop_back();
  if (digits.size() < 2) digits += '0';
  std::string out = neg ? "-" : "";
  if (x == 0) e = 0;
  if (e >= -4 && e <= -1) {
    out += "0.";
    out.append((size_t)(-e - 1), '0');
    std::string d = digits;
    if (d.size() > 1 && d.back() == '0') d.pop_back();
    out += d;
  } else if (e >= 0 && e <= 6) {
    std::string whole = digits.substr(0, 1), frac = digits.substr(1);
    for (int i = 0; i < e; i++) {
      whole += frac.empty() ? '0' : frac[0];
      if (!frac.empty()) frac.erase(0, 1);
    }
    if (frac.empty()) frac = "0";
    out += whole + "." + frac;
  } else {
    char exp[16];
    int k = fmtbuf(exp, sizeof exp, "e%ac%+02l", e < 0 ? '-' : '+', e < 0 ? -e : e);
    out += digits.substr(0, 1) + "." + digits.substr(1) + std::string(exp, (size_t)k);
  }
  return out;
}

void putdouble(const double *value) { putmsg(doubletext(*value).c_str(), nullptr); }

// The size group of the b, h and x forms: 0 char, 1 short, 2 int or long,
// 3 anything else.
static int sizegroup(uint32_t type) {
  if (isderived(type)) return 3;
  unsigned c = basecode(type);
  if (c >= 8 && c <= 11) return 0;
  if (c >= 16 && c <= 18) return 1;
  if ((c >= 24 && c <= 26) || (c >= 32 && c <= 34)) return 2;
  return 3;
}

// Masks the value to its type's width for the unsigned forms. The h forms
// are masked as well, so that a short -1 shows as ffff in them as it does in
// the x form.
static void putnumber(const ValueNode *node, const char *fmt) {
  uint32_t v = node->value.u;
  if (fmt[0] == '0' || fmt[1] == 'u' || (fmt[0] == '%' && fmt[1] == '+' && fmt[4] == 'h')) {
    unsigned c = basecode(node->type);
    if (!isderived(node->type)) {
      if ((c >= 8 && c <= 11) || c == 75) v &= 0xFF;
      else if ((c >= 16 && c <= 18) || c == 76) v &= 0xFFFF;
      else if (c == DT_TC_POINTER) v &= tgtptrmask(v);
    }
  }
  putfmt(1, fmt, (int32_t)v);
}

static void putone(ValueNode *node, int format);

static void putmembers(ValueNode *node, int format) {
  VarRecord v{};
  v.type = node->type;
  v.deriv = node->deriv;
  TypeDesc *d = typedescof(&v);
  putmsg("{", nullptr);
  if (d) {
    for (const VarRecord *m = d->members; m->name; m++) {
      if (m != d->members) putmsg(", ", nullptr);
      putmsg(m->name, "=", nullptr);
      ValueNode child{};
      child.type = m->type;
      child.deriv = m->deriv;
      child.ptrclass = (int16_t)m->attr;
      child.core = node->core;
      child.address = node->address + (uint32_t)m->value;
      child.storage = VS_MEMORY;
      fetchvalue(&child);
      putone(&child, format);
    }
  }
  putmsg("}", nullptr);
}

static const char *functionat(uint32_t addr) {
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
    if (r->kind == LINE_FUNCSTART && r->addr == addr) return r->func ? r->func->name : r->fname ? r->fname : "";
  return nullptr;
}

static void putone(ValueNode *node, int format) {
  uint32_t type = node->type;
  unsigned code = basecode(type), top = topstep(type);
  bool aggregate = top == 3 || (!isderived(type) && (code == DT_TC_STRUCT || code == DT_TC_UNION));
  bool floating = isfloating(type);
  static const char *const bforms[] = {"0b%+08z", "0b%+016z", "0b%+032z", "0b%z"};
  static const char *const hforms[] = {"%+02h", "%+04h", "%+08hL", "%hl"};
  static const char *const xforms[] = {"0x%+02h", "0x%+04h", "0x%+08hL", "0x%hl"};
  const char *fmt = nullptr;
  if (!aggregate && !floating) {
    switch (format) {
      case 'C': {
        std::string c;
        escapechar(c, (unsigned char)node->value.u);
        putfmt(1, "'%p'", c.c_str());
        return;
      }
      case 'b': fmt = bforms[sizegroup(type)]; break;
      case 'c': fmt = "%ac"; break;
      case 'd': fmt = "%l"; break;
      case 'h': fmt = hforms[sizegroup(type)]; break;
      case 'o': fmt = "0%ol"; break;
      case 'u': fmt = "%ul"; break;
      case 'x': fmt = xforms[sizegroup(type)]; break;
      default: break;
    }
  }
  if ((format == 'S' || format == 's') && isptrscalar(node)) {
    uint32_t addr = top == 3 ? node->address : node->value.u;
    if (!addr) putmsg("NULL", nullptr);
    else putstring(addr, format == 'S');
    return;
  }
  if (fmt) return putnumber(node, fmt);
  if (aggregate && !outstate.monitor.on && !outstate.textresults) {
    uinotify.aggregate(node, node->text, format);
    return;
  }
  if (!isderived(type) && (code == DT_TC_STRUCT || code == DT_TC_UNION)) return putmembers(node, format);
  if (top == 1) {
    if (dt_step(type, 1) == DT_DERIV_FUNC && node->value.u) {
      if (const char *name = functionat(node->value.u)) {
        putmsg("(", name, ")", nullptr);
        return;
      }
    }
    if (node->value.u) putfmt(1, "0x%hl", node->value.u);
    else putmsg("NULL", nullptr);
    return;
  }
  if (top == 3) return putfmt(1, "@0x%hl", node->address);
  if (isderived(type)) return putfmt(1, "0x%hl", node->value.u);
  if (code == DT_TC_SFRACT) return putfmt(1, "%1.5f", node->value.l * (1.0 / 32768));
  if (code == DT_TC_LFRACT) return putfmt(1, "%1.9f", node->value.l * (1.0 / 2147483648.0));
  if (floating) return putdouble(&node->value.d);
  if (code >= 74 && code <= 78) {
    VarRecord v{};
    v.type = type;
    v.deriv = node->deriv;
    if (TypeDesc *d = typedescof(&v))
      for (const VarRecord *m = d->members; m->name; m++)
        if (m->value == node->value.l) return putfmt(1, "%p", m->name);
    // One of 4 bytes with no negative value is an unsigned int, as the
    // program computes with it: 3000000000 is no negative number.
    if (code == DT_TC_LONGENUM && !enumissigned(type, node->deriv))
      return putfmt(1, "%ul (unknown enum value)", node->value.u);
    return putfmt(1, "%l (unknown enum value)", node->value.l);
  }
  if (node->storage == VS_REGISTER || node->storage == 18 || node->storage == 19) return putfmt(1, "0x%hl", node->value.u);
  if (node->storage == VS_COUNTER) return putfmt(1, "%ul", node->value.u);
  // The base type's own format, which follows the display radix. A bit
  // field of all 32 bits that is not signed holds an unsigned int: its
  // value above 0x7fffffff is no negative number.
  if ((code == DT_TC_INTBITS || code == DT_TC_LONGBITS) && promotedtype(node) != DT_TC_INT)
    code = code == DT_TC_INTBITS ? DT_TC_UINT : DT_TC_ULONG;
  const char *deffmt = typefmt(typeindex(code), nullptr);
  putnumber(node, *deffmt ? deffmt : "%l");
}

void putresult(ValueNode *node, int format) {
  if (!node) return;   // an extension's call without a value
  if (!node->count) return putone(node, format);
  uint32_t addr = node->address;
  ValueWord value = node->value;
  uint32_t step = nodetypesize(node);
  putmsg("{", nullptr);
  for (uint32_t i = 0; i < node->count; i++) {
    if (i) {
      putmsg(", ", nullptr);
      node->address += step;
      fetchvalue(node);
    }
    putone(node, format);
  }
  putmsg("}", nullptr);
  node->address = addr;
  node->value = value;
}

void putevaluation(ValueNode *node, int format) {
  unsigned code = basecode(node->type);
  // A char array shown as a string is a value like any other.
  bool aggregate = !node->count && !((format == 'S' || format == 's') && isptrscalar(node)) &&
                   (topstep(node->type) == 3 || (!isderived(node->type) && (code == DT_TC_STRUCT || code == DT_TC_UNION)));
  if (aggregate) {
    putresult(node, format);
    if (outstate.textresults) putmsg("\n", nullptr);
    return;
  }
  // The whole text, an assignment's too: "    .a = 7 = 7".
  putmsg("    ", node->text, " = ", nullptr);
  putresult(node, format);
  putmsg("\n", nullptr);
}
