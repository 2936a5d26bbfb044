// State shared by the layer's source files; not for callers.
#pragma once
#include "winapi.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <pthread.h>

namespace wa {

// The layer's recursive lock. Every call of the layer takes it, and a line
// printed into an edit made hundreds of calls: a take costs one atomic
// operation, a nested take none, and only a thread that finds it held waits
// in the kernel.
class LayerMutex {
 public:
  void lock() {
    pthread_t me = pthread_self();
    if (owner.load(std::memory_order_relaxed) == me) {
      depth++;
      return;
    }
    int c = 0;
    if (!state.compare_exchange_strong(c, 1, std::memory_order_acquire)) {
      // Taken: say that a thread waits (2) and sleep until it is let go.
      if (c != 2) c = state.exchange(2, std::memory_order_acquire);
      while (c != 0) {
        state.wait(2, std::memory_order_relaxed);
        c = state.exchange(2, std::memory_order_acquire);
      }
    }
    owner.store(me, std::memory_order_relaxed);
    depth = 1;
  }
  bool try_lock() {
    pthread_t me = pthread_self();
    if (owner.load(std::memory_order_relaxed) == me) {
      depth++;
      return true;
    }
    int c = 0;
    if (!state.compare_exchange_strong(c, 1, std::memory_order_acquire)) return false;
    owner.store(me, std::memory_order_relaxed);
    depth = 1;
    return true;
  }
  void unlock() {
    if (--depth > 0) return;
    owner.store(0, std::memory_order_relaxed);
    if (state.exchange(0, std::memory_order_release) == 2) state.notify_one();
  }

