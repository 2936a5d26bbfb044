// The numbers of the debugger's numbered messages (GetErrorText, ReportError,
// engerror), named from their texts in messages.inc.
#pragma once

enum MessageNumber {
  MSG_NONE = 0,
#define MESSAGE(name, text) MSG_##name,
#include "model/messages.inc"
#undef MESSAGE
  MSG_COUNT   // one past the last number
};
