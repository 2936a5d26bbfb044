// Buttons and statics drawn and driven: the looks of each kind, presses
// with the capture, Space, owner drawing, radio groups and the dialog's
// default button.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::pair<int, int>> notes;   // (id, code) of WM_COMMAND from controls
std::vector<DRAWITEMSTRUCT> drawn;        // WM_DRAWITEM the parent received
COLORREF statictext = CLR_INVALID;        // what the parent answers WM_CTLCOLORSTATIC with
HBRUSH staticbrush = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_COMMAND:
    if (lp) notes.emplace_back(LOWORD(wp), HIWORD(wp));
    return 0;
  case WM_DRAWITEM: {
    DRAWITEMSTRUCT di = *(DRAWITEMSTRUCT *)lp;
    drawn.push_back(di);
    FillRect(di.hDC, &di.rcItem, (HBRUSH)GetStockObject((di.itemState & ODS_SELECTED) ? BLACK_BRUSH : WHITE_BRUSH));
    return TRUE;
  }
  case WM_CTLCOLORSTATIC:
    if (staticbrush) {
      SetTextColor((HDC)wp, statictext);
      SetBkColor((HDC)wp, RGB(0, 0, 255));
      return (LRESULT)staticbrush;
    }
    break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class Buttons : public ::testing::Test {
 protected:
  HWND top = nullptr;
  void SetUp() override {
    harness::Reset();
    notes.clear();
    drawn.clear();
    staticbrush = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = (HBRUSH)(COLOR_3DFACE + 1);
    wc.lpszClassName = "CtlParent";
    ASSERT_TRUE(RegisterClass(&wc));
    top = CreateWindow("CtlParent", "top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (staticbrush) DeleteObject(staticbrush);
    staticbrush = nullptr;
  }
  HWND make(const char *cls, const char *text, DWORD style, int id, int x, int y, int cx, int cy) {
    HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, top, (HMENU)(INT_PTR)id, nullptr,
                          nullptr);
    harness::Pump();
    return h;
  }
  // The text of runs drawn in h.
  static std::string texts(HWND h) {
    std::string s;
    for (auto &r : harness::Runs(h)) s += r.text + "|";
    return s;
  }
};

TEST_F(Buttons, APushButtonIsRaisedSunkenWhileHeldAndClicksOnlyWhenLetGoOnIt) {
  HWND b = make("BUTTON", "&Push", BS_PUSHBUTTON, 7, 20, 20, 80, 24);
  EXPECT_EQ(texts(b), "Push|");
  COLORREF light = GetSysColor(COLOR_3DLIGHT), face = GetSysColor(COLOR_3DFACE);
  EXPECT_EQ(harness::ScreenPixel(20, 20), light);          // the raised edge
  EXPECT_EQ(harness::ScreenPixel(99, 43), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(harness::ScreenPixel(25, 23), face);

  // Held: sunken, with the capture; moved off it looks raised again, and a
  // release there clicks nothing.
  harness::MouseMoveAt(30, 30);
  harness::ButtonAt(30, 30, 0, true);
  harness::Pump();
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(harness::ScreenPixel(20, 20), GetSysColor(COLOR_3DSHADOW));
  harness::MouseMoveAt(200, 200);
  harness::Pump();
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  harness::ButtonAt(200, 200, 0, false);
  harness::Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(notes.empty());
  // Pressed and let go on it: BN_CLICKED.
  harness::ClickAt(30, 30);
  harness::Pump();
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{7, BN_CLICKED}}));
  EXPECT_EQ(GetFocus(), b);
  // The focus rectangle is drawn inside the edge.
  EXPECT_NE(harness::ScreenPixel(23, 23), face);

  // Space presses and its release clicks.
  notes.clear();
  harness::KeyDown(VK_SPACE);
  harness::Pump();
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(notes.empty());
  harness::KeyUp(VK_SPACE);
  harness::Pump();
  EXPECT_EQ(notes.size(), 1u);

  // Disabled: greyed, and a click does nothing.
  notes.clear();
  EnableWindow(b, FALSE);
  harness::Pump();
  harness::ClickAt(30, 30);
  harness::Pump();
  EXPECT_TRUE(notes.empty());
  auto runs = harness::Runs(b);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].fg, GetSysColor(COLOR_GRAYTEXT));
}

