// The file and function lists: the list windows "File Browser" and
// "Function Browser" with their links, following a link of any list window
// (browsers, function lists, the activation switch, the word popup), and
// saving and printing both lists.
#include <cstring>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/messages.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/valfmt.h"
#include "views/listwin.h"
#include "views/popups.h"
#include "views/srcview.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

namespace {

// The two forms of an activation switch: as long as each other and as
// wide, so that a click patches one into the other in place.
const char SWITCH_ON[] = " (\x01\x0c\x15Son\x1a\x01\x01)   ";
const char SWITCH_OFF[] = " (\x01\x0d\x15Soff\x1a\x01\x01)  ";
static_assert(sizeof SWITCH_ON == sizeof SWITCH_OFF);

const char *text(const char *s) { return s ? s : ""; }

// The functions a file lists: all but the file scope (the last), none
// made by the compiler ('.'), each with its start record.
std::vector<FunctionRecord *> listed(FileRecord *file) {
  std::vector<FunctionRecord *> out;
  for (FunctionRecord *f = file->functions; f && f->next; f = f->next)
    if (f->name && f->name[0] != '.' && f->start) out.push_back(f);
  return out;
}

// The files of a function list: all, or the first of that name.
std::vector<FileRecord *> listedfiles(const char *name) {
  std::vector<FileRecord *> out;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (!name || !*name) {
      out.push_back(f);
    } else if (f->name && !strcmp(f->name, name)) {
      out.push_back(f);
      break;
    }
  }
  return out;
}

bool shownfilelist(const FileRecord *f) { return !(f->flags & 1) && f->name; }

bool buildfiles(DisplayBuffer *b) {
  AppendDisplayText(b, "\n", nullptr);
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    if (shownfilelist(f)) AppendDisplayText(b, "         \x01\x04\x15" "F", f->name, "\x1a\x01\x01         \n", nullptr);
  AppendDisplayText(b, "\n", nullptr);
  return b->text != nullptr;
}

bool buildfunctions(DisplayBuffer *b, const char *file) {
  for (FileRecord *f : listedfiles(file)) {
    std::vector<FunctionRecord *> fns = listed(f);
    if (fns.empty()) continue;
    AppendDisplayText(b, "\x01\x02\nFunctions in file: \x01\x04\x15L", text(f->name), "\x1a\x01\x01\n", nullptr);
    for (FunctionRecord *fn : fns)
      AppendDisplayText(b, fn->on ? SWITCH_ON : SWITCH_OFF, "\x01\x03", text(fn->rettype), "\x01\x02\x15" "E",
                        fn->name, "\x1a\x01\x01(", text(fn->params), ") at \x01\x02", hexstr(fn->start->addr), "\n",
                        nullptr);
    AppendDisplayText(b, "\n", nullptr);
  }
  return b->text != nullptr;
}

// Fills a new named list; its window, or null after the report.
HWND openlist(const char *title, int flags, const char *name, const char *what) {
  HWND list = CreateListWindow(title, LIST_NAMED, flags, name);
  if (!list) {
    puterr("Can't create window for ", what, nullptr);
    return nullptr;
  }
  TextViewState *v = ListState(list);
  bool ok = InitDisplayBuffer(&v->text, 1024) &&
            (flags == LISTF_FILES ? buildfiles(&v->text) : buildfunctions(&v->text, name));
  if (!ok) {
    puterr("Not Enough Memory for ", flags == LISTF_FILES ? "File Browsing" : "Function Browsing", nullptr);
    DestroyListWindow(list);
    return nullptr;
  }
  ShowListText(list);
  return list;
}

// The file named by the last 'L' link in the lines before line.
std::string headingfile(HWND list, int64_t line) {
  std::string file;
  for (int64_t n = 1; n < line; n++) {
    std::string s = ListLine(list, n);
    size_t at = s.find("\x15L");
    if (at == std::string::npos) continue;
    size_t end = s.find('\x1a', at);
    file = s.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
  }
  return file;
}

int lineheight(HWND list) {
  TextViewState *v = ListState(list);
  TEXTMETRIC tm = PaneTextMetrics(list, v ? v->font : nullptr);
  return tm.tmHeight > 0 ? (int)tm.tmHeight : 1;
}

