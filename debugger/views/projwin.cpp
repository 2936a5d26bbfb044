// The project browser (see projwin.h): the panel, its tabs and trees, the
// tree popups with their commands, the double clicks and the update dialog.
// The trees show the static program model only: they are built after a
// load and on command 626, never touched by runs or stops.
#include "views/projwin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/messages.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/hooks.h"
#include "frame/links.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/valfmt.h"
#include "views/viewsvc.h"

namespace {

// Item data of the folders; anything above is a record.
enum : LPARAM { FUNCFOLDER = 1, VARFOLDER = 2, FILECOREFOLDER = 3, FUNCCOREFOLDER = 4 };
// Images, in the order the tree image list holds them.
enum { CDIR, ODIR, CFILE, OFILE, FUNC, OFUNC, FBOOK, OFBOOK, VBOOK, OVBOOK, VAR, STRUCT, NIMAGES };
// The position in this table becomes the index in the image list, so it has to follow the enum
// above entry by entry.
const char *const imagenames[NIMAGES] = {"CDIRMAP", "ODIRMAP",  "CFILEMAP", "OFILEMAP", "FUNCMAP", "OFUNCMAP",
                                         "FBOOKMAP", "OFBOOKMAP", "VBOOKMAP", "OVBOOKMAP", "VARMAP", "STRUCTMAP"};
// The tree numbers are also the tab indexes: the tab labels, the tooltips, the failure messages
// and the fill functions are all listed in this order.
enum { FILETREE, FUNCTREE, VARTREE, NTREES };
enum { T_FLOAT = 0x28, T_DOUBLE = 0x29, T_LDOUBLE = 0x2a, T_STRUCT = 0x48, T_UNION = 0x49 };
enum { SC_EXTERN = 6, SC_TYPEDEF = 17, SC_LOCAL = 18, SC_GLOBAL = 19 };
enum { ID_OK = 701, ID_CANCEL = 702, ID_VALUE = 704, ID_FORMAT = 705 };
// Members nest no deeper than this: a cycle in damaged debug data ends here.
enum { MAXDEPTH = 64 };

// The state shared by the window procedures, the popups and the update dialog. A click stores its
// tree and item here, and the menu command that follows reads them back. freeresources() resets
// the whole structure, window handles included, so it must not run while the panel or a tree is
// still in use.
struct ProjectState {
  HWND tab;                 // the tab control
  int tabh;                 // the tabs' height
  HWND closebtn;            // exists while the panel is shown
  HBITMAP closemap;
  HWND trees[NTREES];
  WNDPROC treeproc;         // the platform tree view's procedure
  HIMAGELIST treeimages, tabimages;
  HMENU funcres, varres, fmtres;   // TFUNCPOPUP, TVARPOPUP, MINFMTPOPUP
  // Submenus of the three menus above. DestroyMenu on a parent destroys them too, so they are
  // never destroyed on their own.
  HMENU funcpopup, varpopup, fmtpopup;
  HICON treeicon;
  POINT lastmove;           // the last mouse move over a tree
  HWND clickedtree;
  HTREEITEM clicked;        // hit by the last double click or right press
  std::string qualified;    // of the variable last right-clicked
  std::string updatename;   // while the update dialog is open
  HTREEITEM lastcore[2];    // the last core folder of the Files and Functions tabs
};
ProjectState projstate;

// ------------------------------------------------------------ the model
bool listablefile(const FileRecord *f) { return !(f->flags & FF_DUPLICATE); }
// The last record of a file's function chain has no next and is never listed, nor is a name that
// starts with '.'. A null name passes and shows as empty text before the parentheses.
bool listablefunction(const FunctionRecord *fn) { return fn->next && !(fn->name && fn->name[0] == '.'); }
bool listablevariable(const VarRecord *v) { return v->cls != SC_TYPEDEF && v->cls != SC_LOCAL && v->cls != SC_GLOBAL; }
// Looks at the first derivation only: an array of pointers is an array here, while a pointer to an
// array is not.
bool isarray(uint32_t type) { return dt_step(type, 0) == DT_DERIV_ARRAY; }
// Compares the whole type value, so a pointer to a structure or an array of structures does not
// match. Such items get no member items in the trees.
bool plainrecord(uint32_t type) { return type == T_STRUCT || type == T_UNION; }
// Tells which variables the update dialog refuses. It is asked twice, once to grey the menu item
// and again when the command arrives.
bool noupdate(uint32_t type) {
  return isarray(type) || plainrecord(type) || type == T_FLOAT || type == T_DOUBLE || type == T_LDOUBLE;
}
// Keeps null names from the model out of std::string, which must not be built from a null pointer.
const char *text(const char *s) { return s ? s : ""; }

// Calls fn for every file-scope record of every file, in chain order, until
// it answers true.
template <typename Fn>
bool eachfilescope(Fn fn) {
  // A scope's records end at varsend or at the first record without a name, whichever comes first.
  // Files without a file scope are passed over, and files flagged as duplicates are visited like
  // the others.
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    FunctionRecord *scope = filescope(f);
    if (!scope) continue;
    for (VarRecord *v = scope->vars; v && v < scope->varsend && v->name; v++)
      if (fn(f, v)) return true;
  }
  return false;
}

// Searches depth first by address. The target is only compared and never read, so item data that
// is no variable record, or one that no longer exists, simply gives null.
const VarRecord *findmember(const VarRecord *rec, const void *target, int depth = 0) {
  if (rec == target) return rec;
  // The comparison comes before this limit, so a record at depth 64 is still found.
  // insertvariable() stops at the same depth, and so the two agree on which members have items.
  if (depth >= MAXDEPTH || !plainrecord(rec->type)) return nullptr;
  TypeDesc *d = typedescof(rec);
  if (!d) return nullptr;
  for (const VarRecord *m = d->members; m->name; m++)
    if (const VarRecord *hit = findmember(m, target, depth + 1)) return hit;
  return nullptr;
}

