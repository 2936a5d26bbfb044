// The stages that plug into the parser's main line but are not built yet:
// directives and macros, the preprocessed-text and dependency writer, the
// declarations and most of the intermediate-file writer. Each entry that
// would produce output reports that it is missing, so that no run succeeds
// without doing its work.
#include "lexer.h"
#include "parser.h"
#include "writer.h"

// Without conditional directives every line is compiled and no assembly
// block is ever open.
int asmstate;
int groupactive(void) { return 1; }
PpToken *processline(PpToken *tokens) { return tokens; }

void definesymbol(const char *) { report("command-line definitions are not implemented"); }

// The dependency list is written by the preprocessed-text writer, which
// reports itself as missing.
void adddependency(const char *) {}

// Memory spaces, modifiers and per-file debug blocks belong to the
// declarations.
void registermodifiers(void) {}
void setmodel(int) {}
void fileended(FileRecord *) {}

void preprocess(void) { report("preprocessing is not implemented"); }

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
  if (popt.sa && !declarations) report("missing object declaration");
  finishwriter();
}
