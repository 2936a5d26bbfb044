// The program loader: object files with sections, symbols, modules and debug
// records; the text formats; raw images; malformed files.
#include <algorithm>
#include <cstring>

#include "model/blocks.h"
#include "modeltest.h"

using objbuild::Object;

namespace {

Object twosections() {
  Object o;
  o.sections.push_back({".text", 0x1000, 0, std::string("\x38\x60\x00\x01\x4e\x80\x00\x20", 8), 0x80});
  o.sections.push_back({".data", 0x2000, 0x100, std::string("\0\0\0\5", 4)});
  o.sections.push_back({".debug", 0, 0, std::string(16, '\0')});
  o.symbols = {{"_main", 0, 1, 1}, {"_x", 0x100, 4, 2}, {"abs", 0x77, 4, 0}, {"loc", 4, 0, 1}};
  return o;
}

TEST_F(ModelTest, ObjectFileSectionsSymbolsAndSummary) {
  ASSERT_EQ(load(twosections().bytes()), 1);
  EXPECT_EQ(out, "    T: 0x1000 (8)  D: 0x2000 (4)\n");
  EXPECT_EQ(loadstate.fileformat, '4');
  EXPECT_EQ(getlong(0x1000), 0x38600001u);
  EXPECT_EQ(getlong(0x2000), 5u);
  // Symbols move by their section's first minus second address.
  EXPECT_EQ(sym("_main"), 0x1000u);
  EXPECT_EQ(sym("_x"), 0x2000u);
  EXPECT_EQ(sym("abs"), 0x77u);
  EXPECT_EQ(rensym("_main")->kind, 5);
  EXPECT_EQ(rensym("_x")->kind, 0);
  EXPECT_EQ(rensym("_x")->section, 2);
  ASSERT_TRUE(loadstate.localsyms);
  EXPECT_STREQ(loadstate.localsyms->name, "loc");
  EXPECT_EQ(sym(".text"), 0x1000u);
  EXPECT_EQ(sym(".tsize"), 8u);
  EXPECT_EQ(sym(".data"), 0x2000u);
  EXPECT_EQ(sym(".dsize"), 4u);
  EXPECT_EQ(sym(".bsize"), 0xDEADBEEFu);
  // .debug is no section of the target.
  SectionRecord *s = dbgmodel.sectionlist;
  ASSERT_TRUE(s && s->next && !s->next->next);
  EXPECT_STREQ(s->name, ".text");
  EXPECT_EQ(s->end, 0x1007u);
  EXPECT_EQ(s->next->loadaddr, 0x100u);
  EXPECT_EQ(loadstate.debugsize, 16u);

  // Quiet: no summary. 0xCD reads like 0xCC.
  out.clear();
  cmdstate.quietmode = 1;
  Object o = twosections();
  o.magic = 0xCD;
  ASSERT_EQ(load(o.bytes()), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(sym("_main"), 0x1000u);
}

TEST_F(ModelTest, ModuleTableAndShortNames) {
  Object o = twosections();
  o.sections[0].second = 0x1000;
  o.modules = {{1, 0x4000, 0x1000}};
  ASSERT_EQ(load(o.bytes()), 1);
  EXPECT_EQ(dbgmodel.modules.count, 1u);
  EXPECT_EQ(dbgmodel.modules.records[0].section, 0);
  EXPECT_EQ(sym("_main"), 0x3000u);   // 0 + (0x4000 - 0x1000)
  EXPECT_EQ(dbgmodel.sectionlist->runaddr, 0x4000u);
  EXPECT_EQ(dbgmodel.sectionlist->end, 0x4007u);

  // Without a module table a length byte 0x85 names 5 characters and makes
  // both addresses equal.
  Object p = twosections();
  p.sections[1].lenbyte = 0x85;
  p.sections[1].second = 0x9999;
  ASSERT_EQ(load(p.bytes()), 1);
  EXPECT_EQ(sym("_x"), 0x100u);
  EXPECT_STREQ(dbgmodel.sectionlist->next->name, ".data");
}

TEST_F(ModelTest, DebugRecordsParsedAndOrdered) {
  Object o = twosections();
  o.debug = {
      {0, 0x40, 3, "f.c"},
      {0x10, 0x20, 1, "f.c~g:20-25"},
      {0x10, 0x01, 1, "f.c~g:-16.+8.1058.3"},
      {0x14, 0x08, 1, "f.c:21.5-21.9"},
      {0x14, 0x08, 1, "f.c:21.10"},                 // same address: dropped
      {0x18, 0x10, 1, "f.c~g:25"},
      {0, 0x20, 1, "f.c~main:+3-9"},
      {0x4, 0x08, 1, "f.c:4.2-6.1"},
      {0x10, 0x10, 1, "f.c:9-9"},                   // before g's start
      {0, 0x41, 3, "x#define"},
      {4, 0x80, 3, "f.c:0"},
  };
  ASSERT_EQ(load(o.bytes()), 1);
  EXPECT_EQ(lines(),
            "40@0 f.c~- 0.0-0.0\n"
            "20@1000 f.c~main 3.0-9.0\n"
            "08@1004 f.c~main 4.2-6.1\n"
            "10@1010 f.c:9-9~- 0.0-0.0\n"
            "20@1010 f.c~g 20.0-25.0\n"
            "01@1010 f.c~g 16.3-8.0\n"
            "08@1014 f.c~g 21.5-21.9\n"
            "10@1018 f.c~g 0.0-0.0\n");
  LineRecord *start = dbgmodel.linelist->next, *entry = start->next->next->next->next;
  EXPECT_EQ(start->lineflags, LF_PLUS);
  EXPECT_EQ(entry->entryflags, EF_INTERRUPT);
  EXPECT_EQ(entry->extra, 1058);
  EXPECT_EQ(dbgmodel.nfiles, 1);
  EXPECT_EQ(dbgmodel.nstarts, 2);
  EXPECT_EQ(dbgmodel.hasxref, 1);
  ASSERT_TRUE(dbgmodel.strlist && dbgmodel.optlist);
  EXPECT_EQ(dbgmodel.optlist->line1, 0);
}

// The records are read by their count: the header's byte count of them,
// however wrong (none, too few, too many), changes nothing; records cut off
// by the end of the file are a read error that fails the load.
TEST_F(ModelTest, DebugRecordsReadByCountWhateverTheByteCount) {
  Object o = twosections();
  o.debug = {{0, 0x40, 3, "f.c"}, {0, 0x20, 1, "f.c~main:3-9"}, {0x4, 0x08, 1, "f.c:4.2-6.1"},
             {0x8, 0x10, 1, "f.c~main:9"}};
  std::string whole = o.bytes();
  ASSERT_EQ(load(whole), 1);
  std::string want = lines();
  uint32_t size = (uint8_t)whole[24] << 24 | (uint8_t)whole[25] << 16 | (uint8_t)whole[26] << 8 | (uint8_t)whole[27];
  for (uint32_t bytes : {0u, 5u, size - 3, size + 1000, 0xFFFFFFFFu}) {
    std::string b = whole;
    for (int i = 0; i < 4; i++) b[24 + i] = (char)(bytes >> (24 - 8 * i));
    EXPECT_EQ(load(b), 1) << bytes;
    EXPECT_EQ(lines(), want) << bytes;
  }
  boxes.clear();
  EXPECT_EQ(load(whole.substr(0, whole.size() - 5)), 0);
  EXPECT_EQ(boxes, "Error: read error debug symbol|");
  EXPECT_TRUE(empty());
}

// A function end meets a function start of another file at its address: it
// goes after the records already there when the record read just before it
// shares that address, else before the start.
TEST_F(ModelTest, FunctionEndsAtAStartsAddress) {
  struct Case {
    const char *what;
    std::vector<objbuild::Debug> debug;
    const char *want;
  } cases[] = {
      {"read after a record at its address",
       {{0, 0x20, 1, "a.c~main:1"}, {4, 0x08, 1, "a.c:2"}, {0x10, 0x20, 1, "b.c~f:5"}, {0x10, 0x08, 1, "b.c:6"},
        {0x10, 0x10, 1, "a.c~main:3"}},
       // f's line at the end's address goes with main's end.
       "20@1000 a.c~main 1.0-1.0\n08@1004 a.c~main 2.0-2.0\n20@1010 b.c~f 5.0-5.0\n10@1010 a.c~main 0.0-0.0\n"},
      {"read after a record at a lower address",
       {{0, 0x20, 1, "a.c~main:1"}, {4, 0x08, 1, "a.c:2"}, {0x10, 0x20, 1, "b.c~g:8"}, {8, 0x08, 1, "a.c:3"},
        {0x10, 0x10, 1, "a.c~main:3"}, {0x14, 0x08, 1, "b.c:9"}, {0x18, 0x10, 1, "b.c~g:9"}},
       "20@1000 a.c~main 1.0-1.0\n08@1004 a.c~main 2.0-2.0\n08@1008 a.c~main 3.0-3.0\n10@1010 a.c~main 0.0-0.0\n"
       "20@1010 b.c~g 8.0-8.0\n08@1014 b.c~g 9.0-9.0\n10@1018 b.c~g 0.0-0.0\n"},
  };
  for (const Case &c : cases) {
    Object o = twosections();
    o.debug = c.debug;
    ASSERT_EQ(load(o.bytes()), 1) << c.what << ": " << boxes;
    EXPECT_EQ(lines(), c.want) << c.what;
  }
}

TEST_F(ModelTest, UnnamedStartTakesTheTextOfItsLines) {
  // The assembler's file-scope start, then lines of an included file.
  Object o = twosections();
  o.debug = {{0, 0x20, 1, "a.s~:1-1"}, {0, 0x08, 1, "inc.h:7"}, {4, 0x08, 1, "inc.h:8"},
             {8, 0x08, 1, "inc.h:8"},  {8, 0x10, 1, "a.s~:1"}};
  ASSERT_EQ(load(o.bytes()), 1);
  EXPECT_EQ(lines(),
            "20@1000 inc.h~ 7.0-7.0\n"
            "08@1000 inc.h~ 7.0-7.0\n"
            "08@1004 inc.h~ 8.0-8.0\n"
            "10@1008 inc.h~ 0.0-0.0\n");
}

// Each malformed file fails the load with its message and leaves the model
// empty; the debugger goes on.
TEST_F(ModelTest, MalformedObjectsFailCleanly) {
  struct Case {
    const char *what;
    std::string bytes;
    const char *box;
  };
  std::vector<Case> cases;
  {
    Object o = twosections();
    o.debug = {{0x4, 0x10, 1, "f.c~g:9"}};
    cases.push_back({"end without start", o.bytes(), "Error: MISSING START INFO FOR: f.c at: 1004|"});
  }
  {
    Object o = twosections();
    o.debug = {{0x4, 0x08, 1, "f.c:12"}};
    cases.push_back({"line without function", o.bytes(), "Error: Missing function for Line: f.c 12|"});
  }
  {
    Object o = twosections();
    o.symbols.push_back({"bad", 0, 1, 9});
    cases.push_back({"symbol section", o.bytes(), "Error: Bad section number of symbol: bad|"});
  }
  {
    Object o = twosections();
    o.debug = {{0, 0x40, 7, "f.c"}};
    cases.push_back({"debug section", o.bytes(), "Error: Bad section number of debug record: f.c|"});
  }
  {
    Object o = twosections();
    o.sections[1].lenbyte = 15;
    cases.push_back({"name length", o.bytes(), "Error: Error loading segment: .data|"});
  }
  {
    Object o = twosections();
    o.modules = {{4, 0, 0}};
    cases.push_back({"module section", o.bytes(), "Error: Bad section number in module table|"});
  }
  {
    Object o = twosections();
    o.sections[0].size = 4096;   // more data than the file holds
    cases.push_back({"short section", o.bytes(), "Error: Error loading segment: .text|"});
  }
  std::string whole = twosections().bytes();
  cases.push_back({"truncated header", whole.substr(0, 20), "Error: read error header|"});
  cases.push_back({"truncated symbols", whole.substr(0, whole.size() - 3), "Error: read errorsymbole|"});
  cases.push_back({"old format", std::string("\x9d\0\0\0", 4), "Error: Unsupported Old V3 format |"});
  for (auto &c : cases) {
    boxes.clear();
    ASSERT_EQ(load(twosections().bytes()), 1);
    EXPECT_EQ(load(c.bytes), 0) << c.what;
    EXPECT_EQ(boxes, c.box) << c.what;
    EXPECT_TRUE(empty()) << c.what;
    EXPECT_EQ(exits, "");
  }
}

// A file of no program format (random bytes, a text, an empty file) is not
// loaded: as an image it would run as code from address 0. Only the raw
// flag loads an image.
TEST_F(ModelTest, RawImages) {
  const std::string expected = " (expected a linked object file, Motorola S-records or Intel hex)\n|";
  EXPECT_EQ(load(std::string("\x12\x34\x56", 3), "img.bin"), 0);
  EXPECT_EQ(boxes, "Error: " + temp.file("img.bin") + ": not a program file" + expected);
  EXPECT_EQ(out, "");
  boxes.clear();
  EXPECT_EQ(load("", "empty.bin"), 0);
  EXPECT_EQ(boxes, "Error: " + temp.file("empty.bin") + ": empty file, not a program file" + expected);
  EXPECT_EQ(exits, "");
  testkit::writefile(temp.file("img"), std::string("\x12\x34\x56", 3));
  ASSERT_EQ(loadprog(temp.file("img").c_str(), 1, 0), 1);
  EXPECT_EQ(out, "***** absolute *****\nA: 0x0(3)\n");
  EXPECT_EQ(getbyte(1), 0x34);
  EXPECT_EQ(sym(".text"), 0u);
  EXPECT_EQ(sym(".tsize"), 3u);
  EXPECT_EQ(loadstate.fileformat, 'A');
  // The raw flag loads an object file as an image.
  testkit::writefile(temp.file("o"), twosections().bytes());
  ASSERT_EQ(loadprog(temp.file("o").c_str(), 1, 0), 1);
  EXPECT_EQ(getbyte(0), 0xCC);
}

TEST_F(ModelTest, TextFormats) {
  // S-records: data records of each address width, S9 defines .text.
  ASSERT_EQ(load("S00600004844521B\nS1051000AABB00\nS2060200001122FF\nS30708000000CCDD00\n"
                 "$ comment\nS9031000EC\n",
                 "p.s19"),
            1);
  EXPECT_EQ(getword(0x1000), 0xAABBu);
  EXPECT_EQ(getword(0x20000), 0x1122u);
  EXPECT_EQ(getword(0x8000000), 0xCCDDu);
  EXPECT_EQ(sym(".text"), 0x1000u);
  EXPECT_EQ(out, "T: 0x1000\n");
  EXPECT_EQ(loadstate.fileformat, 'S');
  // Without an end record all data load and .text stays undefined.
  remsym(".text");
  ASSERT_EQ(load("S1051000AABB00\n", "q.s19"), 1);
  EXPECT_EQ(sym(".text"), 0xDEADBEEFu);

  // Intel hex with extended addresses: data past 64 KiB, then the entry.
  out.clear();
  ASSERT_EQ(load(":020000040001F9\n:02FFFE001234BB\n:020000021000EC\n:0100050077FF\n"
                 ":0400000500012345AB\n:00000001FF\n",
                 "p.hex"),
            1);
  EXPECT_EQ(getword(0x1FFFE), 0x1234u);
  EXPECT_EQ(getbyte(0x10005), 0x77);
  EXPECT_EQ(sym(".text"), 0x12345u);
  EXPECT_EQ(out, "T: 0x12345\n");

  // A line of no known form.
  boxes.clear();
  EXPECT_EQ(load("S1051000AABB00\nhello\n", "bad.s19"), 0);
  EXPECT_EQ(boxes, "Error: read errorS-record/Hex|");
  EXPECT_EQ(exits, "");
  EXPECT_EQ(load(":0200000x1234BB\n", "bad.hex"), 0);
}

// S-records and Intel hex written by the reference objcopy load to exactly
// the bytes of its binary output.
TEST_F(ModelTest, TextFormatsMatchReferenceBinary) {
  for (const char *t : {"powerpc-linux-gnu-as", "powerpc-linux-gnu-ld", "powerpc-linux-gnu-objcopy"})
    if (!testkit::havetool(t)) GTEST_SKIP() << t << " not installed";
  std::string src;
  for (int i = 0; i < 40; i++) src += " .long " + std::to_string(i * 0x01010101) + "\n";
  testkit::writefile(temp.file("p.s"), " .text\n .globl _start\n_start:\n" + src);
  std::string q = testkit::quote(temp.path());
  auto r = testkit::run("cd " + q + " && powerpc-linux-gnu-as -o p.o p.s && powerpc-linux-gnu-ld -Ttext=0xfff0 -e _start -o p.elf p.o &&"
                        " powerpc-linux-gnu-objcopy -O binary -j .text p.elf p.bin &&"
                        " powerpc-linux-gnu-objcopy -O srec -j .text p.elf p.srec &&"
                        " powerpc-linux-gnu-objcopy -O ihex -j .text p.elf p.hex");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string bin = testkit::readfile(temp.file("p.bin"));
  ASSERT_EQ(bin.size(), 160u);
  for (const char *f : {"p.srec", "p.hex"}) {
    engreset(RST_MEM);
    ASSERT_EQ(loadprog(temp.file(f).c_str(), 0, 0), 1) << f;
    std::string got(bin.size(), '\0');
    getbytes(got.data(), 0xfff0, (uint32_t)got.size());
    EXPECT_EQ(got, bin) << f;
    EXPECT_EQ(sym(".text"), 0xfff0u) << f;
  }
}

// Records of the program's blocks: zeroed, aligned for pointers and apart,
// across blocks too; the last one given back comes again zeroed; the
// blocks tell their records from heap nodes until they are released.
TEST(Blocks, RecordsZeroedAlignedAndApart) {
  RecordBlocks b;
  std::vector<std::pair<char *, size_t>> got;
  for (size_t i = 0; i < 20000; i++) {   // several blocks
    size_t n = 1 + i % 61;
    char *r = (char *)b.alloc(n);
    ASSERT_EQ((uintptr_t)r % 8, 0u);
    ASSERT_EQ(std::count(r, r + n, 0), (long)n);
    memset(r, 0xAB, n);
    got.push_back({r, n});
  }
  std::sort(got.begin(), got.end());
  for (size_t i = 1; i < got.size(); i++) ASSERT_LE(got[i - 1].first + got[i - 1].second, got[i].first);
  char *last = (char *)b.alloc(16);
  memset(last, 1, 16);
  b.unalloc(last);
  char *again = (char *)b.alloc(16);
  EXPECT_EQ(again, last);
  EXPECT_EQ(std::count(again, again + 16, 0), 16);
  int heap = 0;
  EXPECT_TRUE(b.owns(got.front().first) && b.owns(got.back().first));
  EXPECT_FALSE(b.owns(&heap));
  b.release();
  EXPECT_TRUE(b.empty());
  EXPECT_FALSE(b.owns(got.front().first));
}

}  // namespace
