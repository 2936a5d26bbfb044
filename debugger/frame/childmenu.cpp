// The in-window menu bar: painting, hit test, popup tracking and the mouse
// filter that lets a move along the bar switch from one popup to the next.
#include "frame/childmenu.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Space before and after each item's text.
enum { PAD = 6 };
// Posted to a bar whose popup must open once the popup still tracked has
// closed (a menu loop runs one popup at a time); wParam the item.
enum { CM_OPENPOPUP = WM_APP + 0x31 };

LONG_PTR word(HWND bar, int slot) { return GetWindowLongPtr(bar, slot); }
void setword(HWND bar, int slot, LONG_PTR v) { SetWindowLongPtr(bar, slot, v); }
int selected(HWND bar) { return (int)word(bar, WW_CM_SELECTED); }
HMENU barmenu(HWND bar) { return (HMENU)word(bar, WW_CM_MENU); }

// Separators take no room. A popup's state carries its item count in the
// high byte, which must not be read as flags.
bool skipped(HMENU menu, int i) {
  UINT state = GetMenuState(menu, i, MF_BYPOSITION);
  return !(state & MF_POPUP) && (state & MF_SEPARATOR);
}

std::string itemtext(HMENU menu, int i) {
  int n = GetMenuString(menu, i, nullptr, 0, MF_BYPOSITION);
  std::string s(n > 0 ? n : 0, '\0');
  if (n > 0) GetMenuString(menu, i, s.data(), n + 1, MF_BYPOSITION);
  return s;
}

int charwidth(HDC dc, char c) {
  SIZE sz{};
  GetTextExtentPoint32(dc, &c, 1, &sz);
  return sz.cx;
}

// The width of an item's text as drawn: every '&' left out.
int textwidth(HDC dc, const std::string &t) {
  int w = 0;
  for (char c : t)
    if (c != '&') w += charwidth(dc, c);
  return w;
}

// The pane the bar serves: the host's word of its pane index.
HWND servedpane(const ChildMenuClass *cls, HWND bar) {
  int index = cls->cfg.words >= WW_CM_WORDS ? (int)word(bar, WW_CM_PANE) : 0;
  return (HWND)GetWindowLongPtr(GetParent(bar), cls->cfg.paneslot + WINWORD(index ? 1 : 0));
}

void repaint(HWND bar) {
  InvalidateRect(bar, nullptr, TRUE);
  UpdateWindow(bar);
}

void deselect(HWND bar) {
  setword(bar, WW_CM_SELECTED, -1);
  repaint(bar);
}

// Draws the text from x with its '&'s left out, the character after each
// one underlined; answers the x after it.
int drawitem(const ChildMenuClass *cls, HDC dc, int x, int y, const std::string &t) {
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] == '&') {
      if (++i >= t.size()) break;
      HGDIOBJ old = SelectObject(dc, cls->underline);
      TextOut(dc, x, y, &t[i], 1);
      x += charwidth(dc, t[i]);
      SelectObject(dc, old);
      i++;
      continue;
    }
    size_t end = t.find('&', i);
    if (end == std::string::npos) end = t.size();
    TextOut(dc, x, y, &t[i], (int)(end - i));
    for (size_t k = i; k < end; k++) x += charwidth(dc, t[k]);
    i = end;
  }
  return x;
}

// A framed text whose right end is at right; answers its left x.
int drawtag(const ChildMenuClass *cls, HDC dc, int right, int y, int h, const char *text) {
  int n = (int)strlen(text);
  SIZE sz{};
  GetTextExtentPoint32(dc, text, n, &sz);
  RECT r{right - sz.cx, y, right, y + h};
  TextOut(dc, r.left, y, text, n);
  if (cls->cfg.frame) cls->cfg.frame(dc, &r, 1);
  return r.left;
}

