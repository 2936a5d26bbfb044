// ostrel: a panel item showing an 8-bit value as a row of eight round
// lamps, the most significant bit on the left. The value is a byte of
// memory or of an 8-bit variable (followed by a memory hook) or the low
// byte of a register or an expression (evaluated after every step).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "itemkit.h"
#include "itemsource.h"

namespace {

enum {
  OSC_REGLIST = 1000, OSC_TEXT = 1001, OSC_TYPE = 1014, OSC_ONSAMPLE = 1021, OSC_FIELDLABEL = 1022,
  OSC_VARLIST = 1023, OSC_ONCOLOR = 1024, OSC_OFFSAMPLE = 1025, OSC_OFFCOLOR = 1026,
};
enum { T_EXPRESSION = 0, T_MEMORY = 1, T_REGISTER = 2, T_VARIABLE = 3 };
const char *const typenames[4] = {"Expression", "Memory", "Register", "8-bit Variable"};
const char *const fieldlabels[4] = {"Expression", "Address", "Register", "8-bit Variable"};

struct OstrelRecord {
  uint8_t shown, active, value, lastshown;
  DWORD style, exstyle;
  int box, type;
  uint32_t address;
  void *watch;  // a memory hook (memory, variable) or a step callback
  HWND panel, item;
  HBRUSH on, off;
  COLORREF oncolor, offcolor;
  char *expr, *reg, *var;
};

struct OstrelWork {
  ItemPlace place;
  uint32_t address;
  int type;
  DWORD style, exstyle;
  COLORREF oncolor = 0x4040ff, offcolor = 0xa0a80;
  std::string expr, reg, var;
  bool hasexpr = false, hasreg = false, hasvar = false;
};
OstrelWork work;
HINSTANCE selfmod;
HMENU popup;

const DLGITEMTEMPLATE kOwn[] = {
    {"STATIC", "Type", -1, 110, 8, 40, 8, WS_CHILD | WS_VISIBLE, 0},
    {"COMBOBOX", "", OSC_TYPE, 152, 6, 70, 60, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 0},
    {"STATIC", "", OSC_FIELDLABEL, 110, 24, 40, 8, WS_CHILD | WS_VISIBLE, 0},
    {"EDIT", "", OSC_TEXT, 152, 22, 70, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"COMBOBOX", "", OSC_REGLIST, 152, 22, 70, 80, WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {"COMBOBOX", "", OSC_VARLIST, 152, 22, 70, 80, WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {"BUTTON", "On Color", OSC_ONCOLOR, 110, 40, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"EDIT", "", OSC_ONSAMPLE, 158, 41, 44, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 0},
    {"BUTTON", "Off Color", OSC_OFFCOLOR, 110, 58, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"EDIT", "", OSC_OFFSAMPLE, 158, 59, 44, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 0},
};

OstrelRecord *rec(HWND h) { return (OstrelRecord *)ItemRecord(h); }

uint8_t readvalue(const OstrelRecord *r) {
  switch (r->type) {
    case T_REGISTER: return r->reg ? (uint8_t)tev.ReadNamedRegister(r->reg) : 0;
    // A text that does not evaluate reads all ones: every lamp lights.
    case T_EXPRESSION: return (uint8_t)ItemEvaluate(r->expr);
    default: return tev.ReadByte(r->address);
  }
}

void update(HWND h) {
  OstrelRecord *r = rec(h);
  if (!r) return;
  r->value = readvalue(r);
  // An unchanged value costs the evaluation only, no drawing.
  if (!r->shown || r->value != r->lastshown) ItemRepaint(h);
  r->shown = 1;
  r->lastshown = r->value;
}

void hook(uint32_t, int, int, uintptr_t param) { update((HWND)param); }
void step(uint32_t, uintptr_t param) { update((HWND)param); }

bool byhook(int type) { return type == T_MEMORY || type == T_VARIABLE; }

void unwatch(OstrelRecord *r) {
  if (r->watch) {
    if (byhook(r->type)) tev.UnRegisterMemHook(r->watch);
    else tev.UnRegisterCBFunction(r->watch);
  }
  r->watch = nullptr;
  r->active = 0;
}

void setbrushes(OstrelRecord *r) {
  if (r->on) DeleteObject(r->on);
  if (r->off) DeleteObject(r->off);
  r->on = CreateSolidBrush(r->oncolor);
  r->off = CreateSolidBrush(r->offcolor);
}

void settext(char *&field, bool set, const std::string &text) {
  if (!set) return;
  char *p = strdup(text.c_str());
  if (!p) return;
  free(field);
  field = p;
}

void fromwork(OstrelRecord *r) {
  r->address = work.address;
  r->box = work.place.box;
  r->style = work.style;
  r->exstyle = work.exstyle;
  r->type = work.type;
  r->oncolor = work.oncolor;
  r->offcolor = work.offcolor;
  setbrushes(r);
  settext(r->expr, work.hasexpr, work.expr);
  settext(r->reg, work.hasreg, work.reg);
  settext(r->var, work.hasvar, work.var);
}

void release(OstrelRecord *r) {
  unwatch(r);
  DeleteObject(r->on);
  DeleteObject(r->off);
  free(r->expr);
  free(r->reg);
  free(r->var);
  free(r);
}

HWND create(HWND panel, int x, int y, int cx, int cy, DWORD style, DWORD exstyle) {
  return ItemCreateWindow(selfmod, "OSTREL", panel, x, y, cx, cy, style, exstyle);
}

HWND makeitem(HWND panel) {
  const ItemPlace &p = work.place;
  HWND h = create(panel, p.x, p.y, p.cx, p.cy, work.style, work.exstyle);
  auto *r = h ? ItemNewRecord<OstrelRecord>(h) : nullptr;
  if (!r) return nullptr;
  fromwork(r);
  ItemAttach(r, panel, h);
  return h;
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (OstrelRecord *r = rec(h)) {
    RECT c;
    GetClientRect(h, &c);
    int m = std::min(c.bottom / 4, c.right / 25);
    HGDIOBJ old = SelectObject(dc, r->off);
    for (int bit = 7, x = m; bit >= 0; bit--, x += 3 * m) {
      SelectObject(dc, (r->value >> bit) & 1 ? r->on : r->off);
      Ellipse(dc, x, m, x + 2 * m, 3 * m);
    }
    SelectObject(dc, old);
  }
  EndPaint(h, &ps);
}

int chosentype(HWND dlg) {
  char t[64] = "";
  int at = (int)SendDlgItemMessage(dlg, OSC_TYPE, CB_GETCURSEL, 0, 0);
  if (at >= 0) SendDlgItemMessage(dlg, OSC_TYPE, CB_GETLBTEXT, (WPARAM)at, (LPARAM)t);
  for (int i = 0; i < 4; i++)
    if (strcmp(t, typenames[i]) == 0) return i;
  return T_MEMORY;
}

void showfield(HWND dlg, int type) {
  ShowWindow(GetDlgItem(dlg, OSC_TEXT), type == T_EXPRESSION || type == T_MEMORY ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dlg, OSC_REGLIST), type == T_REGISTER ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dlg, OSC_VARLIST), type == T_VARIABLE ? SW_SHOW : SW_HIDE);
  SetDlgItemText(dlg, OSC_FIELDLABEL, fieldlabels[type]);
  char b[32];
  snprintf(b, sizeof b, "0x%x", work.address);
  SetDlgItemText(dlg, OSC_TEXT, type == T_EXPRESSION ? work.expr.c_str() : b);
}

INT_PTR CALLBACK OstrelDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      ItemPropertiesInit(dlg, work.place);
      SendDlgItemMessage(dlg, OSC_TEXT, EM_LIMITTEXT, 1022, 0);
      SendDlgItemMessage(dlg, OSC_TYPE, CB_ADDSTRING, 0, (LPARAM)typenames[T_MEMORY]);
      if (ItemFillNames(dlg, OSC_VARLIST, tev.GetSizedVarList(nullptr, 1), work.var)) {
        SendDlgItemMessage(dlg, OSC_TYPE, CB_ADDSTRING, 0, (LPARAM)typenames[T_EXPRESSION]);
        SendDlgItemMessage(dlg, OSC_TYPE, CB_ADDSTRING, 0, (LPARAM)typenames[T_VARIABLE]);
      }
      if (ItemFillNames(dlg, OSC_REGLIST, tev.GetRegisterList(), work.reg))
        SendDlgItemMessage(dlg, OSC_TYPE, CB_ADDSTRING, 0, (LPARAM)typenames[T_REGISTER]);
      int at = (int)SendDlgItemMessage(dlg, OSC_TYPE, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)typenames[work.type]);
      if (at < 0) {
        work.type = T_MEMORY;
        at = (int)SendDlgItemMessage(dlg, OSC_TYPE, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)typenames[T_MEMORY]);
      }
      SendDlgItemMessage(dlg, OSC_TYPE, CB_SETCURSEL, (WPARAM)at, 0);
      showfield(dlg, work.type);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID((HWND)lp);
      if (id == OSC_ONSAMPLE) return (INT_PTR)ItemColorBrush((HDC)wp, work.oncolor);
      if (id == OSC_OFFSAMPLE) return (INT_PTR)ItemColorBrush((HDC)wp, work.offcolor);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case OSC_TYPE:
          if (HIWORD(wp) == CBN_SELCHANGE) showfield(dlg, chosentype(dlg));
          return TRUE;
        case OSC_ONCOLOR:
        case OSC_OFFCOLOR: {
          bool on = LOWORD(wp) == OSC_ONCOLOR;
          if (ItemChooseColor(dlg, on ? &work.oncolor : &work.offcolor))
            InvalidateRect(GetDlgItem(dlg, on ? OSC_ONSAMPLE : OSC_OFFSAMPLE), nullptr, TRUE);
          return TRUE;
        }
        case IDC_PROPOK: {
          ItemPlace place = work.place;
          if (!ItemPropertiesRead(dlg, place)) return TRUE;
          int type = chosentype(dlg);
          char text[1024];
          GetDlgItemText(dlg, OSC_TEXT, text, sizeof text);
          long address = 0;
          // Expression and address are required; the dialog stays open without.
          if (type == T_EXPRESSION && !text[0]) return TRUE;
          if (type == T_MEMORY && (!text[0] || !ItemNumber(dlg, OSC_TEXT, &address))) return TRUE;
          work.place = place;
          work.style = ItemStyle(place.box, true);
          work.exstyle = ItemExStyle(place.box);
          work.type = type;
          if (type == T_EXPRESSION) work.expr = text, work.hasexpr = true;
          if (type == T_MEMORY) work.address = (uint32_t)address;
          if (type == T_REGISTER) work.reg = ItemComboText(dlg, OSC_REGLIST), work.hasreg = true;
          if (type == T_VARIABLE) work.var = ItemComboText(dlg, OSC_VARLIST), work.hasvar = true;
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDC_PROPCANCEL:
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

KIT_EXPORT void ItemDelete(HWND item);
KIT_EXPORT void ItemProperties(HWND item);

namespace {

LRESULT CALLBACK OstrelProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // No properties while the item watches.
  if (msg == WM_RBUTTONDOWN) {
    OstrelRecord *r = rec(h);
    ItemPropertiesWhileActive(popup, r && r->active);
  }
  return ItemWindowMessage(h, msg, wp, lp, popup, ItemDelete, ItemProperties, paint);
}

}  // namespace

