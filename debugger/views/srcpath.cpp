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
  // in front of it. Joined to an empty path the entry stands alone: an empty
  // entry at either end would end every search before it.
  if (add.front() == '|')
    path = cur.empty() ? add.substr(1) : cur + add;
  else if (add.back() == '|')
    path = cur.empty() ? add.substr(0, add.size() - 1) : add + cur;
  else
    path = add;
  free(pathcfg.srcpath);
  pathcfg.srcpath = strdup(path.c_str());
  ReloadSourceViews();
  UpdateViews();
}

char *CopySourcePath(void) { return pathcfg.srcpath ? strdup(pathcfg.srcpath) : nullptr; }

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
