// List boxes: their items, selection, keys, mouse, scrolling, painting and
// owner drawing. A combo box's list is a list box too: a "ComboLBox"
// popup, or a child list for CBS_SIMPLE (combobox.cpp).
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace wa {

// Implements the list box control. listboxproc hands the LB_ messages to listmessage and the rest
// to the routes table. A window's state is its ListState, made in WM_NCCREATE and reached through
// listl() with mx held. Messages to the owner or parent are sent after the lock is released,
// because their handlers may call back into the list or destroy it, so the state is looked up
// again afterwards. Keys and clicks in an ordinary list end in usermove, which selects, scrolls,
// repaints and notifies; the LB_ handlers change the state without notifying.
static DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }
// Null when the window is gone or has no list. The caller holds mx and must not use the pointer
// after giving it up.
static ListState *listl(HWND h) {
  WndRec *w = wndl(h);
  return w ? w->list.get() : nullptr;
}

static bool ownerdraw(DWORD st) { return st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
// Items of owner-drawn lists without strings are their data alone.
static bool hasstrings(DWORD st) { return !ownerdraw(st) || (st & LBS_HASSTRINGS); }
// Decides where the selection lives: in the sel flags of the items for these styles, otherwise in
// cursel alone.
static bool multisel(DWORD st) { return st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
static bool variable(DWORD st) { return st & LBS_OWNERDRAWVARIABLE; }

// ----------------------------------------------------------- the items
// Shared item operations, lock held. Answer the index or an error.
static int additem(ListState *l, LPARAM lp, bool strings, bool sorted, int at) {
  // Text is copied into the item, whereas a list without strings stores lp itself as the item's
  // data.
  ListItem it;
  if (strings) it.text = lp ? (const char *)lp : "";
  else it.data = lp;
  it.height = l->itemheight;
  int n = (int)l->items.size();
  // A sorted insert ignores the index it was given. upper_bound places an equal text after those
  // already there, and its binary search relies on the items being in order.
  if (sorted && strings) {
    at = (int)(std::upper_bound(l->items.begin(), l->items.end(), it,
                                [](const ListItem &a, const ListItem &b) { return strcasecmp(a.text.c_str(), b.text.c_str()) < 0; }) -
               l->items.begin());
  } else if (at < 0 || at > n) {
    // An index of -1 means append; other values outside 0 to n are errors.
    if (at != -1) return LB_ERR;
    at = n;
  }
  l->items.insert(l->items.begin() + at, it);
  // The indexes move along with their items. A cursel of -1, no selection, is below every position
  // and stays.
  if (l->cursel >= at) l->cursel++;
  // n is the count before the insert. In an empty list the caret already stands at 0, where the
  // first item lands, so it must not move to 1.
  if (l->caret >= at && n > 0) l->caret++;
  if (l->anchor >= at && n > 0) l->anchor++;
  return at;
}
static int deleteitem(ListState *l, int at) {
  if (at < 0 || at >= (int)l->items.size()) return LB_ERR;
  l->items.erase(l->items.begin() + at);
  int n = (int)l->items.size();
  // Deleting the selected item leaves no selection; it does not pass to a neighbour.
  if (l->cursel == at) l->cursel = -1;
  else if (l->cursel > at) l->cursel--;
  // Deleting the last of three items with the caret on it gives n = 2, and caret 2 becomes 1.
  // Deleting the middle item with the caret there leaves it at 1, now on the following item. An
  // emptied list ends at 0.
  if (l->caret > at || l->caret >= n) l->caret = std::max(0, l->caret - 1);
  if (l->anchor > at || l->anchor >= n) l->anchor = std::max(0, l->anchor - 1);
  if (l->top >= n) l->top = std::max(0, n - 1);
  // The answer is the number of items left, not an index.
  return n;
}
static int finditem(ListState *l, int start, const char *text, bool exact) {
  int n = (int)l->items.size();
  if (!text || n == 0) return LB_ERR;
  size_t len = strlen(text);
  // The search starts after start, wraps round and looks at start itself last: with five items and
  // start 3 the order is 4, 0, 1, 2, 3. A start of -1 or out of range begins at item 0.
  int from = (start < -1 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; k++) {
    int i = (from + k) % n;
    const std::string &t = l->items[i].text;
    if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, len) == 0) return i;
  }
  return LB_ERR;
}
// The buffer must have room for the text and its closing zero, or for one LPARAM in a list without
// strings. A null buffer asks for the size alone, which excludes the zero.
static int gettext(ListState *l, int at, char *buf, bool strings) {
  if (at < 0 || at >= (int)l->items.size()) return LB_ERR;
  if (!strings) {
    if (buf) memcpy(buf, &l->items[at].data, sizeof(LPARAM));
    return (int)sizeof(LPARAM);
  }
  const std::string &t = l->items[at].text;
  if (buf) {
    memcpy(buf, t.data(), t.size());
    buf[t.size()] = 0;
  }
  return (int)t.size();
}

