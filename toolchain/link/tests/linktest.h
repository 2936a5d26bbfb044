// Helpers for tests of tlppc: running the assembler, the linker and odump in
// a directory, and a small builder of object files for what the assembler
// cannot write (VLE code, debug records, malformed files).
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit.h"

namespace linktest {

struct Section {
  uint8_t attr;
  std::string name;
  std::string data;    // contents (for a bss section only its size counts)
  std::string rel;     // relocation stream
  uint32_t size = 0;   // bss size
  uint32_t addr = 0;
};
struct Symbol {
  uint32_t value;
  uint8_t flags, section;
  std::string name;
};
struct Debug {
  uint32_t addr;
  uint8_t kind, section;
  std::string text;
};

inline std::string be32(uint32_t v) {
  return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

// The bytes of an object file laid out as the assembler lays them out.
inline std::string build_object(const std::vector<Section> &sects, const std::vector<Symbol> &syms,
                                const std::vector<Debug> &dbgs) {
  std::string head(28 + 40 * sects.size(), '\0'), body;
  uint32_t off = (uint32_t)head.size();
  for (size_t i = 0; i < sects.size(); i++) {
    const Section &s = sects[i];
    std::string d(40, '\0');
    d[0] = (char)s.attr;
    d[1] = (char)s.name.size();
    d.replace(2, s.name.size(), s.name);
    bool bss = s.attr & 1;
    std::string words = bss ? be32(0) + be32(s.size) + be32(0) + be32(0)
                            : be32(off) + be32((uint32_t)s.data.size()) + be32(off + (uint32_t)s.data.size()) +
                                  be32((uint32_t)s.rel.size());
    d.replace(16, 16, words + "");
    d.replace(32, 8, be32(s.addr) + be32(s.addr));
    head.replace(28 + 40 * i, 40, d);
    if (!bss) {
      body += s.data + s.rel;
      off += (uint32_t)(s.data.size() + s.rel.size());
    }
  }
  std::string sy, db;
  for (const Symbol &s : syms) sy += be32(s.value) + (char)s.flags + (char)s.section + (char)s.name.size() + s.name;
  for (const Debug &r : dbgs) db += be32(r.addr) + (char)r.kind + (char)r.section + (char)r.text.size() + r.text;
  head[0] = (char)0xCC;
  head[1] = 3;
  head[2] = 8;
  head[3] = (char)sects.size();
  head.replace(4, 24, be32((uint32_t)syms.size()) + be32(off) + be32((uint32_t)sy.size()) +
                          be32((uint32_t)dbgs.size()) + be32(off + (uint32_t)sy.size()) + be32((uint32_t)db.size()));
  return head + body + sy + db;
}

// Runs a command line in dir.
inline testkit::RunResult run_in(const testkit::TempDir &dir, const std::string &cmd) {
  return testkit::run("cd " + testkit::quote(dir.path()) + " && " + cmd);
}

inline std::string tappc() { return testkit::bindir() + "/tappc"; }
inline std::string tlppc() { return testkit::bindir() + "/tlppc"; }

// odump's text of a file, or "" when it fails.
inline std::string odump(const testkit::TempDir &dir, const std::string &file, bool contents = true) {
  testkit::RunResult r = run_in(dir, testkit::tooldir() + "/odump " + (contents ? "" : "-n ") + file);
  return r.status == 0 ? r.out : "";
}

// The lines of text that begin with prefix, each with its line end.
inline std::string lines_with(const std::string &text, const std::string &prefix) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, prefix.size(), prefix) == 0) out += text.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

// The contents lines of one section of a dump, from its "section" line on.
inline std::string section_dump(const std::string &dump, const std::string &name) {
  size_t at = dump.find(" " + name + "= ");
  if (at == std::string::npos) at = dump.find(" " + name + " ");
  if (at == std::string::npos) return "";
  at = dump.find('\n', at) + 1;
  std::string out;
  while (at < dump.size() && dump.compare(at, 2, "  ") == 0) {
    size_t end = dump.find('\n', at);
    out += dump.substr(at, end - at + 1);
    at = end + 1;
  }
  return out;
}

// The raw memory image of a linked file for `isaprobe run`: each loaded
// section's contents at its address (.debug and .info. are never loaded).
inline std::string rawimage(const std::string &linked) {
  auto word = [&](size_t at) {
    return at + 4 > linked.size() ? 0u
                                  : (uint32_t)(uint8_t)linked[at] << 24 | (uint32_t)(uint8_t)linked[at + 1] << 16 |
                                        (uint32_t)(uint8_t)linked[at + 2] << 8 | (uint8_t)linked[at + 3];
  };
  std::string image;
  if (linked.size() < 28) return image;
  unsigned count = (uint8_t)linked[3];
  for (unsigned i = 0; i < count; i++) {
    size_t d = 28 + 40 * (size_t)i;
    if (d + 40 > linked.size()) break;
    unsigned attr = (uint8_t)linked[d];
    std::string name = linked.substr(d + 2, std::min<size_t>((uint8_t)linked[d + 1] & 0x0F, 14));
    uint32_t off = word(d + 16), size = word(d + 20), addr = word(d + 32);
    if ((attr & 0x01) || name == ".debug" || name == ".info." || size == 0) continue;
    if (addr + (uint64_t)size > (1u << 24) || off + (uint64_t)size > linked.size()) continue;
    if (image.size() < addr + size) image.resize(addr + size, '\0');
    image.replace(addr, size, linked, off, size);
  }
  return image;
}

}  // namespace linktest