 private:
  std::atomic<int> state{0};   // 0 free, 1 held, 2 held and waited for
  // Set only by the holder and cleared before it lets go: a thread finds
  // itself here only while it holds the lock (no thread is 0).
  std::atomic<pthread_t> owner{0};
  int depth = 0;   // the holder's alone
};

// One lock guards the tables. It is never held while a window procedure,
// hook or callback runs, so those may call back into the layer freely.
extern LayerMutex mx;
extern std::condition_variable_any cv;   // any queue changed
// Says that something may wait in a queue: wakes waiting threads and lets
// the next peek look again.
void wake();

std::string lower(const std::string &s);
bool ieq(const char *a, const char *b);
uintptr_t newid();                      // fresh handle value
DWORD curthread();

// A resource or class name: a number (MAKEINTRESOURCE, "#123") or a text
// compared without case.
struct ResName {
  bool isint = false;
  UINT id = 0;
  std::string text;   // upper-cased
  bool operator<(const ResName &o) const {
    if (isint != o.isint) return isint;
    return isint ? id < o.id : text < o.text;
  }
  bool operator==(const ResName &o) const { return isint == o.isint && (isint ? id == o.id : text == o.text); }
};
ResName resname(LPCSTR name);

// ------------------------------------------------------------- classes
struct ClassRec {
  std::string name;     // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsextra = 0, wndextra = 0;
  HINSTANCE inst = nullptr;
  HICON icon = nullptr, iconsm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menuname = nullptr;
  std::string menutext;   // owned copy when menuname is a text
  std::vector<uint8_t> clsbytes;
  bool system = false;
  int windows = 0;         // live windows of the class
};
ClassRec *findclass(LPCSTR name, HINSTANCE inst);
void registersystemclasses();
ATOM registersystem(const char *name, WNDPROC proc, int extra, UINT style);

// ------------------------------------------------------- control states
struct ScrollState {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0, track = 0;
  bool enabled = true;
  UINT arrows = 0;       // ESB_DISABLE_LTUP / ESB_DISABLE_RTDN from EnableScrollBar
  int pressed = -1;      // the part held down while tracking (SB_LINEUP..SB_PAGEDOWN, SB_THUMBTRACK), else -1
  bool tracking = false; // the thumb follows the mouse at `track`
};

struct EditState {
  std::string text;           // lines break at "\r\n"
  int selstart = 0, selend = 0;
  int limit = 0x7FFFFFFE;
  bool modified = false;
  int firstline = 0;
  // The last change, enough to take it back: undolen characters at
  // undopos replaced undotext. Undoing swaps them, so a second undo redoes.
  int undopos = 0, undolen = 0;
  std::string undotext;
  bool canundo = false;
  HLOCAL buffer = nullptr;    // the handle EM_GETHANDLE hands out
  std::vector<int> starts{0}; // where each line begins, mended at every change
  int xoffset = 0;            // pixels scrolled to the left
  bool selecting = false;     // the mouse holds the selection's end
  // The font's measures as last taken: asking a device context for them
  // at every write cost more than the write.
  HFONT measured = nullptr;
  int lineheight = 0;
  std::vector<int> charwidths;   // of the 256 codes
};
std::vector<char> *localblock(HLOCAL mem);   // lock held

struct ListItem {
  std::string text;
  LPARAM data = 0;
  bool sel = false;
  int height = 0;   // LBS_OWNERDRAWVARIABLE: as WM_MEASUREITEM answered
};
struct ListState {
  std::vector<ListItem> items;
  int cursel = -1, caret = 0, anchor = 0, top = 0;
  int hextent = 0, itemheight = 16;
  int xoffset = 0;             // pixels scrolled to the left
  std::vector<int> tabs;       // LB_SETTABSTOPS, dialog units
  bool measured = false;       // LBS_OWNERDRAWFIXED asked its height
  bool tracking = false;       // the mouse holds the selection
  HWND combo = nullptr;        // the combo box a "ComboLBox" list serves
  // combo box part
  HWND list = nullptr;         // the combo's list ("ComboLBox" popup, or a child list for CBS_SIMPLE)
  int fieldheight = 0;         // the field's item height (CB_SETITEMHEIGHT -1)
  int droppedheight = 0;       // the whole height asked at creation, list included
  int startsel = -1;           // the selection when the list dropped
  bool pressed = false;        // the button is held
  std::string edit;
  int editlimit = 0x7FFFFFFE;
  int editselstart = 0, editselend = 0;
  bool dropped = false, extendedui = false;
};

struct MdiState {
  HMENU windowmenu = nullptr;
  UINT idfirst = 0;
  std::vector<HWND> kids;   // in id order: kids[i] has id idfirst + i
  HWND active = nullptr;
  bool menuadded = false;   // our separator and entries are in windowmenu
};

struct DialogState {
  bool modal = false, ended = false;
  INT_PTR result = 0;
  HWND owner = nullptr;
  HWND lastfocus = nullptr;
  int defid = IDOK;
  HINSTANCE inst = nullptr;
  int scripted = 0;        // harness scripts run on this dialog
  std::string name;        // the template's name ("#<number>" for a numbered one), empty when made from memory
  int kind = 0;            // a common dialog's ScriptKind, 0 for the program's own
  bool answered = false;   // the answer script has had its turn
};

// -------------------------------------------------------------- windows
struct WndRec {
  HWND h = nullptr;
  uint64_t serial = 0;        // creation order
  bool alive = true, destroying = false;
  DWORD thread = 0;
  ClassRec *cls = nullptr;
  WNDPROC proc = nullptr;
  std::string title;
  DWORD style = 0, exstyle = 0;
  HWND parent = nullptr;     // child windows only
  HWND owner = nullptr;      // popups and overlapped windows
  std::vector<HWND> kids;    // z-order, top first
  HINSTANCE inst = nullptr;
  HMENU menu = nullptr;      // top-level windows
  HMENU sysmenu = nullptr;
  LONG_PTR id = 0;           // child windows
  LONG_PTR userdata = 0;
  RECT rect{};               // in the parent's client coordinates (screen for top-level)
  RECT normal{};             // the restored rectangle while minimised or maximised
  std::vector<uint8_t> extra;
  bool invalid = false, erase = false;
  RECT update{};
  bool redraw = true;
  HFONT font = nullptr;
  std::map<std::string, HANDLE> props;
  ScrollState sb[3];         // SB_HORZ, SB_VERT, SB_CTL
  std::unique_ptr<EditState> edit;
  std::unique_ptr<ListState> list;
  std::unique_ptr<MdiState> mdi;
  std::unique_ptr<DialogState> dlg;
  int button = 0;            // BUTTON: check state | BST_PUSHED | BST_FOCUS
  HANDLE image = nullptr;    // STATIC and BUTTON images
  bool hidden_by_owner = false;
  // The window manager's state of the frame.
  bool ncinvalid = false;    // the non-client area waits for WM_NCPAINT
  bool nccaption = false;    // of which only the caption text changed
  bool ncactive = false;     // drawn active, as the last WM_NCACTIVATE said
  // The client area and frame insets as last laid out: a style changed
  // since (a scroll bar bit) takes effect with SWP_FRAMECHANGED, which
  // compares against these.
  RECT framedclient{}, framedinsets{};
};
void noteframe(WndRec *w);   // lock held: the client area as it is now is the one laid out
// A group box frames its siblings: it lies beneath them and shows beneath them.
bool isgroupbox(const WndRec *w);
WndRec *wnd(HWND h);           // null when not a live window; takes the lock
WndRec *wndl(HWND h);          // the same, with the lock already held
extern std::vector<HWND> toplevel;   // top-level windows, z-order top first
extern HWND focuswnd, activewnd, capturewnd;
extern bool paintpending;   // some window may wait for WM_PAINT
std::vector<HWND> children(HWND h);   // copy, under the lock
// Puts windows in creation order, the order CLASS#n and snapshots count in.
void creationsort(std::vector<HWND> &v);
RECT clientrect_of(const WndRec *w);  // in window coordinates of w's client: 0,0,cx,cy
POINT clientorigin(HWND h);           // the client area's origin in screen coordinates
void nonclient(DWORD style, DWORD exstyle, bool menu, RECT &insets);   // left, top, right, bottom thickness
LRESULT notifyparent(HWND ctl, UINT code);   // WM_COMMAND to the parent with the control's id
// framechanged: the style changed the frame (a scroll bar shown or hidden),
// which may change the client area though the window keeps its place.
void setrect(HWND h, RECT r, bool statechanged, bool framechanged = false);
#define SWP_STATECHANGED 0x8000   // ours: the minimised or maximised state changed
#define SWP_CLIENTRESIZED 0x0800  // ours: the client area changed size, the window did not
// The window's limits as WM_GETMINMAXINFO gives them: the defaults, then
// whatever the window's procedure sets.
MINMAXINFO minmaxinfo(HWND h);
void destroyallwindows();
void resetwindows();

// ------------------------------------------------------------- messages
struct SentMsg {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  LRESULT result = 0;
  bool done = false;
};
struct Queue {
  DWORD thread = 0;
  std::deque<MSG> posted;
  std::deque<SentMsg *> sent;
  bool quit = false;
  int quitcode = 0;
  MSG last{};
  int insend = 0;
};
Queue &queue(DWORD thread);    // lock held
LRESULT callproc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp);
void postfront(const MSG &m);  // put a message back at the head of its queue
LRESULT callhooks(int id, int code, WPARAM wp, LPARAM lp);
bool hashooks(int id);
void resetmessages();
void killtimers(HWND h);
DWORD now_ms();

