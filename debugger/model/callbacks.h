// Callback registries of the extension API and the hooked data access of the
// simulator: one list per kind of happening, newest registration first, and
// the six operations through which executed loads and stores reach target
// memory, so that memory hooks and data watchpoints see every data access.
#pragma once
#include <cstdint>

// The callback types and the registrations are the extension API's.
#include "api/contract/apirecords.h"
#include "api/contract/hookmask.h"

// Event, load, reset, status, session and update lists.
struct CallbackNode {
  CallbackNode *next;
  uint32_t removed;
  void (*callback)();   // the kind's signature, called through a cast
};

// Per-step list.
struct CBFunctionNode {
  CBFunctionNode *next;
  uint32_t removed;
  uint32_t hasparam;   // 1: registered with RegisterCBParamFunction
  uintptr_t param;
  void (*callback)();
};

struct MemHookNode {
  MemHookNode *next;
  uint32_t start;
  uint32_t end;        // start + length, exclusive; equal to start: every address
  uintptr_t param;
  uint32_t mask;       // HOOK_READ, HOOK_WRITE, HOOK_OVERLAP
  uint32_t removed;
  MemHookFunction callback;
};

struct ExtState {
  CBFunctionNode *cbfuncs;
  CallbackNode *loadfuncs, *eventfuncs, *resetfuncs, *statusfuncs, *sessionfuncs, *updatefuncs;
  MemHookNode *memhooks;
  // What extensions are given: the next menu command id, window message
  // number and main-menu position of a popup.
  int nextmenuid, nextmsgid, menuinspos;
};
// Constant-initialised: a module loaded before main may register at once.
extern ExtState extstate;

// The pending-interrupt mask (four words, interrupt n is bit (n-1) % 32 of
// word (n-1) / 32): its lowest pending interrupt (1..128, 0 for none or a
// null mask), and clearing one.
int FirstPendingInterrupt(const uint32_t *mask);
void ClearPendingInterrupt(int number, uint32_t *mask);

// The data-event match of the breakpoints: gets each access's first address
// and size, and notes the enabled data events it reaches. Installed by the
// event module; while it is null, MatchDataEvent does nothing.
extern void (*dataeventmatcher)(uint32_t addr, uint32_t size, int access);

// The callbacks and memory hooks of extensions under way (nested): a
// command of theirs may not run the target under the run that called them.
extern int callbackdepth;

// Called, when set, after the list of memory hooks gained or lost a node
// (the simulator's host then looks again whether anything watches accesses).
extern void (*memhookschanged)(void);

// Registration (exported): the handle is the node, null when no node could be
// allocated; unregistering marks it and the list's next dispatch frees it.
extern "C" void *RegisterCBFunction(CBFunction callback);
extern "C" void *RegisterCBParamFunction(CBParamFunction callback, uintptr_t param);
extern "C" void *RegisterEventFunction(EventFunction callback);
extern "C" void *RegisterLoadFunction(LoadFunction callback);
extern "C" void *RegisterResetFunction(ResetFunction callback);
extern "C" void *RegisterStatusFunction(StatusFunction callback);
extern "C" void *RegisterSessionFunction(SessionFunction callback);
extern "C" void *RegisterUpdateFunction(UpdateFunction callback);
extern "C" void *RegisterMemHook(uint32_t start, uint32_t length, uint32_t mask, uintptr_t param, MemHookFunction callback);
extern "C" void UnRegisterCBFunction(void *handle);
extern "C" void UnRegisterEventFunction(void *handle);
extern "C" void UnRegisterLoadFunction(void *handle);
extern "C" void UnRegisterResetFunction(void *handle);
extern "C" void UnRegisterStatusFunction(void *handle);
extern "C" void UnRegisterSessionFunction(void *handle);
extern "C" void UnRegisterUpdateFunction(void *handle);
extern "C" void UnRegisterMemHook(void *handle);

// The cycle count the per-step callbacks get: the simulator's clock in tev,
// the host's own count elsewhere (each host defines it).
uint32_t CallbackCycles(void);

// Dispatchers.
void CallCBFunctionsList(void);
// After every executed instruction; an empty list costs one test.
inline void CallCBFunctions(void) {
  if (extstate.cbfuncs) CallCBFunctionsList();
}
void CallEventFunctions(int event);
void CallLoadFunctions(const char *file, int phase);
void CallResetFunctions(void);
void CallStatusFunctions(int running);
void CallSessionFunctions(const char *file, int read);
void CallUpdateFunctions(int kind);
void CallMemHooks(uint32_t addr, int access, int size);
void MatchDataEvent(uint32_t addr, uint32_t size, int access);

// The data accesses of executed instructions: a read calls the read hooks and
// the data-event match before it reads; a write writes, then calls the write
// hooks and the match.
uint8_t HookedReadByte(uint32_t addr);
uint16_t HookedReadWord(uint32_t addr);
uint32_t HookedReadLong(uint32_t addr);
void HookedWriteByte(uint32_t addr, uint8_t value);
void HookedWriteWord(uint32_t addr, uint16_t value);
void HookedWriteLong(uint32_t addr, uint32_t value);
