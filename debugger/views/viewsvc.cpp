// The views' services as a debugger without open views sees them.
#include "views/viewsvc.h"

#include "frame/frame.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

void ExpireAggregateWindows(void) {}

const char *GetProcessIdText(void) {
  static char text[16];
  snprintf(text, sizeof text, "%d", (int)getpid());
  return text;
}

void CreateDisassemblyPanes(void) {}
void SetDisassemblyFont(void) {
  if (viewprobe) viewprobe("font", "disassembly");
}
void ShowDisassemblyWindow(int) {}
void RedrawDisassemblyWindow(void) {}
void OpenAggregateWindow(ValueNode *, const char *, int) {}
void CloseAggregateWindows(void) {}
int RebuildGlobalsWindow(int) { return 1; }
int RefreshGlobalsValues(void) { return 0; }
int RefreshLocalsValues(void) { return 0; }
void BuildProjectTrees(int) {}
void DestroyProjectTrees(void) {}

// The event dialog is not built yet: it says so.
static void notyet(const char *what) { InfoBox("not available yet: ", what, nullptr); }
int EditEvent(HWND, int, EventRecord *) {
  notyet("Edit");
  return 0;
}
