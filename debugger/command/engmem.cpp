// The line-mode engine's memory, listing, register and symbol commands: d,
// m, e, a, r and l.
#include <cctype>
#include <cstring>
#include <string>

#include "command/engine.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "sim/decode.h"
#include "model/hooks.h"
#include "sim/opcodes.h"
#include "model/pattern.h"
#include "model/target.h"
#include "model/util.h"

// A reference, not a copy: moving cur moves the cursor that lexpr, getident and the rest of the
// interpreter parse from, so a command must leave it after the text it has used.
static const char *&cur = engstate.cursor;

// The first d shows 128 bytes, eight rows of 16; d, m, e and a share the one address, so each
// starts where the last of them ended.
EngineCmdState engcmd = {0, 'b', 128, 22, 'h', 0, 0};

// The letters of a command: right after it ("db", "wm"), or as a word of
// only those letters ("m w 0x200"). "d buf" names an address.
std::string cmdletters(const char *allowed) {
  // strchr also finds the terminating NUL of the set, so c is tested first; without that the scans
  // below would run past the end of the text.
  auto inset = [&](char c) { return c && strchr(allowed, c) != nullptr; };
  const char *p = cur;
  if (!inset(*p)) {
    p = skipwhite(p);
    const char *q = p;
    while (inset(*q)) q++;
    // For "d buf" the scan stops at 'u', which ends no word, so the answer is empty and cur stays
    // put for the address to be parsed.
    if (q == p || (*q && *q != ' ' && *q != '\t' && *q != ';' && *q != '}' && *q != '\n')) return "";
  }
  const char *start = p;
  while (inset(*p)) p++;
  cur = p;
  return std::string(start, p - start);
}

// A range: [start] [, end | , # count]. Answers which parts were given.
struct Range {
  bool hasstart = false, hasend = false, hascount = false;
  uint32_t start = 0, end = 0;
  int32_t count = 0;
};

// For "0x100,#32" start is 0x100 and count 32; for ",0x1ff" just hasend is set and the caller
// supplies the start. A part not given stays 0, so callers test the flags and not the values.
static Range readrange(void) {
  Range r;
  cur = skipwhite(cur);
  if (!endofargs(cur)) {
    r.start = (uint32_t)lexpr();
    r.hasstart = true;
  }
  cur = skipwhite(cur);
  if (*cur == ',') {
    cur = skipwhite(cur + 1);
    if (*cur == '#') {
      cur++;
      r.count = lexpr();
      r.hascount = true;
    } else {
      r.end = (uint32_t)lexpr();
      r.hasend = true;
    }
  }
  return r;
}

static int unitsize(char unit) { return unit == 'l' ? 4 : unit == 'w' ? 2 : 1; }


void cmd_display(void) {
  std::string letters = cmdletters("bwl");
  // The last letter wins, and the unit stays set for later d and m commands without a letter.
  if (!letters.empty()) engcmd.unit = letters.back();
  Range r = readrange();
  uint32_t addr = r.hasstart ? r.start : engcmd.addr;
  if (r.hascount) engcmd.dcount = r.count;
  // Counted wider than the addresses: a range up to the last address wraps.
  uint64_t bytes = r.hasend ? (uint64_t)(uint32_t)(r.end - addr) + 1 : (uint32_t)engcmd.dcount;
  ClearStopRequest();
  // Whole rows are shown: 0 to 0x11 is 18 bytes, which gives two rows and leaves addr at 0x20.
  for (uint64_t done = 0; done < bytes; done += 16, addr += 16) {
    if (done && StopRequested()) break;
    unsigned char b[16];
    getbytes(b, addr, 16);
    lprintf("0x%+08hl   ", addr);
    for (int i = 0; i < 16; i += unitsize(engcmd.unit)) {
      // The value is built from single bytes, high byte first, so the text does not depend on the
      // byte order of the host.
      if (engcmd.unit == 'l')
        lprintf("%+08hl ", (uint32_t)b[i] << 24 | (uint32_t)b[i + 1] << 16 | (uint32_t)b[i + 2] << 8 | b[i + 3]);
      else if (engcmd.unit == 'w')
        lprintf("%+04hi ", b[i] << 8 | b[i + 1]);
      else
        lprintf("%+02hi ", b[i]);
    }
    char chars[17];
    for (int i = 0; i < 16; i++) {
      // Bit 7 is dropped before the test, so 0xC1 shows as 'A'; control codes and 127 become dots.
      char c = (char)(b[i] & 0x7f);
      chars[i] = (c < ' ' || c == 127) ? '.' : c;
    }
    chars[16] = 0;
    lprintf("  %p\n", chars);
  }
  engcmd.addr = addr;
}

