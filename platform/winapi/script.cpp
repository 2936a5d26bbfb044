// The answer script (TQ_SCRIPT): answers for message boxes, dialogs,
// popups and common dialogs, and actions run when the GUI thread is idle.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wa {

namespace {

enum ActKind { A_MENU, A_KEY, A_TYPE, A_CLICK, A_SNAP, A_WAIT, A_WAITFOR, A_QUIT, A_LETGO };   // A_LETGO: a click's modifiers
struct Action {
  ActKind kind;
  int line = 0;
  UINT id = 0;
  std::string cls;   // menu and click targets; empty: the main window
  int nth = 1;
  int x = 0, y = 0;
  bool right = false, dbl = false, shift = false, ctrl = false, alt = false;
  int vk = 0;
  std::string text;   // type (CP1252), snap, waitfor
  DWORD ms = 0;
};

enum StepKind { S_SET, S_CHECK, S_SELECT, S_PRESS, S_SNAP };
struct Step {
  StepKind kind;
  int line;
  int id;
  std::string text;
  int state = 0;
};
struct DialogAnswer {
  std::string name;
  int line = 0;
  std::vector<Step> steps;
  bool used = false;
};

struct State {
  bool started = false;   // TQ_SCRIPT looked at
  bool active = false;    // a script was loaded
  std::string file;
  std::deque<Action> actions;
  DWORD due = 0;          // no action before this time (a `wait`)
  bool waiting = false;
  std::deque<std::pair<int, int>> boxes;     // line, answer
  std::deque<std::pair<int, UINT>> popups;   // line, id
  std::vector<DialogAnswer> dialogs;
  std::deque<ScriptAnswer> answers[SK_PRINT + 1];
  HWND mainwnd = nullptr;
  bool mainseen = false;
  bool snapped = false;   // TQ_SNAPSHOT written
  DWORD loadedat = 0;     // when the script was loaded
};
State st;

std::string trimright(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}
bool isblank_(char c) { return c == ' ' || c == '\t'; }

// Splits off the next word of s from position i; answers false at the end.
bool word(const std::string &s, size_t &i, std::string &out) {
  while (i < s.size() && isblank_(s[i])) i++;
  if (i >= s.size()) return false;
  size_t b = i;
  while (i < s.size() && !isblank_(s[i])) i++;
  out = s.substr(b, i - b);
  return true;
}
// The rest of the line after the one blank that ends the previous word.
std::string rest(const std::string &s, size_t i) {
  if (i < s.size() && isblank_(s[i])) i++;
  return i < s.size() ? s.substr(i) : std::string();
}

bool number(const std::string &w, long long &v) {
  if (w.empty()) return false;
  const char *p = w.c_str();
  bool neg = *p == '-';
  if (neg) p++;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (!*p) return false;
  char *end;
  errno = 0;
  unsigned long long u = strtoull(p, &end, base);
  if (*end || errno || u > 0xFFFFFFFFULL) return false;
  v = neg ? -(long long)u : (long long)u;
  return true;
}

// UTF-8 in the file, CP1252 to the program; what CP1252 lacks becomes '?'.
std::string tocp1252(const std::string &s) {
  static const unsigned short hi[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    unsigned cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, n = 4;
    else cp = '?', n = 1;
    for (int k = 1; k < n; k++) {
      if (i + k >= s.size() || ((unsigned char)s[i + k] & 0xC0) != 0x80) {
        cp = '?';
        n = k;
        break;
      }
      cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
    }
    i += n;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += (char)cp;
      continue;
    }
    char got = '?';
    for (int k = 0; k < 32; k++)
      if (hi[k] && hi[k] == cp) got = (char)(0x80 + k);
    out += got;
  }
  return out;
}

bool keyname(const std::string &w, int &vk) {
  static const struct { const char *name; int vk; } names[] = {
      {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB},     {"BACK", VK_BACK},
      {"SPACE", VK_SPACE},   {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT}, {"UP", VK_UP},
      {"DOWN", VK_DOWN},     {"HOME", VK_HOME},     {"END", VK_END},     {"PRIOR", VK_PRIOR},
      {"NEXT", VK_NEXT},     {"INSERT", VK_INSERT}, {"DELETE", VK_DELETE}};
  for (auto &n : names)
    if (strcasecmp(w.c_str(), n.name) == 0) return vk = n.vk, true;
  if (w.size() == 1 && isalnum((unsigned char)w[0])) return vk = toupper((unsigned char)w[0]), true;
  if ((w[0] == 'F' || w[0] == 'f') && w.size() <= 3) {
    long long f;
    if (number(w.substr(1), f) && f >= 1 && f <= 24) return vk = VK_F1 + (int)f - 1, true;
  }
  long long v;
  if (number(w, v) && v > 0 && v < 256) return vk = (int)v, true;
  return false;
}

