// The desktop side of the layer: one native window that shows the composed
// virtual screen and hands the desktop's keys, text, mouse, size and
// clipboard to the layer. A backend fills the table below; the layer's own
// part (display.cpp) knows nothing of how a backend talks to its desktop.
//
// Only the GUI thread (the thread of the main window) calls a backend,
// except `wake`, which any thread may call.
#pragma once

#include <cstdint>
#include <string>

namespace wa::display {

enum EventKind {
  EV_NONE,        // nothing the layer takes (the backend's own traffic)
  EV_WAKE,        // another thread called wake
  EV_KEYDOWN,     // vk, extended, right, repeat, mods
  EV_KEYUP,       // vk, extended, right, mods
  EV_TEXT,        // text (UTF-8), mods
  EV_MOTION,      // x, y in native pixels
  EV_PRESS,       // x, y, button
  EV_RELEASE,     // x, y, button
  EV_WHEEL,       // wheel notches, positive away from the user; x, y
  EV_LEAVE,       // the pointer left the native window
  EV_SIZE,        // x, y: the native window's new size
  EV_CLOSE,       // the close box
  EV_EXPOSE,      // the desktop lost what was shown: show everything again
  EV_FOCUSLOST,   // the native window lost the keyboard
  EV_MINIMISED,
  EV_RESTORED,
};

// Modifier keys and toggles down as the event happened.
enum { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_CAPS = 8, MOD_NUM = 16, MOD_SCROLL = 32 };

struct Event {
  int kind = EV_NONE;
  int vk = 0;              // the virtual-key code; 0 for a key that has none
  bool extended = false;   // right Ctrl and Alt, the navigation keys, the pad's Enter and '/'
  bool right = false;      // the right Shift
  bool repeat = false;     // the desktop's auto-repeat
  int mods = 0;
  int x = 0, y = 0;
  int button = 0;          // 0 left, 1 right, 2 middle
  int wheel = 0;
  std::string text;
};

// The desktop cursors the layer shows.
enum Cursor {
  CUR_ARROW, CUR_IBEAM, CUR_WAIT, CUR_APPSTARTING, CUR_CROSS, CUR_SIZENWSE, CUR_SIZENESW,
  CUR_SIZEWE, CUR_SIZENS, CUR_SIZEALL, CUR_NO, CUR_HAND, CUR_HIDDEN, CUR_COUNT
};

struct Backend {
  const char *name;
  // Opens the native window, w x h pixels, titled (UTF-8); false with the
  // reason when the desktop cannot be reached.
  bool (*open)(int w, int h, const char *title, std::string &why);
  void (*close)();
  // Copies the rectangle (x, y, w, h) of a 0x00RRGGBB picture with `stride`
  // pixels a row into the native window's buffer, each pixel as a
  // scale x scale block; nothing shows until `show`.
  void (*copy)(const uint32_t *px, int stride, int x, int y, int w, int h, int scale);
  // Shows the given rectangles of the buffer (native pixels); n 0: all of it.
  void (*show)(const int *xywh, int n);
  // The next event: waits up to ms (-1 without end); false when none came.
  bool (*wait)(int ms, Event &ev);
  bool (*poll)(Event &ev);
  void (*wake)();                       // any thread: the waiting wait returns
  void (*setcursor)(int cursor);
  // A program's own cursor: w x h pixels 0xAARRGGBB (alpha 0 transparent),
  // the point at (hotx, hoty); shown until the next setcursor or setimage.
  void (*setimage)(const uint32_t *argb, int w, int h, int hotx, int hoty);
  bool (*getclipboard)(std::string &utf8);
  void (*setclipboard)(const std::string &utf8);
  void (*settitle)(const char *utf8);
  void (*size)(int *w, int *h);
  void (*setsize)(int w, int h);
  void (*setminimum)(int w, int h);
  void (*minimise)();
  void (*restore)();
  void (*setvisible)(bool shown);
  int (*mods)();                        // MOD_ bits down now (the toggles at start-up)
};

// A backend is a module beside the layer's library, "tqdisplay-NAME.so",
// loaded when a program first shows a window on a desktop, so that a
// headless run never loads the desktop's libraries. It exports this:
#define TQ_DISPLAY_ENTRY "tqdisplaybackend"
typedef const Backend *(*BackendEntry)();
// The backend NAME ("sdl2"); null with the reason when it cannot be loaded.
const Backend *loadbackend(const char *name, std::string &why);

}  // namespace wa::display
