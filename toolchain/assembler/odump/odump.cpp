// odump: prints an object file or a linked file as text, for tests and
// reviews. The output format is stable; tests compare against it.
//
//   header magic=CC proc=3 variant=8 sections=<n> symbols=<n> symoff=<n> symsize=<n> debugs=<n> debugoff=<n> debugsize=<n>
//   section <k> <name> attr=<XX> [<bss hilo even zpage abs bit long code>] addr=<XXXXXXXX> <XXXXXXXX> data=<off>+<size> reloc=<off>+<size>
//     <XXXXXXXX>: <XX> <XX> ...             contents, 16 bytes a line, offsets from the section start
//     reloc <XXXXXXXX> kind=<XX> ref=<n>[ sub=<XX>][ addend=<XXXXXXXX>][ high=<XX..>]
//                                         relocation items; the address is the offset from
//                                         the section start (after an item the stream's
//                                         address moves past the field it covers)
//   symbol <name> value=<XXXXXXXX> flags=<XX> [<defined referenced public short absolute bit long code>] section=<n>
//   debug <XXXXXXXX> kind=<XX> section=<n> "<text>"
//
// Numbers in <n> are decimal, <X..> hexadecimal in upper case. Section
// lines come in descriptor order (k counts from 1), then the symbol and the
// debug records in file order. A name length byte with bit 7 set (linked
// files: both addresses equal) shows as "=" after the name. Texts show
// bytes outside 0x20..0x7E, '"' and '\' as \xNN. A bss section has no
// contents lines. The attribute and flag words in [] list the bits set,
// separated by blanks; "[]" when none.
// With -n the contents lines are left out. A file too short for what its
// header and descriptors say ends the dump with "odump: <file>: truncated"
// on the standard error and exit status 1.
#include <cstdint>
#include <cstdio>
#include <new>
#include <cstring>
#include <string>
#include <vector>

#include "formats/objfmt.h"
#include "support.h"
#include "winconsole.h"

namespace {

std::vector<uint8_t> file;
const char *fname;
bool bad;

uint32_t be32(size_t at) {
  if (at + 4 > file.size()) {
    bad = true;
    return 0;
  }
  return (uint32_t)file[at] << 24 | (uint32_t)file[at + 1] << 16 | (uint32_t)file[at + 2] << 8 | file[at + 3];
}

uint8_t byte(size_t at) {
  if (at >= file.size()) {
    bad = true;
    return 0;
  }
  return file[at];
}

std::string bits(uint8_t v, const char *const names[8]) {
  std::string s = "[";
  for (int i = 0; i < 8; i++)
    if (v & (1 << i)) {
      if (s.size() > 1) s += ' ';
      s += names[i];
    }
  return s + "]";
}

const char *const attrnames[8] = {"bss", "hilo", "even", "zpage", "abs", "bit", "long", "code"};
const char *const flagnames[8] = {"defined", "referenced", "public", "short", "absolute", "bit", "long", "code"};

std::string text(size_t at, size_t len) {
  std::string s;
  char buf[8];
  for (size_t i = 0; i < len; i++) {
    uint8_t c = byte(at + i);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else {
      s += (char)c;
    }
  }
  return s;
}

void dump_relocs(size_t at, size_t size) {
  size_t end = at + size;
  uint32_t addr = 0;
  while (at < end && !bad) {
    uint8_t b = byte(at++);
    if (b < 0x40) {
      addr += b;
      continue;
    }
    if (b < 0x80) {
      addr += (uint32_t)(b & 0x3F) * 256 + byte(at++);
      continue;
    }
    uint8_t kind = b & 0x1F;
    uint32_t ref = byte(at++);
    if (b & RELOC_WIDEREF) ref = ref << 8 | byte(at++);
    printf("  reloc %08X kind=%02X ref=%u", addr, kind, ref);
    if ((kind & 0x0F) == 0x0F) {
      uint8_t sub = byte(at++);
      printf(" sub=%02X", sub);
      if (sub) {
        printf(" addend=%08X", be32(at));
        at += 4;
      }
    } else if ((kind & 0x0F) >= 4 && (kind & 0x0F) <= 11) {
      int n = (kind & 1) ? 2 : 3;
      printf(" high=");
      for (int i = 0; i < n; i++) printf("%02X", byte(at++));
    }
    printf("\n");
    addr += reloc_field_size(kind);
  }
  if (at > end) bad = true;
}

}  // namespace

