// The extension bench's state, shared by its command loop and the API it
// serves to the extensions it hosts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "api/contract/tevapi.h"

struct BenchReg {
  std::string name;
  int size;
  uint32_t value;
};

struct BenchState {
  std::string processor = "PPC";
  int exectype = 1;
  std::string dir;                 // GetTevDir, with its trailing '/'
  HWND frame, mdi;
  HMENU funcpopup, varpopup;
  HFONT font;
  uint32_t cycles;
  int running;
  int stop;
  int trace;
  std::string target;              // the last program loaded
  std::vector<BenchReg> regs;      // "pc" first
  std::vector<VarRecord *> vars;   // sym
};
extern BenchState bench;

// One output line on standard output; texts escaped.
void out(const std::string &line);
std::string escaped(const char *text);
// Target memory without hooks.
uint8_t benchbyte(uint32_t addr);
void benchsetbyte(uint32_t addr, uint8_t value);
uint32_t benchread(uint32_t addr, int size);
void benchwrite(uint32_t addr, uint32_t value, int size);
