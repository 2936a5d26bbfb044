// The common controls and image lists, driven as a program and a user would.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const DWORD red = 0xFF0000, green = 0x00FF00, magenta = 0xFF00FF;

std::vector<NMHDR> notes;      // WM_NOTIFY headers the frame received, in order
std::vector<WPARAM> commands;  // WM_COMMAND wParams

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) notes.push_back(*(NMHDR *)lp);
  if (msg == WM_COMMAND) commands.push_back(wp);
  return DefWindowProc(h, msg, wp, lp);
}

class Commctl : public ::testing::Test {
 protected:
  HWND frame = nullptr;
  void SetUp() override {
    harness::Reset();
    notes.clear();
    commands.clear();
    InitCommonControls();
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Frame";
    ASSERT_TRUE(RegisterClass(&wc));
    frame = CreateWindow("Frame", "f", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    harness::Pump();
  }
  // A bitmap of n cx x cy pictures side by side: picture i is colour[i] with
  // its top left pixel in `corner`.
  static HBITMAP strip(int cx, int cy, const std::vector<DWORD> &colours, DWORD corner) {
    int n = (int)colours.size();
    std::vector<DWORD> px((size_t)cx * n * cy);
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
  for (int i = 0; i < 13; i++) EXPECT_EQ(ImageList_AddMasked(il, b, RGB(255, 0, 255)), i);
  EXPECT_EQ(ImageList_GetImageCount(il), 13);
  // A strip of three gives three images and answers the first.
  EXPECT_EQ(ImageList_Add(il, strip(16, 16, {red, green, red}, red), nullptr), 13);
  EXPECT_EQ(ImageList_GetImageCount(il), 16);

  // Twelve bitmap resources of which one is missing: eleven images.
  HINSTANCE inst = GetModuleHandle(nullptr);
  std::vector<DWORD> px(16 * 16, green);
  HIMAGELIST tree = ImageList_Create(16, 16, ILC_COLOR | ILC_MASK, 12, 0);
  for (int i = 0; i < 12; i++) {
    std::string name = "BMP" + std::to_string(i);
    if (i != 7) {
      ASSERT_TRUE(RegisterBitmapResource(inst, name.c_str(), 16, 16, px.data()));
    }
    HBITMAP bm = LoadBitmap(inst, name.c_str());
    EXPECT_EQ(ImageList_AddMasked(tree, bm, RGB(255, 0, 255)), i == 7 ? -1 : (i > 7 ? i - 1 : i));
  }
  EXPECT_EQ(ImageList_GetImageCount(tree), 11);

  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(tree, &cx, &cy));
  EXPECT_EQ(cx * 100 + cy, 1616);
  EXPECT_TRUE(ImageList_Remove(tree, 0));
  EXPECT_FALSE(ImageList_Remove(tree, 11));
  EXPECT_TRUE(ImageList_Remove(tree, -1));
  EXPECT_EQ(ImageList_GetImageCount(tree), 0);
  EXPECT_TRUE(ImageList_Destroy(tree));
  EXPECT_FALSE(ImageList_Destroy(tree));
}

TEST_F(Commctl, ImageListDrawsMaskedOpaqueBlendedAndMask) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, CreateBitmap(64, 16, 1, 32, nullptr));
  RECT all{0, 0, 64, 16};
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  // One picture: red with a magenta top left pixel (the mask colour).
  HBITMAP b = strip(8, 8, {red}, magenta);
  HIMAGELIST masked = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 1);
  HIMAGELIST opaque = ImageList_Create(8, 8, ILC_COLOR24, 1, 1);
  ASSERT_EQ(ImageList_AddMasked(masked, b, RGB(255, 0, 255)), 0);
  ASSERT_EQ(ImageList_Add(opaque, b, nullptr), 0);

  EXPECT_TRUE(ImageList_Draw(masked, 0, dc, 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));   // the destination stays where the mask was
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 7, 7), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 8, 0), RGB(255, 255, 255));

  EXPECT_TRUE(ImageList_Draw(opaque, 0, dc, 10, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 10, 0), RGB(255, 0, 255));    // without a mask images are opaque

  EXPECT_EQ(ImageList_SetBkColor(masked, RGB(0, 0, 255)), CLR_NONE);
  EXPECT_EQ(ImageList_GetBkColor(masked), RGB(0, 0, 255));
  EXPECT_TRUE(ImageList_Draw(masked, 0, dc, 20, 0, ILD_NORMAL));
  EXPECT_EQ(GetPixel(dc, 20, 0), RGB(0, 0, 255));      // a background colour fills the mask

  EXPECT_TRUE(ImageList_Draw(masked, 0, dc, 30, 0, ILD_MASK));
  EXPECT_EQ(GetPixel(dc, 30, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 31, 0), RGB(0, 0, 0));

  EXPECT_TRUE(ImageList_DrawEx(masked, 0, dc, 40, 0, 0, 0, CLR_NONE, RGB(0, 0, 255), ILD_SELECTED));
  COLORREF sel = GetPixel(dc, 41, 1);
  EXPECT_NE(sel, RGB(255, 0, 0));
  EXPECT_GT(GetBValue(sel), 0);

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
  EXPECT_TRUE(ImageList_Draw(il, 1, dc, 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  DeleteDC(dc);

  HINSTANCE inst = GetModuleHandle(nullptr);
  std::vector<DWORD> px(48 * 16, green);
  ASSERT_TRUE(RegisterBitmapResource(inst, "STRIP", 48, 16, px.data()));
  HIMAGELIST loaded = ImageList_LoadBitmap(inst, "STRIP", 16, 4, RGB(255, 0, 255));
  EXPECT_EQ(ImageList_GetImageCount(loaded), 3);
  EXPECT_EQ(ImageList_LoadBitmap(inst, "NOSUCH", 16, 4, CLR_NONE), nullptr);
}

// ------------------------------------------------------------ status bar
TEST_F(Commctl, StatusBarPartsTextsAndPlace) {
  HWND sb = CreateStatusWindow(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", frame, 7);
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(harness::ClassName(sb), "msctls_statusbar32");
  RECT wr, fc;
  GetClientRect(frame, &fc);
  GetWindowRect(sb, &wr);
  POINT tl{wr.left, wr.top};
  ScreenToClient(frame, &tl);
  EXPECT_EQ(wr.right - wr.left, fc.right);
  EXPECT_EQ(wr.bottom - wr.top, 20);   // the default font's height plus 7
  EXPECT_EQ(tl.y, fc.bottom - 20);
  EXPECT_EQ(harness::StatusParts(sb), std::vector<std::string>{"Ready"});

  int edges[] = {100, 200, -1};
  EXPECT_TRUE(SendMessage(sb, SB_SETPARTS, 3, (LPARAM)edges));
  EXPECT_TRUE(SendMessage(sb, SB_SETTEXT, 1, (LPARAM) "Running"));
  EXPECT_EQ(harness::StatusParts(sb), (std::vector<std::string>{"Ready", "Running", ""}));
  EXPECT_TRUE(SendMessage(sb, SB_SETTEXT, 0, (LPARAM) ""));
  EXPECT_EQ(harness::StatusParts(sb), (std::vector<std::string>{"", "Running", ""}));
  EXPECT_EQ(SendMessage(sb, SB_GETTEXTLENGTH, 1, 0), MAKELONG(7, 0));
  EXPECT_TRUE(SendMessage(sb, SB_SETTEXT, 2 | SBT_POPOUT, (LPARAM) "x"));
  EXPECT_EQ(HIWORD(SendMessage(sb, SB_GETTEXTLENGTH, 2, 0)), SBT_POPOUT);

  // Bad input changes nothing.
  EXPECT_FALSE(SendMessage(sb, SB_SETTEXT, 3, (LPARAM) "no"));
  std::vector<int> many(257, 10);
  EXPECT_FALSE(SendMessage(sb, SB_SETPARTS, 257, (LPARAM)many.data()));
  int got[4] = {0, 0, 0, 0};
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
  SendMessage(sb, WM_SIZE, 0, 0);
  GetClientRect(frame, &fc);
  GetWindowRect(sb, &wr);
  EXPECT_EQ(wr.right - wr.left, fc.right);

  SendMessage(sb, SB_SETMINHEIGHT, 30, 0);
  SendMessage(sb, WM_SIZE, 0, 0);
  GetWindowRect(sb, &wr);
  EXPECT_EQ(wr.bottom - wr.top, 30);
}

}  // namespace
