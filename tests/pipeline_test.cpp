// Small C programs built as a user builds them: tpppc with 4-byte pointers,
// tgppc, optionally toppc, tappc, then tlppc with the start-up code and the
// jump-table routine of tests/pipeline, and run on the simulator until the
// start-up code's stop word; main's result in r3 must be the known one. Each
// program runs as Book E code and as VLE code, each with and without the
// optimizer, and once with debug information. The same sources built by the
// cross gcc and run under qemu-ppc must give the same result, which keeps the
// table of results honest. Programs made from seeds run the four ways against
// the cross gcc's result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

using testkit::RunResult;
using testkit::TempDir;

struct Program {
  const char *name;            // tests/pipeline/<name>.c
  int32_t result;              // what main returns
  const char *parser = "";     // one option word for tpppc (tqppc -p<word>)
};

const Program kPrograms[] = {
    {"loops", 38910},        {"switches", 125893},     {"blockcopy", 742},
    {"bitfields", 1520120},  {"chars", 2117759},       {"statics", 660},
    {"expressions", 33222},  {"pointers", -4041},      {"pressure", 178375123},
    {"initlocals", 282097},
    {"recursion", 2910911},  {"manyargs", 60303},      {"structval", 2407539},
    {"livecall", 1563558},   {"callloops", 100462261}, {"manylive", 12577},
    {"copyrotate", 10378},
    // Programs that once came out wrong or were refused; each returns 0.
    {"convcompare", 0},      {"narrowmul", 0},         {"promotediv", 0},
    {"zeroleft", 0},         {"gotoinside", 0},        {"fieldmask", 0},
    {"overlapresult", 0},    {"protodefs", 0},         {"constptr", 0},
    {"elided", 0},           {"rescan", 0},            {"memberindex", 0},
    {"volatileloop", 0},     {"copyloop", 0},          {"localunion", 0},
    {"gotoloop", 0},         {"narrowassign", 0},      {"knowncompare", 0},
    {"foldwide", 0},         {"narrowunary", 0},       {"signedfields", 0},
    {"fieldpromote", 0},     {"widestrings", 0},       {"fieldloop", 0},
    {"knownunsigned", 0},    {"narrowdivide", 0},      {"divideall", 0},
    {"chardivisor", 0},      {"assignchain", 0},       {"globalindex", 0},
    {"exprorder", 0},        {"decidedeffects", 0},    {"deadloop", 0},
    {"deadinit", 0},         {"zerowidth", 0},         {"indexexit", 0},
    {"unsignedzero", 0},     {"membervalue", 0},       {"fieldtest", 0},
    {"leaveinner", 0},       {"signedwiden", 0},       {"arraycopy", 0},
    {"constfields", 0, "-rb"}, {"longexpansion", 3936},   {"condstore", 0},
    {"narrowand", 0},        {"farbranch", 0},
};

void PrintTo(const Program &p, std::ostream *os) { *os << p.name; }

std::string source(const Program &p) { return testkit::srcdir() + "/tests/pipeline/" + p.name + ".c"; }

RunResult in(const TempDir &d, const std::string &cmd) {
  return testkit::run("cd " + testkit::quote(d.path()) + " && " + cmd);
}

std::string bin(const char *tool) { return testkit::bindir() + "/" + tool + " "; }

