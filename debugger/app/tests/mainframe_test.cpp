// The windowed debugger in-process over the layer's harness: start-up and
// its failures, the frame's menus and commands, the button and status bars,
// menu help, key bindings and the command window. Each test runs the whole
// start-up and acts once the message loop waits.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "command/dispatch.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "testkit.h"

using namespace testkit;

namespace {

// The commands that reach the main frame, in order.
std::vector<int> commands;
WNDPROC frameproc;
LRESULT CALLBACK Spy(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) commands.push_back(LOWORD(wp));
  if (msg == MAINMSG_F1HELP) commands.push_back(-(int)wp - 1);
  return CallWindowProc(frameproc, h, msg, wp, lp);
}

class Frame : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    harness::Reset();
    setenv("TQ_SETTINGS_DIR", dir.path().c_str(), 1);
    setenv("TQ_DISPLAY", "none", 1);
    guiwnds = GuiWindows{};
    lookcfg.mainrect = RECT{};
    commands.clear();
  }
  void TearDown() override {
    runstate.running = 0;
    cmdstate.quitting = 0;
    cmdstate.quietmode = 0;
    guiwnds = GuiWindows{};
    harness::Reset();
    unsetenv("TQ_SETTINGS_DIR");
  }
  // Starts the debugger; body runs once the message loop waits, then the
  // frame is closed. Answers the exit code.
  int start(const char *cmdline, std::function<void()> body) {
    harness::WhenIdle([body] {
      frameproc = (WNDPROC)SetWindowLongPtr(guiwnds.mainwnd, GWLP_WNDPROC, (LONG_PTR)Spy);
      body();
      if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
    });
    return TevWinMain(cmdline, SW_SHOWNORMAL);
  }
  std::string ini() { return readfile(dir.file("DUZUZAD.INI")); }
  void setini(const std::string &text) { writefile(dir.file("DUZUZAD.INI"), text); }
};

HMENU bar() { return GetMenu(guiwnds.mainwnd); }

std::string labelof(int id) {
  char buf[256] = "";
  GetMenuString(bar(), id, buf, sizeof buf, MF_BYCOMMAND);
  return buf;
}

std::string leftstatus() {
  std::vector<std::string> parts = harness::StatusParts(bars.statusbar);
  return parts.empty() ? "" : parts[0];
}

std::string edittext() { return harness::Text(guiwnds.cmdedit); }

void typeline(const std::string &text) {
  harness::Type(text);
  harness::Char('\r');
  harness::Pump();
}

TEST_F(Frame, FailedRegistrationEndsStartupBeforeTheFrame) {
  harness::FailRegisterClass("GAUGE");
  EXPECT_EQ(TevWinMain("-b", SW_SHOWNORMAL), 0);
  std::vector<harness::Box> boxes = harness::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, "Can't Register GAUGE Class ");
  EXPECT_EQ(harness::FindOne("TEV"), nullptr);
}

// The options: early ones, arguments in quotes, the program words, and an
// illegal letter that ends the line.
TEST_F(Frame, Options) {
  struct Case {
    const char *line;
    int splash, visible, quiet;
    const char *startfile, *rest, *error;
  } cases[] = {
      {"-b -v q.out", 0, 1, 1, "", "q.out", ""},
      {"-i \"my cmds.in\" -b", 0, 1, 0, "my cmds.in", "", ""},
      {"-m -p \"a b|\" prog x", 0, 0, 0, "", "prog x", ""},
      {"-b -i c.in -x q.out", 0, 1, 0, "c.in", "", "Illegal Option: -x q.out"},
      // Only an extension supplies "remote".
      {"-r", 1, 1, 0, "", "", "unknown command: remote"},
  };
  for (const Case &c : cases) {
    harness::ClearRecords();
    startstate = StartState{1, 1, SW_SHOWNORMAL, {}};
    cmdstate.quietmode = 0;
    ScanEarlyOptions(c.line);
    EXPECT_EQ(startstate.splash, c.splash) << c.line;
    EXPECT_EQ(startstate.visible, c.visible) << c.line;
    EXPECT_EQ(cmdstate.quietmode, c.quiet) << c.line;
    EXPECT_EQ(ApplyOptions(c.line), c.rest) << c.line;
    EXPECT_EQ(startstate.startfile, c.startfile) << c.line;
    std::vector<harness::Box> boxes = harness::MessageBoxes();
    EXPECT_EQ(boxes.empty() ? "" : boxes[0].text, c.error) << c.line;
  }
  char a0[] = "tev", a1[] = "-i", a2[] = "my cmds.in", a3[] = "-b";
  char *argv[] = {a0, a1, a2, a3};
  EXPECT_EQ(JoinCommandLine(4, argv), "-i \"my cmds.in\" -b");
}

