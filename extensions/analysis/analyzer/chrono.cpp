// The function chronology: the intervals each function was the executing
// one, on a common time axis (a performance window of kind 16) or listed in
// a report file (*.chr).
#include <algorithm>
#include <cstring>

#include "analyzer.h"

namespace {

// The function the target is stopped in has an interval in progress: its
// entry stamp in the current block at the index of the closed calls.
bool opencall(const FunctionRecord *fn) {
  // Before the chronology was ever on for this program there are no blocks to look at, so the call
  // stack is not even asked for.
  if (!analyzer.chronoever) return false;
  CallFrame *top = tev.GetCurrentStack();
  // A function that never got a block has a null chronocur. A true answer therefore lets the
  // callers read the current block's entry at chronopos without a further check.
  return top && top->func && top->func->name && strcmp(top->func->name, fn->name) == 0 && fn->chronocur;
}

// Only the current block is partly filled: chronopos is the number of closed calls in it. A block
// before it in the chain counts as full.
int closedin(const FunctionRecord *fn, const ChronologyBlock *b) { return b == fn->chronocur ? (int)fn->chronopos : (int)CHRONOSLOTS; }

// Appends ten bytes: the mark, the letter H and two 32-bit stamps, high byte first, so 0x00012345
// goes out as 00 01 23 45. The stamp bytes may look like a newline or a zero, so a reader has to
// step over them by size.
void bar(std::string &s, uint32_t a, uint32_t b) {
  s += (char)PB_BAR;
  s += 'H';
  for (uint32_t v : {a, b})
    for (int sh = 24; sh >= 0; sh -= 8) s += (char)(v >> sh);
}

std::string line(uint32_t enter, uint32_t exit) {
  // The difference is taken in 32 bits, so an interval across a counter wrap still comes out
  // right: enter 0xFFFFFFF0 and exit 0x10 give 32 cycles.
  return Format("     %.10li       %.10li      %.10li\n\r", (long)enter, (long)exit, (long)(uint32_t)(exit - enter));
}

void functionreport(std::string &s, const FunctionRecord *fn) {
  s += std::string("\n\r           Function: ") + fn->name + "()\n\r";
  s += "          Enter             Exit          Cycles\n\r";
  for (const ChronologyBlock *b = fn->chrono; b; b = b->next) {
    int n = closedin(fn, b);
    for (int k = 0; k < n; k++) s += line(b->entry[k], b->exit[k]);
    // The chain may go on past the current block; what follows is not counted as filled.
    if (b == fn->chronocur) break;
  }
  // The running interval has no exit yet, so the present cycle count stands in for it.
  if (opencall(fn)) s += line(fn->chronocur->entry[fn->chronopos], tev.GetCycleCount());
}

}  // namespace

// Works in two passes: the first finds the earliest entry and the longest name, the second writes
// the lines. The painter scales the bars with minstamp and endstamp, so both must belong to this
// text.
void BuildChronologyText(HWND, PerfPane *p) {
  p->endstamp = tev.GetCycleCount();
  p->minstamp = 0xffffffffu;
  size_t longest = 0;
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
    if (f->flags & 1) continue;
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
      if (!FunctionTaken(fn)) continue;
      longest = std::max(longest, strlen(fn->name));
      for (const ChronologyBlock *b = fn->chrono; b; b = b->next) {
        int n = closedin(fn, b);
        for (int k = 0; k < n; k++) p->minstamp = std::min(p->minstamp, b->entry[k]);
        if (b == fn->chronocur) break;
      }
      // An interval in progress starts on the axis too.
      if (opencall(fn)) p->minstamp = std::min(p->minstamp, fn->chronocur->entry[fn->chronopos]);
    }
  }
  // Two leading blanks, the name and "()" make the longest name plus 4 columns, so the bars start
  // right after it: "main" alone gives column 8.
  p->namecol = (int)longest + 4;
  std::string s = "\n\n    Function Chronology    \n\n";
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
    if (f->flags & 1) continue;
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
      if (!FunctionTaken(fn)) continue;
      bool titled = false;
      // The name is written with the first interval, so a function without intervals leaves no
      // line.
      auto title = [&] {
        if (!titled) s += std::string("  \x01\x03\x15" "E") + fn->name + "\x1a()\x01\x01";
        titled = true;
      };
      for (const ChronologyBlock *b = fn->chrono; b; b = b->next) {
        int n = closedin(fn, b);
        for (int k = n - 1; k >= 0; k--) {
          title();
          bar(s, b->entry[k], b->exit[k]);
        }
        if (b == fn->chronocur) break;
      }
      if (opencall(fn)) {
        title();
        // Ends at the same stamp as the axis, so the bar reaches the right edge.
        bar(s, fn->chronocur->entry[fn->chronopos], p->endstamp);
      }
      if (titled) s += " \n";
    }
  }
  // The length is passed along because the stamps can contain zero bytes.
  AppendBytes(&p->view.buf, (uint32_t)s.size(), s.data());
}

void WriteChronologyReport(int scope, const char *name) {
  static const ReportFile chr = {"Chronology Files(*.chr)\0*.chr\0All Files(*.*)\0*.*\0", "chr", "Save Chronology Data",
                                 true};
  WriteReport(chr, [&] {
    std::string s = "\n\r                     Chronology Data \n\r";
    auto file = [&](const FileRecord *f) {
      s += std::string("\n\r     File: ") + f->name + "\n\r";
      for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
        if (FunctionTaken(fn)) functionreport(s, fn);
    };
    if (scope == 1) {
      for (FileRecord *f = tev.GetFileChain(); f; f = f->next)
        if (!(f->flags & 1)) file(f);
    } else if (scope == 2) {
      // A missing or unknown name leaves just the heading in the report.
      if (FileRecord *f = name ? tev.GetFileInfo(name) : nullptr) file(f);
    } else if (FunctionRecord *fn = name ? tev.GetFunctionInfo(name, nullptr) : nullptr) {
      functionreport(s, fn);
    }
    return s;
  });
}
