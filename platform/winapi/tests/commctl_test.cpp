// The common controls and image lists, driven as a program and a user would.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Bitmap pixels are 0xRRGGBB, while RGB() and GetPixel keep red in the low byte. The red here is
// 0xFF0000 and reads back as RGB(255, 0, 0), which is 0x0000FF.
const DWORD red = 0xFF0000, green = 0x00FF00, magenta = 0xFF00FF;

// These records are file-wide because a window procedure has no access to the fixture. They
// outlive a test, so Commctl::SetUp empties them.
std::vector<NMHDR> notes;      // WM_NOTIFY headers the frame received, in order
std::vector<WPARAM> commands;  // WM_COMMAND wParams
// How the frame answers TTN_NEEDTEXT: a text by tool id (through lpszText),
// or, for id 999, szText filled to its last byte with no end.
std::map<UINT_PTR, std::string> tiptexts;
std::vector<NMLISTVIEW> changes;   // LVN_ITEMCHANGED and LVN_DELETEITEM records
LRESULT refuse = 0;            // the answer to LVN_ITEMCHANGING and TCN_SELCHANGING

// Plays the parent program. It records what the controls report, supplies tooltip texts and may
// veto a change through `refuse`. Notifications without an answer of their own go on to
// DefWindowProc, as does WM_COMMAND after it is recorded.
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    NMHDR *n = (NMHDR *)lp;
    // Copied by value, since the sender's structure need not outlive the call.
    notes.push_back(*n);
    if (n->code == TTN_NEEDTEXT) {
      NMTTDISPINFO *d = (NMTTDISPINFO *)lp;
      // Leaves no NUL anywhere in szText, so a reader has to stop at the size of the array.
      if (n->idFrom == 999) memset(d->szText, 'x', sizeof d->szText);
      else if (tiptexts.count(n->idFrom)) d->lpszText = (LPSTR)tiptexts[n->idFrom].c_str();
      return 0;
    }
    // Both codes come with a whole NMLISTVIEW behind the header. Other codes carry other
    // structures, so the cast must stay behind this test.
    if (n->code == LVN_ITEMCHANGED || n->code == LVN_DELETEITEM) changes.push_back(*(NMLISTVIEW *)lp);
    // A nonzero answer forbids the change and 0 allows it.
    if (n->code == LVN_ITEMCHANGING || n->code == TCN_SELCHANGING) return refuse;
  }
  if (msg == WM_COMMAND) commands.push_back(wp);
  return DefWindowProc(h, msg, wp, lp);
}

[[maybe_unused]] std::vector<UINT> codes() {
  std::vector<UINT> out;
  for (const NMHDR &n : notes) out.push_back(n.code);
  return out;
}

// Looks for the text inside single drawn runs, so a text split over two runs would not be found.
bool shows(HWND h, const std::string &text) {
  for (const auto &r : harness::Runs(h))
    if (r.text.find(text) != std::string::npos) return true;
  return false;
}

// Gives a test a visible frame that acts as parent to its controls and receives their
// notifications. Derived fixtures call this SetUp first, because their controls need the frame and
// the registered control classes.
class Commctl : public ::testing::Test {
 protected:
  HWND frame = nullptr;
  void SetUp() override {
    harness::Reset();
    notes.clear();
    commands.clear();
    tiptexts.clear();
    changes.clear();
    refuse = 0;
    InitCommonControls();
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Frame";
    // A class name can be registered once at a time, so this relies on Reset having dropped the
    // "Frame" of the test before.
    ASSERT_TRUE(RegisterClass(&wc));
    // A popup without caption or border has a client area as large as the window, 400 x 300, which
    // the size checks build on.
    frame = CreateWindow("Frame", "f", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    harness::Pump();
  }
  // A bitmap of n cx x cy pictures side by side: picture i is colour[i] with
  // its top left pixel in `corner`.
  static HBITMAP strip(int cx, int cy, const std::vector<DWORD> &colours, DWORD corner) {
    int n = (int)colours.size();
    std::vector<DWORD> px((size_t)cx * n * cy);
    // x / cx chooses the picture and x % cx the column inside it. With cx 16, x = 20 lies in
    // picture 1, and x = 16 on row 0 is that picture's corner. Passing the picture's own colour as
    // the corner gives a plain square.
    for (int y = 0; y < cy; y++)
      for (int x = 0; x < cx * n; x++) px[(size_t)y * cx * n + x] = (x % cx == 0 && y == 0) ? corner : colours[x / cx];
    return CreateBitmap(cx * n, cy, 1, 32, px.data());
  }
  static std::vector<int> ilcount(const std::vector<HIMAGELIST> &ils) {
    std::vector<int> out;
    for (HIMAGELIST il : ils) out.push_back(ImageList_GetImageCount(il));
    return out;
  }
};

// ----------------------------------------------------------- image lists
TEST_F(Commctl, ImageListAddsWhateverTheGrowthAndCountsOnlyWhatLoaded) {
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 0, 12);
  HBITMAP b = strip(16, 16, {red}, red);
  // The list starts with no room and grows by 12, so the thirteenth image needs a second growth.
  // The red strip has no magenta pixel, so the mask colour hides nothing.
  for (int i = 0; i < 13; i++) EXPECT_EQ(ImageList_AddMasked(il, b, RGB(255, 0, 255)), i);
  EXPECT_EQ(ImageList_GetImageCount(il), 13);
  // A strip of three gives three images and answers the first.
  EXPECT_EQ(ImageList_Add(il, strip(16, 16, {red, green, red}, red), nullptr), 13);
  // 13 images and the 3 cut from the 48-pixel strip.
  EXPECT_EQ(ImageList_GetImageCount(il), 16);

  // Twelve bitmap resources of which one is missing: eleven images.
  HINSTANCE inst = GetModuleHandle(nullptr);
  std::vector<DWORD> px(16 * 16, green);
  HIMAGELIST tree = ImageList_Create(16, 16, ILC_COLOR | ILC_MASK, 12, 0);
  for (int i = 0; i < 12; i++) {
    std::string name = "BMP" + std::to_string(i);
    // BMP7 is left unregistered, so loading it fails and its add must answer -1.
    if (i != 7) {
      ASSERT_TRUE(RegisterBitmapResource(inst, name.c_str(), 16, 16, px.data()));
    }
    HBITMAP bm = LoadBitmap(inst, name.c_str());
    // A failed add uses up no index: BMP6 becomes image 6, BMP7 gives -1 and BMP8 becomes image 7.
    EXPECT_EQ(ImageList_AddMasked(tree, bm, RGB(255, 0, 255)), i == 7 ? -1 : (i > 7 ? i - 1 : i));
  }
  EXPECT_EQ(ImageList_GetImageCount(tree), 11);

  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(tree, &cx, &cy));
  // Checks both sizes in one number: 16 * 100 + 16.
  EXPECT_EQ(cx * 100 + cy, 1616);
  EXPECT_TRUE(ImageList_Remove(tree, 0));
  // Ten images remain after the first removal, with indexes 0 to 9, so 11 is out of range.
  EXPECT_FALSE(ImageList_Remove(tree, 11));
  // Index -1 removes every image.
  EXPECT_TRUE(ImageList_Remove(tree, -1));
  EXPECT_EQ(ImageList_GetImageCount(tree), 0);
  EXPECT_TRUE(ImageList_Destroy(tree));
  // The handle is stale after the first destroy, and a second one must fail instead of reaching
  // freed data.
  EXPECT_FALSE(ImageList_Destroy(tree));
}

