// Profile files round-tripped with the platform's semantics.
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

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

}  // namespace
