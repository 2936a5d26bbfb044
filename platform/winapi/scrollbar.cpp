// Scroll bars: a window's own WS_VSCROLL/WS_HSCROLL bars and the SCROLLBAR
// control share one geometry, one picture and one tracking loop. The bar
// only reports: the program moves the position, except that the thumb
// follows the mouse while it is dragged.
#include "internal.h"

#include <algorithm>

namespace wa {

namespace {

// Where a bar lies and how its parts divide it, in the coordinates of the
// DC it is drawn with (the window DC for a window's bar, the client DC for
// a control).
struct BarGeom {
  RECT r{};
  POINT org{};          // the screen point of that DC's origin
  bool vert = true;
  int len = 0;          // along the axis
  int arrow = 0;        // each arrow's length
  int thumb0 = 0, thumblen = 0;   // from the bar's start; thumblen 0: no thumb
  bool disabled = false;
  UINT arrows = 0;      // ESB_DISABLE_ bits
  // Holds an SB_ part code, or -1 for none; 0 cannot mean "none" because SB_LINEUP is 0.
  int pressed = -1;
  // The range a position can take: maxpos is the range's end less what the page covers, so it can
  // lie below the program's max.
  int min = 0, maxpos = 0;
};

DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }

// Lock held. False when the window has no such bar.
bool geom(WndRec *w, int bar, BarGeom &g) {
  // A null record is accepted, so callers can pass the result of wndl straight in. Past this test,
  // bar is a valid index into sb.
  if (!w || bar < SB_HORZ || bar > SB_CTL) return false;
  const ScrollState &s = w->sb[bar];
  int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
  if (bar == SB_CTL) {
    RECT cr = clientrect_of(w);
    g.r = cr;
    g.vert = w->style & SBS_VERT;
    g.org = clientorigin(w->h);
  } else {
    DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (!(w->style & flag)) return false;
    RECT in;
    // `in` receives the widths of the four borders, not a rectangle; c then becomes the client
    // area in window coordinates, and the bars lie just outside its right and bottom edges.
    nonclient(w->style, w->exstyle, !(w->style & WS_CHILD) && w->menu, in);
    RECT c{in.left, in.top, W - in.right, H - in.bottom};
    int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
    g.vert = bar == SB_VERT;
    g.r = g.vert ? RECT{c.right, c.top, c.right + sx, c.bottom} : RECT{c.left, c.bottom, c.right, c.bottom + sy};
    POINT o = clientorigin(w->h);
    // Stepping back from the client origin by the left and top borders gives the window's own
    // corner, which is the origin of the window DC.
    g.org = POINT{o.x - in.left, o.y - in.top};
  }
  g.len = std::max<int>(0, g.vert ? g.r.bottom - g.r.top : g.r.right - g.r.left);
  int thick = g.vert ? g.r.right - g.r.left : g.r.bottom - g.r.top;
  // Arrows are square until the bar is too short for two of them, then they share its length:
  // thickness 17 and length 20 give two arrows of 10 and no track.
  g.arrow = std::min(std::max(thick, 0), g.len / 2);
  g.min = s.min;
  // The last position still shows a full page: range 0 to 99 with page 25 gives 75. With no page
  // it is max itself.
  g.maxpos = s.max - (s.page ? (int)s.page - 1 : 0);
  g.arrows = s.arrows;
  g.pressed = s.pressed;
  // An empty range, a page that covers it, or EnableScrollBar disable the whole bar.
  g.disabled = g.maxpos <= s.min || !s.enabled || (s.arrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH;
  int track = g.len - 2 * g.arrow;
  // The bar still exists here, so the result is true; thumblen stays 0, which tells drawing and
  // hit testing that there is no thumb.
  if (g.disabled || track <= 0) return true;
  // The thumb takes the page's share of the track: a track of 166, range 0 to 99 and page 25 give
  // 166 * 25 / 100 = 41. The divisor is positive because an empty range returned above, and the
  // 64-bit product keeps large ranges from overflowing.
  int tl = s.page ? (int)((long long)track * s.page / ((long long)s.max - s.min + 1)) : GetSystemMetrics(SM_CYVTHUMB);
  tl = std::max(tl, 8);
  if (tl >= track) return true;   // no room for a thumb
  // During a drag the thumb follows the mouse position kept in track, even if the program has not
  // moved pos.
  int pos = s.tracking ? s.track : s.pos;
  pos = std::max(s.min, std::min(pos, g.maxpos));
  g.thumblen = tl;
  // Spreads the positions over the room the thumb leaves free. With arrows of 17, track 166, thumb
  // 41, position 30 and maxpos 75: 17 + 125 * 30 / 75 = 67.
  g.thumb0 = g.arrow + (int)((long long)(track - tl) * (pos - s.min) / (g.maxpos - s.min));
  return true;
}
// Takes the lock itself and hands back a snapshot, so callers draw and send messages without
// holding it. The snapshot goes stale once a message handler has run.
bool geomof(HWND h, int bar, BarGeom &g) {
  std::lock_guard<wa::LayerMutex> lk(mx);
  return geom(wndl(h), bar, g);
}

int along(const BarGeom &g, POINT p) { return g.vert ? p.y - g.r.top : p.x - g.r.left; }
bool inbar(const BarGeom &g, POINT p) {
  return p.x >= g.r.left && p.x < g.r.right && p.y >= g.r.top && p.y < g.r.bottom;
}
// The part under a point (DC coordinates): SB_LINEUP, SB_PAGEUP,
// SB_THUMBTRACK, SB_PAGEDOWN, SB_LINEDOWN, or -1.
int hitpart(const BarGeom &g, POINT p) {
  if (!inbar(g, p)) return -1;
  int a = along(g, p);
  // The arrows are tested before the thumb, so they are hit even on a bar that has none; the track
  // of such a bar gives -1. Callers check `disabled` themselves.
  if (a < g.arrow) return SB_LINEUP;
  if (a >= g.len - g.arrow) return SB_LINEDOWN;
  if (!g.thumblen) return -1;
  if (a < g.thumb0) return SB_PAGEUP;
  if (a >= g.thumb0 + g.thumblen) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}
// Turns a stretch along the axis, from inclusive and to exclusive, into a rectangle over the bar's
// full thickness.
RECT partrect(const BarGeom &g, int from, int to) {
  return g.vert ? RECT{g.r.left, g.r.top + from, g.r.right, g.r.top + to}
                : RECT{g.r.left + from, g.r.top, g.r.left + to, g.r.bottom};
}

// A small solid triangle pointing up (dir 0), down (1), left (2) or right (3).
void triangle(HDC dc, RECT r, int dir, COLORREF c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Row i is 2i + 1 pixels wide, starting from a one-pixel tip. A 17 by 17 arrow gets 17 / 4 = 4
  // rows.
  int n = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int i = 0; i < n; i++)
    for (int j = -i; j <= i; j++) {
      // Centres the rows around the middle; the directions differ only in the axis k runs along
      // and in its sign.
      int k = i - n / 2;
      switch (dir) {
      case 0: SetPixelV(dc, cx + j, cy + k, c); break;
      case 1: SetPixelV(dc, cx + j, cy - k, c); break;
      case 2: SetPixelV(dc, cx + k, cy + j, c); break;
      default: SetPixelV(dc, cx - k, cy + j, c); break;
      }
    }
}

void drawarrow(HDC dc, RECT r, int dir, bool pressed, bool disabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  if (pressed) FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
  else DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  // Only the triangle moves, since the face and frame are already painted; the shift makes the
  // button look pushed in.
  if (pressed) OffsetRect(&r, 1, 1);
  if (disabled) {
    // Embossed: a light copy below and right of the grey one.
    RECT lo = r;
    OffsetRect(&lo, 1, 1);
    triangle(dc, lo, dir, GetSysColor(COLOR_3DHIGHLIGHT));
    triangle(dc, r, dir, GetSysColor(COLOR_GRAYTEXT));
  } else {
    triangle(dc, r, dir, GetSysColor(COLOR_BTNTEXT));
  }
}

void drawbar(HDC dc, const BarGeom &g, HBRUSH track) {
  if (g.len <= 0) return;
  int up = g.vert ? 0 : 2, down = g.vert ? 1 : 3;
  drawarrow(dc, partrect(g, 0, g.arrow), up, g.pressed == SB_LINEUP,
            g.disabled || (g.arrows & ESB_DISABLE_LTUP));
  drawarrow(dc, partrect(g, g.len - g.arrow, g.len), down, g.pressed == SB_LINEDOWN,
            g.disabled || (g.arrows & ESB_DISABLE_RTDN));
  if (g.len - 2 * g.arrow <= 0) return;
  RECT t = partrect(g, g.arrow, g.len - g.arrow);
  FillRect(dc, &t, track);
  // Without a thumb there is no page area to darken either, so the plain track is the whole
  // picture.
  if (!g.thumblen) return;
  HBRUSH dark = GetSysColorBrush(COLOR_3DDKSHADOW);
  if (g.pressed == SB_PAGEUP) {
    RECT p = partrect(g, g.arrow, g.thumb0);
    FillRect(dc, &p, dark);
  } else if (g.pressed == SB_PAGEDOWN) {
    RECT p = partrect(g, g.thumb0 + g.thumblen, g.len - g.arrow);
    FillRect(dc, &p, dark);
  }
  RECT th = partrect(g, g.thumb0, g.thumb0 + g.thumblen);
  FillRect(dc, &th, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(dc, &th, EDGE_RAISED, BF_RECT);
}

// A control's bar, drawn with the track brush its parent chooses.
void drawcontrol(HWND h, HDC dc) {
  BarGeom g;
  if (!geomof(h, SB_CTL, g)) return;
  HBRUSH track = ctlcolor(h, dc, WM_CTLCOLORSCROLLBAR);
  drawbar(dc, g, track);
}

void redraw(HWND h, int bar) {
  if (bar == SB_CTL) {
    HDC dc = GetDC(h);
    if (!dc) return;
    drawcontrol(h, dc);
    ReleaseDC(h, dc);
    return;
  }
  // A window's bars are always painted together, whichever of them changed, along with the corner
  // between them.
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  ncdrawscrollbars(h, dc);
  ReleaseDC(h, dc);
}

void setpressed(HWND h, int bar, int part) {
  std::lock_guard<wa::LayerMutex> lk(mx);
  if (WndRec *w = wndl(h)) w->sb[bar].pressed = part;
}

// The screen point a mouse message carries.
POINT msgpoint(const MSG &m) {
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  // Non-client mouse messages already carry screen coordinates; the client ones are converted
  // below. If that fails, the point stored with the message serves instead.
  if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMOUSEMOVE + 9) return p;
  if (!ClientToScreen(m.hwnd, &p)) return m.pt;
  return p;
}

// The thumb's position for a drag that holds it `grab` pixels from its start.
int dragpos(const BarGeom &g, POINT p, int grab) {
  int room = g.len - 2 * g.arrow - g.thumblen;
  if (room <= 0) return g.min;
  int off = std::max(0, std::min(room, along(g, p) - grab - g.arrow));
  return g.min + (int)(((long long)off * (g.maxpos - g.min) + room / 2) / room);
}

// Runs a nested message loop and returns only when the press is over. The program's handlers run
// inside it and may change the range or destroy the window, so geometry is fetched again for each
// action and the window is checked after messages are sent.
void trackloop(HWND h, int bar, POINT screen) {
  BarGeom g;
  if (!geomof(h, bar, g) || g.disabled) return;
  POINT p{screen.x - g.org.x, screen.y - g.org.y};
  int part = hitpart(g, p);
  if (part < 0) return;
  if ((part == SB_LINEUP && (g.arrows & ESB_DISABLE_LTUP)) || (part == SB_LINEDOWN && (g.arrows & ESB_DISABLE_RTDN)))
    return;
  HWND target = h;
  LPARAM from = 0;
  // A control reports to its parent and names itself in lParam; a window's own bar reports to that
  // window with lParam 0.
  if (bar == SB_CTL) {
    target = GetParent(h);
    from = (LPARAM)h;
  }
  UINT msg = g.vert ? WM_VSCROLL : WM_HSCROLL;
  // The lock must not be held here, as the handler can call back into the scroll functions. The
  // position is cut to 16 bits: 70000 arrives as 4464.
  auto fire = [&](int code, int pos) {
    if (IsWindow(target)) SendMessage(target, msg, MAKEWPARAM(code, (WORD)pos), from);
  };
  bool thumb = part == SB_THUMBTRACK;
  // Where inside the thumb it was caught; keeping this distance stops the thumb from jumping to
  // the mouse on the first move.
  int grab = thumb ? along(g, p) - g.thumb0 : 0;
  int last = 0;
  {
    std::lock_guard<wa::LayerMutex> lk(mx);
    ScrollState &s = wndl(h)->sb[bar];
    s.pressed = part;
    if (thumb) {
      s.tracking = true;
      // Starting both from pos means a press released without moving reports the position
      // unchanged.
      s.track = last = s.pos;
    }
  }
  SetCapture(h);
  // An arrow acts while the mouse is on it; the track pages until the
  // thumb reaches the mouse.
  auto step = [&]() {
    // The previous message may have moved the thumb. Once it lies under the mouse, hitpart no
    // longer returns the page part and paging pauses, but the loop goes on and resumes if the
    // mouse moves past the thumb.
    BarGeom now;
    if (!geomof(h, bar, now)) return;
    bool over = hitpart(now, POINT{screen.x - now.org.x, screen.y - now.org.y}) == part;
    setpressed(h, bar, over ? part : -1);
    if (over) fire(part, 0);
    if (IsWindow(h)) redraw(h, bar);
  };
  // Grabbing the thumb sends nothing until it moves, while an arrow or the track acts at once.
  if (thumb) redraw(h, bar);
  else step();
  // The first repeat waits 400 ms, later ones 50 ms, so a short click makes a single step.
  DWORD next = now_ms() + 400;
  while (IsWindow(h)) {
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage((int)m.wParam);   // for the program's own loop
        break;
      }
      bool mouse = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                   (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMOUSEMOVE + 9);
      // Paints, timers and keys still reach their windows during the press; mouse messages are
      // consumed by this loop.
      if (!mouse) {
        TranslateMessage(&m);
        DispatchMessage(&m);
        continue;
      }
      // step reads `screen` by reference, so this also moves the point that the repeats test.
      screen = msgpoint(m);
      // The release does not move the thumb: the final position is the one from the last mouse
      // move.
      if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
      if (m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE) continue;
      if (thumb) {
        BarGeom now;
        if (!geomof(h, bar, now)) break;
        int pos = dragpos(now, POINT{screen.x - now.org.x, screen.y - now.org.y}, grab);
        // Several pixels can map to one position; only a change is drawn and reported.
        if (pos != last) {
          last = pos;
          {
            std::lock_guard<wa::LayerMutex> lk(mx);
            // Stored before the redraw, because geom places the thumb from track while tracking is
            // set.
            if (WndRec *w = wndl(h)) w->sb[bar].track = pos;
          }
          redraw(h, bar);
          fire(SB_THUMBTRACK, pos);
        }
      }
      continue;
    }
    // The signed difference survives the tick counter wrapping: next = 0xFFFFFFFE and now = 5 give
    // 7, which is due.
    if (!thumb && (int32_t)(now_ms() - next) >= 0) {
      step();
      // Counted from after the step, so a slow handler does not cause a burst of overdue repeats.
      next = now_ms() + 50;
      continue;
    }
    if (runidle()) continue;
    // [display] A person holds the button: wait for the mouse, or the next repeat.
    if (waitinput(thumb ? INFINITE : (DWORD)std::max<int32_t>(0, (int32_t)(next - now_ms())))) continue;
    // Headless, no more input can come: the press ends here.
    break;
  }
  {
    std::lock_guard<wa::LayerMutex> lk(mx);
    // Cleared before the closing messages, so a position the handler sets now shows. If the
    // program ignores the drag, the last redraw puts the thumb back at pos.
    if (WndRec *w = wndl(h)) {
      w->sb[bar].pressed = -1;
      w->sb[bar].tracking = false;
    }
    // A handler may have given the capture to another window; that one keeps it.
    if (capturewnd == h) capturewnd = nullptr;
  }
  if (!IsWindow(h)) return;   // destroyed meanwhile: nothing more to tell
  if (thumb) fire(SB_THUMBPOSITION, last);
  fire(SB_ENDSCROLL, 0);
  if (IsWindow(h)) redraw(h, bar);
}

}  // namespace