TEST_F(Buttons, CheckBoxesThreeStatesAndRadioGroups) {
  HWND c = make("BUTTON", "&Check", BS_AUTOCHECKBOX, 1, 10, 10, 100, 20);
  HWND t = make("BUTTON", "Three", BS_AUTO3STATE, 2, 10, 40, 100, 20);
  HWND r1 = make("BUTTON", "One", BS_AUTORADIOBUTTON | WS_GROUP, 3, 10, 70, 100, 20);
  HWND r2 = make("BUTTON", "Two", BS_AUTORADIOBUTTON, 4, 10, 90, 100, 20);
  HWND r3 = make("BUTTON", "Other", BS_AUTORADIOBUTTON | WS_GROUP, 5, 10, 110, 100, 20);
  EXPECT_EQ(texts(c), "Check|");
  // The box: white inside a sunken edge, the text beside it.
  COLORREF white = GetSysColor(COLOR_WINDOW), ink = GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_EQ(harness::Pixel(c, 6, 6), white);
  EXPECT_GE(harness::Runs(c).at(0).x, 13);
  harness::Click(c, 5, 10);
  harness::Pump();
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  int inked = 0;
  for (int y = 3; y < 17; y++)
    for (int x = 2; x < 11; x++) inked += harness::Pixel(c, x, y) == ink;
  EXPECT_GT(inked, 10);   // the tick
  harness::Click(c, 5, 10);
  harness::Pump();
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(harness::Pixel(c, 6, 10), white);

  for (int want : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
    harness::Click(t, 5, 10);
    harness::Pump();
    EXPECT_EQ(SendMessage(t, BM_GETCHECK, 0, 0), want);
  }

  harness::Click(r1, 5, 10);
  harness::Click(r3, 5, 10);
  harness::Click(r2, 5, 10);
  harness::Pump();
  // The second of the first group takes the check from the first; the
  // other group keeps its own.
  EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), BST_CHECKED);
  int clicks = 0;
  for (auto &n : notes) clicks += n.second == BN_CLICKED;
  EXPECT_EQ(clicks, 8);
  // A checked radio button has its dot.
  EXPECT_EQ(harness::Pixel(r2, 6, 10), ink);
  EXPECT_NE(harness::Pixel(r1, 6, 10), ink);
  // A radio button reports a double click.
  notes.clear();
  SendMessage(r2, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{4, BN_DOUBLECLICKED}}));
}

TEST_F(Buttons, OwnerDrawnButtonsAskTheParentWithTheirState) {
  HWND b = make("BUTTON", "od", BS_OWNERDRAW, 9, 10, 10, 50, 20);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().CtlType, (UINT)ODT_BUTTON);
  EXPECT_EQ(drawn.back().CtlID, 9u);
  EXPECT_EQ(drawn.back().itemAction, (UINT)ODA_DRAWENTIRE);
  EXPECT_EQ(drawn.back().hwndItem, b);
  EXPECT_EQ(drawn.back().rcItem.right, 50);
  EXPECT_EQ(harness::Pixel(b, 5, 5), RGB(255, 255, 255));
  drawn.clear();
  harness::MouseMoveAt(20, 20);
  harness::ButtonAt(20, 20, 0, true);
  harness::Pump();
  bool selected = false, focus = false;
  for (auto &d : drawn) {
    selected |= d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED);
    focus |= d.itemAction == ODA_FOCUS && (d.itemState & ODS_FOCUS);
  }
  EXPECT_TRUE(selected);
  EXPECT_TRUE(focus);
  EXPECT_EQ(harness::Pixel(b, 5, 5), RGB(0, 0, 0));
  harness::ButtonAt(20, 20, 0, false);
  harness::Pump();
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{9, BN_CLICKED}}));
  drawn.clear();
  EnableWindow(b, FALSE);
  harness::Pump();
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(drawn.back().itemState & ODS_DISABLED);
}

TEST_F(Buttons, GroupBoxesAndImagesDraw) {
  HWND g = make("BUTTON", "Group", BS_GROUPBOX, 1, 10, 10, 150, 80);
  EXPECT_EQ(texts(g), "Group|");
  // The etched frame below the title's middle, the title over it.
  EXPECT_EQ(harness::Pixel(g, 0, 60), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(harness::Pixel(g, 1, 60), GetSysColor(COLOR_3DHIGHLIGHT));
  // The mouse passes through a group box.
  HWND inside = make("BUTTON", "x", BS_PUSHBUTTON, 2, 20, 40, 40, 20);
  harness::ClickAt(30, 50);
  harness::Pump();
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{2, BN_CLICKED}}));
  (void)inside;

  HWND pic = make("BUTTON", "", BS_PUSHBUTTON | BS_ICON, 3, 200, 10, 60, 60);
  HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
  EXPECT_EQ(SendMessage(pic, BM_SETIMAGE, IMAGE_ICON, (LPARAM)icon), 0);
  harness::Pump();
  int differ = 0;
  for (int y = 10; y < 50; y++)
    for (int x = 10; x < 50; x++) differ += harness::Pixel(pic, x, y) != GetSysColor(COLOR_3DFACE);
  EXPECT_GT(differ, 50);
  EXPECT_EQ((HICON)SendMessage(pic, BM_GETIMAGE, IMAGE_ICON, 0), icon);
}

