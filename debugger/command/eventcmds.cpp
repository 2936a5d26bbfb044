// The event commands: break, watch, dbreak, dwatch, delete, activ, deact and
// write.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/events.h"
#include "command/expr.h"
#include "command/messages.h"
#include "command/script.h"
#include "model/callstack.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/scopes.h"
#include "support.h"

// Turns the text of an event command into calls on the event list, and saves the session's state
// to a file through writestate. breakorwatch and datacmd follow one plan: switches first, a bare
// command lists, and otherwise a loop evaluates one location after another and hands it to a set
// function, which returns the text after the action block it took. deleteitem sorts an expression
// in the same order as exprlocation, so the text that made an event also finds it. The commands
// share cmdstate.norefresh, set where the views can stay as they are, and evstate.changed, which
// EventCommandChanged reads back.
static bool optend(char c) { return !c || isblankch(c) || c == ':' || c == ';' || c == '/'; }

// A decimal count after "C:": at most 10 digits.
static bool readcount(const char **p, int *count) {
  // Reads through a copy, so *p and *count keep their values when no digit follows. An eleventh
  // digit stays unread: after "/C:12345678901" the caller's option loop meets the last "1" and
  // passes it to badoption.
  const char *q = *p;
  int n = 0;
  long v = 0;
  while (isdigit((unsigned char)q[n]) && n < 10) v = v * 10 + (q[n++] - '0');
  if (!n) return false;
  *count = (int)v;
  *p = q + n;
  return true;
}

// The item at p up to ',' or the end of the command, blanks trimmed.
static std::string item(const char **p) {
  // *p ends on the delimiter, not behind it, so the callers step over a ',' themselves: "3, 5"
  // gives "3", then "5". Two commas in a row give an empty string.
  const char *q = skipblanks(*p);
  const char *end = q;
  while (*end && *end != ',' && *end != ';' && *end != '}') end++;
  std::string s(q, (size_t)(end - q));
  while (!s.empty() && isblankch(s.back())) s.pop_back();
  *p = end;
  return s;
}

// The text of one location at p: up to a ',', ';', '{' or '}' outside
// brackets.
static std::string location(const char *p) {
  int depth = 0;
  const char *q = p;
  for (; *q; q++) {
    // With "a[i,2],b" the comma inside the brackets is passed and the text is "a[i,2]". A closing
    // bracket without an opening one must not take depth below zero, or the next ',' would no
    // longer end the location.
    if (*q == '(' || *q == '[') depth++;
    else if ((*q == ')' || *q == ']') && depth) depth--;
    else if (!depth && (*q == ',' || *q == ';' || *q == '{' || *q == '}')) break;
  }
  return std::string(p, (size_t)(q - p));
}

// No location: the events are listed and the views stay as they are.
static bool listonly(const char *p, int watch) {
  if (*p && *p != ';' && *p != '}') return false;
  listevents(watch);
  cmdstate.norefresh = 1;
  return true;
}

// /A and /S: a list of event numbers or '*'.
static const char *switchevents(const char *p, int letter) {
  p = skipblanks(p);
  if (*p == '*') {
    // -1 stands for all user events; setenable passes over the internal ones.
    setenable(letter, -1);
    return p + 1;
  }
  while (*p && *p != ';' && *p != '}') {
    std::string s = item(&p);
    char *end;
    long n = strtol(s.c_str(), &end, 10);
    // Both tests are needed: strtol leaves *end at 0 for an empty item too, and "12x" stops at the
    // 'x'.
    if (s.empty() || *end) {
      puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), "for: ", letter == 'a' ? " Break/Watch activate " : " Break/Watch suspend", "\n",
             nullptr);
      // The first bad item ends the list, but numbers before it are already switched: "1,x,3"
      // changes event 1 and leaves 3 alone.
      cmdstate.norefresh = 1;
      return cmdend(p);
    }
    setenable(letter, (int)n);
    if (*p == ',') p++;
  }
  return p;
}

