// Binding tev's exports into this library's table, in the fixed orders.
#include "kit.h"

// Looks up the API's exports by name and stores their addresses in this table. One macro entry
// yields both the name and the slot offset, so the two cannot drift apart. The public binders all
// run the same loop over different groups.
TevFuncTable tev;

namespace {

struct Slot {
  const char *name;
  size_t offset;
};

#define KIT_ENTRY(name) {#name, offsetof(TevFuncTable, name)},
const Slot generalhead[] = {TEV_GENERAL_HEAD(KIT_ENTRY)};
const Slot installdir[] = {KIT_ENTRY(GetTevInstallDir)};
const Slot generaltail[] = {TEV_GENERAL_TAIL(KIT_ENTRY)};
const Slot debuggroup[] = {TEV_DEBUG_GROUP(KIT_ENTRY)};
const Slot cyclegroup[] = {TEV_CYCLE_GROUP(KIT_ENTRY)};
#undef KIT_ENTRY

template <size_t N>
int bind(HINSTANCE module, const Slot (&slots)[N]) {
  for (const Slot &s : slots) {
    FARPROC p = GetProcAddress(module, s.name);
    *(FARPROC *)((char *)&tev + s.offset) = p;
    if (!p) return 0;
  }
  return 1;
}

}  // namespace

int BindTevFuncs(HINSTANCE module) {
  // The && keeps the order: without GetTevInstallDir the head is already bound and the tail is not
  // looked up.
  return bind(module, generalhead) && bind(module, installdir) && bind(module, generaltail);
}

int BindTevFuncsShort(HINSTANCE module) { return bind(module, generalhead) && bind(module, generaltail); }

int BindTevDebugFuncs(HINSTANCE module) { return bind(module, debuggroup); }

int BindTevCycleFuncs(HINSTANCE module) { return bind(module, cyclegroup); }
