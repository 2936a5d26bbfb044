// The list view: items with a picture and a label, shown as large icons on
// a grid, as small icons in rows, or as a list in columns (the report view
// shows as a list). Places follow from an item's index, so inserting and
// painting cost only what is in view.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wa {

namespace {

// An item has no number of its own: its index in the record's vector is its identity, its place on
// screen and what the parent is told.
struct LvItem {
  std::string text;
  int image = 0;
  LPARAM data = 0;            // the program's, handed back untouched
  // Holds the LVIS_ bits, and in bits 12 to 15 the number of the state picture.
  UINT state = 0;
  // A width of -1 means not measured. An empty label measures 0 and so is not measured again.
  int textw = -1;             // label width in pixels, measured when first needed
  // Sub-item 1 is subs[0], since sub-item 0 is the label itself.
  std::vector<std::string> subs;   // sub-item texts, kept for the report view that is not drawn
};
struct LvColumn {
  std::string text;
  int fmt = LVCFMT_LEFT, cx = 100;
};
struct LvRec {
  std::vector<LvItem> items;
  std::vector<LvColumn> columns;
  HIMAGELIST normal = nullptr, small = nullptr, stateil = nullptr;
  // These may hold CLR_DEFAULT, which is turned into a system colour when painting or answering,
  // so a change of system colours is picked up.
  COLORREF bk, text, textbk;
  // Both are indices, or -1 for none, so inserting and deleting must shift them. The anchor is the
  // end of a Shift selection that stays put.
  int focus = -1, anchor = -1;
  // One axis is in use at a time, down for icons and across for a list; updatescroll sets the
  // other back to 0.
  POINT org{0, 0};            // the scroll position in pixels
  HFONT font = nullptr;
  int fonth = 0;
  // Measuring can raise this but not lower it. It goes back to 0 when the font changes or all
  // items are deleted.
  int widest = 0;             // the widest label measured
  bool unmeasured = false;    // some label waits to be measured
  // The -1 values match no real state of the bars, so the first updatescroll sets them.
  int scrolled[4] = {-1, -1, -1, -1};   // the bars as last set: vertical, total, page, position
};
// Guarded by mx. Code that lets the lock go to notify the parent looks its record up again
// afterwards, because the parent may have changed the list or destroyed the window.
std::unordered_map<HWND, LvRec> listviews;

LvRec *lvrec(HWND h) { return controlrec(listviews, h); }
// Item i of h's list, or null; lock held.
LvItem *itemat(HWND h, int i) {
  // The pointer is good until the vector changes, so callers copy what they need before they
  // unlock.
  LvRec *r = lvrec(h);
  return r && i >= 0 && i < (int)r->items.size() ? &r->items[i] : nullptr;
}

enum View { ICON, SMALL, LIST };
View viewof(HWND h) {
  // The type is a field of two bits, not a set of flags, so it is compared whole: LVS_LIST
  // contains the bit of LVS_SMALLICON, and LVS_ICON is 0.
  DWORD t = (DWORD)GetWindowLongPtr(h, GWL_STYLE) & LVS_TYPEMASK;
  return t == LVS_ICON ? ICON : t == LVS_SMALLICON ? SMALL : LIST;
}

SIZE iconsize(HIMAGELIST il, int dflt) {
  // Without an image list the default size stands, so the layout works for a list that has no
  // pictures.
  int cx = dflt, cy = dflt;
  if (il) ImageList_GetIconSize(il, &cx, &cy);
  return SIZE{cx, cy};
}

// Where the items lie: cells of one size, row by row (icons) or column by
// column (list). All in content pixels, before the scroll position.
struct Geometry {
  View view;
  SIZE cell;
  SIZE icon;       // the picture drawn for each item
  int statew;      // a state picture's width before it (0 without)
  int perline;     // items per row (icons) or per column (list)
  int lineh;       // a label line's height
  RECT client;
};

// The cells of the two kinds of view, as LVM_GETITEMSPACING tells them.
SIZE iconcell(const LvRec &r) {
  // With 32 pixel pictures, no state pictures and a font 13 high, the cell is 72 wide and 32 + 26
  // + 10 = 68 high. The height has room for two label lines; of the 10, partsof puts 4 above the
  // picture and iconlabel 2 below it.
  SIZE ic = iconsize(r.normal, 32), st = r.stateil ? iconsize(r.stateil, 16) : SIZE{0, 0};
  return SIZE{std::max<LONG>(ic.cx + st.cx, 32) + 40, ic.cy + 2 * r.fonth + 10};
}
SIZE smallcell(const LvRec &r) {
  // With 16 pixel pictures, a widest label of 60 and a font 13 high, the cell is 86 by 18. The 10
  // covers the gaps partsof leaves: 2 before the picture, 2 after it, 4 around the text, and 2 to
  // the next column.
  SIZE ic = iconsize(r.small, 16), st = r.stateil ? iconsize(r.stateil, 16) : SIZE{0, 0};
  return SIZE{st.cx + ic.cx + r.widest + 10, std::max<LONG>(std::max(ic.cy, st.cy), r.fonth) + 2};
}

// Worked out afresh on each call from the style, the client area and the record. Small cells
// depend on the widest label, so call measure first where the final places matter.
Geometry geometry(HWND h, const LvRec &r) {
  Geometry g;
  g.view = viewof(h);
  GetClientRect(h, &g.client);
  g.lineh = r.fonth;
  g.statew = r.stateil ? iconsize(r.stateil, 16).cx : 0;
  g.icon = g.view == ICON ? iconsize(r.normal, 32) : iconsize(r.small, 16);
  g.cell = g.view == ICON ? iconcell(r) : smallcell(r);
  // At least one item goes on a line even when the window is smaller than a cell; cellof and
  // others divide by this.
  g.perline = std::max<LONG>(1, g.view == LIST ? g.client.bottom / g.cell.cy : g.client.right / g.cell.cx);
  return g;
}

// The cell of item i in client pixels.
RECT cellof(const Geometry &g, const LvRec &r, int i) {
  // With 3 items to a line, item 7 gives a = 2 and b = 1: in a list the third column, second row;
  // with icons the third row, second column.
  int a = i / g.perline, b = i % g.perline;
  int x = g.view == LIST ? a * g.cell.cx : b * g.cell.cx;
  int y = g.view == LIST ? b * g.cell.cy : a * g.cell.cy;
  x -= r.org.x;
  y -= r.org.y;
  return RECT{x, y, x + g.cell.cx, y + g.cell.cy};
}

struct Parts {
  RECT state, icon, label, bounds;
};

// The label of an icon: centred under the picture, at most two lines.
RECT iconlabel(HDC dc, const Geometry &g, const RECT &cell, const std::string &t) {
  // DT_CALCRECT draws nothing and sets the rectangle to the size of the wrapped text. A single
  // word too long for the width can widen it, hence the limit below.
  RECT lr{0, 0, g.cell.cx - 4, 0};
  DrawText(dc, t.c_str(), (int)t.size(), &lr, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  // The 4 added pixels are the 2 on either side that paint takes off again. The height is at least
  // one line, so an empty label still has a rectangle. Text 50 wide in a cell of 72 gives a label
  // 54 wide, 9 pixels in.
  int w = std::min<LONG>(lr.right, g.cell.cx - 4) + 4, ht = std::min<LONG>(std::max<LONG>(lr.bottom, g.lineh), 2 * g.lineh);
  int x = cell.left + (g.cell.cx - w) / 2, y = cell.top + 4 + g.icon.cy + 2;
  return RECT{x, y, x + w, y + ht};
}

// Needs a valid index, and a DC that holds the list's font, because an icon's label is measured
// here anew. The other views use the stored width. The rectangles are in client pixels.
Parts partsof(HDC dc, const Geometry &g, const LvRec &r, int i) {
  Parts p;
  RECT c = cellof(g, r, i);
  const LvItem &it = r.items[i];
  if (g.view == ICON) {
    // State picture and icon are centred together as one block.
    int x = c.left + (g.cell.cx - g.icon.cx - g.statew) / 2;
    p.state = RECT{x, c.top + 4, x + g.statew, c.top + 4 + g.icon.cy};
    p.icon = RECT{x + g.statew, c.top + 4, x + g.statew + g.icon.cx, c.top + 4 + g.icon.cy};
    p.label = iconlabel(dc, g, c, it.text);
  } else {
    int y = c.top + (g.cell.cy - g.icon.cy) / 2;
    p.state = RECT{c.left + 2, c.top, c.left + 2 + g.statew, c.bottom};
    p.icon = RECT{p.state.right, y, p.state.right + g.icon.cx, y + g.icon.cy};
    // A label still unmeasured counts as having no width.
    int tw = std::max(it.textw, 0);
    // Ending a pixel short of the cell keeps the highlights of neighbouring rows apart.
    p.label = RECT{p.icon.right + 2, c.top, p.icon.right + 2 + tw + 4, c.bottom - 1};
  }
  UnionRect(&p.bounds, &p.icon, &p.label);
  // Without state pictures that rectangle has no width and is left out.
  if (g.statew) UnionRect(&p.bounds, &p.bounds, &p.state);
  return p;
}

// A DC with the list's font for measuring; released by the caller.
HDC fontdc(HWND h, const LvRec &r, HGDIOBJ *old) {
  // The caller must select the font handed back in old into the DC before releasing it.
  HDC dc = GetDC(h);
  *old = SelectObject(dc, controlfont(r.font));
  return dc;
}

// Measures the labels not yet measured; lock held.
void measure(HWND h, LvRec &r) {
  // Inserting just raises this flag, so many inserts in a row need not walk the items for nothing
  // once the labels are measured.
  if (!r.unmeasured) return;
  r.unmeasured = false;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  for (LvItem &it : r.items) {
    if (it.textw >= 0) continue;
    // The DC is fetched for the first label that needs it and then shared by the rest.
    if (!dc) dc = fontdc(h, r, &old);
    SIZE s{0, 0};
    GetTextExtentPoint32(dc, it.text.c_str(), (int)it.text.size(), &s);
    it.textw = s.cx;
    r.widest = std::max(r.widest, (int)s.cx);
  }
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
}

bool getparts(HWND h, LvRec &r, int i, Parts *p) {
  if (i < 0 || i >= (int)r.items.size()) return false;
  // Must come before geometry, which takes the cell's width from the widest label.
  measure(h, r);
  Geometry g = geometry(h, r);
  HGDIOBJ old;
  HDC dc = fontdc(h, r, &old);
  *p = partsof(dc, g, r, i);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return true;
}

// The scroll bar along which the content grows, set to the content's size.
void updatescroll(HWND h) {
  // These carry the result out of the locked block to the calls on the bars below.
  int total = 0, page = 0, pos = 0;
  bool vert;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r) return;
    measure(h, *r);
    Geometry ge = geometry(h, *r);
    // Rounds up, so a line that is partly filled counts: 7 items at 3 to a line make 3 lines.
    int lines = ((int)r->items.size() + ge.perline - 1) / ge.perline;
    vert = ge.view != LIST;
    total = lines * (vert ? ge.cell.cy : ge.cell.cx);
    page = vert ? ge.client.bottom : ge.client.right;
    // A scroll position beyond the content comes back.
    LONG &o = vert ? r->org.y : r->org.x;
    // With content of 500 and a page of 200 the position ends at 300 at most; content smaller than
    // the page gives 0. Other code may therefore store a position that is too large and leave it
    // to this step.
    o = std::clamp<LONG>(o, 0, std::max(0, total - page));
    pos = o;
    (vert ? r->org.x : r->org.y) = 0;
    // Most inserts change nothing the bars show.
    int now[4] = {vert, total, page, pos};
    // The scroll position has been corrected by now, so leaving early skips just the calls on the
    // bars.
    if (std::equal(now, now + 4, r->scrolled)) return;
    std::copy(now, now + 4, r->scrolled);
  }
  // The bars are set after the lock is let go. The record already holds the new values, so an
  // updatescroll that starts from within these calls finds them and returns.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  si.nMin = 0;
  // The top of a scroll range is inclusive, so content of 500 pixels runs from 0 to 499.
  si.nMax = std::max(0, total - 1);
  si.nPage = (UINT)std::max(0, page);
  si.nPos = pos;
  SetScrollInfo(h, vert ? SB_VERT : SB_HORZ, &si, TRUE);
  // An empty range takes the bar of the other direction away, which matters after a change of
  // view.
  SCROLLINFO none{};
  none.cbSize = sizeof none;
  none.fMask = SIF_ALL;
  SetScrollInfo(h, vert ? SB_HORZ : SB_VERT, &none, TRUE);
}

