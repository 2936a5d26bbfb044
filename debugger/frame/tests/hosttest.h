// An MDI frame for the host frames and their bars, with stand-in panes that
// log what reaches them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "model/target.h"

namespace hosttest {

// What reached the panes, as "<pane title> <what>" lines.
inline std::vector<std::string> &panelog() {
  // There is one log for the whole program and it outlives a test, so SetUp clears it; tests clear
  // it again after steps whose lines they don't want.
  static std::vector<std::string> log;
  return log;
}

// Logged messages end here with 0. The rest go to DefWindowProc, which passes the wheel and the
// cursor question up to the host, and some tests rely on that.
inline LRESULT CALLBACK PaneProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The title is read when the message arrives, which still works in WM_DESTROY because the window
  // exists until that has been handled.
  auto who = [h] {
    char title[16] = "";
    GetWindowText(h, title, sizeof title);
    return std::string(title) + " ";
  };
  switch (msg) {
  case WM_COMMAND: panelog().push_back(who() + "command " + std::to_string(LOWORD(wp))); return 0;
  case WM_KEYDOWN: panelog().push_back(who() + "key " + std::to_string(wp)); return 0;
  case WM_CHAR: panelog().push_back(who() + "char " + std::string(1, (char)wp)); return 0;
  case WM_VSCROLL: panelog().push_back(who() + "vscroll " + std::to_string(LOWORD(wp))); return 0;
  case WM_HSCROLL: panelog().push_back(who() + "hscroll " + std::to_string(LOWORD(wp))); return 0;
  case WM_DESTROY: panelog().push_back(who() + "destroyed"); return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Reads the client handle anew at each message, since it is still null while the frame is being
// created.
inline LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefFrameProc(h, guiwnds.mdiclient, msg, wp, lp);
}

// A menu "&File" (Open 101, Close 102 and six more: eight items),
// "&View" (Source 201), a separator, "&Run" (a command, 301).
inline HMENU testmenu() {
  // Each call builds a new menu, so no two bars share one. The popups belong to the bar they are
  // appended to and are destroyed with it.
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), view = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "&Open");
  AppendMenu(file, MF_STRING, 102, "&Close");
  for (UINT id = 103; id <= 108; id++) AppendMenu(file, MF_STRING, id, ("Item " + std::to_string(id)).c_str());
  AppendMenu(view, MF_STRING, 201, "&Source");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)view, "&View");
  AppendMenu(bar, MF_SEPARATOR, 0, nullptr);
  AppendMenu(bar, MF_STRING, 301, "&Run");
  return bar;
}

class Hosts : public ::testing::Test {
 protected:
  HWND frame = nullptr;
  void SetUp() override {
    harness::Reset();
    guiwnds = GuiWindows{};
    lookcfg.menuh = GetSystemMetrics(SM_CYMENU);
    lookcfg.tilestyle = TILE_CASCADE;
    tgtstate.corefeat = 0;
    runstate.running = 0;
    panelog().clear();
    hostkeys.f10 = nullptr;
    regpanes = RegisterPaneQueries{};
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "TESTFRAME";
    // A failed ASSERT leaves SetUp at once; gtest then skips the test's body but still runs
    // TearDown.
    ASSERT_TRUE(RegisterClass(&wc));
    wc.lpfnWndProc = PaneProc;
    wc.lpszClassName = "TESTPANE";
    wc.style = CS_DBLCLKS;
    // Room for the handle of the pane's menu bar, which host() stores there.
    wc.cbWndExtra = WW_PANE_WORDS;
    ASSERT_TRUE(RegisterClass(&wc));
    ASSERT_TRUE(RegisterHostClasses());
    ASSERT_TRUE(RegisterChildMenuClass());
    frame = CreateWindow("TESTFRAME", "tev", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                         nullptr, nullptr);
    // Child windows are numbered from 1000, clear of the test menu's commands 101 to 301, because
    // DefFrameProc takes ids from there on as a choice of child window.
    CLIENTCREATESTRUCT cc{nullptr, 1000};
    guiwnds.mainwnd = frame;
    guiwnds.mdiclient = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                     frame, nullptr, nullptr, &cc);
    ASSERT_TRUE(guiwnds.mdiclient);
    // The client was created with no size. Now that its handle is in guiwnds, DefFrameProc can fit
    // it to the frame.
    SendMessage(frame, WM_SIZE, 0, 0);
  }
  void TearDown() override {
    UnregisterChildMenuClass();
    UnregisterHostClasses();
    guiwnds = GuiWindows{};
    tgtstate.corefeat = 0;
    runstate.running = 0;
    lookcfg.tilestyle = TILE_CASCADE;
    hostkeys = HostKeyHandlers{FunctionKey, nullptr};
    harness::Reset();
  }

  // A host of the class with panes titled "pane0" (and "pane1"), each with
  // its bar over the test menu, laid out at 400 by 300.
  HWND host(const char *cls, int panes = 1, bool bars = true) {
    MDICREATESTRUCT mc{cls, cls, nullptr, 0, 0, 400, 300, 0, 0};
    HWND h = (HWND)SendMessage(guiwnds.mdiclient, WM_MDICREATE, 0, (LPARAM)&mc);
    // EXPECT and not ASSERT, which can't be used in a function that returns a value.
    EXPECT_TRUE(h);
    for (int i = 0; i < panes; i++) {
      HWND p = CreateWindow("TESTPANE", i ? "pane1" : "pane0", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, h, nullptr,
                            nullptr, nullptr);
      // The bar is a child of the host, beside the pane, and the pane only keeps its handle.
      if (bars) SetWindowLongPtr(p, WW_PANE_MENUBAR, (LONG_PTR)CreateChildMenuBar(h, testmenu(), i));
      SetWindowLongPtr(h, i ? WW_HOST_PANE1 : WW_HOST_PANE0, (LONG_PTR)p);
    }
    // The sizing during creation came before the panes were known, so their size of 10 by 10 holds
    // until this call.
    LayoutHost(h);
    return h;
  }
  static HWND pane(HWND h, int i) { return (HWND)GetWindowLongPtr(h, i ? WW_HOST_PANE1 : WW_HOST_PANE0); }
  // Goes through the pane's window words, so it works only while the pane exists; a pane made
  // without a bar gives null.
  static HWND bar(HWND h, int i) { return (HWND)GetWindowLongPtr(pane(h, i), WW_PANE_MENUBAR); }
  // A window's rectangle in its parent's client coordinates.
  static RECT placed(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    // A null source means screen coordinates, and the count of 2 converts both corners of the
    // rectangle.
    MapWindowPoints(nullptr, GetParent(w), (LPPOINT)&r, 2);
    return r;
  }
};

}  // namespace hosttest
