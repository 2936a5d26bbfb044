// vantor: the IO register browser. The main menu's command 1360 opens the
// module selection; each chosen module gets a browser whose tree lists its
// registers and bit fields with their values, edited in place, frozen with a
// right click on a register's state image, and refreshed after every
// command or run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aware.h"
#include "iod.h"
#include "kit.h"

namespace {

enum { IO_COMMAND = 1360 };
// Images of the trees, in the image list's order; state images.
enum { IMG_FIELD, IMG_CMODULE, IMG_OMODULE, IMG_CREG, IMG_OREG };
// A state index of 0 means no state image in a tree view, so the states start at 1;
// registerwindows fills the list's slots to match.
enum { STATE_LIVE = 1, STATE_FROZEN = 2 };
// Item data of the tree items.
enum { ITEM_MODULE = 1, ITEM_REGISTER = 2, ITEM_FIELD = 4 };
// IOREGHOST's window words: its module and its open editor.
enum { WW_MODULE = 0, WW_EDITOR = (int)sizeof(LONG_PTR) };
enum { IDC_MODULES = 120, IDC_LABEL = 121, IDC_OFFSETLABEL = 122, IDC_OFFSET = 126 };
// An EDIT_LIST editor can turn into an EDIT_FIELD one: closeeditor opens an edit box when the
// catch-all line was chosen.
enum { EDIT_NONE, EDIT_REGISTER, EDIT_FIELD, EDIT_LIST };

// State shared by the dialog, the window procedures and the refresh. A module sits in just one of
// the three chains, and freemodules follows next, so a module must be unlinked before it is freed
// alone.
struct VantorState {
  HWND mainwnd, mdi;
  HINSTANCE tevmodule, self;
  int registered;
  HIMAGELIST images, states;
  WNDPROC treeproc, comboproc, editproc;
  HHOOK hook;
  void *updatecb;
  IoModule *found;    // the dialog's modules, freed when it closes
  IoModule *chosen;   // the dialog's choice, in reverse list order
  IoModule *open;     // one per browser, newest first
  std::vector<HWND> hosts;   // the browsers' windows, which the refresh visits
  // Added to each chosen module's own offset before its file is parsed.
  uint32_t offset;
  // The one open editor and what it edits.
  HWND editor;
  // Set before the editor window is created; openedit and openlist put it back to EDIT_NONE when
  // the creation fails.
  int editkind;
  HWND edittree;
  IoRegister *editreg;
  IoBitField *editfield;
  // The value line whose text goes in front of the typed number in the field's label; null while a
  // list is open.
  IoFieldValue *labelline;
  POINT mouse;        // the last mouse position over a tree
};
VantorState vantor;

const DLGITEMTEMPLATE selectitems[] = {
    {"STATIC", "IO Modules", IDC_LABEL, 8, 6, 80, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"LISTBOX", "", IDC_MODULES, 8, 16, 150, 80,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_MULTIPLESEL | LBS_NOTIFY, 0},
    {"STATIC", "Offset", IDC_OFFSETLABEL, 8, 102, 30, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"EDIT", "", IDC_OFFSET, 40, 100, 118, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Ok", IDOK, 28, 120, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", IDCANCEL, 88, 120, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
const DLGTEMPLATE selectdialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 40, 40, 166, 142,
                                  "Select I/O Module", nullptr, nullptr, "MS Sans Serif", 8,
                                  (int)(sizeof selectitems / sizeof *selectitems), selectitems};

// The order must match the IMG_ values, because registerwindows adds the images in this order and
// the trees refer to them by index.
const char *const bitmaps[] = {"VARSMAP", "CIOMAP", "OIOMAP", "CREGMAP", "OREGMAP"};

// The directory is joined without a separator, so GetTevDir has to answer one that ends in a
// slash.
std::string iodfolder() {
  return std::string(tev.GetTevDir()) + "IOREGS/" + tev.GetTargetProcessor() + "/";
}

// Frees the whole chain from m on, registers included. To free one module, its next must be null
// first.
void freemodules(IoModule *m) {
  while (m) {
    IoModule *n = m->next;
    FreeIoRegisters(m->registers);
    delete m;
    m = n;
  }
}

// ---- target access
uint32_t readregister(const IoRegister *r) {
  return r->size == 1 ? tev.ReadByte(r->address) : r->size == 4 ? tev.ReadLong(r->address) : tev.ReadWord(r->address);
}

// The value goes to the target even when the register is frozen; freezing only keeps the refresh
// from reading it back.
void writeregister(const IoRegister *r) {
  if (r->size == 1) tev.WriteByte(r->address, r->value & 0xff);
  else if (r->size == 2) tev.WriteWord(r->address, r->value & 0xffff);
  else tev.WriteLong(r->address, r->value);
  // A frozen register is the user's own value: the data windows keep theirs.
  if (!r->frozen) tev.UpdateDataMemoryWindows();
}

// A register whose labels show its value whole is labelled; a text set
// otherwise (an editor's) makes the next refresh label it again.
void labelregister(HWND tree, IoRegister *r, bool fields) {
  // Callers set r->value first, as the labels are made from it. Without the fields the register
  // does not count as labelled, so the next refresh completes it.
  SetTreeItemText(tree, (HTREEITEM)r->item, RegisterLabel(r));
  if (fields)
    for (IoBitField *f = r->fields; f; f = f->next) SetTreeItemText(tree, (HTREEITEM)f->item, FieldLabel(f));
  r->labelled = fields;
}

// For text that differs from the standard label: clearing labelled makes RefreshBrowser write the
// standard one even if the value has not moved.
void settext(HWND tree, IoRegister *r, void *item, const std::string &text) {
  SetTreeItemText(tree, (HTREEITEM)item, text);
  r->labelled = false;
}

// ---- the module selection
void ListIoModules(HWND list) {
  // The first line of a file is its title. The same string goes into the list box and into the
  // module's name, which is how SelectProc finds the path again. A file that can't be opened or
  // has no first line is left out.
  std::string folder = iodfolder();
  for (const std::string &name : ListDescriptionFiles(folder, ".iod")) {
    std::string path = folder + name;
    FILE *f = fopen(path.c_str(), "r");
    if (!f) continue;
    std::string first;
    bool read = ReadIodLine(f, first);
    fclose(f);
    if (!read) continue;
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)first.c_str());
    vantor.found = new IoModule{vantor.found, 0, first, path, nullptr};
  }
}

