// Merging and placing sections, and the symbol table of the linked file.
#include <algorithm>
#include <unordered_map>

#include "link.h"
#include "formats/objfmt.h"

namespace {

// Sections keep their words aligned relative to their start, so every piece
// of a merged section starts on a word boundary; ".info." is only text.
uint32_t alignment(const std::string &name) { return name == ".info." ? 1 : 4; }

uint32_t align_up(uint64_t v, uint32_t a) { return (uint32_t)((v + a - 1) / a * a); }

// The alignment a section's contents ask of its address: VLE
// instructions are halfwords; anything else is laid out from words (an
// object's `align 4` counts from its section's start, and the pieces of a
// merged section start on words), so an int of .data or .bss is a word
// only where its section starts on one. A section of no bytes asks nothing.
uint32_t placement(const Link &l, const OutSection &o) {
  if ((o.attr & SA_CODE) && o.name == l.opt.vlesect) return 2;
  return o.size ? alignment(o.name) : 1;
}

bool unloaded(const std::string &name) { return name == ".debug" || name == ".info."; }

int find_out(const Link &l, const std::string &name) {
  for (size_t i = 0; i < l.outs.size(); i++)
    if (l.outs[i].name == name && !(l.outs[i].attr & SA_ABS)) return (int)i;
  return -1;
}

std::string range(const OutSection &o) {
  return o.name + " (" + hex32(o.addr) + "-" + hex32(o.addr + o.size - 1) + ")";
}

// The routines that the compiler's integer code calls come with the suite
// as a source to assemble, not as a library: a program that lacks them is
// told where they are.
std::string runtime_hint(const std::string &name) {
  for (const char *r : {"c_jrtab", "c_savim", "c_restim", "c_savi", "c_resti"})
    if (name == r)
      return ": a run-time routine that compiled C calls: assemble examples/runtime.s of the suite "
             "(tappc runtime.s; tappc -d VLE runtime.s for VLE code) and link its object";
  return "";
}

}  // namespace

bool place_sections(Link &l) {
  // Merge in command-line order; an absolute section stays where it is.
  for (size_t k = 0; k < l.objs.size(); k++) {
    ObjFile &obj = l.objs[k];
    for (size_t i = 0; i < obj.sects.size(); i++) {
      InSection &s = obj.sects[i];
      int o = (s.attr & SA_ABS) ? -1 : find_out(l, s.name);
      if (o < 0) {
        OutSection out;
        out.name = s.name;
        out.attr = s.attr;
        out.loaded = !unloaded(s.name);
        if (s.attr & SA_ABS) {
          out.addr = s.addr;
          out.placed = true;
        }
        l.outs.push_back(out);
        o = (int)l.outs.size() - 1;
      }
      OutSection &out = l.outs[(size_t)o];
      if ((out.attr ^ s.attr) & SA_BSS) {
        link_error(obj.name + ": section " + s.name + " is bss in one object and not in another");
        return false;
      }
      uint64_t at = align_up(out.size, alignment(s.name));
      if (at + s.size > 0xFFFFFFFFull) {
        link_error("section " + s.name + " is too large");
        return false;
      }
      s.out = o;
      s.place = (uint32_t)at;   // an offset until the section is placed
      out.size = (uint32_t)(at + s.size);
      out.chunks.push_back({(int)k, (int)i});
    }
  }

  for (const auto &[name, addr] : l.opt.bases) {
    int o = find_out(l, name);
    if (o < 0) {
      link_error("warning: no section " + name + " to place");
      continue;
    }
    if (!l.outs[(size_t)o].loaded) {
      // The debugger reads .debug's pointers as offsets from its start.
      link_error("section " + name + " is never loaded: it stays at address 0");
      return false;
    }
    uint32_t need = placement(l, l.outs[(size_t)o]);
    if (addr % need) {
      link_error("section " + name + " placed at " + hex32(addr) + ": its contents need an address aligned to " +
                 std::to_string(need));
      return false;
    }
    l.outs[(size_t)o].addr = addr;
    l.outs[(size_t)o].placed = true;
  }
  // An unplaced section follows the previous one.
  uint64_t next = 0;
  for (OutSection &o : l.outs) {
    if (!o.loaded || (o.attr & SA_ABS)) continue;
    if (!o.placed) o.addr = align_up(next, alignment(o.name));
    next = (uint64_t)o.addr + o.size;
  }
  for (OutSection &o : l.outs) {
    if ((uint64_t)o.addr + o.size > 0x100000000ull) {
      link_error("section " + o.name + " at " + hex32(o.addr) + " passes the end of the address space");
      return false;
    }
    for (auto [k, i] : o.chunks) l.objs[(size_t)k].sects[(size_t)i].place += o.addr;
  }

  std::vector<const OutSection *> loaded;
  for (const OutSection &o : l.outs)
    if (o.loaded && o.size > 0) loaded.push_back(&o);
  std::stable_sort(loaded.begin(), loaded.end(),
                   [](const OutSection *a, const OutSection *b) { return a->addr < b->addr; });
  for (size_t i = 1; i < loaded.size(); i++)
    if ((uint64_t)loaded[i - 1]->addr + loaded[i - 1]->size > loaded[i]->addr) {
      link_error("sections " + range(*loaded[i - 1]) + " and " + range(*loaded[i]) + " overlap");
      return false;
    }
  return true;
}

