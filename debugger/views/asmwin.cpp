// The disassembly window: the host and its panes, the line table built from
// the decoder, painting with the PC, source-line and event colours, the
// refresh after a stop, scrolling by whole instructions, the keys and clicks
// that run commands, and the code dump of the shown range.
#include "views/asmwin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/lookups.h"
#include "command/runplan.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "sim/decode.h"
#include "frame/links.h"
#include "model/scopes.h"
#include "model/target.h"
#include "views/memdump.h"
#include "views/memwin.h"
#include "views/popups.h"
#include "views/srcview.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

namespace {

// One host carries up to two panes, one for each core. A null host means that the window is
// closed, and the functions below test it for that.
struct DisassemblyWindow {
  HWND host;
  int registered;
  int rebuilding;   // CreateDisassemblyPanes replaces the panes: no close
};
DisassemblyWindow asmview;

enum { PANEID = 1200, ID_DUMP = 122 };
const COLORREF WHITE = RGB(255, 255, 255);

HWND paneof(int core) {
  if (!asmview.host) return nullptr;
  return (HWND)GetWindowLongPtr(asmview.host, core ? WW_HOST_PANE1 : WW_HOST_PANE0);
}

bool running() { return runstate.running != 0; }

// Takes the cell metrics from the pane's font. The fallbacks keep lineh and cellw above zero,
// which matters because row counts and mouse positions are found by dividing by them. The old font
// goes back before the DC is released.
void measure(HWND pane, DisassemblyViewState *s) {
  HDC dc = GetDC(pane);
  HGDIOBJ old = s->font ? SelectObject(dc, s->font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(pane, dc);
  s->lineh = tm.tmHeight > 0 ? tm.tmHeight : 15;
  s->cellw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
  s->maxw = tm.tmMaxCharWidth > 0 ? tm.tmMaxCharWidth : s->cellw;
}

int clientheight(HWND pane) {
  RECT r{};
  GetClientRect(pane, &r);
  return r.bottom;
}

// Rounds up, so that a partly visible bottom row counts as a line: a height of 100 with 15-pixel
// lines gives (100 + 14) / 15 = 7.
int neededlines(HWND pane, const DisassemblyViewState *s) {
  return (clientheight(pane) + s->lineh - 1) / s->lineh;
}

bool covers(HWND pane, const DisassemblyViewState *s) { return s->linecount >= neededlines(pane, s); }

// The event at a line's address: an absolute one, else one on an engine
// symbol of that value.
EventRecord *eventat(uint32_t addr) {
  if (EventRecord *ev = findabsevent(addr)) return ev;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->kind == 's' && ev->address == addr) return ev;
  return nullptr;
}

COLORREF addressbackground(uint32_t addr) {
  EventRecord *ev = eventat(addr);
  if (!ev) return WHITE;
  return ev->enabled ? lookcfg.bkptoncolor : lookcfg.bkptoffcolor;
}

// The source line around an address in known code: [start, end) of the
// line records at or before it and after it; 0 when there is none.
bool sourceline(uint32_t addr, uint32_t *start, uint32_t *end) {
  if (!infuncaddr(addr)) return false;
  LineRecord *r = findline(addr);
  LineRecord *n = r ? nextline(addr, 0) : nullptr;
  // The outputs are written on success alone, so a caller that gets false must reset its range
  // itself, as RefreshDisassemblyWindow does.
  if (!r || !n) return false;
  *start = r->addr;
  *end = n->addr;
  return true;
}

// The line text: address, the mnemonic in colour 11, the operands in the
// pane's text colour (pair 10).
void linetext(std::string &line, uint32_t addr, char *text, int *length) {
  char head[16];
  // The eight digits fill columns 0 to 7 and the blank column 8. The colour pair takes no column,
  // so the mnemonic starts at column 9; painting and mouse handling rely on these positions.
  int n = snprintf(head, sizeof head, "%08x \x01\x0b", (unsigned)addr);
  // A negative length counts by its magnitude and a zero length as 4, so that the caller's address
  // moves on to the next row even where nothing was decoded.
  int len = decode(addr, DEC_TEXT, text);
  len = len < 0 ? -len : len;
  *length = len ? len : 4;
  line.assign(head, (size_t)n);
  if (const char *blank = strchr(text, ' ')) {
    line.append(text, (size_t)(blank - text) + 1);
    line += "\x01\x0a";
    line += blank + 1;
  } else {
    line += text;
    line += "\x01\x0a";
  }
  line += ' ';
}

// Draws one line's runs; from column 8 on the body colours apply.
struct RunWriter {
  HDC dc;
  int cellw, y;
  std::string run;
  int runcol = 0;
  COLORREF fg = 0, bg = 0;
  // The x position comes from the run's first column, which puts the start of a run on the cell
  // grid whatever the width of the text before it.
  void flush() {
    if (run.empty()) return;
    SetTextColor(dc, fg);
    SetBkColor(dc, bg);
    TextOut(dc, runcol * cellw, y, run.data(), (int)run.size());
    run.clear();
  }
  // Gathers neighbouring characters of equal colours into one TextOut. Just the first column of a
  // run is kept, so columns must come in sequence, and the caller must flush after the last one.
  void put(int col, char c, COLORREF f, COLORREF b) {
    if (!run.empty() && (f != fg || b != bg)) flush();
    if (run.empty()) runcol = col, fg = f, bg = b;
    run += c;
  }
};

// The PC colour wins over the source-line colour, and a PC line ignores the colour pairs in its
// text so that it stays white on the highlight. The address digits keep the event background even
// on the PC line.
void paintline(HWND pane, DisassemblyViewState *s, RunWriter &w, int i, uint32_t pc, int limit) {
  const std::string &line = s->lines[i];
  uint32_t addr = s->addrs[i];
  COLORREF abg = addressbackground(addr);
  bool pcline = addr == pc;
  bool insource = addr >= s->srcstart && addr < s->srcend;
  COLORREF fg = pcline ? WHITE : s->textcolor;
  COLORREF bg = pcline ? lookcfg.instrcolor : insource ? lookcfg.asmcolor : WHITE;
  bool obey = lookcfg.syntaxcolor && !pcline;
  w.y = i * s->lineh;
  int col = 0;
  for (size_t k = 0; k < line.size(); k++) {
    unsigned char c = (unsigned char)line[k];
    if (c == 1 && k + 1 < line.size()) {
      unsigned n = (unsigned char)line[++k];
      // Colour 10 stands for the pane's own text colour and not a table entry; a number outside
      // ColorTable falls back to entry 1.
      if (obey) fg = n == 10 ? s->textcolor : ColorTable[n < NCOLORS ? n : 1];
      continue;
    }
    if (col < 8)
      w.put(col, (char)c, s->textcolor, abg);
    else
      w.put(col, (char)c, fg, bg);
    col++;
  }
  // The background spans the pane.
  while (col * s->cellw < limit) w.put(col++, ' ', fg, bg);
  w.flush();
  (void)pane;
}

void paint(HWND pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  DisassemblyViewState *s = DisassemblyState(pane);
  if (!s) {
    EndPaint(pane, &ps);
    return;
  }
  // After the pane has grown, the table is too short for it. It is rebuilt from the same top,
  // which leaves the source range as it was.
  if (!covers(pane, s)) BuildDisassemblyLines(pane, s->top, 1);
  HGDIOBJ old = s->font ? SelectObject(dc, s->font) : nullptr;
  SetBkMode(dc, OPAQUE);
  RECT rc{};
  GetClientRect(pane, &rc);
  // The fill goes beyond the right edge by up to one widest character. With a width of 100, maxw
  // 16 and cellw 8 the limit is 115, so the last blank starts at column 14, pixel 112.
  int limit = rc.right - 1 + s->maxw;
  uint32_t pc = corepc(s->core);
  // The writer is static so that its string can keep its storage between paints. Nothing is left
  // over in it, because paintline ends with a flush; the DC and cell width are set anew for each
  // paint.
  static RunWriter w{};
  w.dc = dc;
  w.cellw = s->cellw;
  for (int i = 0; i < s->linecount && (size_t)i < s->lines.size(); i++) {
    int y = i * s->lineh;
    if (y + s->lineh <= ps.rcPaint.top || y >= ps.rcPaint.bottom) continue;
    paintline(pane, s, w, i, pc, limit);
  }
  if (old) SelectObject(dc, old);
  EndPaint(pane, &ps);
}

// Redraws the address digits alone, directly and outside WM_PAINT, so that a changed event shows
// its new background without repainting the instructions.
void drawmarks(HWND pane) {
  DisassemblyViewState *s = DisassemblyState(pane);
  if (!s) return;
  HDC dc = GetDC(pane);
  HGDIOBJ old = s->font ? SelectObject(dc, s->font) : nullptr;
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, s->textcolor);
  for (int i = 0; i < s->linecount && (size_t)i < s->addrs.size(); i++) {
    char digits[16];
    snprintf(digits, sizeof digits, "%08x", (unsigned)s->addrs[i]);
    SetBkColor(dc, addressbackground(s->addrs[i]));
    TextOut(dc, 0, i * s->lineh, digits, 8);
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(pane, dc);
}

// Back by the first k of 1 to 7 whose decoded length is k, else 8; never
// below address 0.
uint32_t backstep(uint32_t top) {
  // With top at 3, the third round at the latest returns 3 and leads to address 0. A top of 0 must
  // not come here, since the subtraction would wrap; vscroll returns before that. Negative decode
  // lengths never match k.
  for (uint32_t k = 1; k <= 7; k++) {
    if (top == k) return k;
    if (decode(top - k, 0, nullptr) == (int)k) return k;
  }
  return 8;
}

// The page codes move by one instruction, just like the line codes. Other codes, such as dragging
// the thumb, are ignored. Scrolling is refused with a beep while the target runs.
void vscroll(HWND pane, int code) {
  if (running()) {
    ErrorBeep();
    return;
  }
  DisassemblyViewState *s = DisassemblyState(pane);
  if (!s) return;
  switch (code) {
  case SB_LINEUP:
  case SB_PAGEUP:
    if (s->top == 0) return;
    BuildDisassemblyLines(pane, s->top - backstep(s->top), 1);
    break;
  case SB_LINEDOWN:
  case SB_PAGEDOWN:
    // The second row's address is already the start of the next instruction. With a single row the
    // top is decoded again, under the same length rule as in linetext: magnitude if negative, 4 if
    // zero.
    if (s->linecount >= 2 && s->addrs.size() >= 2) {
      BuildDisassemblyLines(pane, s->addrs[1], 1);
    } else {
      int len = decode(s->top, 0, nullptr);
      BuildDisassemblyLines(pane, s->top + (uint32_t)(len < 0 ? -len : len ? len : 4), 1);
    }
    break;
  default: return;
  }
  InvalidateRect(pane, nullptr, FALSE);
}

void keydown(HWND pane, int vk) {
  switch (vk) {
  case VK_UP: vscroll(pane, SB_LINEUP); break;
  case VK_DOWN: vscroll(pane, SB_LINEDOWN); break;
  case VK_PRIOR: vscroll(pane, SB_PAGEUP); break;
  case VK_NEXT: vscroll(pane, SB_PAGEDOWN); break;
  }
}

void typed(int ch) {
  switch (ch) {
  case 'G': docmd("tgo", 1); break;
  case 'I': case 'S': case 'i': case 's': docmd("istep", 1); break;
  case 'g': docmd("go", 1); break;
  // These letters run no command here, but they are accepted without the beep.
  case 'A': case 'B': case 'R': case 'W': case 'a': case 'b': case 'r': case 'w': break;
  default: ErrorBeep();
  }
}

bool wordchar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '.';
}