// The variable record an item's data names, searched among the file-scope
// records and their members; null for any other data.
VarRecord *asvariable(LPARAM data) {
  const VarRecord *hit = nullptr;
  eachfilescope([&](FileRecord *, VarRecord *v) { return (hit = findmember(v, (const void *)data)) != nullptr; });
  return (VarRecord *)hit;
}
// The file whose file-scope record it is (members have none).
FileRecord *fileofrecord(const VarRecord *rec) {
  // A null result is how callers tell a structure member from a file-scope variable: members get
  // no file prefix in break commands and are not monitored on a double click.
  FileRecord *file = nullptr;
  eachfilescope([&](FileRecord *f, VarRecord *v) {
    if (v != rec) return false;
    file = f;
    return true;
  });
  return file;
}
FileRecord *asfile(LPARAM data) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    if ((LPARAM)f == data) return f;
  return nullptr;
}
FunctionRecord *asfunction(LPARAM data) {
  // Applies the same listing rule as the trees, so a record that could have no item is not
  // accepted as one.
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
      if ((LPARAM)fn == data && listablefunction(fn)) return fn;
  return nullptr;
}

// ------------------------------------------------------------- the items
HTREEITEM insertitem(HWND tree, HTREEITEM parent, HTREEITEM after, const std::string &label, int image, LPARAM data) {
  TVINSERTSTRUCT is{};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  is.item.pszText = (LPSTR)label.c_str();
  // Both images are set alike, because the tree view draws the second one for the selected item
  // and would otherwise change the picture on selection.
  is.item.iImage = is.item.iSelectedImage = image;
  is.item.lParam = data;
  return (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
}

LPARAM itemdata(HWND tree, HTREEITEM item) {
  // Answers 0 also when the item is missing or cannot be read. Since 0 is below all folder values,
  // callers that test for data above FUNCCOREFOLDER treat it as no record.
  if (!tree || !item) return 0;
  TVITEM it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  return SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&it) ? it.lParam : 0;
}

void setimage(HWND tree, HTREEITEM item, int image) {
  TVITEM it{};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = it.iSelectedImage = image;
  SendMessage(tree, TVM_SETITEM, 0, (LPARAM)&it);
}

HTREEITEM insertvariable(const VarRecord *rec, HWND tree, HTREEITEM parent, HTREEITEM after, int depth = 0) {
  // An array is a single item labelled with its dimensions, such as "buf[16]"; its elements are
  // not listed, even when they are structures.
  if (isarray(rec->type)) return insertitem(tree, parent, after, ProjectVariableText(rec), STRUCT, (LPARAM)rec);
  if (!plainrecord(rec->type)) return insertitem(tree, parent, after, text(rec->name), VAR, (LPARAM)rec);
  HTREEITEM item = insertitem(tree, parent, after, text(rec->name), STRUCT, (LPARAM)rec);
  TypeDesc *d = typedescof(rec);
  // Members go in as TVI_LAST, in the order of the type description, while callers sort the
  // variables themselves. Without the item check a failed insertion would put the members at the
  // root, since a null parent means the root.
  if (item && d && depth < MAXDEPTH)
    for (const VarRecord *m = d->members; m->name; m++) insertvariable(m, tree, item, TVI_LAST, depth + 1);
  return item;
}

// A file's folders and their items under its item in the Files tab.
void fillfile(HWND tree, HTREEITEM item, FileRecord *f) {
  // Each folder is made when its first entry turns up, so a file without functions or variables to
  // list shows no empty folder.
  HTREEITEM funcs = nullptr, vars = nullptr;
  for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
    if (!listablefunction(fn)) continue;
    if (!funcs) funcs = insertitem(tree, item, TVI_SORT, "Functions", FBOOK, FUNCFOLDER);
    insertitem(tree, funcs, TVI_SORT, ProjectFunctionText(fn->name, fn->params), FUNC, (LPARAM)fn);
  }
  FunctionRecord *scope = filescope(f);
  if (!scope) return;
  for (VarRecord *v = scope->vars; v && v < scope->varsend && v->name; v++) {
    if (!listablevariable(v)) continue;
    // Placed directly after the Functions folder when there is one, which keeps the two in the
    // same order under each file.
    if (!vars) vars = insertitem(tree, item, funcs ? funcs : TVI_LAST, "Variables", VBOOK, VARFOLDER);
    insertvariable(v, tree, vars, TVI_SORT);
  }
}

// The core folder of a two-core tab, or the root with one core.
HTREEITEM corefolder(HWND tree, int core, const char *word, LPARAM data) {
  return insertitem(tree, TVI_ROOT, TVI_SORT, corefolderlabel(core, word), CDIR, data);
}

bool twocores(void) { return (tgtstate.corefeat & CF_PROJVARS) != 0; }

void fillfiles(HWND tree) {
  // With two cores the chain is walked once per core and files are matched by their core number;
  // with one core that number is ignored and the files hang at the root.
  int cores = twocores() ? 2 : 1;
  for (int core = 0; core < cores; core++) {
    HTREEITEM parent = TVI_ROOT;
    if (cores == 2) parent = projstate.lastcore[0] = corefolder(tree, core, "Source Files", FILECOREFOLDER);
    for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
      if (!listablefile(f) || (cores == 2 && f->core != core)) continue;
      HTREEITEM item = insertitem(tree, parent, TVI_SORT, text(f->name), CFILE, (LPARAM)f);
      if (item) fillfile(tree, item, f);
    }
    // Expanded only after filling, because a tree view does not expand an item that has no
    // children yet.
    if (cores == 2) SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)parent);
  }
}

