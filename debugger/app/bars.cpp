// The main frame's button bar and status bar with its gauge, and the status
// exports.
#include <cstring>

#include "command/runstate.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "views/viewsvc.h"

namespace {

// GAUGERIGHT is measured from the bar's right edge to the gauge's left edge, so a gauge of 100
// pixels leaves 20 free on its right.
enum { BARID = 1000, STATUSID = 20000, GAUGEW = 100, GAUGERIGHT = 120 };

struct BarEntry {
  const char *bitmap;   // null: the common controls' open-file image; "" a separator
  int id;
  BYTE style;
  const char *tip;
};
// The order here is the order on the bar from left to right. The size is fixed at 26: a slot left
// unfilled would be all zero, which CreateButtonBar takes for a plain button with the open-file
// image.
const BarEntry barentries[26] = {
    {"", 0, TBSTYLE_SEP, nullptr},
    {nullptr, 101, TBSTYLE_BUTTON, "Load File"},
    {"", 0, TBSTYLE_SEP, nullptr},
    {"HALTORmap", 805, TBSTYLE_BUTTON, "Set Breakpoint"},
    {"DBREAKmap", 806, TBSTYLE_BUTTON, "Set Data Breakpoint"},
    {"", 0, TBSTYLE_SEP, nullptr},
    {"ISTEPmap", 204, TBSTYLE_BUTTON, "Assembler Step"},
    {"", 0, TBSTYLE_SEP, nullptr},
    {"CSTEPmap", 203, TBSTYLE_BUTTON, "C Step"},
    {"OSTEPmap", 205, TBSTYLE_BUTTON, "Step Over"},
    {"", 0, TBSTYLE_SEP, nullptr},
    {"GOmap", 201, TBSTYLE_BUTTON, "Go"},
    {"STOPmap", 1, TBSTYLE_BUTTON, "Stop Execution"},
    {"", 0, TBSTYLE_SEP, nullptr},
    {"PROJECTmap", 301, TBSTYLE_CHECK, "Toggle Project Window"},
    {"COMMANDmap", 300, TBSTYLE_CHECK, "Toggle Command Window"},
    {"", 0, TBSTYLE_SEP, nullptr},
    {"DISAmap", 320, TBSTYLE_CHECK, "Toggle Disassembly Window"},
    {"REGSmap", 310, TBSTYLE_CHECK, "Toggle Registers Window"},
    {"STACKmap", 330, TBSTYLE_CHECK, "Toggle Stack Window"},
    {"", 0, TBSTYLE_SEP, nullptr},
    {"LOCSmap", 335, TBSTYLE_CHECK, "Toggle Locals Window"},
    {"GLOBSmap", 336, TBSTYLE_CHECK, "Toggle Globals Window"},
    {"MONITmap", 340, TBSTYLE_CHECK, "Toggle Monitor Window"},
    {"", 0, TBSTYLE_SEP, nullptr},
    {"MEMORYmap", 360, TBSTYLE_BUTTON, "Memory Window"},
};

// Buttons that extensions add.
const struct {
  int id;
  const char *tip;
} extratips[] = {{211, "Assembler Step Interrupts Masked"},
                 {216, "C Step Interrupts Masked"},
                 {1200, "Toggle Terminal Window"}};

// TB_SETSTATE replaces the whole state, so callers pass every flag that is to stay set. For that
// reason a toggle button goes through CheckBarButton: SetButtonState would drop its check mark.
void setstate(int id, BYTE state) {
  if (bars.buttonbar) SendMessage(bars.buttonbar, TB_SETSTATE, id, MAKELONG(state, 0));
}

// Worked out afresh from the client area at each call, so the gauge follows a resize. With a
// client width of 800 it spans 680 to 780. The status bar must exist.
RECT gaugebox(void) {
  RECT r;
  GetClientRect(bars.statusbar, &r);
  RECT g;
  g.left = r.right - GAUGERIGHT;
  g.right = g.left + GAUGEW;
  g.top = 2;
  g.bottom = bars.statush - 2;
  return g;
}

void drawgauge(HDC dc) {
  if (!bars.gaugeon || !bars.total) return;
  RECT g = gaugebox();
  DrawFrame3D(dc, &g, 1);
  // In 64 bits and clamped: a count past the total fills the box, no more.
  uint64_t count = bars.count < bars.total ? bars.count : bars.total;
  RECT fill = g;
  // The division rounds down: 50 of 200 fills 25 pixels, while 1 of 200 gives 0 and nothing is
  // filled. The early return above keeps a zero total out of the divisor.
  fill.right = g.left + (LONG)((uint64_t)GAUGEW * count / bars.total);
  if (fill.right > fill.left) FillRect(dc, &fill, bars.red);
}

// The status bar's own procedure, saved by ShowStatusBar when it installs StatusGaugeProc, which
// passes every message on to it.
WNDPROC statusproc;

// The gauge is drawn over the bar's own painting, so that it outlives a
// repaint of the bar.
LRESULT CALLBACK StatusGaugeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = CallWindowProc(statusproc, h, msg, wp, lp);
  if (msg == WM_PAINT && bars.gaugeon && bars.total) {
    HDC dc = GetDC(h);
    drawgauge(dc);
    ReleaseDC(h, dc);
  }
  return r;
}

