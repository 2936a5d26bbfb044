// Builds object files byte by byte for the loader's tests: sections, symbols,
// debug records and a module table, laid out as the object format says.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace objbuild {

// Assembles a whole object file as one string from plain lists that a test fills in. Every
// multi-byte number goes through the big-endian writer, and the table records are appended piece
// by piece. The file offsets are worked out from the sizes of the finished parts, so the header
// and the section descriptors are written last although they come first in the result. Counts and
// lengths are not checked, which lets a test describe an inconsistent file.
inline void be32(std::string &s, uint32_t v) {
  s += (char)(v >> 24), s += (char)(v >> 16), s += (char)(v >> 8), s += (char)v;
}

struct Section {
  std::string name;
  uint32_t first, second;
  std::string data;
  uint8_t attr = 0;
  int lenbyte = -1;          // the name-length byte as written; -1: the length
  uint32_t size = 0;         // 0: the data's size
};
struct Symbol {
  std::string name;
  uint32_t value;
  uint8_t flags, section;
};
struct Debug {
  uint32_t addr;
  uint8_t kind, section;
  std::string text;
};
struct Module {
  uint8_t section;           // 1-based
  uint32_t first, second;
};

struct Object {
  uint8_t magic = 0xCC;
  std::vector<Section> sections;
  std::vector<Symbol> symbols;
  std::vector<Debug> debug;
  std::vector<Module> modules;

  std::string bytes() const {
    std::string head, descs, data, syms, dbg, mods;
    size_t base = 28 + 40 * sections.size();
    std::vector<uint32_t> offs;
    for (auto &s : sections) {
      // A section without data gets offset 0. With two sections the base is 28 + 80 = 108, so 4
      // bytes of data in the first put the second at 112.
      offs.push_back(s.data.empty() ? 0 : (uint32_t)(base + data.size()));
      data += s.data;
    }
    size_t modoff = base + data.size();
    for (auto &m : modules) {
      mods += (char)m.section;
      mods += std::string(15, '\0');
      be32(mods, m.first);
      be32(mods, m.second);
    }
    // An unnamed symbol record put ahead of the others announces the module table: its value is
    // the table's offset and its section byte the number of modules.
    if (!modules.empty()) {
      be32(syms, (uint32_t)modoff);
      syms += '\0', syms += (char)modules.size(), syms += '\0';
    }
    for (auto &s : symbols) {
      be32(syms, s.value);
      syms += (char)s.flags, syms += (char)s.section, syms += (char)s.name.size();
      syms += s.name;
    }
    for (auto &d : debug) {
      be32(dbg, d.addr);
      dbg += (char)d.kind, dbg += (char)d.section, dbg += (char)d.text.size();
      dbg += d.text;
    }
    size_t symoff = modoff + mods.size(), dbgoff = symoff + syms.size();
    head += (char)magic, head += (char)3, head += (char)8, head += (char)sections.size();
    be32(head, 0);
    be32(head, (uint32_t)symoff);
    be32(head, (uint32_t)syms.size());
    be32(head, (uint32_t)debug.size());
    be32(head, (uint32_t)dbgoff);
    be32(head, (uint32_t)dbg.size());
    for (size_t i = 0; i < sections.size(); i++) {
      const Section &s = sections[i];
      std::string d(40, '\0');
      d[0] = (char)s.attr;
      d[1] = (char)(s.lenbyte >= 0 ? s.lenbyte : (int)s.name.size());
      // The name field is bytes 2 to 15, so a longer name is cut at 14 characters, while the
      // length byte still gives the full length.
      for (size_t k = 0; k < s.name.size() && k < 14; k++) d[2 + k] = s.name[k];
      std::string w;
      be32(w, offs[i]);
      be32(w, s.size ? s.size : (uint32_t)s.data.size());
      be32(w, 0);
      be32(w, 0);
      be32(w, s.first);
      be32(w, s.second);
      d.replace(16, 24, w);
      descs += d;
    }
    return head + descs + data + mods + syms + dbg;
  }
};

}  // namespace objbuild
