// Output files and standard output. A name given for an output may designate
// a device, a pipe or a symbolic link: such a name is written through and
// never removed or replaced. Only a regular file that this run creates or
// replaces is removed when the run fails or is interrupted.
#include "support.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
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

bool stdoutfailed(const char *tool) {
  int err = 0;
  if (fflush(stdout) != 0) err = errno ? errno : EIO;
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

const char *notregular(int err) { return err == ENODEV ? ": not a regular file" : ""; }

const char *inputerror(int err) {
  if (err == ENODEV) return "not a regular file";
  if (err == EFBIG) return "file too large";
  return strerror(err);
}
