// The intermediate file's header, file and line records and assembler text.
#include <cstdlib>
#include <cstring>

#include "writer.h"

IrOut irout;

// The file name of the last IR_FILE, compared by identity: a file's name
// text lives as long as the run.
static const char *lastfile;

void startwriter(FILE *out) {
  iropen(irout, out);
  lastfile = nullptr;
}

bool finishwriter(void) {
  if (!irflush(irout)) {
    report("%s", 0, irout.err.c_str());
    return false;
  }
  return true;
}

static std::vector<std::string> listed(const argword *list) {
  std::vector<std::string> v;
  for (int i = 0, n = argcount(list, ARGLIST_CAP); i < n; i++) v.push_back(argentry(list, ARGLIST_CAP, i));
  return v;
}

void writeheader(void) {
  IrOptions o;
  o.ad = popt.ad;
  o.a = popt.a;
  o.c99 = popt.c99;
  o.cc = popt.cc;
  o.cp = popt.cp;
  o.defines = listed(popt.d);
  o.f = popt.f;
  o.headers = listed(popt.h);
  o.m = (unsigned)popt.m;
  o.nc = popt.nc;
  o.ne = popt.ne;
  o.np = popt.np;
  o.ns = popt.ns;
  o.p = popt.p;
  o.rb = popt.rb;
  o.sa = popt.sa;
  o.s = popt.s;
  o.u = popt.u;
  o.xx = popt.xx;
  o.debug = popt.x;
  o.xd = popt.xd;
  o.fr = popt.fr;
  irputheader(irout, irmakeheader(progname, toolversion ? toolversion : "", tooldate ? tooldate : "", o));
}

void writefilerecord(const char *name) {
  if (!name || name == lastfile) return;
  lastfile = name;
  std::string chars;
  const char *sep = lastdirsep(name);
  if (popt.xf) {
    chars = fullpath(name);
  } else if (popt.xp && sep) {
    chars.assign(sep + 1);
    chars += '\0';
    chars.append(name, (size_t)(sep - name) + 1);
  } else {
    chars = name;
  }
  irputbyte(irout, IR_FILE);
  irputname(irout, chars.data(), chars.size(), 0, 0);
}

void writeline(long line) {
  irputbyte(irout, IR_LINE);
  irputlong(irout, (uint32_t)line);
}

void writefileline(long line) {
  writefilerecord(current_file());
  writeline(line);
}

void writeasmtext(const char *text, size_t length) { irputasm(irout, text, length); }

void resetwriter(void) {
  irout = IrOut{};
  lastfile = nullptr;
}

void fatalend(void) {
  if (pfiles.out && pfiles.ownout) {
    fclose(pfiles.out);
    if (pfiles.outregular) {
      intrfile(0, nullptr);
      remove(pfiles.outpath.c_str());
    }
    pfiles.out = nullptr;
  }
  finishoutputs();
  exit(1);
}
