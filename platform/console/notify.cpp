// The post to another process's window, delivered through a notification file.
#include "winconsole.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int PostForeignMessage(uintptr_t hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam) {
  const char *path = getenv("TQNOTIFY");
  if (!path || !*path) return 0;
  char line[96];
  int n = snprintf(line, sizeof line, "%ju %u %ju %jd\n", (uintmax_t)hwnd, msg, (uintmax_t)wparam,
                   (intmax_t)lparam);
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  // One write with O_APPEND keeps lines from several posters whole.
  ssize_t w = write(fd, line, (size_t)n);
  close(fd);
  return w == n;
}
