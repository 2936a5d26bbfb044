// The tab control: one row of tabs (picture, then text) over a page; the
// selected tab stands raised and joins the page.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wa {

namespace {

// Keeps one record per tab control, in a map keyed by window handle, and answers messages through
// the routes table. Handlers that change texts, pictures, font or sizes end in syncrects, which
// has place compute every tab's rectangle, passes the rectangles to the tooltip and invalidates
// the window. Painting, hit testing and TCM_GETITEMRECT then read those stored rectangles. Mouse
// and arrow keys change the selection through choose, which asks and tells the parent, while
// TCM_SETCURSEL sets it without a notification. The records are guarded by mx, which is released
// before the parent is called.
struct TabItem {
  std::string text;
  int image = -1;
  LPARAM data = 0;   // the program's, handed back untouched
  DWORD state = 0;
  RECT rc{};         // client pixels
};
// cursel is a valid index whenever there are tabs and -1 when there are none; inserting, deleting
// and selecting all keep to this.
struct TabRec {
  std::vector<TabItem> items;
  int cursel = -1;
  HIMAGELIST il = nullptr;
  SIZE size{0, 0};         // TCM_SETITEMSIZE's; 0 takes the natural one
  // cx stands at both ends of a tab and between picture and text; cy counts above and below the
  // picture when the height is worked out.
  SIZE padding{6, 3};
  HFONT font = nullptr;
  HWND tip = nullptr;
  // Set by place; paint and onadjustrect rely on it to find where the page starts.
  int rowh = 0;            // the tabs' height as last placed
};
std::unordered_map<HWND, TabRec> tabs;
// TOP is the strip left free outside the row and RAISE is how far the selected tab grows into it.
// RAISE must not exceed TOP, or the raised tab would be cut off at the client edge.
const int TOP = 2, RAISE = 2;

TabRec *tabrec(HWND h) { return controlrec(tabs, h); }

int naturalheight(HWND h, HFONT f) { return fontheightof(h, f) + 6; }

// Places the tabs left to right; lock held.
bool atbottom(HWND h) { return (GetWindowLongPtr(h, GWL_STYLE) & TCS_BOTTOM) != 0; }

// The top of the row of tabs: below the page with TCS_BOTTOM.
int rowtop(HWND h, int height) {
  if (!atbottom(h)) return TOP;
  RECT c;
  GetClientRect(h, &c);
  // In a client 200 high, tabs of 20 start at 178 and end at 198.
  return c.bottom - TOP - height;
}

// Sets rowh and every tab's rc. It must run again after any change to what it reads, or clicks and
// drawing would use old places. The caller holds the lock.
void place(HWND h, TabRec &r) {
  bool fixed = (GetWindowLongPtr(h, GWL_STYLE) & TCS_FIXEDWIDTH) != 0;
  int imw = 0, imh = 0;
  if (r.il) ImageList_GetIconSize(r.il, &imw, &imh);
  // A set height wins. Otherwise it is the larger of font and picture needs: a font height of 13
  // gives 19, a 16 pixel picture with padding 3 gives 22, so the row is 22 high.
  int height = r.size.cy > 0 ? r.size.cy : std::max(naturalheight(h, r.font), imh + 2 * r.padding.cy);
  r.rowh = height;
  int top = rowtop(h, height);
  HDC dc = GetDC(h);
  // The text must be measured in the font that paint uses, or the tabs wouldn't fit it.
  HGDIOBJ old = SelectObject(dc, controlfont(r.font));
  // The first tab starts at RAISE so that it can widen to the left when selected.
  int x = RAISE;
  for (TabItem &t : r.items) {
    int w;
    // TCS_FIXEDWIDTH without a set width still falls back to the natural one.
    if (fixed && r.size.cx > 0) w = r.size.cx;
    else {
      SIZE ts{0, 0};
      GetTextExtentPoint32(dc, t.text.c_str(), (int)t.text.size(), &ts);
      bool pic = r.il && t.image >= 0;
      // With padding 6, a text 40 wide takes 52, with a 16 pixel picture 74, and the picture alone
      // 28.
      w = 2 * r.padding.cx + ts.cx + (pic ? imw + (t.text.empty() ? 0 : r.padding.cx) : 0);
    }
    t.rc = RECT{x, top, x + w, top + height};
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
}

void syncrects(HWND h) {
  HWND tip;
  std::vector<std::pair<UINT_PTR, RECT>> tools;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return;
    place(h, *r);
    tip = r->tip;
    // Tools are numbered by tab index, so an insertion or deletion renumbers them and the whole
    // set is handed over anew.
    for (int i = 0; i < (int)r->items.size(); i++) tools.push_back({(UINT_PTR)i, r->items[i].rc});
  }
  // The tooltip is called with the lock dropped, on copies of the rectangles.
  if (tip) tipsettools(tip, h, tools);
  InvalidateRect(h, nullptr, TRUE);
}

int hittest(const TabRec &r, POINT p, UINT *flags) {
  for (int i = 0; i < (int)r.items.size(); i++) {
    RECT rc = r.items[i].rc;
    // The selected tab is tested at its raised size and so overlaps its neighbours; the lower
    // index wins. If tab 1 is selected and starts at 50, x = 49 still belongs to tab 0.
    if (i == r.cursel) InflateRect(&rc, RAISE, RAISE);
    if (PtInRect(&rc, p)) {
      if (flags) {
        // The picture's zone runs from the tab's left edge to the picture's right side: with left
        // 2, padding 6 and a width of 16, x below 24 is the icon.
        bool pic = r.il && r.items[i].image >= 0;
        int imw = 0, imh = 0;
        if (pic) ImageList_GetIconSize(r.il, &imw, &imh);
        *flags = pic && p.x < rc.left + r.padding.cx + imw ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
      }
      return i;
    }
  }
  if (flags) *flags = TCHT_NOWHERE;
  return -1;
}

// The user picks tab i: the parent may refuse, then hears of the change.
void choose(HWND h, int i) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    // Picking the current tab sends nothing. An index of -1 or one past the end, as an arrow key
    // gives at either end, stops here too.
    if (!r || i < 0 || i >= (int)r->items.size() || i == r->cursel) return;
  }
  NMHDR n{};
  // A nonzero answer from the parent refuses the change.
  if (notifycontrol(h, nullptr, (int)TCN_SELCHANGING, &n)) return;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    // The parent may have deleted tabs or the whole control while it was asked, so the record and
    // the range are checked again.
    if (!r || i >= (int)r->items.size()) return;
    r->cursel = i;
  }
  InvalidateRect(h, nullptr, TRUE);
  // Sent after cursel is stored, so a parent that asks for TCM_GETCURSEL now gets the new tab.
  notifycontrol(h, nullptr, (int)TCN_SELCHANGE, &n);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  // Items are copied so that the drawing below runs without the lock.
  std::vector<TabItem> items;
  int sel, rowh;
  HIMAGELIST il;
  HFONT f;
  SIZE pad;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) {
      EndPaint(h, &ps);
      return;
    }
    items = r->items;
    sel = r->cursel;
    rowh = r->rowh;
    il = r->il;
    f = r->font;
    pad = r->padding;
  }
  bool bottom = atbottom(h);
  // The page begins exactly where the row ends: with rowh 20 it starts at 22. It is drawn before
  // the tabs, so the selected one can cover its edge.
  RECT page = bottom ? RECT{0, 0, c.right, c.bottom - TOP - rowh} : RECT{0, TOP + rowh, c.right, c.bottom};
  DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
  HGDIOBJ oldf = SelectObject(dc, controlfont(f));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int imw = 0, imh = 0;
  if (il) ImageList_GetIconSize(il, &imw, &imh);
  bool focused = GetFocus() == h;
  for (int i = 0; i < (int)items.size(); i++) {
    RECT rc = items[i].rc;
    if (i == sel) {
      // Raised, wider, and open to the page below.
      InflateRect(&rc, RAISE, 0);
      // The tab grows by RAISE away from the page and by one pixel into it, where the fill below
      // wipes out the page's edge line.
      if (bottom) {
        rc.bottom += RAISE;
        rc.top -= 1;
      } else {
        rc.top -= RAISE;
        rc.bottom += 1;
      }
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    }
    // The side facing the page gets no edge, at the top or at the bottom.
    DrawEdge(dc, &rc, EDGE_RAISED, bottom ? BF_LEFT | BF_BOTTOM | BF_RIGHT : BF_LEFT | BF_TOP | BF_RIGHT);
    // Content is placed from the unraised rectangle, so picture and text don't move when the tab
    // is selected.
    RECT in = items[i].rc;
    in.left += pad.cx;
    in.right -= pad.cx;
    if (il && items[i].image >= 0) {
      ImageList_Draw(il, items[i].image, dc, in.left, (in.top + in.bottom - imh) / 2, ILD_TRANSPARENT);
      in.left += imw + pad.cx;
    }
    DrawText(dc, items[i].text.c_str(), (int)items[i].text.size(), &in, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (i == sel && focused) {
      RECT fr = items[i].rc;
      InflateRect(&fr, -2, -2);
      DrawFocusRect(dc, &fr);
    }
  }
  SelectObject(dc, oldf);
  EndPaint(h, &ps);
}