TEST_F(Commctl, ImageListDrawsMaskedOpaqueBlendedAndMask) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The drawings below start 10 pixels apart and are 8 wide, so each has its own pixels and white
  // space between.
  SelectObject(dc, CreateBitmap(64, 16, 1, 32, nullptr));
  RECT all{0, 0, 64, 16};
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  // One picture: red with a magenta top left pixel (the mask colour).
  HBITMAP b = strip(8, 8, {red}, magenta);
  HIMAGELIST masked = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 1);
  HIMAGELIST opaque = ImageList_Create(8, 8, ILC_COLOR24, 1, 1);
  // The same bitmap goes into both lists. Only the masked one turns magenta into transparency; the
  // other keeps it as a colour.
  ASSERT_EQ(ImageList_AddMasked(masked, b, RGB(255, 0, 255)), 0);
  ASSERT_EQ(ImageList_Add(opaque, b, nullptr), 0);

  EXPECT_TRUE(ImageList_Draw(masked, 0, dc, 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));   // the destination stays where the mask was
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 7, 7), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 8, 0), RGB(255, 255, 255));

  EXPECT_TRUE(ImageList_Draw(opaque, 0, dc, 10, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 10, 0), RGB(255, 0, 255));    // without a mask images are opaque

  // The answer is the previous background, and CLR_NONE is what a new list has.
  EXPECT_EQ(ImageList_SetBkColor(masked, RGB(0, 0, 255)), CLR_NONE);
  EXPECT_EQ(ImageList_GetBkColor(masked), RGB(0, 0, 255));
  // ILD_NORMAL uses the background colour set above, so the masked corner is now painted blue
  // instead of left alone.
  EXPECT_TRUE(ImageList_Draw(masked, 0, dc, 20, 0, ILD_NORMAL));
  EXPECT_EQ(GetPixel(dc, 20, 0), RGB(0, 0, 255));      // a background colour fills the mask

  EXPECT_TRUE(ImageList_Draw(masked, 0, dc, 30, 0, ILD_MASK));
  // ILD_MASK draws the mask itself: white where the picture is transparent, black where it is
  // solid.
  EXPECT_EQ(GetPixel(dc, 30, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 31, 0), RGB(0, 0, 0));

  EXPECT_TRUE(ImageList_DrawEx(masked, 0, dc, 40, 0, 0, 0, CLR_NONE, RGB(0, 0, 255), ILD_SELECTED));
  // Checks that the red changed and some blue came in, without fixing the exact proportion of the
  // blend.
  COLORREF sel = GetPixel(dc, 41, 1);
  EXPECT_NE(sel, RGB(255, 0, 0));
  EXPECT_GT(GetBValue(sel), 0);

  // With one image the valid index is 0. Both refused draws must also leave the destination white.
  EXPECT_FALSE(ImageList_Draw(masked, 1, dc, 50, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(masked, -1, dc, 50, 0, ILD_NORMAL));
  EXPECT_EQ(GetPixel(dc, 50, 0), RGB(255, 255, 255));
  DeleteDC(dc);
}

