// stavolt: the debugger-side shell of a statechart tool's run time. It binds
// the API, takes its command word and follows target events, program loads
// and resets; what the run time needs of them plugs in here.
#include "kit.h"

namespace {

struct StavoltState {
  void *event, *load, *reset;   // the registrations, from InitExtension to CloseExtension
};
StavoltState stavolt;

void StavoltEvent(int) {}
void StavoltLoad(const char *, int) {}
void StavoltReset(int) {}

}  // namespace

KIT_EXPORT int InitExtension(HWND, HINSTANCE tevmodule, HINSTANCE) {
  if (!BindTevFuncsShort(tevmodule) || !BindTevDebugFuncs(tevmodule)) return 0;
  // A second start keeps one registration of each.
  if (stavolt.event) return 1;
  stavolt.event = tev.RegisterEventFunction(StavoltEvent);
  stavolt.load = tev.RegisterLoadFunction(StavoltLoad);
  stavolt.reset = tev.RegisterResetFunction(StavoltReset);
  return 1;
}

KIT_EXPORT int CheckExtension(const char *, int) { return 1; }
KIT_EXPORT int CallExtension(const char *) { return 1; }

KIT_EXPORT int CloseExtension(void) {
  if (stavolt.event) tev.UnRegisterEventFunction(stavolt.event);
  if (stavolt.load) tev.UnRegisterLoadFunction(stavolt.load);
  if (stavolt.reset) tev.UnRegisterResetFunction(stavolt.reset);
  stavolt = StavoltState{};
  return 1;
}

KIT_EXPORT const char *GetCommandName(void) { return "Stavolt"; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "Statechart Stavolt Interface "; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "Statechart Stavolt Interface "; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.0a (24-MAI-2004)"; }
