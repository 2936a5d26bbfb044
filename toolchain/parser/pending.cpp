// The unit's file-level loop, and what plugs into the main line but is not
// built yet: the per-file debug blocks.
#include "decl.h"
#include "lexer.h"
#include "parser.h"
#include "writer.h"

// Per-file debug blocks belong to the debug tables.
void fileended(FileRecord *) {}

// Assembler blocks at file level are written as they come; every other
// token starts an external declaration. After the end: the open
// conditional, the pending modifiers, the end-of-unit pass and the pool.
void parseunit(void) {
  if (popt.an) {
    report("analyser output is not implemented");
    return;
  }
  startwriter(pfiles.out);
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
  checkopen();
  writespacedefs();
  endunit(1);
  if (popt.sa && !unitdeclarations()) report("missing object declaration");
  if (!diagstate.errors) writeliterals();
  finishwriter();
}
