// x on a C program built for debugging, with the optimizer and without it:
// C's arithmetic on the program's values (checked against the values the
// program computed itself), the debugger's own values compared as before,
// structure types found wherever the debug tables have them, C's forms
// (?:, sizeof without parentheses, suffixed constants) or one error, the
// echo of an evaluation, and the same program built without debug
// information, where a name is a linker symbol.
#include <gtest/gtest.h>

#include <string>

#include "progbuild.h"
#include "testkit.h"

namespace {

using testkit::quote;
using testkit::RunResult;
using testkit::TempDir;

const char *const kProgram = R"(struct pt { int x, y; };
union un { int i; char c; };
struct pt pts[2] = { { 1, 2 }, { 3, 4 } };
union un uns[2] = { { 5 }, { 6 } };
struct only { int a, b, c; };
struct only *onlyp;
struct cr_bits { unsigned baud : 4; unsigned en : 1; };
struct uart { int data; struct cr_bits cr; };
unsigned char uc = 200;
short s = -16800;
unsigned int u = 0xfffffed4;
int a = -2;
int tab[4] = { 1, 2, 3, 4 };
int counter = 5;
int total;
struct shape { int w, h; } shapes[3];
int r[8];
int midpoint(struct shape p, struct shape q) { return p.w + q.w; }
void probe(void) {
  struct uart *port = (struct uart *)0x30000;
  int mine = 3;
  total = mine + port->data;
}
int main(void) {
  r[0] = uc + 100; r[1] = ~uc; r[2] = s * 2; r[3] = u >> 28;
  r[4] = u / 3; r[5] = u > 0; r[6] = 0xfffffed4 >> 28; r[7] = uc + 1;
  probe();
  return midpoint(shapes[1], shapes[2]);
}
typedef struct pt pt_t;
typedef struct pt *ptp_t;
typedef int myint;
typedef unsigned char u8;
typedef u8 *u8p;
typedef enum hue { H0, H5 = 5 } hue_t;
typedef int arr_t[3];
typedef union un un_t;
)";

const char *const kDebug = "+debug -p-ns -p-sr ";

// Builds the program with the driver options (the guide's are kDebug, with
// or without "-no ") and runs the commands at the stop that stopcmd sets in
// probe; the session's output.
std::string session(const std::string &cmds, const std::string &driver, const char *stopcmd = "b probe",
                    const char *program = kProgram) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("c.c"), program);
  testkit::writefile(d.file("c.cmd"), std::string(stopcmd) + "\ngo\n" + cmds + "quit\n");
  RunResult r = testkit::clink(d.path(), driver, "c.c", "-x", "c.out", "-b .sconst=0x7000 -b .data=0x10000");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  r = testkit::run("cd " + quote(d.path()) + " && " + quote(testkit::bindir() + "/tev") + " -c -v -i c.cmd c.out");
  std::string out = r.out + r.err;
  const std::string stop = "***** breakpoint at absolute address: ";
  size_t at = out.find(stop);
  EXPECT_NE(at, std::string::npos) << out;
  // From the line after the stop.
  return at == std::string::npos ? out : out.substr(out.find('\n', at) + 1);
}

void expectboth(const std::string &cmds, const std::string &want) {
  for (const char *opts : {"", "-no "})
    EXPECT_EQ(session(cmds, kDebug + std::string(opts)), want) << (*opts ? "without the optimizer" : "optimized");
}

TEST(XOnCPrograms, ProgramValuesFollowCsArithmetic) {
  expectboth("x uc + 100, ~uc, s * 2, u >> 28, u / 3, u > 0, 0xfffffed4 >> 28\nx /x uc + 1\nx r[#]\n"
             "if (u > 0) x 1; else x 0\nx u % 7u, -1 < u, (unsigned char)-1 + 1, 1 ? u : 1, s / 3u\n"
             "x 0x7fffffff + 0, 0x80000000, 2147483648, 1L, 0x80000000L, 1UL - 2, 07u, 1lu << 31\n",
             "    uc + 100 = 300\n    ~uc = -201\n    s * 2 = -33600\n    u >> 28 = 15\n    u / 3 = 1431655665\n"
             "    u > 0 = 1\n    0xfffffed4 >> 28 = 15\n    uc + 1 = 0x000000c9\n"
             "    r[#] = {300, -201, -33600, 15, 1431655665, 1, 15, 201}\n    1 = 1\n"
             "    u % 7u = 5\n    -1 < u = 0\n    (unsigned char)-1 + 1 = 256\n    1 ? u : 1 = 4294966996\n"
             "    s / 3u = 1431650165\n"
             "    0x7fffffff + 0 = 2147483647\n    0x80000000 = 2147483648\n    2147483648 = 2147483648\n"
             "    1L = 1\n    0x80000000L = 2147483648\n    1UL - 2 = 4294967295\n    07u = 7\n"
             "    1lu << 31 = 2147483648\n");
}

