// Runs generator code with its output and error stream caught in files.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "freshrun.h"
#include "gen.h"

inline std::string drain(FILE *fp) {
  std::string s;
  rewind(fp);
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, fp)) > 0) s.append(block, n);
  return s;
}

// What the writer puts out while fn runs, its buffer flushed at the end.
inline std::string output(const std::function<void()> &fn) {
  FILE *fp = tmpfile();
  setoutput(fp);
  fn();
  putch(-1);
  std::string s = drain(fp);
  setoutput(nullptr);
  fclose(fp);
  return s;
}

// The error lines written while fn runs.
inline std::string errors(const std::function<void()> &fn) {
  FILE *fp = tmpfile();
  genrun().diagstate.out = fp;
  fn();
  genrun().diagstate.out = nullptr;
  std::string s = drain(fp);
  fclose(fp);
  return s;
}
