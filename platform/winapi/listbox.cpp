// List boxes and combo boxes: their items, selection and notifications.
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

// Items of owner-drawn lists without strings are their data alone.
static bool hasstrings(DWORD style, bool combo) {
  if (combo) return !(style & CBS_OWNERDRAWFIXED) || (style & CBS_HASSTRINGS);
  return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}

// Shared item operations, lock held. Answers the index or an error.
static int additem(ListState *l, LPARAM lp, bool strings, bool sorted, int at) {
  ListItem it;
  if (strings) it.text = lp ? (const char *)lp : "";
  else it.data = lp;
  int n = (int)l->items.size();
  if (sorted && strings) {
    at = 0;
    while (at < n && strcasecmp(l->items[at].text.c_str(), it.text.c_str()) <= 0) at++;
  } else if (at < 0 || at > n) {
    if (at != -1) return LB_ERR;
    at = n;
  }
  l->items.insert(l->items.begin() + at, it);
  if (l->cursel >= at) l->cursel++;
  return at;
}
static int deleteitem(ListState *l, int at) {
  if (at < 0 || at >= (int)l->items.size()) return LB_ERR;
  l->items.erase(l->items.begin() + at);
  if (l->cursel == at) l->cursel = -1;
  else if (l->cursel > at) l->cursel--;
  if (l->top >= (int)l->items.size()) l->top = std::max(0, (int)l->items.size() - 1);
  return (int)l->items.size();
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

// -------------------------------------------------------------- LISTBOX
static bool multisel(DWORD st) { return st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }

// A selection made by the user; notifies with LBS_NOTIFY.
static void userselect(HWND h, int at, bool dbl) {
  DWORD st = styleof(h);
  bool changed = false;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l || at < 0 || at >= (int)l->items.size() || (st & LBS_NOSEL)) return;
    if (multisel(st)) {
      if (st & LBS_MULTIPLESEL) l->items[at].sel = !l->items[at].sel;
      else {
        for (auto &i : l->items) i.sel = false;
        l->items[at].sel = true;
      }
      changed = true;
    } else {
      changed = l->cursel != at;
      l->cursel = at;
    }
    l->caret = l->anchor = at;
  }
  InvalidateRect(h, nullptr, FALSE);
  if (st & LBS_NOTIFY) {
    if (changed || multisel(st)) notifyparent(h, LBN_SELCHANGE);
    if (dbl) notifyparent(h, LBN_DBLCLK);
  }
}

