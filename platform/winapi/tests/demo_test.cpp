// The demo's commands answered by scripts: each logs what a user sees.
#include "demo_dialogs.h"
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the demo's commands under harness scripts and compares the lines they log. SetUp moves into
// a temporary folder, points printing there, registers the demo's dialogs and makes a frame; Run
// then loads a script, sends command ids to demo::Command and returns the log. The current folder,
// the print variable and the harness state belong to the whole process, so TearDown puts them
// back. The toolbar test makes a window class of its own, whose procedure shares the globals
// notes, bars and client with the test body.
class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::Reset();
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    // Read back from the system instead of taken from dir.path(): the tests compare logged paths
    // as text, and a symbolic link on the way would make the two spellings differ.
    here = getcwd(buf, sizeof buf) ? buf : "";
    mkdir("sub", 0777);
    testkit::writefile("sub/p.out", "x");
    setenv(WINAPI_PRINT_DIR_ENV, dir.file("prints").c_str(), 1);
    demo::RegisterDialogs(GetModuleHandle(nullptr));
    frame = CreateWindow("STATIC", "winprobe demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                         nullptr, nullptr);
  }
  void TearDown() override {
    unsetenv(WINAPI_PRINT_DIR_ENV);
    harness::Reset();
    // The temporary folder is a member and outlives TearDown, so the process has left it by the
    // time it is removed.
    if (chdir(old.c_str()) != 0) ADD_FAILURE() << old;
  }
  // Runs the commands under a script; answers the log lines.
  std::vector<std::string> Run(const std::string &script, std::vector<UINT> ids) {
    std::string error;
    EXPECT_TRUE(harness::LoadScript(script, &error)) << error;
    std::vector<std::string> log;
    for (UINT id : ids) EXPECT_TRUE(demo::Command(frame, id, [&](const std::string &l) { log.push_back(l); }));
    return log;
  }
  testkit::TempDir dir;
  std::string old, here;
  HWND frame = nullptr;
};

TEST_F(Demo, OpenSaveColourAndFolderLogTheirAnswers) {
  EXPECT_EQ((std::vector<std::string>{"open 1 " + here + "/sub/p.out"}), Run("file sub/p.out\n", {101}));
  ASSERT_EQ(0, chdir(here.c_str())) << "the open dialog made sub the current folder";
  testing::internal::CaptureStderr();
  // The script names a file but gives control 721 no value, so the hook refuses it with one beep.
  // No second answer follows, hence the line on standard error and the save logged as 0.
  EXPECT_EQ((std::vector<std::string>{"hook initdialog 1", "hook refused", "save 0 0"}), Run("file x\n", {102}));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("script: no answer for file dialog"));
  EXPECT_EQ(1u, harness::Beeps().size());
  // With 721 set first the same name is accepted, and x comes back as x.txt.
  EXPECT_EQ((std::vector<std::string>{"hook initdialog 1", "save 1 " + here + "/x.txt"}),
            Run("dialog DEMOSAVE\n  set 721 10\nfile x\n", {102}));
  EXPECT_EQ((std::vector<std::string>{"color 1 0x0000ff"}), Run("color 0x0000ff\n", {302}));
  EXPECT_EQ((std::vector<std::string>{"bffm initialized", "bffm validatefailed missing", "folder 0"}),
            Run("folder missing\n", {303}));
  EXPECT_EQ((std::vector<std::string>{"bffm initialized", "folder 1 " + here + "/sub"}), Run("folder sub\n", {303}));
  // Bold comes back as weight 700 and italic as the 1 after it.
  EXPECT_EQ((std::vector<std::string>{"font 1 Courier -13 700 1 0x00ff00"}),
            Run("font Courier -13 bold italic color 0x00ff00\n", {301}));
  EXPECT_EQ((std::vector<std::string>{"font 0"}), Run("font cancel\n", {301}));
  EXPECT_FALSE(demo::Command(frame, 999, [](const std::string &) {}));
  EXPECT_STREQ("Save As", demo::Tooltip(102));
}