// One expression location of break or watch.
static const char *exprlocation(const char *start, const char *p, int count, int user, int watch, int enabled) {
  // cur moves past the expression, and the set functions look for the action block from there. A
  // null answer means the error has been reported and the node is gone.
  const char *cur = start;
  int error = 0;
  ValueNode *node = nodeeval(&cur, &error, 1);
  if (!node || error) {
    // When the parser has not moved, there is no consumed part to quote, so the message shows all
    // the text from start on.
    std::string text(start, (size_t)(cur > start ? cur - start : strlen(start)));
    if (xwholeerror(error)) text = xargtext(start);
    putplaceerror(error ? error : 59, text.c_str(), nullptr);
    if (node) nodefree(node);
    return nullptr;
  }
  if (const char *note = nodenotice()) putmsg(note, "\n", nullptr);
  int storage = nodestorage(node);
  if (storage == 0) {
    uint32_t addr = nodeaddr(node);
    nodefree(node);
    return setabsevent(cur, addr, count, user, watch, enabled);
  }
  if (storage == 27) {
    // The name is copied out because setsymevent still needs it after the node is freed.
    std::string name = nodetext(node);
    nodefree(node);
    return setsymevent(cur, name.c_str(), count, user, watch, enabled);
  }
  // The node now belongs to the set function, which keeps it in the event or frees it when an
  // existing event is updated. The same holds for setvalueevent below, so neither path frees it
  // here.
  if (storage == 18 || storage == 19) return setlabelevent(cur, node, count, user, watch, enabled);
  // Without debug information a function's name is the linker's label of
  // its code: the break is at that label, as one on the label's own name
  // is. A value event on the code's first byte would never fire.
  std::string label = nodecodelabel(node);
  if (!label.empty()) {
    nodefree(node);
    return setsymevent(cur, label.c_str(), count, user, watch, enabled);
  }
  (void)p;
  return setvalueevent(cur, node, count, user, watch, enabled);
}

// verbose is handed on as the user argument of the set functions: with 0 the events become
// internal ones, which are not announced and which purgeinternal removes.
static const char *breakorwatch(const char *args, int verbose, int watch) {
  const char *p = args;
  int count = 0, whole = 1, enabled = 1;
  // A location may itself start with '/', as a path does, so filenameword is asked before the '/'
  // is taken for a switch.
  while (*p == '/' && !filenameword(p)) {
    p++;
    while (!optend(*p)) {
      char c = *p;
      if (c == 'A' || c == 'a' || c == 'S' || c == 's') {
        cmdstate.norefresh = 1;
        // The rest of the switch word is skipped up to a blank, so "/activate 3" works like "/a
        // 3".
        return switchevents(p + 1 + strcspn(p + 1, " \t"), c == 'A' || c == 'a' ? 'a' : 's');
      }
      if (c == 'C' || c == 'c') {
        const char *q = p + 1;
        if (*q != ':' || (q++, !readcount(&q, &count))) {
          puterr("Wrong option ", p, "\n", nullptr);
          cmdstate.norefresh = 1;
          return nullstr;
        }
        // q already stands behind the digits, so the loop goes on without the p++ below; "/C:5e"
        // reads the count and then the E.
        p = q;
        continue;
      }
      if (c == 'E' || c == 'e')
        whole = 0;
      else if (c == 'i')
        enabled = 0;
      else
        return badoption(p);
      p++;
    }
    p = skipblanks(p);
  }
  p = skipblanks(p);
  if (listonly(p, watch)) return p;
  while (*p && *p != ';' && *p != '}') {
    // The location alone: parseloc would read on over a ',' after a line.
    std::string text = location(p);
    LocSpec loc;
    // parseloc ran on the copy, so the number of characters it consumed there is carried over to
    // the command text, where the action block follows.
    const char *after = p + (parseloc(text.c_str(), &loc) - text.c_str());
    if (locisline(&loc)) {
      p = setcodeevent(after, &loc, count, verbose, watch, enabled, whole);
    } else if (loc.absolute) {
      p = setabsevent(after, loc.addr, count, verbose, watch, enabled);
    } else {
      // The expression is parsed again from p, not from after, since parseloc did not recognise it
      // as a line or an absolute address.
      p = exprlocation(p, after, count, verbose, watch, enabled);
      if (!p) {
        // The rest of the command is dropped, while events made for earlier locations in the list
        // stay.
        cmdstate.norefresh = 1;
        return nullstr;
      }
    }
    p = skipblanks(p);
    if (*p != ',') break;
    p = skipblanks(p + 1);
  }
  return p;
}

