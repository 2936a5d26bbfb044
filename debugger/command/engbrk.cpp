// The line-mode engine's break, function, file and reset commands: b, bk,
// vb, vf, w, z, p, q and c.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "model/target.h"
#include "model/util.h"

// Sets, lists, removes and edits breaks, edits engine functions, writes state or target memory to
// a file, and handles reset, source display, quit and load. The commands share one cursor,
// engstate.cursor under the name cur, and each parses by moving it on, so the order of the parsing
// calls is the syntax of the command. Walks of the break list skip entries marked BRK_REMOVED.
// What writeparts puts in a file is meant to come back through cmd_break, cmd_edit and the line
// editor, so their syntax and its output must change together.
static const char *&cur = engstate.cursor;

std::string cmdletters(const char *allowed);

// With a symbol main at 0x1000, address 0x1000 prints as main and 0x1004 as main+4; without a
// symbol at or below it the address prints in hex.
static void breakaddr(uint32_t addr) {
  EngineSymbol *s = nearsym(addr);
  if (!s)
    lprintf("0x%+08hl ", addr);
  else if (s->value == addr)
    lprintf("%p ", s->name);
  else
    lprintf("%p+%l ", s->name, (int32_t)(addr - s->value));
}

static void listbreaks(void) {
  for (EngineBreak *b = engstate.brklist; b; b = b->next) {
    if (b->flags & BRK_REMOVED) continue;
    lprintf("(%i) ", b->number);
    if (b->flags & BRK_ANY)
      lprintf("... ");
    else if (b->low == b->high)
      breakaddr(b->low);
    else
      lprintf("0x%+08hl , 0x%+08hl ", b->low, b->high);
    // A break on both reads and writes gets no mark, as that is what b sets without letters.
    int rw = b->flags & (BRK_READ | BRK_WRITE);
    if (rw == BRK_READ) lprintf("(%ac) ", 'r');
    if (rw == BRK_WRITE) lprintf("(%ac) ", 'w');
    if (b->block) {
      lprintf("? %p", b->block->text);
      for (TextLine *l = b->block->next; l; l = l->next) lprintf("\n\t\t%p", l->text);
    }
    lprintf("\n");
  }
}

void cmd_break(void) {
  std::string letters = cmdletters("rw");
  unsigned access = 0;
  for (char c : letters) access |= c == 'r' ? BRK_READ : BRK_WRITE;
  if (!access) access = BRK_READ | BRK_WRITE;
  cur = skipwhite(cur);
  // A '?' or '{' here starts the block, so it must not reach lexpr as an address.
  bool hasaddr = !endofargs(cur) && *cur != '?' && *cur != '{';
  uint32_t low = 0, high = 0;
  // One address makes a range with equal ends, which listbreaks and writeparts take as a single
  // address; "0x100,0x10f" gives low 0x100 and high 0x10f.
  if (hasaddr) {
    low = high = (uint32_t)lexpr();
    cur = skipwhite(cur);
    if (*cur == ',') {
      cur++;
      high = (uint32_t)lexpr();
    }
    cur = skipwhite(cur);
  }
  bool hasblock = *cur == '?' || *cur == '{';
  if (!hasaddr && !hasblock) return listbreaks();
  // Without an address low and high stay 0, so BRK_ANY alone tells this break from one at address
  // 0; the search below compares it for that reason.
  unsigned flags = access | (hasaddr ? 0 : BRK_ANY);
  // The block runs to the end of the command: it is the rest of the text.
  std::string text;
  if (hasblock) {
    // Copy the text before the cursor goes to its end: a ';' inside the block belongs to the block
    // and must not start another engine command.
    text = cur;
    while (!text.empty() && isspace((unsigned char)text.back())) text.pop_back();
    cur += strlen(cur);
  }
  EngineBreak *found = nullptr;
  // The first break with the same range and a shared access bit is changed in place and keeps its
  // number; further matches are removed. The walk reads b->next after rembreak, so it needs the
  // removed entry to stay allocated.
  for (EngineBreak *b = engstate.brklist; b; b = b->next) {
    if ((b->flags & BRK_REMOVED) || b->low != low || b->high != high || !(b->flags & flags & 3) ||
        (b->flags & BRK_ANY) != (flags & BRK_ANY))
      continue;
    if (!found)
      found = b;
    else
      rembreak(b->number);
  }
  // Stays null for a bare '?', which asks for the line editor further down.
  TextLine *block = nullptr;
  if (hasblock) {
    const char *body = skipwhite(text.c_str() + (text[0] == '?' ? 1 : 0));
    if (*body) block = newline(nullptr, text.c_str());
  }
  EngineBreak *b = found;
  if (b) {
    b->flags = (uint16_t)flags;
    // Without a block in the command, the break found keeps the one it has.
    if (hasblock) {
      freelines(b->block);
      b->block = block;
    }
  } else {
    b = addbreak(flags, low, high, block);
  }
  // b->block is null by now on both paths, so the editor starts on an empty list.
  if (hasblock && !block) lineedit(&b->block);
  // Leaves the break's number in the symbol .lbrk, where later expressions can read it.
  defsym(".lbrk", (uint32_t)(int32_t)b->number);
}

