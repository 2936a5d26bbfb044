// Profile (INI) files with the platform's semantics: sections and keys
// compared without case, values trimmed, defaults, buffer cuts, keys and
// sections replaced in place, and bare file names in the settings folder.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wa {

static std::mutex profilemx;   // one writer at a time; files are small

// Settings steer what the programs run at start: they are read and written
// only in a folder of this user that no one else may write, below folders
// that no one else may change (a shared folder with the sticky bit aside).
// A folder not made yet is made for this user alone.
static bool trustedfolder(const std::string &dir) {
  std::string at = dir;
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  for (bool own = true;; own = false) {
    struct stat st;
    if (stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      bool mine = st.st_uid == geteuid(), sticky = (st.st_mode & S_ISVTX) && st.st_uid == 0;
      if (own && (!mine || (st.st_mode & 022))) return false;
      if (!own && ((!mine && st.st_uid != 0) || ((st.st_mode & 022) && !sticky))) return false;
    }
    size_t cut = at.rfind('/');
    if (cut == std::string::npos || at.size() <= 1) return true;
    at = cut == 0 ? "/" : at.substr(0, cut);
  }
}

// A relative folder (tests name one) is judged with the folders above it.
static bool usablefolder(const std::string &dir) {
  if (dir.empty()) return false;
  if (dir[0] == '/') return trustedfolder(dir);
  std::vector<char> cwd(PATH_MAX + 1);
  return getcwd(cwd.data(), cwd.size()) && trustedfolder(std::string(cwd.data()) + "/" + dir);
}

// The settings folder, or empty when none may be used: the override, the
// XDG folder, the home folder of the environment, else that of the
// password database.
std::string settingsdir() {
  std::string dir;
  const char *env = getenv(WINAPI_SETTINGS_ENV), *xdg = getenv("XDG_CONFIG_HOME"), *home = getenv("HOME");
  if (env && *env) {
    dir = env;
  } else if (xdg && *xdg) {
    dir = std::string(xdg) + "/tq";
  } else if (home && *home) {
    dir = std::string(home) + "/.config/tq";
  } else if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    dir = std::string(pw->pw_dir) + "/.config/tq";
  }
  if (usablefolder(dir)) return dir;
  // Said once for each folder refused; the programs go on with defaults.
  static std::string told = "\n";
  if (told != dir) {
    told = dir;
    if (dir.empty())
      fprintf(stderr, "settings: no settings folder (no home folder): defaults are used, nothing is saved\n");
    else
      fprintf(stderr, "settings: %s is not a folder of this user that only this user may change: defaults are used, nothing is saved\n", dir.c_str());
  }
  return std::string();
}