// The place is worked out under the lock, the repaint asked for after it. An index that is no item
// does nothing.
void invalidateitem(HWND h, int i) {
  Parts p;
  bool ok;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    ok = r && getparts(h, *r, i, &p);
  }
  if (!ok) return;
  // One pixel more on each side covers what is drawn at the very edge.
  InflateRect(&p.bounds, 1, 1);
  InvalidateRect(h, &p.bounds, TRUE);
}

// The answer is the parent's. It counts for LVN_ITEMCHANGING, where nonzero refuses the change,
// and for LVN_DELETEALLITEMS. Call it without the lock, since the parent may send messages back to
// the list.
LRESULT notifyitem(HWND h, UINT code, int i, UINT newstate, UINT oldstate, UINT changed, LPARAM data) {
  NMLISTVIEW n{};
  n.iItem = i;
  n.uNewState = newstate;
  n.uOldState = oldstate;
  n.uChanged = changed;
  n.lParam = data;
  // No mouse position belongs to these notes.
  n.ptAction = POINT{-1, -1};
  return notifycontrol(h, nullptr, (int)code, &n.hdr);
}

bool singlesel(HWND h) { return (GetWindowLongPtr(h, GWL_STYLE) & LVS_SINGLESEL) != 0; }

// Returns a copy of the indices in rising order, so a caller can go through them while setstate
// changes items and calls the parent.
std::vector<int> selected(HWND h) {
  std::vector<int> out;
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  if (!r) return out;
  for (int i = 0; i < (int)r->items.size(); i++)
    if (r->items[i].state & LVIS_SELECTED) out.push_back(i);
  return out;
}