KIT_EXPORT const char *ItemName(void) { return "8-Bit Leds Display"; }
KIT_EXPORT const char *ItemHelp(void) { return "8-Bit Leds for PANELs\r\n"; }
KIT_EXPORT const char *ItemVersion(void) { return "V1.00a (01 DEC 2002)"; }

KIT_EXPORT int ItemInit(HINSTANCE tevmodule, HINSTANCE self) {
  selfmod = self;
  static const ItemLibrary lib{"OSTREL", OstrelProc, "Ostrel ", kOwn, (int)(sizeof kOwn / sizeof *kOwn), 230, 110};
  if (!ItemRegisterLibrary(self, lib, &popup)) return 0;
  return BindTevFuncsShort(tevmodule) && BindTevDebugFuncs(tevmodule);
}

KIT_EXPORT HWND ItemAdd(HWND panel) {
  work.place = ItemPlace{0, 0, 140, 30, 2};
  work.address = 0;
  work.type = T_MEMORY;
  if (DialogBoxParam(selfmod, "PROPERTIES", panel, OstrelDialog, 0) != 1) return nullptr;
  HWND h = makeitem(panel);
  if (!h) return nullptr;
  OstrelRecord *r = rec(h);
  if (!tev.IsTargetRunning()) r->value = readvalue(r);
  ShowWindow(h, SW_SHOW);
  return h;
}

