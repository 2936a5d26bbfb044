// tpppc on a one-file unit, read back with irdump.
#pragma once
#include <regex>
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

// The records from the first IR_FUNC on, without IR_LINE (and, when asked,
// without IR_ARG): the lines a function's shape shows in.
inline std::string functionrecords(const std::string &records, bool withargs = true) {
  std::string out;
  bool in = false;
  for (size_t at = 0, nl; (nl = records.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::string line = records.substr(at, nl - at);
    if (line.rfind("IR_FUNC ", 0) == 0) in = true;
    if (in && line.rfind("IR_LINE ", 0) != 0 && (withargs || line.rfind("IR_ARG ", 0) != 0)) out += line + "\n";
  }
  return out;
}

// Label numbers depend on the whole unit: L stands for any.
inline std::string anylabel(const std::string &text) {
  return std::regex_replace(text, std::regex("label=[0-9]+"), "label=L");
}
