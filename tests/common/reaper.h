// Temporary folders of a test or fuzz run go away also when the run is
// killed (a ctest timeout, Ctrl-C, SIGKILL): a small shell outside the
// run's process group is handed each folder's name through a pipe and
// removes what is left once the run's end closes that pipe. A folder the
// run removes itself is simply gone by then.
#pragma once
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace reaper {

inline int &pipeend() {
  static int fd = -1;
  return fd;
}

inline void start() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    setsid();
    dup2(p[0], 0);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    for (int fd = 3; fd < 1024; fd++) close(fd);
    static const char script[] =
        "while IFS= read -r d; do set -- \"$@\" \"$d\"; done; [ $# -gt 0 ] && exec rm -rf -- \"$@\"";
    execl("/bin/sh", "sh", "-c", script, "reaper", (char *)nullptr);
    _exit(127);
  }
  close(p[0]);
  if (pid < 0) {
    close(p[1]);
    return;
  }
  pipeend() = p[1];
}

// Names a folder (made by mkdtemp: no newline in it) to remove at the end.
inline void watch(const std::string &dir) {
  if (pipeend() < 0) start();
  if (pipeend() < 0 || dir.empty() || dir.find('\n') != std::string::npos) return;
  std::string line = dir + "\n";
  if (write(pipeend(), line.data(), line.size()) != (ssize_t)line.size()) {}
}

}  // namespace reaper
