// The output sink into a real command window (an edit control), AUTOCMD,
// captures and redirection; the message boxes as the layer records them;
// the coloured message box driven through the harness.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "command/messages.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "app/mainframe.h"
#include "frametest.h"
#include "harness.h"
#include "testkit.h"

using namespace testkit;

namespace {

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::Reset();
    guiwnds = GuiWindows{};
    outstate.autocmd = 0;
    outstate.cmdcount = 0;
  }
  void TearDown() override {
    closeoutfile();
    guiwnds = GuiWindows{};
    outstate.autocmd = 0;
    SetErrorCapture(nullptr);
    harness::Reset();
  }
};

// ------------------------------------------------------ the command window
int entersseen, replaces;
WNDPROC editproc;

// Stands for the command window's own handler, which runs a command at Enter.
LRESULT CALLBACK commandhandler(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR && wp == '\r') entersseen++;
  if (msg == EM_REPLACESEL) replaces++;
  return CallWindowProc(editproc, h, msg, wp, lp);
}

void opencommandwindow() {
  HWND pane = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 400, 300, pane, nullptr,
                             nullptr, nullptr);
  SendMessage(edit, EM_LIMITTEXT, 65536, 0);
  editproc = (WNDPROC)SetWindowLongPtr(edit, GWLP_WNDPROC, (LONG_PTR)commandhandler);
  guiwnds.cmdwnd = pane;
  guiwnds.cmdedit = edit;
  guiwnds.cmdeditproc = editproc;
  entersseen = replaces = 0;
}

std::string edittext() {
  char buf[70000];
  GetWindowText(guiwnds.cmdedit, buf, sizeof buf);
  return buf;
}

TEST_F(Frame, CommandWindowLines) {
  opencommandwindow();
  WriteCommandWindow("ab\ncd");
  WriteCommandWindow("e\n");
  EXPECT_EQ(edittext(), "ab\r\ncde\r\n");
  EXPECT_EQ(entersseen, 0);
  // Up to the limit the text grows; past it the next line starts it again.
  WriteCommandWindow(std::string(CMDWINDOWLIMIT - 5, 'x').c_str());
  WriteCommandWindow("y\n");
  EXPECT_EQ(edittext().size(), 9 + CMDWINDOWLIMIT - 5 + 3u);
  WriteCommandWindow("new\nz");
  EXPECT_EQ(edittext(), "new\r\nz");
  EXPECT_EQ(outstate.cmdcount, 4u);
}

// A line printed in pieces changes the edit's text once; a piece not yet
// ended goes in at a flush and before the prompt, in its place.
TEST_F(Frame, CommandWindowTakesWholeLines) {
  opencommandwindow();
  for (const char *piece : {"  ", ".i", " = ", "5", "\n"}) ShowOutput(piece, (int)strlen(piece));
  EXPECT_EQ(edittext(), "  .i = 5\r\n");
  EXPECT_EQ(replaces, 1);
  ShowOutput("partial", 7);
  EXPECT_EQ(edittext(), "  .i = 5\r\n");
  FlushOutput();
  EXPECT_EQ(edittext(), "  .i = 5\r\npartial");
  ShowOutput(" more", 5);
  WriteCommandWindow("\nTev>");
  EXPECT_EQ(edittext(), "  .i = 5\r\npartial more\r\nTev>");
  EXPECT_EQ(replaces, 3);
}

// The main frame's command 300 opens the command window.
LRESULT CALLBACK mainproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == 300 && !guiwnds.cmdwnd) opencommandwindow();
  return DefWindowProc(h, msg, wp, lp);
}

// While commands run, a gate with a share of work paints only after that
// many lines, however much time passed: on a busy machine each line takes
// longer, and a gate of time alone painted more often a line. Its timer
// brings the owed paint when the lines stop coming.
TEST_F(Frame, PaintGateWaitsForItsWorkWhileBusy) {
  HWND h = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  PaintGate gate{};
  gate.workmin = 3;
  gate.lastpaint = GetTickCount() - 10 * PAINTGAP;
  EXPECT_TRUE(PutOffPaint(gate, h, WM_PAINT, true, 1)) << "time alone passes no paint";
  EXPECT_FALSE(PutOffPaint(gate, h, WM_PAINT, false, 1)) << "idle, it paints at once";
  gate.lastpaint = GetTickCount() - 10 * PAINTGAP;
  for (int line = 0; line < 3; line++) {
    EXPECT_TRUE(PutOffPaint(gate, h, WM_PAINT, true, 1)) << line;
    PaintWork(gate);
    EXPECT_TRUE(OwedPaintDue(gate) == (line == 2)) << line;
  }
  EXPECT_FALSE(PutOffPaint(gate, h, WM_PAINT, true, 1)) << "three lines and the gap: it paints";
  EXPECT_TRUE(PutOffPaint(gate, h, WM_PAINT, true, 1)) << "and waits again";
  PaintWork(gate);
  EXPECT_FALSE(OwedPaintDue(gate));
  EXPECT_TRUE(OwedPaintDue(gate)) << "no line since the last tick: the owed paint comes";
  RepaintOwed(gate, h, 1, 0);
  EXPECT_FALSE(PutOffPaint(gate, h, WM_PAINT, true, 1)) << "the owed paint passes the gate";
  DestroyWindow(h);
}

