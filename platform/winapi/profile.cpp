// Profile (INI) files with the platform's semantics: sections and keys
// compared without case, values trimmed, defaults, buffer cuts, keys and
// sections replaced in place, and bare file names in the settings folder.
#include "internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wa {

static std::mutex profilemx;   // one writer at a time; files are small

std::string settingsdir() {
  const char *env = getenv(WINAPI_SETTINGS_ENV);
  if (env && *env) return env;
  const char *xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/tq";
  const char *home = getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/tq";
}

static std::string profilepath(LPCSTR file, bool forwrite) {
  std::string f = file;
  for (char &c : f)
    if (c == '\\') c = '/';
  if (f.find('/') == std::string::npos) {
    std::string dir = settingsdir();
    if (forwrite) {
      // The settings folder is made on the first write, parents included.
      std::string part;
      for (size_t i = 0; i <= dir.size(); i++) {
        if (i == dir.size() || dir[i] == '/') {
          if (!part.empty()) mkdir(part.c_str(), 0755);
        }
        if (i < dir.size()) part += dir[i];
      }
    }
    f = dir + "/" + f;
  }
  std::vector<char> buf(f.size() + MAX_PATH + 1);
  ResolvePath(f.c_str(), buf.data(), (DWORD)buf.size());
  return buf.data();
}

static std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

static std::vector<std::string> readlines(const std::string &path, bool &exists) {
  std::vector<std::string> lines;
  FILE *f = fopen(path.c_str(), "rb");
  exists = f != nullptr;
  if (!f) return lines;
  std::string cur;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += (char)c;
    }
  }
  if (!cur.empty()) {
    if (cur.back() == '\r') cur.pop_back();
    lines.push_back(cur);
  }
  fclose(f);
  return lines;
}

