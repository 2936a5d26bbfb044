// Extension API: menu command ids, message numbers and menu positions, the
// views' popups, the source path and the program's folder.
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/commands.h"
#include "model/callbacks.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "views/srcfile.h"
#include "views/viewsvc.h"

namespace {

// WM_COMMAND carries 16 bits of id; the numbers from 0xC000 on are the
// platform's registered messages.
enum { LASTMENUID = 0xFFFF, LASTMSGID = 0xBFFF };

// Takes count numbers from *next when they all stay at or below last;
// otherwise reserves nothing and answers 0.
int take(int *next, int count, int last) {
  if (count < 0 || *next > last || count > last - *next + 1) return 0;
  int first = *next;
  *next += count;
  return first;
}

// The directory is an entry of the path, spelled exactly.
bool onpath(const char *dir) {
  const char *p = pathcfg.srcpath;
  if (!p) return false;
  size_t n = strlen(dir);
  for (;;) {
    const char *end = strchr(p, '|');
    size_t len = end ? (size_t)(end - p) : strlen(p);
    if (len == n && strncmp(p, dir, n) == 0) return true;
    if (!end) return false;
    p = end + 1;
  }
}

std::string menutext(HMENU menu, int pos) {
  int len = GetMenuString(menu, (UINT)pos, nullptr, 0, MF_BYPOSITION);
  if (len <= 0) return {};
  std::string s((size_t)len + 1, '\0');
  GetMenuString(menu, (UINT)pos, s.data(), len + 1, MF_BYPOSITION);
  s.resize(strlen(s.c_str()));
  return s;
}

}  // namespace

extern "C" {

int AllocateMenuIDs(int count) { return take(&extstate.nextmenuid, count, LASTMENUID); }
int AllocateMessageIDs(int count) { return take(&extstate.nextmsgid, count, LASTMSGID); }

int GetExtensionsMenuInsertPos(void) {
  HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr;
  HMENU ext = bar ? GetSubMenu(bar, GetExtensionsMenuPosition()) : nullptr;
  return ext ? GetMenuItemCount(ext) : 0;
}

int GetMenuPosition(const char *text) {
  HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr;
  if (!bar || !text) return -1;
  int n = GetMenuItemCount(bar);
  for (int i = 0; i < n; i++)
    if (menutext(bar, i) == text) return i;
  return -1;
}

HMENU GetFunctionPopupMenu(void) { return guiwnds.funcpopup; }
HMENU GetVariablePopupMenu(void) { return guiwnds.varpopup; }

char *GetTevPath(void) { return CopySourcePath(); }

void SetTevPath(const char *path) {
  if (path) SetSourcePath(path, (int)strlen(path));
}

void AppendToPath(const char *dir) {
  if (!dir || onpath(dir)) return;
  std::string add = "|" + std::string(dir);
  SetSourcePath(add.c_str(), (int)add.size());
}

void AddPath(const char *dir) {
  if (!dir || onpath(dir)) return;
  // With no path yet the directory stands alone: an empty first entry
  // would end every search before it.
  std::string path = pathcfg.srcpath && *pathcfg.srcpath ? pathcfg.srcpath + std::string("|") + dir : dir;
  free(pathcfg.srcpath);
  pathcfg.srcpath = strdup(path.c_str());
}

void PrependToPath(const char *dir) {
  if (!dir) return;
  std::string add = std::string(dir) + "|";
  SetSourcePath(add.c_str(), (int)add.size());
}

void EditTevPath(void) { ShowPathDialog(); }

const char *GetTevDir(void) { return tevdir.c_str(); }

const char *GetTevInstallDir(void) {
  static std::string dir;
  dir = tevdir;
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir.c_str();
}

}  // extern "C"
