// The harness over the layer's tables: scripts, injected input, records.
#include "harness.h"

#include "internal.h"

#include <cstring>

using namespace wa;

namespace wa {
// Drives the layer as a user would and reads back what it did. Answers and key states are stored
// in the shared script and results are copied out of the shared rec, both under the mutex mx.
// Input goes in as sent or posted messages or through the layer's input functions, and what is
// posted takes effect when Pump or the program's own loop reads the queue. Reset clears scripts
// and records together with the layer's tables.
void forcetimers(bool on);
}

namespace harness {

void Reset() {
  {
    // Scripts go first, so that code run by the resets below finds no leftover answer. The block
    // ends here so that this function does not hold mx while those resets run.
    std::lock_guard<wa::LayerMutex> g(mx);
    script.boxes.clear();
    script.dialogs.clear();
    script.menus.clear();
    script.failregister.clear();
    script.failcreate.clear();
  }
  resetwindows();
  resetmenus();
  resetresources();
  resetmessages();
  resetfiles();
  resetgdi();
  resetinput();
  resetclipboard();
  resetscript();
  resetprinting();
  resetscreen();
  resetcaret();
  resetdisplay();   // tests of the harness run headless, whatever the desktop
  resetprocfailures();
  std::lock_guard<wa::LayerMutex> g(mx);
  // Cleared after the resets, so that whatever they cause to be recorded goes too.
  rec = Record();
  memset(script.keys, 0, sizeof script.keys);
  script.mouse = POINT{0, 0};
  script.undermouse = nullptr;
}

int Pump() {
  int n = 0;
  MSG m;
  for (;;) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // An idle function may have queued messages, so the queue is looked at again; the loop ends
      // when it is empty and runidle has nothing left to run.
      if (runidle()) continue;   // one queued idle function per empty queue
      break;
    }
    n++;
    // PM_REMOVE has taken the quit message out, so it is posted again with the same exit code, and
    // the break keeps this loop from reading it over and over. It is counted: a queue holding just
    // WM_QUIT answers 1.
    if (m.message == WM_QUIT) {
      // Left for the program's own loop to see.
      PostQuitMessage((int)m.wParam);
      break;
    }
    HWND dlg = m.hwnd ? dialogof(m.hwnd) : nullptr;
    // IsDialogMessage has already translated and dispatched what it accepts, so going on would
    // handle the message twice.
    if (dlg && IsDialogMessage(dlg, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return n;
}

bool LoadScript(const std::string &text, std::string *error) {
  std::string e;
  bool ok = loadscript(text, "script", e);
  // Written on success too, so an earlier text in error does not survive a good load.
  if (error) *error = e;
  return ok;
}

bool WriteSnapshot(const std::string &dir) { return writesnapshot(dir); }

std::vector<PrintedDoc> PrintedDocuments() {
  std::vector<PrintedDoc> out;
  for (auto &r : printedrecords()) out.push_back(PrintedDoc{r.name, r.output, r.aborted, r.abortcalls, r.pages});
  return out;
}

void FireTimers() {
  // While timers are forced, the loop takes WM_TIMER alone. Forcing ends before Pump, which could
  // otherwise find timers due again at each look and not reach an empty queue.
  forcetimers(true);
  MSG m;
  while (PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessage(&m);
  forcetimers(false);
  Pump();
}

// A window is added before its descendants, and the walk goes below windows that do not match, so
// FindOne answers an outer match before those inside it. A null parent stands for the top level.
static void collect(HWND parent, std::vector<HWND> &out, const char *cls, const char *title) {
  for (HWND k : children(parent)) {
    if (!IsWindow(k)) continue;
    bool ok = true;
    // Class names match in any letter case, titles exactly.
    if (cls && ClassName(k) != std::string(cls) && strcasecmp(ClassName(k).c_str(), cls) != 0) ok = false;
    if (ok && title && Text(k) != title) ok = false;
    if (ok) out.push_back(k);
    collect(k, out, cls, title);
  }
}
std::vector<HWND> FindWindows(const char *cls, const char *title) {
  std::vector<HWND> out;
  collect(nullptr, out, cls, title);
  return out;
}
std::vector<HWND> CreatedWindows(const char *cls) {
  std::vector<HWND> out = FindWindows(cls);
  creationsort(out);
  return out;
}
HWND FindOne(const char *cls, const char *title) {
  std::vector<HWND> all = FindWindows(cls, title);
  return all.empty() ? nullptr : all.front();
}
std::string Text(HWND h) {
  int n = GetWindowTextLength(h);
  std::string s(n + 1, '\0');
  GetWindowText(h, s.data(), n + 1);
  // GetWindowTextLength may answer more than the real length, so the string is cut at the first
  // null.
  s.resize(strlen(s.c_str()));
  return s;
}
std::string ClassName(HWND h) {
  char buf[256];
  GetClassName(h, buf, sizeof buf);
  return buf;
}

std::vector<MenuEntry> MenuItems(HMENU m) {
  std::vector<MenuEntry> out;
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRec *r = menu(m);
  if (!r) return out;
  // Type and state bits are merged and filtered: a grayed, checked command gives MF_GRAYED |
  // MF_CHECKED, a plain enabled one 0.
  for (auto &it : r->items)
    out.push_back(MenuEntry{it.text, (it.type & MF_POPUP) ? (UINT)-1 : it.id,
                            (UINT)((it.type & (MF_POPUP | MF_SEPARATOR)) | (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED))),
                            it.sub});
  return out;
}

bool ChooseMenu(HWND h, UINT id) {
  HMENU bar = GetMenu(h);
  // A state of -1 means that the menu has no such command; the system menu is then tried.
  if (bar && GetMenuState(bar, id, MF_BYCOMMAND) != (UINT)-1) {
    UINT got = menuloop(h, bar, false, true, id);
    // Posted, so the program handles it after menuloop has returned. A 0 from menuloop means
    // nothing was chosen, and nothing is posted.
    if (got) PostMessage(h, WM_COMMAND, MAKEWPARAM(got, 0), 0);
    return got != 0;
  }
  HMENU sys = GetSystemMenu(h, FALSE);
  if (sys && GetMenuState(sys, id, MF_BYCOMMAND) != (UINT)-1) {
    UINT got = menuloop(h, sys, true, true, id);
    if (got) PostMessage(h, WM_SYSCOMMAND, got, 0);
    return got != 0;
  }
  return false;
}

void OnMessageBox(std::function<int(HWND, const std::string &, const std::string &, UINT)> fn) {
  std::lock_guard<wa::LayerMutex> g(mx);
  script.boxes.push_back(std::move(fn));
}
void AnswerMessageBox(int answer) {
  OnMessageBox([answer](HWND, const std::string &, const std::string &, UINT) { return answer; });
}
void OnDialog(std::function<void(HWND)> fn) {
  std::lock_guard<wa::LayerMutex> g(mx);
  script.dialogs.push_back(std::move(fn));
}
void AnswerDialog(INT_PTR result) {
  OnDialog([result](HWND dlg) { EndDialog(dlg, result); });
}
void Press(HWND dlg, int id) {
  HWND b = GetDlgItem(dlg, id);
  // A real button sends its own WM_COMMAND when clicked. Without one the dialog gets the command
  // directly, with no control handle in lParam.
  if (b) SendMessage(b, BM_CLICK, 0, 0);
  else SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}
void OnPopup(std::function<UINT(HMENU, HWND)> fn) {
  std::lock_guard<wa::LayerMutex> g(mx);
  script.menus.push_back(std::move(fn));
}
void ChoosePopup(UINT id) {
  OnPopup([id](HMENU, HWND) { return id; });
}

void SetKeyState(int vk, bool down) {
  std::lock_guard<wa::LayerMutex> g(mx);
  BYTE &k = script.keys[vk & 0xFF];
  // Bit 0x80 is down and bit 1 is the toggle; each setter keeps the other's bit. A toggled key at
  // 0x01 goes to 0x81 when pressed and back to 0x01 when released.
  k = down ? (k | 0x80) : (k & ~0x80);
}
void SetToggle(int vk, bool on) {
  std::lock_guard<wa::LayerMutex> g(mx);
  BYTE &k = script.keys[vk & 0xFF];
  k = on ? (k | 1) : (k & ~1);
}

void KeyDown(int vk) { inputkey(vk, true); }
void KeyUp(int vk) { inputkey(vk, false); }
void Key(int vk) {
  KeyDown(vk);
  KeyUp(vk);
}
void Char(int ch) { inputchar(ch); }
void Type(const std::string &text) {
  for (char c : text) Char(c);
}

static WPARAM mousekeys() {
  WPARAM k = 0;
  if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  return k;
}
void SetWindowUnderMouse(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  script.undermouse = h;
}
static void placemouse(HWND h, int x, int y) {
  POINT p{x, y};
  // Converted before the lock is taken, so mx is held just while point and window are stored
  // together.
  ClientToScreen(h, &p);
  std::lock_guard<wa::LayerMutex> g(mx);
  script.mouse = p;
  script.undermouse = h;
}
void MouseMove(HWND h, int x, int y) {
  placemouse(h, x, y);
  // Sent after placemouse, because a WM_SETCURSOR handler such as the header control's asks where
  // the pointer is.
  SendMessage(h, WM_SETCURSOR, (WPARAM)h, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  PostMessage(h, WM_MOUSEMOVE, mousekeys(), MAKELPARAM(x, y));
}
void Click(HWND h, int x, int y, int button, bool dbl) { inputclick(h, x, y, button, dbl, mousekeys()); }
void Wheel(int delta) {
  HWND f = GetFocus();
  if (!f) return;
  POINT p;
  GetCursorPos(&p);
  // The casts keep the sign in 16 bits: -120 travels as 0xFF88. The point is in screen
  // coordinates, unlike that of WM_MOUSEMOVE.
  PostMessage(f, WM_MOUSEWHEEL, MAKEWPARAM(mousekeys(), (WORD)(short)delta), MAKELPARAM(p.x, p.y));
}

void MoveByUser(HWND h, int x, int y, int cx, int cy) {
  SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
  SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
}

std::vector<UINT> Beeps() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return rec.beeps;
}
std::vector<HCURSOR> Cursors() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return rec.cursors;
}
std::vector<HelpCall> HelpCalls() {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<HelpCall> out;
  for (auto &h : rec.help) out.push_back(HelpCall{h.file, h.cmd, h.data, h.key});
  return out;
}
std::vector<Sound> Sounds() {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<Sound> out;
  for (auto &s : rec.sounds) out.push_back(Sound{s.name, s.flags, s.heard});
  return out;
}
std::vector<Box> MessageBoxes() {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<Box> out;
  for (auto &b : rec.boxes) out.push_back(Box{b.owner, b.caption, b.text, b.type, b.answer});
  return out;
}
void ClearRecords() {
  std::lock_guard<wa::LayerMutex> g(mx);
  // Queued scripts and key states stay, unlike in Reset.
  rec = Record();
}

void FailRegisterClass(const std::string &cls, int count) {
  std::lock_guard<wa::LayerMutex> g(mx);
  script.failregister.push_back(Script::Fail{cls, count});
}
void FailProcAddress(const std::string &name) { failprocaddress(name); }

void FailCreateWindow(const std::string &cls, int count) {
  std::lock_guard<wa::LayerMutex> g(mx);
  script.failcreate.push_back(Script::Fail{cls, count});
}

}  // namespace harness