// Changes item i's state bits under mask, asking the parent first; false when
// it refused or i is no item. The focus stays on one item.
bool setstate(HWND h, int i, UINT state, UINT mask) {
  UINT oldst, newst;
  LPARAM data;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    const LvItem *x = itemat(h, i);
    if (!x) return false;
    oldst = x->state;
    // Bits outside the mask stay as they are. From focused (1), a state of selected (2) under a
    // mask of both (3) gives 2; under a mask of 2 alone it gives 3.
    newst = (oldst & ~mask) | (state & mask);
    // Copied now, because the item pointer must not be used once the lock is released.
    data = x->data;
  }
  // Nothing to change counts as success, and the parent hears nothing.
  if (newst == oldst) return true;
  // One selected item at most: the others are let go first.
  if ((newst & ~oldst & LVIS_SELECTED) && singlesel(h))
    for (int k : selected(h))
      if (k != i && !setstate(h, k, 0, LVIS_SELECTED)) return false;
  // The parent is asked with the lock released, and nothing has been stored yet, so a refusal
  // leaves the item as it was.
  if (notifyitem(h, LVN_ITEMCHANGING, i, newst, oldst, LVIF_STATE, data)) return false;
  int unfocus = -1;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    // The parent may have deleted items or the window while it was asked, so the index is checked
    // again.
    if (!r || i >= (int)r->items.size()) return false;
    r->items[i].state = newst;
    if ((newst & LVIS_FOCUSED) && !(oldst & LVIS_FOCUSED)) {
      // The old holder is only noted here, because taking the focus from it calls the parent and
      // has to wait for the unlock.
      if (r->focus != i) unfocus = r->focus;
      r->focus = i;
    } else if (!(newst & LVIS_FOCUSED) && r->focus == i) {
      r->focus = -1;
    }
  }
  // The record already names i as the focus, so this inner call clears the old item's bit without
  // resetting the focus to -1.
  if (unfocus >= 0) setstate(h, unfocus, 0, LVIS_FOCUSED);
  invalidateitem(h, i);
  // Sent last, when the new state is stored and can be read back by the parent.
  notifyitem(h, LVN_ITEMCHANGED, i, newst, oldst, LVIF_STATE, data);
  return true;
}

// Selects exactly the items from a to b (one item when a == b), focuses f.
void selectrange(HWND h, int a, int b, int f) {
  // Shift can select backwards from the anchor, so the ends may arrive in either order.
  if (a > b) std::swap(a, b);
  // Items outside the range are let go first, and those already selected inside it stay as they
  // are, so the parent gets no notes for them.
  for (int k : selected(h))
    if (k < a || k > b) setstate(h, k, 0, LVIS_SELECTED);
  for (int k = a; k <= b; k++) setstate(h, k, LVIS_SELECTED, LVIS_SELECTED);
  setstate(h, f, LVIS_FOCUSED, LVIS_FOCUSED);
}

void ensurevisible(HWND h, int i) {
  bool moved = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r || i < 0 || i >= (int)r->items.size()) return;
    measure(h, *r);
    Geometry ge = geometry(h, *r);
    RECT c = cellof(ge, *r, i);
    POINT before = r->org;
    // The cell is in client pixels, so a negative edge is just the distance to scroll back. On the
    // far side, a cell from 172 to 258 in a window 200 wide scrolls by 58. The smaller of the two
    // distances is taken so that a cell wider than the window shows its start: from 10 to 260 it
    // scrolls by 10, not 60.
    if (ge.view == LIST) {
      if (c.left < 0) r->org.x += c.left;
      else if (c.right > ge.client.right) r->org.x += std::min(c.left, c.right - ge.client.right);
    } else {
      if (c.top < 0) r->org.y += c.top;
      else if (c.bottom > ge.client.bottom) r->org.y += std::min(c.top, c.bottom - ge.client.bottom);
    }
    moved = before.x != r->org.x || before.y != r->org.y;
  }
  // The position was changed directly, so the bars must be brought in line with it.
  if (moved) {
    updatescroll(h);
    InvalidateRect(h, nullptr, TRUE);
  }
}

// Finds the one cell under the point by division and then tests that item's parts, so the cost of
// the test does not grow with the number of items. Returns -1 for empty space, with flags left at
// LVHT_NOWHERE.
int hittest(HWND h, POINT pt, UINT *flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  if (flags) *flags = LVHT_NOWHERE;
  if (!r || r->items.empty()) return -1;
  measure(h, *r);
  Geometry ge = geometry(h, *r);
  POINT c{pt.x + r->org.x, pt.y + r->org.y};
  // Division rounds towards zero, so a point just before the start would otherwise count as cell
  // 0.
  if (c.x < 0 || c.y < 0) return -1;
  int a = ge.view == LIST ? c.x / ge.cell.cx : c.y / ge.cell.cy;
  int b = ge.view == LIST ? c.y / ge.cell.cy : c.x / ge.cell.cx;
  // The strip beyond the last whole cell of a line holds nothing. With 3 to a line, b = 3 would
  // otherwise name the first item of the next line.
  if (b >= ge.perline) return -1;
  int i = a * ge.perline + b;
  if (i >= (int)r->items.size()) return -1;
  HGDIOBJ old;
  HDC dc = fontdc(h, *r, &old);
  Parts p = partsof(dc, ge, *r, i);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  // The parts are in client pixels, so they are tested against pt and not the shifted point.
  UINT f = PtInRect(&p.icon, pt) ? LVHT_ONITEMICON : PtInRect(&p.label, pt) ? LVHT_ONITEMLABEL
           : (ge.statew && PtInRect(&p.state, pt)) ? LVHT_ONITEMSTATEICON : 0;
  // Inside the cell but beside picture and label is empty space too.
  if (!f) return -1;
  if (flags) *flags = f;
  return i;
}

