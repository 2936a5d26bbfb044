// The display backend over SDL2: one resizable native window whose surface
// holds the composed screen, SDL's events turned into the layer's, its
// system cursors and its clipboard. The only file of the tree that includes
// SDL.
#include "display.h"
#include "winapi.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wa::display {

namespace {

// Keeps one SDL window and turns calls through the backend table into SDL calls on it. All
// functions share the single instance below, without a lock: open fills in the window and the wake
// event's number, close clears the window, its surface and the cursors. Events go the other way,
// from wait or poll through translate, which also forgets the surface when the size changes.
// Pictures take two steps: copy writes into the window's surface and show sends parts of it to the
// desktop. The layer gets the table from the exported function at the end.
struct SdlState {
  SDL_Window *win = nullptr;
  SDL_Surface *surf = nullptr;   // the window's surface; null after a resize
  Uint32 wakeevent = (Uint32)-1;
  // Indexed by the CUR_ kinds; each is made when first shown and kept until close.
  SDL_Cursor *cursors[CUR_COUNT] = {};
  int shown = -1;                // the cursor shown; -1 for none or a program's own
  SDL_Cursor *image = nullptr;   // a program's own cursor shown
};
SdlState sdl;

// Frees the program's own cursor once another one shows.
void dropimage() {
  // SDL falls back to its default cursor when the one in use is freed, so callers set the next
  // cursor first.
  if (sdl.image) SDL_FreeCursor(sdl.image);
  sdl.image = nullptr;
}

SDL_Surface *surface() {
  // The surface belongs to the window and is never freed here. It is fetched again on first use
  // after translate has dropped it, and may still be null.
  if (!sdl.surf && sdl.win) sdl.surf = SDL_GetWindowSurface(sdl.win);
  return sdl.surf;
}

int modsof(Uint16 m) {
  int r = 0;
  if (m & KMOD_SHIFT) r |= MOD_SHIFT;
  if (m & KMOD_CTRL) r |= MOD_CTRL;
  if (m & KMOD_ALT) r |= MOD_ALT;
  if (m & KMOD_CAPS) r |= MOD_CAPS;
  if (m & KMOD_NUM) r |= MOD_NUM;
#if SDL_VERSION_ATLEAST(2, 0, 18)
  // Older SDL has no flag for Scroll Lock, so there it reads as off.
  if (m & KMOD_SCROLL) r |= MOD_SCROLL;
#endif
  return r;
}

// The virtual-key code of a key: letters and digits as the layout labels
// them, the rest by the key's place.
int vkof(const SDL_Keysym &k, bool *extended, bool *right) {
  *extended = false;
  *right = false;
  SDL_Keycode s = k.sym;
  // Virtual-key codes of letters are the capitals' ASCII codes, while SDL names the key by its
  // small letter: 'q' gives 113 - 97 + 65 = 81, 'Q'.
  if (s >= 'a' && s <= 'z') return (int)(s - 'a' + 'A');
  if (s >= '0' && s <= '9') return (int)s;
  SDL_Scancode c = k.scancode;
  // Two ranges, as SDL's scancodes for F13 to F24 do not follow F12 directly.
  if (c >= SDL_SCANCODE_F1 && c <= SDL_SCANCODE_F12) return VK_F1 + (c - SDL_SCANCODE_F1);
  if (c >= SDL_SCANCODE_F13 && c <= SDL_SCANCODE_F24) return VK_F13 + (c - SDL_SCANCODE_F13);
  bool num = (k.mod & KMOD_NUM) != 0;
  if (c >= SDL_SCANCODE_KP_1 && c <= SDL_SCANCODE_KP_0) {
    // Without Num Lock the pad's digits are the navigation keys.
    static const int nav[10] = {VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR, VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR, VK_INSERT};
    // SDL orders the pad 1 to 9, then 0, and nav follows that order. The 7 key gives digit 7 and
    // index 16 % 10 = 6, VK_HOME; the 0 key gives index 9, VK_INSERT.
    int digit = c == SDL_SCANCODE_KP_0 ? 0 : 1 + (c - SDL_SCANCODE_KP_1);
    return num ? VK_NUMPAD0 + digit : nav[(digit + 9) % 10];
  }
  // Keys found here return with extended still false; those of the next switch return with it
  // true. That flag tells the pad's Enter from the main one, and right Ctrl from left.
  switch (c) {
  case SDL_SCANCODE_RETURN: return VK_RETURN;
  case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
  case SDL_SCANCODE_BACKSPACE: return VK_BACK;
  case SDL_SCANCODE_TAB: return VK_TAB;
  case SDL_SCANCODE_SPACE: return VK_SPACE;
  case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
  case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
  case SDL_SCANCODE_PAUSE: return VK_PAUSE;
  case SDL_SCANCODE_LSHIFT: return VK_SHIFT;
  // Right Shift has a flag of its own: setasync picks the left or right code by `right` for Shift,
  // but by `extended` for Ctrl and Alt.
  case SDL_SCANCODE_RSHIFT: *right = true; return VK_SHIFT;
  case SDL_SCANCODE_LCTRL: return VK_CONTROL;
  case SDL_SCANCODE_LALT: return VK_MENU;
  case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
  case SDL_SCANCODE_KP_PLUS: return VK_ADD;
  case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
  case SDL_SCANCODE_KP_PERIOD: return num ? VK_DECIMAL : VK_DELETE;
  case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
  default: break;
  }
  *extended = true;
  switch (c) {
  case SDL_SCANCODE_RCTRL: return VK_CONTROL;
  case SDL_SCANCODE_RALT: return VK_MENU;
  case SDL_SCANCODE_LEFT: return VK_LEFT;
  case SDL_SCANCODE_UP: return VK_UP;
  case SDL_SCANCODE_RIGHT: return VK_RIGHT;
  case SDL_SCANCODE_DOWN: return VK_DOWN;
  case SDL_SCANCODE_HOME: return VK_HOME;
  case SDL_SCANCODE_END: return VK_END;
  case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
  case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
  case SDL_SCANCODE_INSERT: return VK_INSERT;
  case SDL_SCANCODE_DELETE: return VK_DELETE;
  case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
  case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
  case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
  case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
  case SDL_SCANCODE_LGUI: return VK_LWIN;
  case SDL_SCANCODE_RGUI: return VK_RWIN;
  case SDL_SCANCODE_APPLICATION: return VK_APPS;
  default: break;
  }
  *extended = false;
  // Punctuation by the character the key gives, else by its place on a US
  // keyboard; a letter or digit key of another layout by its place.
  switch (s) {
  case ';': return VK_OEM_1;
  case '=': return VK_OEM_PLUS;
  case ',': return VK_OEM_COMMA;
  case '-': return VK_OEM_MINUS;
  case '.': return VK_OEM_PERIOD;
  case '/': return VK_OEM_2;
  case '`': return VK_OEM_3;
  case '[': return VK_OEM_4;
  case '\\': return VK_OEM_5;
  case ']': return VK_OEM_6;
  case '\'': return VK_OEM_7;
  default: break;
  }
  // Reached when the character is not in the list above: the German ö key sits at the US
  // semicolon's place and gives VK_OEM_1.
  switch (c) {
  case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
  case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
  case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
  case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
  case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
  case SDL_SCANCODE_SLASH: return VK_OEM_2;
  case SDL_SCANCODE_GRAVE: return VK_OEM_3;
  case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
  case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
  case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
  case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
  default: break;
  }
  // A key whose character is Cyrillic, at the US Q's place, still gives 'Q', so shortcuts keep
  // working.
  if (c >= SDL_SCANCODE_A && c <= SDL_SCANCODE_Z) return 'A' + (c - SDL_SCANCODE_A);
  // The French top row gives '&' where the US one has 1, and so becomes '1'. Zero needs its own
  // line because its scancode comes after that of 9.
  if (c >= SDL_SCANCODE_1 && c <= SDL_SCANCODE_9) return '1' + (c - SDL_SCANCODE_1);
  if (c == SDL_SCANCODE_0) return '0';
  // pumpone drops key events with code 0.
  return 0;
}

void translate(const SDL_Event &e, Event &ev) {
  // The caller reuses one Event while draining the queue, so text and flags of the last one must
  // go. What is not translated below stays EV_NONE.
  ev = Event();
  // The number is given out at run time, so it cannot be a case label.
  if (e.type == sdl.wakeevent) {
    ev.kind = EV_WAKE;
    return;
  }
  switch (e.type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    ev.kind = e.type == SDL_KEYDOWN ? EV_KEYDOWN : EV_KEYUP;
    ev.vk = vkof(e.key.keysym, &ev.extended, &ev.right);
    ev.repeat = e.key.repeat != 0;
    ev.mods = modsof(e.key.keysym.mod);
    return;
  case SDL_TEXTINPUT:
    ev.kind = EV_TEXT;
    ev.text = e.text.text;
    // SDL's text event carries no modifiers, and posttext needs Ctrl and Alt to decide whether the
    // text counts.
    ev.mods = modsof(SDL_GetModState());
    return;
  case SDL_MOUSEMOTION:
    ev.kind = EV_MOTION;
    ev.x = e.motion.x;
    ev.y = e.motion.y;
    return;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    // Side buttons stay EV_NONE: pumpone indexes a table of three with the button number.
    if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
        e.button.button != SDL_BUTTON_MIDDLE)
      return;
    ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? EV_PRESS : EV_RELEASE;
    // SDL counts left, middle, right; the layer counts left, right, middle.
    ev.button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
    ev.x = e.button.x;
    ev.y = e.button.y;
    return;
  case SDL_MOUSEWHEEL:
    // Purely sideways scrolling has no y and is dropped.
    if (!e.wheel.y) return;
    ev.kind = EV_WHEEL;
    // With a flipped direction SDL reports the opposite sign, so -1 becomes 1, a notch away from
    // the user.
    ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
    SDL_GetMouseState(&ev.x, &ev.y);
    return;
  case SDL_WINDOWEVENT:
    switch (e.window.event) {
    case SDL_WINDOWEVENT_LEAVE: ev.kind = EV_LEAVE; return;
    // Sent for the desktop's resizing and for SDL_SetWindowSize alike, so setsize comes back as an
    // EV_SIZE too.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      sdl.surf = nullptr;   // SDL makes a new one of the new size
      ev.kind = EV_SIZE;
      ev.x = e.window.data1;
      ev.y = e.window.data2;
      return;
    case SDL_WINDOWEVENT_EXPOSED: ev.kind = EV_EXPOSE; return;
    case SDL_WINDOWEVENT_CLOSE: ev.kind = EV_CLOSE; return;
    case SDL_WINDOWEVENT_FOCUS_LOST: ev.kind = EV_FOCUSLOST; return;
    case SDL_WINDOWEVENT_MINIMIZED: ev.kind = EV_MINIMISED; return;
    case SDL_WINDOWEVENT_RESTORED: ev.kind = EV_RESTORED; return;
    }
    return;
  }
}

