// The views' services as a debugger without open views sees them.
#include "views/viewsvc.h"

#include "frame/frame.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>


const char *GetProcessIdText(void) {
  static char text[16];
  snprintf(text, sizeof text, "%d", (int)getpid());
  return text;
}