// --------------------------------------------------------------- layout
static int itemh(const ListState *l, DWORD st, int i) {
  // Just the variable style uses heights of single items. The result is at least 1, so the loops
  // that add up heights always make progress.
  return variable(st) && i >= 0 && i < (int)l->items.size() ? std::max(1, l->items[i].height) : std::max(1, l->itemheight);
}
static int clientheight(HWND h) {
  RECT cr;
  GetClientRect(h, &cr);
  return cr.bottom;
}
// Items wholly in view from the top one (at least one); lock held.
static int fullrows(const ListState *l, DWORD st, int height) {
  // Rows of 30 in a height of 100 give 3, since a fourth would end at 120. A single row taller
  // than the view still counts as 1, so page steps do not become zero.
  int n = (int)l->items.size(), y = 0, c = 0;
  for (int i = l->top; i < n; i++) {
    y += itemh(l, st, i);
    if (y > height) break;
    c++;
  }
  return std::max(1, c);
}
// The item under a client y, or the nearest one; -1 without items.
static int itemat(const ListState *l, DWORD st, int y) {
  int n = (int)l->items.size();
  if (!n) return -1;
  // A point above the view names the item before the top one.
  if (y < 0) return std::max(0, l->top - 1);
  int at = 0;
  for (int i = l->top; i < n; i++) {
    at += itemh(l, st, i);
    // With the top at 5, rows of 20 and y = 45 the running ends are 20, 40 and 60, so the answer
    // is item 7.
    if (y < at) return i;
  }
  // Empty space below the items counts as the last one; a caller that needs a true hit must check
  // the rectangle, as onitemfrompoint does.
  return n - 1;
}
static RECT itemrect(const ListState *l, DWORD st, int i, int width) {
  // Items above the top get negative coordinates: with the top at 5 and rows of 20, item 3 spans
  // -40 to -20.
  int y = 0;
  if (i >= l->top)
    for (int k = l->top; k < i; k++) y += itemh(l, st, k);
  else
    for (int k = i; k < l->top; k++) y -= itemh(l, st, k);
  return RECT{0, y, width, y + itemh(l, st, i)};
}
// The top index that shows item i; lock held.
static void showitem(ListState *l, DWORD st, int i, int height) {
  // Scrolls as little as possible. An item above the view becomes the top; for one below, rows
  // leave at the top until it fits. With the top at 0, rows of 20 and a height of 100, item 5 ends
  // at 120, so the top becomes 1. An item taller than the view ends up as the top.
  if (i < 0 || i >= (int)l->items.size()) return;
  if (i < l->top) {
    l->top = i;
    return;
  }
  int y = 0;
  for (int k = l->top; k <= i; k++) y += itemh(l, st, k);
  while (y > height && l->top < i) y -= itemh(l, st, l->top++);
}

// The scroll bars follow the items, the top index and the extent.
static void updatebars(HWND h) {
  DWORD st = styleof(h);
  if (!(st & (WS_VSCROLL | WS_HSCROLL))) return;
  RECT cr;
  GetClientRect(h, &cr);
  SCROLLINFO v{}, hz{};
  {
    // The numbers are gathered under the lock, and SetScrollInfo is called after it is released.
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    if (!l) return;
    v.cbSize = hz.cbSize = sizeof v;
    // The list keeps the bars of its style, greyed while everything fits.
    v.fMask = hz.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // The range is inclusive: ten items run from 0 to 9.
    v.nMax = std::max(0, (int)l->items.size() - 1);
    v.nPage = fullrows(l, st, cr.bottom);
    v.nPos = l->top;
    hz.nMax = std::max(0, l->hextent - 1);
    hz.nPage = std::max<LONG>(1, cr.right);
    hz.nPos = l->xoffset;
  }
  if (st & WS_VSCROLL) SetScrollInfo(h, SB_VERT, &v, TRUE);
  if (st & WS_HSCROLL) SetScrollInfo(h, SB_HORZ, &hz, TRUE);
}
static void changed(HWND h) {
  // LBS_NOREDRAW holds back the repaint but not the scroll bars. Called without mx.
  if (!(styleof(h) & LBS_NOREDRAW)) InvalidateRect(h, nullptr, FALSE);
  updatebars(h);
}

// --------------------------------------------------------- owner drawing
// Whom the list asks: a combo's list asks the combo's parent for the combo.
static void ownerof(HWND h, HWND *owner, UINT *type, UINT *id, HWND *item) {
  HWND combo;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    combo = l ? l->combo : nullptr;
  }
  // The control presented to the owner is the combo box when there is one: its parent is asked,
  // and its id and handle are what the parent sees.
  HWND ctl = combo ? combo : h;
  *owner = GetParent(ctl);
  *type = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  *id = (UINT)GetDlgCtrlID(ctl);
  *item = ctl;
}
// Asks the owner for an item's height, starting from deflt, which stands if there is no owner or
// it leaves the field alone. Sends a message, so mx must not be held. The answer is kept within 1
// to 255, the same range LB_SETITEMHEIGHT accepts.
static int measure(HWND h, int item, LPARAM data, int deflt) {
  HWND owner, ctl;
  UINT type, id;
  ownerof(h, &owner, &type, &id, &ctl);
  MEASUREITEMSTRUCT mi{type, id, (UINT)item, 0, (UINT)deflt, (ULONG_PTR)data};
  RECT cr;
  GetClientRect(h, &cr);
  mi.itemWidth = cr.right;
  if (owner) SendMessage(owner, WM_MEASUREITEM, id, (LPARAM)&mi);
  return std::max<int>(1, std::min<int>(mi.itemHeight, 255));
}
static int fontheight(HWND h) {
  HFONT f;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    f = w ? w->font : nullptr;
  }
  return fontheightof(h, f);
}

