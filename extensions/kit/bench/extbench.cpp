// extbench: hosts extensions without the debugger, so that every extension
// runs and is checked from the command line. Commands come one a line from
// FILE or standard input; what the hosted extensions do to the host comes
// out as lines on standard output.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench.h"
#include "model/callbacks.h"
#include "harness.h"

namespace {

void usage() {
  fprintf(stderr, "usage: extbench [-p PROCESSOR] [-e TYPE] [-d DIR] [-x NAME]... [FILE]\n");
  exit(2);
}

// Thrown by command() and its helpers and caught in main, which ends the run with status 1.
// Results such as "load failed" are plain output instead, and the next command still runs.
struct Failure {
  std::string reason;
};

struct Module {
  HMODULE handle;
  std::string path;
};
HMODULE current;                 // the current extension
std::vector<HWND> ownwindows;    // top-level windows before the run, not closed by us
// Number of sounds already reported, as a position in harness::Sounds().
size_t soundsseen;

void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    // Destroying the frame posts this. The run ends with its input and not with a quit message, so
    // it is dropped.
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// Takes base prefixes: 0x10 is 16 and 010 is 8. The result keeps the low 32 bits, so a command
// that needs -1 as an int has to be given 0xffffffff.
uint32_t number(const std::string &w) {
  char *end;
  errno = 0;
  unsigned long long v = strtoull(w.c_str(), &end, 0);
  // strtoull would accept "-1" and wrap it around, so the sign is refused here, as are empty words
  // and trailing characters.
  if (w.empty() || *end || w[0] == '-') throw Failure{"bad number \"" + w + "\""};
  return (uint32_t)v;
}

// CLASS[#n]: the n-th existing window of the class, oldest first.
HWND window(const std::string &name) {
  std::string cls = name;
  int n = 1;
  size_t hash = name.find('#');
  // "EDIT#2" means the second EDIT window; a bare "EDIT" means the first.
  if (hash != std::string::npos) {
    cls = name.substr(0, hash);
    n = (int)number(name.substr(hash + 1));
  }
  std::vector<HWND> all = harness::CreatedWindows(cls.c_str());
  if (n < 1 || n > (int)all.size()) throw Failure{"no window " + name};
  return all[n - 1];
}

std::string classof(HWND h) { return harness::ClassName(h); }

// The inverse of window(): it counts in the same list, so a window printed as EDIT-2 is reached as
// EDIT#2. The window must be in that list.
int ordinal(HWND h) {
  std::vector<HWND> all = harness::CreatedWindows(classof(h).c_str());
  return (int)(std::find(all.begin(), all.end(), h) - all.begin()) + 1;
}

void menubar(HMENU menu, int level) {
  for (auto &e : harness::MenuItems(menu)) {
    std::string state = (e.flags & (MF_GRAYED | MF_DISABLED)) ? "grayed" : "enabled";
    if (e.flags & MF_CHECKED) state += ",checked";
    if (e.flags & MF_SEPARATOR) {
      out("menu " + std::to_string(level) + " separator");
    } else if (e.flags & MF_POPUP) {
      out("menu " + std::to_string(level) + " popup " + state + " " + escaped(e.text.c_str()));
      menubar(e.sub, level + 1);
    } else {
      out("menu " + std::to_string(level) + " " + std::to_string(e.id) + " " + state + " " + escaped(e.text.c_str()));
    }
  }
}

template <typename T>
T entry(const char *name) {
  // Null both without a current extension and without the export; init, call and close print
  // "none" for either.
  return current ? (T)GetProcAddress(current, name) : nullptr;
}

// Prints what the extension says about itself, then lets CheckExtension judge the processor and
// execution type. A module that fails or refuses leaves current alone, so init, call and close go
// on reaching the one accepted before.
void load(const std::string &path) {
  HMODULE m = LoadLibrary(path.c_str());
  if (!m) return out("load failed");
  static const char *required[] = {"InitExtension", "CheckExtension", "GetExtensionDescription",
                                   "GetExtensionLoadType", "GetExtensionHelp"};
  for (const char *r : required)
    if (!GetProcAddress(m, r)) return out(std::string("missing ") + r);
  typedef const char *(*Text)(void);
  out("description " + escaped(((Text)GetProcAddress(m, "GetExtensionDescription"))()));
  out("help " + escaped(((Text)GetProcAddress(m, "GetExtensionHelp"))()));
  out("loadtype " + std::to_string(((GetExtensionLoadTypeProc)GetProcAddress(m, "GetExtensionLoadType"))()));
  static const char *optional[][2] = {{"GetCommandName", "command"}, {"GetCommandOptions", "options"},
                                      {"GetExtensionVersion", "version"}};
  for (auto &o : optional)
    if (Text t = (Text)GetProcAddress(m, o[0])) out(std::string(o[1]) + " " + escaped(t()));
  if (((CheckExtensionProc)GetProcAddress(m, "CheckExtension"))(bench.processor.c_str(), bench.exectype)) {
    current = m;
    out("accepted");
  } else {
    out("refused");
  }
}

// Each step moves the PC by 4 and the cycles by k before the step callbacks, which thus see the
// new state; then the message queue is drained. From PC 0x100, "step 3 2" ends at 0x10c with 6
// more cycles. StopExecution ends the loop before the next step.
void step(uint32_t n, uint32_t k) {
  for (uint32_t i = 0; i < n && !bench.stop; i++) {
    bench.regs[0].value += 4;
    bench.cycles += k;
    CallCBFunctions();
    pump();
  }
}

void access(bool write, bool hooked, const std::vector<std::string> &w) {
  uint32_t addr = number(w.at(1));
  // The words are ADDR VALUE [SIZE] for a write and ADDR [SIZE] for a read, so the size is word 3
  // or word 2 and defaults to 1.
  int size = (int)(w.size() > (write ? 3u : 2u) ? number(w[write ? 3 : 2]) : 1);
  if (size != 1 && size != 2 && size != 4) throw Failure{"bad size"};
  if (write) {
    benchwrite(addr, number(w.at(2)), size);
    // Comes after the write, so that a hook reads the new value.
    if (hooked && extstate.memhooks) CallMemHooks(addr, HOOK_WRITE, size);
    return;
  }
  // Comes before the read, so that a value the hook stores at addr is the one printed.
  if (hooked && extstate.memhooks) CallMemHooks(addr, HOOK_READ, size);
  char b[64];
  snprintf(b, sizeof b, "%s 0x%x 0x%x", hooked ? "read" : "peek", addr, benchread(addr, size));
  out(b);
}

template <typename Node>
int live(Node *n) {
  // Removed nodes can still be linked, so the flag decides and not the length of the list.
  int c = 0;
  for (; n; n = n->next) c += !n->removed;
  return c;
}

// Splits the line at blanks and picks a branch by the first word. In the branches that also test
// the number of words, a wrong count falls through to the last else and ends the run.
void command(const std::string &line) {
  std::istringstream is(line);
  std::vector<std::string> w;
  for (std::string s; is >> s;) w.push_back(s);
  if (w.empty()) return;
  const std::string &c = w[0];
  // Gives the text after the command word with its inner spacing, which the split into w has lost:
  // "call a  b" passes on both blanks.
  auto rest = [&](size_t from) {
    size_t p = line.find(w[0]) + w[0].size();
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) p++;
    (void)from;
    return line.substr(p);
  };
  auto arg = [&](size_t i, uint32_t dflt) { return w.size() > i ? number(w[i]) : dflt; };
  if (c == "load" && w.size() == 2) {
    load(w[1]);
  } else if (c == "init") {
    auto f = entry<InitExtensionProc>("InitExtension");
    out(f ? "init " + std::to_string(f(bench.frame, GetModuleHandle(nullptr), current)) : "init none");
  } else if (c == "call") {
    auto f = entry<int (*)(const char *)>("CallExtension");
    out(f ? "call " + std::to_string(f(rest(1).c_str())) : "call none");
  } else if (c == "close") {
    auto f = entry<int (*)(void)>("CloseExtension");
    out(f ? "close " + std::to_string(f()) : "close none");
  } else if (c == "dll" && (w.size() == 2 || w.size() == 3)) {
    HMODULE m = LoadLibrary(w[1].c_str());
    if (!m) return out("dll failed");
    if (w.size() == 3) {
      auto f = (int (*)(void))GetProcAddress(m, w[2].c_str());
      if (!f) return out("dll failed");
      out(f() ? "dll 1" : "dll 0");
    } else {
      out("dll 1");
    }
  } else if ((c == "write" || c == "poke") && (w.size() == 3 || w.size() == 4)) {
    // write runs the memory hooks and poke goes around them; read and peek differ in the same way.
    access(true, c == "write", w);
  } else if ((c == "read" || c == "peek") && (w.size() == 2 || w.size() == 3)) {
    access(false, c == "read", w);
  } else if (c == "reg" && w.size() >= 2 && w.size() <= 4) {
    BenchReg *r = nullptr;
    for (auto &x : bench.regs)
      if (x.name == w[1]) r = &x;
    // One operand prints the register and more set it. An unknown one is added at the end with
    // size 4, so the numbers of the others stay valid.
    if (w.size() == 2) {
      if (!r) throw Failure{"no register " + w[1]};
      char b[32];
      snprintf(b, sizeof b, "0x%x", r->value);
      return out("reg " + w[1] + " " + b);
    }
    if (!r) {
      bench.regs.push_back(BenchReg{w[1], 4, 0});
      r = &bench.regs.back();
    }
    r->value = number(w[2]);
    if (w.size() == 4) r->size = (int)number(w[3]);
  } else if (c == "sym" && w.size() == 4) {
    // calloc zeroes the fields not set here. Record and name both come from the C heap because
    // freesyms releases them with free.
    VarRecord *v = (VarRecord *)calloc(1, sizeof(VarRecord));
    v->name = strdup(w[1].c_str());
    v->value = (int32_t)number(w[2]);
    v->size = number(w[3]);
    v->cls = 1;
    bench.vars.push_back(v);
  } else if (c == "step" && w.size() <= 3) {
    // Clears the stop left by an earlier command, which would keep step() from taking a single
    // step.
    bench.stop = 0;
    step(arg(1, 1), arg(2, 1));
  } else if (c == "run" && w.size() <= 3) {
    bench.stop = 0;
    bench.running = 1;
    CallStatusFunctions(1);
    step(arg(1, 1), arg(2, 1));
    bench.running = 0;
    CallStatusFunctions(0);
    CallUpdateFunctions(4);
  } else if (c == "cycles" && w.size() == 1) {
    out("cycles " + std::to_string(bench.cycles));
  } else if (c == "status" && w.size() == 2) {
    CallStatusFunctions((int)number(w[1]));
  } else if (c == "reset" && w.size() == 1) {
    CallResetFunctions();
  } else if (c == "event" && w.size() == 2) {
    CallEventFunctions((int)number(w[1]));
  } else if (c == "update" && w.size() == 2) {
    CallUpdateFunctions((int)number(w[1]));
  } else if (c == "loadprog" && (w.size() == 2 || (w.size() == 3 && w[2] == "fail"))) {
    // As in LoadTargetFile, 0 comes before the name changes and 1 after. With "fail" the second
    // call is left out and the old name stays.
    CallLoadFunctions(w[1].c_str(), 0);
    if (w.size() == 2) {
      bench.target = w[1];
      CallLoadFunctions(w[1].c_str(), 1);
    }
  } else if (c == "menu" && w.size() == 2) {
    // Queued, not sent: the pump in main handles it once this command has returned.
    PostMessage(bench.frame, WM_COMMAND, number(w[1]), 0);
  } else if (c == "menuhelp" && w.size() == 2) {
    // CallMsgFilter hands this message to the message filter hooks and not to the frame's window
    // procedure.
    MSG m = {};
    m.hwnd = bench.frame;
    m.message = WM_MENUSELECT;
    m.wParam = MAKEWPARAM(number(w[1]), 0);
    m.lParam = (LPARAM)GetMenu(bench.frame);
    CallMsgFilter(&m, MSGF_MENU);
  } else if (c == "command" && w.size() == 3) {
    SendMessage(window(w[1]), WM_COMMAND, number(w[2]), 0);
  } else if (c == "send" && w.size() == 5) {
    // lParam goes through int32_t so that 0xffffffff arrives as -1 in a 64-bit value too; wParam
    // is not sign-extended.
    LRESULT r = SendMessage(window(w[1]), number(w[2]), (WPARAM)number(w[3]), (LPARAM)(int32_t)number(w[4]));
    out("send " + std::to_string((long long)r));
  } else if ((c == "key" || c == "char") && w.size() == 3) {
    // As a user's input: the window takes the focus, and the key goes to
    // whichever window holds it then.
    HWND h = window(w[1]);
    uint32_t code = number(w[2]);
    SetFocus(h);
    if (c == "key") harness::Key((int)code);
    else harness::Char((int)code);
  } else if (c == "click" && w.size() >= 4 && w.size() <= 6) {
    bool right = std::find(w.begin() + 4, w.end(), "right") != w.end();
    bool dbl = std::find(w.begin() + 4, w.end(), "double") != w.end();
    harness::Click(window(w[1]), (int)number(w[2]), (int)number(w[3]), right ? 1 : 0, dbl);
  } else if (c == "drag" && w.size() == 6) {
    HWND h = window(w[1]);
    POINT a = {(int)number(w[2]), (int)number(w[3])}, b = {(int)number(w[4]), (int)number(w[5])};
    ClientToScreen(h, &a);
    ClientToScreen(h, &b);
    harness::DragAt(a.x, a.y, b.x, b.y);
  } else if (c == "wclose" && w.size() == 2) {
    SendMessage(window(w[1]), WM_CLOSE, 0, 0);
  } else if (c == "windows" && w.size() == 1) {
    for (HWND h : harness::CreatedWindows()) {
      // Hidden windows get no line, but ordinal() does not leave them out, so the numbers may have
      // gaps and still fit CLASS#n.
      if (!IsWindowVisible(h)) continue;
      RECT r, cr;
      GetWindowRect(h, &r);
      GetClientRect(h, &cr);
      char b[160];
      snprintf(b, sizeof b, "window %s-%d %ld %ld %ld %ld %ld %ld ", classof(h).c_str(), ordinal(h), (long)r.left,
               (long)r.top, (long)r.right, (long)r.bottom, (long)cr.right, (long)cr.bottom);
      out(b + escaped(harness::Text(h).c_str()));
    }
  } else if (c == "text" && w.size() == 2) {
    out("text " + escaped(harness::Text(window(w[1])).c_str()));
  } else if (c == "tree" && w.size() == 2) {
    for (auto &n : harness::TreeNodes(window(w[1]))) out("node " + std::to_string(n.level) + " " + escaped(n.text.c_str()));
  } else if (c == "list" && w.size() == 2) {
    HWND h = window(w[1]);
    bool combo = strcasecmp(classof(h).c_str(), "COMBOBOX") == 0;
    // Combo boxes and list boxes answer to different messages, and the class picks the set. An
    // error result of -1 prints no items.
    int n = (int)SendMessage(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
      int len = (int)SendMessage(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
      std::string t(len > 0 ? len + 1 : 1, '\0');
      SendMessage(h, combo ? CB_GETLBTEXT : LB_GETTEXT, i, (LPARAM)t.data());
      out("item " + std::to_string(i) + " " + escaped(t.c_str()));
    }
  } else if (c == "menubar" && w.size() <= 2) {
    HMENU m = nullptr;
    if (w.size() == 1) {
      m = GetMenu(bench.frame);
    } else {
      HWND h = window(w[1]);
      // An in-window bar keeps its menu in a window word; a frame in its menu.
      m = classof(h) == "CHILDMENU" ? (HMENU)GetWindowLongPtr(h, WW_CM_MENU) : GetMenu(h);
    }
    menubar(m, 0);
  } else if (c == "pixel" && w.size() == 4) {
    // A COLORREF holds red in its low byte, so the macros put the output in RRGGBB order:
    // 0x000000FF prints as FF0000.
    COLORREF p = harness::Pixel(window(w[1]), (int)number(w[2]), (int)number(w[3]));
    char b[64];
    snprintf(b, sizeof b, "pixel %u %u %02X%02X%02X", number(w[2]), number(w[3]), GetRValue(p), GetGValue(p),
             GetBValue(p));
    out(b);
  } else if (c == "snap" && w.size() == 2) {
    if (!harness::WriteSnapshot(w[1])) throw Failure{"cannot write " + w[1]};
  } else if (c == "show" && w.size() == 2) {
    HWND h = window(w[1]);
    char dir[] = "/tmp/extbenchXXXXXX";
    if (!mkdtemp(dir)) throw Failure{"no temporary folder"};
    harness::WriteSnapshot(dir);
    // Must match the name WriteSnapshot gives the window's file. The whole snapshot goes to the
    // temporary folder, this one file is printed, and the folder is removed.
    std::string file = std::string(dir) + "/" + classof(h) + "-" + std::to_string(ordinal(h)) + ".txt";
    std::ifstream f(file);
    for (std::string l; std::getline(f, l);) out(l);
    std::string rm = std::string("rm -rf '") + dir + "'";
    if (system(rm.c_str())) {
    }
  } else if (c == "callbacks" && w.size() == 1) {
    char b[200];
    snprintf(b, sizeof b, "callbacks step %d event %d load %d reset %d status %d update %d session %d hooks %d",
             live(extstate.cbfuncs), live(extstate.eventfuncs), live(extstate.loadfuncs), live(extstate.resetfuncs),
             live(extstate.statusfuncs), live(extstate.updatefuncs), live(extstate.sessionfuncs),
             live(extstate.memhooks));
    out(b);
  } else if (c == "pump" && w.size() == 2) {
    DWORD until = GetTickCount() + number(w[1]);
    // The signed difference holds across the wrap of the tick counter: from 0xfffffff0 for 32 ms,
    // until is 0x10 and the difference is still 32.
    while ((int)(until - GetTickCount()) > 0) {
      pump();
      Sleep(5);
    }
  } else if (c == "trace" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
    bench.trace = w[1] == "on";
  } else if (c == "echo") {
    out(rest(1));
  } else {
    throw Failure{"cannot understand \"" + line + "\""};
  }
}

// DefFrameProc gives an MDI frame its default handling and needs the client window for it.
// bench.mdi is still null while the frame itself is being created.
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefFrameProc(h, bench.mdi, msg, wp, lp);
}

