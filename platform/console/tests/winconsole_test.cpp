// Starting programs and waiting for them, and the post to another process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "testkit.h"
#include "winconsole.h"

namespace {

// Runs real shell commands through SpawnWait and posts lines into a temporary file, then checks
// the results and the file's text. Each script picks the exit code or signal that its shell ends
// with. TQNOTIFY is changed in the test process itself, so it is unset again at the end.
int spawnsh(const char *script, int *signo) {
  const char *argv[] = {"sh", "-c", script, nullptr};
  return SpawnWait("sh", (char *const *)argv, signo);   // found along the PATH
}

TEST(SpawnWait, Results) {
  // Starting from -1 shows that SpawnWait itself sets the 0.
  int signo = -1;
  EXPECT_EQ(spawnsh("exit 0", &signo), 0);
  EXPECT_EQ(signo, 0);
  EXPECT_EQ(spawnsh("exit 3", &signo), 3);
  EXPECT_EQ(spawnsh("exit 255", &signo), 255);
  EXPECT_EQ(spawnsh("kill -TERM $$", &signo), SPAWN_SIGNALLED);
  EXPECT_EQ(signo, SIGTERM);

  const char *argv[] = {"x", nullptr};
  EXPECT_EQ(SpawnWait("/nonexistent/program", (char *const *)argv, &signo), SPAWN_FAILED);
  testkit::TempDir d;
  testkit::writefile(d.file("plain"), "#!/bin/sh\nexit 0\n");   // not executable
  EXPECT_EQ(SpawnWait(d.file("plain").c_str(), (char *const *)argv, &signo), SPAWN_FAILED);
}

TEST(PostForeignMessage, AppendsOneLinePerPost) {
  testkit::TempDir d;
  std::string f = d.file("note");
  unsetenv("TQNOTIFY");
  EXPECT_EQ(PostForeignMessage(5, 1024, 0, 0), 0);
  setenv("TQNOTIFY", f.c_str(), 1);
  EXPECT_NE(PostForeignMessage(5, 1024, 0, 0), 0);
  EXPECT_NE(PostForeignMessage(0xFFFFFFFFu, 0x400, 7, -1), 0);
  // The wparam prints unsigned and the lparam signed, hence the -1.
  EXPECT_EQ(testkit::readfile(f), "5 1024 0 0\n4294967295 1024 7 -1\n");
  // O_CREAT makes a file but no folders, so the open fails.
  setenv("TQNOTIFY", d.file("no/such/dir").c_str(), 1);
  EXPECT_EQ(PostForeignMessage(1, 2, 3, 4), 0);
  unsetenv("TQNOTIFY");
}

}  // namespace
