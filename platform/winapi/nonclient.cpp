// Non-client areas: the frame, caption, caption boxes and menu bar of a
// window, where they lie, how they are drawn and what a point on them hits.
#include "gdi.h"

#include <algorithm>
#include <cstring>

namespace wa {

namespace {
// Drawing and hit testing both build their rectangles from this size, for the caption's boxes and
// for a maximised MDI child's boxes on the menu bar.
constexpr int BOXW = 16, BOXH = 14;   // a caption box
constexpr int BARPAD = 8;             // blank on each side of a bar item's text

// A minimised window is its caption alone.
bool hasbar(const WndRec *w) { return !(w->style & (WS_CHILD | WS_MINIMIZE)) && w->menu && menu(w->menu); }
// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the whole mask is compared: a
// window with WS_BORDER alone has no caption.
bool hascaption(const WndRec *w) { return (w->style & WS_CAPTION) == WS_CAPTION; }
int edgeof(const WndRec *w) { return (w->exstyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0; }

// Width of a menu text as drawn: '&' marks are not drawn, "&&" is one '&'.
int textwidth(const FontRec &f, const std::string &s) {
  // "&File" adds up F, i, l and e, and "A&&B" adds up A, & and B. A single '&' at the very end is
  // counted, having nothing to mark. Counting stops at a tab or backspace, and the cast keeps
  // bytes above 127 from indexing the table negatively.
  int w = 0;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\t' || s[i] == '\b') break;
    if (s[i] == '&' && i + 1 < s.size()) i++;
    w += f.adv[(unsigned char)s[i]];
  }
  return w;
}
FontRec *menufontrec() {
  GdiObj *o = gdiobj(GetStockObject(DEFAULT_GUI_FONT), OBJ_FONT);
  return o ? o->font.get() : nullptr;
}

// The maximised MDI child whose icon and boxes the frame's menu bar shows.
HWND maxmdichild(const WndRec *frame) {
  // Searches the frame's direct children for an MDI client and yields that client's active child,
  // but only while it is maximised. A child window gets null, as hasbar gives it no bar to show
  // the boxes on.
  if (!frame || (frame->style & WS_CHILD)) return nullptr;
  for (HWND k : frame->kids) {
    WndRec *c = wndl(k);
    if (!c || !c->mdi) continue;
    WndRec *a = wndl(c->mdi->active);
    if (a && (a->style & WS_MAXIMIZE)) return a->h;
  }
  return nullptr;
}

// Bar items laid out in rows of SM_CYMENU on a bar of the given width;
// rectangles relative to the bar's top-left corner.
struct BarLayout {
  // One rectangle per menu item, in menu order, so an index here is also an index into the menu's
  // items. It stays empty when the menu or the font can't be found.
  std::vector<RECT> items;
  int rows = 1;
  int lead = 0, trail = 0;   // room for a maximised MDI child's icon and boxes
};
// Fills each row from left to right and starts another when an item would not fit. With width 100
// and three items 40 wide, the third would end at 120, so it goes to row 1 at x 0 and rows becomes
// 2.
void layoutbar(const WndRec *w, int width, BarLayout &out) {
  out.items.clear();
  out.rows = 1;
  MenuRec *r = menu(w->menu);
  FontRec *f = menufontrec();
  if (!r || !f) return;
  int cy = GetSystemMetrics(SM_CYMENU);
  if (maxmdichild(w)) {
    out.lead = GetSystemMetrics(SM_CXSMICON) + 4;
    // The boxes take 52 pixels from the right end: a gap of 2, close, a gap of 2, then restore and
    // minimise side by side. With a 16-pixel box this comes to 54, leaving 2 pixels clear before
    // the items.
    out.trail = 3 * BOXW + 6;
  }
  int x = out.lead, row = 0, rj = -1;
  for (size_t i = 0; i < r->items.size(); i++) {
    const MenuItem &it = r->items[i];
    if ((it.type & MF_RIGHTJUSTIFY) && rj < 0) rj = (int)i;
    // A separator has no width but still gets a rectangle, which keeps the indexes in step with
    // the menu. A text 30 pixels wide makes an item of 46.
    int iw = (it.type & MF_SEPARATOR) ? 0 : (it.type & MF_BITMAP) ? 16 + BARPAD : textwidth(*f, it.text) + 2 * BARPAD;
    // An item wraps only if its row already holds something, so one wider than the bar stays where
    // it is instead of leaving an empty row. The room at the left is kept on the first row only,
    // that at the right on each row.
    if (x > (row ? 0 : out.lead) && x + iw > width - out.trail) {
      row++;
      x = 0;
    }
    out.items.push_back(RECT{x, row * cy, x + iw, row * cy + cy});
    x += iw;
  }
  out.rows = row + 1;
  // Right-justified items (and those after them) end at the bar's right end.
  if (rj >= 0) {
    int last = (int)out.items.size() - 1;
    // If the last item ends at 150 on a bar 200 wide with no boxes, the items move right by 50.
    // Only those on the last row, from the first right-justified one on, are moved; a row already
    // full stays as it is.
    int shift = width - out.trail - out.items[last].right;
    for (int i = last; i >= rj && out.items[i].top == out.items[last].top && shift > 0; i--) {
      out.items[i].left += shift;
      out.items[i].right += shift;
    }
  }
}

// The left inset holds neither caption nor menu bar, so taking the client edge off it leaves the
// bare frame.
int framewidth(const WndRec *w) {
  RECT in;
  nonclient(w->style, w->exstyle, false, in);
  return in.left - edgeof(w);
}
}  // namespace

// How far the client area lies inside the window on each side. ncparts builds on this, so a menu
// bar that wraps pushes the client area down.
RECT windowinsets(const WndRec *w) {
  RECT in;
  bool bar = hasbar(w);
  nonclient(w->style, w->exstyle, bar, in);
  if (bar) {
    // This must equal the width of the menubar rectangle in ncparts, or the rows counted here
    // would differ from those drawn and hit.
    int width = (w->rect.right - w->rect.left) - 2 * framewidth(w);
    BarLayout l;
    layoutbar(w, width, l);
    // One row is already in the inset, so a bar of three rows adds two more.
    in.top += (l.rows - 1) * GetSystemMetrics(SM_CYMENU);
  }
  return in;
}

// Rectangles are in window pixels, from the window's own top-left corner. Painting and hit testing
// both take them from here, so what is drawn is what is hit. Parts the window lacks are not set;
// callers check that right exceeds left before using one.
NcParts ncparts(const WndRec *w) {
  NcParts p;
  int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
  RECT in = windowinsets(w);
  p.frame = framewidth(w);
  p.thick = (w->style & WS_THICKFRAME) != 0;
  int f = p.frame, top = f;
  if (hascaption(w)) {
    int cy = GetSystemMetrics(SM_CYCAPTION);
    p.caption = RECT{f, f, W - f, f + cy};
    top += cy;
    if (w->style & WS_SYSMENU) {
      // Centred above the caption's last pixel row, which ncpaint draws as a dividing line. With a
      // caption 19 high, the box starts (19 - 1 - 14) / 2 = 2 pixels below the frame.
      int bt = f + (cy - 1 - BOXH) / 2;
      p.close = RECT{W - f - 2 - BOXW, bt, W - f - 2, bt + BOXH};
      // Either style reserves the place of both boxes. Drawing and hit testing then check each
      // style for itself.
      if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        p.max = RECT{p.close.left - 2 - BOXW, bt, p.close.left - 2, bt + BOXH};
        p.min = RECT{p.max.left - BOXW, bt, p.max.left, bt + BOXH};
      }
      if (!(w->exstyle & WS_EX_DLGMODALFRAME)) {
        int s = GetSystemMetrics(SM_CXSMICON), it = f + (cy - 1 - s) / 2;
        p.icon = RECT{f + 2, it, f + 2 + s, it + s};
      }
    }
  }
  // The bottom comes from the client area's top, less the sunken edge, so it covers all the rows
  // that windowinsets counted.
  if (hasbar(w)) p.menubar = RECT{f, top, W - f, in.top - edgeof(w)};
  // In a window smaller than its own frame the client area shrinks to nothing rather than turning
  // inside out.
  p.client = RECT{in.left, in.top, std::max<LONG>(in.left, W - in.right), std::max<LONG>(in.top, H - in.bottom)};
  int sb = GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_VSCROLL) p.vscroll = RECT{p.client.right, p.client.top, p.client.right + sb, p.client.bottom};
  if (w->style & WS_HSCROLL) p.hscroll = RECT{p.client.left, p.client.bottom, p.client.right, p.client.bottom + sb};
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
    p.sizebox = RECT{p.client.right, p.client.bottom, p.client.right + sb, p.client.bottom + sb};
  return p;
}