TEST_F(Commctl, ImageListIconsRoundTripAndLoadImageSlices) {
  HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 0, 4);
  ASSERT_EQ(ImageList_AddMasked(il, strip(8, 8, {green}, magenta), RGB(255, 0, 255)), 0);
  HICON icon = ImageList_GetIcon(il, 0, ILD_NORMAL);
  ASSERT_NE(icon, nullptr);
  // Adding an icon appends it as image 1, while replacing index 0 keeps the count. The calls with
  // index 5 and with a null icon fail, which is why the count ends at 2.
  EXPECT_EQ(ImageList_AddIcon(il, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(il, 0, icon), 0);
  EXPECT_EQ(ImageList_ReplaceIcon(il, 5, icon), -1);
  EXPECT_EQ(ImageList_AddIcon(il, nullptr), -1);
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  EXPECT_EQ(ImageList_GetIcon(il, 2, 0), nullptr);

  // The copy through the icon keeps the transparent corner.
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, CreateBitmap(8, 8, 1, 32, nullptr));
  RECT all{0, 0, 8, 8};
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  // Image 1 is the one that went from list to icon and back.
  EXPECT_TRUE(ImageList_Draw(il, 1, dc, 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  DeleteDC(dc);

  HINSTANCE inst = GetModuleHandle(nullptr);
  std::vector<DWORD> px(48 * 16, green);
  ASSERT_TRUE(RegisterBitmapResource(inst, "STRIP", 48, 16, px.data()));
  HIMAGELIST loaded = ImageList_LoadBitmap(inst, "STRIP", 16, 4, RGB(255, 0, 255));
  // A 48-pixel strip cut every 16 pixels gives three images.
  EXPECT_EQ(ImageList_GetImageCount(loaded), 3);
  EXPECT_EQ(ImageList_LoadBitmap(inst, "NOSUCH", 16, 4, CLR_NONE), nullptr);
}

// ------------------------------------------------------------ status bar
TEST_F(Commctl, StatusBarPartsTextsAndPlace) {
  // No position or size is passed: the bar works out its own place along the bottom of the frame.
  HWND sb = CreateStatusWindow(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", frame, 7);
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(harness::ClassName(sb), "msctls_statusbar32");
  RECT wr, fc;
  GetClientRect(frame, &fc);
  GetWindowRect(sb, &wr);
  // GetWindowRect answers in screen coordinates, so the corner is converted before it is compared
  // with the frame's client area.
  POINT tl{wr.left, wr.top};
  ScreenToClient(frame, &tl);
  EXPECT_EQ(wr.right - wr.left, fc.right);
  EXPECT_EQ(wr.bottom - wr.top, 20);   // the default font's height plus 7
  EXPECT_EQ(tl.y, fc.bottom - 20);
  EXPECT_EQ(harness::StatusParts(sb), std::vector<std::string>{"Ready"});

  // These are right edges, not widths: the parts cover 0 to 100, 100 to 200, and 200 to the end of
  // the bar, which -1 stands for.
  int edges[] = {100, 200, -1};
  EXPECT_TRUE(SendMessage(sb, SB_SETPARTS, 3, (LPARAM)edges));
  EXPECT_TRUE(SendMessage(sb, SB_SETTEXT, 1, (LPARAM) "Running"));
  // Splitting the bar keeps the text of part 0, and a new part starts empty.
  EXPECT_EQ(harness::StatusParts(sb), (std::vector<std::string>{"Ready", "Running", ""}));
  EXPECT_TRUE(SendMessage(sb, SB_SETTEXT, 0, (LPARAM) ""));
  EXPECT_EQ(harness::StatusParts(sb), (std::vector<std::string>{"", "Running", ""}));
  // The low word is the length, 7 for "Running", and the high word the drawing style.
  EXPECT_EQ(SendMessage(sb, SB_GETTEXTLENGTH, 1, 0), MAKELONG(7, 0));
  // The part index and the drawing style share wParam, so part 2 is combined with the style by OR.
  EXPECT_TRUE(SendMessage(sb, SB_SETTEXT, 2 | SBT_POPOUT, (LPARAM) "x"));
  EXPECT_EQ(HIWORD(SendMessage(sb, SB_GETTEXTLENGTH, 2, 0)), SBT_POPOUT);

  // Bad input changes nothing.
  EXPECT_FALSE(SendMessage(sb, SB_SETTEXT, 3, (LPARAM) "no"));
  // A bar takes at most 256 parts, so 257 is the first count to be refused.
  std::vector<int> many(257, 10);
  EXPECT_FALSE(SendMessage(sb, SB_SETPARTS, 257, (LPARAM)many.data()));
  int got[4] = {0, 0, 0, 0};
  // Answers the number of parts and fills the edges. The three edges set earlier prove that the
  // refused calls left them alone.
  EXPECT_EQ(SendMessage(sb, SB_GETPARTS, 4, (LPARAM)got), 3);
  EXPECT_EQ(got[1], 200);
  EXPECT_EQ(got[2], -1);

  RECT r1;
  EXPECT_TRUE(SendMessage(sb, SB_GETRECT, 1, (LPARAM)&r1));
  EXPECT_EQ(r1.right, 200);
  EXPECT_FALSE(SendMessage(sb, SB_GETRECT, 3, (LPARAM)&r1));

  // The text shows in its part; the frame's new size moves the bar.
  harness::Pump();
  bool seen = false;
  for (const auto &row : harness::Rows(sb))
    if (row.text.find("Running") != std::string::npos) seen = true;
  EXPECT_TRUE(seen);
  SetWindowPos(frame, nullptr, 0, 0, 300, 200, SWP_NOZORDER);
  // FrameProc does not pass its own resizing on, so the bar must be told. The zero parameters are
  // enough because it measures its parent.
  SendMessage(sb, WM_SIZE, 0, 0);
  GetClientRect(frame, &fc);
  GetWindowRect(sb, &wr);
  EXPECT_EQ(wr.right - wr.left, fc.right);

  SendMessage(sb, SB_SETMINHEIGHT, 30, 0);
  // The new minimum height takes effect when the bar next lays itself out, which this WM_SIZE
  // brings about.
  SendMessage(sb, WM_SIZE, 0, 0);
  GetWindowRect(sb, &wr);
  EXPECT_EQ(wr.bottom - wr.top, 30);
}

// --------------------------------------------------------------- toolbar
class Toolbar : public Commctl {
 protected:
  // The bar under test, filled by SetUp with seven buttons. Most tests name a button by its
  // command id; the messages that take an index count the separators too.
  HWND tb = nullptr;
  const DWORD navy = 0x000080;   // image 15: dark, so the greyed look keeps it as shadow
  void SetUp() override {
    Commctl::SetUp();
    tb = CreateWindowEx(0, TOOLBARCLASSNAME, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, 0, 0, 0, 0, frame,
                        (HMENU)1000, nullptr, nullptr);
    ASSERT_NE(tb, nullptr);
    // Tells the bar how large the caller's TBBUTTON is, and must come before any button is added.
    SendMessage(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBADDBITMAP std{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
    // The answer is the index of the first picture added. The 15 standard ones take 0 to 14, so
    // the bitmap below becomes image 15.
    ASSERT_EQ(SendMessage(tb, TB_ADDBITMAP, 15, (LPARAM)&std), 0);
    // With a null instance the second field is a bitmap handle and not a resource id.
    TBADDBITMAP own{nullptr, (UINT_PTR)strip(16, 15, {navy}, navy)};
    ASSERT_EQ(SendMessage(tb, TB_ADDBITMAP, 1, (LPARAM)&own), 15);
    // Laid out from the left, the separators are 8 wide and the buttons 24: 101 starts at 8, 102
    // at 32, 103 at 64, 104 at 88 and 105 at 112. Buttons 103 and 104 stand side by side and so
    // form one check group. The -7 tests that item data passes through unchanged.
    TBBUTTON b[] = {
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {STD_FILEOPEN, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {15, 102, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, (DWORD_PTR)-7, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {15, 103, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
        {15, 104, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
        {15, 105, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
    };
    ASSERT_TRUE(SendMessage(tb, TB_ADDBUTTONS, 7, (LPARAM)b));
    harness::Pump();
  }
  // TB_GETRECT takes a command id, unlike TB_GETITEMRECT, which takes an index.
  RECT rect(int id) {
    RECT r{};
    SendMessage(tb, TB_GETRECT, id, (LPARAM)&r);
    return r;
  }
  POINT centre(int id) {
    RECT r = rect(id);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The position is asked for at each click, because hiding and wrapping move the buttons.
  void click(int id) {
    POINT p = centre(id);
    harness::Click(tb, p.x, p.y);
    harness::Pump();
  }
  BYTE state(int id) {
    for (const auto &b : harness::ToolbarButtons(tb))
      if (b.id == id) return b.state;
    // No button had this id. The value differs from the states the tests compare with, so a lost
    // button fails the check.
    return 0xFF;
  }
};

TEST_F(Toolbar, LiesAlongTheTopAndListsItsButtons) {
  RECT wr, fc;
  GetWindowRect(tb, &wr);
  GetClientRect(frame, &fc);
  POINT tl{wr.left, wr.top};
  ScreenToClient(frame, &tl);
  EXPECT_EQ(tl.y, 0);
  EXPECT_EQ(wr.right - wr.left, fc.right);
  // One row of 22-pixel buttons and 6 pixels around it.
  EXPECT_EQ(wr.bottom - wr.top, 28);

  auto bs = harness::ToolbarButtons(tb);
  ASSERT_EQ(bs.size(), 7u);
  EXPECT_EQ(bs[0].style, TBSTYLE_SEP);
  EXPECT_EQ(bs[1].id, 101);
  EXPECT_EQ(bs[1].image, STD_FILEOPEN);
  EXPECT_EQ(bs[4].style, TBSTYLE_CHECKGROUP);
  TBBUTTON got{};
  ASSERT_TRUE(SendMessage(tb, TB_GETBUTTON, 2, (LPARAM)&got));
  EXPECT_EQ(got.dwData, (DWORD_PTR)-7);   // handed back untouched

  // 24 x 22 buttons after an 8-pixel separator.
  RECT r = rect(101);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.right - r.left, 24);
  EXPECT_EQ(r.bottom - r.top, 22);
  EXPECT_EQ(rect(102).left, 32);

  // The standard pictures draw: the open-file picture is not all button face.
  bool drawn = false;
  // The margins of 4 and 3 leave the middle 16 x 16 of the 24 x 22 button, so its raised edges
  // cannot pass for a picture.
  for (int y = r.top + 3; y < r.bottom - 3; y++)
    for (int x = r.left + 4; x < r.right - 4; x++)
      if (harness::Pixel(tb, x, y) != GetSysColor(COLOR_BTNFACE)) drawn = true;
  EXPECT_TRUE(drawn);

  // A new bar's first TB_ADDBITMAP of the standard pictures answers 0; the large ones too.
  HWND other = CreateWindowEx(0, TOOLBARCLASSNAME, nullptr, WS_CHILD, 0, 0, 0, 0, frame, (HMENU)1001, nullptr, nullptr);
  TBADDBITMAP large{HINST_COMMCTRL, IDB_STD_LARGE_COLOR};
  EXPECT_EQ(SendMessage(other, TB_ADDBITMAP, 15, (LPARAM)&large), 0);
  EXPECT_EQ(ImageList_GetImageCount((HIMAGELIST)SendMessage(other, TB_GETIMAGELIST, 0, 0)), 15);
  // A bitmap that does not exist answers -1, since 0 is a valid first index.
  TBADDBITMAP missing{GetModuleHandle(nullptr), 4711};
  EXPECT_EQ(SendMessage(other, TB_ADDBITMAP, 1, (LPARAM)&missing), -1);
}

TEST_F(Toolbar, StatesLookAndClicks) {
  EXPECT_TRUE(SendMessage(tb, TB_CHECKBUTTON, 102, TRUE));
  // 5 is TBSTATE_ENABLED (4) with TBSTATE_CHECKED (1).
  EXPECT_EQ(SendMessage(tb, TB_GETSTATE, 102, 0), 5);
  EXPECT_TRUE(SendMessage(tb, TB_ISBUTTONCHECKED, 102, 0));
  // 16 lacks the enabled bit, so this also greys button 105.
  EXPECT_TRUE(SendMessage(tb, TB_SETSTATE, 105, 16));
  EXPECT_EQ(state(105), 16);
  // Only the changed button waits for a repaint.
  RECT upd{};
  // SetUp pumped the queue, so nothing else is waiting for a repaint. FALSE asks for the rectangle
  // without erasing.
  EXPECT_TRUE(GetUpdateRect(tb, &upd, FALSE));
  RECT want, r102 = rect(102), r105 = rect(105);
  // Windows reports one bounding rectangle, so it runs from the left of 102 to the right of 105
  // and takes in 103 and 104 between them.
  UnionRect(&want, &r102, &r105);
  EXPECT_TRUE(EqualRect(&upd, &want));
  harness::Pump();

  // Checked looks sunken, disabled greyed.
  RECT c = rect(102), p = rect(101);
  // The top left pixel belongs to the button's edge: shadow there means pressed in.
  EXPECT_EQ(harness::Pixel(tb, c.left, c.top), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_NE(harness::Pixel(tb, p.left, p.top), GetSysColor(COLOR_BTNSHADOW));
  POINT g = centre(105), e = centre(104);
  // Both buttons use the navy image 15. Enabled 104 shows its own colour, and greyed 105 shows the
  // shadow colour in its place.
  EXPECT_EQ(harness::Pixel(tb, e.x, e.y), RGB(0, 0, 128));
  EXPECT_EQ(harness::Pixel(tb, g.x, g.y), GetSysColor(COLOR_BTNSHADOW));

  // A click on an enabled button sends its command; on a greyed one nothing.
  click(101);
  click(105);
  EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(101, BN_CLICKED)});
  EXPECT_EQ(state(101), TBSTATE_ENABLED);
  SendMessage(tb, TB_INDETERMINATE, 101, TRUE);
  click(101);
  SendMessage(tb, TB_HIDEBUTTON, 101, TRUE);
  // 102 moves from 32 to 8, where 101 began.
  EXPECT_EQ(rect(102).left, 8);   // the hidden button leaves its place
  // The wrap bit ends the row after 102, so the separator at index 3 opens the next row and puts
  // 103 at 8.
  SendMessage(tb, TB_SETSTATE, 102, TBSTATE_ENABLED | TBSTATE_CHECKED | TBSTATE_WRAP);   // a new row after it
  EXPECT_EQ(rect(103).left, 8);   // after the separator that opens the row
  EXPECT_EQ(rect(103).top, rect(102).bottom);
  RECT two;
  GetWindowRect(tb, &two);
  // The second row adds its 22 pixels to the 28 of a single row.
  EXPECT_EQ(two.bottom - two.top, 50);
  SendMessage(tb, TB_SETSTATE, 102, TBSTATE_ENABLED | TBSTATE_CHECKED);
  EXPECT_EQ(rect(103).top, rect(102).top);
  click(101);
  // Still the one command from the start: the click on the indeterminate button and the one after
  // hiding it sent none.
  EXPECT_EQ(commands.size(), 1u);

  // A check button toggles; a check group keeps one checked.
  click(102);
  // The button was checked before, so this click takes the check off.
  EXPECT_EQ(state(102), TBSTATE_ENABLED);
  click(103);
  click(104);
  EXPECT_EQ(state(103), TBSTATE_ENABLED);
  EXPECT_EQ(state(104), TBSTATE_ENABLED | TBSTATE_CHECKED);
  // One command from before and one for each of the three clicks on 102, 103 and 104.
  EXPECT_EQ(commands.size(), 4u);

  // Pressed and released elsewhere: nothing, and the button comes back up.
  POINT a = centre(102);
  SendMessage(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
  // Holding the button down adds the pressed look but does not toggle the check yet; that waits
  // for a release on the button.
  EXPECT_EQ(state(102), TBSTATE_ENABLED | TBSTATE_PRESSED);
  EXPECT_EQ(GetCapture(), tb);
  // 200 pixels to the right is past the last button. The capture still brings the release to the
  // bar, which lets it undo the press.
  SendMessage(tb, WM_LBUTTONUP, 0, MAKELPARAM(a.x + 200, a.y));
  EXPECT_EQ(state(102), TBSTATE_ENABLED);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(commands.size(), 4u);
}

TEST_F(Toolbar, UnknownIdsAndIndexesChangeNothing) {
  // No button has the id -1. An answer of -1 also cannot be taken for a state, because a state is
  // a set of small bits.
  EXPECT_EQ(SendMessage(tb, TB_GETSTATE, (WPARAM)-1, 0), -1);
  EXPECT_EQ(SendMessage(tb, TB_GETSTATE, 999, 0), -1);
  EXPECT_FALSE(SendMessage(tb, TB_SETSTATE, 999, TBSTATE_ENABLED));
  EXPECT_FALSE(SendMessage(tb, TB_CHECKBUTTON, 999, TRUE));
  EXPECT_FALSE(SendMessage(tb, TB_ISBUTTONENABLED, 999, 0));
  EXPECT_EQ(SendMessage(tb, TB_COMMANDTOINDEX, 999, 0), -1);
  TBBUTTON b{};
  RECT r;
  // Seven buttons have indexes 0 to 6, so 7 is the first one outside.
  EXPECT_FALSE(SendMessage(tb, TB_GETBUTTON, 7, (LPARAM)&b));
  EXPECT_FALSE(SendMessage(tb, TB_GETITEMRECT, 7, (LPARAM)&r));
  EXPECT_FALSE(SendMessage(tb, TB_DELETEBUTTON, 7, 0));
  EXPECT_EQ(SendMessage(tb, TB_BUTTONCOUNT, 0, 0), 7);

  // Insertion and deletion by index; the commands keep their buttons.
  TBBUTTON nb{STD_HELP, 110, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
  // Inserting at 1 pushes 101 from index 1 to 2, and deleting brings it back. A caller should
  // therefore look an index up by command id and not keep it.
  EXPECT_TRUE(SendMessage(tb, TB_INSERTBUTTON, 1, (LPARAM)&nb));
  EXPECT_EQ(SendMessage(tb, TB_COMMANDTOINDEX, 110, 0), 1);
  EXPECT_EQ(SendMessage(tb, TB_COMMANDTOINDEX, 101, 0), 2);
  EXPECT_TRUE(SendMessage(tb, TB_DELETEBUTTON, 1, 0));
  EXPECT_EQ(SendMessage(tb, TB_COMMANDTOINDEX, 101, 0), 1);
}

TEST_F(Toolbar, TooltipAsksTheOwnerAndShowsTheText) {
  tiptexts[101] = "Load File";
  tiptexts[102] = "Toggle Project Window";
  tiptexts[103] = "";
  // The bar made this tip itself because of TBSTYLE_TOOLTIPS.
  HWND tip = (HWND)SendMessage(tb, TB_GETTOOLTIPS, 0, 0);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(harness::ClassName(tip), "tooltips_class32");

  POINT a = centre(101);
  harness::MouseMove(tb, a.x, a.y);
  harness::Pump();
  EXPECT_FALSE(IsWindowVisible(tip));   // not before the delay
  // The first tip waits on a timer, so it needs the timers fired and not just the messages pumped.
  harness::FireTimers();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().code, TTN_NEEDTEXT);
  EXPECT_EQ(notes.back().idFrom, 101u);
  // The request comes from the tip window, but idFrom is the button's command id, which FrameProc
  // looks up in tiptexts.
  EXPECT_EQ(notes.back().hwndFrom, tip);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_TRUE(shows(tip, "Load File"));
  EXPECT_EQ(harness::Pixel(tip, 2, 2), GetSysColor(COLOR_INFOBK));
  RECT tr, br;
  GetWindowRect(tip, &tr);
  GetWindowRect(tb, &br);
  // Both sides are screen positions: the bar's top and the pointer's offset inside it give the
  // height of the pointer.
  EXPECT_GT(tr.top, br.top + a.y);   // below the pointer

  // Onto another tool while it shows: asked again at once.
  POINT b = centre(102);
  harness::MouseMove(tb, b.x, b.y);
  harness::Pump();
  // No timers were fired here: moving between tools while a tip shows skips the first delay.
  EXPECT_EQ(notes.back().idFrom, 102u);
  EXPECT_TRUE(shows(tip, "Toggle Project Window"));

  // A press hides it; so does leaving the tools.
  harness::Click(tb, b.x, b.y);
  harness::Pump();
  EXPECT_FALSE(IsWindowVisible(tip));
  harness::MouseMove(tb, a.x, a.y);
  harness::Pump();
  harness::FireTimers();
  EXPECT_TRUE(IsWindowVisible(tip));
  // Button 101 starts at 8, so 4 pixels to its left lies in the separator, which has no tip of its
  // own.
  RECT s = rect(101);
  harness::MouseMove(tb, s.left - 4, a.y);   // the separator
  harness::Pump();
  EXPECT_FALSE(IsWindowVisible(tip));

  // An empty text shows no tip.
  POINT c = centre(103);
  harness::MouseMove(tb, c.x, c.y);
  harness::Pump();
  harness::FireTimers();
  // The parent was asked, so the tip stays hidden because the answer was empty and not because the
  // request was missing.
  EXPECT_EQ(notes.back().idFrom, 103u);
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(Toolbar, TooltipReadsSzTextOnlyWithinItsBytesAndGoesAway) {
  // 999 is the id for which FrameProc fills szText to its last byte.
  TBBUTTON nb{STD_HELP, 999, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
  SendMessage(tb, TB_ADDBUTTONS, 1, (LPARAM)&nb);
  HWND tip = (HWND)SendMessage(tb, TB_GETTOOLTIPS, 0, 0);
  // The automatic setting derives the other delays from this one: an initial 10 ms gives ten times
  // as much, 100 ms, before the tip goes away.
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 10);
  EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 100);
  POINT p = centre(999);
  harness::MouseMove(tb, p.x, p.y);
  harness::Pump();
  harness::FireTimers();
  ASSERT_TRUE(IsWindowVisible(tip));
  // A long text may be drawn in several runs, so they are joined first. Exactly 80 characters
  // means the reader stopped at the end of szText.
  std::string all;
  for (const auto &r : harness::Runs(tip)) all += r.text;
  EXPECT_EQ(all, std::string(80, 'x'));

  // Ten times the initial delay later it hides, and stays hidden on the same tool.
  Sleep(120);
  // The sleep of 120 ms has outlasted the 100 ms for which the tip may show.
  harness::FireTimers();
  EXPECT_FALSE(IsWindowVisible(tip));
  // Without a move of the mouse, firing the timers again must not bring the tip back.
  harness::FireTimers();
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(Commctl, ProgramToolsOfTheirOwn) {
  HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  // The tool is a rectangle in the frame, known by hwnd and uId together. No flag asks the tip to
  // watch the frame, so the test has to relay the mouse messages itself.
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = frame;
  ti.uId = 5;
  ti.rect = RECT{10, 10, 50, 50};
  ti.lpszText = (LPSTR) "Fixed text";
  EXPECT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, (LPARAM)&ti));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // Moves the harness's pointer as well as sending the message, so that the tip sees the same
  // position either way.
  auto relay = [&](int x, int y) {
    MSG m{frame, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, {}};
    harness::MouseMove(frame, x, y);
    SendMessage(tip, TTM_RELAYEVENT, 0, (LPARAM)&m);
  };
  relay(20, 20);
  harness::FireTimers();
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_TRUE(shows(tip, "Fixed text"));
  EXPECT_TRUE(notes.empty());   // a text of its own needs no asking

  ti.lpszText = (LPSTR) "Changed";
  SendMessage(tip, TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
  // The tip is still showing, so the new text must appear without another mouse move.
  harness::Pump();
  EXPECT_TRUE(shows(tip, "Changed"));
  char buf[80] = {};
  // For TTM_GETTEXT the pointer is a buffer the tip writes to, while hwnd and uId still name the
  // tool.
  ti.lpszText = buf;
  EXPECT_TRUE(SendMessage(tip, TTM_GETTEXT, 0, (LPARAM)&ti));
  EXPECT_STREQ(buf, "Changed");

  SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  // While inactive the tip ignores relayed moves, even over a tool.
  relay(30, 30);
  harness::FireTimers();
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessage(tip, TTM_ACTIVATE, TRUE, 0);
  // The tip was made active again first, so its staying hidden below is due to the deleted tool.
  SendMessage(tip, TTM_DELTOOL, 0, (LPARAM)&ti);
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  relay(20, 20);
  harness::FireTimers();
  EXPECT_FALSE(IsWindowVisible(tip));
}

// ----------------------------------------------------------- tab control
class Tab : public Commctl {
 protected:
  // The tab control under test, with two tabs, "Icons" and "List". No tab is selected by hand, and
  // the first one becomes current on its own.
  HWND tab = nullptr;
  void SetUp() override {
    Commctl::SetUp();
    tab = CreateWindowEx(0, WC_TABCONTROL, nullptr, WS_CHILD | WS_VISIBLE | TCS_TOOLTIPS, 10, 10, 300, 120, frame,
                         (HMENU)208, nullptr, nullptr);
    ASSERT_NE(tab, nullptr);
    const char *names[] = {"Icons", "List"};
    for (int i = 0; i < 2; i++) {
      TCITEM it{};
      it.mask = TCIF_TEXT | TCIF_PARAM;
      it.pszText = (LPSTR)names[i];
      it.lParam = i ? (LPARAM)-5 : (LPARAM)&notes;   // a number and a pointer, both only kept
      ASSERT_EQ(SendMessage(tab, TCM_INSERTITEM, i, (LPARAM)&it), i);
    }
    harness::Pump();
  }
  POINT centre(int i) {
    RECT r{};
    SendMessage(tab, TCM_GETITEMRECT, i, (LPARAM)&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(Tab, ClicksAndArrowsAskTheParentThenSelect) {
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(shows(tab, "Icons"));
  EXPECT_TRUE(shows(tab, "List"));
  POINT second = centre(1), first = centre(0);
  harness::Click(tab, second.x, second.y);
  harness::Pump();
  // The question comes first, then the news of the change, then the click. The list starts with
  // these, so inserting the tabs sent nothing.
  EXPECT_EQ(codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
  EXPECT_EQ(notes[0].idFrom, 208u);
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);

  // The parent refuses: the old tab stays.
  notes.clear();
  refuse = TRUE;
  // The veto stops the change and the message about it, but the click is still reported.
  harness::Click(tab, first.x, first.y);
  harness::Pump();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(codes(), (std::vector<UINT>{TCN_SELCHANGING, NM_CLICK}));

  // Left on the focused control does what a click does.
  refuse = FALSE;
  notes.clear();
  // The earlier click gave the control the focus, which the key presses below need.
  EXPECT_EQ(GetFocus(), tab);
  harness::Key(VK_LEFT);
  harness::Pump();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(codes(), (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
  notes.clear();
  harness::Key(VK_LEFT);   // no tab further left
  harness::Pump();
  // The key is reported, but with nowhere to go the parent is not asked about a change.
  EXPECT_EQ(codes(), std::vector<UINT>{TCN_KEYDOWN});

  // TCM_SETCURSEL answers the previous selection and tells nobody.
  notes.clear();
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 1, 0), 0);
  // Neither -1 nor 2, one past the last tab, is accepted, and the selection stays on tab 1.
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, (WPARAM)-1, 0), -1);
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 2, 0), -1);
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(notes.empty());
}

TEST_F(Tab, ItemsSizesAndPage) {
  // The natural size first: no width, the font's height plus 6.
  LRESULT natural = SendMessage(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(60, 24));
  // The message answers the size in force before it: width 0 for none set, and height 13 + 6 = 19.
  EXPECT_EQ(natural, MAKELONG(0, 19));
  EXPECT_EQ(SendMessage(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(70, 26)), MAKELONG(60, 24));
  RECT r{};
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, 0, (LPARAM)&r));
  EXPECT_EQ(r.bottom - r.top, 26);
  RECT page{0, 0, 300, 120};
  // FALSE turns the window rectangle into the page area below the tabs, and TRUE goes back the
  // other way. Doing both must return the starting top and right edges.
  SendMessage(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&page);
  EXPECT_GE(page.top, r.bottom);
  SendMessage(tab, TCM_ADJUSTRECT, TRUE, (LPARAM)&page);
  EXPECT_EQ(page.top, 0);
  EXPECT_EQ(page.right, 300);

  // Texts are cut at the caller's buffer; item data comes back as given.
  char buf[3] = {'?', '?', '?'};
  TCITEM it{};
  it.mask = TCIF_TEXT | TCIF_PARAM;
  it.pszText = buf;
  // The count includes the NUL, so "Icons" is cut to "Ic". The '?' filling means the end has to be
  // written by the control.
  it.cchTextMax = 3;
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEM, 0, (LPARAM)&it));
  EXPECT_STREQ(buf, "Ic");
  EXPECT_EQ(it.lParam, (LPARAM)&notes);
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEM, 1, (LPARAM)&it));
  EXPECT_EQ(it.lParam, (LPARAM)-5);
  EXPECT_FALSE(SendMessage(tab, TCM_GETITEM, 2, (LPARAM)&it));
  EXPECT_FALSE(SendMessage(tab, TCM_DELETEITEM, 2, 0));

  TCHITTESTINFO hi{centre(1), 0};
  EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, (LPARAM)&hi), 1);
  EXPECT_EQ(hi.flags, (UINT)TCHT_ONITEMLABEL);
  // Inside the control but in the page area, well below the 26-pixel tabs.
  hi.pt = POINT{250, 100};
  EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, (LPARAM)&hi), -1);
  EXPECT_EQ(hi.flags, (UINT)TCHT_NOWHERE);

  // A picture before the text.
  HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  ImageList_AddMasked(il, strip(8, 8, {green}, green), RGB(255, 0, 255));
  EXPECT_EQ(SendMessage(tab, TCM_SETIMAGELIST, 0, (LPARAM)il), 0);
  // The mask names the picture alone, so the buffer still set in pszText is not read as a new
  // text.
  it.mask = TCIF_IMAGE;
  it.iImage = 0;
  ASSERT_TRUE(SendMessage(tab, TCM_SETITEM, 1, (LPARAM)&it));
  harness::Pump();
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, 1, (LPARAM)&r));
  // The picture begins 6 pixels into the tab, and 4 more reach the middle of its 8-pixel width.
  EXPECT_EQ(harness::Pixel(tab, r.left + 6 + 4, (r.top + r.bottom) / 2), RGB(0, 255, 0));

  EXPECT_TRUE(SendMessage(tab, TCM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_TRUE(SendMessage(tab, TCM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), -1);
}

TEST_F(Tab, TooltipsAskByTabIndex) {
  // For a tab control the tool id is the tab's index, not a command id as on a toolbar.
  tiptexts[1] = "Show as a list";
  HWND tip = (HWND)SendMessage(tab, TCM_GETTOOLTIPS, 0, 0);
  ASSERT_NE(tip, nullptr);
  POINT p = centre(1);
  harness::MouseMove(tab, p.x, p.y);
  harness::Pump();
  harness::FireTimers();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().code, TTN_NEEDTEXT);
  EXPECT_EQ(notes.back().idFrom, 1u);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_TRUE(shows(tip, "Show as a list"));
  DestroyWindow(tab);
  // The tip belongs to the control and must go when the control does.
  EXPECT_FALSE(IsWindow(tip));
}

