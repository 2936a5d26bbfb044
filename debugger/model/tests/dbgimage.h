// Builds ".debug" images for the reader's tests: words, type words, names
// with their class bytes, and pointers patched in once their targets exist.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/dbgtables.h"
#include "objbuild.h"

namespace dbgimage {

struct Image {
  std::string b;
  uint32_t here() const { return (uint32_t)b.size(); }
  uint32_t word(uint32_t v) {
    uint32_t at = here();
    uint8_t w[4];
    dt_putword(w, v);
    b.append((const char *)w, 4);
    return at;
  }
  uint32_t type(uint32_t t) {
    uint32_t at = here();
    uint8_t w[4];
    dt_puttype(w, t);
    b.append((const char *)w, 4);
    return at;
  }
  void patch(uint32_t at, uint32_t v) {
    uint8_t w[4];
    dt_putword(w, v);
    b.replace(at, 4, (const char *)w, 4);
  }
  // A name, its zero, the class byte and for classes 5, 21, 22 the extra word.
  uint32_t name(const std::string &s, uint8_t cls, uint32_t extra = 0) {
    uint32_t at = here();
    b += s;
    b += '\0';
    b += (char)cls;
    if (dt_hasextra(cls)) word(extra);
    return at;
  }
  // Derivation data: the words given.
  uint32_t deriv(std::vector<uint32_t> words) {
    uint32_t at = here();
    for (uint32_t w : words) word(w);
    return at;
  }
};

struct Var {
  std::string name;
  uint8_t cls;
  int32_t value;
  uint32_t type;
  uint32_t deriv = 0;     // derivation pointer
  uint32_t extra = 0;     // classes 5, 21, 22
};

// A VarEntry list ended by an entry with name 0 whose value is endvalue (a
// structure's size); answers its address.
// The entries of the names written before, ended as a list.
inline void entries(Image &im, const std::vector<uint32_t> &names, const std::vector<Var> &vars, uint32_t endvalue) {
  for (size_t i = 0; i < vars.size(); i++) {
    im.word(names[i]);
    im.word((uint32_t)vars[i].value);
    im.type(vars[i].type);
    im.word(vars[i].deriv);
  }
  im.word(0);
  im.word(endvalue);
  im.word(0);
  im.word(0);
}

inline uint32_t varlist(Image &im, const std::vector<Var> &vars, uint32_t endvalue = 0) {
  std::vector<uint32_t> names;
  for (auto &v : vars) names.push_back(im.name(v.name, v.cls, v.extra));
  uint32_t at = im.here();
  entries(im, names, vars, endvalue);
  return at;
}

// A type descriptor: tag (empty: untagged), members, size.
inline uint32_t typedesc(Image &im, const std::string &tag, const std::vector<Var> &members, uint32_t size) {
  uint32_t tagname = tag.empty() ? 0 : im.name(tag, 0);
  // The descriptor is its tag word directly followed by the members.
  std::vector<uint32_t> names;
  for (auto &v : members) names.push_back(im.name(v.name, v.cls, v.extra));
  uint32_t at = im.word(tagname);
  entries(im, names, members, size);
  return at;
}

struct Func {
  std::string name;       // empty: the file scope (or an unnamed entry)
  uint8_t cls;
  uint32_t first, last;
  uint32_t type;
  uint32_t deriv = 0;
  uint32_t vars = 0;
};

// A FileTable with its FunctionEntry chain (in the order given; the caller
// puts the file scope last with next 0). Answers the FileTable's address.
inline uint32_t file(Image &im, const std::string &name, uint8_t kind, const std::vector<Func> &funcs) {
  uint32_t fname = im.name(name, kind);
  std::vector<uint32_t> names;
  for (auto &f : funcs) names.push_back(f.name.empty() ? 0 : im.name(f.name, f.cls));
  uint32_t table = im.word(fname);
  uint32_t first = im.word(0);
  uint32_t prevnext = first;
  for (size_t i = 0; i < funcs.size(); i++) {
    uint32_t e = im.here();
    im.patch(prevnext, e);
    prevnext = im.word(0);
    im.word(table);
    im.word(names[i]);
    im.word(funcs[i].first);
    im.word(funcs[i].last);
    im.type(funcs[i].type);
    im.word(funcs[i].deriv);
    im.word(funcs[i].vars);
    im.word(0);
  }
  return table;
}

// A program: ".text" at 0x1000 (0x100 bytes), ".debug" holding the image,
// one .dfile record per file table and the records given.
struct Program {
  Program() { im.word(0); }   // address 0 is the null pointer
  Image im;
  std::vector<objbuild::Debug> recs;   // besides the ones added by file()
  std::vector<uint32_t> tables;        // FileTable addresses, one .dfile each
  std::vector<std::string> names;

  void addfile(const std::string &name, uint32_t table) {
    names.push_back(name);
    tables.push_back(table);
  }
  std::string bytes() {
    objbuild::Object o;
    o.sections.push_back({".text", 0x1000, 0x1000, std::string(0x100, '\0'), 0x80});
    o.sections.push_back({".debug", 0, 0, im.b});
    for (size_t i = 0; i < tables.size(); i++) o.debug.push_back({tables[i], 0x40, 2, names[i]});
    for (auto &r : recs) o.debug.push_back(r);
    return o.bytes();
  }
};

}  // namespace dbgimage