// CLASS[#n]: the class and its number; "#32768" alone is a class name.
void classref(const std::string &w, std::string &cls, int &nth) {
  cls = w;
  nth = 1;
  size_t h = w.rfind('#');
  long long v;
  if (h != std::string::npos && h > 0 && number(w.substr(h + 1), v) && v >= 1) {
    cls = w.substr(0, h);
    nth = (int)v;
  }
}

bool colorword(const std::string &w, COLORREF &c) {
  long long v;
  if (w.size() < 3 || w[0] != '0' || (w[1] != 'x' && w[1] != 'X') || !number(w, v) || v < 0 || v > 0xFFFFFF)
    return false;
  c = (COLORREF)v;
  return true;
}

// A font face: one word, or in double quotes with \" and \\ inside.
bool faceword(const std::string &s, size_t &i, std::string &out) {
  while (i < s.size() && isblank_(s[i])) i++;
  if (i >= s.size()) return false;
  if (s[i] != '"') return word(s, i, out);
  out.clear();
  for (i++; i < s.size(); i++) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) out += s[++i];
    else if (s[i] == '"') return ++i, true;
    else out += s[i];
  }
  return false;
}

bool parsestep(const std::string &s, int line, Step &step, std::string &why) {
  size_t i = 0;
  std::string verb, idw;
  word(s, i, verb);
  step.line = line;
  if (verb == "snap") {
    step.kind = S_SNAP;
    step.text = trimright(rest(s, i));
    if (step.text.empty()) return why = "'snap' needs a folder", false;
    return true;
  }
  long long id;
  if (!word(s, i, idw) || !number(idw, id)) return why = "'" + verb + "' needs a control id", false;
  step.line = line;
  step.id = (int)id;
  if (verb == "set") {
    step.kind = S_SET;
    step.text = rest(s, i);
  } else if (verb == "check") {
    step.kind = S_CHECK;
    std::string v;
    if (!word(s, i, v) || (v != "0" && v != "1" && v != "2")) return why = "'check' needs 0, 1 or 2", false;
    step.state = v[0] - '0';
  } else if (verb == "select") {
    step.kind = S_SELECT;
    step.text = trimright(rest(s, i));
    // In double quotes an entry keeps the blanks it ends with.
    if (step.text.size() >= 2 && step.text.front() == '"' && step.text.back() == '"')
      step.text = step.text.substr(1, step.text.size() - 2);
  } else if (verb == "press") {
    step.kind = S_PRESS;
  } else {
    return why = "unknown dialog step '" + verb + "'", false;
  }
  std::string extra;
  if ((step.kind == S_CHECK || step.kind == S_PRESS) && word(s, i, extra))
    return why = "unexpected '" + extra + "'", false;
  return true;
}

