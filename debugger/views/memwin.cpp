// The memory windows: creation, the line layout, drawing with change marks
// and the event and PC colours, and the refreshes after commands, stops and
// memory writes.
#include "views/memwin.h"

#include <cstdio>
#include <cstring>

#include "command/events.h"
#include "command/lookups.h"
#include "command/runstate.h"
#include "model/callbacks.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "sim/decode.h"
#include "model/hooks.h"
#include "model/monitors.h"
#include "model/target.h"
#include "views/session.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

// Shows target memory in MDI child panes, as data lines or as disassembled code, and keeps those
// panes current. CreateMemoryWindow hangs a heap-allocated state on each pane, MemoryState finds
// it again, and MemoryPanes collects the open panes afresh from the MDI client, so no list has to
// be maintained. Refreshes enter through TevCodeMemUpdate and TevDataMemUpdate, cross to the GUI
// thread by a posted message when asked elsewhere, and end in DrawMemoryWindow. That function
// reads memory, composes each line with embedded colour escapes and paints it in runs. The values
// array in the state is the baseline for data change marks and the row-to-address map for code.
MemoryDialogSettings memsettings;

namespace {

enum { PANEID = 1100 };
const DWORD HOSTSTYLE = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
const COLORREF WHITE = RGB(255, 255, 255);
ATOM memclass;
DWORD memguithread;   // refreshes asked on another thread are posted here
enum { MW_REFRESH = WM_APP + 0x41 };

// Digits per unit (1, 2, 4 bytes) and format (binary, octal, decimal, hexadecimal).
const int kDigits[3][4] = {{8, 3, 3, 2}, {16, 6, 5, 4}, {32, 12, 12, 8}};
// Row of kDigits for a unit size. Any other size gives -1, which callers must test before
// indexing.
int unitindex(int unit) { return unit == 1 ? 0 : unit == 2 ? 1 : unit == 4 ? 2 : -1; }

HFONT memfont() { return lookcfg.fonts[FONT_MEM].font; }
COLORREF memtext() { return lookcfg.fonts[FONT_MEM].color; }

// Any unit other than 1 or 2 is read as a long.
uint32_t readunit(uint32_t addr, int unit) {
  if (unit == 1) return getbyte(addr);
  if (unit == 2) return getword(addr);
  return getlong(addr);
}

// The top bit is dropped first, so 0xC1 shows as 'A' and 0x8A, which becomes 0x0A, shows as a dot.
char asciiof(uint8_t b) {
  b &= 0x7F;
  return b < 0x20 || b == 0x7F ? '.' : (char)b;
}

// The event at a code line's address: an absolute one, else one on an engine
// symbol with that value.
EventRecord *eventat(uint32_t addr) {
  if (EventRecord *ev = findabsevent(addr)) return ev;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->kind == 's' && ev->address == addr) return ev;
  return nullptr;
}

// Writes nine characters, eight digits and a blank. MeasureMemoryWindow counts on the 9, and the
// colouring in DrawMemoryWindow on the 8.
void addrfield(std::string &line, uint32_t addr) {
  char buf[16];
  int n = snprintf(buf, sizeof buf, "%08x ", addr);
  line.append(buf, n);
}

// Draws the characters of a composed line from the horizontal offset on,
// one run per change of colours. Column rules come from the caller.
struct LinePainter {
  HDC dc;
  SIZE cell;
  int y;
  int hoffset;
  std::string &run;   // the caller's buffer, reused from line to line
  int runcol = 0;
  COLORREF runfg = 0, runbg = 0;
  // put draws only when a run breaks, so the caller must flush once more after a line's last
  // character.
  void flush() {
    if (run.empty()) return;
    SetTextColor(dc, runfg);
    SetBkColor(dc, runbg);
    TextOut(dc, (runcol - hoffset) * cell.cx, y, run.data(), (int)run.size());
    run.clear();
  }
  void put(int col, char c, COLORREF fg, COLORREF bg) {
    // Dropping the hidden columns here keeps runcol - hoffset from going negative in flush.
    if (col < hoffset) return;
    if (!run.empty() && (fg != runfg || bg != runbg || col != runcol + (int)run.size())) flush();
    if (run.empty()) {
      runcol = col;
      runfg = fg;
      runbg = bg;
    }
    run += c;
  }
};

}  // namespace

