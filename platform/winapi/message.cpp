// Per-thread message queues, sending and posting, hooks and timers.
#include "desktop.h"
#include "holdinput.h"
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <time.h>

namespace wa {

static std::unordered_map<DWORD, std::unique_ptr<Queue>> queues;
static bool altalone;

bool takealtalone() {
  std::lock_guard<wa::LayerMutex> g(mx);
  bool r = altalone;
  altalone = false;
  return r;
}
static std::atomic<uint64_t> epoch{1};
static std::atomic<size_t> timercount{0};

void wake() {
  epoch.fetch_add(1, std::memory_order_release);
  cv.notify_all();
  displaywake();   // [display] a GUI thread waiting on the desktop
}

Queue &queue(DWORD thread) {
  // The calling thread's own queue is looked up once: the run loop peeks
  // for messages between instructions.
  static thread_local Queue *own;
  bool self = thread == curthread();
  if (self && own) return *own;
  auto &q = queues[thread];
  if (!q) {
    q = std::make_unique<Queue>();
    q->thread = thread;
  }
  if (self) own = q.get();
  return *q;
}

DWORD now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (DWORD)((uint64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// ---------------------------------------------------------------- hooks
struct HookRec {
  HHOOK h;
  int id;
  HOOKPROC proc;
  DWORD thread;   // 0: every thread
};
static std::vector<HookRec> hooks;   // most recently installed first

static HookRec *nexthook(size_t from, int id, DWORD thread, size_t &at) {
  for (size_t i = from; i < hooks.size(); i++)
    if (hooks[i].id == id && (hooks[i].thread == 0 || hooks[i].thread == thread)) {
      at = i;
      return &hooks[i];
    }
  return nullptr;
}
bool hashooks(int id) {
  std::lock_guard<wa::LayerMutex> g(mx);
  size_t at;
  return nexthook(0, id, curthread(), at) != nullptr;
}
LRESULT callhooks(int id, int code, WPARAM wp, LPARAM lp) {
  HOOKPROC proc;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    size_t at;
    HookRec *r = nexthook(0, id, curthread(), at);
    if (!r) return 0;
    proc = r->proc;
  }
  return proc(code, wp, lp);
}

LRESULT callproc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  if (msg != WM_CLOSE) return proc(h, msg, wp, lp);
  scriptclosing(h, false);
  LRESULT r = proc(h, msg, wp, lp);
  scriptclosing(h, true);
  return r;
}

// --------------------------------------------------------------- timers
struct TimerRec {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  DWORD due;
  TIMERPROC proc;
  DWORD thread;
  bool pending = false;   // a WM_TIMER for it waits in the queue
  bool forced = false;    // due once now, for the harness, whatever its time
};
static std::vector<TimerRec> timers;
static UINT_PTR nexttimer = 0x7FF0;
static bool firealltimers = false;

// The harness makes every timer of the thread due exactly once: each one
// marked fires and loses its mark, so one that survives its own dispatch
// does not shadow the others.
void forcetimers(bool on) {
  std::lock_guard<wa::LayerMutex> g(mx);
  firealltimers = on;
  DWORD self = curthread();
  for (auto &tr : timers) tr.forced = on && tr.thread == self;
}

void killtimers(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  timers.erase(std::remove_if(timers.begin(), timers.end(), [h](const TimerRec &t) { return t.hwnd == h; }),
               timers.end());
  timercount = timers.size();
}

void postfront(const MSG &m) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    queue(curthread()).posted.push_front(m);
  }
  wake();
}

static bool isdescendant(HWND filter, HWND h) {
  if (!filter) return true;
  if (filter == (HWND)-1) return h == nullptr;
  if (h == filter) return true;
  for (WndRec *w = wndl(h); w && (w->style & WS_CHILD); w = wndl(w->parent))
    if (w->parent == filter) return true;
  return false;
}
static bool inrange(UINT msg, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return msg >= first && msg <= last;
}

// Runs the messages other threads sent to this one. Lock held on entry and exit.
static void runsent(std::unique_lock<wa::LayerMutex> &lk, Queue &q) {
  while (!q.sent.empty()) {
    SentMsg *s = q.sent.front();
    q.sent.pop_front();
    WndRec *w = wndl(s->hwnd);
    WNDPROC proc = w ? w->proc : nullptr;
    lk.unlock();
    LRESULT r = proc ? callproc(proc, s->hwnd, s->msg, s->wp, s->lp) : 0;
    lk.lock();
    s->result = r;
    s->done = true;
    wake();
  }
}

