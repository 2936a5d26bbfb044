// The pattern compiler and the backtracking matcher.
#include "model/pattern.h"

#include <vector>

#include "model/util.h"

// Turns a pattern into a byte program and runs it against text. patcompile emits one-byte opcodes
// followed by their operands, wrapped in group 0 so that the whole match is recorded like any
// other group. pmatch tries that program at one position through matchfrom, and patsearch tries
// successive positions until one matches. The matcher trusts the layout patcompile writes, so an
// opcode's operand count must agree in the compiler, skipelem, inset and matchfrom.
enum {
  P_CHAR = 1, P_ANY = 2, P_BOL = 3, P_EOL = 4, P_REP = 5, P_SET = 6, P_NSET = 7,
  P_RANGE = 8, P_ENDSET = 9, P_END = 10, P_GROUPEND = 19, P_GROUP = 20
};

// One character of a set: an escape or the character itself.
static int setitem(const char *&p) {
  if (*p == '\\') {
    int c = unescape(&p, nullptr);
    // The test keeps an escape cut short by the end of the text from stepping past the terminator.
    if (*p) p++;
    return c;
  }
  return (unsigned char)*p++;
}

// Code is built in a vector because "^" inserts a byte before an element already emitted. On a
// null return neither out nor *cursor has changed. "ab^" gives GROUP 0, CHAR a, REP, CHAR b,
// GROUPEND 0, END 0: 12 bytes.
const char *patcompile(unsigned char *out, int size, int delim, const char **cursor) {
  const char *p = *cursor;
  std::vector<unsigned char> code;
  auto atend = [&](const char *q) { return !*q || *q == delim; };
  int last = -1;   // where the last element that "^" may repeat begins
  int groups = 0;
  std::vector<int> open;
  if (*p == '^' && !atend(p)) {
    code.push_back(P_BOL);
    p++;
  }
  code.push_back(P_GROUP);
  code.push_back(0);
  while (!atend(p)) {
    switch (*p) {
    case '$':
      last = (int)code.size();
      if (atend(p + 1)) {
        code.push_back(P_EOL);
        last = -1;
      } else {
        code.push_back(P_CHAR);
        code.push_back('$');
      }
      p++;
      break;
    case '*':
      code.push_back(P_REP);
      code.push_back(P_ANY);
      last = -1;
      p++;
      break;
    case '?':
      last = (int)code.size();
      code.push_back(P_ANY);
      p++;
      break;
    case '[':
      last = (int)code.size();
      p++;
      if (*p == '!') {
        code.push_back(P_NSET);
        p++;
      } else {
        code.push_back(P_SET);
      }
      // An unclosed set ends at the delimiter and still gets its P_ENDSET, which the matcher's
      // loops need to stop.
      while (!atend(p) && *p != ']') {
        int x = setitem(p);
        // A "-" just before "]" or the end is an ordinary member, so "[a-]" takes "a" or "-".
        if (*p == '-' && !atend(p + 1) && p[1] != ']') {
          p++;
          int y = setitem(p);
          code.push_back(P_RANGE);
          code.push_back((unsigned char)x);
          code.push_back((unsigned char)y);
        } else {
          code.push_back(P_CHAR);
          code.push_back((unsigned char)x);
        }
      }
      code.push_back(P_ENDSET);
      if (*p == ']') p++;
      break;
    case '\\':
      if (p[1] == '(') {
        // Groups past the ninth get 0 and emit no code, as PatMatch has room for 1 to 9, but are
        // still pushed so that their "\)" balances.
        int n = ++groups <= 9 ? groups : 0;
        if (n) {
          code.push_back(P_GROUP);
          code.push_back((unsigned char)n);
        }
        open.push_back(n);
        last = -1;
        p += 2;
      } else if (p[1] == ')') {
        if (open.empty()) return nullptr;
        int n = open.back();
        open.pop_back();
        if (n) {
          code.push_back(P_GROUPEND);
          code.push_back((unsigned char)n);
        }
        last = -1;
        p += 2;
      } else {
        last = (int)code.size();
        int c = unescape(&p, nullptr);
        if (*p) p++;
        code.push_back(P_CHAR);
        code.push_back((unsigned char)c);
      }
      break;
    case '^':
      if (last >= 0) {
        code.insert(code.begin() + last, P_REP);
        // A second "^" directly after this one is therefore a literal.
        last = -1;
      } else {
        last = (int)code.size();
        code.push_back(P_CHAR);
        code.push_back('^');
      }
      p++;
      break;
    default:
      last = (int)code.size();
      code.push_back(P_CHAR);
      code.push_back((unsigned char)*p++);
    }
  }
  if (!open.empty()) return nullptr;
  code.push_back(P_GROUPEND);
  code.push_back(0);
  code.push_back(P_END);
  code.push_back(0);
  if ((int)code.size() > size) return nullptr;
  for (size_t i = 0; i < code.size(); i++) out[i] = code[i];
  *cursor = p;
  return p;
}

