// The stages that plug into the parser's main line but are not built yet:
// the declarations and most of the intermediate-file writer. Each entry that
// would produce output reports that it is missing, so that no run succeeds
// without doing its work.
#include "lexer.h"
#include "parser.h"
#include "writer.h"

// The declarations read these pragmas; until they exist a pragma that
// needs them is reported, so that it is never dropped unnoticed.
int declarationpragma(int kind, PpToken *) {
  static const char *const names[] = {"space", "section", "attribute"};
  report("#pragma %s is not implemented", 0, names[kind]);
  return 1;
}

// No enumeration constants are declared before the declarations exist.
bool enumconstant(const char *, int, long *) { return false; }

// Memory spaces, modifiers and per-file debug blocks belong to the
// declarations.
void registermodifiers(void) {}
void setmodel(int) {}
void fileended(FileRecord *) {}

// The unit's file-level loop: assembler blocks are written as they come;
// declarations are not parsed yet, so any other token is reported (once)
// and the rest of the unit is only read through, which still shows every
// error of the lexer.
void parseunit(void) {
  if (popt.an) {
    report("analyser output is not implemented");
    return;
  }
  startwriter(pfiles.out);
  writeheader();
  bool declarations = false;
  for (;;) {
    LexToken t = nexttoken();
    if (t.code == T_END) break;
    if (t.code == T_ASM) {
      writefileline((long)t.line);
      writeasmtext((const char *)t.value, t.length);
      freeblock((void *)t.value, nullptr);
      continue;
    }
    if (!declarations) report("declarations are not implemented");
    declarations = true;
  }
  checkopen();
  if (popt.sa && !declarations) report("missing object declaration");
  finishwriter();
}
