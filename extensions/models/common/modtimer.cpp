/*
 * Runs the timer from two sides that meet in timerstate: the memory hook takes in what the program
 * reads and writes, and the step callback counts, writes the counter back to target memory and
 * raises the interrupt. Both use one configuration pointer, so a module has one timer, and
 * ModuloTimerStart sets that pointer before it registers them.
 */
#include "modtimer.h"

#include <initializer_list>

ModuloTimerState timerstate;

namespace {

const ModuloTimerConfig *cfg;

void reset(int) {
  // The copy only: target memory keeps what the program wrote.
  timerstate.timerStatus = 0x20;
  timerstate.counterHigh = timerstate.counterLow = 0;
  timerstate.moduloHigh = timerstate.moduloLow = 0xff;
}

void clearcounter() {
  tev.WriteByte(cfg->counterhigh, 0);
  tev.WriteByte(cfg->counterlow, 0);
  timerstate.counterHigh = timerstate.counterLow = 0;
}

void hook(uint32_t addr, int, int access, uintptr_t) {
  ModuloTimerState &t = timerstate;
  uint8_t byte = tev.ReadByte(addr);
  bool write = access == HOOK_WRITE;
  if (addr == cfg->status) {
    t.timerStatus = byte;
    if (write && (byte & 0x10)) clearcounter();
    // Clearing bit 7 is what allows the next overflow to interrupt again.
    if (!(t.timerStatus & 0x80)) t.interruptRaised = false;
  } else if (addr == cfg->counterhigh) {
    // Reading the high byte latches the low byte for the read that follows.
    if (!write) {
      t.readLatched = true;
      t.latchedLow = t.counterLow;
    }
  } else if (addr == cfg->counterlow) {
    if (!write && t.readLatched) {
      t.readLatched = false;
      // The program's read takes the latched byte from target memory, even if a step has counted
      // on since.
      tev.WriteByte(cfg->counterlow, t.latchedLow);
    }
  } else if (addr == cfg->modulohigh) {
    t.moduloHigh = byte;
    if (write) t.moduloLoading = true;
  } else if (addr == cfg->modulolow) {
    t.moduloLow = byte;
    if (write) t.moduloLoading = false;
  }
}

void step(uint32_t cycles) {
  ModuloTimerState &t = timerstate;
  if (!(t.timerStatus & 0x20) && !t.moduloLoading) {
    // Only the cycles since the last step count: 0x00fe plus 3 gives 0x0101, which with a modulo
    // of 0x0100 overflows and restarts at 0.
    uint32_t counter = ((t.counterHigh << 8 | t.counterLow) + (cycles - t.lastCycles)) & 0xffff;
    t.counterLow = (uint8_t)counter;
    t.counterHigh = (uint8_t)(counter >> 8);
    tev.WriteByte(cfg->counterlow, t.counterLow);
    tev.WriteByte(cfg->counterhigh, t.counterHigh);
    // The cycles past the modulo are dropped: the counter restarts at 0.
    if ((uint32_t)(t.moduloHigh << 8 | t.moduloLow) <= counter) {
      tev.WriteByte(cfg->counterhigh, 0);
      tev.WriteByte(cfg->counterlow, 0);
      t.counterHigh = t.counterLow = 0;
      t.timerStatus |= 0x80;
      tev.WriteByte(cfg->status, t.timerStatus);
    }
  }
  // Kept current while the count is held too, so that cycles spent stopped are not added on
  // restart.
  t.lastCycles = cycles;
  if (cfg->stepped) cfg->stepped();
  // Stands outside the counting branch, so enabling the interrupt after an overflow still raises
  // it at the next step.
  if ((t.timerStatus & 0xc0) == 0xc0 && !t.interruptRaised) {
    t.interruptRaised = true;
    tev.RaiseInterrupt(cfg->vector);
  }
}

}  // namespace

void ModuloTimerStart(const ModuloTimerConfig *config, ModelHooks &set) {
  cfg = config;
  timerstate = ModuloTimerState();
  reset(0);
  for (uint32_t addr : {config->status, config->counterhigh, config->counterlow, config->modulohigh, config->modulolow})
    ModelHook(set, addr, 3, hook);
  set.step = tev.RegisterCBFunction(step);
  set.reset = tev.RegisterResetFunction(reset);
}
