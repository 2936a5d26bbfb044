// tevprobe: the debugger frame's services from the command line, for tests
// and reviews.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/config.h"
#include "frame/frame.h"

static int usage(void) {
  fputs("usage: tevprobe errtext N...   the message text of each number\n"
        "       tevprobe config         read and write DUZUZAD.INI as start-up and Save Configuration do\n",
        stderr);
  return 2;
}

static int errtext(int argc, char **argv) {
  for (int i = 0; i < argc; i++) {
    char *end;
    long n = strtol(argv[i], &end, 10);
    if (!*argv[i] || *end || n < -2147483647L - 1 || n > 2147483647L) {
      fprintf(stderr, "tevprobe: not a number: %s\n", argv[i]);
      return 2;
    }
  }
  for (int i = 0; i < argc; i++) printf("%s\n", GetErrorText((int)strtol(argv[i], nullptr, 10)));
  return 0;
}

// As start-up reads the settings, and as Save Configuration writes them with
// no window open.
static int config(void) {
  ReadConfiguration();
  ReadViewRectangles();
  SaveConfiguration();
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  if (!strcmp(argv[1], "errtext")) return errtext(argc - 2, argv + 2);
  if (!strcmp(argv[1], "config") && argc == 2) return config();
  return usage();
}
