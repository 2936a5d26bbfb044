// Classes, windows, their words, relations, states and painting.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the windowing calls of the platform layer and checks what each call returns and which
// messages it causes. Windows of one registered class write the messages they meet into this
// shared log, and tests compare it with an exact sequence. A test therefore finishes its setup,
// drains the queue where painting would interfere, and clears the log before the step it measures.
// Posted input, paints and timers reach the windows when the harness pumps or fires them, while
// destruction, focus changes and resizing send their messages inside the call.
std::vector<std::string> log;

// Entries carry the window's title, so tests tell windows apart by the title they were created
// with. Apart from a paint and the "own" case, messages go on to DefWindowProc after logging. The
// tests depend on that: default handling turns a position change into WM_SIZE and hands the wheel
// to the parent.
LRESULT CALLBACK LoggingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_CREATE: log.push_back("create " + harness::Text(h)); break;
  case WM_DESTROY: log.push_back("destroy " + harness::Text(h)); break;
  case WM_NCDESTROY: log.push_back("ncdestroy " + harness::Text(h)); break;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    // BeginPaint marks the window as painted. Without it the update region would stay and the
    // queue would keep producing WM_PAINT.
    BeginPaint(h, &ps);
    log.push_back("paint " + harness::Text(h));
    EndPaint(h, &ps);
    return 0;
  }
  case WM_SETFOCUS: log.push_back("setfocus " + harness::Text(h)); break;
  case WM_KILLFOCUS: log.push_back("killfocus " + harness::Text(h)); break;
  case WM_TIMER: log.push_back("timer " + std::to_string(wp)); break;
  case WM_SIZE: log.push_back("size " + harness::Text(h)); break;
  case WM_MOUSEWHEEL:
    // The delta is signed, so a turn towards the user is logged as -120 and not as a large
    // positive number.
    log.push_back("wheel " + harness::Text(h) + " " + std::to_string(GET_WHEEL_DELTA_WPARAM(wp)));
    break;
  case WM_PARENTNOTIFY:
    // The message also reports children being created and destroyed. The low word says which event
    // it is, and keeping to presses leaves those others out of the log.
    if (LOWORD(wp) == WM_LBUTTONDOWN)
      log.push_back("press under " + harness::Text(h) + " at " + std::to_string(GET_X_LPARAM(lp)) + "," +
                    std::to_string(GET_Y_LPARAM(lp)));
    break;
  case WM_WINDOWPOSCHANGED:
    // A window that takes this itself gets no WM_MOVE or WM_SIZE.
    if (harness::Text(h) == "own") {
      log.push_back("poschanged own");
      return 0;
    }
    break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Room for three pointer-sized slots, which is 24 bytes where LONG_PTR has 8. Slots 0 to 2 are
// valid and slot 3 is the first one past the end.
const int kWords = 3 * sizeof(LONG_PTR);

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering a name twice is refused, so what the previous test left has to be cleared before
    // LogWnd is registered again.
    harness::Reset();
    log.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.cbWndExtra = kWords;
    // The cursor tests look for this I-beam to recognise that the class cursor has been applied.
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = "LogWnd";
    ASSERT_TRUE(RegisterClass(&wc));
  }
  // The coordinate test relies on this position and size, 300 by 200 at (10, 20). WM_CREATE is
  // sent during the call, so the log already has an entry when the handle comes back.
  HWND Top(const char *title, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
    return CreateWindow("LogWnd", title, style, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  }
  HWND Child(HWND parent, const char *title, int id, int x = 0, int y = 0) {
    // For a child window the menu parameter carries the control id, widened through INT_PTR to the
    // size of a handle.
    return CreateWindow("LogWnd", title, WS_CHILD | WS_VISIBLE, x, y, 50, 40, parent, (HMENU)(INT_PTR)id, nullptr,
                        nullptr);
  }
};

TEST_F(Windows, ClassRegistrationRefusesDuplicatesAndLiveClasses) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "logwnd";   // names compare without case
  EXPECT_FALSE(RegisterClass(&wc));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);

  HWND h = Top("a");
  // A class can't go while a window of it exists. The same call succeeds two lines down, once the
  // window is destroyed.
  EXPECT_FALSE(UnregisterClass("LogWnd", nullptr));
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("LogWnd", nullptr));
  EXPECT_FALSE(CreateWindow("LogWnd", "b", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);

  WNDCLASS info{};
  EXPECT_TRUE(GetClassInfo(nullptr, "EDIT", &info));   // system classes stay
  EXPECT_FALSE(GetClassInfo(nullptr, "LogWnd", &info));
}

