// List boxes: their items, selection, keys, mouse, scrolling, painting and
// owner drawing. A combo box's list is a list box too: a "ComboLBox"
// popup, or a child list for CBS_SIMPLE (combobox.cpp).
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace wa {

static DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }
static ListState *listl(HWND h) {
  WndRec *w = wndl(h);
  return w ? w->list.get() : nullptr;
}

static bool ownerdraw(DWORD st) { return st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
// Items of owner-drawn lists without strings are their data alone.
static bool hasstrings(DWORD st) { return !ownerdraw(st) || (st & LBS_HASSTRINGS); }
static bool multisel(DWORD st) { return st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
static bool variable(DWORD st) { return st & LBS_OWNERDRAWVARIABLE; }

// ----------------------------------------------------------- the items
// Shared item operations, lock held. Answer the index or an error.
static int additem(ListState *l, LPARAM lp, bool strings, bool sorted, int at) {
  ListItem it;
  if (strings) it.text = lp ? (const char *)lp : "";
  else it.data = lp;
  it.height = l->itemheight;
  int n = (int)l->items.size();
  if (sorted && strings) {
    at = (int)(std::upper_bound(l->items.begin(), l->items.end(), it,
                                [](const ListItem &a, const ListItem &b) { return strcasecmp(a.text.c_str(), b.text.c_str()) < 0; }) -
               l->items.begin());
  } else if (at < 0 || at > n) {
    if (at != -1) return LB_ERR;
    at = n;
  }
  l->items.insert(l->items.begin() + at, it);
  if (l->cursel >= at) l->cursel++;
  if (l->caret >= at && n > 0) l->caret++;
  if (l->anchor >= at && n > 0) l->anchor++;
  return at;
}
static int deleteitem(ListState *l, int at) {
  if (at < 0 || at >= (int)l->items.size()) return LB_ERR;
  l->items.erase(l->items.begin() + at);
  int n = (int)l->items.size();
  if (l->cursel == at) l->cursel = -1;
  else if (l->cursel > at) l->cursel--;
  if (l->caret > at || l->caret >= n) l->caret = std::max(0, l->caret - 1);
  if (l->anchor > at || l->anchor >= n) l->anchor = std::max(0, l->anchor - 1);
  if (l->top >= n) l->top = std::max(0, n - 1);
  return n;
}
static int finditem(ListState *l, int start, const char *text, bool exact) {
  int n = (int)l->items.size();
  if (!text || n == 0) return LB_ERR;
  size_t len = strlen(text);
  int from = (start < -1 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; k++) {
    int i = (from + k) % n;
    const std::string &t = l->items[i].text;
    if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, len) == 0) return i;
  }
  return LB_ERR;
}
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
  return variable(st) && i >= 0 && i < (int)l->items.size() ? std::max(1, l->items[i].height) : std::max(1, l->itemheight);
}
static int clientheight(HWND h) {
  RECT cr;
  GetClientRect(h, &cr);
  return cr.bottom;
}
// Items wholly in view from the top one (at least one); lock held.
static int fullrows(const ListState *l, DWORD st, int height) {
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
  if (y < 0) return std::max(0, l->top - 1);
  int at = 0;
  for (int i = l->top; i < n; i++) {
    at += itemh(l, st, i);
    if (y < at) return i;
  }
  return n - 1;
}
static RECT itemrect(const ListState *l, DWORD st, int i, int width) {
  int y = 0;
  if (i >= l->top)
    for (int k = l->top; k < i; k++) y += itemh(l, st, k);
  else
    for (int k = i; k < l->top; k++) y -= itemh(l, st, k);
  return RECT{0, y, width, y + itemh(l, st, i)};
}
// The top index that shows item i; lock held.
static void showitem(ListState *l, DWORD st, int i, int height) {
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
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l) return;
    v.cbSize = hz.cbSize = sizeof v;
    // The list keeps the bars of its style, greyed while everything fits.
    v.fMask = hz.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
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
  if (!(styleof(h) & LBS_NOREDRAW)) InvalidateRect(h, nullptr, FALSE);
  updatebars(h);
}

// --------------------------------------------------------- owner drawing
// Whom the list asks: a combo's list asks the combo's parent for the combo.
static void ownerof(HWND h, HWND *owner, UINT *type, UINT *id, HWND *item) {
  HWND combo;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    combo = l ? l->combo : nullptr;
  }
  HWND ctl = combo ? combo : h;
  *owner = GetParent(ctl);
  *type = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  *id = (UINT)GetDlgCtrlID(ctl);
  *item = ctl;
}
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
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    f = w ? w->font : nullptr;
  }
  return fontheightof(h, f);
}

