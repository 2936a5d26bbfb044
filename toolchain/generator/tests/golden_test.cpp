// Golden runs: each golden/NAME.case holds the options, the intermediate
// file as irdump text, and the expected standard output, standard error and
// exit code. A run that ends on an internal failure leaves its output
// incomplete: "--- stdout prefix" says the output must be a start of the
// given text. Outputs of good runs with -no must also assemble cleanly.
// Each case also runs with -o, whose file must hold the same text, or be
// gone after a failed run.
#include <algorithm>

#include <gtest/gtest.h>

#include "casefile.h"
#include "irtext.h"
#include "testkit.h"

namespace {

struct GoldenCase {
  std::string name;
  std::string args;
  std::string input, out, err;
  int status = 0;
  bool prefix = false;   // the output may stop anywhere in the given text
};

std::string goldendir() { return testkit::srcdir() + "/toolchain/generator/tests/golden"; }

GoldenCase readcase(const std::string &name) {
  GoldenCase c;
  c.name = name;
  std::string error;
  std::vector<casefile::Case> cases = casefile::read(goldendir() + "/" + name + ".case", &error);
  if (cases.size() != 1) return c;   // no status: the test says so
  const casefile::Case &k = cases[0];
  c.args = k.key("args");
  auto text = [&](const char *section) { return k.has(section) ? k.sections.at(section) : std::string(); };
  c.input = text("input");
  c.prefix = k.has("stdout prefix");
  c.out = c.prefix ? text("stdout prefix") : text("stdout");
  c.err = text("stderr");
  std::string status = text("status");
  c.status = status.empty() ? -1 : std::stoi(status);
  return c;
}

std::vector<std::string> casenames() {
  std::vector<std::string> names;
  for (const std::string &n : casefile::list(goldendir())) names.push_back(n.substr(0, n.size() - 5));
  return names;
}

class Golden : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(Golden, Run) {
  GoldenCase c = readcase(GetParam());
  ASSERT_GE(c.status, 0) << "no status in " << c.name;
  IrOut ir;
  iropen(ir, nullptr);
  std::string errs;
  ASSERT_TRUE(irparsetext(c.input, ir, errs)) << errs;
  testkit::TempDir d;
  testkit::writefile(d.file("x.ir"), std::string(ir.buf.begin(), ir.buf.end()));
  std::string cd = "cd " + testkit::quote(d.path()) + " && ";
  auto r = testkit::run(cd + testkit::bindir() + "/tgppc " + c.args + " x.ir");
  if (c.prefix) EXPECT_EQ(c.out.substr(0, r.out.size()), r.out);
  else EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);

  // With -o the same text goes to the file; a failed run leaves none.
  auto o = testkit::run(cd + testkit::bindir() + "/tgppc " + c.args + " -o out.s x.ir");
  EXPECT_EQ(o.status, c.status);
  if (c.status != 0) EXPECT_FALSE(testkit::exists(d.file("out.s"))) << "a failed run left its output";
  else EXPECT_EQ(testkit::readfile(d.file("out.s")), r.out);

  if (c.status != 0 || (" " + c.args + " ").find(" -no ") == std::string::npos) return;
  if (!testkit::exists(testkit::bindir() + "/tappc")) GTEST_SKIP() << "tappc is not built: the output was not assembled";
  testkit::writefile(d.file("x.s"), r.out);
  auto a = testkit::run(cd + testkit::bindir() + "/tappc -o x.o x.s");
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out + a.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(casenames()),
                         [](const ::testing::TestParamInfo<std::string> &p) { return p.param; });