// Plain clicks select one item, Ctrl toggles one, Shift selects from the anchor. The parent is
// notified on the way, so the record is fetched again before the anchor is stored.
void click(HWND h, POINT pt, WPARAM keys, bool right) {
  int i = hittest(h, pt, nullptr);
  // A left click on empty space clears the selection, a right click there leaves it.
  if (i < 0) {
    if (!right)
      for (int k : selected(h)) setstate(h, k, 0, LVIS_SELECTED);
    return;
  }
  bool multi = !singlesel(h);
  int anchor;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r) return;
    // An anchor that is missing or out of range gives way to the clicked item, so Shift then
    // selects just that one.
    anchor = r->anchor >= 0 && r->anchor < (int)r->items.size() ? r->anchor : i;
  }
  if (right) {
    // A right click on a selected item keeps the whole selection, so that a command can apply to
    // all of it; on another item it selects that one alone.
    if (!(SendMessage(h, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED)) selectrange(h, i, i, i);
    else setstate(h, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (multi && (keys & MK_CONTROL)) {
    UINT st = (UINT)SendMessage(h, LVM_GETITEMSTATE, i, LVIS_SELECTED);
    // st holds the selected bit or 0, so the exclusive or flips it. The focus moves to the item
    // either way.
    setstate(h, i, (st ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (multi && (keys & MK_SHIFT)) {
    selectrange(h, anchor, i, i);
    return;   // the anchor stays
  } else {
    selectrange(h, i, i, i);
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  if (LvRec *r = lvrec(h)) r->anchor = i;
}

// Arrows, Home, End and letters move the focus and the selection.
void keymove(HWND h, int to, bool shift, bool ctrl) {
  int n, anchor;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r || r->items.empty()) return;
    n = (int)r->items.size();
    // Without an anchor, a Shift selection by key runs from the first item.
    anchor = r->anchor >= 0 && r->anchor < n ? r->anchor : 0;
  }
  to = std::clamp(to, 0, n - 1);
  bool multi = !singlesel(h);
  // Ctrl moves the focus alone; selection and anchor stay. In a list with single selection both
  // Ctrl and Shift act like a plain key.
  if (multi && ctrl) setstate(h, to, LVIS_FOCUSED, LVIS_FOCUSED);
  else if (multi && shift) selectrange(h, anchor, to, to);
  else {
    selectrange(h, to, to, to);
    std::lock_guard<wa::LayerMutex> g(mx);
    if (LvRec *r = lvrec(h)) r->anchor = to;
  }
  ensurevisible(h, to);
}

void keydown(HWND h, WPARAM vk, LPARAM lp) {
  NMLVKEYDOWN k{};
  k.wVKey = (WORD)vk;
  k.flags = (UINT)HIWORD(lp);
  // The parent hears of the key before the list acts on it, even when the list is empty.
  notifycontrol(h, nullptr, (int)LVN_KEYDOWN, &k.hdr);
  if (vk == VK_RETURN) {
    NMHDR n{};
    notifycontrol(h, nullptr, (int)NM_RETURN, &n);
    return;
  }
  int cur, perline, n;
  View v;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r || r->items.empty()) return;
    measure(h, *r);
    Geometry ge = geometry(h, *r);
    // With no focused item the keys count from item 0.
    cur = r->focus >= 0 ? r->focus : 0;
    perline = ge.perline;
    v = ge.view;
    n = (int)r->items.size();
  }
  // Along a row of icons the neighbour is one index away; in a list it is a column away.
  int across = v == LIST ? perline : 1, down = v == LIST ? 1 : perline;
  int to;
  switch (vk) {
  case VK_LEFT: to = cur - across; break;
  case VK_RIGHT: to = cur + across; break;
  case VK_UP: to = cur - down; break;
  case VK_DOWN: to = cur + down; break;
  case VK_HOME: to = 0; break;
  case VK_END: to = n - 1; break;
  default: return;
  }
  // With 10 items, 5 to a row, Down from item 8 would give 13 and so stays at 8. keymove still
  // runs, which selects that item and scrolls it into view.
  if (to < 0 || to >= n) to = cur;   // no item that way
  keymove(h, to, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
}

// A letter: the next item whose label starts with it, round the end.
void letter(HWND h, int ch) {
  int to = -1;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r || r->items.empty()) return;
    int n = (int)r->items.size();
    // Without a focus the search starts from -1, so item 0 is tried first.
    int from = r->focus >= 0 ? r->focus : -1;
    // Counting up to n tries the focused item last: with 5 items and the focus on 3 the order is
    // 4, 0, 1, 2, 3. Pressing a letter again therefore steps through the items that share it.
    for (int k = 1; k <= n && to < 0; k++) {
      int i = (from + k) % n;
      const std::string &t = r->items[i].text;
      // tolower needs a value that fits an unsigned char; a plain char above 127 could be
      // negative.
      if (!t.empty() && tolower((unsigned char)t[0]) == tolower(ch)) to = i;
    }
  }
  if (to >= 0) keymove(h, to, false, false);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  // Comes before the look-up, because the paint request has to be answered by BeginPaint and
  // EndPaint even when there is no record, or WM_PAINT would keep coming.
  HDC dc = BeginPaint(h, &ps);
  DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  if (!r) {
    EndPaint(h, &ps);
    return;
  }
  measure(h, *r);
  Geometry ge = geometry(h, *r);
  COLORREF bk = r->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : r->bk;
  // CLR_NONE means the list paints no background of its own.
  if (bk != CLR_NONE) {
    HBRUSH b = CreateSolidBrush(bk);
    FillRect(dc, &ps.rcPaint, b);
    DeleteObject(b);
  }
  HGDIOBJ oldf = SelectObject(dc, controlfont(r->font));
  bool hasfocus = GetFocus() == h;
  // Without the focus the selection is hidden unless LVS_SHOWSELALWAYS is set, and then it is
  // drawn in grey.
  bool showsel = hasfocus || (style & LVS_SHOWSELALWAYS);
  HIMAGELIST il = ge.view == ICON ? r->normal : r->small;
  // Only the lines of cells that the paint rectangle touches.
  RECT pr = ps.rcPaint;
  // Moves the paint rectangle to content pixels, where whole cells can be counted off.
  OffsetRect(&pr, r->org.x, r->org.y);
  int first, last;
  if (ge.view == LIST) {
    // With cells 86 wide, 10 to a column, and a rectangle from 100 to 300, the columns are 1 to 3
    // and the items 10 to 39. The right edge is exclusive, hence the 1 taken off below.
    first = std::max<LONG>(0, pr.left / ge.cell.cx) * ge.perline;
    last = (std::max<LONG>(0, pr.right - 1) / ge.cell.cx + 1) * ge.perline;
  } else {
    // An icon's label may reach into the row below.
    first = std::max<LONG>(0, (pr.top - ge.cell.cy) / ge.cell.cy) * ge.perline;
    last = (std::max<LONG>(0, pr.bottom - 1) / ge.cell.cy + 1) * ge.perline;
  }
  // The last line may be partly filled, and the rectangle may reach past the content.
  last = std::min(last, (int)r->items.size());
  COLORREF textc = r->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : r->text;
  // By default labels share the list's background, so CLR_NONE there leaves the labels without a
  // fill as well.
  COLORREF textbk = r->textbk == CLR_DEFAULT ? bk : r->textbk;
  for (int i = first; i < last; i++) {
    const LvItem &it = r->items[i];
    Parts p = partsof(dc, ge, *r, i);
    RECT x;
    if (!IntersectRect(&x, &p.bounds, &ps.rcPaint) && !(ge.view == ICON && IntersectRect(&x, &p.label, &ps.rcPaint)))
      continue;
    // The state picture's number sits in bits 12 to 15 and counts from 1, with 0 for none: 0x2000
    // gives 2, which is picture 1 of the list.
    UINT stimg = (it.state & LVIS_STATEIMAGEMASK) >> 12;
    if (r->stateil && stimg) ImageList_Draw(r->stateil, (int)stimg - 1, dc, p.state.left, p.icon.top, ILD_TRANSPARENT);
    // A negative picture index draws no picture but keeps its space.
    if (il && it.image >= 0) ImageList_Draw(il, it.image, dc, p.icon.left, p.icon.top, ILD_TRANSPARENT);
    bool sel = (it.state & LVIS_SELECTED) && showsel;
    COLORREF fg = textc, back = textbk;
    if (sel) {
      back = GetSysColor(hasfocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
      fg = GetSysColor(hasfocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    }
    if (back != CLR_NONE) {
      HBRUSH b = CreateSolidBrush(back);
      FillRect(dc, &p.label, b);
      DeleteObject(b);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, fg);
    RECT tr = p.label;
    UINT fmt = DT_NOPREFIX;
    if (ge.view == ICON) {
      // Takes off the 4 pixels iconlabel added, so the text wraps at the width it was measured
      // for.
      InflateRect(&tr, -2, 0);
      fmt |= DT_WORDBREAK | DT_CENTER;
    } else {
      tr.left += 2;
      fmt |= DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    }
    DrawText(dc, it.text.c_str(), (int)it.text.size(), &tr, fmt);
    // Drawn after the fill and the text, which would otherwise cover it.
    if (hasfocus && (it.state & LVIS_FOCUSED)) DrawFocusRect(dc, &p.label);
  }
  // The font goes back before EndPaint gives up the DC.
  SelectObject(dc, oldf);
  EndPaint(h, &ps);
}

void copytext(const std::string &t, LPSTR buf, int max) {
  if (!buf || max <= 0) return;
  // Leaves room for the ending zero: "Folder" into a buffer of 4 becomes "Fol".
  size_t n = std::min(t.size(), (size_t)max - 1);
  memcpy(buf, t.data(), n);
  buf[n] = 0;
}

const std::string &textof(const LvItem &it, int sub) {
  // A reference is returned, so the empty text for a missing sub-item must outlive the call.
  static const std::string none;
  if (sub == 0) return it.text;
  return sub > 0 && sub <= (int)it.subs.size() ? it.subs[sub - 1] : none;
}

void settextof(LvItem &it, int sub, LPCSTR t) {
  // LPSTR_TEXTCALLBACK is a marker and not an address, so it must not be read; it is stored as an
  // empty text, like null.
  std::string s = t && t != LPSTR_TEXTCALLBACK ? t : "";
  if (sub == 0) {
    it.text = std::move(s);
    it.textw = -1;   // the caller marks the list unmeasured
    return;
  }
  // Gaps are filled with empty texts: setting sub-item 3 of an item that has none makes three
  // entries.
  if ((int)it.subs.size() < sub) it.subs.resize(sub);
  it.subs[sub - 1] = std::move(s);
}

// Where a new item goes: the given place, or its sorted place.
int insertplace(HWND h, const LvRec &r, int at, const std::string &t) {
  DWORD st = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
  int n = (int)r.items.size();
  // In an unsorted list a place past the end means the end.
  if (!(st & (LVS_SORTASCENDING | LVS_SORTDESCENDING))) return std::clamp(at, 0, n);
  bool up = (st & LVS_SORTASCENDING) != 0;
  // Equal labels count as before the new one, so it goes after them in both orders: b into a, b,
  // b, d lands at 3. Case is ignored.
  auto before = [&](const LvItem &it) {
    int c = strcasecmp(it.text.c_str(), t.c_str());
    return up ? c <= 0 : c >= 0;
  };
  // A binary search, which relies on the items already being in this order.
  return (int)(std::partition_point(r.items.begin(), r.items.end(), before) - r.items.begin());
}

LRESULT insertitem(HWND h, const LVITEM *it) {
  if (!it || it->iItem < 0 || it->iSubItem != 0) return -1;
  int i;
  LPARAM data;
  bool visible;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r) return -1;
    LvItem item;
    if (it->mask & LVIF_TEXT) settextof(item, 0, it->pszText);
    if (it->mask & LVIF_IMAGE) item.image = it->iImage;
    if (it->mask & LVIF_PARAM) item.data = it->lParam;
    // Bits outside stateMask start as 0.
    if (it->mask & LVIF_STATE) item.state = it->state & it->stateMask;
    i = insertplace(h, *r, it->iItem, item.text);
    if (item.state & LVIS_FOCUSED) {
      // Done before the insert, while the old focus index still names the right item. The parent
      // gets no separate note of this change.
      if (r->focus >= 0) r->items[r->focus].state &= ~LVIS_FOCUSED;
      r->focus = i;
    } else if (r->focus >= i) {
      // The focused item moves up by one: a focus on 4 becomes 5 after an insert at 2.
      r->focus++;
    }
    // An anchor of -1 stays so, since i is at least 0.
    if (r->anchor >= i) r->anchor++;
    data = item.data;
    r->unmeasured = true;
    r->items.insert(r->items.begin() + i, std::move(item));
    // Only what lies in view is repainted: the items from i on move.
    Geometry ge = geometry(h, *r);
    RECT c = cellof(ge, *r, i);
    // An item that starts beyond the right or bottom edge needs no repaint, nor do those that move
    // behind it.
    visible = c.left < ge.client.right && c.top < ge.client.bottom;
    if (visible) {
      // In a list the columns before this one keep their items, with icons the rows above do, so
      // they are left out.
      RECT from = ge.view == LIST ? RECT{c.left, 0, ge.client.right, ge.client.bottom}
                                  : RECT{0, c.top, ge.client.right, ge.client.bottom};
      // Nothing moves behind an item added at the end, so its own cell is enough.
      if (i == (int)r->items.size() - 1) from = c;
      if (ge.view == ICON) from.bottom = std::max<LONG>(from.bottom, c.bottom + ge.lineh);
      InvalidateRect(h, &from, TRUE);
    }
  }
  // Sent once the lock is released, with the item in place and open to questions from the parent.
  notifyitem(h, LVN_INSERTITEM, i, 0, 0, 0, data);
  return i;
}

bool deleteitem(HWND h, int i, bool tell) {
  LPARAM data;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    const LvItem *x = itemat(h, i);
    if (!x) return false;
    data = x->data;
  }
  // The parent hears while the item is still there, so it can read it and free what its data
  // points to.
  if (tell) notifyitem(h, LVN_DELETEITEM, i, 0, 0, 0, data);
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  // The parent may have changed the list meanwhile, so the index is checked once more.
  if (!r || i >= (int)r->items.size()) return false;
  r->items.erase(r->items.begin() + i);
  // Later items move down by one: after deleting item 2 a focus on 5 becomes 4, and a focus on 2
  // is gone.
  if (r->focus == i) r->focus = -1;
  else if (r->focus > i) r->focus--;
  if (r->anchor == i) r->anchor = -1;
  else if (r->anchor > i) r->anchor--;
  return true;
}