// Fills only the fields named in the mask. The text is cut to fit and always closed: "Page1" with
// cchTextMax 4 gives "Pag".
void getitem(const TabItem &t, TCITEM *it) {
  if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) {
    size_t n = std::min(t.text.size(), (size_t)it->cchTextMax - 1);
    memcpy(it->pszText, t.text.data(), n);
    it->pszText[n] = 0;
  }
  if (it->mask & TCIF_IMAGE) it->iImage = t.image;
  if (it->mask & TCIF_PARAM) it->lParam = t.data;
  if (it->mask & TCIF_STATE) it->dwState = t.state & it->dwStateMask;
}

void setitem(TabItem &t, const TCITEM *it) {
  // A null text and LPSTR_TEXTCALLBACK both leave the tab with an empty text; the parent isn't
  // asked for one later.
  if (it->mask & TCIF_TEXT) t.text = it->pszText && it->pszText != LPSTR_TEXTCALLBACK ? it->pszText : "";
  if (it->mask & TCIF_IMAGE) t.image = it->iImage;
  if (it->mask & TCIF_PARAM) t.data = it->lParam;
  // Only bits in the mask change: state 5 with mask 3 and new value 2 becomes 6.
  if (it->mask & TCIF_STATE) t.state = (t.state & ~it->dwStateMask) | (it->dwState & it->dwStateMask);
}

