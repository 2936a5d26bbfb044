// Option tables, the command-line parser, the banner and the program name.
#include "support.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Matches command-line words against a table of option patterns and stores the results through the
// caller's pointers. parseopts gathers the table and walks the words, Parser::parseword tries the
// rows in order at each point of a word, and tryrow both matches and stores. What remains goes
// through expandwild unless the call is quiet, that is, has null operands. Messages leave through
// errout, and progname must be set before the first one that shows it.
const char *toolversion = nullptr;
const char *tooldate = nullptr;
char progname[9];

// The platform the tools were built for, shown by -vers.
static const char platformname[] = "Linux";

void errout(const char *text, size_t len) {
  while (len > 0) {
    ssize_t n = write(2, text, len);
    // A short write is resumed with the rest, but an error or a zero count drops the text, as
    // there is nowhere left to report it.
    if (n <= 0) return;
    text += n;
    len -= (size_t)n;
  }
}

void errout(const char *text) { errout(text, strlen(text)); }

void setprogname(const char *path) {
  const char *base = path;
  for (const char *p = path; *p; p++)
    if (isdirsep((unsigned char)*p)) base = p + 1;
  size_t n = 0;
  // The name ends at the first dot or after 8 characters, so "/bin/Assembler.exe" gives
  // "assemble".
  while (base[n] && base[n] != '.' && n < sizeof progname - 1) {
    progname[n] = (char)tolower((unsigned char)base[n]);
    n++;
  }
  progname[n] = 0;
}

void optshook(void) {}

void putbanner(const char *text) {
  std::string s = "Ferrow Software";
  if (text) {
    // A text that starts with a space brings its own separator.
    if (*text != ' ') s += ' ';
    s += text;
  }
  if (toolversion) {
    s += ' ';
    s += toolversion;
  }
  errout(s.c_str(), s.size());
}

void putversion(const char *banner) {
  putbanner(banner);
  std::string s;
  if (tooldate) {
    s += " - ";
    s += tooldate;
  }
  s += " - ";
  s += platformname;
  s += "\n";
  errout(s.c_str(), s.size());
  toolexit(1);
}

namespace {

struct OptRow {
  const char *text;
  // Its real type follows from the row's text: an argword list for a row ending in ">", a const
  // char * for "*", otherwise an int.
  void *var;
};

enum class Store { Value, String, Number };

struct Parser {
  std::vector<OptRow> rows;
  const char *banner;
  const char *operands;
  int argc;
  char **argv;
  int next;   // index of the next word not yet consumed
  bool seen = false;

  [[noreturn]] void usage() {
    std::string s;
    if (operands) {
      putbanner(banner);
      s = "\nusage: ";
      s += progname;
      s += " [options] ";
      s += operands;
      s += "\n";
    }
    for (const OptRow &r : rows) {
      // A leading "<" only hides the row here; tryrow skips the mark and matches the rest.
      if (r.text[0] == '<') continue;
      s += "    ";
      if (r.text[0] != '+') s += '-';
      s += r.text;
      s += '\n';
    }
    errout(s.c_str(), s.size());
    toolexit(1);
  }

  [[noreturn]] void version() { putversion(banner); }

  // Takes the value of a "#" or "*" mark: the rest of the word when it is not
  // empty, else the next word (consumed), else the empty rest.
  const char *source(const char *rest) {
    if (*rest) return rest;
    if (next < argc) return argv[next++];
    return rest;
  }

