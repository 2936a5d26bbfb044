// The custom controls: registration from the standard classes, the input
// filters and the painting of the 3D group box and the 3D text.
#include "frame/customctl.h"

#include <string>
#include <vector>

#include "command/messages.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"

namespace {

// A subclass of a standard control: its base's procedure, kept when it was
// registered, and its atom (0 while not registered).
struct Subclass {
  // Each row gives the class name to register and the standard class it is built on.
  const char *name, *base;
  WNDPROC proc;
  int extra;        // window bytes added to the base's
  // Null until registersubclass has filled it. base() calls through it, so no window of the class
  // may exist before then.
  WNDPROC baseproc;
  // Equals the base's own cbWndExtra. Added bytes are addressed from here, so the base's data
  // below them is never overwritten.
  int words;        // where the added bytes start
  ATOM atom;
};

// These are the row numbers of subclasses[]. A class's position here must match its row there,
// because registration, removal and base() all find the class by this index.
enum { DISABLEDBOX, GROUP3D, GENEDIT, HEXEDIT, READEDIT, MASKEDIT, NUMEDIT, TEXT3D, NSUBCLASSES };

// Declared ahead because the table below needs their addresses before the bodies appear.
LRESULT CALLBACK disabledboxproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK group3dproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK geneditproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK hexeditproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK readeditproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK maskeditproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK numeditproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK text3dproc(HWND, UINT, WPARAM, LPARAM);

// The last three values of each row are filled in by registersubclass. Only GROUP3D asks for
// window bytes of its own, to remember its font.
Subclass subclasses[NSUBCLASSES] = {
    {"DISABLEDBOX", "LISTBOX", disabledboxproc, 0, nullptr, 0, 0},
    {"GROUP3D", "BUTTON", group3dproc, WW_G3D_WORDS, nullptr, 0, 0},
    {"GENEDIT", "EDIT", geneditproc, 0, nullptr, 0, 0},
    {"HEXEDIT", "EDIT", hexeditproc, 0, nullptr, 0, 0},
    {"READEDIT", "EDIT", readeditproc, 0, nullptr, 0, 0},
    {"MASKEDIT", "EDIT", maskeditproc, 0, nullptr, 0, 0},
    {"NUMEDIT", "EDIT", numeditproc, 0, nullptr, 0, 0},
    {"TEXT3D", "STATIC", text3dproc, 0, nullptr, 0, 0},
};

struct Gauge {
  ATOM atom;
  HBRUSH brush;   // solid red: the gauge is its background
};
Gauge gauge;

// Copies the system class's description and changes only what differs, so style, cursor and
// background stay those of the base. Answers 0 when the base is not found or the registration
// fails.
ATOM registersubclass(int which) {
  Subclass &s = subclasses[which];
  WNDCLASS wc{};
  // Only the system's own class: an application class of that name is not the base.
  if (!GetClassInfo(nullptr, s.base, &wc)) return 0;
  // The base's procedure and byte count must be saved before the lines below overwrite them in wc.
  // A base with 8 extra bytes, for example, gives words = 8, and the added bytes start at offset
  // 8.
  s.baseproc = wc.lpfnWndProc;
  s.words = wc.cbWndExtra;
  wc.lpfnWndProc = s.proc;
  // GetClassInfo filled in the system's values. The new class has to belong to the frame's module,
  // since unregistersubclass looks it up by that instance.
  wc.hInstance = FrameInstance();
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = s.name;
  wc.cbWndExtra += s.extra;
  // On failure this stores 0, which later tells unregistersubclass that there is nothing to
  // remove.
  s.atom = RegisterClass(&wc);
  return s.atom;
}

void unregistersubclass(int which) {
  Subclass &s = subclasses[which];
  // Makes the call harmless for a class that was never registered and for a second call.
  if (!s.atom) return;
  UnregisterClass(s.name, FrameInstance());
  s.atom = 0;
}

// The saved procedure goes through CallWindowProc because Windows may hand out a handle instead of
// a plain function address, and such a handle cannot be called directly.
inline LRESULT base(int which, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return CallWindowProc(subclasses[which].baseproc, h, msg, wp, lp);
}

// ------------------------------------------------------------ DISABLEDBOX
LRESULT CALLBACK disabledboxproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Only client-area mouse buttons are taken, so the list cannot be selected from with the mouse.
  // Keys, painting and clicks on the scroll bar, which arrive as non-client messages, still reach
  // the list box.
  switch (msg) {
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    ErrorBeep();
    return 1;
  // Releases and double clicks are dropped silently. A double click sends down, up, double click,
  // up, so the user hears one beep, not several.
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONUP:
  case WM_MBUTTONDBLCLK:
    return 1;
  }
  return base(DISABLEDBOX, h, msg, wp, lp);
}

