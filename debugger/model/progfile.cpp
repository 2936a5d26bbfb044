// Reading program files into target memory, apart from the program model:
// the object file's records, section data, raw images and the text formats
// (see progfile.h). Every report goes through the target host.
#include "model/progfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/sink.h"
#include "formats/dbgtables.h"
#include "model/memfast.h"
#include "model/program.h"
#include "model/target.h"
#include "model/targethost.h"
#include "formats/objfmt.h"

static uint32_t be32(const uint8_t *p) { return dt_getword(p); }

// The object file's reader: a 512-byte read buffer in front of the handle.

static struct {
  // Bytes from pos up to len are still to be delivered; pos equal to len means the buffer is
  // empty.
  uint8_t buf[512];
  int pos, len;
} rdbuf;

// One buffer serves whichever handle is passed, so it must be emptied before another file is read
// or the file position is moved. A result below n means the file ended or a read failed; the two
// look alike to the caller.
int objread(int fd, void *buf, int n) {
  if (fd < 0) {
    rdbuf.pos = rdbuf.len = 0;
    return 0;
  }
  uint8_t *out = (uint8_t *)buf;
  int done = 0;
  while (done < n) {
    // With the buffer empty, a request for 1000 bytes reads directly; if only 600 arrive, the
    // remaining 400 are under 512 and come through the buffer instead.
    if (rdbuf.pos == rdbuf.len && n - done >= (int)sizeof rdbuf.buf) {
      // Section data: straight into the caller's buffer, no copy.
      ssize_t got = read(fd, out + done, (size_t)(n - done));
      if (got <= 0) break;
      done += (int)got;
      continue;
    }
    if (rdbuf.pos == rdbuf.len) {
      ssize_t got = read(fd, rdbuf.buf, sizeof rdbuf.buf);
      if (got <= 0) break;
      rdbuf.pos = 0;
      rdbuf.len = (int)got;
    }
    int k = rdbuf.len - rdbuf.pos;
    if (k > n - done) k = n - done;
    memcpy(out + done, rdbuf.buf + rdbuf.pos, (size_t)k);
    rdbuf.pos += k;
    done += k;
  }
  return done;
}

// The buffer is emptied first, since its bytes belong to the old position and would otherwise be
// delivered as if they came from the new one. Nonzero only when the file really stands at offset.
int objseek(int fd, uint32_t offset) {
  objread(-1, nullptr, 0);
  return lseek(fd, (off_t)offset, SEEK_SET) == (off_t)offset;
}

// Stores section data a memory block at a time, the cache's stamps ending
// as byte stores would leave them; with data breakpoints armed every byte
// goes through putbytes, which checks them.
static void storebytes(uint32_t addr, const uint8_t *p, uint32_t n) {
  while (n) {
    if (memchecked()) {
      putbytes(addr, p, n);
      return;
    }
    // Each round stops at the end of a block, because b->data covers just that one. If blocks were
    // 0x1000 bytes, 0x300 bytes at 0x1F00 would go as 0x100 and then 0x200.
    uint32_t off = addr & (MEMBLOCKSIZE - 1);
    uint32_t k = std::min<uint32_t>(n, MEMBLOCKSIZE - off);
    // k lookups of the block, as k stores of a byte each would make.
    MemBlock *b = memlasthit(addr, (int)k);
    if (!b) {
      b = memblock(addr);
      // The image is full: reported once, or gathered for the whole load.
      if (!b && !memimage.gathering) return;
      // The first byte's store would have missed and fetched the block; the other k - 1 would then
      // have hit it.
      if (b && k > 1) memlasthit(addr, (int)k - 1);
    }
    // While reports are gathered b may be null here: the piece is skipped but the loop goes on, so
    // that later blocks are tried too.
    if (b) {
      memcpy(b->data + off, p, k);
      b->state = 3;
      simcodewrite(addr, k);
    }
    addr += k;
    p += k;
    n -= k;
  }
}

bool (*progstopped)(void);

