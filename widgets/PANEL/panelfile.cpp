// Panel files (*.pnl): the title, the SIZE line, then one block per item
// whose kind saves, "[" and the kind's name, the item's own lines, "]".
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "panel.h"

namespace {

enum { NAMESIZE = 510, TITLESIZE = 510 };

const char kFilter[] = "Panel Files(*.pnl)\0*.pnl\0All Files(*.*)\0*.*\0";

// One whole line of any length with its "\n" kept ("\r\n" read as "\n");
// false at the end of the file.
bool readline(FILE *f, std::string &line) {
  line.clear();
  int c;
  while ((c = getc(f)) != EOF) {
    line += (char)c;
    if (c == '\n') break;
  }
  if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') line.erase(line.size() - 2, 1);
  return !line.empty();
}

std::string cutline(const std::string &line) { return line.substr(0, line.find_first_of("\r\n")); }

bool askfile(HWND owner, bool save) {
  // Loading clears the shared name; saving proposes the last one.
  if (!save) panelext.filename.clear();
  std::vector<char> name(NAMESIZE + 1, '\0');
  snprintf(name.data(), name.size(), "%s", panelext.filename.c_str());
  OPENFILENAME ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = NAMESIZE;
  ofn.lpstrTitle = "Panel File";
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (save ? 0 : OFN_FILEMUSTEXIST);
  if (save) ofn.lpstrDefExt = "pnl";
  if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn))) return false;
  panelext.filename = name.data();
  return true;
}

// One appending step; a file that cannot be opened gets nothing.
void append(const char *path, const std::string &text) {
  if (FILE *f = fopen(path, "a")) {
    fputs(text.c_str(), f);
    fclose(f);
  }
}

// The lines of one block up to its "]" line, each with its NUL, then one
// more NUL.
std::string readblock(FILE *f) {
  std::string block, line;
  while (readline(f, line) && line[0] != ']') {
    block += line;
    block += '\0';
  }
  block += '\0';
  return block;
}

}  // namespace

void SavePanelFile(HWND panel) {
  if (!askfile(panel, true)) return;
  const char *path = panelext.filename.c_str();
  FILE *f = fopen(path, "w");
  if (!f) {
    MessageBox(panel, path, "Can't Open ", MB_OK);
    return;
  }
  std::string title(TITLESIZE + 1, '\0');
  title.resize(GetWindowText(panel, title.data(), TITLESIZE + 1));
  RECT r;
  GetWindowRect(panel, &r);
  fprintf(f, "%s\nSIZE=%d,%d,%d,%d\n", title.c_str(), (int)r.left, (int)r.right, (int)r.top, (int)r.bottom);
  fclose(f);
  for (PanelItemNode *n = PanelItems(panel); n; n = n->next) {
    if (!n->type->ItemSave) continue;
    append(path, "[" + std::string(n->type->name) + "\n");
    n->type->ItemSave(path, n->item);
    append(path, "]\n");
  }
}

void LoadPanelFile(void) {
  if (!askfile(kitext.mainwnd, false)) return;
  FILE *f = fopen(panelext.filename.c_str(), "r");
  struct stat st;
  // A folder opens for reading here but reads nothing: it loads nothing.
  if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
    fclose(f);
    f = nullptr;
  }
  if (!f) return;
  std::string line;
  readline(f, line);
  std::string title = cutline(line);
  RECT r;
  int left, right, top, bottom;
  bool sized = readline(f, line) && sscanf(line.c_str(), "SIZE=%d,%d,%d,%d", &left, &right, &top, &bottom) == 4;
  if (sized) SetRect(&r, left, top, right, bottom);
  HWND panel = CreatePanel(sized ? &r : nullptr, title.c_str());
  while (panel && readline(f, line)) {
    if (line[0] != '[') continue;
    ItemType *type = FindItemType(cutline(line).c_str() + 1);
    // An unknown or unusable kind: its lines are skipped as ordinary lines.
    if (!type || !BindItemType(type) || !type->ItemLoad) continue;
    std::string block = readblock(f);
    if (HWND item = type->ItemLoad(panel, block.data())) AddPanelItem(panel, type, item);
  }
  fclose(f);
}
