// Tooltips: a popup that shows a tool's text when the mouse rests on the
// tool. The holder of the tools relays its mouse messages (TTM_RELAYEVENT);
// a timer waits the initial delay and then watches whether the mouse left.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wa {

namespace {

// Keeps one record per tooltip window in a map guarded by mx and turns relayed mouse moves into a
// popup. tooltipproc hands a move to mousemoved, which finds the tool under the pointer and starts
// two timers: one leads to show, the other lets watch poll whether the pointer left or the time
// ran out. show asks for the text and sizes the window, and paint draws what show stored. The
// tool's window is asked for its text with mx released, because its handler may send messages back
// to the tip.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  UINT textid = 0;          // a string of hinst's table
  bool callback = false;    // asked with TTN_NEEDTEXT
  std::string text;
  LPARAM lparam = 0;
};
// current is an index into tools, so code that removes or reorders tools has to correct it under
// the same lock. It stays set after a tip is hidden, which keeps mousemoved from starting a new
// wait over the same tool.
struct TipRec {
  std::vector<Tool> tools;
  bool active = true;
  UINT initial = 0, autopop = 0, reshow = 0;   // ms
  int current = -1;          // the tool under the mouse
  bool showing = false;
  DWORD shownat = 0;
  std::string text;
  HFONT font = nullptr;
};
std::unordered_map<HWND, TipRec> tips;
const UINT_PTR SHOWTIMER = 1, WATCHTIMER = 2;
const UINT WATCHMS = 100;
const size_t TIPTEXTMAX = 80;   // szText of NMTTDISPINFO

// Call it with mx held and drop the pointer when the lock goes: WM_NCDESTROY and resettooltips
// erase records. Null means the window has no record.
TipRec *tiprec(HWND h) {
  auto it = tips.find(h);
  return it == tips.end() ? nullptr : &it->second;
}

// The other two delays follow from the initial one: 500 ms gives 5000 ms of showing and 100 ms for
// reshow.
void setdelays(TipRec &r, UINT initial) {
  r.initial = initial;
  r.autopop = initial * 10;
  r.reshow = initial / 5;
}

int findtool(const TipRec &r, HWND hwnd, UINT_PTR id) {
  for (int i = 0; i < (int)r.tools.size(); i++)
    if (r.tools[i].hwnd == hwnd && r.tools[i].id == id) return i;
  return -1;
}

void settext(Tool &t, const TOOLINFO *ti) {
  // The callback marker is tested first because it is no real pointer, and null is turned away
  // before IS_INTRESOURCE, which would take it for resource number 0. What remains is a string id
  // or a text, and a text is copied.
  t.callback = ti->lpszText == LPSTR_TEXTCALLBACK;
  t.text.clear();
  t.textid = 0;
  if (t.callback || !ti->lpszText) return;
  if (IS_INTRESOURCE(ti->lpszText)) t.textid = (UINT)(UINT_PTR)ti->lpszText;
  else t.text = ti->lpszText;
}

Tool toolof(const TOOLINFO *ti) {
  Tool t;
  t.flags = ti->uFlags;
  t.hwnd = ti->hwnd;
  t.id = ti->uId;
  t.rect = ti->rect;
  t.hinst = ti->hinst;
  settext(t, ti);
  // A caller that passes a smaller, older structure has no lParam in it, so reading the field
  // would go past its end.
  if (ti->cbSize >= sizeof(TOOLINFO)) t.lparam = ti->lParam;
  return t;
}

// The tool's area in screen pixels.
RECT screenrect(const Tool &t) {
  RECT r{};
  // With this flag id is itself a window handle and the area is that whole window. Otherwise rect
  // is in client pixels of hwnd and is shifted by the place of its client corner on the screen.
  if (t.flags & TTF_IDISHWND) {
    GetWindowRect((HWND)t.id, &r);
    return r;
  }
  POINT o{0, 0};
  ClientToScreen(t.hwnd, &o);
  r = t.rect;
  OffsetRect(&r, o.x, o.y);
  return r;
}

std::string loadtext(HINSTANCE inst, UINT id) {
  char buf[1024];
  // LoadString answers the length without the closing zero, and 0 for a missing string, which
  // becomes an empty text and so no tip.
  int n = LoadString(inst, id, buf, sizeof buf);
  return n > 0 ? std::string(buf, (size_t)n) : std::string();
}