static void writeunit(uint32_t addr, char unit, uint32_t v) {
  if (unit == 'l')
    putlong(addr, v);
  else if (unit == 'w')
    putword(addr, (uint16_t)v);
  else
    putbyte(addr, (uint8_t)v);
}

static uint32_t readunit(uint32_t addr, char unit) {
  return unit == 'l' ? getlong(addr) : unit == 'w' ? getword(addr) : getbyte(addr);
}

static bool consoleprompts(void) { return !engio.input && !engio.quietconsole; }

// Reads one answer line without its newline.
static std::string readanswer(void) {
  // Room for 512 characters of a console line plus the '\n' and NUL that engread adds.
  char buf[514];
  int n = engread(buf, sizeof buf);
  if (n && buf[n - 1] == '\n') n--;
  return std::string(buf, n);
}

// m s: quoted texts and "?count" lines written byte by byte.
static void modifystrings(uint32_t addr) {
  // Items are separated by commas and written one after the other; no NUL is added behind a text.
  for (;;) {
    cur = skipwhite(cur);
    if (*cur == '"') {
      for (cur++; *cur && *cur != '"'; cur++) {
        int c = *cur == '\\' ? unescape(&cur, "") : (unsigned char)*cur;
        putbyte(addr++, (uint8_t)c);
      }
      if (*cur) cur++;
    } else if (*cur == '?') {
      cur++;
      int32_t n = lexpr();
      std::string line = readanswer();
      // "?5" answered with "hello world" writes the five bytes of "hello". A shorter answer is not
      // padded, and a count of zero or less takes the whole line.
      size_t count = n > 0 ? std::min<size_t>((size_t)n, line.size()) : line.size();
      for (size_t i = 0; i < count; i++) putbyte(addr++, (uint8_t)line[i]);
    } else {
      break;
    }
    cur = skipwhite(cur);
    if (*cur != ',') break;
    cur++;
  }
  engcmd.addr = addr;
}

void cmd_modify(void) {
  std::string letters = cmdletters("bwls");
  if (letters == "s") {
    uint32_t addr = (uint32_t)lexpr();
    cur = skipwhite(cur);
    if (*cur == ',' || *cur == '=') cur++;
    return modifystrings(addr);
  }
  if (!letters.empty()) engcmd.unit = letters.back();
  int size = unitsize(engcmd.unit);
  cur = skipwhite(cur);
  uint32_t addr = engcmd.addr;
  // A leading '=' means no address was given, so "m =5" writes at the address where the last
  // command ended.
  if (!endofargs(cur) && *cur != '=') addr = (uint32_t)lexpr();
  cur = skipwhite(cur);
  if (*cur == ',' || *cur == '=') cur++;
  // Values on the command line are written without prompting: "m w 0x200,1,2" puts 1 at 0x200 and
  // 2 at 0x202, and leaves the next address at 0x204.
  if (!endofargs(cur)) {
    for (;;) {
      writeunit(addr, engcmd.unit, (uint32_t)lexpr());
      addr += size;
      cur = skipwhite(cur);
      if (*cur != ',') break;
      cur++;
    }
    engcmd.addr = addr;
    return;
  }
  for (;;) {
    if (consoleprompts()) lprintf("0x%+08hl: 0x%+0nhl = ", addr, size * 2, readunit(addr, engcmd.unit));
    // engread answers an empty line once the console has ended, and an empty line here means "go
    // on to the next unit", so without this check the loop would not end.
    if (!engio.input && engconsoleended()) break;
    std::string line = readanswer();
    if (line == ".") break;
    if (!line.empty()) {
      // lexpr parses from the shared cursor, so it is pointed into the answer for a moment and put
      // back before line is destroyed.
      const char *save = cur;
      cur = line.c_str();
      writeunit(addr, engcmd.unit, (uint32_t)lexpr());
      cur = save;
    }
    addr += size;
  }
  engcmd.addr = addr;
}

// Whether an engine read or write break covers the address: the listing's
// mark. Asked without the break check, which would leave a hit pending.
static bool breakcovers(uint32_t addr) {
  for (EngineBreak *b = engstate.brklist; b; b = b->next)
    if ((b->flags & (BRK_READ | BRK_WRITE)) && !(b->flags & (BRK_ANY | BRK_REMOVED)) && addr >= b->low &&
        addr <= b->high)
      return true;
  return false;
}