// Expects a window DC, since geom measures these bars from the window's corner. An unknown window
// draws nothing.
void ncdrawscrollbars(HWND h, HDC dc) {
  BarGeom v, hz;
  bool hv, hh;
  {
    std::lock_guard<wa::LayerMutex> lk(mx);
    WndRec *w = wndl(h);
    hv = geom(w, SB_VERT, v);
    hh = geom(w, SB_HORZ, hz);
  }
  HBRUSH track = GetSysColorBrush(COLOR_SCROLLBAR);
  if (hv) drawbar(dc, v, track);
  if (hh) drawbar(dc, hz, track);
  if (hv && hh) {
    // The square where the two bars meet belongs to neither, so it is filled here.
    RECT box{v.r.left, hz.r.top, v.r.right, hz.r.bottom};
    FillRect(dc, &box, GetSysColorBrush(COLOR_3DFACE));
  }
}

void nctrackscrollbar(HWND h, int bar, POINT screenpt) {
  // Only a window's own bars are accepted; a control starts its tracking from scrollbarproc.
  if (bar != SB_VERT && bar != SB_HORZ) return;
  trackloop(h, bar, screenpt);
}

// A control is repainted later through WM_PAINT, while a window's bars are drawn at once.
void scrollbarchanged(HWND h, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(h, nullptr, FALSE);
    return;
  }
  if (IsWindowVisible(h)) redraw(h, bar);
}

