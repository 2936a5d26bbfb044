// The layer's side of the display: the mode rule, the native window that
// presents the composed screen, the GUI thread's waits there, and the
// desktop's keys, text, mouse, size, cursor and clipboard turned into the
// layer's. A backend (display.h) does the talking to the desktop.
#include "display/display.h"
#include "holdinput.h"
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include <dlfcn.h>

namespace wa {
void *loadbeside(const std::string &file, const char *entry, std::string &why) {
  // Beside this library, wherever the build put it.
  Dl_info self{};
  std::string dir = ".";
  if (dladdr((void *)&loadbeside, &self) && self.dli_fname) {
    dir = self.dli_fname;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  }
  std::string path = dir + "/" + file;
  void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char *e = dlerror();
    why = e ? e : "cannot load " + path;
    return nullptr;
  }
  void *fn = dlsym(module, entry);
  if (!fn) why = path + " has no " + entry;
  return fn;
}
}  // namespace wa

namespace wa::display {
const Backend *loadbackend(const char *name, std::string &why) {
  auto entry = (BackendEntry)loadbeside(std::string("tqdisplay-") + name + ".so", TQ_DISPLAY_ENTRY, why);
  return entry ? entry() : nullptr;
}
}  // namespace wa::display

namespace wa {

using display::Event;

namespace {

struct DisplayState {
  const display::Backend *be = nullptr;
  std::atomic<bool> on{false};        // a native window presents the screen
  std::atomic<bool> decided{false};   // the mode rule has given its answer
  std::atomic<DWORD> gui{0};          // the thread that presents and waits
  std::atomic<bool> poked{false};     // a wake is on its way to the GUI thread
  std::atomic<uint64_t> wakes{0};     // wakes asked for, counted before the poke
  uint64_t wakesseen = 0;             // GUI thread: the count its last wait began with
  std::mutex openmx;                  // the decision and closing; taken before mx, never under it
  std::mutex wakemx;                  // waking against closing; nothing taken under it
  int scale = 1;
  DWORD looked = 0;                   // when a busy GUI thread last looked at the desktop
  HWND main = nullptr;
  std::string title;                  // shown, CP1252
  int cursor = -2;                    // the kind shown (-1 a program's own, -2 none yet)
  HCURSOR image = nullptr;            // the program's own cursor shown
  bool visible = true;                // the native window shows
  bool minimised = false;
  bool mainwasmin = false;            // the main window, minimised at the last present
  int buttons = 0;                    // MK_ bits of the buttons the desktop holds
  bool resized = false;
  int neww = 0, newh = 0;
  std::deque<Event> input;            // lock held: keys, text and mouse not yet taken
  std::atomic<uint8_t> async[256] = {};   // the keys as they are on the desktop now
  std::string clipseen;               // the desktop's text last taken or given (UTF-8)
  bool clipwaiting = false;           // under wakemx: a text another thread set
  std::string clipnext;
};
DisplayState dsp;

bool guithread() { return dsp.on.load(std::memory_order_acquire) && curthread() == dsp.gui.load(std::memory_order_relaxed); }

bool envallows() {
  const char *t = getenv("TQ_DISPLAY");
  if (t && !strcmp(t, "none")) return false;
  const char *x = getenv("DISPLAY"), *w = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int readscale() {
  const char *v = getenv("TQ_SCALE");
  if (!v || !*v) return 1;
  if (v[0] >= '1' && v[0] <= '4' && !v[1]) return v[0] - '0';
  fprintf(stderr, "TQ_SCALE=%s: not a whole number from 1 to 4; using 1\n", v);
  return 1;
}

int unscale(int v) {
  int s = dsp.scale;
  return v >= 0 ? v / s : -((-v + s - 1) / s);
}

// ---------------------------------------------------------------- text
std::string toutf8(const std::string &cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (unsigned char c : cp1252) {
    unsigned u = c < 0x80 ? c : cp1252uni(c);
    pututf8(out, u ? u : '?');
  }
  return out;
}
char fromuni(unsigned u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return (char)u;
  for (unsigned b = 0x80; b < 0xA0; b++)
    if (cp1252uni((unsigned char)b) == u) return (char)b;
  return '?';
}
// One CP1252 byte a character; what CP1252 lacks, and broken sequences, as '?'.
std::string tocp1252(const std::string &utf8) {
  std::string out;
  out.reserve(utf8.size());
  const unsigned char *p = (const unsigned char *)utf8.data(), *end = p + utf8.size();
  while (p < end) {
    unsigned c = *p++;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) {
      out += '?';
      continue;
    }
    unsigned u = more ? c & (0x3F >> more) : c;
    int k = 0;
    for (; k < more && p < end && (*p & 0xC0) == 0x80; k++) u = (u << 6) | (*p++ & 0x3F);
    out += k == more ? fromuni(u) : '?';
  }
  return out;
}
std::string withoutcr(const std::string &s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') continue;
      out += '\n';   // a lone CR ends a line too
      continue;
    }
    out += s[i];
  }
  return out;
}