TEST_F(Frame, MenusAndPopupsAsLoaded) {
  start("-b", [] {
    HMENU b = bar();
    ASSERT_EQ(GetMenuItemCount(b), 10);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(b, 0)), 15);
    struct Pos {
      int menu, pos;
      UINT id;
    } ids[] = {{0, 0, 101}, {0, 14, 117}, {2, 10, 360}, {4, 7, 440}, {6, 3, 320}, {6, 7, 330}, {8, 4, 1360}};
    for (const Pos &p : ids) EXPECT_EQ(GetMenuItemID(GetSubMenu(b, p.menu), p.pos), p.id) << p.menu << "." << p.pos;
    EXPECT_TRUE(GetMenuState(b, 1360, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(b, 634, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(labelof(13001), "&Help on TEV Usage \b<F1>");
    ASSERT_NE(guiwnds.varpopup, nullptr);
    EXPECT_EQ(GetMenuItemID(guiwnds.varpopup, 1), 901u);
    EXPECT_EQ(GetMenuItemID(guiwnds.lblpopup, 0), 960u);
    EXPECT_EQ(KeyTextFor(13001), std::string("<F1>"));
    EXPECT_EQ(KeyTextFor(201), nullptr);
    // Each item of a menu has a letter of its own: Alt, the menu's letter and
    // the item's letter choose the item at once.
    for (int m = 0; m < GetMenuItemCount(b); m++) {
      HMENU menu = GetSubMenu(b, m);
      std::map<char, std::string> owner;
      for (int i = 0; i < GetMenuItemCount(menu); i++) {
        char text[256] = "";
        GetMenuString(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
        const char *amp = strchr(text, '&');
        while (amp && amp[1] == '&') amp = strchr(amp + 2, '&');
        if (!amp || !amp[1]) continue;
        char letter = (char)tolower((unsigned char)amp[1]);
        EXPECT_EQ(owner.count(letter), 0u) << "menu " << m << ": " << text << " and " << owner[letter];
        owner[letter] = text;
      }
    }
  });
}

// What the run loop does around a run: the running mark first, then the
// interface follows.
void markrunning(int running) {
  runstate.running = running;
  SetRunState(running, 0);
}

TEST_F(Frame, RunStateGreysMenusPopupAndButtons) {
  start("-b", [] {
    auto greyed = [](HMENU m, int pos) { return (GetMenuState(m, pos, MF_BYPOSITION) & MF_GRAYED) != 0; };
    auto state = [](int id) { return (int)SendMessage(bars.buttonbar, TB_GETSTATE, id, 0); };
    HMENU b = bar();
    markrunning(1);
    for (int pos : {0, 3}) EXPECT_TRUE(greyed(b, pos)) << pos;
    struct Pos {
      int menu, pos;
    } grey[] = {{4, 0}, {4, 7}, {1, 2}, {1, 3}, {2, 10}, {2, 12}, {6, 2}, {6, 3}, {6, 7}};
    for (const Pos &p : grey) EXPECT_TRUE(greyed(GetSubMenu(b, p.menu), p.pos)) << p.menu << "." << p.pos;
    for (int pos : {1, 2, 3}) EXPECT_TRUE(greyed(guiwnds.varpopup, pos)) << pos;
    for (int id : {101, 805, 806, 204, 203, 205, 201}) EXPECT_EQ(state(id), TBSTATE_INDETERMINATE) << id;
    EXPECT_EQ(state(1), TBSTATE_ENABLED);
    // Menu help and closing the frame wait for the stop.
    LeftStatus("x");
    SendMessage(guiwnds.mainwnd, WM_MENUSELECT, MAKEWPARAM(360, MF_HILITE), (LPARAM)GetSubMenu(b, 2));
    EXPECT_EQ(leftstatus(), "x");
    SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(guiwnds.mainwnd));
    markrunning(0);
    EXPECT_FALSE(greyed(b, 0));
    EXPECT_FALSE(greyed(GetSubMenu(b, 2), 12));
    EXPECT_EQ(state(201), TBSTATE_ENABLED);
    EXPECT_EQ(state(1), TBSTATE_INDETERMINATE);
  });
  EXPECT_NE(ini().find("[LayOut]"), std::string::npos);
}

// A run on another thread leaves the windows alone: the frame's thread
// greys the menus when it takes the posted message.
TEST_F(Frame, RunStateFromAnotherThreadIsPosted) {
  start("-b", [] {
    std::thread t([] { markrunning(1); });
    t.join();
    EXPECT_EQ(runstate.running, 1);
    EXPECT_FALSE(GetMenuState(bar(), 3, MF_BYPOSITION) & MF_GRAYED);
    harness::Pump();
    EXPECT_TRUE(GetMenuState(bar(), 3, MF_BYPOSITION) & MF_GRAYED);
    markrunning(0);
    harness::Pump();
  });
}

TEST_F(Frame, ButtonBarAndTooltips) {
  start("-b", [] {
    std::vector<harness::ToolButton> b = harness::ToolbarButtons(bars.buttonbar);
    const int ids[26] = {0, 101, 0, 805, 806, 0, 204, 0, 203, 205, 0, 201, 1,
                         0, 301, 300, 0, 320, 310, 330, 0, 335, 336, 340, 0, 360};
    ASSERT_EQ(b.size(), 26u);
    for (int i = 0; i < 26; i++) {
      EXPECT_EQ(b[i].id, ids[i]) << i;
      EXPECT_EQ(b[i].style == TBSTYLE_SEP, ids[i] == 0) << i;
      if (ids[i]) {
        EXPECT_GE(b[i].image, 0) << i;
      }
    }
    EXPECT_EQ(b[14].style, TBSTYLE_CHECK);
    struct Tip {
      int id;
      const char *text;
    } tips[] = {{101, "Load File"},
                {320, "Toggle Disassembly Window"},
                {1, "Stop Execution"},
                {211, "Assembler Step Interrupts Masked"},
                {216, "C Step Interrupts Masked"},
                {1200, "Toggle Terminal Window"}};
    for (const Tip &t : tips) {
      NMTTDISPINFO info{};
      info.hdr.code = TTN_NEEDTEXT;
      info.hdr.idFrom = t.id;
      SendMessage(guiwnds.mainwnd, WM_NOTIFY, 0, (LPARAM)&info);
      EXPECT_STREQ(info.lpszText, t.text);
    }
    EXPECT_EQ(ButtonTooltipText(999), nullptr);
    SetButtonState(360, 0);
    EXPECT_EQ(SendMessage(bars.buttonbar, TB_GETSTATE, 360, 0), 16);
    CheckBarButton(340, 1);
    EXPECT_EQ(SendMessage(bars.buttonbar, TB_GETSTATE, 340, 0), 5);
    CheckBarButton(340, 0);
    EXPECT_EQ(SendMessage(bars.buttonbar, TB_GETSTATE, 340, 0), 4);
  });
}

TEST_F(Frame, StatusPartsAndGauge) {
  start("-b", [] {
    RECT c;
    GetClientRect(guiwnds.mainwnd, &c);
    int t = (c.right - 140) / 3;
    int ends[4] = {};
    ASSERT_EQ(SendMessage(bars.statusbar, SB_GETPARTS, 4, (LPARAM)ends), 3);
    EXPECT_EQ(ends[0], t);
    EXPECT_EQ(ends[1], 2 * t - 20);
    EXPECT_EQ(ends[2], 3 * t);
    MiddleStatus("mid");
    RightStatus("right");
    std::vector<std::string> parts = harness::StatusParts(bars.statusbar);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1], "mid");
    EXPECT_EQ(parts[2], "right");

    RECT s;
    GetClientRect(bars.statusbar, &s);
    int left = s.right - 120, y = 5;
    auto red = [&](int x) { return harness::Pixel(bars.statusbar, x, y) == 0xffu; };
    WinStatGaugeAdd(5);   // before the gauge is on: nothing
    harness::Pump();
    EXPECT_FALSE(red(left + 1));
    WinStatGauge(1, 10);
    WinStatGaugeAdd(5);
    harness::Pump();
    EXPECT_TRUE(red(left));
    EXPECT_TRUE(red(left + 49));
    EXPECT_FALSE(red(left + 50));
    // Past the total the gauge stops at its box; a total of 0 draws nothing.
    WinStatGaugeAdd(0xFFFFFFF0u);
    harness::Pump();
    EXPECT_TRUE(red(left + 99));
    EXPECT_FALSE(red(left + 100));
    WinStatGauge(1, 0);
    WinStatGaugeAdd(3);
    harness::Pump();
    EXPECT_FALSE(red(left));
    WinStatGauge(0, 0);
  });
}

