// wavgen alarm FILE: writes the layer's alarm tone as a WAV file, the sound
// the build ships beside the programs that play it.
#include <cstdio>
#include <cstring>
#include <string>

#include "tone.h"

int main(int argc, char **argv) {
  if (argc != 3 || strcmp(argv[1], "alarm") != 0) {
    fprintf(stderr, "usage: wavgen alarm FILE\n");
    return 2;
  }
  std::string wav = wa::alarmwav(), tmp = std::string(argv[2]) + ".tmp";
  FILE *f = fopen(tmp.c_str(), "wb");
  bool ok = f && fwrite(wav.data(), 1, wav.size(), f) == wav.size();
  if (f && fclose(f) != 0) ok = false;
  if (!ok || rename(tmp.c_str(), argv[2]) != 0) {
    fprintf(stderr, "wavgen: cannot write %s\n", argv[2]);
    remove(tmp.c_str());
    return 1;
  }
  return 0;
}
