// Inside the layer: the hold on the desktop's input (HoldDesktopInput),
// which a modal dialog or box lifts while it runs.
#pragma once
#include <atomic>

namespace wa {
extern std::atomic<int> modalloops;   // modal dialogs and boxes running now (dialog.cpp)
void holddesktopinput(bool hold);     // display/display.cpp
}  // namespace wa