TEST_F(Frame, MenuHelp) {
  start("-b", [] {
    HWND h = guiwnds.mainwnd;
    auto select = [&](HMENU m, int item, UINT flags) {
      SendMessage(h, WM_MENUSELECT, MAKEWPARAM(item, flags | MF_HILITE), (LPARAM)m);
      return leftstatus();
    };
    EXPECT_EQ(select(mainmenus.setup, 3, MF_POPUP), " Set Fonts ");
    EXPECT_EQ(select(bar(), 7, MF_POPUP), " Command ");
    EXPECT_EQ(select(bar(), 0, MF_POPUP), " File Menu ");
    EXPECT_EQ(select(mainmenus.browse, 360, 0), " Browse Memory (Code or Data) ");
    EXPECT_EQ(select(mainmenus.show, 300, 0), " Toggle Command Window ");
    EXPECT_EQ(select(mainmenus.extensions, 1360, 0), " Command ");
  });
}

TEST_F(Frame, CommandsOfTheMenus) {
  start("-b", [this] {
    HWND h = guiwnds.mainwnd;
    SendMessage(h, WM_COMMAND, 110, 0);
    EXPECT_EQ(labelof(101), "&Load (Symbols Only)");
    char buf[128] = "";
    GetMenuString(mainmenus.setup, 0, buf, sizeof buf, MF_BYPOSITION);
    EXPECT_STREQ(buf, "Load &Options  (Symbols Only)");
    EXPECT_TRUE(GetMenuState(bar(), 110, MF_BYCOMMAND) & MF_CHECKED);
    SendMessage(h, WM_COMMAND, 109, 0);
    EXPECT_EQ(labelof(101), "&Load (Code and Symbols)");

    SendMessage(h, WM_COMMAND, 633, 0);
    EXPECT_NE(ini().find("VarFormat=BRIEF"), std::string::npos);
    SendMessage(h, WM_COMMAND, 634, 0);
    EXPECT_NE(ini().find("VarFormat=Standard"), std::string::npos);
    EXPECT_EQ(varformat.item, 634);
    EXPECT_TRUE(GetMenuState(bar(), 634, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(bar(), 633, MF_BYCOMMAND) & MF_CHECKED);
    // The arrangement items of Windows are one radio group.
    for (int id : {191, 190}) {
      SendMessage(h, WM_COMMAND, id, 0);
      for (int other = 190; other <= 193; other++)
        EXPECT_EQ((GetMenuState(bar(), other, MF_BYCOMMAND) & MF_CHECKED) != 0, other == id) << id << " " << other;
    }

    SendMessage(h, WM_COMMAND, 462, 0);
    EXPECT_NE(ini().find("DefIntFormat=Hexadecimal"), std::string::npos);
    char *text = WinitFakeIo();
    docmd("x 255", 0);
    WinStopFakeIo();
    EXPECT_NE(std::string(text).find("0xff"), std::string::npos) << text;
    SendMessage(h, WM_COMMAND, 460, 0);

    // Reload Segment without a program says so; F1 and the help items ask
    // for the help files of the program's folder.
    harness::ClearRecords();
    SendMessage(h, WM_COMMAND, 146, 0);
    std::vector<harness::Box> boxes = harness::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "No Segment list available ");
    SendMessage(h, WM_KEYDOWN, VK_F1, 0);
    SendMessage(h, WM_COMMAND, 13003, 0);
    std::vector<harness::HelpCall> help = harness::HelpCalls();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].file, tevdir + "TEVUSE.HLP");
    EXPECT_EQ(help[1].file, tevdir + "CLIB.HLP");

    // Refused while the target runs, with a beep.
    runstate.running = 1;
    harness::ClearRecords();
    commands.clear();
    SendMessage(h, WM_COMMAND, 201, 0);
    EXPECT_EQ(harness::Beeps().size(), 1u);
    runstate.running = 0;

    // A character typed over the frame itself beeps.
    harness::ClearRecords();
    SendMessage(h, WM_SETCURSOR, (WPARAM)h, HTCLIENT);
    SendMessage(h, WM_CHAR, 'a', 0);
    EXPECT_EQ(harness::Beeps().size(), 1u);
  });
}