// The text to show: the tool's own, or what its window answers.
std::string asktext(HWND tip, const Tool &t) {
  if (!t.callback) return t.textid ? loadtext(t.hinst, t.textid) : t.text;
  NMTTDISPINFO d{};
  d.hdr.hwndFrom = tip;
  d.hdr.idFrom = t.id;
  d.hdr.code = TTN_NEEDTEXT;
  // The window may write into szText, point lpszText at a text of its own, or answer a string id
  // with hinst. Starting out at szText makes the first way work without touching the pointer.
  d.lpszText = d.szText;
  d.uFlags = t.flags;
  d.lParam = t.lparam;
  SendMessage(t.hwnd, WM_NOTIFY, (WPARAM)t.id, (LPARAM)&d);
  // The callback marker as an answer would be followed as a pointer further down, so it counts as
  // no text.
  if (!d.lpszText || d.lpszText == LPSTR_TEXTCALLBACK) return std::string();
  // szText may be left without its end: read it only within its bytes.
  if (d.lpszText == d.szText) return std::string(d.szText, strnlen(d.szText, TIPTEXTMAX));
  if (IS_INTRESOURCE(d.lpszText)) return d.hinst ? loadtext(d.hinst, (UINT)(UINT_PTR)d.lpszText) : std::string();
  return d.lpszText;
}

void hide(HWND h) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    // A second call finds showing already false and does nothing, so callers need not know whether
    // the tip is up.
    if (!r || !r->showing) return;
    r->showing = false;
  }
  ShowWindow(h, SW_HIDE);
}

// Forgets the tool under the mouse: no wait, no tip.
void leave(HWND h) {
  hide(h);
  KillTimer(h, SHOWTIMER);
  KillTimer(h, WATCHTIMER);
  std::lock_guard<wa::LayerMutex> g(mx);
  if (TipRec *r = tiprec(h)) r->current = -1;
}

HFONT tipfont(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  TipRec *r = tiprec(h);
  return controlfont(r ? r->font : nullptr);
}

// Asks for the current tool's text and shows it below the pointer, kept on the screen.
void show(HWND h) {
  Tool t;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    if (!r || r->current < 0 || r->current >= (int)r->tools.size()) return;
    // A copy is taken because asktext runs the window's handler without the lock, and that handler
    // may change or delete the tool.
    t = r->tools[r->current];
  }
  KillTimer(h, SHOWTIMER);
  std::string text = asktext(h, t);
  if (text.empty()) {
    hide(h);
    return;
  }
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, tipfont(h));
  RECT tr{0, 0, 0, 0};
  DrawText(dc, text.c_str(), (int)text.size(), &tr, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  // The added 8 and 4 pixels are the borders that paint takes off again with InflateRect, 4 at
  // each side and 2 above and below. Change both together.
  int w = tr.right + 8, ht = tr.bottom + 4;
  POINT p;
  GetCursorPos(&p);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // On a screen 1920 wide a tip of 200 pixels at pointer x 1800 starts at 1720. On a height of
  // 1080, a tip 17 high at pointer y 1070 would end at 1107, so it goes above the pointer, at 1070
  // - 17 - 2 = 1051.
  int x = std::clamp((int)p.x, 0, std::max(0, sw - w));
  int y = p.y + 20;   // below the pointer's picture
  if (y + ht > sh) y = std::max(0, (int)p.y - ht - 2);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    // The record is looked up anew, since the tip may have been destroyed while the text was asked
    // for.
    if (!r) return;
    r->text = text;
    r->showing = true;
    r->shownat = now_ms();
  }
  SetWindowPos(h, HWND_TOPMOST, x, y, w, ht, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(h, nullptr, TRUE);
  SetTimer(h, WATCHTIMER, WATCHMS, nullptr);
}

// The mouse moved to pt of window from: a new tool starts the wait, or shows at once while a tip shows.
void mousemoved(HWND h, HWND from, POINT pt) {
  int k = -1;
  bool showing;
  UINT initial;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    if (!r || !r->active) return;
    for (int i = 0; i < (int)r->tools.size() && k < 0; i++) {
      const Tool &t = r->tools[i];
      // A tool that is a window matches by the sender alone, a rectangle also needs the point
      // inside it. The loop stops at the first match, so earlier tools win where areas overlap.
      if ((t.flags & TTF_IDISHWND) ? (HWND)t.id == from : (t.hwnd == from && PtInRect(&t.rect, pt))) k = i;
    }
    // Moves within one tool end here; otherwise each of them would restart the wait and the tip
    // would not come up while the mouse moves.
    if (k == r->current) return;
    showing = r->showing;
    initial = r->initial;
    r->current = k;
  }
  if (k < 0) {
    leave(h);
    return;
  }
  if (showing) {
    show(h);
    return;
  }
  // The wait comes first among the tip's timers, the watch after it.
  KillTimer(h, WATCHTIMER);
  SetTimer(h, SHOWTIMER, initial, nullptr);
  SetTimer(h, WATCHTIMER, WATCHMS, nullptr);
}

