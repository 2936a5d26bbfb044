// The intermediate file as tpppc writes it so far: the header from the
// options, and assembler blocks at file level.
#include "fixture.h"
#include "lexer.h"
#include "writer.h"
#include "parserun.h"

#include <vector>

using testkit::quote;
using testkit::run;

namespace {

// A failed irdump does not stop the test: its error text is reported here, and whatever it printed
// still goes to the caller's comparison.
std::string irdump(const std::string &file) {
  auto r = run(testkit::tooldir() + "/irdump " + quote(file));
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The closing newline matters: AssemblerBlocksAtFileLevel inserts an option text just before it,
// and other tests append records straight after it.
const char *plainheader = "IrHeader kind=0xcb target=0x0c flags=0x00 version=0xff tag=0x12 "
                          "texts=\"tpppc\",\"V4.10.2\",\"02 Nov 2011\"\n";

TEST(WriterProgram, EmptyUnitIsExactlyTheHeader) {
  testkit::TempDir d;
  testkit::writefile(d.file("empty.c"), "");
  auto r = run("cd " + quote(d.path()) + " && " + testkit::bindir() + "/tpppc -o x.ir empty.c");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  // The explicit length 5 keeps the zero flags byte, at which a plain C string would end. Each
  // text follows its own length byte: 5 for tpppc, 7 for V4.10.2, 11 for the date. The date is a
  // separate literal because its leading digits would otherwise be read as part of the \x0B
  // escape. A zero byte closes the list.
  std::string expect = std::string("\xCB\x0C\x00\xFF\x12", 5) + "\x05tpppc\x07V4.10.2\x0B" "02 Nov 2011" + '\0';
  EXPECT_EQ(testkit::readfile(d.file("x.ir")), expect);
  EXPECT_EQ(irdump(d.file("x.ir")), plainheader);

  // Blank lines and comments give no record either.
  testkit::writefile(d.file("blank.c"), "\n  /* nothing */\n// at all\n");
  r = run("cd " + quote(d.path()) + " && " + testkit::bindir() + "/tpppc -o y.ir blank.c");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testkit::readfile(d.file("y.ir")), expect);
}

TEST(WriterProgram, HeaderFlagsAndOptionTexts) {
  testkit::TempDir d;
  testkit::writefile(d.file("e.c"), "int e;\n");   // -sa refuses an empty unit
  testkit::writefile(d.file("h1.h"), "");
  testkit::writefile(d.file("h2.h"), "");
  struct Case {
    const char *args;
    const char *flags;
    const char *texts;
  } cases[] = {
      {"-f", "0x01", ",\"f\""},
      {"-x", "0x04", ",\"x\""},
      {"-xx", "0x04", ",\"xx\""},
      {"-xd", "0x0c", ",\"x\""},
      {"-fr", "0x10", ""},
      {"-ck", "0x00", ",\"p\""},
      {"-sa", "0x00", ",\"cp\",\"nc\",\"ne\",\"sa\""},
      {"-u -s -rb -p -ns -np -ne -nc -m 0x1234 -h h1.h -h h2.h -f -cc -c99 -a 2 -ad", "0x01",
       ",\"ad\",\"a2\",\"c99\",\"cc\",\"cp\",\"f\",\"h h2.h\",\"h h1.h\",\"m 0x1234\",\"nc\",\"ne\",\"np\","
       "\"ns\",\"p\",\"rb\",\"s\",\"u\""},
      // Quotes are removed; the version definitions are left out; newest first.
      {"-d A -d B=\"\\\"q\\\"\" -d __VERS__=1", "0x00", ",\"d B=q\",\"d A\""},
  };
  // The exit status is not looked at, as only the header counts here. The cases share x.ir, but no
  // two expect the same header, so a file left from the case before fails the comparison.
  for (const Case &c : cases) {
    run("cd " + quote(d.path()) + " && " + testkit::bindir() + "/tpppc -o x.ir " + c.args + " e.c");
    std::string expect = std::string("IrHeader kind=0xcb target=0x0c flags=") + c.flags +
                         " version=0xff tag=0x12 texts=\"tpppc\",\"V4.10.2\",\"02 Nov 2011\"" + c.texts + "\n";
    std::string dump = irdump(d.file("x.ir"));
    // Only the first line is compared, newline included, so the records for e.c do not matter.
    // Output without a newline gives npos + 1, which is 0, hence an empty string and a mismatch.
    EXPECT_EQ(dump.substr(0, dump.find('\n') + 1), expect) << c.args;
  }
}

// Leading blanks are dropped and the newline is counted, so the tab and nop give 4 bytes. The
// included file and the return to a.c each need an IR_FILE, while the second block in a.c needs
// only a new IR_LINE. R is replaced by r5 only under -ad, which makes that text 8 bytes instead of
// 7.
TEST(WriterProgram, AssemblerBlocksAtFileLevel) {
  testkit::TempDir d;
  testkit::writefile(d.file("inc.h"), "#asm\n\tnop\n#endasm\n");
  testkit::writefile(d.file("a.c"),
                     "#include \"inc.h\"\n"
                     "#asm\n"
                     "  lwz r3,0(r4) ; load\n"
                     "#endasm\n"
                     "#define R r5\n"
                     "#pragma asm\n"
                     " li R,1\n"
                     "#pragma endasm\n");
  for (const char *opt : {"", "-ad"}) {
    auto r = run("cd " + quote(d.path()) + " && " + testkit::bindir() + "/tpppc -o x.ir " + opt + " a.c");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string hdr = plainheader;
    if (*opt) hdr.insert(hdr.size() - 1, ",\"ad\"");
    EXPECT_EQ(irdump(d.file("x.ir")), hdr +
                                          "IR_FILE name=#0:00\"inc.h\"\nIR_LINE line=2\nIR_ASM text=4:\"nop\\x0a\"\n"
                                          "IR_FILE name=#0:00\"a.c\"\nIR_LINE line=3\nIR_ASM text=20:\"lwz r3,0(r4) ; load\\x0a\"\n"
                                          "IR_LINE line=7\nIR_ASM text=" + (*opt ? "8:\"li r5" : "7:\"li R") + ",1\\x0a\"\n")
        << opt;
  }
}

// Columns count from 0, with the token's length after the plus: 4294967296, one more than 32 bits
// hold, starts at column 8 and has 10 digits. The missing semicolon is placed at the string before
// the bad character, yet comes last, after both lexer messages for that line.
TEST(WriterProgram, LexerErrorsOfAWholeUnit) {
  testkit::TempDir d;
  testkit::writefile(d.file("a.c"), "int x = 4294967296;\nchar *s = \"a\" $ 0b12;\n");
  auto r = run("cd " + quote(d.path()) + " && " + testkit::bindir() + "/tpppc -o x.ir a.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "#error tpppc a.c:1(8+10) integer constant too large\n"
            "#error tpppc a.c:2(14) bad character $\n"
            "#error tpppc a.c:2(16+4) bad integer constant 0b12\n"
            "#error tpppc a.c:2(10+3) missing ;\n");
}

class WriterAsm : public ParserTest {
 protected:
  // These tests call the writer in their own process, so the version and date that plainheader
  // expects have to be set by hand. The writer would put empty texts for null ones.
  void SetUp() override {
    ParserTest::SetUp();
    toolversion = "V4.10.2";
    tooldate = "02 Nov 2011";
  }
};

// A line of an assembly block as the directives pass it on.
PpToken *asmline(const std::string &text, PpToken *rest) {
  // The assembler state is on only during this scan, so that a later scanline, such as the one for
  // the plain end of line, works as usual.
  parserun().asmstate = 2;
  PpToken *list = scanline(tempcopy(text.c_str(), text.size()));
  parserun().asmstate = 0;
  PpToken *last = list;
  // Every token is recoded, the end of line too, and last stops on the final one so that rest can
  // be joined there. The text must give at least one token.
  for (PpToken *t = list; t; last = t, t = t->next) t->code = T_ASM;
  last->next = rest;
  return list;
}

TEST_F(WriterAsm, FileLevelBlocksAreWrittenInChunks) {
  std::string out = dir.file("x.ir");
  parserun().opts.outname = out.c_str();
  parserun().opts.srcname = "a.c";
  ASSERT_TRUE(openoutputs());
  ASSERT_EQ(openinput(put("a.c", "\n").c_str(), 0), 1);
  std::string longline(300, 'x');
  // Two lines of a block; a plain end of line between them keeps them apart.
  PpToken *nop = asmline("  nop ; first\n", nullptr);
  PpToken *brk = scanline("\n");
  brk->next = nop;
  PpToken *list = asmline(" .long " + longline + "\n", brk);
  list->line = 7;
  nop->line = 9;
  switchinput(list);
  parseunit();
  switchinput(nullptr);
  EXPECT_EQ(finishoutputs(), 0) << messages();
  std::string chunk = ".long " + longline + "\n";
  std::string expect = std::string(plainheader) + "IR_FILE name=#0:00\"" + dir.file("a.c") +
                       "\"\nIR_LINE line=7\nIR_ASM text=255:\"" + chunk.substr(0, 255) + "\"\nIR_ASM text=52:\"" +
                       chunk.substr(255, 51) + "\\x0a\"\nIR_LINE line=9\nIR_ASM text=12:\"nop ; first\\x0a\"\n";
  EXPECT_EQ(irdump(out), expect);
}

TEST_F(WriterAsm, FileRecordsByPathOption) {
  struct Case {
    int xp, xf;
    const char *name, *shown;
  } cases[] = {
      {0, 0, "src/a.c", "#0:00\"src/a.c\""},
      {1, 0, "src/a.c", "#0:00\"a.c\\x00src/\""},
      {1, 0, "a.c", "#0:00\"a.c\""},
      {0, 1, "/abs/a.c", "#0:00\"/abs/a.c\""},
  };
  for (const Case &c : cases) {
    // A fresh run for each case keeps options and the remembered file name from reaching the next
    // one. The program name is set again because the header carries it.
    freshrun();
    strcpy(progname, "tpppc");
    parserun().opts.xp = c.xp;
    parserun().opts.xf = c.xf;
    std::string out = dir.file("x.ir");
    FILE *f = fopen(out.c_str(), "wb");
    startwriter(f);
    writeheader();
    writefilerecord(c.name);
    writefilerecord(c.name);   // the same text object: not repeated
    writeline(3);
    EXPECT_TRUE(finishwriter());
    // The test opened this file itself, so it must close it before irdump, a separate process, can
    // read all the bytes.
    fclose(f);
    EXPECT_EQ(irdump(out), std::string(plainheader) + "IR_FILE name=" + c.shown + "\nIR_LINE line=3\n")
        << c.name;
  }
}

}  // namespace
