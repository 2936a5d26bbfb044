// Builder of intermediate files for tests: one call per record, with helpers
// for names, types and trees. Bytes go through the format's own encoder.
#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ir.h"

namespace irfix {

// Names
IrName sym(const char *chars, int kind = IRN_DATA, uint16_t number = 0, uint8_t extraflags = 0);
IrName plain(const char *chars, uint8_t flags = 0);   // file names, debug labels
IrName label(uint16_t number);                        // a numbered label

// Types; a space of -1 writes none.
IrType ty(int code, int space = -1);
IrType ptr(uint16_t ptrspace, int space = -1);
IrType bitfield(int code, int offset, int width, int space = -1);
IrType strct(uint32_t size, int space = -1);

struct Builder {
  IrOut out;
  std::deque<IrTree> nodes;
  std::deque<std::string> texts;

  Builder();
  std::string bytes() const { return std::string(out.buf.begin(), out.buf.end()); }
  bool save(const std::string &path) const;
  void raw(std::initializer_list<int> bytes);

  // The parser's header: flags, then the texts (name, version, date, options).
  void header(uint8_t flags = 0,
              std::vector<std::string> texts = {"tpppc", "V4.10.2", "02 Nov 2011"});

  // Trees; nodes live as long as the builder.
  IrTree *leaf(const IrType &type, const IrName &name, uint32_t value, uint8_t kind, uint8_t memory);
  IrTree *num(int32_t value, const IrType &type = ty(IRT_INT));
  IrTree *op(uint8_t op, const IrType &type, IrTree *first, IrTree *second = nullptr, IrTree *third = nullptr);
  // _asm calls: the text without its final zero byte; args for IROP_ASMARGS.
  IrTree *asmcall(const IrType &type, IrTree *callee, const std::string &text, IrTree *args = nullptr);

  // Records, in code order.
  void file(const char *name, const char *dir = nullptr);
  void line(uint32_t line);
  void frame(int32_t offset);
  void label2(uint16_t label, uint32_t line, uint8_t flag = 0);
  void object(uint8_t align, const IrName &name);
  void pub(const IrName &name, uint16_t space, uint32_t size);
  void flt(uint8_t size, double value);
  void func(const IrName &name, uint16_t space = 0, uint32_t size = 0);
  void jumpif(uint8_t code, uint16_t label, IrTree *left, IrTree *right);
  void integer(uint8_t size, uint32_t value);
  void jump(uint16_t label);
  void label(uint16_t label, uint32_t line, uint8_t flag = 0);
  void ext(const IrName &name, uint16_t space, uint32_t value = 0);
  void regs(uint32_t intmask, uint32_t floatmask, uint8_t calls);
  void ret();
  void space(uint32_t size);
  void bytes(const std::string &chunk);              // one IR_BYTES as given
  void string(const std::string &s);                 // the string rule
  void switchval(uint8_t code, uint16_t label);
  void expr(IrTree *tree);
  void endswitch();
  void data(uint8_t align, uint16_t space, const IrName &name);
  void sw(uint16_t dispatch, uint16_t deflabel, uint16_t cases, uint16_t size);
  void spacedef(const char *name);
  void dstring(const std::string &text);
  void pos(uint32_t line, uint16_t col, uint32_t endline, uint16_t endcol);
  void addr16(const IrName &name, int32_t offset);
  void loop(uint16_t label, IrTree *count);          // start; IR_LOOP with 1
  void loopend(uint16_t label);                      // IR_LOOP with 0
  void addr8(const IrName &name, int32_t offset);
  void spaceobj(uint8_t align, uint16_t space, const IrName &name);
  void addr32(const IrName &name, int32_t offset);
  void equ(const IrName &name, int32_t value);
  void asmtext(const std::string &text);             // IR_ASM chunks
  void section(uint16_t flags, const std::string &name);
  void jumptable(int32_t first, const std::vector<uint16_t> &labels);
  void caselist(const std::vector<std::pair<int32_t, uint16_t>> &cases);
  void caserun(int32_t first, uint32_t count, uint16_t label);
  void end();
  void endfunc();
  void deflabel(uint16_t label);
  void dbgfunc(const char *name);
  void dbgfile(const char *name);
  void arg(const IrType &type, uint32_t offset, uint8_t kind);
  void argarea(uint32_t size);
  void funclines(uint32_t first, uint32_t last);
  void message(const std::string &text);
};

}  // namespace irfix
