// The common dialogs (open, save, colour, print) and the folder browser:
// modal dialogs of the layer from its own templates, so that they work
// the same on a display and headless and scripts can answer them.
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wa {

// Why the last dialog call failed. The file, colour, font and print calls set it to 0 on entry, so
// FALSE together with 0 means that the user cancelled.
static DWORD lasterr;
static const char *kStateProp = "tq.commdlg";

// ------------------------------------------------------------------ paths
static std::string cwd() {
  std::string buf(4096, '\0');
  // A folder that cannot be read, or whose path does not fit the buffer, falls back to the root,
  // so callers get an absolute path either way.
  if (!getcwd(buf.data(), buf.size())) return "/";
  buf.resize(strlen(buf.c_str()));
  return buf;
}
// stat follows symbolic links, so a link to a folder counts as a folder, in the lists as well as
// in typed paths.
static bool isdir(const std::string &p) {
  struct stat sb;
  return stat(p.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}
static bool exists(const std::string &p) {
  struct stat sb;
  return stat(p.c_str(), &sb) == 0;
}
// name joined to folder ('\' taken as '/'), "." and ".." resolved; an
// absolute name stays.
static std::string joinpath(const std::string &folder, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string all = (!name.empty() && name[0] == '/') ? name : folder + "/" + name;
  std::vector<std::string> parts;
  size_t i = 0;
  // The <= lets the part after the last slash through; i then becomes size + 1 and ends the loop.
  // With folder "/a/b" and name "..\c" the parts go a, b, then a, then a, c, which gives "/a/c".
  while (i <= all.size()) {
    size_t j = all.find('/', i);
    if (j == std::string::npos) j = all.size();
    std::string p = all.substr(i, j - i);
    if (p == "..") {
      // ".." at the root has nothing to remove and is dropped, so a result cannot climb above "/".
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      // Skipping empty parts swallows doubled and trailing slashes; that is why folder "/" can be
      // joined with the same "/" in between.
      parts.push_back(p);
    }
    i = j + 1;
  }
  std::string out;
  for (auto &p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}
// The root "/" gives an empty string, which SHBrowseForFolder has to catch when it fills in the
// display name.
static std::string basename_(const std::string &p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}
static std::string dirname_(const std::string &p) {
  size_t s = p.rfind('/');
  if (s == std::string::npos) return ".";
  return s == 0 ? "/" : p.substr(0, s);
}

// The entries of a folder, names sorted without regard to case.
static void listfolder(const std::string &dir, std::vector<std::string> *dirs, std::vector<std::string> *files) {
  DIR *d = opendir(dir.c_str());
  // A folder that cannot be opened leaves both lists as they were, so the dialogs show it as empty
  // and report nothing.
  if (!d) return;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    bool folder = isdir(dir == "/" ? "/" + n : dir + "/" + n);
    // Either list may be null when the caller has no use for that kind of entry; browserefill uses
    // this to leave files out.
    if (folder && dirs) dirs->push_back(n);
    if (!folder && files) files->push_back(n);
  }
  closedir(d);
  auto byname = [](const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
  if (dirs) std::sort(dirs->begin(), dirs->end(), byname);
  if (files) std::sort(files->begin(), files->end(), byname);
}

static std::string itemtext(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return "";
  // One char more than the text is reserved, as GetWindowText writes a NUL too; the string is then
  // cut to the count really copied.
  int n = GetWindowTextLength(c);
  std::string s(n + 1, '\0');
  s.resize(GetWindowText(c, s.data(), n + 1));
  return s;
}
// Strips blanks and tabs at both ends; text made of nothing else becomes empty.
static std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}
// Serves list boxes and combo boxes alike: the caller passes the pair of messages that ask for an
// item's length and its text. A negative length, the controls' error answer, gives an empty
// string.
static std::string listtext(HWND dlg, int id, UINT getlen, UINT get, LRESULT at) {
  LRESULT n = SendDlgItemMessage(dlg, id, getlen, at, 0);
  if (n < 0) return "";
  std::string s(n + 1, '\0');
  SendDlgItemMessage(dlg, id, get, at, (LPARAM)s.data());
  s.resize(strlen(s.c_str()));
  return s;
}
// Copies text into a caller's buffer of size bytes, cut to fit, NUL ended.
static void copyout(char *buf, size_t size, const std::string &text) {
  if (!buf || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  memcpy(buf, text.data(), n);
  buf[n] = 0;
}
// Presses a button as a user would. A program's template may lack the button; then the dialog gets
// the WM_COMMAND directly, with no control handle in lParam.
static void clickbutton(HWND dlg, int id) {
  HWND b = GetDlgItem(dlg, id);
  if (b) SendMessage(b, BM_CLICK, 0, 0);
  else SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// What a common dialog's procedure is bound to, in a property of the
// dialog: its state, how it fills its controls, and the program's hook.
typedef UINT_PTR(CALLBACK *HOOK)(HWND, UINT, WPARAM, LPARAM);
// Lives on the stack of the function that runs the dialog, and the window property holds a bare
// pointer to it. It must therefore outlive runmodal, as must the state it points to.
struct Binding {
  void *state;
  void (*init)(HWND, void *);
  HOOK hook;
  LPARAM request;   // what the hook's WM_INITDIALOG carries
  int focus = 0;    // the control that takes the focus first, 0 the first tab stop
};
// The cast is unchecked: T has to be the type the dialog was bound with. The answer is null before
// WM_INITDIALOG and once prologue has removed the property.
template <class T> static T *stateof(HWND dlg) {
  Binding *b = (Binding *)GetProp(dlg, kStateProp);
  return b ? (T *)b->state : nullptr;
}

// Every common dialog's procedure starts here: the state is bound at
// WM_INITDIALOG, and the hook sees each message first (a nonzero answer
// ends its handling). Answers true when the message is done, with r its
// result; otherwise state is what handles it.
static bool prologue(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, INT_PTR &r, void *&state) {
  r = FALSE;
  if (msg == WM_INITDIALOG) {
    Binding *b = (Binding *)lp;
    SetProp(dlg, kStateProp, b);
    // The controls are filled before the hook runs, so the hook can change what the dialog put
    // there. Its answer to WM_INITDIALOG is not used.
    b->init(dlg, b->state);
    if (b->hook) b->hook(dlg, WM_INITDIALOG, wp, b->request);
    // Posted: showing and activating the dialog would give the focus back
    // to the first tab stop.
    if (HWND first = b->focus ? GetDlgItem(dlg, b->focus) : nullptr)
      if (GetWindowLong(first, GWL_STYLE) & WS_VISIBLE) PostMessage(dlg, WM_NEXTDLGCTL, (WPARAM)first, TRUE);
    r = TRUE;
    return true;
  }
  Binding *b = (Binding *)GetProp(dlg, kStateProp);
  // Messages can arrive before WM_INITDIALOG or after WM_DESTROY, when no state is bound. They
  // count as done with result FALSE, so the procedures behind this need no null check.
  if (!b) return true;
  // The hook's answer goes straight into r; a zero leaves r at FALSE and the dialog's own handling
  // goes on.
  if (b->hook && (r = (INT_PTR)b->hook(dlg, msg, wp, lp)) != 0) return true;
  if (msg == WM_DESTROY) {
    RemoveProp(dlg, kStateProp);
    return true;
  }
  state = b->state;
  return false;
}
// Turns an init function with a typed state into the void pointer form that Binding stores. T must
// be the type of the object placed in Binding::state.
template <class T, void (*Init)(HWND, T &)> static void initas(HWND dlg, void *state) { Init(dlg, *(T *)state); }

#define DLGSTYLE (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_CENTER)

// ------------------------------------------------------------ open and save
struct FileDlg {
  OPENFILENAME *ofn;
  bool save;
  std::string folder;
  std::vector<std::pair<std::string, std::string>> filters;   // name, patterns
  // Counts from 0 and matches the positions in cmb1, while the program's nFilterIndex counts from
  // 1; filedialog and fileok convert between the two.
  int filter = 0;
  // While set it takes the place of the chosen filter. Picking a file type or entering a folder in
  // the name field clears it; moving through the folder list keeps it.
  std::string typed;   // a pattern typed into the name field
  // Set by fileok before it closes the dialog with IDCANCEL, so that filedialog can tell a failure
  // from a user who cancelled.
  DWORD error = 0;
};

// The order matters: it is the tab order, and a label's mnemonic moves to the control that follows
// it. The ids are the ones fileproc acts on, so a program's own template has to use the same ones.
static const DLGITEMTEMPLATE kFileItems[] = {
    {"STATIC", "&Look in:", stc4, 6, 6, 40, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb2, 50, 4, 130, 60, CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, 0},
    {"STATIC", "", stc1, 6, 20, 268, 10, SS_LEFTNOWORDWRAP | WS_VISIBLE, 0},
    {"LISTBOX", "", lst1, 6, 32, 130, 90, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"LISTBOX", "", lst2, 144, 32, 130, 90, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "File &name:", stc3, 6, 128, 60, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", edt1, 70, 126, 140, 12, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "Files of &type:", stc2, 6, 144, 60, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb1, 70, 142, 140, 60, CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, 0},
    {"BUTTON", "&Read only", chx1, 70, 160, 80, 10, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "OK", IDOK, 220, 126, 54, 14, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Cancel", IDCANCEL, 220, 144, 54, 14, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
};
static const DLGTEMPLATE kFileDialog = {DLGSTYLE, 0, 20, 20, 280, 176, "Open", nullptr, nullptr, "MS Sans Serif", 8,
                                        (int)(sizeof kFileItems / sizeof kFileItems[0]), kFileItems};

// Reads pairs of NUL ended strings until an empty name. "Text\0*.txt\0\0" gives one pair, Text
// with *.txt. A null pointer gives no pairs, and then the dialog lists all files.
static std::vector<std::pair<std::string, std::string>> parsefilters(LPCSTR f) {
  std::vector<std::pair<std::string, std::string>> out;
  while (f && *f) {
    std::string name = f;
    f += name.size() + 1;
    std::string pats = f;
    f += pats.size() + 1;
    out.push_back({name, pats});
    // An empty pattern means that the NUL ending the whole list was just consumed; f now points
    // past it, so the loop must not look at it again.
    if (pats.empty()) break;
  }
  return out;
}

static bool matches(const std::string &patterns, const std::string &name) {
  // No patterns at all matches everything, but a list of blanks and semicolons matches nothing.
  // With "*.c; *.h" the name a.h fails the first, and the second matches once its blank is
  // trimmed.
  if (patterns.empty()) return true;
  size_t i = 0;
  while (i <= patterns.size()) {
    size_t j = patterns.find(';', i);
    if (j == std::string::npos) j = patterns.size();
    std::string p = trim(patterns.substr(i, j - i));
    if (!p.empty() && MatchFilePattern(p.c_str(), name.c_str())) return true;
    i = j + 1;
  }
  return false;
}

// "Look in": the chain of folders down to the current one, which is chosen,
// then the home folder when it lies elsewhere.
static void lookin(HWND dlg, const std::string &folder) {
  SendDlgItemMessage(dlg, cmb2, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> chain{"/"};
  // Expects a path as joinpath makes it. For "/usr/lib" the slash at 4 adds "/usr"; the next
  // search finds none, so the whole path is added and the loop ends. For "/" the chain is complete
  // from the start and the body does not run.
  for (size_t at = folder.find('/', 1); chain.back() != folder; at = folder.find('/', at + 1))
    chain.push_back(at == std::string::npos ? folder : folder.substr(0, at));
  for (const std::string &f : chain) SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM)f.c_str());
  // The current folder is the last of the chain, and it must be chosen by that index before the
  // home folder is added behind it.
  SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, chain.size() - 1, 0);
  const char *home = getenv("HOME");
  if (home && *home && std::find(chain.begin(), chain.end(), std::string(home)) == chain.end())
    SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM)home);
}

// Rebuilds whatever depends on the folder or the pattern. Callers change s first and then call
// this; the name field is left alone, so a typed pattern stays visible.
static void filerefill(HWND dlg, FileDlg &s) {
  SetDlgItemText(dlg, stc1, s.folder.c_str());
  lookin(dlg, s.folder);
  std::vector<std::string> dirs, files;
  listfolder(s.folder, &dirs, &files);
  SendDlgItemMessage(dlg, lst2, LB_RESETCONTENT, 0, 0);
  if (s.folder != "/") SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)"..");
  for (auto &d : dirs) SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)d.c_str());
  // A typed pattern goes before the chosen filter. With neither, the empty string lets every file
  // through. Folders are listed unfiltered, or the user could not move past a folder whose name
  // does not match.
  std::string pats = !s.typed.empty() ? s.typed : s.filter < (int)s.filters.size() ? s.filters[s.filter].second : "";
  SendDlgItemMessage(dlg, lst1, LB_RESETCONTENT, 0, 0);
  for (auto &f : files)
    if (matches(pats, f)) SendDlgItemMessage(dlg, lst1, LB_ADDSTRING, 0, (LPARAM)f.c_str());
}