// The word of the line at a column (colour pairs take none), or empty.
std::string wordat(const std::string &line, int column) {
  // Collects word characters and drops them at a separator until the wanted column is passed. In
  // "ab cd", column 4 gives "cd": the blank at column 2 clears "ab", and the line's end leaves the
  // count at 5. Column 1 stops at that blank with "ab". A column past the end gives an empty
  // string.
  std::string word;
  int col = 0;
  for (size_t k = 0; k < line.size(); k++) {
    if (line[k] == 1 && k + 1 < line.size()) {
      k++;
      continue;
    }
    bool inword = wordchar(line[k]);
    if (col == column && !inword) return std::string();
    if (inword) {
      word += line[k];
    } else {
      if (col > column) break;
      word.clear();
    }
    col++;
  }
  return col > column ? word : std::string();
}

void mouse(HWND pane, int x, int y, WPARAM keys, UINT msg) {
  DisassemblyViewState *s = DisassemblyState(pane);
  if (!s) return;
  int column = x / s->cellw, row = y / s->lineh;
  if (row < 0 || row >= s->linecount || (size_t)row >= s->addrs.size()) return;
  if (column < 8) {
    uint32_t a = s->addrs[row];
    // A double click on a marked address leaves its event alone.
    if (msg == WM_LBUTTONDBLCLK && eventat(a)) return;
    MemoryAddressClick(pane, a, x, y, keys);
    return;
  }
  // Column 8 is the blank between the address and the mnemonic and belongs to neither.
  if (column == 8) return;
  std::string word = wordat(s->lines[row], column);
  if (word.empty()) return;
  SetSourceSelection("", word);
  ShowWordPopup(pane, x, y, (int)keys, 0);
}