void paint(const ChildMenuClass *cls, HWND bar) {
  // The whole bar is drawn each time: the highlight moves between items.
  InvalidateRect(bar, nullptr, TRUE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  RECT cr;
  GetClientRect(bar, &cr);
  HGDIOBJ oldfont = SelectObject(dc, cls->cfg.font);
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int y = (cr.bottom - tm.tmHeight) / 2;
  HMENU menu = barmenu(bar);
  int sel = selected(bar);
  int n = menu ? GetMenuItemCount(menu) : 0;
  int x = 0;
  for (int i = 0; i < n; i++) {
    if (skipped(menu, i)) continue;
    std::string t = itemtext(menu, i);
    if (i == sel) {
      RECT box{x, 0, x + 2 * PAD + textwidth(dc, t), cr.bottom};
      FillRect(dc, &box, cls->highbrush);
      SetTextColor(dc, cls->cfg.hightext);
    } else {
      SetTextColor(dc, cls->cfg.text);
    }
    x = drawitem(cls, dc, x + PAD, y, t) + PAD;
  }
  if (cls->cfg.caption) {
    SetTextColor(dc, cls->cfg.text);
    int right = cr.right - 10;
    HWND host = GetParent(bar);
    int pane = (int)word(bar, WW_CM_PANE);
    if (cls->cfg.secondcore && cls->cfg.secondcore(host) &&
        GetWindowLongPtr(host, cls->cfg.paneslot + WINWORD(1)))
      right = drawtag(cls, dc, right, y, tm.tmHeight, pane ? " z0 " : " z1 ");
    if (const char *caption = (const char *)word(bar, WW_CM_CAPTION))
      drawtag(cls, dc, right - 10, y, tm.tmHeight, caption);
  }
  SelectObject(dc, oldfont);
  EndPaint(bar, &ps);
}

void openpopup(ChildMenuClass *cls, HWND bar, int item) {
  HMENU sub = GetSubMenu(barmenu(bar), item);
  if (!sub) return;
  if (cls->intrack) {
    // Another bar's popup (or this one's) is still being tracked.
    PostMessage(bar, CM_OPENPOPUP, (WPARAM)item, 0);
    return;
  }
  RECT wr;
  GetWindowRect(bar, &wr);
  POINT p{cls->itemleft, 0};
  ClientToScreen(bar, &p);
  if (cls->cfg.mousefilter) cls->tracking = bar;
  cls->intrack = 1;
  TrackPopupMenu(sub, TPM_LEFTBUTTON, p.x, wr.bottom, 0, bar, nullptr);
  cls->intrack = 0;
  // Closed with or without a choice (a choice arrives as WM_COMMAND); when
  // the mouse filter switched to another item the selection stays.
  if (!cls->cfg.mousefilter) {
    deselect(bar);
  } else if (cls->tracking == bar) {
    cls->tracking = nullptr;
    deselect(bar);
  }
}

void buttondown(ChildMenuClass *cls, HWND bar, int x) {
  int item = SelectChildMenuItem(cls, bar, x);
  if (item >= 0 && GetSubMenu(barmenu(bar), item)) openpopup(cls, bar, item);
}

}  // namespace

int SelectChildMenuItem(ChildMenuClass *cls, HWND bar, int x) {
  HMENU menu = barmenu(bar);
  int n = menu ? GetMenuItemCount(menu) : 0;
  HDC dc = GetDC(bar);
  HGDIOBJ old = SelectObject(dc, cls->cfg.font);
  int left = 0, hit = -1, hitleft = 0, hitright = 0;
  for (int i = 0; i < n && hit < 0; i++) {
    if (skipped(menu, i)) continue;
    int right = left + 2 * PAD + textwidth(dc, itemtext(menu, i));
    if (right > x) {
      hit = i;
      hitleft = left;
      hitright = right;
    }
    left = right;
  }
  SelectObject(dc, old);
  ReleaseDC(bar, dc);
  if (hit < 0) {
    setword(bar, WW_CM_SELECTED, -2);
    repaint(bar);
    return -1;
  }
  if (hit == selected(bar)) return -1;
  cls->itemleft = hitleft;
  cls->itemright = hitright;
  setword(bar, WW_CM_SELECTED, hit);
  repaint(bar);
  if (GetSubMenu(menu, hit)) SetFocus(bar);
  return hit;
}

LRESULT ChildMenuProc(ChildMenuClass *cls, HWND bar, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_PAINT:
    paint(cls, bar);
    return 0;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    buttondown(cls, bar, GET_X_LPARAM(lp));
    return 0;
  case WM_MOUSEMOVE:
    // Dragging along the bar with an item highlighted.
    if (selected(bar) >= 0) buttondown(cls, bar, GET_X_LPARAM(lp));
    return 0;
  case CM_OPENPOPUP:
    if (selected(bar) == (int)wp) openpopup(cls, bar, (int)wp);
    return 0;
  case WM_LBUTTONUP: {
    int sel = selected(bar);
    HMENU menu = barmenu(bar);
    if (sel < 0 || !menu || GetSubMenu(menu, sel)) return 0;
    UINT id = GetMenuItemID(menu, sel);
    if (HWND pane = servedpane(cls, bar)) SendMessage(pane, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    if (IsWindow(bar)) deselect(bar);
    return 0;
  }
  case WM_COMMAND: {
    HWND pane = servedpane(cls, bar);
    SetFocus(cls->cfg.focuspane ? pane : GetParent(bar));
    if (pane) SendMessage(pane, WM_COMMAND, wp, lp);
    return 0;
  }
  case WM_CHAR:
    if (wp == 27) deselect(bar);
    return 0;
  case WM_KILLFOCUS: {
    int sel = selected(bar);
    setword(bar, WW_CM_REMEMBERED, sel >= 0 ? sel : -1);
    deselect(bar);
    return 0;
  }
  case WM_INITMENUPOPUP:
    if (selected(bar) == -1 && word(bar, WW_CM_REMEMBERED) >= 0) {
      setword(bar, WW_CM_SELECTED, word(bar, WW_CM_REMEMBERED));
      repaint(bar);
    }
    return 0;
  case WM_DESTROY:
    if (HMENU menu = barmenu(bar)) DestroyMenu(menu);
    setword(bar, WW_CM_MENU, 0);
    if (cls->cfg.words >= WW_CM_WORDS) {
      free((void *)word(bar, WW_CM_CAPTION));
      setword(bar, WW_CM_CAPTION, 0);
    }
    if (cls->tracking == bar) cls->tracking = nullptr;
    return 0;
  }
  return DefWindowProc(bar, msg, wp, lp);
}

