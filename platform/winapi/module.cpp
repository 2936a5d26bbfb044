// Modules over the dynamic loader: LoadLibrary finds a module the way the
// platform does (program folder, current folder, then the loader's own
// search), calls its DllMain when it has one, and counts references.
#include "internal.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wa {

struct ModRec {
  HMODULE h;
  void *dl;
  std::string path;   // as loaded
  std::string real;   // canonical, for address lookups
  int refs;
  bool pinned;        // the program itself, or found by address only
};
static std::vector<std::unique_ptr<ModRec>> mods;
static std::mutex modmx;
typedef BOOL (*DllMainProc)(HINSTANCE, DWORD, LPVOID);

static std::string realof(const std::string &p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}
static std::string exepath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = 0;
  return buf;
}

HINSTANCE mainmodule() {
  static HINSTANCE main = [] {
    std::lock_guard<std::mutex> g(modmx);
    auto m = std::make_unique<ModRec>();
    m->h = (HMODULE)(uintptr_t)0x400000;   // the platform's customary program base
    m->dl = dlopen(nullptr, RTLD_NOW);
    m->path = exepath();
    m->real = realof(m->path);
    m->refs = 1;
    m->pinned = true;
    HINSTANCE h = m->h;
    mods.push_back(std::move(m));
    return h;
  }();
  return main;
}

static ModRec *findmod(HMODULE h) {
  for (auto &m : mods)
    if (m->h == h) return m.get();
  return nullptr;
}

static std::string basename_of(const std::string &p) {
  size_t c = p.rfind('/');
  return c == std::string::npos ? p : p.substr(c + 1);
}

// A module's name as the program names it: its base name without the
// platform's suffix or ours, so that "KERNAVO.DLL", "kernavo" and the
// loaded "kernavo.so" are one module.
static std::string stemof(std::string p) {
  for (char &c : p)
    if (c == '\\') c = '/';
  p = basename_of(p);
  for (const char *suffix : {".dll", MODULE_SUFFIX}) {
    size_t n = strlen(suffix);
    if (p.size() > n && strcasecmp(p.c_str() + p.size() - n, suffix) == 0) {
      p.resize(p.size() - n);
      break;
    }
  }
  return p;
}

}  // namespace wa

using namespace wa;

HMODULE LoadLibrary(LPCSTR name) {
  mainmodule();
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string s = name;
  for (char &c : s)
    if (c == '\\') c = '/';
  std::string base = basename_of(s);
  // A program names its modules as the platform's DLLs: "X.DLL" is X's module here.
  if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dll") == 0) {
    s.resize(s.size() - 4);
    base.resize(base.size() - 4);
  }
  if (base.find('.') == std::string::npos) s += MODULE_SUFFIX;
  else if (!base.empty() && base.back() == '.') s.pop_back();   // a trailing dot asks for no suffix
  std::vector<std::string> tries;
  char buf[PATH_MAX + 1];
  if (s.find('/') != std::string::npos) {
    tries.push_back(ResolvePath(s.c_str(), buf, sizeof buf));
  } else {
    std::string exe = exepath();
    std::string dir = exe.substr(0, exe.rfind('/') + 1);
    tries.push_back(ResolvePath((dir + s).c_str(), buf, sizeof buf));
    tries.push_back(ResolvePath(("./" + s).c_str(), buf, sizeof buf));
    tries.push_back(s);   // the loader's own search path
  }
  void *dl = nullptr;
  std::string path;
  for (auto &t : tries) {
    struct stat st;
    if (t.find('/') != std::string::npos && stat(t.c_str(), &st) != 0) continue;
    dl = dlopen(t.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl) {
      path = t;
      break;
    }
  }
  if (!dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  DllMainProc entry;
  HMODULE h;
  {
    std::lock_guard<std::mutex> g(modmx);
    for (auto &m : mods)
      if (m->dl == dl) {
        // Loaded before: the loader counted this open, and so do we.
        m->refs++;
        return m->h;
      }
    auto m = std::make_unique<ModRec>();
    m->h = (HMODULE)newid();
    m->dl = dl;
    m->path = path.find('/') == std::string::npos ? path : realof(path);
    m->real = realof(path);
    m->refs = 1;
    m->pinned = false;
    h = m->h;
    mods.push_back(std::move(m));
    entry = (DllMainProc)dlsym(dl, "DllMain");
  }
  if (entry && !entry(h, DLL_PROCESS_ATTACH, nullptr)) {
    std::lock_guard<std::mutex> g(modmx);
    for (auto it = mods.begin(); it != mods.end(); ++it)
      if ((*it)->h == h) {
        mods.erase(it);
        break;
      }
    dlclose(dl);
    SetLastError(ERROR_MOD_NOT_FOUND);   // the platform reports a failed initialisation this way too
    return nullptr;
  }
  return h;
}

