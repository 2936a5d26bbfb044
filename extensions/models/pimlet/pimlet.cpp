// pimlet: the ST7 demonstration board. Eight LEDs on ports 0x00 and 0x03
// (lit when their bit is 1), the converter at 0x34/0x35 reading the
// potentiometer, and a 12-bit auto-reload timer with an overflow and a
// compare interrupt. Starting it loads and runs the level meter.
#include <initializer_list>

#include "board.h"

namespace {

enum {
  PORTA = 0x00, PORTB = 0x03, ADCCSR = 0x34, ADCDATA = 0x35,
  TIMERCSR = 0x0d, RELOADH = 0x10, RELOADL = 0x11, COMPAREH = 0x17, COMPAREL = 0x18,
};

// Only in the model: the program sees the timer through its interrupts. It
// lives as long as the module, a target reset included.
struct St7TimerState {
  uint32_t counter, reload, compare;
  uint8_t timerStatus;   // bit 0 compare interrupt, bit 1 overflow interrupt
  uint32_t lastCycles;
  bool overflowed, compareDone;
} st7;

void paint(HDC dc) {
  uint8_t high = tev.ReadByte(PORTB), low = tev.ReadByte(PORTA);
  uint8_t leds = (uint8_t)(high << 5 | low);
  for (int i = 0; i < 8; i++) ModelLed(dc, 20, 46 + 21 * i, 15, board.leds[(leds >> i) & 1 ? LED_RED : LED_DARKRED]);
}

void converterhook(uint32_t, int, int, uintptr_t) {
  uint8_t csr = tev.ReadByte(ADCCSR);
  if (!(csr & 0x20)) return;
  tev.WriteByte(ADCDATA, (uint32_t)(BoardPosition() * 255 - 255) / 50);
  tev.WriteByte(ADCCSR, csr | 0x80);
}

// Written bytes are OR-ed into what the model keeps.
void timerhook(uint32_t addr, int, int access, uintptr_t) {
  uint8_t byte = tev.ReadByte(addr);
  switch (addr) {
    case TIMERCSR:
      if (access == HOOK_WRITE) st7.timerStatus = byte;
      break;
    case RELOADH: st7.counter = st7.reload = (st7.reload | byte << 8) & 0xfff; break;
    case RELOADL: st7.counter = st7.reload = (st7.reload | byte) & 0xfff; break;
    case COMPAREH: st7.compare |= byte << 8; break;
    case COMPAREL: st7.compare |= byte; break;
  }
}

void ledhook(uint32_t, int, int, uintptr_t) { ModelRepaint(board.window, nullptr, FALSE); }

void step(uint32_t cycles) {
  uint32_t old = st7.counter;
  st7.counter = (st7.counter + cycles - st7.lastCycles) & 0xfff;
  st7.lastCycles = cycles;
  // An overflow, then the compare value: while the first is signalled a
  // further wrap is not looked for.
  if (!st7.overflowed && st7.counter < old) {
    st7.overflowed = true;
    st7.counter = st7.reload;
    st7.compareDone = false;
    if (st7.timerStatus & 0x02) tev.RaiseInterrupt(0xffe8);
  } else if (st7.overflowed && !st7.compareDone && st7.counter > st7.compare && (st7.timerStatus & 0x01)) {
    st7.compareDone = true;
    st7.overflowed = false;
    tev.RaiseInterrupt(0xffea);
  }
}

void reset(int) {}

const BoardConfig config = {340, 280, 102, 45, 40, {45, 40, 95, 90}, paint};

}  // namespace

KIT_EXPORT int InitExtension(HWND, HINSTANCE tevmodule, HINSTANCE self) {
  if (!ModelBind(tevmodule)) return 0;
  // A second start while the board is open adds nothing.
  if (board.window) return 1;
  if (!BoardOpen(&config, self)) return 0;
  tev.LoadTargetFile("examples\\ST7\\VUMETER.ST7");
  ModelHooks &h = board.hooks;
  ModelHook(h, ADCCSR, 2, converterhook);
  ModelHook(h, TIMERCSR, 3, timerhook);
  for (uint32_t addr : {RELOADH, RELOADL, COMPAREH, COMPAREL}) ModelHook(h, addr, 2, timerhook);
  for (uint32_t addr : {PORTA, PORTB}) ModelHook(h, addr, 2, ledhook);
  h.step = tev.RegisterCBFunction(step);
  h.reset = tev.RegisterResetFunction(reset);
  ShowWindow(board.window, SW_SHOW);
  UpdateWindow(board.window);
  tev.ExecTargetCode();
  return 1;
}
KIT_EXPORT int CheckExtension(const char *processor, int exectype) { return ModelAccepts(processor, exectype, "ST7"); }
KIT_EXPORT int CloseExtension(void) {
  if (board.window) DestroyWindow(board.window);
  return 1;
}
KIT_EXPORT const char *GetCommandName(void) { return "plakett"; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "S77 LITE Plakett Demo"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "ST7 LITE Eval Board Demo\r\nUses Timer, ADC and LEDS\r\n"; }
