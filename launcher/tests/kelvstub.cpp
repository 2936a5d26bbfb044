// A stand-in for the IDE library: its KelvWinMain writes what it was given,
// one argument a line, to the file KELVSTUB_LOG names and answers 5. Built
// without KELVSTUB_ENTRY it lacks the entry.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kelvppc.h"

#ifdef KELVSTUB_ENTRY
namespace {
// Turns the arguments of the entry call into one block of text that a test can compare as a whole.
// The helpers make null strings and module handles printable, and KelvWinMain joins everything
// before it opens the log, so the log is written in one go. The fixed result 5 differs from the
// launcher's own failure code 1, so a test can tell the two apart.
std::string text(const char *s) { return s ? s : "(null)"; }
std::string modulename(HMODULE h) {
  char b[4096];
  DWORD n = GetModuleFileName(h, b, sizeof b);
  // When the path holds no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
  // name is kept.
  std::string s(b, n);
  return s.substr(s.find_last_of('/') + 1);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int KelvWinMain(
    HMODULE ide, HINSTANCE instance, HINSTANCE previous, HMODULE exe, char *commandline, int show, int n7,
    const char *s8, const char *s9, const char *ini, const char *s11, const char *s12, const char *s13, const char *s14,
    int n15, const char *s16, const char *s17, const char *s18, int n19, int n20, int n21) {
  HMODULE launcher = GetModuleHandle(nullptr);
  std::string log = "ide " + modulename(ide) + "\ninstance " + (instance == launcher ? "launcher" : "other") +
                    "\nprevious " + (previous ? "set" : "null") + "\nexe " + (exe == launcher ? "launcher" : "other") +
                    "\ncommandline " + text(commandline) + "\nshow " + std::to_string(show) + "\n" +
                    std::to_string(n7) + "\n" + text(s8) + "\n" + text(s9) + "\n" + text(ini) + "\n" + text(s11) +
                    "\n" + text(s12) + "\n" + text(s13) + "\n" + text(s14) + "\n" + std::to_string(n15) + "\n" +
                    text(s16) + "\n" + text(s17) + "\n" + text(s18) + "\n" + std::to_string(n19) + " " +
                    std::to_string(n20) + " " + std::to_string(n21) + "\n";
  // Without the variable nothing is logged, but the call still answers 5.
  if (const char *to = getenv("KELVSTUB_LOG"))
    if (FILE *f = fopen(to, "w")) {
      fputs(log.c_str(), f);
      fclose(f);
    }
  return 5;
}
#else
// The library loads, yet a lookup of KelvWinMain in it fails.
extern "C" __attribute__((visibility("default"))) int KelvOtherEntry(void) { return 0; }
#endif
