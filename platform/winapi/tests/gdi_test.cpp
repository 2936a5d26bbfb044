// Drawing: surfaces, device contexts, objects, primitives, bitmaps, icons,
// scrolling and the composed picture of windows.
#include "gdi.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Hook that the window procedure runs inside WM_PAINT. SetUp clears it, so a lambda set by one
// test does not paint the windows of the next.
std::function<void(HWND, HDC)> painter;

// BeginPaint and EndPaint run even when no painter is set: they erase the background and validate
// the update region. Without them the same WM_PAINT would keep coming back and a pump would not
// run dry.
LRESULT CALLBACK PaintProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (painter) painter(h, dc);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// A COLORREF holds its bytes as 0x00BBGGRR, while the bitmap arrays in these tests are written
// 0xRRGGBB. Red is therefore 0x0000FF here and 0xFF0000 in a pixel array.
const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), blue = RGB(0, 0, 255), black = 0;

class Gdi : public ::testing::Test {
 protected:
  // The reset comes first: the three class names are registered again before each test, and
  // RegisterClass refuses a name that is still taken.
  void SetUp() override {
    harness::Reset();
    painter = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Canvas";
    ASSERT_TRUE(RegisterClass(&wc));
    // The class takes this brush over, so no test deletes it.
    wc.hbrBackground = CreateSolidBrush(red);
    wc.lpszClassName = "RedChild";
    ASSERT_TRUE(RegisterClass(&wc));
    wc.style = CS_OWNDC;
    // A class background may be a system colour index plus one in place of a brush handle. The
    // added one keeps index 0 apart from a null brush.
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "OwnDC";
    ASSERT_TRUE(RegisterClass(&wc));
  }
  // WS_POPUP alone has no caption or border, so the client area is exactly w x h and starts at the
  // window's corner. The pump delivers the first paint before the handle is returned; a test that
  // wants its painter in that paint must set it before the call.
  HWND canvas(int w, int h, const char *cls = "Canvas") {
    HWND wnd = CreateWindow(cls, "c", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    harness::Pump();
    return wnd;
  }
  // A memory DC holding a new w x h bitmap, filled white.
  HDC memdc(int w, int h, HBITMAP *bmp = nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    // With null bits the new bitmap's contents are undefined, hence the white fill once it is
    // selected.
    HBITMAP b = CreateBitmap(w, h, 1, 32, nullptr);
    SelectObject(dc, b);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    // Deleting the DC does not delete the bitmap. A caller that wants to free it takes the handle
    // here, or asks the DC for its current bitmap before deleting the DC.
    if (bmp) *bmp = b;
    return dc;
  }
};

TEST_F(Gdi, ColoursReadBackAndPrimitivesKeepThePixelRules) {
  HDC dc = memdc(40, 30);
  // SetPixel returns the colour really stored; at 32 bits per pixel that is the very colour asked
  // for.
  EXPECT_EQ(SetPixel(dc, 3, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 3, 4), RGB(1, 2, 3));
  // Columns run from 0 to 39, so x = 40 is the first one outside.
  EXPECT_EQ(GetPixel(dc, 40, 0), CLR_INVALID);

  // Rectangle: the pen's outline on [left, right) x [top, bottom), the brush inside.
  HBRUSH b = CreateSolidBrush(blue);
  // The old brush is kept so that it can be selected again at the end: DeleteObject refuses a
  // brush that a DC still holds.
  HGDIOBJ oldb = SelectObject(dc, b);
  // The right and bottom edges are exclusive: columns 10 to 19 and rows 10 to 14 are drawn, so
  // (19, 14) is the outline's last corner and (20, 14) stays white.
  Rectangle(dc, 10, 10, 20, 15);
  EXPECT_EQ(GetPixel(dc, 10, 10), black);
  EXPECT_EQ(GetPixel(dc, 19, 14), black);
  EXPECT_EQ(GetPixel(dc, 20, 14), white);
  EXPECT_EQ(GetPixel(dc, 15, 12), blue);
  // A line leaves out its end point.
  MoveToEx(dc, 0, 20, nullptr);
  LineTo(dc, 5, 20);
  EXPECT_EQ(GetPixel(dc, 4, 20), black);
  EXPECT_EQ(GetPixel(dc, 5, 20), white);
  POINT p;
  GetCurrentPositionEx(dc, &p);
  // The current position still moves to the end point, although that pixel was not drawn, so a
  // following LineTo would start at 5.
  EXPECT_EQ(p.x, 5);
  // A diagonal reaches every step.
  MoveToEx(dc, 30, 0, nullptr);
  LineTo(dc, 35, 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(GetPixel(dc, 30 + i, i), black) << i;
  SelectObject(dc, oldb);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST_F(Gdi, XorDrawingTwiceRestoresThePixels) {
  HBITMAP bmp;
  HDC dc = memdc(30, 20, &bmp);
  // A patterned ground makes the test stricter than a plain one: a restore that merely filled in a
  // single colour would fail the comparison.
  HBRUSH b = CreateHatchBrush(HS_DIAGCROSS, RGB(10, 200, 30));
  SelectObject(dc, b);
  PatBlt(dc, 0, 0, 30, 20, PATCOPY);
  // Copies the 30 x 20 = 600 pixels now, before the drawing below changes them.
  std::vector<DWORD> before(GetBitmapPixels(bmp), GetBitmapPixels(bmp) + 600);
  RECT r{2, 2, 20, 10};
  DrawFocusRect(dc, &r);
  // Guards against a DrawFocusRect that draws nothing, which would also leave the pixels equal at
  // the end.
  EXPECT_NE(std::vector<DWORD>(GetBitmapPixels(bmp), GetBitmapPixels(bmp) + 600), before);
  DrawFocusRect(dc, &r);
  // From here the pen is XORed into the pixels. Red 10 with the pen's 255 becomes 245, and a
  // second pass gives 10 again, provided both passes touch the same pixels equally often, also
  // with a pen 3 wide.
  SetROP2(dc, R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 255));
  SelectObject(dc, pen);
  MoveToEx(dc, 1, 1, nullptr);
  LineTo(dc, 25, 15);
  MoveToEx(dc, 1, 1, nullptr);
  LineTo(dc, 25, 15);
  InvertRect(dc, &r);
  InvertRect(dc, &r);
  PatBlt(dc, 3, 3, 10, 10, DSTINVERT);
  PatBlt(dc, 3, 3, 10, 10, DSTINVERT);
  EXPECT_EQ(std::vector<DWORD>(GetBitmapPixels(bmp), GetBitmapPixels(bmp) + 600), before);
  DeleteDC(dc);
}

TEST_F(Gdi, EllipseFillsInsideItsOutline) {
  HDC dc = memdc(40, 30);
  SelectObject(dc, CreateSolidBrush(RGB(255, 64, 64)));
  // The box covers columns and rows 5 to 24. That is why the outline is found at row 24 below the
  // centre, while row 25 is still white.
  Ellipse(dc, 5, 5, 25, 25);
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 64, 64));
  EXPECT_EQ(GetPixel(dc, 2, 2), white);
  EXPECT_EQ(GetPixel(dc, 5, 5), white);   // the corner of the box lies outside
  EXPECT_EQ(GetPixel(dc, 5, 15), black);  // the outline at the widest row
  EXPECT_EQ(GetPixel(dc, 15, 24), black);
  EXPECT_EQ(GetPixel(dc, 15, 25), white);
}

