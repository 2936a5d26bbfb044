// The memory windows in a whole debugger started in-process over the
// layer's harness: the data and code lines, the change marks, editing in
// place, clicks on code addresses, scrolling and the memory dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "model/target.h"
#include "testkit.h"
#include "frametest.h"
#include "views/memwin.h"

using namespace testkit;

namespace {

// Code at 0x1000 that stores 2 into the byte at 0x2002; data at 0x2000.
const char kProgram[] =
    " xdef _start\n"
    "_start: li r3,1\n"
    " addi r3,r3,1\n"
    " li r4,0x2000\n"
    " stb r3,2(r4)\n"
    " nop\n"
    " nop\n"
    " dc.l 0\n"
    ".d: section .data\n"
    " dc.b $11,$22,$33,$44,$41,$c1,$7f,$9f\n"
    " dc.l -1,2147483647,-5\n";

class MemoryWindows : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    framesetup(dir.path());
    writefile(dir.file("p.s"), kProgram);
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " p.s && " +
                      quote(bindir() + "/tlppc") + " -o p.out -booke -e _start -b .text=0x1000 -b .d=0x2000 p.o");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void TearDown() override { frameteardown(); }
  // Starts the debugger on the program; body runs once the message loop
  // waits, then the frame closes.
  void start(std::function<void()> body) {
    std::string cmdline = "-b -v " + dir.file("p.out");
    harness::WhenIdle([body] {
      body();
      if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
    });
    TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  }
};

