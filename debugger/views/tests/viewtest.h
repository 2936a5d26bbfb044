// Helpers of the views' dialog tests: a fixture over the layer's harness
// that records the debugger's boxes, and a text pane made with the frame's
// text-view core that passes the search commands on.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "command/messages.h"
#include "frame/config.h"
#include "frame/displaybuf.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "frame/textview.h"
#include "harness.h"
#include "views/search.h"

struct ViewDialogs : ::testing::Test {
  inline static std::string boxes;   // "caption: text|" per box of the debugger
  static void box(const char *caption, const char *text) { boxes += std::string(caption) + ": " + text + "|"; }
  void SetUp() override {
    harness::Reset();
    guiwnds = GuiWindows{};
    boxes.clear();
    SetMessageBoxHook(box);
    cmdstate.incmdfile = 0;
    lookcfg.tabwidth = 4;
  }
  void TearDown() override {
    FreeViewSearches();
    SetMessageBoxHook(nullptr);
    guiwnds = GuiWindows{};
    harness::Reset();
  }
};

// A source pane: the core answers the view messages, the search commands
// go to the search, and VM_UPDATESCROLL counts the visible lines.
inline LRESULT CALLBACK testpaneproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto *v = (TextViewState *)GetWindowLongPtr(h, WW_PANE_STATE);
  LRESULT r;
  if (msg == WM_COMMAND && LOWORD(wp) >= SEARCH_FIND && LOWORD(wp) <= SEARCH_RESET) {
    ViewSearch(h, LOWORD(wp));
    return 0;
  }
  if (msg == VM_UPDATESCROLL && v) {
    RECT rc;
    GetClientRect(h, &rc);
    v->clienth = rc.bottom;
    v->clientw = rc.right;
    v->vislines = rc.bottom / 15;
    return 0;
  }
  if (msg == WM_DESTROY) ForgetViewSearch(h);
  if (v && TextViewMessage(h, v, msg, wp, lp, TV_LINENUMBERS | TV_KEEPPLACE, &r)) return r;
  return DefWindowProc(h, msg, wp, lp);
}

// A top-level frame holding one source pane of the given text, 30 lines of
// the default font high and w pixels wide.
struct TestPane {
  TextViewState v{};
  HWND frame = nullptr, pane = nullptr;
  TestPane(const std::string &text, int w = 400) {
    WNDCLASS wc{};
    wc.lpfnWndProc = testpaneproc;
    wc.cbWndExtra = WW_PANE_WORDS;
    wc.lpszClassName = "TESTPANE";
    RegisterClass(&wc);
    frame = CreateWindowEx(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, w + 40, 600, nullptr,
                           nullptr, nullptr, nullptr);
    pane = CreateWindowEx(0, "TESTPANE", "", WS_CHILD | WS_VISIBLE, 0, 0, w, 450, frame, nullptr, nullptr, nullptr);
    InitDisplayBuffer(&v.text, 16);
    AppendDisplayText(&v.text, text.c_str(), nullptr);
    v.kind = VIEW_SOURCE;
    v.countwidth = 5;
    v.colmode = COLS_ICONIC;
    // The configuration's default view font: 15 pixels high, 8 wide.
    LOGFONT lf{};
    lf.lfHeight = -13;
    lf.lfWeight = 400;
    lf.lfPitchAndFamily = 49;
    strcpy(lf.lfFaceName, "Courier");
    v.font = CreateFontIndirect(&lf);
    SetWindowLongPtr(pane, WW_PANE_STATE, (LONG_PTR)&v);
    SendMessage(pane, VM_UPDATESCROLL, 0, 0);
    SendMessage(pane, VM_RELAYOUT, 0, 0);
  }
  ~TestPane() {
    if (IsWindow(frame)) DestroyWindow(frame);
    FreeDisplayBuffer(&v.text);
    DeleteObject(v.font);
  }
  void command(int id) {
    SendMessage(pane, WM_COMMAND, (WPARAM)id, 0);
    harness::Pump();
  }
};