// The hints must be set before SDL_InitSubSystem, which chooses the video driver by them. On
// failure nothing stays open and `why` holds SDL's reason.
bool open(int w, int h, const char *title, std::string &why) {
  // The program keeps its own signals (Ctrl-C ends a run), the screen saver
  // keeps working, and a click that activates the window also acts.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window's own pixels, sent rectangle by rectangle: no GL context and
  // no whole-window texture upload behind each present.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The desktop the environment names, and no other kind of video (a
  // console's frame buffer, an off-screen driver).
  const char *x = getenv("DISPLAY");
  // With both variables set, X11 is used.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x && *x ? "x11" : "wayland");
  // A server that resets as its last client leaves (a bare one, used by
  // short-lived tools) drops the connections still being set up: a few more
  // tries before the program goes on without a window.
  for (int tries = 1; SDL_InitSubSystem(SDL_INIT_VIDEO) != 0; tries++) {
    // Five tries with four pauses between them: a second of waiting at most.
    if (tries == 5) {
      why = SDL_GetError();
      return false;
    }
    SDL_Delay(250);
  }
  sdl.win = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!sdl.win) {
    // The reason is taken before the shutdown below, which could replace it.
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The layer sends wakes only after open has returned, so the number is known by then.
  sdl.wakeevent = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  return true;
}

