// Clicks in a TEVWIN pane in-process over the layer's harness, on a C
// program made by the tool chain and loaded: dragging with its inverted
// rectangle and the selection it makes, "Illegal Selection", the W key, the
// texts and states of the popups, keyword help, the event pick of the
// events browser, and the message pump's Stop and Escape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/expr.h"
#include "command/runstate.h"
#include "enginetest.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "model/callbacks.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "panetest.h"
#include "tevrun.h"
#include "model/target.h"
#include "views/popups.h"
#include "views/srcview.h"
#include "views/viewsvc.h"

using namespace testkit;

namespace {

// The rows of main.c are its lines - 1; see tevrun.h for the columns.
LPARAM cellpoint(int col, int row) { return MAKELPARAM(col * 8 + 4, row * 15 + 7); }

struct Clicks : EngineTest {
  inline static tevrun::Debugger *build;
  HWND parent = nullptr, pane = nullptr;
  TextViewState *v = nullptr;

  static void SetUpTestSuite() {
    build = new tevrun::Debugger;
    build->cprogram(tevrun::kCallProgram);
  }
  static void TearDownTestSuite() { delete build; }

  void SetUp() override {
    EngineTest::SetUp();
    setenv("TQ_SETTINGS_DIR", temp.path().c_str(), 1);
    harness::Reset();
    TestSourcePane t;
    t.make("main.c", 400, 300);
    parent = t.parent, pane = t.pane, v = t.v;
    ASSERT_TRUE(pane);
    v->filekind = SRC_C;
    auto first = [](const char *name) { return GetSubMenu(LoadMenu(FrameInstance(), name), 0); };
    guiwnds.varpopup = first("VARPOPUP");
    guiwnds.funcpopup = first("FUNCPOPUP");
    guiwnds.asmpopup = first("ASMPOPUP");
    guiwnds.lblpopup = first("LBLPOPUP");
    guiwnds.clinepopup = first("CLINEPOPUP");
    guiwnds.bkptpopup = first("BKPTPOPUP");
    guiwnds.fmtpopup = first("FMTPOPUP");
    SetPaneText(v, strdup(tevrun::kCallProgram));
    SendMessage(pane, VM_LAYOUT, 0, 0);
    harness::Pump();
    docmd(("load " + build->dir.file("prog.out")).c_str(), 0);
    docmd("b main.c:6", 0);
    docmd("go", 0);
    docmd("del", 0);
    boxes.clear();
    out.clear();
  }
  void TearDown() override {
    DestroyWindow(parent);
    freeevents();
    guiwnds = GuiWindows{};
    unsetenv("TQ_SETTINGS_DIR");
    EngineTest::TearDown();
  }
  void drag(int col1, int row1, int col2, int row2) {
    SendMessage(pane, WM_LBUTTONDOWN, MK_LBUTTON, cellpoint(col1, row1));
    SendMessage(pane, WM_MOUSEMOVE, MK_LBUTTON, cellpoint(col2, row2));
    SendMessage(pane, WM_LBUTTONUP, 0, cellpoint(col2, row2));
  }
  void rightclick(int col, int row, int keys = 0) {
    SendMessage(pane, WM_RBUTTONDOWN, MK_RBUTTON | keys, cellpoint(col, row));
    harness::Pump();
  }
  std::string selection() {
    const char *text = nullptr, *word = nullptr;
    if (!GetSourceSelection(nullptr, &text, &word)) return "-";
    return std::string(text) + "|" + word;
  }
};

// The items of the next popup as "id text" with " grey" for greyed items;
// the popup is dismissed.
struct PopupSeen {
  std::vector<std::string> items;
  HMENU menu = nullptr;
  void expect() {
    harness::OnPopup([this](HMENU m, HWND) {
      menu = m;
      for (const harness::MenuEntry &e : harness::MenuItems(m))
        if (!(e.flags & (MF_SEPARATOR | MF_POPUP)))
          items.push_back(std::to_string(e.id) + " " + e.text + (e.flags & MF_GRAYED ? " grey" : ""));
      return 0u;
    });
  }
  bool has(const std::string &item) const {
    for (const std::string &s : items)
      if (s == item) return true;
    return false;
  }
};

TEST_F(Clicks, DragInvertsItsCellsAndSelectsFromStartToEnd) {
  HDC dc = GetDC(pane);
  // A white pixel inside the cells of the drag, before, during and after.
  COLORREF before = GetPixel(dc, 15 * 8 + 1, 4 * 15 + 14);
  SendMessage(pane, WM_LBUTTONDOWN, MK_LBUTTON, cellpoint(15, 4));
  SendMessage(pane, WM_MOUSEMOVE, MK_LBUTTON, cellpoint(19, 4));
  COLORREF during = GetPixel(dc, 15 * 8 + 1, 4 * 15 + 14);
  PopupSeen seen;
  seen.expect();
  SendMessage(pane, WM_LBUTTONUP, 0, cellpoint(19, 4));
  COLORREF after = GetPixel(dc, 15 * 8 + 1, 4 * 15 + 14);
  ReleaseDC(pane, dc);
  EXPECT_EQ(before, RGB(255, 255, 255));
  EXPECT_EQ(during, RGB(0, 0, 0));
  EXPECT_EQ(after, before);
  // "a + b" of line 5, in the scope of f.
  EXPECT_EQ(selection(), "f():a + b|a + b");
}

TEST_F(Clicks, OpeningAPopupNeverAssigns) {
  docmd("u x = 5", 0);
  PopupSeen seen;
  seen.expect();
  drag(7, 5, 11, 5);   // "x = r"
  EXPECT_EQ(selection(), "main.c:x = r|x = r");
  int isdouble = 0;
  int32_t x = 0;
  double d;
  EXPECT_EQ(Expression(1, "x", &isdouble, &x, &d), 0);
  EXPECT_EQ(x, 5);
}

TEST_F(Clicks, SelectionsOverTwoLinesOrFromTheNumberAreIllegal) {
  drag(15, 4, 7, 5);
  EXPECT_EQ(boxes, "Error: Illegal Selection|");
  boxes.clear();
  drag(1, 4, 11, 4);
  EXPECT_EQ(boxes, "Error: Illegal Selection|");
}

TEST_F(Clicks, DoubleClickWithWHeldSetsAWatchpoint) {
  harness::SetKeyState('W', true);
  SendMessage(pane, WM_LBUTTONDBLCLK, MK_LBUTTON, cellpoint(1, 4));
  harness::SetKeyState('W', false);
  ASSERT_TRUE(evstate.eventlist);
  EXPECT_TRUE(evstate.eventlist->watch);
  EXPECT_EQ(evstate.eventlist->first, 5u);
  EXPECT_EQ(evstate.eventlist->next, nullptr);
}

TEST_F(Clicks, VariablePopupTextsAndStates) {
  // A register parameter: the break items are grey, Update is not.
  PopupSeen a;
  a.expect();
  rightclick(15, 4);
  EXPECT_TRUE(a.has("901 &Evaluate...  f():a")) << ::testing::PrintToString(a.items);
  EXPECT_TRUE(a.has("902 &Monitor...    f():a"));
  EXPECT_TRUE(a.has("903 &Info.....     f():a"));
  EXPECT_TRUE(a.has("906 &Update...     f():a"));
  EXPECT_TRUE(a.has("913 &Access Break... f():a grey"));
  EXPECT_TRUE(a.has("915 &Write Break...    f():a grey"));
  // A global of the file in a browser: "main.c:x", breaks enabled.
  PopupSeen x;
  x.expect();
  rightclick(7, 5);
  EXPECT_EQ(selection(), "main.c:x|x");
  EXPECT_TRUE(x.has("914 &Read Break...    main.c:x")) << ::testing::PrintToString(x.items);
  // A function: FUNCPOPUP with Info alone.
  PopupSeen f;
  f.expect();
  rightclick(11, 11);
  EXPECT_EQ(f.menu, guiwnds.funcpopup);
  EXPECT_EQ(f.items, std::vector<std::string>{"903 &Info.....     f()"});
}

TEST_F(Clicks, KeywordsOpenTheirHelpAndUnknownWordsAreReported) {
  PopupSeen none;
  none.expect();
  rightclick(7, 4);   // "int"
  EXPECT_TRUE(none.items.empty());
  std::vector<harness::HelpCall> help = harness::HelpCalls();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].file, "CPOP.HLP");
  rightclick(6, 0);   // "sums" in the comment
  EXPECT_EQ(boxes, "Error: Can't access sums|");
  harness::OnPopup(nullptr);
}

