// Functions in the intermediate file: tpppc run on small units, its output
// read back with irdump. Register assignment, flow analysis and loop
// rewriting are held off (-a6 -ns -sr) so that the records stay put.
#include <gtest/gtest.h>

#include <string>

#include "unitrun.h"

namespace {

// The expected texts hold exact labels and frame offsets, so each unit here is compiled with these
// switches; the position test appends -l.
const char *kPinned = "-a6 -ns -sr";

// The records between IR_REGS and IR_ENDFUNC, without IR_LINE.
std::string body(const std::string &records) {
  // The text is cut at line feeds, so a last line without one is ignored. IR_REGS opens the part
  // that is kept and is itself left out; without it the result is empty. The scan ends at the
  // first IR_ENDFUNC, so of two function bodies only the first is returned.
  std::string out;
  bool in = false;
  for (size_t at = 0, nl; (nl = records.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::string line = records.substr(at, nl - at);
    if (line.rfind("IR_REGS", 0) == 0) {
      in = true;
      continue;
    }
    if (line.rfind("IR_ENDFUNC", 0) == 0) break;
    // The blank after IR_LINE is part of the match, so a longer record name with the same start
    // would not be dropped.
    if (in && line.rfind("IR_LINE ", 0) != 0) out += line + "\n";
  }
  return out;
}

// Each text compiles without a message to the function body given.
struct BodyCase {
  const char *text, *body;
};
template <size_t N>
void checkbodies(const BodyCase (&cases)[N]) {
  for (const BodyCase &c : cases) {
    UnitRun r = compileunit(std::string(c.text) + "\n", kPinned);
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole body is compared, so an extra jump or label fails as surely as a missing one.
    EXPECT_EQ(body(r.records), c.body) << c.text;
  }
}

// Here the unit's complete output is compared, with the IR_LINE that body drops and the IR_PUBLIC
// after the function. In the tree the argument a is the leaf with 3 as the second number after its
// name; the returned value has 1 there and is assigned just before IR_RETURN.
TEST(FunctionWriter, SimpleFunction) {
  UnitRun r = compileunit("int f(int a){return a+1;}\n", kPinned);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.records,
            "IR_FILE name=#0:00\"a.c\"\n"
            "IR_FUNC name=#0:84\"f\" space=0x0800 size=0\n"
            "IR_FUNCLINES first=1 last=1\n"
            "IR_ARG type=int offset=0 kind=0\n"
            "IR_ARGAREA size=4\n"
            "IR_REGS int=0x0003ffff float=0x00000000 calls=0\n"
            "IR_LINE line=1\n"
            "IR_EXPR tree=(assign int (leaf int #0 0 1 0) (add int (leaf int #0 0 3 1) (leaf int #0 1 0 0)))\n"
            "IR_RETURN\n"
            "IR_ENDFUNC\n"
            "IR_PUBLIC name=#0:84\"f\" space=0x0800 size=0\n");
}

TEST(FunctionWriter, LocalsTakeFrameOffsetsNewestFirst) {
  UnitRun r = compileunit("int g(int); int f(void){ char c; int i; c = g(1); i = g(2); return c + i; }\n", kPinned);
  EXPECT_EQ(r.status, 0) << r.err;
  // i takes bytes -4 to -1 and c the single byte -5, so the frame offset is -5, not rounded. Two
  // calls of g still give calls=1, so the field is no count of them.
  EXPECT_NE(r.records.find("IR_FRAME offset=-5\nIR_REGS int=0x0003ffff float=0x00000000 calls=1\n"), std::string::npos)
      << r.records;
  EXPECT_NE(r.records.find("(add int (leaf char #0 -5 4 1) (leaf int #0 -4 4 1))"), std::string::npos) << r.records;
}

// The dispatch records of switches: jump tables, runs of one target, single cases.
TEST(FunctionWriter, Switches) {
  // Labels go up by two: ten cases take 3 to 21, the dispatch 23 and the default 25; six take 3 to
  // 13, then 15 and 17. Ten adjacent values make a jump table, six stay a list.
  std::string ten, six;
  for (int v = 1; v <= 10; v++) ten += "case " + std::to_string(v) + ": g(" + std::to_string(v) + "); break; ";
  for (int v = 1; v <= 6; v++) six += "case " + std::to_string(v) + ": g(" + std::to_string(v) + "); break; ";
  // In the third case 1, 2 and 3 share label 3 and form a run, yet cases=4 counts each value. In
  // the last, seven values between 1 and 13 make a table of 13 entries: the odd ones lead to
  // labels 3 to 15, the six even ones to the default at 17.
  struct Case {
    std::string text, dispatch;
  } cases[] = {
      {"void g(int); void f(int x){ switch(x){" + ten + "} }",
       "IR_SWITCH zero=0 dispatch=23 default=25 cases=10 size=4\n"
       "IR_JUMPTABLE count=10 first=1 labels=3,5,7,9,11,13,15,17,19,21\n"
       "IR_CASELIST count=0 cases=\n"
       "IR_ENDSWITCH\n"
       "IR_LABEL2 label=25 line=0\n"},
      {"void g(int); void f(int x){ switch(x){" + six + "} }",
       "IR_SWITCH zero=0 dispatch=15 default=17 cases=6 size=4\n"
       "IR_CASELIST count=6 cases=1:3,2:5,3:7,4:9,5:11,6:13\n"
       "IR_ENDSWITCH\n"},
      {"void g(int); void f(int x){ switch(x){ case 1: case 2: case 3: g(1); break; case 7: g(7); break; } }",
       "IR_SWITCH zero=0 dispatch=7 default=9 cases=4 size=4\n"
       "IR_CASERUN first=1 count=3 label=3\n"
       "IR_CASELIST count=1 cases=7:5\n"
       "IR_ENDSWITCH\n"},
      // Odd values only: the run from 1 takes them all, the gaps go to the default.
      {"void g(int); void f(int x){ switch(x){ case 1: g(1); break; case 3: g(3); break; case 5: g(5); break; "
       "case 7: g(7); break; case 9: g(9); break; case 11: g(11); break; case 13: g(13); break; default: g(0); } }",
       "IR_SWITCH zero=0 dispatch=19 default=17 cases=7 size=4\n"
       "IR_JUMPTABLE count=13 first=1 labels=3,17,5,17,7,17,9,17,11,17,13,17,15\n"
       "IR_CASELIST count=0 cases=\n"
       "IR_ENDSWITCH\n"},
  };
  for (const Case &c : cases) {
    UnitRun r = compileunit(c.text + "\n", kPinned);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.records.find(c.dispatch), std::string::npos) << c.text << "\n" << r.records;
  }
}

