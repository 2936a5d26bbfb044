// Buttons and statics drawn and driven: the looks of each kind, presses
// with the capture, Space, owner drawing, radio groups and the dialog's
// default button.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A window procedure is a plain function with no fixture to reach, so ParentProc leaves what it
// receives in these file-scope variables and the tests read them back. SetUp empties the two
// vectors before each test. Tests compare the whole of notes, so an extra, missing or misplaced
// notification fails them.
std::vector<std::pair<int, int>> notes;   // (id, code) of WM_COMMAND from controls
std::vector<DRAWITEMSTRUCT> drawn;        // WM_DRAWITEM the parent received
// Used only while staticbrush is set; without a brush the parent leaves the message to
// DefWindowProc.
COLORREF statictext = CLR_INVALID;        // what the parent answers WM_CTLCOLORSTATIC with
HBRUSH staticbrush = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_COMMAND:
    // A control puts its window handle in lp, while menu and accelerator commands carry 0 there
    // and are left out.
    if (lp) notes.emplace_back(LOWORD(wp), HIWORD(wp));
    return 0;
  case WM_DRAWITEM: {
    // Copied because lp is good only during the message. The rectangle, ids and state can be read
    // later, but the hDC in the stored copy must not be drawn on afterwards.
    DRAWITEMSTRUCT di = *(DRAWITEMSTRUCT *)lp;
    drawn.push_back(di);
    // The plain fill makes the item state visible to pixel checks: black when selected, white
    // otherwise.
    FillRect(di.hDC, &di.rcItem, (HBRUSH)GetStockObject((di.itemState & ODS_SELECTED) ? BLACK_BRUSH : WHITE_BRUSH));
    return TRUE;
  }
  case WM_CTLCOLORSTATIC:
    if (staticbrush) {
      SetTextColor((HDC)wp, statictext);
      SetBkColor((HDC)wp, RGB(0, 0, 255));
      // The brush still belongs to the test, which has to keep it alive for as long as a static
      // may paint with it.
      return (LRESULT)staticbrush;
    }
    break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Gives each test a fresh borderless popup at the screen's origin, so a child's position in the
// parent is also its screen position. A button made at 20,20 with size 80 by 24 covers screen
// pixels 20 to 99 across and 20 to 43 down. Input goes in through the harness, Pump lets the
// windows handle it, and only then are pixels and notes read.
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
    // Win32 takes a system colour index plus one in place of a brush, so that index 0 is not
    // mistaken for no brush. Bare parent area is therefore COLOR_3DFACE, which later pixel checks
    // count on.
    wc.hbrBackground = (HBRUSH)(COLOR_3DFACE + 1);
    wc.lpszClassName = "CtlParent";
    ASSERT_TRUE(RegisterClass(&wc));
    top = CreateWindow("CtlParent", "top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // Catches a brush left over when an ASSERT ends a test early. A test that deletes the brush
    // itself must also set it to null, or it would be deleted twice here.
    if (staticbrush) DeleteObject(staticbrush);
    staticbrush = nullptr;
  }
  HWND make(const char *cls, const char *text, DWORD style, int id, int x, int y, int cx, int cy) {
    // For a child window the menu parameter carries the control id, hence the cast.
    HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, top, (HMENU)(INT_PTR)id, nullptr,
                          nullptr);
    // Lets the new control paint, so callers can read its pixels and text runs at once. Whatever
    // the parent must answer during painting has to be set before make is called.
    harness::Pump();
    return h;
  }
  // The text of runs drawn in h.
  static std::string texts(HWND h) {
    std::string s;
    // The bar after each run shows where the text was split: a label wrapped onto two lines gives
    // two parts, not one.
    for (auto &r : harness::Runs(h)) s += r.text + "|";
    return s;
  }
};

TEST_F(Buttons, APushButtonIsRaisedSunkenWhileHeldAndClicksOnlyWhenLetGoOnIt) {
  HWND b = make("BUTTON", "&Push", BS_PUSHBUTTON, 7, 20, 20, 80, 24);
  // The ampersand only marks the access key and is not part of the drawn text.
  EXPECT_EQ(texts(b), "Push|");
  COLORREF light = GetSysColor(COLOR_3DLIGHT), face = GetSysColor(COLOR_3DFACE);
  EXPECT_EQ(harness::ScreenPixel(20, 20), light);          // the raised edge
  // The last pixel inside the button: 20 + 80 - 1 = 99 across and 20 + 24 - 1 = 43 down.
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
  // This point is outside the button, which hears of the move only because it holds the capture.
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
  // The click also gave the button the focus, which the Space key below depends on.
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
  // The text is still drawn when disabled, only in another colour. The ASSERT that follows keeps
  // runs[0] from being read out of an empty vector.
  auto runs = harness::Runs(b);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].fg, GetSysColor(COLOR_GRAYTEXT));
}

