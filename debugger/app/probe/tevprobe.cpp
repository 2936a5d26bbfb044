// tevprobe: the debugger frame's services from the command line, for tests
// and reviews.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "frame/config.h"
#include "frame/displaybuf.h"
#include "frame/frame.h"
#include "api/contract/tevapi.h"
#include "frame/textview.h"
#include "winconsole.h"

// Runs one service of the frame per call: main picks a handler by the first argument and passes it
// the arguments after that. A wrong call or an unreadable file ends with 2, a service or output
// that fails with 1. The buffer command is the long path: it checks its OPs, loads the file into a
// view state on the stack, ties that state to a window that is never shown and sends the view
// messages to it. Its results collect in one string, written only after the last OP has run.
static int usage(void) {
  fputs("usage: tevprobe errtext N...   the message text of each number\n"
        "       tevprobe config         read and write DUZUZAD.INI as start-up and Save Configuration do\n"
        "       tevprobe buffer [-t TAB] [-v VISIBLE] FILE OP...\n"
        "                               FILE's text in a view (tab width TAB, 4; VISIBLE lines, 10; top line 0);\n"
        "                               OP: count, width N, widthtabs N, line N, linetabs N, plain N,\n"
        "                               measure, top N, show N\n"
        "       tevprobe append CAPACITY TEXT...\n"
        "                               the TEXTs appended at once to an empty buffer of that capacity\n",
        stderr);
  return 2;
}

// Two passes, so that one bad argument prints an error and no texts at all. The second pass can
// convert without checks because the first has accepted every argument.
static int errtext(int argc, char **argv) {
  for (int i = 0; i < argc; i++) {
    char *end;
    long n = strtol(argv[i], &end, 10);
    // The empty string needs its own test, since strtol reads it as 0 and stops at its end. With a
    // 64-bit long, a number too large even for strtol comes back as the largest or smallest long
    // and fails the range test, so errno is not needed.
    if (!*argv[i] || *end || n < -2147483647L - 1 || n > 2147483647L) {
      fprintf(stderr, "tevprobe: not a number: %s\n", argv[i]);
      return 2;
    }
  }
  for (int i = 0; i < argc; i++) printf("%s\n", GetErrorText((int)strtol(argv[i], nullptr, 10)));
  return 0;
}

// As start-up reads the settings, and as Save Configuration writes them with
// no window open.
static int config(void) {
  // Both reads come before the save, so that the save follows a start-up's reading instead of
  // running on untouched settings.
  ReadConfiguration();
  ReadViewRectangles();
  SaveConfiguration();
  return 0;
}