TEST_F(Clicks, LinePopupFollowsTheLinesEvent) {
  PopupSeen without;
  without.expect();
  rightclick(1, 4);
  EXPECT_TRUE(without.has("804 &Set Breakpoint"));
  EXPECT_TRUE(without.has("801 &On/Off grey"));
  EXPECT_TRUE(without.has("803 &Edit grey"));
  EXPECT_TRUE(without.has("820 Address &of"));
  // The popup's command on the clicked line.
  SendMessage(pane, WM_COMMAND, 804, 0);
  ASSERT_TRUE(evstate.eventlist);
  EXPECT_EQ(evstate.eventlist->first, 5u);
  PopupSeen with;
  with.expect();
  rightclick(1, 4);
  EXPECT_TRUE(with.has("804 &Set Breakpoint grey"));
  EXPECT_TRUE(with.has("802 &Delete"));
  EXPECT_EQ(selectedevent, evstate.eventlist);
  // Ctrl deletes it without a popup; the picked event is forgotten.
  rightclick(1, 4, MK_CONTROL);
  EXPECT_EQ(evstate.eventlist, nullptr);
  EXPECT_EQ(PickedEvent(), nullptr);
}

TEST_F(Clicks, EventsBrowserPicksTheNthUserEvent) {
  v->kind = VIEW_EVENTS;
  setabsevent("", 0x1000, 1, 1, 0, 1);
  setabsevent("", 0x1004, 1, 0, 0, 1);   // internal: not listed
  setabsevent("", 0x1008, 1, 1, 0, 1);
  PopupSeen seen;
  seen.expect();
  rightclick(2, 1);
  ASSERT_TRUE(selectedevent);
  EXPECT_EQ(selectedevent->number, 3);
  EXPECT_TRUE(seen.has("808 &Show grey")) << ::testing::PrintToString(seen.items);
  rightclick(2, 1, MK_SHIFT);
  EXPECT_FALSE(evstate.eventlist->next->enabled);
  rightclick(2, 0, MK_CONTROL);
  ASSERT_TRUE(evstate.eventlist);
  EXPECT_EQ(evstate.eventlist->number, 3);
  EXPECT_EQ(evstate.eventlist->next, nullptr);
}

