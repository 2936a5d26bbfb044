// The debug-information reader: turns the ".debug" tables of the loaded object
// file into FileRecords, FunctionRecords, VarRecords and TypeDescs. Every
// read goes to the file afresh and is checked against the section's size: a
// pointer outside it is malformed input and fails the load.
#pragma once
#include <cstdint>
#include <string>

#include "model/program.h"

struct DebugReader {
  uint32_t attrmap[DT_ATTRMAP_WORDS];
  LineRecord *optrec;    // the option record of the file being read, or null
  int bad;               // a read left the section: the tables are malformed
  int depth;             // nesting of type descriptors being read
  // The record being read (a text such as "function entry") and its offset,
  // and, once a read failed, that record and what was wrong: the message
  // that refuses the tables names them.
  const char *record;
  uint32_t recordat;
  std::string fault;
};
extern DebugReader dbgread;

// Each answers 1, or 0 after reporting why the load must fail.
int loaddebug(LineRecord *dfile);
void readattrmap(uint32_t addr);
void builddefines(void);
void showdefines(void);
void freedebug(int flag);
// The load sequence's share of the reading, for callers that load without
// it: per .dfile record in line order its attribute map and tables, then the
// defines. On failure the model is left empty.
int loaddebuginfo(void);

uint32_t attrtotarget(uint32_t bits);
uint32_t attrtodebugger(uint32_t word);

// Image access, checked against the section. dropdbgimage forgets the
// section read for the previous program (the loader calls it with freeprog).
void dropdbgimage(void);
int getdbgbytes(void *buf, uint32_t addr, uint32_t n);
uint32_t getdbgword(uint32_t addr);
uint32_t getdbgtype(uint32_t addr);
uint8_t getdbgbyte(uint32_t addr);
// A heap copy of the name at addr (at most 512 bytes) with, when withclass,
// the class byte behind its zero and for classes 5, 21 and 22 the extra word
// behind that (host order, at name + len + 2).
char *getdbgstr(uint32_t addr, int withclass);
int dbgstrlen(uint32_t addr);
const char *getdbgtext(uint32_t addr);   // static 512-byte buffer
