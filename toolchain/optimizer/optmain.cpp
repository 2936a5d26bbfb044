// The optimizer's main sequence: options, reading the input function by
// function at the generator's markers, and writing it out again.
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "opt.h"
#include "support.h"
#include "textlib.h"

static const char kVersion[] = "V4.3.4";
static const char kDate[] = "16 Nov 2011";

// The program frame's part of the run's state.
struct MainPart {
  FILE *outfile = nullptr;
  bool outCreated = false;          // the -o file exists and is ours to remove
  const char *shownsrc = nullptr;   // the source the driver's input stands for
};
MainPart *make_part(MainPart *) { return new MainPart(); }
void drop_part(MainPart *p) { delete p; }

namespace {
inline MainPart &my() { return *optrun().mainpart; }
}  // namespace

std::string OptMessagePrefix() {
  std::string s = progname;
  s += ": ";
  if (my().shownsrc) {
    s += my().shownsrc;
    s += ": ";
  }
  return s;
}

void OptFatal(const char *message, const char *arg) {
  std::string s = OptMessagePrefix();
  s += message;
  if (arg) s += arg;
  s += '\n';
  errout(s.c_str(), s.size());
  if (my().outCreated) {
    // The text written so far never takes the name: an old file stands.
    if (my().outfile) abandonoutput(my().outfile);
    my().outfile = nullptr;
  }
  exit(1);
}

void ResetFunction() {
  for (InsnNode *n = optrun().optstate.head; n;) {
    InsnNode *next = n->next;
    if ((n->kind & KIND_LABEL) && n->link.refs) delete n->link.refs;
    FreeNode(n);
    n = next;
  }
  optrun().optstate.head = optrun().optstate.tail = nullptr;
  optrun().optstate.labelChain = optrun().optstate.labelTail = nullptr;
  optrun().optstate.entryLabel = optrun().optstate.dentry = nullptr;
  optrun().optstate.ofst = 0;
  optrun().optstate.delay = 0;
  optrun().optstate.leaveAsWritten = 0;
  optrun().optstate.marksInUse = 0;
}

OptRun *currentopt;

OptRun::OptRun() { optstate.ruleName = ""; }

OptRun::~OptRun() {
  OptRunUse use(*this);
  ResetFunction();
}

// Reads one line of at most 511 characters; a longer line comes back in
// pieces. A '\r' before the line end is dropped, NUL bytes too.
static bool ReadLine(FILE *in, std::string &line) {
  line.clear();
  int c = getc(in);
  if (c == EOF) return false;
  for (;;) {
    if (c == '\n' || c == EOF) break;
    if (c != 0) line += (char)c;
    if (line.size() == 511) break;
    c = getc(in);
  }
  if (!line.empty() && line.back() == '\r' && c == '\n') line.pop_back();
  return true;
}

// A word that the parser takes for a mnemonic (suffixes "." and "o" off).
static bool WordIsMnemonic(const char *text) {
  size_t n = 0;
  while (text[n] && (isalnum((unsigned char)text[n]) || text[n] == '_' || text[n] == '.')) n++;
  if (n && text[n - 1] == '.') n--;
  if (n && text[n - 1] == 'o') n--;
  return n && LookupMnemonic(text, n) >= 0;
}

static void AcceptNode(InsnNode *n, bool inside);

// A label followed by an instruction on the same line: the label becomes a
// node of its own, kept and registered, and the rest is parsed as the next.
static void SplitLabelLine(InsnNode *n, bool inside) {
  n->kind &= (uint16_t)~KIND_LABELTEXT;
  const char *text = n->text;
  const char *colon = strchr(text, ':');
  const char *rest = colon + 1;
  while (*rest == ' ' || *rest == '\t') rest++;
  if (!WordIsMnemonic(rest)) return;
  std::string restText = rest;
  const char *w = text;
  while (*w == ' ' || *w == '\t') w++;
  size_t wl = 0;
  while (w + wl < colon && w[wl] != ' ' && w[wl] != '\t') wl++;
  std::string label(w, wl);
  label += ':';
  n->kind = KIND_LABEL | KIND_KEEP;
  SetNodeText(n, label.data(), label.size());
  RegisterLabel(n);
  InsnNode *r = ParseLine(restText.c_str());
  InsertAfter(n, r);
  AcceptNode(r, inside);
}

static void AcceptNode(InsnNode *n, bool inside) {
  if (!inside) {
    if (n->kind & KIND_INSN) n->kind |= KIND_KEEP;
  } else if (n->kind & KIND_LABEL) {
    if (strncmp(n->text, "LL", 2) == 0 || strncmp(n->text, "XL", 2) == 0) n->kind = KIND_OTHER;
    else RegisterLabel(n);
  }
  if ((n->kind & KIND_OTHER) && (n->kind & KIND_LABELTEXT) == KIND_LABELTEXT) SplitLabelLine(n, inside);
}

