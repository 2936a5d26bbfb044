// An MDI frame with its client and children.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> log;
HWND client;

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) log.push_back("frame command " + std::to_string(LOWORD(wp)));
  return DefFrameProc(h, client, msg, wp, lp);
}
LRESULT CALLBACK ChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MDIACTIVATE)
    log.push_back(harness::Text(h) + ((HWND)lp == h ? " activated" : " deactivated"));
  if (msg == WM_DESTROY) log.push_back(harness::Text(h) + " destroyed");
  return DefMDIChildProc(h, msg, wp, lp);
}

const int kFirstChild = 1000;

class Mdi : public ::testing::Test {
 protected:
  HWND frame = nullptr;
  HMENU windowmenu = nullptr;
  void SetUp() override {
    harness::Reset();
    log.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "Frame";
    ASSERT_TRUE(RegisterClass(&wc));
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "Kid";
    ASSERT_TRUE(RegisterClass(&wc));
    HMENU bar = CreateMenu();
    windowmenu = CreatePopupMenu();
    AppendMenu(windowmenu, MF_STRING, 50, "&Tile");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)windowmenu, "&Window");
    frame = CreateWindow("Frame", "tev", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, bar, nullptr,
                         nullptr);
    CLIENTCREATESTRUCT cc{windowmenu, kFirstChild};
    client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, frame, nullptr,
                          nullptr, &cc);
    ASSERT_TRUE(client);
    SendMessage(frame, WM_SIZE, 0, 0);   // the frame's default procedure fits the client
  }
  HWND Kid(const char *title) {
    MDICREATESTRUCT mc{"Kid", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    return (HWND)SendMessage(client, WM_MDICREATE, 0, (LPARAM)&mc);
  }
  HWND Active() { return (HWND)SendMessage(client, WM_MDIGETACTIVE, 0, 0); }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (auto &e : harness::MenuItems(windowmenu))
      out.push_back(e.text + ((e.flags & MF_CHECKED) ? "*" : ""));
    return out;
  }
};

TEST_F(Mdi, TwoChildrenCreatedActivatedTiledAndClosed) {
  RECT fc, cc;
  GetClientRect(frame, &fc);
  GetClientRect(client, &cc);
  EXPECT_EQ(cc.right, fc.right);
  EXPECT_EQ(cc.bottom, fc.bottom);

  HWND a = Kid("Source");
  HWND b = Kid("Memory");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(GetParent(a), client);
  EXPECT_EQ(GetDlgCtrlID(a), kFirstChild);
  EXPECT_EQ(GetDlgCtrlID(b), kFirstChild + 1);
  EXPECT_EQ(Active(), b);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"Source activated", "Source deactivated", "Memory activated"}));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"&Tile", "", "&1 Source", "&2 Memory*"}));

  // Choosing a child from the window menu activates it.
  log.clear();
  ASSERT_TRUE(harness::ChooseMenu(frame, kFirstChild));
  harness::Pump();
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"&Tile", "", "&1 Source*", "&2 Memory"}));

  // Vertical tiling: side by side, each the full height; horizontal: stacked.
  SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0);
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  MapWindowPoints(nullptr, client, (LPPOINT)&ra, 2);
  MapWindowPoints(nullptr, client, (LPPOINT)&rb, 2);
  EXPECT_EQ(ra.left, 0);
  EXPECT_EQ(ra.right, cc.right / 2);
  EXPECT_EQ(rb.left, cc.right / 2);
  EXPECT_EQ(rb.right, cc.right);
  EXPECT_EQ(ra.bottom - ra.top, cc.bottom);
  SendMessage(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
  GetWindowRect(a, &ra);
  MapWindowPoints(nullptr, client, (LPPOINT)&ra, 2);
  EXPECT_EQ(ra.right - ra.left, cc.right);
  EXPECT_EQ(ra.bottom - ra.top, cc.bottom / 2);

  // Closing the active child activates the other and renumbers the menu.
  log.clear();
  SendMessage(a, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(Active(), b);
  EXPECT_EQ(GetDlgCtrlID(b), kFirstChild);
  EXPECT_EQ(log, (std::vector<std::string>{"Source deactivated", "Memory activated", "Source destroyed"}));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"&Tile", "", "&1 Memory*"}));
  SendMessage(client, WM_MDIDESTROY, (WPARAM)b, 0);
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"&Tile"}));
}

