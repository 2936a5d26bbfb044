// The variable tree items shared by the locals and globals windows and the
// variables browsers (see varitems.h).
#include "views/varitems.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "command/expr.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/util.h"
#include "model/valfmt.h"
#include "views/popups.h"
#include "views/viewwin.h"
#include "views/viewsvc.h"

// Fills, redraws and edits tree views whose variable items carry a VarItem in lParam: a record, a
// target address, a storage class and the value last read. Labels are assembled in the pane's one
// text buffer, so each must be cleared, built and handed to the tree before the next begins. The
// children of records and arrays are made on expansion and dropped on collapse, and their data is
// freed when the tree reports the deletion. Popup commands work on one selection shared by all
// panes, which is matched against the tree again before use.
struct VarElement {
  // rec.name and rec.deriv point into the two members below, so an element must not be copied, nor
  // its name or deriv changed, once makeelement has set them.
  VarRecord rec;
  std::string name;
  std::vector<DerivWord> deriv;
  // The format comes from strdup, hence free and not delete.
  ~VarElement() { free(rec.format); }
};

// A record's display format: a heap copy that the record owns (the model
// frees its records' formats; an element's goes with the element).
void SetVariableFormat(VarRecord *rec, const char *format) {
  if (rec->format == format) return;
  // Copied before the old text is freed, so a format that points into the old text can still be
  // read. A null format clears the field, and the value then shows in its type's default format.
  char *copy = format ? strdup(format) : nullptr;
  free(rec->format);
  rec->format = copy;
}

namespace {

// Null until RegisterVariableTreeClass has run; VariableTreeProc passes everything else on to it.
WNDPROC treeproc;            // the platform tree view's own procedure
POINT clickpoint;            // screen point of the last right click in a tree
// The popup selection: one for all panes, checked against the tree and the
// item's data before a command uses it.
struct PopupSelection {
  HWND tree;
  HTREEITEM item;
  // Compared by address with the item's current lParam. It is reset when that item is deleted,
  // because a later VarItem could be allocated at the same address.
  VarItem *data;
} popupsel;

enum { T_FLOAT = 40, T_DOUBLE = 41, T_LDOUBLE = 42, T_STRUCT = 72, T_UNION = 73 };

// Compares the whole type word, so an array of structures or a pointer to one does not count.
bool plainrecord(uint32_t type) { return type == T_STRUCT || type == T_UNION; }
bool isarray(uint32_t type) { return dt_step(type, 0) == DT_DERIV_ARRAY; }
bool ispointer(uint32_t type) { return dt_step(type, 0) == DT_DERIV_PTR; }
bool isfloattype(uint32_t type) { return type == T_FLOAT || type == T_DOUBLE || type == T_LDOUBLE; }
// The type with its top derivation level removed.
uint32_t lesstype(uint32_t type) { return (type & 0xFF) | (type & 0xFFFFFF00) << 2; }

// The conversion letter of a format's first field (the formatter's rule),
// or 0.
char convletter(const char *f) {
  const char *p = f ? strchr(f, '%') : nullptr;
  if (!p) return 0;
  p++;
  // A sign takes the character after it along; the test of p[1] keeps the skip inside the string.
  if ((*p == '-' || *p == '+') && p[1]) p += 2;
  while ((*p >= '0' && *p <= '9') || *p == 'n' || *p == 'N' || *p == '.') p++;
  // The test for zero comes first because strchr also finds the terminator. A letter of this set
  // is a prefix or stands alone: "0x%hl" gives 'l' from the letter after it, while "0b%z" ends
  // after the 'z' and counts as 'l'.
  if (*p && strchr("houza", *p)) {
    char m = *p++;
    if (!*p || !strchr("licspbfdx", *p)) return m == 'a' ? 'c' : 'l';
  }
  return *p;
}

void tostring(void *user, const char *bytes, int count) { ((std::string *)user)->append(bytes, (size_t)count); }

// Formats into the item text through the debugger's formatter, whole.
void appendfmt(VarPaneState *s, const char *format, ...) {
  // After a failed allocation the text no longer changes, so the message appears once and not for
  // each further piece.
  if (s->oom) return;
  va_list ap;
  va_start(ap, format);
  try {
    vformat(tostring, &s->text, format, ap);
  } catch (const std::bad_alloc &) {
    s->oom = 1;
    puterr("Out of memory for Window Display", nullptr);
  }
  va_end(ap);
}

// An integer or a double through a format, whichever its conversion takes.
void appendnumber(VarPaneState *s, const char *format, int32_t i, double d, bool isdouble) {
  // The argument goes through a variable argument list, so its C type must match what the
  // conversion takes. Here 'd' takes a double, as 'f' does. A value of 3.7 through "%l" is passed
  // as the integer 3.
  char c = convletter(format);
  if (c == 'f' || c == 'd')
    appendfmt(s, format, isdouble ? d : (double)i);
  else if (c == 'p' || c == 'b')
    AppendPaneText(s, "(no format)", nullptr);
  else
    appendfmt(s, format, isdouble ? (int32_t)d : i);
}

// Takes ownership of the text, which must come from malloc; null adds nothing.
void appendheap(VarPaneState *s, char *text) {
  if (text) AppendPaneText(s, text, nullptr);
  free(text);
}

// The location text of an item: its register or its address.
const char *locationtext(const VarItem *it) {
  const VarRecord *r = it->rec;
  if (isregclass(it->cls)) {
    // value2 names a second register only while the item still has its record's class;
    // LocateVariable may have given the item another one, and then 0 is passed.
    int reg2 = r->cls == DT_SC_REGARG && it->cls == DT_SC_REGARG ? (int)r->value2 : 0;
    return regvarname((int)it->addr, reg2, (int)(r->type & 0xFF), it->cls == DT_SC_REGARG ? it->cls : DT_SC_REGISTER);
  }
  // Bits 8 to 10 of the first derivation word hold the bit number: 0x0300 gives bit 3.
  if (r->type == DT_TC_BOOL) return hexbitstr(it->addr, r->deriv ? (int)(r->deriv[0] >> 8 & 7) : 0);
  return hexstr(it->addr);
}

void appendlocation(VarPaneState *s, const VarItem *it) {
  // An enum member has a value but no place in the target, so blanks stand in for the location.
  if (it->rec->cls == DT_SC_ENUMMEMBER) {
    AppendPaneText(s, "              ", nullptr);
    return;
  }
  AppendPaneText(s, "     at ", locationtext(it), " ", nullptr);
}

bool showsvalue(const VarRecord *r) {
  if (plainrecord(r->type)) return false;
  if (!isarray(r->type)) return true;
  // Only the record's own format is asked, not the type's default: a character array shows its
  // elements as children until a string format is set on it.
  return IsCharArrayType(r->type) && hasfmtp(r->format);
}

TVITEM getitem(HWND tree, HTREEITEM item, UINT mask) {
  TVITEM it{};
  it.mask = mask | TVIF_HANDLE;
  it.hItem = item;
  it.stateMask = TVIS_EXPANDED;
  // A failed query leaves a null lParam, which callers treat like an item without data.
  if (!SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&it)) it.lParam = 0;
  return it;
}

