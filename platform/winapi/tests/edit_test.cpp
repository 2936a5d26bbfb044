// The EDIT control drawn and driven: selection, keys, mouse, scrolling,
// word wrap, the caret and the limits.
#include "harness.h"
#include "internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> notes;   // EN_ codes the parent received

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // A control sends WM_COMMAND with its window handle in lp, while menus and accelerators leave lp
  // zero, so only control codes are kept. The control id in the low word is dropped: codes from
  // several edits in one test land in the same list.
  if (msg == WM_COMMAND && lp) notes.push_back(HIWORD(wp));
  return DefWindowProc(h, msg, wp, lp);
}

// The pair is always the lower offset first, so it does not tell which end the caret is on:
// extending from 6 back to 0 reads as (0, 6).
std::pair<int, int> sel(HWND e) {
  DWORD a = 0, b = 0;
  SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
  return {(int)a, (int)b};
}

// The runs drawn in the highlight colours.
std::string highlighted(HWND e) {
  std::string s;
  // Both colours must match for a run to count. Matching runs are joined without a separator, even
  // across rows.
  for (auto &r : harness::Runs(e))
    if (r.bg == GetSysColor(COLOR_HIGHLIGHT) && r.fg == GetSysColor(COLOR_HIGHLIGHTTEXT)) s += r.text;
  return s;
}
std::string drawn(HWND e) {
  std::string s;
  // The bar closes each row, so rows "one" and "two" give "one|two|" and a text found in the
  // result lies within a single row.
  for (auto &r : harness::Rows(e)) s += r.text + "|";
  return s;
}

