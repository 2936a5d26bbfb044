// krellim: the OSEK kernel awareness. Started by the kernel upper layer, it
// reads an ORTI file, checks its formulas against the loaded program, adds
// the Kernel Browser and one item per object type to the "Kernel" popup, and
// shows the objects in trees whose value labels follow every refresh.
#include <cctype>
#include <cstring>
#include <string>

#include "aware.h"
#include "kit.h"
#include "orti.h"

namespace {

// Images of the trees, in the image list's order.
enum { IMG_COBJ, IMG_OOBJ, IMG_CINST, IMG_OINST, IMG_VALUE };
// Item data of the tree items.
enum { ITEM_OBJECT = 1, ITEM_INSTANCE, ITEM_VALUE };
// krellim's ids lie inside the block kernavo reserved: at most this many types.
enum { MAX_TYPES = 256 };

// A single instance serves the whole library, because the hooks, window procedures and callbacks
// receive no context pointer. KernelInit fills it before anything else here runs.
struct KrellimState {
  HINSTANCE tevmodule, self;
  HWND mainwnd, mdi;
  int menupos;
  // The browser's command is first and the object types take first + 1 up to last. With first 1000
  // and three types, last is 1003.
  int first, last;          // F and L = F + N
  HWND browser;             // the Kernel Browser's host, when open
  // Non-null only while the browser's tree exists; UpdateCallback uses it to decide whether there
  // is anything to relabel.
  HWND browsertree;
  int mnemonics[26];        // letters taken, for the life of the library
  HIMAGELIST images;
  int registered;
  WNDPROC treeproc;
  HHOOK msghook, filterhook;
  void *statuscb, *updatecb;
  char filename[510];       // the ORTI dialog keeps its last choice
};
KrellimState krellim;

// Must keep the order of the IMG_ values: the images are appended in this order, and the tree
// items refer to them by index.
const char *const bitmaps[] = {"COBJMAP", "OOBJMAP", "CINSTMAP", "OINSTMAP", "VALUEMAP"};

int evaluate(int flags, const char *text, int *isfloat, int32_t *v32, double *v64) {
  return tev.Expression(flags, text, isfloat, v32, v64);
}

// Image list and classes, once per process; false (after its box) when a
// piece is missing.
bool registerwindows();

// Menu ids are assigned in buildmenu, so a lookup means something only after that; an id without a
// type gives null.
OrtiObjectType *typeofid(int id) {
  for (OrtiObjectType *t = ortimodel.types; t; t = t->next)
    if (t->menuid == id) return t;
  return nullptr;
}

// Needs the class and the image list from registerwindows. The tree fills the host's client area
// here, and HostProc keeps it that way on later resizes.
HWND createtree(HWND host) {
  RECT rc;
  GetClientRect(host, &rc);
  HWND tree = CreateWindowEx(0, "OSEKTREE", "Tree View",
                             WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                             0, 0, rc.right, rc.bottom, host, nullptr, krellim.self, nullptr);
  if (tree) SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)krellim.images);
  return tree;
}

// Each value remembers its item in one of two slots, so the browser and the type's own window can
// be open together and relabel can reach both. A slot is meaningful only while its tree exists.
void addvalues(HWND tree, HTREEITEM parent, OrtiInstance *inst, bool browser) {
  for (OrtiValue *v = inst->values; v; v = v->next) {
    HTREEITEM item = AddTreeItem(tree, parent, OrtiValueLabel(v, evaluate), IMG_VALUE, ITEM_VALUE);
    (browser ? v->browseritem : v->viewitem) = item;
  }
}

void openbrowser() {
  if (krellim.browser) {
    SendMessage(krellim.mdi, WM_MDIACTIVATE, (WPARAM)krellim.browser, 0);
    return;
  }
  HWND host = CreateMdiChild(krellim.mdi, "OSEKHOST", "Kernel Browser", krellim.self);
  if (!host) return;
  tev.MDIUpdate();
  krellim.browser = host;
  HWND tree = createtree(host);
  krellim.browsertree = tree;
  if (!tree) return;
  OrtiEvaluateEnums(evaluate);
  for (OrtiObjectType *t = ortimodel.types; t; t = t->next) {
    // Types without instances get no branch here; buildmenu greys their menu items for the same
    // case.
    if (!t->instances) continue;
    HTREEITEM root = AddTreeItem(tree, TVI_ROOT, t->name, IMG_COBJ, ITEM_OBJECT);
    for (OrtiInstance *i = t->instances; i; i = i->next)
      addvalues(tree, AddTreeItem(tree, root, i->name, IMG_CINST, ITEM_INSTANCE), i, true);
  }
}