// A step that went through without a word: exit code 0 and nothing written
// to either stream.
::testing::AssertionResult quiet(const char *step, const RunResult &r) {
  if (r.status == 0 && r.out.empty() && r.err.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << step << " exited with " << r.status << ":\n" << r.out << r.err;
}

// How a program is built and run.
struct Variant {
  const char *name;
  bool optimize;       // through toppc
  bool vle;            // every function VLE code (vle.h put in front)
  bool debug = false;  // tpppc -x, toppc -x and tappc -x, as the driver's +debug
  bool driver = false; // tqppc with its shipped settings file, as a user runs it
};

// The literal pools' section, when there is one, lies at 0, where "la r2,L"
// (a 16-bit address) reaches them; the Book E code starts at 0x1000 with the
// start-up code, whose word after its bl stops the run: main returned there.
// VLE code lies from 0x2000 on, where __vle__ marks the change of
// instruction set; tgppc -m aligns its functions to words, so that the
// start-up code's bl reaches main.
const char *kPool = "-b .sconst=0 ";
const char *kStopped = "isaprobe: stopped at 0x00001004: unknown instruction 0x00000000\n";
const char *kStack = "0x80000";

// start.o, jrtab.o and vjrtab.o, assembled once for all programs; "" or
// what went wrong.
const TempDir &fixtures(std::string *error) {
  static std::unique_ptr<TempDir> dir;
  static std::string failed;
  if (!dir) {
    dir = std::make_unique<TempDir>();
    for (const char *f : {"start", "jrtab", "vjrtab"}) {
      RunResult r =
          in(*dir, bin("tappc") + "-o " + f + ".o " + testkit::quote(testkit::srcdir() + "/tests/pipeline/" + f + ".s"));
      if (r.status != 0 || !r.out.empty() || !r.err.empty()) failed += std::string(f) + ".s: " + r.out + r.err;
    }
  }
  *error = failed;
  return *dir;
}

// Compiles src to p.o in d; a step that fails or says anything is a test
// failure.
void compile(const TempDir &d, const std::string &src, const Variant &v, const std::string &popt) {
  if (v.driver) {
    testkit::writefile(d.file("p.c"), testkit::readfile(src));
    RunResult r = in(d, bin("tqppc") + (popt.empty() ? "" : "-p" + popt + " ") + "p.c");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "p.c:\n");
    return;
  }
  std::string vle = v.vle ? "-h " + testkit::quote(testkit::srcdir() + "/tests/pipeline/vle.h") + " " : "";
  RunResult r = in(d, bin("tpppc") + (v.debug ? "-x " : "") + (popt.empty() ? "" : popt + " ") + "-m 0x3030 " + vle + "-o p.ir " + testkit::quote(src));
  EXPECT_TRUE(quiet("tpppc", r));
  if (r.status != 0) return;
  r = in(d, bin("tgppc") + (v.optimize ? "" : "-no ") + (v.vle ? "-m " : "") + "-o p.s p.ir");
  EXPECT_TRUE(quiet("tgppc", r));
  if (r.status != 0) return;
  std::string text = "p.s";
  if (v.optimize) {
    r = in(d, bin("toppc") + (v.debug ? "-x " : "") + "-o opt.s p.s");
    EXPECT_TRUE(quiet("toppc", r));
    if (r.status != 0) return;
    text = "opt.s";
  }
  r = in(d, bin("tappc") + (v.debug ? "-x " : "") + "-o p.o " + text);
  EXPECT_TRUE(quiet("tappc", r)) << testkit::readfile(d.file(text));
}

// Links p.o in d after the fixtures and runs it; main's result must be want.
void linkrun(const TempDir &d, const TempDir &fx, const Variant &v, int32_t want, const std::string &what) {
  std::string f = testkit::quote(fx.path()) + "/";
  bool pool = in(d, testkit::tooldir() + "/odump -n p.o").out.find(" .sconst ") != std::string::npos;
  std::string layout = v.vle ? "-b .text=0x1000 -b .vtext=0x2000 -vle .vtext " : "-booke -b .text=0x1000 ";
  RunResult r = in(d, bin("tlppc") + "-o p.out " + layout + (pool ? kPool : "") + f + "start.o " + f +
                          (v.vle ? "vjrtab.o" : "jrtab.o") + " p.o");
  ASSERT_TRUE(quiet("tlppc", r));
  r = in(d, testkit::tooldir() + "/isaprobe run -v " + (v.vle ? "0x2000" : "0xffffffff") + " p.out r1=" + kStack);
  ASSERT_EQ(r.err, kStopped) << v.name << ": main did not return\n" << r.out;
  size_t at = r.out.find("\nr3=");
  ASSERT_NE(at, std::string::npos) << r.out;
  int32_t r3 = (int32_t)strtoul(r.out.c_str() + at + 4, nullptr, 16);
  EXPECT_EQ(r3, want) << v.name << " " << what;
}

