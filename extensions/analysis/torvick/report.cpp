// The cross-reference reports: the plain text of a function or a variable
// window, saved to a file of the user's choice or printed through the
// temporary file "TEV_TEMP.TEV".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "torvick.h"

namespace {

const char *const indent = "            ";   // 12 blanks before each name

bool definedin(const FileRecord *file, const char *name) {
  // The chain can also hold records that are not functions of the program; these don't count as a
  // definition.
  for (const FunctionRecord *fn = file->functions; fn; fn = fn->next)
    if (IsProgramFunction(fn) && strcmp(fn->name, name) == 0) return true;
  return false;
}

// The file that defines a callee: the caller's own first, then the chain.
const char *definingfile(const FileRecord *own, const char *name) {
  // When several files define the same name, the caller's own file wins, otherwise the first in
  // the chain.
  if (own && definedin(own, name)) return own->name;
  for (const FileRecord *f = torvick.files; f; f = f->next)
    if (definedin(f, name)) return f->name;
  return " ???? ";
}

void functionsection(std::string &out, FunctionRecord *fn) {
  out += "\n";
  out += fn->name;
  out += "():\n";
  if (fn->xrefcount1 > 0 && fn->xref1) {
    out += "       References functions:\n";
    const uint8_t *at = fn->xref1;
    // Steps over the length byte, the name and one further byte. The count or a zero length ends
    // the list, whichever comes first.
    for (uint32_t i = 0; i < fn->xrefcount1 && *at; i++, at += *at + 2) {
      std::string callee((const char *)at + 1, *at);
      out += indent + callee + "() in " + definingfile(fn->file, callee.c_str()) + "\n";
    }
  }
  if (CachedCallers(fn, nullptr) > 0) {
    out += "       Is Referenced by functions:\n";
    // A zeroed walk starts from the beginning, and w.file belongs to the caller just returned.
    XrefWalk w = {};
    while (const char *caller = NextCaller(fn->name, &w))
      out += std::string(indent) + caller + "() in " + w.file->name + "\n";
  }
}

// The temporary file of a print, read back line by line.
FILE *printfile;

// Hands TevPrintFile one line per call. A nonzero first opens the file anew, and null means the
// end or a failed open. The static buffer is overwritten by the next call, and a line of more than
// 511 characters comes in several pieces.
const char *printline(int first, void *, void *) {
  static char line[512];
  if (first) {
    // Closes what an earlier print left open when it stopped before the end.
    if (printfile) fclose(printfile);
    printfile = fopen("TEV_TEMP.TEV", "r+");
    if (!printfile) return nullptr;
  }
  if (!printfile) return nullptr;
  if (!fgets(line, sizeof line, printfile)) {
    fclose(printfile);
    printfile = nullptr;
    return nullptr;
  }
  return line;
}

}  // namespace

std::string FunctionReport(const char *name) {
  std::string out;
  if (FunctionRecord *fn = tev.GetFunctionInfo(name, nullptr)) {
    functionsection(out, fn);
    return out;
  }
  // Not a function of the program: every function of every file.
  for (FileRecord *f = torvick.files; f; f = f->next) {
    out += "\n\nFile: ";
    out += f->name;
    out += "\n";
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next)
      if (IsProgramFunction(fn)) functionsection(out, fn);
  }
  return out;
}

std::string VariableReport(const char *name) {
  std::string out = std::string("\n") + name + "\n";
  XrefWalk w = {};
  bool any = false;
  while (const char *fn = NextUser(name, &w)) {
    // The heading waits for the first user, so a variable without users gives just its name.
    if (!any) out += "       Is Referenced in:\n";
    any = true;
    out += std::string(indent) + fn + "() in " + w.file->name + "\n";
  }
  return out;
}

void SaveReport(int kind, const char *name) {
  std::string proposed = kind == XK_FUNCTION ? std::string("func.xrf") : std::string(name) + ".xrf";
  // The dialog reads the proposal from this buffer and writes the chosen path back. It has at
  // least 511 bytes, more for a longer proposal, and the zero fill ends the text.
  std::string file(std::max<size_t>(proposed.size(), 510) + 1, '\0');
  memcpy(file.data(), proposed.data(), proposed.size());
  OPENFILENAME of = {};
  of.lStructSize = sizeof of;
  of.hwndOwner = torvick.mainwnd;
  // The list must end in two NULs; the literal's own terminator is the second.
  of.lpstrFilter = "Cross Ref Files(*.xrf)\0*.xrf\0All Files(*.*)\0*.*\0";
  of.nFilterIndex = 1;
  of.lpstrFile = file.data();
  of.nMaxFile = (DWORD)file.size() - 1;
  of.lpstrTitle = "Save Cross Reference Data";
  // OFN_NOCHANGEDIR keeps the current directory, which the relative name "TEV_TEMP.TEV" depends
  // on.
  of.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetSaveFileName(&of)) return;
  // Drops the unused zeros after the chosen path.
  file.resize(strlen(file.c_str()));
  FILE *fp = fopen(file.c_str(), "w+");
  if (!fp) {
    MessageBox(nullptr, file.c_str(), kind == XK_FUNCTION ? "Can't Write !!" : "Can't write ", MB_OK);
    return;
  }
  tev.CursorWait();
  std::string text = kind == XK_FUNCTION ? FunctionReport(name) : VariableReport(name);
  fwrite(text.data(), 1, text.size(), fp);
  tev.CursorStd();
  fclose(fp);
}

void PrintReport(int kind, const char *name) {
  FILE *fp = fopen("TEV_TEMP.TEV", "w+");
  if (!fp) {
    MessageBox(nullptr, "Can't Print !!", "Error", MB_OK);
    return;
  }
  tev.CursorWait();
  std::string text = kind == XK_FUNCTION ? FunctionReport(name) : VariableReport(name);
  fwrite(text.data(), 1, text.size(), fp);
  // The file must be closed before printing starts, so that the whole text is on disk when
  // printline opens it again by name.
  fclose(fp);
  tev.TevPrintFile(kind == XK_FUNCTION ? "Function Cross References" : "Variable Cross References", printline,
                   nullptr, nullptr);
  tev.CursorStd();
}
