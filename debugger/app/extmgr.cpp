// The extension manager: finds extension modules in the start-up folders and
// along the extension path, asks each whether it fits, loads those that load
// at start and keeps the others available, hands command lines to the
// extension that owns their command word, and closes them at exit.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/exthost.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "views/pathedit.h"

ExtLists extlists;

const char *const extfolders[NEXTFOLDERS] = {"IOREGS", "INTERRUPTS", "ANALYZER", "AUTOLOAD",
                                             "EXTENSIONS", "GRAPHICS", "KERNELS", "PANELS"};

namespace {

// The directory of the search under way, ending with '/'.
std::string searchdir;

char *dup(const char *text) { return text ? strdup(text) : nullptr; }

// The same file however the path spells it.
std::string canonical(const std::string &path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// A module already available or loaded: it is never initialised twice.
bool known(const std::string &path) {
  std::string real = canonical(path);
  for (ExtensionInfo *i = extlists.extavail; i; i = i->next)
    if (i->path == path || canonical(i->path) == real) return true;
  for (LoadedExtension *l = extlists.extloaded; l; l = l->next)
    if (l->info->path == path || canonical(l->info->path) == real) return true;
  return false;
}

void freeinfo(ExtensionInfo *info) {
  if (!info) return;
  if (info->icon) DestroyIcon(info->icon);
  free(info->path);
  free(info->version);
  free(info->description);
  free(info->help);
  free(info->command);
  free(info->options);
  free(info);
}

void freeloaded(LoadedExtension *ext) {
  for (HistoryEntry *h = ext->history; h;) {
    HistoryEntry *next = h->next;
    free(h->line);
    free(h);
    h = next;
  }
  free(ext);
}

// Every module of the directory: directories and hidden, system or
// temporary files are left out.
void searchdirectory(const std::string &dir, int pathsearch) {
  searchdir = dir;
  if (searchdir.empty() || searchdir.back() != '/') searchdir += '/';
  WIN32_FIND_DATA fd;
  HANDLE find = FindFirstFile((searchdir + EXT_PATTERN).c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  const DWORD temporary = 0x100;   // the platform's value; the layer marks no file so
  const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | temporary;
  do {
    if (!(fd.dwFileAttributes & skip)) ProbeExtension(fd.cFileName, pathsearch);
  } while (FindNextFile(find, &fd));
  FindClose(find);
}

void unlinkloaded(LoadedExtension *ext) {
  for (LoadedExtension **p = &extlists.extloaded; *p; p = &(*p)->next)
    if (*p == ext) {
      *p = ext->next;
      return;
    }
}

// An unlinked record goes, with its description when no list holds that any
// more (a start-up extension's is in no other list).
void dropextension(LoadedExtension *ext) {
  bool held = false;
  for (ExtensionInfo *i = extlists.extavail; i; i = i->next) held = held || i == ext->info;
  for (LoadedExtension *l = extlists.extloaded; l; l = l->next) held = held || l->info == ext->info;
  if (!held) freeinfo(ext->info);
  freeloaded(ext);
}

bool wordbegins(const ExtensionInfo *info, const char *line) {
  return info->command && info->wordlen && strncmp(line, info->command, info->wordlen) == 0;
}

}  // namespace

void SearchExtensionFolder(const char *folder) {
  if (!extlists.deficon) extlists.deficon = LoadIcon(FrameInstance(), "TEVIcon");
  searchdirectory(tevdir + folder, 0);
}

void SearchExtensionPath(void) {
  const char *p = pathcfg.extpath;
  if (!p) return;
  while (*p) {
    const char *end = strchr(p, '|');
    std::string dir = end ? std::string(p, end) : std::string(p);
    p = end ? end + 1 : p + strlen(p);
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    // An empty entry names no directory (it would be the root).
    if (dir.empty()) continue;
    LeftStatus(("Searching " + dir + "/" EXT_PATTERN).c_str());
    searchdirectory(dir, 1);
  }
}

void ProbeExtension(const char *file, int skipknown) {
  std::string path = searchdir + file;
  // The start-up folders are searched once; a path search finds no module a
  // second time.
  if (skipknown && known(path)) return;
  HMODULE mod = LoadLibrary(path.c_str());
  if (!mod) return;
  static const char *const required[] = {"InitExtension", "CheckExtension", "GetExtensionDescription",
                                         "GetExtensionLoadType", "GetExtensionHelp"};
  for (const char *name : required)
    if (!GetProcAddress(mod, name)) {
      FreeLibrary(mod);
      return;
    }
  auto check = (CheckExtensionProc)GetProcAddress(mod, "CheckExtension");
  if (!check(GetTargetProcessor(), GetExecutionType())) {
    FreeLibrary(mod);
    return;
  }
  auto description = (GetExtensionDescriptionProc)GetProcAddress(mod, "GetExtensionDescription");
  auto loadtype = (GetExtensionLoadTypeProc)GetProcAddress(mod, "GetExtensionLoadType");
  auto help = (GetExtensionHelpProc)GetProcAddress(mod, "GetExtensionHelp");
  auto *info = (ExtensionInfo *)calloc(1, sizeof(ExtensionInfo));
  if (!info) {
    FreeLibrary(mod);
    return;
  }
  info->pathsearch = (uint32_t)skipknown;
  info->path = dup(path.c_str());
  const char *d = description();
  info->description = dup(d ? d : "");
  const char *h = help();
  info->help = dup(h ? h : "");
  if (auto f = (GetCommandOptionsProc)GetProcAddress(mod, "GetCommandOptions")) info->options = dup(f());
  if (auto f = (GetCommandNameProc)GetProcAddress(mod, "GetCommandName")) {
    info->command = dup(f());
    info->wordlen = info->command ? (uint32_t)strlen(info->command) : 0;
  }
  if (auto f = (GetExtensionVersionProc)GetProcAddress(mod, "GetExtensionVersion")) info->version = dup(f());
  if (HICON icon = LoadIcon(mod, "ICONDEF")) info->icon = CopyIcon(icon);
  if (loadtype() & 4) {
    LeftStatus(("Loading: " + std::string(file)).c_str());
    // One that refuses at start is neither loaded nor available.
    if (!LoadExtension(info, info->path, 1)) freeinfo(info);
    LeftStatus("Command");
  } else {
    info->next = extlists.extavail;
    extlists.extavail = info;
  }
  // A loaded extension keeps its own reference.
  FreeLibrary(mod);
}

int LoadExtension(ExtensionInfo *info, const char *path, int atstart) {
  HMODULE mod = LoadLibrary(path);
  if (!mod) return 0;
  auto init = (InitExtensionProc)GetProcAddress(mod, "InitExtension");
  if (!init) {
    FreeLibrary(mod);
    return 0;
  }
  if (info->command) info->call = (CallExtensionProc)GetProcAddress(mod, "CallExtension");
  auto *ext = (LoadedExtension *)calloc(1, sizeof(LoadedExtension));
  if (!ext) {
    FreeLibrary(mod);
    return 0;
  }
  ext->info = info;
  ext->atstart = atstart;
  ext->close = (CloseExtensionProc)GetProcAddress(mod, "CloseExtension");
  ext->module = mod;
  ext->next = extlists.extloaded;
  extlists.extloaded = ext;
  if (init(guiwnds.mainwnd, GetModuleHandle(nullptr), mod)) return 1;
  // Refused: undone without a message. Its InitExtension may have loaded
  // others meanwhile, so the record is unlinked wherever it stands.
  unlinkloaded(ext);
  freeloaded(ext);
  FreeLibrary(mod);
  return 0;
}

void EditExtensionPath(void) {
  std::string path = pathcfg.extpath ? pathcfg.extpath : "", edited;
  if (!EditPathList(guiwnds.mainwnd, path, edited)) return;
  free(pathcfg.extpath);
  pathcfg.extpath = strdup(edited.c_str());
  // New modules join the list or load at once; known ones are left alone.
  SearchExtensionPath();
  LeftStatus(" Command");
}

void SearchExtensions(void) {
  CursorWait();
  if (guiwnds.mainwnd) EnableWindow(guiwnds.mainwnd, FALSE);
  for (const char *folder : extfolders) {
    LeftStatus(("Searching " + std::string(folder)).c_str());
    SearchExtensionFolder(folder);
  }
  SearchExtensionPath();
  LeftStatus(" Command");
  if (guiwnds.mainwnd) EnableWindow(guiwnds.mainwnd, TRUE);
  CursorStd();
}

int CallExtensionCommand(const char *line) {
  for (LoadedExtension *ext = extlists.extloaded; ext; ext = ext->next) {
    ExtensionInfo *info = ext->info;
    if (!wordbegins(info, line)) continue;
    if (info->call) info->call(line);
    auto *h = (HistoryEntry *)calloc(1, sizeof(HistoryEntry));
    if (h && (h->line = strdup(line))) {
      if (ext->last)
        ext->last->next = h;
      else
        ext->history = h;
      ext->last = h;
    } else {
      free(h);
    }
    return 1;
  }
  return 0;
}

int IsExtensionCommand(const char *word) {
  if (!word) return 0;
  for (LoadedExtension *ext = extlists.extloaded; ext; ext = ext->next)
    if (wordbegins(ext->info, word)) return 1;
  return 0;
}

void CloseExtensions(void) {
  for (LoadedExtension *ext = extlists.extloaded; ext; ext = ext->next)
    if (ext->close) ext->close();
}

void CloseLoadedExtension(LoadedExtension *ext) {
  if (ext->close) ext->close();
  unlinkloaded(ext);
  dropextension(ext);
}

void ResetExtensions(void) {
  while (LoadedExtension *ext = extlists.extloaded) {
    extlists.extloaded = ext->next;
    dropextension(ext);
  }
  while (ExtensionInfo *info = extlists.extavail) {
    extlists.extavail = info->next;
    freeinfo(info);
  }
  extlists.deficon = nullptr;
}
