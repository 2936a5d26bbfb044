// The trackbar common control: a thumb that slides along a channel.
#include "internal.h"

#include <algorithm>

namespace wa {

namespace {

// Keeps the range, position and press state of a trackbar in a TrackState held in the window's
// extra bytes, and does its drawing, keys and mouse from there. channel is the base of the
// geometry: topixel and tovalue convert along it, and thumb, painting and hit tests build on them.
// Keys, drags and presses on the channel go through moveto, which limits the value, stores it and
// then tells the parent by a scroll message. A press either drags the thumb or pages towards the
// mouse on a timer, and the button's release ends both.
struct TrackState {
  int min = 0, max = 100, pos = 0;
  int page = 20, line = 1;
  bool pageset = false;        // else (max - min) / 5
  int selstart = 0, selend = 0;
  std::vector<int> tics;
  int ticfreq = 1;
  bool dragging = false, paging = false;
  int pagedir = 0;             // -1 towards min, +1 towards max, while a channel press repeats
  POINT mouse{};
  int grab = 0;                // where in the thumb the drag took it
};

TrackState *tb(HWND h) { return (TrackState *)GetWindowLongPtr(h, 0); }
DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }
bool vert(HWND h) { return styleof(h) & TBS_VERT; }

const int thumbthick = 11, thumblen = 21, margin = 8;

// The channel along the control, in client coordinates.
RECT channel(HWND h) {
  RECT cr;
  GetClientRect(h, &cr);
  DWORD st = styleof(h);
  int across = vert(h) ? cr.right : cr.bottom;
  // The channel keeps clear of the side with the ticks. A horizontal bar 40 high has its middle at
  // 21 / 2 + 4 = 14, with TBS_TOP at 40 - 10 - 4 = 26, with TBS_BOTH at 20. The left and top
  // styles share a bit, so one test serves both directions.
  int mid = (st & TBS_BOTH) ? across / 2 : (st & TBS_TOP) ? across - thumblen / 2 - 4 : thumblen / 2 + 4;
  mid = std::min(mid, across / 2 + thumblen / 2);
  RECT r;
  if (vert(h)) r = {mid - 2, margin, mid + 2, std::max<LONG>(margin + 1, cr.bottom - margin)};
  else r = {margin, mid - 2, std::max<LONG>(margin + 1, cr.right - margin), mid + 2};
  return r;
}
// The pixel along the channel for a value, and back.
int topixel(HWND h, TrackState *t, int v) {
  RECT c = channel(h);
  int a = vert(h) ? c.top : c.left, b = vert(h) ? c.bottom : c.right;
  // An empty or reversed range has no scale; answering the channel's start also avoids a division
  // by zero.
  if (t->max <= t->min) return a;
  return a + (int)((long long)(v - t->min) * (b - a) / (t->max - t->min));
}
int tovalue(HWND h, TrackState *t, int px) {
  RECT c = channel(h);
  int a = vert(h) ? c.top : c.left, b = vert(h) ? c.bottom : c.right;
  if (b <= a || t->max <= t->min) return t->min;
  // Half the channel's length is added to round to the nearest value. With 100 pixels for 0 to 10,
  // offset 47 gives (470 + 50) / 100 = 5 and offset 44 gives 4. Points beyond the channel end at
  // min or max.
  long long v = t->min + ((long long)(px - a) * (t->max - t->min) + (b - a) / 2) / (b - a);
  return (int)std::max<long long>(t->min, std::min<long long>(t->max, v));
}
RECT thumb(HWND h, TrackState *t) {
  RECT c = channel(h);
  int p = topixel(h, t, t->pos);
  if (vert(h)) {
    int mid = (c.left + c.right) / 2;
    return {mid - thumblen / 2, p - thumbthick / 2, mid - thumblen / 2 + thumblen, p - thumbthick / 2 + thumbthick};
  }
  int mid = (c.top + c.bottom) / 2;
  return {p - thumbthick / 2, mid - thumblen / 2, p - thumbthick / 2 + thumbthick, mid - thumblen / 2 + thumblen};
}
// Until a page size is set it follows the range: 20 for 0 to 100, and at least 1, so that a range
// shorter than 5 can still be paged.
int pagesize(TrackState *t) { return t->pageset ? t->page : std::max(1, (t->max - t->min) / 5); }
// When max lies below min the answer is min, because the outer limit is applied last.
int clamp(TrackState *t, int v) { return std::max(t->min, std::min(t->max, v)); }

void tell(HWND h, int code, int pos) {
  HWND parent = GetParent(h);
  if (!parent) return;
  // The thumb codes carry the position in the upper 16 bits; for the others the parent has to ask
  // with TBM_GETPOS.
  WPARAM wp = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? MAKEWPARAM(code, (WORD)pos) : (WPARAM)code;
  SendMessage(parent, vert(h) ? WM_VSCROLL : WM_HSCROLL, wp, (LPARAM)h);
}
void moveto(HWND h, TrackState *t, int v, int code) {
  v = clamp(t, v);
  if (v != t->pos) {
    t->pos = v;
    InvalidateRect(h, nullptr, TRUE);
  }
  // The parent is told after pos is stored, so a TBM_GETPOS from its handler sees the new value.
  // It is told even when the value stayed the same.
  tell(h, code, t->pos);
}

// One page towards the mouse while the press lasts; false once there.
bool pagestep(HWND h, TrackState *t) {
  int at = tovalue(h, t, vert(h) ? t->mouse.y : t->mouse.x);
  RECT th = thumb(h, t);
  int m = vert(h) ? t->mouse.y : t->mouse.x;
  int lo = vert(h) ? th.top : th.left, hi = vert(h) ? th.bottom : th.right;
  // The step stops at the value under the mouse but is at least 1, so rounding cannot stall it.
  // From 20 with a page of 20 and the mouse at 30 it goes to min(40, max(30, 21)) = 30.
  if (t->pagedir > 0 && m >= hi) moveto(h, t, std::min(t->pos + pagesize(t), std::max(at, t->pos + 1)), TB_PAGEDOWN);
  else if (t->pagedir < 0 && m < lo) moveto(h, t, std::max(t->pos - pagesize(t), std::min(at, t->pos - 1)), TB_PAGEUP);
  else return false;
  return true;
}

void paint(HWND h, TrackState *t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT cr;
  GetClientRect(h, &cr);
  FillRect(dc, &cr, GetSysColorBrush(COLOR_3DFACE));
  DWORD st = styleof(h);
  RECT c = channel(h);
  RECT cc = c;
  FillRect(dc, &cc, GetSysColorBrush(COLOR_WINDOW));
  DrawEdge(dc, &cc, EDGE_SUNKEN, BF_RECT);
  if ((st & TBS_ENABLESELRANGE) && t->selend > t->selstart) {
    int a = topixel(h, t, t->selstart), b = topixel(h, t, t->selend);
    RECT s = vert(h) ? RECT{c.left + 1, a, c.right - 1, b} : RECT{a, c.top + 1, b, c.bottom - 1};
    FillRect(dc, &s, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  if (!(st & TBS_NOTICKS)) {
    COLORREF k = GetSysColor(COLOR_WINDOWTEXT);
    auto tick = [&](int v) {
      // Ticks are 4 pixels long and begin just outside the space the thumb takes across the
      // channel.
      int p = topixel(h, t, v);
      for (int i = 0; i < 4; i++) {
        if (vert(h)) {
          if (!(st & TBS_LEFT) || (st & TBS_BOTH)) SetPixelV(dc, c.right + thumblen / 2 + 2 + i, p, k);
          if ((st & TBS_LEFT) || (st & TBS_BOTH)) SetPixelV(dc, c.left - thumblen / 2 - 2 - i, p, k);
        } else {
          if (!(st & TBS_TOP) || (st & TBS_BOTH)) SetPixelV(dc, p, c.bottom + thumblen / 2 + 2 + i, k);
          if ((st & TBS_TOP) || (st & TBS_BOTH)) SetPixelV(dc, p, c.top - thumblen / 2 - 2 - i, k);
        }
      }
    };
    tick(t->min);
    tick(t->max);
    for (int v : t->tics) tick(v);
    // The limit of 2000 keeps a huge range with a small frequency from drawing pixels without end.
    // The two ends have been drawn above, so the loop leaves them out.
    if ((st & TBS_AUTOTICKS) && t->ticfreq > 0 && (t->max - t->min) / t->ticfreq < 2000)
      for (int v = t->min + t->ticfreq; v < t->max; v += t->ticfreq) tick(v);
  }
  if (!(st & TBS_NOTHUMB)) {
    RECT th = thumb(h, t);
    FillRect(dc, &th, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &th, EDGE_RAISED, BF_RECT);
  }
  if (GetFocus() == h) DrawFocusRect(dc, &cr);
  EndPaint(h, &ps);
}

LRESULT CALLBACK trackproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  TrackState *t = tb(h);
  switch (msg) {
  case WM_NCCREATE:
    SetWindowLongPtr(h, 0, (LONG_PTR) new TrackState);
    return DefWindowProc(h, msg, wp, lp);
  case WM_NCDESTROY:
    delete t;
    SetWindowLongPtr(h, 0, 0);
    return DefWindowProc(h, msg, wp, lp);
  }
  // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and go to the
  // default procedure.
  if (!t) return DefWindowProc(h, msg, wp, lp);
  auto redraw = [&](bool yes) {
    // A new range may leave the position outside it, so it is pulled in even when no redraw is
    // asked for.
    t->pos = clamp(t, t->pos);
    if (yes) InvalidateRect(h, nullptr, TRUE);
  };
  switch (msg) {
  case TBM_GETPOS: return t->pos;
  case TBM_GETRANGEMIN: return t->min;
  case TBM_GETRANGEMAX: return t->max;
  case TBM_SETRANGE:
    // Both ends are signed 16 bit words, which allows -100 to 100; wider ranges need the two
    // separate messages.
    t->min = (short)LOWORD(lp);
    t->max = (short)HIWORD(lp);
    redraw(wp);
    return 0;
  case TBM_SETRANGEMIN:
    t->min = (int)lp;
    redraw(wp);
    return 0;
  case TBM_SETRANGEMAX:
    t->max = (int)lp;
    redraw(wp);
    return 0;
  case TBM_SETPOS:
    // Set by program, the position changes without a message to the parent, unlike in moveto.
    t->pos = clamp(t, (int)lp);
    InvalidateRect(h, nullptr, TRUE);
    return 0;
  case TBM_SETPAGESIZE: {
    int old = pagesize(t);
    t->page = (int)lp;
    t->pageset = true;
    return old;
  }
  case TBM_GETPAGESIZE: return pagesize(t);
  case TBM_SETLINESIZE: {
    int old = t->line;
    t->line = (int)lp;
    return old;
  }
  case TBM_GETLINESIZE: return t->line;
  case TBM_SETSEL:
    t->selstart = (short)LOWORD(lp);
    t->selend = (short)HIWORD(lp);
    if (wp) InvalidateRect(h, nullptr, TRUE);
    return 0;
  case TBM_SETSELSTART:
    t->selstart = (int)lp;
    if (wp) InvalidateRect(h, nullptr, TRUE);
    return 0;
  case TBM_SETSELEND:
    t->selend = (int)lp;
    if (wp) InvalidateRect(h, nullptr, TRUE);
    return 0;
  case TBM_GETSELSTART: return t->selstart;
  case TBM_GETSELEND: return t->selend;
  case TBM_CLEARSEL:
    t->selstart = t->selend = 0;
    if (wp) InvalidateRect(h, nullptr, TRUE);
    return 0;
  case TBM_SETTIC:
    if ((int)lp < t->min || (int)lp > t->max) return FALSE;
    t->tics.push_back((int)lp);
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
  case TBM_SETTICFREQ:
    // At least 1, as painting steps by this value and TBM_GETNUMTICS divides by it.
    t->ticfreq = std::max(1, (int)wp);
    InvalidateRect(h, nullptr, TRUE);
    return 0;
  case TBM_CLEARTICS:
    t->tics.clear();
    if (wp) InvalidateRect(h, nullptr, TRUE);
    return 0;
  case TBM_GETNUMTICS: {
    DWORD st = styleof(h);
    if (st & TBS_NOTICKS) return 0;
    int n = 2 + (int)t->tics.size();
    // For 0 to 100 with a frequency of 25 this adds 99 / 25 = 3, the ticks at 25, 50 and 75, to
    // the two ends.
    if ((st & TBS_AUTOTICKS) && t->ticfreq > 0 && t->max > t->min) n += (t->max - t->min - 1) / t->ticfreq;
    return n;
  }
  case TBM_GETTHUMBRECT:
    if (lp) *(RECT *)lp = thumb(h, t);
    return 0;
  case TBM_GETCHANNELRECT:
    if (lp) *(RECT *)lp = channel(h);
    return 0;
  case WM_PAINT:
    paint(h, t);
    return 0;
  case WM_ERASEBKGND: return 1;
  case WM_GETFONT: return (LRESULT)controlfont((HFONT)DefWindowProc(h, msg, wp, lp));
  case WM_GETDLGCODE: return DLGC_WANTARROWS;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    InvalidateRect(h, nullptr, TRUE);
    return 0;
  case WM_KEYDOWN: {
    // -1 marks a key that is not ours; 0 would not do, since it is TB_LINEUP.
    int code = -1, v = t->pos;
    switch (wp) {
    case VK_RIGHT:
    case VK_DOWN: code = TB_LINEDOWN, v += t->line; break;
    case VK_LEFT:
    case VK_UP: code = TB_LINEUP, v -= t->line; break;
    case VK_NEXT: code = TB_PAGEDOWN, v += pagesize(t); break;
    case VK_PRIOR: code = TB_PAGEUP, v -= pagesize(t); break;
    case VK_HOME: code = TB_TOP, v = t->min; break;
    case VK_END: code = TB_BOTTOM, v = t->max; break;
    }
    if (code < 0) return DefWindowProc(h, msg, wp, lp);
    moveto(h, t, v, code);
    tell(h, TB_ENDTRACK, t->pos);
    return 0;
  }
  case WM_LBUTTONDOWN: {
    SetFocus(h);
    // The capture brings the moves and the release here even when the mouse is outside the
    // control.
    SetCapture(h);
    t->mouse = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    RECT th = thumb(h, t);
    int m = vert(h) ? t->mouse.y : t->mouse.x;
    if (!(styleof(h) & TBS_NOTHUMB) && PtInRect(&th, t->mouse)) {
      t->dragging = true;
      // Keeping the offset stops the thumb from jumping: taken at pixel 53 with its middle at 50,
      // a move to 63 asks for the value at 60.
      t->grab = m - topixel(h, t, t->pos);
      return 0;
    }
    t->paging = true;
    t->pagedir = m >= (vert(h) ? th.bottom : th.right) ? 1 : -1;
    // The first page step is made at once; the timer repeats it every 100 ms until pagestep
    // answers false or the button is released.
    if (pagestep(h, t)) SetTimer(h, 1, 100, nullptr);
    return 0;
  }
  case WM_TIMER:
    if (wp == 1 && (!t->paging || !pagestep(h, t))) KillTimer(h, 1);
    return 0;
  case WM_MOUSEMOVE:
    t->mouse = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (t->dragging) {
      int m = vert(h) ? t->mouse.y : t->mouse.x;
      moveto(h, t, tovalue(h, t, m - t->grab), TB_THUMBTRACK);
    }
    return 0;
  case WM_LBUTTONUP:
    if (!t->dragging && !t->paging) return 0;
    KillTimer(h, 1);
    if (t->dragging) tell(h, TB_THUMBPOSITION, t->pos);
    t->dragging = t->paging = false;
    ReleaseCapture();
    tell(h, TB_ENDTRACK, t->pos);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

void registertrackbar() { registersystem(TRACKBAR_CLASS, trackproc, sizeof(void *), 0); }

}  // namespace wa
