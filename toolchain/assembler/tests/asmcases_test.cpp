// The assembler's text cases (cases/*.case): each case's source goes through
// tappc with its args (and -si, so that no dated section varies) and the
// listing, the object as odump prints it, standard error and the exit status
// are compared with the sections the case gives.
#include <gtest/gtest.h>

#include "casefile.h"
#include "testkit.h"

namespace {

std::string casedir() { return testkit::srcdir() + "/toolchain/assembler/tests/cases"; }

class AsmCases : public ::testing::TestWithParam<std::string> {};

TEST_P(AsmCases, File) {
  std::string error;
  std::vector<casefile::Case> cases = casefile::read(casedir() + "/" + GetParam(), &error);
  ASSERT_EQ(error, "");
  ASSERT_FALSE(cases.empty());
  for (const casefile::Case &c : cases) {
    std::string where = c.file + ":" + std::to_string(c.line) + ": " + c.title;
    if (!c.has("source")) {
      ADD_FAILURE() << where << ": no source section";
      continue;
    }
    testkit::TempDir d;
    testkit::writefile(d.file("x.s"), c.sections.at("source"));
    std::string cd = "cd " + testkit::quote(d.path()) + " && ";
    testkit::RunResult r =
        testkit::run(cd + testkit::bindir() + "/tappc " + c.key("args") + " -si -l +l x.lst -o x.o x.s");
    if (c.has("listing")) {
      std::string diff = casefile::differ(c, "listing", testkit::readfile(d.file("x.lst")));
      if (!diff.empty()) ADD_FAILURE() << diff;
    }
    if (c.has("odump")) {
      std::string diff = casefile::differ(c, "odump", testkit::run(cd + testkit::tooldir() + "/odump x.o").out);
      if (!diff.empty()) ADD_FAILURE() << diff;
    }
    std::string diff = casefile::differ(c, "stderr", r.err);
    if (!diff.empty()) ADD_FAILURE() << diff;
    EXPECT_EQ(r.status, std::stoi(c.key("status", "0"))) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AsmCases, ::testing::ValuesIn(casefile::list(casedir())),
                         [](const ::testing::TestParamInfo<std::string> &p) {
                           std::string n = p.param.substr(0, p.param.size() - 5);
                           for (char &ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });

}  // namespace
