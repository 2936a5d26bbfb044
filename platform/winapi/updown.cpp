// The up-down common control: a pair of arrows that step a number, usually
// shown in a buddy edit.
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wa {

namespace {

// Allocated at WM_NCCREATE, stored in the window's extra bytes at offset 0 and freed at
// WM_NCDESTROY. The default range runs backwards, lower 100 and upper 0, so until a range is set
// the up arrow counts down towards 0.
struct UpDownState {
  int lower = 100, upper = 0, pos = 0;
  HWND buddy = nullptr;
  int base = 10;
  int pressed = 0;   // +1 the up arrow, -1 the down arrow, 0 none
  int repeats = 0;
};

UpDownState *ud(HWND h) { return (UpDownState *)GetWindowLongPtr(h, 0); }
DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }
// Properties set on the buddy: the first holds the up-down's handle, the second the window
// procedure that buddysub replaced. The second also marks the buddy as hooked.
const char *const buddyprop = "tq.updown", *const buddyproc = "tq.updown.proc";

// The range may be given either way round: lower 100 with upper 0 still yields lo 0 and hi 100,
// which keeps clamp and the wrap test right.
int lo(UpDownState *u) { return std::min(u->lower, u->upper); }
int hi(UpDownState *u) { return std::max(u->lower, u->upper); }
int clamp(UpDownState *u, int v) { return std::max(lo(u), std::min(hi(u), v)); }

bool isbuddyedit(HWND b) {
  char cls[32] = "";
  GetClassName(b, cls, sizeof cls);
  return ieq(cls, "EDIT");
}
// Never thousands separators: the programs read the buddy back as a number.
void writebuddy(HWND h, UpDownState *u) {
  if (!(styleof(h) & UDS_SETBUDDYINT) || !IsWindow(u->buddy)) return;
  char buf[32];
  if (u->base == 16) snprintf(buf, sizeof buf, "0x%X", (unsigned)u->pos);
  else snprintf(buf, sizeof buf, "%d", u->pos);
  SetWindowText(u->buddy, buf);
}
// Takes up a number the user typed into the buddy; false when it is none.
bool readbuddy(HWND h, UpDownState *u) {
  if (!(styleof(h) & UDS_SETBUDDYINT) || !IsWindow(u->buddy)) return true;
  int len = GetWindowTextLength(u->buddy);
  std::string s(len + 1, '\0');
  GetWindowText(u->buddy, s.data(), len + 1);
  const char *p = s.c_str();
  while (*p == ' ') p++;
  int b = 10;
  if (u->base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2, b = 16;
  else if (u->base == 16) b = 16;
  char *end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so a stale value would
  // make the test below refuse a good number.
  errno = 0;
  long v = strtol(p, &end, b);
  while (end && *end == ' ') end++;
  // Refuses an empty text, trailing characters as in "12a" and numbers too large for a long; pos
  // then keeps its last value.
  if (end == p || !end || *end || errno) return false;
  // Saturates before narrowing: where long has 64 bits, 5000000000 becomes 2147483647 and then the
  // range's upper end, instead of wrapping to an unrelated int.
  u->pos = clamp(u, (int)std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, v)));
  return true;
}

