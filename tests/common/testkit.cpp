/*
 * Runs command lines for tests and picks apart the text they leave. Each run makes its own
 * TempDir, has the shell send both output streams to files there, and reads them back before the
 * folder goes. The command line is shell text, so a caller passes paths through quote first. The
 * text helpers work on whole strings, and several build on lines.
 */
#include "testkit.h"
#include "reaper.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

std::string bindir() { return TQ_BIN_DIR; }
std::string tooldir() { return TQ_TOOLS_DIR; }
std::string testdir() { return TQ_TESTS_DIR; }
std::string srcdir() { return TQ_SOURCE_DIR; }

std::string quote(const std::string &word) {
  std::string q = "'";
  for (char c : word) {
    // A quote can't be escaped within single quotes, so close, add an escaped one and reopen: it's
    // becomes 'it'\''s'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

RunResult run(const std::string &cmdline) {
  TempDir td;
  std::string outf = td.file("out"), errf = td.file("err");
  // The parentheses make the redirections cover every command of an "a && b" line; /dev/null keeps
  // a command from waiting for input.
  std::string full = "( " + cmdline + " ) </dev/null >" + quote(outf) + " 2>" + quote(errf);
  int st = std::system(full.c_str());
  RunResult r;
  // An exit code is kept as it is; a shell ended by signal 9 gives 137.
  if (st != -1 && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  else if (st != -1 && WIFSIGNALED(st)) r.status = 128 + WTERMSIG(st);
  r.out = readfile(outf);
  r.err = readfile(errf);
  return r;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tqtest.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
  // Covers a run that is killed before the destructor can act.
  reaper::watch(path_);
}

TempDir::~TempDir() {
  // With an error_code a failed removal doesn't throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void writefile(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// A file that can't be opened reads as "", which goldendiff relies on.
std::string readfile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool exists(const std::string &path) { return std::filesystem::exists(path); }

bool havetool(const std::string &name) {
  return std::system(("command -v " + quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string dirof(const std::string &path) {
  size_t slash = path.rfind('/');
  // "a/b" gives "a", "/a" gives "/" and "a" gives ".".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool checkerfolders(const char *me, std::string *bin, std::string *ref, const std::string &defref,
                    const std::vector<std::string> &fixtures) {
  if (bin->empty()) {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    *bin = (n > 0 ? dirof(self) : std::string(".")) + "/../bin";
  }
  if (ref->empty()) *ref = defref;
  // A path that realpath can't resolve stays as given, and the checks below then name it.
  for (std::string *dir : {bin, ref})
    if (char *full = realpath(dir->c_str(), nullptr)) {
      *dir = full;
      free(full);
    }
  for (const char *tool : {"tqppc", "tappc", "tlppc", "tev"})
    if (access((*bin + "/" + tool).c_str(), X_OK) != 0) {
      fprintf(stderr, "%s: no %s in %s: give the folder of the built tools with -b BINDIR\n", me, tool, bin->c_str());
      return false;
    }
  for (const std::string &fixture : fixtures)
    if (access((*ref + "/" + fixture).c_str(), R_OK) != 0) {
      fprintf(stderr, "%s: no %s in %s: give the folder tests/pipeline of the source tree with -r REFDIR\n", me,
              fixture.c_str(), ref->empty() ? "(none)" : ref->c_str());
      return false;
    }
  return true;
}

bool objdumpline(const std::string &line, uint32_t &addr, std::string &mnemonic, std::string &operands) {
  size_t colon = line.find(":\t");
  if (colon == std::string::npos) return false;
  // Skips the field between the address and the mnemonic.
  size_t tab = line.find('\t', colon + 2);
  if (tab == std::string::npos) return false;
  std::string text = line.substr(tab + 1);
  for (const char *cut : {" <", " #", "\t#"}) {
    size_t p = text.find(cut);
    if (p != std::string::npos) text.erase(p);
  }
  std::istringstream words(text);
  mnemonic.clear();
  operands.clear();
  words >> mnemonic >> operands;
  // strtoul stops at the colon: "  1000:" gives 0x1000.
  addr = (uint32_t)std::strtoul(line.c_str(), nullptr, 16);
  return true;
}

std::string goldendiff(const std::string &path, const std::string &now) {
  // The rewritten file is then compared like any other.
  if (getenv("TQ_WRITE_GOLDEN")) writefile(path, now);
  std::string kept = readfile(path);
  if (kept.empty()) return "missing or empty: " + path;
  size_t i = 0, start = 0;
  // start follows the last newline both texts share: "a\nbc" and "a\nbd" part at 3, start is 2,
  // and the report shows "bc" and "bd".
  while (i < now.size() && i < kept.size() && now[i] == kept[i])
    if (now[i++] == '\n') start = i;
  if (i == now.size() && i == kept.size()) return "";
  auto rest = [start](const std::string &s) { return s.substr(start, s.find('\n', start) - start); };
  return "now: " + rest(now) + "\nkept: " + rest(kept);
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  size_t pos = 0;
  // A final newline adds no empty line, but blank lines between others are kept.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

std::vector<std::string> rows(const std::string &snap, bool trim) {
  std::vector<std::string> out;
  for (std::string l : lines(snap))
    if (l.compare(0, 4, "row ") == 0) {
      l = l.substr(l.find(' ', 4) + 1);
      // For an all-blank row npos + 1 wraps to 0, so the whole row is erased.
      if (trim) l.erase(l.find_last_not_of(' ') + 1);
      out.push_back(l);
    }
  return out;
}

std::string runcolor(const std::string &snap, const std::string &text) {
  for (const std::string &l : lines(snap))
    if (l.compare(0, 4, "run ") == 0 && l.find(text) != std::string::npos) {
      // The colour is the six characters after the second field: "run 2 5 ff0000 OK" gives
      // "ff0000". The first matching line wins.
      size_t a = l.find(' ', 4), b = l.find(' ', a + 1);
      return l.substr(b + 1, 6);
    }
  return "";
}

}  // namespace testkit
