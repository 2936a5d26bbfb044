// File channels (fopen, fclose, rewind, remove, fwrite, fread) and pause.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>

#include "command/dispatch.h"
#include "command/expr.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/output.h"
#include "command/runstate.h"
#include "command/script.h"
#include "model/target.h"
#include "model/util.h"

namespace {

struct Channel {
  Channel *next;
  FILE *file;
  int32_t number;
  char name[];
};
Channel *channels;

Channel *findchannel(int32_t n) {
  for (Channel *c = channels; c; c = c->next)
    if (c->number == n) return c;
  return nullptr;
}

// A channel number: decimal, at most 10 characters.
const char *number(const char *p, int32_t *n) {
  char digits[12];
  int k = 0;
  if (*p == '-' || *p == '+') digits[k++] = *p++;
  while (k < 10 && isdigit((unsigned char)*p)) digits[k++] = *p++;
  digits[k] = 0;
  *n = (int32_t)strtol(digits, nullptr, 10);
  return p;
}

// A file name: up to the end of the command, trailing blanks dropped.
std::string filename(const char *p, const char **rest) {
  p = skipblanks(p);
  const char *end = p + strcspn(p, ";}");
  *rest = end;
  while (end > p && isblankch(end[-1])) end--;
  return std::string(p, (size_t)(end - p));
}

// Options of fopen (/a, /c:n) and of fwrite and fread (/c:n only). Answers
// the text after them, or null after reporting an error.
const char *channeloptions(const char *p, int *append, int32_t *channel, bool *given) {
  while (*p == '/' && !filenameword(p)) {
    for (p++; *p && !isblankch(*p) && *p != '/';) {
      char c = (char)toupper((unsigned char)*p);
      if (c == 'A' && append) {
        *append = 1;
        p++;
      } else if (c == 'C') {
        if (p[1] != ':') {
          puterr("Wrong option ", p, "\n", nullptr);
          return nullptr;
        }
        p = number(p + 2, channel);
        *given = true;
      } else {
        puterr("Unknown Option ", p, "\n", nullptr);
        return nullptr;
      }
    }
    p = skipblanks(p);
  }
  return p;
}

// The channel of fclose and rewind: [/c:]n.
Channel *namedchannel(const char *args, const char **rest) {
  const char *p = args;
  if (*p == '/') {
    if ((p[1] == 'c' || p[1] == 'C') && p[2] == ':') {
      p += 3;
    } else {
      puterr("Wrong option ", p, "\n", nullptr);
      *rest = p;
      return nullptr;
    }
  }
  int32_t n;
  p = number(skipblanks(p), &n);
  *rest = p;
  Channel *c = findchannel(n);
  if (!c) puterr("Unknown Channel:", std::to_string(n).c_str(), "\n", nullptr);
  return c;
}

}  // namespace

const char *cmd_fopen(const char *args, int) {
  int append = 0;
  int32_t n = 0;
  bool given = false;
  const char *p = channeloptions(args, &append, &n, &given);
  if (!p) return commandfailed(args);
  if (findchannel(n)) {
    puterr("Channel ", std::to_string(n).c_str(), " already used\n", nullptr);
    return commandfailed(p);
  }
  const char *rest;
  std::string name = filename(p, &rest);
  // Looked at, not opened: opening a FIFO to read waits for a writer, and
  // a channel on one would block its reads; a device is written through.
  struct stat st;
  bool exists = stat(name.c_str(), &st) == 0;
  if (exists && S_ISFIFO(st.st_mode)) {
    puterr("Can't Open:", name.c_str(), ": not a regular file\n", nullptr);
    return commandfailed(rest);
  }
  // An existing file is opened for update, so a shorter write keeps its tail.
  FILE *f = fopen(name.c_str(), append ? "a+" : exists ? "r+" : "w+");
  if (!f) {
    puterr("Can't Open:", name.c_str(), "\n", nullptr);
    return commandfailed(rest);
  }
  Channel *c = (Channel *)malloc(sizeof(Channel) + name.size() + 1);
  if (!c) {
    fclose(f);
    return commandfailed(rest);
  }
  c->file = f;
  c->number = n;
  memcpy(c->name, name.c_str(), name.size() + 1);
  c->next = channels;
  channels = c;
  return rest;
}