TEST_F(Buttons, CheckBoxesThreeStatesAndRadioGroups) {
  HWND c = make("BUTTON", "&Check", BS_AUTOCHECKBOX, 1, 10, 10, 100, 20);
  HWND t = make("BUTTON", "Three", BS_AUTO3STATE, 2, 10, 40, 100, 20);
  // WS_GROUP starts a group that runs up to the next control with WS_GROUP, so One and Two belong
  // together and Other stands in a group of its own.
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
  // Scans 14 rows of 9 pixels, 126 in all, inside the box. It stops at x = 10, short of the label,
  // which starts at 13 or later, so letters in the same ink are not counted as the tick.
  for (int y = 3; y < 17; y++)
    for (int x = 2; x < 11; x++) inked += harness::Pixel(c, x, y) == ink;
  EXPECT_GT(inked, 10);   // the tick
  harness::Click(c, 5, 10);
  harness::Pump();
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(harness::Pixel(c, 6, 10), white);

  // Each click moves one step on, and the third brings the box back to unchecked.
  for (int want : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
    harness::Click(t, 5, 10);
    harness::Pump();
    EXPECT_EQ(SendMessage(t, BM_GETCHECK, 0, 0), want);
  }

  harness::Click(r1, 5, 10);
  // Other is checked before Two is clicked, so the last click shows that it clears One and leaves
  // the second group alone.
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
  // Notes have been gathering since the start of the test: two clicks on Check, three on Three and
  // one on each of the three radio buttons make 8.
  EXPECT_EQ(clicks, 8);
  // A checked radio button has its dot.
  EXPECT_EQ(harness::Pixel(r2, 6, 10), ink);
  EXPECT_NE(harness::Pixel(r1, 6, 10), ink);
  // A radio button reports a double click.
  notes.clear();
  // Sent straight to the window procedure, so the notification has arrived when SendMessage
  // returns and no pump is needed.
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
  // Drops the first painting, so that what follows comes from the press alone.
  drawn.clear();
  harness::MouseMoveAt(20, 20);
  harness::ButtonAt(20, 20, 0, true);
  harness::Pump();
  bool selected = false, focus = false;
  // One press brings several draw requests. The loop only asks that a selection change and a focus
  // change each turn up with the matching state bit, and leaves their order and number open.
  for (auto &d : drawn) {
    selected |= d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED);
    focus |= d.itemAction == ODA_FOCUS && (d.itemState & ODS_FOCUS);
  }
  EXPECT_TRUE(selected);
  EXPECT_TRUE(focus);
  // Black is ParentProc's fill for a selected item, so the pixel proves that the parent's drawing
  // reached the button.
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
  // The etched line is two pixels wide, the shadow at x = 0 and the highlight beside it at x = 1.
  EXPECT_EQ(harness::Pixel(g, 1, 60), GetSysColor(COLOR_3DHIGHLIGHT));
  // The mouse passes through a group box.
  HWND inside = make("BUTTON", "x", BS_PUSHBUTTON, 2, 20, 40, 40, 20);
  // The point 30,50 lies in both the group box and the push button, yet only id 2 may report.
  harness::ClickAt(30, 50);
  harness::Pump();
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{2, BN_CLICKED}}));
  (void)inside;

  HWND pic = make("BUTTON", "", BS_PUSHBUTTON | BS_ICON, 3, 200, 10, 60, 60);
  HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
  // BM_SETIMAGE returns the image it replaces, which is null the first time.
  EXPECT_EQ(SendMessage(pic, BM_SETIMAGE, IMAGE_ICON, (LPARAM)icon), 0);
  harness::Pump();
  int differ = 0;
  // Looks at the middle 40 by 40 pixels of the 60 by 60 button, so the raised edge is not counted
  // as part of the icon.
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
// The 3 near the end is the number of entries in kItems and must change along with that array.
const DLGTEMPLATE kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 10, 10, 120, 60, "Def",
                             nullptr, nullptr, "MS Sans Serif", 8, 3, kItems};
// TRUE for WM_INITDIALOG lets the dialog give the focus to its first tab stop, here the edit
// field. No push button has the focus then, so OK starts as the default.
INT_PTR CALLBACK DlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST_F(Buttons, TheFocusedPushButtonIsTheDialogsDefaultForTheTime) {
  HWND dlg = CreateDialogIndirect(nullptr, &kDialog, top, DlgProc);
  ASSERT_TRUE(dlg);
  HWND ok = GetDlgItem(dlg, IDOK), cancel = GetDlgItem(dlg, IDCANCEL), edit = GetDlgItem(dlg, 10);
  // The button type is a value held in the low style bits, not a set of flags, and BS_PUSHBUTTON
  // is 0. It has to be masked out and compared as a whole.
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
  // The edit field is no push button, so the default goes back from Cancel to OK, the button the
  // template named.
  SetFocus(edit);
  harness::Pump();
  EXPECT_EQ(type(ok), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(cancel), BS_PUSHBUTTON);
  DestroyWindow(dlg);
}