// The offset as the dialog reads it: "0x" hexadecimal, a first digit other
// than "0" decimal, else octal after the "0"; what does not parse is 0.
uint32_t parseoffset(const std::string &text) {
  if (text.empty()) return 0;
  const char *p = text.c_str();
  int base = 10;
  if (text.compare(0, 2, "0x") == 0) {
    p += 2;
    base = 16;
  } else if (text[0] == '0') {
    p += 1;
    base = 8;
  }
  char *end;
  // Read as 64 bits and cut to 32, so 0xffffffff keeps its value and "-4" becomes 0xfffffffc.
  // Parsing stops at the first character that is no digit: "010" gives 8, while "0X10" leaves
  // "X10" for octal, reads nothing and gives 0.
  long long v = strtoll(p, &end, base);
  return end == p ? 0 : (uint32_t)v;
}

// Ok turns the selected entries into vantor.chosen and ends with 1, Cancel ends with 0 and leaves
// chosen alone. Other commands, such as the list box's notifications, leave the dialog open.
INT_PTR CALLBACK SelectProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      freemodules(vantor.found);
      vantor.found = nullptr;
      ListIoModules(GetDlgItem(dlg, IDC_MODULES));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        char text[1164] = "";
        GetDlgItemText(dlg, IDC_OFFSET, text, sizeof text);
        vantor.offset = parseoffset(text);
        HWND list = GetDlgItem(dlg, IDC_MODULES);
        int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
          // LB_GETSEL answers a negative value on an error, so the test skips errors as well as
          // unselected entries.
          if (SendMessage(list, LB_GETSEL, (WPARAM)i, 0) <= 0) continue;
          LRESULT len = SendMessage(list, LB_GETTEXTLEN, (WPARAM)i, 0);
          // One byte more than the text, for the terminator that LB_GETTEXT writes; the resize
          // below drops it again.
          std::string name(len > 0 ? (size_t)len + 1 : 1, '\0');
          SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)name.data());
          name.resize(strlen(name.c_str()));
          IoModule *found = vantor.found;
          while (found && found->name != name) found = found->next;
          if (!found) {
            AwareBox(("PANIC FOR NAME: " + name).c_str());
            continue;
          }
          // A new module rather than the found one, so that the whole found chain can be freed
          // below. Putting it at the front reverses the order: the last selected entry is opened
          // first.
          vantor.chosen = new IoModule{vantor.chosen, 0, name, found->path, nullptr};
        }
      } else if (LOWORD(wp) != IDCANCEL) {
        break;
      }
      freemodules(vantor.found);
      vantor.found = nullptr;
      EndDialog(dlg, LOWORD(wp) == IDOK ? 1 : 0);
      return TRUE;
  }
  return FALSE;
}

