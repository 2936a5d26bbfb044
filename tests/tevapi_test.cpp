// tev's exported API seen from outside the executable: its dynamic symbols,
// and a module preloaded into tev -c that binds every export by name and
// registers load callbacks, memory hooks, a per-step and a status callback
// in its constructor, before tev's main (tests/tevapi/probe.cpp).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "testkit.h"

using namespace testkit;

namespace {

std::string exportlist() { return srcdir() + "/debugger/api/tevapi.exports"; }

std::set<std::string> exportnames() {
  std::set<std::string> names;
  std::istringstream in(readfile(exportlist()));
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') names.insert(line);
  return names;
}

TEST(TevApi, ExportsExactlyTheListedNames) {
  if (!havetool("nm")) GTEST_SKIP() << "nm is not installed";
  std::set<std::string> want = exportnames();
  ASSERT_EQ(want.size(), 193u);
  RunResult r = run("nm -D --defined-only " + quote(bindir() + "/tev"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> functions, others;
  std::istringstream in(r.out);
  std::string addr, type, name;
  while (in >> addr >> type >> name) {
    if (type == "T")
      functions.insert(name);
    // Versioned names are the C library's data copied into the executable;
    // weak (W, V) and unique (u) ones are the C++ library's template code and
    // data, which the linker always shares with that library.
    // A sanitized build adds the sanitizer runtime's own flags.
    else if (name.find('@') == std::string::npos && type != "W" && type != "V" && type != "u" &&
             name.rfind("__asan_", 0) != 0 && name.rfind("__ubsan_", 0) != 0 && name.rfind("__lsan_", 0) != 0)
      others.insert(name);
  }
  for (const std::string &n : want) EXPECT_TRUE(functions.count(n)) << n << " is not exported as a C function";
  for (const std::string &n : functions) EXPECT_TRUE(want.count(n)) << n << " is exported but not listed";
  EXPECT_TRUE(others.empty()) << *others.begin();
}

struct Preloaded {
  TempDir dir;
  RunResult r;
  // Stores 2, 4 and 6 into the word at 0x2004, then loads 0x2008 and stores
  // what it read at 0x200c; the word after that ends the run.
  Preloaded() {
    writefile(dir.file("p.s"),
              " xdef _main\n xdef __vle__\n_main:\n li r7,0x2000\n li r3,2\n li r4,3\n mtctr r4\n"
              "loop: stw r3,4(r7)\n addi r3,r3,2\n bdnz loop\n lwz r5,8(r7)\n stw r5,12(r7)\n dc.l 0\n"
              "__vle__:\n switch .data\n dc.l 0,0,0,0\n");
    r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " p.s && " +
            quote(bindir() + "/tlppc") + " -o p.out -b .text=0x1000 -b .data=0x2000 p.o");
  }
  RunResult &tev(const std::string &mode, const std::string &commands = "go\n") {
    writefile(dir.file("c.in"), commands);
    // A sanitized tev wants its runtime first among the preloaded modules.
    std::string asan = run("ldd " + quote(bindir() + "/tev") + " | awk '/libasan/ {print $3}'").out;
    while (!asan.empty() && asan.back() == '\n') asan.pop_back();
    std::string preload = (asan.empty() ? "" : asan + " ") + testdir() + "/tevapi_probe.so";
    r = run("cd " + quote(dir.path()) + " && TEVPROBE=" + mode + " TEVPROBE_NAMES=" + quote(exportlist()) +
            " LD_PRELOAD=" + quote(preload) + " " + quote(bindir() + "/tev") + " -c -v -i c.in p.out");
    return r;
  }
  // The probe's lines, in order, without their prefix.
  std::string probed() const {
    std::istringstream in(r.out);
    std::string line, lines;
    while (std::getline(in, line))
      if (line.rfind("probe: ", 0) == 0) lines += line.substr(7) + "\n";
    return lines;
  }
};

TEST(TevApi, PreloadedModuleBindsAndRegistersBeforeMain) {
  Preloaded p;
  ASSERT_EQ(p.r.status, 0) << p.r.out << p.r.err;
  RunResult &r = p.tev("hooks");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Load callbacks newest first, B unregistered; the write hook after each
  // store with the stored value and the whole parameter; the read hooks: none
  // on 0x2004 (neither the program's stores nor ReadLong call them), one read
  // in all, and 0x2008 written by its hook before the load fetched it; the
  // per-step callback once.
  EXPECT_EQ(p.probed(),
            "bound 193\n"
            "load C 0 p.out\nload A 0\nload C 1 p.out\nload A 1\n"
            "step 1\n"
            "write 0x2004 4 2 0x123456789abc value 2\n"
            "write 0x2004 4 2 0x123456789abc value 4\n"
            "write 0x2004 4 2 0x123456789abc value 6\n"
            "stopped reads 1 at 0x200c 0x55\n");
  EXPECT_NE(r.out.find("***** illegal instruction at 0x00001024\n"), std::string::npos) << r.out;
}

TEST(TevApi, MissingInterruptFileIsReported) {
  Preloaded p;
  ASSERT_EQ(p.r.status, 0) << p.r.out << p.r.err;
  RunResult &r = p.tev("stub");
  EXPECT_EQ(p.probed(), "bound 193\nmain window (nil)\ninterrupts (nil)\n");
  EXPECT_EQ(r.err, "Can't open INTERRUPT file : x\n");
  EXPECT_EQ(r.status, 0);
}

// The stop flag holds the value an extension gives it, not only 1; cleared
// at the load, the program then runs to its end.
TEST(TevApi, StopFlagHoldsTheValueSet) {
  Preloaded p;
  ASSERT_EQ(p.r.status, 0) << p.r.out << p.r.err;
  RunResult &r = p.tev("stopflag");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(p.probed(),
            "bound 193\n"
            "stop flag set 3 returns 3 reads 3\n"
            "stop flag set -2 returns -2 reads -2\n"
            "stop flag set 0 returns 0 reads 0\n");
  EXPECT_NE(r.out.find("***** illegal instruction at 0x00001024\n"), std::string::npos) << r.out;
}

// Session callbacks follow the writing (0) and the reading (1) of a session
// file, not of a layout; what a callback keeps in the file stays there.
TEST(TevApi, SessionCallbacks) {
  Preloaded p;
  ASSERT_EQ(p.r.status, 0) << p.r.out << p.r.err;
  RunResult &r = p.tev("session", "session /s s.ssn\nlayout /s l.lyt\nsession /l s.ssn\nlayout /l l.lyt\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(p.probed(), "bound 193\nsession ./s.ssn 0\nsession ./s.ssn 1\n");
  EXPECT_NE(readfile(p.dir.file("s.ssn")).find("[Probe]\nKept=1\n"), std::string::npos);
}

}  // namespace
