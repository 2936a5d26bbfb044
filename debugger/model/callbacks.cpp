// The callback lists and their dispatchers, over nothing of the engine, so
// that a host without the simulator (the extension bench) serves the same
// registries.
#include "model/callbacks.h"

#include <cstdlib>


ExtState extstate = {.cbfuncs = nullptr, .loadfuncs = nullptr, .eventfuncs = nullptr, .resetfuncs = nullptr,
                     .statusfuncs = nullptr, .sessionfuncs = nullptr, .updatefuncs = nullptr, .memhooks = nullptr,
                     .nextmenuid = 30000, .nextmsgid = 1124, .menuinspos = 9};
void (*memhookschanged)(void);
int callbackdepth;

namespace {

// A zeroed node, filled by fill and then made the head of its list. A node
// that cannot be allocated registers nothing and answers null: the caller
// (an extension) sees the failure, and the debugger goes on.
template <typename Node, typename Fill>
Node *push(Node **head, Fill fill) {
  Node *n = (Node *)calloc(1, sizeof(Node));
  if (!n) return nullptr;
  fill(n);
  // A null callback would be called at the next dispatch: refused as a
  // registration that failed.
  if (!n->callback) {
    free(n);
    return nullptr;
  }
  n->next = *head;
  *head = n;
  return n;
}

CallbackNode *pushcallback(CallbackNode **head, void (*callback)()) {
  return push(head, [&](CallbackNode *n) { n->callback = callback; });
}

// Marks the node of the handle; a foreign or null handle changes nothing.
template <typename Node>
void unregister(Node *head, void *handle) {
  for (Node *n = head; n; n = n->next)
    if (n == handle) {
      n->removed = 1;
      return;
    }
}

// One walk: a marked node is unlinked and freed where the walk meets it,
// every other node is called, newest first. A node registered by a callback
// lands at the head and waits for the next walk. A walk inside a callback
// (the callback's command ran the target or loaded a program) frees nothing:
// an outer walk may stand on the node.
template <typename Node, typename Call>
void dispatch(Node **head, Call call) {
  Node **link = head;
  while (Node *n = *link) {
    if (n->removed) {
      if (callbackdepth == 0) {
        *link = n->next;
        free(n);
        continue;
      }
    } else {
      callbackdepth++;
      call(n);
      callbackdepth--;
    }
    link = &n->next;
  }
}

}  // namespace

void *RegisterCBFunction(CBFunction callback) {
  return push(&extstate.cbfuncs, [&](CBFunctionNode *n) { n->callback = (void (*)())callback; });
}

void *RegisterCBParamFunction(CBParamFunction callback, uintptr_t param) {
  return push(&extstate.cbfuncs, [&](CBFunctionNode *n) {
    n->callback = (void (*)())callback;
    n->hasparam = 1;
    n->param = param;
  });
}

void *RegisterEventFunction(EventFunction f) { return pushcallback(&extstate.eventfuncs, (void (*)())f); }
void *RegisterLoadFunction(LoadFunction f) { return pushcallback(&extstate.loadfuncs, (void (*)())f); }
void *RegisterResetFunction(ResetFunction f) { return pushcallback(&extstate.resetfuncs, (void (*)())f); }
void *RegisterStatusFunction(StatusFunction f) { return pushcallback(&extstate.statusfuncs, (void (*)())f); }
void *RegisterSessionFunction(SessionFunction f) { return pushcallback(&extstate.sessionfuncs, (void (*)())f); }
void *RegisterUpdateFunction(UpdateFunction f) { return pushcallback(&extstate.updatefuncs, (void (*)())f); }

void *RegisterMemHook(uint32_t start, uint32_t length, uint32_t mask, uintptr_t param, MemHookFunction callback) {
  void *h = push(&extstate.memhooks, [&](MemHookNode *n) {
    n->start = start;
    n->end = start + length;
    n->param = param;
    n->mask = mask;
    n->callback = callback;
  });
  if (memhookschanged) memhookschanged();
  return h;
}

void UnRegisterCBFunction(void *h) { unregister(extstate.cbfuncs, h); }
void UnRegisterEventFunction(void *h) { unregister(extstate.eventfuncs, h); }
void UnRegisterLoadFunction(void *h) { unregister(extstate.loadfuncs, h); }
void UnRegisterResetFunction(void *h) { unregister(extstate.resetfuncs, h); }
void UnRegisterStatusFunction(void *h) { unregister(extstate.statusfuncs, h); }
void UnRegisterSessionFunction(void *h) { unregister(extstate.sessionfuncs, h); }
void UnRegisterUpdateFunction(void *h) { unregister(extstate.updatefuncs, h); }
void UnRegisterMemHook(void *h) { unregister(extstate.memhooks, h); }

void CallCBFunctionsList(void) {
  dispatch(&extstate.cbfuncs, [](CBFunctionNode *n) {
    if (n->hasparam)
      ((CBParamFunction)n->callback)(CallbackCycles(), n->param);
    else
      ((CBFunction)n->callback)(CallbackCycles());
  });
}

void CallEventFunctions(int event) {
  dispatch(&extstate.eventfuncs, [&](CallbackNode *n) { ((EventFunction)n->callback)(event); });
}

void CallLoadFunctions(const char *file, int phase) {
  dispatch(&extstate.loadfuncs, [&](CallbackNode *n) { ((LoadFunction)n->callback)(file, phase); });
}

void CallResetFunctions(void) {
  dispatch(&extstate.resetfuncs, [](CallbackNode *n) { ((ResetFunction)n->callback)(0); });
}

void CallStatusFunctions(int running) {
  dispatch(&extstate.statusfuncs, [&](CallbackNode *n) { ((StatusFunction)n->callback)(running); });
}

void CallSessionFunctions(const char *file, int read) {
  dispatch(&extstate.sessionfuncs, [&](CallbackNode *n) { ((SessionFunction)n->callback)(file, read); });
}

void CallUpdateFunctions(int kind) {
  dispatch(&extstate.updatefuncs, [&](CallbackNode *n) { ((UpdateFunction)n->callback)(kind); });
}

// The access's first address is tested, or with HOOK_OVERLAP each byte it
// reaches.
void CallMemHooks(uint32_t addr, int access, int size) {
  uint64_t last = (uint64_t)addr + (uint32_t)(size > 1 ? size - 1 : 0);
  dispatch(&extstate.memhooks, [&](MemHookNode *n) {
    if (!(n->mask & (uint32_t)access)) return;
    bool hit = n->start == n->end || (addr >= n->start && addr < n->end) ||
               ((n->mask & HOOK_OVERLAP) && addr < n->start && last >= n->start);
    if (hit) n->callback(addr, size, access, n->param);
  });
  if (!extstate.memhooks && memhookschanged) memhookschanged();
}