// ---------------------------------------------------------------- MDI
bool ismdiclient(HWND h);
void mdichildgone(HWND client, HWND child);
void mdichildcreated(HWND client, HWND child);

// ---------------------------------------------------------------- menus
struct MenuItem {
  UINT type = 0;    // MF_SEPARATOR, MF_POPUP, MF_BITMAP, MF_OWNERDRAW, breaks, MFT_RADIOCHECK, MF_HELP
  UINT state = 0;   // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0;
};
struct MenuRec {
  bool popup = false;
  std::vector<MenuItem> items;
};
MenuRec *menu(HMENU m);   // lock held
void resetmenus();
// Runs the menu loop for a choice: init messages, filters, selection.
// Answers the chosen command (0 when dismissed).
UINT menuloop(HWND owner, HMENU m, bool popup, bool notify, UINT choice);
HMENU buildmenu(const MENUITEMDEF *items);

// ------------------------------------------------------------ resources
struct Resources;
const MENUITEMDEF *findmenures(HINSTANCE inst, LPCSTR name);
const DLGTEMPLATE *finddialogres(HINSTANCE inst, LPCSTR name);
void resetresources();
void dropmoduleresources(HINSTANCE inst);
HINSTANCE mainmodule();
HCURSOR stockcursor(UINT id);
HICON stockicon(UINT id);
struct IconImage {
  int cx, cy;
  std::vector<DWORD> argb;   // 0xAARRGGBB, row by row
};
bool findiconres(HINSTANCE inst, LPCSTR name, std::vector<IconImage> *images);
bool findbitmapres(HINSTANCE inst, LPCSTR name, int *cx, int *cy, std::vector<DWORD> *pixels);

