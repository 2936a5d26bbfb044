// The line and address lookups on programs made by the tool chain and loaded
// by the load command: one with hand-written debug directives for two
// functions, one assembled with a line record on every instruction; the
// quoted target strings and the source line texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "progbuild.h"
#include "command/dispatch.h"
#include "command/lookups.h"
#include "enginetest.h"
#include "frame/gui.h"
#include "harness.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "model/program.h"
#include "testkit.h"
#include "formats/objfmt.h"

using namespace testkit;

namespace {

// main (0x1000-0x100b, lines 1-9) calls f (0x100c-0x1017, lines 10-14). At
// 0x1010 a line, an exit and another line share the address; the last
// instruction of f has a line of h.s, a file without debug tables; a locals
// table of another file's f comes first.
const char *const kTwoFunctions =
    "\tswitch .text\n_main:\n"
    "\t.dstart \"t.s~main:1-9\"\n\t.dentry \"t.s~main:-16.0.0.0\"\n"
    "\t.dtable \"t.s~main\"\n\t.dtable \"u.s~f\"\n\tli r1,0x7000\n"
    "\t.dline \"t.s:3\"\n\tbl _f\n\t.dline \"t.s:4\"\n\tnop\n\t.dendfn \"t.s~main:9\"\n"
    "_f:\n\t.dstart \"t.s~f:10-14\"\n\t.dentry \"t.s~f:-32.8.0.0\"\n\t.dtable \"t.s~f\"\n"
    "\t.dline \"t.s:11\"\n\tli r3,5\n"
    "\t.dline \"t.s:12\"\n\t.dquit \"t.s~f\"\n\t.dline \"t.s:13\"\n\tblr\n\t.dline \"h.s:7\"\n\tnop\n\t.dendfn \"t.s~f:14\"\n"
    "\txdef _main\n"
    "\tswitch .debug\n\tdc.l 0\nLfile:\n\t.dfile \"t.s\"\n\tdc.l Lfname,Lmain\n"
    "Lfname:\tdc.b \"t.s\",0,$8c\nLmname:\tdc.b \"main\",0,6\nLffname: dc.b \"f\",0,6\n"
    "Lmain:\tdc.l Lf,Lfile,Lmname,1,9,$18000080,0,0\n"
    "Lf:\tdc.l Lscope,Lfile,Lffname,10,14,$18000080,0,0\n"
    "Lscope:\tdc.l 0,Lfile,0,1,14,0,0,0\n";

// Lines 5 to 11 hold the code from 0x1000 on, one instruction a line.
const char *const kLines =
    " xdef _main\n"
    " xdef __vle__\n"
    "\n"
    "_main:\n"
    " li r3,0\n"
    " li r4,3\n"
    " mtctr r4\n"
    " li r5,0x2000\n"
    "loop: addi r3,r3,2\n"
    " bdnz loop\n"
    " dc.l 0\n"
    "__vle__:\n";

// A record as "file:line" or "kind file~function"; "-" for none.
std::string desc(const LineRecord *r) {
  if (!r) return "-";
  if (r->kind == DK_LINE) return std::string(r->text) + ":" + std::to_string(r->line1);
  const char *kind = r->kind == DK_START   ? "start "
                     : r->kind == DK_ENTRY ? "entry "
                     : r->kind == DK_ENDFN ? "end "
                     : r->kind == DK_QUIT  ? "quit "
                     : r->kind == DK_TABLE ? "table "
                                           : "other ";
  return kind + std::string(r->text) + "~" + (r->fname ? r->fname : "");
}

struct LookupTest : EngineTest {
  std::string cwd;
  void SetUp() override {
    EngineTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    cmdstate.quietmode = 1;
    cmdstate.incmdfile = 1;
    harness::ClearRecords();
  }
  void TearDown() override {
    freeprog();
    freedebug(1);
    std::filesystem::current_path(cwd);
    EngineTest::TearDown();
  }
  // Assembles name.s (with the options), links it at 0x1000 and loads it.
  void load(const std::string &name, const char *source, const char *options) {
    RunResult r = asmlink(temp.path(), name + ".s", source, options, name + ".out", "-b .text=0x1000");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    docmd(("load " + name + ".out").c_str(), 1);
    ASSERT_TRUE(dbgmodel.linelist) << out << boxes;
  }
};

}  // namespace

