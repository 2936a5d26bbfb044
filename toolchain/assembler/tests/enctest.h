// Assembles a source in this process and collects what the encoder emits in
// the last pass: each instruction with its address, line and relocation item,
// and the error output.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "encode.h"
#include "testkit.h"

namespace enctest {

struct Emitted {
  long line;             // in the source given
  int32_t here;
  InsnOut out;
  std::string symbol;    // of the relocation item (the symbol itself is gone after the run)
};

struct Run {
  std::vector<Emitted> insns;
  std::string errors;
};

// Every instruction of every pass, when a test asks for it.
struct Traced {
  int pass;
  long line;
  uint8_t length;
};
inline std::vector<Traced> *trace;

inline std::vector<Emitted> *collected;
inline unsigned collectedrun;

inline void collect(const InsnOut &out) {
  if (asmrun().pass.runs != collectedrun) {   // a later pass repeats the work
    collected->clear();
    collectedrun = asmrun().pass.runs;
  }
  if (trace) trace->push_back({asmrun().pass.pass, current_line() - 1, out.length});
  std::string sym;
  if (out.hasreloc && out.reloc.value.sym) sym.assign(out.reloc.value.sym->name, out.reloc.value.sym->namelen);
  collected->push_back({current_line() - 1, here(), out, sym});
}

// A first line declares the external "ext"; lines count from the source given. Options: "a" absolute sections, a processor name starting with "v" for VLE mode.
inline Run assemble(const std::string &source, bool absolute = false, const char *proc = nullptr) {
  static bool keywords;
  if (!keywords) {
    enter_keywords();
    keywords = true;
  }
  Run run;
  testkit::TempDir dir;
  static std::string src, errs;
  src = dir.file("t.s");
  errs = dir.file("t.err");
  testkit::writefile(src, " xref ext\n" + source);
  asmrun().opts = AsmOptions{};
  asmrun().opts.d[0] = ARGLIST_CAP;
  asmrun().opts.i[0] = ARGLIST_CAP;
  asmrun().opts.a = absolute;
  asmrun().opts.proc = proc;
  reset_symbols();
  enter_registers();
  asmrun().pass.errfile = fopen(errs.c_str(), "w");
  collected = &run.insns;
  collectedrun = asmrun().pass.runs - 1;
  asmrun().insn_watch = collect;
  assemble_file(src.c_str());
  asmrun().insn_watch = nullptr;
  fclose(asmrun().pass.errfile);
  asmrun().pass.errfile = nullptr;
  run.errors = testkit::readfile(errs);
  drop_file_symbols();
  input_reset_file();
  return run;
}

}  // namespace enctest
