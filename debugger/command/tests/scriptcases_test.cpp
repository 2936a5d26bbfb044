// tev -c on the text cases of cases/*.case: the program the file's
// "program" key names (an assembly source beside it) is assembled and
// linked once per file; each case's "commands" run as the command file with
// -v, and tev's standard output must be the case's "stdout", its standard
// error the case's "stderr" (empty when the case gives none).
#include <gtest/gtest.h>

#include "progbuild.h"
#include "casefile.h"
#include "testkit.h"

namespace {

using testkit::quote;

std::string casedir() { return testkit::srcdir() + "/debugger/command/tests/cases"; }

class ScriptCases : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptCases, File) {
  std::string error;
  std::vector<casefile::Case> cases = casefile::read(casedir() + "/" + GetParam(), &error);
  ASSERT_EQ(error, "");
  ASSERT_FALSE(cases.empty());
  testkit::TempDir d;
  std::string cd = "cd " + quote(d.path()) + " && ";
  std::string program = cases[0].key("program");
  ASSERT_NE(program, "") << GetParam() << ": no program key";
  testkit::RunResult a = testkit::asmlink(d.path(), "p.s", testkit::readfile(casedir() + "/" + program), "-xx", "p.lnk",
                                          "-b .text=0x1000 -b .data=0x2000");
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  for (const casefile::Case &c : cases) {
    testkit::writefile(d.file("t.cmd"), c.sections.count("commands") ? c.sections.at("commands") : "");
    testkit::RunResult r = testkit::run(cd + quote(testkit::bindir() + "/tev") + " -c -v -i t.cmd p.lnk");
    for (const auto &[section, got] : {std::pair<std::string, std::string>{"stdout", r.out}, {"stderr", r.err}}) {
      std::string diff = casefile::differ(c, section, got);
      if (!diff.empty()) ADD_FAILURE() << diff;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCases, ::testing::ValuesIn(casefile::list(casedir())),
                         [](const ::testing::TestParamInfo<std::string> &p) {
                           return p.param.substr(0, p.param.size() - 5);
                         });

}  // namespace
