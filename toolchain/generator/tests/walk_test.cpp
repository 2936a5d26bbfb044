// Every operator of the template lists over every integer type, with
// registers plentiful and scarce: each statement must give back every
// register it took (no "VOID"), and the text must assemble.
#include <gtest/gtest.h>

#include "irtext.h"
#include "testkit.h"

namespace {

// Generates a large intermediate text and drives the tools over it. walkfixture writes two
// functions, f0 and f1, with the same integer statements; f1 adds eight int parameters so that
// fewer registers are free, and leaves out the floating-point statements. The test parses that
// text into binary form, writes it to a temporary file, runs tgppc on it and, where tappc is
// built, assembles the result. Each step needs the buffer or file of the one before.
std::string walkfixture(void) {
  const char *ops[] = {"mul", "div", "mod", "add", "sub", "shl", "shr", "and", "xor", "or"};
  const char *types[] = {"char", "uchar", "short", "ushort", "int", "uint"};
  std::string s =
      "IrHeader kind=0xcb target=0x0c flags=0x00 version=0xff tag=0x12 texts=\"tpppc\",\"V4.10.2\",\"02 Nov 2011\"\n";
  for (int scarce = 0; scarce < 2; scarce++) {
    s += "IR_FUNC name=#0:84\"f" + std::to_string(scarce) + "\" space=0x0000 size=0\n";
    // Eight parameters leave only r11 and r12 above them.
    if (scarce)
      for (int i = 0; i < 8; i++) s += "IR_ARG type=int offset=" + std::to_string(4 * i) + " kind=0\n";
    s += scarce ? "IR_ARGAREA size=32\n" : "IR_ARGAREA size=0\n";
    s += "IR_REGS int=0x3fffc float=0x0 calls=0\nIR_FRAME offset=-24\n";
    for (const char *op : ops) {
      for (const char *t : types) {
        std::string T = t;
        // Five operand shapes, the last two being constants: 3 fits in a signed 16-bit field,
        // 70000 does not. The loops below pair each shape with each, itself included, which gives
        // 25 statements per operator and type and puts a constant on the left as well as on the
        // right.
        std::string opnd[] = {"(leaf " + T + " #0 0 5 0)", "(leaf " + T + " #0 -8 4 1)",
                              "(leaf " + T + " #0:81\"g\" 0 0 1)", "(leaf " + T + " #0 3 0 0)",
                              "(leaf " + T + " #0 70000 0 0)"};
        std::string dest = "(leaf " + T + " #0 -12 4 1)";
        for (const std::string &a : opnd)
          for (const std::string &b : opnd)
            s += "IR_EXPR tree=(assign " + T + " " + dest + " (" + op + " " + T + " " + a + " " + b + "))\n";
        // Both sides of the outer operator are operations themselves, so two intermediate results
        // must exist before it can be applied.
        s += "IR_EXPR tree=(assign " + T + " " + dest + " (" + op + " " + T + " (" + op + " " + T + " " + opnd[1] +
             " " + opnd[0] + ") (" + op + " " + T + " " + opnd[2] + " (leaf " + T + " #0 0 6 0))))\n";
        // The operator's name plus "asg" names its compound form, as in "mulasg"; the target is
        // first dest, then the same leaf that ends the nested statement above.
        s += "IR_EXPR tree=(" + std::string(op) + "asg " + T + " " + dest + " " + opnd[0] + ")\n";
        s += "IR_EXPR tree=(" + std::string(op) + "asg " + T + " (leaf " + T + " #0 0 6 0) (leaf " + T +
             " #0 7 0 0))\n";
      }
    }
    for (const char *t : types) {
      std::string T = t;
      std::string dest = "(leaf " + T + " #0 -12 4 1)";
      for (const char *op : {"neg", "compl"})
        s += "IR_EXPR tree=(assign " + T + " " + dest + " (" + op + " " + T + " (leaf " + T + " #0 -8 4 1)))\n";
      for (const char *op : {"postinc", "postdec"}) {
        s += "IR_EXPR tree=(assign " + T + " " + dest + " (" + op + " " + T + " (leaf " + T +
             " #0 -8 4 1) (leaf int #0 1 0 0)))\n";
        // The stepped object is now a pointer that deref reads through; its step is 4 for all six
        // types, whatever their size.
        s += "IR_EXPR tree=(assign " + T + " " + dest + " (deref " + T + " (" + op +
             " ptr(0000) (leaf ptr(0000) #0 0 6 0) (leaf int #0 4 0 0))))\n";
      }
    }
    // Floating point goes through run-time routines, whose operands take
    // r3 and r4 (r3 to r6 for a double). With eight parameters the pair
    // search starts at r10 and finds room for one double only, so floating
    // point is walked where registers are plentiful.
    for (const char *t : {"float", "double"}) {
      // Leaves only this loop, so the closing records below are still written for f1.
      if (scarce) break;
      std::string T = t;
      std::string opnd[] = {"(leaf " + T + " #0 -8 4 1)", "(leaf " + T + " #0:81\"g\" 0 0 1)",
                            "(deref " + T + " (leaf ptr(0000) #0 0 6 0))"};
      std::string dest = "(leaf " + T + " #0 -16 4 1)";
      for (const char *op : {"mul", "div", "add", "sub"}) {
        for (const std::string &a : opnd)
          for (const std::string &b : opnd)
            s += "IR_EXPR tree=(assign " + T + " " + dest + " (" + op + " " + T + " " + a + " " + b + "))\n";
        s += "IR_EXPR tree=(" + std::string(op) + "asg " + T + " " + dest + " " + opnd[2] + ")\n";
      }
      s += "IR_EXPR tree=(assign " + T + " " + dest + " (neg " + T + " " + opnd[1] + "))\n";
      for (const char *op : {"postinc", "postdec"})
        for (const std::string &a : opnd)
          s += "IR_EXPR tree=(assign " + T + " " + dest + " (" + op + " " + T + " " + a + " (leaf int #0 1 0 0)))\n";
    }
    s += "IR_RETURN\nIR_ENDFUNC\n";
  }
  s += "IR_EXTERN name=#0:81\"g\" space=0x0000 value=0\n";
  return s;
}

}  // namespace

TEST(Walk, EveryOperatorAndTypeGivesItsRegistersBack) {
  IrOut ir;
  iropen(ir, nullptr);
  std::string errs;
  ASSERT_TRUE(irparsetext(walkfixture(), ir, errs)) << errs;
  testkit::TempDir d;
  // Built from iterators, the string keeps zero bytes inside the binary data.
  testkit::writefile(d.file("w.ir"), std::string(ir.buf.begin(), ir.buf.end()));
  std::string cd = "cd " + testkit::quote(d.path()) + " && ";
  auto r = testkit::run(cd + testkit::bindir() + "/tgppc -no -o w.s w.ir");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The checks on tgppc have run by now, so a missing tappc leaves out only the assembly.
  if (!testkit::exists(testkit::bindir() + "/tappc")) GTEST_SKIP() << "tappc is not built: the output was not assembled";
  auto a = testkit::run(cd + testkit::bindir() + "/tappc -o w.o w.s");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out + a.err, "");
}
