// Source files and the source path: the search along the path, the file
// kinds, the colourings and the path's changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/lookups.h"
#include "enginetest.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "views/srcfile.h"
#include "views/viewsvc.h"

using namespace testkit;

namespace {

struct SourceFiles : EngineTest {
  std::string cwd;
  void SetUp() override {
    EngineTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    cmdstate.quietmode = 1;
    cmdstate.incmdfile = 0;
  }
  void TearDown() override {
    setpath(nullptr);
    std::filesystem::current_path(cwd);
    EngineTest::TearDown();
  }
  static void setpath(const char *path) {
    free(pathcfg.srcpath);
    pathcfg.srcpath = path ? strdup(path) : nullptr;
  }
  // The path that opens name, or "-".
  static std::string found(const char *name) {
    std::string where;
    FILE *f = OpenSourcePath(name, &where);
    if (!f) return "-";
    fclose(f);
    return where;
  }
  // A coloured text with its colour pairs spelt "{n}".
  static std::string spelt(const char *text) {
    std::string s;
    for (const char *p = text; *p; p++)
      if (*p == 1 && p[1]) {
        s += "{" + std::to_string((int)(unsigned char)p[1]) + "}";
        p++;
      } else {
        s += *p;
      }
    return s;
  }
  static std::string colour(const std::string &raw, int kind) {
    char *text = TokeniseSource("x", raw.data(), raw.size(), kind, nullptr);
    std::string s = spelt(text);
    free(text);
    return s;
  }
};

TEST_F(SourceFiles, SearchWalksThePathThenTheName) {
  ASSERT_EQ(system("mkdir -p a b c && echo a > a/one.c && echo b > b/one.c && echo b > b/two.c && "
                   "echo c > c/three.c && echo here > four.c"),
            0);
  setpath("a/|b|c");
  EXPECT_EQ(found("one.c"), "a/one.c");   // one trailing separator is not doubled
  EXPECT_EQ(found("two.c"), "b/two.c");
  EXPECT_EQ(found("three.c"), "c/three.c");
  EXPECT_EQ(found("four.c"), "./four.c");
  EXPECT_EQ(found("five.c"), "-");
  // An empty entry ends the walk.
  setpath("a||c");
  EXPECT_EQ(found("three.c"), "-");
  // A rooted name is tried as given after the entries.
  std::string abs = temp.file("c/three.c");
  EXPECT_EQ(found(abs.c_str()), abs);
  // Either separator, any case.
  setpath("A\\");
  EXPECT_NE(found("ONE.C"), "-");
  setpath(nullptr);
  EXPECT_EQ(found("four.c"), "./four.c");
}

TEST_F(SourceFiles, MissingFileIsReportedOnce) {
  setpath(".");
  cmdstate.incmdfile = 1;
  EXPECT_EQ(LoadSourceFile("main.c", 1), nullptr);
  EXPECT_EQ(out, "#error: Can't Open main.c\n");
  EXPECT_EQ(LoadSourceFile("main.c", 0), nullptr);
  EXPECT_EQ(out, "#error: Can't Open main.c\n");
  // Outside a command file the PATH question: its Yes runs the editor, and
  // when that leaves the path as it was the search ends.
  cmdstate.incmdfile = 0;
  out.clear();
  EXPECT_EQ(LoadSourceFile("main.c", 1), nullptr);
  EXPECT_EQ(boxes, "Error: Can't Open main.c\n Would you like to change the PATH ??|");
  EXPECT_EQ(out, "");
}

TEST_F(SourceFiles, FileKindsByName) {
  struct Case {
    const char *name;
    int kind;
  } cases[] = {
      {"a.asm", SRC_ASM}, {"b.ASM", SRC_ASM}, {".asm", SRC_TEXT}, {"ab", SRC_TEXT},  {"x.c", SRC_C},
      {"x.C", SRC_C},     {"x.H", SRC_C},     {"x.h", SRC_C},     {"x.s", SRC_ASM},  {"x.S", SRC_ASM},
      {"x.txt", SRC_TEXT}, {"makefile", SRC_TEXT},
  };
  for (const Case &c : cases) EXPECT_EQ(SourceFileKind(c.name), c.kind) << c.name;
}

TEST_F(SourceFiles, Colourings) {
  struct Case {
    const char *raw;
    int kind;
    const char *want;
  } cases[] = {
      {"int x = strlen (s);", SRC_C, "{5}int{1} x = {6}strlen{1} (s);"},
      {"y = strlen;", SRC_C, "y = strlen;"},   // a library name without '(' is a plain word
      {"#include <a.h>\n#bogus", SRC_C, "{14}#include{1} <a.h>\n#bogus"},
      {"a; // c \"x\nb", SRC_C, "a; {7}// c \"x\n{1}b"},
      {"s = \"//no\"; 123;", SRC_C, "s = \"//no\"; 123;"},
      {"s = \"a\\\"for\"; for", SRC_C, "s = \"a\\\"for\"; {5}for{1}"},
      {"c = '\"'; for", SRC_C, "c = '\"'; {5}for{1}"},
      {"/* a\nb */ if", SRC_C, "{7}/* a\n{7}b */{1} {5}if{1}"},
      {"x /* open\nint", SRC_C, "x {7}/* open\n{7}int{1}"},
      {" dc.l 0 ;c\n;\nx ;", SRC_ASM, " {5}dc.l{1} 0 {7};c\n{1}{7};\n{1}x {7};{1}"},
      {"int /* x */", SRC_TEXT, "int /* x */"},
  };
  for (const Case &c : cases) EXPECT_EQ(colour(c.raw, c.kind), c.want) << c.raw;
}

TEST_F(SourceFiles, LoadColoursByKind) {
  writefile(temp.file("m.c"), "while (1);\n");
  writefile(temp.file("m.txt"), "while (1);\n");
  setpath(temp.path().c_str());
  char *c = LoadSourceFile("m.c", 1), *t = LoadSourceFile("m.txt", 1);
  ASSERT_TRUE(c && t);
  EXPECT_EQ(spelt(c), "{5}while{1} (1);\n");
  EXPECT_EQ(spelt(t), "while (1);\n");
  free(c);
  free(t);
  // Long lines need no buffer of a fixed size.
  std::string line(100000, 'q');
  writefile(temp.file("long.c"), line + "\n");
  char *l = LoadSourceFile("long.c", 1);
  ASSERT_TRUE(l);
  EXPECT_EQ(strlen(l), line.size() + 1);
  free(l);
}

TEST_F(SourceFiles, PathChanges) {
  struct Case {
    const char *before, *add, *after;
  } cases[] = {
      {"a|b", "c", "c"},       {"a|b", "|c", "a|b|c"}, {"a|b", "c|", "c|a|b"},
      {nullptr, "|c", "c"},    {"", "|c", "c"},        {nullptr, "c|", "c"},
      {"a", "||c", "a||c"},    // an empty entry the user wrote stays
  };
  for (const Case &c : cases) {
    setpath(c.before);
    SetSourcePath(c.add, (int)strlen(c.add));
    EXPECT_STREQ(pathcfg.srcpath, c.after) << (c.before ? c.before : "(none)") << " + " << c.add;
  }
  out.clear();
  SetSourcePath(nullptr, 0);
  EXPECT_EQ(out, "\"a||c\"\n");
  char *copy = CopySourcePath();
  EXPECT_STREQ(copy, "a||c");
  free(copy);
  // The path command clears the path; then an appended entry is searched.
  ASSERT_EQ(system("mkdir -p d2 && echo 'in d2' > d2/s.c"), 0);
  docmd("path", 1);
  docmd("path \"|d2\"", 1);
  EXPECT_STREQ(pathcfg.srcpath, "d2");
  EXPECT_STREQ(GetSrcLine("s.c", 1, 0), "in d2");
}

TEST_F(SourceFiles, PathFromSettings) {
  std::string old = getenv("TQ_SETTINGS_DIR") ? getenv("TQ_SETTINGS_DIR") : "";
  setenv("TQ_SETTINGS_DIR", temp.path().c_str(), 1);
  WritePrivateProfileString("Options", "Path", "p1|p2", INIFILE);
  WritePrivateProfileString("Options", "ExtenPath", "ext", INIFILE);
  ReadPathSettings();
  EXPECT_STREQ(pathcfg.srcpath, "p1|p2");
  EXPECT_STREQ(pathcfg.extpath, "ext");
  WritePrivateProfileString("Options", "Path", "", INIFILE);
  ReadPathSettings();
  EXPECT_EQ(std::filesystem::path(pathcfg.srcpath), std::filesystem::current_path());
  if (old.empty())
    unsetenv("TQ_SETTINGS_DIR");
  else
    setenv("TQ_SETTINGS_DIR", old.c_str(), 1);
}

}  // namespace
