// Paths, file search with case-insensitive wildcards, temporary names,
// folders and environment.
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wa {

// A null path becomes an empty string, so callers can pass their argument on unchecked.
static std::string slashes(const char *p) {
  std::string s = p ? p : "";
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

// Resolves each part of the path that does not exist as spelt by looking
// for a name that differs only in case.
static std::string resolve(const std::string &path) {
  struct stat st;
  // A path that exists as spelt comes back unchanged, so folders are scanned only after a miss.
  if (path.empty() || stat(path.c_str(), &st) == 0) return path;
  std::string out;
  size_t i = 0;
  if (path[0] == '/') {
    out = "/";
    i = 1;
  }
  // Set once a part has no match in any case. The remaining parts are then added as spelt, so a
  // file about to be created still lands in the real folder: with only /data present,
  // "/Data/New/x" gives "/data/New/x".
  bool lost = false;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (!part.empty()) {
      std::string cand = out + part;
      if (!lost && stat(cand.c_str(), &st) != 0 && part != "." && part != "..") {
        std::string dir = out.empty() ? "." : out;
        DIR *d = opendir(dir.c_str());
        bool hit = false;
        if (d) {
          // If several names differ only in case, the first one readdir returns wins.
          while (dirent *e = readdir(d))
            if (strcasecmp(e->d_name, part.c_str()) == 0) {
              cand = out + e->d_name;
              hit = true;
              break;
            }
          closedir(d);
        }
        if (!hit) lost = true;
      }
      out = cand;
      // The slash is put back only where one followed the part, so a trailing slash survives and
      // none is invented.
      if (j < path.size()) out += "/";
    } else if (j < path.size() && !out.empty() && out.back() != '/') {
      out += "/";
    }
    i = j + 1;
  }
  return out;
}

// Works without recursion by remembering only the latest '*' and the place in the name where its
// run ends.
static bool match(const char *p, const char *n) {
  // '*' any run, '?' one character; compared without case.
  const char *star = nullptr, *back = nullptr;
  while (*n) {
    if (*p == '*') {
      star = ++p;
      back = n;
    } else if (*p && (*p == '?' || tolower((unsigned char)*p) == tolower((unsigned char)*n))) {
      // The cast to unsigned char above matters because tolower is undefined for negative values,
      // which plain char can hold.
      p++;
      n++;
    } else if (star) {
      // On a mismatch the last '*' takes one more character and matching restarts after it. For
      // "*ab" against "aab", 'b' fails on the second 'a', back moves to 1 and "ab" then fits.
      p = star;
      n = ++back;
    } else {
      return false;
    }
  }
  while (*p == '*') p++;
  return *p == 0;
}

// A snapshot of one search: FindFirstFile fills hits once, and next is the index FindNextFile
// hands out, so later changes in the folder do not show.
struct FindRec {
  std::vector<WIN32_FIND_DATA> hits;
  size_t next = 0;
};
// Open searches keyed by handle value; hold mx for every access.
static std::unordered_map<uintptr_t, std::unique_ptr<FindRec>> finds;

static FILETIME filetime(time_t t) {
  // FILETIME counts 100 ns steps from 1601, Unix time seconds from 1970. The offset is added
  // before scaling, so t = 0 gives 116444736000000000.
  uint64_t v = ((uint64_t)t + 11644473600ULL) * 10000000ULL;
  return FILETIME{(DWORD)v, (DWORD)(v >> 32)};
}

static DWORD attributes(const std::string &path, const char *name, const struct stat &st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // Read-only means that this process may not write here, as access reports it, not that a
  // particular mode bit is missing.
  if (access(path.c_str(), W_OK) != 0) a |= FILE_ATTRIBUTE_READONLY;
  if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) a |= FILE_ATTRIBUTE_HIDDEN;
  // NORMAL stands alone, so it is set only when no other attribute applies.
  if (!S_ISDIR(st.st_mode) && !a) a = FILE_ATTRIBUTE_NORMAL;
  return a;
}

// Drops all open searches; FindNextFile then rejects their handles with ERROR_INVALID_HANDLE.
void resetfiles() {
  std::lock_guard<wa::LayerMutex> g(mx);
  finds.clear();
}

}  // namespace wa

using namespace wa;

const char *ResolvePath(LPCSTR path, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return nullptr;
  std::string r = resolve(slashes(path));
  // A longer result is cut to fit with its NUL: "/tmp/a" with size 4 gives "/tm".
  size_t n = std::min<size_t>(r.size(), size - 1);
  memcpy(buf, r.data(), n);
  buf[n] = 0;
  return buf;
}