// While the program runs, the commands that load, start, step or edit the
// run beep and do nothing; the others act as ever.
TEST_F(Frame, CommandsWhileTheProgramRuns) {
  start("-b", [] {
    HWND h = guiwnds.mainwnd;
    runstate.running = 1;
    for (int id : {101, 102, 103, 104, 107, 109, 110, 117, 131, 146, 201, 202, 203, 204, 205, 206, 207, 208, 209,
                   210, 211, 212, 213, 216}) {
      harness::ClearRecords();
      SendMessage(h, WM_COMMAND, id, 0);
      EXPECT_EQ(harness::Beeps().size(), 1u) << id;
      EXPECT_TRUE(harness::MessageBoxes().empty()) << id;
    }
    EXPECT_TRUE(IsWindow(h));
    // Toggles that act while it runs, and Reload, which quietly waits.
    struct {
      int id;
      int *setting;
    } toggles[] = {{112, &lookcfg.saveonexit}, {390, &lookcfg.statusbar}, {10000, &lookcfg.syntaxcolor}};
    for (const auto &c : toggles) {
      int was = *c.setting;
      harness::ClearRecords();
      SendMessage(h, WM_COMMAND, c.id, 0);
      EXPECT_TRUE(harness::Beeps().empty()) << c.id;
      EXPECT_EQ(*c.setting, !was) << c.id;
      SendMessage(h, WM_COMMAND, c.id, 0);
      EXPECT_EQ(*c.setting, was) << c.id;
    }
    harness::ClearRecords();
    SendMessage(h, WM_COMMAND, 189, 0);
    EXPECT_TRUE(harness::Beeps().empty());
    EXPECT_TRUE(harness::MessageBoxes().empty());
    runstate.running = 0;
    // Ranges of numbers reach their handler at both ends.
    for (int id : {463, 460}) {
      SendMessage(h, WM_COMMAND, id, 0);
      EXPECT_EQ(GetMenuState(bar(), id, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED) << id;
    }
    for (int id : {633, 635}) {
      SendMessage(h, WM_COMMAND, id, 0);
      EXPECT_EQ(varformat.item, id);
    }
  });
}

// A close that comes as a run begins: before the Go or the "start" (the
// command's own pump takes it) or from a status function as the target
// starts (the pump that greys the frame takes it). The frame outlives the
// command, the run stops at once, and the frame then closes in order. A
// watchdog stops a run that went on, so that a lost close fails rather than
// hangs.
bool closeasrun;
void closeframe(int running) {
  if (!running || !closeasrun) return;
  closeasrun = false;
  PostMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
}

TEST_F(Frame, ACloseAsARunBeginsStopsItAndClosesAfterTheCommand) {
  writefile(dir.file("loop.s"), " xdef _start\n_start: addi r3,r3,1\n b _start\n");
  RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " loop.s && " +
                    quote(bindir() + "/tlppc") + " -o loop.out -booke -b .text=0x1000 loop.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  struct Case {
    bool start, atrun;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case &c : cases) {
    std::string name = std::string(c.start ? "start" : "Go") + (c.atrun ? ", closed as it runs" : ", closed before");
    TearDown();
    SetUp();
    std::mutex mx;
    std::condition_variable cv;
    bool done = false, rescued = false, outlived = false;
    DWORD gui = GetCurrentThreadId();
    std::thread watchdog([&] {
      // A lost close leaves the run going, or the loop waiting without a
      // frame: both are ended, again until the debugger has returned.
      std::unique_lock<std::mutex> lk(mx);
      while (!cv.wait_for(lk, std::chrono::seconds(rescued ? 1 : 60), [&] { return done; })) {
        rescued = true;
        AskStop(STOPBY_OTHER);
        PostThreadMessage(gui, WM_QUIT, 0, 0);
      }
    });
    harness::WhenIdle([&] {
      HWND h = guiwnds.mainwnd;
      void *status = RegisterStatusFunction(closeframe);
      closeasrun = c.atrun;
      docmd("internals", 0);
      if (!c.atrun) PostMessage(h, WM_CLOSE, 0, 0);
      if (c.start)
        docmd("start", 0);
      else
        SendMessage(h, WM_COMMAND, 201, 0);
      outlived = IsWindow(h);
      UnRegisterStatusFunction(status);
      // Back in the message loop, which takes an owed close.
      PostMessage(h, WM_NULL, 0, 0);
    });
    int code = TevWinMain(("-b -v " + dir.file("loop.out")).c_str(), SW_SHOWNORMAL);
    {
      std::lock_guard<std::mutex> g(mx);
      done = true;
    }
    cv.notify_one();
    watchdog.join();
    // A rescue's quit left behind would end the next case.
    MSG left;
    while (PeekMessage(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(code, 0) << name;
    EXPECT_FALSE(rescued) << name << ": the run went on after the close";
    EXPECT_TRUE(outlived) << name << ": the frame closed under the command";
    EXPECT_EQ(guiwnds.mainwnd, nullptr) << name;
    EXPECT_NE(ini().find("[LayOut]"), std::string::npos) << name << ": not closed in order";
  }
}

// Start-up's place of the frame: at least half the screen; a saved frame
// covering the screen opens maximised, or minimised with -m.
TEST_F(Frame, FramePlace) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  setini("[TevWindow]\nLeft=10\nTop=20\nRight=110\nBottom=120\n");
  start("-b", [&] {
    RECT r;
    GetWindowRect(guiwnds.mainwnd, &r);
    EXPECT_EQ(r.right - r.left, sw / 2);
    EXPECT_EQ(r.bottom - r.top, sh / 2);
    EXPECT_FALSE(IsZoomed(guiwnds.mainwnd));
    // The frame's title as the views set it.
    SetMainTitle("Tev - q.out");
    EXPECT_EQ(harness::Text(guiwnds.mainwnd), "Tev - q.out");
  });
  setini("");
  start("-b", [] { EXPECT_TRUE(IsZoomed(guiwnds.mainwnd)); });
  start("-m", [] { EXPECT_TRUE(IsIconic(guiwnds.mainwnd)); });
}

// Shutdown writes the key bindings always and the settings only when saving
// on exit is on; a fresh folder's empty [LayOut] Save turns it off.
TEST_F(Frame, ShutdownWritesSettings) {
  EXPECT_EQ(start("-b", [] { EXPECT_EQ(lookcfg.saveonexit, 0); }), 0);
  std::string text = ini();
  EXPECT_NE(text.find("<F1>=13001,0,0,0"), std::string::npos);
  EXPECT_NE(text.find("<F2>=0,0,0,0"), std::string::npos);
  EXPECT_EQ(text.find("[Colors]"), std::string::npos);
  writefile("TEV_TEMP.TEV", "x");
  setini("[LayOut]\nSave=YES\n");
  start("-b", [] { EXPECT_EQ(lookcfg.saveonexit, 1); });
  EXPECT_NE(ini().find("[Colors]"), std::string::npos);
  EXPECT_FALSE(exists("TEV_TEMP.TEV"));
}

TEST_F(Frame, KeyBindings) {
  start("-b", [] {
    HWND h = guiwnds.mainwnd;
    // Shift+F5 bound to Go: the label shows it, and the key runs Go.
    harness::OnDialog([](HWND dlg) {
      harness::Press(dlg, 114);
      harness::Press(dlg, 300);
      EXPECT_EQ(harness::Text(GetDlgItem(dlg, 401)), "<Shift><F5>");
      SendDlgItemMessage(dlg, 402, CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "Go. Resume Execution");
      harness::Press(dlg, 405);
      harness::Press(dlg, 100);
    });
    SendMessage(h, WM_COMMAND, 1310, 0);
    EXPECT_EQ(labelof(201), "&Go \b<Shift><F5>");
    EXPECT_EQ(KeyTextFor(201), std::string("<Shift><F5>"));
    commands.clear();
    harness::SetKeyState(VK_SHIFT, true);
    SendMessage(h, WM_KEYDOWN, VK_F5, 0);
    harness::SetKeyState(VK_SHIFT, false);
    EXPECT_EQ(commands, std::vector<int>({201}));

    // Escape leaves the bindings as they were.
    harness::OnDialog([](HWND dlg) {
      harness::Press(dlg, 114);
      harness::Press(dlg, 300);
      harness::Press(dlg, 406);
      SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessage(h, WM_COMMAND, 1310, 0);
    EXPECT_EQ(KeyBindingTable[4][1], 201);

    // A command chosen with no key reports it; clearing and closing removes
    // the key text and Go stays.
    harness::ClearRecords();
    harness::OnDialog([](HWND dlg) {
      SendDlgItemMessage(dlg, 402, CB_SETCURSEL, 3, 0);
      SendMessage(dlg, WM_COMMAND, MAKEWPARAM(402, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, 402));
      harness::Press(dlg, 114);
      harness::Press(dlg, 300);
      harness::Press(dlg, 406);
      harness::Press(dlg, 100);
    });
    SendMessage(h, WM_COMMAND, 1310, 0);
    std::vector<harness::Box> boxes = harness::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No Key Selected");
    EXPECT_EQ(labelof(201), "&Go");
    EXPECT_EQ(KeyBindingTable[4][1], 0);
    EXPECT_TRUE(GetMenuItemID(mainmenus.debug, 9) == 201);
  });
  EXPECT_NE(ini().find("<F5>=0,0,0,0"), std::string::npos);
}

// F1 in a modal dialog or a menu loop posts the help request to the frame.
TEST_F(Frame, F1InDialogsAndMenus) {
  start("-b", [] {
    harness::OnDialog([](HWND dlg) {
      harness::KeyDown(VK_F1);
      PostMessage(dlg, WM_COMMAND, 101, 0);
    });
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 1310, 0);
    harness::Pump();
    MSG m{guiwnds.mainwnd, WM_KEYDOWN, VK_F1, 0, 0, {}};
    MsgFilterHook(MSGF_MENU, 0, (LPARAM)&m);
    harness::Pump();
    std::vector<int> help;
    for (int c : commands)
      if (c < 0) help.push_back(-c - 1);
    EXPECT_EQ(help, std::vector<int>({MSGF_DIALOGBOX, MSGF_MENU}));
  });
}

// An error box of a typed command belongs to the frame and holds it (and
// every other window of the debugger) while it is up: a click on the
// button bar cannot run a step beside it. The prompt then comes once.
TEST_F(Frame, ErrorBoxOfATypedCommandHoldsTheFrame) {
  start("-b -v", [this] {
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 300, 0);
    ASSERT_NE(guiwnds.cmdedit, nullptr);
    SetFocus(guiwnds.cmdedit);
    bool frameenabled = true;
    HWND owner = nullptr;
    harness::OnMessageBox([&](HWND o, const std::string &, const std::string &, UINT) {
      owner = o;
      frameenabled = IsWindowEnabled(guiwnds.mainwnd);
      return IDOK;
    });
    typeline("foo");
    EXPECT_EQ(owner, guiwnds.mainwnd);
    EXPECT_FALSE(frameenabled);
    EXPECT_TRUE(IsWindowEnabled(guiwnds.mainwnd));
    EXPECT_EQ(edittext(), "Tev>foo\r\nTev>");
    typeline("x 1+2");
    EXPECT_EQ(edittext(), "Tev>foo\r\nTev>x 1+2\r\n    1+2 = 3\r\nTev>");
  });
}

// A window an extension opens on its own (a panel, an alarm display) stays
// above the frame when the frame is activated: the frame takes it as its own.
TEST_F(Frame, ExtensionWindowsStayAboveTheActivatedFrame) {
  start("-b -v", [] {
    HWND panel = CreateWindowEx(0, "STATIC", "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    SetActiveWindow(guiwnds.mainwnd);
    harness::Pump();
    EXPECT_EQ(GetWindow(panel, GW_OWNER), guiwnds.mainwnd);
    EXPECT_EQ(GetAncestor(WindowFromPoint(POINT{200, 175}), GA_ROOT), panel);
    DestroyWindow(panel);
  });
}

TEST_F(Frame, CommandWindow) {
  start("-b -v", [this] {
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 300, 0);
    ASSERT_NE(guiwnds.cmdedit, nullptr);
    EXPECT_TRUE(GetMenuState(bar(), 300, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(SendMessage(bars.buttonbar, TB_GETSTATE, 300, 0), 5);
    SetFocus(guiwnds.cmdedit);
    EXPECT_EQ(edittext(), "Tev>");

    typeline("x 1+2");
    EXPECT_EQ(edittext(), "Tev>x 1+2\r\n    1+2 = 3\r\nTev>");
    EXPECT_EQ(CommandHistoryCount(), 1);

    // The prompt is kept: Backspace, Left and the page keys beep.
    harness::ClearRecords();
    harness::Char('\b');
    harness::Key(VK_LEFT);
    for (int vk : {VK_PRIOR, VK_NEXT, VK_HOME, VK_END}) harness::Key(vk);
    harness::Pump();
    EXPECT_EQ(harness::Beeps().size(), 6u);
    EXPECT_EQ(edittext(), "Tev>x 1+2\r\n    1+2 = 3\r\nTev>");
    // A key that gives no character moves nothing: the prompt still stays.
    harness::ClearRecords();
    harness::Char(27);
    harness::Char('a');
    for (int i = 0; i < 3; i++) harness::Char('\b');
    harness::Pump();
    EXPECT_EQ(harness::Beeps().size(), 2u);
    EXPECT_EQ(edittext(), "Tev>x 1+2\r\n    1+2 = 3\r\nTev>");

    // An empty line runs nothing and is not kept.
    typeline("");
    EXPECT_EQ(CommandHistoryCount(), 1);

    // Twenty lines are kept, newest first; Up stops at the oldest.
    for (int i = 2; i <= 21; i++) typeline("x " + std::to_string(i));
    EXPECT_EQ(CommandHistoryCount(), 20);
    std::string before = edittext();
    auto current = [] {
      std::string t = edittext();
      return t.substr(t.rfind('\n') + 1);
    };
    harness::Key(VK_UP);
    harness::Pump();
    EXPECT_EQ(current(), "Tev>x 21");
    for (int i = 0; i < 19; i++) harness::Key(VK_UP);
    harness::Pump();
    EXPECT_EQ(current(), "Tev>x 2");
    harness::Key(VK_UP);
    harness::Pump();
    EXPECT_EQ(current(), "Tev>x 2");
    harness::Key(VK_DOWN);
    harness::Pump();
    EXPECT_EQ(current(), "Tev>x 3");
    harness::Char('\r');
    harness::Pump();
    EXPECT_NE(edittext().find("    3 = 3\r\nTev>"), std::string::npos);

    // The output file: its folder and name are kept, and the output goes there.
    std::string error;
    ASSERT_TRUE(harness::LoadScript("file " + dir.file("out.out") + "\n", &error)) << error;
    SendMessage(guiwnds.cmdwnd, WM_COMMAND, 140, 0);
    typeline("x 6*7");
    EXPECT_NE(ini().find("OutFile=out.out"), std::string::npos);
    EXPECT_NE(ini().find("OutDir=" + dir.path()), std::string::npos);
    closeoutfile();
    EXPECT_NE(readfile(dir.file("out.out")).find("6*7 = 42"), std::string::npos) << edittext().substr(edittext().size() - 120);

    // Closing keeps the history; cmdwin hides and shows the window.
    docmd("cmdwin /h", 0);
    EXPECT_EQ(guiwnds.cmdwnd, nullptr);
    EXPECT_FALSE(GetMenuState(bar(), 300, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(SendMessage(bars.buttonbar, TB_GETSTATE, 300, 0), 4);
    CommandDisplay(1);
    ASSERT_NE(guiwnds.cmdedit, nullptr);
    EXPECT_EQ(CommandHistoryCount(), 20);
  });
}

// A line typed without the prompt runs as it stands, however long.
TEST_F(Frame, LongLineWithoutPrompt) {
  start("-b -v", [] {
    CommandDisplay(1);
    SetFocus(guiwnds.cmdedit);
    SetWindowText(guiwnds.cmdedit, "");
    std::string expr = "1";
    while (expr.size() < 1500) expr += "+1";
    typeline("x " + expr);
    std::string t = edittext();
    EXPECT_NE(t.find(" = 751\r\nTev>"), std::string::npos) << t.substr(t.size() > 300 ? t.size() - 300 : 0);
  });
}

}  // namespace
