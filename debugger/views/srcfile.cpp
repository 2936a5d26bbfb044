// Source files: the search along the source path, whole reads, the file
// kind and the colouring of C, assembler and plain texts.
#include "views/srcfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "command/messages.h"
#include "frame/displaybuf.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/hooks.h"
#include "help/helptables.h"
#include "frame/links.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/valfmt.h"
#include "views/viewsvc.h"
#include "support.h"

namespace {

// Opens a path as it stands, else as the platform layer spells it (either
// separator, any case): on Linux a backslash may be part of a file's name.
// Only a regular file: a FIFO or a device on the path would block the view
// or never end (errno ENODEV then).
FILE *openresolved(const std::string &path) {
  // Any failure but ENOENT goes back at once with errno untouched: OpenSourcePath and
  // SearchSourceFile read it to tell a missing file from a refused one.
  if (FILE *f = openregular(path.c_str(), "rb", LLONG_MAX)) return f;
  if (errno != ENOENT) return nullptr;
  std::vector<char> buf(path.size() + 1);
  return openregular(ResolvePath(path.c_str(), buf.data(), (DWORD)buf.size()), "rb", LLONG_MAX);
}

// Colour pairs of the view texts.
enum {
  // Each value is the second byte of a colour pair. None may be 0, since the built text is copied
  // as a C string and the painter takes a zero there as the end of the text.
  CLR_TEXT = 1, CLR_KEYWORD = 5, CLR_LIBFUNC = 6, CLR_COMMENT = 7, CLR_MNEMONIC = 11,
  CLR_PREPROC = 14, CLR_DEFINE = 16, CLR_TYPEDEF = 17
};

// The text being built. The progress gauge follows the file text (colour
// pairs do not count), told in steps so that it costs nothing per byte.
struct TextBuilder {
  std::string out;
  uint32_t pending = 0;
  void advance(size_t n) {
    pending += (uint32_t)n;
    // Fed byte by byte, a file of 150000 bytes reports 65536 twice; the flush at the end of
    // TokeniseSource reports the remaining 18928.
    if (pending >= 65536) flush();
  }
  void flush() {
    if (pending) mainlink.gaugeadd(pending);
    pending = 0;
  }
  // Goes past advance(), so the gauge total, which is the raw size, stays right.
  void colour(int n) {
    out += (char)DB_COLOR;
    out += (char)n;
  }
  void text(const char *p, size_t n) {
    out.append(p, n);
    advance(n);
  }
  void byte(char c) {
    out += c;
    advance(1);
  }
};

// A comment from i to the end of its line, the line end included; answers
// where the text goes on.
size_t linecomment(TextBuilder &b, const char *s, size_t i, size_t n) {
  size_t end = i;
  while (end < n && s[end] != '\n') end++;
  // The line end stays inside the comment's colour, so the pair that returns to text colour opens
  // the next line. The last line of a file may lack one.
  if (end < n) end++;
  b.colour(CLR_COMMENT);
  b.text(s + i, end - i);
  b.colour(CLR_TEXT);
  return end;
}

bool cword(char c) { return isalnum((unsigned char)c) || c == '_' || c == '$'; }
// Line ends count as blanks too, so a '(' on the next line still marks a library call in
// tokenisec.
bool blankch(char c) { return (unsigned char)c <= ' ' || c == 0x7f; }

// One pass over the raw text: each turn of the loop copies at least one byte and moves i past it,
// with colour pairs added between. The order of the tests matters: comments come before quotes,
// and the string state before words, so nothing inside a string is looked up.
void tokenisec(TextBuilder &b, const char *s, size_t n, FileRecord *file) {
  bool instring = false;
  std::string word;
  size_t i = 0;
  while (i < n) {
    char c = s[i];
    if (!instring && c == '/' && i + 1 < n && s[i + 1] == '*') {
      b.colour(CLR_COMMENT);
      size_t close = std::string_view(s + i + 2, n - i - 2).find("*/");
      size_t end = close == std::string_view::npos ? n : i + 2 + close + 2;
      for (size_t j = i; j < end; j++) {
        b.byte(s[j]);
        // The painter starts each line in the pane's text colour, so a comment over several lines
        // needs its pair again after every line end.
        if (s[j] == '\n') b.colour(CLR_COMMENT);
      }
      b.colour(CLR_TEXT);
      i = end;
      continue;
    }
    if (!instring && c == '/' && i + 1 < n && s[i + 1] == '/') {
      i = linecomment(b, s, i, n);
      continue;
    }
    if (c == '"') {
      bool escaped = i > 0 && s[i - 1] == '\\';
      // The character constant '"' opens no string.
      bool quotedchar = i > 0 && i + 1 < n && s[i - 1] == '\'' && s[i + 1] == '\'';
      if (!escaped && !quotedchar) instring = !instring;
      b.byte(c);
      i++;
      continue;
    }
    if (instring) {
      b.byte(c);
      i++;
      continue;
    }
    if (cword(c)) {
      size_t end = i;
      while (end < n && cword(s[end])) end++;
      word.assign(s + i, end - i);
      size_t next = end;
      while (next < n && blankch(s[next])) next++;
      int colour = 0;
      // The first table that knows the word wins. A library name counts only before '(', so a
      // variable of the same name stays plain. The last two lookups get show = 0 and open no box.
      if (cwordhelp(word.c_str(), nullptr, 0))
        colour = CLR_KEYWORD;
      else if (next < n && s[next] == '(' && clibhelp(word.c_str(), nullptr, 0, 0))
        colour = CLR_LIBFUNC;
      else if (file && ShowDefinePopup(file, word.c_str(), nullptr, 0))
        colour = CLR_DEFINE;
      else if (file && IsTypedefName(file, word.c_str(), nullptr, 0))
        colour = CLR_TYPEDEF;
      if (colour) b.colour(colour);
      b.text(s + i, end - i);
      if (colour) b.colour(CLR_TEXT);
      i = end;
      continue;
    }
    if (c == '#') {
      // The '#' is part of the looked-up word, which runs to the next blank, DEL or non-ASCII
      // byte. An unknown word is copied without colour.
      size_t end = i + 1;
      while (end < n && !blankch(s[end]) && (unsigned char)s[end] < 0x7f) end++;
      word.assign(s + i, end - i);
      bool known = ppwordhelp(word.c_str(), nullptr, 0) != 0;
      if (known) b.colour(CLR_PREPROC);
      b.text(s + i, end - i);
      if (known) b.colour(CLR_TEXT);
      i = end;
      continue;
    }
    b.byte(c);
    i++;
  }
}

bool asmstart(unsigned char c) { return (c >= '!' && c <= '+') || (c >= '-' && c <= '9') || (c >= '<' && c <= '~'); }
// Unlike asmstart this takes ';' as well: a ';' starts a comment only where no word is running.
// ',' and ':' end a word in both.
bool asmpart(unsigned char c) { return (c >= '!' && c <= '+') || (c >= '-' && c <= '9') || (c >= ';' && c <= '~'); }

void tokeniseasm(TextBuilder &b, const char *s, size_t n) {
  std::string word;
  size_t i = 0;
  while (i < n) {
    char c = s[i];
    if (c == ';') {
      i = linecomment(b, s, i, n);
      continue;
    }
    if (asmstart((unsigned char)c)) {
      size_t end = i + 1;
      while (end < n && asmpart((unsigned char)s[end])) end++;
      word.assign(s + i, end - i);
      int colour = 0;
      if (mnemhelp(word.c_str()))
        colour = CLR_MNEMONIC;
      else if (asmdirhelp(word.c_str(), nullptr, 0))
        colour = CLR_KEYWORD;
      if (colour) b.colour(colour);
      b.text(s + i, end - i);
      if (colour) b.colour(CLR_TEXT);
      i = end;
      continue;
    }
    b.byte(c);
    i++;
  }
}

// Whether one stored path still names the same file after the editor ran.
std::string currentpath() { return pathcfg.srcpath ? pathcfg.srcpath : ""; }

}  // namespace

