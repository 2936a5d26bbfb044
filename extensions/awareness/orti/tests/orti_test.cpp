// The ORTI reader, its log and the check, through awareprobe.
#include <gtest/gtest.h>

#include <string>

#include "awaretest.h"

using testkit::quote;
using testkit::readfile;
using testkit::RunResult;
using testkit::TempDir;
using testkit::writefile;

namespace {

// awareprobe orti on text written as k.ort in dir, from dir.
RunResult orti(const TempDir &dir, const std::string &text, const std::string &program = "") {
  // The file is written into dir and the probe is started from there under its bare name, so the
  // log's first line reads "FILE: k.ort" whatever the directory is called, and ORTI.LOG and
  // ORTICHK.LOG are found in dir afterwards.
  writefile(dir.file("k.ort"), text);
  return testkit::run("cd " + quote(dir.path()) + " && " + quote(testkit::tooldir() + "/awareprobe") + " orti k.ort" +
                      (program.empty() ? "" : " " + quote(program)));
}

// Shared by the dump test and by OrtiCheck, so its formulas must name globals of the program built
// in SetUp: tcb_prio, tcb_st and stack. RUNNINGTASK holds an unbalanced parenthesis on purpose: it
// is a STRING, and the check must let it pass. TASK has two sections, and STACK's formula stands
// on the line after its "=".
const char *const kGood =
    "VERSION {\n"
    "  KOIL = \"2.1\";\n"
    "  OSSEMANTICS = \"ORTI\", \"2.1\";\n"
    "};\n"
    "IMPLEMENTATION Demo_OS {\n"
    "  OS {\n"
    "    STRING RUNNINGTASK, \"running task\";  // a comment\n"
    "  };\n"
    "  TASK {\n"
    "    TOTRACE UINT16 PRIO, \"priority\";\n"
    "  };\n"
    "  /* a block comment\n"
    "     over two lines */ TASK {\n"
    "    ENUM UINT8 [\n"
    "      \"RUNNING\" = 0,\n"
    "      \"READY\" = 1\n"
    "    ] STATE;\n"
    "    ENUM \"unsigned char\" [ \"ON\" = \"1\" ] MODE , \"mode\";\n"
    "    ADDRESS STACK;\n"
    "  };\n"
    "};\n"
    "TASK t1 {\n"
    "  PRIO = \"tcb_prio\";\n"
    "  STATE = \"tcb_st\";\n"
    "  MODE = \"tcb_st\";\n"
    "  STACK =\n"
    "    \"stack\";\n"
    "};\n"
    "OS os { RUNNINGTASK = \"not a formula (\"; };\n";

// The version goes to standard output, where OSSEMANTICS is printed as SEMANTICS, while the model
// goes to ORTI.LOG. A change to either text has to be made here too, as both are compared whole.
TEST(OrtiReader, ParsesTheFileEchoesTheVersionAndDumpsTheModel) {
  TempDir dir;
  RunResult r = orti(dir, kGood);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\nVERSION {\n\tKOIL=\"2.1\";\n\tSEMANTICS=\"ORTI\",\"2.1\"\n\t};\n\n");
  // Objects follow the order of the IMPLEMENTATION, not that of the instances: os is defined after
  // t1 but is dumped first. The fields of the two TASK sections come out under one heading, PRIO
  // before STATE. Formulas lose their quotes, and a field without a description shows "(null)".
  EXPECT_EQ(readfile(dir.file("ORTI.LOG")),
            "FILE: k.ort \n"
            "\nIMPLEMENTATION: Demo_OS\n"
            "\nIMPLEMENTATION: DONE\n\n"
            "\nOBJECT: OS \n"
            "\n\tINSTANCE: os \n"
            "\t\tRUNNINGTASK (STRING) not a formula ( \"running task\"\n"
            "\nOBJECT: TASK \n"
            "\n\tINSTANCE: t1 \n"
            "\t\tTOTRACE PRIO (UINT16) tcb_prio \"priority\"\n"
            "\t\tSTATE (ENUM UINT8[\n\t\t\tRUNNING=0,\n\t\t\tREADY=1\n\t\t\t]) tcb_st \"(null)\"\n"
            "\t\tMODE (ENUM unsigned char[\n\t\t\tON=1\n\t\t\t]) tcb_st \"mode\"\n"
            "\t\tSTACK (ADDRESS) stack \"(null)\"\n");
}

// A type word such as UINT8 may also be a field's name. Two instances with the same name are both
// kept, in file order, and the second, which sets nothing, is dumped as a heading alone.
TEST(OrtiReader, FileWithoutVersionAndRepeatedInstances) {
  TempDir dir;
  RunResult r = orti(dir, "IMPLEMENTATION x { T { UINT8 UINT8; }; }; T a { UINT8 = \"1\"; }; T a { };\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(readfile(dir.file("ORTI.LOG")),
            "FILE: k.ort \n\nIMPLEMENTATION: x\n\nIMPLEMENTATION: DONE\n\n"
            "\nOBJECT: T \n\n\tINSTANCE: a \n\t\tUINT8 (UINT8) 1 \"(null)\"\n\n\tINSTANCE: a \n");
}

// Each text breaks one rule and must give exactly one error. The line number is where the reader
// stood when it gave up, which can lie after the construct at fault: a body left open is reported
// at the last line read.
TEST(OrtiReader, EachErrorEndsTheParseWithItsLine) {
  const std::string impl = "IMPLEMENTATION x {\n T { UINT8 A; };\n};\n";
  struct Case {
    std::string text, error;
  } cases[] = {
      {"OS { };\n", "!!!!!#ERROR 10: Missing: IMPLEMENTATION SPECIFICATION\n"},
      {"IMPLEMENTATION", "!!!!!#ERROR 11 at line 1: Missing name for IMPLEMENTATION\n"},
      {"IMPLEMENTATION x {\n T { UINT8 A; };\n", "!!!!!#ERROR 11 at line 2: Incomplete Specification for IMPLEMENTATION:\n"},
      {impl + "U u { };\n", "!!!!!#ERROR 12 at line 4: Illegal Object FOR IMPLEMENATION: U u { };\n"},
      {"IMPLEMENTATION x { T { UINT8 A; }; } T t { };\n", "!!!!!#ERROR 14 at line 1: Missing ; for IMPLEMENTATION\n"},
      {"IMPLEMENTATION x { T UINT8 A; }; };", "!!!!!#ERROR 100 at line 1: Incorrect OS SpecificationMissing '{'\n"},
      {"IMPLEMENTATION x { T { UINT8 A;\n", "!!!!!#ERROR 101 at line 1: Missing '}'  In OS Specification\n"},
      // The description after a section's closing brace is not taken.
      {"IMPLEMENTATION x {\n T { UINT8 A; }, \"tasks\";\n};\n",
       "!!!!!#ERROR 102 at line 2: Missing ; for  OS Specification\n"},
      {"IMPLEMENTATION x { T { UINT64 A; }; };\n", "!!!!!#ERROR 200 at line 1: Wrong type: A\n"},
      {"IMPLEMENTATION x { T { TOTRACE", "!!!!!#ERROR 201 at line 1: Incomplete Field \n"},
      {"IMPLEMENTATION x { T { ENUM UINT8 \"a\" = 1 ] A; }; };", "!!!!!#ERROR 300 at line 1: Missing '[' for ENUM: \"a\"\n"},
      {"IMPLEMENTATION x { T { ENUM [ \"a\" = 1 A; }; };", "!!!!!#ERROR 301 at line 1: Missing ']' for ENUM: A\n"},
      {"IMPLEMENTATION x { T { ENUM [ \"a\" = 1 ] A }; };", "!!!!!#ERROR 302 at line 1: Missing ';' for ENUM: }\n"},
      {"IMPLEMENTATION x { T { ENUM [ \"a\" 1 ] A; }; };", "!!!!!#ERROR 303 at line 1: Missing '=' for ENUM: 1\n"},
      {"IMPLEMENTATION x { T { ENUM [ a = 1 ] A; }; };", "!!!!!#ERROR 304 at line 1: Missing field Name for ENUM \n"},
      {"IMPLEMENTATION x { T { CTYPE \"unsigned char\" A; }; };",
       "!!!!!#ERROR 1000 at line 1: Wrong type specificationIMPLEMENTATION x { T { CTYPE \"unsigned char\" A; }; };\n"},
      {"VERSION KOIL", "!!!!!#ERROR 400 at line 1: Wrong Version specification needs { not: KOIL\n"},
      {"VERSION { KOIL = \"2\"; OSSEMANTICS = \"a\" \"b\";", "!!!!!#ERROR 407 at line 1: Wrong OSSEMANTICS specification needs , not: \"b\"\n"},
      {"VERSION { KOIL = \"2\" OSSEMANTICS", "!!!!!#ERROR 403 at line 1: Wrong KOIL specification needs ; not: OSSEMANTICS\n"},
      {"VERSION { KOIL = \"2\"; SEM", "!!!!!#ERROR 404 at line 1: Wrong VERSION specification needs OSSEMANNTICS not: SEM\n"},
      {"VERSION { KOIL = \"2\"; OSSEMANTICS = a, b };", "!!!!!#ERROR 409 at line 1: INCORRECT VERSION Specification\n"},
      {impl + "T t u", "!!!!!#ERROR 1001 at line 4: Missing '{' in OS definition\n"},
      {impl + "T t {\n A = \"1\";\n", "!!!!!#ERROR 1002 at line 5: Missing '}'  In OS Definition\n"},
      {impl + "T t { A = \"1\"; }\n", "!!!!!#ERROR 1003 at line 4: Missing ; for  OS Definition\n"},
      {impl + "T t { B = \"1\"; };\n", "!!!!!#ERROR 1004 at line 4: Illegal PARAMETER for  OS Definition\n"},
      {impl + "T t { A \"1\"; };\n", "!!!!!#ERROR 1005 at line 4: Missing '=' for  OS Definition\n"},
      // The formula must start on the line of its "=" unless that ends it.
      {impl + "T t { A = \n \"1\"; };\n", "!!!!!#ERROR 1006 at line 4: Parameter definition error in  OS Definition\n"},
      // Two slashes inside a formula start a comment: the formula loses its end.
      {impl + "T t { A = \"a//b\"; };\n", "!!!!!#ERROR 1007 at line 4: Missing ';' in  OS Definition\n"},
      // A line of 1,500 characters is read as two lines.
      {impl + std::string(1500, ' ') + "\nT t { B", "!!!!!#ERROR 1004 at line 6: Illegal PARAMETER for  OS Definition\n"},
  };
  // A fresh directory for each case keeps the log of an earlier case from being read as the result
  // of this one.
  for (const Case &c : cases) {
    TempDir dir;
    RunResult r = orti(dir, c.text);
    EXPECT_EQ(r.status, 1) << c.text;
    std::string log = readfile(dir.file("ORTI.LOG"));
    // What precedes the mark depends on how far the parse got, so it is cut off. The rest is
    // compared up to the end of the log, which also proves that nothing is written after the
    // error. Without a mark the whole log is compared, and the failure message shows it.
    size_t at = log.find("!!!!!");
    EXPECT_EQ(at == std::string::npos ? log : log.substr(at), c.error) << c.text;
  }
  // The helper orti() would create its input, so the missing file needs a direct run.
  TempDir dir;
  RunResult r = testkit::run("cd " + quote(dir.path()) + " && " + quote(testkit::tooldir() + "/awareprobe") +
                             " orti missing.ort");
  EXPECT_EQ(r.status, 1);
  // The log is begun before the input is opened, so it names the file even when that fails.
  EXPECT_EQ(readfile(dir.file("ORTI.LOG")), "FILE: missing.ort \n!!!!!#ERROR 2: can't open file: missing.ort\n");
}

// A small program with debug information whose globals the formulas read.
class OrtiCheck : public ::testing::Test {
 protected:
  TempDir dir;
  // Path of the linked k.out, set by SetUp; passing it to orti() as the third argument turns on
  // the check of the formulas.
  std::string program;
  void SetUp() override {
    RunResult r = awaretest::buildprogram(dir, "int tcb_prio = 3;\nunsigned char tcb_st = 1;\nint stack[4];\n"
                                               "int main(void) { return tcb_prio + tcb_st; }\n");
    // A fatal failure here keeps the test body from running, so a broken build shows up as the
    // tools' own output and not as formula errors.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    program = dir.file("k.out");
  }
};

// kGood parses and its formulas all evaluate against the program, including stack, an array. The
// log must exist and be empty, which is why existence is tested apart from the content.
TEST_F(OrtiCheck, ValidFormulasGiveAnEmptyLogAndNoBox) {
  RunResult r = orti(dir, kGood, program);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(testkit::exists(dir.file("ORTICHK.LOG")));
  EXPECT_EQ(readfile(dir.file("ORTICHK.LOG")), "");
  EXPECT_EQ(r.err.find("ERRORS IN ORTI FILE"), std::string::npos) << r.err;
}

TEST_F(OrtiCheck, FailuresAreLoggedInModelOrderWithOneBox) {
  // The enumeration on a C type is evaluated as "(unsigned char) (formula)";
  // an item value and a STRING are looked at as the check says.
  RunResult r = orti(dir,
                     "IMPLEMENTATION x {\n"
                     " T { ENUM \"unsigned char\" [ \"A\" = 1, \"B\" = nothere ] E; UINT32 U; STRING S; };\n"
                     "};\n"
                     "T t {\n"
                     " E = \"tcb_st +\";\n"
                     " U = \"tcb_prio\";\n"
                     " S = \"(((\";\n"
                     " U = \"missing_var\";\n"
                     "};\n",
                     program);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readfile(dir.file("ORTICHK.LOG")),
            "AT Line:2 ERROR EVALUATING ENUMFIELD:  nothere\n"
            "AT Line:5 ERROR EVALUATING ENUM ITEMVAL:  tcb_st +\n"
            "AT Line:8 ERROR EVALUATING ITEMVAL:  missing_var\n");
  size_t first = r.err.find("Error: ERRORS IN ORTI FILE ..... ");
  EXPECT_NE(first, std::string::npos) << r.err;
  // The first match starts with "Error: ", 7 characters long, so its "ERRORS" begins at first + 7.
  // Searching from first + 10 lands inside that word and can find only a second box.
  EXPECT_EQ(r.err.find("ERRORS IN ORTI FILE", first + 10), std::string::npos) << r.err;
}