TEST_F(Gdi, StretchBltDoublesEveryPixelAndEmptyRectanglesDrawNothing) {
  // Stored row by row as 0xRRGGBB: red and green above, blue and 0x123456 below.
  const DWORD px[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  HBITMAP src = CreateBitmap(2, 2, 1, 32, px);
  HDC sdc = CreateCompatibleDC(nullptr);
  SelectObject(sdc, src);
  HDC dc = memdc(6, 6);
  // Target pixel (x, y) comes from source pixel (x / 2, y / 2); (3, 1), for example, takes the
  // green of (1, 0). The target is 6 x 6, so its last two rows and columns show that nothing is
  // written outside the 4 x 4 area.
  ASSERT_TRUE(StretchBlt(dc, 0, 0, 4, 4, sdc, 0, 0, 2, 2, SRCCOPY));
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(GetPixel(dc, x, y), GetPixel(sdc, x / 2, y / 2)) << x << "," << y;
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 4, 4), white);
  // A copy onto itself that overlaps reads every row before overwriting it.
  HDC copy = memdc(4, 4);
  // The copy's rows are now red red green green twice, then blue blue and two of 0x123456 twice.
  BitBlt(copy, 0, 0, 4, 4, dc, 0, 0, SRCCOPY);
  // Moves rows 0 to 2 down by one, so row 3 must get the blue of old row 2. Copying from the top
  // down in place would carry row 0 through to the bottom and leave red there.
  BitBlt(copy, 0, 1, 4, 3, copy, 0, 0, SRCCOPY);
  // The same sideways: red red green moves right by one, so pixel 3 becomes green. Copying from
  // left to right in place would smear the red of pixel 0 over the whole row.
  BitBlt(copy, 1, 0, 3, 1, copy, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(copy, 0, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(copy, 2, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(copy, 3, 0), RGB(0, 255, 0));
  DeleteDC(copy);
  // Mirrored by a negative width.
  StretchBlt(dc, 0, 4, 2, 1, sdc, 1, 0, -2, 1, SRCCOPY);   // from pixel 1 back to pixel 0
  EXPECT_EQ(GetPixel(dc, 0, 4), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 1, 4), RGB(255, 0, 0));
  // Empty and far-away rectangles draw nothing and never wrap.
  EXPECT_TRUE(StretchBlt(dc, 0, 0, 0, 4, sdc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(StretchBlt(dc, 0, 0, 4, 4, sdc, 0, 0, 0, 0, SRCCOPY));
  // In 32 bits 0x7FFFFFF0 + 0x7FFFFFFF wraps to -17, so a right edge computed that way would lie
  // left of the start. The call must succeed and leave the pixels alone.
  EXPECT_TRUE(StretchBlt(dc, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 4, sdc, 0, 0, 2, 2, SRCCOPY));
  // This rectangle ends at -2000000000 + 2000000000 = 0, and as the end is exclusive it just
  // misses pixel (0, 0).
  EXPECT_TRUE(BitBlt(dc, -2000000000, -2000000000, 2000000000, 2000000000, sdc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 5), white);
  DeleteDC(sdc);
  DeleteDC(dc);
  // Deleted after its DC, because a bitmap that is still selected is refused.
  DeleteObject(src);
}

TEST_F(Gdi, MonochromeBlitsTakeTheDestinationColours) {
  const BYTE bits[2] = {0x40, 0};   // 2 x 1: pixel 0 is 0, pixel 1 is 1
  HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
  HDC mdc = CreateCompatibleDC(nullptr);
  SelectObject(mdc, mono);
  HDC dc = memdc(4, 4);
  SetTextColor(dc, red);
  SetBkColor(dc, blue);
  // Going from mono to colour, a 0 bit takes the target's text colour and a 1 bit its background
  // colour. The bits 0, 1 therefore become red, blue.
  BitBlt(dc, 0, 0, 2, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), red);
  EXPECT_EQ(GetPixel(dc, 1, 0), blue);
  // Colour to mono: 1 where the source has its background colour.
  SetBkColor(dc, blue);
  // The way back compares with the source DC's background colour, blue: pixel 0 is red and gives
  // 0, pixel 1 is blue and gives 1. The original bits return.
  BitBlt(mdc, 0, 0, 2, 1, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mdc, 0, 0), black);
  EXPECT_EQ(GetPixel(mdc, 1, 0), white);
  // Masks: SRCAND keeps what is under white, SRCPAINT what is under black.
  BitBlt(dc, 0, 1, 2, 1, dc, 0, 0, WHITENESS);
  // The mask must expand to pure black and white before it is combined; with red and blue still
  // set, SRCAND would tint the pixels instead of keeping or clearing them.
  SetTextColor(dc, black);
  SetBkColor(dc, white);
  // Pixel 0 of the mask is black, and white AND black gives black. Pixel 1 is white, and AND with
  // white leaves the target as it was.
  BitBlt(dc, 0, 1, 2, 1, mdc, 0, 0, SRCAND);
  EXPECT_EQ(GetPixel(dc, 0, 1), black);
  EXPECT_EQ(GetPixel(dc, 1, 1), white);
  DeleteDC(mdc);
  DeleteDC(dc);
  DeleteObject(mono);
}