const char *cmd_fclose(const char *args, int) {
  const char *rest;
  Channel *c = namedchannel(args, &rest);
  if (!c) return commandfailed(rest);
  for (Channel **link = &channels; *link; link = &(*link)->next)
    if (*link == c) {
      *link = c->next;
      break;
    }
  bool ok = fclose(c->file) == 0;
  if (!ok) writefailed(c->name, errno);
  free(c);
  return ok ? rest : commandfailed(rest);
}

const char *cmd_rewind(const char *args, int) {
  const char *rest;
  Channel *c = namedchannel(args, &rest);
  if (!c) return commandfailed(rest);
  rewind(c->file);
  return rest;
}

const char *cmd_remove(const char *args, int) {
  const char *rest;
  std::string name = filename(args, &rest);
  if (remove(name.c_str()) != 0) {
    puterr("Can't remove file: ", name.c_str(), "\n", nullptr);
    return commandfailed(rest);
  }
  return rest;
}

void closechannels(void) {
  while (Channel *c = channels) {
    channels = c->next;
    if (fclose(c->file) != 0) writefailed(c->name, errno);
    free(c);
  }
}

// ---------------------------------------------------------------------------
// fwrite and fread: the channel, the quoted format and the argument list.

namespace {

struct Transfer {
  Channel *channel = nullptr;
  std::string format;     // as written, escapes not yet decoded
  const char *args = nullptr;   // the argument list
};

// The common start of fwrite and fread; false after reporting an error
// (*rest then is where the command ends).
bool transferstart(const char *text, Transfer *t, const char **rest) {
  int32_t n = 0;
  bool given = false;
  *rest = text;
  const char *p = channeloptions(text, nullptr, &n, &given);
  if (!p) return false;
  if (!given) {
    puterr(" Missing channel ", p, "\n", nullptr);
    return false;
  }
  t->channel = findchannel(n);
  if (!t->channel) {
    puterr(" Unknown Channel: ", std::to_string(n).c_str(), "\n", nullptr);
    return false;
  }
  p = skipblanks(p);
  if (*p != '"') {
    puterr("Missing Format ", p, "\n", nullptr);
    *rest = p;
    return false;
  }
  const char *end = p + 1;
  while (*end && *end != '"') end += *end == '\\' && end[1] ? 2 : 1;
  if (!*end) {
    puterr("Invalid Format: ", p, "\n", nullptr);
    *rest = end;
    return false;
  }
  t->format.assign(p + 1, (size_t)(end - p - 1));
  p = skipblanks(end + 1);
  if (*p == ',') p = skipblanks(p + 1);
  t->args = p;
  return true;
}

bool argsended(const char *p) { return !*p || *p == ';' || *p == '}'; }

// The next argument's text and value; false when the list has ended or the
// expression failed (reported).
ValueNode *nextarg(const char **cursor, bool *missing) {
  const char *p = skipblanks(*cursor);
  *missing = argsended(p);
  if (*missing) return nullptr;
  int error = 0;
  const char *q = p;
  ValueNode *node = xexpr(&q, &error, 1);
  if (error) {
    puterr(GetErrorText(error), ": ", node->text ? node->text : p, "\n", nullptr);
    xfree(node);
    *cursor = q;
    return nullptr;
  }
  q = skipblanks(q);
  if (*q == ',') q++;
  *cursor = q;
  return node;
}

bool isunsignedtype(uint32_t type) {
  if (isderived(type)) return true;
  unsigned c = basecode(type);
  return c == DT_TC_UCHAR || c == DT_TC_USHORT || c == DT_TC_UINT || c == DT_TC_ULONG || c == DT_TC_BOOL;
}

int32_t intvalue(const ValueNode *n) { return isfloating(n->type) ? truncdouble(n->value.d) : n->value.l; }

double doublevalue(const ValueNode *n) {
  if (isfloating(n->type)) return n->value.d;
  return isunsignedtype(n->type) ? (double)n->value.u : (double)n->value.l;
}

// snprintf into a string; false when the C library refuses the field.
template <typename... A>
bool appendf(std::string &out, const char *format, A... values) {
  int n = snprintf(nullptr, 0, format, values...);
  if (n < 0 || n > (1 << 24)) return false;
  size_t at = out.size();
  out.resize(at + (size_t)n + 1);
  snprintf(&out[at], (size_t)n + 1, format, values...);
  out.resize(at + (size_t)n);
  return true;
}

void formaterror(const char *rest) { puterr("Format Error (or missing args) at: ", rest, "\n", nullptr); }

// A decimal count of a format: digits, held below INT_MAX.
int formatcount(const char *f, size_t *i) {
  long v = 0;
  while (isdigit((unsigned char)f[*i])) {
    v = v * 10 + (f[*i] - '0');
    if (v > INT_MAX / 10) v = INT_MAX / 10;
    (*i)++;
  }
  return (int)v;
}

}  // namespace