// Dialog items of a template, for the default button's rules.
const DLGITEMTEMPLATE kItems[] = {
    {"EDIT", "", 10, 5, 5, 80, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0},
    {"BUTTON", "OK", IDOK, 5, 30, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", IDCANCEL, 50, 30, 40, 14, WS_VISIBLE | WS_TABSTOP, 0},
};
const DLGTEMPLATE kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 10, 10, 120, 60, "Def",
                             nullptr, nullptr, "MS Sans Serif", 8, 3, kItems};
INT_PTR CALLBACK DlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST_F(Buttons, TheFocusedPushButtonIsTheDialogsDefaultForTheTime) {
  HWND dlg = CreateDialogIndirect(nullptr, &kDialog, top, DlgProc);
  ASSERT_TRUE(dlg);
  HWND ok = GetDlgItem(dlg, IDOK), cancel = GetDlgItem(dlg, IDCANCEL), edit = GetDlgItem(dlg, 10);
  auto type = [](HWND b) { return GetWindowLongPtr(b, GWL_STYLE) & BS_TYPEMASK; };
  harness::Pump();
  EXPECT_EQ(type(ok), BS_DEFPUSHBUTTON);
  // The default button's black frame.
  EXPECT_EQ(harness::Pixel(ok, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_NE(harness::Pixel(cancel, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  SetFocus(cancel);
  harness::Pump();
  EXPECT_EQ(type(cancel), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(ok), BS_PUSHBUTTON);
  EXPECT_EQ(harness::Pixel(cancel, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  SetFocus(edit);
  harness::Pump();
  EXPECT_EQ(type(ok), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(cancel), BS_PUSHBUTTON);
  DestroyWindow(dlg);
}

TEST_F(Buttons, StaticsDrawTheirKindInTheParentsColours) {
  struct Case {
    const char *text;
    DWORD style;
    const char *want;
  } cases[] = {
      {"&Name:", SS_LEFT, "Name:|"},
      {"&Name:", SS_LEFT | SS_NOPREFIX, "&Name:|"},
      {"one two three four", SS_LEFT, "one two three|four|"},   // wraps at 70 pixels
      {"one two three four", SS_LEFTNOWORDWRAP, "one two three |"},   // cut at the edge
  };
  int y = 0;
  for (auto &c : cases) {
    HWND s = make("STATIC", c.text, c.style, -1, 10, y, 70, 40);
    EXPECT_EQ(texts(s), c.want) << c.text;
    y += 45;
  }
  HWND right = make("STATIC", "r", SS_RIGHT, -1, 200, 10, 100, 20);
  auto runs = harness::Runs(right);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_GT(runs[0].x, 85);

  staticbrush = CreateSolidBrush(RGB(0, 0, 255));
  statictext = RGB(255, 255, 0);
  HWND coloured = make("STATIC", "Label:", SS_LEFT, -1, 200, 40, 100, 20);
  runs = harness::Runs(coloured);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].fg, RGB(255, 255, 0));
  EXPECT_EQ(harness::Pixel(coloured, 95, 15), RGB(0, 0, 255));
  DeleteObject(staticbrush);
  staticbrush = nullptr;

  HWND frame = make("STATIC", "", SS_BLACKFRAME, -1, 200, 70, 40, 20);
  EXPECT_EQ(harness::Pixel(frame, 0, 10), RGB(0, 0, 0));
  EXPECT_EQ(harness::Pixel(frame, 20, 10), GetSysColor(COLOR_3DFACE));   // a frame leaves its inside alone
  HWND rect = make("STATIC", "", SS_WHITERECT, -1, 250, 70, 40, 20);
  EXPECT_EQ(harness::Pixel(rect, 20, 10), RGB(255, 255, 255));
  HWND line = make("STATIC", "", SS_ETCHEDHORZ, -1, 200, 100, 100, 2);
  EXPECT_EQ(harness::Pixel(line, 50, 0), GetSysColor(COLOR_3DSHADOW));
  HWND icon = make("STATIC", "", SS_ICON, -1, 320, 10, 32, 32);
  SendMessage(icon, STM_SETICON, (WPARAM)LoadIcon(nullptr, IDI_APPLICATION), 0);
  harness::Pump();
  int differ = 0;
  for (int yy = 0; yy < 32; yy++)
    for (int x = 0; x < 32; x++) differ += harness::Pixel(icon, x, yy) != GetSysColor(COLOR_3DFACE);
  EXPECT_GT(differ, 50);

  // Clicks are reported with SS_NOTIFY only, and never from a disabled static.
  HWND quiet = make("STATIC", "q", SS_LEFT, 21, 10, 250, 50, 20);
  HWND loud = make("STATIC", "l", SS_LEFT | SS_NOTIFY, 22, 70, 250, 50, 20);
  harness::ClickAt(15, 255);
  harness::ClickAt(75, 255);
  harness::Pump();
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{22, STN_CLICKED}}));
  notes.clear();
  EnableWindow(loud, FALSE);
  notes.clear();
  harness::Click(loud, 5, 5);
  harness::Pump();
  EXPECT_TRUE(notes.empty());
  (void)quiet;
}

}  // namespace