TEST_F(Gdi, ObjectsLiveUntilDeletedAndStaleHandlesFail) {
  // The end of the life cycle is compared with this count rather than with zero, since SetUp has
  // already created a brush.
  size_t start = harness::GdiObjectCount();
  HDC dc = memdc(8, 8);
  HPEN pen = CreatePen(PS_DOT, 1, red);
  HGDIOBJ old = SelectObject(dc, pen);
  EXPECT_EQ(GetObjectType(old), (DWORD)OBJ_PEN);
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(pen));   // still selected: kept
  LOGPEN lp;
  // Reading the pen back shows that the refused deletion left it whole. GetObject returns the
  // number of bytes it wrote.
  ASSERT_EQ(GetObject(pen, sizeof lp, &lp), (int)sizeof lp);
  EXPECT_EQ(lp.lopnStyle, (UINT)PS_DOT);
  EXPECT_EQ(lp.lopnColor, red);
  // Selecting the old pen releases the new one, and the deletion that failed above now succeeds.
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(pen));
  // Deleting a stock object reports success but does nothing: the next line still finds the same
  // handle selected in the DC.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));   // stock objects stay
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  // The bitmap made by memdc has to be fetched while the DC still exists, and deleted after it,
  // when it is no longer selected.
  HBITMAP bmp = (HBITMAP)GetCurrentObject(dc, OBJ_BITMAP);
  DeleteDC(dc);
  DeleteObject(bmp);
  EXPECT_EQ(harness::GdiObjectCount(), start);

  // Stale and wrong handles fail without a crash.
  SetLastError(0);
  // From here dc is a stale handle; the calls below must report that through their return values.
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  HDC live = memdc(4, 4);
  SetLastError(0);
  // The reverse case: the DC is live and the object is stale.
  EXPECT_EQ(SelectObject(live, pen), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(TextOut(dc, 0, 0, "x", 1));
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  RECT r{0, 0, 2, 2};
  EXPECT_EQ(FillRect(live, &r, (HBRUSH)GetStockObject(BLACK_PEN)), 0);   // a pen is no brush
  // With size 0 and a null buffer GetObject is a plain size query, so the 0 it returns must come
  // from the unknown handle.
  EXPECT_EQ(GetObject((HGDIOBJ)(uintptr_t)0x1234, 0, nullptr), 0);
  EXPECT_FALSE(DeleteDC(dc));
  DeleteDC(live);
}

