// Reading text-case files and telling where a case's text parts.
#include "casefile.h"

#include <dirent.h>

#include <algorithm>

#include "testkit.h"

namespace casefile {

std::vector<Case> read(const std::string &path, std::string *error) {
  std::vector<Case> cases;
  if (!testkit::exists(path)) {
    *error = "cannot read " + path;
    return cases;
  }
  std::string text = testkit::readfile(path);
  // What comes before the first "===" line: the whole case of a file without
  // one, else keys that every case starts with.
  Case head;
  head.file = path;
  head.line = 1;
  head.title = path.substr(path.rfind('/') + 1);
  // Lines go to the case c points at: head until the first "===" line, then the newest element of
  // cases. A push_back may move the elements, so both c and section are set anew after each one.
  Case *c = &head;
  std::string *section = nullptr;
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    number++;
    if (line.rfind("=== ", 0) == 0) {
      // Such sections would belong to no case, as only head's keys are handed on.
      if (!head.sections.empty()) {
        *error = path + ": sections before the first case";
        return {};
      }
      cases.push_back(Case{});
      c = &cases.back();
      c->file = path;
      c->line = number;
      c->title = line.substr(4);
      // A copy, so a case can override a shared key without changing it for the next case.
      c->keys = head.keys;
      section = nullptr;
      continue;
    }
    if (line.rfind("--- ", 0) == 0) {
      std::string name = line.substr(4);
      section = &c->sections[name];
      // The text begins below its header: a "---" line at 10 records 11.
      c->sectionline[name] = number + 1;
      continue;
    }
    // Inside a section blank and "#" lines are text too, and the last line gains a newline even if
    // the file ends without one.
    if (section) {
      *section += line + "\n";
    } else if (!line.empty() && line[0] != '#') {
      // Only the first ": " splits, so "opts: a: b" gives the value "a: b".
      size_t colon = line.find(": ");
      if (colon == std::string::npos) {
        *error = path + ":" + std::to_string(number) + ": neither a key, a section nor a comment: " + line;
        return {};
      }
      c->keys[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  // A file with keys but no section yields no case, and error stays untouched.
  if (cases.empty() && !head.sections.empty()) cases.push_back(head);
  return cases;
}

std::vector<std::string> list(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".case") == 0) names.push_back(n);
    }
    closedir(d);
  }
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string differ(const Case &c, const std::string &section, const std::string &got) {
  auto s = c.sections.find(section);
  // An absent section counts as empty text, so it equals empty output.
  std::string want = s == c.sections.end() ? "" : s->second;
  if (want == got) return "";
  std::vector<std::string> w = testkit::lines(want), g = testkit::lines(got);
  size_t i = 0;
  while (i < w.size() && i < g.size() && w[i] == g[i]) i++;
  auto li = c.sectionline.find(section);
  int first = li == c.sectionline.end() ? c.line : li->second;
  std::string out = c.file + ":" + std::to_string(first + (int)i) + ": " + c.title + ": section " + section +
                    " differs at its line " + std::to_string(i + 1) + "\n";
  // A few lines of each from where they part.
  for (size_t k = i; k < w.size() && k < i + 6; k++) out += "  - " + w[k] + "\n";
  if (i >= w.size()) out += "  - (end)\n";
  for (size_t k = i; k < g.size() && k < i + 6; k++) out += "  + " + g[k] + "\n";
  if (i >= g.size()) out += "  + (end)\n";
  return out;
}

}  // namespace casefile
