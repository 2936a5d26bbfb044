// WinHelp: the help window (topic list, topic text, Back, Close) and the
// small popup of HELP_CONTEXTPOPUP, over the text help files of helpfile.h.
// Both are windows of the layer, so they draw, take input and show in the
// snapshots like any other; a help file or topic that is not there is said
// in a message box.
#include "helpfile.h"
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace wa {

// Parses text help files and shows their topics in one main window or in a small popup. WinHelp
// records the call, finds and parses the file, picks a topic and hands it to showhelp or
// showpopup. layout breaks a topic into Shown lines for a given width, and paintlines draws them.
// The window procedures work on the globals hw and pp, which WM_DESTROY resets, so after a window
// is destroyed nothing read from them earlier still holds.
const HelpTopic *HelpFile::find(long context) const {
  for (const HelpTopic &t : topics)
    if (t.context == context) return &t;
  return nullptr;
}

bool parsehelp(const std::string &text, HelpFile &out, std::string &error) {
  // out is emptied first and filled while reading, so after a failure it may hold the topics that
  // came before the bad line.
  out = HelpFile{};
  std::istringstream in(text);
  std::string line;
  int n = 0;
  // n is captured by reference, so the message names the line being read. The answer is false so
  // that callers can return it directly.
  auto fail = [&](const std::string &why) {
    error = "line " + std::to_string(n) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    n++;
    // getline splits at the line feed, so a file with CR LF ends leaves the CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind with position 0 tests for a prefix. The blank belongs to it, so ".help" alone is an
    // unknown command.
    if (line.rfind(".help ", 0) == 0) {
      out.title = line.substr(6);
    } else if (line.rfind(".topic ", 0) == 0) {
      const char *p = line.c_str() + 7;
      char *end = nullptr;
      long context = strtol(p, &end, 10);
      // The number must have digits and be followed by a blank or the line's end: "12 Printing"
      // passes, "12x Printing" does not.
      if (end == p || (*end && *end != ' ')) return fail("a topic needs a context number");
      // find answers the first match, so a second topic of the same number could not be reached by
      // it.
      if (out.find(context)) return fail("topic " + std::to_string(context) + " is there twice");
      while (*end == ' ') end++;
      if (!*end) return fail("topic " + std::to_string(context) + " has no title");
      out.topics.push_back(HelpTopic{context, end, {}});
    } else if (line.rfind("..", 0) == 0 || line.empty() || line[0] != '.') {
      if (out.topics.empty()) {
        // Blank lines may stand before the first topic; other text there has no topic to go to.
        if (line.empty()) continue;
        return fail("text before the first topic");
      }
      // A doubled dot stands for one at the start of a line: "..ini" is kept as ".ini". writehelp
      // doubles it again.
      out.topics.back().lines.push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
    } else {
      return fail("unknown command " + line.substr(0, line.find(' ')));
    }
  }
  // WinHelp opens topic 0 when no other is asked for, so a file that parses must have one.
  if (out.topics.empty()) return fail("no topic");
  // Blank lines at a topic's end show nothing.
  for (HelpTopic &t : out.topics)
    while (!t.lines.empty() && t.lines.back().find_first_not_of(" \t") == std::string::npos) t.lines.pop_back();
  return true;
}

std::string writehelp(const HelpFile &file) {
  std::string out = ".help " + file.title + "\n";
  for (const HelpTopic &t : file.topics) {
    out += ".topic " + std::to_string(t.context) + " " + t.title + "\n";
    // A line that starts with a dot gets a second one, or parsehelp would take it for a command.
    for (const std::string &l : t.lines) out += (l.empty() || l[0] != '.' ? "" : ".") + l + "\n";
  }
  return out;
}

namespace {

enum { ID_CONTENTS = 1001, ID_BACK, ID_CLOSE, ID_TOPICS, ID_TEXT };
const char *const HELPCLASS = "TQHelp", *const TEXTCLASS = "TQHelpText", *const POPUPCLASS = "TQHelpPopup";
const int MARGIN = 6, LISTWIDTH = 180, BARHEIGHT = 32;

// One shown line of a topic: its text, its kind and where it starts.
enum { LN_TITLE, LN_TEXT, LN_FIXED };
struct Shown {
  std::string text;
  int kind;
};

// Owns three font handles but has no destructor, so drop must run before the struct is
// overwritten; otherwise the fonts leak.
struct Fonts {
  HFONT text = nullptr, title = nullptr, fixed = nullptr;
  void make() {
    // text stands for all three: once it is set, further calls do nothing until drop.
    if (text) return;
    // A negative height asks for the character height in pixels, without the internal leading.
    text = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    title = CreateFont(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    fixed = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_MODERN | FIXED_PITCH, "Courier New");
  }
  void drop() {
    for (HFONT f : {text, title, fixed})
      if (f) DeleteObject(f);
    text = title = fixed = nullptr;
  }
  HFONT of(int kind) const { return kind == LN_TITLE ? title : kind == LN_FIXED ? fixed : text; }
};

int lineheight(HDC dc, HFONT f) {
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  return tm.tmHeight + tm.tmExternalLeading;
}

// Measures with the font now selected in dc, so callers must select the right one first.
int textwidth(HDC dc, const std::string &s) {
  SIZE sz{};
  GetTextExtentPoint32(dc, s.c_str(), (int)s.size(), &sz);
  return sz.cx;
}

// Breaks a paragraph at blanks so that each line fits the width (a word
// wider than the width stands alone on its line).
void wrap(HDC dc, const std::string &para, int width, int kind, std::vector<Shown> &out) {
  // Where ten characters fit, "aaaa bbbb cccc" becomes "aaaa bbbb" and "cccc". Runs of blanks
  // between words shrink to one.
  std::string line;
  size_t i = 0;
  while (i < para.size()) {
    size_t start = para.find_first_not_of(' ', i);
    if (start == std::string::npos) break;
    size_t end = para.find(' ', start);
    if (end == std::string::npos) end = para.size();
    std::string word = para.substr(start, end - start);
    std::string tried = line.empty() ? word : line + " " + word;
    // An empty line takes its word without a test; that is how a word wider than the width gets
    // its own line.
    if (!line.empty() && textwidth(dc, tried) > width) {
      out.push_back(Shown{line, kind});
      line = word;
    } else {
      line = tried;
    }
    i = end;
  }
  // Also reached for an empty paragraph, which gives one empty line, so blank lines between
  // paragraphs stay.
  out.push_back(Shown{line, kind});
}

// A topic as shown in a width: its title, a blank line, then its text.
std::vector<Shown> layout(HWND h, const Fonts &f, const HelpTopic &t, int width) {
  std::vector<Shown> out;
  HDC dc = GetDC(h);
  // The title is measured in its own bold font, and the text font is selected before the text is
  // wrapped.
  HGDIOBJ old = SelectObject(dc, f.title);
  wrap(dc, t.title, width, LN_TITLE, out);
  out.push_back(Shown{"", LN_TEXT});
  SelectObject(dc, f.text);
  for (const std::string &l : t.lines) {
    // Lines that start with a blank or a tab keep their spacing in the fixed font. They are not
    // wrapped and may be wider than the width.
    if (!l.empty() && (l[0] == ' ' || l[0] == '\t')) out.push_back(Shown{l, LN_FIXED});
    else wrap(dc, l, width, LN_TEXT, out);
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return out;
}

void paintlines(HDC dc, const Fonts &f, const std::vector<Shown> &lines, size_t first, int x, int y, int bottom,
                int lh) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x000000);
  HGDIOBJ old = SelectObject(dc, f.text);
  // A line is drawn when its top is above bottom, so the last one may be cut by the window's edge.
  for (size_t i = first; i < lines.size() && y < bottom; i++, y += lh) {
    SelectObject(dc, f.of(lines[i].kind));
    SetTextColor(dc, lines[i].kind == LN_TITLE ? 0x800000 : 0x000000);
    if (!lines[i].text.empty()) TextOut(dc, x, y, lines[i].text.c_str(), (int)lines[i].text.size());
  }
  SelectObject(dc, old);
}

// ------------------------------------------------------------- the window
struct HelpWindow {
  HWND wnd = nullptr, topics = nullptr, text = nullptr, back = nullptr;
  std::string path;
  HelpFile file;
  // An index into file.topics, or -1 until a topic is shown.
  int current = -1;
  std::vector<int> history;   // topics shown before the current one
  Fonts fonts;
  std::vector<Shown> lines;
  // top is the index in lines of the first line shown, lh the step from line to line in pixels;
  // visiblelines divides by lh, so it must not be 0.
  int top = 0, lh = 16;
};
HelpWindow hw;   // one help window, as the platform keeps one
// The list box's own procedure, under the topic list's; kept past the
// window record, which is cleared before the list goes.
WNDPROC listproc;

int visiblelines() {
  RECT rc{};
  GetClientRect(hw.text, &rc);
  // Counts whole lines between the margins: a client height of 250 with lh 16 gives (250 - 12) /
  // 16 = 14. At least 1, so that paging still moves.
  return std::max(1, (int)(rc.bottom - 2 * MARGIN) / hw.lh);
}

void setscroll() {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range includes its end: 30 lines run from 0 to 29, and with a page of 14 the bar stops at
  // 29 - 14 + 1 = 16, the same limit that scrollto uses.
  si.nMax = (int)hw.lines.size() - 1;
  si.nPage = (UINT)visiblelines();
  si.nPos = hw.top;
  SetScrollInfo(hw.text, SB_VERT, &si, TRUE);
}

void scrollto(int top) {
  int most = std::max(0, (int)hw.lines.size() - visiblelines());
  // Callers may pass positions out of range, as SB_BOTTOM and VK_END do with the line count.
  top = std::clamp(top, 0, most);
  if (top == hw.top) return;
  hw.top = top;
  setscroll();
  InvalidateRect(hw.text, nullptr, TRUE);
}

void relayout() {
  // The text pane can get WM_SIZE while it is being created, before hw.text is set, and before
  // there is a topic.
  if (!hw.text || hw.current < 0) return;
  RECT rc{};
  GetClientRect(hw.text, &rc);
  hw.lines = layout(hw.text, hw.fonts, hw.file.topics[hw.current], std::max(40, (int)rc.right - 2 * MARGIN));
  // A wider pane breaks into fewer lines, so the old top could lie past the new end.
  hw.top = std::min(hw.top, std::max(0, (int)hw.lines.size() - visiblelines()));
  setscroll();
  InvalidateRect(hw.text, nullptr, TRUE);
}

void showtopic(int index, bool remember) {
  if (index < 0 || index >= (int)hw.file.topics.size()) return;
  // Showing the current topic again leaves no entry. Going from 0 to 2 to 5 leaves 0, 2 in the
  // history; Back then shows 2 and leaves 0.
  if (remember && hw.current >= 0 && hw.current != index) hw.history.push_back(hw.current);
  hw.current = index;
  hw.top = 0;
  // LB_SETCURSEL sends no LBN_SELCHANGE, so this does not come back into showtopic.
  SendMessage(hw.topics, LB_SETCURSEL, (WPARAM)index, 0);
  EnableWindow(hw.back, !hw.history.empty());
  relayout();
}

void goback() {
  if (hw.history.empty()) return;
  int to = hw.history.back();
  hw.history.pop_back();
  // false keeps the topic being left out of the history, or Back would go to and fro between two
  // topics.
  showtopic(to, false);
}

void placekids(int w, int h) {
  MoveWindow(GetDlgItem(hw.wnd, ID_CONTENTS), MARGIN, 4, 80, 24, TRUE);
  MoveWindow(hw.back, MARGIN + 86, 4, 80, 24, TRUE);
  MoveWindow(GetDlgItem(hw.wnd, ID_CLOSE), MARGIN + 172, 4, 80, 24, TRUE);
  int ch = std::max(20, h - BARHEIGHT - MARGIN);
  MoveWindow(hw.topics, MARGIN, BARHEIGHT, LISTWIDTH, ch, TRUE);
  // For a client width of 640 the pane starts at 192 and is 640 - 180 - 18 = 442 wide, which
  // leaves the margin of 6 at the right.
  MoveWindow(hw.text, MARGIN * 2 + LISTWIDTH, BARHEIGHT, std::max(40, w - LISTWIDTH - 3 * MARGIN), ch, TRUE);
}

bool commonkey(WPARAM vk) {
  switch (vk) {
    // WM_DESTROY resets hw within this call; true tells the caller to stop there.
    case VK_ESCAPE: DestroyWindow(hw.wnd); return true;
    case VK_BACK: goback(); return true;
    default: return false;
  }
}

// The wheel turns the pane under the pointer, the topics or the text,
// wherever the focus is; null when the pointer is over neither.
HWND wheelpane(LPARAM lp) {
  // The wheel's point is in screen coordinates and can be negative, so the words are read as
  // signed.
  POINT pt{(short)LOWORD(lp), (short)HIWORD(lp)};
  for (HWND h = WindowFromPoint(pt); h; h = GetParent(h))
    if (h == hw.topics || h == hw.text) return h;
  return nullptr;
}

LRESULT CALLBACK topicsproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Cannot bounce back: textproc asks wheelpane the same question and scrolls itself when the
  // answer is the text pane.
  if (msg == WM_MOUSEWHEEL && wheelpane(lp) == hw.text) return SendMessage(hw.text, msg, wp, lp);
  return CallWindowProc(listproc, h, msg, wp, lp);
}