// Builds src one way and runs it; skipped while the chain cannot build it.
void buildrun(const std::string &src, const Variant &v, int32_t want, const std::string &what,
              const std::string &popt = "") {
  std::string error;
  const TempDir &fx = fixtures(&error);
  ASSERT_EQ(error, "");
  TempDir d;
  compile(d, src, v, popt);
  if (::testing::Test::HasFailure()) return;   // a step before already failed
  linkrun(d, fx, v, want, what);
}

const Variant kVariants[] = {
    {"Book E, tgppc -no", false, false},
    {"Book E, tgppc and toppc", true, false},
    {"VLE, tgppc -no", false, true},
    {"VLE, tgppc and toppc", true, true},
};
const Variant kDebug = {"Book E with debug information, tgppc and toppc", true, false, true};
const Variant kDriver = {"Book E, tqppc", true, false, false, true};

// The reference build: no C library, so the program runs on its own start-up
// code (gcc_start.c), which writes main's whole result as four bytes and
// exits with it. Answers "" or why there is no reference.
std::string reference(const TempDir &d, const std::string &src, int32_t *value, int *status) {
  for (const char *tool : {"powerpc-linux-gnu-gcc", "qemu-ppc"})
    if (!testkit::havetool(tool)) return std::string(tool) + " is not installed: no reference run";
  RunResult r = in(d, "powerpc-linux-gnu-gcc -O0 -fsigned-char -static -nostdlib -ffreestanding -o ref " +
                          testkit::quote(src) + " " +
                          testkit::quote(testkit::srcdir() + "/tests/pipeline/gcc_start.c") + " -lgcc");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  if (r.status != 0) return "";
  r = in(d, "qemu-ppc ./ref > result");
  std::string bytes = testkit::readfile(d.file("result"));
  EXPECT_EQ(bytes.size(), 4u) << r.out << r.err;
  uint32_t v = 0;
  for (char c : bytes) v = v << 8 | (uint8_t)c;
  *value = (int32_t)v;
  *status = r.status;
  return "";
}

class Pipeline : public ::testing::TestWithParam<Program> {};

void buildrun(const Program &p, const Variant &v) { buildrun(source(p), v, p.result, p.name, p.parser); }

TEST_P(Pipeline, Direct) { buildrun(GetParam(), kVariants[0]); }
TEST_P(Pipeline, Optimized) { buildrun(GetParam(), kVariants[1]); }
TEST_P(Pipeline, Vle) { buildrun(GetParam(), kVariants[2]); }
TEST_P(Pipeline, VleOptimized) { buildrun(GetParam(), kVariants[3]); }
TEST_P(Pipeline, Debug) { buildrun(GetParam(), kDebug); }
TEST_P(Pipeline, Driver) { buildrun(GetParam(), kDriver); }

// The table's result is the cross gcc's.
TEST_P(Pipeline, Reference) {
  const Program &p = GetParam();
  TempDir d;
  int32_t value = 0;
  int status = -1;
  std::string why = reference(d, source(p), &value, &status);
  if (!why.empty()) GTEST_SKIP() << why;
  if (HasFailure()) return;
  EXPECT_EQ(value, p.result);
  EXPECT_EQ(status, p.result & 255);
}


// A structure argument too large for the 16-bit displacements and stack
// adjustments is the generator's own error, with the function and line, and
// the driver leaves no object; the assembler never sees the text.
TEST(PipelineLimits, HugeStructureArgument) {
  TempDir d;
  testkit::writefile(d.file("big.c"),
                     "struct Big { char pad[65536]; int last; };\n"
                     "struct Big big;\n"
                     "int take(struct Big b) { return b.last; }\n"
                     "int main(void) { return take(big); }\n");
  RunResult r = in(d, bin("tqppc") + "big.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out + r.err,
            "big.c:\n#error tgppc big.c:3\ttake() argument area too large\n"
            "#error tgppc big.c:4\tmain() argument area too large\n");
  EXPECT_FALSE(testkit::exists(d.file("big.o")));
}