// --------------------------------------------------------------- painting
static void listpaint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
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
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    font = controlfont(w ? w->font : nullptr);
  }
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
  std::vector<Draw> todo;
  std::vector<INT> tabs;
  int caret = -1;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (l) {
      int n = (int)l->items.size(), y = 0;
      for (int i = l->top; i < n && y < cr.bottom; i++) {
        int ih = itemh(l, st, i);
        bool sel = multisel(st) ? l->items[i].sel : l->cursel == i;
        todo.push_back(Draw{i, RECT{0, y, cr.right, y + ih}, sel, l->items[i].data,
                            ownerdraw(st) ? std::string() : l->items[i].text});
        y += ih;
      }
      caret = multisel(st) ? l->caret : l->cursel;
      if (n == 0) caret = -1;
      int unit = std::max<int>(1, tm.tmAveCharWidth);
      if (st & LBS_USETABSTOPS) {
        // Dialog units, four to a character; every 32 by default.
        if (l->tabs.empty()) tabs.push_back(32 * unit / 4);
        for (int t : l->tabs) tabs.push_back(t * unit / 4);
      }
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
      if (owner) SendMessage(owner, WM_DRAWITEM, id, (LPARAM)&di);
      continue;
    }
    RECT r = d.rc;
    r.right = std::max<LONG>(r.right, cr.right);
    if (d.sel) FillRect(dc, &r, hbr);
    SetTextColor(dc, d.sel ? hfg : fg);
    SetBkColor(dc, d.sel ? hbg : bg);
    int ty = r.top + (r.bottom - r.top - tm.tmHeight) / 2;
    if (st & LBS_USETABSTOPS)
      TabbedTextOut(dc, r.left + 2, ty, d.text.data(), (int)d.text.size(), (int)tabs.size(), tabs.data(), r.left + 2);
    else
      TextOut(dc, r.left + 2, ty, d.text.data(), (int)d.text.size());
    if (hasfocus) {
      RECT f = d.rc;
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
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    combo = l ? l->combo : nullptr;
  }
  if (combo) return;   // a combo's list reports through its combo box
  if (styleof(h) & LBS_NOTIFY) notifyparent(h, code);
}

// The user moved to item `at` (mouse or keys): selects as the style says.
// shift extends from the anchor, ctrl toggles or moves alone.
static void usermove(HWND h, int at, bool shift, bool ctrl, bool toggle) {
  DWORD st = styleof(h);
  bool sel = false;
  HWND combo = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    int n = l ? (int)l->items.size() : 0;
    if (!l || at < 0 || at >= n) return;
    combo = l->combo;
    if (st & LBS_NOSEL) {
      l->caret = at;
    } else if (st & LBS_MULTIPLESEL) {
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
        int a = std::min(l->anchor, at), b = std::max(l->anchor, at);
        for (int k = a; k <= b; k++) l->items[k].sel = true;
        sel = true;
      } else if (ctrl) {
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
      sel = l->cursel != at;
      l->cursel = l->caret = l->anchor = at;
    }
    showitem(l, st, at, clientheight(h));
  }
  changed(h);
  if (combo && sel) combolistsel(combo, at);
  if (sel) notify(h, LBN_SELCHANGE);
}

static int keyrows(HWND h) {
  std::lock_guard<std::recursive_mutex> g(mx);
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
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      caret = l ? l->caret : 0;
    }
    LRESULT r = SendMessage(GetParent(h), WM_VKEYTOITEM, MAKEWPARAM(vk, caret), (LPARAM)h);
    if (r == -2) return;
    if (r >= 0) {
      usermove(h, (int)r, false, false, true);
      return;
    }
  }
  int at, n, page = keyrows(h);
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l || l->items.empty()) return;
    n = (int)l->items.size();
    int cur = multisel(st) ? l->caret : (l->cursel < 0 ? -1 : l->cursel);
    switch (vk) {
    case VK_UP: at = std::max(0, cur - 1); break;
    case VK_DOWN: at = std::min(n - 1, cur + 1); break;
    case VK_HOME: at = 0; break;
    case VK_END: at = n - 1; break;
    case VK_PRIOR: at = std::max(0, cur - page); break;
    case VK_NEXT: at = std::min(n - 1, std::max(cur, 0) + page); break;
    case VK_SPACE:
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
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l || c < 32 || !hasstrings(st)) return;
    char prefix[2] = {(char)c, 0};
    at = finditem(l, multisel(st) ? l->caret : l->cursel, prefix, false);
  }
  if (at >= 0) usermove(h, at, false, false, false);
}