TEST_F(Demo, CopyThenPaste) {
  EXPECT_EQ((std::vector<std::string>{"paste -"}), Run("", {202}));
  // Both ids go through one Run, so the paste reads what the copy just stored: the frame's title.
  EXPECT_EQ((std::vector<std::string>{"paste winprobe demo"}), Run("", {201, 202}));
}

TEST_F(Demo, PrintWritesAHundredLinesOnPagesOfTheirHeight) {
  EXPECT_EQ((std::vector<std::string>{"print 1"}), Run("print ok\n", {103}));
  auto docs = harness::PrintedDocuments();
  ASSERT_EQ(1u, docs.size());
  EXPECT_EQ(" Printing demo", docs[0].name);
  ASSERT_EQ(2u, docs[0].pages.size()) << "3208 / 48 = 66 lines a page";
  EXPECT_EQ(66u, docs[0].pages[0].size());
  EXPECT_EQ("line 1", docs[0].pages[0][0]);
  EXPECT_EQ("line 100", docs[0].pages[1].back());
  EXPECT_EQ(dir.file("prints/Printing_demo.pdf"), docs[0].output);
  EXPECT_EQ((std::vector<std::string>{"print 0"}), Run("print cancel\n", {103}));
}

// A window procedure is a plain function and cannot capture, so what it shares with the test lies
// in globals.
std::vector<std::string> notes;
demo::Bars bars;
HWND client;
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) return demo::Notify((NMHDR *)lp, [](const std::string &l) { notes.push_back(l); });
  // WM_SIZE can arrive while the frame is still being created; without the toolbar check PlaceBars
  // would run on bars that do not exist yet.
  if (msg == WM_SIZE && bars.toolbar) demo::PlaceBars(h, bars, client);
  return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Demo, ToolbarAndStatusBarFrameTheClientAndShowInSnapshots) {
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "DEMOFRAME";
  RegisterClass(&wc);
  notes.clear();
  HWND f = CreateWindow("DEMOFRAME", "winprobe demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                        nullptr, nullptr, nullptr);
  bars = demo::MakeBars(f);
  client = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, f, nullptr, nullptr, nullptr);
  SetWindowPos(f, nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_FRAMECHANGED);
  // Sent by hand, as the frame already had this size: now that both bars and the client exist,
  // FrameProc lays them out.
  SendMessage(f, WM_SIZE, SIZE_RESTORED, 0);
  RECT fr, tb, sb, cl;
  GetClientRect(f, &fr);
  GetWindowRect(bars.toolbar, &tb);
  GetWindowRect(bars.status, &sb);
  GetWindowRect(client, &cl);
  EXPECT_EQ(tb.bottom, cl.top) << "the client starts below the toolbar";
  EXPECT_EQ(sb.top, cl.bottom) << "and ends above the status bar";
  // Only widths are compared here, because fr is in client coordinates and cl in screen
  // coordinates.
  EXPECT_EQ(fr.right, cl.right - cl.left);
  ASSERT_TRUE(harness::WriteSnapshot(dir.file("snap")));
  std::string tools = testkit::readfile(dir.file("snap/ToolbarWindow32-1.txt"));
  // The numbers are index, command id, state and style. State 4 is enabled, so Checked has 5 (4
  // enabled + 1 checked) and Greyed 0; style 1 is a separator, 2 a check button.
  for (const char *line : {"\nbutton 0 0 4 1 \n", "\nbutton 1 101 4 0 Open\n", "\nbutton 3 103 4 0 Print\n",
                           "\nbutton 8 203 0 0 Greyed\n", "\nbutton 9 204 5 2 Checked\n"})
    EXPECT_NE(std::string::npos, tools.find(line)) << line << tools;
  std::string status = testkit::readfile(dir.file("snap/msctls_statusbar32-1.txt"));
  EXPECT_NE(std::string::npos, status.find("\npart 0 200 Ready\npart 1 400 \npart 2 -1 winprobe demo\n")) << status;
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ("notify 204 -520", notes.back()) << "the snapshot asked for the last button's tooltip";
  // Emptied before the frame goes, so that a late WM_SIZE finds no toolbar and does not place
  // destroyed windows.
  bars = demo::Bars();
  DestroyWindow(f);
}

}  // namespace
