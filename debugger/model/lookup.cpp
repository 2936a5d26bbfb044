// What the program model finds before the engine installs its lookups:
// nothing, and news go nowhere.
#include "model/lookup.h"

namespace {

LineRecord *noline(uint32_t) { return nullptr; }
const LineGroup *nogroup(uint32_t) { return nullptr; }
EngineSymbol *nodef(const char *, uint32_t) { return nullptr; }
EngineSymbol *nosymbol(const char *) { return nullptr; }
void nothing(void) {}
int notquiet(void) { return 0; }
void noframe(int, int) {}

}  // namespace

ModelLookup modellookup = {noline, nogroup, noline, nodef, nothing, nodef, nothing, nosymbol,
                           notquiet, noframe, noframe, nothing, nothing};
