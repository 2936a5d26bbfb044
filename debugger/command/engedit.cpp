// The line-mode engine's line editor: edits a list of text lines (engine
// functions, break blocks, procedures) with ed-like commands.
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "command/engine.h"
#include "command/messages.h"
#include "model/pattern.h"
#include "model/util.h"

// Edits a linked list of text lines in place, one command at a time, until q or the end of the
// input. lineedit reads a command, range turns its leading addresses into first and n, and the
// letter then selects inserting, deleting, printing or substituting over that range. These steps
// share an Editor, whose head is the caller's own list pointer, so changes take effect at once and
// q has nothing to save. Line numbers start at 1, and cur is 0 while the list is empty.
enum { EDITLINE = 80, RESULTSIZE = 512, PATSIZE = 40, PATCODE = 256 };

// The last substitution stays for later edits.
static unsigned char lastpat[PATCODE];
static bool havepat;
static std::string lastrepl;
// Set once a whole substitution was given, which a bare s needs; havepat is enough for an empty
// pattern, as in s//new/.
static bool havesubst;

namespace {

struct Editor {
  TextLine **head = nullptr;
  int count = 0;        // lines in the list
  int cur = 0;          // current line number, 0 when none
  int first = 0, n = 0; // the addressed range
  int pagesize = 16;
  // Falls to 1 once an address is given, so that empty commands then step line by line; the n
  // command sets it to the page size again.
  int emptycount = 16;   // lines an empty command prints
  bool toobig = false;   // the command's address was out of range (reported)
};

bool console(void) { return !engio.input && !engio.quietconsole; }

// Reads one editor line without its newline; false when the input has
// ended. A line longer than the editor's buffer is refused.
bool readline(std::string &line, bool &toolong) {
  char buf[RESULTSIZE + 2];
  toolong = false;
  if (!engio.input && engconsoleended()) return false;
  int n = engread(buf, sizeof buf);
  // Reading nothing ends the input only if the console has ended. Otherwise one more read is made,
  // and nothing again counts as an empty line.
  if (n == 0) {
    if (engconsoleended()) return false;
    n = engread(buf, sizeof buf);
  }
  if (n && buf[n - 1] == '\n') n--;
  if (n && buf[n - 1] == '\r') n--;
  line.assign(buf, n);
  // 79 characters pass and 80 are refused. The answer is still true, so that the caller reports
  // the line and goes on instead of leaving the editor.
  if (n > EDITLINE - 1) {
    toolong = true;
    line.clear();
  }
  return true;
}

// Answers the pointer that leads to the line, not the line, so the first line can be replaced or
// removed like the others. For count + 1 it is the null link at the end, where appending happens.
TextLine **linkof(Editor &e, int number) {
  TextLine **link = e.head;
  for (int i = 1; i < number && *link; i++) link = &(*link)->next;
  return link;
}

void printline(int number, const char *text) { lprintf("%- 2i\t%p\n", number, text); }

// One address: terms joined by + and -; a missing term counts 1, a missing
// first term starts from the current line. A number or sum beyond the line
// numbers' range is reported by name and makes the address fail.
bool address(Editor &e, const char *&p, int &value) {
  const char *start = p;
  auto toobig = [&](const char *end) {
    puterr(GetErrorText(MSG_VALUE_TOO_LARGE), ": ", std::string(start, (size_t)(end - start)).c_str(), "\n",
           nullptr);
    e.toobig = true;
  };
  auto term = [&](long long &v) -> bool {
    if (isdigit((unsigned char)*p)) {
      v = 0;
      while (isdigit((unsigned char)*p)) {
        // Past INT_MAX the value stops growing but the digits are still consumed, so the message
        // can show the whole number.
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
        p++;
      }
      return true;
    }
    if (*p == '$') {
      p++;
      v = e.count;
      return true;
    }
    if (*p == '.') {
      p++;
      v = e.cur;
      return true;
    }
    return false;
  };
  long long sum;
  bool any = term(sum);
  if (!any) sum = e.cur;
  while (!e.toobig && (*p == '+' || *p == '-')) {
    int sign = *p++ == '+' ? 1 : -1;
    long long v;
    if (!term(v)) v = 1;
    sum += sign * v;   // terms stay below 10 * INT_MAX: no overflow here
    if (sum > INT_MAX || sum < -INT_MAX) break;
    any = true;
  }
  // The answer is true although the address failed; range learns of the failure from e.toobig.
  if (sum > INT_MAX || sum < -INT_MAX) {
    while (isdigit((unsigned char)*p) || *p == '+' || *p == '-' || *p == '$' || *p == '.') p++;
    toobig(p);
    value = 0;
    return true;
  }
  value = (int)sum;
  return any;
}

// Reads the range; answers whether it is valid.
bool range(Editor &e, const char *&p) {
  if (!*p) {
    e.first = e.cur + 1;
    e.n = e.emptycount;
    if (e.first > e.count) return false;
    if ((long long)e.first + e.n - 1 > e.count) e.n = e.count - e.first + 1;
    return true;
  }
  int a;
  bool given = address(e, p, a);
  e.first = a;
  e.n = 1;
  // Address 0 is accepted only while there is no current line.
  bool valid = !(a < 0 || a > e.count || (a == 0 && e.cur != 0));
  if (e.count == 0 && a == 1) valid = true;
  if (*p == ',' && !e.toobig) {
    p++;
    int b;
    address(e, p, b);
    given = true;
    if (b < 0 || b > e.count || b - a + 1 <= 0) valid = false;
    e.n = valid ? b - a + 1 : 1;
  }
  if (given) e.emptycount = 1;
  return valid && !e.toobig;
}

// Inserts in front of line e.cur; the a command raises cur beforehand to get behind its line. Text
// directly after the letter is a single line, otherwise lines are read up to a "." or the end of
// input.
void insertlines(Editor &e, const char *inlinetext) {
  if (e.cur == 0) e.cur = 1;
  TextLine **link = linkof(e, e.cur);
  if (*inlinetext) {
    *link = newline(*link, inlinetext);
    e.count++;
    return;
  }
  int number = e.cur;
  bool inserted = false;
  for (;;) {
    if (console()) conprintf("%- 2i\t", number);
    std::string line;
    bool toolong;
    if (!readline(line, toolong)) break;
    if (toolong) {
      engerror(MSG_STRING_TOO_LONG);
      continue;
    }
    if (line == ".") break;
    *link = newline(*link, line.c_str());
    // Moves behind the new line, so that the lines keep the order they were typed in.
    link = &(*link)->next;
    e.count++;
    e.cur = number++;
    inserted = true;
  }
  // An a on the last line that gets no text leaves cur one too high.
  if (!inserted && e.cur > e.count) e.cur = e.count;
}

void deleterange(Editor &e) {
  TextLine **link = linkof(e, e.first);
  // link itself stays put, as each removal brings the next line up to it.
  for (int i = 0; i < e.n && *link; i++) {
    TextLine *t = *link;
    *link = t->next;
    freeline(t);
    e.count--;
  }
  // May be count + 1 after the last lines went; the c command relies on that to insert its text at
  // the end.
  e.cur = e.count ? e.first : 0;
}

bool printrange(Editor &e) {
  if (e.cur == 0) return false;
  TextLine *t = *linkof(e, e.first);
  int number = e.first;
  for (int i = 0; i < e.n && t; i++, t = t->next, number++) {
    printline(number, t->text);
    // Ends on the last line printed, from where an empty command continues.
    e.cur = number;
  }
  return true;
}

// The text up to the next d not preceded by '\'.
const char *scanto(const char *p, char d) {
  while (*p && *p != d) p += (*p == '\\' && p[1]) ? 2 : 1;
  return p;
}

bool substitute(Editor &e, const char *p) {
  bool global = false;
  // A bare s or sg repeats the last substitution; g is not remembered and must be given again.
  if (!*p || (p[0] == 'g' && !p[1])) {
    if (!havesubst) return false;
    global = *p == 'g';
  } else {
    char d = *p++;
    const char *patstart = p;
    const char *patend = scanto(p, d);
    // The pattern must be closed by its delimiter, while the replacement may run to the end of the
    // command.
    if (!*patend) return false;
    if (patend - patstart > PATSIZE) {
      engerror(MSG_STRING_TOO_LONG);
      return false;
    }
    if (patend > patstart) {
      const char *c = patstart;
      if (!patcompile(lastpat, sizeof lastpat, d, &c)) return false;
      havepat = true;
    } else if (!havepat) {
      return false;
    }
    const char *repl = patend + 1;
    const char *replend = scanto(repl, d);
    if (replend - repl > PATSIZE) {
      engerror(MSG_STRING_TOO_LONG);
      return false;
    }
    lastrepl.assign(repl, replend - repl);
    global = *replend == d && replend[1] == 'g';
    havesubst = true;
  }
  TextLine *t = *linkof(e, e.first);
  int number = e.first;
  for (int i = 0; i < e.n && t; i++, t = t->next, number++) {
    const char *text = t->text;
    int len = (int)strlen(text);
    std::string out;
    bool matched = false;
    int pos = 0;
    // pos may equal len, so a pattern that matches nothing can still match at the end of a line.
    while (pos <= len) {
      PatMatch m;
      int end = -1, at = pos;
      for (; at <= len; at++)
        if ((end = pmatch(text, len, at, lastpat, &m)) >= 0) break;
      if (end < 0) break;
      matched = true;
      out.append(text + pos, at - pos);
      for (const char *r = lastrepl.c_str(); *r; r++) {
        if (*r == '&') {
          out.append(text + at, end - at);
        } else if (r[0] == '\\' && r[1] == '(' && isdigit((unsigned char)r[2])) {
          int g = r[2] - '0';
          // A group that took no part in the match adds nothing.
          if (m.start[g]) out.append(m.start[g], m.len[g]);
          r += 2;
        } else if (*r == '\\' && r[1]) {
          out += (char)unescape(&r, "");
        } else {
          out += *r;
        }
      }
      // Without this step a global substitution would stay on the same spot for ever. Replacing
      // empty matches by "-" turns "ab" into "-a-b".
      if (end == at) {   // an empty match moves on by one character
        if (at < len) out += text[at];
        pos = at + 1;
      } else {
        pos = end;
      }
      if (!global || pos >= len) break;
    }
    if (!matched) {
      // Each line without a match gets its own "?", and the function still answers true so that
      // lineedit adds no other.
      lprintf("?\n");
      continue;
    }
    if (pos < len) out.append(text + pos, len - pos);
    // A result over 511 characters is refused and the old line stays.
    if (out.size() > RESULTSIZE - 1) {
      engerror(MSG_STRING_TOO_LONG);
      continue;
    }
    // The new line takes over old->next before old is freed, and t moves to the new line because
    // the loop goes on from t->next.
    TextLine **link = linkof(e, number);
    TextLine *old = *link;
    *link = newline(old->next, out.c_str());
    freeline(old);
    t = *link;
    e.cur = number;
    printline(number, t->text);
  }
  return true;
}

}  // namespace