bool matches(const LvItem &it, const LVFINDINFO &f) {
  // The conditions add up: data and text must both fit when both are asked for. With neither flag
  // set, any item matches.
  if ((f.flags & LVFI_PARAM) && it.data != f.lParam) return false;
  if (f.flags & (LVFI_STRING | LVFI_PARTIAL)) {
    if (!f.psz) return false;
    size_t n = strlen(f.psz);
    // Compares just the first n characters, so the given text has to be the start of the label.
    if (f.flags & LVFI_PARTIAL) return strncasecmp(it.text.c_str(), f.psz, n) == 0;
    return strcasecmp(it.text.c_str(), f.psz) == 0;
  }
  return true;
}

LRESULT scroll(HWND h, int bar, WPARAM wp) {
  bool vert = bar == SB_VERT;
  int step, page, pos;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r) return 0;
    measure(h, *r);
    Geometry ge = geometry(h, *r);
    // A list scrolls sideways and the icon views up and down; a message for the other bar is
    // ignored.
    if ((ge.view == LIST) == vert) return 0;
    step = vert ? ge.cell.cy : ge.cell.cx;
    // A page is at least one cell, even in a tiny window.
    page = std::max<LONG>(step, vert ? ge.client.bottom : ge.client.right);
    pos = vert ? r->org.y : r->org.x;
  }
  // The codes for left and right have the same values as those for up and down, so one switch
  // serves both bars.
  switch (LOWORD(wp)) {
  case SB_LINEUP: pos -= step; break;
  case SB_LINEDOWN: pos += step; break;
  case SB_PAGEUP: pos -= page; break;
  case SB_PAGEDOWN: pos += page; break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION: pos = (short)HIWORD(wp); break;
  case SB_TOP: pos = 0; break;
  // Far beyond real content; updatescroll brings it back to the last full page.
  case SB_BOTTOM: pos = 1 << 30; break;
  default: return 0;
  }
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r) return 0;
    (vert ? r->org.y : r->org.x) = std::max(0, pos);
  }
  updatescroll(h);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// For changes that can move items anywhere. The scroll position is corrected first, so the repaint