void panegone(HWND pane) {
  DisassemblyViewState *s = DisassemblyState(pane);
  // The pane's word is cleared before the state is freed, so that later messages to this pane find
  // a null state instead of freed memory.
  SetWindowLongPtr(pane, WW_PANE_STATE, 0);
  delete s;
  if (pane == guiwnds.asmwnd) guiwnds.asmwnd = nullptr;
  // A rebuild replaces the panes within a living host, so the closing work below must not run.
  if (asmview.rebuilding) return;
  HWND host = asmview.host;
  if (!host) return;
  // With two panes, the first one destroyed does the closing work and clears the host; the second
  // then finds it null and returns above.
  asmview.host = nullptr;
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
    CheckMenuItem(bar, 320, MF_BYCOMMAND | MF_UNCHECKED);
  KeepHostRect(host, &lookcfg.asmrect);
  MDIUpdate();
  viewflags.asmwinon = 0;
  guiwnds.asmwnd = nullptr;
  mainlink.checkbutton(320, 0);
}

LRESULT CALLBACK DisassemblyWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_PAINT: paint(pane); return 0;
  // No erasing is needed, because paintline fills the background of each row it draws across the
  // pane; erasing first would make it flicker.
  case WM_ERASEBKGND: return 1;
  case WM_SIZE:
    if (DisassemblyViewState *s = DisassemblyState(pane)) {
      int n = (HIWORD(lp) + s->lineh - 1) / s->lineh;
      // A smaller pane keeps its line table but draws in the end of its shown range. With 20 lines
      // and a new height that needs 7, last becomes addrs[6]. Growth is left to paint, which
      // rebuilds a table that is too short.
      if (n > 0 && n < s->linecount && (size_t)n <= s->addrs.size()) s->last = s->addrs[n - 1];
      // Tiled or made smaller, a pane that showed the PC keeps its line in
      // view, as the source window does: its source line starts the pane.
      uint32_t pc = corepc(s->core);
      bool shown = std::find(s->addrs.begin(), s->addrs.end(), pc) != s->addrs.end();
      if (n > 0 && !running() && shown && pc >= s->last) {
        BuildDisassemblyLines(pane, pc, 0);
        InvalidateRect(pane, nullptr, FALSE);
      }
    }
    return 0;
  case WM_VSCROLL:
    vscroll(pane, LOWORD(wp));
    // Puts the thumb back in the middle of its range, so that both arrows go on sending messages.
    SetScrollPos(pane, SB_VERT, 1, TRUE);
    return 0;
  case WM_KEYDOWN: keydown(pane, (int)wp); return 0;
  case WM_CHAR:
  case VM_KEY: typed((int)wp); return 0;
  case WM_LBUTTONDOWN: SetFocus(pane); return 0;
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDBLCLK:   // a quick second right press is a right press too
  // The coordinates are signed 16-bit values and can be negative, so they are sign-extended before
  // use; mouse then rejects rows outside the table.
  case WM_RBUTTONDOWN: mouse(pane, (int16_t)LOWORD(lp), (int16_t)HIWORD(lp), wp, msg); return 0;
  case WM_GETMINMAXINFO: {
    LRESULT r = DefWindowProc(pane, msg, wp, lp);
    if (MINMAXINFO *mi = (MINMAXINFO *)lp) mi->ptMaxTrackSize.x = 2 * GetSystemMetrics(SM_CXSCREEN);
    return r;
  }
  case WM_COMMAND: {
    int id = LOWORD(wp);
    if (id == ID_DUMP) {
      DumpDisassemblyToFile(pane);
      return 0;
    }
    if (id == 804 || id == 13005) return 0;
    if (PopupCommand(pane, id)) return 0;
    break;
  }
  case WM_DESTROY: panegone(pane); return 0;
  }
  return DefWindowProc(pane, msg, wp, lp);
}

