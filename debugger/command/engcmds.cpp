// The line-mode engine's one-letter commands that need no program: values,
// registers, symbols, the print text, files and logging.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "command/engine.h"
#include "command/messages.h"
#include "model/target.h"
#include "model/util.h"
#include "support.h"

// Picks the function for an engine command letter and carries out those for values, registers,
// symbols, print text and the log, input and output files. engcommand steps the shared cursor cur
// past the letter, with '"' and 'q' as exceptions, and the function called parses on from there.
// The default number base in engcmd.xbase is set by x and also used by '$', and the open files are
// kept in engio between commands.
enum { IDENTSIZE = 64, NAMESIZE = 260 };

static const char *&cur = engstate.cursor;

// Any base but d and o prints hex, which covers the 's' that "xS" can leave in xbase.
static void printvalue(int32_t v, char base) {
  switch (base) {
    case 'd': lprintf("%l", v); break;
    case 'o': lprintf("0%ol", v); break;
    default: lprintf("0x%hl", v); break;
  }
}

// A value as the nearest symbol at or below it, else in the default base.
static void printsymbolic(int32_t v, char base) {
  EngineSymbol *s = nearsym((uint32_t)v);
  if (!s)
    printvalue(v, base);
  else if (s->value == (uint32_t)v)
    lprintf("%p", s->name);
  else
    lprintf("%p+%l", s->name, (int32_t)((uint32_t)v - s->value));
}

static void cmd_x(void) {
  char letter = *cur;
  // strchr would match the terminating null, so the letter is tested first. A base letter counts
  // only directly after the x: "xd 16" prints 16, and an expression that starts with one of these
  // letters needs a blank before it.
  if (letter && strchr("dhosDHO", letter)) {
    cur++;
    // A capital also makes the base the default for later x and '$' commands.
    if (isupper((unsigned char)letter)) engcmd.xbase = letter = (char)tolower(letter);
  } else {
    letter = engcmd.xbase;
  }
  int32_t v = lexpr();
  if (letter == 's')
    printsymbolic(v, engcmd.xbase);
  else
    printvalue(v, letter);
  lprintf("\n");
}

static void cmd_register(void) {
  char name[IDENTSIZE];
  getident(name, sizeof name);
  int num = regnum(name);
  // Register numbers start at 1, so 0 means the name is unknown.
  if (!num) {
    engerror(MSG_UNKNOWN_REGISTER);
    return;
  }
  // A name alone shows the register; anything more is an assignment, with or without '='.
  if (endofargs(cur)) {
    lprintf("%p = ", name);
    printvalue((int32_t)getreg(num), engcmd.xbase);
    lprintf("\n");
    return;
  }
  cur = skipwhite(cur);
  if (*cur == '=') cur++;
  setreg(num, (uint32_t)lexpr());
}

static void cmd_kill(void) {
  for (;;) {
    char name[IDENTSIZE];
    getident(name, sizeof name);
    remsym(name);
    cur = skipwhite(cur);
    if (*cur != ',') return;
    cur++;
  }
}

// The quoted print text: conversions take their arguments from the list
// after the closing quote.
static void cmd_print(void) {
  // The cursor is still on the opening quote. The scan for the closing one takes a backslash and
  // the next character together, so \" stays in the text, and an unclosed text runs to the end of
  // the line.
  const char *fmt = cur + 1;
  const char *end = fmt;
  while (*end && *end != '"') end += (*end == '\\' && end[1]) ? 2 : 1;
  const char *argcur = *end ? end + 1 : end;
  // Evaluates one argument each time a conversion asks for it, keeping the place in argcur. "%d
  // %h",10,16 prints "10 0x10".
  auto nextarg = [&]() -> int32_t {
    cur = skipwhite(argcur);
    if (*cur == ',') cur++;
    int32_t v = lexpr();
    argcur = cur;
    return v;
  };
  for (const char *p = fmt; p < end; p++) {
    if (*p == '\\') {
      int c = unescape(&p, "");
      putch(c);
      continue;
    }
    if (*p != '%' || p + 1 >= end) {
      putch((unsigned char)*p);
      continue;
    }
    char conv = *++p;
    switch (conv) {
      case '%': putch('%'); break;
      case 'd': lprintf("%l", nextarg()); break;
      case 'h': lprintf("0x%hl", nextarg()); break;
      case 'o': lprintf("0%ol", nextarg()); break;
      case 'l': printsymbolic(nextarg(), 'h'); break;
      case 'c': lprintf("%ac", nextarg()); break;
      case 's': {
        uint32_t a = (uint32_t)nextarg();
        for (char c; (c = (char)getbyte(a)) != 0; a++) putch((unsigned char)c);
        break;
      }
      case 'b': {
        // Address first, then count: the two calls take the list in that order.
        uint32_t a = (uint32_t)nextarg();
        int32_t n = nextarg();
        for (int32_t i = 0; i < n; i++) putch(getbyte(a + i));
        break;
      }
      default:
        // An unknown conversion is printed as it stands and uses up no argument.
        putch('%');
        putch((unsigned char)conv);
        break;
    }
  }
  // The command ends after the last argument used, or after the closing quote if there was none.
  cur = argcur;
}

