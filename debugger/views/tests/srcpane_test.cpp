// The TEVWIN pane in-process over the layer's harness: its rows and colours
// (tabs, the scrolled prefix, colour codes, the selection, the PC highlight
// by columns and by statement, the events browser's marks), the printed
// lines, and its keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "command/events.h"
#include "enginetest.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "panetest.h"
#include "model/program.h"
#include "model/target.h"
#include "views/search.h"
#include "views/srcview.h"
#include "views/viewsvc.h"

namespace {

struct Pane : EngineTest {
  HWND parent = nullptr, pane = nullptr;
  TextViewState *v = nullptr;
  LineRecord *rec = nullptr;
  CallFrame frame{};

  void SetUp() override {
    EngineTest::SetUp();
    setenv("TQ_SETTINGS_DIR", temp.path().c_str(), 1);
    setenv("TQ_PRINT_DIR", temp.path().c_str(), 1);
    harness::Reset();
    // Ten lines of 15 pixels, fifty columns of 8.
    TestSourcePane t;
    t.make("t.c", 400, 150);
    parent = t.parent, pane = t.pane, v = t.v;
    ASSERT_TRUE(pane);
    lookcfg.syntaxcolor = 1;
  }
  void TearDown() override {
    FreeViewSearches();
    DestroyWindow(parent);
    dbgmodel.curframe[0] = nullptr;
    dbgmodel.linelist = nullptr;
    dbgmodel.lineepoch++;
    free(rec);
    unsetenv("TQ_SETTINGS_DIR");
    unsetenv("TQ_PRINT_DIR");
    EngineTest::TearDown();
  }
  // Shows the text and paints it.
  void show(const std::string &text) {
    SetPaneText(v, strdup(text.c_str()));
    SendMessage(pane, VM_LAYOUT, 0, 0);
    InvalidateRect(pane, nullptr, TRUE);
    harness::Pump();
  }
  // The PC of core 0 at line of t.c, with the frame's columns.
  void pcat(int line, int col, int endcol) {
    rec = (LineRecord *)calloc(1, sizeof(LineRecord) + 8);
    strcpy(rec->text, "t.c");
    rec->kind = 0x08;
    rec->line1 = (uint16_t)line;
    rec->addr = 0x1000;
    dbgmodel.linelist = rec;
    dbgmodel.lineepoch++;
    writereg(37, 0x1000);
    frame.line = rec;
    frame.curline = (uint32_t)line;
    frame.curcol = (uint32_t)col;
    frame.endcol = (uint32_t)endcol;
    dbgmodel.curframe[0] = &frame;
  }
  std::string row(int n) {
    for (const harness::Row &r : harness::Rows(pane))
      if (r.y == n * 15) return r.text;
    return "-";
  }
  // The colours of the cell at column col of row n as "fg/bg", 0xBBGGRR.
  std::string at(int n, int col) {
    for (const harness::Run &r : harness::Runs(pane))
      if (r.y == n * 15 && col * 8 >= r.x && col * 8 < r.x + 8 * (int)r.text.size()) {
        char buf[32];
        snprintf(buf, sizeof buf, "%06x/%06x", (unsigned)r.fg, (unsigned)r.bg);
        return buf;
      }
    return "-";
  }
};

TEST_F(Pane, TabsStopAtMultiplesOfFourAfterTheNumber) {
  show("ab\tc\nabcd\te\n\tf\n");
  EXPECT_EQ(row(0), "1 ab  c");
  EXPECT_EQ(row(1), "2 abcd    e");
  EXPECT_EQ(row(2), "3     f");
  // Lines without code number in grey.
  EXPECT_EQ(at(0, 0), "808080/ffffff");
}

// The first visible column is used up by the number, then the cell, then
// the text.
TEST_F(Pane, ScrolledColumnsTakeTheNumberFirst) {
  std::string text;
  for (int i = 1; i <= 120; i++) text += "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\n";
  show(text);
  SendMessage(pane, VM_SETTOPLINE, 0, 99);
  v->firstcol = 12;
  InvalidateRect(pane, nullptr, TRUE);
  harness::Pump();
  EXPECT_EQ(v->topline, 99);
  // The columns of the client area, the scroll bars shown beside it.
  RECT rc;
  GetClientRect(pane, &rc);
  EXPECT_TRUE(GetWindowLongPtr(pane, GWL_STYLE) & WS_VSCROLL) << "120 lines do not fit: the bar shows";
  EXPECT_EQ(row(0), std::string("ijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz").substr(0, rc.right / 8));
  // Line 6 the same: every number takes the three columns of the last
  // line's, so the text does not jump a column at lines 10 and 100.
  SendMessage(pane, VM_SETTOPLINE, 0, 0);
  v->firstcol = 12;
  InvalidateRect(pane, nullptr, TRUE);
  harness::Pump();
  EXPECT_EQ(row(5).substr(0, 5), "ijklm");
  v->firstcol = 0;
  InvalidateRect(pane, nullptr, TRUE);
  harness::Pump();
  EXPECT_EQ(row(5).substr(0, 6), "  6 ab");
  SendMessage(pane, VM_SETTOPLINE, 0, 97);
  harness::Pump();
  EXPECT_EQ(row(1).substr(0, 6), " 99 ab");
  EXPECT_EQ(row(2).substr(0, 6), "100 ab");
}

TEST_F(Pane, ColourCodesSelectionAndSyntaxSwitch) {
  show("\x01\x05kw\x01\x14x\n\x01\x05kw x\n");
  EXPECT_EQ(at(0, 2), "ff0000/ffffff");   // ColorTable[5]
  EXPECT_EQ(at(0, 4), "000000/ffffff");   // above 18: entry 1
  // The selected line ignores colour codes and shows its columns white on
  // black.
  SendMessage(pane, VM_SELECTLINE, 2, MAKELPARAM(1, 2));
  harness::Pump();
  EXPECT_EQ(at(1, 2), "000000/ffffff");
  EXPECT_EQ(at(1, 3), "ffffff/000000");
  EXPECT_EQ(at(1, 5), "000000/ffffff");
  lookcfg.syntaxcolor = 0;
  InvalidateRect(pane, nullptr, TRUE);
  harness::Pump();
  EXPECT_EQ(at(0, 2), "000000/ffffff");
}

// The PC line: a column range, a statement number, the whole line.
TEST_F(Pane, PcHighlightByColumnsAndByStatement) {
  struct Case {
    int col, endcol;
    const char *on;   // the cells highlighted, as 'x'
  } cases[] = {
      {2, 0, "     xxx"},    // after the second ';' up to the next one
      {0, 0, "xxxxxxxx"},    // the whole line
      {3, 4, "   xx   "},    // raw columns 3 to 4
      {6, 1024, "      xx"},  // a statement that ends on a later line
      {3, 0, "xxxxxxxx"},    // no statement after the third ';': the whole line
      {9, 0, "xxxxxxxx"},    // no ninth ';'
      {20, 30, "xxxxxxxx"},  // columns beyond the line's end
  };
  for (const Case &c : cases) {
    pcat(1, c.col, c.endcol);
    show("a; b; c;\nnext\n");
    std::string got;
    for (int col = 2; col < 10; col++) got += at(0, col) == "ffffff/ff0000" ? 'x' : ' ';
    EXPECT_EQ(got, c.on) << c.col << "." << c.endcol;
    free(rec);
    rec = nullptr;
  }
  // Colours stay beside the highlight: the keyword before it and the text
  // after it.
  pcat(1, 4, 5);
  show("\x01\x05" "for\x01\x01 (i;\x01\x05" "int\n");
  EXPECT_EQ(at(0, 2), "ff0000/ffffff");   // f
  EXPECT_EQ(at(0, 6), "ffffff/ff0000");   // (
  EXPECT_EQ(at(0, 9), "ff0000/ffffff");   // i of int
  free(rec);
  rec = nullptr;
  // Without a frame the line record at or before the PC gives the whole line.
  pcat(2, 0, 0);
  dbgmodel.curframe[0] = nullptr;
  show("a; b; c;\nnext\n");
  EXPECT_EQ(at(1, 3), "ffffff/ff0000");
  EXPECT_EQ(v->pcline, 2);
}

TEST_F(Pane, EventsBrowserMarksAndPrintedLines) {
  v->kind = VIEW_EVENTS;
  show("\x0fon\n\x0eoff\n");
  EXPECT_EQ(row(0).substr(0, 3), "on ");
  // White on the mark's colour, out to the right edge.
  EXPECT_EQ(at(0, 0), "ffffff/0000ff");   // BkptOn
  EXPECT_EQ(at(1, 0), "ffffff/00ff00");   // BkptOff
  EXPECT_EQ(at(1, 20), "ffffff/00ff00");
  show("\x01\x05int\x15" "Fname\x1a x\r\nsecond\n");
  EXPECT_STREQ(SourceViewPrintLine(1, pane, nullptr), "intname x");
  EXPECT_STREQ(SourceViewPrintLine(0, pane, nullptr), "second");
  EXPECT_EQ(SourceViewPrintLine(0, pane, nullptr), nullptr);
}

// Print (121) hands the lines to the printing without their bytes.
TEST_F(Pane, PrintsTheLinesAsPlainText) {
  show("\x01\x05int\x01\x01 x;\r\n\tsecond\n");
  harness::OnDialog([](HWND dlg) { harness::Press(dlg, IDOK); });
  SendMessage(pane, WM_COMMAND, 121, 0);
  auto docs = harness::PrintedDocuments();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].name, " Printing Source File");
  ASSERT_EQ(docs[0].pages.size(), 1u);
  ASSERT_EQ(docs[0].pages[0].size(), 2u);
  EXPECT_EQ(docs[0].pages[0][0], "int x;");
}

