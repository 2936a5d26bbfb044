// Diagnostics: counted errors and the internal failures that end the run.
#include <cstdlib>

#include "gen.h"


// The shown name drops the reader's "<" and, when it leads, the prefix
// character in front of it.
static const char *shownfunc(const std::string &name) {
  if (name.empty()) return "";
  if (name[0] == '<') return name.c_str() + 1;
  if (name.size() > 1 && name[1] == '<') return name.c_str() + 2;
  return name.c_str();
}

void error(const char *message, const char *detail) {
  genrun().diagstate.errors = 1;
  std::string s;
  const char *func = shownfunc(genrun().diagstate.func);
  const std::string &file = genrun().diagstate.file.empty() ? genrun().diagstate.source : genrun().diagstate.file;
  if (genrun().genopts.ge) {
    s += file;
    s += ':';
    s += numtext(genrun().diagstate.line, -10);
    s += ":1: ";
  } else {
    s += "#error ";
    s += progname;
    s += file;
    s += ':';
    s += numtext(genrun().diagstate.line, -10);
    s += '\t';
  }
  s += func;
  if (*func) s += "() ";
  s += message;
  if (detail) s += detail;
  s += '\n';
  // A failing error stream has nowhere left to report to.
  if (genrun().diagstate.out) fwrite(s.data(), 1, s.size(), genrun().diagstate.out);
  else errout(s.c_str(), s.size());
}

// A run that fails leaves no output file that could pass for a good one.
void discardresult(void) {
  if (genrun().diagstate.result) abandonoutput(genrun().diagstate.result);
  genrun().diagstate.result = nullptr;
  if (genrun().diagstate.discard && genrun().genopts.outname) {
    intrfile(0, nullptr);
    dropoutput(genrun().genopts.outname);
  }
  genrun().diagstate.discard = false;
}

[[noreturn]] void stoprun(void) {
  discardresult();
  if (genrun().genopts.errname && genrun().diagstate.out) {
    finishoutput(genrun().diagstate.out);
    intrfile(1, nullptr);
    genrun().diagstate.out = nullptr;
    if (genrun().diagstate.errors) {
      std::string s = "errors reported in ";
      s += genrun().genopts.errname;
      s += '\n';
      errout(s.c_str(), s.size());
    }
  }
  exit(1);
}

[[noreturn]] void panic(const char *tag) {
  std::string s = "PANIC! ";
  s += tag;
  error(s.c_str(), nullptr);
  stoprun();
}