// One try at the next message for this thread: sent messages first, then
// posted ones, then WM_QUIT, paints and timers. Lock held.
static bool fetch(std::unique_lock<wa::LayerMutex> &lk, MSG *m, HWND hwnd, UINT first, UINT last, bool remove) {
  Queue &q = queue(curthread());
  runsent(lk, q);
  // Raw mouse input becomes messages when the queue has run dry, then the
  // desktop's input [display], one event at a time: each goes where the
  // focus and the mouse are once everything before it was taken.
  while (q.posted.empty() && (takerawmouse(lk) || displaytakeinput(lk))) {
  }
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!isdescendant(hwnd, it->hwnd) || !inrange(it->message, first, last)) continue;
    *m = *it;
    if (remove) {
      q.posted.erase(it);
      // The key state follows the keys as their messages are taken.
      BYTE &k = script.keys[m->wParam & 0xFF];
      if (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN) {
        // Alt alone opens the menu bar when let go; any other key spoils it.
        if (m->wParam == VK_MENU) altalone = altalone || !(k & 0x80);
        else altalone = false;
        if (!(k & 0x80)) k ^= 1;
        k |= 0x80;
      } else if (m->message == WM_KEYUP || m->message == WM_SYSKEYUP) {
        k &= ~0x80;
      }
      // [display] Shift, Control and Alt also set their left or right code.
      bool key = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN || m->message == WM_KEYUP ||
                 m->message == WM_SYSKEYUP;
      if (key && m->wParam >= VK_SHIFT && m->wParam <= VK_MENU) {
        bool right = m->wParam == VK_SHIFT ? ((m->lParam >> 16) & 0xFF) == 0x36 : ((m->lParam >> 16) & KF_EXTENDED) != 0;
        script.keys[VK_LSHIFT + 2 * (m->wParam - VK_SHIFT) + right] = k;
      }
    }
    return true;
  }
  if (q.quit && inrange(WM_QUIT, first, last)) {
    *m = MSG{nullptr, WM_QUIT, (WPARAM)q.quitcode, 0, now_ms(), {}};
    if (remove) q.quit = false;
    return true;
  }
  if (inrange(WM_PAINT, first, last)) paintexposedrows();
  if (paintpending && inrange(WM_PAINT, first, last)) {
    // Paint messages come when nothing else waits, deepest windows last. A
    // frame that waits is painted first, at once, with WM_NCPAINT.
    bool any = false;
    std::vector<HWND> todo = toplevel;
    for (size_t i = 0; i < todo.size(); i++) {
      WndRec *w = wndl(todo[i]);
      if (!w || !(w->style & WS_VISIBLE)) continue;
      if (w->invalid || w->ncinvalid) any = true;
      if (w->ncinvalid && w->thread == q.thread && isdescendant(hwnd, w->h)) {
        HWND h = w->h;
        w->ncinvalid = false;
        lk.unlock();
        SendMessage(h, WM_NCPAINT, 1, 0);
        lk.lock();
        return fetch(lk, m, hwnd, first, last, remove);
      }
      if (w->invalid && w->thread == q.thread && isdescendant(hwnd, w->h)) {
        *m = MSG{w->h, WM_PAINT, 0, 0, now_ms(), {}};
        return true;
      }
      todo.insert(todo.end(), w->kids.begin(), w->kids.end());
    }
    // Hidden windows get invalidated again when they are shown.
    if (!any) paintpending = false;
  }
  if (!timers.empty() && inrange(WM_TIMER, first, last)) {
    DWORD t = now_ms();
    for (auto &tr : timers) {
      if (tr.thread != q.thread || tr.pending || !isdescendant(hwnd, tr.hwnd)) continue;
      if (firealltimers ? !tr.forced : (int32_t)(t - tr.due) < 0) continue;
      *m = MSG{tr.hwnd, WM_TIMER, tr.id, (LPARAM)tr.proc, t, {}};
      if (remove) {
        tr.due = t + tr.interval;
        tr.forced = false;
      }
      return true;
    }
  }
  return false;
}

static DWORD nexttimeout();
// [display] How long an idle GUI thread may wait. Lock held.
DWORD idletimeout() { return std::min(nexttimeout(), scriptidle()); }

static DWORD nexttimeout() {
  DWORD t = now_ms(), best = INFINITE;
  DWORD self = curthread();
  for (auto &tr : timers) {
    if (tr.thread != self) continue;
    int32_t d = (int32_t)(tr.due - t);
    DWORD w = d < 0 ? 0 : (DWORD)d;
    best = std::min(best, w);
  }
  return best;
}