// The last argument selects which events a bare command lists and is stored in new ones; check
// passes over a watch event when it looks for the one that stops the run.
const char *cmd_break(const char *args, int verbose) { return breakorwatch(args, verbose, 0); }
const char *cmd_watch(const char *args, int verbose) { return breakorwatch(args, verbose, 1); }

// verbose has no effect here because setdataevent makes user events only.
static const char *datacmd(const char *args, int verbose, int watch) {
  (void)verbose;
  const char *p = args;
  int count = 0, access = 'A', enabled = 1;
  while (*p == '/') {
    p++;
    while (!optend(*p)) {
      char c = (char)toupper((unsigned char)*p);
      if (c == 'A' || c == 'S') {
        cmdstate.norefresh = 1;
        return switchevents(p + 1 + strcspn(p + 1, " \t"), c == 'A' ? 'a' : 's');
      }
      if (c == 'C' || c == 'T') {
        const char *q = p + 1;
        if (*q != ':') {
          puterr("Wrong option ", p, "\n", nullptr);
          cmdstate.norefresh = 1;
          return nullstr;
        }
        q++;
        if (c == 'C') {
          if (!readcount(&q, &count)) {
            puterr("Wrong option ", p, "\n", nullptr);
            cmdstate.norefresh = 1;
            return nullstr;
          }
        } else {
          int k = toupper((unsigned char)*q);
          // A letter other than R or W means any access: "/T:w" gives 'W', "/T:x" gives 'A'.
          access = k == 'R' || k == 'W' ? k : 'A';
          // At the end of the text there is no letter to step over, and moving on would pass the
          // terminating zero.
          if (*q) q++;
        }
        p = q;
        continue;
      }
      // A disabled data event is saved with /i, so it reads back disabled.
      if (*p != 'i') return badoption(p);
      enabled = 0;
      p++;
    }
    p = skipblanks(p);
  }
  p = skipblanks(p);
  if (listonly(p, watch)) return p;
  while (*p && *p != ';' && *p != '}') {
    int error = 0;
    ValueNode *node = nodeeval(&p, &error, 0);
    if (!node || error) {
      puterr("Incorrect argument for Variable break\n", nullptr);
      if (node) nodefree(node);
    } else if (nodestorage(node) == VS_VALUE && topstep(node->type) == 1 && dt_step(node->type, 1) == DT_DERIV_FUNC) {
      // Its code is no data: a code breakpoint is what stops there.
      puterr("db and dw take a variable, not a function: ", nodetext(node), " (b stops at a function)\n", nullptr);
      // Functions are sorted out before the storage test so that they get a message of their own.
      // No event took the node on this path, so it is freed here.
      nodefree(node);
    } else if (nodestorage(node) != 1 && nodestorage(node) != 6) {
      puterr("Illegal argument for Variable break (dynamic allocation)\n", nullptr);
      nodefree(node);
    } else {
      // The event takes over the node. No existing event is looked up, so naming a variable twice
      // makes two data events.
      p = setdataevent(p, node, count, access, watch, enabled);
    }
    p = skipblanks(p);
    if (*p != ',') break;
    p = skipblanks(p + 1);
  }
  return cmdend(p);
}

const char *cmd_dbreak(const char *args, int verbose) { return datacmd(args, verbose, 0); }
const char *cmd_dwatch(const char *args, int verbose) { return datacmd(args, verbose, 1); }