// Tests become jumps; loops get their labels only where something jumps.
TEST(FunctionWriter, JumpsAndLoops) {
  // A test is turned round to jump past the code it guards: in a && b either operand equal to 0
  // jumps to label 3. In a || b a nonzero a jumps to the call at 5, and a zero b to the else part
  // at 3. In the last loop the test stands at the bottom: entry jumps to it at 7, continue goes to
  // the increment at 5, and a true test returns to 3.
  const BodyCase cases[] = {
      {"void g(void); void f(int a, int b){ if (a && b) g(); }",
       "IR_JUMPIF rel=eq label=3 left=(leaf int #0 0 3 1) right=(leaf int #0 0 0 0)\n"
       "IR_JUMPIF rel=eq label=3 left=(leaf int #0 4 3 1) right=(leaf int #0 0 0 0)\n"
       "IR_EXPR tree=(call0 uchar (leaf ptr@0800(0800) #0:84\"g\" 0 0 1))\n"
       "IR_LABEL label=3 line=0\n"
       "IR_RETURN\n"},
      {"void g(void); void f(int a, int b){ if (a || b) g(); else a = 2; }",
       "IR_JUMPIF rel=ne label=5 left=(leaf int #0 0 3 1) right=(leaf int #0 0 0 0)\n"
       "IR_JUMPIF rel=eq label=3 left=(leaf int #0 4 3 1) right=(leaf int #0 0 0 0)\n"
       "IR_LABEL label=5 line=0\n"
       "IR_EXPR tree=(call0 uchar (leaf ptr@0800(0800) #0:84\"g\" 0 0 1))\n"
       "IR_JUMP label=7\n"
       "IR_LABEL label=3 line=1 flag=0\n"
       "IR_EXPR tree=(assign int (leaf int #0 0 3 1) (leaf int #0 2 0 0))\n"
       "IR_LABEL label=7 line=0\n"
       "IR_RETURN\n"},
      {"void g(void); void f(void){ do g(); while (0); }",
       "IR_LABEL label=3 line=1 flag=0\n"
       "IR_EXPR tree=(call0 uchar (leaf ptr@0800(0800) #0:84\"g\" 0 0 1))\n"
       "IR_RETURN\n"},
      // True on entry: no jump to the test, no test label.
      {"void g(int); void f(void){ int i; for (i = 0; i < 3; i++) g(i); }",
       "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 0 0 0))\n"
       "IR_LABEL label=3 line=1 flag=0\n"
       "IR_EXPR tree=(call uchar (leaf ptr@0800(0800) #0:84\"g\" 0 0 1) (leaf int #0 -4 4 1))\n"
       "IR_EXPR tree=(addasg int (leaf int #0 -4 4 1) (leaf int #0 1 0 0))\n"
       "IR_JUMPIF rel=lt label=3 left=(leaf int #0 -4 4 1) right=(leaf int #0 3 0 0)\n"
       "IR_RETURN\n"},
      {"void g(int); void f(int n){ int i; for (i = 0; i < n; i++) { if (i == 2) continue; g(i); } }",
       "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 0 0 0))\n"
       "IR_JUMP label=7\n"
       "IR_LABEL label=3 line=1 flag=0\n"
       "IR_JUMPIF rel=ne label=11 left=(leaf int #0 -4 4 1) right=(leaf int #0 2 0 0)\n"
       "IR_JUMP label=5\n"
       "IR_LABEL label=11 line=0\n"
       "IR_EXPR tree=(call uchar (leaf ptr@0800(0800) #0:84\"g\" 0 0 1) (leaf int #0 -4 4 1))\n"
       "IR_LABEL label=5 line=1 flag=0\n"
       "IR_EXPR tree=(addasg int (leaf int #0 -4 4 1) (leaf int #0 1 0 0))\n"
       "IR_LABEL label=7 line=1 flag=1\n"
       "IR_JUMPIF rel=lt label=3 left=(leaf int #0 -4 4 1) right=(leaf int #0 0 3 1)\n"
       "IR_RETURN\n"},
  };
  checkbodies(cases);
}