// A file whose code needs more labels than 16 bits number: each comparison
// used as a value takes two generated labels, and 17,000 of them take the
// label numbers past 65535, where the labels written cut to 16 bits came
// back as labels defined twice. Built directly and through the optimizer,
// it must run to its known result.
TEST(PipelineLimits, ManyGeneratedLabels) {
  TempDir d;
  std::string text, calls;
  int32_t want = 0;
  for (int f = 0; f < 170; f++) {
    text += "int f" + std::to_string(f) + "(int a)\n{\n    int s = 0;\n";
    for (int j = 0; j < 100; j++) text += "    s += a < " + std::to_string(j) + ";\n";
    text += "    return s;\n}\n";
    calls += "    r += f" + std::to_string(f) + "(" + std::to_string(f % 100) + ");\n";
    want += 99 - f % 100;
  }
  text += "int main(void)\n{\n    int r = 0;\n" + calls + "    return r;\n}\n";
  testkit::writefile(d.file("labels.c"), text);
  for (const Variant &v : {kVariants[0], kVariants[1]}) {
    buildrun(d.file("labels.c"), v, want, "labels.c");
    if (HasFailure()) return;
  }
}

// Programs made from a seed: unsigned, char, short, structure and array
// arithmetic (no undefined behaviour: unsigned operations, divisors made odd,
// shift counts masked), ifs, counted loops, switches, structure copies,
// pointer walks and calls. The cross gcc's result is the expected one.
class Maker {
 public:
  explicit Maker(uint32_t seed) : x_(seed * 2654435761u + 0x9E3779B9u) {}

  std::string program() {
    std::string body;
    for (int n = 6 + (int)pick(8); n > 0; n--) statement(0, "    ", body);
    std::string t =
        "struct S { unsigned a; unsigned short b; unsigned char c; } st, st2;\n"
        "struct B { unsigned v[5]; } big[3];\n"
        "unsigned g0 = " + num(1000) + "u, g1 = " + num(1000) + "u, g2 = " + num(1000) + "u;\n"
        "unsigned arr[8] = {";
    for (int i = 0; i < 8; i++) t += (i ? ", " : " ") + num(100000) + "u";
    t += " };\nunsigned sarr[8];\n"
         "unsigned h0(unsigned a, int b) { unsigned t = a; int i; for (i = 0; i < 3; i++) t = t * 7u + (unsigned)b;"
         " return t ^ g0; }\n"
         "unsigned h1(unsigned a, int b) { switch (a & 3u) { case 0: return a + 1u; case 1: return (unsigned)b * 3u;"
         " case 2: return g1; } return a >> 1; }\n"
         "unsigned h2(unsigned a, int b) { g2 += a; return a < (unsigned)b ? a : (unsigned)b; }\n"
         "int main(void)\n{\n    unsigned u0 = " + num(50000) + "u, u1 = " + num(50000) + "u, u2 = " + num(50000) +
         "u, u3 = " + num(50000) + "u, *p;\n    signed char c0 = " + snum(128) + ", c1 = " + snum(128) +
         ";\n    short s0 = " + snum(32768) + ", s1 = " + snum(32768) + ";\n    unsigned char b0 = " + num(256) +
         ", b1 = " + num(256) + ";\n    unsigned short loc[4] = { 1, 2, 3, 4 };\n    int i0, i1, i2;\n"
         "    unsigned h = 0;\n    st.a = " + num(100000) + "u; st.b = " + num(65536) + "u; st.c = " + num(256) +
         "u;\n" + body +
         "    for (i0 = 0; i0 < 8; i0++) h = h * 31u + arr[i0] + sarr[i0];\n"
         "    for (i0 = 0; i0 < 3; i0++) for (i1 = 0; i1 < 5; i1++) h = h * 7u + big[i0].v[i1];\n"
         "    h = h * 31u + u0 + u1 + u2 + u3 + (unsigned)c0 + (unsigned)c1 + (unsigned)s0 + (unsigned)s1 + b0 + b1"
         " + g0 + g1 + g2 + st.a + st.b + st.c + st2.a + st2.b + st2.c + loc[0] + loc[3];\n"
         "    return (int)(h & 0x7fffffffu);\n}\n";
    return t;
  }