// Called by ParseIodLines for a register, with f null, and for a field. The register has to come
// before its fields, since its tree item is their parent.
void added(IoModule *, IoRegister *r, IoBitField *f, void *user) {
  HWND tree = (HWND)user;
  if (!f) {
    // The target is read during the parse, so the register's first label already shows its value;
    // fields get only their description until openbrowser labels them.
    r->value = readregister(r);
    // The root is the module's item, which openbrowser adds before it starts the parse.
    HTREEITEM root = (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    r->item = AddTreeItem(tree, root, RegisterLabel(r), IMG_CREG, ITEM_REGISTER, INDEXTOSTATEIMAGEMASK(STATE_LIVE));
  } else {
    f->item = AddTreeItem(tree, (HTREEITEM)r->item, f->description, IMG_FIELD, ITEM_FIELD);
  }
}

void ReadIodFile(IoModule *m, HWND tree) {
  FILE *f = fopen(m->path.c_str(), "r");
  if (!f) return;
  std::string first;
  // The title line is read and dropped, so the parser starts at the line after it. If the file
  // can't be opened any more, the browser shows the module's item alone.
  if (ReadIodLine(f, first)) ParseIodLines(f, m, added, tree);
  fclose(f);
}

// Takes over m: the host window keeps it and frees it in WM_DESTROY, or it is freed here when
// there is no window. m->next must be null on entry, or the modules behind it would be freed too.
void openbrowser(IoModule *m) {
  HWND host = CreateMdiChild(vantor.mdi, "IOREGHOST", m->name + " Browser", vantor.self);
  if (!host) {
    freemodules(m);
    return;
  }
  tev.MDIUpdate();
  SetWindowLongPtr(host, WW_MODULE, (LONG_PTR)m);
  m->next = vantor.open;
  vantor.open = m;
  vantor.hosts.insert(vantor.hosts.begin(), host);
  RECT rc;
  GetClientRect(host, &rc);
  HWND tree = CreateWindowEx(0, "IOREGTREE", "Tree View", WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                             0, 0, rc.right, rc.bottom, host, nullptr, vantor.self, nullptr);
  // The host stays open without a tree; RefreshBrowser passes over such a window.
  if (!tree) return;
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)vantor.images);
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_STATE, (LPARAM)vantor.states);
  AddTreeItem(tree, TVI_ROOT, m->name, IMG_CMODULE, ITEM_MODULE);
  ReadIodFile(m, tree);
  // Gives the fields their values and marks each register as labelled, so that the first refresh
  // touches only what has moved.
  for (IoRegister *r = m->registers; r; r = r->next) labelregister(tree, r, true);
  // The tree is created without WS_VISIBLE and appears only once it is filled.
  ShowWindow(tree, SW_SHOW);
}

void SelectModules() {
  vantor.chosen = nullptr;
  if (DialogBox(vantor.self, "IOREGSELECT", vantor.mainwnd, SelectProc) != 1) return;
  while (IoModule *m = vantor.chosen) {
    // Unlinked before openbrowser, which may free m and links it into the open chain otherwise.
    vantor.chosen = m->next;
    m->next = nullptr;
    // Has to happen before the file is parsed, as the register addresses build on it: with offset
    // 0x1000 a register declared at 2A is shown at 0000102a.
    m->offset += vantor.offset;
    openbrowser(m);
  }
}