// Hooks that see a message on its way out of the queue. Answers false when
// a mouse hook swallowed it.
static bool outhooks(MSG *m, UINT remove) {
  if (m->message >= WM_MOUSEFIRST && m->message <= WM_MOUSELAST && (remove & PM_REMOVE) && hashooks(WH_MOUSE)) {
    MOUSEHOOKSTRUCT mh{};
    mh.pt = m->pt;
    mh.hwnd = m->hwnd;
    mh.wHitTestCode = HTCLIENT;
    if (callhooks(WH_MOUSE, HC_ACTION, m->message, (LPARAM)&mh)) return false;
  }
  if (hashooks(WH_GETMESSAGE)) callhooks(WH_GETMESSAGE, HC_ACTION, remove & PM_REMOVE, (LPARAM)m);
  return true;
}

static void remember(const MSG &m) {
  std::lock_guard<wa::LayerMutex> g(mx);
  queue(curthread()).last = m;
}

}  // namespace wa

using namespace wa;

ULONGLONG QueueChangeCount(void) { return epoch.load(std::memory_order_acquire); }
void HoldDesktopInput(BOOL hold) { holddesktopinput(hold != 0); }

BOOL PeekMessage(LPMSG m, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!m) return FALSE;
  // Nothing came since this thread last found its queue empty: answer at
  // once. Run loops peek between every two instructions.
  static thread_local uint64_t emptyat = 0;
  displaypoll();   // [display] a busy GUI thread still shows and takes input
  if (!timercount.load(std::memory_order_relaxed) && epoch.load(std::memory_order_acquire) == emptyat) return FALSE;
  for (;;) {
    {
      std::unique_lock<wa::LayerMutex> lk(mx);
      uint64_t now = epoch.load(std::memory_order_acquire);
      if (!fetch(lk, m, hwnd, first, last, remove & PM_REMOVE)) {
        // Only an unfiltered look proves the whole queue empty.
        if (!hwnd && !first && !last) emptyat = now;
        return FALSE;
      }
    }
    if (!outhooks(m, remove)) continue;
    remember(*m);
    return TRUE;
  }
}

BOOL GetMessage(LPMSG m, HWND hwnd, UINT first, UINT last) {
  if (!m) return -1;
  for (;;) {
    bool got;
    bool desktop = displayready();   // [display]
    {
      std::unique_lock<wa::LayerMutex> lk(mx);
      got = fetch(lk, m, hwnd, first, last, true);
      if (!got && hasidle()) {
        lk.unlock();
        runidle();
        continue;
      }
      if (!got) {
        // Idle: the answer script's next action, or a wait until it is due.
        DWORD idle = scriptidle();
        if (idle == 0) {
          lk.unlock();
          scriptrunidle();
          continue;
        }
        DWORD to = std::min(nexttimeout(), idle);
        if (desktop) {
          // [display] The GUI thread waits on the desktop; wake() reaches it there.
          lk.unlock();
          displaywait(to);
          continue;
        }
        if (to == INFINITE) cv.wait(lk);
        else cv.wait_for(lk, std::chrono::milliseconds(to));
        continue;
      }
    }
    if (!outhooks(m, PM_REMOVE)) continue;
    remember(*m);
    return m->message != WM_QUIT;
  }
}

BOOL WaitMessage() {
  bool desktop = displayready();   // [display]
  std::unique_lock<wa::LayerMutex> lk(mx);
  MSG m;
  if (fetch(lk, &m, nullptr, 0, 0, false)) return TRUE;
  if (hasidle()) {
    lk.unlock();
    runidle();
    return TRUE;
  }
  DWORD idle = scriptidle();
  if (idle == 0) {
    lk.unlock();
    scriptrunidle();
    return TRUE;
  }
  DWORD to = std::min(nexttimeout(), idle);
  if (desktop) {
    lk.unlock();
    displaywait(to);   // [display]
    return TRUE;
  }
  if (to == INFINITE) cv.wait(lk);
  else cv.wait_for(lk, std::chrono::milliseconds(to));
  return TRUE;
}

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc;
  DWORD thread;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = w->proc;
    thread = w->thread;
  }
  if (thread != curthread()) {
    // Another thread's window: its thread runs the procedure while this one
    // waits, still answering what is sent to it meanwhile.
    SentMsg s{h, msg, wp, lp};
    std::unique_lock<wa::LayerMutex> lk(mx);
    queue(thread).sent.push_back(&s);
    wake();
    Queue &own = queue(curthread());
    while (!s.done) {
      runsent(lk, own);
      if (s.done) break;
      if (!wndl(h)) {
        // The window went away before its thread took the message.
        auto &sq = queue(thread).sent;
        sq.erase(std::remove(sq.begin(), sq.end(), &s), sq.end());
        return 0;
      }
      cv.wait_for(lk, std::chrono::milliseconds(50));
    }
    return s.result;
  }
  if (hashooks(WH_CALLWNDPROC)) {
    CWPSTRUCT c{lp, wp, msg, h};
    callhooks(WH_CALLWNDPROC, HC_ACTION, 0, (LPARAM)&c);
  }
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    queue(curthread()).insend++;
  }
  LRESULT r = callproc(proc, h, msg, wp, lp);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    queue(curthread()).insend--;
  }
  return r;
}

