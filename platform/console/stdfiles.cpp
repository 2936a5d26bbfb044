// The three standard descriptors, held open for the whole run.
#include "winconsole.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void OpenStdFiles(void) {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: the lower ones are open.
    int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got == fd) continue;
    if (got >= 0) {
      // Not reached on Linux; kept so the descriptor is never left to a file.
      dup2(got, fd);
      close(got);
      continue;
    }
    // Without /dev/null a file of the tool's own could land here and take
    // its messages: better to stop before anything is opened.
    static const char text[] = "can't open /dev/null for a closed standard descriptor\n";
    if (fd != 2 && fcntl(2, F_GETFD) != -1) {
      ssize_t n = write(2, text, sizeof text - 1);
      (void)n;
    }
    _exit(1);
  }
}
