// tev's extension host, run for real and headless: extension modules found
// in a start-up folder and along the extension path, probed, loaded and
// handed their command lines; the exports they call; the Extensions menu's
// dialogs driven by an answer script; the animation link library. The
// modules (tests/exthost) log every call into a file.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

using namespace testkit;

namespace {

struct Host {
  TempDir dir;
  Host() {
    for (const char *d : {"bin", "bin/AUTOLOAD", "ext", "ext2", "settings", "snap"})
      run("mkdir -p " + quote(dir.file(d)));
    // A copy of tev whose own folders hold nothing but what a test puts there.
    EXPECT_EQ(run("cp " + quote(bindir() + "/tev") + " " + quote(dir.file("bin/tev"))).status, 0);
    writefile(dir.file("p.s"), " xdef _start\n_start: addi r3,r3,1\n addi r4,r4,1\n b _start\n");
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " p.s && " +
                      quote(bindir() + "/tlppc") + " -o p.out -booke -e _start -b .text=0x1000 p.o");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    extenpath(dir.file("ext"));
  }
  void extenpath(const std::string &path) {
    writefile(dir.file("settings/DUZUZAD.INI"), "[Options]\nExtenPath=" + path + "\n");
  }
  // The module of that name put into the folder (under the given name).
  void put(const std::string &name, const std::string &folder, const std::string &as = "") {
    std::string to = dir.file(folder + "/" + (as.empty() ? name : as) + ".so");
    EXPECT_EQ(run("cp " + quote(std::string(EXTFIX_DIR) + "/" + name + ".so") + " " + quote(to)).status, 0);
  }
  RunResult tev(const std::string &commands, const std::string &script = "") {
    writefile(dir.file("c.in"), commands);
    std::string env = "TQ_DISPLAY=none TEMP=. EXTFIX_LOG=log TQ_SETTINGS_DIR=" + quote(dir.file("settings")) +
                      " TQ_SNAPSHOT=" + quote(dir.file("snap"));
    if (!script.empty()) {
      writefile(dir.file("script"), script);
      env += " TQ_SCRIPT=script";
    }
    return run("cd " + quote(dir.path()) + " && " + env + " timeout 60 bin/tev -b -v -i c.in p.out");
  }
  std::string log() { return readfile(dir.file("log")); }
  std::string snap(const std::string &name) { return readfile(dir.file("snap/" + name)); }
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The lines of the log that begin with the prefix, in order.
std::string lines(const std::string &log, const std::string &prefix) {
  std::string out;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t end = log.find('\n', pos);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(pos, end - pos);
    if (line.compare(0, prefix.size(), prefix) == 0) out += line + "\n";
    pos = end + 1;
  }
  return out;
}

