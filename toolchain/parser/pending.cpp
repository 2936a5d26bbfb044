// The unit's file-level loop.
#include "decl.h"
#include "lexer.h"
#include "parser.h"
#include "writer.h"
#include "parserun.h"

// Assembler blocks at file level are written as they come; every other
// token starts an external declaration. After the end: the open
// conditional, the pending modifiers, the end-of-unit pass and the pool.
void parseunit(void) {
  startwriter(parserun().files.out);
  writeheader();
  for (;;) {
    LexToken t = nexttoken();
    if (t.code == T_END) break;
    if (t.code == T_ASM) {
      writefileline((long)t.line);
      writeasmtext((const char *)t.value, t.length);
      freeblock((void *)t.value, nullptr);
      continue;
    }
    pushback();
    external();
  }
  // The analyser file holds nothing of the end of the unit.
  if (parserun().opts.an) {
    finishwriter();
    return;
  }
  checkopen();
  writespacedefs();
  endunit(1);
  if (parserun().opts.sa && !unitdeclarations()) report("missing object declaration");
  if (!parserun().diag.errors) writeliterals();
  finishwriter();
}