static std::string profilepath(LPCSTR file, bool forwrite) {
  std::string f = file;
  for (char &c : f)
    if (c == '\\') c = '/';
  if (f.find('/') == std::string::npos) {
    std::string dir = settingsdir();
    if (dir.empty()) return dir;
    if (forwrite) {
      // The settings folder is made on the first write, parents included,
      // for this user alone.
      std::string part;
      for (size_t i = 0; i <= dir.size(); i++) {
        if (i == dir.size() || dir[i] == '/') {
          if (!part.empty()) mkdir(part.c_str(), 0700);
        }
        if (i < dir.size()) part += dir[i];
      }
      // Another user may have made one of them first.
      if (!usablefolder(dir)) return std::string();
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

// One file as it was last read or written: its text and lines, what the file
// was then, and an index of its sections and of their keys made when first
// asked. A lookup then costs a stat of the file instead of a parsing of it.
struct ProfileText {
  std::string raw;        // the file's bytes
  std::vector<std::string> lines;
  bool exists = false;
  bool refused = false;   // too large or no regular file: neither read nor written
  struct stat st {};
  bool trusted = false;   // the file's last change lay well before the reading
  struct Section {
    int head, end;        // the header line and the first line after the body
    bool indexed = false;
    std::unordered_map<std::string, int> keys;   // lower-case key: its first line
  };
  bool indexed = false;
  std::unordered_map<std::string, Section> sections;   // lower-case name: its first occurrence
};

static std::map<std::string, ProfileText> profiles;
enum { PROFILECACHE = 8 };

static std::string lowered(const std::string &s) {
  std::string l = s;
  for (char &c : l)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return l;
}

static bool samefile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A file changed within this span of its reading may change again with the
// same time stamps (they are coarser than the clock): its bytes are read
// again and compared.
static const int64_t RACYNS = 100 * 1000 * 1000;

static bool settled(const struct stat &st, const timespec &readat) {
  int64_t age = (int64_t)(readat.tv_sec - st.st_ctim.tv_sec) * 1000000000 + (readat.tv_nsec - st.st_ctim.tv_nsec);
  return age > RACYNS;
}

// The file's bytes, up to the bound; false when it is refused.
static bool readbytes(int fd, struct stat &st, std::string &text) {
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > WINAPI_PROFILE_MAXBYTES) return false;
  // Read to a bound: a file that grows while it is read is refused too. The
  // buffer starts at the file's size (a byte more shows growth) and grows
  // only when the file does.
  const size_t bound = (size_t)WINAPI_PROFILE_MAXBYTES + 1;
  text.resize((size_t)st.st_size + 1);
  size_t got = 0;
  for (ssize_t n;;) {
    if (got == text.size()) {
      if (got >= bound) break;
      text.resize(std::min(bound, text.size() * 2));
    }
    n = read(fd, &text[got], text.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += (size_t)n;
  }
  text.resize(got);
  return got <= (size_t)WINAPI_PROFILE_MAXBYTES;
}

static void parselines(ProfileText &t) {
  const std::string &text = t.raw;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t e = nl == std::string::npos ? text.size() : nl;
    std::string line = text.substr(at, e - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (nl != std::string::npos || !line.empty()) t.lines.push_back(std::move(line));
    at = e + 1;
  }
}

// The file's text, parsed again only when its bytes changed.
static ProfileText &loadtext(const std::string &path) {
  auto it = profiles.find(path);
  if (it == profiles.end()) {
    if (profiles.size() >= PROFILECACHE) profiles.erase(profiles.begin());
    it = profiles.emplace(path, ProfileText{}).first;
  }
  ProfileText &t = it->second;
  struct stat st;
  bool now = stat(path.c_str(), &st) == 0;
  if (!now && !t.exists) return t;
  if (now && t.exists && !t.refused && t.trusted && samefile(st, t.st)) return t;
  timespec readat;
  clock_gettime(CLOCK_REALTIME, &readat);
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    t = ProfileText{};
    return t;
  }
  std::string text;
  bool ok = readbytes(fd, st, text);
  close(fd);
  if (ok && t.exists && !t.refused && text == t.raw) {
    t.st = st;
    t.trusted = settled(st, readat);
    return t;
  }
  t = ProfileText{};
  t.exists = true;
  t.refused = !ok;
  if (!ok) return t;
  t.st = st;
  t.trusted = settled(st, readat);
  t.raw = std::move(text);
  parselines(t);
  return t;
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

// The first occurrence of each section, found in one pass over the lines.
static ProfileText::Section *indexedsection(ProfileText &t, const char *section) {
  if (!t.indexed) {
    t.indexed = true;
    std::string name;
    ProfileText::Section *open = nullptr;
    for (int i = 0; i < (int)t.lines.size(); i++) {
      if (!issection(t.lines[i], name)) continue;
      if (open) open->end = i;
      ProfileText::Section sec;
      sec.head = i;
      sec.end = (int)t.lines.size();
      auto added = t.sections.emplace(lowered(name), std::move(sec));
      open = added.second ? &added.first->second : nullptr;
    }
  }
  auto it = t.sections.find(lowered(section));
  return it == t.sections.end() ? nullptr : &it->second;
}

// The line of a section's first entry of that key, or -1.
static int indexedkey(const ProfileText &t, ProfileText::Section &sec, const std::string &key) {
  if (!sec.indexed) {
    sec.indexed = true;
    for (int i = sec.head + 1; i < sec.end; i++) {
      if (iscomment(t.lines[i])) continue;
      std::string k, v;
      splitkey(t.lines[i], k, v);
      sec.keys.emplace(lowered(k), i);
    }
  }
  auto it = sec.keys.find(lowered(key));
  return it == sec.keys.end() ? -1 : it->second;
}

// The lines of a file about to change, or false when it may not be written.
static bool linesforwrite(const std::string &path, std::vector<std::string> &lines) {
  if (path.empty()) return false;   // no settings folder may be used
  const ProfileText &t = loadtext(path);
  if (t.refused) return false;
  lines = t.lines;
  return true;
}

// Writes through a temporary file and a rename so that a failure leaves the
// old file whole; a link is written through and stays a link.
static bool writelines(const std::string &path, std::vector<std::string> &lines) {
  profiles.erase(path);
  std::vector<char> target(path.size() + PATH_MAX + 1);
  std::string file = LinkTarget(path.c_str(), target.data(), (DWORD)target.size());
  std::string tmp = file + ".tmpXXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  std::string text;
  for (auto &l : lines) {
    text += l;
    text += '\n';
  }
  // The first failure's reason is the one a caller reports (errno).
  int err = 0;
  const char *p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    p += n;
    left -= (size_t)n;
  }
  struct stat st;
  if (stat(file.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  else fchmod(fd, 0644);
  if (close(fd) != 0 && !err) err = errno;
  if (err || rename(tmp.c_str(), file.c_str()) != 0) {
    if (!err) err = errno;
    unlink(tmp.c_str());
    errno = err;
    return false;
  }
  // What was written is what the next lookup finds, unless others change it.
  ProfileText t;
  if (stat(path.c_str(), &t.st) == 0) {
    t.exists = true;
    t.raw = std::move(text);
    t.lines = std::move(lines);
    if (profiles.size() >= PROFILECACHE) profiles.erase(profiles.begin());
    profiles[path] = std::move(t);
  }
  return true;
}

}  // namespace wa

using namespace wa;

const char *LinkTarget(LPCSTR path, LPSTR buf, DWORD size) {
  std::string p = path ? path : "";
  // As the system does, a chain of links ends after 40 of them.
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> to(PATH_MAX + 1);
    ssize_t n = readlink(p.c_str(), to.data(), to.size() - 1);
    if (n <= 0) break;
    std::string next(to.data(), (size_t)n);
    size_t cut = p.rfind('/');
    if (next[0] != '/' && cut != std::string::npos) next = p.substr(0, cut + 1) + next;
    p = next;
  }
  if (buf && size) {
    size_t n = std::min<size_t>(p.size(), size - 1);
    memcpy(buf, p.data(), n);
    buf[n] = 0;
  }
  return buf;
}

static void notefirstread(const std::string &path, const char *section, const std::string &key, const std::string *value);

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  std::lock_guard<std::mutex> g(profilemx);
  std::string path = profilepath(file, false);
  ProfileText &t = loadtext(path);
  if (!section) {
    std::vector<std::string> names;
    std::string n;
    for (auto &l : t.lines)
      if (issection(l, n)) names.push_back(n);
    return copylist(names, buf, size);
  }
  ProfileText::Section *sec = indexedsection(t, section);
  if (!key) {
    std::vector<std::string> keys;
    if (sec)
      for (int i = sec->head + 1; i < sec->end; i++) {
        if (iscomment(t.lines[i])) continue;
        std::string k, v;
        splitkey(t.lines[i], k, v);
        keys.push_back(k);
      }
    return copylist(keys, buf, size);
  }
  int line = sec ? indexedkey(t, *sec, trim(key)) : -1;
  if (line >= 0) {
    std::string k, v;
    splitkey(t.lines[line], k, v);
    notefirstread(path, section, trim(key), &v);
    return copyvalue(unquote(v), buf, size);
  }
  notefirstread(path, section, trim(key), nullptr);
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

// Sets, adds or (value null) removes a key, or (key null) removes a
// section; false when the lines stay as they were.
static bool editkey(std::vector<std::string> &lines, const char *section, const char *key, const char *value) {
  int head, end;
  findsection(lines, section, head, end);
  if (!key) {
    if (head < 0) return false;
    lines.erase(lines.begin() + head, lines.begin() + end);
    return true;
  }
  std::string tkey = trim(key);
  if (head >= 0) {
    for (int i = head + 1; i < end; i++) {
      if (iscomment(lines[i])) continue;
      std::string k, v;
      splitkey(lines[i], k, v);
      if (strcasecmp(k.c_str(), tkey.c_str()) != 0) continue;
      if (!value) {
        lines.erase(lines.begin() + i);
        return true;
      }
      std::string line = k + "=" + value;
      if (line == lines[i]) return false;
      lines[i] = line;
      return true;
    }
    if (!value) return false;
    // A new key goes after the section's last entry, before trailing blanks.
    int at = end;
    while (at > head + 1 && trim(lines[at - 1]).empty()) at--;
    lines.insert(lines.begin() + at, tkey + "=" + value);
    return true;
  }
  if (!value) return false;
  if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
  lines.push_back("[" + std::string(section) + "]");
  lines.push_back(tkey + "=" + value);
  return true;
}

// Read, change and write of a settings file by one process at a time: an
// advisory lock on its folder (the file itself is replaced by each write).
struct FolderLock {
  int fd;
  explicit FolderLock(const std::string &path) {
    size_t cut = path.rfind('/');
    std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
      while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (fd >= 0) close(fd);
  }
};

// Applies change to the file's lines as they are now and writes them when
// they changed.
template <class Change>
static BOOL changefile(const std::string &path, Change change) {
  FolderLock lock(path);
  std::vector<std::string> lines;
  if (!linesforwrite(path, lines)) return FALSE;
  if (!change(lines)) return TRUE;
  return writelines(path, lines);
}

// The batch: the writes collected, and per file the value of each key when
// this process first read it ("\x01" for a key the file did not hold).
struct BatchWrite {
  std::string path, section, key, value;
  bool haskey, hasvalue;
};
static int batching;
static std::vector<BatchWrite> batchwrites;
static std::map<std::string, std::map<std::string, std::string>> firstread;

static std::string batchkey(const char *section, const std::string &key) { return lowered(section) + '\n' + lowered(key); }

static void notefirstread(const std::string &path, const char *section, const std::string &key, const std::string *value) {
  auto &keys = firstread[path];
  keys.emplace(batchkey(section, key), value ? *value : std::string("\x01"));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  if (!section) return !key && !value;   // a flush request; every write is on file already
  std::lock_guard<std::mutex> g(profilemx);
  std::string path = profilepath(file, true);
  if (path.empty()) return FALSE;
  if (batching) {
    batchwrites.push_back({path, section, key ? trim(key) : "", value ? value : "", key != nullptr, value != nullptr});
    return TRUE;
  }
  BOOL ok = changefile(path, [&](std::vector<std::string> &lines) { return editkey(lines, section, key, value); });
  if (ok && key) firstread[path][batchkey(section, trim(key))] = value ? trim(value) : "\x01";
  return ok;
}

void BeginProfileBatch(void) {
  std::lock_guard<std::mutex> g(profilemx);
  batching++;
}

BOOL EndProfileBatch(void) {
  std::lock_guard<std::mutex> g(profilemx);
  if (batching == 0 || --batching > 0) return TRUE;
  std::vector<BatchWrite> writes;
  writes.swap(batchwrites);
  std::vector<std::string> paths;
  for (const BatchWrite &w : writes)
    if (std::find(paths.begin(), paths.end(), w.path) == paths.end()) paths.push_back(w.path);
  BOOL all = TRUE;
  for (const std::string &path : paths) {
    auto &seen = firstread[path];
    BOOL ok = changefile(path, [&](std::vector<std::string> &lines) {
      bool changed = false;
      for (const BatchWrite &w : writes) {
        if (w.path != path) continue;
        if (w.haskey) {
          // Unchanged here since it was read: what the file holds now stays.
          auto it = seen.find(batchkey(w.section.c_str(), w.key));
          std::string now = w.hasvalue ? trim(w.value) : "\x01";
          if (it != seen.end() && it->second == now) continue;
        }
        changed |= editkey(lines, w.section.c_str(), w.haskey ? w.key.c_str() : nullptr, w.hasvalue ? w.value.c_str() : nullptr);
      }
      return changed;
    });
    if (ok) {
      for (const BatchWrite &w : writes)
        if (w.path == path && w.haskey) seen[batchkey(w.section.c_str(), w.key)] = w.hasvalue ? trim(w.value) : "\x01";
    }
    all = all && ok;
  }
  return all;
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buf, DWORD size, LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  if (!section) return 0;
  std::lock_guard<std::mutex> g(profilemx);
  ProfileText &t = loadtext(profilepath(file, false));
  ProfileText::Section *sec = indexedsection(t, section);
  std::vector<std::string> items;
  if (sec)
    for (int i = sec->head + 1; i < sec->end; i++) {
      if (iscomment(t.lines[i])) continue;
      std::string k, v;
      splitkey(t.lines[i], k, v);
      items.push_back(t.lines[i].find('=') == std::string::npos ? k : k + "=" + v);
    }
  return copylist(items, buf, size);
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR data, LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  if (!section) return FALSE;
  std::lock_guard<std::mutex> g(profilemx);
  std::string path = profilepath(file, true);
  if (path.empty()) return FALSE;
  std::vector<std::string> body;
  for (const char *p = data; p && *p; p += strlen(p) + 1) body.push_back(p);
  return changefile(path, [&](std::vector<std::string> &lines) {
    int head, end;
    findsection(lines, section, head, end);
    if (head < 0) {
      if (!data) return false;
      if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + std::string(section) + "]");
      lines.insert(lines.end(), body.begin(), body.end());
      return true;
    }
    if (!data) {
      lines.erase(lines.begin() + head, lines.begin() + end);
      return true;
    }
    // The old entries go; blank lines that separate sections stay.
    int stop = end;
    while (stop > head + 1 && trim(lines[stop - 1]).empty()) stop--;
    lines.erase(lines.begin() + head + 1, lines.begin() + stop);
    lines.insert(lines.begin() + head + 1, body.begin(), body.end());
    return true;
  });
}

BOOL ProfileFileRefused(LPCSTR file) {
  if (!file) file = WINAPI_PROFILE_FILE;
  std::lock_guard<std::mutex> g(profilemx);
  return loadtext(profilepath(file, false)).refused;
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