void opentype(OrtiObjectType *t) {
  if (t->view) {
    // The view field holds the tree, not the MDI child, so the window to activate is its parent.
    SendMessage(krellim.mdi, WM_MDIACTIVATE, (WPARAM)GetParent((HWND)t->view), 0);
    return;
  }
  if (!t->instances) return;
  HWND host = CreateMdiChild(krellim.mdi, "OSEKHOST", t->name, krellim.self);
  if (!host) return;
  tev.MDIUpdate();
  HWND tree = createtree(host);
  t->view = tree;
  if (!tree) return;
  OrtiEvaluateEnums(evaluate);
  for (OrtiInstance *i = t->instances; i; i = i->next)
    addvalues(tree, AddTreeItem(tree, TVI_ROOT, i->name, IMG_CINST, ITEM_INSTANCE), i, false);
}

LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      // WM_SIZE can arrive while the host is being created, before it has a tree; the lookup then
      // gives null and nothing is moved. The message still goes on to DefMDIChildProc, which MDI
      // children need for maximising and restoring.
      if (HWND tree = FindWindowEx(h, nullptr, "OSEKTREE", nullptr))
        MoveWindow(tree, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      break;
    case WM_NOTIFY: {
      const NMTREEVIEW *nm = (const NMTREEVIEW *)lp;
      if (nm->hdr.code == (UINT)TVN_ITEMEXPANDING) {
        // Only a plain expand counts as opening. TVE_TOGGLE carries both the expand and the
        // collapse bit and therefore selects the closed image.
        bool open = (nm->action & TVE_EXPAND) != 0 && !(nm->action & TVE_COLLAPSE);
        HWND tree = nm->hdr.hwndFrom;
        LPARAM kind = TreeItemData(tree, nm->itemNew.hItem);
        if (kind == ITEM_OBJECT) SetTreeItemImage(tree, nm->itemNew.hItem, open ? IMG_OOBJ : IMG_COBJ);
        else if (kind == ITEM_INSTANCE) SetTreeItemImage(tree, nm->itemNew.hItem, open ? IMG_OINST : IMG_CINST);
        // Zero lets the expansion go ahead; a nonzero answer would block it.
        return 0;
      }
      break;
    }
    case WM_DESTROY: tev.MDIUpdate(); break;
  }
  return DefMDIChildProc(h, msg, wp, lp);
}

// Forgets a tree as it is destroyed, so that the next refresh does not send messages to a dead
// window and the next menu command builds a new one. The parent still exists at this point, which
// is what tells the browser's tree from a type's view.
LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    if (GetParent(h) == krellim.browser) {
      krellim.browser = nullptr;
      krellim.browsertree = nullptr;
    } else {
      for (OrtiObjectType *t = ortimodel.types; t; t = t->next)
        if (t->view == h) t->view = nullptr;
    }
  }
  return CallWindowProc(krellim.treeproc, h, msg, wp, lp);
}

// Evaluates every value of the type again, but SetTreeItemText writes only the labels that differ,
// so an unchanged tree is not redrawn.
void relabel(HWND tree, OrtiObjectType *t, bool browser) {
  for (OrtiInstance *i = t->instances; i; i = i->next)
    for (OrtiValue *v = i->values; v; v = v->next)
      SetTreeItemText(tree, (HTREEITEM)(browser ? v->browseritem : v->viewitem), OrtiValueLabel(v, evaluate));
}

// The refresh comes after every command, a printed line's too: it visits
// the trees this extension keeps, not every window of the frame.
void UpdateCallback(int) {
  if (HWND tree = krellim.browsertree)
    for (OrtiObjectType *t = ortimodel.types; t; t = t->next) relabel(tree, t, true);
  for (OrtiObjectType *t = ortimodel.types; t; t = t->next)
    if (HWND view = (HWND)t->view) relabel(view, t, false);
}

void StatusCallback(int running) {
  // Only the value 1 greys the Kernel popup as a whole; any other value enables it again.
  EnableMenuItem(GetMenu(krellim.mainwnd), krellim.menupos, MF_BYPOSITION | (running == 1 ? MF_GRAYED : MF_ENABLED));
}

