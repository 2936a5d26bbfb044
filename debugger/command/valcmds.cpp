// The value commands x (eval) and mess.
#include <cstring>
#include <string>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/expr.h"
#include "command/messages.h"
#include "command/script.h"
#include "model/monitors.h"
#include "model/target.h"
#include "model/util.h"

// A list argument's whole text, trailing blanks dropped.
static std::string argtext(const char *p) { return xargtext(p); }

// An engine symbol's memory as a byte, halfword or word.
static void putsymbolmemory(const EngineSymbol *s, int size, int format) {
  // Indexed by the size in bytes; the empty entries only fill the places of 0 and 3. Size 2 on
  // text gives "[text].w = ".
  static const char *const suffix[] = {"", "].b = ", "].w = ", "", "].l = "};
  ValueNode node{};
  node.storage = VS_MEMORY;
  node.address = s->value;
  node.type = size == 1 ? DT_TC_UCHAR : size == 2 ? DT_TC_USHORT : DT_TC_ULONG;
  node.value.u = size == 1 ? getbyte(s->value) : size == 2 ? getword(s->value) : getlong(s->value);
  putmsg("    [", s->name, suffix[size], nullptr);
  putresult(&node, format);
  putmsg("\n", nullptr);
}

// Shows the symbol's own value; unlike putsymbolmemory it reads no target memory.
static void putsymbol(const EngineSymbol *s, int format) {
  ValueNode node{};
  node.type = DT_TC_INT;
  node.storage = VS_ENGSYM;
  node.address = node.value.u = s->value;
  putmsg("    ", s->name, " = ", nullptr);
  putresult(&node, format);
  putmsg("\n", nullptr);
}

// Evaluates and prints the list item by item, so values already shown stand when a later item
// fails. The result is the place in the command text where the caller goes on.
const char *cmd_eval(const char *args, int) {
  int format = 0, quiet = 0, fsize = 0;
  const char *p = args;
  while (*p == '/' && !filenameword(p)) {
    const char *opt = p++;
    if (*p == 'F' || *p == 'f') {
      if (p[1] != ':') {
        puterr(" Wrong option ", opt, "\n", nullptr);
        return commandfailed(opt);
      }
      switch (p[2]) {
        case 'B': case 'b': fsize = 1; break;
        case 'W': case 'w': fsize = 2; break;
        case 'L': case 'l': fsize = 4; break;
        default:
          puterr("Wrong Format for /F: ", p + 2, "\n", nullptr);
          return commandfailed(p);
      }
      p += 3;
    } else {
      // Letters may be combined in one option, as in /qx; of several format letters the last one
      // counts.
      for (; *p && !isblankch(*p) && *p != '/'; p++) {
        // The strings run in parallel: x and X both become X, at index 5, which selects format x.
        // Q has no partner and must be handled before the lookup.
        static const char letters[] = "DBHUOXSCQ", formats[] = "dbhuoxSC";
        const char *k = strchr(letters, *p & ~0x20);
        if (!k) return badoption(p);
        if (*k == 'Q') quiet = 1;
        else format = formats[k - letters];
      }
    }
    p = skipblanks(p);
  }
  for (;;) {
    std::string text = argtext(p);
    // With /F a symbol name wins over the expression; without it the evaluator goes first and the
    // symbol table is asked only after an error.
    EngineSymbol *sym = fsize ? rensym(text.c_str()) : nullptr;
    if (sym) {
      if (!quiet) putsymbolmemory(sym, fsize, format);
      p += strcspn(p, ",;}");
    } else {
      int error = 0;
      const char *q = p;
      ValueNode *node = xexpr(&q, &error, 1);
      if (error) {
        // For these storage kinds a failed address operator stays an error and isn't retried as a
        // symbol name.
        bool regkind = error == XE_NOTADDR &&
                       (node->storage == 4 || node->storage == 5 || node->storage == 7 || node->storage == 23);
        EngineSymbol *s = regkind ? nullptr : rensym(text.c_str());
        if (!s) {
          // A call, an unknown type or a constant too large is shown whole:
          // the text up to where the evaluator stopped would cut it.
          bool whole = xwholeerror(error);
          // The message may use node->text, so the node is freed only after printing.
          puterr(xerrortext(error), ": ", whole ? text.c_str() : node->text, "\n", nullptr);
          xfree(node);
          return commandfailed(whole ? xargend(p) : q);
        }
        if (!quiet) putsymbol(s, format);
        p += strcspn(p, ",;}");
      } else if (*q && !strchr(",;}", *q)) {
        // Text that continues no expression: no value is shown for a part
        // of the argument; the statement reports what follows.
        xfree(node);
        return q;
      } else {
        if (!quiet) putevaluation(node, format);
        p = q;
      }
      xfree(node);
    }
    if (*p != ',') break;
    p = skipblanks(p + 1);
  }
  // Reached only when the whole list succeeded; the error returns above bypass it.
  monupdate();
  return p;
}

const char *cmd_mess(const char *args, int) {
  if (*args != '"') {
    puterr("Missing \" ", "\n", nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  // The string ends at the first quote without a backslash before it. If there is none, end is the
  // end of the text and no arguments remain.
  const char *fmt = args + 1, *end = fmt;
  while (*end && !(*end == '"' && end[-1] != '\\')) end++;
  const char *q = *end ? skipblanks(end + 1) : end;
  if (*q == ',') q = skipblanks(q + 1);
  std::string out;
  auto flush = [&out]() {
    if (!out.empty()) puttext(out.data(), (int)out.size());
    out.clear();
  };
  for (const char *f = fmt; f < end; f++) {
    if (*f == '\\') {
      // unescape gets the address of f so that it can move past the escape sequence.
      out += (char)unescape(&f, nullptr);
      continue;
    }
    // A percent sign that ends the format is printed as it stands.
    if (*f != '%' || f + 1 >= end) {
      out += *f;
      continue;
    }
    char letter = *++f;
    // This also turns %% into a single percent sign; no argument is used up.
    if (!strchr("bcdhosux", letter)) {
      out += letter;
      continue;
    }
    // Collected text must go out before the value, which putresult prints directly; otherwise the
    // two would change places.
    flush();
    int error = 0;
    ValueNode *node = xexpr(&q, &error, 1);
    if (error) putmsg(GetErrorText(error), nullptr);
    else putresult(node, letter);
    xfree(node);
    if (*q == ',') q = skipblanks(q + 1);
  }
  flush();
  return q;
}
