// Source files: the include search, the input stack and positions.
#include "fixture.h"
#include "parserun.h"

#include <filesystem>

namespace {

class ParserSource : public ParserTest {
 protected:
  argword dirs[8 + 1];
  void TearDown() override {
    parserun().opts.dirlist = nullptr;   // not the parser's own list
    ParserTest::TearDown();
  }
  // A directory list as buildpathlist leaves it, first given first.
  void searchin(std::initializer_list<const char *> list) {
    dirs[0] = 8;
    for (const char *d : list) {
      dirs[0]--;
      dirs[dirs[0] + 1] = (argword)d;
    }
    parserun().opts.dirlist = dirs;
    parserun().opts.dircap = 8;
    parserun().opts.srcname = "a.c";
  }
  // Reads the current file's lines until the input or the file ends.
  std::string lines() {
    char buf[256];
    std::string s;
    while (char *e = readline(buf, sizeof buf)) s += std::string(buf, e - 1) + "@" + current_file() + ":" + std::to_string(current_line()) + " ";
    return s;
  }
};

TEST_F(ParserSource, IncludeSearchOrderAndNames) {
  std::filesystem::create_directories(dir.file("one/sub"));
  std::filesystem::create_directories(dir.file("two/sub"));
  put("two/h.h", "x\n");
  put("one/sub/s.h", "y\n");
  put("two/sub/s.h", "z\n");
  std::string one = dir.file("one"), two = dir.file("two"), missing = dir.file("none");
  searchin({missing.c_str(), one.c_str(), two.c_str()});
  put("a.c", "main\n");
  ASSERT_EQ(openinput(dir.file("a.c").c_str(), 0), 1);
  ASSERT_EQ(openinput("h.h", 1), 1);
  EXPECT_STREQ(current_file(), (two + "/h.h").c_str());
  ASSERT_EQ(openinput("sub\\s.h", 1), 1);   // either separator, '/' written
  EXPECT_STREQ(current_file(), (one + "/sub/s.h").c_str());
  EXPECT_EQ(messages(), "");

  // Includes pop back to their includer; the last file stays current.
  EXPECT_EQ(lines(), "y@" + one + "/sub/s.h:1 x@" + two + "/h.h:1 main@" + dir.file("a.c") + ":1 ");
  EXPECT_STREQ(current_file(), dir.file("a.c").c_str());
  int records = 0;
  for (FileRecord *f = parserun().source.files; f; f = f->next) records++;
  EXPECT_EQ(records, 3);
}

TEST_F(ParserSource, NamesThatAreNotSearchedOrNotFound) {
  put("h.h", "x\n");
  std::filesystem::create_directories(dir.file("d.h"));
  std::string d = dir.path();
  searchin({d.c_str()});
  struct Case {
    const char *name;
    int search;
    const char *why;  // a folder found says what it is
  } cases[] = {{"/h.h", 1, ""}, {"\\h.h", 1, ""}, {"C:\\h.h", 1, ""}, {"h.h", 0, ""}, {"d.h", 1, ": Is a directory"}};
  for (const Case &c : cases) {
    EXPECT_EQ(openinput(c.name, c.search), 0) << c.name;
    EXPECT_EQ(messages(), std::string("#error tpppc a.c:0 can't open ") + c.name + c.why + "\n");
  }
}

TEST_F(ParserSource, DirectoriesTooLongAreSkipped) {
  std::string longdir(480, 'd');
  std::string name(30, 'n');
  put(name, "x\n");
  std::string d = dir.path();
  searchin({longdir.c_str(), d.c_str()});
  ASSERT_EQ(openinput(name.c_str(), 1), 1);
  EXPECT_EQ(messages(), "#error tpppc a.c:0 path too long: " + longdir.substr(0, 40) + "...\n");
  EXPECT_STREQ(current_file(), (d + "/" + name).c_str());
}

TEST_F(ParserSource, LineOverrideCountsOnAcrossIncludes) {
  std::string a = put("a.c", "1\n2\n3\n"), h = put("h.h", "h1\nh2\n");
  ASSERT_EQ(openinput(a.c_str(), 0), 1);
  char buf[64];
  ASSERT_NE(readline(buf, sizeof buf), nullptr);
  parserun().source.lineoverride = 99;   // what "#line 100" leaves
  parserun().source.lineset = 1;
  parserun().source.nameoverride = "b.c";
  ASSERT_NE(readline(buf, sizeof buf), nullptr);
  EXPECT_EQ(current_line(), 100);
  ASSERT_EQ(openinput(h.c_str(), 0), 1);
  EXPECT_EQ(lines(), "h1@b.c:101 h2@b.c:102 3@b.c:103 ");
  EXPECT_EQ(parserun().source.files->lines, 3u);
  EXPECT_EQ(parserun().source.files->next->lines, 2u);
}

TEST_F(ParserSource, LinesCutByTheRoom) {
  std::string a = put("a.c", "abcdef\r\nxy\r\n");
  ASSERT_EQ(openinput(a.c_str(), 0), 1);
  char buf[8];
  char *e = readline(buf, 4);
  EXPECT_EQ(std::string(buf, e), "abc");
  e = readline(buf, 5);   // "def\r\n": the '\r' is dropped before the cut
  EXPECT_EQ(std::string(buf, e), "def\n");
  EXPECT_EQ(current_line(), 1);   // the rest of a cut line keeps its number
  e = readline(buf, 8);
  EXPECT_EQ(std::string(buf, e), "xy\n");
  EXPECT_EQ(current_line(), 2);
  EXPECT_EQ(readline(buf, 8), nullptr);
}

}  // namespace
