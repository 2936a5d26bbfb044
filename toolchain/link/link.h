// tlppc: links the assembler's objects into the file the debugger loads.
//
// Sections of the same name are merged in command-line order and placed at
// the addresses of the command line; ".debug" and ".info." are never loaded
// and are placed at address 0. Relocation items are applied, the debug
// records are moved with their sections, and the linked file is written in
// the object format with both section addresses equal and no relocations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One section of one input object.
struct InSection {
  uint8_t attr;
  std::string name;
  uint32_t dataoff, size, reloff, relsize;
  uint32_t addr;         // the address its symbols and items were computed against
  int out = -1;          // index of the output section it goes into
  uint32_t place = 0;    // its final address
  uint32_t delta() const { return place - addr; }
};

struct InSymbol {
  uint32_t value;
  uint8_t flags, section;
  std::string name;
};

// An object's bytes: mapped from the file when it can be, else read.
struct ObjBytes {
  const uint8_t *data = nullptr;
  size_t size = 0;
  bool mapped = false;
  ObjBytes() = default;
  ObjBytes(ObjBytes &&o) noexcept : data(o.data), size(o.size), mapped(o.mapped) { o.data = nullptr; }
  ObjBytes(const ObjBytes &) = delete;
  ObjBytes &operator=(const ObjBytes &) = delete;
  ~ObjBytes();
};

struct ObjFile {
  std::string name;
  ObjBytes bytes;
  std::vector<InSection> sects;
  std::vector<InSymbol> syms;
  // The debug records stay in the object's bytes, checked when read, and
  // are copied once, straight into the linked file.
  uint32_t ndebug = 0, debugoff = 0, debugsize = 0;
  size_t debugout = 0;   // the bytes of its records that the linked file takes
  uint32_t ndebugout = 0;   // and their number
  std::vector<uint32_t> options;   // where its option records of a section lie in bytes
};

struct OutSection {
  std::string name;
  uint8_t attr;
  uint32_t addr = 0, size = 0;
  bool placed = false;                       // by -b, or an absolute section
  bool loaded = true;                        // not ".debug" or ".info."
  std::vector<std::pair<int, int>> chunks;   // (object, section index)
  uint8_t *data = nullptr;                   // its bytes in the linked file's image (size bytes)
};

struct OutSymbol {
  std::string name;
  uint32_t value;
  uint8_t flags, section;   // section: 1-based output section, 0 absolute
  int obj;                  // defining object, -1 for the linker's own
};

struct LinkOptions {
  std::string output, mapfile, entry, vlesect, sdatasect;
  bool booke = false;
  std::vector<std::pair<std::string, uint32_t>> bases;   // -b SECTION=ADDRESS
  std::vector<std::string> inputs;
};

// The linked file as it is written, built in place: the header, the
// section descriptors, the sections' bytes and the symbols. The debug
// records follow them in the file, copied from the objects as it is
// written (debugoff and debugsize: their place there).
struct Image {
  uint8_t *data = nullptr;
  size_t size = 0;
  size_t mapsize = 0;    // the bytes mapped for it, 0 when allocated
  size_t symoff = 0, symsize = 0, debugoff = 0, debugsize = 0;
  uint32_t ndebug = 0;
  Image() = default;
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  ~Image();
  bool allocate(size_t n);
};

struct Link {
  LinkOptions opt;
  std::vector<ObjFile> objs;
  std::vector<OutSection> outs;
  std::vector<OutSymbol> syms;
  Image image;
  bool refused = false;   // the names given are refused: nothing is removed
};

// Each step reports its errors on the standard error ("tlppc: ...") and
// returns false after the first one.
bool read_object(const std::string &name, ObjFile &obj);
bool place_sections(Link &l);
bool resolve_symbols(Link &l);
bool lay_out_image(Link &l);
bool apply_relocations(Link &l);
bool check_debug_records(const Link &l);
// Each debug record that goes into the linked file, its address and section
// made final, into out (room for it: OBJ_DEBUG_FIXED + 255 bytes); the
// bytes put there.
size_t move_debug_record(const Link &l, const ObjFile &obj, const uint8_t *r, uint8_t *out);
bool write_linked(const Link &l);
bool write_map(const Link &l);

// "tlppc: " and the message on the standard error.
void link_error(const std::string &msg);
std::string hex32(uint32_t v);   // "0x" and eight hexadecimal digits

inline uint32_t get32(const uint8_t *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline void put32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}