int ChildMenuFilter(ChildMenuClass *cls, MSG *msg) {
  if (!msg || !cls->tracking || msg->hwnd != cls->tracking || msg->message != WM_MOUSEMOVE) return 0;
  int x = GET_X_LPARAM(msg->lParam), y = GET_Y_LPARAM(msg->lParam);
  if (x <= 0 || y < 0 || y >= cls->cfg.barh) return 0;
  if (x >= cls->itemleft && x < cls->itemright) return 0;
  msg->message = WM_LBUTTONDOWN;
  msg->wParam = 0;
  cls->tracking = nullptr;
  return 1;
}

int RegisterChildMenu(ChildMenuClass *cls, const ChildMenuConfig *cfg, WNDPROC proc) {
  *cls = ChildMenuClass{};
  cls->cfg = *cfg;
  LOGFONT lf{};
  GetObject(cfg->font, sizeof lf, &lf);
  lf.lfUnderline = TRUE;
  cls->underline = CreateFontIndirect(&lf);
  cls->highbrush = CreateSolidBrush(cfg->highlight);
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = cfg->words;
  wc.hInstance = cfg->instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = cfg->background;
  wc.lpszClassName = cfg->classname;
  cls->registered = RegisterClass(&wc) != 0;
  if (!cls->registered) {
    DeleteObject(cls->underline);
    DeleteObject(cls->highbrush);
    cls->underline = nullptr;
    cls->highbrush = nullptr;
  }
  return cls->registered;
}

void UnregisterChildMenu(ChildMenuClass *cls) {
  if (cls->underline) DeleteObject(cls->underline);
  if (cls->highbrush) DeleteObject(cls->highbrush);
  cls->underline = nullptr;
  cls->highbrush = nullptr;
  if (cls->registered) UnregisterClass(cls->cfg.classname, cls->cfg.instance);
  cls->registered = 0;
  cls->tracking = nullptr;
}

HWND CreateChildMenu(ChildMenuClass *cls, HWND host, HMENU menu, int pane) {
  if (!menu || !cls->registered) return nullptr;
  RECT cr;
  GetClientRect(host, &cr);
  int lower = cls->cfg.twopanes && pane == 1;
  HWND bar = CreateWindowEx(0, cls->cfg.classname, "", WS_CHILD | WS_BORDER, 0, lower ? cr.bottom / 2 : 0,
                            cr.right, cls->cfg.barh, host, nullptr, cls->cfg.instance, nullptr);
  if (!bar) return nullptr;
  setword(bar, WW_CM_SELECTED, -1);
  setword(bar, WW_CM_REMEMBERED, -1);
  setword(bar, WW_CM_MENU, (LONG_PTR)menu);
  if (cls->cfg.words >= WW_CM_WORDS) setword(bar, WW_CM_PANE, lower);
  ShowWindow(bar, SW_SHOWNOACTIVATE);
  return bar;
}

void SetChildMenuText(HWND bar, const char *text) {
  if (!IsWindow(bar)) return;
  // Copied before the old text goes: the caller may hand the bar its own text.
  char *copy = text ? strdup(text) : nullptr;
  free((void *)SetWindowLongPtr(bar, WW_CM_CAPTION, (LONG_PTR)copy));
  repaint(bar);
}

void ExtensionChildMenuConfig(ChildMenuConfig *cfg, HINSTANCE instance) {
  *cfg = ChildMenuConfig{};
  cfg->classname = "CHILDMENU";
  cfg->instance = instance;
  cfg->words = WW_EXTCM_WORDS;
  cfg->paneslot = WW_EXTHOST_PANE;
  cfg->focuspane = 1;
  cfg->font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  cfg->background = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  cfg->text = GetSysColor(COLOR_MENUTEXT);
  cfg->hightext = GetSysColor(COLOR_HIGHLIGHTTEXT);
  cfg->highlight = GetSysColor(COLOR_ACTIVECAPTION);
  cfg->barh = GetSystemMetrics(SM_CYMENU);
}
