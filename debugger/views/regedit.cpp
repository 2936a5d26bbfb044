// Editing in the registers window: the table of the register text's fields,
// the in-place hexadecimal edit of a register value, the decimal edits of
// the instruction and cycle counters, and WINREGUPDATE, the dialog that
// takes a register's new value as a number or an engine symbol.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/engine.h"
#include "command/runstate.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/target.h"
#include "model/util.h"
#include "model/valfmt.h"
#include "views/regview.h"
#include "views/seldlg.h"
#include "views/viewsvc.h"

namespace {

const uint16_t NONE = 0xFFFF;
const char HEX[] = "%+08hl", DEC[] = "%+010ul";

// In the order the clicks search them; the columns as FormatRegisterText
// lays the text out.
const RegisterField fields[] = {
#define GPR(n) {(n) + 1, n, 1, 2, 4, 11, HEX}, {(n) + 9, n, 14, 16, 18, 25, HEX}, \
               {(n) + 17, n, 28, 30, 32, 39, HEX}, {(n) + 25, n, 42, 44, 46, 53, HEX}
    GPR(0), GPR(1), GPR(2), GPR(3), GPR(4), GPR(5), GPR(6), GPR(7),
#undef GPR
    {REG_XER, 8, 5, 7, 9, 16, HEX},     {REG_CR, 8, 19, 21, 22, 29, HEX}, {REG_CTR, 8, 32, 34, 36, 43, HEX},
    {REG_LR, 9, 6, 7, 9, 16, HEX},      {REG_PC, 9, 19, 20, 22, 29, HEX},
    {REG_INSTRCOUNTER, 11, NONE, NONE, 11, 20, DEC},
};
const int NFIELDS = (int)(sizeof fields / sizeof *fields);

bool within(int c, uint16_t first, uint16_t last) { return first != NONE && c >= first && c <= last; }

// The register number a pane edits: core 1's bank in the lower of two panes.
int panereg(HWND pane, const RegisterField *f) {
  // Both tests must hold before the core 1 flag is added: the pane is the lower one, and the
  // target has the feature bit that also decides whether two panes are made.
  int core1 = RegisterPaneCore(pane) && (tgtstate.corefeat & 0x10);
  return f->reg | (core1 ? REG_CORE1 : 0);
}

uint32_t panepc(HWND pane) { return (tgtstate.corefeat & 0x10) ? corepc(RegisterPaneCore(pane)) : getpc(); }

// A null counter pointer drops the value.
void setcounter(uint32_t *counter, uint32_t value) {
  if (counter) *counter = value;
}

// The value of the edit text: decimal up to its first non-digit for the
// counters, hexadecimal for a register.
uint32_t editvalue(const char *text, int decimal) {
  int32_t v = 0;
  int len = (int)strlen(text);
  if (decimal) {
    int n = 0;
    while (n < len && isdigit((unsigned char)text[n])) n++;
    len = n;
  }
  parselong(text, len, &v, decimal ? 10 : 16);
  // The cast brings the full unsigned range back from the signed result: a stored -1 becomes
  // 0xFFFFFFFF.
  return (uint32_t)v;
}

}  // namespace

// Labels and values both match, and the cells between them do not. On row 9, column 20 lies in the
// PC label (19 to 20) and column 25 in its value (22 to 29), while column 21 gives null. The
// pointer leads into the static table, so regview.field may keep it.
const RegisterField *FindRegisterField(int column, int row) {
  for (int i = 0; i < NFIELDS; i++) {
    const RegisterField &f = fields[i];
    if (f.row != row) continue;
    if (within(column, f.labelfirst, f.labellast) || within(column, f.valuefirst, f.valuelast)) return &f;
  }
  return nullptr;
}

