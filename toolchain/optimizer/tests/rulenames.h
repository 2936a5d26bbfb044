// The optimizer's rule switches, for tests that run one rule alone.
#pragma once
#include <sstream>
#include <string>

namespace optkit {

inline const char *const kRuleNames[] = {
    "a0", "a1", "a2", "a3", "a4", "a5", "b0", "b1", "b2", "b3", "b4", "b5", "c0", "c1", "c2",
    "c3", "e0", "e1", "e2", "e4", "e5", "e6", "e7", "f0", "f1", "g0", "i0", "i1", "i2", "i3",
    "l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "m0", "m1", "m2", "m3", "m4", "m5", "m6",
    "m7", "n0", "o0", "p0", "p1", "p2", "r0", "s0", "s1", "s2", "s3", "t0", "x0"};

// "-d" with every switch except those named in keep (blank-separated).
inline std::string OnlyRules(const std::string &keep) {
  std::string off;
  for (const char *n : kRuleNames) {
    std::istringstream in(keep);
    std::string k;
    bool kept = false;
    while (in >> k) kept |= k == n;
    if (!kept) off += n;
  }
  return "-d " + off;
}

// Expands "-only NAMES," (comma-separated, up to the next blank) in a
// fixture's option line.
inline std::string ExpandOnly(std::string args) {
  size_t at = args.find("-only ");
  if (at == std::string::npos) return args;
  size_t start = at + 6, end = args.find(' ', start);
  std::string names = args.substr(start, end == std::string::npos ? std::string::npos : end - start);
  for (char &c : names)
    if (c == ',') c = ' ';
  return args.substr(0, at) + OnlyRules(names) + (end == std::string::npos ? "" : args.substr(end));
}

}  // namespace optkit