static void fileinit(HWND dlg, FileDlg &s) {
  OPENFILENAME *o = s.ofn;
  SetWindowText(dlg, o->lpstrTitle ? o->lpstrTitle : s.save ? "Save As" : "Open");
  for (auto &f : s.filters) SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)f.first.c_str());
  SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, s.filter, 0);
  // The buffer belongs to the program and may hold no NUL, so the length is bounded by nMaxFile.
  std::string initial(o->lpstrFile, strnlen(o->lpstrFile, o->nMaxFile));
  std::replace(initial.begin(), initial.end(), '\\', '/');
  // Just the last part is shown; filedialog has already used the folder part to choose where the
  // dialog opens.
  SetDlgItemText(dlg, edt1, basename_(initial).c_str());
  // A program's own template may leave out the read-only box.
  if (HWND ro = GetDlgItem(dlg, chx1)) {
    if (o->Flags & OFN_HIDEREADONLY) ShowWindow(ro, SW_HIDE);
    SendMessage(ro, BM_SETCHECK, (o->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  filerefill(dlg, s);
}

// Decides what the name field means, in this order: nothing, a pattern, a folder to open, or a
// file name. The first three leave the dialog open; a file name is checked, written to the
// program's structure and ends the dialog.
static void fileok(HWND dlg, FileDlg &s) {
  OPENFILENAME *o = s.ofn;
  std::string text = trim(itemtext(dlg, edt1));
  if (text.empty()) return;
  if (text.find_first_of("*?") != std::string::npos) {
    // A pattern typed into the name field lists what it matches.
    s.typed = text;
    filerefill(dlg, s);
    return;
  }
  // An absolute name ignores the folder shown, and ".." is resolved here, so the checks below work
  // on the final path.
  std::string full = joinpath(s.folder, text);
  if (isdir(full)) {
    s.folder = full;
    s.typed.clear();
    SetDlgItemText(dlg, edt1, "");
    filerefill(dlg, s);
    return;
  }
  std::string name = basename_(full), dir = dirname_(full);
  // The default extension is added when the name has no dot: with "txt", notes becomes notes.txt
  // while notes.old stays. This comes before the checks, so they look for the file that will
  // really be answered.
  if (o->lpstrDefExt && *o->lpstrDefExt && name.find('.') == std::string::npos) {
    full += std::string(".") + o->lpstrDefExt;
    name = basename_(full);
  }
  int n = GetWindowTextLength(dlg);
  // The message boxes carry the dialog's own caption, which may be a title the program gave.
  std::string caption(n + 1, '\0');
  caption.resize(GetWindowText(dlg, caption.data(), n + 1));
  if (!(o->Flags & OFN_NOVALIDATE)) {
    // A file that must exist needs an existing folder too, so either flag brings this check; it
    // runs first to name the folder rather than the file.
    if ((o->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !isdir(dir)) {
      MessageBox(dlg, (dir + "\nPath not found.\nCheck the path and try again.").c_str(), caption.c_str(),
                 MB_OK | MB_ICONWARNING);
      return;
    }
    if ((o->Flags & OFN_FILEMUSTEXIST) && !exists(full)) {
      MessageBox(dlg, (name + "\nFile not found.\nCheck the file name and try again.").c_str(), caption.c_str(),
                 MB_OK | MB_ICONWARNING);
      return;
    }
    // The replace question is for saving alone. Any answer but Yes returns to the open dialog with
    // the typed name still there.
    if (s.save && (o->Flags & OFN_OVERWRITEPROMPT) && exists(full) &&
        MessageBox(dlg, (name + " already exists.\nDo you want to replace it?").c_str(), caption.c_str(),
                   MB_YESNO | MB_ICONWARNING) != IDYES)
      return;
  }
  // The extra char is the closing NUL. A path of 299 chars needs 300, and that is the number
  // handed back.
  if (o->nMaxFile < full.size() + 1) {
    // The caller learns the size it needs, in the buffer's first two bytes.
    if (o->nMaxFile >= 2) {
      // The size is given back in a WORD, so anything larger is reported as 0xFFFF.
      WORD need = (WORD)std::min<size_t>(full.size() + 1, 0xFFFF);
      memcpy(o->lpstrFile, &need, sizeof need);
    }
    s.error = FNERR_BUFFERTOOSMALL;
    EndDialog(dlg, IDCANCEL);
    return;
  }
  copyout(o->lpstrFile, o->nMaxFile, full);
  // Offsets into the full path: "/tmp/a.txt" has 10 chars and its name 5, so the name starts at 5;
  // the dot is at 1 in the name, so the extension starts at 5 + 1 + 1 = 7. Without a dot the
  // extension offset is the path's length and points at the NUL.
  o->nFileOffset = (WORD)(full.size() - name.size());
  size_t dot = name.rfind('.');
  o->nFileExtension = (WORD)(dot == std::string::npos ? full.size() : o->nFileOffset + dot + 1);
  copyout(o->lpstrFileTitle, o->nMaxFileTitle, name);
  if (HWND ro = GetDlgItem(dlg, chx1)) {
    if (SendMessage(ro, BM_GETCHECK, 0, 0) == BST_CHECKED) o->Flags |= OFN_READONLY;
    else o->Flags &= ~OFN_READONLY;
  }
  // Back to counting from 1. A program that gave no filters finds its nFilterIndex unchanged.
  if (!s.filters.empty()) o->nFilterIndex = s.filter + 1;
  // As on Windows, the dialog moves the process's current folder to the file's folder unless the
  // flag forbids it; later relative paths in the program depend on this.
  if (!(o->Flags & OFN_NOCHANGEDIR) && chdir(dir.c_str()) != 0) {
    // The answer stands; only the current folder stays as it was.
  }
  EndDialog(dlg, IDOK);
}

static INT_PTR CALLBACK fileproc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR r;
  void *state;
  if (prologue(dlg, msg, wp, lp, r, state)) return r;
  FileDlg *s = (FileDlg *)state;
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp), code = HIWORD(wp);
  if (id == IDOK && code == BN_CLICKED) fileok(dlg, *s);
  else if (id == IDCANCEL && code == BN_CLICKED) EndDialog(dlg, IDCANCEL);
  else if (id == lst1 && code == LBN_SELCHANGE) {
    LRESULT at = SendDlgItemMessage(dlg, lst1, LB_GETCURSEL, 0, 0);
    // The chosen file goes into the name field, which is the one place fileok reads; a double
    // click relies on the selection change having done this first.
    if (at >= 0) SetDlgItemText(dlg, edt1, listtext(dlg, lst1, LB_GETTEXTLEN, LB_GETTEXT, at).c_str());
  } else if (id == lst1 && code == LBN_DBLCLK) {
    fileok(dlg, *s);
  } else if (id == lst2 && code == LBN_DBLCLK) {
    LRESULT at = SendDlgItemMessage(dlg, lst2, LB_GETCURSEL, 0, 0);
    if (at < 0) return TRUE;
    // The ".." entry needs no case of its own, since joinpath resolves it to the parent.
    s->folder = joinpath(s->folder, listtext(dlg, lst2, LB_GETTEXTLEN, LB_GETTEXT, at));
    filerefill(dlg, *s);
  } else if (id == cmb1 && code == CBN_SELCHANGE) {
    LRESULT at = SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0);
    if (at >= 0) s->filter = (int)at;
    // Choosing a type replaces a pattern typed earlier, which would otherwise go on hiding the new
    // filter.
    s->typed.clear();
    filerefill(dlg, *s);
  } else if (id == cmb2 && code == CBN_SELCHANGE) {
    LRESULT at = SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0);
    std::string to = at >= 0 ? listtext(dlg, cmb2, CB_GETLBTEXTLEN, CB_GETLBTEXT, at) : "";
    if (isdir(to)) {
      // Joining with "." brings the path into the form lookin expects; a home folder given as
      // "/home/u/" becomes "/home/u".
      s->folder = joinpath(to, ".");
      filerefill(dlg, *s);
    }
  } else {
    return FALSE;
  }
  return TRUE;
}

