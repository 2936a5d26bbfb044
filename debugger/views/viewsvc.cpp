// The views' services as a debugger without open views sees them.
#include "views/viewsvc.h"

#include "frame/frame.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

void SetMemoryWindowsRunning(int) {}
void RefreshAfterTargetChange(int) {}
void ExpireAggregateWindows(void) {}

const char *GetProcessIdText(void) {
  static char text[16];
  snprintf(text, sizeof text, "%d", (int)getpid());
  return text;
}

void CreateDisassemblyPanes(void) {}
void CreateStackPanes(void) {}
void ReopenRegistersWindow(void) {}
void SetDisassemblyFont(void) {
  if (viewprobe) viewprobe("font", "disassembly");
}
void SetMonitorFont(void) {
  if (viewprobe) viewprobe("font", "monitor");
}
void UpdateMemoryWindows(int font) {
  if (viewprobe) viewprobe("memory", font ? "1" : "0");
}
void CodeMemoryUpdate(int) {}
void FreeMemoryAddressDefaults(void) {}
void ShowDisassemblyWindow(int) {}
void RedrawDisassemblyWindow(void) {}
void ShowRegistersWindow(int) {}
void DrawRegisterText(const char *, int) {}
int EditRegisterDialog(int) { return 0; }
void ShowStackWindow(int) {}
void UpdateStackWindow(int) {}
void PushCallFrame(int) {}
void PopCallFrame(int) {}
void ClearCallFrames(void) {}
void OpenAggregateWindow(ValueNode *, const char *, int) {}
void CloseAggregateWindows(void) {}
int RebuildGlobalsWindow(int) { return 1; }
int RefreshGlobalsValues(void) { return 0; }
int RefreshLocalsValues(void) { return 0; }
void BuildProjectTrees(int) {}
void DestroyProjectTrees(void) {}

// The memory windows and the event dialog are not built yet: they say so.
static void notyet(const char *what) { InfoBox("not available yet: ", what, nullptr); }
HWND CreateMemoryWindow(int, int, int, int, int, uint32_t, const char *, int) {
  notyet("Show Code");
  return nullptr;
}
void ConfigureCodeMemoryWindow(const char *) { notyet("Show Data"); }
void ConfigureDataMemoryWindow(const char *) { notyet("Show Data"); }
int EditEvent(HWND, int, EventRecord *) {
  notyet("Edit");
  return 0;
}