// Every WATCHMS: the mouse left the tool, or the tip has shown long enough.
void watch(HWND h) {
  Tool t;
  bool expired = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    if (!r || r->current < 0 || r->current >= (int)r->tools.size()) {
      KillTimer(h, WATCHTIMER);
      return;
    }
    t = r->tools[r->current];
    expired = r->showing && now_ms() - r->shownat >= r->autopop;
  }
  // The pointer is polled because the holder relays no moves once the mouse is outside its
  // windows.
  POINT p;
  GetCursorPos(&p);
  RECT sr = screenrect(t);
  if (!PtInRect(&sr, p) || !IsWindow(t.hwnd)) {
    leave(h);
    return;
  }
  // Hidden by time, it stays hidden until the mouse comes to another tool.
  if (expired) hide(h);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  std::string text;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (TipRec *r = tiprec(h)) text = r->text;
  }
  HBRUSH bk = GetSysColorBrush(COLOR_INFOBK);
  FillRect(dc, &c, bk);
  HBRUSH fr = CreateSolidBrush(GetSysColor(COLOR_INFOTEXT));
  FrameRect(dc, &c, fr);
  DeleteObject(fr);
  HGDIOBJ old = SelectObject(dc, tipfont(h));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT tr = c;
  InflateRect(&tr, -4, -2);
  DrawText(dc, text.c_str(), (int)text.size(), &tr, DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(h, &ps);
}

// The range ends at the middle button's double click, which leaves the wheel messages out.
bool ismouse(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK; }

}  // namespace

void resettooltips() {
  std::lock_guard<wa::LayerMutex> g(mx);
  tips.clear();
}

void tipsettools(HWND tip, HWND owner, const std::vector<std::pair<UINT_PTR, RECT>> &tools) {
  bool lost = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(tip);
    if (!r) return;
    UINT_PTR curid = 0;
    // The tool under the mouse is remembered by its id, as its index may change with the new list.
    // With ids 5, 7, 9 and 7 current, a new list 7, 9 moves current from 1 to 0; a list without 7
    // gives -1 and the tip is left.
    bool had = r->current >= 0 && r->tools[r->current].hwnd == owner;
    if (had) curid = r->tools[r->current].id;
    std::vector<Tool> kept;
    for (Tool &t : r->tools)
      if (t.hwnd != owner) kept.push_back(std::move(t));
    for (auto &p : tools) {
      Tool t;
      t.hwnd = owner;
      t.id = p.first;
      t.rect = p.second;
      t.callback = true;
      kept.push_back(std::move(t));
    }
    r->tools = std::move(kept);
    if (had) {
      r->current = findtool(*r, owner, curid);
      lost = r->current < 0;
    }
  }
  if (lost) leave(tip);
}