TEST_F(Buttons, StaticsDrawTheirKindInTheParentsColours) {
  // want is in the form texts() returns, with a bar after each run, so it checks where lines break
  // as well as what they say.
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
    // A step of 45 for statics 40 high keeps them from overlapping.
    y += 45;
  }
  HWND right = make("STATIC", "r", SS_RIGHT, -1, 200, 10, 100, 20);
  auto runs = harness::Runs(right);
  ASSERT_EQ(runs.size(), 1u);
  // The static is 100 pixels wide, so one letter starting past 85 can only be at the right side.
  EXPECT_GT(runs[0].x, 85);

  // Set before the static is made, because make already paints it and the parent is asked for its
  // colours during that painting.
  staticbrush = CreateSolidBrush(RGB(0, 0, 255));
  statictext = RGB(255, 255, 0);
  HWND coloured = make("STATIC", "Label:", SS_LEFT, -1, 200, 40, 100, 20);
  runs = harness::Runs(coloured);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].fg, RGB(255, 255, 0));
  // Far to the right of the short label, so the blue here comes from the brush filling the static
  // and not from the background behind the letters.
  EXPECT_EQ(harness::Pixel(coloured, 95, 15), RGB(0, 0, 255));
  DeleteObject(staticbrush);
  // With no brush the parent stops answering, so the statics below get the default colours, and
  // TearDown has nothing left to delete.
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
  // The loop variable is yy because y above still holds the running position of the cases.
  for (int yy = 0; yy < 32; yy++)
    for (int x = 0; x < 32; x++) differ += harness::Pixel(icon, x, yy) != GetSysColor(COLOR_3DFACE);
  EXPECT_GT(differ, 50);

  // Clicks are reported with SS_NOTIFY only, and never from a disabled static.
  HWND quiet = make("STATIC", "q", SS_LEFT, 21, 10, 250, 50, 20);
  HWND loud = make("STATIC", "l", SS_LEFT | SS_NOTIFY, 22, 70, 250, 50, 20);
  // 15,255 falls on the quiet static and 75,255 on the loud one, so a note from id 21 would show
  // up in the comparison below.
  harness::ClickAt(15, 255);
  harness::ClickAt(75, 255);
  harness::Pump();
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{22, STN_CLICKED}}));
  notes.clear();
  EnableWindow(loud, FALSE);
  // Disabling a static with SS_NOTIFY can itself send a notification (STN_DISABLE), so the notes
  // are emptied again before the click that counts.
  notes.clear();
  harness::Click(loud, 5, 5);
  harness::Pump();
  EXPECT_TRUE(notes.empty());
  (void)quiet;
}

}  // namespace