void fillfunctions(HWND tree) {
  int cores = twocores() ? 2 : 1;
  // Unlike the Files tab, this one puts the functions of all files into one sorted list per core,
  // with no file level between.
  for (int core = 0; core < cores; core++) {
    HTREEITEM parent = TVI_ROOT;
    if (cores == 2) parent = projstate.lastcore[1] = corefolder(tree, core, "Functions", FUNCCOREFOLDER);
    for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
      if (!listablefile(f) || (cores == 2 && f->core != core)) continue;
      for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
        if (listablefunction(fn))
          insertitem(tree, parent, TVI_SORT, ProjectFunctionText(fn->name, fn->params), FUNC, (LPARAM)fn);
    }
    if (cores == 2) SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)parent);
  }
}

void fillvariables(HWND tree) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    // Only SC_EXTERN records are shown here, for both cores together; variables of other storage
    // classes appear in the Files tab alone.
    FunctionRecord *scope = listablefile(f) ? filescope(f) : nullptr;
    if (!scope) continue;
    for (VarRecord *v = scope->vars; v && v < scope->varsend && v->name; v++)
      if (v->cls == SC_EXTERN) insertvariable(v, tree, TVI_ROOT, TVI_SORT);
  }
}

// The image an item takes when it collapses (0) or expands (1); -1 keeps it.
int folderimage(LPARAM data, int expanded) {
  switch (data) {
    case FUNCFOLDER: return expanded ? OFBOOK : FBOOK;
    case VARFOLDER: return expanded ? OVBOOK : VBOOK;
    case FILECOREFOLDER: return expanded ? ODIR : CDIR;
    case FUNCCOREFOLDER: return expanded ? OFUNC : FUNC;
  }
  // Functions, variables and structures answer -1, so their picture stays the same when they open
  // or close.
  return asfile(data) ? (expanded ? OFILE : CFILE) : -1;
}

void SetFolderImage(HWND tree, const NMTREEVIEW *nm) {
  // Runs on the expanding notice, before the items open, so the action tells the coming state and
  // not the present one.
  if (nm->action != TVE_COLLAPSE && nm->action != TVE_EXPAND) return;
  int image = folderimage(nm->itemNew.lParam, nm->action == TVE_EXPAND);
  if (image >= 0) setimage(tree, nm->itemNew.hItem, image);
}

int treeindex(HWND h) {
  // The test for a null handle matters: trees that do not exist have null slots, and a null handle
  // would otherwise match the first of them.
  for (int i = 0; i < NTREES; i++)
    if (h && projstate.trees[i] == h) return i;
  return -1;
}

// ------------------------------------------------------------- the panel
RECT displayrect(void) {
  RECT r{0, 0, 0, 0};
  if (!projstate.tab) return r;
  // TCM_ADJUSTRECT with FALSE shrinks the tab control's client area to the part the tabs leave
  // free. The result is in the control's own coordinates, which suit the trees because they are
  // its children.
  GetClientRect(projstate.tab, &r);
  SendMessage(projstate.tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&r);
  return r;
}

void ShowProjectTab(HWND tab, int index) {
  // Setting the selection by message sends no TCN_SELCHANGE, so this does not call itself through
  // notifypanel(). An index of -1, no tab selected, hides all the trees.
  SendMessage(tab, TCM_SETCURSEL, (WPARAM)index, 0);
  if (index > 2) return;
  for (int i = 0; i < NTREES; i++)
    if (projstate.trees[i]) ShowWindow(projstate.trees[i], i == index ? SW_SHOW : SW_HIDE);
}

void createclosebutton(void) {
  // Needs guiwnds.projwnd set. The button is 12 wide and starts 17 from the right edge, which
  // leaves 5 pixels: in a panel 200 wide it covers 183 to 194.
  RECT c;
  GetClientRect(guiwnds.projwnd, &c);
  projstate.closebtn = CreateWindowEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_BITMAP, c.right - 17, 5, 12, 12,
                                      guiwnds.projwnd, nullptr, FrameInstance(), nullptr);
  if (projstate.closebtn) SendMessage(projstate.closebtn, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)projstate.closemap);
}

int tabwidth(int room) {
  // A third of the room, at most 80: a room of 180 gives 60, a room of 300 gives 80 and not 100.
  int w = room / 3;
  return w > 80 ? 80 : w;
}

void sizepanel(HWND h) {
  mainlink.layout(0);
  RECT c;
  GetClientRect(h, &c);
  if (projstate.closebtn) MoveWindow(projstate.closebtn, c.right - 17, 5, 12, 12, TRUE);
  // Sizes can arrive while the panel is still being created, before the button and the tab control
  // exist, hence the tests for null handles here.
  if (!projstate.tab) return;
  MoveWindow(projstate.tab, 5, 20, c.right - 10, c.bottom - 25, TRUE);
  RECT t;
  GetClientRect(projstate.tab, &t);
  SendMessage(projstate.tab, TCM_SETITEMSIZE, 0, MAKELPARAM(tabwidth(t.right) - 1, projstate.tabh));
  // Read after the tab control has its new size and tab width, because both decide how much room
  // is left for the trees.
  RECT d = displayrect();
  for (HWND tree : projstate.trees)
    if (tree) MoveWindow(tree, d.left, d.top, d.right - d.left, d.bottom - d.top, TRUE);
}

void paintpanel(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  // The grip: two raised lines beside the close button.
  for (int y : {6, 11}) {
    RECT r{5, y, c.right - 22, y + 1};
    DrawFrame3D(dc, &r, 0);
  }
  EndPaint(h, &ps);
}