class Edit : public ::testing::Test {
 protected:
  HWND top = nullptr;
  void SetUp() override {
    // Nothing here unregisters EditParent, and RegisterClass fails for a name already taken, so
    // tests sharing a process depend on Reset running before the registration below.
    harness::Reset();
    notes.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "EditParent";
    ASSERT_TRUE(RegisterClass(&wc));
    top = CreateWindow("EditParent", "top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  }
  // The new control takes the focus, so keys a test sends afterwards go to the edit created last.
  // Every edit is a child of top with the same id, 5.
  HWND edit(DWORD style, int cx = 200, int cy = 24, const char *text = "") {
    HWND e = CreateWindow("EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, top, (HMENU)5, nullptr, nullptr);
    SetFocus(e);
    harness::Pump();
    return e;
  }
  void shiftkey(int vk, int times = 1) {
    harness::SetKeyState(VK_SHIFT, true);
    for (int i = 0; i < times; i++) harness::Key(vk);
    // Pumping comes before the release so that keys still queued are handled with Shift down;
    // otherwise they would move the caret instead of extending the selection.
    harness::Pump();
    harness::SetKeyState(VK_SHIFT, false);
  }
  void ctrlkey(int vk) {
    harness::SetKeyState(VK_CONTROL, true);
    harness::Key(vk);
    harness::Pump();
    harness::SetKeyState(VK_CONTROL, false);
  }
};

TEST_F(Edit, ShiftArrowsSelectAndTheSelectionIsDrawnHighlighted) {
  HWND e = edit(WS_BORDER | ES_AUTOHSCROLL);
  harness::Type("abc");
  harness::Pump();
  // The anchor stays at 3 while the caret goes back two, to 1, which leaves "bc" selected.
  shiftkey(VK_LEFT, 2);
  EXPECT_EQ(sel(e), std::make_pair(1, 3));
  EXPECT_EQ(highlighted(e), "bc");
  EXPECT_EQ(drawn(e), "abc|");
  // Losing the focus hides the selection.
  SetFocus(top);
  harness::Pump();
  EXPECT_EQ(highlighted(e), "");
}

TEST_F(Edit, KeysMoveDeleteAndJumpByWords) {
  HWND e = edit(ES_AUTOHSCROLL, 200, 24, "one two  three");
  // The cases are one walk: each starts where the one before left the caret, so their order
  // matters. Words start at 0, 4 and 9 and the text ends at 14; Ctrl+Right from 4 skips both
  // blanks to 9. The last case leaves the caret at 5, where the deletions below begin.
  struct Case {
    int vk;
    bool ctrl;
    std::pair<int, int> want;
  } cases[] = {
      {VK_END, false, {14, 14}},  {VK_LEFT, true, {9, 9}}, {VK_LEFT, true, {4, 4}}, {VK_RIGHT, true, {9, 9}},
      {VK_HOME, false, {0, 0}},   {VK_RIGHT, true, {4, 4}}, {VK_RIGHT, false, {5, 5}},
  };
  for (auto &c : cases) {
    if (c.ctrl) ctrlkey(c.vk);
    else {
      harness::Key(c.vk);
      harness::Pump();
    }
    EXPECT_EQ(sel(e), c.want) << c.vk;
  }
  harness::Key(VK_DELETE);        // "one t|o  three"
  harness::Char(8);               // "one |o  three"
  harness::Pump();
  EXPECT_EQ(harness::Text(e), "one o  three");
  // From offset 4, Shift+End selects "o  three", and Delete then removes the whole selection
  // rather than one character.
  shiftkey(VK_END);
  harness::Key(VK_DELETE);
  harness::Pump();
  EXPECT_EQ(harness::Text(e), "one ");
}

TEST_F(Edit, TheMouseSetsAndExtendsTheSelection) {
  HWND e = edit(ES_AUTOHSCROLL, 300, 24, "hello world");
  RECT wr;
  GetWindowRect(e, &wr);
  // Character cells from the drawn runs: find where 'w' starts.
  auto runs = harness::Runs(e);
  ASSERT_FALSE(runs.empty());
  int cw = 0;
  {
    HDC dc = GetDC(e);
    // The width is only useful if measured in the font the control draws with; another font would
    // put the click on the wrong character.
    SelectObject(dc, (HFONT)GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz;
    GetTextExtentPoint32(dc, "hello ", 6, &sz);
    cw = sz.cx;
    ReleaseDC(e, dc);
  }
  // One pixel into the 'w' is still its left half, so the click puts the caret before it, at
  // offset 6.
  int x = wr.left + runs[0].x + cw + 1;
  harness::ClickAt(x, wr.top + 5);
  harness::Pump();
  EXPECT_EQ(sel(e), std::make_pair(6, 6));
  // With Shift down the click keeps the anchor at 6 and moves only the caret, to 0.
  harness::SetKeyState(VK_SHIFT, true);
  harness::ClickAt(wr.left + 1, wr.top + 5);
  harness::Pump();
  harness::SetKeyState(VK_SHIFT, false);
  EXPECT_EQ(sel(e), std::make_pair(0, 6));
  // A drag selects from the press to the release.
  harness::DragAt(x, wr.top + 5, wr.left + 1, wr.top + 5);
  harness::Pump();
  EXPECT_EQ(sel(e), std::make_pair(0, 6));
  // The release must give the mouse capture back, or later mouse input would keep going to the
  // edit.
  EXPECT_EQ(GetCapture(), nullptr);
  harness::ClickAt(x + 8, wr.top + 5, 0, true);   // a double click: the word
  harness::Pump();
  EXPECT_EQ(sel(e), std::make_pair(6, 11));
}

TEST_F(Edit, TheCaretFollowsTheTextAndScrollsItIntoView) {
  HWND e = edit(ES_AUTOHSCROLL, 60);
  HWND owner = nullptr;
  RECT rc;
  ASSERT_TRUE(wa::caretinfo(&owner, &rc));
  EXPECT_EQ(owner, e);
  // The caret position in the empty control, the base for showing that typing moves it right.
  int x0 = rc.left;
  harness::Type("0123456789abcdefghij");
  harness::Pump();
  ASSERT_TRUE(wa::caretinfo(&owner, &rc));
  EXPECT_GT(rc.left, x0);
  EXPECT_LT(rc.left, 60);   // still inside: the text scrolled left
  std::string rows = drawn(e);
  EXPECT_EQ(rows.find("0123"), std::string::npos) << rows;
  EXPECT_NE(rows.find("ij"), std::string::npos) << rows;
  harness::Key(VK_HOME);
  harness::Pump();
  // rfind with position 0 is a prefix test: Home must scroll the text back so that the row begins
  // with its first characters.
  EXPECT_EQ(drawn(e).rfind("0123", 0), 0u);
  SetFocus(top);
  EXPECT_FALSE(wa::caretinfo(nullptr, nullptr));
}

TEST_F(Edit, PasswordNumberAndReadOnly) {
  HWND pw = edit(ES_PASSWORD | ES_AUTOHSCROLL);
  harness::Type("secret");
  harness::Pump();
  EXPECT_EQ(harness::Text(pw), "secret");
  EXPECT_EQ(drawn(pw), "******|");
  HWND num = edit(ES_NUMBER);
  harness::Type("4x2");
  harness::Pump();
  EXPECT_EQ(harness::Text(num), "42");
  // Only the refused 'x' beeps; both digits are taken silently.
  EXPECT_EQ(harness::Beeps().size(), 1u);
  HWND ro = edit(ES_READONLY, 200, 24, "fixed");
  harness::Type("z");
  harness::Key(VK_DELETE);
  harness::Pump();
  EXPECT_EQ(harness::Text(ro), "fixed");
}

TEST_F(Edit, TheLimitKeepsWhatFitsAndSays) {
  HWND one = edit(ES_AUTOHSCROLL);
  SendMessage(one, EM_LIMITTEXT, 4, 0);
  harness::Type("abcdef");
  harness::Pump();
  EXPECT_EQ(harness::Text(one), "abcd");
  EXPECT_NE(std::find(notes.begin(), notes.end(), EN_MAXTEXT), notes.end());
  notes.clear();
  HWND multi = edit(ES_MULTILINE);
  SendMessage(multi, EM_LIMITTEXT, 5, 0);
  SendMessage(multi, EM_REPLACESEL, 0, (LPARAM) "abcd\r\nef");
  // Five characters would end after the '\r', so the cut falls back to four and drops the whole
  // break.
  EXPECT_EQ(harness::Text(multi), "abcd");   // never half a line break
  EXPECT_NE(std::find(notes.begin(), notes.end(), EN_ERRSPACE), notes.end());
  // No limit but the text limit: a long text goes in whole.
  HWND big = edit(ES_MULTILINE | ES_AUTOHSCROLL);
  // Longer than 65535, so a length held in 16 bits would show up here.
  std::string t(200000, 'x');
  SendMessage(big, EM_REPLACESEL, 0, (LPARAM)t.c_str());
  EXPECT_EQ(SendMessage(big, WM_GETTEXTLENGTH, 0, 0), 200000);
}

TEST_F(Edit, MultiLineWrapsScrollsAndDrawsOnlyVisibleLines) {
  // Word wrap: no ES_AUTOHSCROLL. 120 pixels hold a few words a row.
  HWND w = edit(ES_MULTILINE, 120, 100, "alpha beta gamma delta epsilon zeta");
  std::string rows = drawn(w);
  EXPECT_EQ(rows.find("alpha beta gamma delta epsilon"), std::string::npos) << rows;
  EXPECT_NE(rows.find("epsilon"), std::string::npos) << rows;
  // Rows break at blanks: no word is cut.
  auto r = harness::Rows(w);
  EXPECT_GE(r.size(), 2u);
  // Blanks are left out because rows may break at any of them; what remains must be every letter,
  // once and in order.
  std::string words;
  for (auto &row : r)
    for (char c : row.text)
      if (c != ' ') words += c;
  EXPECT_EQ(words, "alphabetagammadeltaepsilonzeta");

  // 200 lines, 5 visible: typing at the end brings the last line into view.
  std::string text;
  for (int i = 0; i < 200; i++) text += "line" + std::to_string(i) + (i < 199 ? "\r\n" : "");
  HWND m = edit(ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL, 150, 80, text.c_str());
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 200);
  ctrlkey(VK_END);
  harness::Type("!");
  harness::Pump();
  int first = (int)SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 190);
  std::string shown = drawn(m);
  EXPECT_NE(shown.find("line199!"), std::string::npos) << shown;
  // Five full rows and perhaps a partly visible sixth.
  EXPECT_LE(harness::Rows(m).size(), 6u);   // only what the window shows
  SCROLLINFO si{};
  // GetScrollInfo needs cbSize set before the call. The position it returns counts lines, so it
  // can be compared with the first visible line.
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(m, SB_VERT, &si);
  EXPECT_EQ(si.nPos, first);
  // Its scroll bar scrolls it.
  SendMessage(m, WM_VSCROLL, SB_TOP, 0);
  harness::Pump();
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(drawn(m).rfind("line0|", 0), 0u);
  // Line starts follow edits in the middle.
  SendMessage(m, EM_SETSEL, 5, 5);   // the end of "line0"
  SendMessage(m, EM_REPLACESEL, 0, (LPARAM) "\r\nnew");
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 201);
  EXPECT_EQ(SendMessage(m, EM_LINEINDEX, 2, 0), 12);
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, 12, 0), 2);
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, 11, 0), 1);
  // Four backspaces remove five characters: 'w', 'e', 'n', then the '\r' and '\n' together.
  // "line1" is back at 7.
  harness::Char(8);
  harness::Char(8);
  harness::Char(8);
  harness::Char(8);
  harness::Pump();
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 200);
  EXPECT_EQ(SendMessage(m, EM_LINEINDEX, 1, 0), 7);
}