FILE *OpenSourcePath(const char *name, std::string *found) {
  if (!name || !*name) return nullptr;
  // A view into the setting, not a copy: the setting must not be replaced while the loop runs.
  std::string_view dirs = pathcfg.srcpath ? pathcfg.srcpath : "";
  std::string path;
  while (!dirs.empty()) {
    size_t bar = dirs.find('|');
    std::string_view dir = dirs.substr(0, bar);
    // With "src||inc" src is tried, then the name by itself; inc is not reached.
    if (dir.empty()) break;
    // One trailing separator of the entry is not doubled.
    if (dir.back() == '/' || dir.back() == '\\') dir.remove_suffix(1);
    // "lib/" and "lib" both give "lib/a.c"; the entry "/" has become empty here and gives "/a.c".
    path.assign(dir);
    path += '/';
    path += name;
    if (FILE *f = openresolved(path)) {
      if (found) *found = path;
      return f;
    }
    if (errno != ENOENT) return nullptr;   // found, but no regular file
    if (bar == std::string_view::npos) break;
    dirs.remove_prefix(bar + 1);
  }
  // Tested after the path entries, so even a rooted name is first joined to each of them. name[1]
  // can be read because the name is not empty.
  bool rooted = name[0] == '\\' || name[0] == '/' || name[1] == ':';
  path = rooted ? std::string(name) : std::string("./") + name;
  FILE *f = openresolved(path);
  if (f && found) *found = rooted ? std::string(name) : path;
  return f;
}