// ---- editing in place
IoModule *moduleof(HWND tree) { return (IoModule *)GetWindowLongPtr(GetParent(tree), WW_MODULE); }

// The register or field of a tree item.
bool itemof(HWND tree, HTREEITEM item, IoRegister **reg, IoBitField **field) {
  // Compares the item handle with those stored in the module. The module's own item matches none,
  // so the answer is false and reg and field stay unset; callers must not use them then.
  IoModule *m = moduleof(tree);
  for (IoRegister *r = m ? m->registers : nullptr; r; r = r->next) {
    if (r->item == item) {
      *reg = r;
      *field = nullptr;
      return true;
    }
    for (IoBitField *f = r->fields; f; f = f->next)
      if (f->item == item) {
        *reg = r;
        *field = f;
        return true;
      }
  }
  return false;
}

// A number as typed in an edit box: "0x" hexadecimal, octal after a "0"
// (for a register only when a digit follows), else decimal.
uint32_t typednumber(const char *text, bool field) {
  int base = 10;
  if (strncmp(text, "0x", 2) == 0) {
    text += 2;
    base = 16;
  } else if (text[0] == '0' && (field || (text[1] >= '0' && text[1] <= '9'))) {
    text += 1;
    base = 8;
  }
  char *end;
  // "0x1F" gives 31 and "017" gives 15. A field's lone "0" leaves no digits after the prefix and
  // ends as 0 through the test below.
  long long v = strtoll(text, &end, base);
  return end == text ? 0 : (uint32_t)v;
}

int textheight(HWND tree) {
  HDC dc = GetDC(tree);
  HFONT font = (HFONT)SendMessage(tree, WM_GETFONT, 0, 0);
  // The device context starts with the system font, so the tree's font is selected for measuring
  // and the old one put back before the release.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE sz = {0, 0};
  GetTextExtentPoint32(dc, "1", 1, &sz);
  if (old) SelectObject(dc, old);
  ReleaseDC(tree, dc);
  return sz.cy;
}

// Where an editor opens: at the right end of the item's text, level with it.
POINT editorplace(HWND tree, HTREEITEM item) {
  RECT r = {};
  // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle that it then fills.
  // With TRUE it measures the text alone, not the whole row.
  memcpy(&r, &item, sizeof item);
  SendMessage(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
  RECT client;
  GetClientRect(tree, &client);
  POINT at = {r.right, r.top};
  // Keeps at least 20 pixels of the editor's left end inside the tree when the text runs past the
  // right edge.
  if (at.x > client.right - 20) at.x = client.right - 20;
  return at;
}

// The caller sets editkind, editreg, editfield and labelline first; this adds the window and the
// tree. The position is in the tree's client coordinates, as the tree is the parent.
void openedit(HWND tree, POINT at, uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%x", value);
  vantor.editor = CreateWindowEx(0, "IOREGEDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, at.x, at.y,
                                 70, textheight(tree), tree, nullptr, vantor.self, nullptr);
  vantor.edittree = tree;
  SetWindowLongPtr(GetParent(tree), WW_EDITOR, (LONG_PTR)vantor.editor);
  if (!vantor.editor) {
    vantor.editkind = EDIT_NONE;
    return;
  }
  // Selects the whole text, so that the first typed character replaces the old value.
  SendMessage(vantor.editor, EM_SETSEL, 0, -1);
  SetFocus(vantor.editor);
}

void openlist(HWND tree, POINT at, IoBitField *f) {
  HDC dc = GetDC(tree);
  HFONT font = (HFONT)SendMessage(tree, WM_GETFONT, 0, 0);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // The list is at least 250 wide and grows with the longest value text, measured in the tree's
  // font.
  int widest = 250;
  for (IoFieldValue *v = f->values; v; v = v->next) {
    SIZE sz = {0, 0};
    GetTextExtentPoint32(dc, v->text.c_str(), (int)v->text.size(), &sz);
    if (sz.cx > widest) widest = sz.cx;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(tree, dc);
  HWND combo = CreateWindowEx(WS_EX_CLIENTEDGE, "IOREGCOMBO", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST,
                              at.x, at.y, widest + 15, 70, tree, nullptr, vantor.self, nullptr);
  vantor.editor = combo;
  vantor.edittree = tree;
  SetWindowLongPtr(GetParent(tree), WW_EDITOR, (LONG_PTR)combo);
  if (!combo) {
    vantor.editkind = EDIT_NONE;
    return;
  }
  // Index -1 means the combo box's closed part, not the list rows. The test below also leaves out
  // the negative error value.
  LRESULT h = SendMessage(combo, CB_GETITEMHEIGHT, (WPARAM)-1, 0);
  if (h > 2) SendMessage(combo, CB_SETITEMHEIGHT, (WPARAM)-1, h - 2);
  uint32_t value = FieldValue(f->reg->value, f);
  int select = -1, lastcatchall = -1, i = 0;
  for (IoFieldValue *v = f->values; v; v = v->next, i++) {
    SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)(v->catchall ? "Other value" : v->text.c_str()));
    if (select < 0 && (v->catchall ? 0 : v->value) == value) select = i;
    if (v->catchall) lastcatchall = i;
  }
  if (select < 0) select = lastcatchall >= 0 ? lastcatchall : 0;
  SendMessage(combo, CB_SETCURSEL, (WPARAM)select, 0);
  SetFocus(combo);
}