// The state is attached after the window exists and after measure has run. Messages sent during
// creation thus find a null state, which the handlers accept, and later ones never divide by an
// unset line height.
HWND makepane(HWND host, int core) {
  HWND pane = CreateWindowEx(0, "ASMWIN", nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)(PANEID + core), FrameInstance(), nullptr);
  if (!pane) return nullptr;
  DisassemblyViewState *s = new DisassemblyViewState{};
  s->core = (uint8_t)core;
  s->font = lookcfg.fonts[FONT_ASM].font;
  s->textcolor = lookcfg.fonts[FONT_ASM].color;
  s->top = corepc(core);
  measure(pane, s);
  SetWindowLongPtr(pane, WW_PANE_STATE, (LONG_PTR)s);
  // The bar never moves: it only sends one line up and one line down.
  SetScrollRange(pane, SB_VERT, 0, 2, FALSE);
  SetScrollPos(pane, SB_VERT, 1, FALSE);
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), "GENERIC_MENU3"), core);
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, core ? WW_HOST_PANE1 : WW_HOST_PANE0, (LONG_PTR)pane);
  return pane;
}

void destroypanes(HWND host) {
  // The flag must surround the whole destruction: panegone runs inside this call and would
  // otherwise treat the rebuild as the user closing the window.
  asmview.rebuilding = 1;
  DestroyHostPanes(host);
  asmview.rebuilding = 0;
}

