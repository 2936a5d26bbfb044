// Reading one object: every offset and size is checked against the file
// before anything is taken from it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link.h"
#include "formats/objfmt.h"
#include "support.h"

// Brings an object file into memory and takes its section, symbol and debug tables apart into an
// ObjFile. The bytes are mapped or read once and stay owned by ObjBytes, because section contents
// and debug records are kept as offsets into them. Tables are checked in file order, sections
// first, since symbols and debug records are tested against the section count. The first fault is
// reported and ends the reading.
ObjBytes::~ObjBytes() {
  // A moved-from object has a null pointer, so the bytes are released once, by their last owner.
  if (!data) return;
  if (mapped) munmap((void *)data, size);
  else free((void *)data);
}

namespace {

bool truncated(const std::string &name) {
  link_error(name + ": truncated object file");
  return false;
}

// The whole file: mapped, its pages taken in one call (a large program's
// objects are most of what the link touches), or read where it cannot be.
bool load(FILE *fp, ObjBytes &out) {
  int fd = fileno(fp);
  struct stat st;
  // Pipes have no size to map and an empty file cannot be mapped; both take the reading path, as
  // does a failed mmap.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    size_t n = (size_t)st.st_size;
    void *p = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      out.data = (const uint8_t *)p;
      out.size = n;
      out.mapped = true;
      return true;
    }
  }
  size_t cap = 65536, n = 0;
  uint8_t *buf = (uint8_t *)malloc(cap);
  if (!buf) return false;
  for (;;) {
    if (n == cap) {
      // The room doubles, 65536 to 131072 and so on. A failed realloc leaves the old block in
      // place, hence the free below.
      uint8_t *more = (uint8_t *)realloc(buf, cap *= 2);
      if (!more) {
        free(buf);
        return false;
      }
      buf = more;
    }
    size_t got = fread(buf + n, 1, cap - n, fp);
    n += got;
    if (got == 0) break;
  }
  // fread returns 0 at the end and on an error alike; ferror tells them apart.
  if (ferror(fp)) {
    free(buf);
    return false;
  }
  out.data = buf;
  out.size = n;
  return true;
}

}  // namespace

bool read_object(const std::string &name, ObjFile &obj) {
  obj.name = name;
  FILE *fp = opensource(name.c_str(), "rb");
  if (!fp) {
    link_error("can't open " + name + notregular(errno));
    return false;
  }
  bool loaded = load(fp, obj.bytes);
  // A mapping outlives its descriptor, so closing here is fine for both kinds of bytes.
  fclose(fp);
  if (!loaded) {
    link_error("can't read " + name);
    return false;
  }
  const uint8_t *b = obj.bytes.data;
  size_t bsize = obj.bytes.size;
  if (bsize < OBJ_HEADER_SIZE) return truncated(name);
  if (b[0] != OBJ_MAGIC && b[0] != 0xCD) {
    link_error(name + ": not an object file");
    return false;
  }
  // The sum is made in 64 bits: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits and
  // pass.
  auto fits = [&](uint64_t off, uint64_t len) { return off + len <= bsize; };
  unsigned count = b[3];
  if (!fits(OBJ_HEADER_SIZE, (uint64_t)OBJ_SECTION_SIZE * count)) return truncated(name);
  obj.sects.reserve(count);
  for (unsigned i = 0; i < count; i++) {
    const uint8_t *d = &b[OBJ_HEADER_SIZE + (size_t)OBJ_SECTION_SIZE * i];
    InSection s;
    s.attr = d[0];
    unsigned len = d[1] & 0x0F;
    if (len > OBJ_SECTNAME_MAX) len = OBJ_SECTNAME_MAX;
    s.name.assign((const char *)d + 2, len);
    s.dataoff = get32(d + 16);
    s.size = get32(d + 20);
    s.reloff = get32(d + 24);
    s.relsize = get32(d + 28);
    s.addr = get32(d + 32);
    if (!(s.attr & SA_BSS) && (!fits(s.dataoff, s.size) || !fits(s.reloff, s.relsize))) return truncated(name);
    // A BSS section's offsets were not checked above, so its relocation size is zeroed to keep
    // them from being followed.
    if (s.attr & SA_BSS) s.relsize = 0;
    obj.sects.push_back(s);
  }
  auto section_ok = [&](unsigned sect, const char *what, const std::string &item) {
    // Section numbers count from 1, so one equal to count is the last section; 0 passes too.
    if (sect <= count) return true;
    link_error(name + ": section number " + std::to_string(sect) + " out of range in " + what + " " + item);
    return false;
  };

  uint32_t nsym = get32(&b[4]), symoff = get32(&b[8]), symsize = get32(&b[12]);
  if (!fits(symoff, symsize)) return truncated(name);
  size_t at = symoff, end = (size_t)symoff + symsize;
  // Each record takes at least its fixed bytes: no more are made room for
  // than the table can hold.
  obj.syms.reserve(std::min<size_t>(nsym, symsize / OBJ_SYMBOL_FIXED));
  for (uint32_t i = 0; i < nsym; i++) {
    // The first test must come first: it makes sure that the length byte at + 6 lies inside the
    // table before it is read.
    if (at + OBJ_SYMBOL_FIXED > end || at + OBJ_SYMBOL_FIXED + b[at + 6] > end) return truncated(name);
    InSymbol s{get32(&b[at]), b[at + 4], b[at + 5], std::string((const char *)&b[at + 7], b[at + 6])};
    if (s.flags == 0 && s.name.empty()) {
      link_error(name + ": module table in an input object");
      return false;
    }
    if (!section_ok(s.section, "symbol", s.name)) return false;
    at += OBJ_SYMBOL_FIXED + b[at + 6];
    obj.syms.push_back(std::move(s));
  }

  uint32_t ndbg = get32(&b[16]), dbgoff = get32(&b[20]), dbgsize = get32(&b[24]);
  if (!fits(dbgoff, dbgsize)) return truncated(name);
  at = dbgoff;
  end = (size_t)dbgoff + dbgsize;
  size_t out = 0;
  uint32_t kept = 0;
  // write_debug_records later steps through these records by their length bytes without bounds
  // checks, and relies on this walk having covered all of them.
  for (uint32_t i = 0; i < ndbg; i++) {
    if (at + OBJ_DEBUG_FIXED > end || at + OBJ_DEBUG_FIXED + b[at + 6] > end) return truncated(name);
    size_t len = OBJ_DEBUG_FIXED + b[at + 6];
    if (b[at + 5] > count)
      return section_ok(b[at + 5], "debug record", "\"" + std::string((const char *)&b[at + 7], b[at + 6]) + "\"");
    if (b[at + 4] == DK_OPT && b[at + 5]) obj.options.push_back((uint32_t)at);
    // Dropped records still count in ndebug, which the writer walks by; out and kept cover what
    // reaches the linked file and fix its layout.
    if (b[at + 4] != DK_CALL) {   // linker input only
      out += len;
      kept++;
    }
    at += len;
  }
  obj.ndebug = ndbg;
  obj.debugoff = dbgoff;
  // The bytes the records really took, which may be fewer than the header gives.
  obj.debugsize = (uint32_t)(at - dbgoff);
  obj.debugout = out;
  obj.ndebugout = kept;
  return true;
}
