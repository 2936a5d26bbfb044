// The host frames in an MDI frame of the layer, with stand-in panes: their
// classes and icons, layouts for one and two panes, what they hand to the
// pane, the key bindings, the wheel, the wait cursor, closing and
// destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosttest.h"

using namespace hosttest;

namespace {

// The registration and wait cursor tests walk this table, so a host class left out of it goes
// unchecked there.
const char *const kClasses[] = {"HOSTWIN", "STACKHOST", "MONHOST",  "REGHOST",  "LISTHOST",
                                "MEMHOST", "VUSEHOST",  "ASMHOST",  "TRACEHOST", "CMDHOST",
                                "TEVHOST", "TEVCHOST",  "TEVGHOST", "TEVOHOST", "TEVVHOST"};

std::vector<int> keyslog;
void onfunctionkey(int vk) { keyslog.push_back(vk); }
// Both are zeroed before each test, so f10asked counts the calls within one test.
int f10answer, f10asked;
int onf10() {
  f10asked++;
  return f10answer;
}

// Turns a rectangle into "left,top,widthxheight", since RECT has no comparison of its own and a
// mismatch then prints readably: {0, 20, 400, 300} gives "0,20,400x280".
std::string rect(RECT r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}
// Takes a size instead of the far corner: rect(20, 30, 200, 100) describes RECT{20, 30, 220, 130}.
std::string rect(int x, int y, int w, int h) { return rect(RECT{x, y, x + w, y + h}); }

class HostFrames : public Hosts {
 protected:
  // The base must run first: it sets hostkeys.f10 to null, which would wipe out onf10 if the order
  // were turned round. The base's TearDown puts the regular handlers back.
  void SetUp() override {
    Hosts::SetUp();
    keyslog.clear();
    f10answer = f10asked = 0;
    hostkeys.functionkey = onfunctionkey;
    hostkeys.f10 = onf10;
  }
};

TEST_F(HostFrames, ClassesIconsAndRegistration) {
  HINSTANCE inst = FrameInstance();
  for (const char *cls : kClasses) {
    SCOPED_TRACE(cls);
    WNDCLASS wc{};
    // The checks below read wc, so a class that isn't found ends the test here.
    ASSERT_TRUE(GetClassInfo(inst, cls, &wc));
    // The extra bytes hold the pane handles that host() stores with SetWindowLongPtr.
    EXPECT_EQ(wc.cbWndExtra, WW_HOST_WORDS);
    EXPECT_EQ(wc.style, (UINT)(CS_DBLCLKS | (std::string(cls) == "TRACEHOST" ? CS_HREDRAW | CS_VREDRAW : 0)));
    EXPECT_EQ(wc.hbrBackground, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_TRUE(wc.hIcon);
  }
  for (const char *icon :
       {"DATAIcon", "STACKIcon", "MONIcon", "REGIcon", "LISTIcon", "STATIcon", "DISAIcon", "CMDIcon", "VIEWIcon"})
    EXPECT_TRUE(LoadIcon(inst, icon)) << icon;

  // A failing class leaves none registered; unregistering removes all.
  UnregisterHostClasses();
  WNDCLASS wc{};
  EXPECT_FALSE(GetClassInfo(inst, "HOSTWIN", &wc));
  // One class in the list is made to fail. The call must then report failure and take back
  // whatever it had registered, and the next call must succeed in full.
  harness::FailRegisterClass("TEVOHOST");
  EXPECT_FALSE(RegisterHostClasses());
  for (const char *cls : kClasses) EXPECT_FALSE(GetClassInfo(inst, cls, &wc)) << cls;
  EXPECT_TRUE(RegisterHostClasses());
  UnregisterHostClasses();
  for (const char *cls : kClasses) EXPECT_FALSE(GetClassInfo(inst, cls, &wc)) << cls;
  // Leaves the classes registered, as SetUp did, for TearDown to unregister.
  EXPECT_TRUE(RegisterHostClasses());
}

TEST_F(HostFrames, OnePaneLayout) {
  int b = GetSystemMetrics(SM_CYMENU);
  HWND h = host("MEMHOST");
  // The new size alone must bring the new layout; LayoutHost is not called here.
  MoveWindow(h, 10, 10, 500, 350, TRUE);
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(rect(placed(bar(h, 0))), rect(0, 0, c.right, b));
  EXPECT_EQ(rect(placed(pane(h, 0))), rect(0, b, c.right, c.bottom - b));
  // Without a bar the pane takes it all.
  HWND bare = host("LISTHOST", 1, false);
  GetClientRect(bare, &c);
  EXPECT_EQ(rect(placed(pane(bare, 0))), rect(0, 0, c.right, c.bottom));
}

TEST_F(HostFrames, TwoPaneLayout) {
  int b = GetSystemMetrics(SM_CYMENU);
  // A second pane is not enough for a split: the target must also have the feature bit that
  // belongs to this host's class.
  tgtstate.corefeat = 0x40;
  HWND h = host("STACKHOST", 2);
  // Two heights one apart make the client height once even and once odd, which tests the rounding
  // of the halves.
  for (int height : {300, 301}) {
    MoveWindow(h, 0, 0, 400, height, TRUE);
    RECT c;
    GetClientRect(h, &c);
    int H = c.bottom, W = c.right;
    SCOPED_TRACE(H);
    EXPECT_EQ(rect(placed(bar(h, 0))), rect(0, 0, W, b));
    EXPECT_EQ(rect(placed(pane(h, 0))), rect(0, b, W, (H - 2 * b) / 2));
    EXPECT_EQ(rect(placed(bar(h, 1))), rect(0, H / 2, W, b));
    // The added 1 makes up for the row lost in halving an odd height. With b = 20 and H = 271, bar
    // 1 starts at 135 and pane 1 at 155, and its height of 116 ends exactly at 271. With H = 270
    // the same numbers reach one row past the client area.
    EXPECT_EQ(rect(placed(pane(h, 1))), rect(0, H / 2 + b, W, H / 2 - b + 1));
  }
  // Another core's feature bit does not split this host.
  tgtstate.corefeat = 0x10;
  // Changing the feature bits sends no message, so the layout has to be asked for.
  LayoutHost(h);
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(rect(placed(pane(h, 0))), rect(0, b, c.right, c.bottom - b));
  // Its bit set but no second pane: pane 0 keeps its upper half.
  tgtstate.corefeat = 0x10;
  HWND regs = host("REGHOST");
  GetClientRect(regs, &c);
  EXPECT_EQ(rect(placed(pane(regs, 0))), rect(0, b, c.right, (c.bottom - 2 * b) / 2));
}

TEST_F(HostFrames, KeysCharactersAndScrollingReachPaneZero) {
  tgtstate.corefeat = 0x01;
  // With a second pane present, anything sent to the wrong one would show in the log as "pane1".
  HWND h = host("ASMHOST", 2);
  // The focus is on the host itself. In a pane, PaneProc would log the key without the host having
  // passed it on.
  SetFocus(h);
  harness::Key(VK_F5);
  harness::Pump();
  SendMessage(h, WM_KEYDOWN, VK_F12, 0);
  SendMessage(h, WM_KEYDOWN, VK_NEXT, 0);
  SendMessage(h, WM_CHAR, 'x', 0);
  SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, 0);
  SendMessage(h, WM_HSCROLL, SB_LINERIGHT, 0);
  // Function keys go to the binding and leave no line in the pane log, whether they come through
  // the input queue (F5) or are sent directly (F12).
  EXPECT_EQ(keyslog, (std::vector<int>{VK_F5, VK_F12}));
  // The numbers are the Windows codes: VK_NEXT is 34, SB_PAGEDOWN 3 and SB_LINERIGHT 1.
  EXPECT_EQ(panelog(), (std::vector<std::string>{"pane0 key 34", "pane0 char x", "pane0 vscroll 3", "pane0 hscroll 1"}));
  // The system key F10 ends in the host when its binding takes it.
  harness::Key(VK_F10);
  harness::Pump();
  EXPECT_EQ(f10asked, 1);
}

// Save, Refresh and Print of the main menu (118-121) go to pane 0, other
// commands stay in the host.
TEST_F(HostFrames, MainMenuCommandsReachPaneZero) {
  for (const char *cls : {"TEVHOST", "TEVCHOST", "LISTHOST"}) {
    panelog().clear();
    HWND h = host(cls, 1);
    // 118 and 121 are the ends of the forwarded range, 117 and 122 their neighbours just outside
    // it.
    for (int id : {117, 118, 121, 122}) SendMessage(h, WM_COMMAND, id, 0);
    EXPECT_EQ(panelog(), (std::vector<std::string>{"pane0 command 118", "pane0 command 121"})) << cls;
  }
}

TEST_F(HostFrames, RegistersHostCharactersAndMinimumSize) {
  // Static, because a lambda that serves as a plain function pointer can't capture a local.
  static bool pane0selected;
  regpanes.selected = [](HWND p) { return harness::Text(p) == "pane0" ? (int)pane0selected : 1; };
  regpanes.textsize = [](HWND, SIZE *s) {
    *s = SIZE{300, 100};
    return 1;
  };
  int b = GetSystemMetrics(SM_CYMENU), frame = GetSystemMetrics(SM_CYFRAME);
  lookcfg.frameh = frame;
  lookcfg.tilestyle = TILE_FREE;
  HWND h = host("REGHOST", 2);
  // An unsplit host sends characters to pane 0 even when that pane isn't selected; a split one
  // follows the selection. The minimum height counts one bar, 100 for each pane shown and the
  // frame twice: with a bar of 20 and a frame of 4 that is 128 unsplit and 228 split.
  struct {
    uint32_t corefeat;
    bool selected;
    const char *to;
    int minh;
  } cases[] = {{0, false, "pane0 char r", b + 100 + 2 * frame},
               {0x10, true, "pane0 char r", b + 200 + 2 * frame},
               {0x10, false, "pane1 char r", b + 200 + 2 * frame}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.to);
    tgtstate.corefeat = c.corefeat;
    pane0selected = c.selected;
    panelog().clear();
    SendMessage(h, WM_CHAR, 'r', 0);
    EXPECT_EQ(panelog(), std::vector<std::string>{c.to});
    MINMAXINFO mi{};
    SendMessage(h, WM_GETMINMAXINFO, 0, (LPARAM)&mi);
    EXPECT_EQ(mi.ptMinTrackSize.x, 300);
    EXPECT_EQ(mi.ptMinTrackSize.y, c.minh);
  }
  // Tiled or cascaded, and without the register text's size, the default
  // limits stay: the pane scrolls instead.
  MINMAXINFO mi{};
  // TILE_FREE comes last because its round removes the size query. In the first two rounds the
  // query is still there, so the tile style alone must keep the default limits.
  for (int style : {(int)TILE_HORIZONTAL, (int)TILE_CASCADE, (int)TILE_FREE}) {
    lookcfg.tilestyle = style;
    if (style == TILE_FREE) regpanes.textsize = nullptr;
    mi = MINMAXINFO{};
    SendMessage(h, WM_GETMINMAXINFO, 0, (LPARAM)&mi);
    EXPECT_EQ(mi.ptMinTrackSize.x, GetSystemMetrics(SM_CXMINTRACK)) << style;
  }
  // The stack window: two lines of its font between caption and arrow, at
  // most twice the screen wide.
  lookcfg.arrowh = 17;
  lookcfg.captionh = 18;
  lookcfg.fonts[FONT_STACK].font = nullptr;   // the system font, as a DC starts
  HDC dc = GetDC(nullptr);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(nullptr, dc);
  MINMAXINFO smi{};
  SendMessage(host("STACKHOST", 1), WM_GETMINMAXINFO, 0, (LPARAM)&smi);
  // With a font 16 high this is 17 + 32 + 18 = 67.
  EXPECT_EQ(smi.ptMinTrackSize.y, 17 + 2 * tm.tmHeight + 18);
  EXPECT_EQ(smi.ptMaxTrackSize.x, 2 * GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(HostFrames, WheelScrollsListAndSourceHostsOnly) {
  // A wheel notch is 120. Each one gives a line scroll (0 up, 1 down) followed by SB_ENDSCROLL, 8,
  // so -360 logs three pairs. An empty log means that nothing reached the pane.
  struct {
    const char *cls;
    int delta;
    std::vector<std::string> log;
  } cases[] = {
      {"LISTHOST", -360, {"pane0 vscroll 1", "pane0 vscroll 8", "pane0 vscroll 1", "pane0 vscroll 8",
                          "pane0 vscroll 1", "pane0 vscroll 8"}},
      {"TEVCHOST", 120, {"pane0 vscroll 0", "pane0 vscroll 8"}},
      {"TEVHOST", 60, {}},
      {"STACKHOST", -120, {}},
      {"REGHOST", -120, {}},
      {"TEVVHOST", -120, {}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.cls);
    HWND h = host(c.cls);
    // The wheel message goes to the focus window. PaneProc leaves it to DefWindowProc, which hands
    // it to the parent, and so the host gets it.
    SetFocus(pane(h, 0));
    panelog().clear();
    harness::Wheel(c.delta);
    harness::Pump();
    EXPECT_EQ(panelog(), c.log);
  }
}

TEST_F(HostFrames, WaitCursorWhileTheTargetRuns) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT), arrow = LoadCursor(nullptr, IDC_ARROW);
  lookcfg.wait = wait;
  for (const char *cls : kClasses) {
    SCOPED_TRACE(cls);
    HWND h = host(cls);
    runstate.running = 1;
    // The arrow is set again before each probe, or a wait cursor left from the previous one would
    // pass the check.
    SetCursor(arrow);
    harness::MouseMove(pane(h, 0), 5, 5);
    EXPECT_EQ(GetCursor(), wait);
    SetCursor(arrow);
    // A true result tells the caller that the cursor is settled, so that nothing sets it again.
    EXPECT_TRUE(SendMessage(h, WM_SETCURSOR, (WPARAM)h, MAKELPARAM(HTCAPTION, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), wait);
    // Over the border the sizing cursor stays the platform's.
    SetCursor(arrow);
    SendMessage(h, WM_SETCURSOR, (WPARAM)h, MAKELPARAM(HTBOTTOMRIGHT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), wait);
    runstate.running = 0;
    SetCursor(arrow);
    harness::MouseMove(pane(h, 0), 5, 5);
    EXPECT_NE(GetCursor(), wait);
    DestroyWindow(h);
  }
  // The fixture doesn't reset this field, so the test does it for those that follow.
  lookcfg.wait = nullptr;
}

TEST_F(HostFrames, ClosingAndDestruction) {
  // The main source view cannot be closed.
  HWND src = host("TEVCHOST");
  // Both ways of closing are tried, the message itself and the system menu's command.
  SendMessage(src, WM_CLOSE, 0, 0);
  SendMessage(src, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(src));
  // The refusal covers closing only; DestroyWindow still removes the host.
  DestroyWindow(src);

  // Others close; destruction takes panes and bars and re-tiles.
  lookcfg.tilestyle = TILE_VERTICAL;
  tgtstate.corefeat = 0x40;
  HWND keep = host("MEMHOST");
  HWND gone = host("STACKHOST", 2);
  MDIUpdate();
  // The handles are fetched now because bar() reads them through the pane, which is gone after the
  // close.
  HWND bars[] = {bar(gone, 0), bar(gone, 1)};
  RECT c;
  GetClientRect(guiwnds.mdiclient, &c);
  // Two hosts tiled side by side share the width.
  EXPECT_EQ(placed(keep).right - placed(keep).left, c.right / 2);
  panelog().clear();
  SendMessage(gone, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(IsWindow(bars[0]));
  EXPECT_FALSE(IsWindow(bars[1]));
  EXPECT_EQ(panelog(), (std::vector<std::string>{"pane0 destroyed", "pane1 destroyed"}));
  // The remaining host fills the whole client area without a call of MDIUpdate here: the
  // destruction itself re-tiles.
  EXPECT_EQ(rect(placed(keep)), rect(c));

  // Free placement: the others stay where they are.
  lookcfg.tilestyle = TILE_FREE;
  HWND other = host("LISTHOST");
  MoveWindow(other, 20, 30, 200, 100, TRUE);
  DestroyWindow(keep);
  EXPECT_EQ(rect(placed(other)), rect(20, 30, 200, 100));
}

TEST_F(HostFrames, CommandHostFocusesTheEditLine) {
  HWND h = host("CMDHOST");
  HWND other = host("MEMHOST");
  // The first host covers x from 0 to 400, so at 410 this one leaves its pane free for the click.
  MoveWindow(other, 410, 0, 300, 200, TRUE);
  // The edit line starts at y = 100 inside the pane, so the click at 5, 5 hits the pane and not
  // the edit.
  guiwnds.cmdwnd = pane(h, 0);
  guiwnds.cmdedit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 100, 200, 20, guiwnds.cmdwnd, nullptr,
                                 nullptr, nullptr);
  // With the focus in another host, the click has to both activate the command host and move the
  // focus.
  SetFocus(other);
  POINT p{5, 5};
  ClientToScreen(pane(h, 0), &p);
  harness::ClickAt(p.x, p.y);
  harness::Pump();
  EXPECT_EQ(GetFocus(), guiwnds.cmdedit);
  EXPECT_EQ((HWND)SendMessage(guiwnds.mdiclient, WM_MDIGETACTIVE, 0, 0), h);
}

}  // namespace
