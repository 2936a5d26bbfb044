// gage: a panel item showing a target value as a bar filled between a
// minimum and a maximum, in one of four directions, with optional
// underflow and overflow lamps and the number. Memory and variable gages
// follow the program's stores; register and expression gages are
// evaluated after every step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fontline.h"
#include "itemkit.h"
#include "itemsource.h"

namespace {

// kOwn places these controls and GageDialog handles them. Labels and group boxes that no code
// addresses carry -1 instead.
enum {
  GC_REGLIST = 1000, GC_TEXT = 1001, GC_TYPE = 1014, GC_BACKSAMPLE = 1019, GC_FILL = 1020, GC_BACKCOLOR = 1021,
  GC_TEXTCOLOR = 1022, GC_GAGESAMPLE = 1023, GC_FONT = 1024, GC_TEXTSAMPLE = 1025, GC_FIELDLABEL = 1026,
  GC_VARLIST = 1027, GC_UNDERCOLOR = 1028, GC_UNDERYES = 1029, GC_OVERCOLOR = 1031, GC_SHOWYES = 1032,
  GC_MIN = 1033, GC_OVERYES = 1035, GC_MAX = 1037, GC_UNDERSAMPLE = 1039, GC_OVERSAMPLE = 1040,
  GC_GAGECOLOR = 1043, GC_FONTSAMPLE = 1044,
};
// The numbers are saved in TYPE= lines and index typenames. Tests such as type <= T_LONG for a
// plain address and type <= T_EXPRESSION for a typed text also depend on the order, so a new kind
// cannot go in between.
enum { T_BYTE, T_WORD, T_LONG, T_EXPRESSION, T_REGISTER, T_VARIABLE };
const char *const typenames[6] = {"Byte", "Word", "Long", "Expression", "Register", "Variable"};
// Indexed by the fill number, which is saved as FILLSTYLE=; vertical() relies on 2 and 3 being the
// upright ones.
const char *const fillstyles[4] = {"Left to Right", "Right To Left", "Upwards", "Downwards"};

// The state of one gage, reached from its window through rec(). makeitem allocates it with calloc,
// fromwork fills it and release frees it with its font, brushes and texts, so members must be
// plain types for which all zero bytes are a valid start.
struct GageRecord {
  // active is set from ItemActivate until unwatch. shown is 0 until the first update, which
  // therefore repaints whatever the value is.
  uint8_t active, shown;
  int box, fill;
  DWORD style, exstyle;
  int type, showval, underflow, overflow;
  // value is the last reading and the one paint draws; min and max both belong to the range.
  uint32_t address, value, min, max, lastshown;
  HFONT font;  // the gage's own; turned for the vertical styles
  COLORREF back, gage, over, text, under;
  HBRUSH backbr, gagebr, overbr, underbr;
  // The registration handle. The type decides which call made it and which must undo it, so type
  // may not change while this is set.
  void *watch;
  HWND panel, item;
  // Owned copies, null when never chosen. More than one can be set, since a change of type keeps
  // the earlier choices; type tells which one is read.
  char *reg, *var, *expr;
};

// The settings under edit or being loaded. There is a single one for all gages: the dialog and
// ItemLoad fill it, and fromwork copies it into a record. What ItemAdd does not reset, such as
// colours and font, carries over to the next new gage.
struct GageWork {
  ItemPlace place;
  int fill, type, showval, underflow, overflow;
  DWORD style, exstyle;
  uint32_t address, min, max;
  // A COLORREF holds red in its low byte: the gage starts light red, the overflow lamp red and the
  // underflow lamp blue.
  COLORREF back = 0xffffff, gage = 0x4040ff, over = 0xfa, text = 0, under = 0xfa0000;
  // Kept upright by setworkfont; fontfor adds the turn for a vertical gage.
  LOGFONT lf;
  HFONT font;  // the dialog's sample
  bool truetype;
  std::string reg, var, expr;
  // These tell a selection that was never made from one whose text is empty.
  bool hasreg, hasvar, hasexpr;
};
GageWork work;
HINSTANCE selfmod;
HMENU popup;

const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// The colour samples are read-only edits, which ask for their colours with WM_CTLCOLORSTATIC
// rather than WM_CTLCOLOREDIT.
const DWORD kSample = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY;
const DWORD kCheck = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// The text field and the register and variable lists share one place; the lists start hidden and
// showfield makes one of the three visible. The type box is sorted, so its positions are not the
// T_ numbers.
const DLGITEMTEMPLATE kOwn[] = {
    {"STATIC", "Type", -1, 110, 8, 40, 8, WS_CHILD | WS_VISIBLE, 0},
    {"COMBOBOX", "", GC_TYPE, 152, 6, 70, 60, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 0},
    {"STATIC", "", GC_FIELDLABEL, 110, 24, 40, 8, WS_CHILD | WS_VISIBLE, 0},
    {"EDIT", "", GC_TEXT, 152, 22, 70, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"COMBOBOX", "", GC_REGLIST, 152, 22, 70, 80, WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {"COMBOBOX", "", GC_VARLIST, 152, 22, 70, 80, WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {"STATIC", "Min Value", -1, 110, 40, 40, 8, WS_CHILD | WS_VISIBLE, 0},
    {"EDIT", "", GC_MIN, 152, 38, 70, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"STATIC", "Max Value", -1, 110, 56, 40, 8, WS_CHILD | WS_VISIBLE, 0},
    {"EDIT", "", GC_MAX, 152, 54, 70, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"STATIC", "Style", -1, 110, 72, 40, 8, WS_CHILD | WS_VISIBLE, 0},
    {"COMBOBOX", "", GC_FILL, 152, 70, 70, 60, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {"BUTTON", "Background Color", GC_BACKCOLOR, 230, 6, 70, 14, kButton, 0},
    {"EDIT", "", GC_BACKSAMPLE, 304, 7, 30, 12, kSample, 0},
    {"BUTTON", "Gage Color", GC_GAGECOLOR, 230, 24, 70, 14, kButton, 0},
    {"EDIT", "", GC_GAGESAMPLE, 304, 25, 30, 12, kSample, 0},
    {"BUTTON", "Show Value", -1, 228, 42, 110, 50, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", "Yes", GC_SHOWYES, 234, 52, 30, 10, kCheck, 0},
    {"BUTTON", "Text Color", GC_TEXTCOLOR, 234, 64, 60, 12, kButton, 0},
    {"EDIT", "", GC_TEXTSAMPLE, 298, 64, 34, 12, kSample, 0},
    {"BUTTON", "Font", GC_FONT, 234, 78, 30, 12, kButton, 0},
    {"EDIT", "", GC_FONTSAMPLE, 268, 78, 64, 12, kSample, 0},
    {"BUTTON", "Underflow", -1, 110, 96, 110, 30, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", "Yes", GC_UNDERYES, 116, 108, 30, 10, kCheck, 0},
    {"BUTTON", "Underflow Color", GC_UNDERCOLOR, 148, 106, 50, 12, kButton, 0},
    {"EDIT", "", GC_UNDERSAMPLE, 200, 106, 16, 12, kSample, 0},
    {"BUTTON", "Overflow", -1, 228, 96, 110, 30, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", "Yes", GC_OVERYES, 234, 108, 30, 10, kCheck, 0},
    {"BUTTON", "Overflow Color", GC_OVERCOLOR, 266, 106, 50, 12, kButton, 0},
    {"EDIT", "", GC_OVERSAMPLE, 318, 106, 16, 12, kSample, 0},
};

// A window has no record between its creation and ItemAttach, nor after ItemDelete has cleared the
// slot, so message and callback code must expect null.
GageRecord *rec(HWND h) { return (GageRecord *)ItemRecord(h); }
bool vertical(int fill) { return fill == 2 || fill == 3; }
// Variables count as memory here. ItemActivate and unwatch both ask this function, which keeps
// registration and removal in step.
bool byhook(int type) { return type != T_EXPRESSION && type != T_REGISTER; }

// The masks hold bytes to 0..255 and words to 0..65535 whatever the upper bits returned. A
// variable is evaluated by name, its address serving only the watch. A missing register name reads
// 0.
uint32_t readvalue(const GageRecord *r) {
  switch (r->type) {
    case T_BYTE: return tev.ReadByte(r->address) & 0xff;
    case T_WORD: return tev.ReadWord(r->address) & 0xffff;
    case T_LONG: return tev.ReadLong(r->address);
    case T_REGISTER: return r->reg ? tev.ReadNamedRegister(r->reg) : 0;
    // A text that does not evaluate reads all ones: the gage overflows.
    default: return ItemEvaluate(r->type == T_EXPRESSION ? r->expr : r->var);
  }
}

// Both callbacks end here. The value is read anew each time, but the window is repainted only on
// the first update or when the value differs from that of the previous one.
void update(HWND h) {
  GageRecord *r = rec(h);
  if (!r) return;
  r->value = readvalue(r);
  if (!r->shown || r->value != r->lastshown) ItemRepaint(h);
  r->shown = 1;
  r->lastshown = r->value;
}
// The details of the store are not used; param is the window handle given at registration.
void hook(uint32_t, int, int, uintptr_t param) { update((HWND)param); }
void step(uint32_t, uintptr_t param) { update((HWND)param); }

// Must run while type is still the one the watch was registered with. Without a watch it merely
// clears active.
void unwatch(GageRecord *r) {
  if (r->watch) {
    if (byhook(r->type)) tev.UnRegisterMemHook(r->watch);
    else tev.UnRegisterCBFunction(r->watch);
  }
  r->watch = nullptr;
  r->active = 0;
}

// Angles are in tenths of a degree, so 900 makes the text run upwards. The caller owns the font
// and gets null if it cannot be made.
HFONT fontfor(const LOGFONT &lf, int fill) {
  LOGFONT l = lf;
  l.lfEscapement = l.lfOrientation = vertical(fill) ? 900 : 0;
  return CreateFontIndirect(&l);
}

// Drops any turn, because the font may come from a vertical gage and the dialog shows it upright.
// The new font is made before the old one is deleted, so a failure leaves the sample with a usable
// handle.
void setworkfont(const LOGFONT &lf) {
  work.lf = lf;
  work.lf.lfEscapement = work.lf.lfOrientation = 0;
  if (HFONT f = CreateFontIndirect(&work.lf)) {
    if (work.font) DeleteObject(work.font);
    work.font = f;
  }
}

// Called for new and for changed records; in a new one the handles are still zero and there is
// nothing to delete.
void setbrushes(GageRecord *r) {
  for (HBRUSH b : {r->backbr, r->gagebr, r->overbr, r->underbr})
    if (b) DeleteObject(b);
  r->backbr = CreateSolidBrush(r->back);
  r->gagebr = CreateSolidBrush(r->gage);
  r->overbr = CreateSolidBrush(r->over);
  r->underbr = CreateSolidBrush(r->under);
}

// A selection text: set from the working value, or cleared.
void settext(char *&field, bool set, const std::string &text) {
  // free accepts the null of a new record. The copy belongs to the record, so later changes to
  // work do not reach it.
  free(field);
  field = set ? strdup(text.c_str()) : nullptr;
}

// Takes over the font and replaces the record's former font, brushes and texts. The watch, the
// value and the flags active and shown are left alone.
void fromwork(GageRecord *r, HFONT font) {
  r->box = work.place.box;
  r->fill = work.fill;
  r->style = work.style;
  r->exstyle = work.exstyle;
  r->type = work.type;
  r->showval = work.showval;
  r->underflow = work.underflow;
  r->overflow = work.overflow;
  r->address = work.address;
  r->min = work.min;
  r->max = work.max;
  r->back = work.back;
  r->gage = work.gage;
  r->over = work.over;
  r->text = work.text;
  r->under = work.under;
  setbrushes(r);
  // paint takes the font out of its device context before it returns, so the old one is no longer
  // selected here.
  if (r->font) DeleteObject(r->font);
  r->font = font;
  settext(r->reg, work.hasreg, work.reg);
  settext(r->var, work.hasvar, work.var);
  settext(r->expr, work.hasexpr, work.expr);
}

// The watch goes first, so that no callback finds a freed record. The window's pointer to the
// record is not cleared here; ItemDelete does that.
void release(GageRecord *r) {
  unwatch(r);
  for (HBRUSH b : {r->backbr, r->gagebr, r->overbr, r->underbr}) DeleteObject(b);
  if (r->font) DeleteObject(r->font);
  free(r->reg);
  free(r->var);
  free(r->expr);
  free(r);
}

// The class name must match the one in ItemInit's library entry.
HWND create(HWND panel, int x, int y, int cx, int cy, DWORD style, DWORD exstyle) {
  return ItemCreateWindow(selfmod, "GAGE", panel, x, y, cx, cy, style, exstyle);
}

// Builds window and record from work. It owns font from the call on and deletes it on failure; a
// null font counts as a failure, so callers can pass a creation result unchecked. Callers read the
// first value and then show the window.
HWND makeitem(HWND panel, HFONT font) {
  const ItemPlace &p = work.place;
  HWND h = font ? create(panel, p.x, p.y, p.cx, p.cy, work.style, work.exstyle) : nullptr;
  // fromwork frees what the record held before, so the memory must start as zeros.
  auto *r = h ? (GageRecord *)calloc(1, sizeof(GageRecord)) : nullptr;
  if (!r) {
    if (h) DestroyWindow(h);
    if (font) DeleteObject(font);
    return nullptr;
  }
  fromwork(r, font);
  ItemAttach(r, panel, h);
  return h;
}

// The filled length of a bar of length n. A range that is not one (from a
// file) never divides: below it empty, above it full, at it full.
int filled(const GageRecord *r, int n) {
  if (r->value < r->min) return 0;
  if (r->value > r->max) return n;
  // The value already lies between both bounds, so only min equal to max gets here, which would
  // divide by zero below.
  if (r->max <= r->min) return n;
  // With min 0, max 255, value 128 and n 30 the share is about 0.502 and the length 15.06, cut to
  // 15.
  double f = (double)(r->value - r->min) / (double)(r->max - r->min);
  return (int)(n * f);
}

// At either end of the range one of the two parts of the bar is empty and is not drawn.
void fill(HDC dc, int l, int t, int rt, int b, HBRUSH br) {
  RECT rc{l, t, rt, b};
  if (rt > l && b > t) FillRect(dc, &rc, br);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  GageRecord *r = rec(h);
  // Even without a record the paint must be begun and ended, or Windows would keep sending
  // WM_PAINT for the same area.
  if (!r) {
    EndPaint(h, &ps);
    return;
  }
  RECT c;
  GetClientRect(h, &c);
  int w = c.right, ht = c.bottom;
  // A value equal to a bound is inside the range and lights no lamp.
  bool under = r->underflow && r->value < r->min, over = r->overflow && r->value > r->max;
  // Room is set aside when either lamp is enabled, lit or not, so the bar keeps its size as the
  // value moves.
  bool lamps = r->underflow || r->overflow;
  HGDIOBJ oldbrush = SelectObject(dc, r->backbr);
  char num[16];
  int n = snprintf(num, sizeof num, "%u", r->value);
  HGDIOBJ oldfont = SelectObject(dc, r->font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, r->text);
  SIZE sz{};
  // The extent is measured as if the text were horizontal: even with the turned font cx is its
  // length and cy its height, which the vertical branch relies on.
  if (r->showval) GetTextExtentPoint32(dc, num, n, &sz);
  if (!vertical(r->fill)) {
    // With lamps the upper third is theirs: a window 30 high has its bar from row 10 down.
    int t = ht / 3, len = filled(r, w), top = lamps ? t : 0;
    // The underflow lamp sits at the end where the bar starts, so the two change places when it
    // fills from the right.
    HBRUSH left = r->fill == 0 ? r->underbr : r->overbr, right = r->fill == 0 ? r->overbr : r->underbr;
    bool showleft = r->fill == 0 ? under : over, showright = r->fill == 0 ? over : under;
    if (showleft) SelectObject(dc, left), Ellipse(dc, 1, 1, t - 2, t - 1);
    if (showright) SelectObject(dc, right), Ellipse(dc, w - 1 - t, 1, w - 1, t - 1);
    if (r->fill == 0) {
      fill(dc, 0, top, len, ht, r->gagebr);
      fill(dc, len, top, w, ht, r->backbr);
    } else {
      fill(dc, 0, top, w - len, ht, r->backbr);
      fill(dc, w - len, top, w, ht, r->gagebr);
    }
    // The fifth point closes the frame. It is drawn after the fills, which would otherwise cover
    // it.
    POINT o[5] = {{0, top}, {w - 1, top}, {w - 1, ht - 1}, {0, ht - 1}, {0, top}};
    Polyline(dc, o, 5);
    if (r->showval) {
      int x = sz.cx > w ? 0 : (w - sz.cx) / 2;
      // The number is centred in the lower two thirds, lamps or not: height 30 and text height 12
      // give 10 + (20 - 12) / 2 = 14. Text that is too tall starts at the third.
      int y = sz.cy > 2 * t ? t : t + (2 * t - sz.cy) / 2;
      TextOut(dc, x, y, num, n);
    }
  } else {
    // The same layout turned: the lamps use the left third and len counts along the height.
    int t = w / 3, len = filled(r, ht), left = lamps ? t : 0;
    HBRUSH topb = r->fill == 2 ? r->overbr : r->underbr, bottomb = r->fill == 2 ? r->underbr : r->overbr;
    bool showtop = r->fill == 2 ? over : under, showbottom = r->fill == 2 ? under : over;
    if (showtop) SelectObject(dc, topb), Ellipse(dc, 1, 1, t - 1, t + 1);
    if (showbottom) SelectObject(dc, bottomb), Ellipse(dc, 1, ht - t - 1, t - 1, ht - 1);
    if (r->fill == 2) {
      // Upwards, the filled part lies at the bottom, so the background takes the first ht - len
      // rows.
      fill(dc, left, 0, w, ht - len, r->backbr);
      fill(dc, left, ht - len, w, ht, r->gagebr);
    } else {
      fill(dc, left, 0, w, len, r->gagebr);
      fill(dc, left, len, w, ht, r->backbr);
    }
    POINT o[5] = {{left, 0}, {w - 1, 0}, {w - 1, ht - 1}, {left, ht - 1}, {left, 0}};
    Polyline(dc, o, 5);
    if (r->showval) {
      int bar = w - left;
      // Turned text starts at its lower end and runs up, so y is the bottom of the number. With
      // height 90 and length 24 it is 90 - 33 = 57, which leaves 33 free on both sides.
      int y = sz.cx > ht ? ht : ht - (ht - sz.cx) / 2;
      int x = sz.cy > bar ? left : left + (bar - sz.cy) / 2;
      TextOut(dc, x, y, num, n);
    }
  }
  // The record owns its font and brushes, and they cannot be deleted while selected. oldbrush
  // comes from the first selection, so the lamp brushes chosen in between need no undoing.
  SelectObject(dc, oldfont);
  SelectObject(dc, oldbrush);
  EndPaint(h, &ps);
}

// ---- the dialog

int sizeoftype(int type, const std::string &name) {
  switch (type) {
    case T_BYTE: return 1;
    case T_WORD: return 2;
    case T_LONG: return 4;
    case T_EXPRESSION: return tev.GetTargetIntSize();
    case T_REGISTER: return tev.GetNamedRegisterSize(name.c_str());
    default: {
      VarRecord *v = tev.GetGlobalVariable(name.c_str(), nullptr);
      return v ? (int)tev.GetVariableSize(v) : 1;
    }
  }
}

// Sizes other than 1 and 2 get the full 32-bit range, larger ones too, since a gage holds no more
// than 32 bits.
void defaultrange(HWND dlg, int size) {
  SetDlgItemText(dlg, GC_MIN, "0");
  SetDlgItemText(dlg, GC_MAX, size == 1 ? "255" : size == 2 ? "65535" : "4294967295");
}

// Goes by the text, because the box is sorted and may lack some types; no match means Byte.
int chosentype(HWND dlg) {
  std::string t = ItemComboText(dlg, GC_TYPE);
  for (int i = 0; i < 6; i++)
    if (t == typenames[i]) return i;
  return T_BYTE;
}

// Shows the one control that fits the type. The text field is refilled from work, so anything
// typed there but not yet accepted is replaced when the type changes.
void showfield(HWND dlg, int type) {
  bool text = type <= T_EXPRESSION;
  ShowWindow(GetDlgItem(dlg, GC_TEXT), text ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dlg, GC_REGLIST), type == T_REGISTER ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dlg, GC_VARLIST), type == T_VARIABLE ? SW_SHOW : SW_HIDE);
  SetDlgItemText(dlg, GC_FIELDLABEL, type <= T_LONG ? "Address" : typenames[type]);
  char b[32];
  snprintf(b, sizeof b, "0x%x", work.address);
  if (text) SetDlgItemText(dlg, GC_TEXT, type == T_EXPRESSION ? work.expr.c_str() : b);
}

// Each check box shows or hides the two controls that belong to it. The text colour pair has a
// further condition and is handled separately.
void showgroups(HWND dlg) {
  struct { int yes, a, b; } groups[] = {
      {GC_SHOWYES, GC_FONT, GC_FONTSAMPLE}, {GC_UNDERYES, GC_UNDERCOLOR, GC_UNDERSAMPLE},
      {GC_OVERYES, GC_OVERCOLOR, GC_OVERSAMPLE}};
  for (auto &g : groups) {
    int show = IsDlgButtonChecked(dlg, g.yes) == BST_CHECKED ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(dlg, g.a), show);
    ShowWindow(GetDlgItem(dlg, g.b), show);
  }
  // With a TrueType face the font dialog sets the text colour itself.
  int text = !work.truetype && IsDlgButtonChecked(dlg, GC_SHOWYES) == BST_CHECKED ? SW_SHOW : SW_HIDE;
  ShowWindow(GetDlgItem(dlg, GC_TEXTCOLOR), text);
  ShowWindow(GetDlgItem(dlg, GC_TEXTSAMPLE), text);
}

// Base 0 accepts hex and octal as well. strtoull would take a minus sign and wrap the number
// around, so a leading one is refused, as are trailing characters. On failure out is not written.
bool readunsigned(HWND dlg, int id, uint32_t *out) {
  char t[32];
  if (!GetDlgItemText(dlg, id, t, sizeof t) || !t[0]) return false;
  char *end;
  unsigned long long v = strtoull(t, &end, 0);
  if (*end || v > 0xffffffffull || t[0] == '-') return false;
  *out = (uint32_t)v;
  return true;
}

// Links a sample control to its colour in work, both for painting the sample and for changing the
// colour; null for other controls.
COLORREF *samplecolor(int id) {
  switch (id) {
    case GC_BACKSAMPLE: return &work.back;
    case GC_GAGESAMPLE: return &work.gage;
    case GC_TEXTSAMPLE: return &work.text;
    case GC_UNDERSAMPLE: return &work.under;
    case GC_OVERSAMPLE: return &work.over;
  }
  return nullptr;
}

// Edits work and ends with 1 only on OK. Colours and font go into work as soon as they are chosen,
// but a gage sees nothing of them until its caller runs fromwork after that 1.
INT_PTR CALLBACK GageDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      ItemPropertiesInit(dlg, work.place);
      // Together with its NUL the text fits the 1024-byte buffer used on OK.
      SendDlgItemMessage(dlg, GC_TEXT, EM_LIMITTEXT, 1022, 0);
      SetDlgItemText(dlg, GC_FONTSAMPLE, work.lf.lfFaceName);
      // The control only borrows the font; work keeps owning it.
      SendDlgItemMessage(dlg, GC_FONTSAMPLE, WM_SETFONT, (WPARAM)work.font, 0);
      for (const char *s : fillstyles) SendDlgItemMessage(dlg, GC_FILL, CB_ADDSTRING, 0, (LPARAM)s);
      SendDlgItemMessage(dlg, GC_FILL, CB_SETCURSEL, (WPARAM)work.fill, 0);
      for (int t = T_BYTE; t <= T_LONG; t++) SendDlgItemMessage(dlg, GC_TYPE, CB_ADDSTRING, 0, (LPARAM)typenames[t]);
      // Expression and Variable are offered only when there are variables to name, and Register
      // only when there is a register list. ItemFillNames also frees the lists.
      if (ItemFillNames(dlg, GC_VARLIST, tev.GetVarList(nullptr), work.var)) {
        SendDlgItemMessage(dlg, GC_TYPE, CB_ADDSTRING, 0, (LPARAM)typenames[T_EXPRESSION]);
        SendDlgItemMessage(dlg, GC_TYPE, CB_ADDSTRING, 0, (LPARAM)typenames[T_VARIABLE]);
      }
      if (ItemFillNames(dlg, GC_REGLIST, tev.GetRegisterList(), work.reg))
        SendDlgItemMessage(dlg, GC_TYPE, CB_ADDSTRING, 0, (LPARAM)typenames[T_REGISTER]);
      int at = (int)SendDlgItemMessage(dlg, GC_TYPE, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)typenames[work.type]);
      // The type may not be on offer, such as a variable gage when no variables are known; it then
      // becomes Byte.
      if (at < 0) {
        work.type = T_BYTE;
        at = (int)SendDlgItemMessage(dlg, GC_TYPE, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)typenames[T_BYTE]);
      }
      SendDlgItemMessage(dlg, GC_TYPE, CB_SETCURSEL, (WPARAM)at, 0);
      showfield(dlg, work.type);
      char b[16];
      snprintf(b, sizeof b, "%u", work.min);
      SetDlgItemText(dlg, GC_MIN, b);
      snprintf(b, sizeof b, "%u", work.max);
      SetDlgItemText(dlg, GC_MAX, b);
      CheckDlgButton(dlg, GC_SHOWYES, work.showval ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dlg, GC_UNDERYES, work.underflow ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dlg, GC_OVERYES, work.overflow ? BST_CHECKED : BST_UNCHECKED);
      // Reads the check boxes, so it has to follow the lines that set them.
      showgroups(dlg);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // The brush handle is itself the answer to the message; FALSE leaves other controls with
      // their default colours.
      if (COLORREF *c = samplecolor(GetDlgCtrlID((HWND)lp))) return (INT_PTR)ItemColorBrush((HDC)wp, *c);
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wp);
      switch (id) {
        case GC_TYPE: {
          if (HIWORD(wp) != CBN_SELCHANGE) return TRUE;
          int t = chosentype(dlg);
          showfield(dlg, t);
          // For the other types the variable's name is passed along, but sizeoftype does not look
          // at it.
          defaultrange(dlg, sizeoftype(t, ItemComboText(dlg, t == T_REGISTER ? GC_REGLIST : GC_VARLIST)));
          return TRUE;
        }
        case GC_REGLIST:
        case GC_VARLIST:
          // Another register or variable may have another size, so the bounds are proposed anew
          // and replace what was typed.
          if (HIWORD(wp) == CBN_SELCHANGE)
            defaultrange(dlg, sizeoftype(id == GC_REGLIST ? T_REGISTER : T_VARIABLE, ItemComboText(dlg, id)));
          return TRUE;
        case GC_SHOWYES:
        case GC_UNDERYES:
        case GC_OVERYES: showgroups(dlg); return TRUE;
        case GC_BACKCOLOR:
        case GC_GAGECOLOR:
        case GC_TEXTCOLOR:
        case GC_UNDERCOLOR:
        case GC_OVERCOLOR: {
          int sample = id == GC_BACKCOLOR ? GC_BACKSAMPLE : id == GC_GAGECOLOR ? GC_GAGESAMPLE
                       : id == GC_TEXTCOLOR ? GC_TEXTSAMPLE : id == GC_UNDERCOLOR ? GC_UNDERSAMPLE : GC_OVERSAMPLE;
          if (ItemChooseColor(dlg, samplecolor(sample))) InvalidateRect(GetDlgItem(dlg, sample), nullptr, TRUE);
          return TRUE;
        }
        case GC_FONT: {
          // The font dialog edits a copy, so cancelling it leaves the working font as it was.
          LOGFONT lf = work.lf;
          CHOOSEFONT cf{};
          cf.lStructSize = sizeof cf;
          cf.hwndOwner = dlg;
          cf.lpLogFont = &lf;
          cf.rgbColors = work.text;
          cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | (work.truetype ? CF_TTONLY : 0);
          if (ChooseFont(&cf)) {
            setworkfont(lf);
            // Without a TrueType face the colour comes from the Text Color button, and the one in
            // the font dialog is ignored.
            if (work.truetype) work.text = cf.rgbColors;
            SetDlgItemText(dlg, GC_FONTSAMPLE, work.lf.lfFaceName);
            SendDlgItemMessage(dlg, GC_FONTSAMPLE, WM_SETFONT, (WPARAM)work.font, TRUE);
          }
          return TRUE;
        }
        case IDC_PROPOK: {
          // Everything is read into locals first. A failed check returns with the dialog still
          // open and these settings in work unchanged.
          uint32_t mn, mx;
          // Both bounds are required and the range must not be empty.
          if (!readunsigned(dlg, GC_MIN, &mn) || !readunsigned(dlg, GC_MAX, &mx) || mx <= mn) return TRUE;
          ItemPlace place = work.place;
          if (!ItemPropertiesRead(dlg, place)) return TRUE;
          int type = chosentype(dlg);
          char text[1024];
          GetDlgItemText(dlg, GC_TEXT, text, sizeof text);
          long address = 0;
          if (type <= T_LONG && (!text[0] || !ItemNumber(dlg, GC_TEXT, &address))) return TRUE;
          if (type == T_EXPRESSION && !text[0]) return TRUE;
          work.showval = IsDlgButtonChecked(dlg, GC_SHOWYES) == BST_CHECKED;
          work.underflow = IsDlgButtonChecked(dlg, GC_UNDERYES) == BST_CHECKED;
          work.overflow = IsDlgButtonChecked(dlg, GC_OVERYES) == BST_CHECKED;
          work.place = place;
          work.style = ItemStyle(place.box, false);
          work.exstyle = ItemExStyle(place.box);
          int f = (int)SendDlgItemMessage(dlg, GC_FILL, CB_GETCURSEL, 0, 0);
          // CB_GETCURSEL gives -1 without a selection, which falls back to Left to Right.
          work.fill = f >= 0 && f < 4 ? f : 0;
          work.type = type;
          work.min = mn;
          work.max = mx;
          // Only the source of the chosen type is replaced; the others stay and are saved with the
          // gage.
          if (type <= T_LONG) work.address = (uint32_t)address;
          if (type == T_EXPRESSION) work.expr = text, work.hasexpr = true;
          if (type == T_REGISTER) work.reg = ItemComboText(dlg, GC_REGLIST), work.hasreg = true;
          if (type == T_VARIABLE) work.var = ItemComboText(dlg, GC_VARLIST), work.hasvar = true;
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDC_PROPCANCEL:
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// The working font: the first TrueType ANSI family of the screen at 8
// points, up to "Arial"; else the stock system font.
int CALLBACK onfamily(const LOGFONT *lf, const TEXTMETRIC *, DWORD kind, LPARAM param) {
  // A nonzero return continues the enumeration. Each accepted family replaces the one before, so
  // Arial wins when it is met and otherwise the last one accepted stays.
  if (!(kind & TRUETYPE_FONTTYPE) || lf->lfCharSet != ANSI_CHARSET) return 1;
  LOGFONT l = *lf;
  // A negative height asks for character height without the internal leading. At 96 dots per inch,
  // 8 points are 10.67, rounded to -11.
  l.lfHeight = -(int)std::lround(8.0 * (double)param / 72.0);
  l.lfWidth = 0;
  setworkfont(l);
  work.truetype = true;
  return strcmp(lf->lfFaceName, "Arial") != 0;
}

void chooseworkfont() {
  HWND main = tev.GetTevMainWindow();
  HDC dc = GetDC(main);
  if (dc) {
    EnumFontFamilies(dc, nullptr, onfamily, (LPARAM)GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(main, dc);
  }
  // Also reached when there was no device context to enumerate with.
  if (!work.truetype) {
    LOGFONT lf{};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    setworkfont(lf);
  }
}

}  // namespace

// Declared ahead because GageProc hands both to the shared message handler.
KIT_EXPORT void ItemDelete(HWND item);
KIT_EXPORT void ItemProperties(HWND item);

namespace {

LRESULT CALLBACK GageProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // No properties while the gage watches.
  if (msg == WM_RBUTTONDOWN) {
    GageRecord *r = rec(h);
    // The menu has to be brought up to date before ItemWindowMessage receives the same click.
    ItemPropertiesWhileActive(popup, r && r->active);
  }
  return ItemWindowMessage(h, msg, wp, lp, popup, ItemDelete, ItemProperties, paint);
}

}  // namespace

KIT_EXPORT const char *ItemName(void) { return "Gage"; }
KIT_EXPORT const char *ItemHelp(void) { return "Gage Item for PANELs\r\n"; }
KIT_EXPORT const char *ItemVersion(void) { return "V1.00a (01 DEC 2002)"; }

KIT_EXPORT int ItemInit(HINSTANCE tevmodule, HINSTANCE self) {
  selfmod = self;
  // Binding comes first because choosing the font already calls into the debugger.
  if (!BindTevFuncsShort(tevmodule) || !BindTevDebugFuncs(tevmodule)) return 0;
  // The font doubles as the mark that defaults are set, so a second call keeps the current
  // settings.
  if (!work.font) {
    chooseworkfont();
    work.place = ItemPlace{0, 0, 30, 30, 2};
    work.style = ItemStyle(2, false);
    work.exstyle = ItemExStyle(2);
    work.max = 255;
  }
  static const ItemLibrary lib{"GAGE", GageProc, "Gage", kOwn, (int)(sizeof kOwn / sizeof *kOwn), 345, 150};
  if (!ItemRegisterLibrary(self, lib, &popup)) return 0;
  return 1;
}

// Place, type, style, lamps and range start afresh, while colours, font and source texts are those
// last worked with. Returns null when the dialog is cancelled or the gage cannot be made.
KIT_EXPORT HWND ItemAdd(HWND panel) {
  work.place = ItemPlace{0, 0, 30, 30, 2};
  work.type = T_BYTE;
  work.fill = 0;
  work.showval = work.underflow = work.overflow = 0;
  work.min = 0;
  work.max = 255;
  if (DialogBoxParam(selfmod, "PROPERTIES", panel, GageDialog, 0) != 1) return nullptr;
  HWND h = makeitem(panel, fontfor(work.lf, work.fill));
  if (!h) return nullptr;
  GageRecord *r = rec(h);
  // With the target running nothing is read, and the gage shows the 0 of its fresh record until a
  // later reading.
  if (!tev.IsTargetRunning()) r->value = readvalue(r);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Loads the record into work, runs the dialog, and on OK gives the same record a new window, since
// the styles may have changed. An active gage is refused: its watch is tied to the old window and
// type.
KIT_EXPORT void ItemProperties(HWND item) {
  GageRecord *r = rec(item);
  if (!r || r->active) return;
  work.place = ItemCurrentPlace(item, r->box);
  work.fill = r->fill;
  work.style = r->style;
  work.exstyle = r->exstyle;
  work.type = r->type;
  work.showval = r->showval;
  work.underflow = r->underflow;
  work.overflow = r->overflow;
  work.address = r->address;
  work.min = r->min;
  work.max = r->max;
  work.back = r->back;
  work.gage = r->gage;
  work.over = r->over;
  work.text = r->text;
  work.under = r->under;
  LOGFONT lf{};
  if (GetObject(r->font, sizeof lf, &lf)) setworkfont(lf);  // upright
  work.hasreg = r->reg, work.reg = r->reg ? r->reg : "";
  work.hasvar = r->var, work.var = r->var ? r->var : "";
  work.hasexpr = r->expr, work.expr = r->expr ? r->expr : "";
  if (DialogBoxParam(selfmod, "PROPERTIES", item, GageDialog, 0) != 1) return;
  const ItemPlace &p = work.place;
  HFONT font = fontfor(work.lf, work.fill);
  // The new window is made before the record is touched, so a failure leaves the old gage intact.
  HWND h = font ? create(GetParent(item), p.x, p.y, p.cx, p.cy, work.style, work.exstyle) : nullptr;
  if (!h) {
    if (font) DeleteObject(font);
    return;
  }
  fromwork(r, font);
  r->item = h;
  ItemReplaceWindow(item, h);
  if (!tev.IsTargetRunning()) r->value = readvalue(r);
  ShowWindow(h, SW_SHOW);
}

KIT_EXPORT void ItemActivate(HWND item) {
  GageRecord *r = rec(item);
  if (!r) return;
  // A gage that already watches keeps its registration and is only read and repainted.
  if (!r->watch) {
    uint32_t bytes = r->type == T_BYTE ? 1 : r->type == T_WORD ? 2 : 4;
    if (r->type == T_VARIABLE) {
      uint32_t a;
      // The address is looked up again at activation, as it may have moved since the last time. If
      // the lookup fails, the previous address stays in use.
      if (r->var && tev.GetVarAddress(r->var, nullptr, &a)) r->address = a;
      VarRecord *v = r->var ? tev.GetGlobalVariable(r->var, nullptr) : nullptr;
      bytes = v ? tev.GetVariableSize(v) : 1;
      if (!bytes) bytes = 1;  // a length of 0 would match every address
    }
    // The window handle goes along and comes back as param in hook or step.
    r->watch = byhook(r->type) ? ItemWatchStores(r->address, bytes, item, hook)
                               : tev.RegisterCBParamFunction(step, (uintptr_t)item);
  }
  r->active = 1;
  r->value = readvalue(r);
  ItemRepaint(item);
}

KIT_EXPORT void ItemSuspend(HWND item) {
  GageRecord *r = rec(item);
  if (r && r->active) unwatch(r);
}

KIT_EXPORT void ItemDelete(HWND item) {
  if (GageRecord *r = rec(item)) {
    release(r);
    // The record is gone, so the slot is cleared before DestroyWindow sends its messages to the
    // window.
    SetWindowLongPtr(item, WW_ITEM_RECORD, 0);
  }
  DestroyWindow(item);
}

// Rebuilds a gage from the lines ItemSave wrote. Values are parsed into locals that start from
// work, so a block without a required line returns null and leaves work unchanged.
KIT_EXPORT HWND ItemLoad(HWND panel, const char *block) {
  ItemLines lines{block};
  RECT s = ItemScreenRect(panel);
  // Order is left, right, top, bottom in screen coordinates, as saved.
  long size[4] = {s.left, s.left + work.place.cx, s.top, s.top + work.place.cy};
  long box = work.place.box, style = (long)work.style, exstyle = (long)work.exstyle, fill = work.fill;
  long type = work.type, showval = work.showval, under = work.underflow, over = work.overflow;
  long back = (long)work.back, gage = (long)work.gage, overc = (long)work.over, text = (long)work.text;
  long underc = (long)work.under, mn = (long)work.min, mx = (long)work.max, address = (long)work.address;
  // The keys are asked for in the order in which ItemSave writes them; a new key must go into both
  // at the same position.
  if (!ItemLineNumbers(lines, "SIZE=", size, 4) || !ItemLineNumbers(lines, "BOXSTYLE=", &box, 1) ||
      !ItemLineNumbers(lines, "STYLE=", &style, 1) || !ItemLineNumbers(lines, "EXSTYLE=", &exstyle, 1) ||
      !ItemLineNumbers(lines, "FILLSTYLE=", &fill, 1) || !ItemLineNumbers(lines, "TYPE=", &type, 1) ||
      !ItemLineNumbers(lines, "SHOWVAL=", &showval, 1) || !ItemLineNumbers(lines, "UNDERFLOW=", &under, 1) ||
      !ItemLineNumbers(lines, "OVERFLOW=", &over, 1) || !ItemLineNumbers(lines, "BACKCOLOR=", &back, 1) ||
      !ItemLineNumbers(lines, "GAGECOLOR=", &gage, 1) || !ItemLineNumbers(lines, "OVERCOLOR=", &overc, 1) ||
      !ItemLineNumbers(lines, "TEXTCOLOR=", &text, 1) || !ItemLineNumbers(lines, "UNDERCOLOR=", &underc, 1) ||
      !ItemLineNumbers(lines, "MINVAL=", &mn, 1) || !ItemLineNumbers(lines, "MAXVAL=", &mx, 1))
    return nullptr;
  std::string fontline, line, value;
  if (!ItemNextLine(lines, fontline) || !ItemLineNumbers(lines, "ADDRESS=", &address, 1)) return nullptr;
  // The font as saved, turned or not.
  LOGFONT lf = work.lf;
  // If the line cannot be read, lf keeps the working font and the gage still loads.
  FontLineRead(fontline, lf);
  // Selections the block does not give are empty.
  work.hasreg = work.hasvar = work.hasexpr = false;
  // The remaining lines are optional and may come in any order; unknown ones are skipped.
  while (ItemNextLine(lines, line)) {
    if (ItemKeyValue(line, "REGSEL=", value)) work.reg = value, work.hasreg = true;
    else if (ItemKeyValue(line, "VARSEL=", value)) work.var = value, work.hasvar = true;
    else if (ItemKeyValue(line, "EXPRSEL=", value)) work.expr = value, work.hasexpr = true;
  }
  POINT at = ItemToClient(panel, POINT{(LONG)size[0], (LONG)size[2]});
  // Width and height are differences: 100,130,50,80 gives 30 by 30, placed where screen point
  // 100,50 falls in the panel.
  work.place = ItemPlace{(int)at.x, (int)at.y, (int)(size[1] - size[0]), (int)(size[3] - size[2]), (int)box};
  work.style = (DWORD)style;
  work.exstyle = (DWORD)exstyle;
  // Both numbers select array entries and branches, so values outside the lists fall back to the
  // first choice.
  work.fill = fill >= 0 && fill <= 3 ? (int)fill : 0;
  work.type = type >= 0 && type <= 5 ? (int)type : T_BYTE;
  work.showval = showval != 0;
  work.underflow = under != 0;
  work.overflow = over != 0;
  work.back = (COLORREF)back;
  work.gage = (COLORREF)gage;
  work.over = (COLORREF)overc;
  work.text = (COLORREF)text;
  work.under = (COLORREF)underc;
  // The range is taken as it stands; filled copes with one that is empty or reversed.
  work.min = (uint32_t)mn;
  work.max = (uint32_t)mx;
  work.address = (uint32_t)address;
  HWND h = makeitem(panel, CreateFontIndirect(&lf));
  if (!h) return nullptr;
  GageRecord *r = rec(h);
  r->value = readvalue(r);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Appends to the file, so several items can share it. Without a record, or if the file cannot be
// opened, nothing is written.
KIT_EXPORT void ItemSave(const char *path, HWND item) {
  GageRecord *r = rec(item);
  FILE *f = r ? fopen(path, "a") : nullptr;
  if (!f) return;
  RECT w = ItemScreenRect(item);
  fprintf(f, "SIZE=%d,%d,%d,%d\n", (int)w.left, (int)w.right, (int)w.top, (int)w.bottom);
  fprintf(f, "BOXSTYLE=0x%x\nSTYLE=0x%x\nEXSTYLE=0x%x\nFILLSTYLE=0x%x\nTYPE=0x%x\nSHOWVAL=%d\nUNDERFLOW=%d\n"
             "OVERFLOW=%d\n",
          (unsigned)r->box, (unsigned)r->style, (unsigned)r->exstyle, (unsigned)r->fill, (unsigned)r->type,
          r->showval, r->underflow, r->overflow);
  fprintf(f, "BACKCOLOR=0x%x\nGAGECOLOR=0x%x\nOVERCOLOR=0x%x\nTEXTCOLOR=0x%x\nUNDERCOLOR=0x%x\nMINVAL=0x%x\n"
             "MAXVAL=0x%x\n",
          (unsigned)r->back, (unsigned)r->gage, (unsigned)r->over, (unsigned)r->text, (unsigned)r->under, r->min,
          r->max);
  // Writes the font with its turn, which is why ItemLoad creates it directly and not through
  // fontfor.
  FontLineWrite(f, r->font);
  fprintf(f, "ADDRESS=0x%x\n", r->address);
  // Every selection ever made is written, not just the one the type uses, so switching type after
  // loading still finds it.
  if (r->reg) fprintf(f, "REGSEL=%s\n", r->reg);
  if (r->var) fprintf(f, "VARSEL=%s\n", r->var);
  if (r->expr) fprintf(f, "EXPRSEL=%s\n", r->expr);
  fclose(f);
}