// ------------------------------------------------------------- list view
class ListView : public Commctl {
 protected:
  // The list view under test. The styles differ between tests, so each one creates it through
  // make() and does not get it from SetUp.
  HWND lv = nullptr;
  const DWORD blue = 0x0000FF;
  void make(DWORD style, const std::vector<std::string> &labels) {
    lv = CreateWindowEx(0, WC_LISTVIEW, nullptr, WS_CHILD | WS_VISIBLE | style, 10, 10, 300, 200, frame, (HMENU)200,
                        nullptr, nullptr);
    ASSERT_NE(lv, nullptr);
    // Two sizes are needed because the icon view draws from the large list and the other views
    // from the small one.
    HIMAGELIST large = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 12);
    HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 12);
    ImageList_AddMasked(large, strip(32, 32, {blue}, magenta), RGB(255, 0, 255));
    ImageList_AddMasked(small, strip(16, 16, {blue}, magenta), RGB(255, 0, 255));
    SendMessage(lv, LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)large);
    SendMessage(lv, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)small);
    for (size_t i = 0; i < labels.size(); i++) {
      LVITEM it{};
      it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      it.iItem = (int)i;
      it.pszText = (LPSTR)labels[i].c_str();
      // The item data records the insertion order from 100 up, so an item can be recognised after
      // sorting has moved it.
      it.lParam = (LPARAM)(100 + i);
      // A sorted list may answer an index other than i, so any index that is not negative is
      // accepted.
      ASSERT_GE(SendMessage(lv, LVM_INSERTITEM, 0, (LPARAM)&it), 0);
    }
    harness::Pump();
  }
  RECT part(int i, int code) {
    RECT r{};
    // The wanted part is passed in `left` of the same rectangle that receives the answer.
    r.left = code;
    SendMessage(lv, LVM_GETITEMRECT, i, (LPARAM)&r);
    return r;
  }
  // Clicks aim at the middle of the picture, which belongs to the item in each view, while its
  // bounds may include blank space.
  POINT icon(int i) {
    RECT r = part(i, LVIR_ICON);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void click(int i, bool dbl = false) {
    POINT p = icon(i);
    harness::Click(lv, p.x, p.y, 0, dbl);
    harness::Pump();
  }
  std::vector<int> sel() {
    std::vector<int> out;
    // -1 starts before the first item. Each answer is the start of the next search, which does not
    // include it, so the indexes come out in rising order until -1 ends the loop.
    for (int i = -1; (i = (int)SendMessage(lv, LVM_GETNEXTITEM, i, LVNI_SELECTED)) >= 0;) out.push_back(i);
    return out;
  }
  std::string text(int i, int max = 64) {
    // The '#' filling leaves no NUL of its own, so the end of the text has to come from the
    // control.
    std::vector<char> buf((size_t)max + 1, '#');
    LVITEM it{};
    it.pszText = buf.data();
    it.cchTextMax = max;
    SendMessage(lv, LVM_GETITEMTEXT, i, (LPARAM)&it);
    return buf.data();
  }
};