TEST_F(Gdi, SurfacesBeyondTheLargestSideAreRefused) {
  SetLastError(0);
  // One past the limit: 16385 is refused here and 16384 is accepted at the end of the test, so the
  // largest side itself is allowed.
  EXPECT_EQ(CreateBitmap(16385, 1, 1, 32, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(0);
  // The limit holds for the height as well as for the width.
  EXPECT_EQ(CreateCompatibleBitmap(GetDC(nullptr), 1, 20000), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  // The window itself may be wider than a surface can be; the refusal comes when a DC is asked
  // for. It is created without WS_VISIBLE, so nothing has to paint it.
  HWND huge = CreateWindow("Canvas", "h", WS_POPUP, 0, 0, 20000, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(huge);
  SetLastError(0);
  EXPECT_EQ(GetDC(huge), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  HBITMAP ok = CreateBitmap(16384, 1, 1, 32, nullptr);
  EXPECT_NE(ok, nullptr);
  DeleteObject(ok);
}

TEST_F(Gdi, NewDcStateSaveRestoreAndOwnDc) {
  HWND w = canvas(50, 40);
  HDC dc = GetDC(w);
  EXPECT_EQ(GetTextColor(dc), black);
  EXPECT_EQ(GetBkColor(dc), white);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetTextAlign(dc), (UINT)(TA_LEFT | TA_TOP));
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  // SaveDC returns the level that RestoreDC takes. The text colour and the clip region changed
  // below must both come back with that one call.
  int saved = SaveDC(dc);
  SetTextColor(dc, red);
  IntersectClipRect(dc, 0, 0, 10, 10);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  RestoreDC(dc, saved);
  EXPECT_EQ(GetTextColor(dc), black);
  GetClipBox(dc, &box);
  // The clip box is the whole client width of 50 again, not the 10 set after the save.
  EXPECT_EQ(box.right, 50);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  // NUMCOLORS is -1 for a device with more than 8 bits per pixel, as its colours cannot be listed
  // in a palette.
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT);
  ReleaseDC(w, dc);

  // A CS_OWNDC window keeps its DC's state; its COLOR_x + 1 brush erases.
  HWND own = canvas(20, 20, "OwnDC");
  EXPECT_EQ(harness::Pixel(own, 5, 5), GetSysColor(COLOR_WINDOW));
  HDC a = GetDC(own);
  // The colour is set, the DC released and taken again: the same handle must come back with blue
  // still in it, where a freshly prepared DC would start with black.
  SetTextColor(a, blue);
  ReleaseDC(own, a);
  HDC b = GetDC(own);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetTextColor(b), blue);
  ReleaseDC(own, b);
}

TEST_F(Gdi, RegionsCombineAndClipDrawing) {
  // CombineRgn writes its result into an existing region, so r is created empty first. The squares
  // a and b overlap in [5, 10) x [5, 10).
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), r = CreateRectRgn(0, 0, 0, 0);
  // kind is the expected return value: SIMPLEREGION for one rectangle, COMPLEXREGION for more. The
  // point in must lie inside the result and the point out outside it.
  struct Case { int mode, kind; POINT in, out; };
  // The outside points are chosen to tell the modes apart. (12, 2) lies in the bounding box of the
  // union but in neither square; (6, 6) lies in both squares, so XOR and DIFF must drop it.
  const Case cases[] = {{RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
                        {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
                        {RGN_XOR, COMPLEXREGION, {2, 2}, {6, 6}},
                        {RGN_DIFF, COMPLEXREGION, {2, 8}, {6, 6}}};
  for (const Case &c : cases) {
    EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.kind) << c.mode;
    EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y)) << c.mode;
  }
  CombineRgn(r, a, b, RGN_OR);
  OffsetRgn(r, 1, 1);
  RECT box;
  GetRgnBox(r, &box);
  // The union reaches to 15, and the offset of 1 makes it 16.
  EXPECT_EQ(box.right, 16);

  HDC dc = memdc(20, 20);
  SelectClipRgn(dc, a);
  // Leaves an L-shaped clip: the 10 x 10 square without its upper left 5 x 5 corner. The fill
  // below asks for the whole bitmap and must reach just that shape.
  ExcludeClipRect(dc, 0, 0, 5, 5);
  RECT all{0, 0, 20, 20};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(GetPixel(dc, 7, 7), black);
  EXPECT_EQ(GetPixel(dc, 2, 2), CLR_INVALID);   // outside the clip
  // GetPixel fails outside the clip even for a pixel that exists, so the clip is removed before
  // checking that the fill left those pixels white.
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetPixel(dc, 2, 2), white);
  EXPECT_EQ(GetPixel(dc, 12, 12), white);
  DeleteDC(dc);
}

TEST_F(Gdi, PatternAndSystemColourBrushesAndEdges) {
  // A checkerboard of red and blue. Repeated every two pixels, (3, 3) falls on the pattern's (1,
  // 1), which is red.
  const DWORD px[4] = {0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000};
  HBITMAP pat = CreateBitmap(2, 2, 1, 32, px);
  HBRUSH b = CreatePatternBrush(pat);
  DeleteObject(pat);   // the brush keeps its own copy
  HDC dc = memdc(10, 10);
  RECT r{0, 0, 4, 4};
  FillRect(dc, &r, b);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
  RECT s{4, 4, 10, 10};
  FillRect(dc, &s, (HBRUSH)(COLOR_3DFACE + 1));
  EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_3DFACE));
  // The same handle comes back for the same colour, so asking repeatedly does not pile up brushes.
  EXPECT_EQ(GetSysColorBrush(COLOR_3DFACE), GetSysColorBrush(COLOR_3DFACE));
  RECT e{0, 0, 10, 10};
  // A sunken edge is two pixels thick, dark at the top left and light at the bottom right.
  // BF_ADJUST shrinks the rectangle to what is left inside, so its left side goes from 0 to 2.
  DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(GetPixel(dc, 9, 9), GetSysColor(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(e.left, 2);
  DeleteDC(dc);
  DeleteObject(b);
}

TEST_F(Gdi, ChildrenAppearInTheParentsPictureClippedToItsClientArea) {
  HWND parent = canvas(100, 80);
  HWND child = CreateWindow("RedChild", "k", WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, parent, nullptr, nullptr, nullptr);
  // Would reach to (130, 110), but the parent's client area ends at (100, 80), so a 10 x 10 corner
  // is what shows.
  HWND over = CreateWindow("RedChild", "o", WS_CHILD | WS_VISIBLE, 90, 70, 40, 40, parent, nullptr, nullptr, nullptr);
  HWND hidden = CreateWindow("RedChild", "h", WS_CHILD, 50, 10, 10, 10, parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child && over && hidden);
  harness::Pump();
  EXPECT_EQ(harness::Pixel(parent, 15, 15), red);
  EXPECT_EQ(harness::Pixel(parent, 5, 5), white);
  EXPECT_EQ(harness::Pixel(parent, 55, 15), white);
  EXPECT_EQ(harness::Pixel(parent, 100, 0), CLR_INVALID);
  char path[] = "/tmp/gdi_testXXXXXX";
  // mkstemp creates the file and fills in the name. The descriptor is closed at once because the
  // PNG is written and read by path.
  int fd = mkstemp(path);
  close(fd);
  ASSERT_TRUE(harness::WritePng(parent, path));
  int w, h;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(path, &w, &h, &px));
  unlink(path);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 80);
  // Pixels are indexed y * width + x and hold 0xRRGGBB, so red reads 0xFF0000 here rather than the
  // COLORREF value.
  EXPECT_EQ(px[15 * 100 + 15], 0xFF0000u);
  EXPECT_EQ(px[5 * 100 + 5], 0xFFFFFFu);
  // The point (95, 75) lies in the visible corner of the child that hangs over the edge.
  EXPECT_EQ(px[75 * 100 + 95], 0xFF0000u);
  EXPECT_EQ(px[15 * 100 + 55], 0xFFFFFFu);
  EXPECT_FALSE(harness::WritePng(parent, "/nonexistent-dir/x.png"));
}