// A program's own template when asked for; sets lasterr when it is missing.
static const DLGTEMPLATE *customtemplate(bool enabled, HINSTANCE inst, LPCSTR name, const DLGTEMPLATE *own) {
  if (!enabled) return own;
  if (!name) {
    lasterr = CDERR_NOTEMPLATE;
    return nullptr;
  }
  // With a null result lasterr is already set, so the callers just return FALSE.
  const DLGTEMPLATE *t = finddialogres(inst, name);
  if (!t) lasterr = CDERR_FINDRESFAILURE;
  return t;
}

static BOOL filedialog(LPOPENFILENAME o, bool save) {
  lasterr = 0;
  // The comma form used throughout these calls stores the reason and then returns FALSE.
  if (!o) return lasterr = CDERR_INITIALIZATION, FALSE;
  // The shorter structure of older programs is accepted too.
  if (o->lStructSize != sizeof(OPENFILENAME) && o->lStructSize != OPENFILENAME_SIZE_VERSION_400)
    return lasterr = CDERR_STRUCTSIZE, FALSE;
  // Several names in one answer are not built: refused rather than half done.
  if ((o->Flags & OFN_ALLOWMULTISELECT) || !o->lpstrFile || o->nMaxFile == 0)
    return lasterr = CDERR_INITIALIZATION, FALSE;
  if ((o->Flags & OFN_ENABLEHOOK) && !o->lpfnHook) return lasterr = CDERR_NOHOOK, FALSE;
  bool custom = o->Flags & OFN_ENABLETEMPLATE;
  const DLGTEMPLATE *t = customtemplate(custom, o->hInstance, o->lpTemplateName, &kFileDialog);
  if (!t) return FALSE;
  FileDlg s;
  s.ofn = o;
  s.save = save;
  s.filters = parsefilters(o->lpstrFilter);
  // With three filters an index of 2 becomes 1. Zero, or an index beyond the list, falls back to
  // the first filter, so s.filter is a valid position whenever there are filters.
  s.filter = o->nFilterIndex >= 1 && o->nFilterIndex <= s.filters.size() ? (int)o->nFilterIndex - 1 : 0;
  std::string initial(o->lpstrFile, strnlen(o->lpstrFile, o->nMaxFile));
  std::replace(initial.begin(), initial.end(), '\\', '/');
  std::string here = cwd();
  // The starting folder is the first that exists of: the program's initial folder, the folder part
  // of the name in the buffer, and the current folder. Relative ones are taken from the current
  // folder.
  if (o->lpstrInitialDir && *o->lpstrInitialDir && isdir(joinpath(here, o->lpstrInitialDir)))
    s.folder = joinpath(here, o->lpstrInitialDir);
  else if (initial.find('/') != std::string::npos && isdir(joinpath(here, dirname_(initial))))
    s.folder = joinpath(here, dirname_(initial));
  else
    s.folder = joinpath(here, ".");
  // A person types the name first, as in every file dialog.
  Binding b{&s, initas<FileDlg, fileinit>, (o->Flags & OFN_ENABLEHOOK) ? o->lpfnHook : nullptr, (LPARAM)o, edt1};
  INT_PTR r = runmodal(custom ? o->hInstance : nullptr, t, o->hwndOwner, fileproc, (LPARAM)&b,
                       custom ? o->lpTemplateName : nullptr, SK_FILE);
  // -1 means the dialog did not run, unlike IDCANCEL, which leaves the error at 0 unless fileok
  // set one.
  if (r == -1) return lasterr = CDERR_DIALOGFAILURE, FALSE;
  lasterr = s.error;
  return r == IDOK && !s.error;
}

// ------------------------------------------------------------------ colour
struct ColorDlg {
  CHOOSECOLOR *cc;
  // The colour chosen so far. The boxes and the three fields both write it, and OK answers it.
  COLORREF cur = 0;
  // The custom slot that the next "Add" fills; after slot 15 it goes back to 0 and older colours
  // are overwritten.
  int nextcustom = 0;
  bool setting = false;   // the fields are being filled by the dialog itself
};

// The two colour boxes need SS_NOTIFY: a static control without it lets the mouse through to the
// dialog, and colorboxproc would not see the click.
static const DLGITEMTEMPLATE kColorItems[] = {
    {"STATIC", "&Basic colors:", -1, 6, 4, 96, 10, SS_LEFT | WS_VISIBLE, 0},
    {"STATIC", "", COLOR_BOX1, 6, 16, 96, 60, SS_NOTIFY | WS_VISIBLE, 0},
    {"STATIC", "&Custom colors:", -1, 6, 80, 96, 10, SS_LEFT | WS_VISIBLE, 0},
    {"STATIC", "", COLOR_CUSTOM1, 6, 92, 96, 20, SS_NOTIFY | WS_VISIBLE, 0},
    {"BUTTON", "&Define Custom Colors >>", COLOR_MIX, 6, 118, 96, 14, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "&Red:", -1, 112, 18, 30, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", COLOR_RED, 146, 16, 30, 12, ES_NUMBER | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "&Green:", -1, 112, 34, 30, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", COLOR_GREEN, 146, 32, 30, 12, ES_NUMBER | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "Bl&ue:", -1, 112, 50, 30, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", COLOR_BLUE, 146, 48, 30, 12, ES_NUMBER | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "&Add to Custom Colors", COLOR_ADD, 112, 70, 96, 14, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "OK", IDOK, 6, 140, 46, 14, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Cancel", IDCANCEL, 56, 140, 46, 14, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
};
static const DLGTEMPLATE kColorDialog = {DLGSTYLE, 0, 20, 20, 214, 160, "Color", nullptr, nullptr, "MS Sans Serif", 8,
                                         (int)(sizeof kColorItems / sizeof kColorItems[0]), kColorItems};

// The 48 basic colours, eight to a row.
static const COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255)};

