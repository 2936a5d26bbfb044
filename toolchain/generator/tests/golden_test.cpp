// Golden runs: each golden/NAME.case holds the options, the intermediate
// file as irdump text, and the expected standard output, standard error and
// exit code. A run that ends on an internal failure leaves its output
// incomplete: "--- stdout prefix" says the output must be a start of the
// given text. Outputs of good runs with -no must also assemble cleanly.
// Each case also runs with -o, whose file must hold the same text, or be
// gone after a failed run.
#include <dirent.h>

#include <algorithm>

#include <gtest/gtest.h>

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
  std::string text = testkit::readfile(goldendir() + "/" + name + ".case");
  std::string *section = nullptr;
  std::string status;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    if (line.rfind("--- ", 0) == 0) {
      std::string key = line.substr(4);
      if (key == "stdout prefix") {
        key = "stdout";
        c.prefix = true;
      }
      section = key == "input" ? &c.input : key == "stdout" ? &c.out : key == "stderr" ? &c.err
              : key == "status" ? &status : nullptr;
      continue;
    }
    if (section) *section += line + "\n";
    else if (line.rfind("args: ", 0) == 0) c.args = line.substr(6);
  }
  c.status = status.empty() ? -1 : std::stoi(status);
  return c;
}

std::vector<std::string> casenames() {
  std::vector<std::string> names;
  if (DIR *d = opendir(goldendir().c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".case") == 0) names.push_back(n.substr(0, n.size() - 5));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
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