// Works in pieces of up to 64 KB through a static buffer, so calls must not overlap. For 70000
// bytes it reads 65536 and then 4464. A piece that comes up short is not stored, but earlier
// pieces stay in memory; a stop and a short read both answer 0, and n of 0 answers 1 without
// reading.
int loadbytes(int fd, uint32_t addr, uint32_t n) {
  static std::vector<uint8_t> buf(1u << 16);
  while (n) {
    if (progstopped && progstopped()) return 0;
    int k = n < buf.size() ? (int)n : (int)buf.size();
    if (objread(fd, buf.data(), k) != k) return 0;
    // In pieces of 512 from the section's start: a full image is reported
    // once for each piece, as it always was.
    for (int at = 0; at < k; at += 512)
      storebytes(addr + (uint32_t)at, buf.data() + at, (uint32_t)std::min(512, k - at));
    addr += (uint32_t)k;
    n -= (uint32_t)k;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Raw images and the text formats.

uint32_t rawload(int fd) {
  uint8_t buf[4096];
  uint32_t addr = 0;
  ssize_t got;
  // Reads the handle directly, past objread's buffer, from wherever the file stands. As addr
  // starts at 0 it is also the count of bytes loaded; a stop or a read error ends the loop just as
  // the end of the file does.
  while (!(progstopped && progstopped()) && (got = read(fd, buf, sizeof buf)) > 0) {
    putbytes(addr, buf, (uint32_t)got);
    addr += (uint32_t)got;
  }
  return addr;
}

static int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// n hexadecimal digits at column col; false when the line is short or a
// character is not a digit.
static bool hexat(const std::string &line, size_t col, int n, uint32_t *out) {
  // Checked before any character is touched, so the loop cannot index past the line. *out is
  // written only when all n digits were good.
  if (col + (size_t)n > line.size()) return false;
  uint32_t v = 0;
  for (int i = 0; i < n; i++) {
    int d = hexdigit(line[col + (size_t)i]);
    if (d < 0) return false;
    v = v << 4 | (uint32_t)d;
  }
  *out = v;
  return true;
}

bool readtextline(FILE *f, std::string &line) {
  line.clear();
  int c;
  while ((c = getc(f)) != EOF && c != '\n') line += (char)c;
  // A last line without a line end is still delivered; the call after it answers false.
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Bytes are stored as they are parsed, so a line that turns out bad halfway leaves its earlier
// bytes in target memory. The caller keeps rd from line to line, because an address extension
// applies to the data lines after it.
int textline(const std::string &line, TextRecords *rd, void (*entry)(uint32_t addr, int first)) {
  uint32_t *base = &rd->base;
  uint32_t count, addr, v;
  if (line.empty() || line[0] == '$') return 1;
  if (line[0] == 'S') {
    if (line.size() < 2 || line[1] < '0' || line[1] > '9') return -1;
    int t = line[1] - '0';
    if (t == 0 || (t >= 4 && t <= 6)) return 1;
    // S3 and S7 carry 8 address digits, S2 and S8 carry 6, S1 and S9 carry 4.
    int digits = (t == 3 || t == 7) ? 8 : (t == 2 || t == 8) ? 6 : 4;
    if (!hexat(line, 2, 2, &count) || !hexat(line, 4, digits, &addr)) return -1;
    if (t >= 7) {
      entry(addr, 'S');
      return 0;
    }
    // The count covers the address, the data and one checksum byte. An S1 record with count 0x13
    // has 19 - 3 = 16 data bytes; S2 takes off 4 and S3 takes off 5. The check keeps the unsigned
    // subtraction from wrapping.
    if (count < (uint32_t)t + 2) return -1;
    count -= (uint32_t)t + 2;
    size_t col = 4 + (size_t)digits;
    for (uint32_t i = 0; i < count; i++, col += 2) {
      if (!hexat(line, col, 2, &v)) return -1;
      putbyte(addr + i, (uint8_t)v);
    }
    return 1;
  }
  if (line[0] != ':') return -1;
  uint32_t type;
  if (!hexat(line, 1, 2, &count) || !hexat(line, 3, 4, &addr) || !hexat(line, 7, 2, &type)) return -1;
  // Bytes that a short address or start record does not have stay zero.
  uint32_t data[4] = {0, 0, 0, 0};
  if (type != 0) {
    // The few bytes of the address and start records.
    for (uint32_t i = 0; i < count && i < 4; i++)
      if (!hexat(line, 9 + 2 * i, 2, &data[i])) return -1;
  }
  switch (type) {
    case 0:
      for (uint32_t i = 0; i < count; i++) {
        if (!hexat(line, 9 + 2 * i, 2, &v)) return -1;
        putbyte(*base + addr + i, (uint8_t)v);
      }
      return 1;
    case 1:   // the end; without a start record its address is the entry
      if (!rd->entry) entry(addr, ':');
      return 0;
    // A segment: data 10 00 gives 0x1000 << 4, a base of 0x10000. Type 4 below gives the upper
    // half instead: 08 00 makes the base 0x08000000.
    case 2:
      *base = (data[0] << 8 | data[1]) << 4;
      return 1;
    case 4:
      *base = (data[0] << 8 | data[1]) << 16;
      return 1;
    case 3:
      // Segment and offset: 10 00 00 20 gives 0x10000 + 0x0020 = 0x10020.
      entry(((data[0] << 8 | data[1]) << 4) + (data[2] << 8 | data[3]), ':');
      rd->entry = true;
      return 1;
    case 5:
      entry(data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3], ':');
      rd->entry = true;
      return 1;
    default:
      return -1;
  }
}


// ---------------------------------------------------------------------------
// Object file records.

bool readobjheader(int fd, ObjHeader *h) {
  uint8_t b[OBJ_HEADER_SIZE];
  if (!objseek(fd, 0) || objread(fd, b, sizeof b) != (int)sizeof b) {
    targethost.error(GetErrorText(MSG_READ_ERROR), " header", nullptr);
    return false;
  }
  *h = {be32(b + 8), be32(b + 12), be32(b + 16), be32(b + 20), be32(b + 24), b[3]};
  return true;
}

int readmoduletable(int fd, ModuleTable *table) {
  // The table must hold null or heap records on entry; an uninitialised one would free a wild
  // pointer.
  free(table->records);
  *table = {0, nullptr};
  uint8_t h[OBJ_HEADER_SIZE], s[OBJ_SYMBOL_FIXED];
  if (!objseek(fd, 0) || objread(fd, h, sizeof h) != (int)sizeof h) return 0;
  uint32_t symoff = be32(h + 8), symsize = be32(h + 12);
  int ok = 1;
  if (symsize != 0) {
    if (!objseek(fd, symoff) || objread(fd, s, sizeof s) != (int)sizeof s) {
      targethost.error(GetErrorText(MSG_READ_ERROR), " .init marker symbol", nullptr);
      ok = 0;
    } else if (s[4] == 0 && s[6] == 0) {
      // The first symbol stands for a module table when its flags and name length are both zero:
      // its section byte is then the number of modules and its value the table's file offset. Any
      // other first symbol leaves the table empty, which is no failure.
      uint32_t count = s[5], offset = be32(s);
      // At least one record is allocated. The table receives the block even when a later read
      // fails, so the owner frees it in either case.
      ModuleRecord *m = (ModuleRecord *)calloc(count ? count : 1, sizeof *m);
      if (!objseek(fd, offset)) ok = 0;
      for (uint32_t i = 0; ok && i < count; i++) {
        uint8_t r[24];
        if (objread(fd, r, sizeof r) != (int)sizeof r) {
          targethost.error(GetErrorText(MSG_READ_ERROR), " module table", nullptr);
          ok = 0;
          break;
        }
        // The file counts sections from 1. A 0 wraps to 255, which modulesfit refuses, since a
        // section count taken from one byte is at most 255.
        m[i].section = (uint8_t)(r[0] - 1);
        memcpy(m[i].spare, r + 1, sizeof m[i].spare);
        m[i].first = be32(r + 16);
        m[i].second = be32(r + 20);
      }
      *table = {count, m};
    }
  }
  objseek(fd, OBJ_HEADER_SIZE);
  return ok;
}

// Must pass before a module's section is used as an index, as objrun does with its deltas.
bool modulesfit(const ModuleTable *table, int nsections) {
  for (uint32_t i = 0; i < table->count; i++)
    if (table->records[i].section >= nsections) {
      targethost.error("Bad section number in module table", nullptr);
      return false;
    }
  return true;
}

bool readobjsection(int fd, int i, bool nomodules, ObjSection *s) {
  uint8_t d[OBJ_SECTION_SIZE];
  *s = {};
  if (!objseek(fd, OBJ_HEADER_SIZE + OBJ_SECTION_SIZE * (uint32_t)i) || objread(fd, d, sizeof d) != (int)sizeof d) {
    targethost.message(GetErrorText(MSG_READ_ERROR), "section", "\n", nullptr);
    targethost.error("Error loading segment: ", "", nullptr);
    return false;
  }
  s->attr = d[0];
  s->flags = d[1];
  s->len = d[1] & 0x0F;
  memcpy(s->name, d + 2, OBJ_SECTNAME_MAX);
  // Four bits can say 15, one more than the 14 bytes a name has. The name was copied before this
  // test so the report can show it, and the cleared record ends it with a zero.
  if (s->len > OBJ_SECTNAME_MAX) {
    targethost.error("Error loading segment: ", s->name, nullptr);
    return false;
  }
  s->name[s->len] = 0;
  s->dataoff = be32(d + 16), s->size = be32(d + 20), s->first = be32(d + 32), s->second = be32(d + 36);
  s->relsize = (d[0] & SA_BSS) ? 0 : be32(d + 28);
  // Equal addresses make the section's delta zero, so its symbols stay where they are.
  if (nomodules && (d[1] & 0x80)) s->second = s->first;
  return true;
}

bool loadobjsection(int fd, const ObjSection &s) {
  if (objseek(fd, s.dataoff) && loadbytes(fd, s.first, s.size)) return true;
  targethost.message(GetErrorText(MSG_READ_ERROR), "section", "\n", nullptr);
  targethost.error("Error loading segment: ", s.name, nullptr);
  return false;
}

bool readobjsymbol(int fd, const uint32_t *deltas, int nsections, ObjSymbol *s) {
  uint8_t b[OBJ_SYMBOL_FIXED];
  // The name follows the fixed part and its length is one byte, so at most 255 characters and the
  // closing zero fill name exactly. The file is left at the next record.
  if (objread(fd, b, sizeof b) != (int)sizeof b || objread(fd, s->name, b[6]) != b[6]) {
    targethost.error(GetErrorText(MSG_READ_ERROR), "symbole", nullptr);
    return false;
  }
  s->name[b[6]] = 0;
  s->value = s->placed = be32(b);
  s->flags = b[4], s->section = b[5], s->len = b[6];
  if (!s->flags || !s->section) return true;
  if (s->section > nsections) {
    targethost.error("Bad section number of symbol: ", s->name, nullptr);
    return false;
  }
  // Sections count from 1 here. A section with first 0x3000 and second 0x1000 has delta 0x2000, so
  // value 0x1010 is placed at 0x3010; unsigned wrapping lets a delta move a symbol down as well.
  s->placed += deltas[s->section - 1];
  return true;
}

// ---------------------------------------------------------------------------
// A program file for a run alone.

namespace {

// Set by progload before any reader runs, since textline's callback has no argument to carry the
// result through. Two loads cannot run at once.
ProgStart *starting;

void textentry(uint32_t addr, int) { starting->pc = addr; }

bool textrun(const char *name) {
  FILE *f = fopen(name, "r");
  if (!f) {
    targethost.error("Can't Open: ", name, nullptr);
    return false;
  }
  std::string line;
  TextRecords rd = {0, false};
  int r = 1;
  while (r > 0 && readtextline(f, line)) r = textline(line, &rd, textentry);
  fclose(f);
  // Both an end record (0) and a file that just stops after good lines (1) count as loaded.
  if (r < 0) targethost.error(GetErrorText(MSG_READ_ERROR), "S-record/Hex", nullptr);
  return r >= 0;
}

// The loader's object load without the model: the sections' data, the first
// ".text" section's address and the symbols that move the start.
bool objrun(int fd) {
  ObjHeader h;
  if (!readobjheader(fd, &h)) return false;
  ModuleTable modules = {0, nullptr};
  bool ok = readmoduletable(fd, &modules) && modulesfit(&modules, h.nsections);
  // The extra element keeps the array from being empty when the file has no sections.
  std::vector<uint32_t> deltas((size_t)h.nsections + 1);
  bool text = false;
  for (int i = 0; ok && i < h.nsections; i++) {
    ObjSection s;
    ok = readobjsection(fd, i, modules.count == 0, &s);
    if (!ok) break;
    // Only the first such section sets the start; a ".text" symbol read further down replaces it.
    if (!text && strcmp(s.name, ".text") == 0) starting->pc = s.first, text = true;
    deltas[(size_t)i] = s.first - s.second;
    bool data = strcmp(s.name, ".debug") != 0 && strcmp(s.name, ".info.") != 0;
    if (s.dataoff && data && s.size) ok = loadobjsection(fd, s);
  }
  // A module's delta replaces the one taken from its section's descriptor, so this must follow the
  // section loop and come before the symbols are placed. With several modules in one section the
  // last one counts.
  for (uint32_t i = 0; ok && i < modules.count; i++)
    deltas[modules.records[i].section] = modules.records[i].first - modules.records[i].second;
  free(modules.records);
  if (!ok || !objseek(fd, h.symoff)) return false;
  ObjSymbol s;
  // Records vary in length, so each step adds the fixed part and the name just read; symsize is in
  // bytes, not records.
  for (uint32_t used = 0; used < h.symsize; used += OBJ_SYMBOL_FIXED + s.len) {
    if (!readobjsymbol(fd, deltas.data(), h.nsections, &s)) return false;
    // The latest definition of a name counts, as in the engine's symbols.
    if (!s.flags) continue;
    if (strcmp(s.name, ".text") == 0) starting->pc = s.placed;
    if (strcmp(s.name, "__vle__") == 0) starting->vlebound = s.placed;
  }
  return true;
}

}  // namespace

bool progload(const char *name, ProgStart *start) {
  *start = {0, 0};
  starting = start;
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  uint8_t first = 0;
  if (fd < 0 || read(fd, &first, 1) != 1) {
    if (fd >= 0) close(fd);
    return false;
  }
  bool loaded = false;
  // textrun opens the file again by name as a stream, so this handle, already one byte in, is not
  // needed.
  if (first == ':' || first == 'S') {
    close(fd);
    return textrun(name);
  }
  // The byte already read does no harm, because readobjheader seeks back to 0.
  if (first == 0xCC || first == 0xCD) loaded = objrun(fd);
  // Bytes left in the shared buffer would otherwise be delivered as the start of the next file
  // read through objread.
  objread(-1, nullptr, 0);
  close(fd);
  return loaded;
}