const char *cmd_fwrite(const char *text, int) {
  Transfer t;
  const char *rest;
  if (!transferstart(text, &t, &rest)) return commandfailed(rest);
  const char *f = t.format.c_str();
  const char *args = t.args;
  std::string out;
  for (size_t i = 0; f[i]; i++) {
    if (f[i] == '\\') {
      const char *e = f + i;
      out += (char)unescape(&e, nullptr);
      i = (size_t)(e - f);
      continue;
    }
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    size_t start = i++;
    std::string directive = "%";
    while (f[i] && strchr("-+ #0", f[i])) directive += f[i++];
    int width = -1, precision = -1;
    // The next argument; a missing one names the rest of the format.
    auto takearg = [&]() {
      bool missing;
      ValueNode *v = nextarg(&args, &missing);
      if (!v && missing) formaterror(f + start);
      return v;
    };
    // A '*' takes its number from the next argument.
    auto starvalue = [&](int *out) {
      ValueNode *w = takearg();
      if (!w) return false;
      *out = intvalue(w);
      xfree(w);
      return true;
    };
    if (f[i] == '*') {
      i++;
      if (!starvalue(&width)) return commandfailed(args);
      if (width < 0) {
        directive += '-';
        width = width == INT_MIN ? INT_MAX : -width;
      }
    } else if (isdigit((unsigned char)f[i])) {
      width = formatcount(f, &i);
    }
    if (f[i] == '.') {
      i++;
      if (f[i] == '*') {
        i++;
        if (!starvalue(&precision)) return commandfailed(args);
      } else {
        precision = formatcount(f, &i);
      }
    }
    char length = 0;
    if (f[i] == 'h' || f[i] == 'l' || f[i] == 'L') length = f[i++];
    char conv = f[i];
    if (!conv || !strchr("diuoxXpceEfgG", conv)) {
      // Anything else, "%%" included, is written as it stands.
      out.append(f + start, conv ? i - start + 1 : i - start);
      if (!conv) break;
      continue;
    }
    if ((conv == 'e' || conv == 'E') && precision > 17) precision = 17;
    if (conv == 'f' && precision > 21) precision = 21;
    if (width >= 0) directive += '*';
    if (precision >= 0) directive += ".*";
    directive += conv == 'p' ? 'x' : conv;
    ValueNode *v = takearg();
    if (!v) return commandfailed(args);
    bool ok;
    int w = width < 0 ? 0 : width, pr = precision < 0 ? 0 : precision;
    auto put = [&](auto value) {
      if (width >= 0 && precision >= 0) return appendf(out, directive.c_str(), w, pr, value);
      if (width >= 0) return appendf(out, directive.c_str(), w, value);
      if (precision >= 0) return appendf(out, directive.c_str(), pr, value);
      return appendf(out, directive.c_str(), value);
    };
    if (strchr("eEfgG", conv)) {
      ok = put(doublevalue(v));
    } else if (conv == 'd' || conv == 'i' || conv == 'c') {
      int32_t x = intvalue(v);
      ok = put(length == 'h' && conv != 'c' ? (int)(int16_t)x : (int)x);
    } else {
      uint32_t x = (uint32_t)intvalue(v);
      ok = put(length == 'h' ? (unsigned)(uint16_t)x : (unsigned)x);
    }
    xfree(v);
    if (!ok) {
      formaterror(f + start);
      return commandfailed(args);
    }
  }
  args = skipblanks(args);
  if (!argsended(args)) {
    puterr("Too many arguments: ", args, "\n", nullptr);
    return commandfailed(args);
  }
  // Nothing is written for a command that failed.
  FILE *file = t.channel->file;
  if (fwrite(out.data(), 1, out.size(), file) != out.size() || fflush(file) != 0) {
    writefailed(t.channel->name, errno);
    clearerr(file);
    return commandfailed(args);
  }
  return args;
}