static void cmd_log(void) {
  char name[NAMESIZE];
  getarg(name, sizeof name);
  // No name shows the log in use, "-" closes it. A second log is refused until the first is
  // closed.
  if (!*name) {
    lprintf("%p\n", engio.logname ? engio.logname : "-");
  } else if (!strcmp(name, "-")) {
    if (engio.logfile) fclose(engio.logfile);
    free(engio.logname);
    engio.logfile = nullptr;
    engio.logname = nullptr;
  } else if (engio.logfile) {
    engerror(MSG_LOG_FILE_ALREADY_OPENED);
  } else if (!(engio.logfile = fopen(name, "w"))) {
    engerror(MSG_CANNOT_CREATE_FILE);
  } else {
    engio.logname = strdup(name);
  }
}

static void cmd_input(void) {
  char name[NAMESIZE];
  getarg(name, sizeof name);
  // Only a regular file: a FIFO or a device would block or never end.
  FILE *f = openregular(name, "r", LLONG_MAX);
  if (!f) return (void)engerror(MSG_CANNOT_REDIRECT);
  // The old input is closed only once the new one is open, so a failed '<' leaves it in use.
  if (engio.input) fclose(engio.input);
  engio.input = f;
}

static void cmd_outfile(void) {
  char name[NAMESIZE];
  getarg(name, sizeof name);
  // Unlike '<', the old file goes first: '>' without a name ends the redirection, and so does a
  // failed open.
  if (engio.outfile) fclose(engio.outfile);
  engio.outfile = nullptr;
  if (*name && !(engio.outfile = fopen(name, "a"))) engerror(MSG_CANNOT_REDIRECT);
}

void cmd_display(void);
void cmd_modify(void);
void cmd_examine(void);
void cmd_assemble(void);
void cmd_registers(void);
void cmd_list(void);
void cmd_break(void);
void cmd_killbreak(void);
void cmd_edit(void);
void cmd_write(void);
void cmd_reset(void);
void cmd_source(void);
void cmd_quitengine(void);
void cmd_load(void);

// Answers the letter that was run, or 0 for an unknown one.
int engcommand(char c) {
  // Handled before the table because cmd_quitengine must see the whole word from its 'q'.
  if (c == 'q') {
    cmd_quitengine();
    return c;
  }
  static const struct {
    char letter;
    void (*run)(void);
  } commands[] = {
      {'"', cmd_print}, {'$', cmd_register}, {'<', cmd_input}, {'>', cmd_outfile}, {'x', cmd_x},
      {'k', cmd_kill},  {'h', cmd_log},      {'a', cmd_assemble}, {'c', cmd_load}, {'d', cmd_display},
      {'e', cmd_examine}, {'l', cmd_list},   {'m', cmd_modify}, {'p', cmd_source}, {'r', cmd_registers},
      {'v', cmd_edit},  {'w', cmd_write},    {'z', cmd_reset},
  };
  switch (c) {
    case '!': cur++; return c;
    case '*': cur += strlen(cur); return c;
    case 'b':
      cur++;
      // A 'k' directly after the b always means bk, so an address that starts with k needs a blank
      // before it.
      if (*cur == 'k') {
        cur++;
        cmd_killbreak();
      } else {
        cmd_break();
      }
      return c;
    default: break;
  }
  for (const auto &cmd : commands) {
    if (cmd.letter != c) continue;
    // cmd_print expects the cursor on the quote itself.
    if (c != '"') cur++;
    cmd.run();
    return c;
  }
  engerror(MSG_UNKNOWN_COMMAND);
  // Drops the rest of the text, so that the tail of a mistyped command is not run as commands.
  cur += strlen(cur);
  return 0;
}
