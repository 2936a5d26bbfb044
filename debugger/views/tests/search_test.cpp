// The view search on a pane of the frame's text-view core: the dialog, the
// down and up search over plain lines, the reset, the reports and the move
// of the view to a match.
#include <string>
#include <vector>

#include "viewtest.h"

namespace {

using Search = ViewDialogs;

// Colour pairs and TABs as the source views hold them: the search sees the
// plain lines ("    ab = ab + 1;", "/* ab */").
const char kText[] = "int a;\n\tab = ab + 1;\n\x01\x07/* ab */\x01\x01\nend\n";

HWND searchdialog() { return harness::FindOne(nullptr, "Search"); }

std::string at(HWND pane) {
  SearchRecord *r = FindViewSearch(pane);
  if (!r) return "none";
  return std::to_string(r->line) + ":" + std::to_string(r->column) + "-" + std::to_string(r->endcolumn);
}

TEST_F(Search, DialogDownUpResetAndReports) {
  TestPane p(kText);
  // Without a record the commands do nothing.
  p.command(SEARCH_NEXT);
  p.command(SEARCH_RESET);
  EXPECT_EQ(boxes, "");
  p.command(SEARCH_FIND);
  HWND dlg = searchdialog();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), p.frame);   // owned by the view's window
  EXPECT_EQ(IsDlgButtonChecked(dlg, SEARCH_DOWN), (UINT)BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, SEARCH_FINDNEXT)));
  // A record without a text yet: Find Next of the menu says so.
  p.command(SEARCH_NEXT);
  EXPECT_EQ(boxes, "Error: NO defined String |");
  EXPECT_EQ(at(p.pane), "none");
  boxes.clear();

  SetDlgItemText(dlg, SEARCH_TEXT, "ab");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, SEARCH_FINDNEXT)));
  harness::Press(dlg, SEARCH_FINDNEXT);
  EXPECT_EQ(at(p.pane), "2:4-6");
  // Down from there, then past the last line: the box, and nothing moves.
  struct Step {
    int command;
    const char *where, *boxes;
  } steps[] = {
      {SEARCH_NEXT, "2:9-11", ""},
      {SEARCH_NEXT, "3:3-5", ""},
      {SEARCH_NEXT, "3:3-5", "Info:  MATCH NOT FOUND |"},
      {SEARCH_RESET, "1:-1-5", ""},
      {SEARCH_NEXT, "2:4-6", ""},
  };
  for (const Step &s : steps) {
    boxes.clear();
    p.command(s.command);
    EXPECT_EQ(at(p.pane), s.where) << s.command;
    EXPECT_EQ(boxes, s.boxes) << s.command;
  }
  p.command(SEARCH_NEXT);
  p.command(SEARCH_NEXT);
  // Up: each match begins before the last one, then past line 1.
  harness::Press(dlg, SEARCH_UP);
  const char *up[] = {"2:9-11", "2:4-6", "2:4-6"};
  for (const char *where : up) {
    boxes.clear();
    p.command(SEARCH_NEXT);
    EXPECT_EQ(at(p.pane), where);
  }
  EXPECT_EQ(boxes, "Info:  MATCH NOT FOUND |");

  // An empty field (Find Next is greyed, Enter in the field still asks) beeps and
  // searches with the text it had.
  harness::Press(dlg, SEARCH_DOWN);
  SetDlgItemText(dlg, SEARCH_TEXT, "");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, SEARCH_FINDNEXT)));
  size_t beeps = harness::Beeps().size();
  SendMessage(GetDlgItem(dlg, SEARCH_TEXT), WM_KEYDOWN, VK_RETURN, 0);
  harness::Pump();
  EXPECT_EQ(harness::Beeps().size(), beeps + 1);
  EXPECT_EQ(at(p.pane), "2:9-11");
  // Find again brings the open dialog back instead of a second one.
  p.command(SEARCH_FIND);
  EXPECT_EQ(harness::FindWindows(nullptr, "Search").size(), 1u);
  // Cancel takes a changed text and closes the dialog.
  SetDlgItemText(dlg, SEARCH_TEXT, "end");
  harness::Press(dlg, SEARCH_CANCEL);
  harness::Pump();
  EXPECT_FALSE(IsWindow(dlg));
  ASSERT_TRUE(FindViewSearch(p.pane));
  EXPECT_STREQ(FindViewSearch(p.pane)->text, "end");
  EXPECT_EQ(FindViewSearch(p.pane)->dialog, nullptr);
  p.command(SEARCH_NEXT);
  EXPECT_EQ(at(p.pane), "4:0-3");
  // Opened again, the dialog shows the text and the direction.
  p.command(SEARCH_FIND);
  dlg = searchdialog();
  ASSERT_TRUE(dlg);
  char field[16] = "";
  GetDlgItemText(dlg, SEARCH_TEXT, field, sizeof field);
  EXPECT_STREQ(field, "end");
  // Closed (Escape in the field) with an empty field, the record keeps no text.
  SetDlgItemText(dlg, SEARCH_TEXT, "");
  SendMessage(GetDlgItem(dlg, SEARCH_TEXT), WM_KEYDOWN, VK_ESCAPE, 0);
  harness::Pump();
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(FindViewSearch(p.pane), nullptr);
}

