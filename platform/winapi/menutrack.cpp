// Menus tracked by the user: popup menus as "#32768" windows, the modal
// loop that the menu bar, the system menu and TrackPopupMenu run with the
// mouse and the keys, and the keys that open the bar.
#include "gdi.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace wa {

namespace {
constexpr int ITEMH = 19, SEPH = 9, FRAME = 3, LEFTPAD = 20, RIGHTPAD = 20;

struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;          // the "#32768" window; null for the bar
  int hot = -1;
  std::vector<RECT> items;     // client pixels of wnd
  std::vector<MenuItem> copy;  // the items as drawn
};
struct Track {
  bool on = false;
  HWND owner = nullptr;
  bool bar = false;            // levels[0] is the owner's menu bar
  bool sys = false;            // the system menu: WM_SYSCOMMAND
  std::vector<Level> levels;
  UINT chosen = 0;
  bool done = false;
  bool popup = false;          // TrackPopupMenu's: a harness answer may come at an idle moment
};
Track tk;

// At an idle moment of TrackPopupMenu's loop: an answer the harness queued
// meanwhile (an idle function calling ChoosePopup) ends it as the user's
// choice would. Answers whether the loop ends.
bool popupidle(void *) {
  if (!tk.popup || tk.levels.empty()) return false;
  std::function<UINT(HMENU, HWND)> answer;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (script.menus.empty()) return false;
    answer = std::move(script.menus.front());
    script.menus.pop_front();
  }
  tk.chosen = answer(tk.levels[0].menu, tk.owner);
  tk.done = true;
  return true;
}

std::string plain(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '&' && i + 1 < s.size()) i++;
    out += s[i];
  }
  return out;
}
int mnemonic(const std::string &s) {
  for (size_t i = 0; i + 1 < s.size(); i++)
    if (s[i] == '&') {
      if (s[i + 1] != '&') return std::tolower((unsigned char)s[i + 1]);
      i++;
    }
  return 0;
}
bool selectable(const MenuItem &it) { return !(it.type & MF_SEPARATOR); }
bool enabled(const MenuItem &it) { return !(it.state & (MF_GRAYED | MF_DISABLED)); }

std::vector<MenuItem> itemsof(HMENU m) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRec *r = menu(m);
  return r ? r->items : std::vector<MenuItem>();
}

// ------------------------------------------------------------ drawing
void layout(Level &l, int *w, int *h) {
  l.copy = itemsof(l.menu);
  l.items.clear();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int left = 0, right = 0, y = FRAME;
  for (const MenuItem &it : l.copy) {
    int ih = (it.type & MF_SEPARATOR) ? SEPH : ITEMH;
    l.items.push_back(RECT{FRAME, y, 0, y + ih});
    y += ih;
    std::string t = it.text;
    size_t tab = t.find_first_of("\t\b");
    std::string a = plain(t.substr(0, tab)), b = tab == std::string::npos ? "" : t.substr(tab + 1);
    SIZE sa{}, sb{};
    GetTextExtentPoint32(dc, a.c_str(), (int)a.size(), &sa);
    if (!b.empty()) GetTextExtentPoint32(dc, b.c_str(), (int)b.size(), &sb);
    left = std::max<int>(left, sa.cx);
    right = std::max<int>(right, sb.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int width = LEFTPAD + left + (right ? 16 + right : 0) + RIGHTPAD + 2 * FRAME;
  width = std::max(width, 60);
  for (RECT &r : l.items) r.right = width - FRAME;
  *w = width;
  *h = y + FRAME;
}

void drawcheck(HDC dc, RECT r, bool radio, COLORREF c) {
  int cx = r.left + 10, cy = (r.top + r.bottom) / 2;
  HBRUSH br = CreateSolidBrush(c);
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, pen);
  if (radio) {
    Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
  } else {
    for (int i = 0; i < 2; i++) {
      MoveToEx(dc, cx - 3, cy - 1 + i, nullptr);
      LineTo(dc, cx - 1, cy + 1 + i);
      LineTo(dc, cx + 4, cy - 4 + i);
    }
  }
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(br);
  DeleteObject(pen);
}

void drawlevel(const Level &l) {
  if (!l.wnd) return;
  HDC dc = GetDC(l.wnd);
  RECT all;
  GetClientRect(l.wnd, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  RECT e = all;
  DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  HGDIOBJ oldf = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < l.copy.size() && i < l.items.size(); i++) {
    const MenuItem &it = l.copy[i];
    RECT r = l.items[i];
    if (it.type & MF_SEPARATOR) {
      RECT s{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
      DrawEdge(dc, &s, EDGE_ETCHED, BF_TOP);
      continue;
    }
    bool hot = (int)i == l.hot, grey = (it.state & MF_GRAYED) != 0;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF fg = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, fg);
    if (it.state & MF_CHECKED) drawcheck(dc, r, (it.type & MFT_RADIOCHECK) != 0, fg);
    std::string t = it.text;
    size_t tab = t.find_first_of("\t\b");
    RECT tr{r.left + LEFTPAD, r.top, r.right - RIGHTPAD, r.bottom};
    std::string a = t.substr(0, tab);
    DrawText(dc, a.c_str(), (int)a.size(), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (tab != std::string::npos) {
      std::string b = t.substr(tab + 1);
      DrawText(dc, b.c_str(), (int)b.size(), &tr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    if (it.type & MF_POPUP) {
      int x = r.right - 10, y = (r.top + r.bottom) / 2;
      POINT tri[3] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
      HBRUSH br = CreateSolidBrush(fg);
      HPEN pen = CreatePen(PS_SOLID, 1, fg);
      HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, pen);
      Polygon(dc, tri, 3);
      SelectObject(dc, ob);
      SelectObject(dc, op);
      DeleteObject(br);
      DeleteObject(pen);
    }
  }
  SelectObject(dc, oldf);
  ReleaseDC(l.wnd, dc);
}

LRESULT CALLBACK popupproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_MOUSEACTIVATE:
    return MA_NOACTIVATE;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    for (const Level &l : tk.levels)
      if (l.wnd == h) drawlevel(l);
    return 0;
  }
  case WM_ERASEBKGND:
    return 1;
  }
  return DefWindowProc(h, msg, wp, lp);
}

