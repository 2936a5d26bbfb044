// What the panel's tests pick out of the bench's output.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>

// The lines of out that begin with one of the prefixes, in order.
inline std::string lines(const std::string &out, std::initializer_list<const char *> prefixes) {
  std::string got;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    for (const char *p : prefixes)
      if (out.compare(at, strlen(p), p) == 0) {
        got += out.substr(at, end - at) + "\n";
        break;
      }
    at = end + 1;
  }
  return got;
}
