// klaxo: a bar of a target byte that turns red at 192, and above 192 sounds
// KLAXO.WAV (beside the module) and stops the target.
#include <string>

#include "widget.h"

namespace {

enum { LEVEL = 192 };
HBRUSH green, red;

void brushes(void) {
  green = CreateSolidBrush(0x3cf064);
  red = CreateSolidBrush(0x4040ff);
}

void paint(HDC dc, int w, int h, uint32_t address) {
  unsigned v = tev.ReadByte(address);
  PaintBar(dc, w, h, v, v >= LEVEL ? red : green);
}

// The module's folder: its file name cut after the last separator of
// either kind.
std::string folder(void) {
  std::string path(256, '\0');
  for (;;) {
    DWORD n = GetModuleFileName(WidgetInstance(), path.data(), (DWORD)path.size());
    if (n == 0) return "";
    if (n < path.size() - 1) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

void alarm(uint32_t address) {
  if (tev.ReadByte(address) <= LEVEL) return;
  // A missing sound file must not keep the target from stopping.
  PlaySound((folder() + "KLAXO.WAV").c_str(), nullptr, SND_ASYNC | SND_FILENAME);
  tev.StopExecution();
}

}  // namespace

const WidgetKind widgetkind = {
    "klaxo", "Klaxo", "KLAXO", 140, 50, 1, "%s [0x%x]", "[0x%x]", "0", 257, 175, 126, "GLIMMET EXTENSION",
    "8 BITS ALARM WARNING ",
    "WATCHES an 8 BIT unsigned value and outputs a warning sound in case the value is out of bounds\r\n",
    true, false, FALSE, 0x4040ff, brushes, paint, alarm};