void registerpopup() {
  static std::once_flag once;
  registersystemclasses();
  std::call_once(once, [] { registersystem("#32768", popupproc, 0, CS_SAVEBITS | CS_DBLCLKS); });
}

// A popup window for the menu with its top-left corner at (x, y), kept on
// the screen; flip is where it goes when it does not fit below or right.
HWND openwindow(Level &l, HWND owner, int x, int y, UINT align, POINT flip) {
  registerpopup();
  int w, h;
  layout(l, &w, &h);
  if (align & TPM_RIGHTALIGN) x -= w;
  else if (align & TPM_CENTERALIGN) x -= w / 2;
  if (align & TPM_BOTTOMALIGN) y -= h;
  else if (align & TPM_VCENTERALIGN) y -= h / 2;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (x + w > sw) x = flip.x != INT_MIN ? flip.x - w : sw - w;
  if (y + h > sh) y = flip.y != INT_MIN ? flip.y - h : sh - h;
  x = std::max(0, std::min(x, sw - w));
  y = std::max(0, std::min(y, sh - h));
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  l.wnd = CreateWindowEx(WS_EX_TOPMOST, "#32768", "", WS_POPUP, x, y, w, h, top, nullptr, nullptr, nullptr);
  if (l.wnd) {
    ShowWindow(l.wnd, SW_SHOWNA);
    drawlevel(l);
  }
  return l.wnd;
}

// ------------------------------------------------------------ the loop
RECT screenof(HWND h, RECT r) {
  POINT o{0, 0};
  ClientToScreen(h, &o);
  OffsetRect(&r, o.x, o.y);
  return r;
}
// A bar item's rectangle on the screen.
bool baritem(int index, RECT *rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(tk.owner);
  if (!w || !menubaritem(w, index, rc)) return false;
  POINT o = windoworigin_l(w);
  OffsetRect(rc, o.x, o.y);
  return true;
}
void redrawbar() {
  if (tk.bar && IsWindow(tk.owner)) ncpaint(tk.owner);
}
void sethilite(HMENU m, int index, bool on) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRec *r = menu(m);
  if (!r || index < 0 || index >= (int)r->items.size()) return;
  if (on) r->items[index].state |= MF_HILITE;
  else r->items[index].state &= ~MF_HILITE;
}

void menuselect(const Level &l, int index) {
  if (index < 0 || index >= (int)l.copy.size()) return;
  const MenuItem &it = l.copy[index];
  UINT flags = ((it.type | it.state) & 0xFFFF) | MF_HILITE;
  if (tk.sys) flags |= MF_SYSMENU;
  UINT id = (it.type & MF_POPUP) ? (UINT)index : it.id;
  SendMessage(tk.owner, WM_MENUSELECT, MAKEWPARAM(id, flags), (LPARAM)l.menu);
}

