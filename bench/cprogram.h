// The generated C programs that the load and link benchmarks build: files
// of FILELINES lines each, as a program of that many lines is laid out.
#pragma once
#include <cstdio>
#include <string>

namespace cprogram {

enum { FILELINES = 10000 };

// One C source of about n lines: functions with a structure, a loop, a
// condition and arithmetic each, over an array they are given (a global of
// the file, which main passes); the first file also has main. Each file
// stays well below the parser's limit of labels per unit. A function that
// named the global itself would add its address to the constant pool, and
// past about 160,000 lines the pools would not fit below 0x8000.
inline std::string csource(int file, int n) {
  std::string s = "int g" + std::to_string(file) + "[16];\n";
  int lines = 1;
  char buf[1024];
  for (int f = 0; lines + 20 < n; f++) {
    snprintf(buf, sizeof buf,
             "struct s%d_%d { int a; char b; short c; };\n"
             "int f%d_%d(int a, int b, int *g)\n"
             "{\n"
             "    int i, s;\n"
             "    struct s%d_%d v;\n"
             "    s = 0;\n"
             "    v.a = a;\n"
             "    v.b = (char)b;\n"
             "    for (i = 0; i < a; i++) {\n"
             "        if (i & 1)\n"
             "            s += g[i & 15] * b;\n"
             "        else\n"
             "            s -= i + v.a;\n"
             "    }\n"
             "    while (s > 1000)\n"
             "        s = s / 3;\n"
             "    v.c = (short)s;\n"
             "    return s + v.b + v.c;\n"
             "}\n"
             "\n",
             file, f, file, f, file, f);
    s += buf;
    lines += 20;
  }
  if (file == 0) s += "int main(void)\n{\n    return f0_0(3, 4, g0);\n}\n";
  return s;
}

// The number of files of a program of lines lines, and the lines of file i.
inline int files(int lines) { return (lines + FILELINES - 1) / FILELINES; }
inline int filelines(int lines, int i) { return lines / files(lines) + (i < lines % files(lines) ? 1 : 0); }

}  // namespace cprogram
