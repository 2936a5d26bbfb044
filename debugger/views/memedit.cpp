// The memory pane's window procedure: clicks (breakpoints at a code line's
// address, the start of an in-place edit in data lines), editing values and
// the ASCII column with immediate writes to target memory, the arrow keys,
// scrolling and the commands of the pane's menu.
#include <cstdio>
#include <cstring>

#include "command/dispatch.h"
#include "command/runstate.h"
#include "model/callbacks.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "sim/decode.h"
#include "model/target.h"
#include "model/util.h"
#include "model/valfmt.h"
#include "views/memwin.h"
#include "views/viewsvc.h"

namespace {

// Bases for parselong, indexed by the pane's format, so their order must follow the MEMFMT values.
const int kBase[] = {0, 2, 8, 10, 16};

// Lets through only digits of the pane's base, so that the patched field can be parsed back. A
// format not listed takes no typing in the value columns.
bool validdigit(int format, int c) {
  switch (format) {
  case MEMFMT_BIN: return c == '0' || c == '1';
  case MEMFMT_OCT: return c >= '0' && c <= '7';
  case MEMFMT_DEC: return c >= '0' && c <= '9';
  case MEMFMT_HEX: return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return false;
}

void writeunit(uint32_t addr, uint32_t value, int unit) {
  if (unit == 1)
    putbyte(addr, (uint8_t)value);
  else if (unit == 2)
    putword(addr, (uint16_t)value);
  else
    putlong(addr, value);
}

// Ends an active edit and takes its cursor back.
void endedit(HWND pane, MemoryViewState *s) {
  if (!s->editmode) return;
  // Inverting the same cell again removes the cursor, so this must come while curcol and currow
  // still name that cell.
  InvertMemoryCursor(pane, s);
  s->editmode = MEMEDIT_NONE;
}

// Columns 0 to 7 hold the address and 8 a blank; each field then takes colwidth columns with its
// trailing blank. With colwidth 3 the first digits stand at 9 and 10, 11 is a separator, and the
// next field starts at 12.
bool separator(const MemoryViewState *s, int column) { return (column - 8) % s->colwidth == 0; }

// Redraws a unit's field (and its bytes in the ASCII column) from its slot.
void drawunit(HWND pane, MemoryViewState *s, int slot, int row) {
  char text[40];
  uint32_t v = s->values[slot];
  int n = FormatMemoryUnit(text, v, s->unit, s->format);
  int perline = s->bpl / s->unit;
  int u = slot % perline;
  DrawMemoryText(pane, s, u * s->colwidth + 9 - s->hoffset, row, text, n);
  if (!s->ascii) return;
  char bytes[4];
  for (int b = 0; b < s->unit; b++) {
    // The highest byte comes first and bit 7 is dropped: the long 0x41C20A00 shows as AB followed
    // by two dots, since C2 loses its top bit and becomes 42.
    uint8_t c = (uint8_t)(v >> (8 * (s->unit - 1 - b))) & 0x7F;
    bytes[b] = c < 0x20 || c == 0x7F ? '.' : (char)c;
  }
  DrawMemoryText(pane, s, s->valwidth + 9 + u * s->unit - s->hoffset, row, bytes, s->unit);
}

}  // namespace

// Turns a pixel row and a text column into an edit position, for clicks and arrow keys alike.
// editpos counts from 1 in the value columns but from 0 in the ASCII column, and EditMemoryDigit
// and EditMemoryAscii rely on that. A hit on the address, a separator or past the text leaves no
// edit active, as the old one has already ended.
void StartMemoryEdit(HWND pane, MemoryViewState *s, int y, int column) {
  endedit(pane, s);
  SIZE cell = MemoryCell(pane);
  s->curcol = column;
  s->currow = y / cell.cy;
  if (column - 9 < s->valwidth) {
    if (column < 9 || separator(s, column)) return;
    s->editline = s->start + (uint32_t)(s->currow * s->bpl);
    // With colwidth 3, column 12 gives editpos 4, from which EditMemoryDigit gets field (4 - 1) /
    // 3 = 1 and digit 4 % 3 = 1.
    s->editpos = column - 8;
    s->editmode = MEMEDIT_VALUE;
  } else if (s->ascii && column - 9 < s->valwidth + s->bpl) {
    s->editline = s->start + (uint32_t)(s->currow * s->bpl);
    s->editpos = column - s->valwidth - 9;
    s->editmode = MEMEDIT_ASCII;
  } else {
    return;
  }
  InvertMemoryCursor(pane, s);
}

// Sends a unit that is still being typed to the target. Its digits exist only in values until
// then, and editslot names the unit even after the cursor has moved on. With nothing typed no
// memory is written, but the update functions still run.
void CommitMemoryEdit(HWND pane, MemoryViewState *s) {
  bool written = s->typed && (size_t)s->editslot < s->values.size();
  if (written) {
    writeunit(s->start + (uint32_t)(s->editslot * s->unit), s->values[s->editslot], s->unit);
    s->typed = 0;
  }
  CallUpdateFunctions(2);
  if (written) RefreshAfterTargetEdit(pane);
}

// Overtypes one digit in the unit's formatted text and parses the whole text back, so the other
// digits keep their value. The target is written once 2 * unit digits are typed or the last digit
// column of the field is filled; before that the value waits in values for CommitMemoryEdit.
void EditMemoryDigit(HWND pane, MemoryViewState *s, int c) {
  s->typed++;
  int u = (s->editpos - 1) / s->colwidth;
  int i = s->editpos % s->colwidth;
  int row = (int)((s->editline - s->start) / (uint32_t)s->bpl);
  InvertMemoryCursor(pane, s);
  int slot = (int)((s->editline - s->start) / (uint32_t)s->unit) + u;
  if ((size_t)slot >= s->values.size()) {
    s->editmode = MEMEDIT_NONE;
    return;
  }
  char text[40];
  int n = FormatMemoryUnit(text, s->values[slot], s->unit, s->format);
  // Typing a over the first digit of the hex byte 3f gives af, which stays pending; typing 5 next
  // gives a5, and as the second digit of a one byte unit it triggers the write.
  if (i >= 1 && i <= n) text[i - 1] = (char)c;
  int32_t v = 0;
  parselong(text, n, &v, kBase[s->format]);
  s->values[slot] = (uint32_t)v;
  s->editslot = slot;
  bool written = false;
  if (s->typed == 2 * s->unit || (i + 1) % s->colwidth == 0) {
    writeunit(s->start + (uint32_t)(slot * s->unit), (uint32_t)v, s->unit);
    written = true;
  }
  if (s->typed == 2 * s->unit) s->typed = 0;
  drawunit(pane, s, slot, row);
  s->curcol++;
  s->editpos++;
  // Past the last field the cursor goes to the first digit of the next row. At the pane's end the
  // edit stops; the pane doesn't scroll along.
  if (s->editpos >= s->valwidth) {
    s->editpos = 1;
    s->curcol = 9;
    s->editline += (uint32_t)s->bpl;
    s->currow++;
    if (s->editline >= s->end) s->editmode = MEMEDIT_NONE;
  } else if (s->editpos % s->colwidth == 0) {
    s->editpos++;
    s->curcol++;
  }
  if (s->editmode) InvertMemoryCursor(pane, s);
  // The refresh comes last, when values, cursor position and edit mode agree again.
  if (written) {
    CallUpdateFunctions(2);
    RefreshAfterTargetEdit(pane);
  }
}

// Writes the byte to the target at once, so nothing is left pending for CommitMemoryEdit, then
// brings the cached unit and its value field in line with it.
void EditMemoryAscii(HWND pane, MemoryViewState *s, int c) {
  uint32_t addr = s->editline + (uint32_t)s->editpos;
  putbyte(addr, (uint8_t)c);
  InvertMemoryCursor(pane, s);
  char ch = (char)c;
  DrawMemoryText(pane, s, s->curcol - s->hoffset, s->currow, &ch, 1);
  uint32_t off = addr - s->start;
  int slot = (int)(off / (uint32_t)s->unit);
  int b = (int)(off % (uint32_t)s->unit);
  if ((size_t)slot < s->values.size()) {
    if (s->unit == 1) {
      s->values[slot] = (uint8_t)c;
    } else {
      // The lowest address holds the highest byte: in the word 0x1234 a 41 typed at byte 1 has
      // shift 0 and gives 0x1241, at byte 0 shift 8 and 0x4134.
      int shift = 8 * (s->unit - 1 - b);
      s->values[slot] = (s->values[slot] & ~(0xFFu << shift)) | ((uint32_t)(uint8_t)c << shift);
    }
    char text[40];
    int n = FormatMemoryUnit(text, s->values[slot], s->unit, s->format);
    DrawMemoryText(pane, s, (s->editpos / s->unit) * s->colwidth + 9 - s->hoffset, s->currow, text, n);
  }
  s->curcol++;
  s->editpos++;
  if (s->editpos >= s->bpl) {
    s->editpos = 0;
    s->curcol = s->valwidth + 9;
    s->editline += (uint32_t)s->bpl;
    s->currow++;
    if (s->editline >= s->end) s->editmode = MEMEDIT_NONE;
  }
  if (s->editmode) InvertMemoryCursor(pane, s);
  RefreshAfterTargetEdit(pane);
}

// Works out the target cell, sends a pending value and restarts the edit there through
// StartMemoryEdit, the same way a click does.
void MoveMemoryEditCursor(HWND pane, int key) {
  MemoryViewState *s = MemoryState(pane);
  if (!s || s->kind != MEMKIND_DATA || !s->editmode) return;
  SIZE cell = MemoryCell(pane);
  int y = s->currow * cell.cy;
  int col = s->curcol;
  switch (key) {
  case VK_LEFT:
    col--;
    CommitMemoryEdit(pane, s);
    // The row's edge is tested before the separators, because column 8 counts as a separator too.
    // From the first column the cursor goes to the last one of the row above; inside a row it
    // jumps the blank, with colwidth 3 from column 12 over 11 to 10.
    if (s->editmode == MEMEDIT_ASCII) {
      if (col == s->valwidth + 8) {
        col = s->valwidth + 9 + s->bpl - 1;
        y -= cell.cy;
      }
    } else if (col == 8) {
      col = s->valwidth + 7;
      y -= cell.cy;
    } else if (separator(s, col)) {
      col = s->curcol - 2;
    }
    break;
  case VK_UP:
    CommitMemoryEdit(pane, s);
    y -= cell.cy;
    break;
  case VK_RIGHT:
    col++;
    CommitMemoryEdit(pane, s);
    // The mirror image of the left key: past the last column the cursor goes to the first one of
    // the same part in the row below.
    if (s->editmode == MEMEDIT_ASCII) {
      if (col == s->valwidth + 9 + s->bpl) {
        col = s->valwidth + 9;
        y += cell.cy;
      }
    } else if (col == s->valwidth + 8) {
      col = 9;
      y += cell.cy;
    } else if (separator(s, col)) {
      col = s->curcol + 2;
    }
    break;
  case VK_DOWN:
    CommitMemoryEdit(pane, s);
    y += cell.cy;
    break;
  default:
    return;
  }
  // The cursor doesn't scroll the pane. A move off the top or bottom beeps and leaves the edit
  // where it was, with any pending value already written.
  if (y < 0 || y >= s->clienth) {
    ErrorBeep();
    return;
  }
  StartMemoryEdit(pane, s, y, col);
}

void MemoryWindowClick(HWND pane, int x, int y, WPARAM keys) {
  MemoryViewState *s = MemoryState(pane);
  if (!s) return;
  SIZE cell = MemoryCell(pane);
  // hoffset turns the visible column into the column of the full line, which the comparisons below
  // and curcol use.
  int column = x / cell.cx + s->hoffset;
  int row = y / cell.cy;
  if (s->kind == MEMKIND_DATA) {
    if (column >= 9) StartMemoryEdit(pane, s, y, column);
    return;
  }
  // In a code pane values holds one address per displayed line, not memory contents; a click below
  // the last line is ignored.
  if ((size_t)row >= s->values.size() || row >= s->lines) return;
  uint32_t addr = s->values[row];
  if (column < 8) {
    MemoryAddressClick(pane, addr, x, y, keys);
    return;
  }
  if (column < 9) return;
  char text[DECTEXTSIZE];
  decode(addr, DEC_TEXT, text);
  int k = column - 9;
  int len = (int)strlen(text);
  auto wordch = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '.';
  };
  // The word grows both ways from the clicked character. A dot belongs to it, so a click anywhere
  // in move.l passes on the whole of it, while a click on a blank or a comma does nothing.
  if (k >= len || !wordch(text[k])) return;
  int b = k, e = k;
  while (b > 0 && wordch(text[b - 1])) b--;
  while (e < len && wordch(text[e])) e++;
  MemoryWordClick(pane, std::string(text + b, e - b), x, y, keys);
}

