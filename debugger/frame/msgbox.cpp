// The message boxes: the plain ones through the layer's MessageBox, and the
// coloured multi-line box of dialogs CLRMESS and CLRMESSMORE.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/util.h"
#include "help/helptables.h"

namespace {

MessageBoxHook boxhook;

// A box nobody owns belongs to the window the user works in, or else to the
// frame: it then stays above the frame and the frame takes no input while
// it is up, whatever raised it.
HWND boxowner(HWND owner) {
  if (owner) return owner;
  HWND active = GetActiveWindow();
  if (active && IsWindowEnabled(active) && GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId())
    return active;
  return guiwnds.mainwnd;
}

int showbox(HWND owner, const char *caption, std::string text, UINT type) {
  owner = boxowner(owner);
  if (boxhook) {
    boxhook(caption, text.c_str());
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  }
  // A box's last line break shows nothing; it is left out.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return MessageBox(owner, text.c_str(), caption, type);
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook old = boxhook;
  boxhook = hook;
  return old;
}

// ErrorBox (model/sink.h) of every layer shows this.
static void errorbox(const char *const *texts) {
  std::string joined;
  for (; *texts; texts++) joined += *texts;
  if (CaptureErrorText(joined.c_str())) return;
  showbox(nullptr, "Error", joined, MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND);
}

// The help of the source views' words: the coloured box with the
// information icon.
static int helpbox(void *owner, int more, const char *caption, const char *const *texts) {
  std::string joined;
  for (; *texts; texts++) joined += *texts;
  return MyMultMessShow((HWND)owner, 1, more, caption, joined.c_str(), nullptr);
}

// Kept in every link by the frame library's link options.
extern "C" const int tevframeboxes = [] {
  modelsink.errorbox = errorbox;
  helpmessage = helpbox;
  return 1;
}();

void ErrorBoxFor(HWND owner, const char *text, ...) {
  va_list ap;
  va_start(ap, text);
  std::string joined = jointexts(text, ap);
  va_end(ap);
  showbox(owner, "Error", joined, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
}

int InfoBox(const char *text, ...) {
  va_list ap;
  va_start(ap, text);
  std::string joined = jointexts(text, ap);
  va_end(ap);
  showbox(nullptr, "Info", joined, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  return 0;
}

int ErrorYesNoBox(const char *text, ...) {
  va_list ap;
  va_start(ap, text);
  std::string joined = jointexts(text, ap);
  va_end(ap);
  return showbox(nullptr, "Error", joined, MB_YESNO | MB_ICONWARNING | MB_TASKMODAL) == IDYES;
}

void WarningBox(const char *text) { showbox(nullptr, "Warning", text ? text : "", MB_OK | MB_ICONWARNING | MB_TASKMODAL); }

// ------------------------------------------------------ the coloured box
namespace {

enum { IDC_CLROK = 500, IDC_CLRMORE = 502 };

// Both boxes keep their buttons below the text: the box grows by the text's
// lines and the buttons move down with its lower edge.
const DLGITEMTEMPLATE clrmessitems[] = {
    {"BUTTON", "&OK", IDC_CLROK, 45, 24, 30, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&More", IDC_CLRMORE, 85, 24, 30, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
const DWORD clrmessstyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
const DLGTEMPLATE clrmess = {clrmessstyle, 0, 0, 0, 120, 50, "Message", nullptr, nullptr, nullptr, 0, 1,
                             clrmessitems};
const DLGTEMPLATE clrmessmore = {clrmessstyle, 0, 0, 0, 140, 50, "Message", nullptr, nullptr, nullptr, 0, 2,
                                 clrmessitems};

struct ColourBox {
  int more, icon;
  const char *caption, *text;
};

struct BoxState {
  HICON infoicon;
  int iconw;
  HWND box;            // the box shown, or null
  HHOOK mousehook;
  const ColourBox *params;
  int widest, lines, texth;
} boxes;

COLORREF tablecolour(unsigned char n) { return ColorTable[n < NCOLORS ? n : 1]; }

// Bytes that are not drawn: 0x01 and the colour index after it, the marks
// 0x13-0x16 and the byte after each.
size_t controllen(const char *p) {
  unsigned char c = (unsigned char)*p;
  if (c == 0x01 || (c >= 0x13 && c <= 0x16)) return p[1] ? 2 : 1;
  return 0;
}

void measure(HDC dc, const char *text) {
  int widths[256];
  GetCharWidth(dc, 0, 255, widths);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  boxes.texth = tm.tmHeight;
  boxes.widest = 0;
  boxes.lines = 1;
  int w = 0;
  for (const char *p = text; *p;) {
    if (size_t n = controllen(p)) {
      p += n;
      continue;
    }
    if (*p == '\n') {
      boxes.lines++;
      w = 0;
    } else {
      w += widths[(unsigned char)*p];
    }
    if (w > boxes.widest) boxes.widest = w;
    p++;
  }
}

void layout(HWND dlg) {
  const ColourBox &b = *boxes.params;
  RECT wr;
  GetWindowRect(dlg, &wr);
  int tw = wr.right - wr.left, th = wr.bottom - wr.top;
  HDC dc = GetDC(dlg);
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  measure(dc, b.text);
  SelectObject(dc, old);
  ReleaseDC(dlg, dc);
  int width = boxes.widest + 2 * GetSystemMetrics(SM_CXDLGFRAME) + 40;
  if (b.icon) width += boxes.iconw + 20;
  if (width < tw) width = tw;
  int grow = boxes.lines * boxes.texth;
  int height = th + grow;
  int x = wr.left - (width - tw) / 2, y = wr.top - grow / 2;
  SetWindowPos(dlg, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  HWND ok = GetDlgItem(dlg, IDC_CLROK), more = GetDlgItem(dlg, IDC_CLRMORE);
  auto place = [&](HWND h, int bx) {
    if (!h) return;
    RECT r;
    GetWindowRect(h, &r);
    POINT p{r.left, r.top};
    ScreenToClient(dlg, &p);
    SetWindowPos(h, nullptr, bx, p.y + grow, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  };
  RECT br{0, 0, 0, 0};
  if (ok) GetWindowRect(ok, &br);
  int bw = br.right - br.left;
  if (more) {
    place(ok, (width - 2 * bw) / 3 - 5);
    place(more, (width - 2 * bw) / 6 + width / 2 - 5);
  } else {
    place(ok, (width - bw) / 2 - 5);
  }
}

void paint(HWND dlg) {
  const ColourBox &b = *boxes.params;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  if (b.text) {
    RECT wr;
    GetWindowRect(dlg, &wr);
    int width = wr.right - wr.left;
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, tablecolour(0));
    int left;
    if (b.icon) {
      DrawIcon(dc, 20, 20, boxes.infoicon);
      left = (width - boxes.iconw - boxes.widest - 40) / 2 + boxes.iconw + 20;
    } else {
      left = (width - boxes.widest - 40) / 2 + 20;
    }
    int x = left, y = 30;
    // Runs of plain bytes are drawn at once; the font has fixed widths.
    for (const char *p = b.text; *p;) {
      if (*p == '\n') {
        x = left;
        y += boxes.texth;
        p++;
      } else if (size_t n = controllen(p)) {
        if ((unsigned char)*p == 0x01 && n == 2) SetTextColor(dc, tablecolour((unsigned char)p[1]));
        p += n;
      } else {
        const char *q = p;
        while (*q && *q != '\n' && !controllen(q)) q++;
        TextOut(dc, x, y, p, (int)(q - p));
        SIZE sz;
        GetTextExtentPoint32(dc, p, (int)(q - p), &sz);
        x += sz.cx;
        p = q;
      }
    }
    SelectObject(dc, old);
  }
  EndPaint(dlg, &ps);
}

void endbox(HWND dlg, int result) {
  if (boxes.mousehook) UnhookWindowsHookEx(boxes.mousehook);
  boxes.mousehook = nullptr;
  EndDialog(dlg, result);
}

}  // namespace

// While the box is up, a press on any other window beeps and goes no further.
static LRESULT CALLBACK ColourMessageMouseHook(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0 && boxes.box && wp == WM_LBUTTONDOWN) {
    HWND h = ((MOUSEHOOKSTRUCT *)lp)->hwnd;
    if (h != boxes.box && !IsChild(boxes.box, h)) {
      MessageBeep(MB_OK);
      return 1;
    }
  }
  return CallNextHookEx(boxes.mousehook, code, wp, lp);
}

static INT_PTR CALLBACK ColourMessageProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      boxes.box = dlg;
      boxes.params = (const ColourBox *)lp;
      boxes.mousehook = SetWindowsHookEx(WH_MOUSE, ColourMessageMouseHook, nullptr, GetCurrentThreadId());
      if (boxes.params->caption) SetWindowText(dlg, boxes.params->caption);
      if (boxes.params->text) layout(dlg);
      return TRUE;
    }
    case WM_PAINT:
      paint(dlg);
      return TRUE;
    case WM_CLOSE:
      endbox(dlg, 1);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_CLROK: endbox(dlg, 0); return TRUE;
        case IDC_CLRMORE:
        case IDCANCEL: endbox(dlg, 1); return TRUE;
      }
      break;
  }
  return FALSE;
}

void InitMessageBoxes(void) {
  boxes.infoicon = LoadIcon(nullptr, IDI_INFORMATION);
  boxes.iconw = GetSystemMetrics(SM_CXICON);
  RegisterDialogResource(FrameInstance(), "CLRMESS", &clrmess);
  RegisterDialogResource(FrameInstance(), "CLRMESSMORE", &clrmessmore);
}

namespace {

// Without a display nobody sees the box: its text, without the colour bytes
// and marks, goes to the error output as the plain boxes' does.
void printheadless(const char *caption, const std::string &text) {
  const char *mode = getenv("TQ_DISPLAY");
  bool headless = (mode && !strcmp(mode, "none")) || (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"));
  if (!headless) return;
  std::string plain;
  for (const char *p = text.c_str(); *p;) {
    if (size_t n = controllen(p)) {
      p += n;
      continue;
    }
    plain += *p++;
  }
  while (!plain.empty() && plain.back() == '\n') plain.pop_back();
  fflush(stdout);   // what was printed before the box comes first
  fprintf(stderr, "%s: %s\n", caption ? caption : "Message", plain.c_str());
  fflush(stderr);
}

}  // namespace

extern "C" int MyMultMessShow(HWND owner, int icon, int more, const char *caption, ...) {
  va_list ap;
  va_start(ap, caption);
  std::string text = jointexts(va_arg(ap, const char *), ap);
  va_end(ap);
  printheadless(caption, text);
  if (!boxes.infoicon) InitMessageBoxes();
  ColourBox b{more, icon, caption, text.c_str()};
  // A box shown from inside another keeps the outer one's state for later.
  BoxState saved = boxes;
  owner = boxowner(owner);
  INT_PTR r = DialogBoxParam(FrameInstance(), more ? "CLRMESSMORE" : "CLRMESS", owner, ColourMessageProc, (LPARAM)&b);
  if (r == -1) {
    // The resources went (a fresh instance): register them again once.
    InitMessageBoxes();
    r = DialogBoxParam(FrameInstance(), more ? "CLRMESSMORE" : "CLRMESS", owner, ColourMessageProc, (LPARAM)&b);
  }
  saved.infoicon = boxes.infoicon;
  saved.iconw = boxes.iconw;
  boxes = saved;
  return (int)r;
}
