// Output files and standard output. A name given for an output may designate
// a device, a pipe or a symbolic link: such a name is written through and
// never removed or replaced. Only a regular file that this run creates or
// replaces is removed when the run fails or is interrupted.
#include "support.h"
#include "samefile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool plainfile(const char *path) {
  struct stat st;
  return path && lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool ownedoutput(const char *path) {
  struct stat st;
  if (!path || !*path) return false;
  if (lstat(path, &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

void dropoutput(const char *path) {
  if (plainfile(path)) unlink(path);
}

bool isdirectory(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool samefile(const char *a, const char *b) {
  struct stat sa, sb;
  return a && b && stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isopenfile(const char *name, int fd) {
  struct stat sn, sf;
  return name && fd >= 0 && stat(name, &sn) == 0 && fstat(fd, &sf) == 0 && sn.st_dev == sf.st_dev &&
         sn.st_ino == sf.st_ino;
}

bool samedestination(const char *a, const char *b) {
  if (!a || !b) return false;
  if (samefile(a, b)) return true;
  auto split = [](const char *path, std::string &dir, std::string &base) {
    const char *sep = lastdirsep(path);
    dir = sep ? std::string(path, (size_t)(sep - path) + 1) : std::string(".");
    base = sep ? sep + 1 : path;
  };
  std::string da, ba, db, bb;
  split(a, da, ba);
  split(b, db, bb);
  struct stat sa, sb;
  return ba == bb && !ba.empty() && stat(da.c_str(), &sa) == 0 && stat(db.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool outputisinput(const char *out, const char *in) {
  if (!samefile(out, in)) return false;
  std::string s = std::string(progname) + ": output file " + out + " is the input file\n";
  errout(s.c_str(), s.size());
  return true;
}

bool stdoutfailed(const char *tool, int earlier) {
  int err = 0;
  if (fflush(stdout) != 0) err = errno ? errno : EIO;
  if (earlier) err = earlier;
  if (ferror(stdout) && !err) err = EIO;
  if (!err) return false;
  std::string s = tool ? std::string(tool) + ": " : std::string();
  s += "can't write standard output: ";
  s += strerror(err);
  s += '\n';
  errout(s.c_str(), s.size());
  return true;
}

int closeoutput(FILE *fp) {
  int err = 0;
  if (fflush(fp) != 0) err = errno ? errno : EIO;
  if (ferror(fp) && !err) err = EIO;
  if (fclose(fp) != 0 && !err) err = errno ? errno : EIO;
  return err;
}

FILE *openinput(const char *path, const char *mode) {
  // Linux opens a directory for reading and then reads nothing: refuse it
  // as a missing file would be.
  if (isdirectory(path)) {
    errno = EISDIR;
    return nullptr;
  }
  return fopen(path, mode);
}

FILE *opensource(const char *path, const char *mode) { return openregular(path, mode, LLONG_MAX); }

int openregularfd(const char *path, long long maxbytes) {
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  auto refuse = [](const struct stat &s, long long max) {
    errno = S_ISDIR(s.st_mode) ? EISDIR : !S_ISREG(s.st_mode) ? ENODEV : s.st_size > max ? EFBIG : 0;
    return errno != 0;
  };
  if (refuse(st, maxbytes)) return -1;
  // Without blocking: the name may have become a FIFO since.
  int fd;
  do fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || refuse(st, maxbytes)) {
    int err = errno ? errno : ENODEV;
    close(fd);
    errno = err;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FILE *openregular(const char *path, const char *mode, long long maxbytes) {
  int fd = openregularfd(path, maxbytes);
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

const char *notregular(int err) {
  if (err == ENODEV) return ": not a regular file";
  if (err == EISDIR) return ": Is a directory";
  // A missing file is said by the name alone; any other failure (the
  // descriptor limit, a permission) in the system's words.
  if (!err || err == ENOENT || err == ENOTDIR) return "";
  static thread_local std::string reason;
  reason = std::string(": ") + strerror(err);
  return reason.c_str();
}

const char *inputerror(int err) {
  if (err == ENODEV) return "not a regular file";
  if (err == EFBIG) return "file too large";
  return strerror(err);
}

// ------------------------------------------------------ whole outputs

namespace {

struct OpenOutput {
  FILE *fp;
  std::string name, temp;   // temp empty: written in place
  int slot;
};
std::vector<OpenOutput> openoutputs;

// The interrupt handler removes the files named in the tool's slots: between
// making a file and naming it there (or renaming it and naming the new one)
// a signal waits, or it would leave the file behind.
struct HoldSignals {
  sigset_t old;
  HoldSignals() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    sigprocmask(SIG_BLOCK, &s, &old);
  }
  ~HoldSignals() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

std::vector<OpenOutput>::iterator findoutput(FILE *fp) {
  auto it = openoutputs.begin();
  while (it != openoutputs.end() && it->fp != fp) ++it;
  return it;
}

}  // namespace

FILE *openoutput(const char *name, const char *mode, int slot) {
  OpenOutput o{nullptr, name, std::string(), slot};
  if (ownedoutput(name)) {
    // A file the user may not write is not replaced behind its back.
    if (access(name, F_OK) == 0 && access(name, W_OK) != 0) return nullptr;
    o.temp = o.name + ".XXXXXX";
    int fd;
    {
      HoldSignals hold;
      fd = mkstemp(o.temp.data());   // a new file: no link is followed
      if (fd < 0 && errno == ENAMETOOLONG) {
        // A name near the length limit has no room for the suffix: a name
        // of fixed length in the same folder, so the rename stays in it.
        const char *sep = lastdirsep(name);
        o.temp = std::string(name, sep ? (size_t)(sep - name) + 1 : 0) + ".tqXXXXXX";
        fd = mkstemp(o.temp.data());
      }
      if (fd >= 0) intrfile(slot, o.temp.c_str());
    }
    if (fd >= 0) {
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
      o.fp = fdopen(fd, mode);
      if (!o.fp) {
        int err = errno;
        close(fd);
        unlink(o.temp.c_str());
        intrfile(slot, nullptr);
        errno = err;
        return nullptr;
      }
    } else if (errno == EACCES || errno == EROFS || errno == ENAMETOOLONG) {
      // No room for a temporary beside it (a folder the user may not write,
      // a name at the length limit): an existing file is written in place.
      int err = errno;
      if (access(name, F_OK) != 0) {
        errno = err;
        return nullptr;
      }
      o.temp.clear();
    } else {
      return nullptr;
    }
  }
  if (!o.fp) {
    // A device, a pipe or a link is written through, never replaced.
    o.fp = fopen(name, mode);
    if (!o.fp) return nullptr;
    if (plainfile(name)) intrfile(slot, name);
  }
  openoutputs.push_back(o);
  return o.fp;
}

int finishoutput(FILE *fp) {
  auto it = findoutput(fp);
  int err = closeoutput(fp);
  if (it == openoutputs.end()) return err;
  OpenOutput o = *it;
  openoutputs.erase(it);
  if (o.temp.empty()) return err;
  HoldSignals hold;
  if (!err && rename(o.temp.c_str(), o.name.c_str()) != 0) err = errno;
  if (err) {
    unlink(o.temp.c_str());
    intrfile(o.slot, nullptr);
  } else {
    intrfile(o.slot, o.name.c_str());   // until the tool lets it go
  }
  return err;
}

void abandonoutput(FILE *fp) {
  auto it = findoutput(fp);
  fclose(fp);
  if (it == openoutputs.end()) return;
  if (!it->temp.empty()) {
    unlink(it->temp.c_str());
    intrfile(it->slot, nullptr);
  }
  openoutputs.erase(it);
}