TEST_F(ListView, ClicksSelectAndTellTheParent) {
  make(LVS_ICON | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE, {"Alpha", "Beta", "Gamma", "Delta"});
  click(1);
  EXPECT_EQ(sel(), std::vector<int>{1});
  bool told = false;
  // One click can cause several change records, so the loop looks for the one where item 1 went
  // from unselected to selected with nothing but its state changed. Its data is 100 + 1.
  for (const NMLISTVIEW &n : changes)
    if (n.iItem == 1 && (n.uNewState & LVIS_SELECTED) && !(n.uOldState & LVIS_SELECTED) && n.uChanged == LVIF_STATE &&
        n.lParam == 101)
      told = true;
  EXPECT_TRUE(told);
  EXPECT_EQ(GetFocus(), lv);
  EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), 1);

  // Ctrl toggles and Shift extends from the last plain click.
  harness::SetKeyState(VK_CONTROL, true);
  click(3);
  EXPECT_EQ(sel(), (std::vector<int>{1, 3}));
  // Item 1 is already selected, so Ctrl takes it out and leaves item 3.
  click(1);
  EXPECT_EQ(sel(), std::vector<int>{3});
  harness::SetKeyState(VK_CONTROL, false);
  harness::SetKeyState(VK_SHIFT, true);
  // The range runs from item 1 to item 0, and it replaces the earlier selection of item 3.
  click(0);
  EXPECT_EQ(sel(), (std::vector<int>{0, 1}));
  // The harness holds a key down until told otherwise, so it is released before the next plain
  // click.
  harness::SetKeyState(VK_SHIFT, false);
  EXPECT_EQ(SendMessage(lv, LVM_GETSELECTEDCOUNT, 0, 0), 2);

  // The parent may refuse a change.
  refuse = TRUE;
  click(2);
  // Refusing keeps the whole old selection: 2 is not added, and 0 and 1 are not cleared.
  EXPECT_EQ(sel(), (std::vector<int>{0, 1}));
  refuse = FALSE;

  // Empty space clears the selection; a double click selects, then says so.
  harness::Click(lv, 295, 195);
  // The point 295, 195 is in the far corner of the 300 x 200 control, away from the icons.
  harness::Pump();
  EXPECT_TRUE(sel().empty());
  notes.clear();
  click(2, true);
  EXPECT_EQ(sel(), std::vector<int>{2});
  auto c = codes();
  auto changed = std::find(c.begin(), c.end(), LVN_ITEMCHANGED);
  auto dbl = std::find(c.begin(), c.end(), NM_DBLCLK);
  // Once the double click is known to be there, a missing change would be found at the end of the
  // list and fail the comparison below.
  ASSERT_NE(dbl, c.end());
  EXPECT_LT(changed, dbl);
}