// A child put in front of the active one without the activation covers it
// until a click on the active child brings that one up again.
TEST_F(Mdi, AClickOnTheActiveChildBringsItUp) {
  HWND a = Kid("Command");
  HWND b = Kid("Registers");
  SendMessage(client, WM_MDIACTIVATE, (WPARAM)a, 0);
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(Active(), a);
  ASSERT_EQ(GetWindow(a, GW_HWNDPREV), b);
  RECT r;
  GetWindowRect(a, &r);
  harness::ClickAt(r.left + 30, r.top + 8);   // a's caption, left of b's
  harness::Pump();
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
}

TEST_F(Mdi, TilingAGridOfFiveAndCascading) {
  std::vector<HWND> kids;
  for (const char *t : {"1", "2", "3", "4", "5"}) kids.push_back(Kid(t));
  SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0);
  RECT cc;
  GetClientRect(client, &cc);
  // Two columns: two windows in the first, three in the last.
  int widths = 0, area = 0;
  for (HWND k : kids) {
    RECT r;
    GetWindowRect(k, &r);
    widths += r.right - r.left;
    area += (r.right - r.left) * (r.bottom - r.top);
  }
  EXPECT_EQ(widths, 5 * cc.right / 2);
  EXPECT_NEAR(area, cc.right * cc.bottom, cc.right * 2);

  SendMessage(client, WM_MDICASCADE, 0, 0);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  RECT top, bottom;
  GetWindowRect(Active(), &top);
  MapWindowPoints(nullptr, client, (LPPOINT)&top, 2);
  EXPECT_EQ(top.left, 4 * step);   // the active window lies last, on top
  EXPECT_EQ(GetWindow(Active(), GW_HWNDFIRST), Active());
  GetWindowRect(kids[0], &bottom);
  MapWindowPoints(nullptr, client, (LPPOINT)&bottom, 2);
  EXPECT_EQ(top.right - top.left, bottom.right - bottom.left);
}

TEST_F(Mdi, MaximisedStatePassesOnAndSystemKeysReachTheActiveChild) {
  HWND a = Kid("a");
  SendMessage(client, WM_MDIMAXIMIZE, (WPARAM)a, 0);
  BOOL maxed = FALSE;
  EXPECT_EQ((HWND)SendMessage(client, WM_MDIGETACTIVE, 0, (LPARAM)&maxed), a);
  EXPECT_TRUE(maxed);
  RECT r, cc;
  GetClientRect(a, &r);
  GetClientRect(client, &cc);
  EXPECT_EQ(r.right, cc.right);
  HWND b = Kid("b");
  EXPECT_TRUE(IsZoomed(b));
  EXPECT_FALSE(IsZoomed(a));

  // Ctrl+F6 moves to the next child, Ctrl+F4 closes the active one.
  harness::SetKeyState(VK_CONTROL, true);
  MSG m{b, WM_KEYDOWN, VK_F6, 0, 0, {}};
  EXPECT_TRUE(TranslateMDISysAccel(client, &m));
  EXPECT_EQ(Active(), a);
  m.wParam = VK_F4;
  EXPECT_TRUE(TranslateMDISysAccel(client, &m));
  EXPECT_FALSE(IsWindow(a));
  m.wParam = 'X';
  EXPECT_FALSE(TranslateMDISysAccel(client, &m));
  harness::SetKeyState(VK_CONTROL, false);
  m.wParam = VK_F4;
  EXPECT_FALSE(TranslateMDISysAccel(client, &m));
}

// The frame's bar with a maximised child: where its boxes and icon lie.
struct BarBoxes {
  POINT icon, min, restore, close;
};
BarBoxes Boxes(HWND frame) {
  RECT w;
  GetWindowRect(frame, &w);
  int f = 4, top = w.top + f + GetSystemMetrics(SM_CYCAPTION), mid = top + GetSystemMetrics(SM_CYMENU) / 2;
  int right = w.right - f - 2;   // the close box ends 2 pixels in from the bar's end
  return BarBoxes{{w.left + f + 8, mid}, {right - 16 - 2 - 16 - 8, mid}, {right - 16 - 2 - 8, mid}, {right - 8, mid}};
}

