// Starting a program and waiting for it, with interrupts passed on to it.
#include "winconsole.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static volatile sig_atomic_t caught;       // the signal caught, or 0
static volatile sig_atomic_t childpid;     // the program being waited for, or 0

// Signals the process was started with ignored (a job started in the
// background by a shell without job control): the terminal's interrupt of
// the whole group stays ignored, but one sent to the process (kill) counts.
static volatile sig_atomic_t startignored[NSIG];

static void onsignal(int sig, siginfo_t *info, void *) {
  if (sig > 0 && sig < NSIG && startignored[sig] && info && info->si_code == SI_KERNEL) return;
  int saved = errno;
  if (!caught) caught = sig;
  pid_t pid = (pid_t)childpid;
  // The program keeps ignoring what was ignored at start: it is told to
  // end by SIGTERM instead.
  if (pid > 0) kill(pid, startignored[sig] ? SIGTERM : sig);
  errno = saved;
}

// The signals whose default the started program gets: those not ignored at
// start, which the program keeps ignoring (its own handlers aside).
static sigset_t handled;

void CatchInterrupt(void) {
  struct sigaction sa, old;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = onsignal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigemptyset(&handled);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) startignored[sig] = 1;
    else sigaddset(&handled, sig);
    sigaction(sig, &sa, nullptr);
  }
}

int Interrupted(void) { return caught; }

int SpawnWait(const char *path, char *const argv[], int *signo) {
  *signo = 0;
  // The signals stay blocked from the last look at the flag until the child's
  // id is known, so an interrupt either stops the start or reaches the child.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGHUP);
  sigprocmask(SIG_BLOCK, &block, &old);
  if (caught) {
    *signo = caught;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return SPAWN_SIGNALLED;
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with the caller's own mask and default actions for
  // the signals caught here.
  posix_spawnattr_setsigmask(&attr, &old);
  posix_spawnattr_setsigdefault(&attr, &handled);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = posix_spawnp(&pid, path, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = rc;
    return SPAWN_FAILED;
  }
  childpid = pid;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  int status = 0;
  pid_t w;
  while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  childpid = 0;
  if (w < 0) return SPAWN_FAILED;
  if (WIFSIGNALED(status)) {
    *signo = WTERMSIG(status);
    return SPAWN_SIGNALLED;
  }
  return WEXITSTATUS(status);
}
