// srcview_bench: the source views' two figures. Colour: a generated C file
// of 10,000 lines coloured against a program model whose file scope holds
// 1,000 names (500 #defines, 500 typedefs), which every word of the file is
// looked up among (limit 1 s). Repaint: one full repaint of a 50-line pane
// showing that text at its last page (limit 5 ms).
// A benchmark, not a test: ctest does not run it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "model/program.h"
#include "model/target.h"
#include "views/srcfile.h"
#include "views/srcview.h"
#include "views/viewsvc.h"

namespace {

struct Setup {
  std::string dir;
  FileRecord *names = nullptr;
  std::string big;   // the raw 10,000-line file
  bool ok = false;
};

void quietsink(const char *, int) {}

// names.c: the 1,000 file-scope names, compiled with its typedefs and
// macros in the debug tables and loaded; big.c: 10,000 lines that use them.
Setup &setup() {
  static Setup s;
  static bool done;
  if (done) return s;
  done = true;
  s.dir = benchkit::tempdir("srcview_bench");
  if (s.dir.empty()) return s;
  setenv("TEMP", s.dir.c_str(), 1);
  std::string names;
  for (int i = 0; i < 500; i++) {
    names += "#define LIMIT" + std::to_string(i) + " " + std::to_string(i) + "\n";
    names += "typedef int type" + std::to_string(i) + ";\n";
  }
  names += "type1 g;\nint main(void)\n{\n\tg = LIMIT7;\n\treturn g;\n}\n";
  benchkit::writetext(s.dir + "/names.c", names);
  benchkit::writetext(s.dir + "/start.s", " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  std::string bin = BINDIR "/";
  std::string cmd = "cd '" + s.dir + "' && '" + bin + "tqppc' +debug -p-xx names.c >/dev/null && '" + bin +
                    "tappc' start.s && '" + bin + "tlppc' -o prog.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 " +
                    "-b .bss=0x10000 start.o names.o";
  if (system(cmd.c_str()) != 0) return s;
  SetOutputWindow(quietsink);
  initengine();
  cmdstate.quietmode = 1;
  docmd(("load " + s.dir + "/prog.out").c_str(), 0);
  s.names = findfile("names.c");
  for (int i = 1; i <= 10000; i++) {
    std::string n = std::to_string(i % 500);
    s.big += "\ttype" + n + " v" + std::to_string(i) + " = LIMIT" + n + " + strlen(p); /* line " +
             std::to_string(i) + " */\n";
  }
  s.ok = s.names != nullptr;
  return s;
}

void Colour10000Lines(benchmark::State &st) {
  Setup &s = setup();
  if (!s.ok) {
    st.SkipWithError("the program model could not be built");
    return;
  }
  for (auto _ : st) {
    char *text = TokeniseSource("big.c", s.big.data(), s.big.size(), SRC_C, s.names);
    benchmark::DoNotOptimize(text);
    free(text);
  }
}
BENCHMARK(Colour10000Lines)->Unit(benchmark::kMillisecond);

LRESULT CALLBACK parentproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

void RepaintLastPage(benchmark::State &st) {
  Setup &s = setup();
  if (!s.ok) {
    st.SkipWithError("the program model could not be built");
    return;
  }
  harness::Reset();
  RegisterTevResources(FrameInstance());
  RegisterSourceViewClass();
  ReadConfiguration();
  WNDCLASS wc{};
  wc.lpfnWndProc = parentproc;
  wc.lpszClassName = "BENCHHOST";
  RegisterClass(&wc);
  // 50 lines of 15 pixels, 120 columns of 8.
  HWND host = CreateWindow("BENCHHOST", "b", WS_POPUP | WS_VISIBLE, 0, 0, 960, 750, nullptr, nullptr, nullptr, nullptr);
  TextViewState *v = new TextViewState{};
  v->kind = VIEW_SOURCE;
  v->name = "names.c";
  HWND pane = CreatePane(host, v, "CSRC_MENU", 0);
  MoveWindow(pane, 0, 0, 960, 750, TRUE);
  ShowWindow(pane, SW_SHOW);
  SendMessage(pane, VM_SETFONT, (WPARAM)lookcfg.fonts[FONT_SRC].font, 0);
  SetPaneText(v, TokeniseSource("big.c", s.big.data(), s.big.size(), SRC_C, s.names));
  SendMessage(pane, VM_LAYOUT, 0, 0);
  SendMessage(pane, VM_SETTOPLINE, 0, 10000);
  harness::Pump();
  for (auto _ : st) {
    InvalidateRect(pane, nullptr, TRUE);
    UpdateWindow(pane);
  }
  st.counters["lines"] = v->vislines;
  st.counters["top"] = v->topline;
  DestroyWindow(host);
}
BENCHMARK(RepaintLastPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
