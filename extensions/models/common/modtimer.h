// The 16-bit modulo timer of an HC08, kept beside the simulator: a copy of
// its five registers that memory hooks follow, a counter that advances by
// the cycles of each step, and the overflow interrupt.
#pragma once
#include "model.h"

struct ModuloTimerConfig {
  uint32_t status, counterhigh, counterlow, modulohigh, modulolow;
  uint32_t vector;          // the overflow interrupt
  void (*stepped)(void);    // after each step's count, or null
};

struct ModuloTimerState {
  uint8_t timerStatus;      // bit 7 overflow, 6 interrupt enable, 5 stopped, 4 counter reset
  uint8_t counterHigh, counterLow, moduloHigh, moduloLow;
  uint32_t lastCycles;
  bool moduloLoading;       // the high byte is written, the low byte not yet
  bool readLatched;
  uint8_t latchedLow;
  bool interruptRaised;
};
extern ModuloTimerState timerstate;

// Puts the model in its first state and registers its five hooks (status,
// counter high and low, modulo high and low), its per-step and its reset
// callback into the set.
void ModuloTimerStart(const ModuloTimerConfig *config, ModelHooks &set);
