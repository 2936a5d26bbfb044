// The extension host: the extension manager with its lists and dialogs, the
// captured command execution of extensions, and the animation link.
#pragma once
#include <cstdint>

#include "api/contract/tevapi.h"

// The module suffix of extension modules and the folders under the
// program's folder that start-up searches, in order.
#define EXT_PATTERN "*" MODULE_SUFFIX
enum { NEXTFOLDERS = 8 };
extern const char *const extfolders[NEXTFOLDERS];

// One module that passed the probe.
struct ExtensionInfo {
  ExtensionInfo *next;         // the available list
  uint32_t pathsearch;         // 1: found along the extension path, 0: in a start-up folder
  uint32_t wordlen;            // length of the command word, 0 without one
  int image;                   // the icon's index in the open dialog's image lists
  HICON icon;                  // a copy of the module's "ICONDEF", or null
  char *path;                  // the module's full path
  char *version;               // or null
  char *description;
  char *help;
  char *command;               // the command word, or null
  char *options;               // or null
  CallExtensionProc call;      // set when loaded with a command word
};

// One command line handed to an extension.
struct HistoryEntry {
  HistoryEntry *next;
  char *line;
};

// One loaded extension.
struct LoadedExtension {
  LoadedExtension *next;       // the loaded list
  ExtensionInfo *info;
  HistoryEntry *history;       // oldest first
  int atstart;                 // 1: loaded by the search at start-up
  CloseExtensionProc close;
  HistoryEntry *last;          // the newest line, where the next one goes
  HMODULE module;
};

struct ExtLists {
  ExtensionInfo *extavail;     // newest first
  LoadedExtension *extloaded;  // newest first
  HICON deficon;               // the debugger's icon, the lists' default
};
extern ExtLists extlists;

void SearchExtensionFolder(const char *folder);
void SearchExtensionPath(void);
// Probes the file of the directory being searched; skipknown: a module
// already available or loaded is left alone.
void ProbeExtension(const char *file, int skipknown);
int LoadExtension(ExtensionInfo *info, const char *path, int atstart);
// Start-up step 21: the eight folders, then the extension path.
void SearchExtensions(void);
int IsExtensionCommand(const char *word);
void CloseExtensions(void);
// Frees every record (tests start clean); modules stay loaded.
void ResetExtensions(void);

// The Extensions menu: 1352, 1350, 1351.
void EditExtensionPath(void);
void ShowAvailableExtensions(void);
void ShowLoadedExtensions(void);
// Closes a loaded extension as the dialog's "Close Extension" does: its
// CloseExtension runs and its record goes (the module stays loaded).
void CloseLoadedExtension(LoadedExtension *ext);

// The dialogs' resources under the debugger's module, and MODELLINK.
void RegisterExtensionResources(HINSTANCE inst);

// The animation link of the outside modelling tool.
struct AnimLink {
  HMODULE module;
  AmcInitProc init;
  AmcCloseProc close;
  AmcRunningProc running;
  AmcStoppedProc stopped;
  AmcCommInitProc comminit;
  AmcBkptCheckProc bkptcheck;
  HMENU menu;
  int connected;
};
extern AnimLink animlink;
void InitAnimationLink(void);
void ConnectAnimation(void);
void DisconnectAnimation(void);
void AnimationRunning(void);
void AnimationStopped(void);
void AnimationBkptCheck(int event);
