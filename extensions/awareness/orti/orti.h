// The ORTI reader, its dump into ORTI.LOG and the check of its formulas into
// ORTICHK.LOG: the kernel object model that the OSEK awareness shows.
// Pure text in and out; the check takes the evaluator as a function so that
// the awareness library and the probe tool share it.
#pragma once
#include <cstdint>
#include <string>

// Type words and their codes; UINT64 and INT64 are kept with kind 0.
enum {
  ORTI_UINT8 = 1, ORTI_INT8, ORTI_UINT16, ORTI_INT16, ORTI_UINT32, ORTI_INT32, ORTI_UINT64, ORTI_INT64,
  ORTI_FLOAT, ORTI_ADDRESS, ORTI_STRING, ORTI_ENUM, ORTI_CTYPE,
  ORTI_BASE_CTYPE = 14   // an enumeration whose base is a quoted C type
};

// A computed value: a 32-bit integer, or a floating value with the flag.
struct OrtiNumber {
  int32_t value;
  double fvalue;
  int isfloat;
};

struct OrtiEnumItem {
  OrtiEnumItem *next;
  std::string name;
  std::string valuetext;
  OrtiNumber number;
  int line;
};

struct OrtiEnum {
  OrtiEnum *next;          // every enumeration of the file, in declaration order
  int base;                // 0 none, 1..13 a type word, 14 a C type text
  std::string ctype;
  OrtiEnumItem *items;
};

struct OrtiAttribute {
  OrtiAttribute *next;
  std::string name;
  std::string description;
  int hasdescription;
  int kind;                // the type word's code; 0 for UINT64 and INT64
  int totrace;
  OrtiEnum *enumeration;   // ENUM only
  int line;
};

struct OrtiValue {
  OrtiValue *next;
  OrtiAttribute *attribute;
  std::string formula;
  OrtiNumber number;
  int line;
  void *viewitem;          // its item in the type's view
  void *browseritem;       // its item in the Kernel Browser
};

struct OrtiInstance {
  OrtiInstance *next;
  std::string name;
  OrtiValue *values;
};

struct OrtiObjectType {
  OrtiObjectType *next;
  std::string name;
  OrtiAttribute *attributes;
  OrtiInstance *instances;
  int menuid;
  void *view;              // the tree of its own view, when open
};

struct OrtiVersion {
  std::string koil, semantics1, semantics2;
};

struct OrtiModel {
  OrtiObjectType *types;
  OrtiEnum *enums;
  OrtiVersion version;
};
extern OrtiModel ortimodel;

// The debugger's evaluator: 0 when the whole text evaluates; with flags
// nonzero it writes the value (Expression of the exported API).
typedef int (*OrtiEvaluator)(int flags, const char *text, int *isfloat, int32_t *value32, double *value64);

// Parses the file into ortimodel (emptied first) and writes ORTI.LOG in the
// current folder; 0, or the number of the first error, after which the
// model is empty again.
int ReadOrtiFile(const char *path);
// Appends the object dump to the open ORTI.LOG (the reader calls it).
void DumpOrtiModel(void);
// Checks every formula with eval, writing ORTICHK.LOG; the number of failures.
int CheckOrtiModel(OrtiEvaluator eval);
void FreeOrtiModel(void);
// The type word of a code, "" for none.
const char *OrtiTypeWord(int kind);
// The text to evaluate for a value: the formula, or for an ENUM on a C
// type "(" type ") (" formula ")".
std::string OrtiEvalText(const OrtiValue *v);
// The label of a value: its description or name, ": " and the value's text,
// evaluating it with eval (flags 1); a failure shows its box and keeps the
// previous number.
std::string OrtiValueLabel(OrtiValue *v, OrtiEvaluator eval);
// Evaluates every enumeration item (each time a view opens).
void OrtiEvaluateEnums(OrtiEvaluator eval);
// A warning box of the awareness: no owner, caption "Error", task-modal.
void OrtiBox(const std::string &text);
