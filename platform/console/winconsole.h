// The part of the platform layer that console tools link: starting a program
// and waiting for it, the interrupt signal, and the post to another
// process's window. Nothing here needs the window model.
#pragma once
#include <cstdint>

// SpawnWait results other than an exit code.
enum {
  SPAWN_FAILED = -1,      // the program could not be started
  SPAWN_SIGNALLED = -2,   // the program was ended by a signal
};

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed. Every
// program calls it first in main: otherwise the first file it opens takes the
// closed descriptor's number, and its messages (or its input) go there. Ends
// the program with exit code 1 when /dev/null cannot be opened.
void OpenStdFiles(void);

// Installs handlers for SIGINT, SIGTERM and SIGHUP that only record the
// signal and pass it on to the program SpawnWait is waiting for, so that the
// caller can clean up before it ends. A signal ignored at start (a job put in
// the background) still ignores the terminal's, but not one sent by kill.
void CatchInterrupt(void);
// The signal caught since CatchInterrupt, or 0.
int Interrupted(void);

// Starts a program with the given arguments (argv[0] first, null-terminated),
// searching the PATH when the name holds no "/", and waits for it. Returns
// its exit code; SPAWN_FAILED when it cannot be started; SPAWN_SIGNALLED with
// *signo set when a signal ended it, or when an interrupt was caught before it
// could start (then *signo is that signal and nothing runs).
int SpawnWait(const char *path, char *const argv[], int *signo);

// A post to a window this process does not own. No process can reach
// another's window here, so the post is appended as one line
// "HWND MSG WPARAM LPARAM" (decimal) to the file named by TQNOTIFY, in one
// write. Unset, nothing happens, as for a window that does not exist.
// Returns nonzero when the line was written.
int PostForeignMessage(uintptr_t hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);
