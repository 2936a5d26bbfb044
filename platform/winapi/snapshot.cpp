// Snapshots: every visible window written as text into a folder, for
// tests and reviewers looking at a GUI run from outside.
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace wa {

static std::string filename(const std::string &cls) {
  std::string out = cls;
  for (char &c : out)
    if (!isalnum((unsigned char)c) && c != '#' && c != '.' && c != '-' && c != '_') c = '_';
  return out;
}

static void menulines(std::string &out, HMENU m, const std::string &path) {
  std::vector<MenuItem> items;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MenuRec *r = menu(m);
    if (!r) return;
    items = r->items;
  }
  for (size_t i = 0; i < items.size(); i++) {
    const MenuItem &it = items[i];
    std::string p = path.empty() ? std::to_string(i) : path + "." + std::to_string(i);
    std::string flags;
    auto flag = [&](bool on, const char *name) {
      if (!on) return;
      if (!flags.empty()) flags += ',';
      flags += name;
    };
    flag(it.type & MF_POPUP, "popup");
    flag(it.type & MF_SEPARATOR, "separator");
    flag(it.state & MF_GRAYED, "grayed");
    flag(it.state & MF_DISABLED, "disabled");
    flag(it.state & MF_CHECKED, "checked");
    flag(it.type & MFT_RADIOCHECK, "radio");
    flag(it.state & MF_DEFAULT, "default");
    flag(it.type & MF_RIGHTJUSTIFY, "rightjustify");
    out += "menu " + p + " " + ((it.type & MF_POPUP) ? std::string("-1") : std::to_string(it.id)) + " " +
           (flags.empty() ? "-" : flags) + " ";
    out += textescape(it.text);
    out += '\n';
    if ((it.type & MF_POPUP) && it.sub) menulines(out, it.sub, p);
  }
}

static void itemlines(std::string &out, HWND h) {
  std::vector<std::string> texts;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w || !w->list) return;
    for (auto &it : w->list->items) texts.push_back(it.text);
  }
  for (size_t i = 0; i < texts.size(); i++) {
    out += "item " + std::to_string(i) + " ";
    out += textescape(texts[i]);
    out += '\n';
  }
}

// A status bar's parts: the right edge as SB_SETPARTS set it, and the text
// (none for a part the owner draws).
static void partlines(std::string &out, HWND h) {
  int n = (int)SendMessage(h, SB_GETPARTS, 0, 0);
  std::vector<int> rights((size_t)std::max(n, 1), -1);
  SendMessage(h, SB_GETPARTS, (WPARAM)n, (LPARAM)rights.data());
  std::string text;
  for (int i = 0; i < n; i++) {
    LRESULT len = SendMessage(h, SB_GETTEXTLENGTH, (WPARAM)i, 0);
    text.assign((size_t)LOWORD(len) + 1, '\0');
    if (!(HIWORD(len) & SBT_OWNERDRAW)) SendMessage(h, SB_GETTEXT, (WPARAM)i, (LPARAM)text.data());
    text.resize(strnlen(text.data(), LOWORD(len)));
    out += "part " + std::to_string(i) + " " + std::to_string(rights[i]) + " ";
    out += textescape(text);
    out += '\n';
  }
}

// What the toolbar's owner answers to TTN_NEEDTEXT for a button now.
static std::string tiptext(HWND bar, int id) {
  NMTTDISPINFO d{};
  d.hdr.hwndFrom = (HWND)SendMessage(bar, TB_GETTOOLTIPS, 0, 0);
  d.hdr.idFrom = (UINT_PTR)(UINT)id;
  d.hdr.code = TTN_NEEDTEXT;
  d.lpszText = d.szText;
  SendMessage(bar, WM_NOTIFY, d.hdr.idFrom, (LPARAM)&d);   // the bar hands it to its owner
  if (!d.lpszText || d.lpszText == LPSTR_TEXTCALLBACK) return "";
  if (d.lpszText == d.szText) return std::string(d.szText, strnlen(d.szText, sizeof d.szText));
  if (!IS_INTRESOURCE(d.lpszText)) return d.lpszText;
  std::string text(1024, '\0');
  text.resize((size_t)std::max(0, d.hinst ? LoadString(d.hinst, (UINT)(UINT_PTR)d.lpszText, text.data(), 1024) : 0));
  return text;
}