bool registerwindows() {
  // A later start in the same process reuses the classes and images.
  if (krellim.registered) return true;
  // The bitmaps must be registered before AddBitmapImage loads them by name. Index 3, for example,
  // gets 0x20a040 and, being odd, SHAPE_OPEN, which makes it the open instance image.
  for (int i = 0; i < 5; i++) RegisterAwareBitmap(krellim.self, bitmaps[i], i < 2 ? 0x2060c0 : i < 4 ? 0x20a040 : 0xc0a020,
                                                  i == 4 ? SHAPE_LEAF : (i & 1) ? SHAPE_OPEN : SHAPE_CLOSED);
  bool ok = true;
  krellim.images = ImageList_Create(18, 15, ILC_COLOR | ILC_MASK, 5, 0);
  if (!krellim.images) {
    AwareBox("CAN'T CREATE THE IMAGE LIST ");
    ok = false;
  } else {
    // The loop goes on after a failure, so each missing bitmap gets its own box.
    for (const char *name : bitmaps)
      if (!AddBitmapImage(krellim.images, krellim.self, name)) {
        AwareBox(("CANT LOAD " + std::string(name) + " ").c_str());
        ok = false;
      }
    // AddBitmapImage does not report a failed append, so the count is what proves that the IMG_
    // indexes are right.
    if (ok && ImageList_GetImageCount(krellim.images) != 5) {
      AwareBox("IMAGE LIST INCOMPLETE ");
      ok = false;
    }
  }
  if (ok) {
    WNDCLASS wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HostProc;
    wc.hInstance = krellim.self;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "OSEKHOST";
    ok = RegisterClass(&wc) &&
         RegisterSuperclass(krellim.self, WC_TREEVIEW, "OSEKTREE", TreeProc, &krellim.treeproc,
                            (HBRUSH)(COLOR_WINDOW + 1));
  }
  // Undoes the partial work and leaves registered at 0, so that another attempt starts from the
  // beginning.
  if (!ok) {
    if (krellim.images) ImageList_Destroy(krellim.images);
    krellim.images = nullptr;
    UnregisterClass("OSEKHOST", krellim.self);
    AwareBox("Can't Register Windows for OSEK ");
    return false;
  }
  krellim.registered = 1;
  return true;
}

// "&Kernel Browser" takes the k; each type then its first free letter.
std::string mnemonic(const std::string &name) {
  // The result is lower-cased apart from its first letter. If "TASK" has become "&Task", then
  // "TIMER" finds t taken, marks i and becomes "T&imer". When all its letters are taken, a name
  // goes without a marker; an empty name stays empty.
  std::string label = name;
  for (char &c : label) c = (char)tolower((unsigned char)c);
  for (size_t i = 0; i < label.size(); i++) {
    char c = label[i];
    if (c >= 'a' && c <= 'z' && !krellim.mnemonics[c - 'a']) {
      krellim.mnemonics[c - 'a'] = 1;
      label.insert(i, "&");
      break;
    }
  }
  // When the marker heads the label, the letter to capitalise is the one after it.
  size_t at = label[0] == '&' ? 1 : 0;
  if (at < label.size()) label[at] = (char)toupper((unsigned char)label[at]);
  return label;
}

void buildmenu() {
  HMENU popup = GetSubMenu(GetMenu(krellim.mainwnd), krellim.menupos);
  AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenu(popup, MF_STRING, krellim.first, "&Kernel Browser");
  // Reserved before the types are named, or one of them could claim the browser's letter.
  krellim.mnemonics['k' - 'a'] = 1;
  AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  int id = krellim.first;
  for (OrtiObjectType *t = ortimodel.types; t; t = t->next) {
    // Greyed types use up an id too, so the ids run without gaps from first + 1.
    t->menuid = ++id;
    AppendMenu(popup, MF_STRING | (t->instances ? 0 : MF_GRAYED), id, mnemonic(t->name).c_str());
  }
  // Without any types this equals first, and the range tests in the hooks then match the browser
  // alone.
  krellim.last = id;
}

std::string targetfolder() {
  const char *target = tev.GetTargetFileName();
  return target ? FolderOf(target) : std::string();
}

}  // namespace

// The upper layer calls this before KernelInit and goes on only when the result is nonzero.
KIT_EXPORT int KernelRegister(void) { return 1; }