TEST_F(ListView, SingleSelectionAndKeys) {
  make(LVS_LIST | LVS_SINGLESEL, {"one", "two", "three", "four", "five"});
  SetFocus(lv);
  harness::SetKeyState(VK_CONTROL, true);
  click(0);
  click(2);
  harness::SetKeyState(VK_CONTROL, false);
  EXPECT_EQ(sel(), std::vector<int>{2});   // one at a time
  LVITEM st{};
  // The mask says which bits to change and the state gives their values, so only the selected bit
  // is touched here.
  st.state = st.stateMask = LVIS_SELECTED;
  EXPECT_TRUE(SendMessage(lv, LVM_SETITEMSTATE, 4, (LPARAM)&st));
  EXPECT_EQ(sel(), std::vector<int>{4});

  // The keys move from the focused item, not the selected one. Setting the state selected item 4
  // but left the focus on 2, where the last click put it, so the first Down gives 3. Down on the
  // last item and Up on the first stay where they are.
  struct Step {
    int vk;
    int want;
  } steps[] = {{VK_DOWN, 3}, {VK_UP, 2}, {VK_END, 4}, {VK_DOWN, 4}, {VK_HOME, 0}, {VK_UP, 0}};
  for (const Step &s : steps) {
    harness::Key(s.vk);
    harness::Pump();
    EXPECT_EQ(sel(), std::vector<int>{s.want}) << "key " << s.vk;
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), s.want);
  }
  harness::Char('t');
  harness::Pump();
  EXPECT_EQ(sel(), std::vector<int>{1});
  // The search begins after the current item and ignores case: from "one", t finds "two", and T
  // then goes on to "three".
  harness::Char('T');
  harness::Pump();
  EXPECT_EQ(sel(), std::vector<int>{2});
  notes.clear();
  harness::Key(VK_RETURN);
  harness::Pump();
  EXPECT_EQ(codes(), (std::vector<UINT>{LVN_KEYDOWN, NM_RETURN}));
}

