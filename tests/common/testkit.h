// Helpers for tests that run the suite's programs on files and compare what they write.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct RunResult {
  int status = -1;      // exit code, or 128 + signal number when killed
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs a command line through /bin/sh with no standard input.
RunResult run(const std::string &cmdline);

// Folders of the build and the source tree.
std::string bindir();     // deliverables
std::string tooldir();    // probe tools
std::string testdir();    // test executables and their helpers
std::string srcdir();     // the source tree

// A fresh, empty directory removed with its contents when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
 private:
  std::string path_;
};

void writefile(const std::string &path, const std::string &text);
std::string readfile(const std::string &path);   // empty when missing
bool exists(const std::string &path);
std::string quote(const std::string &word);      // shell-quotes one word
bool havetool(const std::string &name);          // found along PATH

// Compares a text with the golden file kept at path: empty when equal, else
// the first line where they part ("now: ...\nkept: ..."). TQ_WRITE_GOLDEN=1
// rewrites the file first, after a change that is meant.
std::string goldendiff(const std::string &path, const std::string &now);

// For a checker that runs beside a build (twobuild, gdbref): the folder of
// the built tools (*bin, default the bin folder beside the checker's own) and
// of the source tree's fixtures (*ref, default defref), both made absolute
// since the builds run in work folders of their own. False, after a message
// that says which option to give, when a tool or a fixture is not there.
bool checkerfolders(const char *me, std::string *bin, std::string *ref, const std::string &defref,
                    const std::vector<std::string> &fixtures);
std::string dirof(const std::string &path);   // "." for a bare name

// The lines of a text, without their '\n'.
std::vector<std::string> lines(const std::string &text);

// Readers of the snapshot files that TQ_SNAPSHOT and `snap` write.
// Their text rows, "row Y " taken off; with trim, trailing blanks too.
std::vector<std::string> rows(const std::string &snap, bool trim = false);
// The foreground colour (RRGGBB) of the first run whose line holds the
// text, or "" when none does.
std::string runcolor(const std::string &snap, const std::string &text);

// One instruction line of `objdump -d` ("  1000:\t38 60 00 00 \tli      r3,0 # c"):
// its address, mnemonic and operands, with symbol and comment tails cut.
// False for any other line.
bool objdumpline(const std::string &line, uint32_t &addr, std::string &mnemonic, std::string &operands);

}  // namespace testkit