// One statement that is not indented; answers false with the reason.
bool parsestatement(const std::string &s, int line, State &out, std::string &why) {
  size_t i = 0;
  std::string verb, w;
  word(s, i, verb);
  auto noextra = [&]() {
    if (word(s, i, w)) return why = "unexpected '" + w + "'", false;
    return true;
  };
  auto cancelorrest = [&](int kind) {
    ScriptAnswer a;
    a.line = line;
    a.text = trimright(rest(s, i));
    if (a.text.empty()) return why = "'" + verb + "' needs a path or 'cancel'", false;
    a.cancel = a.text == "cancel";
    out.answers[kind].push_back(a);
    return true;
  };
  if (verb == "box") {
    static const char *names[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
    if (!word(s, i, w)) return why = "'box' needs an answer", false;
    long long v = 0;
    for (int k = 0; k < 7; k++)
      if (w == names[k]) v = k + 1;
    if (!v && !number(w, v)) return why = "unknown box answer '" + w + "'", false;
    out.boxes.push_back({line, (int)v});
    return noextra();
  }
  if (verb == "dialog") {
    DialogAnswer d;
    d.name = trimright(rest(s, i));
    d.line = line;
    if (d.name.empty()) return why = "'dialog' needs a name", false;
    out.dialogs.push_back(d);
    return true;
  }
  if (verb == "popup") {
    long long v;
    if (!word(s, i, w) || !number(w, v) || v < 0) return why = "'popup' needs a command id", false;
    out.popups.push_back({line, (UINT)v});
    return noextra();
  }
  if (verb == "file") return cancelorrest(SK_FILE);
  if (verb == "folder") return cancelorrest(SK_FOLDER);
  if (verb == "print") {
    if (!word(s, i, w) || (w != "ok" && w != "cancel")) return why = "'print' needs 'ok' or 'cancel'", false;
    ScriptAnswer a;
    a.line = line;
    a.cancel = w == "cancel";
    out.answers[SK_PRINT].push_back(a);
    return noextra();
  }
  if (verb == "color") {
    ScriptAnswer a;
    a.line = line;
    if (!word(s, i, w)) return why = "'color' needs 0xBBGGRR or 'cancel'", false;
    a.cancel = w == "cancel";
    if (!a.cancel && !colorword(w, a.color)) return why = "bad colour '" + w + "'", false;
    out.answers[SK_COLOR].push_back(a);
    return noextra();
  }
  if (verb == "font") {
    ScriptAnswer a;
    a.line = line;
    if (!faceword(s, i, a.text)) return why = "'font' needs a face and a height, or 'cancel'", false;
    size_t save = i;
    if (a.text == "cancel" && !word(s, save, w)) {
      a.cancel = true;
      out.answers[SK_FONT].push_back(a);
      return true;
    }
    long long h;
    if (!word(s, i, w) || !number(w, h) || h == 0 || h < -1000 || h > 1000) return why = "'font' needs a height", false;
    a.height = (int)h;
    while (word(s, i, w)) {
      if (w == "bold") a.bold = true;
      else if (w == "italic") a.italic = true;
      else if (w == "color") {
        if (!word(s, i, w) || !colorword(w, a.color)) return why = "'color' needs 0xBBGGRR", false;
        a.hascolor = true;
      } else {
        return why = "unexpected '" + w + "'", false;
      }
    }
    out.answers[SK_FONT].push_back(a);
    return true;
  }
  Action a;
  a.line = line;
  if (verb == "menu") {
    long long v;
    if (!word(s, i, w) || !number(w, v) || v < 0 || v > 0xFFFF) return why = "'menu' needs a command id", false;
    a.kind = A_MENU;
    a.id = (UINT)v;
    if (word(s, i, w)) classref(w, a.cls, a.nth);
    if (!noextra()) return false;
  } else if (verb == "key") {
    a.kind = A_KEY;
    if (!word(s, i, w) || !keyname(w, a.vk)) return why = "'key' needs a key", false;
    while (word(s, i, w)) {
      if (w == "shift") a.shift = true;
      else if (w == "ctrl") a.ctrl = true;
      else if (w == "alt") a.alt = true;
      else return why = "unexpected '" + w + "'", false;
    }
  } else if (verb == "type") {
    a.kind = A_TYPE;
    a.text = tocp1252(rest(s, i));
  } else if (verb == "click") {
    a.kind = A_CLICK;
    long long x, y;
    std::string xw, yw;
    if (!word(s, i, w) || !word(s, i, xw) || !word(s, i, yw) || !number(xw, x) || !number(yw, y))
      return why = "'click' needs a window, x and y", false;
    classref(w, a.cls, a.nth);
    a.x = (int)x;
    a.y = (int)y;
    while (word(s, i, w)) {
      if (w == "right") a.right = true;
      else if (w == "double") a.dbl = true;
      else if (w == "shift") a.shift = true;
      else if (w == "ctrl") a.ctrl = true;
      else return why = "unexpected '" + w + "'", false;
    }
  } else if (verb == "snap") {
    a.kind = A_SNAP;
    a.text = trimright(rest(s, i));
    if (a.text.empty()) return why = "'snap' needs a folder", false;
  } else if (verb == "wait") {
    long long v;
    if (!word(s, i, w) || !number(w, v) || v < 0) return why = "'wait' needs milliseconds", false;
    a.kind = A_WAIT;
    a.ms = (DWORD)v;
    if (!noextra()) return false;
  } else if (verb == "waitfor") {
    a.kind = A_WAITFOR;
    a.text = trimright(rest(s, i));
    if (a.text.empty()) return why = "'waitfor' needs a path", false;
  } else if (verb == "quit") {
    a.kind = A_QUIT;
    if (!noextra()) return false;
  } else {
    return why = "unknown statement '" + verb + "'", false;
  }
  out.actions.push_back(a);
  return true;
}

// Parses a whole script into out; on failure `error` holds "FILE:LINE: REASON".
bool parse(const std::string &text, const std::string &file, State &out, std::string &error) {
  std::istringstream in(text);
  std::string s;
  int line = 0;
  bool indialog = false;
  while (std::getline(in, s)) {
    line++;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    size_t b = 0;
    while (b < s.size() && isblank_(s[b])) b++;
    if (b == s.size() || s[b] == '#') continue;
    std::string why;
    if (b > 0) {
      Step step;
      if (!indialog) why = "an indented line belongs to a 'dialog' answer";
      else if (parsestep(s.substr(b), line, step, why)) out.dialogs.back().steps.push_back(step);
    } else {
      bool ok = parsestatement(s, line, out, why);
      indialog = ok && s.compare(0, 6, "dialog") == 0 && (s.size() == 6 || isblank_(s[6]));
    }
    if (!why.empty()) {
      error = file + ":" + std::to_string(line) + ": " + why;
      return false;
    }
  }
  return true;
}

void say(const std::string &text) {
  fprintf(stderr, "script: %s\n", text.c_str());
  fflush(stderr);
}

// The n-th existing window of a class, counted in creation order.
HWND findnth(const std::string &cls, int nth) {
  std::vector<HWND> all, todo = children(nullptr);
  while (!todo.empty()) {
    HWND h = todo.back();
    todo.pop_back();
    if (!IsWindow(h)) continue;
    char name[256];
    GetClassName(h, name, sizeof name);
    if (strcasecmp(name, cls.c_str()) == 0) all.push_back(h);
    for (HWND k : children(h)) todo.push_back(k);
  }
  creationsort(all);
  return nth >= 1 && nth <= (int)all.size() ? all[nth - 1] : nullptr;
}

std::string classof(HWND h) {
  char name[256];
  GetClassName(h, name, sizeof name);
  return name;
}

// A left click in the middle of r (client pixels of c), given at once,
// with keys (MK_CONTROL, MK_SHIFT) held.
void clickin(HWND c, const RECT &r, WPARAM keys = 0) {
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessage(c, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
  SendMessage(c, WM_LBUTTONUP, keys, at);
}

// Selects the entry with that text as a user's click would, with the
// notifications the click gives; answers why it cannot, or empty.
std::string selectentry(HWND c, const std::string &cls, const std::string &text) {
  const std::string none = "no entry '" + text + "' in control " + std::to_string(GetDlgCtrlID(c));
  DWORD style = (DWORD)GetWindowLongPtr(c, GWL_STYLE);
  if (strcasecmp(cls.c_str(), "COMBOBOX") == 0) {
    LRESULT at = SendMessage(c, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text.c_str());
    if (at < 0) return none;
    SendMessage(c, CB_SETCURSEL, (WPARAM)at, 0);
    notifyparent(c, CBN_SELCHANGE);
    return "";
  }
  if (strcasecmp(cls.c_str(), "LISTBOX") == 0) {
    LRESULT at = SendMessage(c, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text.c_str());
    if (at < 0) return none;
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
      // A click in a list of many selections adds that entry to them.
      SendMessage(c, LB_SETSEL, TRUE, at);
      SendMessage(c, LB_SETCARETINDEX, (WPARAM)at, FALSE);
    } else {
      SendMessage(c, LB_SETCURSEL, (WPARAM)at, 0);
    }
    if (style & LBS_NOTIFY) notifyparent(c, LBN_SELCHANGE);
    return "";
  }
  if (istreeview(c)) {
    HTREEITEM found = nullptr;
    treewalk(c, [&](HTREEITEM it, int, const std::string &t) {
      if (t == text) found = it;
      return !found;
    });
    if (!found) return none;
    // Its parents open as a user opens them to reach it; then a click on
    // its label, unless it is selected already (a second click would start
    // editing the label).
    SendMessage(c, TVM_ENSUREVISIBLE, 0, (LPARAM)found);
    if ((HTREEITEM)SendMessage(c, TVM_GETNEXTITEM, TVGN_CARET, 0) == found) return "";
    RECT r{};
    memcpy(&r, &found, sizeof found);   // the item goes in, its rectangle comes out
    if (!SendMessage(c, TVM_GETITEMRECT, TRUE, (LPARAM)&r)) {
      SendMessage(c, TVM_SELECTITEM, TVGN_CARET, (LPARAM)found);
      return "";
    }
    clickin(c, r);
    return "";
  }
  if (strcasecmp(cls.c_str(), WC_LISTVIEW) == 0) {
    LVFINDINFO f{};
    f.flags = LVFI_STRING;
    f.psz = text.c_str();
    int at = (int)SendMessage(c, LVM_FINDITEM, (WPARAM)-1, (LPARAM)&f);
    if (at < 0) return none;
    // Already selected: left alone, as in a tree view (a second click
    // would edit the label, a Ctrl+click would drop it).
    if (SendMessage(c, LVM_GETITEMSTATE, (WPARAM)at, LVIS_SELECTED) & LVIS_SELECTED) return "";
    SendMessage(c, LVM_ENSUREVISIBLE, (WPARAM)at, FALSE);
    RECT r{};
    r.left = LVIR_LABEL;
    if (!SendMessage(c, LVM_GETITEMRECT, (WPARAM)at, (LPARAM)&r)) return none;
    // In a list of many selections the entry joins them, as a Ctrl+click adds it.
    clickin(c, r, (style & LVS_SINGLESEL) ? 0 : MK_CONTROL);
    return "";
  }
  if (strcasecmp(cls.c_str(), WC_TABCONTROL) == 0) {
    int n = (int)SendMessage(c, TCM_GETITEMCOUNT, 0, 0), at = -1;
    std::vector<char> buf(1024);
    for (int i = 0; i < n && at < 0; i++) {
      TCITEM ti{};
      ti.mask = TCIF_TEXT;
      ti.pszText = buf.data();
      ti.cchTextMax = (int)buf.size();
      buf[0] = 0;
      if (SendMessage(c, TCM_GETITEM, (WPARAM)i, (LPARAM)&ti) && ti.pszText && text == ti.pszText) at = i;
    }
    if (at < 0) return none;
    RECT r{}, client{};
    GetClientRect(c, &client);
    POINT mid{};
    if (SendMessage(c, TCM_GETITEMRECT, (WPARAM)at, (LPARAM)&r)) mid = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (SendMessage(c, TCM_GETCURSEL, 0, 0) == at) return "";
    if (r.right > r.left && PtInRect(&client, mid)) {
      clickin(c, r);
      return "";
    }
    // A tab scrolled out of sight: what its click would do.
    NMHDR hdr{c, (UINT_PTR)GetDlgCtrlID(c), (UINT)TCN_SELCHANGING};
    if (SendMessage(GetParent(c), WM_NOTIFY, hdr.idFrom, (LPARAM)&hdr)) return "";
    SendMessage(c, TCM_SETCURSEL, (WPARAM)at, 0);
    hdr.code = (UINT)TCN_SELCHANGE;
    SendMessage(GetParent(c), WM_NOTIFY, hdr.idFrom, (LPARAM)&hdr);
    return "";
  }
  return "cannot select in a " + cls;
}

void runstep(HWND dlg, const Step &s) {
  HWND c = GetDlgItem(dlg, s.id);
  if (!c) {
    scripterror(s.line, "no control " + std::to_string(s.id) + " in the dialog");
    return;
  }
  std::string cls = classof(c);
  switch (s.kind) {
  case S_SET:
    SetWindowText(c, s.text.c_str());
    // A multi-line edit does not report text set this way; a user's typing does.
    if (strcasecmp(cls.c_str(), "EDIT") == 0 && (GetWindowLongPtr(c, GWL_STYLE) & ES_MULTILINE))
      notifyparent(c, EN_CHANGE);
    return;
  case S_CHECK:
    for (int k = 0; k < 3 && (int)SendMessage(c, BM_GETCHECK, 0, 0) != s.state; k++) SendMessage(c, BM_CLICK, 0, 0);
    if ((int)SendMessage(c, BM_GETCHECK, 0, 0) != s.state)
      scripterror(s.line, "button " + std::to_string(s.id) + " does not take state " + std::to_string(s.state));
    return;
  case S_SELECT:
    if (std::string why = selectentry(c, cls, s.text); !why.empty()) scripterror(s.line, why);
    return;
  case S_PRESS:
    if (strcasecmp(cls.c_str(), "BUTTON") == 0) SendMessage(c, BM_CLICK, 0, 0);
    else SendMessage(dlg, WM_COMMAND, MAKEWPARAM(s.id, BN_CLICKED), (LPARAM)c);
    return;
  case S_SNAP:
    return;
  }
}

// A block's steps in the order they run: as written, except that a snap
// written after a press still shows the dialog open, before the presses.
std::vector<Step> steporder(const std::vector<Step> &steps) {
  auto press = std::find_if(steps.begin(), steps.end(), [](const Step &s) { return s.kind == S_PRESS; });
  std::vector<Step> out(steps.begin(), press);
  for (auto it = press; it != steps.end(); ++it)
    if (it->kind == S_SNAP) out.push_back(*it);
  for (auto it = press; it != steps.end(); ++it)
    if (it->kind != S_SNAP) out.push_back(*it);
  return out;
}

const char *kindname(int kind) {
  switch (kind) {
  case SK_FILE: return "file dialog";
  case SK_COLOR: return "colour dialog";
  case SK_FONT: return "font dialog";
  case SK_FOLDER: return "folder dialog";
  case SK_PRINT: return "print dialog";
  }
  return "dialog";
}

bool dialogended(HWND dlg) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(dlg);
  return !w || !w->dlg || w->dlg->ended;
}

