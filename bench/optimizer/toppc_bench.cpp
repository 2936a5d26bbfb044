// Times toppc on a generated file of functions in the generator's dialect:
// frames, loads and stores, arithmetic, compares with branches to labels,
// counted loops and calls with their use lines. Run it from the build tree:
//   bench/optimizer/toppc_bench [functions] [instructions]
// It prints the time for the given size and for functions half as long.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

static std::string GenerateFile(int functions, int insns, unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
  auto reg = [&]() { return "r" + std::to_string(3 + pick(10)); };
  std::string s = ";\tgenerated\n;\n;\n\tswitch\t.text\n";
  int label = 1;
  for (int f = 0; f < functions; f++) {
    s += "_f" + std::to_string(f) + ":\nFL:\n\tsubi\tr1,r1,32\n\tmflr\tr0\n\tstw\tr0,36(r1)\n";
    int n = 3, open = 0;
    while (n < insns - 4) {
      switch (pick(12)) {
      case 0: case 1:
        s += "\tlwz\t" + reg() + "," + std::to_string(4 * pick(6)) + "(" + reg() + ")\n";
        break;
      case 2:
        s += "\tstw\t" + reg() + "," + std::to_string(4 * pick(6)) + "(r1)\n";
        break;
      case 3: case 4:
        s += "\tadd\t" + reg() + "," + reg() + "," + reg() + "\n";
        break;
      case 5:
        s += "\tli\t" + reg() + "," + std::to_string(pick(100)) + "\n";
        break;
      case 6:
        s += "\taddi\t" + reg() + "," + reg() + "," + std::to_string(pick(16)) + "\n";
        break;
      case 7:
        // A forward branch to a label a few lines on.
        s += "\tcmpwi\t" + reg() + ",0\n\tbeq\tL" + std::to_string(label) + "\n\tli\t" + reg() + ",1\n\tmr\t" +
             reg() + "," + reg() + "\nL" + std::to_string(label) + ":\n";
        label++;
        n += 3;
        break;
      case 8: {
        // A counted loop.
        int l = label++;
        s += "\tli\tr0,8\n\tmtctr\tr0\nL" + std::to_string(l) + ":\n\tlwz\tr5,0(r4)\n\tadd\tr6,r6,r5\n\taddi\tr4,r4,4\n"
             "\tbdnz\tL" + std::to_string(l) + "\n";
        n += 5;
        break;
      }
      case 9:
        s += "\tmr\tr3," + reg() + "\n\tuse\t(r3)\n\tbl\t_g" + std::to_string(pick(5)) + "\n";
        n += 1;
        break;
      case 10:
        s += "\textsh\t" + reg() + "," + reg() + "\n";
        break;
      default:
        s += "\tslwi\t" + reg() + "," + reg() + "," + std::to_string(1 + pick(4)) + "\n";
        break;
      }
      n++;
    }
    (void)open;
    s += "\tlwz\tr0,36(r1)\n\tmtlr\tr0\n\taddi\tr1,r1,32\n\tuse\t(r3)\n\tblr\nFL:\n";
  }
  s += "\tend\n";
  return s;
}

static double TimeRun(const std::string &file) {
  std::string cmd = std::string(TOPPC_PATH) + " -o /dev/null " + file;
  auto t0 = std::chrono::steady_clock::now();
  int rc = system(cmd.c_str());
  auto t1 = std::chrono::steady_clock::now();
  if (rc != 0) {
    fprintf(stderr, "toppc_bench: toppc failed on %s\n", file.c_str());
    exit(1);
  }
  return std::chrono::duration<double>(t1 - t0).count();
}

int main(int argc, char **argv) {
  int functions = argc > 1 ? atoi(argv[1]) : 200;
  int insns = argc > 2 ? atoi(argv[2]) : 500;
  for (int size : {insns, insns / 2}) {
    char name[] = "/tmp/toppc_benchXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return 1;
    std::string text = GenerateFile(functions, size, 1);
    if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) return 1;
    close(fd);
    double best = 1e9;
    for (int i = 0; i < 3; i++) {
      double t = TimeRun(name);
      if (t < best) best = t;
    }
    unlink(name);
    printf("%d functions of %d instructions: %.3f s\n", functions, size, best);
  }
  return 0;
}
