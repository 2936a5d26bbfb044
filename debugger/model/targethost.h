// What target memory, the registers and the program-file reading ask of the
// program that hosts them, besides the simulator's record (sim/simhost.h,
// whose last blocks, use counter and fetch flag they keep): the engine's
// check flag and break list, its data-break check and the two outputs.
// targethost holds the defaults of a program without the engine
// (targethost.cpp) until the debugger installs its engine's at start
// (command/simhost.cpp).
#pragma once
#include <cstdint>

struct EngineBreak;

struct TargetHost {
  // The byte accesses check breaks while the flag is set and a break exists.
  uint8_t *checkon;
  EngineBreak *const *brklist;
  // A byte access while the check flag is set and a break exists (kind 1
  // read, 2 write; see brkcheck of the engine).
  int (*brkcheck)(uint32_t addr, int kind);
  // Texts ended by a null pointer: an error report, and plain output.
  void (*error)(const char *s1, ...);
  void (*message)(const char *s1, ...);
};
extern TargetHost targethost;