// -------------------------------------------------------------- dialogs
WNDPROC dialogproc();
bool isdialog(HWND h);
HWND dialogof(HWND h);   // the dialog that holds h, or null
// A modal dialog from a template; name is its resource name, kind a ScriptKind.
INT_PTR runmodal(HINSTANCE inst, const DLGTEMPLATE *t, HWND owner, DLGPROC proc, LPARAM param, LPCSTR name,
                 int kind = 0);
bool creatingbox();   // the calling thread is making a message box's window

// -------------------------------------------------------------- harness
// What the harness scripts and records; the layer consults it.
struct Record {
  std::vector<UINT> beeps;
  std::vector<HCURSOR> cursors;
  struct Help { std::string file; UINT cmd; ULONG_PTR data; std::string key; };
  std::vector<Help> help;
  struct Sound { std::string name; DWORD flags; bool heard; };
  std::vector<Sound> sounds;
  struct Box { HWND owner; std::string caption, text; UINT type; int answer; };
  std::vector<Box> boxes;
};
extern Record rec;
struct Script {
  std::deque<std::function<int(HWND, const std::string &, const std::string &, UINT)>> boxes;
  std::deque<std::function<void(HWND)>> dialogs;
  std::deque<std::function<UINT(HMENU, HWND)>> menus;
  struct Fail { std::string cls; int count; };
  std::vector<Fail> failregister, failcreate;
  BYTE keys[256] = {};
  bool mouseset = false;
  POINT mouse{};
  HWND undermouse = nullptr;
};
extern Script script;
bool takefailure(std::vector<Script::Fail> &list, const char *cls);
extern bool endmenu;

// ------------------------------------------------------------ drawing
// The text layer read back as runs and rows (the harness and the snapshot
// writer use these), PNG output and the hooks the window code calls.
struct TextRun {
  int x, y;
  COLORREF fg, bg;
  bool transparent;
  std::string text;   // CP1252
  int width, avgw;    // pixels covered; the font's average character width
};
struct TextRow { int y; std::string text; };
std::vector<TextRun> textruns(HWND h);                       // h's client pixels, by y then x
std::vector<TextRow> textrows(const std::vector<TextRun> &runs);
unsigned cp1252uni(unsigned char c);                         // 0 for the five bytes CP1252 leaves undefined
std::string textescape(const std::string &cp1252);           // UTF-8; \r \n \t \\ \xHH
void pututf8(std::string &out, unsigned u);                  // one character below 0x10000 as UTF-8
std::string textlines(HWND h);                               // "row" lines, then "run" lines
bool writewindowpng(HWND h, const std::string &path);        // via a temporary name beside path
bool writebitmappng(HBITMAP b, const std::string &path);
bool writescreenpng(const std::string &path);                // the composed virtual screen
bool readpng(const std::string &path, int *w, int *h, std::vector<DWORD> *pixels);
COLORREF composedpixel(HWND h, int x, int y);                // client point; CLR_INVALID outside
std::string fontfile(HFONT f);                               // the file a font draws with; empty: none
bool fontfilesfound();                                       // some font file is usable
void setfontfamilies(const std::vector<std::string> &faces, const std::vector<bool> &truetype,
                     const std::vector<BYTE> &pitch);        // empty: the fixed list