KIT_EXPORT void ItemProperties(HWND item) {
  OstrelRecord *r = rec(item);
  if (!r || r->active) return;
  work.place = ItemCurrentPlace(item, r->box);
  work.address = r->address;
  work.type = r->type;
  work.style = r->style;
  work.exstyle = r->exstyle;
  work.oncolor = r->oncolor;
  work.offcolor = r->offcolor;
  work.hasexpr = r->expr, work.expr = r->expr ? r->expr : "";
  work.hasreg = r->reg, work.reg = r->reg ? r->reg : "";
  work.hasvar = r->var, work.var = r->var ? r->var : "";
  if (DialogBoxParam(selfmod, "PROPERTIES", item, OstrelDialog, 0) != 1) return;
  const ItemPlace &p = work.place;
  HWND h = create(GetParent(item), p.x, p.y, p.cx, p.cy, work.style, work.exstyle);
  if (!h) return;
  fromwork(r);
  r->item = h;
  ItemReplaceWindow(item, h);
  if (!tev.IsTargetRunning()) r->value = readvalue(r);
  ShowWindow(h, SW_SHOW);
}

KIT_EXPORT void ItemActivate(HWND item) {
  OstrelRecord *r = rec(item);
  if (!r) return;
  if (!r->watch) {
    if (r->type == T_VARIABLE) {
      uint32_t a;
      if (r->var && tev.GetVarAddress(r->var, nullptr, &a)) r->address = a;
    }
    r->watch = byhook(r->type) ? ItemWatchStores(r->address, 1, item, hook)
                               : tev.RegisterCBParamFunction(step, (uintptr_t)item);
  }
  r->active = 1;
  r->value = readvalue(r);
  ItemRepaint(item);
}