// The class has no brush of its own: each window fills its background.
LRESULT erase(HWND h, HDC dc, int color) {
  RECT rc{};
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(color));
  return 1;
}

LRESULT CALLBACK textproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: return erase(h, (HDC)wp, COLOR_WINDOW);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc{};
      GetClientRect(h, &rc);
      paintlines(dc, hw.fonts, hw.lines, (size_t)hw.top, MARGIN, MARGIN, rc.bottom, hw.lh);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SIZE: relayout(); return 0;
    case WM_VSCROLL: {
      int page = visiblelines();
      switch (LOWORD(wp)) {
        case SB_LINEUP: scrollto(hw.top - 1); break;
        case SB_LINEDOWN: scrollto(hw.top + 1); break;
        case SB_PAGEUP: scrollto(hw.top - page); break;
        case SB_PAGEDOWN: scrollto(hw.top + page); break;
        case SB_TOP: scrollto(0); break;
        case SB_BOTTOM: scrollto((int)hw.lines.size()); break;
        // The thumb position counts lines, like the range set in setscroll.
        case SB_THUMBTRACK: case SB_THUMBPOSITION: scrollto((short)HIWORD(wp)); break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Goes straight to the list's own procedure, past topicsproc.
      if (wheelpane(lp) == hw.topics) return CallWindowProc(listproc, hw.topics, msg, wp, lp);
      // Three lines a notch, upwards for a positive delta: 240 gives 240 / 120 * 3 = 6 lines up.
      scrollto(hw.top - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3);
      return 0;
    case WM_KEYDOWN: {
      int page = visiblelines();
      switch (wp) {
        case VK_UP: scrollto(hw.top - 1); return 0;
        case VK_DOWN: scrollto(hw.top + 1); return 0;
        case VK_PRIOR: scrollto(hw.top - page); return 0;
        case VK_NEXT: scrollto(hw.top + page); return 0;
        case VK_HOME: scrollto(0); return 0;
        case VK_END: scrollto((int)hw.lines.size()); return 0;
      }
      if (commonkey(wp)) return 0;
      break;
    }
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    // Asks a dialog-style message loop to leave the arrow keys to this window for scrolling.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
  }
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT CALLBACK helpproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: return erase(h, (HDC)wp, COLOR_BTNFACE);
    case WM_CREATE: {
      // Set here because CreateWindowEx has not returned yet, while placekids may already need the
      // handle.
      hw.wnd = h;
      hw.fonts.make();
      HINSTANCE inst = GetModuleHandle(nullptr);
      auto button = [&](const char *t, int id) {
        return CreateWindowEx(0, "BUTTON", t, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 80, 24, h,
                              (HMENU)(INT_PTR)id, inst, nullptr);
      };
      button("&Contents", ID_CONTENTS);
      hw.back = button("&Back", ID_BACK);
      button("C&lose", ID_CLOSE);
      // Without LBS_SORT the rows keep the order in which they are added, so a row number is also
      // an index into hw.file.topics.
      hw.topics = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                                 LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 10, 10, h, (HMENU)ID_TOPICS, inst, nullptr);
      hw.text = CreateWindowEx(0, TEXTCLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 0, 10,
                               10, h, (HMENU)ID_TEXT, inst, nullptr);
      // The list uses the font without owning it; hw.fonts keeps it until WM_DESTROY.
      SendMessage(hw.topics, WM_SETFONT, (WPARAM)hw.fonts.text, 0);
      listproc = (WNDPROC)SetWindowLongPtr(hw.topics, GWLP_WNDPROC, (LONG_PTR)topicsproc);
      HDC dc = GetDC(h);
      hw.lh = lineheight(dc, hw.fonts.text) + 2;
      ReleaseDC(h, dc);
      return 0;
    }
    case WM_SIZE: placekids(LOWORD(lp), HIWORD(lp)); return 0;
    case WM_SETFOCUS: SetFocus(hw.text); return 0;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case ID_CONTENTS: showtopic(0, true); SetFocus(hw.text); return 0;
        case ID_BACK: goback(); SetFocus(hw.text); return 0;
        case ID_CLOSE: case IDCANCEL: DestroyWindow(h); return 0;
        case ID_TOPICS:
          // With no selection LB_GETCURSEL answers -1, which showtopic ignores.
          if (HIWORD(wp) == LBN_SELCHANGE) showtopic((int)SendMessage(hw.topics, LB_GETCURSEL, 0, 0), true);
          return 0;
      }
      break;
    case WM_KEYDOWN:
      if (commonkey(wp)) return 0;
      break;
    // From a button that has the focus.
    case WM_MOUSEWHEEL:
      if (HWND pane = wheelpane(lp)) return SendMessage(pane, msg, wp, lp);
      return 0;
    case WM_DESTROY:
      // The handles must be deleted before the assignment below overwrites them. hw.wnd is null
      // after it, so the next showhelp makes a new window.
      hw.fonts.drop();
      hw = HelpWindow{};
      return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Opens the help window (or takes the open one) at a topic of the file.