// ------------------------------------------------------------ list boxes
namespace {

std::vector<MEASUREITEMSTRUCT> measured;
// The control's id is not kept, so codes from different controls cannot be told apart. Tests clear
// the vector just before the step they check.
std::vector<int> listnotes;   // codes from controls, in order
int measureheight = 20;

LRESULT CALLBACK ListParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_COMMAND:
    if (lp) listnotes.push_back(HIWORD(wp));
    return 0;
  case WM_MEASUREITEM: {
    MEASUREITEMSTRUCT *mi = (MEASUREITEMSTRUCT *)lp;
    // Stored before the height is filled in, so itemHeight in the copy is what the control sent
    // and not the answer given below.
    measured.push_back(*mi);
    // Each item is one pixel higher than the one before: with measureheight 10, item 0 gets 10 and
    // item 3 gets 13. The signed cast turns the id of a combo box's field into -1, which adds
    // nothing.
    mi->itemHeight = measureheight + ((int)mi->itemID > 0 ? (int)mi->itemID : 0);
    return TRUE;
  }
  case WM_DRAWITEM: {
    DRAWITEMSTRUCT di = *(DRAWITEMSTRUCT *)lp;
    drawn.push_back(di);
    FillRect(di.hDC, &di.rcItem, (HBRUSH)GetStockObject((di.itemState & ODS_SELECTED) ? BLACK_BRUSH : GRAY_BRUSH));
    return TRUE;
  }
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Like the fixture above, but its parent also answers WM_MEASUREITEM and records bare notification
// codes. SetUp puts measureheight back to 20, so a test that wants another height must set it
// before creating its control. The combo box tests derive from this class and share its window and
// recorders.
class Lists : public ::testing::Test {
 protected:
  HWND top = nullptr;
  void SetUp() override {
    harness::Reset();
    measured.clear();
    drawn.clear();
    listnotes.clear();
    measureheight = 20;
    WNDCLASS wc{};
    wc.lpfnWndProc = ListParentProc;
    wc.hbrBackground = (HBRUSH)(COLOR_3DFACE + 1);
    wc.lpszClassName = "ListParent";
    ASSERT_TRUE(RegisterClass(&wc));
    top = CreateWindow("ListParent", "top", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
  }
  // Creates the box first to learn its item height and how much its client area falls short of 100
  // pixels, then resizes it. With items 13 high and 2 pixels of border, 4 rows give 4 * 13 + 2 =
  // 54.
  HWND list(DWORD style, int rows, int n = 8, int cx = 120) {
    HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | style, 10, 10, cx, 100, top, (HMENU)4, nullptr, nullptr);
    int ih = (int)SendMessage(l, LB_GETITEMHEIGHT, 0, 0);
    RECT cr;
    GetClientRect(l, &cr);
    MoveWindow(l, 10, 10, cx, rows * ih + (100 - cr.bottom), TRUE);   // rows whole items inside the border
    static const char *names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"};
    // Eight items run from alpha to theta; past ten the names repeat.
    for (int i = 0; i < n; i++) SendMessage(l, LB_ADDSTRING, 0, (LPARAM)names[i % 10]);
    harness::Pump();
    return l;
  }
  static std::vector<int> selection(HWND l) {
    int n = (int)SendMessage(l, LB_GETSELCOUNT, 0, 0);
    // LB_GETSELCOUNT answers a negative error for a single-selection box, which must not become a
    // vector size.
    std::vector<int> out(std::max(n, 0));
    if (n > 0) SendMessage(l, LB_GETSELITEMS, n, (LPARAM)out.data());
    return out;
  }
  static void withkeys(bool shift, bool ctrl, const std::function<void()> &fn) {
    harness::SetKeyState(VK_SHIFT, shift);
    harness::SetKeyState(VK_CONTROL, ctrl);
    fn();
    // Pumped before the modifiers are let go, so input handled in this pump runs with them still
    // set.
    harness::Pump();
    harness::SetKeyState(VK_SHIFT, false);
    harness::SetKeyState(VK_CONTROL, false);
  }
};

TEST_F(Lists, ItemsAreDrawnOnTheWindowColourWithTheSelectionAndFocus) {
  HWND l = list(LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 4);
  int ih = (int)SendMessage(l, LB_GETITEMHEIGHT, 0, 0);
  EXPECT_EQ(harness::Pixel(l, 60, 2), GetSysColor(COLOR_WINDOW));
  std::string rows;
  for (auto &r : harness::Rows(l)) rows += r.text + "|";
  EXPECT_EQ(rows, "alpha|beta|gamma|delta|");   // only what fits
  SetFocus(l);
  // Two pixels into the second row, which is item 1, beta.
  harness::Click(l, 20, ih + 2);
  harness::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  auto runs = harness::Runs(l);
  bool lit = false;
  for (auto &r : runs)
    if (r.text == "beta") lit = r.fg == GetSysColor(COLOR_HIGHLIGHTTEXT) && r.bg == GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_TRUE(lit);
  // Beyond the end of the text, so this shows that the highlight fills the whole row.
  EXPECT_EQ(harness::Pixel(l, 90, ih + ih / 2), GetSysColor(COLOR_HIGHLIGHT));
  // The focus rectangle's dots on the selected item's edge.
  int dots = 0;
  // Runs along the top row of pixels of item 1. A dotted line leaves about every other pixel
  // highlighted, so some 20 of the 40 differ.
  for (int x = 0; x < 40; x++) dots += harness::Pixel(l, x, ih) != GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_GT(dots, 10);
  // Keys: End scrolls the last item into view, Home back; a letter jumps.
  harness::Key(VK_END);
  harness::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 7);
  // With 8 items and 4 rows, showing item 7 at the bottom puts item 8 - 4 = 4 at the top.
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 4);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(l, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 4);
  EXPECT_EQ(si.nPage, 4u);
  EXPECT_EQ(si.nMax, 7);
  // A key above 1000 is a character with 1000 added, sent as typed text; the others are virtual
  // keys. Typing e goes from alpha to epsilon (4), on to eta (6), then round to epsilon again.
  // Page Down from 4 stops at the last item, 7, Page Up returns to 4, and Up gives 3.
  struct Step {
    int key;
    int want;
  } steps[] = {{VK_HOME, 0}, {'e' + 1000, 4}, {'e' + 1000, 6}, {'e' + 1000, 4}, {VK_NEXT, 7}, {VK_PRIOR, 4}, {VK_UP, 3}};
  for (auto &s : steps) {
    if (s.key > 1000) harness::Char(s.key - 1000);
    else harness::Key(s.key);
    harness::Pump();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), s.want) << s.key;
  }
  EXPECT_EQ(listnotes.front(), LBN_SETFOCUS);
  // The click, End and the seven steps each move the selection once, which makes 9.
  EXPECT_EQ(std::count(listnotes.begin(), listnotes.end(), LBN_SELCHANGE), 9);
  // Its scroll bar scrolls it.
  SendMessage(l, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);
  SendMessage(l, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 4);   // the last page stays full
}