BOOL SendNotifyMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WndRec *w = wnd(h);
  if (!w) return FALSE;
  if (w->thread == curthread()) {
    SendMessage(h, msg, wp, lp);
    return TRUE;
  }
  return PostMessage(h, msg, wp, lp);
}

BOOL InSendMessage() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return queue(curthread()).insend > 0;
}

BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    DWORD thread = curthread();
    if (h) {
      WndRec *w = wndl(h);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      thread = w->thread;
    }
    MSG m{h, msg, wp, lp, now_ms(), script.mouse};
    queue(thread).posted.push_back(m);
  }
  wake();
  return TRUE;
}

BOOL PostThreadMessage(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    queue(thread).posted.push_back(MSG{nullptr, msg, wp, lp, now_ms(), script.mouse});
  }
  wake();
  return TRUE;
}

void PostQuitMessage(int code) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    Queue &q = queue(curthread());
    q.quit = true;
    q.quitcode = code;
  }
  wake();
}

DWORD GetMessageTime() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return queue(curthread()).last.time;
}
DWORD GetMessagePos() {
  std::lock_guard<wa::LayerMutex> g(mx);
  POINT p = queue(curthread()).last.pt;
  return (DWORD)MAKELONG((WORD)p.x, (WORD)p.y);
}

// Characters of a key as a US keyboard gives them.
static int keychar(WPARAM vk, bool shift, bool ctrl, bool caps) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return (int)(vk - 'A' + 1);
    bool upper = shift != caps;
    return upper ? (int)vk : (int)(vk - 'A' + 'a');
  }
  if (ctrl) return -1;
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : (int)vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return (int)('0' + vk - VK_NUMPAD0);
  switch (vk) {
  case VK_SPACE: return ' ';
  case VK_RETURN: return '\r';
  case VK_BACK: return 8;
  case VK_TAB: return '\t';
  case VK_ESCAPE: return 27;
  case VK_MULTIPLY: return '*';
  case VK_ADD: return '+';
  case VK_SUBTRACT: return '-';
  case VK_DECIMAL: return '.';
  case VK_DIVIDE: return '/';
  case 0xBA: return shift ? ':' : ';';
  case 0xBB: return shift ? '+' : '=';
  case 0xBC: return shift ? '<' : ',';
  case 0xBD: return shift ? '_' : '-';
  case 0xBE: return shift ? '>' : '.';
  case 0xBF: return shift ? '?' : '/';
  case 0xDB: return shift ? '{' : '[';
  case 0xDC: return shift ? '|' : '\\';
  case 0xDD: return shift ? '}' : ']';
  case 0xDE: return shift ? '"' : '\'';
  }
  return -1;
}

BOOL TranslateMessage(const MSG *m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, caps = GetKeyState(VK_CAPITAL) & 1;
  int c = keychar(m->wParam, shift, ctrl, caps);
  if (c < 0) return FALSE;
  // [display] The desktop's text comes as its own WM_CHARs: of its keys only
  // the control characters and Alt's menu letters come from here.
  if ((HIWORD(m->lParam) & KF_DESKTOP) && m->message == WM_KEYDOWN && c >= ' ' && c != 127) return FALSE;
  MSG ch = *m;
  ch.message = m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  ch.wParam = (WPARAM)c;
  postfront(ch);
  return TRUE;
}