TEST_F(Gdi, PaintsAreCountedAndClippedToTheUpdateRegion) {
  // Set before the window is made, so that its first paint is already black.
  painter = [](HWND, HDC dc) {
    RECT r{0, 0, 60, 40};
    FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  };
  HWND w = canvas(60, 40);
  EXPECT_EQ(harness::PaintCount(w), 1);
  EXPECT_EQ(harness::Pixel(w, 50, 30), black);
  // Paints the whole window white, yet only the invalidated square may change: the black left at
  // (50, 30) proves that the paint DC is clipped.
  painter = [](HWND, HDC dc) {
    RECT r{0, 0, 60, 40};
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
  };
  RECT part{0, 0, 10, 10};
  InvalidateRect(w, &part, TRUE);
  harness::Pump();
  EXPECT_EQ(harness::PaintCount(w), 2);
  EXPECT_EQ(harness::Pixel(w, 5, 5), white);
  EXPECT_EQ(harness::Pixel(w, 50, 30), black);
  // A larger window keeps the pixels that still fit; only what it uncovers is painted.
  SetWindowPos(w, nullptr, 0, 0, 80, 40, SWP_NOMOVE | SWP_NOZORDER);
  harness::Pump();
  EXPECT_EQ(harness::PaintCount(w), 3);
  EXPECT_EQ(harness::Pixel(w, 50, 30), black);
  // The painter fills 60 columns only, so the white at column 70 comes from the class brush
  // erasing the uncovered strip.
  EXPECT_EQ(harness::Pixel(w, 70, 35), white);
  RECT upd;
  EXPECT_FALSE(GetUpdateRect(w, &upd, FALSE));
}

TEST_F(Gdi, ScrollWindowMovesPixelsAndTextAndRepaintsTheUncoveredLine) {
  static int top;
  // A static keeps its value when the test is repeated in the same process, so it is set again
  // here.
  top = 0;
  painter = [](HWND, HDC dc) {
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    for (int i = 0; i < 4; i++) {
      std::string s = "line " + std::to_string(top + i);
      TextOut(dc, 0, i * 15, s.data(), (int)s.size());
    }
    RECT mark{60, 15 * 2, 70, 15 * 2 + 5};
    FillRect(dc, &mark, (HBRUSH)GetStockObject(BLACK_BRUSH));
  };
  HWND w = canvas(80, 60);
  ASSERT_EQ(harness::Rows(w).size(), 4u);
  EXPECT_EQ(harness::Pixel(w, 65, 31), black);
  // Changed before the scroll, so that the repaint of the uncovered line already draws the new
  // numbering.
  top = 1;
  ScrollWindow(w, 0, -15, nullptr, nullptr);
  // Checked before the pump: row 31 moved to 31 - 15 = 16 by the scroll itself, without a repaint.
  EXPECT_EQ(harness::Pixel(w, 65, 16), black);   // moved up one line
  std::vector<harness::Run> runs = harness::Runs(w);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "line 1");
  EXPECT_EQ(runs[0].y, 0);
  harness::Pump();
  std::vector<harness::Row> rows = harness::Rows(w);
  ASSERT_EQ(rows.size(), 4u);
  // The scroll invalidated rows 45 to 59. The paint clipped to them adds the fourth line, with the
  // number top + 3 = 4.
  EXPECT_EQ(rows[3].y, 45);
  EXPECT_EQ(rows[3].text, "line 4");
  EXPECT_EQ(rows[0].text, "line 1");
}

TEST_F(Gdi, ScrollingMovesAPendingUpdateWithTheContent) {
  static std::vector<std::string> lines;
  static int top;
  lines = {"line 0", "line 1", "line 2", "line 3", "line 4", "line 5"};
  top = 0;
  painter = [](HWND, HDC dc) {
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    for (int i = 0; i < 4; i++) TextOut(dc, 0, i * 15, lines[top + i].data(), (int)lines[top + i].size());
  };
  HWND w = canvas(80, 60);
  // Line 2 changed and waits for its repaint when the view scrolls by a line:
  // it is repainted where it went, one line up.
  lines[2] = "NEW 2";
  RECT row2{0, 30, 80, 45};
  InvalidateRect(w, &row2, TRUE);
  top = 1;
  ScrollWindow(w, 0, -15, nullptr, nullptr);
  harness::Pump();
  std::vector<std::string> texts;
  for (const harness::Row &r : harness::Rows(w)) texts.push_back(r.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"line 1", "NEW 2", "line 3", "line 4"}));

  // Where the update goes when nothing new is invalidated.
  struct Case {
    // pending is invalidated first, then scroll is moved by dy. after is the bounding box
    // expected, of which the loop compares top and bottom.
    RECT pending, scroll;
    int dy;
    bool any;
    RECT after;
  };
  const Case cases[] = {
      {{10, 40, 20, 50}, {0, 0, 80, 60}, -15, true, {10, 25, 20, 35}},    // moved with the content
      {{10, 0, 20, 10}, {0, 0, 80, 60}, -15, false, {0, 0, 0, 0}},       // scrolled out of sight
      {{10, 10, 20, 40}, {0, 20, 80, 60}, 15, true, {10, 10, 20, 55}},   // reaches outside: kept, and the moved part
  };
  for (const Case &c : cases) {
    // Clears what the previous case left, as GetUpdateRect returns one box around everything
    // pending.
    ValidateRect(w, nullptr);
    InvalidateRect(w, &c.pending, FALSE);
    // Flags of 0 leave out SW_INVALIDATE, so the uncovered strip is not added and the result is
    // the moved update alone. In the third case rows 20 to 40 lie in the scrolled area and go to
    // 35 to 55; joined with the original 10 to 40 that gives 10 to 55.
    ScrollWindowEx(w, 0, c.dy, &c.scroll, nullptr, nullptr, nullptr, 0);
    RECT u{};
    EXPECT_EQ(GetUpdateRect(w, &u, FALSE), c.any) << c.pending.top;
    if (c.any) {
      EXPECT_EQ(u.top, c.after.top) << c.pending.top;
      EXPECT_EQ(u.bottom, c.after.bottom) << c.pending.top;
    }
  }
}