static void vscroll(HWND pane, MemoryViewState *s, int request) {
  if (runstate.running) {
    ErrorBeep();
    return;
  }
  s->editmode = MEMEDIT_NONE;
  SIZE cell = MemoryCell(pane);
  bool code = s->kind == MEMKIND_CODE;
  char text[DECTEXTSIZE];
  // The length is taken without its sign and 0 counts as 4, so that a step always moves.
  auto length = [&](uint32_t a) {
    int n = decode(a, DEC_TEXT, text);
    n = n < 0 ? -n : n;
    return n ? n : 4;
  };
  // Instructions differ in length, so the previous one has to be searched for: the nearest address
  // whose instruction ends exactly at start wins, and address 0 is accepted as it is. If the 2
  // bytes at 0x100 form an instruction and 0x101 doesn't hold one of length 1, start goes from
  // 0x102 to 0x100. Without a match it steps back 8.
  auto back = [&](bool stopatzero) {
    if (stopatzero && s->start == 0) return false;
    uint32_t n = 8;
    for (uint32_t k = 1; k <= 7; k++)
      if (s->start - k == 0 || (uint32_t)length(s->start - k) == k) {
        n = k;
        break;
      }
    s->start -= n;
    return true;
  };
  // Only fully visible rows count: a height of 200 with 16 pixel cells gives 12 rows, or 192 bytes
  // at 16 per line.
  uint32_t page = (uint32_t)(s->bpl * (s->clienth / cell.cy));
  switch (request) {
  case SB_LINEUP:
    if (code) {
      if (!back(true)) return;
      SetMemoryHScroll(pane, s);
    } else {
      s->start -= (uint32_t)s->bpl;
      s->rebuild = 1;
    }
    break;
  case SB_LINEDOWN:
  case SB_PAGEDOWN:
    // A code pane moves by one instruction for a line and for a page alike; only data panes use
    // page.
    if (code) {
      s->start += (uint32_t)length(s->start);
      SetMemoryHScroll(pane, s);
    } else {
      s->start += request == SB_LINEDOWN ? (uint32_t)s->bpl : page;
      s->rebuild = 1;
    }
    break;
  case SB_PAGEUP:
    if (code) {
      back(false);
      SetMemoryHScroll(pane, s);
    } else {
      s->start -= page;
      s->rebuild = 1;
    }
    break;
  case SB_ENDSCROLL:
    if (!code) UpdateWindow(pane);
    return;
  default:
    return;
  }
  InvalidateRect(pane, nullptr, FALSE);
  UpdateWindow(pane);
}

