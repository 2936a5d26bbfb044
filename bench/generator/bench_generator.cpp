// Code for one statement of nesting depth N with only r11 and r12 free
// above eight parameters: the evaluation orders retry at every binary node.
// The outcomes remembered per statement keep this polynomial.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "gen.h"
#include "irtext.h"

static std::string nested(int depth) {
  std::string t = "(leaf int #0 -8 4 1)";
  for (int i = 0; i < depth; i++) {
    const char *op = i % 2 ? "mul" : "add";
    t = std::string("(") + op + " int (leaf int #0:81\"g\" 0 0 1) " + t + ")";
  }
  std::string s =
      "IrHeader kind=0xcb target=0x0c flags=0x00 version=0xff tag=0x12 texts=\"tpppc\",\"V4.10.2\",\"02 Nov 2011\"\n"
      "IR_FUNC name=#0:84\"f\" space=0x0000 size=0\n";
  for (int i = 0; i < 8; i++) s += "IR_ARG type=int offset=" + std::to_string(4 * i) + " kind=0\n";
  s += "IR_ARGAREA size=32\nIR_REGS int=0x3fffc float=0x0 calls=0\nIR_FRAME offset=-16\n";
  s += "IR_EXPR tree=(assign int (leaf int #0 -12 4 1) " + t + ")\nIR_RETURN\nIR_ENDFUNC\n";
  return s;
}

static void Nested(benchmark::State &state) {
  IrOut ir;
  iropen(ir, nullptr);
  std::string errs;
  if (!irparsetext(nested((int)state.range(0)), ir, errs)) {
    state.SkipWithError(errs.c_str());
    return;
  }
  char path[] = "/tmp/bench_generator_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, ir.buf.data(), ir.buf.size()) != (ssize_t)ir.buf.size()) {
    state.SkipWithError("cannot write the input");
    return;
  }
  close(fd);
  char prog[] = "tgppc", o[] = "-o", null[] = "/dev/null";
  for (auto _ : state) {
    char *args[] = {prog, o, null, path, nullptr};
    benchmark::DoNotOptimize(generatormain(4, args));
  }
  remove(path);
}
BENCHMARK(Nested)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
