// Loading in a headless tev driven by TQ_SCRIPT: the Load dialog (101),
// Start From (104), the program of the command line (102), the recent files
// of [Files] and the File menu (180-184, 189), and what [Load] keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "tevrun.h"

using namespace testkit;

namespace {

const char kProgram[] =
    "int x;\n"
    "int f(int a) { x = a; return a + 1; }\n"
    "int main(void)\n"
    "{\n"
    "\treturn f(2);\n"
    "}\n";

struct LoadRun : tevrun::Debugger {
  std::string sub;
  LoadRun() { make(); }
  void make() {
    sub = dir.file("sub");
    testkit::run("mkdir -p " + quote(sub));
    writefile(dir.file("sub/main.c"), kProgram);
    writefile(dir.file("sub/start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
    // sub/a.out, a.out and b.out have line records; raw.out, the start-up
    // code alone, has none.
    RunResult r = in("cd sub && " + bin("tqppc") + " +debug -p-ns -p-sr main.c && " + bin("tappc") + " start.s && " +
                     bin("tlppc") + " -o a.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 "
                     "start.o main.o && cp a.out ../a.out && cp a.out ../b.out");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The start-up code alone, its call resolved to itself.
    writefile(dir.file("raw.s"), " xdef _start\n_start: lis r1,2\n bl _start\n dc.l 0\n");
    r = in(bin("tappc") + " raw.s && " + bin("tlppc") + " -o raw.out -booke -e _start -b .text=0x1000 raw.o");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void ini(const std::string &text) { writefile(dir.file("settings/DUZUZAD.INI"), text); }
  // A key of the settings file, "(none)" when it is missing.
  std::string key(const std::string &section, const std::string &name) {
    std::string text = readfile(dir.file("settings/DUZUZAD.INI"));
    size_t s = text.find("[" + section + "]\n");
    if (s == std::string::npos) return "(none)";
    size_t end = text.find("\n[", s);
    size_t k = text.find("\n" + name + "=", s);
    if (k == std::string::npos || (end != std::string::npos && k > end)) return "(none)";
    k += name.size() + 2;
    return text.substr(k, text.find('\n', k) - k);
  }
  std::vector<std::string> recent() {
    std::vector<std::string> files;
    for (int i = 1; i <= 5; i++) files.push_back(key("Files", std::to_string(i)));
    return files;
  }
  // The File menu's entries after its own fifteen.
  std::string recentmenu() {
    std::string snap = this->snap("TEV-1.txt"), out;
    size_t p = 0;
    while ((p = snap.find("\nmenu 0.", p)) != std::string::npos) {
      size_t e = snap.find('\n', p + 1);
      std::string line = snap.substr(p + 8, e - p - 8);
      p = e;
      size_t dot = line.find(' ');
      if (line.find('.') < dot || std::stoi(line.substr(0, dot)) < 15) continue;
      out += line.substr(dot + 1) + "\n";
    }
    return out;
  }
  RunResult gui(const std::string &script, const std::string &args = "", const std::string &commands = "") {
    return tev(commands, "-p " + quote(sub) + " " + args, script + "snap snap\nquit\n");
  }
  std::string title() {
    std::string t = tevrun::title(snap("TEV-1.txt"));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
};

TEST(TevLoad, TheLoadDialogLoadsTheChosenFileAndRemembersIt) {
  LoadRun t;
  RunResult r = t.gui("menu 101\nfile sub/a.out\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string a = t.sub + "/a.out";
  EXPECT_EQ(t.title(), "Tev (" + a + ")");
  EXPECT_EQ(t.key("Load", "File"), "a.out");
  EXPECT_EQ(t.key("Load", "Directory"), t.sub);
  EXPECT_EQ(t.key("Load", "Index"), "1");
  EXPECT_EQ(t.recent(), (std::vector<std::string>{a, "(none)", "(none)", "(none)", "(none)"}));
  EXPECT_EQ(t.recentmenu(), "0 separator \n180 - &1 " + a + "\n");

  // The dialog opens in [Load] Directory, which has no trailing separator,
  // so a bare name is found there.
  t.ini("[Load]\nFile=a.out\nDirectory=" + t.sub + "\nIndex=3\n");
  r = t.gui("menu 103\nfile a.out\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(t.title(), "Tev (" + a + ")");
  EXPECT_EQ(t.key("Load", "Index"), "1");
}

TEST(TevLoad, ACancelledLoadDialogChangesNothing) {
  LoadRun t;
  t.ini("[Load]\nFile=a.out\nDirectory=" + t.sub + "\nIndex=3\n");
  RunResult r = t.gui("menu 101\nfile cancel\n", "b.out", "monit x\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // b.out came as the program of the command line; the cancel left its
  // monitor, its title and what it wrote.
  EXPECT_EQ(t.title(), "Tev (b.out)");
  EXPECT_NE(t.snap("MONTREE-1.txt").find("x = 0"), std::string::npos) << t.snap("MONTREE-1.txt");
  EXPECT_EQ(t.key("Load", "File"), "b.out");
  EXPECT_EQ(t.key("Load", "Directory"), "");
  EXPECT_EQ(t.key("Load", "Index"), "0");
  EXPECT_EQ(t.recent()[0], "b.out");
}

TEST(TevLoad, RecentFilesMoveToTheHeadAndKeepFive) {
  LoadRun t;
  t.ini("[Files]\n1=p1\n2=p2\n3=a.out\n4=p4\n5=p5\n");
  struct Step {
    const char *args, *script;
    std::vector<std::string> files;
  } steps[] = {
      // Loaded again: to the head, no duplicate.
      {"sub/a.out", "", {"sub/a.out", "p1", "p2", "a.out", "p4"}},
      {"a.out", "", {"a.out", "sub/a.out", "p1", "p2", "p4"}},
      // A sixth drops the oldest.
      {"b.out", "", {"b.out", "a.out", "sub/a.out", "p1", "p2"}},
      // Without line records a program of the command line is not recent.
      {"raw.out", "", {"b.out", "a.out", "sub/a.out", "p1", "p2"}},
      // The menu's third file moves to the head; Reload loads the first.
      {"", "menu 182\n", {"sub/a.out", "b.out", "a.out", "p1", "p2"}},
      {"b.out", "menu 189\n", {"b.out", "sub/a.out", "a.out", "p1", "p2"}},
  };
  for (const Step &s : steps) {
    // Reload keeps the events and monitors of the program it loads again.
    bool reload = std::string(s.script) == "menu 189\n";
    RunResult r = t.gui(reload ? "menu 189\nmenu 621\n" : s.script, s.args, reload ? "b f\nmonit x\n" : "");
    ASSERT_EQ(r.status, 0) << s.args << s.script << r.err;
    EXPECT_EQ(t.recent(), s.files) << s.args << " " << s.script;
  }
  EXPECT_EQ(t.title(), "Tev (b.out)");
  EXPECT_NE(t.snap("MONTREE-1.txt").find("x = 0"), std::string::npos) << t.snap("MONTREE-1.txt");
  RunResult events = t.in("grep -h 'row 0 (1)  B at Absolute address: 0x100c' snap/*.txt");
  EXPECT_EQ(events.status, 0) << events.out;
  EXPECT_EQ(t.recentmenu(), "0 separator \n180 - &1 b.out\n181 - &2 sub/a.out\n182 - &3 a.out\n183 - &4 p1\n"
                            "184 - &5 p2\n");
}

TEST(TevLoad, TheFileMenuShowsTheRecentFilesWhenItOpens) {
  LoadRun t;
  t.ini("[Files]\n1=a.out\n2=x&y.out\n4=lost\n");
  // Alt+F opens the File menu: the snapshot is taken while it is open.
  RunResult r = t.gui("key 0x46 alt\nsnap snap\nkey 0x1b\nkey 0x1b\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(t.recentmenu(), "0 separator \n180 - &1 a.out\n181 - &2 x&&y.out\n");
  EXPECT_EQ(t.title(), "Tev");
}

TEST(TevLoad, StartFromGivesTheLoadItsEntryAndStarts) {
  LoadRun t;
  // The answers name the file in full: the dialog opens where the last
  // load was.
  std::string file = "file " + t.sub + "/a.out\n";
  std::string a = "Tev (" + t.sub + "/a.out)";
  auto dialog = [&](const std::string &entry) {
    return "menu 104\ndialog TEVFROM\n  set 105 " + entry + "\n  press 106\n" + file;
  };
  // Each run snaps where the started program stopped, then after Restart
  // (at the entry) and after Reload (at the entry again).
  struct Case {
    std::string script;
    const char *stopped;   // the status bar after the run
    const char *entry;     // the title's place at the entry
    const char *error;     // said on the error output, or ""
  } cases[] = {
      {dialog("f"), "***** illegal instruction at 0x00000000", "  f():main.c:2", ""},
      // The map's name of main is an entry too.
      {dialog("_main"), "***** illegal instruction at 0x00000000", "  main():main.c:5", ""},
      // A word that names nothing is said once; the load takes the entry it
      // has without one, and so do Restart and Reload.
      {dialog("nosuch"), "***** illegal instruction at 0x00001008", "", "Error: invalid entry point: nosuch"},
      {dialog(""), "***** illegal instruction at 0x00001008", "", ""},
      // Load and Start without Start From.
      {"menu 103\n" + file, "***** illegal instruction at 0x00001008", "", ""},
  };
  for (const Case &c : cases) {
    t.in("rm -rf run restart");
    RunResult r = t.gui(c.script + "snap run\nmenu 107\nsnap restart\nmenu 189\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(testkit::readfile(t.dir.file("run/msctls_statusbar32-1.txt")).find(std::string("part 0 294 ") + c.stopped),
              std::string::npos)
        << c.script << testkit::readfile(t.dir.file("run/msctls_statusbar32-1.txt"));
    std::string restarted = tevrun::title(testkit::readfile(t.dir.file("restart/TEV-1.txt")));
    while (!restarted.empty() && restarted.back() == ' ') restarted.pop_back();
    EXPECT_EQ(restarted, a + c.entry) << c.script;
    EXPECT_EQ(t.title(), a + c.entry) << c.script;
    size_t said = r.err.find("invalid entry point");
    EXPECT_EQ(said != std::string::npos, *c.error != 0) << c.script << r.err;
    if (*c.error) {
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("invalid entry point", said + 1), std::string::npos) << "said again: " << r.err;
    }
    EXPECT_EQ(r.err.find("EXITING"), std::string::npos) << c.script << r.err;
  }
  // Escape: no load, no run.
  RunResult r = t.gui("menu 104\ndialog TEVFROM\n  press 2\n" + file);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(t.title(), "Tev");
}

TEST(TevLoad, ReloadSegmentWithoutAProgramSaysSo) {
  LoadRun t;
  RunResult r = t.gui("menu 146\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("No Segment list available"), std::string::npos) << r.err;
}

}  // namespace