// --------------------------------------------------------------- painting
static void listpaint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  // Without a device context there is nothing to paint and no EndPaint is due.
  if (!dc) return;
  DWORD st = styleof(h);
  RECT cr;
  GetClientRect(h, &cr);
  HBRUSH br = ctlcolor(h, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &cr, br);
  bool enabled = IsWindowEnabled(h), focus = GetFocus() == h;
  HWND owner, ctl;
  UINT type, id;
  ownerof(h, &owner, &type, &id, &ctl);
  if (type == ODT_COMBOBOX) focus = true;   // an open combo list shows where its choice is
  HFONT font;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    font = controlfont(w ? w->font : nullptr);
  }
  // The previous font is put back before EndPaint, so the control's font is not left selected in
  // the context.
  HGDIOBJ oldfont = SelectObject(dc, font);
  COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT), bg = GetBkColor(dc);
  COLORREF hfg = GetSysColor(COLOR_HIGHLIGHTTEXT), hbg = GetSysColor(COLOR_HIGHLIGHT);
  HBRUSH hbr = GetSysColorBrush(COLOR_HIGHLIGHT);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // What to draw is taken under the lock; owner drawing runs without it.
  struct Draw {
    int i;
    RECT rc;
    bool sel;
    LPARAM data;
    std::string text;
  };
  // Holds copies, texts included, so an owner that changes the list while drawing an item cannot
  // invalidate the ones still to be drawn.
  std::vector<Draw> todo;
  std::vector<INT> tabs;
  int caret = -1;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    if (l) {
      int n = (int)l->items.size(), y = 0;
      // Starts at the top index and includes a last row that is only partly in view.
      for (int i = l->top; i < n && y < cr.bottom; i++) {
        int ih = itemh(l, st, i);
        bool sel = multisel(st) ? l->items[i].sel : l->cursel == i;
        todo.push_back(Draw{i, RECT{0, y, cr.right, y + ih}, sel, l->items[i].data,
                            ownerdraw(st) ? std::string() : l->items[i].text});
        y += ih;
      }
      // The focus frame follows the caret in a multiple-selection list and the selected item in a
      // single one, where -1 matches no row.
      caret = multisel(st) ? l->caret : l->cursel;
      if (n == 0) caret = -1;
      int unit = std::max<int>(1, tm.tmAveCharWidth);
      // With an average character width of 6 the default stop lies at 32 * 6 / 4 = 48 pixels.
      if (st & LBS_USETABSTOPS) {
        // Dialog units, four to a character; every 32 by default.
        if (l->tabs.empty()) tabs.push_back(32 * unit / 4);
        for (int t : l->tabs) tabs.push_back(t * unit / 4);
      }
      // Horizontal scrolling moves just the left edge, where the text starts. Owner-drawn rows
      // keep the full client width.
      if (!ownerdraw(st))
        for (Draw &d : todo) d.rc.left -= l->xoffset;
    }
  }
  for (const Draw &d : todo) {
    bool hasfocus = focus && d.i == caret;
    if (ownerdraw(st)) {
      DRAWITEMSTRUCT di{};
      di.CtlType = type;
      di.CtlID = id;
      di.itemID = (UINT)d.i;
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (d.sel ? ODS_SELECTED : 0) | (hasfocus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      di.hwndItem = ctl;
      di.hDC = dc;
      di.rcItem = d.rc;
      di.itemData = (ULONG_PTR)d.data;
      // The owner may run arbitrary code here, which is why the lock was released before this
      // loop.
      if (owner) SendMessage(owner, WM_DRAWITEM, id, (LPARAM)&di);
      continue;
    }
    RECT r = d.rc;
    r.right = std::max<LONG>(r.right, cr.right);
    if (d.sel) FillRect(dc, &r, hbr);
    SetTextColor(dc, d.sel ? hfg : fg);
    SetBkColor(dc, d.sel ? hbg : bg);
    // Centres the text in its row: a row of 20 and a text height of 16 leave 2 pixels above.
    int ty = r.top + (r.bottom - r.top - tm.tmHeight) / 2;
    if (st & LBS_USETABSTOPS)
      TabbedTextOut(dc, r.left + 2, ty, d.text.data(), (int)d.text.size(), (int)tabs.size(), tabs.data(), r.left + 2);
    else
      TextOut(dc, r.left + 2, ty, d.text.data(), (int)d.text.size());
    if (hasfocus) {
      RECT f = d.rc;
      // Undoes the scroll offset, so the frame encloses the visible row and not the shifted text.
      f.left = 0;
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldfont);
  EndPaint(h, &ps);
}

// ------------------------------------------------------------ selection
static void notify(HWND h, UINT code) {
  HWND combo;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    combo = l ? l->combo : nullptr;
  }
  if (combo) return;   // a combo's list reports through its combo box
  // Without LBS_NOTIFY the parent hears nothing, including focus changes.
  if (styleof(h) & LBS_NOTIFY) notifyparent(h, code);
}

// The user moved to item `at` (mouse or keys): selects as the style says.
// shift extends from the anchor, ctrl toggles or moves alone.
static void usermove(HWND h, int at, bool shift, bool ctrl, bool toggle) {
  DWORD st = styleof(h);
  // Records whether a selection notice is due; moving the caret alone leaves it false.
  bool sel = false;
  HWND combo = nullptr;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    int n = l ? (int)l->items.size() : 0;
    // Callers may pass an index that a parent supplied or that went stale while messages ran, so
    // it is checked here.
    if (!l || at < 0 || at >= n) return;
    combo = l->combo;
    if (st & LBS_NOSEL) {
      l->caret = at;
    } else if (st & LBS_MULTIPLESEL) {
      // Only a click or the space bar passes toggle; other moves leave the selection alone and
      // shift the caret.
      if (toggle) {
        l->items[at].sel = !l->items[at].sel;
        sel = true;
      }
      l->caret = at;
    } else if (st & LBS_EXTENDEDSEL) {
      if (shift) {
        // The range from the anchor; Ctrl keeps what lies outside it.
        if (!ctrl)
          for (auto &it : l->items) it.sel = false;
        // The anchor stays put while shift is held: from anchor 2 a move to 5 selects 2 to 5, and
        // a later move to 1 selects 1 to 2.
        int a = std::min(l->anchor, at), b = std::max(l->anchor, at);
        for (int k = a; k <= b; k++) l->items[k].sel = true;
        sel = true;
      } else if (ctrl) {
        // Ctrl with an arrow key arrives without toggle, so the caret travels and the selection
        // stays.
        if (toggle) {
          l->items[at].sel = !l->items[at].sel;
          l->anchor = at;
          sel = true;
        }
      } else {
        for (auto &it : l->items) it.sel = false;
        l->items[at].sel = true;
        l->anchor = at;
        sel = true;
      }
      l->caret = at;
    } else {
      // A single-selection list gives notice only when the choice really changes.
      sel = l->cursel != at;
      l->cursel = l->caret = l->anchor = at;
    }
    showitem(l, st, at, clientheight(h));
  }
  // From here on the lock is free, as the repaint, the combo box and the parent's handler need it
  // to be.
  changed(h);
  if (combo && sel) combolistsel(combo, at);
  if (sel) notify(h, LBN_SELCHANGE);
}