void closefrom(size_t depth) {
  while (tk.levels.size() > depth) {
    Level &l = tk.levels.back();
    if (l.wnd) DestroyWindow(l.wnd);
    tk.levels.pop_back();
  }
}

void sethot(size_t depth, int index) {
  if (depth >= tk.levels.size()) return;
  Level &l = tk.levels[depth];
  if (l.hot == index) return;
  if (!l.wnd) sethilite(l.menu, l.hot, false);
  l.hot = index;
  if (!l.wnd) {
    sethilite(l.menu, index, true);
    l.copy = itemsof(l.menu);
    redrawbar();
  } else {
    drawlevel(l);
  }
  if (index >= 0) menuselect(l, index);
}

int firstselectable(const Level &l, int from, int dir) {
  int n = (int)l.copy.size();
  for (int k = 1; k <= n; k++) {
    int i = ((from + dir * k) % n + n) % n;
    if (selectable(l.copy[i])) return i;
  }
  return -1;
}

// Opens the submenu of the hot item of the level at depth.
void opensub(size_t depth, bool keyboard) {
  closefrom(depth + 1);
  Level &l = tk.levels[depth];
  if (l.hot < 0 || l.hot >= (int)l.copy.size()) return;
  const MenuItem &it = l.copy[l.hot];
  if (!(it.type & MF_POPUP) || !enabled(it)) return;
  HMENU sub = it.sub;
  int index = l.hot;
  SendMessage(tk.owner, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(index, tk.sys && depth == 0 && !l.wnd));
  if (depth >= tk.levels.size()) return;
  Level n;
  n.menu = sub;
  RECT pr;
  int x, y;
  POINT flip{INT_MIN, INT_MIN};
  if (!tk.levels[depth].wnd) {
    if (!baritem(index, &pr)) return;
    x = pr.left;
    y = pr.bottom;
    flip.y = pr.top;
  } else {
    pr = screenof(tk.levels[depth].wnd, tk.levels[depth].items[index]);
    x = pr.right - 3;
    y = pr.top - FRAME;
    flip.x = pr.left + 3;
  }
  tk.levels.push_back(n);
  openwindow(tk.levels.back(), tk.owner, x, y, 0, flip);
  if (keyboard) sethot(tk.levels.size() - 1, firstselectable(tk.levels.back(), -1, 1));
}

void choose(size_t depth, int index) {
  const Level &l = tk.levels[depth];
  if (index < 0 || index >= (int)l.copy.size()) return;
  const MenuItem &it = l.copy[index];
  if (it.type & MF_POPUP) {
    sethot(depth, index);
    opensub(depth, true);
    return;
  }
  // A greyed item chooses nothing; the menu closes.
  if (selectable(it) && enabled(it)) tk.chosen = it.id;
  tk.done = true;
}

// The level and item under a screen point; false when the point is on none.
bool itemat(POINT p, size_t *depth, int *index) {
  for (size_t d = tk.levels.size(); d-- > 0;) {
    const Level &l = tk.levels[d];
    if (l.wnd) {
      RECT wr;
      GetWindowRect(l.wnd, &wr);
      if (!PtInRect(&wr, p)) continue;
      POINT c{p.x - wr.left, p.y - wr.top};
      *depth = d;
      *index = -1;
      for (size_t i = 0; i < l.items.size(); i++)
        if (PtInRect(&l.items[i], c)) *index = (int)i;
      return true;
    }
    for (size_t i = 0; i < l.copy.size(); i++) {
      RECT r;
      if (baritem((int)i, &r) && PtInRect(&r, p)) {
        *depth = d;
        *index = (int)i;
        return true;
      }
    }
  }
  return false;
}

