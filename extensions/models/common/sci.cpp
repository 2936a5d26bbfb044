/*
 * Mirrors the program's register accesses in sci and passes bytes both ways: a data write goes to
 * the transmitter function, and SciReceive puts an incoming byte into target memory. SciStart sets
 * the transmitter and the first state before it registers the hooks.
 */
#include "sci.h"

SciState sci;

namespace {

void (*transmitter)(uint8_t);

void reset(int) {
  // The copies only, not target memory.
  sci = SciState();
  sci.status1 = 0xc0;
}

void hook(uint32_t addr, int, int access, uintptr_t) {
  uint8_t byte = tev.ReadByte(addr);
  bool write = access == HOOK_WRITE;
  switch (addr) {
    case SCI_CONTROL1: sci.control1 = byte; break;
    case SCI_CONTROL2: sci.control2 = byte; break;
    case SCI_CONTROL3: sci.control3 = byte; break;
    case SCI_STATUS2: sci.status2 = byte; break;
    case SCI_BAUD: sci.baud = byte; break;
    case SCI_STATUS1:
      if (write) {
        sci.status1 = byte;
      } else {
        // The program reads bit 7 as 0.
        sci.status1 &= 0x7f;
        tev.WriteByte(SCI_STATUS1, sci.status1);
      }
      break;
    case SCI_DATA:
      sci.data = byte;
      if (!write) {
        // Reading the data empties the receiver, so a status of 0xe0 becomes 0xc0.
        if (sci.status1 & 0x20) {
          sci.status1 &= ~0x20;
          tev.WriteByte(SCI_STATUS1, sci.status1);
        }
      } else if ((sci.control1 & 0x40) && (sci.control2 & 0x08) && transmitter) {
        transmitter(byte);
      }
      break;
  }
}

}  // namespace

void SciStart(ModelHooks &set, void (*transmit)(uint8_t)) {
  transmitter = transmit;
  reset(0);
  // Status 1 and data act on reads as well and take mask 3; the others only follow writes.
  for (uint32_t addr = SCI_CONTROL1; addr <= SCI_BAUD; addr++)
    ModelHook(set, addr, addr == SCI_STATUS1 || addr == SCI_DATA ? 3 : 2, hook);
  set.reset = tev.RegisterResetFunction(reset);
}

void SciReceive(uint8_t byte, bool interrupt) {
  // Data and status are in place before the interrupt, whose handler reads them. An unread byte is
  // overwritten.
  tev.WriteByte(SCI_DATA, byte);
  sci.status1 |= 0x20;
  tev.WriteByte(SCI_STATUS1, sci.status1);
  if (interrupt && (sci.control2 & 0x20)) tev.RaiseInterrupt(SCI_VECTOR);
}
