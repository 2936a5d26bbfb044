// The line-mode engine: its lines read from standard input as
// `isaprobe engine` reads them, with statements, functions, breaks and the
// line editor, on the engine's memory and registers (a fresh engine each
// input).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/engine.h"
#include "tevfuzz.h"

namespace {

bool wordchar(char c) { return isalnum((unsigned char)c) || c == '_' || c == '.'; }

// The commands that reach files ("<" input, ">" output, "h" log, "c" load,
// "w" write) are not run: an input is refused when one of those letters could
// begin a statement. A word there is also the start of an assignment or of
// "while", which are let through.
bool harmless(const std::string &s) {
  char before = ';';   // the last character that is not blank
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r') continue;
    bool atstart = strchr(";{}()!*\n", before) != nullptr;
    if (atstart && (c == '<' || c == '>')) return false;
    if (wordchar(c) && !(i && wordchar(s[i - 1]))) {
      size_t end = i;
      while (end < s.size() && wordchar(s[end])) end++;
      std::string word = s.substr(i, end - i);
      size_t next = s.find_first_not_of(" \t", end);
      bool assigns = next != std::string::npos && s[next] == '=' && (next + 1 >= s.size() || s[next + 1] != '=');
      if ((atstart || word == "else") && strchr("hcw", c) && word != "while" && !assigns) return false;
      // After else the next word begins a statement too.
      before = word == "else" ? ';' : 'a';
      i = end - 1;
      continue;
    }
    before = c;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::startengine(argc, argv);
  cmdstate.incmdfile = 1;
  engio.quietconsole = 1;
  fuzzkit::markclean();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text((const char *)data, size);
  if (size > 4096 || text.find('\0') != std::string::npos || !harmless(text)) return 0;
  if (!freopen(fuzzkit::put("t.in", data, size).c_str(), "r", stdin)) abort();
  fuzzkit::watchdog(true);
  // The end check reads a line ahead: it comes last, so none is left over.
  while (!stopreq.interrupted && !cmdstate.quitting && !engcmd.quitrequest && !engconsoleended()) engrun(nullptr, 1);
  fuzzkit::watchdog(false);
  fuzzkit::freshstate();
  return 0;
}