TEST(AwareProbe, BadArgumentsGiveTheUsage) {
  // The arguments are left unquoted so that the shell splits them; the empty string runs the probe
  // with none. The field cases lack the register value, give one that is no number, or have one
  // argument too many. Status 2 sets wrong usage apart from the 1 of a failed parse or check.
  for (const char *args : {"", "orti", "field 7 4", "field 7 4 zz", "field 7 4 1 2 3", "nothing"}) {
    RunResult r = testkit::run(quote(testkit::tooldir() + "/awareprobe") + " " + args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("usage: awareprobe"), std::string::npos) << args;
  }
}

}  // namespace

namespace {

TEST(IoFields, ValueMaximumAndInsertion) {
  struct Case {
    // args is H, L, the register's value and, if wanted, a value to insert; without the fourth no
    // insert line is printed. For "7 4 0xa5 3" the field is bits 7 to 4: 0xa5 >> 4 is 0xa, and
    // putting 3 there gives 0x35. Numbers follow C's prefixes, so 017 and 010 are 15 and 8.
    const char *args, *out;
  } cases[] = {
      {"7 4 0xa5 3", "value 0xa\nmax 0xf\ninsert 0x35\n"},
      {"0x20 0x0101 0x0100 1", "value 0x2\nmax 0x3\ninsert 0x1\n"},
      {"0x20 0x00f0 0x1234", "value 0x3\nmax 0xf\n"},
      {"3 0 0 0x1f", "value 0x0\nmax 0xf\ninsert 0x1f\n"},   // the caller masks an edited value
      {"31 0 0xdeadbeef 5", "value 0xdeadbeef\nmax 0xffffffff\ninsert 0x5\n"},
      {"0x20 0xffffffff 7", "value 0x7\nmax 0xffffffff\n"},
      {"40 33 0xffffffff 1", "value 0x0\nmax 0xff\ninsert 0xffffffff\n"},   // past the register: nothing
      {"2 5 0xff 0", "value 0x0\nmax 0x0\ninsert 0xff\n"},                   // L above H: an empty field
      {"017 010 0xff00", "value 0xff\nmax 0xff\n"},
  };
  for (const Case &c : cases) {
    RunResult r = testkit::run(quote(testkit::tooldir() + "/awareprobe") + " field " + c.args);
    EXPECT_EQ(r.status, 0) << c.args << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

}  // namespace
