// Global memory blocks and the text clipboard.
#include "internal.h"

#include <cstring>

namespace wa {

static std::unordered_map<uintptr_t, std::vector<char>> globals;

static std::vector<char> *globalblock(HGLOBAL mem) {
  auto it = globals.find((uintptr_t)mem);
  return it == globals.end() ? nullptr : &it->second;
}

// The clipboard: one text, the window that emptied it last, and the window
// (or thread) that has it open.
struct Clipboard {
  bool open = false;
  DWORD thread = 0;
  HWND opener = nullptr;
  HWND owner = nullptr;
  bool hastext = false;
  HGLOBAL block = nullptr;   // the clipboard's own block holding the text
};
static Clipboard clip;

static bool istext(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT; }

// Lines end "\r\n" on the clipboard, whatever the program gave.
static std::string crlf(const char *s, size_t n) {
  std::string out;
  out.reserve(n + 16);
  for (size_t i = 0; i < n; i++) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
    out += s[i];
  }
  return out;
}

void resetclipboard() {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (clip.block) globals.erase((uintptr_t)clip.block);
  clip = Clipboard();
}

bool cliptext(std::string &out) {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<char> *b = clip.hastext ? globalblock(clip.block) : nullptr;
  if (!b) return false;
  out.assign(b->data(), strnlen(b->data(), b->size()));
  return true;
}

bool setcliptext(HWND owner, const std::string &text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (char *p = (char *)GlobalLock(m)) memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(m);
  bool ok = SetClipboardData(CF_TEXT, m) != nullptr;
  CloseClipboard();
  return ok;
}

// [display] The desktop's text, newer than the clipboard's, replaces it.
void clipadopt(const std::string &cp1252) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (clip.open && clip.thread != curthread()) return;   // another thread is at work on it
  if (clip.block) globals.erase((uintptr_t)clip.block);
  clip.block = (HGLOBAL)newid();
  std::vector<char> &b = globals[(uintptr_t)clip.block];
  b.assign(cp1252.begin(), cp1252.end());
  b.push_back('\0');
  clip.hastext = true;
  clip.owner = nullptr;
}

}  // namespace wa

using namespace wa;

HGLOBAL GlobalAlloc(UINT, size_t bytes) {
  std::lock_guard<wa::LayerMutex> g(mx);
  HGLOBAL h = (HGLOBAL)newid();
  globals[(uintptr_t)h].assign(bytes, 0);   // always zeroed: no stale bytes
  return h;
}
HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<char> *b = globalblock(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  size_t old = b->size();
  b->resize(bytes, 0);
  if ((flags & GMEM_ZEROINIT) && bytes > old) std::fill(b->begin() + old, b->end(), 0);
  return mem;
}
HGLOBAL GlobalFree(HGLOBAL mem) {
  std::lock_guard<wa::LayerMutex> g(mx);
  // A block the clipboard holds is the clipboard's: the program cannot free it.
  if (mem && mem == clip.block) return mem;
  return globals.erase((uintptr_t)mem) ? nullptr : mem;
}
LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<char> *b = globalblock(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return b->empty() ? (LPVOID)b : (LPVOID)b->data();
}
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }   // blocks never stay locked here: nothing to count
size_t GlobalSize(HGLOBAL mem) {
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<char> *b = globalblock(mem);
  return b ? b->size() : 0;
}

BOOL OpenClipboard(HWND owner) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (clip.open && clip.thread != curthread()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    clip.open = true;
    clip.thread = curthread();
    clip.opener = owner;
  }
  displayclipopened();   // [display] what was copied on the desktop since
  return TRUE;
}
BOOL CloseClipboard() {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!clip.open || clip.thread != curthread()) return FALSE;
  clip.open = false;
  clip.opener = nullptr;
  return TRUE;
}
static bool openbyme() { return clip.open && clip.thread == curthread(); }
BOOL EmptyClipboard() {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!openbyme()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (clip.block) globals.erase((uintptr_t)clip.block);
  clip.block = nullptr;
  clip.hastext = false;
  clip.owner = clip.opener;
  return TRUE;
}
HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!openbyme() || !istext(format)) {
    SetLastError(openbyme() ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::vector<char> *b = globalblock(data);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The text ends at its first NUL (or the block's end); the block becomes
  // the clipboard's and holds the text with "\r\n" line ends.
  std::string t = crlf(b->data(), strnlen(b->data(), b->size()));
  b->assign(t.begin(), t.end());
  b->push_back('\0');
  if (clip.block && clip.block != data) globals.erase((uintptr_t)clip.block);
  clip.block = data;
  clip.hastext = true;
  displayclipset(t);   // [display] the desktop's clipboard gets it too
  return data;
}
HANDLE GetClipboardData(UINT format) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!openbyme() || !istext(format) || !clip.hastext) return nullptr;
  return clip.block;
}
BOOL IsClipboardFormatAvailable(UINT format) {
  if (istext(format)) displayclipopened();   // [display]
  std::lock_guard<wa::LayerMutex> g(mx);
  return istext(format) && clip.hastext;
}
int CountClipboardFormats() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return clip.hastext ? 2 : 0;   // CF_TEXT and CF_OEMTEXT
}
HWND GetClipboardOwner() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return IsWindow(clip.owner) ? clip.owner : nullptr;
}
