// tlppc: the linker stand-in.
//
//   tlppc -o OUTPUT [-b SECTION=ADDRESS]... [-e SYMBOL] [-m MAPFILE]
//         [-vle SECTION | -booke] [-sdata SECTION] OBJECT...
//
// Exit code 0 when linked, 1 after an error; then neither the output nor
// the map is left behind.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "link.h"
#include "samefile.h"
#include "support.h"
#include "winconsole.h"

void link_error(const std::string &msg) { fprintf(stderr, "tlppc: %s\n", msg.c_str()); }

std::string hex32(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

namespace {

const char usage[] =
    "usage: tlppc -o OUTPUT [-b SECTION=ADDRESS]... [-e SYMBOL] [-m MAPFILE]\n"
    "             [-vle SECTION | -booke] [-sdata SECTION] [--] OBJECT...\n"
    "  -o OUTPUT           the linked file\n"
    "  -b SECTION=ADDRESS  place a section (an unplaced one follows the previous)\n"
    "  -e SYMBOL           entry symbol: defines __stext at its address\n"
    "  -m MAPFILE          write a map of sections and symbols\n"
    "  -vle SECTION        defines __vle__ at the start of the VLE code's section\n"
    "  -booke              defines __vle__ above all code (a Book E program)\n"
    "  -sdata SECTION      defines __sdata at the start of a section\n"
    "  --                  the words after it are objects, even those beginning with '-'\n";

const char banner[] = "PPC Linker";

bool number(const char *s, uint32_t &v) {
  if (!*s || *s == '-') return false;
  errno = 0;
  char *end;
  unsigned long long n = strtoull(s, &end, 0);
  if (*end || errno || n > 0xFFFFFFFFull) return false;
  v = (uint32_t)n;
  return true;
}

bool parse(int argc, char **argv, LinkOptions &o) {
  bool options = true;   // until "--"
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (!options || a == "--") {
      if (!options) o.inputs.push_back(a);
      options = false;
      continue;
    }
    auto value = [&](std::string &into) {
      if (i + 1 >= argc) {
        link_error("option " + a + " needs a value");
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (a == "-o") {
      if (!value(o.output)) return false;
    } else if (a == "-m") {
      if (!value(o.mapfile)) return false;
    } else if (a == "-e") {
      if (!value(o.entry)) return false;
    } else if (a == "-vle") {
      if (!value(o.vlesect)) return false;
    } else if (a == "-sdata") {
      if (!value(o.sdatasect)) return false;
    } else if (a == "-booke") {
      o.booke = true;
    } else if (a == "-b") {
      std::string b;
      if (!value(b)) return false;
      size_t eq = b.find('=');
      uint32_t addr;
      if (eq == std::string::npos || eq == 0 || !number(b.c_str() + eq + 1, addr)) {
        link_error("bad placement " + b + " (SECTION=ADDRESS)");
        return false;
      }
      o.bases.push_back({b.substr(0, eq), addr});
    } else if (a.rfind("-help", 0) == 0 || a == "--help") {
      // As every tool of the chain: the banner and the usage, exit code 1.
      putbanner(banner);
      errout("\n");
      errout(usage);
      exit(1);
    } else if (a.rfind("-vers", 0) == 0) {
      putversion(banner);
    } else if (a.size() > 1 && a[0] == '-') {
      link_error("unknown option " + a);
      return false;
    } else {
      o.inputs.push_back(a);
    }
  }
  if (o.output.empty() || o.inputs.empty()) {
    fputs(usage, stderr);
    return false;
  }
  if (o.booke && !o.vlesect.empty()) {
    link_error("-vle and -booke exclude each other");
    return false;
  }
  return true;
}

bool same_file(const std::string &a, const std::string &b) { return samefile(a.c_str(), b.c_str()); }

bool link(Link &l) {
  for (const std::string &in : l.opt.inputs)
    if (same_file(in, l.opt.output) || (!l.opt.mapfile.empty() && same_file(in, l.opt.mapfile))) {
      link_error("output file " + in + " is an input file");
      return false;
    }
  // The map written last would take the place of the linked program.
  if (!l.opt.mapfile.empty() && samedestination(l.opt.mapfile.c_str(), l.opt.output.c_str())) {
    link_error("map file " + l.opt.mapfile + " is the output file");
    l.refused = true;
    return false;
  }
  // Ctrl-C leaves neither output behind, as a failed link does.
  intrfile(0, l.opt.output.c_str());
  if (!l.opt.mapfile.empty()) intrfile(2, l.opt.mapfile.c_str());
  l.objs.resize(l.opt.inputs.size());
  for (size_t i = 0; i < l.opt.inputs.size(); i++)
    if (!read_object(l.opt.inputs[i], l.objs[i])) return false;
  return place_sections(l) && resolve_symbols(l) && lay_out_image(l) && apply_relocations(l) && check_debug_records(l) &&
         write_linked(l) && (l.opt.mapfile.empty() || write_map(l));
}

// A stale output of an earlier link must not pass for this one; an input
// is never removed, nor anything but a regular file.
void remove_outputs(const LinkOptions &o) {
  for (const std::string *out : {&o.output, &o.mapfile}) {
    if (out->empty()) continue;
    bool input = false;
    for (const std::string &in : o.inputs) input = input || same_file(in, *out);
    // Nor a file the user may not write: the link refused to replace it.
    bool locked = access(out->c_str(), F_OK) == 0 && access(out->c_str(), W_OK) != 0;
    if (!input && !locked) dropoutput(out->c_str());
  }
}

}  // namespace

int main(int argc, char **argv) {
  OpenStdFiles();
  catchintr();
  toolversion = "V1.0";
  Link l;
  if (parse(argc, argv, l.opt) && link(l)) return 0;
  // Refused before anything was written: what the names hold stands.
  if (!l.refused) remove_outputs(l.opt);
  return 1;
}