// One row less than fits, so that a row of the old page stays in view: four full rows give a step
// of 3, and the least step is 1.
static int keyrows(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = listl(h);
  return l ? std::max(1, fullrows(l, styleof(h), clientheight(h)) - 1) : 1;
}

static void listkey(HWND h, WPARAM vk) {
  DWORD st = styleof(h);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (st & LBS_WANTKEYBOARDINPUT) {
    // The parent may act on the key first: -2 done, -1 the default, else an item to go to.
    int caret;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      ListState *l = listl(h);
      caret = l ? l->caret : 0;
    }
    // Sent without the lock, since the parent may query or change the list before it answers.
    LRESULT r = SendMessage(GetParent(h), WM_VKEYTOITEM, MAKEWPARAM(vk, caret), (LPARAM)h);
    if (r == -2) return;
    if (r >= 0) {
      usermove(h, (int)r, false, false, true);
      return;
    }
  }
  // at is set in each case that goes on to move; the others return before it is used.
  int at, n, page = keyrows(h);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    if (!l || l->items.empty()) return;
    n = (int)l->items.size();
    // With no selection cur is -1, so Down goes to item 0 and Up also ends at 0 through the clamp.
    int cur = multisel(st) ? l->caret : (l->cursel < 0 ? -1 : l->cursel);
    switch (vk) {
    case VK_UP: at = std::max(0, cur - 1); break;
    case VK_DOWN: at = std::min(n - 1, cur + 1); break;
    case VK_HOME: at = 0; break;
    case VK_END: at = n - 1; break;
    case VK_PRIOR: at = std::max(0, cur - page); break;
    // Counts from item 0 when nothing is selected, so the first Page Down moves a full page.
    case VK_NEXT: at = std::min(n - 1, std::max(cur, 0) + page); break;
    case VK_SPACE:
      // In a single-selection list the space bar does nothing here.
      if (!multisel(st)) return;
      at = std::max(cur, 0);
      break;
    default: return;
    }
  }
  if (vk == VK_SPACE) {
    // Space toggles in a multiple-selection list; in an extended one with Ctrl.
    if (st & LBS_MULTIPLESEL) usermove(h, at, false, false, true);
    else usermove(h, at, shift, true, true);
    return;
  }
  // Arrows only move the caret in a multiple-selection list, and with Ctrl in an extended one.
  usermove(h, at, shift && (st & LBS_EXTENDEDSEL), ctrl, false);
}

// A letter jumps to the next item that starts with it.
static void listchar(HWND h, int c) {
  DWORD st = styleof(h);
  int at;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    // Control characters such as Enter and Escape arrive as characters too and are left out, as
    // are lists that have no texts to search.
    if (!l || c < 32 || !hasstrings(st)) return;
    char prefix[2] = {(char)c, 0};
    // finditem starts after the current item and wraps, so pressing the same letter again walks
    // through all items that begin with it.
    at = finditem(l, multisel(st) ? l->caret : l->cursel, prefix, false);
  }
  if (at >= 0) usermove(h, at, false, false, false);
}

static void listscroll(HWND h, int bar, WPARAM wp) {
  DWORD st = styleof(h);
  RECT cr;
  GetClientRect(h, &cr);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    if (!l) return;
    if (bar == SB_VERT) {
      // As with the keys, a page keeps one row of the old view.
      int n = (int)l->items.size(), t = l->top, page = std::max(1, fullrows(l, st, cr.bottom) - 1);
      switch (LOWORD(wp)) {
      case SB_LINEUP: t--; break;
      case SB_LINEDOWN: t++; break;
      case SB_PAGEUP: t -= page; break;
      case SB_PAGEDOWN: t += page; break;
      case SB_TOP: t = 0; break;
      case SB_BOTTOM: t = n - 1; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: t = (short)HIWORD(wp); break;
      default: return;
      }
      // The last page keeps the list full.
      int last = n - 1, y = 0;
      while (last > 0 && y + itemh(l, st, last) <= cr.bottom) y += itemh(l, st, last--);
      // The rows that fit are counted from the end. Ten rows of 20 in a view of 100 stop the loop
      // at last = 4 with y = 100; item 4 no longer fits, so the greatest top is 5 and items 5 to 9
      // fill the view. When all items fit, it is 0.
      int maxtop = n ? (y + itemh(l, st, last) <= cr.bottom ? last : last + 1) : 0;
      // A last item taller than the view makes maxtop equal to n, hence the second limit of n - 1;
      // for an empty list that is -1, which the outer max turns into 0.
      l->top = std::max(0, std::min(t, std::min(maxtop, n - 1)));
    } else {
      // The offset runs from 0 to the part of the extent that does not fit. When everything fits,
      // room is 0 and the list cannot move sideways.
      int x = l->xoffset, room = std::max(0, l->hextent - (int)cr.right);
      switch (LOWORD(wp)) {
      case SB_LINELEFT: x -= 8; break;
      case SB_LINERIGHT: x += 8; break;
      case SB_PAGELEFT: x -= cr.right; break;
      case SB_PAGERIGHT: x += cr.right; break;
      case SB_LEFT: x = 0; break;
      case SB_RIGHT: x = room; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: x = (short)HIWORD(wp); break;
      default: return;
      }
      l->xoffset = std::max(0, std::min(x, room));
    }
  }
  InvalidateRect(h, nullptr, FALSE);
  updatebars(h);
}