HTREEITEM child(HWND tree, HTREEITEM item) {
  return (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item);
}
HTREEITEM next(HWND tree, HTREEITEM item) {
  return (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item);
}
bool expanded(HWND tree, HTREEITEM item) { return getitem(tree, item, TVIF_STATE).state & TVIS_EXPANDED; }

// The tree copies the text, so the pane's buffer can be reused at once. The data pointer becomes
// the item's lParam; headers and placeholders pass null.
HTREEITEM insertitem(HWND tree, HTREEITEM parent, HTREEITEM after, const char *text, VarItem *data) {
  TVINSERTSTRUCT is{};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = (LPSTR)text;
  is.item.lParam = (LPARAM)data;
  return (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
}

// The element record of an array's element i at an address: the array's
// record with one derivation level less.
VarElement *makeelement(const VarRecord *array, int i, uint32_t addr) {
  VarElement *e = new VarElement;
  e->rec = *array;
  e->rec.type = lesstype(array->type);
  e->rec.value = (int32_t)addr;
  // The record copy above still holds the array's format pointer. The element needs its own text,
  // or its destructor would free the array's.
  e->rec.format = array->format ? strdup(array->format) : nullptr;
  int base = derivbase(array), levels = typelevels(array);
  int words = base + levels + (dt_hasdesc(array->type & 0xFF) ? 1 : 0);
  // The word at base is the dimension of the level just removed, so it is left out; inner
  // dimensions and a descriptor word stay. Example: with base 0, two levels and no descriptor, {3,
  // 4} becomes {4}.
  if (array->deriv)
    for (int w = 0; w < words; w++)
      if (w != base) e->deriv.push_back(array->deriv[w]);
  // Taken after the last push_back, since growing the vector moves its storage.
  e->rec.deriv = e->deriv.empty() ? nullptr : e->deriv.data();
  e->name = std::string(array->name ? array->name : "") + "[" + std::to_string(i) + "]";
  // Nested arrays extend the name level by level: "tab" gives "tab[2]", and its own elements start
  // at "tab[2][0]".
  e->rec.name = &e->name[0];
  return e;
}

void freeitem(VarItem *it) {
  if (!it) return;
  // For an element, rec points into elem, so the two end together. For other items elem is null
  // and the record stays with the model.
  delete it->elem;
  delete it;
}

// The null text empties the buffer first, as BuildVariableLabel only appends. Building the label
// also reads the value again if the pane shows values.
void rebuild(VarPaneState *s, HTREEITEM item, VarItem *it) {
  AppendPaneText(s, nullptr);
  BuildVariableLabel(s, it);
  SetVariableItemText(s, item);
}

// A pane's selection of the popup, when it is still that item of its tree.
VarItem *selection(VarPaneState *s) {
  if (!s || popupsel.tree != s->tree || !popupsel.item) return nullptr;
  // A handle alone is not enough: the tree may have given it to a new item, whose data then
  // differs.
  VarItem *d = VariableItemData(s->tree, popupsel.item);
  return d && d == popupsel.data ? d : nullptr;
}

// --------------------------------------------------------------- Update
struct UpdateRequest {
  VarPaneState *state;
  VarItem *item;
  // Returned by EnterDialogHelp and handed back to LeaveDialogHelp on both ways out of the dialog.
  WORD help;
};

std::string fieldtext(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = h ? GetWindowTextLength(h) : 0;
  // One character more than the text, for the terminator GetWindowText writes; the resize below
  // cuts it off again.
  std::string s((size_t)(n > 0 ? n : 0) + 1, '\0');
  if (h) GetWindowText(h, &s[0], n + 1);
  s.resize((size_t)(n > 0 ? n : 0));
  return s;
}

// The text the field starts with: the value last formatted.
std::string startvalue(const VarPaneState *s, const VarItem *it) {
  char b[64];
  uint32_t t = it->rec->type;
  bool floating = s->style == VT_LOCATIONFIRST ? isfloattype(t & 0xFF) : isfloattype(t);
  // The outermost level sits in the top two bits, so 0x40000000 and above means that the type has
  // one. The other style uses hexadecimal for pointers only.
  bool hex = s->style == VT_LOCATIONFIRST ? t >= 0x40000000 : ispointer(t);
  if (floating)
    snprintf(b, sizeof b, "%f", it->value.d);
  else if (hex)
    snprintf(b, sizeof b, "0x%x", it->value.u);
  else
    snprintf(b, sizeof b, "%i", it->value.l);
  return b;
}

INT_PTR CALLBACK VarTreeUpdateDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null for messages that arrive before WM_INITDIALOG has stored the request.
  UpdateRequest *u = (UpdateRequest *)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
  case WM_INITDIALOG:
    // The request lives on the stack of updateitem, which stays valid because DialogBoxParam
    // returns only after the dialog has ended.
    u = (UpdateRequest *)lp;
    SetWindowLongPtr(dlg, DWLP_USER, (LONG_PTR)u);
    u->help = EnterDialogHelp(3);
    PlaceDialogBelow(dlg, clickpoint);
    SetWindowText(dlg, u->item->rec->name ? u->item->rec->name : "");
    SetDlgItemText(dlg, 704, startvalue(u->state, u->item).c_str());
    return TRUE;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dlg, &ps);
    RECT c;
    GetClientRect(dlg, &c);
    RECT outer{c.left + 3, c.top + 3, c.right - 4, c.bottom - 4};
    RECT inner{outer.left + 4, outer.top + 4, outer.right - 5, outer.bottom - 5};
    DrawFrame3D(dc, &outer, 1);
    DrawFrame3D(dc, &inner, 0);
    EndPaint(dlg, &ps);
    return TRUE;
  }
  case WM_COMMAND: {
    int id = LOWORD(wp);
    if (id == 701) {
      std::string text = fieldtext(dlg, 704);
      // With an empty field the button does nothing and the dialog stays open.
      if (text.empty()) return TRUE;
      int isdouble = 0;
      int32_t v32 = 0;
      double v64 = 0;
      int error = Expression(1, text.c_str(), &isdouble, &v32, &v64);
      // A text that does not evaluate is reported and nothing is stored.
      if (error) {
        puterr(GetErrorText(error), ": ", text.c_str(), "\n", nullptr);
        return TRUE;
      }
      // Only an underived float type takes the double; a pointer to float is stored as an integer.
      // The result is converted to the target's kind: 2 typed for a float is stored as 2.0, and
      // 3.7 typed for an int as 3.
      bool floating = isfloattype(u->item->rec->type & 0xFF) && !(u->item->rec->type & 0xFFFFFF00);
      if (floating)
        u->item->value.d = isdouble ? v64 : (double)v32;
      else
        u->item->value.l = isdouble ? (int32_t)v64 : v32;
      LeaveDialogHelp(u->help);
      // The result 1 tells updateitem to write the stored value to the target; up to here only the
      // item has changed.
      EndDialog(dlg, 1);
      return TRUE;
    }
    if (id == 702 || id == IDCANCEL) {
      LeaveDialogHelp(u->help);
      EndDialog(dlg, 0);
    }
    return TRUE;
  }
  }
  return FALSE;
}