TEST_F(Lists, OwnerDrawnFixedAsksOnceAndDrawsOnlyWhatShows) {
  // A fixed-height list asks for its height once, while it is being created, so the answer has to
  // be ready beforehand.
  measureheight = 18;
  HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 10, 10, 100, 5 * 18, top, (HMENU)6,
                        nullptr, nullptr);
  for (int i = 0; i < 10; i++) SendMessage(l, LB_ADDSTRING, 0, (LPARAM)(100 + i));   // no strings: the data
  drawn.clear();
  InvalidateRect(l, nullptr, TRUE);
  harness::Pump();
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured[0].CtlType, (UINT)ODT_LISTBOX);
  EXPECT_EQ(measured[0].CtlID, 6u);
  EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 0, 0), 18);
  std::vector<UINT> ids;
  for (auto &d : drawn) ids.push_back(d.itemID);
  // The box is 5 * 18 = 90 pixels high without a border, so exactly five of the ten items show.
  EXPECT_EQ(ids, (std::vector<UINT>{0, 1, 2, 3, 4}));
  EXPECT_EQ(drawn[2].rcItem.top, 36);
  EXPECT_EQ(drawn[2].itemData, 102u);
  EXPECT_EQ(drawn[2].CtlType, (UINT)ODT_LISTBOX);
  EXPECT_EQ(drawn[2].itemAction, (UINT)ODA_DRAWENTIRE);
  // Selected and focused items say so.
  SetFocus(l);
  // The recorder is emptied between the change and the pump, so only the repaint done by the pump
  // is looked at.
  SendMessage(l, LB_SETCURSEL, 3, 0);
  drawn.clear();
  harness::Pump();
  bool state = false;
  for (auto &d : drawn)
    if (d.itemID == 3) state = (d.itemState & ODS_SELECTED) && (d.itemState & ODS_FOCUS);
  EXPECT_TRUE(state);
  EXPECT_EQ(harness::Pixel(l, 50, 3 * 18 + 5), RGB(0, 0, 0));
}