// A click on an activation switch: the function's activation changes and
// the switch shows it, patched into the line in place.
void toggle(HWND list, int y) {
  TextViewState *v = ListState(list);
  if (!v) return;
  int64_t line = (int64_t)v->topline + 1 + y / lineheight(list);
  std::string s = ListLine(list, line);
  size_t at = s.find("\x15" "E");
  if (at == std::string::npos) return;
  size_t end = s.find('\x1a', at);
  std::string name = s.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
  FunctionRecord *fn = findfunc(name.c_str(), nullptr);
  if (!fn) return;
  bool on = s.find("\x15Son\x1a") != std::string::npos;
  docmd(((on ? "deact " : "activ ") + name + "()").c_str(), 1);
  const char *sw = fn->on ? SWITCH_ON : SWITCH_OFF;
  PatchLine patch{sw, (uint16_t)(sizeof SWITCH_ON - 1)};
  SendMessage(list, VM_PATCHLINE, (WPARAM)line, (LPARAM)&patch);
  int h = lineheight(list);
  RECT row{0, (LONG)((line - 1 - v->topline) * h), v->clientw, (LONG)((line - v->topline) * h)};
  InvalidateRect(list, &row, TRUE);
  UpdateWindow(list);
}

// Splits a text at its line ends into printed lines.
std::vector<std::string> lines(const std::string &t) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t nl; (nl = t.find('\n', from)) != std::string::npos; from = nl + 1) out.push_back(t.substr(from, nl - from));
  if (from < t.size()) out.push_back(t.substr(from));
  return out;
}

// The open dialog chooses the file that a list is written to.
void savelist(const char *filter, const std::string &t) {
  char name[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = guiwnds.mainwnd;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = 510;
  ofn.lpstrTitle = "File List";
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (GetOpenFileName(&ofn)) WriteViewText(name, t);
}

}  // namespace

HWND OpenFileListWindow(void) { return openlist("File Browser", LISTF_FILES, nullptr, "File Browser"); }

HWND OpenFunctionListWindow(const char *file) {
  std::string title = "Function Browser";
  if (file) title += std::string(" for ") + file;
  return openlist(title.c_str(), LISTF_FUNCTIONS, file, "Function Browser");
}

HWND CreateFileBrowser(void) { return OpenFileListWindow(); }
HWND CreateFunctionBrowser(void) { return OpenFunctionListWindow(nullptr); }

void OpenLink(const char *link, HWND window, int x, int y, int keys) {
  if (!link || !*link) return;
  std::string name = link + 1;
  switch (link[0]) {
  case 'F':
    if (keys & MK_SHIFT) OpenFunctionListWindow(name.c_str());
    else BrowseSourceFile(name.c_str(), 0);
    return;
  case 'L': BrowseSourceFile(name.c_str(), 0); return;
  case 'E': {
    TextViewState *v = ListState(window);
    std::string file = v ? headingfile(window, (int64_t)v->topline + 1 + y / lineheight(window)) : "";
    BrowseSourceFunction(name.c_str(), file.empty() ? nullptr : file.c_str(), 0);
    return;
  }
  case 'S': toggle(window, y); return;
  case 'V':
    SetSourceSelection("", name);
    VariablePopup(window, x, y, keys);
    return;
  }
  puterr("!!! SELECT ", link, nullptr);
}

std::string FileListText(void) {
  std::string t = "\n\t\tFiles List\n\n";
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    if (shownfilelist(f)) t += std::string("\t") + f->name + "\n";
  return t;
}

std::string FunctionListText(int tabs) {
  std::string t = "\n\t\tFunction List\n\n";
  const char *tab = tabs ? "\t" : "";
  for (FileRecord *f : listedfiles(nullptr)) {
    std::vector<FunctionRecord *> fns = listed(f);
    if (fns.empty()) continue;
    t += std::string("\n") + tab + "Functions in file: " + text(f->name) + "\n";
    for (FunctionRecord *fn : fns)
      t += std::string(tab) + text(fn->rettype) + fn->name + "(" + text(fn->params) + ") at " + hexstr(fn->start->addr) +
           "\n";
    t += "\n";
  }
  return t;
}

void SaveFileList(void) { savelist("Files(*.fls)\0*.fls\0All Files(*.*)\0*.*\0", FileListText()); }
void SaveFunctionList(void) { savelist("Functions(*.fns)\0*.fns\0All Files(*.*)\0*.*\0", FunctionListText(1)); }

void PrintFileList(void) {
  bool any = false;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) any = any || shownfilelist(f);
  if (any) PrintViewLines("Files List", lines(FileListText()));
}

void PrintFunctionList(void) {
  CursorWait();
  PrintViewLines("Functions List", lines(FunctionListText(0)));
  CursorStd();
}