FILE *SearchSourceFile(const char *name, const char *cantopen, int ask, std::string *found) {
  for (;;) {
    if (FILE *f = OpenSourcePath(name, found)) return f;
    if (!ask || !name || !*name) return nullptr;
    // Found but refused: said, since the path is not what is wrong then.
    const char *why = errno == ENODEV ? ": not a regular file" : "";
    if (cmdstate.incmdfile) {
      puterr(cantopen, name, why, "\n", nullptr);
      return nullptr;
    }
    if (!ErrorYesNoBox("Can't Open ", name, why, "\n Would you like to change the PATH ??", nullptr)) return nullptr;
    // Asking again after a cancelled or unchanged path would never end.
    std::string before = currentpath();
    // before holds a copy of the text, so the comparison works even if the dialog replaces the
    // stored string.
    if (!ShowPathDialog() || currentpath() == before) return nullptr;
  }
}

bool ReadSourceWhole(FILE *f, const char *name, std::string &text) {
  text.clear();
  // The size serves just to reserve memory in one go; the loop below reads to the end whatever it
  // says, and also when seeking fails.
  if (fseek(f, 0, SEEK_END) == 0) {
    long size = ftell(f);
    if (size > 0) {
      try {
        text.reserve((size_t)size + 1);
      } catch (const std::bad_alloc &) {
        // The file is closed on this way out too: the caller gives it up with the call and must
        // not close it again.
        fclose(f);
        puterr("Not Enough Memory for file: ", name, "\n", nullptr);
        return false;
      }
    }
    fseek(f, 0, SEEK_SET);
  }
  char chunk[16384];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  fclose(f);
  return true;
}

int SourceFileKind(const char *name) {
  if (!name) return 4;
  // A file known to the program is judged by its record, and its extension does not count then.
  if (FileRecord *file = findfile(name)) {
    FunctionRecord *first = file->functions;
    // An assembler file's routines are named after their labels.
    if (file->kind == 0x8a || file->kind == 0x8b) return SRC_ASM;
    // C needs at least two functions in the list and a first name that does not begin with '.'; a
    // record with one function or none counts as assembler.
    return first && first->next && first->name && first->name[0] != '.' ? SRC_C : SRC_ASM;
  }
  size_t len = strlen(name);
  const char *end = name + len;
  // The length test keeps end - 4 inside the name and asks for a stem: ".asm" alone does not
  // match. Mixed case such as ".Asm" does not match either.
  if (len >= 5 && (!strcmp(end - 4, ".asm") || !strcmp(end - 4, ".ASM"))) return SRC_ASM;
  if (len <= 2) return 4;
  if (!strcmp(end - 2, ".H") || !strcmp(end - 2, ".h") || !strcmp(end - 2, ".C") || !strcmp(end - 2, ".c"))
    return SRC_C;
  if (!strcmp(end - 2, ".S") || !strcmp(end - 2, ".s")) return SRC_ASM;
  return 4;
}

