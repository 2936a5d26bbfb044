// Parses its command line with an option table that uses every mark and
// prints what each option variable received, then its operands. With
// "@file" as the only operand it lists the words of that command file;
// with "=path" it prints fullpath of each later operand; with "%VAR" the
// entries addenvpaths takes from VAR; with "^dir..." the directory list.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support.h"

int main(int argc, char **argv) {
  toolversion = "V1.2.3";
  tooldate = "01 Jan 2026";
  int l = 0, x = 0, xd = 0, w = -1, c = -1, z = 0, h = 0, e = 0;
  int k = -1;
  const char *o = "(unset)", *plus = "(unset)";
  ARGLIST(ilist, ARGLIST_CAP);
  ARGLIST(nlist, ARGLIST_CAP);
  parseopts(&argc, &argv, "Probe Tool", "file...",
            "xd     extended debug", &xd,
            "x      extended", &x,
            "l      listing", &l,
            "o*     output file name", &o,
            "+e*    error file name", &plus,
            "w#     warning level", &w,
            "k*##   name then number", &k,
            "n#>    number list", nlist,
            "c?     one character", &c,
            "i*>    include directory", ilist,
            "<z     hidden flag", &z,
            "<h#    hidden number", &h,
            "+q     plus flag", &e,
            nullptr);
  printf("l=%d x=%d xd=%d w=%d c=%d z=%d h=%d +q=%d k=%d\n", l, x, xd, w, c, z, h, e, k);
  printf("o=%s +e=%s\n", o, plus);
  for (int i = 0; i < argcount(ilist, ARGLIST_CAP); i++) printf("i[%d]=%s\n", i, argentry(ilist, ARGLIST_CAP, i));
  for (int i = 0; i < argcount(nlist, ARGLIST_CAP); i++)
    printf("n[%d]=%d\n", i, (int)(intptr_t)nlist[ARGLIST_CAP - i]);
  for (int i = 0; i < argc; i++) {
    const char *a = argv[i];
    if (a[0] == '@') {
      int n = 0;
      char **words = nullptr;
      const char *err = readcmdfile(a + 1, &n, &words);
      if (err) {
        printf("error: %s\n", err);
        continue;
      }
      for (int j = 0; j < n; j++) {
        printf("word %u [%s]\n", cmdwordline(words[j]), words[j]);
        freeblock(words[j], 0);
      }
      freeblock(words, 0);
    } else if (a[0] == '=') {
      printf("full %s\n", fullpath(a + 1));
    } else if (strcmp(a, "clock") == 0) {
      printf("clock %lld\n", (long long)toolclock());
    } else if (a[0] == '%') {
      ARGLIST(env, 4);
      NameBlocks names;
      addenvpaths(env, a + 1, names);
      for (int j = 0; j < argcount(env, 4); j++) printf("env [%s]\n", argentry(env, 4, j));
    } else if (a[0] == '^') {
      int cap = 2;
      argword *in = (argword *)newblock(sizeof(argword) * 3, nullptr);
      in[0] = 2;
      char *dirs = strdup(a + 1);
      for (char *t = strtok(dirs, ","); t; t = strtok(nullptr, ",")) {
        if (in[0] == 0) in = growlist(in, &cap);
        in[0]--;
        in[in[0] + 1] = (argword)t;
      }
      NameBlocks names;   // the words of list files
      argword *outl = buildpathlist(in, &cap, names);
      for (int j = 0; j < argcount(outl, cap); j++) printf("dir [%s]\n", argentry(outl, cap, j));
      freeblock(in, 0);
      freeblock(outl, 0);
      free(dirs);
    } else {
      printf("operand %s\n", a);
    }
  }
  return 0;
}