LRESULT notifypanel(NMHDR *hdr) {
  if (hdr->code == TCN_SELCHANGE && hdr->hwndFrom == projstate.tab) {
    ShowProjectTab(projstate.tab, (int)SendMessage(projstate.tab, TCM_GETCURSEL, 0, 0));
  } else if (hdr->code == TVN_ITEMEXPANDING && treeindex(hdr->hwndFrom) >= 0) {
    SetFolderImage(hdr->hwndFrom, (NMTREEVIEW *)hdr);
  } else if (hdr->code == TTN_GETDISPINFO) {
    // Static, because the tooltip control uses the returned pointer after this function has ended.
    static const char *const tips[] = {"File View", "Function View", "Variable View"};
    NMTTDISPINFO *di = (NMTTDISPINFO *)hdr;
    di->lpszText = (LPSTR)tips[hdr->idFrom < 2 ? hdr->idFrom : 2];
  }
  // For TVN_ITEMEXPANDING a nonzero answer would forbid the expansion, so 0 is returned after the
  // picture has been changed.
  return 0;
}

LRESULT CALLBACK ProjectHostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE: sizepanel(h); return 0;
    case WM_PAINT: paintpanel(h); return 0;
    // The minimum height is the main window's client height less both bars, plus 1, which is the
    // height CreateProjectWindow() uses: with 600, 20 and 30 both give 551. Dragging the border
    // can therefore not make the panel shorter, and its width stays at 30 or more.
    case WM_GETMINMAXINFO: {
      MINMAXINFO *mm = (MINMAXINFO *)lp;
      RECT c{0, 0, 0, 0};
      if (guiwnds.mainwnd) GetClientRect(guiwnds.mainwnd, &c);
      int height = c.bottom - c.top;
      if (bars.statusbar) height -= bars.statush;
      if (bars.buttonbar) height -= bars.buttonh;
      mm->ptMinTrackSize.x = 30;
      mm->ptMinTrackSize.y = height + 1;
      return 0;
    }
    // The button has no command id. Windows tells the parent about a press in any child, in the
    // parent's coordinates, and as the tab control starts at y 20, a press above that line can
    // only be on the button.
    case WM_PARENTNOTIFY:
      // A press in the close button's band: the close button.
      if (LOWORD(wp) == WM_LBUTTONDOWN && GET_Y_LPARAM(lp) < 20) ToggleProjectWindow();
      return 0;
    case WM_NOTIFY: return lp ? notifypanel((NMHDR *)lp) : 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// ------------------------------------------------------------ the clicks
HTREEITEM hittest(HWND tree, LPARAM lp) {
  // The hit flags are not looked at, so a point on an item's row beside its label still counts as
  // that item. A point below the last item gives null.
  TVHITTESTINFO hi{};
  hi.pt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  return (HTREEITEM)SendMessage(tree, TVM_HITTEST, 0, (LPARAM)&hi);
}

// The clicked item of a tree and its data.
LPARAM click(HWND tree, LPARAM lp) {
  // Remembers tree and item because the popup's WM_COMMAND arrives later and carries only an id;
  // ProjectTreeCommand() looks the record up again from here.
  projstate.clickedtree = tree;
  projstate.clicked = hittest(tree, lp);
  return itemdata(tree, projstate.clicked);
}

// The qualified name of a variable item: its ancestors' names before its
// own, up to the root or the "Variables" folder.
std::string qualifiedname(HWND tree, HTREEITEM item, const VarRecord *rec) {
  // For member b of a inside variable s the text grows from "b" to "a.b" to "s.a.b". In the
  // Variables tab the walk then ends at the root, in the Files tab at the folder.
  std::string q = text(rec->name);
  for (HTREEITEM p = (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item); p;
       p = (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)p)) {
    LPARAM data = itemdata(tree, p);
    // Has to stop at the folder: the next item up is a file, whose data is no VarRecord and must
    // not be read as one.
    if (data <= FUNCCOREFOLDER) break;
    q = std::string(text(((const VarRecord *)data)->name)) + "." + q;
  }
  return q;
}

void trackpopup(HWND tree, HMENU menu, int x) {
  if (!menu) return;
  RECT r{};
  // TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle it is to fill. The
  // popup then opens at the click's x but at the top of the item's row.
  memcpy(&r, &projstate.clicked, sizeof projstate.clicked);   // the item goes in, its rectangle out
  SendMessage(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
  POINT p{x, r.top};
  ClientToScreen(tree, &p);
  // Without TPM_RETURNCMD the choice comes back as a WM_COMMAND to the tree, where
  // ProjectTreeProc() hands it on.
  TrackPopupMenu(menu, TPM_LEFTBUTTON, p.x, p.y, 0, tree, nullptr);
}

void enablexref(HMENU menu, int id) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (mainlink.isextension("xref") ? MF_ENABLED : MF_GRAYED));
}

void functionpopup(HWND tree, int x) {
  enablexref(projstate.funcpopup, 992);
  trackpopup(tree, projstate.funcpopup, x);
}

void variablepopup(HWND tree, const VarRecord *rec, int x) {
  // Stored before the menu opens, because variablecommand() builds its commands from this name and
  // not from the record's own.
  projstate.qualified = qualifiedname(tree, projstate.clicked, rec);
  EnableMenuItem(projstate.varpopup, 999, MF_BYCOMMAND | (noupdate(rec->type) ? MF_GRAYED : MF_ENABLED));
  enablexref(projstate.varpopup, 996);
  trackpopup(tree, projstate.varpopup, x);
}