 private:
  uint32_t x_;
  uint32_t pick(uint32_t n) {
    x_ ^= x_ << 13, x_ ^= x_ >> 17, x_ ^= x_ << 5;
    return x_ % n;
  }
  std::string num(uint32_t n) { return std::to_string(pick(n)); }
  std::string snum(uint32_t n) { return std::to_string((int32_t)pick(2 * n) - (int32_t)n); }
  std::string one(std::initializer_list<const char *> l) { return *(l.begin() + pick((uint32_t)l.size())); }
  std::string var() { return one({"u0", "u1", "u2", "u3"}); }
  std::string narrow() { return one({"c0", "c1", "s0", "s1", "b0", "b1"}); }

  std::string leaf() {
    switch (pick(8)) {
      case 0: return one({"1u", "3u", "7u", "100u", "255u", "1000u", "65535u", "70000u", "305419896u"});
      case 1: return "(unsigned)" + narrow();
      case 2: return one({"g0", "g1", "g2"});
      case 3: return "arr[" + var() + " & 7]";
      case 4: return "st." + one({"a", "b", "c"});
      case 5: return "sarr[" + num(8) + "]";
      default: return var();
    }
  }
  std::string expr(int depth) {
    if (depth > 2 || pick(10) < 3) return leaf();
    std::string a = expr(depth + 1), b = expr(depth + 1);
    switch (pick(12)) {
      case 0: return "(" + a + " / (" + b + " | 1u))";
      case 1: return "(" + a + " % (" + b + " | 1u))";
      case 2: return "(" + a + " << (" + b + " & 15u))";
      case 3: return "(" + a + " >> (" + b + " & 15u))";
      case 4: return "(unsigned)(" + a + " " + one({"<", ">", "<=", ">=", "==", "!="}) + " " + b + ")";
      case 5: return "(" + a + " > " + b + " ? " + expr(depth + 1) + " : " + leaf() + ")";
      default: return "(" + a + " " + one({"+", "-", "*", "&", "|", "^"}) + " " + b + ")";
    }
  }
  void statement(int depth, const std::string &ind, std::string &out) {
    uint32_t k = pick(11);
    std::string in2 = ind + "    ";
    if (depth > 2 || k < 5) {
      std::string target, cast;
      switch (pick(6)) {
        case 0: target = one({"c0", "c1"}), cast = "(signed char)"; break;
        case 1: target = one({"s0", "s1"}), cast = "(short)"; break;
        case 2: target = one({"b0", "b1"}), cast = "(unsigned char)"; break;
        case 3: target = "arr[" + var() + " & 7]"; break;
        case 4: target = "st." + one({"a", "b", "c"}); break;
        default: target = pick(2) ? var() : one({"g0", "g1", "g2"});
      }
      out += ind + target + " " + one({"=", "+=", "^=", "-=", "|="}) + " " + cast + "(" + expr(0) + ");\n";
    } else if (k < 7) {
      out += ind + "if (" + expr(1) + " " + one({"<", ">", "==", "!="}) + " " + expr(1) + ") {\n";
      for (int n = 1 + (int)pick(2); n > 0; n--) statement(depth + 1, in2, out);
      out += ind + "} else {\n";
      for (int n = 1 + (int)pick(2); n > 0; n--) statement(depth + 1, in2, out);
      out += ind + "}\n";
    } else if (k < 9) {
      // Counted loops up and down, and one whose bound is a variable that
      // may be below its start; the index addresses arrays in several ways.
      std::string v = "i" + std::to_string(depth), n = std::to_string(2 + pick(7));
      switch (pick(3)) {
        case 0: out += ind + "for (" + v + " = 0; " + v + " < " + n + "; " + v + "++) {\n"; break;
        case 1: out += ind + "for (" + v + " = " + n + " - 1; " + v + " >= 0; " + v + "--) {\n"; break;
        default: out += ind + "for (" + v + " = 0; " + v + " < (int)(" + var() + " & 7u) - 1; " + v + "++) {\n";
      }
      std::string place = one({"sarr[", "arr["});
      switch (pick(4)) {
        case 0: place += v + "]"; break;
        case 1: place += "7 - " + v + "]"; break;
        case 2: place += "(" + v + " * 3) & 7]"; break;
        default: place += v + " / 2]";
      }
      out += in2 + place + " += " + expr(1) + ";\n";
      for (int m = 1 + (int)pick(2); m > 0; m--) statement(depth + 1, in2, out);
      out += ind + "}\n";
    } else if (k < 10) {
      out += ind + "switch (" + expr(1) + " & 7u) {\n";
      for (int c = 0, n = 0; c < 8 && n < 4; c++) {
        if (pick(2)) continue;
        n++;
        out += ind + "case " + std::to_string(c) + ":\n";
        statement(depth + 1, in2, out);
        out += in2 + "break;\n";
      }
      out += ind + "default:\n";
      statement(depth + 1, in2, out);
      out += ind + "}\n";
    } else {
      switch (pick(5)) {
        case 0: out += ind + "st2 = st;\n" + ind + "st.a += " + leaf() + ";\n"; break;
        case 1:
          out += ind + "big[" + num(3) + "] = big[" + num(3) + "];\n" + ind + "big[" + num(3) + "].v[" + num(5) +
                 "] ^= " + leaf() + ";\n";
          break;
        case 2:
          out += ind + "for (p = &arr[0]; p < &arr[8]; p += " + std::to_string(1 + pick(3)) + ")\n" + in2 +
                 "*p += " + leaf() + ";\n";
          break;
        case 3:
          out += ind + "loc[" + var() + " & 3] = (unsigned short)" + expr(2) + ";\n" + ind + var() + " += loc[" +
                 var() + " & 3];\n";
          break;
        default:
          out += ind + var() + " = " + one({"h0", "h1", "h2"}) + "(" + expr(2) + ", " + narrow() + ") + " + leaf() +
                 ";\n";
      }
    }
  }
};