TEST_F(ListView, ViewsShareItemsAndSelection) {
  make(LVS_ICON | LVS_SHOWSELALWAYS, {"Alpha", "Beta", "Gamma"});
  click(2);
  RECT i0 = part(0, LVIR_BOUNDS), i1 = part(1, LVIR_BOUNDS);
  EXPECT_EQ(i0.top, i1.top);   // icons side by side
  EXPECT_GT(i1.left, i0.left);
  RECT ic = part(0, LVIR_ICON), lb = part(0, LVIR_LABEL);
  EXPECT_EQ(ic.right - ic.left, 32);
  EXPECT_GE(lb.top, ic.bottom);   // the label under its picture
  LONG spacing = (LONG)SendMessage(lv, LVM_GETITEMSPACING, FALSE, 0);
  // The low word of the spacing is the horizontal distance between icons.
  EXPECT_EQ(i1.left - i0.left, LOWORD(spacing));

  DWORD st = (DWORD)GetWindowLongPtr(lv, GWL_STYLE);
  // Only the bits of the view type are exchanged, so the other styles survive the switch.
  SetWindowLongPtr(lv, GWL_STYLE, (st & ~LVS_TYPEMASK) | LVS_LIST);
  harness::Pump();
  EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(sel(), std::vector<int>{2});
  i0 = part(0, LVIR_BOUNDS);
  i1 = part(1, LVIR_BOUNDS);
  EXPECT_EQ(i0.left, i1.left);   // one under the other
  EXPECT_GT(i1.top, i0.top);
  ic = part(0, LVIR_ICON);
  // The list view has changed to the 16-pixel image list.
  EXPECT_EQ(ic.right - ic.left, 16);
  std::vector<std::string> rows;
  for (const auto &r : harness::Rows(lv)) rows.push_back(r.text);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[0].find("Alpha"), std::string::npos);
  EXPECT_NE(rows[2].find("Gamma"), std::string::npos);

  // Small icons lie in rows; the report view takes columns and shows as a list.
  SetWindowLongPtr(lv, GWL_STYLE, (st & ~LVS_TYPEMASK) | LVS_SMALLICON);
  EXPECT_EQ(part(0, LVIR_BOUNDS).top, part(1, LVIR_BOUNDS).top);
  SetWindowLongPtr(lv, GWL_STYLE, (st & ~LVS_TYPEMASK) | LVS_REPORT | LVS_NOCOLUMNHEADER);
  LVCOLUMN col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = (LPSTR) "Name";
  col.cx = 120;
  EXPECT_EQ(SendMessage(lv, LVM_INSERTCOLUMN, 0, (LPARAM)&col), 0);
  EXPECT_GT(part(1, LVIR_BOUNDS).top, part(0, LVIR_BOUNDS).top);
  EXPECT_EQ(sel(), std::vector<int>{2});
}