// uses the final one.
void relayout(HWND h) {
  updatescroll(h);
  InvalidateRect(h, nullptr, TRUE);
}

// ------------------------------------------------------------ handlers
LRESULT oncreate(HWND h, UINT, WPARAM, LPARAM) {
  int fh = fontheightof(h, nullptr);
  opencontrol(h, listviews, 0, [fh](LvRec &r) {
    // The record's declaration gives the colours no value, so they must be set here.
    r.bk = r.text = r.textbk = CLR_DEFAULT;
    r.fonth = fh;
  });
  return 0;
}

LRESULT onncdestroy(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return closecontrol(listviews, h, msg, wp, lp); }

LRESULT onpaint(HWND h, UINT, WPARAM, LPARAM) {
  paint(h);
  return 0;
}

// A new size changes how many items fit on a line, and with it the place of nearly every item.
LRESULT onsize(HWND h, UINT, WPARAM, LPARAM) {
  relayout(h);
  return 0;
}

// Another view: from the start again; items and selection stay.
LRESULT onstylechanged(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (wp != (WPARAM)GWL_STYLE) return DefWindowProc(h, msg, wp, lp);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (LvRec *r = lvrec(h)) r->org = POINT{0, 0};
  }
  relayout(h);
  return 0;
}

LRESULT onsetfont(HWND h, UINT, WPARAM wp, LPARAM) {
  int fh = fontheightof(h, (HFONT)wp);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r) return 0;
    r->font = (HFONT)wp;
    r->fonth = fh;
    // Widths belong to the old font. The widest has to drop to 0 as well, since measuring can only
    // raise it; relayout then measures anew.
    r->widest = 0;
    for (LvItem &it : r->items) it.textw = -1;
    r->unmeasured = true;
  }
  relayout(h);
  return 0;
}

LRESULT ongetfont(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  return (LRESULT)controlfont(r ? r->font : nullptr);
}

// In a dialog this brings arrows and letters to the list. Tab is not asked for and still moves
// between controls.
LRESULT ongetdlgcode(HWND, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

// WM_SETFOCUS, WM_KILLFOCUS: the selection's look changes; the parent hears.
LRESULT onfocus(HWND h, UINT msg, WPARAM, LPARAM) {
  // Selected items can be anywhere in view and change colour with the focus, so the whole list is
  // repainted.
  InvalidateRect(h, nullptr, TRUE);
  NMHDR n{};
  notifycontrol(h, nullptr, msg == WM_SETFOCUS ? (int)NM_SETFOCUS : (int)NM_KILLFOCUS, &n);
  return 0;
}

// WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONDBLCLK.
LRESULT onbuttondown(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Taken first, so the parent hears of the focus before it hears of the selection.
  if (GetFocus() != h) SetFocus(h);
  // The coordinates are signed, which the two macros keep.
  click(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, wp, msg == WM_RBUTTONDOWN);
  if (msg == WM_LBUTTONDBLCLK) {
    NMHDR n{};
    notifycontrol(h, nullptr, (int)NM_DBLCLK, &n);
  }
  return 0;
}

// WM_LBUTTONUP, WM_RBUTTONUP.
LRESULT onbuttonup(HWND h, UINT msg, WPARAM, LPARAM) {
  NMHDR n{};
  notifycontrol(h, nullptr, msg == WM_LBUTTONUP ? (int)NM_CLICK : (int)NM_RCLICK, &n);
  return 0;
}

LRESULT onkeydown(HWND h, UINT, WPARAM wp, LPARAM lp) {
  keydown(h, wp, lp);
  return 0;
}

LRESULT onchar(HWND h, UINT, WPARAM wp, LPARAM) {
  // Leaves out space and control characters, and keeps the value in the range tolower accepts.
  if (wp > ' ' && wp < 256) letter(h, (int)wp);
  return 0;
}

// WM_VSCROLL, WM_HSCROLL.
LRESULT onscroll(HWND h, UINT msg, WPARAM wp, LPARAM) { return scroll(h, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, wp); }

LRESULT oninsertitem(HWND h, UINT, WPARAM, LPARAM lp) {
  LRESULT i = insertitem(h, (const LVITEM *)lp);
  // No full repaint, because insertitem has already marked the part that changed.
  if (i >= 0) updatescroll(h);
  return i;
}

LRESULT ondeleteitem(HWND h, UINT, WPARAM wp, LPARAM) {
  if (!deleteitem(h, (int)wp, true)) return FALSE;
  relayout(h);
  return TRUE;
}

// A nonzero answer spares the parent a note per item.
LRESULT ondeleteallitems(HWND h, UINT, WPARAM, LPARAM) {
  bool each = !notifyitem(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0);
  // The count is read anew on each turn, as the parent may change the list during a note. Deleting
  // from the end moves no other items.
  for (;;) {
    int n;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      LvRec *r = lvrec(h);
      n = r ? (int)r->items.size() : 0;
    }
    if (!n || !deleteitem(h, n - 1, each)) break;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  if (LvRec *r = lvrec(h)) {
    r->org = POINT{0, 0};
    r->widest = 0;
  }
  relayout(h);
  return TRUE;
}

LRESULT ongetitemcount(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  return r ? (LRESULT)r->items.size() : 0;
}

LRESULT ongetitem(HWND h, UINT, WPARAM, LPARAM lp) {
  LVITEM *it = (LVITEM *)lp;
  std::lock_guard<wa::LayerMutex> g(mx);
  const LvItem *x = it ? itemat(h, it->iItem) : nullptr;
  if (!x) return FALSE;
  // Only the fields named in the mask are filled. The sub-item matters for the text alone;
  // picture, data and state belong to the whole item.
  if (it->mask & LVIF_TEXT) copytext(textof(*x, it->iSubItem), it->pszText, it->cchTextMax);
  if (it->mask & LVIF_IMAGE) it->iImage = x->image;
  if (it->mask & LVIF_PARAM) it->lParam = x->data;
  if (it->mask & LVIF_STATE) it->state = x->state & it->stateMask;
  return TRUE;
}

LRESULT onsetitem(HWND h, UINT, WPARAM, LPARAM lp) {
  const LVITEM *it = (const LVITEM *)lp;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvItem *x = it ? itemat(h, it->iItem) : nullptr;
    if (!x) return FALSE;
    if (it->mask & LVIF_TEXT) {
      settextof(*x, it->iSubItem, it->pszText);
      lvrec(h)->unmeasured = true;
    }
    // A sub-item has nothing but a text here, so its picture and data are ignored.
    if (it->iSubItem == 0) {
      if (it->mask & LVIF_IMAGE) x->image = it->iImage;
      if (it->mask & LVIF_PARAM) x->data = it->lParam;
    }
  }
  // Runs after the unlock because it calls the parent. If the parent refuses, the text, picture
  // and data set above stay.
  if ((it->mask & LVIF_STATE) && it->iSubItem == 0 && !setstate(h, it->iItem, it->state, it->stateMask))
    return FALSE;
  // A new text can change the widest label and so the cell size; the other changes touch one item.
  if (it->mask & LVIF_TEXT) relayout(h);
  else invalidateitem(h, it->iItem);
  return TRUE;
}