// What a click does depends on the order of these tests. A cell outside all fields beeps and
// leaves a running edit alone; a field clicked during an edit just closes that edit; otherwise a
// value cell starts the in-place edit and a label opens the dialog.
void RegisterWindowClick(HWND pane, int column, int row, const TEXTMETRIC *metrics) {
  RegisterPaneState *s = RegisterPane(pane);
  if (!s) return;
  if (row == 12 && column >= 22 && column <= 31) {
    EditCycleCounter(pane, column, row, metrics);
    return;
  }
  const RegisterField *f = FindRegisterField(column, row);
  if (!f) {
    ErrorBeep();
    return;
  }
  regview.pcbefore = panepc(pane);
  if (s->editing) {
    EndRegisterEdit(pane, s);
    return;
  }
  if (within(column, f->valuefirst, f->valuelast)) {
    // The instruction counter has no getreg number and is read through its own pointer, as 0 when
    // that is null.
    uint32_t value = f->reg == REG_INSTRCOUNTER ? (tgtstate.nbins ? *tgtstate.nbins : 0) : getreg(panereg(pane, f));
    fmtbuf(s->edittext, sizeof s->edittext, f->format, value);
    s->editing = 1;
    // The edit starts at the digit clicked: column 20 in a value at 18 to 25 gives position 2, the
    // third digit.
    s->editpos = column - f->valuefirst;
    s->curcol = column;
    s->currow = row;
    regview.field = f;
    RedrawRegisterPane(pane);
    return;
  }
  if (f->reg == REG_INSTRCOUNTER) return;
  // The dialog answers nonzero only after writing the register, and the wider recomputation is
  // asked for only if this pane's PC moved.
  if (EditRegisterDialog(panereg(pane, f))) RefreshAfterTargetChange(panepc(pane) != regview.pcbefore);
}

// Each accepted digit overwrites one place and writes the whole value to the target at once, so
// Enter has nothing left to store and no key restores the old value. With "00001234" and position
// 4, typing F gives "0000F234", writes 0xF234 and moves to position 5.
void RegisterWindowChar(HWND pane, int ch) {
  RegisterPaneState *s = RegisterPane(pane);
  const RegisterField *f = regview.field;
  if (!s || !s->editing || !f) {
    ErrorBeep();
    return;
  }
  if (ch == '\r' || ch == '\n') {
    EndRegisterEdit(pane, s);
  } else if (isxdigit(ch) && (f->reg != REG_INSTRCOUNTER || isdigit(ch))) {
    int width = f->valuelast - f->valuefirst + 1;
    // The bound keeps the last byte of edittext as the terminator that editvalue's strlen relies
    // on.
    if (s->editpos >= 0 && s->editpos < width && s->editpos < (int)sizeof s->edittext - 1) s->edittext[s->editpos] = (char)ch;
    // After the last digit typing goes on at the first, so the position stays inside the field.
    s->editpos = s->editpos + 1 >= width ? 0 : s->editpos + 1;
    s->curcol = f->valuefirst + s->editpos;
    uint32_t value = editvalue(s->edittext, f->reg == REG_INSTRCOUNTER);
    if (f->reg == REG_INSTRCOUNTER)
      setcounter(tgtstate.nbins, value);
    else
      writereg(panereg(pane, f), value);
  } else {
    ErrorBeep();
  }
  // The flag makes the coming paint format the text anew and so show the value just written.
  s->repaint = 1;
  RedrawRegisterPane(pane);
}

void EndRegisterEdit(HWND pane, RegisterPaneState *s) {
  if (!s) return;
  // Cleared before the redraw, because paint inverts the caret cell as long as this is set.
  s->editing = 0;
  RedrawRegisterPane(pane);
  RefreshAfterTargetChange(getpc() != regview.pcbefore);
}

// The cycle counter (".time") as a blank and ten decimal digits, so that
// text position 0 lies at column 21.
void EditCycleCounter(HWND pane, int column, int row, const TEXTMETRIC *) {
  RegisterPaneState *s = RegisterPane(pane);
  if (!s) return;
  // WM_CHAR goes to the counter editor while counteredit is set, so a register edit has to be
  // closed first.
  if (s->editing) EndRegisterEdit(pane, s);
  regview.counteredit = 1;
  fmtbuf(s->edittext, sizeof s->edittext, " %+010ul", tgtstate.time ? *tgtstate.time : 0);
  // Unlike in a register edit, editpos holds the window column itself; CounterEditChar subtracts
  // 21 to index the text.
  s->editpos = column;
  s->curcol = column;
  s->currow = row;
  RedrawRegisterPane(pane);
}

void CounterEditChar(HWND pane, int ch) {
  RegisterPaneState *s = RegisterPane(pane);
  if (!s) return;
  if (ch == '\r' || ch == '\n') {
    EndCounterEdit(pane);
  } else if (isdigit(ch)) {
    // Column 22 becomes index 1, the first digit behind the blank.
    int at = s->editpos - 21;
    if (at >= 0 && at < (int)sizeof s->edittext - 1) s->edittext[at] = (char)ch;
    // From the last digit at column 31 typing returns to 22, passing over the blank at 21.
    s->editpos = s->editpos >= 31 ? 22 : s->editpos + 1;
    s->curcol = s->editpos;
    int32_t v = 0;
    const char *digits = s->edittext;
    while (*digits == ' ') digits++;
    parselong(digits, (int)strlen(digits), &v, 10);
    setcounter(tgtstate.time, (uint32_t)v);
  } else {
    ErrorBeep();
  }
  s->repaint = 1;
  RedrawRegisterPane(pane);
}