// Commits the open editor and closes it.
void closeeditor() {
  HWND editor = vantor.editor;
  if (!editor) return;
  int kind = vantor.editkind;
  HWND tree = vantor.edittree;
  IoRegister *r = vantor.editreg;
  IoBitField *f = vantor.editfield;
  // Cleared before the window is destroyed: a message sent during the destruction may come back
  // here, and then finds no editor and returns instead of committing twice.
  vantor.editor = nullptr;
  vantor.editkind = EDIT_NONE;
  if (IsWindow(GetParent(tree))) SetWindowLongPtr(GetParent(tree), WW_EDITOR, 0);
  // Room for eleven characters; the longest hexadecimal value, 0xffffffff, takes ten.
  char text[12] = "";
  if (kind != EDIT_LIST) GetWindowText(editor, text, sizeof text);
  // Text, selection and position must all be fetched before DestroyWindow, after which the editor
  // can't be asked.
  LRESULT at = kind == EDIT_LIST ? SendMessage(editor, CB_GETCURSEL, 0, 0) : -1;
  RECT place;
  GetWindowRect(editor, &place);
  POINT corner = {place.left, place.top};
  ScreenToClient(tree, &corner);
  DestroyWindow(editor);
  if (kind == EDIT_REGISTER) {
    r->value = typednumber(text, false);
    // A new register value can change every field, so all labels are renewed, not just the edited
    // item's.
    labelregister(tree, r, true);
    writeregister(r);
  } else if (kind == EDIT_FIELD) {
    // The mask keeps a number that is too large from spilling into neighbouring bits: 0x1F typed
    // into a four-bit field becomes 0xf, and a register of 0x35 then becomes 0x3f.
    uint32_t v = typednumber(text, true) & FieldMaximum(f);
    char label[32];
    snprintf(label, sizeof label, " 0x%x", v);
    settext(tree, r, f->item, f->description + "   " + (vantor.labelline ? vantor.labelline->text : std::string()) + label);
    InsertFieldValue(v, f, &r->value);
    writeregister(r);
    settext(tree, r, r->item, RegisterLabel(r));
  } else if (kind == EDIT_LIST) {
    IoFieldValue *v = f->values;
    // The index counts along f->values because openlist adds one entry per value line in order and
    // the combo box does not sort.
    for (LRESULT i = 0; v && i < at; i++) v = v->next;
    // The index is -1 when the list is empty or has no selection; nothing is written to the target
    // then.
    if (at < 0 || !v) {
      // Nothing chosen: the field shows its value again.
      settext(tree, r, f->item, FieldLabel(f));
      return;
    }
    if (!v->catchall) {
      InsertFieldValue(v->value, f, &r->value);
      writeregister(r);
      char label[32];
      snprintf(label, sizeof label, " <0x%x>", v->value);
      settext(tree, r, f->item, f->description + "   " + v->text + label);
      settext(tree, r, r->item, RegisterLabel(r));
      return;
    }
    // Any other value: typed in an edit box where the list was.
    vantor.editkind = EDIT_FIELD;
    // The register still holds its old value; only committing this second editor changes it.
    vantor.editreg = r;
    vantor.editfield = f;
    vantor.labelline = v;
    openedit(tree, corner, FieldValue(r->value, f));
  }
}