void updateitem(HWND pane, VarPaneState *s, VarItem *it) {
  UpdateRequest u{s, it, 0};
  // Cancelling and a dialog that could not be created both give something other than 1, and the
  // target stays untouched.
  if (DialogBoxParam(FrameInstance(), "WINVARUPDATE", pane, VarTreeUpdateDlgProc, (LPARAM)&u) != 1) return;
  const VarRecord *r = it->rec;
  // Written before the rebuild, which reads the target again when values are shown, so the label
  // gives what the target now holds.
  putvalue(&it->value, it->addr, r->type, it->cls, r->deriv);
  rebuild(s, popupsel.item, it);
  RefreshAfterTargetEdit(nullptr);
}

void setformat(VarPaneState *s, int id) {
  static const struct {
    int id;
    const char *format;
  } formats[] = {{344, "%ac"}, {352, "0b%z"}, {345, "0%ol"}, {346, "%l"}, {347, "%ul"}, {348, "0x%hl"}, {349, "%p"}};
  VarItem *it = selection(s);
  if (!it) return;
  // Stays null for an id that is not in the table, which would bring back the type's default
  // format.
  const char *format = nullptr;
  for (const auto &f : formats)
    if (f.id == id) format = f.format;
  HTREEITEM item = popupsel.item;
  // Apart from array elements, the record belongs to the model, so other items on the same record
  // take this format at their next rebuild.
  SetVariableFormat(it->rec, format);
  // The location-first style passes the format down the whole subtree, the other style only to the
  // direct children.
  int deep = s->style == VT_LOCATIONFIRST;
  SetVariableChildFormats(s, format, item, deep);
  bool chararray = IsCharArrayType(it->rec->type);
  if (id == 349 && chararray) {
    // Shown as one string: no elements and no expand button.
    SendMessage(s->tree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)item);
    // Without a child the tree draws no button. ReformatArrayChildren puts the placeholder back
    // once another format is chosen.
    DeleteVariableChildren(s->tree, item);
    rebuild(s, item, it);
    return;
  }
  rebuild(s, item, it);
  // The loop over the children above only set their formats; their labels are rebuilt here.
  if (isarray(it->rec->type)) ReformatArrayChildren(s, item);
}

