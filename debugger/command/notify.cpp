// What the command language finds before the views install their answers.
#include "command/notify.h"

namespace {

void noevent(void *) {}
void nohook(int) {}
void nothing(void) {}
std::string samename(const std::string &name) { return name; }
void noload(const char *, int) {}
int nosave(const char *, int) { return 0; }

}  // namespace

ViewNotify viewnotify = {noevent, nohook, nothing, samename, noload, nosave};
