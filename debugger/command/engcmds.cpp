// The line-mode engine's one-letter commands that need no program: values,
// registers, symbols, the print text, files and logging.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "command/engine.h"
#include "command/messages.h"
#include "frame/frame.h"
#include "model/target.h"
#include "model/util.h"

enum { IDENTSIZE = 64, NAMESIZE = 260 };

static const char *&cur = engstate.cursor;
static char xbase = 'h';   // the default base of x: d, h or o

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
  if (letter && strchr("dhosDHO", letter)) {
    cur++;
    if (isupper((unsigned char)letter)) xbase = letter = (char)tolower(letter);
  } else {
    letter = xbase;
  }
  int32_t v = lexpr();
  if (letter == 's')
    printsymbolic(v, xbase);
  else
    printvalue(v, letter);
  lprintf("\n");
}

static void cmd_register(void) {
  char name[IDENTSIZE];
  getident(name, sizeof name);
  int num = regnum(name);
  if (!num) {
    engerror(16);
    return;
  }
  if (endofargs(cur)) {
    lprintf("%p = ", name);
    printvalue((int32_t)getreg(num), xbase);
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
  const char *fmt = cur + 1;
  const char *end = fmt;
  while (*end && *end != '"') end += (*end == '\\' && end[1]) ? 2 : 1;
  const char *argcur = *end ? end + 1 : end;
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
        uint32_t a = (uint32_t)nextarg();
        int32_t n = nextarg();
        for (int32_t i = 0; i < n; i++) putch(getbyte(a + i));
        break;
      }
      default:
        putch('%');
        putch((unsigned char)conv);
        break;
    }
  }
  cur = argcur;
}

static void cmd_log(void) {
  char name[NAMESIZE];
  getarg(name, sizeof name);
  if (!*name) {
    lprintf("%p\n", engio.logname ? engio.logname : "-");
  } else if (!strcmp(name, "-")) {
    if (engio.logfile) fclose(engio.logfile);
    free(engio.logname);
    engio.logfile = nullptr;
    engio.logname = nullptr;
  } else if (engio.logfile) {
    engerror(36);
  } else if (!(engio.logfile = fopen(name, "w"))) {
    engerror(37);
  } else {
    engio.logname = strdup(name);
  }
}

static void cmd_input(void) {
  char name[NAMESIZE];
  getarg(name, sizeof name);
  FILE *f = fopen(name, "r");
  if (!f) return (void)engerror(22);
  if (engio.input) fclose(engio.input);
  engio.input = f;
}

static void cmd_outfile(void) {
  char name[NAMESIZE];
  getarg(name, sizeof name);
  if (engio.outfile) fclose(engio.outfile);
  engio.outfile = nullptr;
  if (*name && !(engio.outfile = fopen(name, "a"))) engerror(22);
}

int engcommand(char c) {
  switch (c) {
    case '!': cur++; return c;
    case '*': cur += strlen(cur); return c;
    case '"': cmd_print(); return c;
    case '$': cur++; cmd_register(); return c;
    case '<': cur++; cmd_input(); return c;
    case '>': cur++; cmd_outfile(); return c;
    case 'x': cur++; cmd_x(); return c;
    case 'k': cur++; cmd_kill(); return c;
    case 'h': cur++; cmd_log(); return c;
    default: break;
  }
  if (c && strchr("abcdelmpqrvwz", c)) {
    char letter[2] = {c, 0};
    puterr("not implemented: ", letter, "\n", nullptr);
    cur += strlen(cur);
    return 0;
  }
  engerror(11);
  cur += strlen(cur);
  return 0;
}