bool erasebackground(HWND h, HDC dc);                        // DefWindowProc's WM_ERASEBKGND
void gdiwindowgone(HWND h);
// Raw mouse input at screen points (kind 0 move, 1 press, 2 release; button
// 0 left, 1 right, 2 middle; kind 3 the wheel, button its delta), turned
// into messages when a thread fetches.
void queuemouse(int x, int y, int kind, int button);
bool takerawmouse(std::unique_lock<wa::LayerMutex> &lk);   // lock held; false when none waits
// Functions the harness queued for the calling thread's next idle moments.
void queueidle(std::function<void()> fn);
bool hasidle();   // lock held
bool runidle();   // runs the next one; false when none waits
void resetinput();
int paintcount(HWND h);
size_t surfacecount();   // the windows that have a surface now
size_t gdiobjectcount();
void resetgdi();

std::string settingsdir();   // where bare profile names live
void resetfiles();

// ------------------------------------------------------------ clipboard
bool cliptext(std::string &out);                          // false when it holds none
bool setcliptext(HWND owner, const std::string &text);   // open, empty, set, close
void resetclipboard();

// ------------------------------------------------------- answer scripts
// The kinds of occasion a TQ_SCRIPT answer serves; common dialogs carry
// theirs in DialogState::kind.
enum ScriptKind { SK_NONE, SK_FILE, SK_COLOR, SK_FONT, SK_FOLDER, SK_PRINT };
struct ScriptAnswer {
  int line = 0;
  bool cancel = false;
  std::string text;          // file and folder paths, the font's face
  COLORREF color = 0;
  bool hascolor = false;
  int height = 0;            // the font's lfHeight
  bool bold = false, italic = false;
};
bool loadscript(const std::string &text, const std::string &file, std::string &error);
void scriptstart();                        // reads TQ_SCRIPT once; a bad script ends the program
void scriptcreated(WndRec *w);             // a window was made (lock held)
void scriptdestroying(HWND h);             // DestroyWindow was called, before WM_DESTROY
void scriptclosing(HWND h, bool done);     // WM_CLOSE reaches h's procedure (done: it returned)
bool scriptbox(const std::string &caption, int &answer);   // the next `box` answer
void scriptnobox(const std::string &caption);
bool scriptpopup(UINT &id, HWND owner);    // the next `popup` answer; says so when there is none
void scriptdialogidle(HWND dlg);           // a modal dialog waits with no harness function for it
DWORD scriptidle();                        // lock held: 0 when an action is due, else ms until one (INFINITE)
void scriptrunidle();                      // runs the due action
// [display] A modal loop with nothing queued: runs the script's due action
// or waits for the person at the desktop. False headless: nobody will come.
bool modalwait();
bool scriptactionsleft();
void scripterror(int line, const std::string &reason);
void resetscript();
// Applies a common dialog's own answer (commdlg.cpp).
void commdlganswer(HWND dlg, int kind, const ScriptAnswer &a);
// Key and mouse input as the keyboard and mouse deliver it.
void inputkey(int vk, bool down);
void inputchar(int ch);
void inputclick(HWND h, int x, int y, int button, bool dbl, WPARAM keys);

// -------------------------------------------------------------- printing
// The printer DC has no pixels: drawing on it is recorded per page (the
// GDI entry points hand it to print.cpp) and written as PDF at EndDoc.
int printercaps(HDC dc, int index);   // GetDeviceCaps of a printer DC
enum { PR_RECT, PR_ELLIPSE };
void printerdelete(HDC dc);           // DeleteDC: an open document is dropped
struct PrintedRecord {
  std::string name, output;
  bool aborted = false;
  int abortcalls = 0;
  std::vector<std::vector<std::string>> pages;
};
std::vector<PrintedRecord> printedrecords();
void resetprinting();

// ------------------------------------------------------------ snapshots
bool writesnapshot(const std::string &dir);   // says why on standard error when it cannot
void snapshotexit();                          // TQ_SNAPSHOT's write on the way out
// Set on every tree view when it is made, superclasses' included: snapshots
// list its nodes and scripts select among them.
#define TREEVIEW_PROP "tq.treeview"
bool istreeview(HWND h);
// Every item of a tree view depth first, collapsed ones included, with its
// level (0 at the roots) and its text as the tree shows it; fn answers
// false to stop the walk.
void treewalk(HWND tree, const std::function<bool(HTREEITEM, int, const std::string &)> &fn);
}  // namespace wa

