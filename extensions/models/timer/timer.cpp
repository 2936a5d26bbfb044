// timer: the HC08 modulo timer at 0x4B-0x4F with its overflow interrupt at
// 0xFFF6, shown in a small window of eight status LEDs, the counter and the
// modulo.
#include <cstdio>

#include "modtimer.h"

namespace {

enum { WIDTH = 135, HEIGHT = 80 };

HWND window;
ModelHooks hooks;
HBRUSH lit, dark;
int opened;   // windows made so far: each opens 20 pixels further on

void stepped() { ModelRepaint(window, nullptr, FALSE); }

const ModuloTimerConfig config = {0x4b, 0x4c, 0x4d, 0x4e, 0x4f, 0xfff6, stepped};

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetBkColor(dc, RGB(192, 192, 192));
  const ModuloTimerState &t = timerstate;
  for (int i = 0; i < 8; i++) ModelLed(dc, 5 + 15 * i, 5, 10, (t.timerStatus & (0x80 >> i)) ? lit : dark);
  char text[32];
  int n = snprintf(text, sizeof text, "Counter: 0x%.4x", t.counterHigh << 8 | t.counterLow);
  TextOut(dc, 5, 20, text, n);
  n = snprintf(text, sizeof text, "Modulo:  0x%.4x", t.moduloHigh << 8 | t.moduloLow);
  TextOut(dc, 5, 35, text, n);
  EndPaint(h, &ps);
}

LRESULT CALLBACK TimerWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: paint(h); return 0;
    case WM_GETMINMAXINFO: ModelFixedSize(lp, WIDTH, HEIGHT); return 0;
    case WM_DESTROY:
      // Closing the window ends the model.
      ModelUnhook(hooks);
      if (h == window) window = nullptr;
      break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

KIT_EXPORT int InitExtension(HWND, HINSTANCE tevmodule, HINSTANCE self) {
  if (!ModelBind(tevmodule)) return 0;
  // A second start while the window is open adds nothing.
  if (window) return 1;
  if (!lit) {
    lit = CreateSolidBrush(RGB(255, 64, 64));
    dark = CreateSolidBrush(RGB(128, 10, 10));
  }
  ModelRegisterIcon(self);
  if (!ModelClass(self, "MODULO_TIMER", TimerWndProc, (HBRUSH)GetStockObject(LTGRAY_BRUSH))) return 0;
  ModuloTimerStart(&config, hooks);
  int at = 120 + 20 * opened++;
  window = CreateWindowEx(0, "MODULO_TIMER", "Timer", WS_OVERLAPPEDWINDOW, at, at, WIDTH, HEIGHT, nullptr, nullptr,
                          self, nullptr);
  if (!window) {
    ModelUnhook(hooks);
    return 0;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  return 1;
}
KIT_EXPORT int CheckExtension(const char *processor, int exectype) { return ModelAccepts(processor, exectype, "68HC08"); }
KIT_EXPORT int CloseExtension(void) {
  if (window) DestroyWindow(window);
  return 1;
}
KIT_EXPORT const char *GetExtensionDescription(void) { return "MODULO TIMER ON HC08"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "Modulo timer without interrupts for HC08\r\n"; }