// Writes through a temporary file and a rename so that a failure leaves the
// old file whole.
static bool writelines(const std::string &path, const std::vector<std::string> &lines) {
  std::string tmp = path + ".tmpXXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  std::string text;
  for (auto &l : lines) {
    text += l;
    text += '\n';
  }
  bool ok = true;
  const char *p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= (size_t)n;
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  else fchmod(fd, 0644);
  if (close(fd) != 0) ok = false;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

static bool issection(const std::string &line, std::string &name) {
  std::string t = trim(line);
  if (t.size() < 2 || t[0] != '[') return false;
  size_t e = t.find(']');
  if (e == std::string::npos) return false;
  name = trim(t.substr(1, e - 1));
  return true;
}
static bool iscomment(const std::string &line) {
  std::string t = trim(line);
  return t.empty() || t[0] == ';';
}
// Splits "key = value"; a line without '=' is a key with no value.
static void splitkey(const std::string &line, std::string &key, std::string &value) {
  size_t eq = line.find('=');
  key = trim(eq == std::string::npos ? line : line.substr(0, eq));
  value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
}

// The line range [first, end) of a section's body; first is -1 when absent.
static void findsection(const std::vector<std::string> &lines, const char *section, int &head, int &end) {
  head = -1;
  end = (int)lines.size();
  std::string name;
  for (int i = 0; i < (int)lines.size(); i++) {
    if (!issection(lines[i], name)) continue;
    if (head >= 0) {
      end = i;
      return;
    }
    if (strcasecmp(name.c_str(), section) == 0) head = i;
  }
}

static std::string unquote(const std::string &v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// Copies a list of NUL-terminated texts ending with a second NUL, cut to the
// buffer as the platform does (answering size - 2 when cut).
static DWORD copylist(const std::vector<std::string> &items, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  if (size == 1) {
    buf[0] = 0;
    return 0;
  }
  DWORD at = 0;
  for (auto &s : items) {
    for (char c : s) {
      if (at + 2 >= size) {
        buf[at] = 0;
        buf[at + 1] = 0;
        return size - 2;
      }
      buf[at++] = c;
    }
    if (at + 2 >= size) {
      buf[at] = 0;
      buf[at + 1] = 0;
      return size - 2;
    }
    buf[at++] = 0;
  }
  buf[at] = 0;
  return at;
}

static DWORD copyvalue(const std::string &v, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  DWORD n = std::min<DWORD>((DWORD)v.size(), size - 1);
  memcpy(buf, v.data(), n);
  buf[n] = 0;
  return n;
}

}  // namespace wa

using namespace wa;

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  std::lock_guard<std::mutex> g(profilemx);
  bool exists;
  std::vector<std::string> lines = readlines(profilepath(file, false), exists);
  if (!section) {
    std::vector<std::string> names;
    std::string n;
    for (auto &l : lines)
      if (issection(l, n)) names.push_back(n);
    return copylist(names, buf, size);
  }
  int head, end;
  findsection(lines, section, head, end);
  if (!key) {
    std::vector<std::string> keys;
    if (head >= 0)
      for (int i = head + 1; i < end; i++) {
        if (iscomment(lines[i])) continue;
        std::string k, v;
        splitkey(lines[i], k, v);
        keys.push_back(k);
      }
    return copylist(keys, buf, size);
  }
  if (head >= 0)
    for (int i = head + 1; i < end; i++) {
      if (iscomment(lines[i])) continue;
      std::string k, v;
      splitkey(lines[i], k, v);
      if (strcasecmp(k.c_str(), trim(key).c_str()) == 0) return copyvalue(unquote(v), buf, size);
    }
  // The default loses its trailing blanks, as on the platform.
  std::string d = def ? def : "";
  size_t e = d.find_last_not_of(" \t");
  d = e == std::string::npos ? std::string() : d.substr(0, e + 1);
  return copyvalue(d, buf, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
  char buf[64];
  if (!section || !key) return (UINT)def;
  DWORD n = GetPrivateProfileString(section, key, "", buf, sizeof buf, file);
  if (n == 0) return (UINT)def;
  // Leading digits count; a value that starts otherwise reads as 0.
  return (UINT)strtol(buf, nullptr, 10);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  if (!section) return !key && !value;   // a flush request; nothing is cached
  std::lock_guard<std::mutex> g(profilemx);
  std::string path = profilepath(file, true);
  bool exists;
  std::vector<std::string> lines = readlines(path, exists);
  int head, end;
  findsection(lines, section, head, end);
  if (!key) {
    if (head < 0) return TRUE;
    lines.erase(lines.begin() + head, lines.begin() + end);
    return writelines(path, lines);
  }
  std::string tkey = trim(key);
  if (head >= 0) {
    for (int i = head + 1; i < end; i++) {
      if (iscomment(lines[i])) continue;
      std::string k, v;
      splitkey(lines[i], k, v);
      if (strcasecmp(k.c_str(), tkey.c_str()) != 0) continue;
      if (!value) lines.erase(lines.begin() + i);
      else lines[i] = k + "=" + value;
      return writelines(path, lines);
    }
    if (!value) return TRUE;
    // A new key goes after the section's last entry, before trailing blanks.
    int at = end;
    while (at > head + 1 && trim(lines[at - 1]).empty()) at--;
    lines.insert(lines.begin() + at, tkey + "=" + value);
    return writelines(path, lines);
  }
  if (!value) return TRUE;
  if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
  lines.push_back("[" + std::string(section) + "]");
  lines.push_back(tkey + "=" + value);
  return writelines(path, lines);
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buf, DWORD size, LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  if (!section) return 0;
  std::lock_guard<std::mutex> g(profilemx);
  bool exists;
  std::vector<std::string> lines = readlines(profilepath(file, false), exists);
  int head, end;
  findsection(lines, section, head, end);
  std::vector<std::string> items;
  if (head >= 0)
    for (int i = head + 1; i < end; i++) {
      if (iscomment(lines[i])) continue;
      std::string k, v;
      splitkey(lines[i], k, v);
      items.push_back(lines[i].find('=') == std::string::npos ? k : k + "=" + v);
    }
  return copylist(items, buf, size);
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR data, LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  if (!section) return FALSE;
  std::lock_guard<std::mutex> g(profilemx);
  std::string path = profilepath(file, true);
  bool exists;
  std::vector<std::string> lines = readlines(path, exists);
  int head, end;
  findsection(lines, section, head, end);
  std::vector<std::string> body;
  for (const char *p = data; p && *p; p += strlen(p) + 1) body.push_back(p);
  if (head < 0) {
    if (!data) return TRUE;
    if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + std::string(section) + "]");
    lines.insert(lines.end(), body.begin(), body.end());
    return writelines(path, lines);
  }
  if (!data) {
    lines.erase(lines.begin() + head, lines.begin() + end);
    return writelines(path, lines);
  }
  // The old entries go; blank lines that separate sections stay.
  int stop = end;
  while (stop > head + 1 && trim(lines[stop - 1]).empty()) stop--;
  lines.erase(lines.begin() + head + 1, lines.begin() + stop);
  lines.insert(lines.begin() + head + 1, body.begin(), body.end());
  return writelines(path, lines);
}

DWORD GetPrivateProfileSectionNames(LPSTR buf, DWORD size, LPCSTR file) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, buf, size, file);
}

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size) {
  return GetPrivateProfileString(section, key, def, buf, size, WINAPI_PROFILE_FILE);
}
UINT GetProfileInt(LPCSTR section, LPCSTR key, INT def) {
  return GetPrivateProfileInt(section, key, def, WINAPI_PROFILE_FILE);
}
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileString(section, key, value, WINAPI_PROFILE_FILE);
}
DWORD GetProfileSection(LPCSTR section, LPSTR buf, DWORD size) {
  return GetPrivateProfileSection(section, buf, size, WINAPI_PROFILE_FILE);
}
BOOL WriteProfileSection(LPCSTR section, LPCSTR data) {
  return WritePrivateProfileSection(section, data, WINAPI_PROFILE_FILE);
}
