// glimmex: sixteen lamps of a target word (in the target's byte order), bit
// 15 on the left.
#include "widget.h"

namespace {

void paint(HDC dc, int w, int h, uint32_t address) { PaintLeds(dc, w, h, 16, 49, tev.ReadWord(address)); }

}  // namespace

const WidgetKind widgetkind = {
    "glimmex", "GLIMMEX", "GLIMMEX", 255, 50, 2, "%s [0x%x]", "[0x%x]", "0x0", 253, 215, 135, "EXTENSION",
    "16 BITS LED DISPLAY ",
    "THIS EXTENSION DISPLAY a 16 bit data\r\n in the form of 16 LEDS\r\nThis extension can handle several displays. "
    "Once started you createan additionnal display through a command line such as glimmex <addresse>\r\n",
    false, false, TRUE, 0x4040ff, MakeLampBrushes, paint, nullptr};
