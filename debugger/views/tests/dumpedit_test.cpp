// Memory dumps, S-record files and the step and go editors in a whole
// debugger started in-process over the layer's harness: the writers' lines
// against target memory, the ends of the address space, the memory windows'
// Dump and S-Records through the save dialog and its hook, and the fields of
// the go and step editors that empty each other while typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "command/runstate.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "model/target.h"
#include "testkit.h"
#include "views/memdump.h"
#include "views/memwin.h"
#include "views/viewsvc.h"

using namespace testkit;

namespace {

const char kProgram[] =
    " xdef _start\n"
    "_start: li r3,1\n"
    " addi r3,r3,1\n"
    " dc.l 0\n"
    ".d: section .data\n"
    " dc.b $11,$22,$33,$44,$41,$c1,$7f,$9f\n"
    " dc.l -1,2147483647,-5\n";

// What a writer puts into a file, as text.
std::string written(const std::function<bool(FILE *)> &writer) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  bool ok = writer(f);
  fclose(f);
  std::string text(buf, len);
  free(buf);
  return ok ? text : "failed";
}

class MemoryDumps : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    harness::Reset();
    setenv("TQ_SETTINGS_DIR", dir.path().c_str(), 1);
    setenv("TQ_DISPLAY", "none", 1);
    guiwnds = GuiWindows{};
    writefile(dir.file("p.s"), kProgram);
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " p.s && " +
                      quote(bindir() + "/tlppc") + " -o p.out -booke -e _start -b .text=0x1000 -b .d=0x2000 p.o");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void TearDown() override {
    runstate.running = 0;
    guiwnds = GuiWindows{};
    harness::Reset();
    unsetenv("TQ_SETTINGS_DIR");
  }
  void start(std::function<void()> body) {
    std::string cmdline = "-b -v " + dir.file("p.out");
    harness::WhenIdle([body] {
      body();
      if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
    });
    TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  }
};

TEST_F(MemoryDumps, SRecordsTakeOneTypeForTheFileAndEndWithItsTerminator) {
  start([] {
    for (uint32_t i = 0; i < 4; i++) putbyte(0x3000 + i, (uint8_t)(i + 1));
    putbyte(0x123456, 0xFF);
    EXPECT_EQ(written([](FILE *f) { return WriteSRecords(f, 0x3000, 0x3003); }),
              "S107300001020304BE\nS903FFFFFE\n");
    EXPECT_EQ(written([](FILE *f) { return WriteSRecords(f, 0x123456, 0x123456); }),
              "S205123456FF5F\nS804FFFFFFFE\n");
    EXPECT_EQ(written([](FILE *f) { return WriteSRecords(f, 0x3001, 0x3000); }), "S903FFFFFE\n");
    // The type follows both ends.
    struct {
      uint32_t from, to;
      const char *type, *end;
    } cases[] = {{0, 0, "S1", "S903FFFFFE\n"},
                 {0xFFFF, 0x10000, "S2", "S804FFFFFFFE\n"},
                 {0xFFFFFF, 0x1000000, "S3", "S705FFFFFFFFFE\n"},
                 {0x1000000, 0x1000000, "S3", "S705FFFFFFFFFE\n"}};
    for (auto &c : cases) {
      std::string t = written([&c](FILE *f) { return WriteSRecords(f, c.from, c.to); });
      EXPECT_EQ(t.substr(0, 2), c.type) << t;
      EXPECT_EQ(t.substr(t.size() - strlen(c.end)), c.end) << t;
    }
    // 33 bytes: a record of 32 and one of 1.
    std::string t = written([](FILE *f) { return WriteSRecords(f, 0x3000, 0x3020); });
    EXPECT_EQ(t.substr(0, 8), "S1233000");
    EXPECT_EQ(t.substr(t.find('\n') + 1, 8), "S1043020");
    // The top of the address space ends the records.
    t = written([](FILE *f) { return WriteSRecords(f, 0xFFFFFFF0, 0xFFFFFFFF); });
    EXPECT_EQ(t.substr(0, 12), "S315FFFFFFF0");
    EXPECT_EQ(t.substr(t.find('\n') + 1), "S705FFFFFFFFFE\n");
  });
}

TEST_F(MemoryDumps, DataAndCodeDumpLines) {
  start([] {
    // Words in decimal print the formatter's padding; the line at To is left out.
    EXPECT_EQ(written([](FILE *f) { return WriteDataDump(f, 0x2008, 0x2010, 4, MEMFMT_DEC, 8, 0); }),
              "00002008 0000000000-1 002147483647 \n");
    EXPECT_EQ(written([](FILE *f) { return WriteDataDump(f, 0x2010, 0x2011, 4, MEMFMT_DEC, 4, 0); }),
              "00002010 0000000000-5 \n");
    EXPECT_EQ(written([](FILE *f) { return WriteDataDump(f, 0x2000, 0x2008, 1, MEMFMT_HEX, 8, 1); }),
              "00002000 11 22 33 44 41 c1 7f 9f .\"3DAA..\n");
    EXPECT_EQ(written([](FILE *f) { return WriteDataDump(f, 0x2000, 0x2001, 2, MEMFMT_BIN, 4, 0); }),
              "00002000 0001000100100010 0011001101000100 \n");
    // Neither writer wraps past the top of the address space.
    std::string data = written([](FILE *f) { return WriteDataDump(f, 0xFFFFFFF0, 0xFFFFFFFF, 1, MEMFMT_HEX, 8, 0); });
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 2);
    // VLE there: four halfwords, the last at the top.
    std::string code = written([](FILE *f) { return WriteCodeDump(f, 0xFFFFFFF8, 0xFFFFFFFF); });
    EXPECT_EQ(std::count(code.begin(), code.end(), '\n'), 4) << code;
    EXPECT_EQ(code.substr(code.rfind('\n', code.size() - 2) + 1, 8), "fffffffe") << code;
    EXPECT_EQ(written([](FILE *f) { return WriteCodeDump(f, 0x1004, 0x1004); }),
              "00001004  38630001          addi      r3,r3,1\n");
    EXPECT_EQ(written([](FILE *f) { return WriteCodeDump(f, 0x1004, 0x1000); }), "");
  });
}