LRESULT CALLBACK listboxproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD st = styleof(h);
  bool strings = hasstrings(st, false);
  switch (msg) {
  case WM_NCCREATE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    wndl(h)->list = std::make_unique<ListState>();
    return TRUE;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    SetFocus(h);
    int at;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      if (!l) return 0;
      at = l->top + GET_Y_LPARAM(lp) / l->itemheight;
    }
    userselect(h, at, msg == WM_LBUTTONDBLCLK);
    return 0;
  }
  case WM_KEYDOWN: {
    int at;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      if (!l || l->items.empty()) return 0;
      int cur = multisel(st) ? l->caret : l->cursel;
      int n = (int)l->items.size();
      switch (wp) {
      case VK_UP: at = std::max(0, cur - 1); break;
      case VK_DOWN: at = std::min(n - 1, cur + 1); break;
      case VK_HOME: at = 0; break;
      case VK_END: at = n - 1; break;
      case VK_PRIOR: at = std::max(0, cur - 10); break;
      case VK_NEXT: at = std::min(n - 1, cur + 10); break;
      case VK_SPACE: at = cur; break;
      default: return 0;
      }
      if (multisel(st) && wp != VK_SPACE) {
        l->caret = at;
        return 0;
      }
    }
    userselect(h, at, false);
    return 0;
  }
  case WM_CHAR: {
    int at;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      if (!l || wp < 32) return 0;
      char prefix[2] = {(char)wp, 0};
      at = finditem(l, multisel(st) ? l->caret : l->cursel, prefix, false);
    }
    if (at >= 0) userselect(h, at, false);
    return 0;
  }
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SETFOCUS:
    if (st & LBS_NOTIFY) notifyparent(h, LBN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    if (st & LBS_NOTIFY) notifyparent(h, LBN_KILLFOCUS);
    return 0;
  }
  if (msg < LB_ADDSTRING || msg > LB_FINDSTRINGEXACT) return DefWindowProc(h, msg, wp, lp);
  std::lock_guard<std::recursive_mutex> g(mx);
  ListState *l = listl(h);
  if (!l) return LB_ERR;
  int n = (int)l->items.size();
  int i = (int)(INT_PTR)wp;
  switch (msg) {
  case LB_ADDSTRING: return additem(l, lp, strings, (st & LBS_SORT) != 0, -1);
  case LB_INSERTSTRING: return additem(l, lp, strings, false, i);
  case LB_DELETESTRING: return deleteitem(l, i);
  case LB_RESETCONTENT:
    l->items.clear();
    l->cursel = -1;
    l->top = l->caret = l->anchor = 0;
    return 0;
  case LB_GETCOUNT: return n;
  case LB_GETTEXT: return gettext(l, i, (char *)lp, strings);
  case LB_GETTEXTLEN:
    if (i < 0 || i >= n) return LB_ERR;
    return strings ? (LRESULT)l->items[i].text.size() : (LRESULT)sizeof(LPARAM);
  case LB_SETCURSEL:
    if (multisel(st)) return LB_ERR;
    if (i < -1 || i >= n) {
      l->cursel = -1;
      return LB_ERR;
    }
    l->cursel = i;
    if (i >= 0) l->caret = i;
    // The platform answers an error for -1 although it clears the selection.
    return i == -1 ? LB_ERR : i;
  case LB_GETCURSEL:
    if (multisel(st)) return n ? l->caret : LB_ERR;
    return l->cursel;
  case LB_SETSEL: {
    if (!multisel(st)) return LB_ERR;
    int at = (int)lp;
    if (at == -1) {
      for (auto &it : l->items) it.sel = wp != 0;
      return 0;
    }
    if (at < 0 || at >= n) return LB_ERR;
    l->items[at].sel = wp != 0;
    l->caret = at;
    return 0;
  }
  case LB_GETSEL:
    if (i < 0 || i >= n) return LB_ERR;
    return multisel(st) ? l->items[i].sel : (l->cursel == i);
  case LB_GETSELCOUNT: {
    if (!multisel(st)) return LB_ERR;
    int c = 0;
    for (auto &it : l->items) c += it.sel;
    return c;
  }
  case LB_GETSELITEMS: {
    if (!multisel(st)) return LB_ERR;
    int *out = (int *)lp, c = 0;
    for (int k = 0; k < n && c < i; k++)
      if (l->items[k].sel) out[c++] = k;
    return c;
  }
  case LB_SELITEMRANGE: {
    if (!multisel(st)) return LB_ERR;
    int a = LOWORD(lp), b = HIWORD(lp);
    for (int k = std::max(0, a); k <= b && k < n; k++) l->items[k].sel = wp != 0;
    return 0;
  }
  case LB_FINDSTRING: return finditem(l, i, (const char *)lp, false);
  case LB_FINDSTRINGEXACT: return finditem(l, i, (const char *)lp, true);
  case LB_SELECTSTRING: {
    int at = finditem(l, i, (const char *)lp, false);
    if (at >= 0 && !multisel(st)) l->cursel = at;
    return at;
  }
  case LB_GETTOPINDEX: return l->top;
  case LB_SETTOPINDEX:
    if (i < 0 || (i >= n && n)) return LB_ERR;
    l->top = i;
    return 0;
  case LB_GETHORIZONTALEXTENT: return l->hextent;
  case LB_SETHORIZONTALEXTENT: l->hextent = i; return 0;
  case LB_GETITEMDATA:
    if (i < 0 || i >= n) return LB_ERR;
    return l->items[i].data;
  case LB_SETITEMDATA:
    if (i < 0 || i >= n) return LB_ERR;
    l->items[i].data = lp;
    return 0;
  case LB_SETCARETINDEX:
    if (i < 0 || i >= n) return LB_ERR;
    l->caret = i;
    return 0;
  case LB_GETCARETINDEX: return l->caret;
  case LB_GETITEMHEIGHT: return l->itemheight;
  case LB_SETITEMHEIGHT:
    if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
    l->itemheight = LOWORD(lp);
    return 0;
  case LB_GETITEMRECT: {
    if (i < 0 || i >= n || !lp) return LB_ERR;
    RECT cr = clientrect_of(wndl(h));
    *(RECT *)lp = RECT{0, (i - l->top) * l->itemheight, cr.right, (i - l->top + 1) * l->itemheight};
    return 0;
  }
  case LB_SETTABSTOPS:
  case LB_SETCOLUMNWIDTH:
    return TRUE;
  }
  return LB_ERR;
}