void runaction(const Action &a) {
  HWND target = nullptr;
  if (a.kind == A_MENU || a.kind == A_CLICK || a.kind == A_QUIT) {
    if (!a.cls.empty()) {
      target = findnth(a.cls, a.nth);
      if (!target) return scripterror(a.line, "no window " + a.cls + "#" + std::to_string(a.nth));
    } else {
      std::lock_guard<wa::LayerMutex> g(mx);
      target = wndl(st.mainwnd) ? st.mainwnd : nullptr;
      if (!target) return scripterror(a.line, "no main window");
    }
  }
  switch (a.kind) {
  case A_MENU: {
    HMENU bar = GetMenu(target);
    UINT state = bar ? GetMenuState(bar, a.id, MF_BYCOMMAND) : (UINT)-1;
    if (state != (UINT)-1 && (state & (MF_GRAYED | MF_DISABLED)))
      return scripterror(a.line, "menu item " + std::to_string(a.id) + " is greyed");
    PostMessage(target, WM_COMMAND, MAKEWPARAM(a.id, 0), 0);
    return;
  }
  case A_KEY:
    if (a.ctrl) inputkey(VK_CONTROL, true);
    if (a.shift) inputkey(VK_SHIFT, true);
    if (a.alt) inputkey(VK_MENU, true);
    inputkey(a.vk, true);
    inputkey(a.vk, false);
    if (a.alt) inputkey(VK_MENU, false);
    if (a.shift) inputkey(VK_SHIFT, false);
    if (a.ctrl) inputkey(VK_CONTROL, false);
    return;
  case A_TYPE:
    for (char c : a.text) inputchar((unsigned char)c);
    return;
  case A_CLICK: {
    // At the screen point, as the mouse gives it: the window showing there
    // gets it, in its client or non-client area.
    POINT p{a.x, a.y};
    ClientToScreen(target, &p);
    if (a.ctrl) inputkey(VK_CONTROL, true);
    if (a.shift) inputkey(VK_SHIFT, true);
    int button = a.right ? 1 : 0;
    queuemouse(p.x, p.y, 0, 0);
    for (int i = 0; i < (a.dbl ? 2 : 1); i++) {
      queuemouse(p.x, p.y, 1, button);
      queuemouse(p.x, p.y, 2, button);
    }
    if (a.shift || a.ctrl) {
      // The keys are let go once the clicks have been taken, that is at the
      // next idle moment, before any later action.
      Action up = a;
      up.kind = A_LETGO;
      std::lock_guard<wa::LayerMutex> g(mx);
      st.actions.push_front(up);
    }
    return;
  }
  case A_LETGO:
    if (a.shift) inputkey(VK_SHIFT, false);
    if (a.ctrl) inputkey(VK_CONTROL, false);
    return;
  case A_SNAP:
    writesnapshot(a.text);
    return;
  case A_WAIT: {
    std::lock_guard<wa::LayerMutex> g(mx);
    st.due = now_ms() + a.ms;
    st.waiting = true;
    return;
  }
  case A_WAITFOR:   // held until its file existed
    return;
  case A_QUIT:
    PostMessage(target, WM_CLOSE, 0, 0);
    return;
  }
}

}  // namespace