void cmd_killbreak(void) {
  for (;;) {
    int32_t n = lexpr();
    // A value of 0 stands for engstate.hitnum, so "bk 3,0" removes break 3 and then that one.
    rembreak(n ? n : engstate.hitnum);
    cur = skipwhite(cur);
    if (*cur != ',') return;
    cur++;
  }
}

void cmd_edit(void) {
  char which = *cur;
  if (which != 'b' && which != 'f') return engerror(MSG_UNKNOWN_COMMAND);
  cur++;
  if (which == 'b') {
    int32_t n = lexpr();
    for (EngineBreak *b = engstate.brklist; b; b = b->next)
      if (b->number == n && !(b->flags & BRK_REMOVED)) return lineedit(&b->block);
    return engerror(MSG_INCORRECT_ARGUMENT);
  }
  char name[64];
  if (getident(name, sizeof name) > 63 || !*name) return;
  EngineFunc *f = nullptr;
  // No stop at the first hit: if a name occurs twice, the later entry is edited.
  for (EngineFunc *g = engfuncs; g; g = g->next)
    if (!strcmp(g->name, name)) f = g;
  // The editor needs a list head to work on, so a new function is defined empty first. If it has
  // no lines after the edit it is removed again, and so is an old function whose lines were all
  // deleted.
  if (!f) f = defengfunc(name, nullptr);
  lineedit(&f->lines);
  if (!f->lines) remengfunc(name);
}

// The engine state as a command file: registers, symbols, functions and
// breaks, each in the form the engine reads back.
static bool writeparts(FILE *f, const std::string &parts) {
  auto want = [&](char c) { return parts.empty() || parts.find(c) != std::string::npos; };
  auto script = [&](TextLine *lines) {
    // These are line editor commands: replace all lines, the text, "." to end it, q to leave. On
    // an empty list the range 1,$ is not valid, but lineedit lets it pass while there are no
    // lines.
    fprintf(f, "1,$c\n");
    for (TextLine *l = lines; l; l = l->next) fprintf(f, "%s\n", l->text);
    fprintf(f, ".\nq\n");
  };
  if (want('r')) {
    for (int i = 1; i <= NREGS; i++) fprintf(f, "$%s = 0x%x; %s", regname(i), getreg(i), i % 4 == 0 ? "\n" : "");
    fprintf(f, "\n");
  }
  if (want('s')) {
    int n = 0;
    for (EngineSymbol *s = engstate.symlist; s; s = s->next)
      fprintf(f, "%-16s = 0x%08x; %s", s->name, s->value, ++n % 2 == 0 ? "\n" : "");
    fprintf(f, "\n");
  }
  if (want('f')) {
    for (EngineFunc *fn = engfuncs; fn; fn = fn->next) {
      fprintf(f, "vf %s \n", fn->name);
      script(fn->lines);
    }
  }
  if (want('b')) {
    for (EngineBreak *b = engstate.brklist; b; b = b->next) {
      if (b->flags & BRK_REMOVED) continue;
      int rw = b->flags & (BRK_READ | BRK_WRITE);
      fprintf(f, "b%s", rw == BRK_READ ? "r" : rw == BRK_WRITE ? "w" : "");
      if (!(b->flags & BRK_ANY)) {
        EngineSymbol *s = nearsym(b->low);
        // The name is used only on an exact match; the nearest symbol below would read back as a
        // different address.
        if (s && s->value == b->low)
          fprintf(f, " %s", s->name);
        else
          fprintf(f, " 0x%08x", b->low);
        if (b->high != b->low) {
          s = nearsym(b->high);
          if (s && s->value == b->high)
            fprintf(f, ",%s", s->name);
          else
            fprintf(f, ",0x%08x", b->high);
        }
      }
      if (b->block) {
        // The bare '?' makes cmd_break open the line editor on reading back, and the editor then
        // takes the script that follows.
        fprintf(f, " ?\n");
        script(b->block);
      } else {
        fprintf(f, "\n");
      }
    }
  }
  return !ferror(f);
}

// A file whose writing failed is removed, never left half written.
static void finishwrite(FILE *f, bool ok, const char *name) {
  // Buffered data may reach the disk only here, so a full disk can show up first in fclose.
  if (fclose(f) != 0) ok = false;
  if (!ok) {
    unlink(name);
    engerror(MSG_WRITE_ERROR);
  }
}