// ------------------------------------------------------------- COMBOBOX
static bool hasedit(DWORD st) { return (st & 3) != CBS_DROPDOWNLIST; }

static void combouserselect(HWND h, int at) {
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l || at < 0 || at >= (int)l->items.size() || l->cursel == at) return;
    l->cursel = at;
    l->edit = l->items[at].text;
    l->editselstart = 0;
    l->editselend = (int)l->edit.size();
  }
  InvalidateRect(h, nullptr, FALSE);
  notifyparent(h, CBN_SELCHANGE);
}

LRESULT CALLBACK comboproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD st = styleof(h);
  bool strings = hasstrings(st, true);
  switch (msg) {
  case WM_NCCREATE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    wndl(h)->list = std::make_unique<ListState>();
    return TRUE;
  }
  case WM_SETTEXT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    if (!l) return CB_ERR;
    const char *t = lp ? (const char *)lp : "";
    if (!hasedit(st)) {
      // Without an edit field the text must be one of the items.
      int at = finditem(l, -1, t, true);
      if (at < 0) return CB_ERR;
      l->cursel = at;
      l->edit = l->items[at].text;
      return TRUE;
    }
    l->edit = std::string(t).substr(0, l->editlimit);
    return TRUE;
  }
  case WM_GETTEXT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    char *buf = (char *)lp;
    if (!l || !buf || !wp) return 0;
    size_t n = std::min(l->edit.size(), (size_t)wp - 1);
    memcpy(buf, l->edit.data(), n);
    buf[n] = 0;
    return (LRESULT)n;
  }
  case WM_GETTEXTLENGTH: {
    std::lock_guard<std::recursive_mutex> g(mx);
    ListState *l = listl(h);
    return l ? (LRESULT)l->edit.size() : 0;
  }
  case WM_CHAR: {
    int c = (int)(unsigned char)wp;
    if (!hasedit(st)) {
      int at;
      {
        std::lock_guard<std::recursive_mutex> g(mx);
        ListState *l = listl(h);
        if (!l || c < 32) return 0;
        char prefix[2] = {(char)c, 0};
        at = finditem(l, l->cursel, prefix, false);
      }
      if (at >= 0) combouserselect(h, at);
      return 0;
    }
    bool full = false;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      if (!l) return 0;
      int a = std::min(l->editselstart, l->editselend), b = std::max(l->editselstart, l->editselend);
      a = std::min(a, (int)l->edit.size());
      b = std::min(b, (int)l->edit.size());
      if (c == 8) {
        if (a == b) {
          if (a == 0) return 0;
          a--;
        }
        l->edit.erase(a, b - a);
        l->editselstart = l->editselend = a;
      } else if (c >= 32) {
        full = (int)l->edit.size() - (b - a) >= l->editlimit;
        if (st & CBS_UPPERCASE) c = toupper(c);
        if (st & CBS_LOWERCASE) c = tolower(c);
        if (!full) {
          l->edit.replace(a, b - a, 1, (char)c);
          l->editselstart = l->editselend = a + 1;
        }
      } else {
        return 0;
      }
    }
    if (full) {
      MessageBeep(MB_OK);
      return 0;
    }
    notifyparent(h, CBN_EDITUPDATE);
    notifyparent(h, CBN_EDITCHANGE);
    return 0;
  }
  case WM_KEYDOWN: {
    int at;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      if (!l || l->items.empty()) return 0;
      int n = (int)l->items.size();
      if (wp == VK_UP) at = std::max(0, l->cursel - 1);
      else if (wp == VK_DOWN) at = std::min(n - 1, l->cursel + 1);
      else if (wp == VK_F4) {
        at = -2;
      } else return 0;
    }
    if (at == -2) SendMessage(h, CB_SHOWDROPDOWN, !SendMessage(h, CB_GETDROPPEDSTATE, 0, 0), 0);
    else combouserselect(h, at);
    return 0;
  }
  case CB_SHOWDROPDOWN: {
    bool was;
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      ListState *l = listl(h);
      if (!l || (st & 3) == CBS_SIMPLE) return TRUE;
      was = l->dropped;
      l->dropped = wp != 0;
    }
    if (wp && !was) notifyparent(h, CBN_DROPDOWN);
    if (!wp && was) notifyparent(h, CBN_CLOSEUP);
    return TRUE;
  }
  case WM_LBUTTONDOWN:
    SetFocus(h);
    return 0;
  case WM_SETFOCUS:
    notifyparent(h, CBN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    SendMessage(h, CB_SHOWDROPDOWN, FALSE, 0);
    notifyparent(h, CBN_KILLFOCUS);
    return 0;
  case WM_GETDLGCODE:
    return DLGC_WANTCHARS | DLGC_WANTARROWS | (hasedit(st) ? DLGC_HASSETSEL : 0);
  }
  if (msg < CB_GETEDITSEL || msg > CB_SETHORIZONTALEXTENT) return DefWindowProc(h, msg, wp, lp);
  std::lock_guard<std::recursive_mutex> g(mx);
  ListState *l = listl(h);
  if (!l) return CB_ERR;
  int n = (int)l->items.size();
  int i = (int)(INT_PTR)wp;
  switch (msg) {
  case CB_ADDSTRING: return additem(l, lp, strings, (st & CBS_SORT) != 0, -1);
  case CB_INSERTSTRING: return additem(l, lp, strings, false, i);
  case CB_DELETESTRING: return deleteitem(l, i);
  case CB_RESETCONTENT:
    l->items.clear();
    l->cursel = -1;
    if (!hasedit(st)) l->edit.clear();
    return CB_OKAY;
  case CB_GETCOUNT: return n;
  case CB_GETLBTEXT: return gettext(l, i, (char *)lp, strings);
  case CB_GETLBTEXTLEN:
    if (i < 0 || i >= n) return CB_ERR;
    return strings ? (LRESULT)l->items[i].text.size() : (LRESULT)sizeof(LPARAM);
  case CB_SETCURSEL:
    if (i < 0 || i >= n) {
      l->cursel = -1;
      l->edit.clear();
      return CB_ERR;
    }
    l->cursel = i;
    l->edit = l->items[i].text;
    return i;
  case CB_GETCURSEL: return l->cursel;
  case CB_FINDSTRING: return finditem(l, i, (const char *)lp, false);
  case CB_FINDSTRINGEXACT: return finditem(l, i, (const char *)lp, true);
  case CB_SELECTSTRING: {
    int at = finditem(l, i, (const char *)lp, false);
    if (at >= 0) {
      l->cursel = at;
      l->edit = l->items[at].text;
    }
    return at;
  }
  case CB_GETITEMDATA:
    if (i < 0 || i >= n) return CB_ERR;
    return l->items[i].data;
  case CB_SETITEMDATA:
    if (i < 0 || i >= n) return CB_ERR;
    l->items[i].data = lp;
    return CB_OKAY;
  case CB_LIMITTEXT:
    l->editlimit = i > 0 ? i : 0x7FFFFFFE;
    return TRUE;
  case CB_GETEDITSEL:
    if (!hasedit(st)) return CB_ERR;
    if (wp) *(DWORD *)wp = l->editselstart;
    if (lp) *(DWORD *)lp = l->editselend;
    return MAKELRESULT(l->editselstart, l->editselend);
  case CB_SETEDITSEL: {
    if (!hasedit(st)) return CB_ERR;
    int a = (short)LOWORD(lp), b = (short)HIWORD(lp), len = (int)l->edit.size();
    if (a == -1) {
      l->editselstart = l->editselend;
      return TRUE;
    }
    l->editselstart = std::min(a, len);
    l->editselend = (b == -1 || b > len) ? len : b;
    return TRUE;
  }
  case CB_GETDROPPEDSTATE: return l->dropped;
  case CB_SETEXTENDEDUI: l->extendedui = wp != 0; return CB_OKAY;
  case CB_GETEXTENDEDUI: return l->extendedui;
  case CB_GETITEMHEIGHT: return l->itemheight;
  case CB_SETITEMHEIGHT:
    if (LOWORD(lp) == 0) return CB_ERR;
    l->itemheight = LOWORD(lp);
    return 0;
  case CB_GETHORIZONTALEXTENT: return l->hextent;
  case CB_SETHORIZONTALEXTENT: l->hextent = i; return 0;
  case CB_GETDROPPEDCONTROLRECT:
    if (lp) {
      RECT r = clientrect_of(wndl(h));
      *(RECT *)lp = r;
    }
    return TRUE;
  }
  return CB_ERR;
}

}  // namespace wa