TEST_F(Frame, OutputRouting) {
  guiwnds.mainwnd = procwindow("TEVTESTMAIN", mainproc, WS_OVERLAPPEDWINDOW, 0, 0, 600, 400);
  TempDir d;
  std::string out = d.file("out.txt");
  ASSERT_EQ(setoutfile(out.c_str(), 0), 1);
  // Closed window, no AUTOCMD: shown nowhere, but the redirection file
  // takes it.
  putmsg("unshown\n", nullptr);
  EXPECT_EQ(guiwnds.cmdwnd, nullptr);
  // A capture takes the text even while redirecting.
  char *cap = WinitFakeIo();
  putmsg("captured\n", nullptr);
  WinStopFakeIo();
  EXPECT_STREQ(cap, "captured\n");
  // AUTOCMD opens the window first.
  outstate.autocmd = 1;
  putmsg("shown\n", nullptr);
  ASSERT_NE(guiwnds.cmdwnd, nullptr);
  EXPECT_EQ(edittext(), "shown\r\n");
  closeoutfile();
  EXPECT_EQ(readfile(out), "unshown\nshown\n");
}

// -------------------------------------------------------------- the boxes
TEST_F(Frame, PlainBoxes) {
  testing::internal::CaptureStderr();
  const char *texts[] = {"can't open: ", "x.out", "\n", nullptr};
  ErrorBox(texts);
  EXPECT_EQ(InfoBox("done ", "twice", nullptr), 0);
  WarningBox("careful");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: can't open: x.out\nInfo: done twice\nWarning: careful\n");
  harness::AnswerMessageBox(IDYES);
  EXPECT_EQ(ErrorYesNoBox("go on?", nullptr), 1);
  harness::AnswerMessageBox(IDNO);
  EXPECT_EQ(ErrorYesNoBox("go on?", nullptr), 0);
  HWND owner = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  harness::AnswerMessageBox(IDOK);
  ErrorBoxFor(owner, "bad ", "value", nullptr);
  struct Want {
    HWND owner;
    const char *caption, *text;
    UINT type;
  } want[] = {
      {nullptr, "Error", "can't open: x.out", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND},
      {nullptr, "Info", "done twice", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL},
      {nullptr, "Warning", "careful", MB_OK | MB_ICONWARNING | MB_TASKMODAL},
      {nullptr, "Error", "go on?", MB_YESNO | MB_ICONWARNING | MB_TASKMODAL},
      {nullptr, "Error", "go on?", MB_YESNO | MB_ICONWARNING | MB_TASKMODAL},
      {owner, "Error", "bad value", MB_OK | MB_ICONWARNING | MB_TASKMODAL},
  };
  std::vector<harness::Box> boxes = harness::MessageBoxes();
  ASSERT_EQ(boxes.size(), std::size(want));
  for (size_t i = 0; i < boxes.size(); i++) {
    EXPECT_EQ(boxes[i].owner, want[i].owner) << i;
    EXPECT_EQ(boxes[i].caption, want[i].caption) << i;
    EXPECT_EQ(boxes[i].text, want[i].text) << i;
    EXPECT_EQ(boxes[i].type, want[i].type) << i;
  }
}

std::string taken;
int takeerror(const char *text) {
  taken = text;
  return 1;
}

TEST_F(Frame, ErrorsCapturedOrInCommandFiles) {
  SetErrorCapture(takeerror);
  puterr("symbol not found", ": ", "xyz", nullptr);
  EXPECT_EQ(taken, "symbol not found: xyz");
  SetErrorCapture(nullptr);
  EXPECT_TRUE(harness::MessageBoxes().empty());
  // Inside a command file an error is a line of the output.
  std::string seen;
  static std::string *sink;
  sink = &seen;
  OutputWindow old = SetOutputWindow([](const char *t, int n) { sink->append(t, n); });
  cmdstate.incmdfile = 1;
  puterr("syntax error", nullptr);
  cmdstate.incmdfile = 0;
  SetOutputWindow(old);
  EXPECT_EQ(seen, "#error: syntax error\n");
  EXPECT_TRUE(harness::MessageBoxes().empty());
}