// The search match of the pane on ColorTable[18]; a record without a match
// yet highlights nothing.
TEST_F(Pane, SearchMatchOnItsColour) {
  SearchRecord *r = (SearchRecord *)AllocNode(sizeof(SearchRecord), searchlist);
  r->line = 2;
  r->column = 1;
  r->endcolumn = 3;
  r->view = pane;
  r->text = strdup("bc");
  searchlist = r;
  show("abcd\nabcd\n");
  EXPECT_EQ(at(1, 2), "000000/ffffff");
  EXPECT_EQ(at(1, 3), "000000/00ff00");
  EXPECT_EQ(at(1, 4), "000000/00ff00");
  EXPECT_EQ(at(1, 5), "000000/ffffff");
  r->column = -1;
  InvalidateRect(pane, nullptr, TRUE);
  harness::Pump();
  EXPECT_EQ(at(1, 3), "000000/ffffff");
}

TEST_F(Pane, KeysScrollAndCharactersBeepOutsideTheMainPane) {
  std::string text;
  for (int i = 1; i <= 100; i++) text += "line\n";
  show(text);
  int page = v->vislines;
  ASSERT_GT(page, 0);
  SendMessage(pane, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(v->topline, page);
  SendMessage(pane, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(v->topline, 100 - page);
  SendMessage(pane, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(v->topline, 99 - page);
  SendMessage(pane, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(v->topline, 0);
  harness::ClearRecords();
  SendMessage(pane, WM_CHAR, 's', 0);
  EXPECT_EQ(harness::Beeps().size(), 1u);
}

}  // namespace