// Registers, counters and user variables count as int: a command file that
// compares or shifts them gets what it always got.
TEST(XOnCPrograms, DebuggerValuesStaySigned) {
  expectboth("x $r3 = -16\nif ($r3 < 0) x 1; else x 0\nx $r3 >> 2, $r3 / 2, $r3 < u\n"
             "x /q .i = 0\nwhile (.i < 3) x /q .i = .i + 1\nx .i, .m = -1\nx .m < 0, .m >> 1, .m + u\n",
             "    $r3 = -16 = 4294967280\n    1 = 1\n    $r3 >> 2 = -4\n    $r3 / 2 = -8\n    $r3 < u = 0\n"
             "    .i = 3\n    .m = -1 = 4294967295\n    .m < 0 = 1\n    .m >> 1 = -1\n    .m + u = 4294966995\n");
}

TEST(XOnCPrograms, StructureTypesFromAnyDeclaration) {
  expectboth(
      // Only an array of it (a union too), only a pointer to it, only a
      // local's pointer, only a member.
      "x sizeof(struct pt), sizeof(union un), sizeof(struct only), sizeof(struct uart), sizeof(struct cr_bits)\n"
      "x *(struct pt *)&pts[1]\nx *(union un *)&uns[1]\nx ((struct pt *)pts)[1].y\n"
      "mm /L 0x30000 9\nmm /L 0x30004 0x1b\nx *(struct uart *)0x30000\n"
      "x ((struct uart *)0x30000)->cr.baud, ((struct uart *)0x30000)->cr.en\n"
      "x *(struct nosuch *)0x30000\nx sizeof(union pt)\nx 2\n",
      "    sizeof(struct pt) = 8\n    sizeof(union un) = 4\n    sizeof(struct only) = 12\n"
      "    sizeof(struct uart) = 8\n    sizeof(struct cr_bits) = 4\n{x=3, y=4}\n{i=6, c=0}\n"
      "    ((struct pt *)pts)[1].y = 4\n{data=9, cr={baud=11, en=1}}\n"
      "    ((struct uart *)0x30000)->cr.baud = 11\n    ((struct uart *)0x30000)->cr.en = 1\n"
      "#error: struct nosuch: no such type: *(struct nosuch *)0x30000\n"
      "#error: union pt: no such type: sizeof(union pt)\n    2 = 2\n");
}

// C's meaning or one error: no value for a part of the text.
TEST(XOnCPrograms, WholeAnswersOrOneError) {
  expectboth("x 1u\nx ~0u >> 28\nx a ? 1 : 2\nx sizeof tab[0], sizeof tab, sizeof -a, sizeof(tab)[1]\n"
             "x a ? 3 : 10 / 0, 0 ? 10 / 0 : 4, a?tab[1]:tab[2], sizeof(1 / 0)\nx a ? 5 : (pts[0].x = 9)\n"
             "x pts[0].x\nx midpoint(shapes[1], shapes[2]) + 1\nx 2\nx 1 2\nx 0x100000000\nx (a ? 1 : 2\n",
             "    1u = 1\n    ~0u >> 28 = 15\n    a ? 1 : 2 = 1\n    sizeof tab[0] = 4\n    sizeof tab = 16\n"
             "    sizeof -a = 4\n    sizeof(tab)[1] = 4\n    a ? 3 : 10 / 0 = 3\n    0 ? 10 / 0 : 4 = 4\n"
             "    a?tab[1]:tab[2] = 2\n    sizeof(1 / 0) = 4\n    a ? 5 : (pts[0].x = 9) = 5\n    pts[0].x = 1\n"
             "#error: function calls are not evaluated: midpoint(shapes[1], shapes[2]) + 1\n    2 = 2\n"
             "#error: missing ';': 2\n#error: integer constant does not fit in 32 bits: 0x100000000\n"
             "#error: syntax error: (a ? 1 : 2\n");
}

TEST(XOnCPrograms, AnAssignmentEchoesItsWholeText) {
  expectboth("x .a = 7\nx total = counter + 1\nx uc = 300\nx uc\n",
             "    .a = 7 = 7\n    total = counter + 1 = 6\n    uc = 300 = 44\n    uc = 44\n");
}

