// The debugger's numbered message texts (messages.inc). Target memory
// and the loader report with them too, so they lie with those, apart from
// the frame: a program without the engine has them as well.
#include <cstdio>

#include "model/sink.h"
#include "model/targethost.h"

static_assert(MSG_COUNT == 100, "messages.inc holds the texts 1 to 99");
static const char *const messagetexts[MSG_COUNT - 1] = {
#define MESSAGE(name, text) text,
#include "model/messages.inc"
#undef MESSAGE
};

const char *GetErrorText(int n) {
  static char text[255];
  if (n >= 1 && n < MSG_COUNT && messagetexts[n - 1])
    snprintf(text, sizeof text, "%s", messagetexts[n - 1]);
  else
    snprintf(text, sizeof text, " **** Err %d ****", n);
  return text;
}

int ReportError(int n) {
  targethost.error(GetErrorText(n), nullptr);
  return 1;
}
