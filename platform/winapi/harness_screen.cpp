// The harness's view of the composed screen.
#include "gdi.h"
#include "harness.h"

namespace harness {

// Reads the composed screen through the layer's functions, copying its text runs into the
// harness's own Run structs; no state is kept here.
COLORREF ScreenPixel(int x, int y) { return wa::screenpixel(x, y); }

std::vector<Run> ScreenRuns() {
  std::vector<Run> out;
  for (const wa::TextRun &r : wa::screenruns()) out.push_back(Run{r.x, r.y, r.fg, r.bg, r.transparent, r.text});
  return out;
}

bool WriteScreenPng(const std::string &path) { return wa::writescreenpng(path); }

std::vector<RECT> ScreenChanges() { return wa::screenchanges(); }

}  // namespace harness