// ------------------------------------------------------------ edit filters
inline bool ishex(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Backspace (0x08) and the Ctrl key combinations arrive as WM_CHAR too. They must pass the filter,
// or the user could not correct what was typed.
inline bool iscontrol(int c) { return c < 0x20 || c == 0x7f; }

// WM_CHAR through the filter: a refused character beeps and is swallowed.
LRESULT filterchar(int which, bool (*accept)(int), HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR) {
    // Keeps one byte, so characters above 0x7f give 128 to 255 and not negative numbers. None of
    // the accept functions below takes them.
    int c = (int)(wp & 0xff);
    if (!iscontrol(c) && !accept(c)) {
      ErrorBeep();
      return 1;
    }
  }
  return base(which, h, msg, wp, lp);
}

// The accept functions judge one character at a time and know nothing of its position: "0x1F"
// passes, and so does "x1x".
bool genchar(int c) { return ishex(c) || c == '$' || c == '%' || c == 'X' || c == 'x'; }
bool hexchar(int c) { return ishex(c) || c == 'X' || c == 'x'; }
bool maskchar(int c) { return ishex(c) || c == '?' || c == 'X' || c == 'x'; }
bool numchar(int c) { return c >= '0' && c <= '9'; }

// In each of these procedures the index and the accept function must belong to the same class as
// the table row that names the procedure.
LRESULT CALLBACK geneditproc(HWND h, UINT m, WPARAM w, LPARAM l) { return filterchar(GENEDIT, genchar, h, m, w, l); }
LRESULT CALLBACK hexeditproc(HWND h, UINT m, WPARAM w, LPARAM l) { return filterchar(HEXEDIT, hexchar, h, m, w, l); }
LRESULT CALLBACK maskeditproc(HWND h, UINT m, WPARAM w, LPARAM l) { return filterchar(MASKEDIT, maskchar, h, m, w, l); }
LRESULT CALLBACK numeditproc(HWND h, UINT m, WPARAM w, LPARAM l) { return filterchar(NUMEDIT, numchar, h, m, w, l); }

// Read-only text that can still be selected: no character reaches the edit,
// and neither do the keys and commands that would change the text.
LRESULT CALLBACK readeditproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_CHAR:
  case WM_CUT:
  case WM_PASTE:
  case WM_CLEAR:
  case WM_UNDO:
    return 1;
  case WM_KEYDOWN:
    // Delete produces no WM_CHAR, so it needs its own case. The arrow keys go on to the base,
    // which moves the caret and the selection.
    if (wp == VK_DELETE) return 1;
    break;
  }
  return base(READEDIT, h, msg, wp, lp);
}

// ---------------------------------------------------------------- GROUP3D
std::string windowtext(HWND h) {
  // The extra byte holds the NUL that GetWindowText writes. The resize below then cuts the string
  // to the characters actually copied, which gives an empty string for a window without text.
  std::string s((size_t)GetWindowTextLength(h) + 1, '\0');
  s.resize((size_t)GetWindowText(h, s.data(), (int)s.size()));
  return s;
}

