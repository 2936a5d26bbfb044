// The harness's mouse at screen points: raw input queued as a display
// queues it, turned into messages when the program takes them.
#include "harness.h"
#include "internal.h"

#include <cstdlib>

namespace harness {

void MouseMoveAt(int x, int y) { wa::queuemouse(x, y, 0, 0); }
void ButtonAt(int x, int y, int button, bool down) { wa::queuemouse(x, y, down ? 1 : 2, button); }
void ClickAt(int x, int y, int button, bool dbl) {
  MouseMoveAt(x, y);
  for (int i = 0; i < (dbl ? 2 : 1); i++) {
    ButtonAt(x, y, button, true);
    ButtonAt(x, y, button, false);
  }
}
void DragAt(int x1, int y1, int x2, int y2, int button) {
  MouseMoveAt(x1, y1);
  ButtonAt(x1, y1, button, true);
  int steps = std::max((std::abs(x2 - x1) + 7) / 8, (std::abs(y2 - y1) + 7) / 8);
  for (int i = 1; i <= steps; i++)
    MouseMoveAt(x1 + (int)((long long)(x2 - x1) * i / steps), y1 + (int)((long long)(y2 - y1) * i / steps));
  ButtonAt(x2, y2, button, false);
}

void WheelAt(int x, int y, int delta) { wa::queuemouse(x, y, 3, delta); }

void WhenIdle(std::function<void()> fn) { wa::queueidle(std::move(fn)); }

}  // namespace harness
