// Kernel objects: threads, files and the serial port; processes started
// by command line; time; sound, help and the (absent) registry.
#include "internal.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Implements Win32 kernel and serial port calls on POSIX. Threads and files share one handle table
// behind kmx; local memory blocks have their own table behind the layer lock mx, and the handles
// of both are numbers from newid(). A call looks its handle up with obj(), checks the kind or the
// serial mark, then works on the thread state, the descriptor or the termios settings. CreateFile
// sets the serial mark, which selects the timed path in ReadFile and admits a handle to the comm
// calls. CloseHandle removes the entry first and closes the descriptor afterwards.
extern char **environ;

namespace wa {

// One record serves both kinds, and the fields of the other kind keep their defaults. It is held
// by shared_ptr, so a running thread or a waiting caller keeps it alive after CloseHandle has
// dropped the table's reference.
struct KObj {
  enum Kind { Thread, File } kind;
  // threads
  std::thread th;
  bool done = false;
  // Stays STILL_ACTIVE until the thread function returns. A thread that itself returns that value
  // cannot be told from a running one by its exit code.
  DWORD code = STILL_ACTIVE;
  // Zero means that the new thread has not yet reported its id; CreateThread waits for it to
  // change.
  DWORD tid = 0;
  // files
  int fd = -1;
  bool serial = false;
  // All zero means no limits: a serial read then waits until the full count has come.
  COMMTIMEOUTS timeouts{};
};
static std::unordered_map<uintptr_t, std::shared_ptr<KObj>> objs;
// Guards the table and the fields that threads change: tid, code, done and the timeouts as set and
// read by the comm calls.
static std::mutex kmx;
// One condition serves all thread objects, so notifiers must use notify_all and waiters must test
// their own object's state.
static std::condition_variable kcv;

// Copies the shared_ptr under the lock, so the object outlives a CloseHandle that runs right after
// the lookup. The caller must not hold kmx, which is not recursive.
static std::shared_ptr<KObj> obj(HANDLE h) {
  std::lock_guard<std::mutex> g(kmx);
  auto it = objs.find((uintptr_t)h);
  return it == objs.end() ? nullptr : it->second;
}

}  // namespace wa

using namespace wa;

// ----------------------------------------------------------- local memory
namespace wa {
// Guarded by mx, not kmx. Elements of an unordered_map keep their place when it grows, so a
// pointer from LocalLock stays good until its block is freed.
static std::unordered_map<uintptr_t, std::vector<char>> locals;
// Takes no lock itself: the caller holds mx, and the result is good until the block is erased.
std::vector<char> *localblock(HLOCAL mem) {
  auto it = locals.find((uintptr_t)mem);
  return it == locals.end() ? nullptr : &it->second;
}
}  // namespace wa

HLOCAL LocalAlloc(UINT, size_t bytes) {
  std::lock_guard<wa::LayerMutex> g(mx);
  HLOCAL h = (HLOCAL)newid();
  locals[(uintptr_t)h].assign(bytes, 0);   // always zeroed: no stale bytes
  return h;
}
HLOCAL LocalFree(HLOCAL mem) {
  std::lock_guard<wa::LayerMutex> g(mx);
  // Null means freed; an unknown or already freed handle comes back unchanged, which is how the
  // caller sees the failure.
  return locals.erase((uintptr_t)mem) ? nullptr : mem;
}
LPVOID LocalLock(HLOCAL mem) {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<char> *b = localblock(mem);
  // An empty vector may have a null data(), which would look like a failed lock. A block of zero
  // bytes therefore answers the address of its vector: not null, but not to be written through.
  return b ? (b->empty() ? (LPVOID)b : (LPVOID)b->data()) : nullptr;
}
BOOL LocalUnlock(HLOCAL) { return FALSE; }   // blocks never stay locked here: nothing to count
size_t LocalSize(HLOCAL mem) {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<char> *b = localblock(mem);
  return b ? b->size() : 0;
}