// Superclassing copies a class's procedure; subclassing replaces a window's.
LRESULT CALLBACK UpperProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The procedure to chain to is kept as a property of the window, so it must be set before this
  // function is installed. Otherwise the first message would find no base.
  WNDPROC base = (WNDPROC)GetProp(h, "base");
  // Lower and upper case letters are 32 apart in ASCII: 'b' is 98 and becomes 66, 'B'.
  if (msg == WM_CHAR && wp >= 'a' && wp <= 'z') wp -= 32;
  return CallWindowProc(base, h, msg, wp, lp);
}

TEST_F(Windows, SuperclassAndSubclassChainToTheBaseProcedure) {
  WNDCLASS edit{};
  ASSERT_TRUE(GetClassInfo(nullptr, "EDIT", &edit));
  WNDPROC editproc = edit.lpfnWndProc;
  edit.lpszClassName = "MyEdit";
  edit.hInstance = GetModuleHandle(nullptr);
  ASSERT_TRUE(RegisterClass(&edit));
  HWND parent = Top("p");
  // The new class has a name of its own but runs the edit control's procedure, so text typed into
  // it is stored with no further code.
  HWND e = CreateWindow("MyEdit", "", WS_CHILD, 0, 0, 100, 20, parent, (HMENU)5, nullptr, nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(harness::ClassName(e), "MyEdit");
  SendMessage(e, WM_CHAR, 'a', 0);
  EXPECT_EQ(harness::Text(e), "a");

  // Set before the procedure is swapped, because UpperProc reads it for each message it gets.
  SetProp(e, "base", (HANDLE)editproc);
  EXPECT_EQ((WNDPROC)SetWindowLongPtr(e, GWLP_WNDPROC, (LONG_PTR)UpperProc), editproc);
  SendMessage(e, WM_CHAR, 'b', 0);
  EXPECT_EQ(harness::Text(e), "aB");
}

TEST_F(Windows, WindowWordsArePointerSizedSlotsWithinTheClassExtra) {
  HWND h = Top("w");
  // Needs more than 32 bits, so a slot that kept just an int would give back a different number.
  LONG_PTR big = (LONG_PTR)0x123456789abcLL;
  // The call returns the previous value, so the zeros also show that the extra bytes start out
  // cleared.
  for (int i = 0; i < 3; i++) EXPECT_EQ(SetWindowLongPtr(h, WINWORD(i), big + i), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(GetWindowLongPtr(h, WINWORD(i)), big + i);
  // A slot past the class's bytes is refused, not read from elsewhere.
  EXPECT_EQ(SetWindowLongPtr(h, WINWORD(3), 1), 0);
  EXPECT_EQ(GetWindowLongPtr(h, WINWORD(3)), 0);
  // Zero is a legal stored value as well, so the last error is what tells a refused slot from an
  // empty one.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetWindowLongPtr(h, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 77);
  // WS_CAPTION is made of two style bits. Comparing with the whole mask requires both, where a
  // plain non-zero test would accept a border alone.
  EXPECT_EQ(GetWindowLongPtr(h, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
}

TEST_F(Windows, DestroyReachesChildrenAfterTheirParentAndFreesHandles) {
  HWND top = Top("top");
  HWND a = Child(top, "a", 1);
  HWND b = Child(top, "b", 2);
  HWND aa = Child(a, "aa", 3);
  log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  // WM_DESTROY runs from parent to child and WM_NCDESTROY from child to parent. The subtree of "a"
  // is finished before "b" begins, and the top window's last message comes after both.
  std::vector<std::string> want = {"destroy top", "destroy a",   "destroy aa",   "ncdestroy aa", "ncdestroy a",
                                   "destroy b",   "ncdestroy b", "ncdestroy top"};
  EXPECT_EQ(log, want);
  for (HWND h : {top, a, b, aa}) EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(top));
}

BOOL CALLBACK Collect(HWND h, LPARAM lp) {
  ((std::vector<std::string> *)lp)->push_back(harness::Text(h));
  // TRUE asks for the enumeration to go on; FALSE would stop it after the first window.
  return TRUE;
}

TEST_F(Windows, RelationsAndEnumerationFollowCreationOrder) {
  HWND top = Top("top");
  HWND a = Child(top, "a", 1);
  HWND b = Child(top, "b", 2);
  Child(a, "aa", 3);
  std::vector<std::string> names;
  EnumChildWindows(top, Collect, (LPARAM)&names);
  // Depth first: the grandchild "aa" comes directly after its parent and before the sibling "b".
  EXPECT_EQ(names, (std::vector<std::string>{"a", "aa", "b"}));
  EXPECT_EQ(GetParent(b), top);
  EXPECT_TRUE(IsChild(top, GetWindow(a, GW_CHILD)));
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetDlgCtrlID(b), 2);
  EXPECT_EQ(FindWindowEx(top, nullptr, "logwnd", "b"), b);
  // With WS_POPUP the parent argument names an owner. The popup is then no child of anything, yet
  // its lifetime hangs on that owner.
  HWND owned = CreateWindow("LogWnd", "popup", WS_POPUP, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);   // the owner is the child's top-level window
  EXPECT_EQ(GetAncestor(GetWindow(a, GW_CHILD), GA_ROOT), top);
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(owned));   // owned popups go with their owner
}

TEST_F(Windows, ShowStatesKeepTheRestoredRectangle) {
  HWND h = Top("s", WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(IsWindowVisible(h));
  HWND c = Child(h, "c", 1);
  EXPECT_FALSE(IsWindowVisible(c));   // a visible child of a hidden parent is not seen
  ShowWindow(h, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(c));
  RECT before, r;
  // Taken in the normal state, to compare with after the window has been maximised, minimised and
  // restored.
  GetWindowRect(h, &before);
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  GetClientRect(h, &r);
  // The client area alone fills the screen's width, since a maximised window's side borders lie
  // outside it.
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_FALSE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, before.left);
  EXPECT_EQ(r.bottom, before.bottom);
  EXPECT_FALSE(IsIconic(h));

  EXPECT_TRUE(IsWindowEnabled(c));
  EnableWindow(c, FALSE);
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_TRUE(GetWindowLongPtr(c, GWL_STYLE) & WS_DISABLED);
}

TEST_F(Windows, FocusMovesWithKillAndSetFocusMessages) {
  HWND top = Top("top");
  HWND a = Child(top, "a", 1);
  HWND b = Child(top, "b", 2);
  SetFocus(a);
  log.clear();
  // SetFocus returns the window that had the focus before, and the loser is told before the
  // winner.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(log, (std::vector<std::string>{"killfocus a", "setfocus b"}));
  EXPECT_EQ(GetFocus(), b);
  // Focus sits on a child, but the active window is the top-level one above it.
  EXPECT_EQ(GetActiveWindow(), top);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, ClientAreaAndCoordinateConversions) {
  HWND top = Top("top", WS_OVERLAPPEDWINDOW | WS_VSCROLL);
  RECT wr, cr;
  GetWindowRect(top, &wr);
  GetClientRect(top, &cr);
  int frame = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(cr.right, 300 - 2 * frame - GetSystemMetrics(SM_CXVSCROLL));
  // With a 4-pixel frame and a 19-pixel caption the height would be 200 - 8 - 19 = 173.
  EXPECT_EQ(cr.bottom, 200 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
  RECT adj = cr;
  AdjustWindowRect(&adj, WS_OVERLAPPEDWINDOW | WS_VSCROLL, FALSE);
  // As on the platform, the scroll bar is not part of the adjustment.
  EXPECT_EQ(adj.right - adj.left, 300 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(adj.bottom - adj.top, 200);

  HWND c = Child(top, "c", 1, 5, 7);
  POINT p{0, 0};
  ClientToScreen(c, &p);
  // The child's origin on the screen is the window's position, plus the frame, plus the child's
  // place in the client area. Vertically the caption is added too.
  EXPECT_EQ(p.x, 10 + frame + 5);
  EXPECT_EQ(p.y, 20 + frame + GetSystemMetrics(SM_CYCAPTION) + 7);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 7);
  // One pixel inside the child in each direction, as its corner is at (5, 7).
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{6, 8}), c);
  MoveWindow(c, 1, 2, 30, 20, TRUE);
  GetWindowRect(c, &wr);
  EXPECT_EQ(wr.right - wr.left, 30);
}

