// The load progress dialogs and Reload Segment in a whole debugger started
// in-process over the layer's harness, on programs made by the tool chain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "harness.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/target.h"
#include "testkit.h"
#include "frametest.h"
#include "views/loaddlg.h"

using namespace testkit;

namespace {

// Sections with data at 0x1000 and 0x3000, and one without at 0x2000.
const char kSections[] =
    " xdef _start\n"
    "_start: li r3,1\n"
    " nop\n"
    " dc.l 0\n"
    ".b: section .bss\n"
    " ds.b 16\n"
    ".d: section .data\n"
    " dc.l $11223344,$55667788\n";

const char kProgram[] =
    "int x;\n"
    "int f(int a) { x = a; return a + 1; }\n"
    "int main(void)\n"
    "{\n"
    "\treturn f(2);\n"
    "}\n";

// Builds two programs for each test in a fresh directory: s.out from assembly, with three sections
// for Reload Segment, and c.out from C with debug information, so that its load goes through the
// Building Debug Data stage.
class LoadDialogs : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    framesetup(dir.path());
    writefile(dir.file("s.s"), kSections);
    writefile(dir.file("main.c"), kProgram);
    // lis r1,2 puts 2 << 16 = 0x20000 into r1, which gives main a stack above .bss at 0x10000
    // before it is called.
    writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
    std::string bin = quote(bindir()) + "/";
    // The tools run in the temporary directory because the file names are relative; && stops at
    // the first failure, so the status checked below covers the whole chain.
    RunResult r = run("cd " + quote(dir.path()) + " && " + bin + "tappc s.s && " + bin +
                      "tlppc -o s.out -booke -e _start -b .text=0x1000 -b .b=0x2000 -b .d=0x3000 s.o && " + bin +
                      "tqppc +debug -p-ns -p-sr main.c && " + bin + "tappc start.s && " + bin +
                      "tlppc -o c.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 start.o "
                      "main.o");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void TearDown() override { frameteardown(); }
  // Starts the debugger on the program (none when empty); body runs once
  // the message loop waits, then the frame closes.
  void start(const std::string &program, std::function<void()> body) {
    std::string cmdline = "-b -v -p " + dir.path() + (program.empty() ? "" : " " + dir.file(program));
    // Must be registered before TevWinMain, which runs the message loop and returns only after the
    // frame has closed. The lambda holds its own copy of body.
    harness::WhenIdle([body] {
      body();
      if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
    });
    TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  }
};