void mouse(const MSG &m) {
  size_t depth = 0;
  int index = -1;
  bool on = itemat(m.pt, &depth, &index);
  bool down = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN ||
              m.message == WM_NCRBUTTONDOWN || m.message == WM_MBUTTONDOWN || m.message == WM_NCMBUTTONDOWN ||
              m.message == WM_LBUTTONDBLCLK || m.message == WM_NCLBUTTONDBLCLK;
  bool up = m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP || m.message == WM_RBUTTONUP ||
            m.message == WM_NCRBUTTONUP;
  if (!on) {
    if (down) tk.done = true;   // outside: the menu closes, the click goes nowhere
    return;
  }
  Level &l = tk.levels[depth];
  if (!l.wnd) {
    // On the bar: moving along it switches popups while one is open.
    if (down && l.hot == index && tk.levels.size() > 1) {
      closefrom(1);
      tk.done = true;
      return;
    }
    if (index != l.hot || (down && tk.levels.size() == 1)) {
      bool open = tk.levels.size() > 1;
      closefrom(1);
      sethot(0, index);
      if (open || down) opensub(0, false);
    }
    // An item of the bar without a popup is a command: chosen where the
    // button comes up, as in a popup.
    if (up && index >= 0 && index == l.hot && !(l.copy[index].type & MF_POPUP)) choose(0, index);
    return;
  }
  if (index < 0) return;
  if (index != l.hot) {
    closefrom(depth + 1);
    sethot(depth, index);
    // Resting on a submenu item opens it.
    if (l.copy[index].type & MF_POPUP) opensub(depth, false);
  }
  if (up && !(l.copy[index].type & MF_POPUP)) choose(depth, index);
}

bool menukey(WPARAM vk) {
  switch (vk) {
  case VK_MENU: case VK_F10: case VK_ESCAPE: case VK_UP: case VK_DOWN: case VK_RETURN: case VK_RIGHT: case VK_LEFT:
    return true;
  }
  return false;
}

void keys(const MSG &m) {
  size_t deep = tk.levels.size() - 1;
  Level &l = tk.levels[deep];
  switch (m.wParam) {
  case VK_MENU:
  case VK_F10:
    tk.done = true;
    return;
  case VK_ESCAPE:
    // One level closes; from the highlighted bar or the first popup the menu ends.
    if (deep == 0) tk.done = true;
    else closefrom(deep);
    return;
  case VK_UP:
  case VK_DOWN:
    if (!l.wnd) {
      if (m.wParam == VK_DOWN) opensub(0, true);
      return;
    }
    sethot(deep, firstselectable(l, l.hot < 0 ? (m.wParam == VK_DOWN ? -1 : 0) : l.hot, m.wParam == VK_DOWN ? 1 : -1));
    return;
  case VK_RETURN:   // on the bar: opens the item's popup, or chooses an item without one
    choose(deep, l.hot);
    return;
  case VK_RIGHT:
  case VK_LEFT: {
    bool right = m.wParam == VK_RIGHT;
    if (right && l.wnd && l.hot >= 0 && (l.copy[l.hot].type & MF_POPUP)) {
      opensub(deep, true);
      return;
    }
    // Left closes a submenu; at the first popup of the bar both move along the bar.
    if (!right && deep >= 1 && (deep >= 2 || tk.levels[0].wnd)) {
      closefrom(deep);
      return;
    }
    if (!tk.bar) return;
    bool open = tk.levels.size() > 1;
    closefrom(1);
    Level &b = tk.levels[0];
    int n = (int)b.copy.size();
    if (n == 0) return;
    sethot(0, ((b.hot + (right ? 1 : -1)) % n + n) % n);
    if (open) opensub(0, true);
    return;
  }
  }
}

void letter(const MSG &m) {
  size_t deep = tk.levels.size() - 1;
  Level &l = tk.levels[deep];
  int ch = std::tolower((int)(unsigned char)m.wParam);
  std::vector<int> hits;
  for (size_t i = 0; i < l.copy.size(); i++)
    if (mnemonic(l.copy[i].text) == ch) hits.push_back((int)i);
  if (hits.empty()) {
    LRESULT r = SendMessage(tk.owner, WM_MENUCHAR, MAKEWPARAM((WORD)m.wParam, l.wnd ? MF_POPUP : 0), (LPARAM)l.menu);
    int how = HIWORD(r), at = LOWORD(r);
    if (how == MNC_EXECUTE) choose(deep, at);
    else if (how == MNC_SELECT) sethot(deep, at);
    else if (how == MNC_CLOSE) tk.done = true;
    else MessageBeep(0);
    return;
  }
  if (hits.size() > 1) {
    // Several items share the letter: move among them.
    int next = hits[0];
    for (int i : hits)
      if (i > l.hot) {
        next = i;
        break;
      }
    sethot(deep, next);
    return;
  }
  sethot(deep, hits[0]);
  choose(deep, hits[0]);
}