TEST_F(LookupTest, AddressLookups) {
  load("t", kTwoFunctions, "");
  struct Case {
    const char *what;
    LineRecord *(*fn)(uint32_t);
    uint32_t addr;
    const char *want;
  } cases[] = {
      // A record exactly at the address wins over later ones there; beyond
      // it the last one before counts.
      {"findline", findline, 0x0FFC, "-"},
      {"findline", findline, 0x1002, "start t.s~main"},
      {"findline", findline, 0x100C, "start t.s~f"},
      {"findline", findline, 0x1010, "t.s:12"},
      {"findline", findline, 0x1012, "t.s:13"},
      {"findline", findline, 0x5000, "h.s:7"},
      // Entries count, exits do not; always the last one.
      {"findstmt", findstmt, 0x1000, "entry t.s~main"},
      {"findstmt", findstmt, 0x100C, "t.s:11"},
      {"findstmt", findstmt, 0x1014, "h.s:7"},
      {"findstmt", findstmt, 0x0FFC, "-"},
      // A function end gives way to the statement behind it.
      {"lineat", lineat, 0x1000, "start t.s~main"},
      {"lineat", lineat, 0x100C, "start t.s~f"},
      {"lineat", lineat, 0x1010, "t.s:12"},
      {"lineat", lineat, 0x1002, "-"},
      {"lineatf", lineatf, 0x100C, "start t.s~f"},
  };
  for (const Case &c : cases) EXPECT_EQ(desc(c.fn(c.addr)), c.want) << c.what << std::hex << " 0x" << c.addr;

  struct Next {
    uint32_t addr;
    int flag;
    const char *want;
  } nexts[] = {
      {0x0000, 1, "start t.s~main"}, {0x1008, 1, "start t.s~f"}, {0x1008, 0, "end t.s~main"},
      {0x1010, 1, "h.s:7"},          {0x1014, 0, "end t.s~f"},   {0x1018, 0, "-"},
  };
  for (const Next &n : nexts) EXPECT_EQ(desc(nextline(n.addr, n.flag)), n.want) << std::hex << n.addr << " " << n.flag;

  LineRecord *start = lineat(0x100C), *line12 = lineat(0x1010);
  EXPECT_EQ(desc(findkind(line12, DK_LINE)), "t.s:13");   // the last line at the address
  EXPECT_EQ(desc(findkind(line12, DK_QUIT)), "quit t.s~f");
  EXPECT_EQ(desc(findkind(start, DK_TABLE)), "table t.s~f");
  EXPECT_EQ(desc(findkind(start, DK_ENDFN)), "-");   // main's end lies before f's start

  // The exit record not beyond the PC, from the record on.
  setpc(0x1010);
  EXPECT_EQ(desc(findexit(start)), "quit t.s~f");
  EXPECT_EQ(desc(findexit(line12)), "quit t.s~f");
  EXPECT_EQ(desc(findexit(findkind(line12, DK_LINE))), "-");
  setpc(0x100C);
  EXPECT_EQ(desc(findexit(start)), "-");

  EXPECT_EQ(desc(findtable(nullptr, "f")), "table u.s~f");
  EXPECT_EQ(desc(findtable("t.s", "f")), "table t.s~f");
  EXPECT_EQ(desc(findtable("t.s", "main")), "table t.s~main");
  EXPECT_EQ(desc(findtable("t.s", "g")), "-");
}