static void colorshow(HWND dlg, ColorDlg &s) {
  // Each field set here sends EN_CHANGE, and colorproc would then rebuild s.cur from fields that
  // are partly old. Going from 0, 0, 0 to 10, 20, 30, the first change would turn s.cur into 10,
  // 0, 0 and lose green and blue. The flag holds that off.
  s.setting = true;
  SetDlgItemInt(dlg, COLOR_RED, GetRValue(s.cur), FALSE);
  SetDlgItemInt(dlg, COLOR_GREEN, GetGValue(s.cur), FALSE);
  SetDlgItemInt(dlg, COLOR_BLUE, GetBValue(s.cur), FALSE);
  s.setting = false;
}
static int channel(HWND dlg, int id) {
  BOOL ok;
  UINT v = GetDlgItemInt(dlg, id, &ok, FALSE);
  // An empty or unreadable field counts as 0, and 300 becomes 255, so the result fits a colour
  // byte.
  return ok ? (int)std::min<UINT>(v, 255) : 0;
}

// The basic and custom colour boxes pick the colour under the click.
static WNDPROC staticproc;
static LRESULT CALLBACK colorboxproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDOWN) {
    HWND dlg = GetParent(h);
    ColorDlg *s = stateof<ColorDlg>(dlg);
    RECT r;
    GetClientRect(h, &r);
    bool basic = GetDlgCtrlID(h) == COLOR_BOX1;
    // Both boxes have eight columns; the basic one has 6 rows, the custom one 2. The lower bound
    // of 1 avoids a division by zero in a very small box.
    int rows = basic ? 6 : 2, cw = std::max<LONG>(1, r.right / 8), ch = std::max<LONG>(1, r.bottom / rows);
    // Pixels left over by the division belong to the last cell: in a box 100 wide a cell is 12, so
    // x = 99 would give column 8 and is held at 7.
    int col = std::min(7, GET_X_LPARAM(lp) / cw), row = std::min(rows - 1, GET_Y_LPARAM(lp) / ch);
    if (s && col >= 0 && row >= 0) {
      // Cells are numbered along the rows, so row 2, column 3 is colour 19.
      int i = row * 8 + col;
      if (basic) s->cur = kBasic[i];
      else if (s->cc->lpCustColors) s->cur = s->cc->lpCustColors[i];
      colorshow(dlg, *s);
    }
    return 0;
  }
  return CallWindowProc(staticproc, h, msg, wp, lp);
}

static void colorinit(HWND dlg, ColorDlg &s) {
  for (int id : {COLOR_BOX1, COLOR_CUSTOM1})
    if (HWND b = GetDlgItem(dlg, id)) staticproc = (WNDPROC)SetWindowLongPtr(b, GWLP_WNDPROC, (LONG_PTR)colorboxproc);
  // The custom part is part of the template and is shown from the start, so the button opens
  // nothing; it is grey when the program asked for the full dialog or forbade it.
  if (HWND mix = GetDlgItem(dlg, COLOR_MIX)) EnableWindow(mix, !(s.cc->Flags & (CC_FULLOPEN | CC_PREVENTFULLOPEN)));
  colorshow(dlg, s);
}

static INT_PTR CALLBACK colorproc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR r;
  void *state;
  if (prologue(dlg, msg, wp, lp, r, state)) return r;
  ColorDlg *s = (ColorDlg *)state;
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp), code = HIWORD(wp);
  if ((id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) && code == EN_CHANGE) {
    // A change by the user or a script reads all three fields again. Changes made by colorshow are
    // left out through s->setting.
    if (!s->setting) s->cur = RGB(channel(dlg, COLOR_RED), channel(dlg, COLOR_GREEN), channel(dlg, COLOR_BLUE));
  } else if (id == COLOR_ADD && code == BN_CLICKED) {
    // Written into the program's array at once, so added colours remain even when the dialog is
    // then cancelled.
    if (s->cc->lpCustColors) s->cc->lpCustColors[s->nextcustom] = s->cur;
    s->nextcustom = (s->nextcustom + 1) % 16;
  } else if (id == COLOR_MIX && code == BN_CLICKED) {
    EnableWindow((HWND)lp, FALSE);
  } else if (id == IDOK && code == BN_CLICKED) {
    s->cc->rgbResult = s->cur;
    EndDialog(dlg, IDOK);
  } else if (id == IDCANCEL && code == BN_CLICKED) {
    EndDialog(dlg, IDCANCEL);
  } else {
    return FALSE;
  }
  return TRUE;
}

// -------------------------------------------------------------------- font
struct Family {
  std::string face;
  // The whole lfPitchAndFamily byte; its low two bits are the pitch.
  BYTE pitch;
  bool truetype;
};
struct FontDlg {
  CHOOSEFONT *cf;
  // Runs parallel to the entries of cmb1: a position in the combo box is used as an index here, so
  // whatever adds to one must add to the other in the same order.
  std::vector<Family> families;
  int answered = 0;   // an lfHeight a script gave, used as it is
  // The font the sample text shows now. It is owned here: fontsample deletes the one it replaces,
  // and ChooseFont deletes the last.
  HFONT sample = nullptr;
};

// The position is a sum: 1 for italic plus 2 for bold. The code that sets or reads the style box
// relies on this order.
static const char *kStyles[4] = {"Regular", "Italic", "Bold", "Bold Italic"};
static const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The first column is shown in the colour box, the second stored as the item's data, so reading
// the choice back needs no lookup by name.
static const struct {
  const char *name;
  COLORREF c;
} kColors[] = {{"Black", RGB(0, 0, 0)},         {"Maroon", RGB(128, 0, 0)},     {"Green", RGB(0, 128, 0)},
               {"Olive", RGB(128, 128, 0)},     {"Navy", RGB(0, 0, 128)},       {"Purple", RGB(128, 0, 128)},
               {"Teal", RGB(0, 128, 128)},      {"Gray", RGB(128, 128, 128)},   {"Silver", RGB(192, 192, 192)},
               {"Red", RGB(255, 0, 0)},         {"Lime", RGB(0, 255, 0)},       {"Yellow", RGB(255, 255, 0)},
               {"Blue", RGB(0, 0, 255)},        {"Fuchsia", RGB(255, 0, 255)},  {"Aqua", RGB(0, 255, 255)},
               {"White", RGB(255, 255, 255)}};

