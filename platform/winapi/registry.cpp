// The registry as far as the programs read it: the command that opens a web
// address ("http" under HKEY_CLASSES_ROOT, shell\open\command), answered
// from the desktop's own opener, xdg-open, when it is on PATH. Read only;
// every other key is absent.
#include "internal.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include <unistd.h>

namespace wa {
namespace {

const char *const BROWSERKEY = "http\\shell\\open\\command";

// An open key: its path below HKEY_CLASSES_ROOT.
std::set<std::string *> openkeys;   // under mx

// xdg-open's path on PATH, empty when it is not there.
std::string opener() {
  const char *path = getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    std::string file = (dir.empty() ? "." : dir) + "/xdg-open";
    if (access(file.c_str(), X_OK) == 0) return file;
    at = end + 1;
  }
  return "";
}

// The value a browser command key holds: the opener quoted for the shell,
// then a lone "-" where the caller writes the address.
std::string browsercommand() {
  std::string o = opener();
  if (o.empty()) return "";
  std::string q = "'";
  for (char c : o) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "' -";
}

// Whether the path (lower case, '\' between parts) names a key there is.
bool exists(const std::string &path) {
  std::string want = BROWSERKEY;
  if (path.empty()) return true;
  if (browsercommand().empty()) return false;
  return want == path || want.rfind(path + "\\", 0) == 0;
}

std::string *keyof(HKEY key) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto p = (std::string *)key;
  return openkeys.count(p) ? p : nullptr;
}

}  // namespace
}  // namespace wa

using namespace wa;

LONG RegOpenKeyEx(HKEY key, LPCSTR sub, DWORD, REGSAM, PHKEY out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  std::string base;
  if (key != HKEY_CLASSES_ROOT) {
    std::string *k = keyof(key);
    if (!k) return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS ? ERROR_FILE_NOT_FOUND
                                                                                                : ERROR_INVALID_HANDLE;
    base = *k;
  }
  std::string path = base;
  std::string s = lower(sub ? sub : "");
  for (char &c : s)
    if (c == '/') c = '\\';
  while (!s.empty() && s.back() == '\\') s.pop_back();
  if (!s.empty()) path += (path.empty() ? "" : "\\") + s;
  if (!exists(path)) return ERROR_FILE_NOT_FOUND;
  std::lock_guard<wa::LayerMutex> g(mx);
  auto k = new std::string(path);
  openkeys.insert(k);
  *out = (HKEY)k;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  std::string *k = keyof(key);
  if (!k) return ERROR_INVALID_HANDLE;
  // Only the browser command key has a value, its default one.
  std::string value = *k == BROWSERKEY && (!name || !*name) ? browsercommand() : "";
  if (value.empty()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = REG_SZ;
  DWORD need = (DWORD)value.size() + 1;
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD room = *size;
  *size = need;
  if (!data) return ERROR_SUCCESS;
  if (room < need) return ERROR_MORE_DATA;
  memcpy(data, value.c_str(), need);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto p = (std::string *)key;
  if (!openkeys.erase(p)) return ERROR_INVALID_HANDLE;
  delete p;
  return ERROR_SUCCESS;
}
