// Every export of tevapi.exports called as a careless or hostile extension
// calls it: null pointers, foreign handles, negative and huge sizes and
// counts, long texts. Each must answer (its error, or nothing), never end
// the debugger. The list of calls is made from the exports list at build
// time (exports.inc): a new export is called here without a line of this
// file, its arguments chosen from its declared parameter types (a type
// this file does not know stops the build, which says which).
//
// Each export runs in a child process of its own, on a loaded program, and
// the child then runs the target, loads the program again and resets it, so
// that a callback or hook registered with a null function is reached too.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "api/contract/tevapi.h"
#include "command/dispatch.h"
#include "command/runloop.h"
#include "command/runstate.h"
#include "enginetest.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "model/program.h"
#include "progbuild.h"
#include "testkit.h"

using namespace testkit;

namespace {

// The caller's buffers: zeroed before every call, larger than anything an
// export writes for its caller (a register block, a disassembly, a list of
// sections) so that only a fault of the export shows.
alignas(16) unsigned char scratch[1 << 16];
// A long text holding what a format or a path would take for itself.
char longtext[1 << 16];
const char *longcursor;

// The rounds of arguments: 0-2 null pointers with zero, negative (all bits)
// and the smallest numbers; 3-4 the caller's buffers with negative and the
// smallest numbers (an unsigned one near the top of the address space); 5
// long texts, foreign handles and the largest signed numbers.
enum { ROUNDS = 6 };

// Pointers to the debugger's own records: an extension passes back only
// what an export handed out, and a record it made up cannot be told from a
// real one. These get null (and the records that a program load made).
template <class T>
constexpr bool isrecord =
    std::is_same_v<T, FileRecord> || std::is_same_v<T, LineRecord> || std::is_same_v<T, VarRecord> ||
    std::is_same_v<T, FunctionRecord> || std::is_same_v<T, CallFrame> || std::is_same_v<T, ValueNode> ||
    std::is_same_v<T, EngineSymbol>;

template <class T>
struct Hostile;   // no definition: a parameter type not known here

template <class T>
T pointer(int round) {
  using P = std::remove_cv_t<std::remove_pointer_t<T>>;
  if constexpr (std::is_function_v<P>) {
    return nullptr;   // a callback: never one that does not exist
  } else if constexpr (isrecord<P>) {
    return nullptr;
  } else {
    if (round < 3) return nullptr;
    if constexpr (std::is_same_v<P, char>) {
      if (round == 5) return (T)longtext;
    } else if constexpr (std::is_same_v<P, const char *> || std::is_same_v<P, char *>) {
      longcursor = longtext;
      if (round == 5) return (T)&longcursor;
    }
    return (T)(void *)scratch;
  }
}

template <class T>
T value(int round) {
  if constexpr (std::is_pointer_v<T>) {
    return pointer<T>(round);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    switch (round) {
      case 0: return 0;
      case 1: case 3: return (T)-1;
      case 2: case 4: return std::numeric_limits<T>::min();
      default: return std::numeric_limits<T>::max();
    }
  } else if constexpr (std::is_integral_v<T>) {
    switch (round) {
      case 0: return 0;
      case 1: return std::numeric_limits<T>::max();
      case 2: case 4: return (T)((T)1 << (sizeof(T) * 8 - 1));
      case 3: return (T)(std::numeric_limits<T>::max() - 15);
      default: return 16;
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    return round == 5 ? (T)1e300 : (T)-1;
  } else {
    return Hostile<T>::value(round);
  }
}

// The platform layer's handles: null, then a value no object has.
#define HOSTILE_HANDLE(H)                                                      \
  template <>                                                                  \
  struct Hostile<H> {                                                          \
    static H value(int round) { return round < 3 ? nullptr : (H)(uintptr_t)0x5a5a5a50; } \
  };
HOSTILE_HANDLE(HWND)
HOSTILE_HANDLE(HMENU)
HOSTILE_HANDLE(HINSTANCE)
HOSTILE_HANDLE(HFONT)
HOSTILE_HANDLE(HICON)
#undef HOSTILE_HANDLE

// Exports whose size argument is the size of the caller's buffer or of the
// memory it reads or writes: given the caller's buffers (rounds 3 and 4)
// they would be right to fill a length the buffer does not hold; those
// rounds pass them null.
bool sizedbycaller(const std::string &name) { return name == "ReadMemory" || name == "WriteMemory"; }

template <class R, class... A>
void call(R (*f)(A...), [[maybe_unused]] int round) {
  f(value<A>(round)...);
}
template <class R, class... A>
void call(R (*f)(A..., ...), int round) {
  // The texts after the fixed arguments end at a null one.
  f(value<A>(round)..., (const char *)(round == 5 ? longtext : nullptr), (const char *)nullptr);
}

struct Export {
  const char *name;
  void (*run)(int round);
};

#define EXPORT(name) {#name, [](int round) { call(&name, round); }},
const Export exports[] = {
#include "exports.inc"
};
#undef EXPORT

struct MisuseTest : EngineTest {
  std::string cwd;
  void SetUp() override {
    EngineTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    cmdstate.quietmode = 1;
    // A format in a text would be an argument read from nowhere.
    for (size_t i = 0; i + 1 < sizeof longtext; i++) longtext[i] = "%s%n/..\\|*\""[i % 12];
    longtext[sizeof longtext - 1] = 0;
  }
  void TearDown() override {
    freeprog();
    freedebug(1);
    free(loadstate.execname);
    loadstate.execname = nullptr;
    std::filesystem::current_path(cwd);
    EngineTest::TearDown();
  }
};

TEST_F(MisuseTest, EveryExportAnswersBadArguments) {
  // A program that loops over a store, so that memory hooks and the
  // per-step callbacks are reached when it runs.
  RunResult r = asmlink(temp.path(), "m.s",
            " xdef _main\n xdef __vle__\n_main: lis r4,1\n li r5,50\n mtctr r5\nl: stw r5,0(r4)\n lwz r6,0(r4)\n"
            " bdnz l\n dc.l 0\n__vle__:\n",
            "-x", "m.out", "-b .text=0x1000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  docmd("load m.out", 1);
  ASSERT_EQ(exits, "");
  ASSERT_GT(sizeof exports / sizeof *exports, 150u);

  // What one child left: its notes end with "done" when it came through.
  std::vector<std::string> failed;
  auto verdict = [&](const Export &e, int status) {
    std::ifstream in(temp.file(std::string(e.name) + ".log"));
    std::stringstream notes;
    notes << in.rdbuf();
    std::string text = notes.str();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.find("done\n") != std::string::npos) return;
    size_t cut = text.size() > 1 ? text.rfind('\n', text.size() - 2) : std::string::npos;
    std::string last = cut == std::string::npos ? text : text.substr(cut + 1);
    if (!last.empty() && last.back() == '\n') last.pop_back();
    failed.push_back(std::string(e.name) + " (" +
                     (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                          : "exit " + std::to_string(WEXITSTATUS(status))) +
                     ", last: " + last + ")");
  };
  // Four children at a time: each export alone in its process.
  std::vector<std::pair<pid_t, const Export *>> children;
  auto reap = [&] {
    int status = 0;
    pid_t pid = wait(&status);
    for (size_t i = 0; i < children.size(); i++)
      if (children[i].first == pid) {
        verdict(*children[i].second, status);
        children.erase(children.begin() + (long)i);
        return;
      }
  };
  for (const Export &e : exports) {
    std::string log = temp.file(std::string(e.name) + ".log");
    if (children.size() >= 4) reap();
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A hang is a finding too.
      alarm(60);
      FILE *note = fopen(log.c_str(), "w");
      for (int round = 0; round < ROUNDS; round++) {
        if ((round == 3 || round == 4) && sizedbycaller(e.name)) continue;
        fprintf(note, "%s round %d\n", e.name, round);
        fflush(note);
        memset(scratch, 0, sizeof scratch);
        e.run(round);
        // A run the export began on a thread of its own ends first.
        while (RunThreadActive()) usleep(1000);
      }
      fprintf(note, "%s: the target runs, loads and resets\n", e.name);
      fflush(note);
      docmd("istep 20", 1);
      docmd("go", 1);
      docmd("load m.out", 1);
      docmd("reset", 1);
      fprintf(note, "done\n");
      fclose(note);
      _exit(0);
    }
    children.emplace_back(pid, &e);
  }
  while (!children.empty()) reap();
  std::string all;
  for (const std::string &f : failed) all += f + "\n";
  EXPECT_EQ(all, "");
}

}  // namespace