static const DLGITEMTEMPLATE kFontItems[] = {
    {"STATIC", "&Font:", stc1, 6, 4, 90, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb1, 6, 16, 94, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "Font st&yle:", stc2, 106, 4, 60, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb2, 106, 16, 64, 60, CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "&Size:", stc3, 176, 4, 30, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb3, 176, 16, 36, 80, CBS_DROPDOWN | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Effects", -1, 6, 40, 94, 56, BS_GROUPBOX | WS_VISIBLE, 0},
    {"BUTTON", "Stri&keout", chx1, 12, 52, 60, 10, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "&Underline", chx2, 12, 64, 60, 10, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "&Color:", stc4, 12, 78, 24, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb4, 38, 76, 56, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Sample", -1, 106, 40, 106, 56, BS_GROUPBOX | WS_VISIBLE, 0},
    {"STATIC", "AaBbYyZz", stc5, 112, 52, 94, 38, SS_LEFT | WS_VISIBLE, 0},
    {"BUTTON", "OK", IDOK, 218, 16, 50, 14, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Cancel", IDCANCEL, 218, 34, 50, 14, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
};
static const DLGTEMPLATE kFontDialog = {DLGSTYLE, 0, 20, 20, 274, 104, "Font", nullptr, nullptr, "MS Sans Serif", 8,
                                        (int)(sizeof kFontItems / sizeof kFontItems[0]), kFontItems};

static int CALLBACK collectfamily(const LOGFONT *lf, const TEXTMETRIC *, DWORD type, LPARAM lp) {
  auto *out = (std::vector<Family> *)lp;
  out->push_back(Family{lf->lfFaceName, lf->lfPitchAndFamily, (type & TRUETYPE_FONTTYPE) != 0});
  // A nonzero answer keeps the enumeration going.
  return 1;
}
static std::vector<Family> fontfamilies(DWORD flags) {
  std::vector<Family> all, out;
  EnumFontFamilies(nullptr, nullptr, collectfamily, (LPARAM)&all);
  for (auto &f : all) {
    if ((flags & CF_TTONLY) && !f.truetype) continue;
    // The mask cuts off the family bits, which share the byte with the pitch.
    if ((flags & CF_FIXEDPITCHONLY) && (f.pitch & 3) != FIXED_PITCH) continue;
    out.push_back(f);
  }
  return out;
}

// Turns a height in pixels into points at 96 pixels per inch, rounded to the nearest. The sign is
// dropped: -13 gives (936 + 48) / 96 = 10.
static int pointsof(int height) { return (std::abs(height) * 72 + 48) / 96; }

// The size field in points, 0 when it holds none.
static int fontsize(HWND dlg) {
  BOOL ok;
  UINT v = GetDlgItemInt(dlg, cmb3, &ok, FALSE);
  return ok ? (int)std::min<UINT>(v, 1000) : 0;
}

// The sample shows the font as chosen so far.
static void fontsample(HWND dlg, FontDlg &s) {
  LRESULT face = SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0), style = SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0);
  LOGFONT lf{};
  // From points to pixels at 96 per inch: 10 points give (960 + 36) / 72 = 13, stored as -13,
  // since a negative height asks for the size of the characters rather than of the line. An empty
  // field counts as 1 point, because a height of 0 would ask for a default size.
  lf.lfHeight = s.answered ? s.answered : -((std::max(1, fontsize(dlg)) * 96 + 36) / 72);
  lf.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style == 1 || style == 3;
  lf.lfUnderline = IsDlgButtonChecked(dlg, chx2) == BST_CHECKED;
  lf.lfStrikeOut = IsDlgButtonChecked(dlg, chx1) == BST_CHECKED;
  if (face >= 0 && face < (LRESULT)s.families.size()) copyout(lf.lfFaceName, LF_FACESIZE, s.families[face].face);
  // The old font is deleted after the control has the new one, so the control is not left with a
  // deleted font.
  HFONT old = s.sample;
  s.sample = CreateFontIndirect(&lf);
  SendDlgItemMessage(dlg, stc5, WM_SETFONT, (WPARAM)s.sample, TRUE);
  if (old) DeleteObject(old);
}

static void fontinit(HWND dlg, FontDlg &s) {
  CHOOSEFONT *cf = s.cf;
  const LOGFONT *lf = (cf->Flags & CF_INITTOLOGFONTSTRUCT) ? cf->lpLogFont : nullptr;
  int at = 0;
  for (size_t i = 0; i < s.families.size(); i++) {
    SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)s.families[i].face.c_str());
    // Names are compared without regard to case. When no family matches, the first one stays
    // chosen.
    if (lf && strncasecmp(s.families[i].face.c_str(), lf->lfFaceName, LF_FACESIZE) == 0) at = (int)i;
  }
  SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, at, 0);
  for (const char *st : kStyles) SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM)st);
  SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, lf ? (lf->lfWeight >= 600 ? 2 : 0) + (lf->lfItalic ? 1 : 0) : 0, 0);
  int lo = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMin : 8, hi = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMax : 72;
  for (int p : kSizes)
    if (p >= lo && p <= hi) SendDlgItemMessage(dlg, cmb3, CB_ADDSTRING, 0, (LPARAM)std::to_string(p).c_str());
  // A given height decides the size. Otherwise it is 10 points moved into the limits: with 12 to
  // 20 it starts at 12. ChooseFont has already refused limits in the wrong order, which clamp
  // requires.
  int size = lf && lf->lfHeight ? pointsof(lf->lfHeight) : std::clamp(10, lo, hi);
  SetDlgItemInt(dlg, cmb3, (UINT)size, FALSE);
  bool effects = cf->Flags & CF_EFFECTS;
  // Without CF_EFFECTS these controls are hidden but still exist, which is why fontok looks at the
  // flag again and not just at the boxes.
  for (int id : {chx1, chx2, stc4, cmb4}) ShowWindow(GetDlgItem(dlg, id), effects ? SW_SHOW : SW_HIDE);
  if (lf) {
    CheckDlgButton(dlg, chx1, lf->lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, chx2, lf->lfUnderline ? BST_CHECKED : BST_UNCHECKED);
  }
  int color = 0;
  for (size_t i = 0; i < sizeof kColors / sizeof kColors[0]; i++) {
    SendDlgItemMessage(dlg, cmb4, CB_ADDSTRING, 0, (LPARAM)kColors[i].name);
    SendDlgItemMessage(dlg, cmb4, CB_SETITEMDATA, i, (LPARAM)kColors[i].c);
    if (kColors[i].c == (cf->rgbColors & 0xFFFFFF)) color = (int)i;
  }
  // color is still 0 when nothing matched, so this comparison tells a real match with the first
  // entry from no match at all.
  if (kColors[color].c != (cf->rgbColors & 0xFFFFFF)) {
    // A colour of the program's own stays on offer.
    color = (int)SendDlgItemMessage(dlg, cmb4, CB_ADDSTRING, 0, (LPARAM) "Custom");
    SendDlgItemMessage(dlg, cmb4, CB_SETITEMDATA, color, (LPARAM)(cf->rgbColors & 0xFFFFFF));
  }
  SendDlgItemMessage(dlg, cmb4, CB_SETCURSEL, color, 0);
  // Comes last, as the sample is built from what the controls now hold.
  fontsample(dlg, s);
}

static void fontok(HWND dlg, FontDlg &s) {
  CHOOSEFONT *cf = s.cf;
  int points = s.answered ? pointsof(s.answered) : fontsize(dlg);
  // Without limits from the program 1 to 1000 points are allowed. The lower bound of 1 also
  // refuses an empty size field, which fontsize reports as 0.
  int lo = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMin : 1, hi = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMax : 1000;
  // A height answered by a script is not checked against the limits.
  if (!s.answered && (points < lo || points > hi)) {
    char text[96];
    snprintf(text, sizeof text, "Size must be between %d and %d points.", lo, hi);
    MessageBox(dlg, text, "Font", MB_OK | MB_ICONWARNING);
    return;
  }
  LRESULT face = SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0), style = SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0);
  bool bold = style >= 2, italic = style == 1 || style == 3;
  if (cf->lpLogFont) {
    LOGFONT &lf = *cf->lpLogFont;
    // The combo box text is the fallback for when the selection does not lead to a known family.
    std::string name = itemtext(dlg, cmb1);
    BYTE pitch = DEFAULT_PITCH;
    if (face >= 0 && face < (LRESULT)s.families.size()) {
      name = s.families[face].face;
      pitch = s.families[face].pitch;
    }
    // Cleared as a whole, so fields not set below, such as width and angles, are 0 whatever the
    // program passed in.
    lf = LOGFONT{};
    lf.lfHeight = s.answered ? s.answered : -((points * 96 + 36) / 72);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic;
    bool effects = cf->Flags & CF_EFFECTS;
    lf.lfUnderline = effects && IsDlgButtonChecked(dlg, chx2) == BST_CHECKED;
    lf.lfStrikeOut = effects && IsDlgButtonChecked(dlg, chx1) == BST_CHECKED;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = pitch;
    copyout(lf.lfFaceName, LF_FACESIZE, name);
  }
  // In tenths of a point. A size of 10 gives 100; a script's height of -13 is converted directly,
  // (9360 + 48) / 96 = 98, and so keeps a precision that whole points would lose.
  cf->iPointSize = s.answered ? (std::abs(s.answered) * 720 + 48) / 96 : points * 10;
  if (cf->Flags & CF_EFFECTS) {
    LRESULT c = SendDlgItemMessage(dlg, cmb4, CB_GETCURSEL, 0, 0);
    // The item data holds the colour itself, so the "Custom" entry works like the named ones.
    if (c >= 0) cf->rgbColors = (COLORREF)SendDlgItemMessage(dlg, cmb4, CB_GETITEMDATA, c, 0);
  }
  cf->nFontType = (WORD)((bold ? BOLD_FONTTYPE : REGULAR_FONTTYPE) | (italic ? ITALIC_FONTTYPE : 0) | SCREEN_FONTTYPE);
  EndDialog(dlg, IDOK);
}

static INT_PTR CALLBACK fontproc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR r;
  void *state;
  if (prologue(dlg, msg, wp, lp, r, state)) return r;
  FontDlg *s = (FontDlg *)state;
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp), code = HIWORD(wp);
  if (id == IDOK && code == BN_CLICKED) fontok(dlg, *s);
  else if (id == IDCANCEL && code == BN_CLICKED) EndDialog(dlg, IDCANCEL);
  else if ((id == cmb1 || id == cmb2 || id == cmb3) && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
    // While this notification runs the edit part can still hold the old text. The chosen item is
    // copied into it first, so that fontsample reads the new size.
    if (id == cmb3 && code == CBN_SELCHANGE) {
      LRESULT at = SendDlgItemMessage(dlg, cmb3, CB_GETCURSEL, 0, 0);
      if (at >= 0) SetDlgItemText(dlg, cmb3, listtext(dlg, cmb3, CB_GETLBTEXTLEN, CB_GETLBTEXT, at).c_str());
    }
    fontsample(dlg, *s);
  } else if ((id == chx1 || id == chx2) && code == BN_CLICKED) {
    fontsample(dlg, *s);
  } else {
    return FALSE;
  }
  return TRUE;
}