// Expects no open editor: HostProc commits the old one first, since the shared editor fields are
// overwritten here.
void rightclick(HWND tree) {
  TVHITTESTINFO ht = {};
  // NM_RCLICK carries no position, so the one that TreeProc recorded last is used.
  ht.pt = vantor.mouse;
  HTREEITEM item = (HTREEITEM)SendMessage(tree, TVM_HITTEST, 0, (LPARAM)&ht);
  IoRegister *r;
  IoBitField *f;
  if (!item || !itemof(tree, item, &r, &f)) return;
  char label[64];
  if (!f) {
    if (ht.flags & TVHT_ONITEMSTATEICON) {
      // Freezing keeps the value as it stands. Thawing reads the target at once, since the
      // refreshes in between passed the register over.
      r->frozen = !r->frozen;
      TVITEM it = {};
      it.mask = TVIF_STATE;
      it.hItem = item;
      it.stateMask = TVIS_STATEIMAGEMASK;
      it.state = INDEXTOSTATEIMAGEMASK(r->frozen ? STATE_FROZEN : STATE_LIVE);
      SendMessage(tree, TVM_SETITEM, 0, (LPARAM)&it);
      if (!r->frozen) {
        r->value = readregister(r);
        labelregister(tree, r, true);
      }
      return;
    }
    snprintf(label, sizeof label, "[%08lx] ", (unsigned long)r->address);
    // The value is taken out of the label before editorplace measures it, so that the editor opens
    // where the value stood. The field's label below is shortened first for the same reason.
    settext(tree, r, item, label + r->description + "   ");
    vantor.editkind = EDIT_REGISTER;
    vantor.editreg = r;
    vantor.editfield = nullptr;
    openedit(tree, editorplace(tree, item), r->value);
    return;
  }
  if (f->code == 'R') {
    AwareBox("Field is READ ONLY ", "Warning");
    return;
  }
  settext(tree, r, item, f->description + "   ");
  vantor.editreg = r;
  vantor.editfield = f;
  // With a single value line there is nothing to choose from, so the number is typed directly and
  // that line's text stays in the label.
  if (f->nvalues == 1) {
    vantor.editkind = EDIT_FIELD;
    vantor.labelline = f->values;
    openedit(tree, editorplace(tree, item), FieldValue(r->value, f));
  } else {
    vantor.editkind = EDIT_LIST;
    vantor.labelline = nullptr;
    openlist(tree, editorplace(tree, item), f);
  }
}

// ---- windows
LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (HWND tree = FindWindowEx(h, nullptr, "IOREGTREE", nullptr)) MoveWindow(tree, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      break;
    case WM_NOTIFY: {
      const NMHDR *hdr = (const NMHDR *)lp;
      if (hdr->code == (UINT)TVN_ITEMEXPANDING) {
        const NMTREEVIEW *nm = (const NMTREEVIEW *)lp;
        // Chooses the open or closed image before the item changes. An action with the collapse
        // bit counts as closing, even if the expand bit is set too.
        bool open = (nm->action & TVE_EXPAND) && !(nm->action & TVE_COLLAPSE);
        LPARAM kind = TreeItemData(hdr->hwndFrom, nm->itemNew.hItem);
        if (kind == ITEM_MODULE) SetTreeItemImage(hdr->hwndFrom, nm->itemNew.hItem, open ? IMG_OMODULE : IMG_CMODULE);
        else if (kind == ITEM_REGISTER) SetTreeItemImage(hdr->hwndFrom, nm->itemNew.hItem, open ? IMG_OREG : IMG_CREG);
      } else if (hdr->code == (UINT)NM_RCLICK) {
        closeeditor();
        rightclick(hdr->hwndFrom);
        // A nonzero answer tells the tree view to skip its own handling of the right click.
        return 1;
      } else if (hdr->code == (UINT)NM_CLICK) {
        closeeditor();
      }
      break;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: closeeditor(); break;
    case WM_DESTROY: {
      tev.MDIUpdate();
      // An editor of this browser dies with it, uncommitted.
      if (vantor.editor && GetParent(vantor.edittree) == h) {
        // The editor's register and field belong to the module freed below, so a later closeeditor
        // must not find them. The host gets WM_DESTROY before its child windows do.
        vantor.editor = nullptr;
        vantor.editkind = EDIT_NONE;
      }
      IoModule *m = (IoModule *)GetWindowLongPtr(h, WW_MODULE);
      for (IoModule **p = &vantor.open; *p; p = &(*p)->next)
        if (*p == m) {
          *p = m->next;
          // Cuts the module off from the rest of the open chain, which freemodules would otherwise
          // delete along with it.
          m->next = nullptr;
          freemodules(m);
          break;
        }
      // The window still handles messages after this; a null module makes itemof and
      // RefreshBrowser do nothing.
      SetWindowLongPtr(h, WW_MODULE, 0);
      std::erase(vantor.hosts, h);
      break;
    }
  }
  return DefMDIChildProc(h, msg, wp, lp);
}

LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The editor sits at a fixed place in the tree and would no longer be level with its item after
  // scrolling, so it is committed before the message is passed on.
  if (msg == WM_VSCROLL || msg == WM_HSCROLL || msg == WM_MOUSEWHEEL) closeeditor();
  // The press itself is a mouse position too: a click may come without a move.
  else if (msg == WM_MOUSEMOVE || msg == WM_RBUTTONDOWN) vantor.mouse = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  return CallWindowProc(vantor.treeproc, h, msg, wp, lp);
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && wp == VK_RETURN && h == vantor.editor) {
    closeeditor();
    return 0;
  }
  // A single-line edit control beeps at the Enter character, so it is swallowed.
  if (msg == WM_CHAR && wp == '\r') return 0;
  return CallWindowProc(vantor.editproc, h, msg, wp, lp);
}

LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The combo box handles the key first, because closeeditor destroys the window and the message
  // could not be passed on afterwards.
  LRESULT r = CallWindowProc(vantor.comboproc, h, msg, wp, lp);
  if (msg == WM_KEYDOWN && wp == VK_RETURN && h == vantor.editor) closeeditor();
  return r;
}

// The refresh comes after every command, a printed line's too: it visits
// only the open browsers and labels only the registers whose value moved.
void RefreshBrowser(HWND h) {
  IoModule *m = (IoModule *)GetWindowLongPtr(h, WW_MODULE);
  HWND tree = FindWindowEx(h, nullptr, "IOREGTREE", nullptr);
  if (!m || !tree) return;
  for (IoRegister *r = m->registers; r; r = r->next) {
    if (r->frozen) continue;
    uint32_t value = readregister(r);
    // An unmoved value is still labelled again if an editor or an edit left other text in the
    // tree.
    if (value == r->value && r->labelled) continue;
    r->value = value;
    labelregister(tree, r, true);
  }
}

void UpdateCallback(int) {
  // A copy: a refresh may end in a message that closes a browser.
  std::vector<HWND> hosts = vantor.hosts;
  for (HWND h : hosts)
    if (IsWindow(h)) RefreshBrowser(h);
}

LRESULT CALLBACK CommandHook(int code, WPARAM wp, LPARAM lp) {
  const MSG *m = (const MSG *)lp;
  // The hook also sees messages that are only peeked at. Without the PM_REMOVE test the same
  // command could open the dialog more than once.
  if (code == HC_ACTION && (wp & PM_REMOVE) && m && m->message == WM_COMMAND && m->wParam == IO_COMMAND)
    SelectModules();
  return CallNextHookEx(vantor.hook, code, wp, lp);
}