TEST_F(Gdi, ASizeChangeKeepsThePixelsAndRepaintsWhatTheClassAsks) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PaintProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  // Redraw is asked for on a change of width but not of height, so the two directions can be told
  // apart.
  wc.style = CS_HREDRAW;
  wc.lpszClassName = "HRedraw";
  ASSERT_TRUE(RegisterClass(&wc));
  struct Case {
    const char *cls;
    int cx, cy;
    bool any;
    RECT update;
  };
  const Case cases[] = {
      {"Canvas", 100, 60, true, {80, 0, 100, 60}},    // only what the new size uncovers
      {"Canvas", 80, 70, true, {0, 60, 80, 70}},
      {"Canvas", 50, 40, false, {}},                  // smaller: nothing to paint
      {"HRedraw", 90, 60, true, {0, 0, 90, 60}},      // wider with CS_HREDRAW: all of it
      {"HRedraw", 80, 70, true, {0, 60, 80, 70}},     // taller without CS_VREDRAW: the new strip
  };
  for (const Case &c : cases) {
    // canvas pumps, so the window starts with no update pending and what is found below comes from
    // the resize.
    HWND w = canvas(80, 60, c.cls);
    HDC dc = GetDC(w);
    RECT mark{5, 5, 15, 15};
    // Drawn outside WM_PAINT and with no painter set: no repaint could bring this mark back, so
    // finding it later means the pixels were kept.
    FillRect(dc, &mark, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(w, dc);
    // No pump follows. The update region can be read as the resize left it, and the mark survives
    // even where the whole window is waiting to be painted.
    SetWindowPos(w, nullptr, 0, 0, c.cx, c.cy, SWP_NOMOVE | SWP_NOZORDER);
    RECT u{};
    EXPECT_EQ(GetUpdateRect(w, &u, FALSE), c.any) << c.cls << " " << c.cx << "x" << c.cy;
    if (c.any) {
      EXPECT_TRUE(EqualRect(&u, &c.update)) << c.cls << " " << c.cx << "x" << c.cy;
    }
    EXPECT_EQ(harness::Pixel(w, 10, 10), black);   // kept until a repaint covers it
    DestroyWindow(w);
  }
}

TEST_F(Gdi, AWorkerThreadDrawsWhileTheGuiThreadPumps) {
  HWND w = canvas(200, 60);
  // Read by this thread while the worker writes it, hence atomic.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 300; i++) {
      HDC dc = GetDC(w);
      std::string s = "n=" + std::to_string(i);
      TextOut(dc, 0, 0, s.data(), (int)s.size());
      ReleaseDC(w, dc);
      // The painter is null, so these paints just erase rows 40 to 59. Clipped to that strip, they
      // must not wipe the text that the worker draws at the top.
      RECT low{0, 40, 200, 60};
      InvalidateRect(w, &low, TRUE);
    }
    done = true;
  });
  while (!done) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  worker.join();
  // Handles an update from the worker's last round that the loop above may have left.
  harness::Pump();
  std::vector<harness::Row> rows = harness::Rows(w);
  // The text is drawn opaquely in one place and never gets shorter, from "n=0" to "n=299", so the
  // last one covers those before it and a single row remains.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "n=299");
}