KIT_EXPORT void ItemSuspend(HWND item) {
  OstrelRecord *r = rec(item);
  if (r && r->active) unwatch(r);
}

KIT_EXPORT void ItemDelete(HWND item) {
  if (OstrelRecord *r = rec(item)) {
    release(r);
    SetWindowLongPtr(item, WW_ITEM_RECORD, 0);
  }
  DestroyWindow(item);
}

KIT_EXPORT HWND ItemLoad(HWND panel, const char *block) {
  ItemLines lines{block};
  long size[4] = {work.place.x, work.place.y, work.place.cx, work.place.cy};
  long type = work.type, box = work.place.box, style = (long)work.style, exstyle = (long)work.exstyle;
  long on = (long)work.oncolor, off = (long)work.offcolor;
  if (!ItemLineNumbers(lines, "SIZE=", size, 4) || !ItemLineNumbers(lines, "TYPE=", &type, 1) ||
      !ItemLineNumbers(lines, "BOXSTYLE=", &box, 1) || !ItemLineNumbers(lines, "STYLE=", &style, 1) ||
      !ItemLineNumbers(lines, "EXSTYLE=", &exstyle, 1) || !ItemLineNumbers(lines, "ONCOLOR=", &on, 1) ||
      !ItemLineNumbers(lines, "OFFCOLOR=", &off, 1))
    return nullptr;
  int t = type >= 0 && type <= 3 ? (int)type : T_MEMORY;
  std::string last, value;
  if (!ItemNextLine(lines, last)) return nullptr;
  work.hasexpr = work.hasreg = work.hasvar = false;
  if (t == T_MEMORY) {
    long address = work.address;
    if (ItemKeyValue(last, "ADDRESS=", value) && ItemParseNumber(value, &address)) work.address = (uint32_t)address;
  } else {
    static const char *const keys[4] = {"EXPRSEL=", nullptr, "REGSEL=", "VARSEL="};
    std::string &field = t == T_EXPRESSION ? work.expr : t == T_REGISTER ? work.reg : work.var;
    if (ItemKeyValue(last, keys[t], value)) field = value.substr(0, 1023);
    (t == T_EXPRESSION ? work.hasexpr : t == T_REGISTER ? work.hasreg : work.hasvar) = true;
  }
  POINT at = ItemToClient(panel, POINT{(LONG)size[0], (LONG)size[1]});
  work.place = ItemPlace{(int)at.x, (int)at.y, (int)size[2], (int)size[3], (int)box};
  work.type = t;
  work.style = (DWORD)style;
  work.exstyle = (DWORD)exstyle;
  work.oncolor = (COLORREF)on;
  work.offcolor = (COLORREF)off;
  HWND h = makeitem(panel);
  if (!h) return nullptr;
  OstrelRecord *r = rec(h);
  if (t != T_MEMORY) r->address = 0;
  r->value = readvalue(r);
  ShowWindow(h, SW_SHOW);
  return h;
}

KIT_EXPORT void ItemSave(const char *path, HWND item) {
  OstrelRecord *r = rec(item);
  FILE *f = r ? ItemSaveBegin(path, item) : nullptr;
  if (!f) return;
  fprintf(f, "TYPE=0x%x\nBOXSTYLE=0x%x\nSTYLE=0x%x\nEXSTYLE=0x%x\nONCOLOR=0x%x\nOFFCOLOR=0x%x\n", (unsigned)r->type,
          (unsigned)r->box, (unsigned)r->style, (unsigned)r->exstyle, (unsigned)r->oncolor, (unsigned)r->offcolor);
  switch (r->type) {
    case T_EXPRESSION: fprintf(f, "EXPRSEL=%s\n", r->expr ? r->expr : ""); break;
    case T_REGISTER: fprintf(f, "REGSEL=%s\n", r->reg ? r->reg : ""); break;
    case T_VARIABLE: fprintf(f, "VARSEL=%s\n", r->var ? r->var : ""); break;
    default: fprintf(f, "ADDRESS=0x%x\n", r->address);
  }
  fclose(f);
}