TEST_F(Lists, OwnerDrawnVariableAsksPerItem) {
  measureheight = 10;
  HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, 10, 10, 100, 60,
                        top, (HMENU)7, nullptr, nullptr);
  // From here on, only the requests made as each item is added are counted.
  measured.clear();
  for (const char *s : {"a", "b", "c", "d", "e", "f"}) SendMessage(l, LB_ADDSTRING, 0, (LPARAM)s);
  ASSERT_EQ(measured.size(), 6u);
  EXPECT_EQ(measured[2].itemID, 2u);
  EXPECT_STREQ((const char *)measured[2].itemData, "c");
  RECT r{};
  SendMessage(l, LB_GETITEMRECT, 3, (LPARAM)&r);
  EXPECT_EQ(r.top, 10 + 11 + 12);   // heights 10, 11, 12 above it
  EXPECT_EQ(r.bottom - r.top, 13);
  drawn.clear();
  // The items start at 0, 10, 21, 33 and 46, and item 4 ends at 60, where the client area ends.
  // Item 5 is therefore not asked for.
  InvalidateRect(l, nullptr, TRUE);
  harness::Pump();
  // 60 pixels show items 0 to 4 (the last in part).
  EXPECT_EQ(drawn.size(), 5u);
  EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 5, 0), 15);
  // A click on the fourth item's place selects it.
  harness::Click(l, 5, 35);
  harness::Pump();
  // The click was at y = 35, and item 3 covers 33 to 45.
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(Lists, ExtendedSelectionWithShiftAndCtrl) {
  HWND l = list(LBS_EXTENDEDSEL | LBS_NOTIFY, 8);
  int ih = (int)SendMessage(l, LB_GETITEMHEIGHT, 0, 0);
  // A point two pixels into row i. All eight rows fit, so the list never scrolls and rows match
  // item indexes.
  auto at = [&](int i) { return ih * i + 2; };
  harness::Click(l, 5, at(1));
  harness::Pump();
  EXPECT_EQ(selection(l), (std::vector<int>{1}));
  withkeys(true, false, [&] { harness::Click(l, 5, at(3), 0); });
  EXPECT_EQ(selection(l), (std::vector<int>{1, 2, 3}));
  // The mouse message's key bits say Shift and Ctrl.
  SendMessage(l, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(5, at(5)));
  SendMessage(l, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(5, at(5)));
  EXPECT_EQ(selection(l), (std::vector<int>{1, 2, 3, 5}));
  // Shift without Ctrl replaces the selection with the range from the anchor. The Ctrl click moved
  // the anchor to 5, so 1, 2 and 3 drop out.
  SendMessage(l, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, at(6)));
  SendMessage(l, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(5, at(6)));
  EXPECT_EQ(selection(l), (std::vector<int>{5, 6}));   // from the new anchor
  // Keys: a plain arrow selects one, Shift+arrows extend, Ctrl moves the caret alone and Ctrl+Space toggles.
  harness::Key(VK_UP);
  harness::Pump();
  EXPECT_EQ(selection(l), (std::vector<int>{5}));
  withkeys(true, false, [] {
    harness::Key(VK_UP);
    harness::Key(VK_UP);
  });
  // The plain Up set both anchor and caret on 5; two Shift+Ups take the caret to 3, and the range
  // between them is selected.
  EXPECT_EQ(selection(l), (std::vector<int>{3, 4, 5}));
  withkeys(false, true, [] {
    harness::Key(VK_HOME);
    harness::Key(VK_SPACE);
  });
  EXPECT_EQ(selection(l), (std::vector<int>{0, 3, 4, 5}));
  EXPECT_EQ(SendMessage(l, LB_GETCARETINDEX, 0, 0), 0);
  EXPECT_GE(std::count(listnotes.begin(), listnotes.end(), LBN_SELCHANGE), 7);
  // Dragging selects the items passed.
  harness::Pump();
  // A plain press drops the earlier selection and sets the anchor at 2; the move with the button
  // held extends the range to 4, and the release must give up the capture.
  SendMessage(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, at(2)));
  SendMessage(l, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, at(4)));
  SendMessage(l, WM_LBUTTONUP, 0, MAKELPARAM(5, at(4)));
  EXPECT_EQ(selection(l), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Lists, MultipleSelectionTogglesAndArrowsMoveOnlyTheCaret) {
  HWND l = list(LBS_MULTIPLESEL | LBS_NOTIFY, 8);
  int ih = (int)SendMessage(l, LB_GETITEMHEIGHT, 0, 0);
  harness::Click(l, 5, ih * 2 + 2);
  harness::Click(l, 5, ih * 4 + 2);
  harness::Pump();
  EXPECT_EQ(selection(l), (std::vector<int>{2, 4}));
  harness::Click(l, 5, ih * 2 + 2);
  harness::Pump();
  EXPECT_EQ(selection(l), (std::vector<int>{4}));
  harness::Key(VK_DOWN);
  harness::Key(VK_DOWN);
  harness::Pump();
  EXPECT_EQ(selection(l), (std::vector<int>{4}));
  // The last click left the caret on 2 even though it deselected that item, so two Downs bring it
  // to 4. Space then toggles 4 off and leaves nothing selected.
  EXPECT_EQ(SendMessage(l, LB_GETCARETINDEX, 0, 0), 4);
  harness::Key(VK_SPACE);
  harness::Pump();
  EXPECT_EQ(selection(l), (std::vector<int>{}));
  // Three clicks and the Space; the two arrow keys moved only the caret and report nothing.
  EXPECT_EQ(std::count(listnotes.begin(), listnotes.end(), LBN_SELCHANGE), 4);
  // Both selected items are drawn highlighted.
  SendMessage(l, LB_SETSEL, TRUE, 1);
  SendMessage(l, LB_SETSEL, TRUE, 6);
  harness::Pump();
  EXPECT_EQ(harness::Pixel(l, 100, ih + 3), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(harness::Pixel(l, 100, 6 * ih + 3), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(harness::Pixel(l, 100, 2 * ih + 3), GetSysColor(COLOR_WINDOW));
}

}  // namespace

// ----------------------------------------------------------- combo boxes
namespace {

// Builds on the list fixture, so the combo boxes talk to the same parent and recorders. combo()
// fills a box with four items and empties listnotes, droplist() finds the list now open, and the
// tests drive the box with mouse, keys or messages before comparing the exact order of the codes.
// Since controls are not told apart there, a code from any other child shows up as well.
class Combos : public Lists {
 protected:
  // For the dropping styles cy is the height with the list open, not that of the closed box; for
  // CBS_SIMPLE it is the height of the window itself.
  HWND combo(DWORD style, int x = 10, int y = 10, int cy = 120) {
    HWND c = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | style, x, y, 100, cy, top, (HMENU)5, nullptr, nullptr);
    for (const char *t : {"one", "two", "three", "four"}) SendMessage(c, CB_ADDSTRING, 0, (LPARAM)t);
    harness::Pump();
    listnotes.clear();
    return c;
  }
  static HWND droplist() {
    // A closed combo box keeps its list window hidden, so visibility is what marks the open one.
    // Close any other open list first, or that one may be returned.
    for (HWND w : harness::FindWindows("ComboLBox"))
      if (IsWindowVisible(w)) return w;
    return nullptr;
  }
  static RECT screenrect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
};

TEST_F(Combos, TheWindowIsItsFieldHighAndTheListDropsBelowIt) {
  HWND c = combo(CBS_DROPDOWNLIST);
  RECT r = screenrect(c);
  int field = (int)SendMessage(c, CB_GETITEMHEIGHT, (WPARAM)-1, 0);
  // The field's item height plus 6 pixels of edge; a field of 30 gives the 36 checked in a later
  // test.
  EXPECT_EQ(r.bottom - r.top, field + 6);
  EXPECT_LT(r.bottom - r.top, 30);
  RECT dropped{};
  SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
  EXPECT_EQ(dropped.bottom - dropped.top, 120);
  // Below the field the parent shows: the combo box covers nothing there.
  EXPECT_EQ(harness::ScreenPixel(50, r.bottom + 20), GetSysColor(COLOR_3DFACE));
  SendMessage(c, CB_SETCURSEL, 1, 0);
  harness::Pump();
  std::string shown;
  for (auto &run : harness::Runs(c)) shown += run.text;
  EXPECT_EQ(shown, "two");
  // Choosing an item by message tells the parent nothing; only the user's choices are reported.
  EXPECT_TRUE(listnotes.empty());
  // The button at the right end.
  EXPECT_EQ(harness::ScreenPixel(r.right - 6, r.top + 4), GetSysColor(COLOR_3DFACE));

  // A click drops the list: a topmost "ComboLBox" popup under the field.
  harness::ClickAt(30, r.top + 5);
  harness::Pump();
  EXPECT_EQ(listnotes, (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  HWND lb = droplist();
  ASSERT_TRUE(lb);
  EXPECT_TRUE(GetWindowLongPtr(lb, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT lr = screenrect(lb);
  EXPECT_EQ(lr.top, r.bottom);
  EXPECT_EQ(lr.left, r.left);
  std::string items;
  for (auto &run : harness::Runs(lb)) items += run.text + "|";
  EXPECT_EQ(items, "one|two|three|four|");
  int ih = (int)SendMessage(c, CB_GETITEMHEIGHT, 0, 0);
  EXPECT_EQ(lr.bottom - lr.top, 4 * ih + 2);   // no higher than its items
  EXPECT_EQ(GetFocus(), c);                     // the list never takes the focus
  // A click on "four" chooses it.
  listnotes.clear();
  // One pixel for the list's border, three whole rows, then half a row to hit the middle of the
  // fourth item.
  harness::ClickAt(30, lr.top + 1 + 3 * ih + ih / 2);
  harness::Pump();
  EXPECT_EQ(listnotes, (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(harness::Text(c), "four");
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(droplist(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);

  // Open again and click outside: nothing is chosen and the click goes nowhere else.
  HWND b = CreateWindow("BUTTON", "b", WS_CHILD | WS_VISIBLE, 300, 300, 50, 20, top, (HMENU)9, nullptr, nullptr);
  harness::ClickAt(30, r.top + 5);
  harness::Pump();
  listnotes.clear();
  // This point is on the button b. Had the click reached it, its notification would stand in
  // listnotes beside the two codes expected below.
  harness::ClickAt(310, 310);
  harness::Pump();
  EXPECT_EQ(listnotes, (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(harness::Text(c), "four");
  (void)b;
}

TEST_F(Combos, KeysOpenMoveChooseAndCancel) {
  HWND c = combo(CBS_DROPDOWNLIST);
  SetFocus(c);
  SendMessage(c, CB_SETCURSEL, 0, 0);
  listnotes.clear();
  harness::Key(VK_DOWN);   // closed: the next item at once
  harness::Pump();
  EXPECT_EQ(harness::Text(c), "two");
  EXPECT_EQ(listnotes, (std::vector<int>{CBN_SELCHANGE}));
  listnotes.clear();
  harness::Key(VK_F4);
  harness::Key(VK_DOWN);
  harness::Key(VK_ESCAPE);
  harness::Pump();
  // Down changes the selection at once even with the list open. Escape closes the list and reports
  // a cancel, yet the text stays at the item moved to, as the next check shows.
  EXPECT_EQ(listnotes, (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(harness::Text(c), "three");
  listnotes.clear();
  harness::SetKeyState(VK_MENU, true);
  harness::Key(VK_DOWN);   // Alt+Down
  harness::SetKeyState(VK_MENU, false);
  harness::Pump();
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  harness::Key(VK_UP);
  harness::Key(VK_RETURN);
  harness::Pump();
  // With the keyboard the selection change comes before the list closes; a mouse click on an item
  // reports it after CBN_CLOSEUP.
  EXPECT_EQ(listnotes, (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(harness::Text(c), "two");
  // A letter jumps to the next item that starts with it.
  harness::Char('t');
  harness::Pump();
  // The search starts after the current item, two, so it finds three.
  EXPECT_EQ(harness::Text(c), "three");
}

TEST_F(Combos, FieldHeightListAboveAtTheScreenEndAndEditFields) {
  HWND c = combo(CBS_DROPDOWN);
  // An index of -1 means the field rather than a list item. A height of 0 is refused further down.
  EXPECT_EQ(SendMessage(c, CB_SETITEMHEIGHT, (WPARAM)-1, 30), 0);
  EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, (WPARAM)-1, 0), 30);
  RECT r = screenrect(c);
  EXPECT_EQ(r.bottom - r.top, 36);
  EXPECT_EQ(SendMessage(c, CB_SETITEMHEIGHT, (WPARAM)-1, 0), CB_ERR);
  // A program's size keeps the field's height and becomes the open height.
  MoveWindow(c, 10, 10, 150, 200, TRUE);
  r = screenrect(c);
  EXPECT_EQ(r.bottom - r.top, 36);
  EXPECT_EQ(r.right - r.left, 150);
  // Typing edits the field.
  SetFocus(c);
  listnotes.clear();
  harness::Type("xy");
  harness::Pump();
  EXPECT_EQ(harness::Text(c), "xy");
  // Each of the two letters reports an update and then a change.
  EXPECT_EQ(listnotes, (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
  // The edit field drops its list from the button only.
  harness::ClickAt(r.left + 10, r.top + 10);
  harness::Pump();
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  harness::ClickAt(r.right - 8, r.top + 10);
  harness::Pump();
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  // Closes this list, so that droplist() below can only find the one belonging to low.
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);

  // Near the bottom of the screen the list opens above the field.
  HWND low = CreateWindow("COMBOBOX", "", WS_POPUP | WS_VISIBLE | CBS_DROPDOWNLIST, 10, GetSystemMetrics(SM_CYSCREEN) - 30,
                          100, 150, nullptr, nullptr, nullptr, nullptr);
  for (const char *t : {"a", "b", "c"}) SendMessage(low, CB_ADDSTRING, 0, (LPARAM)t);
  SendMessage(low, CB_SHOWDROPDOWN, TRUE, 0);
  HWND lb = droplist();
  ASSERT_TRUE(lb);
  // The field starts 30 pixels above the screen's end, too close for the list below it, so the
  // list's lower edge meets the field's upper edge.
  EXPECT_EQ(screenrect(lb).bottom, screenrect(low).top);
  DestroyWindow(low);
  // The one list left belongs to c, which is still there though closed.
  EXPECT_TRUE(harness::FindWindows("ComboLBox").size() == 1u);   // its list went with it
}

TEST_F(Combos, OwnerDrawnCombosMeasureAndDrawFieldAndItems) {
  measureheight = 16;
  HWND c = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 10, 10, 100, 120,
                        top, (HMENU)8, nullptr, nullptr);
  // With owner drawing and no CBS_HASSTRINGS, the value passed is the item's data and not a
  // pointer to text.
  for (LPARAM d : {11, 22, 33}) SendMessage(c, CB_ADDSTRING, 0, d);
  SendMessage(c, CB_SETCURSEL, 1, 0);
  drawn.clear();
  harness::Pump();
  // The field (-1) and the list's items (once, fixed) are measured.
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[0].itemID, (UINT)-1);
  EXPECT_EQ(measured[1].CtlType, (UINT)ODT_COMBOBOX);
  // The parent's answer for id -1 is measureheight with nothing added, so 16.
  EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, (WPARAM)-1, 0), 16);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().CtlType, (UINT)ODT_COMBOBOX);
  EXPECT_TRUE(drawn.back().itemState & ODS_COMBOBOXEDIT);
  EXPECT_EQ(drawn.back().itemID, 1u);
  // The field draws the selected item, index 1, and passes that item's data.
  EXPECT_EQ(drawn.back().itemData, 22u);
  drawn.clear();
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  harness::Pump();
  int items = 0;
  // The field may be redrawn as the list opens, so its requests are skipped by their state bit.
  // The list's items must name the combo box and its id, not the list window, because the parent
  // knows only the combo box.
  for (auto &d : drawn)
    if (!(d.itemState & ODS_COMBOBOXEDIT)) {
      items++;
      EXPECT_EQ(d.hwndItem, c);
      EXPECT_EQ(d.CtlID, 8u);
    }
  EXPECT_EQ(items, 3);
}

TEST_F(Combos, ASimpleComboShowsItsListAndConfirmsEachChoice) {
  HWND c = combo(CBS_SIMPLE, 10, 10, 150);
  RECT r = screenrect(c);
  EXPECT_EQ(r.bottom - r.top, 150);
  HWND lb = nullptr;
  // In a simple combo box the list is a child of the box and always in view, so it is found by its
  // parent.
  for (HWND w : harness::FindWindows("ComboLBox"))
    if (GetParent(w) == c) lb = w;
  ASSERT_TRUE(lb);
  EXPECT_TRUE(IsWindowVisible(lb));
  int ih = (int)SendMessage(c, CB_GETITEMHEIGHT, 0, 0);
  harness::Click(lb, 5, ih + 2);
  harness::Pump();
  EXPECT_EQ(harness::Text(c), "two");
  // The list never opens or closes, so no drop-down or close-up code appears between the two.
  EXPECT_EQ(listnotes, (std::vector<int>{CBN_SELENDOK, CBN_SELCHANGE}));
  listnotes.clear();
  harness::Click(lb, 5, ih + 2, 0, true);
  harness::Pump();
  // A double click brings other codes along, so only the presence of CBN_DBLCLK is checked.
  EXPECT_NE(std::find(listnotes.begin(), listnotes.end(), CBN_DBLCLK), listnotes.end());
}

}  // namespace