static void labelline(uint32_t addr) {
  EngineSymbol *s = nearsym(addr);
  // nearsym answers the nearest symbol at or below addr, so the equality test keeps a label from
  // showing inside its routine. Of several symbols with this value the first in the list is shown.
  if (s && s->value == addr) lprintf("    0x%+0nhl %np%p:\n", 8, addr, 17, "", s->name);
}

void cmd_examine(void) {
  Range r = readrange();
  uint32_t addr = r.hasstart ? r.start : engcmd.addr;
  // A count of zero is ignored and the previous number of lines stays in force.
  if (r.hascount && r.count) engcmd.ecount = r.count;
  // An end of 0 counts as no end, so the listing then runs by lines.
  bool bycount = !r.hasend || r.hascount || (r.hasend && r.end == 0);
  int lines = engcmd.ecount;
  char text[DECTEXTSIZE];
  ClearStopRequest();
  // first lets one line out before a stop request is looked at.
  for (bool first = true; bycount ? lines > 0 : addr <= r.end; first = false) {
    if (!first && StopRequested()) break;
    labelline(addr);
    const char *mark = "    ";
    if (!englisting) {
      if (addr == getpc())
        mark = "--> ";
      else if (breakcovers(addr))
        mark = "(B) ";
    }
    int len = decode(addr, DEC_TEXT, text);
    lprintf("%p0x%+08hl ", mark, addr);
    for (int i = 0; i < 9; i++) {
      if (i < len)
        lprintf("%+02hi", getbyte(addr + i));
      else
        lprintf("  ");
    }
    lprintf(" %p\n", text);
    uint32_t was = addr;
    addr += len;
    lines--;
    // Unsigned wrap: four bytes at 0xfffffffc take addr to 0, which is still below the end of the
    // range, so the loop would start over from the bottom of memory.
    if (addr < was) break;   // past the last address
  }
  engcmd.addr = addr;
}

// The line assembler: a label defines a symbol, an expression moves on by its
// value; this target's tables offer no assembler forms for instructions.
static int asmline(const char *line, uint32_t addr) {
  // The cursor is borrowed to parse the answer line and restored before returning, since the
  // caller's string does not outlive the call.
  const char *save = cur;
  cur = skipwhite(line);
  int result = 0;
  for (;;) {
    if (!isalpha((unsigned char)*cur) && *cur != '_') {
      // The value is the distance to move: "loop: 8" at 0x100 defines loop as 0x100 and goes on at
      // 0x108. A label alone or an error answers 0, so the same address is asked for again.
      result = lexpr();
      break;
    }
    char name[64];
    getident(name, sizeof name);
    if (*cur == ':') {
      cur++;
      defsym(name, addr);
      cur = skipwhite(cur);
      if (!*cur) break;
      continue;
    }
    if (!findmnemonic(name)) {
      engerror(MSG_ILLEGAL_INSTRUCTION);
    } else {
      engerror(MSG_INCOMPATIBLE_ADDRESSING_MODE);
    }
    break;
  }
  cur = save;
  return result;
}

void cmd_assemble(void) {
  uint32_t addr = engcmd.addr;
  if (!endofargs(cur)) addr = (uint32_t)lexpr();
  char text[DECTEXTSIZE];
  for (;;) {
    // The length of the instruction already there is the step an empty answer takes.
    int len = decode(addr, DEC_TEXT, text);
    if (consoleprompts()) {
      EngineSymbol *s = nearsym(addr);
      if (s && s->value == addr) lprintf("0x%+08hl  %p:\n", addr, s->name);
      lprintf("0x%+08hl     %-40p", addr, text);
    }
    if (!engio.input && engconsoleended()) break;
    std::string line = readanswer();
    if (line == ".") break;
    if (line.empty() || !*skipwhite(line.c_str()))
      addr += len;
    else
      addr += asmline(line.c_str(), addr);
  }
  engcmd.addr = addr;
}

void FormatRegisterText(char *buf) { FormatCoreRegisterText(buf, 0); }

