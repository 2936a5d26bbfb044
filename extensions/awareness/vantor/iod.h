// IO register descriptions (*.IOD): the model read from a module's file and
// the arithmetic of its bit fields.
#pragma once
#include <cstdint>
#include <string>

struct IoBitField;

struct IoFieldValue {
  IoFieldValue *next;
  IoBitField *field;
  int catchall;            // an "X" line: any other value
  uint32_t value;
  std::string text;
};

struct IoRegister;

struct IoBitField {
  IoBitField *next;
  IoRegister *reg;
  uint8_t high;            // H: the highest bit, or 0x20 for a scattered field
  uint32_t low;            // L: the lowest bit, or the scattered field's mask
  char code;               // 'R' read only
  uint8_t nvalues;         // value lines
  std::string description;
  IoFieldValue *values;
  void *item;
};

struct IoRegister {
  IoRegister *next;
  int size;                // 1, 2 or 4
  int frozen;
  int labelled;            // the browser's labels show value (the browser keeps it)
  uint32_t address;        // relative address + module offset
  uint32_t value;          // last read from or written to the target
  std::string description;
  void *item;
  IoBitField *fields;
};

struct IoModule {
  IoModule *next;
  uint32_t offset;
  std::string name;
  std::string path;
  IoRegister *registers;
};

enum { IOD_SCATTERED = 0x20 };

// A field as the file gives it: H from 8 bits, L from 8 bits unless the
// field is scattered.
void SetFieldBounds(IoBitField *f, uint32_t high, uint32_t low);
uint32_t FieldValue(uint32_t value, const IoBitField *f);
void InsertFieldValue(uint32_t value, const IoBitField *f, uint32_t *reg);
uint32_t FieldMaximum(const IoBitField *f);

// One line of a file, whole, cut at its first CR or LF; false at the end.
bool ReadIodLine(FILE *f, std::string &line);
// Parses the lines after the first into the module's registers, calling
// added for each register and field as it is made (null: none). The
// registers' values are left 0.
void ParseIodLines(FILE *f, IoModule *m, void (*added)(IoModule *m, IoRegister *r, IoBitField *f, void *user),
                   void *user);
void FreeIoRegisters(IoRegister *r);
// "[%08lx] %s    <0x%x>" of a register, and a field's label from the
// register's value.
std::string RegisterLabel(const IoRegister *r);
std::string FieldLabel(const IoBitField *f);