void scripterror(int line, const std::string &reason) {
  std::string file;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    file = st.file;
  }
  say(file + ":" + std::to_string(line) + ": " + reason);
}

bool loadscript(const std::string &text, const std::string &file, std::string &error) {
  State parsed;
  if (!parse(text, file, parsed, error)) return false;
  std::lock_guard<wa::LayerMutex> g(mx);
  parsed.started = true;
  parsed.active = true;
  parsed.file = file;
  parsed.mainwnd = st.mainwnd;
  parsed.mainseen = st.mainseen;
  parsed.snapped = st.snapped;
  parsed.loadedat = now_ms();
  st = std::move(parsed);
  wake();
  return true;
}

// The script's text. It is a regular file of bounded size, checked before
// it is opened: a FIFO would block the start, a device never end.
static bool readscript(const char *file, std::string &text, std::string &why) {
  const off_t maxbytes = 16 << 20;
  struct stat st;
  if (stat(file, &st) != 0) return why = strerror(errno), false;
  if (!S_ISREG(st.st_mode) || st.st_size > maxbytes) return why = "not a regular file of at most 16 MB", false;
  int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return why = strerror(errno), false;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) why = "not a regular file of at most 16 MB";
  char buf[65536];
  for (ssize_t n; ok && (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && (off_t)(text.size() + (size_t)n) <= maxbytes;
    if (!ok) why = n < 0 ? strerror(errno) : "not a regular file of at most 16 MB";
    else text.append(buf, (size_t)n);
  }
  close(fd);
  return ok;
}