TEST_F(LookupTest, SourceLinesOfAFileWithFunctions) {
  load("t", kTwoFunctions, "");
  FileRecord *t = findfile("t.s");
  ASSERT_TRUE(t);
  struct Case {
    int line;
    const char *want;
  } cases[] = {{3, "t.s:3"}, {10, "start t.s~f"}, {11, "t.s:11"}, {12, "t.s:12"}, {5, "-"}, {40, "-"}};
  for (const Case &c : cases) {
    EXPECT_EQ(desc(GetLineMatch(t, c.line)), c.want) << c.line;
    EXPECT_EQ(hascode(t, c.line), *c.want != '-') << c.line;
  }
  EXPECT_EQ(GetLineMatch(nullptr, 3), nullptr);
  EXPECT_EQ(hascode(nullptr, 3), 0);

  // Exact: the line and column it starts at; else the first record whose
  // range covers the line.
  EXPECT_EQ(desc(findsrcline(nullptr, "t.s", 11, 0, 1)), "t.s:11");
  EXPECT_EQ(desc(findsrcline(nullptr, "t.s", 11, 3, 1)), "-");
  EXPECT_EQ(desc(findsrcline(nullptr, "t.s", 12, 0, 0)), "start t.s~f");
  EXPECT_EQ(desc(findsrcline(nullptr, "t.s", 4, 0, 0)), "start t.s~main");
  EXPECT_EQ(desc(findsrcline(lineat(0x100C)->next, "t.s", 10, 0, 1)), "-");
  EXPECT_EQ(findsrcline(nullptr, "u.s", 11, 0, 0), nullptr);

  showlineaddr(nullptr, 12, t);
  auto shown = harness::MessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Address of");
  EXPECT_EQ(shown[0].text.substr(0, 6), "0x1010");
  out.clear();
  showlineaddr(nullptr, 5, t);
  EXPECT_EQ(out, "#error:  No code at that location\n");
  EXPECT_EQ(harness::MessageBoxes().size(), 1u);
}

TEST_F(LookupTest, PlaceholderFilesAndAReload) {
  load("t", kTwoFunctions, "");
  // A file known from its line records alone: its records by its name.
  FileRecord *h = findfile("h.s");
  ASSERT_TRUE(h && h->functions && !*h->functions->name);
  EXPECT_EQ(desc(GetLineMatch(h, 7)), "h.s:7");
  EXPECT_EQ(GetLineMatch(h, 3), nullptr);
  EXPECT_EQ(GetLineMatch(findfile("t.s"), 7), nullptr);   // not a line of main
  // The index follows a new program.
  load("q", kLines, "-x");
  EXPECT_EQ(desc(findline(0x100C)), "q.s:8");
  EXPECT_EQ(findtable(nullptr, "f"), nullptr);
  FileRecord *q = findfile("q.s");
  ASSERT_TRUE(q);
  EXPECT_EQ(desc(GetLineMatch(q, 9)), "q.s:9");
  EXPECT_EQ(GetLineMatch(q, 9)->addr, 0x1010u);
  EXPECT_EQ(GetLineMatch(q, 3), nullptr);
}

TEST_F(LookupTest, QuotedTargetStrings) {
  load("q", kLines, "-x");
  std::string s300(300, 'a'), s250(250, 'b');
  putbytes(0x3000, s300.c_str(), 301);
  putbytes(0x3200, s250.c_str(), 251);
  putbytes(0x3400, "hi", 3);
  struct Case {
    uint32_t addr;
    int n;
    std::string want;
  } cases[] = {
      {0x3000, -1, "\"" + std::string(250, 'a') + "...\""},
      {0x3200, -1, "\"" + s250 + "\""},
      {0x3400, -1, "\"hi\""},
      {0x3000, 5, "\"aaaaa\""},
      {0x3400, 0, "\"\""},
      {0x3400, 10, "\"hi\""},
  };
  for (const Case &c : cases) {
    char *t = c.n < 0 ? tgtstr(c.addr) : tgtstrn(c.addr, c.n);
    EXPECT_EQ(t, c.want) << std::hex << c.addr << " " << c.n;
    free(t);
  }
}

