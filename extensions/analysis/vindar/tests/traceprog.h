// What the trace extensions' tests share: a C program compiled and linked
// the real way in a temporary folder, a headless tev run on it with a
// command file and a script, and readers of its snapshots and answers.
#pragma once
#include <string>
#include <vector>

#include "testkit.h"

namespace traceprog {

using namespace testkit;

inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

inline std::string titleof(const std::string &snap) {
  for (const std::string &l : lines(snap))
    if (l.compare(0, 6, "title ") == 0) return l.substr(6);
  return "";
}

// A program: m.c with its start-up code; start.s carries no debug
// information when plainstart is set, so its steps have no line symbol.
struct Program {
  TempDir dir;
  explicit Program(const std::string &source, bool plainstart = false) {
    for (const char *d : {"settings", "snap"}) run("mkdir -p " + quote(dir.file(d)));
    writefile(dir.file("m.c"), source);
    writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start:\n lis r1,2\n bl _main\n dc.l 0\n");
    std::string b = bindir() + "/";
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(b + "tqppc") + " +debug -p-ns -p-sr m.c && " +
                      quote(b + "tappc") + (plainstart ? "" : " -x") + " start.s && " + quote(b + "tlppc") +
                      " -o m.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 start.o m.o");
    ok = r.status == 0;
    EXPECT_TRUE(ok) << r.out << r.err;
  }
  bool ok = false;
  // tev from build/bin, headless and quiet: the command file, then the
  // script's actions, a snapshot and the end.
  RunResult tev(const std::string &commands, const std::string &script = "") {
    writefile(dir.file("c.in"), commands);
    writefile(dir.file("script"), script + "snap " + dir.file("snap") + "\nquit\n");
    std::string env = "TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + quote(dir.file("settings")) + " TQ_SCRIPT=script";
    return run("cd " + quote(dir.path()) + " && " + env + " timeout 60 " + quote(bindir() + "/tev") +
               " -b -v -i c.in m.out");
  }
  std::string file(const std::string &name) { return readfile(dir.file(name)); }
  std::string snap(const std::string &name) { return readfile(dir.file("snap/" + name)); }
  // A script line that answers the next save dialog with that file.
  std::string save(const std::string &name) { return "file " + dir.file(name) + "\n"; }
};

}  // namespace traceprog