// ------------------------------------------------------------ handlers
LRESULT oncreate(HWND h, UINT, WPARAM, LPARAM) {
  opencontrol(h, tabs, TCS_TOOLTIPS, [](TabRec &) {});
  // Needed even with no tabs yet, as it sets rowh for paint and TCM_ADJUSTRECT.
  syncrects(h);
  return 0;
}

LRESULT ondestroy(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The tooltip is closed at WM_DESTROY, ahead of closecontrol, which waits for WM_NCDESTROY.
  closecontroltip(h, tabs);
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT onncdestroy(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return closecontrol(tabs, h, msg, wp, lp); }

LRESULT onpaint(HWND h, UINT, WPARAM, LPARAM) {
  paint(h);
  return 0;
}

LRESULT onsize(HWND h, UINT, WPARAM, LPARAM) {
  if (atbottom(h)) syncrects(h);   // the tabs follow the bottom edge
  return 0;
}

LRESULT onsetfont(HWND h, UINT, WPARAM wp, LPARAM) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return 0;
    r->font = (HFONT)wp;
  }
  syncrects(h);
  return 0;
}

LRESULT ongetfont(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  TabRec *r = tabrec(h);
  return (LRESULT)controlfont(r ? r->font : nullptr);
}

// The tooltip asks the tab control's parent, by tab index.
LRESULT onnotify(HWND h, UINT, WPARAM wp, LPARAM lp) {
  HWND parent = GetParent(h);
  // The same struct goes on to the parent, so what the parent writes into it is there for the
  // tooltip.
  return parent ? SendMessage(parent, WM_NOTIFY, wp, lp) : 0;
}

// Makes a dialog leave the arrow keys to the control, where onkeydown uses them, and not move the
// focus with them.
LRESULT ongetdlgcode(HWND, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS; }

// WM_SETFOCUS, WM_KILLFOCUS: the focus rectangle comes or goes.
LRESULT onfocus(HWND h, UINT, WPARAM, LPARAM) {
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// The mouse: the tooltip hears it all, a left press picks a tab.
LRESULT onmouse(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND tip;
  int hit;
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return 0;
    tip = r->tip;
    hit = hittest(*r, p, nullptr);
  }
  relaytotip(tip, h, msg, wp, lp);
  if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && hit >= 0) {
    // The focus moves before the selection, so the parent sees any focus change ahead of
    // TCN_SELCHANGING.
    if (!(GetWindowLongPtr(h, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(h);
    // hit was found before the calls above, which can run other code; choose checks it against the
    // tabs as they are now.
    choose(h, hit);
  } else if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP) {
    NMHDR n{};
    notifycontrol(h, nullptr, msg == WM_LBUTTONUP ? (int)NM_CLICK : (int)NM_RCLICK, &n);
  }
  return 0;
}

// Left and right move to the next tab; other keys are the default's.
LRESULT onkeydown(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (wp != VK_LEFT && wp != VK_RIGHT) return DefWindowProc(h, msg, wp, lp);
  NMTCKEYDOWN k{};
  k.wVKey = (WORD)wp;
  k.flags = (UINT)HIWORD(lp);
  // Sent before cursel is read, so a selection the parent changes in answer is the one the key
  // moves from.
  notifycontrol(h, nullptr, (int)TCN_KEYDOWN, &k.hdr);
  int to;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return 0;
    to = r->cursel + (wp == VK_LEFT ? -1 : 1);
  }
  choose(h, to);
  return 0;
}

