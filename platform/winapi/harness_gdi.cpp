// The harness's readers of drawing: the text layer's runs and rows, pixels,
// PNG files, paint counts and object counts.
#include "harness.h"
#include "internal.h"

namespace harness {

// Hands each request to the layer's drawing functions and copies their runs and rows into the
// harness's own structs, so callers need no internal type.
std::vector<Run> Runs(HWND h) {
  std::vector<Run> out;
  for (const wa::TextRun &r : wa::textruns(h)) out.push_back(Run{r.x, r.y, r.fg, r.bg, r.transparent, r.text});
  return out;
}
std::vector<Row> Rows(HWND h) {
  std::vector<Row> out;
  // Rows are built from the same runs that Runs answers, so the two agree on a window's text.
  for (const wa::TextRow &r : wa::textrows(wa::textruns(h))) out.push_back(Row{r.y, r.text});
  return out;
}
COLORREF Pixel(HWND h, int x, int y) { return wa::composedpixel(h, x, y); }
bool WritePng(HWND h, const std::string &path) { return wa::writewindowpng(h, path); }
bool ReadPng(const std::string &path, int *w, int *h, std::vector<DWORD> *pixels) {
  return wa::readpng(path, w, h, pixels);
}
int PaintCount(HWND h) { return wa::paintcount(h); }
size_t SurfaceCount() { return wa::surfacecount(); }
size_t GdiObjectCount() { return wa::gdiobjectcount(); }
void SetFontFamilies(const std::vector<FontFamily> &families) {
  // Three parallel vectors: index i describes the same family in each, so every family must add to
  // all three.
  std::vector<std::string> faces;
  std::vector<bool> tt;
  std::vector<BYTE> pitch;
  for (const FontFamily &f : families) {
    faces.push_back(f.face);
    tt.push_back(f.truetype);
    pitch.push_back(f.pitchAndFamily);
  }
  wa::setfontfamilies(faces, tt, pitch);
}

}  // namespace harness
