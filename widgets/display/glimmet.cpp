// glimmet: eight lamps of a target byte, bit 7 on the left.
#include "widget.h"

namespace {

void paint(HDC dc, int w, int h, uint32_t address) { PaintLeds(dc, w, h, 8, 25, tev.ReadByte(address)); }

}  // namespace

const WidgetKind widgetkind = {
    "glimmet", "GLIMMET", "GLIMMET", 140, 50, 1, "%s [0x%x]", "[0x%x]", "0x0", 509, 215, 135, "EXTENSION",
    "8 BITS LED DISPLAY ",
    "THIS EXTENSION DISPLAY an 8 bit data\r\n in the form of 8 LEDS\r\nThis extension can handle several displays. "
    "Once started you create an additionnal display through a command line such as glimmet <addresse>\r\n",
    false, true, TRUE, 0x4040ff, MakeLampBrushes, paint, nullptr};