void ProjectTreePopup(HWND tree, LPARAM lp) {
  // The hit item decides the menu. The Functions tab accepts anything but core folders, the
  // Variables tab only variables, and the Files tab asks in turn for file, function and variable.
  // Folder items open no menu but are still selected at the end.
  LPARAM data = click(tree, lp);
  int x = GET_X_LPARAM(lp);
  int which = treeindex(tree);
  if (which == FUNCTREE) {
    if (data && data != FUNCCOREFOLDER) functionpopup(tree, x);
  } else if (which == VARTREE) {
    if (VarRecord *v = data > FUNCCOREFOLDER ? asvariable(data) : nullptr) variablepopup(tree, v, x);
  } else if (data > FUNCCOREFOLDER) {
    if (asfile(data)) return;   // a file item: no popup, no selection
    if (asfunction(data))
      functionpopup(tree, x);
    else if (VarRecord *v = asvariable(data))
      variablepopup(tree, v, x);
  }
  // Tested again after the menu closes: messages are handled while it is open, and a tree
  // destroyed meanwhile has reset this handle to null.
  if (projstate.clicked) SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)projstate.clicked);
}

void monitor(const VarRecord *rec) { docmd((std::string("monit ") + text(rec->name)).c_str(), 1); }

// 1 when the double click was taken; 0 lets the tree expand or collapse.
int ProjectTreeDoubleClick(HWND tree, LPARAM lp) {
  // In the Functions and Variables tabs the answer is always 1, so a double click there never
  // opens or closes an item. In the Files tab only folders answer 0 and keep the tree view's own
  // behaviour.
  LPARAM data = click(tree, lp);
  int which = treeindex(tree);
  if (which == FUNCTREE) {
    if (FunctionRecord *fn = data != FUNCCOREFOLDER ? asfunction(data) : nullptr)
      BrowseSourceFunction(fn->name, nullptr, 0);
    return 1;
  }
  VarRecord *v = data > FUNCCOREFOLDER ? asvariable(data) : nullptr;
  if (which == VARTREE) {
    // A member is found by asvariable() but has no file, so nothing is monitored for it; monitor()
    // passes the bare name, which would not identify a member.
    if (v && fileofrecord(v)) monitor(v);
    return 1;
  }
  if (data <= FUNCCOREFOLDER) return 0;
  if (FileRecord *f = asfile(data))
    BrowseSourceFile(f->name, 0);
  else if (FunctionRecord *fn = asfunction(data))
    BrowseSourceFunction(fn->name, nullptr, 0);
  else if (v && fileofrecord(v))
    monitor(v);
  return 1;
}

// ------------------------------------------------------- the popup commands
void infobox(const char *caption, std::string msg) {
  while (!msg.empty() && msg.back() == '\n') msg.pop_back();
  MessageBox(guiwnds.mainwnd, msg.c_str(), caption, MB_OK | MB_ICONINFORMATION);
}

std::string hex(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

void functioncommand(int id, FunctionRecord *fn) {
  std::string name = text(fn->name);
  switch (id) {
    case 990:
      // Gives text such as "int main(void) at 0x8000 in (main.c)". A function without a start
      // record shows address 0x0.
      infobox("Info", std::string(text(fn->rettype)) + " " + name + "(" + text(fn->params) + ") at " +
                          hex(fn->start ? fn->start->addr : 0) + " in (" + text(fn->file ? fn->file->name : nullptr) + ")");
      break;
    case 991: BrowseSourceFunction(fn->name, nullptr, 0); break;
    case 992: docmd(("xref " + name + "()").c_str(), 1); break;
    case 993: docmd(("break /e " + name + "()").c_str(), 1); break;
    // The target is written as function and line, for example "go main():12" when firstline is 12.
    case 994: docmd(("go " + name + "():" + std::to_string(fn->firstline)).c_str(), 1); break;
  }
}

INT_PTR CALLBACK ProjectUpdateDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// The value part of a captured evaluation into the value field: what
// follows its first '=', less one line end; no '=' keeps the field.
void evaluateinto(HWND dlg, const std::string &line) {
  // The command runs with its output captured, and the text is copied before the capture ends.
  // From "x = 5" and a line end, the part after the first '=' without that line end is left, " 5",
  // with its leading space.
  char *buf = WinitFakeIo();
  docmd(line.c_str(), 1);
  std::string out = buf ? buf : "";
  WinStopFakeIo();
  size_t eq = out.find('=');
  if (eq == std::string::npos) return;
  out.erase(0, eq + 1);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  SetDlgItemText(dlg, ID_VALUE, out.c_str());
}

void variablecommand(HWND tree, int id, VarRecord *v) {
  const std::string &q = projstate.qualified;
  // Null for a structure member, which leaves out the file both in the info text and in the break
  // commands.
  FileRecord *file = fileofrecord(v);
  switch (id) {
    case 995: {
      std::string msg = "at " + hex((uint32_t)v->value) + " " + text(vardecl(v));
      if (file) msg += std::string(" (in ") + text(file->name) + ")";
      infobox("Info", msg);
      break;
    }
    case 996: docmd((std::string("xref ") + text(v->name)).c_str(), 1); break;
    case 997: {
      char *buf = WinitFakeIo();
      docmd(("eval " + q).c_str(), 1);
      std::string out = buf ? buf : "";
      if (!out.empty()) infobox("Evaluate", out);
      WinStopFakeIo();
      break;
    }
    case 998: docmd(("monit " + q).c_str(), 1); break;
    case 999:
      if (noupdate(v->type)) break;
      // The dialog works on its own copy of the name, since projstate.qualified changes with each
      // popup opened on a variable.
      projstate.updatename = q;
      DialogBoxParam(FrameInstance(), "WINCVARUPDATE", tree, ProjectUpdateDlgProc, 0);
      break;
    case 1000: case 1001: case 1002: {
      // Indexed by id - 1000, so 1001 takes "/t:r ". For a file-scope variable count in main.c the
      // arguments become "/t:r main.c:count", for a member "/t:r s.a".
      static const char *const kinds[] = {"/t:a ", "/t:r ", "/t:w "};
      std::string args = kinds[id - 1000];
      if (file) args += std::string(text(file->name)) + ":";
      cmd_dbreak((args + q).c_str(), 1);
      break;
    }
  }
}

void ProjectTreeCommand(HWND tree, int id) {
  // The record is looked up again in the model before use, so data that no longer names a listed
  // function or a variable does nothing. The id then has to fit the kind: 990 to 994 for
  // functions, 995 to 1002 for variables.
  LPARAM data = itemdata(projstate.clickedtree, projstate.clicked);
  if (data <= FUNCCOREFOLDER) return;
  if (id >= 990 && id <= 994) {
    if (FunctionRecord *fn = asfunction(data)) functioncommand(id, fn);
  } else if (id >= 995 && id <= 1002) {
    if (VarRecord *v = asvariable(data)) variablecommand(tree, id, v);
  }
}

LRESULT CALLBACK ProjectTreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEMOVE:
      projstate.lastmove = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      break;
    case WM_RBUTTONDOWN:
      projstate.lastmove = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ProjectTreePopup(h, lp);
      // The press is not passed on to the tree view; ProjectTreePopup() has already selected the
      // item.
      return 0;
    case WM_LBUTTONDBLCLK:
      projstate.lastmove = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (ProjectTreeDoubleClick(h, lp)) return 0;
      break;
    case WM_COMMAND: ProjectTreeCommand(h, LOWORD(wp)); return 0;
    case WM_CLOSE:
    case WM_DESTROY: {
      int i = treeindex(h);
      // Clears the slot so that later calls do not use a dead window. When DestroyProjectTrees()
      // is at work the slot is already empty and treeindex() answers -1.
      if (i >= 0) projstate.trees[i] = nullptr;
      if (projstate.clickedtree == h) projstate.clickedtree = nullptr, projstate.clicked = nullptr;
      break;
    }
  }
  // Everything not taken above goes to the platform's tree view, whose procedure
  // RegisterProjectWindowClass() saved.
  return CallWindowProc(projstate.treeproc, h, msg, wp, lp);
}