// Prints the sounds added since the last call and moves soundsseen to the end, so each is reported
// once.
void reportsounds() {
  std::vector<harness::Sound> s = harness::Sounds();
  for (; soundsseen < s.size(); soundsseen++) {
    char b[32];
    snprintf(b, sizeof b, " 0x%x", (unsigned)s[soundsseen].flags);
    out("PlaySound " + s[soundsseen].name + b);
  }
}

}  // namespace

void out(const std::string &line) {
  fwrite(line.data(), 1, line.size(), stdout);
  fputc('\n', stdout);
  // Flushed line by line, so that what was printed survives if an extension crashes the process.
  fflush(stdout);
}

// Keeps a text on one output line: a line feed becomes \n and byte 0x01 becomes \x01. The
// backslash is doubled so that it can't be taken for an escape. Bytes from 0x80 up pass unchanged,
// which needs the unsigned char. text must not be null.
std::string escaped(const char *text) {
  std::string s;
  for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
    switch (*c) {
      case '\r': s += "\\r"; break;
      case '\n': s += "\\n"; break;
      case '\t': s += "\\t"; break;
      case '\\': s += "\\\\"; break;
      default:
        if (*c < 0x20 || *c == 0x7f) {
          char b[8];
          snprintf(b, sizeof b, "\\x%02X", *c);
          s += b;
        } else {
          s += (char)*c;
        }
    }
  }
  return s;
}