// buf must hold 1000 bytes, the limit both fmtbuf calls work within.
void FormatCoreRegisterText(char *buf, int core) {
  core = core ? 1 : 0;
  const uint32_t *r = tgtstate.regs[core];
  int n = fmtbuf(buf, 1000,
                 " r0:%+08hl   r8:%+08hl  r16:%+08hl  r24:%+08hl\n r1:%+08hl   r9:%+08hl  r17:%+08hl  r25:%+08hl\n"
                 " r2:%+08hl  r10:%+08hl  r18:%+08hl  r26:%+08hl\n r3:%+08hl  r11:%+08hl  r19:%+08hl  r27:%+08hl\n"
                 " r4:%+08hl  r12:%+08hl  r20:%+08hl  r28:%+08hl\n r5:%+08hl  r13:%+08hl  r21:%+08hl  r29:%+08hl\n"
                 " r6:%+08hl  r14:%+08hl  r22:%+08hl  r30:%+08hl\n r7:%+08hl  r15:%+08hl  r23:%+08hl  r31:%+08hl\n"
                 "     xer:%+08hl  cr:%+08hl  ctr:%+08hl\n      lr:%+08hl  pc:%+08hl\n",
                 r[0], r[8], r[16], r[24], r[1], r[9], r[17], r[25], r[2], r[10], r[18], r[26], r[3], r[11], r[19],
                 r[27], r[4], r[12], r[20], r[28], r[5], r[13], r[21], r[29], r[6], r[14], r[22], r[30], r[7], r[15],
                 r[23], r[31], r[REG_XER - 1], r[REG_CR - 1], r[REG_CTR - 1], r[REG_LR - 1], r[REG_PC - 1]);
  // The counters are reached through pointers that are null while their symbols are not defined;
  // they then read as 0. The instruction count is the same one for both cores.
  uint32_t instr = tgtstate.nbins ? *tgtstate.nbins : 0;
  uint32_t cycles = core ? cyclecount(0, 1) : tgtstate.time ? *tgtstate.time : 0;
  n += fmtbuf(buf + n, 1000 - n, "\n   Instr.: %+010ul\n   Cycles: %+010ul %+010ul ", instr, runstate.lastcycles[core],
              cycles);
  buf[n] = 0;
}

void cmd_registers(void) {
  bool withinstr = *cur == 'i';
  if (withinstr) cur++;
  char buf[1000];
  FormatRegisterText(buf);
  lprintf("%p", buf);
  if (withinstr) {
    char text[DECTEXTSIZE];
    decode(getpc(), DEC_TEXT, text);
    lprintf(" (%p)", text);
  }
  lprintf("\n");
}

void cmd_list(void) {
  std::string letters = cmdletters("spfi");
  // 's' lists names without a leading dot, 'p' those with one, 'f' the engine functions; 'i'
  // passes both filters below and lists every symbol.
  char which = letters.empty() ? 's' : letters.back();
  int cols = 1;
  if (isdigit((unsigned char)*cur)) {
    // One digit is read: 0 becomes one column, 6 to 9 become five.
    cols = *cur++ - '0';
    if (cols < 1) cols = 1;
    if (cols > 5) cols = 5;
  }
  cur = skipwhite(cur);
  unsigned char pat[256];
  bool haspat = false;
  if (!endofargs(cur)) {
    // The pattern must match the whole name.
    std::string text = std::string("^") + std::string(cur, strcspn(cur, " \t;}\n")) + "$";
    cur += strcspn(cur, " \t;}\n");
    const char *p = text.c_str();
    if (!patcompile(pat, sizeof pat, 0, &p)) return engerror(MSG_SYNTAX_ERROR);
    haspat = true;
  }
  // Columns share 78 characters: three get 26 each, while a single one is held to 64.
  int width = 78 / cols;
  if (width > 64) width = 64;
  int col = 0;
  auto entry = [&](const char *name, const uint32_t *value) {
    if (haspat && !patsearch(name, (int)strlen(name), pat)) return;
    if (value)
      lprintf("0x%+0nhl: %- np", 8, *value, width - 10, name);
    else
      lprintf("%- np", width, name);
    // Entries the pattern rejects have returned before this, so they leave no gaps in a row.
    if (++col == cols) {
      lprintf("\n");
      col = 0;
    }
  };
  if (which == 'f') {
    for (EngineFunc *f = engfuncs; f; f = f->next) entry(f->name, nullptr);
  } else {
    for (EngineSymbol *s = engstate.symlist; s; s = s->next) {
      bool dot = s->name[0] == '.';
      if ((which == 's' && dot) || (which == 'p' && !dot)) continue;
      entry(s->name, &s->value);
    }
  }
  // Ends a last row that was not filled.
  if (col) lprintf("\n");
}