INT_PTR CALLBACK ProjectUpdateDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  const std::string &q = projstate.updatename;
  switch (msg) {
    case WM_INITDIALOG: evaluateinto(dlg, "eval " + q); return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp);
      if (id == ID_FORMAT) {
        POINT p{60, 80};
        ClientToScreen(dlg, &p);
        // With TPM_RETURNCMD the chosen id is the return value and no WM_COMMAND is sent; 0 means
        // the menu was dismissed and matches none of the formats below.
        UINT choice = projstate.fmtpopup ? (UINT)TrackPopupMenu(projstate.fmtpopup, TPM_LEFTBUTTON | TPM_RETURNCMD, p.x,
                                                                p.y, 0, dlg, nullptr)
                                         : 0;
        static const struct {
          UINT id;
          char letter;
        } formats[] = {{710, 'c'}, {717, 'b'}, {711, 'o'}, {712, 'd'}, {713, 'u'}, {714, 'x'}};
        // The id selects the format letter: 714 runs "eval /x " and the name, and the field then
        // shows the value in that format.
        for (const auto &f : formats)
          if (f.id == choice) evaluateinto(dlg, std::string("eval /") + f.letter + " " + q);
      } else if (id == ID_OK) {
        std::string v;
        if (HWND field = GetDlgItem(dlg, ID_VALUE)) {
          int n = GetWindowTextLength(field);
          // One character more than the text length, for the terminator GetWindowText writes. For
          // "42" the buffer has 3 characters and is cut back to 2, so no zero byte ends up in the
          // command.
          v.assign((size_t)(n > 0 ? n : 0) + 1, '\0');
          GetWindowText(field, &v[0], n + 1);
          v.resize(strlen(v.c_str()));
        }
        // An empty field leaves the dialog open and sends no command. Otherwise the command reads
        // like "updat s.a=42".
        if (v.empty()) return TRUE;
        docmd(("updat " + q + "=" + v).c_str(), 1);
        EndDialog(dlg, 1);
      } else if (id == ID_CANCEL || id == IDCANCEL) {
        EndDialog(dlg, 0);
      }
      return TRUE;
    }
  }
  return FALSE;
}

// ----------------------------------------------------------- registering
void ProjectErrorBox(const char *msg) {
  const char *texts[] = {msg, nullptr};
  ErrorBox(texts);
}

int BuildProjectImageLists(void) {
  HINSTANCE inst = FrameInstance();
  projstate.treeimages = ImageList_Create(18, 15, ILC_COLOR, NIMAGES, 0);
  if (!projstate.treeimages) {
    ProjectErrorBox("CAN'T CREATE THE IMAGE LIST ");
    return 0;
  }
  for (const char *name : imagenames) {
    HBITMAP b = (HBITMAP)LoadImage(inst, name, IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT);
    if (!b) {
      ProjectErrorBox((std::string("CANT LOAD ") + name + " ").c_str());
      // Goes on to report other missing pictures too. The count below then fails, as one skipped
      // picture would shift the indexes of those after it.
      continue;
    }
    ImageList_Add(projstate.treeimages, b, nullptr);
    // The image list keeps its own copy of the picture, so the loaded bitmap can be deleted at
    // once.
    DeleteObject(b);
  }
  if (ImageList_GetImageCount(projstate.treeimages) != NIMAGES) {
    ProjectErrorBox("IMAGE LIST INCOMPLETE ");
    return 0;
  }
  projstate.tabimages = ImageList_Create(18, 18, ILC_COLOR | ILC_MASK, 3, 0);
  if (!projstate.tabimages) {
    ProjectErrorBox("CAN'T CREATE THE ICON IMAGE LIST ");
    return 0;
  }
  // This order fixes the tab images as variables 0, files 1 and functions 2, which the tabs table
  // in CreateProjectWindow() refers to.
  for (const char *name : {"VARSIcon", "FILEIcon", "FUNCIcon"}) {
    HICON icon = (HICON)LoadImage(inst, name, IMAGE_ICON, 18, 18, 0);
    ImageList_AddIcon(projstate.tabimages, icon);
    if (icon) DestroyIcon(icon);
  }
  projstate.funcres = LoadMenu(inst, "TFUNCPOPUP");
  projstate.varres = LoadMenu(inst, "TVARPOPUP");
  projstate.fmtres = LoadMenu(inst, "MINFMTPOPUP");
  projstate.funcpopup = projstate.funcres ? GetSubMenu(projstate.funcres, 0) : nullptr;
  projstate.varpopup = projstate.varres ? GetSubMenu(projstate.varres, 0) : nullptr;
  projstate.fmtpopup = projstate.fmtres ? GetSubMenu(projstate.fmtres, 0) : nullptr;
  return 1;
}