TEST_F(Windows, MovesGoThroughWindowPositionMessagesAndPressesReachParents) {
  HWND top = Top("top");
  HWND a = Child(top, "a", 1, 10, 10);
  HWND own = Child(top, "own", 2);
  HWND inner = Child(a, "inner", 3, 5, 6);
  // Drains the paints left from creation, which would otherwise mix with the entries compared
  // below.
  harness::Pump();
  log.clear();
  MoveWindow(a, 10, 10, 60, 40, FALSE);
  MoveWindow(own, 0, 0, 60, 40, FALSE);
  MoveWindow(a, 10, 10, 60, 40, FALSE);   // no change, no messages
  EXPECT_EQ(log, (std::vector<std::string>{"size a", "poschanged own"}));
  harness::Pump();   // the resized windows repaint
  log.clear();
  harness::Click(inner, 2, 3);
  harness::Pump();
  // The nearest parent hears first, and each gets the point in its own client coordinates: 2 + 5
  // and 3 + 6 give 7,9 in "a", then 10 more each way gives 17,19 in "top".
  EXPECT_EQ(log, (std::vector<std::string>{"press under a at 7,9", "press under top at 17,19"}));
  // The wheel goes to the focus window; unhandled, it travels up.
  SetFocus(inner);
  log.clear();
  harness::Wheel(-120);
  harness::Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"wheel inner -120", "wheel a -120", "wheel top -120"}));

  std::vector<UINT> seen;
  // A hook procedure is a plain function pointer, so the lambda can't capture and reaches the
  // vector through a static pointer.
  static std::vector<UINT> *sink;
  sink = &seen;
  HHOOK hook = SetWindowsHookEx(
      WH_CALLWNDPROC,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        UINT m = ((CWPSTRUCT *)lp)->message;
        if (m == WM_ENTERSIZEMOVE || m == WM_EXITSIZEMOVE || m == WM_SIZE) sink->push_back(m);
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  harness::MoveByUser(a, 0, 0, 80, 50);
  // The hook has to go before the local vector does, or later messages would be written through a
  // dangling pointer.
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE}));
}

