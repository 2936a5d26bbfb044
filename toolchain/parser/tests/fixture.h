// A run of the parser of its own for each test, with its messages captured.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "parser.h"
#include "parserun.h"
#include "testkit.h"

class ParserTest : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  char *captured = nullptr;
  size_t capsize = 0;
  FILE *capture = nullptr;
  std::unique_ptr<ParseRun> run;
  std::optional<ParseUse> use;

  void SetUp() override {
    strcpy(progname, "tpppc");
    capture = open_memstream(&captured, &capsize);
    freshrun();
  }
  void TearDown() override {
    parserun().diag.out = nullptr;
    use.reset();
    run.reset();
    fclose(capture);
    free(captured);
  }
  // A new run in place of the test's run so far, its messages captured.
  void freshrun() {
    use.reset();
    run = std::make_unique<ParseRun>();
    use.emplace(*run);
    parserun().diag.out = capture;
  }
  // Everything reported so far; the capture starts over.
  std::string messages() {
    fflush(capture);
    std::string s(captured, capsize);
    rewind(capture);
    fflush(capture);
    captured[0] = 0;
    capsize = 0;
    return s;
  }
  std::string put(const std::string &name, const std::string &text) {
    std::string path = dir.file(name);
    testkit::writefile(path, text);
    return path;
  }
};