LRESULT setpart(int part, const char *text) {
  if (!bars.statusbar) return 0;
  return SendMessage(bars.statusbar, SB_SETTEXT, part, (LPARAM)(text ? text : ""));
}

}  // namespace

// Separators have a null tip, so their shared id 0 finds nothing. The texts are literals that live
// as long as the program, which lets ButtonBarTooltip hand out the pointer without a copy.
const char *ButtonTooltipText(int id) {
  for (const BarEntry &e : barentries)
    if (e.tip && e.id == id) return e.tip;
  for (const auto &e : extratips)
    if (e.id == id) return e.tip;
  return nullptr;
}

HWND CreateButtonBar(void) {
  HINSTANCE inst = FrameInstance();
  HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, nullptr, WS_CHILD | TBSTYLE_TOOLTIPS, 0, 0, 0, 0, guiwnds.mainwnd,
                            (HMENU)(INT_PTR)BARID, inst, nullptr);
  if (!bar) return nullptr;
  bars.buttonbar = bar;
  // The toolbar has to know the structure size before any bitmap or button is added.
  SendMessage(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBADDBITMAP std{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
  // TB_ADDBITMAP returns the index of the first image it added, and the STD_ constants count from
  // there.
  int stdbase = (int)SendMessage(bar, TB_ADDBITMAP, 0, (LPARAM)&std);
  for (const BarEntry &e : barentries) {
    TBBUTTON b{};
    b.idCommand = e.id;
    b.fsStyle = e.style;
    // Stop has nothing to stop until a run starts (SetRunButtons).
    b.fsState = e.id == 1 ? TBSTATE_INDETERMINATE : TBSTATE_ENABLED;
    if (e.style == TBSTYLE_SEP) {
      b.fsState = 0;
    } else if (!e.bitmap) {
      b.iBitmap = stdbase + STD_FILEOPEN;
    } else {
      HBITMAP bmp =
          (HBITMAP)LoadImage(inst, e.bitmap, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT);
      TBADDBITMAP add{nullptr, (UINT_PTR)bmp};
      // A bitmap that cannot be loaded leaves the button without an image.
      b.iBitmap = bmp ? (int)SendMessage(bar, TB_ADDBITMAP, 1, (LPARAM)&add) : -1;
    }
    SendMessage(bar, TB_ADDBUTTONS, 1, (LPARAM)&b);
  }
  SendMessage(bar, TB_AUTOSIZE, 0, 0);
  RECT r;
  GetWindowRect(bar, &r);
  bars.buttonh = r.bottom - r.top;
  LayoutMainWindow(1);
  ShowWindow(bar, SW_SHOW);
  return bar;
}

// Returns 1 for any tooltip request, even when the id has no text, and 0 for other notifications.
int ButtonBarTooltip(LPARAM lp) {
  NMHDR *hdr = (NMHDR *)lp;
  if (!hdr || hdr->code != TTN_NEEDTEXT) return 0;
  NMTTDISPINFO *info = (NMTTDISPINFO *)lp;
  const char *tip = ButtonTooltipText((int)hdr->idFrom);
  if (tip) info->lpszText = (LPSTR)tip;
  return 1;
}

void SetButtonState(int id, int enabled) { setstate(id, enabled ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE); }

void CheckBarButton(int id, int checked) {
  setstate(id, checked ? TBSTATE_CHECKED | TBSTATE_ENABLED : TBSTATE_ENABLED);
}

// Stop is the inverse of the load, breakpoint, step and go buttons. The window toggles and the
// memory button keep their state during a run.
void SetRunButtons(int running) {
  if (viewprobe) viewprobe("controls", running ? "1" : "0");
  for (int id : {101, 805, 806, 204, 203, 205, 201}) SetButtonState(id, !running);
  SetButtonState(1, running);
}

// Showing twice returns the same window. Hiding leaves the gauge's total and count alone, so a
// gauge still on is drawn again once a new bar paints.
HWND ShowStatusBar(int on) {
  if (!on) {
    if (bars.statusbar) DestroyWindow(bars.statusbar);
    bars.statusbar = nullptr;
    bars.statush = 0;
    return nullptr;
  }
  if (bars.statusbar) return bars.statusbar;
  HWND sb = CreateWindowEx(0, STATUSCLASSNAME, nullptr, WS_CHILD, 0, 0, 0, 0, guiwnds.mainwnd,
                           (HMENU)(INT_PTR)STATUSID, FrameInstance(), nullptr);
  if (!sb) return nullptr;
  bars.statusbar = sb;
  statusproc = (WNDPROC)SetWindowLongPtr(sb, GWLP_WNDPROC, (LONG_PTR)StatusGaugeProc);
  bars.statusfont = (HFONT)SendMessage(sb, WM_GETFONT, 0, 0);
  RECT r;
  GetWindowRect(sb, &r);
  bars.statush = r.bottom - r.top + 1;
  SetStatusParts();
  ShowWindow(sb, SW_SHOW);
  return sb;
}

void SetStatusParts(void) {
  if (!bars.statusbar || !guiwnds.mainwnd) return;
  RECT c;
  GetClientRect(guiwnds.mainwnd, &c);
  int t = (int)(c.right - c.left - 20 - 120) / 3;
  // These are right edges, not widths. A client width of 1000 gives t = 286 and edges 286, 552 and
  // 858, so the last part ends short of the gauge, which starts at 880.
  int ends[3] = {t, 2 * t - 20, 3 * t};
  SendMessage(bars.statusbar, SB_SETPARTS, 3, (LPARAM)ends);
}

// Writes the same part as LeftStatus, but also reports the text to viewprobe when one is set.
void SetStatusText(const char *text) {
  if (viewprobe) viewprobe("status", text);
  setpart(0, text);
}

extern "C" {

LRESULT LeftStatus(const char *text) { return setpart(0, text); }
LRESULT MiddleStatus(const char *text) { return setpart(1, text); }
LRESULT RightStatus(const char *text) { return setpart(2, text); }

// Each call sets the count back to zero, so switching on again starts a new measure with the same
// brush. The bar is invalidated with erasing, which wipes the old fill.
void WinStatGauge(int on, uint32_t total) {
  if (on) {
    if (!bars.red) bars.red = CreateSolidBrush(0xff);
    bars.gaugeon = 1;
    bars.total = total;
  } else {
    bars.gaugeon = 0;
    bars.total = 0;
    if (bars.red) DeleteObject(bars.red);
    bars.red = nullptr;
  }
  bars.count = 0;
  if (bars.statusbar) InvalidateRect(bars.statusbar, nullptr, TRUE);
}

void WinStatGaugeAdd(uint32_t n) {
  if (!bars.gaugeon) return;
  // Counted even while the bar is hidden, so that a bar shown later has the right fill. Within one
  // measure the fill does not shrink, so it can be drawn over the last one without erasing.
  bars.count += n;
  if (!bars.statusbar) return;
  // A pending repaint of the bar first, so that it does not wipe the gauge.
  UpdateWindow(bars.statusbar);
  HDC dc = GetDC(bars.statusbar);
  drawgauge(dc);
  ReleaseDC(bars.statusbar, dc);
}

}  // extern "C"