int ReadFunction(FILE *in) {
  if (optrun().optstate.fileEnded) return 0;
  int lines = 0, markers = 0;
  std::string line;
  while (ReadLine(in, line)) {
    lines++;
    InsnNode *n = ParseLine(line.c_str());
    if ((n->kind & KIND_OTHER) && ++optrun().optstate.otherLines == 3) {
      InsertAfter(optrun().optstate.tail, n);
      std::string h = "; Optimizer ";
      h += kVersion;
      h += " - ";
      h += kDate;
      InsertAfter(n, ParseLine(h.c_str()));
      AcceptNode(n, markers > 0);
      continue;
    }
    if ((n->kind & KIND_LABEL) && (strcmp(n->text, "FL:") == 0 || strcmp(n->text, "VL:") == 0)) {
      bool vl = n->text[0] == 'V';
      FreeNode(n);
      if (vl) {
        // The line before must not change; with none before it, nothing to do.
        if (optrun().optstate.tail) optrun().optstate.tail->kind |= KIND_KEEP;
        continue;
      }
      if (++markers == 1) {
        if (optrun().optstate.tail && (optrun().optstate.tail->kind & KIND_LABEL)) optrun().optstate.entryLabel = optrun().optstate.tail;
        continue;
      }
      return lines;
    }
    InsertAfter(optrun().optstate.tail, n);
    AcceptNode(n, markers > 0);
  }
  optrun().optstate.fileEnded = 1;
  return lines;
}

static void WriteInfoBlock(FILE *out) {
  std::string s = "\t.info\n\t.info\t\"";
  s += progname;
  s += ' ';
  s += kVersion;
  s += ":\"\n";
  if (optrun().optstate.keepComments) s += "\t.info\t\" -c\"\n";
  if (optrun().optstate.disableText) {
    s += "\t.info\t\" -d ";
    s += optrun().optstate.disableText;
    s += "\"\n";
  }
  if (optrun().optstate.keepDebugRegs) s += "\t.info\t\" -x\"\n";
  fwrite(s.data(), 1, s.size(), out);
}

static void PutText(const char *text, size_t n, void *out) { fwrite(text, 1, n, (FILE *)out); }

void WriteFunction(FILE *out) {
  // A statement whose code the rules removed keeps no line record: the
  // debugger would show it where the next statement's code runs. Only with
  // full debug information (a ".dentry" line), not the line-only form.
  CodelessLineFilter codeless(PutText, out);
  for (InsnNode *n = optrun().optstate.head; n;) {
    InsnNode *next = n->next;
    if ((n->kind & KIND_OTHER) && strcmp(n->text, "\t.info") == 0 && ++optrun().optstate.infoLines == 2) {
      codeless.flush();
      WriteInfoBlock(out);
    }
    n->next = n->prev = nullptr;
    WriteNode(n);
    if (!optrun().linebuf.empty() && optrun().linebuf.compare(0, 2, "XL") != 0) {
      optrun().linebuf += '\n';
      if (optrun().optstate.debugEntries) codeless.line(optrun().linebuf.data(), optrun().linebuf.size());
      else PutText(optrun().linebuf.data(), optrun().linebuf.size(), out);
    }
    n = next;
  }
  codeless.flush();
  optrun().optstate.head = optrun().optstate.tail = nullptr;
  ResetFunction();
}

static void CheckWritten(FILE *out) {
  if (ferror(out)) OptFatal("can't write ", optrun().optstate.outName ? optrun().optstate.outName : "standard output");
}

// The -o file is opened at the first text written: a run that fails before
// has neither emptied nor removed what the name held.
static void OpenOutput() {
  const char *name = optrun().optstate.outName;
  // Ctrl-C removes a partial output, but never a device named by -o.
  my().outfile = openoutput(name, "w", 0);
  if (!my().outfile) OptFatal("can't create ", (std::string(name) + ": " + strerror(errno)).c_str());
  my().outCreated = true;
}

static int optimize(int argc, char **argv);

int OptimizerMain(int argc, char **argv) {
  OptRun run;
  OptRunUse use(run);
  return optimize(argc, argv);
}

static int optimize(int argc, char **argv) {
  catchintr();
  toolversion = kVersion;
  tooldate = kDate;
  OptState &o = optrun().optstate;
  parseopts(&argc, &argv, "PPC Optimizer", "file",
            "c      keep original lines as comments", &o.keepComments,
            "d*     disable specific optimizations", &o.disableText,
            "o*     output file name", &o.outName,
            "v      print efficiency statistics", &o.stats,
            "x      keep registers for debug", &o.keepDebugRegs,
            (const char *)nullptr);
  if (argc < 1) return 0;
  my().shownsrc = shownsource(argv[0]);
  FILE *in = opensource(argv[0], "r");
  if (!in) OptFatal("can't open ", (std::string(argv[0]) + notregular(errno)).c_str());
  if (o.disableText) ParseDisableOption(o.disableText);
  if (o.outName) {
    // Opening the input for writing would empty it before it is read.
    if (outputisinput(o.outName, argv[0])) exit(1);
  } else {
    my().outfile = stdout;
  }
  while (ReadFunction(in)) {
    OptimizeFunction();
    Reorder();
    if (!my().outfile) OpenOutput();
    WriteFunction(my().outfile);
    CheckWritten(my().outfile);
  }
  if (ferror(in)) OptFatal("can't read ", argv[0]);
  if (!my().outfile) OpenOutput();
  fclose(in);
  if (o.stats) {
    std::string s = "opt: " + std::to_string(o.destructions) + " destructions, " +
                    std::to_string(o.modifications) + " modifications\n";
    errout(s.c_str(), s.size());
  }
  if (fflush(my().outfile) != 0) CheckWritten(my().outfile);
  CheckWritten(my().outfile);
  if (my().outfile != stdout) {
    FILE *f = my().outfile;
    my().outfile = nullptr;
    if (int err = finishoutput(f)) {
      intrfile(0, nullptr);
      OptFatal("can't write ", (std::string(o.outName) + ": " + strerror(err)).c_str());
    }
  }
  intrfile(0, nullptr);
  return 0;
}