LRESULT DispatchMessage(const MSG *m) {
  if (!m) return 0;
  if (m->message == WM_TIMER && m->lParam) {
    ((TIMERPROC)m->lParam)(m->hwnd, WM_TIMER, m->wParam, now_ms());
    return 0;
  }
  if (!m->hwnd) return 0;
  WndRec *w = wnd(m->hwnd);
  if (!w) return 0;
  if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MBUTTONDOWN) {
    // Each parent up the chain hears of a press on a child, the point in
    // its own client coordinates, unless a child asked for silence.
    HWND c = m->hwnd;
    POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
    ClientToScreen(c, &p);
    for (;;) {
      DWORD style = (DWORD)GetWindowLongPtr(c, GWL_STYLE), ex = (DWORD)GetWindowLongPtr(c, GWL_EXSTYLE);
      if (!(style & WS_CHILD) || (ex & WS_EX_NOPARENTNOTIFY)) break;
      HWND parent = GetParent(c);
      if (!parent) break;
      POINT q = p;
      ScreenToClient(parent, &q);
      SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(m->message, 0), MAKELPARAM(q.x, q.y));
      c = parent;
    }
    if (!IsWindow(m->hwnd)) return 0;
  }
  WNDPROC proc;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    proc = w->proc;
  }
  int painted = m->message == WM_PAINT ? paintcount(m->hwnd) : 0;
  LRESULT r = callproc(proc, m->hwnd, m->message, m->wParam, m->lParam);
  if (m->message == WM_PAINT && paintcount(m->hwnd) == painted) {
    // A window whose procedure did not validate itself would get WM_PAINT
    // forever; the platform validates it here too. One that painted keeps
    // what it invalidated meanwhile (a scroll bar it hid uncovers a strip).
    std::lock_guard<wa::LayerMutex> g(mx);
    if (WndRec *x = wndl(m->hwnd)) x->invalid = false;
  }
  return r;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) { return callproc(proc, h, msg, wp, lp); }

UINT RegisterWindowMessage(LPCSTR name) {
  static std::map<std::string, UINT> names;
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!name || !*name) return 0;
  auto &id = names[lower(name)];
  if (!id) id = 0xC000 + (UINT)names.size();
  return id;
}

HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE, DWORD thread) {
  if (!proc) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  HHOOK h = (HHOOK)newid();
  hooks.insert(hooks.begin(), HookRec{h, id, proc, thread});
  return h;
}
BOOL UnhookWindowsHookEx(HHOOK h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto it = std::find_if(hooks.begin(), hooks.end(), [h](const HookRec &r) { return r.h == h; });
  if (it == hooks.end()) return FALSE;
  hooks.erase(it);
  return TRUE;
}
LRESULT CallNextHookEx(HHOOK h, int code, WPARAM wp, LPARAM lp) {
  HOOKPROC proc;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    auto it = std::find_if(hooks.begin(), hooks.end(), [h](const HookRec &r) { return r.h == h; });
    if (it == hooks.end()) return 0;
    size_t at;
    HookRec *r = nexthook(it - hooks.begin() + 1, it->id, curthread(), at);
    if (!r) return 0;
    proc = r->proc;
  }
  return proc(code, wp, lp);
}
BOOL CallMsgFilter(LPMSG m, int code) { return callhooks(WH_MSGFILTER, code, 0, (LPARAM)m) != 0; }

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT ms, TIMERPROC proc) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    DWORD thread = curthread();
    if (h) {
      WndRec *w = wndl(h);
      if (!w) return 0;
      thread = w->thread;
    } else {
      id = ++nexttimer;
    }
    ms = std::max(ms, 10u);
    auto it = std::find_if(timers.begin(), timers.end(), [&](const TimerRec &t) { return t.hwnd == h && t.id == id; });
    TimerRec t{h, id, ms, now_ms() + ms, proc, thread};
    if (it != timers.end()) *it = t;
    else timers.push_back(t);
    timercount = timers.size();
  }
  wake();
  return h ? (id ? id : 1) : id;
}
BOOL KillTimer(HWND h, UINT_PTR id) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto it = std::find_if(timers.begin(), timers.end(), [&](const TimerRec &t) { return t.hwnd == h && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  timercount = timers.size();
  // A WM_TIMER already queued for it is dropped too.
  Queue &q = queue(curthread());
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                [&](const MSG &m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
                 q.posted.end());
  return TRUE;
}

namespace wa {
void resetmessages() {
  std::lock_guard<wa::LayerMutex> g(mx);
  for (auto &q : queues) {
    q.second->posted.clear();
    q.second->quit = false;
    q.second->insend = 0;
  }
  hooks.clear();
  timers.clear();
  timercount = 0;
  firealltimers = false;
}
}  // namespace wa