// Negation and complement of x into x become operations on x itself, and !x a comparison with 0.
// In y = x * 2 the 4 just stored stands in for x and the product is folded to 8. The unused a < b
// loses its comparison, but both operands are still read, which the volatile a needs.
TEST(FunctionWriter, ExpressionTrees) {
  // In the narrowing cases the bytes of x count from the high end, so x >> 24 as a char is the
  // byte at offset 0 and x >> 8 the one at 2. For the unsigned x >> 28, reading the upper half
  // already does a shift by 16, which leaves 28 - 16 = 12.
  const BodyCase cases[] = {
      {"int x; void f(void){ x = -x; x = ~x; x = !x; }",
       "IR_EXPR tree=(negself int (leaf int #0:81\"x\" 0 0 1))\n"
       "IR_EXPR tree=(complself int (leaf int #0:81\"x\" 0 0 1))\n"
       "IR_EXPR tree=(assign int (leaf int #0:81\"x\" 0 0 1) (eq int (leaf int #0:81\"x\" 0 0 1) (leaf int #0 0 0 0)))\n"
       "IR_RETURN\n"},
      {"void f(void){ _asm(\"nop\"); }",
       "IR_EXPR tree=(asm int (leaf ptr@0800(0800) #0:84\"_asm\" 0 0 0) \"nop\")\nIR_RETURN\n"},
      {"void h(int,int,int); void f(void){ h(1,2,3); }",
       "IR_EXPR tree=(call uchar (leaf ptr@0800(0800) #0:84\"h\" 0 0 1) (arg int (leaf int #0 1 0 0) (arg int (leaf int #0 2 "
       "0 0) (leaf int #0 3 0 0))))\nIR_RETURN\n"},
      // An unused relation is only its operands' effects.
      {"volatile int a; int b, c; void f(void){ (a < b), c; }",
       "IR_EXPR tree=(comma int (comma int (leaf int@4000 #0:81\"a\" 0 0 1) (leaf int #0:81\"b\" 0 0 1)) (leaf int "
       "#0:81\"c\" 0 0 1))\nIR_RETURN\n"},
      {"int x, y; void f(void){ x = 4; y = x * 2; }",
       "IR_EXPR tree=(assign int (leaf int #0:81\"x\" 0 0 1) (leaf int #0 4 0 0))\n"
       "IR_EXPR tree=(assign int (leaf int #0:81\"y\" 0 0 1) (leaf int #0 8 0 0))\nIR_RETURN\n"},
      // Narrowing reads only the part of a memory variable a value needs;
      // an unsigned variable's part is unsigned.
      {"int x; char f(void){ return (char)(x >> 24); }",
       "IR_EXPR tree=(assign char (leaf char #0 0 1 0) (conv char (leaf char #0:81\"x\" 0 0 1)))\nIR_RETURN\n"},
      {"int x; short f(void){ return (short)(x >> 16); }",
       "IR_EXPR tree=(assign short (leaf short #0 0 1 0) (conv short (leaf short #0:81\"x\" 0 0 1)))\nIR_RETURN\n"},
      {"int x; char f(void){ return (char)(x >> 8); }",
       "IR_EXPR tree=(assign char (leaf char #0 0 1 0) (conv char (leaf char #0:81\"x\" 2 0 1)))\nIR_RETURN\n"},
      {"unsigned x; unsigned char f(void){ return (unsigned char)(x >> 28); }",
       "IR_EXPR tree=(assign uchar (leaf uchar #0 0 1 0) (conv uchar (shr uchar (leaf ushort #0:81\"x\" 0 0 1) (leaf int "
       "#0 12 0 0))))\nIR_RETURN\n"},
      {"unsigned x; unsigned short f(void){ return (unsigned short)(x >> 24); }",
       "IR_EXPR tree=(assign ushort (leaf ushort #0 0 1 0) (conv ushort (leaf uchar #0:81\"x\" 0 0 1)))\nIR_RETURN\n"},
  };
  checkbodies(cases);
}