TEST_F(Edit, UndoTakesBackTheLastChangeAndASecondUndoRedoesIt) {
  HWND e = edit(ES_MULTILINE | ES_AUTOHSCROLL, 200, 80, "one\r\ntwo\r\nthree");
  SendMessage(e, EM_SETSEL, 3, 10);   // "\r\ntwo\r\n"
  // TRUE makes the replacement undoable. Both line breaks lie inside the selection, so three lines
  // become one.
  SendMessage(e, EM_REPLACESEL, TRUE, (LPARAM) "+");
  EXPECT_EQ(harness::Text(e), "one+three");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
  ASSERT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0));
  EXPECT_EQ(harness::Text(e), "one\r\ntwo\r\nthree");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);   // the line starts follow
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), 10);
  harness::Pump();
  EXPECT_EQ(drawn(e), "one|two|three|");
  SendMessage(e, WM_UNDO, 0, 0);
  EXPECT_EQ(harness::Text(e), "one+three");
  // A change the program marks as not undoable leaves nothing to undo.
  SendMessage(e, EM_REPLACESEL, FALSE, (LPARAM) "!");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0));
  // Typing, then Ctrl+Z.
  harness::Char('x');
  // 26 is the character Ctrl+Z produces. Only the 'x' can be undone, as the "!" before it was not
  // recorded, so "!" stays.
  harness::Char(26);
  harness::Pump();
  EXPECT_EQ(harness::Text(e), "one+!three");
}

}  // namespace
