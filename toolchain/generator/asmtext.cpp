// Inline assembler inside functions: the text of an assembler line record
// and of the _asm forms in expressions goes into the code buffer unchanged,
// between source-file lines that let the assembler report the C source.
#include <cstring>
#include <string>

#include "gen.h"

namespace {

// The writer's verbatim switch: bytes between two of them go out as they
// are, so that no character of the user's text is taken as notation.
const char VERBATIM = 6;

void raw(const std::string &text) {
  bufput(&VERBATIM, 1);
  bufput(text.data(), text.size());
  bufput(&VERBATIM, 1);
}

// One line of the text with "$L" and "$N" worked out. A zero byte or a
// verbatim switch cannot pass through the code buffer and is dropped.
std::string expandline(const char *p, size_t n) {
  std::string out;
  out.reserve(n + 8);
  for (size_t i = 0; i < n; i++) {
    char c = p[i];
    if (c == 0 || c == VERBATIM) continue;
    if (c == '$' && i + 1 < n && p[i + 1] == 'L') {
      if (!genrun().datastate.asmlabel) genrun().datastate.asmlabel = newlabel();
      out += 'L';
      out += labtext(genrun().datastate.asmlabel) + 1;
      i++;
    } else if (c == '$' && i + 1 < n && p[i + 1] == 'N') {
      genrun().datastate.asmlabel = 0;
      i++;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void asmtext(const char *text, size_t n) {
  // Hand-written lines name registers as they are and may use any scratch
  // register: register variables stay where the text expects them.
  genrun().fn.frameuse |= FU_NORENAME;
  std::string file = genrun().datastate.dir;
  if (!genrun().diagstate.file.empty()) file += genrun().diagstate.file.substr(1);
  bufputs(" .sfile ", (const char *)nullptr);
  raw("\"" + quotedtext(file) + "\"");
  bufputs(",", numtext(genrun().diagstate.line, -10), ";", (const char *)nullptr);
  // A text ends at its zero byte when it has one (the _asm forms carry it).
  if (const void *z = memchr(text, 0, n)) n = (size_t)((const char *)z - text);
  size_t at = 0;
  while (at < n) {
    const char *nl = (const char *)memchr(text + at, '\n', n - at);
    size_t end = nl ? (size_t)(nl - text) : n;
    raw(expandline(text + at, end - at));
    bufputs(";", (const char *)nullptr);
    genrun().fn.sizecount += 2;
    // The optimizer must leave hand-written lines as they are.
    if (!genrun().genopts.no && !genrun().genopts.a) bufputs("VL:;", (const char *)nullptr);
    at = end + 1;
  }
  bufputs(" .sfile;", (const char *)nullptr);
  // What the text may have overwritten: the register cache forgets it, and
  // no parameter of this function is still in its register.
  RegSet any = genrun().regstate.scratch;
  for (int r = 4; r <= 13; r++) regcache(&any, nullptr, r);
  regandnot(genrun().regstate.untouched, genrun().regstate.params);
  regandnot(genrun().regstate.keptparams, genrun().regstate.params);
}

void asmstmt(const std::string &text) {
  StmtFrame st = beginstmt();
  asmtext(text.data(), text.size());
  endstmt(st);
  // The parser writes one record per line of an assembler block.
  genrun().diagstate.line++;
}

// _asm("text") (113) and _asm("text", arguments...) (180): the arguments go
// where a call's would, the text is written, and r3 (r3 with r4 for a
// double) holds the result. The text may set condition field 0 itself.
RegSet asmcall(ExprNode *n, uint32_t w, RegSet free) {
  // The text may use any scratch register, as a callee would: none may hold
  // a value across it. The caller then tries another order.
  RegSet scratch = genrun().regstate.scratch;
  regandnot(scratch, free);
  if (regany(scratch)) {
    regclear(free);
    return free;
  }
  RegSet entry = free;
  RegSet savedparams = genrun().regstate.usedparams;
  regclear(genrun().regstate.usedparams);
  int hint = genrun().reghint;
  genrun().reghint = 0;
  int32_t area = 0;
  if (n->op == 180) {
    RegSet held;
    uint32_t mask = (n->attr & 0x2000) ? 0 : 0x00ff00ffu;
    area = pushargs(n->right, mask, nullptr, free, held);
  }
  const char *text = n->left->name ? n->left->name : "";
  asmtext(text, strlen(text));
  area -= callresult(n, w);
  if (area) {
    bufputs(stackadj(area).c_str(), ";", (const char *)nullptr);
  }
  n->state |= NS_SETSCC;
  genrun().regstate.usedparams = savedparams;
  genrun().reghint = hint;
  free = entry;
  regdel(free, n->loc.base);
  regdel(genrun().regstate.untouched, n->loc.base);
  return free;
}