namespace {

// The characters of one input field, read as scanf reads them: at most the
// field width, with the first character that does not fit handed back. A
// field read past its longest valid start (such as "1e" before a letter)
// is moved back when the file can seek.
struct Field {
  FILE *file;
  long width;
  long start;
  std::string text;
  int ahead = -2;   // a character read and not taken; -2: none

  Field(FILE *f, long w) : file(f), width(w > 0 ? w : LONG_MAX), start(ftell(f)) {}
  int peek() {
    if ((long)text.size() >= width) return EOF;
    if (ahead == -2) ahead = getc(file);
    return ahead;
  }
  void take() {
    text += (char)ahead;
    ahead = -2;
  }
  bool takeif(const char *set) {
    int c = peek();
    if (c == EOF || !strchr(set, c)) return false;
    take();
    return true;
  }
  int digits(int base) {
    int n = 0;
    for (int c; (c = peek()) != EOF; n++) {
      int d = isdigit(c) ? c - '0' : isalpha(c) ? tolower(c) - 'a' + 10 : 99;
      if (d >= base) break;
      take();
    }
    return n;
  }
  // Keeps the first valid characters of the text; the rest goes back.
  void finish(size_t valid) {
    if (ahead >= 0) ungetc(ahead, file);
    ahead = -2;
    if (valid < text.size() && start >= 0) fseek(file, start + (long)valid, SEEK_SET);
    text.resize(valid);
  }
};

void skipspace(FILE *f) {
  int c;
  while ((c = getc(f)) != EOF && isspace(c)) {
  }
  if (c != EOF) ungetc(c, f);
}

// An integer field in the base (0: by its prefix, as %i); false when it has
// no digits.
bool intfield(Field &in, int base) {
  in.takeif("+-");
  size_t valid = 0;
  if ((base == 0 || base == 16) && in.takeif("0")) {
    valid = in.text.size();
    if (in.takeif("xX")) base = 16;
    else if (base == 0) base = 8;
  } else if (base == 0) {
    base = 10;
  }
  if (in.digits(base)) valid = in.text.size();
  in.finish(valid);
  return valid > 0;
}

bool floatfield(Field &in) {
  in.takeif("+-");
  int n = in.digits(10);
  if (in.takeif(".")) n += in.digits(10);
  if (!n) {
    in.finish(0);
    return false;
  }
  size_t valid = in.text.size();
  if (in.takeif("eE")) {
    in.takeif("+-");
    if (in.digits(10)) valid = in.text.size();
  }
  in.finish(valid);
  return true;
}

// The characters of a %[ set, from after the '[' to its ']'; answers the
// position after the ']' or 0 when there is none.
size_t scanset(const char *f, size_t i, bool member[256]) {
  bool negate = f[i] == '^';
  if (negate) i++;
  bool in[256] = {};
  size_t first = i;
  for (; f[i] && (f[i] != ']' || i == first); i++) {
    if (f[i] == '-' && i > first && f[i + 1] && f[i + 1] != ']') {
      for (int c = (unsigned char)f[i - 1]; c <= (unsigned char)f[i + 1]; c++) in[c] = true;
      i++;
    } else {
      in[(unsigned char)f[i]] = true;
    }
  }
  if (f[i] != ']') return 0;
  for (int c = 0; c < 256; c++) member[c] = in[c] != negate;
  return i + 1;
}

bool chartarget(const ValueNode *t) {
  unsigned code = basecode(t->type);
  return (topstep(t->type) == 3 || topstep(t->type) == 1) &&
         (code == DT_TC_CHAR || code == DT_TC_UCHAR || code == DT_TC_SCHAR);
}

// The argument's expression text, for messages.
std::string argname(const char *p) {
  p = skipblanks(p);
  size_t n = strcspn(p, ",;}");
  while (n && isblankch(p[n - 1])) n--;
  return std::string(p, n);
}

// Stores a field's value into the next argument: numbers through the
// evaluator's assignment, texts byte by byte into a char array or pointer.
// The file's text is never run as a command. False after an error.
bool store(const char **args, char conv, char length, const std::string &text) {
  std::string name = argname(*args);
  bool missing;
  ValueNode *target = nextarg(args, &missing);
  if (!target) return false;
  int error = 0;
  if (conv == 'c' || conv == 's' || conv == '[') {
    if (!chartarget(target)) {
      error = XE_TYPE;
    } else {
      uint32_t at = topstep(target->type) == 3 ? target->address : target->value.u;
      std::string bytes = text;
      if (conv != 'c') bytes += '\0';
      // An array takes no more than it holds; a text keeps its terminator.
      if (topstep(target->type) == 3 && target->size && bytes.size() > target->size) {
        bytes.resize(target->size);
        if (conv != 'c') bytes.back() = 0;
      }
      putbytes(at, bytes.data(), (uint32_t)bytes.size());
    }
  } else {
    ValueNode value{};
    if (strchr("eEfgG", conv)) {
      value.type = DT_TC_DOUBLE;
      value.value.d = strtod(text.c_str(), nullptr);
    } else {
      bool issigned = conv == 'd' || conv == 'i';
      int base = conv == 'd' || conv == 'u' ? 10 : conv == 'i' ? 0 : conv == 'o' ? 8 : 16;
      uint32_t v = issigned ? (uint32_t)strtoll(text.c_str(), nullptr, base)
                            : (uint32_t)strtoull(text.c_str(), nullptr, base);
      if (length == 'h') v = issigned ? (uint32_t)(int32_t)(int16_t)v : (uint16_t)v;
      value.type = issigned ? DT_TC_INT : DT_TC_UINT;
      value.value.u = v;
    }
    xerror = 0;
    applybinary(T_ASSIGN, target, &value);
    error = xerror;
  }
  xfree(target);
  if (error) {
    puterr(GetErrorText(error), ": ", name.c_str(), "\n", nullptr);
    return false;
  }
  return true;
}

}  // namespace