void scriptstart() {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (st.started) return;
    st.started = true;
  }
  const char *snap = getenv("TQ_SNAPSHOT");
  static bool atexitset = false;
  if (snap && *snap && !atexitset) {
    atexitset = true;
    atexit(snapshotexit);
  }
  const char *file = getenv("TQ_SCRIPT");
  if (!file || !*file) return;
  std::string error, text;
  if (!readscript(file, text, error)) error = std::string(file) + ":0: cannot read: " + error;
  else if (loadscript(text, file, error)) return;
  // Nothing may show before the script is known to be good.
  say(error);
  _exit(2);
}

void scriptcreated(WndRec *w) {
  // A message box shown before the program's first window is not it.
  if (st.mainseen || (w->style & WS_CHILD) || w->owner || (w->style & WS_CAPTION) != WS_CAPTION || creatingbox())
    return;
  st.mainseen = true;
  st.mainwnd = w->h;
}

// TQ_SNAPSHOT's one snapshot, while the main window h still exists.
static void snaponce(HWND h) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (!h || h != st.mainwnd || !wndl(h) || st.snapped) return;
    st.snapped = true;
  }
  const char *dir = getenv("TQ_SNAPSHOT");
  if (dir && *dir) writesnapshot(dir);
}

void scriptdestroying(HWND h) { snaponce(h); }

