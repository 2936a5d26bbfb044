// The Load dialog, the recent files of the File menu, Start From and Reload
// Segment. The load itself is the command "load <file>"; this side prepares
// the windows, builds the command and keeps [Load] and [Files] of the last
// loads.
#include "views/loaddlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "command/dispatch.h"
#include "command/messages.h"
#include "command/runplan.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/links.h"
#include "model/loader.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/valfmt.h"
#include "views/listwin.h"
#include "views/search.h"
#include "views/seldlg.h"
#include "views/srcview.h"
#include "views/viewsvc.h"

namespace {

const int kRecentFirst = 180, kRecentCount = 5;
// Position of the separator before the recent files in the File menu.
const int kRecentSeparator = 15;

// The filter index of the last Load dialog of this run (0 before any): a
// load of a given file writes it as [Load] Index too.
int lastfilterindex;

std::string profile(const char *section, const char *key, const char *def) {
  // Room for any path the system takes; the profile call cuts, never overflows.
  std::vector<char> buf(4096);
  GetPrivateProfileString(section, key, def, buf.data(), (DWORD)buf.size(), INIFILE);
  return buf.data();
}

bool haskey(const char *section, const char *key) {
  // A value never holds this text: a missing key answers it.
  static const char kMissing[] = "\x01missing";
  return profile(section, key, kMissing) != kMissing;
}

// The recent files in order, newest first, up to the first missing key.
std::vector<std::string> recentfiles(void) {
  std::vector<std::string> files;
  for (int i = 1; i <= kRecentCount; i++) {
    std::string key = std::to_string(i);
    if (!haskey("Files", key.c_str())) break;
    files.push_back(profile("Files", key.c_str(), ""));
  }
  return files;
}

// "&1 name": a '&' of the name shows as itself, not as a mnemonic.
std::string recentlabel(int n, const std::string &file) {
  std::string label = "&" + std::to_string(n) + " ";
  for (char c : file) {
    if (c == '&') label += '&';
    label += c;
  }
  return label;
}

void appendrecent(HMENU file) {
  std::vector<std::string> files = recentfiles();
  if (files.empty()) return;
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  for (size_t i = 0; i < files.size(); i++)
    AppendMenu(file, MF_STRING, (UINT_PTR)(kRecentFirst + i), recentlabel((int)i + 1, files[i]).c_str());
}

// [Load] File and Directory of the name, and the filter index.
void rememberload(const std::string &name, int index) {
  std::string dir, file;
  SplitLoadName(name, dir, file);
  WriteSetting("Load", "File", file.c_str());
  WriteSetting("Load", "Directory", dir.c_str());
  char digit[2] = {(char)('0' + (index >= 0 && index <= 9 ? index : 0)), 0};
  WriteSetting("Load", "Index", digit);
}

// The views of the old program go: their texts, browsers, lists, aggregate
// windows and monitors; the globals window empties.
void closeoldviews(void) {
  viewflags.pcoutside = 1;
  if (guiwnds.srcwnd) {
    shownfile[0] = shownfile[1] = nullptr;
    FreeMainSourceText();
    for (HWND pane : srcviews.mainpane)
      if (pane) InvalidateRect(pane, nullptr, TRUE);
  }
  CloseBrowserViews(0);
  CloseListWindows();
  CloseAggregateWindows();
  delmonitor(-1);
  RebuildGlobalsWindow(0);
  for (HWND pane : srcviews.mainpane)
    if (pane) SendMessage(pane, WM_COMMAND, SEARCH_RESET, 0);
}

// The open dialog "Load" or "Load and Start" in [Load] Directory with
// [Load] File; answers the chosen name and its filter index.
bool choosefile(int mode, std::string &chosen, int &index) {
  std::string dir = profile("Load", "Directory", "");
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  std::vector<char> name(4096, '\0');
  std::string last = profile("Load", "File", "");
  strncpy(name.data(), last.c_str(), name.size() - 1);
  static const char kFilters[] = "PPC Files(*.PPC)\0*.PPC\0S19 Files(*.s19)\0*.s19\0All Files(*.*)\0*.*\0";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = guiwnds.mainwnd;
  ofn.lpstrFilter = kFilters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = (DWORD)name.size();
  ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
  ofn.lpstrTitle = mode == 103 ? "Load and Start" : "Load";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetOpenFileName(&ofn)) return false;
  chosen = name.data();
  index = (int)ofn.nFilterIndex;
  return !chosen.empty();
}

// ------------------------------------------------------------ Start From
INT_PTR CALLBACK StartFromProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dlg, FROM_TEXT, EM_LIMITTEXT, 256, 0);
      SetDlgItemText(dlg, FROM_TEXT, startfrom.c_str());
      return TRUE;
    case WM_PAINT: PaintDialogFrames(dlg); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case FROM_OK:
        case IDOK: {
          std::string text = DialogItemText(dlg, FROM_TEXT);
          startfrom = text.substr(0, 256);
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dlg, 0); return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------- Reload Segment
std::vector<SectionRecord *> sections(void) {
  std::vector<SectionRecord *> list;
  for (SectionRecord *s = dbgmodel.sectionlist; s; s = s->next) list.push_back(s);
  return list;
}

