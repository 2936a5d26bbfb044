// A test extension that loads a library into tev's process and calls one of
// its exports without arguments: "simple PATH EXPORT". It logs the answer
// into the left part of the status bar.
#include <cstdio>

#include "kit.h"

KIT_EXPORT int InitExtension(HWND, HINSTANCE tevmodule, HINSTANCE) { return BindTevFuncs(tevmodule); }
KIT_EXPORT int CheckExtension(const char *, int) { return 1; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "simple caller"; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "simple caller\r\n"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 4; }
KIT_EXPORT const char *GetCommandName(void) { return "simple"; }
KIT_EXPORT int CallExtension(const char *line) {
  char path[512], name[64];
  if (sscanf(line, "%*s %511s %63s", path, name) != 2) return 0;
  HMODULE m = LoadLibrary(path);
  auto f = m ? (int (*)(void))GetProcAddress(m, name) : nullptr;
  char text[80];
  snprintf(text, sizeof text, "simple %s", !m ? "refused" : !f ? "no export" : f() ? "shown" : "failed");
  tev.LeftStatus(text);
  return 1;
}