const char *cmd_fread(const char *text, int) {
  Transfer t;
  const char *rest;
  if (!transferstart(text, &t, &rest)) return commandfailed(rest);
  FILE *file = t.channel->file;
  // Escapes are decoded first, so that they work inside sets too; the
  // messages quote the format as written.
  std::string decoded;
  std::vector<size_t> written;   // where each decoded character was written
  for (const char *s = t.format.c_str(); *s; s++) {
    written.push_back((size_t)(s - t.format.c_str()));
    decoded += *s == '\\' ? (char)unescape(&s, nullptr) : *s;
  }
  written.push_back(t.format.size());
  const char *f = decoded.c_str();
  const char *args = t.args;
  size_t i = 0;
  while (i < decoded.size()) {
    size_t start = i;
    int c = (unsigned char)f[i];
    if (isspace(c)) {
      skipspace(file);
      i++;
      continue;
    }
    if (c != '%') {
      int got = getc(file);
      if (got != c) {
        if (got != EOF) ungetc(got, file);
        break;
      }
      i++;
      continue;
    }
    i++;
    if (f[i] == '%') {
      skipspace(file);
      int got = getc(file);
      if (got != '%') {
        if (got != EOF) ungetc(got, file);
        i = start;
        break;
      }
      i++;
      continue;
    }
    bool suppress = f[i] == '*';
    if (suppress) i++;
    int width = formatcount(f, &i);
    char length = 0;
    if (f[i] == 'h' || f[i] == 'l' || f[i] == 'L') length = f[i++];
    char conv = f[i];
    bool member[256];
    size_t next = i + 1;
    if (conv == '[') {
      next = scanset(f, i + 1, member);
      if (!next) {
        i = start;
        break;
      }
    } else if (!conv || !strchr("diuoxXpeEfgGcs", conv)) {
      i = start;
      break;
    }
    if (!suppress && argsended(skipblanks(args))) {
      i = start;
      break;
    }
    if (conv != 'c' && conv != '[') skipspace(file);
    Field in(file, conv == 'c' && !width ? 1 : width);
    bool ok;
    if (conv == 'c') {
      while (in.peek() != EOF) in.take();
      in.finish(in.text.size());
      ok = !in.text.empty();
    } else if (conv == 's' || conv == '[') {
      for (int ch; (ch = in.peek()) != EOF && (conv == 's' ? !isspace(ch) : member[ch]);) in.take();
      in.finish(in.text.size());
      ok = !in.text.empty();
    } else if (strchr("eEfgG", conv)) {
      ok = floatfield(in);
    } else {
      int base = conv == 'd' || conv == 'u' ? 10 : conv == 'i' ? 0 : conv == 'o' ? 8 : 16;
      ok = intfield(in, base);
    }
    if (!ok) {
      i = start;
      break;
    }
    if (!suppress && !store(&args, conv, length, in.text)) return commandfailed(args);
    i = next;
  }
  if (i < decoded.size()) {
    formaterror(t.format.c_str() + written[i]);
    return commandfailed(args);
  }
  args = skipblanks(args);
  if (!argsended(args)) {
    puterr("Too many arguments: ", args, "\n", nullptr);
    return commandfailed(args);
  }
  return args;
}