LRESULT oninsertitem(HWND h, UINT, WPARAM wp, LPARAM lp) {
  const TCITEM *it = (const TCITEM *)lp;
  int i = (int)wp;
  if (!it || i < 0) return -1;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return -1;
    // An index past the end appends: 99 with three tabs becomes 3, which is also the answer.
    i = std::min(i, (int)r->items.size());
    TabItem t;
    setitem(t, it);
    r->items.insert(r->items.begin() + i, std::move(t));
    // The first tab inserted becomes the selected one. Later ones at or before the selection push
    // it up, so the same tab stays selected.
    if (r->cursel < 0) r->cursel = 0;
    else if (r->cursel >= i) r->cursel++;
  }
  syncrects(h);
  return i;
}

// TCM_DELETEITEM, TCM_DELETEALLITEMS.
LRESULT ondeleteitem(HWND h, UINT msg, WPARAM wp, LPARAM) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    int i = (int)wp;
    if (!r) return FALSE;
    if (msg == TCM_DELETEALLITEMS) {
      r->items.clear();
      r->cursel = -1;
    } else {
      if (i < 0 || i >= (int)r->items.size()) return FALSE;
      r->items.erase(r->items.begin() + i);
      // When the selected tab goes, the one that slides into its place is selected, or the new
      // last one: deleting 2 of three tabs selects 1. The parent gets no notification.
      if (r->cursel == i) r->cursel = r->items.empty() ? -1 : std::min(i, (int)r->items.size() - 1);
      else if (r->cursel > i) r->cursel--;
    }
  }
  syncrects(h);
  return TRUE;
}

// TCM_GETITEM, TCM_SETITEM.
LRESULT onitem(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  TCITEM *it = (TCITEM *)lp;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    int i = (int)wp;
    if (!r || !it || i < 0 || i >= (int)r->items.size()) return FALSE;
    // Reading ends here; setting goes on to syncrects, since a new text or picture may change the
    // widths.
    if (msg == TCM_GETITEM) {
      getitem(r->items[i], it);
      return TRUE;
    }
    setitem(r->items[i], it);
  }
  syncrects(h);
  return TRUE;
}

LRESULT ongetitemcount(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  TabRec *r = tabrec(h);
  return r ? (LRESULT)r->items.size() : 0;
}

// TCM_GETCURSEL, TCM_GETCURFOCUS.
LRESULT ongetcursel(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  TabRec *r = tabrec(h);
  return r ? r->cursel : -1;
}

LRESULT onsetcursel(HWND h, UINT, WPARAM wp, LPARAM) {
  int old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    int i = (int)wp;
    // A bad index leaves the selection as it is, so it can't be cleared with -1.
    if (!r || i < 0 || i >= (int)r->items.size()) return -1;
    old = r->cursel;
    r->cursel = i;
  }
  // A redraw is enough, as the stored rectangles don't depend on the selection.
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

// TCM_SETITEMSIZE, TCM_SETPADDING, TCM_SETIMAGELIST: the tabs are placed
// anew; the answer is the old size, 0, or the old list.
LRESULT onsetlook(HWND h, UINT msg, WPARAM, LPARAM lp) {
  LRESULT old = 0;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return 0;
    if (msg == TCM_SETITEMSIZE) {
      // Read before the new size is stored. An unset height is reported as the font's natural one,
      // without regard to pictures.
      old = MAKELONG(r->size.cx, r->size.cy > 0 ? r->size.cy : naturalheight(h, r->font));
      r->size = SIZE{LOWORD(lp), HIWORD(lp)};
    } else if (msg == TCM_SETPADDING) {
      r->padding = SIZE{LOWORD(lp), HIWORD(lp)};
    } else {
      // The former list is handed back to the caller and isn't destroyed here.
      old = (LRESULT)r->il;
      r->il = (HIMAGELIST)lp;
    }
  }
  syncrects(h);
  return old;
}