TEST_F(MemoryDumps, WindowsAskForTheRangeAndFile) {
  std::string out = dir.file("d.mem"), srec = dir.file("s.S19");
  start([out, srec] {
    HWND pane = CreateMemoryWindow(MEMWIN_DATA, 8, 1, 1, MEMFMT_HEX, 0x2000, "data:t");
    harness::Pump();
    std::string error;
    ASSERT_TRUE(harness::LoadScript("dialog TEVMEM_DDUMP\n  set 723 0x2008\nfile " + out + "\n", &error)) << error;
    SendMessage(pane, WM_COMMAND, 364, 0);
    // From stayed the window's first address; To includes the second line.
    EXPECT_EQ(readfile(out), "00002000 11 22 33 44 41 c1 7f 9f .\"3DAA..\n");
    ASSERT_TRUE(harness::LoadScript("dialog TEVMEM_DDUMP\n  set 721 0x2000\n  set 723 0x2003\nfile " + srec + "\n",
                                    &error));
    SendMessage(pane, WM_COMMAND, 367, 0);
    EXPECT_EQ(readfile(srec), "S1072000112233442E\nS903FFFFFE\n");
    // An unwritable file is reported; nothing happens while the target runs.
    harness::ClearRecords();
    ASSERT_TRUE(harness::LoadScript("file /nonexistent/x.mem\n", &error));
    SendMessage(pane, WM_COMMAND, 364, 0);
    std::vector<harness::Box> boxes = harness::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't write /nonexistent/x.mem");
    remove(out.c_str());
    runstate.running = 1;
    ASSERT_TRUE(harness::LoadScript("file " + out + "\n", &error));
    SendMessage(pane, WM_COMMAND, 364, 0);
    runstate.running = 0;
    EXPECT_FALSE(exists(out));
  });
}

TEST_F(MemoryDumps, TheDumpDialogOpensCentredOnTheFrame) {
  start([] {
    HWND pane = CreateMemoryWindow(MEMWIN_DATA, 8, 1, 1, MEMFMT_HEX, 0x2000, "data:t");
    harness::Pump();
    RECT d{}, m{};
    harness::OnDialog([&d](HWND dlg) {
      GetWindowRect(dlg, &d);
      harness::Press(dlg, IDCANCEL);
    });
    SendMessage(pane, WM_COMMAND, 364, 0);
    GetWindowRect(guiwnds.mainwnd, &m);
    ASSERT_GT(d.right, d.left);
    EXPECT_NEAR((d.left + d.right) / 2, (m.left + m.right) / 2, 1);
    EXPECT_NEAR((d.top + d.bottom) / 2, (m.top + m.bottom) / 2, 1);
  });
}

// Types into a dialog's field as a user does: focus, then characters.
void typeinto(HWND dlg, int id, const std::string &text) {
  SetFocus(GetDlgItem(dlg, id));
  harness::Type(text);
  harness::Pump();
}

std::string field(HWND dlg, int id) {
  char text[64] = "";
  GetDlgItemText(dlg, id, text, sizeof text);
  return text;
}

TEST_F(MemoryDumps, EditorFieldsEmptyEachOtherAndTheCommandRuns) {
  start([] {
    std::string go, step;
    harness::OnDialog([&go](HWND dlg) {
      typeinto(dlg, 113, "0x1000");
      typeinto(dlg, 109, "3");
      go += field(dlg, 113) + "|";
      typeinto(dlg, 113, "0x1004");
      go += field(dlg, 109) + "|" + field(dlg, 113);
      harness::Press(dlg, 120);
    });
    ShowExecutionEditor(202);
    EXPECT_EQ(go, "|" "|0x1004");
    EXPECT_EQ(getpc(), 0x1004u);   // "go @0x1004" ran
    harness::OnDialog([&step](HWND dlg) {
      typeinto(dlg, 107, "5");
      typeinto(dlg, 109, "7");
      step += field(dlg, 107) + "|";
      typeinto(dlg, 107, "1");
      step += field(dlg, 109);
      // Text set without the focus empties nothing.
      SetDlgItemText(dlg, 109, "9");
      step += "|" + field(dlg, 107);
      harness::Press(dlg, 121);
    });
    ShowExecutionEditor(206);
    EXPECT_EQ(step, "||1");
    EXPECT_EQ(getpc(), 0x1004u);   // Cancel ran nothing
  });
}

}  // namespace
