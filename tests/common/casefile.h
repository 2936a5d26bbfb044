// Text-case files: readable tests of a program's text in and text out.
//
// A file holds one or more cases. A line "=== TITLE" begins a case (a file
// without one is a single case titled by the file). Before its first
// section a case may hold "key: value" lines (options, for the runner to
// read) and "#" comment lines; keys before the first "===" line hold for
// every case of the file. "--- NAME" begins a section, which runs to the
// next "---" or "===" line and keeps its lines as they are. A runner feeds a
// case's input sections to the program and compares its output sections;
// one ctest test runs each file.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace casefile {

struct Case {
  std::string file;    // path of the case file
  int line = 0;        // the line that begins the case
  std::string title;
  std::map<std::string, std::string> keys;
  std::map<std::string, std::string> sections;
  std::map<std::string, int> sectionline;   // where each section's text begins

  bool has(const std::string &section) const { return sections.count(section) != 0; }
  std::string key(const std::string &name, const std::string &otherwise = "") const {
    auto k = keys.find(name);
    return k == keys.end() ? otherwise : k->second;
  }
};

// The cases of a file; a file that cannot be read gives none and error says so.
std::vector<Case> read(const std::string &path, std::string *error);

// The names of the .case files in dir (without the folder), sorted.
std::vector<std::string> list(const std::string &dir);

// Empty when the section's text equals got; else "FILE:LINE: TITLE: section
// NAME differs" with the first differing lines of both, numbered as in the
// case file.
std::string differ(const Case &c, const std::string &section, const std::string &got);

}  // namespace casefile