LRESULT CALLBACK scrollbarproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case SBM_SETPOS: return SetScrollPos(h, SB_CTL, (int)wp, (BOOL)lp);
  case SBM_GETPOS: return GetScrollPos(h, SB_CTL);
  case SBM_SETRANGE:
  case SBM_SETRANGEREDRAW: {
    // Read before the change, because the message answers with the earlier position.
    int old = GetScrollPos(h, SB_CTL);
    SetScrollRange(h, SB_CTL, (int)wp, (int)lp, msg == SBM_SETRANGEREDRAW);
    return old;
  }
  case SBM_GETRANGE: return GetScrollRange(h, SB_CTL, (LPINT)wp, (LPINT)lp);
  case SBM_SETSCROLLINFO: return SetScrollInfo(h, SB_CTL, (const SCROLLINFO *)lp, (BOOL)wp);
  case SBM_GETSCROLLINFO: return GetScrollInfo(h, SB_CTL, (LPSCROLLINFO)lp);
  case SBM_ENABLE_ARROWS: return EnableScrollBar(h, SB_CTL, (UINT)wp);
  case WM_CREATE: {
    std::lock_guard<wa::LayerMutex> g(mx);
    // With min at 0 this makes the range empty, so the control shows as disabled until the program
    // sets a range.
    if (WndRec *w = wndl(h)) w->sb[SB_CTL].max = 0;
    return 0;
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (styleof(h) & SBS_SIZEBOX) FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_3DFACE));
    else drawcontrol(h, dc);
    EndPaint(h, &ps);
    return 0;
  }
  // Claims the background as erased, since WM_PAINT covers the area itself; erasing first would
  // flicker.
  case WM_ERASEBKGND: return 1;
  case WM_LBUTTONDOWN:
  // The second press of a fast pair arrives as a double click, and must scroll like the first.
  case WM_LBUTTONDBLCLK: {
    if (!IsWindowEnabled(h) || (styleof(h) & SBS_SIZEBOX)) return 0;
    if (styleof(h) & WS_TABSTOP) SetFocus(h);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ClientToScreen(h, &p);
    trackloop(h, SB_CTL, p);
    return 0;
  }
  case WM_KEYDOWN:
  case WM_KEYUP: {
    // Arrow keys across the bar's axis give -1 and are ignored; the page, Home and End keys work
    // in both directions.
    bool vert = styleof(h) & SBS_VERT;
    int code;
    switch (wp) {
    case VK_UP: code = vert ? SB_LINEUP : -1; break;
    case VK_LEFT: code = vert ? -1 : SB_LINEUP; break;
    case VK_DOWN: code = vert ? SB_LINEDOWN : -1; break;
    case VK_RIGHT: code = vert ? -1 : SB_LINEDOWN; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
    default: code = -1;
    }
    HWND parent = GetParent(h);
    if (code < 0 || !parent || !IsWindowEnabled(h)) return 0;
    UINT m = vert ? WM_VSCROLL : WM_HSCROLL;
    // The key sends its code, its release ends the scroll.
    SendMessage(parent, m, MAKEWPARAM(msg == WM_KEYDOWN ? code : SB_ENDSCROLL, 0), (LPARAM)h);
    return 0;
  }
  case WM_GETDLGCODE:
    // Keeps a dialog from using the arrow keys to move the focus, so they arrive here as
    // WM_KEYDOWN.
    return DLGC_WANTARROWS;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace wa

