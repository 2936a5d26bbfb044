// User procedures through their API (no command word defines them): bodies
// written with the line editor, calls with arguments, return, statements
// across body lines, printing, saving and removing; and pause and the loops
// in a windowed session of the platform layer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "progbuild.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/runstate.h"
#include "command/script.h"
#include "enginetest.h"
#include "frame/gui.h"
#include "harness.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "testkit.h"

using namespace testkit;

namespace {

struct ProcTest : EngineTest {
  char cwd[4096];
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    cmdstate.quietmode = 1;
    cmdstate.incmdfile = 1;
    engio.quietconsole = 1;
  }
  void TearDown() override {
    delprocs(nullptr);
    closechannels();
    freeprog();
    freedebug(1);
    engio.quietconsole = 0;
    EXPECT_EQ(chdir(cwd), 0);
    EngineTest::TearDown();
  }
  // Defines the procedure with the editor: the lines inserted into an
  // empty body.
  void define(const char *name, const std::string &lines) { edit(name, "i\n" + lines + ".\nq\n"); }
  void edit(const char *name, const std::string &commands) {
    writefile("edit.txt", commands);
    engio.input = fopen("edit.txt", "r");
    defproc(name);
    if (engio.input) fclose(engio.input);
    engio.input = nullptr;
  }
  std::string runline(const char *line) {
    out.clear();
    docmdline(line, 1);
    return out;
  }
};

TEST_F(ProcTest, ArgumentsReturnAndStatementsAcrossLines) {
  define("p", "mess \"[\\0][\\1][\\3][\\4]\\n\"\n");
  EXPECT_EQ(runline("p a b c"), "[3][a][c][]\n");
  EXPECT_EQ(runline("p;p x"), "[0][][][]\n[1][x][][]\n");
  // A substituted line may exceed any fixed buffer.
  std::string big(600, 'z');
  EXPECT_EQ(runline(("p " + big).c_str()), "[1][" + big + "][][]\n");

  define("q", "mess \"a\\n\"; return; mess \"b\\n\"\nmess \"c\\n\"\n");
  EXPECT_EQ(runline("q; x 1"), "a\n    1 = 1\n");

  define("w",
         "x /q .i = 0; while (.i < \\1) {\n"
         "  x /q .i = .i + 1\n"
         "  if (.i == 2)\n"
         "    mess \"two\\n\";\n"
         "  else mess \"%d\\n\", .i\n"
         "}\n"
         "do\n{ x /q .i = .i - 1 }\nwhile (.i > 0)\n;\n"
         "mess \"end %d\\n\", .i\n");
  EXPECT_EQ(runline("w 3"), "1\ntwo\n3\nend 0\n");
  // Procedures call procedures; an error ends its body line only.
  define("outer", "w 1\nif (x\nmess \"after \\0\\n\"\n");
  EXPECT_EQ(runline("outer 7 8"), "1\nend 0\n#error: if: syntax error\nafter 2\n");
  define("open", "{ mess \"a\\n\"\n");
  EXPECT_EQ(runline("open"), "a\n#error: {}: syntax error\n");
}

TEST_F(ProcTest, NamesAndStatementWords) {
  // A procedure named like a statement word's start is no statement.
  define("done", "mess \"D\\1\\n\"\n");
  define("iffy", "mess \"I\\n\"\n");
  EXPECT_EQ(runline("done 1; iffy; do done 2; while (0);"), "D1\nI\nD2\n");
  // A procedure hides a keyword of the same name.
  define("x", "mess \"X\\n\"\n");
  EXPECT_EQ(runline("x 5"), "X\n");
  defproc("9x");
  defproc("a-b");
  EXPECT_EQ(out, "X\n#error: incorrect function name\n#error: incorrect function name\n");
  // A body emptied by the editor removes the procedure.
  edit("x", "1,$d\nq\n");
  EXPECT_EQ(findproc("x"), nullptr);
  out.clear();
  listprocs();
  EXPECT_EQ(out, "    done\n    iffy\n");
}

TEST_F(ProcTest, PrintWriteAndRemove) {
  RunResult r = asmlink(temp.path(), "p.s", "main:\n\tli r3,7\n\tblr\n\txdef main\n", "-xx", "p.lnk", "-b .text=0x1000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  docmd("load p.lnk", 1);
  define("p", "mess \"one\\n\"\nmess \"two\\n\"\n");
  define("q", "x 1\n");
  EXPECT_EQ(runline("print p; print q"), "p:\n1: mess \"one\\n\"\n2: mess \"two\\n\"\nq:\n1: x 1\n");
  runline("write /f procs.txt");
  EXPECT_EQ(readfile("procs.txt"), "c p\nmess \"one\\n\"\nmess \"two\\n\"\nc q\nx 1\n");

  // A running procedure is neither removed nor edited.
  findproc("p")->running = 1;
  out.clear();
  delprocs(nullptr);
  defproc("p");
  EXPECT_EQ(out, "#error: p on line: cannot remove\n#error: p on line: cannot remove\n");
  ASSERT_NE(findproc("p"), nullptr);
  EXPECT_EQ(findproc("q"), nullptr);
  findproc("p")->running = 0;
  delprocs("p");
  EXPECT_EQ(procs, nullptr);
}

// The windowed session: a key ends pause, the messages taken meanwhile are
// dispatched and a close request survives; Escape ends a loop.
int usermessages;
LRESULT CALLBACK countingproc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 7) usermessages++;
  return DefWindowProc(h, m, w, l);
}

TEST_F(ProcTest, PauseAndLoopsInAWindowedSession) {
  harness::Reset();
  WNDCLASS wc{};
  wc.lpfnWndProc = countingproc;
  wc.lpszClassName = "PauseWnd";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND w = CreateWindow("PauseWnd", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                        nullptr);
  SetFocus(w);
  harness::Pump();
  guiwnds.mainwnd = w;
  usermessages = 0;
  // What arrives while the pause waits (what came before it the dispatcher
  // has already taken).
  // The list is copied: its array ends with the call, before the thread runs.
  auto later = [w](std::initializer_list<UINT> list) {
    return std::thread([w, messages = std::vector<UINT>(list)] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (UINT m : messages) PostMessage(w, m, m == WM_KEYDOWN ? VK_RETURN : 0, 0);
    });
  };
  std::thread t = later({WM_USER + 7, WM_KEYDOWN});
  EXPECT_EQ(runline("pause; x 1"), "    1 = 1\n");
  t.join();
  EXPECT_EQ(usermessages, 1);

  t = later({WM_CLOSE});
  runline("pause");
  t.join();
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_CLOSE);
  EXPECT_EQ(m.hwnd, w);

  harness::Char(27);
  EXPECT_EQ(runline("while (1) {x /q 1}; x 2"), "#error: while: interrupted\n");
  harness::Char(27);
  EXPECT_EQ(runline("do {x /q 1} while (1);"), "#error: do: interrupted\n");
  stopreq.stopflag = 0;
  guiwnds.mainwnd = nullptr;
  DestroyWindow(w);
  harness::Reset();
}

}  // namespace