// TCM_GETIMAGELIST, TCM_GETTOOLTIPS, TCM_GETROWCOUNT.
LRESULT ongetpart(HWND h, UINT msg, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  TabRec *r = tabrec(h);
  if (!r) return 0;
  // There is one row however many tabs there are, so the row count is 1.
  return msg == TCM_GETIMAGELIST ? (LRESULT)r->il : msg == TCM_GETTOOLTIPS ? (LRESULT)r->tip : 1;
}

LRESULT onadjustrect(HWND h, UINT, WPARAM wp, LPARAM lp) {
  RECT *rc = (RECT *)lp;
  if (!rc) return 0;
  int top;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return 0;
    top = TOP + r->rowh;
  }
  // The page lies below the tabs, inside its raised border.
  int d = wp ? -1 : 1;
  // With wp zero a window rectangle shrinks to its page area, otherwise the reverse. With rowh 20,
  // (0, 0, 200, 150) becomes (2, 24, 198, 148), or (2, 2, 198, 126) with TCS_BOTTOM.
  rc->left += d * 2;
  rc->right -= d * 2;
  if (atbottom(h)) {
    rc->top += d * 2;
    rc->bottom -= d * (top + 2);
  } else {
    rc->top += d * (top + 2);
    rc->bottom -= d * 2;
  }
  return 0;
}

LRESULT ongetitemrect(HWND h, UINT, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  TabRec *r = tabrec(h);
  int i = (int)wp;
  // On failure the caller's rectangle is left untouched. On success it gets the unraised one, even
  // for the selected tab.
  if (!r || !lp || i < 0 || i >= (int)r->items.size()) return FALSE;
  *(RECT *)lp = r->items[i].rc;
  return TRUE;
}

LRESULT onhittest(HWND h, UINT, WPARAM, LPARAM lp) {
  TCHITTESTINFO *hi = (TCHITTESTINFO *)lp;
  std::lock_guard<wa::LayerMutex> g(mx);
  TabRec *r = tabrec(h);
  if (!r || !hi) return -1;
  return hittest(*r, hi->pt, &hi->flags);
}

// Several messages share a handler, which tells them apart by msg where it matters; a message
// added to such a handler needs its own branch there.
const MsgRoute routes[] = {
    {WM_CREATE, oncreate},
    {WM_DESTROY, ondestroy},
    {WM_NCDESTROY, onncdestroy},
    {WM_PAINT, onpaint},
    {WM_SIZE, onsize},
    {WM_ERASEBKGND, noerase},
    {WM_SETFONT, onsetfont},
    {WM_GETFONT, ongetfont},
    {WM_NOTIFY, onnotify},
    {WM_GETDLGCODE, ongetdlgcode},
    {WM_SETFOCUS, onfocus},
    {WM_KILLFOCUS, onfocus},
    {WM_MOUSEMOVE, onmouse},
    {WM_LBUTTONDOWN, onmouse},
    {WM_LBUTTONDBLCLK, onmouse},
    {WM_LBUTTONUP, onmouse},
    {WM_RBUTTONDOWN, onmouse},
    {WM_RBUTTONUP, onmouse},
    {WM_KEYDOWN, onkeydown},
    {TCM_INSERTITEM, oninsertitem},
    {TCM_DELETEITEM, ondeleteitem},
    {TCM_DELETEALLITEMS, ondeleteitem},
    {TCM_GETITEM, onitem},
    {TCM_SETITEM, onitem},
    {TCM_GETITEMCOUNT, ongetitemcount},
    {TCM_GETCURSEL, ongetcursel},
    {TCM_GETCURFOCUS, ongetcursel},
    {TCM_SETCURSEL, onsetcursel},
    {TCM_SETITEMSIZE, onsetlook},
    {TCM_SETPADDING, onsetlook},
    {TCM_SETIMAGELIST, onsetlook},
    {TCM_GETIMAGELIST, ongetpart},
    {TCM_GETTOOLTIPS, ongetpart},
    {TCM_GETROWCOUNT, ongetpart},
    {TCM_ADJUSTRECT, onadjustrect},
    {TCM_GETITEMRECT, ongetitemrect},
    {TCM_HITTEST, onhittest},
};

}  // namespace

void resettabs() { forgetcontrols(tabs); }

LRESULT CALLBACK tabproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return routemessage(routes, h, msg, wp, lp); }

}  // namespace wa
