// The object file writer: header, section descriptors, contents and
// relocation streams, symbol records and debug records, big-endian, in one
// sequential write. Nothing is left behind when writing fails.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "emit.h"

namespace {

void put32(std::string &out, uint32_t v) {
  out += (char)(v >> 24);
  out += (char)(v >> 16);
  out += (char)(v >> 8);
  out += (char)v;
}

void put32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}

bool written(const Section *s) { return (s->state & SS_USED) && s->number > 0; }

// The contents of a section as written: ".info." is the text of the pass.
void contents(const Section *s, const uint8_t *&data, uint32_t &size) {
  if (strcmp(s->name, ".info.") == 0 && (s->state & SS_DEBUG)) {
    data = (const uint8_t *)asmrun().pass.info.data();
    size = (uint32_t)asmrun().pass.info.size();
    return;
  }
  data = s->data;
  size = (uint32_t)s->loc;
}

void symbol_record(std::string &out, const Symbol *s, uint8_t flags) {
  bool defined = s->flags & SYM_DEFINED;
  put32(out, defined ? (uint32_t)s->value : 0);
  out += (char)flags;
  out += (char)(defined && !(s->flags & SYM_ABSOLUTE) ? s->section : 0);
  out += (char)s->namelen;
  out.append(s->name, s->namelen);
}

// Local symbols that -pl adds to the public ones.
bool kept_local(const Symbol *s) {
  return (s->flags & SYM_DEFINED) && (s->number == 0 || (s->kind & SK_ALIAS)) &&
         !(s->kind & (SK_REGISTER | SK_DEBUG | SK_LOCAL | SK_TEXT));
}

bool write_all(FILE *fp, const void *p, size_t n) { return n == 0 || fwrite(p, 1, n, fp) == n; }

}  // namespace

bool write_object() {
  const char *name = asmrun().pass.objname.c_str();
  std::string msg;

  // Everything that can still be refused is checked before the file exists.
  for (const Symbol *s = asmrun().symhead; s; s = s->next)
    if ((s->number > 0 || (asmrun().opts.pl && kept_local(s))) && s->namelen > 255) {
      file_error(asmrun().pass.srcname, ("symbol name too long: " + std::string(s->name, 40) + "...\n").c_str());
      return false;
    }

  std::vector<const Section *> sects;
  for (const Section *s = asmrun().sectlist; s; s = s->next)
    if (written(s)) sects.push_back(s);

  std::vector<uint8_t> head(OBJ_HEADER_SIZE + OBJ_SECTION_SIZE * sects.size(), 0);
  uint32_t offset = (uint32_t)head.size();
  for (size_t i = 0; i < sects.size(); i++) {
    const Section *s = sects[i];
    uint8_t *d = &head[OBJ_HEADER_SIZE + OBJ_SECTION_SIZE * i];
    size_t namelen = strnlen(s->name, OBJ_SECTNAME_MAX);
    d[0] = s->attr;
    d[1] = (uint8_t)namelen;
    memcpy(d + 2, s->name, namelen);
    const uint8_t *data;
    uint32_t size;
    contents(s, data, size);
    if (s->attr & SA_BSS) {
      put32(d + 20, size);
    } else {
      put32(d + 16, offset);
      put32(d + 20, size);
      offset += size;
      put32(d + 24, offset);
      put32(d + 28, size ? s->relsize : 0);
      offset += size ? s->relsize : 0;
    }
    put32(d + 32, (uint32_t)s->start);
    put32(d + 36, (uint32_t)s->start);
  }

  std::string syms;
  uint32_t symcount = 0;
  for (const Symbol *s = asmrun().symhead; s; s = s->next)
    if (s->number > 0 && !(s->kind & SK_ALIAS)) {
      symbol_record(syms, s, (uint8_t)(s->flags | ((s->kind & SK_BITDEF) ? SYM_BIT : 0)));
      symcount++;
    }
  if (asmrun().opts.pl)
    for (const Symbol *s = asmrun().symhead; s; s = s->next)
      if (kept_local(s)) {
        symbol_record(syms, s, (uint8_t)((s->flags | ((s->kind & SK_BITDEF) ? SYM_BIT : 0)) & ~SYM_PUBLIC));
        symcount++;
      }

  std::string dbg;
  uint32_t dbgcount = 0;
  const std::vector<DebugRecord> &debugrecs = debug_records();
  for (size_t i = 0; i < debugrecs.size(); i++) {
    const DebugRecord &r = debugrecs[i];
    // A function start directly followed by its end at the same place
    // leaves only the end. The ranges made under -x are file scope: there
    // the end of an empty range goes too, since the loader sorts an end
    // before a start at its address and would find it without a start
    // (a source beginning with a section switch).
    if (r.kind == DK_START && i + 1 < debugrecs.size() && debugrecs[i + 1].kind == DK_ENDFN &&
        debugrecs[i + 1].section == r.section && debugrecs[i + 1].addr == r.addr) {
      if (asmrun().pass.xdebug) i++;
      continue;
    }
    put32(dbg, r.addr);
    dbg += (char)r.kind;
    dbg += (char)r.section;
    dbg += (char)r.text.size();
    dbg += r.text;
    dbgcount++;
  }

  head[0] = OBJ_MAGIC;
  head[1] = OBJ_PROCESSOR;
  head[2] = OBJ_VARIANT;
  head[3] = (uint8_t)sects.size();
  put32(&head[4], symcount);
  put32(&head[8], offset);
  put32(&head[12], (uint32_t)syms.size());
  put32(&head[16], dbgcount);
  put32(&head[20], offset + (uint32_t)syms.size());
  put32(&head[24], (uint32_t)dbg.size());

  FILE *fp = openoutput(name, "wb", 0);   // Ctrl-C leaves no partial object
  if (!fp) {
    msg = "can't create ";
    msg += name;
    msg += ": ";
    msg += strerror(errno);
    msg += '\n';
    file_error(asmrun().pass.srcname, msg.c_str());
    return false;
  }
  bool ok = write_all(fp, head.data(), head.size());
  for (const Section *s : sects) {
    if (!ok || (s->attr & SA_BSS)) continue;
    const uint8_t *data;
    uint32_t size;
    contents(s, data, size);
    ok = write_all(fp, data, size) && (size == 0 || write_all(fp, s->rel, s->relsize));
  }
  ok = ok && write_all(fp, syms.data(), syms.size()) && write_all(fp, dbg.data(), dbg.size());
  int err = ok ? 0 : errno;
  if (ok) {
    err = finishoutput(fp);
    ok = err == 0;
  } else {
    abandonoutput(fp);   // the old object, if any, stands
  }
  if (!ok) {
    msg = "can't write ";
    msg += name;
    if (err) {
      msg += ": ";
      msg += strerror(err);
    }
    msg += '\n';
    file_error(asmrun().pass.srcname, msg.c_str());
    intrfile(0, nullptr);
    return false;
  }
  // A run stopped while the listing is still being written leaves neither.
  if (!listing_open()) intrfile(0, nullptr);
  return true;
}
