// The test builder writes each record as the format's text form says.
#include <functional>

#include <gtest/gtest.h>

#include "irfix.h"
#include "irtext.h"

using namespace irfix;

namespace {

// One case: build makes its calls on an empty Builder, and text spells the same bytes in the text
// form. The text may hold several records, one to a line, when a single call writes more than one.
struct Row {
  std::function<void(Builder &)> build;
  std::string text;
};

// Assembles the text form into bytes, which are taken from the output's own buffer. A parse error
// is reported with its message but does not stop the test, so the comparison that follows still
// runs, on whatever was written until then.
std::string fromtext(const std::string &text) {
  IrOut out;
  iropen(out, nullptr);
  std::string errs;
  EXPECT_TRUE(irparsetext(text, out, errs)) << errs;
  // Built from a range and not from a C string, because records contain zero bytes that would cut
  // the text short.
  return std::string(out.buf.begin(), out.buf.end());
}

}  // namespace

// Values are picked for their edges. A string of 255 bytes must come out as a full record followed
// by an empty one. A float of size 4 still carries the 64-bit pattern, so 0.5 is
// 0x3fe0000000000000. The label2 call without its last argument must leave the flag out of the
// record, not write a zero. The lowest case value is spelled -2147483647 - 1 because 2147483648
// does not fit an int.
TEST(Builder, EveryRecordMatchesItsText) {
  const Row rows[] = {
      {[](Builder &b) { b.header(0x04, {"tpppc", "V4.10.2", "02 Nov 2011", "x"}); },
       "IrHeader kind=0xcb target=0x0c flags=0x04 version=0xff tag=0x12 texts=\"tpppc\",\"V4.10.2\",\"02 Nov 2011\",\"x\""},
      {[](Builder &b) { b.file("a.c", "/src/"); }, "IR_FILE name=#0:00\"a.c\\x00/src/\""},
      {[](Builder &b) { b.line(7); }, "IR_LINE line=7"},
      {[](Builder &b) { b.frame(-40); }, "IR_FRAME offset=-40"},
      {[](Builder &b) { b.label2(9, 6, 1); }, "IR_LABEL2 label=9 line=6 flag=1"},
      {[](Builder &b) { b.label2(11, 0); }, "IR_LABEL2 label=11 line=0"},
      {[](Builder &b) { b.object(2, sym("tab")); }, "IR_OBJECT align=2 name=#0:81\"tab\""},
      {[](Builder &b) { b.pub(sym("tab"), 0x8000, 16); }, "IR_PUBLIC name=#0:81\"tab\" space=0x8000 size=16"},
      {[](Builder &b) { b.flt(4, 0.5); }, "IR_FLOAT size=4 value=0.5/0x3fe0000000000000"},
      {[](Builder &b) { b.func(sym("f", IRN_FUNCSTRUCT), 0x0400, 24); }, "IR_FUNC name=#0:86\"f\" space=0x0400 size=24"},
      {[](Builder &b) { b.jumpif(IR_JUMPIF_LE, 3, b.leaf(ty(IRT_SHORT), label(0), 8, 3, 1), b.num(-1)); },
       "IR_JUMPIF rel=le label=3 left=(leaf short #0 8 3 1) right=(leaf int #0 -1 0 0)"},
      {[](Builder &b) { b.integer(2, 0xFFFF); }, "IR_INT size=2 value=65535"},
      {[](Builder &b) { b.jump(3); }, "IR_JUMP label=3"},
      {[](Builder &b) { b.label(3, 5, 1); }, "IR_LABEL label=3 line=5 flag=1"},
      {[](Builder &b) { b.ext(sym("f", IRN_FUNC), 0x0800); }, "IR_EXTERN name=#0:84\"f\" space=0x0800 value=0"},
      {[](Builder &b) { b.regs(0xfffc0000, 0x3ffff, 1); }, "IR_REGS int=0xfffc0000 float=0x0003ffff calls=1"},
      {[](Builder &b) { b.ret(); }, "IR_RETURN"},
      {[](Builder &b) { b.space(12); }, "IR_SPACE size=12"},
      {[](Builder &b) { b.bytes(std::string("a\0", 2)); }, "IR_BYTES bytes=2:\"a\\x00\""},
      {[](Builder &b) { b.string(std::string(255, 'x')); },
       ("IR_BYTES bytes=255:\"" + std::string(255, 'x') + "\"\nIR_BYTES bytes=0:\"\"")},
      {[](Builder &b) { b.switchval(IR_SWITCHVAL_1, 15); }, "IR_SWITCHVAL size=1 label=15"},
      {[](Builder &b) { b.expr(b.op(IROP_ASSIGN, ty(IRT_INT), b.leaf(ty(IRT_INT), label(0), 0, 2, 0), b.num(5))); },
       "IR_EXPR tree=(assign int (leaf int #0 0 2 0) (leaf int #0 5 0 0))"},
      {[](Builder &b) { b.endswitch(); }, "IR_ENDSWITCH"},
      {[](Builder &b) { b.data(0, 0, label(21)); }, "IR_DATA align=0 space=0x0000 name=#21"},
      {[](Builder &b) { b.sw(15, 17, 12, 4); }, "IR_SWITCH zero=0 dispatch=15 default=17 cases=12 size=4"},
      {[](Builder &b) { b.spacedef("dir"); }, "IR_SPACEDEF name=#0:00\"dir\""},
      {[](Builder &b) { b.dstring("int"); }, "IR_DSTRING text=3:\"int\""},
      {[](Builder &b) { b.pos(4, 2, 5, 17); }, "IR_POS line=4 col=2 endline=5 endcol=17"},
      {[](Builder &b) { b.addr16(label(5), 0); }, "IR_ADDR16 name=#5 offset=0"},
      {[](Builder &b) { b.loop(13, b.num(10, ty(IRT_UINT))); }, "IR_LOOP label=13 mark=1 count=(leaf uint #0 10 0 0)"},
      {[](Builder &b) { b.loopend(13); }, "IR_LOOP label=13 mark=0"},
      {[](Builder &b) { b.addr8(sym("tab"), 1); }, "IR_ADDR8 name=#0:81\"tab\" offset=1"},
      {[](Builder &b) { b.spaceobj(1, 0x3000, sym("far", IRN_DATA, 3, IRN_FAR)); },
       "IR_SPACEOBJ align=1 space=0x3000 name=#3:89\"far\""},
      {[](Builder &b) { b.addr32(label(0), -8); }, "IR_ADDR32 name=#0 offset=-8"},
      {[](Builder &b) { b.equ(sym("port", IRN_DATA, 2, IRN_ALIAS), -4096); }, "IR_EQU zero=0 name=#2:91\"port\" value=-4096"},
      {[](Builder &b) { b.asmtext("nop"); }, "IR_ASM text=3:\"nop\""},
      {[](Builder &b) { b.section(0x8800, "(txt)"); }, "IR_SECTION flags=0x8800 name=5:\"(txt)\""},
      {[](Builder &b) { b.jumptable(-1, {19, 17, 21}); }, "IR_JUMPTABLE count=3 first=-1 labels=19,17,21"},
      {[](Builder &b) { b.caselist({{-2147483647 - 1, 25}, {2147483647, 27}}); },
       "IR_CASELIST count=2 cases=-2147483648:25,2147483647:27"},
      {[](Builder &b) { b.caserun(10, 3, 23); }, "IR_CASERUN first=10 count=3 label=23"},
      {[](Builder &b) { b.end(); }, "IR_END"},
      {[](Builder &b) { b.endfunc(); }, "IR_ENDFUNC"},
      {[](Builder &b) { b.deflabel(7); }, "IR_DEFLABEL zero=0 name=#7"},
      {[](Builder &b) { b.dbgfunc("a.c~main"); }, "IR_DBGFUNC zero=0 name=#0:00\"a.c~main\""},
      {[](Builder &b) { b.dbgfile("a.c"); }, "IR_DBGFILE zero=0 name=#0:00\"a.c\""},
      {[](Builder &b) { b.arg(ptr(0x8000, 0x4000), 8, 9); }, "IR_ARG type=ptr@4000(8000) offset=8 kind=9"},
      {[](Builder &b) { b.arg(bitfield(IRT_BF32, 31, 1), 0, 0); }, "IR_ARG type=bf32(31,1) offset=0 kind=0"},
      {[](Builder &b) { b.arg(strct(24), 4, 0); }, "IR_ARG type=struct(24) offset=4 kind=0"},
      {[](Builder &b) { b.argarea(16); }, "IR_ARGAREA size=16"},
      {[](Builder &b) { b.funclines(1, 20); }, "IR_FUNCLINES first=1 last=20"},
      {[](Builder &b) { b.message("hello"); }, "IR_MESSAGE text=5:\"hello\""},
      {[](Builder &b) {
         // One callee leaf hangs under both calls, so it has to be written out twice, once for
         // each use. The call without arguments becomes an asm node and the one with an argument
         // an asmargs node.
         IrTree *callee = b.leaf(ptr(0x0800), sym("_asm", IRN_FUNC), 0, 0, 0);
         b.expr(b.op(IROP_COMMA, ty(IRT_INT), b.asmcall(ty(IRT_INT), callee, "\tnop"),
                     b.asmcall(ty(IRT_INT), callee, "li r3,%a", b.num(7))));
       },
       "IR_EXPR tree=(comma int (asm int (leaf ptr(0800) #0:84\"_asm\" 0 0 0) \"\\x09nop\") "
       "(asmargs int (leaf ptr(0800) #0:84\"_asm\" 0 0 0) \"li r3,%a\" (leaf int #0 7 0 0)))"},
      {[](Builder &b) {
         // C++ leaves open in which order the three num() calls run. The record must therefore
         // follow the shape of the tree and not the order in which its nodes were made.
         b.expr(b.op(IROP_COND, ty(IRT_INT), b.num(1), b.num(2), b.num(3)));
       },
       "IR_EXPR tree=(cond int (leaf int #0 1 0 0) (leaf int #0 2 0 0) (leaf int #0 3 0 0))"},
  };
  // A new Builder for each row keeps earlier records out of the comparison. Only the first row
  // writes a header, so the other records are compared without one in front.
  for (const Row &r : rows) {
    Builder b;
    r.build(b);
    // Compares the bytes with their length, so a missing or extra field fails even if it is zero.
    // The text is printed to tell which row failed, and the remaining rows still run.
    EXPECT_EQ(b.bytes(), fromtext(r.text)) << r.text;
  }
}
