// Menus, resources registered per module, popups and accelerators.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the menu, accelerator and resource calls without a display and compares what they return
// and send with fixed expectations. The fixture registers a menu and a window whose procedure
// turns menu messages into short strings in this shared log, which the tests compare as whole
// sequences. A choice is queued in the harness before the call that opens the menu, because
// tracking runs its own loop and returns only once the menu has closed. Commands picked from a
// menu are posted, so they show up in the log only after a Pump.
std::vector<std::string> log;

LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITMENU: log.push_back("initmenu"); break;
  // The low word of lp is the position of the item that opens the popup, so Radix, second in Run,
  // logs "initpopup 1".
  case WM_INITMENUPOPUP: log.push_back("initpopup " + std::to_string(LOWORD(lp))); break;
  case WM_MENUSELECT:
    // Flags of 0xFFFF with a null menu handle mean the menu has closed. Otherwise the low word is
    // a position for an item that opens a popup and a command id for the rest, hence "select 1
    // popup" but "select 302".
    if (HIWORD(wp) == 0xFFFF && !lp) log.push_back("select close");
    else log.push_back("select " + std::to_string(LOWORD(wp)) + ((HIWORD(wp) & MF_POPUP) ? " popup" : ""));
    break;
  case WM_ENTERMENULOOP: log.push_back("enter"); break;
  case WM_EXITMENULOOP: log.push_back("exit"); break;
  // A high word of 1 marks a command that came from an accelerator; menus send 0.
  case WM_COMMAND: log.push_back("command " + std::to_string(LOWORD(wp)) + (HIWORD(wp) == 1 ? " accel" : "")); break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Unassigned names count on from the one before: Save is 102, Exit 103, Go 202 and Decimal 302,
// the numbers that appear in the expected logs.
enum { IDM_OPEN = 101, IDM_SAVE, IDM_EXIT, IDM_STEP = 201, IDM_GO, IDM_RADIX_HEX = 301, IDM_RADIX_DEC };

