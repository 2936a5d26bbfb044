// Diagnostics: counted errors and the internal failures that end the run.
#include <cstdlib>

#include "gen.h"

DiagState diagstate;

// The shown name drops the reader's "<" and, when it leads, the prefix
// character in front of it.
static const char *shownfunc(const std::string &name) {
  if (name.empty()) return "";
  if (name[0] == '<') return name.c_str() + 1;
  if (name.size() > 1 && name[1] == '<') return name.c_str() + 2;
  return name.c_str();
}

void error(const char *message, const char *detail) {
  diagstate.errors = 1;
  std::string s;
  const char *func = shownfunc(diagstate.func);
  const std::string &file = diagstate.file.empty() ? diagstate.source : diagstate.file;
  if (genopts.ge) {
    s += file;
    s += ':';
    s += numtext(diagstate.line, -10);
    s += ":1: ";
  } else {
    s += "#error ";
    s += progname;
    s += file;
    s += ':';
    s += numtext(diagstate.line, -10);
    s += '\t';
  }
  s += func;
  if (*func) s += "() ";
  s += message;
  if (detail) s += detail;
  s += '\n';
  // A failing error stream has nowhere left to report to.
  if (diagstate.out) fwrite(s.data(), 1, s.size(), diagstate.out);
  else errout(s.c_str(), s.size());
}

// A run that fails leaves no output file that could pass for a good one.
void discardresult(void) {
  if (diagstate.result) abandonoutput(diagstate.result);
  diagstate.result = nullptr;
  if (diagstate.discard && genopts.outname) {
    intrfile(0, nullptr);
    dropoutput(genopts.outname);
  }
  diagstate.discard = false;
}

[[noreturn]] void stoprun(void) {
  discardresult();
  if (genopts.errname && diagstate.out) {
    finishoutput(diagstate.out);
    intrfile(1, nullptr);
    diagstate.out = nullptr;
    if (diagstate.errors) {
      std::string s = "errors reported in ";
      s += genopts.errname;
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