bool registerwindows() {
  // The classes are registered once; the flag is set only at the very end, so a failed attempt
  // does not count as done.
  if (vantor.registered) return true;
  HINSTANCE self = vantor.self;
  const DWORD colours[] = {0x808080, 0x2060c0, 0x2060c0, 0x20a040, 0x20a040};
  // The shapes follow the order of the names: index 0 is a leaf, 1 and 3 are closed, 2 and 4 are
  // open.
  for (int i = 0; i < 5; i++)
    RegisterAwareBitmap(self, bitmaps[i], colours[i], i == 0 ? SHAPE_LEAF : (i % 2 == 0) ? SHAPE_OPEN : SHAPE_CLOSED);
  RegisterAwareBitmap(self, "CCODE", 0x40c040, SHAPE_LEAF);
  RegisterAwareBitmap(self, "NCODE", 0xe03030, SHAPE_LEAF);
  RegisterIconResource(self, "REGSIcon", 32, 32);
  vantor.images = ImageList_Create(18, 15, ILC_COLOR | ILC_MASK, 5, 0);
  if (!vantor.images) {
    AwareBox("CAN'T CREATE THE IMAGE LIST ");
    return false;
  }
  for (const char *name : bitmaps)
    if (!AddBitmapImage(vantor.images, self, name)) AwareBox(("CANT LOAD " + std::string(name) + " ").c_str());
  // A bitmap that failed above only showed a message; the count catches it here, since a gap would
  // shift the later indexes.
  if (ImageList_GetImageCount(vantor.images) != 5) {
    AwareBox("IMAGE LIST INCOMPLETE ");
    return false;
  }
  vantor.states = ImageList_Create(18, 15, ILC_COLOR | ILC_MASK, 3, 0);
  if (!vantor.states) {
    AwareBox("CAN'T CREATE THE STATE IMAGE LIST ");
    return false;
  }
  // CCODE twice, so that it has state index 1.
  if (!AddBitmapImage(vantor.states, self, "CCODE") || !AddBitmapImage(vantor.states, self, "CCODE")) {
    AwareBox("CANT LOAD CCODE ");
    return false;
  }
  // Comes third and so gets index 2, which is STATE_FROZEN.
  if (!AddBitmapImage(vantor.states, self, "NCODE")) {
    AwareBox("CANT LOAD NCODE ");
    return false;
  }
  WNDCLASS wc = {};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = HostProc;
  // Room for WW_MODULE and WW_EDITOR. Windows clears these bytes, so the module reads as null
  // until openbrowser stores it.
  wc.cbWndExtra = 2 * sizeof(LONG_PTR);
  wc.hInstance = self;
  wc.hIcon = LoadIcon(self, "REGSIcon");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "IOREGHOST";
  // Each superclass stores the original window procedure, which TreeProc, ComboProc and EditProc
  // call for everything they don't handle themselves.
  if (!RegisterClass(&wc) || !RegisterSuperclass(self, WC_TREEVIEW, "IOREGTREE", TreeProc, &vantor.treeproc) ||
      !RegisterSuperclass(self, "COMBOBOX", "IOREGCOMBO", ComboProc, &vantor.comboproc) ||
      !RegisterSuperclass(self, "EDIT", "IOREGEDIT", EditProc, &vantor.editproc))
    return false;
  vantor.registered = 1;
  return true;
}

}  // namespace

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  vantor.mainwnd = mainwnd;
  vantor.tevmodule = tevmodule;
  vantor.self = self;
  if (!BindTevFuncsShort(tevmodule)) return 0;
  // An existing hook means that an earlier call succeeded; a second hook would open the dialog
  // twice for one command.
  if (vantor.hook) return 1;
  vantor.mdi = tev.GetTevMDIWindow();
  if (!registerwindows()) return 0;
  // Nothing to browse without a description for this processor.
  if (ListDescriptionFiles(iodfolder(), ".iod").empty()) return 0;
  RegisterDialogResource(self, "IOREGSELECT", &selectdialog);
  EnableMenuItem(GetMenu(mainwnd), IO_COMMAND, MF_BYCOMMAND | MF_ENABLED);
  DrawMenuBar(mainwnd);
  // Bound to the calling thread, so this must run on the thread that fetches the main window's
  // messages. The hook and the callback come after every check that can return 0, so a refused
  // load leaves neither behind.
  vantor.hook = SetWindowsHookEx(WH_GETMESSAGE, CommandHook, self, GetCurrentThreadId());
  vantor.updatecb = tev.RegisterUpdateFunction(UpdateCallback);
  return 1;
}
KIT_EXPORT int CheckExtension(const char *, int) { return 1; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "IOREGS Interface"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 4; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "IO Registers Awareness Interface Layer\r\n"; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.10a (10 JUN 2002)"; }
