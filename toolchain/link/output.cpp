// Writing the linked file and the map listing. Each goes to a temporary
// file beside its name that replaces it only when written whole.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link.h"
#include "formats/objfmt.h"
#include "support.h"

namespace {

// The debug records, each copied from its object as it is written: a
// buffer that stays in the cache rather than a copy of them all.
bool write_debug_records(const Link &l, FILE *fp) {
  std::vector<uint8_t> buf(1 << 16);
  size_t n = 0;
  for (const ObjFile &obj : l.objs) {
    const uint8_t *r = obj.bytes.data + obj.debugoff;
    for (uint32_t i = 0; i < obj.ndebug; i++, r += OBJ_DEBUG_FIXED + r[6]) {
      if (buf.size() - n < OBJ_DEBUG_FIXED + 255) {
        if (fwrite(buf.data(), 1, n, fp) != n) return false;
        n = 0;
      }
      n += move_debug_record(l, obj, r, buf.data() + n);
    }
  }
  return fwrite(buf.data(), 1, n, fp) == n;
}

// Through the tools' one way of writing an output whole (support.h); with
// link, the debug records after the bytes.
bool replace_file(const std::string &name, const void *bytes, size_t size, const Link *link = nullptr) {
  FILE *fp = openoutput(name.c_str(), "wb", 1);
  if (!fp) {
    link_error("can't create " + name + ": " + strerror(errno));
    return false;
  }
  int err = 0;
  if (fwrite(bytes, 1, size, fp) != size || (link && !write_debug_records(*link, fp))) {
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

// A symbol record: a word, two bytes, a length byte and the text.
uint8_t *put_record(uint8_t *out, uint32_t word, uint8_t b1, uint8_t b2, const std::string &text) {
  put32(out, word);
  out[4] = b1;
  out[5] = b2;
  out[6] = (uint8_t)text.size();
  memcpy(out + 7, text.data(), text.size());
  return out + 7 + text.size();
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

Image::~Image() {
  if (!data) return;
  if (mapsize) munmap(data, mapsize);
  else free(data);
}

// Zeroed bytes (the gaps between the pieces of a section stay 0), their
// pages taken in one call rather than one fault each.
bool Image::allocate(size_t n) {
  size = n;
  // In huge pages where the system gives them on request: a large image
  // then costs a few faults instead of one a page.
  const size_t huge = 2u << 20;
  if (n >= huge) {
    size_t span = (n + 2 * huge - 1) / huge * huge;
    void *p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      uintptr_t at = ((uintptr_t)p + huge - 1) / huge * huge;
      if (at > (uintptr_t)p) munmap(p, at - (uintptr_t)p);
      uintptr_t end = at + (n + huge - 1) / huge * huge;
      if ((uintptr_t)p + span > end) munmap((void *)end, (uintptr_t)p + span - end);
      madvise((void *)at, end - at, MADV_HUGEPAGE);
      data = (uint8_t *)at;
      mapsize = end - at;
      return true;
    }
  }
  void *p = mmap(nullptr, n ? n : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p != MAP_FAILED) {
    data = (uint8_t *)p;
    mapsize = n ? n : 1;
    return true;
  }
  data = (uint8_t *)calloc(n ? n : 1, 1);
  return data != nullptr;
}

// Where everything goes in the linked file, and the room for it: the
// sections' bytes are relocated and the debug records moved in place.
bool lay_out_image(Link &l) {
  if (l.outs.size() > 255) {
    link_error("too many sections (" + std::to_string(l.outs.size()) + ")");
    return false;
  }
  Image &im = l.image;
  uint64_t at = OBJ_HEADER_SIZE + (uint64_t)OBJ_SECTION_SIZE * l.outs.size();
  std::vector<uint64_t> offsets;
  for (const OutSection &o : l.outs) {
    offsets.push_back(at);
    if (!(o.attr & SA_BSS)) at += o.size;
  }
  im.symoff = (size_t)at;
  for (const OutSymbol &s : l.syms) at += OBJ_SYMBOL_FIXED + s.name.size();
  im.symsize = (size_t)(at - im.symoff);
  im.debugoff = (size_t)at;
  uint64_t records = 0;
  for (const ObjFile &obj : l.objs) {
    at += obj.debugout;
    records += obj.ndebugout;
  }
  im.debugsize = (size_t)(at - im.debugoff);
  size_t imagesize = im.debugoff;
  // Every offset and count of the header is a word.
  if (at > 0xFFFFFFFFull || records > 0xFFFFFFFFull) {
    link_error("the linked file would pass 4 GB");
    return false;
  }
  im.ndebug = (uint32_t)records;
  if (!im.allocate(imagesize)) {
    link_error("out of memory for the linked file (" + std::to_string(imagesize) + " bytes)");
    return false;
  }
  for (size_t i = 0; i < l.outs.size(); i++)
    if (!(l.outs[i].attr & SA_BSS)) l.outs[i].data = im.data + offsets[i];
  return true;
}

bool write_linked(const Link &l) {
  const Image &im = l.image;
  uint8_t *h = im.data;
  uint32_t offset = (uint32_t)(OBJ_HEADER_SIZE + OBJ_SECTION_SIZE * l.outs.size());
  for (size_t i = 0; i < l.outs.size(); i++) {
    const OutSection &o = l.outs[i];
    uint8_t *d = h + OBJ_HEADER_SIZE + OBJ_SECTION_SIZE * i;
    size_t len = std::min(o.name.size(), (size_t)OBJ_SECTNAME_MAX);
    d[0] = o.attr;
    d[1] = (uint8_t)(len | 0x80);   // both addresses are equal
    memcpy(d + 2, o.name.data(), len);
    put32(d + 20, o.size);
    if (!(o.attr & SA_BSS)) {
      put32(d + 16, offset);
      offset += o.size;
      put32(d + 24, offset);
    }
    put32(d + 32, o.addr);
    put32(d + 36, o.addr);
  }
  uint8_t *out = h + im.symoff;
  for (const OutSymbol &s : l.syms) out = put_record(out, s.value, s.flags, s.section, s.name);
  h[0] = OBJ_MAGIC;
  h[1] = OBJ_PROCESSOR;
  h[2] = OBJ_VARIANT;
  h[3] = (uint8_t)l.outs.size();
  put32(h + 4, (uint32_t)l.syms.size());
  put32(h + 8, (uint32_t)im.symoff);
  put32(h + 12, (uint32_t)im.symsize);
  put32(h + 16, im.ndebug);
  put32(h + 20, (uint32_t)im.debugoff);
  put32(h + 24, (uint32_t)im.debugsize);
  return replace_file(l.opt.output, im.data, im.size, &l);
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
  return replace_file(l.opt.mapfile, m.data(), m.size());
}