// A whole decimal number within [lo, hi].
static bool number(const char *s, long long lo, long long hi, long long *out) {
  // strtoll would take an empty string for 0 with nothing left over. On failure *out keeps its
  // value, which lets the options below hold their defaults in the same variables.
  if (!s || !*s) return false;
  char *end;
  errno = 0;
  long long v = strtoll(s, &end, 10);
  if (*end || errno || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The view of `buffer`: a window whose procedure answers the view messages
// through the text-view core, as the list windows do.
static LRESULT CALLBACK probeview(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The slot is zero until buffer() stores the view there, so the messages sent during creation go
  // to DefWindowProc.
  auto *v = (TextViewState *)GetWindowLongPtr(h, WW_PANE_STATE);
  LRESULT r;
  if (v && TextViewMessage(h, v, msg, wp, lp, 0, &r)) return r;
  return DefWindowProc(h, msg, wp, lp);
}

static int buffer(int argc, char **argv) {
  long long tab = 4, visible = 10;
  int i = 0;
  // Options come in pairs: with "-t 8 a.txt count", i moves from 0 to 2 and a.txt is the file. A
  // file name that starts with "-" is therefore read as an option.
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (!strcmp(argv[i], "-t") && number(argv[i + 1], 1, 256, &tab)) continue;
    if (!strcmp(argv[i], "-v") && number(argv[i + 1], 0, INT32_MAX, &visible)) continue;
    return usage();
  }
  if (i + 1 >= argc) return usage();
  const char *file = argv[i++];
  // Every OP is checked before anything is printed.
  static const char *const withnumber[] = {"width", "widthtabs", "line", "linetabs", "plain", "top", "show"};
  // The later loop relies on this check: it takes argv[++k] as the number without testing that
  // there is one.
  for (int k = i; k < argc; k++) {
    if (!strcmp(argv[k], "count") || !strcmp(argv[k], "measure")) continue;
    bool known = false;
    for (const char *op : withnumber) known |= !strcmp(argv[k], op);
    long long n;
    if (!known || k + 1 >= argc || !number(argv[k + 1], INT32_MIN, INT32_MAX, &n)) return usage();
    k++;
  }

  // The text goes straight into the view's buffer, sized from the file:
  // a large text is copied once.
  lookcfg.tabwidth = (int)tab;
  TextViewState view{};
  FILE *f = fopen(file, "rb");
  struct stat st;
  bool ok = f && fstat(fileno(f), &st) == 0;
  // A regular file of 100 bytes asks for 101. The size of a pipe or device says nothing about its
  // text, so those start at 65536, as does a file whose size plus one would not fit 32 bits.
  uint32_t size = ok && S_ISREG(st.st_mode) && st.st_size < UINT32_MAX ? (uint32_t)st.st_size + 1 : 65536;
  if (ok && !InitDisplayBuffer(&view.text, size)) {
    fclose(f);
    return 1;
  }
  bool appended = true;
  for (bool more = ok; more;) {
    static char chunk[65537];
    // One byte of the chunk stays free for the NUL that strlen and the append need.
    size_t n = fread(chunk, 1, sizeof chunk - 1, f);
    chunk[n] = 0;
    // The text ends at a NUL.
    more = n > 0 && strlen(chunk) == n;
    if (n && !AppendDisplayText(&view.text, chunk, nullptr)) more = appended = false;
    // Only an empty read is tested: an error after a partial read shows up on the next round, once
    // the bytes already read have been appended.
    if (!n && ferror(f)) ok = false;
  }
  if (f) fclose(f);
  if (!ok || !appended) {
    FreeDisplayBuffer(&view.text);
    if (!ok) fprintf(stderr, "tevprobe: cannot read %s\n", file);
    return ok ? 1 : 2;
  }
  view.vislines = (int32_t)visible;
  WNDCLASS wc{};
  wc.lpfnWndProc = probeview;
  wc.cbWndExtra = WW_PANE_WORDS;
  wc.lpszClassName = "TEVPROBEVIEW";
  RegisterClass(&wc);
  HWND pane = CreateWindowEx(0, "TEVPROBEVIEW", file, WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  if (!pane) {
    fprintf(stderr, "tevprobe: no window for the view\n");
    return 1;
  }
  // The window keeps a pointer to a local variable, so it must be destroyed before this function
  // returns. The pointer has to be in place before the first view message, or probeview would not
  // find the view.
  SetWindowLongPtr(pane, WW_PANE_STATE, (LONG_PTR)&view);
  // As the creator of a list window: the text built, then measured.
  SendMessage(pane, VM_RELAYOUT, 0, 0);

  std::vector<char> line;
  std::string out;
  for (int k = i; k < argc; k++) {
    const char *op = argv[k];
    long long n = 0;
    if (strcmp(op, "count") && strcmp(op, "measure")) number(argv[++k], INT32_MIN, INT32_MAX, &n);
    // Going through intptr_t keeps the sign, so that a negative line number reaches the view as
    // such.
    WPARAM wp = (WPARAM)(intptr_t)n;
    char num[64];
    if (!strcmp(op, "count")) {
      snprintf(num, sizeof num, "%lld\n", (long long)SendMessage(pane, VM_GETLINECOUNT, 0, 0));
      out += num;
    } else if (!strcmp(op, "width") || !strcmp(op, "widthtabs")) {
      // "width" has five letters, so op[5] is its closing NUL; in "widthtabs" it is the "t".
      UINT msg = op[5] ? VM_LINEWIDTHTABS : VM_LINEWIDTH;
      snprintf(num, sizeof num, "%lld\n", (long long)SendMessage(pane, msg, wp, 0));
      out += num;
    } else if (!strcmp(op, "line") || !strcmp(op, "linetabs") || !strcmp(op, "plain")) {
      UINT msg = !strcmp(op, "line") ? VM_GETLINE : !strcmp(op, "plain") ? VM_GETPLAINLINE : VM_GETLINETABS;
      // The size the header asks for: the width with TABs, plus one.
      line.resize((size_t)SendMessage(pane, VM_LINEWIDTHTABS, wp, 0) + 1);
      // The reply is taken as the length of the text, so the output is that count, a blank and
      // exactly that many bytes.
      LRESULT got = SendMessage(pane, msg, wp, (LPARAM)line.data());
      snprintf(num, sizeof num, "%lld ", (long long)got);
      out += num;
      out.append(line.data(), (size_t)got);
      out += '\n';
    } else if (!strcmp(op, "measure")) {
      // Measures the buffer directly, not through the window, so the result can be compared with
      // what the view answers to count and width.
      TextMeasure m = MeasureText(view.text.text, (int)tab, 0);
      snprintf(num, sizeof num, "lines %lld widest %lld\n", (long long)m.lines, (long long)m.widest);
      out += num;
    } else {
      SendMessage(pane, !strcmp(op, "top") ? VM_SETTOPLINE : VM_SHOWLINE, 0, (LPARAM)(intptr_t)n);
      // SendMessage returns after the procedure has run on this same view, so topline already
      // holds the outcome, which need not be the number asked for.
      snprintf(num, sizeof num, "%d\n", view.topline);
      out += num;
    }
  }
  // The window goes first, since its procedure still points at the view whose text is freed next.
  DestroyWindow(pane);
  FreeDisplayBuffer(&view.text);
  if (fwrite(out.data(), 1, out.size(), stdout) != out.size() || fflush(stdout)) {
    fprintf(stderr, "tevprobe: cannot write the output\n");
    return 1;
  }
  return 0;
}

static int append(int argc, char **argv) {
  long long capacity;
  if (argc < 1 || !number(argv[0], 0, UINT32_MAX, &capacity)) return usage();
  DisplayBuffer b;
  if (!InitDisplayBuffer(&b, (uint32_t)capacity)) return 1;
  std::vector<const char *> texts(argv + 1, argv + argc);
  // The null pointer ends the list; with no TEXT given the list is that null alone.
  texts.push_back(nullptr);
  int ok = AppendDisplayTexts(&b, texts.data());
  // Printed even when the append failed, so that the state a refused append leaves behind can be
  // seen.
  printf("capacity %u length %u free %u\n", b.capacity, b.length, b.free);
  FreeDisplayBuffer(&b);
  return ok ? 0 : 1;
}

int main(int argc, char **argv) {
  OpenStdFiles();
  if (argc < 2) return usage();
  if (!strcmp(argv[1], "errtext")) return errtext(argc - 2, argv + 2);
  if (!strcmp(argv[1], "config") && argc == 2) return config();
  if (!strcmp(argv[1], "buffer")) return buffer(argc - 2, argv + 2);
  if (!strcmp(argv[1], "append")) return append(argc - 2, argv + 2);
  return usage();
}