// A cast to a typedef name, written with or without blanks, is C's cast to
// the type it names: of an int, of a pointer to a structure, of an
// enumeration; in x, in a condition, in a monitor and in an event. A cast
// C refuses says why.
TEST(XOnCPrograms, CastsToTypedefNames) {
  std::string out = session(
      "x (myint)uc, (myint) uc, ( myint )uc, (u8)a, (u8)(a), *(u8 *)&u, *(u8*)&u, (const myint)s, (myint const)s\n"
      "x ((ptp_t)&pts[1])->y, ((ptp_t) &pts[0])->x, *(ptp_t *)&onlyp == 0, ((pt_t *)pts)[1].x, "
      "((un_t *)&uns[1])->i, *(u8p)&u\n"
      "x (hue_t)5, (hue_t)7, (hue_t)261, (enum hue)5 + 1, sizeof((hue_t)5), *(hue_t *)&uc\n"
      "if ((u8)a == 254) x 1; else x 0\nmonit ((ptp_t)&pts[1])->y, (hue_t)a\nb ((ptp_t)&pts[0])->x\n"
      "x (pt_t)u\nx (struct pt)u\nx (un_t) u\nx (arr_t)u\nx (unsigned myint)u\nx (long long)u\nx (const)u\n"
      "x (ptp_t)1.5\n",
      kDebug + std::string("-p-xx "));
  EXPECT_EQ(out,
            "    (myint)uc = 200\n    (myint) uc = 200\n    ( myint )uc = 200\n    (u8)a = 254\n    (u8)(a) = 254\n"
            "    *(u8 *)&u = 255\n    *(u8*)&u = 255\n    (const myint)s = -16800\n    (myint const)s = -16800\n"
            "    ((ptp_t)&pts[1])->y = 4\n    ((ptp_t) &pts[0])->x = 1\n    *(ptp_t *)&onlyp == 0 = 1\n"
            "    ((pt_t *)pts)[1].x = 3\n    ((un_t *)&uns[1])->i = 6\n    *(u8p)&u = 255\n"
            "    (hue_t)5 = H5\n    (hue_t)7 = 7 (unknown enum value)\n    (hue_t)261 = H5\n"
            "    (enum hue)5 + 1 = 6\n    sizeof((hue_t)5) = 1\n    *(hue_t *)&uc = 200 (unknown enum value)\n"
            "    1 = 1\n((ptp_t)&pts[1])->y = 4\n(hue_t)a = 254 (unknown enum value)\n"
            "((ptp_t)&pts[0])->x   {} (user) (count = 1, left = 1) (on)\n"
            "#error: (pt_t) is a structure type: C casts only to a number or a pointer type (a pointer: (pt_t *)): "
            "(pt_t)u\n"
            "#error: (struct pt) is a structure type: C casts only to a number or a pointer type (a pointer: "
            "(struct pt *)): (struct pt)u\n"
            "#error: (un_t) is a union type: C casts only to a number or a pointer type (a pointer: (un_t *)): "
            "(un_t) u\n"
            "#error: (arr_t) is an array type: C casts only to a number or a pointer type: (arr_t)u\n"
            "#error: unsigned myint: no such type (a typedef name takes no other type words: write (myint)): "
            "(unsigned myint)u\n"
            "#error: long long: no such type (the debugger's integers have 32 bits: write (long)): (long long)u\n"
            "#error: const: no such type (a qualifier names no type: write (const int)): (const)u\n"
            "#error: a floating value is no address: (ptp_t) takes an integer: (ptp_t)1.5\n");
}