// ---------------------------------------------------------------------------
// pause

namespace {

// Waits for a key: in the windowed debugger the next WM_KEYDOWN, in a batch
// run one line of standard input. The messages taken meanwhile are
// dispatched; a close request of the main window ends the wait and is posted
// again for the loop that holds it.
void waitkey(void) {
  if (!uinotify.mainwindow()) {
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
    }
    return;
  }
  MSG m;
  BOOL got;
  while ((got = GetMessage(&m, nullptr, 0, 0)) > 0) {
    if (m.message == WM_KEYDOWN) return;
    if (m.message == WM_CLOSE && m.hwnd == uinotify.mainwindow()) {
      PostMessage(uinotify.mainwindow(), WM_CLOSE, m.wParam, m.lParam);
      return;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (got == 0) PostQuitMessage((int)m.wParam);
}

}  // namespace

const char *cmd_pause(const char *args, int) {
  const char *p = args;
  FlushOutput();
  if (!isdigit((unsigned char)p[*p == '-' || *p == '+'])) {
    waitkey();
    return commandend(p);
  }
  int32_t ms;
  p += parselong(p, (int)strlen(p), &ms, 1);
  if (uinotify.mainwindow()) SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Slept in short steps so that Ctrl-C ends a long pause.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
  while (!stopreq.interrupted && !stopreq.termstopped) {
    auto now = std::chrono::steady_clock::now();
    if (now >= until) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(20)));
  }
  if (uinotify.mainwindow()) SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return p;
}