LRESULT ongetitemtext(HWND h, UINT, WPARAM wp, LPARAM lp) {
  LVITEM *it = (LVITEM *)lp;
  std::lock_guard<wa::LayerMutex> g(mx);
  LvItem *x = itemat(h, (int)wp);
  if (!x || !it || !it->pszText || it->cchTextMax <= 0) return 0;
  copytext(textof(*x, it->iSubItem), it->pszText, it->cchTextMax);
  // The length after cutting to the buffer, not that of the whole text.
  return (LRESULT)strlen(it->pszText);
}

LRESULT onsetitemtext(HWND h, UINT, WPARAM wp, LPARAM lp) {
  const LVITEM *it = (const LVITEM *)lp;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvItem *x = itemat(h, (int)wp);
    if (!x || !it || it->iSubItem < 0) return FALSE;
    settextof(*x, it->iSubItem, it->pszText);
    lvrec(h)->unmeasured = true;
  }
  relayout(h);
  return TRUE;
}

LRESULT ongetitemstate(HWND h, UINT, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  LvItem *x = itemat(h, (int)wp);
  // lp is the mask of bits asked for; an index that is no item answers 0.
  return x ? x->state & (UINT)lp : 0;
}

// Item wp's state, or every item's for -1.
LRESULT onsetitemstate(HWND h, UINT, WPARAM wp, LPARAM lp) {
  const LVITEM *it = (const LVITEM *)lp;
  if (!it) return FALSE;
  int i = (int)wp;
  // A single item reports a refusal by the parent; for -1 the loop goes on past refusals and
  // answers TRUE.
  if (i != -1) return setstate(h, i, it->state, it->stateMask);
  int n = (int)SendMessage(h, LVM_GETITEMCOUNT, 0, 0);
  for (int k = 0; k < n; k++) setstate(h, k, it->state, it->stateMask);
  return TRUE;
}

LRESULT ongetnextitem(HWND h, UINT, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  if (!r) return -1;
  // An item must have all the wanted bits; with none wanted, the next item fits whatever its
  // state.
  UINT want = ((lp & LVNI_SELECTED) ? LVIS_SELECTED : 0) | ((lp & LVNI_FOCUSED) ? LVIS_FOCUSED : 0);
  // The search starts after wp, so passing the last result walks the matches, and -1 starts at
  // item 0.
  for (int i = std::max(0, (int)wp + 1); i < (int)r->items.size(); i++)
    if ((r->items[i].state & want) == want) return i;
  return -1;
}

LRESULT ongetselectedcount(HWND h, UINT, WPARAM, LPARAM) { return (LRESULT)selected(h).size(); }

LRESULT onfinditem(HWND h, UINT, WPARAM wp, LPARAM lp) {
  const LVFINDINFO *f = (const LVFINDINFO *)lp;
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  if (!r || !f) return -1;
  int n = (int)r->items.size();
  int start = std::max(0, (int)wp + 1);
  for (int i = start; i < n; i++)
    if (matches(r->items[i], *f)) return i;
  // Goes round to the start and ends with item wp itself. The limit n covers a start beyond the
  // end.
  if (f->flags & LVFI_WRAP)
    for (int i = 0; i < std::min(start, n); i++)
      if (matches(r->items[i], *f)) return i;
  return -1;
}

// LVM_SETIMAGELIST, LVM_GETIMAGELIST.
LRESULT onimagelist(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r) return 0;
    HIMAGELIST *slot = wp == LVSIL_NORMAL ? &r->normal : wp == LVSIL_SMALL ? &r->small : wp == LVSIL_STATE ? &r->stateil : nullptr;
    if (!slot) return 0;
    // Setting answers with the previous list, so the caller can still dispose of it.
    old = (LRESULT)*slot;
    if (msg == LVM_GETIMAGELIST) return old;
    *slot = (HIMAGELIST)lp;
  }
  // Another picture size means another cell size, so all places may change.
  relayout(h);
  return old;
}

LRESULT ongetitemrect(HWND h, UINT, WPARAM wp, LPARAM lp) {
  RECT *out = (RECT *)lp;
  if (!out) return FALSE;
  Parts p;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r || !getparts(h, *r, (int)wp, &p)) return FALSE;
  }
  // On entry left holds the code of the part wanted, so it is read before the rectangle is
  // overwritten.
  switch (out->left) {
  case LVIR_ICON: *out = p.icon; break;
  case LVIR_LABEL: *out = p.label; break;
  default: *out = p.bounds; break;
  }
  return TRUE;
}

LRESULT ongetitemposition(HWND h, UINT, WPARAM wp, LPARAM lp) {
  POINT *out = (POINT *)lp;
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  int i = (int)wp;
  if (!r || !out || i < 0 || i >= (int)r->items.size()) return FALSE;
  measure(h, *r);
  // This is the corner of the cell, less the scroll position, and not that of the picture.
  RECT c = cellof(geometry(h, *r), *r, i);
  *out = POINT{c.left, c.top};
  return TRUE;
}

LRESULT onhittest(HWND h, UINT, WPARAM, LPARAM lp) {
  LVHITTESTINFO *hi = (LVHITTESTINFO *)lp;
  if (!hi) return -1;
  hi->iItem = hittest(h, hi->pt, &hi->flags);
  hi->iSubItem = 0;
  return hi->iItem;
}

LRESULT onensurevisible(HWND h, UINT, WPARAM wp, LPARAM) {
  // The cast turns a wp of -1 back into a negative number, which is refused.
  if ((int)wp < 0 || (int)wp >= (int)SendMessage(h, LVM_GETITEMCOUNT, 0, 0)) return FALSE;
  ensurevisible(h, (int)wp);
  return TRUE;
}

LRESULT onarrange(HWND h, UINT, WPARAM, LPARAM) {
  // Places follow from the index, so there is nothing to arrange beyond a fresh layout.
  relayout(h);
  return TRUE;
}

LRESULT ongetitemspacing(HWND h, UINT, WPARAM wp, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  if (!r) return 0;
  // The small cell's width includes the widest label. A nonzero wp asks for that cell, whichever
  // view is shown.
  measure(h, *r);
  SIZE c = wp ? smallcell(*r) : iconcell(*r);
  return MAKELONG(c.cx, c.cy);
}