static void hscroll(HWND pane, MemoryViewState *s, int request, int thumb) {
  // The cursor goes first, because ScrollWindow would carry the inverted cell along with the text.
  endedit(pane, s);
  SIZE cell = MemoryCell(pane);
  int max = s->linewidth - s->viscols;
  if (max < 0) max = 0;
  int page = s->clientw / cell.cx;
  int old = s->hoffset;
  bool erase = false;
  switch (request) {
  case SB_LINELEFT:
    if (s->hoffset > 0) s->hoffset--;
    break;
  case SB_LINERIGHT:
    if (s->hoffset < max) s->hoffset++;
    break;
  case SB_PAGELEFT:
    // The step is cut to what is left, so a page of 20 from offset 5 stops at 0; paging right is
    // cut at max in the same way.
    if (s->hoffset > 0) s->hoffset -= page < s->hoffset ? page : s->hoffset;
    break;
  case SB_PAGERIGHT:
    if (s->hoffset < max) s->hoffset += page < max - s->hoffset ? page : max - s->hoffset;
    break;
  case SB_THUMBPOSITION:
    s->hoffset = thumb;
    erase = true;
    break;
  case SB_LEFT:
    if (s->hoffset) s->hoffset = 0, erase = true;
    break;
  case SB_RIGHT:
    if (s->hoffset < max) s->hoffset = max, erase = true;
    break;
  case SB_ENDSCROLL:
    UpdateWindow(pane);
    break;
  }
  // Single steps and pages shift the pixels and repaint only the uncovered strip; jumps set erase
  // and repaint the whole pane. A larger hoffset gives a negative distance, which moves the text
  // left.
  if (s->hoffset != old && !erase) ScrollWindow(pane, (old - s->hoffset) * cell.cx, 0, nullptr, nullptr);
  if (erase) InvalidateRect(pane, nullptr, TRUE);
  if (s->hoffset != old) UpdateWindow(pane);
  // The scroll bar belongs to the parent window, not to the pane.
  SetScrollPos(GetParent(pane), SB_HORZ, s->hoffset, TRUE);
}