std::string windowtext(HWND h) {
  char buf[512] = "";
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// What the load sets into the progress dialogs, "caption id text" each;
// with a cancel set, the user cancels the build at its first function.
struct ProgressWatch {
  enum Cancel { NONE, BUTTON, ESCAPE };
  // Static because a hook procedure gets no user pointer. Both fields outlive a test, so each user
  // sets cancel first, and seen has to be cleared before its contents are checked.
  inline static Cancel cancel;
  inline static std::vector<std::string> seen;
  // WH_CALLWNDPROC runs before the window procedure does, so the new text is taken from lParam;
  // the control itself would still give the old one.
  static LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp) {
    const CWPSTRUCT *c = (const CWPSTRUCT *)lp;
    HWND dlg = LoadProgressDialog();
    // Only direct children of the dialog count, so a change of its own caption is not recorded. A
    // null text is skipped because it is appended as a C string below.
    if (code == HC_ACTION && c->message == WM_SETTEXT && dlg && GetParent(c->hwnd) == dlg && c->lParam) {
      std::string caption = windowtext(dlg);
      int id = GetDlgCtrlID(c->hwnd);
      seen.push_back(caption + " " + std::to_string(id) + " " + (const char *)c->lParam);
      if (caption == "Building Debug Data" && id == PROG_FUNCTION && cancel != NONE) {
        // The user's input waits in the queue for the next advance.
        if (cancel == ESCAPE) {
          harness::Key(VK_ESCAPE);
        } else {
          RECT r;
          GetWindowRect(GetDlgItem(dlg, IDCANCEL), &r);
          harness::ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        // Makes the cancel happen once, and tells cancelbuild that the hook did reach a function
        // name.
        cancel = NONE;
      }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  // Matches from the start of an entry only, so the text after the expected part may vary: "File
  // Load 107 0x1000" also accepts an entry that goes on after the address.
  bool has(const std::string &text) const {
    for (const std::string &s : seen)
      if (s.find(text) == 0) return true;
    return false;
  }
};

TEST_F(LoadDialogs, TheLoadShowsItsProgress) {
  start("", [this] {
    ProgressWatch w;
    w.cancel = ProgressWatch::NONE;
    w.seen.clear();
    // The hook is limited to this thread and stays only for the load, so texts set before or after
    // it are not collected.
    HHOOK hook = SetWindowsHookEx(WH_CALLWNDPROC, ProgressWatch::hook, nullptr, GetCurrentThreadId());
    docmd(("load " + dir.file("c.out")).c_str(), 0);
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(w.has("File Load 105 .text")) << ::testing::PrintToString(w.seen);
    EXPECT_TRUE(w.has("File Load 107 0x1000")) << ::testing::PrintToString(w.seen);
    EXPECT_TRUE(w.has("File Load 105 STANDARD SYMBOLS")) << ::testing::PrintToString(w.seen);
    EXPECT_TRUE(w.has("Building Debug Data 101 main.c")) << ::testing::PrintToString(w.seen);
    EXPECT_TRUE(w.has("Building Debug Data 103 f")) << ::testing::PrintToString(w.seen);
    // Both closed, and the frame takes commands again.
    EXPECT_EQ(LoadProgressDialog(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(guiwnds.mainwnd));
    EXPECT_NE(dbgmodel.filechain, nullptr);
  });
}

// The user cancels while the debug information is built: the load ends
// with an empty model and the title says no program is there.
void cancelbuild(const std::string &program, ProgressWatch::Cancel how) {
  ProgressWatch::cancel = how;
  HHOOK hook = SetWindowsHookEx(WH_CALLWNDPROC, ProgressWatch::hook, nullptr, GetCurrentThreadId());
  docmd(("load " + program).c_str(), 0);
  UnhookWindowsHookEx(hook);
  // Without this check, a load that ended early for another reason would look like a cancelled
  // one.
  EXPECT_EQ(ProgressWatch::cancel, ProgressWatch::NONE);
  EXPECT_EQ(dbgmodel.filechain, nullptr);
  EXPECT_EQ(dbgmodel.linelist, nullptr);
  EXPECT_EQ(windowtext(guiwnds.mainwnd), "Tev");
  EXPECT_EQ(LoadProgressDialog(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(guiwnds.mainwnd));
}

TEST_F(LoadDialogs, CancelInBuildingDebugDataEndsTheLoad) {
  start("s.out", [this] { cancelbuild(dir.file("c.out"), ProgressWatch::BUTTON); });
}

TEST_F(LoadDialogs, EscapeInBuildingDebugDataEndsTheLoad) {
  start("s.out", [this] { cancelbuild(dir.file("c.out"), ProgressWatch::ESCAPE); });
}

TEST_F(LoadDialogs, TheBarShowsTheShareDoneInsideItsBox) {
  start("", [] {
    const COLORREF red = RGB(255, 0, 0), orange = RGB(255, 128, 0);
    // 5 of 10 fills half the box, so the point at one quarter must be red and the one at three
    // quarters still orange.
    ShowDebugLoadProgress(1, 10);
    AdvanceLoadProgress(5);
    harness::Pump();
    HWND bar = GetDlgItem(LoadProgressDialog(), PROG_BAR);
    RECT r;
    GetClientRect(bar, &r);
    int y = r.bottom / 2;
    EXPECT_EQ(harness::Pixel(bar, r.right / 4, y), red);
    EXPECT_EQ(harness::Pixel(bar, r.right * 3 / 4, y), orange);
    // More than the total fills the box and no further.
    AdvanceLoadProgress(100);
    harness::Pump();
    EXPECT_EQ(harness::Pixel(bar, r.right - 1, y), red);
    EXPECT_EQ(harness::Pixel(bar, r.right * 3 / 4, y), red);
    // A total of 0 draws nothing.
    ShowDebugLoadProgress(1, 0);
    AdvanceLoadProgress(5);
    harness::Pump();
    // The control is looked up again, since the old handle need not survive the second Show call;
    // r still holds the size measured before.
    bar = GetDlgItem(LoadProgressDialog(), PROG_BAR);
    for (int x : {0, (int)r.right / 2, (int)r.right - 1}) {
      EXPECT_NE(harness::Pixel(bar, x, y), red);
      EXPECT_NE(harness::Pixel(bar, x, y), orange);
    }
    ShowDebugLoadProgress(0, 0);
    EXPECT_EQ(LoadProgressDialog(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(guiwnds.mainwnd));
  });
}

// In 32 bits 300 * 0x80000000 would wrap to 0 and give a width of 0; in 64 bits it is
// 644245094400, and divided by 0xFFFFFFFF that gives 150. The other rows hold the limits: 20 of 10
// stays at 300, and a total of 0 gives 0 instead of a division by zero.
TEST(LoadProgress, WidthIsComputedInSixtyFourBits) {
  struct Case {
    int width;
    uint64_t done, total;
    int px;
  } cases[] = {
      {300, 5, 10, 150},
      {300, 0, 10, 0},
      {300, 0x80000000u, 0xFFFFFFFFu, 150},
      {300, 20, 10, 300},
      {300, 5, 0, 0},
      {0, 5, 10, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(ProgressWidth(c.width, c.done, c.total), c.px) << c.done << "/" << c.total;
}

TEST_F(LoadDialogs, ReloadSegmentCopiesTheChosenSectionsAgain) {
  start("s.out", [this] {
    // Memory is changed first so that a copy can be seen: the zeros must be replaced, while 0x5a
    // in .b must stay.
    putlong(0x1000, 0);
    putlong(0x3000, 0);
    putbyte(0x2000, 0x5a);
    std::vector<std::string> lines;
    // The handler is set before the command is sent, because SendMessage returns only when the
    // command is done; lines is therefore still alive when the handler fills it.
    harness::OnDialog([&lines](HWND dlg) {
      HWND list = GetDlgItem(dlg, SEG_LIST);
      for (int i = 0; i < (int)SendMessage(list, LB_GETCOUNT, 0, 0); i++) {
        char buf[128] = "";
        SendMessage(list, LB_GETTEXT, i, (LPARAM)buf);
        lines.push_back(buf);
      }
      harness::Press(dlg, SEG_ALL);
      harness::Press(dlg, SEG_OK);
    });
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 146, 0);
    // The sizes follow from kSections: two instructions and a long make 0xc bytes, ds.b 16 makes
    // 0x10, and two longs make 8.
    EXPECT_EQ(lines, (std::vector<std::string>{".text at: 0x1000     (0xc bytes)", ".b at: 0x2000     (0x10 bytes)",
                                                ".d at: 0x3000     (0x8 bytes)"}));
    // The first and the third come again; the second has no data in the file.
    EXPECT_EQ(getlong(0x1000), 0x38600001u);
    EXPECT_EQ(getlong(0x3000), 0x11223344u);
    EXPECT_EQ(getbyte(0x2000), 0x5a);
    EXPECT_EQ(LoadProgressDialog(), nullptr);

    // Only the chosen ones; Cancel copies nothing.
    putlong(0x1000, 0);
    putlong(0x3000, 0);
    harness::OnDialog([](HWND dlg) {
      // List indexes start at 0, so 2 is .d; .text is left unselected and must keep its zero.
      SendDlgItemMessage(dlg, SEG_LIST, LB_SETSEL, TRUE, 2);
      harness::Press(dlg, SEG_OK);
    });
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 146, 0);
    EXPECT_EQ(getlong(0x1000), 0u);
    EXPECT_EQ(getlong(0x3000), 0x11223344u);
    putlong(0x3000, 0);
    harness::OnDialog([](HWND dlg) {
      harness::Press(dlg, SEG_ALL);
      // All sections are selected before Cancel, so an empty selection cannot be the reason that
      // nothing is copied.
      harness::Press(dlg, SEG_CANCEL);
    });
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 146, 0);
    EXPECT_EQ(getlong(0x3000), 0u);

    // The program file gone: said, nothing copied.
    rename(dir.file("s.out").c_str(), dir.file("gone.out").c_str());
    // Earlier message boxes are dropped so that the count below covers this reload alone.
    harness::ClearRecords();
    harness::OnDialog([](HWND dlg) {
      harness::Press(dlg, SEG_ALL);
      harness::Press(dlg, SEG_OK);
    });
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 146, 0);
    std::vector<harness::Box> boxes = harness::MessageBoxes();
    // Fatal because boxes[0] is read next; it leaves only this lambda, so start still closes the
    // frame.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't Open: " + dir.file("s.out"));
    EXPECT_EQ(getlong(0x1000), 0u);
  });
}

}  // namespace