static void listscroll(HWND h, int bar, WPARAM wp) {
  DWORD st = styleof(h);
  RECT cr;
  GetClientRect(h, &cr);
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l) return;
    if (bar == SB_VERT) {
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
      int maxtop = n ? (y + itemh(l, st, last) <= cr.bottom ? last : last + 1) : 0;
      l->top = std::max(0, std::min(t, std::min(maxtop, n - 1)));
    } else {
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
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l) return;
    combo = l->combo;
    at = itemat(l, st, p.y);
    tracking = l->tracking;
  }
  bool inside = PtInRect(&cr, p);
  if (combo && (styleof(combo) & 3) != CBS_SIMPLE) {
    // An open combo list has the capture: the item under the mouse is
    // highlighted, a release on one chooses it, a press outside leaves.
    bool press = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
    if (press && !inside) {
      // The list's own scroll bar scrolls it and the list stays open.
      POINT sp = p;
      ClientToScreen(h, &sp);
      LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)sp.x, (WORD)(short)sp.y));
      if (hit == HTVSCROLL || hit == HTHSCROLL) {
        nctrackscrollbar(h, hit == HTVSCROLL ? SB_VERT : SB_HORZ, sp);
        if (IsWindow(combo) && SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) SetCapture(h);
        return;
      }
    }
    if (msg == WM_CAPTURECHANGED || (press && !inside)) {
      comboclose(combo, false);
      return;
    }
    if (!inside) return;
    if (msg == WM_MOUSEMOVE || press) {
      bool change;
      {
        std::lock_guard<std::recursive_mutex> g(mx);
        ListState *l = listl(h);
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
    if (GetFocus() != h) SetFocus(h);
    if (at < 0) return;
    usermove(h, at, (wp & MK_SHIFT) && (st & LBS_EXTENDEDSEL), (wp & MK_CONTROL) != 0, true);
    if (msg == WM_LBUTTONDBLCLK) {
      notify(h, LBN_DBLCLK);
      if (combo) SendMessage(combo, WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), (LPARAM)h);
      return;
    }
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      if (ListState *l = listl(h)) l->tracking = true;
    }
    SetCapture(h);
    return;
  case WM_MOUSEMOVE:
    // Dragging extends a single or extended selection through the items passed.
    if (!tracking || (st & LBS_MULTIPLESEL) || at < 0) return;
    if (p.y < 0 || p.y >= cr.bottom) {
      int step = p.y < 0 ? -1 : 1;
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      at = l ? std::max(0, std::min((int)l->items.size() - 1, (multisel(st) ? l->caret : l->cursel) + step)) : at;
    }
    usermove(h, at, (st & LBS_EXTENDEDSEL) != 0, false, false);
    return;
  case WM_LBUTTONUP:
  case WM_CAPTURECHANGED:
    if (!tracking) return;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      if (ListState *l = listl(h)) l->tracking = false;
    }
    if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
    return;
  }
}