TEST(FunctionWriter, FloatConstantInBothSizes) {
  UnitRun r = compileunit("float x; double y; void f(void){ x = x * 1.5f; y = y * 1.5; }\n", kPinned);
  EXPECT_EQ(r.status, 0) << r.err;
  // Each constant is written in the size of its own operation, so 1.5 appears twice, #7 in 4 bytes
  // and #9 in 8. The hexadecimal text is the bit pattern of the double in both records.
  EXPECT_NE(r.records.find("IR_DATA align=2 space=0x0000 name=#7\nIR_FLOAT size=4 value=1.5/0x3ff8000000000000\nIR_END\n"
                           "IR_DATA align=2 space=0x0000 name=#9\nIR_FLOAT size=8 value=1.5/0x3ff8000000000000\nIR_END\n"),
            std::string::npos)
      << r.records;
}

TEST(FunctionWriter, ExternsAndUndefinedNames) {
  UnitRun r = compileunit("void f(void){ g(); }\n", kPinned);
  EXPECT_EQ(r.status, 0) << r.err;
  // Finding the text is not enough, it must be at position 0: the extern record of the undeclared
  // g opens the output, before even IR_FILE.
  EXPECT_EQ(r.records.find("IR_EXTERN name=#0:84\"g\" space=0x0800 value=0\nIR_FILE name=#0:00\"a.c\"\nIR_FUNC"), 0u)
      << r.records;
  r = compileunit("void f(void){ y = 1; }\n", kPinned);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("y undefined"), std::string::npos) << r.err;
}

