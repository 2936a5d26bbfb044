// The source path: '|'-separated directories where source and command
// files are looked for.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/messages.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "views/srcfile.h"
#include "views/viewsvc.h"

void ReadPathSettings(void) {
  // Paths may be long: the whole value is read.
  std::vector<char> v(10238, 0);
  GetPrivateProfileString("Options", "Path", "", v.data(), (DWORD)v.size(), INIFILE);
  std::string path = v.data();
  if (path.empty()) {
    if (char *cwd = getcwd(nullptr, 0)) {
      path = cwd;
      free(cwd);
    }
  }
  free(pathcfg.srcpath);
  pathcfg.srcpath = strdup(path.c_str());
  v.assign(v.size(), 0);
  GetPrivateProfileString("Options", "ExtenPath", "", v.data(), (DWORD)v.size(), INIFILE);
  if (v[0]) {
    free(pathcfg.extpath);
    pathcfg.extpath = strdup(v.data());
  }
}