// ------------------------------------------------------------ procedure
LRESULT CALLBACK listboxproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD st = styleof(h);
  bool strings = hasstrings(st);
  switch (msg) {
  case WM_NCCREATE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    w->list = std::make_unique<ListState>();
    // A combo box makes its list with itself as the creation parameter.
    const CREATESTRUCT *cs = (const CREATESTRUCT *)lp;
    if (cs && w->cls && ieq(w->cls->name.c_str(), "ComboLBox")) w->list->combo = (HWND)cs->lpCreateParams;
    return DefWindowProc(h, msg, wp, lp);
  }
  case WM_CREATE: {
    int fh = fontheight(h);
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      if (ListState *l = listl(h)) l->itemheight = fh;
    }
    // A fixed owner-drawn list asks its item height once.
    if ((st & LBS_OWNERDRAWFIXED) && !variable(st)) {
      int ih = measure(h, 0, 0, fh);
      std::lock_guard<std::recursive_mutex> g(mx);
      if (ListState *l = listl(h)) {
        l->itemheight = ih;
        l->measured = true;
      }
    }
    updatebars(h);
    return 0;
  }
  case WM_SETFONT: {
    DefWindowProc(h, msg, wp, lp);
    if (!ownerdraw(st)) {
      int fh = fontheight(h);
      std::lock_guard<std::recursive_mutex> g(mx);
      if (ListState *l = listl(h)) l->itemheight = fh;
    }
    if (lp) changed(h);
    return 0;
  }
  case WM_PAINT:
    listpaint(h);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_SIZE:
    updatebars(h);
    return 0;
  case WM_ENABLE:
    InvalidateRect(h, nullptr, FALSE);
    return 0;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_LBUTTONUP:
  case WM_MOUSEMOVE:
  case WM_CAPTURECHANGED:
    listmouse(h, msg, wp, lp);
    return 0;
  case WM_MOUSEACTIVATE:
    // An open combo list never takes the activation from its dialog.
    if (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_TOPMOST) return MA_NOACTIVATE;
    break;
  case WM_KEYDOWN:
    listkey(h, wp);
    return 0;
  case WM_CHAR:
    listchar(h, (int)(unsigned char)wp);
    return 0;
  case WM_VSCROLL:
  case WM_HSCROLL:
    listscroll(h, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, wp);
    return 0;
  case WM_MOUSEWHEEL: {
    int lines = -(short)HIWORD(wp) / WHEEL_DELTA * 3;
    for (int i = 0; i < std::abs(lines); i++) listscroll(h, SB_VERT, lines < 0 ? SB_LINEUP : SB_LINEDOWN);
    return 0;
  }
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SETFOCUS:
    InvalidateRect(h, nullptr, FALSE);
    notify(h, LBN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    InvalidateRect(h, nullptr, FALSE);
    notify(h, LBN_KILLFOCUS);
    return 0;
  case LB_ITEMFROMPOINT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l) return MAKELRESULT(0, 1);
    RECT cr;
    GetClientRect(h, &cr);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    int at = itemat(l, st, p.y);
    bool outside = !PtInRect(&cr, p) || at < 0 || itemrect(l, st, at, cr.right).bottom <= p.y;
    return MAKELRESULT(std::max(at, 0), outside ? 1 : 0);
  }
  }
  if (msg < LB_ADDSTRING || msg > LB_FINDSTRINGEXACT) return DefWindowProc(h, msg, wp, lp);

  // Adding an item to a variable owner-drawn list asks its height first.
  int measured = -1;
  if (variable(st) && (msg == LB_ADDSTRING || msg == LB_INSERTSTRING)) {
    int at;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      at = l ? (msg == LB_INSERTSTRING && (int)wp >= 0 ? (int)wp : (int)l->items.size()) : 0;
    }
    measured = measure(h, at, lp, fontheight(h));
  }
  LRESULT r = LB_ERR;
  bool redraw = true;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l) return LB_ERR;
    int n = (int)l->items.size();
    int i = (int)(INT_PTR)wp;
    RECT cr = clientrect_of(wndl(h));
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
      r = additem(l, lp, strings, msg == LB_ADDSTRING && (st & LBS_SORT), msg == LB_ADDSTRING ? -1 : i);
      if (r >= 0 && measured > 0) l->items[r].height = measured;
      break;
    case LB_DELETESTRING: r = deleteitem(l, i); break;
    case LB_RESETCONTENT:
      l->items.clear();
      l->cursel = -1;
      l->top = l->caret = l->anchor = l->xoffset = 0;
      r = 0;
      break;
    case LB_GETCOUNT: r = n; redraw = false; break;
    case LB_GETTEXT: r = gettext(l, i, (char *)lp, strings); redraw = false; break;
    case LB_GETTEXTLEN:
      redraw = false;
      if (i < 0 || i >= n) break;
      r = strings ? (LRESULT)l->items[i].text.size() : (LRESULT)sizeof(LPARAM);
      break;
    case LB_SETCURSEL:
      if (multisel(st)) break;
      if (i < -1 || i >= n) {
        l->cursel = -1;
        break;
      }
      l->cursel = i;
      if (i >= 0) {
        l->caret = i;
        showitem(l, st, i, cr.bottom);
      }
      // The platform answers an error for -1 although it clears the selection.
      r = i == -1 ? LB_ERR : i;
      break;
    case LB_GETCURSEL:
      redraw = false;
      if (multisel(st)) r = n ? l->caret : LB_ERR;
      else r = l->cursel;
      break;
    case LB_SETSEL: {
      if (!multisel(st)) break;
      int at = (int)lp;
      if (at == -1) {
        for (auto &it : l->items) it.sel = wp != 0;
        r = 0;
        break;
      }
      if (at < 0 || at >= n) break;
      l->items[at].sel = wp != 0;
      l->caret = at;
      r = 0;
      break;
    }
    case LB_GETSEL:
      redraw = false;
      if (i < 0 || i >= n) break;
      r = multisel(st) ? l->items[i].sel : (l->cursel == i);
      break;
    case LB_GETSELCOUNT: {
      redraw = false;
      if (!multisel(st)) break;
      int c = 0;
      for (auto &it : l->items) c += it.sel;
      r = c;
      break;
    }
    case LB_GETSELITEMS: {
      redraw = false;
      if (!multisel(st)) break;
      int *out = (int *)lp, c = 0;
      for (int k = 0; k < n && c < i && out; k++)
        if (l->items[k].sel) out[c++] = k;
      r = c;
      break;
    }
    case LB_SELITEMRANGE: {
      if (!multisel(st)) break;
      int a = LOWORD(lp), b = HIWORD(lp);
      for (int k = std::max(0, std::min(a, b)); k <= std::max(a, b) && k < n; k++) l->items[k].sel = wp != 0;
      r = 0;
      break;
    }
    case LB_FINDSTRING: r = finditem(l, i, (const char *)lp, false); redraw = false; break;
    case LB_FINDSTRINGEXACT: r = finditem(l, i, (const char *)lp, true); redraw = false; break;
    case LB_SELECTSTRING: {
      int at = finditem(l, i, (const char *)lp, false);
      if (at >= 0 && !multisel(st)) {
        l->cursel = l->caret = at;
        showitem(l, st, at, cr.bottom);
      }
      r = at;
      break;
    }
    case LB_GETTOPINDEX: r = l->top; redraw = false; break;
    case LB_SETTOPINDEX:
      if (i < 0 || (i >= n && n)) break;
      l->top = i;
      r = 0;
      break;
    case LB_GETHORIZONTALEXTENT: r = l->hextent; redraw = false; break;
    case LB_SETHORIZONTALEXTENT:
      l->hextent = std::max(0, i);
      l->xoffset = std::min(l->xoffset, std::max(0, l->hextent - (int)cr.right));
      r = 0;
      break;
    case LB_GETITEMDATA:
      redraw = false;
      if (i < 0 || i >= n) break;
      r = l->items[i].data;
      break;
    case LB_SETITEMDATA:
      if (i < 0 || i >= n) break;
      l->items[i].data = lp;
      r = 0;
      break;
    case LB_SETCARETINDEX:
      if (i < 0 || i >= n) break;
      l->caret = i;
      if (!LOWORD(lp)) showitem(l, st, i, cr.bottom);
      r = 0;
      break;
    case LB_GETCARETINDEX: r = l->caret; redraw = false; break;
    case LB_SETANCHORINDEX:
      if (i < 0 || i >= n) break;
      l->anchor = i;
      r = 0;
      break;
    case LB_GETANCHORINDEX: r = l->anchor; redraw = false; break;
    case LB_GETITEMHEIGHT:
      redraw = false;
      if (variable(st) && (i < 0 || i >= n)) break;
      r = itemh(l, st, i);
      break;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) break;
      if (variable(st)) {
        if (i < 0 || i >= n) break;
        l->items[i].height = LOWORD(lp);
      } else {
        l->itemheight = LOWORD(lp);
      }
      r = 0;
      break;
    case LB_GETITEMRECT:
      redraw = false;
      if (i < 0 || i >= n || !lp) break;
      *(RECT *)lp = itemrect(l, st, i, cr.right);
      r = 0;
      break;
    case LB_SETTABSTOPS:
      // None: every 32 dialog units; one: every so many; more: each stop.
      l->tabs.clear();
      if (i == 1 && lp) {
        int every = std::max(1, *(const int *)lp);
        for (int k = 1; k <= 64; k++) l->tabs.push_back(every * k);
      } else if (i > 1 && lp) {
        l->tabs.assign((const int *)lp, (const int *)lp + i);
      }
      r = TRUE;
      break;
    case LB_SETCOLUMNWIDTH:
      r = 0;
      redraw = false;
      break;
    default:
      redraw = false;
      break;
    }
  }
  if (redraw) changed(h);
  return r;
}

}  // namespace wa
