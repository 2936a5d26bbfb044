// What the command language tells the windows above it and asks of them. The
// views fill in viewnotify at start (views/viewsvc.cpp); until then each entry
// does what a debugger without windows does: nothing, or no session file.
#pragma once
#include <string>

struct ViewNotify {
  // An event changed: its marks in the views (void *: the EngineEvent).
  void (*eventchanged)(void *event);
  // The events hook of the views (UpdateEventsHook).
  void (*eventshook)(int flag);
  // The values of the open aggregate windows are out of date.
  void (*aggregatesexpire)(void);
  // Session and layout files: the file name of a name given, loading one,
  // and saving one (1 when written).
  std::string (*sessionname)(const std::string &name);
  void (*loadsession)(const char *file, int session);
  int (*savesession)(const char *file, int session);
};
extern ViewNotify viewnotify;
