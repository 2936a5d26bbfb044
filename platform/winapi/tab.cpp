// The tab control: one row of tabs (picture, then text) over a page; the
// selected tab stands raised and joins the page.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wa {

namespace {

struct TabItem {
  std::string text;
  int image = -1;
  LPARAM data = 0;   // the program's, handed back untouched
  DWORD state = 0;
  RECT rc{};         // client pixels
};
struct TabRec {
  std::vector<TabItem> items;
  int cursel = -1;
  HIMAGELIST il = nullptr;
  SIZE size{0, 0};         // TCM_SETITEMSIZE's; 0 takes the natural one
  SIZE padding{6, 3};
  HFONT font = nullptr;
  HWND tip = nullptr;
  int rowh = 0;            // the tabs' height as last placed
};
std::unordered_map<HWND, TabRec> tabs;
const int TOP = 2, RAISE = 2;

TabRec *tabrec(HWND h) {
  auto it = tabs.find(h);
  return it == tabs.end() ? nullptr : &it->second;
}

int naturalheight(HWND h, HFONT f) { return fontheightof(h, f) + 6; }

// Places the tabs left to right; lock held.
bool atbottom(HWND h) { return (GetWindowLongPtr(h, GWL_STYLE) & TCS_BOTTOM) != 0; }

// The top of the row of tabs: below the page with TCS_BOTTOM.
int rowtop(HWND h, int height) {
  if (!atbottom(h)) return TOP;
  RECT c;
  GetClientRect(h, &c);
  return c.bottom - TOP - height;
}

void place(HWND h, TabRec &r) {
  bool fixed = (GetWindowLongPtr(h, GWL_STYLE) & TCS_FIXEDWIDTH) != 0;
  int imw = 0, imh = 0;
  if (r.il) ImageList_GetIconSize(r.il, &imw, &imh);
  int height = r.size.cy > 0 ? r.size.cy : std::max(naturalheight(h, r.font), imh + 2 * r.padding.cy);
  r.rowh = height;
  int top = rowtop(h, height);
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, controlfont(r.font));
  int x = RAISE;
  for (TabItem &t : r.items) {
    int w;
    if (fixed && r.size.cx > 0) w = r.size.cx;
    else {
      SIZE ts{0, 0};
      GetTextExtentPoint32(dc, t.text.c_str(), (int)t.text.size(), &ts);
      bool pic = r.il && t.image >= 0;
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
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return;
    place(h, *r);
    tip = r->tip;
    for (int i = 0; i < (int)r->items.size(); i++) tools.push_back({(UINT_PTR)i, r->items[i].rc});
  }
  if (tip) tipsettools(tip, h, tools);
  InvalidateRect(h, nullptr, TRUE);
}

int hittest(const TabRec &r, POINT p, UINT *flags) {
  for (int i = 0; i < (int)r.items.size(); i++) {
    RECT rc = r.items[i].rc;
    if (i == r.cursel) InflateRect(&rc, RAISE, RAISE);
    if (PtInRect(&rc, p)) {
      if (flags) {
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
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r || i < 0 || i >= (int)r->items.size() || i == r->cursel) return;
  }
  NMHDR n{};
  if (notifycontrol(h, nullptr, (int)TCN_SELCHANGING, &n)) return;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r || i >= (int)r->items.size()) return;
    r->cursel = i;
  }
  InvalidateRect(h, nullptr, TRUE);
  notifycontrol(h, nullptr, (int)TCN_SELCHANGE, &n);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  std::vector<TabItem> items;
  int sel, rowh;
  HIMAGELIST il;
  HFONT f;
  SIZE pad;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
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
      if (bottom) {
        rc.bottom += RAISE;
        rc.top -= 1;
      } else {
        rc.top -= RAISE;
        rc.bottom += 1;
      }
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    }
    DrawEdge(dc, &rc, EDGE_RAISED, bottom ? BF_LEFT | BF_BOTTOM | BF_RIGHT : BF_LEFT | BF_TOP | BF_RIGHT);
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
  if (it->mask & TCIF_TEXT) t.text = it->pszText && it->pszText != LPSTR_TEXTCALLBACK ? it->pszText : "";
  if (it->mask & TCIF_IMAGE) t.image = it->iImage;
  if (it->mask & TCIF_PARAM) t.data = it->lParam;
  if (it->mask & TCIF_STATE) t.state = (t.state & ~it->dwStateMask) | (it->dwState & it->dwStateMask);
}

}  // namespace

void resettabs() {
  std::lock_guard<std::recursive_mutex> g(mx);
  tabs.clear();
}