// The tree is flattened depth first: the children of an MF_POPUP entry follow it directly, and
// MF_END marks the last entry of a level. Decimal ends Radix, so Go belongs to Run again and ends
// it; Run carries MF_END itself, so the bar ends there too.
const MENUITEMDEF kMain[] = {
    {MF_POPUP, 0, "&File"},
    {0, IDM_OPEN, "&Open..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_GRAYED, IDM_SAVE, "&Save"},
    {MF_END, IDM_EXIT, "E&xit"},
    {MF_POPUP | MF_END, 0, "&Run"},
    {0, IDM_STEP, "&Step\tF8"},
    {MF_POPUP, 0, "&Radix"},
    {MF_CHECKED, IDM_RADIX_HEX, "&Hex"},
    {MF_END, IDM_RADIX_DEC, "&Decimal"},
    {MF_END, IDM_GO, "&Go\tF5"},
};

class Menus : public ::testing::Test {
 protected:
  HINSTANCE inst = GetModuleHandle(nullptr);
  HWND owner = nullptr;
  void SetUp() override {
    // Every test registers the same class and menu names again, so the state of the previous test
    // has to go first.
    harness::Reset();
    log.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "Owner";
    ASSERT_TRUE(RegisterClass(&wc));
    ASSERT_TRUE(RegisterMenuResource(inst, "MAINMENU", kMain));
    // The menu was registered in capitals and is loaded in lower case, so this also relies on
    // names matching without regard to case.
    owner = CreateWindow("Owner", "o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                         LoadMenu(inst, "mainmenu"), inst, nullptr);
    harness::Pump();
    // Drops whatever creating and showing the window logged, so that tests start from an empty
    // log.
    log.clear();
  }
};

// Writes a menu as one line, recursing into popups: "|" between items, "-" for a separator, "~"
// after greyed text, "*" after checked text and a popup's items in brackets. A greyed Save after a
// separator gives "-|&Save~".
std::string Dump(HMENU m) {
  std::string s;
  for (auto &e : harness::MenuItems(m)) {
    if (!s.empty()) s += "|";
    if (e.flags & MF_SEPARATOR) {
      s += "-";
      continue;
    }
    s += e.text;
    if (e.flags & MF_GRAYED) s += "~";
    if (e.flags & MF_CHECKED) s += "*";
    if (e.flags & MF_POPUP) s += "(" + Dump(e.sub) + ")";
  }
  return s;
}

TEST_F(Menus, ResourceMenuLoadsWithNestedPopupsAndStates) {
  HMENU bar = GetMenu(owner);
  ASSERT_TRUE(bar);
  EXPECT_EQ(Dump(bar), "&File(&Open...|-|&Save~|E&xit)|&Run(&Step\tF8|&Radix(&Hex*|&Decimal)|&Go\tF5)");
  EXPECT_FALSE(LoadMenu(inst, "NOSUCH"));
  EXPECT_FALSE(LoadMenu((HINSTANCE)(uintptr_t)0x7770000, "MAINMENU"));   // another module's resources
  // The client area makes room for the bar.
  RECT cr;
  GetClientRect(owner, &cr);
  // The 200 pixel window loses two frames, the caption and a single menu row.
  EXPECT_EQ(cr.bottom, 200 - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) -
                           GetSystemMetrics(SM_CYMENU));
}

// The steps build on each other: each expected previous state is the one left by an earlier call,
// so they cannot be reordered freely.
TEST_F(Menus, ItemsRelabelledGreyedCheckedAndWalked) {
  HMENU bar = GetMenu(owner);
  HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);           // a separator
  EXPECT_EQ(GetMenuItemID(bar, 0), (UINT)-1);      // a popup
  // For an item with a popup the high byte holds the number of items in that popup, here the four
  // of File.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (4u << 8) | MF_POPUP);
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), (UINT)-1);

  // By command reaches into popups; the previous state comes back.
  EXPECT_EQ(EnableMenuItem(bar, IDM_SAVE, MF_BYCOMMAND | MF_ENABLED), (DWORD)MF_GRAYED);
  // Position 3 is Exit, which stays grey from here on and shows as "E&xit~" in the dump below.
  EXPECT_EQ(EnableMenuItem(file, 3, MF_BYPOSITION | MF_GRAYED), (DWORD)MF_ENABLED);
  // MF_BYCOMMAND is zero, so leaving it out still searches by command id.
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_GRAYED), (DWORD)-1);
  EXPECT_EQ(CheckMenuItem(bar, IDM_RADIX_DEC, MF_CHECKED), (DWORD)MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(bar, IDM_RADIX_HEX, MF_UNCHECKED), (DWORD)MF_CHECKED);
  // A radio group named by command from the bar is found in its popup.
  EXPECT_TRUE(CheckMenuRadioItem(bar, IDM_RADIX_HEX, IDM_RADIX_DEC, IDM_RADIX_HEX, MF_BYCOMMAND));
  // Just before the radio call Decimal was checked and Hex was not; the call has to move the mark,
  // not merely add one.
  EXPECT_EQ(GetMenuState(bar, IDM_RADIX_HEX, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  EXPECT_EQ(GetMenuState(bar, IDM_RADIX_DEC, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_FALSE(CheckMenuRadioItem(bar, 990, 999, 995, MF_BYCOMMAND));
  EXPECT_EQ(CheckMenuItem(bar, IDM_RADIX_DEC, MF_CHECKED), (DWORD)MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(bar, IDM_RADIX_HEX, MF_UNCHECKED), (DWORD)MF_CHECKED);
  EXPECT_TRUE(ModifyMenu(bar, IDM_OPEN, MF_BYCOMMAND | MF_STRING, IDM_OPEN, "&Load..."));
  EXPECT_TRUE(InsertMenu(file, IDM_EXIT, MF_BYCOMMAND, 104, "&Print"));
  // Position 1 is still the separator, since Print went in further down, directly before Exit.
  EXPECT_TRUE(DeleteMenu(file, 1, MF_BYPOSITION));
  EXPECT_EQ(Dump(file), "&Load...|&Save|&Print|E&xit~");

  // Six bytes hold five characters and the terminator, so "&Load..." is cut to "&Load". Without a
  // buffer the full length of 8 comes back.
  char buf[6];
  EXPECT_EQ(GetMenuString(bar, IDM_OPEN, buf, sizeof buf, MF_BYCOMMAND), 5);
  EXPECT_STREQ(buf, "&Load");
  EXPECT_EQ(GetMenuString(bar, IDM_OPEN, nullptr, 0, MF_BYCOMMAND), 8);
  MENUITEMINFO mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
  // TRUE makes the 1 a position rather than a command id.
  EXPECT_TRUE(GetMenuItemInfo(bar, 1, TRUE, &mi));
  EXPECT_EQ(mi.hSubMenu, GetSubMenu(bar, 1));

  // Removing keeps the popup alive; deleting destroys it.
  HMENU run = GetSubMenu(bar, 1);
  HMENU radix = GetSubMenu(run, 1);
  // Radix has to be detached before Run is deleted, or it would be destroyed along with its
  // parent. Once detached it belongs to nobody, so the test destroys it itself below.
  EXPECT_TRUE(RemoveMenu(run, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(radix));
  EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(run));
  EXPECT_TRUE(DestroyMenu(radix));
  EXPECT_FALSE(DestroyMenu(radix));
}

TEST_F(Menus, PopupTrackingSendsItsMessagesAndTheChoice) {
  HMENU run = GetSubMenu(GetMenu(owner), 1);
  harness::ChoosePopup(IDM_RADIX_DEC);
  EXPECT_TRUE(TrackPopupMenu(run, TPM_LEFTALIGN, 10, 10, 0, owner, nullptr));
  harness::Pump();
  // The tracked popup reports position 0, then the path to Decimal opens Radix at position 1. The
  // command comes last because it is posted and dispatched by the Pump after the menu has closed.
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "initpopup 0", "select 1 popup", "initpopup 1", "select 302",
                                           "select close", "exit", "command 302"}));
  log.clear();
  harness::ChoosePopup(IDM_GO);
  // TPM_RETURNCMD hands the id back instead of posting it, and TPM_NONOTIFY silences the menu
  // messages, so nothing at all is logged.
  EXPECT_EQ(TrackPopupMenu(run, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, owner, nullptr), IDM_GO);
  harness::Pump();
  EXPECT_TRUE(log.empty());
  // Headless without an answer, and a greyed choice, both dismiss; without
  // a script nothing speaks of one.
  testing::internal::CaptureStderr();
  EXPECT_EQ(TrackPopupMenu(run, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  std::string error;
  // A script holding just a comment still counts as loaded but answers nothing, which turns on the
  // complaint checked below. It names the popup by the owner's title, "o".
  ASSERT_TRUE(harness::LoadScript("# none\n", &error)) << error;
  testing::internal::CaptureStderr();
  EXPECT_EQ(TrackPopupMenu(run, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  EXPECT_EQ("script: no answer for popup \"o\"\n", testing::internal::GetCapturedStderr());
  EnableMenuItem(run, IDM_STEP, MF_GRAYED);
  harness::ChoosePopup(IDM_STEP);
  EXPECT_EQ(TrackPopupMenu(run, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
}

// An item of the bar that opens no popup is a command: a click on it, Return
// on it highlighted and its letter choose it.
TEST_F(Menus, ABarItemWithoutAPopupIsChosenLikeAPopupsItem) {
  HMENU bar = GetMenu(owner);
  AppendMenu(bar, MF_STRING, 77, "&Act");
  DrawMenuBar(owner);
  harness::Pump();
  RECT r;
  // The appended item is the last one, at position 2 after File and Run.
  ASSERT_TRUE(GetMenuItemRect(owner, bar, (UINT)GetMenuItemCount(bar) - 1, &r));
  log.clear();
  harness::ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  harness::Pump();
  // There is no "initpopup" line, and the selection carries the command id 77 rather than a
  // position.
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "initmenu", "select 77", "select close", "exit", "command 77"}));
  // Alt highlights the first item; Left moves to the last, Return chooses it.
  log.clear();
  harness::Key(VK_MENU);
  // The keys are held back until the loop is idle, so that they reach the menu Alt has opened and
  // not the window before it.
  harness::WhenIdle([] {
    harness::Key(VK_LEFT);
    harness::Key(VK_RETURN);
  });
  harness::Pump();
  // Just the last entry matters here; "-" stands in for an empty log, on which back() must not be
  // called.
  EXPECT_EQ("command 77", log.empty() ? "-" : log.back());
  log.clear();
  harness::WhenIdle([] { harness::Char('a'); });
  harness::Key(VK_MENU);
  harness::Pump();
  EXPECT_EQ("command 77", log.empty() ? "-" : log.back());
}

// The menu loop passes waiting messages through the MSGF_MENU filter.
std::vector<int> filtercodes;
// Returning nonzero tells the menu loop that the message is used up. The mouse move ends the menu
// from inside the filter.
LRESULT CALLBACK Filter(int code, WPARAM, LPARAM lp) {
  filtercodes.push_back(code);
  MSG *m = (MSG *)lp;
  if (m->message == WM_MOUSEMOVE) {
    EndMenu();
    return 1;
  }
  return 0;
}

TEST_F(Menus, MenuLoopRunsTheMessageFilterAndEndMenuDismisses) {
  filtercodes.clear();
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId());
  HMENU run = GetSubMenu(GetMenu(owner), 1);
  // The callback queues a mouse move before answering Go. The filter sees that move first and ends
  // the menu, so the result is 0 despite the answer.
  harness::OnPopup([&](HMENU, HWND o) {
    harness::MouseMove(o, 5, 5);
    return (UINT)IDM_GO;
  });
  EXPECT_EQ(TrackPopupMenu(run, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  EXPECT_EQ(filtercodes, (std::vector<int>{MSGF_MENU}));
  UnhookWindowsHookEx(hook);
}

TEST_F(Menus, MenuBarChoiceAndAcceleratorsRespectGreyedItems) {
  EXPECT_TRUE(harness::ChooseMenu(owner, IDM_OPEN));
  EXPECT_FALSE(harness::ChooseMenu(owner, IDM_SAVE));   // greyed
  harness::Pump();
  // The second menu loop dispatches the command that the first one posted.
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "initmenu", "select 0 popup", "initpopup 0", "select 101",
                                           "select close", "exit", "enter", "initmenu", "command 101",
                                           "select 0 popup", "initpopup 0", "select 102", "select close", "exit"}));
  log.clear();
  // FVIRTKEY entries match key presses by virtual key, while the plain 'q' matches a WM_CHAR. The
  // modifiers must agree as well, so S without Ctrl is not taken.
  const ACCEL keys[] = {{FVIRTKEY, VK_F5, IDM_GO}, {FVIRTKEY | FCONTROL, 'S', IDM_SAVE}, {0, 'q', IDM_EXIT}};
  ASSERT_TRUE(RegisterAcceleratorResource(inst, MAKEINTRESOURCE(7), keys, 3));
  // "#7" is the text form of the integer name 7 used for registering.
  HACCEL acc = LoadAccelerators(inst, "#7");
  ASSERT_TRUE(acc);
  MSG m{owner, WM_KEYDOWN, VK_F5, 0, 0, {}};
  EXPECT_EQ(TranslateAccelerator(owner, acc, &m), 1);
  m.wParam = 'S';
  EXPECT_EQ(TranslateAccelerator(owner, acc, &m), 0);   // without Ctrl
  harness::SetKeyState(VK_CONTROL, true);
  EXPECT_EQ(TranslateAccelerator(owner, acc, &m), 1);   // taken, but Save is greyed: no command
  harness::SetKeyState(VK_CONTROL, false);
  MSG c{owner, WM_CHAR, 'q', 0, 0, {}};
  EXPECT_EQ(TranslateAccelerator(owner, acc, &c), 1);
  // Three keys were taken but two commands arrive, as greyed Save leaves no trace. No Pump is
  // needed: accelerator commands are sent, not posted.
  EXPECT_EQ(log, (std::vector<std::string>{"initmenu", "command 202 accel", "initmenu", "command 103 accel"}));
  EXPECT_EQ(CopyAcceleratorTable(acc, nullptr, 0), 3);
  EXPECT_TRUE(DestroyAcceleratorTable(acc));
}

TEST_F(Menus, StringsIconsBitmapsAndDataByModule) {
  const STRINGDEF strings[] = {{1, "Symbol not found"}, {47, ""}, {99, "Out of memory for Window Display"}};
  ASSERT_TRUE(RegisterStringResources(inst, strings, 3));
  char buf[10];
  EXPECT_EQ(LoadString(inst, 1, buf, sizeof buf), 9);   // cut to the buffer
  EXPECT_STREQ(buf, "Symbol no");
  // An unknown id empties the buffer, so the text of the previous load does not linger.
  EXPECT_EQ(LoadString(inst, 2, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LoadString(nullptr, 99, nullptr, 0), 0);

  EXPECT_TRUE(RegisterIconResource(inst, "TEVICON", 32, 32));
  EXPECT_TRUE(LoadIcon(inst, "tevicon"));
  EXPECT_FALSE(LoadIcon(inst, "none"));
  EXPECT_EQ(LoadIcon(nullptr, IDI_ASTERISK), LoadIcon(nullptr, IDI_INFORMATION));

  const DWORD px[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  ASSERT_TRUE(RegisterBitmapResource(inst, MAKEINTRESOURCE(300), 2, 2, px));
  HBITMAP b = LoadBitmap(inst, MAKEINTRESOURCE(300));
  SIZE sz{};
  ASSERT_TRUE(GetBitmapSize(b, &sz));
  EXPECT_EQ(sz.cx, 2);
  // Pixels run row by row, so index 2 is the first pixel of the second row.
  EXPECT_EQ(GetBitmapPixels(b)[2], 0x0000FFu);

  const char blob[] = "ORTI";
  // The length of 4 leaves out the terminator of the literal, and the size read back must agree.
  ASSERT_TRUE(RegisterDataResource(inst, "KERNEL", "DESC", blob, 4));
  HRSRC r = FindResource(inst, "kernel", "desc");
  ASSERT_TRUE(r);
  EXPECT_EQ(SizeofResource(inst, r), 4u);
  EXPECT_EQ(memcmp(LockResource(LoadResource(inst, r)), "ORTI", 4), 0);
  // The fixture's menu can also be found as a plain resource. The type is part of the key, so the
  // same name is no dialog.
  EXPECT_TRUE(FindResource(inst, "MAINMENU", RT_MENU));
  EXPECT_FALSE(FindResource(inst, "MAINMENU", RT_DIALOG));
}

}  // namespace
