// dialon: a bar gage of a target byte.
#include "widget.h"

namespace {

HBRUSH bar;

// COLORREF keeps red in the low byte: red 0xff, green and blue 0x40.
void brushes(void) { bar = CreateSolidBrush(0x4040ff); }

// Reads the byte afresh at each paint and keeps no copy, so invalidating the window is enough to
// update the bar.
void paint(HDC dc, int w, int h, uint32_t address) { PaintBar(dc, w, h, tev.ReadByte(address), bar); }

}  // namespace

const WidgetKind widgetkind = {"dialon", "DIALON", "DIALON", 140, 50, 1, "%s [%x]", "[0x%x]", "0", 253, 175, 126,
                               "DIALON EXTENSION", "8 BITS GAGE DISPLAY ",
                               "DISPLAYS an 8 bit unsigned value in the form of a gage\r\n", true, false, FALSE,
                               0x4040ff, brushes, paint, nullptr};