// Against the buddy, which gives up the room.
void align(HWND h, UpDownState *u) {
  DWORD st = styleof(h);
  if (!(st & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || !IsWindow(u->buddy)) return;
  HWND parent = GetParent(h);
  RECT b, me;
  GetWindowRect(u->buddy, &b);
  GetWindowRect(h, &me);
  // GetWindowRect answers in screen pixels, but MoveWindow places a child in its parent's client
  // pixels. The RECT is converted as two consecutive POINTs.
  MapWindowPoints(nullptr, parent, (POINT *)&b, 2);
  int w = me.right - me.left;
  if (w <= 0) w = 16;
  // A buddy 80 wide at x 10 with arrows 16 wide shrinks to 64. Aligned right, the arrows land at
  // 74; aligned left, they take 10 and the buddy moves to 26.
  int bw = std::max(0, (int)(b.right - b.left) - w);
  if (st & UDS_ALIGNRIGHT) {
    MoveWindow(u->buddy, b.left, b.top, bw, b.bottom - b.top, TRUE);
    MoveWindow(h, b.left + bw, b.top, w, b.bottom - b.top, TRUE);
  } else {
    MoveWindow(h, b.left, b.top, w, b.bottom - b.top, TRUE);
    MoveWindow(u->buddy, b.left + w, b.top, bw, b.bottom - b.top, TRUE);
  }
}

void step(HWND h, UpDownState *u, int dir) {
  readbuddy(h, u);
  NMUPDOWN nm{};
  nm.iPos = u->pos;
  nm.iDelta = u->upper >= u->lower ? dir : -dir;   // the up arrow moves towards upper
  // The parent may change iDelta, which is read back below, or answer nonzero to cancel the step
  // before pos has changed.
  if (notifycontrol(h, nullptr, (int)UDN_DELTAPOS, &nm.hdr)) return;
  HWND parent = GetParent(h);
  // The notification ran the parent's code, which may have destroyed this control, so the state is
  // fetched again.
  if (!(u = ud(h))) return;
  // Added in 64 bits so that a step near the int limits cannot overflow. In a range of 0 to 9,
  // stepping up from 9 gives 10, which becomes 0 with UDS_WRAP and 9 without.
  long long v = (long long)u->pos + nm.iDelta;
  if (v < lo(u)) v = (styleof(h) & UDS_WRAP) ? hi(u) : lo(u);
  else if (v > hi(u)) v = (styleof(h) & UDS_WRAP) ? lo(u) : hi(u);
  u->pos = (int)v;
  writebuddy(h, u);
  if (parent)
    SendMessage(parent, (styleof(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, (WORD)u->pos),
                (LPARAM)h);
}

LRESULT CALLBACK buddysub(HWND b, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = (HWND)GetProp(b, buddyprop);
  WNDPROC base = (WNDPROC)GetProp(b, buddyproc);
  if (!base) return DefWindowProc(b, msg, wp, lp);
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN) && IsWindow(h)) {
    if (UpDownState *u = ud(h)) step(h, u, wp == VK_UP ? 1 : -1);
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    // The original procedure goes back before the properties disappear; base was read on entry, so
    // the message can still be passed on to it below.
    SetWindowLongPtr(b, GWLP_WNDPROC, (LONG_PTR)base);
    RemoveProp(b, buddyprop);
    RemoveProp(b, buddyproc);
  }
  return CallWindowProc(base, b, msg, wp, lp);
}
void unhook(HWND b) {
  if (!IsWindow(b) || !GetProp(b, buddyproc)) return;
  SetWindowLongPtr(b, GWLP_WNDPROC, (LONG_PTR)GetProp(b, buddyproc));
  RemoveProp(b, buddyprop);
  RemoveProp(b, buddyproc);
}
HWND setbuddy(HWND h, UpDownState *u, HWND b) {
  HWND old = u->buddy;
  if (old && old != b) unhook(old);
  u->buddy = IsWindow(b) ? b : nullptr;
  if (u->buddy) {
    // A window that already carries the property is not hooked again: a second pass would store
    // buddysub as its own base, and the forwarded call would recurse without end.
    if ((styleof(h) & UDS_ARROWKEYS) && isbuddyedit(b) && !GetProp(b, buddyproc)) {
      SetProp(b, buddyprop, (HANDLE)h);
      SetProp(b, buddyproc, (HANDLE)SetWindowLongPtr(b, GWLP_WNDPROC, (LONG_PTR)buddysub));
    }
    align(h, u);
  }
  return old;
}

int parthit(HWND h, LPARAM lp) {
  RECT cr;
  GetClientRect(h, &cr);
  if (styleof(h) & UDS_HORZ) return GET_X_LPARAM(lp) >= cr.right / 2 ? 1 : -1;
  return GET_Y_LPARAM(lp) < cr.bottom / 2 ? 1 : -1;
}

void arrow(HDC dc, RECT r, int dir, bool horz) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  COLORREF k = GetSysColor(COLOR_BTNTEXT);
  // Draws three rows or columns of 1, 3 and 5 pixels. The vertical up arrow has its single pixel
  // at cy - 1 and its widest row at cy + 1.
  for (int i = 0; i < 3; i++)
    for (int j = -i; j <= i; j++) {
      if (horz) SetPixelV(dc, cx + (dir > 0 ? i - 1 : 1 - i), cy + j, k);
      else SetPixelV(dc, cx + j, cy + (dir > 0 ? i - 1 : 1 - i), k);
    }
}
void paint(HWND h, UpDownState *u) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT cr;
  GetClientRect(h, &cr);
  bool horz = styleof(h) & UDS_HORZ;
  RECT up = cr, down = cr;
  if (horz) up.left = down.right = cr.right / 2;
  else up.bottom = down.top = cr.bottom / 2;
  for (int d : {1, -1}) {
    RECT r = d > 0 ? up : down;
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &r, u->pressed == d ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    arrow(dc, r, d, horz);
  }
  EndPaint(h, &ps);
}