namespace wa {
// ------------------------------------------------------ common controls
// An icon's picture, and a new icon of a picture (bitmap.cpp).
bool iconpicture(HICON icon, IconImage *out);
HICON newicon(const IconImage &img);
void resetimagelists();
void resetcommoncontrols();      // forgets every control's state and image list
void registercommoncontrols();
// Sends WM_NOTIFY from h (its id) to `to` (the parent when null); hdr heads the record.
LRESULT notifycontrol(HWND h, HWND to, int code, NMHDR *hdr);
HFONT controlfont(HFONT set);    // set, or the default GUI font when null
void registertreeview();
void registertrackbar();
void registerupdown();
void registerheader();
}  // namespace wa

namespace wa {
// ---------------------------------- toolbar, tooltips, tab control, list view
// A bar along its parent's top or bottom, the parent's width, height high;
// CCS_NORESIZE and CCS_NOPARENTALIGN keep it where it is.
void placebar(HWND h, int height, bool topbydefault);
// A control's tooltip window (owned by owner) and the relay of its mouse messages.
HWND newtooltip(HWND owner);
void relaytotip(HWND tip, HWND from, UINT msg, WPARAM wp, LPARAM lp);
// Replaces the tools of owner (id, rectangle in owner's client pixels); each asks with TTN_NEEDTEXT.
void tipsettools(HWND tip, HWND owner, const std::vector<std::pair<UINT_PTR, RECT>> &tools);
int fontheightof(HWND h, HFONT f);   // tmHeight of f (the default GUI font when null)
void resettooltips();
void resettoolbars();
void resettabs();
void resetlistviews();
// Ours: ImageList_Draw's greyed look of a disabled button.
constexpr UINT ILD_GREYED = 0x40000000;
}  // namespace wa

namespace wa {
// ------------------------------------------------- control procedures
// A control's procedure is a table of message -> handler, one small
// function a message or message group; a group gives its handler a row per
// message.
using MsgHandler = LRESULT (*)(HWND h, UINT msg, WPARAM wp, LPARAM lp);
struct MsgRoute {
  UINT msg;
  MsgHandler fn;
};
// The row of rows (any record with a `msg`) that names msg, or null.
template <class Row, size_t N>
const Row *findroute(const Row (&rows)[N], UINT msg) {
  for (const Row &r : rows)
    if (r.msg == msg) return &r;
  return nullptr;
}
// msg's handler answers; a message no row names goes to DefWindowProc.
template <size_t N>
LRESULT routemessage(const MsgRoute (&rows)[N], HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  const MsgRoute *r = findroute(rows, msg);
  return r ? r->fn(h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
}

// The record a control keeps for h in recs, or null; lock held.
template <class Rec>
Rec *controlrec(std::unordered_map<HWND, Rec> &recs, HWND h) {
  auto it = recs.find(h);
  return it == recs.end() ? nullptr : &it->second;
}

// The opening the tab control, toolbar, status bar and list view share
// (WM_CREATE): a fresh record for h that `setup` fills under the lock, then,
// when the style has `tipstyle`, a tooltip kept in the record's `tip`. The
// tooltip is made outside the lock, as it sends messages of its own. The
// caller places the control after.
template <class Rec, class Setup>
void opencontrol(HWND h, std::unordered_map<HWND, Rec> &recs, DWORD tipstyle, Setup setup) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    setup(recs[h] = Rec{});
  }
  if constexpr (requires(Rec &r) { r.tip; }) {
    if (!tipstyle || !(GetWindowLongPtr(h, GWL_STYLE) & tipstyle)) return;
    HWND tip = newtooltip(h);
    std::lock_guard<wa::LayerMutex> g(mx);
    if (Rec *r = controlrec(recs, h)) r->tip = tip;
  }
}

