// The macro examples of the C standard through tpppc -e and through the GNU
// preprocessor: the same tokens, except where this dialect is known to
// differ; each difference is listed with what tpppc makes of it.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

using testkit::quote;
using testkit::run;

namespace {

// Picks the reference by what is installed: the PowerPC cross preprocessor first, then the plain
// cpp. An empty string means neither was found; both tests skip on it before both() can build a
// command from it.
std::string referencecpp() {
  if (testkit::havetool("powerpc-linux-gnu-cpp")) return "powerpc-linux-gnu-cpp";
  if (testkit::havetool("cpp")) return "cpp";
  return "";
}

// The tokens of a text: white space dropped outside string literals and
// character constants, "#line" lines left out.
std::string tokens(const std::string &text) {
  std::string s;
  // True from the start, so that a "#line" on the very first line is recognised too.
  bool linestart = true;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (linestart && text.compare(i, 6, "#line ") == 0) {
      // Leaves i on the newline, which the loop's own increment then passes. linestart is still
      // true at that point, so several "#line" lines in a row are all dropped; one without a
      // newline ends the text.
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    linestart = c == '\n';
    if (c == '"' || c == '\'') {
      // A literal is copied whole, blanks included, since some listed differences lie only there:
      // "a  b" against "a b". A backslash takes the next character along, so \" does not end the
      // string. An unclosed literal stops at the newline or the end of the text, where append cuts
      // the length to what is left.
      size_t j = i + 1;
      while (j < text.size() && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
      s.append(text, i, j + 1 - i);
      i = j;
    } else if (c != ' ' && c != '\t' && c != '\n') {
      // Nothing marks where a blank was dropped, so expected texts must be written without blanks
      // outside literals, as in charp[]="x ## y".
      s += c;
    }
  }
  return s;
}

// One source's results from tpppc and from the reference.
struct Outputs {
  testkit::RunResult ours, theirs;
};

// Runs both preprocessors on the same m.c, overwritten by each call. The options reach tpppc only;
// the reference is fixed at C99. Its -P suppresses line markers, which GNU cpp writes as "# 1" and
// tokens() would not drop, as it looks for "#line ". Needs a reference to be installed.
Outputs both(const testkit::TempDir &d, const std::string &source, const std::string &options = "") {
  testkit::writefile(d.file("m.c"), source);
  std::string in = "cd " + quote(d.path()) + " && ";
  return Outputs{run(in + testkit::bindir() + "/tpppc -e -cr " + options + " m.c"),
                 run(in + referencecpp() + " -P -std=c99 m.c")};
}

TEST(MacroReference, StandardExamplesAgree) {
  if (referencecpp().empty()) GTEST_SKIP() << "no GNU preprocessor on PATH";
  struct Case {
    const char *name, *source, *options;
  } cases[] = {
      {"rescanning and nesting",
       "#define x 3\n#define f(a) f(x * (a))\n#undef x\n#define x 2\n#define g f\n#define z z[0]\n"
       "#define h g(~\n#define m(a) a(w)\n#define w 0,1\n#define t(a) a\n#define p() int\n#define q(x) x\n"
       "#define r(x,y) x ## y\n#define str(x) # x\n"
       "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\n"
       "g(x+(3,4)-w) | h 5) & m\n(f)^m(m);\n"
       "p() i[q(1)] = { q(1), r(2,3), r(4,5) };\n"
       "char c[2][6] = { str(hello), str(a b) };\n",
       ""},
      {"stringizing and pasting",
       "#define str(s) # s\n#define xstr(s) str(s)\n"
       "#define debug(s, t) printf(\"x\" # s \"= %d, x\" # t \"= %s\", \\\n x ## s, x ## t)\n"
       "#define INCFILE(n) vers ## n\n#define glue(a, b) a ## b\n#define xglue(a, b) glue(a, b)\n"
       "#define HIGHLOW \"hello\"\n#define LOW LOW \", world\"\n"
       "debug(1, 2);\nfputs(str(strncmp(\"abc\\0d\", \"abc\", '\\4') == 0) str(: @\\n), s);\n"
       "xstr(INCFILE(2).h)\nglue(HIGH, LOW);\nxglue(HIGH, LOW)\n",
       ""},
      {"variable arguments",
       "#define debug(...) fprintf(stderr, __VA_ARGS__)\n#define showlist(...) puts(#__VA_ARGS__)\n"
       "#define report(test, ...) ((test)?puts(#test):\\\n printf(__VA_ARGS__))\n"
       "debug(\"Flag\");\ndebug(\"X = %d\\n\", x);\nshowlist(The first, second, and third items.);\n"
       "report(x>y, \"x is %d but y is %d\", x, y);\n",
       "-c99"},
      {"valid redefinitions",
       "#define OBJ_LIKE (1-1)\n#define OBJ_LIKE /* white space */ (1-1) /* other */\n"
       "#define FUNC_LIKE(a) ( a )\n#define FUNC_LIKE( a )( /* note the white space */ \\\n"
       " a /* other stuff on this line */ )\nOBJ_LIKE FUNC_LIKE(1)\n",
       ""},
      {"conditionals",
       "#define VERSION 2\n#if VERSION == 1\n#define INCFILE \"vers1.h\"\n#elif VERSION == 2\n"
       "#define INCFILE \"vers2.h\"\n#else\n#define INCFILE \"versN.h\"\n#endif\nINCFILE\n"
       "#if defined(VERSION) && !defined NONE && (VERSION << 2) == 8 && -1 < 0\nok\n#endif\n",
       ""},
  };
  testkit::TempDir d;
  for (const Case &c : cases) {
    // Only the case with variable arguments passes -c99; the others run with tpppc's default.
    Outputs o = both(d, c.source, c.options);
    EXPECT_EQ(o.ours.status, 0) << c.name << "\n" << o.ours.err;
    EXPECT_EQ(o.theirs.status, 0) << c.name << "\n" << o.theirs.err;
    // The message shows the raw outputs, because tokens() has removed the layout.
    EXPECT_EQ(tokens(o.ours.out), tokens(o.theirs.out)) << c.name << "\n" << o.ours.out << "\n" << o.theirs.out;
  }
}

// Where the dialect differs: what tpppc gives (its tokens and its first
// message, if any) and proof that the reference gives something else.
TEST(MacroReference, DocumentedDifferences) {
  if (referencecpp().empty()) GTEST_SKIP() << "no GNU preprocessor on PATH";
  // ours is compared after tokens(); message is a part of tpppc's error output, and an empty one
  // demands that nothing is written there.
  struct Case {
    const char *name, *source, *ours, *message;
  } cases[] = {
      {"empty arguments are missing arguments",
       "#define r(x,y) x ## y\n#define str(x) # x\nr(4,) str()\n", "r(4,)str()", "missing argument for macro r"},
      {"stringizing keeps comments", "#define str(x) # x\nstr(a /* c */ b)\n", "\"a /* c */ b\"", ""},
      {"stringizing keeps the white space as written", "#define str(x) # x\nstr(a  b)\n", "\"a  b\"", ""},
      {"a comment that carries a definition on counts in a redefinition",
       "#define F(a) ( a )\n#define F( a )( a /* other stuff on this line\n */ )\n", "",
       "can't redefine macro F"},
      {"\"#\" in an object-like body is an error",
       "#define hash_hash # ## #\n#define mkstr(a) # a\n#define in_between(a) mkstr(a)\n"
       "#define join(c, d) in_between(c hash_hash d)\nchar p[] = join(x, y);\n",
       "charp[]=\"x ## y\";", "bad # argument in macro hash_hash"},
      {"parameter names are not compared", "#define F(a) a\n#define F(b) b\nF(1)\n", "1", ""},
      {"a paste may give several tokens", "#define cat(a,b) a ## b\ncat(+,-)\n", "+-", ""},
      {"defined is replaced outside #if", "#define D\ndefined(D) defined E\n", "10", ""},
      {"an object-like macro takes no arguments from the next line", "#define f(a) [a]\n#define g f\ng\n(1)\n",
       "f(1)", ""},
  };
  testkit::TempDir d;
  for (const Case &c : cases) {
    // Here every case runs with -c99, unlike in the test above.
    Outputs o = both(d, c.source, "-c99");
    EXPECT_EQ(tokens(o.ours.out), c.ours) << c.name;
    if (c.message[0]) EXPECT_NE(o.ours.err.find(c.message), std::string::npos) << c.name << "\n" << o.ours.err;
    else EXPECT_EQ(o.ours.err, "") << c.name;
    // The reference agrees only if its tokens match and it is silent exactly where tpppc is.
    // Tokens alone would not do: for the renamed parameter both give 1, but GNU cpp reports the
    // redefinition, so its err is not empty while message is, and same is false.
    bool same = tokens(o.theirs.out) == c.ours && o.theirs.err.empty() == !c.message[0];
    // Fails once a listed difference is gone, so the list cannot outlive the behaviour it records.
    EXPECT_FALSE(same) << c.name << ": the reference agrees now\n" << o.theirs.out << o.theirs.err;
  }
}

}  // namespace