LRESULT CALLBACK tooltipproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_CREATE: {
    std::lock_guard<wa::LayerMutex> g(mx);
    // A fresh record is assigned, so nothing survives from an earlier window that had the same
    // handle value.
    TipRec &r = tips[h] = TipRec{};
    setdelays(r, GetDoubleClickTime());
    return 0;
  }
  case WM_NCDESTROY: {
    std::lock_guard<wa::LayerMutex> g(mx);
    tips.erase(h);
    break;
  }
  case WM_PAINT:
    paint(h);
    return 0;
  case WM_ERASEBKGND:
    // paint fills the whole client area itself, so erasing first would only flicker.
    return 1;
  case WM_TIMER:
    if (wp == SHOWTIMER) show(h);
    else if (wp == WATCHTIMER) watch(h);
    return 0;
  case WM_SETFONT: {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (TipRec *r = tiprec(h)) r->font = (HFONT)wp;
    return 0;
  }
  case WM_GETFONT:
    return (LRESULT)tipfont(h);
  case TTM_RELAYEVENT: {
    const MSG *m = (const MSG *)lp;
    if (!m || !ismouse(m->message)) return 0;
    if (m->message == WM_MOUSEMOVE) {
      mousemoved(h, m->hwnd, POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)});
      return 0;
    }
    if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MBUTTONDOWN ||
        m->message == WM_LBUTTONDBLCLK || m->message == WM_RBUTTONDBLCLK) {
      // A press takes the tip away and cancels a pending wait. current is kept, so the tip does
      // not return until the mouse has been on another tool or on none.
      hide(h);
      KillTimer(h, SHOWTIMER);
    }
    return 0;
  }
  case TTM_ACTIVATE: {
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      if (TipRec *r = tiprec(h)) r->active = wp != 0;
    }
    if (!wp) leave(h);
    return 0;
  }
  case TTM_POP:
    hide(h);
    return 0;
  case TTM_SETDELAYTIME: {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    if (!r) return 0;
    // The low word is read as signed: 0xFFFF becomes -1 and brings back the default, which for
    // TTDT_AUTOPOP is ten double click times.
    int ms = (short)LOWORD(lp);
    UINT base = GetDoubleClickTime();
    switch (wp) {
    case TTDT_AUTOMATIC: setdelays(*r, ms < 0 ? base : (UINT)ms); break;
    case TTDT_INITIAL: r->initial = ms < 0 ? base : (UINT)ms; break;
    case TTDT_AUTOPOP: r->autopop = ms < 0 ? base * 10 : (UINT)ms; break;
    case TTDT_RESHOW: r->reshow = ms < 0 ? base / 5 : (UINT)ms; break;
    }
    return 0;
  }
  case TTM_GETDELAYTIME: {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    if (!r) return 0;
    return wp == TTDT_AUTOPOP ? r->autopop : wp == TTDT_RESHOW ? r->reshow : r->initial;
  }
  case TTM_ADDTOOL: {
    const TOOLINFO *ti = (const TOOLINFO *)lp;
    if (!ti || !ti->hwnd) return FALSE;
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    if (!r) return FALSE;
    Tool t = toolof(ti);
    int k = findtool(*r, t.hwnd, t.id);
    // A tool is known by its window and id together; adding the same pair again replaces the old
    // entry in its place.
    if (k >= 0) r->tools[k] = std::move(t);
    else r->tools.push_back(std::move(t));
    return TRUE;
  }
  case TTM_DELTOOL: {
    const TOOLINFO *ti = (const TOOLINFO *)lp;
    bool lost = false;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      TipRec *r = tiprec(h);
      int k = r && ti ? findtool(*r, ti->hwnd, ti->uId) : -1;
      if (k < 0) return 0;
      r->tools.erase(r->tools.begin() + k);
      if (r->current == k) lost = true;
      else if (r->current > k) r->current--;
    }
    if (lost) leave(h);
    return 0;
  }
  case TTM_NEWTOOLRECT:
  case TTM_UPDATETIPTEXT:
  case TTM_SETTOOLINFO: {
    const TOOLINFO *ti = (const TOOLINFO *)lp;
    bool reshow = false;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      TipRec *r = tiprec(h);
      int k = r && ti ? findtool(*r, ti->hwnd, ti->uId) : -1;
      if (k < 0) return 0;
      Tool &t = r->tools[k];
      if (msg == TTM_NEWTOOLRECT) t.rect = ti->rect;
      else if (msg == TTM_UPDATETIPTEXT) {
        t.hinst = ti->hinst;
        settext(t, ti);
      } else t = toolof(ti);
      // A tip on the screen is built again for a new text, as its size depends on it. A new
      // rectangle needs no redraw; watch picks it up at its next tick.
      reshow = r->showing && r->current == k && msg != TTM_NEWTOOLRECT;
    }
    if (reshow) show(h);
    return 0;
  }
  case TTM_GETTOOLINFO:
  case TTM_GETTEXT: {
    TOOLINFO *ti = (TOOLINFO *)lp;
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    int k = r && ti ? findtool(*r, ti->hwnd, ti->uId) : -1;
    if (k < 0) return FALSE;
    const Tool &t = r->tools[k];
    if (msg == TTM_GETTOOLINFO) {
      ti->uFlags = t.flags;
      ti->rect = t.rect;
      ti->hinst = t.hinst;
      if (ti->cbSize >= sizeof(TOOLINFO)) ti->lParam = t.lparam;
    }
    if (t.callback || t.textid) {
      if (msg == TTM_GETTOOLINFO) ti->lpszText = t.callback ? LPSTR_TEXTCALLBACK : (LPSTR)(UINT_PTR)t.textid;
      else if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText)) ti->lpszText[0] = 0;
    } else if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText) && ti->lpszText != LPSTR_TEXTCALLBACK) {
      // The caller's buffer is taken to hold a tip's 80 bytes.
      size_t n = std::min(t.text.size(), TIPTEXTMAX - 1);
      // At most 79 bytes and the closing zero are written, so a text of 100 bytes comes back cut
      // to 79.
      memcpy(ti->lpszText, t.text.data(), n);
      ti->lpszText[n] = 0;
    }
    return TRUE;
  }
  case TTM_GETTOOLCOUNT: {
    std::lock_guard<wa::LayerMutex> g(mx);
    TipRec *r = tiprec(h);
    return r ? (LRESULT)r->tools.size() : 0;
  }
  }
  return DefWindowProc(h, msg, wp, lp);
}

HWND newtooltip(HWND owner) {
  return CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner,
                        nullptr, nullptr, nullptr);
}

}  // namespace wa