TEST_F(Clicks, AssemblerWordsGetTheSymbolPopupAndItsCommands) {
  const char start[] = " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n";
  SetPaneText(v, strdup(start));
  v->name = "start.s";
  v->filekind = SRC_ASM;
  SendMessage(pane, VM_LAYOUT, 0, 0);
  // "_main" on line 4 (" bl _main"): ASMPOPUP on the engine symbol.
  PopupSeen seen;
  seen.expect();
  rightclick(8, 3);
  EXPECT_EQ(seen.menu, guiwnds.asmpopup);
  EXPECT_TRUE(seen.has("920 Address &of _main")) << ::testing::PrintToString(seen.items);
  SendMessage(pane, WM_COMMAND, 920, 0);
  SendMessage(pane, WM_COMMAND, 921, 0);
  SendMessage(pane, WM_COMMAND, 934, 0);
  std::string shown;
  for (const harness::Box &b : harness::MessageBoxes()) shown += b.caption + ": " + b.text + "|";
  EXPECT_EQ(shown, "Address of: _main: &_main = 0x1040    |Evaluate _main: [_main].b = 0x38      |");
  EXPECT_EQ(boxes, "Error: !MF MF CAS DATA EVT SUR SYMB |");
  // The word update: a byte written at the symbol's value.
  harness::OnDialog([](HWND dlg) {
    SetDlgItemText(dlg, 704, "0x12");
    harness::Press(dlg, 701);
  });
  SendMessage(pane, WM_COMMAND, 924, 0);
  EXPECT_EQ(getbyte(0x1040), 0x12);
  // A directive shows its help and opens no popup.
  boxes.clear();
  PopupSeen none;
  none.expect();
  rightclick(3, 1);   // "xdef"
  EXPECT_TRUE(none.items.empty());
  harness::OnPopup(nullptr);
}

TEST_F(Clicks, TheMainSourceWindowWheelScrollsThePaneLastPressed) {
  HWND other = CreatePane(parent, new TextViewState{}, "CSRC_MENU", 1);
  guiwnds.srcwnd = parent;
  srcviews.mainpane[0] = other;
  EXPECT_EQ(SourceWheelTarget(), other);
  SendMessage(pane, WM_LBUTTONDOWN, MK_LBUTTON, cellpoint(1, 1));
  SendMessage(pane, WM_LBUTTONUP, 0, cellpoint(1, 1));
  EXPECT_EQ(SourceWheelTarget(), pane);
  srcviews.mainpane[0] = nullptr;
}

TEST_F(Clicks, UpdateDialogStaysInsideTheScreen) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  RECT near{}, corner{};
  auto seen = [](RECT *r) {
    harness::OnDialog([r](HWND dlg) {
      GetWindowRect(dlg, r);
      harness::Press(dlg, 702);
    });
  };
  popuppoint = POINT{100, 200};
  seen(&near);
  EXPECT_EQ(ShowVariableUpdateDialog(pane, "x"), 0);
  EXPECT_EQ(near.left, 100);
  EXPECT_EQ(near.top, 218);
  popuppoint = POINT{sw - 2, sh - 2};
  seen(&corner);
  ShowVariableUpdateDialog(pane, "x");
  EXPECT_EQ(corner.right, sw - 5);
  EXPECT_EQ(corner.bottom, sh - 5);
}

// Escape typed during a run: the per-step callback queues it after the
// third instruction.
HWND escapeto;
int steps;
void typeescape(uint32_t) {
  if (++steps == 3) PostMessage(escapeto, WM_CHAR, 27, 0);
}

TEST_F(Clicks, StopAndEscapeEndARunAndAreNotDispatched) {
  docmd("zero", 0);
  escapeto = pane;
  steps = 0;
  void *cb = RegisterCBFunction(typeescape);
  docmd("go", 0);
  UnRegisterCBFunction(cb);
  // Stopped at once: without the Escape the go runs on to the end.
  EXPECT_GE(steps, 3);
  EXPECT_LE(steps, 4);
  EXPECT_EQ(runstate.running, 0);
  // The pane never saw the Escape (it beeps at every character).
  EXPECT_TRUE(harness::Beeps().empty());
  stopreq.stopflag = 0;
  PostMessage(pane, WM_COMMAND, 1, 0);
  PumpPendingMessages();
  EXPECT_EQ(stopreq.stopflag, 1);
  stopreq.stopflag = 0;
}

}  // namespace