// The title as drawn: the characters and, for each, whether it is
// underlined. "&x" underlines x; "&&" is one '&'.
struct Glyph {
  char c;
  bool underlined;
};
// "&Run && go" gives an underlined R, then "un & go" without underlines. An '&' at the very end
// marks nothing and is left out.
std::vector<Glyph> titleglyphs(const std::string &title) {
  std::vector<Glyph> out;
  for (size_t i = 0; i < title.size(); i++) {
    if (title[i] != '&') {
      out.push_back({title[i], false});
    } else if (i + 1 < title.size() && title[i + 1] == '&') {
      out.push_back({'&', false});
      i++;
    } else if (i + 1 < title.size()) {
      out.push_back({title[++i], true});
    }
  }
  return out;
}

// Replaces the button's painting completely: three frames first, then the title, one character at
// a time because the font can change between letters.
void paintgroup3d(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  // The bytes are zero until a WM_SETFONT has been seen. The font already in the device context
  // serves until then.
  HFONT font = (HFONT)GetWindowLongPtr(h, subclasses[GROUP3D].words + WW_G3D_FONT);
  if (!font) font = (HFONT)GetCurrentObject(dc, OBJ_FONT);
  LOGFONT lf{};
  GetObject(font, sizeof lf, &lf);
  // The underlined font is the same font with one attribute changed, so marked letters match the
  // rest of the title.
  lf.lfUnderline = 1;
  HFONT underlined = CreateFontIndirect(&lf);
  HGDIOBJ oldfont = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int th = tm.tmHeight;

  RECT r;
  GetClientRect(h, &r);
  // The frames lie just outside their rectangles; the outer one on the
  // client's own edge.
  RECT outer{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  DrawFrame3D(dc, &outer, 1);
  // With a text height of 16 the title band spans rows 3 to 21 and this rectangle starts at row
  // 26, so the two frames do not touch.
  RECT inner{r.left + 4, r.top + th + 10, r.right - 4, r.bottom - 4};
  DrawFrame3D(dc, &inner, 0);
  RECT band{4, 3, r.right - 4, th + 5};
  DrawFrame3D(dc, &band, 0);

  // Lets the parent set the text and background colours in dc, as it would for a static control.
  // It must come before the TextOut calls.
  SendMessage(GetParent(h), WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)h);
  std::vector<Glyph> glyphs = titleglyphs(windowtext(h));
  // Centred on what is drawn: the '&' that marks a letter takes no room.
  int width = 0;
  // The measured widths are kept, so the drawing loop advances by exactly what the centring
  // counted.
  std::vector<int> adv(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); i++) {
    SelectObject(dc, glyphs[i].underlined ? underlined : font);
    SIZE sz{};
    GetTextExtentPoint32(dc, &glyphs[i].c, 1, &sz);
    adv[i] = sz.cx;
    width += sz.cx;
  }
  // A 60 pixel title in a 200 pixel client starts at 70. A title wider than the client gives a
  // negative start and is cut at both ends.
  int x = (r.right - r.left - width) / 2;
  for (size_t i = 0; i < glyphs.size(); i++) {
    SelectObject(dc, glyphs[i].underlined ? underlined : font);
    TextOut(dc, x, 3, &glyphs[i].c, 1);
    x += adv[i];
  }
  // A font must not be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, oldfont);
  DeleteObject(underlined);
  EndPaint(h, &ps);
}

LRESULT CALLBACK group3dproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_SETFONT:
    // Keeps a copy of the handle for paintgroup3d. The message still goes on to the button, which
    // records the font for itself.
    SetWindowLongPtr(h, subclasses[GROUP3D].words + WW_G3D_FONT, (LONG_PTR)wp);
    break;
  case WM_PAINT:
    paintgroup3d(h);
    // The base must not see WM_PAINT, or it would draw its own look. BeginPaint in paintgroup3d
    // has already validated the window.
    return 1;
  }
  return base(GROUP3D, h, msg, wp, lp);
}