TEST_F(ListView, SelectionColoursFollowTheFocus) {
  make(LVS_ICON | LVS_SHOWSELALWAYS, {"Alpha", "Beta"});
  click(0);
  RECT lb = part(0, LVIR_LABEL);
  // Two pixels in from the label's corner, where the fill behind the text is seen.
  POINT in{lb.left + 2, lb.top + 2};
  EXPECT_EQ(harness::Pixel(lv, in.x, in.y), GetSysColor(COLOR_HIGHLIGHT));
  POINT pic = icon(1);
  // Item 1 is not selected, so its picture keeps its plain blue.
  EXPECT_EQ(harness::Pixel(lv, pic.x, pic.y), RGB(0, 0, 255));
  SetFocus(frame);
  harness::Pump();
  EXPECT_EQ(harness::Pixel(lv, in.x, in.y), GetSysColor(COLOR_BTNFACE));   // grey without the focus
  // Without this style a selection is not drawn while the focus is elsewhere.
  SetWindowLongPtr(lv, GWL_STYLE, GetWindowLongPtr(lv, GWL_STYLE) & ~LVS_SHOWSELALWAYS);
  harness::Pump();
  EXPECT_EQ(harness::Pixel(lv, in.x, in.y), GetSysColor(COLOR_WINDOW));    // hidden

  EXPECT_TRUE(SendMessage(lv, LVM_SETBKCOLOR, 0, RGB(0, 128, 0)));
  harness::Pump();
  EXPECT_EQ(harness::Pixel(lv, 295, 195), RGB(0, 128, 0));
}

TEST_F(ListView, ItemsTextsAndBadInput) {
  make(LVS_LIST | LVS_SORTASCENDING, {"pear", "Apple", "fig"});
  // Sorting gives Apple, fig, pear, whose item data is 101, 102 and 100.
  EXPECT_EQ(text(0), "Apple");
  EXPECT_EQ(text(2), "pear");
  EXPECT_EQ(text(0, 3), "Ap");   // cut at the caller's buffer
  LVITEM it{};
  it.mask = LVIF_PARAM | LVIF_TEXT;
  it.iItem = 2;
  char buf[4];
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  ASSERT_TRUE(SendMessage(lv, LVM_GETITEM, 0, (LPARAM)&it));
  EXPECT_STREQ(buf, "pea");
  // "pear" was inserted first and keeps its 100 although it now stands last.
  EXPECT_EQ(it.lParam, 100);
  it.iItem = 3;
  EXPECT_FALSE(SendMessage(lv, LVM_GETITEM, 0, (LPARAM)&it));
  it.iItem = -1;
  EXPECT_FALSE(SendMessage(lv, LVM_GETITEM, 0, (LPARAM)&it));
  EXPECT_FALSE(SendMessage(lv, LVM_DELETEITEM, 3, 0));
  EXPECT_FALSE(SendMessage(lv, LVM_SETITEMSTATE, 7, (LPARAM)&it));
  // The search starts after the last item, so nothing follows.
  EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, 2, LVNI_ALL), -1);

  LVFINDINFO f{};
  f.flags = LVFI_STRING;
  f.psz = "FIG";
  // -1 searches from the first item, and the match ignores case.
  EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, -1, (LPARAM)&f), 1);
  // The search begins after the given item, so "fig" at 1 does not find itself. With LVFI_WRAP
  // below it comes round to 1 again.
  EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, 1, (LPARAM)&f), -1);
  f.flags = LVFI_STRING | LVFI_WRAP;
  EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, 1, (LPARAM)&f), 1);
  f.flags = LVFI_PARAM;
  f.lParam = 102;
  EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, -1, (LPARAM)&f), 1);

  it.mask = LVIF_TEXT;
  it.iSubItem = 0;
  it.pszText = (LPSTR) "banana";
  EXPECT_TRUE(SendMessage(lv, LVM_SETITEMTEXT, 1, (LPARAM)&it));
  EXPECT_EQ(text(1), "banana");

  // Deleting tells the parent each item's data; all at once, each unless it declines.
  EXPECT_TRUE(SendMessage(lv, LVM_DELETEITEM, 0, 0));
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().hdr.code, LVN_DELETEITEM);
  // "Apple" was the second one inserted, hence 101, even though its index was 0.
  EXPECT_EQ(changes.back().lParam, 101);
  changes.clear();
  EXPECT_TRUE(SendMessage(lv, LVM_DELETEALLITEMS, 0, 0));
  // FrameProc leaves LVN_DELETEALLITEMS to DefWindowProc, whose 0 does not decline the single
  // notices, so both remaining items are reported.
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, -1, LVNI_ALL), -1);
}

TEST_F(ListView, ManyItemsScrollAndPaintOnlyWhatShows) {
  make(LVS_LIST, {});
  for (int i = 0; i < 2000; i++) {
    // This string ends with each pass of the loop, so the control must keep its own copy for
    // "item1999" to be drawn later.
    std::string t = "item" + std::to_string(i);
    LVITEM it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = (LPSTR)t.c_str();
    ASSERT_EQ(SendMessage(lv, LVM_INSERTITEM, 0, (LPARAM)&it), i);
  }
  harness::Pump();
  int perpage = (int)SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0);
  EXPECT_GT(perpage, 0);
  // Allows a little more than a page for partly visible items, but fails if anything near all 2000
  // is painted.
  EXPECT_LE(harness::Runs(lv).size(), (size_t)perpage + 20);
  // FALSE asks for the whole item and not just part of it, which the edges checked below confirm.
  EXPECT_TRUE(SendMessage(lv, LVM_ENSUREVISIBLE, 1999, FALSE));
  harness::Pump();
  RECT r = part(1999, LVIR_BOUNDS), c;
  GetClientRect(lv, &c);
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, c.right);
  EXPECT_GT(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), 0);
  LVHITTESTINFO hi{};
  hi.pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // Item rectangles and hit tests must both count the scrolling: the middle of the rectangle has
  // to lead back to the same item.
  EXPECT_EQ(SendMessage(lv, LVM_HITTEST, 0, (LPARAM)&hi), 1999);
  EXPECT_NE(hi.flags & LVHT_ONITEM, 0u);
  bool last = false;
  for (const auto &run : harness::Runs(lv))
    if (run.text == "item1999") last = true;
  EXPECT_TRUE(last);
}

}  // namespace