// ---------------------------------------------------------------- mouse
static void listmouse(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD st = styleof(h);
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  RECT cr;
  GetClientRect(h, &cr);
  HWND combo;
  int at;
  bool tracking;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    if (!l) return;
    combo = l->combo;
    // This is the nearest item even for a point outside, so the combo branch below also tests
    // inside.
    at = itemat(l, st, p.y);
    tracking = l->tracking;
  }
  bool inside = PtInRect(&cr, p);
  // The low two bits of a combo box's style hold its type. A simple combo's list is always in view
  // and is handled like an ordinary list further down.
  if (combo && (styleof(combo) & 3) != CBS_SIMPLE) {
    // An open combo list has the capture: the item under the mouse is
    // highlighted, a release on one chooses it, a press outside leaves.
    bool press = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
    if (press && !inside) {
      // The list's own scroll bar scrolls it and the list stays open.
      POINT sp = p;
      ClientToScreen(h, &sp);
      // The hit test takes screen coordinates, hence the conversion from client ones.
      LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)sp.x, (WORD)(short)sp.y));
      if (hit == HTVSCROLL || hit == HTHSCROLL) {
        nctrackscrollbar(h, hit == HTVSCROLL ? SB_VERT : SB_HORZ, sp);
        // The list needs the capture again to see presses outside it, but only while its combo box
        // still exists and is still dropped down.
        if (IsWindow(combo) && SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) SetCapture(h);
        return;
      }
    }
    if (msg == WM_CAPTURECHANGED || (press && !inside)) {
      comboclose(combo, false);
      return;
    }
    // Moving off the list keeps the last highlighted item.
    if (!inside) return;
    if (msg == WM_MOUSEMOVE || press) {
      bool change;
      {
        std::lock_guard<wa::LayerMutex> g(mx);
        ListState *l = listl(h);
        // Sets the highlight directly and not through usermove, so passing over items sends no
        // selection notices; the choice counts when the button is released.
        change = l && at >= 0 && l->cursel != at;
        if (change) l->cursel = l->caret = at;
      }
      if (change) InvalidateRect(h, nullptr, FALSE);
    } else if (msg == WM_LBUTTONUP && at >= 0) {
      comboclose(combo, true);
    }
    return;
  }
  switch (msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (!IsWindowEnabled(h)) return;
    // Taking the focus sends notices to the parent, which may change the list. That is harmless
    // for at, because usermove checks it against the present items.
    if (GetFocus() != h) SetFocus(h);
    if (at < 0) return;
    usermove(h, at, (wp & MK_SHIFT) && (st & LBS_EXTENDEDSEL), (wp & MK_CONTROL) != 0, true);
    if (msg == WM_LBUTTONDBLCLK) {
      notify(h, LBN_DBLCLK);
      // notify() is silent for a list that belongs to a combo box, so the double click is sent to
      // the combo box itself.
      if (combo) SendMessage(combo, WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), (LPARAM)h);
      return;
    }
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      // Looked up again because the notices sent by usermove may have ended the window.
      if (ListState *l = listl(h)) l->tracking = true;
    }
    // With the capture, dragging goes on outside the window, and the release is seen wherever it
    // happens.
    SetCapture(h);
    return;
  case WM_MOUSEMOVE:
    // Dragging extends a single or extended selection through the items passed.
    if (!tracking || (st & LBS_MULTIPLESEL) || at < 0) return;
    // Beyond the upper or lower edge each mouse move advances one item from the current one, which
    // scrolls the list through usermove.
    if (p.y < 0 || p.y >= cr.bottom) {
      int step = p.y < 0 ? -1 : 1;
      std::lock_guard<wa::LayerMutex> g(mx);
      ListState *l = listl(h);
      at = l ? std::max(0, std::min((int)l->items.size() - 1, (multisel(st) ? l->caret : l->cursel) + step)) : at;
    }
    // In an extended list the drag acts like a shift move and stretches the range from the anchor
    // set by the press.
    usermove(h, at, (st & LBS_EXTENDEDSEL) != 0, false, false);
    return;
  case WM_LBUTTONUP:
  case WM_CAPTURECHANGED:
    if (!tracking) return;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: that message then finds no
      // tracking and returns.
      if (ListState *l = listl(h)) l->tracking = false;
    }
    if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
    return;
  }
}

// ------------------------------------------------------ window messages
namespace {

LRESULT onnccreate(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    // Made in the first step of creation, so the messages that follow already find their state.
    w->list = std::make_unique<ListState>();
    // A combo box makes its list with itself as the creation parameter.
    const CREATESTRUCT *cs = (const CREATESTRUCT *)lp;
    // For other classes the creation parameter belongs to the application and must not be taken
    // for a window handle.
    if (cs && w->cls && ieq(w->cls->name.c_str(), "ComboLBox")) w->list->combo = (HWND)cs->lpCreateParams;
  }
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT oncreate(HWND h, UINT, WPARAM, LPARAM) {
  DWORD st = styleof(h);
  int fh = fontheight(h);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (ListState *l = listl(h)) l->itemheight = fh;
  }
  // A fixed owner-drawn list asks its item height once.
  if ((st & LBS_OWNERDRAWFIXED) && !variable(st)) {
    // Sends a message to the owner, so it runs between the two locked blocks.
    int ih = measure(h, 0, 0, fh);
    std::lock_guard<wa::LayerMutex> g(mx);
    if (ListState *l = listl(h)) {
      l->itemheight = ih;
      l->measured = true;
    }
  }
  updatebars(h);
  return 0;
}

LRESULT onsetfont(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD st = styleof(h);
  DefWindowProc(h, msg, wp, lp);
  // Owner-drawn rows keep the height their owner gave. For the others one common height is enough,
  // since itemh does not look at single items there.
  if (!ownerdraw(st)) {
    int fh = fontheight(h);
    std::lock_guard<wa::LayerMutex> g(mx);
    if (ListState *l = listl(h)) l->itemheight = fh;
  }
  // lParam tells whether the sender wants the change shown at once.
  if (lp) changed(h);
  return 0;
}