// Single compound assignments "x OP= r", whose value goes to a global of
// its own: each of the 8 integer types on the
// left, each of the 10 compound operators, a right side of each type given
// as a variable or as a cast constant, and the left side's value known to
// the compiler (an initialised local) or not (a parameter). One program per
// left type prints every case's result (x, then the expression's value); the builds with tqppc (as it is,
// -no, +debug, and VLE code with and without the optimizer) must print the
// cross gcc's lines. The values avoid what C
// leaves undefined (signed overflow, division by zero, shift counts out of
// range); out-of-range conversions to a signed type wrap on both sides.
struct IntType {
  const char *name;
  int bits;
  bool sign;
  std::initializer_list<int64_t> values;
};
const IntType kTypes[] = {
    {"signed char", 8, true, {-128, -100, -7, -1, 0, 1, 3, 57, 127}},
    {"unsigned char", 8, false, {0, 1, 3, 57, 200, 249, 255}},
    {"short", 16, true, {-32768, -1000, -100, -3, -1, 0, 1, 7, 1000, 32767}},
    {"unsigned short", 16, false, {0, 1, 3, 1000, 65533, 65535}},
    {"int", 32, true, {INT32_MIN, -1000000, -100, -7, -1, 0, 1, 3, 100, 1000000, INT32_MAX}},
    {"unsigned", 32, false, {0, 1, 3, 100, 200, 65536, 0x80000000, 4294967246, 4294967295}},
    {"long", 32, true, {INT32_MIN, -1000000, -100, -3, -1, 0, 2, 7, 1000, INT32_MAX}},
    {"unsigned long", 32, false, {0, 1, 7, 100, 1000000, 0x7FFFFFFF, 4294967293, 4294967295}},
};
const char *const kCompound[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^"};

// Whether "x OP= r" with these values is defined in C (int and long 32
// bits; char and short promote to int).
bool defined(const IntType &l, int op, const IntType &r, int64_t x, int64_t y) {
  bool lsigned = l.sign || l.bits < 32, rsigned = r.sign || r.bits < 32;
  std::string o = kCompound[op];
  if (o == "<<" || o == ">>") {
    if (y < 0 || y > 31) return false;
    return o == ">>" || !lsigned || (x >= 0 && (x << y) <= INT32_MAX);
  }
  bool common = lsigned && rsigned;   // both promote to a signed 32-bit type
  int64_t a = x, b = y;
  if (!common) a = (uint32_t)a, b = (uint32_t)b;
  if (o == "/" || o == "%") return b != 0 && !(common && a == INT32_MIN && b == -1);
  if (!common) return true;   // unsigned arithmetic wraps: always defined
  // Both fit in 32 bits here, so the 64-bit product cannot overflow.
  int64_t v = o == "+" ? a + b : o == "-" ? a - b : o == "*" ? a * b : 0;
  return v >= INT32_MIN && v <= INT32_MAX;
}

// The program for the left type t; each case's name, in the order printed.
std::string compoundprogram(int t, std::vector<std::string> *names) {
  const IntType &l = kTypes[t];
  uint32_t x = 12345u + (uint32_t)t * 7919u;
  auto next = [&x]() {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x;
  };
  auto pick = [&next](const IntType &ty) { return *(ty.values.begin() + next() % ty.values.size()); };
  std::string fns, calls;
  int n = 0;
  for (int op = 0; op < 10; op++)
    for (const IntType &r : kTypes)
      for (int known = 0; known < 2; known++)
        for (int sample = 0; sample < 4; sample++) {   // two with a constant right side, two without
          bool constant = sample % 2 == 0, shift = op == 5 || op == 6;
          int64_t a = 1, b = 1;
          for (int tries = 0; tries < 1000; tries++) {
            int64_t a1 = pick(l), b1 = shift ? (int64_t)(next() % 32) : pick(r);
            if (defined(l, op, r, a1, b1)) {
              a = a1, b = b1;
              break;
            }
          }
          std::string f = "c" + std::to_string(n++), lv = "(" + std::string(l.name) + ")" + std::to_string(a) +
                                                        (l.sign ? "" : "u");
          std::string rv = "(" + std::string(r.name) + ")" + std::to_string(b) + (r.sign ? "" : "u");
          if (a == INT32_MIN) lv = "(" + std::string(l.name) + ")(-2147483647 - 1)";
          if (b == INT32_MIN) rv = "(" + std::string(r.name) + ")(-2147483647 - 1)";
          std::string params = known ? "" : std::string(l.name) + " x";
          if (!constant) params += std::string(params.empty() ? "" : ", ") + r.name + " r";
          fns += std::string(l.name) + " " + f + "(" + (params.empty() ? "void" : params) + ") {\n" +
                 (known ? "  " + std::string(l.name) + " x = " + lv + ";\n" : "") + "  value = (unsigned long)(x " +
                 kCompound[op] + "= " + (constant ? rv : "r") + ");\n  return x;\n}\n";
          std::string args = known ? "" : lv;
          if (!constant) args += (args.empty() ? "" : ", ") + rv;
          calls += "  stored = (unsigned long)" + f + "(" + args + ");\n  printf(\"%lx %lx\\n\", stored, value);\n";
          names->push_back(std::string(l.name) + " " + (known ? "known " : "") + std::to_string(a) + " " +
                           kCompound[op] + "= " + (constant ? "constant " : "") + rv);
        }
  return "int printf(const char *format, ...);\nunsigned long stored, value;\n" + fns + "int main(void) {\n" + calls +
         "  return 0;\n}\n";
}

class Generated : public ::testing::TestWithParam<uint32_t> {};

// Each program in the four variants against the cross gcc's result.
TEST_P(Generated, AgreesWithReference) {
  TempDir d;
  std::string src = d.file("p.c");
  testkit::writefile(src, Maker(GetParam()).program());
  int32_t want = 0;
  int status = -1;
  std::string why = reference(d, src, &want, &status);
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_FALSE(HasFailure()) << testkit::readfile(src);
  for (const Variant &v : kVariants) {
    buildrun(src, v, want, "seed " + std::to_string(GetParam()));
    if (HasFailure()) {
      ADD_FAILURE() << testkit::readfile(src);
      return;
    }
  }
}


std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> v;
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) v.push_back(text.substr(at, nl - at));
  return v;
}