LRESULT CALLBACK VariableTreeProc(HWND tree, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_RBUTTONDOWN) {
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ShowVariablePopup(VariablePaneOf(GetParent(tree)), p);
    // The click ends here and is not passed to the tree's own procedure.
    return 0;
  }
  return treeproc ? CallWindowProc(treeproc, tree, msg, wp, lp) : DefWindowProc(tree, msg, wp, lp);
}

// An item's text, whatever its length.
std::string itemtext(HWND tree, HTREEITEM item) {
  std::vector<char> buf(512);
  for (;;) {
    TVITEM it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = buf.data();
    it.cchTextMax = (int)buf.size();
    buf[0] = 0;
    if (!SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&it)) return "";
    size_t n = strnlen(buf.data(), buf.size());
    // A text that fills the buffer may have been cut, so it is read again into twice the room: 510
    // characters fit in 512, while 511 lead to a second try with 1024.
    if (n + 1 < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

void writelines(HWND tree, HTREEITEM parent, int depth, std::string *out) {
  for (HTREEITEM c = child(tree, parent); c; c = next(tree, c)) {
    std::string text = itemtext(tree, c);
    // The placeholder of an unexpanded item is not data; the item writes just its own line.
    if (text == "Dummy") continue;
    out->append((size_t)depth, '\t');
    out->append(text);
    out->push_back('\n');
    writelines(tree, c, depth + 1, out);
  }
}

}  // namespace

// ------------------------------------------------------------- the record
VarPaneState *NewVariablePane(int core, HWND tree, int style, HMENU popup) {
  VarPaneState *s = new (std::nothrow) VarPaneState();
  if (!s) return nullptr;
  s->autorefresh = 1;
  s->core = (uint8_t)(core ? 1 : 0);
  s->tree = tree;
  s->parent = TVI_ROOT;
  s->style = style;
  s->popup = popup;
  return s;
}

void FreeVariablePane(VarPaneState *state) {
  if (!state) return;
  // Deleting the items through the tree frees their data by notification, so this must come while
  // the window still exists.
  if (state->tree && IsWindow(state->tree)) ClearVariablePane(state);
  if (popupsel.tree == state->tree) popupsel = PopupSelection{};
  delete state;
}

VarPaneState *VariablePaneOf(HWND pane) { return pane ? (VarPaneState *)GetWindowLongPtr(pane, WW_PANE_STATE) : nullptr; }

int RegisterVariableTreeClass(const char *name) {
  WNDCLASS wc{};
  // The result is -1 if the platform's tree class is not registered, 0 if the new class is refused
  // and 1 on success.
  if (!GetClassInfo(nullptr, WC_TREEVIEW, &wc)) return -1;
  // The rest of the class is carried over, including its extra window bytes, which the platform's
  // procedure relies on.
  treeproc = wc.lpfnWndProc;
  wc.hInstance = FrameInstance();
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = nullptr;
  wc.lpfnWndProc = VariableTreeProc;
  wc.lpszClassName = name;
  return RegisterClass(&wc) ? 1 : 0;
}

// Covers the pane's client area at creation; later sizes come from WM_SIZE in VariablePaneMessage.
// Returns null after the message if there is no window.
HWND CreateVariableTree(HWND pane, const char *treeclass, int scrollbars) {
  RECT r;
  GetClientRect(pane, &r);
  DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
  if (scrollbars) style |= WS_HSCROLL | WS_VSCROLL;
  HWND tree = CreateWindowEx(0, treeclass, "Tree View", style, 0, 0, r.right, r.bottom, pane, (HMENU)1, FrameInstance(),
                             nullptr);
  if (!tree) puterr("CAN'T CREATE VARIABLE TREE WINDOW ", nullptr);
  return tree;
}

// ------------------------------------------------------------ item texts
void AppendPaneText(VarPaneState *state, const char *text, ...) {
  if (state->oom) return;
  // A null first text is the request to empty the buffer. Otherwise the arguments are appended up
  // to a null pointer, which every call must put last.
  if (!text) {
    state->text.clear();
    return;
  }
  try {
    state->text.append(text);
    va_list ap;
    va_start(ap, text);
    while (const char *t = va_arg(ap, const char *)) state->text.append(t);
    va_end(ap);
  } catch (const std::bad_alloc &) {
    state->oom = 1;
    puterr("Out of memory for Window Display", nullptr);
  }
}

// Only appends, so callers empty the buffer first. With everything switched on, one style gives
// location, declaration and value, the other name, value and location.
void BuildVariableLabel(VarPaneState *state, VarItem *item) {
  const VarRecord *r = item->rec;
  if (state->style == VT_LOCATIONFIRST && state->showloc) appendlocation(state, item);
  // A record without a name is labelled with its value in hexadecimal.
  if (r->name && *r->name)
    AppendPaneText(state, state->style == VT_LOCATIONFIRST ? vardeclwin(r) : r->name, nullptr);
  else
    AppendPaneText(state, hexstr((uint32_t)r->value), " ", nullptr);
  if (state->showvalue && showsvalue(r)) {
    AppendPaneText(state, " = ", nullptr);
    AppendVariableValue(state, item);
  }
  if (state->style == VT_NAMEFIRST && state->showloc) appendlocation(state, item);
}

void AppendVariableValue(VarPaneState *state, VarItem *item) {
  const VarRecord *r = item->rec;
  unsigned code = r->type & 0xFF;
  int index = typeindex(code);
  // Tested before the general case, since a character array is a derived type too and would
  // otherwise be formatted as a pointer.
  if (IsCharArrayType(r->type))
    index = typeindex(DT_TC_ARRAY);
  else if (r->type & 0xFFFFFF00)
    index = typeindex(DT_TC_POINTER);
  if (code >= DT_TC_ENUM && code <= DT_TC_LONGENUM && !(r->type & 0xFFFFFF00)) {
    getvalue(&item->value, item->addr, r->deriv, item->cls, r->type, 0);
    // The member list ends at a null name, and the first member with the value wins. A value that
    // matches none falls through and is shown as a number.
    if (TypeDesc *d = typedescof(r))
      for (VarRecord *m = d->members; m->name; m++)
        if (m->value == item->value.l) {
          AppendPaneText(state, m->name, nullptr);
          return;
        }
  }
  FormatVariableValue(state, item, r->format ? r->format : typefmt(index, r), index);
}

void FormatVariableValue(VarPaneState *state, VarItem *item, const char *format, int index) {
  const VarRecord *r = item->rec;
  // With no type code to go by, the format itself is shown as text.
  if (index < 0 || index >= NTYPECODES) {
    AppendPaneText(state, format && *format ? format : "(no format)", nullptr);
    return;
  }
  // From here on the format can be read without a null test, and an empty one means that there is
  // none.
  if (!format || !*format) format = "";
  unsigned code = typecodes[index];
  TgtValue &v = item->value;
  switch (code) {
  case DT_TC_STRUCT: case DT_TC_UNION:
    AppendPaneText(state, "(no format)", nullptr);
    return;
  case DT_TC_ARRAY:
    // A character array: its text, at most its dimension in characters.
    if (!hasfmtp(format) && *format) {
      AppendPaneText(state, "(no format)", nullptr);
      return;
    }
    appendheap(state, tgtstrn(item->addr, (int)derivword(r, derivbase(r))));
    return;
  case DT_TC_POINTER:
    getvalue(&v, item->addr, r->deriv, item->cls, DT_TC_POINTER, 0);
    // Tested before the format, so a null pointer is never followed to a string.
    if (v.u == 0) {
      AppendPaneText(state, " NULL", nullptr);
      return;
    }
    if (hasfmtp(format)) {
      appendheap(state, tgtstr(v.u));
      return;
    }
    // A break leads to the "(no format)" after the switch, while a return means that the text is
    // complete.
    if (!*format) break;
    appendnumber(state, format, v.l, 0, false);
    return;
  case DT_TC_FLOAT: case DT_TC_DOUBLE: case DT_TC_LDOUBLE: {
    getvalue(&v, item->addr, r->deriv, item->cls, code, 0);
    char c = convletter(format);
    // Floating formats and a record without its own format share one text. Other conversions take
    // the whole part: 2.75 through "%l" is passed as 2.
    if (!r->format || c == 'f' || c == 'd') {
      if (state->oom) return;
      VarFloatText(&state->text, v.d);
      return;
    }
    appendnumber(state, format, 0, v.d, true);
    return;
  }
  case DT_TC_SFRACT: case DT_TC_LFRACT: {
    getvalue(&v, item->addr, r->deriv, item->cls, code, 0);
    // A fraction is a signed integer scaled by its width: 0x4000 is 16384 / 32768 = 0.5, and
    // 0xC000 is -0.5 after the cast to 16 bits. The long form divides by two to the 31st.
    double d = code == DT_TC_SFRACT ? (int16_t)v.l / 32768.0 : v.l / 2147483648.0;
    v.d = d;
    if (*format) appendnumber(state, format, 0, d, true);
    break;
  }
  default:
    // getvalue sign-extends a plain char: it reads as a signed byte.
    getvalue(&v, item->addr, r->deriv, item->cls, r->type & 0xFF, 0);
    if (!*format) break;
    // A string format needs an address to follow, which a plain value is not.
    if (hasfmtp(format)) {
      AppendPaneText(state, "(no format)", nullptr);
      return;
    }
    appendnumber(state, format, v.l, 0, false);
    return;
  }
  // A fraction that was already formatted also arrives here; its format is not empty, so nothing
  // is added.
  if (!*format) AppendPaneText(state, "(no format)", nullptr);
}

// As `x` prints it: the windows and the batch mode show one text.
void VarFloatText(std::string *out, double value) { out->append(doubletext(value)); }

void LocateVariable(const VarRecord *rec, uint32_t *addr, int32_t *cls) {
  // In and out: varwhere starts from the record's class and may replace it with where the variable
  // is in the current frame of its core.
  int where = rec->cls;
  *addr = varwhere(rec, dbgmodel.curframe[rec->core ? 1 : 0], &where);
  // The parameters held in a register the whole time name it in their value.
  if (where == rec->cls && (rec->cls == DT_SC_REGISTER || rec->cls == DT_SC_ARGREG20 || rec->cls == DT_SC_ARGREG23 ||
                            rec->cls == DT_SC_ARGREG24))
    *addr = (uint32_t)rec->value;
  *cls = where;
}

// ------------------------------------------------------------------ items
HTREEITEM InsertVariableRecord(VarPaneState *state, HTREEITEM parent, VarRecord *rec, uint32_t addr, int32_t cls,
                               HTREEITEM after) {
  VarItem *it = new VarItem{rec, addr, cls, {}, nullptr, 0};
  AppendPaneText(state, nullptr);
  BuildVariableLabel(state, it);
  HTREEITEM item = insertitem(state->tree, parent, after, state->text.c_str(), it);
  // elem is still null, so only the item is freed here and the caller keeps its record;
  // ExpandVariableItem then deletes the element itself.
  if (!item) {
    freeitem(it);
    return nullptr;
  }
  // The single child gives the item its expand button; the real children are made only when it is
  // opened.
  if (plainrecord(rec->type) || isarray(rec->type)) InsertVariablePlaceholder(state->tree, item);
  return item;
}

HTREEITEM InsertHeaderItem(VarPaneState *state, HTREEITEM parent, const char *text) {
  // Sorted among its siblings by text; the null data marks it as an item without a variable.
  return insertitem(state->tree, parent, TVI_SORT, text, nullptr);
}

// writelines recognises the placeholder by this exact text, so the two must stay the same.
void InsertVariablePlaceholder(HWND tree, HTREEITEM item) { insertitem(tree, item, TVI_SORT, "Dummy", nullptr); }

void SetVariableItemText(VarPaneState *state, HTREEITEM item) {
  TVITEM it{};
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = item;
  it.pszText = (LPSTR)state->text.c_str();
  SendMessage(state->tree, TVM_SETITEM, 0, (LPARAM)&it);
}

// Null for a null handle, for headers and placeholders, and when the tree does not answer.
VarItem *VariableItemData(HWND tree, HTREEITEM item) {
  if (!item) return nullptr;
  return (VarItem *)getitem(tree, item, TVIF_PARAM).lParam;
}

int ExpandVariableItem(VarPaneState *state, NMTREEVIEW *nm) {
  HTREEITEM item = nm->itemNew.hItem;
  VarItem *it = (VarItem *)nm->itemNew.lParam;
  // A header has no data, and its children are already in the tree. Returning 0 lets the tree go
  // ahead, here and below.
  if (!it) return 0;
  HWND tree = state->tree;
  // The children are dropped so that the next opening makes them from the current address; the
  // placeholder keeps the button.
  if (nm->action == TVE_COLLAPSE) {
    DeleteVariableChildren(tree, item);
    InsertVariablePlaceholder(tree, item);
    return 0;
  }
  if (nm->action != TVE_EXPAND) return 0;
  // Whatever is there goes (the placeholder): the children are made anew.
  DeleteVariableChildren(tree, item);
  const VarRecord *r = it->rec;
  if (plainrecord(r->type)) {
    // A member's value is its offset: a record at 0x1000 puts a member with value 4 at 0x1004.
    // Without a descriptor there are no children.
    if (TypeDesc *d = typedescof(r))
      for (VarRecord *m = d->members; m->name; m++)
        InsertVariableRecord(state, item, m, it->addr + (uint32_t)m->value, DT_SC_MEMBER, TVI_LAST);
  } else if (isarray(r->type)) {
    uint32_t n = derivword(r, derivbase(r));
    uint32_t addr = it->addr, size = 0;
    for (uint32_t i = 0; i < n; i++) {
      VarElement *e = makeelement(r, (int)i, addr);
      // All elements have the same size, so the first is measured and the address then moves on by
      // it. Example: size 2 from 0x100 gives 0x100, 0x102 and 0x104.
      if (i == 0) size = typesize(&e->rec);
      HTREEITEM c = InsertVariableRecord(state, item, &e->rec, addr, isregclass(it->cls) ? DT_SC_STATIC : it->cls,
                                         TVI_LAST);
      // Once inserted, the item owns the element and frees it on deletion; if the insertion
      // failed, it has to be deleted here.
      if (VarItem *ci = c ? VariableItemData(tree, c) : nullptr)
        ci->elem = e;
      else
        delete e;
      addr += size;
    }
  }
  return 0;
}

// The children's data (element records included) is freed as the tree
// tells the pane of each deleted item.
void DeleteVariableChildren(HWND tree, HTREEITEM item) {
  while (HTREEITEM c = child(tree, item)) SendMessage(tree, TVM_DELETEITEM, 0, (LPARAM)c);
}

// Works on the items already there and neither adds nor deletes any, so open branches stay open.
// base is the address of the item whose children are visited.
void RefreshVariableItems(VarPaneState *state, uint32_t base, HTREEITEM item) {
  HWND tree = state->tree;
  VarItem *parent = item == TVI_ROOT ? nullptr : VariableItemData(tree, item);
  bool inarray = parent && isarray(parent->rec->type);
  uint32_t elemsize = 0, offset = 0;
  if (inarray) {
    // A temporary element made only to learn the element size, so its address does not matter.
    VarElement *first = makeelement(parent->rec, 0, 0);
    elemsize = typesize(&first->rec);
    delete first;
  }
  for (HTREEITEM c = child(tree, item); c; c = next(tree, c)) {
    VarItem *it = VariableItemData(tree, c);
    // Headers have no address of their own and pass base on to their children.
    if (!it) {
      RefreshVariableItems(state, base, c);
      continue;
    }
    if (inarray) {
      // The element's number is taken from its place among the children, which therefore must stay
      // in insertion order.
      it->addr = base + offset;
      offset += elemsize;
    } else if (it->rec->cls == DT_SC_MEMBER && parent) {
      it->addr = base + (uint32_t)it->rec->value;
    } else if (!it->fixed) {
      // Neither element nor member: it is located again for the current frame, unless its address
      // is fixed.
      LocateVariable(it->rec, &it->addr, &it->cls);
    }
    rebuild(state, c, it);
    RefreshVariableItems(state, it->addr, c);
  }
}

void ClearVariablePane(VarPaneState *state) {
  if (state->tree)
    while (HTREEITEM r = child(state->tree, TVI_ROOT)) SendMessage(state->tree, TVM_DELETEITEM, 0, (LPARAM)r);
  // An item held as parent has just been deleted, so the root takes its place.
  state->parent = TVI_ROOT;
  state->frame = nullptr;
  state->func = nullptr;
  state->file = nullptr;
  state->validflag = 0;
  AppendPaneText(state, nullptr);
}

// Orders by the records' addresses, which for variables of one table is their order in it; items
// without data come first.
int CALLBACK CompareVariableItems(LPARAM first, LPARAM second, LPARAM) {
  const VarItem *a = (const VarItem *)first, *b = (const VarItem *)second;
  const VarRecord *ra = a ? a->rec : nullptr, *rb = b ? b->rec : nullptr;
  if (ra == rb) return 0;
  if (!ra) return -1;
  if (!rb) return 1;
  return ra < rb ? -1 : 1;
}

// Meant for model records only: array elements are allocated one by one, so sorting them by
// address would break the index order that RefreshVariableItems counts on.
void SortVariableChildren(HWND tree, HTREEITEM item) {
  TVSORTCB cb{item, CompareVariableItems, 0};
  SendMessage(tree, TVM_SORTCHILDRENCB, 0, (LPARAM)&cb);
}

HTREEITEM InsertFileScopeVariables(VarPaneState *state, HTREEITEM parent, FileRecord *file,
                                   bool (*take)(const VarRecord *)) {
  FunctionRecord *scope = filescope(file);
  if (!scope) return nullptr;
  HTREEITEM header = nullptr;
  // The table ends at varsend or at the first record without a name, whichever comes first.
  for (VarRecord *v = scope->vars; v && v < scope->varsend && v->name; v++) {
    if (!take(v)) continue;
    // Made for the first variable that take accepts, so a file without one leaves no empty header
    // and gives null.
    if (!header) header = InsertHeaderItem(state, parent, file->name);
    if (!header) return nullptr;
    uint32_t addr;
    int32_t cls;
    LocateVariable(v, &addr, &cls);
    InsertVariableRecord(state, header, v, addr, cls, TVI_LAST);
  }
  if (!header) return nullptr;
  SortVariableChildren(state->tree, header);
  // Comes after the insertions because the tree can only open an item that has children.
  SendMessage(state->tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)header);
  return header;
}

