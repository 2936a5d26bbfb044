/*
 * Builds and runs the window that the demonstration boards share, with all its state in the one
 * global `board`. `BoardOpen` stores the configuration, makes the drawing objects on first use,
 * then creates the window and its hidden trackbar. From there the window procedure takes over: it
 * leaves painting to the configuration's callback and toggles the trackbar on a click in the
 * knob's area. `BoardPosition` reads the trackbar, so it needs a board that is open.
 */
#include "board.h"

#include <vector>

BoardState board;

namespace {

// Our picture of a board: a green card with traces, a processor, pins and
// the potentiometer's knob drawn in its area.
HBITMAP makepicture(HINSTANCE self, const BoardConfig *cfg) {
  int w = cfg->width, h = cfg->height;
  std::vector<DWORD> px((size_t)w * h);
  const RECT &pot = cfg->pot;
  int cx = (pot.left + pot.right) / 2, cy = (pot.top + pot.bottom) / 2, r = (pot.right - pot.left) / 2;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Later tests paint over earlier ones: card, traces, processor, border, knob.
      DWORD c = 0x1e6b3a;
      if ((y % 40 == 20 && x > 20 && x < w - 20) || (x % 60 == 30 && y > 20 && y < h - 20)) c = 0x2f8a4c;
      if (x >= w / 8 && x < w / 8 + w / 6 && y >= h / 6 && y < h / 6 + h / 5) c = 0x202020;
      if (x < 6 || y < 6 || x >= w - 6 || y >= h - 6) c = 0x0d3d20;
      int dx = x - cx, dy = y - cy;
      // A quarter of the squared radius is half the radius: with r = 20, pixels up to 10 from the
      // centre get the darker grey.
      if (dx * dx + dy * dy <= r * r) c = dx * dx + dy * dy <= r * r / 4 ? 0x606060 : 0xa0a0a0;
      px[(size_t)y * w + x] = c;
    }
  // The pixels are registered under the configured id first, so that `LoadBitmap` can find them.
  RegisterBitmapResource(self, MAKEINTRESOURCE(cfg->bitmap), w, h, px.data());
  return LoadBitmap(self, MAKEINTRESOURCE(cfg->bitmap));
}

bool inpot(LPARAM lp) {
  int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
  const RECT &a = board.cfg->pot;
  return x >= a.left && x <= a.right && y >= a.top && y <= a.bottom;
}

LRESULT CALLBACK BoardWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      board.cfg->paint(dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_GETMINMAXINFO: ModelFixedSize(lp, board.cfg->width, board.cfg->height); return 0;
    case WM_MOUSEMOVE: SetCursor(inpot(lp) ? board.arrow : board.no); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: SetCursor(board.no); return 0;
    case WM_RBUTTONUP:
      if (!inpot(lp)) SetCursor(board.no);
      return 0;
    case WM_LBUTTONUP:
      if (!inpot(lp)) {
        SetCursor(board.no);
        return 0;
      }
      board.trackbarShown = !board.trackbarShown;
      ShowWindow(board.trackbar, board.trackbarShown ? SW_SHOW : SW_HIDE);
      return 0;
    case WM_DESTROY:
      // Closing the board ends the model and the run, and gives the
      // debugger its window back.
      ModelUnhook(board.hooks);
      tev.StopExecution();
      tev.SetTevWindow(SC_RESTORE);
      // The trackbar is a child and is destroyed with its window, so both handles are cleared
      // together.
      if (h == board.window) board.window = board.trackbar = nullptr;
      break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

bool BoardOpen(const BoardConfig *cfg, HINSTANCE self) {
  // Set before the window exists, because creating it already sends WM_GETMINMAXINFO, which reads
  // the configuration.
  board.cfg = cfg;
  InitCommonControls();
  // The first brush tells whether the set exists. Brushes, picture and cursors outlive the window
  // and are used again at the next opening.
  if (!board.leds[0]) {
    static const COLORREF colours[LED_BRUSHES] = {RGB(255, 64, 64),  RGB(128, 10, 10), RGB(64, 255, 64),
                                                  RGB(10, 128, 10),  RGB(255, 255, 0), RGB(192, 192, 10)};
    for (int i = 0; i < LED_BRUSHES; i++) board.leds[i] = CreateSolidBrush(colours[i]);
    board.picture = CreatePatternBrush(makepicture(self, cfg));
    board.arrow = LoadCursor(nullptr, IDC_ARROW);
    board.no = LoadCursor(nullptr, IDC_NO);
  }
  ModelRegisterIcon(self);
  if (!ModelClass(self, "Plakett", BoardWndProc, board.picture)) return false;
  board.window = CreateWindowEx(0, "Plakett", "Ferrow Evaluation Board", WS_OVERLAPPEDWINDOW, 150, 100, 639, 504,
                                nullptr, nullptr, self, nullptr);
  if (!board.window) return false;
  // The size the window keeps, whatever was asked.
  SetWindowPos(board.window, nullptr, 0, 0, cfg->width, cfg->height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  board.trackbar = CreateWindowEx(0, TRACKBAR_CLASS, "Trackbar Control", WS_CHILD | WS_BORDER, cfg->trackx, cfg->tracky,
                                  170, 30, board.window, (HMENU)1000, self, nullptr);
  // The range is set before the position, which the control clamps to it.
  SendMessage(board.trackbar, TBM_SETRANGE, TRUE, MAKELONG(1, 50));
  SendMessage(board.trackbar, TBM_SETPAGESIZE, 0, 1);
  SendMessage(board.trackbar, TBM_SETSEL, FALSE, MAKELONG(1, 50));
  SendMessage(board.trackbar, TBM_SETPOS, TRUE, 1);
  // Matches the creation style, which lacks WS_VISIBLE, so the first click shows the trackbar.
  board.trackbarShown = false;
  return true;
}

int BoardPosition(void) { return (int)SendMessage(board.trackbar, TBM_GETPOS, 0, 0); }