// MemoryPanes leaves out panes whose slot is still null, so loops over its result use the state
// untested.
MemoryViewState *MemoryState(HWND pane) {
  return pane ? (MemoryViewState *)GetWindowLongPtr(pane, WW_PANE_STATE) : nullptr;
}

// The MDI client holds the hosts of other views too, so the class name decides. A name cut to fit
// the buffer is still longer than MEMWIN and cannot match.
static bool ismempane(HWND h) {
  char cls[16] = "";
  return h && GetClassName(h, cls, sizeof cls) && !strcmp(cls, "MEMWIN");
}

// The result is a snapshot, which lets CloseMemoryWindows destroy windows while it loops.
std::vector<HWND> MemoryPanes(void) {
  std::vector<HWND> panes;
  if (!guiwnds.mdiclient) return panes;
  for (HWND h = GetWindow(guiwnds.mdiclient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    HWND p = (HWND)GetWindowLongPtr(h, WW_HOST_PANE0);
    if (ismempane(p) && MemoryState(p) && IsWindow(p)) panes.push_back(p);
  }
  return panes;
}

void RetitleMemoryWindows(void) {
  for (HWND pane : MemoryPanes()) {
    HWND host = GetParent(pane);
    char title[256];
    GetWindowText(host, title, sizeof title);
    // Only the dialogs' titles, "code:" or "data:" and what was typed; an
    // address there stays true, and an extension's own title is its own.
    if (strncmp(title, "code:", 5) && strncmp(title, "data:", 5)) continue;
    char *end;
    // Base 0 takes decimal, octal and 0x forms. "data:0x100" is used up to its end and stays as it
    // is; "data:buf" stops at the b and, with start 0x2000, becomes "data:0x2000".
    strtoul(title + 5, &end, 0);
    if (title[5] && !*end) continue;
    char now[32];
    snprintf(now, sizeof now, "%.5s0x%x", title, (unsigned)MemoryState(pane)->start);
    SetWindowText(host, now);
  }
}

// An unknown unit or format writes nothing and gives 0. The buffer needs room for 32 characters,
// the width of a binary long.
int FormatMemoryUnit(char *text, uint32_t value, int unit, int format) {
  int u = unitindex(unit);
  if (u < 0 || format < MEMFMT_BIN || format > MEMFMT_HEX) return 0;
  int digits = kDigits[u][format - 1];
  // Not cut to the unit: a field being edited shows the number typed (999
  // in a decimal byte) until the next refresh.
  switch (format) {
  case MEMFMT_BIN:
    for (int i = 0; i < digits; i++) text[i] = (char)('0' + ((value >> (digits - 1 - i)) & 1));
    return digits;
  case MEMFMT_OCT:
    // Digits are filled from the right, so the leading places come out as zeros: byte 0xFF gives
    // 377, byte 8 gives 010.
    for (int i = digits - 1; i >= 0; i--, value >>= 3) text[i] = (char)('0' + (value & 7));
    return digits;
  case MEMFMT_HEX:
    for (int i = digits - 1; i >= 0; i--, value >>= 4) text[i] = "0123456789abcdef"[value & 15];
    return digits;
  default: {
    char buf[24];
    int n;
    // Only longs are shown signed. 0xFFFFFFFF becomes -00000000001, the sign and 11 digits filling
    // the same 12 columns as a positive value. Widening to 64 bits lets 0x80000000 be negated
    // without overflow.
    if (unit == 4 && (int32_t)value < 0)
      n = snprintf(buf, sizeof buf, "-%011u", (unsigned)(-(int64_t)(int32_t)value));
    else
      n = snprintf(buf, sizeof buf, "%0*u", digits, (unsigned)value);
    memcpy(text, buf, n);
    return n;
  }
  }
}

// Words in hexadecimal with 8 bytes per line give a colwidth of 4 + 1 = 5 and a valwidth of 5 * 4
// = 20. An unknown unit or format leaves both widths unchanged.
void SetMemoryColumnWidths(MemoryViewState *s) {
  int u = unitindex(s->unit);
  if (u < 0 || s->format < MEMFMT_BIN || s->format > MEMFMT_HEX) return;
  s->colwidth = kDigits[u][s->format - 1] + 1;
  s->valwidth = s->colwidth * (s->bpl / s->unit);
}

void MeasureMemoryWindow(HWND pane, MemoryViewState *s) {
  // Needs valwidth from SetMemoryColumnWidths. The 9 is the address field: 20 value columns with 8
  // ASCII bytes give 20 + 9 + 9 = 38. A code window's width is found while drawing instead.
  if (s->kind == MEMKIND_DATA) s->linewidth = s->valwidth + 9 + (s->ascii ? s->bpl + 1 : 0);
  RECT rc{};
  GetClientRect(pane, &rc);
  s->clientw = rc.right;
  s->clienth = rc.bottom;
}

// The fallback sizes also keep the result above zero, because callers divide by it.
SIZE MemoryCell(HWND pane) {
  HDC dc = GetDC(pane);
  HGDIOBJ old = memfont() ? SelectObject(dc, memfont()) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(pane, dc);
  return SIZE{tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8, tm.tmHeight > 0 ? tm.tmHeight : 15};
}

// Uses clientw and linewidth as they stand, so both must be up to date before the call.
void SetMemoryHScroll(HWND pane, MemoryViewState *s) {
  HWND host = GetParent(pane);
  SIZE cell = MemoryCell(pane);
  s->viscols = s->clientw / cell.cx;
  if (s->viscols < s->linewidth) {
    // With 38 columns of which 30 fit, the range is 0 to 8, and the last position brings the last
    // column into view.
    SetScrollRange(host, SB_HORZ, 0, s->linewidth - s->viscols, TRUE);
    ShowScrollBar(host, SB_HORZ, TRUE);
  } else {
    SetScrollRange(host, SB_HORZ, 0, 0, TRUE);
    ShowScrollBar(host, SB_HORZ, FALSE);
    // Without a bar there would be no way to scroll back, so the offset returns to zero.
    s->hoffset = 0;
  }
}

// The column counts from the first one shown: the caller has already taken off the horizontal
// offset, and the state is not consulted.
void DrawMemoryText(HWND pane, MemoryViewState *s, int column, int row, const char *text, int length) {
  SIZE cell = MemoryCell(pane);
  HDC dc = GetDC(pane);
  HGDIOBJ old = memfont() ? SelectObject(dc, memfont()) : nullptr;
  SetTextColor(dc, memtext());
  SetBkColor(dc, WHITE);
  SetBkMode(dc, OPAQUE);
  // Characters left of the horizontal offset are not shown.
  int skip = column < 0 ? -column : 0;
  // Column -3 with "12345" skips three characters and draws "45" at column 0. Text wholly to the
  // left draws nothing.
  if (skip < length) TextOut(dc, (column + skip) * cell.cx, row * cell.cy, text + skip, length - skip);
  if (old) SelectObject(dc, old);
  ReleaseDC(pane, dc);
  (void)s;
}

// Inverting twice restores the cell, so the cursor must be taken back at its old place before
// curcol, currow or hoffset changes.
void InvertMemoryCursor(HWND pane, MemoryViewState *s) {
  SIZE cell = MemoryCell(pane);
  int x = (s->curcol - s->hoffset) * cell.cx;
  if (x < 0) return;
  RECT r{x, s->currow * cell.cy, x + cell.cx, (s->currow + 1) * cell.cy};
  HDC dc = GetDC(pane);
  InvertRect(dc, &r);
  ReleaseDC(pane, dc);
}

void DrawMemoryWindow(HWND pane, HDC dc) {
  MemoryViewState *s = MemoryState(pane);
  // A minimised window returns before anything is read, so a pending rebuild stays set for the
  // next drawing.
  if (!s || IsIconic(GetParent(pane)) || (guiwnds.mainwnd && IsIconic(guiwnds.mainwnd))) return;
  HGDIOBJ oldfont = memfont() ? SelectObject(dc, memfont()) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SIZE cell{tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8, tm.tmHeight > 0 ? tm.tmHeight : 15};
  // Rounded up so that a partly visible bottom line is drawn too: 100 pixels at 15 per line give 7
  // lines.
  s->lines = (s->clienth + cell.cy - 1) / cell.cy;
  bool code = s->kind == MEMKIND_CODE;
  uint32_t pc = 0, pcline = 0, pcnext = 0;
  if (code) {
    pc = corepc(0);
    pcline = pcnext = pc;
    // pcline up to but not including pcnext is the address range of the source line around the PC.
    // With no line records found both stay at the PC and the range is empty.
    if (!viewflags.pcoutside) {
      if (LineRecord *l = findline(pc)) pcline = l->addr;
      if (LineRecord *n = nextline(pc, 1)) pcnext = n->addr;
    }
  }
  // Code keeps one address more than it has lines, for the end of the last one. Ten data lines of
  // 8 bytes in words take 40 slots.
  size_t slots = code ? (size_t)s->lines + 1 : (size_t)s->lines * (s->bpl / (s->unit ? s->unit : 1));
  // A resize that changed the lines shown renews the array before any compare.
  bool renew = s->rebuild || s->values.size() != slots;
  if (renew) s->values.assign(slots, 0);
  if (!code) s->end = s->start + (uint32_t)(s->lines * s->bpl);
  COLORREF fgdefault = memtext();
  SetBkMode(dc, OPAQUE);
  static std::string line;   // reused: no allocation per drawn line
  char text[DECTEXTSIZE];
  size_t slot = 0;
  uint32_t addr = s->start;
  // Code lines are padded with blanks past the right edge, which carries the line's background
  // across the window and covers longer text left by an earlier drawing.
  int padcols = s->clientw / cell.cx + 1 + s->hoffset;
  for (int row = 0; row < s->lines; row++) {
    line.clear();
    addrfield(line, addr);
    uint32_t lineaddr = addr;
    EventRecord *ev = nullptr;
    if (code) {
      int len = decode(addr, DEC_TEXT, text);
      // The sign of the length is dropped, and a length of zero counts as 4 so that the address
      // always moves on.
      len = len < 0 ? -len : len;
      if (len == 0) len = 4;
      // Byte 1 followed by a colour number is an escape that the painting loop below consumes.
      // Here the text up to the first blank gets colour 11, and number 9 returns to the default.
      line += "\x01\x0b";
      const char *blank = strchr(text, ' ');
      if (blank) {
        line.append(text, blank - text);
        line += "\x01\x09";
        line += blank;
      } else {
        line += text;
        line += "\x01\x09";
      }
      // MarkCodeMemoryEvents later uses these addresses to find each row's event without decoding
      // again.
      s->values[row] = addr;
      addr += (uint32_t)len;
      s->values[row + 1] = addr;
      s->end = addr;
      int width = (int)line.size();
      // The width only grows here, so scrolling to shorter instructions does not shrink the
      // horizontal range.
      if (width > s->linewidth) s->linewidth = width;
      ev = eventat(lineaddr);
    } else {
      int units = s->bpl / s->unit;
      uint32_t a = addr;
      for (int k = 0; k < units; k++, a += (uint32_t)s->unit, slot++) {
        // On a renewal the value becomes the new baseline. Otherwise it is only compared and not
        // stored, so a change stays marked at every drawing until the next renewal.
        uint32_t v = readunit(a, s->unit);
        bool changed = false;
        if (renew)
          s->values[slot] = v;
        else
          changed = s->values[slot] != v;
        if (changed) line += "\x01\x0a";
        int n = FormatMemoryUnit(text, v, s->unit, s->format);
        line.append(text, n);
        if (changed) line += "\x01\x09";
        line += ' ';
      }
      if (s->ascii)
        for (int k = 0; k < s->bpl; k++) line += asciiof(getbyte(addr + (uint32_t)k));
      addr += (uint32_t)s->bpl;
    }
    // Colours as the characters are drawn.
    static std::string runbuf;
    runbuf.clear();
    LinePainter p{dc, cell, row * (int)cell.cy, s->hoffset, runbuf, 0, 0, 0};
    COLORREF fg = fgdefault, bg = WHITE;
    bool ispcline = code && ispc(lineaddr);
    // Data lines always follow the escapes, since their change marks depend on them. Code lines
    // follow them only with syntax colours on, and the PC line never does, so its text stays white
    // throughout.
    bool obey = !code || (lookcfg.syntaxcolor && !ispcline);
    bool bodyset = false;
    int col = 0;
    for (size_t i = 0; i < line.size(); i++) {
      unsigned char c = (unsigned char)line[i];
      // The escape pair is skipped without advancing col, so columns count drawn characters only.
      if (c == 1 && i + 1 < line.size()) {
        unsigned n = (unsigned char)line[++i];
        if (obey) fg = n == 9 ? fgdefault : ColorTable[n < NCOLORS ? n : 1];
        continue;
      }
      COLORREF b = bg, f = fg;
      if (code) {
        // The event colour goes into the per-character copy and covers the eight address digits
        // alone; bg keeps the colour for the rest of the line.
        if (col < 8 && ev) b = ev->enabled ? lookcfg.bkptoncolor : lookcfg.bkptoffcolor;
        // The body's colours are set once, at the blank after the address. The PC's own line takes
        // precedence over the shading of the other instructions of its source line.
        if (col >= 8 && !bodyset) {
          bodyset = true;
          if (ispcline) {
            bg = lookcfg.instrcolor;
            fg = WHITE;
          } else if (!viewflags.pcoutside && lineaddr >= pcline && lineaddr < pcnext) {
            bg = lookcfg.asmcolor;
          }
          b = bg;
          f = fg;
        }
      }
      p.put(col++, (char)c, f, b);
    }
    if (code)
      while (col < padcols) p.put(col++, ' ', fg, bg);
    // The painter holds one row's y position, so the pending run must go out before the next row
    // starts.
    p.flush();
  }
  // Cleared only now, when every slot has been filled.
  s->rebuild = 0;
  // The lines just drawn have covered the edit cursor, so it is inverted again.
  if (s->editmode) {
    RECT r{(s->curcol - s->hoffset) * cell.cx, s->currow * cell.cy, (s->curcol - s->hoffset + 1) * cell.cx,
           (s->currow + 1) * cell.cy};
    if (r.left >= 0) InvertRect(dc, &r);
  }
  if (oldfont) SelectObject(dc, oldfont);
  // Comes after the rows because a code window's linewidth may have grown while they were drawn.
  SetMemoryHScroll(pane, s);
}

// Draws at once into the pane, without erasing.
static void drawnow(HWND pane) {
  HDC dc = GetDC(pane);
  DrawMemoryWindow(pane, dc);
  ReleaseDC(pane, dc);
}

// A nonzero flag renews the remembered values; 0 draws at once against them.
static void refreshpane(HWND pane, MemoryViewState *s, int flag) {
  if (flag) {
    if (s->kind == MEMKIND_DATA) MeasureMemoryWindow(pane, s);
    // Set before UpdateWindow, which sends the paint message without waiting for the queue.
    s->rebuild = 1;
    InvalidateRect(pane, nullptr, TRUE);
    UpdateWindow(pane);
  } else {
    // Drops a pending renewal so that changes show as marks. DrawMemoryWindow still renews when
    // the number of slots no longer matches.
    s->rebuild = 0;
    drawnow(pane);
  }
}

static int refreshkind(int kind, int flag) {
  for (HWND pane : MemoryPanes()) {
    MemoryViewState *s = MemoryState(pane);
    if (s->kind != kind) continue;
    // The end of a run on the worker thread: the GUI thread draws.
    if (memguithread && GetCurrentThreadId() != memguithread)
      PostMessage(pane, MW_REFRESH, (WPARAM)flag, 0);
    else
      refreshpane(pane, s, flag);
  }
  return 1;
}

// The refresh posted from the worker thread, on the GUI thread.
int MemoryRefreshMessage(HWND pane, UINT msg, WPARAM wp) {
  if (msg != MW_REFRESH) return 0;
  // The pane may have no state by the time the message arrives. The message still counts as taken.
  if (MemoryViewState *s = MemoryState(pane)) refreshpane(pane, s, (int)wp);
  return 1;
}

// Flag 1 makes the new contents the baseline, so an edit does not appear as a change mark in the
// other windows. It draws directly rather than posting, so it belongs on the GUI thread.
void RefreshOtherMemoryWindows(HWND edited) {
  for (HWND pane : MemoryPanes())
    if (pane != edited) refreshpane(pane, MemoryState(pane), 1);
}

int TevCodeMemUpdate(int flag) { return refreshkind(MEMKIND_CODE, flag); }
int TevDataMemUpdate(int flag) { return refreshkind(MEMKIND_DATA, flag); }

void UpdateMemoryWindows(int flag) {
  if (viewprobe) viewprobe("memory", flag ? "1" : "0");
  CallUpdateFunctions(2);
  TevCodeMemUpdate(flag);
  TevDataMemUpdate(flag);
}

void CodeMemoryUpdate(int flag) { TevCodeMemUpdate(flag); }

// Repaints only the address digits, from the addresses stored at the last drawing. With an offset
// of 8 or more they are scrolled out of view and the pane is skipped.
void MarkCodeMemoryEvents(void) {
  for (HWND pane : MemoryPanes()) {
    MemoryViewState *s = MemoryState(pane);
    if (s->kind != MEMKIND_CODE || s->hoffset >= 8) continue;
    SIZE cell = MemoryCell(pane);
    HDC dc = GetDC(pane);
    HGDIOBJ old = memfont() ? SelectObject(dc, memfont()) : nullptr;
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, memtext());
    // Both bounds are needed: lines and values are set by drawing, and a pane not yet drawn has an
    // empty array.
    for (int row = 0; row < s->lines && (size_t)row < s->values.size(); row++) {
      char buf[16];
      snprintf(buf, sizeof buf, "%08x", s->values[row]);
      EventRecord *ev = eventat(s->values[row]);
      SetBkColor(dc, ev ? (ev->enabled ? lookcfg.bkptoncolor : lookcfg.bkptoffcolor) : WHITE);
      // With an offset of 3, address 00401234 shows its last five digits, 01234, at the left edge.
      TextOut(dc, 0, row * cell.cy, buf + s->hoffset, 8 - s->hoffset);
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(pane, dc);
  }
}

void SetMemoryWindowsRunning(int running) {
  for (HWND pane : MemoryPanes()) {
    HWND bar = (HWND)GetWindowLongPtr(pane, WW_PANE_MENUBAR);
    HMENU m = bar ? (HMENU)GetWindowLongPtr(bar, WW_CM_MENU) : nullptr;
    if (!m) continue;
    EnableMenuItem(m, 361, MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
    // The menu bar is a child window of its own and must be repainted to show the item's new
    // state.
    InvalidateRect(bar, nullptr, TRUE);
  }
}

void CloseMemoryWindows(void) {
  for (HWND pane : MemoryPanes()) {
    HWND host = GetParent(pane);
    if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
  }
}

// Gives null when there is no MDI client or a window cannot be created. Until the state is stored
// in the pane this function owns it and deletes it on failure.
HWND CreateMemoryWindow(int kind, int bpl, int ascii, int unit, int format, uint32_t start, const char *title) {
  if (!guiwnds.mdiclient) return nullptr;
  MemoryViewState *s = new MemoryViewState{};
  // Any kind other than MEMWIN_CODE opens a data window.
  bool code = kind == MEMWIN_CODE;
  int cx = code ? 400 : ascii ? 350 : 250;
  MDICREATESTRUCT mc{"MEMHOST", title ? title : "", FrameInstance(), CW_USEDEFAULT, CW_USEDEFAULT, cx, 150,
                     HOSTSTYLE, 0};
  HWND host = (HWND)SendMessage(guiwnds.mdiclient, WM_MDICREATE, 0, (LPARAM)&mc);
  if (!host) {
    delete s;
    return nullptr;
  }
  MDIUpdate();
  // A session file being read places its windows in the free arrangement.
  if (sessionstate.placemem && lookcfg.tilestyle == TILE_FREE) {
    const RECT &r = sessionstate.memrect;
    MoveWindow(host, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  HWND pane = CreateWindowEx(0, "MEMWIN", nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)PANEID, FrameInstance(), nullptr);
  if (!pane) {
    // The pane never received the state, so it is freed here, and the empty host is then removed.
    delete s;
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    return nullptr;
  }
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), code ? "TEVMEMCODE" : "TEVMEMDATA"), 0);
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, WW_HOST_PANE0, (LONG_PTR)pane);
  s->kind = code ? MEMKIND_CODE : MEMKIND_DATA;
  s->start = start;
  if (!code) {
    s->bpl = bpl > 0 ? bpl : 8;
    s->ascii = ascii;
    s->unit = unit;
    s->format = format;
    // The size test comes first, so a unit of 0 never reaches the remainder. Ten bytes per line in
    // longs leave a remainder of 2 and fall back to single bytes.
    if (unitindex(unit) < 0 || s->bpl % unit) s->unit = 1;
    // A line holds no more units than a window can show: a count from a
    // file or an extension must not make lines of gigabytes.
    if (s->bpl / s->unit > MEMMAXLINEUNITS) s->bpl = MEMMAXLINEUNITS * s->unit;
    if (format < MEMFMT_BIN || format > MEMFMT_HEX) s->format = MEMFMT_HEX;
    // Must follow the corrections to unit, bpl and format, from which the widths are computed.
    SetMemoryColumnWidths(s);
  }
  // From here on MemoryPanes reports this pane, so refreshes can reach it.
  SetWindowLongPtr(pane, WW_PANE_STATE, (LONG_PTR)s);
  // The vertical bar only serves as buttons and page areas.
  SetScrollRange(host, SB_VERT, 0, 2, FALSE);
  // The thumb rests in the middle of the range 0 to 2, leaving room for an arrow or page click in
  // either direction.
  SetScrollPos(host, SB_VERT, 1, FALSE);
  ShowScrollBar(host, SB_VERT, TRUE);
  s->rebuild = 1;
  s->editmode = MEMEDIT_NONE;
  LayoutHost(host);
  // The pane was created with no size, so it is measured only after the host has been laid out.
  MeasureMemoryWindow(pane, s);
  ShowWindow(pane, SW_SHOWNOACTIVATE);
  SetScrollRange(host, SB_HORZ, 0, 0, TRUE);
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
  SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
  return pane;
}