// ----------------------------------------------------------------- TEXT3D
LRESULT CALLBACK text3dproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return base(TEXT3D, h, msg, wp, lp);
  // The static control paints first and the frame goes on top. In the other order its painting
  // could cover the frame.
  LRESULT r = base(TEXT3D, h, msg, wp, lp);
  HDC dc = GetDC(h);
  HFONT font = (HFONT)SendMessage(h, WM_GETFONT, 0, 0);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  std::string text = windowtext(h);
  SIZE sz{};
  GetTextExtentPoint32(dc, text.c_str(), (int)text.size(), &sz);
  RECT box{0, 0, sz.cx, sz.cy};
  DrawFrame3D(dc, &box, 0);
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  return r;
}

}  // namespace

// ------------------------------------------------------------ registration
ATOM RegisterDisabledBoxClass(void) { return registersubclass(DISABLEDBOX); }
ATOM RegisterGroup3DClass(void) { return registersubclass(GROUP3D); }
ATOM RegisterGenEditClass(void) { return registersubclass(GENEDIT); }
ATOM RegisterHexEditClass(void) { return registersubclass(HEXEDIT); }
ATOM RegisterReadEditClass(void) { return registersubclass(READEDIT); }
ATOM RegisterMaskEditClass(void) { return registersubclass(MASKEDIT); }
ATOM RegisterNumEditClass(void) { return registersubclass(NUMEDIT); }
ATOM RegisterText3DClass(void) { return registersubclass(TEXT3D); }

ATOM RegisterGaugeClass(void) {
  // Created once and reused if registration is called again. A colour value holds red in its
  // lowest byte, so 0x0000ff is pure red.
  if (!gauge.brush) gauge.brush = CreateSolidBrush(0x0000ff);
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  // No painting code is needed: DefWindowProc erases the window with the class brush.
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = FrameInstance();
  wc.hbrBackground = gauge.brush;
  wc.lpszClassName = "GAUGE";
  gauge.atom = RegisterClass(&wc);
  return gauge.atom;
}

// RegisterClassTable walks this order, and each text is the one reported for the function beside
// it.
const ClassRegistration customctlregs[NCUSTOMCTLS] = {
    {"Can't Register DISABLEDBOX Class ", RegisterDisabledBoxClass},
    {"Can't Register GROUP3D Class ", RegisterGroup3DClass},
    {"Can't Register GENEDIT Class ", RegisterGenEditClass},
    {"Can't Register HEXEDIT Class ", RegisterHexEditClass},
    {"Can't Register READEDIT Class ", RegisterReadEditClass},
    {"Can't Register MASKEDIT Class ", RegisterMaskEditClass},
    {"Can't Register NUMEDIT Class ", RegisterNumEditClass},
    {"Can't Register TEXT3D Class ", RegisterText3DClass},
};
const ClassRegistration gaugereg = {"Can't Register GAUGE Class ", RegisterGaugeClass};

// Nothing is rolled back on failure. If HEXEDIT fails, DISABLEDBOX, GROUP3D and GENEDIT stay
// registered, and UnregisterCustomControls can still remove them by their atoms.
int RegisterClassTable(const ClassRegistration *table, int count) {
  for (int i = 0; i < count; i++)
    if (!table[i].reg()) {
      puterr(table[i].failure, nullptr);
      return 0;
    }
  return 1;
}

void UnregisterCustomControls(void) {
  for (int which : {TEXT3D, GROUP3D, GENEDIT, HEXEDIT, READEDIT, MASKEDIT, NUMEDIT, DISABLEDBOX})
    unregistersubclass(which);
}

void UnregisterGaugeClass(void) {
  if (gauge.atom) UnregisterClass("GAUGE", FrameInstance());
  gauge.atom = 0;
  if (gauge.brush) DeleteObject(gauge.brush);
  // A null brush makes a later RegisterGaugeClass create a new one.
  gauge.brush = nullptr;
}