using namespace wa;

BOOL GetScrollBarInfo(HWND h, LONG object, PSCROLLBARINFO info) {
  if (!info) return FALSE;
  int bar = object == OBJID_VSCROLL ? SB_VERT : object == OBJID_HSCROLL ? SB_HORZ : object == OBJID_CLIENT ? SB_CTL : -1;
  WndRec *w = wnd(h);
  if (bar < 0 || !w) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (bar == SB_CTL) {
    std::lock_guard<wa::LayerMutex> lk(mx);
    // OBJID_CLIENT only makes sense for a window that is itself a scroll bar, so other classes are
    // refused.
    if (!w->cls || !ieq(w->cls->name.c_str(), "SCROLLBAR")) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  SCROLLBARINFO out{};
  out.cbSize = sizeof out;
  BarGeom g;
  if (!geomof(h, bar, g)) {
    // A window without that bar: an invisible, empty one.
    out.rgstate[0] = STATE_SYSTEM_INVISIBLE;
    *info = out;
    return TRUE;
  }
  out.rcScrollBar = g.r;
  // The rectangle is reported in screen coordinates, while the thumb's top and bottom below stay
  // offsets from the bar's start.
  OffsetRect(&out.rcScrollBar, g.org.x, g.org.y);
  out.dxyLineButton = g.arrow;
  out.xyThumbTop = g.thumblen ? g.thumb0 : 0;
  out.xyThumbBottom = g.thumblen ? g.thumb0 + g.thumblen : 0;
  // rgstate holds the whole bar at 0, then its parts in order: first arrow 1, page up 2, thumb 3,
  // page down 4, last arrow 5.
  if (g.disabled) out.rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  if (!IsWindowVisible(h)) out.rgstate[0] |= STATE_SYSTEM_INVISIBLE;
  if (g.arrows & ESB_DISABLE_LTUP) out.rgstate[1] |= STATE_SYSTEM_UNAVAILABLE;
  if (g.arrows & ESB_DISABLE_RTDN) out.rgstate[5] |= STATE_SYSTEM_UNAVAILABLE;
  if (!g.thumblen) out.rgstate[2] = out.rgstate[3] = out.rgstate[4] = STATE_SYSTEM_INVISIBLE;
  // Maps a pressed code to its rgstate index: SB_LINEDOWN (1) gives 5 and SB_THUMBTRACK (5) gives
  // 3. 0 means no entry; the two page codes are handled before the table is used.
  static const int slot[] = {1, 5, 0, 0, 0, 3, 0, 0, 0};   // SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, ..., SB_THUMBTRACK
  if (g.pressed == SB_PAGEUP) out.rgstate[2] |= STATE_SYSTEM_PRESSED;
  else if (g.pressed == SB_PAGEDOWN) out.rgstate[4] |= STATE_SYSTEM_PRESSED;
  else if (g.pressed >= 0 && g.pressed < 9 && slot[g.pressed]) out.rgstate[slot[g.pressed]] |= STATE_SYSTEM_PRESSED;
  *info = out;
  return TRUE;
}