// Enumerations holding values that name no constant, of every size and
// signedness, read directly, through pointers and as arrays of 1 byte; bit
// fields of 16 to 31 bits, signed. The program copies them to r*: tev shows
// the same numbers (and the cross gcc's -O0 -g build under gdb-multiarch
// shows them as well, without the note).
const char *const kEnumProgram = R"(enum e1u { E1A, E1B = 200 };
enum e1s { S1N = -3, S1P = 5 };
enum e2s { E2A = -32768, E2B = 32767 };
enum e2u { E2C, E2D = 65535 };
enum e4u { E4A, E4B = 100000 };
enum e4s { E4N = -100000, E4P = 7 };
struct wide { signed int s24 : 24; unsigned int u20 : 20; signed int s17 : 17; signed int s31 : 31; signed int s16 : 16; };
enum e1u g1 = (enum e1u)7;
enum e1s g1s = (enum e1s)-100;
enum e2s g2 = (enum e2s)-5;
enum e2u g2u = (enum e2u)40000;
enum e4u g4 = (enum e4u)3000000000u;
enum e4s g4s = (enum e4s)-7;
struct wide gw = { -5000000, 1000000, -65536, -1073741824, -32768 };
enum e1u ga[4] = { E1A, E1B, (enum e1u)9, (enum e1u)255 };
enum e1s gas[3] = { S1N, S1P, (enum e1s)-128 };
enum e1u *pe1 = &ga[1];
enum e1s *pe1s = &gas[2];
enum e2s *pe2 = &g2;
enum e4u *pe4 = &g4;
enum e4s *pe4s = &g4s;
struct b32 { unsigned int a : 4; unsigned int w : 32; } gb32 = { 3, 0xfffffff0u };
unsigned long r4, rp4, rw;
long r24, r17, r31, r16, r1s;
void probe(enum e4u l4) { static struct b32 lb = { 3, 0xfffffff0u }; }
int main(void) {
  r4 = g4; rp4 = *pe4; r24 = gw.s24; r17 = gw.s17; r31 = gw.s31; r16 = gw.s16; r1s = *pe1s; rw = gb32.w;
  probe(g4);
  return 0;
}
)";

TEST(XOnCPrograms, EnumerationsAndWideBitFieldsAsTheProgramHasThem) {
  for (const char *opts : {"", "-no "})
    EXPECT_EQ(session("x g1, g1s, g2, g2u, g4, g4s, r4\nx gw\nx gw.s24, gw.s17, gw.s31, gw.s16, r24, r17, r31, r16\n"
                      "x ga[#], gas[#]\nx *pe1, *pe1s, *pe2, *pe4, *pe4s, pe1[1], r1s, rp4\nx gb32, rw\nv /v\n",
                      kDebug + std::string(opts), "b probe", kEnumProgram),
              "    g1 = 7 (unknown enum value)\n    g1s = -100 (unknown enum value)\n    g2 = -5 (unknown enum value)\n"
              "    g2u = 40000 (unknown enum value)\n    g4 = 3000000000 (unknown enum value)\n"
              "    g4s = -7 (unknown enum value)\n    r4 = 3000000000\n"
              "{s24=-5000000, u20=1000000, s17=-65536, s31=-1073741824, s16=-32768}\n"
              "    gw.s24 = -5000000\n    gw.s17 = -65536\n    gw.s31 = -1073741824\n    gw.s16 = -32768\n"
              "    r24 = -5000000\n    r17 = -65536\n    r31 = -1073741824\n    r16 = -32768\n"
              "    ga[#] = {E1A, E1B, 9 (unknown enum value), 255 (unknown enum value)}\n"
              "    gas[#] = {S1N, S1P, -128 (unknown enum value)}\n"
              "    *pe1 = E1B\n    *pe1s = -128 (unknown enum value)\n    *pe2 = -5 (unknown enum value)\n"
              "    *pe4 = 3000000000 (unknown enum value)\n    *pe4s = -7 (unknown enum value)\n"
              "    pe1[1] = 9 (unknown enum value)\n    r1s = -128\n    rp4 = 3000000000\n"
              "{a=3, w=4294967280}\n    rw = 4294967280\n    l4=3000000000\n    lb={3,4294967280}\n")
        << (*opts ? "without the optimizer" : "optimized");
}

// A char or short that lives in a register, of the stopped function or of
// a caller (whose register a newer frame saved), takes an assigned value
// the way the program keeps it there, extended to the whole register: the
// program then computes with the value written (-1 + 1 is 0, not 256).
const char *const kRegProgram = R"(int out1, out2, out3, out4, out5, out6;
void mark(void) {}
void inner(int k) { mark(); }
int f(int k) {
  signed char c = (signed char)k;
  unsigned char u = (unsigned char)k;
  short s = (short)k;
  unsigned short h = (unsigned short)k;
  mark();
  out1 = c + 1; out2 = u + 1; out3 = s + 1; out4 = h + 1;
  return c;
}
int g(int k) {
  signed char c = (signed char)k;
  short s = (short)k;
  inner(k);
  out5 = c + 1; out6 = s + 1;
  return c;
}
int main(void) { return f(5) + g(6); }
)";

