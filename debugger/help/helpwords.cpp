// The help words of the source views: C keywords, preprocessor directives,
// the C library and the assembler's directives, with their help lookups.
#include <cctype>
#include <cstring>

#include "sim/opcodes.h"
#include "help/helptables.h"
#include "winapi.h"

int (*helpmessage)(void *owner, int more, const char *caption, const char *const *texts);

namespace {

const HelpWord *findword(const HelpWord *rows, size_t n, const char *word) {
  for (size_t i = 0; i < n; i++)
    if (strcmp(rows[i].word, word) == 0) return &rows[i];
  return nullptr;
}

int showbox(void *owner, int more, const char *caption, const char *const *texts) {
  return helpmessage ? helpmessage(owner, more, caption, texts) : 0;
}

// The word lower-cased into a 512-byte buffer; false when it does not fit.
bool lowered(const char *word, char *buf) {
  size_t n = strlen(word);
  if (n >= 512) return false;
  for (size_t i = 0; i <= n; i++) buf[i] = (char)tolower((unsigned char)word[i]);
  return true;
}

}  // namespace

int cwordhelp(const char *word, void *window, int show) {
  const HelpWord *w = findword(ckeywords, nckeywords, word);
  if (!w) return 0;
  if (show && w->context) WinHelp((HWND)window, "CPOP.HLP", HELP_CONTEXTPOPUP, (ULONG_PTR)w->context);
  return (int)strlen(word);
}

int ppwordhelp(const char *word, void *window, int show) {
  const HelpWord *w = findword(ppwords, nppwords, word);
  if (!w) return 0;
  if (show && w->context) WinHelp((HWND)window, "CPOP.HLP", HELP_CONTEXTPOPUP, (ULONG_PTR)w->context);
  return (int)strlen(word);
}

int clibhelp(const char *word, void *window, int show, int flags) {
  for (size_t i = 0; i < nclib; i++) {
    const LibWord &l = clib[i];
    if (strcmp(l.name, word) != 0) continue;
    if (show) {
      int more = 0;
      if (!(flags & 4)) {
        const char *texts[] = {"\x01\x05", l.ret, "\x01\x06", l.name, "\x01\x01", l.args, "\n\n", l.text, nullptr};
        // More opens the library help at the function.
        more = showbox(window, 1, "Library Function", texts);
      }
      if ((flags & 4) || more) WinHelp((HWND)window, "CLIB.HLP", HELP_CONTEXT, (ULONG_PTR)l.context);
    }
    return (int)strlen(word);
  }
  return 0;
}

int asmdirhelp(const char *word, void *window, int show) {
  char buf[512];
  if (!lowered(word, buf)) return 0;
  for (size_t i = 0; i < nasmdirs; i++) {
    const DirWord &d = asmdirs[i];
    if (d.word[0] > buf[0]) break;
    if (strcmp(d.word, buf) != 0) continue;
    if (show) {
      // A blank between the word and its description: they read as one word
      // otherwise.
      const char *texts[] = {"\n\n", "\x01\x01", buf, " \x01\x05", d.text, nullptr};
      showbox(window, 0, "Assembler Directive", texts);
    }
    return (int)strlen(word);
  }
  return 0;
}

// The mnemonics the disassembler and the line assembler know, with their
// record (".") and overflow ("o") forms: the index in the mnemonic list.
int mnemhelp(const char *word) {
  char buf[512];
  if (!lowered(word, buf) || !*buf) return 0;
  size_t n = strlen(buf);
  if (n > 1 && buf[n - 1] == '.') buf[--n] = 0;
  if (int i = findmnemonic(buf)) return i;
  if (n > 1 && buf[n - 1] == 'o') {
    buf[n - 1] = 0;
    return findmnemonic(buf);
  }
  return 0;
}
