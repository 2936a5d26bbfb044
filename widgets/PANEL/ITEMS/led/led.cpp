// led: a panel item showing one round lamp, lit while the byte, word or
// long word at an address, masked, is not zero. While its panel is active
// it follows the program's stores through a memory hook.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "itemkit.h"

namespace {

// These share the dialog with the common controls, whose ids run from 1002 to 1018, so new ones
// must stay outside that range.
enum {
  LEDC_ADDRESS = 1001, LEDC_MASK = 1019, LEDC_SIZE = 1020, LEDC_ONSAMPLE = 1021, LEDC_OFFSAMPLE = 1022,
  LEDC_ONCOLOR = 1023, LEDC_OFFCOLOR = 1024,
};

// One per lamp window. It owns the two brushes and, while watching, the memory hook; ItemDelete
// gives back all three.
struct LedRecord {
  uint8_t shown;   // a hook call has shown a value
  int datasize;    // 1 byte, 2 word, 3 long
  // The only value paint looks at: painting does not read the target, so whoever changes the
  // address, size or mask must refresh it.
  uint32_t value;  // masked
  // The value at the last hook call, compared so that stores which change nothing cause no
  // repaint.
  uint32_t lastshown;
  uint32_t mask;
  int box;
  DWORD style, exstyle;
  uint32_t address;
  void *hook;      // null while not watching
  HWND panel, item;
  HBRUSH on, off;
  COLORREF oncolor, offcolor;
};

// The copy block: all 32-bit.
struct LedCopy {
  // No handles are carried: a pasted lamp makes its own brushes and starts without a hook.
  uint32_t width, height, datasize, value, mask, box, style, exstyle, address, oncolor, offcolor;
};

// The working values of the dialog, kept from one use to the next.
struct LedWork {
  ItemPlace place;
  int datasize;
  uint32_t mask, address;
  DWORD style, exstyle;
  // A COLORREF is 0xbbggrr: 0x4040ff is red 255, green 64, blue 64, and 0xa0a80 is red 128, green
  // 10, blue 10, a bright and a dark red.
  COLORREF oncolor = 0x4040ff, offcolor = 0xa0a80;
};
LedWork work;
HINSTANCE selfmod;
HMENU popup;

const DLGITEMTEMPLATE kOwn[] = {
    {"STATIC", "Address", -1, 110, 8, 30, 8, WS_CHILD | WS_VISIBLE, 0},
    {"EDIT", "", LEDC_ADDRESS, 142, 6, 60, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"STATIC", "Size", -1, 110, 24, 30, 8, WS_CHILD | WS_VISIBLE, 0},
    {"COMBOBOX", "", LEDC_SIZE, 142, 22, 60, 60, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {"STATIC", "Mask", -1, 110, 40, 30, 8, WS_CHILD | WS_VISIBLE, 0},
    {"EDIT", "", LEDC_MASK, 142, 38, 60, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "On Color", LEDC_ONCOLOR, 110, 56, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"EDIT", "", LEDC_ONSAMPLE, 158, 57, 44, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 0},
    {"BUTTON", "Off Color", LEDC_OFFCOLOR, 110, 74, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"EDIT", "", LEDC_OFFSAMPLE, 158, 75, 44, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 0},
};

LedRecord *rec(HWND h) { return (LedRecord *)ItemRecord(h); }
// The size code as a byte count: 1 gives 1, 2 gives 2, 3 gives 4. It sets the length of the
// watched range.
uint32_t bytes(int datasize) { return datasize == 1 ? 1 : datasize == 2 ? 2 : 4; }

// Reads the target at the record's width, then applies the mask. A byte 0x85 with mask 0x04 gives
// 4, lit; with mask 0x02 it gives 0, off. Mask bits above the width have no effect.
uint32_t readvalue(const LedRecord *r) {
  uint32_t v = r->datasize == 1 ? tev.ReadByte(r->address) & 0xff
               : r->datasize == 2 ? tev.ReadWord(r->address) & 0xffff
                                  : tev.ReadLong(r->address);
  return v & r->mask;
}

// Called for stores reaching the watched bytes. It ignores what the store reports and reads the
// whole value again, since a store may touch only part of it. The record is found through the
// window given as param.
void hook(uint32_t, int, int, uintptr_t param) {
  HWND h = (HWND)param;
  LedRecord *r = rec(h);
  if (!r) return;
  // Set before ItemRepaint, which may paint at once and then uses this value.
  r->value = readvalue(r);
  // Until the first call lastshown is just the zero of a new record, so shown forces one repaint
  // whatever the value.
  if (!r->shown || r->value != r->lastshown) ItemRepaint(h);
  r->shown = 1;
  r->lastshown = r->value;
}

// Replaces both brushes from the record's colours, which must be set first. In a new zeroed record
// there is nothing to delete.
void setbrushes(LedRecord *r) {
  if (r->on) DeleteObject(r->on);
  if (r->off) DeleteObject(r->off);
  r->on = CreateSolidBrush(r->oncolor);
  r->off = CreateSolidBrush(r->offcolor);
}

// The record's settings from the working values.
void fromwork(LedRecord *r) {
  // Only settings are copied: a hook already running still watches the old address until
  // ItemProperties registers it again.
  r->datasize = work.datasize;
  r->mask = work.mask;
  r->box = work.place.box;
  r->style = work.style;
  r->exstyle = work.exstyle;
  r->address = work.address;
  r->oncolor = work.oncolor;
  r->offcolor = work.offcolor;
  setbrushes(r);
}

// The class name must match the one registered in ItemInit.
HWND create(HWND panel, int x, int y, int cx, int cy, DWORD style, DWORD exstyle) {
  return ItemCreateWindow(selfmod, "LED", panel, x, y, cx, cy, style, exstyle);
}

// A new item window with a record from the working values.
HWND makeitem(HWND panel) {
  const ItemPlace &p = work.place;
  HWND h = create(panel, p.x, p.y, p.cx, p.cy, work.style, work.exstyle);
  // ItemNewRecord destroys the window itself when memory is short, so returning null is all that
  // is left to do.
  auto *r = h ? ItemNewRecord<LedRecord>(h) : nullptr;
  if (!r) return nullptr;
  fromwork(r);
  // value is still 0 here; callers read the target afterwards if the lamp is to start with its
  // real state.
  ItemAttach(r, panel, h);
  return h;
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (LedRecord *r = rec(h)) {
    RECT c;
    GetClientRect(h, &c);
    // A sixth of the shorter side, in whole pixels. For 30 by 30, m is 5 and the circle runs from
    // 5 to 25. For 60 by 30 it is the same circle, at the left. Below 6 pixels m is 0 and no lamp
    // appears.
    int m = std::min(c.right / 3, c.bottom / 3) / 2;
    HGDIOBJ old = SelectObject(dc, r->value ? r->on : r->off);
    Ellipse(dc, m, m, 5 * m, 5 * m);
    // The lamp's brush must be out of the device context before setbrushes or ItemDelete can
    // delete it.
    SelectObject(dc, old);
  }
  EndPaint(h, &ps);
}

// Edits work for ItemAdd and ItemProperties. Colours enter work when chosen, the rest only once OK
// has passed its checks. Ends with 1 for OK and 0 for Cancel.
INT_PTR CALLBACK LedDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      ItemPropertiesInit(dlg, work.place);
      char b[32];
      // Written with "0x" because ItemNumber would take bare digits as decimal, or as octal after
      // a leading 0.
      snprintf(b, sizeof b, "0x%x", work.address);
      SetDlgItemText(dlg, LEDC_ADDRESS, b);
      snprintf(b, sizeof b, "0x%x", work.mask);
      SetDlgItemText(dlg, LEDC_MASK, b);
      for (const char *s : {"Byte (8 bits)", "Word (16 bits)", "long (32 bits)"})
        SendDlgItemMessage(dlg, LEDC_SIZE, CB_ADDSTRING, 0, (LPARAM)s);
      // Size codes 1 to 3 are list entries 0 to 2; OK adds the 1 again.
      SendDlgItemMessage(dlg, LEDC_SIZE, CB_SETCURSEL, (WPARAM)(work.datasize - 1), 0);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID((HWND)lp);
      if (id == LEDC_ONSAMPLE) return (INT_PTR)ItemColorBrush((HDC)wp, work.oncolor);
      if (id == LEDC_OFFSAMPLE) return (INT_PTR)ItemColorBrush((HDC)wp, work.offcolor);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case LEDC_ONCOLOR:
        case LEDC_OFFCOLOR: {
          bool on = LOWORD(wp) == LEDC_ONCOLOR;
          // The colour dialog writes straight into work, so the sample edit only needs repainting
          // to show it.
          if (ItemChooseColor(dlg, on ? &work.oncolor : &work.offcolor))
            InvalidateRect(GetDlgItem(dlg, on ? LEDC_ONSAMPLE : LEDC_OFFSAMPLE), nullptr, TRUE);
          return TRUE;
        }
        case IDC_PROPOK: {
          long address, mask;
          ItemPlace place = work.place;
          // The address is required; the dialog stays open without it.
          if (GetWindowTextLength(GetDlgItem(dlg, LEDC_ADDRESS)) == 0 || !ItemNumber(dlg, LEDC_ADDRESS, &address))
            return TRUE;
          if (!ItemPropertiesRead(dlg, place)) return TRUE;
          // Unlike the address, the mask is not insisted on: when no number can be read, the
          // previous mask stays, which is 1 for a new lamp.
          if (!ItemNumber(dlg, LEDC_MASK, &mask)) mask = (long)work.mask;
          work.place = place;
          work.style = ItemStyle(place.box, false);
          work.exstyle = ItemExStyle(place.box);
          int size = (int)SendDlgItemMessage(dlg, LEDC_SIZE, CB_GETCURSEL, 0, 0);
          // No selection (-1) falls back to 1, a byte.
          work.datasize = size >= 0 && size < 3 ? size + 1 : 1;
          work.mask = (uint32_t)mask;
          work.address = (uint32_t)address;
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

// Declared here because LedProc hands them to the common message handling as the popup's delete
// and properties actions.
KIT_EXPORT void ItemDelete(HWND item);
KIT_EXPORT void ItemProperties(HWND item);

namespace {

LRESULT CALLBACK LedProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return ItemWindowMessage(h, msg, wp, lp, popup, ItemDelete, ItemProperties, paint);
}

}  // namespace

KIT_EXPORT const char *ItemName(void) { return "Led Display"; }
KIT_EXPORT const char *ItemHelp(void) { return "Led for PANELs\r\n"; }
KIT_EXPORT const char *ItemVersion(void) { return "V1.00a (01 DEC 2002)"; }

KIT_EXPORT int ItemInit(HINSTANCE tevmodule, HINSTANCE self) {
  // Kept for later: windows and dialogs are created from this module.
  selfmod = self;
  static const ItemLibrary lib{"LED", LedProc, "Led ", kOwn, (int)(sizeof kOwn / sizeof *kOwn), 210, 110};
  // Without the window class or popup no lamp can work, so 0 is returned before any binding is
  // tried.
  if (!ItemRegisterLibrary(self, lib, &popup)) return 0;
  return BindTevFuncsShort(tevmodule) && BindTevDebugFuncs(tevmodule);
}

// Place, size, mask and address start afresh, so a new lamp tests bit 0 of a byte; the colours
// stay as last used.
KIT_EXPORT HWND ItemAdd(HWND panel) {
  work.place = ItemPlace{0, 0, 30, 30, 2};
  work.datasize = 1;
  work.mask = 1;
  work.address = 0;
  if (DialogBoxParam(selfmod, "PROPERTIES", panel, LedDialog, 0) != 1) return nullptr;
  HWND h = makeitem(panel);
  if (!h) return nullptr;
  LedRecord *r = rec(h);
  // The target is read here only while it is stopped. Otherwise value keeps the record's initial
  // 0, and the lamp starts in its off colour.
  if (!tev.IsTargetRunning()) r->value = readvalue(r);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Fills work from the record, runs the dialog, and on OK moves the record to a newly created
// window. If that window cannot be made, nothing in the record has changed yet.
KIT_EXPORT void ItemProperties(HWND item) {
  LedRecord *r = rec(item);
  if (!r) return;
  work.place = ItemCurrentPlace(item, r->box);
  work.datasize = r->datasize;
  work.mask = r->mask;
  work.address = r->address;
  work.style = r->style;
  work.exstyle = r->exstyle;
  work.oncolor = r->oncolor;
  work.offcolor = r->offcolor;
  if (DialogBoxParam(selfmod, "PROPERTIES", item, LedDialog, 0) != 1) return;
  const ItemPlace &p = work.place;
  HWND h = create(GetParent(item), p.x, p.y, p.cx, p.cy, work.style, work.exstyle);
  if (!h) return;
  fromwork(r);
  // The old hook watches the former address and passes the old window, which is about to be
  // destroyed, so a watching lamp needs a new one. A store arriving before the record has moved
  // finds none on h, and hook returns.
  if (r->hook) {
    tev.UnRegisterMemHook(r->hook);
    r->hook = ItemWatchStores(r->address, bytes(r->datasize), h, hook);
  }
  r->item = h;
  if (!tev.IsTargetRunning()) r->value = readvalue(r);
  ItemReplaceWindow(item, h);
  ShowWindow(h, SW_SHOW);
}

// Starts watching. A second call registers no second hook, which would lose the handle of the
// first. The value is read at once because the hook reports only later stores.
KIT_EXPORT void ItemActivate(HWND item) {
  LedRecord *r = rec(item);
  if (!r) return;
  if (!r->hook) r->hook = ItemWatchStores(r->address, bytes(r->datasize), item, hook);
  r->value = readvalue(r);
  ItemRepaint(item);
}

// Stops watching and leaves the last value on show. The null hook lets ItemActivate register again
// and keeps ItemDelete from unregistering twice.
KIT_EXPORT void ItemSuspend(HWND item) {
  LedRecord *r = rec(item);
  if (!r || !r->hook) return;
  tev.UnRegisterMemHook(r->hook);
  r->hook = nullptr;
}

KIT_EXPORT void ItemDelete(HWND item) {
  if (LedRecord *r = rec(item)) {
    // First of all, since hook reaches this record through the window and must not run once it is
    // freed.
    if (r->hook) tev.UnRegisterMemHook(r->hook);
    DeleteObject(r->on);
    DeleteObject(r->off);
    free(r);
    // Messages sent during DestroyWindow must find no record.
    SetWindowLongPtr(item, WW_ITEM_RECORD, 0);
  }
  DestroyWindow(item);
}

// Returns a malloc block that the caller receives. Styles come from the live window, so they can
// include WS_VISIBLE.
KIT_EXPORT void *ItemCopy(HWND item) {
  LedRecord *r = rec(item);
  if (!r) return nullptr;
  auto *c = (LedCopy *)malloc(sizeof(LedCopy));
  if (!c) return nullptr;
  RECT w = ItemScreenRect(item);
  *c = LedCopy{(uint32_t)(w.right - w.left), (uint32_t)(w.bottom - w.top), (uint32_t)r->datasize, r->value, r->mask,
               (uint32_t)r->box, (uint32_t)GetWindowLongPtr(item, GWL_STYLE),
               (uint32_t)GetWindowLongPtr(item, GWL_EXSTYLE), r->address, r->oncolor, r->offcolor};
  return c;
}

KIT_EXPORT HWND ItemPaste(HWND panel, void *block, int x, int y) {
  const LedCopy *c = (const LedCopy *)block;
  HWND h = create(panel, x, y, (int)c->width, (int)c->height, c->style, c->exstyle);
  auto *r = h ? ItemNewRecord<LedRecord>(h) : nullptr;
  if (!r) return nullptr;
  r->datasize = (int)c->datasize;
  r->mask = c->mask;
  r->box = (int)c->box;
  // The copied window was usually on show; the record keeps the style without that bit, so that a
  // later replacement window is created hidden.
  r->style = c->style & ~WS_VISIBLE;
  r->exstyle = c->exstyle;
  r->address = c->address;
  r->oncolor = c->oncolor;
  r->offcolor = c->offcolor;
  setbrushes(r);
  // hook is still null here: the pasted lamp follows memory only after ItemActivate.
  ItemAttach(r, panel, h);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Gathers the values in locals and returns null if the block ends early, before work is touched.
// Lines that do not match keep the values last used.
KIT_EXPORT HWND ItemLoad(HWND panel, const char *block) {
  ItemLines lines{block};
  long size[4] = {work.place.x, work.place.y, work.place.cx, work.place.cy};
  long datasize = work.datasize, box = work.place.box, style = (long)work.style, exstyle = (long)work.exstyle;
  long address = work.address, mask = work.mask, on = (long)work.oncolor, off = (long)work.offcolor;
  // Must follow ItemSave's order, as lines are matched by position. BOXSTYLE comes before STYLE
  // here, the reverse of the label's block.
  if (!ItemLineNumbers(lines, "SIZE=", size, 4) || !ItemLineNumbers(lines, "DATASIZE=", &datasize, 1) ||
      !ItemLineNumbers(lines, "BOXSTYLE=", &box, 1) || !ItemLineNumbers(lines, "STYLE=", &style, 1) ||
      !ItemLineNumbers(lines, "EXSTYLE=", &exstyle, 1) || !ItemLineNumbers(lines, "ADDRESS=", &address, 1) ||
      !ItemLineNumbers(lines, "MASK=", &mask, 1) || !ItemLineNumbers(lines, "ONCOLOR=", &on, 1) ||
      !ItemLineNumbers(lines, "OFFCOLOR=", &off, 1))
    return nullptr;
  POINT at = ItemToClient(panel, POINT{(LONG)size[0], (LONG)size[1]});
  work.place = ItemPlace{(int)at.x, (int)at.y, (int)size[2], (int)size[3], (int)box};
  // Anything outside 1 to 3 becomes a byte, including the 0 that work holds before its first use.
  work.datasize = datasize >= 1 && datasize <= 3 ? (int)datasize : 1;
  work.style = (DWORD)style;
  work.exstyle = (DWORD)exstyle;
  work.address = (uint32_t)address;
  work.mask = (uint32_t)mask;
  work.oncolor = (COLORREF)on;
  work.offcolor = (COLORREF)off;
  HWND h = makeitem(panel);
  if (!h) return nullptr;
  LedRecord *r = rec(h);
  // A new record holds 0, so the target is read before the lamp is first shown.
  r->value = readvalue(r);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Appends the lamp's settings after the SIZE line that ItemSaveBegin writes. The current value is
// not saved; ItemLoad reads it afresh from the target.
KIT_EXPORT void ItemSave(const char *path, HWND item) {
  LedRecord *r = rec(item);
  FILE *f = r ? ItemSaveBegin(path, item) : nullptr;
  if (!f) return;
  fprintf(f, "DATASIZE=0x%x\nBOXSTYLE=0x%x\nSTYLE=0x%x\nEXSTYLE=0x%x\nADDRESS=0x%x\nMASK=0x%x\nONCOLOR=0x%x\n"
             "OFFCOLOR=0x%x\n",
          (unsigned)r->datasize, (unsigned)r->box, (unsigned)r->style, (unsigned)r->exstyle, r->address, r->mask,
          (unsigned)r->oncolor, (unsigned)r->offcolor);
  fclose(f);
}