// The selected sections' bytes from the program file into target memory,
// in list order, until a copy fails or the user cancels.
void reloadsections(const std::vector<SectionRecord *> &chosen) {
  const char *name = loadstate.execname ? loadstate.execname : "";
  // The file may have been replaced since it was loaded: only a regular one.
  int fd = openregularfd(name);
  if (fd < 0) {
    puterr("Can't Open: ", name, nullptr);
    return;
  }
  ShowFileLoadProgress(1, name);
  CancelLoad(false);
  for (SectionRecord *s : chosen) {
    if (!s->fileoff) continue;
    if (loadstate.cancel) break;
    // The loader's read buffer belongs to its own file: empty it first.
    objread(-1, nullptr, 0);
    if (lseek(fd, (off_t)s->fileoff, SEEK_SET) != (off_t)s->fileoff) break;
    StartSegmentProgress(s->name, s->runaddr, s->size);
    int ok = loadbytes(fd, s->runaddr, s->size);
    ClearSegmentProgressTexts();
    if (!ok) break;
  }
  objread(-1, nullptr, 0);
  ShowFileLoadProgress(0, nullptr);
  close(fd);
  // The views show the memory as it is now.
  UpdateViews();
  UpdateMemoryWindows(1);
}

INT_PTR CALLBACK SegmentListProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      for (SectionRecord *s : sections()) {
        std::string line = std::string(s->name) + " at: " + hexstr(s->runaddr) + " (" + hexstr2(s->size) + " bytes)";
        SendDlgItemMessage(dlg, SEG_LIST, LB_ADDSTRING, 0, (LPARAM)line.c_str());
      }
      return TRUE;
    case WM_PAINT: PaintDialogFrames(dlg); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case SEG_ALL: SendDlgItemMessage(dlg, SEG_LIST, LB_SETSEL, TRUE, -1); return TRUE;
        case SEG_OK:
        case IDOK: {
          std::vector<SectionRecord *> all = sections(), chosen;
          for (size_t i = 0; i < all.size(); i++)
            if (SendDlgItemMessage(dlg, SEG_LIST, LB_GETSEL, (WPARAM)i, 0) > 0) chosen.push_back(all[i]);
          if (!chosen.empty()) reloadsections(chosen);
          EndDialog(dlg, 1);
          return TRUE;
        }
        case SEG_CANCEL:
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dlg, 0); return TRUE;
  }
  return FALSE;
}

}  // namespace

void SplitLoadName(const std::string &name, std::string &dir, std::string &file) {
  size_t cut = name.find_last_of("/\\");
  if (cut == std::string::npos) {
    dir.clear();
    file = name;
    return;
  }
  // A file in the root keeps the root as its directory.
  dir = name.substr(0, cut ? cut : 1);
  file = name.substr(cut + 1);
}

void AddRecentFile(const char *file) {
  if (!file) return;
  std::vector<std::string> kept;
  for (const std::string &f : recentfiles())
    if (f != file && kept.size() < kRecentCount - 1) kept.push_back(f);
  WriteSetting("Files", "1", file);
  for (size_t i = 0; i < kept.size(); i++) WriteSetting("Files", std::to_string(i + 2).c_str(), kept[i].c_str());
}

void FillRecentFilesMenu(void) {
  if (mainmenus.recentfiles || !mainmenus.file) return;
  appendrecent(mainmenus.file);
  mainmenus.recentfiles = 1;
  if (guiwnds.mainwnd) DrawMenuBar(guiwnds.mainwnd);
}

void RefreshRecentFilesMenu(void) {
  HMENU file = mainmenus.file;
  if (!file) return;
  for (int id = kRecentFirst; id < kRecentFirst + kRecentCount; id++) DeleteMenu(file, (UINT)id, MF_BYCOMMAND);
  // Only the separator that came with them: the File menu's own entries stay.
  if (GetMenuItemCount(file) > kRecentSeparator &&
      (GetMenuState(file, kRecentSeparator, MF_BYPOSITION) & MF_SEPARATOR))
    DeleteMenu(file, kRecentSeparator, MF_BYPOSITION);
  appendrecent(file);
  mainmenus.recentfiles = 1;
  if (guiwnds.mainwnd) DrawMenuBar(guiwnds.mainwnd);
}

bool LoadProgramFile(int mode, const char *file) {
  std::string name;
  int index = lastfilterindex;
  if (mode == 101 || mode == 103) {
    // The dialog comes first: a cancel leaves the old program's views.
    if (!choosefile(mode, name, index)) return false;
    lastfilterindex = index;
    mainlink.prepareload();
  } else {
    if (!file || !*file) return false;
    name = file;
  }
  closeoldviews();
  if (mode != 102) ResetSourcePositions();
  docmd(("load " + name).c_str(), 1);
  // A given file becomes recent only when it could be debugged at source level.
  if (mode != 102 || dbgmodel.linelist) {
    AddRecentFile(name.c_str());
    rememberload(name, index);
    RefreshRecentFilesMenu();
  }
  RebuildGlobalsWindow(1);
  return !cmdstate.loadfailed && !loadstate.cancel && loadstate.execname;
}

void LoadRecentFile(int id) {
  if (id < kRecentFirst || id >= kRecentFirst + kRecentCount) return;
  std::string file = profile("Files", std::to_string(id - kRecentFirst + 1).c_str(), "ERROR.C");
  LoadProgramFile(102, file.c_str());
}

int ShowStartFromDialog(void) {
  RegisterLoadDialogs(FrameInstance());
  return (int)DialogBoxParam(FrameInstance(), "TEVFROM", guiwnds.mainwnd, StartFromProc, 0) == 1;
}

void ShowSegmentList(void) {
  if (!dbgmodel.sectionlist) {
    puterr("No Segment list available ", nullptr);
    return;
  }
  RegisterLoadDialogs(FrameInstance());
  DialogBoxParam(FrameInstance(), "SEGLOAD", guiwnds.mainwnd, SegmentListProc, 0);
}
