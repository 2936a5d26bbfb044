// Modules, file search, paths, temporary names, processes, the serial port,
// and the services that are only recorded.
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Follows one module from search to last free: the name found on disk is loaded, its entries are
// called through typed pointers, and the handle is then looked up under several spellings before
// the load count is run down to zero.
TEST(Modules, ExtensionFoundBySearchLoadedAndBoundByName) {
  harness::Reset();
  WIN32_FIND_DATA fd;
  std::string pattern = std::string(TEST_EXT_DIR) + "\\TESTEXT*" MODULE_SUFFIX;   // either separator, any case
  HANDLE f = FindFirstFile(pattern.c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(fd.cFileName, "TestExt" MODULE_SUFFIX);
  EXPECT_FALSE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_GT(fd.nFileSizeLow, 0u);
  // The pattern matches a single file, so the next step must fail with the code for a finished
  // search, not with one for a real error.
  EXPECT_FALSE(FindNextFile(f, &fd));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(f));

  std::string path = std::string(TEST_EXT_DIR) + "/" + fd.cFileName;
  HMODULE m = LoadLibrary(path.c_str());
  ASSERT_TRUE(m);
  auto add = (int (*)(int, int))GetProcAddress(m, "ExtAdd");
  auto attached = (int (*)())GetProcAddress(m, "ExtAttached");
  auto self = (HMODULE(*)())GetProcAddress(m, "ExtSelf");
  ASSERT_TRUE(add && attached && self);
  EXPECT_EQ(add(2, 3), 5);
  // Still 1 after the second LoadLibrary below: loading again raises the count but does not attach
  // the module a second time.
  EXPECT_EQ(attached(), 1);
  EXPECT_EQ(self(), m);
  EXPECT_FALSE(GetProcAddress(m, "NoSuchEntry"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  char buf[64];
  // The result counts characters without the terminator. The same number asked of the program
  // itself gives 0, as each module has its own string table.
  EXPECT_EQ(LoadString(m, 1, buf, sizeof buf), 14);   // the module's own strings
  EXPECT_STREQ(buf, "test extension");
  EXPECT_EQ(LoadString(nullptr, 1, buf, sizeof buf), 0);
  EXPECT_EQ(GetModuleHandle("testext"), m);
  EXPECT_EQ(GetModuleHandle("TESTEXT.DLL"), m) << "by base name, without regard to case or suffix";
  EXPECT_EQ(GetModuleHandle("C:\\tev\\TestExt.dll"), m);
  // The whole base name has to match; a name that merely begins with "TestExt" is another module.
  EXPECT_EQ(GetModuleHandle("TestExtra.dll"), nullptr);
  EXPECT_GT(GetModuleFileName(m, buf, sizeof buf), 0u);
  char tiny[4];
  // The buffer holds three characters and the zero. A result equal to the buffer size, together
  // with the error code, is how a caller learns that the path was cut.
  EXPECT_EQ(GetModuleFileName(m, tiny, sizeof tiny), 4u);   // cut, terminated, and said so
  EXPECT_EQ(strlen(tiny), 3u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

  // A second load counts; the module stays until the last free.
  EXPECT_EQ(LoadLibrary(path.c_str()), m);
  EXPECT_EQ(attached(), 1);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(GetModuleHandle("TestExt" MODULE_SUFFIX), m);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(GetModuleHandle("TestExt"));
  // Two loads were paid back by two frees, so the handle is no longer valid and a third free is
  // refused.
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_FALSE(LoadLibrary("/nonexistent/NOPE"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  EXPECT_TRUE(GetModuleHandle(nullptr));
}

TEST(Files, SearchMatchesWithoutCaseAndResolvesFixedNames) {
  testkit::TempDir d;
  mkdir(d.file("Panels").c_str(), 0755);
  mkdir(d.file("Panels/Items").c_str(), 0755);
  testkit::writefile(d.file("Panels/Items/LED.so"), "x");
  testkit::writefile(d.file("Panels/Items/gauge.SO"), "yy");
  testkit::writefile(d.file("Panels/Items/readme"), "");
  // The lists are compared in order, and capitals sort before small letters, so LED.so precedes
  // gauge.SO. "*.*" also takes names without a dot, a trailing dot as in "read*." asks for names
  // without an extension, and an empty list means that the search itself must fail.
  struct {
    const char *pattern;
    std::vector<std::string> want;
  } cases[] = {
      {"panels\\items\\*.so", {"LED.so", "gauge.SO"}},
      {"PANELS/ITEMS/?ED.*", {"LED.so"}},
      {"panels/items/*.*", {".", "..", "LED.so", "gauge.SO", "readme"}},
      {"panels/items/read*.", {"readme"}},
      {"panels/items/*.dll", {}},
  };
  for (auto &c : cases) {
    std::vector<std::string> got;
    WIN32_FIND_DATA fd;
    HANDLE f = FindFirstFile(d.file(c.pattern).c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
      // FindFirstFile has already filled in the first match, so it is stored before FindNextFile
      // is asked for another.
      do got.push_back(fd.cFileName);
      while (FindNextFile(f, &fd));
      FindClose(f);
    } else {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(got, c.want) << c.pattern;
  }
  WIN32_FIND_DATA fd;
  EXPECT_EQ(FindFirstFile(d.file("none/*").c_str(), &fd), INVALID_HANDLE_VALUE);
  // A missing folder is told apart from an existing folder in which nothing matches, which gives
  // ERROR_FILE_NOT_FOUND above.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);

  char buf[MAX_PATH];
  // Parts that exist take their spelling from the disk. A last part that does not exist is kept as
  // given, so "panels/new.txt" becomes "Panels/new.txt" and can be used to create the file.
  EXPECT_EQ(std::string(ResolvePath(d.file("panels\\ITEMS\\led.SO").c_str(), buf, sizeof buf)),
            d.file("Panels/Items/LED.so"));
  EXPECT_EQ(std::string(ResolvePath(d.file("panels/new.txt").c_str(), buf, sizeof buf)), d.file("Panels/new.txt"));
  EXPECT_EQ(GetFileAttributes(d.file("PANELS").c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(d.file("gone").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Puts the same library in the program's folder and in the current folder, then checks from the
// loaded module's path which one was taken. The process number in the name keeps runs at the same
// time apart.
TEST(Modules, ABareNameIsLookedForInTheProgramsFolderFirst) {
  harness::Reset();
  testkit::TempDir dir;
  char exe[4096];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  std::string name = "barename" + std::to_string(getpid());
  std::string inexe = std::string(exe).substr(0, std::string(exe).rfind('/') + 1) + name + MODULE_SUFFIX;
  std::string ext = testkit::readfile(std::string(TEST_EXT_DIR) + "/TestExt" MODULE_SUFFIX);
  ASSERT_FALSE(ext.empty());
  testkit::writefile(inexe, ext);
  testkit::writefile(dir.file(name + MODULE_SUFFIX), ext);
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  HMODULE m = LoadLibrary((name + ".DLL").c_str());
  char path[4096] = "";
  if (m) GetModuleFileName(m, path, sizeof path);
  // Cleaning up comes before the assertions because a failed ASSERT leaves the test at once, and
  // the file and the changed current folder would outlast it. The loaded module stays mapped after
  // its file is unlinked.
  unlink(inexe.c_str());
  EXPECT_EQ(chdir(old), 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::string(path), inexe);
  FreeLibrary(m);
}

TEST(Files, CopyFileCopiesWholeAndKeepsWhatItMustNotReplace) {
  testkit::TempDir dir;
  std::string big(200000, 'x');
  // Every seventh byte takes the low byte of its index. As 7 is odd this reaches all 256 values,
  // zero included, so a copy that stops at a zero or translates bytes is noticed.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = (char)i;
  testkit::writefile(dir.file("a.bin"), big);
  testkit::writefile(dir.file("b.bin"), "old");
  std::string a = dir.file("a.bin"), b = dir.file("b.bin"), c = dir.path() + "\\C.BIN";
  // TRUE forbids replacing: the call must fail and leave the old content of b whole. The same copy
  // with FALSE then replaces it.
  EXPECT_FALSE(CopyFile(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_EQ(testkit::readfile(b), "old");
  EXPECT_TRUE(CopyFile(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(testkit::readfile(b), big);
  EXPECT_TRUE(CopyFile(a.c_str(), c.c_str(), TRUE));
  EXPECT_EQ(testkit::readfile(dir.file("C.BIN")), big);
  EXPECT_FALSE(CopyFile(dir.file("missing").c_str(), dir.file("d").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFile(a.c_str(), dir.file("no/such/folder").c_str(), FALSE));
  // Nothing half-written or temporary is left behind.
  WIN32_FIND_DATA fd;
  HANDLE f = FindFirstFile((dir.path() + "/*").c_str(), &fd);
  std::vector<std::string> names;
  if (f != INVALID_HANDLE_VALUE) {
    do
      if (fd.cFileName[0] != '.') names.push_back(fd.cFileName);
    while (FindNextFile(f, &fd));
    FindClose(f);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"C.BIN", "a.bin", "b.bin"}));
}

TEST(Files, TemporaryNamesAreUniqueAndMade) {
  testkit::TempDir d;
  char a[MAX_PATH], b[MAX_PATH];
  UINT na = GetTempFileName(d.path().c_str(), "tevx", 0, a);
  UINT nb = GetTempFileName(d.path().c_str(), "tevx", 0, b);
  ASSERT_TRUE(na && nb);
  EXPECT_NE(std::string(a), std::string(b));
  EXPECT_TRUE(testkit::exists(a));
  // Only the first three characters of the prefix are used, so "tevx" gives "tev".
  EXPECT_EQ(std::string(a).substr(d.path().size() + 1, 3), "tev");
  // A number other than zero is used as it is, in capital hexadecimal: 0x1a gives "tq1A.TMP".
  EXPECT_EQ(GetTempFileName(d.path().c_str(), "tq", 0x1a, a), 0x1au);
  EXPECT_EQ(std::string(a), d.path() + "/tq1A.TMP");
  EXPECT_FALSE(testkit::exists(a));   // a given number makes no file
  EXPECT_EQ(GetTempFileName("/nonexistent", "tq", 0, a), 0u);

  setenv("TMP", "/var\\tmp", 1);
  char t[MAX_PATH];
  // The backslash is turned and a final slash added, which makes nine characters. The size
  // reported for a short buffer is 10, since it includes the terminator.
  EXPECT_EQ(GetTempPath(sizeof t, t), 9u);
  EXPECT_STREQ(t, "/var/tmp/");
  EXPECT_EQ(GetTempPath(4, t), 10u);   // the size needed
  unsetenv("TMP");
}

TEST(Processes, WinExecRunsAShellCommandWithoutWaiting) {
  testkit::TempDir d;
  std::string out = d.file("out.txt");
  EXPECT_GT(WinExec(("echo started > " + out + "; sleep 0.1; echo done >> " + out).c_str(), SW_HIDE), 31u);
  // The command runs on by itself, so the file is polled for up to 100 times 50 ms, until both
  // lines are there.
  for (int i = 0; i < 100 && testkit::readfile(out) != "started\ndone\n"; i++) Sleep(50);
  EXPECT_EQ(testkit::readfile(out), "started\ndone\n");
  EXPECT_LT(WinExec("", SW_HIDE), 32u);
  DWORD t0 = GetTickCount();
  Sleep(20);
  // Unsigned subtraction gives the right difference even when the tick counter wraps between the
  // two readings.
  EXPECT_GE(GetTickCount() - t0, 20u);
  EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
}

// Covers the keyword form and the short comma form. In the short form a leading port name is
// skipped and 96 stands for 9600; letters count in either case. The last three rows fail on the
// speed, the parity and the data size in turn.
TEST(Serial, BuildCommDCBReadsBothForms) {
  struct {
    const char *def;
    bool ok;
    DWORD baud;
    int parity, size, stop;
  } cases[] = {
      {"baud=9600 parity=N data=8 stop=1", true, 9600, NOPARITY, 8, ONESTOPBIT},
      {"baud=19200 parity=e data=7 stop=2", true, 19200, EVENPARITY, 7, TWOSTOPBITS},
      {"COM2: 96,o,7,1.5", true, 9600, ODDPARITY, 7, ONE5STOPBITS},
      {"115200,n,8,1", true, 115200, NOPARITY, 8, ONESTOPBIT},
      {"baud=fast", false, 0, 0, 0, 0},
      {"9600,q,8,1", false, 0, 0, 0, 0},
      {"9600,n,9,1", false, 0, 0, 0, 0},
  };
  for (auto &c : cases) {
    DCB d{};
    EXPECT_EQ(BuildCommDCB(c.def, &d), c.ok) << c.def;
    if (!c.ok) continue;
    EXPECT_EQ(d.BaudRate, c.baud) << c.def;
    EXPECT_EQ(d.Parity, c.parity) << c.def;
    EXPECT_EQ(d.ByteSize, c.size) << c.def;
    EXPECT_EQ(d.StopBits, c.stop) << c.def;
  }
}

// The master side of a pseudo terminal plays the device at the far end of the line, while the
// slave side is opened as COM2 through an environment variable. What one side writes, the other
// must read.
TEST(Serial, PortOnAPseudoTerminalWritesAndReadsBack) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  setenv("TQ_COM2", ptsname(master), 1);
  unsetenv(WINAPI_SERIAL_ENV);
  HANDLE port = CreateFile("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port, &dcb));
  // BuildCommDCB is given the state just read from the port, so that fields the text does not name
  // start from valid values.
  ASSERT_TRUE(BuildCommDCB("baud=19200 parity=N data=8 stop=1", &dcb));
  ASSERT_TRUE(SetCommState(port, &dcb));
  DCB back{};
  ASSERT_TRUE(GetCommState(port, &back));
  EXPECT_EQ(back.BaudRate, 19200u);
  EXPECT_EQ(back.ByteSize, 8);
  dcb.BaudRate = 12345;
  // A speed that is not one of the standard rates is refused.
  EXPECT_FALSE(SetCommState(port, &dcb));

  DWORD n = 0;
  const char out[] = "\x01\x02hello\xff";
  ASSERT_TRUE(WriteFile(port, out, 8, &n, nullptr));
  EXPECT_EQ(n, 8u);
  char got[16] = {};
  size_t have = 0;
  while (have < 8) {
    // A read may bring only part of the eight bytes, hence the loop. The two-second limit turns
    // lost data into a failure instead of a hang.
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    ssize_t r = read(master, got + have, sizeof got - have);
    ASSERT_GT(r, 0);
    have += (size_t)r;
  }
  EXPECT_EQ(memcmp(got, out, 8), 0);   // raw bytes, nothing translated

  // Immediate reads answer with what waits; a total timeout ends a short read.
  COMMTIMEOUTS now{MAXDWORD, 0, 0, 0, 0};
  // MAXDWORD as interval with both totals zero means no waiting at all: an empty line is a success
  // with 0 bytes.
  ASSERT_TRUE(SetCommTimeouts(port, &now));
  char in[16];
  ASSERT_TRUE(ReadFile(port, in, sizeof in, &n, nullptr));
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(write(master, "world\r\n", 7), 7);
  // An immediate read takes only what has arrived, so the bytes get a moment to pass through the
  // terminal.
  Sleep(50);
  ASSERT_TRUE(ReadFile(port, in, sizeof in, &n, nullptr));
  EXPECT_EQ(std::string(in, n), "world\r\n");
  COMMTIMEOUTS total{0, 0, 100, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port, &total));
  ASSERT_EQ(write(master, "ab", 2), 2);
  auto t0 = std::chrono::steady_clock::now();
  // Four bytes are asked for and two come, so the read lasts until the constant of 100 ms runs out
  // and still succeeds with "ab". The check below allows 10 ms for timer differences.
  ASSERT_TRUE(ReadFile(port, in, 4, &n, nullptr));
  EXPECT_EQ(std::string(in, n), "ab");
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));
  // The port is one user's: a second open, here or in another process, is
  // refused until the first is closed.
  EXPECT_EQ(CreateFile("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  pid_t child = fork();
  if (child == 0) {
    HANDLE p = CreateFile("COM2", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The child reports through its exit status and leaves by _exit, so it runs neither the
    // remaining tests nor the exit handlers copied from the parent.
    _exit(p == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process is refused too";
  EXPECT_TRUE(CloseHandle(port));
  EXPECT_FALSE(CloseHandle(port));
  // Closing must give up the claim on the port, or this open would be refused like the two before
  // it.
  HANDLE again = CreateFile("COM2", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
  close(master);

  unsetenv("TQ_COM2");
  // Without the variable, COM2 names no device and is reported as a missing file.
  EXPECT_EQ(CreateFile("COM2", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// Calls are recorded whether or not they succeed, so the refused sound and the refused help call
// are both listed.
TEST(Services, SoundAndHelpCallsAreRecorded) {
  harness::Reset();
  EXPECT_FALSE(PlaySound("missing.wav", nullptr, SND_FILENAME | SND_ASYNC)) << "recorded, but it cannot play";
  EXPECT_FALSE(WinHelp(nullptr, "NOHELP.HLP", HELP_CONTEXT, 42));
  EXPECT_TRUE(WinHelp(nullptr, "CPOP.HLP", HELP_COMMAND, (ULONG_PTR) "mtspr"));
  auto sounds = harness::Sounds();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].name, "missing.wav");
  auto help = harness::HelpCalls();
  ASSERT_EQ(help.size(), 2u);
  // The last argument is kept according to the command: a number for HELP_CONTEXT, the text it
  // points to for HELP_COMMAND.
  EXPECT_EQ(help[0].data, 42u);
  EXPECT_EQ(help[1].key, "mtspr");
}

}  // namespace