bool twocores() { return (tgtstate.corefeat & 0x01) != 0; }

}  // namespace

DisassemblyViewState *DisassemblyState(HWND pane) {
  return pane ? (DisassemblyViewState *)GetWindowLongPtr(pane, WW_PANE_STATE) : nullptr;
}

HWND DisassemblyPane(int core) { return paneof(core); }

// Fills the table with as many rows as the pane needs, at least one, so that the last entry
// exists. With keep set, the address itself becomes the top and the source range stays; scrolling
// uses this. Without it, the top moves back to the start of the address's source line, which
// becomes the marked range.
void BuildDisassemblyLines(HWND pane, uint32_t address, int keep) {
  DisassemblyViewState *s = DisassemblyState(pane);
  if (!s) return;
  int n = neededlines(pane, s);
  if (n < 1) n = 1;
  s->linecount = n;
  s->addrs.resize((size_t)n);
  s->lines.resize((size_t)n);
  if (keep) {
    s->top = address;
  } else {
    LineRecord *r = nullptr, *next = nullptr;
    // A PC without a line of its own (the word after an assembler line's
    // one statement, where a program ends) lies in no source line.
    if (PcHasLines(s->core) && (r = findline(address)) && (next = nextline(address, 0))) {
      // For an address of 0x104 in a source line from 0x100 to the next record at 0x108, the pane
      // starts at 0x100 and marks 0x100 up to but not including 0x108.
      s->top = s->srcstart = r->addr;
      s->srcend = next->addr;
    } else {
      // An empty range, so that no row gets the source-line colour.
      s->top = s->srcstart = s->srcend = address;
    }
  }
  static char text[DECTEXTSIZE];
  uint32_t a = s->top;
  for (int i = 0; i < n; i++) {
    s->addrs[i] = a;
    int len;
    linetext(s->lines[i], a, text, &len);
    a += (uint32_t)len;
  }
  // last is the address of the bottom row, which may be cut off; checks against it therefore treat
  // that row as not shown.
  s->last = s->addrs[n - 1];
}