LRESULT onpaint(HWND h, UINT, WPARAM, LPARAM) {
  listpaint(h);
  return 0;
}

LRESULT onsize(HWND h, UINT, WPARAM, LPARAM) {
  updatebars(h);
  return 0;
}

LRESULT onenable(HWND h, UINT, WPARAM, LPARAM) {
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

// WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_MOUSEMOVE, WM_CAPTURECHANGED.
LRESULT onmouse(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  listmouse(h, msg, wp, lp);
  return 0;
}

// An open combo list never takes the activation from its dialog.
LRESULT onmouseactivate(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_TOPMOST) return MA_NOACTIVATE;
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT onkeydown(HWND h, UINT, WPARAM wp, LPARAM) {
  listkey(h, wp);
  return 0;
}

LRESULT onchar(HWND h, UINT, WPARAM wp, LPARAM) {
  // Going through unsigned char keeps letters above 127 positive; a negative value would be
  // dropped by listchar as a control character.
  listchar(h, (int)(unsigned char)wp);
  return 0;
}

// WM_VSCROLL, WM_HSCROLL.
LRESULT onscroll(HWND h, UINT msg, WPARAM wp, LPARAM) {
  listscroll(h, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, wp);
  return 0;
}

// Three lines a notch.
LRESULT onmousewheel(HWND h, UINT, WPARAM wp, LPARAM) {
  // Turning up one notch gives 120 and so -120 / 120 * 3 = -3, that is three steps up. Each step
  // is limited by listscroll, so the ends need no check here.
  int lines = -(short)HIWORD(wp) / WHEEL_DELTA * 3;
  for (int i = 0; i < std::abs(lines); i++) listscroll(h, SB_VERT, lines < 0 ? SB_LINEUP : SB_LINEDOWN);
  return 0;
}

// Without this answer a dialog would keep arrow keys and characters for its own navigation.
LRESULT ongetdlgcode(HWND, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

LRESULT onsetfocus(HWND h, UINT, WPARAM, LPARAM) {
  InvalidateRect(h, nullptr, FALSE);
  notify(h, LBN_SETFOCUS);
  return 0;
}

LRESULT onkillfocus(HWND h, UINT, WPARAM, LPARAM) {
  InvalidateRect(h, nullptr, FALSE);
  notify(h, LBN_KILLFOCUS);
  return 0;
}

// The item under a point, and whether the point lies outside every item.
LRESULT onitemfrompoint(HWND h, UINT, WPARAM, LPARAM lp) {
  DWORD st = styleof(h);
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = listl(h);
  if (!l) return MAKELRESULT(0, 1);
  RECT cr;
  GetClientRect(h, &cr);
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  int at = itemat(l, st, p.y);
  // itemat answers the last item for empty space below it, so the item's lower edge is compared
  // with the point as well.
  bool outside = !PtInRect(&cr, p) || at < 0 || itemrect(l, st, at, cr.right).bottom <= p.y;
  return MAKELRESULT(std::max(at, 0), outside ? 1 : 0);
}

// WM_ERASEBKGND has an entry of its own because listpaint fills the whole client area itself.
const MsgRoute routes[] = {
    {WM_NCCREATE, onnccreate},
    {WM_CREATE, oncreate},
    {WM_SETFONT, onsetfont},
    {WM_PAINT, onpaint},
    {WM_ERASEBKGND, noerase},
    {WM_SIZE, onsize},
    {WM_ENABLE, onenable},
    {WM_LBUTTONDOWN, onmouse},
    {WM_LBUTTONDBLCLK, onmouse},
    {WM_LBUTTONUP, onmouse},
    {WM_MOUSEMOVE, onmouse},
    {WM_CAPTURECHANGED, onmouse},
    {WM_MOUSEACTIVATE, onmouseactivate},
    {WM_KEYDOWN, onkeydown},
    {WM_CHAR, onchar},
    {WM_VSCROLL, onscroll},
    {WM_HSCROLL, onscroll},
    {WM_MOUSEWHEEL, onmousewheel},
    {WM_GETDLGCODE, ongetdlgcode},
    {WM_SETFOCUS, onsetfocus},
    {WM_KILLFOCUS, onkillfocus},
    {LB_ITEMFROMPOINT, onitemfrompoint},
};

// --------------------------------------------------------- list messages
// What an LB_ message's handler works with; the lock is held.
struct ListCall {
  // Good for the duration of the handler, while listmessage holds the lock.
  ListState *l;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  DWORD st;
  bool strings;   // the items have texts
  // Counted before the handler runs and not updated when it adds or removes items.
  int n;          // the items
  // A wParam of -1 arrives here as -1, so handlers can test for it directly.
  int i;          // wParam as an index
  RECT cr;        // the client area
  int measured;   // an added item's height as its owner said, -1 without
};
using ListHandler = LRESULT (*)(ListCall &c);
// A row: the message, its handler, and whether the list repaints after
// (every message that may change it, whatever it answers).
struct ListRoute {
  UINT msg;
  ListHandler fn;
  bool redraw;
};

bool inrange(const ListCall &c) { return c.i >= 0 && c.i < c.n; }

// LB_ADDSTRING, LB_INSERTSTRING.
LRESULT lbadd(ListCall &c) {
  bool add = c.msg == LB_ADDSTRING;
  // LBS_SORT applies to LB_ADDSTRING alone; LB_INSERTSTRING puts the item exactly where it is
  // told, even in a sorted list.
  LRESULT r = additem(c.l, c.lp, c.strings, add && (c.st & LBS_SORT), add ? -1 : c.i);
  // r is where the item really went, which in a sorted list is known only after the insert.
  if (r >= 0 && c.measured > 0) c.l->items[r].height = c.measured;
  return r;
}

LRESULT lbdelete(ListCall &c) { return deleteitem(c.l, c.i); }

LRESULT lbreset(ListCall &c) {
  // Items, selection and scroll positions go; item height, horizontal extent and tab stops stay.
  c.l->items.clear();
  c.l->cursel = -1;
  c.l->top = c.l->caret = c.l->anchor = c.l->xoffset = 0;
  return 0;
}

LRESULT lbgetcount(ListCall &c) { return c.n; }

LRESULT lbgettext(ListCall &c) { return gettext(c.l, c.i, (char *)c.lp, c.strings); }

// An item without a text is its data.
LRESULT lbgettextlen(ListCall &c) {
  if (!inrange(c)) return LB_ERR;
  return c.strings ? (LRESULT)c.l->items[c.i].text.size() : (LRESULT)sizeof(LPARAM);
}

LRESULT lbsetcursel(ListCall &c) {
  if (multisel(c.st)) return LB_ERR;
  if (c.i < -1 || c.i >= c.n) {
    // An index out of range is an error but still clears the selection.
    c.l->cursel = -1;
    return LB_ERR;
  }
  // Clearing with -1 leaves the caret and the view where they were.
  c.l->cursel = c.i;
  if (c.i >= 0) {
    c.l->caret = c.i;
    showitem(c.l, c.st, c.i, c.cr.bottom);
  }
  // The platform answers an error for -1 although it clears the selection.
  return c.i == -1 ? LB_ERR : c.i;
}

// A multiple-selection list answers its caret.
LRESULT lbgetcursel(ListCall &c) {
  if (multisel(c.st)) return c.n ? c.l->caret : LB_ERR;
  return c.l->cursel;
}

// Item lParam (every item for -1) selected or not.
LRESULT lbsetsel(ListCall &c) {
  if (!multisel(c.st)) return LB_ERR;
  // This message has its arguments the other way round: the index is in lParam and the new state
  // in wParam, so c.i is not used.
  int at = (int)c.lp;
  if (at == -1) {
    // Setting all items at once does not move the caret, unlike setting a single one.
    for (auto &it : c.l->items) it.sel = c.wp != 0;
    return 0;
  }
  if (at < 0 || at >= c.n) return LB_ERR;
  c.l->items[at].sel = c.wp != 0;
  c.l->caret = at;
  return 0;
}

LRESULT lbgetsel(ListCall &c) {
  if (!inrange(c)) return LB_ERR;
  return multisel(c.st) ? c.l->items[c.i].sel : (c.l->cursel == c.i);
}

LRESULT lbgetselcount(ListCall &c) {
  if (!multisel(c.st)) return LB_ERR;
  int count = 0;
  for (auto &it : c.l->items) count += it.sel;
  return count;
}

// The selected items' indexes, at most wParam of them.
LRESULT lbgetselitems(ListCall &c) {
  if (!multisel(c.st)) return LB_ERR;
  int *out = (int *)c.lp, count = 0;
  // c.i is the room in the caller's array, so filling stops there even when more items are
  // selected.
  for (int k = 0; k < c.n && count < c.i && out; k++)
    if (c.l->items[k].sel) out[count++] = k;
  return count;
}

LRESULT lbselitemrange(ListCall &c) {
  if (!multisel(c.st)) return LB_ERR;
  // The ends may come in either order and are cut to the list: 5 and 2 mean items 2 to 5.
  int a = LOWORD(c.lp), b = HIWORD(c.lp);
  for (int k = std::max(0, std::min(a, b)); k <= std::max(a, b) && k < c.n; k++) c.l->items[k].sel = c.wp != 0;
  return 0;
}

// LB_FINDSTRING, LB_FINDSTRINGEXACT.
LRESULT lbfind(ListCall &c) { return finditem(c.l, c.i, (const char *)c.lp, c.msg == LB_FINDSTRINGEXACT); }

LRESULT lbselectstring(ListCall &c) {
  int at = finditem(c.l, c.i, (const char *)c.lp, false);
  // A multiple-selection list gets the index back but nothing is selected or scrolled.
  if (at >= 0 && !multisel(c.st)) {
    c.l->cursel = c.l->caret = at;
    showitem(c.l, c.st, at, c.cr.bottom);
  }
  return at;
}

LRESULT lbgettopindex(ListCall &c) { return c.l->top; }

LRESULT lbsettopindex(ListCall &c) {
  if (c.i < 0 || (c.i >= c.n && c.n)) return LB_ERR;
  c.l->top = c.i;
  return 0;
}

LRESULT lbgethorizontalextent(ListCall &c) { return c.l->hextent; }

LRESULT lbsethorizontalextent(ListCall &c) {
  c.l->hextent = std::max(0, c.i);
  // A smaller extent pulls the view back: with an extent of 500 and a width of 200 the offset can
  // be at most 300.
  c.l->xoffset = std::min(c.l->xoffset, std::max(0, c.l->hextent - (int)c.cr.right));
  return 0;
}

LRESULT lbgetitemdata(ListCall &c) { return inrange(c) ? c.l->items[c.i].data : LB_ERR; }

LRESULT lbsetitemdata(ListCall &c) {
  if (!inrange(c)) return LB_ERR;
  c.l->items[c.i].data = c.lp;
  return 0;
}

LRESULT lbsetcaretindex(ListCall &c) {
  if (!inrange(c)) return LB_ERR;
  c.l->caret = c.i;
  // A nonzero low word of lParam moves the caret without scrolling to it.
  if (!LOWORD(c.lp)) showitem(c.l, c.st, c.i, c.cr.bottom);
  return 0;
}

LRESULT lbgetcaretindex(ListCall &c) { return c.l->caret; }

LRESULT lbsetanchorindex(ListCall &c) {
  if (!inrange(c)) return LB_ERR;
  c.l->anchor = c.i;
  return 0;
}

LRESULT lbgetanchorindex(ListCall &c) { return c.l->anchor; }

LRESULT lbgetitemheight(ListCall &c) {
  // The index matters just for the variable style; other lists answer their common height for any
  // index.
  if (variable(c.st) && !inrange(c)) return LB_ERR;
  return itemh(c.l, c.st, c.i);
}

// A variable list's item, or the height of every item.
LRESULT lbsetitemheight(ListCall &c) {
  // The height is in the low word and must be 1 to 255, as for heights from measure.
  if (LOWORD(c.lp) == 0 || LOWORD(c.lp) > 255) return LB_ERR;
  if (variable(c.st)) {
    if (!inrange(c)) return LB_ERR;
    c.l->items[c.i].height = LOWORD(c.lp);
  } else {
    c.l->itemheight = LOWORD(c.lp);
  }
  return 0;
}

LRESULT lbgetitemrect(ListCall &c) {
  if (!inrange(c) || !c.lp) return LB_ERR;
  *(RECT *)c.lp = itemrect(c.l, c.st, c.i, c.cr.right);
  return 0;
}

// None: every 32 dialog units; one: every so many; more: each stop.
LRESULT lbsettabstops(ListCall &c) {
  c.l->tabs.clear();
  if (c.i == 1 && c.lp) {
    int every = std::max(1, *(const int *)c.lp);
    // A spacing of 16 gives stops at 16, 32 and so on up to 64 * 16 = 1024. Stops are kept in
    // dialog units and listpaint turns them into pixels.
    for (int k = 1; k <= 64; k++) c.l->tabs.push_back(every * k);
  } else if (c.i > 1 && c.lp) {
    // Copied, so the caller's array may go after the call.
    c.l->tabs.assign((const int *)c.lp, (const int *)c.lp + c.i);
  }
  return TRUE;
}

// Accepted without effect: the layout here is a single column.
LRESULT lbsetcolumnwidth(ListCall &) { return 0; }

// A message missing here is answered with LB_ERR by listmessage. Rows that change the state carry
// true, because the repaint also brings the scroll bars up to date.
const ListRoute listroutes[] = {
    {LB_ADDSTRING, lbadd, true},
    {LB_INSERTSTRING, lbadd, true},
    {LB_DELETESTRING, lbdelete, true},
    {LB_RESETCONTENT, lbreset, true},
    {LB_GETCOUNT, lbgetcount, false},
    {LB_GETTEXT, lbgettext, false},
    {LB_GETTEXTLEN, lbgettextlen, false},
    {LB_SETCURSEL, lbsetcursel, true},
    {LB_GETCURSEL, lbgetcursel, false},
    {LB_SETSEL, lbsetsel, true},
    {LB_GETSEL, lbgetsel, false},
    {LB_GETSELCOUNT, lbgetselcount, false},
    {LB_GETSELITEMS, lbgetselitems, false},
    {LB_SELITEMRANGE, lbselitemrange, true},
    {LB_FINDSTRING, lbfind, false},
    {LB_FINDSTRINGEXACT, lbfind, false},
    {LB_SELECTSTRING, lbselectstring, true},
    {LB_GETTOPINDEX, lbgettopindex, false},
    {LB_SETTOPINDEX, lbsettopindex, true},
    {LB_GETHORIZONTALEXTENT, lbgethorizontalextent, false},
    {LB_SETHORIZONTALEXTENT, lbsethorizontalextent, true},
    {LB_GETITEMDATA, lbgetitemdata, false},
    {LB_SETITEMDATA, lbsetitemdata, true},
    {LB_SETCARETINDEX, lbsetcaretindex, true},
    {LB_GETCARETINDEX, lbgetcaretindex, false},
    {LB_SETANCHORINDEX, lbsetanchorindex, true},
    {LB_GETANCHORINDEX, lbgetanchorindex, false},
    {LB_GETITEMHEIGHT, lbgetitemheight, false},
    {LB_SETITEMHEIGHT, lbsetitemheight, true},
    {LB_GETITEMRECT, lbgetitemrect, false},
    {LB_SETTABSTOPS, lbsettabstops, true},
    {LB_SETCOLUMNWIDTH, lbsetcolumnwidth, false},
};

// An LB_ message: its handler under the lock, then the repaint.
LRESULT listmessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD st = styleof(h);
  // Adding an item to a variable owner-drawn list asks its height first.
  int measured = -1;
  // Has to happen before the main lock below, since measure sends a message to the owner.
  if (variable(st) && (msg == LB_ADDSTRING || msg == LB_INSERTSTRING)) {
    int at;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      ListState *l = listl(h);
      // The owner is told the index asked for, or the present count when the item is to be
      // appended.
      at = l ? (msg == LB_INSERTSTRING && (int)wp >= 0 ? (int)wp : (int)l->items.size()) : 0;
    }
    measured = measure(h, at, lp, fontheight(h));
  }
  const ListRoute *route = findroute(listroutes, msg);
  LRESULT r;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = listl(h);
    // The list is looked up afresh, as the window may have gone while the owner was measuring.
    if (!l || !route) return LB_ERR;
    // Count and client area are read under the same lock the handler runs in, so its range checks
    // match the items it touches.
    ListCall c{l, msg, wp, lp, st, hasstrings(st), (int)l->items.size(), (int)(INT_PTR)wp, clientrect_of(wndl(h)),
               measured};
    r = route->fn(c);
  }
  // changed() invalidates the window and sets the scroll bars, so it waits until the lock is
  // released.
  if (route->redraw) changed(h);
  return r;
}

}  // namespace

// ------------------------------------------------------------ procedure
LRESULT CALLBACK listboxproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // LB_ITEMFROMPOINT has a number above this range, which is why it stands in routes and not in
  // listroutes.
  if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT) return listmessage(h, msg, wp, lp);
  return routemessage(routes, h, msg, wp, lp);
}

}  // namespace wa
