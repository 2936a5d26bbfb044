// tpppc on a one-file unit, read back with irdump.
#pragma once
#include <string>

#include "testkit.h"

struct UnitRun {
  int status;
  std::string err;
  std::string records;   // irdump's lines after the header
};

// Compiles text as a.c in a folder of its own, with the given options.
inline UnitRun compileunit(const std::string &text, const std::string &args = "") {
  testkit::TempDir d;
  testkit::writefile(d.file("a.c"), text);
  auto r = testkit::run("cd " + testkit::quote(d.path()) + " && unset TQPPC; " + testkit::bindir() + "/tpppc " + args +
                        " -o a.ir a.c");
  UnitRun u{r.status, r.err, ""};
  if (testkit::exists(d.file("a.ir"))) {
    auto dump = testkit::run(testkit::tooldir() + "/irdump " + testkit::quote(d.file("a.ir")));
    size_t nl = dump.out.find('\n');
    u.records = nl == std::string::npos ? "" : dump.out.substr(nl + 1);
  }
  return u;
}

// The IR_PUBLIC line of a name, or "".
inline std::string publicof(const std::string &records, const std::string &name) {
  std::string key = "\"" + name + "\" space=";
  for (size_t at = 0; (at = records.find("IR_PUBLIC ", at)) != std::string::npos; at++) {
    size_t end = records.find('\n', at);
    std::string line = records.substr(at, end - at);
    if (line.find(key) != std::string::npos) return line;
  }
  return "";
}