  // Tries one row against the text; returns the text after the option, or
  // null when the row does not match.
  const char *tryrow(const OptRow &r, const char *text) {
    const char *m = r.text;
    if (*m == '<') m++;
    const char *t = text;
    // A row without marks is a plain flag and stores this 1.
    intptr_t value = 1;
    const char *str = nullptr;
    bool numfirst = false;
    for (;;) {
      char c = *m;
      if (c == 0 || c == ' ' || c == '\t' || c == '>') {
        intptr_t stored = (!numfirst && str) ? (intptr_t)str : value;
        if (c == '>') {
          argword *list = (argword *)r.var;
          // The list fills downwards: with capacity 128 the first entry leaves 127 in word 0 and
          // lands at index 128. The check comes before the store, so a full list is never written
          // past.
          if (--list[0] < 0) {
            errout("argument list overflow\n");
            toolexit(1);
          }
          list[list[0] + 1] = stored;
        } else if (!numfirst && str) {
          *(const char **)r.var = str;
        } else {
          *(int *)r.var = (int)value;
        }
        return t;
      }
      if (c == '#') {
        m++;
        const char *src = source(t);
        int n = 0;
        const char *end = scannum(src, &n, 1);
        // The number must reach the end of its text. "12x" stops at "x", and the message includes
        // that character.
        if (*end) {
          std::string s = "invalid number: ";
          s.append(src, (size_t)(end - src) + 1);
          s += '\n';
          errout(s.c_str(), s.size());
          toolexit(1);
        }
        if (scanoverflow) {
          std::string s = "number out of range: ";
          s.append(src, (size_t)(end - src));
          s += '\n';
          errout(s.c_str(), s.size());
          toolexit(1);
        }
        value = n;
        // When the number came from the next word, this moves t to the end of that word, so
        // parseword finds nothing more to parse.
        t = end;
        // A doubled "#" makes the number the stored value even if a "*" later in the row also
        // takes a string.
        if (*m == '#') {
          m++;
          numfirst = true;
        }
      } else if (c == '*') {
        m++;
        str = source(t);
        t = str + strlen(str);
      } else if (c == '?') {
        m++;
        value = (unsigned char)*t;
        if (*t) t++;
      } else {
        // Storing waits for the end of the row, so a mismatch leaves the variable untouched.
        if (*t != c) return nullptr;
        m++;
        t++;
      }
    }
  }

  // Parses the options of one word; returns false on an unknown option in a
  // quiet call.
  bool parseword(const char *text) {
    if (strncmp(text, "help", 4) == 0) usage();
    if (strncmp(text, "vers", 4) == 0) version();
    while (*text) {
      const char *after = nullptr;
      // The first matching row wins: with "o" listed before "ob", the word "ob" is taken as "o"
      // and then "b". Longer options must therefore come before their own prefixes.
      for (const OptRow &r : rows)
        if ((after = tryrow(r, text))) break;
      if (!after) {
        if (!operands) return false;
        std::string s = progname;
        s += ": unknown option ";
        if (*text != '+') s += '-';
        s += text;
        s += '\n';
        errout(s.c_str(), s.size());
        toolexit(1);
      }
      seen = true;
      text = after;
    }
    return true;
  }
};

}  // namespace

// The variable arguments are pairs of row text and destination pointer, closed by a null text
// pointer.
void parseopts(int *argcp, char ***argvp, const char *banner, const char *operands, ...) {
  Parser p;
  va_list ap;
  va_start(ap, operands);
  for (;;) {
    const char *text = va_arg(ap, const char *);
    if (!text) break;
    void *var = va_arg(ap, void *);
    p.rows.push_back({text, var});
  }
  va_end(ap);
  p.banner = banner;
  p.operands = operands;
  p.argc = *argcp;
  p.argv = *argvp;
  p.next = 1;

  if (!progname[0] && p.argc > 0) setprogname(p.argv[0]);
  optshook();

  while (p.next < p.argc) {
    const char *w = p.argv[p.next];
    if (strcmp(w, "-") == 0) break;
    if (strcmp(w, "--") == 0) {
      p.next++;
      break;
    }
    const char *text;
    if (w[0] == '-') text = w + 1;
    else if (w[0] == '+') text = w;
    else break;
    // Step past the word before parsing it, since source takes an option's value from p.next.
    p.next++;
    if (!p.parseword(text)) {
      // A quiet call hands the unknown word back as the first one left over, though options
      // matched earlier in that word are already stored.
      p.next--;
      break;
    }
  }

  int argc = p.argc - p.next;
  char **argv = p.argv + p.next;
  if (operands) {
    expandwild(&argc, &argv);
    if (!p.seen && argc == 0) p.usage();
  }
  *argcp = argc;
  *argvp = argv;
}
