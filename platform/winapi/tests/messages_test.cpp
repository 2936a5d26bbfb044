// Queues, sending across threads, nested loops and hooks.
#include "harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Posts, sends and hooks messages, partly from a second thread, and checks their order by the
// strings that the window procedure and the hooks leave behind. Posted messages wait until Pump or
// a GetMessage loop takes them, while a message sent on the window's own thread runs at once. This
// log belongs to the window procedure, and the hooks and timers keep lists of their own. Timers
// get intervals far too long to elapse, so the harness decides when they fire.
std::vector<std::string> log;

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_USER:
    log.push_back("user " + std::to_string(wp));
    // Doubling the argument lets a sender prove that the answer came from here: 21 gives 42.
    return (LRESULT)wp * 2;
  case WM_USER + 1: {
    // A nested loop runs until the message that ends it.
    log.push_back("nest");
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
      // The ending message is taken off the queue but not dispatched, and whatever follows it is
      // left for the outer loop.
      if (m.message == WM_USER + 2) break;
      DispatchMessage(&m);
    }
    log.push_back("unnest");
    return 0;
  }
  case WM_CHAR:
    log.push_back(std::string("char ") + (char)wp);
    return 0;
  case WM_LBUTTONDOWN:
    log.push_back("click");
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class Messages : public ::testing::Test {
 protected:
  HWND w = nullptr;
  void SetUp() override {
    harness::Reset();
    log.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "MsgWnd";
    ASSERT_TRUE(RegisterClass(&wc));
    w = CreateWindow("MsgWnd", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                     nullptr);
    harness::Pump();
    log.clear();
  }
};

TEST_F(Messages, PostedInOrderQuitAfterThemAndFilters) {
  PostMessage(w, WM_USER, 1, 0);
  PostMessage(w, WM_USER + 5, 0, 0);
  PostMessage(w, WM_USER, 2, 0);
  PostQuitMessage(3);
  MSG m;
  // A range filter skips over what lies outside it.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 5);
  // PM_NOREMOVE leaves the message queued, which is why 1 is collected again by the loop below.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 1u);
  std::vector<WPARAM> got;
  while (GetMessage(&m, nullptr, 0, 0)) got.push_back(m.wParam);
  EXPECT_EQ(got, (std::vector<WPARAM>{1, 2}));
  // GetMessage returns 0 for WM_QUIT but still fills in the message, including the exit code 3.
  // Quit is delivered once, so the queue is empty afterwards.
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessage((HWND)(uintptr_t)0x999990, WM_USER, 0, 0));
}

TEST_F(Messages, NestedLoopsServeTheSameQueue) {
  PostMessage(w, WM_USER + 1, 0, 0);
  PostMessage(w, WM_USER, 5, 0);
  PostMessage(w, WM_USER + 2, 0, 0);
  PostMessage(w, WM_USER, 6, 0);
  harness::Pump();
  // The inner loop serves 5 and stops at the ending message; 6 is dispatched by the outer loop
  // after the handler has returned.
  EXPECT_EQ(log, (std::vector<std::string>{"nest", "user 5", "unnest", "user 6"}));
}

TEST_F(Messages, TranslateMessageMakesCharactersFromKeys) {
  // Key messages go to the window with the focus.
  SetFocus(w);
  harness::Key('A');
  harness::KeyDown(VK_SHIFT);
  harness::Key('2');
  harness::KeyUp(VK_SHIFT);
  harness::Key(VK_F5);   // no character
  harness::Pump();
  // Shift turns 2 into @, as on a US keyboard, and F5 yields no character.
  EXPECT_EQ(log, (std::vector<std::string>{"char a", "char @"}));
}

TEST_F(Messages, SendFromAnotherThreadRunsOnTheWindowsThread) {
  DWORD self = GetCurrentThreadId();
  struct Ctx {
    HWND w;
    // Written by the worker and read by the test's thread, hence atomic.
    std::atomic<LRESULT> result{0};
  } ctx{w};
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        Ctx *c = (Ctx *)p;
        // Blocks until the window's thread has handled the message, so that thread must be
        // fetching messages meanwhile. The post that follows therefore proves the result is
        // already stored.
        c->result = SendMessage(c->w, WM_USER, 21, 0);
        PostMessage(c->w, WM_USER, 99, 0);
        return 7;
      },
      &ctx, 0, nullptr);
  ASSERT_TRUE(t);
  MSG m;
  // The sent 21 runs inside GetMessage and is never returned by it; the posted 99 is returned and
  // ends the loop.
  while (GetMessage(&m, nullptr, 0, 0)) {
    DispatchMessage(&m);
    if (m.message == WM_USER && m.wParam == 99) break;
  }
  EXPECT_EQ(ctx.result.load(), 42);
  EXPECT_EQ(log, (std::vector<std::string>{"user 21", "user 99"}));
  // Waiting before the loop would deadlock: this wait serves no sent messages, and the worker
  // would hang in SendMessage.
  EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(t));
  EXPECT_EQ(GetCurrentThreadId(), self);
}