static void buttonlines(std::string &out, HWND h) {
  int n = (int)SendMessage(h, TB_BUTTONCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    TBBUTTON b{};
    if (!SendMessage(h, TB_GETBUTTON, (WPARAM)i, (LPARAM)&b)) continue;
    out += "button " + std::to_string(i) + " " + std::to_string(b.idCommand) + " " + std::to_string(b.fsState) + " " +
           std::to_string(b.fsStyle) + " ";
    if (!(b.fsStyle & TBSTYLE_SEP)) out += textescape(tiptext(h, b.idCommand));
    out += '\n';
  }
}

static void nodelines(std::string &out, HWND h) {
  treewalk(h, [&](HTREEITEM, int level, const std::string &text) {
    out += "node " + std::to_string(level) + " ";
    out += textescape(text);
    out += '\n';
    return true;
  });
}

// The lines that the window's owner answers (a toolbar's tooltips, a tree's
// callback texts): asking may change what the program shows.
static std::string askedlines(HWND h) {
  std::string out, cls(256, '\0');
  cls.resize(GetClassName(h, cls.data(), (int)cls.size()));
  if (strcasecmp(cls.c_str(), TOOLBARCLASSNAME) == 0) buttonlines(out, h);
  if (istreeview(h)) nodelines(out, h);
  return out;
}

static std::string windowtext(HWND h, const std::string &asked) {
  std::string cls(256, '\0');
  cls.resize(GetClassName(h, cls.data(), (int)cls.size()));
  int n = GetWindowTextLength(h);
  std::string title(n + 1, '\0');
  title.resize(GetWindowText(h, title.data(), n + 1));
  RECT r{};
  GetWindowRect(h, &r);
  std::string out = "class " + cls + "\ntitle ";
  out += textescape(title);
  out += "\nrect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom) + "\n";
  out += textlines(h);
  HMENU bar = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? nullptr : GetMenu(h);
  if (bar) menulines(out, bar, "");
  itemlines(out, h);
  if (strcasecmp(cls.c_str(), STATUSCLASSNAME) == 0) partlines(out, h);
  out += asked;
  return out;
}

bool istreeview(HWND h) { return GetProp(h, TREEVIEW_PROP) != nullptr; }

void treewalk(HWND tree, const std::function<bool(HTREEITEM, int, const std::string &)> &fn) {
  auto next = [&](UINT code, HTREEITEM it) { return (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, code, (LPARAM)it); };
  std::vector<char> buf(1024);
  std::vector<HTREEITEM> parents;
  HTREEITEM it = next(TVGN_ROOT, nullptr);
  while (it) {
    TVITEM tv{};
    tv.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    tv.hItem = it;
    tv.pszText = buf.data();
    tv.cchTextMax = (int)buf.size();
    buf[0] = 0;
    SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&tv);
    if (tv.pszText == LPSTR_TEXTCALLBACK) {
      // The text the owner gives, as the tree shows it.
      NMTVDISPINFO di{};
      di.hdr.hwndFrom = tree;
      di.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(tree);
      di.hdr.code = TVN_GETDISPINFO;
      di.item = tv;
      di.item.mask = TVIF_TEXT;
      di.item.pszText = buf.data();
      SendMessage(GetParent(tree), WM_NOTIFY, di.hdr.idFrom, (LPARAM)&di);
      tv.pszText = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : buf.data();
      if (tv.pszText == buf.data()) buf.back() = 0;
    }
    std::string text = tv.pszText ? tv.pszText : "";
    if (!fn(it, (int)parents.size(), text)) return;
    if (HTREEITEM kid = next(TVGN_CHILD, it)) {
      parents.push_back(it);
      it = kid;
      continue;
    }
    // On to the next sibling, or to that of the nearest parent with one.
    for (HTREEITEM sib = next(TVGN_NEXT, it);; sib = next(TVGN_NEXT, it)) {
      if (sib || parents.empty()) {
        it = sib;
        break;
      }
      it = parents.back();
      parents.pop_back();
    }
  }
}