bool showhelp(const std::string &path, HelpFile &&file, int index) {
  bool fresh = !hw.wnd || !IsWindow(hw.wnd);
  if (fresh) {
    // Must come before the creation: WM_CREATE fills hw while CreateWindowEx is still running.
    hw = HelpWindow{};
    int w = 640, ht = 480;
    // On a 1024 by 768 screen this gives x = 192 + 60 = 252 and y = 144 - 20 = 124; a smaller
    // screen does not push the window past its top or left edge.
    int x = std::max(0, (screenwidth() - w) / 2 + 60), y = std::max(0, (screenheight() - ht) / 2 - 20);
    if (!CreateWindowEx(0, HELPCLASS, file.title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, ht,
                        nullptr, nullptr, GetModuleHandle(nullptr), nullptr))
      return false;
  }
  // A request for the file already open keeps the list and the history, so Back still leads to the
  // topics seen before it.
  if (fresh || hw.path != path) {
    hw.path = path;
    hw.file = std::move(file);
    hw.history.clear();
    // The old index belongs to the other file; with -1 showtopic puts nothing in the history.
    hw.current = -1;
    SetWindowText(hw.wnd, hw.file.title.c_str());
    SendMessage(hw.topics, LB_RESETCONTENT, 0, 0);
    for (const HelpTopic &t : hw.file.topics) SendMessage(hw.topics, LB_ADDSTRING, 0, (LPARAM)t.title.c_str());
  }
  showtopic(index, true);
  ShowWindow(hw.wnd, IsIconic(hw.wnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hw.wnd);
  SetFocus(hw.text);
  // Paints now, without waiting for the program's message loop.
  UpdateWindow(hw.wnd);
  return true;
}

// -------------------------------------------------------------- the popup
struct Popup {
  HWND wnd = nullptr;
  Fonts fonts;
  std::vector<Shown> lines;
  int lh = 16;
};
Popup pp;
const int POPUPWIDTH = 320;
// A COLORREF has blue in its highest colour byte, so this is full red and green with blue 0xE1, a
// pale yellow.
const COLORREF POPUPBACK = 0xE1FFFF;

LRESULT CALLBACK popupproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc{};
      GetClientRect(h, &rc);
      HBRUSH b = CreateSolidBrush(POPUPBACK);
      FillRect((HDC)wp, &rc, b);
      DeleteObject(b);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc{};
      GetClientRect(h, &rc);
      paintlines(dc, pp.fonts, pp.lines, 0, MARGIN + 2, MARGIN, rc.bottom, pp.lh);
      EndPaint(h, &ps);
      return 0;
    }
    // A click on it or a key closes it; so does a click elsewhere, which
    // activates another window.
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_KEYDOWN: case WM_SYSKEYDOWN:
      DestroyWindow(h);
      return 0;
    case WM_ACTIVATE:
      // The close is posted so that the window is not destroyed in the middle of the activation
      // change. The test on pp.wnd leaves out a popup that is not, or no longer, the recorded one.
      if (LOWORD(wp) == WA_INACTIVE && h == pp.wnd) PostMessage(h, WM_CLOSE, 0, 0);
      return 0;
    case WM_DESTROY:
      pp.fonts.drop();
      pp = Popup{};
      return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