// The variables `sym` made, freed at every way out.
static void freesyms(void) {
  for (VarRecord *v : bench.vars) {
    free(v->name);
    free(v);
  }
  bench.vars.clear();
}

int main(int argc, char **argv) {
  // Exit handlers run in reverse order, so bench, constructed before main, still exists when
  // freesyms runs. The exit in usage() is covered as well.
  atexit(freesyms);
  int opt;
  std::vector<std::string> fails;
  std::string exe = argv[0];
  {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) exe.assign(buf, n);
  }
  // Without a '/', rfind gives npos, and npos + 1 is 0, which leaves the folder empty.
  bench.dir = exe.substr(0, exe.rfind('/') + 1);
  while ((opt = getopt(argc, argv, "p:e:d:x:")) != -1) {
    switch (opt) {
      case 'p': bench.processor = optarg; break;
      case 'e': {
        char *end;
        long v = strtol(optarg, &end, 0);
        if (!*optarg || *end) usage();
        bench.exectype = (int)v;
        break;
      }
      case 'd':
        bench.dir = optarg;
        if (bench.dir.empty() || bench.dir.back() != '/') bench.dir += '/';
        break;
      case 'x': fails.push_back(optarg); break;
      default: usage();
    }
  }
  if (argc - optind > 1) usage();
  for (auto &f : fails) harness::FailProcAddress(f);
  std::ifstream file;
  std::istream *in = &std::cin;
  if (optind < argc) {
    file.open(argv[optind]);
    if (!file) {
      fprintf(stderr, "extbench: cannot read %s\n", argv[optind]);
      return 1;
    }
    in = &file;
  }
  // Goes in first, because ReadPC, WritePC and step() take regs[0] without a check.
  bench.regs.push_back(BenchReg{"pc", 4, 0});
  HINSTANCE self = GetModuleHandle(nullptr);
  WNDCLASS wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = self;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = "EXTBENCH";
  RegisterClass(&wc);
  HMENU bar = CreateMenu();
  // Popups "&0" to "&8" give GetMenuPosition something to find. The one at position 8 becomes the
  // window menu, in which the MDI client lists its children.
  for (int i = 0; i < 9; i++) {
    char t[4] = {'&', (char)('0' + i), 0};
    AppendMenu(bar, MF_POPUP, (UINT_PTR)CreatePopupMenu(), t);
  }
  bench.funcpopup = CreatePopupMenu();
  bench.varpopup = CreatePopupMenu();
  bench.frame = CreateWindowEx(0, "EXTBENCH", "Extension bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, bar, self, nullptr);
  CLIENTCREATESTRUCT ccs = {GetSubMenu(bar, 8), 0xff00};
  bench.mdi = CreateWindowEx(0, "MDICLIENT", "", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, bench.frame,
                             nullptr, self, &ccs);
  RECT rc;
  GetClientRect(bench.frame, &rc);
  MoveWindow(bench.mdi, 0, 0, rc.right, rc.bottom, TRUE);
  bench.font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier");
  ShowWindow(bench.frame, SW_SHOW);
  UpdateWindow(bench.frame);
  // Taken before the first command, so that the cleanup at the end can tell these windows from the
  // ones made later.
  std::vector<HWND> before = harness::FindWindows();
  pump();
  soundsseen = harness::Sounds().size();
  int lineno = 0;
  for (std::string line; std::getline(*in, line);) {
    lineno++;
    size_t hash = line.find('#');
    // '#' starts a comment, except inside a CLASS#n window name.
    while (hash != std::string::npos && hash > 0 && line[hash - 1] != ' ' && line[hash - 1] != '\t')
      hash = line.find('#', hash + 1);
    // A line that starts with echo keeps its '#'. In "text EDIT#2 # title" the first '#' is
    // skipped, since no blank comes before it, and the line is cut at the second.
    if (hash != std::string::npos && line.compare(0, 4, "echo") != 0) {
      line.erase(hash);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    }
    try {
      command(line);
    } catch (const Failure &f) {
      fprintf(stderr, "extbench: line %d: %s\n", lineno, f.reason.c_str());
      return 1;
    } catch (const std::out_of_range &) {
      fprintf(stderr, "extbench: line %d: missing operand\n", lineno);
      return 1;
    }
    // Runs before the next line is read, so that messages a command posted take effect, and its
    // sounds are printed, under that command.
    pump();
    reportsounds();
  }
  // The extensions' top-level windows, newest first, then the frame.
  std::vector<HWND> all = harness::CreatedWindows();
  // IsWindow is asked for each one because destroying a window also destroys those it owns. Child
  // windows go with their parents.
  for (HWND h : std::vector<HWND>(all.rbegin(), all.rend()))
    if (IsWindow(h) && !GetParent(h) && h != bench.frame &&
        std::find(before.begin(), before.end(), h) == before.end())
      DestroyWindow(h);
  DestroyWindow(bench.frame);
  pump();
  return 0;
}