void RefillVariablePane(VarPaneState *state, void (*fill)(VarPaneState *)) {
  // Hidden while it is emptied and filled, so the single changes are not painted.
  ShowWindow(state->tree, SW_HIDE);
  ClearVariablePane(state);
  fill(state);
  ShowWindow(state->tree, SW_SHOW);
}

int RegisterVariablePaneClass(const char *name, WNDPROC proc) {
  return RegisterPaneClass(name, proc, "VIEWIcon") != 0;
}

// Sets formats only; the labels change when the caller rebuilds them.
void SetVariableChildFormats(VarPaneState *state, const char *format, HTREEITEM item, int deep) {
  for (HTREEITEM c = child(state->tree, item); c; c = next(state->tree, c)) {
    VarItem *it = VariableItemData(state->tree, c);
    if (it) SetVariableFormat(it->rec, format);
    // An item without data is always passed through, whatever deep says, since it has no format of
    // its own.
    if (!it || deep) SetVariableChildFormats(state, format, c, deep);
  }
}

void ReformatArrayChildren(VarPaneState *state, HTREEITEM item) {
  HWND tree = state->tree;
  VarItem *array = VariableItemData(tree, item);
  if (!array) return;
  // In a closed array only the button matters: the placeholder is put back if the string format
  // had removed it, and the elements take the format when they are made.
  if (!expanded(tree, item)) {
    if (!child(tree, item)) InsertVariablePlaceholder(tree, item);
    return;
  }
  for (HTREEITEM c = child(tree, item); c; c = next(tree, c)) {
    VarItem *it = VariableItemData(tree, c);
    if (!it) continue;
    // Elements hold their own copies, so the array's format has to be handed down, and further
    // down for nested arrays.
    SetVariableFormat(it->rec, array->rec->format);
    rebuild(state, c, it);
    if (isarray(it->rec->type)) ReformatArrayChildren(state, c);
  }
}