// A program closing its main window may first close or hide its child
// windows; the snapshot shows the windows as the user left them, so it is
// taken when the close reaches the main window. A close the program refused
// (the window is still there) leaves the snapshot to a later close.
void scriptclosing(HWND h, bool done) {
  if (!done) {
    snaponce(h);
    return;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  if (h == st.mainwnd && wndl(h) && !wndl(h)->destroying) st.snapped = false;
}

void snapshotexit() {
  HWND m;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    m = st.mainwnd;
  }
  snaponce(m);
}

bool scriptbox(const std::string &, int &answer) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (st.boxes.empty()) return false;
  answer = st.boxes.front().second;
  st.boxes.pop_front();
  return true;
}

void scriptnobox(const std::string &caption) {
  bool active;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    active = st.active;
  }
  if (active) say("no answer for box \"" + caption + "\"");
}

bool scriptpopup(UINT &id, HWND owner) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (!st.popups.empty()) {
      id = st.popups.front().second;
      st.popups.pop_front();
      return true;
    }
    if (!st.active) return false;   // nothing to say without a script
  }
  char title[256] = "";
  if (owner) GetWindowText(owner, title, sizeof title);
  say(std::string("no answer for popup \"") + title + "\"");
  return false;
}

void scriptdialogidle(HWND dlg) {
  std::string name, caption;
  int kind = 0;
  bool first;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(dlg);
    if (!w || !w->dlg) return;
    name = w->dlg->name;
    caption = w->title;
    kind = w->dlg->kind;
    first = !w->dlg->answered;
    w->dlg->answered = true;
  }
  if (first) {
    // The dialog's own lines first, then the answer of its kind.
    std::vector<Step> steps;
    bool any = false;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      for (auto &d : st.dialogs) {
        if (d.used) continue;
        if (strcasecmp(d.name.c_str(), caption.c_str()) != 0 &&
            (name.empty() || strcasecmp(d.name.c_str(), name.c_str()) != 0))
          continue;
        d.used = true;
        steps = d.steps;
        any = true;
        break;
      }
    }
    for (auto &s : steporder(steps)) {
      if (dialogended(dlg)) break;
      if (s.kind == S_SNAP) writesnapshot(s.text);
      else runstep(dlg, s);
    }
    if (kind && !dialogended(dlg)) {
      ScriptAnswer a;
      bool got = false;
      {
        std::lock_guard<wa::LayerMutex> g(mx);
        if (!st.answers[kind].empty()) {
          a = st.answers[kind].front();
          st.answers[kind].pop_front();
          got = true;
        }
      }
      if (got) commdlganswer(dlg, kind, a);
      any = any || got;
    }
    if (any) return;   // still open: the next wait cancels it
  }
  if (dialogended(dlg)) return;
  if (modalwait()) return;   // [display] a person answers it
  // Headless, nobody else could answer it.
  say(std::string("no answer for ") + kindname(kind) + " \"" + (caption.empty() ? name : caption) + "\"");
  HWND cancel = GetDlgItem(dlg, IDCANCEL);
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(dlg);
  if (w && w->dlg && !w->dlg->ended) {
    w->dlg->ended = true;
    w->dlg->result = IDCANCEL;
  }
}