// Runs the popup's commands as they are taken from the message queue. PM_REMOVE is required
// because a message that is only peeked at stays queued and would be seen again. Every message is
// passed on, so other hooks and the frame still receive it.
KIT_EXPORT LRESULT CALLBACK HookProc(int code, WPARAM wp, LPARAM lp) {
  const MSG *m = (const MSG *)lp;
  if (code == HC_ACTION && (wp & PM_REMOVE) && m && m->message == WM_COMMAND) {
    // The whole wParam is compared, not its low word: a menu command has zero in the high word, so
    // a control notification with a nonzero code there does not match.
    int id = (int)m->wParam;
    if (id == krellim.first) openbrowser();
    else if (id > krellim.first && id <= krellim.last)
      if (OrtiObjectType *t = typeofid(id)) opentype(t);
  }
  return CallNextHookEx(krellim.msghook, code, wp, lp);
}

KIT_EXPORT int MenuSelect(int id) {
  if (id == krellim.first) {
    tev.LeftStatus("Browse Kernel Structures");
  } else if (OrtiObjectType *t = id > krellim.first && id <= krellim.last ? typeofid(id) : nullptr) {
    std::string text = "Browse Kernel " + t->name + "(s)";
    tev.LeftStatus(text.c_str());
  }
  return 0;
}

KIT_EXPORT LRESULT CALLBACK HookMenuProc(int code, WPARAM wp, LPARAM lp) {
  const MSG *m = (const MSG *)lp;
  if (code == MSGF_MENU && m && m->message == WM_MENUSELECT) {
    int id = LOWORD(m->wParam);
    if (id >= krellim.first && id <= krellim.last) {
      MenuSelect(id);
      // Nonzero marks the message as handled and ends the hook chain for krellim's own items; all
      // other messages go on.
      return 1;
    }
  }
  return CallNextHookEx(krellim.filterhook, code, wp, lp);
}

// Everything that can fail or be cancelled comes before buildmenu, so a zero return leaves the
// popup unchanged. The upper layer greys its "Select" item only after a nonzero return, so the
// user can try again.
KIT_EXPORT int KernelInit(HINSTANCE tevmodule, HINSTANCE self, HWND mainwnd, HWND mdi, int menupos, int first) {
  krellim.tevmodule = tevmodule;
  krellim.self = self;
  krellim.mainwnd = mainwnd;
  krellim.mdi = mdi;
  krellim.menupos = menupos;
  // Keeps the range of type ids empty until buildmenu has run.
  krellim.first = krellim.last = first;
  if (!BindTevFuncsShort(tevmodule)) return 0;

  std::string folder = targetfolder();
  OPENFILENAME ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = mainwnd;
  ofn.lpstrFilter = "Orti Files(*.ort)\0*.ort\0Orti Files(*.orti)\0*.orti\0All Files(*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = krellim.filename;
  ofn.nMaxFile = sizeof krellim.filename;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = "Orti File Selection";
  // OFN_NOCHANGEDIR keeps the dialog from changing the current directory of the whole process.
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) return 0;

  tev.LeftStatus("Reading Orti File ... ");
  // A nonzero result means failure, here and for CheckOrtiModel below.
  if (ReadOrtiFile(krellim.filename)) {
    AwareBox("Incorrect ORTI file. Please check ORTI.LOG");
    return 0;
  }
  int ntypes = 0;
  for (OrtiObjectType *t = ortimodel.types; t; t = t->next) ntypes++;
  // The upper layer reserves 267 ids and passes number 10 of them as first. The browser takes that
  // one, which leaves 11 to 266, exactly 256 ids; more types would run into ids reserved by
  // others.
  if (ntypes > MAX_TYPES) {
    FreeOrtiModel();
    AwareBox("Too many object types in ORTI file");
    return 0;
  }
  tev.LeftStatus("Checking Orti File ... ");
  if (CheckOrtiModel(evaluate)) {
    FreeOrtiModel();
    AwareBox("Incorrect ORTI file. Please check ORTICHK.LOG");
    return 0;
  }
  tev.LeftStatus("");
  if (!registerwindows()) {
    FreeOrtiModel();
    return 0;
  }
  buildmenu();
  DWORD thread = GetCurrentThreadId();
  // Both hooks are limited to this thread, and their procedures are found by exported name, so
  // renaming either export breaks this step. Hooks and callbacks come last because they use the
  // model, the menu ids and the window classes.
  krellim.msghook = SetWindowsHookEx(WH_GETMESSAGE, (HOOKPROC)GetProcAddress(self, "HookProc"), self, thread);
  krellim.filterhook = SetWindowsHookEx(WH_MSGFILTER, (HOOKPROC)GetProcAddress(self, "HookMenuProc"), self, thread);
  krellim.statuscb = tev.RegisterStatusFunction(StatusCallback);
  krellim.updatecb = tev.RegisterUpdateFunction(UpdateCallback);
  return 1;
}
