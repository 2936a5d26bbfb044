// label: a panel item showing a fixed line of text in a chosen font and
// colours, to caption the other items. It reads nothing from the target;
// a label can be pinned in place ("Fixed").
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fontline.h"
#include "itemkit.h"

namespace {

// Ids of the label's own controls. The common controls use 1002 to 1018 in the same dialog, so an
// id added here must stay clear of those.
enum {
  LBLC_TEXT = 1001, LBLC_BACKSAMPLE = 1019, LBLC_ALIGN = 1020, LBLC_BACKCOLOR = 1021, LBLC_TEXTCOLOR = 1022,
  LBLC_TEXTSAMPLE = 1023, LBLC_FONT = 1024, LBLC_FONTSAMPLE = 1025, LBLC_FIXED = 1026, LBLC_MOVEABLE = 1027,
};

// One per label window, reached through the window word. It owns font and label: whoever replaces
// or frees the record must release both.
struct LabelRecord {
  // Nonzero pins the label: ItemMoveable then answers 0 and LabelProc holds the window at its
  // size.
  int fixed;
  DWORD style;
  int box;
  int align;  // 0 centre, 1 left, 2 centred at the top
  DWORD exstyle;
  HFONT font;  // the label's own, deleted with it
  COLORREF back, text;
  HWND panel, item;
  char *label;
};

// The copy block's head; the text with its NUL follows.
struct LabelCopy {
  // font is not a handle: it holds the byte size of the LOGFONT that stands behind the text.
  uint32_t width, height, style, exstyle, font, back, text;
};

// The one set of working values. ItemProperties and ItemLoad fill it, the dialog edits it, and
// fromwork copies it into a record. What a flow does not set carries over from the previous use.
struct LabelWork {
  ItemPlace place;
  int align, fixed;
  DWORD style, exstyle;
  // lf and font belong together; change them through setworkfont.
  LOGFONT lf;
  HFONT font;  // the dialog's sample, made from lf
  COLORREF back, text;
  std::string label;
};
LabelWork work;
HINSTANCE selfmod;
HMENU popup;

// The label's own controls, placed from x = 110 on, beside the common ones at the top left. Fixed
// and Moveable are auto radio buttons, so picking one clears the other.
const DLGITEMTEMPLATE kOwn[] = {
    {"STATIC", "Label", -1, 110, 8, 30, 8, WS_CHILD | WS_VISIBLE, 0},
    {"EDIT", "", LBLC_TEXT, 142, 6, 90, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"STATIC", "Style", -1, 110, 24, 30, 8, WS_CHILD | WS_VISIBLE, 0},
    {"COMBOBOX", "", LBLC_ALIGN, 142, 22, 60, 60, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {"BUTTON", "Background Color", LBLC_BACKCOLOR, 110, 40, 70, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"EDIT", "", LBLC_BACKSAMPLE, 184, 41, 48, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 0},
    {"BUTTON", "Text Color", LBLC_TEXTCOLOR, 110, 58, 70, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"EDIT", "", LBLC_TEXTSAMPLE, 184, 59, 48, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 0},
    {"BUTTON", "Font", LBLC_FONT, 110, 76, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"EDIT", "", LBLC_FONTSAMPLE, 154, 77, 78, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 0},
    {"BUTTON", "Fixed", LBLC_FIXED, 110, 94, 40, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "Moveable", LBLC_MOVEABLE, 154, 94, 50, 10, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
};

LabelRecord *rec(HWND h) { return (LabelRecord *)ItemRecord(h); }

// Makes the new sample font before deleting the old one, so a failed creation still leaves
// work.font usable. The old handle is gone afterwards: controls still drawing with it need a new
// WM_SETFONT.
void setworkfont(const LOGFONT &lf) {
  work.lf = lf;
  HFONT f = CreateFontIndirect(&lf);
  if (!f) return;
  if (work.font) DeleteObject(work.font);
  work.font = f;
}

// A malloc copy with its NUL ("Label" takes 6 bytes), to be released with free; null without
// memory.
char *dup(const std::string &s) {
  char *p = (char *)malloc(s.size() + 1);
  if (p) memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// The record's settings from the working values; the record gets a font of
// its own.
bool fromwork(LabelRecord *r) {
  // Both allocations come before the record is touched. On failure the record keeps its old
  // settings, which ItemProperties relies on when it gives up an edit.
  HFONT f = CreateFontIndirect(&work.lf);
  char *t = dup(work.label);
  if (!f || !t) {
    if (f) DeleteObject(f);
    free(t);
    return false;
  }
  // In a new zeroed record both are null, so there is nothing to release; in an edited one the
  // former font and text go here.
  if (r->font) DeleteObject(r->font);
  free(r->label);
  r->font = f;
  r->label = t;
  r->fixed = work.fixed;
  r->style = work.style;
  r->box = work.place.box;
  r->align = work.align;
  r->exstyle = work.exstyle;
  r->back = work.back;
  r->text = work.text;
  return true;
}

// Frees the record and what it owns, but not the window. A half-filled record is accepted, as
// ItemPaste hands one over when a font or text could not be made.
void release(LabelRecord *r) {
  if (r->font) DeleteObject(r->font);
  free(r->label);
  free(r);
}

// The class name must be the one ItemInit registers in its ItemLibrary.
HWND create(HWND panel, int x, int y, int cx, int cy, DWORD style, DWORD exstyle) {
  return ItemCreateWindow(selfmod, "LABEL", panel, x, y, cx, cy, style, exstyle);
}

// Builds a label from work. On failure it returns null and leaves neither window nor record
// behind; on success the caller still has to show the window.
HWND makeitem(HWND panel) {
  const ItemPlace &p = work.place;
  HWND h = create(panel, p.x, p.y, p.cx, p.cy, work.style, work.exstyle);
  if (!h) return nullptr;
  auto *r = (LabelRecord *)calloc(1, sizeof(LabelRecord));
  if (!r || !fromwork(r)) {
    // A failed fromwork has put no font or text into this zeroed record, so a plain free is
    // enough.
    free(r);
    DestroyWindow(h);
    return nullptr;
  }
  // Attached only when complete, so paint cannot meet a record without font or text.
  ItemAttach(r, panel, h);
  return h;
}

// BeginPaint and EndPaint run even without a record: they validate the window, and Windows would
// otherwise keep sending WM_PAINT.
void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (LabelRecord *r = rec(h)) {
    RECT c;
    GetClientRect(h, &c);
    HBRUSH bg = CreateSolidBrush(r->back);
    FillRect(dc, &c, bg);
    DeleteObject(bg);
    HGDIOBJ old = SelectObject(dc, r->font);
    SetBkColor(dc, r->back);
    SetTextColor(dc, r->text);
    int n = (int)strlen(r->label);
    SIZE sz{};
    GetTextExtentPoint32(dc, r->label, n, &sz);
    int x = 0, y = 0;
    // In a client area of 100 by 40, a text of 60 by 16 goes to x = 20, y = 12 when centred.
    // Alignment 2 gives x = 20, y = 0, and alignment 1 stays at 0, 0.
    if (r->align == 0) {
      x = (c.right - sz.cx) / 2;
      y = (c.bottom - sz.cy) / 2;
    } else if (r->align == 2) {
      x = (c.right - sz.cx) / 2;  // "Right" is centred at the top edge
    }
    // A text larger than the window gives a negative start: 120 wide in 100 yields -10. Raised to
    // 0, the text keeps its beginning visible and loses its end.
    TextOut(dc, std::max(x, 0), std::max(y, 0), r->label, n);
    // The record's font must leave the device context, since it may be deleted later and a
    // selected font must not be.
    SelectObject(dc, old);
  }
  EndPaint(h, &ps);
}

// Edits work for ItemAdd and ItemProperties. Colours and font enter work as soon as they are
// chosen, the other settings only on OK. The result is 1 for OK and 0 for Cancel.
INT_PTR CALLBACK LabelDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      ItemPropertiesInit(dlg, work.place);
      // 1022 characters and the NUL fit the 1024-byte buffer that OK reads into.
      SendDlgItemMessage(dlg, LBLC_TEXT, EM_LIMITTEXT, 1022, 0);
      SetDlgItemText(dlg, LBLC_TEXT, work.label.c_str());
      SendDlgItemMessage(dlg, LBLC_TEXT, WM_SETFONT, (WPARAM)work.font, 0);
      // The order of the names is the meaning of align: the list index is stored as it is, so
      // "Right" is 2.
      for (const char *s : {"Center", "Left", "Right"}) SendDlgItemMessage(dlg, LBLC_ALIGN, CB_ADDSTRING, 0, (LPARAM)s);
      SendDlgItemMessage(dlg, LBLC_ALIGN, CB_SETCURSEL, (WPARAM)work.align, 0);
      SetDlgItemText(dlg, LBLC_FONTSAMPLE, work.lf.lfFaceName);
      SendDlgItemMessage(dlg, LBLC_FONTSAMPLE, WM_SETFONT, (WPARAM)work.font, 0);
      CheckDlgButton(dlg, work.fixed ? LBLC_FIXED : LBLC_MOVEABLE, BST_CHECKED);
      return TRUE;
    // Read-only edits ask for their colours with WM_CTLCOLORSTATIC, so both messages are handled.
    // wp is the device context and lp the control; FALSE leaves the other controls their default
    // colours.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID((HWND)lp);
      if (id == LBLC_BACKSAMPLE) return (INT_PTR)ItemColorBrush((HDC)wp, work.back);
      if (id == LBLC_TEXTSAMPLE) return (INT_PTR)ItemColorBrush((HDC)wp, work.text);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case LBLC_BACKCOLOR:
        case LBLC_TEXTCOLOR: {
          bool back = LOWORD(wp) == LBLC_BACKCOLOR;
          if (ItemChooseColor(dlg, back ? &work.back : &work.text))
            InvalidateRect(GetDlgItem(dlg, back ? LBLC_BACKSAMPLE : LBLC_TEXTSAMPLE), nullptr, TRUE);
          return TRUE;
        }
        case LBLC_FONT: {
          // ChooseFont edits a copy, so cancelling it leaves work.lf unchanged.
          LOGFONT lf = work.lf;
          CHOOSEFONT cf{};
          cf.lStructSize = sizeof cf;
          cf.hwndOwner = dlg;
          cf.lpLogFont = &lf;
          cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
          if (ChooseFont(&cf)) {
            setworkfont(lf);
            SetDlgItemText(dlg, LBLC_FONTSAMPLE, work.lf.lfFaceName);
            // Both edits were using the sample font that setworkfont has just deleted, so both
            // must be given the new one.
            SendDlgItemMessage(dlg, LBLC_FONTSAMPLE, WM_SETFONT, (WPARAM)work.font, TRUE);
            SendDlgItemMessage(dlg, LBLC_TEXT, WM_SETFONT, (WPARAM)work.font, TRUE);
          }
          return TRUE;
        }
        case IDC_PROPOK: {
          char text[1024];
          GetDlgItemText(dlg, LBLC_TEXT, text, sizeof text);
          // A label needs a text; the dialog stays open without one.
          if (!text[0]) return TRUE;
          // Read into a copy: a rejected number leaves work.place as it was and the dialog open.
          ItemPlace place = work.place;
          if (!ItemPropertiesRead(dlg, place)) return TRUE;
          work.place = place;
          // The style is kept without WS_VISIBLE, so a window made from it stays hidden until
          // ShowWindow.
          work.style = ItemStyle(place.box, false);
          work.exstyle = ItemExStyle(place.box);
          int a = (int)SendDlgItemMessage(dlg, LBLC_ALIGN, CB_GETCURSEL, 0, 0);
          // Without a selection CB_GETCURSEL returns -1, which becomes 0, centred.
          work.align = a >= 0 && a < 3 ? a : 0;
          work.fixed = IsDlgButtonChecked(dlg, LBLC_FIXED) == BST_CHECKED;
          work.label = text;
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDC_PROPCANCEL:
        // IDCANCEL is what Esc sends.
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Declared ahead because LabelProc passes them on as the popup's actions, and outside the unnamed
// namespace so that they name the exported functions.
KIT_EXPORT void ItemDelete(HWND item);
KIT_EXPORT void ItemProperties(HWND item);

namespace {

LRESULT CALLBACK LabelProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // This message can arrive while the window is still being created, before ItemAttach, so the
  // record may be null; the default handling then applies.
  LabelRecord *r = msg == WM_GETMINMAXINFO ? rec(h) : nullptr;
  if (r && r->fixed) {
    // A fixed label keeps its size: its frame cannot resize it.
    RECT w;
    GetWindowRect(h, &w);
    POINT size{w.right - w.left, w.bottom - w.top};
    auto *mm = (MINMAXINFO *)lp;
    // With the smallest and largest size both set to the present one, dragging the frame has no
    // room: a label of 120 by 30 stays 120 by 30.
    mm->ptMinTrackSize = mm->ptMaxTrackSize = mm->ptMaxSize = size;
    mm->ptMaxPosition = POINT{w.left, w.top};
    return 0;
  }
  return ItemWindowMessage(h, msg, wp, lp, popup, ItemDelete, ItemProperties, paint);
}

}  // namespace

KIT_EXPORT const char *ItemName(void) { return "Label (Text)"; }
KIT_EXPORT const char *ItemHelp(void) { return "Label for PANELs\r\n"; }
KIT_EXPORT const char *ItemVersion(void) { return "V1.00a (01 DEC 2002)"; }

KIT_EXPORT int ItemInit(HINSTANCE tevmodule, HINSTANCE self) {
  selfmod = self;
  // work.font is null only until the defaults are in place, so a further call keeps the working
  // values last used.
  if (!work.font) {
    LOGBRUSH lb{};
    // The stock brushes are asked only for their colours. Light grey is also the window class's
    // background, so a new label blends with it.
    GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb);
    work.back = lb.lbColor;
    GetObject(GetStockObject(BLACK_BRUSH), sizeof lb, &lb);
    work.text = lb.lbColor;
    LOGFONT lf{};
    GetObject(GetStockObject(ANSI_FIXED_FONT), sizeof lf, &lf);
    setworkfont(lf);
    work.place = ItemPlace{0, 0, 30, 30, 2};
    // style and exstyle must belong to the box in work.place; ItemLoad falls back on all three.
    work.style = ItemStyle(2, false);
    work.exstyle = ItemExStyle(2);
    work.label = "Label";
  }
  // Tall enough that OK and Cancel lie below the Fixed and Moveable choices.
  static const ItemLibrary lib{"LABEL", LabelProc, "Label", kOwn, (int)(sizeof kOwn / sizeof *kOwn), 240, 128};
  if (!ItemRegisterLibrary(self, lib, &popup)) return 0;
  return BindTevFuncsShort(tevmodule) && BindTevDebugFuncs(tevmodule);
}

// 0 only for a record with fixed set; a window without a record counts as moveable.
KIT_EXPORT int ItemMoveable(HWND item) {
  LabelRecord *r = rec(item);
  return r && r->fixed ? 0 : 1;
}

// Place, alignment, pinning and text start afresh, while colours and font stay as last used. Any
// dialog result but 1, such as Cancel or a failed dialog, adds nothing.
KIT_EXPORT HWND ItemAdd(HWND panel) {
  work.place = ItemPlace{0, 0, 30, 30, 2};
  work.align = 0;
  work.fixed = 0;
  work.label = "Label";
  if (DialogBoxParam(selfmod, "PROPERTIES", panel, LabelDialog, 0) != 1) return nullptr;
  HWND h = makeitem(panel);
  if (!h) return nullptr;
  ShowWindow(h, SW_SHOW);
  return h;
}

// Loads the record into work, runs the dialog, and on OK gives the same record a new window.
// Window and settings must both succeed before the old window goes; until then the existing item
// stays intact.
KIT_EXPORT void ItemProperties(HWND item) {
  LabelRecord *r = rec(item);
  if (!r) return;
  work.place = ItemCurrentPlace(item, r->box);
  work.align = r->align;
  work.fixed = r->fixed;
  work.style = r->style;
  work.exstyle = r->exstyle;
  work.back = r->back;
  work.text = r->text;
  LOGFONT lf{};
  // Makes a separate font from the description: work and record each delete their own, so they
  // must not share a handle.
  if (GetObject(r->font, sizeof lf, &lf)) setworkfont(lf);
  work.label = r->label ? r->label : "Label";
  if (DialogBoxParam(selfmod, "PROPERTIES", item, LabelDialog, 0) != 1) return;
  const ItemPlace &p = work.place;
  HWND h = create(GetParent(item), p.x, p.y, p.cx, p.cy, work.style, work.exstyle);
  if (!h) return;
  if (!fromwork(r)) {
    // The new window has no record yet, so destroying it leaves the item's record alone.
    DestroyWindow(h);
    return;
  }
  // Only the window changes; the new one has the same parent, so r->panel still holds.
  r->item = h;
  ItemReplaceWindow(item, h);
  ShowWindow(h, SW_SHOW);
}

KIT_EXPORT void ItemDelete(HWND item) {
  if (LabelRecord *r = rec(item)) {
    release(r);
    // Cleared before DestroyWindow, because the messages sent during destruction would otherwise
    // find the freed record.
    SetWindowLongPtr(item, WW_ITEM_RECORD, 0);
  }
  DestroyWindow(item);
}

// The copy block carries the font as its description after the text: each
// label owns its font object, and the copied one may be gone by the paste.
KIT_EXPORT void *ItemCopy(HWND item) {
  LabelRecord *r = rec(item);
  if (!r) return nullptr;
  size_t n = strlen(r->label) + 1;
  // Head, text with NUL, then LOGFONT. For "Label" that is 28 + 6 + 60 = 94 bytes with the ANSI
  // LOGFONT. The caller receives the malloc block.
  auto *c = (LabelCopy *)malloc(sizeof(LabelCopy) + n + sizeof(LOGFONT));
  if (!c) return nullptr;
  LOGFONT lf{};
  GetObject(r->font, sizeof lf, &lf);
  RECT w = ItemScreenRect(item);
  *c = LabelCopy{(uint32_t)(w.right - w.left), (uint32_t)(w.bottom - w.top),
                 (uint32_t)GetWindowLongPtr(item, GWL_STYLE), (uint32_t)GetWindowLongPtr(item, GWL_EXSTYLE),
                 (uint32_t)sizeof lf, r->back, r->text};
  memcpy(c + 1, r->label, n);
  // The text's length decides where the LOGFONT starts, possibly at an unaligned address, so it is
  // copied bytewise here and in ItemPaste.
  memcpy((char *)(c + 1) + n, &lf, sizeof lf);
  return c;
}

// Rebuilds a label from ItemCopy's layout, at x, y in the panel. The block is only read. Pinning
// is not carried: calloc leaves fixed 0, so the pasted label is moveable.
KIT_EXPORT HWND ItemPaste(HWND panel, void *block, int x, int y) {
  const LabelCopy *c = (const LabelCopy *)block;
  const char *text = (const char *)(c + 1);
  LOGFONT lf;
  memcpy(&lf, text + strlen(text) + 1, sizeof lf);
  HWND h = create(panel, x, y, (int)c->width, (int)c->height, c->style, c->exstyle);
  if (!h) return nullptr;
  auto *r = (LabelRecord *)calloc(1, sizeof(LabelRecord));
  if (r) {
    r->font = CreateFontIndirect(&lf);
    r->label = dup(text);
  }
  if (!r || !r->font || !r->label) {
    if (r) release(r);
    DestroyWindow(h);
    return nullptr;
  }
  // Box style and alignment are not in the block: the ones last used here.
  r->style = c->style & ~WS_VISIBLE;
  r->exstyle = c->exstyle;
  r->box = work.place.box;
  r->align = work.align;
  r->back = c->back;
  r->text = c->text;
  ItemAttach(r, panel, h);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Reads into locals first and returns null when the block ends early, leaving work unchanged. A
// line that does not match its key keeps the value last held.
KIT_EXPORT HWND ItemLoad(HWND panel, const char *block) {
  ItemLines lines{block};
  long size[4] = {work.place.x, work.place.y, work.place.cx, work.place.cy};
  long fixed = work.fixed, style = (long)work.style, box = work.place.box, exstyle = (long)work.exstyle;
  long align = work.align, back = (long)work.back, text = (long)work.text;
  // Lines are taken by position, so this order must match what ItemSave writes.
  if (!ItemLineNumbers(lines, "SIZE=", size, 4) || !ItemLineNumbers(lines, "FIXED=", &fixed, 1) ||
      !ItemLineNumbers(lines, "STYLE=", &style, 1) || !ItemLineNumbers(lines, "BOXSTYLE=", &box, 1) ||
      !ItemLineNumbers(lines, "EXSTYLE=", &exstyle, 1) || !ItemLineNumbers(lines, "LSTYLE=", &align, 1) ||
      !ItemLineNumbers(lines, "BACKCOLOR=", &back, 1) || !ItemLineNumbers(lines, "TEXTCOLOR=", &text, 1))
    return nullptr;
  std::string fontline, labelline, value;
  if (!ItemNextLine(lines, fontline) || !ItemNextLine(lines, labelline)) return nullptr;
  LOGFONT lf = work.lf;
  // A font line that cannot be read leaves the last font in use.
  if (FontLineRead(fontline, lf)) setworkfont(lf);
  if (ItemKeyValue(labelline, "LABEL=", value)) work.label = value.substr(0, 1023);
  // The file holds screen coordinates, while a place is in the panel's client coordinates.
  POINT at = ItemToClient(panel, POINT{(LONG)size[0], (LONG)size[1]});
  work.place = ItemPlace{(int)at.x, (int)at.y, (int)size[2], (int)size[3], (int)box};
  work.fixed = fixed != 0;
  work.style = (DWORD)style;
  work.exstyle = (DWORD)exstyle;
  work.align = align >= 0 && align <= 2 ? (int)align : 0;
  work.back = (COLORREF)back;
  work.text = (COLORREF)text;
  HWND h = makeitem(panel);
  if (!h) return nullptr;
  ShowWindow(h, SW_SHOW);
  return h;
}

// Appends the item's block; ItemSaveBegin has already written the SIZE line. Numbers go out as
// "0x" hexadecimal, which ItemLoad's number reading accepts: a pinned label gives "FIXED=0x1".
KIT_EXPORT void ItemSave(const char *path, HWND item) {
  LabelRecord *r = rec(item);
  FILE *f = r ? ItemSaveBegin(path, item) : nullptr;
  if (!f) return;
  fprintf(f, "FIXED=0x%x\nSTYLE=0x%x\nBOXSTYLE=0x%x\nEXSTYLE=0x%x\nLSTYLE=0x%x\nBACKCOLOR=0x%x\nTEXTCOLOR=0x%x\n",
          (unsigned)r->fixed, (unsigned)r->style, (unsigned)r->box, (unsigned)r->exstyle, (unsigned)r->align,
          (unsigned)r->back, (unsigned)r->text);
  // The font line has to stand between TEXTCOLOR and LABEL, where ItemLoad takes it.
  FontLineWrite(f, r->font);
  fprintf(f, "LABEL=%s\n", r->label);
  fclose(f);
}