void freeresources(void) {
  for (HIMAGELIST *il : {&projstate.treeimages, &projstate.tabimages})
    if (*il) ImageList_Destroy(*il);
  for (HMENU m : {projstate.funcres, projstate.varres, projstate.fmtres})
    if (m) DestroyMenu(m);
  if (projstate.closemap) DeleteObject(projstate.closemap);
  if (projstate.treeicon) DestroyIcon(projstate.treeicon);
  // Also clears treeproc, which ProjectTreeProc() needs for each message it passes on, so the
  // trees have to be gone by now.
  projstate = ProjectState{};
}

}  // namespace

// ------------------------------------------------------------- interface
std::string ProjectFunctionText(const char *name, const char *params) {
  return std::string(text(name)) + "(" + text(params) + ")";
}

std::string ProjectVariableText(const VarRecord *rec) {
  std::string s = text(rec->name);
  int base = derivbase(rec);
  // Adds one bracket pair for each leading array level and stops at the first other derivation: a
  // 3 by 4 array m gives "m[3][4]", an array of 8 pointers p gives "p[8]".
  for (int i = 0; i < (int)DT_MAXLEVELS && dt_step(rec->type, i) == DT_DERIV_ARRAY; i++)
    s += "[" + std::to_string((int32_t)derivword(rec, base + i)) + "]";
  return s;
}

std::string corefolderlabel(int core, const char *word) {
  std::string label = corelabel(core);
  // Takes the brackets off the core's label: "[A]" has 3 characters, so 1 is kept and the folder
  // reads "A Functions". A label of just "[]" becomes empty.
  if (!label.empty() && label[0] == '[') label = label.size() > 2 ? label.substr(1, label.size() - 2) : "";
  return label + " " + word;
}

HWND ProjectTabControl(void) { return projstate.tab; }
HWND ProjectTree(int tab) { return tab >= 0 && tab < NTREES ? projstate.trees[tab] : nullptr; }

int RegisterProjectWindowClass(void) {
  // Releases what an earlier registration left, also one that failed halfway. It has to come
  // first, because it resets the state that the lines below fill.
  freeresources();
  if (!BuildProjectImageLists()) return 0;
  HINSTANCE inst = FrameInstance();
  projstate.treeicon = LoadIcon(inst, "TREEIcon");
  WNDCLASS wc{};
  // TEVTREE is a copy of the platform's tree view class with another procedure. Starting from its
  // full class data keeps the extra window bytes that the original procedure relies on.
  if (!GetClassInfo(nullptr, WC_TREEVIEW, &wc)) {
    ProjectErrorBox(" CANT GET TREEVIEW ");
    ExitDebugger(2);
    return 0;
  }
  // Has to be saved before lpfnWndProc is replaced below, or ProjectTreeProc() would end up
  // calling itself.
  projstate.treeproc = wc.lpfnWndProc;
  wc.hInstance = inst;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = nullptr;
  wc.lpfnWndProc = ProjectTreeProc;
  wc.lpszClassName = "TEVTREE";
  if (!RegisterClass(&wc)) {
    ProjectErrorBox(" CANT REGISTER TEVTREE ");
    ExitDebugger(3);
    return 0;
  }
  WNDCLASS host{};
  host.style = CS_DBLCLKS;
  host.lpfnWndProc = ProjectHostProc;
  host.hInstance = inst;
  host.hIcon = projstate.treeicon;
  host.hCursor = LoadCursor(nullptr, IDC_ARROW);
  host.hbrBackground = (HBRUSH)(COLOR_3DFACE + 1);
  host.lpszClassName = "PHOSTWIN";
  if (!RegisterClass(&host)) return 0;
  projstate.closemap = (HBITMAP)LoadImage(inst, "CLOSEMAP", IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS);
  return 1;
}

void UnregisterProjectWindowClass(void) {
  // A class cannot be unregistered while a window of it exists, so the panel and the trees have to
  // be destroyed before this call.
  UnregisterClass("PHOSTWIN", FrameInstance());
  UnregisterClass("TEVTREE", FrameInstance());
  freeresources();
  guiwnds.projwnd = nullptr;
}

