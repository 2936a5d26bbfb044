// The source path: '|'-separated directories where source and command
// files are looked for.
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/messages.h"
#include "frame/gui.h"
#include "views/viewsvc.h"

void SetSourcePath(const char *text, int length) {
  if (!text || length <= 0) {
    const char *cur = pathcfg.srcpath ? pathcfg.srcpath : "";
    putmsg("\"", cur, "\"\n", nullptr);
    return;
  }
  std::string add(text, length);
  std::string cur = pathcfg.srcpath ? pathcfg.srcpath : "";
  std::string path;
  // A leading '|' appends to the current path, a trailing one puts the text
  // in front of it.
  if (add.front() == '|')
    path = cur + add;
  else if (add.back() == '|')
    path = add + cur;
  else
    path = add;
  free(pathcfg.srcpath);
  pathcfg.srcpath = strdup(path.c_str());
  UpdateViews();
}

char *CopySourcePath(void) { return pathcfg.srcpath ? strdup(pathcfg.srcpath) : nullptr; }