// One item of delete: a number, a code location, an address or an expression.
static void deleteitem(const std::string &s) {
  char *end;
  long n = strtol(s.c_str(), &end, 10);
  if (!s.empty() && !*end) {
    rmevent((int)n, 1);
    return;
  }
  LocSpec loc;
  parseloc(s.c_str(), &loc);
  if (locisline(&loc)) {
    // delcodeevents answers -1 for a location it could not resolve, having printed the reason
    // itself; only 0, a valid place without an event, is reported here.
    if (!delcodeevents(&loc)) puterr("Unknown Code Event: ", s.c_str(), "\n", nullptr);
    return;
  }
  if (loc.absolute) {
    if (!delabsevents(loc.addr)) puterr("Unknown Absolute Event: ", s.c_str(), "\n", nullptr);
    return;
  }
  const char *cur = s.c_str();
  int error = 0;
  ValueNode *node = nodeeval(&cur, &error, 1);
  if (!node || error) {
    puterr(GetErrorText(error ? error : 59), ": ", s.c_str(), "\n", nullptr);
    if (node) nodefree(node);
    return;
  }
  int storage = nodestorage(node);
  if (storage == 27) {
    if (!delsymevents(nodetext(node))) puterr("Unknown Symbol Event: ", s.c_str(), "\n", nullptr);
  } else if (storage == 18 || storage == 19) {
    if (!dellabelevents(nodeaddr(node))) puterr("Unknown Label Event: ", s.c_str(), "\n", nullptr);
  } else if (std::string label = nodecodelabel(node); !label.empty()) {
    if (!delsymevents(label.c_str())) puterr("Unknown Symbol Event: ", s.c_str(), "\n", nullptr);
  } else if (!delvalueevents(nodetext(node))) {
    puterr("Unknown Data Event: ", s.c_str(), "\n", nullptr);
  }
  // Unlike the set functions, the del functions only compare, so the node is still owned here on
  // each branch.
  nodefree(node);
}

const char *cmd_delete(const char *args, int) {
  const char *p = args;
  int monitors = 0;
  while (*p == '/') {
    for (p++; !optend(*p); p++) {
      char c = (char)toupper((unsigned char)*p);
      // The last letter wins: "/me" removes events, "/em" monitors.
      if (c == 'M')
        monitors = 1;
      else if (c == 'E')
        monitors = 0;
      else
        return badoption(p);
    }
    p = skipblanks(p);
  }
  p = skipblanks(p);
  if (*p == '*') {
    if (monitors)
      freemonitors();
    else
      rmevent(-1, 1);
  } else {
    while (*p && *p != ';' && *p != '}') {
      std::string s = item(&p);
      if (monitors) {
        if (!delmonexpr(s.c_str())) puterr(" Unknown Monitor: ", s.c_str(), "\n", nullptr);
      } else if (!s.empty()) {
        deleteitem(s);
      }
      if (*p == ',') p++;
    }
  }
  // Set even if no event matched, so the mark says that a deletion was carried out, not that the
  // list differs.
  if (!monitors) evstate.changed = 255;
  return nullstr;
}