void close() {
  if (!sdl.win) return;
  // Cursors go before the window and the video subsystem they depend on.
  if (sdl.image) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    dropimage();
  }
  for (SDL_Cursor *&c : sdl.cursors) {
    if (c) SDL_FreeCursor(c);
    c = nullptr;
  }
  SDL_DestroyWindow(sdl.win);
  sdl.win = nullptr;
  // The surface went with the window, so only the pointer is cleared.
  sdl.surf = nullptr;
  sdl.shown = -1;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void copy(const uint32_t *px, int stride, int x, int y, int w, int h, int scale) {
  SDL_Surface *s = surface();
  if (!s || w <= 0 || h <= 0) return;
  // Only what lands inside the surface.
  int x1 = std::min(x + w, (s->w + scale - 1) / scale), y1 = std::min(y + h, (s->h + scale - 1) / scale);
  // The far edges were worked out from the unclipped x and y, so they do not move: x -3 with w 10
  // ends at 7 and leaves columns 0 to 6.
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (x >= x1 || y >= y1) return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  const SDL_PixelFormat *f = s->format;
  // When the surface has the picture's own layout, pixels go over unchanged; otherwise SDL_MapRGB
  // converts each one.
  bool same = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
  for (int sy = y; sy < y1; sy++) {
    const uint32_t *src = px + (size_t)sy * stride;
    for (int k = 0; k < scale; k++) {
      int ny = sy * scale + k;
      // The limits were rounded up, so the last block may stick out: a surface 801 wide at scale 2
      // takes 401 columns, the last only half. This check and the one on nx cut it off.
      if (ny >= s->h) break;
      uint8_t *row = (uint8_t *)s->pixels + (size_t)ny * s->pitch;
      if (same && scale == 1) {
        memcpy(row + (size_t)x * 4, src + x, (size_t)(x1 - x) * 4);
        continue;
      }
      for (int sx = x; sx < x1; sx++) {
        uint32_t p = src[sx];
        Uint32 v = same ? p : SDL_MapRGB(f, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        for (int j = 0; j < scale; j++) {
          int nx = sx * scale + j;
          if (nx >= s->w) break;
          uint8_t *d = row + (size_t)nx * f->BytesPerPixel;
          switch (f->BytesPerPixel) {
          case 4: memcpy(d, &v, 4); break;
          case 2: { Uint16 v16 = (Uint16)v; memcpy(d, &v16, 2); break; }
          case 3: d[0] = (Uint8)v; d[1] = (Uint8)(v >> 8); d[2] = (Uint8)(v >> 16); break;
          default: *d = (Uint8)v; break;
          }
        }
      }
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

void show(const int *xywh, int n) {
  SDL_Surface *s = surface();
  if (!s) return;
  // An expose passes a null pointer with n 0, so xywh must not be read before this.
  if (n <= 0) {
    SDL_UpdateWindowSurface(sdl.win);
    return;
  }
  std::vector<SDL_Rect> rects;
  rects.reserve(n);
  for (int i = 0; i < n; i++) {
    SDL_Rect r{xywh[4 * i], xywh[4 * i + 1], xywh[4 * i + 2], xywh[4 * i + 3]};
    SDL_Rect all{0, 0, s->w, s->h}, cut;
    // The screen can be larger than the surface until a resize has been applied; parts outside are
    // cut away.
    if (SDL_IntersectRect(&r, &all, &cut)) rects.push_back(cut);
  }
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(sdl.win, rects.data(), (int)rects.size());
}

bool wait(int ms, Event &ev) {
  SDL_Event e;
  // -1 waits without end and 0 only looks, which displaywait uses when a wake has already been
  // counted.
  if (!SDL_WaitEventTimeout(&e, ms)) return false;
  translate(e, ev);
  return true;
}

bool poll(Event &ev) {
  SDL_Event e;
  if (!SDL_PollEvent(&e)) return false;
  translate(e, ev);
  return true;
}

void wake() {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = sdl.wakeevent;
  SDL_PushEvent(&e);
}

void setcursor(int c) {
  // After a program's own cursor `shown` is -1, so the next valid kind gets past this test.
  if (c == sdl.shown || c < 0 || c >= CUR_COUNT) return;
  sdl.shown = c;
  if (c == CUR_HIDDEN) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // In the order of the Cursor enum; the last entry only fills the place of CUR_HIDDEN, which has
  // returned above.
  static const SDL_SystemCursor kinds[CUR_COUNT] = {
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_WAITARROW,
      SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZEWE,
      SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_NO,       SDL_SYSTEM_CURSOR_HAND,
      SDL_SYSTEM_CURSOR_ARROW};
  if (!sdl.cursors[c]) sdl.cursors[c] = SDL_CreateSystemCursor(kinds[c]);
  if (sdl.cursors[c]) SDL_SetCursor(sdl.cursors[c]);
  // Undoes an earlier CUR_HIDDEN.
  SDL_ShowCursor(SDL_ENABLE);
  dropimage();
}

void setimage(const uint32_t *argb, int w, int h, int hotx, int hoty) {
  // The surface borrows the caller's pixels. The cursor made from it has its own copy, so both
  // surface and pixels may go afterwards.
  SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom((void *)argb, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Cursor *c = s ? SDL_CreateColorCursor(s, hotx, hoty) : nullptr;
  if (s) SDL_FreeSurface(s);
  if (!c) {
    setcursor(CUR_ARROW);   // the desktop cannot show it: the arrow, not nothing
    return;
  }
  SDL_SetCursor(c);
  SDL_ShowCursor(SDL_ENABLE);
  // Frees the previous picture; it must run before the new one is stored, or the new one would be
  // freed.
  dropimage();
  sdl.image = c;
  sdl.shown = -1;
}

bool getclipboard(std::string &utf8) {
  if (!SDL_HasClipboardText()) return false;
  char *t = SDL_GetClipboardText();
  if (!t) return false;
  // SDL's string is copied, then given back with SDL_free; when false is returned, utf8 is
  // untouched.
  utf8 = t;
  SDL_free(t);
  return true;
}
void setclipboard(const std::string &utf8) { SDL_SetClipboardText(utf8.c_str()); }
void settitle(const char *utf8) {
  if (sdl.win) SDL_SetWindowTitle(sdl.win, utf8);
}
void size(int *w, int *h) {
  *w = *h = 0;
  if (sdl.win) SDL_GetWindowSize(sdl.win, w, h);
}
void setsize(int w, int h) {
  if (sdl.win) SDL_SetWindowSize(sdl.win, w, h);
}
void setminimum(int w, int h) {
  if (sdl.win) SDL_SetWindowMinimumSize(sdl.win, w, h);
}
void minimise() {
  if (sdl.win) SDL_MinimizeWindow(sdl.win);
}

void restore() {
  if (sdl.win) SDL_RestoreWindow(sdl.win);
}
void setvisible(bool shown) {
  if (!sdl.win) return;
  if (shown) SDL_ShowWindow(sdl.win);
  else SDL_HideWindow(sdl.win);
}
int mods() { return modsof(SDL_GetModState()); }

// The entries must keep the order of Backend's fields, or C++ rejects the initialiser.
const Backend backend = {
    .name = "sdl2",
    .open = open,
    .close = close,
    .copy = copy,
    .show = show,
    .wait = wait,
    .poll = poll,
    .wake = wake,
    .setcursor = setcursor,
    .setimage = setimage,
    .getclipboard = getclipboard,
    .setclipboard = setclipboard,
    .settitle = settitle,
    .size = size,
    .setsize = setsize,
    .setminimum = setminimum,
    .minimise = minimise,
    .restore = restore,
    .setvisible = setvisible,
    .mods = mods,
};

}  // namespace

}  // namespace wa::display

// C linkage keeps the name unmangled, so dlsym finds it by TQ_DISPLAY_ENTRY; the two must match.
// Default visibility exports it even when the build hides symbols.
extern "C" __attribute__((visibility("default"))) const wa::display::Backend *tqdisplaybackend() {
  return &wa::display::backend;
}