LRESULT CALLBACK updownproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  UpDownState *u = ud(h);
  switch (msg) {
  case WM_NCCREATE:
    SetWindowLongPtr(h, 0, (LONG_PTR) new UpDownState);
    return DefWindowProc(h, msg, wp, lp);
  case WM_NCDESTROY:
    if (u) unhook(u->buddy);
    delete u;
    SetWindowLongPtr(h, 0, 0);
    return DefWindowProc(h, msg, wp, lp);
  }
  if (!u) return DefWindowProc(h, msg, wp, lp);
  switch (msg) {
  case WM_CREATE:
    if (styleof(h) & UDS_AUTOBUDDY) setbuddy(h, u, GetWindow(h, GW_HWNDPREV));
    return 0;
  case UDM_SETRANGE:
    u->upper = (short)LOWORD(lp);
    u->lower = (short)HIWORD(lp);
    return 0;
  case UDM_GETRANGE: return MAKELONG((WORD)u->upper, (WORD)u->lower);
  case UDM_SETRANGE32:
    u->lower = (int)wp;
    u->upper = (int)lp;
    return 0;
  case UDM_GETRANGE32:
    if (wp) *(int *)wp = u->lower;
    if (lp) *(int *)lp = u->upper;
    return 0;
  case UDM_SETPOS:
  case UDM_SETPOS32: {
    // Takes up typed text first, so the old position returned is what the buddy showed and not a
    // value from before the typing.
    readbuddy(h, u);
    int old = u->pos;
    u->pos = clamp(u, msg == UDM_SETPOS ? (short)LOWORD(lp) : (int)lp);
    writebuddy(h, u);
    return msg == UDM_SETPOS ? (LRESULT)(WORD)old : (LRESULT)old;
  }
  case UDM_GETPOS: {
    bool ok = readbuddy(h, u);
    // A high word of 1 tells the caller that the buddy's text was no number; the low word then
    // holds the last good position.
    return MAKELONG((WORD)u->pos, ok ? 0 : 1);
  }
  case UDM_GETPOS32: {
    bool ok = readbuddy(h, u);
    if (lp) *(BOOL *)lp = !ok;
    return u->pos;
  }
  case UDM_SETBUDDY: return (LRESULT)setbuddy(h, u, (HWND)wp);
  case UDM_GETBUDDY: return (LRESULT)u->buddy;
  case UDM_SETBASE: {
    if (wp != 10 && wp != 16) return 0;
    int old = u->base;
    u->base = (int)wp;
    writebuddy(h, u);
    return old;
  }
  case UDM_GETBASE: return u->base;
  case WM_PAINT:
    paint(h, u);
    return 0;
  case WM_ERASEBKGND: return 1;
  case WM_GETFONT: return (LRESULT)controlfont((HFONT)DefWindowProc(h, msg, wp, lp));
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    SetCapture(h);
    u->pressed = parthit(h, lp);
    u->repeats = 0;
    InvalidateRect(h, nullptr, TRUE);
    step(h, u, u->pressed);
    SetTimer(h, 1, 500, nullptr);
    return 0;
  case WM_TIMER:
    if (wp == 1 && u->pressed) {
      if (++u->repeats == 1) SetTimer(h, 1, 100, nullptr);   // held: faster now
      step(h, u, u->pressed);
    }
    return 0;
  case WM_LBUTTONUP:
    if (!u->pressed) return 0;
    u->pressed = 0;
    KillTimer(h, 1);
    ReleaseCapture();
    InvalidateRect(h, nullptr, TRUE);
    if (HWND parent = GetParent(h))
      SendMessage(parent, (styleof(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, (WORD)u->pos),
                  (LPARAM)h);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

void registerupdown() { registersystem(UPDOWN_CLASS, updownproc, sizeof(void *), CS_DBLCLKS); }

}  // namespace wa

using namespace wa;

HWND CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id, HINSTANCE inst, HWND buddy,
                         int upper, int lower, int pos) {
  HWND h = CreateWindowEx(0, UPDOWN_CLASS, nullptr, style, x, y, cx, cy, parent, (HMENU)(INT_PTR)id, inst, nullptr);
  if (!h) return nullptr;
  if (buddy) SendMessage(h, UDM_SETBUDDY, (WPARAM)buddy, 0);
  // The range must precede the position, which UDM_SETPOS clamps to it. The buddy comes earlier
  // still, so that the position gets written into it.
  SendMessage(h, UDM_SETRANGE, 0, MAKELONG((WORD)upper, (WORD)lower));
  SendMessage(h, UDM_SETPOS, 0, MAKELONG((WORD)pos, 0));
  return h;
}
