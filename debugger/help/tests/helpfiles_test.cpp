// The help files the build writes beside tev: the C library and keyword
// help hold every row of the help word tables, and the generator leaves no
// file behind from a source it refuses.
#include <gtest/gtest.h>

#include <string>

#include "helpfile.h"
#include "help/helptables.h"
#include "testkit.h"

using namespace testkit;

namespace {

// Reads the built help files back through the parser and compares their topics with the word
// tables, then runs the generator on small sources in a temporary directory. The first two tests
// need the files in bindir(); the last makes its own. A parse error in load fails the test without
// ending it, so the checks go on with what was parsed.
wa::HelpFile load(const std::string &name) {
  wa::HelpFile f;
  std::string error, text = readfile(bindir() + "/" + name);
  EXPECT_TRUE(wa::parsehelp(text, f, error)) << name << ": " << error;
  return f;
}

std::string joined(const wa::HelpTopic &t) {
  std::string s;
  for (auto &l : t.lines) s += l + "\n";
  return s;
}

TEST(HelpFiles, LibraryHelpHasEveryFunctionOfTheTable) {
  wa::HelpFile f = load("CLIB.HLP");
  EXPECT_EQ(f.title, "C Library Help");
  // The extra topic is Contents, which the generator puts first; stopping here on a mismatch also
  // guards topics[0].
  ASSERT_EQ(f.topics.size(), nclib + 1);
  std::string contents = joined(f.topics[0]);
  for (size_t i = 0; i < nclib; i++) {
    const wa::HelpTopic *t = f.find(clib[i].context);
    ASSERT_TRUE(t) << clib[i].name;
    EXPECT_EQ(t->title, clib[i].name);
    std::string text = joined(*t);
    EXPECT_NE(text.find(clib[i].text), std::string::npos) << text;
    EXPECT_EQ(text.find('\x01'), std::string::npos) << "no colour codes: " << text;
    // The parenthesis keeps a name from matching as the start of a longer one.
    EXPECT_NE(contents.find(std::string(clib[i].name) + "("), std::string::npos) << clib[i].name;
  }
  EXPECT_EQ(joined(*f.find(2)), "  void abort(void)\n\nAbort Program Execution\n");
  EXPECT_EQ(joined(*f.find(81)), "  unsigned long strtoul(const char *s, char **end, int base)\n\n"
                                 "Convert a text to an unsigned long\n");
}

TEST(HelpFiles, KeywordPopupsAndLanguageHelpHaveEveryKeyword) {
  wa::HelpFile pop = load("CPOP.HLP"), lang = load("CHELP.HLP");
  for (size_t i = 0; i < nckeywords; i++) {
    const HelpWord &w = ckeywords[i];
    // A keyword with context 0 gets no topic of its own; it would find Contents here and fail the
    // title check.
    const wa::HelpTopic *p = pop.find(w.context);
    ASSERT_TRUE(p) << w.word;
    // With separators at both ends only whole words match: "else, if" becomes ", else, if, ",
    // which holds ", if, ".
    EXPECT_NE((", " + p->title + ", ").find(std::string(", ") + w.word + ", "), std::string::npos) << p->title;
    std::string desc = std::string(w.text).substr(std::string(w.text).find("\n\n") + 2);
    EXPECT_NE(joined(*p).find(desc), std::string::npos) << w.word;
    const wa::HelpTopic *l = lang.find(w.context);
    ASSERT_TRUE(l) << w.word;
  }
  // if and else share popup 1; while has popup 5.
  EXPECT_EQ(pop.find(1)->title, "else, if");
  EXPECT_EQ(joined(*pop.find(5)), "C Statement\n\nLoop tested before its body\n");
  for (size_t i = 0; i < nppwords; i++) {
    bool found = false;
    // Searched by title, since directives are numbered by table position from 200, not by their
    // context.
    for (auto &t : lang.topics) found = found || t.title == ppwords[i].word;
    EXPECT_TRUE(found) << ppwords[i].word;
  }
  wa::HelpFile use = load("TEVUSE.HLP");
  EXPECT_EQ(use.title, "Tev Help");
  EXPECT_EQ(use.topics.at(0).title, "Contents");
}

TEST(HelpFiles, GeneratorRefusesABadSourceAndWritesNothing) {
  TempDir dir;
  writefile(dir.file("good.hlp"), ".help Good\n.topic 0 Contents\nText.\n");
  // The parser refuses the first source; the second parses and fails only when the keyword topics
  // are added.
  const std::pair<std::string, std::string> bad[] = {
      {".help Bad\n.topic 0 Contents\n.topic 0 Again\n", "bad.hlp: line 3: topic 0 is there twice"},
      // Topic 5 of the language source would hide the keyword "while".
      {".help Bad\n.topic 5 Mine\n", "helpgen: Bad: topic 5 is there twice"},
  };
  for (auto &[text, says] : bad) {
    writefile(dir.file("bad.hlp"), text);
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(tooldir() + "/helpgen") + " . good.hlp bad.hlp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    // Both sources are checked before the first write, so not even TEVUSE.HLP from the good one
    // appears.
    EXPECT_EQ(run("ls " + quote(dir.path())).out, "bad.hlp\ngood.hlp\n");
  }
  RunResult r = run("cd " + quote(dir.path()) + " && " + quote(tooldir() + "/helpgen") + " . good.hlp good.hlp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readfile(dir.file("TEVUSE.HLP")), ".help Good\n.topic 0 Contents\nText.\n");
}

}  // namespace