HWND CreateMemoryCodeBrowser(const char *title, uint32_t addr) {
  return CreateMemoryWindow(MEMWIN_CODE, 0, 0, 0, 0, addr, title);
}
// Mind the order: title and address come first here but last in CreateMemoryWindow, and ascii
// moves behind unit and format.
HWND CreateMemoryDataBrowser(const char *title, uint32_t addr, int bpl, int unit, int format, int ascii) {
  return CreateMemoryWindow(MEMWIN_DATA, bpl, ascii, unit, format, addr, title);
}
void UpdateCodeMemoryWindows(void) { TevCodeMemUpdate(1); }
void UpdateDataMemoryWindows(void) { TevDataMemUpdate(1); }

// Fits the hook's void signature, and gives RemoveMemoryWindowClass an address by which to
// recognise its own hook.
static void datamemupdate(int flag) { TevDataMemUpdate(flag); }

// Must run on the GUI thread, because the calling thread is recorded as the one that draws.
// Answers the class atom, or 0 when registration fails.
int AddMemoryWindowClass(void) {
  memclass = RegisterPaneClass("MEMWIN", MemoryWindowProc, "DATAIcon", CS_HREDRAW | CS_VREDRAW);
  if (!memclass) return 0;
  monviews.datamemupdate = datamemupdate;
  memguithread = GetCurrentThreadId();
  static const MENUITEMDEF data[] = {{0, 361, "&Address"}, {0, 362, "&Format"}, {0, 363, "F&ill"},
                                     {0, 364, "&Dump"}, {MF_END, 367, "&S-Records"}};
  static const MENUITEMDEF code[] = {{0, 361, "&Address"}, {MF_END, 364, "&Dump"}};
  RegisterMenuResource(FrameInstance(), "TEVMEMDATA", data);
  RegisterMenuResource(FrameInstance(), "TEVMEMCODE", code);
  RegisterMemoryDialogs(FrameInstance());
  return memclass;
}

void RemoveMemoryWindowClass(void) {
  if (!memclass) return;
  // The windows go first, because Windows refuses to unregister a class that still has windows.
  CloseMemoryWindows();
  UnregisterClass("MEMWIN", FrameInstance());
  memclass = 0;
  // The hook is cleared only if it is still the one set here, so one installed by others since
  // then survives.
  if (monviews.datamemupdate == datamemupdate) monviews.datamemupdate = nullptr;
}

void InitMemoryAddressDefaults(void) { memsettings = MemoryDialogSettings{}; }
void FreeMemoryAddressDefaults(void) { memsettings = MemoryDialogSettings{}; }
