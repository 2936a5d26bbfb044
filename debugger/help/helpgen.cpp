// helpgen OUTDIR TEVUSE-SOURCE CHELP-SOURCE: writes the debugger's help
// files into OUTDIR. TEVUSE.HLP is its source, checked; CHELP.HLP is its
// source followed by a topic for every keyword and directive; CLIB.HLP and
// CPOP.HLP come whole from the help word tables, so that what the source
// views say about a word and what its help says are one text.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "helpfile.h"
#include "help/helptables.h"

using wa::HelpFile;
using wa::HelpTopic;

namespace {

// Context numbers of the directives' topics in CHELP.HLP.
const long DIRECTIVES = 200;

// A table text without its in-band colour codes (1 followed by the code).
std::string plain(const char *s) {
  std::string out;
  for (; s && *s; s++) {
    if (*s == '\x01') {
      if (s[1]) s++;
      continue;
    }
    out += *s;
  }
  return out;
}

// The category line, a blank line and the description, as lines.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

bool readhelp(const std::string &path, HelpFile &f) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "helpgen: cannot read %s\n", path.c_str());
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  std::string error;
  if (!wa::parsehelp(s.str(), f, error)) {
    fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool add(HelpFile &f, HelpTopic t) {
  if (f.find(t.context)) {
    fprintf(stderr, "helpgen: %s: topic %ld is there twice\n", f.title.c_str(), t.context);
    return false;
  }
  f.topics.push_back(std::move(t));
  return true;
}

// One topic per context number of the keywords; keywords that share one
// (if and else) share its topic.
std::vector<HelpTopic> keywordtopics() {
  std::map<int, HelpTopic> byctx;
  for (size_t i = 0; i < nckeywords; i++) {
    const HelpWord &w = ckeywords[i];
    if (!w.context) continue;
    HelpTopic &t = byctx[w.context];
    std::vector<std::string> text = lines(w.text);
    if (t.title.empty()) {
      t = HelpTopic{w.context, w.word, text};
      continue;
    }
    t.title += std::string(", ") + w.word;
    t.lines.push_back("");
    t.lines.insert(t.lines.end(), text.begin(), text.end());
  }
  std::vector<HelpTopic> out;
  for (auto &[ctx, t] : byctx) out.push_back(t);
  return out;
}

bool cwords(HelpFile &chelp) {
  for (HelpTopic &t : keywordtopics())
    if (!add(chelp, t)) return false;
  for (size_t i = 0; i < nppwords; i++)
    if (!add(chelp, HelpTopic{DIRECTIVES + (long)i, ppwords[i].word, lines(ppwords[i].text)})) return false;
  return true;
}

HelpFile clibhelp() {
  HelpFile f;
  f.title = "C Library Help";
  HelpTopic contents{0, "Contents", {}};
  // A reader must not take the list for a library that ships with the suite.
  contents.lines.push_back("No C library comes with this suite: a program supplies the functions it "
                           "calls. This help describes the standard C library, for reference.");
  contents.lines.push_back("");
  contents.lines.push_back("The functions of the C library, " + std::to_string(nclib) +
                           " in all. Choose one in the list at the left.");
  contents.lines.push_back("");
  for (size_t i = 0; i < nclib; i++) {
    const LibWord &l = clib[i];
    contents.lines.push_back("  " + plain(l.ret) + l.name + plain(l.args));
  }
  f.topics.push_back(contents);
  for (size_t i = 0; i < nclib; i++) {
    const LibWord &l = clib[i];
    f.topics.push_back(HelpTopic{l.context, l.name, {"  " + plain(l.ret) + l.name + plain(l.args), "", l.text}});
  }
  return f;
}

HelpFile cpophelp() {
  HelpFile f;
  f.title = "C Keywords";
  f.topics.push_back(HelpTopic{0, "Contents", {"The keywords of C. A click on one in a source window shows its popup."}});
  for (HelpTopic &t : keywordtopics()) f.topics.push_back(t);
  return f;
}

bool write(const std::string &dir, const char *name, const HelpFile &f) {
  // Checked by reading it back, so that a file the layer cannot read is
  // never left as if it were good.
  std::string text = wa::writehelp(f), error;
  HelpFile back;
  if (!wa::parsehelp(text, back, error)) {
    fprintf(stderr, "helpgen: %s: %s\n", name, error.c_str());
    return false;
  }
  std::string path = dir + "/" + name, tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    if (!out.flush()) {
      fprintf(stderr, "helpgen: cannot write %s\n", tmp.c_str());
      remove(tmp.c_str());
      return false;
    }
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    fprintf(stderr, "helpgen: cannot write %s\n", path.c_str());
    remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: helpgen OUTDIR TEVUSE-SOURCE CHELP-SOURCE\n");
    return 2;
  }
  std::string dir = argv[1];
  HelpFile tevuse, chelp;
  if (!readhelp(argv[2], tevuse) || !readhelp(argv[3], chelp) || !cwords(chelp)) return 1;
  bool ok = write(dir, "TEVUSE.HLP", tevuse) && write(dir, "CHELP.HLP", chelp) && write(dir, "CLIB.HLP", clibhelp()) &&
            write(dir, "CPOP.HLP", cpophelp());
  return ok ? 0 : 1;
}
