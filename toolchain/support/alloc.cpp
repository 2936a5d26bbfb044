// Checked allocation, the Ctrl-C handler and number scanning.
#include "support.h"

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

void (*toolexithook)(int code);

void toolexit(int code) {
  if (toolexithook) toolexithook(code);
  exit(code);
}

static void dropintrfiles(void);

// Every allocation that fails ends the tool the same way, also those of the
// standard library (operator new): no half-written output stays behind.
[[noreturn]] static void nomemory(void) {
  errout("no memory\n");
  dropintrfiles();
  toolexit(1);
}

void *newblock(size_t size, void *link) {
  if (size < sizeof(void *)) size = sizeof(void *);
  void *b = calloc(1, size);
  if (!b) nomemory();
  *(void **)b = link;
  return b;
}

void *freeblock(void *block, void *value) {
  free(block);
  return value;
}

// The handler may only unlink and _exit, so the names live in fixed slots
// that intrfile fills with copies before any can be needed.
static char intrnames[4][4096];
static volatile sig_atomic_t intrused[4];

static void dropintrfiles(void) {
  for (int i = 0; i < 4; i++)
    if (intrused[i]) unlink(intrnames[i]);
}

static void onintr(int) {
  dropintrfiles();
  _exit(2);
}

void catchintr(void) {
  std::set_new_handler(nomemory);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onintr;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A file size limit makes the write fail (EFBIG) instead of ending the
  // tool with its output cut short: the write's check then removes it.
  signal(SIGXFSZ, SIG_IGN);
}

void intrfile(int slot, const char *path) {
  if (slot < 0 || slot >= 4) return;
  intrused[slot] = 0;
  if (!path || strlen(path) >= sizeof intrnames[slot] || !ownedoutput(path)) return;
  strcpy(intrnames[slot], path);
  intrused[slot] = 1;
}

time_t toolclock(void) {
  const char *pinned = getenv("SOURCE_DATE_EPOCH");
  if (pinned && *pinned) {
    char *end;
    long long v = strtoll(pinned, &end, 10);
    if (*end == 0 && v >= 0) return (time_t)v;
  }
  return time(nullptr);
}

int scanoverflow;

const char *scannum(const char *text, int *value, int base) {
  const unsigned char *p = (const unsigned char *)text;
  while (isspace(*p)) p++;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  if (base == 1) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
    } else {
      base = 10;
    }
  } else if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
  }
  uint64_t v = 0;
  scanoverflow = 0;
  for (;; p++) {
    unsigned d;
    if (isdigit(*p)) d = *p - '0';   // not checked against the base
    else if (isalpha(*p)) {
      d = (unsigned)(tolower(*p) - 'a' + 10);
      if (d >= (unsigned)base) break;
    } else break;
    v = v * (uint64_t)base + d;
    if (v > 0xFFFFFFFFu) {   // the value wraps; callers that care look at the flag
      scanoverflow = 1;
      v &= 0xFFFFFFFFu;
    }
  }
  uint32_t w = (uint32_t)v;
  if (neg) w = 0u - w;
  *value = (int)w;
  return (const char *)p;
}
