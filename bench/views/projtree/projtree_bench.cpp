// projtree_bench: BuildProjectTrees over a generated program model of 200
// files, 2,000 functions and 5,000 file-scope variables (every fifth an
// array, every tenth a structure of three members), sorted into the three
// trees of the project browser. The windowed debugger runs in-process
// (headless, over the layer's harness); the best of five builds is printed
// (the limit is 1 s).
// A benchmark, not a test: ctest does not run it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../benchkit.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "harness.h"
#include "model/program.h"
#include "views/projwin.h"
#include "views/viewsvc.h"

namespace {

enum { FILES = 200, FUNCS = 10, VARS = 25 };

// The generated model; it is handed back before the debugger exits.
struct Model {
  std::vector<FileRecord> files = std::vector<FileRecord>(FILES);
  std::vector<FunctionRecord> funcs = std::vector<FunctionRecord>(FILES * (FUNCS + 1));
  std::vector<VarRecord> vars = std::vector<VarRecord>(FILES * (VARS + 1));
  std::vector<std::string> names;
  std::vector<DerivWord> dims = std::vector<DerivWord>(FILES * VARS, 8);
  TypeDesc *desc = nullptr;
  std::vector<std::string> membernames = {"x", "y", "z"};

  char *name(const std::string &s) {
    names.push_back(s);
    return names.back().data();
  }
  void build() {
    names.reserve(FILES * 64);
    desc = (TypeDesc *)calloc(1, sizeof(TypeDesc) + 4 * sizeof(VarRecord));
    for (int m = 0; m < 3; m++) {
      desc->members[m].name = membernames[m].data();
      desc->members[m].type = 4;
      desc->members[m].cls = DT_SC_MEMBER;
    }
    static DerivWord structderiv[1];
    structderiv[0] = (DerivWord)desc;
    for (int f = 0; f < FILES; f++) {
      char buf[32];
      // Names in a shuffled order, so that the sorted insertion works.
      snprintf(buf, sizeof buf, "m%03d.c", (f * 37) % FILES);
      FileRecord &file = files[f];
      file.name = name(buf);
      file.next = f + 1 < FILES ? &files[f + 1] : nullptr;
      FunctionRecord *fn = &funcs[f * (FUNCS + 1)];
      file.functions = fn;
      for (int i = 0; i <= FUNCS; i++) {
        fn[i].file = &file;
        fn[i].next = i < FUNCS ? &fn[i + 1] : nullptr;
        snprintf(buf, sizeof buf, "fn%d_%03d", (i * 7) % FUNCS, (f * 37) % FILES);
        fn[i].name = name(i < FUNCS ? buf : ".");
        fn[i].params = name("a, b");
      }
      VarRecord *v = &vars[f * (VARS + 1)];
      fn[FUNCS].vars = v;
      fn[FUNCS].varsend = v + VARS;
      for (int i = 0; i < VARS; i++) {
        snprintf(buf, sizeof buf, "v%02d_%03d", (i * 11) % VARS, (f * 37) % FILES);
        v[i].name = name(buf);
        v[i].owner = &fn[FUNCS];
        v[i].cls = DT_SC_EXTERN;
        v[i].type = 4;
        if (i % 5 == 1) {
          v[i].type = dt_derive(4, DT_DERIV_ARRAY);
          v[i].deriv = &dims[f * VARS + i];
        } else if (i % 10 == 2) {
          v[i].type = DT_TC_STRUCT;
          v[i].deriv = structderiv;
        }
      }
    }
    dbgmodel.filechain = &files[0];
  }
  ~Model() { free(desc); }
};

}  // namespace

int main() {
  std::string dir = benchkit::tempdir("projtree_bench");
  if (dir.empty()) return 1;
  setenv("TQ_SETTINGS_DIR", dir.c_str(), 1);
  setenv("TQ_DISPLAY", "none", 1);
  double best = 1e9;
  size_t items = 0;
  Model model;
  harness::WhenIdle([&] {
    model.build();
    for (int i = 0; i < 5; i++) {
      auto t0 = std::chrono::steady_clock::now();
      BuildProjectTrees(1);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    for (int t = 0; t < 3; t++) items += harness::TreeNodes(ProjectTree(t)).size();
    DestroyProjectTrees();
    dbgmodel.filechain = nullptr;
    if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
  });
  TevWinMain("-b -v", SW_SHOWNORMAL);
  printf("BuildProjectTrees: %d files, %d functions, %d variables, %zu items: %.3f s (limit 1 s)\n", FILES,
         FILES * FUNCS, FILES * VARS, items, best);
  return best < 1.0 ? 0 : 1;
}