void CreateProjectWindow(void) {
  // Done before the early return, so the button shows as checked even when the panel already
  // exists or there is no main window.
  mainlink.checkbutton(301, 1);
  HWND main = guiwnds.mainwnd;
  if (guiwnds.projwnd || !main) return;
  RECT c;
  GetClientRect(main, &c);
  if (bars.statusbar) c.bottom -= bars.statush;
  if (bars.buttonbar) c.top += bars.buttonh;
  // The panel's own parts start afresh (a debugger started again in one
  // process finds the last run's handles gone).
  projstate.tab = projstate.closebtn = nullptr;
  for (HWND &t : projstate.trees) t = nullptr;
  projstate.clickedtree = nullptr;
  projstate.clicked = nullptr;
  HWND panel = CreateWindowEx(0, "PHOSTWIN", "Project", WS_CHILD | WS_VISIBLE | WS_THICKFRAME, 0, c.top,
                              (c.right - c.left) / 5, c.bottom - c.top + 1, main, nullptr, FrameInstance(), nullptr);
  if (!panel) return;
  // Set before the close button is made, since createclosebutton() takes both its parent and its
  // position from this handle.
  guiwnds.projwnd = panel;
  createclosebutton();
  guiwnds.projhidden = 0;
  RECT p;
  GetClientRect(panel, &p);
  HWND tab = CreateWindowEx(0, WC_TABCONTROL, "",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_TOOLTIPS | TCS_FIXEDWIDTH | TCS_BOTTOM, 5, 20,
                            p.right - 10, p.bottom - 25, panel, nullptr, FrameInstance(), nullptr);
  projstate.tab = tab;
  if (!tab) return;
  if (bars.statusfont) SendMessage(tab, WM_SETFONT, (WPARAM)bars.statusfont, 0);
  // TCM_SETITEMSIZE answers the previous size. The 20 by 20 sent here only serves to learn the
  // height the control had chosen, and the next line sets that height again with the proper width.
  projstate.tabh = HIWORD(SendMessage(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(20, 20)));
  SendMessage(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(tabwidth(p.right - 15), projstate.tabh));
  SendMessage(tab, TCM_SETIMAGELIST, 0, (LPARAM)projstate.tabimages);
  mainlink.layout(1);
  static const struct {
    const char *label;
    int image;
  } tabs[] = {{"Files", 1}, {"Functions", 2}, {"Variables", 0}};
  for (int i = 0; i < 3; i++) {
    TCITEM it{};
    it.mask = TCIF_TEXT | TCIF_IMAGE;
    it.pszText = (LPSTR)tabs[i].label;
    it.iImage = tabs[i].image;
    SendMessage(tab, TCM_INSERTITEM, (WPARAM)i, (LPARAM)&it);
  }
}

void ToggleProjectWindow(void) {
  HWND panel = guiwnds.projwnd;
  if (!panel) {
    // Without a panel there is nothing to switch, and the panel is only marked as hidden;
    // CreateProjectWindow() clears the mark again.
    guiwnds.projhidden = 1;
    return;
  }
  // The flag changes before the layout call, so that whatever reads it there sees the new state.
  guiwnds.projhidden = !guiwnds.projhidden;
  int shown = !guiwnds.projhidden;
  mainlink.checkbutton(301, shown);
  mainlink.layout(1);
  if (shown) {
    createclosebutton();
  } else if (projstate.closebtn) {
    DestroyWindow(projstate.closebtn);
    projstate.closebtn = nullptr;
  }
  ShowWindow(panel, shown ? SW_SHOW : SW_HIDE);
  if (guiwnds.mainwnd) CheckMenuItem(GetMenu(guiwnds.mainwnd), 301, MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
}

void ShowProjectWindow(int show) {
  // Returns when the panel is already as asked, because ToggleProjectWindow() only flips the state
  // and would otherwise do the opposite. A panel that does not exist counts as hidden.
  if ((show != 0) == (guiwnds.projwnd && !guiwnds.projhidden)) return;
  if (show && !guiwnds.projwnd) return;   // nothing to show before the panel exists
  ToggleProjectWindow();
}

void DestroyProjectTrees(void) {
  for (HWND &t : projstate.trees)
    if (t) {
      HWND tree = t;
      // The slot is emptied before the window goes, so the WM_DESTROY handled during the call
      // finds no tree of that handle.
      t = nullptr;
      DestroyWindow(tree);
    }
  projstate.clickedtree = nullptr;
  projstate.clicked = nullptr;
  projstate.lastcore[0] = projstate.lastcore[1] = nullptr;
}

void BuildProjectTrees(int build) {
  // Without the panel (a batch run) there is nothing to build into.
  if (!projstate.tab || !IsWindow(projstate.tab)) {
    DestroyProjectTrees();
    return;
  }
  CursorWait();
  // The old trees go first, also when build is 0 or no file is loaded: their items hold pointers
  // to records of the program model.
  DestroyProjectTrees();
  if (!build || !dbgmodel.filechain) {
    CursorStd();
    return;
  }
  RECT d = displayrect();
  static const char *const failures[NTREES] = {"CANT CREATE FILE TREE WINDOW ", "CANT CREATE FUNC TREE WINDOW ",
                                               "CANT CREATE DATA TREE WINDOW "};
  for (int i = 0; i < NTREES; i++) {
    // Created without WS_VISIBLE; ShowProjectTab() at the end shows the one that belongs to the
    // selected tab, so the trees are filled while hidden. A tree that could not be created is
    // reported and skipped, and the others still work.
    projstate.trees[i] =
        CreateWindowEx(WS_EX_CLIENTEDGE, "TEVTREE", "Tree View",
                       WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, d.left, d.top,
                       d.right - d.left, d.bottom - d.top, projstate.tab, (HMENU)1000, FrameInstance(), nullptr);
    if (!projstate.trees[i]) puterr(failures[i], nullptr);
  }
  void (*const fills[NTREES])(HWND) = {fillfiles, fillfunctions, fillvariables};
  for (int i = 0; i < NTREES; i++)
    if (HWND tree = projstate.trees[i]) {
      SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)projstate.treeimages);
      fills[i](tree);
    }
  ShowProjectTab(projstate.tab, (int)SendMessage(projstate.tab, TCM_GETCURSEL, 0, 0));
  CursorStd();
}

extern "C" void ApplicationTreeDisplay(int show) { ShowProjectWindow(show); }