TEST_F(LookupTest, SourceLineTexts) {
  std::string dir = temp.path() + "/src", other = temp.path() + "/other";
  ASSERT_EQ(system(("mkdir -p " + quote(dir) + " " + quote(other)).c_str()), 0);
  std::string longline(2000, 'x');
  writefile(dir + "/s.c", "int a;\r\nint\tb;\n\tx = 1;\n" + longline + "\n");
  writefile(other + "/o.c", "only here\n");
  writefile(temp.file("c.c"), "in the current directory\n");
  std::string absolute = other + "/o.c";
  char *saved = pathcfg.srcpath;
  std::string path = "nowhere|" + dir + "||" + other;
  pathcfg.srcpath = path.data();
  struct Case {
    const char *file;
    int line, prefix;
    std::string want;
  } cases[] = {
      {"s.c", 1, 1, "s.c:1 | int a;"},
      {"s.c", 2, 0, "int     b;"},
      {"s.c", 3, 1, "s.c:3 |         x = 1;"},
      {"s.c", 4, 0, longline},
      {"s.c", 5, 1, "s.c:5 | "},   // past the end
      {"s.c", 5, 0, "s.c:5"},
      // The search stops at the empty entry of the path.
      {"o.c", 1, 1, "o.c:1"},
      {"o.c", 1, 0, "o.c:1"},
      // Then the name itself: from the current directory, or as given.
      {"c.c", 1, 0, "in the current directory"},
      {absolute.c_str(), 1, 0, "only here"},
  };
  for (const Case &c : cases) EXPECT_EQ(GetSrcLine(c.file, c.line, c.prefix), c.want) << c.file << ":" << c.line;
  // A file that is not found is reported once, not searched for again.
  EXPECT_EQ(out, "#error: Can't open o.c\n");
  pathcfg.srcpath = saved;
}

// The index answers as the walks of the line record list that it replaces,
// on lists of random records.
TEST(LineIndex, AnswersAsTheWalksOfTheList) {
  auto findline_walk = [](uint32_t a) {
    LineRecord *last = nullptr;
    for (LineRecord *r = dbgmodel.linelist; r && r->addr <= a; r = r->next)
      if (r->kind == DK_LINE || r->kind == DK_START) {
        last = r;
        if (r->addr == a) break;
      }
    return last;
  };
  auto findstmt_walk = [](uint32_t a) {
    LineRecord *last = nullptr;
    for (LineRecord *r = dbgmodel.linelist; r && r->addr <= a; r = r->next)
      if (r->kind == DK_ENTRY || r->kind == DK_LINE || r->kind == DK_START) last = r;
    return last;
  };
  auto nextline_walk = [](uint32_t a, int flag) {
    for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
      if (r->addr > a && (r->kind == DK_LINE || r->kind == DK_START || (!flag && r->kind == DK_ENDFN))) return r;
    return (LineRecord *)nullptr;
  };
  auto lineat_walk = [](uint32_t a) {
    for (LineRecord *r = dbgmodel.linelist; r && r->addr <= a; r = r->next)
      if (r->addr == a && (r->kind == DK_ENTRY || r->kind == DK_QUIT || r->kind == DK_LINE || r->kind == DK_START))
        return r;
    return (LineRecord *)nullptr;
  };
  const uint8_t kinds[] = {DK_ENTRY, DK_TABLE, DK_QUIT, DK_LINE, DK_ENDFN, DK_START, DK_FILE};
  srand(7);
  for (int round = 0; round < 20; round++) {
    LineRecord **link = &dbgmodel.linelist;
    for (uint32_t a = 0x1000; a < 0x1100; a += 4)
      for (int n = rand() % 4; n > 0; n--) {
        LineRecord *r = newlinerecord(3);
        r->addr = a;
        r->kind = kinds[rand() % 7];
        r->line1 = (uint16_t)(a - 0x1000);
        strcpy(r->text, "r.s");
        *link = r;
        link = &r->next;
      }
    for (uint32_t a = 0xFF0; a < 0x1110; a += 2) {
      ASSERT_EQ(findline(a), findline_walk(a)) << round << " " << a;
      ASSERT_EQ(findstmt(a), findstmt_walk(a)) << round << " " << a;
      ASSERT_EQ(nextline(a, 0), nextline_walk(a, 0)) << round << " " << a;
      ASSERT_EQ(nextline(a, 1), nextline_walk(a, 1)) << round << " " << a;
      ASSERT_EQ(lineat(a), lineat_walk(a)) << round << " " << a;
    }
    freedebug(1);
  }
}
