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

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::Reset();
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(0, chdir(dir.path().c_str()));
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
  EXPECT_EQ((std::vector<std::string>{"hook initdialog 1", "hook refused", "save 0 0"}), Run("file x\n", {102}));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("script: no answer for file dialog"));
  EXPECT_EQ(1u, harness::Beeps().size());
  EXPECT_EQ((std::vector<std::string>{"hook initdialog 1", "save 1 " + here + "/x.txt"}),
            Run("dialog DEMOSAVE\n  set 721 10\nfile x\n", {102}));
  EXPECT_EQ((std::vector<std::string>{"color 1 0x0000ff"}), Run("color 0x0000ff\n", {302}));
  EXPECT_EQ((std::vector<std::string>{"bffm initialized", "bffm validatefailed missing", "folder 0"}),
            Run("folder missing\n", {303}));
  EXPECT_EQ((std::vector<std::string>{"bffm initialized", "folder 1 " + here + "/sub"}), Run("folder sub\n", {303}));
  EXPECT_EQ((std::vector<std::string>{"font 1 Courier -13 700 1 0x00ff00"}),
            Run("font Courier -13 bold italic color 0x00ff00\n", {301}));
  EXPECT_EQ((std::vector<std::string>{"font 0"}), Run("font cancel\n", {301}));
  EXPECT_FALSE(demo::Command(frame, 999, [](const std::string &) {}));
  EXPECT_STREQ("Save As", demo::Tooltip(102));
}

TEST_F(Demo, CopyThenPaste) {
  EXPECT_EQ((std::vector<std::string>{"paste -"}), Run("", {202}));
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

}  // namespace