// Probing, loading, command words and closing, over modules that each
// differ in one way.
TEST(ExtensionHost, ProbesLoadsRoutesAndCloses) {
  Host h;
  for (const char *m : {"trace", "four", "refuse", "izero", "five", "avail", "twina", "twinb", "quiet"})
    h.put(m, "ext");
  RunResult r = h.tev(
      "cmdwin /s\ntrace on\ntraces\nTrace on\nizero x\ntwin x\nquiet x\nfive x\navail x\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string log = h.log();
  // Probed with the processor and the execution type; the one lacking an
  // entry is never called; the refused one is not initialised.
  EXPECT_EQ(lines(log, "trace "),
            "trace check PPC 1\ntrace init main 1 api 1 self trace.so\ntrace call trace on\n"
            "trace call traces\ntrace close\n");
  EXPECT_EQ(lines(log, "four "), "");
  EXPECT_EQ(lines(log, "refuse "), "refuse check PPC 1\n");
  // Refusing at start: neither loaded nor available, never closed.
  EXPECT_EQ(lines(log, "izero "), "izero check PPC 1\nizero init main 1 api 1 self izero.so\n");
  EXPECT_EQ(lines(log, "avail "), "avail check PPC 1\n");
  // The one loaded last takes the line of a shared word.
  EXPECT_EQ(lines(log, "twina call"), "");
  EXPECT_EQ(lines(log, "twinb call"), "twinb call twin x\n");
  EXPECT_EQ(lines(log, "five call"), "five call five x\n");
  // Closed newest first at exit.
  EXPECT_EQ(log.substr(log.find("twinb close")),
            "twinb close\ntwina close\ntrace close\nquiet close\nfive close\n");
  std::string cmd = h.snap("WINCMD-1.txt");
  EXPECT_TRUE(has(cmd, "unknown command: Trace on")) << cmd;
  EXPECT_TRUE(has(cmd, "unknown command: izero x")) << cmd;
  EXPECT_TRUE(has(cmd, "unknown command: avail x")) << cmd;
  // A word without CallExtension takes its line: nothing runs, no error.
  EXPECT_FALSE(has(cmd, "quiet")) << cmd;
  EXPECT_FALSE(has(cmd, "trace")) << cmd;
}

// A start-up folder of the program's, then the path, whose entries may end
// with '/': a module already found is not probed again.
TEST(ExtensionHost, StartupFoldersAndPath) {
  Host h;
  h.put("trace", "bin/AUTOLOAD");
  h.put("five", "ext");
  h.put("five", "ext2", "another");
  h.extenpath(h.dir.file("ext") + "/|" + h.dir.file("ext") + "||" + h.dir.file("ext2"));
  RunResult r = h.tev("quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(h.log(), "trace init"), "trace init main 1 api 1 self trace.so\n");
  EXPECT_EQ(lines(h.log(), "five init"), "five init main 1 api 1 self five.so\nfive init main 1 api 1 self another.so\n");
}

// The exports an extension calls, run from its command lines.
TEST(ExtensionHost, ExportsCalledByAnExtension) {
  Host h;
  h.put("api", "ext");
  RunResult r = h.tev(
      "api browse " + h.dir.file("p.s") + "\napi exec 64 x 1+2\napi exec 64 nosuch 1\napi exec 1 x 1+2\napi ids\napi path srcdir2 srcdir\n"
      "api path srcdir srcdir\napi style 3\napi style 5\napi style 1\napi regs 1\napi regs 1\napi regs 0\n"
      "api event break @0x1004\napi misc\napi button\ncmdwin /s\nquit\n",
      // SelectSourceFile's dialog, cancelled.
      "dialog FILEBROWSER\n  press 602\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string log = h.log();
  // BrowseFile and CreateSourceBrowser share one browser per file.
  EXPECT_TRUE(has(log, "api browse 1 1 1 [Browser: " + h.dir.file("p.s") + "]\napi browse function 1\n")) << log;
  EXPECT_TRUE(has(log, "api exec 1 [    1+2 = 3\n]\n")) << log;
  EXPECT_TRUE(has(log, "api exec 0 [unknown command: nosuch 1\n]\n")) << log;
  EXPECT_TRUE(has(log, "api exec 1 []\n")) << log;
  // Nothing of it reached the command window, and no box showed.
  EXPECT_FALSE(has(h.snap("WINCMD-1.txt"), "1+2")) << h.snap("WINCMD-1.txt");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(has(log, "api ids 30000 30020 30025 pos 9 10\napi menu 7 -1 ext 5\n")) << log;
  EXPECT_TRUE(has(log, "api colors 1 1 ini DUZUZAD.INI\napi dirs 1 1\napi popups 1 1\n")) << log;
  EXPECT_EQ(lines(log, "api path"), "api path srcdir2|srcdir\napi path srcdir\n");
  EXPECT_EQ(lines(log, "api style"), "api style 3 checked 191\napi style 3 checked 191\napi style 1 checked 193\n");
  EXPECT_EQ(lines(log, "api regs"), "api regs checked 193 310\napi regs checked 193 310\napi regs checked 193\n");
  EXPECT_TRUE(has(log, "api event number 1\n")) << log;
  EXPECT_TRUE(has(log, "api misc select (nil)\n")) << log;
  // An added button: enabled, a check button, command 1000; no box.
  EXPECT_TRUE(has(log, "api button 1\n")) << log;
  EXPECT_TRUE(has(h.snap("ToolbarWindow32-1.txt"), " 1000 4 2 ")) << h.snap("ToolbarWindow32-1.txt");
}

// StartTargetCode runs "go" on a worker thread and returns at once; the GUI
// thread's commands are refused meanwhile; StopExecution ends the run.
TEST(ExtensionHost, RunOnAWorkerThread) {
  Host h;
  h.put("api", "ext");
  RunResult r = h.tev("api run\napi exec 64 x 2*3\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string log = h.log();
  EXPECT_TRUE(has(log, "api run 1 refused 0 [target running: x 1\n] stopped 1 ran 1\n")) << log;
  // After the run, commands run again.
  EXPECT_TRUE(has(log, "api exec 1 [    2*3 = 6\n]\n")) << log;
}

// The animation link: absent, refusing, and told of runs and breakpoints
// after the extensions' event callbacks.
TEST(ExtensionHost, AnimationLink) {
  Host h;
  h.put("api", "ext");
  RunResult r = h.tev("quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has(h.snap("TEV-1.txt"), "MODELLER"));

  h.put("amcrefuse", "bin", "tevamc");
  r = h.tev("", "menu 9200\nmenu 9201\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(h.snap("TEV-1.txt"), "popup MODELLER")) << h.snap("TEV-1.txt");
  EXPECT_EQ(lines(h.log(), "amc"), "amc init 1\n");

  run("rm -f " + quote(h.dir.file("log")));
  h.put("amcok", "bin", "tevamc");
  r = h.tev("b @0x1004\ngo\n", "menu 9200\nmenu 9201\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string log = h.log();
  size_t event = log.find("api event 1\n"), bkpt = log.find("amc bkpt 1\n");
  ASSERT_NE(event, std::string::npos) << log;
  EXPECT_NE(bkpt, std::string::npos) << log;
  EXPECT_LT(event, bkpt) << log;
  EXPECT_EQ(lines(log, "amc"), "amc init 1\namc running\namc bkpt 1\namc stopped\namc comminit\namc close\n");
}

// The Extensions menu's dialogs driven as a user drives them: the calls of
// a start-up extension, loading an available one (once), closing it and
// loading it again; the boxes when a list is empty.
TEST(ExtensionHost, Dialogs) {
  Host h;
  for (const char *m : {"trace", "avail", "five"}) h.put(m, "ext");
  RunResult r = h.tev("trace on\ntraces\n",
                      "menu 1351\n"
                      "dialog CURREXTENSIONS\n  select 208 List\n  select 200 Fixture trace\n  press 205\n"
                      "  press 102\n"
                      "dialog CALLS\n  select 200 traces\n  press 102\n"
                      "menu 1350\n"
                      "dialog EXTENSIONS\n  select 200 Fixture five\n  select 200 Fixture avail\n  press 100\n"
                      "  press 100\n  press 102\n"
                      "menu 1351\n"
                      "dialog CURREXTENSIONS\n  select 200 Fixture avail\n  press 206\n  press 102\n"
                      "menu 1350\n"
                      "dialog EXTENSIONS\n  select 200 Fixture avail\n  press 101\n"
                      "quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // A module loaded at start is not offered.
  EXPECT_EQ(r.err, "script: script:12: no entry 'Fixture five' in control 200\n");
  // Loaded, refused a second time, closed, loaded again and closed at exit.
  EXPECT_EQ(lines(h.log(), "avail"),
            "avail check PPC 1\navail init main 1 api 1 self avail.so\navail close\n"
            "avail init main 1 api 1 self avail.so\navail close\n");

  h.extenpath("");
  r = h.tev("", "menu 1350\nmenu 1351\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Warning: No avalaible extensions\n")) << r.err;
  EXPECT_TRUE(has(r.err, "Warning: No Loaded Extensions\n")) << r.err;
}

// Extensions > Extensions Path: OK probes the directories the path gained;
// a module already available is not probed again; a text that names no
// directory is refused.
TEST(ExtensionHost, EditedPathIsSearched) {
  Host h;
  h.put("avail", "ext");
  h.put("five", "ext2");
  std::string ext = h.dir.file("ext"), ext2 = h.dir.file("ext2");
  RunResult r = h.tev("", "menu 1352\ndialog PATHEDIT\n  set 107 " + h.dir.file("nodir") + "\n  press 102\n  set 107 " +
                              ext2 + "\n  press 102\n  press 109\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Not a directory: " + h.dir.file("nodir"))) << r.err;
  EXPECT_EQ(lines(h.log(), "avail"), "avail check PPC 1\n");
  EXPECT_EQ(lines(h.log(), "five"), "five check PPC 1\nfive init main 1 api 1 self five.so\nfive close\n");
}

}  // namespace
