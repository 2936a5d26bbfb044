// Callback registries of the extension API and the hooked data access of the
// simulator: one list per kind of happening, newest registration first, and
// the six operations through which executed loads and stores reach target
// memory, so that memory hooks and data watchpoints see every data access.
#pragma once
#include <cstdint>

typedef void (*CBFunction)(uint32_t cycles);
typedef void (*CBParamFunction)(uint32_t cycles, uint32_t param);
typedef void (*EventFunction)(int event);
typedef void (*LoadFunction)(const char *file, int phase);   // 0 before, 1 after a good load
typedef void (*ResetFunction)(int zero);
typedef void (*StatusFunction)(int running);
typedef void (*SessionFunction)(const char *file, int read);
typedef void (*UpdateFunction)(int kind);                     // 4 data views, 2 memory edited
typedef void (*MemHookFunction)(uint32_t addr, int size, int access, uint32_t param);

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
  uint32_t param;
  void (*callback)();
};

enum { HOOK_READ = 1, HOOK_WRITE = 2 };

struct MemHookNode {
  MemHookNode *next;
  uint32_t start;
  uint32_t end;        // start + length, exclusive; equal to start: every address
  uint32_t param;
  uint32_t mask;       // HOOK_READ, HOOK_WRITE
  uint32_t removed;
  MemHookFunction callback;
};

struct ExtState {
  CBFunctionNode *cbfuncs;
  CallbackNode *loadfuncs, *eventfuncs, *resetfuncs, *statusfuncs, *sessionfuncs, *updatefuncs;
  MemHookNode *memhooks;
};
extern ExtState extstate;

// The data-event match of the breakpoints: clears the pending data event and
// takes the first enabled data event that the access hits. Installed by the
// event module; while it is null, MatchDataEvent does nothing.
extern void (*dataeventmatcher)(uint32_t addr, int access);

// Registration (exported): the handle is the node; unregistering marks it and
// the list's next dispatch frees it.
void *RegisterCBFunction(CBFunction callback);
void *RegisterCBParamFunction(CBParamFunction callback, uint32_t param);
void *RegisterEventFunction(EventFunction callback);
void *RegisterLoadFunction(LoadFunction callback);
void *RegisterResetFunction(ResetFunction callback);
void *RegisterStatusFunction(StatusFunction callback);
void *RegisterSessionFunction(SessionFunction callback);
void *RegisterUpdateFunction(UpdateFunction callback);
void *RegisterMemHook(uint32_t start, uint32_t length, uint32_t mask, uint32_t param, MemHookFunction callback);
void UnRegisterCBFunction(void *handle);
void UnRegisterEventFunction(void *handle);
void UnRegisterLoadFunction(void *handle);
void UnRegisterResetFunction(void *handle);
void UnRegisterStatusFunction(void *handle);
void UnRegisterSessionFunction(void *handle);
void UnRegisterUpdateFunction(void *handle);
void UnRegisterMemHook(void *handle);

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
void MatchDataEvent(uint32_t addr, int access);

// The data accesses of executed instructions: a read calls the read hooks and
// the data-event match before it reads; a write writes, then calls the write
// hooks and the match.
uint8_t HookedReadByte(uint32_t addr);
uint16_t HookedReadWord(uint32_t addr);
uint32_t HookedReadLong(uint32_t addr);
void HookedWriteByte(uint32_t addr, uint8_t value);
void HookedWriteWord(uint32_t addr, uint16_t value);
void HookedWriteLong(uint32_t addr, uint32_t value);
