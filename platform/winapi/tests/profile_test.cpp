// Profile files round-tripped with the platform's semantics.
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Profile : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  std::string ini;
  void SetUp() override {
    setenv(WINAPI_SETTINGS_ENV, dir.path().c_str(), 1);
    ini = dir.file("test.ini");
    testkit::writefile(ini,
                       "; settings\r\n"
                       "[Options]\r\n"
                       "  AutoCmd = 1 \r\n"
                       "Font=\"Courier New\"\r\n"
                       "Path=c:\\tq\\bin;\xe4\xf6\r\n"
                       "Radix=16abc\r\n"
                       "Empty=\r\n"
                       "\r\n"
                       "[Colors]\r\n"
                       "Text=0\r\n");
  }
  std::string Get(const char *sec, const char *key, const char *def = "dflt", DWORD size = 256) {
    std::string buf(size, '\x7f');
    DWORD n = GetPrivateProfileString(sec, key, def, buf.data(), size, ini.c_str());
    EXPECT_EQ(n, strlen(buf.c_str()));
    return buf.substr(0, n);
  }
};

TEST_F(Profile, LookupsIgnoreCaseTrimAndUnquote) {
  struct {
    const char *sec, *key, *want;
  } cases[] = {
      {"options", "AUTOCMD", "1"},
      {"OPTIONS", "font", "Courier New"},
      {"Options", "Path", "c:\\tq\\bin;\xe4\xf6"},   // bytes kept as they are
      {"Options", "Empty", ""},
      {"Options", "Missing", "dflt"},
      {"Nowhere", "Text", "dflt"},
      {"colors", "text", "0"},
  };
  for (auto &c : cases) EXPECT_EQ(Get(c.sec, c.key), c.want) << c.sec << "/" << c.key;
  char buf[8];
  EXPECT_EQ(GetPrivateProfileString("Options", "x", "pad   ", buf, sizeof buf, ini.c_str()), 3u);
  EXPECT_STREQ(buf, "pad");   // the default loses its trailing blanks
  EXPECT_EQ(GetPrivateProfileString("Options", "x", nullptr, buf, sizeof buf, ini.c_str()), 0u);
}

TEST_F(Profile, BufferCutsAnswerWhatFits) {
  EXPECT_EQ(Get("Options", "Font", "", 5), "Cour");   // size - 1 characters
  // Lists end with two NULs; a cut list answers size - 2.
  char buf[64];
  DWORD n = GetPrivateProfileString("Options", nullptr, "", buf, sizeof buf, ini.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("AutoCmd\0Font\0Path\0Radix\0Empty\0", 30));
  EXPECT_EQ(buf[n], 0);
  // The last name is cut and followed by two NULs.
  n = GetPrivateProfileString("Options", nullptr, "", buf, 12, ini.c_str());
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(std::string(buf, 12), std::string("AutoCmd\0Fo\0\0", 12));
  n = GetPrivateProfileSectionNames(buf, sizeof buf, ini.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("Options\0Colors\0", 15));
  n = GetPrivateProfileSection("colors", buf, sizeof buf, ini.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("Text=0\0", 7));
}

TEST_F(Profile, IntegersReadLeadingDigits) {
  EXPECT_EQ(GetPrivateProfileInt("Options", "AutoCmd", 5, ini.c_str()), 1u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "Radix", 5, ini.c_str()), 16u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "Font", 5, ini.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "Empty", 5, ini.c_str()), 5u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "Missing", -2, ini.c_str()), (UINT)-2);
}

