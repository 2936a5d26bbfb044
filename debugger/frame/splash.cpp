// The splash window of the start and the about box, with the version texts.
#include <algorithm>
#include <cstdio>
#include <string>

#include "frame/gui.h"

// Shows two windows that share the version constants: a modeless splash drawn by hand and a modal
// about box filled from static controls. ShowSplash stores the icon and texts in the shared splash
// state, then creates the dialog, whose WM_INITDIALOG computes fonts and rectangles that later
// paints just read. Since the splash is modeless, its messages must be dispatched after creation,
// which WaitSplash does for a given time. CloseSplash destroys the window and, through WM_DESTROY,
// its fonts. A non-null splashwnd marks the splash as open throughout.
HWND splashwnd;
VersionTexts versiontexts;

namespace {

const char kVersion[] = "V5.6.16";
const char kKernelDate[] = "06 OCT 2010";
const char kProcessor[] = "P2.4b";
const char kProcessorDate[] = "05 OCT 2010";
const char kNotice[] = "Source level debugger and simulator";
const char kFormat[] = "Ferrow Format";
const char kAboutLine[] = "for PPC SIMULATION";

// The texts in drawing order: version, product line, notice, format name.
enum { S_VERSION, S_PRODUCT, S_NOTICE, S_FORMAT, NSPLASHTEXTS };

// The fonts live from WM_INITDIALOG to WM_DESTROY. The icon is borrowed: nothing here destroys it,
// so it must stay valid while the splash is up. The rectangles are in client coordinates and give
// the place of the shadow, not of the text above it.
struct SplashState {
  HICON icon;
  std::string texts[NSPLASHTEXTS];
  HFONT fonts[NSPLASHTEXTS];
  RECT rects[NSPLASHTEXTS];
  RECT iconrect;
} splash;

// Own colour, then the shadow's, one pixel lower and to the right.
const COLORREF textcolours[NSPLASHTEXTS][2] = {
    {0xff0000, 0x000000}, {0x000000, 0x808080}, {0x808080, 0xffffff}, {0x000000, 0xffffff}};

// An empty text measures 0 by 0, so layout can add its size without a special case.
SIZE measure(HDC dc, int i) {
  RECT r{0, 0, 0, 0};
  HGDIOBJ old = SelectObject(dc, splash.fonts[i]);
  if (!splash.texts[i].empty()) DrawText(dc, splash.texts[i].c_str(), -1, &r, DT_CALCRECT | DT_CENTER);
  SelectObject(dc, old);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Must run after the texts and icon are set, and once per window, as it creates the fonts without
// freeing earlier ones.
void layout(HWND dlg) {
  HDC dc = GetDC(nullptr);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  const int scale[NSPLASHTEXTS] = {4, 2, 1, 1};
  for (int i = 0; i < NSPLASHTEXTS; i++)
    splash.fonts[i] = CreateFont(scale[i] * tm.tmHeight, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_ROMAN,
                                 "Times New Roman Bold Italic");
  SIZE sz[NSPLASHTEXTS];
  for (int i = 0; i < NSPLASHTEXTS; i++) sz[i] = measure(dc, i);
  ReleaseDC(nullptr, dc);

  // Without an icon its width is 0, and the sums below then reserve no room for it.
  int icon = splash.icon ? 32 : 0;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
  int tall = std::max<int>(icon, sz[S_VERSION].cy);
  // The icon's width is counted twice because the version text stays centred: the room it needs on
  // the left is matched on the right.
  int cw = std::max<int>({sz[S_VERSION].cx + 2 * icon + 16, sz[S_PRODUCT].cx, sz[S_NOTICE].cx, sz[S_FORMAT].cx});
  // This floor makes the window at least half the screen wide. With sw 1920 and fx 3, cw is at
  // least 960 - 32 - 6 = 922, and w comes to 922 + 6 + 32 = 960. The height follows the same rule.
  cw = std::max(cw, sw / 2 - 32 - 2 * fx);
  int ch = std::max<int>(tall + sz[S_PRODUCT].cy + sz[S_NOTICE].cy + sz[S_FORMAT].cy + 16, sh / 2 - 32 - 2 * fy);
  int w = cw + 2 * fx + 32, h = ch + 2 * fy + 32;
  SetWindowPos(dlg, nullptr, (sw - w) / 2, (sh - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

  RECT client;
  GetClientRect(dlg, &client);
  int width = client.right;
  int missing = splash.texts[S_PRODUCT].empty() + splash.texts[S_NOTICE].empty();
  // Four equal gaps go above the version row, the product line and the notice, and below the
  // notice; an empty product or notice takes its gap away. With ch 502, tall 80, product 40 and
  // notice 20, gap is (518 - 140) / 4 = 94; without the product it is (518 - 100) / 3 = 139. The
  // format line is not counted, as it sits inside the last gap.
  int gap = (ch + 16 - tall - sz[S_PRODUCT].cy - sz[S_NOTICE].cy) / (4 - missing);
  auto centred = [&](int i, int top) {
    int left = (width - sz[i].cx) / 2;
    splash.rects[i] = RECT{left, top, left + sz[i].cx, top + sz[i].cy};
  };
  const int margin = 8;
  int top = margin + gap;
  centred(S_VERSION, top + (tall - sz[S_VERSION].cy) / 2);
  int left = splash.rects[S_VERSION].left;
  // Centres the icon between the window's left edge and the version text: with left 56 and icon 32
  // it spans 12 to 44.
  splash.iconrect = RECT{(left - icon) / 2, top + (tall - icon) / 2, (left - icon) / 2 + icon, top + (tall + icon) / 2};
  top += tall;
  if (!splash.texts[S_PRODUCT].empty()) top += gap;
  centred(S_PRODUCT, top);
  top += sz[S_PRODUCT].cy;
  if (!splash.texts[S_NOTICE].empty()) top += gap;
  centred(S_NOTICE, top);
  centred(S_FORMAT, splash.rects[S_NOTICE].bottom + 10);
}

void paint(HWND dlg) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  SetBkMode(dc, TRANSPARENT);
  // Selected just to obtain the DC's original font, which goes back before EndPaint so that none
  // of the splash's fonts stays selected.
  HGDIOBJ old = SelectObject(dc, splash.fonts[0]);
  for (int i = 0; i < NSPLASHTEXTS; i++) {
    if (splash.texts[i].empty()) continue;
    SelectObject(dc, splash.fonts[i]);
    RECT r = splash.rects[i];
    // The shadow goes first so that the text, moved one pixel up and left, covers it. A COLORREF
    // holds blue in its high byte, so the version's 0xff0000 is blue.
    SetTextColor(dc, textcolours[i][1]);
    DrawText(dc, splash.texts[i].c_str(), -1, &r, DT_CENTER);
    OffsetRect(&r, -1, -1);
    SetTextColor(dc, textcolours[i][0]);
    DrawText(dc, splash.texts[i].c_str(), -1, &r, DT_CENTER);
  }
  SelectObject(dc, old);
  if (splash.icon) DrawIcon(dc, splash.iconrect.left, splash.iconrect.top, splash.icon);
  EndPaint(dlg, &ps);
}

INT_PTR CALLBACK SplashProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      splashwnd = dlg;
      layout(dlg);
      // FALSE keeps the dialog manager from setting the keyboard focus.
      return FALSE;
    case WM_PAINT:
      paint(dlg);
      return TRUE;
    case WM_DESTROY:
      // Clearing each handle after deletion lets a later ShowSplash start afresh.
      for (HFONT &f : splash.fonts) {
        if (f) DeleteObject(f);
        f = nullptr;
      }
      splashwnd = nullptr;
      return TRUE;
  }
  return FALSE;
}

// The dialog that holds the about box's texts.
const DLGITEMTEMPLATE aboutitems[] = {
    {"STATIC", "Tev", -1, 10, 8, 180, 10, WS_VISIBLE | SS_CENTER, 0},
    {"STATIC", "", 115, 10, 20, 180, 10, WS_VISIBLE | SS_CENTER, 0},
    {"STATIC", "", 141, 10, 36, 180, 10, WS_VISIBLE | SS_CENTER, 0},
    {"STATIC", "", 142, 10, 48, 180, 10, WS_VISIBLE | SS_CENTER, 0},
    {"STATIC", "", 116, 10, 60, 180, 10, WS_VISIBLE | SS_CENTER, 0},
    {"STATIC", "", 144, 10, 74, 180, 10, WS_VISIBLE | SS_CENTER, 0},
    {"BUTTON", "OK", IDOK, 80, 90, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const DLGTEMPLATE abouttemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                                   0,
                                   0,
                                   0,
                                   200,
                                   110,
                                   "About Tev",
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   0,
                                   (int)(sizeof aboutitems / sizeof *aboutitems),
                                   aboutitems};

// The about box's help context while it is open.
enum { ABOUTHELP = 113 };
// Holds what EnterDialogHelp returned until LeaveDialogHelp gets it back; there is one slot, so
// about boxes must not nest.
WORD aboutsavedhelp;

INT_PTR CALLBACK AboutBoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      aboutsavedhelp = EnterDialogHelp(ABOUTHELP);
      // An empty kernel text means that BuildVersionTexts has not run yet.
      if (!versiontexts.kernel[0]) BuildVersionTexts();
      SetDlgItemText(dlg, 144, kNotice);
      SetDlgItemText(dlg, 141, versiontexts.kernel);
      SetDlgItemText(dlg, 142, versiontexts.processor);
      SetDlgItemText(dlg, 115, kAboutLine);
      SetDlgItemText(dlg, 116, kFormat);
      return TRUE;
    case WM_COMMAND:
      // Esc and the close box arrive as IDCANCEL, so they too restore the help context before the
      // dialog ends.
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        LeaveDialogHelp(aboutsavedhelp);
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

// While a splash is open, a further call returns 1 and ignores its arguments. A null product line
// becomes an empty text, which is neither drawn nor given a gap.
int ShowSplash(HICON icon, const char *productline) {
  if (splashwnd) return 1;
  splash.icon = icon;
  splash.texts[S_VERSION] = kVersion;
  splash.texts[S_PRODUCT] = productline ? productline : "";
  splash.texts[S_NOTICE] = kNotice;
  splash.texts[S_FORMAT] = kFormat;
  static const DLGTEMPLATE tmpl = {WS_POPUP | WS_VISIBLE | WS_DLGFRAME, 0, 0, 0, 100, 50, nullptr, nullptr,
                                   nullptr, nullptr, 0, 0, nullptr};
  // WM_INITDIALOG runs inside this call, so the texts and icon must already be stored; it also
  // sets splashwnd, from which the result is taken.
  CreateDialogIndirectParam(FrameInstance(), &tmpl, nullptr, SplashProc, 0);
  return splashwnd != nullptr;
}

void WaitSplash(DWORD ms) {
  // A timer wakes the wait; messages meanwhile are dispatched, so that the
  // splash is painted and shown.
  UINT_PTR timer = SetTimer(nullptr, 0, ms, nullptr);
  // The signed difference below survives the tick count's wrap: from 0xFFFFFFF0 with ms 100, end
  // is 0x54 and the difference is still 100. It needs ms below 2^31; a larger value, like 0, ends
  // the wait at once.
  DWORD end = GetTickCount() + ms;
  MSG m;
  while ((int32_t)(end - GetTickCount()) > 0) {
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // PeekMessage has removed the quit message, so it is posted again for the caller's own
        // message loop.
        PostQuitMessage((int)m.wParam);
        break;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
      continue;
    }
    WaitMessage();
  }
  KillTimer(nullptr, timer);
}

// DestroyWindow delivers WM_DESTROY before it returns, so the fonts are freed and splashwnd is
// null by then; a second call does nothing.
void CloseSplash(void) {
  if (splashwnd) DestroyWindow(splashwnd);
}

// snprintf cuts a text that is too long for its buffer and still ends it in a NUL.
void BuildVersionTexts(void) {
  snprintf(versiontexts.kernel, sizeof versiontexts.kernel, "Kernel: %s (%s - 32 bits)", kVersion, kKernelDate);
  snprintf(versiontexts.processor, sizeof versiontexts.processor, "Processor: %s (%s)", kProcessor,
           kProcessorDate);
}

// The template is registered first because DialogBox finds it by name. The call returns once the
// user has closed the box.
void ShowAboutBox(HWND owner) {
  RegisterDialogResource(FrameInstance(), "AboutBox", &abouttemplate);
  DialogBox(FrameInstance(), "AboutBox", owner, AboutBoxProc);
}