// Switches functions on or off for stepping.
static const char *activate(const char *args, int on) {
  const char *p = skipblanks(args);
  if (!*p || *p == ';' || *p == '}') {
    puterr("Missing function for activate \n", nullptr);
    cmdstate.norefresh = 1;
    return p;
  }
  // Only switching off asks this: a function with a frame in callstack[0] stays on and is
  // reported, while the remaining functions are still handled.
  auto instack = [](FunctionRecord *fn) {
    for (CallFrame *c = dbgmodel.callstack[0]; c; c = c->next)
      if (c->func == fn) return true;
    return false;
  };
  if (*p == '*') {
    for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
      for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
        if (fn->name[0] == '.') continue;
        if (!on && instack(fn)) {
          puterr(fn->name, "(): ", GetErrorText(MSG_FUNCTION_IN_STACK_FRAME), "\n", nullptr);
          continue;
        }
        fn->on = (uint8_t)on;
        fn->activated = 0;
      }
    return p + 1;
  }
  while (*p && *p != ';' && *p != '}') {
    std::string s = item(&p);
    LocSpec loc;
    parseloc(s.c_str(), &loc);
    const char *name = loc.func ? loc.func : loc.symbol;
    // A function is named alone here, as "f()" or "f"; a file or a line number makes the item an
    // error.
    if (!name || loc.file || loc.number) {
      puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), ": ", s.c_str(), "\n", nullptr);
    } else if (FunctionRecord *fn = findfunc(name, nullptr)) {
      if (!on && instack(fn))
        puterr(fn->name, "(): ", GetErrorText(MSG_FUNCTION_IN_STACK_FRAME), "\n", nullptr);
      else
        fn->on = (uint8_t)on;
    } else {
      puterr(name, "(): ", GetErrorText(MSG_FUNCTION_NOT_FOUND), "\n", nullptr);
    }
    if (*p == ',') p++;
  }
  return p;
}

const char *cmd_activ(const char *args, int) { return activate(args, 1); }
const char *cmd_deact(const char *args, int) { return activate(args, 0); }

int writestate(const char *letters, const char *file) {
  bool events = false, mons = false, procs = false;
  // No letters means all three parts. 'F' is accepted below but selects nothing.
  if (!*letters) events = mons = procs = true;
  for (const char *l = letters; *l; l++) {
    if (*l == 'b')
      events = true;
    else if (*l == 'm')
      mons = true;
    else if (*l == 'f')
      procs = true;
    else if (*l != 'F') {
      puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), l, "\n", nullptr);
      return 0;
    }
  }
  // Opened only after the letters are checked, because mode "w" empties an existing file and a
  // wrong letter must not cost its contents.
  FILE *f = fopen(file, "w");
  if (!f) {
    puterr(GetErrorText(MSG_CANNOT_CREATE_FILE), " ", file, "\n", nullptr);
    return 0;
  }
  if (events) saveevents(f);
  if (mons) savemonitors(f);
  if (procs) saveprocs(f);
  // A file that lost part of its text is not left as if it were whole.
  int err = fflush(f) == 0 && !ferror(f) ? 0 : errno ? errno : EIO;
  // Closing can still fail on buffered data, so its result counts too, but an earlier error is the
  // one kept.
  if (fclose(f) != 0 && !err) err = errno;
  if (err) {
    writefailed(file, err);
    dropoutput(file);
    return 0;
  }
  return 1;
}

const char *cmd_write(const char *args, int) {
  const char *p = args;
  std::string letters;
  while (*p == '/' && !filenameword(p)) {
    for (p++; !optend(*p); p++) {
      char c = (char)toupper((unsigned char)*p);
      if (c == 'E')
        letters += 'b';
      else if (c == 'M')
        letters += 'm';
      else if (c == 'F')
        letters += 'f';
      else
        return badoption(p);
    }
    p = skipblanks(p);
  }
  // The rest of the line is the name, blanks inside it included.
  std::string name(skipblanks(p));
  while (!name.empty() && isblankch(name.back())) name.pop_back();
  if (name.empty()) {
    puterr(GetErrorText(MSG_MISSING_INPUT_FILE_NAME), "\n", nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  if (!writestate(letters.c_str(), name.c_str())) cmdstate.norefresh = 1;
  return nullstr;
}

bool EventCommandChanged(const char *command) {
  // Cleared first so that a 255 found afterwards can only come from this command. The mark is left
  // at 255 at the end, whatever the answer.
  evstate.changed = 0;
  docmd(command, 1);
  bool made = evstate.changed == 255;
  evstate.changed = 255;
  return made;
}

// Not 255, so EventCommandChanged does not take this mark for a change made by its command.
void MarkEventsChanged(void) { evstate.changed = 1; }