// The counter was written with each digit, so only the flags and the inverted caret cell are
// cleared here.
void EndCounterEdit(HWND pane) {
  regview.counteredit = 0;
  if (RegisterPaneState *s = RegisterPane(pane)) s->editing = 0;
  RedrawRegisterPane(pane);
}

// ---------------------------------------------------------- WINREGUPDATE
namespace {

enum { RU_EDIT = 704, RU_OK = 701, RU_CANCEL = 702, RU_SYMBOL = 707, RU_FUNCTION = 708 };
enum { RU_HELPID = 17 };

// Lives on the stack of EditRegisterDialog, which is enough because the modal dialog ends before
// that function returns.
struct RegUpdate {
  int reg;
  WORD savedhelp;
};

std::string trimmed(const char *text) {
  std::string s = text;
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The value of the text: an engine symbol's, else a whole number with an
// automatic base ("0x", "0b", a leading 0, decimal).
bool valueof(const std::string &text, uint32_t *value) {
  if (EngineSymbol *sym = rensym(text.c_str())) {
    *value = sym->value;
    return true;
  }
  int32_t v = 0;
  // The parse must cover the whole text, so trailing characters as in "12zz" make it fail and
  // leave *value unset.
  if (parselong(text.c_str(), (int)text.size(), &v, 1) != (int)text.size()) return false;
  *value = (uint32_t)v;
  return true;
}

INT_PTR CALLBACK RegUpdateProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored the pointer; messages that arrive earlier must not use it.
  RegUpdate *u = (RegUpdate *)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
  case WM_INITDIALOG: {
    u = (RegUpdate *)lp;
    SetWindowLongPtr(dlg, DWLP_USER, (LONG_PTR)u);
    // The returned help state is kept, and both ways of closing hand it back before EndDialog.
    u->savedhelp = EnterDialogHelp(RU_HELPID);
    const char *name = regname(u->reg);
    SetWindowText(dlg, (std::string("Update $") + (name ? name : "")).c_str());
    return TRUE;
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dlg, &ps);
    RECT r;
    GetClientRect(dlg, &r);
    RECT outer{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, inner{r.left + 7, r.top + 7, r.right - 7, r.bottom - 7};
    DrawFrame3D(dc, &outer, 0);
    DrawFrame3D(dc, &inner, 1);
    EndPaint(dlg, &ps);
    return TRUE;
  }
  case WM_COMMAND:
    switch (LOWORD(wp)) {
    case RU_OK: {
      char buf[256] = "";
      GetDlgItemText(dlg, RU_EDIT, buf, sizeof buf);
      std::string text = trimmed(buf);
      uint32_t value;
      // Empty or unreadable text leaves the register alone and the dialog open for another try.
      if (text.empty() || !valueof(text, &value)) {
        ErrorBeep();
        return TRUE;
      }
      writereg(u->reg, value);
      LeaveDialogHelp(u->savedhelp);
      EndDialog(dlg, 1);
      return TRUE;
    }
    // Windows sends IDCANCEL for the Esc key, so it shares the button's path.
    case IDCANCEL:
    case RU_CANCEL:
      LeaveDialogHelp(u->savedhelp);
      EndDialog(dlg, 0);
      return TRUE;
    case RU_SYMBOL:
    case RU_FUNCTION: {
      uint32_t value = 0;
      // A chosen address only fills the edit field; the register is written when OK is pressed.
      if (ChooseAddress(dlg, LOWORD(wp) == RU_FUNCTION, &value)) SetDlgItemText(dlg, RU_EDIT, hexstr3(value));
      return TRUE;
    }
    }
    break;
  }
  return FALSE;
}

}  // namespace

int EditRegisterDialog(int num) {
  RegUpdate u{num, 0};
  INT_PTR r = DialogBoxParam(FrameInstance(), "WINREGUPDATE", guiwnds.mainwnd, RegUpdateProc, (LPARAM)&u);
  // Cancelling gives 0 and a dialog that could not be created gives 0 or -1, so each of these
  // counts as no change.
  return r == 1;
}
