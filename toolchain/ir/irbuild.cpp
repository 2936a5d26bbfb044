// irbuild: writes an intermediate file from the text that irdump prints.
//
//   irbuild -o out.ir [file.txt]      (the text comes from standard input
//                                      without a file)
//
// Each line writes its bytes in order; "hex" lines write raw bytes, so damaged
// files can be made too. A bad line is reported with its number and nothing
// is written.
#include <cstdio>
#include <string>

#include "ir.h"
#include "irtext.h"
#include "winconsole.h"

int main(int argc, char **argv) {
  OpenStdFiles();
  const char *outpath = nullptr, *inpath = nullptr;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) outpath = argv[++i];
    else if (a[0] != '-' && !inpath) inpath = argv[i];
    else outpath = nullptr, inpath = nullptr, argc = 0;
  }
  if (!outpath) {
    fprintf(stderr, "usage: irbuild -o file.ir [file.txt]\n");
    return 1;
  }
  FILE *in = inpath ? fopen(inpath, "r") : stdin;
  if (!in) {
    fprintf(stderr, "irbuild: can't open input file %s\n", inpath);
    return 1;
  }
  const char *inname = inpath ? inpath : "<stdin>";
  std::string text;
  char block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
  bool readerr = ferror(in) != 0;
  if (in != stdin) fclose(in);
  if (readerr) {
    fprintf(stderr, "irbuild: can't read input file %s\n", inname);
    return 1;
  }
  IrOut out;
  iropen(out, nullptr);
  std::string errs;
  if (!irparsetext(text, out, errs)) {
    // One message per bad line, each naming the input.
    size_t at = 0;
    while (at < errs.size()) {
      size_t nl = errs.find('\n', at);
      fprintf(stderr, "irbuild: %s:%s\n", inname, errs.substr(at, nl - at).c_str());
      at = nl + 1;
    }
    return 1;
  }
  FILE *fp = fopen(outpath, "wb");
  if (!fp) {
    fprintf(stderr, "irbuild: can't create output file %s\n", outpath);
    return 1;
  }
  bool ok = fwrite(out.buf.data(), 1, out.buf.size(), fp) == out.buf.size();
  if (fclose(fp) != 0) ok = false;
  if (!ok) {
    remove(outpath);
    fprintf(stderr, "irbuild: can't write output file %s\n", outpath);
    return 1;
  }
  return 0;
}