// WM_NCDESTROY: the control's record goes, then the default's work.
template <class Rec>
LRESULT closecontrol(std::unordered_map<HWND, Rec> &recs, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    recs.erase(h);
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Every control of a kind forgotten, for a fresh start of the layer.
template <class Rec>
void forgetcontrols(std::unordered_map<HWND, Rec> &recs) {
  std::lock_guard<wa::LayerMutex> g(mx);
  recs.clear();
}

// WM_ERASEBKGND of a control that paints all of itself: nothing to erase.
inline LRESULT noerase(HWND, UINT, WPARAM, LPARAM) { return 1; }

// WM_DESTROY of a control with a tooltip: the tooltip goes with it.
template <class Rec>
void closecontroltip(HWND h, std::unordered_map<HWND, Rec> &recs) {
  HWND tip = nullptr;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (Rec *r = controlrec(recs, h)) std::swap(tip, r->tip);
  }
  if (tip) DestroyWindow(tip);
}
}  // namespace wa

namespace wa {
// ------------------------------------------------------ window manager
// Non-client parts of a window in its own window pixels (0,0 at its top-left
// corner); empty rectangles for the parts it does not have.
struct NcParts {
  int frame = 0;                      // outer border thickness
  bool thick = false;                 // a sizing border
  RECT caption{}, icon{}, close{}, max{}, min{};
  RECT menubar{};                     // every row of the menu bar
  RECT vscroll{}, hscroll{}, sizebox{};
  RECT client{};
};
NcParts ncparts(const WndRec *w);      // lock held
RECT windowinsets(const WndRec *w);    // the non-client thickness with every menu bar row; lock held
POINT windoworigin_l(const WndRec *w); // the window's top-left corner on the screen; lock held
void ncinvalidate(HWND h, bool captiononly = false);   // the frame waits for WM_NCPAINT
// DefWindowProc's WM_NCPAINT (invalidated: as ncinvalidate asked), or a
// whole repaint of the frame.
void ncpaint(HWND h, bool invalidated = false);
LRESULT nchittest(HWND h, POINT screen);
LRESULT ncdefault(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool *handled);   // DefWindowProc's share
HFONT captionfont();
// A bar item's place in window pixels; false when the bar does not show it.
bool menubaritem(const WndRec *w, int index, RECT *rc);
// A maximised MDI child's icon and boxes on its frame's menu bar: which one
// lies at the screen point (-1 none), and the child.
enum { MDIBOX_CLOSE, MDIBOX_RESTORE, MDIBOX_MIN, MDIBOX_ICON };
int mdibarboxat(HWND frame, POINT screen, HWND *child);
// Top-level windows in the order they show, the topmost first.
std::vector<HWND> zorder();            // lock held
HWND shownat(POINT screen);            // the window whose picture shows there; lock held
// The composed screen keeps the rectangles drawn since it was last composed.
void screendirty(RECT screenrc);       // lock held
void screendirtywindow(HWND h);        // h's whole window rectangle; lock held
// Windows moved, sized, shown, hidden, made, destroyed or re-parented, or the
// screen resized: what of each window can show is measured again.
void geometrychanged();
// Rows of windows that were not kept and have come into sight wait for a paint.
void paintexposedrows();   // lock held
void screendirtyall();
int screenwidth();
int screenheight();
std::vector<RECT> screenchanges();     // composes, then answers and forgets what changed
void resetscreen();
// Runs one step of a modal loop of the layer: takes the next message with
// removal (hooks see it once) or runs an idle function; false when nothing
// is left to do headless and nothing will come.
bool modalstep(MSG *m);
// The same, with idle asked first at each idle moment: true ends the loop.
bool modalstep(MSG *m, bool (*idle)(void *), void *arg);

// Menus tracked by the user (menutrack.cpp). trackmenubar opens the bar at
// item start (-1: highlights the first item), or the system menu, from the
// keys or the mouse; key is a mnemonic to open.
void trackmenubar(HWND owner, bool sysmenu, int start, bool keyboard, int key);
UINT trackpopup(HMENU m, UINT flags, int x, int y, HWND owner);   // the chosen id, 0 when dismissed
HWND showpopup(HMENU m, UINT flags, int x, int y, HWND owner);    // the popup a scripted answer closes
bool menutracking();
// Alt went down and nothing else was pressed since; reading forgets it.
bool takealtalone();

}  // namespace wa