// Tells whether an address is in view together with its whole source line. For core 0 it also sets
// viewflags.pcoutside, though not when the address lies outside the shown range, since it returns
// before that.
int DisassemblyShowsAddress(HWND pane, uint32_t address) {
  DisassemblyViewState *s = DisassemblyState(pane);
  if (!s || address < s->top || address >= s->last) return 0;
  int outside = !infuncaddr(address);
  if (s->core == 0) viewflags.pcoutside = outside;
  if (outside) return 1;
  LineRecord *r = findline(address);
  LineRecord *n = nextline(address, 0);
  // A source line that starts above the top or reaches last counts as not shown, so the refresh
  // rebuilds the pane. With last at 0x120, address 0x118 fails if the next line record is at
  // 0x124.
  if (r && r->addr < s->top && n) return 0;
  if (n && n->addr >= s->last) return 0;
  return 1;
}

// Brings both panes to their core's PC after a stop. A pane that lacks the PC, its whole source
// line or enough rows is rebuilt; otherwise its table stays and just the highlight moves. Nothing
// is done while the host or main window is minimised.
void RefreshDisassemblyWindow(void) {
  HWND host = asmview.host;
  if (!host || IsIconic(host) || (guiwnds.mainwnd && IsIconic(guiwnds.mainwnd))) return;
  for (int core = 0; core < 2; core++) {
    HWND pane = paneof(core);
    DisassemblyViewState *s = DisassemblyState(pane);
    if (!s) continue;
    uint32_t pc = corepc(core);
    if (s->linecount == 0 || !DisassemblyShowsAddress(pane, pc) || !covers(pane, s)) {
      BuildDisassemblyLines(pane, pc, 0);
      InvalidateRect(pane, nullptr, FALSE);
    } else {
      // Only the highlight moves: the rows whose colours change are redrawn.
      uint32_t oldpc = s->shownpc, oldstart = s->srcstart, oldend = s->srcend;
      if (!PcHasLines(core) || !sourceline(pc, &s->srcstart, &s->srcend)) s->srcstart = s->srcend = pc;
      RECT rc;
      GetClientRect(pane, &rc);
      for (int i = 0; i < s->linecount && (size_t)i < s->addrs.size(); i++) {
        uint32_t a = s->addrs[i];
        bool was = a >= oldstart && a < oldend, now = a >= s->srcstart && a < s->srcend;
        // A row is skipped if neither its PC mark nor its source mark changes. When the PC goes
        // from 0x100 to 0x104 within one source line, those two rows are redrawn and the line's
        // other rows are left alone.
        if ((a == oldpc) == (a == pc) && was == now) continue;
        RECT row{0, i * s->lineh, rc.right, (i + 1) * s->lineh};
        InvalidateRect(pane, &row, FALSE);
      }
    }
    // The next refresh compares with this to find the row that loses the highlight, so it is set
    // after a rebuild as well.
    s->shownpc = pc;
    // Without a paint due, the invalidated rows wait for the normal WM_PAINT, which lets several
    // refreshes share one repaint.
    if (RunPaintDue()) UpdateWindow(pane);
  }
}

void RedrawDisassemblyWindow(void) {
  if (HWND pane = guiwnds.asmwnd) {
    InvalidateRect(pane, nullptr, FALSE);
    UpdateWindow(pane);
  }
}

void RedrawDisassemblyMarks(void) {
  if (!asmview.host) return;
  drawmarks(paneof(0));
  if (twocores()) drawmarks(paneof(1));
}

void CreateDisassemblyPanes(void) {
  HWND host = asmview.host;
  if (!host) return;
  destroypanes(host);
  guiwnds.asmwnd = nullptr;
  if (twocores()) {
    if (!makepane(host, 1)) return;
  }
  guiwnds.asmwnd = makepane(host, 0);
  if (!guiwnds.asmwnd) return;
  // The layout comes before the refresh, because the number of rows follows from the pane's
  // height; a pane still of zero size would get a single row.
  LayoutHost(host);
  RefreshDisassemblyWindow();
  for (int core = 0; core < 2; core++)
    if (HWND p = paneof(core)) ShowWindow(p, SW_SHOWNOACTIVATE);
  mainlink.checkbutton(320, 1);
  viewflags.asmwinon = 1;
}

void CreateDisassemblyHost(void) {
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
    CheckMenuItem(bar, 320, MF_BYCOMMAND | MF_CHECKED);
  HWND host = CreateViewHost("ASMHOST", "Disassembly", &lookcfg.asmrect);
  if (!host) return;
  asmview.host = host;
  MDIUpdate();
  CreateDisassemblyPanes();
}