// ------------------------------------------------------ notifications
int VariableTreeNotify(VarPaneState *state, NMHDR *hdr, LRESULT *result) {
  if (!hdr) return 0;
  *result = 0;
  if (hdr->code == TVN_DELETEITEM) {
    VarItem *it = (VarItem *)((NMTREEVIEW *)hdr)->itemOld.lParam;
    // The selection is dropped before the data is freed, so no later command compares against a
    // dead pointer.
    if (it && it == popupsel.data) popupsel = PopupSelection{};
    freeitem(it);
    return 1;
  }
  if (hdr->code == TVN_ITEMEXPANDING && state) {
    *result = ExpandVariableItem(state, (NMTREEVIEW *)hdr);
    return 1;
  }
  return 0;
}

// Returns 1 when the message has been dealt with and 0 when the pane should go on with it.
int VariablePaneMessage(HWND pane, VarPaneState *state, UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) {
  *result = 0;
  switch (msg) {
  case WM_NOTIFY: return VariableTreeNotify(state, (NMHDR *)lp, result);
  case WM_SIZE:
    if (state && state->tree) MoveWindow(state->tree, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    return 1;
  case WM_COMMAND: return state && VariablePaneCommand(pane, state, LOWORD(wp));
  }
  return 0;
}

void ShowVariablePopup(VarPaneState *state, POINT point) {
  if (!state) return;
  HWND tree = state->tree;
  clickpoint = point;
  // The screen point places the menu and later the update dialog, while the hit test below needs
  // the client point.
  ClientToScreen(tree, &clickpoint);
  TVHITTESTINFO hit{};
  hit.pt = point;
  HTREEITEM item = (HTREEITEM)SendMessage(tree, TVM_HITTEST, 0, (LPARAM)&hit);
  VarItem *it = VariableItemData(tree, item);
  if (!it) return;
  popupsel = PopupSelection{tree, item, it};
  const VarRecord *r = it->rec;
  if (plainrecord(r->type) || !state->popup) return;
  // VariablePaneCommand repeats this test before it opens the dialog.
  bool canupdate = r->cls != 0 && !isarray(r->type);
  EnableMenuItem(state->popup, 350, MF_BYCOMMAND | (canupdate ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(state->popup, 349, MF_BYCOMMAND | (IsStringType(r->type) ? MF_ENABLED : MF_GRAYED));
  // The choice arrives as WM_COMMAND at the pane, the tree's parent, and from there reaches
  // VariablePaneCommand.
  TrackPopupMenu(state->popup, TPM_LEFTBUTTON, clickpoint.x, clickpoint.y, 0, GetParent(tree), nullptr);
}

int VariablePaneCommand(HWND pane, VarPaneState *state, int id) {
  switch (id) {
  case 344: case 345: case 346: case 347: case 348: case 349: case 352:
    setformat(state, id);
    return 1;
  case 350:
    if (VarItem *it = selection(state))
      if (it->rec->cls != 0 && !isarray(it->rec->type)) updateitem(pane, state, it);
    return 1;
  case 701:
    if (VarItem *it = selection(state)) MessageBox(nullptr, vardeclwin(it->rec), it->rec->name, MB_OK);
    return 1;
  case 118:
    SaveVariablePane(state);
    return 1;
  case 13005:
    return 1;
  }
  return 0;
}

std::string VariableTreeText(HWND tree) {
  std::string out;
  writelines(tree, TVI_ROOT, 0, &out);
  return out;
}

void SaveVariablePane(VarPaneState *state) {
  if (!state) return;
  // Pairs of label and pattern, each ended by a zero; the last written zero and the literal's own
  // form the double zero that ends the list.
  SaveViewText(guiwnds.mainwnd, "Variable Files(*.var)\0*.var\0All Files(*.*)\0*.*\0", "Save Data",
               VariableTreeText(state->tree), "var");
}

// ------------------------------------------------------------------ types
int IsCharArrayType(uint32_t type) {
  if (!isarray(type)) return 0;
  uint32_t t = lesstype(type);
  // A level left after the first makes t larger than 0xFF, so an array of character arrays does
  // not count.
  return t >= 8 && t <= 10;
}

int IsStringType(uint32_t type) {
  unsigned s = dt_step(type, 0);
  // Turns away underived types, which would skip the loop below and could pass the last test.
  if (s != DT_DERIV_PTR && s != DT_DERIV_ARRAY) return 0;
  // Strips one level per round and gives up at the first that is neither pointer nor array, so a
  // pointer to an array is followed down to its base code.
  while (type > 0xFF) {
    s = dt_step(type, 0);
    if (s != DT_DERIV_PTR && s != DT_DERIV_ARRAY) return 0;
    type = lesstype(type);
  }
  // Takes every base code up to 10, which is wider than the 8 to 10 of IsCharArrayType.
  return type <= 10;
}