BOOL MatchFilePattern(LPCSTR pattern, LPCSTR name) {
  if (!pattern || !name) return FALSE;
  // "*.*" matches names without a dot too, as on the platform.
  if (strcmp(pattern, "*.*") == 0) return TRUE;
  if (match(pattern, name)) return TRUE;
  size_t pl = strlen(pattern);
  // "name.*" and "name." also match a name without an extension.
  if (pl >= 2 && pattern[pl - 1] == '*' && pattern[pl - 2] == '.' && !strchr(name, '.')) {
    // Wildcards before the dot still work: "read*.*" is retried as "read*" and matches "README".
    std::string p(pattern, pl - 2);
    return match(p.c_str(), name);
  }
  if (pl >= 1 && pattern[pl - 1] == '.' && !strchr(name, '.')) {
    std::string p(pattern, pl - 1);
    return match(p.c_str(), name);
  }
  return FALSE;
}

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string p = slashes(pattern);
  size_t cut = p.rfind('/');
  std::string dir = cut == std::string::npos ? "." : (cut == 0 ? "/" : p.substr(0, cut));
  std::string pat = cut == std::string::npos ? p : p.substr(cut + 1);
  dir = resolve(dir);
  DIR *d = opendir(dir.c_str());
  if (!d) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_unique<FindRec>();
  while (dirent *e = readdir(d)) {
    if (!MatchFilePattern(pat.c_str(), e->d_name)) continue;
    std::string full = dir + "/" + e->d_name;
    struct stat st;
    // Skips entries that cannot be examined, such as links whose target is gone.
    if (stat(full.c_str(), &st) != 0) continue;
    if (strlen(e->d_name) >= MAX_PATH) continue;
    WIN32_FIND_DATA w{};
    w.dwFileAttributes = attributes(full, e->d_name, st);
    // POSIX stat has no creation time, so the last write time fills both fields.
    w.ftCreationTime = w.ftLastWriteTime = filetime(st.st_mtime);
    w.ftLastAccessTime = filetime(st.st_atime);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
    w.nFileSizeHigh = (DWORD)(size >> 32);
    w.nFileSizeLow = (DWORD)size;
    strcpy(w.cFileName, e->d_name);
    f->hits.push_back(w);
  }
  closedir(d);
  if (f->hits.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Sorted by name so that the order does not depend on the file system.
  std::sort(f->hits.begin(), f->hits.end(),
            [](const WIN32_FIND_DATA &a, const WIN32_FIND_DATA &b) { return strcmp(a.cFileName, b.cFileName) < 0; });
  *data = f->hits[0];
  // The first hit has just been handed out, so FindNextFile goes on from the second.
  f->next = 1;
  // The scan used only local data, so the lock is needed just for registering the result.
  std::lock_guard<wa::LayerMutex> g(mx);
  HANDLE h = (HANDLE)newid();
  finds[(uintptr_t)h] = std::move(f);
  return h;
}

BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATA data) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto it = finds.find((uintptr_t)h);
  if (it == finds.end() || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FindRec &f = *it->second;
  // The record stays after the last hit, so further calls give the same error until FindClose.
  if (f.next >= f.hits.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = f.hits[f.next++];
  return TRUE;
}

BOOL FindClose(HANDLE h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return finds.erase((uintptr_t)h) > 0;
}

DWORD GetFileAttributes(LPCSTR path) {
  std::string p = resolve(slashes(path));
  struct stat st;
  if (stat(p.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  size_t cut = p.rfind('/');
  return attributes(p, p.c_str() + (cut == std::string::npos ? 0 : cut + 1), st);
}

BOOL DeleteFile(LPCSTR path) {
  std::string p = resolve(slashes(path));
  if (unlink(p.c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

static DWORD answer(const std::string &s, LPSTR buf, DWORD size) {
  // Too small a buffer: the size needed, NUL included.
  if (!buf || size <= s.size()) return (DWORD)s.size() + 1;
  memcpy(buf, s.c_str(), s.size() + 1);
  return (DWORD)s.size();
}

// The first variable that is set and not empty wins. The result ends in a slash, so a file name
// can be appended directly.
DWORD GetTempPath(DWORD size, LPSTR buf) {
  std::string t;
  for (const char *v : {"TMP", "TEMP", "TMPDIR"}) {
    const char *e = getenv(v);
    if (e && *e) {
      t = slashes(e);
      break;
    }
  }
  if (t.empty()) t = "/tmp";
  if (t.back() != '/') t += '/';
  return answer(t, buf, size);
}

UINT GetTempFileName(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buf) {
  if (!dir || !buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string d = slashes(dir);
  if (!d.empty() && d.back() != '/') d += '/';
  std::string pre = std::string(prefix ? prefix : "").substr(0, 3);
  auto name = [&](UINT n) {
    // The mask keeps the number to four hex digits, which fit here with the NUL.
    char hex[8];
    snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
    return d + pre + hex + ".TMP";
  };
  // A given number only builds the name and creates nothing: "/tmp", "abcd" and 26 give
  // "/tmp/abc1A.TMP".
  if (unique) {
    std::string n = name(unique);
    if (n.size() >= MAX_PATH) return 0;
    strcpy(buf, n.c_str());
    return unique & 0xFFFF;
  }
  // Without a number one is chosen and the file made, so it is ours alone.
  UINT start = (UINT)((getpid() ^ now_ms()) & 0xFFFF);
  for (UINT k = 0; k < 0x10000; k++) {
    // Zero is replaced by 1 because a return of 0 means failure.
    UINT n = ((start + k) & 0xFFFF) ? (start + k) & 0xFFFF : 1;
    std::string path = name(n);
    // O_EXCL makes the check and the creation one step, so two processes cannot both get the same
    // name.
    int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd >= 0) {
      close(fd);
      if (path.size() >= MAX_PATH) {
        unlink(path.c_str());
        return 0;
      }
      strcpy(buf, path.c_str());
      return n;
    }
    // Only a taken name is worth another number; other errors end the search.
    if (errno != EEXIST) {
      SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buf) {
  std::vector<char> cwd(4096);
  if (!getcwd(cwd.data(), cwd.size())) return 0;
  return answer(cwd.data(), buf, size);
}
// The current folder belongs to the whole process, so relative paths in every thread follow this
// change.
BOOL SetCurrentDirectory(LPCSTR path) { return chdir(resolve(slashes(path)).c_str()) == 0; }

UINT GetWindowsDirectory(LPSTR buf, UINT size) {
  // The per-user settings folder stands for the system folder.
  return (UINT)answer(settingsdir(), buf, size);
}

DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buf, DWORD size) {
  const char *v = name ? getenv(name) : nullptr;
  // Only a missing variable sets the error; an empty one also returns 0 if buf has room for the
  // NUL.
  if (!v) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return answer(v, buf, size);
}