static int dump(int argc, char **argv) {
  bool nodata = false;
  int argi = 1;
  if (argi < argc && strcmp(argv[argi], "-n") == 0) {
    nodata = true;
    argi++;
  }
  if (argi + 1 != argc) {
    fprintf(stderr, "usage: odump [-n] file\n");
    return 1;
  }
  fname = argv[argi];
  FILE *fp = fopen(fname, "rb");
  if (!fp) {
    fprintf(stderr, "odump: can't open %s\n", fname);
    return 1;
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) file.insert(file.end(), buf, buf + n);
  fclose(fp);
  if (file.size() < OBJ_HEADER_SIZE) {
    fprintf(stderr, "odump: %s: truncated\n", fname);
    return 1;
  }
  unsigned count = file[3];
  printf("header magic=%02X proc=%u variant=%u sections=%u symbols=%u symoff=%u symsize=%u debugs=%u debugoff=%u "
         "debugsize=%u\n",
         file[0], file[1], file[2], count, be32(4), be32(8), be32(12), be32(16), be32(20), be32(24));
  for (unsigned k = 0; k < count && !bad; k++) {
    size_t d = OBJ_HEADER_SIZE + (size_t)OBJ_SECTION_SIZE * k;
    uint8_t attr = byte(d), nl = byte(d + 1);
    std::string name = text(d + 2, (nl & 0x0F) > OBJ_SECTNAME_MAX ? OBJ_SECTNAME_MAX : nl & 0x0F);
    uint32_t doff = be32(d + 16), dsize = be32(d + 20), roff = be32(d + 24), rsize = be32(d + 28);
    if (bad) break;
    printf("section %u %s%s attr=%02X %s addr=%08X %08X data=%u+%u reloc=%u+%u\n", k + 1, name.c_str(),
           (nl & 0x80) ? "=" : "", attr, bits(attr, attrnames).c_str(), be32(d + 32), be32(d + 36), doff, dsize,
           roff, rsize);
    if (!(attr & SA_BSS) && !nodata) {
      if ((uint64_t)doff + dsize > file.size()) {
        bad = true;
        break;
      }
      for (uint32_t i = 0; i < dsize; i += 16) {
        printf("  %08X:", i);
        for (uint32_t j = i; j < i + 16 && j < dsize; j++) printf(" %02X", file[doff + j]);
        printf("\n");
      }
    }
    if (!(attr & SA_BSS)) {
      if ((uint64_t)roff + rsize > file.size()) {
        bad = true;
        break;
      }
      dump_relocs(roff, rsize);
    }
  }
  size_t at = be32(8);
  for (uint32_t i = 0, symbols = be32(4); i < symbols && !bad; i++) {
    uint32_t value = be32(at);
    uint8_t flags = byte(at + 4), sect = byte(at + 5), len = byte(at + 6);
    std::string name = text(at + 7, len);
    if (bad) break;
    printf("symbol %s value=%08X flags=%02X %s section=%u\n", name.c_str(), value, flags,
           bits(flags, flagnames).c_str(), sect);
    at += OBJ_SYMBOL_FIXED + len;
  }
  at = be32(20);
  for (uint32_t i = 0, debugs = be32(16); i < debugs && !bad; i++) {
    uint32_t addr = be32(at);
    uint8_t kind = byte(at + 4), sect = byte(at + 5), len = byte(at + 6);
    std::string t = text(at + 7, len);
    if (bad) break;
    printf("debug %08X kind=%02X section=%u \"%s\"\n", addr, kind, sect, t.c_str());
    at += OBJ_DEBUG_FIXED + len;
  }
  fflush(stdout);
  if (bad) {
    fprintf(stderr, "odump: %s: truncated\n", fname);
    return 1;
  }
  return 0;
}

// Output that could not be written is a failed run.
// Memory that runs out ends it as it ends the tools: "no memory", exit 1.
int main(int argc, char **argv) {
  OpenStdFiles();
  int r;
  try {
    r = dump(argc, argv);
  } catch (const std::bad_alloc &) {
    fflush(stdout);
    errout("no memory\n");
    return 1;
  }
  return stdoutfailed("odump") ? 1 : r;
}
