// Session and layout files. Both are INI text: the layout keeps the
// arrangement and the places of the main window and the single views; a
// session adds the program, the source path, the memory windows, the user's
// events and the monitors, so that a debugging session can be resumed.
#include "views/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/events.h"
#include "command/inspect.h"
#include "command/messages.h"
#include "command/script.h"
#include "model/callbacks.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"
#include "model/loader.h"
#include "model/monitors.h"
#include "model/util.h"
#include "views/memwin.h"
#include "views/viewsvc.h"

SessionState sessionstate;

namespace {

// The single views of [Windows] after Source, with the main-window command
// that opens or closes each.
struct SessionView {
  const char *key;
  int command;
  HWND *pane;
};
const SessionView sessionviews[] = {
    {"Disassembly", 320, &guiwnds.asmwnd}, {"Command", 300, &guiwnds.cmdwnd}, {"Stack", 330, &guiwnds.stackwnd},
    {"Monitors", 340, &guiwnds.monwnd},    {"Registers", 310, &guiwnds.regwnd},
};

HWND frameof(HWND h) {
  while (h && GetParent(h) && GetParent(h) != guiwnds.mdiclient) h = GetParent(h);
  return h;
}

// The MDI client's screen origin: its one-pixel border lies inside it, so
// a child at client (x, y) is at (ML + 1 + x, MT + 1 + y) on the screen.
POINT clientorigin(void) {
  RECT m{0, 0, 0, 0};
  if (guiwnds.mdiclient) GetWindowRect(guiwnds.mdiclient, &m);
  return POINT{m.left, m.top};
}

// Coordinates go out signed: a window left of the client is at -4.
std::string numbers(std::initializer_list<LONG> values) {
  std::string s;
  for (LONG v : values) {
    if (!s.empty()) s += ',';
    s += std::to_string((int32_t)v);
  }
  return s;
}

// "YES," and the view frame's rectangle, or "NO" for a closed view.
std::string viewvalue(HWND pane) {
  HWND frame = frameof(pane);
  if (!frame || !guiwnds.mdiclient) return "NO";
  RECT r;
  GetWindowRect(frame, &r);
  POINT m = clientorigin();
  return "YES," + numbers({r.left - m.x - 1, r.top - m.y - 1, r.right - m.x, r.bottom - m.y});
}

// A value must stay on its line: a line end in it would break the file.
std::string oneline(std::string v) {
  for (char &c : v)
    if (c == '\n' || c == '\r') c = ' ';
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

struct IniText {
  std::string text;
  std::string section;   // the last header written
  void put(const char *sect, const std::string &key, const std::string &value) {
    if (section != sect) {
      text += '[';
      text += sect;
      text += "]\n";
      section = sect;
    }
    text += key + '=' + oneline(value) + '\n';
  }
};

// The [Events] line of a user event: "break ", "/i ", "/C:n", a blank, the
// location and the action. A data event is written as "write /e" writes
// it, so that it is not lost.
std::string sessionevent(const EventRecord *ev) {
  if (ev->cls == 'D') return eventcommand(ev);
  std::string s = ev->watch ? "watch " : "break ";
  if (!ev->enabled) s += "/i ";
  if (ev->count > 1) s += "/C:" + std::to_string(ev->count);
  s += ' ';
  s += eventlocation(ev, true);
  if (ev->action && *ev->action) s += std::string(" {") + ev->action + "}";
  return s;
}

const char *tilename(int style) {
  switch (style) {
    case TILE_HORIZONTAL: return "HORIZONTAL";
    case TILE_VERTICAL: return "VERTICAL";
    case TILE_FREE: return "FREE";
  }
  return "CASCADE";
}

std::string buildsession(int session) {
  IniText ini;
  if (session) {
    if (programloaded && loadstate.execname && *loadstate.execname) ini.put("Load", "File", loadstate.execname);
    if (pathcfg.srcpath && *pathcfg.srcpath) ini.put("Options", "Path", pathcfg.srcpath);
    if (pathcfg.extpath && *pathcfg.extpath) ini.put("Options", "ExtenPath", pathcfg.extpath);
  }
  ini.put("Options", "Tile", tilename(lookcfg.tilestyle));
  // Without a main window (the batch mode) nothing is placed: "NO" keeps
  // the file readable and moves nothing when it is read.
  std::string tev = "NO";
  if (guiwnds.mainwnd) {
    // A minimised frame lies far off the screen: its place is the one it
    // comes back to.
    RECT r = lookcfg.mainrect;
    if (!IsIconic(guiwnds.mainwnd)) GetWindowRect(guiwnds.mainwnd, &r);
    tev = "YES," + numbers({r.left, r.top, r.right, r.bottom});
  }
  ini.put("Windows", "Tev", tev);
  ini.put("Windows", "Source", viewvalue(guiwnds.srcwnd));
  for (const SessionView &v : sessionviews) ini.put("Windows", v.key, viewvalue(*v.pane));
  if (!session) return ini.text;
  int n = 0;
  POINT m = clientorigin();
  // The client lists the topmost first: written bottom first, the windows
  // are stacked again as they were when the file is read.
  std::vector<HWND> panes = MemoryPanes();
  for (auto it = panes.rbegin(); it != panes.rend(); ++it) {
    HWND pane = *it;
    MemoryViewState *s = MemoryState(pane);
    RECT r;
    GetWindowRect(frameof(pane), &r);
    char addr[16];
    addr[ltostr(addr, (int32_t)s->start, 16)] = 0;
    std::string v = s->kind == MEMKIND_CODE ? std::string("C,") + addr
                                            : std::string("D,") + addr + "," + numbers({s->bpl, s->ascii, s->unit, s->format});
    v += "," + numbers({r.left - m.x - 1, r.right - m.x - 1, r.top - m.y - 1, r.bottom - m.y - 1});
    ini.put("Data", std::to_string(++n), v);
  }
  n = 0;
  for (const EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->user) ini.put("Events", std::to_string(++n), sessionevent(ev));
  n = 0;
  for (const MonitorEntry *mon = monstate.list; mon; mon = mon->next)
    ini.put("Monitors", std::to_string(++n), monitorcommand(mon));
  return ini.text;
}

// The whole text goes to a temporary file beside the target, which then
// takes the target's name: a failure leaves an older file whole and no
// half-written one. A link is written through and stays a link.
bool writewhole(const std::string &name, const std::string &text) {
  std::vector<char> target(name.size() + PATH_MAX + 1);
  std::string file = LinkTarget(name.c_str(), target.data(), (DWORD)target.size());
  struct stat st;
  bool exists = stat(file.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || access(file.c_str(), W_OK) != 0)) return false;
  std::string tmp = file + ".tmpXXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    ok = n > 0;
    if (ok) done += (size_t)n;
  }
  fchmod(fd, exists ? st.st_mode & 07777 : 0644);
  if (close(fd) != 0) ok = false;
  if (!ok || rename(tmp.c_str(), file.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

void keepfilename(const std::string &file, int session) {
  std::string dir, base;
  SplitFileName(file, &dir, &base);
  const char *section = session ? "Session" : "Layout";
  WriteSetting(section, "File", base.c_str());
  WriteSetting(section, "Directory", dir.c_str());
}

std::string readvalue(const char *file, const char *section, const std::string &key, const char *def = "") {
  static std::vector<char> buf(65536);
  GetPrivateProfileString(section, key.c_str(), def, buf.data(), (DWORD)buf.size(), file);
  return buf.data();
}

// Up to count decimal numbers, each ended by one separator character;
// signed, or as older files wrote them, their 32-bit two's complement
// (4294967292 for -4), held to a screen's range. Answers how many were read.
int readnumbers(const char *p, LONG *out, int count) {
  int n = 0;
  while (n < count && *p) {
    char *end;
    long long v = strtoll(p, &end, 10);
    if (end == p) break;
    out[n++] = ClampCoordinate((LONG)(int32_t)(uint32_t)v);
    p = *end ? end + 1 : end;
  }
  return n;
}

// The four numbers after "YES,".
bool readrect(const std::string &value, LONG r[4]) {
  size_t comma = value.find(',');
  return comma != std::string::npos && readnumbers(value.c_str() + comma + 1, r, 4) == 4;
}

void command(int id) {
  if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_COMMAND, id, 0);
}

// A view frame to left, top with width right - left - 1, height bottom - top
// - 1 (MDI client coordinates).
void placeview(HWND pane, const std::string &value) {
  LONG r[4];
  HWND frame = frameof(pane);
  if (frame && readrect(value, r)) MoveWindow(frame, r[0], r[1], r[2] - r[0] - 1, r[3] - r[1] - 1, TRUE);
}

void applytile(const std::string &tile) {
  char t = tile.empty() ? 0 : (char)(tile[0] | 0x20);
  if (t == 'h') return command(TILE_HORIZONTAL);
  if (t == 'v') return command(TILE_VERTICAL);
  if (t == 'f') return command(TILE_FREE);
  lookcfg.tilestyle = TILE_CASCADE;
  if (mainmenus.bar) CheckMenuRadioItem(mainmenus.bar, 190, 193, 190, MF_BYCOMMAND);
}

// Disassembly, Command, Stack, Monitors and Registers: a value beginning
// with 'Y' opens the view, anything else closes it.
void openviews(const char *file) {
  for (const SessionView &v : sessionviews) {
    std::string value = readvalue(file, "Windows", v.key, "NO");
    bool open = !value.empty() && value[0] == 'Y';
    if (open == (*v.pane != nullptr)) continue;
    // The menu's switches bring a view hidden behind others to the front
    // rather than close it: the file's closed views close.
    if (!open && v.command == 320) AssemblerDisplay(0);
    else if (!open && v.command == 310) RegistersDisplay(0);
    else if (!open && v.command == 330) StackDisplay(0);
    else command(v.command);
  }
}

// The memory windows a session opened, each with its place in the file.
std::vector<std::pair<HWND, RECT>> memplaces;

// Every window to its place in the file, once all are open: in a tile
// arrangement each window that opens arranges the others again, so a place
// given before the last one opened would not stay, and the file saved again
// would differ from the one read.
void placewindows(const char *file) {
  placeview(guiwnds.srcwnd, readvalue(file, "Windows", "Source"));
  for (const SessionView &v : sessionviews) {
    std::string value = readvalue(file, "Windows", v.key, "NO");
    if (!value.empty() && value[0] == 'Y') placeview(*v.pane, value);
  }
  for (const auto &[pane, r] : memplaces)
    if (IsWindow(pane)) MoveWindow(frameof(pane), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  memplaces.clear();
}

void applywindows(const char *file) {
  LONG r[4];
  std::string tev = readvalue(file, "Windows", "Tev");
  if (readrect(tev, r)) mainlink.place(RECT{r[0], r[1], r[2], r[3]});
  openviews(file);
}

// [Data]: "C,addr,l,r,t,b" or "D,addr,bpl,ascii,unit,format,l,r,t,b".
void opendatawindows(const char *file) {
  CloseMemoryWindows();
  for (int n = 1;; n++) {
    std::string v = readvalue(file, "Data", std::to_string(n));
    if (v.empty()) break;
    char kind = (char)(v[0] & ~0x20);
    if ((kind != 'C' && kind != 'D') || v.size() < 2) continue;
    const char *p = v.c_str() + 2;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    char *end;
    uint32_t addr = (uint32_t)strtoul(p, &end, 16);
    if (end == p) continue;
    LONG num[8] = {};
    int want = kind == 'C' ? 4 : 8;
    int got = readnumbers(*end ? end + 1 : end, num, want);
    const LONG *rect = kind == 'C' ? num : num + 4;
    sessionstate.placemem = got == want;
    sessionstate.memrect = RECT{rect[0], rect[2], rect[1], rect[3]};
    char title[32];
    snprintf(title, sizeof title, "%s:0x%x", kind == 'C' ? "code" : "data", addr);
    HWND pane = kind == 'C'
                    ? CreateMemoryWindow(MEMWIN_CODE, 0, 0, 0, 0, addr, title)
                    : CreateMemoryWindow(MEMWIN_DATA, (int)num[0], (int)num[1], (int)num[2], (int)num[3], addr, title);
    if (pane && sessionstate.placemem) memplaces.push_back({pane, sessionstate.memrect});
    sessionstate.placemem = 0;
  }
}

// A session file is a document that people pass around: an [Events] entry
// only sets an event and a [Monitors] entry only sets a monitor, and every
// command of an event's action stays inside the debugger and the target
// (so does a monitor: no assignment).
bool allowedentry(const char *section, const char *line) {
  const CommandEntry *e = findcmd(skipblanks(line));
  if (!e) return false;
  bool events = strcmp(section, "Events") == 0;
  bool kind = events ? e->handler == cmd_break || e->handler == cmd_watch || e->handler == cmd_dbreak ||
                           e->handler == cmd_dwatch
                     : e->handler == cmd_monit;
  return kind && checkstatements(line, confinedcommand);
}

void damagedentry(const char *file, const char *section, int n, const char *value) {
  puterr("File: ", file, " damaged entry [", section, "] ", std::to_string(n).c_str(), "=", value, "\n", nullptr);
}

// A line without '=' is no entry at all: the profile functions pass over
// it, so it is said here rather than lost without a word.
void reportbarelines(const char *file) {
  std::vector<char> names(WINAPI_PROFILE_MAXBYTES + 2), body(WINAPI_PROFILE_MAXBYTES + 2);
  DWORD n = GetPrivateProfileSectionNames(names.data(), (DWORD)names.size(), file);
  for (const char *sect = names.data(); sect < names.data() + n && *sect; sect += strlen(sect) + 1) {
    DWORD m = GetPrivateProfileSection(sect, body.data(), (DWORD)body.size(), file);
    for (const char *line = body.data(); line < body.data() + m && *line; line += strlen(line) + 1)
      if (!strchr(line, '=')) puterr("File: ", file, " damaged entry [", sect, "] ", line, "\n", nullptr);
  }
}

// Keys 1, 2, 3 ... up to the first empty value, each run as one command;
// any other command and any text after the command's end is reported and
// not run.
void runcommands(const char *file, const char *section, int echo) {
  for (int n = 1;; n++) {
    std::string v = readvalue(file, section, std::to_string(n));
    if (v.empty()) break;
    if (!allowedentry(section, v.c_str())) {
      damagedentry(file, section, n, v.c_str());
      continue;
    }
    // What the entry makes (an event's action) stays confined when it runs.
    ConfinedScope scope(1);
    const char *rest = skipblanks(docmd(v.c_str(), echo));
    while (*rest == ';') rest = skipblanks(rest + 1);
    if (*rest) damagedentry(file, section, n, v.c_str());
  }
}

}  // namespace

std::string SessionFileName(const std::string &name) {
  return name.find_first_of("/\\") == std::string::npos ? "./" + name : name;
}

void SplitFileName(const std::string &name, std::string *dir, std::string *base) {
  size_t cut = name.find_last_of("/\\");
  *dir = cut == std::string::npos ? std::string() : name.substr(0, cut);
  *base = cut == std::string::npos ? name : name.substr(cut + 1);
}

int SaveSessionFile(const char *file, int session) {
  CursorWait();
  // A bare name would be a settings file to the profile functions.
  std::string path = SessionFileName(file);
  std::string text = buildsession(session);
  // Nothing is written that the reader would refuse.
  if (text.size() > (size_t)WINAPI_PROFILE_MAXBYTES) {
    puterr("File: ", file, " would be larger than 4 MB, more than a session file may hold: not written\n", nullptr);
    CursorStd();
    return 0;
  }
  bool ok = writewhole(path, text);
  if (ok && session) CallSessionFunctions(path.c_str(), 0);
  if (ok) keepfilename(file, session);
  CursorStd();
  return ok;
}

void LoadSessionFile(const char *file, int session) {
  std::string path = SessionFileName(file);
  const char *f = path.c_str();
  if (ProfileFileRefused(f)) {
    puterr("File: ", file, " is larger than 4 MB or no regular file: not read\n", nullptr);
    return;
  }
  // A name typed into the File menu's dialog that is not there is no wrong
  // file.
  struct stat st;
  if (stat(f, &st) != 0 && errno == ENOENT) {
    puterr("File: ", file, " does not exist\n", nullptr);
    return;
  }
  if (readvalue(f, "Windows", "Tev").empty()) {
    puterr("File: ", file, " Not a Session file", "\n", nullptr);
    return;
  }
  reportbarelines(f);
  CursorWait();
  sessionstate.loading = 1;
  if (session) {
    resetcorecalls(0);
    std::string load = readvalue(f, "Load", "File");
    if (!load.empty()) docmd(("load " + load).c_str(), 1);
    std::string srcpath = readvalue(f, "Options", "Path");
    if (!srcpath.empty()) docmd(("path \"" + srcpath + "\"").c_str(), 1);
  }
  applytile(readvalue(f, "Options", "Tile", "Cascade"));
  applywindows(f);
  memplaces.clear();
  if (session) {
    opendatawindows(f);
    runcommands(f, "Events", 1);
    runcommands(f, "Monitors", 0);
    // A monitor or an event's command may have opened a view the file
    // has closed.
    openviews(f);
  }
  placewindows(f);
  std::string dis = readvalue(f, "Windows", "Disassembly", "NO");
  if (dis.empty() || dis[0] != 'Y') HoldDisassemblyClosed();
  if (session) CallSessionFunctions(f, 1);
  sessionstate.loading = 0;
  CursorStd();
}

void SessionFileCommand(int id, int session) {
  const char *section = session ? "Session" : "Layout";
  bool open = id == 131 || id == 133;
  std::string dir = readvalue(INIFILE, section, "Directory");
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  std::vector<char> name(4096, 0);
  readvalue(INIFILE, section, "File").copy(name.data(), name.size() - 1);
  static const char sessions[] = "Session Files(*.ssn)\0*.ssn\0All Files(*.*)\0*.*\0";
  static const char layouts[] = "Layout Files(*.lyt)\0*.lyt\0Session Files(*.ssn)\0*.ssn\0All Files(*.*)\0*.*\0";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = guiwnds.mainwnd;
  ofn.lpstrFilter = session ? sessions : layouts;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = (DWORD)name.size();
  ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
  ofn.lpstrTitle = session ? "Session File" : "Layout File";
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!(open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn))) return;
  std::string chosen = name.data();
  std::string folder, base;
  SplitFileName(chosen, &folder, &base);
  // Only the name itself decides: a folder may hold a '.'.
  if (base.find('.') == std::string::npos) chosen += session ? ".ssn" : ".lyt";
  if (open) {
    LoadSessionFile(chosen.c_str(), session);
    // A name that led nowhere is not offered the next time.
    if (access(SessionFileName(chosen.c_str()).c_str(), F_OK) == 0) keepfilename(chosen, session);
  } else if (!SaveSessionFile(chosen.c_str(), session)) {
    puterr(session ? "Can't Write Session File: " : "Can't Write Layout File: ", chosen.c_str(), "\n", nullptr);
  }
  UpdateViews();
}