// Gives the item's rectangle in window pixels. A bad index leaves rc untouched, while a separator
// fills it but returns false because it has no width.
bool menubaritem(const WndRec *w, int index, RECT *rc) {
  if (!hasbar(w)) return false;
  NcParts p = ncparts(w);
  BarLayout l;
  layoutbar(w, p.menubar.right - p.menubar.left, l);
  if (index < 0 || index >= (int)l.items.size()) return false;
  *rc = l.items[index];
  OffsetRect(rc, p.menubar.left, p.menubar.top);
  return rc->right > rc->left;
}

void ncinvalidate(HWND h, bool captiononly) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return;
    RECT in = windowinsets(w);
    if (!in.left && !in.top && !in.right && !in.bottom) return;   // nothing outside the client area
    // The caption alone is repainted only if each request since the last paint asked for no more.
    // A title change after a full request keeps the full repaint, and a full request after a title
    // change widens it.
    w->nccaption = captiononly && hascaption(w) && (!w->ncinvalid || w->nccaption);
    w->ncinvalid = true;
    paintpending = true;
  }
  wake();
}

// ------------------------------------------------------------- drawing
namespace {
void fill(HDC dc, RECT r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }
// The old pen goes back before the new one is deleted, since a pen still selected into a device
// context must not be deleted. LineTo leaves out the end point, hence the + 1 at many ends below.
void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

enum { BOX_CLOSE, BOX_MAX, BOX_RESTORE, BOX_MIN };
void drawbox(HDC dc, RECT r, int kind, bool pressed) {
  // Lets ncpaint pass the close box without first asking whether the window has one.
  if (r.right <= r.left) return;
  fill(dc, r, COLOR_3DFACE);
  RECT e = r;
  DrawEdge(dc, &e, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  COLORREF k = GetSysColor(COLOR_BTNTEXT);
  int d = pressed ? 1 : 0;
  // The mark's first and last pixels. In an unpressed box at 0, 0 they run from 4 to 11 across and
  // 3 to 10 down; pressing moves the mark one pixel right and down.
  int l = r.left + 4 + d, t = r.top + 3 + d, rr = r.right - 5 + d, b = r.bottom - 4 + d;
  switch (kind) {
  case BOX_CLOSE:
    // Each diagonal is drawn twice, one pixel apart, to make it two pixels thick.
    for (int i = 0; i < 2; i++) {
      line(dc, l + i, t, rr + i, b + 1, k);
      line(dc, rr - 1 + i, t, l - 1 + i, b + 1, k);
    }
    break;
  case BOX_MAX: {
    RECT f{l, t, rr + 1, b + 1};
    FrameRect(dc, &f, GetSysColorBrush(COLOR_BTNTEXT));
    line(dc, l, t + 1, rr + 1, t + 1, k);
    break;
  }
  case BOX_RESTORE: {
    // The back window is drawn first; filling the front one then wipes out the part it covers.
    RECT back{l + 2, t, rr + 1, b - 1}, front{l, t + 3, rr - 1, b + 1};
    FrameRect(dc, &back, GetSysColorBrush(COLOR_BTNTEXT));
    fill(dc, RECT{front.left, front.top, front.right, front.bottom}, COLOR_3DFACE);
    FrameRect(dc, &front, GetSysColorBrush(COLOR_BTNTEXT));
    line(dc, front.left, front.top + 1, front.right, front.top + 1, k);
    break;
  }
  case BOX_MIN:
    line(dc, l + 1, b, rr - 1, b, k);
    line(dc, l + 1, b - 1, rr - 1, b - 1, k);
    break;
  }
}

HICON smallicon(const WndRec *w) {
  if (!w->cls) return nullptr;
  return w->cls->iconsm ? w->cls->iconsm : w->cls->icon;
}

void drawmenubar(const WndRec *w, HDC dc, const NcParts &p) {
  fill(dc, p.menubar, COLOR_MENU);
  int width = p.menubar.right - p.menubar.left;
  BarLayout l;
  layoutbar(w, width, l);
  MenuRec *r = menu(w->menu);
  if (!r) return;
  std::vector<MenuItem> items = r->items;
  HGDIOBJ oldf = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  // The layout can be empty when the font is missing, so both lengths bound the loop.
  for (size_t i = 0; i < items.size() && i < l.items.size(); i++) {
    const MenuItem &it = items[i];
    RECT rc = l.items[i];
    OffsetRect(&rc, p.menubar.left, p.menubar.top);
    if (rc.right <= rc.left || (it.type & MF_SEPARATOR)) continue;
    bool hot = (it.state & MF_HILITE) != 0;
    if (hot) fill(dc, rc, COLOR_HIGHLIGHT);
    bool grey = (it.state & MF_GRAYED) != 0;
    SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    DrawText(dc, it.text.c_str(), -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  SelectObject(dc, oldf);
  // A maximised MDI child's icon and boxes at the ends of the bar.
  if (HWND c = maxmdichild(w)) {
    WndRec *cw = wndl(c);
    int s = GetSystemMetrics(SM_CXSMICON);
    int t = p.menubar.top + (GetSystemMetrics(SM_CYMENU) - s) / 2;
    if (HICON ic = smallicon(cw)) DrawIconEx(dc, p.menubar.left + 2, t, ic, s, s, 0, nullptr, DI_NORMAL);
    int bt = p.menubar.top + (GetSystemMetrics(SM_CYMENU) - BOXH) / 2;
    // The same arithmetic as in mdibarbox, which finds clicks on these boxes; change both
    // together.
    RECT close{p.menubar.right - 2 - BOXW, bt, p.menubar.right - 2, bt + BOXH};
    RECT rest{close.left - 2 - BOXW, bt, close.left - 2, bt + BOXH};
    RECT min{rest.left - BOXW, bt, rest.left, bt + BOXH};
    drawbox(dc, close, BOX_CLOSE, false);
    drawbox(dc, rest, BOX_RESTORE, false);
    drawbox(dc, min, BOX_MIN, false);
  }
}
}  // namespace

// Where a maximised MDI child's boxes lie on its frame's bar (window pixels
// of the frame).
static bool mdibarbox(const WndRec *frame, int which, RECT *rc) {
  // Any value other than close, restore or minimise yields the icon, whose area is as wide as the
  // room layoutbar leaves at the left.
  if (!maxmdichild(frame)) return false;
  NcParts p = ncparts(frame);
  int cy = GetSystemMetrics(SM_CYMENU), bt = p.menubar.top + (cy - BOXH) / 2;
  RECT close{p.menubar.right - 2 - BOXW, bt, p.menubar.right - 2, bt + BOXH};
  RECT rest{close.left - 2 - BOXW, bt, close.left - 2, bt + BOXH};
  RECT min{rest.left - BOXW, bt, rest.left, bt + BOXH};
  int s = GetSystemMetrics(SM_CXSMICON);
  RECT icon{p.menubar.left, p.menubar.top, p.menubar.left + s + 4, p.menubar.top + cy};
  *rc = which == MDIBOX_CLOSE ? close : which == MDIBOX_RESTORE ? rest : which == MDIBOX_MIN ? min : icon;
  return true;
}

// Returns which box lies under a screen point, or -1 for none; child is written only on a hit.
int mdibarboxat(HWND frame, POINT screen, HWND *child) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(frame);
  HWND c = w ? maxmdichild(w) : nullptr;
  if (!c) return -1;
  POINT o = windoworigin_l(w);
  POINT p{screen.x - o.x, screen.y - o.y};
  for (int which : {MDIBOX_CLOSE, MDIBOX_RESTORE, MDIBOX_MIN, MDIBOX_ICON}) {
    RECT r;
    if (mdibarbox(w, which, &r) && PtInRect(&r, p)) {
      if (child) *child = c;
      return which;
    }
  }
  return -1;
}

void ncpaint(HWND h, bool invalidated) {
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  bool scrollbars = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) {
      ReleaseDC(h, dc);
      return;
    }
    // Cleared under the lock before drawing, so a request made after this paint marks the window
    // afresh.
    w->ncinvalid = false;
    // A new title alone (a debugger sets one at every step) repaints the
    // caption band only, not the whole frame and menu bar.
    bool captiononly = invalidated && w->nccaption;
    w->nccaption = false;
    NcParts p = ncparts(w);
    int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
    RECT all{0, 0, W, H};
    // Everything outside the client area is repainted; the client area is
    // the program's.
    int saved = SaveDC(dc);
    ExcludeClipRect(dc, p.client.left, p.client.top, p.client.right, p.client.bottom);
    int f = p.frame;
    if (captiononly) IntersectClipRect(dc, p.caption.left, p.caption.top, p.caption.right, p.caption.bottom);
    if (f > 0 && !captiononly) {
      // A window with a caption has WS_DLGFRAME too and so gets the raised frame; a plain border
      // gets a single line.
      if ((w->style & WS_THICKFRAME) || (w->style & WS_DLGFRAME) || (w->exstyle & WS_EX_DLGMODALFRAME)) {
        fill(dc, all, p.thick ? (w->ncactive ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_3DFACE);
        RECT e = all;
        DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
      } else {
        FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
      }
    }
    // What is left inside the frame. Its top moves below the caption and then the menu bar, so
    // that the sunken edge is drawn around the client area and scroll bars alone.
    RECT inner{f, f, W - f, H - f};
    if (hascaption(w)) {
      bool active = w->ncactive;
      RECT band = p.caption;
      band.bottom--;
      fill(dc, band, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
      fill(dc, RECT{band.left, band.bottom, band.right, band.bottom + 1}, COLOR_3DFACE);
      if (p.icon.right > p.icon.left)
        if (HICON ic = smallicon(w))
          DrawIconEx(dc, p.icon.left, p.icon.top, ic, p.icon.right - p.icon.left, p.icon.bottom - p.icon.top, 0,
                     nullptr, DI_NORMAL);
      // The title runs from 2 pixels after the icon, or the band's left end, to 2 pixels before
      // the leftmost box there is.
      RECT text{(p.icon.right > p.icon.left ? p.icon.right : band.left) + 2, band.top,
                (p.min.right > p.min.left ? p.min.left : p.close.right > p.close.left ? p.close.left : band.right) - 2,
                band.bottom};
      HGDIOBJ oldf = SelectObject(dc, captionfont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      if (text.right > text.left)
        DrawText(dc, w->title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      SelectObject(dc, oldf);
      bool maxed = (w->style & WS_MAXIMIZE) != 0, mined = (w->style & WS_MINIMIZE) != 0;
      drawbox(dc, p.close, BOX_CLOSE, false);
      if (p.max.right > p.max.left) {
        // A box the style leaves out is drawn greyed in the platform; here it is left blank.
        if (w->style & WS_MAXIMIZEBOX) drawbox(dc, p.max, maxed ? BOX_RESTORE : BOX_MAX, false);
        if (w->style & WS_MINIMIZEBOX) drawbox(dc, p.min, mined ? BOX_RESTORE : BOX_MIN, false);
      }
      inner.top = p.caption.bottom;
    }
    if (!captiononly) {
      if (p.menubar.bottom > p.menubar.top) {
        drawmenubar(w, dc, p);
        inner.top = p.menubar.bottom;
      }
      if (w->exstyle & WS_EX_CLIENTEDGE) {
        RECT e = inner;
        DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
      }
      if (p.sizebox.right > p.sizebox.left) fill(dc, p.sizebox, COLOR_3DFACE);
    }
    // Drops the clipping set above before the scroll bars are drawn, which happens once the lock
    // is released.
    RestoreDC(dc, saved);
    scrollbars = !captiononly && (w->style & (WS_VSCROLL | WS_HSCROLL)) != 0;
  }
  if (scrollbars) ncdrawscrollbars(h, dc);
  ReleaseDC(h, dc);
}

// ---------------------------------------------------------- hit testing
static bool in(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Tests from the outside in, apart from the client area, which is settled early: first the frame,
// then the caption with its boxes, then the menu bar and scroll bars.
LRESULT nchittest(HWND h, POINT screen) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return HTNOWHERE;
  POINT o = windoworigin_l(w);
  POINT p{screen.x - o.x, screen.y - o.y};
  int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
  if (!in(RECT{0, 0, W, H}, p)) return HTNOWHERE;
  NcParts n = ncparts(w);
  if (in(n.client, p)) return HTCLIENT;
  int f = n.frame;
  if (!in(RECT{f, f, W - f, H - f}, p)) {
    // A frame that can't be dragged to a new size, or a maximised or minimised window, reports a
    // plain border.
    if (!n.thick || (w->style & (WS_MAXIMIZE | WS_MINIMIZE))) return HTBORDER;
    // Corners reach along the edges as far as a caption box is wide.
    int c = GetSystemMetrics(SM_CXSIZE) + f;
    // With a frame of 4, an SM_CXSIZE of 18 and a width of 300, c is 22: a point at 10, 2 or at 2,
    // 10 is the top-left corner, and 290, 2 is the top-right one.
    bool left = p.x < c, right = p.x >= W - c, top = p.y < c, bottom = p.y >= H - c;
    if (p.y < f) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (p.y >= H - f) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < f) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  if (in(n.caption, p)) {
    if (in(n.icon, p)) return HTSYSMENU;
    if (in(n.close, p)) return HTCLOSE;
    // A place reserved for a box the style lacks falls through to HTCAPTION.
    if ((w->style & WS_MAXIMIZEBOX) && in(n.max, p)) return HTMAXBUTTON;
    if ((w->style & WS_MINIMIZEBOX) && in(n.min, p)) return HTMINBUTTON;
    return HTCAPTION;
  }
  if (in(n.menubar, p)) return HTMENU;
  if (in(n.vscroll, p)) return HTVSCROLL;
  if (in(n.hscroll, p)) return HTHSCROLL;
  if (in(n.sizebox, p)) return n.thick ? HTBOTTOMRIGHT : HTGROWBOX;
  // What remains, such as the sunken edge around the client area, counts as border.
  return HTBORDER;
}

}  // namespace wa