void ShowDisassemblyWindow(int show) {
  if (!guiwnds.mdiclient) return;
  if (show) {
    if (guiwnds.asmwnd) return;
    // Shown without taking the activation from the view that has it.
    HWND active = (HWND)SendMessage(guiwnds.mdiclient, WM_MDIGETACTIVE, 0, 0);
    CreateDisassemblyHost();
    if (guiwnds.asmwnd) {
      ShowWindow(asmview.host, SW_SHOWNOACTIVATE);
      mainlink.checkbutton(320, 1);
    }
    if (active && active != asmview.host && IsWindow(active))
      SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)active, 0);
    return;
  }
  if (!guiwnds.asmwnd && !asmview.host) return;
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
    CheckMenuItem(bar, 320, MF_BYCOMMAND | MF_UNCHECKED);
  // Destroying the pane runs panegone, which clears asmview.host, so the host is kept in a local
  // to be destroyed afterwards.
  HWND host = asmview.host;
  if (guiwnds.asmwnd) DestroyWindow(guiwnds.asmwnd);
  if (host && IsWindow(host)) SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
  asmview.host = nullptr;
  guiwnds.asmwnd = nullptr;
  viewflags.asmwinon = 0;
}

void RaiseDisassemblyWindow(void) {
  if (!asmview.host) return;
  SetWindowPos(asmview.host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The user's toggle brings the window to the front; the refresh that opens
// it by itself leaves the activation where it is.
void ToggleDisassemblyWindow(void) {
  viewflags.asmwinon = !viewflags.asmwinon;
  ShowDisassemblyWindow(viewflags.asmwinon);
  if (asmview.host && guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)asmview.host, 0);
}

void StopAndShowDisassembly(void) {
  RequestRun(RunKind::stopstep);
  if (!viewflags.asmwinon) ShowDisassemblyWindow(1);
}

void SetDisassemblyFont(void) {
  if (viewprobe) viewprobe("font", "disassembly");
  HWND pane = guiwnds.asmwnd;
  DisassemblyViewState *s = DisassemblyState(pane);
  if (!s) return;
  s->font = lookcfg.fonts[FONT_ASM].font;
  s->textcolor = lookcfg.fonts[FONT_ASM].color;
  // The new metrics must be in place before the repaint. If a smaller font needs more rows than
  // the table has, paint sees this and rebuilds it.
  measure(pane, s);
  InvalidateRect(pane, nullptr, FALSE);
  UpdateWindow(pane);
}

// An index outside the table is ignored. The caller has to repaint, since rows already drawn keep
// their old colour.
void SetColorEntry(int index, COLORREF colour) {
  if (index >= 0 && index < NCOLORS) ColorTable[index] = colour;
}

void DumpDisassemblyToFile(HWND pane) {
  DisassemblyViewState *s = DisassemblyState(pane);
  if (running() || !s) return;
  std::string file;
  if (!AskDumpFile(DUMP_CODE, s->top, s->last, &file)) return;
  // The range is copied and captured by value, so the writer does not depend on the shared
  // dumprange after this point.
  DumpRange r = dumprange;
  WriteDumpFile(file, [r](FILE *f) { return WriteCodeDump(f, r.from, r.to); });
}

int RegisterDisassemblyWindowClass(void) {
  asmview.registered = RegisterPaneClass("ASMWIN", DisassemblyWndProc, "DISAIcon") != 0;
  if (!asmview.registered) return 0;
  static const MENUITEMDEF menu[] = {{MF_END, ID_DUMP, "Dump"}};
  RegisterMenuResource(FrameInstance(), "GENERIC_MENU3", menu);
  // The dialogs of the run commands and the interrupt table come with it.
  RegisterDumpDialogs(FrameInstance());
  RegisterExecutionEditors(FrameInstance());
  RegisterInterruptDialog(FrameInstance());
  return 1;
}

void UnregisterDisassemblyWindowClass(void) {
  if (!asmview.registered) return;
  // The window goes first, because Windows refuses to unregister a class that still has windows.
  ShowDisassemblyWindow(0);
  UnregisterClass("ASMWIN", FrameInstance());
  asmview.registered = 0;
}
