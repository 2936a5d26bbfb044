// The serial communication interface of an HC08 (registers 0x13 to 0x19),
// kept beside the simulator: a copy of each register that memory hooks
// follow. What a transmitted byte does, and where received bytes come
// from, is the user's.
#pragma once
#include "model.h"

enum {
  SCI_CONTROL1 = 0x13,   // bit 6: enabled
  SCI_CONTROL2 = 0x14,   // bit 5: receive interrupt, bit 3: transmitter
  SCI_CONTROL3 = 0x15,
  SCI_STATUS1 = 0x16,    // bit 7: cleared by every read, bit 5: receiver full
  SCI_STATUS2 = 0x17,
  SCI_DATA = 0x18,
  SCI_BAUD = 0x19,
  SCI_VECTOR = 0xffd6,   // the receive interrupt
};

struct SciState {
  uint8_t control1, control2, control3, status1, status2, data, baud;
};
extern SciState sci;

// Puts the registers in their first state and registers the seven hooks and
// the reset callback into the set; transmit gets each byte the program
// sends while the interface and its transmitter are on.
void SciStart(ModelHooks &set, void (*transmit)(uint8_t byte));
// A byte arrives: the data register, then status 1 with the receiver full,
// then, when asked and control 2 wants it, the receive interrupt.
void SciReceive(uint8_t byte, bool interrupt);