// ------------------------------------------------------ the coloured box
std::string itemtext(HWND dlg, int id) {
  char buf[64] = "";
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

int charwidth() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  int w = 0;
  GetCharWidth(dc, 'x', 'x', &w);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return w;
}

TEST_F(Frame, ColourBoxTextsAndAnswers) {
  HWND seen = nullptr;
  std::vector<harness::Row> rows;
  std::vector<harness::Run> runs;
  harness::OnDialog([&](HWND dlg) {
    seen = dlg;
    UpdateWindow(dlg);
    rows = harness::Rows(dlg);
    runs = harness::Runs(dlg);
    EXPECT_EQ(harness::Text(dlg), "Cap");
    EXPECT_EQ(itemtext(dlg, 500), "&OK");
    EXPECT_EQ(itemtext(dlg, 502), "&More");
    harness::Press(dlg, 500);
  });
  testing::internal::CaptureStderr();
  const char *mode = getenv("TQ_DISPLAY");
  std::string saved = mode ? mode : "";
  setenv("TQ_DISPLAY", "none", 1);
  EXPECT_EQ(MyMultMessShow(nullptr, 1, 1, "Cap", "a\n", "\x01\x02" "b", nullptr), 0);
  if (mode) setenv("TQ_DISPLAY", saved.c_str(), 1);
  else unsetenv("TQ_DISPLAY");
  // Without a display the text shows on the error output too.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cap: a\nb\n");
  ASSERT_NE(seen, nullptr);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text.substr(rows[0].text.find_first_not_of(' ')), "a");
  EXPECT_EQ(rows[1].text.substr(rows[1].text.find_first_not_of(' ')), "b");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "a");
  EXPECT_EQ(runs[0].fg, ColorTable[0]);
  EXPECT_EQ(runs[0].x, runs[1].x);
  EXPECT_EQ(runs[1].text, "b");
  EXPECT_EQ(runs[1].fg, 0x0000ffu);
  EXPECT_EQ(runs[1].y - runs[0].y, rows[1].y - rows[0].y);

  harness::OnDialog([](HWND dlg) { harness::Press(dlg, 502); });
  EXPECT_EQ(MyMultMessShow(nullptr, 0, 1, nullptr, "t", nullptr), 1);
  harness::OnDialog([](HWND dlg) { SendMessage(dlg, WM_CLOSE, 0, 0); });
  EXPECT_EQ(MyMultMessShow(nullptr, 0, 0, nullptr, "t", nullptr), 1);
}

TEST_F(Frame, ColourBoxWidth) {
  // Marks and colour bytes take no room; the icon adds its width and 20.
  std::string line = "\x13" "A" + std::string(70, 'x') + "\x01\x05";
  for (int icon : {0, 1}) {
    int width = 0, okx = 0, morex = 0, bw = 0;
    harness::OnDialog([&](HWND dlg) {
      RECT r;
      GetWindowRect(dlg, &r);
      width = r.right - r.left;
      RECT ok, more;
      GetWindowRect(GetDlgItem(dlg, 500), &ok);
      GetWindowRect(GetDlgItem(dlg, 502), &more);
      bw = ok.right - ok.left;
      okx = ok.left - r.left - GetSystemMetrics(SM_CXDLGFRAME);
      morex = more.left - r.left - GetSystemMetrics(SM_CXDLGFRAME);
      harness::Press(dlg, 500);
    });
    MyMultMessShow(nullptr, icon, 1, "W", "short\n", line.c_str(), nullptr);
    int want = 70 * charwidth() + 2 * GetSystemMetrics(SM_CXDLGFRAME) + 40;
    if (icon) want += GetSystemMetrics(SM_CXICON) + 20;
    EXPECT_EQ(width, want) << icon;
    EXPECT_EQ(okx, (width - 2 * bw) / 3 - 5) << icon;
    EXPECT_EQ(morex, (width - 2 * bw) / 6 + width / 2 - 5) << icon;
  }
}

std::vector<UINT> othermessages;
LRESULT CALLBACK otherproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDOWN) othermessages.push_back(msg);
  return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Frame, ColourBoxSwallowsOtherClicks) {
  HWND other = procwindow("TEVOTHER", otherproc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 500, 200, 100);
  othermessages.clear();
  harness::OnDialog([&](HWND dlg) {
    harness::Click(other, 10, 10);
    harness::WhenIdle([dlg] { harness::Press(dlg, 500); });
  });
  EXPECT_EQ(MyMultMessShow(nullptr, 0, 0, "C", "text", nullptr), 0);
  EXPECT_TRUE(othermessages.empty());
  EXPECT_EQ(harness::Beeps().size(), 1u);
  // Once the box is gone, clicks arrive again.
  harness::Click(other, 10, 10);
  harness::Pump();
  EXPECT_EQ(othermessages.size(), 1u);
}

}  // namespace