char *TokeniseSource(const char *name, const char *raw, size_t size, int kind, FileRecord *file) {
  TextBuilder b;
  // An eighth of the size is set aside for colour pairs; the string grows if they need more.
  b.out.reserve(size + size / 8 + 1);
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  mainlink.gauge(1, (uint32_t)size);
  if (kind == SRC_C)
    tokenisec(b, raw, size, file ? file : findfile(name));
  else if (kind == SRC_ASM)
    tokeniseasm(b, raw, size);
  else
    b.text(raw, size);
  // Must come before the gauge is closed, or the last bytes are not counted.
  b.flush();
  mainlink.gauge(0, 0);
  SetCursor(old);
  // The caller frees the copy. A NUL byte in the source ends the view text there.
  return strdup(b.out.c_str());
}

char *LoadSourceFile(const char *name, int ask) {
  FILE *f = SearchSourceFile(name, "Can't Open ", ask, nullptr);
  if (!f) return nullptr;
  std::string raw;
  if (!ReadSourceWhole(f, name, raw)) return nullptr;
  return TokeniseSource(name, raw.data(), raw.size(), SourceFileKind(name), nullptr);
}

char *LoadFileRecordSource(FileRecord *file, int ask, std::string *found) {
  if (!file || !file->name) return nullptr;
  FILE *f = SearchSourceFile(file->name, "Can't open ", ask, found);
  if (!f) return nullptr;
  std::string raw;
  if (!ReadSourceWhole(f, file->name, raw)) return nullptr;
  // Handing over the record lets tokenisec take the #defines and typedefs of this file without a
  // search by name.
  return TokeniseSource(file->name, raw.data(), raw.size(), SourceFileKind(file->name), file);
}

const char *ShowDefinePopup(FileRecord *file, const char *word, HWND owner, int show) {
  if (!file || !word || !file->defrecs) return nullptr;
  for (uint32_t i = 0; i < file->ndefines; i++) {
    const char *text = file->defrecs[i] ? file->defrecs[i]->text : nullptr;
    // The record's text is a kind letter, '#' and the name.
    if (!text || !text[0] || text[1] != '#' || strcmp(text + 2, word)) continue;
    // A #define without a value gives "", not null: tokenisec tests the pointer to learn whether
    // the name is defined at all.
    const char *value = file->deftexts && file->deftexts[i] ? file->deftexts[i] : "";
    // The second bytes are colours as in the views: 0x10 is 16, CLR_DEFINE, for the name, and 1 is
    // CLR_TEXT for the value.
    if (show) MyMultMessShow(owner, 1, 0, nullptr, "#define ", "\x01\x10", word, "\x01\x01 ", value, nullptr);
    return value;
  }
  return nullptr;
}

int IsTypedefName(FileRecord *file, const char *word, HWND owner, int show) {
  enum { CLS_TYPEDEF = 17 };
  auto lookin = [&](const FileRecord *f) -> VarRecord * {
    FunctionRecord *scope = filescope(f);
    if (!scope || !scope->vars) return nullptr;
    // The array has no count; an entry without a name ends it.
    for (VarRecord *v = scope->vars; v->name; v++)
      if (v->cls == CLS_TYPEDEF && !strcmp(v->name, word)) return v;
    return nullptr;
  };
  if (!word) return 0;
  VarRecord *hit = file ? lookin(file) : nullptr;
  // The file's own typedef goes first, then the first hit along the chain. A miss walks every
  // file, and tokenisec asks for each word no earlier test has claimed.
  for (FileRecord *f = dbgmodel.filechain; !hit && f; f = f->next) hit = lookin(f);
  if (!hit) return 0;
  if (show) {
    char *decl = typedecl(hit, 0);
    MyMultMessShow(owner, 1, 0, nullptr, word, "\x01\x01 ", decl ? decl : "", nullptr);
    // The declaration text belongs to the caller, null included.
    free(decl);
  }
  return 1;
}