std::string row(HWND pane, int n) {
  std::vector<harness::Row> rows = harness::Rows(pane);
  if ((size_t)n >= rows.size()) return "-";
  std::string t = rows[n].text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The colours of the cell at a character column of a line: "fg/bg".
std::string colours(HWND pane, int line, int col) {
  for (const harness::Run &r : harness::Runs(pane))
    if (r.y == line * 15 && col * 8 >= r.x && col * 8 < r.x + 8 * (int)r.text.size()) {
      char buf[32];
      snprintf(buf, sizeof buf, "%06x/%06x", (unsigned)r.fg, (unsigned)r.bg);
      return buf;
    }
  return "-";
}

HWND data(uint32_t addr, int unit, int format, int ascii = 1, int bpl = 8) {
  HWND pane = CreateMemoryWindow(MEMWIN_DATA, bpl, ascii, unit, format, addr, "data:t");
  // Wide enough for the longest line.
  RECT r;
  GetWindowRect(GetParent(pane), &r);
  SetWindowPos(GetParent(pane), nullptr, 0, 0, 600, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  harness::Pump();
  return pane;
}

TEST_F(MemoryWindows, DataLinesInEveryFormat) {
  start([] {
    struct Case {
      uint32_t addr;
      int unit, format, ascii, bpl;
      const char *line;
    } cases[] = {
        {0x2000, 1, MEMFMT_HEX, 1, 8, "00002000 11 22 33 44 41 c1 7f 9f .\"3DAA.."},
        {0x2008, 4, MEMFMT_DEC, 0, 8, "00002008 -00000000001 002147483647"},
        {0x2010, 4, MEMFMT_DEC, 0, 4, "00002010 -00000000005"},
        {0x200c, 4, MEMFMT_BIN, 0, 4, "0000200c 01111111111111111111111111111111"},
        {0x2000, 2, MEMFMT_OCT, 0, 8, "00002000 010442 031504 040701 077637"},
        {0x2000, 1, MEMFMT_DEC, 0, 8, "00002000 017 034 051 068 065 193 127 159"},
    };
    for (const Case &c : cases) {
      HWND pane = data(c.addr, c.unit, c.format, c.ascii, c.bpl);
      EXPECT_EQ(row(pane, 0), c.line);
    }
    // Byte hexadecimal with ASCII: 9 + 24 + 8 + 1 characters.
    HWND pane = data(0x2000, 1, MEMFMT_HEX);
    EXPECT_EQ(MemoryState(pane)->linewidth, 42);
    EXPECT_EQ(harness::Text(GetParent(pane)), "data:t");
    // A count of bytes per line from a file or an extension is held to
    // what a window can show; the unit stays when the count fits it.
    struct Extreme {
      int bpl, unit, wantbpl, wantunit;
    } extremes[] = {{2147483647, 1, MEMMAXLINEUNITS, 1},
                    {2147483644, 4, MEMMAXLINEUNITS * 4, 4},
                    {2147483647, 4, MEMMAXLINEUNITS, 1},
                    {100000000, 2, MEMMAXLINEUNITS * 2, 2}};
    for (const Extreme &e : extremes) {
      HWND wide = data(0x2000, e.unit, MEMFMT_HEX, 1, e.bpl);
      EXPECT_EQ(MemoryState(wide)->bpl, e.wantbpl) << e.bpl;
      EXPECT_EQ(MemoryState(wide)->unit, e.wantunit) << e.bpl;
      EXPECT_EQ(row(wide, 0).substr(0, 9), "00002000 ") << e.bpl;
    }
    HWND browser = CreateMemoryDataBrowser("data:b", 0x2000, 2147483647, 1, MEMFMT_HEX, 0);
    EXPECT_EQ(MemoryState(browser)->bpl, MEMMAXLINEUNITS);
  });
}

TEST_F(MemoryWindows, ChangedValuesStayMarkedUntilTheValuesAreRenewed) {
  start([] {
    HWND pane = data(0x2000, 1, MEMFMT_HEX);
    EXPECT_EQ(colours(pane, 0, 15), "000000/ffffff");
    docmd("si 4", 0);   // the store into 0x2002
    harness::Pump();
    EXPECT_EQ(row(pane, 0), "00002000 11 22 02 44 41 c1 7f 9f .\".DAA..");
    EXPECT_EQ(colours(pane, 0, 15), "0000ff/ffffff");   // ColorTable[10]
    EXPECT_EQ(colours(pane, 0, 12), "000000/ffffff");
    docmd("si", 0);
    harness::Pump();
    EXPECT_EQ(colours(pane, 0, 15), "0000ff/ffffff");
    InvalidateRect(pane, nullptr, TRUE);   // uncovered: still marked
    harness::Pump();
    EXPECT_EQ(colours(pane, 0, 15), "0000ff/ffffff");
    SendMessage(pane, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(MemoryState(pane)->start, 0x2008u);
    SendMessage(pane, WM_VSCROLL, SB_LINEUP, 0);
    harness::Pump();
    EXPECT_EQ(colours(pane, 0, 15), "000000/ffffff");
  });
}

TEST_F(MemoryWindows, EditingWritesAtOnce) {
  start([] {
    HWND pane = data(0x2000, 1, MEMFMT_HEX);
    MemoryViewState *s = MemoryState(pane);
    // The first digit of the third byte: column 15.
    harness::Click(pane, 15 * 8 + 2, 2, 0, true);
    harness::Pump();
    EXPECT_EQ(s->editmode, MEMEDIT_VALUE);
    harness::Char('4');
    harness::Pump();
    EXPECT_EQ(getbyte(0x2002), 0x33);
    harness::Char('2');
    harness::Pump();
    EXPECT_EQ(getbyte(0x2002), 0x42);
    EXPECT_EQ(s->curcol, 18);   // past the blank, on the fourth byte
    harness::Char('x');
    harness::Pump();         // not a digit: ignored
    EXPECT_EQ(s->curcol, 18);
    // The ASCII column writes each character.
    harness::Click(pane, (33 + 1) * 8 + 2, 2, 0, true);
    harness::Pump();
    EXPECT_EQ(s->editmode, MEMEDIT_ASCII);
    harness::Char(0xE9);
    harness::Pump();
    EXPECT_EQ(getbyte(0x2001), 0xE9);
    EXPECT_EQ(row(pane, 0).substr(9, 6), "11 e9 ");
    // Left on the first digit of the first line beeps.
    harness::Click(pane, 9 * 8 + 2, 2, 0, true);
    harness::Pump();
    harness::ClearRecords();
    harness::Key(VK_LEFT);
    harness::Pump();
    EXPECT_EQ(harness::Beeps().size(), 1u);
    EXPECT_EQ(s->curcol, 9);
    // Right on a unit's last digit skips the blank.
    harness::Key(VK_RIGHT);
    harness::Pump();
    harness::Key(VK_RIGHT);
    harness::Pump();
    EXPECT_EQ(s->curcol, 12);
    harness::Char('\r');
    harness::Pump();
    EXPECT_EQ(s->editmode, MEMEDIT_NONE);

    // Words write after the fourth digit, or at Enter.
    HWND words = data(0x2000, 2, MEMFMT_HEX, 0);
    harness::Click(words, 9 * 8 + 2, 2, 0, true);
    harness::Pump();
    harness::Type("abc");
    harness::Pump();
    EXPECT_EQ(getword(0x2000), 0x11E9);
    harness::Type("d");
    harness::Pump();
    EXPECT_EQ(getword(0x2000), 0xABCD);
    harness::Click(words, 14 * 8 + 2, 2, 0, true);
    harness::Pump();
    harness::Type("99");
    harness::Pump();
    harness::Char('\r');
    harness::Pump();
    EXPECT_EQ(getword(0x2002), 0x9944);

    // Decimal: the sign stays; a value too wide is cut to the unit.
    HWND longs = data(0x2010, 4, MEMFMT_DEC, 0, 4);
    harness::Click(longs, 20 * 8 + 2, 2, 0, true);
    harness::Pump();
    harness::Char('7');
    harness::Pump();
    EXPECT_EQ((int32_t)getlong(0x2010), -7);
    HWND bytes = data(0x2000, 1, MEMFMT_DEC, 0);
    harness::Click(bytes, 9 * 8 + 2, 2, 0, true);
    harness::Pump();
    harness::Type("999");
    harness::Pump();
    EXPECT_EQ(getbyte(0x2000), 0xE7);
  });
}

TEST_F(MemoryWindows, CodeLinesClicksAndScrolling) {
  start([] {
    HWND pane = CreateMemoryWindow(MEMWIN_CODE, 0, 0, 0, 0, 0x1000, "code:_start ");
    harness::Pump();
    EXPECT_EQ(row(pane, 0).substr(0, 17), "00001000 addi    ");
    // The PC's line: white on "Instruction" from column 8.
    EXPECT_EQ(colours(pane, 0, 9), "ffffff/" + [] {
      char b[8];
      snprintf(b, sizeof b, "%06x", (unsigned)lookcfg.instrcolor);
      return std::string(b);
    }());
    // A click on an address without an event sets a breakpoint there.
    harness::Click(pane, 2, 15 + 2, 0, true);
    harness::Pump();
    EventRecord *ev = findabsevent(0x1004);
    ASSERT_NE(ev, nullptr);
    harness::Pump();
    char on[8];
    snprintf(on, sizeof on, "%06x", (unsigned)lookcfg.bkptoncolor);
    EXPECT_EQ(colours(pane, 1, 0).substr(7), on);
    // Ctrl deletes it.
    harness::SetKeyState(VK_CONTROL, true);
    harness::Click(pane, 2, 15 + 2, 0, true);
    harness::Pump();
    harness::SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(findabsevent(0x1004), nullptr);
    // With W held the click sets a watchpoint.
    harness::SetKeyState('W', true);
    harness::Click(pane, 2, 2 * 15 + 2, 0, true);
    harness::Pump();
    harness::SetKeyState('W', false);
    ASSERT_NE(findabsevent(0x1008), nullptr);
    EXPECT_TRUE(findabsevent(0x1008)->watch);
    // Down by the first instruction's length; up stops at address 0.
    SendMessage(pane, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(MemoryState(pane)->start, 0x1004u);
    SendMessage(pane, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(MemoryState(pane)->start, 0x1000u);
    HWND zero = CreateMemoryWindow(MEMWIN_CODE, 0, 0, 0, 0, 0, "code:0");
    SendMessage(zero, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(MemoryState(zero)->start, 0u);
  });
}

TEST_F(MemoryWindows, DialogsOpenFormatAndFill) {
  start([] {
    // First use: 0x0, Data, Word, Hexadecimal, Ascii On.
    std::string seen;
    harness::OnDialog([&](HWND dlg) {
      seen = harness::Text(GetDlgItem(dlg, 704)) + " " + std::to_string(IsDlgButtonChecked(dlg, 729)) +
             std::to_string(IsDlgButtonChecked(dlg, 712)) + std::to_string(IsDlgButtonChecked(dlg, 710)) +
             std::to_string(IsDlgButtonChecked(dlg, 715));
      SetDlgItemText(dlg, 704, "0x1000 + 0x1000");
      harness::Press(dlg, 711);
      harness::Press(dlg, 701);
    });
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 360, 0);
    harness::Pump();
    EXPECT_EQ(seen, "0x0 1111");
    HWND pane = harness::FindOne("MEMWIN");
    ASSERT_TRUE(pane);
    EXPECT_EQ(harness::Text(GetParent(pane)), "data:0x1000 + 0x1000");
    EXPECT_EQ(row(pane, 0).substr(0, 12), "00002000 11 ");

    // Format: long binary, four bytes a line.
    harness::OnDialog([](HWND dlg) {
      harness::Press(dlg, 713);
      harness::Press(dlg, 707);
      harness::Press(dlg, 716);
      harness::Press(dlg, 701);
    });
    SendMessage(pane, WM_COMMAND, 362, 0);
    EXPECT_EQ(MemoryState(pane)->bpl, 4);
    EXPECT_EQ(row(pane, 0), "00002000 00010001001000100011001101000100");

    // Fill: a bad end address keeps the dialog; Long over 0x100-0x103 writes one word.
    int tries = 0;
    harness::OnDialog([&](HWND dlg) {
      harness::Press(dlg, 713);
      SetDlgItemText(dlg, 721, "0x100");
      SetDlgItemText(dlg, 723, "0x10g");
      SetDlgItemText(dlg, 725, "0x12345678");
      harness::Press(dlg, 701);
      tries += IsWindow(dlg) ? 1 : 0;
      SetDlgItemText(dlg, 723, "0x103");
      harness::Press(dlg, 701);
    });
    putlong(0x104, 0xAAAAAAAA);
    SendMessage(pane, WM_COMMAND, 363, 0);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(getlong(0x100), 0x12345678u);
    EXPECT_EQ(getlong(0x104), 0xAAAAAAAAu);

    // An address that is nothing known: the dialog stays.
    harness::OnDialog([&](HWND dlg) {
      SetDlgItemText(dlg, 704, "no_such_name");
      harness::Press(dlg, 701);
      tries += IsWindow(dlg) ? 1 : 0;
      harness::Press(dlg, 702);
    });
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 360, 0);
    EXPECT_EQ(tries, 2);
  });
}

}  // namespace