// ------------------------------------------------------------------- print

static const DLGITEMTEMPLATE kPrintItems[] = {
    {"STATIC", "&Name:", -1, 6, 8, 30, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb4, 40, 6, 140, 40, CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Print to fi&le", chx1, 186, 8, 70, 10, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Print range", -1, 6, 24, 130, 62, BS_GROUPBOX | WS_VISIBLE, 0},
    {"BUTTON", "&All", rad1, 12, 36, 60, 10, BS_AUTORADIOBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0},
    {"BUTTON", "Pa&ges", rad3, 12, 50, 40, 10, BS_AUTORADIOBUTTON | WS_VISIBLE, 0},
    {"BUTTON", "&Selection", rad2, 12, 70, 60, 10, BS_AUTORADIOBUTTON | WS_VISIBLE, 0},
    {"STATIC", "&from:", -1, 54, 50, 20, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", edt1, 74, 48, 24, 12, ES_NUMBER | WS_BORDER | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0},
    {"STATIC", "&to:", -1, 100, 50, 12, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", edt2, 112, 48, 20, 12, ES_NUMBER | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "Number of &copies:", -1, 146, 36, 70, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "1", edt3, 218, 34, 24, 12, ES_NUMBER | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "OK", IDOK, 146, 72, 50, 14, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0},
    {"BUTTON", "Cancel", IDCANCEL, 200, 72, 50, 14, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
};
static const DLGTEMPLATE kPrintDialog = {DLGSTYLE, 0, 20, 20, 262, 94, "Print", nullptr, nullptr, "MS Sans Serif", 8,
                                         (int)(sizeof kPrintItems / sizeof kPrintItems[0]), kPrintItems};

// The state is the program's own PRINTDLG, with no structure of the dialog's in between; printok
// writes the answers straight into it.
static void printinit(HWND dlg, PRINTDLG &p) {
  PRINTDLG *pd = &p;
  SendDlgItemMessage(dlg, cmb4, CB_ADDSTRING, 0, (LPARAM) "PDF file");
  SendDlgItemMessage(dlg, cmb4, CB_SETCURSEL, 0, 0);
  if (HWND f = GetDlgItem(dlg, chx1)) {
    if (pd->Flags & PD_HIDEPRINTTOFILE) ShowWindow(f, SW_HIDE);
    if (pd->Flags & PD_DISABLEPRINTTOFILE) EnableWindow(f, FALSE);
    SendMessage(f, BM_SETCHECK, (pd->Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (pd->Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(dlg, rad2), FALSE);
  if (pd->Flags & PD_NOPAGENUMS)
    for (int id : {rad3, edt1, edt2}) EnableWindow(GetDlgItem(dlg, id), FALSE);
  // When both flags are set, the page range wins over the selection.
  int which = (pd->Flags & PD_PAGENUMS) ? rad3 : (pd->Flags & PD_SELECTION) ? rad2 : rad1;
  CheckRadioButton(dlg, rad1, rad3, which);
  SetDlgItemInt(dlg, edt1, pd->nFromPage, FALSE);
  SetDlgItemInt(dlg, edt2, pd->nToPage, FALSE);
  // At least 1 is shown, even when the program left the count at 0.
  SetDlgItemInt(dlg, edt3, std::max<WORD>(1, pd->nCopies), FALSE);
}

static void printok(HWND dlg, PRINTDLG *pd) {
  DWORD range = IsDlgButtonChecked(dlg, rad3) ? PD_PAGENUMS : IsDlgButtonChecked(dlg, rad2) ? PD_SELECTION : 0;
  // The page fields count for the "Pages" choice alone, so wrong numbers there do not stop someone
  // who prints everything.
  if (range == PD_PAGENUMS) {
    BOOL ok1, ok2;
    UINT from = GetDlgItemInt(dlg, edt1, &ok1, FALSE), to = GetDlgItemInt(dlg, edt2, &ok2, FALSE);
    // A highest page of 0 is taken as no limit and becomes 0xFFFF, the most the WORD fields can
    // hold.
    UINT lo = pd->nMinPage, hi = pd->nMaxPage ? pd->nMaxPage : 0xFFFF;
    if (!ok1 || !ok2 || from > to || from < lo || to > hi) {
      char text[128];
      snprintf(text, sizeof text, "This value is not within the page range.\nEnter a number between %u and %u.", lo,
               hi);
      MessageBox(dlg, text, "Print", MB_OK | MB_ICONWARNING);
      // The dialog stays open, and nothing has been written to the program's structure yet.
      return;
    }
    pd->nFromPage = (WORD)from;
    pd->nToPage = (WORD)to;
  }
  // The old range and file bits are cleared before the new ones go in, so an earlier choice does
  // not linger; the program's other flags stay.
  pd->Flags = (pd->Flags & ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE)) | range;
  // A box that is missing, hidden or grey does not count, even when printinit ticked it from the
  // program's flags.
  HWND f = GetDlgItem(dlg, chx1);
  if (f && IsWindowEnabled(f) && IsWindowVisible(f) && SendMessage(f, BM_GETCHECK, 0, 0) == BST_CHECKED)
    pd->Flags |= PD_PRINTTOFILE;
  BOOL ok;
  UINT copies = GetDlgItemInt(dlg, edt3, &ok, FALSE);
  // An empty field or 0 means one copy, and the upper bound keeps the number from wrapping in the
  // WORD.
  pd->nCopies = (WORD)(ok && copies >= 1 ? std::min<UINT>(copies, 0xFFFF) : 1);
  EndDialog(dlg, IDOK);
}

static INT_PTR CALLBACK printproc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR r;
  void *state;
  if (prologue(dlg, msg, wp, lp, r, state)) return r;
  PRINTDLG *pd = (PRINTDLG *)state;
  if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED) return FALSE;
  if (LOWORD(wp) == IDOK) printok(dlg, pd);
  else if (LOWORD(wp) == IDCANCEL) EndDialog(dlg, IDCANCEL);
  else return FALSE;
  return TRUE;
}

// ------------------------------------------------------------ folder browser
enum { IDC_BFTREE = 0x3741, IDC_BFTITLE = 0x3742, IDC_BFSTATUS = 0x3743, IDC_BFEDIT = 0x3744 };
static const UINT kBrowseInit = WM_USER + 200;   // ours: the dialog shows

struct BrowseDlg {
  BROWSEINFO *bi;
  std::string folder;      // whose entries the list shows
  std::string selection;   // the path chosen so far
  std::string answer;      // the path answered at OK
};

// The edit field has no WS_VISIBLE; browseinit shows it when the program asks for an edit box.
static const DLGITEMTEMPLATE kBrowseItems[] = {
    {"STATIC", "", IDC_BFTITLE, 6, 4, 188, 20, SS_LEFT | WS_VISIBLE, 0},
    {"STATIC", "", IDC_BFSTATUS, 6, 26, 188, 10, SS_LEFTNOWORDWRAP | WS_VISIBLE, 0},
    {"LISTBOX", "", IDC_BFTREE, 6, 38, 188, 100, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"EDIT", "", IDC_BFEDIT, 6, 142, 188, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0},
    {"BUTTON", "OK", IDOK, 90, 160, 50, 14, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Cancel", IDCANCEL, 144, 160, 50, 14, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
};
static const DLGTEMPLATE kBrowseDialog = {DLGSTYLE, 0, 20, 20, 200, 180, "Browse for Folder", nullptr, nullptr,
                                          "MS Sans Serif", 8, (int)(sizeof kBrowseItems / sizeof kBrowseItems[0]),
                                          kBrowseItems};

// An item list holds one item: the path, NUL ended; an empty item ends it.
static LPITEMIDLIST makeidlist(const std::string &path) {
  // cb counts itself, the path and its NUL: "/tmp" gives 2 + 4 + 1 = 7, and the block takes 9
  // bytes with the empty item at offset 7. That offset can be odd, hence memcpy instead of a
  // USHORT store.
  size_t cb = sizeof(USHORT) + path.size() + 1;
  // The length has to fit a USHORT; a longer path gives null, just like a failed allocation.
  // Otherwise the caller owns the block and frees it with CoTaskMemFree.
  if (cb > 0xFFFF) return nullptr;
  BYTE *p = (BYTE *)CoTaskMemAlloc(cb + sizeof(USHORT));
  if (!p) return nullptr;
  USHORT n = (USHORT)cb, end = 0;
  memcpy(p, &n, sizeof n);
  memcpy(p + sizeof n, path.c_str(), path.size() + 1);
  memcpy(p + cb, &end, sizeof end);
  return (LPITEMIDLIST)p;
}

static int browsecall(BrowseDlg &s, HWND dlg, UINT msg, LPARAM lp) {
  // A program without a callback counts as answering 0, which in browseok means that a wrong typed
  // name closes the dialog.
  return s.bi->lpfn ? s.bi->lpfn(dlg, msg, lp, s.bi->lParam) : 0;
}

static void browseselect(HWND dlg, BrowseDlg &s, const std::string &path) {
  s.selection = path;
  // The style bit tells whether browseinit has shown the field; a hidden one stays empty.
  if (GetWindowLongPtr(GetDlgItem(dlg, IDC_BFEDIT), GWL_STYLE) & WS_VISIBLE)
    SetDlgItemText(dlg, IDC_BFEDIT, basename_(path).c_str());
  // The list lasts just for the callback, which has to copy what it wants to keep. It can be null
  // when makeidlist fails, and CoTaskMemFree accepts that.
  LPITEMIDLIST l = makeidlist(path);
  browsecall(s, dlg, BFFM_SELCHANGED, (LPARAM)l);
  CoTaskMemFree(l);
}

static void browserefill(HWND dlg, BrowseDlg &s) {
  std::vector<std::string> dirs, files;
  // Files are collected when the program wants them; otherwise their list stays empty and the last
  // loop adds nothing.
  listfolder(s.folder, &dirs, (s.bi->ulFlags & BIF_BROWSEINCLUDEFILES) ? &files : nullptr);
  SendDlgItemMessage(dlg, IDC_BFTREE, LB_RESETCONTENT, 0, 0);
  if (s.folder != "/") SendDlgItemMessage(dlg, IDC_BFTREE, LB_ADDSTRING, 0, (LPARAM)"..");
  for (auto &d : dirs) SendDlgItemMessage(dlg, IDC_BFTREE, LB_ADDSTRING, 0, (LPARAM)d.c_str());
  for (auto &f : files) SendDlgItemMessage(dlg, IDC_BFTREE, LB_ADDSTRING, 0, (LPARAM)f.c_str());
}

static void browseok(HWND dlg, BrowseDlg &s) {
  std::string typed = trim(itemtext(dlg, IDC_BFEDIT));
  bool edit = s.bi->ulFlags & BIF_EDITBOX;
  // Typed text goes before the selection, and a relative name is taken from the folder whose
  // entries are shown.
  std::string path = edit && !typed.empty() ? joinpath(s.folder, typed) : s.selection;
  bool ok = isdir(path) || ((s.bi->ulFlags & BIF_BROWSEINCLUDEFILES) && exists(path));
  // With BIF_VALIDATE the callback decides about a typed name that does not exist: 0 closes the
  // dialog as cancelled, anything else keeps it open. Without the flag the name is answered as it
  // stands.
  if (edit && !typed.empty() && !ok && (s.bi->ulFlags & BIF_VALIDATE)) {
    if (browsecall(s, dlg, BFFM_VALIDATEFAILED, (LPARAM)typed.c_str()) == 0) EndDialog(dlg, IDCANCEL);
    return;
  }
  s.answer = path;
  EndDialog(dlg, IDOK);
}

static void browseinit(HWND dlg, BrowseDlg &s) {
  SetDlgItemText(dlg, IDC_BFTITLE, s.bi->lpszTitle ? s.bi->lpszTitle : "");
  if (s.bi->ulFlags & BIF_EDITBOX) ShowWindow(GetDlgItem(dlg, IDC_BFEDIT), SW_SHOW);
  browserefill(dlg, s);
  SetDlgItemText(dlg, IDC_BFSTATUS, s.folder.c_str());
  // Posted rather than called, so the callback is told once the setup is over and can then send
  // its own BFFM messages to a dialog that is ready for them.
  PostMessage(dlg, kBrowseInit, 0, 0);
}

static INT_PTR CALLBACK browseproc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR r;
  void *state;
  if (prologue(dlg, msg, wp, lp, r, state)) return r;
  BrowseDlg *s = (BrowseDlg *)state;
  switch (msg) {
  case kBrowseInit:
    browsecall(*s, dlg, BFFM_INITIALIZED, 0);
    return TRUE;
  case BFFM_ENABLEOK:
    EnableWindow(GetDlgItem(dlg, IDOK), lp != 0);
    return TRUE;
  case BFFM_SETSTATUSTEXT:
    SetDlgItemText(dlg, IDC_BFSTATUS, lp ? (const char *)lp : "");
    return TRUE;
  case BFFM_SETSELECTION: {
    // wp tells what lp is: nonzero for a path string, which may be relative to the folder shown,
    // zero for an item list whose first item holds the path as makeidlist writes it.
    std::string to = wp ? (lp ? joinpath(s->folder, (const char *)lp) : "")
                        : (lp ? std::string((const char *)((const ITEMIDLIST *)lp)->mkid.abID) : "");
    if (to.empty()) return TRUE;
    // A folder is opened as well as selected, whereas a file just becomes the selection.
    if (isdir(to)) {
      s->folder = to;
      browserefill(dlg, *s);
    }
    browseselect(dlg, *s, to);
    return TRUE;
  }
  case WM_COMMAND: {
    int id = LOWORD(wp), code = HIWORD(wp);
    if (id == IDOK && code == BN_CLICKED) {
      browseok(dlg, *s);
    } else if (id == IDCANCEL && code == BN_CLICKED) {
      EndDialog(dlg, IDCANCEL);
    } else if (id == IDC_BFTREE && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
      LRESULT at = SendDlgItemMessage(dlg, IDC_BFTREE, LB_GETCURSEL, 0, 0);
      if (at < 0) return TRUE;
      std::string path = joinpath(s->folder, listtext(dlg, IDC_BFTREE, LB_GETTEXTLEN, LB_GETTEXT, at));
      // A double click on ".." arrives here as the parent's path, already resolved by joinpath. A
      // file does not change the folder shown.
      if (code == LBN_DBLCLK && isdir(path)) {
        s->folder = path;
        browserefill(dlg, *s);
        SetDlgItemText(dlg, IDC_BFSTATUS, path.c_str());
      }
      // Runs for single and double clicks, after any refill, so the callback hears of the path
      // when the list already shows it.
      browseselect(dlg, *s, path);
    } else {
      return FALSE;
    }
    return TRUE;
  }
  }
  return FALSE;
}

// ------------------------------------------------------------ script answers
void commdlganswer(HWND dlg, int kind, const ScriptAnswer &a) {
  // Answers an open dialog through its controls and then presses its button, so the dialog's
  // checks and the program's hook work as they do for a person. A kind without a case here, such
  // as printing, is accepted with what its fields hold.
  if (a.cancel) {
    clickbutton(dlg, IDCANCEL);
    return;
  }
  switch (kind) {
  case SK_FILE:
    SetDlgItemText(dlg, edt1, a.text.c_str());
    break;
  case SK_COLOR:
    // Setting the fields is enough: each one sends EN_CHANGE, and colorproc builds the colour from
    // them.
    SetDlgItemInt(dlg, COLOR_RED, GetRValue(a.color), FALSE);
    SetDlgItemInt(dlg, COLOR_GREEN, GetGValue(a.color), FALSE);
    SetDlgItemInt(dlg, COLOR_BLUE, GetBValue(a.color), FALSE);
    break;
  case SK_FONT:
    if (FontDlg *s = stateof<FontDlg>(dlg)) {
      // The -1 makes the search start at the first item.
      LRESULT at = SendDlgItemMessage(dlg, cmb1, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)a.text.c_str());
      if (at < 0) {
        // A face the list lacks is still answered: the program gets what the script says.
        s->families.push_back(Family{a.text, DEFAULT_PITCH, true});
        // Added right after the family, so the new item's position matches its index in families.
        at = SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)a.text.c_str());
      }
      SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, at, 0);
      SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, (a.bold ? 2 : 0) + (a.italic ? 1 : 0), 0);
      // A height of 0 means that none was given, and the size field then decides.
      s->answered = a.height;
      if (a.hascolor) {
        // The colour travels as the item's data, where fontok reads it when the program asked for
        // effects.
        LRESULT c = SendDlgItemMessage(dlg, cmb4, CB_ADDSTRING, 0, (LPARAM) "Custom");
        SendDlgItemMessage(dlg, cmb4, CB_SETITEMDATA, c, (LPARAM)a.color);
        SendDlgItemMessage(dlg, cmb4, CB_SETCURSEL, c, 0);
      }
    }
    break;
  case SK_FOLDER:
    if (BrowseDlg *s = stateof<BrowseDlg>(dlg)) {
      // With an edit box the typed text is what browseok prefers; without one the selection has to
      // be set, made absolute first.
      if (s->bi->ulFlags & BIF_EDITBOX) SetDlgItemText(dlg, IDC_BFEDIT, a.text.c_str());
      else s->selection = joinpath(s->folder, a.text);
    }
    break;
  }
  clickbutton(dlg, IDOK);
}

}  // namespace wa