TEST_F(Windows, PaintComesWhenTheQueueIsEmptyAndOncePerInvalidation) {
  HWND top = Top("top");
  harness::Pump();
  log.clear();
  PostMessage(top, WM_USER, 0, 0);
  InvalidateRect(top, nullptr, TRUE);
  InvalidateRect(top, nullptr, TRUE);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER);   // posted messages before paints
  harness::Pump();
  // The two invalidations before the pump merged into one pending region and so into one paint.
  EXPECT_EQ(log, (std::vector<std::string>{"paint top"}));
  EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
  InvalidateRect(top, nullptr, FALSE);
  // UpdateWindow sends the paint directly, so the log grows without a pump and the pump afterwards
  // finds nothing to do.
  UpdateWindow(top);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(harness::Pump(), 0);
}

TEST_F(Windows, TimersFireThroughTheQueueUntilKilled) {
  HWND top = Top("top");
  harness::Pump();
  log.clear();
  // The period is 100 seconds, long enough not to run out during the test. FireTimers is what
  // makes the timer go off.
  EXPECT_EQ(SetTimer(top, 7, 100000, nullptr), 7u);
  harness::Pump();
  EXPECT_TRUE(log.empty());   // not due yet
  harness::FireTimers();
  EXPECT_EQ(log, (std::vector<std::string>{"timer 7"}));
  EXPECT_TRUE(KillTimer(top, 7));
  harness::FireTimers();
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(KillTimer(top, 7));
}

TEST_F(Windows, InjectedFailuresOfRegistrationAndCreation) {
  harness::FailRegisterClass("Other");
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Other";
  EXPECT_FALSE(RegisterClass(&wc));
  EXPECT_TRUE(RegisterClass(&wc));   // only the first one fails
  // The next two creations fail though their classes differ and are both registered, and the third
  // goes through.
  harness::FailCreateWindow("", 2);
  EXPECT_FALSE(Top("x"));
  EXPECT_FALSE(CreateWindow("Other", "y", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Top("z"));
}

TEST_F(Windows, TheCursorStaysUntilTheMouseMovesOutsideACapture) {
  HWND top = Top("top");
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT), ibeam = LoadCursor(nullptr, IDC_IBEAM);
  POINT p{5, 5};
  // Mouse positions are screen coordinates, and the point has to lie in the client area for the
  // class cursor to apply.
  ClientToScreen(top, &p);
  // A wait cursor set for a long task shows until the mouse moves; then the class cursor is back.
  SetCursor(wait);
  harness::Pump();
  EXPECT_EQ(GetCursor(), wait);
  harness::MouseMoveAt(p.x, p.y);
  harness::Pump();
  EXPECT_EQ(GetCursor(), ibeam);
  // A window holding the mouse keeps the cursor it chose (a drag's cursor) while the mouse moves.
  SetCapture(top);
  EXPECT_EQ(SetCursor(wait), ibeam);
  harness::MouseMoveAt(p.x + 4, p.y);
  harness::Pump();
  EXPECT_EQ(GetCursor(), wait);
  ReleaseCapture();
  // ShowCursor returns a display count that starts at 0, so hiding gives -1. The 1 after the reset
  // shows the count went back to 0 first.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  harness::Reset();
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(ShowCursor(TRUE), 1);
}

TEST_F(Windows, ClassCursorKeyStateAndBeepsAreRecorded) {
  HWND top = Top("top");
  harness::Click(top, 3, 3);
  harness::Pump();
  ASSERT_FALSE(harness::Cursors().empty());
  EXPECT_EQ(harness::Cursors().back(), LoadCursor(nullptr, IDC_IBEAM));
  EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_WAIT));

  // GetKeyState answers a signed SHORT whose top bit means the key is down, hence the tests on its
  // sign. The lowest bit is the toggle state.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  harness::SetKeyState(VK_SHIFT, true);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  harness::SetToggle(VK_CAPITAL, true);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);

  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(harness::Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION}));
}

}  // namespace