LRESULT CALLBACK tabproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_CREATE: {
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      tabs[h] = TabRec{};
    }
    if (GetWindowLongPtr(h, GWL_STYLE) & TCS_TOOLTIPS) {
      HWND tip = newtooltip(h);
      std::lock_guard<std::recursive_mutex> g(mx);
      if (TabRec *r = tabrec(h)) r->tip = tip;
    }
    syncrects(h);
    return 0;
  }
  case WM_DESTROY: {
    HWND tip = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      if (TabRec *r = tabrec(h)) std::swap(tip, r->tip);
    }
    if (tip) DestroyWindow(tip);
    break;
  }
  case WM_NCDESTROY: {
    std::lock_guard<std::recursive_mutex> g(mx);
    tabs.erase(h);
    break;
  }
  case WM_PAINT:
    paint(h);
    return 0;
  case WM_SIZE:
    if (atbottom(h)) syncrects(h);   // the tabs follow the bottom edge
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_SETFONT: {
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      if (!r) return 0;
      r->font = (HFONT)wp;
    }
    syncrects(h);
    return 0;
  }
  case WM_GETFONT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    return (LRESULT)controlfont(r ? r->font : nullptr);
  }
  case WM_NOTIFY: {
    // The tooltip asks the tab control's parent, by tab index.
    HWND parent = GetParent(h);
    return parent ? SendMessage(parent, WM_NOTIFY, wp, lp) : 0;
  }
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    InvalidateRect(h, nullptr, TRUE);
    return 0;
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP: {
    HWND tip;
    int hit;
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      if (!r) return 0;
      tip = r->tip;
      hit = hittest(*r, p, nullptr);
    }
    relaytotip(tip, h, msg, wp, lp);
    if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && hit >= 0) {
      if (!(GetWindowLongPtr(h, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(h);
      choose(h, hit);
    } else if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP) {
      NMHDR n{};
      notifycontrol(h, nullptr, msg == WM_LBUTTONUP ? (int)NM_CLICK : (int)NM_RCLICK, &n);
    }
    return 0;
  }
  case WM_KEYDOWN: {
    if (wp != VK_LEFT && wp != VK_RIGHT) break;
    NMTCKEYDOWN k{};
    k.wVKey = (WORD)wp;
    k.flags = (UINT)HIWORD(lp);
    notifycontrol(h, nullptr, (int)TCN_KEYDOWN, &k.hdr);
    int to;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      if (!r) return 0;
      to = r->cursel + (wp == VK_LEFT ? -1 : 1);
    }
    choose(h, to);
    return 0;
  }
  case TCM_INSERTITEM: {
    const TCITEM *it = (const TCITEM *)lp;
    int i = (int)wp;
    if (!it || i < 0) return -1;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      if (!r) return -1;
      i = std::min(i, (int)r->items.size());
      TabItem t;
      setitem(t, it);
      r->items.insert(r->items.begin() + i, std::move(t));
      if (r->cursel < 0) r->cursel = 0;
      else if (r->cursel >= i) r->cursel++;
    }
    syncrects(h);
    return i;
  }
  case TCM_DELETEITEM:
  case TCM_DELETEALLITEMS: {
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      int i = (int)wp;
      if (!r) return FALSE;
      if (msg == TCM_DELETEALLITEMS) {
        r->items.clear();
        r->cursel = -1;
      } else {
        if (i < 0 || i >= (int)r->items.size()) return FALSE;
        r->items.erase(r->items.begin() + i);
        if (r->cursel == i) r->cursel = r->items.empty() ? -1 : std::min(i, (int)r->items.size() - 1);
        else if (r->cursel > i) r->cursel--;
      }
    }
    syncrects(h);
    return TRUE;
  }
  case TCM_GETITEM:
  case TCM_SETITEM: {
    TCITEM *it = (TCITEM *)lp;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      int i = (int)wp;
      if (!r || !it || i < 0 || i >= (int)r->items.size()) return FALSE;
      if (msg == TCM_GETITEM) {
        getitem(r->items[i], it);
        return TRUE;
      }
      setitem(r->items[i], it);
    }
    syncrects(h);
    return TRUE;
  }
  case TCM_GETITEMCOUNT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    return r ? (LRESULT)r->items.size() : 0;
  }
  case TCM_GETCURSEL:
  case TCM_GETCURFOCUS: {
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    return r ? r->cursel : -1;
  }
  case TCM_SETCURSEL: {
    int old;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      int i = (int)wp;
      if (!r || i < 0 || i >= (int)r->items.size()) return -1;
      old = r->cursel;
      r->cursel = i;
    }
    InvalidateRect(h, nullptr, TRUE);
    return old;
  }
  case TCM_SETITEMSIZE: {
    LRESULT old;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      if (!r) return 0;
      old = MAKELONG(r->size.cx, r->size.cy > 0 ? r->size.cy : naturalheight(h, r->font));
      r->size = SIZE{LOWORD(lp), HIWORD(lp)};
    }
    syncrects(h);
    return old;
  }
  case TCM_SETPADDING: {
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      if (!r) return 0;
      r->padding = SIZE{LOWORD(lp), HIWORD(lp)};
    }
    syncrects(h);
    return 0;
  }
  case TCM_SETIMAGELIST: {
    LRESULT old;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      if (!r) return 0;
      old = (LRESULT)r->il;
      r->il = (HIMAGELIST)lp;
    }
    syncrects(h);
    return old;
  }
  case TCM_GETIMAGELIST:
  case TCM_GETTOOLTIPS:
  case TCM_GETROWCOUNT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r) return 0;
    return msg == TCM_GETIMAGELIST ? (LRESULT)r->il : msg == TCM_GETTOOLTIPS ? (LRESULT)r->tip : 1;
  }
  case TCM_ADJUSTRECT: {
    RECT *rc = (RECT *)lp;
    if (!rc) return 0;
    int top;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      TabRec *r = tabrec(h);
      if (!r) return 0;
      top = TOP + r->rowh;
    }
    // The page lies below the tabs, inside its raised border.
    int d = wp ? -1 : 1;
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
  case TCM_GETITEMRECT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    int i = (int)wp;
    if (!r || !lp || i < 0 || i >= (int)r->items.size()) return FALSE;
    *(RECT *)lp = r->items[i].rc;
    return TRUE;
  }
  case TCM_HITTEST: {
    TCHITTESTINFO *hi = (TCHITTESTINFO *)lp;
    std::lock_guard<std::recursive_mutex> g(mx);
    TabRec *r = tabrec(h);
    if (!r || !hi) return -1;
    return hittest(*r, hi->pt, &hi->flags);
  }
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace wa