// ------------------------------------------------------------ windows
// The main window: the first captioned, unowned top-level window shown,
// kept while it lives. Lock held.
HWND mainwindow() {
  if (dsp.main && wndl(dsp.main)) return dsp.main;
  dsp.main = nullptr;
  HWND any = nullptr;
  for (HWND t : toplevel) {
    WndRec *w = wndl(t);
    if (!w || !(w->style & WS_VISIBLE) || w->thread != dsp.gui.load()) continue;
    if (!w->owner && (w->style & WS_CAPTION) == WS_CAPTION) return dsp.main = t;
    if (!any) any = t;
  }
  return any;
}

// The desktop cursor for the layer's: a stock one by its kind, -1 for a
// program's own (an icon picture).
int cursorkind(HCURSOR c) {
  static const struct {
    UINT id;
    int kind;
  } stock[] = {{32512, display::CUR_ARROW},   {32513, display::CUR_IBEAM},   {32514, display::CUR_WAIT},
               {32515, display::CUR_CROSS},   {32640, display::CUR_SIZEALL}, {32642, display::CUR_SIZENWSE},
               {32643, display::CUR_SIZENESW}, {32644, display::CUR_SIZEWE},  {32645, display::CUR_SIZENS},
               {32646, display::CUR_SIZEALL}, {32648, display::CUR_NO},      {32649, display::CUR_HAND},
               {32650, display::CUR_APPSTARTING}};
  for (const auto &s : stock)
    if (c == stockcursor(s.id)) return s.kind;
  return -1;
}

