// The line-mode engine's interpreter: statements, blocks, if/else, while,
// return, shift, engine function calls with argument frames, and the
// engine's integer expressions.
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "command/engine.h"
#include "command/expr.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/runstate.h"
#include "model/target.h"
#include "model/util.h"

// Interprets the engine's statement language straight from text, with no parse tree: a cursor and
// the list line it lies in move forward as each construct is read. Statement code calls down
// through expr, comparison, sum and term to primary, and what it does not know goes to engcommand.
// Text that must not run is still parsed, with executing clear, because parsing is the way past
// it. The flags returning and aborting unwind nested statements without exceptions, and the entry
// points clear them through settle once the outermost call is back.
int englisting;
EngineFunc *engfuncs;

// The parse cursor and the line of the list it lies in are the engine's:
// the break check saves and restores them around a block.
static const char *&cur = engstate.cursor;
// Null when the text stands alone, as a typed line does: atstatement then stops at the end of that
// text instead of moving on to a next line.
static TextLine *&curline = engstate.curline;

// An interactive line may hold up to the engine's line buffer: long nested
// statements are typed on one line.
enum { MAXNEST = 29, MAXARGS = 9, IDENTSIZE = 64, CONSOLELINE = 512 };

// Lives on callfunction's stack, so a pointer to it holds only while that call runs. Only the
// first count values are arguments; shift leaves old values behind them.
struct ArgFrame {
  int count;
  int32_t v[MAXARGS];
};

static ArgFrame *args;    // the running engine function's arguments, or null
static int nesting;       // open if, while and calls
// Set from a statement's exec flag around each expression and put back afterwards. While it is
// clear, expressions report no syntax or lookup errors, read no target memory and ask for no
// input.
static int executing;     // statements are carried out, not only parsed over
static int returning;     // return ran: the running list ends
static int aborting;      // a limit was passed: the statement and its stacks end
static char repeatletter; // d or e: an empty interactive line repeats it

int engcommand(char c);   // the one-letter commands

// ---------------------------------------------------------------- text