TEST_F(Search, MatchIsBroughtIntoView) {
  // 60 lines; line 50 holds "needle" at column 150 of a long line.
  std::string text;
  for (int i = 1; i <= 60; i++)
    text += i == 50 ? std::string(150, 'x') + "needle" + std::string(100, 'y') + "\n" : "line\n";
  TestPane p(text, 400);   // 50 columns of 8 pixels
  p.command(SEARCH_FIND);
  SetDlgItemText(searchdialog(), SEARCH_TEXT, "needle");
  harness::Press(searchdialog(), SEARCH_FINDNEXT);
  EXPECT_EQ(at(p.pane), "50:150-156");
  EXPECT_LE(p.v.topline, 49);
  EXPECT_GT(p.v.topline + p.v.vislines, 49);
  // The text starts after "50 " (Iconic adds no column): the match starts
  // at view column 153, and three columns before it become the first.
  EXPECT_EQ(p.v.firstcol, 150);
  // The address column (9) or a coverage figure (its width 5 plus 1) puts
  // the text further right; the icons take the blank's place.
  struct Columns {
    int addrcol, colmode, first;
  } columns[] = {{1, COLS_ICONIC, 159}, {0, COLS_EXECUTIONS, 156}, {0, COLS_TIMING, 156}, {0, COLS_NONE, 150}};
  for (const Columns &c : columns) {
    p.command(SEARCH_RESET);
    p.v.addrcol = c.addrcol;
    p.v.colmode = c.colmode;
    p.v.firstcol = 0;
    p.command(SEARCH_NEXT);
    EXPECT_EQ(p.v.firstcol, c.first) << c.addrcol << " " << c.colmode;
  }
  p.v.addrcol = 1;
  // A match that is visible already leaves the columns alone.
  p.command(SEARCH_RESET);
  p.v.firstcol = 140;
  p.command(SEARCH_NEXT);
  EXPECT_EQ(p.v.firstcol, 140);
}

TEST_F(Search, LinesOfAnyLength) {
  std::string text = "short\n" + std::string(100000, 'a') + "b\nshort\n";
  TestPane p(text);
  p.command(SEARCH_FIND);
  SetDlgItemText(searchdialog(), SEARCH_TEXT, "ab");
  harness::Press(searchdialog(), SEARCH_FINDNEXT);
  EXPECT_EQ(at(p.pane), "2:99999-100001");
}

TEST_F(Search, AViewThatGoesDropsItsRecord) {
  HWND pane;
  {
    TestPane p(kText);
    pane = p.pane;
    p.command(SEARCH_FIND);
    SetDlgItemText(searchdialog(), SEARCH_TEXT, "ab");
    harness::Press(searchdialog(), SEARCH_FINDNEXT);
    ASSERT_TRUE(FindViewSearch(pane));
  }
  EXPECT_EQ(FindViewSearch(pane), nullptr);
  EXPECT_EQ(searchlist, nullptr);
  EXPECT_EQ(searchdialog(), nullptr);
}

}  // namespace