void lineedit(TextLine **head) {
  Editor e;
  e.head = head;
  for (TextLine *t = *head; t; t = t->next) e.count++;
  e.cur = e.count ? 1 : 0;
  if (console()) conprintf("[%i]\n", e.count);
  for (;;) {
    if (console()) conprintf(">");
    std::string cmd;
    bool toolong;
    if (!readline(cmd, toolong)) return;
    if (toolong) {
      engerror(MSG_STRING_TOO_LONG);
      continue;
    }
    const char *p = cmd.c_str();
    e.toobig = false;
    bool valid = range(e, p);
    char letter = *p;
    // The address was already reported, so no "?" follows.
    if (e.toobig) continue;
    // An empty list accepts any address, or nothing could be inserted into it; q works whatever
    // its address.
    if (!(valid || e.count == 0 || letter == 'q')) {
      lprintf("?\n");
      continue;
    }
    e.cur = e.first <= e.count ? e.first : 0;
    if (e.count == 0) e.cur = 0;
    bool ok = true;
    switch (letter) {
      case 'a':
        // On an empty list this gives 1, the place of the first line.
        e.cur++;
        insertlines(e, p + 1);
        break;
      case 'i':
        e.cur = e.count ? e.first : 0;
        insertlines(e, p + 1);
        break;
      case 'c':
        if (e.count == 0 || e.cur != 0) {
          if (e.count) deleterange(e);
          e.cur = e.count ? e.first : 0;
          insertlines(e, p + 1);
        } else {
          ok = false;
        }
        break;
      case 'd':
        deleterange(e);
        if (e.cur && e.cur <= e.count) printline(e.cur, (*linkof(e, e.cur))->text);
        if (e.count && e.first > e.count) e.cur = e.first;
        break;
      case 'n': {
        long long size = 0;
        const char *digits = ++p;
        for (; isdigit((unsigned char)*p); p++)
          if (size <= INT_MAX) size = size * 10 + (*p - '0');
        if (size > INT_MAX) {
          puterr(GetErrorText(MSG_VALUE_TOO_LARGE), ": ", std::string(digits, (size_t)(p - digits)).c_str(), "\n",
                 nullptr);
          continue;
        }
        if (size) e.pagesize = (int)size;
        e.n = e.pagesize;
        e.emptycount = e.pagesize;
        if ((long long)e.first + e.n - 1 > e.count) e.n = e.count - e.first + 1;
        ok = printrange(e);
        break;
      }
      case 'p':
      case 0:
        ok = printrange(e);
        break;
      case 'q':
        return;
      case 's':
        ok = substitute(e, p + 1);
        break;
      default:
        ok = false;
        break;
    }
    if (!ok) lprintf("?\n");
  }
}