TEST(XOnCPrograms, AnAssignedRegisterVariableIsTheProgramsValue) {
  for (const char *opts : {"", "-no "})
    EXPECT_EQ(session("move /u\nx c = -1, u = 300, s = 70000, h = -1\ngo\nmove /u\nmove /u\nx c = -128, s = -2\ngo\n"
                      "x out1, out2, out3, out4, out5, out6\n",
                      kDebug + std::string(opts), "b mark", kRegProgram),
              "    c = -1 = -1\n    u = 300 = 44\n    s = 70000 = 4464\n    h = -1 = 65535\n"
              "***** breakpoint at absolute address: 0x100c    \n"
              "    c = -128 = -128\n    s = -2 = -2\n***** illegal instruction at 0x00001008\n"
              "    out1 = 0\n    out2 = 45\n    out3 = 4465\n    out4 = 65536\n    out5 = -127\n    out6 = -1\n")
        << (*opts ? "without the optimizer" : "optimized");
}

// At the function's first line, before its frame is set up, x finds the
// local that the variables list shows, with the same value.
TEST(XOnCPrograms, ALocalAtItsFunctionsFirstLine) {
  for (const char *opts : {"", "-no "}) {
    std::string out = session("x mine\nv /v\n", kDebug + std::string(opts));
    size_t eq = out.find("    mine = "), listed = out.find("    mine=");
    ASSERT_TRUE(eq != std::string::npos && listed != std::string::npos) << opts << out;
    std::string xval = out.substr(eq + 11, out.find('\n', eq) - eq - 11);
    std::string vval = out.substr(listed + 9, out.find('\n', listed) - listed - 9);
    EXPECT_EQ(xval, vval) << opts << out;
  }
}

// Without debug information a name is the program's linker symbol, an
// object of no known type: the debugger takes it as the one byte at its
// address, which on this big-endian target is the high byte of a word
// (s = 0xbe60, a = 0xfffffffe, u = 0xfffffed4, counter = 5). Every way of
// reading it shows that byte, and a write changes that byte alone.
TEST(XOnCPrograms, WithoutDebugInformationANameIsTheByteAtItsAddress) {
  EXPECT_EQ(session("x uc, s, a, u, counter\nx /x s, a, u, tab\nx /d a\nx a + 1, *&a, sizeof(a), &a == &a\n"
                    "if (counter == 0) x 1; else x 0\nx a = 5\nx /x *(int *)&a\nu s = 0x12\n"
                    "x /x *(short *)&s\nm /x counter\n",
                    "-p-ns -p-sr", "b _probe"),
            "    uc = 200\n    s = 190\n    a = 255\n    u = 255\n    counter = 0\n"
            "    s = 0xbe\n    a = 0xff\n    u = 0xff\n    tab = 0x00\n    a = 255\n"
            "    a + 1 = 256\n    *&a = 255\n    sizeof(a) = 1\n    &a == &a = 1\n    1 = 1\n"
            "    a = 5 = 5\n    *(int *)&a = 0x05fffffe\n    s = 190 => 18\n    *(short *)&s = 0x1260\n"
            "counter = 0x00\n");
}

// Without debug information b and w on a function's name take the code
// label the name stands for, as they do on the label's own name, and del
// finds the event by the same name; on a data symbol they watch its byte,
// and a go through code without line records stops (or reports, for w)
// right after the instruction that changed it. total is 3 after probe,
// so the byte set to 9 goes back to 0.
TEST(XOnCPrograms, WithoutDebugInformationBreaksFireWhereTheyShould) {
  struct Case {
    const char *stop, *cmds, *want;
  } cases[] = {
      {"b probe", "b\nw main\nw\ndel probe,main\nb\ndel main\n",
       "(1)    at: _probe (0x101c)  {} (user) (count = 1, left = 1) (on)\n"
       "(2)    at: _main (0x1034)  {} (user) (count = 1, left = 1) (on)\n"
       "#error: no breakpoint\n#error: Unknown Symbol Event: main\n"},
      // Stopped where db /T:W total stops: after the store.
      {"b _probe", "x /q total = 9\nb total\ngo\nx /x $pc\nx total\n",
       "total   {} (user) (count = 1, left = 1) (on)\ntotal modified????\n    $pc = 0x00001030\n    total = 0\n"},
      {"b _probe", "x /q total = 9\nw *(int *)&total\nw total\ngo\nx /x *(int *)&total\n",
       "*(int *)&total   {} (user) (count = 1, left = 1) (on)\ntotal   {} (user) (count = 1, left = 1) (on)\n"
       "*(int *)&total modified????\ntotal modified????\n***** illegal instruction at 0x00001008\n"
       "    *(int *)&total = 0x00000003\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(session(c.cmds, "-p-ns -p-sr", c.stop), c.want) << c.stop << "; " << c.cmds;
}

}  // namespace