LRESULT CALLBACK MemoryWindowProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  // The state can be null, so the cases below test it or leave the test to the function they call.
  MemoryViewState *s = MemoryState(pane);
  if (MemoryRefreshMessage(pane, msg, wp)) return 0;
  switch (msg) {
  case WM_DESTROY:
    MDIUpdate();
    // The slot is cleared before the delete, so the window never holds a pointer to freed state.
    SetWindowLongPtr(pane, WW_PANE_STATE, 0);
    delete s;
    return 0;
  case WM_SIZE:
    if (s) {
      SIZE cell = MemoryCell(pane);
      s->clientw = LOWORD(lp);
      s->clienth = HIWORD(lp);
      // Rounded up so that a partly visible row is counted: a height of 100 with 16 pixel cells
      // gives 7 lines.
      s->lines = (s->clienth + cell.cy - 1) / cell.cy;
      SetMemoryHScroll(pane, s);
      s->rebuild = 1;
    }
    return 0;
  case WM_KILLFOCUS:
    if (s) {
      // Leaving the pane sends a half typed value to the target rather than dropping it.
      CommitMemoryEdit(pane, s);
      endedit(pane, s);
    }
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(pane, &ps);
    DrawMemoryWindow(pane, dc);
    EndPaint(pane, &ps);
    return 0;
  }
  case WM_KEYDOWN:
    if (wp == VK_LEFT || wp == VK_UP || wp == VK_RIGHT || wp == VK_DOWN) MoveMemoryEditCursor(pane, (int)wp);
    return 0;
  case WM_CHAR:
    if (!s) return 0;
    // Enter ends an edit in both parts of the line and so can't be typed as a byte; every other
    // character code in the ASCII column is written, control codes included.
    if (wp == '\r') {
      if (s->kind == MEMKIND_DATA) CommitMemoryEdit(pane, s);
      endedit(pane, s);
    } else if (s->kind == MEMKIND_DATA) {
      if (s->editmode == MEMEDIT_VALUE) {
        if (validdigit(s->format, (int)wp)) EditMemoryDigit(pane, s, (int)wp);
      } else if (s->editmode == MEMEDIT_ASCII) {
        EditMemoryAscii(pane, s, (int)(uint8_t)wp);
      } else {
        ErrorBeep();
      }
    }
    return 0;
  case WM_COMMAND:
    switch (LOWORD(wp)) {
    case 361: ChangeMemoryWindowAddress(pane); return 0;
    case 362: ChangeMemoryWindowFormat(pane); return 0;
    case 363: FillMemoryWindow(pane); return 0;
    case 364: DumpMemoryWindow(pane); return 0;
    case 367: WriteMemoryWindowSRecords(pane); return 0;
    case 13005: return 0;
    }
    // Commands not listed above are offered to the popup handler first and reach DefWindowProc
    // only when it declines them.
    if (MemoryPopupCommand(pane, LOWORD(wp))) return 0;
    break;
  case WM_VSCROLL:
    if (s) vscroll(pane, s, LOWORD(wp));
    return 0;
  case WM_HSCROLL:
    if (s) hscroll(pane, s, LOWORD(wp), (short)HIWORD(wp));
    return 0;
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
    if (runstate.running) {
      ErrorBeep();
    } else {
      MemoryWindowClick(pane, (short)LOWORD(lp), (short)HIWORD(lp), wp);
      // The pane needs the focus for the arrow keys and characters of the edit that the click may
      // have started.
      SetFocus(pane);
    }
    break;
  }
  return DefWindowProc(pane, msg, wp, lp);
}