bool showpopup(HWND owner, const HelpTopic &t) {
  // There is one popup at a time, and its WM_DESTROY frees its fonts before pp is overwritten.
  if (pp.wnd && IsWindow(pp.wnd)) DestroyWindow(pp.wnd);
  pp = Popup{};
  // The popup belongs to the top-level window, even when the caller names a control inside it.
  HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  // Made hidden, measured with its own DC, then sized to its text.
  HWND h = CreateWindowEx(WS_EX_TOPMOST, POPUPCLASS, t.title.c_str(), WS_POPUP | WS_BORDER, 0, 0, 10, 10, root,
                          nullptr, GetModuleHandle(nullptr), nullptr);
  if (!h) return false;
  pp.wnd = h;
  pp.fonts.make();
  pp.lines = layout(h, pp.fonts, t, POPUPWIDTH);
  HDC dc = GetDC(h);
  pp.lh = lineheight(dc, pp.fonts.text) + 1;
  int widest = 0;
  for (const Shown &s : pp.lines) {
    HGDIOBJ old = SelectObject(dc, pp.fonts.of(s.kind));
    // Measured in each line's own font, since titles are bold and fixed lines can be wider than
    // POPUPWIDTH.
    widest = std::max(widest, textwidth(dc, s.text));
    SelectObject(dc, old);
  }
  ReleaseDC(h, dc);
  // For a widest line of 200 and 5 lines at lh 17 this gives 200 + 12 + 6 = 218 by 85 + 12 + 2 =
  // 99.
  int w = widest + 2 * MARGIN + 6, ht = (int)pp.lines.size() * pp.lh + 2 * MARGIN + 2;
  POINT at{};
  GetCursorPos(&at);
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires; a popup
  // larger than the screen starts at 0.
  int x = std::clamp((int)at.x + 8, 0, std::max(0, screenwidth() - w));
  int y = std::clamp((int)at.y + 16, 0, std::max(0, screenheight() - ht));
  SetWindowPos(h, nullptr, x, y, w, ht, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(h, SW_SHOW);
  SetFocus(h);
  UpdateWindow(h);
  return true;
}

// ------------------------------------------------------------ the request
void registerclasses() {
  static std::once_flag once;
  // The classes are registered once in the process, even when threads ask at the same time.
  std::call_once(once, [] {
    registersystem(HELPCLASS, helpproc, 0, 0);
    registersystem(TEXTCLASS, textproc, 0, CS_DBLCLKS);
    registersystem(POPUPCLASS, popupproc, 0, CS_SAVEBITS);
  });
}

bool readfile(const std::string &path, std::string &text) {
  // Binary mode leaves the bytes as they are; parsehelp deals with the line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// The file as named, else, for a bare name, beside the program.
std::string findhelpfile(const std::string &name) {
  char buf[4096];
  // Kept as a string, because buf is used again for the second try.
  std::string path = ResolvePath(name.c_str(), buf, sizeof buf);
  if (GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  if (name.find_first_of("/\\") == std::string::npos) {
    char exe[4096];
    DWORD n = GetModuleFileName(nullptr, exe, sizeof exe);
    // A length equal to the buffer's size means that the path was cut; dir is then empty and there
    // is no second try.
    std::string dir(exe, n < sizeof exe ? n : 0);
    size_t cut = dir.find_last_of("/\\");
    if (cut != std::string::npos) {
      std::string beside = ResolvePath((dir.substr(0, cut + 1) + name).c_str(), buf, sizeof buf);
      if (GetFileAttributes(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
    }
  }
  return "";
}

bool fail(HWND owner, const std::string &text) {
  MessageBox(owner && IsWindow(owner) ? owner : nullptr, text.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
  // Set after the box has closed, since the calls made while it is open may change the last error.
  SetLastError(ERROR_FILE_NOT_FOUND);
  return false;
}

int findkey(const HelpFile &f, const std::string &key, bool partial) {
  std::string k = lower(key);
  for (size_t i = 0; i < f.topics.size(); i++) {
    std::string t = lower(f.topics[i].title);
    // Letter case is ignored and the first topic in file order that fits wins: with partial set,
    // "pri" finds "Printing".
    if (t == k || (partial && t.rfind(k, 0) == 0)) return (int)i;
  }
  return -1;
}

void closehelp() {
  if (pp.wnd && IsWindow(pp.wnd)) DestroyWindow(pp.wnd);
  if (hw.wnd && IsWindow(hw.wnd)) DestroyWindow(hw.wnd);
  // Also clears a record whose window was no longer live and so was not destroyed above.
  pp = Popup{};
  hw = HelpWindow{};
}

}  // namespace
}  // namespace wa

using namespace wa;

BOOL WinHelp(HWND owner, LPCSTR file, UINT cmd, ULONG_PTR data) {
  std::string name = file ? file : "";
  {
    // Held for the record alone: the windows and message boxes below run other code, which may
    // need mx.
    std::lock_guard<wa::LayerMutex> g(mx);
    Record::Help hc{name, cmd, data, ""};
    // For these commands data points to a string, for others it may be a number that must not be
    // read as a pointer. The text is copied, so the record does not depend on the caller's buffer.
    if ((cmd == HELP_KEY || cmd == HELP_PARTIALKEY || cmd == HELP_COMMAND) && data) hc.key = (const char *)data;
    rec.help.push_back(hc);
  }
  switch (cmd) {
    case HELP_QUIT: closehelp(); return TRUE;
    case HELP_CONTEXT: case HELP_CONTEXTPOPUP: case HELP_INDEX: case HELP_FINDER: case HELP_KEY:
    case HELP_PARTIALKEY: case HELP_FORCEFILE: break;
    default: return TRUE;   // settings of the help program: nothing to show
  }
  // An open help window is enough, whatever file it shows; neither its topic nor its focus
  // changes.
  if (cmd == HELP_FORCEFILE && hw.wnd && IsWindow(hw.wnd)) return TRUE;
  registerclasses();
  std::string path = findhelpfile(name), text, error;
  HelpFile hf;
  if (path.empty() || !readfile(path, text)) return fail(owner, "Cannot find the help file " + name + ".");
  if (!parsehelp(text, hf, error)) return fail(owner, "The help file " + name + " cannot be read: " + error + ".");
  // HELP_INDEX, HELP_FINDER and HELP_FORCEFILE keep this and open the first topic.
  int index = 0;
  if (cmd == HELP_CONTEXT || cmd == HELP_CONTEXTPOPUP) {
    const HelpTopic *t = hf.find((long)data);
    if (!t) return fail(owner, "The help file " + name + " has no topic " + std::to_string((long)data) + ".");
    // find answers a pointer into the vector's own storage, so the difference from its start is
    // the index.
    index = (int)(t - hf.topics.data());
  } else if (cmd == HELP_KEY || cmd == HELP_PARTIALKEY) {
    std::string key = data ? (const char *)data : "";
    index = findkey(hf, key, cmd == HELP_PARTIALKEY);
    if (index < 0) return fail(owner, "The help file " + name + " has no topic \"" + key + "\".");
  }
  // layout copies the topic's text into pp.lines, so the popup can outlive hf.
  if (cmd == HELP_CONTEXTPOPUP) return showpopup(owner, hf.topics[index]);
  return showhelp(path, std::move(hf), index);
}