// ---------------------------------------------------------------- threads
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD id) {
  // Only a thread that runs at once is offered; the other flags, the security attributes and the
  // stack size are ignored.
  if (!start || (flags & 0x4 /* CREATE_SUSPENDED */)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto o = std::make_shared<KObj>();
  o->kind = KObj::Thread;
  HANDLE h = (HANDLE)newid();
  {
    std::lock_guard<std::mutex> g(kmx);
    // Entered before the thread starts, so the handle can already be looked up while the thread
    // function runs.
    objs[(uintptr_t)h] = o;
  }
  // The lambda holds its own reference to the object, so the thread can store its result even if
  // the handle was closed long before.
  o->th = std::thread([o, start, param] {
    {
      std::lock_guard<std::mutex> g(kmx);
      // The id can only be asked from inside the new thread, so it is passed back through the
      // object and the creator is woken.
      o->tid = curthread();
      kcv.notify_all();
    }
    DWORD r = start(param);
    std::lock_guard<std::mutex> g(kmx);
    // Code and done change under one lock: whoever sees done also sees the final exit code.
    o->code = r;
    o->done = true;
    kcv.notify_all();
  });
  // Destroying a joinable std::thread ends the program, so it is detached here; waiting goes
  // through done and kcv instead of join.
  o->th.detach();
  {
    std::unique_lock<std::mutex> lk(kmx);
    // Holds the creator back until the id is known, so the value stored through id is the real
    // one.
    kcv.wait(lk, [&] { return o->tid != 0; });
  }
  if (id) *id = o->tid;
  return h;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  auto o = obj(h);
  if (!o || o->kind != KObj::Thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> lk(kmx);
  if (ms == INFINITE) {
    kcv.wait(lk, [&] { return o->done; });
    return WAIT_OBJECT_0;
  }
  // The condition also wakes for other threads' starts and ends, so done is tested after each
  // wake-up. With ms 0 this is a plain query: WAIT_OBJECT_0 if the thread has ended, else
  // WAIT_TIMEOUT.
  return kcv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return o->done; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD code) {
  auto o = obj(h);
  if (!o || o->kind != KObj::Thread || !code) return FALSE;
  std::lock_guard<std::mutex> g(kmx);
  *code = o->code;
  return TRUE;
}

DWORD GetCurrentThreadId() { return curthread(); }
DWORD GetVersion() { return 0x0A280105; }   // build 2600 above, 5.1 below; bit 31 clear: NT
DWORD GetCurrentProcessId() { return (DWORD)getpid(); }
void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
DWORD GetTickCount() { return now_ms(); }

// Starts the command line through the shell and does not wait for it; a
// reaper thread collects its exit so that no zombie stays behind.
UINT WinExec(LPCSTR cmdline, UINT) {
  if (!cmdline || !*cmdline) return ERROR_FILE_NOT_FOUND;
  const char *argv[] = {"sh", "-c", cmdline, nullptr};
  pid_t pid;
  // Failure here means that the shell could not be started. A command the shell cannot find still
  // counts as started, because the shell reports it only through its own exit status, which the
  // reaper discards.
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, (char *const *)argv, environ) != 0) return ERROR_FILE_NOT_FOUND;
  std::thread([pid] {
    int st;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 33;   // above 31: success, as on the platform
}

// ------------------------------------------------------- files and COMn
// "COM2", "COM2:" and "\\.\COM2" name a serial port: its device comes from
// TQ_COM2, else from TQ_SERIAL_PORT.
static bool serialname(const char *name, std::string &device, bool &configured) {
  // For example "\\.\COM2:" loses its prefix and then its colon, leaving "COM2", and the variable
  // asked for is TQ_COM2. The name must not be null; CreateFile checks that first.
  std::string n = name;
  if (n.rfind("\\\\.\\", 0) == 0) n = n.substr(4);
  if (!n.empty() && n.back() == ':') n.pop_back();
  // At least one digit must follow and nothing but digits may, so "COM" and "COMMON.TXT" remain
  // ordinary file names. The letters match in either case.
  if (n.size() < 4 || strncasecmp(n.c_str(), "COM", 3) != 0) return false;
  for (size_t i = 3; i < n.size(); i++)
    if (n[i] < '0' || n[i] > '9') return false;
  std::string var = "TQ_COM" + n.substr(3);
  const char *dev = getenv(var.c_str());
  if (!dev || !*dev) dev = getenv(WINAPI_SERIAL_ENV);
  // A port name without a device still answers true with configured false, so that CreateFile
  // reports a missing port instead of opening a file called COM2.
  configured = dev && *dev;
  if (configured) device = dev;
  return true;
}

HANDLE CreateFile(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string device;
  bool configured = false;
  bool serial = serialname(name, device, configured);
  // Access that asks for neither reading nor writing opens for reading, since open() needs one of
  // the three modes.
  int flags = ((access & GENERIC_READ) && (access & GENERIC_WRITE)) ? O_RDWR
              : (access & GENERIC_WRITE)                            ? O_WRONLY
                                                                    : O_RDONLY;
  std::string path;
  if (serial) {
    if (!configured) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    path = device;
    // Without this, opening a terminal device could make it the controlling terminal of the
    // process, whose hang-up and interrupt signals would then reach the program.
    flags |= O_NOCTTY;
  } else {
    char buf[4096];
    path = ResolvePath(name, buf, sizeof buf);
    // OPEN_EXISTING has no case because it adds no flag: open() then fails on a missing file. A
    // serial port skips the disposition altogether.
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    }
  }
  // Close-on-exec keeps the descriptor out of the programs WinExec starts; an inherited copy would
  // also keep a port's lock held after CloseHandle.
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == EEXIST ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // A serial port is one user's: a second open, in this process or another,
  // is refused while the first holds it.
  if (serial && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The lock belongs to the open file and not to the process, which is why a second open in the
    // same process is refused too. Closing the descriptor gives it up.
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The configured device need not be a terminal; one that is not has no line settings to change.
  if (serial && isatty(fd)) {
    // Raw bytes both ways; the settings come with SetCommState.
    termios t;
    if (tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      // CLOCAL ignores the modem control lines, so a cable without carrier detect still works;
      // CREAD turns the receiver on.
      t.c_cflag |= CLOCAL | CREAD;
      // With both at zero read() answers at once with what has arrived. All waiting is left to
      // poll() in ReadFile, which can then apply the timeouts.
      t.c_cc[VMIN] = 0;
      t.c_cc[VTIME] = 0;
      tcsetattr(fd, TCSANOW, &t);
    }
  }
  auto o = std::make_shared<KObj>();
  o->kind = KObj::File;
  o->fd = fd;
  o->serial = serial;
  HANDLE h = (HANDLE)newid();
  std::lock_guard<std::mutex> g(kmx);
  // The object enters the table last, when its fields are complete, so other threads cannot find
  // it half set up.
  objs[(uintptr_t)h] = o;
  return h;
}

// Uses the steady clock, so setting the system time does not stretch or cut a timeout.
static DWORD elapsed(std::chrono::steady_clock::time_point t0) {
  return (DWORD)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

BOOL ReadFile(HANDLE h, LPVOID buf, DWORD count, LPDWORD done, LPOVERLAPPED) {
  if (done) *done = 0;
  auto o = obj(h);
  // A null buffer is accepted as long as no bytes are asked for.
  if (!o || o->kind != KObj::File || (!buf && count)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  char *p = (char *)buf;
  DWORD got = 0;
  if (!o->serial) {
    // A read may return less than asked, so it is repeated until the count is full or the file
    // ends. TRUE with a smaller count therefore means end of file.
    while (got < count) {
      ssize_t n = read(o->fd, p + got, count - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        if (done) *done = got;
        return FALSE;
      }
      if (n == 0) break;
      got += (DWORD)n;
    }
    if (done) *done = got;
    return TRUE;
  }
  // The serial port follows COMMTIMEOUTS: MAXDWORD interval with zero totals
  // answers at once with what is there; otherwise a total limit and an
  // interval limit between bytes, zero meaning none.
  const COMMTIMEOUTS &to = o->timeouts;
  bool immediate = to.ReadIntervalTimeout == MAXDWORD && !to.ReadTotalTimeoutMultiplier && !to.ReadTotalTimeoutConstant;
  // With a multiplier of 10, a constant of 500 and 20 bytes wanted, the whole read may take 10 *
  // 20 + 500 = 700 ms.
  DWORD total = to.ReadTotalTimeoutMultiplier * count + to.ReadTotalTimeoutConstant;
  bool hastotal = total != 0 && !immediate;
  auto t0 = std::chrono::steady_clock::now();
  auto last = t0;
  while (got < count) {
    int wait = -1;
    if (immediate) wait = 0;
    if (hastotal) {
      DWORD e = elapsed(t0);
      if (e >= total) break;
      wait = (int)(total - e);
    }
    // The interval limit counts from the last bytes received, so it does not apply before the
    // first ones have come.
    if (got > 0 && to.ReadIntervalTimeout && to.ReadIntervalTimeout != MAXDWORD) {
      DWORD e = elapsed(last);
      if (e >= to.ReadIntervalTimeout) break;
      int left = (int)(to.ReadIntervalTimeout - e);
      // The nearer limit wins. With 50 ms left of the total and 15 ms left of the interval, poll()
      // waits 15 ms.
      wait = wait < 0 ? left : std::min(wait, left);
    }
    pollfd pf{o->fd, POLLIN, 0};
    int r = poll(&pf, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) {
      if (immediate) break;
      // A timed-out poll() goes back to the top, where the elapsed times decide whether a limit
      // has really passed.
      continue;
    }
    ssize_t n = read(o->fd, p + got, count - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got += (DWORD)n;
    last = std::chrono::steady_clock::now();
  }
  if (done) *done = got;
  // Running out of time is no error: the caller gets TRUE and must look at the count to see how
  // much came.
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD count, LPDWORD done, LPOVERLAPPED) {
  if (done) *done = 0;
  auto o = obj(h);
  if (!o || o->kind != KObj::File || (!buf && count)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const char *p = (const char *)buf;
  DWORD put = 0;
  while (put < count) {
    ssize_t n = write(o->fd, p + put, count - put);
    if (n < 0 && errno == EINTR) continue;
    // The output queue is full: wait for room and try again. The 100 ms only space the attempts
    // and do not limit the whole write.
    if (n < 0 && errno == EAGAIN) {
      pollfd pf{o->fd, POLLOUT, 0};
      poll(&pf, 1, 100);
      continue;
    }
    if (n <= 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      if (done) *done = put;
      return FALSE;
    }
    put += (DWORD)n;
  }
  if (done) *done = put;
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  std::shared_ptr<KObj> o;
  {
    std::lock_guard<std::mutex> g(kmx);
    auto it = objs.find((uintptr_t)h);
    if (it == objs.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    o = it->second;
    // Erasing under the lock lets one caller win: a second close of the same handle finds no entry
    // and so cannot close a descriptor number that has been given out again.
    objs.erase(it);
  }
  // For a thread only the reference goes; the thread itself runs on.
  if (o->kind == KObj::File && o->fd >= 0) close(o->fd);
  return TRUE;
}

// "baud=9600 parity=N data=8 stop=1" or the older "9600,n,8,1", optionally
// after "COMn:".
BOOL BuildCommDCB(LPCSTR def, LPDCB dcb) {
  if (!def || !dcb) return FALSE;
  std::string s = def;
  size_t colon = s.find(':');
  if (colon != std::string::npos && strncasecmp(s.c_str(), "COM", 3) == 0) s = s.substr(colon + 1);
  // All parsing works on a copy that is stored at the very end, so a bad definition leaves the
  // caller's DCB untouched. Settings the definition does not mention keep the caller's values.
  DCB d = *dcb;
  d.DCBlength = sizeof(DCB);
  d.fBinary = 1;
  auto parity = [&](char c) {
    switch (tolower((unsigned char)c)) {
    case 'n': d.Parity = NOPARITY; d.fParity = 0; return true;
    case 'o': d.Parity = ODDPARITY; d.fParity = 1; return true;
    case 'e': d.Parity = EVENPARITY; d.fParity = 1; return true;
    case 'm': d.Parity = MARKPARITY; d.fParity = 1; return true;
    case 's': d.Parity = SPACEPARITY; d.fParity = 1; return true;
    }
    return false;
  };
  auto stop = [&](const std::string &v) {
    if (v == "1") d.StopBits = ONESTOPBIT;
    else if (v == "1.5") d.StopBits = ONE5STOPBITS;
    else if (v == "2") d.StopBits = TWOSTOPBITS;
    else return false;
    return true;
  };
  auto number = [](const std::string &v, DWORD &out) {
    // strtoul alone would accept signs, leading blanks and trailing letters, so the text must be
    // digits throughout.
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return false;
    out = (DWORD)strtoul(v.c_str(), nullptr, 10);
    return true;
  };
  // One equals sign selects the keyword form. The short baud rates of the comma form are not
  // expanded there: "baud=96" means 96.
  if (s.find('=') != std::string::npos) {
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
      size_t e = s.find_first_of(" \t", i);
      if (e == std::string::npos) e = s.size();
      std::string tok = s.substr(i, e - i);
      i = e;
      if (tok.empty()) continue;
      size_t eq = tok.find('=');
      if (eq == std::string::npos) return FALSE;
      // A key with an unusable value fails its own test and falls down the chain to the final
      // FALSE: "data=9" passes number() but not the range.
      std::string k = lower(tok.substr(0, eq)), v = tok.substr(eq + 1);
      DWORD n;
      if (k == "baud" && number(v, n)) d.BaudRate = n;
      else if (k == "parity" && v.size() == 1 && parity(v[0])) {
      } else if (k == "data" && number(v, n) && n >= 5 && n <= 8) d.ByteSize = (BYTE)n;
      else if (k == "stop" && stop(v)) {
      } else if (k == "xon") d.fOutX = d.fInX = lower(v) == "on";
      else if (k == "octs") d.fOutxCtsFlow = lower(v) == "on";
      else if (k == "odsr") d.fOutxDsrFlow = lower(v) == "on";
      else if (k == "dtr") d.fDtrControl = lower(v) == "on" ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
      else if (k == "rts") d.fRtsControl = lower(v) == "hs" ? RTS_CONTROL_HANDSHAKE : lower(v) == "on" ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
      else if (k == "to" || k == "idsr") {
      } else return FALSE;
    }
  } else {
    std::vector<std::string> f;
    size_t i = 0;
    for (;;) {
      size_t e = s.find(',', i);
      std::string t = s.substr(i, e == std::string::npos ? std::string::npos : e - i);
      size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
      // Blanks around a field are dropped and an empty field is kept as an empty text. "9600,,8"
      // is thus refused at the parity, while "9600" alone sets just the rate.
      f.push_back(a == std::string::npos ? "" : t.substr(a, b - a + 1));
      if (e == std::string::npos) break;
      i = e + 1;
    }
    DWORD n;
    if (f.empty() || !number(f[0], n)) return FALSE;
    // Two digits stand for the old abbreviations (96 = 9600, 19 = 19200).
    d.BaudRate = n == 11 ? 110 : n == 15 ? 150 : n == 30 ? 300 : n == 60 ? 600 : n == 12 ? 1200 : n == 24 ? 2400
               : n == 48 ? 4800 : n == 96 ? 9600 : n == 19 ? 19200 : n;
    if (f.size() > 1 && !(f[1].size() == 1 && parity(f[1][0]))) return FALSE;
    if (f.size() > 2) {
      if (!number(f[2], n) || n < 5 || n > 8) return FALSE;
      d.ByteSize = (BYTE)n;
    }
    if (f.size() > 3 && !stop(f[3])) return FALSE;
    if (f.size() > 4) {
      std::string fl = lower(f[4]);
      if (fl == "x") d.fOutX = d.fInX = 1;
      else if (fl == "p") d.fOutxCtsFlow = 1, d.fRtsControl = RTS_CONTROL_HANDSHAKE;
      else if (!fl.empty()) return FALSE;
    }
    if (f.size() > 5) return FALSE;
  }
  *dcb = d;
  return TRUE;
}

static speed_t speedof(DWORD baud) {
  static const std::pair<DWORD, speed_t> table[] = {
      {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},         {200, B200},
      {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},       {4800, B4800},
      {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};
  for (auto &e : table)
    if (e.first == baud) return e.second;
  // Marks a rate that termios has no constant for in the table; SetCommState refuses it.
  return (speed_t)-1;
}
static DWORD baudof(speed_t s) {
  // This list must hold the same rates as the table in speedof: one missing here could be set but
  // would read back as 0.
  for (DWORD b : {50u, 75u, 110u, 134u, 150u, 200u, 300u, 600u, 1200u, 1800u, 2400u, 4800u, 9600u, 19200u, 38400u,
                  57600u, 115200u, 230400u})
    if (speedof(b) == s) return b;
  return 0;
}

BOOL GetCommState(HANDLE h, LPDCB dcb) {
  auto o = obj(h);
  termios t;
  // The serial mark is false for threads and plain files, so this one test refuses them as well.
  if (!o || !o->serial || !dcb || tcgetattr(o->fd, &t) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  memset(dcb, 0, sizeof *dcb);
  dcb->DCBlength = sizeof(DCB);
  dcb->fBinary = 1;
  dcb->BaudRate = baudof(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
  case CS5: dcb->ByteSize = 5; break;
  case CS6: dcb->ByteSize = 6; break;
  case CS7: dcb->ByteSize = 7; break;
  default: dcb->ByteSize = 8; break;
  }
  dcb->fParity = (t.c_cflag & PARENB) != 0;
  dcb->Parity = !(t.c_cflag & PARENB) ? NOPARITY : (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  dcb->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  dcb->fOutxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
  dcb->fOutX = (t.c_iflag & IXON) != 0;
  dcb->fInX = (t.c_iflag & IXOFF) != 0;
  dcb->XonChar = 17;
  dcb->XoffChar = 19;
  return TRUE;
}

BOOL SetCommState(HANDLE h, LPDCB dcb) {
  auto o = obj(h);
  termios t;
  if (!o || !o->serial || !dcb || tcgetattr(o->fd, &t) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  speed_t sp = speedof(dcb->BaudRate);
  // Everything is checked before the first change. The byte size range also keeps the index into
  // sizes within 0 to 3: 8 bits give index 3, CS8.
  if (sp == (speed_t)-1 || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
      dcb->StopBits > TWOSTOPBITS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  cfsetispeed(&t, sp);
  cfsetospeed(&t, sp);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= sizes[dcb->ByteSize - 5];
  if (dcb->Parity == ODDPARITY) t.c_cflag |= PARENB | PARODD;
  if (dcb->Parity == EVENPARITY) t.c_cflag |= PARENB;
  // With CMSPAR the parity bit is constant: PARODD makes it 1 (mark), and without PARODD it is 0
  // (space).
  if (dcb->Parity == MARKPARITY) t.c_cflag |= PARENB | PARODD | CMSPAR;
  if (dcb->Parity == SPACEPARITY) t.c_cflag |= PARENB | CMSPAR;
  if (dcb->StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
  // termios has one flag for RTS/CTS in both directions, so either request turns it on.
  if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF);
  if (dcb->fOutX) t.c_iflag |= IXON;
  if (dcb->fInX) t.c_iflag |= IXOFF;
  if (tcsetattr(o->fd, TCSANOW, &t) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS to) {
  auto o = obj(h);
  if (!o || !o->serial || !to) return FALSE;
  std::lock_guard<std::mutex> g(kmx);
  *to = o->timeouts;
  return TRUE;
}
BOOL SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS to) {
  auto o = obj(h);
  if (!o || !o->serial || !to) return FALSE;
  std::lock_guard<std::mutex> g(kmx);
  o->timeouts = *to;
  return TRUE;
}
// The queue sizes are ignored; the call just tells whether the handle is a serial port.
BOOL SetupComm(HANDLE h, DWORD, DWORD) {
  auto o = obj(h);
  return o && o->serial;
}
BOOL PurgeComm(HANDLE h, DWORD flags) {
  auto o = obj(h);
  if (!o || !o->serial) return FALSE;
  int q = -1;
  if ((flags & PURGE_RXCLEAR) && (flags & PURGE_TXCLEAR)) q = TCIOFLUSH;
  else if (flags & PURGE_RXCLEAR) q = TCIFLUSH;
  else if (flags & PURGE_TXCLEAR) q = TCOFLUSH;
  if (q >= 0) tcflush(o->fd, q);
  return TRUE;
}

// ------------------------------------------------------------ copying
// The copy goes to a temporary name beside the target and takes its place
// only when whole: a failed copy leaves no half-written file. With
// failIfExists an existing target is never replaced (link() refuses it).
BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  if (!from || !to || !*from || !*to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char fb[4096], tb[4096];
  std::string src = ResolvePath(from, fb, sizeof fb), dst = ResolvePath(to, tb, sizeof tb);
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    // Worked out before close(), which may overwrite errno. An open descriptor at this point means
    // a directory or a failed fstat().
    DWORD e = in >= 0 ? ERROR_ACCESS_DENIED : errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    if (in >= 0) close(in);
    SetLastError(e);
    return FALSE;
  }
  struct stat dt;
  // An early answer that saves the copying. The link() below decides, since the target may appear
  // in the meantime.
  if (failIfExists && lstat(dst.c_str(), &dt) == 0) {
    close(in);
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  // The process id and a fresh id keep simultaneous copies apart. The name lies in the target's
  // directory because rename() and link() cannot cross file systems.
  std::string tmp = dst + ".tmp" + std::to_string(getpid()) + "-" + std::to_string((uintptr_t)newid());
  int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    close(in);
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero is the end of the file, a negative count a read error.
      ok = n == 0;
      break;
    }
    // write() may take part of the block, so the rest is offered again from where it stopped.
    for (ssize_t done = 0; done < n && ok;) {
      ssize_t w = write(out, buf + done, (size_t)(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  close(in);
  // Some file systems report a failed write only on close, so its result counts before the target
  // is replaced.
  if (close(out) != 0) ok = false;
  DWORD err = ERROR_WRITE_FAULT;
  if (ok) {
    if (failIfExists) {
      if (link(tmp.c_str(), dst.c_str()) != 0) {
        ok = false;
        err = errno == EEXIST ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED;
      }
      // link() gave the file a second name, so the temporary one goes whether or not the link
      // succeeded.
      unlink(tmp.c_str());
    } else if (rename(tmp.c_str(), dst.c_str()) != 0) {
      ok = false;
      err = ERROR_ACCESS_DENIED;
    }
  }
  if (!ok) {
    unlink(tmp.c_str());
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