// Text printed into the run-time file's buffer by the program built in d:
// out_len and out_text from the map, their bytes from the run.
std::string printed(const TempDir &d, std::string *why, const char *vle = "0xffffffff") {
  std::string map = testkit::readfile(d.file("p.map")), len, text;
  for (const std::string &line : lines(map)) {
    if (line.find(" _out_len ") != std::string::npos) len = line.substr(2, 8);
    if (line.find(" _out_text ") != std::string::npos) text = line.substr(2, 8);
  }
  RunResult r = in(d, testkit::tooldir() + "/isaprobe run -v " + vle + " -n 100000000 -m 0x" + len + ",4 -m 0x" + text +
                          ",8192 p.out r1=0x1000000");
  if (r.err != "isaprobe: stopped at 0x00008004: unknown instruction 0x00000000\n") return *why = r.err, "";
  std::string hex, out;
  for (size_t at = 0; (at = r.out.find("mem ", at)) != std::string::npos; at += 4)
    hex += r.out.substr(at + 13, r.out.find('\n', at) - at - 13);
  size_t n = hex.size() < 8 ? 0 : strtoul(hex.substr(0, 8).c_str(), nullptr, 16);
  for (size_t k = 0; k < n && 8 + 2 * k + 2 <= hex.size(); k++)
    out += (char)strtoul(hex.substr(8 + 2 * k, 2).c_str(), nullptr, 16);
  return out;
}