// LVM_GETTOPINDEX, LVM_GETCOUNTPERPAGE.
LRESULT oninview(HWND h, UINT msg, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  if (!r) return 0;
  measure(h, *r);
  Geometry ge = geometry(h, *r);
  // A line partly scrolled out counts as the top: in a list with cells 86 wide and 10 to a column,
  // a position of 172 or 200 gives item 20.
  if (msg == LVM_GETTOPINDEX)
    return ge.view == LIST ? (r->org.x / ge.cell.cx) * ge.perline : (r->org.y / ge.cell.cy) * ge.perline;
  // Counts whole lines, but at least one, so a caller can page by the answer.
  int lines = ge.view == LIST ? ge.client.right / ge.cell.cx : ge.client.bottom / ge.cell.cy;
  return std::max(1, lines) * ge.perline;
}

// LVM_SETBKCOLOR, LVM_SETTEXTCOLOR, LVM_SETTEXTBKCOLOR.
LRESULT onsetcolour(HWND h, UINT msg, WPARAM, LPARAM lp) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    LvRec *r = lvrec(h);
    if (!r) return FALSE;
    (msg == LVM_SETBKCOLOR ? r->bk : msg == LVM_SETTEXTCOLOR ? r->text : r->textbk) = (COLORREF)lp;
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// LVM_GETBKCOLOR, LVM_GETTEXTCOLOR, LVM_GETTEXTBKCOLOR: the default is the system's.
LRESULT ongetcolour(HWND h, UINT msg, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  if (!r) return CLR_NONE;
  COLORREF c = msg == LVM_GETBKCOLOR ? r->bk : msg == LVM_GETTEXTCOLOR ? r->text : r->textbk;
  // The label background falls back first to the list's background and then to the window colour,
  // as in paint.
  if (c != CLR_DEFAULT) return c;
  return msg == LVM_GETTEXTCOLOR ? GetSysColor(COLOR_WINDOWTEXT)
         : msg == LVM_GETBKCOLOR || r->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : r->bk;
}

// LVM_INSERTCOLUMN, LVM_SETCOLUMN, LVM_GETCOLUMN, LVM_DELETECOLUMN: kept for
// the report view, which shows as a list.
LRESULT oncolumn(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LVCOLUMN *c = (LVCOLUMN *)lp;
  std::lock_guard<wa::LayerMutex> g(mx);
  LvRec *r = lvrec(h);
  int i = (int)wp;
  // A failed insert answers -1, because 0 is a valid index; the other messages answer FALSE.
  if (!r || i < 0) return msg == LVM_INSERTCOLUMN ? -1 : FALSE;
  int n = (int)r->columns.size();
  if (msg == LVM_DELETECOLUMN) {
    if (i >= n) return FALSE;
    r->columns.erase(r->columns.begin() + i);
    return TRUE;
  }
  // Checked after deleting, which needs no column data.
  if (!c) return msg == LVM_INSERTCOLUMN ? -1 : FALSE;
  if (msg == LVM_INSERTCOLUMN) {
    // A place past the end appends. The new column is then filled by the same lines that serve
    // LVM_SETCOLUMN.
    i = std::min(i, n);
    r->columns.insert(r->columns.begin() + i, LvColumn{});
  } else if (i >= n) {
    return FALSE;
  }
  LvColumn &col = r->columns[i];
  if (msg == LVM_GETCOLUMN) {
    if (c->mask & LVCF_FMT) c->fmt = col.fmt;
    if (c->mask & LVCF_WIDTH) c->cx = col.cx;
    if (c->mask & LVCF_TEXT) copytext(col.text, c->pszText, c->cchTextMax);
    // The sub-item is the column's own index; a value given when setting is not stored.
    if (c->mask & LVCF_SUBITEM) c->iSubItem = i;
    return TRUE;
  }
  if (c->mask & LVCF_FMT) col.fmt = c->fmt;
  if (c->mask & LVCF_WIDTH) col.cx = c->cx;
  if (c->mask & LVCF_TEXT) col.text = c->pszText ? c->pszText : "";
  return msg == LVM_INSERTCOLUMN ? i : TRUE;
}

// Some messages share a handler, which tells them apart by msg, so a message added to such a
// handler needs its own case there too.
const MsgRoute routes[] = {
    {WM_CREATE, oncreate},
    {WM_NCDESTROY, onncdestroy},
    {WM_PAINT, onpaint},
    {WM_ERASEBKGND, noerase},
    {WM_SIZE, onsize},
    {WM_STYLECHANGED, onstylechanged},
    {WM_SETFONT, onsetfont},
    {WM_GETFONT, ongetfont},
    {WM_GETDLGCODE, ongetdlgcode},
    {WM_SETFOCUS, onfocus},
    {WM_KILLFOCUS, onfocus},
    {WM_LBUTTONDOWN, onbuttondown},
    {WM_RBUTTONDOWN, onbuttondown},
    {WM_LBUTTONDBLCLK, onbuttondown},
    {WM_LBUTTONUP, onbuttonup},
    {WM_RBUTTONUP, onbuttonup},
    {WM_KEYDOWN, onkeydown},
    {WM_CHAR, onchar},
    {WM_VSCROLL, onscroll},
    {WM_HSCROLL, onscroll},
    {LVM_INSERTITEM, oninsertitem},
    {LVM_DELETEITEM, ondeleteitem},
    {LVM_DELETEALLITEMS, ondeleteallitems},
    {LVM_GETITEMCOUNT, ongetitemcount},
    {LVM_GETITEM, ongetitem},
    {LVM_SETITEM, onsetitem},
    {LVM_GETITEMTEXT, ongetitemtext},
    {LVM_SETITEMTEXT, onsetitemtext},
    {LVM_GETITEMSTATE, ongetitemstate},
    {LVM_SETITEMSTATE, onsetitemstate},
    {LVM_GETNEXTITEM, ongetnextitem},
    {LVM_GETSELECTEDCOUNT, ongetselectedcount},
    {LVM_FINDITEM, onfinditem},
    {LVM_SETIMAGELIST, onimagelist},
    {LVM_GETIMAGELIST, onimagelist},
    {LVM_GETITEMRECT, ongetitemrect},
    {LVM_GETITEMPOSITION, ongetitemposition},
    {LVM_HITTEST, onhittest},
    {LVM_ENSUREVISIBLE, onensurevisible},
    {LVM_ARRANGE, onarrange},
    {LVM_GETITEMSPACING, ongetitemspacing},
    {LVM_GETTOPINDEX, oninview},
    {LVM_GETCOUNTPERPAGE, oninview},
    {LVM_SETBKCOLOR, onsetcolour},
    {LVM_SETTEXTCOLOR, onsetcolour},
    {LVM_SETTEXTBKCOLOR, onsetcolour},
    {LVM_GETBKCOLOR, ongetcolour},
    {LVM_GETTEXTCOLOR, ongetcolour},
    {LVM_GETTEXTBKCOLOR, ongetcolour},
    {LVM_INSERTCOLUMN, oncolumn},
    {LVM_SETCOLUMN, oncolumn},
    {LVM_GETCOLUMN, oncolumn},
    {LVM_DELETECOLUMN, oncolumn},
};

}  // namespace

void resetlistviews() { forgetcontrols(listviews); }

// The way in for the window's messages: the table picks the handler, and the state lives in the
// record kept for h.
LRESULT CALLBACK listviewproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return routemessage(routes, h, msg, wp, lp); }

}  // namespace wa