const char *skipwhite(const char *text) {
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

static bool isidentch(char c) {
  return isalnum((unsigned char)c) || c == '_' || c == '.' || c == '$' || c == '~';
}

void engerror(int text) { puterr(GetErrorText(text), "\n", nullptr); }

// Copies the n characters at the cursor into buf (cut with "name too long"
// when they do not fit) and moves past them; answers n.
static int takeword(char *buf, int size, int n) {
  // One byte is kept for the terminator: with a size of 64, 63 characters fit and 64 are cut. The
  // cursor still passes all n characters, so the tail is not read as another word, and callers
  // notice the cut from the answer.
  if (n > size - 1) {
    engerror(MSG_NAME_TOO_LONG);
    memcpy(buf, cur, size - 1);
    buf[size - 1] = 0;
  } else {
    memcpy(buf, cur, n);
    buf[n] = 0;
  }
  cur += n;
  return n;
}

// Answers 0 with an empty buf when no name character follows the blanks.
int getident(char *buf, int size) {
  cur = skipwhite(cur);
  int n = 0;
  while (isidentch(cur[n])) n++;
  return takeword(buf, size, n);
}

int getarg(char *buf, int size) {
  cur = skipwhite(cur);
  int n = 0;
  while (cur[n] && cur[n] != ' ' && cur[n] != '\t' && cur[n] != ';' && cur[n] != '\n') n++;
  return takeword(buf, size, n);
}

int16_t getdec(void) {
  cur = skipwhite(cur);
  uint32_t v = 0;   // a long number wraps, as the 16 bits kept do
  while (isdigit((unsigned char)*cur)) v = v * 10 + (uint32_t)(*cur++ - '0');
  // 65535 comes back as -1 and 40000 as -25536.
  return (int16_t)v;
}

// A '}' counts as an end too, so the last statement of a block needs no ';' after its arguments.
int endofargs(const char *text) {
  text = skipwhite(text);
  return !*text || *text == ';' || *text == ',' || *text == '}' || *text == '\n' || *text == '\r';
}

// Skips blanks and line ends, moving on to the next line of the running list
// at the end of one; false at the end of everything.
static bool atstatement(void) {
  for (;;) {
    while (*cur && isspace((unsigned char)*cur)) cur++;
    // On false the cursor rests at the end of the last line, and lines passed on the way are not
    // returned to; a caller that only looks ahead must save both cur and curline.
    if (*cur) return true;
    if (!curline || !curline->next) return false;
    curline = curline->next;
    cur = curline->text;
  }
}

// The end of a statement: past the next ';' (not inside quotes), stopping
// before a '}' or at the end of the line.
static void endstatement(void) {
  bool quoted = false;
  for (; *cur && *cur != '\n'; cur++) {
    if (*cur == '"') quoted = !quoted;
    if (quoted) continue;
    // The '}' is left for block, which needs to see it to end.
    if (*cur == '}') return;
    if (*cur == ';') {
      cur++;
      return;
    }
  }
}

// ---------------------------------------------------------------- expressions

static int32_t expr(void);

static int32_t readmemory(int32_t addr, char size) {
  switch (size) {
    case 'w': return (int16_t)getword((uint32_t)addr) & 0xffff;
    case 'l': return (int32_t)getlong((uint32_t)addr);
    default: return getbyte((uint32_t)addr);
  }
}

static int32_t argument(int n) {
  // \0 reads the argument count and \1 the first argument. Outside a function \0 is quietly 0,
  // while a higher number is reported.
  if (args && n == 0) return args->count;
  if (args && n <= args->count) return args->v[n - 1];
  if (executing && (args || n > 0)) engerror(MSG_INCORRECT_ARGUMENT);
  return 0;
}

static int32_t primary(void) {
  cur = skipwhite(cur);
  char c = *cur;
  if (isdigit((unsigned char)c)) {
    int32_t v = 0;
    int used = parselong(cur, (int)strlen(cur), &v, 1);
    // Moves at least one character even when parselong takes nothing, so that parsing cannot stall
    // on a digit.
    cur += used ? used : 1;
    return v;
  }
  switch (c) {
    case '(': {
      cur++;
      int32_t v = expr();
      cur = skipwhite(cur);
      if (*cur == ')')
        cur++;
      else if (executing)
        engerror(MSG_SYNTAX_ERROR);
      return v;
    }
    case '[': {
      cur++;
      int32_t addr = expr();
      cur = skipwhite(cur);
      if (*cur != ']') {
        if (executing) engerror(MSG_SYNTAX_ERROR);
        return 0;
      }
      cur++;
      char size = 'b';
      if (*cur == '.') {
        size = cur[1];
        cur += 2;
        if (size != 'b' && size != 'w' && size != 'l') {
          if (executing) engerror(MSG_INCORRECT_SIZE_MODIFIER);
          return 0;
        }
      }
      // A skipped statement gets 0 here, so parsing over it never touches target memory.
      return executing ? readmemory(addr, size) : 0;
    }
    case '\'': {
      // C's escapes, as the debugger's expressions read them; each byte is
      // unsigned, and more than four characters keep the last four.
      uint32_t v = 0;
      // 'AB' gives 65 * 256 + 66 = 16706. A constant without its closing quote ends with the text.
      const char *p = cur + 1;
      while (*p && *p != '\'') v = v * 256 + cconstchar(&p);
      cur = p;
      if (*cur) cur++;
      return (int32_t)v;
    }
    case '$': {
      cur++;
      char name[IDENTSIZE];
      getident(name, sizeof name);
      int num = regnum(name);
      if (!num) {
        if (executing) engerror(MSG_UNKNOWN_REGISTER);
        return 0;
      }
      return (int32_t)getreg(num);
    }
    case '\\': {
      cur++;
      int n;
      if (*cur == '(') {
        n = primary();
      } else if (isdigit((unsigned char)*cur)) {
        // Takes a single digit, so \12 is argument 1 with the 2 left in the text; a computed
        // number needs parentheses, as in \(n).
        n = *cur++ - '0';
      } else {
        if (executing) engerror(MSG_SYNTAX_ERROR);
        return 0;
      }
      return argument(n);
    }
    // The form is @file:line or @file:line.column, where a missing column is passed as 0. The file
    // name is everything up to the next ':', blanks included.
    case '@': {
      cur++;
      const char *colon = strchr(cur, ':');
      if (!colon) {
        if (executing) engerror(MSG_SYNTAX_ERROR);
        return 0;
      }
      std::string file(cur, colon - cur);
      cur = colon + 1;
      if (!isdigit((unsigned char)*cur)) {
        if (executing) engerror(MSG_SYNTAX_ERROR);
        return 0;
      }
      int line = getdec(), column = 0;
      if (*cur == '.') {
        cur++;
        if (!isdigit((unsigned char)*cur)) {
          if (executing) engerror(MSG_SYNTAX_ERROR);
          return 0;
        }
        column = getdec();
      }
      uint32_t addr = 0;
      if (executing && !SourceLineAddress(file.c_str(), line, column, &addr)) engerror(MSG_SOURCE_LINE_NOT_FOUND);   // no program
      return (int32_t)addr;
    }
    case '?': {
      cur++;
      // Input is consumed only by an expression that really runs; a skipped branch must not
      // swallow a line.
      if (!executing) return 0;
      if (!engio.input && !engio.quietconsole) conprintf("?> ");
      char buf[CONSOLELINE + 2];
      engread(buf, sizeof buf);
      // The typed line is evaluated as an expression of its own. The null curline keeps it from
      // running on into the list, and the cursor must be put back before buf goes out of scope.
      const char *savecur = cur;
      TextLine *saveline = curline;
      cur = buf;
      curline = nullptr;
      int32_t v = expr();
      cur = savecur;
      curline = saveline;
      return v;
    }
    case '!':
      cur++;
      // Binds to the next primary only: !a == b compares !a with b.
      return !primary();
    case '~':
      cur++;
      return ~primary();
    default:
      break;
  }
  if (isidentch(c)) {
    char name[IDENTSIZE];
    // takeword has already reported the long name; looking up its cut form could find a different
    // symbol.
    if (getident(name, sizeof name) > IDENTSIZE - 1) return 0;
    if (EngineSymbol *s = rensym(name)) return (int32_t)s->value;
    // While englisting is set, an unknown symbol reads as -1 without a message.
    if (englisting) return -1;
    if (executing) engerror(MSG_SYMBOL_NOT_FOUND);
    return 0;
  }
  if (executing) engerror(MSG_SYNTAX_ERROR);
  return 0;
}

// '&' and the shifts rank with '*' here, unlike in C: 1 + 1 << 2 is 1 + 4 = 5, not 8. Operators of
// this level apply from left to right.
static int32_t term(void) {
  int32_t v = primary();
  for (;;) {
    cur = skipwhite(cur);
    char c = *cur;
    if (c == '*') {
      cur++;
      // Multiplied as unsigned because signed overflow is undefined in C++; the result wraps at 32
      // bits.
      v = (int32_t)((uint32_t)v * (uint32_t)primary());
    } else if (c == '/' || c == '%') {
      cur++;
      int32_t r = primary();
      // After a division by zero v keeps its left operand, so 7 / 0 reports the error and goes on
      // as 7.
      if (r == 0) {
        if (executing) engerror(MSG_ZERO_DIVIDE);
      } else if (r == -1) {
        v = c == '/' ? (int32_t)(0u - (uint32_t)v) : 0;   // INT_MIN / -1 wraps
      } else {
        v = c == '/' ? v / r : v % r;
      }
    } else if (c == '&' && cur[1] != '&') {
      cur++;
      v &= primary();
    } else if (c == '<' && cur[1] == '<') {
      cur += 2;
      // The mask keeps the count within 0 to 31, as C++ requires for 32 bits; a count of 33 shifts
      // by 1.
      v = (int32_t)((uint32_t)v << (primary() & 31));
    } else if (c == '>' && cur[1] == '>') {
      cur += 2;
      v >>= (primary() & 31);
    } else {
      return v;
    }
  }
}

static int32_t sum(void) {
  cur = skipwhite(cur);
  int32_t v;
  if (*cur == '-') {
    cur++;
    // The sign covers the whole first term: -5 & 3 is -(5 & 3) = -1. A sign is taken only at the
    // start of a sum, so 2 * -3 is a syntax error and needs 2 * (-3).
    v = (int32_t)(0u - (uint32_t)term());
  } else {
    if (*cur == '+') cur++;
    v = term();
  }
  for (;;) {
    cur = skipwhite(cur);
    char c = *cur;
    if (c == '+') {
      cur++;
      v = (int32_t)((uint32_t)v + (uint32_t)term());
    } else if (c == '-') {
      cur++;
      v = (int32_t)((uint32_t)v - (uint32_t)term());
    } else if (c == '|' && cur[1] != '|') {
      cur++;
      v |= term();
    } else if (c == '^') {
      cur++;
      v ^= term();
    } else {
      return v;
    }
  }
}

// Equality and order share one level, applied from left to right: 5 > 3 > 2 becomes 1 > 2, which
// is 0.
static int32_t comparison(void) {
  int32_t v = sum();
  for (;;) {
    cur = skipwhite(cur);
    const char *p = cur;
    if (p[0] == '=' && p[1] == '=') {
      cur += 2;
      v = v == sum();
    } else if (p[0] == '!' && p[1] == '=') {
      cur += 2;
      v = v != sum();
    } else if (p[0] == '<' && p[1] == '=') {
      cur += 2;
      v = v <= sum();
    } else if (p[0] == '>' && p[1] == '=') {
      cur += 2;
      v = v >= sum();
    } else if (p[0] == '<' && p[1] != '<') {
      cur++;
      v = v < sum();
    } else if (p[0] == '>' && p[1] != '>') {
      cur++;
      v = v > sum();
    } else {
      return v;
    }
  }
}

// && and || share the lowest level; both operands are always evaluated.
static int32_t expr(void) {
  // With one level, 1 || 0 && 0 is (1 || 0) && 0 = 0, where C would give 1.
  int32_t v = comparison();
  for (;;) {
    cur = skipwhite(cur);
    if (cur[0] == '&' && cur[1] == '&') {
      cur += 2;
      // Evaluated before it is combined, since v && comparison() would skip the parse when v is 0
      // and leave the cursor in front of the operand.
      int32_t r = comparison();
      v = v && r;
    } else if (cur[0] == '|' && cur[1] == '|') {
      cur += 2;
      int32_t r = comparison();
      v = v || r;
    } else {
      return v;
    }
  }
}

int32_t lexpr(void) { return expr(); }

// ---------------------------------------------------------------- statements

static void statement(bool exec);

// A limit of the nesting or the arguments: reported once, and the statement
// with everything open around it is abandoned; the debugger goes on.
static void overflow(int text) {
  engerror(text);
  // The flag makes statement, block and runlist return at once at every level, until settle clears
  // it.
  aborting = 1;
}

// Each success must be matched by one nesting--. Callers leave on false before changing anything
// that would need restoring; the thirtieth open level is refused.
static bool enter(void) {
  if (nesting >= MAXNEST) {
    overflow(30);
    return false;
  }
  nesting++;
  return true;
}

static void block(bool exec) {
  cur++;   // the '{'
  // A block whose '}' is absent ends with the text. After a return or an abort the '}' is not
  // looked for, as nothing further of this text will run.
  while (!aborting && !returning && atstatement()) {
    if (*cur == '}') {
      cur++;
      return;
    }
    statement(exec);
  }
}

static bool isword(const char *p, const char *word) {
  size_t n = strlen(word);
  // The following character is checked so that a name such as elsewhere does not pass for else.
  return strncmp(p, word, n) == 0 && !isidentch(p[n]);
}

static void ifstatement(bool exec) {
  if (!enter()) return;
  int save = executing;
  executing = exec;
  // Evaluated even when exec is false, to bring the cursor to the statement behind the condition.
  int32_t cond = expr();
  executing = save;
  statement(exec && cond);
  if (!aborting && !returning) {
    // Looking for else may cross line ends. Without one the position goes back to just after the
    // first statement.
    const char *p = cur;
    TextLine *l = curline;
    if (atstatement() && isword(cur, "else")) {
      cur += 4;
      // Exactly one of the two branches runs when exec is set and neither when it is not, but both
      // are parsed.
      statement(exec && !cond);
    } else {
      cur = p;
      curline = l;
    }
  }
  nesting--;
}

static void whilestatement(bool exec) {
  if (!enter()) return;
  const char *condpos = cur;
  TextLine *condline = curline;
  for (;;) {
    // Every round parses the condition again from its text. If it holds twice, it is evaluated
    // three times.
    cur = condpos;
    curline = condline;
    int save = executing;
    executing = exec;
    int32_t cond = expr();
    executing = save;
    bool run = exec && cond;
    // The last round passes over the body with run false, which is what leaves the cursor behind
    // the loop. An interrupt is looked at after the body for the same reason.
    statement(run);
    if (!run || returning || aborting || stopreq.interrupted) break;
  }
  nesting--;
}

static void returnstatement(bool exec) {
  if (!exec) return endstatement();
  returning = 1;
  // Moves to the end of the list's last line, so nothing remains to be read there. In a function
  // call, callfunction then restores the caller's position and clears returning.
  cur += strlen(cur);
  while (curline && curline->next) curline = curline->next;
  if (curline) cur = curline->text + strlen(curline->text);
}

static void shiftstatement(bool exec) {
  int32_t n = 0;
  int save = executing;
  executing = exec;
  if (!endofargs(cur)) n = expr();
  executing = save;
  if (exec) {
    // Outside a function, or with a number below 0 or above 8, the whole statement is abandoned
    // and not just the shift.
    if (!args || n < 0 || n > 8) return overflow(32);
    if (n == 0) n = 1;
    // Removes argument n and closes the gap: with 5, 6, 7, shift 2 leaves 5, 7 and a count of 2.
    // No number or 0 means 1, and a number above the count changes nothing.
    if (n <= args->count) {
      memmove(args->v + n - 1, args->v + n, (args->count - n) * sizeof args->v[0]);
      args->count--;
    }
  }
  endstatement();
}

static EngineFunc *findengfunc(const char *name) {
  for (EngineFunc *f = engfuncs; f; f = f->next)
    if (strcmp(f->name, name) == 0) return f;
  return nullptr;
}

// Runs the lines of a list from the cursor to their end.
static void runlist(void) {
  beginlistrun();
  while (!aborting && !returning && atstatement()) {
    // statement returns at a '}' without moving, so a stray one must be stepped over here or the
    // loop would never end.
    if (*cur == '}') {
      cur++;
      continue;
    }
    statement(true);
  }
  endlistrun();
}

static void callfunction(EngineFunc *f, bool exec) {
  ArgFrame frame = {};
  int save = executing;
  executing = exec;
  while (!endofargs(cur)) {
    // Checked before the store, so a tenth argument abandons the call instead of writing past v.
    if (frame.count == MAXARGS) {
      executing = save;
      return overflow(33);
    }
    // args still points to the caller's frame here, so \1 in the argument list means the caller's
    // own argument.
    frame.v[frame.count++] = expr();
    cur = skipwhite(cur);
    if (*cur != ',') break;
    cur++;
  }
  executing = save;
  // Moves past the call before the position is saved, so the caller resumes at the statement after
  // it.
  endstatement();
  if (!exec || !enter()) return;
  const char *callercur = cur;
  TextLine *callerline = curline;
  ArgFrame *callerargs = args;
  args = &frame;
  curline = f->lines;
  cur = f->lines ? f->lines->text : "";
  runlist();
  cur = callercur;
  curline = callerline;
  args = callerargs;
  // A return ends only the function it ran in. aborting is left set, so a limit passed inside the
  // function also ends its callers.
  returning = 0;
  nesting--;
}

static void statement(bool exec) {
  if (aborting || returning || !atstatement()) return;
  uinotify.pump();
  // Pumped at the start of each statement, including those only parsed over, so it also happens
  // during a long loop.
  repeatletter = 0;
  char c = *cur;
  if (c == '{') return block(exec);
  if (c == '}') return;
  if (c == ';') {
    cur++;
    return;
  }
  if (isalpha((unsigned char)c) || c == '_' || c == '.') {
    const char *start = cur;
    char name[IDENTSIZE];
    if (getident(name, sizeof name) > IDENTSIZE - 1) {
      // A cut name could match another function or symbol, so the line is abandoned.
      aborting = 1;
      return;
    }
    const char *p = skipwhite(cur);
    // Tested before the keywords and functions, so any name followed by a single '=' is assigned
    // to.
    if (p[0] == '=' && p[1] != '=') {
      cur = p + 1;
      int save = executing;
      executing = exec;
      int32_t v = expr();
      executing = save;
      if (exec && !aborting) defsym(name, (uint32_t)v);
      return endstatement();
    }
    if (!strcmp(name, "if")) return ifstatement(exec);
    if (!strcmp(name, "while")) return whilestatement(exec);
    if (!strcmp(name, "return")) return returnstatement(exec);
    if (!strcmp(name, "shift")) return shiftstatement(exec);
    // Functions come before the one-letter commands: a function named d is called in place of the
    // command d.
    if (EngineFunc *f = findengfunc(name)) return callfunction(f, exec);
    cur = start;
  }
  if (!exec) return endstatement();
  int save = executing;
  // Commands read their arguments through the expression code, which has to report errors and read
  // memory for them.
  executing = 1;
  int letter = engcommand(c);
  executing = save;
  if (letter == 'd' || letter == 'e') repeatletter = (char)letter;
  endstatement();
}

// Back to a clean interpreter after a line or a text from outside.
static void settle(void) {
  // repeatletter is kept, as it must last until the next interactive line.
  aborting = returning = 0;
  nesting = 0;
}

int engrun(const char *text, int exec) {
  // A given text runs as one statement, or is only parsed over when exec is 0, and keeps the
  // current arguments. Without a text one line is read and all its statements run, with no
  // arguments.
  if (text) {
    cur = text;
    curline = nullptr;
    statement(exec);
    settle();
    return 1;
  }
  args = nullptr;
  char line[CONSOLELINE + 2];
  int n;
  do {
    if (!engio.input && !engio.quietconsole) conprintf("-> ");
    n = engread(line, sizeof line);
  } while (n == 0);
  if (line[n - 1] == '\n') line[n - 1] = 0;
  if (!*skipwhite(line) && repeatletter) {
    // Only the letter is repeated, without the arguments it had.
    line[0] = repeatletter;
    line[1] = 0;
  }
  cur = line;
  curline = nullptr;
  runlist();
  settle();
  return 1;
}

void engrunlines(TextLine *lines, const char *start) {
  // start must point into the text of the first of lines, since the cursor and its line have to
  // agree for the move to the next line.
  curline = lines;
  cur = start;
  runlist();
  settle();
}

// A break's block: a condition at the start of its first line (after an
// optional '?') decides whether the rest runs.
int engrunblock(EngineBreak *brk) {
  TextLine *first = brk->block;
  const char *p = skipwhite(first->text);
  if (*p == '?') p = skipwhite(p + 1);
  cur = p;
  curline = first;
  if (*p != '{') {
    // Set so that the condition reads memory and reports its errors; the statements that follow
    // set the flag for themselves.
    executing = 1;
    int32_t cond = expr();
    executing = 0;
    if (!cond || aborting) {
      settle();
      return 0;
    }
  }
  // Goes on from wherever the condition ended, so the first line may hold both the condition and
  // the first statement. The answer is 1 when the block ran and 0 when the condition held it back.
  runlist();
  settle();
  return 1;
}

EngineFunc *defengfunc(const char *name, TextLine *lines) {
  EngineFunc *f = findengfunc(name);
  if (!f) {
    EngineFunc **link = &engfuncs;
    while (*link) link = &(*link)->next;
    // The name is stored in the same allocation as the node, so the caller's string need not
    // outlive the call.
    f = (EngineFunc *)AllocNode(sizeof(EngineFunc) + strlen(name) + 1, nullptr);
    strcpy(f->name, name);
    *link = f;
  } else {
    freelines(f->lines);
  }
  // The function now owns the lines: they are freed when it is redefined or removed. A
  // redefinition keeps its node and its place in the list.
  f->lines = lines;
  if (!strcmp(name, ".ftime")) engstate.ftime = 1;
  return f;
}

void remengfunc(const char *name) {
  // Walking the links rather than the nodes lets the head be removed like any other entry. An
  // unknown name changes nothing, and one match is enough because defengfunc keeps names unique.
  for (EngineFunc **link = &engfuncs; *link; link = &(*link)->next) {
    if (strcmp((*link)->name, name) != 0) continue;
    EngineFunc *f = *link;
    *link = f->next;
    freelines(f->lines);
    FreeNode(f, nullptr);
    if (!strcmp(name, ".ftime")) engstate.ftime = 0;
    return;
  }
}

void freeengfuncs(void) {
  while (EngineFunc *f = engfuncs) {
    // The head moves on before the node is freed, as next is read from that node.
    engfuncs = f->next;
    freelines(f->lines);
    FreeNode(f, nullptr);
  }
  engstate.ftime = 0;
}
