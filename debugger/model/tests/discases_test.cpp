// isaprobe dis on the text cases of cases/*.case: each line of a case's
// "words" section is disassembled on its own at the case's address with its
// VLE bound, and what the probe prints must be the case's "text".
#include <gtest/gtest.h>

#include "casefile.h"
#include "testkit.h"

namespace {

std::string casedir() { return testkit::srcdir() + "/debugger/model/tests/cases"; }

std::vector<std::string> disfiles() {
  std::vector<std::string> names;
  for (const std::string &n : casefile::list(casedir()))
    if (n.rfind("dis_", 0) == 0) names.push_back(n);
  return names;
}

class DisCases : public ::testing::TestWithParam<std::string> {};

TEST_P(DisCases, File) {
  std::string error;
  std::vector<casefile::Case> cases = casefile::read(casedir() + "/" + GetParam(), &error);
  ASSERT_EQ(error, "");
  ASSERT_FALSE(cases.empty());
  for (const casefile::Case &c : cases) {
    std::string probe = testkit::tooldir() + "/isaprobe dis -v " + c.key("bound", "0xffffffff") + " " +
                        c.key("address", "0") + " ";
    std::string got, words = c.sections.count("words") ? c.sections.at("words") : "";
    size_t at = 0;
    while (at < words.size()) {
      size_t nl = words.find('\n', at);
      std::string line = words.substr(at, nl - at);
      at = nl + 1;
      std::string word = line.substr(0, line.find_first_of(" #"));
      if (word.empty()) continue;   // a comment line
      testkit::RunResult r = testkit::run(probe + word);
      EXPECT_EQ(r.status, 0) << c.file << ": " << word << ": " << r.err;
      got += r.out;
    }
    std::string diff = casefile::differ(c, "text", got);
    if (!diff.empty()) ADD_FAILURE() << diff;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DisCases, ::testing::ValuesIn(disfiles()),
                         [](const ::testing::TestParamInfo<std::string> &p) {
                           return p.param.substr(4, p.param.size() - 9);
                         });

}  // namespace
