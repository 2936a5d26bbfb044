// plakett: the HC08 evaluation board. Three LEDs on port 0x01 (lit when
// their bit is 0), the converter at 0x3C/0x3D reading the potentiometer, and
// the modulo timer at 0x20-0x24. Starting it loads and runs the board's
// demonstration program with the debugger's window minimised.
#include "board.h"
#include "modtimer.h"

namespace {

const ModuloTimerConfig timer = {0x20, 0x21, 0x22, 0x23, 0x24, 0xfff2, nullptr};

enum { PORT = 0x01, ADCSC = 0x3c, ADCDATA = 0x3d };

void paint(HDC dc) {
  uint8_t port = tev.ReadByte(PORT);
  struct {
    int bit, top, lit, dark;
  } leds[] = {{5, 365, LED_GREEN, LED_DARKGREEN}, {4, 328, LED_YELLOW, LED_DARKYELLOW}, {3, 291, LED_RED, LED_DARKRED}};
  for (auto &l : leds) ModelLed(dc, 308, l.top, 30, board.leds[(port >> l.bit) & 1 ? l.dark : l.lit]);
}

void boardhook(uint32_t addr, int, int, uintptr_t) {
  if (addr == ADCSC) {
    // A conversion: 0 at position 1, 249 at 50, never 255.
    tev.WriteByte(ADCDATA, (uint32_t)(BoardPosition() - 1) * 255 / 50);
    tev.WriteByte(ADCSC, tev.ReadByte(ADCSC) | 0x80);
    return;
  }
  RECT leds = {280, 200, 350, 450};
  ModelRepaint(board.window, &leds, TRUE);
}

const BoardConfig config = {639, 504, 105, 450, 100, {400, 100, 450, 150}, paint};

}  // namespace

KIT_EXPORT int InitExtension(HWND, HINSTANCE tevmodule, HINSTANCE self) {
  if (!BindTevFuncs(tevmodule)) {
    MessageBox(nullptr, "NO TEV FUNCS ", "PLAKETT", MB_OK);
    return 0;
  }
  if (!ModelBind(tevmodule, true)) return 0;
  // A second start while the board is open adds nothing.
  if (board.window) return 1;
  if (!BoardOpen(&config, self)) return 0;
  tev.AppendToPath("examples\\68HC08\\plakett");
  tev.LoadTargetFile("examples\\68HC08\\plakett\\ferrow.h08");
  tev.WriteByte(0xf618, 2);
  tev.WriteByte(0xf61b, 255);
  ModuloTimerStart(&timer, board.hooks);
  ModelHook(board.hooks, PORT, 2, boardhook);
  ModelHook(board.hooks, ADCSC, 2, boardhook);
  ShowWindow(board.window, SW_SHOW);
  UpdateWindow(board.window);
  tev.SetTevWindow(SC_MINIMIZE);
  tev.ExecTargetCode();
  return 1;
}
KIT_EXPORT int CheckExtension(const char *processor, int exectype) { return ModelAccepts(processor, exectype, "68HC08"); }
KIT_EXPORT int CloseExtension(void) {
  if (board.window) DestroyWindow(board.window);
  return 1;
}
KIT_EXPORT const char *GetCommandName(void) { return "plakett"; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "Ferrow Eval Board Demo"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "Ferrow Eval Board Demo\r\nUses Timer, ADC and LEDS\r\n"; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.0a (01-JUL-2002)"; }
