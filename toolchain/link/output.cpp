// Writing the linked file and the map listing. Each goes to a temporary
// file beside its name that replaces it only when written whole.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link.h"
#include "formats/objfmt.h"
#include "support.h"

namespace {

// Through the tools' one way of writing an output whole (support.h).
bool replace_file(const std::string &name, const std::string &bytes) {
  FILE *fp = openoutput(name.c_str(), "wb", 1);
  if (!fp) {
    link_error("can't create " + name + ": " + strerror(errno));
    return false;
  }
  int err = 0;
  if (fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size()) {
    err = errno ? errno : EIO;
    abandonoutput(fp);
  } else {
    err = finishoutput(fp);
  }
  intrfile(1, nullptr);
  if (!err) return true;
  link_error("can't write " + name + ": " + strerror(err));
  return false;
}

// A symbol or debug record: a word, two bytes, a length byte and the text.
void add_record(std::string &out, uint32_t word, uint8_t b1, uint8_t b2, const std::string &text) {
  uint8_t b[7];
  put32(b, word);
  b[4] = b1;
  b[5] = b2;
  b[6] = (uint8_t)text.size();
  out.append((const char *)b, 7);
  out += text;
}

std::string hex8(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

std::string padded(const std::string &s, size_t width) {
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

}  // namespace

bool write_linked(const Link &l) {
  if (l.outs.size() > 255) {
    link_error("too many sections (" + std::to_string(l.outs.size()) + ")");
    return false;
  }
  std::string head(OBJ_HEADER_SIZE + OBJ_SECTION_SIZE * l.outs.size(), '\0'), body;
  uint32_t offset = (uint32_t)head.size();
  for (size_t i = 0; i < l.outs.size(); i++) {
    const OutSection &o = l.outs[i];
    uint8_t *d = (uint8_t *)&head[OBJ_HEADER_SIZE + OBJ_SECTION_SIZE * i];
    size_t len = std::min(o.name.size(), (size_t)OBJ_SECTNAME_MAX);
    d[0] = o.attr;
    d[1] = (uint8_t)(len | 0x80);   // both addresses are equal
    memcpy(d + 2, o.name.data(), len);
    put32(d + 20, o.size);
    if (!(o.attr & SA_BSS)) {
      put32(d + 16, offset);
      body.append((const char *)o.data.data(), o.data.size());
      offset += o.size;
      put32(d + 24, offset);
    }
    put32(d + 32, o.addr);
    put32(d + 36, o.addr);
  }
  std::string syms, dbg;
  for (const OutSymbol &s : l.syms) add_record(syms, s.value, s.flags, s.section, s.name);
  for (const InDebug &r : l.debugs) add_record(dbg, r.addr, r.kind, r.section, r.text);
  uint8_t *h = (uint8_t *)head.data();
  h[0] = OBJ_MAGIC;
  h[1] = OBJ_PROCESSOR;
  h[2] = OBJ_VARIANT;
  h[3] = (uint8_t)l.outs.size();
  put32(h + 4, (uint32_t)l.syms.size());
  put32(h + 8, offset);
  put32(h + 12, (uint32_t)syms.size());
  put32(h + 16, (uint32_t)l.debugs.size());
  put32(h + 20, offset + (uint32_t)syms.size());
  put32(h + 24, (uint32_t)dbg.size());
  return replace_file(l.opt.output, head + body + syms + dbg);
}

// The map: sections by address with the piece each object gave, then the
// symbols by value.
bool write_map(const Link &l) {
  std::string m = "Map of " + l.opt.output + "\n\nSections:\n";
  std::vector<const OutSection *> outs;
  for (const OutSection &o : l.outs) outs.push_back(&o);
  std::stable_sort(outs.begin(), outs.end(), [](const OutSection *a, const OutSection *b) {
    return a->loaded != b->loaded ? a->loaded : a->addr < b->addr;
  });
  for (const OutSection *o : outs) {
    m += "  " + padded(o->name, 16) + hex8(o->addr) + " " + hex8(o->size) + (o->loaded ? "" : " (not loaded)") + "\n";
    for (auto [k, i] : o->chunks) {
      const InSection &s = l.objs[(size_t)k].sects[(size_t)i];
      m += "    " + padded(l.objs[(size_t)k].name, 14) + hex8(s.place) + " " + hex8(s.size) + "\n";
    }
  }
  m += "\nSymbols:\n";
  std::vector<const OutSymbol *> syms;
  for (const OutSymbol &s : l.syms) syms.push_back(&s);
  std::stable_sort(syms.begin(), syms.end(),
                   [](const OutSymbol *a, const OutSymbol *b) { return a->value < b->value; });
  for (const OutSymbol *s : syms) {
    std::string sect = s->section ? l.outs[s->section - 1u].name : "(absolute)";
    m += "  " + hex8(s->value) + " " + padded(s->name, 24) + padded(sect, 16) +
         (s->obj < 0 ? std::string("(tlppc)") : l.objs[(size_t)s->obj].name) + "\n";
  }
  return replace_file(l.opt.mapfile, m);
}