void cmd_write(void) {
  std::string parts = cmdletters("msrbf");
  char name[260];
  getarg(name, sizeof name);
  if (parts.find('m') != std::string::npos) {
    // Memory is written as raw bytes and the other parts as text, so m can't be combined with
    // them.
    if (parts != "m") return engerror(MSG_SYNTAX_ERROR);
    cur = skipwhite(cur);
    uint32_t start = (uint32_t)lexpr();
    int32_t count = 0;
    cur = skipwhite(cur);
    if (*cur == ',') {
      cur = skipwhite(cur + 1);
      if (*cur == '#') {
        cur++;
        count = lexpr();
      } else {
        // The end address is included: 0x100,0x1ff gives 0x100 bytes. A reversed range or one too
        // long for int32_t comes out as zero or negative and is refused below, before fopen could
        // empty an existing file.
        count = (int32_t)((uint32_t)lexpr() - start + 1);
      }
    }
    if (count <= 0) return engerror(MSG_SYNTAX_ERROR);
    FILE *f = fopen(name, "wb");
    if (!f) return (void)lprintf("%p %p\n", GetErrorText(MSG_CANT_OPEN), name);
    bool ok = true;
    unsigned char block[512];
    // A stop asked for earlier must not end this write.
    ClearStopRequest();
    for (int32_t done = 0; done < count && ok;) {
      // Up to 2 GB: Ctrl-C ends it, and the part written goes.
      if (done % (64 * 512) == 0 && StopRequested()) {
        fclose(f);
        unlink(name);
        return (void)puterr("w: interrupted\n", nullptr);
      }
      int n = count - done > 512 ? 512 : count - done;
      getbytes(block, start + done, n);
      ok = fwrite(block, 1, n, f) == (size_t)n;
      done += n;
    }
    return finishwrite(f, ok, name);
  }
  FILE *f = fopen(name, "w");
  if (!f) return (void)lprintf("%p %p\n", GetErrorText(MSG_CANT_OPEN), name);
  finishwrite(f, writeparts(f, parts), name);
}

void cmd_reset(void) {
  cur = skipwhite(cur);
  // A negative mask means the options were not accepted, and nothing is reset.
  int mask = resetopts(&cur);
  if (mask < 0) return;
  engreset(mask);
  if (mask & RST_FUNCS) freeengfuncs();
}

void cmd_source(void) {
  std::string words = GetErrorText(MSG_SOURCE_DISPLAY_MODES);   // "C source display /on/off/not avalaible/"
  // The message is cut at its slashes into head, on, off and none, so a changed text must keep
  // that order and all the slashes.
  size_t slash = words.find('/');
  std::string head = words.substr(0, slash);
  std::string on = words.substr(slash + 1, words.find('/', slash + 1) - slash - 1);
  size_t s2 = words.find('/', slash + 1);
  std::string off = words.substr(s2 + 1, words.find('/', s2 + 1) - s2 - 1);
  size_t s3 = words.find('/', s2 + 1);
  std::string none = words.substr(s3 + 1, words.find('/', s3 + 1) - s3 - 1);
  if (!ProgramHasLines()) {
    engcmd.srcdisplay = 0;
    lprintf("%p%p\n", head.c_str(), none.c_str());
    return;
  }
  engcmd.srcdisplay = !engcmd.srcdisplay;
  lprintf("%p%p\n", head.c_str(), engcmd.srcdisplay ? on.c_str() : off.c_str());
}

void cmd_quitengine(void) {
  // engcommand leaves the cursor on the 'q' for this test: "quit" leaves at once, while a plain q
  // reads an answer first, even when no question is shown.
  bool written = strncmp(cur, "quit", 4) == 0;
  cur += written ? 4 : 1;
  if (!written) {
    if (!engio.input && !engio.quietconsole) lprintf("%p", GetErrorText(MSG_ARE_YOU_SURE));
    char buf[80];
    int n = engread(buf, sizeof buf);
    // strchr also finds the terminating null, so an empty answer needs the test of buf[0] to count
    // as no.
    if (n == 0 || !strchr("yYoO", buf[0]) || !buf[0]) return;
  }
  engcmd.quitrequest = 1;
  ResyncCallTracking();
}

void cmd_load(void) {
  if (*cur == 'a') cur++;
  char name[260];
  getarg(name, sizeof name);
  cur += strcspn(cur, ";}\n");
  // Going through docmd treats this like a typed load, so it is recorded too.
  std::string line = std::string("load ") + name;
  docmd(line.c_str(), 0);
}
