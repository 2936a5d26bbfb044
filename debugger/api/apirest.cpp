// Extension API: the exports of execution control, menus, paths, windows,
// views, the status bar and the interface services.
#include <cstdint>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "model/callbacks.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "api/contract/tevapi.h"
#include "views/viewsvc.h"

static_assert(VM_FIRSTEXTMSG == 1124, "the first message number of extensions");

// The lowest pending interrupt, word 0 bit 0 first: 1..128, or 0.
int FirstPendingInterrupt(const uint32_t *mask) {
  if (!mask) return 0;
  for (int w = 0; w < 4; w++)
    if (mask[w])
      for (int b = 0; b < 32; b++)
        if (mask[w] & (1u << b)) return w * 32 + b + 1;
  return 0;
}

void ClearPendingInterrupt(int number, uint32_t *mask) {
  if (!mask || number < 1 || number > 128) return;
  mask[(number - 1) / 32] &= ~(1u << ((number - 1) % 32));
}

extern "C" {

// ---- Execution control.
int AddEventByCommand(const char *line) {
  if (line) docmd(line, 1);
  return GetLastBkptNum();
}

int IsTargetRunning(void) { return runstate.running; }
void CheckForStop(void) { PumpPendingMessages(); }
int GetStopFlag(void) { return stopreq.stopflag; }

int SetStopFlag(int value) {
  SetStopValue(value);
  return value;
}


// ---- Menus, ids, paths and appearance.
int GetMenuInsertPos(void) { return extstate.menuinspos++; }
int GetFileMenuPosition(void) { return 0; }
int GetEventsMenuPosition(void) { return 1; }
int GetBrowseMenuPosition(void) { return 2; }
int GetDebugMenuPosition(void) { return 3; }
int GetSetupMenuPosition(void) { return 4; }
int GetTargetMenuPosition(void) { return 5; }
int GetShowMenuPosition(void) { return 6; }
int GetWindowsMenuPosition(void) { return 7; }
int GetExtensionsMenuPosition(void) { return 8; }
int GetHelpMenuPosition(void) { return 9; }
const char *GetINIFileName(void) { return "DUZUZAD.INI"; }

// Only the low byte of the index counts; past the table it is entry 1.
COLORREF GetTevColor(int index) {
  unsigned n = (unsigned)index & 0xff;
  return ColorTable[n < NCOLORS ? n : 1];
}
COLORREF GetTevTextColor(void) { return lookcfg.fonts[FONT_BROWSER].color; }
int GetTevTabWidth(void) { return lookcfg.tabwidth; }
HFONT GetTevFontObject(void) { return lookcfg.fonts[FONT_BROWSER].font; }

// ---- Windows and views.
HWND BrowseFile(const char *file, int line) { return file ? BrowseSourceFile(file, line) : nullptr; }
HWND BrowseFunction(const char *function, const char *file, int line) {
  return function ? BrowseFunctionView(function, file, line) : nullptr;
}
HWND CreateSourceBrowser(const char *title) { return title ? BrowseSourceFile(title, 0) : nullptr; }

}  // extern "C"