static bool makedirs(const std::string &dir, std::string &why) {
  std::string part;
  for (size_t i = 0; i <= dir.size(); i++) {
    if (i < dir.size() && dir[i] != '/') continue;
    part = dir.substr(0, i);
    if (part.empty()) continue;
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      why = strerror(errno);
      return false;
    }
  }
  struct stat sb;
  if (stat(dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
    why = "not a folder";
    return false;
  }
  return true;
}

static bool writefile(const std::string &path, const std::string &text, std::string &why) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) {
    why = strerror(errno);
    return false;
  }
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  if (fclose(f) != 0) ok = false;
  if (!ok) why = strerror(errno ? errno : EIO);
  return ok;
}

// A window file of an earlier snapshot into the same folder, for a window
// that is gone or hidden now, would read as if it were still there: the
// files this snapshot did not write go, when they are window files (a name
// ending "-<n>.txt" and a first line "class ").
static void removestale(const std::string &dir, const std::set<std::string> &written) {
  DIR *d = opendir(dir.c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    size_t dash = name.rfind('-');
    if (name.size() < 6 || name.compare(name.size() - 4, 4, ".txt") != 0 || dash == std::string::npos ||
        dash + 1 >= name.size() - 4 || written.count(name))
      continue;
    if (name.find_first_not_of("0123456789", dash + 1) != name.size() - 4) continue;
    std::string path = dir + "/" + name;
    char head[6] = {};
    if (FILE *f = fopen(path.c_str(), "rb")) {
      size_t n = fread(head, 1, sizeof head, f);
      fclose(f);
      if (n == sizeof head && memcmp(head, "class ", 6) == 0) unlink(path.c_str());
    }
  }
  closedir(d);
}

bool writesnapshot(const std::string &dir) {
  // Every window, in creation order, numbered per class as CLASS#n counts them.
  std::vector<HWND> all, todo = children(nullptr);
  while (!todo.empty()) {
    HWND h = todo.back();
    todo.pop_back();
    if (!IsWindow(h)) continue;
    all.push_back(h);
    for (HWND k : children(h)) todo.push_back(k);
  }
  creationsort(all);
  // The owners answer first, so that screen.png shows what their answers
  // drew too (a program may log the question): the screen the snapshot
  // leaves behind is the one it wrote.
  std::map<HWND, std::string> asked;
  for (HWND h : all)
    if (IsWindow(h) && IsWindowVisible(h)) asked[h] = askedlines(h);
  for (HWND h : all)
    if (IsWindowVisible(h)) UpdateWindow(h);
  std::string why;
  bool ok = makedirs(dir, why);
  if (ok && !writescreenpng(dir + "/screen.png")) {
    ok = false;
    why = std::string("screen.png: ") + strerror(errno ? errno : EIO);
  }
  std::map<std::string, int> counts;
  std::set<std::string> written;
  for (HWND h : all) {
    if (!ok) break;
    if (!IsWindow(h)) continue;
    std::string cls(256, '\0');
    cls.resize(GetClassName(h, cls.data(), (int)cls.size()));
    int n = ++counts[lower(cls)];
    if (!IsWindowVisible(h)) continue;
    std::string name = filename(cls) + "-" + std::to_string(n) + ".txt";
    ok = writefile(dir + "/" + name, windowtext(h, asked[h]), why);
    written.insert(name);
  }
  if (ok) removestale(dir, written);
  if (!ok) {
    fprintf(stderr, "snapshot: cannot write %s: %s\n", dir.c_str(), why.c_str());
    fflush(stderr);
  }
  return ok;
}

}  // namespace wa