// A local static is written as space, an extern local is declared, both
// before the function.
TEST(FunctionWriter, LocalStaticsAndExterns) {
  UnitRun r = compileunit("int f(void){ static int n; extern int e; int unused; return n++ + e; }\n", kPinned);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.records.find("IR_EXTERN name=#0:81\"e\" space=0x0000 value=0\nIR_OBJECT align=2 name=#3:81\"n\"\n"
                           "IR_SPACE size=4\nIR_END\nIR_FILE"),
            0u)
      << r.records;
  // No name here needs the frame: n and e have static storage, and the local that is never used
  // gets no offset.
  EXPECT_EQ(r.records.find("IR_FRAME"), std::string::npos) << r.records;
}

// With -l each part of a for statement has its own position record.
TEST(FunctionWriter, PositionsOfAForLoop) {
  // Columns count from 0. The for stands at column 2 and its semicolons at 12 and 19, so the
  // initialisation is 2 to 12, the test 13 to 19, and the increment starts at 20. The increment's
  // range ends where the body does, at the semicolon of the call in column 8 of the next line.
  UnitRun r = compileunit("void g(int);\nvoid f(int n)\n{\n  int i;\n  for (i = 0; i < n; i++)\n    g(i);\n}\n",
                          std::string(kPinned) + " -l");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string pos;
  // 7 is the length of the record name with its blank, so only the fields are kept. They are
  // joined in output order, which puts the test after the body and the increment.
  for (size_t at = 0; (at = r.records.find("IR_POS ", at)) != std::string::npos; at++)
    pos += r.records.substr(at + 7, r.records.find('\n', at) - at - 7) + "|";
  EXPECT_EQ(pos,
            "line=5 col=2 endline=5 endcol=12|"      // the initialisation
            "line=6 col=4 endline=6 endcol=8|"       // the body
            "line=5 col=20 endline=6 endcol=8|"      // the increment
            "line=5 col=13 endline=5 endcol=19|"     // the test
            "line=7 col=0 endline=7 endcol=0|");     // the implicit return
}

// After an error nothing of a function and no literal is written.
TEST(FunctionWriter, ErrorsWriteNoStatements) {
  // The assignment of 2.5 is correct and comes before the error, and its constant would need a
  // literal record; still neither may appear.
  UnitRun r = compileunit("double d; int f(int a){ d = 2.5; return a / 0; }\n", kPinned);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zero divide"), std::string::npos) << r.err;
  EXPECT_EQ(r.records.find("IR_EXPR"), std::string::npos) << r.records;
  EXPECT_EQ(r.records.find("IR_FLOAT"), std::string::npos) << r.records;
  r = compileunit("void f(void){ _asm(\"" + std::string(300, 'n') + "\"); }\n", kPinned);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("_asm string too long"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// A structure local whose address is taken carries IRM_ESCAPED in its
// leaves (memory byte 3): a callee may read it, so the generator builds no
// structure result in it directly. One never taken keeps 1.
TEST(FunctionWriter, StructureLocalsWhoseAddressIsTakenAreMarked) {
  // Only v has its address taken; w is assigned from the same call and serves as the comparison.
  UnitRun r = compileunit(
      "struct s { int a[4]; }; struct s *p; struct s rp(void);\n"
      "void f(void){ struct s v, w; p = &v; v = rp(); w = rp(); }\n",
      kPinned);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string b = body(r.records);
  // v is the leaf at -16 and w the one at -32, each 16 bytes long. The mark adds 2 to the memory
  // byte, so v shows 1 + 2 = 3.
  EXPECT_NE(b.find("(leaf struct(16) #0 -16 4 3)"), std::string::npos) << b;
  EXPECT_NE(b.find("(leaf struct(16) #0 -32 4 1)"), std::string::npos) << b;
}

}  // namespace