TEST_F(Mdi, MaximisedChildsBoxesOnTheFramesBarAct) {
  harness::Pump();
  HWND a = Kid("a"), b = Kid("b");
  SendMessage(client, WM_MDIMAXIMIZE, (WPARAM)b, 0);
  harness::Pump();
  int items = GetMenuItemCount(GetMenu(frame));
  BarBoxes at = Boxes(frame);
  // Restore, then maximise again and minimise, then close: each acts on the
  // active child and no item of the bar moves.
  harness::ClickAt(at.restore.x, at.restore.y);
  harness::Pump();
  EXPECT_FALSE(IsZoomed(b));
  EXPECT_TRUE(IsWindow(b));
  SendMessage(client, WM_MDIMAXIMIZE, (WPARAM)b, 0);
  harness::Pump();
  // Pressed on a box and let go elsewhere: nothing.
  harness::DragAt(at.close.x, at.close.y, at.close.x - 60, at.close.y + 100);
  harness::Pump();
  EXPECT_TRUE(IsWindow(b));
  EXPECT_EQ(GetMenuItemCount(GetMenu(frame)), items);
  harness::ClickAt(at.min.x, at.min.y);
  harness::Pump();
  EXPECT_TRUE(IsIconic(b));
  SendMessage(client, WM_MDIMAXIMIZE, (WPARAM)a, 0);
  harness::Pump();
  harness::ClickAt(at.close.x, at.close.y);
  harness::Pump();
  EXPECT_FALSE(IsWindow(a));
  EXPECT_TRUE(IsWindow(b));
}

TEST_F(Mdi, MaximisedChildsIconClosesItOnADoubleClick) {
  harness::Pump();
  HWND a = Kid("a");
  SendMessage(client, WM_MDIMAXIMIZE, (WPARAM)a, 0);
  harness::Pump();
  BarBoxes at = Boxes(frame);
  harness::ClickAt(at.icon.x, at.icon.y, 0, true);
  harness::Pump();
  EXPECT_FALSE(IsWindow(a));
}

TEST_F(Mdi, MinimisedChildrenLineUpAlongTheBottomAndComeBackOnADoubleClick) {
  harness::Pump();
  HWND a = Kid("a"), b = Kid("b");
  RECT before;
  GetWindowRect(a, &before);
  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(b, SW_MINIMIZE);
  harness::Pump();
  RECT ra, rb, cc;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  GetWindowRect(client, &cc);
  EXPECT_EQ(ra.bottom, cc.bottom);
  EXPECT_EQ(rb.bottom, cc.bottom);
  EXPECT_EQ(ra.left, cc.left);
  EXPECT_EQ(rb.left, ra.right) << "side by side";
  EXPECT_EQ(ra.bottom - ra.top, GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME));
  // Their small caption bars are on the screen.
  COLORREF cap = harness::ScreenPixel((ra.left + ra.right) / 2, ra.top + 4 + 5);
  EXPECT_TRUE(cap == RGB(0, 0, 128) || cap == RGB(128, 128, 128)) << std::hex << cap;
  harness::ClickAt((ra.left + ra.right) / 2, ra.top + 4 + 5, 0, true);
  harness::Pump();
  EXPECT_FALSE(IsIconic(a));
  RECT back;
  GetWindowRect(a, &back);
  EXPECT_TRUE(EqualRect(&back, &before));
}

}  // namespace

namespace {

// Past nine children the window menu offers the list of them all; the one
// chosen there comes to the front.
TEST_F(Mdi, MoreThanNineChildrenAreReachedThroughMoreWindows) {
  for (int i = 1; i <= 11; i++) ASSERT_TRUE(Kid(("w" + std::to_string(i)).c_str()));
  std::vector<std::string> labels = Labels();
  ASSERT_EQ(12u, labels.size());   // Tile, the separator, nine children, More Windows
  EXPECT_EQ("&9 w9", labels[10]);
  EXPECT_EQ("&More Windows...", labels[11]);
  std::string error;
  ASSERT_TRUE(harness::LoadScript("dialog Select Window\n  select 100 w10\n  press 1\n", &error)) << error;
  SendMessage(frame, WM_COMMAND, kFirstChild + 9, 0);
  EXPECT_EQ("w10", harness::Text(Active()));
  // With nine children or fewer the entry goes.
  for (int i = 0; i < 2; i++) SendMessage(client, WM_MDIDESTROY, (WPARAM)Active(), 0);
  labels = Labels();
  ASSERT_EQ(11u, labels.size());
  EXPECT_EQ(0u, labels.back().rfind("&9 ", 0)) << labels.back();
}

}  // namespace
