// The memory commands dump, fill and mm, the dump line formatter and the
// memory fill they use, and the option reader the inspection commands share.
#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/expr.h"
#include "command/inspect.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/runstate.h"
#include "model/target.h"
#include "model/util.h"
#include "model/valfmt.h"

static bool endsgroup(char c) { return (unsigned char)c < '!' || c == 0x7f || c == ':' || c == ';'; }

const char *readoptions(const char *p, OptionTaker take, void *user) {
  while (*p == '/' && !filenameword(p)) {
    p++;
    while (!endsgroup(*p) && *p != '/') {
      const char *at = p;
      int r = take(user, *p, &p);
      if (r == 0) {
        badoption(at);
        return nullptr;
      }
      if (r < 0) {
        cmdstate.norefresh = 1;
        return nullptr;
      }
      if (p == at) p++;
    }
    p = skipblanks(p);
  }
  return p;
}

// ---------------------------------------------------------------------------
// Dump lines and fill.

// A dump or fill over a large range ends on the stop request as a go does;
// asked every so many steps, not at each.
static bool stoprequested(uint32_t step) { return step % 4096 == 0 && StopRequested(); }

const char *DumpValueFormat(int unit, int format) {
  if (unit != 1 && unit != 2 && unit != 4) unit = 1;
  if (format < 1 || format > 4) format = 4;
  static const char *const formats[4][3] = {{"%+08zl ", "%+016zl ", "%+032zl "},
                                            {"%+03ol ", "%+06ol ", "%+012ol "},
                                            {"%+03l ", "%+05l ", "%+012l "},
                                            {"%+02hl ", "%+04hl ", "%+08hl "}};
  return formats[format - 1][unit == 1 ? 0 : unit == 2 ? 1 : 2];
}

int32_t DumpUnitValue(uint32_t addr, int unit) {
  return unit == 1 ? getbyte(addr) : unit == 2 ? getword(addr) : (int32_t)getlong(addr);
}

char DumpAsciiChar(uint8_t byte) {
  char c = (char)(byte & 0x7f);
  return c < 0x20 || c == 0x7f ? '.' : c;
}

void DumpMemoryLines(uint32_t start, uint32_t end, int unit, int format, int ascii) {
  if (unit != 1 && unit != 2 && unit != 4) unit = 1;
  const char *fmt = DumpValueFormat(unit, format);
  std::string line;
  char field[48];
  ClearStopRequest();
  for (uint32_t a = start, n = 1;; a += 16, n++) {
    line.assign(field, (size_t)fmtbuf(field, sizeof field, "%+08hl ", a));
    for (int i = 0; i < 16; i += unit)
      line.append(field, (size_t)fmtbuf(field, sizeof field, fmt, DumpUnitValue(a + i, unit)));
    if (ascii)
      for (int i = 0; i < 16; i++) line += DumpAsciiChar(getbyte(a + i));
    putmsg(line.c_str(), "\n", nullptr);
    // The last line of the address space ends the dump instead of wrapping.
    if (end - a < 16) break;
    if (stoprequested(n)) {
      puterr("dump: interrupted\n", nullptr);
      break;
    }
  }
}

void FillTargetMemory(uint32_t from, uint32_t to, int unit, int verify, int32_t value, int random) {
  if (unit != 1 && unit != 2 && unit != 4) return;
  std::minstd_rand gen;
  if (random) gen.seed((unsigned)std::chrono::steady_clock::now().time_since_epoch().count());
  ClearStopRequest();
  // A full memory image is reported once, by the first write that fails.
  int overflows = memimage.overflows;
  for (uint32_t a = from, n = 1; a <= to; a += unit, n++) {
    uint32_t v = random ? (uint32_t)(gen() & 0x7fff) : (uint32_t)value;
    uint32_t back;
    if (unit == 1) {
      putbyte(a, (uint8_t)v);
      back = getbyte(a);
      v &= 0xff;
    } else if (unit == 2) {
      putword(a, (uint16_t)v);
      back = getword(a);
      v &= 0xffff;
    } else {
      putlong(a, v);
      back = getlong(a);
    }
    if (memimage.overflows != overflows) return;
    if (verify && back != v) {
      puterr(" NO Verify at: ", hexstr(a), nullptr);
      return;
    }
    if (stoprequested(n)) {
      puterr("fill: interrupted\n", nullptr);
      return;
    }
    if (0xffffffffu - a < (uint32_t)unit) break;   // never past the top of the address space
  }
}

// ---------------------------------------------------------------------------
// The commands.

