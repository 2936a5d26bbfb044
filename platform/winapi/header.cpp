// The header common control: a row of column titles whose widths the user
// drags.
#include "internal.h"

#include <algorithm>
#include <cstring>

namespace wa {

namespace {

// Implements the header control as one window procedure over a HeaderState, whose pointer lives in
// the window's extra bytes from WM_NCCREATE to WM_NCDESTROY. hittest sorts mouse presses: one near
// an item's edge starts a width drag, one on an item presses it when the style has HDS_BUTTONS.
// Changes by drag or by HDM_SETITEM go through change, which asks the parent first and tells it
// afterwards. A notification can run parent code that deletes items or the window, so state needed
// after one is fetched and checked again.
struct HeaderItem {
  std::string text;
  int width = 0, fmt = HDF_LEFT | HDF_STRING;
  LPARAM data = 0;
};
struct HeaderState {
  std::vector<HeaderItem> items;
  // startx and startw are the pointer and the width at the press, so each move computes the width
  // afresh: startw 80, startx 78 and a pointer at 98 give 80 + 98 - 78 = 100.
  int tracking = -1, startx = 0, startw = 0;   // a divider being dragged
  int pressed = -1;                            // an item pressed as a button
};

// Null before WM_NCCREATE and after WM_NCDESTROY.
HeaderState *hs(HWND h) { return (HeaderState *)GetWindowLongPtr(h, 0); }
DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }
const int grip = 3;   // the divider reaches this far either side of an item's edge

HFONT fontof(HWND h) { return controlfont((HFONT)SendMessage(h, WM_GETFONT, 0, 0)); }

// Positions are not stored but summed from the widths before: widths 50, 80 and 30 put item 2 at
// 130.
int leftof(HeaderState *s, int i) {
  int x = 0;
  for (int k = 0; k < i; k++) x += s->items[k].width;
  return x;
}

// Answers the item or -1 and sets flags on each path, so flags must not be null. Dividers are
// tried before item bodies, since their grip overlaps them.
int hittest(HWND h, HeaderState *s, POINT pt, UINT *flags) {
  RECT cr;
  GetClientRect(h, &cr);
  if (pt.x < 0) return *flags = HHT_TOLEFT, -1;
  if (pt.x >= cr.right) return *flags = HHT_TORIGHT, -1;
  if (pt.y < 0 || pt.y >= cr.bottom) return *flags = HHT_NOWHERE, -1;
  // The last item whose edge is near wins, so that one dragged to nothing can be opened again.
  for (int i = (int)s->items.size() - 1; i >= 0; i--) {
    // With an edge at 100, x from 97 to 103 is the divider. An item of no width shares its edge
    // with the one before it, and the backward walk meets it first.
    int r = leftof(s, i) + s->items[i].width;
    if (pt.x >= r - grip && pt.x <= r + grip) return *flags = HHT_ONDIVIDER, i;
  }
  // The step adds the width of item i before i moves on; the other order would add the next item's
  // width.
  for (int i = 0, x = 0; i < (int)s->items.size(); x += s->items[i].width, i++)
    if (pt.x >= x && pt.x < x + s->items[i].width) return *flags = HHT_ONHEADER, i;
  return *flags = HHT_NOWHERE, -1;
}

LRESULT notify(HWND h, UINT code, int item, HDITEM *hi) {
  NMHEADER nm{};
  nm.iItem = item;
  nm.iButton = 0;   // the left button: the only one the header answers
  nm.pitem = hi;
  // hdr is the first member, so its address is that of the whole NMHEADER, which the parent casts
  // back to.
  return notifycontrol(h, nullptr, (int)code, &nm.hdr);
}

// Changes an item as the program or the user asks; the parent may refuse.
BOOL change(HWND h, int i, const HDITEM &want) {
  // The parent gets a copy, so what it writes there does not reach the change made below.
  HDITEM copy = want;
  if (notify(h, HDN_ITEMCHANGING, i, &copy)) return FALSE;
  HeaderState *s = hs(h);
  if (!s || i < 0 || i >= (int)s->items.size()) return FALSE;
  HeaderItem &it = s->items[i];
  // LPSTR_TEXTCALLBACK is a marker and not a readable pointer; like null it leaves the text empty.
  if (want.mask & HDI_TEXT) it.text = want.pszText && want.pszText != LPSTR_TEXTCALLBACK ? want.pszText : "";
  if (want.mask & HDI_WIDTH) it.width = std::max(0, want.cxy);
  if (want.mask & HDI_FORMAT) it.fmt = want.fmt;
  if (want.mask & HDI_LPARAM) it.data = want.lParam;
  InvalidateRect(h, nullptr, TRUE);
  copy = want;
  // Reports the width as stored: 0 when a negative one was asked for.
  if (want.mask & HDI_WIDTH) copy.cxy = it.width;
  notify(h, HDN_ITEMCHANGED, i, &copy);
  return TRUE;
}
BOOL setwidth(HWND h, int i, int w) {
  HDITEM hi{};
  hi.mask = HDI_WIDTH;
  hi.cxy = std::max(0, w);
  return change(h, i, hi);
}

void paint(HWND h, HeaderState *s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT cr;
  GetClientRect(h, &cr);
  FillRect(dc, &cr, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ old = SelectObject(dc, fontof(h));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int x = 0;
  for (int i = 0; i < (int)s->items.size() && x < cr.right; i++) {
    const HeaderItem &it = s->items[i];
    RECT r{x, 0, x + it.width, cr.bottom};
    // Moved on before the skips below, so that the next item starts in the right place whichever
    // way this one is handled.
    x += it.width;
    if (it.width <= 0) continue;
    RECT e = r;
    DrawEdge(dc, &e, s->pressed == i ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // The edge is already drawn; the parent draws the content over it and gets the item's data and
    // pressed state.
    if (it.fmt & HDF_OWNERDRAW) {
      DRAWITEMSTRUCT di{};
      di.CtlType = ODT_HEADER;
      di.CtlID = (UINT)GetDlgCtrlID(h);
      di.itemID = (UINT)i;
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = s->pressed == i ? ODS_SELECTED : 0;
      di.hwndItem = h;
      di.hDC = dc;
      di.rcItem = r;
      di.itemData = (ULONG_PTR)it.data;
      SendMessage(GetParent(h), WM_DRAWITEM, di.CtlID, (LPARAM)&di);
      continue;
    }
    RECT t{r.left + 6, r.top, r.right - 6, r.bottom};
    UINT j = (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT : 0;
    // Six pixels stay free on each side, so an item 12 wide or less shows no text.
    if (t.right > t.left) DrawText(dc, it.text.c_str(), (int)it.text.size(), &t, j | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  EndPaint(h, &ps);
}

LRESULT CALLBACK headerproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HeaderState *s = hs(h);
  switch (msg) {
  case WM_NCCREATE:
    SetWindowLongPtr(h, 0, (LONG_PTR) new HeaderState);
    return DefWindowProc(h, msg, wp, lp);
  case WM_NCDESTROY:
    delete s;
    SetWindowLongPtr(h, 0, 0);
    return DefWindowProc(h, msg, wp, lp);
  }
  // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when there is no state
  // yet.
  if (!s) return DefWindowProc(h, msg, wp, lp);
  int n = (int)s->items.size();
  switch (msg) {
  case HDM_GETITEMCOUNT: return n;
  case HDM_INSERTITEM: {
    auto *hi = (const HDITEM *)lp;
    if (!hi) return -1;
    HeaderItem it;
    if ((hi->mask & HDI_TEXT) && hi->pszText && hi->pszText != LPSTR_TEXTCALLBACK) it.text = hi->pszText;
    if (hi->mask & HDI_WIDTH) it.width = std::max(0, hi->cxy);
    if (hi->mask & HDI_FORMAT) it.fmt = hi->fmt;
    if (hi->mask & HDI_LPARAM) it.data = hi->lParam;
    // Out-of-range positions are clamped: with 3 items, 10 appends at 3 and a negative one inserts
    // at 0.
    int at = std::max(0, std::min((int)wp, n));
    s->items.insert(s->items.begin() + at, it);
    InvalidateRect(h, nullptr, TRUE);
    return at;
  }
  case HDM_DELETEITEM:
    if ((int)wp < 0 || (int)wp >= n) return FALSE;
    s->items.erase(s->items.begin() + wp);
    // Later items have moved down by one, so an index held for a drag or a press would name the
    // wrong item.
    s->tracking = s->pressed = -1;
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
  case HDM_GETITEM: {
    auto *hi = (HDITEM *)lp;
    if (!hi || (int)wp < 0 || (int)wp >= n) return FALSE;
    const HeaderItem &it = s->items[wp];
    if ((hi->mask & HDI_TEXT) && hi->pszText && hi->cchTextMax > 0) {
      // Leaves room for the null: "Name" with cchTextMax 3 comes back as "Na".
      size_t c = std::min(it.text.size(), (size_t)hi->cchTextMax - 1);
      memcpy(hi->pszText, it.text.data(), c);
      hi->pszText[c] = 0;
    }
    if (hi->mask & HDI_WIDTH) hi->cxy = it.width;
    if (hi->mask & HDI_FORMAT) hi->fmt = it.fmt;
    if (hi->mask & HDI_LPARAM) hi->lParam = it.data;
    return TRUE;
  }
  case HDM_SETITEM:
    if (!lp || (int)wp < 0 || (int)wp >= n) return FALSE;
    return change(h, (int)wp, *(const HDITEM *)lp);
  case HDM_LAYOUT: {
    auto *l = (HDLAYOUT *)lp;
    if (!l || !l->prc || !l->pwpos) return FALSE;
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, fontof(h));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    // The window is not moved here; the caller gets its place in pwpos, and prc shrinks from the
    // top by the same height. A font 16 high gives 22.
    int height = tm.tmHeight + 6;
    *l->pwpos = WINDOWPOS{};
    l->pwpos->hwnd = h;
    l->pwpos->x = l->prc->left;
    l->pwpos->y = l->prc->top;
    l->pwpos->cx = l->prc->right - l->prc->left;
    l->pwpos->cy = height;
    l->prc->top += height;
    return TRUE;
  }
  case HDM_GETITEMRECT: {
    auto *r = (RECT *)lp;
    if (!r || (int)wp < 0 || (int)wp >= n) return FALSE;
    RECT cr;
    GetClientRect(h, &cr);
    r->left = leftof(s, (int)wp);
    r->right = r->left + s->items[wp].width;
    r->top = 0;
    r->bottom = cr.bottom;
    return TRUE;
  }
  case HDM_HITTEST: {
    auto *hi = (HDHITTESTINFO *)lp;
    if (!hi) return -1;
    hi->iItem = hittest(h, s, hi->pt, &hi->flags);
    return hi->iItem;
  }
  case WM_PAINT:
    paint(h, s);
    return 0;
  // paint fills the whole client area, so erasing first would just flicker.
  case WM_ERASEBKGND: return 1;
  case WM_SETFONT:
    DefWindowProc(h, msg, wp, lp);
    if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
    return 0;
  case WM_GETFONT: return (LRESULT)controlfont((HFONT)DefWindowProc(h, msg, wp, lp));
  case WM_SETCURSOR: {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(h, &p);
    UINT f = 0;
    // During a drag the pointer may be off the divider, yet the sizing cursor stays.
    if (s->tracking >= 0 || (hittest(h, s, p, &f) >= 0 && f == HHT_ONDIVIDER)) {
      SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
      return TRUE;
    }
    break;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    UINT f = 0;
    int i = hittest(h, s, p, &f);
    if (i < 0) return 0;
    if (f == HHT_ONDIVIDER) {
      if (msg == WM_LBUTTONDBLCLK) {
        notify(h, HDN_DIVIDERDBLCLICK, i, nullptr);
        return 0;
      }
      HDITEM hi{};
      hi.mask = HDI_WIDTH;
      hi.cxy = s->items[i].width;
      if (notify(h, HDN_BEGINTRACK, i, &hi)) return 0;
      if (!(s = hs(h)) || i >= (int)s->items.size()) return 0;
      s->tracking = i;
      s->startx = p.x;
      s->startw = s->items[i].width;
      // Capture brings the moves and the release here even when the pointer leaves the header.
      SetCapture(h);
      SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    } else if (styleof(h) & HDS_BUTTONS) {
      s->pressed = i;
      SetCapture(h);
      InvalidateRect(h, nullptr, TRUE);
    }
    return 0;
  }
  case WM_MOUSEMOVE: {
    if (s->tracking < 0 || s->tracking >= n) return 0;
    int i = s->tracking;
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = std::max(0, s->startw + GET_X_LPARAM(lp) - s->startx);
    notify(h, HDN_TRACK, i, &hi);
    // hi went to the parent by pointer, so a width it writes in HDN_TRACK is the one applied.
    // Without HDS_FULLDRAG the item keeps its width until the release.
    if (styleof(h) & HDS_FULLDRAG) setwidth(h, i, hi.cxy);
    return 0;
  }
  case WM_LBUTTONUP: {
    if (s->tracking >= 0) {
      int i = s->tracking;
      // Cleared before ReleaseCapture and the notifications, which can run other code, so that
      // none of it finds the drag still on.
      s->tracking = -1;
      ReleaseCapture();
      if (i >= n) return 0;
      HDITEM hi{};
      hi.mask = HDI_WIDTH;
      hi.cxy = std::max(0, s->startw + GET_X_LPARAM(lp) - s->startx);
      notify(h, HDN_ENDTRACK, i, &hi);
      // Always settled with a change, even after live dragging: the parent lays out on HDN_ITEMCHANGED.
      if ((s = hs(h)) && i < (int)s->items.size()) setwidth(h, i, hi.cxy);
    } else if (s->pressed >= 0) {
      int i = s->pressed;
      s->pressed = -1;
      ReleaseCapture();
      InvalidateRect(h, nullptr, TRUE);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      UINT f = 0;
      // A click counts when the button comes up on the body of the item it went down on;
      // elsewhere, or on a divider, the press is dropped.
      if (hittest(h, s, p, &f) == i && f == HHT_ONHEADER) notify(h, HDN_ITEMCLICK, i, nullptr);
    }
    return 0;
  }
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

// The extra bytes hold the state pointer at offset 0; without CS_DBLCLKS no WM_LBUTTONDBLCLK would
// arrive for the dividers.
void registerheader() { registersystem(WC_HEADER, headerproc, sizeof(void *), CS_DBLCLKS); }

}  // namespace wa
