// A clean parser for each test, with its messages captured.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "parser.h"
#include "testkit.h"

class ParserTest : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  char *captured = nullptr;
  size_t capsize = 0;
  FILE *capture = nullptr;

  void SetUp() override {
    resetparser();
    strcpy(progname, "tpppc");
    capture = open_memstream(&captured, &capsize);
    diagstate.out = capture;
  }
  void TearDown() override {
    diagstate.out = nullptr;
    resetparser();
    fclose(capture);
    free(captured);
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