bool resolve_symbols(Link &l) {
  std::unordered_map<std::string, size_t> byname;
  size_t count = 0;
  for (const ObjFile &obj : l.objs) count += obj.syms.size();
  byname.reserve(count + 4);
  bool ok = true;
  auto define = [&](OutSymbol s, const std::string &where) {
    auto [it, fresh] = byname.emplace(s.name, l.syms.size());
    if (!fresh) {
      const OutSymbol &first = l.syms[it->second];
      std::string was = first.obj < 0 ? "the command line" : l.objs[(size_t)first.obj].name;
      link_error("symbol " + s.name + " defined in " + was + " and " + where);
      ok = false;
      return;
    }
    l.syms.push_back(std::move(s));
  };
  for (size_t k = 0; k < l.objs.size(); k++) {
    const ObjFile &obj = l.objs[k];
    for (const InSymbol &s : obj.syms) {
      if ((s.flags & (SYM_DEFINED | SYM_PUBLIC)) != (SYM_DEFINED | SYM_PUBLIC)) continue;
      OutSymbol o{s.name, s.value, s.flags, 0, (int)k};
      if (s.section) {
        const InSection &in = obj.sects[s.section - 1u];
        o.value += in.delta();
        o.section = (uint8_t)(in.out + 1);
      }
      define(o, obj.name);
    }
  }
  for (const ObjFile &obj : l.objs)
    for (const InSymbol &s : obj.syms)
      if (!(s.flags & SYM_DEFINED) && !byname.count(s.name)) {
        link_error("symbol " + s.name + " not defined (used in " + obj.name + ")" + runtime_hint(s.name));
        ok = false;
      }
  if (!ok) return false;

  // The symbols the debugger looks for, on request.
  auto linker_symbol = [&](const char *name, uint32_t value, uint8_t flags, const char *option) {
    define(OutSymbol{name, value, (uint8_t)(SYM_DEFINED | SYM_PUBLIC | SYM_ABSOLUTE | flags), 0, -1},
           std::string("by ") + option);
  };
  auto section_start = [&](const std::string &name, const char *option, uint32_t &addr) {
    int o = find_out(l, name);
    if (o < 0) {
      link_error(std::string(option) + ": no section " + name);
      return false;
    }
    addr = l.outs[(size_t)o].addr;
    return true;
  };
  uint32_t addr;
  if (!l.opt.entry.empty()) {
    auto it = byname.find(l.opt.entry);
    if (it == byname.end()) {
      link_error("entry symbol " + l.opt.entry + " not defined");
      return false;
    }
    linker_symbol("__stext", l.syms[it->second].value, SYM_CODE, "-e");
  }
  if (!l.opt.vlesect.empty()) {
    if (!section_start(l.opt.vlesect, "-vle", addr)) return false;
    linker_symbol("__vle__", addr, SYM_CODE, "-vle");
  }
  if (l.opt.booke) {
    // Above all code: every code address decodes as Book E.
    uint64_t top = 0;
    for (const OutSection &o : l.outs)
      if (o.loaded && (o.attr & SA_CODE)) top = std::max(top, (uint64_t)o.addr + o.size);
    linker_symbol("__vle__", align_up(top, 4), SYM_CODE, "-booke");
  }
  if (!l.opt.sdatasect.empty()) {
    if (!section_start(l.opt.sdatasect, "-sdata", addr)) return false;
    linker_symbol("__sdata", addr, 0, "-sdata");
  }
  return ok;
}