// The code after the element at pc (one of the single-character elements).
static const unsigned char *skipelem(const unsigned char *pc) {
  switch (*pc) {
  case P_CHAR: return pc + 2;
  case P_SET:
  case P_NSET:
    // Steps by whole entries, since an operand can equal an opcode: a tab in a set is 9, the same
    // as P_ENDSET.
    for (pc++; *pc != P_ENDSET; pc += *pc == P_RANGE ? 3 : 2) {}
    return pc + 1;
  default: return pc + 1;
  }
}

static bool inset(const unsigned char *pc, unsigned char c) {
  for (pc++; *pc != P_ENDSET; pc += *pc == P_RANGE ? 3 : 2)
    if (*pc == P_RANGE ? pc[1] <= c && c <= pc[2] : pc[1] == c) return true;
  return false;
}

// Whether the single-character element at pc takes the character at pos.
static bool fits(const unsigned char *pc, const char *text, int length, int pos) {
  if (pos >= length) return false;
  unsigned char c = (unsigned char)text[pos];
  switch (*pc) {
  case P_CHAR: return c == pc[1];
  case P_ANY: return c != '\n';
  case P_SET: return inset(pc, c);
  case P_NSET: return c != '\n' && !inset(pc, c);
  }
  return false;
}

// Answers the end position or -1, recursing only at P_REP. Retries overwrite gstart and m; as
// every group lies on the one path to P_END, a successful try rewrites them all. After -1, m may
// hold leftovers.
static int matchfrom(const unsigned char *pc, const char *text, int length, int pos, PatMatch *m, int *gstart) {
  for (;;) {
    switch (*pc) {
    case P_CHAR:
    case P_ANY:
    case P_SET:
    case P_NSET:
      if (!fits(pc, text, length, pos)) return -1;
      pos++;
      pc = skipelem(pc);
      break;
    case P_BOL:
      if (pos != 0) return -1;
      pc++;
      break;
    case P_EOL:
      if (pos < length && text[pos] != '\n') return -1;
      pc++;
      break;
    case P_GROUP:
      gstart[pc[1]] = pos;
      pc += 2;
      break;
    case P_GROUPEND:
      if (m) {
        m->start[pc[1]] = text + gstart[pc[1]];
        m->len[pc[1]] = pos - gstart[pc[1]];
      }
      pc += 2;
      break;
    case P_REP: {
      const unsigned char *elem = pc + 1, *rest = skipelem(elem);
      int end = pos;
      while (fits(elem, text, length, end)) end++;
      // Longest run first, giving back one character at a time: "*b" on "abab" runs to 4, fails
      // there, then matches "b" from 3.
      for (int k = end; k >= pos; k--) {
        int r = matchfrom(rest, text, length, k, m, gstart);
        if (r >= 0) return r;
      }
      return -1;
    }
    case P_END:
      return pos;
    default:
      return -1;
    }
  }
}

int pmatch(const char *text, int length, int start, const unsigned char *pat, PatMatch *m) {
  int gstart[10] = {};
  if (m)
    for (int i = 0; i < 10; i++) {
      m->start[i] = nullptr;
      m->len[i] = 0;
    }
  if (start < 0 || start > length) return -1;
  return matchfrom(pat, text, length, start, m, gstart);
}

int patsearch(const char *text, int length, const unsigned char *pat) {
  if (pat[0] == P_BOL) return pmatch(text, length, 0, pat, nullptr) >= 0;
  // Without P_BOL the first element follows GROUP 0, at index 2. A leading literal lets most
  // positions be skipped cheaply; a repeated one starts with P_REP and is not skipped, since it
  // may match nothing.
  bool lit = pat[2] == P_CHAR;
  // Includes pos == length, so a pattern that can match nothing succeeds even on empty text.
  for (int pos = 0; pos <= length; pos++) {
    if (lit && (pos >= length || (unsigned char)text[pos] != pat[3])) continue;
    if (pmatch(text, length, pos, pat, nullptr) >= 0) return 1;
  }
  return 0;
}