using namespace wa;

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return filedialog(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return filedialog(ofn, true); }
DWORD CommDlgExtendedError() { return lasterr; }

BOOL ChooseColor(LPCHOOSECOLOR cc) {
  lasterr = 0;
  if (!cc) return lasterr = CDERR_INITIALIZATION, FALSE;
  if (cc->lStructSize != sizeof(CHOOSECOLOR)) return lasterr = CDERR_STRUCTSIZE, FALSE;
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) return lasterr = CDERR_NOHOOK, FALSE;
  bool custom = cc->Flags & CC_ENABLETEMPLATE;
  const DLGTEMPLATE *t = customtemplate(custom, (HINSTANCE)cc->hInstance, cc->lpTemplateName, &kColorDialog);
  if (!t) return FALSE;
  ColorDlg s;
  s.cc = cc;
  // Without CC_RGBINIT the dialog starts at black. The mask keeps the three colour bytes and drops
  // the top one.
  s.cur = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : 0;
  Binding b{&s, initas<ColorDlg, colorinit>, (cc->Flags & CC_ENABLEHOOK) ? cc->lpfnHook : nullptr, (LPARAM)cc};
  INT_PTR r = runmodal(custom ? (HINSTANCE)cc->hInstance : nullptr, t, cc->hwndOwner, colorproc, (LPARAM)&b,
                       custom ? cc->lpTemplateName : nullptr, SK_COLOR);
  if (r == -1) return lasterr = CDERR_DIALOGFAILURE, FALSE;
  return r == IDOK;
}