BOOL FreeLibrary(HMODULE h) {
  void *dl;
  DllMainProc entry = nullptr;
  {
    std::lock_guard<std::mutex> g(modmx);
    ModRec *m = findmod(h);
    if (!m) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (m->pinned) return TRUE;
    dl = m->dl;
    if (--m->refs > 0) {
      dlclose(dl);
      return TRUE;
    }
    entry = (DllMainProc)dlsym(dl, "DllMain");
  }
  if (entry) entry(h, DLL_PROCESS_DETACH, nullptr);
  dropmoduleresources(h);
  {
    std::lock_guard<std::mutex> g(modmx);
    for (auto it = mods.begin(); it != mods.end(); ++it)
      if ((*it)->h == h) {
        mods.erase(it);
        break;
      }
  }
  dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE h, LPCSTR name) {
  mainmodule();
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);   // no ordinals here
    return nullptr;
  }
  void *dl;
  {
    std::lock_guard<std::mutex> g(modmx);
    ModRec *m = findmod(h ? h : mainmodule());
    if (!m) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    dl = m->dl;
  }
  void *p = procfailure(name) ? nullptr : dlsym(dl, name);
  if (!p) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return (FARPROC)p;
}

HMODULE GetModuleHandle(LPCSTR name) {
  HMODULE main = mainmodule();
  if (!name) return main;
  std::string want = stemof(name);
  std::lock_guard<std::mutex> g(modmx);
  for (auto &m : mods)
    if (strcasecmp(stemof(m->path).c_str(), want.c_str()) == 0) return m->h;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL GetModuleHandleEx(DWORD flags, LPCSTR name, HMODULE *out) {
  if (!out) return FALSE;
  *out = nullptr;
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
    *out = GetModuleHandle(name);
    if (*out && !(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
      std::lock_guard<std::mutex> g(modmx);
      if (ModRec *m = findmod(*out); m && !m->pinned) {
        dlopen(m->real.c_str(), RTLD_NOW | RTLD_NOLOAD);
        m->refs++;
      }
    }
    return *out != nullptr;
  }
  HMODULE main = mainmodule();
  Dl_info info;
  if (!dladdr(name, &info) || !info.dli_fname) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  std::string real = realof(info.dli_fname);
  std::lock_guard<std::mutex> g(modmx);
  for (auto &m : mods)
    if (m->real == real) {
      *out = m->h;
      if (!m->pinned && !(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
        dlopen(m->real.c_str(), RTLD_NOW | RTLD_NOLOAD);
        m->refs++;
      }
      return TRUE;
    }
  // A module the loader brought in on its own (a shared library the
  // program links): known from now on, never unloaded by us.
  void *dl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!dl) {
    *out = main;
    return TRUE;
  }
  auto m = std::make_unique<ModRec>();
  m->h = (HMODULE)newid();
  m->dl = dl;
  m->path = info.dli_fname;
  m->real = real;
  m->refs = 1;
  m->pinned = true;
  *out = m->h;
  mods.push_back(std::move(m));
  return TRUE;
}

DWORD GetModuleFileName(HMODULE h, LPSTR buf, DWORD size) {
  std::string path;
  {
    mainmodule();
    std::lock_guard<std::mutex> g(modmx);
    ModRec *m = findmod(h ? h : mainmodule());
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->path;
  }
  if (!buf || size == 0) return 0;
  if (path.size() >= size) {
    memcpy(buf, path.data(), size - 1);
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(buf, path.c_str(), path.size() + 1);
  return (DWORD)path.size();
}

// ------------------------------------------------ injected lookup failures
// The harness makes GetProcAddress answer null for chosen names, as a host
// without those exports would.
namespace wa {
static std::vector<std::string> failprocs;
bool procfailure(const char *name) {
  std::lock_guard<std::mutex> g(modmx);
  for (auto &f : failprocs)
    if (f == name) return true;
  return false;
}
void failprocaddress(const std::string &name) {
  std::lock_guard<std::mutex> g(modmx);
  failprocs.push_back(name);
}
void resetprocfailures() {
  std::lock_guard<std::mutex> g(modmx);
  failprocs.clear();
}
}  // namespace wa