class Compound : public ::testing::TestWithParam<int> {};

TEST_P(Compound, AgreesWithReference) {
  for (const char *tool : {"powerpc-linux-gnu-gcc", "qemu-ppc"})
    if (!testkit::havetool(tool)) GTEST_SKIP() << tool << " is not installed: no reference run";
  std::string error;
  const TempDir &fx = fixtures(&error);
  ASSERT_EQ(error, "");
  std::vector<std::string> names;
  TempDir d;
  testkit::writefile(d.file("p.c"), compoundprogram(GetParam(), &names));
  std::string rt = testkit::srcdir() + "/tests/csmith/output.c";
  RunResult r = in(d, "powerpc-linux-gnu-gcc -std=c89 -pedantic-errors -fsigned-char -fno-builtin -O0 -static "
                      "-nostdlib -ffreestanding -o ref p.c " + testkit::quote(rt) + " -lgcc && qemu-ppc ./ref");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> want = lines(r.out);
  ASSERT_EQ(want.size(), names.size());
  // Each build of the cases; a VLE one makes every function VLE code,
  // placed where the simulator decodes VLE, the run-time file's too: a
  // return from Book E code drops the low bits of a VLE return address.
  std::string vleflags = "-p-h" + testkit::quote(testkit::srcdir() + "/tests/pipeline/vle.h") + " -g-m ";
  r = in(d, "cp " + testkit::quote(rt) + " rt.c && " + bin("tqppc") + "rt.c && cp rt.c vrt.c && " + bin("tqppc") +
                vleflags + "vrt.c");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string f = testkit::quote(fx.path()) + "/";
  struct Way {
    std::string flags;
    bool vle;
  };
  for (const Way &way : {Way{"", false}, Way{"-no ", false}, Way{"+debug ", false}, Way{vleflags, true},
                         Way{vleflags + "-no ", true}}) {
    const std::string &flags = way.flags;
    std::string layout = way.vle ? "-b .vtext=0x40000 -vle .vtext " : "-booke ";
    r = in(d, bin("tqppc") + flags + "p.c && " + bin("tlppc") + "-o p.out " + layout + "-b .sconst=0 -b .text=0x8000 " +
                  "-b .data=0x100000 -m p.map " + f + "start.o " + f + (way.vle ? "vjrtab.o vrt.o" : "jrtab.o rt.o") + " p.o");
    ASSERT_EQ(r.status, 0) << flags << r.out << r.err;
    std::string why;
    std::vector<std::string> got = lines(printed(d, &why, way.vle ? "0x40000" : "0xffffffff"));
    ASSERT_EQ(got.size(), want.size()) << flags << why;
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], want[i]) << "tqppc " << flags << names[i];
  }
}

INSTANTIATE_TEST_SUITE_P(LeftTypes, Compound, ::testing::Range(0, 8));

INSTANTIATE_TEST_SUITE_P(Programs, Pipeline, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program> &i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Seeds, Generated, ::testing::Range(1u, 33u));

}  // namespace