// The loop itself. Level 0 is set up by the caller.
void run() {
  HWND owner = tk.owner;
  SetCapture(owner);
  MSG m;
  while (!tk.done && IsWindow(owner)) {
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      if (endmenu) break;
    }
    if (!modalstep(&m, popupidle, nullptr)) break;
    if (CallMsgFilter(&m, MSGF_MENU)) continue;
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
      if (m.message != WM_MOUSEWHEEL) mouse(m);
      continue;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      // The keys the menu moves with give no character: Return choosing an
      // item must not reach the focus window as typed text once the menu ends.
      if (!menukey(m.wParam)) TranslateMessage(&m);
      keys(m);
      continue;
    }
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      letter(m);
      continue;
    }
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) continue;
    DispatchMessage(&m);
  }
  if (GetCapture() == owner) ReleaseCapture();
}

void finish() {
  closefrom(tk.bar ? 1 : 0);
  if (tk.bar && !tk.levels.empty()) {
    sethilite(tk.levels[0].menu, tk.levels[0].hot, false);
    tk.levels[0].hot = -1;
    redrawbar();
  }
  tk.levels.clear();
  tk.on = false;
}
}  // namespace

// The menu bar or the system menu tracked from the mouse or the keys. start
// is the bar item to open (-1: highlight the first item only); letter a
// mnemonic to open.
void trackmenubar(HWND owner, bool sysmenu, int start, bool keyboard, int key) {
  owner = GetAncestor(owner, GA_ROOT);
  HMENU bar = sysmenu ? GetSystemMenu(owner, FALSE) : GetMenu(owner);
  if (!bar || tk.on) return;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    endmenu = false;
  }
  tk = Track();
  tk.on = true;
  tk.owner = owner;
  tk.sys = sysmenu;
  tk.bar = !sysmenu;
  SendMessage(owner, WM_ENTERMENULOOP, FALSE, 0);
  SendMessage(owner, WM_INITMENU, (WPARAM)(sysmenu ? bar : GetMenu(owner)), 0);
  if (sysmenu) {
    // The system menu opens under the caption's icon.
    RECT wr;
    GetWindowRect(owner, &wr);
    int cy = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)bar, MAKELPARAM(0, TRUE));
    Level l;
    l.menu = bar;
    tk.levels.push_back(l);
    openwindow(tk.levels.back(), owner, wr.left + GetSystemMetrics(SM_CXFRAME), wr.top + cy, 0, POINT{INT_MIN, INT_MIN});
    if (keyboard) sethot(0, firstselectable(tk.levels[0], -1, 1));
  } else {
    Level l;
    l.menu = bar;
    l.copy = itemsof(bar);
    tk.levels.push_back(l);
    if (key) {
      MSG m{owner, WM_SYSCHAR, (WPARAM)key, 0, 0, {}};
      letter(m);
    } else if (start >= 0) {
      sethot(0, start);
      opensub(0, keyboard);
    } else {
      sethot(0, firstselectable(tk.levels[0], -1, 1));
    }
  }
  if (!tk.done) run();
  UINT chosen = tk.chosen;
  finish();
  if (IsWindow(owner)) {
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(owner, WM_EXITMENULOOP, FALSE, 0);
    if (chosen) PostMessage(owner, sysmenu ? WM_SYSCOMMAND : WM_COMMAND, sysmenu ? chosen : MAKEWPARAM(chosen, 0), 0);
  }
}

// TrackPopupMenu's loop for a popup no script answers; the chosen id or 0.
UINT trackpopup(HMENU m, UINT flags, int x, int y, HWND owner) {
  if (tk.on) return 0;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    endmenu = false;
  }
  tk = Track();
  tk.on = true;
  tk.owner = owner;
  tk.popup = true;
  Level l;
  l.menu = m;
  tk.levels.push_back(l);
  openwindow(tk.levels.back(), owner, x, y, flags, POINT{INT_MIN, INT_MIN});
  run();
  UINT chosen = tk.chosen;
  finish();
  return chosen;
}

// A popup window shown while a scripted answer is given, so that the
// popup's place is the real one.
HWND showpopup(HMENU m, UINT flags, int x, int y, HWND owner) {
  Level l;
  l.menu = m;
  HWND h = openwindow(l, owner, x, y, flags, POINT{INT_MIN, INT_MIN});
  return h;
}

bool menutracking() { return tk.on; }

}  // namespace wa