TEST_F(Profile, WritesReplaceInPlaceAddAndDelete) {
  EXPECT_TRUE(WritePrivateProfileString("OPTIONS", "autocmd", "0", ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Options", "New", " spaced value", ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Options", "Radix", nullptr, ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Files", "File1", "a.elf", ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Colors", nullptr, nullptr, ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Nowhere", "x", nullptr, ini.c_str()));   // nothing to delete
  EXPECT_EQ(testkit::readfile(ini),
            "; settings\n"
            "[Options]\n"
            "AutoCmd=0\n"
            "Font=\"Courier New\"\n"
            "Path=c:\\tq\\bin;\xe4\xf6\n"
            "Empty=\n"
            "New= spaced value\n"
            "\n"
            "[Files]\n"
            "File1=a.elf\n");
  EXPECT_EQ(Get("Options", "New"), "spaced value");

  const char section[] = "K1=v1\0K2=v2\0";
  EXPECT_TRUE(WritePrivateProfileSection("files", section, ini.c_str()));
  char buf[64];
  DWORD n = GetPrivateProfileSection("Files", buf, sizeof buf, ini.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("K1=v1\0K2=v2\0", 12));
}

TEST_F(Profile, BareNamesLiveInTheSettingsFolder) {
  testkit::TempDir other;
  std::string folder = other.path() + "/nested/settings";
  setenv(WINAPI_SETTINGS_ENV, folder.c_str(), 1);
  EXPECT_EQ(GetPrivateProfileInt("Layout", "Width", 640, "DUZUZAD.INI"), 640u);
  EXPECT_TRUE(WritePrivateProfileString("Layout", "Width", "800", "DUZUZAD.INI"));
  EXPECT_TRUE(testkit::exists(folder + "/DUZUZAD.INI"));
  EXPECT_EQ(GetPrivateProfileInt("layout", "width", 0, "duzuzad.ini"), 800u);   // found without case
  EXPECT_TRUE(WriteProfileString("intl", "iCountry", "49"));
  EXPECT_EQ(GetProfileInt("intl", "iCountry", 1), 49u);
  EXPECT_TRUE(testkit::exists(folder + "/" WINAPI_PROFILE_FILE));
  // A folder that cannot be made fails the write and leaves nothing.
  setenv(WINAPI_SETTINGS_ENV, "/proc/none/such", 1);
  EXPECT_FALSE(WritePrivateProfileString("a", "b", "c", "X.INI"));
}

// The layer keeps what it read: a change made behind its back (by other code
// of the process, at once and with the same size) is still seen, and so are
// duplicate sections and keys as the first one of each.
TEST_F(Profile, ChangesByOthersAreSeen) {
  EXPECT_EQ(Get("Colors", "Text"), "0");
  testkit::writefile(ini, "[Colors]\nText=1\n[colors]\nText=2\nMore=3\n");
  EXPECT_EQ(Get("Colors", "Text"), "1");
  EXPECT_EQ(Get("Colors", "More"), "dflt");
  testkit::writefile(ini, "[Colors]\nText=4\n[colors]\nText=2\nMore=3\n");   // same size, same instant
  EXPECT_EQ(Get("Colors", "Text"), "4");
  EXPECT_TRUE(WritePrivateProfileString("Colors", "Text", "5", ini.c_str()));
  EXPECT_EQ(Get("colors", "TEXT"), "5");
  unlink(ini.c_str());
  EXPECT_EQ(Get("Colors", "Text"), "dflt");
}

// Files beyond the bound and files that are no regular file read as empty
// and are never written; a pipe does not block the reader.
TEST_F(Profile, LargeFilesAndDevicesAreRefused) {
  std::string big = "[Options]\nKey=1\n" + std::string(WINAPI_PROFILE_MAXBYTES, ';');
  testkit::writefile(ini, big);
  EXPECT_TRUE(ProfileFileRefused(ini.c_str()));
  EXPECT_EQ(Get("Options", "Key"), "dflt");
  EXPECT_FALSE(WritePrivateProfileString("Options", "Key", "2", ini.c_str()));
  EXPECT_EQ(testkit::readfile(ini).size(), big.size());
  std::string fifo = dir.file("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(ProfileFileRefused(fifo.c_str()));
  EXPECT_EQ(GetPrivateProfileInt("a", "b", 7, fifo.c_str()), 7u);
  EXPECT_FALSE(WritePrivateProfileString("a", "b", "c", fifo.c_str()));
  EXPECT_FALSE(ProfileFileRefused(dir.file("none.ini").c_str()));
}

// A link is written through: it stays a link, and the file it names (made
// when missing) takes the text.
TEST_F(Profile, LinksAreWrittenThrough) {
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("sub/real.ini", dir.file("link.ini").c_str()), 0);
  ASSERT_EQ(symlink("link.ini", dir.file("chain.ini").c_str()), 0);
  EXPECT_TRUE(WritePrivateProfileString("A", "k", "1", dir.file("chain.ini").c_str()));
  EXPECT_TRUE(WritePrivateProfileString("A", "j", "2", dir.file("link.ini").c_str()));
  struct stat st;
  ASSERT_EQ(lstat(dir.file("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(dir.file("chain.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testkit::readfile(dir.file("sub/real.ini")), "[A]\nk=1\nj=2\n");
}

// Settings are read and written only in a folder of this user that no one
// else may write: a folder others may write, or another user's, reads as
// empty, takes no write, and is said once. Without HOME, XDG_CONFIG_HOME
// and the override, the home folder of the password database holds them.
TEST_F(Profile, SettingsOnlyInAFolderOfThisUser) {
  std::string shared = dir.file("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  testkit::writefile(shared + "/DUZUZAD.INI", "[OPTIONS]\nSTARTFILE=evil.cmd\n");
  std::string other = dir.file("other");
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  bool chowned = geteuid() == 0 && chown(other.c_str(), 65534, 65534) == 0;
  for (const std::string &folder : {shared, other}) {
    if (folder == other && !chowned) continue;
    setenv(WINAPI_SETTINGS_ENV, folder.c_str(), 1);
    testing::internal::CaptureStderr();
    char buf[64];
    EXPECT_EQ(GetPrivateProfileString("OPTIONS", "STARTFILE", "", buf, sizeof buf, "DUZUZAD.INI"), 0u) << folder;
    EXPECT_FALSE(WritePrivateProfileString("OPTIONS", "K", "v", "DUZUZAD.INI")) << folder;
    EXPECT_EQ(GetPrivateProfileInt("OPTIONS", "K", 5, "DUZUZAD.INI"), 5u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "settings: " + folder +
                  " is not a folder of this user that only this user may change: defaults are used, nothing is saved\n");
  }
  EXPECT_EQ(testkit::readfile(shared + "/DUZUZAD.INI"), "[OPTIONS]\nSTARTFILE=evil.cmd\n");
  EXPECT_FALSE(testkit::exists(other + "/DUZUZAD.INI"));

  // A folder that the write makes is this user's alone.
  setenv(WINAPI_SETTINGS_ENV, dir.file("made/tq").c_str(), 1);
  EXPECT_TRUE(WritePrivateProfileString("A", "k", "1", "X.INI"));
  struct stat st;
  ASSERT_EQ(stat(dir.file("made/tq").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  unsetenv(WINAPI_SETTINGS_ENV);
  unsetenv("XDG_CONFIG_HOME");
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("HOME");
  char where[4096] = "";
  GetWindowsDirectory(where, sizeof where);
  const passwd *pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(std::string(where), std::string(pw->pw_dir) + "/.config/tq");
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
}

// A batch writes each file once at its end; a key it writes with the value
// it first read keeps what another process wrote meanwhile. A file that
// cannot be written fails the end.
TEST_F(Profile, BatchWritesOnceAndKeepsOthersChanges) {
  EXPECT_EQ(Get("Colors", "Text"), "0");
  EXPECT_EQ(Get("Options", "Radix"), "16abc");
  struct stat before, after;
  ASSERT_EQ(stat(ini.c_str(), &before), 0);
  BeginProfileBatch();
  for (int i = 0; i < 50; i++) WritePrivateProfileString("Many", ("k" + std::to_string(i)).c_str(), "v", ini.c_str());
  WritePrivateProfileString("Colors", "Text", "0", ini.c_str());      // as read: unchanged here
  WritePrivateProfileString("Options", "Radix", "8", ini.c_str());    // changed here
  ASSERT_EQ(stat(ini.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);   // nothing written yet
  // Another process changes both keys meanwhile.
  std::string text = testkit::readfile(ini);
  text.replace(text.find("Text=0"), 6, "Text=7");
  text.replace(text.find("Radix=16abc"), 11, "Radix=2");
  testkit::writefile(ini + ".new", text);
  ASSERT_EQ(rename((ini + ".new").c_str(), ini.c_str()), 0);
  EXPECT_TRUE(EndProfileBatch());
  EXPECT_EQ(Get("Colors", "Text"), "7");
  EXPECT_EQ(Get("Options", "Radix"), "8");
  EXPECT_EQ(Get("Many", "k49"), "v");
  EXPECT_EQ(Get("Options", "Font"), "Courier New");

  std::string big = "[A]\n" + std::string(WINAPI_PROFILE_MAXBYTES, ';');
  testkit::writefile(ini, big);
  BeginProfileBatch();
  EXPECT_TRUE(WritePrivateProfileString("A", "k", "1", ini.c_str()));
  EXPECT_FALSE(EndProfileBatch());
  EXPECT_EQ(testkit::readfile(ini), big);
}

// Two processes writing keys of one file at once lose none of them.
TEST_F(Profile, ConcurrentWritersLoseNothing) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  const char *who = child == 0 ? "child" : "parent";
  bool ok = true;
  for (int i = 0; i < 100; i++) ok &= WritePrivateProfileString(who, ("k" + std::to_string(i)).c_str(), "1", ini.c_str()) != 0;
  if (child == 0) _exit(ok ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(status, 0);
  for (const char *w : {"child", "parent"})
    for (int i = 0; i < 100; i++) EXPECT_EQ(Get(w, ("k" + std::to_string(i)).c_str()), "1") << w << i;
}

}  // namespace