DWORD scriptidle() {
  if (st.actions.empty()) return INFINITE;
  // Something outside (a test driving the program) says when to go on by
  // making the file; looked for some 50 times a second.
  if (st.actions.front().kind == A_WAITFOR && access(st.actions.front().text.c_str(), F_OK) != 0) return 20;
  // An action for the main window waits until the program has made it: on a
  // display the actions also run while a start-up box or splash waits.
  const Action &front = st.actions.front();
  if ((front.kind == A_MENU || front.kind == A_CLICK || front.kind == A_QUIT) && front.cls.empty() &&
      !st.mainseen && (int32_t)(now_ms() - st.loadedat) < 10000)
    return 20;
  if (!st.waiting) return 0;
  int32_t left = (int32_t)(st.due - now_ms());
  if (left > 0) return (DWORD)left;
  return 0;
}

void scriptrunidle() {
  Action a;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (scriptidle() != 0) return;
    st.waiting = false;
    a = st.actions.front();
    st.actions.pop_front();
  }
  runaction(a);
  wake();
}

bool modalwait() {
  if (!displayready()) return false;
  bool due;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    due = scriptidle() == 0;
  }
  if (due) {
    scriptrunidle();
    return true;
  }
  return waitinput();
}

bool scriptactionsleft() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return !st.actions.empty();
}

// Alt as the keys given so far leave it. The key state follows a key only
// once its message is taken, and a script posts Alt and the key it holds
// down in one go: Alt+F must still come as WM_SYSKEYDOWN, or no menu opens.
static bool altgiven;

void resetscript() {
  std::lock_guard<wa::LayerMutex> g(mx);
  st = State();
  altgiven = false;
}

// ------------------------------------------------------------------ input
void inputkey(int vk, bool down) {
  if (vk == VK_MENU) altgiven = down;
  bool altdown = altgiven || GetKeyState(VK_MENU) < 0;
  HWND f = GetFocus();
  bool sys = altdown;
  if (!f) {
    f = GetActiveWindow();
    sys = true;
  }
  if (vk == VK_F10 || vk == VK_MENU) sys = true;
  if (!f) return;
  // A key given while Alt is down says so in bit 29.
  LPARAM alt = altdown ? (LPARAM)KF_ALTDOWN << 16 : 0;
  if (down) PostMessage(f, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | alt);
  else PostMessage(f, sys ? WM_SYSKEYUP : WM_KEYUP, vk, (LPARAM)0xC0000001 | alt);
}

void inputchar(int ch) {
  HWND f = GetFocus();
  if (f) PostMessage(f, WM_CHAR, (WPARAM)(unsigned char)ch, 1);
}

void inputclick(HWND h, int x, int y, int button, bool dbl, WPARAM keys) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    script.mouse = p;
    script.undermouse = h;
  }
  UINT down = button ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  UINT up = button ? WM_RBUTTONUP : WM_LBUTTONUP;
  UINT dblclk = button ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
  WPARAM held = keys | (button ? MK_RBUTTON : MK_LBUTTON);
  LPARAM at = MAKELPARAM(x, y);
  SendMessage(h, WM_SETCURSOR, (WPARAM)h, MAKELPARAM(HTCLIENT, down));
  PostMessage(h, down, held, at);
  PostMessage(h, up, keys, at);
  if (dbl) {
    bool dblclass = GetClassLongPtr(h, GCL_STYLE) & CS_DBLCLKS;
    PostMessage(h, dblclass ? dblclk : down, held, at);
    PostMessage(h, up, keys, at);
  }
}

}  // namespace wa