TEST_F(Gdi, LoadedBitmapsMapTheirColoursAndMissingOnesAreNull) {
  HINSTANCE inst = GetModuleHandle(nullptr);
  const DWORD px[4] = {0xFF00FF, 0x808080, 0xC0C0C0, 0xDFDFDF};
  ASSERT_TRUE(RegisterBitmapResource(inst, "BTN", 2, 2, px));
  // Sizes of 0 keep the resource's own 2 x 2. LR_LOADTRANSPARENT replaces the colour of the first
  // pixel, and together with LR_LOADMAP3DCOLORS it becomes the 3D face colour; the greys are
  // mapped as checked below.
  HBITMAP b = (HBITMAP)LoadImage(inst, "BTN", IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS);
  ASSERT_TRUE(b);
  const DWORD *got = GetBitmapPixels(b);
  // Turns a COLORREF into the 0xRRGGBB form of the bitmap: RGB(1, 2, 3) is 0x030201 and becomes
  // 0x010203.
  auto rgb = [](int i) {
    COLORREF c = GetSysColor(i);
    return (DWORD)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  };
  EXPECT_EQ(got[0], rgb(COLOR_3DFACE));
  EXPECT_EQ(got[1], rgb(COLOR_3DSHADOW));
  EXPECT_EQ(got[2], rgb(COLOR_3DFACE));
  EXPECT_EQ(got[3], rgb(COLOR_3DLIGHT));
  // Without the 3D mapping the transparent colour becomes the window colour instead.
  HBITMAP t = (HBITMAP)LoadImage(inst, "BTN", IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT);
  EXPECT_EQ(GetBitmapPixels(t)[0], rgb(COLOR_WINDOW));
  BITMAP bm;
  ASSERT_EQ(GetObject(b, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  SetLastError(0);
  EXPECT_EQ(LoadImage(inst, "MISSING", IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadBitmap(inst, "MISSING"), nullptr);
}

TEST_F(Gdi, IconsDrawWithTransparencyAndCopiesOutliveTheirModule) {
  HDC dc = memdc(40, 40);
  ASSERT_TRUE(DrawIcon(dc, 0, 0, LoadIcon(nullptr, IDI_HAND)));
  EXPECT_NE(GetPixel(dc, 6, 16), white);
  EXPECT_EQ(GetPixel(dc, 0, 0), white);   // transparent corner

  HMODULE mod = LoadLibrary(TEST_EXT_DIR "/TestExt" MODULE_SUFFIX);
  ASSERT_TRUE(mod);
  HICON orig = LoadIcon(mod, "EXTICON");
  ASSERT_TRUE(orig);
  HICON copy = CopyIcon(orig);
  HICON big = (HICON)LoadImage(mod, "EXTICON", IMAGE_ICON, 8, 8, 0);
  ASSERT_TRUE(copy && big);
  // The module goes while copy and big are still held. Both are drawn afterwards, so neither may
  // depend on the module's data.
  FreeLibrary(mod);
  EXPECT_EQ(LoadIcon(mod, "EXTICON"), nullptr);
  // Wipes the first icon, so that the white found at (11, 10) can only be the ground showing
  // through.
  PatBlt(dc, 0, 0, 40, 40, WHITENESS);
  ASSERT_TRUE(DrawIconEx(dc, 10, 10, copy, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(dc, 11, 10), white);   // alpha 0
  ASSERT_TRUE(DrawIcon(dc, 20, 20, big));
  EXPECT_EQ(GetPixel(dc, 23, 23), RGB(0, 128, 0));
  EXPECT_TRUE(DestroyIcon(copy));
  // Cleared first, so that the error read below comes from drawing the destroyed icon.
  SetLastError(0);
  EXPECT_FALSE(DrawIcon(dc, 0, 0, copy));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  DeleteDC(dc);
}

}  // namespace

// A DC taken to measure text makes no surface: the first drawing does.
TEST_F(Gdi, ADcMakesNoSurfaceUntilItDraws) {
  // Made without WS_VISIBLE, so no paint creates a surface behind the test's back. At 4 bytes a
  // pixel this one would take 48 MB.
  HWND hidden = CreateWindow("Canvas", "c", WS_POPUP, 0, 0, 4000, 3000, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(hidden);
  ASSERT_NE(dc, nullptr);
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32(dc, "abc", 3, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_EQ(harness::SurfaceCount(), 0u);
  // The first call that writes pixels, and the surface count goes from 0 to 1 with it.
  PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
  EXPECT_EQ(harness::SurfaceCount(), 1u);
  EXPECT_EQ(GetPixel(dc, 5, 5), black);
  ReleaseDC(hidden, dc);
}

namespace {

// A surface's pixels stay whole through a change of size either way, also
// across to and from the heap that small ones use.
TEST_F(Gdi, SurfacePixelsStayWholeThroughSizeChanges) {
  HWND w = canvas(1024, 768);
  HDC dc = GetDC(w);
  // mark fits into the smallest size used below, 20 x 20, and so must survive all the changes.
  // corner ends at the last row and column, to show that the surface is usable up to its edge.
  RECT mark{5, 5, 15, 15}, corner{1014, 758, 1024, 768};
  FillRect(dc, &mark, (HBRUSH)GetStockObject(BLACK_BRUSH));
  FillRect(dc, &corner, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(w, dc);
  EXPECT_EQ(harness::Pixel(w, 1020, 765), black);
  // At 4 bytes a pixel these need about 5.4 MB, 1600 bytes and 4.8 MB, so the pixels move to small
  // storage and back.
  const SIZE sizes[] = {{1500, 900}, {20, 20}, {1200, 1000}};
  for (SIZE z : sizes) {
    SetWindowPos(w, nullptr, 0, 0, z.cx, z.cy, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(harness::Pixel(w, 10, 10), black) << z.cx << "x" << z.cy;
  }
  DestroyWindow(w);
}

// The larger surfaces share chunks: no two blocks overlap, freed blocks
// join their neighbours and are used again, so that sizes changing for a
// long time do not grow the chunks, and a chunk wholly freed is given back.
TEST(PixelArena, BlocksStayApartAndFreedSpaceIsUsedAgain) {
  // Chunks may already be in use by earlier tests in the process, so growth is measured from here.
  size_t before = wa::pixelarenabytes();
  struct Block {
    DWORD *p;
    size_t n;   // pixels
  };
  std::vector<Block> live;
  // A block's pixels hold its index in live. The first, middle and last are sampled; a different
  // number there means that another block wrote into this one.
  auto check = [&] {
    for (size_t i = 0; i < live.size(); i++)
      for (size_t k : {(size_t)0, live[i].n / 2, live[i].n - 1})
        ASSERT_EQ(live[i].p[k], (DWORD)i) << "block " << i << " overwritten";
  };
  // The blocks are numbered afresh each round, because erasing one shifts the indexes behind it. A
  // later block that overlaps an earlier one writes its own number over it.
  auto refill = [&] {
    for (size_t i = 0; i < live.size(); i++) std::fill_n(live[i].p, live[i].n, (DWORD)i);
  };
  // A fixed seed gives the same sequence of sizes and frees on each run, so a failure can be
  // repeated.
  unsigned seed = 7;
  size_t most = 0;
  for (int round = 0; round < 300; round++) {
    seed = seed * 1103515245 + 12345;
    // Below 6 blocks a new one is made in any case; from 6 on about two rounds in three allocate
    // and the third frees.
    if (live.size() < 6 || (seed >> 16) % 3) {
      size_t n = (16u << 10) + (seed >> 8) % (600u << 10);   // 64 KB to 2.4 MB
      live.push_back({(DWORD *)wa::pixelalloc(n * 4), n});
    } else {
      // Frees a block from anywhere in the list, which leaves holes between live neighbours.
      // pixelfree is given the same byte count as pixelalloc.
      size_t i = (seed >> 16) % live.size();
      wa::pixelfree(live[i].p, live[i].n * 4);
      live.erase(live.begin() + i);
    }
    if (live.size() > 12) {
      wa::pixelfree(live.front().p, live.front().n * 4);
      live.erase(live.begin());
    }
    refill();
    check();
    most = std::max(most, wa::pixelarenabytes());
  }
  // At most 12 blocks of 2.4 MB live at once: never more than 40 MB of chunks.
  EXPECT_LE(most - before, 40u << 20);
  for (Block &b : live) wa::pixelfree(b.p, b.n * 4);
  // One beyond the chunk size gets a chunk of its own, given back when freed.
  size_t idle = wa::pixelarenabytes();
  DWORD *big = (DWORD *)wa::pixelalloc(20u << 20);
  EXPECT_GE(wa::pixelarenabytes(), idle + (20u << 20));
  // 20 MB are 5 << 20 pixels of 4 bytes, so this writes the very last one.
  big[(5u << 20) - 1] = 1;
  wa::pixelfree(big, 20u << 20);
  EXPECT_EQ(wa::pixelarenabytes(), idle);
}

}  // namespace

namespace {

// The lock is held while the surface is looked up and read, as other threads may change it. A
// window without a surface gives -1, which cannot be mistaken for a height.
int keptrows(HWND h) {
  std::lock_guard<wa::LayerMutex> g(wa::mx);
  wa::Surface *s = wa::windowsurface(h);
  return s ? s->h : -1;
}

// A maximised frame whose client area a child covers keeps only its caption
// rows; what a change brings into sight is painted again, on the screen as
// in a picture of the frame alone.
TEST_F(Gdi, AFrameKeepsOnlyTheRowsThatShowAndPaintsWhatComesIntoSight) {
  HWND f = CreateWindow("Canvas", "f", WS_OVERLAPPEDWINDOW, 50, 40, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(f, SW_SHOWMAXIMIZED);
  RECT cr;
  GetClientRect(f, &cr);
  // The child fills the client area completely, so none of the frame's own white client rows show.
  HWND kid = CreateWindow("RedChild", "", WS_CHILD | WS_VISIBLE, 0, 0, cr.right, cr.bottom, f, nullptr, nullptr, nullptr);
  harness::Pump();
  // The middle of the client area, turned into screen coordinates in place: red while the child
  // covers it, white once the frame shows there.
  POINT mid{cr.right / 2, cr.bottom / 2};
  ClientToScreen(f, &mid);
  RECT wr;
  GetWindowRect(f, &wr);
  EXPECT_EQ(harness::ScreenPixel(mid.x, mid.y), red);
  POINT top{0, 0};
  ClientToScreen(f, &top);
  // The distance from the window's top to the client area's top is the height of the caption and
  // border, and no more rows than that may be kept.
  EXPECT_EQ(keptrows(f), top.y - wr.top) << "the caption and border rows only";

  struct Change {
    const char *what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"child moved down", [&] { MoveWindow(kid, 0, cr.bottom / 2 + 10, cr.right, cr.bottom, TRUE); }},
      {"child hidden", [&] { ShowWindow(kid, SW_HIDE); }},
  };
  for (const Change &c : changes) {
    // Covers the frame again before each change, so that both start with the client rows dropped
    // and have to bring them back.
    MoveWindow(kid, 0, 0, cr.right, cr.bottom, TRUE);
    ShowWindow(kid, SW_SHOW);
    harness::Pump();
    keptrows(f);   // measured again for the covering child
    c.make();
    harness::Pump();
    // The first change puts the child's top 10 rows below the middle, so the frame is uncovered at
    // this point; hiding the child uncovers it too.
    EXPECT_EQ(harness::ScreenPixel(mid.x, mid.y), white) << c.what;
    EXPECT_EQ(harness::Pixel(f, cr.right / 2, cr.bottom / 2), white) << c.what;
  }
  // Restored, the frame shows whole again: its bottom border is drawn.
  ShowWindow(kid, SW_HIDE);
  ShowWindow(f, SW_RESTORE);
  harness::Pump();
  // Read again, because restoring gave the frame another size and place.
  GetWindowRect(f, &wr);
  EXPECT_EQ(keptrows(f), wr.bottom - wr.top);
  // The last row belongs to the border and is not white; 20 rows up is already the white client
  // area.
  EXPECT_NE(harness::ScreenPixel(wr.left + 100, wr.bottom - 1), white);
  EXPECT_EQ(harness::ScreenPixel(wr.left + 100, wr.bottom - 20), white);
  DestroyWindow(f);
}

}  // namespace