std::vector<std::string> hooklog;
HHOOK first, second;
LRESULT CALLBACK GetMsgHook(int code, WPARAM wp, LPARAM lp) {
  MSG *m = (MSG *)lp;
  if (m->message == WM_USER) m->wParam += 100;   // a hook may change the message
  // For this hook wp tells whether the message is being removed, so the 1 in "getmsg 1" is
  // PM_REMOVE and not the message's own argument.
  hooklog.push_back("getmsg " + std::to_string(wp));
  return CallNextHookEx(second, code, wp, lp);
}
LRESULT CALLBACK GetMsgHookOld(int code, WPARAM wp, LPARAM lp) {
  hooklog.push_back("older");
  return CallNextHookEx(first, code, wp, lp);
}
LRESULT CALLBACK CallWndHook(int code, WPARAM wp, LPARAM lp) {
  CWPSTRUCT *c = (CWPSTRUCT *)lp;
  // Other messages are left out so that window housekeeping does not clutter the list.
  if (c->message == WM_USER) hooklog.push_back("callwnd " + std::to_string(c->wParam));
  return CallNextHookEx(nullptr, code, wp, lp);
}
LRESULT CALLBACK MouseHook(int, WPARAM wp, LPARAM) { return wp == WM_LBUTTONDOWN; }   // swallows presses

TEST_F(Messages, HooksSeeMessagesAndChainNewestFirst) {
  hooklog.clear();
  first = SetWindowsHookEx(WH_GETMESSAGE, GetMsgHookOld, nullptr, GetCurrentThreadId());
  // Installed last and therefore called first; it reaches the older hook through CallNextHookEx.
  second = SetWindowsHookEx(WH_GETMESSAGE, GetMsgHook, nullptr, GetCurrentThreadId());
  HHOOK cw = SetWindowsHookEx(WH_CALLWNDPROC, CallWndHook, nullptr, GetCurrentThreadId());
  HHOOK mouse = SetWindowsHookEx(WH_MOUSE, MouseHook, nullptr, GetCurrentThreadId());
  PostMessage(w, WM_USER, 1, 0);
  harness::Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"user 101"}));
  // A posted message passes the WH_GETMESSAGE hooks but not WH_CALLWNDPROC; for the sent one below
  // it is the other way round.
  EXPECT_EQ(hooklog, (std::vector<std::string>{"getmsg 1", "older"}));
  hooklog.clear();
  SendMessage(w, WM_USER, 4, 0);
  EXPECT_EQ(hooklog, (std::vector<std::string>{"callwnd 4"}));
  log.clear();
  harness::Click(w, 1, 1);
  harness::Pump();
  // The mouse hook returned nonzero for the press, so the window never saw it. With the hook
  // removed the same click arrives.
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(UnhookWindowsHookEx(mouse));
  harness::Click(w, 1, 1);
  harness::Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"click"}));
  EXPECT_TRUE(UnhookWindowsHookEx(first));
  EXPECT_TRUE(UnhookWindowsHookEx(second));
  EXPECT_TRUE(UnhookWindowsHookEx(cw));
  EXPECT_FALSE(UnhookWindowsHookEx(cw));
}

}  // namespace

namespace {
std::vector<UINT_PTR> fired;
bool madethird = false;
void CALLBACK Tick(HWND h, UINT, UINT_PTR id, DWORD) {
  fired.push_back(id);
  // The flag keeps later rounds from setting timer 3 again.
  if (id == 1 && !madethird) SetTimer(h, 3, 100000, Tick);   // made while firing: not due yet
  madethird = true;
}

TEST_F(Messages, FireTimersFiresEveryTimerOnceEvenWhenTheFirstSurvives) {
  fired.clear();
  madethird = false;
  SetTimer(w, 1, 100000, Tick);
  SetTimer(w, 2, 100000, Tick);
  // Without a window the system picks the id, so it has to be kept for the comparison and for
  // KillTimer.
  UINT_PTR free = SetTimer(nullptr, 0, 100000, Tick);
  harness::FireTimers();
  EXPECT_EQ((std::vector<UINT_PTR>{1, 2, free}), fired);
  fired.clear();
  harness::FireTimers();
  // Timer 3, made during the first round, joins in the second and comes last.
  EXPECT_EQ((std::vector<UINT_PTR>{1, 2, free, 3}), fired);
  KillTimer(nullptr, free);
}
}  // namespace