// Shows the cursor the layer has now when it changed.
void showcursor() {
  HCURSOR c = GetCursor();
  int kind = cursorshowcount() < 0 ? display::CUR_HIDDEN : c ? cursorkind(c) : display::CUR_ARROW;
  if (kind == dsp.cursor && (kind >= 0 || c == dsp.image)) return;
  dsp.cursor = kind;
  dsp.image = kind < 0 ? c : nullptr;
  IconImage img{};
  if (kind >= 0 || !iconpicture(c, &img) || img.cx <= 0 || img.cy <= 0) {
    dsp.be->setcursor(kind >= 0 ? kind : display::CUR_ARROW);   // an unknown handle shows the arrow
    return;
  }
  // Each pixel as large as the screen shows it; the point at the middle, as
  // the layer's icon pictures carry none.
  int s = dsp.scale, w = img.cx * s, h = img.cy * s;
  std::vector<uint32_t> px((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[(size_t)y * w + x] = img.argb[(size_t)(y / s) * img.cx + x / s];
  dsp.be->setimage(px.data(), w, h, w / 2, h / 2);
}

// Shows what changed since the last time: the title, the cursor, the
// clipboard another thread set, and the dirty rectangles of the screen.
void present() {
  HWND m;
  std::string text;
  bool mainmin = false, anyshown = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    m = mainwindow();
    if (WndRec *w = wndl(m)) {
      text = w->title;
      mainmin = (w->style & WS_MINIMIZE) != 0;
    }
    for (HWND t : toplevel)
      if (WndRec *w = wndl(t); w && (w->style & WS_VISIBLE)) anyshown = true;
  }
  const display::Backend *be = dsp.be;
  if (m && text != dsp.title) {
    dsp.title = text;
    be->settitle(toutf8(text).c_str());
  }
  if (anyshown != dsp.visible) {
    dsp.visible = anyshown;
    be->setvisible(anyshown);
  }
  // The native window follows what the program does to its main window;
  // what the desktop did to the native window, the main window has already
  // been told (below), whether or not it has acted on it yet.
  if (mainmin != dsp.mainwasmin) {
    dsp.mainwasmin = mainmin;
    if (mainmin && !dsp.minimised) {
      dsp.minimised = true;
      be->minimise();
    } else if (!mainmin && dsp.minimised) {
      dsp.minimised = false;
      be->restore();
    }
  }
  showcursor();
  std::string clip;
  bool clipped;
  {
    std::lock_guard<std::mutex> g(dsp.wakemx);
    clipped = dsp.clipwaiting;
    dsp.clipwaiting = false;
    clip.swap(dsp.clipnext);
  }
  if (clipped) {
    dsp.clipseen = clip;
    be->setclipboard(clip);
  }
  std::vector<int> rects;
  int s = dsp.scale;
  screenpresent([&](const DWORD *px, int w, int, const std::vector<RECT> &changed) {
    for (const RECT &r : changed) {
      be->copy(px, w, r.left, r.top, r.right - r.left, r.bottom - r.top, s);
      rects.insert(rects.end(), {(int)r.left * s, (int)r.top * s, (int)(r.right - r.left) * s, (int)(r.bottom - r.top) * s});
    }
  });
  if (!rects.empty()) be->show(rects.data(), (int)rects.size() / 4);
}

// The desktop resized the native window: the screen follows, maximised
// windows fill it, and every top-level window hears of it.
void applysize() {
  if (!dsp.resized) return;
  dsp.resized = false;
  int s = dsp.scale;
  int w = std::clamp(dsp.neww / s, 320, 8192), h = std::clamp(dsp.newh / s, 240, 8192);
  // A desktop that does not keep to the minimum size gets it back.
  if (dsp.neww < 320 * s || dsp.newh < 240 * s) dsp.be->setsize(std::max(dsp.neww, 320 * s), std::max(dsp.newh, 240 * s));
  screendirtyall();   // the new buffer holds nothing yet
  if (w == screenwidth() && h == screenheight()) return;
  setscreensize(w, h);
  std::vector<HWND> tops;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    tops = toplevel;
  }
  for (HWND t : tops)
    if (IsZoomed(t)) setrect(t, maximisedrect(t), false);
    else if (IsIconic(t)) setrect(t, minimisedrect(t), false);
  for (HWND t : tops)
    if (IsWindow(t)) SendNotifyMessage(t, WM_DISPLAYCHANGE, 32, MAKELPARAM(w, h));
}

// -------------------------------------------------------------- input
// The key's desktop state; false for a release of a key that is not down
// (the desktop repeats releases when it takes the keyboard away).
bool setasync(const Event &ev) {
  bool down = ev.kind == display::EV_KEYDOWN;
  int code = ev.vk;
  if (ev.vk >= VK_SHIFT && ev.vk <= VK_MENU) code = VK_LSHIFT + 2 * (ev.vk - VK_SHIFT) + (ev.vk == VK_SHIFT ? ev.right : ev.extended);
  uint8_t k = dsp.async[code];
  if (!down && !(k & 0x80)) return false;
  if (down && !(k & 0x80)) k ^= 1;
  dsp.async[code] = down ? (k | 0x80) : (k & ~0x80);
  if (code != ev.vk) {
    // Shift, Control and Alt are down while either of their keys is.
    uint8_t both = (dsp.async[code & ~1] | dsp.async[code | 1]) & 0x80;
    dsp.async[ev.vk] = (uint8_t)((dsp.async[ev.vk] & 1) | both);
  }
  return true;
}

