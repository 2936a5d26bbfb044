// The symbol list: a list window "Symbols" of the line-mode engine's
// symbols in value or name order, each with its section and the source file
// whose function or variable lies at it; and the symbol browser's hidden
// owner window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "command/engine.h"
#include "command/messages.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "model/scopes.h"
#include "views/listwin.h"
#include "views/seldlg.h"

namespace {

struct SymbolWindows {
  int registered;
};
SymbolWindows symwins;

// The source files that hold the program's addresses: the ranges of the
// functions (by start address) and the addresses of the file-scope
// variables, each with its file.
struct FileMap {
  struct Range {
    uint32_t first, last;
    const FileRecord *file;
  };
  std::vector<Range> code;
  std::unordered_map<uint32_t, const FileRecord *> data;
};

FileMap filemap(void) {
  FileMap m;
  for (const FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (f->flags & 1) continue;
    for (const FunctionRecord *fn = f->functions; fn; fn = fn->next)
      if (fn->start && fn->end && fn->name && fn->name[0] != '.')
        m.code.push_back({fn->start->addr, fn->end->addr, f});
    const FunctionRecord *scope = filescope(f);
    for (const VarRecord *v = scope ? scope->vars : nullptr; v && v->name; v++)
      if (v->cls == 1 || v->cls == 6) m.data.emplace((uint32_t)v->value, f);
  }
  std::sort(m.code.begin(), m.code.end(), [](const FileMap::Range &a, const FileMap::Range &b) { return a.first < b.first; });
  return m;
}

// The file whose function or variable lies at the value, or null.
const FileRecord *fileof(const FileMap &m, uint32_t value) {
  auto it = std::upper_bound(m.code.begin(), m.code.end(), value,
                             [](uint32_t v, const FileMap::Range &r) { return v < r.first; });
  if (it != m.code.begin() && value <= (it - 1)->last) return (it - 1)->file;
  auto d = m.data.find(value);
  return d == m.data.end() ? nullptr : d->second;
}

const SectionRecord *sectionof(int number) {
  for (const SectionRecord *s = dbgmodel.sectionlist; s; s = s->next)
    if (s->num + 1 == number) return s;
  return nullptr;
}

bool buildsymbols(DisplayBuffer *b, const std::vector<EngineSymbol *> &symbols) {
  FileMap files = filemap();
  char value[16];
  for (EngineSymbol *sym : symbols) {
    if (!b->text) break;
    if (sym->name[0] == '.') continue;
    snprintf(value, sizeof value, "0x%08x", (unsigned)sym->value);
    const SectionRecord *s = sym->section ? sectionof(sym->section) : nullptr;
    if (!s) {
      AppendDisplayText(b, "  ", value, "  \x01\x02", sym->name, "\x01\x01  absolute  \n", nullptr);
      continue;
    }
    AppendDisplayText(b, "  ", value, "  \x01\x02", sym->name, "\x01\x01 in segment \x01\x03", s->name, "\x01\x01",
                      nullptr);
    if (const FileRecord *f = fileof(files, sym->value))
      AppendDisplayText(b, " in: \x01\x04\x15" "F", f->name, "\x1a\x01\x01", nullptr);
    AppendDisplayText(b, "  \n", nullptr);
  }
  return b->text != nullptr;
}

}  // namespace

void ListSymbols(int id) {
  CursorWait();
  std::vector<EngineSymbol *> symbols;
  for (EngineSymbol *s = engstate.symlist; s; s = s->next) symbols.push_back(s);
  if (id == 672) {
    mainlink.rightstatus("Sorting Symbols");
    // Equal names keep their value order.
    std::stable_sort(symbols.begin(), symbols.end(),
                     [](const EngineSymbol *a, const EngineSymbol *b) { return strcmp(a->name, b->name) < 0; });
    mainlink.rightstatus("");
  }
  HWND list = CreateListWindow("Symbols", LIST_SYMBOLS, 0, nullptr);
  if (!list) {
    puterr("Can't create window for Symbols", nullptr);
    CursorStd();
    return;
  }
  TextViewState *v = ListState(list);
  if (!InitDisplayBuffer(&v->text, 1024) || !buildsymbols(&v->text, symbols)) {
    puterr("Not Enough Memory for Symbol Browsing", nullptr);
    DestroyListWindow(list);
  } else {
    ShowListText(list);
  }
  CursorStd();
}

void ShowSymbolBrowser(void) {
  // The dialog's owner is a hidden window of its own, so that it stays
  // apart from the MDI views while it runs.
  HWND owner = CreateWindow("SYMBWIN", "", WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, 10, 10, nullptr, nullptr,
                            FrameInstance(), nullptr);
  RunSelectionDialog("SYMBBROWSER", owner);
  if (owner) DestroyWindow(owner);
}

int RegisterSymbolWindowClass(void) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = FrameInstance();
  wc.hIcon = LoadIcon(FrameInstance(), "LISTIcon");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "SYMBWIN";
  if (!RegisterClass(&wc)) return 0;
  symwins.registered = 1;
  return 1;
}

void UnregisterSymbolWindowClass(void) {
  if (symwins.registered) UnregisterClass("SYMBWIN", FrameInstance());
  symwins.registered = 0;
}
