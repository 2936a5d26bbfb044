// What target memory, the registers and the program-file reading ask of the
// program that hosts them, besides the simulator's record (sim/simhost.h,
// whose check flag, break list and fetch flag they read as well): the
// engine's data-break check and the two outputs. The host defines
// targethost, constant initialised: the debugger hands its engine's check,
// puterr and putmsg (simhost.cpp); a program without the engine links the
// defaults of leafhost.cpp.
#pragma once
#include <cstdint>

struct TargetHost {
  // A byte access while the check flag is set and a break exists (kind 1
  // read, 2 write; see brkcheck of the engine).
  int (*brkcheck)(uint32_t addr, int kind);
  // Texts ended by a null pointer: an error report, and plain output.
  void (*error)(const char *s1, ...);
  void (*message)(const char *s1, ...);
};
extern TargetHost targethost;
