// The source path's editor in a headless tev driven by TQ_SCRIPT: Setup >
// Path (440) runs PATHEDIT, and the path it leaves is what Save
// Configuration writes.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

using namespace testkit;

namespace {

struct PathRun {
  TempDir dir;
  PathRun() {
    run("mkdir -p " + quote(dir.file("settings")) + " " + quote(dir.file("src")) + " " + quote(dir.file("lib")));
    writefile(dir.file("settings/DUZUZAD.INI"), "[Options]\nPath=" + dir.file("src") + "\n");
  }
  RunResult tev(const std::string &script) {
    writefile(dir.file("script"), script);
    return run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" +
               quote(dir.file("settings")) + " TQ_SCRIPT=script timeout 60 " + quote(bindir() + "/tev") + " -b -v");
  }
  std::string savedpath() {
    std::string ini = readfile(dir.file("settings/DUZUZAD.INI"));
    size_t at = ini.find("\nPath=");
    if (at == std::string::npos) return "(none)";
    at += 6;
    std::string value = ini.substr(at, ini.find('\n', at) - at);
    // The value is followed by the comment that names it.
    return value.substr(0, value.find("    /*"));
  }
};

TEST(TevPathEdit, SetupPathEditsTheSourcePath) {
  PathRun p;
  std::string src = p.dir.file("src"), lib = p.dir.file("lib");
  RunResult r = p.tev("menu 440\n"
                      "dialog PATHEDIT\n"
                      "  set 107 " + p.dir.file("nowhere") + "\n"
                      "  press 102\n"
                      "  set 107 " + lib + "\n"
                      "  press 102\n"
                      "  press 102\n"
                      "  press 109\n"
                      "menu 111\n"
                      "quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(p.savedpath(), src + "|" + lib);
  // The refused folder was said; the duplicate only beeped.
  EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(p.dir.file("nowhere")), std::string::npos) << r.err;

  // Cancel keeps the path; an editor nobody answers cancels.
  r = p.tev("menu 440\n"
            "dialog PATHEDIT\n"
            "  set 107 " + src + "\n"
            "  press 104\n"
            "  press 110\n"
            "menu 440\n"
            "menu 111\n"
            "quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(p.savedpath(), src + "|" + lib);
}

}  // namespace