namespace wa {
// ------------------------------------------- scroll bars, caret and drawn controls
// The window's own WS_VSCROLL/WS_HSCROLL bars (and the size box where both
// exist), drawn into its window DC at their non-client places.
void ncdrawscrollbars(HWND w, HDC windowdc);
// The press, drag and auto-repeat loop for a press on a window's own bar
// (bar SB_VERT or SB_HORZ) at a screen point; returns at the release.
void nctrackscrollbar(HWND w, int bar, POINT screenpt);
// The visible caret's window and its rectangle in that window's client
// coordinates; false when no caret shows.
bool caretinfo(HWND *owner, RECT *clientrect);
// The program changed a bar: it is drawn again (a window's own at once, a control's through its paint).
void scrollbarchanged(HWND h, int bar);
// A control's colours from its parent (WM_CTLCOLOR*): sets the DC's text and
// background colours and answers the brush to fill with.
HBRUSH ctlcolor(HWND ctl, HDC dc, UINT msg);
// DefWindowProc's answer to WM_CTLCOLOR*: the system colours of that kind.
HBRUSH defctlcolor(UINT msg, HDC dc);
void resetcaret();
// The caret was made, moved, shown, hidden or destroyed: its old and new
// places on the screen are dirty when they differ. Lock held.
void caretchanged();
// Combo boxes and their lists (listbox.cpp, combobox.cpp): the list tells
// its combo box that the user chose (ok) or left it (not ok), and that the
// highlighted item moved while the list is open.
void comboclose(HWND combo, bool ok);
void combolistsel(HWND combo, int item);
LRESULT CALLBACK listboxproc(HWND, UINT, WPARAM, LPARAM);
// Injected GetProcAddress failures (module.cpp).
bool procfailure(const char *name);
void failprocaddress(const std::string &name);
void resetprocfailures();

}  // namespace wa

namespace wa {
// ------------------------------------------------------------ the display
// The native window on the desktop (display/display.cpp). Only the GUI
// thread, the one that shows the first top-level window, presents and
// waits there; other threads wake it.
bool displayready();                 // applies the mode rule; true on the GUI thread of an open display
void displaywait(DWORD ms);          // presents, then waits up to ms for the desktop or a wake
void displaypoll();                  // a busy thread's look at the desktop (PeekMessage), every few ms
bool waitinput(DWORD most = INFINITE);   // a modal loop with nothing to do waits once; false headless
void displaywake();                  // another thread queued, drew or invalidated something
bool displaytakeinput(std::unique_lock<wa::LayerMutex> &lk);   // lock held: the desktop's next input
void displayclipopened();            // OpenClipboard: takes the desktop's text when it changed
void displayclipset(const std::string &cp1252);   // the program set CF_TEXT
bool displayasynckey(int vk, SHORT *state);       // the desktop's key now; false headless
void resetdisplay();                 // closes the native window: the harness runs headless
bool displayshown();                 // any thread: a native window presents the screen
// A module beside the layer's library and its entry point; null with the reason.
void *loadbeside(const std::string &file, const char *entry, std::string &why);
DWORD idletimeout();                 // lock held: ms until this thread's next timer or script action
// Lock held: fn sees the kept picture (0x00RRGGBB) and what changed since
// the last call (screen.cpp).
void screenpresent(const std::function<void(const DWORD *px, int w, int h, const std::vector<RECT> &changed)> &fn);
void setscreensize(int w, int h);    // the desktop resized the screen
RECT maximisedrect(HWND h);          // where a maximised top-level window lies (window.cpp)
RECT minimisedrect(HWND h);          // and a minimised one
int cursorshowcount();               // ShowCursor's count (window.cpp)
void clipadopt(const std::string &cp1252);   // the desktop's text becomes the clipboard's (clipboard.cpp)
// Ours, in a key message's HIWORD(lParam): the desktop delivers the key's
// text apart, so TranslateMessage makes only control characters of it.
#define KF_DESKTOP 0x0200
}  // namespace wa