void queueinput(const Event &ev) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    dsp.input.push_back(ev);
  }
  wake();
}

// Lets go of every key the desktop took away with the keyboard.
void letgo() {
  for (int code = 0; code < 256; code++) {
    if (!(dsp.async[code] & 0x80) || (code >= VK_SHIFT && code <= VK_MENU)) continue;
    Event up;
    up.kind = display::EV_KEYUP;
    up.vk = code;
    if (code >= VK_LSHIFT && code <= VK_RMENU) {
      // The left or right key of Shift, Control or Alt.
      up.vk = VK_SHIFT + (code - VK_LSHIFT) / 2;
      bool right = (code & 1) != 0;
      if (up.vk == VK_SHIFT) up.right = right;
      else up.extended = right;
    }
    if (setasync(up)) queueinput(up);
  }
}

// One event from the desktop, as it comes.
void pumpone(const Event &ev) {
  using namespace display;
  switch (ev.kind) {
  case EV_WAKE:
    dsp.poked = false;
    return;
  case EV_KEYDOWN:
  case EV_KEYUP:
    if (ev.vk && setasync(ev)) queueinput(ev);
    return;
  case EV_PRESS:
  case EV_RELEASE: {
    static const int bits[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    if (ev.kind == EV_PRESS) dsp.buttons |= bits[ev.button];
    else dsp.buttons &= ~bits[ev.button];
    queueinput(ev);
    return;
  }
  case EV_TEXT:
  case EV_MOTION:
  case EV_WHEEL:
  case EV_LEAVE:
    queueinput(ev);
    return;
  case EV_SIZE:
    dsp.resized = true;
    dsp.neww = ev.x;
    dsp.newh = ev.y;
    return;
  case EV_EXPOSE:
    dsp.be->show(nullptr, 0);
    return;
  case EV_FOCUSLOST:
    letgo();
    return;
  default:
    break;
  }
  // The close box and the desktop's minimise and restore speak to the main window.
  HWND m;
  bool mainmin;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    m = mainwindow();
    WndRec *w = wndl(m);
    mainmin = w && (w->style & WS_MINIMIZE);
  }
  if (!m) return;
  if (ev.kind == EV_CLOSE) {
    PostMessage(m, WM_CLOSE, 0, 0);
  } else if (ev.kind == EV_MINIMISED) {
    dsp.minimised = true;
    if (!mainmin) PostMessage(m, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (ev.kind == EV_RESTORED) {
    dsp.minimised = false;
    if (mainmin) PostMessage(m, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

void postkey(const Event &ev) {
  bool down = ev.kind == display::EV_KEYDOWN, alt = (ev.mods & display::MOD_ALT) || (down && ev.vk == VK_MENU);
  HWND f = GetFocus();
  bool sys = alt || ev.vk == VK_F10 || ev.vk == VK_MENU;
  if (!f) {
    f = GetActiveWindow();
    sys = true;
  }
  if (!f) return;
  WORD hi = KF_DESKTOP;
  if (ev.vk == VK_SHIFT) hi |= ev.right ? 0x36 : 0x2A;
  if (ev.extended) hi |= KF_EXTENDED;
  if (alt) hi |= KF_ALTDOWN;
  if (!down) hi |= KF_REPEAT | KF_UP;
  else if (ev.repeat) hi |= KF_REPEAT;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  PostMessage(f, msg, (WPARAM)ev.vk, (LPARAM)(DWORD)MAKELONG(1, hi));
}

void posttext(const Event &ev) {
  // Ctrl's and Alt's keys make their characters through TranslateMessage;
  // Ctrl with Alt is AltGr, which types.
  bool ctrl = ev.mods & display::MOD_CTRL, alt = ev.mods & display::MOD_ALT;
  if (ctrl != alt) return;
  HWND f = GetFocus();
  if (!f) return;
  for (char c : tocp1252(ev.text)) PostMessage(f, WM_CHAR, (WPARAM)(unsigned char)c, 1);
}

bool tryopen() {
  std::lock_guard<std::mutex> o(dsp.openmx);
  if (dsp.on) return curthread() == dsp.gui;
  if (dsp.decided) return false;
  if (!envallows()) {
    dsp.decided = true;
    return false;
  }
  std::string text;
  {
    // The first top-level window this thread shows opens the native window.
    std::lock_guard<wa::LayerMutex> g(mx);
    bool shown = false;
    for (HWND t : toplevel)
      if (WndRec *w = wndl(t); w && (w->style & WS_VISIBLE) && w->thread == curthread()) shown = true;
    if (!shown) return false;
    dsp.gui = curthread();
    if (WndRec *w = wndl(mainwindow())) text = w->title;
  }
  dsp.scale = readscale();
  std::string why;
  dsp.be = display::loadbackend("sdl2", why);
  int s = dsp.scale;
  if (!dsp.be || !dsp.be->open(screenwidth() * s, screenheight() * s, toutf8(text).c_str(), why)) {
    fprintf(stderr, "display: cannot open the display: %s; running without one\n", why.c_str());
    fflush(stderr);
    dsp.be = nullptr;
    dsp.gui = 0;
    dsp.main = nullptr;
    dsp.decided = true;
    return false;
  }
  dsp.title = text;
  dsp.be->setminimum(320 * s, 240 * s);
  int mods = dsp.be->mods();
  {
    // The lock keys start as the desktop has them.
    std::lock_guard<wa::LayerMutex> g(mx);
    const std::pair<int, int> toggles[] = {{VK_CAPITAL, display::MOD_CAPS}, {VK_NUMLOCK, display::MOD_NUM},
                                           {VK_SCROLL, display::MOD_SCROLL}};
    for (auto [vk, bit] : toggles) {
      BYTE on = (mods & bit) ? 1 : 0;
      script.keys[vk] = (BYTE)((script.keys[vk] & ~1) | on);
      dsp.async[vk] = on;
    }
  }
  screendirtyall();
  dsp.decided = true;
  dsp.on = true;
  return true;
}

}  // namespace

// ------------------------------------------------------ the layer's hooks
bool displayshown() { return dsp.on.load(std::memory_order_acquire); }

bool displayready() {
  if (dsp.on.load(std::memory_order_acquire)) return curthread() == dsp.gui.load(std::memory_order_relaxed);
  if (dsp.decided.load(std::memory_order_acquire)) return false;
  return tryopen();
}

void displaywait(DWORD ms) {
  if (!guithread()) return;
  applysize();
  present();
  // A wake that came after the caller last looked at its queue must not be
  // lost, whatever became of its poke: the poke is let go first, then the
  // count read; a waker counts first, then pokes. So either the count shows
  // the wake here (no sleep), or the waker finds the poke let go and sends
  // the event this wait will take.
  dsp.poked.store(false);
  uint64_t wakes = dsp.wakes.load();
  if (wakes != dsp.wakesseen) ms = 0;
  dsp.wakesseen = wakes;
  Event ev;
  if (dsp.be->wait(ms == INFINITE ? -1 : (int)std::min<DWORD>(ms, 0x7FFFFFFF), ev)) {
    pumpone(ev);
    while (dsp.be->poll(ev)) pumpone(ev);
  }
  dsp.looked = now_ms();
  applysize();
}

void displaypoll() {
  if (!dsp.on.load(std::memory_order_relaxed)) {
    if (dsp.decided.load(std::memory_order_relaxed)) return;
    // Not yet decided: a program that pumps without waiting still opens it.
    static thread_local DWORD lastlook;
    DWORD t = now_ms();
    if (t - lastlook < 10) return;
    lastlook = t;
    displayready();
    return;
  }
  if (curthread() != dsp.gui.load(std::memory_order_relaxed)) return;
  // A busy GUI thread shows its pictures and takes input some 60 times a second.
  DWORD t = now_ms();
  if (t - dsp.looked < 16) return;
  dsp.looked = t;
  applysize();
  present();
  Event ev;
  while (dsp.be->poll(ev)) pumpone(ev);
  applysize();
}

bool waitinput(DWORD most) {
  if (!displayready()) return false;
  DWORD to;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    to = std::min(most, idletimeout());
  }
  displaywait(to);
  return true;
}

void displaywake() {
  if (!dsp.on.load(std::memory_order_relaxed) || curthread() == dsp.gui.load(std::memory_order_relaxed)) return;
  dsp.wakes.fetch_add(1);
  if (dsp.poked.exchange(true)) return;
  std::lock_guard<std::mutex> g(dsp.wakemx);
  if (dsp.on) dsp.be->wake();
}

// While held, the desktop's input waits in its queue, but for a modal dialog
// or box, which must take its answer.
static std::atomic<bool> inputheld{false};

bool displaytakeinput(std::unique_lock<wa::LayerMutex> &) {
  if (dsp.input.empty() || !guithread()) return false;
  if (inputheld.load(std::memory_order_acquire) && !modalloops.load(std::memory_order_acquire)) return false;
  Event ev = std::move(dsp.input.front());
  dsp.input.pop_front();
  switch (ev.kind) {
  case display::EV_KEYDOWN:
  case display::EV_KEYUP: postkey(ev); break;
  case display::EV_TEXT: posttext(ev); break;
  case display::EV_MOTION: queuemouse(unscale(ev.x), unscale(ev.y), 0, 0); break;
  case display::EV_PRESS: queuemouse(unscale(ev.x), unscale(ev.y), 1, ev.button); break;
  case display::EV_RELEASE: queuemouse(unscale(ev.x), unscale(ev.y), 2, ev.button); break;
  case display::EV_WHEEL: queuemouse(unscale(ev.x), unscale(ev.y), 3, ev.wheel * WHEEL_DELTA); break;
  case display::EV_LEAVE:
    // The pointer is nowhere on the screen: hovering ends. A drag goes on.
    if (!dsp.buttons) queuemouse(-1, -1, 0, 0);
    break;
  }
  return true;
}

void holddesktopinput(bool hold) {
  inputheld.store(hold, std::memory_order_release);
  if (!hold) wake();
}

void displayclipopened() {
  if (!guithread()) return;
  std::string t;
  if (!dsp.be->getclipboard(t) || t == dsp.clipseen) return;
  dsp.clipseen = t;
  clipadopt(tocp1252(withoutcr(t)));   // SetClipboardData's rule gives it CR LF line ends
}

void displayclipset(const std::string &cp1252) {
  if (!dsp.on.load(std::memory_order_acquire)) return;
  std::string u = toutf8(withoutcr(cp1252));
  if (guithread()) {
    dsp.clipseen = u;
    dsp.be->setclipboard(u);
    return;
  }
  {
    std::lock_guard<std::mutex> g(dsp.wakemx);
    dsp.clipnext = u;
    dsp.clipwaiting = true;
  }
  displaywake();
}

bool displayasynckey(int vk, SHORT *state) {
  if (!dsp.on.load(std::memory_order_relaxed)) return false;
  *state = (dsp.async[vk & 0xFF] & 0x80) ? (SHORT)0x8000 : 0;
  return true;
}

void resetdisplay() {
  std::lock_guard<std::mutex> o(dsp.openmx);
  if (dsp.on) {
    {
      std::lock_guard<std::mutex> g(dsp.wakemx);
      dsp.on = false;
    }
    dsp.be->close();
  }
  dsp.decided = true;
  dsp.gui = 0;
  dsp.main = nullptr;
  dsp.resized = false;
  dsp.buttons = 0;
  dsp.cursor = -2;
  dsp.image = nullptr;
  for (auto &k : dsp.async) k = 0;
  std::lock_guard<wa::LayerMutex> g(mx);
  dsp.input.clear();
}

}  // namespace wa