struct MemOptions {
  int unit = 1, format = 4, ascii = 0, random = 0, verify = 0;
  const char *letters;   // the letters the command takes besides the units
};

static int takememoption(void *user, char letter, const char **cursor) {
  MemOptions *o = (MemOptions *)user;
  char c = (char)(letter & ~0x20);
  if (c == 'B' || c == 'W' || c == 'L') {
    o->unit = c == 'B' ? 1 : c == 'W' ? 2 : 4;
    return 1;
  }
  if (!strchr(o->letters, c)) return 0;
  switch (c) {
    case 'A': o->ascii = 1; return 1;
    case 'R': o->random = 1; return 1;
    case 'V': o->verify = 1; return 1;
    case 'F': {
      const char *p = *cursor;
      if (p[1] != ':') {
        puterr(" Wrong option ", p - 1, nullptr);
        return -1;
      }
      static const char letters[] = "BODH";
      const char *k = p[2] ? strchr(letters, p[2] & ~0x20) : nullptr;
      if (!k) {
        puterr(" Wrong Option for /F ", p + 2, nullptr);
        return -1;
      }
      o->format = (int)(k - letters) + 1;
      *cursor = p + 3;
      return 1;
    }
  }
  return 0;
}

// An address or count argument: a number, or the address of an array.
static bool numberarg(const char **cursor, uint32_t *out) {
  const char *p = skipblanks(*cursor);
  if (!*p || *p == ';' || *p == '}' || *p == ',') return false;
  int error = 0;
  ValueNode *node = xexpr(&p, &error, 1);
  bool ok = !error && !isfloating(node->type);
  if (ok) *out = topstep(node->type) == 3 ? node->address : node->value.u;
  xfree(node);
  *cursor = skipblanks(p);
  return ok;
}

static const char *failed(const char *text) {
  puterr(text, nullptr);
  cmdstate.norefresh = 1;
  return nullstr;
}

// The range of dump and fill: start, then an end address or ',' and a count.
// Answers 0, or the error: 1 start, 2 count or end, 3 zero count.
static int readrange(const char **cursor, uint32_t *start, uint32_t *end) {
  if (!numberarg(cursor, start)) return 1;
  const char *p = *cursor;
  bool bycount = *p == ',';
  if (bycount) p++;
  uint32_t n;
  if (!numberarg(&p, &n)) return 2;
  *cursor = p;
  if (bycount) {
    if (n == 0) return 3;
    *end = *start + (n - 1);   // a range past the top wraps and is refused
  } else {
    *end = n;
  }
  return 0;
}

const char *cmd_dump(const char *args, int) {
  MemOptions o;
  o.letters = "AF";
  const char *p = readoptions(args, takememoption, &o);
  if (!p) return nullstr;
  uint32_t start, end;
  switch (readrange(&p, &start, &end)) {
    case 1: return failed(" Wrong Start Address for DUMP ");
    case 2: case 3: return failed(" Wrong Size or End Address for DUMP ");
  }
  if (end < start) return failed(" Wrong Range for DUMP ");
  DumpMemoryLines(start, end, o.unit, o.format, o.ascii);
  return p;
}

const char *cmd_fill(const char *args, int) {
  MemOptions o;
  o.letters = "RV";
  const char *p = readoptions(args, takememoption, &o);
  if (!p) return nullstr;
  uint32_t start, end, value = 0;
  switch (readrange(&p, &start, &end)) {
    case 1: return failed(" Wrong Start Address for FILL ");
    case 2: return failed(" Wrong Size or End Address for FILL ");
    case 3: return failed(" Illegal count (zero) ");
  }
  if (end < start) return failed(" Wrong Range for FILL ");
  if (!o.random && !numberarg(&p, &value)) return failed(" Missing Filler Value ");
  FillTargetMemory(start, end, o.unit, o.verify, (int32_t)value, o.random);
  uinotify.refresh(REFRESH_MEMORY, 0);
  return p;
}

const char *cmd_mm(const char *args, int) {
  MemOptions o;
  o.letters = "";
  const char *p = readoptions(args, takememoption, &o);
  if (!p) return nullstr;
  uint32_t addr, value;
  if (!numberarg(&p, &addr)) return failed(" Wrong Start Address for FILL ");
  if (*p == ',') p++;
  if (!numberarg(&p, &value)) return failed(" Missing Value ");
  FillTargetMemory(addr, addr, o.unit, 0, (int32_t)value, 0);
  uinotify.refresh(REFRESH_MEMORY, 0);
  return p;
}