BOOL ChooseFont(LPCHOOSEFONT cf) {
  lasterr = 0;
  if (!cf) return lasterr = CDERR_INITIALIZATION, FALSE;
  if (cf->lStructSize != sizeof(CHOOSEFONT)) return lasterr = CDERR_STRUCTSIZE, FALSE;
  if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) return lasterr = CDERR_NOHOOK, FALSE;
  if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && !cf->lpLogFont) return lasterr = CDERR_INITIALIZATION, FALSE;
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) return lasterr = CFERR_MAXLESSTHANMIN, FALSE;
  FontDlg s;
  s.cf = cf;
  s.families = fontfamilies(cf->Flags);
  // Asked before the dialog opens, so fontinit has at least one family to select.
  if (s.families.empty()) return lasterr = CFERR_NOFONTS, FALSE;
  bool custom = cf->Flags & CF_ENABLETEMPLATE;
  const DLGTEMPLATE *t = customtemplate(custom, cf->hInstance, cf->lpTemplateName, &kFontDialog);
  if (!t) return FALSE;
  Binding b{&s, initas<FontDlg, fontinit>, (cf->Flags & CF_ENABLEHOOK) ? cf->lpfnHook : nullptr, (LPARAM)cf};
  INT_PTR r = runmodal(custom ? cf->hInstance : nullptr, t, cf->hwndOwner, fontproc, (LPARAM)&b,
                       custom ? cf->lpTemplateName : nullptr, SK_FONT);
  // Comes before the result is looked at, so the sample font is freed however the dialog ended.
  if (s.sample) DeleteObject(s.sample);
  if (r == -1) return lasterr = CDERR_DIALOGFAILURE, FALSE;
  return r == IDOK;
}

BOOL PrintDlg(LPPRINTDLG pd) {
  lasterr = 0;
  if (!pd) return lasterr = CDERR_INITIALIZATION, FALSE;
  if (pd->lStructSize != sizeof(PRINTDLG)) return lasterr = CDERR_STRUCTSIZE, FALSE;
  if ((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) return lasterr = CDERR_NOHOOK, FALSE;
  pd->hDevMode = nullptr;
  pd->hDevNames = nullptr;
  // With PD_RETURNDEFAULT no dialog is shown, and the call goes straight on to the device context.
  if (!(pd->Flags & PD_RETURNDEFAULT)) {
    bool custom = pd->Flags & PD_ENABLEPRINTTEMPLATE;
    const DLGTEMPLATE *t = customtemplate(custom, pd->hInstance, pd->lpPrintTemplateName, &kPrintDialog);
    if (!t) return FALSE;
    Binding b{pd, initas<PRINTDLG, printinit>, (pd->Flags & PD_ENABLEPRINTHOOK) ? pd->lpfnPrintHook : nullptr,
              (LPARAM)pd};
    INT_PTR r = runmodal(custom ? pd->hInstance : nullptr, t, pd->hwndOwner, printproc, (LPARAM)&b,
                         custom ? pd->lpPrintTemplateName : nullptr, SK_PRINT);
    if (r == -1) return lasterr = CDERR_DIALOGFAILURE, FALSE;
    if (r != IDOK) return FALSE;
  }
  // Either flag gives the same kind of context, made after the user has agreed. The program owns
  // it and has to delete it.
  pd->hDC = (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) ? CreateDC(nullptr, "PDF file", nullptr, nullptr) : nullptr;
  return TRUE;
}

LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO bi) {
  if (!bi) return nullptr;
  BrowseDlg s;
  s.bi = bi;
  s.folder = cwd();
  // Choosing nothing and pressing OK thus answers the current folder.
  s.selection = s.folder;
  Binding b{&s, initas<BrowseDlg, browseinit>, nullptr, 0};
  INT_PTR r = runmodal(nullptr, &kBrowseDialog, bi->hwndOwner, browseproc, (LPARAM)&b, nullptr, SK_FOLDER);
  if (r != IDOK) return nullptr;
  // The root has an empty base name, so "/" itself is shown instead. The program's buffer must
  // hold MAX_PATH chars, as no size comes with it.
  copyout(bi->pszDisplayName, MAX_PATH, basename_(s.answer).empty() ? s.answer : basename_(s.answer));
  // The program owns the list and frees it with CoTaskMemFree or through the IMalloc of
  // SHGetMalloc.
  return makeidlist(s.answer);
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR path) {
  if (!pidl || !path) return FALSE;
  const char *p = (const char *)pidl->mkid.abID;
  // cb includes its own two bytes, so for "/tmp" with cb = 7 at most 5 bytes are searched and 4
  // are found. An empty item has no bytes to read and gives 0.
  size_t n = pidl->mkid.cb > sizeof(USHORT) ? strnlen(p, pidl->mkid.cb - sizeof(USHORT)) : 0;
  // A path needs room for its NUL, so MAX_PATH - 1 chars is the most that fits. On failure the
  // program still gets a valid empty string.
  if (n == 0 || n >= MAX_PATH) {
    path[0] = 0;
    return FALSE;
  }
  memcpy(path, p, n);
  path[n] = 0;
  return TRUE;
}

// Task memory keeps its size in front of the block, for IMalloc::GetSize.
static const size_t kHead = 16;
// The program gets an address 16 bytes into the block, which keeps malloc's usual alignment. Such
// a pointer must go back through CoTaskMemFree or TaskMalloc; a plain free would be given the
// wrong address.
void *CoTaskMemAlloc(size_t size) {
  char *p = (char *)malloc(size + kHead);
  if (!p) return nullptr;
  memcpy(p, &size, sizeof size);
  return p + kHead;
}
void CoTaskMemFree(void *p) {
  if (p) free((char *)p - kHead);
}

namespace {
struct TaskMalloc : IMalloc {
  // The object is static and shared, so there is no count to keep and releasing it does nothing.
  ULONG Release() override { return 1; }
  void *Alloc(size_t size) override { return CoTaskMemAlloc(size); }
  void *Realloc(void *p, size_t size) override {
    if (!p) return CoTaskMemAlloc(size);
    // The size in front moves along with the block and is rewritten afterwards. When this fails
    // the old block stays valid, with its old size.
    char *q = (char *)realloc((char *)p - kHead, size + kHead);
    if (!q) return nullptr;
    memcpy(q, &size, sizeof size);
    return q + kHead;
  }
  void Free(void *p) override { CoTaskMemFree(p); }
  // Answers the size that was asked for, without the head; a null pointer gives 0.
  size_t GetSize(void *p) override {
    size_t n = 0;
    if (p) memcpy(&n, (char *)p - kHead, sizeof n);
    return n;
  }
};
TaskMalloc taskmalloc;
}  // namespace

HRESULT SHGetMalloc(LPMALLOC *m) {
  if (!m) return E_FAIL;
  *m = &taskmalloc;
  return S_OK;
}
